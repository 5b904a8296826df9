// A stand-in CLAP instrument for the render tool's tests: its output is
// known to the sample, and it writes diagnostic lines where the instrument's
// logger would, so that the tests can see what the tool does with both.
//
// - Every held note outputs velocity x gain on both channels, delayed by the
//   16 frames of latency it reports (the first 16 frames hold 0.25, which the
//   tool must leave out of the file).
// - A preset (preset-load of any file, or a state) is lines of "key=value":
//   gain=<number or nan>, report=<text> (logged to the host as a warning),
//   refuse=<text> (the load fails and the host's preset-load hears the text).
// - "stand-in: ..." lines go to standard output and error when the entry
//   starts and when a preset is loaded.
// Tests only; [main] throughout except process [audio].

#include "AM_CLAP/AM_ClapAbi.h"
#include "AM_CLAP/AM_ClapExtensions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

using namespace AM_Clap;

constexpr uint32_t kLatency = 16;
constexpr float kLatencyMarker = 0.25f;

struct StandIn {
    Plugin plugin{};
    const Host* host = nullptr;
    double gain = 1.0;
    double level = 0.0;
    int heldKey = -1;
    float delay[kLatency] = {};
    uint32_t delayPosition = 0;
};

StandIn* self(const Plugin* plugin)
{
    return static_cast<StandIn*>(plugin->pluginData);
}

template <typename T>
const T* hostExtension(const StandIn& standIn, const char* id)
{
    return static_cast<const T*>(standIn.host->getExtension(standIn.host, id));
}

// Applies a preset text; false (with the reason in `refusal`) when it says refuse=.
bool applyPreset(StandIn& standIn, const std::string& text, std::string& refusal)
{
    std::fprintf(stderr, "stand-in: loading a preset of %zu bytes\n", text.size());
    std::fprintf(stdout, "stand-in: loading a preset\n");
    std::fflush(stdout);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t equals = line.find('=');
        const std::string key = line.substr(0, equals);
        const std::string value = equals == std::string::npos ? "" : line.substr(equals + 1);
        if (key == "gain") {
            standIn.gain = std::strtod(value.c_str(), nullptr);
        } else if (key == "report") {
            if (const auto* log = hostExtension<HostLog>(standIn, kExtLog))
                log->log(standIn.host, kLogWarning, value.c_str());
        } else if (key == "refuse") {
            refusal = value;
            return false;
        }
    }
    return true;
}

bool loadFromLocation(const Plugin* plugin, uint32_t, const char* location, const char* loadKey)
{
    StandIn& standIn = *self(plugin);
    std::ifstream file(location, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::string refusal;
    const bool loaded = applyPreset(standIn, text, refusal);
    if (const auto* presetLoad = hostExtension<HostPresetLoad>(standIn, kExtPresetLoad)) {
        if (loaded)
            presetLoad->loaded(standIn.host, kPresetLocationFile, location, loadKey);
        else
            presetLoad->onError(standIn.host, kPresetLocationFile, location, loadKey, 0, refusal.c_str());
    }
    return loaded;
}

bool loadState(const Plugin* plugin, const IStream* stream)
{
    std::string text;
    char buffer[4096];
    for (int64_t got; (got = stream->read(stream, buffer, sizeof buffer)) > 0;)
        text.append(buffer, std::size_t(got));
    std::string refusal;
    return applyPreset(*self(plugin), text, refusal);
}

ProcessStatus process(const Plugin* plugin, const Process* process)
{
    StandIn& standIn = *self(plugin);
    const InputEvents* events = process->inEvents;
    const uint32_t count = events->size(events);
    uint32_t next = 0;
    float* left = process->audioOutputs[0].data32[0];
    float* right = process->audioOutputs[0].data32[1];
    for (uint32_t frame = 0; frame < process->framesCount; ++frame) {
        for (; next < count && events->get(events, next)->time <= frame; ++next) {
            const auto* note = reinterpret_cast<const EventNote*>(events->get(events, next));
            if (note->header.type == kEventNoteOn) {
                standIn.heldKey = note->key;
                standIn.level = note->velocity * standIn.gain;
            } else if (note->header.type == kEventNoteOff && note->key == standIn.heldKey) {
                standIn.level = 0.0;
            }
        }
        const float out = standIn.delay[standIn.delayPosition];
        standIn.delay[standIn.delayPosition] = float(standIn.level);
        standIn.delayPosition = (standIn.delayPosition + 1) % kLatency;
        left[frame] = out;
        right[frame] = out;
    }
    return kProcessContinue;
}

const PluginState kState = {[](const Plugin*, const OStream*) { return false; }, loadState};
const PluginPresetLoad kPresetLoad = {loadFromLocation};
const PluginLatency kLatencyExtension = {[](const Plugin*) { return kLatency; }};

const void* extension(const Plugin*, const char* id)
{
    if (std::strcmp(id, kExtState) == 0)
        return &kState;
    if (std::strcmp(id, kExtPresetLoad) == 0)
        return &kPresetLoad;
    if (std::strcmp(id, kExtLatency) == 0)
        return &kLatencyExtension;
    return nullptr;
}

const char* const kFeatures[] = {kFeatureInstrument, nullptr};
const PluginDescriptor kDescriptor = {kVersion, "com.tarvo.RenderStandIn", "Render stand-in", "tarvo", "", "", "",
                                      "1.0", "The render tool's test instrument", kFeatures};

const Plugin* createPlugin(const PluginFactory*, const Host* host, const char*)
{
    auto* standIn = new StandIn;
    standIn->host = host;
    Plugin& plugin = standIn->plugin;
    plugin.desc = &kDescriptor;
    plugin.pluginData = standIn;
    plugin.init = [](const Plugin*) { return true; };
    plugin.destroy = [](const Plugin* p) { delete self(p); };
    plugin.activate = [](const Plugin* p, double, uint32_t, uint32_t) {
        std::fill(std::begin(self(p)->delay), std::end(self(p)->delay), kLatencyMarker);
        return true;
    };
    plugin.deactivate = [](const Plugin*) {};
    plugin.startProcessing = [](const Plugin*) { return true; };
    plugin.stopProcessing = [](const Plugin*) {};
    plugin.reset = [](const Plugin*) {};
    plugin.process = process;
    plugin.getExtension = extension;
    plugin.onMainThread = [](const Plugin*) {};
    return &plugin;
}

const PluginFactory kFactory = {
    [](const PluginFactory*) { return 1u; },
    [](const PluginFactory*, uint32_t index) { return index == 0 ? &kDescriptor : nullptr; },
    createPlugin,
};

bool entryInit(const char*)
{
    std::fprintf(stderr, "stand-in: diagnostic line on standard error\n");
    std::fprintf(stdout, "stand-in: diagnostic line on standard output\n");
    std::fflush(stdout);
    return true;
}

} // namespace

extern "C" __attribute__((visibility("default"))) const PluginEntry clap_entry = {
    kVersion,
    entryInit,
    [] {},
    [](const char* id) -> const void* { return std::strcmp(id, kPluginFactoryId) == 0 ? &kFactory : nullptr; },
};
