/*
 * Plays a drum patch offline and turns the sound into figures: levels, length, spectrum and the
 * difference between hard and soft hits. measure drives it: a Session renders separate hits into
 * one growing buffer and hands back frame ranges, toolRender plays a note pattern through a
 * second, fresh instance, and analyseHit reduces each range to numbers. A Session must be opened
 * before it renders, and its hits share one instance, so each starts in the state the previous one
 * left. The small helpers sort category and usage text and do the decibel arithmetic.
 */
#include "presets/factory/AM_FactoryMeasure.h"

#include "AudioModulesFrame/AM_EngineData.h"
#include "AudioModulesFrame/AM_FFT.h"
#include "AudioModulesFrame/AM_MainLoopCircuit.h"
#include "AudioModulesFrame/AM_MidiEvent.h"
#include "AudioModulesFrame/AM_PluginDescription.h"
#include "AudioModulesFrame/AM_VoiceCircuit.h"
#include "AudioModulesFrame/ObjectTree/AM_Messages.h"
#include "product/AM_PluginAdapterCore.h"
#include "product/Drumkrake_AudioMan.h"
#include "tools/AM_RenderOptions.h"
#include "tools/AM_RenderPlan.h"

#include <xmmintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace AM_FactoryMeasure {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kLeadInFrames = static_cast<int>(0.5f * kRate);
constexpr int kQuietFrames = static_cast<int>(0.1f * kRate);
constexpr int kSilentVoiceFrames = static_cast<int>(1.0f * kRate);  // a voice this long silent is not heard
// Counted from the note-on, so the hold is included. The limit is tested between blocks, so a hit
// can run over it by less than one block.
constexpr int kMaxHitFrames = static_cast<int>(12.0f * kRate);
constexpr float kSilence = 1.0e-5f;  // -100 dBFS

// Flush-to-zero and denormals-are-zero for a scope, as hosts run their audio.
class HostFloatingPoint {
public:
    // 0x8000 is flush-to-zero and 0x0040 denormals-are-zero in the SSE control register. Or-ing
    // them in keeps the rounding mode and exception masks. The register belongs to the thread, so
    // only code run on this thread is affected.
    HostFloatingPoint() : saved(_mm_getcsr()) { _mm_setcsr(saved | 0x8040u); }
    ~HostFloatingPoint() { _mm_setcsr(saved); }
    // A copy would restore the register a second time, at the end of the wrong scope.
    HostFloatingPoint(const HostFloatingPoint&) = delete;
    HostFloatingPoint& operator=(const HostFloatingPoint&) = delete;

private:
    unsigned saved;
};

// One product instance played like a host plays it: events queued with
// their offsets, host blocks rendered into `out`.
class Session {
public:
    // Builds the instance, sets its rate, then loads the patch. On false, `error` holds the reason
    // and the Session must not be played.
    bool open(std::string_view patchText, std::string& error)
    {
        instance = std::make_unique<Drumkrake_AudioMan>(kDrumkrakePluginId);
        instance->createCoreObjects();
        if (!instance->isProductInstance() || instance->getInitState() != AM_AudioMan::kReady) {
            error = "the product instance could not be built";
            return false;
        }
        // The engine keeps the rate in five forms; they must agree, and all are written before
        // resetProcessing runs.
        EngineData& engine = *instance->getEngineData();
        engine.sampleRate = kRate;
        engine.inverseSampleRate = 1.0f / kRate;
        engine.sampleRateDouble = kRate;
        engine.secondsPerSample = 1.0 / kRate;
        engine.sampleRateInt = static_cast<std::int32_t>(kRate);
        instance->resetProcessing();
        // Stays null when the circuit is not found or is of another type; soundingVoices then
        // reports 0 and silence alone ends a hit. The Session does not own it.
        voices = dynamic_cast<AM_VoiceCircuit*>(AM_AudioObject::findByShortName(instance->getMainCircuit(), "VCC"));
        // The memory loader takes any text as a (possibly empty) patch; the
        // file loader's rule decides what is one: a "#AM=" header line.
        if (patchText.find("#AM=") == std::string_view::npos) {
            error = "not a patch (no \"#AM=\" line)";
            return false;
        }
        if (!instance->loadPatchFromMemory(patchText.data(), static_cast<std::int32_t>(patchText.size()), 0)) {
            error = "the patch text does not load";
            return false;
        }
        return true;
    }
    ~Session()
    {
        // Runs before the members are destroyed, so shutdown begins while the instance is still
        // whole. The test covers a Session that was never opened.
        if (instance)
            instance->beginShutdown();
    }
    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Only queues the event; it takes effect in the next block, `offset` frames in. Velocity 0
    // serves as the note-off.
    void note(int key, int velocity, int offset)
    {
        instance->addMidiEvent(AM_MidiEvent::kNote, 0, offset, static_cast<float>(key), static_cast<float>(velocity));
    }

    // One host block of at most kBlockFrames frames.
    void block(int frames)
    {
        EngineData& engine = *instance->getEngineData();
        engine.frameCount = static_cast<std::uint32_t>(frames);
        engine.inputChannels[0] = engine.inputChannels[1] = nullptr;
        engine.outputChannels[0] = left.data();
        engine.outputChannels[1] = right.data();
        instance->processBlock();
        for (int i = 0; i < frames; ++i) {
            // Sticky: one infinite or NaN sample leaves it false for the rest of the session.
            finite = finite && std::isfinite(left[i]) && std::isfinite(right[i]);
            const bool loud = std::fabs(left[i]) > kSilence || std::fabs(right[i]) > kSilence;
            // Length of the current run of quiet frames, carried across blocks and hits. A NaN
            // compares as not loud, so it counts as quiet and cannot keep a render going.
            quiet = loud ? 0 : quiet + 1;
        }
        out.left.insert(out.left.end(), left.begin(), left.begin() + frames);
        out.right.insert(out.right.end(), right.begin(), right.begin() + frames);
    }

    void render(int frames)
    {
        for (; frames > 0; frames -= kBlockFrames)
            block(std::min(frames, kBlockFrames));
    }

    // Blocks until the output has been silent for kQuietFrames with every
    // voice stopped, or for kSilentVoiceFrames, or `limit` frames of out are reached.
    void renderUntilSilent(std::size_t limit)
    {
        // With voices still sounding, a gap between 0.1 and 1 second does not end the render, so a
        // sound with a pause in it is kept whole.
        while (out.left.size() < limit && quiet < kSilentVoiceFrames && (quiet < kQuietFrames || soundingVoices() > 0))
            block(kBlockFrames);
    }

    // A note at `key` held `holdSeconds`, rendered until silent; the frames
    // [first, second) of out.
    std::pair<std::size_t, std::size_t> hit(int key, int velocity, float holdSeconds)
    {
        const std::size_t start = out.left.size();
        note(key, velocity, 0);
        // Rounds the hold down to whole blocks, so the note-off falls on a block start. A hold
        // shorter than one block renders nothing here, and both events land in the same block.
        render(static_cast<int>(holdSeconds * kRate) / kBlockFrames * kBlockFrames);
        note(key, 0, 0);
        // Rendered unconditionally so the note-off is taken in. Were the output already silent
        // long enough, the loop below would not run and the event would wait for the next hit.
        block(kBlockFrames);
        renderUntilSilent(start + kMaxHitFrames);
        // Indices rather than pointers, since `out` reallocates as later hits are added.
        return {start, out.left.size()};
    }

    int soundingVoices() const { return voices != nullptr ? voices->getVoiceCircuitData()->soundingVoices : 0; }

    std::unique_ptr<Drumkrake_AudioMan> instance;
    AM_VoiceCircuit* voices = nullptr;
    Stereo out;
    bool finite = true;

private:
    std::array<float, kBlockFrames> left{};
    std::array<float, kBlockFrames> right{};
    int quiet = 0;
};

// `to` and `from` must be different objects, because inserting a vector's own range into itself is
// not allowed.
void append(Stereo& to, const Stereo& from, std::pair<std::size_t, std::size_t> range)
{
    to.left.insert(to.left.end(), from.left.begin() + static_cast<std::ptrdiff_t>(range.first),
                   from.left.begin() + static_cast<std::ptrdiff_t>(range.second));
    to.right.insert(to.right.end(), from.right.begin() + static_cast<std::ptrdiff_t>(range.first),
                    from.right.begin() + static_cast<std::ptrdiff_t>(range.second));
}

} // namespace

std::optional<Stereo> toolRender(std::string_view patchText, bool held, std::string& error)
{
    // The tool's defaults, its pattern and its plan of the notes.
    const AM_Render::Options options;
    std::vector<AM_Render::NoteSpec> notes;
    AM_Render::patternNotes(options.pattern, notes);
    const AM_Render::Timing timing = AM_Render::timingOf(options, notes);
    const AM_Render::Plan plan = AM_Render::planNotes(notes, timing, held);

    // A fresh instance, as the tool's CLAP host makes it: the preset loaded,
    // offline rendering, activated at the tool's rate and block size.
    std::unique_ptr<AM_PluginAdapterCore> core = AM_PluginAdapterCore::create(
        kDrumkrakePluginId, AM_PluginAdapterCore::Format::Clap, "drumkrake-render", nullptr, nullptr);
    if (!core) {
        error = "the product instance could not be built";
        return std::nullopt;
    }
    if (patchText.find("#AM=") == std::string_view::npos || !core->loadState(patchText.data(), patchText.size())) {
        error = "the patch text does not load";
        return std::nullopt;
    }
    core->setRenderMode(AM_RenderOffline);
    if (!core->activate(options.sampleRate, options.blockFrames)) {
        error = "the instance does not activate";
        return std::nullopt;
    }
    const std::uint32_t latency = core->latency();
    // Renders the latency on top of the pattern and cuts it from the front, so the result holds
    // exactly timing.frames frames.
    const std::uint64_t total = timing.frames + latency;
    std::vector<float> left(options.blockFrames), right(options.blockFrames);
    float* outputs[2] = {left.data(), right.data()};
    AM_AdapterTransport transport;
    transport.hasTempo = transport.hasTimeSignature = transport.hasPosition = transport.playing = true;
    transport.tempoBpm = options.tempo;
    AM_AdapterBlock block;
    block.outputs = outputs;
    block.outputCount = 2;
    // The block keeps a pointer, so the position written to `transport` in the loop reaches the
    // core without setting it again.
    block.transport = &transport;
    Stereo out;
    std::size_t next = 0;
    for (std::uint64_t done = 0; done < total;) {
        const auto frames = static_cast<std::uint32_t>(std::min<std::uint64_t>(options.blockFrames, total - done));
        // Sends the events that fall inside this block, relying on a timeline in ascending frame
        // order. With done at 512, an event at frame 600 gets offset 88.
        for (; next < plan.timeline.size() && plan.timeline[next].frame < done + frames; ++next) {
            const AM_Render::TimedNote& timed = plan.timeline[next];
            const auto offset = static_cast<std::uint32_t>(timed.frame - done);
            if (timed.on)
                core->addNoteOn(0, timed.key, timed.velocity / 127.0, offset);
            else
                core->addNoteOff(0, timed.key, offset);
        }
        const double beats = static_cast<double>(done) / timing.framesPerBeat;
        transport.songPositionBeats = beats;
        // Bars of four beats: at beat 9.5 the bar started at 8.
        transport.barStartBeats = std::floor(beats / 4.0) * 4.0;
        block.frames = frames;
        core->processBlock(block);
        // Latency may span blocks. With blocks of 256 and a latency of 300, the first block is
        // skipped whole, the second loses 44 frames and later ones lose none.
        const std::uint32_t skip = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(frames, done < latency ? latency - done : 0));
        out.left.insert(out.left.end(), left.begin() + skip, left.begin() + frames);
        out.right.insert(out.right.end(), right.begin() + skip, right.begin() + frames);
        done += frames;
        if (core->hasDeferredWork())
            core->runDeferredWork();
    }
    core->deactivate();
    return out;
}

// "Kick:Deep,Dry" gives "Kick"; text without a separator comes back whole. The result is a view
// into the caller's text.
std::string_view mainKind(std::string_view categories) noexcept
{
    const std::size_t end = categories.find_first_of(":,");
    return categories.substr(0, end);
}

// Exact and case-sensitive, so it expects a kind as mainKind cuts it out.
bool isDrumKind(std::string_view kind) noexcept
{
    for (std::string_view drum : {"Kick", "Snare", "Clap", "Hi-Hat", "Cymbal", "Tom", "Percussion"}) {
        if (kind == drum)
            return true;
    }
    return false;
}

bool velocityShapesTone(std::string_view kind) noexcept
{
    return kind == "Kick" || kind == "Snare" || kind == "Hi-Hat";
}

// Taken by value because sorting reorders it. 1, 2, 3 and 10 give 2.5; an empty list gives 0.
float median(std::vector<float> values)
{
    if (values.empty())
        return 0.0f;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : 0.5f * (values[middle - 1] + values[middle]);
}

bool mustBeHeld(std::string_view usage) noexcept
{
    return AM_Render::usageAsksToHold(usage);
}

// The floor meets the formula at 1e-20, which is -200 dB, so silence gives a finite figure.
float powerDb(double power) noexcept
{
    return power > 1.0e-20 ? static_cast<float>(10.0 * std::log10(power)) : -200.0f;
}

Hit analyseHit(const Stereo& sound, std::size_t from, std::size_t to)
{
    Hit hit;
    // A range past the end is cut to the shorter channel; an empty one returns a default Hit.
    to = std::min({to, sound.left.size(), sound.right.size()});
    if (from >= to)
        return hit;
    const std::size_t frames = to - from;
    // Power of both channels per frame, as a running sum.
    std::vector<double> sum(frames + 1, 0.0);
    float peak = 0.0f;
    for (std::size_t i = 0; i < frames; ++i) {
        const double l = sound.left[from + i];
        const double r = sound.right[from + i];
        // sum[b] - sum[a] is the energy of frames a up to b, so each window below costs one
        // subtraction.
        sum[i + 1] = sum[i] + 0.5 * (l * l + r * r);
        peak = std::max({peak, std::fabs(sound.left[from + i]), std::fabs(sound.right[from + i])});
    }
    hit.peakDb = peak > 0.0f ? 20.0f * std::log10(peak) : -200.0f;
    double loudest = 0.0;
    const std::size_t window = kLoudestWindowFrames;
    if (frames <= window) {
        loudest = sum[frames];
    } else {
        for (std::size_t i = 0; i + window <= frames; ++i)
            loudest = std::max(loudest, sum[i + window] - sum[i]);
    }
    // A sound shorter than the window is still divided by the full window: steady power lasting a
    // quarter of it reads 6 dB lower.
    hit.loudestDb = powerDb(loudest / static_cast<double>(window));
    hit.energyDb = powerDb(sum[frames] / kRate);
    // Searches backwards for the last frame within 60 dB of the peak. Without the peak test,
    // silence would match at once, as its threshold is 0.
    for (std::size_t i = frames; peak > 0.0f && i-- > 0;) {
        if (std::fabs(sound.left[from + i]) >= peak * 1.0e-3f || std::fabs(sound.right[from + i]) >= peak * 1.0e-3f) {
            hit.lengthSeconds = static_cast<float>(i) / kRate;
            break;
        }
    }

    // Spectrum of the onset: flat, then a half-Hann taper over the last quarter.
    AM_FFT fft(kSpectrumFrames);
    std::vector<float> frame(kSpectrumFrames);
    std::vector<AM_FFT::Complex> bins(static_cast<std::size_t>(fft.getBinCount()));
    hit.spectrum.assign(bins.size(), 0.0f);
    constexpr int kTaper = kSpectrumFrames / 4;
    // Adds the channels' power, not their samples, so opposite phases do not cancel.
    for (const std::vector<float>* channel : {&sound.left, &sound.right}) {
        for (int i = 0; i < kSpectrumFrames; ++i) {
            const std::size_t at = from + static_cast<std::size_t>(i);
            // Zeros after `to` keep the next hit in the buffer out of this spectrum.
            const float x = at < to ? (*channel)[at] : 0.0f;
            const int intoTaper = i - (kSpectrumFrames - kTaper);
            const double gain = intoTaper < 0 ? 1.0 : 0.5 * (1.0 + std::cos(kPi * intoTaper / kTaper));
            frame[static_cast<std::size_t>(i)] = static_cast<float>(x * gain);
        }
        fft.forward(frame.data(), bins.data());
        for (std::size_t b = 0; b < bins.size(); ++b)
            hit.spectrum[b] += bins[b].real * bins[b].real + bins[b].imag * bins[b].imag;
    }
    double weighted = 0.0;
    double total = 0.0;
    // Starts at bin 1 to leave out the constant offset. Equal power in bins 10 and 30 gives a
    // centroid at bin 20.
    for (std::size_t b = 1; b < hit.spectrum.size(); ++b) {
        weighted += static_cast<double>(b) * hit.spectrum[b];
        total += hit.spectrum[b];
    }
    hit.centroidHz = total > 0.0 ? static_cast<float>(weighted / total * kRate / kSpectrumFrames) : 0.0f;
    return hit;
}

float bandShareDb(const std::vector<float>& spectrum, float lowHz, float highHz) noexcept
{
    double band = 0.0;
    double total = 0.0;
    for (std::size_t b = 1; b < spectrum.size(); ++b) {
        const float hz = static_cast<float>(b) * kRate / kSpectrumFrames;
        total += spectrum[b];
        // Half-open, so neighbouring bands never share a bin. A band with half the power gives
        // about -3 dB.
        if (hz >= lowHz && hz < highHz)
            band += spectrum[b];
    }
    return total > 0.0 && band > 0.0 ? static_cast<float>(10.0 * std::log10(band / total)) : -200.0f;
}

// Returns the largest rise in an octave's share of the power from soft to hard. Shares are
// relative, so a mere level change gives 0.
float toneChangeDb(const Hit& hard, const Hit& soft) noexcept
{
    float change = 0.0f;
    bool any = false;
    for (float low = kToneBandLowestHz; low < kRate / 2.0f; low *= 2.0f) {
        const float high = low * 2.0f;
        // Compares the octave's geometric centre: with a soft centroid of 1000 Hz, a band from 700
        // (centre 990) is skipped and one from 800 (centre 1131) counts.
        if (low * std::sqrt(2.0f) < soft.centroidHz)
            continue;
        const float share = bandShareDb(hard.spectrum, low, high);
        if (share < kToneBandMinShareDb)
            continue;
        const float delta = share - bandShareDb(soft.spectrum, low, high);
        // `any` lets the first band set a negative result, which starting from 0 would hide.
        change = any ? std::max(change, delta) : delta;
        any = true;
    }
    return change;
}

std::optional<Figures> measure(std::string_view patchText, int key, bool held, std::string& error,
                               Stereo* renders)
{
    // Declared before the session, so it outlasts it and covers toolRender too.
    const HostFloatingPoint floatingPoint;
    Session session;
    if (!session.open(patchText, error))
        return std::nullopt;
    const float hold = held ? kHeldNoteSeconds : kShortNoteSeconds;
    session.render(kLeadInFrames);
    // This hit's range is dropped, so the measured hard hit follows an earlier hit, as the soft
    // one does.
    session.hit(key, kHardVelocity, hold);
    const auto hard = session.hit(key, kHardVelocity, hold);
    const auto soft = session.hit(key, kSoftVelocity, hold);
    // A held patch already had the long hold in `hard`, so that range is reused.
    const auto longNote = held ? hard : session.hit(key, kHardVelocity, kHeldNoteSeconds);
    std::optional<Stereo> pattern = toolRender(patchText, held, error);
    if (!pattern)
        return std::nullopt;

    Figures figures;
    figures.hard = analyseHit(session.out, hard.first, hard.second);
    figures.soft = analyseHit(session.out, soft.first, soft.second);
    figures.longNote = analyseHit(session.out, longNote.first, longNote.second);
    figures.spanDb = figures.hard.loudestDb - figures.soft.loudestDb;
    figures.toneDb = toneChangeDb(figures.hard, figures.soft);
    figures.patternPeakDb = analyseHit(*pattern, 0, pattern->left.size()).peakDb;
    figures.finite = session.finite;
    figures.hardFrames = hard.second - hard.first;
    figures.softFrames = soft.second - soft.first;
    figures.patternFrames = pattern->left.size();
    // Replaces the caller's content with hard, soft and pattern, without gaps; the three frame
    // counts above tell where each begins. On failure `renders` is left untouched.
    if (renders != nullptr) {
        *renders = {};
        append(*renders, session.out, hard);
        append(*renders, session.out, soft);
        append(*renders, *pattern, {0, pattern->left.size()});
    }
    return figures;
}

} // namespace AM_FactoryMeasure
