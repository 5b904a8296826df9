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
// VST3 classes: one single-component plug-in ("Probe") and one whose processor
// and controller are separate classes ("Probe Split"). MD5 of
// "com.tarvo.test.Probe.vst3.processor", "com.tarvo.test.ProbeSplit.vst3.processor"
// and "com.tarvo.test.ProbeSplit.vst3.controller".
inline constexpr const char* kSplitName = "Probe Split";
inline constexpr AM_Vst3::Uid kVst3ClassUid = AM_Vst3::makeUid(0x5B12F846, 0x935F71BA, 0x68C526D5, 0x05ECE40A);
inline constexpr AM_Vst3::Uid kVst3SplitProcessorUid =
    AM_Vst3::makeUid(0xAC608F81, 0x59ED15EE, 0xBE7216C1, 0xBA639B69);
inline constexpr AM_Vst3::Uid kVst3SplitControllerUid =
    AM_Vst3::makeUid(0xA34F036E, 0xCA982862, 0xDEED48DD, 0xC6C81D25);
// The message the split processor sends its controller on connection.
inline constexpr const char* kHelloMessage = "probe.hello";

} // namespace AM_Probe
