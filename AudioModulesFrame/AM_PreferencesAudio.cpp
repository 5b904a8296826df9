/*
 * Keeps one shared object per plug-in name in a fixed table of pointers that is searched from the
 * front. A request looks the name up first and fills the first free entry only on a miss; removal
 * empties the entry before the object is deleted. The table functions take no lock themselves and
 * rely on the one their caller holds. The MIDI map has its own once-only creation and is published
 * through an atomic pointer, so asking whether it exists never creates it.
 */
#include "AudioModulesFrame/AM_PreferencesAudio.h"

#include "AudioModulesFrame/AM_AudioObject.h"
#include "AudioModulesFrame/AM_CustomParams.h"
#include "AudioModulesFrame/AM_MIDIAssign.h"

#include <atomic>
#include <cstring>

namespace {

AM_PreferencesAudio* table[AM_PreferencesAudio::kTableSize] = {};
std::atomic<int> liveCount{0};

} // namespace

AM_PreferencesAudio::AM_PreferencesAudio(const PluginIdentity& identity)
{
    AM_copyBounded(componentName, sizeof componentName, identity.componentName);
    AM_copyBounded(makerName, sizeof makerName, identity.makerName);
    AM_copyBounded(pluginName, sizeof pluginName, identity.pluginName);
    fillDefaultAudioPreferences(values, identity.hasInstrumentPreferences, identity.isInstrument);
    liveCount.fetch_add(1, std::memory_order_relaxed);
}

AM_PreferencesAudio::~AM_PreferencesAudio()
{
    liveCount.fetch_sub(1, std::memory_order_relaxed);
}

const char* AM_PreferencesAudio::getName() const
{
    return "Preferences";
}

void AM_PreferencesAudio::handleMessage(AM_Object*, std::int32_t, std::int32_t, void*) {}

AM_MIDIAssign& AM_PreferencesAudio::getMidiAssignMap()
{
    std::call_once(mapOnce, [this] {
        midiAssignMap = std::make_unique<AM_MIDIAssign>();
        // Released only after the map is built, so the acquire load in findMidiAssignMap yields
        // either null or a complete map.
        mapPointer.store(midiAssignMap.get(), std::memory_order_release);
    });
    return *midiAssignMap;
}

AM_MIDIAssign* AM_PreferencesAudio::findMidiAssignMap() const
{
    return mapPointer.load(std::memory_order_acquire);
}

AM_PreferencesAudio* AM_PreferencesAudio::find(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (AM_PreferencesAudio* entry : table) {
        if (entry != nullptr && std::strcmp(entry->pluginName, name) == 0)
            return entry;
    }
    return nullptr;
}

AM_PreferencesAudio* AM_PreferencesAudio::findOrCreate(const PluginIdentity& identity)
{
    // Cut to the same size as the stored pluginName; comparing an uncut longer name would miss and
    // use up another entry on each call.
    char name[32];
    AM_copyBounded(name, sizeof name, identity.pluginName);
    if (AM_PreferencesAudio* found = find(name))
        return found;
    for (AM_PreferencesAudio*& entry : table) {
        if (entry == nullptr) {
            entry = new AM_PreferencesAudio(identity);
            return entry;
        }
    }
    return nullptr;
}

void AM_PreferencesAudio::destroy(AM_PreferencesAudio* object)
{
    // Only an object of the table is deleted, so two slots that share one
    // object (two ids of one plug-in name) release it once.
    bool listed = false;
    for (AM_PreferencesAudio*& entry : table) {
        if (entry != nullptr && entry == object) {
            entry = nullptr;
            listed = true;
        }
    }
    // Up to here only the pointer's value was compared, so null or an object already removed
    // returns without being dereferenced.
    if (!listed)
        return;
    if (object->getHost() != nullptr)
        object->setHost(nullptr);
    delete object;
}

int AM_PreferencesAudio::getLiveCount()
{
    return liveCount.load(std::memory_order_relaxed);
}
