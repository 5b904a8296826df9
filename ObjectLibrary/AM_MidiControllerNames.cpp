/*
 * Labels controllers 1 to 119 once per process and derives the choice list from those labels. The
 * list builder triggers the fill itself, while the plain accessor does not, so a caller that reads
 * the table directly must run the fill first.
 */
#include "ObjectLibrary/AM_MidiControllerNames.h"

#include <array>
#include <mutex>

namespace {

// Names of the controllers that carry one; every other label is "CC <number>".
struct NamedController {
    int32_t controller;
    const char* name;
};

constexpr std::array<NamedController, 41> namedControllers{{
    {1, "Mod Wheel"},    {2, "Breath"},       {4, "Foot Ctrl"},   {5, "Portamento"},
    {7, "Volume"},       {8, "Balance"},      {10, "Pan"},        {11, "Expression"},
    {12, "Effects 1"},   {13, "Effects 2"},   {16, "General 1"},  {17, "General 2"},
    {18, "General 3"},   {19, "General 4"},   {64, "Sustain"},    {65, "Portamento"},
    {66, "Sostenuto"},   {67, "Soft Pedal"},  {68, "Legato"},     {69, "Hold 2"},
    {70, "Sound 1"},     {71, "Sound 2"},     {72, "Sound 3"},    {73, "Sound 4"},
    {74, "Sound 5"},     {75, "Sound 6"},     {76, "Sound 7"},    {77, "Sound 8"},
    {78, "Sound 9"},     {79, "Sound 10"},    {80, "General 5"},  {81, "General 6"},
    {82, "General 7"},   {83, "General 8"},   {84, "Portamento"}, {91, "FX1 Depth"},
    {92, "FX2 Depth"},   {93, "FX3 Depth"},   {94, "FX4 Depth"},  {95, "FX5 Depth"},
    // Controller 9 has no name but its label ends with a blank ("CC 9 "); the
    // stored preference files and assignment menus use that exact text.
    {9, ""},
}};

constexpr int32_t controllerCount = 119;

// The vector is constructed on the first call, so static initialisers of other source files can
// use it whatever order they run in.
std::vector<MidiControllerName>& table() noexcept
{
    static std::vector<MidiControllerName> names;
    return names;
}

} // namespace

const std::vector<MidiControllerName>& midiControllerNameTable() noexcept
{
    return table();
}

void initMidiControllerNames()
{
    static std::once_flag filled;
    // If an allocation throws, the flag stays unset and the local vector is dropped, so the table
    // stays empty and the next call tries again.
    std::call_once(filled, [] {
        std::vector<MidiControllerName> names;
        names.reserve(controllerCount);
        for (int32_t controller = 1; controller <= controllerCount; ++controller) {
            std::string label = "CC " + std::to_string(controller);
            // The blank is added only on a match: 1 gives "CC 1 Mod Wheel", 3 has no entry and
            // stays "CC 3", and 9 matches an empty name and gives "CC 9 ".
            for (const NamedController& named : namedControllers) {
                if (named.controller == controller) {
                    label += ' ';
                    label += named.name;
                    break;
                }
            }
            names.push_back({controller, std::move(label)});
        }
        // One assignment, so the table is either empty or complete.
        table() = std::move(names);
    });
}

std::vector<FixedString32> makeMidiControllerNameList()
{
    initMidiControllerNames();
    const std::vector<MidiControllerName>& names = table();
    // The extra entry in front is for "None", which makes the list index equal the controller
    // number: names[6], controller 7, lands in list[7].
    std::vector<FixedString32> list(names.size() + 1, FixedString32{});
    assignFixedString32(list[0], "None");
    for (std::size_t i = 0; i < names.size(); ++i)
        assignFixedString32(list[i + 1], names[i].label.c_str());
    return list;
}
