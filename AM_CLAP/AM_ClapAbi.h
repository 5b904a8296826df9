#pragma once
// AM_Clap: the project's own declarations of the stable CLAP 1.x binary
// interface (1.2): entry record, plug-in factory, plug-in and host records,
// process record, events and streams. Extensions are in AM_ClapExtensions.h,
// the preset-discovery factory in AM_ClapPresetDiscovery.h.
//
// Design note:
// - Every record is a plain C struct of the x86-64 System V ABI: the field
//   order, the field types and so the padding are fixed by the interface, and
//   every size and offset is checked below. Names are ours.
// - Function pointers take the record they belong to as the first argument; a
//   record never owns what it points to. Texts are UTF-8 and zero-terminated.
// - Thread rules are the host's: functions marked [main] in the comments are
//   called on the host's main thread, [audio] on its audio thread, [any] on
//   either. The adapter never calls a [main] host function from [audio].

#include <cstddef>
#include <cstdint>

namespace AM_Clap {

// ---------------------------------------------------------------- version

struct Version {
    uint32_t major;
    uint32_t minor;
    uint32_t revision;
};

// The interface generation this code speaks; hosts compare the major number.
inline constexpr Version kVersion{1, 2, 2};

// A host or plug-in of major version 1 speaks this interface.
constexpr bool isCompatible(const Version& version)
{
    return version.major >= 1;
}

// Fixed text capacities of the interface (zero included).
inline constexpr uint32_t kNameSize = 256;
inline constexpr uint32_t kPathSize = 1024;

using Id = uint32_t;
inline constexpr Id kInvalidId = UINT32_MAX;

// ---------------------------------------------------------------- entry

// The record a CLAP module exports (as "clap_entry"). [main]
struct PluginEntry {
    Version clapVersion;
    // Called once after loading, with the path of the module file; false refuses the load.
    bool (*init)(const char* pluginPath);
    // Called once before unloading, after every plug-in and provider is destroyed.
    void (*deinit)();
    // A factory by its id (kPluginFactoryId, the preset-discovery ids), or null.
    const void* (*getFactory)(const char* factoryId);
};

// ---------------------------------------------------------------- descriptor

// Static description of one plug-in; its texts live as long as the module.
struct PluginDescriptor {
    Version clapVersion;
    const char* id;              // reverse-domain id, the persistent identity
    const char* name;
    const char* vendor;
    const char* url;
    const char* manualUrl;
    const char* supportUrl;
    const char* version;
    const char* description;
    const char* const* features; // null-terminated list of feature words
};

// Feature words of the descriptor.
inline constexpr const char* kFeatureInstrument = "instrument";
inline constexpr const char* kFeatureSynthesizer = "synthesizer";
inline constexpr const char* kFeatureDrum = "drum";
inline constexpr const char* kFeatureDrumMachine = "drum-machine";
inline constexpr const char* kFeatureStereo = "stereo";

// ---------------------------------------------------------------- events

inline constexpr uint16_t kCoreEventSpaceId = 0;

// Event header flags.
inline constexpr uint32_t kEventIsLive = 1u << 0;
inline constexpr uint32_t kEventDontRecord = 1u << 1;

// Event types of the core event space.
enum EventType : uint16_t {
    kEventNoteOn = 0,
    kEventNoteOff = 1,
    kEventNoteChoke = 2,
    kEventNoteEnd = 3,
    kEventNoteExpression = 4,
    kEventParamValue = 5,
    kEventParamMod = 6,
    kEventParamGestureBegin = 7,
    kEventParamGestureEnd = 8,
    kEventTransport = 9,
    kEventMidi = 10,
    kEventMidiSysex = 11,
    kEventMidi2 = 12,
};

struct EventHeader {
    uint32_t size;     // size of the whole event record in bytes
    uint32_t time;     // sample offset inside the block
    uint16_t spaceId;
    uint16_t type;
    uint32_t flags;
};

// Note on, off, choke and end. A key, channel, port or note id of -1 is a
// wildcard: the event applies to every matching held note.
struct EventNote {
    EventHeader header;
    int32_t noteId;
    int16_t portIndex;
    int16_t channel;
    int16_t key;
    double velocity; // 0 to 1
};

enum NoteExpressionId : int32_t {
    kNoteExpressionVolume = 0,     // 0 to 4, linear gain
    kNoteExpressionPan = 1,        // 0 left, 0.5 centre, 1 right
    kNoteExpressionTuning = 2,     // semitones, -120 to 120
    kNoteExpressionVibrato = 3,    // 0 to 1
    kNoteExpressionExpression = 4, // 0 to 1
    kNoteExpressionBrightness = 5, // 0 to 1
    kNoteExpressionPressure = 6,   // 0 to 1
};

struct EventNoteExpression {
    EventHeader header;
    int32_t expressionId;
    int32_t noteId;
    int16_t portIndex;
    int16_t channel;
    int16_t key;
    double value;
};

// A parameter set to a plain value; cookie is the one the plug-in gave in its info.
struct EventParamValue {
    EventHeader header;
    Id paramId;
    void* cookie;
    int32_t noteId;
    int16_t portIndex;
    int16_t channel;
    int16_t key;
    double value;
};

struct EventParamMod {
    EventHeader header;
    Id paramId;
    void* cookie;
    int32_t noteId;
    int16_t portIndex;
    int16_t channel;
    int16_t key;
    double amount;
};

struct EventParamGesture {
    EventHeader header;
    Id paramId;
};

// Fixed-point musical and real time: value × kBeatTimeFactor.
using BeatTime = int64_t;
using SecTime = int64_t;
inline constexpr int64_t kBeatTimeFactor = int64_t(1) << 31;
inline constexpr int64_t kSecTimeFactor = int64_t(1) << 31;

// Transport flags.
inline constexpr uint32_t kTransportHasTempo = 1u << 0;
inline constexpr uint32_t kTransportHasBeatsTimeline = 1u << 1;
inline constexpr uint32_t kTransportHasSecondsTimeline = 1u << 2;
inline constexpr uint32_t kTransportHasTimeSignature = 1u << 3;
inline constexpr uint32_t kTransportIsPlaying = 1u << 4;
inline constexpr uint32_t kTransportIsRecording = 1u << 5;
inline constexpr uint32_t kTransportIsLoopActive = 1u << 6;
inline constexpr uint32_t kTransportIsWithinPreRoll = 1u << 7;

struct EventTransport {
    EventHeader header;
    uint32_t flags;
    BeatTime songPosBeats;
    SecTime songPosSeconds;
    double tempo;          // beats per minute
    double tempoIncrement; // tempo change per sample, up to the next transport event
    BeatTime loopStartBeats;
    BeatTime loopEndBeats;
    SecTime loopStartSeconds;
    SecTime loopEndSeconds;
    BeatTime barStart;
    int32_t barNumber;
    uint16_t timeSignatureNumerator;
    uint16_t timeSignatureDenominator;
};

struct EventMidi {
    EventHeader header;
    uint16_t portIndex;
    uint8_t data[3];
};

struct EventMidiSysex {
    EventHeader header;
    uint16_t portIndex;
    const uint8_t* buffer; // valid for the duration of the call only
    uint32_t size;
};

struct EventMidi2 {
    EventHeader header;
    uint16_t portIndex;
    uint32_t data[4];
};

// The host's sorted list of input events of one block. [audio] or in params flush.
struct InputEvents {
    void* context;
    uint32_t (*size)(const InputEvents* list);
    const EventHeader* (*get)(const InputEvents* list, uint32_t index);
};

// Where the plug-in sends events (parameter changes it made, gestures).
struct OutputEvents {
    void* context;
    bool (*tryPush)(const OutputEvents* list, const EventHeader* event);
};

// ---------------------------------------------------------------- audio

struct AudioBuffer {
    float** data32;
    double** data64;
    uint32_t channelCount;
    uint32_t latency;
    uint64_t constantMask; // bit n set: channel n holds one value across the block
};

enum ProcessStatus : int32_t {
    kProcessError = 0,
    kProcessContinue = 1,
    kProcessContinueIfNotQuiet = 2,
    kProcessTail = 3,
    kProcessSleep = 4,
};

struct Process {
    int64_t steadyTime;               // sample counter, -1 when unknown
    uint32_t framesCount;
    const EventTransport* transport;  // null when the host has no transport (free-running)
    const AudioBuffer* audioInputs;
    AudioBuffer* audioOutputs;
    uint32_t audioInputsCount;
    uint32_t audioOutputsCount;
    const InputEvents* inEvents;
    const OutputEvents* outEvents;
};

// ---------------------------------------------------------------- host

struct Host {
    Version clapVersion;
    void* hostData;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    // [any] An extension record of the host by id, or null.
    const void* (*getExtension)(const Host* host, const char* extensionId);
    // [any] Asks for deactivate and activate again (latency or port changes).
    void (*requestRestart)(const Host* host);
    // [any] Asks for processing to be started.
    void (*requestProcess)(const Host* host);
    // [any] Asks the host to call the plug-in's onMainThread soon, on its main thread.
    void (*requestCallback)(const Host* host);
};

// ---------------------------------------------------------------- plug-in

struct Plugin {
    const PluginDescriptor* desc;
    void* pluginData; // the adapter's instance
    // [main] Second construction step, after the host holds the record.
    bool (*init)(const Plugin* plugin);
    // [main] Frees the instance; deactivated first by the host.
    void (*destroy)(const Plugin* plugin);
    // [main] Sizes everything for the rate and the largest block.
    bool (*activate)(const Plugin* plugin, double sampleRate, uint32_t minFramesCount, uint32_t maxFramesCount);
    void (*deactivate)(const Plugin* plugin);
    // [audio] Brackets the processing calls.
    bool (*startProcessing)(const Plugin* plugin);
    void (*stopProcessing)(const Plugin* plugin);
    // [audio] Clears voices, tails and smoothing.
    void (*reset)(const Plugin* plugin);
    // [audio] One block.
    ProcessStatus (*process)(const Plugin* plugin, const Process* process);
    // [any] An extension record of the plug-in by id, or null.
    const void* (*getExtension)(const Plugin* plugin, const char* extensionId);
    // [main] Answers the host's requestCallback.
    void (*onMainThread)(const Plugin* plugin);
};

// ---------------------------------------------------------------- factory

inline constexpr const char* kPluginFactoryId = "clap.plugin-factory";

struct PluginFactory {
    // [any] Number of plug-ins of the module.
    uint32_t (*getPluginCount)(const PluginFactory* factory);
    // [any] Descriptor by index, or null.
    const PluginDescriptor* (*getPluginDescriptor)(const PluginFactory* factory, uint32_t index);
    // [main] A new plug-in instance for the id, or null; the host then calls init.
    const Plugin* (*createPlugin)(const PluginFactory* factory, const Host* host, const char* pluginId);
};

// ---------------------------------------------------------------- streams

// A stream the host reads the state from; read returns bytes read, 0 at the
// end, -1 on error, and may return fewer bytes than asked for.
struct IStream {
    void* context;
    int64_t (*read)(const IStream* stream, void* buffer, uint64_t size);
};

// A stream the plug-in writes its state to; write may accept fewer bytes than
// given, and returns -1 on error.
struct OStream {
    void* context;
    int64_t (*write)(const OStream* stream, const void* buffer, uint64_t size);
};

// ---------------------------------------------------------------- exports

// The signatures of the module's exported preset-discovery hooks (exported as
// preset_discovery_init and preset_discovery_terminate): a host that only
// indexes presets may call them in place of the entry's init and deinit.
using PresetDiscoveryInitFn = bool (*)(const char* pluginPath);
using PresetDiscoveryTerminateFn = void (*)();

// ---------------------------------------------------------------- layout checks

static_assert(sizeof(Version) == 12);
static_assert(offsetof(PluginEntry, init) == 16 && offsetof(PluginEntry, deinit) == 24);
static_assert(offsetof(PluginEntry, getFactory) == 32 && sizeof(PluginEntry) == 40);

static_assert(offsetof(PluginDescriptor, id) == 16 && offsetof(PluginDescriptor, name) == 24);
static_assert(offsetof(PluginDescriptor, vendor) == 32 && offsetof(PluginDescriptor, url) == 40);
static_assert(offsetof(PluginDescriptor, manualUrl) == 48 && offsetof(PluginDescriptor, supportUrl) == 56);
static_assert(offsetof(PluginDescriptor, version) == 64 && offsetof(PluginDescriptor, description) == 72);
static_assert(offsetof(PluginDescriptor, features) == 80 && sizeof(PluginDescriptor) == 88);

static_assert(sizeof(EventHeader) == 16);
static_assert(offsetof(EventHeader, time) == 4 && offsetof(EventHeader, spaceId) == 8);
static_assert(offsetof(EventHeader, type) == 10 && offsetof(EventHeader, flags) == 12);

static_assert(offsetof(EventNote, noteId) == 16 && offsetof(EventNote, portIndex) == 20);
static_assert(offsetof(EventNote, channel) == 22 && offsetof(EventNote, key) == 24);
static_assert(offsetof(EventNote, velocity) == 32 && sizeof(EventNote) == 40);

static_assert(offsetof(EventNoteExpression, expressionId) == 16 && offsetof(EventNoteExpression, noteId) == 20);
static_assert(offsetof(EventNoteExpression, portIndex) == 24 && offsetof(EventNoteExpression, channel) == 26);
static_assert(offsetof(EventNoteExpression, key) == 28 && offsetof(EventNoteExpression, value) == 32);
static_assert(sizeof(EventNoteExpression) == 40);

static_assert(offsetof(EventParamValue, paramId) == 16 && offsetof(EventParamValue, cookie) == 24);
static_assert(offsetof(EventParamValue, noteId) == 32 && offsetof(EventParamValue, portIndex) == 36);
static_assert(offsetof(EventParamValue, channel) == 38 && offsetof(EventParamValue, key) == 40);
static_assert(offsetof(EventParamValue, value) == 48 && sizeof(EventParamValue) == 56);
static_assert(offsetof(EventParamMod, amount) == 48 && sizeof(EventParamMod) == 56);
static_assert(offsetof(EventParamGesture, paramId) == 16 && sizeof(EventParamGesture) == 20);

static_assert(offsetof(EventTransport, flags) == 16 && offsetof(EventTransport, songPosBeats) == 24);
static_assert(offsetof(EventTransport, songPosSeconds) == 32 && offsetof(EventTransport, tempo) == 40);
static_assert(offsetof(EventTransport, tempoIncrement) == 48 && offsetof(EventTransport, loopStartBeats) == 56);
static_assert(offsetof(EventTransport, loopEndBeats) == 64 && offsetof(EventTransport, loopStartSeconds) == 72);
static_assert(offsetof(EventTransport, loopEndSeconds) == 80 && offsetof(EventTransport, barStart) == 88);
static_assert(offsetof(EventTransport, barNumber) == 96 && offsetof(EventTransport, timeSignatureNumerator) == 100);
static_assert(offsetof(EventTransport, timeSignatureDenominator) == 102 && sizeof(EventTransport) == 104);

static_assert(offsetof(EventMidi, portIndex) == 16 && offsetof(EventMidi, data) == 18 && sizeof(EventMidi) == 24);
static_assert(offsetof(EventMidiSysex, buffer) == 24 && offsetof(EventMidiSysex, size) == 32);
static_assert(sizeof(EventMidiSysex) == 40);
static_assert(offsetof(EventMidi2, data) == 20 && sizeof(EventMidi2) == 36);

static_assert(offsetof(InputEvents, size) == 8 && offsetof(InputEvents, get) == 16 && sizeof(InputEvents) == 24);
static_assert(offsetof(OutputEvents, tryPush) == 8 && sizeof(OutputEvents) == 16);

static_assert(offsetof(AudioBuffer, data64) == 8 && offsetof(AudioBuffer, channelCount) == 16);
static_assert(offsetof(AudioBuffer, latency) == 20 && offsetof(AudioBuffer, constantMask) == 24);
static_assert(sizeof(AudioBuffer) == 32);
static_assert(sizeof(ProcessStatus) == 4);

static_assert(offsetof(Process, framesCount) == 8 && offsetof(Process, transport) == 16);
static_assert(offsetof(Process, audioInputs) == 24 && offsetof(Process, audioOutputs) == 32);
static_assert(offsetof(Process, audioInputsCount) == 40 && offsetof(Process, audioOutputsCount) == 44);
static_assert(offsetof(Process, inEvents) == 48 && offsetof(Process, outEvents) == 56);
static_assert(sizeof(Process) == 64);

static_assert(offsetof(Host, hostData) == 16 && offsetof(Host, name) == 24 && offsetof(Host, vendor) == 32);
static_assert(offsetof(Host, url) == 40 && offsetof(Host, version) == 48 && offsetof(Host, getExtension) == 56);
static_assert(offsetof(Host, requestRestart) == 64 && offsetof(Host, requestProcess) == 72);
static_assert(offsetof(Host, requestCallback) == 80 && sizeof(Host) == 88);

static_assert(offsetof(Plugin, pluginData) == 8 && offsetof(Plugin, init) == 16);
static_assert(offsetof(Plugin, destroy) == 24 && offsetof(Plugin, activate) == 32);
static_assert(offsetof(Plugin, deactivate) == 40 && offsetof(Plugin, startProcessing) == 48);
static_assert(offsetof(Plugin, stopProcessing) == 56 && offsetof(Plugin, reset) == 64);
static_assert(offsetof(Plugin, process) == 72 && offsetof(Plugin, getExtension) == 80);
static_assert(offsetof(Plugin, onMainThread) == 88 && sizeof(Plugin) == 96);

static_assert(offsetof(PluginFactory, getPluginDescriptor) == 8 && offsetof(PluginFactory, createPlugin) == 16);
static_assert(sizeof(PluginFactory) == 24);

static_assert(offsetof(IStream, read) == 8 && sizeof(IStream) == 16);
static_assert(offsetof(OStream, write) == 8 && sizeof(OStream) == 16);

} // namespace AM_Clap
