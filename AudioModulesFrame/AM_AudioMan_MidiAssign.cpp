// MIDI learn list, the editing of the shared MIDI assignment map, its saving
// and the announcement of a new map.

#include "AudioModulesFrame/AM_AudioManager.h"

#include "AudioModulesFrame/AM_MIDIAssign.h"
#include "AudioModulesFrame/AM_PreferencesAudio.h"
#include "ObjectLibrary/AM_FormattedText.h"

#include <cstring>

// Keeps the list of parameters waiting for MIDI learn and edits the assignment map held in the
// shared preferences. A list entry is written before learnCount, which is stored with release
// order, so a reader that loads the count with acquire order finds the entries filled; a negative
// parameter empties the list. Edits of the map, made directly or arriving as text messages, end in
// midiAssignMapChanged, which publishes the map before it saves and announces it.
void AM_AudioMan::startMidiLearn(int parameter)
{
    learnParameters[0].store(parameter, std::memory_order_relaxed);
    learnCount.store(parameter >= 0 ? 1 : 0, std::memory_order_release);
}

void AM_AudioMan::addMidiLearnParameter(int parameter)
{
    const std::int32_t count = learnCount.load(std::memory_order_acquire);
    // Calls must not overlap: the count is read and stored in two steps, so two callers could fill
    // the same place.
    if (parameter < 0 || count >= kLearnCapacity)
        return;
    learnParameters[count].store(parameter, std::memory_order_relaxed);
    learnCount.store(count + 1, std::memory_order_release);
}

void AM_AudioMan::unlearnParameter(int parameter)
{
    if (AM_PreferencesAudio* shared = getSharedPreferences())
        shared->getMidiAssignMap().removeParameter(parameter);
    midiAssignMapChanged();
}

void AM_AudioMan::clearMidiAssignments()
{
    if (AM_PreferencesAudio* shared = getSharedPreferences())
        shared->getMidiAssignMap().clear();
    midiAssignMapChanged();
}

void AM_AudioMan::midiAssignMapChanged()
{
    publishMidiAssignments();
    // Under this plugin name a change is published but neither saved nor announced.
    if (std::strcmp(identity.pluginName, "AM_Plugin") == 0)
        return;
    if (AM_PreferencesAudio* shared = getSharedPreferences()) {
        if (const auto path = AM_MIDIAssign::getFilePath(identity.makerName, identity.componentName,
                                                         identity.pluginName))
            AM_MIDIAssign::save(*path, shared->getMidiAssignMap(), this);
    }
    char count[16];
    printFormatted(count, "%d", static_cast<std::int32_t>(AM_MIDIAssign::getGeneration()));
    // Saving does not depend on interCom; without it only the announcements are dropped.
    if (interCom == nullptr)
        return;
    postMessage("Preferences", "MIDI_ASSIGN_MAP_CHANGED", count);
    postMessage("MidiLearnPane", "MIDI_ASSIGN_MAP_CHANGED", count);
    postMessage("MidiAssignMenu", "MIDI_ASSIGN_MAP_CHANGED", count);
    interCom->broadcast(1, AM_MsgControllersChanged, 0, nullptr);
}

void AM_AudioMan::applyPreferencesMessage(const char* message, const char* argument)
{
    AM_PreferencesAudio* shared = getSharedPreferences();
    if (shared == nullptr || message == nullptr || argument == nullptr)
        return;
    AM_MIDIAssign& map = shared->getMidiAssignMap();
    if (std::strcmp(message, "SINGLE_MIDI_ASSIGN_CHANGED") == 0) {
        const char* arrow = std::strstr(argument, "->");
        std::int32_t index = -1;
        // For "3->text" the index is 3 and the record is parsed from what follows the arrow.
        if (std::strlen(argument) < 2 || arrow == nullptr || scanFormatted(argument, "%d", &index) != 1)
            return;
        MidiAssignment record{};
        // A text that does not parse, or an index the map refuses, ends here, so nothing is saved
        // or announced.
        if (!AM_MIDIAssign::parseAssignment(arrow + 2, &record, this) || !map.replace(index, record))
            return;
    } else if (std::strcmp(message, "ADD_MIDI_ASSIGN") == 0) {
        char line[500];
        AM_copyBounded(line, sizeof line, argument);
        MidiAssignment record{};
        if (AM_MIDIAssign::parseAssignment(line, &record, this))
            map.append(record);
    } else if (std::strcmp(message, "SINGLE_MIDI_ASSIGN_DELETED") == 0) {
        std::int32_t index = -1;
        if (scanFormatted(argument, "%d", &index) != 1 || !map.remove(index))
            return;
    } else {
        return;
    }
    midiAssignMapChanged();
}
