/*
 * Reduces a modulation row or a channel pair to sweeps of minimum, maximum and mean bytes for a
 * plot. captureVoice bounds the span and hands it to capture, which runs the sweep and keeps its
 * state in the voice block between calls. The plot's reader and the capture talk through small
 * atomic flags: update announces new columns, plotRead reports a read, and resetRequest asks
 * capture to blank the block and start again. After a while without reads the capture rests, until
 * the next read through getParameterData wakes it.
 */
#include "AudioModulesFrame/AM_Oscilloscope.h"

#include "AudioModulesFrame/AM_Circuit.h"
#include "AudioModulesFrame/AM_EngineData.h"
#include "AudioModulesFrame/AM_ParamDef.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kParameterCount = 10;

constexpr FixedString32 kModeNames[2] = {makeFixedString32("Continuous"), makeFixedString32("Buffered")};

// A row's position is its parameter index, since getParameterInfo returns row n for index n;
// moving a row changes what an index means.
const ParamDef* parameterTable()
{
    // Built on first use (a guarded static), never written afterwards.
    static const ParamDef table[kParameterCount] = {
        makeParamRow("Mode", "Mode", AM_ParamTypeInteger, 0.0f, 1.0f, 0.0f, AM_ParamFlagSendMessage16),
        makeParamRow("frq", "Frequency", AM_ParamTypeReal, -8.0f, 8.0f, -5.0f, AM_ParamFlagEditorOnly),
        makeParamRow("scl", "Scale", AM_ParamTypeReal, -5.0f, 5.0f, 1.0f, AM_ParamFlagEditorOnly),
        makeParamRow("upd", "Update", AM_ParamTypeMeter, 0.0f, 1.0f, 0.0f, 0),
        makeParamRow("Plot", "Mag-Phase Plot", AM_ParamTypeRawData, 0.0f, 1536.0f, 1.0f,
                     AM_ParamFlagNotSavedNotLearnable),
        makeParamRow("Inp", "Input", AM_ParamTypeInteger, 0.0f, 3.0f, 0.0f, AM_ParamFlagSendMessage16),
        makeParamRow("cs1", "Crossing1", AM_ParamTypeReal, -100.0f, 100.0f, 0.0f, AM_ParamFlagEditorOnly),
        makeParamRow("cs2", "Crossing2", AM_ParamTypeReal, -100.0f, 100.0f, 0.0f, AM_ParamFlagEditorOnly),
        makeParamRow("pc", "PitchCrossings", AM_ParamTypeInteger, 0.0f, 15.0f, 0.0f, 0),
        makeParamRow("Mod", "ModSource", AM_ParamTypeInteger, 0.0f, 0.0f, 0.0f, AM_ParamFlagSourceSelector),
    };
    return table;
}

void clearSets(OscilloscopeVoiceData& block)
{
    std::memset(block.sets, AM_Oscilloscope::kZeroByte, sizeof(block.sets));
}

} // namespace

AM_Oscilloscope::AM_Oscilloscope(AM_AudioOwner* scopeOwner, const char* name) : AM_AudioObject(scopeOwner, name)
{
    setParameterCount(kParameterCount);
    setChannelCount(2);
    setModOutputCount(0);
    addFlags(AM_AudioFlagGateChain | AM_AudioFlagMultiEntry);
}

// ---------------------------------------------------------------------------
// Parameters

const ParamDef* AM_Oscilloscope::getParameterInfo(int index)
{
    return index >= 0 && index < kParameterCount ? &parameterTable()[index] : nullptr;
}

int AM_Oscilloscope::getParameterOptions(int index, const FixedString32** names)
{
    const bool mode = index == kParamMode;
    if (names != nullptr)
        *names = mode ? kModeNames : nullptr;
    return mode ? 2 : 0;
}

void* AM_Oscilloscope::getParameterValuePointer(int index)
{
    if (index == kParamUpdate)
        return &update;
    OscilloscopeData* data = getScopeData();
    if (data == nullptr)
        return nullptr;
    switch (index) {
    case kParamMode:
        return &data->mode;
    case kParamFrequency:
        return &data->frequency;
    case kParamScale:
        return &data->scale;
    case kParamInput:
        return &data->input;
    case kParamCrossing1:
        return &data->crossing1;
    case kParamCrossing2:
        return &data->crossing2;
    case kParamPitchCrossings:
        return &data->pitchCrossings;
    case kParamModSource:
        return &data->modSource;
    default:
        return nullptr;
    }
}

float AM_Oscilloscope::getUpdate() const
{
    return std::atomic_ref<const float>(update).load(std::memory_order_relaxed);
}

// Hands out a pointer into the first voice's live block, not a copy. The call counts as a read
// even when there is no block: update is cleared and plotRead set before the null checks.
void* AM_Oscilloscope::getParameterData(int index)
{
    if (index != kParamPlot) {
        std::printf("AM_Oscilloscope::getParameterData ( int id ) wrong id!!!|n");
        return nullptr;
    }
    std::atomic_ref<float>(update).store(0.0f, std::memory_order_relaxed);
    std::atomic_ref<int32_t>(plotRead).store(1, std::memory_order_relaxed);
    OscilloscopeVoiceData* block = getScopeVoiceData(0);
    const OscilloscopeData* data = getScopeData();
    if (block == nullptr || data == nullptr)
        return nullptr;
    const int writing = std::atomic_ref<int32_t>(block->writingSet).load(std::memory_order_relaxed);
    // Buffered mode returns the set not being written: writingSet 0 gives sets[1], 1 gives
    // sets[0]. Continuous mode uses sets[0] whatever writingSet says, which must match the choice
    // of set in capture.
    return data->mode != 0 && writing == 0 ? &block->sets[1] : &block->sets[0];
}

void AM_Oscilloscope::parameterChanged(int index, const void* value)
{
    OscilloscopeData* data = getScopeData();
    if (index == kParamMode && data != nullptr && value != nullptr)
        data->mode = *static_cast<const int32_t*>(value);
}

// ---------------------------------------------------------------------------
// Life cycle

OscilloscopeVoiceData* AM_Oscilloscope::getScopeVoiceData(int voice) const
{
    if (voiceData == nullptr || voice < 0 || voice >= std::max(replicationCount, 1))
        return nullptr;
    return reinterpret_cast<OscilloscopeVoiceData*>(voiceData +
                                                    static_cast<std::ptrdiff_t>(voice) * replicationStride);
}

// Leaves only a flag; capture restarts the sweep fields itself at its next active span, so several
// requests before that make one reset.
void AM_Oscilloscope::requestReset(OscilloscopeVoiceData* block)
{
    if (block != nullptr)
        std::atomic_ref<int32_t>(block->resetRequest).store(1, std::memory_order_relaxed);
}

AM_ProcessRoutine AM_Oscilloscope::getProcessRoutine(EngineData*)
{
    return &AM_Oscilloscope::captureVoice;
}

// Visits each voice in each channel copy. getChannelData gives the copy's first block and voice v
// lies v strides further, so with a stride of 96 voice 2 starts 192 bytes in.
template <typename Visit>
void AM_Oscilloscope::forEachBlock(Visit visit)
{
    if (voiceData == nullptr)
        return;
    for (int v = 0; v < std::max(replicationCount, 1); ++v) {
        for (int copy = 0; copy < channelCopies; ++copy) {
            auto* first = static_cast<uint8_t*>(getChannelData(copy));
            visit(*reinterpret_cast<OscilloscopeVoiceData*>(first + static_cast<std::ptrdiff_t>(v) * replicationStride));
        }
    }
}

void AM_Oscilloscope::resetState()
{
    forEachBlock([this](OscilloscopeVoiceData& block) { requestReset(&block); });
}

void AM_Oscilloscope::initData(EngineData*)
{
    forEachBlock([this](OscilloscopeVoiceData& block) {
        requestReset(&block);
        clearSets(block);
    });
}

void AM_Oscilloscope::processGateEvent(int* voice, int* kind, float*, float*, EngineData*)
{
    if (voice == nullptr || kind == nullptr || *kind != 1)
        return;
    // In the main circuit the stride is 0: every voice's note start resets the one block.
    const int index = replicationStride == 0 ? 0 : *voice;
    // Serves only as a range check: a voice outside the replicated blocks is dropped before an
    // address is computed from it.
    if (getScopeVoiceData(index) == nullptr)
        return;
    for (int copy = 0; copy < channelCopies; ++copy) {
        auto* first = static_cast<uint8_t*>(getChannelData(copy));
        requestReset(reinterpret_cast<OscilloscopeVoiceData*>(first + static_cast<std::ptrdiff_t>(index) * replicationStride));
    }
}

// ---------------------------------------------------------------------------
// Capture

int AM_Oscilloscope::samplesPerColumn(float frequency, float sampleRate) noexcept
{
    // Each step of 1 in frequency doubles the samples. At 48000 Hz, -5 gives 48000 / 32 / 512 =
    // 2.93, cut to 2, and 8 gives 24000.
    const double samples = std::exp2(static_cast<double>(frequency)) * static_cast<double>(sampleRate) / 512.0;
    // The negated comparison also sends NaN to 1. The result must not be 0, which capture takes as
    // the sign to do nothing.
    if (!(samples >= 1.0))
        return 1;
    return samples < 1.0e9 ? static_cast<int>(samples) : 1000000000;
}

// Maps -1..1 to 0..254, with 0.5 added for rounding: -1 gives 0, 0 gives 127.5 cut to 127, 1 gives
// 254.5 cut to 254. NaN fails the first comparison, is caught by the negated second one and
// becomes 0.
uint8_t AM_Oscilloscope::columnByte(float value) noexcept
{
    if (value > 1.0f)
        return 254;
    if (!(value >= -1.0f))
        return 0;
    return static_cast<uint8_t>((value + 1.0f) * 127.0f + 0.5f);
}

void AM_Oscilloscope::captureVoice(int* startChunk, int* chunkCount, CircuitChainEntry* entry, EngineData* engine)
{
    if (startChunk == nullptr || chunkCount == nullptr || entry == nullptr || engine == nullptr)
        return;
    auto* scope = static_cast<AM_Oscilloscope*>(entry->member);
    if (scope == nullptr)
        return;
    // Resting, and no read of the plot since: every block's call captures nothing.
    if (scope->resting && std::atomic_ref<int32_t>(scope->plotRead).load(std::memory_order_relaxed) == 0)
        return;
    // The count is cut to what remains of four chunks: start 3 with count 4 captures one chunk.
    const int start = std::clamp(*startChunk, 0, 4);
    scope->capture(start, std::clamp(*chunkCount, 0, 4 - start), entry, engine);
}

namespace {

// The running state of a sweep, kept in the voice block between spans.
struct ScopeSweep {
    float maximum;
    float minimum;
    float sum;
    int samples;
    int column;
    int writing;
    float previous;
    int armed;

    void startColumn() noexcept
    {
        sum = 0.0f;
        maximum = -1.0f;
        minimum = 1.0f;
    }

    // Waiting after a whole sweep: a fall through the arming level, then a
    // rise through the firing level from 0 or below starts the next sweep.
    bool triggers(float x, float arming, float firing) noexcept
    {
        // With both levels at 0 and previous at 0.2, the values -0.1, -0.3, 0.1 arm on -0.1, keep
        // previous at 0.2 until -0.3 replaces it, and fire on 0.1.
        if (armed == 0) {
            if (previous > arming && x <= arming)
                armed = 1;
            else
                previous = x;
            return false;
        }
        if (previous >= firing || x < firing) {
            previous = x;
            return false;
        }
        // Disarmed before the test against 0, so a refused rise needs a new fall first: with
        // firing at 0.5, a step from 0.2 to 0.6 disarms without starting a sweep.
        armed = 0;
        if (previous > 0.0f) {
            // No new sweep from above 0: the value is dropped, never stored past column 511.
            previous = x;
            return false;
        }
        return true;
    }
};

// The values of the span: a modulation row (4 per chunk) or a channel pair (16 per chunk).
struct ScopeInput {
    const float* row = nullptr;
    const float* left = nullptr;
    const float* right = nullptr;
    int count = 0;
    int32_t input = 0;

    ScopeInput(const OscilloscopeData& data, const CircuitChainEntry& entry, const EngineData& engine, int startChunk,
               int chunkCount) noexcept
        : input(data.input)
    {
        // A missing bus or a source outside the slots leaves row null and count 0. The count is
        // what keeps capture from calling at, which does not check its pointers.
        if (input == AM_Oscilloscope::kInputModSource) {
            if (engine.controlBus != nullptr && data.modSource >= 0 && data.modSource < engine.signalSlotCount)
                row = engine.controlRow(data.modSource) + startChunk * 4;
            count = row != nullptr ? chunkCount * 4 : 0;
            return;
        }
        const int channel = entry.inputChannel;
        if (engine.channelBuffers != nullptr && channel + 1 < engine.channelBufferCount) {
            left = engine.channel(channel) + startChunk * 16;
            right = engine.channel(channel + 1) + startChunk * 16;
        }
        count = left != nullptr ? chunkCount * 16 : 0;
    }

    float at(int k) const noexcept
    {
        if (row != nullptr)
            return row[k];
        if (input == AM_Oscilloscope::kInputLeft)
            return left[k];
        if (input == AM_Oscilloscope::kInputRight)
            return right[k];
        return (left[k] + right[k]) * 0.5f;
    }
};

} // namespace

// Returns the samples per column, or 0 when nothing is to be captured. A read of the plot restarts
// the unread count and ends the rest.
int AM_Oscilloscope::followReader(int frames, const OscilloscopeData& data, float sampleRate) noexcept
{
    std::atomic_ref<int32_t> read(plotRead);
    if (read.load(std::memory_order_relaxed) != 0) {
        read.store(0, std::memory_order_relaxed);
        unreadFrames = 0;
        resting = false;
    }
    if (resting)
        return 0;
    unreadFrames += frames;
    const int perColumn = samplesPerColumn(data.frequency, sampleRate);
    // A modulation row has one value per 4 frames, so its sweep lasts four times as long. The
    // product is 64-bit because samplesPerColumn can return up to 1000000000.
    const int64_t sweepFrames = int64_t{kColumns} * perColumn * (data.input == kInputModSource ? 4 : 1);
    // Allows one second plus two sweeps without a read, so slow sweeps can finish. At 48000 Hz
    // with 2 samples in each of 512 columns, an audio input rests after more than 48000 + 2 * 1024
    // = 50048 frames.
    if (unreadFrames <= static_cast<int64_t>(std::max(sampleRate, 1.0f)) + 2 * sweepFrames)
        return perColumn;
    // Whatever shows the plot from now on reads it at its next tick and wakes the capture.
    resting = true;
    std::atomic_ref<float>(update).store(1.0f, std::memory_order_relaxed);
    return 0;
}

void AM_Oscilloscope::capture(int startChunk, int chunkCount, CircuitChainEntry* entry, EngineData* engine)
{
    auto* data = static_cast<OscilloscopeData*>(entry->globalData);
    auto* block = static_cast<OscilloscopeVoiceData*>(entry->voiceData);
    if (data == nullptr || block == nullptr)
        return;

    // Only the first block is ever shown: its calls count the time since the last read.
    const int perColumn = entry->voiceData == voiceData ? followReader(chunkCount * 16, *data, engine->sampleRate)
                          : resting                     ? 0
                                                        : samplesPerColumn(data->frequency, engine->sampleRate);
    // The block stays untouched while resting: a half-filled column goes on after the wake, and a
    // pending reset waits until then.
    if (perColumn == 0)
        return;
    const float gain = std::exp2(data->scale);
    const float arming = data->crossing1 * 0.01f;
    const float firing = data->crossing2 * 0.01f;
    const bool buffered = data->mode != 0;

    std::atomic_ref<int32_t> resetRequest(block->resetRequest);
    std::atomic_ref<int32_t> writingSetRef(block->writingSet);
    // Worked on as a local copy and written back after the loop. The clamp and the & 1 keep the
    // column and set numbers in range whatever the block holds.
    ScopeSweep sweep{block->runningMaximum,
                     block->runningMinimum,
                     block->runningSum,
                     block->samples,
                     std::clamp(static_cast<int>(block->column), 0, kColumns),
                     writingSetRef.load(std::memory_order_relaxed) & 1,
                     block->previous,
                     block->armed};
    // Handled before the first value is taken, so a note start blanks the plot and begins at
    // column 0 without waiting for a trigger. The writing set is kept.
    if (resetRequest.load(std::memory_order_relaxed) != 0) {
        clearSets(*block);
        resetRequest.store(0, std::memory_order_relaxed);
        sweep.startColumn();
        sweep.samples = 0;
        sweep.column = 0;
        sweep.previous = 0.0f;
        sweep.armed = 0;
    }
    OscilloscopeSet* set = &block->sets[buffered && sweep.writing == 1 ? 1 : 0];

    const ScopeInput input(*data, *entry, *engine, startChunk, chunkCount);
    for (int k = 0; k < input.count; ++k) {
        const float x = input.at(k);
        // After a full sweep the values are only tested until one triggers; that value then falls
        // through and counts as the first of the new sweep.
        if (sweep.column >= kColumns) {
            if (!sweep.triggers(x, arming, firing))
                continue;
            sweep.writing = 1 - sweep.writing;
            writingSetRef.store(sweep.writing, std::memory_order_relaxed);
            set = &block->sets[buffered && sweep.writing == 1 ? 1 : 0];
            sweep.column = 0;
            sweep.startColumn();
        }

        const float y = x * gain;
        sweep.sum += y;
        sweep.maximum = std::max(sweep.maximum, y);
        sweep.minimum = std::min(sweep.minimum, y);
        ++sweep.samples;
        sweep.previous = y;
        if (sweep.samples < perColumn)
            continue;
        // Divides by the counted samples, not by perColumn, because a frequency change in
        // mid-column can leave the count above the new perColumn.
        const float mean = sweep.sum / static_cast<float>(sweep.samples);
        // One NaN in the column makes the mean NaN; it bypasses std::clamp and columnByte turns it
        // into 0. startColumn then zeroes the sum, so the next column is not affected.
        set->mean[sweep.column] = columnByte(std::isnan(mean) ? mean : std::clamp(mean, -1.0f, 1.0f));
        set->maximum[sweep.column] = columnByte(sweep.maximum);
        set->minimum[sweep.column] = columnByte(sweep.minimum);
        sweep.samples = 0;
        ++sweep.column;
        sweep.startColumn();
        // Continuous mode announces each finished column, buffered mode only a full sweep.
        if (!buffered || sweep.column == kColumns)
            std::atomic_ref<float>(update).store(1.0f, std::memory_order_relaxed);
    }

    // Carries a partial column into the next span: at 24000 samples per column, an audio input
    // needs 375 spans of 64 frames to fill one. writingSet is not among these because it was
    // stored at the flip.
    block->runningMaximum = sweep.maximum;
    block->runningMinimum = sweep.minimum;
    block->runningSum = sweep.sum;
    block->samples = sweep.samples;
    block->column = sweep.column;
    block->previous = sweep.previous;
    block->armed = sweep.armed;
}
