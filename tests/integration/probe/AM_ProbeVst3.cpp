// VST3 side of the test-only probe plug-in: a factory with one single-component
// class whose edit controller is a tear-off of the component (its own
// setState/getState, the component's reference count).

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

double toPlain(uint32_t index, ParamValue normalized)
{
    const AM_Probe::ParamSpec& spec = AM_Probe::paramSpec(index);
    double value = spec.minValue + std::clamp(normalized, 0.0, 1.0) * (spec.maxValue - spec.minValue);
    return spec.steps > 0 ? std::round(value) : value;
}

ParamValue toNormalized(uint32_t index, double plain)
{
    const AM_Probe::ParamSpec& spec = AM_Probe::paramSpec(index);
    return std::clamp((plain - spec.minValue) / (spec.maxValue - spec.minValue), 0.0, 1.0);
}

class ProbeComponent;

class ProbeController final : public IEditController {
public:
    explicit ProbeController(ProbeComponent& owner) : owner_(owner) {}

    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override;
    uint32 release() override;

    tresult initialize(FUnknown*) override { return kResultOk; }
    tresult terminate() override
    {
        setComponentHandler(nullptr);
        return kResultOk;
    }

    tresult setComponentState(IBStream* state) override;
    // The controller keeps nothing of its own: its state is empty.
    tresult setState(IBStream*) override { return kResultOk; }
    tresult getState(IBStream*) override { return kResultOk; }

    int32 getParameterCount() override { return AM_Probe::kParamCount; }
    tresult getParameterInfo(int32 index, ParameterInfo& info) override
    {
        if (index < 0 || index >= int32(AM_Probe::kParamCount))
            return kInvalidArgument;
        const AM_Probe::ParamSpec& spec = AM_Probe::paramSpec(uint32_t(index));
        std::memset(&info, 0, sizeof(info));
        info.id = spec.id;
        copyUtf8ToUtf16(info.title, 128, spec.name);
        copyUtf8ToUtf16(info.shortTitle, 128, spec.name);
        copyUtf8ToUtf16(info.units, 128, spec.unit);
        info.stepCount = spec.steps;
        info.defaultNormalizedValue = toNormalized(uint32_t(index), spec.defaultValue);
        info.unitId = kRootUnitId;
        info.flags = kParamCanAutomate | (index == AM_Probe::kBypass ? kParamIsBypass : 0);
        return kResultOk;
    }
    tresult getParamStringByValue(ParamID id, ParamValue normalized, String128 string) override
    {
        const int index = AM_Probe::paramIndexOfId(id);
        if (index < 0 || !string)
            return kInvalidArgument;
        copyUtf8ToUtf16(string, 128, AM_Probe::valueToText(uint32_t(index), toPlain(uint32_t(index), normalized)).c_str());
        return kResultOk;
    }
    tresult getParamValueByString(ParamID id, TChar* string, ParamValue& normalized) override
    {
        const int index = AM_Probe::paramIndexOfId(id);
        double plain = 0.0;
        if (index < 0 || !string || !AM_Probe::textToValue(uint32_t(index), utf16ToUtf8(string).c_str(), plain))
            return kResultFalse;
        normalized = toNormalized(uint32_t(index), plain);
        return kResultOk;
    }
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
    ParamValue getParamNormalized(ParamID id) override;
    tresult setParamNormalized(ParamID id, ParamValue value) override;
    tresult setComponentHandler(IComponentHandler* handler) override
    {
        if (handler)
            handler->addRef();
        if (handler_)
            handler_->release();
        handler_ = handler;
        return kResultOk;
    }
    IPlugView* createView(FIDString) override { return nullptr; }

private:
    ProbeComponent& owner_;
    IComponentHandler* handler_ = nullptr;
};

class ProbeComponent final : public IComponent, public IAudioProcessor, public IProcessContextRequirements {
public:
    AM_Probe::Synth synth;

    tresult queryInterface(const TUID iid, void** obj) override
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
        else if (uidEquals(iid, IEditController::iid))
            found = static_cast<IEditController*>(&controller_);
        *obj = found;
        if (!found)
            return kNoInterface;
        addRef();
        return kResultOk;
    }
    uint32 addRef() override { return ++refCount_; }
    uint32 release() override
    {
        const uint32 left = --refCount_;
        if (left == 0)
            delete this;
        return left;
    }

    tresult initialize(FUnknown*) override { return kResultOk; }
    tresult terminate() override
    {
        controller_.terminate();
        return kResultOk;
    }

    tresult getControllerClassId(TUID) override { return kResultFalse; }
    tresult setIoMode(IoMode) override { return kResultOk; }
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
    tresult getState(IBStream* state) override
    {
        const std::string text = synth.saveState();
        return writeAll(state, text.data(), text.size()) ? kResultOk : kResultFalse;
    }

    tresult setBusArrangements(SpeakerArrangement*, int32 numIns, SpeakerArrangement* outputs, int32 numOuts) override
    {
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
        if (setup.symbolicSampleSize != kSample32 || setup.sampleRate <= 0.0)
            return kResultFalse;
        sampleRate_ = setup.sampleRate;
        return kResultOk;
    }
    tresult setProcessing(TBool) override { return kResultOk; }
    tresult process(ProcessData& data) override;
    uint32 getTailSamples() override { return kNoTail; }

    uint32 getProcessContextRequirements() override { return kNeedTempo | kNeedTransportState; }

private:
    // One parameter point or note event of the block, in sample order.
    struct Item {
        int32 offset;
        int kind; // 0 parameter, 1 note on, 2 note off
        int32 index;
        double value;
    };

    std::atomic<uint32> refCount_{1};
    double sampleRate_ = 44100.0;
    ProbeController controller_{*this};
    Item items_[512];
};

tresult ProbeComponent::process(ProcessData& data)
{
    int32 count = 0;
    auto add = [&](const Item& item) {
        if (count < int32(std::size(items_)))
            items_[count++] = item;
    };
    if (IParameterChanges* changes = data.inputParameterChanges) {
        const int32 queues = changes->getParameterCount();
        for (int32 q = 0; q < queues; ++q) {
            IParamValueQueue* queue = changes->getParameterData(q);
            const int index = queue ? AM_Probe::paramIndexOfId(queue->getParameterId()) : -1;
            if (index < 0)
                continue;
            const int32 points = queue->getPointCount();
            for (int32 p = 0; p < points; ++p) {
                int32 offset = 0;
                ParamValue value = 0.0;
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
            if (event.type == kNoteOnEvent)
                add({event.sampleOffset, event.noteOn.velocity > 0.0f ? 1 : 2, event.noteOn.pitch, event.noteOn.velocity});
            else if (event.type == kNoteOffEvent)
                add({event.sampleOffset, 2, event.noteOff.pitch, 0.0});
        }
    }
    std::stable_sort(items_, items_ + count, [](const Item& a, const Item& b) { return a.offset < b.offset; });

    const int32 frames = data.numSamples > 0 ? data.numSamples : 0;
    const bool haveOutput = data.numOutputs > 0 && data.outputs && data.outputs[0].numChannels >= 2
                            && data.outputs[0].channelBuffers32;
    if (frames > 0 && !haveOutput)
        return kResultFalse;
    float* left = haveOutput ? data.outputs[0].channelBuffers32[0] : nullptr;
    float* right = haveOutput ? data.outputs[0].channelBuffers32[1] : nullptr;
    int32 done = 0;
    for (int32 i = 0; i < count; ++i) {
        const Item& item = items_[i];
        const int32 at = std::clamp(item.offset, 0, frames);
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
    if (frames > done)
        synth.render(left + done, right + done, uint32_t(frames - done));
    if (haveOutput)
        data.outputs[0].silenceFlags = 0;
    return kResultOk;
}

tresult ProbeController::queryInterface(const TUID iid, void** obj)
{
    if (obj && (uidEquals(iid, IEditController::iid) || uidEquals(iid, IPluginBase::iid))) {
        *obj = static_cast<IEditController*>(this);
        addRef();
        return kResultOk;
    }
    return owner_.queryInterface(iid, obj);
}

uint32 ProbeController::addRef()
{
    return owner_.addRef();
}

uint32 ProbeController::release()
{
    return owner_.release();
}

tresult ProbeController::setComponentState(IBStream* state)
{
    std::string text;
    if (!readAll(state, text, 1 << 20) || !owner_.synth.loadState(text))
        return kResultFalse;
    return kResultOk;
}

ParamValue ProbeController::getParamNormalized(ParamID id)
{
    const int index = AM_Probe::paramIndexOfId(id);
    return index < 0 ? 0.0 : toNormalized(uint32_t(index), owner_.synth.param(uint32_t(index)));
}

tresult ProbeController::setParamNormalized(ParamID id, ParamValue value)
{
    const int index = AM_Probe::paramIndexOfId(id);
    if (index < 0)
        return kInvalidArgument;
    owner_.synth.setParam(uint32_t(index), toPlain(uint32_t(index), value));
    return kResultOk;
}

// ---------------------------------------------------------------- factory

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
    int32 countClasses() override { return 1; }
    tresult getClassInfo(int32 index, PClassInfo* info) override
    {
        if (index != 0 || !info)
            return kInvalidArgument;
        std::memset(info, 0, sizeof(*info));
        std::memcpy(info->cid, AM_Probe::kVst3ClassUid.bytes, 16);
        info->cardinality = kManyInstances;
        copyUtf8(info->category, sizeof(info->category), kAudioEffectClass);
        copyUtf8(info->name, sizeof(info->name), AM_Probe::kName);
        return kResultOk;
    }
    tresult createInstance(FIDString cid, FIDString iid, void** obj) override
    {
        if (!obj)
            return kInvalidArgument;
        *obj = nullptr;
        if (!uidEquals(cid, AM_Probe::kVst3ClassUid))
            return kNoInterface;
        auto* component = new (std::nothrow) ProbeComponent;
        if (!component)
            return kOutOfMemory;
        const tresult result = component->queryInterface(iid, obj);
        component->release();
        return result;
    }
    tresult getClassInfo2(int32 index, PClassInfo2* info) override
    {
        if (index != 0 || !info)
            return kInvalidArgument;
        std::memset(info, 0, sizeof(*info));
        std::memcpy(info->cid, AM_Probe::kVst3ClassUid.bytes, 16);
        info->cardinality = kManyInstances;
        copyUtf8(info->category, sizeof(info->category), kAudioEffectClass);
        copyUtf8(info->name, sizeof(info->name), AM_Probe::kName);
        copyUtf8(info->subCategories, sizeof(info->subCategories), "Instrument|Synth");
        copyUtf8(info->vendor, sizeof(info->vendor), AM_Probe::kVendor);
        copyUtf8(info->version, sizeof(info->version), AM_Probe::kVersion);
        copyUtf8(info->sdkVersion, sizeof(info->sdkVersion), kSdkVersionString);
        return kResultOk;
    }
    tresult getClassInfoUnicode(int32 index, PClassInfoW* info) override
    {
        if (index != 0 || !info)
            return kInvalidArgument;
        std::memset(info, 0, sizeof(*info));
        std::memcpy(info->cid, AM_Probe::kVst3ClassUid.bytes, 16);
        info->cardinality = kManyInstances;
        copyUtf8(info->category, sizeof(info->category), kAudioEffectClass);
        copyUtf8ToUtf16(info->name, 64, AM_Probe::kName);
        copyUtf8(info->subCategories, sizeof(info->subCategories), "Instrument|Synth");
        copyUtf8ToUtf16(info->vendor, 64, AM_Probe::kVendor);
        copyUtf8ToUtf16(info->version, 64, AM_Probe::kVersion);
        copyUtf8ToUtf16(info->sdkVersion, 64, kSdkVersionString);
        return kResultOk;
    }
    tresult setHostContext(FUnknown*) override { return kResultOk; }
};

ProbeFactory gFactory;

} // namespace

IPluginFactory* GetPluginFactory()
{
    gFactory.addRef();
    return &gFactory;
}

bool ModuleEntry(void*)
{
    return true;
}

bool ModuleExit()
{
    return true;
}
