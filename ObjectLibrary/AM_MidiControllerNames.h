#pragma once
// The process-wide names of the MIDI continuous controllers 1 to 119 and the
// controller choice list made from them ("None", then one label per controller).
//
// Design note:
// - The table starts empty and is filled once, on first use, by
//   initMidiControllerNames(); after that it never changes.
// - Filling is guarded by std::call_once, so instances created on different
//   host threads may call it; readers that called it first see the full table.

#include "ObjectLibrary/AM_FixedString.h"

#include <cstdint>
#include <string>
#include <vector>

struct MidiControllerName {
    int32_t controller; // MIDI controller number, 1 to 119
    std::string label;  // "CC 1 Mod Wheel", "CC 3", ...
};

// [any] The table: empty until initMidiControllerNames() ran, then 119 entries in
// ascending controller order (index i holds controller i + 1).
const std::vector<MidiControllerName>& midiControllerNameTable() noexcept;

// [any] Fills the table when it is empty; later calls do nothing. Called by the
// static initialisers that build the controller choice list and by the audio
// manager before it builds the controller-default preference values.
void initMidiControllerNames();

// [any] "None" followed by every label of the table (each cut to 31 characters),
// 120 entries. Fills the table first. Throws std::bad_alloc only.
std::vector<FixedString32> makeMidiControllerNameList();
