#pragma once
// Persistent VST2 identity of the instrument. Hosts store the unique id in
// their projects: never change it.

#include "AM_VST/common/AM_Vst2Abi.h"

namespace AM_Vst2 {

inline constexpr int32_t kDrumkrakeUniqueId = fourCharCode('T', 'a', 'D', 'k');

} // namespace AM_Vst2
