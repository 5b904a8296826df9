#pragma once
// AM_PreferencesAudio ("Preferences"): the audio side's preferences of one
// plug-in name, shared by every instance of that plug-in in the process: the
// current audio preference values and the MIDI assignment map.
//
// Design note:
// - A process-wide table of 32 objects, keyed by plug-in name. The first
//   instance of a name makes the object (defaults filled), later instances
//   find it; it outlives its instances and is deleted at process exit with
//   the slots (InterComSlot::release).
// - The table is changed only under AM_sharedInstanceMutex(). The value list
//   is lock-free (AudioPreferenceList: whole-pointer slots), so instances on
//   any thread read and change it without that mutex.
// - The MIDI assignment map is made empty on first use (once, any thread) and
//   guards its tables with its own mutex.

#include "AudioModulesFrame/AM_AudioPreferences.h"
#include "AudioModulesFrame/ObjectTree/AM_Object.h"

#include <memory>
#include <mutex>

struct PluginIdentity;
class AM_MIDIAssign;

class AM_PreferencesAudio : public AM_Object
{
public:
    static constexpr int kTableSize = 32;

    /// An object with the identity's three names and its default values
    /// (which depend on the identity's instrument flags). [main]
    explicit AM_PreferencesAudio(const PluginIdentity& identity);
    /// Deletes the MIDI assignment map. [main, process exit]
    ~AM_PreferencesAudio() override;

    /// "Preferences". [any]
    const char* getName() const override;
    /// Ignores every message. [main]
    void handleMessage(AM_Object* sender, std::int32_t type, std::int32_t value, void* data) override;

    const char* getComponentName() const { return componentName; }
    const char* getMakerName() const { return makerName; }
    const char* getPluginName() const { return pluginName; }

    /// The current preference values, in their fixed order. [any]
    AudioPreferenceList& getValues() { return values; }

    /// The shared MIDI assignment map, made empty on first use. [any, not audio]
    AM_MIDIAssign& getMidiAssignMap();
    /// The map, or null while nobody asked for it. [any]
    AM_MIDIAssign* findMidiAssignMap() const;

    /// The object of the identity's plug-in name, else a new one in the first
    /// free table entry; null when all 32 are taken. The caller holds
    /// AM_sharedInstanceMutex(). [main]
    static AM_PreferencesAudio* findOrCreate(const PluginIdentity& identity);
    /// The object of a plug-in name, or null. The caller holds the mutex. [main]
    static AM_PreferencesAudio* find(const char* pluginName);
    /// Removes the object from the table and deletes it (process exit);
    /// nothing for an object that is not in the table. The caller holds the
    /// mutex. [main]
    static void destroy(AM_PreferencesAudio* object);
    /// Objects alive. [any]
    static int getLiveCount();

private:
    char componentName[32] = {};
    char makerName[32] = {};
    char pluginName[32] = {};
    std::once_flag mapOnce;
    std::unique_ptr<AM_MIDIAssign> midiAssignMap;
    std::atomic<AM_MIDIAssign*> mapPointer{nullptr};
    AudioPreferenceList values;
};
