#pragma once
// The keys of the factory mapping: every factory preset names the MIDI note
// it is made for in its usage text (a kick on 36, a snare on 38, ... after
// the General MIDI drum map), and this table names those keys. The CLAP
// adapter offers it as the instrument's note names, so a host's piano roll
// shows where each kind of factory sound sounds as designed; the factory
// test checks it against the shipped presets' keys.

#include <array>
#include <string_view>

struct AM_FactoryKeyName {
    int key;
    std::string_view name;
};

namespace AM_FactoryKeys {

/// The named keys, ascending.
inline constexpr std::array<AM_FactoryKeyName, 23> kNames = {{
    {36, "Kick"}, {37, "Rimshot"}, {38, "Snare"}, {39, "Clap"}, {41, "Floor Tom"}, {42, "Closed Hi-Hat"},
    {44, "Pedal Hi-Hat"}, {46, "Open Hi-Hat"}, {47, "Mid Tom"}, {48, "Drum Loop"}, {49, "Crash"},
    {50, "High Tom"}, {51, "Ride Bell"}, {52, "Break Loop"}, {55, "Reverse Cymbal"}, {56, "Cowbell"},
    {60, "FX"}, {62, "Conga Loop"}, {63, "Conga"}, {70, "Shaker"}, {75, "Clave"}, {77, "Woodblock"},
    {81, "Triangle"},
}};

} // namespace AM_FactoryKeys
