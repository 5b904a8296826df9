/*
 * Computes musical time for one sub-block and measures how much of real time the processing takes.
 * The transport step works from the position at the start of the sub-block and leaves moving it to
 * the caller, so it must run once per sub-block before the position is moved. The watch pairs a
 * start with a stop, always on the outermost linked watch, and keeps running sums over a ring of
 * places so that the load needs no pass over the whole window.
 */
#include "AudioModulesFrame/AM_StopWatch.h"

#include "AudioModulesFrame/AM_EngineData.h"

#include <algorithm>
#include <cmath>
#include <ctime>

double AM_syncDivisionRate(int index) noexcept
{
    const int last = static_cast<int>(AM_syncDivisionRates.size()) - 1;
    // Out-of-range indices take the nearest end: -1 reads 16.0 and 30 reads 1/32.
    return AM_syncDivisionRates[static_cast<std::size_t>(std::clamp(index, 0, last))];
}

void TransportState::advance(int samples) noexcept
{
    const int chunks = samples / 16;
    subBlockChunks = chunks;
    chunksToRender = std::max(0, chunksToRender - chunks);

    const double seconds = samples * secondsPerSample;
    // Beats covered by the sub-block: 64 samples at 48000 Hz and 120 beats per minute last 1.333
    // ms, about 0.00267 beats.
    const double increment = tempo / 60.0 * seconds;
    const double endPosition = songPosition + increment;
    positionIncrement = increment;

    // A bar line that lies behind the position (the host did not move it on)
    // is replaced by one 16 beats ahead, so the flag is not raised every block.
    double barEnd = static_cast<double>(barStart) + static_cast<double>(barLength);
    if (barEnd < songPosition)
        barEnd = songPosition + 16.0;
    barCrossed = endPosition >= barEnd ? 1 : 0;

    if (swingAmount <= 0.0f) {
        effectiveTempo = tempo;
        lastGridStep = songPosition;
        swingGate = 1.0f;
        gridPhase = 0.5;
        swungPhase = 0.5;
    } else {
        // The grid unit is a pair of divisions: the first of each pair is
        // stretched and the second squeezed by the swung phase curve.
        const double pairsPerBeat = AM_syncDivisionRate(swingDivision) * 0.5;
        double count = endPosition;
        if (syncFlag != 0) {
            if (syncAnchor > songPosition) {
                // Moves an anchor that lies ahead back by whole pairs, which keeps the grid's
                // alignment. With half a pair per beat, anchor 5 and position 2, ceil(1.5) is 2
                // pairs or 4 beats, so the anchor becomes 1.
                const double stepsBack = std::ceil((syncAnchor - songPosition) * pairsPerBeat);
                syncAnchor -= stepsBack / pairsPerBeat;
                // Catches an anchor that rounding has left just past the position.
                while (syncAnchor > songPosition)
                    syncAnchor -= 1.0 / pairsPerBeat;
                lastGridStep = songPosition;
            }
            count = increment + songPosition - syncAnchor;
        }
        const double scaled = count * pairsPerBeat;
        const double step = std::floor(scaled);
        double phase = scaled - step;
        if (phase < 0.0)
            phase += 1.0;
        // k rises linearly from 0 (straight) at amount 0 to 1 (phase squared) at 100.
        const double k = ((swingAmount * -0.005 + 0.5) * 0.5 + 0.25 - 0.5) * -4.0;
        // The ends 0 and 1 stay fixed while the middle sags: at amount 50 k is 0.5 and phase 0.5
        // becomes 0.375. The gate therefore opens at a phase of about 0.618 instead of 0.5.
        const double swung = (k * phase + (1.0 - k)) * phase;
        gridPhase = phase;
        swungPhase = swung;
        swingGate = swung > 0.5 ? 1.0f : 0.0f;
        if (step > lastGridStep)
            lastGridStep = step;
        positionIncrement = step + swung - lastGridStep;
        effectiveTempo = std::max(1.0, positionIncrement * 60.0 / (seconds * pairsPerBeat));
    }
    nextSongPosition = endPosition;
}

AM_StopWatch::AM_StopWatch(AM_AudioOwner* owner, const char* name) : AM_AudioObject(owner, name)
{
    addFlags(AM_AudioFlagMultiEntry);
    setChannelCount(2);
    startTime = clockSource();
}

int64_t AM_StopWatch::monotonicNanoseconds() noexcept
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

AM_StopWatch* AM_StopWatch::outermost() noexcept
{
    AM_StopWatch* watch = this;
    // Bounded climb: a cycle of outer links would otherwise never end.
    for (int depth = 0; watch->outerWatch != nullptr && depth < 64; ++depth)
        watch = watch->outerWatch;
    return watch;
}

void AM_StopWatch::process(int* /*startChunk*/, int* chunkCount, CircuitChainEntry* /*entry*/, EngineData* engine)
{
    // Without an engine the rate is 0, which makes the computed load 0 as well.
    const double rate = engine != nullptr ? engine->sampleRateDouble : 0.0;
    measure(this, watchMode, (chunkCount != nullptr ? *chunkCount : 0) * 16, rate);
}

void AM_StopWatch::measure(AM_StopWatch* watch, int event, int samples, double sampleRate) noexcept
{
    if (watch == nullptr)
        return;
    AM_StopWatch* target = watch->outermost();
    if (event == kStart) {
        // A repeated start keeps the first start time, so nested starts cannot shorten the
        // measurement.
        if (!target->running) {
            target->startTime = target->clockSource();
            target->running = true;
        }
        return;
    }
    if (event != kStop || !target->running)
        return;
    target->stopTime = target->clockSource();
    target->running = false;
    // An empty block still ends the run but leaves the window untouched.
    if (samples <= 0)
        return;
    // Rounds up, so 65 samples take 2 places and 512 take 8.
    const int places = (samples + kSamplesPerPlace - 1) / kSamplesPerPlace;
    for (int i = 0; i < places; ++i) {
        target->ringPosition = (target->ringPosition + 1) % kRingPlaces;
        const auto at = static_cast<std::size_t>(target->ringPosition);
        // Old entries leave the sums before they are zeroed, so each sum stays equal to the total
        // of its ring. A block of 8 places leaves 7 zeros and puts its whole time and sample count
        // in the last.
        target->timeSum -= target->ringTimes[at];
        target->sampleSum -= target->ringSamples[at];
        target->ringTimes[at] = 0;
        target->ringSamples[at] = 0;
    }
    const auto at = static_cast<std::size_t>(target->ringPosition);
    const int64_t elapsed = target->stopTime - target->startTime;
    target->ringTimes[at] = elapsed;
    target->timeSum += elapsed;
    target->ringSamples[at] = samples;
    target->sampleSum += samples;
    // For example, 1000000 ns over 512 samples at 48000 Hz is 1000 / 512 * 48000 / 10000 = 9.375
    // percent.
    if (target->sampleSum != 0) {
        // microseconds per second of audio, in percent
        const double load = static_cast<double>(target->timeSum) * 0.001 /
                            static_cast<double>(target->sampleSum) * sampleRate / 10000.0;
        target->currentLoad.store(load, std::memory_order_relaxed);
        // Load and store are separate steps, so the peak relies on one thread measuring a given
        // watch at a time.
        if (load > target->peakLoad.load(std::memory_order_relaxed))
            target->peakLoad.store(load, std::memory_order_relaxed);
    }
}
