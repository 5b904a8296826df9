// The target display (a parameter-index parameter): its texts, the
// assignment menu (recent parameters, module groups, sub-parameters of a
// group module, unassign), and the beam dragged onto a real knob. Faults
// guarded: a drop target deleted mid-drag (the view manager's link must
// not dangle), an index outside the target's range written by a drop.

#include "AM_View/Controls/Text/AM_View_DisplayRig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Titles = std::vector<std::string>;

// Marks a parameter as one the target may be assigned to. Pitch, Tune and Cut carry it; Wave does
// not.
constexpr uint32_t kAssignable = 0x8;

// Builds a small instrument around one target parameter, with a real knob bound to the filter's
// cutoff to drop the beam on. The index members stay -1 until the constructor fills them from the
// engine.
struct TargetRig : AM_DisplayRig {
    int32_t pitch = -1;
    int32_t tune = -1;
    int32_t wave = -1;
    int32_t cutoff = -1;
    int32_t amount = -1;
    int32_t polarity = -1;
    AM_View_Knob* knob = nullptr;

    /// Modules in order: the target's group module "MixMod" ("MixSlots"),
    /// "Osc" ("Oscillator", group 1) and "Filt" ("Filter", group 0).
    explicit TargetRig(float targetMaximum = 100)
    {
        const int32_t mix = engine.addModule("MixMod", "MixSlots");
        const int32_t osc = engine.addModule("Osc", "Oscillator");
        const int32_t filt = engine.addModule("Filt", "Filter");
        // The low part is the group number. Filter is added last but gets group 0, so a menu
        // sorted by group differs from one in module order.
        engine.modules[static_cast<size_t>(osc)].group = 0x100 | 1;
        engine.modules[static_cast<size_t>(filt)].group = 0x100 | 0;
        (void)mix;
        // -1 means not assigned and is the default. The upper end can be set by the caller, so a
        // test can make a range too small for the knob's index.
        list = engine.addParameter("MixMod", "Tgt", "Slot Target", AM_ParamTypeParamIndex, -1, targetMaximum, -1,
                                   0x10000);
        // Amount and Polarity come directly after the target in its module and so count as its
        // sub-parameters. The second target behind them is not offered with them.
        amount = engine.addParameter("MixMod", "Amt", "Slot #1 Amount", AM_ParamTypeInteger, 0, 3, 1);
        polarity = engine.addParameter("MixMod", "Pol", "Polarity", AM_ParamTypeInteger, 0, 1, 0);
        engine.addParameter("MixMod", "Tg2", "Slot 2 Target", AM_ParamTypeParamIndex, -1, 100, -1);
        pitch = engine.addParameter("Osc", "Pitch", "Osc Pitch", AM_ParamTypeReal, -12, 12, 0, kAssignable);
        // Assignable, but the extra flag keeps it out of the assignment menus.
        tune = engine.addParameter("Osc", "Tune", "Osc Tune", AM_ParamTypeReal, -1, 1, 0, kAssignable | 0x10000000);
        wave = engine.addParameter("Osc", "Wave", "Osc Wave", AM_ParamTypeInteger, 0, 3, 0);
        cutoff = engine.addParameter("Filt", "Cut", "Filter Cut", AM_ParamTypeReal, 0, 100, 50, kAssignable);
        // Both values differ from their defaults, 1 and 0, so a reset on unassigning can be seen.
        engine.values[static_cast<size_t>(amount)] = 3;
        engine.values[static_cast<size_t>(polarity)] = 1;
        // Connects on its first call, so the modules and parameters are all added before it.
        bound();
        // Spans x 200 to 248 and y 100 to 148; the drags therefore aim at its middle, (224, 124).
        const float knobRect[4] = {200, 100, 48, 48};
        knob = make<AM_View_Knob>("Knob", knobRect);
        knob->connectParameter(0, bridge.getParameterRecord(cutoff, false));
    }

    float target() const { return engineValue(list); }

    // Goes through the display's value port and not straight into the engine, so the display
    // itself takes part in the change.
    void setTarget(float index)
    {
        display->setPortValue(AM_View_Display::PORT_VALUE, &index);
    }
};

TEST(TargetDisplay, ShowsNoneOrModuleAndParameter)
{
    TargetRig rig;
    EXPECT_EQ(rig.display->textOf(-1), "none");
    // The module under the name the bridge shows for it, not its code.
    EXPECT_EQ(rig.display->textOf(static_cast<float>(rig.cutoff)), "Filter: Filter Cut");
    EXPECT_EQ(rig.display->textOf(5000), "") << "an index the engine does not know shows nothing";
}

// Walks through one full cycle on the same rig: open the menu with a target set, assign another,
// unassign it and open the menu once more. Each menu is opened anew because its entries depend on
// the current target.
TEST(TargetDisplay, AssignMenuGroupsModulesAndOffersRecentAndSubParameters)
{
    TargetRig rig;
    rig.viewMan.recentParameters = {rig.cutoff, rig.wave, rig.pitch};
    rig.setTarget(static_cast<float>(rig.pitch));
    // Modifier 2 opens the menu; a press without modifiers starts dragging the beam instead.
    rig.press(rig.display, 5, 5, 2);
    ASSERT_EQ(rig.viewMan.menuRuns.size(), 1u);
    const Titles root = rig.titlesUnder(0);
    const Titles expectedHead = {"Amount", "Polarity", "-", "Assign Recent", "unassign Oscillator: Osc Pitch",
                                 "-", "Filter", "-", "Oscillator"};
    // Guards the copy below, which takes as many titles as expected and would run past the end of
    // a shorter list. Further entries behind the head are allowed.
    ASSERT_GE(root.size(), expectedHead.size());
    EXPECT_EQ(Titles(root.begin(), root.begin() + static_cast<long>(expectedHead.size())), expectedHead)
        << "sub-parameters first; then group 0 (Filter) before group 1 (Oscillator)";

    // Found positions count from 1 while the table counts from 0, hence the -1. The tag of a
    // submenu's entry is the number its children name as their parent.
    const int32_t recent = rig.viewMan.menuTable()[static_cast<size_t>(rig.viewMan.findMenuEntry("Assign Recent") - 1)].tag;
    EXPECT_EQ(rig.titlesUnder(recent), (Titles{"Filter: Filter Cut", "Oscillator: Osc Pitch"}))
        << "the integer Wave is no continuous target";
    const int32_t osc = rig.viewMan.menuTable()[static_cast<size_t>(rig.viewMan.findMenuEntry("Oscillator") - 1)].tag;
    EXPECT_EQ(rig.titlesUnder(osc), Titles{"Osc Pitch"}) << "Tune is hidden from assignment menus";
    // An entry's tag carries its number above the low 16 bits: the parameter index for an
    // assignment, the value itself for a sub-parameter. Value 3 gives 3 * 65536 + 23 = 196631.
    const int32_t pitchTag = rig.pitch * 65536 + 23;
    EXPECT_EQ(rig.checkedTags(), (std::vector<int32_t>{3 * 65536 + 23, 1 * 65536 + 23, pitchTag, pitchTag}))
        << "the sub-parameters' values (3, 1) and the current target, in Recent and in its module";

    ASSERT_TRUE(rig.choose("Filter Cut"));
    EXPECT_EQ(rig.target(), static_cast<float>(rig.cutoff));
    rig.press(rig.display, 5, 5, 2);
    ASSERT_TRUE(rig.choose("unassign Filter: Filter Cut"));
    EXPECT_EQ(rig.target(), -1.0f);
    EXPECT_EQ(rig.engineValue(rig.amount), 1.0f) << "unassign resets the group's following integers";
    EXPECT_EQ(rig.engineValue(rig.polarity), 0.0f);
    rig.press(rig.display, 5, 5, 2);
    EXPECT_GT(rig.viewMan.findMenuEntry("not assigned"), 0);
}

// Follows the beam from press to release. The press at (30, 6) lies inside the display of 64 x 12,
// and the panes start at x = 300, so they do not cover the knob.
TEST(TargetDisplay, BeamDroppedOnAKnobAssignsItsParameterAndHidesOverlays)
{
    TargetRig rig;
    std::vector<AM_ViewControl*> overlays;
    // These names matter: the drag hides the panes called so and must show them again on release.
    for (const char* name : {"PresetBrowserOVL", "TagPane", "GeneralLinkOVL"}) {
        const float rect[4] = {300, 0, 50, 50};
        AM_ViewControl* pane = rig.make<AM_ViewControl>("TestPane", rect);
        pane->setName(name);
        overlays.push_back(pane);
    }
    rig.press(rig.display, 30, 6);
    ASSERT_TRUE(rig.display->isTargetDragging());
    EXPECT_EQ(rig.viewMan.overlays, std::vector<const AM_ViewControl*>{rig.display}) << "drawn as an overlay";
    rig.dragTo(rig.display, 224, 124);
    EXPECT_EQ(rig.viewMan.targetBeam.dropTarget, rig.knob);
    for (AM_ViewControl* pane : overlays) {
        EXPECT_FALSE(pane->isShown(false)) << pane->getName() << " is hidden during the drag";
    }
    const float* area = rig.viewMan.targetBeam.area;
    EXPECT_LE(area[0], 0.0f);
    // The knob ends at 200 + 48 = 248, so 251 asks for at least 3 units beyond its edge.
    EXPECT_GE(area[0] + area[2], 251.0f) << "the beam area holds the display and the widened knob";
    rig.release(rig.display, 224, 124);
    EXPECT_EQ(rig.target(), static_cast<float>(rig.cutoff));
    EXPECT_EQ(rig.viewMan.targetBeam.dropTarget, nullptr);
    EXPECT_TRUE(rig.viewMan.overlays.empty());
    for (AM_ViewControl* pane : overlays) {
        EXPECT_TRUE(pane->isShown(false)) << pane->getName() << " is back";
    }
}

// Deletes the knob under the beam in two ways, once marked as disposed first and once without, and
// then goes on dragging. Each pass needs its own rig because the knob is gone afterwards.
TEST(TargetDisplay, DeletingTheDropTargetMidDragLeavesNoLink)
{
    for (const bool disposed : {true, false}) {
        TargetRig rig;
        rig.press(rig.display, 30, 6);
        rig.dragTo(rig.display, 224, 124);
        ASSERT_EQ(rig.viewMan.targetBeam.dropTarget, rig.knob);
        if (disposed) {
            rig.knob->setDisposed(true, false);
        }
        // Taken out of the tree before the delete, so that the tree keeps no pointer to the freed
        // knob.
        rig.knob->removeFromTree();
        delete rig.knob;
        EXPECT_EQ(rig.viewMan.targetBeam.dropTarget, nullptr) << (disposed ? "message 38" : "controlDestroyed");
        // The drag continues over the place where the knob was; the release must find no target
        // there and leave the value at -1.
        rig.dragTo(rig.display, 225, 125);
        rig.release(rig.display, 225, 125);
        EXPECT_EQ(rig.target(), -1.0f) << "nothing was assigned";
    }
}

// Repeats the successful drop with a target range of -1..2, which the cutoff's index exceeds.
TEST(TargetDisplay, ADropWritesOnlyAnIndexTheTargetsRangeHolds)
{
    TargetRig rig(2);
    // Without this the index could fit the range, and the refusal below would not be tested.
    ASSERT_GT(rig.cutoff, 2);
    rig.press(rig.display, 30, 6);
    rig.dragTo(rig.display, 224, 124);
    rig.release(rig.display, 224, 124);
    EXPECT_EQ(rig.target(), -1.0f);
    // The value alone could also be -1 after a write and a correction; the empty call list shows
    // that no update was sent at all.
    EXPECT_TRUE(rig.bridge.callsOf("update").empty());
}

} // namespace
