// An instance that holds no sound sleeps: its blocks write zeros without
// running a module. A note after seconds of silence must sound as the same
// note in a fresh instance holding the same patch and parameter values (and
// reading the same host transport): for the default patch, shared (reset
// mode 2) and kept (mode 3) oscillator phases, an LFO free-running between
// notes and one synced to the host's position, the sequencer, noise and a
// long delay tail. A parameter changed while asleep is heard; a note in the
// first block after the hold sounds as in a fresh instance; an attached view
// keeps the instance awake; waking allocates nothing.

#include "AudioModulesFrame/AM_EngineTestKit.h"
#include "Drumkrake_FactorySounds.h"
#include "Drumkrake_PatchEdits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <atomic>
#include <thread>
#include <vector>

namespace {

using namespace DrumkrakeTest;

constexpr float kRate = 48000.0f;
constexpr int kNoteOffset = 37;        // the note's frame in its block
constexpr long kNoteFrames = 48000;    // the note held half a second, then its release
constexpr float kTolerance = 1e-5f;

struct WakeCase {
    const char* name;
    const char* preset;         // "" the default patch's text
    std::vector<PatchEdit> edits;
    int key;
    bool hostPlaying = false;   // the host's transport runs (synced LFOs read it)
    int hostBlock = Player::kHostBlock;  // other sizes: the base-latency buffer on
};

void PrintTo(const WakeCase& test, std::ostream* out)
{
    *out << test.name;
}

std::string patchText(const WakeCase& test)
{
    return editedPatchText(test.preset, test.edits);
}

// A parameter change: the value of (module, name), as the host sets it.
struct Change {
    const char* module;
    const char* name;
    float value;
};

void apply(Player& player, const std::vector<Change>& changes)
{
    for (const Change& change : changes) {
        const std::int32_t index = player.instance->getParameterIndex(change.module, change.name);
        ASSERT_GE(index, 0) << change.module << " " << change.name;
        player.instance->setParameterValue(index, false, change.value);
    }
}

class Sleep : public testing::Test {
protected:
    // A player holding the case's patch, the host's transport running when the case asks.
    static bool prepare(Player& player, const WakeCase& test)
    {
        const std::string text = patchText(test);
        if (text.empty() || !loadPreset(player, text))
            return false;
        player.engine().hostPlaying = test.hostPlaying ? 1 : 0;
        if (test.hostBlock != Player::kHostBlock)
            player.instance->setOption(AM_OptionBaseLatencyBuffer, 1);
        return true;
    }

    // The case's key at kNoteOffset of the next block, then its release; kept from that block on.
    static void playNote(Player& player, int key, int hostBlock = Player::kHostBlock)
    {
        player.left.clear();
        player.right.clear();
        playNotes(player, {{kNoteOffset, key, 100}, {kNoteOffset + kNoteFrames / 2, key, 0}}, kNoteFrames, true,
                  hostBlock);
    }

    // The same note in a fresh instance given the same patch and changes, at
    // the song position the slept one reached.
    static Player* fresh(const WakeCase& test, const std::vector<Change>& changes, double songPosition)
    {
        auto* player = new Player(kRate);
        EXPECT_TRUE(prepare(*player, test));
        apply(*player, changes);
        player->engine().songPosition = songPosition;
        playNote(*player, test.key, test.hostBlock);
        return player;
    }

    // Renders silence block by block until the instance sleeps (at most `seconds`).
    static bool renderUntilAsleep(Player& player, double seconds, int hostBlock = Player::kHostBlock)
    {
        for (long done = 0; done < static_cast<long>(seconds * kRate) && !player.instance->isAsleep();
             done += hostBlock)
            player.render(hostBlock, false, hostBlock);
        return player.instance->isAsleep();
    }

    static void expectSameSound(const Player& woken, const Player& fresh)
    {
        ASSERT_EQ(woken.left.size(), fresh.left.size());
        float worst = 0.0f;
        float peak = 0.0f;
        for (std::size_t i = 0; i < woken.left.size(); ++i) {
            worst = std::max({worst, std::fabs(woken.left[i] - fresh.left[i]),
                              std::fabs(woken.right[i] - fresh.right[i])});
            peak = std::max(peak, std::fabs(fresh.left[i]));
        }
        EXPECT_GT(peak, 0.01f) << "the note does not sound";
        EXPECT_LE(worst, kTolerance);
    }
};

class SleepWake : public Sleep, public testing::WithParamInterface<WakeCase> {};

TEST_P(SleepWake, ANoteAfterTenSecondsOfSilenceSoundsAsInAFreshInstance)
{
    PlainFloatingPoint plain;
    const WakeCase& test = GetParam();
    Player slept(kRate);
    ASSERT_TRUE(prepare(slept, test)) << "the preset did not load";
    slept.render(2048, false);
    playNotes(slept, {{0, test.key, 100}, {9600, test.key, 0}}, 24000, false, test.hostBlock);
    // Long tails (the delay's line) first die away; then ten seconds asleep.
    ASSERT_TRUE(renderUntilAsleep(slept, 30.0, test.hostBlock)) << "the instance never slept";
    const std::int64_t sleeps = slept.instance->getSleepCount();
    slept.render(static_cast<int>(kRate * 10), false, test.hostBlock);
    ASSERT_TRUE(slept.instance->isAsleep());
    EXPECT_EQ(slept.instance->getSleepCount(), sleeps);
    const double position = slept.engine().songPosition;
    playNote(slept, test.key, test.hostBlock);
    EXPECT_EQ(slept.instance->getWakeCount(), 1);
    const std::unique_ptr<Player> other(fresh(test, {}, position));
    expectSameSound(slept, *other);
    // Bit for bit where nothing but the order of the same operations differs.
    EXPECT_EQ(0, std::memcmp(slept.left.data(), other->left.data(), slept.left.size() * sizeof(float)));
}

INSTANTIATE_TEST_SUITE_P(
    Presets, SleepWake,
    testing::Values(
        WakeCase{"DefaultPatch", "", {}, 60},
        WakeCase{"SharedPhases", "Cowbell Classic", {{"Osc1", "Reset", "2"}, {"Osc2", "Reset", "2"}}, 56},
        WakeCase{"KeptPhases", "Clap Electronic", {{"Osc1", "Reset", "3"}, {"Osc2", "Reset", "3"}}, 39},
        // LFO restart "single": one LFO for all voices, running between notes.
        WakeCase{"FreeRunningLfo", "Snare Electronic", {{"LFO1", "Trig", "2"}, {"Osc1", "FMSrc", "56"},
                                                         {"Osc1", "FMDpt", "30.00"}}, 38},
        // LFO restart "sync": its phase follows the host's song position.
        WakeCase{"HostSyncedLfo", "FX Glitch Bits", {{"LFO1", "Trig", "0"}}, 60, true},
        WakeCase{"Sequencer", "Loop Electro Break", {}, 52, true},
        WakeCase{"WhiteNoise", "Hi-Hat Closed", {}, 42},
        WakeCase{"PinkNoise", "Snare 808 Snappy", {}, 38},
        WakeCase{"LongDelayTail", "FX Impact Boom", {}, 36}),
    [](const testing::TestParamInfo<WakeCase>& info) { return std::string(info.param.name); });

TEST_F(Sleep, AParameterChangedWhileAsleepIsHeardOnWaking)
{
    PlainFloatingPoint plain;
    const WakeCase test{"DefaultPatch", "", {}, 60};
    // The fresh instance holds the changed values as its patch's.
    const WakeCase changedPatch{"Changed", "", {{"VCA1", "Vol", "20.00"}, {"Osc1", "Tune", "7.00"}}, 60};
    const std::vector<Change> changes = {{"VCA1", "Vol", 20.0f}, {"Osc1", "Tune", 7.0f}};
    Player slept(kRate);
    ASSERT_TRUE(prepare(slept, test));
    ASSERT_TRUE(renderUntilAsleep(slept, 10.0));
    apply(slept, changes);
    slept.render(4096, false);
    ASSERT_TRUE(slept.instance->isAsleep()) << "a parameter change woke the instance";
    playNote(slept, test.key);
    const std::unique_ptr<Player> changed(fresh(changedPatch, {}, slept.engine().songPosition));
    const std::unique_ptr<Player> unchanged(fresh(test, {}, slept.engine().songPosition));
    expectSameSound(slept, *changed);
    float moved = 0.0f;
    for (std::size_t i = 0; i < slept.left.size(); ++i)
        moved = std::max(moved, std::fabs(slept.left[i] - unchanged->left[i]));
    EXPECT_GT(moved, 0.01f) << "the change is not heard";
}

TEST_F(Sleep, ANoteInTheFirstBlockAfterTheHoldSoundsAsInAFreshInstance)
{
    PlainFloatingPoint plain;
    const WakeCase test{"DefaultPatch", "", {}, 60};
    Player slept(kRate);
    ASSERT_TRUE(prepare(slept, test));
    // The instance falls asleep at the end of the block that completes the
    // hold; the note comes with the very next block.
    long frames = 0;
    while (!slept.instance->isAsleep() && frames < static_cast<long>(10 * kRate)) {
        slept.render(Player::kHostBlock, false);
        frames += Player::kHostBlock;
    }
    ASSERT_TRUE(slept.instance->isAsleep());
    EXPECT_GE(frames, static_cast<long>(AM_AudioMan::kSleepHoldSeconds * kRate));
    const double position = slept.engine().songPosition;
    playNote(slept, test.key);
    EXPECT_FALSE(slept.instance->isAsleep());
    const std::unique_ptr<Player> other(fresh(test, {}, position));
    expectSameSound(slept, *other);
}

// Through the base-latency buffer in host blocks of 100 frames: the sleeping
// blocks move the FIFO count and the transport as rendering would, so the
// note sounds as in a fresh instance whose FIFO holds as many samples.
TEST_F(Sleep, SleepingBlocksKeepTheLatencyBufferWhereRenderingWould)
{
    PlainFloatingPoint plain;
    const WakeCase test{"OddHostBlocks", "", {}, 60, false, 100};
    Player slept(kRate);
    ASSERT_TRUE(prepare(slept, test));
    playNotes(slept, {{0, test.key, 100}, {9600, test.key, 0}}, 24000, false, test.hostBlock);
    ASSERT_TRUE(renderUntilAsleep(slept, 30.0, test.hostBlock));
    const double beatsPerFrame = 120.0 / 60.0 / kRate;
    const double before = slept.engine().songPosition;
    slept.render(test.hostBlock * 41, false, test.hostBlock);
    ASSERT_TRUE(slept.instance->isAsleep());
    // 41 blocks of 100 frames: the FIFO covered some of them, the chunks the rest.
    EXPECT_NEAR(slept.engine().songPosition - before, 4100 * beatsPerFrame, 16 * beatsPerFrame);
    EXPECT_EQ(slept.instance->getOutputCarry() + slept.instance->getInputDelayCount(), 16);
    const double position = slept.engine().songPosition;
    const std::int32_t carry = slept.instance->getOutputCarry();
    playNote(slept, test.key, test.hostBlock);

    Player other(kRate);
    ASSERT_TRUE(prepare(other, test));
    // Silent blocks until its FIFO holds what the slept one's held at the note.
    for (int block = 0; block < 4 && other.instance->getOutputCarry() != carry; ++block)
        other.render(test.hostBlock, false, test.hostBlock);
    ASSERT_EQ(other.instance->getOutputCarry(), carry);
    other.engine().songPosition = position;
    playNote(other, test.key, test.hostBlock);
    expectSameSound(slept, other);
}

// A preset loaded into a sleeping instance: the load's reset request wakes
// it, and the new preset's note sounds as in a fresh instance holding it.
TEST_F(Sleep, APresetLoadedWhileAsleepSoundsAsInAFreshInstance)
{
    PlainFloatingPoint plain;
    const WakeCase loaded{"Loaded", "Cowbell Classic", {}, 56};
    Player slept(kRate);
    ASSERT_TRUE(renderUntilAsleep(slept, 10.0));
    ASSERT_TRUE(prepare(slept, loaded));
    const double position = slept.engine().songPosition;
    playNote(slept, loaded.key);
    EXPECT_FALSE(slept.instance->isAsleep());
    EXPECT_EQ(slept.instance->getWakeCount(), 1);
    const std::unique_ptr<Player> other(fresh(loaded, {}, position));
    expectSameSound(slept, *other);
}

TEST_F(Sleep, AnAttachedViewKeepsTheInstanceAwake)
{
    Player player(kRate);
    AM_AudioObject* osc = AM_AudioObject::findByShortName(player.instance->getMainCircuit(), "PhsIV");
    ASSERT_NE(osc, nullptr);
    AM_AttachedView view;
    osc->setAttachedView(&view, 1);
    EXPECT_FALSE(renderUntilAsleep(player, 10.0));
    osc->setAttachedView(nullptr, 2);
    EXPECT_TRUE(renderUntilAsleep(player, 10.0));
    // A view attached while asleep wakes the instance at the next block.
    osc->setAttachedView(&view, 3);
    player.render(Player::kHostBlock, false);
    EXPECT_FALSE(player.instance->isAsleep());
    osc->setAttachedView(nullptr, 4);
}

TEST_F(Sleep, SleepingAndWakingAllocateNothing)
{
    Player player(kRate);
    ASSERT_TRUE(renderUntilAsleep(player, 10.0));
    player.render(4096, false);
    AM_EngineTest::AudioThreadWatch::reset();
    {
        AM_EngineTest::AudioThreadWatch watch;
        player.render(4096, false);
        player.note(60.0f, 100.0f, 5);
        player.render(4096, false);
    }
    EXPECT_FALSE(player.instance->isAsleep());
    EXPECT_GT(player.soundingVoices(), 0);
    EXPECT_EQ(AM_EngineTest::AudioThreadWatch::allocations(), 0);
    EXPECT_EQ(AM_EngineTest::AudioThreadWatch::mutexLocks(), 0);
}

// The sleep flag meets the main thread: while the audio thread sleeps and
// wakes again and again, the main thread saves the state, changes a
// parameter and attaches and detaches a view (run under TSan).
TEST_F(Sleep, TheMainThreadSavesAndAttachesViewsWhileBlocksSleepAndWake)
{
    Player player(kRate);
    AM_AudioObject* osc = AM_AudioObject::findByShortName(player.instance->getMainCircuit(), "PhsIV");
    ASSERT_NE(osc, nullptr);
    const std::int32_t volume = player.instance->getParameterIndex("VCA1", "Vol");
    ASSERT_GE(volume, 0);
    std::atomic<bool> done{false};
    std::thread audio([&] {
        // A short note, then silence until the instance sleeps, over and over.
        for (int round = 0; round < 6; ++round) {
            player.note(60.0f, 100.0f);
            player.render(2400, false);
            player.note(60.0f, 0.0f);
            for (int block = 0; block < 6000 && !player.instance->isAsleep(); ++block)
                player.render(Player::kHostBlock, false);
            player.render(4800, false);
        }
        done.store(true, std::memory_order_release);
    });
    AM_AttachedView view;
    std::uint64_t key = 1;
    int saves = 0;
    while (!done.load(std::memory_order_acquire)) {
        const AM_PatchTextBuffer patch = player.instance->getPatch(true, nullptr);
        saves += patch.length() > 0 ? 1 : 0;
        player.instance->setParameterValue(volume, false, 40.0f + static_cast<float>(saves % 20));
        osc->setAttachedView(saves % 2 == 0 ? &view : nullptr, ++key);
        (void)player.instance->isAsleep();
        std::this_thread::yield();
    }
    audio.join();
    osc->setAttachedView(nullptr, ++key);
    EXPECT_GT(saves, 0);
    EXPECT_EQ(player.instance->getAttachedViewCount(), 0);
}

} // namespace
