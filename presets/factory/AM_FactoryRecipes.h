#pragma once
// The recipes of the factory preset library: for each sound its file name,
// the key it is made for, its meta texts and the parameter settings that make
// it, applied by the generator (AM_FactoryPresetTool.cpp) to a fresh product
// instance over the common starting point kFactoryBase.
//
// Settings text: entries "Module.Param=value" separated by blanks or line
// feeds; a value is a number or, for a parameter with named values, one of
// its names (in single quotes when it holds blanks: Filt1.FMSrc='Osc1 raw wave').
// "Seq1.Steps=a,b,c,..." writes the step values V1_1, V1_2, ... of the first
// snapshot, "Seq1.Steps2=..." those of the second.

#include <span>

struct AM_FactoryRecipe {
    const char* name;        // file name without ".z2o"; the name hosts show
    int key;                 // the MIDI note it is made for (the usage text names it)
    const char* description;
    const char* usage;       // the key sentence is appended by the generator
    const char* categories;  // "Sub:Tag" entries of the shipped vocabulary, separated by ","
    const char* features;
    const char* character;
    const char* settings;
};

namespace AM_FactoryRecipes {

/// Author of every factory preset.
inline constexpr const char* kAuthor = "tarvo";
/// The bank every factory preset names in its meta block.
inline constexpr const char* kBank = "Factory";

/// [any] Settings applied to every preset before its own: one voice circuit
/// set up for drums (no transposition, envelopes without sustain that follow
/// velocity fully, delay off).
const char* base() noexcept;

/// [any] The library, in the order the files are written.
std::span<const AM_FactoryRecipe> all() noexcept;

} // namespace AM_FactoryRecipes
