#pragma once
// Identity of the test-only probe plug-in, in every format. Distinct from the
// instrument's so that no host ever mistakes one for the other.

#include "AM_VST/common/AM_Vst2Abi.h"
#include "AM_VST3/AM_Vst3Base.h"

namespace AM_Probe {

inline constexpr const char* kName = "Probe";
inline constexpr const char* kVendor = "tarvo";
inline constexpr const char* kVersion = "0.1.0";
inline constexpr const char* kUrl = "https://example.invalid/probe";
inline constexpr const char* kClapId = "com.tarvo.test.Probe";
inline constexpr const char* kPresetProviderId = "com.tarvo.test.Probe.presets";
inline constexpr int32_t kVst2UniqueId = AM_Vst2::fourCharCode('T', 'a', 'P', 'r');
// MD5 of "com.tarvo.test.Probe.vst3.processor".
inline constexpr AM_Vst3::Uid kVst3ClassUid = AM_Vst3::makeUid(0x5B12F846, 0x935F71BA, 0x68C526D5, 0x05ECE40A);

} // namespace AM_Probe
