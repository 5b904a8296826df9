#include "AM_VST3/AM_Vst3Plugin.h"
#include "AM_VST3/AM_Vst3EditorView.h"
#include "plugin/editor/AM_PluginEditor.h"

#include "AM_VST3/AM_Vst3Strings.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "AudioModulesFrame/AM_PluginDescription.h"
#include "product/AM_PluginAdapterCore.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace AM_Vst3 {

namespace {

// The component state is the patch text, then a zero byte and a footer of
// "key=value" lines with what belongs to the VST3 state and not to the
// patch: the host's bypass switch, the program shown and the values that
// wait for the next block. A text without the zero byte (a patch saved
// elsewhere) loads as is.
constexpr char kBypassKey[] = "vst3-bypass";
constexpr char kProgramKey[] = "vst3-program";
constexpr char kWaitingKey[] = "vst3-value-";
constexpr std::int32_t kEventChannels = 16;

// The value of `key` in a footer, or empty.
std::string footerValue(const std::string& footer, const char* key)
{
    const std::string prefix = std::string(key) + "=";
    std::size_t at = 0;
    while (at < footer.size()) {
        std::size_t end = footer.find('\n', at);
        if (end == std::string::npos)
            end = footer.size();
        if (footer.compare(at, prefix.size(), prefix) == 0)
            return footer.substr(at + prefix.size(), end - at - prefix.size());
        at = end + 1;
    }
    return {};
}

template <class T>
T* queryAs(FUnknown* object)
{
    void* out = nullptr;
    if (!object || object->queryInterface(T::iid.bytes, &out) != kResultOk)
        return nullptr;
    return static_cast<T*>(out);
}

// The plug-in's row of the product table (its buses); null for an unknown id.
const PluginVariant* variantOf(std::uint32_t pluginId)
{
    return AM_findPluginVariant(pluginId);
}

std::int32_t clampOffset(std::int32_t offset, std::int32_t frames)
{
    return std::clamp(offset, 0, std::max(frames - 1, 0));
}

// The host's transport as the adapter takes it.
AM_AdapterTransport transportOf(const ProcessContext& context)
{
    AM_AdapterTransport transport;
    transport.hasTempo = (context.state & kContextTempoValid) != 0;
    transport.tempoBpm = context.tempo;
    transport.hasTimeSignature = (context.state & kContextTimeSigValid) != 0;
    transport.numerator = context.timeSigNumerator;
    transport.denominator = context.timeSigDenominator;
    transport.hasPosition = (context.state & kContextProjectTimeMusicValid) != 0;
    transport.songPositionBeats = context.projectTimeMusic;
    transport.barStartBeats =
        (context.state & kContextBarPositionValid) != 0 ? context.barPositionMusic : context.projectTimeMusic;
    transport.playing = (context.state & kContextPlaying) != 0;
    return transport;
}

// The output bus's silence flags: bit c set when channel c of the block is
// all zero (channels beyond the two the engine writes are cleared, so silent).
uint64 clearExtraChannelsAndFindSilence(AudioBusBuffers& output, std::int32_t frames)
{
    uint64 silent = 0;
    for (int32 c = 0; c < output.numChannels && c < 64; ++c) {
        float* samples = output.channelBuffers32 ? output.channelBuffers32[c] : nullptr;
        if (samples && c >= 2)
            std::memset(samples, 0, sizeof(float) * size_t(frames));
        bool zero = true;
        for (std::int32_t n = 0; samples && zero && n < frames; ++n)
            zero = samples[n] == 0.0f;
        if (zero)
            silent |= uint64(1) << c;
    }
    return silent;
}

} // namespace

// ---------------------------------------------------------------- life cycle

AM_Vst3Plugin::AM_Vst3Plugin(std::uint32_t id) noexcept : pluginId(id), mainThread(std::this_thread::get_id()) {}

AM_Vst3Plugin::~AM_Vst3Plugin()
{
    terminate();
}

tresult AM_Vst3Plugin::queryInterface(const TUID iid, void** obj) noexcept
{
    if (!obj)
        return kInvalidArgument;
    void* found = nullptr;
    if (uidEquals(iid, FUnknown::iid) || uidEquals(iid, IPluginBase::iid) || uidEquals(iid, IComponent::iid))
        found = static_cast<IComponent*>(this);
    else if (uidEquals(iid, IAudioProcessor::iid))
        found = static_cast<IAudioProcessor*>(this);
    else if (uidEquals(iid, IProcessContextRequirements::iid))
        found = static_cast<IProcessContextRequirements*>(this);
    else if (uidEquals(iid, IMidiMapping::iid))
        found = static_cast<IMidiMapping*>(this);
    else if (uidEquals(iid, IEditController::iid))
        found = static_cast<IEditController*>(&controller);
    else if (uidEquals(iid, IEditController2::iid))
        found = static_cast<IEditController2*>(&controller);
    else if (uidEquals(iid, IUnitInfo::iid))
        found = static_cast<IUnitInfo*>(&controller);
    *obj = found;
    if (!found)
        return kNoInterface;
    addRef();
    return kResultOk;
}

uint32 AM_Vst3Plugin::addRef() noexcept
{
    return refCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32 AM_Vst3Plugin::release() noexcept
{
    const uint32 left = refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
        delete this;
    return left;
}

tresult AM_Vst3Plugin::initialize(FUnknown* context) noexcept
{
    if (adapterCore)
        return kResultFalse;
    mainThread = std::this_thread::get_id();
    std::string hostName;
    if (IHostApplication* host = queryAs<IHostApplication>(context)) {
        String128 name{};
        if (host->getName(name) == kResultOk)
            hostName = utf16ToUtf8(name, 128);
        hostApplication = host;
    }
    adapterCore = AM_PluginAdapterCore::create(pluginId, AM_PluginAdapterCore::Format::Vst3, hostName.c_str(),
                                               &AM_Vst3Plugin::onHostCallback, this);
    controllerValues.reset(new (std::nothrow) std::atomic<float>[kMidiInputs]);
    if (!adapterCore || !controllerValues || !waiting.resize(adapterCore->parameterCount())) {
        adapterCore.reset();
        return kResultFalse;
    }
    for (std::int32_t i = 0; i < kMidiInputs; ++i)
        controllerValues[i].store(i % kMidiControllers == kPitchBend ? 0.5f : 0.0f, std::memory_order_relaxed);
    // One unit per module that has host parameters, in the parameters' order.
    moduleUnits.clear();
    for (std::uint32_t index = 0; index < adapterCore->parameterCount(); ++index) {
        const ParamDef* def = adapterCore->parameterRecord(index);
        if (def && def->moduleId >= 0
            && std::find(moduleUnits.begin(), moduleUnits.end(), def->moduleId) == moduleUnits.end())
            moduleUnits.push_back(def->moduleId);
    }
    return kResultOk;
}

tresult AM_Vst3Plugin::terminate() noexcept
{
    if (active)
        setActive(0);
    // A host that terminates with the editor still attached: the editor lets
    // the core go first (the view itself lives on until the host releases it).
    // Every view, not just the last attached one: a view the host keeps
    // attached over terminate would otherwise tick a dead core from the
    // host's run loop.
    for (AM_Vst3EditorView* view : allViews)
        view->coreGoes();
    adapterCore.reset();
    if (componentHandler) {
        componentHandler->release();
        componentHandler = nullptr;
    }
    if (hostApplication) {
        hostApplication->release();
        hostApplication = nullptr;
    }
    return kResultOk;
}

// ---------------------------------------------------------------- buses

tresult AM_Vst3Plugin::getControllerClassId(TUID) noexcept
{
    return kResultFalse; // its own controller
}

tresult AM_Vst3Plugin::setIoMode(IoMode) noexcept
{
    return kResultOk;
}

int32 AM_Vst3Plugin::getBusCount(MediaType type, BusDirection dir) noexcept
{
    const PluginVariant* row = variantOf(pluginId);
    if (type == kAudio)
        return dir == kOutput ? 1 : (row && row->inputPortCount == 2 ? 2 : 1);
    if (type == kEvent)
        return dir == kInput ? 1 : 0;
    return 0;
}

tresult AM_Vst3Plugin::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) noexcept
{
    if (index < 0 || index >= getBusCount(type, dir))
        return kInvalidArgument;
    const PluginVariant* row = variantOf(pluginId);
    const int32 channels = row && row->channelsPerPort == 1 ? 1 : 2;
    std::memset(&bus, 0, sizeof(bus));
    bus.mediaType = type;
    bus.direction = dir;
    if (type == kEvent) {
        bus.channelCount = kEventChannels;
        copyUtf8ToUtf16(bus.name, 128, "MIDI In");
        bus.busType = kMain;
        bus.flags = kBusDefaultActive;
        return kResultOk;
    }
    bus.channelCount = channels;
    bus.busType = index == 0 ? kMain : kAux;
    // An instrument's audio input is there for the host's routing; it starts inactive.
    bus.flags = dir == kOutput ? kBusDefaultActive : 0;
    copyUtf8ToUtf16(bus.name, 128, dir == kOutput ? "Output" : index == 0 ? "Input" : "Sidechain");
    return kResultOk;
}

tresult AM_Vst3Plugin::getRoutingInfo(RoutingInfo&, RoutingInfo&) noexcept
{
    return kNotImplemented;
}

tresult AM_Vst3Plugin::activateBus(MediaType type, BusDirection dir, int32 index, TBool state) noexcept
{
    if (index < 0 || index >= getBusCount(type, dir))
        return kInvalidArgument;
    if (type == kAudio && dir == kOutput)
        outputActive = state != 0;
    return kResultOk;
}

tresult AM_Vst3Plugin::setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                          int32 numOuts) noexcept
{
    const SpeakerArrangement wanted = getBusCount(kAudio, kOutput) > 0 && variantOf(pluginId)
                                              && variantOf(pluginId)->channelsPerPort == 1
                                          ? kArrangementMono
                                          : kArrangementStereo;
    if (numIns < 0 || numOuts != 1 || !outputs || outputs[0] != wanted || numIns > getBusCount(kAudio, kInput))
        return kResultFalse;
    for (int32 i = 0; i < numIns; ++i)
        if (!inputs || inputs[i] != wanted)
            return kResultFalse;
    return kResultTrue;
}

tresult AM_Vst3Plugin::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) noexcept
{
    if (index < 0 || index >= getBusCount(kAudio, dir))
        return kInvalidArgument;
    const PluginVariant* row = variantOf(pluginId);
    arr = row && row->channelsPerPort == 1 ? kArrangementMono : kArrangementStereo;
    return kResultOk;
}

// ---------------------------------------------------------------- processing set-up

tresult AM_Vst3Plugin::canProcessSampleSize(int32 symbolicSampleSize) noexcept
{
    return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

uint32 AM_Vst3Plugin::getLatencySamples() noexcept
{
    return adapterCore ? adapterCore->latency() : 0;
}

uint32 AM_Vst3Plugin::getTailSamples() noexcept
{
    // Finite: a host that renders offline until the tail ends must come to an end.
    return uint32(std::lround(kTailSeconds * setup.sampleRate));
}

uint32 AM_Vst3Plugin::getProcessContextRequirements() noexcept
{
    return kNeedTempo | kNeedTimeSignature | kNeedProjectTimeMusic | kNeedBarPositionMusic | kNeedTransportState;
}

tresult AM_Vst3Plugin::setupProcessing(ProcessSetup& newSetup) noexcept
{
    if (!adapterCore || active)
        return kResultFalse;
    if (newSetup.symbolicSampleSize != kSample32 || !(newSetup.sampleRate > 0.0)
        || !std::isfinite(newSetup.sampleRate) || newSetup.maxSamplesPerBlock < 0)
        return kResultFalse;
    setup = newSetup;
    adapterCore->setRenderMode(setup.processMode == kOffline ? AM_RenderOffline : AM_RenderRealtime);
    if (!adapterCore->activate(setup.sampleRate, std::uint32_t(setup.maxSamplesPerBlock)))
        return kResultFalse;
    adapterCore->deactivate();
    tellHost();
    return kResultOk;
}

tresult AM_Vst3Plugin::setActive(TBool state) noexcept
{
    if (!adapterCore)
        return kResultFalse;
    if (state && !active) {
        // The blocks read the program list; it is built here at the latest.
        adapterCore->programs();
        // Values set while inactive were applied at once; nothing waits.
        if (!adapterCore->activate(setup.sampleRate, std::uint32_t(std::max(setup.maxSamplesPerBlock, 0))))
            return kResultFalse;
        adapterCore->startWorker();
        active.store(true, std::memory_order_release);
    } else if (state) {
        adapterCore->noteHostFault(AM_PluginAdapterCore::kFaultActivatedTwice);
    } else if (active) {
        active.store(false, std::memory_order_release);
        adapterCore->deactivate();
        adapterCore->stopWorker();
        // No block renders now: what waited and what the blocks recorded happens here.
        waiting.drain([this](std::uint32_t index, double value) { adapterCore->setParameterValue(index, value); });
        adapterCore->runDeferredWork();
    }
    tellHost();
    return kResultOk;
}

tresult AM_Vst3Plugin::setProcessing(TBool) noexcept
{
    return kResultOk;
}

// ---------------------------------------------------------------- state

tresult AM_Vst3Plugin::setState(IBStream* state) noexcept
{
    if (!adapterCore)
        return kResultFalse;
    std::string text;
    if (!readAll(state, text, AM_PluginAdapterCore::kMaxStateBytes)) {
        // One limit for every format, refused with a line in the log.
        AM_PluginAdapterCore::stateSizeAllowed(text.size(), "VST3");
        return kResultFalse;
    }
    if (text.empty())
        return kResultFalse;
    const std::size_t end = text.find('\0');
    const std::size_t patchLength = end == std::string::npos ? text.size() : end;
    const std::string footer = end == std::string::npos ? std::string() : text.substr(end + 1);
    const bool bypass = footerValue(footer, kBypassKey) == "1";
    const std::string programText = footerValue(footer, kProgramKey);
    if (patchLength == 0 || !adapterCore->loadState(text.data(), patchLength))
        return kResultFalse;
    // The host's state replaces what waited for the next block (a refused
    // one changes nothing, that included).
    waiting.clear();
    bypassOn.store(bypass, std::memory_order_release);
    adapterCore->setBypassed(bypass);
    restoreProgram(programText.empty() ? 0 : std::int32_t(std::strtol(programText.c_str(), nullptr, 10)));
    for (const auto& [index, value] : waiting.readFooterLines(footer, kWaitingKey)) {
        if (active.load(std::memory_order_acquire))
            waiting.store(index, value);
        else
            adapterCore->setParameterValue(index, value);
    }
    tellHost();
    refreshEditor();
    return kResultOk;
}

tresult AM_Vst3Plugin::getState(IBStream* state) noexcept
{
    if (!adapterCore || !state)
        return kResultFalse;
    tellHost();
    // A pick of the host's program list that no block has taken yet (the
    // host hears of it at its next call, not from inside this one).
    const std::int32_t picked = pendingPick.exchange(-1, std::memory_order_acq_rel);
    if (picked >= 0 && onMainThread())
        loadPickNow(picked);
    // The patch text as it is (it names its own version), then the bypass footer.
    std::string text;
    if (!adapterCore->saveState(text))
        return kResultFalse;
    text.push_back('\0');
    text += kBypassKey;
    text += bypassOn.load(std::memory_order_acquire) ? "=1\n" : "=0\n";
    text += kProgramKey;
    text += "=" + std::to_string(program.load(std::memory_order_acquire)) + "\n";
    text += waiting.footerLines(kWaitingKey);
    return writeAll(state, text.data(), text.size()) ? kResultOk : kResultFalse;
}

// ---------------------------------------------------------------- the block call

void AM_Vst3Plugin::addItem(const BlockItem& item, std::int32_t& count) noexcept
{
    if (count >= kMaxBlockItems) {
        droppedItems.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    items[count] = item;
    items[count].sequence = count;
    ++count;
}

void AM_Vst3Plugin::collectParameterChanges(IParameterChanges* changes, std::int32_t frames,
                                            std::int32_t& count) noexcept
{
    if (!changes)
        return;
    const std::uint32_t parameters = adapterCore->parameterCount();
    const int32 queues = changes->getParameterCount();
    for (int32 q = 0; q < queues; ++q) {
        IParamValueQueue* queue = changes->getParameterData(q);
        if (!queue)
            continue;
        const ParamID id = queue->getParameterId();
        BlockItem item{};
        if (id < parameters)
            item.kind = BlockItem::kParameter;
        else if (id == kBypassId)
            item.kind = BlockItem::kBypass;
        else if (id == kProgramId)
            item.kind = BlockItem::kProgram;
        else if (id >= kMidiControllerBase && id < kMidiControllerBase + ParamID(kMidiInputs))
            item.kind = BlockItem::kController;
        else
            continue;
        const ParamDef* def = item.kind == BlockItem::kParameter ? adapterCore->parameterRecord(id) : nullptr;
        if (item.kind == BlockItem::kParameter && !def)
            continue;
        const int32 points = queue->getPointCount();
        for (int32 p = 0; p < points; ++p) {
            int32 offset = 0;
            ParamValue value = 0.0;
            if (queue->getPoint(p, offset, value) != kResultOk || !std::isfinite(value))
                continue;
            item.offset = clampOffset(offset, frames);
            item.index = id;
            item.value = def ? AM_Vst::normalizedToPlain(*def, value) : std::clamp(value, 0.0, 1.0);
            addItem(item, count);
        }
    }
}

void AM_Vst3Plugin::collectEvents(IEventList* events, std::int32_t frames, std::int32_t& count) noexcept
{
    if (!events)
        return;
    const int32 total = events->getEventCount();
    for (int32 e = 0; e < total; ++e) {
        Event event{};
        if (events->getEvent(e, event) != kResultOk || event.busIndex != 0)
            continue;
        BlockItem item{};
        item.offset = clampOffset(event.sampleOffset, frames);
        switch (event.type) {
        case kNoteOnEvent:
            item.kind = BlockItem::kNoteOn;
            item.channel = event.noteOn.channel;
            item.key = event.noteOn.pitch;
            item.value = event.noteOn.velocity;
            break;
        case kNoteOffEvent:
            item.kind = BlockItem::kNoteOff;
            item.channel = event.noteOff.channel;
            item.key = event.noteOff.pitch;
            break;
        case kPolyPressureEvent:
            item.kind = BlockItem::kMidi;
            item.bytes[0] = std::uint8_t(0xA0 | (event.polyPressure.channel & 0x0F));
            item.bytes[1] = std::uint8_t(std::clamp<int>(event.polyPressure.pitch, 0, 127));
            item.bytes[2] = std::uint8_t(std::lround(std::clamp(event.polyPressure.pressure, 0.0f, 1.0f) * 127.0f));
            break;
        default:
            continue;
        }
        if ((item.kind == BlockItem::kNoteOn || item.kind == BlockItem::kNoteOff)
            && (item.channel < 0 || item.channel >= kEventChannels || item.key < 0 || item.key > 127))
            continue;
        addItem(item, count);
    }
}

void AM_Vst3Plugin::setBypass(double normalized) noexcept
{
    // A switch: the upper half of the range is on, 0.5 itself is off.
    const bool on = normalized > 0.5;
    bypassOn.store(on, std::memory_order_release);
    adapterCore->setBypassed(on);
}

void AM_Vst3Plugin::applyItem(const BlockItem& item) noexcept
{
    const auto offset = std::uint32_t(item.offset);
    switch (item.kind) {
    case BlockItem::kParameter:
        adapterCore->addParameterChange(item.index, item.value, offset);
        break;
    case BlockItem::kBypass:
        setBypass(item.value);
        break;
    case BlockItem::kProgram: {
        // The list was built by setActive; a new value loads its program
        // (bank select, then program change), the value held loads nothing.
        // In the first block after a restored state the host's value is its
        // start-up program reset (see programChangesHeld), and a value the
        // host also gave the controller from this thread is its translation
        // of a MIDI program change (see setParamNormalized): the program in
        // force stays, and the host is told to read it back.
        if (!adapterCore->hasMidiPrograms())
            break;
        const std::int32_t number = programAt(item.value);
        // The point of a pick that waits loads it, here.
        std::int32_t picked = number;
        if (pendingPick.compare_exchange_strong(picked, -1, std::memory_order_acq_rel))
            engineProgram.store(-1, std::memory_order_release);
        else if (adapterCore->programChangesHeld()
            || number == processThreadProgram.load(std::memory_order_acquire)) {
            restartFlags.fetch_or(kParamValuesChanged, std::memory_order_acq_rel);
            break;
        }
        program.store(number, std::memory_order_release);
        if (engineProgram.exchange(number, std::memory_order_acq_rel) == number)
            break;
        sendProgram(number, offset);
        break;
    }
    case BlockItem::kController: {
        const std::int32_t input = std::int32_t(item.index - kMidiControllerBase);
        const auto channel = std::uint8_t(input / kMidiControllers);
        const std::int32_t controller = input % kMidiControllers;
        controllerValues[input].store(float(item.value), std::memory_order_relaxed);
        if (controller == kPitchBend) {
            const auto bend = std::int32_t(std::lround(item.value * 16383.0));
            const std::uint8_t bytes[3] = {std::uint8_t(0xE0 | channel), std::uint8_t(bend & 0x7F),
                                           std::uint8_t(bend >> 7)};
            adapterCore->addMidi(bytes, 3, offset);
        } else if (controller == kAfterTouch) {
            const std::uint8_t bytes[2] = {std::uint8_t(0xD0 | channel), std::uint8_t(std::lround(item.value * 127.0))};
            adapterCore->addMidi(bytes, 2, offset);
        } else {
            const std::uint8_t bytes[3] = {std::uint8_t(0xB0 | channel), std::uint8_t(controller),
                                           std::uint8_t(std::lround(item.value * 127.0))};
            adapterCore->addMidi(bytes, 3, offset);
        }
        break;
    }
    case BlockItem::kNoteOn:
        adapterCore->addNoteOn(item.channel, item.key, item.value, offset);
        break;
    case BlockItem::kNoteOff:
        adapterCore->addNoteOff(item.channel, item.key, offset);
        break;
    case BlockItem::kMidi:
        adapterCore->addMidi(item.bytes, 3, offset);
        break;
    }
}

// Block order of the items: by offset, parameters ahead of notes at one
// offset, else the host's order.
bool AM_Vst3Plugin::comesBefore(const BlockItem& a, const BlockItem& b) noexcept
{
    if (a.offset != b.offset)
        return a.offset < b.offset;
    const bool aNote = a.kind >= BlockItem::kNoteOn;
    const bool bNote = b.kind >= BlockItem::kNoteOn;
    if (aNote != bNote)
        return bNote;
    return a.sequence < b.sequence;
}

tresult AM_Vst3Plugin::process(ProcessData& data) noexcept
{
    if (!adapterCore || !active.load(std::memory_order_acquire))
        return kNotInitialized;
    if (data.symbolicSampleSize != kSample32)
        return kResultFalse;
    std::int32_t frames = std::max(data.numSamples, 0);
    AudioBusBuffers* output = data.numOutputs > 0 && data.outputs ? &data.outputs[0] : nullptr;
    float* channels[2] = {};
    if (output && output->numChannels > 0 && output->channelBuffers32) {
        channels[0] = output->channelBuffers32[0];
        channels[1] = output->numChannels > 1 ? output->channelBuffers32[1] : channels[0];
    }
    // A block without output buffers renders nothing; its changes still count.
    if (!channels[0] || !channels[1])
        frames = 0;

    std::int32_t count = 0;
    collectParameterChanges(data.inputParameterChanges, frames, count);
    // A value the controller was given for a parameter that this block's
    // queue carries too is the host's echo of the same automation: the
    // queue's points place it at their frames, so the echo is not applied
    // ahead of them at the block's start.
    const std::int32_t queued = count;
    waiting.drain([&](std::uint32_t index, double value) {
        for (std::int32_t i = 0; i < queued; ++i)
            if (items[i].kind == BlockItem::kParameter && items[i].index == index)
                return;
        BlockItem item{};
        item.kind = BlockItem::kParameter;
        item.index = index;
        item.value = value;
        addItem(item, count);
    });
    collectEvents(data.inputEvents, frames, count);
    // Sample order; parameters ahead of notes at the same offset, else the host's order.
    std::sort(items, items + count, comesBefore);
    for (std::int32_t i = 0; i < count; ++i)
        applyItem(items[i]);
    processThreadProgram.store(-1, std::memory_order_release);
    // A pick whose point did not come with this block loads at its start.
    const std::int32_t picked = pendingPick.exchange(-1, std::memory_order_acq_rel);
    if (picked >= 0 && adapterCore->hasMidiPrograms() && !adapterCore->programChangesHeld()) {
        engineProgram.store(picked, std::memory_order_release);
        sendProgram(picked, 0);
    }

    const ProcessContext* context = data.processContext;
    const AM_AdapterTransport transport = context ? transportOf(*context) : AM_AdapterTransport{};

    const float* inputs[2] = {};
    std::uint32_t inputCount = 0;
    if (data.numInputs > 0 && data.inputs && data.inputs[0].channelBuffers32) {
        inputCount = std::uint32_t(std::clamp(data.inputs[0].numChannels, 0, 2));
        for (std::uint32_t c = 0; c < inputCount; ++c)
            inputs[c] = data.inputs[0].channelBuffers32[c];
    }
    AM_AdapterBlock block;
    block.frames = std::uint32_t(frames);
    block.outputs = channels;
    block.outputCount = frames > 0 ? 2 : 0;
    block.inputs = inputCount > 0 ? inputs : nullptr;
    block.inputCount = inputCount;
    block.transport = context ? &transport : nullptr;
    // Hosts switch to offline for an export without a new processing set-up.
    block.offline = data.processMode == kOffline || setup.processMode == kOffline;
    adapterCore->processBlock(block);
    if (output && frames > 0)
        output->silenceFlags = clearExtraChannelsAndFindSilence(*output, frames);
    return kResultOk;
}

// ---------------------------------------------------------------- MIDI mapping

tresult AM_Vst3Plugin::getMidiControllerAssignment(int32 busIndex, int16 channel, CtrlNumber midiControllerNumber,
                                                   ParamID& id) noexcept
{
    if (busIndex != 0 || channel < 0 || channel >= kMidiChannels || midiControllerNumber < 0
        || midiControllerNumber >= kMidiControllers)
        return kResultFalse;
    id = kMidiControllerBase + ParamID(channel * kMidiControllers + midiControllerNumber);
    return kResultTrue;
}

// ---------------------------------------------------------------- host notifications

void AM_Vst3Plugin::onHostCallback(std::int32_t code, std::int32_t, void* context)
{
    auto* self = static_cast<AM_Vst3Plugin*>(context);
    if (!self)
        return;
    int32 flags = 0;
    // An editor's own preset load (in any view): that view announces it once it is whole.
    if (code == AM_HostPatchChanged && self->onMainThread()) {
        for (AM_Vst3EditorView* view : self->allViews)
            if (view->editor() && view->editor()->presetLoadUnderway())
                return;
    }
    if (code == AM_HostPatchChanged)
        flags = kParamValuesChanged;
    else if (code == AM_HostLatencyChanged)
        flags = kLatencyChanged;
    if (flags == 0)
        return;
    self->restartFlags.fetch_or(flags, std::memory_order_acq_rel);
    if (self->onMainThread())
        self->tellHost();
}

void AM_Vst3Plugin::tellHost() noexcept
{
    if (!componentHandler || !onMainThread() || loadingForHost)
        return;
    const int32 flags = restartFlags.exchange(0, std::memory_order_acq_rel);
    if ((flags & kParamValuesChanged) != 0)
        followLoadedPreset();
    if (flags != 0)
        componentHandler->restartComponent(flags);
    if ((flags & kParamValuesChanged) != 0)
        refreshEditor();
    // What learned controllers moved since the last turn, each parameter
    // once, as an edit of its own (the host records it as automation).
    if (adapterCore)
        adapterCore->takeControllerMoves(&AM_Vst3Plugin::tellControllerMove, this);
}

void AM_Vst3Plugin::followLoadedPreset() noexcept
{
    // A preset loaded by any road (the host's list, a MIDI program change,
    // the editor's browser): the Program shows it when it is in the list,
    // before the host rereads the values.
    if (!adapterCore || !adapterCore->hasMidiPrograms())
        return;
    const int found = adapterCore->programOfPreset(program.load(std::memory_order_acquire));
    if (found >= 0)
        program.store(found, std::memory_order_release);
}

bool AM_Vst3Plugin::tellControllerMove(std::uint32_t hostIndex, double plainValue, void* context)
{
    auto* self = static_cast<AM_Vst3Plugin*>(context);
    const ParamDef* def = self->record(hostIndex);
    if (def == nullptr || !self->componentHandler)
        return true;
    self->componentHandler->beginEdit(hostIndex);
    self->componentHandler->performEdit(hostIndex, AM_Vst::plainToNormalized(*def, plainValue));
    self->componentHandler->endEdit(hostIndex);
    return true;
}

void AM_Vst3Plugin::refreshEditor() noexcept
{
    if (editorView && editorView->editor())
        editorView->editor()->refreshAll();
}

// ---------------------------------------------------------------- parameters

const ParamDef* AM_Vst3Plugin::record(ParamID id) const noexcept
{
    return adapterCore && id < adapterCore->parameterCount() ? adapterCore->parameterRecord(id) : nullptr;
}

std::int32_t AM_Vst3Plugin::listSize() const noexcept
{
    return adapterCore ? std::int32_t(adapterCore->parameterCount()) + 2 + kMidiInputs : 0;
}

bool AM_Vst3Plugin::idAtListIndex(std::int32_t listIndex, ParamID& id) const noexcept
{
    const std::int32_t engine = adapterCore ? std::int32_t(adapterCore->parameterCount()) : 0;
    if (listIndex < 0 || listIndex >= listSize())
        return false;
    if (listIndex < engine)
        id = ParamID(adapterCore->parameterAtListPosition(std::uint32_t(listIndex)));
    else if (listIndex == engine)
        id = kBypassId;
    else if (listIndex == engine + 1)
        id = kProgramId;
    else
        id = kMidiControllerBase + ParamID(listIndex - engine - 2);
    return true;
}

bool AM_Vst3Plugin::isControllerInput(ParamID id) noexcept
{
    return id >= kMidiControllerBase && id < kMidiControllerBase + ParamID(kMidiInputs);
}

ParamValue AM_Vst3Plugin::currentNormalized(ParamID id) const noexcept
{
    if (id == kBypassId)
        return bypassOn.load(std::memory_order_acquire) ? 1.0 : 0.0;
    if (id == kProgramId) {
        const std::int32_t steps = adapterCore && adapterCore->hasPrograms()
                                       ? std::int32_t(adapterCore->programs().size()) - 1
                                       : 0;
        return steps > 0 ? double(program.load(std::memory_order_acquire)) / steps : 0.0;
    }
    if (isControllerInput(id))
        return controllerValues[id - kMidiControllerBase].load(std::memory_order_relaxed);
    const ParamDef* def = record(id);
    double plain = 0.0;
    if (!def || !(waiting.peek(id, plain) || adapterCore->parameterValue(id, plain)))
        return 0.0;
    return AM_Vst::plainToNormalized(*def, plain);
}

tresult AM_Vst3Plugin::Controller::queryInterface(const TUID iid, void** obj) noexcept
{
    if (obj && (uidEquals(iid, IPluginBase::iid) || uidEquals(iid, IEditController::iid))) {
        *obj = static_cast<IEditController*>(this);
        addRef();
        return kResultOk;
    }
    return plugin.queryInterface(iid, obj);
}

uint32 AM_Vst3Plugin::Controller::addRef() noexcept
{
    return plugin.addRef();
}

uint32 AM_Vst3Plugin::Controller::release() noexcept
{
    return plugin.release();
}

tresult AM_Vst3Plugin::Controller::initialize(FUnknown*) noexcept
{
    // The component's initialize made everything; a host may call this one too.
    return kResultOk;
}

tresult AM_Vst3Plugin::Controller::terminate() noexcept
{
    return kResultOk;
}

tresult AM_Vst3Plugin::Controller::setComponentState(IBStream*) noexcept
{
    // One object: the component's setState already set the values shown here.
    plugin.tellHost();
    return plugin.adapterCore ? kResultOk : kResultFalse;
}

tresult AM_Vst3Plugin::Controller::setState(IBStream*) noexcept
{
    return kResultOk;
}

tresult AM_Vst3Plugin::Controller::getState(IBStream*) noexcept
{
    return kResultOk;
}

int32 AM_Vst3Plugin::Controller::getParameterCount() noexcept
{
    return plugin.listSize();
}

tresult AM_Vst3Plugin::Controller::getParameterInfo(int32 paramIndex, ParameterInfo& info) noexcept
{
    ParamID id = 0;
    if (!plugin.idAtListIndex(paramIndex, id))
        return kInvalidArgument;
    std::memset(&info, 0, sizeof(info));
    info.id = id;
    info.unitId = plugin.unitOf(id);
    if (id == kBypassId) {
        copyUtf8ToUtf16(info.title, 128, "Bypass");
        copyUtf8ToUtf16(info.shortTitle, 128, "Bypass");
        info.stepCount = 1;
        info.flags = kParamCanAutomate | kParamIsBypass;
        return kResultOk;
    }
    if (id == kProgramId) {
        // Chosen from the root unit's program list; a host does not automate it.
        copyUtf8ToUtf16(info.title, 128, "Program");
        copyUtf8ToUtf16(info.shortTitle, 128, "Prg");
        info.stepCount = plugin.programSteps();
        info.flags = kParamIsProgramChange | kParamIsList;
        return kResultOk;
    }
    if (isControllerInput(id)) {
        const std::int32_t input = std::int32_t(id - kMidiControllerBase);
        const std::int32_t number = input % kMidiControllers;
        const int channel = input / kMidiControllers + 1;
        char title[64];
        if (number == kPitchBend)
            std::snprintf(title, sizeof(title), "MIDI Pitch Bend|%d", channel);
        else if (number == kAfterTouch)
            std::snprintf(title, sizeof(title), "MIDI Pressure|%d", channel);
        else
            std::snprintf(title, sizeof(title), "MIDI CC %d|%d", number, channel);
        copyUtf8ToUtf16(info.title, 128, title);
        copyUtf8ToUtf16(info.shortTitle, 128, title);
        info.defaultNormalizedValue = number == kPitchBend ? 0.5 : 0.0;
        info.flags = kParamIsHidden | kParamIsReadOnly;
        return kResultOk;
    }
    const ParamDef* def = plugin.record(id);
    if (!def)
        return kInvalidArgument;
    const std::string title(def->longNameView().empty() ? def->shortNameView() : def->longNameView());
    copyUtf8ToUtf16(info.title, 128, title.c_str());
    copyUtf8ToUtf16(info.shortTitle, 128, std::string(def->shortNameView()).c_str());
    copyUtf8ToUtf16(info.units, 128, std::string(def->unitView()).c_str());
    info.stepCount = AM_Vst::stepCount(*def);
    info.defaultNormalizedValue = AM_Vst::plainToNormalized(*def, def->defaultValue);
    const bool readOnly = def->kind() == AM_ParamTypeMeter || def->kind() == AM_ParamTypeData;
    info.flags = readOnly ? (kParamIsReadOnly | kParamIsHidden) : kParamCanAutomate;
    return kResultOk;
}

tresult AM_Vst3Plugin::Controller::getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) noexcept
{
    if (!string || !std::isfinite(valueNormalized))
        return kInvalidArgument;
    if (!plugin.adapterCore)
        return kResultFalse;
    std::string text;
    if (id == kBypassId) {
        text = valueNormalized > 0.5 ? "On" : "Off";
    } else if (id == kProgramId) {
        // The list has no entry for a preset outside it (the value stays on
        // the program it was): the current value reads the loaded preset's
        // name, as a VST2 host's current program name does; the program
        // list keeps its names.
        const std::int32_t number = plugin.programAt(valueNormalized);
        text = number == plugin.program.load(std::memory_order_acquire)
                   ? plugin.adapterCore->currentProgramName(number)
                   : plugin.adapterCore->programs()[std::size_t(number)].name;
    } else if (isControllerInput(id)) {
        const bool bend = (id - kMidiControllerBase) % kMidiControllers == kPitchBend;
        text = std::to_string(std::lround(std::clamp(valueNormalized, 0.0, 1.0) * (bend ? 16383.0 : 127.0)));
    } else {
        const ParamDef* def = plugin.record(id);
        if (!def || !plugin.adapterCore->parameterToText(id, AM_Vst::normalizedToPlain(*def, valueNormalized), text))
            return kResultFalse;
    }
    copyUtf8ToUtf16(string, 128, text.c_str());
    return kResultOk;
}

tresult AM_Vst3Plugin::Controller::getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) noexcept
{
    if (!string)
        return kInvalidArgument;
    if (!plugin.adapterCore)
        return kResultFalse;
    const std::string text = utf16ToUtf8(string, 128);
    if (isControllerInput(id)) {
        const double scale = (id - kMidiControllerBase) % kMidiControllers == kPitchBend ? 16383.0 : 127.0;
        char* end = nullptr;
        const long number = std::strtol(text.c_str(), &end, 10);
        if (end == text.c_str() || *end != 0)
            return kResultFalse;
        valueNormalized = std::clamp(double(number), 0.0, scale) / scale;
        return kResultOk;
    }
    if (id == kBypassId || id == kProgramId) {
        if (id == kBypassId && (text == "On" || text == "Off")) {
            valueNormalized = text == "On" ? 1.0 : 0.0;
            return kResultOk;
        }
        // A program by its name, else by its number counted from 1.
        const std::int32_t steps = id == kProgramId ? plugin.programSteps() : 1;
        if (id == kProgramId) {
            const auto& list = plugin.adapterCore->programs();
            for (std::size_t i = 0; i < list.size(); ++i) {
                if (list[i].name == text) {
                    valueNormalized = steps > 0 ? double(i) / steps : 0.0;
                    return kResultOk;
                }
            }
        }
        char* end = nullptr;
        const long number = std::strtol(text.c_str(), &end, 10);
        if (end == text.c_str() || *end != 0)
            return kResultFalse;
        valueNormalized = id == kBypassId ? (number != 0 ? 1.0 : 0.0)
                          : steps > 0     ? double(std::clamp<long>(number - 1, 0, steps)) / steps
                                          : 0.0;
        return kResultOk;
    }
    const ParamDef* def = plugin.record(id);
    double plain = 0.0;
    if (!def || !plugin.adapterCore->textToParameter(id, text, plain))
        return kResultFalse;
    valueNormalized = AM_Vst::plainToNormalized(*def, plain);
    return kResultOk;
}

ParamValue AM_Vst3Plugin::Controller::normalizedParamToPlain(ParamID id, ParamValue valueNormalized) noexcept
{
    if (id == kBypassId)
        return valueNormalized > 0.5 ? 1.0 : 0.0;
    if (id == kProgramId)
        return plugin.programAt(valueNormalized);
    const ParamDef* def = plugin.record(id);
    return def ? AM_Vst::normalizedToPlain(*def, valueNormalized) : valueNormalized;
}

ParamValue AM_Vst3Plugin::Controller::plainParamToNormalized(ParamID id, ParamValue plainValue) noexcept
{
    if (id == kBypassId)
        return plainValue > 0.5 ? 1.0 : 0.0;
    if (id == kProgramId) {
        const std::int32_t steps = plugin.programSteps();
        return std::isfinite(plainValue) && steps > 0 ? std::clamp(std::round(plainValue), 0.0, double(steps)) / steps
                                                      : 0.0;
    }
    const ParamDef* def = plugin.record(id);
    return def ? AM_Vst::plainToNormalized(*def, plainValue) : plainValue;
}

ParamValue AM_Vst3Plugin::Controller::getParamNormalized(ParamID id) noexcept
{
    plugin.tellHost();
    return plugin.currentNormalized(id);
}

tresult AM_Vst3Plugin::Controller::setParamNormalized(ParamID id, ParamValue value) noexcept
{
    if (!plugin.adapterCore || !std::isfinite(value))
        return kInvalidArgument;
    value = std::clamp(value, 0.0, 1.0);
    if (id == kBypassId) {
        plugin.setBypass(value);
        return kResultOk;
    }
    if (isControllerInput(id)) {
        // Shown only: controller moves reach the engine through the block's queue.
        plugin.controllerValues[id - kMidiControllerBase].store(float(value), std::memory_order_relaxed);
        return kResultOk;
    }
    if (id == kProgramId) {
        // The host's program list (Ardour's preset menu) sets the Program
        // on its main thread: a new program loads now, so that the state the
        // host saves next holds it (a real-time block would only hand it to
        // the main thread again). Rendering offline, the pick waits for the
        // first of: the block that carries the host's point of it (it loads
        // at that point's frame, on the block's thread), any other block (at
        // its start), or the host's getState; a restored state replaces a
        // pick that waits. The program in force again (a host setting back
        // what it read) loads nothing.
        //
        // A host's call from its processing thread is Ardour's translation
        // of a MIDI program change, which it hands to the controller and to
        // the block's queue at once; Ardour 7.3 reads the program number
        // from a third byte that a program change does not have, so every
        // one arrives as program 0. Neither the call nor the block's points
        // of that value load anything: the sound the project holds stays.
        if (!plugin.onMainThread()) {
            plugin.processThreadProgram.store(plugin.programAt(value), std::memory_order_release);
            return kResultOk;
        }
        const std::int32_t number = plugin.programAt(value);
        const bool same = plugin.program.exchange(number, std::memory_order_acq_rel) == number;
        if ((same && plugin.programInForce) || !plugin.adapterCore->hasMidiPrograms())
            return kResultOk;
        plugin.programInForce = true;
        if (plugin.active.load(std::memory_order_acquire) && plugin.setup.processMode == kOffline) {
            plugin.pendingPick.store(number, std::memory_order_release);
        } else {
            plugin.pendingPick.store(-1, std::memory_order_release);
            plugin.loadPickNow(number);
        }
        return kResultOk;
    }
    const ParamDef* def = plugin.record(id);
    if (!def)
        return kInvalidArgument;
    const double plain = AM_Vst::normalizedToPlain(*def, value);
    if (plugin.active.load(std::memory_order_acquire)) {
        plugin.waiting.store(id, plain);
    } else {
        plugin.adapterCore->setParameterValue(id, plain);
        plugin.refreshEditor();
    }
    return kResultOk;
}

tresult AM_Vst3Plugin::Controller::setComponentHandler(IComponentHandler* handler) noexcept
{
    if (handler == plugin.componentHandler)
        return kResultOk;
    if (handler)
        handler->addRef();
    if (plugin.componentHandler)
        plugin.componentHandler->release();
    plugin.componentHandler = handler;
    plugin.tellHost();
    return kResultOk;
}

IPlugView* AM_Vst3Plugin::Controller::createView(FIDString name) noexcept
{
    // "editor" is the one view; a host may pass null for it.
    if (!plugin.adapterCore || (name && std::strcmp(name, "editor") != 0))
        return nullptr;
    try {
        return new AM_Vst3EditorView(plugin);
    } catch (...) {
        return nullptr;
    }
}

tresult AM_Vst3Plugin::Controller::setKnobMode(KnobMode) noexcept
{
    return kResultFalse;
}

tresult AM_Vst3Plugin::Controller::openHelp(TBool) noexcept
{
    return kResultFalse;
}

tresult AM_Vst3Plugin::Controller::openAboutBox(TBool) noexcept
{
    return kResultFalse;
}

} // namespace AM_Vst3
