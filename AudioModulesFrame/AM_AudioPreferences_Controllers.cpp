// The two controller-default kinds: built once per process from the MIDI
// controller name table.

#include "AudioModulesFrame/AM_AudioPreferences.h"

#include "ObjectLibrary/AM_MidiControllerNames.h"

namespace {

// The name table must be filled before the loop reads it, or only "none" would be present. The 4
// is the length of "none". Growing a deque at its end leaves existing elements where they are.
template <class Kind>
std::deque<Kind> buildControllerValues()
{
    initMidiControllerNames();
    std::deque<Kind> values;
    values.emplace_back("none", 4, 0);
    for (const MidiControllerName& entry : midiControllerNameTable())
        values.emplace_back(entry.label.data(), entry.label.size(), entry.controller);
    return values;
}

} // namespace

const std::deque<ControlADefaultCC>& ControlADefaultCC::all()
{
    // Kept for the whole process, because preference lists hold pointers to these elements.
    static const std::deque<ControlADefaultCC> values = buildControllerValues<ControlADefaultCC>();
    return values;
}

const std::deque<ControlBDefaultCC>& ControlBDefaultCC::all()
{
    static const std::deque<ControlBDefaultCC> values = buildControllerValues<ControlBDefaultCC>();
    return values;
}
