// drumkrake-render: renders notes through the built instrument's CLAP entry
// (dlopen of the .clap file, as a host loads it) into a WAV file, offline.
// `drumkrake-render --help` describes the options, the patterns and the exit
// status (AM_RenderOptions.cpp holds the command line).
//
// A render, step by step: plan the notes (before anything is loaded, so a
// render that no note falls inside is refused at once), read the preset
// files, open the WAV file, load the module and its instruments (one, or one
// per --part of a kit), load their presets, activate, render block by block
// (the instruments' outputs summed) straight into the file, tear the module
// down, finish the file, report. Under --quiet the module's standard output
// and error are set aside from its load to its unload.

#include "AM_CLAP/AM_ClapAbi.h"
#include "AM_CLAP/AM_ClapExtensions.h"
#include "presets/AM_Parser.h"
#include "tools/AM_RenderFiles.h"
#include "tools/AM_RenderOptions.h"
#include "tools/AM_RenderPlan.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#ifndef AM_DEFAULT_CLAP_PATH
#define AM_DEFAULT_CLAP_PATH "Drumkrake.clap"
#endif

namespace {

using namespace AM_Clap;
using AM_Render::NoteSpec;
using AM_Render::Options;
using AM_Render::TimedNote;

// The most note-ons a render plays (a short --loop over an hour at a fast
// tempo could otherwise ask for billions).
constexpr std::uint64_t kMaxNotes = 4'000'000;

// ---------------------------------------------------------------- console

// Where the tool's own lines go: standard output and error, or under --quiet
// copies of them made before the module's output is redirected.
struct Console {
    std::FILE* out = stdout;
    std::FILE* err = stderr;
};
Console console;

[[gnu::format(printf, 1, 2)]] void fail(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    std::fputs("drumkrake-render: ", console.err);
    std::vfprintf(console.err, format, arguments);
    std::fputc('\n', console.err);
    va_end(arguments);
}

[[gnu::format(printf, 1, 2)]] void warn(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    std::fputs("drumkrake-render: warning: ", console.err);
    std::vfprintf(console.err, format, arguments);
    std::fputc('\n', console.err);
    va_end(arguments);
}

// [main] Makes the console's copies of standard output and error, so that
// the tool still speaks while the module's output is redirected.
void keepConsole()
{
    const int out = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
    const int err = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
    std::FILE* outFile = out >= 0 ? ::fdopen(out, "w") : nullptr;
    std::FILE* errFile = err >= 0 ? ::fdopen(err, "w") : nullptr;
    if (outFile != nullptr)
        console.out = outFile;
    if (errFile != nullptr) {
        std::setvbuf(errFile, nullptr, _IONBF, 0);
        console.err = errFile;
    }
}

// [main] Points standard output and error (where the module's logger and
// readers write their diagnostic lines) at an unnamed temporary file while it
// lives, then restores them. A render that fails shows what was kept there.
class ModuleOutputMute {
public:
    explicit ModuleOutputMute(bool active)
    {
        if (!active)
            return;
        const char* folder = std::getenv("TMPDIR");
        std::string pattern = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") +
                              "/drumkrake-render-XXXXXX";
        sink = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (sink < 0)
            sink = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        else
            ::unlink(pattern.c_str());
        if (sink < 0)
            return;
        std::fflush(stdout);
        std::fflush(stderr);
        for (int fd = 1; fd <= 2; ++fd) {
            saved[fd - 1] = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
            if (saved[fd - 1] >= 0)
                ::dup2(sink, fd);
        }
    }
    ~ModuleOutputMute()
    {
        std::fflush(stdout);
        std::fflush(stderr);
        for (int fd = 1; fd <= 2; ++fd) {
            if (saved[fd - 1] >= 0) {
                ::dup2(saved[fd - 1], fd);
                ::close(saved[fd - 1]);
            }
        }
        if (sink >= 0) {
            if (failed)
                replay();
            ::close(sink);
        }
    }
    ModuleOutputMute(const ModuleOutputMute&) = delete;
    ModuleOutputMute& operator=(const ModuleOutputMute&) = delete;

    /// [main] The render failed: the kept lines are shown when output returns.
    void renderFailed() { failed = true; }

private:
    // The first 64 KB of what the module wrote, after the tool's own lines.
    void replay() const
    {
        std::fflush(stdout);
        char buffer[4096];
        off_t offset = 0;
        for (ssize_t got; offset < 65536 && (got = ::pread(sink, buffer, sizeof buffer, offset)) > 0; offset += got)
            std::fwrite(buffer, 1, size_t(got), console.err);
    }

    int sink = -1;
    int saved[2] = {-1, -1};
    bool failed = false;
};

// The temporary WAV file an interrupted render leaves behind can be
// gigabytes: SIGINT, SIGTERM and SIGHUP remove it before the tool ends.
char interruptedFile[4096];

extern "C" void removeInterruptedFile(int signalNumber)
{
    if (interruptedFile[0] != '\0')
        ::unlink(interruptedFile);  // async-signal-safe
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

// [main] From now on an interrupt removes `path` (empty: nothing).
void removeOnInterrupt(const std::string& path)
{
    if (path.size() >= sizeof interruptedFile)
        return;
    sigset_t all, previous;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &previous);
    std::memcpy(interruptedFile, path.c_str(), path.size() + 1);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction action {};
        action.sa_handler = path.empty() ? SIG_DFL : removeInterruptedFile;
        sigemptyset(&action.sa_mask);
        ::sigaction(signalNumber, &action, nullptr);
    }
}

std::string absolutePath(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    char* cwd = getcwd(nullptr, 0);
    std::string result = cwd != nullptr ? std::string(cwd) + "/" + path : path;
    std::free(cwd);
    return result;
}

// ---------------------------------------------------------------- host side

struct RenderHost {
    Host host{};
    std::atomic<bool> callbackRequested{false};
    bool timerRegistered = false;
    Id timerId = 1;
    // What the instrument's preset-load said about a failed load.
    std::string loadReport;

    RenderHost()
    {
        host.clapVersion = kVersion;
        host.hostData = this;
        host.name = "drumkrake-render";
        host.vendor = "tarvo";
        host.url = "";
        host.version = "1.0";
        host.getExtension = &RenderHost::extension;
        host.requestRestart = [](const Host*) {};
        host.requestProcess = [](const Host*) {};
        host.requestCallback = [](const Host* h) { self(h)->callbackRequested = true; };
    }

    static RenderHost* self(const Host* h) { return static_cast<RenderHost*>(h->hostData); }

    static const void* extension(const Host*, const char* id)
    {
        static const HostTimerSupport timers = {
            [](const Host* h, uint32_t, Id* timer) {
                if (timer == nullptr || self(h)->timerRegistered)
                    return false;
                self(h)->timerRegistered = true;
                *timer = self(h)->timerId;
                return true;
            },
            [](const Host* h, Id) {
                self(h)->timerRegistered = false;
                return true;
            },
        };
        // What the instrument tells its host is shown even under --quiet:
        // it is the instrument's report about this render (a preset's load
        // report among it), not the module's diagnostic output.
        static const HostLog log = {[](const Host*, int32_t severity, const char* message) {
            if (severity >= kLogWarning && message != nullptr)
                std::fprintf(console.err, "plug-in: %s\n", message);
        }};
        static const HostPresetLoad presetLoad = {
            [](const Host* h, uint32_t, const char*, const char*, int32_t osError, const char* message) {
                std::string& report = self(h)->loadReport;
                report = message != nullptr ? message : "";
                if (osError != 0)
                    report += std::string(report.empty() ? "" : ": ") + std::strerror(osError);
            },
            [](const Host*, uint32_t, const char*, const char*) {},
        };
        if (id == nullptr)
            return nullptr;
        if (std::strcmp(id, kExtTimerSupport) == 0)
            return &timers;
        if (std::strcmp(id, kExtLog) == 0)
            return &log;
        if (std::strcmp(id, kExtPresetLoad) == 0 || std::strcmp(id, kExtPresetLoadCompat) == 0)
            return &presetLoad;
        return nullptr;
    }
};

struct EventBuffer {
    InputEvents in{};
    std::vector<EventNote> events;

    EventBuffer()
    {
        in.context = this;
        in.size = [](const InputEvents* list) {
            return uint32_t(static_cast<const EventBuffer*>(list->context)->events.size());
        };
        in.get = [](const InputEvents* list, uint32_t index) -> const EventHeader* {
            const auto* buffer = static_cast<const EventBuffer*>(list->context);
            return index < buffer->events.size() ? &buffer->events[index].header : nullptr;
        };
    }
};

// What one instrument of the render plays: its preset and its notes.
struct Track {
    std::string presetPath;  // empty: the default patch
    std::string presetBytes;
    AM_Render::Plan plan;
};
using Tracks = std::vector<Track>;

// The loaded module: its file and its started entry, closed last.
struct Module {
    void* handle = nullptr;
    const PluginEntry* entry = nullptr;
    bool entryStarted = false;
    const PluginFactory* factory = nullptr;
    const char* pluginId = nullptr;

    Module() = default;
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;
    ~Module()
    {
        if (entryStarted)
            entry->deinit();
        if (handle != nullptr)
            dlclose(handle);
    }
};

// One instrument of the module with its host record, its preset and its
// notes; torn down in reverse order on every path out of the render.
struct Instrument {
    RenderHost host;
    const Plugin* plugin = nullptr;
    bool active = false;
    bool processing = false;
    const PluginState* state = nullptr;
    const PluginPresetLoad* presetLoad = nullptr;
    const PluginRender* render = nullptr;
    const PluginLatency* latency = nullptr;
    const PluginTimerSupport* timers = nullptr;

    const Track* track = nullptr;
    size_t nextEvent = 0;
    std::vector<float> left, right;

    Instrument() = default;
    Instrument(const Instrument&) = delete;
    Instrument& operator=(const Instrument&) = delete;
    ~Instrument()
    {
        if (processing)
            plugin->stopProcessing(plugin);
        if (active)
            plugin->deactivate(plugin);
        if (plugin != nullptr)
            plugin->destroy(plugin);
    }

    // [main] The host's main thread gets a turn between blocks: callbacks
    // the instrument asked for, and its timer when `tick`.
    void mainThreadTurn(bool tick)
    {
        if (host.callbackRequested.exchange(false))
            plugin->onMainThread(plugin);
        if (tick && host.timerRegistered && timers != nullptr)
            timers->onTimer(plugin, host.timerId);
    }
};

using Instruments = std::vector<std::unique_ptr<Instrument>>;

// ---------------------------------------------------------------- steps

// The notes an instrument of the render plays: all, or those of its part's key.
std::vector<NoteSpec> notesOf(const Options& options, const std::vector<NoteSpec>& notes, size_t instrument)
{
    return options.parts.empty() ? notes : AM_Render::notesOnKey(notes, options.parts[instrument].key);
}

// Step 1: the render's length and every instrument's notes in frames. False
// (exit 2) for a render too long for a WAV file or with too many notes. The
// plans are those of sounds that are not held; step 2 plans again the
// instruments whose preset asks for the key to be held.
bool planRender(const Options& options, const std::vector<NoteSpec>& notes, Tracks& tracks,
                AM_Render::Timing& timing)
{
    timing = AM_Render::timingOf(options, notes);
    if (timing.frames > AM_Render::maxWavFrames(options.pcm16)) {
        const bool pcm16Fits = timing.frames <= AM_Render::maxWavFrames(true);
        fail("--length %g at --rate %u makes %.2f GB of samples, and a WAV file holds at most 4 GB: shorten "
             "--length%s",
             options.lengthSeconds, options.sampleRate,
             double(timing.frames) * (options.pcm16 ? 4.0 : 8.0) / double(1u << 30),
             pcm16Fits ? ", lower --rate or add --pcm16" : " or lower --rate");
        return false;
    }
    const double loops = std::ceil(double(timing.frames) / (timing.loopBeats * timing.framesPerBeat));
    if (loops * double(notes.size()) > double(kMaxNotes)) {
        fail("the render would play about %.0f notes, more than the %llu the tool takes: shorten --length or "
             "lengthen --loop", loops * double(notes.size()), static_cast<unsigned long long>(kMaxNotes));
        return false;
    }
    for (size_t i = 0; i < tracks.size(); ++i)
        tracks[i].plan = AM_Render::planNotes(notesOf(options, notes, i), timing, false);
    return true;
}

// Notes of the whole render: struck, and of the list never struck.
AM_Render::Plan countNotes(const Tracks& tracks)
{
    AM_Render::Plan all;
    for (const Track& track : tracks) {
        all.noteOns += track.plan.noteOns;
        all.notesPlayed += track.plan.notesPlayed;
        all.notesAfterTheEnd += track.plan.notesAfterTheEnd;
    }
    return all;
}

// After planning: a render that no note falls inside is refused (exit 2);
// notes of a --notes list after the end are warned about.
bool checkPlan(const Options& options, const std::vector<NoteSpec>& notes, const AM_Render::Timing& timing,
               const Tracks& tracks)
{
    const AM_Render::Plan all = countNotes(tracks);
    const double seconds = double(timing.frames) / options.sampleRate;
    if (all.noteOns == 0) {
        double first = notes.front().beat;
        for (const NoteSpec& note : notes)
            first = std::min(first, note.beat);
        fail("no note falls inside the render: the first starts at beat %g (%.2f s at %g BPM), after the end of "
             "its %.2f s; lengthen --length or move the notes",
             first, first * 60.0 / options.tempo, options.tempo, seconds);
        return false;
    }
    const size_t neverPlayed = all.notesAfterTheEnd;
    const size_t listed = all.notesPlayed + all.notesAfterTheEnd;
    if (!options.notes.empty() && neverPlayed > 0)
        warn("%zu of the %zu notes %s after the end of the %.2f s render and %s not played", neverPlayed, listed,
             neverPlayed == 1 ? "starts" : "start", seconds, neverPlayed == 1 ? "is" : "are");
    return true;
}

// Step 2: the preset files' bytes, read safely before the module sees the
// paths (its own reader then opens files known to be regular), and the plans
// of the instruments whose preset's usage asks for the key to be held.
bool readPresets(const Options& options, const std::vector<NoteSpec>& notes, const AM_Render::Timing& timing,
                 Tracks& tracks)
{
    for (size_t i = 0; i < tracks.size(); ++i) {
        Track& instrument = tracks[i];
        const std::string& given = options.parts.empty() ? options.preset : options.parts[i].preset;
        if (given.empty())
            continue;
        instrument.presetPath = absolutePath(given);
        std::string problem;
        if (!AM_Render::readPresetFile(instrument.presetPath, instrument.presetBytes, problem)) {
            if (options.parts.empty())
                fail("--preset %s: %s", instrument.presetPath.c_str(), problem.c_str());
            else
                fail("--part %d:%s: %s", options.parts[i].key, instrument.presetPath.c_str(), problem.c_str());
            return false;
        }
        AM_Parser::MetaDelegate meta;
        AM_Parser::walkMetaBlock(instrument.presetBytes, meta);
        if (AM_Render::usageAsksToHold(meta.usage))
            instrument.plan = AM_Render::planNotes(notesOf(options, notes, i), timing, true);
    }
    return true;
}

// Step 3: the module and its factory's first instrument.
bool openModule(const std::string& file, Module& module)
{
    // A bare file name would send dlopen searching the library path.
    const std::string path = absolutePath(file);
    module.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module.handle == nullptr) {
        fail("--plugin %s: cannot load the module: %s", path.c_str(), dlerror());
        return false;
    }
    module.entry = static_cast<const PluginEntry*>(dlsym(module.handle, "clap_entry"));
    if (module.entry == nullptr || !isCompatible(module.entry->clapVersion) || !module.entry->init(path.c_str())) {
        fail("--plugin %s: the module has no usable clap_entry", path.c_str());
        return false;
    }
    module.entryStarted = true;
    module.factory = static_cast<const PluginFactory*>(module.entry->getFactory(kPluginFactoryId));
    const PluginDescriptor* descriptor = module.factory != nullptr && module.factory->getPluginCount(module.factory) > 0
                                             ? module.factory->getPluginDescriptor(module.factory, 0)
                                             : nullptr;
    module.pluginId = descriptor != nullptr ? descriptor->id : nullptr;
    if (module.pluginId == nullptr) {
        fail("--plugin %s: the module offers no instrument", path.c_str());
        return false;
    }
    return true;
}

// Step 3 for each instrument: a fresh instance of the module's instrument
// and its extensions.
bool createInstrument(const Module& module, const std::string& file, Instrument& instrument)
{
    instrument.plugin = module.factory->createPlugin(module.factory, &instrument.host.host, module.pluginId);
    if (instrument.plugin == nullptr || !instrument.plugin->init(instrument.plugin)) {
        fail("--plugin %s: the module offers no instrument that starts", absolutePath(file).c_str());
        return false;
    }
    const Plugin* plugin = instrument.plugin;
    instrument.state = static_cast<const PluginState*>(plugin->getExtension(plugin, kExtState));
    instrument.presetLoad = static_cast<const PluginPresetLoad*>(plugin->getExtension(plugin, kExtPresetLoad));
    instrument.render = static_cast<const PluginRender*>(plugin->getExtension(plugin, kExtRender));
    instrument.latency = static_cast<const PluginLatency*>(plugin->getExtension(plugin, kExtLatency));
    instrument.timers = static_cast<const PluginTimerSupport*>(plugin->getExtension(plugin, kExtTimerSupport));
    return true;
}

bool hasPresetExtension(const std::string& path)
{
    for (const char* extension : {".z2o", ".fxp", ".nksf", ".nksfx"}) {
        const size_t length = std::strlen(extension);
        if (path.size() > length && path.compare(path.size() - length, length, extension) == 0)
            return true;
    }
    return false;
}

bool loadStateText(const Instrument& instrument, const std::string& text)
{
    struct Reader {
        const std::string* text;
        size_t position;
    } reader{&text, 0};
    IStream stream{&reader, [](const IStream* s, void* buffer, uint64_t size) -> int64_t {
                       auto* r = static_cast<Reader*>(s->context);
                       const uint64_t n = std::min<uint64_t>(size, r->text->size() - r->position);
                       std::memcpy(buffer, r->text->data() + r->position, n);
                       r->position += n;
                       return int64_t(n);
                   }};
    return instrument.state->load(instrument.plugin, &stream);
}

// Step 4: the preset, through preset-load for the preset file types and as a
// patch text (the state a host would restore) for any other file.
bool loadPreset(const Instrument& instrument)
{
    const std::string& path = instrument.track->presetPath;
    const std::string& bytes = instrument.track->presetBytes;
    const bool byPresetLoad = instrument.presetLoad != nullptr && hasPresetExtension(path);
    bool loaded = false;
    if (byPresetLoad)
        loaded = instrument.presetLoad->fromLocation(instrument.plugin, kPresetLocationFile, path.c_str(), nullptr);
    else if (instrument.state != nullptr)
        loaded = loadStateText(instrument, bytes);
    for (const std::string& sign : AM_Render::patchTextWarnings(bytes))
        warn("the preset %s %s%s", path.c_str(), sign.c_str(), loaded ? "; the instrument loaded what it holds" : "");
    const std::string& report = instrument.host.loadReport;
    if (!loaded && byPresetLoad)
        fail("the instrument did not load the preset %s%s%s", path.c_str(), report.empty() ? "" : ": ",
             report.c_str());
    else if (!loaded)
        fail("the instrument did not take %s as a patch text (a name without the preset extensions .z2o, .fxp, "
             ".nksf and .nksfx is loaded as the patch text of a saved state)",
             path.c_str());
    return loaded;
}

// Step 5: offline rendering at the command line's rate and block size.
bool activate(Instrument& instrument, const Options& options, uint32_t& latency)
{
    const Plugin* plugin = instrument.plugin;
    if (instrument.render != nullptr)
        instrument.render->set(plugin, kRenderOffline);
    instrument.active = plugin->activate(plugin, options.sampleRate, 1, options.blockFrames);
    instrument.processing = instrument.active && plugin->startProcessing(plugin);
    if (!instrument.processing) {
        fail("the instrument refused to render at %u Hz in blocks of %u frames", options.sampleRate,
             options.blockFrames);
        return false;
    }
    latency = instrument.latency != nullptr ? instrument.latency->get(plugin) : 0;
    instrument.left.assign(options.blockFrames, 0.0f);
    instrument.right.assign(options.blockFrames, 0.0f);
    return true;
}

// Peak and problems of the rendered samples.
struct Levels {
    float peak = 0.0f;
    uint64_t aboveFullScale = 0;
    uint64_t notFinite = 0;

    void measure(const float* samples, uint32_t count)
    {
        for (uint32_t n = 0; n < count; ++n) {
            if (!std::isfinite(samples[n])) {
                ++notFinite;
                continue;
            }
            const float level = std::fabs(samples[n]);
            peak = std::max(peak, level);
            aboveFullScale += level > 1.0f ? 1 : 0;
        }
    }
};

// The plan's events in [done, done + frames) into `events`, from `next` on.
void collectEvents(const AM_Render::Plan& plan, size_t& next, uint64_t done, uint32_t frames, EventBuffer& events)
{
    events.events.clear();
    for (; next < plan.timeline.size() && plan.timeline[next].frame < done + frames; ++next) {
        const TimedNote& timed = plan.timeline[next];
        EventNote note{};
        note.header = {sizeof(EventNote), uint32_t(timed.frame - done), kCoreEventSpaceId,
                       uint16_t(timed.on ? kEventNoteOn : kEventNoteOff), 0};
        note.noteId = -1;
        note.portIndex = 0;
        note.channel = 0;
        note.key = int16_t(timed.key);
        note.velocity = timed.velocity / 127.0;
        events.events.push_back(note);
    }
}

void setTransportPosition(EventTransport& transport, uint64_t done, const AM_Render::Timing& timing,
                          double sampleRate)
{
    const double beats = double(done) / timing.framesPerBeat;
    transport.songPosBeats = BeatTime(beats * double(kBeatTimeFactor));
    transport.songPosSeconds = SecTime(double(done) / sampleRate * double(kSecTimeFactor));
    transport.barStart = BeatTime(std::floor(beats / 4.0) * 4.0 * double(kBeatTimeFactor));
    transport.barNumber = int32_t(beats / 4.0);
}

void showProgress(uint64_t done, uint64_t total, int& shownPercent)
{
    const int percent = int(done * 100 / total);
    if (percent / 10 != shownPercent / 10) {
        shownPercent = percent;
        std::fprintf(console.err, "\rrendering %3d%%", percent);
        std::fflush(console.err);
    }
}

// Step 6: block by block into the file, every instrument's output summed.
// The first `latency` frames are the instruments' delay, not their sound,
// and stay out of the file.
bool renderBlocks(Instruments& instruments, const Options& options, const AM_Render::Timing& timing,
                  uint32_t latency, AM_Render::WavWriter& wav, Levels& levels)
{
    EventTransport transport{};
    transport.header = {sizeof(EventTransport), 0, kCoreEventSpaceId, kEventTransport, 0};
    transport.flags = kTransportHasTempo | kTransportHasBeatsTimeline | kTransportHasSecondsTimeline |
                      kTransportHasTimeSignature | kTransportIsPlaying;
    transport.tempo = options.tempo;
    transport.timeSignatureNumerator = 4;
    transport.timeSignatureDenominator = 4;

    const uint64_t total = timing.frames + latency;
    const uint32_t block = options.blockFrames;
    std::vector<float> left(block), right(block);
    EventBuffer events;
    events.events.reserve(1024);
    const bool progress = !options.quiet && options.lengthSeconds > 10.0;
    int shownPercent = -1;
    const auto tickFrames = uint64_t(options.sampleRate * 0.03);  // the timer about every 30 ms of audio
    uint64_t sinceTick = 0;
    for (uint64_t done = 0; done < total;) {
        const auto frames = uint32_t(std::min<uint64_t>(block, total - done));
        setTransportPosition(transport, done, timing, options.sampleRate);
        std::fill(left.begin(), left.begin() + frames, 0.0f);
        std::fill(right.begin(), right.begin() + frames, 0.0f);
        for (const auto& instrument : instruments) {
            collectEvents(instrument->track->plan, instrument->nextEvent, done, frames, events);
            float* channels[2] = {instrument->left.data(), instrument->right.data()};
            AudioBuffer output{channels, nullptr, 2, 0, 0};
            OutputEvents outEvents{nullptr, [](const OutputEvents*, const EventHeader*) { return true; }};
            Process process{int64_t(done), frames, &transport, nullptr, &output, 0, 1, &events.in, &outEvents};
            if (instrument->plugin->process(instrument->plugin, &process) == kProcessError) {
                fail("the instrument reported an error at frame %llu", static_cast<unsigned long long>(done));
                return false;
            }
            for (uint32_t n = 0; n < frames; ++n) {
                left[n] += instrument->left[n];
                right[n] += instrument->right[n];
            }
        }
        const uint32_t skip = uint32_t(std::min<uint64_t>(frames, done < latency ? latency - done : 0));
        levels.measure(left.data() + skip, frames - skip);
        levels.measure(right.data() + skip, frames - skip);
        if (!wav.write(left.data() + skip, right.data() + skip, frames - skip)) {
            fail("--out %s: cannot be written: %s", options.out.c_str(), std::strerror(errno));
            return false;
        }
        done += frames;
        sinceTick += frames;
        for (const auto& instrument : instruments)
            instrument->mainThreadTurn(sinceTick >= tickFrames);
        if (sinceTick >= tickFrames)
            sinceTick = 0;
        if (progress)
            showProgress(done, total, shownPercent);
    }
    if (progress)
        std::fprintf(console.err, "\n");
    return true;
}

// Step 7: what the render gave. Exit status 0, 1 (NaN or infinite samples)
// or 3 (silence although notes played).
int report(const Options& options, const AM_Render::Timing& timing, const Tracks& tracks, const Levels& levels,
           double elapsed)
{
    const double seconds = double(timing.frames) / options.sampleRate;
    const double peakDb = levels.peak > 0.0f ? 20.0 * std::log10(levels.peak) : -INFINITY;
    std::fprintf(console.out, "wrote %s\n", absolutePath(options.out).c_str());
    std::fprintf(console.out, "%.2f s of audio at %u Hz in blocks of %u%s: rendered in %.3f s, %.1fx real time\n",
                 seconds, options.sampleRate, options.blockFrames,
                 tracks.size() > 1 ? (", " + std::to_string(tracks.size()) + " instruments").c_str() : "",
                 elapsed, elapsed > 0.0 ? seconds / elapsed : 0.0);
    std::fprintf(console.out, "peak %.3f (%.1f dBFS)\n", levels.peak, peakDb);
    std::fflush(console.out);
    const auto above = static_cast<unsigned long long>(levels.aboveFullScale);
    if (above > 0 && options.pcm16)
        warn("--pcm16 clipped %llu samples beyond full scale (the peak is %+.1f dBFS)", above, peakDb);
    else if (above > 0)
        warn("%llu samples lie above 0 dBFS (the peak is %+.1f dBFS): players and 16-bit files clip them", above,
             peakDb);
    if (levels.notFinite > 0) {
        fail("the render holds %llu NaN or infinite samples", static_cast<unsigned long long>(levels.notFinite));
        return 1;
    }
    if (levels.peak <= 1e-4f) {
        const AM_Render::Plan all = countNotes(tracks);
        const std::string repeats =
            all.noteOns > all.notesPlayed
                ? " (" + std::to_string(all.noteOns) + " strikes in all: the notes repeat every " +
                      [&] {
                          char text[32];
                          std::snprintf(text, sizeof text, "%g", timing.loopBeats);
                          return std::string(text);
                      }() +
                      " beats)"
                : "";
        fail("the instrument rendered silence although %zu note%s played%s", all.notesPlayed,
             all.notesPlayed == 1 ? "" : "s", repeats.c_str());
        return 3;
    }
    return 0;
}

int run(const Options& options, const std::vector<NoteSpec>& notes)
{
    Tracks tracks(std::max<size_t>(1, options.parts.size()));
    AM_Render::Timing timing;
    if (!planRender(options, notes, tracks, timing) || !checkPlan(options, notes, timing, tracks))
        return 2;
    if (!readPresets(options, notes, timing, tracks))
        return 1;
    AM_Render::WavWriter wav;
    std::string problem;
    if (!wav.open(options.out, timing.frames, options.sampleRate, options.pcm16, problem)) {
        fail("--out %s: %s", options.out.c_str(), problem.c_str());
        return 1;
    }
    removeOnInterrupt(wav.temporaryPath());
    Levels levels;
    double elapsed = 0.0;
    {
        // Destroyed in reverse order: the instruments, the module, then its output returns.
        ModuleOutputMute mute(options.quiet);
        Module module;
        Instruments instruments;
        uint32_t latency = 0;
        bool ready = openModule(options.plugin, module);
        for (size_t i = 0; ready && i < tracks.size(); ++i) {
            instruments.push_back(std::make_unique<Instrument>());
            Instrument& instrument = *instruments.back();
            instrument.track = &tracks[i];
            uint32_t own = 0;
            ready = createInstrument(module, options.plugin, instrument) &&
                    (tracks[i].presetPath.empty() || loadPreset(instrument)) && activate(instrument, options, own);
            if (ready && i > 0 && own != latency) {
                fail("the instruments report different latencies (%u and %u frames)", latency, own);
                ready = false;
            }
            latency = own;
        }
        if (!ready) {
            mute.renderFailed();
            return 1;
        }
        const auto started = std::chrono::steady_clock::now();
        if (!renderBlocks(instruments, options, timing, latency, wav, levels)) {
            mute.renderFailed();
            return 1;
        }
        elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        for (const auto& instrument : instruments) {
            instrument->plugin->stopProcessing(instrument->plugin);
            instrument->processing = false;
            instrument->plugin->deactivate(instrument->plugin);
            instrument->active = false;
            instrument->mainThreadTurn(false);
        }
    }
    const bool finished = wav.finish(problem);
    removeOnInterrupt("");
    if (!finished) {
        fail("--out %s: %s", options.out.c_str(), problem.c_str());
        return 1;
    }
    return report(options, timing, tracks, levels, elapsed);
}

} // namespace

int main(int argc, char** argv)
{
    const AM_Render::CommandLine command = AM_Render::parseCommandLine(argc, argv, AM_DEFAULT_CLAP_PATH);
    switch (command.outcome) {
    case AM_Render::CommandLine::Outcome::Help:
        std::fputs(AM_Render::helpText(AM_DEFAULT_CLAP_PATH).c_str(), stdout);
        return 0;
    case AM_Render::CommandLine::Outcome::Error:
        std::fprintf(stderr, "drumkrake-render: %s\n(drumkrake-render --help lists the options)\n",
                     command.error.c_str());
        return 2;
    case AM_Render::CommandLine::Outcome::Render: break;
    }
    if (command.options.quiet)
        keepConsole();
    const int status = run(command.options, command.notes);
    std::fflush(console.out);
    return status;
}
