// The XY pad: a press puts the point under the pointer (the 3 and 4 pixel
// margins give the limits, on both axes of a pad that is not square), a
// double-click sends the defaults, engine values beyond the range are drawn
// beyond the edge, a parameter without a range is neither divided by nor
// sent. The XY wizard over a fake product of the name its tables were made
// for: what a full run writes, the offsets that keep a target inside its
// range, the failures that write nothing, one undo step, and no wizard at
// all with this instrument's product record.

#include "AM_View/Controls/Pads/AM_View_XY.h"

#include "AM_View/Controls/AM_ValueViewsRig.h"
#include "AM_View/support/AM_RecordingContext.h"
#include "AudioModulesFrame/AM_ParamDef.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

using XY = AM_View_XY;

struct XYRig : AM_ValueViewsRig {
    XY* pad = nullptr;
    int32_t x = -1;
    int32_t y = -1;

    /// A pad at rect over "X_<pad>" and "Y_<pad>" of "PCore" (range -100 .. 100, defaults 10 and -20).
    explicit XYRig(int32_t padNumber = 3)
    {
        addType("XY", &XY::create, 167, 167, CAPTION_BELOW);
        const std::string xName = "X_" + std::to_string(padNumber);
        const std::string yName = "Y_" + std::to_string(padNumber);
        x = engine.addParameter("PCore", xName.c_str(), "X", AM_ParamTypeRealFixed, -100, 100, 10);
        y = engine.addParameter("PCore", yName.c_str(), "Y", AM_ParamTypeRealFixed, -100, 100, -20);
        engine.values[static_cast<size_t>(x)] = 0;
        engine.values[static_cast<size_t>(y)] = 0;
    }
    void makePad(Rect rect = Rect{0, 0, 167, 167})
    {
        connect();
        const float r[4] = {rect.x, rect.y, rect.width, rect.height};
        pad = make<XY>("XY", r);
        pad->connectParameter(XY::PORT_X, bridge.getParameterRecord(x, false));
        pad->connectParameter(XY::PORT_Y, bridge.getParameterRecord(y, false));
    }
    void press(float px, float py, int32_t modifiers = 0)
    {
        const float p[2] = {px, py};
        pad->handlePress(p, modifiers);
        if (!(modifiers & AM_InputModifier::CONTEXT)) {
            pad->handleRelease(p);
        }
    }
    float value(int32_t index) const { return engine.values[static_cast<size_t>(index)]; }
};

TEST(XYPad, APressJumpsToThePointerAndTheMarginsGiveTheLimits)
{
    struct Case {
        const char* name;
        Rect bounds;
        float px, py;
        float x, y;
    };
    // Usable area: from 3 to w - 4 across, 3 to h - 4 down (up is positive).
    const Case cases[] = {
        {"top left margin", {0, 0, 167, 167}, 1, 2, -100, 100},
        {"bottom right margin", {0, 0, 167, 167}, 165, 166, 100, -100},
        {"inner corner", {0, 0, 167, 167}, 3, 163, -100, -100},
        {"centre", {0, 0, 167, 167}, 83, 83, 0, 0},
        {"outside", {0, 0, 167, 167}, 400, -50, 100, 100},
        {"wide pad", {10, 20, 207, 107}, 10 + 3 + 150, 20 + 3 + 25, 50, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XYRig rig;
        rig.makePad(c.bounds);
        rig.press(c.px, c.py);
        EXPECT_FLOAT_EQ(rig.value(rig.x), c.x);
        EXPECT_FLOAT_EQ(rig.value(rig.y), c.y);
        EXPECT_FLOAT_EQ(rig.pad->getXValue(), c.x) << "the echo is kept";
        EXPECT_EQ(rig.viewMan.undoHistory.getStepCount(), c.x == 0 && c.y == 0 ? 0 : 1);
    }
}

TEST(XYPad, DoubleClickSendsBothDefaultsAndThePadNumberComesFromPortZero)
{
    XYRig rig(3);
    const int32_t other = rig.engine.addParameter("Osc", "Tune", "Tune", AM_ParamTypeReal, 0, 1);
    rig.makePad();
    EXPECT_EQ(rig.pad->getPadNumber(), 3);
    const float at[2] = {20, 20};
    rig.pad->handleDoubleClick(at, 0);
    EXPECT_FLOAT_EQ(rig.value(rig.x), 10);
    EXPECT_FLOAT_EQ(rig.value(rig.y), -20);

    // Another name on port 0 keeps the number.
    rig.pad->connectParameter(XY::PORT_X, rig.bridge.getParameterRecord(other, false));
    EXPECT_EQ(rig.pad->getPadNumber(), 3);
}

TEST(XYPad, DrawsTheValuesUnclampedAndFollowsAPadThatIsNotSquare)
{
    XYRig rig;
    rig.makePad(Rect{0, 0, 207, 107});
    rig.pad->setColourSlot(rig.colour("value", 0xFF0000FF), XY::VALUE);
    rig.engine.values[static_cast<size_t>(rig.x)] = 150; // beyond the maximum
    rig.engine.values[static_cast<size_t>(rig.y)] = 0;
    rig.bridge.refreshAllControls();
    {
        AM_RecordingContext marker;
        rig.pad->draw(marker);
        ASSERT_EQ(marker.fills.size(), 1u);
        EXPECT_FLOAT_EQ(marker.fills[0].rect.x, 1.25f * 200 + 0.5f) << "beyond the right edge";
        EXPECT_FLOAT_EQ(marker.fills[0].rect.y, 0.5f * 100 + 0.5f);
        EXPECT_FLOAT_EQ(marker.fills[0].rect.width, 6);
    }
    AM_TestShape* puck = rig.shape("puck", 20, 10);
    rig.pad->setGraphicSlot(puck, XY::GRAPHIC_PUCK);
    rig.press(3 + 50, 3 + 25); // a quarter across, three quarters up
    AM_RecordingContext context;
    rig.pad->draw(context);
    EXPECT_TRUE(context.fills.empty()) << "the puck replaces the marker";
    ASSERT_EQ(puck->draws.size(), 1u);
    EXPECT_FLOAT_EQ(puck->draws[0].rect.x, 0.25f * (207 - 20));
    EXPECT_FLOAT_EQ(puck->draws[0].rect.y, 0.25f * (107 - 10));
    EXPECT_FLOAT_EQ(puck->draws[0].rect.width, 20);
}

TEST(XYPad, AParameterWithoutARangeIsDrawnAtTheCentreAndNeverSent)
{
    XYRig rig;
    const int32_t flat = rig.engine.addParameter("PCore", "Flat", "Flat", AM_ParamTypeReal, 5, 5, 5);
    rig.makePad();
    rig.pad->connectParameter(XY::PORT_X, rig.bridge.getParameterRecord(flat, false));
    rig.pad->connectParameter(XY::PORT_Y, rig.bridge.getParameterRecord(flat, false));
    rig.pad->setColourSlot(rig.colour("value", 0xFF0000FF), XY::VALUE);
    rig.bridge.calls.clear();
    rig.press(20, 20);
    rig.press(150, 150);
    EXPECT_TRUE(rig.bridge.callsOf("update").empty());
    AM_RecordingContext context;
    rig.pad->draw(context);
    ASSERT_EQ(context.fills.size(), 1u);
    EXPECT_FLOAT_EQ(context.fills[0].rect.x, 0.5f * 160 + 0.5f);
    EXPECT_FALSE(std::isnan(context.fills[0].rect.y));
}

// --- The wizard -------------------------------------------------------------------------

/// A pad on "X_3" in a product of the wizard's name, with the modules of its
/// tables, meta slots 5 and 6 and the pad's label and title texts.
struct WizardRig : XYRig {
    struct Setup {
        int32_t slotsX = 8; // assignments of meta slot 5
        int32_t slotsY = 8; // of meta slot 6
        const char* product = XY::WIZARD_PRODUCT;
    };
    int32_t label = -1;
    int32_t title = -1;

    WizardRig() : WizardRig(Setup{}) {}
    explicit WizardRig(const Setup& setup)
    {
        std::snprintf(viewMan.productRecord.pluginName, sizeof viewMan.productRecord.pluginName, "%s",
                      setup.product);
        for (const char* module : {"VCF1", "VCF2", "VCF3", "VCF4"}) {
            engine.addParameter(module, "Res", "Resonance", AM_ParamTypeReal, 0, 100, 20);
            engine.addParameter(module, "Cut", "Cutoff", AM_ParamTypeReal, 0, 200, 100);
        }
        engine.addMetaSlots(5, setup.slotsX);
        engine.addMetaSlots(6, setup.slotsY);
        label = engine.addParameter("FMas", "XY3L", "Label", AM_ParamTypeText, 0, 32);
        title = engine.addParameter("FMas", "XY3T", "Title", AM_ParamTypeText, 0, 64);
        makePad();
    }
    float meta(const char* name) { return value(find("PCore", name)->index); }
    bool choose(const char* entry)
    {
        press(20, 20, AM_InputModifier::CONTEXT);
        const int32_t index = viewMan.findMenuEntry(entry);
        return index > 0 && viewMan.chooseMenuEntry(index);
    }
    std::string run(const char* entry)
    {
        testing::internal::CaptureStdout();
        const bool chosen = choose(entry);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(chosen) << entry;
        return out;
    }
};

TEST(XYWizard, AFullRunFillsThePadsTwoSlotsClearsTheRestAndUndoesAsOneStep)
{
    WizardRig rig;
    rig.bridge.calls.clear();
    const std::string out = rig.run("Filters");
    const ParamDef* res1 = rig.find("VCF1", "Res");
    const ParamDef* cut4 = rig.find("VCF4", "Cut");
    EXPECT_FLOAT_EQ(rig.meta("MT51"), static_cast<float>(res1->index)) << "horizontal rows: slot 5";
    EXPECT_FLOAT_EQ(rig.meta("MT64"), static_cast<float>(cut4->index)) << "vertical rows: slot 6";
    // Res at 20 of 0 .. 100: +50 % reaches 70, -100 % stops at the minimum.
    EXPECT_FLOAT_EQ(rig.meta("ML51"), 50);
    EXPECT_FLOAT_EQ(rig.meta("MR51"), -20);
    // Cut at 100 of 0 .. 200: +-50 % of 200.
    EXPECT_FLOAT_EQ(rig.meta("ML61"), 100);
    EXPECT_FLOAT_EQ(rig.meta("MR61"), -100);
    for (const char* cleared : {"MT55", "MT56", "MT57", "MT58", "MT65", "MT66", "MT67", "MT68"}) {
        EXPECT_FLOAT_EQ(rig.meta(cleared), -1) << cleared;
    }
    EXPECT_EQ(std::string(rig.engine.texts[static_cast<size_t>(rig.label)].c_str()), "Filters");
    EXPECT_EQ(std::string(rig.engine.texts[static_cast<size_t>(rig.title)].c_str()), "Cutoff & Resonance");
    EXPECT_NE(out.find("XY Setup: Meta5 Target1 - MetaUp - MetaDown -> Resonance\n"), std::string::npos) << out;
    EXPECT_NE(out.find("setting MT51 to " + std::to_string(static_cast<double>(res1->index)) + " -> Resonance\n"),
              std::string::npos)
        << out;

    ASSERT_EQ(rig.viewMan.undoHistory.getStepCount(), 1);
    rig.viewMan.undoHistory.undo();
    EXPECT_FLOAT_EQ(rig.meta("MT51"), -1);
    EXPECT_FLOAT_EQ(rig.meta("ML51"), 50);
    EXPECT_FLOAT_EQ(rig.meta("MR61"), -50);
    EXPECT_FLOAT_EQ(rig.meta("MT64"), -1);
    EXPECT_EQ(std::string(rig.engine.texts[static_cast<size_t>(rig.label)].c_str()), "");
}

TEST(XYWizard, ATargetAtItsMaximumGetsNoUpperOffset)
{
    WizardRig rig;
    rig.engine.values[static_cast<size_t>(rig.find("VCF2", "Res")->index)] = 100;
    rig.run("Filters");
    EXPECT_FLOAT_EQ(rig.meta("ML52"), 0);
    EXPECT_FLOAT_EQ(rig.meta("MR52"), -100);
}

TEST(XYWizard, WhatStopsAWizardStopsItBeforeAnythingIsWritten)
{
    struct Case {
        const char* name;
        WizardRig::Setup setup;
        bool inactive;     // every module of the table switched off
        bool unnumbered;   // port 0 on a parameter without a pad number
        const char* line;
    };
    const Case cases[] = {
        {"every module inactive", {}, true, false, "XY Wizard: Module inactive: VCF4\n"},
        {"a meta parameter missing", {2, 8}, false, false, "XY Wizard: Can't find meta parameters...\n"},
        {"no pad number", {}, false, true, "XY Wizard: Meta out of range...\n"},
        {"a slot to clear missing", {8, 5}, false, false, "XY Wizard: Can't find Y meta parameters for clearing...\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WizardRig rig(c.setup);
        if (c.inactive) {
            for (const char* module : {"VCF1", "VCF2", "VCF3", "VCF4"}) {
                rig.bridge.setModuleEnabled(module, false);
            }
        }
        if (c.unnumbered) {
            // A new pad whose port 0 never named a pad.
            const float r[4] = {0, 0, 167, 167};
            rig.pad = rig.make<XY>("XY", r);
            rig.pad->connectParameter(XY::PORT_Y, rig.find("PCore", "Y_3"));
        }
        const std::vector<float> before = rig.engine.values;
        const std::vector<std::string> texts = rig.engine.texts;
        rig.bridge.calls.clear();
        const std::string out = rig.run("Filters");
        EXPECT_NE(out.find(c.line), std::string::npos) << out;
        EXPECT_TRUE(rig.bridge.callsOf("update").empty()) << "nothing written";
        EXPECT_EQ(rig.engine.values, before);
        EXPECT_EQ(rig.engine.texts, texts) << "not even the label";
        EXPECT_EQ(rig.viewMan.undoHistory.getStepCount(), 0);
    }
}

TEST(XYWizard, ThisInstrumentsProductOffersNoWizard)
{
    WizardRig::Setup setup;
    setup.product = "Drumkrake";
    WizardRig rig(setup);
    rig.press(20, 20, AM_InputModifier::CONTEXT);
    ASSERT_TRUE(rig.viewMan.isMenuOpen());
    for (const char* entry : {"Filters", "FilterMod", "EnvSpeed", "EnvDyn"}) {
        EXPECT_EQ(rig.viewMan.findMenuEntry(entry), -1) << entry;
    }
    // The command itself does nothing either, even when it arrives.
    rig.bridge.calls.clear();
    testing::internal::CaptureStdout();
    rig.pad->runWizard(XY::WIZARD_FIRST);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "NO WIZARD SELECTED\n");
    EXPECT_TRUE(rig.bridge.callsOf("update").empty());
}

} // namespace
