// VST3 side of the test-only probe plug-in: a factory with a single-component
// class whose edit controller is a tear-off of the component, and a split
// plug-in whose processor and controller are separate classes that meet
// through their connection points and a host-made message.

#include "AM_VST3/AM_Vst3Controller.h"
#include "AM_VST3/AM_Vst3Exports.h"
#include "AM_VST3/AM_Vst3Strings.h"
#include "integration/probe/AM_ProbeIds.h"
#include "integration/probe/AM_ProbeSynth.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

namespace {

using namespace AM_Vst3;

// Maps a host value to the parameter's own range. Clamping comes first, so a value outside 0 to 1
// cannot leave that range. Stepped parameters are rounded to a whole plain number: in a stepped
// range of 0 to 4, 0.6 gives 2.4 and then 2.
double toPlain(uint32_t index, ParamValue normalized)
{
    const AM_Probe::ParamSpec& spec = AM_Probe::paramSpec(index);
    double value = spec.minValue + std::clamp(normalized, 0.0, 1.0) * (spec.maxValue - spec.minValue);
    return spec.steps > 0 ? std::round(value) : value;
}

// The reverse of toPlain, except that rounding cannot be undone: in a range of 0 to 4, plain 2
// gives 0.5. Plain values outside the range end at 0 or 1. It divides by the width of the range,
// so a spec needs maxValue and minValue to differ.
ParamValue toNormalized(uint32_t index, double plain)
{
    const AM_Probe::ParamSpec& spec = AM_Probe::paramSpec(index);
    return std::clamp((plain - spec.minValue) / (spec.maxValue - spec.minValue), 0.0, 1.0);
}

// The edit controller's parameter side; `store` holds the values it shows.
class ProbeControllerBase : public IEditController {
public:
    tresult initialize(FUnknown*) override { return kResultOk; }
    tresult terminate() override
    {
        // Setting a null handler releases the reference held on the host's handler. The member is
        // null afterwards, so a second terminate has nothing left to release.
        setComponentHandler(nullptr);
        return kResultOk;
    }

    // Loads the component's state into store(). For the tear-off that is the component's own
    // synth, for the split controller a separate set of values that has to catch up with the
    // processor this way.
    tresult setComponentState(IBStream* state) override
    {
        std::string text;
        if (!readAll(state, text, 1 << 20) || !store().loadState(text))
            return kResultFalse;
        return kResultOk;
    }
    // The controller keeps nothing of its own: its state is empty.
    tresult setState(IBStream*) override { return kResultOk; }
    tresult getState(IBStream*) override { return kResultOk; }

    int32 getParameterCount() override { return AM_Probe::kParamCount; }
    // Here the host counts through table positions; the methods below take the id reported in
    // info.id and turn it back into a position with paramIndexOfId.
    tresult getParameterInfo(int32 index, ParameterInfo& info) override
    {
        if (index < 0 || index >= int32(AM_Probe::kParamCount))
            return kInvalidArgument;
        const AM_Probe::ParamSpec& spec = AM_Probe::paramSpec(uint32_t(index));
        // Fields not set below reach the host as zero instead of as leftover memory.
        std::memset(&info, 0, sizeof(info));
        info.id = spec.id;
        copyUtf8ToUtf16(info.title, 128, spec.name);
        copyUtf8ToUtf16(info.shortTitle, 128, spec.name);
        copyUtf8ToUtf16(info.units, 128, spec.unit);
        info.stepCount = spec.steps;
        // The table keeps defaults as plain values, while the host expects them normalized.
        info.defaultNormalizedValue = toNormalized(uint32_t(index), spec.defaultValue);
        info.unitId = kRootUnitId;
        info.flags = kParamCanAutomate | (index == AM_Probe::kBypass ? kParamIsBypass : 0);
        return kResultOk;
    }
    // Goes through toPlain, so a stepped parameter shows the rounded value that the synth would be
    // given, not the raw host value.
    tresult getParamStringByValue(ParamID id, ParamValue normalized, String128 string) override
    {
        const int index = AM_Probe::paramIndexOfId(id);
        if (index < 0 || !string)
            return kInvalidArgument;
        copyUtf8ToUtf16(string, 128,
                        AM_Probe::valueToText(uint32_t(index), toPlain(uint32_t(index), normalized)).c_str());
        return kResultOk;
    }
    // The tests run from left to right: the index must be known to be valid before it is cast to
    // unsigned and used. The output is written only on success, so the caller's value survives
    // text that cannot be parsed.
    tresult getParamValueByString(ParamID id, TChar* string, ParamValue& normalized) override
    {
        const int index = AM_Probe::paramIndexOfId(id);
        double plain = 0.0;
        if (index < 0 || !string || !AM_Probe::textToValue(uint32_t(index), utf16ToUtf8(string).c_str(), plain))
            return kResultFalse;
        normalized = toNormalized(uint32_t(index), plain);
        return kResultOk;
    }
    // There is no error code to return here, so a value with an unknown id comes back unchanged.
    ParamValue normalizedParamToPlain(ParamID id, ParamValue normalized) override
    {
        const int index = AM_Probe::paramIndexOfId(id);
        return index < 0 ? normalized : toPlain(uint32_t(index), normalized);
    }
    ParamValue plainParamToNormalized(ParamID id, ParamValue plain) override
    {
        const int index = AM_Probe::paramIndexOfId(id);
        return index < 0 ? plain : toNormalized(uint32_t(index), plain);
    }
    ParamValue getParamNormalized(ParamID id) override
    {
        const int index = AM_Probe::paramIndexOfId(id);
        return index < 0 ? 0.0 : toNormalized(uint32_t(index), store().param(uint32_t(index)));
    }
    // The store takes plain values, so a stepped parameter loses its in-between positions: 0.6 in
    // a stepped range of 0 to 4 is handed over as 2, which stands for 0.5.
    tresult setParamNormalized(ParamID id, ParamValue value) override
    {
        const int index = AM_Probe::paramIndexOfId(id);
        if (index < 0)
            return kInvalidArgument;
        store().setParam(uint32_t(index), toPlain(uint32_t(index), value));
        return kResultOk;
    }
    tresult setComponentHandler(IComponentHandler* handler) override
    {
        // The new handler is retained before the old one is released. If the host passes the same
        // handler again and ours is the last reference, the other order would destroy it first.
        if (handler)
            handler->addRef();
        if (handler_)
            handler_->release();
        handler_ = handler;
        return kResultOk;
    }
    // A null view tells the host that there is no editor window to open.
    IPlugView* createView(FIDString) override { return nullptr; }

protected:
    // Decides whose values the controller edits. The tear-off returns the component's synth, so a
    // change reaches the sound directly; the split controller returns its own copy.
    virtual AM_Probe::Synth& store() = 0;

private:
    // Holds a counted reference, taken and released in setComponentHandler.
    IComponentHandler* handler_ = nullptr;
};

// The processor side shared by both classes: buses, set-up, state and the block call.
class ProbeProcessorBase : public IComponent, public IAudioProcessor, public IProcessContextRequirements {
public:
    // Public because the tear-off controller reaches it through its owner.
    AM_Probe::Synth synth;

    uint32 addRef() override { return ++refCount_; }
    uint32 release() override
    {
        // The result is kept in a local because the member is gone after the delete. The atomic
        // decrement lets just one caller see zero.
        const uint32 left = --refCount_;
        if (left == 0)
            delete this;
        return left;
    }

    tresult initialize(FUnknown*) override { return kResultOk; }
    tresult terminate() override { return kResultOk; }

    tresult setIoMode(IoMode) override { return kResultOk; }
    // One audio output and one event input, nothing else. getBusInfo and activateBus test against
    // these counts, so index 0 is the only one they accept.
    int32 getBusCount(MediaType type, BusDirection dir) override
    {
        if (type == kAudio)
            return dir == kOutput ? 1 : 0;
        if (type == kEvent)
            return dir == kInput ? 1 : 0;
        return 0;
    }
    tresult getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) override
    {
        if (index != 0 || getBusCount(type, dir) == 0)
            return kInvalidArgument;
        std::memset(&bus, 0, sizeof(bus));
        bus.mediaType = type;
        bus.direction = dir;
        bus.channelCount = type == kAudio ? 2 : 16;
        copyUtf8ToUtf16(bus.name, 128, type == kAudio ? "Output" : "Notes");
        bus.busType = kMain;
        bus.flags = kBusDefaultActive;
        return kResultOk;
    }
    tresult getRoutingInfo(RoutingInfo&, RoutingInfo&) override { return kNotImplemented; }
    tresult activateBus(MediaType type, BusDirection dir, int32 index, TBool) override
    {
        return index == 0 && getBusCount(type, dir) > 0 ? kResultOk : kInvalidArgument;
    }
    // Only switching on does any work. It uses the rate from the last accepted setupProcessing, or
    // 44100 if there was none, so a new rate takes effect at the next activation.
    tresult setActive(TBool state) override
    {
        if (state)
            synth.activate(sampleRate_);
        return kResultOk;
    }
    tresult setState(IBStream* state) override
    {
        std::string text;
        if (!readAll(state, text, 1 << 20) || !synth.loadState(text))
            return kResultFalse;
        return kResultOk;
    }
    // Writes the text that setState reads back, and that the controller's setComponentState also
    // loads.
    tresult getState(IBStream* state) override
    {
        const std::string text = synth.saveState();
        return writeAll(state, text.data(), text.size()) ? kResultOk : kResultFalse;
    }

    tresult setBusArrangements(SpeakerArrangement*, int32 numIns, SpeakerArrangement* outputs, int32 numOuts) override
    {
        // The count is tested before outputs[0] is read. A refusal changes nothing, since the
        // stereo output is fixed.
        return numIns == 0 && numOuts == 1 && outputs && outputs[0] == kArrangementStereo ? kResultTrue : kResultFalse;
    }
    tresult getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) override
    {
        if (dir != kOutput || index != 0)
            return kInvalidArgument;
        arr = kArrangementStereo;
        return kResultOk;
    }
    tresult canProcessSampleSize(int32 size) override { return size == kSample32 ? kResultTrue : kResultFalse; }
    uint32 getLatencySamples() override { return AM_Probe::kLatencySamples; }
    tresult setupProcessing(ProcessSetup& setup) override
    {
        // A refused set-up leaves the earlier sample rate in place.
        if (setup.symbolicSampleSize != kSample32 || setup.sampleRate <= 0.0)
            return kResultFalse;
        sampleRate_ = setup.sampleRate;
        return kResultOk;
    }
    tresult setProcessing(TBool) override { return kResultOk; }
    tresult process(ProcessData& data) override;
    uint32 getTailSamples() override { return kNoTail; }

    uint32 getProcessContextRequirements() override { return kNeedTempo | kNeedTransportState; }

protected:
    virtual ~ProbeProcessorBase() = default;

    // The interfaces of the processor base, for the leaves' queryInterface.
    void* findBaseInterface(const TUID iid)
    {
        // FUnknown is reachable through several bases, so it is answered with the IComponent
        // pointer each time; hosts compare that pointer to tell whether two interfaces belong to
        // one object. The casts matter because a void pointer can no longer be adjusted to the
        // right base. No reference is taken here: the callers add one when the result is not null.
        if (uidEquals(iid, FUnknown::iid) || uidEquals(iid, IPluginBase::iid) || uidEquals(iid, IComponent::iid))
            return static_cast<IComponent*>(this);
        if (uidEquals(iid, IAudioProcessor::iid))
            return static_cast<IAudioProcessor*>(this);
        if (uidEquals(iid, IProcessContextRequirements::iid))
            return static_cast<IProcessContextRequirements*>(this);
        return nullptr;
    }

private:
    // One parameter point or note event of the block, in sample order.
    struct Item {
        int32 offset;
        int kind; // 0 parameter, 1 note on, 2 note off
        // The parameter's table position for kind 0, the pitch for notes.
        int32 index;
        // The plain parameter value for kind 0, the velocity for a note on; a note off does not
        // use it.
        double value;
    };

    // Starts at 1, so whoever creates the object owns the first reference.
    std::atomic<uint32> refCount_{1};
    double sampleRate_ = 44100.0;
    // Reused by each block; only the entries gathered in the current process call count.
    Item items_[512];
};

// Gathers parameter points and notes into one list, sorts it by sample offset, then renders the
// stretches between the items and applies each item at its place. With 64 frames and a note on at
// 16, it renders 16 frames, starts the note and renders the other 48.
tresult ProbeProcessorBase::process(ProcessData& data)
{
    int32 count = 0;
    auto add = [&](const Item& item) {
        // When the array is full, further items are ignored, which keeps the write in bounds.
        // Parameter points are gathered first and so get their room before the notes.
        if (count < int32(std::size(items_)))
            items_[count++] = item;
    };
    if (IParameterChanges* changes = data.inputParameterChanges) {
        const int32 queues = changes->getParameterCount();
        for (int32 q = 0; q < queues; ++q) {
            IParamValueQueue* queue = changes->getParameterData(q);
            // A missing queue and an unknown id both become -1, so one test skips either.
            const int index = queue ? AM_Probe::paramIndexOfId(queue->getParameterId()) : -1;
            if (index < 0)
                continue;
            const int32 points = queue->getPointCount();
            for (int32 p = 0; p < points; ++p) {
                int32 offset = 0;
                ParamValue value = 0.0;
                // Converted here, so that the loop below can hand the synth plain values directly.
                if (queue->getPoint(p, offset, value) == kResultOk)
                    add({offset, 0, index, toPlain(uint32_t(index), value)});
            }
        }
    }
    if (IEventList* events = data.inputEvents) {
        const int32 total = events->getEventCount();
        for (int32 e = 0; e < total; ++e) {
            Event event{};
            if (events->getEvent(e, event) != kResultOk)
                continue;
            // A note on with velocity 0 counts as a note off, as is the custom in MIDI.
            if (event.type == kNoteOnEvent)
                add({event.sampleOffset, event.noteOn.velocity > 0.0f ? 1 : 2, event.noteOn.pitch,
                     event.noteOn.velocity});
            else if (event.type == kNoteOffEvent)
                add({event.sampleOffset, 2, event.noteOff.pitch, 0.0});
        }
    }
    // The sort must be stable: items at the same offset keep the order they were gathered in, so a
    // parameter change applies before a note on the same sample, and notes stay in the host's
    // order.
    std::stable_sort(items_, items_ + count, [](const Item& a, const Item& b) { return a.offset < b.offset; });

    // A block without frames is allowed: the host can pass parameter changes and notes with no
    // audio, and no output buffer is needed then.
    const int32 frames = data.numSamples > 0 ? data.numSamples : 0;
    const bool haveOutput = data.numOutputs > 0 && data.outputs && data.outputs[0].numChannels >= 2
                            && data.outputs[0].channelBuffers32;
    // Returns before any item is applied, so a refused block leaves the synth as it was.
    if (frames > 0 && !haveOutput)
        return kResultFalse;
    float* left = haveOutput ? data.outputs[0].channelBuffers32[0] : nullptr;
    float* right = haveOutput ? data.outputs[0].channelBuffers32[1] : nullptr;
    int32 done = 0;
    for (int32 i = 0; i < count; ++i) {
        const Item& item = items_[i];
        // Offsets outside the block move to its edges: in 64 frames, -3 becomes 0 and 70 becomes
        // 64, after the last sample. With no frames each item lands on 0, so the null buffers are
        // never rendered into.
        const int32 at = std::clamp(item.offset, 0, frames);
        // Items that share a sample render only once before the first of them. Since the list is
        // sorted, done never moves backwards.
        if (at > done) {
            synth.render(left + done, right + done, uint32_t(at - done));
            done = at;
        }
        if (item.kind == 0)
            synth.setParam(uint32_t(item.index), item.value);
        else if (item.kind == 1)
            synth.noteOn(item.index, item.value);
        else
            synth.noteOff(item.index);
    }
    // The stretch after the last item, or the whole block when there were none.
    if (frames > done)
        synth.render(left + done, right + done, uint32_t(frames - done));
    // A cleared flag tells the host that the channel may hold sound and must be read.
    if (haveOutput)
        data.outputs[0].silenceFlags = 0;
    return kResultOk;
}

// ---------------------------------------------------------------- single component

class ProbeComponent;

// The controller as a tear-off of the component: its own setState/getState,
// the component's reference count.
class ProbeTearOffController final : public ProbeControllerBase {
public:
    // Runs while the component is still being built, so it may only store the reference. Being a
    // member of the component, the controller cannot outlive it.
    explicit ProbeTearOffController(ProbeComponent& owner) : owner_(owner) {}
    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override;
    uint32 release() override;

protected:
    AM_Probe::Synth& store() override;

private:
    ProbeComponent& owner_;
};

class ProbeComponent final : public ProbeProcessorBase {
public:
    tresult queryInterface(const TUID iid, void** obj) override
    {
        if (!obj)
            return kInvalidArgument;
        void* found = findBaseInterface(iid);
        // Reached only when the processor base does not know the interface, so asking the
        // component for IPluginBase gives the component's side, not the controller's.
        if (!found && uidEquals(iid, IEditController::iid))
            found = static_cast<IEditController*>(&controller_);
        *obj = found;
        if (!found)
            return kNoInterface;
        addRef();
        return kResultOk;
    }
    // Also drops the controller's handler reference, in case the host terminates only the
    // component. Terminating both is harmless, as the handler is null by then.
    tresult terminate() override
    {
        controller_.terminate();
        return kResultOk;
    }
    // Reporting no separate controller class makes the host ask the component itself for
    // IEditController.
    tresult getControllerClassId(TUID) override { return kResultFalse; }

private:
    ProbeTearOffController controller_{*this};
};

// IPluginBase is answered with the controller, so that initialize and terminate reach this side.
// Everything else goes to the owner, including FUnknown, which gives both sides one identity, and
// a null obj, which the owner refuses.
tresult ProbeTearOffController::queryInterface(const TUID iid, void** obj)
{
    if (obj && (uidEquals(iid, IEditController::iid) || uidEquals(iid, IPluginBase::iid))) {
        *obj = static_cast<IEditController*>(this);
        addRef();
        return kResultOk;
    }
    return owner_.queryInterface(iid, obj);
}

uint32 ProbeTearOffController::addRef()
{
    return owner_.addRef();
}

// The last release may come through the controller; it then deletes the component and this member
// with it.
uint32 ProbeTearOffController::release()
{
    return owner_.release();
}

AM_Probe::Synth& ProbeTearOffController::store()
{
    return owner_.synth;
}

// ---------------------------------------------------------------- split classes

// Counts references of the split classes.
class RefCounted {
protected:
    uint32 addRefCount() { return ++refCount_; }
    // Only counts: deleting is left to the derived class, which knows the complete type.
    uint32 releaseCount() { return --refCount_; }

private:
    std::atomic<uint32> refCount_{1};
};

// Returns a pointer that carries a reference the caller must release, or null when the object is
// null or lacks the interface. The cast back is valid only because queryInterface hands out the
// pointer of exactly the interface asked for.
template <class T>
T* queryAs(FUnknown* object)
{
    void* out = nullptr;
    if (!object || object->queryInterface(T::iid.bytes, &out) != kResultOk)
        return nullptr;
    return static_cast<T*>(out);
}

// The processor of "Probe Split": on connection it tells the controller its
// latency through a message made by the host.
class ProbeSplitProcessor final : public ProbeProcessorBase, public IConnectionPoint {
public:
    tresult queryInterface(const TUID iid, void** obj) override
    {
        if (!obj)
            return kInvalidArgument;
        void* found = findBaseInterface(iid);
        if (!found && uidEquals(iid, IConnectionPoint::iid))
            found = static_cast<IConnectionPoint*>(this);
        *obj = found;
        if (!found)
            return kNoInterface;
        addRef();
        return kResultOk;
    }
    // IConnectionPoint brings its own addRef and release to implement. Overriding them here sends
    // calls through any of the interfaces to the one count in the processor base.
    uint32 addRef() override { return ProbeProcessorBase::addRef(); }
    uint32 release() override { return ProbeProcessorBase::release(); }

    tresult initialize(FUnknown* context) override
    {
        // Keeps a reference until terminate. A host without this interface leaves it null, and
        // connect then sends no message.
        host_ = queryAs<IHostApplication>(context);
        return kResultOk;
    }
    tresult terminate() override
    {
        if (host_)
            host_->release();
        // Cleared so that a second terminate does not release the host again.
        host_ = nullptr;
        return kResultOk;
    }
    tresult getControllerClassId(TUID classId) override
    {
        // The same id under which the factory table lists the split controller, so the host can
        // create the matching class.
        std::memcpy(classId, AM_Probe::kVst3SplitControllerUid.bytes, 16);
        return kResultOk;
    }

    // Accepts one peer at a time; another connect is refused until disconnect. The greeting is
    // optional: the connection succeeds even if the host makes no message.
    tresult connect(IConnectionPoint* other) override
    {
        if (!other || peer_)
            return kResultFalse;
        peer_ = other;
        void* object = nullptr;
        // The first argument names the class to create and the second the interface wanted; for a
        // message both are the IMessage id.
        if (host_ && host_->createInstance(const_cast<char*>(IMessage::iid.bytes), const_cast<char*>(IMessage::iid.bytes),
                                           &object) == kResultOk && object) {
            auto* message = static_cast<IMessage*>(object);
            message->setMessageID(AM_Probe::kHelloMessage);
            message->getAttributes()->setInt("latency", AM_Probe::kLatencySamples);
            // The answer is not looked at, so a peer that refuses the greeting does not undo the
            // connection.
            peer_->notify(message);
            // Gives up the reference that came with creation; a peer that wants to keep the
            // message must take its own.
            message->release();
        }
        return kResultOk;
    }
    tresult disconnect(IConnectionPoint* other) override
    {
        // Only the connected peer can be disconnected. With no peer, a null argument matches and
        // succeeds.
        if (other != peer_)
            return kResultFalse;
        peer_ = nullptr;
        return kResultOk;
    }
    tresult notify(IMessage*) override { return kResultOk; }

private:
    IHostApplication* host_ = nullptr;
    // Set by connect and cleared by disconnect. No reference is taken, so the peer must stay alive
    // in between.
    IConnectionPoint* peer_ = nullptr;
};

class ProbeSplitController final : public ProbeControllerBase, public IConnectionPoint, private RefCounted {
public:
    tresult queryInterface(const TUID iid, void** obj) override
    {
        if (!obj)
            return kInvalidArgument;
        void* found = nullptr;
        if (uidEquals(iid, FUnknown::iid) || uidEquals(iid, IPluginBase::iid) || uidEquals(iid, IEditController::iid))
            found = static_cast<IEditController*>(this);
        else if (uidEquals(iid, IConnectionPoint::iid))
            found = static_cast<IConnectionPoint*>(this);
        *obj = found;
        if (!found)
            return kNoInterface;
        addRef();
        return kResultOk;
    }
    uint32 addRef() override { return addRefCount(); }
    uint32 release() override
    {
        const uint32 left = releaseCount();
        if (left == 0)
            delete this;
        return left;
    }

    // Keeps no pointer to the other side, because this class only receives messages.
    tresult connect(IConnectionPoint* other) override { return other ? kResultOk : kResultFalse; }
    tresult disconnect(IConnectionPoint*) override { return kResultOk; }
    // Accepts just the processor's greeting, and only if the latency in it equals the built-in
    // constant. Another id, missing attributes or a different number give kResultFalse, so the
    // result shows whether the message arrived intact.
    tresult notify(IMessage* message) override
    {
        if (!message || !message->getMessageID() || std::strcmp(message->getMessageID(), AM_Probe::kHelloMessage) != 0)
            return kResultFalse;
        int64 latency = 0;
        return message->getAttributes() && message->getAttributes()->getInt("latency", latency) == kResultOk
                       && latency == AM_Probe::kLatencySamples
                   ? kResultOk
                   : kResultFalse;
    }

protected:
    // These values are apart from the processor's synth; they change only through
    // setComponentState and setParamNormalized.
    AM_Probe::Synth& store() override { return values_; }

private:
    AM_Probe::Synth values_; // parameter store only; never renders
};

// ---------------------------------------------------------------- factory

// The factory's classes: what each is, and how to make one.
struct ClassEntry {
    const Uid* uid;
    const char* category;
    const char* name;
    // Returns a new object with one reference for the caller, or null when memory runs out.
    FUnknown* (*create)();
};

// The position in this table is the class index the host uses. Each new object is cast through one
// interface first, since a direct cast to FUnknown would be ambiguous between its bases. The split
// pair shares a name and is told apart by category and id.
const ClassEntry kClasses[] = {
    {&AM_Probe::kVst3ClassUid, kAudioEffectClass, AM_Probe::kName,
     [] { return static_cast<FUnknown*>(static_cast<IComponent*>(new (std::nothrow) ProbeComponent)); }},
    {&AM_Probe::kVst3SplitProcessorUid, kAudioEffectClass, AM_Probe::kSplitName,
     [] { return static_cast<FUnknown*>(static_cast<IComponent*>(new (std::nothrow) ProbeSplitProcessor)); }},
    {&AM_Probe::kVst3SplitControllerUid, kComponentControllerClass, AM_Probe::kSplitName,
     [] { return static_cast<FUnknown*>(static_cast<IEditController*>(new (std::nothrow) ProbeSplitController)); }},
};
constexpr int32 kClassCount = int32(std::size(kClasses));

class ProbeFactory final : public IPluginFactory3 {
public:
    tresult queryInterface(const TUID iid, void** obj) override
    {
        if (!obj)
            return kInvalidArgument;
        if (uidEquals(iid, FUnknown::iid) || uidEquals(iid, IPluginFactory::iid) || uidEquals(iid, IPluginFactory2::iid)
            || uidEquals(iid, IPluginFactory3::iid)) {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    // The factory is static: counting is only for the host's balance.
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }

    tresult getFactoryInfo(PFactoryInfo* info) override
    {
        if (!info)
            return kInvalidArgument;
        std::memset(info, 0, sizeof(*info));
        copyUtf8(info->vendor, sizeof(info->vendor), AM_Probe::kVendor);
        copyUtf8(info->url, sizeof(info->url), AM_Probe::kUrl);
        info->flags = kFactoryUnicode;
        return kResultOk;
    }
    int32 countClasses() override { return kClassCount; }
    tresult getClassInfo(int32 index, PClassInfo* info) override
    {
        if (index < 0 || index >= kClassCount || !info)
            return kInvalidArgument;
        std::memset(info, 0, sizeof(*info));
        std::memcpy(info->cid, kClasses[index].uid->bytes, 16);
        info->cardinality = kManyInstances;
        copyUtf8(info->category, sizeof(info->category), kClasses[index].category);
        copyUtf8(info->name, sizeof(info->name), kClasses[index].name);
        return kResultOk;
    }
    // The new object starts with one reference, and queryInterface adds the caller's. Releasing
    // the first leaves the caller as sole owner (1, 2, 1); if the interface is refused, the same
    // release deletes the object (1, 0). On failure obj stays null.
    tresult createInstance(FIDString cid, FIDString iid, void** obj) override
    {
        if (!obj)
            return kInvalidArgument;
        *obj = nullptr;
        for (const ClassEntry& entry : kClasses) {
            if (!uidEquals(cid, *entry.uid))
                continue;
            FUnknown* object = entry.create();
            if (!object)
                return kOutOfMemory;
            const tresult result = object->queryInterface(iid, obj);
            object->release();
            return result;
        }
        return kNoInterface;
    }
    // Adds subcategories, vendor and versions to what getClassInfo reports; these are the same for
    // each class in the table.
    tresult getClassInfo2(int32 index, PClassInfo2* info) override
    {
        if (index < 0 || index >= kClassCount || !info)
            return kInvalidArgument;
        std::memset(info, 0, sizeof(*info));
        std::memcpy(info->cid, kClasses[index].uid->bytes, 16);
        info->cardinality = kManyInstances;
        copyUtf8(info->category, sizeof(info->category), kClasses[index].category);
        copyUtf8(info->name, sizeof(info->name), kClasses[index].name);
        copyUtf8(info->subCategories, sizeof(info->subCategories), "Instrument|Synth");
        copyUtf8(info->vendor, sizeof(info->vendor), AM_Probe::kVendor);
        copyUtf8(info->version, sizeof(info->version), AM_Probe::kVersion);
        copyUtf8(info->sdkVersion, sizeof(info->sdkVersion), kSdkVersionString);
        return kResultOk;
    }
    tresult getClassInfoUnicode(int32 index, PClassInfoW* info) override
    {
        if (index < 0 || index >= kClassCount || !info)
            return kInvalidArgument;
        std::memset(info, 0, sizeof(*info));
        std::memcpy(info->cid, kClasses[index].uid->bytes, 16);
        info->cardinality = kManyInstances;
        copyUtf8(info->category, sizeof(info->category), kClasses[index].category);
        // The limits of the UTF-16 fields are given in characters, because sizeof would count
        // bytes, twice as many. The category fields stay plain char and keep sizeof.
        copyUtf8ToUtf16(info->name, 64, kClasses[index].name);
        copyUtf8(info->subCategories, sizeof(info->subCategories), "Instrument|Synth");
        copyUtf8ToUtf16(info->vendor, 64, AM_Probe::kVendor);
        copyUtf8ToUtf16(info->version, 64, AM_Probe::kVersion);
        copyUtf8ToUtf16(info->sdkVersion, 64, kSdkVersionString);
        return kResultOk;
    }
    // The context is not kept: the split processor gets its host through initialize.
    tresult setHostContext(FUnknown*) override { return kResultOk; }
};

// Lives as long as the module is loaded, so the pointer given to the host needs no real reference
// count.
ProbeFactory gFactory;

} // namespace

// Each call returns the same object, with the addRef that a caller expects to balance by a
// release.
IPluginFactory* GetPluginFactory() noexcept
{
    gFactory.addRef();
    return &gFactory;
}

// There is nothing to set up, but the result must be true: a host takes false as a failed load.
bool ModuleEntry(void*) noexcept
{
    return true;
}

bool ModuleExit() noexcept
{
    return true;
}
