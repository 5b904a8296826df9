// Vindrel_ADSR's module side: parameters, labels and sources, the trigger
// selection, the trigger sources' gate messages (LFO and sequencer lanes)
// and the voice circuit's gate events in every trigger mode.

#include "product/Vindrel_ADSR.h"

#include "Vindrel_ADSRTestRig.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

namespace {

using namespace VindrelADSRTest;

constexpr int kLfoTrigger = 2;
constexpr int kModSeq1Trigger = 3;
constexpr int kModSeq2Trigger = 4;

TEST(ADSRModule, CatalogueRows)
{
    // The rows themselves are in the product's reviewed catalogue
    // (DrumkrakeCatalogue); here what the module adds to them.
    EnvelopeRig rig;
    ASSERT_EQ(rig.env1->getParameterCount(), 18);
    const int trigger = rig.owner.indexOf(rig.env1, "Trig");
    ASSERT_GE(trigger, 0);
    // The trigger's maximum follows the five trigger names.
    EXPECT_EQ(rig.owner.catalogue[static_cast<std::size_t>(trigger)].def.maximum, 4.0f);
    for (const char* code : {"RMSrc", "LMSrc", "VSrc"}) {
        SCOPED_TRACE(code);
        const int index = rig.owner.indexOf(rig.env1, code);
        ASSERT_GE(index, 0);
        // Only the rate source may name the envelope's own output row.
        EXPECT_EQ(rig.owner.catalogue[static_cast<std::size_t>(index)].def.sourceRule,
                  std::string(code) == "RMSrc" ? 0x8 : 0);
    }
    EXPECT_EQ(rig.env1->getParameterInfo(14)->type, 1540);
    EXPECT_EQ(rig.env1->getParameterInfo(18), nullptr);
    EXPECT_EQ(rig.env1->getParameterInfo(-1), nullptr);
    EXPECT_EQ(rig.env1->getParameterValuePointer(18), nullptr);
    // The defaults reach the global record; the label parameter is the label text.
    const Vindrel_ADSRGlobalRecord& g = *rig.env1->ownGlobalRecord();
    EXPECT_EQ(g.attack, 1.0f);
    EXPECT_EQ(g.release, 20.0f);
    EXPECT_EQ(g.fallRiseRange, 100.0f);
    EXPECT_EQ(static_cast<const char*>(rig.env1->getParameterValuePointer(14)), rig.env1->getLabel());
    // Each envelope has its own output row.
    EXPECT_NE(g.outputRow, rig.env2->ownGlobalRecord()->outputRow);
    EXPECT_EQ(g.outputRow, rig.env1->getFirstModBuffer());
}

TEST(ADSRModule, LabelsAndSources)
{
    EnvelopeRig rig;
    EXPECT_STREQ(rig.env1->getLabel(), "ADSR 1");
    EXPECT_STREQ(rig.env2->getLabel(), "ADSR 2");
    AM_ModOutputInfo info{};
    rig.env1->describeModSource(0, &info);
    EXPECT_STREQ(info.name, "Env1");
    EXPECT_EQ(info.kind, 0x590000u);
    EXPECT_EQ(info.valid, 1);
    rig.env2->describeModSource(0, &info);
    EXPECT_STREQ(info.name, "Env2");

    // Only the low byte of the gate-required argument counts.
    Vindrel_ADSR free(&rig.owner, "ENV9: Free", 0x100);
    EXPECT_FALSE(free.requiresGate());
    free.describeModSource(0, &info);
    EXPECT_EQ(info.kind, 0x90000u);
    EXPECT_STREQ(free.getLabel(), "ADSR 9");
    Vindrel_ADSR plain(&rig.owner, "E: Plain", 1);
    EXPECT_STREQ(plain.getLabel(), "ADSR 0");
    EXPECT_TRUE(plain.requiresGate());
}

TEST(ADSRModule, WithoutTriggerListTheDefaultNamesAreOnlyOffered)
{
    RigConfig config;
    config.withTriggerList = false;
    EnvelopeRig rig(config);
    const FixedString32* names = nullptr;
    ASSERT_EQ(rig.env1->getParameterOptions(17, &names), 2);
    EXPECT_EQ(names[0].view(), "Gate");
    EXPECT_EQ(names[1].view(), "Single");
    EXPECT_EQ(rig.env1->getParameterInfo(17)->maximum, 1.0f);
    names = nullptr;
    EXPECT_EQ(rig.env1->getParameterOptions(3, &names), 0);
    EXPECT_EQ(names, nullptr);

    rig.trigger(1); // "Single" offered, not acted on
    EXPECT_EQ(rig.env1->getMode(), Vindrel_ADSR::kGateMode);
}

TEST(ADSRTrigger, NamesSelectModeAndSource)
{
    static const std::array<FixedString32, 11> names{
        makeFixedString32("Gate"),      makeFixedString32("Single"),  makeFixedString32("Loop"),
        makeFixedString32("LFO1"),      makeFixedString32("ModSeq1"), makeFixedString32("ModSeq2"),
        makeFixedString32("Keys"),      makeFixedString32("Pattern R"), makeFixedString32("Nowhere"),
        makeFixedString32("Drumkrake"), makeFixedString32("PhsIV")};
    RigConfig config;
    config.triggerNames = names.data();
    config.triggerCount = static_cast<int>(names.size());
    EnvelopeRig rig(config);
    const FixedString32* offered = nullptr;
    EXPECT_EQ(rig.env1->getParameterOptions(17, &offered), 11);
    EXPECT_EQ(offered, names.data());
    EXPECT_EQ(rig.env1->getParameterInfo(17)->maximum, 10.0f);

    struct Case {
        int choice;
        int32_t previousMode;
        int32_t mode;
        int32_t mask;        // -1: not checked
        AM_AudioObject* source;
    };
    AM_AudioObject* lfo = rig.lfo;
    AM_AudioObject* osc = rig.osc;
    const Case cases[] = {
        {0, Vindrel_ADSR::kLoopMode, Vindrel_ADSR::kGateMode, -1, nullptr},
        {1, Vindrel_ADSR::kGateMode, Vindrel_ADSR::kSingleMode, -1, nullptr},
        {2, Vindrel_ADSR::kGateMode, Vindrel_ADSR::kLoopMode, -1, nullptr},
        {3, Vindrel_ADSR::kGateMode, Vindrel_ADSR::kModuleMode, -1, lfo},
        {4, Vindrel_ADSR::kGateMode, Vindrel_ADSR::kPatternMode, 1, osc},
        {5, Vindrel_ADSR::kGateMode, Vindrel_ADSR::kPatternMode, 2, osc},
        {6, Vindrel_ADSR::kLoopMode, Vindrel_ADSR::kGateMode, -1, nullptr},
        // No "Pattern Gate" module: pattern mode without a source.
        {7, Vindrel_ADSR::kGateMode, Vindrel_ADSR::kPatternMode, 2, nullptr},
        // A name that names no module keeps the mode.
        {8, Vindrel_ADSR::kLoopMode, Vindrel_ADSR::kLoopMode, -1, nullptr},
        // Modules are found by their label part or by their id.
        {9, Vindrel_ADSR::kGateMode, Vindrel_ADSR::kModuleMode, -1, osc},
        {10, Vindrel_ADSR::kGateMode, Vindrel_ADSR::kModuleMode, -1, osc},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(names[static_cast<std::size_t>(c.choice)].view()));
        rig.env1->ownGlobalRecord()->mode = c.previousMode;
        for (int v = 0; v < EnvelopeRig::kVoices; ++v)
            rig.voice(v).trigger = 1;
        rig.trigger(c.choice);
        EXPECT_EQ(rig.env1->getMode(), c.mode);
        EXPECT_EQ(rig.env1->getLinkedSource(), c.source);
        if (c.mask >= 0) {
            EXPECT_EQ(rig.env1->getPatternMask(), c.mask);
        }
        for (int v = 0; v < EnvelopeRig::kVoices; ++v)
            EXPECT_EQ(rig.voice(v).trigger, 0) << v;
    }
}

TEST(ADSRTrigger, AnIndexOutsideTheListChangesNothing)
{
    EnvelopeRig rig;
    rig.trigger(kLfoTrigger);
    rig.voice(2).trigger = 1;
    // Trigger values that bypass the parameter's range (a patch, a script).
    for (int32_t choice : {5, 6, -1, 1000}) {
        SCOPED_TRACE(choice);
        rig.env1->parameterChanged(17, &choice);
        EXPECT_EQ(rig.env1->getMode(), Vindrel_ADSR::kModuleMode);
        EXPECT_EQ(rig.env1->getLinkedSource(), rig.lfo);
        EXPECT_EQ(rig.voice(2).trigger, 1);
    }
    // Other parameters never touch the selection.
    int32_t value = 0;
    rig.env1->parameterChanged(11, &value);
    EXPECT_EQ(rig.env1->getLinkedSource(), rig.lfo);
}

TEST(ADSRTriggerMessages, LfoGatesDriveEveryVoiceWithTheKeyHeld)
{
    EnvelopeRig rig;
    rig.trigger(kLfoTrigger);
    rig.gate(1); // key down on voice 1 only
    rig.lfo->broadcast(0, 80, -1, nullptr);
    for (int v = 0; v < EnvelopeRig::kVoices; ++v) {
        EXPECT_EQ(rig.voice(v).trigger, 1) << v;
        EXPECT_EQ(rig.voice(v).triggerVelocity, 0.0f) << v; // no mask: no velocity
    }
    rig.run(1);
    // The attack's time value 0.002 passes at once, the decay ends at the sustain level.
    EXPECT_EQ(rig.voice(1).stage, Vindrel_ADSR::kSustain);
    EXPECT_FLOAT_EQ(rig.row()[0], 1.0f);
    // Gate required: a voice whose key is up stays idle.
    rig.run(4);
    EXPECT_EQ(rig.voice(4).stage, Vindrel_ADSR::kIdle);
    EXPECT_EQ(rig.row()[15], 0.0f);

    // Only the linked source counts; its gate-off releases.
    rig.osc->broadcast(0, 81, -1, nullptr);
    EXPECT_EQ(rig.voice(1).trigger, 1);
    rig.lfo->broadcast(0, 81, 1, nullptr);
    EXPECT_EQ(rig.voice(1).trigger, 0);
    EXPECT_EQ(rig.voice(2).trigger, 1);
    rig.run(1);
    EXPECT_EQ(rig.voice(1).stage, Vindrel_ADSR::kRelease);
    // A voice outside the circuit changes nothing.
    rig.lfo->broadcast(0, 81, 8, nullptr);
    EXPECT_EQ(rig.voice(2).trigger, 1);
}

TEST(ADSRTriggerMessages, LfoGatesWithoutGateRequirement)
{
    RigConfig config;
    config.gateRequired = 0;
    EnvelopeRig rig(config);
    rig.trigger(kLfoTrigger);
    rig.lfo->broadcast(0, 80, 5, nullptr);
    rig.run(5);
    EXPECT_EQ(rig.voice(5).stage, Vindrel_ADSR::kSustain);
    // No gate-on set the restart flag: the scale glides from 0 over the first chunk.
    EXPECT_FLOAT_EQ(rig.row()[0], 0.25f);
    EXPECT_FLOAT_EQ(rig.row()[3], 1.0f);
    EXPECT_EQ(rig.voice(4).trigger, 0);
}

TEST(ADSRTriggerMessages, PatternGatesFollowTheirLane)
{
    EnvelopeRig rig;
    rig.set("Vel", 100.0f);
    rig.trigger(kModSeq1Trigger);
    rig.trigger(kModSeq2Trigger, rig.env2);
    rig.gate(2, 1, 1.0f);
    rig.gate(2, 1, 1.0f, rig.env2);
    // The lanes' last step values are the gates' velocities.
    rig.osc->getVoiceState(2)->lastStepValue[0] = 0.5f;
    rig.osc->getVoiceState(2)->lastStepValue[1] = 0.25f;

    rig.osc->setLaneGate(true, 2, 0); // mask 1: the first lane in use
    EXPECT_EQ(rig.voice(2).trigger, 1);
    EXPECT_EQ(rig.voice(2).triggerVelocity, 0.5f);
    EXPECT_EQ(rig.voice(2).velocity, 0.5f);
    EXPECT_EQ(rig.voice(2, rig.env2).trigger, 0);
    rig.run(2);
    EXPECT_FLOAT_EQ(rig.row()[0], 0.5f); // Vel 100 at the lane's velocity

    rig.osc->setLaneGate(true, 2, 1); // mask 2: the second lane
    EXPECT_EQ(rig.voice(2, rig.env2).trigger, 1);
    EXPECT_EQ(rig.voice(2, rig.env2).triggerVelocity, 0.25f);

    rig.osc->setLaneGate(false, 2, 1);
    EXPECT_EQ(rig.voice(2, rig.env2).trigger, 0);
    EXPECT_EQ(rig.voice(2).trigger, 1);
    rig.osc->setLaneGate(false, 2, 0);
    EXPECT_EQ(rig.voice(2).trigger, 0);
}

TEST(ADSRTriggerMessages, VelocitiesBelowOneStepAreIgnored)
{
    struct Case {
        float stepValue;
        bool accepted;
    };
    const Case cases[] = {{0.005f, false}, {0.0078f, false}, {0.008f, true}, {0.0f, true}, {-0.5f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stepValue);
        EnvelopeRig rig;
        rig.trigger(kModSeq1Trigger);
        rig.voice(3).velocity = 0.9f;
        rig.osc->getVoiceState(3)->lastStepValue[0] = c.stepValue;
        rig.osc->setLaneGate(true, 3, 0);
        EXPECT_EQ(rig.voice(3).trigger, c.accepted ? 1 : 0);
        // A velocity of 0 keeps the key's.
        if (c.accepted) {
            EXPECT_EQ(rig.voice(3).velocity, c.stepValue != 0.0f ? c.stepValue : 0.9f);
        }
    }
}

TEST(ADSRGateEvents, GateOnStartsTheFirstStageThatHasTime)
{
    struct Case {
        float attack, decay, sustain, fallRise;
        int32_t stage;
        float level, output;
    };
    const Case cases[] = {
        {10, 50, 70, 0, Vindrel_ADSR::kAttack, 0, 0},
        {0, 50, 70, 0, Vindrel_ADSR::kDecay, 100, 1},
        {0, 0, 70, 0, Vindrel_ADSR::kSustain, 70, 0.7f},
        {0, 0, 0, 20, Vindrel_ADSR::kSustain, 0, 0},
        {0, 0, 0, -20, Vindrel_ADSR::kIdle, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.attack) + " " + std::to_string(c.decay) + " " + std::to_string(c.sustain) +
                     " " + std::to_string(c.fallRise));
        EnvelopeRig rig;
        rig.set("Atk", c.attack);
        rig.set("Dec", c.decay);
        rig.set("Sus", c.sustain);
        rig.set("FR", c.fallRise);
        rig.voice(6).level = 33.0f;
        rig.gate(6, 1, 0.75f);
        const Vindrel_ADSRVoiceRecord& r = rig.voice(6);
        EXPECT_EQ(r.stage, c.stage);
        EXPECT_EQ(r.level, c.level);
        EXPECT_EQ(r.output, c.output);
        EXPECT_EQ(r.gate, 1);
        EXPECT_EQ(r.velocity, 0.75f);
        EXPECT_EQ(r.restartFlag, 1);
    }
}

TEST(ADSRGateEvents, GateOffReleasesAndOtherKindsDoNothing)
{
    EnvelopeRig rig;
    rig.gate(0);
    rig.gate(0, 2);
    EXPECT_EQ(rig.voice(0).stage, Vindrel_ADSR::kAttack);
    rig.gate(0, 0);
    EXPECT_EQ(rig.voice(0).stage, Vindrel_ADSR::kRelease);
    EXPECT_EQ(rig.voice(0).gate, 0);
    rig.gate(1, 0); // an idle voice stays idle
    EXPECT_EQ(rig.voice(1).stage, Vindrel_ADSR::kIdle);
    rig.gate(8); // outside the circuit
    rig.gate(-1);
}

TEST(ADSRGateEvents, LegatoKeepsTheLevelUnlessAResetIsPending)
{
    EnvelopeRig rig;
    rig.set("Atk", 50.0f);
    rig.gate(4, 1, 1.0f);
    for (int i = 0; i < 20; ++i)
        rig.block(4);
    const float level = rig.voice(4).level;
    ASSERT_GT(level, 0.0f);
    rig.gate(4, 3, 1.0f);
    EXPECT_EQ(rig.voice(4).level, level);
    EXPECT_EQ(rig.voice(4).stage, Vindrel_ADSR::kAttack);
    EXPECT_EQ(rig.voice(4).restartFlag, 0);

    // After a reset the next re-gate is a full gate-on.
    rig.env1->resetState();
    rig.gate(4, 3, 0.5f);
    EXPECT_EQ(rig.voice(4).level, 0.0f);
    EXPECT_EQ(rig.voice(4).output, 0.0f);
    EXPECT_EQ(rig.voice(4).restartFlag, 1);
    EXPECT_EQ(rig.voice(4).velocity, 0.5f);
    EXPECT_EQ(rig.voice(4).resetPending, 0);
}

TEST(ADSRGateEvents, LegatoWithoutAttackRestartsTheDecay)
{
    EnvelopeRig rig;
    rig.set("Atk", 0.0f);
    rig.set("Dec", 10.0f);
    rig.set("Sus", 40.0f);
    rig.gate(1);
    for (int i = 0; i < 40; ++i)
        rig.block(1);
    ASSERT_EQ(rig.voice(1).stage, Vindrel_ADSR::kSustain);
    rig.gate(1, 3, 1.0f);
    EXPECT_EQ(rig.voice(1).stage, Vindrel_ADSR::kDecay);
    EXPECT_EQ(rig.voice(1).level, 100.0f);
}

TEST(ADSRGateEvents, ModuleModeGateOnOnlyResetsTheRecord)
{
    EnvelopeRig rig;
    rig.trigger(kLfoTrigger);
    rig.voice(3).stage = Vindrel_ADSR::kSustain;
    rig.voice(3).level = 50.0f;
    rig.voice(3).lastTrigger = 1;
    rig.gate(3, 1, 0.6f);
    EXPECT_EQ(rig.voice(3).stage, Vindrel_ADSR::kIdle);
    EXPECT_EQ(rig.voice(3).level, 0.0f);
    EXPECT_EQ(rig.voice(3).gate, 1);
    EXPECT_EQ(rig.voice(3).lastTrigger, 0);
    EXPECT_EQ(rig.voice(3).velocity, 0.6f);
    rig.voice(3).stage = Vindrel_ADSR::kDecay;
    rig.gate(3, 0);
    EXPECT_EQ(rig.voice(3).gate, 0);
    EXPECT_EQ(rig.voice(3).stage, Vindrel_ADSR::kDecay); // the trigger's end releases, not the key
    rig.gate(3, 3);
    EXPECT_EQ(rig.voice(3).gate, 0);
}

TEST(ADSRGateEvents, SingleModeFollowsTheFirstAndLastKey)
{
    static const std::array<FixedString32, 2> names{makeFixedString32("Gate"), makeFixedString32("Single")};
    RigConfig config;
    config.triggerNames = names.data();
    config.triggerCount = 2;
    EnvelopeRig rig(config);
    rig.trigger(1);
    ASSERT_EQ(rig.env1->getMode(), Vindrel_ADSR::kSingleMode);

    // Without message 82 a gate-on changes nothing.
    rig.gate(2);
    EXPECT_EQ(rig.voice(0).stage, Vindrel_ADSR::kIdle);
    EXPECT_EQ(rig.voice(2).gate, 0);

    rig.keysMessage(82);
    rig.gate(2, 1, 0.8f);
    EXPECT_EQ(rig.voice(0).stage, Vindrel_ADSR::kAttack); // voice 0 holds the shared envelope
    EXPECT_EQ(rig.voice(2).gate, 1);
    EXPECT_EQ(rig.voice(2).velocity, 0.8f);
    for (int i = 0; i < 4; ++i)
        rig.block(2);
    const Vindrel_ADSRVoiceRecord running = rig.voice(0);
    ASSERT_EQ(running.stage, Vindrel_ADSR::kSustain);

    // A second key does not restart it; releasing one of two keys does not release it.
    rig.gate(5);
    rig.gate(2, 0);
    EXPECT_EQ(rig.voice(0).stage, Vindrel_ADSR::kSustain);
    EXPECT_EQ(rig.voice(0).level, running.level);
    // The last key up: 83, then its gate-off.
    rig.keysMessage(83);
    rig.gate(5, 0);
    EXPECT_EQ(rig.voice(0).stage, Vindrel_ADSR::kRelease);
    EXPECT_EQ(rig.voice(0).gate, 0);
}

TEST(ADSRGateEvents, RoutineAndEventsAllocateNothing)
{
    EnvelopeRig rig;
    rig.set("Vel", 50.0f);
    rig.trigger(kModSeq1Trigger, rig.env2);
    AllocationGuard guard;
    rig.gate(1);
    rig.gate(1, 1, 1.0f, rig.env2);
    rig.osc->setLaneGate(true, 1, 0);
    rig.run(1);
    rig.run(1, 0, 4, rig.env2);
    rig.nextSubBlock();
    rig.gate(1, 3, 0.5f);
    rig.run(1, 0, 2);
    rig.run(1, 2, 2);
    rig.gate(1, 0);
    rig.env1->handleMessage(rig.lfo, 82, 0, nullptr);
    rig.lfo->broadcast(0, 80, -1, nullptr);
    rig.run(1);
    EXPECT_EQ(guard.allocations(), 0);
}

} // namespace
