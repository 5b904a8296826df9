// drumkrake-render: renders a drum pattern through the built instrument's
// CLAP entry (dlopen of the .clap file, as a host loads it) into a WAV file.
//
//   drumkrake-render [--plugin FILE.clap] [--preset FILE] [--pattern NAME | --notes LIST]
//                    [--length SECONDS] [--rate HZ] [--block FRAMES] [--tempo BPM]
//                    [--out FILE.wav] [--pcm16] [--quiet]
//
// Notes: "beat:key[:velocity]" items separated by commas, beats counted in
// quarter notes from 0, velocity 1..127 (100 when left out); the list loops
// every --loop beats (default: the bar after the last note). Patterns:
// "basic" (default), "fours", "roll". The render is offline; the file holds
// 32-bit float samples (or 16-bit PCM with --pcm16), with the reported
// latency taken off its start. Prints the file's path and the real-time
// factor; shows progress on stderr for renders longer than ten seconds.
//
// Exit status: 0 rendered, 1 failure (module, plug-in, file), 2 bad command
// line, 3 the instrument rendered silence.

#include "AM_CLAP/AM_ClapAbi.h"
#include "AM_CLAP/AM_ClapExtensions.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#ifndef AM_DEFAULT_CLAP_PATH
#define AM_DEFAULT_CLAP_PATH "Drumkrake.clap"
#endif

namespace {

using namespace AM_Clap;

struct Options {
    std::string plugin = AM_DEFAULT_CLAP_PATH;
    std::string preset;
    std::string pattern = "basic";
    std::string notes;
    double loopBeats = 0.0;
    double lengthSeconds = 4.0;
    double sampleRate = 48000.0;
    uint32_t blockFrames = 512;
    double tempo = 120.0;
    std::string out = "drumkrake-render.wav";
    bool pcm16 = false;
    bool quiet = false;
};

struct NoteSpec {
    double beat;
    int key;
    int velocity;
};

void usage()
{
    std::fprintf(stderr,
                 "usage: drumkrake-render [--plugin FILE.clap] [--preset FILE] [--pattern basic|fours|roll]\n"
                 "                        [--notes beat:key[:velocity],...] [--loop BEATS] [--length SECONDS]\n"
                 "                        [--rate HZ] [--block FRAMES] [--tempo BPM] [--out FILE.wav] [--pcm16]\n"
                 "                        [--quiet]\n");
}

bool parseNumber(const char* text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && std::isfinite(value);
}

bool parseNotes(const std::string& text, std::vector<NoteSpec>& notes)
{
    std::stringstream items(text);
    std::string item;
    while (std::getline(items, item, ',')) {
        if (item.empty())
            continue;
        NoteSpec note{0.0, 60, 100};
        char extra = 0;
        const int fields = std::sscanf(item.c_str(), "%lf:%d:%d%c", &note.beat, &note.key, &note.velocity, &extra);
        if (fields < 2 || fields > 3 || note.beat < 0.0 || note.key < 0 || note.key > 127 || note.velocity < 1 ||
            note.velocity > 127)
            return false;
        notes.push_back(note);
    }
    return !notes.empty();
}

// Built-in patterns over one bar of 4/4: every key plays the kit's voice at
// its own pitch, so the patterns are keys and accents.
bool patternNotes(const std::string& name, std::vector<NoteSpec>& notes)
{
    if (name == "basic") {
        for (int step = 0; step < 16; ++step) {
            const double beat = step * 0.25;
            if (step % 4 == 0)
                notes.push_back({beat, 36, 120});
            if (step == 4 || step == 12)
                notes.push_back({beat, 38, 110});
            if (step % 2 == 0)
                notes.push_back({beat, 42, step % 4 == 2 ? 90 : 60});
        }
        return true;
    }
    if (name == "fours") {
        for (int beat = 0; beat < 4; ++beat)
            notes.push_back({double(beat), 36, 120});
        return true;
    }
    if (name == "roll") {
        for (int step = 0; step < 32; ++step)
            notes.push_back({step * 0.125, 48 - step / 4, 40 + step * 2});
        return true;
    }
    return false;
}

int parseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](const char*& out) {
            if (i + 1 >= argc)
                return false;
            out = argv[++i];
            return true;
        };
        const char* text = nullptr;
        double number = 0.0;
        if (arg == "--help" || arg == "-h") {
            usage();
            std::exit(0);
        } else if (arg == "--pcm16") {
            options.pcm16 = true;
        } else if (arg == "--quiet") {
            options.quiet = true;
        } else if (!value(text)) {
            std::fprintf(stderr, "drumkrake-render: %s needs a value\n", arg.c_str());
            return 2;
        } else if (arg == "--plugin") {
            options.plugin = text;
        } else if (arg == "--preset") {
            options.preset = text;
        } else if (arg == "--pattern") {
            options.pattern = text;
        } else if (arg == "--notes") {
            options.notes = text;
        } else if (arg == "--out") {
            options.out = text;
        } else if (!parseNumber(text, number)) {
            std::fprintf(stderr, "drumkrake-render: %s: '%s' is not a number\n", arg.c_str(), text);
            return 2;
        } else if (arg == "--length" && number > 0.0 && number <= 3600.0) {
            options.lengthSeconds = number;
        } else if (arg == "--rate" && number >= 8000.0 && number <= 384000.0) {
            options.sampleRate = number;
        } else if (arg == "--block" && number >= 1.0 && number <= 65536.0) {
            options.blockFrames = uint32_t(number);
        } else if (arg == "--tempo" && number >= 20.0 && number <= 999.0) {
            options.tempo = number;
        } else if (arg == "--loop" && number > 0.0) {
            options.loopBeats = number;
        } else {
            std::fprintf(stderr, "drumkrake-render: %s %s is out of range or unknown\n", arg.c_str(), text);
            return 2;
        }
    }
    return 0;
}

// ---------------------------------------------------------------- host side

struct RenderHost {
    Host host{};
    bool callbackRequested = false;
    bool timerRegistered = false;
    Id timerId = 1;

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
        host.requestCallback = [](const Host* h) { static_cast<RenderHost*>(h->hostData)->callbackRequested = true; };
    }

    static const void* extension(const Host*, const char* id)
    {
        static const HostTimerSupport timers = {
            [](const Host* h, uint32_t, Id* timer) {
                auto* self = static_cast<RenderHost*>(h->hostData);
                if (timer == nullptr || self->timerRegistered)
                    return false;
                self->timerRegistered = true;
                *timer = self->timerId;
                return true;
            },
            [](const Host* h, Id) {
                static_cast<RenderHost*>(h->hostData)->timerRegistered = false;
                return true;
            },
        };
        static const HostLog log = {[](const Host*, int32_t severity, const char* message) {
            if (severity >= kLogWarning && message != nullptr)
                std::fprintf(stderr, "plug-in: %s\n", message);
        }};
        if (id != nullptr && std::strcmp(id, kExtTimerSupport) == 0)
            return &timers;
        if (id != nullptr && std::strcmp(id, kExtLog) == 0)
            return &log;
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
            const auto* self = static_cast<const EventBuffer*>(list->context);
            return index < self->events.size() ? &self->events[index].header : nullptr;
        };
    }
};

bool readFile(const std::string& path, std::string& text)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

// ---------------------------------------------------------------- WAV

void putU32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char((value >> (8 * i)) & 0xFF));
}

void putU16(std::string& out, uint16_t value)
{
    out.push_back(char(value & 0xFF));
    out.push_back(char(value >> 8));
}

// A stereo WAV: 32-bit IEEE float (fmt with its extension size and a fact
// chunk, as non-PCM formats require) or 16-bit PCM. Written to a temporary
// file first, then renamed over the target.
bool writeWav(const std::string& path, const std::vector<float>& left, const std::vector<float>& right,
              uint32_t sampleRate, bool pcm16)
{
    const uint32_t frames = uint32_t(left.size());
    const uint16_t bytesPerSample = pcm16 ? 2 : 4;
    const uint32_t dataBytes = frames * 2u * bytesPerSample;
    std::string out;
    out.reserve(64 + dataBytes);
    out += "RIFF";
    putU32(out, pcm16 ? 36 + dataBytes : 50 + dataBytes);
    out += "WAVE";
    out += "fmt ";
    putU32(out, pcm16 ? 16 : 18);
    putU16(out, pcm16 ? 1 : 3);
    putU16(out, 2);
    putU32(out, sampleRate);
    putU32(out, sampleRate * 2u * bytesPerSample);
    putU16(out, uint16_t(2 * bytesPerSample));
    putU16(out, uint16_t(8 * bytesPerSample));
    if (!pcm16) {
        putU16(out, 0);
        out += "fact";
        putU32(out, 4);
        putU32(out, frames);
    }
    out += "data";
    putU32(out, dataBytes);
    for (uint32_t n = 0; n < frames; ++n) {
        for (float sample : {left[n], right[n]}) {
            if (pcm16) {
                const float clipped = std::clamp(sample, -1.0f, 1.0f);
                putU16(out, uint16_t(int16_t(std::lrint(clipped * 32767.0f))));
            } else {
                uint32_t bits = 0;
                std::memcpy(&bits, &sample, 4);
                putU32(out, bits);
            }
        }
    }
    const std::string temporary = path + ".part";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file || !file.write(out.data(), std::streamsize(out.size())) || !file.flush()) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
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

// ---------------------------------------------------------------- render

int render(const Options& options, const std::vector<NoteSpec>& notes)
{
    void* module = dlopen(options.plugin.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        std::fprintf(stderr, "drumkrake-render: cannot load %s: %s\n", options.plugin.c_str(), dlerror());
        return 1;
    }
    const auto* entry = static_cast<const PluginEntry*>(dlsym(module, "clap_entry"));
    if (entry == nullptr || !isCompatible(entry->clapVersion) || !entry->init(options.plugin.c_str())) {
        std::fprintf(stderr, "drumkrake-render: %s has no usable clap_entry\n", options.plugin.c_str());
        dlclose(module);
        return 1;
    }
    int status = 1;
    RenderHost host;
    const auto* factory = static_cast<const PluginFactory*>(entry->getFactory(kPluginFactoryId));
    const PluginDescriptor* descriptor =
        factory != nullptr && factory->getPluginCount(factory) > 0 ? factory->getPluginDescriptor(factory, 0) : nullptr;
    const Plugin* plugin = descriptor != nullptr ? factory->createPlugin(factory, &host.host, descriptor->id) : nullptr;
    if (plugin == nullptr || !plugin->init(plugin)) {
        std::fprintf(stderr, "drumkrake-render: the module offers no instrument that starts\n");
        if (plugin != nullptr)
            plugin->destroy(plugin);
        entry->deinit();
        dlclose(module);
        return 1;
    }
    const auto* state = static_cast<const PluginState*>(plugin->getExtension(plugin, kExtState));
    const auto* presetLoad = static_cast<const PluginPresetLoad*>(plugin->getExtension(plugin, kExtPresetLoad));
    const auto* renderExt = static_cast<const PluginRender*>(plugin->getExtension(plugin, kExtRender));
    const auto* latencyExt = static_cast<const PluginLatency*>(plugin->getExtension(plugin, kExtLatency));
    const auto* timers = static_cast<const PluginTimerSupport*>(plugin->getExtension(plugin, kExtTimerSupport));

    auto mainThreadTurn = [&](bool tick) {
        if (host.callbackRequested) {
            host.callbackRequested = false;
            plugin->onMainThread(plugin);
        }
        if (tick && host.timerRegistered && timers != nullptr)
            timers->onTimer(plugin, host.timerId);
    };

    do {
        if (!options.preset.empty()) {
            const std::string path = absolutePath(options.preset);
            bool loaded = presetLoad != nullptr && presetLoad->fromLocation(plugin, kPresetLocationFile, path.c_str(),
                                                                             nullptr);
            // A preset file's body is the patch text the state holds.
            std::string text;
            if (!loaded && state != nullptr && readFile(path, text)) {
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
                loaded = state->load(plugin, &stream);
            }
            if (!loaded) {
                std::fprintf(stderr, "drumkrake-render: the preset %s could not be loaded\n", path.c_str());
                break;
            }
        }
        if (renderExt != nullptr)
            renderExt->set(plugin, kRenderOffline);
        const uint32_t block = options.blockFrames;
        if (!plugin->activate(plugin, options.sampleRate, 1, block) || !plugin->startProcessing(plugin)) {
            std::fprintf(stderr, "drumkrake-render: the instrument refused %.0f Hz, %u frames\n", options.sampleRate,
                         block);
            plugin->deactivate(plugin);
            break;
        }
        const uint32_t latency = latencyExt != nullptr ? latencyExt->get(plugin) : 0;
        const auto wanted = uint64_t(std::llround(options.lengthSeconds * options.sampleRate));
        const uint64_t total = wanted + latency;
        std::vector<float> left(total, 0.0f), right(total, 0.0f);

        double loop = options.loopBeats;
        if (loop <= 0.0) {
            double last = 0.0;
            for (const NoteSpec& note : notes)
                last = std::max(last, note.beat);
            loop = std::floor(last / 4.0) * 4.0 + 4.0;
        }
        const double framesPerBeat = options.sampleRate * 60.0 / options.tempo;
        const auto noteFrames = uint64_t(std::max(1.0, framesPerBeat * 0.2));  // each hit held a fifth of a beat

        // Every note-on and note-off of the render, in time order.
        struct Timed {
            uint64_t frame;
            bool on;
            int key;
            int velocity;
        };
        std::vector<Timed> timeline;
        for (double start = 0.0; start * framesPerBeat < double(total); start += loop) {
            for (const NoteSpec& note : notes) {
                const auto at = uint64_t(std::llround((start + note.beat) * framesPerBeat));
                if (at < total) {
                    timeline.push_back({at, true, note.key, note.velocity});
                    timeline.push_back({std::min(at + noteFrames, total - 1), false, note.key, 0});
                }
            }
        }
        std::stable_sort(timeline.begin(), timeline.end(), [](const Timed& a, const Timed& b) {
            return a.frame != b.frame ? a.frame < b.frame : (!a.on && b.on);
        });

        EventTransport transport{};
        transport.header = {sizeof(EventTransport), 0, kCoreEventSpaceId, kEventTransport, 0};
        transport.flags = kTransportHasTempo | kTransportHasBeatsTimeline | kTransportHasSecondsTimeline |
                          kTransportHasTimeSignature | kTransportIsPlaying;
        transport.tempo = options.tempo;
        transport.timeSignatureNumerator = 4;
        transport.timeSignatureDenominator = 4;

        EventBuffer events;
        events.events.reserve(1024);
        size_t next = 0;
        const bool showProgress = !options.quiet && options.lengthSeconds > 10.0;
        int shownPercent = -1;
        const auto started = std::chrono::steady_clock::now();
        uint64_t done = 0;
        uint64_t sinceTick = 0;
        const auto tickFrames = uint64_t(options.sampleRate * 0.03);
        bool failed = false;
        while (done < total) {
            const auto frames = uint32_t(std::min<uint64_t>(block, total - done));
            events.events.clear();
            for (; next < timeline.size() && timeline[next].frame < done + frames; ++next) {
                const Timed& t = timeline[next];
                EventNote note{};
                note.header = {sizeof(EventNote), uint32_t(t.frame - done), kCoreEventSpaceId,
                               uint16_t(t.on ? kEventNoteOn : kEventNoteOff), 0};
                note.noteId = -1;
                note.portIndex = 0;
                note.channel = 0;
                note.key = int16_t(t.key);
                note.velocity = t.velocity / 127.0;
                events.events.push_back(note);
            }
            const double beats = double(done) / framesPerBeat;
            transport.songPosBeats = BeatTime(beats * double(kBeatTimeFactor));
            transport.songPosSeconds = SecTime(double(done) / options.sampleRate * double(kSecTimeFactor));
            transport.barStart = BeatTime(std::floor(beats / 4.0) * 4.0 * double(kBeatTimeFactor));
            transport.barNumber = int32_t(beats / 4.0);
            float* channels[2] = {left.data() + done, right.data() + done};
            AudioBuffer output{channels, nullptr, 2, 0, 0};
            OutputEvents outEvents{nullptr, [](const OutputEvents*, const EventHeader*) { return true; }};
            Process process{int64_t(done), frames, &transport, nullptr, &output, 0, 1, &events.in, &outEvents};
            if (plugin->process(plugin, &process) == kProcessError) {
                std::fprintf(stderr, "drumkrake-render: the instrument reported an error at frame %llu\n",
                             static_cast<unsigned long long>(done));
                failed = true;
                break;
            }
            done += frames;
            sinceTick += frames;
            // The host's main thread gets a turn between blocks: callbacks the
            // plug-in asked for, and its timer about every 30 ms of audio.
            mainThreadTurn(sinceTick >= tickFrames);
            if (sinceTick >= tickFrames)
                sinceTick = 0;
            if (showProgress) {
                const int percent = int(done * 100 / total);
                if (percent / 10 != shownPercent / 10) {
                    shownPercent = percent;
                    std::fprintf(stderr, "\rrendering %3d%%", percent);
                    std::fflush(stderr);
                }
            }
        }
        if (showProgress)
            std::fprintf(stderr, "\n");
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        plugin->stopProcessing(plugin);
        plugin->deactivate(plugin);
        mainThreadTurn(false);
        if (failed)
            break;

        // The first `latency` frames are the instrument's delay, not its sound.
        left.erase(left.begin(), left.begin() + latency);
        right.erase(right.begin(), right.begin() + latency);
        float peak = 0.0f;
        bool finite = true;
        for (size_t n = 0; n < left.size(); ++n) {
            finite = finite && std::isfinite(left[n]) && std::isfinite(right[n]);
            peak = std::max({peak, std::fabs(left[n]), std::fabs(right[n])});
        }
        if (!writeWav(options.out, left, right, uint32_t(options.sampleRate), options.pcm16)) {
            std::fprintf(stderr, "drumkrake-render: cannot write %s\n", options.out.c_str());
            break;
        }
        const double seconds = double(left.size()) / options.sampleRate;
        std::printf("wrote %s\n", absolutePath(options.out).c_str());
        std::printf("%.2f s of audio at %.0f Hz in blocks of %u: rendered in %.3f s, %.1fx real time\n", seconds,
                    options.sampleRate, block, elapsed, elapsed > 0.0 ? seconds / elapsed : 0.0);
        std::printf("peak %.3f (%.1f dBFS)\n", peak, peak > 0.0f ? 20.0 * std::log10(peak) : -INFINITY);
        if (!finite) {
            std::fprintf(stderr, "drumkrake-render: the render holds NaN or infinite samples\n");
            break;
        }
        status = peak > 1e-4f ? 0 : 3;
        if (status == 3)
            std::fprintf(stderr, "drumkrake-render: the instrument rendered silence\n");
    } while (false);

    plugin->destroy(plugin);
    entry->deinit();
    dlclose(module);
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (const int status = parseOptions(argc, argv, options); status != 0) {
        usage();
        return status;
    }
    std::vector<NoteSpec> notes;
    if (!options.notes.empty() ? !parseNotes(options.notes, notes) : !patternNotes(options.pattern, notes)) {
        std::fprintf(stderr, "drumkrake-render: no notes in '%s'\n",
                     (!options.notes.empty() ? options.notes : options.pattern).c_str());
        usage();
        return 2;
    }
    return render(options, notes);
}
