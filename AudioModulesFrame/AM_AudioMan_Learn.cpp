// The main thread's side of MIDI learn: the learned assignments and 14-bit
// upgrades that the controller road recorded, the publication of the shared
// assignment map for the audio threads, and the controller page look-up.

#include "AudioModulesFrame/AM_AudioManager.h"

#include "AudioModulesFrame/AM_MIDIAssign.h"
#include "AudioModulesFrame/AM_PreferencesAudio.h"

#include <mutex>

void AM_AudioMan::connectMidiAssignments()
{
    // The catalogue indexes the controller road reads, found once.
    pageParameter = getParameterIndex("PCore", "PAGE");
    learnModeParameter = getParameterIndex("PCore", "MidiL");
    learnTypeParameter = getParameterIndex("PCore", "MidiT");
    controlAParameter = getParameterIndex("PCore", "CtrlA");
    controlBParameter = getParameterIndex("PCore", "CtrlB");
    refreshModulationMenu();
    // The map is made here, on the main thread, never by the first audio
    // thread that would reach it.
    publishMidiAssignments(false);
}

void AM_AudioMan::publishMidiAssignments(bool replace)
{
    AM_PreferencesAudio* shared = getSharedPreferences();
    if (shared == nullptr)
        return;
    AM_MIDIAssign& map = shared->getMidiAssignMap();
    AM_MidiAssignPublisher& publisher = AM_MidiAssignPublisher::of(map);
    assignReader.attach(&publisher);
    if (replace)
        publisher.publish(map);
    else
        publisher.publishIfEmpty(map);
}

void AM_AudioMan::applyLearn(const MidiAssignment& record)
{
    AM_PreferencesAudio* shared = getSharedPreferences();
    // A controller that is already assigned the same way (or a full map)
    // changes nothing, so nothing is saved.
    if (shared != nullptr && shared->getMidiAssignMap().appendUnlessPresent(record))
        midiAssignMapChanged();
}

void AM_AudioMan::applyUpgrade(const MidiAssignment& record)
{
    AM_PreferencesAudio* shared = getSharedPreferences();
    if (shared == nullptr)
        return;
    AM_MIDIAssign& map = shared->getMidiAssignMap();
    bool changed = false;
    {
        std::lock_guard<std::mutex> lock(map.getMutex());
        for (std::int32_t i = 0; i < map.getCount(); ++i) {
            MidiAssignment& entry = map.assignmentAt(i);
            if (entry.channel == record.channel && entry.controller == record.controller &&
                entry.parameter == record.parameter && entry.mode == record.mode && entry.page == record.page &&
                entry.type == record.type && entry.parsedA == record.parsedA && entry.pageOnly == record.pageOnly) {
                entry.type = 3;
                changed = true;
            }
        }
    }
    if (changed)
        midiAssignMapChanged();
}

bool AM_AudioMan::findControllerPage(std::int32_t page, MidiAssignPage* record)
{
    AM_PreferencesAudio* shared = getSharedPreferences();
    if (shared == nullptr || record == nullptr)
        return false;
    AM_MIDIAssign& map = shared->getMidiAssignMap();
    std::lock_guard<std::mutex> lock(map.getMutex());
    for (std::int32_t i = 0; i < map.getPageCount(); ++i) {
        if (map.pageAt(i).number == page) {
            *record = map.pageAt(i);
            return true;
        }
    }
    return false;
}
