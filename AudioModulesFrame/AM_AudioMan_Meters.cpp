// Level meters of the host channels, the timer tick with its latency
// notifications, and the main thread's share of the audio thread's work
// (recorded in a lock-free queue, carried out in order by the tick).

#include "AudioModulesFrame/AM_AudioManager.h"

#include "AudioModulesFrame/AM_EngineData.h"
#include "AudioModulesFrame/AM_MainLoopCircuit.h"
#include "AudioModulesFrame/AM_OptionListHook.h"
#include "AudioModulesFrame/AM_ParaMan.h"
#include "AudioModulesFrame/AM_StopWatch.h"
#include "ObjectLibrary/AM_Logger.h"

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>

// ---------------------------------------------------------------------------
// Level meters

namespace {

// Four lanes of the first `summed` samples (a multiple of 4): lane k sums
// the squares of samples k, k + 4, ... in order and holds their largest
// magnitude (a NaN counts for nothing).
void sumSquaresAndPeaks(const float* samples, std::uint32_t summed, float* sums, float* peaks)
{
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    __m128 sum = _mm_setzero_ps();
    __m128 peak = _mm_setzero_ps();
    auto take = [&](const float* at) {
        const __m128 x = _mm_loadu_ps(at);
        sum = _mm_add_ps(sum, _mm_mul_ps(x, x));
        peak = _mm_max_ps(_mm_and_ps(x, magnitude), peak);
    };
    // Sixteen samples a step, each lane's sum still in sample order.
    std::uint32_t i = 0;
    for (; i + 16 <= summed; i += 16) {
        take(samples + i);
        take(samples + i + 4);
        take(samples + i + 8);
        take(samples + i + 12);
    }
    for (; i < summed; i += 4)
        take(samples + i);
    _mm_store_ps(sums, sum);
    _mm_store_ps(peaks, peak);
}

// Whether the first `summed` samples (a multiple of 4) are all 0 or -0.
bool silentSamples(const float* samples, std::uint32_t summed)
{
    __m128i bits = _mm_setzero_si128();
    std::uint32_t i = 0;
    for (; i + 16 <= summed; i += 16) {
        const __m128i a = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i)),
                                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i + 4)));
        const __m128i b = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i + 8)),
                                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i + 12)));
        bits = _mm_or_si128(bits, _mm_or_si128(a, b));
        // A sounding block is told by its first 16 samples, a long one every 64 after.
        if (i % 64 == 0 && _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_slli_epi32(bits, 1), _mm_setzero_si128())) != 0xffff)
            return false;
    }
    for (; i < summed; i += 4)
        bits = _mm_or_si128(bits, _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i)));
    // The sign bits shifted out: -0 squares to +0 and has no magnitude.
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_slli_epi32(bits, 1), _mm_setzero_si128())) == 0xffff;
}

} // namespace

void AM_AudioMan::measureLevels(int side, int channels, std::uint32_t frames)
{
    float* const followers = side == 0 ? inputRms : outputRms;
    float* const published = meters.channelLevels[side == 0 ? 0 : 1];
    auto publish = [&](int count) {
        for (int c = 0; c < count; ++c)
            std::atomic_ref<float>(published[c]).store(followers[c], std::memory_order_relaxed);
    };
    // The published levels past the metered channels read -1 from the block
    // that metered as many channels on.
    std::int32_t& tail = publishedTail[side == 0 ? 0 : 1];
    if (engineData == nullptr)
        return;
    if (side == 0 && identity.inputPortCount == 0) {
        // Without input ports every input display rests at its floor: once
        // there, a block writes what the last one wrote.
        if (inputMetersAtRest && std::atomic_ref<float>(meters.inputLevel).load(std::memory_order_relaxed) == -100.0f &&
            std::atomic_ref<float>(meters.inputPeak).load(std::memory_order_relaxed) == -100.0f)
            return;
        std::fill_n(followers, kHostChannels, 0.0f);
        publish(kHostChannels);
        tail = -1;
        publishDisplayMeters(side, 0, 0.0f, frames);
        inputMetersAtRest = std::atomic_ref<float>(meters.inputPeak).load(std::memory_order_relaxed) == -100.0f;
        return;
    }
    if (side == 0)
        inputMetersAtRest = false;
    float* const* pointers = side == 0 ? engineData->inputChannels : engineData->outputChannels;
    const int metered = std::clamp(channels, 0, kHostChannels);
    float blockPeak = 0.0f;
    const bool scanForSilence = silentLastBlock[side == 0 ? 0 : 1];
    for (int c = 0; c < metered; ++c) {
        const float* samples = pointers[c];
        // A channel that had no buffer starts again from silence.
        const float previous = std::max(followers[c], 0.0f);
        if (samples == nullptr) {
            followers[c] = -1.0f;
        } else if (frames >= 4) {
            // Leaky RMS follower: sqrt(0.03 * mean square) + 0.93 * previous;
            // a steady RMS v settles at sqrt(0.03) * v / 0.07.
            const std::uint32_t summed = frames & ~3u;
            // Over silence every sum and peak is +0 and the square root of
            // their mean +0: the follower takes the same sum without them.
            // Only a side whose last block was silent looks for it.
            if (scanForSilence && silentSamples(samples, summed)) {
                followers[c] = 0.0f + 0.93f * previous;
                ++silentMeterChannels;
                continue;
            }
            alignas(16) float sums[4];
            alignas(16) float peaks[4];
            sumSquaresAndPeaks(samples, summed, sums, peaks);
            blockPeak = std::max(blockPeak, std::max(std::max(peaks[0], peaks[1]), std::max(peaks[2], peaks[3])));
            const float squares = (sums[0] + sums[1]) + (sums[2] + sums[3]);
            // The mean over the samples summed: a block of N = 4k + r frames
            // reads 4k of them, and dividing by N would read low.
            followers[c] = std::sqrt(0.03f * squares / static_cast<float>(summed)) + 0.93f * previous;
        } else {
            followers[c] = 0.93f * previous;
        }
    }
    // A hint only (a NaN has no peak): the scan decides. The peak only
    // grows from +0, so its bits tell 0 apart.
    silentLastBlock[side == 0 ? 0 : 1] = std::bit_cast<std::uint32_t>(blockPeak) == 0u;
    // Four at a time: the stores of -1 past the metered channels are most of
    // a sounding block's bookkeeping.
    int past = metered;
    for (; past + 4 <= kHostChannels; past += 4)
        _mm_storeu_ps(followers + past, _mm_set1_ps(-1.0f));
    for (; past < kHostChannels; ++past)
        followers[past] = -1.0f;
    publish(tail == metered ? metered : kHostChannels);
    tail = metered;
    publishDisplayMeters(side, metered, blockPeak, frames);
}

namespace {

// The followers settle at sqrt(0.03) / 0.07 times the RMS they follow.
constexpr float kFollowerToRms = 0.07f / 0.17320508f;
// The displays' range (the meters' minimum and maximum, dB).
constexpr float kFloorDb = -100.0f;
constexpr float kCeilingDb = 6.0f;
// A peak falls back at this rate, the MIDI light goes dark in a fifth of a second.
constexpr float kPeakFallDbPerSecond = 20.0f;
constexpr float kActivityFallPerSecond = 5.0f;
// Far more than the rounding of a dB value, far less than a display shows.
constexpr float kPeakMarginDb = 0.001f;

float toDb(float linear)
{
    if (!(linear > 1e-5f))
        return kFloorDb;
    return std::clamp(20.0f * std::log10(linear), kFloorDb, kCeilingDb);
}

void storeMeter(float& field, float value)
{
    std::atomic_ref<float>(field).store(value, std::memory_order_relaxed);
}

float loadMeter(float& field)
{
    return std::atomic_ref<float>(field).load(std::memory_order_relaxed);
}

} // namespace

float AM_AudioMan::peakDb(int side, float blockPeak, float held)
{
    // A block peak no louder than one whose dB value is known and lies below
    // the held peak cannot raise it (toDb is monotonic; the margin covers the
    // logarithm's last bit), so its logarithm is not needed.
    const int k = side == 0 ? 0 : 1;
    if (blockPeak <= peakDbLinear[k] && peakDbValue[k] + kPeakMarginDb <= held)
        return kFloorDb;
    peakDbLinear[k] = blockPeak;
    peakDbValue[k] = toDb(blockPeak);
    return peakDbValue[k];
}

void AM_AudioMan::publishDisplayMeters(int side, int channels, float blockPeak, std::uint32_t frames)
{
    // The page's displays (In/Out Level and Peak, the channel meter, the MIDI
    // light): the loudest channel's level in dBFS, its sample peak held and
    // falling back, written here once per block for the editor's tick to read.
    const float* followers = side == 0 ? inputRms : outputRms;
    float loudest = 0.0f;
    for (int c = 0; c < channels; ++c)
        loudest = std::max(loudest, followers[c]);
    const float levelDb = toDb(loudest * kFollowerToRms);
    const double rate = engineData->sampleRateDouble > 0.0 ? engineData->sampleRateDouble : 48000.0;
    const float seconds = static_cast<float>(static_cast<double>(frames) / rate);
    float& level = side == 0 ? meters.inputLevel : meters.outputLevel;
    float& peak = side == 0 ? meters.inputPeak : meters.outputPeak;
    storeMeter(level, levelDb);
    const float held = std::max(kFloorDb, loadMeter(peak) - kPeakFallDbPerSecond * seconds);
    storeMeter(peak, std::max(held, peakDb(side, blockPeak, held)));
    if (side == 1) {
        // The channel meter: the output level in ten steps of 6 dB, 9 at 0 dBFS.
        storeMeter(meters.channelMeter, std::clamp(std::floor((levelDb + 60.0f) / 6.0f), 0.0f, 9.0f));
        storeMeter(meters.midiActivity,
                   std::max(0.0f, loadMeter(meters.midiActivity) - kActivityFallPerSecond * seconds));
    }
}

void AM_AudioMan::noteMidiActivity() noexcept
{
    storeMeter(meters.midiActivity, 1.0f);
}

// ---------------------------------------------------------------------------
// Timer tick

void AM_AudioMan::onTimer()
{
    runDeferredWork();
    if (paraMan != nullptr)
        paraMan->deliverResetMessage();
    timerSteps();
    refreshModulationMenu();
    if (AM_MidiAssignPublisher* publisher = assignReader.getPublisher())
        publisher->reclaim();
}

void AM_AudioMan::timerSteps()
{
    if ((notificationMask & 0x1) != 0)
        notify();
    const std::int32_t before = tickCountdown--;
    if (before <= 1) {
        tickCountdown = 20;
        if ((notificationMask & 0x2) != 0)
            notify();
    }
    if (processingWasReset.exchange(false, std::memory_order_acq_rel) && (notificationMask & 0x8) != 0)
        notify();
    if (transportChanged.exchange(false, std::memory_order_acq_rel) && (notificationMask & 0x10) != 0)
        notify();
    reportDroppedEvents();
    const std::int64_t now = AM_StopWatch::monotonicNanoseconds();
    timerElapsed(static_cast<float>(static_cast<double>(now - timerReference) * 0.000001));
    timerReference = now;
    if (mainCircuit != nullptr) {
        // Until a block has started no audio thread touches the modules, and
        // the tick walks the tree itself. From then on only the block end
        // measures it: a block switches the modules' activity while a tick
        // may run (the deferred tick of an offline render's first block runs
        // while that block renders).
        std::int32_t latency = graphLatency.load(std::memory_order_relaxed);
        graphLatencyWanted.store(true, std::memory_order_release);
        if (latency < 0 && !blockStarted.load(std::memory_order_acquire))
            latency = mainCircuit->getLatency();
        if (latency >= 0) {
            if (latency != circuitLatency)
                setLatency(latency);
            circuitLatency = latency;
        }
    }
}

void AM_AudioMan::reportDroppedEvents()
{
    // The audio side only counts; the line is written here, once per rise.
    const int dropped = droppedEvents.load(std::memory_order_relaxed);
    if (dropped == droppedEventsLogged)
        return;
    logMessage("AM_AudioMan: %d events dropped so far: more than %d were queued for one block\n", dropped,
               kEventQueueSize);
    droppedEventsLogged = dropped;
}

// ---------------------------------------------------------------------------
// Deferred work

bool AM_AudioMan::deferWork(const DeferredWork& work)
{
    deferredPending.fetch_add(1, std::memory_order_acq_rel);
    if (deferred.tryPush(work))
        return true;
    deferredPending.fetch_sub(1, std::memory_order_acq_rel);
    droppedDeferred.fetch_add(1, std::memory_order_relaxed);
    return false;
}

bool AM_AudioMan::deferToMainThread(AM_AudioObject* object, int tag)
{
    if (object == nullptr || object->getId() < 0)
        return false;
    DeferredWork work;
    work.kind = kDeferObjectWork;
    work.a = object->getId();
    work.b = tag;
    return deferWork(work);
}

bool AM_AudioMan::deferFromAudioThread(DeferredKind kind, std::int32_t a, std::int32_t b)
{
    if (!isAudioThreadCaller())
        return false;
    // Notifications only tell the host to look again: they give way to the
    // work that must not be lost (learns, program changes, the emergency)
    // once the queue is three quarters full.
    if (deferredPending.load(std::memory_order_acquire) >= static_cast<int>(kDeferredCapacity * 3 / 4)) {
        droppedNotifications.fetch_add(1, std::memory_order_relaxed);
        return true;
    }
    DeferredWork work;
    work.kind = kind;
    work.a = a;
    work.b = b;
    deferWork(work);
    return true;
}

void AM_AudioMan::runDeferredWork()
{
    // One consumer at a time; a tick that finds another draining leaves the
    // work to it.
    std::unique_lock<std::mutex> drain(deferredDrain, std::try_to_lock);
    if (!drain.owns_lock())
        return;
    DeferredWork work;
    while (deferred.tryPop(work)) {
        deferredPending.fetch_sub(1, std::memory_order_acq_rel);
        carryOut(work);
    }
}

void AM_AudioMan::carryOut(const DeferredWork& work)
{
    switch (work.kind) {
    case kDeferNotifyHost:
        notifyHost(work.a, work.b);
        break;
    case kDeferCallHost:
        callHostDirect(work.a, work.b);
        break;
    case kDeferNotify:
        notify();
        break;
    case kDeferLearn:
        applyLearn(work.record);
        break;
    case kDeferUpgrade14Bit:
        applyUpgrade(work.record);
        break;
    case kDeferProgramChange:
        if (selectProgram(work.a, work.b, nullptr)) {
            notifyHost(AM_HostPatchChanged, 0);
        } else {
            // A program change that loads nothing says why, once per change.
            const std::shared_ptr<const MidiProgramList> programs = getMidiPrograms();
            logMessage("AM_AudioMan: MIDI program %d of bank %d has no preset (the \"MIDI Programs\" folder "
                       "holds %d programs)\n",
                       work.b, work.a, programs != nullptr ? static_cast<int>(programs->size()) : 0);
        }
        break;
    case kDeferLatencyEmergency:
        setAudioPreference("BaseLatencyBuffer16", "YES");
        // Without shared preferences the option is switched on directly, so
        // that the emergency is reported once.
        if (getOption(AM_OptionBaseLatencyBuffer) == 0)
            setOption(AM_OptionBaseLatencyBuffer, 1);
        postMessage("ViewMan", "COM_LATENCY_EMERGENCY", "reset");
        emergencyPending.store(false, std::memory_order_release);
        break;
    case kDeferOfflineTick:
        timerSteps();
        break;
    case kDeferObjectWork:
        if (paraMan != nullptr)
            if (AM_AudioObject* object = paraMan->getModule(work.a))
                object->carryOutDeferred(work.b);
        break;
    default:
        break;
    }
}

void AM_AudioMan::refreshModulationMenu()
{
    if (menuIdCount.load(std::memory_order_acquire) >= 0)
        return;
    const AM_OptionIds list = AM_findOptionList("ModulationMenu", identity.pluginName);
    if (list.ids == nullptr || list.count <= 0)
        return;
    const std::int32_t count = std::min(list.count, static_cast<std::int32_t>(kMenuIdCapacity));
    std::copy_n(list.ids, count, menuIds);
    menuIdCount.store(count, std::memory_order_release);
}
