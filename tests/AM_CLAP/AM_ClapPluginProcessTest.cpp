// The CLAP adapter driven as a host drives it: the transport's fields reach
// the engine (the bar start among them); events of another event space than
// the core one are ignored, in the block and in a parameter flush alike; the
// remote-control pages a controller shows hold each module's parameters.

#include "AM_CLAP/AM_ClapExtensions.h"
#include "AM_CLAP/AM_ClapPlugin.h"
#include "AudioModulesFrame/AM_AudioManager.h"
#include "AudioModulesFrame/AM_EngineData.h"
#include "AudioModulesFrame/AM_PluginDescription.h"
#include "product/AM_PluginAdapterCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace AM_Clap;

constexpr std::uint32_t kFrames = 256;

// A host with no extensions: the plug-in's callbacks go nowhere.
Host makeHost()
{
    Host host{};
    host.clapVersion = kVersion;
    host.name = "block host";
    host.vendor = host.url = host.version = "";
    host.getExtension = [](const Host*, const char*) -> const void* { return nullptr; };
    host.requestRestart = [](const Host*) {};
    host.requestProcess = [](const Host*) {};
    host.requestCallback = [](const Host*) {};
    return host;
}

// The events of one block, in the host's sorted list.
struct EventList {
    std::vector<const EventHeader*> events;
    InputEvents list{this, &EventList::size, &EventList::get};
    static std::uint32_t size(const InputEvents* in)
    {
        return static_cast<std::uint32_t>(static_cast<const EventList*>(in->context)->events.size());
    }
    static const EventHeader* get(const InputEvents* in, std::uint32_t index)
    {
        return static_cast<const EventList*>(in->context)->events[index];
    }
};

class ClapBlocks : public ::testing::Test {
protected:
    void SetUp() override
    {
        static const PluginDescriptor descriptor{kVersion, "com.tarvo.Drumkrake", "Drumkrake", "", "", "", "", "",
                                                 "", nullptr};
        owner = new AM_ClapPlugin(&descriptor, &host, ::kDrumkrakePluginId);
        plugin = owner->record();
        ASSERT_TRUE(plugin->init(plugin));
        ASSERT_TRUE(plugin->activate(plugin, 48000.0, 1, kFrames));
        ASSERT_TRUE(plugin->startProcessing(plugin));
    }
    void TearDown() override
    {
        plugin->stopProcessing(plugin);
        plugin->deactivate(plugin);
        plugin->destroy(plugin);
    }
    // Renders `blocks` blocks (the events in the first) and answers the output's energy.
    double render(const std::vector<const EventHeader*>& events, const EventTransport* transport = nullptr,
                  int blocks = 8)
    {
        double energy = 0.0;
        for (int b = 0; b < blocks; ++b) {
            std::vector<float> left(kFrames), right(kFrames);
            float* channels[2] = {left.data(), right.data()};
            AudioBuffer output{channels, nullptr, 2, 0, 0};
            EventList in;
            if (b == 0)
                in.events = events;
            Process process{};
            process.steadyTime = -1;
            process.framesCount = kFrames;
            process.transport = transport;
            process.audioOutputs = &output;
            process.audioOutputsCount = 1;
            process.inEvents = &in.list;
            EXPECT_EQ(plugin->process(plugin, &process), kProcessContinue);
            for (std::uint32_t i = 0; i < kFrames; ++i)
                energy += double(left[i]) * left[i] + double(right[i]) * right[i];
        }
        return energy;
    }
    const PluginParams& params() const
    {
        return *static_cast<const PluginParams*>(plugin->getExtension(plugin, kExtParams));
    }

    Host host = makeHost();
    AM_ClapPlugin* owner = nullptr;
    const Plugin* plugin = nullptr;
};

TEST_F(ClapBlocks, TheTransportsFieldsReachTheEngine)
{
    struct Case {
        double position;
        double barStart;
        std::uint16_t numerator;
        std::uint16_t denominator;
        float barLength;
    };
    const Case cases[] = {{9.0, 8.0, 4, 4, 4.0f}, {13.5, 12.0, 3, 4, 3.0f}, {7.25, 6.0, 6, 8, 3.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        EventTransport transport{};
        transport.header = {sizeof transport, 0, kCoreEventSpaceId, kEventTransport, 0};
        transport.flags = kTransportHasTempo | kTransportHasBeatsTimeline | kTransportHasTimeSignature |
                          kTransportIsPlaying;
        transport.tempo = 96.0;
        transport.songPosBeats = BeatTime(c.position * double(kBeatTimeFactor));
        transport.barStart = BeatTime(c.barStart * double(kBeatTimeFactor));
        transport.timeSignatureNumerator = c.numerator;
        transport.timeSignatureDenominator = c.denominator;
        render({}, &transport, 1);
        const EngineData& engine = *owner->core()->engine().getEngineData();
        EXPECT_DOUBLE_EQ(engine.tempo, 96.0);
        EXPECT_FLOAT_EQ(engine.barLength, c.barLength);
        EXPECT_EQ(engine.hostPlaying, 1);
        EXPECT_FLOAT_EQ(engine.barStart, float(c.barStart));
        EXPECT_NEAR(engine.songPosition, c.position, 0.1);
        // Stopped: the next start reads the position again.
        transport.flags &= ~kTransportIsPlaying;
        render({}, &transport, 1);
    }
}

TEST_F(ClapBlocks, EventsOfAnotherEventSpaceAreIgnored)
{
    ParamInfo info{};
    ASSERT_TRUE(params().getInfo(plugin, 0, &info));
    double before = 0.0;
    ASSERT_TRUE(params().getValue(plugin, info.id, &before));
    const double wanted = before == info.maxValue ? info.minValue : info.maxValue;

    for (const std::uint16_t space : {std::uint16_t(1), std::uint16_t(0x7FFF)}) {
        SCOPED_TRACE(space);
        EventNote note{};
        note.header = {sizeof note, 0, space, kEventNoteOn, 0};
        note.noteId = -1;
        note.key = 60;
        note.velocity = 1.0;
        EventMidi midi{};
        midi.header = {sizeof midi, 0, space, kEventMidi, 0};
        midi.data[0] = 0x90;
        midi.data[1] = 64;
        midi.data[2] = 127;
        EventParamValue change{};
        change.header = {sizeof change, 0, space, kEventParamValue, 0};
        change.paramId = info.id;
        change.value = wanted;
        EXPECT_EQ(render({&note.header, &midi.header, &change.header}), 0.0);
        // The flush outside a block reads the same list the same way.
        EventList flushed;
        flushed.events = {&change.header};
        params().flush(plugin, &flushed.list, nullptr);
        render({}, nullptr, 1);
        double now = 0.0;
        ASSERT_TRUE(params().getValue(plugin, info.id, &now));
        EXPECT_EQ(now, before);
    }

    // The same events in the core space: the notes sound and the value moves.
    EventNote note{};
    note.header = {sizeof note, 0, kCoreEventSpaceId, kEventNoteOn, 0};
    note.noteId = -1;
    note.key = 60;
    note.velocity = 1.0;
    EXPECT_GT(render({&note.header}), 0.0);
    EventParamValue change{};
    change.header = {sizeof change, 0, kCoreEventSpaceId, kEventParamValue, 0};
    change.paramId = info.id;
    change.value = wanted;
    render({&change.header}, nullptr, 1);
    double now = 0.0;
    ASSERT_TRUE(params().getValue(plugin, info.id, &now));
    EXPECT_EQ(now, wanted);
}

// A page per module, in the order of the parameters, with the module's name
// and its first eight parameters: each an id the parameter list gives, of
// that module.
TEST_F(ClapBlocks, RemoteControlPagesHoldEachModulesFirstParameters)
{
    const auto* remote = static_cast<const PluginRemoteControls*>(plugin->getExtension(plugin, kExtRemoteControls));
    ASSERT_NE(remote, nullptr);
    EXPECT_EQ(plugin->getExtension(plugin, kExtRemoteControlsCompat), remote);
    // The list stands each module's parameters together, so a parameter's
    // place in it is not its id.
    const std::uint32_t total = params().count(plugin);
    std::vector<std::string> modules(total); // each parameter's, by id
    for (std::uint32_t index = 0; index < total; ++index) {
        ParamInfo info{};
        ASSERT_TRUE(params().getInfo(plugin, index, &info));
        ASSERT_LT(info.id, total);
        modules[info.id] = info.module;
    }
    std::vector<std::string> pageOrder;
    for (const std::string& module : modules)
        if (std::find(pageOrder.begin(), pageOrder.end(), module) == pageOrder.end())
            pageOrder.push_back(module);

    const std::uint32_t count = remote->count(plugin);
    ASSERT_EQ(count, pageOrder.size());
    for (std::uint32_t p = 0; p < count; ++p) {
        RemoteControlsPage page{};
        ASSERT_TRUE(remote->get(plugin, p, &page));
        SCOPED_TRACE(page.pageName);
        EXPECT_EQ(page.pageId, p);
        EXPECT_STREQ(page.sectionName, "Modules");
        EXPECT_EQ(page.pageName, pageOrder[p]);
        EXPECT_FALSE(page.isForPreset);
        std::vector<Id> expected;
        for (std::uint32_t id = 0; id < modules.size() && expected.size() < kRemoteControlsCount; ++id)
            if (modules[id] == pageOrder[p])
                expected.push_back(id);
        expected.resize(kRemoteControlsCount, kInvalidId);
        EXPECT_EQ(std::vector<Id>(std::begin(page.paramIds), std::end(page.paramIds)), expected);
    }
    RemoteControlsPage beyond{};
    EXPECT_FALSE(remote->get(plugin, count, &beyond));
}

} // namespace
