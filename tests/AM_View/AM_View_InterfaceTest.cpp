// The editor bridge, through the fake adapter bridge: connect, values both
// ways, value texts, meta targets, locks, module names and usage, texts,
// meters and menu holders.

#include "AM_View/AM_View_Interface.h"

#include "AM_View/support/AM_EditorRig.h"
#include "AM_View/support/AM_FakeGraphics.h"
#include "AM_View/support/AM_LogCapture.h"
#include "AM_View/support/AM_TestControls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <thread>

namespace {

// These tests place the bridge between a fake engine, which holds records, values and texts, and a
// fake view manager with test knobs. Values travel from the engine through parameterChanged to the
// ports of the knobs, and from a knob through updateParameter to the engine, where the fake bridge
// logs an "update" call. Connect copies the engine's parameter and module records, so a test sets
// those up beforehand, and later changes to ranges, locks or module use touch the copies alone.
// Values are not copied at connect: a test may write the engine's array directly and the bridge
// reads it when asked.
constexpr float kRect[4] = {0.0f, 0.0f, 30.0f, 30.0f};

// Copies the bits instead of converting the number, since the usage masks travel in float
// parameters. A conversion of 0x3 would give 3.0f, whose bits are 0x40400000. A mask such as
// 0xFFFFFFFE is a NaN as a float, so it can be compared only by its bits.
float asFloat(uint32_t bits)
{
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The "PCore" parameters the bridge serves, an "iCom" message parameter and
// two oscillators.
struct BridgeRig : AM_EditorRig {
    // Does not connect, so that a test can still add parameters, modules or graphics. The order
    // matters: Tune and Wave, with flag 0x4, become host numbers 0 and 1, and tests index the
    // engine's module list by position.
    BridgeRig()
    {
        led = engine.addParameter("PCore", "LED", "LED Colour", 1, 0, 1, 0);
        page = engine.addParameter("PCore", "PAGE", "PAGE", 0, 0, 128, 0);
        pagesOn = engine.addParameter("PCore", "PagesOn", "Display PAGES", 0, 0, 1, 1);
        modU1 = engine.addParameter("PCore", "ModU1", "Mod usage1", 3, 1, 2, 1);
        modU2 = engine.addParameter("PCore", "ModU2", "Mod usage2", 3, 1, 2, 1);
        file = engine.addParameter("PCore", "PFile", "PatchFileName", 1540, 0, 64, 0);
        axis = engine.addParameter("PCore", "X_1", "X1", 2, -100, 100, 0);
        // One meta parameter with three target slots. The digits in the names are the meta number
        // and the slot number, so MT13 is the third slot of the first meta and ML11 and MR11 are
        // the range ends of its first slot.
        engine.addMetaSlots(1, 3);
        message = engine.addParameter("iCom", "iMSG", "Message", 1540, 0, 512, 0);
        tune = engine.addParameter("Osc1", "Tune", "Osc1 Tune", 1, -24, 24, 0, 0x4);
        wave = engine.addParameter("Osc1", "Wave", "Osc1 Wave", 0, 0, 127, 0, 0x4);
        level = engine.addParameter("Osc1", "Level", "Osc1 Level", 3, 0, 1, 0);
        levels = engine.addParameter("Osc1", "Levels", "Osc1 Levels", 260, 0, 16, 0);
        quiet = engine.addParameter("Osc1", "Quiet", "Osc1 Quiet", 1, 0, 1, 0, 0x10000000);
        preset = engine.addParameter("Osc1", "Bank", "Osc1 Bank", 0, 0, 3, 0, 0x2000);
        otherTune = engine.addParameter("Osc2", "Tune", "Osc2 Tune", 1, -24, 24, 0);
        engine.addModule("Empty");
    }

    // Gives the bridge's copy, found by the engine's numbering; passing true would count the
    // automatable parameters alone.
    const ParamDef* record(int32_t index) { return bridge.getParameterRecord(index, false); }

    // Binds a new knob to a parameter's port. The first call also creates a root pane and
    // registers it as a top control, so that broadcasts reach the knobs as its children. Call it
    // after connect, because the record comes from the bridge's copies.
    AM_TestKnob* knobOn(int32_t index)
    {
        if (!root) {
            const float whole[4] = {0.0f, 0.0f, 400.0f, 300.0f};
            root = AM_TestPane::create(&viewMan, whole);
            viewMan.addTopControl(root, nullptr);
        }
        auto* knob = static_cast<AM_TestKnob*>(AM_TestKnob::create(&viewMan, kRect));
        root->addChildControl(knob, AM_ViewControl::ALL_LAYERS, false);
        knob->connectParameter(0, record(index));
        return knob;
    }

    // Plays the engine's side: the value is stored first and the bridge is told afterwards, with
    // the engine's numbering. Ports are notified by the second step, not by the store.
    void set(int32_t index, float value)
    {
        engine.values[static_cast<size_t>(index)] = value;
        bridge.parameterChanged(index, &engine.values[static_cast<size_t>(index)], false);
    }

    int32_t led, page, pagesOn, modU1, modU2, file, axis, message;
    int32_t tune, wave, level, levels, quiet, preset, otherTune;
    AM_ViewControl* root = nullptr;
};

TEST(ViewInterface, ConnectCountsTheMetaTargetSlotsUpToTheFirstGap)
{
    struct Case {
        const char* name;
        std::vector<int32_t> slots;
        bool withMeta;
        int32_t expected;
    };
    std::vector<int32_t> seventeen;
    for (int32_t s = 1; s <= 17; ++s) {
        seventeen.push_back(s);
    }
    // Counting stops at the first missing number and at 16: slots 1 to 17 give 16, slots 1 and 3
    // give 1. Without the meta parameter itself the slots are not counted at all.
    const Case cases[] = {{"seventeen", seventeen, true, 16},
                          {"a gap after the first", {1, 3}, true, 1},
                          {"none", {}, true, 0},
                          {"no meta parameter", {1, 2}, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AM_EditorRig rig;
        if (c.withMeta) {
            rig.engine.addParameter("PCore", "X_1", "X1", 2, -100, 100, 0);
        }
        for (const int32_t s : c.slots) {
            const std::string slotName = "MT1" + std::to_string(s);
            // The default of -1 is the value of a slot without a target.
            rig.engine.addParameter("PCore", slotName.c_str(), slotName.c_str(), 5, -1, 0, -1);
        }
        rig.connect();
        EXPECT_EQ(rig.bridge.getMetaTargetSlotCount(), c.expected);
        EXPECT_EQ(rig.bridge.resetMetaIterator(), c.withMeta ? 1 : 0);
    }
}

TEST(ViewInterface, RecordsAreTheBridgesOwnCopies)
{
    BridgeRig rig;
    rig.connect();
    EXPECT_EQ(rig.bridge.getNumParameters(), static_cast<int32_t>(rig.engine.records.size()));
    EXPECT_NE(rig.record(rig.tune), &rig.engine.records[static_cast<size_t>(rig.tune)]);
    // The automatable parameters have their own numbering without gaps. Tune is 0 and Wave is 1,
    // so number 2 is already past the end and gives null.
    EXPECT_EQ(rig.bridge.getParameterCount(true), 2) << "Tune and Wave are automatable";
    EXPECT_EQ(rig.bridge.getParameterRecord(1, true), rig.record(rig.wave));
    EXPECT_EQ(rig.bridge.getParameterRecord(2, true), nullptr);
    EXPECT_EQ(rig.bridge.getParameterRecord(-1, false), nullptr);
    ASSERT_NE(rig.bridge.findModuleEntry("Osc2"), nullptr);
    EXPECT_TRUE(rig.bridge.isModuleEnabled("Osc2")) << "connect marks every module in use";
    rig.bridge.setModuleEnabled("Osc2", false);
    EXPECT_FALSE(rig.bridge.isModuleEnabled("Osc2"));
    EXPECT_FALSE(rig.bridge.isModuleEnabled("Nothing"));
    EXPECT_EQ(rig.engine.modules[2].group, 0) << "the engine's module records stay";

    AM_LogCapture log;
    AM_FakeEngine empty;
    // A bridge that was never connected has no records: it answers 0 and logs the failure.
    AM_FakeBridge unconnected(empty);
    EXPECT_EQ(unconnected.getNumParameters(), 0);
    EXPECT_EQ(log.take(), "AM_View_Interface::getNumParameters() failed...\n");
}

TEST(ViewInterface, FindParameterIndexByModuleAndShortNameWithAliases)
{
    AM_EditorRig rig;
    const int32_t cutoff = rig.engine.addParameter("Filter|Flt", "Cutoff", "Cutoff", 1, 0, 1, 0);
    rig.engine.modules[0].directoryFlag = 1;
    // Several names share the field, each ended by a zero, and directoryFlag says so. memcpy with
    // the full 11 bytes (6 + 1 + 3 + 1) is needed because strcpy would stop after "Filter".
    std::memcpy(rig.engine.modules[0].shortName, "Filter\0Flt\0", 11);
    const int32_t resonance = rig.engine.addParameter("Other", "Res", "Res", 1, 0, 1, 0);
    const int32_t late = rig.engine.addParameter("Other", "Drive", "Drive", 1, 0, 1, 0);
    // The record now belongs to module 0 but lies behind a record of "Other". A search that
    // stopped at the first record of a different module would miss it.
    rig.engine.records[static_cast<size_t>(late)].moduleId = 0; // a module's parameter after another's
    std::memcpy(rig.engine.records[static_cast<size_t>(late)].shortName, "Drive\0Drv\0", 10);
    // Marks the short name as a list, so "Drv" is found as well as "Drive".
    rig.engine.records[static_cast<size_t>(late)].alternativeNames = 1;
    rig.engine.addModule("Empty");
    rig.connect();

    EXPECT_EQ(rig.find("Filter", "Cutoff")->index, cutoff);
    EXPECT_EQ(rig.find("Flt", "Cutoff")->index, cutoff);
    // Both halves are aliases here, and the parameter is the one out of order.
    EXPECT_EQ(rig.find("Flt", "Drv")->index, late);
    EXPECT_EQ(rig.find("Other", "Res")->index, resonance);
    EXPECT_EQ(rig.find("Other", "Cutoff"), nullptr);
    EXPECT_EQ(rig.find("Empty", "Cutoff"), nullptr) << "a module without parameters";
    EXPECT_EQ(rig.find("Nowhere", "Cutoff"), nullptr);
    EXPECT_EQ(rig.find("Filter", ""), nullptr);
    // Names must match whole: "Filt" is only the start of "Filter".
    EXPECT_EQ(rig.find("Filt", "Cutoff"), nullptr);
}

TEST(ViewInterface, UpdateParameterReachesTheEngineAndEveryPort)
{
    BridgeRig rig;
    rig.connect();
    AM_TestKnob* first = rig.knobOn(rig.tune);
    AM_TestKnob* second = rig.knobOn(rig.tune);
    const float value = 5.5f;
    // Connecting a port may already have counted as a change, so the counters are compared with
    // their state before the write.
    const int32_t firstBefore = first->changes;
    const int32_t secondBefore = second->changes;
    first->setPortValue(0, &value);

    const std::vector<AM_FakeBridge::Call> updates = rig.bridge.callsOf("update");
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_FLOAT_EQ(updates[0].value, 5.5f);
    EXPECT_EQ(second->received.back(), 5.5f);
    // One notice per value: the writing control too hears of it once.
    EXPECT_EQ(first->changes, firstBefore + 1);
    EXPECT_EQ(second->changes, secondBefore + 1);
    // Tune has type 1, which formatParameterValue would cut to "5"; the text shown for a control
    // keeps two decimals.
    EXPECT_STREQ(rig.viewMan.slots[0].text, "5.50");
    EXPECT_EQ(rig.viewMan.refreshRequests, 0);

    // A preset-relevant parameter (flag 0x2000) asks for a refresh of all controls.
    const float bank = 2.0f;
    rig.bridge.updateParameter(rig.preset, &bank);
    EXPECT_EQ(rig.viewMan.refreshRequests, 1);

    // The base form: the ports, the value shown through the first port, the refresh.
    rig.viewMan.slotValues.clear();
    const float other = -3.0f;
    // Naming the base class skips the fake bridge's override, which logs the update calls and
    // writes the engine.
    rig.bridge.AM_View_Interface::updateParameter(rig.tune, &other);
    EXPECT_EQ(first->received.back(), -3.0f);
    // Two knobs show Tune, yet the slot is written once, since only the first port displays the
    // value.
    EXPECT_EQ(rig.viewMan.slotValues.size(), 1u);
    EXPECT_STREQ(rig.viewMan.slots[0].text, "-3.00");
    // The two calls are the knob's write of 5.5 and the write of Bank; the base call adds none.
    EXPECT_EQ(rig.bridge.callsOf("update").size(), 2u) << "the base writes nothing itself";
}

TEST(ViewInterface, ParameterChangedDrivesPortsLedPagesAndModuleUsage)
{
    BridgeRig rig;
    auto* ledGraphic = new AM_TestShape(&rig.viewMan, 0, "led");
    rig.viewMan.addGraphic(ledGraphic);
    rig.connect();
    AM_TestKnob* knob = rig.knobOn(rig.wave);

    rig.set(rig.led, 0.25f);
    EXPECT_EQ(ledGraphic->levels, (std::vector<float>{0.25f}));

    rig.set(rig.page, 3.0f);
    EXPECT_EQ(rig.viewMan.panes, (std::vector<std::string>{"#page3"}));
    rig.set(rig.pagesOn, 0.0f);
    // With PagesOn at 0 the page change opens no pane, so the list keeps its single "#page3" from
    // before.
    rig.set(rig.page, 4.0f);
    EXPECT_EQ(rig.viewMan.panes.size(), 1u) << "PagesOn is not 1.0";

    EXPECT_TRUE(rig.viewMan.notifyRequests.empty());
    // A changed usage mask files one request with the view manager. The value is a bit pattern,
    // not a number, hence asFloat.
    rig.set(rig.modU1, asFloat(0x3));
    EXPECT_EQ(rig.viewMan.notifyRequests, (std::vector<bool>{false}));

    // The host's numbering: host number 1 is Wave.
    const float hosted = 9.0f;
    rig.bridge.parameterChanged(1, &hosted, true);
    EXPECT_EQ(knob->received.back(), 9.0f);
    const size_t seen = knob->received.size();
    // Four calls that must be ignored: a host number beyond the two automatable parameters, a
    // negative index, a null value and an index past the records. None may reach the knob.
    rig.bridge.parameterChanged(2, &hosted, true);
    rig.bridge.parameterChanged(-1, &hosted, false);
    rig.bridge.parameterChanged(rig.wave, nullptr, false);
    rig.bridge.parameterChanged(100000, &hosted, false);
    EXPECT_EQ(knob->received.size(), seen);

    // An instrument without a PagesOn parameter counts as having pages switched on. PAGE is its
    // sole parameter and so has index 0.
    AM_EditorRig withoutPagesOn;
    withoutPagesOn.engine.addParameter("PCore", "PAGE", "PAGE", 0, 0, 128, 0);
    withoutPagesOn.connect();
    const float second = 2.0f;
    withoutPagesOn.bridge.parameterChanged(0, &second, false);
    EXPECT_EQ(withoutPagesOn.viewMan.panes, (std::vector<std::string>{"#page2"}));
}

TEST(ViewInterface, RefreshResendsWatchedValuesOnly)
{
    BridgeRig rig;
    rig.connect();
    AM_TestKnob* wave = rig.knobOn(rig.wave);
    AM_TestKnob* levels = rig.knobOn(rig.levels);
    AM_TestKnob* quiet = rig.knobOn(rig.quiet);
    AM_TestKnob* other = rig.knobOn(rig.otherTune);
    AM_TestKnob* meter = rig.knobOn(rig.level);
    // Level has type 3, a meter. Connecting a control to it registers no port with the bridge, so
    // no refresh can reach it.
    EXPECT_FALSE(rig.bridge.hasPorts(rig.level)) << "meters are read on demand";
    for (AM_TestKnob* knob : {wave, levels, quiet, other, meter}) {
        // Notices from connecting are wiped so that the counts below come from the refreshes.
        knob->changes = 0;
    }
    rig.bridge.refreshAllControls();
    EXPECT_EQ(wave->changes, 1);
    EXPECT_EQ(other->changes, 1);
    EXPECT_EQ(quiet->changes, 0) << "flag 0x10000000";
    EXPECT_TRUE(rig.bridge.hasPorts(rig.levels));
    EXPECT_EQ(levels->changes, 0) << "type 260 is never re-sent";
    EXPECT_EQ(meter->changes, 0);

    // Refreshes one module's parameters: Wave in Osc1 is sent a second time, Osc2's Tune keeps its
    // count of 1.
    rig.bridge.refreshControls(rig.record(rig.wave)->moduleId);
    EXPECT_EQ(wave->changes, 2);
    EXPECT_EQ(other->changes, 1) << "another module";
}

TEST(ViewInterface, FormatParameterValueByKind)
{
    struct Case {
        const char* name;
        int32_t index; // -1: no record
        float value;
        size_t capacity;
        const char* expected;
    };
    BridgeRig rig;
    rig.connect();
    rig.engine.texts[static_cast<size_t>(rig.file)] = "Snare.z2o";
    // Types 0 and 1 cut toward zero, so -2.9 gives "-2" and not "-3", while types 2 and 3 keep two
    // decimals, as does an index without a record. A capacity of 4 leaves three characters and the
    // terminator. 1e30 is limited to 2000000000 before it becomes an integer, because converting a
    // float beyond the integer's range is undefined.
    const Case cases[] = {
        {"type 3", rig.level, 2.5f, 32, "2.50"},       {"type 0 truncates", rig.wave, 2.9f, 32, "2"},
        {"type 1 truncates too", rig.tune, -2.9f, 32, "-2"}, {"type 2", rig.axis, 2.9f, 32, "2.90"},
        {"no record", 100000, 1.5f, 32, "1.50"},       {"cut to the capacity", rig.level, 2.5f, 4, "2.5"},
        {"huge", rig.wave, 1e30f, 32, "2000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char out[32];
        // The buffer is filled with letters so that a missing terminator shows up as extra text.
        std::memset(out, 'x', sizeof out);
        rig.bridge.formatParameterValue(c.index, &c.value, out, c.capacity);
        EXPECT_STREQ(out, c.expected);
    }
    char out[32];
    // A null value is allowed: the text is fetched from the parameter itself, and even a number
    // passed for a text parameter is ignored in its favour.
    rig.bridge.formatParameterValue(rig.file, nullptr, out, sizeof out);
    EXPECT_STREQ(out, "Snare.z2o") << "a text parameter's value is its text";
    // Found by the controlinput fuzz target: a number given for a text
    // parameter was read as a text of the parameter's capacity.
    const float number = 1.0f;
    rig.bridge.formatParameterValue(rig.file, &number, out, sizeof out);
    EXPECT_STREQ(out, "Snare.z2o");
    EXPECT_TRUE(rig.bridge.buildValueNames(rig.record(rig.file)).empty());
    // With neither a record nor a value there is nothing to format, and the result is a fixed word
    // instead of an empty text.
    rig.bridge.formatParameterValue(100000, nullptr, out, sizeof out);
    EXPECT_STREQ(out, "void");
}

TEST(ViewInterface, AssignMetaTargetTakesAFreeSlotAndASecondAssignClearsIt)
{
    BridgeRig rig;
    rig.connect();
    const ParamDef* upper = rig.find("PCore", "ML11");
    const ParamDef* lower = rig.find("PCore", "MR11");
    // Meta and slot numbers start at 0 in the calls and at 1 in the texts shown, so meta 0, slot 0
    // reads "Meta1 Target1".
    rig.bridge.assignMetaTarget(0, rig.tune, -1);
    EXPECT_EQ(rig.bridge.getMetaTarget(0, 0), rig.tune);
    EXPECT_STREQ(rig.viewMan.slots[0].name, "Meta1 Target1");
    EXPECT_STREQ(rig.viewMan.slots[0].text, "Meta1 Target1 -> Osc1 Tune");
    EXPECT_STREQ(rig.viewMan.slots[0].module->shortName, "PCore");
    // Tune spans 48: the slot's range parameters follow in the bridge's copies.
    EXPECT_EQ(upper->minimum, -48.0f);
    EXPECT_EQ(upper->maximum, 48.0f);
    EXPECT_EQ(upper->defaultValue, 0.0f);
    EXPECT_EQ(rig.engine.values[static_cast<size_t>(upper->index)], 24.0f);
    EXPECT_EQ(rig.engine.values[static_cast<size_t>(lower->index)], -24.0f);
    for (const ParamDef& engineRecord : rig.engine.records) {
        if (engineRecord.shortName[0] == 'M' && (engineRecord.shortName[1] == 'L' || engineRecord.shortName[1] == 'R')) {
            EXPECT_EQ(engineRecord.minimum, -100.0f) << "the engine's records never change";
            EXPECT_EQ(engineRecord.maximum, 100.0f);
        }
    }

    rig.bridge.assignMetaTarget(0, rig.wave, -1);
    EXPECT_EQ(rig.bridge.getMetaTarget(0, 1), rig.wave) << "the lowest free slot";

    // Assigning a target that is already present works as a toggle and frees its slot. Wave stays
    // in the second slot; the slots are not moved up.
    rig.bridge.assignMetaTarget(0, rig.tune, -1);
    EXPECT_EQ(rig.bridge.getMetaTarget(0, 0), -1);
    EXPECT_STREQ(rig.viewMan.slots[0].text, "Meta1 Target1 unassigned");
    EXPECT_EQ(rig.bridge.getMetaTarget(0, 1), rig.wave);

    // A target already in the third slot is cleared there.
    rig.engine.values[static_cast<size_t>(rig.find("PCore", "MT13")->index)] = static_cast<float>(rig.otherTune);
    rig.bridge.assignMetaTarget(0, rig.otherTune, -1);
    EXPECT_EQ(rig.bridge.getMetaTarget(0, 2), -1);
    EXPECT_STREQ(rig.viewMan.slots[0].text, "Meta1 Target3 unassigned");
    // A meta number that does not exist answers -1, the same as an empty slot.
    EXPECT_EQ(rig.bridge.getMetaTarget(1, 0), -1) << "no such slot";
}

TEST(ViewInterface, LockChangesTheCopyAndTellsTheEngineOnce)
{
    BridgeRig rig;
    rig.connect();
    const ParamDef* tune = rig.record(rig.tune);
    rig.bridge.setParameterLocked(tune, true);
    // The repeated lock must stay silent. That leaves two messages in all, one for the lock and
    // one for the unlock.
    rig.bridge.setParameterLocked(tune, true);
    // The pointer obtained before the lock sees the new flag, since the bridge changes its copy in
    // place.
    EXPECT_TRUE(tune->flags & 0x800);
    EXPECT_FALSE(rig.engine.records[static_cast<size_t>(rig.tune)].flags & 0x800) << "the engine's record stays";
    rig.bridge.setParameterLocked(tune, false);
    EXPECT_FALSE(tune->flags & 0x800);

    const std::vector<AM_FakeBridge::Call> sent = rig.bridge.callsOf("update");
    ASSERT_EQ(sent.size(), 2u);
    // The request travels as a text written to the "iMSG" parameter of "iCom", not as a call. The
    // text holds the targets after "\@", the message after "\#" and the argument, here the
    // parameter's index, after "\+".
    EXPECT_EQ(sent[0].index, rig.message);
    const std::string index = std::to_string(rig.tune);
    EXPECT_EQ(sent[0].text, "\\@PCore,GC1\\#lock Parameter\\+" + index);
    EXPECT_EQ(sent[1].text, "\\@PCore,GC1\\#unlock Parameter\\+" + index);
}

TEST(ViewInterface, SendMessageRefusesLongNamesAndAMissingMessageParameter)
{
    BridgeRig rig;
    rig.connect();
    AM_LogCapture log;
    // The limit of 32 characters is inclusive, and it holds for targets and message alike. Refused
    // messages write nothing, so only this one appears among the updates.
    EXPECT_TRUE(rig.bridge.sendMessage("AudioMan", std::string(32, 'm').c_str(), "x"));
    EXPECT_FALSE(rig.bridge.sendMessage("AudioMan", std::string(33, 'm').c_str(), "x"));
    EXPECT_FALSE(rig.bridge.sendMessage(std::string(33, 't').c_str(), "PING", nullptr));
    EXPECT_EQ(rig.bridge.callsOf("update").size(), 1u);
    EXPECT_NE(log.take().find("longer than 32 characters"), std::string::npos);

    // This engine has no "iCom" module, so there is no parameter to carry a message and
    // sendMessage answers false.
    AM_EditorRig bare;
    bare.engine.addParameter("Osc1", "Tune", "Tune", 1, 0, 1, 0);
    bare.connect();
    EXPECT_FALSE(bare.bridge.sendMessage("AudioMan", "PING", ""));
    EXPECT_NE(log.take().find("no iCom iMSG"), std::string::npos);
}

TEST(ViewInterface, ValueNamesStayTerminatedWhateverTheFormatterWrites)
{
    BridgeRig rig;
    rig.connect();
    // An adapter that writes "module: long name" texts of 40 characters; it
    // keeps to the capacity it is given.
    rig.bridge.formatter = [](int32_t, const void*, char* out, size_t capacity) {
        const std::string text = "Oscillator 1: " + std::string(26, 'n');
        std::strncpy(out, text.c_str(), capacity);
    };
    const std::vector<FixedString32> names = rig.bridge.buildValueNames(rig.record(rig.wave));
    // Wave runs from 0 to 127, which is 128 values. The list ends with an empty entry, so readers
    // can walk it without knowing its size.
    ASSERT_EQ(names.size(), 129u) << "128 values and the end entry";
    for (const FixedString32& entry : names) {
        EXPECT_LT(strnlen(entry.text, sizeof entry.text), sizeof entry.text);
    }
    EXPECT_EQ(names[0].view(), ("Oscillator 1: " + std::string(17, 'n')));
    EXPECT_TRUE(names.back().empty());

    AM_EditorRig ranges;
    // Three ranges that cannot simply be looped over: far too many values, a minimum above the
    // maximum, and a maximum that is not a number. The first is cut to MAX_VALUE_NAMES plus the
    // end entry, the others give an empty list. The NaN needs care of its own, since every
    // ordering comparison with it is false and a test for "maximum below minimum" lets it pass.
    const int32_t huge = ranges.engine.addParameter("M", "Huge", "Huge", 0, 0, 1e9f, 0);
    const int32_t inverted = ranges.engine.addParameter("M", "Inv", "Inv", 0, 5, 1, 0);
    const int32_t nan = ranges.engine.addParameter("M", "NaN", "NaN", 0, 0, std::numeric_limits<float>::quiet_NaN(), 0);
    ranges.connect();
    EXPECT_EQ(ranges.bridge.buildValueNames(ranges.bridge.getParameterRecord(huge, false)).size(),
              static_cast<size_t>(AM_View_Interface::MAX_VALUE_NAMES + 1));
    EXPECT_TRUE(ranges.bridge.buildValueNames(ranges.bridge.getParameterRecord(inverted, false)).empty());
    EXPECT_TRUE(ranges.bridge.buildValueNames(ranges.bridge.getParameterRecord(nan, false)).empty());
    EXPECT_TRUE(ranges.bridge.buildValueNames(nullptr).empty());
}

TEST(ViewInterface, ModuleUsageFollowsTheChangedBits)
{
    BridgeRig rig;
    const int32_t selector = rig.engine.addParameter("PCore", "SelMod", "SelectModule", 0, 0, 25, 0, 0x10);
    for (const char* module : {"Env1", "Lfo1"}) {
        rig.engine.addModule(module, module);
    }
    rig.connect();
    // Names the modules by number: 1 is "Env1/Main", 24 is "Lfo1", and the rest are "M" names that
    // belong to no module. The value arrives as raw bytes and is copied out as a float.
    rig.bridge.formatter = [](int32_t, const void* value, char* out, size_t capacity) {
        float number = 0.0f;
        std::memcpy(&number, value, sizeof number);
        const int32_t k = static_cast<int32_t>(number);
        const std::string text = k == 1 ? "Env1/Main" : k == 24 ? "Lfo1" : "M" + std::to_string(k);
        std::strncpy(out, text.c_str(), capacity - 1);
    };
    rig.bridge.setModuleNameParameter(rig.record(selector));
    // The selector runs from 0 to 25, which makes 26 names; number 0 counts here but is left out
    // of the usage broadcasts.
    EXPECT_EQ(rig.bridge.getModuleNameCount(), 26);
    EXPECT_TRUE(rig.bridge.isLayoutParameter(rig.record(selector)));
    AM_TestKnob* knob = rig.knobOn(rig.wave); // registers the root, the broadcasts' sender
    knob->messages.clear();

    // Both masks are written straight into the engine's array, so nothing is announced until
    // updateModuleUsage reads them. Bit 0 belongs to name 1.
    rig.engine.values[static_cast<size_t>(rig.modU1)] = asFloat(0xFFFFFFFEu); // module name 1 off
    rig.engine.values[static_cast<size_t>(rig.modU2)] = asFloat(0xFFFFFFFFu);
    rig.bridge.updateModuleUsage(false);
    EXPECT_FALSE(rig.bridge.isModuleEnabled("Env1")) << "found by its second name, cut at '/'";
    EXPECT_TRUE(rig.bridge.isModuleEnabled("Lfo1"));
    // Message 35 is sent once for each name whose bit changed. Bits 28 to 30 differ from the first
    // mask too, but none of the 25 names uses them, or the count would be higher.
    EXPECT_EQ(std::count(knob->messages.begin(), knob->messages.end(), 35), 1)
        << "only name 1's bit differs from the first masks 0x8fffffff";

    knob->messages.clear();
    rig.bridge.updateModuleUsage(false);
    EXPECT_TRUE(knob->messages.empty()) << "unchanged masks, not forced";
    // Forcing sends the state of names 1 to 25 even though the masks are the same as before.
    rig.bridge.updateModuleUsage(true);
    EXPECT_EQ(std::count(knob->messages.begin(), knob->messages.end(), 35), 25) << "names 1 to 25";
}

TEST(ViewInterface, TextsAreSetBoundedAndReadAsCopies)
{
    BridgeRig rig;
    rig.connect();
    const ParamDef* file = rig.record(rig.file);
    // The record's maximum of 64 includes the terminator, so 63 of the 100 characters arrive.
    rig.bridge.sendParameterData(file, std::string(100, 'a').c_str());
    EXPECT_EQ(rig.engine.texts[static_cast<size_t>(rig.file)], std::string(63, 'a'));
    // The 62 letters and the two bytes of the last character make 64 bytes, one too many. Cutting
    // at 63 would leave half a UTF-8 character, so it is dropped whole and 62 bytes remain.
    rig.bridge.sendParameterData(file, (std::string(62, 'b') + "\xC3\xA9").c_str());
    EXPECT_EQ(rig.engine.texts[static_cast<size_t>(rig.file)], std::string(62, 'b')) << "cut before the é";

    AM_LogCapture log;
    rig.bridge.sendParameterData(rig.record(rig.tune), "text");
    // The two updates are the texts sent above; the attempt on Tune is logged and not sent.
    EXPECT_EQ(rig.bridge.callsOf("update").size(), 2u);
    EXPECT_NE(log.take().find("is not a text parameter"), std::string::npos);

    // The engine writes its text while the editor reads a copy of it.
    std::string& live = rig.engine.texts[static_cast<size_t>(rig.file)];
    // The engine's text is longer than its record allows. The reader must stop at 63 characters
    // and not trust the length it finds.
    live = std::string(200, 'z');
    const auto* copy = static_cast<const char*>(rig.bridge.getParameterValuePointer(rig.file));
    EXPECT_NE(copy, live.c_str());
    EXPECT_EQ(std::string(copy), std::string(63, 'z')) << "bounded by the record's maximum";
    live = "Kick.z2o";
    EXPECT_EQ(std::string(copy), std::string(63, 'z')) << "the copy does not change under the reader";
    // A fresh call is needed to see the new text; a pointer from an earlier read keeps showing the
    // state of that read.
    EXPECT_STREQ(static_cast<const char*>(rig.bridge.getParameterValuePointer(rig.file)), "Kick.z2o");
}

// A level record (260) is a block, not a text: read whole, zeros included,
// each word loaded at once while the audio thread stores its words.
TEST(ViewInterface, ABlockTheAudioThreadWritesIsReadWholeWordByWord)
{
    BridgeRig rig;
    rig.connect();
    constexpr size_t kWords = 4; // the record's 16 bytes
    ASSERT_NE(rig.bridge.getParameterValuePointer(rig.levels), nullptr);
    std::string& live = rig.engine.texts[static_cast<size_t>(rig.levels)];
    ASSERT_EQ(live.size(), kWords * sizeof(uint32_t));
    auto* words = reinterpret_cast<uint32_t*>(live.data());
    // std::atomic_ref needs a suitably aligned object, and the block lives in a string's character
    // buffer, which makes no such promise by its type.
    ASSERT_EQ(reinterpret_cast<uintptr_t>(words) % alignof(uint32_t), 0u);
    // A zero word comes first on purpose: a read that treated the block as text would end there
    // and lose the words behind it.
    words[0] = 0;
    words[1] = 0x11111111u;
    const auto* first = static_cast<const uint32_t*>(rig.bridge.getParameterValuePointer(rig.levels));
    EXPECT_NE(static_cast<const void*>(first), static_cast<const void*>(words)) << "a copy, never the live block";
    EXPECT_EQ(first[1], 0x11111111u) << "the words behind a zero are read";

    std::atomic<bool> done{false};
    std::thread audio([&] {
        // Every byte of a word the same: a word made of two stores shows.
        for (uint32_t k = 0; !done.load(std::memory_order_relaxed); k = (k + 1) & 0xFF) {
            // Relaxed order is enough because each word is judged alone. One copy may hold words
            // from different rounds, and the test allows that.
            for (size_t i = 0; i < kWords; ++i)
                std::atomic_ref<uint32_t>(words[i]).store(k * 0x01010101u, std::memory_order_relaxed);
        }
    });
    // Counts words mixed from two stores. A whole word such as 0xABABABAB is a multiple of
    // 0x01010101, while 0xABABACAC leaves a remainder of 257.
    int torn = 0;
    for (int read = 0; read < 2000; ++read) {
        const auto* copy = static_cast<const uint32_t*>(rig.bridge.getParameterValuePointer(rig.levels));
        for (size_t i = 0; i < kWords; ++i)
            torn += copy[i] % 0x01010101u != 0 ? 1 : 0;
    }
    // The flag must be set before the join, or the writer would loop forever and the join would
    // never return.
    done.store(true);
    audio.join();
    EXPECT_EQ(torn, 0);
}

TEST(ViewInterface, MetersReadAtomicallyAndMenuHoldersUnderTheLock)
{
    BridgeRig rig;
    rig.connect();
    // The value is stored without a notice, as a meter is read on demand: readMeterValue fetches
    // it from the engine at the moment of the call.
    rig.engine.values[static_cast<size_t>(rig.level)] = 0.75f;
    EXPECT_EQ(rig.bridge.readMeterValue(rig.level), 0.75f);
    EXPECT_EQ(rig.bridge.readMeterValue(rig.tune), 0.0f) << "not a meter";
    AM_TestKnob* meter = rig.knobOn(rig.level);
    EXPECT_EQ(meter->getPortDisplayValue(0), 0.75f) << "controls read meters through the bridge";

    // A menu parameter's value is the engine's menu holder.
    struct MenuBridge : AM_FakeBridge {
        using AM_FakeBridge::AM_FakeBridge;
        // Answers the address of the holder itself for the menu parameter and leaves the others to
        // the fake bridge, so a callback can change the real object.
        const void* getParameterValuePointer(int32_t index) override
        {
            return index == menu ? &holder : AM_FakeBridge::getParameterValuePointer(index);
        }
        int32_t menu = -1;
        int32_t holder = 7;
    };
    AM_FakeEngine engine;
    const int32_t menu = engine.addParameter("Osc1", "Menu", "Menu", 0x804, 0, 64, 0);
    const int32_t text = engine.addParameter("Osc1", "Name", "Name", 1540, 0, 64, 0);
    MenuBridge bridge(engine);
    bridge.menu = menu;
    AM_FakeViewMan viewMan;
    bridge.connect(&viewMan);
    bool lockedMeanwhile = false;
    EXPECT_TRUE(bridge.takeMenuHolder(menu, [&](void* holder) {
        *static_cast<int32_t*>(holder) = 0;
        // The lock is tried from a second thread, because a thread that already holds a mutex
        // learns nothing reliable by trying it again: the result is undefined for a plain mutex
        // and a success for a recursive one.
        std::thread other([&] { lockedMeanwhile = !bridge.getLock().try_lock(); });
        other.join();
    }));
    EXPECT_TRUE(lockedMeanwhile);
    // The zero written in the callback shows up in the bridge's member, so the callback received
    // the live holder and not a copy.
    EXPECT_EQ(bridge.holder, 0);
    // A parameter that is no menu answers false, and its callback must not run at all.
    EXPECT_FALSE(bridge.takeMenuHolder(text, [](void*) { FAIL(); }));
}

TEST(ViewInterface, AcceptsValueReadsTheMaskOnlyWhenInUse)
{
    ParamDef record{};
    makeParamDef(record, "Src", "Source", 0, "", 0, 127, 0);
    // While maskSet is 0 the mask is not consulted, and neither is the range: 1000 is accepted
    // although the maximum is 127.
    EXPECT_TRUE(AM_View_Interface::acceptsValue(record, 1000));
    record.maskSet = 1;
    std::fill(std::begin(record.allowedSourceMask), std::end(record.allowedSourceMask), 0u);
    // Value v is bit v % 32 of word v / 32. So 1 is bit 1 of word 0, 33 is bit 1 of word 1, and
    // 127 is bit 31 of word 3.
    record.allowedSourceMask[0] = 0x2;
    record.allowedSourceMask[1] = 0x2;
    record.allowedSourceMask[3] = 0x80000000u;
    for (const int32_t allowed : {1, 33, 127}) {
        EXPECT_TRUE(AM_View_Interface::acceptsValue(record, allowed)) << allowed;
    }
    // 0, 2, 32 and 126 are neighbours of the allowed bits and catch an index that is off by one.
    // 128 would need a fifth word and -1 a negative index, so both must be refused before the mask
    // is read.
    for (const int32_t refused : {0, 2, 32, 126, 128, -1}) {
        EXPECT_FALSE(AM_View_Interface::acceptsValue(record, refused)) << refused;
    }
}

TEST(ViewInterface, CurrentModulePagesAndTheForwardingOperation)
{
    BridgeRig rig;
    // Set before connect, because setCurrentModule compares with the long names in the bridge's
    // own module copies.
    std::strcpy(rig.engine.modules[2].longName, "Osc One");
    rig.connect();
    int32_t user = 0;
    // The name is cut at the slash before the search, so "Osc One/Presets" finds "Osc One". The
    // user pointer is handed back unchanged by getCurrentModuleUser.
    rig.bridge.setCurrentModule("Osc One/Presets", &user);
    EXPECT_EQ(rig.bridge.getCurrentModuleName(), "Osc One");
    EXPECT_EQ(rig.bridge.getCurrentModuleNumber(), 2);
    EXPECT_EQ(rig.bridge.getCurrentModuleUser(), &user);
    // An unknown name leaves no current module: the number becomes -1 and the name empty, and the
    // previous module does not stay selected.
    rig.bridge.setCurrentModule("Nothing", &user);
    EXPECT_EQ(rig.bridge.getCurrentModuleNumber(), -1);
    EXPECT_EQ(rig.bridge.getCurrentModuleName(), "");
    // A null name clears the user as well, even though a user is passed along with it.
    rig.bridge.setCurrentModule(nullptr, &user);
    EXPECT_EQ(rig.bridge.getCurrentModuleUser(), nullptr);

    rig.bridge.setPage(5);
    EXPECT_EQ(rig.engine.values[static_cast<size_t>(rig.page)], 5.0f);
    rig.bridge.clearMidiLearnWait(3);
    EXPECT_EQ(rig.viewMan.midiCaptureResets, 1);
    EXPECT_EQ(rig.bridge.getSaveFormat(), 1);
    // The iterator gives the long name "X1", not the short name "X_1" under which the parameter
    // was added.
    EXPECT_EQ(rig.bridge.nextMetaParameterName(), std::string("X1"));
}

} // namespace
