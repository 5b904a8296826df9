// The VST2 test host: VSTPluginMain with a host callback that answers the
// version, time info, product string, current id (for shells) and can-do
// questions; instances driven through effOpen, sample rate and block size,
// effMainsChanged, effStartProcess, effProcessEvents before each
// processReplacing, parameters, bank chunks, programs, the NKS host's
// vendor-specific request for the controller pages, and effClose.

#include "AM_VST/common/AM_Vst2Abi.h"
#include "AM_VST/common/AM_Vst2Nks.h"
#include "AM_VST/common/AM_Vst2Text.h"
#include "integration/AM_TestHost.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cstdio>
#include <string>
#include <vector>

namespace AM_TestHost {

namespace {

using namespace AM_Vst2;

// Writes the id's bytes from the highest down, so 0x41424344 becomes "ABCD": the shift by 24 gives
// 0x41, the last one, by 0, gives 0x44.
std::string idText(int32_t id)
{
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i)
        text[size_t(i)] = char((uint32_t(id) >> (24 - 8 * i)) & 0xFF);
    return text;
}

// The unique id a shell is asked to load while VSTPluginMain runs (0: none).
thread_local int32_t tCurrentShellId = 0;

// One per Vst2Instance, reached from the callback through effect->user. The instance writes the
// settings the effect may ask for, and the callback writes what the effect reports.
struct HostState {
    VstTimeInfo time{};
    double sampleRate = 44100.0;
    int32_t blockSize = 512;
    int automations = 0;
    bool offline = false;
    bool nks = false;          // answers the NKS can-do
    std::string nksPages;      // bytes of the last vendor-specific answer
    int nksAnswers = 0;
    // The editor's edits as heard: "B <index>", "V <index> <normalised>", "E <index>".
    std::vector<std::string> heard;
    std::vector<std::pair<int, int>> sizeRequests;
    ResizeAnswer resizeAnswer = ResizeAnswer::Agree;
    // Each audioMasterUpdateDisplay as "update display".
    std::vector<std::string> rereads;
};

// The effect may call this from inside its main function or a dispatch, before an instance exists.
// The effects that plugins() opens for listing get no HostState from this host, so the cases that
// use state test it first and fall back to a plain answer.
intptr_t hostCallback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    auto* state = effect ? static_cast<HostState*>(effect->user) : nullptr;
    switch (opcode) {
    case audioMasterVersion:
        return kVstVersion;
    case audioMasterCurrentId:
        return tCurrentShellId;
    case audioMasterGetTime:
        return state ? reinterpret_cast<intptr_t>(&state->time) : 0;
    case audioMasterAutomate:
        if (state) {
            ++state->automations;
            char text[64];
            std::snprintf(text, sizeof text, "V %d %g", index, double(opt));
            state->heard.emplace_back(text);
        }
        return 1;
    case audioMasterGetSampleRate:
        return state ? intptr_t(state->sampleRate) : 0;
    case audioMasterGetBlockSize:
        return state ? state->blockSize : 0;
    case audioMasterGetProductString:
        return ptr ? (copyText(static_cast<char*>(ptr), kVstMaxProductStrLen, "AM test host"), 1) : 0;
    case audioMasterGetVendorString:
        return ptr ? (copyText(static_cast<char*>(ptr), kVstMaxVendorStrLen, "tarvo"), 1) : 0;
    case audioMasterGetCurrentProcessLevel:
        // This is how the effect learns of setOffline: it has to ask, as nothing is dispatched to
        // it when the mode changes.
        return state && state->offline ? kVstProcessLevelOffline : kVstProcessLevelRealtime;
    case audioMasterCanDo: {
        const char* what = static_cast<const char*>(ptr);
        if (what && (!std::strcmp(what, "sendVstEvents") || !std::strcmp(what, "sendVstMidiEvent")
                     || !std::strcmp(what, "sendVstTimeInfo") || !std::strcmp(what, "shellCategory")))
            return kCanDoYes;
        if (what && state && state->nks && !std::strcmp(what, kNksHostCanDo))
            return kCanDoYes;
        return 0;
    }
    case audioMasterVendorSpecific:
        // The effect hands its pages back through this call while effVendorSpecific is still
        // running: value is the byte count and ptr the data. The bytes are copied here, and the
        // count of answers lets nksControllerPages tell a new answer from an old one.
        if (!state || index != kNksVendorIndex || value < 0 || !ptr)
            return 0;
        state->nksPages.assign(static_cast<const char*>(ptr), size_t(value));
        ++state->nksAnswers;
        return 1;
    case audioMasterBeginEdit:
    case audioMasterEndEdit:
        if (state)
            state->heard.push_back((opcode == audioMasterBeginEdit ? "B " : "E ") + std::to_string(index));
        return 1;
    case audioMasterSizeWindow:
        // index carries the width and value the height. The request is recorded before the answer,
        // so refused sizes show up in editorResizeRequests too.
        if (state)
            state->sizeRequests.push_back({index, int(value)});
        return state && state->resizeAnswer == ResizeAnswer::Refuse ? 0 : 1;
    case audioMasterIOChanged:
        return 1;
    case audioMasterUpdateDisplay:
        if (state)
            state->rereads.emplace_back("update display");
        return 1;
    default:
        return 0;
    }
}

// A shell asks audioMasterCurrentId inside its main function to learn which plug-in to build, so
// the id has to be set before the call. It is cleared afterwards, so that a later question gets 0.
// An effect without the expected magic counts as a failed open and gets no dispatch.
AEffect* openEffect(PluginMainFn main, int32_t shellId)
{
    tCurrentShellId = shellId;
    AEffect* effect = main(hostCallback);
    tCurrentShellId = 0;
    if (effect && effect->magic != kEffectMagic)
        return nullptr;
    return effect;
}

class Vst2Format;

// Drives one effect. activate switches it on, the first process after that starts processing, and
// deactivate or the destructor undoes both in reverse. active_ and processing_ record how far it
// got, so stop and suspend are sent only when they have a counterpart.
class Vst2Instance final : public Instance {
public:
    Vst2Instance(std::shared_ptr<Vst2Format> format, AEffect* effect) : format_(std::move(format)), effect_(effect)
    {
        // Set before effOpen, because the effect may call back while it opens and hostCallback
        // finds the state through this pointer. It points at a member, so the instance must stay
        // at its address; create keeps it behind a unique_ptr.
        effect_->user = &state_;
        dispatch(effOpen);
    }
    ~Vst2Instance() override
    {
        // The order is editor, processing, mains, close. The members are still alive here, so
        // callbacks made on the way find their state, and format_ keeps the module's code loaded.
        closeEditor();
        if (processing_)
            dispatch(effStopProcess);
        if (active_)
            dispatch(effMainsChanged, 0, 0);
        dispatch(effClose);
    }

    void setOffline(bool offline) override { state_.offline = offline; }
    void idle() override {}

    bool editorSize(int& width, int& height) override
    {
        ERect* rect = nullptr;
        if (!(effect_->flags & effFlagsHasEditor) || !dispatch(effEditGetRect, 0, 0, &rect) || !rect)
            return false;
        width = rect->right - rect->left;
        height = rect->bottom - rect->top;
        return true;
    }
    bool openEditor(uint32_t parentWindow) override
    {
        int width = 0;
        int height = 0;
        if (!editorSize(width, height))
            return false;
        editorOpen_ = dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(parentWindow))) != 0;
        return editorOpen_;
    }
    void editorIdle() override
    {
        if (editorOpen_)
            dispatch(effEditIdle);
    }
    void closeEditor() override
    {
        if (editorOpen_)
            dispatch(effEditClose);
        editorOpen_ = false;
    }
    std::vector<std::string> editorEvents() override { return state_.heard; }
    std::vector<std::string> hostRereads() override { return state_.rereads; }
    // VST2 has no call that sets the editor's size: Follow agrees as Agree does.
    void setResizeAnswer(ResizeAnswer answer) override { state_.resizeAnswer = answer; }
    std::vector<std::pair<int, int>> editorResizeRequests() override { return state_.sizeRequests; }
    int editorRegistrations() override { return editorOpen_ ? 1 : 0; }
    bool activate(double sampleRate, uint32_t maxFrames) override
    {
        // The state is filled before the dispatches, so an effect that asks for the rate, block
        // size or time during them gets the new values. effMainsChanged with 1 comes last, when
        // the effect knows what to prepare for.
        state_.sampleRate = sampleRate;
        state_.blockSize = int32_t(maxFrames);
        state_.time.sampleRate = sampleRate;
        state_.time.tempo = 120.0;
        state_.time.timeSigNumerator = 4;
        state_.time.timeSigDenominator = 4;
        state_.time.flags = kVstTransportPlaying | kVstTempoValid | kVstTimeSigValid | kVstPpqPosValid;
        dispatch(effSetSampleRate, 0, 0, nullptr, float(sampleRate));
        dispatch(effSetBlockSize, 0, intptr_t(maxFrames));
        dispatch(effMainsChanged, 0, 1);
        samplePos_ = 0;
        // One silent channel per declared input. process hands these buffers out, so its frames
        // must not exceed maxFrames.
        inputs_.assign(size_t(std::max(effect_->numInputs, 0)), std::vector<float>(maxFrames, 0.0f));
        active_ = true;
        return true;
    }
    void deactivate() override
    {
        // Processing stops before the mains go off. Clearing both flags keeps a second call, or
        // the destructor, from sending either again.
        if (processing_)
            dispatch(effStopProcess);
        processing_ = false;
        if (active_)
            dispatch(effMainsChanged, 0, 0);
        active_ = false;
    }
    uint32_t latency() override { return uint32_t(std::max(effect_->initialDelay, 0)); }

    std::vector<ParamInfo> params() override
    {
        std::vector<ParamInfo> out;
        for (int32_t i = 0; i < effect_->numParams; ++i) {
            // Some effects write past the documented 8 bytes: a large buffer, as hosts use.
            char name[256] = {};
            dispatch(effGetParamName, i, 0, name);
            // defaultValue is the parameter's value at the time of the call, so ask before
            // changing anything to get the initial values.
            out.push_back({uint32_t(i), name, 0.0, 1.0, double(effect_->getParameter(effect_, i)), false, false, {}});
        }
        return out;
    }
    bool paramValue(uint32_t id, double& value) override
    {
        if (int32_t(id) >= effect_->numParams)
            return false;
        value = effect_->getParameter(effect_, int32_t(id));
        return true;
    }
    bool setParam(uint32_t id, double value) override
    {
        if (int32_t(id) >= effect_->numParams)
            return false;
        effect_->setParameter(effect_, int32_t(id), float(value));
        return true;
    }
    // The effect only formats its current value: set it, read the text, put the old value back.
    bool valueToText(uint32_t id, double value, std::string& text) override
    {
        double old = 0.0;
        if (!paramValue(id, old))
            return false;
        setParam(id, value);
        char display[256] = {};
        dispatch(effGetParamDisplay, int32_t(id), 0, display);
        setParam(id, old);
        text = display;
        return true;
    }
    bool textToValue(uint32_t id, const std::string& text, double& value) override
    {
        // Parsing changes the parameter itself: the effect sets it from the text, the result is
        // read back, and old is restored. When the effect refuses the text, the answer is false.
        double old = 0.0;
        if (!paramValue(id, old))
            return false;
        std::string copy = text;
        const bool ok = dispatch(effString2Parameter, int32_t(id), 0, copy.data()) != 0;
        paramValue(id, value);
        setParam(id, old);
        return ok;
    }

    std::vector<std::string> programNames() override
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < effect_->numPrograms; ++i) {
            char name[kVstMaxProgNameLen + 1] = {};
            // One refusal empties the whole list, so a caller does not get names whose positions
            // no longer match the program numbers.
            if (dispatch(effGetProgramNameIndexed, i, 0, name) == 0)
                return {};
            names.emplace_back(name);
        }
        return names;
    }
    bool selectProgram(int index) override
    {
        if (index < 0 || index >= effect_->numPrograms)
            return false;
        dispatch(effSetProgram, 0, index);
        return dispatch(effGetProgram) == index;
    }
    bool queueMidi(const uint8_t* bytes, size_t size, uint32_t offset) override
    {
        if (size < 2 || size > 3)
            return false;
        queueMidi(bytes[0], bytes[1], size > 2 ? bytes[2] : 0, offset);
        return true;
    }
    bool nksControllerPages(bool hostSupportsNks, std::string& bytes) override
    {
        // The can-do answer is switched on just for this request. During the dispatch the effect
        // calls hostCallback, which stores the pages and adds one to nksAnswers: with 2 answers
        // before, 3 are expected after. An effect that returns 1 without handing anything back
        // therefore yields false, and clearing the old pages first keeps them from passing as new
        // ones.
        state_.nks = hostSupportsNks;
        state_.nksPages.clear();
        const int before = state_.nksAnswers;
        const bool answered = dispatch(effVendorSpecific, kNksVendorIndex, kNksControllerRequest) == 1;
        state_.nks = false;
        bytes = state_.nksPages;
        return answered && state_.nksAnswers == before + 1;
    }

    bool saveState(std::string& state) override
    {
        void* data = nullptr;
        // Index 0 asks for the bank chunk. The memory belongs to the effect, so the bytes are
        // copied at once.
        const intptr_t size = dispatch(effGetChunk, 0, 0, &data);
        if (size <= 0 || !data)
            return false;
        state.assign(static_cast<const char*>(data), size_t(size));
        return true;
    }
    bool loadState(const std::string& state) override
    {
        std::string copy = state;
        return dispatch(effSetChunk, 0, intptr_t(copy.size()), copy.data()) != 0;
    }

    void queueNoteOn(int key, double velocity, uint32_t offset) override
    {
        // Velocity 0.5 gives 0.5 * 127 + 0.5 = 64, and 1.0 gives 127. Velocity 0 makes a note-on
        // with velocity 0, which MIDI reads as a note-off.
        queueMidi(0x90, key, int(std::clamp(velocity, 0.0, 1.0) * 127.0 + 0.5), offset);
    }
    void queueNoteOff(int key, uint32_t offset) override { queueMidi(0x80, key, 0, offset); }
    // VST2 has no timed parameter events: the value is set before the block.
    void queueParam(uint32_t id, double value, uint32_t) override { setParam(id, value); }
    void queueProgramChange(int program, uint32_t offset) override { queueMidi(0xC0, program & 0x7F, 0, offset); }

    bool process(uint32_t frames, float* left, float* right) override
    {
        if (!active_)
            return false;
        if (!processing_) {
            dispatch(effStartProcess);
            processing_ = true;
        }
        if (!midi_.empty()) {
            // The pointer array at the end of VstEvents has to hold one entry per queued event, so
            // the storage is sized at run time. The pointers refer into midi_, which is therefore
            // cleared only after processReplacing has returned.
            std::vector<unsigned char> storage(sizeof(VstEvents) + midi_.size() * sizeof(VstEvent*));
            auto* events = reinterpret_cast<VstEvents*>(storage.data());
            events->numEvents = int32_t(midi_.size());
            for (size_t i = 0; i < midi_.size(); ++i)
                events->events[i] = reinterpret_cast<VstEvent*>(&midi_[i]);
            dispatch(effProcessEvents, 0, 0, events);
        }
        state_.time.samplePos = double(samplePos_);
        // At 120 BPM two quarter notes pass each second: 22050 samples at 44100 Hz give 0.5 * 2 =
        // 1.0. The effect may ask for the time inside the block, so it is refreshed first.
        state_.time.ppqPos = double(samplePos_) / state_.sampleRate * 2.0;
        std::vector<float*> inputs;
        for (auto& channel : inputs_)
            inputs.push_back(channel.data());
        float* outputs[2] = {left, right};
        if (frames > 0)
            effect_->processReplacing(effect_, inputs.empty() ? nullptr : inputs.data(), outputs, int32_t(frames));
        midi_.clear();
        samplePos_ += frames;
        return true;
    }

private:
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f)
    {
        return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
    }
    void queueMidi(int status, int key, int velocity, uint32_t offset)
    {
        VstMidiEvent event{};
        event.type = kVstMidiType;
        event.byteSize = int32_t(sizeof(VstMidiEvent));
        event.deltaFrames = int32_t(offset);
        event.midiData[0] = char(status);
        event.midiData[1] = char(key);
        event.midiData[2] = char(velocity);
        midi_.push_back(event);
    }

    std::shared_ptr<Vst2Format> format_;
    AEffect* effect_;
    HostState state_;
    bool editorOpen_ = false;
    bool active_ = false;
    bool processing_ = false;
    int64_t samplePos_ = 0;
    std::vector<VstMidiEvent> midi_;
    std::vector<std::vector<float>> inputs_;
};

// Holds the module and its main function for its instances, which keep a shared_ptr to it.
// shellIds_ ties the index given to create to the entries of plugins(), so both lists must be
// filled in step.
class Vst2Format final : public Format, public std::enable_shared_from_this<Vst2Format> {
public:
    Vst2Format(std::shared_ptr<Module> module, PluginMainFn main) : module_(std::move(module)), main_(main) {}

    // A shell lists its plug-ins through effShellGetNextPlugin; others are one plug-in.
    std::vector<PluginInfo> plugins() override
    {
        std::vector<PluginInfo> out;
        shellIds_.clear();
        AEffect* effect = openEffect(main_, 0);
        if (!effect)
            return out;
        effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
        char vendor[kVstMaxVendorStrLen] = {};
        effect->dispatcher(effect, effGetVendorString, 0, 0, vendor, 0.0f);
        if (effect->dispatcher(effect, effGetPlugCategory, 0, 0, nullptr, 0.0f) == kPlugCategShell) {
            // The shell moves on by itself with each call and answers 0 after its last plug-in.
            for (;;) {
                char name[kVstMaxShellNameLen] = {};
                const auto id = int32_t(effect->dispatcher(effect, effShellGetNextPlugin, 0, 0, name, 0.0f));
                if (id == 0)
                    break;
                shellIds_.push_back(id);
                out.push_back({idText(id), name, vendor});
            }
        } else {
            char name[kVstMaxEffectNameLen] = {};
            effect->dispatcher(effect, effGetEffectName, 0, 0, name, 0.0f);
            // Id 0 marks a module that is a single plug-in, as openEffect then offers no shell id.
            // uniqueId has to be read before effClose, which ends the effect's life.
            shellIds_.push_back(0);
            out.push_back({idText(effect->uniqueId), name, vendor});
        }
        effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
        return out;
    }

    std::unique_ptr<Instance> create(size_t index) override
    {
        // Callers may create without listing first; the ids are then gathered here.
        if (shellIds_.empty())
            plugins();
        if (index >= shellIds_.size())
            return nullptr;
        AEffect* effect = openEffect(main_, shellIds_[index]);
        if (!effect)
            return nullptr;
        return std::make_unique<Vst2Instance>(shared_from_this(), effect);
    }

private:
    std::shared_ptr<Module> module_;
    PluginMainFn main_;
    std::vector<int32_t> shellIds_;
};

} // namespace

std::shared_ptr<Format> openVst2(const std::string& path, std::string& error)
{
    std::shared_ptr<Module> module = Module::load(path, error);
    if (!module)
        return nullptr;
    auto main = reinterpret_cast<PluginMainFn>(module->symbol("VSTPluginMain"));
    // On this path module is the last owner, so returning unloads the library again.
    if (!main) {
        error = "no VSTPluginMain";
        return nullptr;
    }
    return std::make_shared<Vst2Format>(module, main);
}

} // namespace AM_TestHost
