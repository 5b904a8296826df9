#pragma once
// Persistent CLAP identity of the instrument. Hosts store it in their projects:
// never change it.

namespace AM_Clap {

inline constexpr const char* kDrumkrakePluginId = "com.tarvo.Drumkrake";

} // namespace AM_Clap
