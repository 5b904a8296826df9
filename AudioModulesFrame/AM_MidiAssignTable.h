#pragma once
// Read-only copies of a shared MIDI assignment map for the audio threads.
//
// Design note:
// - The map (AM_MIDIAssign) is edited on the main thread under its mutex and
//   shared by every instance of a plug-in id. The controller road runs on the
//   audio threads of those instances and must neither lock nor see a
//   half-edited table, so it reads an immutable copy (AM_MidiAssignTable).
// - Copy-on-write: after every edit the main thread copies the map into a new
//   table and swaps the publisher's pointer. Old tables are retired and freed
//   only when no reader holds them (hazard pointers: each reader announces the
//   table it reads in its own atomic slot before it uses it).
// - Readers: one per audio manager, attached on the main thread once its
//   core objects exist and detached by its destructor. acquire/release run
//   on the audio thread: no lock, no allocation, a bounded retry.
// - Publishers: one per map, made on first use and kept for the process's
//   life (the maps live as long).

#include "AudioModulesFrame/AM_MIDIAssign.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

/// One published copy of a map: its counted assignments and page records.
struct AM_MidiAssignTable
{
    std::uint64_t version = 0;   ///< grows with every publication of the map
    std::int32_t count = 0;
    std::int32_t pageCount = 0;
    MidiAssignment assignments[AM_MIDIAssign::kTableSize] = {};
    MidiAssignPage pages[AM_MIDIAssign::kPageTableSize] = {};

    /// The first page record with that page number, or null. [any]
    const MidiAssignPage* findPage(std::int32_t number) const;
};

class AM_MidiAssignPublisher;

/// A reader's hazard slot. Owned by its audio manager; the destructor detaches it.
class AM_MidiAssignReader
{
public:
    AM_MidiAssignReader() = default;
    ~AM_MidiAssignReader();
    AM_MidiAssignReader(const AM_MidiAssignReader&) = delete;
    AM_MidiAssignReader& operator=(const AM_MidiAssignReader&) = delete;

    /// [main] Reads the tables of `publisher` from now on (detaching from an earlier one).
    void attach(AM_MidiAssignPublisher* publisher);
    /// [main] Stops reading; later acquire calls answer null.
    void detach();
    /// [audio] The current table, held until release; null without a publisher or table.
    const AM_MidiAssignTable* acquire() noexcept;
    /// [audio] Ends the use of the table acquire answered.
    void release() noexcept;
    /// [any] The publisher read, or null.
    AM_MidiAssignPublisher* getPublisher() const noexcept { return publisher.load(std::memory_order_acquire); }

private:
    friend class AM_MidiAssignPublisher;
    std::atomic<AM_MidiAssignPublisher*> publisher{nullptr};
    std::atomic<const AM_MidiAssignTable*> hazard{nullptr};
};

class AM_MidiAssignPublisher
{
public:
    /// [main] The publisher of a map, made (without a table) on first use.
    static AM_MidiAssignPublisher& of(AM_MIDIAssign& map);

    ~AM_MidiAssignPublisher();

    /// [main, not audio] Copies the map (under its mutex) into a new table,
    /// makes it the current one and frees retired tables no reader holds.
    void publish(AM_MIDIAssign& map);
    /// [main] publish unless a table exists already.
    void publishIfEmpty(AM_MIDIAssign& map);
    /// [main] Frees retired tables that no reader holds any longer.
    void reclaim();
    /// [any] The current table (for inspection; readers use acquire).
    const AM_MidiAssignTable* peek() const noexcept { return current.load(std::memory_order_acquire); }
    /// [main] Tables retired but still held by a reader.
    std::size_t getRetiredCount();

private:
    friend class AM_MidiAssignReader;
    AM_MidiAssignPublisher() = default;
    void addReader(AM_MidiAssignReader* reader);
    void removeReader(AM_MidiAssignReader* reader);
    void reclaimLocked();

    std::atomic<const AM_MidiAssignTable*> current{nullptr};
    std::mutex mutex;                              ///< readers list, retired list, versions [main]
    std::vector<AM_MidiAssignReader*> readers;
    std::vector<const AM_MidiAssignTable*> retired;
    std::uint64_t nextVersion = 1;
};
