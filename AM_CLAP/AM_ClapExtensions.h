#pragma once
// AM_Clap extensions: the plug-in and host extension records of CLAP 1.x that
// the adapter answers or asks for. The plug-in hands its records out from
// Plugin::getExtension, the host its own from Host::getExtension. Where an
// extension became stable after a draft, hosts may still ask by the draft id:
// the adapter answers both ids with the same record (the layouts are equal).

#include "AM_CLAP/AM_ClapAbi.h"

namespace AM_Clap {

// ---------------------------------------------------------------- audio ports

inline constexpr const char* kExtAudioPorts = "clap.audio-ports";
inline constexpr const char* kPortMono = "mono";
inline constexpr const char* kPortStereo = "stereo";

inline constexpr uint32_t kAudioPortIsMain = 1u << 0;
inline constexpr uint32_t kAudioPortSupports64Bits = 1u << 1;
inline constexpr uint32_t kAudioPortPrefers64Bits = 1u << 2;
inline constexpr uint32_t kAudioPortRequiresCommonSampleSize = 1u << 3;

struct AudioPortInfo {
    Id id;
    char name[kNameSize];
    uint32_t flags;
    uint32_t channelCount;
    const char* portType; // kPortMono, kPortStereo or null
    Id inPlacePair;       // kInvalidId: no in-place processing
};

struct PluginAudioPorts {
    // [main] Number of input or output ports.
    uint32_t (*count)(const Plugin* plugin, bool isInput);
    // [main] Fills the info of one port; false for a bad index.
    bool (*get)(const Plugin* plugin, uint32_t index, bool isInput, AudioPortInfo* info);
};

inline constexpr uint32_t kAudioPortsRescanNames = 1u << 0;
inline constexpr uint32_t kAudioPortsRescanFlags = 1u << 1;
inline constexpr uint32_t kAudioPortsRescanChannelCount = 1u << 2;
inline constexpr uint32_t kAudioPortsRescanPortType = 1u << 3;
inline constexpr uint32_t kAudioPortsRescanInPlacePair = 1u << 4;
inline constexpr uint32_t kAudioPortsRescanList = 1u << 5;

struct HostAudioPorts {
    bool (*isRescanFlagSupported)(const Host* host, uint32_t flag);
    void (*rescan)(const Host* host, uint32_t flags);
};

// ---------------------------------------------------------------- note ports

inline constexpr const char* kExtNotePorts = "clap.note-ports";

// Note dialects.
inline constexpr uint32_t kNoteDialectClap = 1u << 0;
inline constexpr uint32_t kNoteDialectMidi = 1u << 1;
inline constexpr uint32_t kNoteDialectMidiMpe = 1u << 2;
inline constexpr uint32_t kNoteDialectMidi2 = 1u << 3;

struct NotePortInfo {
    Id id;
    uint32_t supportedDialects;
    uint32_t preferredDialect;
    char name[kNameSize];
};

struct PluginNotePorts {
    // [main] Hosts send notes only to plug-ins that declare a note input here.
    uint32_t (*count)(const Plugin* plugin, bool isInput);
    bool (*get)(const Plugin* plugin, uint32_t index, bool isInput, NotePortInfo* info);
};

inline constexpr uint32_t kNotePortsRescanAll = 1u << 0;
inline constexpr uint32_t kNotePortsRescanNames = 1u << 1;

struct HostNotePorts {
    uint32_t (*supportedDialects)(const Host* host);
    void (*rescan)(const Host* host, uint32_t flags);
};

// ---------------------------------------------------------------- params

inline constexpr const char* kExtParams = "clap.params";

// Parameter info flags.
inline constexpr uint32_t kParamIsStepped = 1u << 0;
inline constexpr uint32_t kParamIsPeriodic = 1u << 1;
inline constexpr uint32_t kParamIsHidden = 1u << 2;
inline constexpr uint32_t kParamIsReadonly = 1u << 3;
inline constexpr uint32_t kParamIsBypass = 1u << 4;
inline constexpr uint32_t kParamIsAutomatable = 1u << 5;
inline constexpr uint32_t kParamIsAutomatablePerNoteId = 1u << 6;
inline constexpr uint32_t kParamIsAutomatablePerKey = 1u << 7;
inline constexpr uint32_t kParamIsAutomatablePerChannel = 1u << 8;
inline constexpr uint32_t kParamIsAutomatablePerPort = 1u << 9;
inline constexpr uint32_t kParamIsModulatable = 1u << 10;
inline constexpr uint32_t kParamIsModulatablePerNoteId = 1u << 11;
inline constexpr uint32_t kParamIsModulatablePerKey = 1u << 12;
inline constexpr uint32_t kParamIsModulatablePerChannel = 1u << 13;
inline constexpr uint32_t kParamIsModulatablePerPort = 1u << 14;
inline constexpr uint32_t kParamRequiresProcess = 1u << 15;
inline constexpr uint32_t kParamIsEnum = 1u << 16;

struct ParamInfo {
    Id id;             // stable across versions: hosts store automation by it
    uint32_t flags;
    void* cookie;      // handed back in the parameter events
    char name[kNameSize];
    char module[kPathSize]; // "Folder/Sub" grouping, may be empty
    double minValue;   // plain range
    double maxValue;
    double defaultValue;
};

struct PluginParams {
    // [main] Number of parameters.
    uint32_t (*count)(const Plugin* plugin);
    // [main] Info of the parameter at an index.
    bool (*getInfo)(const Plugin* plugin, uint32_t paramIndex, ParamInfo* info);
    // [main] Current plain value.
    bool (*getValue)(const Plugin* plugin, Id paramId, double* outValue);
    // [main] Display text of a plain value into a buffer of the given capacity.
    bool (*valueToText)(const Plugin* plugin, Id paramId, double value, char* outBuffer, uint32_t outBufferCapacity);
    // [main] Plain value of a display text.
    bool (*textToValue)(const Plugin* plugin, Id paramId, const char* paramValueText, double* outValue);
    // [active ? audio : main] Applies parameter events outside process.
    void (*flush)(const Plugin* plugin, const InputEvents* in, const OutputEvents* out);
};

inline constexpr uint32_t kParamRescanValues = 1u << 0;
inline constexpr uint32_t kParamRescanText = 1u << 1;
inline constexpr uint32_t kParamRescanInfo = 1u << 2;
inline constexpr uint32_t kParamRescanAll = 1u << 3;

inline constexpr uint32_t kParamClearAll = 1u << 0;
inline constexpr uint32_t kParamClearAutomations = 1u << 1;
inline constexpr uint32_t kParamClearModulations = 1u << 2;

struct HostParams {
    // [main]
    void (*rescan)(const Host* host, uint32_t flags);
    // [main]
    void (*clear)(const Host* host, Id paramId, uint32_t flags);
    // [any] Asks for a flush or a process call soon, to take the plug-in's output events.
    void (*requestFlush)(const Host* host);
};

// ---------------------------------------------------------------- state

inline constexpr const char* kExtState = "clap.state";

struct PluginState {
    // [main] Writes the whole state.
    bool (*save)(const Plugin* plugin, const OStream* stream);
    // [main] Reads a whole state.
    bool (*load)(const Plugin* plugin, const IStream* stream);
};

struct HostState {
    // [main] The state changed since the last save.
    void (*markDirty)(const Host* host);
};

// ---------------------------------------------------------------- latency

inline constexpr const char* kExtLatency = "clap.latency";

struct PluginLatency {
    // [main] Latency in samples; read while activating.
    uint32_t (*get)(const Plugin* plugin);
};

struct HostLatency {
    // [main] Latency changed; only while activating or after requestRestart.
    void (*changed)(const Host* host);
};

// ---------------------------------------------------------------- render

inline constexpr const char* kExtRender = "clap.render";

enum RenderMode : int32_t {
    kRenderRealtime = 0,
    kRenderOffline = 1,
};

struct PluginRender {
    // [main] True when the plug-in can only run in real time.
    bool (*hasHardRealtimeRequirement)(const Plugin* plugin);
    // [main] Switches between real-time and offline rendering.
    bool (*set)(const Plugin* plugin, int32_t mode);
};

// ---------------------------------------------------------------- timer support

inline constexpr const char* kExtTimerSupport = "clap.timer-support";

struct PluginTimerSupport {
    // [main] A timer registered through the host fired.
    void (*onTimer)(const Plugin* plugin, Id timerId);
};

struct HostTimerSupport {
    // [main]
    bool (*registerTimer)(const Host* host, uint32_t periodMs, Id* timerId);
    // [main]
    bool (*unregisterTimer)(const Host* host, Id timerId);
};

// ---------------------------------------------------------------- posix fd support

inline constexpr const char* kExtPosixFdSupport = "clap.posix-fd-support";

inline constexpr uint32_t kPosixFdRead = 1u << 0;
inline constexpr uint32_t kPosixFdWrite = 1u << 1;
inline constexpr uint32_t kPosixFdError = 1u << 2;

struct PluginPosixFdSupport {
    // [main] A registered file descriptor is ready.
    void (*onFd)(const Plugin* plugin, int fd, uint32_t flags);
};

struct HostPosixFdSupport {
    bool (*registerFd)(const Host* host, int fd, uint32_t flags);
    bool (*modifyFd)(const Host* host, int fd, uint32_t flags);
    bool (*unregisterFd)(const Host* host, int fd);
};

// ---------------------------------------------------------------- note names

inline constexpr const char* kExtNoteName = "clap.note-name";

struct NoteName {
    char name[kNameSize];
    int16_t port;    // -1: every port
    int16_t key;     // -1: every key
    int16_t channel; // -1: every channel
};

struct PluginNoteName {
    // [main]
    uint32_t (*count)(const Plugin* plugin);
    bool (*get)(const Plugin* plugin, uint32_t index, NoteName* noteName);
};

struct HostNoteName {
    // [main] The note names changed.
    void (*changed)(const Host* host);
};

// ---------------------------------------------------------------- remote controls

inline constexpr const char* kExtRemoteControls = "clap.remote-controls/2";
inline constexpr const char* kExtRemoteControlsCompat = "clap.remote-controls.draft/2";
inline constexpr uint32_t kRemoteControlsCount = 8;

struct RemoteControlsPage {
    char sectionName[kNameSize];
    Id pageId;
    char pageName[kNameSize];
    Id paramIds[kRemoteControlsCount]; // kInvalidId for an empty slot
    bool isForPreset;
};

struct PluginRemoteControls {
    // [main]
    uint32_t (*count)(const Plugin* plugin);
    bool (*get)(const Plugin* plugin, uint32_t pageIndex, RemoteControlsPage* page);
};

struct HostRemoteControls {
    // [main] The pages changed.
    void (*changed)(const Host* host);
    // [main] Suggests the page the host should show.
    void (*suggestPage)(const Host* host, Id pageId);
};

// ---------------------------------------------------------------- track info

inline constexpr const char* kExtTrackInfo = "clap.track-info/1";
inline constexpr const char* kExtTrackInfoCompat = "clap.track-info.draft/1";

inline constexpr uint64_t kTrackInfoHasTrackName = 1u << 0;
inline constexpr uint64_t kTrackInfoHasTrackColor = 1u << 1;
inline constexpr uint64_t kTrackInfoHasAudioChannel = 1u << 2;
inline constexpr uint64_t kTrackInfoIsForReturnTrack = 1u << 3;
inline constexpr uint64_t kTrackInfoIsForBus = 1u << 4;
inline constexpr uint64_t kTrackInfoIsForMaster = 1u << 5;

struct Colour {
    uint8_t alpha;
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

struct TrackInfo {
    uint64_t flags;
    char name[kNameSize];
    Colour colour;
    int32_t audioChannelCount;
    const char* audioPortType;
};

struct PluginTrackInfo {
    // [main] The track changed; the plug-in asks the host's get again.
    void (*changed)(const Plugin* plugin);
};

struct HostTrackInfo {
    // [main]
    bool (*get)(const Host* host, TrackInfo* info);
};

// ---------------------------------------------------------------- preset load

inline constexpr const char* kExtPresetLoad = "clap.preset-load/2";
inline constexpr const char* kExtPresetLoadCompat = "clap.preset-load.draft/2";

// Location kinds, shared with the preset-discovery factory.
inline constexpr uint32_t kPresetLocationFile = 0;
inline constexpr uint32_t kPresetLocationPlugin = 1;

struct PluginPresetLoad {
    // [main] Loads the preset at a location (a file path, or null for the
    // plug-in's own presets) and a load key (null for a file of one preset).
    bool (*fromLocation)(const Plugin* plugin, uint32_t locationKind, const char* location, const char* loadKey);
};

struct HostPresetLoad {
    // [main]
    void (*onError)(const Host* host, uint32_t locationKind, const char* location, const char* loadKey,
                    int32_t osError, const char* message);
    // [main]
    void (*loaded)(const Host* host, uint32_t locationKind, const char* location, const char* loadKey);
};

// ---------------------------------------------------------------- gui

inline constexpr const char* kExtGui = "clap.gui";
inline constexpr const char* kWindowApiX11 = "x11";

struct Window {
    const char* api;
    union {
        unsigned long x11; // X11 window id
        void* ptr;
    };
};

struct GuiResizeHints {
    bool canResizeHorizontally;
    bool canResizeVertically;
    bool preserveAspectRatio;
    uint32_t aspectRatioWidth;
    uint32_t aspectRatioHeight;
};

struct PluginGui {
    bool (*isApiSupported)(const Plugin* plugin, const char* api, bool isFloating);
    bool (*getPreferredApi)(const Plugin* plugin, const char** api, bool* isFloating);
    bool (*create)(const Plugin* plugin, const char* api, bool isFloating);
    void (*destroy)(const Plugin* plugin);
    bool (*setScale)(const Plugin* plugin, double scale);
    bool (*getSize)(const Plugin* plugin, uint32_t* width, uint32_t* height);
    bool (*canResize)(const Plugin* plugin);
    bool (*getResizeHints)(const Plugin* plugin, GuiResizeHints* hints);
    bool (*adjustSize)(const Plugin* plugin, uint32_t* width, uint32_t* height);
    bool (*setSize)(const Plugin* plugin, uint32_t width, uint32_t height);
    bool (*setParent)(const Plugin* plugin, const Window* window);
    bool (*setTransient)(const Plugin* plugin, const Window* window);
    void (*suggestTitle)(const Plugin* plugin, const char* title);
    bool (*show)(const Plugin* plugin);
    bool (*hide)(const Plugin* plugin);
};

struct HostGui {
    void (*resizeHintsChanged)(const Host* host);
    bool (*requestResize)(const Host* host, uint32_t width, uint32_t height);
    bool (*requestShow)(const Host* host);
    bool (*requestHide)(const Host* host);
    void (*closed)(const Host* host, bool wasDestroyed);
};

// ---------------------------------------------------------------- thread check

inline constexpr const char* kExtThreadCheck = "clap.thread-check";

struct HostThreadCheck {
    // [any]
    bool (*isMainThread)(const Host* host);
    bool (*isAudioThread)(const Host* host);
};

// ---------------------------------------------------------------- log

inline constexpr const char* kExtLog = "clap.log";

enum LogSeverity : int32_t {
    kLogDebug = 0,
    kLogInfo = 1,
    kLogWarning = 2,
    kLogError = 3,
    kLogFatal = 4,
    kLogHostMisbehaving = 5,
    kLogPluginMisbehaving = 6,
};

struct HostLog {
    // [any] Thread-safe; the adapter still never logs from [audio].
    void (*log)(const Host* host, int32_t severity, const char* message);
};

// ---------------------------------------------------------------- layout checks

static_assert(offsetof(AudioPortInfo, name) == 4 && offsetof(AudioPortInfo, flags) == 260);
static_assert(offsetof(AudioPortInfo, channelCount) == 264 && offsetof(AudioPortInfo, portType) == 272);
static_assert(offsetof(AudioPortInfo, inPlacePair) == 280 && sizeof(AudioPortInfo) == 288);
static_assert(offsetof(PluginAudioPorts, get) == 8 && sizeof(PluginAudioPorts) == 16);
static_assert(offsetof(HostAudioPorts, rescan) == 8 && sizeof(HostAudioPorts) == 16);

static_assert(offsetof(NotePortInfo, supportedDialects) == 4 && offsetof(NotePortInfo, preferredDialect) == 8);
static_assert(offsetof(NotePortInfo, name) == 12 && sizeof(NotePortInfo) == 268);
static_assert(sizeof(PluginNotePorts) == 16 && sizeof(HostNotePorts) == 16);

static_assert(offsetof(ParamInfo, flags) == 4 && offsetof(ParamInfo, cookie) == 8);
static_assert(offsetof(ParamInfo, name) == 16 && offsetof(ParamInfo, module) == 272);
static_assert(offsetof(ParamInfo, minValue) == 1296 && offsetof(ParamInfo, maxValue) == 1304);
static_assert(offsetof(ParamInfo, defaultValue) == 1312 && sizeof(ParamInfo) == 1320);
static_assert(offsetof(PluginParams, getInfo) == 8 && offsetof(PluginParams, getValue) == 16);
static_assert(offsetof(PluginParams, valueToText) == 24 && offsetof(PluginParams, textToValue) == 32);
static_assert(offsetof(PluginParams, flush) == 40 && sizeof(PluginParams) == 48);
static_assert(offsetof(HostParams, clear) == 8 && offsetof(HostParams, requestFlush) == 16);
static_assert(sizeof(HostParams) == 24);

static_assert(offsetof(PluginState, load) == 8 && sizeof(PluginState) == 16 && sizeof(HostState) == 8);
static_assert(sizeof(PluginLatency) == 8 && sizeof(HostLatency) == 8);
static_assert(offsetof(PluginRender, set) == 8 && sizeof(PluginRender) == 16 && sizeof(RenderMode) == 4);
static_assert(sizeof(PluginTimerSupport) == 8);
static_assert(offsetof(HostTimerSupport, unregisterTimer) == 8 && sizeof(HostTimerSupport) == 16);
static_assert(sizeof(PluginPosixFdSupport) == 8);
static_assert(offsetof(HostPosixFdSupport, modifyFd) == 8 && offsetof(HostPosixFdSupport, unregisterFd) == 16);
static_assert(sizeof(HostPosixFdSupport) == 24);

static_assert(offsetof(NoteName, port) == 256 && offsetof(NoteName, key) == 258);
static_assert(offsetof(NoteName, channel) == 260 && sizeof(NoteName) == 262);
static_assert(offsetof(PluginNoteName, get) == 8 && sizeof(PluginNoteName) == 16 && sizeof(HostNoteName) == 8);

static_assert(offsetof(RemoteControlsPage, pageId) == 256 && offsetof(RemoteControlsPage, pageName) == 260);
static_assert(offsetof(RemoteControlsPage, paramIds) == 516 && offsetof(RemoteControlsPage, isForPreset) == 548);
static_assert(sizeof(RemoteControlsPage) == 552);
static_assert(sizeof(PluginRemoteControls) == 16);
static_assert(offsetof(HostRemoteControls, suggestPage) == 8 && sizeof(HostRemoteControls) == 16);

static_assert(sizeof(Colour) == 4);
static_assert(offsetof(TrackInfo, name) == 8 && offsetof(TrackInfo, colour) == 264);
static_assert(offsetof(TrackInfo, audioChannelCount) == 268 && offsetof(TrackInfo, audioPortType) == 272);
static_assert(sizeof(TrackInfo) == 280 && sizeof(PluginTrackInfo) == 8 && sizeof(HostTrackInfo) == 8);

static_assert(sizeof(PluginPresetLoad) == 8);
static_assert(offsetof(HostPresetLoad, loaded) == 8 && sizeof(HostPresetLoad) == 16);

static_assert(offsetof(Window, x11) == 8 && sizeof(Window) == 16);
static_assert(offsetof(GuiResizeHints, aspectRatioWidth) == 4 && offsetof(GuiResizeHints, aspectRatioHeight) == 8);
static_assert(sizeof(GuiResizeHints) == 12);
static_assert(offsetof(PluginGui, setScale) == 32 && offsetof(PluginGui, setParent) == 80);
static_assert(offsetof(PluginGui, hide) == 112 && sizeof(PluginGui) == 120);
static_assert(offsetof(HostGui, closed) == 32 && sizeof(HostGui) == 40);

static_assert(offsetof(HostThreadCheck, isAudioThread) == 8 && sizeof(HostThreadCheck) == 16);
static_assert(sizeof(HostLog) == 8 && sizeof(LogSeverity) == 4);

} // namespace AM_Clap
