#pragma once
// AM_Vst2: the project's own declarations of the VST 2.4 binary interface on
// Linux x86-64: the effect record, the dispatcher and host callback, the
// opcodes the adapter answers or sends, events, time info and pin properties.
//
// Design note:
// - The host calls VSTPluginMain(hostCallback), which returns the effect
//   record; every later call goes through the record's function pointers with
//   the record as first argument. The record and everything it points to stay
//   valid until the host's effClose.
// - dispatcher opcodes are [main] except effProcessEvents, effStartProcess,
//   effStopProcess and effSetProcessPrecision, which hosts also send from
//   [audio]; processReplacing is [audio]; setParameter and getParameter are
//   [any].
// - Texts that hosts give as fixed buffers have the capacities below; the
//   adapter cuts its texts to them.

#include <cstddef>
#include <cstdint>

namespace AM_Vst2 {

struct AEffect;

using HostCallback = intptr_t (*)(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                  float opt);
using DispatcherProc = intptr_t (*)(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                    float opt);
using ProcessProc = void (*)(AEffect* effect, float** inputs, float** outputs, int32_t sampleFrames);
using ProcessDoubleProc = void (*)(AEffect* effect, double** inputs, double** outputs, int32_t sampleFrames);
using SetParameterProc = void (*)(AEffect* effect, int32_t index, float value);
using GetParameterProc = float (*)(AEffect* effect, int32_t index);

// The exported entry point (VSTPluginMain).
using PluginMainFn = AEffect* (*)(HostCallback hostCallback);

// A four-character code as hosts store it: the first character in the high byte.
constexpr int32_t fourCharCode(char a, char b, char c, char d)
{
    return int32_t((uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8)
                   | uint32_t(uint8_t(d)));
}

inline constexpr int32_t kEffectMagic = fourCharCode('V', 's', 't', 'P');
inline constexpr int32_t kVstVersion = 2400;

// AEffect flags.
inline constexpr int32_t effFlagsHasEditor = 1 << 0;
inline constexpr int32_t effFlagsCanReplacing = 1 << 4;
inline constexpr int32_t effFlagsProgramChunks = 1 << 5;
inline constexpr int32_t effFlagsIsSynth = 1 << 8;
inline constexpr int32_t effFlagsNoSoundInStop = 1 << 9;
inline constexpr int32_t effFlagsCanDoubleReplacing = 1 << 12;

struct AEffect {
    int32_t magic; // kEffectMagic
    DispatcherProc dispatcher;
    ProcessProc process; // accumulating process of old hosts; the adapter points it at a replacing one
    SetParameterProc setParameter;
    GetParameterProc getParameter;
    int32_t numPrograms;
    int32_t numParams;
    int32_t numInputs;
    int32_t numOutputs;
    int32_t flags;
    intptr_t reserved1;
    intptr_t reserved2;
    int32_t initialDelay; // latency in samples
    int32_t realQualities;
    int32_t offQualities;
    float ioRatio;
    void* object; // the adapter's instance
    void* user;   // the host's
    int32_t uniqueId;
    int32_t version;
    ProcessProc processReplacing;
    ProcessDoubleProc processDoubleReplacing;
    char future[56];
};

// Dispatcher opcodes (host to plug-in).
enum EffectOpcode : int32_t {
    effOpen = 0,
    effClose = 1,
    effSetProgram = 2,
    effGetProgram = 3,
    effSetProgramName = 4,
    effGetProgramName = 5,
    effGetParamLabel = 6,
    effGetParamDisplay = 7,
    effGetParamName = 8,
    effSetSampleRate = 10,
    effSetBlockSize = 11,
    effMainsChanged = 12,
    effEditGetRect = 13,
    effEditOpen = 14,
    effEditClose = 15,
    effEditIdle = 19,
    effGetChunk = 23,
    effSetChunk = 24,
    effProcessEvents = 25,
    effCanBeAutomated = 26,
    effString2Parameter = 27,
    effGetProgramNameIndexed = 29,
    effGetInputProperties = 33,
    effGetOutputProperties = 34,
    effGetPlugCategory = 35,
    effSetSpeakerArrangement = 42,
    effSetBypass = 44,
    effGetEffectName = 45,
    effGetVendorString = 47,
    effGetProductString = 48,
    effGetVendorVersion = 49,
    effVendorSpecific = 50,
    effCanDo = 51,
    effGetTailSize = 52,
    effGetParameterProperties = 56,
    effGetVstVersion = 58,
    effEditKeyDown = 59,
    effEditKeyUp = 60,
    effSetEditKnobMode = 61,
    effGetMidiProgramName = 62,
    effGetCurrentMidiProgram = 63,
    effGetMidiProgramCategory = 64,
    effHasMidiProgramsChanged = 65,
    effGetMidiKeyName = 66,
    effBeginSetProgram = 67,
    effEndSetProgram = 68,
    effGetSpeakerArrangement = 69,
    effShellGetNextPlugin = 70,
    effStartProcess = 71,
    effStopProcess = 72,
    effSetTotalSampleToProcess = 73,
    effSetPanLaw = 74,
    effBeginLoadBank = 75,
    effBeginLoadProgram = 76,
    effSetProcessPrecision = 77,
    effGetNumMidiInputChannels = 78,
    effGetNumMidiOutputChannels = 79,
};

// Host callback opcodes (plug-in to host).
enum HostOpcode : int32_t {
    audioMasterAutomate = 0, // index: parameter, opt: new value
    audioMasterVersion = 1,
    audioMasterCurrentId = 2, // the unique id a shell is asked to load
    audioMasterIdle = 3,
    audioMasterGetTime = 7, // value: the VstTimeInfo flags wanted; returns a VstTimeInfo* or 0
    audioMasterProcessEvents = 8,
    audioMasterIOChanged = 13,
    audioMasterSizeWindow = 15,
    audioMasterGetSampleRate = 16,
    audioMasterGetBlockSize = 17,
    audioMasterGetInputLatency = 18,
    audioMasterGetOutputLatency = 19,
    audioMasterGetCurrentProcessLevel = 23,
    audioMasterGetAutomationState = 24,
    audioMasterGetVendorString = 32,
    audioMasterGetProductString = 33, // ptr: a kVstMaxProductStrLen buffer
    audioMasterGetVendorVersion = 34,
    audioMasterVendorSpecific = 35,
    audioMasterCanDo = 37,
    audioMasterGetLanguage = 38,
    audioMasterGetDirectory = 41,
    audioMasterUpdateDisplay = 42,
    audioMasterBeginEdit = 43,
    audioMasterEndEdit = 44,
    audioMasterOpenFileSelector = 45,
    audioMasterCloseFileSelector = 46,
};

// Process levels of audioMasterGetCurrentProcessLevel.
inline constexpr intptr_t kVstProcessLevelUnknown = 0;
inline constexpr intptr_t kVstProcessLevelUser = 1;
inline constexpr intptr_t kVstProcessLevelRealtime = 2;
inline constexpr intptr_t kVstProcessLevelPrefetch = 3;
inline constexpr intptr_t kVstProcessLevelOffline = 4;

// Plug-in categories of effGetPlugCategory.
enum PlugCategory : int32_t {
    kPlugCategUnknown = 0,
    kPlugCategEffect = 1,
    kPlugCategSynth = 2,
    kPlugCategAnalysis = 3,
    kPlugCategMastering = 4,
    kPlugCategSpacializer = 5,
    kPlugCategRoomFx = 6,
    kPlugSurroundFx = 7,
    kPlugCategRestoration = 8,
    kPlugCategOfflineProcess = 9,
    kPlugCategShell = 10,
    kPlugCategGenerator = 11,
};

// Text capacities hosts allow (zero included).
inline constexpr size_t kVstMaxProgNameLen = 24;
inline constexpr size_t kVstMaxParamStrLen = 8;
// Parameter names and display texts: the interface says 8 bytes, but hosts
// hand larger buffers and show longer texts (effects have long written
// 24 bytes and more); units (labels) keep to kVstMaxParamStrLen.
inline constexpr size_t kVstParamTextLen = 24;
inline constexpr size_t kVstMaxVendorStrLen = 64;
inline constexpr size_t kVstMaxProductStrLen = 64;
inline constexpr size_t kVstMaxEffectNameLen = 32;
inline constexpr size_t kVstMaxNameLen = 64;
inline constexpr size_t kVstMaxLabelLen = 64;
inline constexpr size_t kVstMaxShortLabelLen = 8;
// Shell names of effShellGetNextPlugin.
inline constexpr size_t kVstMaxShellNameLen = 64;

// effCanDo answers.
inline constexpr intptr_t kCanDoYes = 1;
inline constexpr intptr_t kCanDoNo = -1;
inline constexpr intptr_t kCanDoUnknown = 0;

// ---------------------------------------------------------------- events

enum EventKind : int32_t {
    kVstMidiType = 1,
    kVstSysExType = 6,
};

inline constexpr int32_t kVstMidiEventIsRealtime = 1 << 0;

struct VstEvent {
    int32_t type;
    int32_t byteSize; // size of the event record minus the first 8 bytes
    int32_t deltaFrames;
    int32_t flags;
    char data[16];
};

struct VstMidiEvent {
    int32_t type; // kVstMidiType
    int32_t byteSize;
    int32_t deltaFrames; // sample offset inside the next block
    int32_t flags;
    int32_t noteLength;
    int32_t noteOffset;
    char midiData[4]; // status and up to two data bytes
    char detune;
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};

struct VstMidiSysexEvent {
    int32_t type; // kVstSysExType
    int32_t byteSize;
    int32_t deltaFrames;
    int32_t flags;
    int32_t dumpBytes;
    intptr_t reserved1;
    char* sysexDump;
    intptr_t reserved2;
};

// The events of one block; `events` really holds numEvents pointers.
struct VstEvents {
    int32_t numEvents;
    intptr_t reserved;
    VstEvent* events[2];
};

// ---------------------------------------------------------------- time info

inline constexpr int32_t kVstTransportChanged = 1 << 0;
inline constexpr int32_t kVstTransportPlaying = 1 << 1;
inline constexpr int32_t kVstTransportCycleActive = 1 << 2;
inline constexpr int32_t kVstTransportRecording = 1 << 3;
inline constexpr int32_t kVstAutomationWriting = 1 << 6;
inline constexpr int32_t kVstAutomationReading = 1 << 7;
inline constexpr int32_t kVstNanosValid = 1 << 8;
inline constexpr int32_t kVstPpqPosValid = 1 << 9;
inline constexpr int32_t kVstTempoValid = 1 << 10;
inline constexpr int32_t kVstBarsValid = 1 << 11;
inline constexpr int32_t kVstCyclePosValid = 1 << 12;
inline constexpr int32_t kVstTimeSigValid = 1 << 13;
inline constexpr int32_t kVstSmpteValid = 1 << 14;
inline constexpr int32_t kVstClockValid = 1 << 15;

struct VstTimeInfo {
    double samplePos;
    double sampleRate;
    double nanoSeconds;
    double ppqPos;       // quarter notes
    double tempo;        // beats per minute
    double barStartPos;  // quarter notes of the last bar start
    double cycleStartPos;
    double cycleEndPos;
    int32_t timeSigNumerator;
    int32_t timeSigDenominator;
    int32_t smpteOffset;
    int32_t smpteFrameRate;
    int32_t samplesToNextClock;
    int32_t flags;
};

// ---------------------------------------------------------------- pins and editor

inline constexpr int32_t kVstPinIsActive = 1 << 0;
inline constexpr int32_t kVstPinIsStereo = 1 << 1;
inline constexpr int32_t kVstPinUseSpeaker = 1 << 2;

struct VstPinProperties {
    char label[kVstMaxLabelLen];
    int32_t flags;
    int32_t arrangementType;
    char shortLabel[kVstMaxShortLabelLen];
    char future[48];
};

// The editor rectangle of effEditGetRect.
struct ERect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

// ---------------------------------------------------------------- layout checks

static_assert(offsetof(AEffect, dispatcher) == 8 && offsetof(AEffect, process) == 16);
static_assert(offsetof(AEffect, setParameter) == 24 && offsetof(AEffect, getParameter) == 32);
static_assert(offsetof(AEffect, numPrograms) == 40 && offsetof(AEffect, numParams) == 44);
static_assert(offsetof(AEffect, numInputs) == 48 && offsetof(AEffect, numOutputs) == 52);
static_assert(offsetof(AEffect, flags) == 56 && offsetof(AEffect, reserved1) == 64);
static_assert(offsetof(AEffect, reserved2) == 72 && offsetof(AEffect, initialDelay) == 80);
static_assert(offsetof(AEffect, ioRatio) == 92 && offsetof(AEffect, object) == 96);
static_assert(offsetof(AEffect, user) == 104 && offsetof(AEffect, uniqueId) == 112);
static_assert(offsetof(AEffect, version) == 116 && offsetof(AEffect, processReplacing) == 120);
static_assert(offsetof(AEffect, processDoubleReplacing) == 128 && offsetof(AEffect, future) == 136);
static_assert(sizeof(AEffect) == 192);

static_assert(sizeof(VstEvent) == 32);
static_assert(offsetof(VstMidiEvent, deltaFrames) == 8 && offsetof(VstMidiEvent, midiData) == 24);
static_assert(offsetof(VstMidiEvent, detune) == 28 && sizeof(VstMidiEvent) == 32);
static_assert(offsetof(VstMidiSysexEvent, dumpBytes) == 16 && offsetof(VstMidiSysexEvent, sysexDump) == 32);
static_assert(sizeof(VstMidiSysexEvent) == 48);
static_assert(offsetof(VstEvents, reserved) == 8 && offsetof(VstEvents, events) == 16 && sizeof(VstEvents) == 32);

static_assert(offsetof(VstTimeInfo, ppqPos) == 24 && offsetof(VstTimeInfo, tempo) == 32);
static_assert(offsetof(VstTimeInfo, barStartPos) == 40 && offsetof(VstTimeInfo, timeSigNumerator) == 64);
static_assert(offsetof(VstTimeInfo, samplesToNextClock) == 80 && offsetof(VstTimeInfo, flags) == 84);
static_assert(sizeof(VstTimeInfo) == 88);

static_assert(offsetof(VstPinProperties, flags) == 64 && offsetof(VstPinProperties, shortLabel) == 72);
static_assert(sizeof(VstPinProperties) == 128);
static_assert(sizeof(ERect) == 8);

static_assert(fourCharCode('T', 'a', 'D', 'k') == 0x5461446B);

} // namespace AM_Vst2
