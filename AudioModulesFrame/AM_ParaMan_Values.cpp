// Setting and reading parameter values: the setter with clamping, rounding
// and the hand-over of smoothing to the audio thread, data and text
// parameters, computed data, the update queue and the meter reports.

#include "AudioModulesFrame/AM_ParaMan.h"

#include "AudioModulesFrame/AM_AudioOwner.h"
#include "AudioModulesFrame/AM_EngineData.h"
#include "AudioModulesFrame/AM_ParameterChangeListener.h"
#include "AudioModulesFrame/AM_StorageWrites.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

// atomic_ref over a const type isn't available here, so the const is cast away; the word is only
// loaded. Relaxed order gives an untorn value but orders no other memory.
float loadFloat(const float& word) noexcept
{
    return std::atomic_ref<float>(const_cast<float&>(word)).load(std::memory_order_relaxed);
}

void storeFloat(float& word, float value) noexcept
{
    std::atomic_ref<float>(word).store(value, std::memory_order_relaxed);
}

// These two kinds keep an int32 in their storage word, so reading that word as a float would give
// a wrong number.
bool storesInt(int kind) noexcept
{
    return kind == AM_ParamTypeInteger || kind == AM_ParamTypeParamIndex;
}

} // namespace

// ---------------------------------------------------------------------------
// Storage words

void AM_ParaMan::storeStorageWord(void* address, uint32_t bits) noexcept
{
    // The word's value before this store, whoever wrote it last: a write
    // that changed it is counted whatever another thread stores meanwhile.
    if (std::atomic_ref<uint32_t>(*static_cast<uint32_t*>(address)).exchange(bits, std::memory_order_relaxed) != bits)
        AM_countStorageWrite(&storageWrites);
}

// Callers make sure that store exists and index is in range. Data and meter kinds match neither
// branch, so nothing is written for them.
void AM_ParaMan::writeStorage(int index, float value) noexcept
{
    void* address = store->storage[index];
    if (address == nullptr)
        return;
    const int kind = catalogue[index].kind();
    // Halves round upwards, not away from zero: 2.5 is stored as 3 and -2.5 as -2.
    if (storesInt(kind))
        storeStorageWord(address, static_cast<uint32_t>(static_cast<int32_t>(std::floor(value + 0.5f))));
    else if (kind == AM_ParamTypeReal || kind == AM_ParamTypeRealFixed)
        storeStorageWord(address, std::bit_cast<uint32_t>(value));
}

// Falls back to the manager's own value when no storage is attached, and converts integer storage
// to float, so callers needn't know where or in which format the value lives.
float AM_ParaMan::readStorage(int index) const noexcept
{
    void* address = store->storage[index];
    if (address == nullptr)
        return loadFloat(store->values[index]);
    if (storesInt(catalogue[index].kind()))
        return static_cast<float>(
            std::atomic_ref<int32_t>(*static_cast<int32_t*>(address)).load(std::memory_order_relaxed));
    return loadFloat(*static_cast<const float*>(address));
}

// ---------------------------------------------------------------------------
// Setter

void AM_ParaMan::setParameterValue(int index, bool immediate, float value, float argument)
{
    setParameter(index, immediate, value, argument);
}

// Merges the request into the smoother's flag word and queues its number at most once. The values
// must be stored before this call: the release half of fetch_or makes them visible to a thread
// that acquires the flags.
void AM_ParaMan::requestSmoother(int number, bool immediate) noexcept
{
    ParameterSmoother& smoother = store->smoothers[number];
    const uint32_t bits = ParameterSmoother::kQueued | (immediate ? ParameterSmoother::kImmediate : 0u);
    // fetch_or keeps bits already set, so an immediate request still waiting stays immediate when
    // a smoothed one follows it.
    const uint32_t before =
        std::atomic_ref<uint32_t>(smoother.requestFlags).fetch_or(bits, std::memory_order_acq_rel);
    if ((before & ParameterSmoother::kQueued) != 0)
        return;  // its number already waits; the audio thread reads the newest request
    if (!smootherRequests.tryPush(number))
        requestsOverflowed.store(true, std::memory_order_release);  // the next tick scans every smoother
}

// Clamps the value, then either hands it to a smoother or stores it directly, and finally notifies
// the owning module. The clamp comes first so that every later step sees the same limited value.
void AM_ParaMan::setParameter(int index, bool immediate, float value, float argument)
{
    (void)argument;  // modules of this system take no argument with a change
    // NaN has to be refused here: it compares false with both limits and would pass the clamp
    // unchanged.
    if (store == nullptr || index < 0 || index >= catalogueCount || std::isnan(value))
        return;
    ParamDef& def = catalogue[index];
    const int kind = def.kind();
    if (kind == AM_ParamTypeMeter || kind == AM_ParamTypeData)
        return;
    // While a patch is loading or a state has been applied, values jump to their target instead of
    // gliding from the previous setting.
    immediate = immediate || loading.load(std::memory_order_relaxed) ||
                patchLoadDepth.load(std::memory_order_relaxed) > 0 ||
                stateApplied.load(std::memory_order_acquire);
    if (value > def.maximum)
        value = def.maximum;
    // The minimum is checked last, so it wins if the two limits ever cross.
    if (value < def.minimum)
        value = def.minimum;
    const uint32_t flags = entryFlags(index);

    const int number = store->smootherIndex[index];
    // A parameter flagged as smoothed but without a smoother (number below 0) takes the direct
    // path.
    if ((flags & AM_ParamFlagSmoothed) != 0 && number >= 0) {
        ParameterSmoother& smoother = store->smoothers[number];
        const float previous = std::atomic_ref<float>(smoother.requested).exchange(value, std::memory_order_release);
        if (previous == value)
            std::atomic_ref<int32_t>(store->valuesChanged).store(1, std::memory_order_relaxed);
        // Without immediate, values and storage are left untouched here; only the requested target
        // changes. With it, both are written at once, so a reader needn't wait for the audio
        // thread.
        if (immediate) {
            storeFloat(smoother.immediateValue, value);
            storeFloat(store->values[index], value);
            writeStorage(index, value);
        }
        requestSmoother(number, immediate);
    } else {
        // Rounding before the store keeps the value table, the storage word and the number passed
        // to the module equal.
        if (storesInt(kind))
            value = std::floor(value + 0.5f);
        storeFloat(store->values[index], value);
        writeStorage(index, value);
        // The selector's new value must already be in storage before the usage is recomputed. An
        // inactive module triggers this only if its activity flag is set.
        if ((flags & AM_ParamFlagSourceSelector) != 0 && store->storage[index] != nullptr) {
            AM_AudioObject* module = moduleById(def.moduleId);
            if (module != nullptr &&
                (module->isActiveFor(module->getId()) || (module->getFlags() & AM_AudioFlagMaskActivity) != 0))
                refreshSourceUsage(false);
        }
    }

    AM_AudioObject* module = moduleById(def.moduleId);
    // A parameter without storage has no other way to reach its module, so it is always notified;
    // one with storage only on request of its flag.
    if (store->storage[index] == nullptr || (flags & AM_ParamFlagNotifyChange) != 0) {
        if (module == this) {
            // The handler gets a copy it may alter. Just for a parameter index is the altered
            // value taken back into the table.
            float changed = value;
            ownParameterChanged(def.indexInModule, changed);
            if (kind == AM_ParamTypeParamIndex && changed != value)
                storeFloat(store->values[index], changed);
        } else if (module != nullptr) {
            // The module reads the new value in its storage format.
            int32_t whole = static_cast<int32_t>(value);
            float real = value;
            const void* pointer = storesInt(kind) ? static_cast<const void*>(&whole) : static_cast<const void*>(&real);
            module->parameterChanged(def.indexInModule, pointer);
            // The module may have replaced the index in its storage during the call, so the table
            // is brought back in line with it.
            if (kind == AM_ParamTypeParamIndex && store->storage[index] != nullptr)
                storeFloat(store->values[index], readStorage(index));
        }
    }
    if ((flags & AM_ParamFlagSendMessage16) != 0 && module != nullptr)
        module->broadcast(0, AM_MsgRefreshRoutines, module->getId(), module->getGlobalData());
}

// ---------------------------------------------------------------------------
// Readers

float AM_ParaMan::getParameter(int index, bool byPublic)
{
    if (store == nullptr)
        return 0.0f;
    // A public index is a position in publicList and is translated first; the result is then
    // range-checked like a catalogue index.
    if (byPublic) {
        if (index < 0 || index >= store->publicCount)
            return 0.0f;
        index = store->publicList[index];
    }
    if (index < 0 || index >= catalogueCount)
        return 0.0f;
    const ParamDef& def = catalogue[index];
    const int number = store->smootherIndex[index];
    // Reports the target last set, not the point the smoothing has reached, so a value reads back
    // at once after setParameter.
    if (number >= 0 && (entryFlags(index) & AM_ParamFlagSmoothed) != 0)
        return loadFloat(store->smoothers[number].requested);
    const int kind = def.kind();
    // Storage is preferred for these kinds, which makes a word written past the setter visible.
    // Other kinds are read from the value table.
    if ((kind == AM_ParamTypeInteger || kind == AM_ParamTypeMeter) && store->storage[index] != nullptr)
        return readStorage(index);
    return loadFloat(store->values[index]);
}

void* AM_ParaMan::getParameterStorage(int index)
{
    return store != nullptr && index >= 0 && index < catalogueCount ? store->storage[index] : nullptr;
}

// Only the address is recorded: the current value isn't written to it, and the memory stays the
// caller's. Null detaches the storage.
void AM_ParaMan::setParameterStorage(int index, void* address)
{
    if (store != nullptr && index >= 0 && index < catalogueCount)
        store->storage[index] = address;
}

// ---------------------------------------------------------------------------
// Data and text parameters

void* AM_ParaMan::getDataAddress(int index)
{
    // Compares kind(), not type, so text and the other data variants are accepted as well.
    if (store == nullptr || index < 0 || index >= catalogueCount || catalogue[index].kind() != AM_ParamTypeData)
        return nullptr;
    AM_AudioObject* module = moduleById(catalogue[index].moduleId);
    if (module == nullptr)
        return nullptr;
    const int own = catalogue[index].indexInModule;
    // A direct pointer from the module takes precedence; getParameterData is asked only when there
    // is none.
    if (void* address = module->getParameterValuePointer(own))
        return address;
    return module->getParameterData(own);
}

// Copies the bytes into the module's memory when it exposes a pointer, and otherwise passes them
// through setParameterData. Returns false without changing anything when the input doesn't fit.
bool AM_ParaMan::setDataParameter(int index, const void* data, int length)
{
    if (data == nullptr || store == nullptr || index < 0 || index >= catalogueCount || length < 0)
        return false;
    const ParamDef& def = catalogue[index];
    if (def.kind() != AM_ParamTypeData)
        return false;
    // For data parameters the definition's maximum holds the size in bytes.
    const int capacity = static_cast<int>(def.maximum);
    if (capacity <= 0)
        return false;
    const bool text = def.type == AM_ParamTypeText;
    if (!text && length > capacity)
        return false;
    // Length 0 means the full capacity. An overlong text is cut to the capacity for the search
    // below: with capacity 64 and length 100, 64 bytes are examined.
    const int byteCount = length == 0 || length > capacity ? capacity : length;
    // A text must end within the bytes taken; only the text and its zero are
    // read, so a short text given with length 0 is not read past its end.
    int copyCount = byteCount;
    if (text) {
        // The terminating zero must lie inside byteCount: "abc" with 4 bytes gives 3 + 1 and is
        // accepted, with 3 bytes it is refused.
        const std::size_t textLength = strnlen(static_cast<const char*>(data), static_cast<std::size_t>(byteCount));
        if (textLength + 1 > static_cast<std::size_t>(byteCount))
            return false;
        copyCount = static_cast<int>(textLength) + 1;
    }
    AM_AudioObject* module = moduleById(def.moduleId);
    if (module == nullptr)
        return false;
    const int own = def.indexInModule;
    const bool notify = (entryFlags(index) & AM_ParamFlagNotifyChange) != 0;
    if (void* destination = module->getParameterValuePointer(own)) {
        std::memcpy(destination, data, static_cast<std::size_t>(copyCount));
        // Clearing the rest removes what remained of a longer earlier text, which would otherwise
        // be saved with the block.
        if (text)
            std::memset(static_cast<char*>(destination) + copyCount, 0, static_cast<std::size_t>(capacity - copyCount));
        AM_countStorageWrite(&storageWrites);
        // When notification is wanted, the module also receives setParameterData, even though its
        // memory was already filled.
        if (!notify)
            return true;
    }
    module->setParameterData(own, data, copyCount);
    if (notify) {
        if (module == this) {
            float zero = 0.0f;
            ownParameterChanged(own, zero);
        } else {
            const float zero = 0.0f;
            module->parameterChanged(own, &zero);
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Computed data and the update queue

void* AM_ParaMan::getParameterData(int index)
{
    const int core = coreOfOwn(index);
    if (core == kLevels) {
        AM_AudioManMeters* meters = owner != nullptr ? owner->getMeterFields() : nullptr;
        // Maps a level to 4 bits: negative gives 0, below 0.001 gives 1, and the rest 2 to 15. For
        // 0.5, 13 * 0.5 is cut to 6, giving 8; 1.0 gives 15.
        auto nibble = [](float x) -> int {
            if (x < 0.0f)
                return 0;
            const float limited = std::fmin(x, 1.0f);
            if (limited < 0.001f)
                return 1;
            const int level = 2 + static_cast<int>(13.0f * limited);
            return level > 15 ? 15 : level;
        };
        for (int j = 0; j < AM_AudioManMeters::kLevelChannels; ++j) {
            const float a = meters != nullptr ? loadFloat(meters->channelLevels[0][j]) : 0.0f;
            const float b = meters != nullptr ? loadFloat(meters->channelLevels[1][j]) : 0.0f;
            // The first row fills the high four bits, the second the low four: levels 0.5 and 0
            // give 8 * 16 + 1 = 129.
            levelBytes[j] = static_cast<uint8_t>(nibble(a) * 16 + nibble(b));
        }
        // Each read sets the counter anew, so it can only run down once the levels are no longer
        // fetched.
        if (meters != nullptr)
            std::atomic_ref<int32_t>(meters->levelRequestCounter).store(2000, std::memory_order_relaxed);
        // The caller gets the member buffer itself, which the next read overwrites.
        return levelBytes;
    }
    if (core == kUpdCplx) {
        // Reading consumes: the first occupied slot is handed out and emptied, and 0 tells the
        // caller that nothing waits.
        updateResult = 0;
        for (int32_t& slot : updateQueue) {
            if (slot != 0) {
                updateResult = slot;
                slot = 0;
                break;
            }
        }
        return &updateResult;
    }
    return nullptr;
}

// Slots are reused from the front, so order of arrival isn't kept: with 5 and 7 queued, taking 5
// and adding 9 puts 9 ahead of 7. Zero marks a free slot and can't be queued.
void AM_ParaMan::requestComplexUpdate(int number)
{
    if (number == 0)
        return;
    for (int32_t slot : updateQueue) {
        if (slot == number)
            return;
    }
    for (int32_t& slot : updateQueue) {
        if (slot == 0) {
            slot = number;
            return;
        }
    }
    // With every slot taken, the newest number replaces the one in the first slot.
    updateQueue[0] = number;
}

// ---------------------------------------------------------------------------
// Meters

void AM_ParaMan::pollWatchedParameters(uint32_t frames)
{
    if (store == nullptr)
        return;
    const uint32_t interval = pollInterval.load(std::memory_order_relaxed);
    // Frames add up over calls until the interval is reached. The remainder carries over: with
    // interval 1000 and 2300 frames gathered, one comparison is made and 300 are kept.
    elapsedFrames += frames;
    if (elapsedFrames < interval)
        return;
    AM_ParameterChangeListener* listener = changeListener.load(std::memory_order_acquire);
    for (int i = 0; i < meterCount; ++i) {
        const int k = meterList[i];
        const float value = readStorage(k);
        // The last value is updated even without a listener, so one attached later hears only of
        // changes from then on.
        if (value != meterLastValues[i]) {
            if (listener != nullptr)
                listener->parameterValueChanged(k, static_cast<const float*>(store->storage[k]), value);
            meterLastValues[i] = value;
        }
    }
    // An interval of 0 compares on every call (the subtraction would never end).
    elapsedFrames = interval == 0 ? 0 : elapsedFrames % interval;
}

void AM_ParaMan::setMeterPollInterval(uint32_t frames)
{
    pollInterval.store(frames, std::memory_order_relaxed);
}

void AM_ParaMan::setCpuLoad(float value)
{
    storeFloat(cpuLoad, value);
}

// The release store pairs with the acquire load in pollWatchedParameters, so the listener's setup
// is visible before its first call. Null ends the reports; the object isn't owned here.
void AM_ParaMan::setParameterChangeListener(AM_ParameterChangeListener* listener) noexcept
{
    changeListener.store(listener, std::memory_order_release);
}
