/*
 * Binds the host's C-style VST2 calls to one AM_Vst2Plugin object, which holds the effect record,
 * and passes the work on to the adapter core. The static procs find the object through the record
 * and forward to members; dispatch sorts opcodes into groups. Parameter values set while
 * processing runs wait in a store, and MIDI events wait in an array, until process hands both to
 * the core at the next block; while suspended, values go straight to the core. Changes the core
 * reports are kept as atomic notice bits and told to the host from the main thread only, mostly at
 * the start of the next dispatcher call.
 */
#include "AM_VST/common/AM_Vst2Plugin.h"

#include "AM_VST/common/AM_Vst2Nks.h"
#include "AM_VST/common/AM_Vst2Text.h"
#include "plugin/editor/AM_PluginEditor.h"
#include "AudioModulesFrame/AM_AudioManager.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "AudioModulesFrame/AM_PluginDescription.h"
#include "product/AM_PluginAdapterCore.h"
#include "product/Drumkrake_AudioMan.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace AM_Vst2 {

namespace {

// Notices recorded for the main thread.
constexpr std::int32_t kNoticeLatency = 1 << 0;
// The notices are separate bits of one atomic integer, so several changes of the same kind before
// the next tellHost merge into one host call.
constexpr std::int32_t kNoticeDisplay = 1 << 1;

// Opcodes hosts may send from their audio thread: no host call is made from them.
bool mayComeFromAudioThread(std::int32_t opcode)
{
    // dispatch runs tellHost before every opcode except these four, so a new opcode that hosts
    // send while processing has to be added here.
    return opcode == effProcessEvents || opcode == effStartProcess || opcode == effStopProcess
           || opcode == effSetProcessPrecision;
}

// Texts of a host's buffer up to its capacity (hosts pass larger buffers than they promise).
constexpr std::size_t kHostTextBuffer = 256;

// The bank chunk's footer after the patch text and a zero byte: the current
// program, then the values that wait for the next block.
constexpr char kProgramFooter[] = "vst2-program=";
constexpr char kWaitingKey[] = "vst2-value-";

// The names of a pin pair's left and right pin, long and short.
struct PinNames {
    const char* left;
    const char* right;
    const char* shortLeft;
    const char* shortRight;
};

// Pin index of count, the pins in left and right pairs.
intptr_t describePin(VstPinProperties* pin, std::int32_t index, std::int32_t count, const PinNames& names)
{
    // The count is the record's own input or output number, so a host that walks the pins until it
    // gets 0 stops after the last one.
    if (!pin || index < 0 || index >= count)
        return 0;
    // Even indexes are left and odd ones right: index 0 gives the left names, index 1 the right
    // ones.
    const bool left = index % 2 == 0;
    std::memset(pin, 0, sizeof(*pin));
    copyText(pin->label, sizeof(pin->label), left ? names.left : names.right);
    copyText(pin->shortLabel, sizeof(pin->shortLabel), left ? names.shortLeft : names.shortRight);
    // The stereo flag depends on the total count, not on the pin; a single mono pin is only marked
    // active.
    pin->flags = kVstPinIsActive | (count >= 2 ? kVstPinIsStereo : 0);
    return 1;
}

// The answer to a host's "can do" question.
intptr_t canDo(const char* text)
{
    // Three answers are possible: a listed yes, a listed no (-1), and 0 for a question that is
    // null or on neither list. The comparison is exact and case-sensitive.
    if (!text)
        return kCanDoUnknown;
    for (const char* yes : {"receiveVstEvents", "receiveVstMidiEvent", "receiveVstTimeInfo", kNksHostCanDo})
        if (std::strcmp(text, yes) == 0)
            return kCanDoYes;
    for (const char* no : {"sendVstEvents", "sendVstMidiEvent", "offline", "bypass", "midiProgramNames"})
        if (std::strcmp(text, no) == 0)
            return kCanDoNo;
    return kCanDoUnknown;
}

} // namespace

// The thread that runs the constructor is recorded as the main thread, so create has to be called
// on the thread from which the host will later send its main-thread opcodes.
AM_Vst2Plugin::AM_Vst2Plugin(HostCallback hostCallback, std::int32_t pluginId) noexcept
    : host(hostCallback), id(pluginId), mainThread(std::this_thread::get_id())
{
}

AM_Vst2Plugin::~AM_Vst2Plugin()
{
    // A host that closes the effect with the editor open: the editor goes first.
    closeEditor();
}

// The record's object field is set by create and leads back from the host's pointer to the
// instance; a null effect gives null, which the procs treat as nothing to do.
AM_Vst2Plugin* AM_Vst2Plugin::of(AEffect* effect) noexcept
{
    return effect ? static_cast<AM_Vst2Plugin*>(effect->object) : nullptr;
}

// Builds the object, its core and a filled record, or returns null with everything freed. The
// unique_ptr owns the object on each failing path; release at the end gives it up, and effClose
// later deletes it. The order matters: the core needs the host's name, and the record's counts,
// latency and names come from the finished core.
AM_Vst2Plugin* AM_Vst2Plugin::create(HostCallback hostCallback, std::int32_t pluginId) noexcept
{
    const PluginVariant* row = AM_findPluginVariant(std::uint32_t(pluginId));
    if (!hostCallback || !row)
        return nullptr;
    // The nothrow form turns failed memory into a null result, since this function is noexcept and
    // an escaping bad_alloc would end the process.
    std::unique_ptr<AM_Vst2Plugin> plugin(new (std::nothrow) AM_Vst2Plugin(hostCallback, pluginId));
    if (!plugin)
        return nullptr;
    AEffect& effect = plugin->record;
    effect.magic = kEffectMagic;
    effect.object = plugin.get();
    // The host does not know the record yet: the question goes without it.
    std::string hostName;
    plugin->askHostText(audioMasterGetProductString, hostName, false);
    // The raw object pointer travels as the callback's context, so the object must keep its
    // address and outlive the core's calls to onHostCallback.
    plugin->adapterCore = AM_PluginAdapterCore::create(std::uint32_t(pluginId), AM_PluginAdapterCore::Format::Vst2,
                                                       hostName.c_str(), &AM_Vst2Plugin::onHostCallback,
                                                       plugin.get());
    // The waiting store gets its size from the parameter count before the host has a setParameter
    // pointer to call.
    if (!plugin->adapterCore || !plugin->waiting.resize(plugin->adapterCore->parameterCount()))
        return nullptr;
    const PluginIdentity* identity = plugin->adapterCore->engine().getPluginIdentity();
    effect.dispatcher = &AM_Vst2Plugin::dispatcherProc;
    effect.process = &AM_Vst2Plugin::processProc;
    effect.processReplacing = &AM_Vst2Plugin::processProc;
    effect.setParameter = &AM_Vst2Plugin::setParameterProc;
    effect.getParameter = &AM_Vst2Plugin::getParameterProc;
    effect.numPrograms = std::int32_t(plugin->adapterCore->programs().size());
    // Building the names allocates strings; a throw is caught here and becomes a failed creation.
    try {
        plugin->buildParameterNames();
    } catch (...) {
        return nullptr;
    }
    effect.numParams = std::int32_t(plugin->adapterCore->parameterCount());
    // Counts are channels, not ports: one port of two channels gives 2.
    effect.numInputs = identity->inputPortCount * identity->channelsPerPort;
    effect.numOutputs = identity->outputPortCount * identity->channelsPerPort;
    // A table row whose effectFlag is 0 is announced as a synth, any other as an effect;
    // effGetPlugCategory later reads the same bit, so both answers agree.
    effect.flags = effFlagsCanReplacing | effFlagsProgramChunks | effFlagsHasEditor |
                   (row->effectFlag == 0 ? effFlagsIsSynth : 0);
    effect.initialDelay = std::int32_t(plugin->adapterCore->latency());
    effect.ioRatio = 1.0f;
    effect.uniqueId = pluginId;
    effect.version = Drumkrake_AudioMan::kVersionNumber;
    // From here the host holds the only claim on the object, through the record, until effClose.
    return plugin.release();
}

// ---------------------------------------------------------------- host calls

intptr_t AM_Vst2Plugin::callHost(std::int32_t opcode, std::int32_t index, intptr_t value, void* ptr,
                                 float opt) noexcept
{
    return host ? host(&record, opcode, index, value, ptr, opt) : 0;
}

// Asks the host for a text and returns true only for a non-empty one. When the host answers 0, the
// text is left as it was. withRecord false passes a null effect, for calls made before the host
// has received the record.
bool AM_Vst2Plugin::askHostText(std::int32_t opcode, std::string& text, bool withRecord) noexcept
{
    char buffer[kHostTextBuffer] = {};
    if (!host || host(withRecord ? &record : nullptr, opcode, 0, 0, buffer, 0.0f) == 0)
        return false;
    // The buffer is larger than the interface's 64 bytes to survive a host that writes more, but
    // the text is still cut to 63 characters, which also ensures an end if the host wrote no zero.
    buffer[kVstMaxProductStrLen - 1] = 0;
    text = buffer;
    return !text.empty();
}

void AM_Vst2Plugin::readRenderMode() noexcept
{
    adapterCore->setRenderMode(callHost(audioMasterGetCurrentProcessLevel) == kVstProcessLevelOffline ? AM_RenderOffline
                                                                                                 : AM_RenderRealtime);
}

// The core's callback, which may arrive on another thread. It records what changed as a notice bit
// and tells the host at once only when already on the main thread; otherwise the bit waits for the
// next tellHost.
void AM_Vst2Plugin::onHostCallback(std::int32_t code, std::int32_t, void* context) noexcept
{
    auto* self = static_cast<AM_Vst2Plugin*>(context);
    // In the check below, the thread test comes before the editor pointer is read, so other
    // threads never touch the editor.
    if (!self)
        return;
    // The editor's own preset load: the editor announces it once it is whole.
    if (code == AM_HostPatchChanged && self->onMainThread() && self->editor && self->editor->presetLoadUnderway())
        return;
    if (code == AM_HostPatchChanged) {
        self->pendingNotices.fetch_or(kNoticeDisplay, std::memory_order_acq_rel);
        self->editorRefreshPending.store(true, std::memory_order_release);
    }
    else if (code == AM_HostLatencyChanged)
        self->pendingNotices.fetch_or(kNoticeLatency, std::memory_order_acq_rel);
    else
        return;
    if (self->onMainThread())
        self->tellHost();
}

// Delivers pending controller moves and notices to the host. Off the main thread it does nothing
// and leaves them pending, so it can be called from any place that may run on either thread.
void AM_Vst2Plugin::tellHost() noexcept
{
    if (!onMainThread())
        return;
    // What learned controllers moved since the last turn, each parameter
    // once, as automation from the plug-in.
    if (adapterCore && adapterCore->hasControllerMoves())
        adapterCore->takeControllerMoves(
            [](std::uint32_t hostIndex, double plainValue, void* context) {
                // The move goes out through performEdit, with the host's own parameter index and a
                // plain, not normalized, value.
                static_cast<AM_Vst2Plugin*>(context)->performEdit(hostIndex, plainValue);
                return true;
            },
            this);
    if (pendingNotices.load(std::memory_order_acquire) == 0)
        return;
    // The exchange takes all bits and clears them in one step; a notice raised while the host
    // calls below run sets its bit anew and is served on the next turn.
    const std::int32_t notices = pendingNotices.exchange(0, std::memory_order_acq_rel);
    if (notices & kNoticeLatency) {
        // The record is updated before the host call, so a host that reads initialDelay inside
        // audioMasterIOChanged finds the new latency.
        record.initialDelay = std::int32_t(adapterCore->latency());
        callHost(audioMasterIOChanged);
    }
    // The program number is brought up to date first, because a host may ask for the current
    // program while it handles the display update.
    if (notices & kNoticeDisplay) {
        followLoadedPreset();
        callHost(audioMasterUpdateDisplay);
    }
}

void AM_Vst2Plugin::followLoadedPreset() noexcept
{
    // A preset loaded by any road (effSetProgram, a MIDI program change, the
    // editor's browser): the current program follows it when it is in the
    // list; effGetProgramName names a preset outside the list (Init too).
    if (!adapterCore->hasMidiPrograms())
        return;
    // A negative result means the loaded preset is not in the list; the number then stays, and
    // only the name differs.
    const int found = adapterCore->programOfPreset(currentProgram.load(std::memory_order_acquire));
    if (found >= 0)
        currentProgram.store(found, std::memory_order_release);
}

// ---------------------------------------------------------------- parameters

void AM_Vst2Plugin::buildParameterNames()
{
    // Works in two passes: first each parameter's cut long name (the short one if there is no long
    // one), then a module prefix for names that occur more than once.
    const std::uint32_t count = adapterCore->parameterCount();
    // Names are cut to the host's text capacity before they are compared, so two long names that
    // differ only past the cut also count as shared.
    auto cut = [](std::string text) {
        char buffer[kVstParamTextLen];
        copyText(buffer, sizeof buffer, text.c_str());
        return std::string(buffer);
    };
    std::vector<std::string> plain(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const ParamDef* def = adapterCore->parameterRecord(i);
        if (def)
            plain[i] = cut(std::string(def->longNameView().empty() ? def->shortNameView() : def->longNameView()));
    }
    // A name that two parameters share gets each one's module in front, by
    // the plain name the CLAP and VST3 lists show ("Envelope 1 Attack").
    parameterNames = plain;
    // Counting runs over the untouched plain list, so a name already prefixed here does not hide
    // its twin: with two "Attack" entries, both get their module in front. A parameter without a
    // record keeps its empty name.
    for (std::uint32_t i = 0; i < count; ++i) {
        if (std::count(plain.begin(), plain.end(), plain[i]) < 2)
            continue;
        const ParamDef* def = adapterCore->parameterRecord(i);
        if (const char* module = def ? adapterCore->engine().getModuleName(def->moduleId) : nullptr)
            parameterNames[i] = cut(std::string(module) + " " + plain[i]);
    }
}

void AM_Vst2Plugin::setParameterProc(AEffect* effect, std::int32_t index, float value) noexcept
{
    if (AM_Vst2Plugin* self = of(effect))
        self->setParameter(index, value);
}

float AM_Vst2Plugin::getParameterProc(AEffect* effect, std::int32_t index) noexcept
{
    const AM_Vst2Plugin* self = of(effect);
    return self ? self->getParameter(index) : 0.0f;
}

// Takes the host's normalized value. A bad index, a NaN or an infinity is dropped before it can
// reach the core.
void AM_Vst2Plugin::setParameter(std::int32_t index, float value) noexcept
{
    const ParamDef* def = index >= 0 ? adapterCore->parameterRecord(std::uint32_t(index)) : nullptr;
    if (!def || !std::isfinite(value))
        return;
    const double plain = AM_Vst::normalizedToPlain(*def, value);
    // While resumed, the value only waits, and process passes it on at the start of the next
    // block; while suspended no block may follow, so it is written to the core directly.
    if (resumed.load(std::memory_order_acquire)) {
        waiting.store(std::uint32_t(index), plain);
    } else {
        adapterCore->setParameterValue(std::uint32_t(index), plain);
        editorRefreshPending.store(true, std::memory_order_release);
    }
}

// Looks in the waiting store first, so a host that sets a value and reads it back before the next
// block gets the new value, not the core's old one. An unknown index or missing value gives 0.
float AM_Vst2Plugin::getParameter(std::int32_t index) const noexcept
{
    const ParamDef* def = index >= 0 ? adapterCore->parameterRecord(std::uint32_t(index)) : nullptr;
    double plain = 0.0;
    if (!def || !(waiting.peek(std::uint32_t(index), plain) || adapterCore->parameterValue(std::uint32_t(index), plain)))
        return 0.0f;
    return float(AM_Vst::plainToNormalized(*def, plain));
}

// Fallback for effString2Parameter: a value name shown to the host may have been cut, and the cut
// text may not be a name the core knows. The text is therefore matched as the beginning of each
// value name, and the first match wins.
bool AM_Vst2Plugin::findCutName(std::int32_t index, const char* text, double& plainValue) const noexcept
{
    const ParamDef* def = adapterCore->parameterRecord(std::uint32_t(index));
    const std::size_t length = text ? std::strlen(text) : 0;
    if (!def || length == 0)
        return false;
    const FixedString32* names = nullptr;
    const std::int32_t count = adapterCore->engine().getParameterValueNames(index, &names, true);
    for (std::int32_t i = 0; names && i < count; ++i) {
        if (std::strncmp(names[i].c_str(), text, length) == 0) {
            // Names are taken as steps of 1 from the minimum: with a minimum of 1, the third name
            // (i = 2) gives the plain value 3.
            plainValue = double(def->minimum) + i;
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- the block call

void AM_Vst2Plugin::queueEvents(const VstEvents* events) noexcept
{
    // Copies the events into the object's own array, since the host's records need not outlive
    // this call. Several calls before one block add up, as only process resets midiCount.
    if (!events)
        return;
    for (std::int32_t i = 0; i < events->numEvents; ++i) {
        const VstEvent* event = events->events[i];
        // Only short MIDI messages are taken; sysex and other types are passed over.
        if (!event || event->type != kVstMidiType)
            continue;
        // A full array drops the event and counts it instead of growing, which keeps memory
        // allocation out of the audio thread.
        if (midiCount >= kMaxBlockEvents) {
            droppedMidi.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        const auto* midiEvent = reinterpret_cast<const VstMidiEvent*>(event);
        QueuedMidi& slot = midi[midiCount];
        slot.offset = std::max(midiEvent->deltaFrames, 0);
        // The arrival number decides between events of equal offset when process sorts them.
        slot.sequence = midiCount;
        for (int b = 0; b < 3; ++b)
            slot.bytes[b] = std::uint8_t(midiEvent->midiData[b]);
        ++midiCount;
    }
}

void AM_Vst2Plugin::followProgramChanges() noexcept
{
    // The current program follows the block's program change, the last one
    // (the core carries out only that one, and none in the first block after
    // a restored state); the list was built by create,
    // so reading it allocates nothing.
    int program = -1;
    // Must run after process has sorted the events, since bank and program are taken in time
    // order. Controller 0 sets the bank, which is kept across blocks, so a bank select in one
    // block still counts for a program change in a later one. The channel bits are masked off, so
    // messages on any channel count.
    for (std::int32_t i = 0; i < midiCount; ++i) {
        const std::uint8_t status = midi[i].bytes[0] & 0xF0;
        if (status == 0xB0 && midi[i].bytes[1] == 0)
            midiBank = midi[i].bytes[2] & 0x7F;
        else if (status == 0xC0)
            program = adapterCore->programIndex(midiBank, midi[i].bytes[1] & 0x7F);
    }
    // A final program change that matches no list entry leaves the number unchanged, as does one
    // the core is holding back.
    if (program >= 0 && !adapterCore->programChangesHeld())
        currentProgram.store(program, std::memory_order_release);
}

void AM_Vst2Plugin::processProc(AEffect* effect, float** inputs, float** outputs, std::int32_t frames) noexcept
{
    if (AM_Vst2Plugin* self = of(effect))
        self->process(inputs, outputs, frames);
}

// Runs one block: waiting parameter values, then sorted MIDI, then transport and buffers, all
// gathered for one processBlock call.
void AM_Vst2Plugin::process(float** inputs, float** outputs, std::int32_t frames) noexcept
{
    // A negative frame count or missing output buffers turn this into an empty block. It still
    // runs to the end, so queued parameter values and MIDI are not lost.
    std::int32_t count = std::max(frames, 0);
    const std::int32_t outputCount = record.numOutputs;
    if (!outputs || outputCount < 1 || !outputs[0] || (outputCount > 1 && !outputs[1]))
        count = 0;
    waiting.drain([this](std::uint32_t index, double value) { adapterCore->addParameterChange(index, value, 0); });
    // std::sort does not keep the order of equal elements, so the sequence number does: offsets
    // 64, 0, 64 with sequences 0, 1, 2 come out as sequences 1, 0, 2. A note-on and note-off at
    // one offset thus stay in order.
    std::sort(midi, midi + midiCount, [](const QueuedMidi& a, const QueuedMidi& b) {
        return a.offset != b.offset ? a.offset < b.offset : a.sequence < b.sequence;
    });
    followProgramChanges();
    // Offsets past the end are moved to the last sample: in a block of 512 frames, an offset of
    // 600 becomes 511. An empty block uses 0.
    const std::int32_t last = std::max(count - 1, 0);
    for (std::int32_t i = 0; i < midiCount; ++i)
        adapterCore->addMidi(midi[i].bytes, 3, std::uint32_t(std::min(midi[i].offset, last)));
    midiCount = 0;

    AM_AdapterTransport transport;
    bool haveTransport = false;
    const intptr_t wanted = kVstTempoValid | kVstTimeSigValid | kVstPpqPosValid | kVstBarsValid;
    // The host may return 0 for the time info; the core then gets a null transport rather than
    // default values.
    if (const auto* time = reinterpret_cast<const VstTimeInfo*>(callHost(audioMasterGetTime, 0, wanted))) {
        haveTransport = true;
        transport.hasTempo = (time->flags & kVstTempoValid) != 0;
        transport.tempoBpm = time->tempo;
        transport.hasTimeSignature = (time->flags & kVstTimeSigValid) != 0;
        transport.numerator = time->timeSigNumerator;
        transport.denominator = time->timeSigDenominator;
        transport.hasPosition = (time->flags & kVstPpqPosValid) != 0;
        transport.songPositionBeats = time->ppqPos;
        // Without a valid bar start, the current position stands in for it, so the two are never
        // from different sources.
        transport.barStartBeats = (time->flags & kVstBarsValid) != 0 ? time->barStartPos : time->ppqPos;
        transport.playing = (time->flags & kVstTransportPlaying) != 0;
    }

    float* channels[2] = {};
    // The core is given two output channels whenever there are frames; with a single host output
    // both pointers name the same buffer.
    if (count > 0) {
        channels[0] = outputs[0];
        channels[1] = outputCount > 1 ? outputs[1] : outputs[0];
    }
    AM_AdapterBlock block;
    block.frames = std::uint32_t(count);
    block.outputs = channels;
    block.outputCount = count > 0 ? 2 : 0;
    // At most two inputs are passed on, the size of the pointer array below.
    const std::int32_t inputCount = std::clamp(record.numInputs, 0, 2);
    const float* inputChannels[2] = {};
    if (inputs && inputCount > 0) {
        for (std::int32_t c = 0; c < inputCount; ++c)
            inputChannels[c] = inputs[c];
        block.inputs = inputChannels;
        block.inputCount = std::uint32_t(inputCount);
    }
    block.transport = haveTransport ? &transport : nullptr;
    // The process level is the host's per-block word: an export that starts
    // without a suspend and resume is still seen as offline.
    block.offline = callHost(audioMasterGetCurrentProcessLevel) == kVstProcessLevelOffline;
    adapterCore->processBlock(block);
}

// ---------------------------------------------------------------- dispatcher

intptr_t AM_Vst2Plugin::dispatcherProc(AEffect* effect, std::int32_t opcode, std::int32_t index, intptr_t value,
                                       void* ptr, float opt) noexcept
{
    // The host's single entry for opcodes. effClose is handled here and not in dispatch, because
    // deleting the object also frees the record inside it; nothing may touch either afterwards.
    AM_Vst2Plugin* self = of(effect);
    if (!self)
        return 0;
    if (opcode == effClose) {
        delete self;
        return 1;
    }
    return self->dispatch(opcode, index, value, ptr, opt);
}

intptr_t AM_Vst2Plugin::dispatch(std::int32_t opcode, std::int32_t index, intptr_t value, void* ptr, float opt)
{
    // Hosts send main-thread opcodes often, effEditIdle above all while an editor is open, so this
    // is where notices raised on other threads get delivered.
    if (!mayComeFromAudioThread(opcode))
        tellHost();
    switch (opcode) {
    case effOpen:
    case effSetSampleRate:
    case effSetBlockSize:
    case effMainsChanged:
    case effStartProcess:
    case effStopProcess:
        return dispatchLifecycle(opcode, value, opt);
    case effEditGetRect:
    case effEditOpen:
    case effEditClose:
    case effEditIdle:
        return dispatchEditor(opcode, ptr);
    case effGetParamName:
    case effGetParamLabel:
    case effGetParamDisplay:
    case effString2Parameter:
    case effCanBeAutomated:
        return dispatchParameter(opcode, index, static_cast<char*>(ptr));
    case effGetChunk:
    case effSetChunk:
        return dispatchChunk(opcode, index, value, ptr);
    case effProcessEvents:
        queueEvents(static_cast<const VstEvents*>(ptr));
        return 1;
    case effGetProgram:
    case effSetProgram:
    case effGetProgramName:
    case effGetProgramNameIndexed:
        return dispatchProgram(opcode, index, value, static_cast<char*>(ptr));
    default:
        return dispatchInfo(opcode, index, value, ptr);
    }
}

intptr_t AM_Vst2Plugin::dispatchLifecycle(std::int32_t opcode, intptr_t value, float opt)
{
    switch (opcode) {
    case effOpen:
        return 0;
    // The core learns the rate through activate. If processing is suspended, it is deactivated
    // again at once, so that the core's state keeps matching the resumed flag. The first test also
    // refuses NaN, for which every comparison is false.
    case effSetSampleRate:
        if (!(opt > 0.0f) || !std::isfinite(opt))
            return 0;
        sampleRate = opt;
        adapterCore->activate(sampleRate, std::uint32_t(blockSize));
        if (!resumed.load(std::memory_order_acquire))
            adapterCore->deactivate();
        return 0;
    // The size is only stored; it reaches the core with the next activate, from a resume or a new
    // sample rate.
    case effSetBlockSize:
        if (value > 0 && value <= INT32_MAX)
            blockSize = std::int32_t(value);
        return 0;
    case effMainsChanged:
        // Only a change of state acts. A second resume in a row is noted as a host fault, and a
        // suspend while already suspended does nothing.
        if (value != 0 && !resumed.load(std::memory_order_acquire)) {
            readRenderMode();
            // Resume: the processing state back to its start at the current rate.
            adapterCore->activate(sampleRate, std::uint32_t(blockSize));
            adapterCore->startWorker();
            // Set last, once the core is active, so that parameter values start to wait only when
            // blocks can collect them.
            resumed.store(true, std::memory_order_release);
        } else if (value != 0) {
            adapterCore->noteHostFault(AM_PluginAdapterCore::kFaultActivatedTwice);
        } else if (value == 0 && resumed.load(std::memory_order_acquire)) {
            // Cleared first, so new parameter values go to the core directly. Values still waiting
            // are then written by the drain, as no further block may come for them. Deferred work
            // runs after that, and tellHost reports what it changed.
            resumed.store(false, std::memory_order_release);
            adapterCore->deactivate();
            adapterCore->stopWorker();
            waiting.drain([this](std::uint32_t i, double v) { adapterCore->setParameterValue(i, v); });
            adapterCore->runDeferredWork();
            tellHost();
        }
        return 0;
    case effStartProcess:
    case effStopProcess:
        return 0;
    default:
        return 0;
    }
}

intptr_t AM_Vst2Plugin::dispatchParameter(std::int32_t opcode, std::int32_t index, char* text)
{
    const std::uint32_t parameters = adapterCore->parameterCount();
    const bool validParam = index >= 0 && std::uint32_t(index) < parameters;
    const ParamDef* def = validParam ? adapterCore->parameterRecord(std::uint32_t(index)) : nullptr;
    switch (opcode) {
    case effGetParamName:
        if (!def || !text)
            return 0;
        // Uses the names prepared by buildParameterNames, so index and name order must stay the
        // same as the core's parameter order.
        copyText(text, kVstParamTextLen, parameterNames[std::size_t(index)].c_str());
        return 1;
    case effGetParamLabel:
        if (!def || !text)
            return 0;
        copyText(text, kVstMaxParamStrLen, std::string(def->unitView()).c_str());
        return 1;
    case effGetParamDisplay: {
        if (!def || !text)
            return 0;
        double plain = 0.0;
        std::string display;
        // A waiting value is shown in preference to the core's; if there is no value or no text
        // for it, the host gets an empty string and still a 1.
        if (!(waiting.peek(std::uint32_t(index), plain) || adapterCore->parameterValue(std::uint32_t(index), plain))
            || !adapterCore->parameterToText(std::uint32_t(index), plain, display))
            display.clear();
        copyText(text, kVstParamTextLen, display.c_str());
        return 1;
    }
    case effString2Parameter: {
        if (!def)
            return 0;
        if (!text)
            return 1; // the host asks whether texts are understood
        double plain = 0.0;
        // The core's own parser goes first; findCutName only helps with text it refuses. The
        // result then goes through setParameter, so it waits or applies just like a value the host
        // sent.
        if (!adapterCore->textToParameter(std::uint32_t(index), text, plain) && !findCutName(index, text, plain))
            return 0;
        setParameter(index, float(AM_Vst::plainToNormalized(*def, plain)));
        return 1;
    }
    case effCanBeAutomated:
        return def && def->kind() != AM_ParamTypeMeter && def->kind() != AM_ParamTypeData ? 1 : 0;
    default:
        return 0;
    }
}

intptr_t AM_Vst2Plugin::dispatchChunk(std::int32_t opcode, std::int32_t index, intptr_t value, void* ptr)
{
    switch (opcode) {
    case effGetChunk: {
        // index 0: the bank (the host's project state), 1: one program (a preset file).
        if (!ptr)
            return 0;
        // The text is kept in a member because the host receives a pointer into it, not a copy;
        // the next effGetChunk overwrites it.
        if (!adapterCore->saveState(chunk))
            return 0;
        if (index == 0) {
            chunk.push_back('\0');
            // A bank chunk thus reads: patch text, zero byte, "vst2-program=3" and a newline, then
            // one part for waiting values. Those are added because the saved patch does not yet
            // contain them. The returned size covers it all.
            chunk += kProgramFooter + std::to_string(currentProgram.load(std::memory_order_acquire)) + "\n";
            chunk += waiting.footerLines(kWaitingKey);
        }
        *static_cast<void**>(ptr) = chunk.data();
        return intptr_t(chunk.size());
    }
    case effSetChunk: {
        if (!ptr || value <= 0 || !AM_PluginAdapterCore::stateSizeAllowed(std::uint64_t(value), "VST2"))
            return 0;
        const std::string_view bytes(static_cast<const char*>(ptr), std::size_t(value));
        // The first zero byte divides patch from footer. Without one, as in a single program's
        // chunk, the footer is empty; npos is the largest size, so the min below then passes all
        // bytes as patch.
        const std::size_t end = bytes.find('\0');
        const std::string_view footer = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
        if (!adapterCore->loadState(bytes.data(), std::min(end, bytes.size())))
            return 0;
        // What waited for the next block gives way to the state (not to a refused one).
        waiting.clear();
        // The program the state was saved with is shown again, not loaded.
        std::int32_t program = 0;
        // The array's size counts its closing zero, hence the minus 1. strtol stops at the
        // newline, so "3" followed by further lines gives 3.
        if (footer.substr(0, sizeof kProgramFooter - 1) == kProgramFooter)
            program = std::int32_t(std::strtol(std::string(footer.substr(sizeof kProgramFooter - 1)).c_str(), nullptr, 10));
        // The clamp keeps a number saved with a longer list in range: 200 with 128 programs
        // becomes 127. A chunk without a footer gives 0.
        currentProgram.store(std::clamp(program, 0, record.numPrograms - 1), std::memory_order_release);
        // Restored waiting values follow the same rule as setParameter: they wait while resumed
        // and are written directly otherwise. This must come after loadState and clear, which
        // would undo them.
        for (const auto& [parameter, plain] : waiting.readFooterLines(footer, kWaitingKey)) {
            if (resumed.load(std::memory_order_acquire))
                waiting.store(parameter, plain);
            else
                adapterCore->setParameterValue(parameter, plain);
        }
        editorRefreshPending.store(true, std::memory_order_release);
        return 1;
    }
    default:
        return 0;
    }
}

intptr_t AM_Vst2Plugin::dispatchProgram(std::int32_t opcode, std::int32_t index, intptr_t value, char* text)
{
    switch (opcode) {
    case effGetProgram:
        return currentProgram.load(std::memory_order_acquire);
    case effSetProgram: {
        if (value < 0 || value >= record.numPrograms)
            return 0;
        const auto number = std::int32_t(value);
        // The exchange returns the former number, so a host that selects the current program again
        // does not reload it over the user's edits.
        if (currentProgram.exchange(number, std::memory_order_acq_rel) != number)
            adapterCore->selectProgram(std::size_t(number));
        return 0;
    }
    case effGetProgramName:
    case effGetProgramNameIndexed: {
        const std::int32_t number =
            opcode == effGetProgramName ? currentProgram.load(std::memory_order_acquire) : index;
        const auto& list = adapterCore->programs();
        // The list check applies to both opcodes, even though the current program's name may come
        // from outside the list.
        if (!text || number < 0 || std::size_t(number) >= list.size())
            return 0;
        // The current program's name is the loaded preset's when that is no
        // program of the list (a preset from the browser, Init).
        const std::string name = opcode == effGetProgramName ? adapterCore->currentProgramName(number)
                                                             : list[std::size_t(number)].name;
        copyText(text, kVstMaxProgNameLen, name.c_str());
        return 1;
    }
    default:
        return 0;
    }
}

intptr_t AM_Vst2Plugin::dispatchInfo(std::int32_t opcode, std::int32_t index, intptr_t value, void* ptr)
{
    char* text = static_cast<char*>(ptr);
    switch (opcode) {
    case effVendorSpecific:
        return index == kNksVendorIndex && value == kNksControllerRequest ? answerNksRequest() : 0;
    case effGetOutputProperties:
        return describePin(static_cast<VstPinProperties*>(ptr), index, record.numOutputs,
                           {"Output L", "Output R", "Out L", "Out R"});
    case effGetInputProperties:
        return describePin(static_cast<VstPinProperties*>(ptr), index, record.numInputs,
                           {"Input L", "Input R", "In L", "In R"});
    case effGetPlugCategory:
        return (record.flags & effFlagsIsSynth) ? kPlugCategSynth : kPlugCategEffect;
    case effGetEffectName:
    case effGetProductString: {
        const PluginVariant* row = AM_findPluginVariant(std::uint32_t(id));
        if (!text || !row)
            return 0;
        copyText(text, opcode == effGetEffectName ? kVstMaxEffectNameLen : kVstMaxProductStrLen, row->name);
        return 1;
    }
    case effGetVendorString: {
        const PluginVariant* row = AM_findPluginVariant(std::uint32_t(id));
        if (!text || !row)
            return 0;
        copyText(text, kVstMaxVendorStrLen, row->vendor);
        return 1;
    }
    case effGetVendorVersion:
        return Drumkrake_AudioMan::kVersionNumber;
    case effGetVstVersion:
        return kVstVersion;
    case effCanDo:
        return canDo(text);
    case effGetTailSize:
        return 0;
    case effShellGetNextPlugin: {
        // The product table's rows in turn, then 0 (and the walk starts again).
        if (!text)
            return 0;
        // An id of 0 ends the table early. Reaching the end returns 0 once and resets the cursor,
        // so the next call starts with the first row.
        if (shellCursor < 0 || shellCursor >= kPluginVariantRows || AM_PluginDescription[shellCursor].pluginId == 0) {
            shellCursor = 0;
            return 0;
        }
        const PluginVariant& row = AM_PluginDescription[shellCursor++];
        copyText(text, kVstMaxShellNameLen, row.name);
        // Going through int32 gives the id the same signed value as the record's uniqueId, also
        // for ids with the top bit set.
        return intptr_t(std::int32_t(row.pluginId));
    }
    case effGetNumMidiInputChannels:
        return 16;
    case effGetNumMidiOutputChannels:
        return 0;
    case effSetProcessPrecision:
        return value == 0 ? 1 : 0; // 32-bit samples only
    default:
        return 0;
    }
}

intptr_t AM_Vst2Plugin::answerNksRequest() noexcept
{
    // The host's callback takes a non-const pointer, so the question is copied into a writable
    // buffer.
    char canDo[64];
    copyText(canDo, sizeof canDo, kNksHostCanDo);
    if (callHost(audioMasterCanDo, 0, 0, canDo) != 1)
        return 0;
    // Pages are built in a local string and moved to the member only on success, so a failed
    // request leaves the bytes of the previous one in place.
    std::string bytes;
    if (!nksControllerPages(*adapterCore, bytes))
        return 0;
    // The host reads the bytes during its callback or later; they stay until the next request.
    nksPages = std::move(bytes);
    // The size goes in the value argument and the bytes in ptr; nksPages must not be changed
    // between this call and the next request.
    callHost(audioMasterVendorSpecific, kNksVendorIndex, intptr_t(nksPages.size()), nksPages.data());
    return 1;
}

} // namespace AM_Vst2
