#include "AudioModulesFrame/AM_SimpleVoiceMixer.h"

#include "AM_EngineTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

using namespace AM_EngineTest;

// A master mixer and a slave linked with offset 1, both reading channel 2 (the
// slave channel 3) and writing the pair 0/1. The VCA source is row 5 (sub-list
// entry 0), a modulation source row 6; row 0 is the empty "none" source.
struct MixerRig : testing::Test {
    static constexpr int kVcaRow = 5;
    static constexpr int kSourceRow = 6;

    TestEngine engine;
    TestOwner owner{&engine.data};
    std::unique_ptr<AM_CircuitObject> root = std::make_unique<AM_CircuitObject>(&owner, "crc: Circuit", 8);
    AM_SimpleVoiceMixer* master = new AM_SimpleVoiceMixer(&owner, "VCA1: VoiceMix1");
    AM_SimpleVoiceMixer* slave = new AM_SimpleVoiceMixer(&owner, "VCA2: VoiceMix2");
    std::unique_ptr<BuiltTree> built;
    int32_t subList[1] = {kVcaRow};

    void SetUp() override
    {
        slave->linkMixer(1, master);
        for (AM_SimpleVoiceMixer* mixer : {master, slave}) {
            mixer->setChannels(2, 0);
            ASSERT_TRUE(root->add(mixer));
        }
        built = std::make_unique<BuiltTree>(root.get(), engine, nullptr, nullptr, 1);
        owner.buildCatalogue(root.get());
        engine.data.subListMap = subList;
        engine.data.modSourceCount = 1;
        setVca(1.0f, true);
        engine.fillChannel(2, 1.0f);
        engine.fillChannel(3, 1.0f);
    }

    void set(AM_SimpleVoiceMixer* mixer, const char* code, float value)
    {
        owner.setParameterValue(owner.indexOf(mixer, code), false, value);
    }
    void setVca(float value, bool active)
    {
        std::fill_n(engine.row(kVcaRow), 16, value);
        engine.busActive[kVcaRow] = active ? 1 : 0;
    }
    CircuitChainEntry entryOf(AM_SimpleVoiceMixer* mixer, int32_t flags = CircuitChainEntry::kEnabled)
    {
        CircuitChainEntry entry;
        entry.member = mixer;
        entry.voiceData = mixer->getVoiceData();
        entry.globalData = mixer->getGlobalData();
        entry.inputChannel = 2;
        entry.flags = flags;
        return entry;
    }
    // One call; the output pair is cleared and the inputs refilled first.
    CircuitChainEntry mix(AM_SimpleVoiceMixer* mixer, int first = 0, int count = 4,
                          int32_t flags = CircuitChainEntry::kEnabled)
    {
        engine.fillChannel(0, 0.0f);
        engine.fillChannel(1, 0.0f);
        engine.fillChannel(2, 1.0f);
        engine.fillChannel(3, 1.0f);
        CircuitChainEntry entry = entryOf(mixer, flags);
        AM_SimpleVoiceMixer::mixVoice(&first, &count, &entry, &engine.data);
        return entry;
    }
    void gateEvent(AM_SimpleVoiceMixer* mixer, int kind)
    {
        int voice = 0;
        float value = 1.0f;
        float pitch = 60.0f;
        mixer->putGateEvent(&voice, &kind, &value, &pitch, &engine.data);
    }
};

using SimpleVoiceMixer = MixerRig;

TEST_F(SimpleVoiceMixer, DefinitionAndLayout)
{
    EXPECT_EQ(master->getDataSize(), 52);
    EXPECT_EQ(master->getVoiceDataSize(), 92);
    EXPECT_EQ(master->getParameterCount(), 9);
    EXPECT_EQ(master->getParameterValuePointer(9), nullptr);
    const FixedString32* names = nullptr;
    ASSERT_EQ(master->getParameterOptions(AM_SimpleVoiceMixer::kAttackSmooth, &names), 2);
    EXPECT_EQ(names[0].view(), "off");
    EXPECT_EQ(names[1].view(), "on");
    EXPECT_EQ(master->getParameterOptions(0, &names), 0);
    EXPECT_STREQ(master->getParameterInfo(AM_SimpleVoiceMixer::kVca)->shortName, "VCA");
    EXPECT_EQ(master->getParameterInfo(AM_SimpleVoiceMixer::kVca)->flags, 0x500010u);
    EXPECT_TRUE(master->isMaster());
    EXPECT_FALSE(slave->isMaster());
    EXPECT_EQ(slave->getMasterGlobalData(), master->getGlobalData());
    EXPECT_EQ(slave->getMixerData()->linkOffset, 1);

    // Integer fields are rounded half away from zero on their way in.
    set(master, "Gate", -2.5f);
    EXPECT_EQ(master->getMixerData()->gate, -3);
    set(master, "Gate", 2.5f);
    EXPECT_EQ(master->getMixerData()->gate, 3);
}

TEST_F(SimpleVoiceMixer, EqualPowerPan)
{
    struct Case {
        const char* name;
        bool mixMode;
        float pan;
        int panSource;
        float panDepth;
        float source;
        float left;
        float right;
    };
    const float half = std::sqrt(0.5f);
    const Case cases[] = {
        {"centre", false, 0, 0, 0, 0, half, half},
        {"hard left", false, -100, 0, 0, 0, 1.0f, 0.0f},
        {"mix mode takes the depth as position", true, 0, 0, 100, 0, 0.0f, 1.0f},
        {"mix mode with a source", true, 0, kSourceRow, 50, 1.0f, 0.5f, std::sqrt(0.75f)},
        {"clamped beyond +100", false, 80, kSourceRow, 100, 1.0f, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        master->setMixMode(c.mixMode);
        master->initData(&engine.data);
        set(master, "Vol", 100.0f);
        set(master, "AttS", 0.0f);
        set(master, "Pan", c.pan);
        set(master, "PanSrc", static_cast<float>(c.panSource));
        set(master, "PanDpt", c.panDepth);
        std::fill_n(engine.row(kSourceRow), 16, c.source);
        mix(master);
        EXPECT_NEAR(engine.channel(0)[0], c.left, 1e-6f);
        EXPECT_NEAR(engine.channel(1)[0], c.right, 1e-6f);
        EXPECT_NEAR(engine.channel(0)[63], c.left, 1e-6f);
        EXPECT_EQ(engine.channel(2)[10], 0.0f);  // the input is consumed
    }
}

TEST_F(SimpleVoiceMixer, AttackSmoothingRampsTheFirst64Samples)
{
    set(master, "Vol", 100.0f);
    gateEvent(master, 1);
    mix(master);
    const float half = std::sqrt(0.5f);
    for (int n = 0; n < 64; ++n) {
        const float ramp = static_cast<float>(n + 1) / 64.0f;
        const float gain = half * ramp;                              // gains rise over the call
        const float level = std::min(1.0f, 0.25f * static_cast<float>(n + 1));  // level over 4 samples
        EXPECT_NEAR(engine.channel(0)[n], gain * level * ramp, 1e-6f) << n;
    }
    mix(master);
    EXPECT_NEAR(engine.channel(0)[0], half, 1e-6f);

    set(master, "AttS", 0.0f);
    gateEvent(master, 1);
    mix(master);
    EXPECT_NEAR(engine.channel(0)[0], half, 1e-6f);  // full gains and level at once
}

TEST_F(SimpleVoiceMixer, AVolumeWrittenMidNoteGlidesFromTheStandingGains)
{
    // A write between two calls of a sounding voice makes the next call's
    // plan anew: the voice keeps its gains and glides to the new targets over
    // that call (one chunk or a span of four), as under a standing plan; it
    // does not start again.
    const float half = std::sqrt(0.5f);
    for (const int chunks : {1, 4}) {
        SCOPED_TRACE(chunks);
        set(master, "Vol", 100.0f);
        set(master, "AttS", 0.0f);
        gateEvent(master, 1);
        mix(master);  // full gains at once
        set(master, "Vol", 50.0f);
        mix(master, 0, chunks);
        const float step = (0.5f * half - half) / static_cast<float>(16 * chunks);
        for (int n = 0; n < 16 * chunks; ++n)
            EXPECT_NEAR(engine.channel(0)[n], half + step * static_cast<float>(n + 1), 1e-6f) << n;
    }
}

TEST_F(SimpleVoiceMixer, SlaveTakesAttackSmoothingFromItsMaster)
{
    set(slave, "AttS", 0.0f);
    set(slave, "Vol", 100.0f);
    EXPECT_EQ(slave->getAttackSmoothing(), 1);
    mix(slave);
    const float first = std::sqrt(0.5f) / 64.0f * 0.25f / 64.0f;
    EXPECT_NEAR(engine.channel(0)[0], first, 1e-7f);
    set(master, "AttS", 0.0f);
    EXPECT_EQ(slave->getAttackSmoothing(), 0);
}

TEST_F(SimpleVoiceMixer, StealFadeEndsTheVoiceInTheSeventhCall)
{
    mix(master);  // past the reset request
    gateEvent(master, 2);
    const MixerVoiceData* block = master->getMixerVoice(0);
    for (int call = 1; call <= 7; ++call) {
        SCOPED_TRACE(call);
        const CircuitChainEntry entry = mix(master);
        EXPECT_EQ((entry.flags & CircuitChainEntry::kVoiceEnded) != 0, call == 7);
        // The square of a linear ramp from 1 to 0 over 28 frames.
        const float f = 1.0f - static_cast<float>(call) / 7.0f;
        EXPECT_NEAR(block->fadedVca[15], f * f, 1e-5f);
        const float f0 = 1.0f - (static_cast<float>(call - 1) * 16.0f + 1.0f) / 112.0f;
        EXPECT_NEAR(block->fadedVca[0], f0 * f0, 1e-5f);
    }
    EXPECT_NEAR(engine.channel(0)[63], 0.0f, 1e-6f);
}

TEST_F(SimpleVoiceMixer, VoiceEndedBitFollowsTheVcaAndTheLink)
{
    struct Case {
        const char* name;
        bool slaveMixer;
        bool incoming;
        bool vcaActive;
        bool ended;
    };
    const Case cases[] = {
        {"master, VCA active", false, false, true, false},
        {"master, VCA inactive: every call", false, false, false, true},
        {"master keeps an incoming bit", false, true, true, true},
        {"slave, VCA inactive, bit not set before", true, false, false, false},
        {"slave, VCA inactive, bit set before", true, true, false, true},
        {"slave clears an incoming bit while the VCA runs", true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AM_SimpleVoiceMixer* mixer = c.slaveMixer ? slave : master;
        setVca(1.0f, true);
        mix(mixer);
        setVca(1.0f, c.vcaActive);
        const int32_t flags = CircuitChainEntry::kEnabled | (c.incoming ? CircuitChainEntry::kVoiceEnded : 0);
        const CircuitChainEntry entry = mix(mixer, 0, 4, flags);
        EXPECT_EQ((entry.flags & CircuitChainEntry::kVoiceEnded) != 0, c.ended);
    }
}

TEST_F(SimpleVoiceMixer, ContinuedNoteLeavesTheVoiceBlock)
{
    mix(master);
    mix(master);
    MixerVoiceData before;
    std::memcpy(&before, master->getMixerVoice(0), sizeof(before));
    gateEvent(master, 3);
    EXPECT_EQ(std::memcmp(&before, master->getMixerVoice(0), sizeof(before)), 0);
    gateEvent(master, 1);
    EXPECT_EQ(master->getMixerVoice(0)->resetRequest, 1);
}

// A silent input leaves the output pair as it was, and the voice's gains,
// level and attack ramp move exactly as they do under a heard one: the next
// call mixes the same samples either way.
TEST_F(SimpleVoiceMixer, ASilentSpanMovesTheVoiceAsAHeardOne)
{
    struct Case {
        const char* name;
        int gateKind;      // before the span: 1 restart (attack ramp), 2 fade-out, 0 none
        float pan;         // set before the span (the gains glide to it)
        int modSource;
        int first;
        int count;
    };
    const Case cases[] = {
        {"attack ramp from a restart", 1, 0.0f, 0, 0, 4},
        {"gains gliding, a modulated level", 0, 60.0f, kSourceRow, 0, 4},
        {"a fade-out, part of a sub-block", 2, -30.0f, kSourceRow, 1, 2},
        {"one chunk, gains gliding, a modulated level", 0, 45.0f, kSourceRow, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        master->initData(&engine.data);
        set(master, "Vol", 80.0f);
        set(master, "ModDpt", 50.0f);
        set(master, "ModSrc", static_cast<float>(c.modSource));
        for (int k = 0; k < 16; ++k) {
            engine.row(kVcaRow)[k] = 0.1f + 0.05f * static_cast<float>(k);
            engine.row(kSourceRow)[k] = 0.3f - 0.07f * static_cast<float>(k);
        }
        mix(master);  // past the reset request
        if (c.gateKind != 0)
            gateEvent(master, c.gateKind);
        set(master, "Pan", c.pan);
        MixerVoiceData start;
        std::memcpy(&start, master->getMixerVoice(0), sizeof(start));

        // The span under a heard input, then the next call.
        mix(master, c.first, c.count);
        MixerVoiceData heard;
        std::memcpy(&heard, master->getMixerVoice(0), sizeof(heard));
        mix(master);
        std::vector<float> next(engine.channel(0), engine.channel(0) + 64);

        // The same span silent: nothing mixed, then the same next call.
        std::memcpy(master->getMixerVoice(0), &start, sizeof(start));
        engine.fillChannel(0, 0.25f);
        engine.fillChannel(2, 0.0f);
        CircuitChainEntry entry = entryOf(master);
        int first = c.first;
        int count = c.count;
        AM_SimpleVoiceMixer::mixVoice(&first, &count, &entry, &engine.data);
        for (int n = 0; n < 64; ++n) {
            ASSERT_EQ(engine.channel(0)[n], 0.25f) << n;
            ASSERT_EQ(engine.channel(2)[n], 0.0f) << n;
        }
        EXPECT_EQ(std::memcmp(master->getMixerVoice(0), &heard, sizeof(heard)), 0);
        mix(master);
        EXPECT_EQ(std::memcmp(engine.channel(0), next.data(), sizeof(float) * 64), 0);
    }
}

// One heard sample anywhere in a span makes it heard: it is mixed into the
// pair and cleared from the input.
TEST_F(SimpleVoiceMixer, OneHeardSampleAnywhereInTheSpanIsMixed)
{
    const std::pair<int, int> spans[] = {{0, 1}, {3, 1}, {0, 4}, {1, 2}};
    for (const auto& [first, count] : spans) {
        for (int n = 16 * first; n < 16 * (first + count); ++n) {
            SCOPED_TRACE(testing::Message() << "span " << first << "+" << count << ", sample " << n);
            master->initData(&engine.data);
            mix(master);  // past the reset request
            engine.fillChannel(0, 0.0f);
            engine.fillChannel(1, 0.0f);
            engine.fillChannel(2, 0.0f);
            engine.channel(2)[n] = 0.5f;
            CircuitChainEntry entry = entryOf(master);
            int start = first;
            int chunks = count;
            AM_SimpleVoiceMixer::mixVoice(&start, &chunks, &entry, &engine.data);
            EXPECT_NE(engine.channel(0)[n], 0.0f);
            EXPECT_NE(engine.channel(1)[n], 0.0f);
            EXPECT_EQ(engine.channel(2)[n], 0.0f);
        }
    }
}

// With the gains at their targets (attack smoothing off) and no fade, a
// sub-block mixed as four one-chunk calls gives the bits of one call over it:
// the one-chunk span takes the same operations as the general one.
TEST_F(SimpleVoiceMixer, OneChunkCallsMixAsOneSpan)
{
    set(master, "AttS", 0.0f);
    set(master, "Vol", 70.0f);
    set(master, "Pan", -35.0f);
    set(master, "ModDpt", 40.0f);
    set(master, "ModSrc", static_cast<float>(kSourceRow));
    for (int k = 0; k < 16; ++k) {
        engine.row(kVcaRow)[k] = 0.2f + 0.045f * static_cast<float>(k);
        engine.row(kSourceRow)[k] = 0.5f - 0.06f * static_cast<float>(k);
    }
    mix(master);  // the gains jump to their targets
    MixerVoiceData start;
    std::memcpy(&start, master->getMixerVoice(0), sizeof(start));
    const auto fillInput = [&] {
        for (int n = 0; n < 64; ++n)
            engine.channel(2)[n] = std::sin(0.3f * static_cast<float>(n)) * (n % 5 == 0 ? 0.0f : 1.0f);
        engine.fillChannel(0, 0.125f);
        engine.fillChannel(1, -0.25f);
    };

    fillInput();
    CircuitChainEntry entry = entryOf(master);
    int first = 0;
    int count = 4;
    AM_SimpleVoiceMixer::mixVoice(&first, &count, &entry, &engine.data);
    const std::vector<float> left(engine.channel(0), engine.channel(0) + 64);
    const std::vector<float> right(engine.channel(1), engine.channel(1) + 64);
    MixerVoiceData whole;
    std::memcpy(&whole, master->getMixerVoice(0), sizeof(whole));

    std::memcpy(master->getMixerVoice(0), &start, sizeof(start));
    fillInput();
    for (int chunk = 0; chunk < 4; ++chunk) {
        entry = entryOf(master);
        first = chunk;
        count = 1;
        AM_SimpleVoiceMixer::mixVoice(&first, &count, &entry, &engine.data);
    }
    EXPECT_EQ(std::memcmp(engine.channel(0), left.data(), sizeof(float) * 64), 0);
    EXPECT_EQ(std::memcmp(engine.channel(1), right.data(), sizeof(float) * 64), 0);
    for (int n = 0; n < 64; ++n)
        ASSERT_EQ(engine.channel(2)[n], 0.0f) << n;
    EXPECT_EQ(std::memcmp(master->getMixerVoice(0), &whole, sizeof(whole)), 0);
}

TEST_F(SimpleVoiceMixer, CallsBeyondOneSubBlockAreCut)
{
    // More than 4 frames would run past the 16 faded values and into the
    // next channel buffer: the call stops at the sub-block's end.
    struct Case {
        int first;
        int count;
        int consumedFrom;
    };
    for (const Case c : {Case{0, 6, 0}, Case{2, 4, 32}, Case{3, 100, 48}}) {
        SCOPED_TRACE(c.count);
        gateEvent(master, 2);
        mix(master, c.first, c.count);
        for (int n = 0; n < 64; ++n) {
            EXPECT_EQ(engine.channel(2)[n], n < c.consumedFrom ? 1.0f : 0.0f) << n;
            EXPECT_EQ(engine.channel(3)[n], 1.0f) << n;
        }
    }
}

TEST_F(SimpleVoiceMixer, CallsFollowTheRowsAndChannelsBetweenThem)
{
    // What a call takes from the parameters and the engine's tables must
    // follow them from one call to the next with no parameter written:
    // the pan source's values, the sub-list map and the channel buffers.
    set(master, "Vol", 100.0f);
    set(master, "AttS", 0.0f);
    set(master, "PanSrc", static_cast<float>(kSourceRow));
    set(master, "PanDpt", 100.0f);
    const auto heard = [&](float source) {
        std::fill_n(engine.row(kSourceRow), 16, source);
        gateEvent(master, 1);  // each call starts at its gains
        mix(master);
        return std::pair{engine.channel(0)[0], engine.channel(1)[0]};
    };
    EXPECT_EQ(heard(-1.0f), std::pair(1.0f, 0.0f));
    EXPECT_EQ(heard(1.0f), std::pair(0.0f, 1.0f));
    EXPECT_EQ(heard(-1.0f), std::pair(1.0f, 0.0f));

    // The VCA's sub-list entry moves to the source row (-1 there).
    subList[0] = kSourceRow;
    engine.busActive[kSourceRow] = 1;
    EXPECT_EQ(heard(-1.0f), std::pair(-1.0f, 0.0f));
    subList[0] = kVcaRow;

    // The channel buffers move: the call reads and writes the new ones.
    std::vector<float> moved(engine.channelStore.size(), 0.0f);
    float* const own = engine.data.channelBuffers;
    engine.fillChannel(0, 0.0f);
    engine.fillChannel(2, 0.0f);
    engine.data.channelBuffers = moved.data();
    EXPECT_EQ(heard(-1.0f), std::pair(1.0f, 0.0f));
    EXPECT_EQ(moved[2 * 64], 0.0f);  // the moved input is consumed
    engine.data.channelBuffers = own;
    EXPECT_EQ(engine.channel(0)[0], 0.0f);
}

TEST_F(SimpleVoiceMixer, EachEngineFieldACallDependsOnIsFollowed)
{
    // A call compares the engine's tables with those its derived values came
    // from, a few fields at once: each of them, changed alone between two
    // calls with no parameter written, must be seen (a field left out of the
    // compare would keep the old rows and channels).
    set(master, "Vol", 100.0f);
    set(master, "AttS", 0.0f);
    const float centre = std::sqrt(0.5f);
    std::vector<float> zeros(engine.busStore.size(), 0.0f);
    std::vector<int32_t> inactive(engine.busActive.size(), 0);
    int32_t toEmptyRow[1] = {1};
    int32_t twoEntries[2] = {kVcaRow, kVcaRow};
    EngineData& data = engine.data;
    struct Case {
        const char* name;
        std::function<void()> prepare;  // before the first call
        std::function<void()> change;   // between the calls
        float before, after;            // heard, in units of the centre gain
        bool ended;                     // after the change
    };
    const Case cases[] = {
        {"control bus moved", [] {}, [&] { data.controlBus = zeros.data(); }, 1, 0, false},
        {"row count below the VCA row", [] {}, [&] { data.signalSlotCount = kVcaRow; }, 1, 0, true},
        {"activity flags moved", [] {}, [&] { data.controlBusActive = inactive.data(); }, 1, 1, true},
        {"channel count below the input", [] {}, [&] { data.channelBufferCount = 2; }, 1, 0, false},
        {"sub-list map moved", [] {}, [&] { data.subListMap = toEmptyRow; }, 1, 0, true},
        // VCA position 1: beyond a one-source count, so row 1 (empty), until
        // the count takes in the map's second entry.
        {"source count grown to the VCA position",
         [&] {
             set(master, "VCA", 1.0f);
             data.subListMap = twoEntries;
         },
         [&] { data.modSourceCount = 2; }, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EngineData kept = data;
        set(master, "VCA", 0.0f);
        c.prepare();
        gateEvent(master, 1);
        mix(master);
        EXPECT_EQ(engine.channel(0)[0], c.before * centre);
        c.change();
        gateEvent(master, 1);
        const CircuitChainEntry entry = mix(master);
        EXPECT_EQ(engine.channel(0)[0], c.after * centre);
        EXPECT_EQ((entry.flags & CircuitChainEntry::kVoiceEnded) != 0, c.ended);
        data = kept;
    }
}

} // namespace
