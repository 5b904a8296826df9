// Copy-on-write publication of the shared MIDI assignment maps, with hazard
// pointers so that the audio threads read without locks.

#include "AudioModulesFrame/AM_MidiAssignTable.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

namespace {

// Publishers by map; entries live until process exit, like the maps.
struct PublisherRegistry {
    std::mutex mutex;
    std::vector<std::pair<AM_MIDIAssign*, std::unique_ptr<AM_MidiAssignPublisher>>> entries;
};

PublisherRegistry& registry()
{
    static PublisherRegistry instance;
    return instance;
}

} // namespace

const MidiAssignPage* AM_MidiAssignTable::findPage(std::int32_t number) const
{
    // The clamp keeps the scan inside the array whatever the count says; zero or a negative count
    // skips the loop and answers null.
    const std::int32_t counted = std::clamp(pageCount, 0, AM_MIDIAssign::kPageTableSize);
    for (std::int32_t i = 0; i < counted; ++i) {
        if (pages[i].number == number)
            return &pages[i];
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Reader

AM_MidiAssignReader::~AM_MidiAssignReader()
{
    detach();
}

void AM_MidiAssignReader::attach(AM_MidiAssignPublisher* target)
{
    // Attaching again to the same publisher must change nothing: a detach here would clear the
    // hazard slot and list the reader anew.
    if (target == getPublisher())
        return;
    detach();
    if (target != nullptr)
        target->addReader(this);
}

void AM_MidiAssignReader::detach()
{
    if (AM_MidiAssignPublisher* current = getPublisher())
        current->removeReader(this);
}

const AM_MidiAssignTable* AM_MidiAssignReader::acquire() noexcept
{
    AM_MidiAssignPublisher* source = publisher.load(std::memory_order_acquire);
    if (source == nullptr)
        return nullptr;
    // Announce, then check that the table is still current: a writer that
    // swapped it meanwhile either sees the announcement or is seen here.
    const AM_MidiAssignTable* table = source->current.load(std::memory_order_seq_cst);
    for (;;) {
        // Without the second load, a table could be returned after reclaimLocked had looked at
        // this slot and deleted it. Example: table 1 is announced, publish swaps in table 2, the
        // second load sees 2, so 2 is announced and checked in its turn.
        hazard.store(table, std::memory_order_seq_cst);
        const AM_MidiAssignTable* again = source->current.load(std::memory_order_seq_cst);
        if (again == table)
            return table;
        table = again;
    }
}

void AM_MidiAssignReader::release() noexcept
{
    // Release order keeps the reads of the table ahead of the clearing. Nothing is freed here;
    // deletion stays with the publisher's own calls.
    hazard.store(nullptr, std::memory_order_release);
}

// ---------------------------------------------------------------------------
// Publisher

AM_MidiAssignPublisher& AM_MidiAssignPublisher::of(AM_MIDIAssign& map)
{
    PublisherRegistry& all = registry();
    std::lock_guard<std::mutex> lock(all.mutex);
    for (auto& [key, publisher] : all.entries) {
        if (key == &map)
            return *publisher;
    }
    // The unique_ptr keeps a publisher at its address when the vector grows, so returned
    // references and the readers' pointers stay valid.
    all.entries.emplace_back(&map, std::unique_ptr<AM_MidiAssignPublisher>(new AM_MidiAssignPublisher()));
    return *all.entries.back().second;
}

AM_MidiAssignPublisher::~AM_MidiAssignPublisher()
{
    std::lock_guard<std::mutex> lock(mutex);
    // Readers that outlive the publisher then find null in their own detach and do not call into
    // it.
    for (AM_MidiAssignReader* reader : readers)
        reader->publisher.store(nullptr, std::memory_order_release);
    delete current.exchange(nullptr);
    for (const AM_MidiAssignTable* table : retired)
        delete table;
    retired.clear();
}

void AM_MidiAssignPublisher::publish(AM_MIDIAssign& map)
{
    auto table = std::make_unique<AM_MidiAssignTable>();
    {
        // The map's mutex is released before the publisher's is taken, so this function never
        // holds both.
        std::lock_guard<std::mutex> mapLock(map.getMutex());
        table->count = std::clamp(map.getCount(), 0, AM_MIDIAssign::kMaxAssignments);
        table->pageCount = std::clamp(map.getPageCount(), 0, AM_MIDIAssign::kMaxPages);
        for (std::int32_t i = 0; i < table->count; ++i)
            table->assignments[i] = map.assignmentAt(i);
        for (std::int32_t i = 0; i < table->pageCount; ++i)
            table->pages[i] = map.pageAt(i);
    }
    std::lock_guard<std::mutex> lock(mutex);
    // The version must be set before the exchange, because readers can see the table from then on
    // and it no longer changes. The first table gets 1, the next 2.
    table->version = nextVersion++;
    const AM_MidiAssignTable* old = current.exchange(table.release(), std::memory_order_seq_cst);
    // The replaced table is retired even if nobody reads it; the reclaim below then frees it in
    // the same call. The first publication has none to retire.
    if (old != nullptr)
        retired.push_back(old);
    reclaimLocked();
}

void AM_MidiAssignPublisher::publishIfEmpty(AM_MIDIAssign& map)
{
    if (peek() == nullptr)
        publish(map);
}

void AM_MidiAssignPublisher::reclaim()
{
    std::lock_guard<std::mutex> lock(mutex);
    reclaimLocked();
}

std::size_t AM_MidiAssignPublisher::getRetiredCount()
{
    std::lock_guard<std::mutex> lock(mutex);
    return retired.size();
}

// The caller must hold the mutex, which is not recursive. A table still held stays in the list
// until a later publish, reclaim or reader removal.
void AM_MidiAssignPublisher::reclaimLocked()
{
    auto held = [this](const AM_MidiAssignTable* table) {
        for (const AM_MidiAssignReader* reader : readers) {
            if (reader->hazard.load(std::memory_order_seq_cst) == table)
                return true;
        }
        return false;
    };
    std::erase_if(retired, [&](const AM_MidiAssignTable* table) {
        if (held(table))
            return false;
        delete table;
        return true;
    });
}

void AM_MidiAssignPublisher::addReader(AM_MidiAssignReader* reader)
{
    std::lock_guard<std::mutex> lock(mutex);
    // The reader is listed before it can see the publisher, so any hazard it announces is found by
    // reclaimLocked.
    readers.push_back(reader);
    reader->publisher.store(this, std::memory_order_release);
}

void AM_MidiAssignPublisher::removeReader(AM_MidiAssignReader* reader)
{
    std::lock_guard<std::mutex> lock(mutex);
    // Later acquire calls answer null from here on. Clearing the hazard lets the reclaim below
    // free the table this reader held, so its use must have ended before detaching.
    reader->publisher.store(nullptr, std::memory_order_release);
    reader->hazard.store(nullptr, std::memory_order_release);
    std::erase(readers, reader);
    reclaimLocked();
}
