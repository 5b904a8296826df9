// The VST3 test host: GetPluginFactory (with ModuleEntry/ModuleExit around
// it), the factory's audio-module classes, and instances driven as a host
// does: component and controller (one object or split, connected through
// their connection points), bus set-up, setupProcessing, setActive,
// setProcessing, process with parameter queues, events and a transport,
// states through a memory stream, and the units and program list of
// IUnitInfo (the program-change parameter selects programs).

#include "AM_VST3/AM_Vst3Controller.h"
#include "AM_VST3/AM_Vst3Strings.h"
#include "AM_VST3/AM_Vst3View.h"
#include "integration/AM_TestHost.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <sys/stat.h>

namespace AM_TestHost {

namespace {

using namespace AM_Vst3;

// Host objects live as long as their owner: counting is for balance only.
#define AM_TEST_HOST_UNKNOWN(Interface)                                                                          \
    tresult queryInterface(const TUID iid, void** obj) override                                                  \
    {                                                                                                            \
        if (uidEquals(iid, FUnknown::iid) || uidEquals(iid, Interface::iid)) {                                   \
            *obj = this;                                                                                         \
            return kResultOk;                                                                                    \
        }                                                                                                        \
        *obj = nullptr;                                                                                          \
        return kNoInterface;                                                                                     \
    }                                                                                                            \
    uint32 addRef() override { return 1; }                                                                       \
    uint32 release() override { return 1; }

// A growing byte string with one position shared by reading and writing. After a 10-byte write the
// position is 10 and a read finds nothing, so whoever passes a written stream on for reading sets
// pos back to 0 first, as the instance's constructor does.
class MemoryStream final : public IBStream {
public:
    AM_TEST_HOST_UNKNOWN(IBStream)
    std::string data;
    int64 pos = 0;

    tresult read(void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        if (numBytes < 0)
            return kInvalidArgument;
        // With 10 bytes stored and the position at 8, a request for 4 yields 2. A position past
        // the end makes n negative, which the clamps below turn into 0. A short read still answers
        // kResultOk, so the reader has to look at numBytesRead.
        const int64 n = std::min<int64>(numBytes, int64(data.size()) - pos);
        if (n > 0)
            std::memcpy(buffer, data.data() + pos, size_t(n));
        pos += std::max<int64>(n, 0);
        if (numBytesRead)
            *numBytesRead = int32(std::max<int64>(n, 0));
        return kResultOk;
    }
    tresult write(void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        if (numBytes < 0)
            return kInvalidArgument;
        // Grows only when the write passes the end: with 10 bytes stored, writing 3 at position 4
        // replaces bytes 4 to 6 and keeps the rest. If a seek went past the end, resize fills the
        // gap with zeros.
        if (size_t(pos) + size_t(numBytes) > data.size())
            data.resize(size_t(pos) + size_t(numBytes));
        std::memcpy(data.data() + pos, buffer, size_t(numBytes));
        pos += numBytes;
        if (numBytesWritten)
            *numBytesWritten = numBytes;
        return kResultOk;
    }
    tresult seek(int64 offset, int32 mode, int64* result) override
    {
        // A mode other than set or current counts from the end. Seeking past the end is allowed,
        // while a target below 0 is refused and leaves the position as it was.
        const int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? pos : int64(data.size());
        if (base + offset < 0)
            return kInvalidArgument;
        pos = base + offset;
        if (result)
            *result = pos;
        return kResultOk;
    }
    tresult tell(int64* result) override
    {
        if (result)
            *result = pos;
        return kResultOk;
    }
};

// The attributes a message carries. Each kind of value has its own map, so an int and a string may
// share an id without touching each other. A missing id answers kResultFalse and leaves the output
// as it was.
class AttributeList final : public IAttributeList {
public:
    AM_TEST_HOST_UNKNOWN(IAttributeList)
    std::map<std::string, int64> ints;
    std::map<std::string, double> floats;
    std::map<std::string, std::u16string> strings;
    std::map<std::string, std::string> binaries;

    // A null id is turned away before it reaches the map, as the std::string key cannot be built
    // from a null pointer. The other setters and getters guard their keys the same way.
    tresult setInt(AttrID id, int64 value) override { return id ? (ints[id] = value, kResultOk) : kInvalidArgument; }
    tresult getInt(AttrID id, int64& value) override
    {
        auto it = id ? ints.find(id) : ints.end();
        return it == ints.end() ? kResultFalse : (value = it->second, kResultOk);
    }
    tresult setFloat(AttrID id, double value) override
    {
        return id ? (floats[id] = value, kResultOk) : kInvalidArgument;
    }
    tresult getFloat(AttrID id, double& value) override
    {
        auto it = id ? floats.find(id) : floats.end();
        return it == floats.end() ? kResultFalse : (value = it->second, kResultOk);
    }
    tresult setString(AttrID id, const TChar* text) override
    {
        return id && text ? (strings[id] = text, kResultOk) : kInvalidArgument;
    }
    tresult getString(AttrID id, TChar* text, uint32 sizeInBytes) override
    {
        auto it = id ? strings.find(id) : strings.end();
        if (it == strings.end() || !text || sizeInBytes < sizeof(TChar))
            return kResultFalse;
        // The size counts bytes, not characters: 10 bytes hold 5 units, so at most 4 characters
        // are copied and the fifth unit is the terminator. Longer text is cut, and the answer is
        // still kResultOk.
        const size_t units = std::min<size_t>(it->second.size(), sizeInBytes / sizeof(TChar) - 1);
        std::copy_n(it->second.data(), units, text);
        text[units] = 0;
        return kResultOk;
    }
    tresult setBinary(AttrID id, const void* bytes, uint32 size) override
    {
        return id ? (binaries[id].assign(static_cast<const char*>(bytes), size), kResultOk) : kInvalidArgument;
    }
    tresult getBinary(AttrID id, const void*& bytes, uint32& size) override
    {
        auto it = id ? binaries.find(id) : binaries.end();
        if (it == binaries.end())
            return kResultFalse;
        // Hands out the map's own bytes, not a copy. They hold until the same id is set again or
        // the list is destroyed with its message.
        bytes = it->second.data();
        size = uint32(it->second.size());
        return kResultOk;
    }
};

// Messages are made by the plug-in through createInstance and released by it.
class Message final : public IMessage {
public:
    // Unlike the objects built with the macro above, a message is really counted, so a successful
    // query adds a reference that the plug-in has to release.
    tresult queryInterface(const TUID iid, void** obj) override
    {
        if (uidEquals(iid, FUnknown::iid) || uidEquals(iid, IMessage::iid)) {
            addRef();
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return ++refs_; }
    uint32 release() override
    {
        const uint32 left = --refs_;
        // Nothing in the host keeps a pointer to the message, so the plug-in's last release frees
        // it together with its attributes.
        if (left == 0)
            delete this;
        return left;
    }
    FIDString getMessageID() override { return id_.c_str(); }
    void setMessageID(FIDString id) override { id_ = id ? id : ""; }
    IAttributeList* getAttributes() override { return &attributes_; }

private:
    // Starts at 1 for the creator: createInstance passes this first reference to the plug-in
    // without another addRef.
    uint32 refs_ = 1;
    std::string id_;
    AttributeList attributes_;
};

class HostApplication final : public IHostApplication {
public:
    AM_TEST_HOST_UNKNOWN(IHostApplication)
    tresult getName(String128 name) override
    {
        copyUtf8ToUtf16(name, 128, "AM test host");
        return kResultOk;
    }
    tresult createInstance(TUID cid, TUID iid, void** obj) override
    {
        // Messages are the one kind of object a plug-in can obtain here, and both the class and
        // the interface have to name IMessage.
        if (uidEquals(cid, IMessage::iid) && uidEquals(iid, IMessage::iid)) {
            *obj = static_cast<IMessage*>(new Message);
            return kResultOk;
        }
        if (uidEquals(cid, IAttributeList::iid) && uidEquals(iid, IAttributeList::iid)) {
            *obj = nullptr; // owned lists only live inside messages here
            return kResultFalse;
        }
        *obj = nullptr;
        return kResultFalse;
    }
};

// Records what the controller reports, in the order it arrives, for the tests to read through
// editorEvents and hostRereads. The instance registers it with setComponentHandler and sets
// controller, which performEdit needs for its plain values.
class ComponentHandler final : public IComponentHandler {
public:
    AM_TEST_HOST_UNKNOWN(IComponentHandler)
    int edits = 0;
    int32 restartFlags = 0;
    // The editor's edits as the host hears them ("B", "V" with the plain value, "E").
    IEditController* controller = nullptr;
    std::vector<std::string> heard;
    tresult beginEdit(ParamID id) override
    {
        heard.push_back("B " + std::to_string(id));
        return kResultOk;
    }
    tresult performEdit(ParamID id, ParamValue normalized) override
    {
        ++edits;
        char text[64];
        // Edits arrive normalised and are logged as plain values: on a linear parameter from 0 to
        // 100 with id 7, an edit to 0.5 reads "V 7 50". Without a controller the normalised value
        // is logged.
        std::snprintf(text, sizeof text, "V %u %g", id,
                      controller ? controller->normalizedParamToPlain(id, normalized) : normalized);
        heard.emplace_back(text);
        return kResultOk;
    }
    tresult endEdit(ParamID id) override
    {
        heard.push_back("E " + std::to_string(id));
        return kResultOk;
    }
    // Each restartComponent as "restart <flags>".
    std::vector<std::string> restarts;
    tresult restartComponent(int32 flags) override
    {
        // Gathers the flags of all calls so far, while restarts keeps them apart: flags 2 and then
        // 8 leave 10 here and two entries there.
        restartFlags |= flags;
        restarts.push_back("restart " + std::to_string(flags));
        return kResultOk;
    }
};

// The host's frame of the editor view with its Linux run loop: handlers and
// timers are kept and called from the test's editor idle.
class PlugFrame final : public IPlugFrame, public IRunLoop {
public:
    tresult queryInterface(const TUID iid, void** obj) override
    {
        // The class has two interface bases, each with its own FUnknown part, and obj is an
        // untyped pointer. The casts pick the base that the caller will treat the pointer as; a
        // plain this could point at the wrong one.
        if (uidEquals(iid, FUnknown::iid) || uidEquals(iid, IPlugFrame::iid)) {
            *obj = static_cast<IPlugFrame*>(this);
            return kResultOk;
        }
        if (uidEquals(iid, IRunLoop::iid)) {
            *obj = static_cast<IRunLoop*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }
    tresult resizeView(IPlugView* view, ViewRect* size) override
    {
        if (!size)
            return kInvalidArgument;
        // A view that already reports the asked size is taken as resized. This return comes before
        // the request is recorded, so such a request does not appear in editorResizeRequests.
        if (answer == ResizeAnswer::AgreeWhenChanged && view) {
            ViewRect shown{};
            if (view->getSize(&shown) == kResultOk && shown.right - shown.left == size->right - size->left &&
                shown.bottom - shown.top == size->bottom - size->top)
                return kResultOk;
        }
        // Recorded ahead of the answer, so refused requests are listed as well.
        resizes.push_back({size->right - size->left, size->bottom - size->top});
        if (answer == ResizeAnswer::Refuse)
            return kResultFalse;
        // Hosts that follow resize their frame and tell the view inside the call.
        if (answer == ResizeAnswer::Follow && view) {
            // The view gets a copy of the rectangle, so whatever it does with it in onSize does
            // not change the caller's.
            ViewRect rect = *size;
            view->onSize(&rect);
        }
        return kResultOk;
    }
    tresult registerEventHandler(IEventHandler* handler, FileDescriptor fd) override
    {
        if (!handler)
            return kInvalidArgument;
        handlers.push_back({handler, fd});
        return kResultOk;
    }
    tresult unregisterEventHandler(IEventHandler* handler) override
    {
        // Removes every entry of the handler, whatever its descriptor. Comparing the sizes tells
        // whether there was one: an unknown handler leaves the list as it was and gets
        // kInvalidArgument.
        const auto before = handlers.size();
        handlers.erase(std::remove_if(handlers.begin(), handlers.end(),
                                      [&](const auto& entry) { return entry.first == handler; }),
                       handlers.end());
        return handlers.size() < before ? kResultOk : kInvalidArgument;
    }
    tresult registerTimer(ITimerHandler* handler, TimerInterval) override
    {
        if (!handler)
            return kInvalidArgument;
        timers.push_back(handler);
        return kResultOk;
    }
    tresult unregisterTimer(ITimerHandler* handler) override
    {
        // Takes out one registration per call, so a handler registered twice needs two calls. The
        // interval given at registration is not kept: a timer fires once per run().
        const auto it = std::find(timers.begin(), timers.end(), handler);
        if (it == timers.end())
            return kInvalidArgument;
        timers.erase(it);
        return kResultOk;
    }
    // One turn of the run loop. Descriptors are not polled: each registered handler is called, so
    // it has to cope with finding nothing to read.
    void run()
    {
        // The loops go over copies because a callback may register or unregister, which would
        // invalidate the iterators of the live lists. The timers are copied after the handlers
        // ran, so a timer that a handler registers fires in the same turn.
        const auto readable = handlers;
        for (const auto& [handler, fd] : readable)
            handler->onFDIsSet(fd);
        const auto ticking = timers;
        for (ITimerHandler* timer : ticking)
            timer->onTimer();
    }
    // Plain pointers, without a reference taken: the view has to unregister its handlers and
    // timers before they go away. editorRegistrations adds up the sizes of both lists, which lets
    // a test see what is left over.
    std::vector<std::pair<IEventHandler*, FileDescriptor>> handlers;
    std::vector<ITimerHandler*> timers;
    std::vector<std::pair<int32, int32>> resizes;
    ResizeAnswer answer = ResizeAnswer::Agree;
};

// The points of one parameter in one block, each a sample offset with a normalised value.
class ValueQueue final : public IParamValueQueue {
public:
    AM_TEST_HOST_UNKNOWN(IParamValueQueue)
    ParamID id = 0;
    std::vector<std::pair<int32, ParamValue>> points;

    ParamID getParameterId() override { return id; }
    int32 getPointCount() override { return int32(points.size()); }
    tresult getPoint(int32 index, int32& offset, ParamValue& value) override
    {
        if (index < 0 || index >= int32(points.size()))
            return kResultFalse;
        offset = points[size_t(index)].first;
        value = points[size_t(index)].second;
        return kResultOk;
    }
    tresult addPoint(int32 offset, ParamValue value, int32& index) override
    {
        // Appended without sorting; index is the position at this moment and may change when
        // sortPoints runs before the block.
        points.emplace_back(offset, value);
        index = int32(points.size()) - 1;
        return kResultOk;
    }
};

// The parameter changes of one block, with one queue per parameter. The instance fills it between
// blocks, process hands it to the plug-in and then empties it. The queues sit behind unique_ptr,
// so a pointer handed out stays good while the vector grows, until the queues are cleared.
class ParameterChanges final : public IParameterChanges {
public:
    AM_TEST_HOST_UNKNOWN(IParameterChanges)
    std::vector<std::unique_ptr<ValueQueue>> queues;

    int32 getParameterCount() override { return int32(queues.size()); }
    IParamValueQueue* getParameterData(int32 index) override
    {
        return index >= 0 && index < int32(queues.size()) ? queues[size_t(index)].get() : nullptr;
    }
    IParamValueQueue* addParameterData(const ParamID& id, int32& index) override
    {
        // A parameter that already has a queue gets the same one back, so points from setParam and
        // queueParam for one id end up together.
        for (size_t i = 0; i < queues.size(); ++i)
            if (queues[i]->id == id) {
                index = int32(i);
                return queues[i].get();
            }
        queues.push_back(std::make_unique<ValueQueue>());
        queues.back()->id = id;
        index = int32(queues.size()) - 1;
        return queues.back().get();
    }
    // Host points must be in offset order within a queue.
    void sortPoints()
    {
        // The sort is stable, so points at the same offset keep the order they were queued in and
        // the last one set still comes last.
        for (auto& queue : queues)
            std::stable_sort(queue->points.begin(), queue->points.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
    }
};

class EventList final : public IEventList {
public:
    AM_TEST_HOST_UNKNOWN(IEventList)
    std::vector<Event> events;

    int32 getEventCount() override { return int32(events.size()); }
    tresult getEvent(int32 index, Event& event) override
    {
        if (index < 0 || index >= int32(events.size()))
            return kResultFalse;
        event = events[size_t(index)];
        return kResultOk;
    }
    tresult addEvent(Event& event) override
    {
        events.push_back(event);
        return kResultOk;
    }
};

std::string uidText(const char* bytes)
{
    std::string text;
    char hex[3];
    for (int i = 0; i < 16; ++i) {
        // The cast to uint8_t matters where char is signed: the byte F0 would otherwise widen to
        // FFFFFFF0 and overflow the two digits. Small bytes are padded, 0A for ten, so the 16
        // bytes give 32 digits.
        std::snprintf(hex, sizeof(hex), "%02X", unsigned(uint8_t(bytes[i])));
        text += hex;
    }
    return text;
}

// Asks an object for another interface. A non-null result carries a reference that the caller has
// to release; a null object or a refusal gives null.
template <class T>
T* query(FUnknown* object)
{
    void* out = nullptr;
    if (!object || object->queryInterface(T::iid.bytes, &out) != kResultOk)
        return nullptr;
    return static_cast<T*>(out);
}

class Vst3Format;

// One plug-in as a host sees it: component and processor on the audio side, the controller for
// parameters and editor. Changes and events gather in changes_ and events_ until the next process
// call, which delivers and clears them. The constructor may stop halfway, and the destructor copes
// with what it left.
class Vst3Instance final : public Instance {
public:
    Vst3Instance(std::shared_ptr<Vst3Format> format, IPluginFactory* factory, const char* cid);
    ~Vst3Instance() override;

    // The constructor cannot return an error, so it leaves early with some of these null. create
    // checks this before handing the instance out; the other methods use the pointers without
    // testing them.
    bool ok() const { return component_ && processor_ && controller_; }

    // Kept for activate, which puts it in the set-up, and for process, which repeats it in each
    // block. Set it before activate so that both agree.
    void setOffline(bool offline) override { processMode_ = offline ? kOffline : kRealtime; }
    void idle() override {}
    bool activate(double sampleRate, uint32_t maxFrames) override
    {
        ProcessSetup setup{processMode_, kSample32, int32(maxFrames), sampleRate};
        SpeakerArrangement inputs[2] = {kArrangementStereo, kArrangementStereo};
        SpeakerArrangement outputs[1] = {kArrangementStereo};
        const int32 inputBuses = component_->getBusCount(kAudio, kInput);
        // Offers stereo for at most two input buses and one output: a plug-in with 3 inputs is
        // given 2 arrangements. The result is not looked at, so a plug-in may keep its own layout;
        // prepareInputs reads the channel counts afterwards for that reason.
        processor_->setBusArrangements(inputs, std::min<int32>(inputBuses, 2), outputs, 1);
        if (processor_->canProcessSampleSize(kSample32) != kResultTrue)
            return false;
        if (processor_->setupProcessing(setup) != kResultOk)
            return false;
        // The order counts: arrangements and set-up are settled while the component is inactive,
        // then its buses are switched on, and setActive comes last. The input buffers are ready
        // before that too.
        for (MediaType type : {kAudio, kEvent})
            for (BusDirection dir : {kInput, kOutput})
                for (int32 i = 0; i < component_->getBusCount(type, dir); ++i)
                    component_->activateBus(type, dir, i, 1);
        prepareInputs(maxFrames);
        active_ = component_->setActive(1) == kResultOk;
        sampleRate_ = sampleRate;
        songFrames_ = 0;
        return active_;
    }
    void deactivate() override
    {
        // The reverse of the start: processing ends before the component goes inactive. The
        // cleared flags keep the destructor from repeating it.
        if (processing_)
            processor_->setProcessing(0);
        processing_ = false;
        if (active_)
            component_->setActive(0);
        active_ = false;
    }
    uint32_t latency() override { return processor_->getLatencySamples(); }

    std::vector<ParamInfo> params() override
    {
        std::map<UnitID, std::string> unitNames;
        // Unit names are gathered first so that each parameter can look up its group. A controller
        // without IUnitInfo leaves the map empty, and the groups are then empty strings.
        if (auto* units = query<IUnitInfo>(controller_)) {
            for (int32 u = 0; u < units->getUnitCount(); ++u) {
                UnitInfo unit{};
                if (units->getUnitInfo(u, unit) == kResultOk)
                    unitNames[unit.id] = utf16ToUtf8(unit.name);
            }
            units->release();
        }
        std::vector<ParamInfo> out;
        const int32 count = controller_->getParameterCount();
        for (int32 i = 0; i < count; ++i) {
            ParameterInfo info{};
            if (controller_->getParameterInfo(i, info) != kResultOk)
                continue;
            // VST3 gives no plain range, so it is derived by converting the normalised ends. A
            // linear parameter from 20 to 220 with default 0.25 gives 20, 220 and 70.
            out.push_back({info.id, utf16ToUtf8(info.title), controller_->normalizedParamToPlain(info.id, 0.0),
                           controller_->normalizedParamToPlain(info.id, 1.0),
                           controller_->normalizedParamToPlain(info.id, info.defaultNormalizedValue),
                           info.stepCount > 0, (info.flags & kParamIsBypass) != 0,
                           info.unitId == kRootUnitId ? std::string() : unitNames[info.unitId]});
            // A side effect that selectProgram relies on: it learns here which parameter selects
            // programs and how many steps it has.
            if (info.flags & kParamIsProgramChange) {
                programParam_ = info.id;
                programSteps_ = info.stepCount;
            }
        }
        return out;
    }

    // The program list of the unit the program-change parameter belongs to (the root).
    std::vector<std::string> programNames() override
    {
        std::vector<std::string> names;
        auto* units = query<IUnitInfo>(controller_);
        if (!units)
            return names;
        // Two passes: the first finds the id of the root unit's list, the second walks the lists
        // and reads the names from the one with that id.
        ProgramListID list = kNoProgramListId;
        for (int32 u = 0; u < units->getUnitCount() && list == kNoProgramListId; ++u) {
            UnitInfo unit{};
            if (units->getUnitInfo(u, unit) == kResultOk && unit.id == kRootUnitId)
                list = unit.programListId;
        }
        for (int32 l = 0; l < units->getProgramListCount(); ++l) {
            ProgramListInfo info{};
            if (units->getProgramListInfo(l, info) != kResultOk || info.id != list)
                continue;
            for (int32 p = 0; p < info.programCount; ++p) {
                String128 name{};
                if (units->getProgramName(list, p, name) == kResultOk)
                    names.push_back(utf16ToUtf8(name));
            }
        }
        units->release();
        return names;
    }
    // As hosts change programs: the program-change parameter, in the next block.
    bool selectProgram(int index) override
    {
        // -1 means the parameters have not been read yet, or that none of them selects programs.
        // The second test tells the two apart after params() has run. A step count of 127 allows
        // the indices 0 to 127, as there is one more program than steps.
        if (programSteps_ < 0)
            params();
        if (programSteps_ < 0 || index < 0 || index > programSteps_)
            return false;
        queueParam(programParam_, double(index), 0);
        return true;
    }
    bool paramValue(uint32_t id, double& value) override
    {
        // Reads the controller, which setParam and queueParam update at once. The value can
        // therefore be ahead of the processor until the next block.
        value = controller_->normalizedParamToPlain(id, controller_->getParamNormalized(id));
        return true;
    }
    // The controller takes the value, and the processor gets it in the next block.
    bool setParam(uint32_t id, double value) override
    {
        const ParamValue normalized = controller_->plainParamToNormalized(id, value);
        // When the controller refuses the value, nothing is queued, so the two halves do not drift
        // apart.
        if (controller_->setParamNormalized(id, normalized) != kResultOk)
            return false;
        int32 index = 0;
        // index merely receives the positions that the two calls report; it is not used
        // afterwards.
        changes_.addParameterData(id, index)->addPoint(0, normalized, index);
        return true;
    }
    bool valueToText(uint32_t id, double value, std::string& text) override
    {
        String128 string{};
        // The controller formats any normalised value it is given, so no parameter has to change
        // for this, unlike in the VST2 host.
        if (controller_->getParamStringByValue(id, controller_->plainParamToNormalized(id, value), string) != kResultOk)
            return false;
        text = utf16ToUtf8(string);
        return true;
    }
    bool textToValue(uint32_t id, const std::string& text, double& value) override
    {
        String128 string{};
        copyUtf8ToUtf16(string, 128, text.c_str());
        ParamValue normalized = 0.0;
        if (controller_->getParamValueByString(id, string, normalized) != kResultOk)
            return false;
        value = controller_->normalizedParamToPlain(id, normalized);
        return true;
    }

    bool saveState(std::string& state) override
    {
        MemoryStream stream;
        // The state is the component's alone; loadState gives the controller its values from the
        // same bytes.
        if (component_->getState(&stream) != kResultOk)
            return false;
        state = stream.data;
        return true;
    }
    // As hosts do: the component reads the state, then the controller is given the same bytes.
    bool loadState(const std::string& state) override
    {
        MemoryStream stream;
        stream.data = state;
        if (component_->setState(&stream) != kResultOk)
            return false;
        // The component left the position where it stopped reading, so without this the controller
        // would start there instead of at the first byte.
        stream.pos = 0;
        return controller_->setComponentState(&stream) == kResultOk;
    }

    void queueNoteOn(int key, double velocity, uint32_t offset) override
    {
        Event event{};
        event.sampleOffset = int32(offset);
        event.type = kNoteOnEvent;
        // The final -1 says that the note has no id of its own, so the plug-in matches the
        // note-off by channel and key. Velocity is passed on as it is, without the steps of MIDI.
        event.noteOn = {0, int16(key), 0.0f, float(velocity), 0, -1};
        events_.events.push_back(event);
    }
    void queueNoteOff(int key, uint32_t offset) override
    {
        Event event{};
        event.sampleOffset = int32(offset);
        event.type = kNoteOffEvent;
        event.noteOff = {0, int16(key), 0.0f, -1, 0.0f};
        events_.events.push_back(event);
    }
    // As hosts play automation: the processor gets the point, the controller the value.
    void queueParam(uint32_t id, double value, uint32_t offset) override
    {
        // Callers give plain values, while both halves of the plug-in work on normalised ones. The
        // controller has the new value at once, whatever the offset; the processor gets it at the
        // offset.
        const ParamValue normalized = controller_->plainParamToNormalized(id, value);
        int32 index = 0;
        changes_.addParameterData(id, index)->addPoint(int32(offset), normalized, index);
        controller_->setParamNormalized(id, normalized);
    }

    // A control change as hosts carry it: a point of the parameter that the
    // controller's MIDI mapping names for the channel and controller. Other
    // messages have no road into a VST3 processor here.
    bool queueMidi(const uint8_t* bytes, size_t size, uint32_t offset) override
    {
        // Lets through control changes of three bytes. Status B2 passes, as its upper half is B0,
        // and its lower half makes it channel index 2.
        if (size < 3 || (bytes[0] & 0xF0) != 0xB0)
            return false;
        IMidiMapping* mapping = query<IMidiMapping>(controller_);
        if (!mapping)
            return false;
        ParamID id = 0;
        const bool mapped =
            mapping->getMidiControllerAssignment(0, int16(bytes[0] & 0x0F), CtrlNumber(bytes[1] & 0x7F), id) == kResultTrue;
        mapping->release();
        if (!mapped)
            return false;
        int32 index = 0;
        // The 7-bit value becomes a normalised one: 127 gives 1.0 and 64 gives about 0.504. The
        // point goes to the processor and the controller is not told.
        changes_.addParameterData(id, index)->addPoint(int32(offset), double(bytes[2] & 0x7F) / 127.0, index);
        return true;
    }

    // A point of the parameter the controller marks as the program change.
    void queueProgramChange(int program, uint32_t offset) override
    {
        const int32 count = controller_->getParameterCount();
        // Looks the parameter up on each call, so it works without params() having run. The
        // program number is passed as a plain value, and a plug-in without such a parameter gets
        // nothing.
        for (int32 i = 0; i < count; ++i) {
            ParameterInfo info{};
            if (controller_->getParameterInfo(i, info) == kResultOk && (info.flags & kParamIsProgramChange)) {
                queueParam(info.id, double(program), offset);
                return;
            }
        }
    }

    // Delivers one block with what was queued since the last one. With 0 frames the call still
    // goes to the plug-in, which then receives its events and parameter points without audio.
    bool process(uint32_t frames, float* left, float* right) override
    {
        if (!active_)
            return false;
        if (!processing_) {
            processor_->setProcessing(1);
            processing_ = true;
        }
        // Events have to arrive in offset order. The sort is stable, so a note-off queued before a
        // note-on at the same offset stays before it.
        std::stable_sort(events_.events.begin(), events_.events.end(),
                         [](const Event& a, const Event& b) { return a.sampleOffset < b.sampleOffset; });
        changes_.sortPoints();
        float* channels[2] = {left, right};
        AudioBusBuffers output{};
        output.numChannels = 2;
        output.channelBuffers32 = channels;
        ProcessContext context{};
        context.state = kContextPlaying | kContextTempoValid | kContextTimeSigValid | kContextProjectTimeMusicValid;
        context.sampleRate = sampleRate_;
        context.projectTimeSamples = songFrames_;
        context.tempo = 120.0;
        // At 120 BPM two quarter notes pass each second, so 48000 frames at 48000 Hz give 1.0 * 2
        // = 2.0.
        context.projectTimeMusic = double(songFrames_) / sampleRate_ * 2.0;
        context.timeSigNumerator = 4;
        context.timeSigDenominator = 4;
        // Gives the plug-in somewhere to write its output changes and events; they are dropped
        // when the call returns.
        ParameterChanges outChanges;
        EventList outEvents;
        ProcessData data{};
        data.processMode = processMode_;
        data.symbolicSampleSize = kSample32;
        data.numSamples = int32(frames);
        data.numInputs = int32(inputs_.size());
        data.inputs = inputs_.empty() ? nullptr : inputs_.data();
        data.numOutputs = 1;
        data.outputs = &output;
        data.inputParameterChanges = &changes_;
        data.outputParameterChanges = &outChanges;
        data.inputEvents = &events_;
        data.outputEvents = &outEvents;
        data.processContext = &context;
        const tresult result = processor_->process(data);
        // Cleared even when the plug-in reports a failure, so the next block does not repeat old
        // events.
        events_.events.clear();
        changes_.queues.clear();
        steadyTime_ += frames;
        songFrames_ += frames;
        return result == kResultOk;
    }

private:
    // Silent buffers for every audio input bus the plug-in declares.
    void prepareInputs(uint32_t maxFrames)
    {
        const int32 buses = component_->getBusCount(kAudio, kInput);
        inputs_.assign(size_t(std::max(buses, 0)), AudioBusBuffers{});
        inputPointers_.assign(inputs_.size(), {});
        // Two channels of samples per bus, so bus 1 uses the entries 2 and 3. The three vectors
        // get their full size before any address is taken, because the buses point into
        // inputPointers_ and those entries into inputSamples_; resizing one later would leave the
        // pointers dangling.
        inputSamples_.assign(inputs_.size() * 2, std::vector<float>(maxFrames, 0.0f));
        for (size_t b = 0; b < inputs_.size(); ++b) {
            BusInfo info{};
            component_->getBusInfo(kAudio, kInput, int32(b), info);
            // There is room for two channels per bus, so a larger count is held to 2. A bus whose
            // information cannot be read has 0 channels.
            const int32 channels = std::clamp(info.channelCount, 0, 2);
            for (int32 c = 0; c < channels; ++c)
                inputPointers_[b][size_t(c)] = inputSamples_[b * 2 + size_t(c)].data();
            inputs_[b].numChannels = channels;
            // One bit per silent channel: two channels give (1 << 2) - 1 = 3, one gives 1 and none
            // gives 0.
            inputs_[b].silenceFlags = (uint64(1) << channels) - 1;
            inputs_[b].channelBuffers32 = inputPointers_[b].data();
        }
    }

    bool editorSize(int& width, int& height) override
    {
        // Uses the open view if there is one, otherwise a temporary view that is released again
        // below, so asking for the size does not open an editor.
        IPlugView* view = view_ ? view_ : controller_->createView("editor");
        if (!view)
            return false;
        ViewRect rect{};
        const bool ok = view->getSize(&rect) == kResultOk;
        if (view != view_)
            view->release();
        width = rect.right - rect.left;
        height = rect.bottom - rect.top;
        return ok;
    }
    bool openEditor(uint32_t parentWindow) override
    {
        // setEditorScale may have made the view already, and that one is then used so that its
        // scale is kept.
        if (!view_)
            view_ = controller_->createView("editor");
        if (!view_ || view_->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) != kResultTrue)
            return false;
        // The frame comes before attached, so that the view can reach the run loop and register
        // its timers and descriptors while it is being attached.
        view_->setFrame(&frame_);
        ViewRect rect{};
        view_->getSize(&rect);
        return view_->attached(reinterpret_cast<void*>(uintptr_t(parentWindow)), kPlatformTypeX11EmbedWindowID) ==
               kResultOk;
    }
    void editorIdle() override { frame_.run(); }
    void closeEditor() override
    {
        if (!view_)
            return;
        // The view is removed while it still has its frame, so it can unregister from the run
        // loop; then the frame is taken away and the reference dropped. With view_ null a second
        // call does nothing.
        view_->removed();
        view_->setFrame(nullptr);
        view_->release();
        view_ = nullptr;
    }
    std::vector<std::string> editorEvents() override { return handler_.heard; }
    std::vector<std::string> hostRereads() override { return handler_.restarts; }
    void setResizeAnswer(ResizeAnswer answer) override { frame_.answer = answer; }
    std::vector<std::pair<int, int>> editorResizeRequests() override
    {
        std::vector<std::pair<int, int>> sizes;
        for (const auto& [width, height] : frame_.resizes)
            sizes.push_back({int(width), int(height)});
        return sizes;
    }
    bool setEditorScale(double scale) override
    {
        // The view is made here if needed, so a host can set the scale before it opens the editor.
        if (!view_)
            view_ = controller_->createView("editor");
        void* found = nullptr;
        if (!view_ || view_->queryInterface(IPlugViewContentScaleSupport::iid.bytes, &found) != kResultOk || !found)
            return false;
        auto* scaling = static_cast<IPlugViewContentScaleSupport*>(found);
        const bool taken = scaling->setContentScaleFactor(float(scale)) == kResultOk;
        scaling->release();
        return taken;
    }
    int editorRegistrations() override { return int(frame_.handlers.size() + frame_.timers.size()); }
    bool openSecondEditor(uint32_t parentWindow) override
    {
        if (!secondView_)
            secondView_ = controller_->createView("editor");
        if (!secondView_)
            return false;
        // Both views share one frame, so their handlers and timers are counted together in
        // editorRegistrations.
        secondView_->setFrame(&frame_);
        return secondView_->attached(reinterpret_cast<void*>(uintptr_t(parentWindow)),
                                     kPlatformTypeX11EmbedWindowID) == kResultOk;
    }
    void terminateWithSecondEditorOpen() override
    {
        if (terminated_)
            return;
        // Remembered so that the destructor neither terminates again nor deactivates a terminated
        // component, and lets the second view go after everything else has ended. A controller
        // that is the same object as the component is terminated once, through the component.
        terminated_ = true;
        if (split_)
            controller_->terminate();
        component_->terminate();
    }

    // Declared first and so destroyed last: it keeps the module loaded and the host context alive
    // until the rest of the instance is gone.
    std::shared_ptr<Vst3Format> format_;
    ComponentHandler handler_;
    PlugFrame frame_;
    IPlugView* view_ = nullptr;
    IPlugView* secondView_ = nullptr;
    bool terminated_ = false;
    IComponent* component_ = nullptr;
    IAudioProcessor* processor_ = nullptr;
    IEditController* controller_ = nullptr;
    IConnectionPoint* componentConnection_ = nullptr;
    IConnectionPoint* controllerConnection_ = nullptr;
    // True when the controller is an object of its own, which then needs its own initialize and
    // terminate.
    bool split_ = false;
    ParamID programParam_ = 0;
    int32 programSteps_ = -1;
    int32 processMode_ = kRealtime;
    bool active_ = false;
    bool processing_ = false;
    double sampleRate_ = 44100.0;
    int64 steadyTime_ = 0;
    int64 songFrames_ = 0;  // the song plays from its start at each activation
    ParameterChanges changes_;
    EventList events_;
    std::vector<AudioBusBuffers> inputs_;
    std::vector<std::array<float*, 2>> inputPointers_;
    std::vector<std::vector<float>> inputSamples_;
};

// Owns the factory and keeps the module loaded. It must itself be held by a shared_ptr, as
// openVst3 does, because create passes shared_from_this to each instance.
class Vst3Format final : public Format, public std::enable_shared_from_this<Vst3Format> {
public:
    Vst3Format(std::shared_ptr<Module> module, IPluginFactory* factory) : module_(std::move(module)), factory_(factory)
    {
        // IPluginFactory3 is optional. Where it exists the factory gets the host context before a
        // class is created from it.
        if (auto* factory3 = query<IPluginFactory3>(factory_)) {
            factory3->setHostContext(&hostApplication_);
            factory3->release();
        }
    }

    // The host context of the factory and of every instance; outlives them all.
    HostApplication* hostApplication() { return &hostApplication_; }
    ~Vst3Format() override
    {
        // The factory is released while its code is still active, then ModuleExit balances the
        // ModuleEntry of openVst3. The module itself is unloaded after this body, when module_ is
        // destroyed. No instance is left by then, as each one holds a reference to this object.
        factory_->release();
        if (auto exit = reinterpret_cast<ModuleExitFn>(module_->symbol("ModuleExit")))
            exit();
    }

    std::vector<PluginInfo> plugins() override
    {
        std::vector<PluginInfo> out;
        PFactoryInfo factoryInfo{};
        factory_->getFactoryInfo(&factoryInfo);
        const int32 count = factory_->countClasses();
        for (int32 i = 0; i < count; ++i) {
            PClassInfo info{};
            // A factory also lists classes that are not plug-ins, such as separate controllers.
            // create skips the same ones, which keeps its index in line with this list.
            if (factory_->getClassInfo(i, &info) != kResultOk || std::strcmp(info.category, kAudioEffectClass) != 0)
                continue;
            out.push_back({uidText(info.cid), info.name, factoryInfo.vendor});
        }
        return out;
    }

    std::unique_ptr<Instance> create(size_t index) override
    {
        size_t seen = 0;
        const int32 count = factory_->countClasses();
        for (int32 i = 0; i < count; ++i) {
            PClassInfo info{};
            if (factory_->getClassInfo(i, &info) != kResultOk || std::strcmp(info.category, kAudioEffectClass) != 0)
                continue;
            // Counts matching classes, not factory entries: with an effect, a controller and
            // another effect, index 1 picks the third entry.
            if (seen++ != index)
                continue;
            auto instance = std::make_unique<Vst3Instance>(shared_from_this(), factory_, info.cid);
            // A half-built instance is destroyed here, and its destructor releases what the
            // constructor had obtained.
            return instance->ok() ? std::move(instance) : nullptr;
        }
        return nullptr;
    }

private:
    std::shared_ptr<Module> module_;
    IPluginFactory* factory_;
    HostApplication hostApplication_;
};

// Builds the plug-in in steps: component, processor, controller, handler, connection, first state.
// A step that fails returns early and leaves the later pointers null for ok() to find.
Vst3Instance::Vst3Instance(std::shared_ptr<Vst3Format> format, IPluginFactory* factory, const char* cid)
    : format_(std::move(format))
{
    HostApplication* host = format_->hostApplication();
    void* object = nullptr;
    if (factory->createInstance(cid, IComponent::iid.bytes, &object) != kResultOk || !object)
        return;
    component_ = static_cast<IComponent*>(object);
    if (component_->initialize(host) != kResultOk)
        return;
    processor_ = query<IAudioProcessor>(component_);
    TUID controllerId{};
    // A component that names a controller class has its controller in a separate object, made by
    // the factory. Otherwise the component itself is asked for the controller interface.
    if (component_->getControllerClassId(controllerId) == kResultOk) {
        object = nullptr;
        if (factory->createInstance(controllerId, IEditController::iid.bytes, &object) == kResultOk && object) {
            controller_ = static_cast<IEditController*>(object);
            split_ = true;
            if (controller_->initialize(host) != kResultOk) {
                // Released and set to null at once, so the destructor does not terminate a
                // controller that was not initialised.
                controller_->release();
                controller_ = nullptr;
                return;
            }
        }
    } else {
        controller_ = query<IEditController>(component_);
    }
    if (!controller_)
        return;
    controller_->setComponentHandler(&handler_);
    handler_.controller = controller_;
    if (split_) {
        // Both sides must offer a connection point before either is connected. Each is told of the
        // other, as messages can go both ways.
        componentConnection_ = query<IConnectionPoint>(component_);
        controllerConnection_ = query<IConnectionPoint>(controller_);
        if (componentConnection_ && controllerConnection_) {
            componentConnection_->connect(controllerConnection_);
            controllerConnection_->connect(componentConnection_);
        }
        // Hands the component's initial state to the separate controller, so that both start from
        // the same values. The rewind is needed because writing left the position at the end.
        MemoryStream stream;
        if (component_->getState(&stream) == kResultOk) {
            stream.pos = 0;
            controller_->setComponentState(&stream);
        }
    }
}

// Undoes the constructor and activate: views, processing, connections, termination, and last the
// references. The flags and null tests let it run on an instance that was built only in part.
Vst3Instance::~Vst3Instance()
{
    closeEditor();
    auto releaseSecondView = [this] {
        if (secondView_) {
            secondView_->removed();
            secondView_->setFrame(nullptr);
            secondView_->release();
            secondView_ = nullptr;
        }
    };
    // A host that terminated with a view attached lets it go last.
    if (!terminated_)
        releaseSecondView();
    if (processing_)
        processor_->setProcessing(0);
    if (active_ && !terminated_)
        component_->setActive(0);
    // Disconnected before either side is terminated, so that neither keeps a pointer to a peer
    // that is going away.
    if (componentConnection_ && controllerConnection_) {
        componentConnection_->disconnect(controllerConnection_);
        controllerConnection_->disconnect(componentConnection_);
    }
    // Tested one by one, because a plug-in may offer the connection point on one side only and
    // that reference still has to go.
    if (componentConnection_)
        componentConnection_->release();
    if (controllerConnection_)
        controllerConnection_->release();
    if (controller_) {
        // handler_ is a member and dies with the instance, while a plug-in could hold the
        // controller longer, so its pointer is taken back.
        controller_->setComponentHandler(nullptr);
        if (split_ && !terminated_)
            controller_->terminate();
    }
    if (component_ && !terminated_)
        component_->terminate();
    // Does something only after terminateWithSecondEditorOpen; in the other case secondView_ is
    // already null. It runs before the controller that made the view is released.
    releaseSecondView();
    if (controller_)
        controller_->release();
    if (processor_)
        processor_->release();
    if (component_)
        component_->release();
}

} // namespace

std::shared_ptr<Format> openVst3(const std::string& path, std::string& error)
{
    // A bundle folder holds the module at Contents/x86_64-linux/<name>.so.
    std::string file = path;
    struct stat info{};
    if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        // For "/x/Foo.vst3/" the trailing slash is dropped, the last part is "Foo.vst3" and the
        // name becomes "Foo". A path without a slash works too: find_last_of gives npos, and
        // adding 1 wraps to 0. A name without the suffix is kept whole.
        std::string name = path;
        while (!name.empty() && name.back() == '/')
            name.pop_back();
        name = name.substr(name.find_last_of('/') + 1);
        name = name.substr(0, name.rfind(".vst3"));
        file = path + "/Contents/x86_64-linux/" + name + ".so";
    }
    std::shared_ptr<Module> module = Module::load(file, error);
    if (!module)
        return nullptr;
    auto entry = reinterpret_cast<ModuleEntryFn>(module->symbol("ModuleEntry"));
    auto getFactory = reinterpret_cast<GetPluginFactoryFn>(module->symbol("GetPluginFactory"));
    // ModuleExit is looked up before ModuleEntry is called, so a module that could not be shut
    // down again is not started.
    if (!entry || !getFactory || !module->symbol("ModuleExit")) {
        error = "missing ModuleEntry, ModuleExit or GetPluginFactory";
        return nullptr;
    }
    // The entry function takes the dlopen handle. After a refusal ModuleExit is not called, and
    // the module is unloaded on return.
    if (!entry(module->handle())) {
        error = "ModuleEntry refused";
        return nullptr;
    }
    IPluginFactory* factory = getFactory();
    if (!factory) {
        error = "GetPluginFactory returned null";
        // ModuleEntry has succeeded by now and no Vst3Format exists yet to balance it, so it is
        // done here.
        if (auto exit = reinterpret_cast<ModuleExitFn>(module->symbol("ModuleExit")))
            exit();
        return nullptr;
    }
    return std::make_shared<Vst3Format>(module, factory);
}

} // namespace AM_TestHost
