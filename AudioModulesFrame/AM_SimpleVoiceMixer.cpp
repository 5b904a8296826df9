#include "AudioModulesFrame/AM_SimpleVoiceMixer.h"

#include "AudioModulesFrame/AM_Circuit.h"
#include "AudioModulesFrame/AM_EngineData.h"
#include "AudioModulesFrame/AM_ParamDef.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>

namespace {

/// The selector's companion depth (a short name of the same module), which
/// the editor's modulation table shows beside it.
ParamDef withDepth(ParamDef def, const char* depthName)
{
    std::memset(def.linkedName, 0, sizeof def.linkedName);
    std::strncpy(def.linkedName, depthName, sizeof def.linkedName - 1);
    return def;
}

const std::array<ParamDef, AM_SimpleVoiceMixer::kParameters>& parameterTable()
{
    // Built once, on first use (a thread-safe local static).
    static const std::array<ParamDef, AM_SimpleVoiceMixer::kParameters> table = {
        makeParamRow("Pan", "Pan", AM_ParamTypeReal, -100, 100, 0, AM_ParamFlagsKnob),
        makeParamRow("Vol", "Volume", AM_ParamTypeReal, 0, 100, 30, AM_ParamFlagsKnob),
        makeParamRow("Gate", "Gate", AM_ParamTypeInteger, 0, 0, 0,
                     AM_ParamFlagSourceSelector | AM_ParamFlagNotSaved | AM_ParamFlagDefaultSourceKind(1)),
        makeParamRow("VCA", "VCA", AM_ParamTypeInteger, 0, 0, 0,
                     AM_ParamFlagSourceSelector | AM_ParamFlagDefaultSubListSource | AM_ParamFlagChoicesAreSubList),
        withDepth(makeParamRow("ModSrc", "Modulation", AM_ParamTypeInteger, 0, 0, 0, AM_ParamFlagSourceSelector),
                  "ModDpt"),
        makeParamRow("ModDpt", "ModDepth", AM_ParamTypeReal, -100, 100, 0, AM_ParamFlagsKnob),
        withDepth(makeParamRow("PanSrc", "PanModulation", AM_ParamTypeInteger, 0, 0, 0, AM_ParamFlagSourceSelector),
                  "PanDpt"),
        makeParamRow("PanDpt", "PanModDepth", AM_ParamTypeReal, -100, 100, 0, AM_ParamFlagsKnob),
        makeParamRow("AttS", "AttackSmooth", AM_ParamTypeInteger, 0, 1, 1, 0),
    };
    return table;
}

constexpr FixedString32 kOffOn[2] = {makeFixedString32("off"), makeFixedString32("on")};

} // namespace

AM_SimpleVoiceMixer::AM_SimpleVoiceMixer(AM_AudioOwner* mixerOwner, const char* name)
    : AM_AudioObject(mixerOwner, name)
{
    setParameterCount(kParameters);
    setChannelCount(1);
    setModOutputCount(0);
    addFlags(AM_AudioFlagGateChain | AM_AudioFlagMultiEntry);
}

const ParamDef* AM_SimpleVoiceMixer::getParameterInfo(int index)
{
    if (index < 0 || index >= kParameters)
        return nullptr;
    return &parameterTable()[static_cast<std::size_t>(index)];
}

int AM_SimpleVoiceMixer::getParameterOptions(int index, const FixedString32** names)
{
    if (index == kAttackSmooth) {
        if (names != nullptr)
            *names = kOffOn;
        return 2;
    }
    if (names != nullptr)
        *names = nullptr;
    return 0;
}

void* AM_SimpleVoiceMixer::getParameterValuePointer(int index)
{
    MixerData* data = getMixerData();
    if (data == nullptr)
        return nullptr;
    switch (index) {
    case kPan: return &data->pan;
    case kVolume: return &data->volume;
    case kGate: return &data->gate;
    case kVca: return &data->vca;
    case kModSource: return &data->modSource;
    case kModDepth: return &data->modDepth;
    case kPanSource: return &data->panSource;
    case kPanDepth: return &data->panDepth;
    case kAttackSmooth: return &data->attackSmooth;
    default: return nullptr;
    }
}

void AM_SimpleVoiceMixer::parameterChanged(int index, const void* value)
{
    // The owner has written the integer, rounded half away from zero, to the
    // field's own storage; a value handed from elsewhere is copied in.
    if ((index != kGate && index != kVca && index != kModSource) || value == nullptr)
        return;
    auto* field = static_cast<int32_t*>(getParameterValuePointer(index));
    if (field != nullptr && field != value)
        *field = *static_cast<const int32_t*>(value);
}

AM_ProcessRoutine AM_SimpleVoiceMixer::getProcessRoutine(EngineData*)
{
    return &AM_SimpleVoiceMixer::mixVoice;
}

MixerVoiceData* AM_SimpleVoiceMixer::getMixerVoice(int voice) const
{
    if (voiceData == nullptr || voice < 0 || voice >= std::max(1, replicationCount))
        return nullptr;
    return reinterpret_cast<MixerVoiceData*>(voiceData + static_cast<std::ptrdiff_t>(voice) * replicationStride);
}

void AM_SimpleVoiceMixer::resetState()
{
    for (int voice = 0; voice < std::max(1, replicationCount); ++voice) {
        if (MixerVoiceData* block = getMixerVoice(voice)) {
            block->resetRequest = 1;
            block->fadeCounter = 0;
        }
    }
}

void AM_SimpleVoiceMixer::clearRunningState()
{
    for (int voice = 0; voice < std::max(1, replicationCount); ++voice) {
        if (MixerVoiceData* block = getMixerVoice(voice)) {
            std::memset(static_cast<void*>(block), 0, sizeof(MixerVoiceData));
            block->resetRequest = 1;
        }
    }
}

void AM_SimpleVoiceMixer::initData(EngineData*)
{
    if (MixerVoiceData* block = getMixerVoice(0)) {
        std::memset(static_cast<void*>(block), 0, sizeof(MixerVoiceData));
        block->resetRequest = 1;
    }
    MixerData* data = getMixerData();
    if (data == nullptr)
        return;
    // Defaults until the parameter manager writes its values.
    data->pan = 0.0f;
    data->volume = parameterTable()[kVolume].defaultValue;
    data->gate = data->vca = data->modSource = data->panSource = 0;
    data->modDepth = data->panDepth = 0.0f;
    data->attackSmooth = static_cast<int32_t>(parameterTable()[kAttackSmooth].defaultValue);
    data->outputChannel = getOutputChannel();
    data->channelCount = getChannelCount();
    data->linkOffset = linkOffset;
    data->mixMode = mixMode;
}

void AM_SimpleVoiceMixer::processGateEvent(int* voice, int* kind, float*, float*, EngineData*)
{
    if (voice == nullptr || kind == nullptr)
        return;
    MixerVoiceData* block = getMixerVoice(*voice);
    if (block == nullptr)
        return;
    if (*kind == 1) {
        block->resetRequest = 1;
        block->fadeCounter = 0;
    } else if (*kind == 2) {
        block->fadeCounter = kFadeFrames;
        block->fadeLevel = 1.0f;
    }
}

void AM_SimpleVoiceMixer::linkMixer(int offset, AM_SimpleVoiceMixer* masterMixer)
{
    linkOffset = offset;
    master = masterMixer;
}

int AM_SimpleVoiceMixer::getAttackSmoothing()
{
    const auto* data = static_cast<const MixerData*>(master != nullptr ? master->getGlobalData() : getGlobalData());
    return data != nullptr ? data->attackSmooth : 1;
}

namespace {

// What a plan reads in place of a missing row (values 0) and of a missing
// activity flag (inactive): a call takes its span from them as from the bus.
constexpr float kNoRow[EngineData::kControlValuesPerRow] = {};
constexpr int32_t kNoActivity = 0;

// Whether the input channel and the output pair from `output` are buffers of
// the engine: 0 <= input < count and 0 <= output < count - 1, as unsigned
// compares (with count at least 2, count - 1 and count are positive).
[[gnu::always_inline]] inline bool channelsExist(const EngineData& engine, int input, int output)
{
    const int count = engine.channelBufferCount;
    return engine.channelBuffers != nullptr && count >= 2 &&
           static_cast<unsigned>(input) < static_cast<unsigned>(count) &&
           static_cast<unsigned>(output) < static_cast<unsigned>(count - 1);
}

// True when every sample of the span's input is +0: mixing it changes no
// output bit and the input is already clear.
template <int kValues>
[[gnu::always_inline]] inline bool inputSilent(const float* in, int samples)
{
    if constexpr (kValues != 0)
        samples = 4 * kValues;
    // A chunk of 16 samples a step (a span is whole chunks).
    __m128i bits = _mm_setzero_si128();
    for (int i = 0; i < samples; i += 16) {
        const __m128i a = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)),
                                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 4)));
        const __m128i b = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 8)),
                                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 12)));
        bits = _mm_or_si128(bits, _mm_or_si128(a, b));
    }
    return _mm_movemask_epi8(_mm_cmpeq_epi32(bits, _mm_setzero_si128())) == 0xffff;
}

// Lane kLane of `v` in every lane, in one instruction (pshufd, which needs no
// copy of `v` first).
template <int kLane>
[[gnu::always_inline]] inline __m128 spread(__m128 v)
{
    return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(v), kLane * 0x55));
}

// The control targets of values k .. k + 3, (mod * depth + 1) * vca: the same
// operations on each value as one at a time.
[[gnu::always_inline]] inline __m128 targetsAt(const float* mods, const float* vca, int k, float depth)
{
    const __m128 scaled = _mm_mul_ps(_mm_loadu_ps(mods + k), _mm_set1_ps(depth));
    return _mm_mul_ps(_mm_add_ps(scaled, _mm_set1_ps(1.0f)), _mm_loadu_ps(vca + k));
}

// A span's values four at a time: step(k, targets) for value k, its target in
// lane 0 of `targets` (each taken there from the four by one shuffle).
template <int kValues, typename Step>
[[gnu::always_inline]] inline void forEachValue(const float* mods, const float* vca, int values, float depth,
                                                Step&& step)
{
    if constexpr (kValues != 0)
        values = kValues;
    for (int k = 0; k < values; k += 4) {
        const __m128 targets = targetsAt(mods, vca, k, depth);
        step(k, targets);
        step(k + 1, spread<1>(targets));
        step(k + 2, spread<2>(targets));
        step(k + 3, spread<3>(targets));
    }
}

// mixSamples over a silent input: only the voice's state moves, by the same
// operations as lane 3 of each value's ramps there. The level is lane 0 of
// a vector, as the targets are.
template <int kValues>
[[gnu::always_inline]] inline void advanceSilent(MixerVoiceData& voice, const float* mods, const float* vca,
                                                 int values, float depth, float stepLeft, float stepRight)
{
    const bool ramping = voice.attackRamp < 1.0f;
    const float stepLeft4Last = 4.0f * stepLeft;
    const float stepRight4Last = 4.0f * stepRight;
    __m128 level = _mm_set_ss(voice.level);
    float leftGain = voice.leftGain;
    float rightGain = voice.rightGain;
    __m128 ramp = _mm_set_ss(voice.attackRamp);
    forEachValue<kValues>(mods, vca, values, depth, [&](int, __m128 target) {
        level = _mm_add_ss(level, _mm_sub_ss(target, level));
        leftGain += stepLeft4Last;
        rightGain += stepRight4Last;
        if (ramping)
            ramp = _mm_min_ss(_mm_set_ss(1.0f), _mm_add_ss(ramp, _mm_set_ss(4.0f / 64.0f)));
    });
    voice.level = _mm_cvtss_f32(level);
    voice.leftGain = leftGain;
    voice.rightGain = rightGain;
    voice.attackRamp = _mm_cvtss_f32(ramp);
}

// One span of the voice's input into the output pair: the level follows
// (mod * depth + 1) * vca linearly over each control value's 4 samples, the
// gains step towards their targets, the attack ramp rises by 1/64 a sample;
// the input is cleared. `mods`: the modulation row from the span's first
// value (a row of zeros without a source); the right output follows the
// left. kValues: the span's value count when the caller knows it (a
// one-chunk span, the usual call), else 0 and `values` holds it.
template <int kValues>
[[gnu::always_inline]] inline void mixSamples(MixerVoiceData& voice, float* in, float* left, const float* mods,
                                              const float* vca, int values, float depth, float stepLeft,
                                              float stepRight)
{
    if constexpr (kValues != 0)
        values = kValues;
    if (inputSilent<kValues>(in, 4 * values)) {
        advanceSilent<kValues>(voice, mods, vca, values, depth, stepLeft, stepRight);
        return;
    }
    float* right = left + EngineData::kSamplesPerBuffer;
    const bool ramping = voice.attackRamp < 1.0f;
    // Four samples per control value, side by side: sample j of a value
    // takes j + 1 steps of each ramp.
    const __m128 steps = _mm_setr_ps(1.0f, 2.0f, 3.0f, 4.0f);
    const __m128 stepLeft4 = _mm_mul_ps(_mm_set1_ps(stepLeft), steps);
    const __m128 stepRight4 = _mm_mul_ps(_mm_set1_ps(stepRight), steps);
    const float stepLeft4Last = 4.0f * stepLeft;
    const float stepRight4Last = 4.0f * stepRight;
    const __m128 rampSteps = _mm_mul_ps(_mm_set1_ps(1.0f / 64.0f), steps);
    // The level in lane 0 of a vector, as the targets are: each of its steps
    // is the scalar one, and it goes to its lanes by one shuffle.
    __m128 level = _mm_set_ss(voice.level);
    // The gains side by side (left, right), stepped together, each taken to
    // its lanes from the pair.
    __m128 gains = _mm_setr_ps(voice.leftGain, voice.rightGain, 0.0f, 0.0f);
    const __m128 gainSteps = _mm_setr_ps(stepLeft4Last, stepRight4Last, 0.0f, 0.0f);
    float ramp = voice.attackRamp;
    const auto mixValue = [&](auto ramped, int k, __m128 target) {
        // The level moves linearly to each control value over its 4 samples.
        const __m128 rise = _mm_sub_ss(target, level);
        const __m128 delta = _mm_mul_ss(rise, _mm_set_ss(0.25f));
        const __m128 levels = _mm_add_ps(spread<0>(level), _mm_mul_ps(spread<0>(delta), steps));
        const __m128 leftGains = _mm_add_ps(spread<0>(gains), stepLeft4);
        const __m128 rightGains = _mm_add_ps(spread<1>(gains), stepRight4);
        __m128 x = _mm_mul_ps(_mm_loadu_ps(in + 4 * k), levels);
        if constexpr (ramped) {
            // Steps of 1/64 from 0 are exact, so the sum equals the ramp taken sample by sample.
            const __m128 ramps = _mm_min_ps(_mm_set1_ps(1.0f), _mm_add_ps(_mm_set1_ps(ramp), rampSteps));
            x = _mm_mul_ps(x, ramps);
            ramp = _mm_cvtss_f32(_mm_shuffle_ps(ramps, ramps, _MM_SHUFFLE(3, 3, 3, 3)));
        }
        _mm_storeu_ps(left + 4 * k, _mm_add_ps(_mm_loadu_ps(left + 4 * k), _mm_mul_ps(leftGains, x)));
        _mm_storeu_ps(right + 4 * k, _mm_add_ps(_mm_loadu_ps(right + 4 * k), _mm_mul_ps(rightGains, x)));
        _mm_storeu_ps(in + 4 * k, _mm_setzero_ps());
        // Lane 3 of each ramp, formed without waiting for the vectors:
        // 4 * delta is exactly target - level.
        level = _mm_add_ss(level, rise);
        gains = _mm_add_ps(gains, gainSteps);
    };
    // The attack ramp's test once a span, not once a value.
    if (ramping)
        forEachValue<kValues>(mods, vca, values, depth,
                              [&](int k, __m128 target) { mixValue(std::true_type{}, k, target); });
    else
        forEachValue<kValues>(mods, vca, values, depth,
                              [&](int k, __m128 target) { mixValue(std::false_type{}, k, target); });
    voice.level = _mm_cvtss_f32(level);
    voice.leftGain = _mm_cvtss_f32(gains);
    voice.rightGain = _mm_cvtss_f32(_mm_shuffle_ps(gains, gains, _MM_SHUFFLE(1, 1, 1, 1)));
    voice.attackRamp = ramp;
}

// The span's samples, out of line of the call's setup, which ends in them
// (so that it keeps its values in registers a call may use, and saves none):
// one chunk, its loops unrolled, and a span of more.
[[gnu::noinline]] void mixChunk(MixerVoiceData& voice, float* in, float* left, const float* mods, const float* vca,
                                float depth, float stepLeft, float stepRight)
{
    mixSamples<4>(voice, in, left, mods, vca, 4, depth, stepLeft, stepRight);
}

[[gnu::noinline]] void mixSpan(MixerVoiceData& voice, float* in, float* left, const float* mods, const float* vca,
                               int values, float depth, float stepLeft, float stepRight)
{
    mixSamples<0>(voice, in, left, mods, vca, values, depth, stepLeft, stepRight);
}

// Bit equality of two global blocks: 52 bytes as the vectors at bytes 0, 16
// and 36 (the last two overlap); all lanes set when equal.
[[gnu::always_inline]] inline __m128i sameData(const MixerData& a, const MixerData& b)
{
    const auto* x = reinterpret_cast<const char*>(&a);
    const auto* y = reinterpret_cast<const char*>(&b);
    const auto at = [](const char* block, int offset) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + offset));
    };
    const __m128i e0 = _mm_cmpeq_epi32(at(x, 0), at(y, 0));
    const __m128i e1 = _mm_cmpeq_epi32(at(x, 16), at(y, 16));
    const __m128i e2 = _mm_cmpeq_epi32(at(x, 36), at(y, 36));
    return _mm_and_si128(_mm_and_si128(e0, e1), e2);
}
static_assert(sizeof(MixerData) == 36 + 16);

// The engine's fields in a plan's key, as four 16-byte rows of the engine
// (read as one vector each instead of seven fields one by one): the channel
// buffers, the control bus's activity flags and the sub-list map, each with
// its count after it, and the control bus. (The engine derives from the
// transport state, so offsetof is conditionally supported; GCC gives it.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
constexpr std::size_t kEngineRows[4] = {offsetof(EngineData, channelBuffers), offsetof(EngineData, controlBusActive),
                                        offsetof(EngineData, subListMap), offsetof(EngineData, controlBus)};
static_assert(offsetof(EngineData, channelBufferCount) == kEngineRows[0] + 8);
static_assert(offsetof(EngineData, signalSlotCount) == kEngineRows[1] + 8);
static_assert(offsetof(EngineData, modSourceCount) == kEngineRows[2] + 8);
static_assert(kEngineRows[3] + 16 <= sizeof(EngineData) && kEngineRows[2] + 16 <= sizeof(EngineData));
#pragma GCC diagnostic pop

[[gnu::always_inline]] inline __m128i engineRow(const EngineData& engine, int row)
{
    const char* bytes = reinterpret_cast<const char*>(&engine) + kEngineRows[row];
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

// The pan law: the gains of position p (-100..100) at `volume` percent.
[[gnu::always_inline]] inline void panGains(float p, float volumePercent, float& left, float& right)
{
    const float u = std::clamp(p, -100.0f, 100.0f) * 0.005f + 0.5f;
    const float volume = volumePercent * 0.01f;
    // Both square roots in one instruction (u is within 0..1 or NaN: the
    // correctly rounded roots std::sqrt gives).
    const __m128 roots = _mm_sqrt_ps(_mm_setr_ps(1.0f - u, u, 0.0f, 0.0f));
    const __m128 targets = _mm_mul_ps(roots, _mm_set1_ps(volume));
    left = _mm_cvtss_f32(targets);
    right = _mm_cvtss_f32(_mm_shuffle_ps(targets, targets, _MM_SHUFFLE(1, 1, 1, 1)));
}


// A voice's restart (its reset request): from silence, not ended; whether its
// gains jump to their targets (no attack smoothing).
[[gnu::always_inline]] inline bool restart(MixerVoiceData& voice, AM_SimpleVoiceMixer& mixer, int32_t& flags)
{
    flags &= ~CircuitChainEntry::kVoiceEnded;
    voice.leftGain = voice.rightGain = voice.level = 0.0f;
    voice.fadeCounter = 0;
    voice.attackRamp = 0.0f;
    return mixer.getAttackSmoothing() == 0;
}

// The span's VCA values of a voice whose fade counter runs, faded out (into
// the voice's own copy); the counter's end marks the voice's end in `flags`.
[[gnu::always_inline]] inline const float* fadeOut(MixerVoiceData& voice, const float* vca, int c, int32_t& flags)
{
    // Held at -1 after the end so that the counter never wraps.
    voice.fadeCounter = std::max(voice.fadeCounter - c, -1);
    if (voice.fadeCounter <= 0)
        flags |= CircuitChainEntry::kVoiceEnded;
    // Quadratic fade-out: the square of a linear ramp from 1 to 0 over 28 frames.
    const int values = 4 * c;
    float f = voice.fadeLevel;
    const float end = std::max(0.0f, f - static_cast<float>(c) / static_cast<float>(AM_SimpleVoiceMixer::kFadeFrames));
    const float step = (end - f) / static_cast<float>(values);
    for (int k = 0; k < values; ++k) {
        f += step;
        voice.fadeLevel = f;
        voice.fadedVca[k] = vca[k] * f * f;
    }
    return voice.fadedVca;
}

} // namespace

[[gnu::noinline]] void AM_SimpleVoiceMixer::makePlan(MixPlan& plan, const MixerData& data, const EngineData& engine, int inputChannel)
{
    plan.data = data;
    for (int row = 0; row < 4; ++row)
        _mm_store_si128(reinterpret_cast<__m128i*>(plan.engineRows[row]), engineRow(engine, row));
    plan.inputChannel = inputChannel;
    const bool mapped = engine.subListMap != nullptr && data.vca >= 0 &&
                        (engine.modSourceCount <= 0 || data.vca < engine.modSourceCount);
    plan.vcaMapEntry = mapped ? engine.subListMap + data.vca : nullptr;
    plan.vcaBuffer = mapped ? *plan.vcaMapEntry : data.vca;

    const auto rowOrNull = [&engine](int row) -> const float* {
        return engine.controlBus != nullptr && row >= 0 && row < engine.signalSlotCount ? engine.controlRow(row)
                                                                                         : nullptr;
    };
    const auto rowOrZeros = [&rowOrNull](int row) {
        const float* values = rowOrNull(row);
        return values != nullptr ? values : kNoRow;
    };
    const int vcaBuffer = plan.vcaBuffer;
    plan.vcaRow = rowOrZeros(vcaBuffer);
    plan.vcaActive = engine.controlBusActive != nullptr && vcaBuffer >= 0 && vcaBuffer < engine.signalSlotCount
                         ? engine.controlBusActive + vcaBuffer
                         : &kNoActivity;
    plan.modRow = rowOrZeros(data.modSource);
    plan.depth = data.modDepth * 0.01f;
    if (data.mixMode != 0 && data.panSource == 0) {
        plan.panRow = nullptr;
        plan.fixedPosition = data.panDepth;
    } else {
        plan.panRow = rowOrNull(data.panSource);
        plan.fixedPosition = data.pan + data.panDepth * 0.0f;
    }
    const int input = inputChannel + data.linkOffset;
    const int output = data.outputChannel;
    if (channelsExist(engine, input, output)) {
        plan.in = engine.channel(input);
        plan.left = engine.channel(output);
    } else {
        plan.in = plan.left = nullptr;
    }
    // The gains of the fixed position to begin with (any position's are
    // made when it differs).
    panGains(plan.fixedPosition, data.volume, plan.targetLeft, plan.targetRight);
    plan.positionBits = std::bit_cast<uint32_t>(plan.fixedPosition);
}

[[gnu::always_inline]] inline bool AM_SimpleVoiceMixer::planStands(const MixPlan& plan, const MixerData& data,
                                                                     const EngineData& engine, int inputChannel)
{
    // (The first call never matches: no input channel is negative.)
    const auto same = [&](int row) {
        return _mm_cmpeq_epi32(engineRow(engine, row),
                               _mm_load_si128(reinterpret_cast<const __m128i*>(plan.engineRows[row])));
    };
    // Lanes 0-2 of the rows with a count (the pointer and the count), lanes
    // 0-1 of the control bus's (its pointer alone).
    const __m128i counted = _mm_or_si128(_mm_and_si128(_mm_and_si128(same(0), same(1)), same(2)),
                                         _mm_setr_epi32(0, 0, 0, -1));
    const __m128i bus = _mm_or_si128(same(3), _mm_setr_epi32(0, 0, -1, -1));
    const __m128i equal = _mm_and_si128(sameData(plan.data, data), _mm_and_si128(counted, bus));
    return _mm_movemask_epi8(equal) == 0xffff && plan.inputChannel == inputChannel &&
           (plan.vcaMapEntry != nullptr ? *plan.vcaMapEntry : data.vca) == plan.vcaBuffer;
}

template <bool kRestart>
[[gnu::always_inline]] inline void AM_SimpleVoiceMixer::mixPlanned(CircuitChainEntry& entry, int s, int c)
{
    auto& mixer = *static_cast<AM_SimpleVoiceMixer*>(entry.member);
    auto& voice = *static_cast<MixerVoiceData*>(entry.voiceData);
    MixPlan& plan = mixer.plan;
    const int firstValue = 4 * s;
    // The gains follow the position (the volume is part of the plan's key);
    // a fixed position's are the plan's own.
    if (plan.panRow != nullptr) {
        const float p = plan.data.pan + plan.data.panDepth * plan.panRow[firstValue];
        if (std::bit_cast<uint32_t>(p) != plan.positionBits) {
            panGains(p, plan.data.volume, plan.targetLeft, plan.targetRight);
            plan.positionBits = std::bit_cast<uint32_t>(p);
        }
    }
    const float targetLeft = plan.targetLeft;
    const float targetRight = plan.targetRight;
    const float depth = plan.depth;

    int32_t flags = entry.flags;
    const bool jump = kRestart && restart(voice, mixer, flags);
    bool prior = true;
    if (plan.data.linkOffset != 0) {
        prior = (flags & CircuitChainEntry::kVoiceEnded) != 0;
        flags &= ~CircuitChainEntry::kVoiceEnded;
    }
    // The inactive VCA's mark before the fade-out's: each only sets the bit,
    // so that `prior` need not be kept across the fade-out's loop.
    if (prior && *plan.vcaActive == 0)
        flags |= CircuitChainEntry::kVoiceEnded;

    // The span's VCA values (read in place from the bus, 0 without a row) as
    // the voice hears them: faded out while its fade counter runs, which also
    // marks the voice's end.
    const float* vca = plan.vcaRow + firstValue;
    if (voice.fadeCounter != 0)
        vca = fadeOut(voice, vca, c, flags);
    entry.flags = flags;

    const float* mods = plan.modRow + firstValue;
    float stepLeft = 0.0f;
    float stepRight = 0.0f;
    if (jump) {
        voice.leftGain = targetLeft;
        voice.rightGain = targetRight;
        voice.level = (mods[0] * depth + 1.0f) * vca[0];
        voice.attackRamp = 1.0f;
    } else if (c == 1) {
        // Over one chunk's 16 samples: the exact inverse of the power of two
        // gives the quotient's bits without the division's latency.
        stepLeft = (targetLeft - voice.leftGain) * (1.0f / 16.0f);
        stepRight = (targetRight - voice.rightGain) * (1.0f / 16.0f);
    } else {
        stepLeft = (targetLeft - voice.leftGain) / static_cast<float>(16 * c);
        stepRight = (targetRight - voice.rightGain) / static_cast<float>(16 * c);
    }
    // (Without kRestart the request is already clear.)
    if constexpr (kRestart)
        voice.resetRequest = 0;
    if (plan.in == nullptr)
        return;
    // A voice's calls are mostly one chunk each: that span's loops unrolled.
    if (c == 1)
        mixChunk(voice, plan.in + 16 * s, plan.left + 16 * s, mods, vca, depth, stepLeft, stepRight);
    else
        mixSpan(voice, plan.in + 16 * s, plan.left + 16 * s, mods, vca, 4 * c, depth, stepLeft, stepRight);
}

void AM_SimpleVoiceMixer::mixRestarted(CircuitChainEntry& entry, int s, int c)
{
    mixPlanned<true>(entry, s, c);
}

void AM_SimpleVoiceMixer::mixReplanned(CircuitChainEntry& entry, const EngineData& engine, int s, int c)
{
    // The block is read once for the plan (the parameter manager may write
    // it meanwhile: the next call sees the change).
    MixerData copy;
    std::memcpy(&copy, entry.globalData, sizeof copy);
    makePlan(static_cast<AM_SimpleVoiceMixer*>(entry.member)->plan, copy, engine, entry.inputChannel);
    if (static_cast<const MixerVoiceData*>(entry.voiceData)->resetRequest != 0)
        mixPlanned<true>(entry, s, c);
    else
        mixPlanned<false>(entry, s, c);
}

void AM_SimpleVoiceMixer::mixVoice(int* startChunk, int* chunkCount, CircuitChainEntry* entry, EngineData* engine)
{
    if (startChunk == nullptr || chunkCount == nullptr || entry == nullptr || engine == nullptr)
        return;
    auto* mixer = static_cast<AM_SimpleVoiceMixer*>(entry->member);
    const auto* data = static_cast<const MixerData*>(entry->globalData);
    auto* voice = static_cast<MixerVoiceData*>(entry->voiceData);
    if (mixer == nullptr || voice == nullptr || data == nullptr)
        return;
    const int s = *startChunk;
    // A call covers at most one sub-block: 4 frames, the 16 faded values of a
    // voice block. Frames beyond it are not mixed.
    if (static_cast<unsigned>(s) >= static_cast<unsigned>(kMaxFrames))
        return;
    const int c = std::min(*chunkCount, kMaxFrames - s);
    if (c <= 0)
        return;
    // The call ends in one of the ways below, so that it calls nothing before
    // its last step: a plan made anew, a voice's restart, the usual way.
    if (!planStands(mixer->plan, *data, *engine, entry->inputChannel)) [[unlikely]]
        return mixReplanned(*entry, *engine, s, c);
    if (voice->resetRequest != 0) [[unlikely]]
        return mixRestarted(*entry, s, c);
    mixPlanned<false>(*entry, s, c);
}
