#include "AudioModulesFrame/AM_ModMapper.h"

#include "AudioModulesFrame/AM_AudioOwner.h"
#include "AudioModulesFrame/AM_Circuit.h"
#include "AudioModulesFrame/AM_EngineData.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "AudioModulesFrame/AM_Random.h"
#include "AudioModulesFrame/AM_SharedTables.h"
#include "AudioModulesFrame/AM_StorageWrites.h"
#include "ObjectLibrary/AM_TrackedAlloc.h"

#include <xmmintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

static_assert(StepCountTable.size() == AM_ModMapper::kStepCountChoices, "one step count per Num value");

constexpr FixedString32 kModeNames[4] = {makeFixedString32("Key"), makeFixedString32("Map Smooth"),
                                         makeFixedString32("Map Quantise"), makeFixedString32("Increment")};

constexpr FixedString32 kNumNames[AM_ModMapper::kStepCountChoices] = {
    makeFixedString32("2"),  makeFixedString32("3"),  makeFixedString32("4"),  makeFixedString32("5"),
    makeFixedString32("6"),  makeFixedString32("7"),  makeFixedString32("8"),  makeFixedString32("9"),
    makeFixedString32("10"), makeFixedString32("11"), makeFixedString32("12"), makeFixedString32("16"),
    makeFixedString32("24"), makeFixedString32("32"), makeFixedString32("48"), makeFixedString32("64"),
    makeFixedString32("96"), makeFixedString32("128")};

constexpr int kParameterCount = 5;

ParamDef makeDefinition(const char* shortName, const char* longName, int32_t type, float maximum, float defaultValue,
                        uint32_t flags)
{
    ParamDef def{};
    makeParamDef(def, shortName, longName, type, "", 0.0f, maximum, defaultValue);
    def.flags |= flags;
    return def;
}

const ParamDef* parameterTable()
{
    // Built on first use (a guarded static), never written afterwards.
    static const ParamDef table[kParameterCount] = {
        makeDefinition("Mode", "Mode", 0, 3.0f, 3.0f, 0),
        makeDefinition("MSrc", "MSrc", 0, 0.0f, 0.0f, AM_ParamFlagSourceSelector),
        makeDefinition("Stps", "Steps", 0x904, 512.0f, 1.0f, AM_ParamFlagNotifyChange),
        makeDefinition("Run", "Running", AM_ParamTypeMeter, 127.0f, 0.0f, 0),
        makeDefinition("Num", "Number", 0, 17.0f, 17.0f, AM_ParamFlagNotifyChange),
    };
    return table;
}

// Whether a modulation source is marked bipolar in the engine's source masks:
// bit s of the first word for s <= 22, bit s - 23 of the second up to 54.
bool isBipolarSource(const EngineData& engine, int source)
{
    if (source >= 0 && source <= 22)
        return (engine.bipolarSourceMask[0] & (1u << source)) != 0;
    if (source >= 23 && source <= 54)
        return (engine.bipolarSourceMask[1] & (1u << (source - 23))) != 0;
    return false;
}

// A map position held where truncating it to an int is defined and gives
// the same index as the unbounded value would (NaN goes to the low end).
float boundedPosition(float position, int count)
{
    if (!(position > -1.0f))
        return -1.0f;
    const float top = static_cast<float>(count);
    return position < top ? position : top;
}

float peakMagnitude(const float* points, int count)
{
    float peak = 0.0f;
    for (int i = 0; i < count; ++i)
        peak = std::max(peak, std::fabs(points[i]));
    return peak;
}

void copyGuardPoints(float* table)
{
    std::copy_n(table, AM_ModMapper::kGuardPoints, table + AM_ModMapper::kTablePoints);
}

} // namespace

// ---------------------------------------------------------------------------
// Construction

AM_ModMapper::AM_ModMapper(AM_AudioOwner* mapperOwner, const char* name) : AM_AudioObject(mapperOwner, name)
{
    setParameterCount(kParameterCount);
    setChannelCount(0);
    setModOutputCount(1);
    setModBufferCount(1);
    addFlags(AM_AudioFlagGateChain | AM_AudioFlagMaskActivity);
}

AM_ModMapper::~AM_ModMapper()
{
    for (float* bank : banks)
        trackedFree(bank);
}

void AM_ModMapper::allocateTables()
{
    if (banks[0] != nullptr)
        return;
    for (float*& bank : banks) {
        bank = static_cast<float*>(trackedAlloc(kBankBytes, __FILE__, __LINE__));
        std::memset(bank, 0, kBankBytes);
    }
    frontBank = banks[static_cast<std::size_t>(frontIndex)];
}

int AM_ModMapper::stepCountFor(int num) noexcept
{
    return StepCountTable[static_cast<std::size_t>(std::clamp(num, 0, kStepCountChoices - 1))];
}

ModMapperVoiceData* AM_ModMapper::getMapperVoiceData(int voice) const
{
    if (voiceData == nullptr || voice < 0 || voice >= std::max(replicationCount, 1))
        return nullptr;
    return reinterpret_cast<ModMapperVoiceData*>(voiceData + static_cast<std::ptrdiff_t>(voice) * replicationStride);
}

// ---------------------------------------------------------------------------
// Parameters

const ParamDef* AM_ModMapper::getParameterInfo(int index)
{
    return index >= 0 && index < kParameterCount ? &parameterTable()[index] : nullptr;
}

int AM_ModMapper::getParameterOptions(int index, const FixedString32** names)
{
    const FixedString32* list = nullptr;
    int count = 0;
    if (index == kParamMode) {
        list = kModeNames;
        count = 4;
    } else if (index == kParamNum) {
        list = kNumNames;
        count = kStepCountChoices;
    }
    if (names != nullptr)
        *names = list;
    return count;
}

void* AM_ModMapper::getParameterValuePointer(int index)
{
    if (index == kParamRunning)
        return &runningStep;
    ModMapperData* data = getMapperData();
    if (data == nullptr)
        return nullptr;
    switch (index) {
    case kParamMode:
        return &data->mode;
    case kParamSource:
        return &data->modSource;
    case kParamSteps:
        return &data->steps[0];
    case kParamNum:
        return &data->num;
    default:
        return nullptr;
    }
}

void AM_ModMapper::parameterChanged(int index, const void*)
{
    if (getMapperData() == nullptr)
        return;
    if (index == kParamSteps)
        tablesChanged(true);
    else if (index == kParamNum)
        tablesChanged(false);
}

bool AM_ModMapper::triggerParameter(int index, float)
{
    if (index != kParamSteps)
        return false;
    randomizeSteps();
    return true;
}

void AM_ModMapper::randomizeSteps()
{
    ModMapperData* data = getMapperData();
    if (data == nullptr)
        return;
    for (int i = 0; i < kMaxSteps; ++i)
        data->steps[i] = 2.0f * AM_sharedRandom() - 1.0f;
    tablesChanged(true);
}

void AM_ModMapper::clampSteps()
{
    ModMapperData* data = getMapperData();
    for (int i = 0; i < kMaxSteps; ++i) {
        float value = data->steps[i];
        // A NaN step (a damaged preset) would reach the output and every table.
        if (std::isnan(value))
            value = 0.0f;
        value = std::clamp(value, -1.0f, 1.0f);
        if (!(data->steps[i] == value))
            data->steps[i] = value;
    }
}

void AM_ModMapper::tablesChanged(bool stepsEdited)
{
    if (stepsEdited)
        clampSteps();
    AM_AudioOwner* mapperOwner = getOwner();
    if (mapperOwner == nullptr || !mapperOwner->isAudioThreadCall()) {
        refreshTables(stepsEdited, true);
        return;
    }
    // The audio thread: the output follows the clamped steps at once, the
    // tables when the main thread has built them.
    plan.ready = false;
    if (stepsEdited)
        stepsEditPending.store(true, std::memory_order_release);
    if (mapperOwner->isRenderingOffline() &&
        refreshTables(stepsEditPending.exchange(false, std::memory_order_acq_rel), false)) {
        ++audioBuilds;
        return;
    }
    requestBuild();
}

void AM_ModMapper::carryOutDeferred(int tag)
{
    if (tag != kTagBuildTables)
        return;
    buildRequested.store(false, std::memory_order_release);
    refreshTables(stepsEditPending.exchange(false, std::memory_order_acq_rel), true);
}

void AM_ModMapper::requestBuild()
{
    if (buildRequested.exchange(true, std::memory_order_acq_rel))
        return;
    AM_AudioOwner* mapperOwner = getOwner();
    if (mapperOwner == nullptr || !mapperOwner->deferToMainThread(this, kTagBuildTables)) {
        buildRequested.store(false, std::memory_order_release);
        ++droppedRequests;
        return;
    }
    ++deferredUpdates;
}

// ---------------------------------------------------------------------------
// Life cycle

AM_ProcessRoutine AM_ModMapper::getProcessRoutine(EngineData*)
{
    return &AM_ModMapper::mapVoice;
}

bool AM_ModMapper::takesRunNow(const CircuitChainEntry& call, const EngineData& engine, int chunks,
                               uint64_t standing, int startChunk) const
{
    const auto* data = static_cast<const ModMapperData*>(call.globalData);
    if (data == nullptr || call.voiceData == nullptr || chunks < 1 || startChunk < 0 || startChunk + chunks > 4)
        return false;
    if (data->mode != kMapSmooth && data->mode != kMapQuantise)
        return true;
    const int32_t source = data->modSource;
    return source < 0 || source >= engine.signalSlotCount || (source < 64 && ((standing >> source) & 1u) != 0);
}

void AM_ModMapper::resetState()
{
    ModMapperData* data = getMapperData();
    if (data == nullptr)
        return;
    data->frontBank = frontBank;
    sharedStepCounter.store(stepCountFor(data->num) - 1, std::memory_order_relaxed);
}

void AM_ModMapper::clearRunningState()
{
    for (int voice = 0; voice < std::max(1, replicationCount); ++voice)
        if (ModMapperVoiceData* record = getMapperVoiceData(voice))
            *record = ModMapperVoiceData{};
    runningStep = 0.0f;
    displayStamp = 0;
    playStartStamp = 0;
    wasPlaying = 0;
    displayVoice = 0;
}

void AM_ModMapper::describeModSource(int index, AM_ModOutputInfo* info)
{
    AM_AudioObject::describeModSource(index, info);
    if (info != nullptr)
        info->kind = kOutputKind;
}

void AM_ModMapper::initData(EngineData* engine)
{
    ModMapperData* data = getMapperData();
    if (data != nullptr) {
        const int buffer = getFirstModBuffer();
        data->ownBuffer = buffer;
        data->activityWord = nullptr;
        data->activityBit = 0;
        // Buffers 1..23 have bit b - 1 of the first mask word, 24..46 bit b - 24
        // of the second; any other buffer has no activity bit.
        if (engine != nullptr && buffer >= 1 && buffer <= 23) {
            data->activityWord = &engine->controlBusActiveMask[0];
            data->activityBit = 1u << (buffer - 1);
        } else if (engine != nullptr && buffer >= 24 && buffer <= kMaxModOutputId) {
            data->activityWord = &engine->controlBusActiveMask[1];
            data->activityBit = 1u << (buffer - 24);
        }
    }
    randomizeSteps();
}

void AM_ModMapper::processGateEvent(int* voice, int* kind, float*, float* pitch, EngineData* engine)
{
    if (voice == nullptr || kind == nullptr || *kind != 1)
        return;
    ModMapperVoiceData* block = getMapperVoiceData(*voice);
    if (block == nullptr)
        return;
    // Bounded before the conversion; only key AND 127 is ever used.
    const float pitchValue = pitch != nullptr && std::isfinite(*pitch) ? std::clamp(*pitch, -1.0e6f, 1.0e6f) : 0.0f;
    block->key = static_cast<int32_t>(pitchValue + 0.5f);

    const bool playing = engine != nullptr && engine->hostPlaying > 0;
    const bool started = playing && wasPlaying == 0;
    wasPlaying = playing ? 1 : 0;
    block->restart = 1;

    const int64_t stamp = engine != nullptr ? engine->totalChunks : 0;
    int32_t step;
    if (started && playStartStamp != stamp) {
        playStartStamp = stamp;
        step = 0;
        sharedStepCounter.store(0, std::memory_order_relaxed);
    } else {
        step = sharedStepCounter.fetch_add(1, std::memory_order_relaxed) + 1;
    }
    block->step = step;
    displayVoice = *voice;
}

// ---------------------------------------------------------------------------
// Tables

bool AM_ModMapper::buildBank(const float* steps, int count, AM_FFT& transform, AM_FFT::Complex* spectrum,
                             AM_FFT::Complex* filtered, float* bank) noexcept
{
    count = std::clamp(count, 1, kMaxSteps);
    float* staircase = bank;
    for (int i = 0; i < kTablePoints; ++i)
        staircase[i] = steps[i * count / kTablePoints];
    copyGuardPoints(staircase);
    const float peak0 = peakMagnitude(staircase, kTablePoints);

    // Every band-limited table filters the same spectrum: one forward transform.
    if (transform.getSize() != kTablePoints || !transform.forward(staircase, spectrum))
        return false;
    const int bins = kTablePoints / 2 + 1;
    for (int b = 0; b < bins; ++b) {
        spectrum[b].real *= 1.0f / 1024.0f;
        spectrum[b].imag *= 1.0f / 1024.0f;
    }
    for (int k = 1; k < kTableCount; ++k) {
        // Keep harmonics 1 .. 2^(10-k) and the bin at half the sampling rate;
        // the mean goes.
        std::copy_n(spectrum, bins, filtered);
        filtered[0] = {0.0f, 0.0f};
        for (int b = (1 << (10 - k)) + 1; b < kTablePoints / 2; ++b)
            filtered[b] = {0.0f, 0.0f};
        float* table = bank + k * kTableStride;
        transform.inverse(filtered, table);
        for (int i = 0; i < kTablePoints; ++i)
            table[i] *= 0.5f;
        // Peak renormalisation: each table as loud as the staircase.
        const float peak = peakMagnitude(table, kTablePoints);
        if (peak != 0.0f) {
            const float gain = peak0 / peak;
            for (int i = 0; i < kTablePoints; ++i)
                table[i] *= gain;
        }
        copyGuardPoints(table);
    }
    return true;
}

bool AM_ModMapper::refreshTables(bool scan, bool wait)
{
    ModMapperData* data = getMapperData();
    if (data == nullptr || banks[0] == nullptr)
        return true;
    std::unique_lock<std::mutex> hold(tableLock, std::defer_lock);
    if (wait)
        hold.lock();
    else if (!hold.try_lock()) {
        if (scan)
            stepsEditPending.store(true, std::memory_order_release);
        return false;
    }
    if (scan) {
        // A snapshot: the build reads none of the storage a later write may
        // be changing.
        bool changed = false;
        for (int i = 0; i < kMaxSteps; ++i) {
            const float value = data->steps[i];
            if (value != stepCopy[static_cast<std::size_t>(i)])
                changed = true;
            stepCopy[static_cast<std::size_t>(i)] = value;
            rebuildSteps[static_cast<std::size_t>(i)] = value;
        }
        if (changed)
            stepsVersion.fetch_add(1, std::memory_order_release);
    }
    const int count = stepCountFor(data->num);
    const int version = stepsVersion.load(std::memory_order_relaxed);
    if (handedVersion == version && handedCount == count)
        return true;
    const auto back = static_cast<std::size_t>(backIndex);
    if (!buildBank(rebuildSteps.data(), count, fft, spectrum.data(), filtered.data(), banks[back]))
        return true;
    bankVersions[back] = version;
    bankCounts[back] = count;
    // The bank goes to the hand-over slot; the one waiting there (never the
    // audio thread's) becomes the next back bank.
    backIndex = handOver.exchange(backIndex | kFreshBank, std::memory_order_acq_rel) & ~kFreshBank;
    handedVersion = version;
    handedCount = count;
    ++preparedBuilds;
    return true;
}

bool AM_ModMapper::takeFreshBank()
{
    if ((handOver.load(std::memory_order_acquire) & kFreshBank) == 0)
        return false;
    frontIndex = handOver.exchange(frontIndex, std::memory_order_acq_rel) & ~kFreshBank;
    const auto front = static_cast<std::size_t>(frontIndex);
    frontBank = banks[front];
    getMapperData()->frontBank = frontBank;
    frontStepsVersion = bankVersions[front];
    frontStepCount = bankCounts[front];
    ++frontUpdates;
    return true;
}

bool AM_ModMapper::updateFrontBank(int count)
{
    ModMapperData* data = getMapperData();
    if (data == nullptr || data->frontBank == nullptr || banks[0] == nullptr)
        return false;
    takeFreshBank();
    if (stepsVersion.load(std::memory_order_acquire) == frontStepsVersion && count == frontStepCount &&
        !stepsEditPending.load(std::memory_order_acquire))
        return true;
    // Stale: n written without an edit, or a build not handed over yet.
    AM_AudioOwner* mapperOwner = getOwner();
    if (mapperOwner != nullptr && mapperOwner->isRenderingOffline() &&
        refreshTables(stepsEditPending.exchange(false, std::memory_order_acq_rel), false)) {
        if (takeFreshBank())
            ++audioBuilds;
        return false;
    }
    requestBuild();
    return false;
}

// ---------------------------------------------------------------------------
// Processing

namespace {

// The steps a source's values `in` pick (nullptr: 0), quantised or glided
// between neighbours, into `out`; the step of the last value.
int mapValues(const float* in, bool bipolar, bool quantise, const float* steps, int n, int values, float* out)
{
    const float half = static_cast<float>(n) * 0.5f;
    int i = 0;
    for (int k = 0; k < values; ++k) {
        const float x = in != nullptr ? in[k] : 0.0f;
        const float position = boundedPosition(bipolar ? x * half + half : x * static_cast<float>(n), n);
        const int j = static_cast<int>(position);
        if (quantise) {
            i = std::clamp(j, 0, n - 1);
            out[k] = steps[i];
            continue;
        }
        float fraction = 0.0f;
        if (j < 0) {
            i = 0;
        } else if (j >= n) {
            i = n - 1;
        } else {
            i = j;
            fraction = position - static_cast<float>(j);
        }
        const int next = i + 1 < n ? i + 1 : i;
        out[k] = steps[i] + (steps[next] - steps[i]) * fraction;
    }
    return i;
}

// `values` (whole chunks of 4) copies of one step.
[[gnu::always_inline]] inline void fillStep(float* out, int values, float step)
{
    const __m128 four = _mm_set1_ps(step);
    for (int k = 0; k < values; k += 4)
        _mm_storeu_ps(out + k, four);
}

// Two-pole state-variable low-pass (Chamberlin form, damping 1) over the
// span's values, in place; a restarted voice starts on its first value.
void smoothSteps(ModMapperVoiceData& voice, float* out, int values, float g)
{
    float low = voice.low;
    float band = voice.band;
    if (voice.restart != 0) {
        low = out[0];
        band = 0.0f;
    }
    for (int k = 0; k < values; ++k) {
        low += g * band;
        const float high = out[k] - low - band;
        band += g * high;
        out[k] = low;
    }
    voice.low = low;
    voice.band = band;
    voice.restart = 0;
}

} // namespace

bool AM_ModMapper::showsStep(int voice, int64_t stamp)
{
    // The display voice shows its step; another voice takes over when the
    // display voice has not been rendered for more than 16 frames.
    bool shows = false;
    if (voice == displayVoice) {
        shows = true;
    } else if (static_cast<uint32_t>(displayStamp - stamp + 16) >= 33u) {
        displayVoice = voice;
        shows = true;
    }
    if (shows)
        displayStamp = stamp;
    return shows;
}


[[gnu::always_inline]] inline const AM_ModMapper::CallPlan& AM_ModMapper::callPlan(const ModMapperData& data,
                                                                                  const EngineData& engine)
{
    // The count is read before the words, so a write after it moves it for
    // the next call. Uncounted, the plan is made at each call (a count never
    // reaches AM_kUncountedWrites).
    if (engine.storageWrites != nullptr && AM_storageWritesNow(*engine.storageWrites) == plan.writes &&
        &data == plan.data && data.ownBuffer == plan.ownBuffer && engine.controlBus == plan.controlBus &&
        engine.signalSlotCount == plan.signalSlotCount && engine.secondsPerSample == plan.secondsPerSample)
        return plan;
    formCallPlan(data, engine);
    return plan;
}

void AM_ModMapper::formCallPlan(const ModMapperData& data, const EngineData& engine)
{
    plan.writes = engine.storageWrites != nullptr ? AM_storageWritesNow(*engine.storageWrites) : AM_kUncountedWrites;
    plan.data = &data;
    plan.controlBus = engine.controlBus;
    plan.signalSlotCount = engine.signalSlotCount;
    plan.secondsPerSample = engine.secondsPerSample;
    plan.ownBuffer = data.ownBuffer;
    plan.mode = data.mode;
    plan.n = stepCountFor(data.num);
    const bool writable = engine.controlBus != nullptr && data.ownBuffer >= 0 && data.ownBuffer < engine.signalSlotCount;
    plan.out = writable ? engine.controlRow(data.ownBuffer) : nullptr;
    plan.ready = false;
}

bool AM_ModMapper::prepareCall(int chunkCount, const ModMapperData& data, const EngineData& engine)
{
    const bool frontHeld = updateFrontBank(plan.n);
    if (chunkCount <= 0)
        return false;
    if (data.activityWord != nullptr && (*data.activityWord & data.activityBit) == 0)
        return false;
    if (plan.out == nullptr)
        return false;
    // Set again when the host activates the plug-in at another rate.
    if (smoothingCoefficient == 0.0f || smoothingSeconds != engine.secondsPerSample) {
        smoothingCoefficient = static_cast<float>(2.0 * std::sin(6283.1854820251465 * engine.secondsPerSample));
        smoothingSeconds = engine.secondsPerSample;
    }
    plan.ready = frontHeld;
    return true;
}

[[gnu::always_inline]] inline void AM_ModMapper::renderVoice(int startChunk, int chunkCount, CircuitChainEntry* entry,
                                                              EngineData* engine)
{
    auto* data = static_cast<ModMapperData*>(entry->globalData);
    auto* voice = static_cast<ModMapperVoiceData*>(entry->voiceData);
    if (data == nullptr || voice == nullptr)
        return;

    // Ready: the front bank is the map's, the output has a row and the filter
    // its coefficient; a bank handed over since is taken the long way.
    const CallPlan& kept = callPlan(*data, *engine);
    if (!kept.ready || (handOver.load(std::memory_order_acquire) & kFreshBank) != 0) {
        if (!prepareCall(chunkCount, *data, *engine))
            return;
    } else if (chunkCount <= 0 || (data->activityWord != nullptr && (*data->activityWord & data->activityBit) == 0)) {
        return;
    }

    const bool shows = showsStep(entry->voiceIndex, engine->totalChunks);
    const float g = smoothingCoefficient;
    const int n = kept.n;
    const int first = startChunk * 4;
    const int values = chunkCount * 4;
    float* out = kept.out + first;
    const float* steps = data->steps;
    const int32_t mode = kept.mode;
    const bool mapped = mode == kMapSmooth || mode == kMapQuantise;
    int i = 0;
    if (mapped) {
        const int source = data->modSource;
        const float* in = source >= 0 && source < engine->signalSlotCount ? engine->controlRow(source) + first : nullptr;
        i = mapValues(in, isBipolarSource(*engine, source), mode == kMapQuantise, steps, n, values, out);
    } else {
        // One division: a remainder below 0 (a step before the first) is
        // brought into 0..n-1 by adding n.
        if (mode == kKey) {
            i = static_cast<int>(static_cast<uint32_t>(voice->key & 127) % static_cast<uint32_t>(n));
        } else {
            i = voice->step % n;
            i += i < 0 ? n : 0;
        }
        fillStep(out, values, steps[i]);
    }
    if (shows)
        runningStep = static_cast<float>(i);

    // A filter at rest on the step it is filled with (band +0, low the step)
    // gives that step at every value: the fill is already its output. (A low
    // of -0 with a band of +0 comes only from a restart: a step makes it +0.)
    if (mapped || (voice->restart | std::bit_cast<uint32_t>(voice->band) |
                   (std::bit_cast<uint32_t>(voice->low) ^ std::bit_cast<uint32_t>(steps[i]))) != 0u)
        smoothSteps(*voice, out, values, g);
}

void AM_ModMapper::mapVoice(int* startChunk, int* chunkCount, CircuitChainEntry* entry, EngineData* engine)
{
    if (startChunk == nullptr || chunkCount == nullptr || entry == nullptr || engine == nullptr)
        return;
    auto* mapper = static_cast<AM_ModMapper*>(entry->member);
    if (mapper == nullptr)
        return;
    // A voice's calls are mostly one chunk each: that call inlined with its
    // count known, its fills and filter unrolled.
    const int s = *startChunk;
    if (static_cast<unsigned>(s) < 4u && *chunkCount == 1) {
        mapper->renderVoice(s, 1, entry, engine);
        return;
    }
    const int start = std::clamp(s, 0, 4);
    mapper->renderVoice(start, std::clamp(*chunkCount, 0, 4 - start), entry, engine);
}
