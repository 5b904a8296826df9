#pragma once
// InterComSlot: the process-wide records through which all instances of one
// plug-in id share their audio preferences (and with them the MIDI assignment
// map), their MIDI bank names, their public parameter table and their MIDI
// program list.
//
// Design note:
// - 32 slots, zeroed at first use. Slot states: never claimed (key 0) ->
//   claimed (key = id, use count >= 1) -> idle (key kept, use count 0, lists
//   empty, preferences kept) -> claimed again ...; released at process exit.
// - Hosts create and destroy instances on different threads, so every change
//   of a slot (claim, leave, its lists, its preferences pointer) and of the
//   shared preference objects' table happens under AM_sharedInstanceMutex().
//   The audio thread never takes it: a key never changes once claimed, so an
//   instance keeps its slot's address, and the use count and the preferences
//   pointer are atomics that any thread may read.
// - The MIDI program list is immutable once published and shared by
//   reference count: a program change copies the pointer under
//   programsMutex and reads its own copy, a rebuild publishes a new list
//   under the same mutex, and the old list is freed by whoever drops the
//   last reference. No reader ever sees a freed list and no rebuild waits.
//   Builds are serialised by programBuild (main threads only).

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class AM_PreferencesAudio;
class CustomParamTable;

/// One MIDI program of a plug-in id's program list.
struct MidiProgramEntry
{
    std::string path;                 ///< the preset file
    char displayName[64] = {};        ///< "bank:program name", at most 62 characters
    std::int32_t bank = 0;            ///< 0 the folder itself, 1, 2, ... its subfolders
    std::int32_t program = 0;         ///< position among the accepted files of its folder
    std::vector<std::uint8_t> state;  ///< the parameter manager's binary state after loading the file
};

/// A whole program list; never changed after it is published.
using MidiProgramList = std::vector<MidiProgramEntry>;

struct InterComSlot
{
    std::atomic<std::int32_t> key{0};       ///< plug-in id of the users; 0 = never claimed
    std::atomic<std::int32_t> useCount{0};  ///< live instances with this id
    std::vector<std::string> bankNames;     ///< MIDI bank names of the id
    std::atomic<AM_PreferencesAudio*> preferences{nullptr}; ///< shared preferences of the plug-in name

    /// Whether the first instance of the id has prepared the shared state
    /// (public table, assignment file). [main, under the shared mutex]
    bool sharedStatePrepared = false;
    /// The public parameter table, owned; null until the first instance made it.
    /// Written under the shared mutex, read-only afterwards. [main]
    CustomParamTable* publicTable = nullptr;

    /// Guards `programs` (the pointer, not the list it points to). [main]
    std::mutex programsMutex;
    /// The MIDI program list, or null while none was built. [main, under programsMutex]
    std::shared_ptr<const MidiProgramList> programs;
    /// Serialises the builds of the program list. [main]
    std::mutex programBuild;
    /// The sorted listing of the "MIDI Programs" folder of the last build. [main, under programBuild]
    std::vector<std::string> programListing;

    /// [main] A reference to the current program list (null: none built yet).
    std::shared_ptr<const MidiProgramList> currentPrograms();
    /// [main] Publishes a new program list; the old one is freed with its last user.
    void publishPrograms(std::shared_ptr<const MidiProgramList> list);

    /// Drops the program list and the public table and empties the bank
    /// names; the preferences stay. [main, under the shared mutex]
    void reset();
    /// reset, then deletes the preferences object (leaving its table) and
    /// frees the bank names' storage. [process exit]
    void release();
};

namespace AM_InterComSlots {

inline constexpr int kSlotCount = 32;

/// Joins the slot of `pluginId` (use count + 1) or claims the first
/// never-claimed one (use count 1); null when all 32 hold other ids, and for
/// id 0. Takes the shared mutex. [main]
InterComSlot* join(std::int32_t pluginId);

/// Leaves a slot: use count - 1, and at 0 the slot is reset (its key stays).
/// Nothing for null. Takes the shared mutex. [main]
void leave(InterComSlot* slot);

/// The slot whose key equals `pluginId`, or null (always for 0). Lock-free. [any]
InterComSlot* find(std::int32_t pluginId);

/// Slot `index` (0 .. 31), for inspection by tests. [any]
InterComSlot& at(int index);

} // namespace AM_InterComSlots

/// The one mutex of the process-wide tables that instances share (the slots
/// and the shared preference objects). Never taken on the audio thread. [main]
std::mutex& AM_sharedInstanceMutex();
