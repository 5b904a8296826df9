#pragma once
// Persistent VST3 class ids of the instrument. Hosts store them in their
// projects: never change them. They were derived once from the plug-in's
// reverse-domain id: the MD5 digest of "com.tarvo.Drumkrake.vst3.processor"
// and of "com.tarvo.Drumkrake.vst3.controller", read as four 32-bit words.

#include "AM_VST3/AM_Vst3Base.h"

namespace AM_Vst3 {

inline constexpr Uid kDrumkrakeProcessorUid = makeUid(0x5E499122, 0xC2363C12, 0x91FA19C2, 0x5E6C99A1);
inline constexpr Uid kDrumkrakeControllerUid = makeUid(0x36EF4C5B, 0x139A3376, 0x022E3099, 0x834FDBB0);

} // namespace AM_Vst3
