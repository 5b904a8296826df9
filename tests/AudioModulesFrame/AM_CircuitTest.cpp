/*
 * Runs a circuit of fake modules on a test engine and checks what the chain leaves in the
 * channels, the control values and the circuit's entries. Tests mostly take the same path: add
 * members to the fixture's circuit, call build, change parameters through the owner, then process
 * a span with run. A switch of an Active parameter does not act at once; it waits until the chain
 * runs, applyPendingChanges is called or the running state is cleared. Entries, buffer numbers and
 * catalogue indices belong to the built tree, so they are looked up after build.
 */
#include "AudioModulesFrame/AM_Circuit.h"

#include "AM_EngineTestKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace AM_EngineTest;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Processes count chunks starting at first. A chunk is 16 samples and 4 control positions here, so
// the default of 4 chunks covers samples 0 to 63 and positions 0 to 15.
void run(AM_CircuitObject* circuit, TestEngine& engine, int first = 0, int count = 4)
{
    CircuitChainEntry call = entryFor(circuit);
    AM_CircuitObject::processChain(&first, &count, &call, &engine.data);
}

struct CircuitFixture : testing::Test {
    // The order of these members matters: the owner is built on the engine's data and the circuit
    // on the owner. Destruction runs in reverse, so the built tree goes first and the engine last.
    TestEngine engine;
    TestOwner owner{&engine.data};
    std::unique_ptr<AM_CircuitObject> circuit = std::make_unique<AM_CircuitObject>(&owner, "crc: Circuit", 2);
    std::unique_ptr<BuiltTree> built;

    // To be called once all members and parameters are in place. A test that wants another circuit
    // resets built first, because it was made from the old one, then replaces circuit and calls
    // this again.
    void build()
    {
        built = std::make_unique<BuiltTree>(circuit.get(), engine);
        owner.buildCatalogue(circuit.get());
    }
    // The code of an Active parameter is # and the part of the member's name before the colon, so
    // the member "Mute: Mute" is found as "#Mute".
    int activeParameter(const char* code) const { return owner.indexOf(circuit.get(), code); }
};

using Circuit = CircuitFixture;

TEST_F(Circuit, RoutingParametersAreNamedAndLimitedToEight)
{
    // The arguments are the number of choices, the name and the starting value; three choices give
    // a maximum of 2. An empty or null name falls back to a default text, numbered from the second
    // parameter on.
    EXPECT_EQ(circuit->addRoutingParameter(3, "", 1), 0);
    EXPECT_EQ(circuit->addRoutingParameter(2, nullptr, 0), 1);
    EXPECT_EQ(circuit->addRoutingParameter(4, "Filter Path", 2), 2);
    EXPECT_STREQ(circuit->getParameterInfo(0)->shortName, "CrcR");
    EXPECT_STREQ(circuit->getParameterInfo(0)->longName, "Circuit Routing ");
    EXPECT_STREQ(circuit->getParameterInfo(1)->shortName, "CrcR2");
    EXPECT_STREQ(circuit->getParameterInfo(1)->longName, "Circuit Routing 2");
    EXPECT_STREQ(circuit->getParameterInfo(2)->longName, "Filter Path");
    EXPECT_EQ(circuit->getParameterInfo(0)->maximum, 2.0f);
    EXPECT_EQ(circuit->getParameterInfo(0)->flags & 0x84u, 0x84u);
    for (int i = 3; i < 8; ++i)
        EXPECT_EQ(circuit->addRoutingParameter(2, "", 0), i);
    EXPECT_EQ(circuit->addRoutingParameter(2, "", 0), -1); // a ninth has no header slot
    EXPECT_EQ(circuit->getParameterCount(), 8);

    const FixedString32 names[2] = {makeFixedString32("A"), makeFixedString32("B")};
    circuit->setRoutingChoices(1, names);
    const FixedString32* got = nullptr;
    EXPECT_EQ(circuit->getParameterOptions(1, &got), 2);
    // Compares addresses: the circuit hands back the very array it was given, so that array must
    // live as long as the circuit may be asked for it.
    EXPECT_EQ(got, names);
    EXPECT_EQ(circuit->getParameterOptions(0, &got), 0);

    build();
    EXPECT_EQ(circuit->getRoutingValue(0), 1);
    EXPECT_EQ(circuit->getRoutingValue(2), 2);
    owner.setParameterValue(1, false, 1.0f);
    ASSERT_EQ(owner.routingCalls.size(), 1u);
    EXPECT_EQ(owner.routingCalls[0].index, 1);
    EXPECT_EQ(owner.routingCalls[0].value, 1);
    EXPECT_EQ(circuit->getRoutingValue(1), 1);
}

TEST_F(Circuit, MembersNeedingMoreChannelsAreRefused)
{
    // Three channels against the circuit's two. A refused member gets no parent and stays with the
    // test's unique_ptr, while accepted members are handed over with a plain new.
    auto wide = std::make_unique<FakeModule>(&owner, "W: Wide");
    wide->setCounts(3, 0, 0);
    EXPECT_FALSE(circuit->add(wide.get()));
    EXPECT_EQ(circuit->getEntryCount(), 0);
    EXPECT_EQ(wide->getAudioParent(), nullptr);
}

TEST_F(Circuit, MultiChannelMemberGetsOneEntryPerCopy)
{
    // The circuit's setting and the member's flag both come before add, because the number of
    // copies is settled there: getChannelCopies already answers 2 before the build.
    circuit->setMultiChannel(true);
    auto* mono = new FakeModule(&owner, "M: Mono", 20, 0);
    mono->addFlags(AM_AudioFlagMultiEntry);
    auto* plain = new FakeModule(&owner, "P: Plain", 16, 0);
    plain->setCounts(2, 0, 0);
    ASSERT_TRUE(circuit->add(mono));
    ASSERT_TRUE(circuit->add(plain));
    EXPECT_EQ(mono->getChannelCopies(), 2);
    // Two entries for mono, one per channel, and one for plain, which takes both channels itself.
    EXPECT_EQ(circuit->getEntryCount(), 3);
    build();

    ASSERT_EQ(circuit->getHeader()->entryCount, 3);
    const CircuitChainEntry* first = circuit->getEntry(0);
    const CircuitChainEntry* second = circuit->getEntry(1);
    EXPECT_EQ(first->member, mono);
    EXPECT_EQ(second->member, mono);
    EXPECT_EQ(first->inputChannel, 0);
    EXPECT_EQ(second->inputChannel, 1);
    EXPECT_EQ(second->outputChannel, 1);
    EXPECT_EQ(first->voiceData, mono->getChannelData(0));
    EXPECT_EQ(second->voiceData, mono->getChannelData(1));
    // Each copy has its own block of channel data. The 20 bytes asked for are rounded up, so the
    // blocks lie 32 bytes apart.
    EXPECT_EQ(static_cast<uint8_t*>(second->voiceData) - static_cast<uint8_t*>(first->voiceData), 32);
    EXPECT_EQ(circuit->getEntry(2)->member, plain);
    EXPECT_EQ(first->flags, 3);
    EXPECT_FLOAT_EQ(first->fadeTimeSeconds, 0.1854f);
}

TEST_F(Circuit, ChainWithFewerMembersThanExpectedRunsOnlyTheBuiltEntries)
{
    // The member widens after it was counted for two channel copies: the walk
    // builds one entry, reports it and must not leave an unfilled entry behind.
    circuit->setMultiChannel(true);
    auto* source = new ConstantSource(&owner, "S: Source", 0.5f);
    source->addFlags(AM_AudioFlagMultiEntry);
    ASSERT_TRUE(circuit->add(source));
    ASSERT_EQ(circuit->getEntryCount(), 2);
    // Has to come after add: two entries are already counted by then, but a member that takes both
    // channels fills only one.
    source->setCounts(2, 0, 0);
    CaptureStdout();
    build();
    EXPECT_EQ(GetCapturedStdout(), "ERROR: 1 CircuitModules set up, 2 expected\n");
    EXPECT_EQ(circuit->getHeader()->entryCount, 1);
    EXPECT_EQ(circuit->getHeader()->orderCount, 1);
    EXPECT_EQ(circuit->getEntry(1), nullptr);

    run(circuit.get(), engine);
    EXPECT_EQ(source->runs, 1);
    EXPECT_EQ(engine.channel(0)[63], 0.5f);
}

TEST_F(Circuit, AtMostSixtyThreeEntries)
{
    for (int i = 0; i < AM_CircuitObject::kMaxEntries; ++i)
        ASSERT_TRUE(circuit->add(new FakeModule(&owner, ("m" + std::to_string(i)).c_str())));
    auto extra = std::make_unique<FakeModule>(&owner, "extra");
    EXPECT_FALSE(circuit->add(extra.get()));
    build();
    CircuitChainEntry call = entryFor(circuit.get());
    EXPECT_EQ(circuit->refreshActiveModules(&call, nullptr), 63);
    // 255 ends the list. With all 63 entries active it lands at index 63, so the list needs one
    // place more than there are entries.
    EXPECT_EQ(circuit->getHeader()->activeList[63], 255);
}

TEST_F(Circuit, ActiveAndSyncTriggerParameters)
{
    auto* delay = new FakeModule(&owner, "Dly1: Delay");
    delay->addFlags(AM_AudioFlagActiveSwitch);
    auto* other = new FakeModule(&owner, "Other: Other");
    circuit->add(delay);
    circuit->add(other);
    circuit->setSyncTrigger(true);
    // Only the member with the switch flag gets an Active parameter; the sync trigger follows it
    // as the second one.
    EXPECT_EQ(circuit->getParameterCount(), 2);
    EXPECT_STREQ(circuit->getParameterInfo(0)->longName, "Active %s"); // template before the build
    build();

    const ParamDef* active = circuit->getParameterInfo(0);
    EXPECT_STREQ(active->shortName, "#Dly1");
    EXPECT_STREQ(active->longName, "Active #Dly1");
    EXPECT_EQ(active->index, 0);
    const FixedString32* names = nullptr;
    EXPECT_EQ(circuit->getParameterOptions(0, &names), 2);
    EXPECT_EQ(names[0].view(), "Off");
    EXPECT_EQ(names[1].view(), "On");
    EXPECT_NE(circuit->getParameterValuePointer(0), nullptr);

    const ParamDef* sync = circuit->getParameterInfo(1);
    EXPECT_STREQ(sync->shortName, "CiTr");
    EXPECT_STREQ(sync->longName, "Sync Trigger");
    EXPECT_EQ(circuit->getParameterOptions(1, &names), 0);
    // Unlike the Active switch, the trigger offers neither option names nor a pointer to a stored
    // value.
    EXPECT_EQ(circuit->getParameterValuePointer(1), nullptr);
    EXPECT_EQ(circuit->getParameterInfo(2), nullptr);
}

// A member that crossfades: it silences its channel (gain 0) and counts resets.
struct Crossfade : CircuitFixture {
    Vca* mute = nullptr;
    int activeIndex = -1;

    void SetUp() override
    {
        // With gain 0 the member's own output is silence, and runBlock feeds in 1.0, so each
        // output sample is directly the level of the dry signal.
        mute = new Vca(&owner, "Mute: Mute", 0.0f);
        mute->addFlags(AM_AudioFlagActiveSwitch);
        circuit->add(mute);
        build();
        activeIndex = activeParameter("#Mute");
        ASSERT_GE(activeIndex, 0);
    }
    // Runs one sub-block on a channel of 1.0 and answers the output.
    std::vector<float> runBlock()
    {
        // Filled again for each block because the chain writes its output over the input. The
        // returned copy keeps its values when a later block overwrites the channel.
        engine.fillChannel(0, 1.0f);
        run(circuit.get(), engine);
        return {engine.channel(0), engine.channel(0) + 64};
    }
    const CircuitChainEntry& entry() const { return *circuit->getEntry(0); }
};

TEST_F(Crossfade, SwitchingOffFadesToTheDrySignal)
{
    engine.setSampleRate(100.0f); // trunc(100 * 0.1854) = 18 samples of fade
    EXPECT_EQ(runBlock()[10], 0.0f);
    owner.setParameterValue(activeIndex, false, 0.0f);
    EXPECT_NE(entry().flags & 1, 0) << "applied by the audio thread at its next run";
    const std::vector<float> out = runBlock();
    for (int i = 0; i < 64; ++i) {
        SCOPED_TRACE(i);
        // Sample 0 has none of the dry signal yet. The level grows by 1/18 per sample and reaches
        // 1 at sample 18, so the fade ends well inside this block.
        EXPECT_NEAR(out[static_cast<std::size_t>(i)], std::min(1.0f, i / 18.0f), 1e-6f);
    }
    EXPECT_EQ(entry().fading, 0);
    EXPECT_EQ(entry().bypassed, 1);
    EXPECT_EQ(entry().flags & 1, 0);
    const int runs = mute->runs;
    // A member that is fully off is skipped: the input passes unchanged and its run count stands
    // still.
    EXPECT_EQ(runBlock()[5], 1.0f); // off: not run at all
    EXPECT_EQ(mute->runs, runs);
    EXPECT_FALSE(circuit->isActiveFor(mute->getId()));
}

TEST_F(Crossfade, SwitchingBackWithinTheFadeReversesIt)
{
    engine.setSampleRate(4800.0f); // 889 samples of fade
    const float step = 1.0f / 889.0f;
    owner.setParameterValue(activeIndex, false, 0.0f);
    std::vector<float> out = runBlock();
    EXPECT_NEAR(out[63], 63 * step, 1e-5f);
    // The last sample used 63 steps; the entry already holds the level for the next one, 64 steps.
    EXPECT_NEAR(entry().dryLevel, 64 * step, 1e-5f);

    const int resetsBefore = mute->resets;
    owner.setParameterValue(activeIndex, false, 1.0f);
    out = runBlock();
    // The level runs back down from where it stood, not from the start.
    EXPECT_NEAR(out[0], 64 * step, 1e-5f);
    // Sample i has a level of 64 - i steps: 64, 32 and 1 at the places checked. The step after the
    // last sample reaches 0, so the fade is over exactly at the end of the block.
    EXPECT_NEAR(out[32], 32 * step, 1e-5f);
    EXPECT_NEAR(out[63], 1 * step, 1e-5f);
    EXPECT_EQ(mute->resets, resetsBefore + 1);
    EXPECT_EQ(entry().fading, 0);
    EXPECT_EQ(entry().flags & 1, 1);
    EXPECT_EQ(runBlock()[20], 0.0f); // fully on again
}

TEST_F(Crossfade, SwitchingBackBeforeTheFadeMovedJustStopsIt)
{
    owner.setParameterValue(activeIndex, false, 0.0f);
    // Both switches wait for the same run. The dry level is still 0 when the second one is
    // applied, so there is nothing to fade back and the member is heard from sample 0.
    owner.setParameterValue(activeIndex, false, 1.0f);
    const std::vector<float> out = runBlock();
    EXPECT_EQ(entry().fading, 0);
    EXPECT_EQ(out[0], 0.0f);
}

TEST_F(Crossfade, StaleSwitchJumpsToItsEnd)
{
    // A fade found only after the engine moved on takes its end level at once:
    // a switched-on member then keeps its output rather than the dry signal.
    engine.setSampleRate(100.0f);
    owner.setParameterValue(activeIndex, false, 0.0f);
    // One block is longer than the 18 samples of the fade, so the next switch starts from the
    // fully dry state.
    runBlock();
    ASSERT_EQ(entry().fading, 0);
    owner.setParameterValue(activeIndex, false, 1.0f);
    engine.fillChannel(0, 1.0f);
    // Starts the fade without processing any samples, so that the engine's clock can move on
    // before the chain gets to it.
    circuit->applyPendingChanges(&engine.data);
    ASSERT_EQ(entry().fading, 1);
    // Four chunks are the length of one block. If the clock had stood still, the output would
    // start at the dry level and fall from there instead of being 0 at once.
    engine.data.totalChunks += 4;
    const std::vector<float> out = runBlock();
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[63], 0.0f);
    EXPECT_EQ(entry().fading, 0);
}

TEST_F(Crossfade, LinkedModulesSwitchTogether)
{
    // Rebuild with a second member linked to the first.
    built.reset();
    // The members mute and activeIndex belong to the circuit replaced here, so this test must not
    // use them from now on and looks up the new parameter by its own code.
    circuit = std::make_unique<AM_CircuitObject>(&owner, "crc: Circuit", 2);
    auto* lead = new Vca(&owner, "Lead: Lead", 0.0f);
    auto* follower = new Vca(&owner, "Foll: Follower", 0.0f);
    lead->addFlags(AM_AudioFlagActiveSwitch);
    // The follower has no switch flag and so no Active parameter of its own; it is reached through
    // the lead's list.
    lead->linked.push_back(follower);
    circuit->add(lead);
    circuit->add(follower);
    build();
    owner.setParameterValue(activeParameter("#Lead"), false, 0.0f);
    circuit->applyPendingChanges(&engine.data);
    EXPECT_EQ(circuit->getEntry(0)->flags & 1, 0);
    EXPECT_EQ(circuit->getEntry(1)->flags & 1, 0);
    EXPECT_EQ(circuit->getEntry(1)->fading, 1);
}

// A reset starts from silence: a switch still queued and a fade half done
// both end where the "Active" value puts them, with no fade afterwards. An
// instance that switched a member while playing and one given the value
// before its first block then run alike (the delay of a reopened project).
TEST_F(Crossfade, ResetSettlesQueuedSwitchesAndRunningFades)
{
    engine.setSampleRate(4800.0f); // 889 samples of fade
    // No block runs between this switch and the reset, so the change is still queued and the reset
    // itself has to apply it.
    owner.setParameterValue(activeIndex, false, 0.0f);
    circuit->clearRunningStateSubtree();
    EXPECT_EQ(entry().fading, 0);
    EXPECT_EQ(entry().flags & 1, 0);
    EXPECT_EQ(entry().bypassed, 1);
    EXPECT_EQ(runBlock()[0], 1.0f) << "off from the first sample: dry";
    EXPECT_FALSE(circuit->isActiveFor(mute->getId()));

    owner.setParameterValue(activeIndex, false, 1.0f);
    // One block covers 64 of the 889 samples, so the reset below meets a fade in progress.
    runBlock();
    ASSERT_EQ(entry().fading, 1) << "switching on fades while playing";
    circuit->clearRunningStateSubtree();
    EXPECT_EQ(entry().fading, 0);
    EXPECT_EQ(entry().dryLevel, 0.0f);
    EXPECT_EQ(entry().bypassed, 0);
    const std::vector<float> out = runBlock();
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[63], 0.0f);
}

TEST_F(Crossfade, ResetSettlesLinkedModulesWithTheirLead)
{
    built.reset();
    circuit = std::make_unique<AM_CircuitObject>(&owner, "crc: Circuit", 2);
    auto* lead = new Vca(&owner, "Lead: Lead", 0.0f);
    auto* follower = new Vca(&owner, "Foll: Follower", 0.0f);
    lead->addFlags(AM_AudioFlagActiveSwitch);
    lead->linked.push_back(follower);
    circuit->add(lead);
    circuit->add(follower);
    build();
    owner.setParameterValue(activeParameter("#Lead"), false, 0.0f);
    // The lead's switch has not been applied yet, so the reset has to settle it and pass it on to
    // the follower, whose entry must end in the same state.
    circuit->clearRunningStateSubtree();
    for (int i : {0, 1}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(circuit->getEntry(i)->flags & 1, 0);
        EXPECT_EQ(circuit->getEntry(i)->fading, 0);
        EXPECT_EQ(circuit->getEntry(i)->bypassed, 1);
    }
}

TEST_F(Circuit, MatrixIsAppliedBeforeTheChainAndRestoredAfter)
{
    // As a container the circuit gets an index, 0 here, which picks its place in the apply and
    // restore lists. With one container and one assignment, single variables can serve as those
    // arrays.
    circuit->addFlags(AM_AudioFlagContainer);
    auto* vca = new Vca(&owner, "V: Vca", 0.2f);
    circuit->add(vca);
    build();
    ASSERT_EQ(circuit->getContainerIndex(), 0);

    // The apply and the restore each count their writes when they change the
    // target (the instance's count of storage writes).
    struct Case {
        const char* what;
        float amount;
        int viaRow;
        float viaDepth;
        float expectedGain;
        uint64_t writes;
    };
    // With the source at 0.4, the plain case gives 0.2 + 0.5 * 0.4 = 0.4. A via source at 0.5 with
    // 50% depth scales the amount by 0.5 * 0.5 + 0.5 = 0.75, which gives 0.35. The clamped case
    // would reach 4.2 and stops at the maximum of 1.0. Without an amount the target does not
    // change, so no write is counted.
    const Case cases[] = {
        {"plain", 0.5f, 0, 0.0f, 0.2f + 0.5f * 0.4f, 2},
        {"via at 50%", 0.5f, 4, 50.0f, 0.2f + 0.5f * (0.5f * 0.5f + 0.5f) * 0.4f, 2},
        {"clamped", 10.0f, 0, 0.0f, 1.0f, 2},
        {"no amount", 0.0f, 0, 0.0f, 0.2f, 0},
    };
    uint64_t writes = 0;
    engine.data.storageWrites = &writes;
    AM_MatrixAssignment assignment;
    int32_t applyCount = 1;
    int32_t applyList = 0;
    engine.data.matrixAssignments = &assignment;
    engine.data.matrixSlotCount = 1;
    engine.data.matrixApplyCounts = &applyCount;
    engine.data.matrixApplyLists = &applyList;
    engine.data.matrixRestoreCounts = &applyCount;
    engine.data.matrixRestoreLists = &applyList;
    engine.row(3)[15] = 0.4f; // source at the span's last control position
    engine.row(4)[15] = 0.5f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Overwritten in place because the engine holds a pointer to this object; starting from
        // the defaults clears what the case before had set.
        assignment = AM_MatrixAssignment{};
        assignment.sourceRow = 3;
        assignment.amount = c.amount;
        assignment.viaRow = c.viaRow;
        assignment.viaDepthPercent = c.viaDepth;
        assignment.target = &vca->gain;
        assignment.scale = 1.0f;
        assignment.minimum = 0.0f;
        assignment.maximum = 1.0f;
        engine.fillChannel(0, 1.0f);
        writes = 0;
        run(circuit.get(), engine);
        // The input is 1.0, so the output equals the gain the member saw while it ran. The checks
        // that follow show that the old gain is back afterwards.
        EXPECT_FLOAT_EQ(engine.channel(0)[0], c.expectedGain);
        EXPECT_EQ(vca->gain, 0.2f);
        EXPECT_EQ(assignment.applied, 0);
        EXPECT_EQ(writes, c.writes);
    }

    // A target written during the chain keeps the new value.
    class Writer : public FakeModule {
    public:
        Writer(AM_AudioOwner* o, float* t) : FakeModule(o, "Wr: Writer"), target(t) {}
        void process(int*, int*, CircuitChainEntry*, EngineData*) override { *target = 0.9f; }
        float* target;
    };
    built.reset();
    circuit = std::make_unique<AM_CircuitObject>(&owner, "crc: Circuit", 2);
    circuit->addFlags(AM_AudioFlagContainer);
    float target = 0.2f;
    circuit->add(new Writer(&owner, &target));
    build();
    assignment = AM_MatrixAssignment{};
    assignment.sourceRow = 3;
    assignment.amount = 0.5f;
    assignment.target = &target;
    writes = 0;
    run(circuit.get(), engine);
    EXPECT_EQ(target, 0.9f);
    EXPECT_EQ(writes, 1u);  // the apply's; the restore leaves the target
    // The counter is a local variable of this test, while the engine lives on until the fixture is
    // torn down.
    engine.data.storageWrites = nullptr;
}

// A member that records which global data its routine was given.
class Watched : public FakeModule {
public:
    Watched(AM_AudioOwner* o, int globalBytes) : FakeModule(o, "Wt: Watched", 16, globalBytes) {}
    void process(int*, int*, CircuitChainEntry* entry, EngineData*) override { seenGlobal = entry->globalData; }
    void* seenGlobal = nullptr;
};

TEST_F(Circuit, IsolatedRunCopiesGlobalDataUpTo8192Bytes)
{
    struct Case {
        int globalBytes;
        bool copied;
    };
    // The limit is inclusive: 8192 bytes are still copied, while 8208, 16 bytes more, makes the
    // routine work on the member's own data.
    const Case cases[] = {{64, true}, {8192, true}, {8208, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.globalBytes);
        built.reset();
        circuit = std::make_unique<AM_CircuitObject>(&owner, "crc: Circuit", 2);
        auto* member = new Watched(&owner, c.globalBytes);
        member->retainUse(true);
        RecordingView view;
        member->setAttachedView(&view, 1);
        circuit->add(member);
        build();
        // Marking the last byte shows that the copy takes in the full size and not just its
        // beginning.
        static_cast<uint8_t*>(member->getGlobalData())[c.globalBytes - 1] = 0x5a;

        run(circuit.get(), engine, 1, 2);
        EXPECT_EQ(member->seenGlobal != member->getGlobalData(), c.copied);
        if (c.copied) {
            EXPECT_EQ(static_cast<uint8_t*>(member->seenGlobal)[c.globalBytes - 1], 0x5a);
        }
        EXPECT_EQ(view.queries, 1);
        EXPECT_EQ(view.lastPosition, 11); // (1 + 2) * 4 - 1
        EXPECT_EQ(view.notifications, c.copied ? 1 : 0);
        // After the run the entry must point to the member's own data again; if the copy's address
        // stayed there, later runs would work on the copy.
        EXPECT_EQ(circuit->getEntry(0)->globalData, member->getGlobalData());
        // The view is local to this pass of the loop, but the circuit is replaced only at the
        // start of the next one, so the member has to let go of the view here.
        member->setAttachedView(nullptr, 2);
    }
}

TEST_F(Circuit, ModulationOutputsTakeTheirLastValues)
{
    auto* source = new ModSource(&owner, "Mo: Mod", 2, 0.25f);
    circuit->add(source);
    build();
    // The source writes its base plus the position, with 100 added in the second row. The last
    // position is 7, which gives 0.25 + 7 = 7.25 and 107.25.
    run(circuit.get(), engine, 0, 2); // positions 0..7
    EXPECT_EQ(engine.busValues[static_cast<std::size_t>(source->getFirstModBuffer())], 7.25f);
    EXPECT_EQ(engine.busValues[static_cast<std::size_t>(source->getFirstModBuffer() + 1)], 107.25f);
    source->base = -5.0f - 7.0f; // the row ends on -5: taken as 0
    run(circuit.get(), engine, 0, 2);
    EXPECT_EQ(engine.busValues[static_cast<std::size_t>(source->getFirstModBuffer())], 0.0f);
}

// The rows' current values from the span's last control position, four rows a
// step or one at a time: each row of first..end - 1 (bounded by the bus) takes
// its value, -5 (unwritten) as +0, a -0 kept; the others stay as they were.
struct RowsAccess : AM_CircuitObject {
    using AM_CircuitObject::ModOutputRows;
};

TEST(ModOutputRows, TakeEveryRowOfTheirRangeFourOrOneAtATime)
{
    // Nine rows make two groups of four with one left over. The ranges add unaligned starts, a
    // single row, an empty range and an end beyond the bus.
    constexpr int kSlots = 9;
    constexpr int kStride = EngineData::kControlValuesPerRow;
    constexpr float kUntouched = 9.0f;
    // Rows 1, 4 and 7 count as unwritten, row 3 holds a negative zero, and the others hold 0.5 +
    // row.
    const auto rowValue = [](int row) { return row % 3 == 1 ? -5.0f : row == 3 ? -0.0f : 0.5f + row; };
    struct Range {
        int first, end;
    };
    const Range ranges[] = {{0, 9}, {1, 8}, {2, 7}, {3, 4}, {5, 5}, {6, 20}, {0, 3}};
    for (const bool byFours : {true, false}) {
        for (const Range& r : ranges) {
            SCOPED_TRACE(testing::Message() << "rows " << r.first << ".." << r.end << (byFours ? " by fours" : ""));
            // No row is expected to give 1.0 or 9.0, so a value read from the wrong position, a
            // row left out and a row taken beyond the range all show up.
            std::vector<float> bus(kSlots * kStride, 1.0f);
            std::vector<float> values(kSlots, kUntouched);
            for (int row = 0; row < kSlots; ++row)
                bus[static_cast<std::size_t>(row * kStride + 11)] = rowValue(row);  // chunks 1..2 end at 11
            EngineData engine;
            engine.controlBus = bus.data();
            engine.controlBusValues = values.data();
            engine.signalSlotCount = kSlots;
            const RowsAccess::ModOutputRows rows(&engine, 1, 2);
            if (byFours)
                rows.takeRows(r.first, r.end);
            else
                rows.takeRows<false>(r.first, r.end);
            for (int row = 0; row < kSlots; ++row) {
                const bool taken = row >= r.first && row < r.end;
                const float expected = !taken ? kUntouched : rowValue(row) == -5.0f ? 0.0f : rowValue(row);
                // Compared as bits because -0.0 == 0.0 is true for floats, and the sign in row 3
                // is one of the things to be kept.
                EXPECT_EQ(std::bit_cast<uint32_t>(values[static_cast<std::size_t>(row)]),
                          std::bit_cast<uint32_t>(expected))
                    << "row " << row;
            }
        }
    }
}

// Writes `value` into another member's row for the span: no buffers of its own.
class RowWriter : public FakeModule {
public:
    using FakeModule::FakeModule;
    void process(int* startChunk, int* chunkCount, CircuitChainEntry*, EngineData* engine) override
    {
        for (int p = *startChunk * 4; p < (*startChunk + *chunkCount) * 4; ++p)
            engine->controlRow(row)[p] = value;
    }
    int row = 0;
    float value = 0.0f;
};

TEST_F(Circuit, OnlyARefreshOfAllTakesRowsOfAMemberWithoutBuffers)
{
    auto* source = new ModSource(&owner, "Mo: Mod", 1, 0.25f);
    auto* writer = new RowWriter(&owner, "W: Writer");
    circuit->add(source);
    circuit->add(writer);
    build();
    // Buffer numbers are known only after the build, so the writer gets its row here and not when
    // it is created.
    const int row = source->getFirstModBuffer();
    writer->row = row;
    writer->value = 3.0f;
    run(circuit.get(), engine, 0, 2);
    EXPECT_EQ(engine.busValues[static_cast<std::size_t>(row)], 7.25f); // the source's, taken before the writer ran
    // The writer has no buffers, so in the first run no rows are taken after it and the current
    // value stays at the source's 7.25 although the bus already holds 3.0. With this flag the rows
    // are taken again after the writer, the last member of the chain.
    writer->addFlags(AM_AudioFlagRefreshAllBuffers);
    run(circuit.get(), engine, 0, 2);
    EXPECT_EQ(engine.busValues[static_cast<std::size_t>(row)], 3.0f);
}

TEST_F(Circuit, ActiveListAndMemberActivity)
{
    auto* first = new FakeModule(&owner, "A: First");
    auto* second = new FakeModule(&owner, "B: Second");
    second->addFlags(AM_AudioFlagActiveSwitch);
    second->retainUse(true);
    circuit->add(first);
    circuit->add(second);
    build();
    owner.setParameterValue(activeParameter("#B"), false, 1.0f); // already on: nothing
    CircuitChainEntry call = entryFor(circuit.get());
    circuit->applyPendingChanges(&engine.data);
    EXPECT_EQ(circuit->refreshActiveModules(&call, nullptr), 2);
    EXPECT_EQ(circuit->getHeader()->inUseList[0], 0);
    // The retained member is marked 1 and the other 0, although both are in the active list.
    EXPECT_EQ(circuit->getHeader()->inUseList[1], 1);
    EXPECT_TRUE(circuit->isActiveFor(second->getId()));
    EXPECT_TRUE(second->isActive());

    owner.setParameterValue(activeParameter("#B"), false, 0.0f);
    circuit->applyPendingChanges(&engine.data);
    EXPECT_EQ(circuit->refreshActiveModules(&call, nullptr), 2); // still fading
    // Ends the fade by hand, without running blocks. Only now does the member drop out of the
    // list, and the closing 255 moves up to index 1.
    circuit->getEntry(1)->fading = 0;
    EXPECT_EQ(circuit->refreshActiveModules(&call, nullptr), 1);
    EXPECT_EQ(circuit->getHeader()->activeList[0], 0);
    EXPECT_EQ(circuit->getHeader()->activeList[1], 255);
    EXPECT_FALSE(second->isActive());
    EXPECT_FALSE(circuit->isActiveFor(12345));
}

TEST_F(Circuit, Message16RefreshesRoutinesAtTheNextRun)
{
    class Switching : public FakeModule {
    public:
        using FakeModule::FakeModule;
        // Static because the chain calls a plain function pointer; the object is reached through
        // the entry's member.
        static void fast(int*, int*, CircuitChainEntry* entry, EngineData*) { ++static_cast<Switching*>(entry->member)->fastRuns; }
        AM_ProcessRoutine getProcessRoutine(EngineData* e) override
        {
            return useFast ? &Switching::fast : FakeModule::getProcessRoutine(e);
        }
        bool useFast = false;
        int fastRuns = 0;
    };
    auto* member = new Switching(&owner, "Sw: Switching");
    circuit->add(member);
    build();
    member->useFast = true;
    // Makes the circuit ask getProcessRoutine again at its next run. The member now answers with
    // the other routine, whose counter shows that it was called.
    circuit->handleMessage(nullptr, 16, 0, member);
    run(circuit.get(), engine);
    EXPECT_EQ(member->fastRuns, 1);
}

TEST_F(Circuit, ActiveSwitchesFromAnotherThreadAreHandedOver)
{
    auto* member = new Vca(&owner, "Vc: Vca", 0.5f);
    member->addFlags(AM_AudioFlagActiveSwitch);
    circuit->add(member);
    build();
    void* value = circuit->getParameterValuePointer(0);

    constexpr int kSwitches = 2000;
    std::atomic<bool> done{false};
    std::thread editor([&] {
        for (int i = 0; i < kSwitches; ++i) {
            // The last pass has i = 1999, an odd number, so the sequence ends with the switch on.
            const int32_t on = (i % 2 == 0) ? 0 : 1;
            // What the parameter manager does: store the value, then report it.
            std::atomic_ref<int32_t>(*static_cast<int32_t*>(value)).store(on, std::memory_order_relaxed);
            circuit->parameterChanged(0, &on);
        }
        done = true;
    });
    while (!done.load())
        run(circuit.get(), engine);
    editor.join();
    // Switches reported after the loop's last run are still waiting, so one more run after the
    // join is needed before the entry can be checked.
    run(circuit.get(), engine);
    EXPECT_EQ(circuit->getEntry(0)->flags & 1, 1); // the last switch was on
}

TEST_F(Circuit, FullHandOverQueueFallsBackToTheParameterValues)
{
    auto* member = new Vca(&owner, "Vc: Vca", 0.5f);
    member->addFlags(AM_AudioFlagActiveSwitch);
    circuit->add(member);
    build();
    const int index = activeParameter("#Vc");
    // The last pass has i = 300, an even number, so the final value is off. Changes that find no
    // room in the queue are counted as dropped.
    for (int i = 0; i < 301; ++i) // no run in between: more than the queue holds
        owner.setParameterValue(index, false, i % 2 == 0 ? 0.0f : 1.0f);
    EXPECT_GT(circuit->getDroppedChanges(), 0);
    // The run has to settle on the stored parameter value: going only by the switches that the
    // queue did keep could leave the member in an earlier state.
    run(circuit.get(), engine);
    EXPECT_EQ(circuit->getEntry(0)->flags & 1, 0); // the last value was off
    EXPECT_EQ(circuit->getEntry(0)->bypassed, 1);
}

} // namespace
