// VST2 side of the test-only probe plug-in: VSTPluginMain fills one effect
// record per instance; MIDI arrives through effProcessEvents ahead of the block.

#include "AM_VST/common/AM_Vst2Exports.h"
#include "AM_VST/common/AM_Vst2Text.h"
#include "integration/probe/AM_ProbeIds.h"
#include "integration/probe/AM_ProbeSynth.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

namespace {

using namespace AM_Vst2;

// Holds a copy of the event's bytes, so nothing in the queue points into the host's event list
// once effProcessEvents returns.
struct QueuedMidi {
    int32_t deltaFrames;
    uint8_t bytes[3];
};

struct ProbeVst2 {
    AEffect effect{};
    HostCallback host = nullptr;
    AM_Probe::Synth synth;
    double sampleRate = 44100.0;
    std::string chunk; // what effGetChunk last handed out; valid until the next call
    QueuedMidi queue[512];
    int32_t queued = 0;
};

ProbeVst2* self(AEffect* effect)
{
    return static_cast<ProbeVst2*>(effect->object);
}

// Maps a plain value onto VST2's 0 to 1 scale: Tune -3 becomes (-3 + 12) / 24 = 0.375.
float normalizedOf(uint32_t index, double plain)
{
    const AM_Probe::ParamSpec& spec = AM_Probe::paramSpec(index);
    return float(std::clamp((plain - spec.minValue) / (spec.maxValue - spec.minValue), 0.0, 1.0));
}

// Inverse of normalizedOf, with the input clamped first. For Tune, 0.4 gives -2.4, which setParam
// rounds to -2, so getParameter then reports about 0.417 and not 0.4.
double plainOf(uint32_t index, float normalized)
{
    const AM_Probe::ParamSpec& spec = AM_Probe::paramSpec(index);
    return spec.minValue + std::clamp(double(normalized), 0.0, 1.0) * (spec.maxValue - spec.minValue);
}

void setParameter(AEffect* effect, int32_t index, float value)
{
    if (index >= 0 && index < int32_t(AM_Probe::kParamCount))
        self(effect)->synth.setParam(uint32_t(index), plainOf(uint32_t(index), value));
}

float getParameter(AEffect* effect, int32_t index)
{
    if (index < 0 || index >= int32_t(AM_Probe::kParamCount))
        return 0.0f;
    return normalizedOf(uint32_t(index), self(effect)->synth.param(uint32_t(index)));
}

// The channel bits are masked off, so all channels play the same voices. Velocity 64 becomes about
// 0.504, and a note-on with velocity 0 is treated as a release.
void applyMidi(ProbeVst2& probe, const QueuedMidi& midi)
{
    const uint8_t status = midi.bytes[0] & 0xF0;
    if (status == 0x90 && midi.bytes[2] > 0)
        probe.synth.noteOn(midi.bytes[1], midi.bytes[2] / 127.0);
    else if (status == 0x80 || status == 0x90)
        probe.synth.noteOff(midi.bytes[1]);
}

// Renders up to each queued event, applies it and goes on, so notes start on their exact sample.
// With 64 frames and one event at 20, it renders 20 frames, then 44.
void processReplacing(AEffect* effect, float**, float** outputs, int32_t frames)
{
    ProbeVst2& probe = *self(effect);
    // Offsets in the queue count from the start of this block, so they are dropped with it and not
    // carried into the next one.
    if (frames <= 0 || !outputs) {
        probe.queued = 0;
        return;
    }
    // The loop below needs ascending times. The sort must be stable: a note-off and a note-on for
    // the same key at the same offset would otherwise swap, and the new note would be released at
    // once.
    std::stable_sort(probe.queue, probe.queue + probe.queued,
                     [](const QueuedMidi& a, const QueuedMidi& b) { return a.deltaFrames < b.deltaFrames; });
    int32_t done = 0;
    for (int32_t i = 0; i < probe.queued; ++i) {
        // A negative offset plays at the start and one past the end after the last sample, so
        // render never writes outside the buffers.
        const int32_t at = std::clamp(probe.queue[i].deltaFrames, 0, frames);
        if (at > done) {
            probe.synth.render(outputs[0] + done, outputs[1] + done, uint32_t(at - done));
            done = at;
        }
        applyMidi(probe, probe.queue[i]);
    }
    // Events are consumed once; without this they would play again in each block.
    probe.queued = 0;
    if (frames > done)
        probe.synth.render(outputs[0] + done, outputs[1] + done, uint32_t(frames - done));
}

intptr_t dispatcher(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    ProbeVst2& probe = *self(effect);
    // Worked out once for the parameter opcodes, which must test it before casting index to
    // unsigned.
    const bool validParam = index >= 0 && index < int32_t(AM_Probe::kParamCount);
    switch (opcode) {
    case effOpen:
        return 0;
    case effClose:
        // Frees the object that holds the effect record, so neither probe nor effect may be used
        // after this line.
        delete &probe;
        return 1;
    case effSetSampleRate:
        // A rate of zero or less keeps the previous one. The new rate reaches the synth at the
        // next effMainsChanged with a nonzero value.
        if (opt > 0.0f)
            probe.sampleRate = opt;
        return 0;
    case effSetBlockSize:
        return 0;
    case effMainsChanged:
        // Switching on activates the synth, which also clears voices and the delay line; switching
        // off changes nothing.
        if (value)
            probe.synth.activate(probe.sampleRate);
        return 0;
    case effGetParamName:
        if (!validParam || !ptr)
            return 0;
        copyText(static_cast<char*>(ptr), kVstMaxParamStrLen, AM_Probe::paramSpec(uint32_t(index)).name);
        return 1;
    case effGetParamLabel:
        if (!validParam || !ptr)
            return 0;
        copyText(static_cast<char*>(ptr), kVstMaxParamStrLen, AM_Probe::paramSpec(uint32_t(index)).unit);
        return 1;
    case effGetParamDisplay:
        if (!validParam || !ptr)
            return 0;
        copyText(static_cast<char*>(ptr), kVstMaxParamStrLen,
                 AM_Probe::valueToText(uint32_t(index), probe.synth.param(uint32_t(index))).c_str());
        return 1;
    case effString2Parameter: {
        double plain = 0.0;
        // On failure the parameter keeps its value, as plain is handed on only after a successful
        // parse.
        if (!validParam || !ptr || !AM_Probe::textToValue(uint32_t(index), static_cast<const char*>(ptr), plain))
            return 0;
        probe.synth.setParam(uint32_t(index), plain);
        return 1;
    }
    case effCanBeAutomated:
        return validParam ? 1 : 0;
    case effGetChunk: {
        if (!ptr)
            return 0;
        // The host receives a pointer into this string, so it has to be a member; a local one
        // would be gone on return.
        probe.chunk = probe.synth.saveState();
        *static_cast<void**>(ptr) = probe.chunk.data();
        return intptr_t(probe.chunk.size());
    }
    case effSetChunk:
        if (!ptr || value <= 0)
            return 0;
        // The copy uses the given length, so the host's data needs no terminator. Incomplete text
        // returns 0 and leaves the parameters alone.
        return probe.synth.loadState(std::string(static_cast<const char*>(ptr), size_t(value))) ? 1 : 0;
    case effProcessEvents: {
        const auto* events = static_cast<const VstEvents*>(ptr);
        if (!events)
            return 0;
        for (int32_t i = 0; i < events->numEvents; ++i) {
            const VstEvent* event = events->events[i];
            // Null entries and non-MIDI events are skipped. Once 512 events wait, further ones are
            // dropped, which keeps the write below inside the array.
            if (!event || event->type != kVstMidiType || probe.queued >= int32_t(std::size(probe.queue)))
                continue;
            const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
            QueuedMidi& slot = probe.queue[probe.queued++];
            slot.deltaFrames = midi->deltaFrames;
            for (int b = 0; b < 3; ++b)
                slot.bytes[b] = uint8_t(midi->midiData[b]);
        }
        return 1;
    }
    case effGetOutputProperties: {
        auto* pin = static_cast<VstPinProperties*>(ptr);
        // Just indexes 0 and 1 exist, matching numOutputs.
        if (!pin || index < 0 || index > 1)
            return 0;
        std::memset(pin, 0, sizeof(*pin));
        copyText(pin->label, sizeof(pin->label), index == 0 ? "Output L" : "Output R");
        copyText(pin->shortLabel, sizeof(pin->shortLabel), index == 0 ? "Out L" : "Out R");
        pin->flags = kVstPinIsActive | kVstPinIsStereo;
        return 1;
    }
    case effGetPlugCategory:
        return kPlugCategSynth;
    case effGetEffectName:
        return ptr ? (copyText(static_cast<char*>(ptr), kVstMaxEffectNameLen, AM_Probe::kName), 1) : 0;
    case effGetProductString:
        return ptr ? (copyText(static_cast<char*>(ptr), kVstMaxProductStrLen, AM_Probe::kName), 1) : 0;
    case effGetVendorString:
        return ptr ? (copyText(static_cast<char*>(ptr), kVstMaxVendorStrLen, AM_Probe::kVendor), 1) : 0;
    case effGetVendorVersion:
        return 100;
    case effGetVstVersion:
        return kVstVersion;
    case effCanDo: {
        const char* what = static_cast<const char*>(ptr);
        if (!what)
            return kCanDoUnknown;
        // These two answers tell the host that it may send effProcessEvents; any other question
        // gets a plain no.
        if (!std::strcmp(what, "receiveVstEvents") || !std::strcmp(what, "receiveVstMidiEvent"))
            return kCanDoYes;
        return kCanDoNo;
    }
    case effGetTailSize:
        return 1; // 1: no tail (0 would mean "unknown")
    case effGetProgramName:
    case effGetProgramNameIndexed:
        return ptr ? (copyText(static_cast<char*>(ptr), kVstMaxProgNameLen, "Init"), 1) : 0;
    case effShellGetNextPlugin:
        return 0;
    case effGetNumMidiInputChannels:
        return 16;
    default:
        return 0;
    }
}

} // namespace

AEffect* VSTPluginMain(HostCallback hostCallback) noexcept
{
    // The host is asked for its version before any effect exists, hence the null effect; an answer
    // of 0 is taken as unusable and nothing is allocated.
    if (!hostCallback || hostCallback(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    // Returns null when memory runs out, so no exception meets this noexcept function. The object
    // is freed by effClose.
    auto* probe = new (std::nothrow) ProbeVst2;
    if (!probe)
        return nullptr;
    probe->host = hostCallback;
    AEffect& effect = probe->effect;
    effect.magic = kEffectMagic;
    effect.dispatcher = dispatcher;
    effect.process = processReplacing;
    effect.setParameter = setParameter;
    effect.getParameter = getParameter;
    effect.numPrograms = 1;
    effect.numParams = int32_t(AM_Probe::kParamCount);
    effect.numInputs = 0;
    effect.numOutputs = 2;
    // The chunk flag makes hosts save through effGetChunk and effSetChunk, and the synth flag
    // marks the plug-in as an instrument.
    effect.flags = effFlagsCanReplacing | effFlagsProgramChunks | effFlagsIsSynth;
    // Lets the host compensate for the 16 samples that the synth's delay line adds.
    effect.initialDelay = int32_t(AM_Probe::kLatencySamples);
    effect.ioRatio = 1.0f;
    // self depends on this pointer, so it must be set before the host can call anything.
    effect.object = probe;
    effect.uniqueId = AM_Probe::kVst2UniqueId;
    effect.version = 100;
    effect.processReplacing = processReplacing;
    return &effect;
}
