// Vindrel_ADSR: the process routine. Each call renders whole 16-sample chunks
// of one voice at the control rate (one value per 4 samples), so a call of n
// chunks writes 4n values into the module's row.

#include "product/Vindrel_ADSR.h"

#include "AudioModulesFrame/AM_Circuit.h"
#include "AudioModulesFrame/AM_EngineData.h"
#include "AudioModulesFrame/AM_SharedTables.h"
#include "AudioModulesFrame/AM_StorageWrites.h"
#include "product/Vindrel_Osc.h"
#include "product/Vindrel_Sequencer.h"

#include <emmintrin.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr float kAttackTarget = 115.0f;

int32_t loadInt(const int32_t& word)
{
    return std::atomic_ref<int32_t>(const_cast<int32_t&>(word)).load(std::memory_order_relaxed);
}

// 2^x by the shared fast exponential, the exponent held within its range (NaN as 0).
float powerOfTwo(float exponent)
{
    if (!(exponent >= -Vindrel_ADSR::kMaxExponent && exponent <= Vindrel_ADSR::kMaxExponent))
        exponent = exponent > Vindrel_ADSR::kMaxExponent
                       ? Vindrel_ADSR::kMaxExponent
                       : (exponent < -Vindrel_ADSR::kMaxExponent ? -Vindrel_ADSR::kMaxExponent : 0.0f);
    return fastExp2(exponent);
}

using StageSettings = Vindrel_ADSRStageSettings;

StageSettings settingsFor(int32_t stage, const Vindrel_ADSRGlobalRecord& g)
{
    StageSettings s;
    float u = 0.0f;
    switch (stage) {
    case Vindrel_ADSR::kAttack:
        u = g.attack * 0.01f;
        s.target = kAttackTarget;
        break;
    case Vindrel_ADSR::kDecay:
        u = g.decay * 0.01f;
        s.target = g.constantRate != 0 ? -1.0f - g.attract : g.sustain - 1.0f - g.attract;
        s.lower = g.sustain;
        s.ceiling = std::numeric_limits<float>::infinity();
        break;
    case Vindrel_ADSR::kSustain:
        if (g.fallRise > 0.0f) {
            // Rise: slow for small amounts (a time value near 3 just above 0).
            const float fr = g.fallRise;
            u = (fr < 10.0f ? 300.0f - 2.1f * fr * fr : 100.0f - fr) * 0.01f;
            s.target = g.fallRiseRange < 100.0f ? g.sustain + (100.0f - g.sustain) * g.fallRiseRange * 0.01f : 100.0f;
            s.upper = s.target - 1.0f;
        } else if (g.fallRise < 0.0f) {
            const float fr = g.fallRise;
            u = (fr > -10.0f ? 300.0f - 2.1f * fr * fr : 100.0f + fr) * 0.01f;
            s.target = g.fallRiseRange < 100.0f ? g.sustain + (-1.0f - g.sustain) * g.fallRiseRange * 0.01f : -1.0f;
            s.lower = s.target + 1.0f;
        } else {
            u = g.decay * 0.01f;
            s.target = g.sustain;
        }
        break;
    default: // release
        u = g.release * 0.01f;
        s.target = -1.0f - g.attract;
        s.ceiling = std::numeric_limits<float>::infinity();
        break;
    }
    s.time = (u * u + u * u) * 1000.0f * u;
    return s;
}

// The stage after one whose end condition held.
int32_t nextStage(int32_t stage, int32_t mode, bool requireGate, const Vindrel_ADSRVoiceRecord& record,
                  const Vindrel_ADSRGlobalRecord& g)
{
    if (mode == Vindrel_ADSR::kLoopMode) {
        switch (stage) {
        case Vindrel_ADSR::kAttack: return Vindrel_ADSR::kDecay;
        case Vindrel_ADSR::kDecay: return g.fallRise == 0.0f ? Vindrel_ADSR::kRelease : Vindrel_ADSR::kSustain;
        case Vindrel_ADSR::kSustain: return Vindrel_ADSR::kRelease;
        default: return requireGate && record.gate == 0 ? Vindrel_ADSR::kIdle : Vindrel_ADSR::kAttack;
        }
    }
    switch (stage) {
    case Vindrel_ADSR::kAttack: return Vindrel_ADSR::kDecay;
    case Vindrel_ADSR::kDecay:
    case Vindrel_ADSR::kSustain: return Vindrel_ADSR::kSustain;
    default: return Vindrel_ADSR::kIdle;
    }
}

// A modulation source's value at `element` of the call's row: the own row
// reads the last value written, no source reads 0.
float sourceAt(const EngineData& engine, int32_t ownRow, float latest, int32_t source, int element)
{
    if (source == ownRow)
        return latest;
    if (source <= 0 || source >= engine.signalSlotCount)
        return 0.0f;
    return engine.controlRow(source)[element];
}

// One chunk's values: the level runs value by value towards the stage's
// target, the scale glides linearly to `chunkTarget`, and the values take
// (scale + j step) level side by side. `level` and `scale` move on.
[[gnu::always_inline]] inline __m128 chunkValues(const StageSettings& settings, float coefficient, float chunkTarget,
                                                 float& level, float& scale)
{
    const float step = (chunkTarget - scale) * 0.25f;
    // One step toward the target, and the same within the bounds.
    auto approach = [&](float from) { return settings.target + (from - settings.target) * coefficient; };
    auto nextLevel = [&](float from) {
        float to = approach(from);
        if (to < 0.0f)
            to = 0.0f;
        if (to > settings.ceiling)
            to = settings.ceiling;
        return to;
    };
    static_assert(Vindrel_ADSR::kValuesPerChunk == 4, "a chunk's values are one vector");
    const float first = nextLevel(level);
    // A level the step gives back unchanged (a stage settled on its target)
    // stands for the chunk. The levels go to their lanes in registers (an
    // array in memory costs a store and a load a lane).
    const bool standing = std::bit_cast<uint32_t>(first) == std::bit_cast<uint32_t>(level);
    level = first;
    __m128 levels = _mm_set1_ps(first);
    if (!standing) {
        // The other steps without their bounds, tested at once: where no
        // bound acts on them they are the bounded steps, and the tests keep
        // off the chain of steps.
        const float second = approach(first);
        const float third = approach(second);
        const float fourth = approach(third);
        levels = _mm_setr_ps(first, second, third, fourth);
        // A set sign bit stands for a step below 0 (and for -0, which the
        // bounded steps give back as it is, so the same levels): the test
        // takes the levels' sign bits as they are.
        const __m128 ceiling = _mm_set1_ps(settings.ceiling);
        const __m128 outside = _mm_or_ps(levels, _mm_cmpgt_ps(levels, ceiling));
        if (_mm_movemask_ps(outside) == 0) [[likely]] {
            level = fourth;
        } else {
            const float boundedSecond = nextLevel(first);
            const float boundedThird = nextLevel(boundedSecond);
            level = nextLevel(boundedThird);
            levels = _mm_setr_ps(first, boundedSecond, boundedThird, level);
        }
    }
    const __m128 steps = _mm_mul_ps(_mm_setr_ps(1.0f, 2.0f, 3.0f, 4.0f), _mm_set1_ps(step));
    const __m128 ramp = _mm_add_ps(_mm_set1_ps(scale), steps);
    scale += 4.0f * step;
    return _mm_mul_ps(ramp, levels);
}

float lastLane(__m128 values)
{
    return _mm_cvtss_f32(_mm_shuffle_ps(values, values, _MM_SHUFFLE(3, 3, 3, 3)));
}

// Whether a stage's end condition holds at `level`.
bool stageEnds(const StageSettings& settings, int32_t stage, float level)
{
    return level <= settings.lower ||
           ((stage == Vindrel_ADSR::kAttack || stage == Vindrel_ADSR::kSustain) && level >= settings.upper);
}

} // namespace

// The values one call of the envelope keeps across its chunks.
struct Vindrel_ADSR::EnvelopeCall {
    const Vindrel_ADSRGlobalRecord* g;
    const EngineData* engine;
    int32_t ownRow;
    int start;
    int count;
    int values;
    int32_t mode;
    int64_t position;
    float rateDepth;
    float levelDepth;
    float peak;
    float latest;  // the last value written (a source naming the own row reads it)
    float scale;
    float level;
    double sampleRate;
    float chunkTime = -1.0f;  // the last chunk's stage time (none is negative) and its coefficient
    float chunkCoefficient = 0.0f;

    // A modulation source's value at the start of `chunk`.
    float sourceValue(int32_t source, int chunk) const
    {
        return sourceAt(*engine, ownRow, latest, source, kValuesPerChunk * (start + chunk));
    }
};

[[gnu::always_inline]] inline void Vindrel_ADSR::render(int start, int count, CircuitChainEntry* entry,
                                                       EngineData* engine)
{
    const auto* g = static_cast<const Vindrel_ADSRGlobalRecord*>(entry->globalData);
    const Vindrel_ADSRGlobalRecord* own = ownGlobalRecord();
    if (engine == nullptr || engine->controlBus == nullptr || g == nullptr || own == nullptr ||
        entry->voiceData == nullptr)
        return;
    if (start < 0 || count < 1 || start + count > kMaxChunks)
        return;
    const int32_t row = own->outputRow;
    if (row < 0 || row >= engine->signalSlotCount)
        return;
    float* out = engine->controlRow(row) + kValuesPerChunk * start;
    const int values = kValuesPerChunk * count;
    const int64_t position = engine->totalChunks + start;
    const int32_t mode = loadInt(own->mode);

    // 1. The record and the velocity.
    float velocity = 0.0f;
    Vindrel_ADSRVoiceRecord* record = callRecord(entry, mode, start, values, position, out, *engine, velocity);
    if (record == nullptr)
        return;

    // 2. Row activity: an idle envelope ends the voice, unless a held key
    // waits for its trigger source.
    const bool triggered = mode == kModuleMode || mode == kPatternMode;
    int32_t* active = engine->controlBusActive != nullptr ? &engine->controlBusActive[row] : nullptr;
    if (active != nullptr)
        *active = 1;
    if (record->stage < kAttack || record->stage >= kIdle) {
        const bool held = triggered && record->gate == 1;
        if (active != nullptr && !held)
            *active = 0;
        record->idleWritten = held ? 0 : 1;
        // One vector a chunk: a memset of a count known only here costs more.
        static_assert(kMaxChunks == 4);
        const __m128 zero = _mm_setzero_ps();
        _mm_storeu_ps(out, zero);
        if (count > 1)
            _mm_storeu_ps(out + kValuesPerChunk, zero);
        if (count > 2)
            _mm_storeu_ps(out + 2 * kValuesPerChunk, zero);
        if (count > 3)
            _mm_storeu_ps(out + 3 * kValuesPerChunk, zero);
        return;
    }

    // 3. Per-call values.
    const RecordPlan& kept = recordPlan(*g, engine->sampleRate, g == own ? engine->storageWrites : nullptr);
    EnvelopeCall call{g, engine, own->outputRow, start, count, values, mode, position, 0.0f, 0.0f, 0.0f,
                      record->output, record->scale, record->level, static_cast<double>(engine->sampleRate)};
    call.rateDepth = kept.rateDepth;
    call.levelDepth = kept.levelDepth;
    call.peak = velocity * kept.velocityDepth + kept.peakBase;
    if (record->restartFlag != 0)
        call.scale = (call.peak + call.levelDepth * (call.sourceValue(g->levelModSource, 0) - 1.0f)) * 0.01f;

    // 4. Chunks.
    if (!renderChunks(call, *record, out))
        return;

    // 5. The record after the call.
    record->level = call.level;
    record->output = call.latest;
    record->scale = call.scale;
    record->restartFlag = 0;
    if (mode == kSingleMode)
        publishShared(out, start, count, position);
}

void Vindrel_ADSR::processEnvelope(int* startChunk, int* chunkCount, CircuitChainEntry* entry, EngineData* engine)
{
    if (startChunk == nullptr || chunkCount == nullptr || entry == nullptr || entry->member == nullptr)
        return;
    auto* envelope = static_cast<Vindrel_ADSR*>(entry->member);
    // A voice's calls are mostly one chunk each, and mostly steady ones.
    if (*chunkCount == 1)
        envelope->renderOneChunk(*startChunk, entry, engine);
    else
        envelope->renderCall<0>(*startChunk, *chunkCount, entry, engine);
}

// Out of line of the routine, so that the steady chunk's short way, which
// calls nothing, keeps to the registers a call may use and saves none. A
// known count (kCount) unrolls render's chunk loop and fills.
template <int kCount>
void Vindrel_ADSR::renderCall(int start, int count, CircuitChainEntry* entry, EngineData* engine)
{
    render(start, kCount != 0 ? kCount : count, entry, engine);
}

void Vindrel_ADSR::renderOneChunk(int start, CircuitChainEntry* entry, EngineData* engine)
{
    if (!renderSteadyChunk(start, entry, engine))
        renderCall<1>(start, 1, entry, engine);
}

[[gnu::always_inline]] inline bool Vindrel_ADSR::planCounted(uint64_t count, float sampleRate) const
{
    return count != AM_kUncountedWrites && count == plan.writes &&
           std::bit_cast<uint32_t>(sampleRate) == std::bit_cast<uint32_t>(plan.sampleRate);
}

[[gnu::always_inline]] inline bool Vindrel_ADSR::renderSteadyChunk(int start, CircuitChainEntry* entry,
                                                                   EngineData* engine)
{
    // What render would find, tested before anything is written.
    const Vindrel_ADSRGlobalRecord* own = ownGlobalRecord();
    auto* record = static_cast<Vindrel_ADSRVoiceRecord*>(entry->voiceData);
    if (engine == nullptr || engine->controlBus == nullptr || engine->storageWrites == nullptr || own == nullptr ||
        entry->globalData != own || record == nullptr || static_cast<unsigned>(start) >= kMaxChunks)
        return false;
    const int32_t row = own->outputRow;
    const int32_t mode = loadInt(own->mode);
    if (row < 0 || row >= engine->signalSlotCount || mode == kSingleMode)
        return false;
    // render's first steps: the trigger edge (seen once: render after this
    // finds none), then an idle envelope's zeros.
    const bool triggered = mode == kModuleMode || mode == kPatternMode;
    const float velocity = triggered ? triggerEdge(*record) : record->velocity;
    const int32_t stage = record->stage;
    if (stage < kAttack || stage >= kIdle) {
        const bool held = triggered && record->gate == 1;
        if (engine->controlBusActive != nullptr)
            engine->controlBusActive[row] = held ? 1 : 0;
        record->idleWritten = held ? 0 : 1;
        _mm_storeu_ps(engine->controlRow(row) + kValuesPerChunk * start, _mm_setzero_ps());
        return true;
    }
    if (record->restartFlag != 0)
        return false;
    // The plan as recordPlan answers it without a look at the words, at a
    // standing rate, its stage formed (a live count never reads as "no
    // count": equal to the plan's, it is one).
    if (AM_storageWritesNow(*engine->storageWrites) != plan.writes ||
        std::bit_cast<uint32_t>(engine->sampleRate) != std::bit_cast<uint32_t>(plan.sampleRate) ||
        !plan.stages[stage].steady)
        return false;

    const StagePlan& kept = plan.stages[stage];
    if (engine->controlBusActive != nullptr)
        engine->controlBusActive[row] = 1;
    const float peak = velocity * plan.velocityDepth + plan.peakBase;
    const float levelSource =
        sourceAt(*engine, row, record->output, own->levelModSource, kValuesPerChunk * start);
    const float chunkTarget = (peak + plan.levelDepth * (levelSource - 1.0f)) * 0.01f;
    float level = record->level;
    float scale = record->scale;
    const __m128 values = chunkValues(kept.settings, kept.coefficient, chunkTarget, level, scale);
    _mm_storeu_ps(engine->controlRow(row) + kValuesPerChunk * start, values);
    if (stageEnds(kept.settings, stage, level)) {
        record->stage = nextStage(stage, mode, requireGate, *record, *own);
        record->idleWritten = 0;
    }
    record->level = level;
    record->output = lastLane(values);
    record->scale = scale;
    return true;
}

[[gnu::always_inline]] inline bool Vindrel_ADSR::triggerEffective(const Vindrel_ADSRVoiceRecord& record) const
{
    return loadInt(record.trigger) != 0 && (record.gate != 0 || !requireGate);
}

bool Vindrel_ADSR::takesRunNow(const CircuitChainEntry& call, const EngineData& engine, int chunks,
                               uint64_t standing, int /*startChunk*/) const
{
    const Vindrel_ADSRGlobalRecord* own = ownGlobalRecord();
    const auto* g = static_cast<const Vindrel_ADSRGlobalRecord*>(call.globalData);
    const auto* record = static_cast<const Vindrel_ADSRVoiceRecord*>(call.voiceData);
    if (own == nullptr || g == nullptr || record == nullptr)
        return false;
    const int32_t mode = loadInt(own->mode);
    if (mode == kGateMode)
        return stageTakesRun(*own, *g, *record, record->stage, false, engine, chunks, standing);
    return mode == kPatternMode && patternTakesRun(*own, *g, *record, call.voiceIndex, engine, chunks, standing);
}

bool Vindrel_ADSR::patternTakesRun(const Vindrel_ADSRGlobalRecord& own, const Vindrel_ADSRGlobalRecord& g,
                                   const Vindrel_ADSRVoiceRecord& record, int voice, const EngineData& engine,
                                   int chunks, uint64_t standing) const
{
    // From the stage the call starts in: a trigger edge since the last call
    // moves it first. One idle under a held key waits for its trigger.
    return triggerStands(voice, chunks, engine) &&
           stageTakesRun(own, g, record, stageAfterEdge(record), record.gate == 1, engine, chunks, standing);
}

[[gnu::always_inline]] inline bool Vindrel_ADSR::stageTakesRun(const Vindrel_ADSRGlobalRecord& own,
                                                              const Vindrel_ADSRGlobalRecord& g,
                                                              const Vindrel_ADSRVoiceRecord& record, int32_t stage,
                                                              bool waits, const EngineData& engine, int chunks,
                                                              uint64_t standing) const
{
    // An idle envelope writes zeros in every chunk, and only a gate event
    // (which no run holds) or a trigger edge starts it again; it reads no row.
    // Its first idle chunk may end the voice (a mixer's VCA source inactive):
    // that one is taken alone. One that waits for its trigger keeps the row
    // active in every chunk.
    if (stage < kAttack || stage >= kIdle)
        return record.idleWritten != 0 || waits;
    // Only a note's end or a trigger edge moves the envelope to its release,
    // and only the release's end to idle: it must not come before the run's
    // last chunk. The other stages change within the chunks as they do in
    // calls of one chunk.
    if (stage == kRelease &&
        (g.rateModSource != 0 || g.snappy != 0 ||
         !releaseOutlasts(g, record.level, engine, kValuesPerChunk * chunks)))
        return false;
    // The own row is read from the call's last value; no source reads 0.
    const auto stands = [&](int32_t source) {
        return source == own.outputRow || source <= 0 || source >= engine.signalSlotCount ||
               (source < 64 && ((standing >> source) & 1u) != 0);
    };
    return stands(g.rateModSource) && stands(g.levelModSource);
}

int32_t Vindrel_ADSR::stageAfterEdge(const Vindrel_ADSRVoiceRecord& record) const
{
    const bool effective = triggerEffective(record);
    return effective != (record.lastTrigger != 0) ? edgeStage(record.stage, effective) : record.stage;
}

bool Vindrel_ADSR::triggerStands(int voice, int chunks, const EngineData& engine) const
{
    // The oscillator module sends its lanes' gates as its chunks render.
    Vindrel_Osc* osc = laneOscillator.load(std::memory_order_acquire);
    if (osc == nullptr || osc->getParams() == nullptr)
        return false;
    // No gate may come within the run: even one that a key up keeps from
    // moving the stage sets the velocity the later chunks take.
    return Vindrel_Sequencer::lanesHoldGates(*osc, voice, patternMask.load(std::memory_order_relaxed), chunks,
                                             engine);
}

bool Vindrel_ADSR::releaseOutlasts(const Vindrel_ADSRGlobalRecord& g, float level, const EngineData& engine,
                                   int values) const
{
    // The release's settings and coefficient as its calls take them: from the
    // plan while it holds (with the coefficient's powers it kept for whole
    // runs), else from the coefficients kept by time. For the own record a
    // standing count of storage writes answers for the words.
    const double sampleRate = static_cast<double>(engine.sampleRate);
    const StagePlan& release = plan.stages[kRelease];
    const bool counted = &g == ownGlobalRecord() && engine.storageWrites != nullptr &&
                         planCounted(AM_storageWritesNow(*engine.storageWrites), engine.sampleRate);
    const bool planned = release.formed && (counted || planHolds(g, engine.sampleRate));
    const StageSettings settings = planned ? release.settings : settingsFor(kRelease, g);
    if (!(settings.time > 0.0f) || !(level > 0.0f))
        return false;
    double factor = 0.0;
    if (planned) {
        const int chunks = values / kValuesPerChunk;
        factor = values % kValuesPerChunk == 0 && chunks >= 1 && chunks <= kMaxChunks
                     ? plan.releaseFactors[chunks - 1]
                     : residualFactor(release.coefficient, values);
    } else {
        const uint32_t bits = std::bit_cast<uint32_t>(settings.time);
        const StageCoefficient& kept = keptCoefficients[(bits * 2654435761u) >> 28];
        if (kept.time != settings.time || kept.sampleRate != sampleRate)
            return false;
        factor = residualFactor(kept.coefficient, values);
    }
    // The level falls towards the target (below 0) by the coefficient a value;
    // the margin covers the float steps' rounding many times over.
    const double target = static_cast<double>(settings.target);
    return target + (static_cast<double>(level) - target) * factor > 0.01;
}

double Vindrel_ADSR::residualFactor(float coefficient, int values)
{
    double factor = 1.0;
    for (int k = 0; k < values; ++k)
        factor *= static_cast<double>(coefficient);
    return factor;
}

[[gnu::always_inline]] inline float Vindrel_ADSR::triggerEdge(Vindrel_ADSRVoiceRecord& record) const
{
    const bool effective = triggerEffective(record);
    if (effective != (record.lastTrigger != 0)) {
        record.stage = edgeStage(record.stage, effective);
        record.lastTrigger = effective ? 1 : 0;
    }
    return record.triggerVelocity != 0.0f ? record.triggerVelocity : record.velocity;
}

[[gnu::always_inline]] inline
Vindrel_ADSRVoiceRecord* Vindrel_ADSR::callRecord(CircuitChainEntry* entry, int32_t mode, int start, int values,
                                                 int64_t position, float* out, const EngineData& engine,
                                                 float& velocity)
{
    auto* record = static_cast<Vindrel_ADSRVoiceRecord*>(entry->voiceData);
    velocity = record->velocity;
    if (mode == kModuleMode || mode == kPatternMode) {
        velocity = triggerEdge(*record);
    } else if (mode == kSingleMode) {
        // Another voice computed this part of the sub-block: copy its values.
        if (position < lastSliceEnd && lastSliceEnd <= engine.totalChunks + kMaxChunks) {
            std::memcpy(out, &sharedOutput[kValuesPerChunk * start], sizeof(float) * static_cast<std::size_t>(values));
            return nullptr;
        }
        record = voiceRecord(0);
    }
    return record;
}

bool Vindrel_ADSR::planHolds(const Vindrel_ADSRGlobalRecord& g, float sampleRate) const
{
    static_assert(sizeof(Vindrel_ADSRGlobalRecord) == 5 * sizeof(__m128i));
    const auto* now = reinterpret_cast<const __m128i*>(&g);
    const auto* then = reinterpret_cast<const __m128i*>(&plan.record);
    __m128i same = _mm_cmpeq_epi32(_mm_loadu_si128(now), _mm_loadu_si128(then));
    for (int i = 1; i < 5; ++i)
        same = _mm_and_si128(same, _mm_cmpeq_epi32(_mm_loadu_si128(now + i), _mm_loadu_si128(then + i)));
    // A plan not made yet keeps a rate of NaN bits, which no engine's rate has.
    return _mm_movemask_epi8(same) == 0xffff &&
           std::bit_cast<uint32_t>(sampleRate) == std::bit_cast<uint32_t>(plan.sampleRate);
}

[[gnu::always_inline]] inline
const Vindrel_ADSR::RecordPlan& Vindrel_ADSR::recordPlan(const Vindrel_ADSRGlobalRecord& g, float sampleRate,
                                                         uint64_t* writes)
{
    // The count is read before the words, so a write after it moves it for the next call.
    const uint64_t count = writes != nullptr ? AM_storageWritesNow(*writes) : AM_kUncountedWrites;
    if (planCounted(count, sampleRate))
        return plan;
    plan.writes = count;
    if (planHolds(g, sampleRate))
        return plan;
    // The plan reads the copy it keeps, so that a value written meanwhile
    // makes the next call form it again.
    std::memcpy(static_cast<void*>(&plan.record), &g, sizeof plan.record);
    const Vindrel_ADSRGlobalRecord& r = plan.record;
    plan.sampleRate = sampleRate;
    plan.rateDepth = r.rateModSource != 0 ? r.rateMod * 0.05f : 0.0f;
    plan.standingRate = plan.rateDepth == 0.0f && r.snappy == 0;
    plan.levelDepth = r.levelModSource != 0 ? r.levelMod * 0.01f : 0.0f;
    plan.velocityDepth = r.velocityDepth * 0.01f;
    plan.peakBase = 1.0f - plan.velocityDepth;
    for (StagePlan& stage : plan.stages)
        stage.formed = stage.steady = false;
    return plan;
}

[[gnu::always_inline]] inline
const Vindrel_ADSR::StagePlan& Vindrel_ADSR::stagePlan(int32_t stage, double sampleRate)
{
    StagePlan& kept = plan.stages[stage];
    if (!kept.formed) [[unlikely]]
        formStagePlan(kept, stage, sampleRate);
    return kept;
}

void Vindrel_ADSR::formStagePlan(StagePlan& kept, int32_t stage, double sampleRate)
{
    kept.settings = settingsFor(stage, plan.record);
    kept.coefficient = stageCoefficient(kept.settings.time, sampleRate);
    if (stage == kRelease) {
        for (int chunks = 1; chunks <= kMaxChunks; ++chunks)
            plan.releaseFactors[chunks - 1] = residualFactor(kept.coefficient, kValuesPerChunk * chunks);
    }
    kept.formed = true;
    kept.steady = plan.standingRate;
}

float Vindrel_ADSR::stageCoefficient(float time, double sampleRate)
{
    if (!(time > 0.0f))
        return 0.0f;
    const uint32_t bits = std::bit_cast<uint32_t>(time);
    StageCoefficient& kept = keptCoefficients[(bits * 2654435761u) >> 28];
    if (kept.time != time || kept.sampleRate != sampleRate) {
        kept.coefficient =
            static_cast<float>(std::exp(-kLogResidual / (static_cast<double>(time) * 0.01 * sampleRate)));
        kept.time = time;
        kept.sampleRate = sampleRate;
    }
    return kept.coefficient;
}

[[gnu::always_inline]] inline
float Vindrel_ADSR::movingCoefficient(EnvelopeCall& call, float stageTime, int chunk)
{
    const Vindrel_ADSRGlobalRecord& g = *call.g;
    const float rateSource = call.sourceValue(g.rateModSource, chunk);
    // Without rate modulation the factor is 2^0, exactly 1.
    float time = call.rateDepth != 0.0f ? stageTime * powerOfTwo(call.rateDepth * rateSource) : stageTime;
    if (g.snappy != 0)
        time *= 3.0f * powerOfTwo(-4.0f * call.latest);
    // The stage's time of the chunk before is the usual case.
    const float coefficient = time == call.chunkTime ? call.chunkCoefficient : stageCoefficient(time, call.sampleRate);
    call.chunkTime = time;
    call.chunkCoefficient = coefficient;
    return coefficient;
}

[[gnu::always_inline]] inline
bool Vindrel_ADSR::renderChunks(EnvelopeCall& call, Vindrel_ADSRVoiceRecord& record, float* out)
{
    const Vindrel_ADSRGlobalRecord& g = *call.g;
    // Without rate modulation or snappy mode a stage's time stands: its
    // coefficient is the plan's.
    const bool standingRate = call.rateDepth == 0.0f && g.snappy == 0;
    StageSettings settings;
    float planCoefficient = 0.0f;
    int32_t settingsStage = -1;
    float level = call.level;
    float scale = call.scale;
    for (int chunk = 0; chunk < call.count; ++chunk) {
        const int32_t stage = record.stage;
        if (stage != settingsStage) {
            if (stage < kAttack || stage >= kIdle) {
                // The release ended in the previous chunk; the record keeps its
                // values of the call's start. The other voices of a single-mode
                // envelope still copy these values.
                std::memset(out + kValuesPerChunk * chunk, 0,
                            sizeof(float) * static_cast<std::size_t>(call.values - kValuesPerChunk * chunk));
                if (call.mode == kSingleMode)
                    publishShared(out, call.start, call.count, call.position);
                return false;
            }
            const StagePlan& stagePlanned = stagePlan(stage, call.sampleRate);
            settings = stagePlanned.settings;
            planCoefficient = stagePlanned.coefficient;
            settingsStage = stage;
        }
        const float levelSource = call.sourceValue(g.levelModSource, chunk);
        float coefficient = planCoefficient;
        if (!standingRate) [[unlikely]]
            coefficient = movingCoefficient(call, settings.time, chunk);
        const float chunkTarget = (call.peak + call.levelDepth * (levelSource - 1.0f)) * 0.01f;
        const __m128 values = chunkValues(settings, coefficient, chunkTarget, level, scale);
        _mm_storeu_ps(out + kValuesPerChunk * chunk, values);
        call.latest = lastLane(values);
        if (stageEnds(settings, stage, level)) {
            settings.lower = 0.0f;
            settings.upper = 100.0f;
            record.stage = nextStage(stage, call.mode, requireGate, record, g);
            record.idleWritten = 0;
        }
    }
    call.level = level;
    call.scale = scale;
    return true;
}

void Vindrel_ADSR::publishShared(const float* out, int start, int count, int64_t position)
{
    std::memcpy(&sharedOutput[kValuesPerChunk * start], out,
                sizeof(float) * static_cast<std::size_t>(kValuesPerChunk * count));
    lastSliceEnd = position + count;
}
