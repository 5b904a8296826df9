// Reactions to PCore parameter changes (XY meta slots, matrix targets, the
// MIDI learn command, controllers, preset file name), modulation-source usage
// and the process routine that advances the smoothers and the meta offsets.

#include "AudioModulesFrame/AM_ParaMan.h"

#include "AudioModulesFrame/AM_AudioOwner.h"
#include "AudioModulesFrame/AM_Circuit.h"
#include "AudioModulesFrame/AM_EngineData.h"
#include "AudioModulesFrame/AM_StorageWrites.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>

namespace {

// Share of a ramp's distance covered in one tick, so kSmoothTicks equal increments span the whole
// difference.
constexpr float kSmoothStep = 1.0f / static_cast<float>(AM_ParaMan::kSmoothTicks);

// Parameter words are plain floats that several threads touch. The relaxed atomic access rules out
// a torn value but orders nothing else around it. The cast is needed because atomic_ref takes a
// non-const object.
float loadFloat(const float& word) noexcept
{
    return std::atomic_ref<float>(const_cast<float&>(word)).load(std::memory_order_relaxed);
}

void storeFloat(float& word, float value) noexcept
{
    std::atomic_ref<float>(word).store(value, std::memory_order_relaxed);
}

// The acquire pairs with the release store in assignMetaTarget.
int32_t loadTarget(const MetaSlot& slot) noexcept
{
    return std::atomic_ref<int32_t>(const_cast<int32_t&>(slot.target)).load(std::memory_order_acquire);
}

} // namespace

// ---------------------------------------------------------------------------
// Own parameter changes

void AM_ParaMan::parameterChanged(int index, const void* /*value*/)
{
    if (store == nullptr || index < 0 || index >= getParameterCount())
        return;
    // Own indices start at 0 for this module; the catalogue and the store are indexed globally,
    // hence the base.
    const int k = getParameterBase() + index;
    float value = getParameter(k, false);
    const float before = value;
    ownParameterChanged(index, value);
    // A handler may replace value, for example with -1 for a refused target. The replacement is
    // written back for index-type parameters only, so the store doesn't keep a target that was
    // turned down.
    if (value != before && k < catalogueCount && catalogue[k].kind() == AM_ParamTypeParamIndex)
        storeFloat(store->values[k], value);
}

// Dispatches on the index range: meta slots first, then matrix slots, then the single core
// parameters. value is in-out, which lets the target handlers correct it for parameterChanged.
void AM_ParaMan::ownParameterChanged(int ownIndex, float& value)
{
    if (ownIndex >= metaBase() && ownIndex < usageBase()) {
        metaParameterChanged(ownIndex, value);
        return;
    }
    if (ownIndex >= matrixBase() && ownIndex < coreBase()) {
        const int m = ownIndex - matrixBase();
        // Each matrix slot owns five consecutive parameters, so offset 13 is field 3 of slot 2.
        // The other four fields need no reaction here.
        if (m % 5 == kMatrixTarget)
            matrixTargetChanged(m / 5, getParameterBase() + ownIndex, value);
        return;
    }
    switch (coreOfOwn(ownIndex)) {
    case kMidiC:
        midiLearnCommand();
        break;
    case kCtrlA:
    case kCtrlB:
        if (owner != nullptr)
            owner->notifyHost(AM_HostControllersChanged, 0);
        break;
    case kPFile:
        if (!patchReading && owner != nullptr)
            owner->notifyHost(AM_HostPatchChanged, 0);
        break;
    default:
        break;
    }
}

bool AM_ParaMan::metaTargetRefused(int target) const noexcept
{
    // A target must be a real parameter, and not one of the meta slots' own
    // parameters (an XY pad moving its own amounts).
    const int metaStart = getParameterBase() + metaBase();
    // Three parameters per slot, as a half-open range: metaEnd itself is already outside the meta
    // slots.
    const int metaEnd = metaStart + 3 * axisCount * slotsPerAxis;
    return target < 0 || target >= catalogueCount || catalogue[target].kind() != AM_ParamTypeReal ||
           (target >= metaStart && target < metaEnd);
}

void AM_ParaMan::metaParameterChanged(int ownIndex, float& value)
{
    // The parameters run axis by axis, slot by slot, three fields each. With 4 slots per axis, v =
    // 17 gives axis 17 / 12 = 1, slot (17 - 12) / 3 = 1 and field 17 % 3 = 2.
    const int v = ownIndex - metaBase();
    const int axis = v / (3 * slotsPerAxis);
    const int slot = (v - 3 * slotsPerAxis * axis) / 3;
    MetaSlot* metaSlot = getMetaSlot(axis, slot);
    if (metaSlot == nullptr)
        return;
    // A changed amount keeps the current target, but goes through the assignment again so that the
    // amount is limited to the target's range and the offset is recomputed.
    if (v % 3 != kMetaTarget) {
        assignMetaTarget(axis, slot, loadTarget(*metaSlot));
        return;
    }
    // Truncation goes toward zero, so both 5.9 and 5.0 select entry 5. The value -1 means no
    // target and skips the refusal test.
    int target = static_cast<int>(std::trunc(value));
    if (target != -1 && metaTargetRefused(target)) {
        value = -1.0f;
        target = -1;
    }
    assignMetaTarget(axis, slot, target);
}

void AM_ParaMan::matrixTargetChanged(int slot, int ownCatalogueIndex, float& value)
{
    int target = static_cast<int>(std::trunc(value));
    if (target != -1) {
        // Targets are real parameters of modules with a group, and not the
        // manager's own parameters before this slot (axes, meta slots, usage,
        // earlier slots).
        const AM_ModuleDirectoryEntry* entry = nullptr;
        // The bounds test must come before catalogue is indexed. Without an owner entry stays
        // null, and the target is then refused below.
        if (target >= 0 && target < catalogueCount && owner != nullptr)
            entry = owner->getModuleInfo(catalogue[target].moduleId);
        // With a base of 100 and this slot's target parameter at entry 160, entries 100 to 159 are
        // refused. Entries after it pass this particular test.
        const bool ownEarlier = target >= getParameterBase() && target < ownCatalogueIndex;
        if (target < 0 || target >= catalogueCount || ownEarlier ||
            catalogue[target].kind() != AM_ParamTypeReal || entry == nullptr || entry->group < 0) {
            value = -1.0f;
            target = -1;
        }
    }
    // A refused target is published as -1, which also replaces whatever the slot pointed at
    // before.
    if (engine != nullptr && engine->matrixSlots != nullptr && slot < engine->matrixSlotCount)
        std::atomic_ref<int32_t>(engine->matrixSlots[slot].targetParameter).store(target, std::memory_order_release);
    if (owner != nullptr)
        owner->matrixChanged();
}

// The command is a pair of words: word 1 selects the action and word 0 is its argument, which
// command 4 ignores.
void AM_ParaMan::midiLearnCommand()
{
    if (owner == nullptr)
        return;
    const int argument = midiLearnCommandWords[0];
    switch (midiLearnCommandWords[1]) {
    case 0:
        owner->forgetMidiAssignments(argument);
        break;
    case 1:
        owner->startMidiLearn(argument);
        break;
    case 3:
        owner->addMidiLearnParameter(argument);
        break;
    case 4:
        owner->forgetAllMidiAssignments();
        break;
    default:
        break;  // 2 and unknown commands do nothing
    }
}

// ---------------------------------------------------------------------------
// XY meta slots

MetaSlot* AM_ParaMan::getMetaSlot(int axis, int slot)
{
    // Callers rely on the null result for a missing store or an index out of range, and do nothing
    // then.
    if (store == nullptr || axis < 0 || axis >= axisCount || slot < 0 || slot >= slotsPerAxis)
        return nullptr;
    // Slots lie axis after axis: with 4 slots per axis, axis 1 slot 2 is element 6.
    return &store->metaSlots[axis * slotsPerAxis + slot];
}

// Points a slot at a target and brings its offset up to date. A target of 0 or more assigns, -1
// clears, and -2 leaves the target alone and only recomputes the offset.
void AM_ParaMan::assignMetaTarget(int axis, int slot, int target)
{
    MetaSlot* metaSlot = getMetaSlot(axis, slot);
    if (metaSlot == nullptr)
        return;
    // Stays raised until the next metaPass clears it.
    std::atomic_ref<int32_t>(store->valuesChanged).store(1, std::memory_order_relaxed);
    const int axisEntry = store->axisIndex[axis];
    float position = 0.0f;
    if (axisEntry >= 0) {
        const int number = store->smootherIndex[axisEntry];
        // For a smoothed axis this is the requested end position, not the value the ramp has
        // reached so far. An axis without a smoother has only its stored value.
        position = number >= 0 ? loadFloat(store->smoothers[number].requested) : loadFloat(store->values[axisEntry]);
    }
    if (target != -2) {
        const int old = loadTarget(*metaSlot);
        bool change = true;
        if (target >= catalogueCount)
            target = -1;
        if (target >= 0) {
            setParameter(target, false, getParameter(target, false), kMetaArgument);
            const float range = catalogue[target].maximum - catalogue[target].minimum;
            // An amount may move the target across its full range in either direction: a target
            // from 20 to 120 gives limits of -100 and 100.
            for (int kind : {kMetaUp, kMetaDown}) {
                ParamDef& amount = catalogue[metaIndex(axis, slot, kind)];
                amount.minimum = -range;
                amount.maximum = range;
            }
            // The amounts may have been set under a target with a wider range. A stored 150
            // becomes 100 when the new range is 100.
            for (float* amount : {&metaSlot->upAmount, &metaSlot->downAmount}) {
                float limited = loadFloat(*amount);
                if (limited > range)
                    limited = range;
                if (limited < -range)
                    limited = -range;
                storeFloat(*amount, limited);
            }
            change = old != target;
        } else {
            // Negative values other than -2 all end up as -1, the one stored form of "no target".
            target = -1;
            change = old != -1;
        }
        // Assigning the same target again leaves the slot's target word and the resync flag
        // untouched.
        if (change) {
            if (old >= 0)
                setParameter(old, false, getParameter(old, false), kMetaArgument);
            std::atomic_ref<int32_t>(metaSlot->target).store(target, std::memory_order_release);
            // Raised after the target moved: a tick that sees the flag also sees the new target.
            if (old >= 0)
                std::atomic_ref<uint8_t>(store->metaChanged).store(1, std::memory_order_release);
        }
    }
    const float up = loadFloat(metaSlot->upAmount);
    const float down = loadFloat(metaSlot->downAmount);
    // The position counts in percent, and each side has its own amount. Position 50 with up 20
    // gives +10; position -50 with down 20 also gives +10, because the two minus signs cancel.
    storeFloat(metaSlot->offset, position > 0.0f ? 0.01f * position * up : -0.01f * position * down);
    if (axisEntry >= 0)
        setParameter(axisEntry, false, position, kMetaArgument);
}

// Goes through assignMetaTarget rather than wiping the slots, so that each old target is set again
// and the resync flag is raised for it.
void AM_ParaMan::clearMetaAssignments()
{
    for (int axis = 0; axis < axisCount; ++axis) {
        for (int slot = 0; slot < slotsPerAxis; ++slot)
            assignMetaTarget(axis, slot, -1);
    }
}

// Storage can still hold value plus offset from an earlier metaPass. This puts the plain value
// back wherever the two differ; processTick calls it before smoothing, and metaPass then adds the
// offsets that still apply.
void AM_ParaMan::resyncModulationTargets()
{
    if (store == nullptr)
        return;
    for (int i = 0; i < store->targetCount; ++i) {
        const int k = store->targets[i];
        if (store->storage[k] == nullptr)
            continue;
        const float value = loadFloat(store->values[k]);
        if (readStorage(k) != value)
            writeStorage(k, value);
    }
}

// ---------------------------------------------------------------------------
// Modulation-source usage

int AM_ParaMan::getSourceUsageCount(int source) const noexcept
{
    // Sources are numbered from 1. A source marked as always used reports 255, which is a mark and
    // not a real count.
    return source >= 1 && source <= 64 ? usageCounts[source - 1] : 0;
}

// Condenses the counts into one bit per source, spread over two words. Sources without a valid bit
// are left out, and without engine data nothing is published.
void AM_ParaMan::publishUsageWords() noexcept
{
    EngineData* data = engine != nullptr ? engine : (owner != nullptr ? owner->getEngineData() : nullptr);
    if (data == nullptr)
        return;
    uint32_t flags[2] = {0, 0};
    for (int source = 1; source <= 64; ++source) {
        const AM_SourceBit bit = AM_usageBit(source);
        if (usageCounts[source - 1] > 0 && bit.valid())
            flags[bit.word] |= bit.mask;
    }
    for (int word = 0; word < 2; ++word)
        std::atomic_ref<float>(data->sourceUsage[word]).store(AM_usageWordValue(flags[word]), std::memory_order_relaxed);
}

void AM_ParaMan::markSourceAlwaysUsed(int source)
{
    if (source < 1 || source > 64)
        return;
    // 255 is sticky: trackSourceUsage and refreshSourceUsage both leave it as it is.
    usageCounts[source - 1] = 255;
    publishUsageWords();
}

void AM_ParaMan::trackSourceUsage(int source, bool used)
{
    if (source < 1 || source > 64)
        return;
    int32_t& count = usageCounts[source - 1];
    // Real counts stay between 0 and 254, so one more use at 254 can't turn into the mark, and a
    // release at 0 doesn't go negative.
    if (count != 255) {
        if (used)
            count = count < 254 ? count + 1 : 254;  // 255 is the always-used mark
        else
            count = count > 1 ? count - 1 : 0;
    }
    publishUsageWords();
}

// Rebuilds the counts from the selectors' current storage. With resetInactive, selectors of
// inactive modules also go back to their defaults.
void AM_ParaMan::refreshSourceUsage(bool resetInactive)
{
    if (store == nullptr)
        return;
    for (int32_t& count : usageCounts) {
        if (count != 255)
            count = 0;
    }
    // The words are published once at the end, so the audio thread never sees
    // the emptied intermediate state.
    const int start = std::min(coreIndex(0), catalogueCount - 1);
    // Module activity is looked up once per run of entries from the same module; -2 stands for
    // "none looked up yet".
    int previousModule = -2;
    bool active = true;
    for (int step = 0; step < catalogueCount; ++step) {
        // Walks backwards from start and wraps past 0. With start 2 and 10 entries the order is 2,
        // 1, 0, 9 down to 3. The added catalogueCount is needed because % keeps the sign: (2 - 5)
        // % 10 is -3, which becomes 7.
        const int k = ((start - step) % catalogueCount + catalogueCount) % catalogueCount;
        const ParamDef& def = catalogue[k];
        if ((entryFlags(k) & AM_ParamFlagSourceSelector) == 0 || store->storage[k] == nullptr)
            continue;
        const auto selected = static_cast<int>(readStorage(k));
        if (selected == 0)
            continue;
        if (def.moduleId != previousModule) {
            previousModule = def.moduleId;
            AM_AudioObject* module = moduleById(def.moduleId);
            // A selector whose module can't be found counts as active, so its selection is counted
            // and not reset.
            active = module == nullptr || module->isActiveFor(module->getId()) ||
                     (module->getFlags() & AM_AudioFlagMaskActivity) != 0;
        }
        if (active) {
            int source = selected;
            // Here the selected value is a position in a shorter list, and subListMap translates
            // it to the source number. A position outside the list, or no engine, gives 0 and is
            // not counted.
            if ((entryFlags(k) & AM_ParamFlagChoicesAreSubList) != 0)
                source = selected >= 0 && selected < subListCount && engine != nullptr ? engine->subListMap[selected] : 0;
            if (source >= 1 && source <= 64 && usageCounts[source - 1] != 255)
                usageCounts[source - 1] = std::min(usageCounts[source - 1] + 1, 254);
        } else if (resetInactive) {
            // The store and the storage must change together, or the next resync or smoothing step
            // would work from the old selection.
            storeFloat(store->values[k], def.defaultValue);
            writeStorage(k, def.defaultValue);
        }
    }
    publishUsageWords();
}

// ---------------------------------------------------------------------------
// Smoothing control

void AM_ParaMan::cancelSmoothing() noexcept
{
    // Only raises a flag. The landing itself happens in the next smoothingTick, which owns the
    // pending list while it runs.
    cancelRequested.store(true, std::memory_order_release);
}

void AM_ParaMan::markStateApplied() noexcept
{
    cancelRequested.store(true, std::memory_order_release);
    // Either flag makes the next tick land all smoothers; this one also makes it skip advancing
    // ramps, so a request taken in that tick starts moving one tick later.
    stateApplied.store(true, std::memory_order_release);
}

// Lands in the calling thread instead of through the flag. landSmoother edits the pending list
// with plain writes, so this must not overlap a running processTick.
void AM_ParaMan::landSmoothers() noexcept
{
    if (store == nullptr)
        return;
    for (int n = 0; n < store->smootherCount; ++n)
        landSmoother(n, std::atomic_ref<float>(store->smoothers[n].requested).load(std::memory_order_acquire));
}

// ---------------------------------------------------------------------------
// Process routine [audio]

AM_ProcessRoutine AM_ParaMan::getProcessRoutine(EngineData*)
{
    return &AM_ParaMan::processRoutine;
}

void AM_ParaMan::processRoutine(int*, int*, CircuitChainEntry* entry, EngineData*)
{
    // The routine is a static callback, so the chain entry carries the object to work on.
    if (entry != nullptr && entry->member != nullptr)
        static_cast<AM_ParaMan*>(entry->member)->processTick();
}

void AM_ParaMan::processTick()
{
    traceProcess("in");
    if (store != nullptr) {
        // Reading and clearing in one exchange keeps a flag raised during the resync for the next
        // tick.
        if (std::atomic_ref<uint8_t>(store->metaChanged).exchange(0, std::memory_order_acq_rel) != 0)
            resyncModulationTargets();
        // Smoothing must come before metaPass: it writes plain values to storage, and metaPass
        // then replaces them with value plus offset for its targets.
        smoothingTick();
        if (axisCount > 0)
            metaPass();
    }
    traceProcess("out");
}

// True only when no ramp is running and no request, flag or resync is waiting for the next tick.
bool AM_ParaMan::smoothingAtRest() const noexcept
{
    if (store == nullptr)
        return true;
    return store->pendingCount == 0 && !smootherRequests.holdsPublished() &&
           !requestsOverflowed.load(std::memory_order_acquire) && !cancelRequested.load(std::memory_order_acquire) &&
           !stateApplied.load(std::memory_order_acquire) &&
           std::atomic_ref<uint8_t>(store->metaChanged).load(std::memory_order_acquire) == 0;
}

// The last entry fills the gap, so the order is not kept: removing 4 from 4, 7, 9 leaves 9, 7.
void AM_ParaMan::removePending(int number) noexcept
{
    for (int k = 0; k < store->pendingCount; ++k) {
        if (store->pending[k] == number) {
            store->pending[k] = store->pending[--store->pendingCount];
            return;
        }
    }
}

void AM_ParaMan::landSmoother(int number, float value) noexcept
{
    ParameterSmoother& smoother = store->smoothers[number];
    // A smoother is in the pending list while ticksLeft is at least 1. The test therefore has to
    // run before ticksLeft is reset, or the number would stay in the list.
    if (smoother.ticksLeft >= 1)
        removePending(number);
    smoother.ticksLeft = -1;
    smoother.increment = 0.0f;
    smoother.target = value;
    storeFloat(store->values[smoother.catalogueIndex], value);
    writeStorage(smoother.catalogueIndex, value);
}

void AM_ParaMan::startSmoother(int number, float value) noexcept
{
    ParameterSmoother& smoother = store->smoothers[number];
    const int k = smoother.catalogueIndex;
    const bool running = smoother.ticksLeft >= 1;
    const float oldTarget = smoother.target;
    smoother.target = value;
    float difference = value - loadFloat(store->values[k]);
    // Only an idle smoother may stop here. A running one that happens to be at the new value is
    // still heading elsewhere and has to be retargeted.
    if (!running && difference == 0.0f) {
        writeStorage(k, value);
        return;
    }
    if (smoother.cyclic != 0) {
        // The shorter way round; the period is the maximum.
        const float period = catalogue[k].maximum;
        // With a period of 360, going from 350 to 10 gives a difference of -340 and an alternative
        // of +20, so the ramp goes up through the wrap.
        const float other = difference < 0.0f ? difference + period : difference - period;
        if (std::fabs(other) < std::fabs(difference))
            difference = other;
    }
    // Repeating the same target leaves a running ramp alone; restarting the tick count each time
    // would keep pushing its end back. A new target starts a full ramp from the current value.
    if (value != oldTarget || !running) {
        smoother.increment = kSmoothStep * difference;
        smoother.ticksLeft = kSmoothTicks;
    }
    // A running smoother is already listed, and a second entry would advance it twice per tick.
    if (!running && store->pendingCount < store->smootherCount)
        store->pending[store->pendingCount++] = number;
}

// One tick: take the flags, land if asked, take new requests, advance the running ramps, then
// write the changed values to storage.
void AM_ParaMan::smoothingTick() noexcept
{
    store->changedCount = 0;
    const bool landAll = cancelRequested.exchange(false, std::memory_order_acq_rel);
    const bool skipPass = stateApplied.exchange(false, std::memory_order_acq_rel);
    auto requestedOf = [this](int number) {
        return std::atomic_ref<float>(store->smoothers[number].requested).load(std::memory_order_acquire);
    };
    if (landAll || skipPass) {
        for (int n = 0; n < store->smootherCount; ++n)
            landSmoother(n, requestedOf(n));
    }
    // An immediate request lands first; a newer ordinary one then smooths on from there.
    auto takeRequest = [this, &requestedOf](int number) {
        ParameterSmoother& smoother = store->smoothers[number];
        // The flags are cleared before the values are read, so a flag set afterwards survives. A
        // number queued twice finds no bits the second time and is skipped.
        const uint32_t bits = std::atomic_ref<uint32_t>(smoother.requestFlags).exchange(0, std::memory_order_acq_rel);
        if (bits == 0)
            return;
        if ((bits & ParameterSmoother::kImmediate) != 0)
            landSmoother(number, loadFloat(smoother.immediateValue));
        startSmoother(number, requestedOf(number));
    };
    // After an overflow the queue may lack some numbers, so the request flags of every smoother
    // are checked instead. Numbers still queued are drained below.
    if (requestsOverflowed.exchange(false, std::memory_order_acq_rel)) {
        for (int n = 0; n < store->smootherCount; ++n)
            takeRequest(n);
    }
    for (int32_t number; smootherRequests.tryPop(number);) {
        if (number >= 0 && number < store->smootherCount)
            takeRequest(number);
    }
    if (skipPass)
        return;

    auto changed = [this](int k) {
        // -1 means not listed yet, which keeps a parameter from being entered twice.
        if (store->changedPosition[k] == -1 && store->changedCount < store->count) {
            store->changedPosition[k] = store->changedCount;
            store->changedList[store->changedCount++] = k;
        }
    };
    for (int position = 0; position < store->pendingCount;) {
        ParameterSmoother& smoother = store->smoothers[store->pending[position]];
        const int k = smoother.catalogueIndex;
        const int had = smoother.ticksLeft--;
        if (had <= 1) {
            // The last tick lands exactly on the target, whatever the summed increments carry.
            smoother.ticksLeft = -1;
            storeFloat(store->values[k], smoother.target);
            // The last entry moves into this place and position stays put, so the moved entry
            // still gets its turn in this tick.
            store->pending[position] = store->pending[--store->pendingCount];
        } else {
            float value = loadFloat(store->values[k]) + smoother.increment;
            // Brings a value that crossed the end back into range: between 0 and 360, 355 + 10
            // becomes 5.
            if (smoother.cyclic != 0) {
                const float range = catalogue[k].maximum - catalogue[k].minimum;
                if (value < catalogue[k].minimum)
                    value += range;
                if (value > catalogue[k].maximum)
                    value -= range;
            }
            storeFloat(store->values[k], value);
            ++position;
        }
        changed(k);
    }
    for (int i = 0; i < store->changedCount; ++i) {
        const int k = store->changedList[i];
        writeStorage(k, loadFloat(store->values[k]));
        store->changedPosition[k] = -1;  // the meta pass only tells its own -3 apart
    }
}

// Adds the slots' offsets to their targets in three steps: sum into storage, restore targets no
// longer touched, then clamp the sums. The value in the store stays free of offsets, so each tick
// starts from it afresh.
void AM_ParaMan::metaPass() noexcept
{
    // Each touched target's word before the pass: the pass counts a target
    // whose word it leaves other than it found it (its sums and the clamp
    // are this thread's, which reads the words only after the pass).
    uint32_t found[ParameterStore::kTouchedCapacity];
    store->touchedCount = 0;
    for (int axis = 0; axis < axisCount; ++axis) {
        const int axisEntry = store->axisIndex[axis];
        // The first axis without a catalogue entry ends the loop; later axes are not visited.
        if (axisEntry < 0)
            break;
        const float position = loadFloat(store->values[axisEntry]);
        for (int slot = 0; slot < slotsPerAxis; ++slot) {
            MetaSlot& metaSlot = store->metaSlots[axis * slotsPerAxis + slot];
            const int target = loadTarget(metaSlot);
            // The capacity test protects both found and touchedTargets. Slots beyond it are
            // skipped for this tick.
            if (target < 0 || target >= catalogueCount || store->storage[target] == nullptr ||
                catalogue[target].kind() != AM_ParamTypeReal || store->touchedCount >= ParameterStore::kTouchedCapacity)
                continue;
            const int touched = store->touchedCount++;
            store->touchedTargets[touched] = target;
            // Uses the smoothed axis value, so the offset glides with the axis, while
            // assignMetaTarget computes it from the requested position.
            const float offset = position > 0.0f ? 0.01f * position * loadFloat(metaSlot.upAmount)
                                                 : -0.01f * position * loadFloat(metaSlot.downAmount);
            storeFloat(metaSlot.offset, offset);
            auto* address = static_cast<float*>(store->storage[target]);
            // -3 says that storage already holds a sum from this pass. With an own value of 50 and
            // offsets 10 and -4, the first slot writes 60 and the second makes it 56.
            if (store->changedPosition[target] == -3) {
                storeFloat(*address, loadFloat(*address) + offset);  // several slots on one target add up
            } else {
                found[touched] = std::bit_cast<uint32_t>(loadFloat(*address));
                storeFloat(*address, loadFloat(store->values[target]) + offset);
                store->changedPosition[target] = -3;
            }
        }
    }
    // A target that a slot left since the last tick gets its own value back.
    for (int i = 0; i < store->previousTouchedCount; ++i) {
        const int target = store->previousTouched[i];
        if (store->changedPosition[target] != -3)
            writeStorage(target, loadFloat(store->values[target]));
    }
    std::atomic_ref<int32_t>(store->valuesChanged).store(0, std::memory_order_relaxed);
    bool changed = false;
    for (int i = 0; i < store->touchedCount; ++i) {
        const int target = store->touchedTargets[i];
        // A target reached by several slots is listed several times. Clearing its mark at the
        // first entry means it is clamped once, and only that entry has a filled found value.
        if (store->changedPosition[target] == -1)
            continue;
        store->changedPosition[target] = -1;
        auto* address = static_cast<float*>(store->storage[target]);
        const float x = loadFloat(*address);
        const float minimum = catalogue[target].minimum;
        const float maximum = catalogue[target].maximum;
        // Clamps without branches. For 0 to 100, x = 130 gives (130 + 100 + 0 - 30) / 2 = 100, x =
        // 40 gives (40 + 100 - 60) / 2 = 40 and x = -20 gives (20 + 100 - 120) / 2 = 0.
        const float clamped = (std::fabs(x - minimum) + maximum + minimum - std::fabs(x - maximum)) * 0.5f;
        storeFloat(*address, clamped);
        changed = changed || std::bit_cast<uint32_t>(clamped) != found[i];
    }
    // One pass counts as a single write, however many targets changed.
    if (changed)
        AM_countStorageWrite(&storageWrites);
    // Kept for the next tick, which compares against it to find targets that were dropped.
    store->previousTouchedCount = store->touchedCount;
    for (int i = 0; i < store->touchedCount; ++i)
        store->previousTouched[i] = store->touchedTargets[i];
}
