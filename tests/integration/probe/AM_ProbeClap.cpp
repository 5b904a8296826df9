// CLAP side of the test-only probe plug-in: entry, plug-in factory, one
// plug-in with the extensions the instrument will answer, and a preset
// discovery provider with one plug-in-internal preset.

#include "AM_CLAP/AM_ClapExports.h"
#include "AM_CLAP/AM_ClapExtensions.h"
#include "AM_CLAP/AM_ClapPresetDiscovery.h"
#include "AM_CLAP/AM_ClapStreams.h"
#include "integration/probe/AM_ProbeIds.h"
#include "integration/probe/AM_ProbeSynth.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace {

using namespace AM_Clap;

// The list carries no count, so the trailing nullptr is what ends it; new features go before it.
const char* const kFeatures[] = {kFeatureInstrument, kFeatureSynthesizer, kFeatureStereo, nullptr};

// Initialised by position, so the order must follow PluginDescriptor's fields. The id here is the
// same constant factoryCreate compares against, so a host can pass it straight back.
const PluginDescriptor kDescriptor = {
    kVersion, AM_Probe::kClapId, AM_Probe::kName, AM_Probe::kVendor, AM_Probe::kUrl, "", "",
    AM_Probe::kVersion, "Test-only sine probe", kFeatures,
};

// One heap object per instance. The plugin record handed to the host lives inside it, and its
// pluginData points back at the whole object, so the object must stay at one address until
// pluginDestroy.
struct ProbeClap {
    Plugin plugin{};
    // Borrowed from factoryCreate and not deleted here; trackInfoChanged calls through it later,
    // so it has to stay valid as long as the instance.
    const Host* host = nullptr;
    AM_Probe::Synth synth;
    bool active = false;
    int32_t renderMode = kRenderRealtime;
};

// Works because factoryCreate stores the ProbeClap pointer in pluginData; each callback that needs
// instance data comes through here.
ProbeClap* self(const Plugin* plugin)
{
    return static_cast<ProbeClap*>(plugin->pluginData);
}

// Going through "%s" keeps a percent sign in the text from being read as a format. snprintf cuts
// long text and still terminates it: "Output" with a capacity of 4 becomes "Out".
void copyName(char* dst, size_t capacity, const char* text)
{
    std::snprintf(dst, capacity, "%s", text);
}

// [audio] or [main] Applies one event; parameter and note events only.
void applyEvent(ProbeClap& probe, const EventHeader* event)
{
    // Type numbers have meaning only within their event space, so another space's event could
    // share a number with a note. This test must come before the casts below.
    if (event->spaceId != kCoreEventSpaceId)
        return;
    switch (event->type) {
    case kEventNoteOn: {
        const auto* note = reinterpret_cast<const EventNote*>(event);
        probe.synth.noteOn(note->key, note->velocity);
        break;
    }
    case kEventNoteOff:
    // A choke is handled like a normal release: the voice fades at the release rate instead of
    // stopping at once. Key -1 releases all sounding voices, because noteOff treats a negative key
    // as a wildcard.
    case kEventNoteChoke: {
        const auto* note = reinterpret_cast<const EventNote*>(event);
        probe.synth.noteOff(note->key);
        break;
    }
    case kEventParamValue: {
        const auto* change = reinterpret_cast<const EventParamValue*>(event);
        // Events carry the stable id (101 to 103), not the table index. An unknown id gives -1 and
        // is dropped, which must happen before the cast to uint32_t turns it into a huge index.
        const int index = AM_Probe::paramIndexOfId(change->paramId);
        if (index >= 0)
            probe.synth.setParam(uint32_t(index), change->value);
        break;
    }
    case kEventMidi: {
        const auto* midi = reinterpret_cast<const EventMidi*>(event);
        // Masking off the low four bits drops the channel, so 0x93 and 0x90 are both note-on. A
        // note-on with velocity 0 fails the first test and ends as a note-off, as MIDI running
        // status expects.
        const uint8_t status = midi->data[0] & 0xF0;
        if (status == 0x90 && midi->data[2] > 0)
            probe.synth.noteOn(midi->data[1], midi->data[2] / 127.0);
        else if (status == 0x80 || status == 0x90)
            probe.synth.noteOff(midi->data[1]);
        break;
    }
    default:
        break;
    }
}

// ---------------------------------------------------------------- plug-in

bool pluginInit(const Plugin*)
{
    return true;
}

// Frees the whole ProbeClap, including the record that plugin points to, so neither may be touched
// after this call.
void pluginDestroy(const Plugin* plugin)
{
    delete self(plugin);
}

// Activation sets the rate and also silences voices and the delay line, while parameter values
// survive. The frame limits are ignored because render works sample by sample and needs no buffer
// sized in advance.
bool pluginActivate(const Plugin* plugin, double sampleRate, uint32_t, uint32_t)
{
    self(plugin)->synth.activate(sampleRate);
    self(plugin)->active = true;
    return true;
}

void pluginDeactivate(const Plugin* plugin)
{
    self(plugin)->active = false;
}

bool pluginStartProcessing(const Plugin*)
{
    return true;
}

void pluginStopProcessing(const Plugin*) {}

// Clears sound only; parameter values stay as they were.
void pluginReset(const Plugin* plugin)
{
    self(plugin)->synth.reset();
}

// Cuts the block at event times. With 64 frames and events at 10 and 40, it renders 10 frames,
// applies the first event, renders 30, applies the second, then renders the last 24.
ProcessStatus pluginProcess(const Plugin* plugin, const Process* process)
{
    ProbeClap& probe = *self(plugin);
    // Both channel pointers are read just below, so a missing output or a mono buffer has to be
    // refused first.
    if (process->audioOutputsCount < 1 || process->audioOutputs[0].channelCount < 2)
        return kProcessError;
    float* left = process->audioOutputs[0].data32[0];
    float* right = process->audioOutputs[0].data32[1];
    const uint32_t frames = process->framesCount;
    // A null event list counts as no events, and the block is then rendered in one piece.
    const uint32_t count = process->inEvents ? process->inEvents->size(process->inEvents) : 0;
    uint32_t done = 0;
    // Sample-accurate: render up to each event's time, then apply it.
    for (uint32_t i = 0; i < count; ++i) {
        const EventHeader* event = process->inEvents->get(process->inEvents, i);
        if (!event)
            continue;
        // A time at or past the end is clamped to the block length, so the event is applied after
        // the last sample and is heard from the next block on. This also keeps render inside the
        // buffers.
        const uint32_t at = event->time < frames ? event->time : frames;
        // Events sharing a time render nothing between them, and one with an earlier time than its
        // predecessor takes effect at the current position. The unsigned subtraction below relies
        // on this test.
        if (at > done) {
            probe.synth.render(left + done, right + done, at - done);
            done = at;
        }
        applyEvent(probe, event);
    }
    if (frames > done)
        probe.synth.render(left + done, right + done, frames - done);
    // Clears the hint that channels hold one constant value, since a stale bit could let the host
    // read just the first sample.
    process->audioOutputs[0].constantMask = 0;
    return kProcessContinue;
}

// ---------------------------------------------------------------- extensions

uint32_t audioPortsCount(const Plugin*, bool isInput)
{
    // No audio inputs and one output; audioPortsGet must accept exactly the same ports.
    return isInput ? 0 : 1;
}

bool audioPortsGet(const Plugin*, uint32_t index, bool isInput, AudioPortInfo* info)
{
    if (isInput || index != 0 || !info)
        return false;
    info->id = 0;
    copyName(info->name, sizeof(info->name), "Output");
    info->flags = kAudioPortIsMain;
    // Must agree with pluginProcess, which refuses fewer than two channels and writes the first
    // two.
    info->channelCount = 2;
    info->portType = kPortStereo;
    // There is no input port that could share a buffer with this output.
    info->inPlacePair = kInvalidId;
    return true;
}

const PluginAudioPorts kAudioPorts = {audioPortsCount, audioPortsGet};

uint32_t notePortsCount(const Plugin*, bool isInput)
{
    return isInput ? 1 : 0;
}

bool notePortsGet(const Plugin*, uint32_t index, bool isInput, NotePortInfo* info)
{
    if (!isInput || index != 0 || !info)
        return false;
    info->id = 0;
    // Both dialects are handled in applyEvent: CLAP notes as note events and MIDI as raw bytes.
    // Removing a branch there means removing its flag here.
    info->supportedDialects = kNoteDialectClap | kNoteDialectMidi;
    info->preferredDialect = kNoteDialectClap;
    copyName(info->name, sizeof(info->name), "Notes");
    return true;
}

const PluginNotePorts kNotePorts = {notePortsCount, notePortsGet};

uint32_t paramsCount(const Plugin*)
{
    return AM_Probe::kParamCount;
}

// The index is the position in the parameter table, while the id reported is the stable one that
// the value, text and event calls expect.
bool paramsGetInfo(const Plugin*, uint32_t index, ParamInfo* info)
{
    if (index >= AM_Probe::kParamCount || !info)
        return false;
    const AM_Probe::ParamSpec& spec = AM_Probe::paramSpec(index);
    // Zeroing first leaves each field not assigned below at zero or null instead of whatever the
    // host's memory held.
    std::memset(info, 0, sizeof(*info));
    info->id = spec.id;
    // Gain has 0 steps and is just automatable, Tune with 24 steps is also stepped, and Bypass is
    // both stepped and marked as the bypass.
    info->flags = kParamIsAutomatable | (spec.steps > 0 ? kParamIsStepped : 0u)
                  | (index == AM_Probe::kBypass ? kParamIsBypass : 0u);
    copyName(info->name, sizeof(info->name), spec.name);
    copyName(info->module, sizeof(info->module), "");
    info->minValue = spec.minValue;
    info->maxValue = spec.maxValue;
    info->defaultValue = spec.defaultValue;
    return true;
}

bool paramsGetValue(const Plugin* plugin, Id id, double* value)
{
    const int index = AM_Probe::paramIndexOfId(id);
    if (index < 0 || !value)
        return false;
    *value = self(plugin)->synth.param(uint32_t(index));
    return true;
}

bool paramsValueToText(const Plugin*, Id id, double value, char* out, uint32_t capacity)
{
    const int index = AM_Probe::paramIndexOfId(id);
    if (index < 0 || !out || capacity == 0)
        return false;
    // The temporary string lives until the end of this full expression, long enough for copyName
    // to copy from it.
    copyName(out, capacity, AM_Probe::valueToText(uint32_t(index), value).c_str());
    return true;
}

bool paramsTextToValue(const Plugin*, Id id, const char* text, double* value)
{
    const int index = AM_Probe::paramIndexOfId(id);
    // The order matters: the index is checked before its cast and value before it is dereferenced.
    // A null text is turned down inside textToValue.
    return index >= 0 && value && AM_Probe::textToValue(uint32_t(index), text, *value);
}

// Lets parameter changes through without rendering audio. Notes in the list are skipped, and
// applyEvent still checks the event space, so a foreign event with the same type number has no
// effect.
void paramsFlush(const Plugin* plugin, const InputEvents* in, const OutputEvents*)
{
    if (!in)
        return;
    const uint32_t count = in->size(in);
    for (uint32_t i = 0; i < count; ++i)
        if (const EventHeader* event = in->get(in, i))
            if (event->type == kEventParamValue)
                applyEvent(*self(plugin), event);
}

const PluginParams kParams = {paramsCount, paramsGetInfo, paramsGetValue, paramsValueToText, paramsTextToValue,
                              paramsFlush};

// The string must outlive writeAll, which is given just a pointer and a length.
bool stateSave(const Plugin* plugin, const OStream* stream)
{
    const std::string text = self(plugin)->synth.saveState();
    return writeAll(stream, text.data(), text.size());
}

bool stateLoad(const Plugin* plugin, const IStream* stream)
{
    std::string text;
    // loadState runs only if the whole read succeeded, and it changes no parameter unless the text
    // is complete, so a failed load keeps the current values.
    return readAll(stream, text, 1 << 20) && self(plugin)->synth.loadState(text);
}

const PluginState kState = {stateSave, stateLoad};

uint32_t latencyGet(const Plugin*)
{
    // The same constant sizes the synth's delay line, so the reported and the real delay cannot
    // drift apart.
    return AM_Probe::kLatencySamples;
}

const PluginLatency kLatency = {latencyGet};

bool renderHardRealtime(const Plugin*)
{
    return false;
}

bool renderSet(const Plugin* plugin, int32_t mode)
{
    // An unknown mode is refused and the stored one stays as it was.
    if (mode != kRenderRealtime && mode != kRenderOffline)
        return false;
    self(plugin)->renderMode = mode;
    return true;
}

const PluginRender kRender = {renderHardRealtime, renderSet};

uint32_t noteNameCount(const Plugin*)
{
    return 1;
}

bool noteNameGet(const Plugin*, uint32_t index, NoteName* name)
{
    if (index != 0 || !name)
        return false;
    copyName(name->name, sizeof(name->name), "A4");
    // -1 is CLAP's wildcard, so the name applies to key 69 on every port and channel. Key 69 is
    // the one render tunes to 440 Hz.
    name->port = -1;
    name->key = 69;
    name->channel = -1;
    return true;
}

const PluginNoteName kNoteName = {noteNameCount, noteNameGet};

uint32_t remoteControlsCount(const Plugin*)
{
    return 1;
}

bool remoteControlsGet(const Plugin*, uint32_t index, RemoteControlsPage* page)
{
    if (index != 0 || !page)
        return false;
    std::memset(page, 0, sizeof(*page));
    copyName(page->sectionName, sizeof(page->sectionName), "Main");
    page->pageId = 1;
    copyName(page->pageName, sizeof(page->pageName), "Main");
    // The first three slots get ids 101, 102 and 103 and the rest the invalid id. The bound is
    // needed because paramSpec answers an index past the table with the first entry, which would
    // repeat Gain.
    for (uint32_t slot = 0; slot < kRemoteControlsCount; ++slot)
        page->paramIds[slot] = slot < AM_Probe::kParamCount ? AM_Probe::paramSpec(slot).id : kInvalidId;
    page->isForPreset = false;
    return true;
}

const PluginRemoteControls kRemoteControls = {remoteControlsCount, remoteControlsGet};

// Answers the host's notice by asking for the track info straight away. The result goes into a
// local and is dropped, so the visible effect is the call back into the host, made only if it
// offers the extension.
void trackInfoChanged(const Plugin* plugin)
{
    const Host* host = self(plugin)->host;
    const auto* trackInfo = static_cast<const HostTrackInfo*>(host->getExtension(host, kExtTrackInfo));
    if (trackInfo) {
        TrackInfo info{};
        trackInfo->get(host, &info);
    }
}

const PluginTrackInfo kTrackInfo = {trackInfoChanged};

// Accepts one preset, the plug-in-internal one with key "init". That key must stay equal to the
// one providerGetMetadata announces, or the discovered preset could not be loaded.
bool presetLoadFromLocation(const Plugin* plugin, uint32_t kind, const char*, const char* loadKey)
{
    if (kind != kPresetLocationPlugin || !loadKey || std::strcmp(loadKey, "init") != 0)
        return false;
    // The preset has no stored data: loading it puts each parameter back to its table default.
    // Sounding voices are left alone.
    for (uint32_t i = 0; i < AM_Probe::kParamCount; ++i)
        self(plugin)->synth.setParam(i, AM_Probe::paramSpec(i).defaultValue);
    return true;
}

const PluginPresetLoad kPresetLoad = {presetLoadFromLocation};

// The records are shared by all instances and hold no instance data, so the plugin argument is not
// needed.
const void* pluginGetExtension(const Plugin*, const char* id)
{
    if (!id)
        return nullptr;
    struct Entry {
        const char* id;
        const void* record;
    };
    // Compat ids map to the same records as the current ids, so a host asking by either name gets
    // the same functions. An id missing from this table is reported as unsupported.
    static const Entry kExtensions[] = {
        {kExtAudioPorts, &kAudioPorts},
        {kExtNotePorts, &kNotePorts},
        {kExtParams, &kParams},
        {kExtState, &kState},
        {kExtLatency, &kLatency},
        {kExtRender, &kRender},
        {kExtNoteName, &kNoteName},
        {kExtRemoteControls, &kRemoteControls},
        {kExtRemoteControlsCompat, &kRemoteControls},
        {kExtTrackInfo, &kTrackInfo},
        {kExtTrackInfoCompat, &kTrackInfo},
        {kExtPresetLoad, &kPresetLoad},
        {kExtPresetLoadCompat, &kPresetLoad},
    };
    for (const Entry& entry : kExtensions)
        if (!std::strcmp(id, entry.id))
            return entry.record;
    return nullptr;
}

void pluginOnMainThread(const Plugin*) {}

// ---------------------------------------------------------------- factory

uint32_t factoryCount(const PluginFactory*)
{
    return 1;
}

const PluginDescriptor* factoryDescriptor(const PluginFactory*, uint32_t index)
{
    return index == 0 ? &kDescriptor : nullptr;
}

// Ownership of the new object passes to the caller, which gives it back through pluginDestroy.
// Null means a refused request or no memory.
const Plugin* factoryCreate(const PluginFactory*, const Host* host, const char* id)
{
    if (!host || !id || std::strcmp(id, AM_Probe::kClapId) != 0 || !isCompatible(host->clapVersion))
        return nullptr;
    // The nothrow form turns lack of memory into a null result, so no exception crosses the C
    // interface.
    auto* probe = new (std::nothrow) ProbeClap;
    if (!probe)
        return nullptr;
    probe->host = host;
    // Filled by position: descriptor, back pointer, then the callbacks in the record's order.
    // Without the back pointer in second place, self would fail in each callback.
    probe->plugin = {&kDescriptor,        probe,          pluginInit,         pluginDestroy,
                     pluginActivate,      pluginDeactivate, pluginStartProcessing, pluginStopProcessing,
                     pluginReset,         pluginProcess,  pluginGetExtension, pluginOnMainThread};
    return &probe->plugin;
}

const PluginFactory kFactory = {factoryCount, factoryDescriptor, factoryCreate};

// ---------------------------------------------------------------- preset discovery

const PresetDiscoveryProviderDescriptor kProviderDescriptor = {kVersion, AM_Probe::kPresetProviderId,
                                                               "Probe presets", AM_Probe::kVendor};

// Same pattern as ProbeClap: the record given to the host sits inside the object, and providerData
// leads back to it. The indexer is borrowed, not owned.
struct ProbeProvider {
    PresetDiscoveryProvider provider{};
    const PresetDiscoveryIndexer* indexer = nullptr;
};

// The location is declared here and not in discoveryCreate, which just stores the indexer; the
// result tells the host whether the indexer accepted it.
bool providerInit(const PresetDiscoveryProvider* provider)
{
    const auto* indexer = static_cast<ProbeProvider*>(provider->providerData)->indexer;
    // A plug-in-internal location has no file path, hence the nullptr. The kind must match the one
    // providerGetMetadata and presetLoadFromLocation test for.
    const PresetDiscoveryLocation location = {kPresetIsFactoryContent, "Probe factory presets",
                                              kPresetLocationPlugin, nullptr};
    return indexer->declareLocation(indexer, &location);
}

void providerDestroy(const PresetDiscoveryProvider* provider)
{
    delete static_cast<ProbeProvider*>(provider->providerData);
}

bool providerGetMetadata(const PresetDiscoveryProvider*, uint32_t kind, const char*,
                         const PresetDiscoveryMetadataReceiver* receiver)
{
    if (kind != kPresetLocationPlugin || !receiver)
        return false;
    // If the receiver declines the preset, its details are skipped but the call still succeeds.
    // The details belong to the preset begun last, so they must follow beginPreset. "init" is the
    // load key.
    if (receiver->beginPreset(receiver, "Init", "init")) {
        // Ties the preset to this plug-in by the same id the factory publishes.
        const UniversalPluginId id = {"clap", AM_Probe::kClapId};
        receiver->addPluginId(receiver, &id);
        receiver->setFlags(receiver, kPresetIsFactoryContent);
        receiver->addCreator(receiver, AM_Probe::kVendor);
    }
    return true;
}

const void* providerGetExtension(const PresetDiscoveryProvider*, const char*)
{
    return nullptr;
}

uint32_t discoveryCount(const PresetDiscoveryFactory*)
{
    return 1;
}

const PresetDiscoveryProviderDescriptor* discoveryDescriptor(const PresetDiscoveryFactory*, uint32_t index)
{
    return index == 0 ? &kProviderDescriptor : nullptr;
}

// Follows factoryCreate: check the id, allocate without throwing, and return the inner record,
// which providerDestroy later frees.
const PresetDiscoveryProvider* discoveryCreate(const PresetDiscoveryFactory*, const PresetDiscoveryIndexer* indexer,
                                               const char* providerId)
{
    if (!indexer || !providerId || std::strcmp(providerId, AM_Probe::kPresetProviderId) != 0)
        return nullptr;
    auto* provider = new (std::nothrow) ProbeProvider;
    if (!provider)
        return nullptr;
    provider->indexer = indexer;
    provider->provider = {&kProviderDescriptor, provider, providerInit, providerDestroy, providerGetMetadata,
                          providerGetExtension};
    return &provider->provider;
}

const PresetDiscoveryFactory kDiscoveryFactory = {discoveryCount, discoveryDescriptor, discoveryCreate};

// ---------------------------------------------------------------- entry

bool entryInit(const char* path)
{
    return path != nullptr;
}

void entryDeinit() {}

// The entry's single way to both factories; a null or unknown id gives null.
const void* entryGetFactory(const char* id)
{
    if (!id)
        return nullptr;
    if (!std::strcmp(id, kPluginFactoryId))
        return &kFactory;
    // Both the current and the compat discovery id lead to the same factory.
    if (!std::strcmp(id, kPresetDiscoveryFactoryId) || !std::strcmp(id, kPresetDiscoveryFactoryIdCompat))
        return &kDiscoveryFactory;
    return nullptr;
}

} // namespace

AM_CLAP_EXPORT_ENTRY({AM_Clap::kVersion, entryInit, entryDeinit, entryGetFactory});

// Forwards to entryInit, so this export and the CLAP entry accept the same paths.
bool preset_discovery_init(const char* pluginPath) noexcept
{
    return entryInit(pluginPath);
}

void preset_discovery_terminate() noexcept
{
    entryDeinit();
}
