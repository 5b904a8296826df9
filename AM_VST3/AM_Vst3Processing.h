/*
 * Declares the binary contract between a host and the plug-in's audio side. For each block the
 * host passes a ProcessData, whose pointers lead to the audio buffers, parameter queues, event
 * lists and transport; results go back through the same struct. Struct layout and the order of
 * virtual functions are part of the contract, so members cannot be moved, inserted or retyped. The
 * static_asserts at the end stop the build when a checked offset or size changes, but they do not
 * notice a moved virtual function. Several structs depend on a tag or bit mask that tells which of
 * their fields may be read.
 */
#pragma once
// AM_Vst3 processing side: the component (buses, activation, state), the audio
// processor (set-up, arrangements, the block call) and what the block call
// carries: audio buffers, parameter change queues, events and the transport.
//
// Call order of a host: initialize → bus queries → setBusArrangements →
// setupProcessing → activateBus → setActive(true) → setProcessing(true) →
// process… → setProcessing(false) → setActive(false) → terminate.
// process is [audio]; everything else is [main].

#include "AM_VST3/AM_Vst3Base.h"

namespace AM_Vst3 {

// ---------------------------------------------------------------- buses

using MediaType = int32;
// Type and direction together choose a list of buses, and a bus index counts within that list:
// audio input 0 and event input 0 are different buses.
inline constexpr MediaType kAudio = 0;
inline constexpr MediaType kEvent = 1;

using BusDirection = int32;
inline constexpr BusDirection kInput = 0;
inline constexpr BusDirection kOutput = 1;

using BusType = int32;
inline constexpr BusType kMain = 0;
inline constexpr BusType kAux = 1;

// Bits for BusInfo::flags that can be combined, unlike the BusType values, of which a bus has one.
inline constexpr uint32 kBusDefaultActive = 1 << 0;
inline constexpr uint32 kBusIsControlVoltage = 1 << 1;

using IoMode = int32;
inline constexpr IoMode kIoSimple = 0;
inline constexpr IoMode kIoAdvanced = 1;
inline constexpr IoMode kIoOfflineProcessing = 2;

// The name holds 128 UTF-16 units, 256 bytes, so busType starts at 12 + 256 = 268.
struct BusInfo {
    MediaType mediaType;
    BusDirection direction;
    int32 channelCount;
    String128 name;
    BusType busType;
    uint32 flags;
};

// getRoutingInfo takes one of these as the question (an input) and fills another as the answer (an
// output).
struct RoutingInfo {
    MediaType mediaType;
    int32 busIndex;
    int32 channel;
};

// Speaker arrangements: one bit per speaker.
using SpeakerArrangement = uint64;
inline constexpr SpeakerArrangement kSpeakerL = 1 << 0;
inline constexpr SpeakerArrangement kSpeakerR = 1 << 1;
// Mono has a speaker bit of its own, so a mono arrangement is not equal to kSpeakerL although both
// have one channel. The shift is done in int: a speaker at bit 31 or above would need a 64-bit
// literal.
inline constexpr SpeakerArrangement kSpeakerM = 1 << 19;
inline constexpr SpeakerArrangement kArrangementEmpty = 0;
inline constexpr SpeakerArrangement kArrangementMono = kSpeakerM;
// The number of set bits is the number of channels: 0x3 has two.
inline constexpr SpeakerArrangement kArrangementStereo = kSpeakerL | kSpeakerR;

// Hosts call these through the vtable slots after those of IPluginBase, so the order of
// declaration must stay.
class IComponent : public IPluginBase {
public:
    // [main] The controller class of a split plug-in; kResultFalse when the
    // component is its own controller.
    virtual tresult getControllerClassId(TUID classId) = 0;
    virtual tresult setIoMode(IoMode mode) = 0;
    virtual int32 getBusCount(MediaType type, BusDirection dir) = 0;
    virtual tresult getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) = 0;
    virtual tresult getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) = 0;
    virtual tresult activateBus(MediaType type, BusDirection dir, int32 index, TBool state) = 0;
    // [main] Allocates (true) or frees (false) processing resources.
    virtual tresult setActive(TBool state) = 0;
    // [main] The processor's state: the plug-in's whole state for a single component.
    virtual tresult setState(IBStream* state) = 0;
    // Writes to the stream what setState later has to read back.
    virtual tresult getState(IBStream* state) = 0;

    // A host asks for the interface by this id, so its words must stay as they are; the same goes
    // for the other iid constants below.
    static constexpr Uid iid = makeUid(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
};

// ---------------------------------------------------------------- set-up

using SampleRate = double;
using Sample32 = float;
using Sample64 = double;
using TSamples = int64;
using TQuarterNotes = double;
using ParamID = uint32;
using ParamValue = double; // normalised, 0 to 1

inline constexpr int32 kRealtime = 0;
inline constexpr int32 kPrefetch = 1;
inline constexpr int32 kOffline = 2;

// The sample size chosen at set-up decides which union member of AudioBusBuffers is in use.
inline constexpr int32 kSample32 = 0;
inline constexpr int32 kSample64 = 1;

// Three int32 take 12 bytes; the double needs 8-byte alignment and so starts at 16, after 4 bytes
// of padding.
struct ProcessSetup {
    int32 processMode;        // kRealtime, kPrefetch, kOffline
    int32 symbolicSampleSize; // kSample32, kSample64
    // The upper limit for ProcessData::numSamples, so buffers can be sized before processing
    // starts.
    int32 maxSamplesPerBlock;
    SampleRate sampleRate;
};

// One bus: an array of numChannels pointers, each to the samples of one channel.
struct AudioBusBuffers {
    int32 numChannels;
    // On a stereo bus 0x3 marks both channels and 0x2 only the second.
    uint64 silenceFlags; // bit n set: channel n is silent
    // Both members are the same pointer. Reading 32-bit buffers as Sample64 would give wrong
    // values and run past their end.
    union {
        Sample32** channelBuffers32;
        Sample64** channelBuffers64;
    };
};

// ---------------------------------------------------------------- parameter changes

// The points of one parameter in one block, sorted by sample offset.
class IParamValueQueue : public FUnknown {
public:
    virtual ParamID getParameterId() = 0;
    virtual int32 getPointCount() = 0;
    virtual tresult getPoint(int32 index, int32& sampleOffset, ParamValue& value) = 0;
    // index is an output here: the position the new point got in the queue.
    virtual tresult addPoint(int32 sampleOffset, ParamValue value, int32& index) = 0;

    static constexpr Uid iid = makeUid(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);
};

class IParameterChanges : public FUnknown {
public:
    virtual int32 getParameterCount() = 0;
    // index is a position in the list of changed parameters, not a ParamID; the id comes from the
    // queue's getParameterId.
    virtual IParamValueQueue* getParameterData(int32 index) = 0;
    // Gives the queue for a parameter, to which addPoint then adds the values.
    virtual IParamValueQueue* addParameterData(const ParamID& id, int32& index) = 0;

    static constexpr Uid iid = makeUid(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
};

// ---------------------------------------------------------------- events

struct NoteOnEvent {
    int16 channel;
    int16 pitch;    // 0 to 127
    float tuning;   // cents
    float velocity; // 0 to 1
    int32 length;
    int32 noteId;   // -1 when the host gives none
};

// tuning comes last here but before velocity in NoteOnEvent, so the two cannot share a cast or a
// positional initialiser.
struct NoteOffEvent {
    int16 channel;
    int16 pitch;
    float velocity;
    // With -1 the note has to be found by channel and pitch.
    int32 noteId;
    float tuning;
};

// Carries a pointer and not the bytes, so a receiver that needs the data after the block must copy
// it.
struct DataEvent {
    uint32 size;
    uint32 type; // 0: MIDI system exclusive
    const uint8* bytes;
};

struct PolyPressureEvent {
    int16 channel;
    int16 pitch;
    float pressure;
    int32 noteId;
};

// Has neither channel nor pitch: noteId is the only link to the note, so a note started with -1
// cannot be addressed.
struct NoteExpressionValueEvent {
    uint32 typeId;
    int32 noteId;
    double value;
};

// Three 4-byte fields and 4 bytes of padding put the pointer at offset 16.
struct NoteExpressionTextEvent {
    uint32 typeId;
    int32 noteId;
    uint32 textLen;
    const TChar* text;
};

// Four 16-bit fields fill 8 bytes exactly, so the pointer follows without padding.
struct ChordEvent {
    int16 root;
    int16 bassNote;
    int16 mask;
    uint16 textLen;
    const TChar* text;
};

// One 16-bit field fewer than ChordEvent; 2 bytes of padding bring the pointer to the same offset
// 8.
struct ScaleEvent {
    int16 root;
    int16 mask;
    uint16 textLen;
    const TChar* text;
};

struct LegacyMidiCcOutEvent {
    uint8 controlNumber;
    int8 channel;
    int8 value;
    int8 value2;
};

// The fixed uint16 base matches Event::type and has room for 65535.
enum EventType : uint16 {
    kNoteOnEvent = 0,
    kNoteOffEvent = 1,
    kDataEvent = 2,
    kPolyPressureEvent = 3,
    kNoteExpressionValueEvent = 4,
    kNoteExpressionTextEvent = 5,
    kChordEvent = 6,
    kScaleEvent = 7,
    kLegacyMidiCcOutEvent = 65535,
};

inline constexpr uint16 kEventIsLive = 1 << 0;

// type tells which union member is filled, so it must be tested before any of them is read.
struct Event {
    int32 busIndex;
    // Counted from the start of the block, not from the start of the song.
    int32 sampleOffset;
    TQuarterNotes ppqPosition;
    uint16 flags;
    uint16 type; // EventType
    union {
        NoteOnEvent noteOn;
        NoteOffEvent noteOff;
        DataEvent data;
        PolyPressureEvent polyPressure;
        NoteExpressionValueEvent noteExpressionValue;
        NoteExpressionTextEvent noteExpressionText;
        ChordEvent chord;
        ScaleEvent scale;
        LegacyMidiCcOutEvent midiCcOut;
    };
};

class IEventList : public FUnknown {
public:
    virtual int32 getEventCount() = 0;
    virtual tresult getEvent(int32 index, Event& event) = 0;
    virtual tresult addEvent(Event& event) = 0;

    static constexpr Uid iid = makeUid(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);
};

// ---------------------------------------------------------------- transport

// ProcessContext state bits.
inline constexpr uint32 kContextPlaying = 1 << 1;
// The playing, cycle and recording bits describe what the transport does; the Valid bits tell
// which ProcessContext fields are filled. A state of 0x402 means playing (0x2) with a usable tempo
// (0x400).
inline constexpr uint32 kContextCycleActive = 1 << 2;
inline constexpr uint32 kContextRecording = 1 << 3;
inline constexpr uint32 kContextSystemTimeValid = 1 << 8;
inline constexpr uint32 kContextProjectTimeMusicValid = 1 << 9;
inline constexpr uint32 kContextTempoValid = 1 << 10;
inline constexpr uint32 kContextBarPositionValid = 1 << 11;
inline constexpr uint32 kContextCycleValid = 1 << 12;
inline constexpr uint32 kContextTimeSigValid = 1 << 13;
inline constexpr uint32 kContextSmpteValid = 1 << 14;
inline constexpr uint32 kContextClockValid = 1 << 15;
inline constexpr uint32 kContextContTimeValid = 1 << 17;
inline constexpr uint32 kContextChordValid = 1 << 18;

struct Chord {
    uint8 keyNote;
    uint8 rootNote;
    int16 chordMask;
};

struct FrameRate {
    uint32 framesPerSecond;
    uint32 flags;
};

// Test the matching bit in state before using a field. sampleRate and projectTimeSamples have no
// such bit above.
struct ProcessContext {
    uint32 state;
    double sampleRate;
    TSamples projectTimeSamples;
    int64 systemTime;
    TSamples continousTimeSamples;
    TQuarterNotes projectTimeMusic;
    // In quarter notes whatever the time signature: a 6/8 bar is 6 * 4 / 8 = 3 long, so the third
    // bar of a piece in 6/8 starts at 6.0.
    TQuarterNotes barPositionMusic;
    TQuarterNotes cycleStartMusic;
    TQuarterNotes cycleEndMusic;
    // Quarter notes per minute: at 120 and 48000 Hz one quarter lasts 48000 * 60 / 120 = 24000
    // samples.
    double tempo;
    int32 timeSigNumerator;
    int32 timeSigDenominator;
    Chord chord;
    int32 smpteOffsetSubframes;
    FrameRate frameRate;
    int32 samplesToNextClock;
};

// numInputs and numOutputs are the lengths of the inputs and outputs arrays, counted in buses; the
// channels are counted inside each entry.
struct ProcessData {
    int32 processMode;
    int32 symbolicSampleSize;
    int32 numSamples; // may be 0: apply parameter changes, render nothing
    int32 numInputs;
    int32 numOutputs;
    AudioBusBuffers* inputs;
    AudioBusBuffers* outputs;
    // A host may leave the change and event pointers null as well, so each needs a test before
    // use.
    IParameterChanges* inputParameterChanges;
    IParameterChanges* outputParameterChanges;
    IEventList* inputEvents;
    IEventList* outputEvents;
    ProcessContext* processContext; // may be null
};

// ---------------------------------------------------------------- processor

class IAudioProcessor : public FUnknown {
public:
    // [main] The host proposes arrangements; kResultFalse refuses them.
    virtual tresult setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                       int32 numOuts) = 0;
    // Lets the host read which arrangement is in force, for example after a refused proposal.
    virtual tresult getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) = 0;
    virtual tresult canProcessSampleSize(int32 symbolicSampleSize) = 0;
    // In samples, not time: 480 at 48000 Hz is a delay of 10 ms.
    virtual uint32 getLatencySamples() = 0;
    // [main] Rate, mode and the largest block; called while inactive.
    virtual tresult setupProcessing(ProcessSetup& setup) = 0;
    // [audio or main] Brackets the process calls.
    virtual tresult setProcessing(TBool state) = 0;
    // [audio] One block.
    virtual tresult process(ProcessData& data) = 0;
    // Also in samples: a 2 second tail at 44100 Hz is 88200.
    virtual uint32 getTailSamples() = 0;

    static constexpr Uid iid = makeUid(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
};

inline constexpr uint32 kNoTail = 0;
// The largest uint32 is taken as a marker, so a finite tail must stay below it.
inline constexpr uint32 kInfiniteTail = UINT32_MAX;

// Which transport fields the processor reads (queried once by newer hosts).
class IProcessContextRequirements : public FUnknown {
public:
    // Returns the kNeed bits below, combined with OR.
    virtual uint32 getProcessContextRequirements() = 0;

    static constexpr Uid iid = makeUid(0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0);
};

// Numbered independently of the kContext bits: tempo is bit 6 here but bit 10 in
// ProcessContext::state, so the two masks cannot be exchanged.
inline constexpr uint32 kNeedSystemTime = 1 << 0;
inline constexpr uint32 kNeedContinousTimeSamples = 1 << 1;
inline constexpr uint32 kNeedProjectTimeMusic = 1 << 2;
inline constexpr uint32 kNeedBarPositionMusic = 1 << 3;
inline constexpr uint32 kNeedCycleMusic = 1 << 4;
inline constexpr uint32 kNeedSamplesToNextClock = 1 << 5;
inline constexpr uint32 kNeedTempo = 1 << 6;
inline constexpr uint32 kNeedTimeSignature = 1 << 7;
inline constexpr uint32 kNeedChord = 1 << 8;
inline constexpr uint32 kNeedFrameRate = 1 << 9;
inline constexpr uint32 kNeedTransportState = 1 << 10;

// ---------------------------------------------------------------- layout checks

static_assert(offsetof(BusInfo, direction) == 4 && offsetof(BusInfo, channelCount) == 8);
static_assert(offsetof(BusInfo, name) == 12 && offsetof(BusInfo, busType) == 268);
static_assert(offsetof(BusInfo, flags) == 272 && sizeof(BusInfo) == 276);
static_assert(sizeof(RoutingInfo) == 12);
static_assert(offsetof(ProcessSetup, maxSamplesPerBlock) == 8 && offsetof(ProcessSetup, sampleRate) == 16);
static_assert(sizeof(ProcessSetup) == 24);
static_assert(offsetof(AudioBusBuffers, silenceFlags) == 8 && offsetof(AudioBusBuffers, channelBuffers32) == 16);
static_assert(sizeof(AudioBusBuffers) == 24);

static_assert(offsetof(NoteOnEvent, tuning) == 4 && offsetof(NoteOnEvent, velocity) == 8);
static_assert(offsetof(NoteOnEvent, length) == 12 && offsetof(NoteOnEvent, noteId) == 16);
// Holds nothing wider than 4 bytes, so there is no tail padding; the union in Event adds the rest.
static_assert(sizeof(NoteOnEvent) == 20);
static_assert(offsetof(NoteOffEvent, velocity) == 4 && offsetof(NoteOffEvent, noteId) == 8);
static_assert(offsetof(NoteOffEvent, tuning) == 12 && sizeof(NoteOffEvent) == 16);
static_assert(offsetof(DataEvent, bytes) == 8 && sizeof(DataEvent) == 16);
static_assert(sizeof(PolyPressureEvent) == 12);
static_assert(offsetof(NoteExpressionValueEvent, value) == 8 && sizeof(NoteExpressionValueEvent) == 16);
static_assert(offsetof(NoteExpressionTextEvent, text) == 16 && sizeof(NoteExpressionTextEvent) == 24);
static_assert(offsetof(ChordEvent, text) == 8 && sizeof(ChordEvent) == 16);
static_assert(offsetof(ScaleEvent, text) == 8 && sizeof(ScaleEvent) == 16);
static_assert(sizeof(LegacyMidiCcOutEvent) == 4);
static_assert(offsetof(Event, sampleOffset) == 4 && offsetof(Event, ppqPosition) == 8);
static_assert(offsetof(Event, flags) == 16 && offsetof(Event, type) == 18);
// The header ends at 20 and is padded to 24 for the 8-byte members of the union. The largest of
// them takes 24 bytes, which makes 48.
static_assert(offsetof(Event, noteOn) == 24 && sizeof(Event) == 48);

static_assert(sizeof(Chord) == 4 && sizeof(FrameRate) == 8);
static_assert(offsetof(ProcessContext, sampleRate) == 8 && offsetof(ProcessContext, projectTimeSamples) == 16);
static_assert(offsetof(ProcessContext, systemTime) == 24 && offsetof(ProcessContext, continousTimeSamples) == 32);
static_assert(offsetof(ProcessContext, projectTimeMusic) == 40 && offsetof(ProcessContext, barPositionMusic) == 48);
static_assert(offsetof(ProcessContext, cycleStartMusic) == 56 && offsetof(ProcessContext, cycleEndMusic) == 64);
static_assert(offsetof(ProcessContext, tempo) == 72 && offsetof(ProcessContext, timeSigNumerator) == 80);
static_assert(offsetof(ProcessContext, timeSigDenominator) == 84 && offsetof(ProcessContext, chord) == 88);
static_assert(offsetof(ProcessContext, smpteOffsetSubframes) == 92 && offsetof(ProcessContext, frameRate) == 96);
// The last field ends at 108, and 8-byte alignment rounds the size up to 112.
static_assert(offsetof(ProcessContext, samplesToNextClock) == 104 && sizeof(ProcessContext) == 112);

static_assert(offsetof(ProcessData, numSamples) == 8 && offsetof(ProcessData, numInputs) == 12);
static_assert(offsetof(ProcessData, numOutputs) == 16 && offsetof(ProcessData, inputs) == 24);
static_assert(offsetof(ProcessData, outputs) == 32 && offsetof(ProcessData, inputParameterChanges) == 40);
static_assert(offsetof(ProcessData, outputParameterChanges) == 48 && offsetof(ProcessData, inputEvents) == 56);
static_assert(offsetof(ProcessData, outputEvents) == 64 && offsetof(ProcessData, processContext) == 72);
// Five int32 padded to 24 bytes plus seven pointers of 8 bytes make 80, so a build with 4-byte
// pointers stops here.
static_assert(sizeof(ProcessData) == 80);

} // namespace AM_Vst3
