// The instrument's CLAP side beyond the shared host cases: wildcard and MIDI
// note events, 0-frame blocks, deferred main-thread work asked for with
// request_callback when the host renders offline with no editor, and the
// note names. A small raw
// host drives the module's clap_entry so that each host call is visible.

#include "AM_CLAP/AM_ClapAbi.h"
#include "AM_CLAP/AM_ClapExtensions.h"
#include "integration/AM_TestHost.h"
#include "support/AM_TestSupport.h"

#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace AM_Clap;

union AnyEvent {
    EventHeader header;
    EventNote note;
    EventMidi midi;
    EventParamValue param;
};

// One instance of the module's instrument with a host that records its calls.
class RawClap {
public:
    explicit RawClap(bool offline = false)
    {
        std::string error;
        module_ = AM_TestHost::Module::load(std::string(AM_DRUMKRAKE_DIR) + "/Drumkrake.clap", error);
        if (!module_)
            return;
        entry_ = static_cast<const PluginEntry*>(module_->symbol("clap_entry"));
        if (entry_ == nullptr || !entry_->init(module_->path().c_str()))
            return;
        host_.clapVersion = kVersion;
        host_.hostData = this;
        host_.name = "raw host";
        host_.vendor = host_.url = host_.version = "";
        host_.getExtension = [](const Host*, const char*) -> const void* { return nullptr; };
        host_.requestRestart = [](const Host*) {};
        host_.requestProcess = [](const Host*) {};
        host_.requestCallback = [](const Host* h) { ++static_cast<RawClap*>(h->hostData)->callbackRequests; };
        const auto* factory = static_cast<const PluginFactory*>(entry_->getFactory(kPluginFactoryId));
        plugin_ = factory->createPlugin(factory, &host_, "com.tarvo.Drumkrake");
        if (plugin_ == nullptr || !plugin_->init(plugin_))
            return;
        params_ = static_cast<const PluginParams*>(plugin_->getExtension(plugin_, kExtParams));
        if (offline)
            static_cast<const PluginRender*>(plugin_->getExtension(plugin_, kExtRender))->set(plugin_, kRenderOffline);
        ready_ = plugin_->activate(plugin_, 48000.0, 1, 4096) && plugin_->startProcessing(plugin_);
    }
    ~RawClap()
    {
        if (plugin_ != nullptr) {
            if (ready_) {
                plugin_->stopProcessing(plugin_);
                plugin_->deactivate(plugin_);
            }
            plugin_->destroy(plugin_);
        }
        if (entry_ != nullptr)
            entry_->deinit();
    }
    bool ready() const { return ready_; }
    const Plugin* plugin() const { return plugin_; }
    const PluginParams* params() const { return params_; }

    void note(uint16_t type, int channel, int key, uint32_t time)
    {
        AnyEvent event{};
        event.note.header = {sizeof(EventNote), time, kCoreEventSpaceId, type, 0};
        event.note.noteId = -1;
        event.note.channel = int16_t(channel);
        event.note.key = int16_t(key);
        event.note.velocity = 0.9;
        events_.push_back(event);
    }
    void midi(uint8_t status, uint8_t first, uint8_t second, uint32_t time)
    {
        AnyEvent event{};
        event.midi.header = {sizeof(EventMidi), time, kCoreEventSpaceId, kEventMidi, 0};
        event.midi.data[0] = status;
        event.midi.data[1] = first;
        event.midi.data[2] = second;
        events_.push_back(event);
    }
    void param(Id id, double value)
    {
        AnyEvent event{};
        event.param.header = {sizeof(EventParamValue), 0, kCoreEventSpaceId, kEventParamValue, 0};
        event.param.paramId = id;
        event.param.value = value;
        events_.push_back(event);
    }

    // One block; frames may be 0 (then no buffers are given).
    bool process(uint32_t frames, float* left, float* right)
    {
        InputEvents in{this,
                       [](const InputEvents* list) {
                           return uint32_t(static_cast<RawClap*>(list->context)->events_.size());
                       },
                       [](const InputEvents* list, uint32_t index) -> const EventHeader* {
                           return &static_cast<RawClap*>(list->context)->events_[index].header;
                       }};
        OutputEvents out{nullptr, [](const OutputEvents*, const EventHeader*) { return true; }};
        float* channels[2] = {left, right};
        AudioBuffer output{frames > 0 ? channels : nullptr, nullptr, 2, 0, 0};
        Process process{-1, frames, nullptr, nullptr, &output, 0, 1, &in, &out};
        const bool ok = plugin_->process(plugin_, &process) != kProcessError;
        events_.clear();
        return ok;
    }

    int callbackRequests = 0;

private:
    std::shared_ptr<AM_TestHost::Module> module_;
    const PluginEntry* entry_ = nullptr;
    Host host_{};
    const Plugin* plugin_ = nullptr;
    const PluginParams* params_ = nullptr;
    bool ready_ = false;
    std::vector<AnyEvent> events_;
};

struct Stereo {
    std::vector<float> left = std::vector<float>(24000, 0.0f);
    std::vector<float> right = std::vector<float>(24000, 0.0f);
};

// Renders 24000 frames in blocks of 480, calling `events` before each block
// with the block's first frame.
template <typename Events>
bool render(RawClap& clap, Stereo& out, Events events)
{
    for (uint32_t at = 0; at < out.left.size(); at += 480) {
        events(at);
        if (!clap.process(480, out.left.data() + at, out.right.data() + at))
            return false;
    }
    return true;
}

TEST(InstrumentClap, WildcardAndMidiNoteOffsReleaseLikeTheirExactForm)
{
    // Three keys held on channels 0 and 1, released at frame 4800 by one event form each.
    struct Case {
        const char* name;
        void (*release)(RawClap&);
    };
    const Case cases[] = {
        {"exact", [](RawClap& c) {
             c.note(kEventNoteOff, 0, 40, 0);
             c.note(kEventNoteOff, 0, 47, 0);
             c.note(kEventNoteOff, 1, 52, 0);
         }},
        {"any key", [](RawClap& c) {
             c.note(kEventNoteOff, 0, -1, 0);
             c.note(kEventNoteOff, 1, -1, 0);
         }},
        {"any channel and key", [](RawClap& c) { c.note(kEventNoteOff, -1, -1, 0); }},
        {"choke, any channel", [](RawClap& c) {
             c.note(kEventNoteChoke, -1, 40, 0);
             c.note(kEventNoteChoke, -1, 47, 0);
             c.note(kEventNoteChoke, -1, 52, 0);
         }},
        {"MIDI", [](RawClap& c) {
             c.midi(0x80, 40, 0, 0);
             c.midi(0x90, 47, 0, 0);
             c.midi(0x81, 52, 64, 0);
         }},
    };
    Stereo reference;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawClap clap;
        ASSERT_TRUE(clap.ready());
        Stereo out;
        ASSERT_TRUE(render(clap, out, [&](uint32_t at) {
            if (at == 0) {
                clap.note(kEventNoteOn, 0, 40, 0);
                clap.note(kEventNoteOn, 0, 47, 0);
                clap.note(kEventNoteOn, 1, 52, 0);
            } else if (at == 4800) {
                c.release(clap);
            }
        }));
        if (&c == &cases[0]) {
            reference = out;
            continue;
        }
        EXPECT_EQ(out.left, reference.left);
        EXPECT_EQ(out.right, reference.right);
    }
    // The release changed the sound (the cases above are not all silent or all held).
    RawClap held;
    ASSERT_TRUE(held.ready());
    Stereo sustained;
    ASSERT_TRUE(render(held, sustained, [&](uint32_t at) {
        if (at == 0) {
            held.note(kEventNoteOn, 0, 40, 0);
            held.note(kEventNoteOn, 0, 47, 0);
            held.note(kEventNoteOn, 1, 52, 0);
        }
    }));
    EXPECT_NE(sustained.left, reference.left);
}

TEST(InstrumentClap, ZeroFrameBlockAppliesParametersAndKeepsNotesForTheNextBlock)
{
    RawClap clap;
    ASSERT_TRUE(clap.ready());
    // A continuous parameter with room above its default.
    ParamInfo info{};
    Id id = kInvalidId;
    for (uint32_t i = 0; i < clap.params()->count(clap.plugin()) && id == kInvalidId; ++i)
        if (clap.params()->getInfo(clap.plugin(), i, &info) && !(info.flags & kParamIsStepped) &&
            info.maxValue > info.defaultValue)
            id = info.id;
    ASSERT_NE(id, kInvalidId);
    clap.param(id, info.maxValue);
    clap.note(kEventNoteOn, 0, 45, 0);
    ASSERT_TRUE(clap.process(0, nullptr, nullptr));
    double value = 0.0;
    ASSERT_TRUE(clap.params()->getValue(clap.plugin(), id, &value));
    EXPECT_DOUBLE_EQ(value, info.maxValue);
    // The note given with the empty block sounds in the next one.
    std::vector<float> left(4800), right(4800);
    ASSERT_TRUE(clap.process(4800, left.data(), right.data()));
    float peak = 0.0f;
    for (float sample : left)
        peak = std::max(peak, std::fabs(sample));
    EXPECT_GT(peak, 1e-3f);
}

TEST(InstrumentClap, OfflineRenderAsksForTheMainThreadWithoutAnEditor)
{
    RawClap clap(true);
    ASSERT_TRUE(clap.ready());
    std::vector<float> left(512), right(512);
    // The first offline block records the timer tick for the main thread.
    ASSERT_TRUE(clap.process(512, left.data(), right.data()));
    EXPECT_EQ(clap.callbackRequests, 1);
    ASSERT_TRUE(clap.process(512, left.data(), right.data()));
    EXPECT_EQ(clap.callbackRequests, 1) << "asked once until the callback came";
    clap.plugin()->onMainThread(clap.plugin());
    ASSERT_TRUE(clap.process(512, left.data(), right.data()));
    EXPECT_EQ(clap.callbackRequests, 1) << "the callback carried the work out";
    // A realtime render has nothing for the main thread after its blocks.
    RawClap realtime;
    ASSERT_TRUE(realtime.ready());
    ASSERT_TRUE(realtime.process(512, left.data(), right.data()));
    EXPECT_EQ(realtime.callbackRequests, 0);
}

// A second activate without a deactivate is the host's fault: the instance
// stays usable and the main thread's tick writes one line about it.
TEST(InstrumentClap, ActivationTwiceIsLoggedOnceByTheMainThread)
{
    RawClap clap;
    ASSERT_TRUE(clap.ready());
    EXPECT_TRUE(clap.plugin()->activate(clap.plugin(), 48000.0, 1, 4096));
    EXPECT_TRUE(clap.plugin()->activate(clap.plugin(), 48000.0, 1, 4096));
    std::vector<float> left(256), right(256);
    EXPECT_TRUE(clap.process(256, left.data(), right.data()));
    testing::internal::CaptureStderr();
    clap.plugin()->onMainThread(clap.plugin());
    clap.plugin()->onMainThread(clap.plugin());
    const std::string log = testing::internal::GetCapturedStderr();
    std::size_t lines = 0;
    for (std::size_t at = log.find("activated the instance while it was active"); at != std::string::npos;
         at = log.find("activated the instance while it was active", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << log;
}

// Hosts built on the CLAP helper classes read the plug-in's timer-support
// extension only after init returned and abort on a timer registered
// before; the test host refuses one and says so. The instance asks for its
// timer later, and a host turn (the main-thread callback init asked for)
// still carries the tick.
TEST(InstrumentClap, TheTimerWaitsUntilInitHasReturned)
{
    std::string error;
    auto format = AM_TestHost::Format::open(AM_TestHost::Kind::Clap, std::string(AM_DRUMKRAKE_DIR) + "/Drumkrake.clap",
                                            error);
    ASSERT_TRUE(format) << error;
    std::unique_ptr<AM_TestHost::Instance> instance = format->create(0);
    ASSERT_TRUE(instance);
    instance->idle();
    for (const std::string& message : instance->hostMessages())
        EXPECT_EQ(message.find("before init returned"), std::string::npos) << message;
    ASSERT_TRUE(instance->activate(48000.0, 256));
    std::vector<float> left(256), right(256);
    EXPECT_TRUE(instance->process(256, left.data(), right.data()));
    instance->idle();
    instance->deactivate();
}

// A MIDI program change in a real-time block, rendered on the host's audio
// thread: the program loads at the next main-thread turn, and the host's
// main-thread-only calls (params rescan, state mark_dirty) come on that turn,
// once, and never on the audio thread (the test host logs any that does).
TEST(InstrumentClap, AProgramChangeIsToldToTheHostOnItsMainThreadOnly)
{
    std::string error;
    auto format = AM_TestHost::Format::open(AM_TestHost::Kind::Clap, std::string(AM_DRUMKRAKE_DIR) + "/Drumkrake.clap",
                                            error);
    ASSERT_TRUE(format) << error;
    {
        std::unique_ptr<AM_TestHost::Instance> writer = format->create(0);
        ASSERT_TRUE(writer);
        std::string state;
        ASSERT_TRUE(writer->saveState(state));
        const boost::filesystem::path folder =
            boost::filesystem::path(AM_Test::tempHome()) / ".tarvo/Drumkrake/UserPresets/Drumkrake/MIDI Programs";
        boost::filesystem::create_directories(folder);
        ASSERT_TRUE(AM_Test::writeFile((folder / "a program.z2o").string(), state));
    }
    std::unique_ptr<AM_TestHost::Instance> instance = format->create(0);
    ASSERT_TRUE(instance);
    instance->idle();
    ASSERT_TRUE(instance->activate(48000.0, 256));
    const std::size_t rereadsBefore = instance->hostRereads().size();
    std::vector<float> left(256), right(256);
    std::thread audio([&] {
        instance->queueProgramChange(0, 0);
        EXPECT_TRUE(instance->process(256, left.data(), right.data()));
        EXPECT_TRUE(instance->process(256, left.data(), right.data()));
    });
    audio.join();
    EXPECT_EQ(instance->hostRereads().size(), rereadsBefore) << "nothing is told before the main-thread turn";
    instance->idle();
    // Once: the load's two notices (the preset name, then the load) make one
    // rescan (regression: each made its own).
    const std::vector<std::string> rereads = instance->hostRereads();
    EXPECT_EQ(std::vector<std::string>(rereads.begin() + static_cast<std::ptrdiff_t>(rereadsBefore), rereads.end()),
              std::vector<std::string>{"rescan 3"})
        << "the program load is told at the main-thread turn, once";
    for (const std::string& message : instance->hostMessages())
        EXPECT_EQ(message.find("off the main thread"), std::string::npos) << message;
    instance->deactivate();
}

// An oversized state was refused with "a CLAP state of u bytes refused (at
// most u)" on standard error only: the format engine took no %llu, and the
// host's log heard nothing.
TEST(InstrumentClap, AnOversizedStateIsRefusedWithItsFiguresInTheHostsLog)
{
    std::string error;
    auto format = AM_TestHost::Format::open(AM_TestHost::Kind::Clap, std::string(AM_DRUMKRAKE_DIR) + "/Drumkrake.clap",
                                            error);
    ASSERT_TRUE(format) << error;
    std::unique_ptr<AM_TestHost::Instance> instance = format->create(0);
    ASSERT_TRUE(instance);
    std::string state;
    ASSERT_TRUE(instance->saveState(state));
    std::string oversized = state;
    oversized.resize((std::size_t{16} << 20) + 1, '\n');
    testing::internal::CaptureStderr();
    EXPECT_FALSE(instance->loadState(oversized));
    const std::string log = testing::internal::GetCapturedStderr();
    const std::string refusal = "a CLAP state of more than 16777216 bytes refused (at most 16777216)";
    EXPECT_NE(log.find("AM_PluginAdapterCore: " + refusal + "\n"), std::string::npos) << log;
    const std::vector<std::string> messages = instance->hostMessages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), "state: " + refusal), messages.end());
    EXPECT_TRUE(instance->loadState(state)) << "the instance stays usable";
}

} // namespace

// The note names are the keys of the factory mapping: each key a shipped
// factory preset is made for (its usage's "MIDI note N") has one name, on
// every port and channel, and no other key is named.
TEST(InstrumentClap, NoteNamesNameTheKeysOfTheFactoryPresets)
{
    std::set<int> presetKeys;
    const boost::filesystem::path folder = boost::filesystem::path(AM_TEST_DATA_DIR) / ".." / ".." / "presets/factory";
    for (const boost::filesystem::directory_entry& entry : boost::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".z2o")
            continue;
        const std::string text = AM_Test::readFile(entry.path().string());
        const std::size_t at = text.find("MIDI note ");
        ASSERT_NE(at, std::string::npos) << entry.path();
        presetKeys.insert(std::atoi(text.c_str() + at + 10));
    }
    ASSERT_GE(presetKeys.size(), 10u);

    RawClap clap;
    ASSERT_TRUE(clap.ready());
    const auto* names = static_cast<const PluginNoteName*>(clap.plugin()->getExtension(clap.plugin(), kExtNoteName));
    ASSERT_NE(names, nullptr);
    std::map<int, std::string> named;
    const uint32_t count = names->count(clap.plugin());
    for (uint32_t i = 0; i < count; ++i) {
        NoteName name{};
        ASSERT_TRUE(names->get(clap.plugin(), i, &name));
        SCOPED_TRACE(name.name);
        EXPECT_EQ(name.port, -1);
        EXPECT_EQ(name.channel, -1);
        EXPECT_GT(std::strlen(name.name), 0u);
        EXPECT_TRUE(named.emplace(name.key, name.name).second) << "key " << name.key << " named twice";
    }
    NoteName beyond{};
    EXPECT_FALSE(names->get(clap.plugin(), count, &beyond));
    std::set<int> namedKeys;
    for (const auto& [key, name] : named)
        namedKeys.insert(key);
    EXPECT_EQ(namedKeys, presetKeys);
    EXPECT_EQ(named[36], "Kick");
    EXPECT_EQ(named[38], "Snare");
    EXPECT_EQ(named[42], "Closed Hi-Hat");
}
