/*
 * Supplies the fixed choices of the audio preferences and keeps a product's list of current ones.
 * Each all() here returns a view of a static array, so pointers into it stay good until the
 * process ends and the list can hold them without owning them. fillDefaultAudioPreferences()
 * appends the starting values to an empty list; storePreference() then swaps in stored choices
 * that match, and set() changes one by key. Slots must be appended before the list is shared,
 * because append() allows for a single writer only.
 */
#include "AudioModulesFrame/AM_AudioPreferences.h"

#include <cstring>

namespace {

// Walks the values in order, so it works for both a span and a deque. Position 2 skips two values
// and returns the third; a position past the end gives null, which append() refuses.
template <class Kind>
const AudioPrefEnum* valueAt(std::size_t position)
{
    std::size_t index = 0;
    for (const Kind& candidate : Kind::all())
        if (index++ == position)
            return &candidate;
    return nullptr;
}

} // namespace

std::span<const MidiControlSmoothing> MidiControlSmoothing::all()
{
    static const MidiControlSmoothing values[] = {{"OFF", 0}, {"LIGHT", 1},
                                                  {"SMOOTH", 2}};
    return values;
}

std::span<const BaseLatency> BaseLatency::all()
{
    static const BaseLatency values[] = {{"NO", 0}, {"YES", 1}};
    return values;
}

std::span<const RT_LatencyCompensation> RT_LatencyCompensation::all()
{
    static const RT_LatencyCompensation values[] = {{"NO", 0}, {"YES", 1}};
    return values;
}

std::span<const XY_AutoSetup> XY_AutoSetup::all()
{
    static const XY_AutoSetup values[] = {{"never", 0}, {"on load", 1},
                                          {"if empty", 2}};
    return values;
}

std::span<const AutoTag_Features> AutoTag_Features::all()
{
    static const AutoTag_Features values[] = {{"never", 0}, {"on load", 1},
                                              {"if empty", 2}};
    return values;
}

std::span<const NKS_AutoMap> NKS_AutoMap::all()
{
    static const NKS_AutoMap values[] = {{"NO", 0}, {"YES", 1}};
    return values;
}

std::span<const NKS_ColourFit> NKS_ColourFit::all()
{
    static const NKS_ColourFit values[] = {{"NO", 0}, {"YES", 1}};
    return values;
}

std::span<const Sequencer_AutoRootNote> Sequencer_AutoRootNote::all()
{
    static const Sequencer_AutoRootNote values[] = {{"NO", 0}, {"YES", 1}};
    return values;
}

std::span<const HQ_On_By_Default> HQ_On_By_Default::all()
{
    static const HQ_On_By_Default values[] = {{"NO", 0}, {"YES", 1}};
    return values;
}

std::span<const Sleepy_On_By_Default> Sleepy_On_By_Default::all()
{
    static const Sleepy_On_By_Default values[] = {{"NO", 0}, {"YES", 1}};
    return values;
}

// Here a value's number is not its position: "2" is at position 0 and "5" at position 3, so look
// values up by name or number rather than by index.
std::span<const Multicore_NumberOfThreads> Multicore_NumberOfThreads::all()
{
    static const Multicore_NumberOfThreads values[] = {
        {"2", 2}, {"3", 3}, {"4", 4},
        {"5", 5}, {"6", 6}, {"7", 7},
        {"8", 8}};
    return values;
}

bool AudioPreferenceList::append(const AudioPrefEnum* value)
{
    // Relaxed is enough, as the building thread is the only one that changes the count.
    const int used = count.load(std::memory_order_relaxed);
    if (!value || used >= kCapacity)
        return false;
    slots[used].store(value, std::memory_order_relaxed);
    // The slot is filled before the count is released, so a reader whose size() sees the new count
    // also finds the pointer in place.
    count.store(used + 1, std::memory_order_release);
    return true;
}

const AudioPrefEnum* AudioPreferenceList::at(int index) const noexcept
{
    if (index < 0 || index >= size())
        return nullptr;
    // Pairs with the release store in set() and replace(): a reader gets either the old value or
    // the new one, complete.
    return slots[index].load(std::memory_order_acquire);
}

const AudioPrefEnum* AudioPreferenceList::find(std::string_view key) const noexcept
{
    const int used = size();
    for (int i = 0; i < used; ++i) {
        const AudioPrefEnum* current = slots[i].load(std::memory_order_acquire);
        if (current && current->getKey() == key)
            return current;
    }
    return nullptr;
}

const AudioPrefEnum* AudioPreferenceList::set(std::string_view key, std::string_view valueName)
{
    const int used = size();
    for (int i = 0; i < used; ++i) {
        const AudioPrefEnum* current = slots[i].load(std::memory_order_acquire);
        if (!current || current->getKey() != key)
            continue;
        // The current value looks up its sibling, so a setting can't change its kind. An unknown
        // name leaves the slot as it was and returns null without trying later slots.
        const AudioPrefEnum* chosen = current->findPreferenceValue(valueName);
        if (chosen)
            slots[i].store(chosen, std::memory_order_release);
        return chosen;
    }
    return nullptr;
}

bool AudioPreferenceList::replace(int index, const AudioPrefEnum* value) noexcept
{
    if (!value || index < 0 || index >= size())
        return false;
    slots[index].store(value, std::memory_order_release);
    return true;
}

// The flags decide both length and positions: with instrument preferences on an instrument there
// are four settings, with neither flag three, and index 2 is then the latency compensation. Find
// settings by key, not by a fixed index.
void fillDefaultAudioPreferences(AudioPreferenceList& list, bool hasInstrumentPreferences, bool isInstrument)
{
    list.append(MidiControlSmoothing::byName("LIGHT"));
    list.append(BaseLatency::byName("YES"));
    if (hasInstrumentPreferences) {
        // Positions equal controller numbers: 2 is "CC 2 Breath", 11 "CC 11 Expression".
        list.append(valueAt<ControlADefaultCC>(2));
        list.append(valueAt<ControlBDefaultCC>(11));
    }
    if (!isInstrument)
        list.append(RT_LatencyCompensation::byName("NO"));
}

void AudioPreferenceExtractor::storePreference(const char*, const char* name, const char* value, std::int32_t,
                                               std::int32_t storageClass, bool)
{
    // Runs before the string_view is built, since building one from a null pointer is undefined.
    if (storageClass != kPreferenceAudio || !name || !value)
        return;
    const std::string_view key(name);
    const int used = list.size();
    for (int i = 0; i < used; ++i) {
        const AudioPrefEnum* current = list.at(i);
        if (!current || current->getKey() != key)
            continue;
        // A matching key whose kind lacks the value is passed over.
        if (const AudioPrefEnum* chosen = current->findPreferenceValue(value)) {
            // Ends at the first successful match, so a later slot with the same key keeps its
            // value.
            list.replace(i, chosen);
            return;
        }
    }
}

const char* AudioPreferenceExtractor::getPreferenceValue(const char*, const char*, std::int32_t)
{
    return nullptr;
}

void AudioPreferenceExtractor::setAuthor(const char*) {}
