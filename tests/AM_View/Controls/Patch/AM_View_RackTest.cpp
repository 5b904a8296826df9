// The rack over the fake view manager, with test panes of given sizes as
// its children: units and their script lines (bounded ids and names), the
// layout pass (easing, the overflow inset, idle ticks, the invalidation
// clip), scrolling by wheel and bar, the messages by name and the menus.

#include "AM_View/Controls/Patch/AM_View_Rack.h"

#include "AM_View/support/AM_BroadcastSpy.h"
#include "AM_View/support/AM_ControlRig.h"
#include "AM_View/support/AM_ControlScript.h"
#include "AM_View/support/AM_LogCapture.h"
#include "AM_View/support/AM_RecordingContext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using VC = AM_ViewControl;

// The rack stands at x 10 and y 20, and its children's bounds are in the same coordinates. A first
// child at rest is therefore at y 20, and at x 16 or 10 depending on the inset. Tests add
// children, let tick() or settle() run the layout, and read positions with x() and y().
struct RackRig : AM_ControlRig {
    AM_View_Rack* rack = nullptr;
    // The spy records broadcasts. It hangs under the top control, because as a child of the rack
    // it would get a unit itself and change the layout.
    AM_BroadcastSpy* spy = nullptr;
    std::vector<VC*> children;

    // A test passes a smaller height to make the content overflow with fewer children.
    explicit RackRig(float height = 400.0f)
    {
        addType("Rack", &AM_View_Rack::create, 200, 400);
        const float rect[4] = {10, 20, 200, height};
        rack = make<AM_View_Rack>("Rack", rect);
        spy = new AM_BroadcastSpy(&viewMan);
        top->addChildControl(spy, VC::ALL_LAYERS, false);
    }

    /// A child of the rack, each in a unit of its own.
    VC* add(float height)
    {
        // The position of 0, 0 is only a start, since the layout pass places the child. The height
        // is what matters to the tests.
        const float rect[4] = {0, 0, 180, height};
        children.push_back(make<VC>("TestPane", rect, rack));
        return children.back();
    }

    /// Ticks until a pass moves nothing (easing falls back to 0.35 then).
    void settle()
    {
        for (int32_t i = 0; i < 100; ++i) {
            // With easing 1 a pass moves the children the whole way, so the second tick can find
            // nothing left to do and put the easing back to EASING_IDLE. The limit of 100 rounds
            // turns a rack that keeps moving into a failure instead of an endless loop.
            rack->setEasing(1.0f);
            tick(rack);
            tick(rack);
            if (rack->getEasing() == AM_View_Rack::EASING_IDLE) {
                return;
            }
        }
        // FAIL() leaves only this helper, so the calling test goes on and may report further
        // failures that follow from this one.
        FAIL() << "the rack never came to rest";
    }

    static float x(VC* c) { return c->getBounds()[0]; }
    static float y(VC* c) { return c->getBounds()[1]; }
};

TEST(Rack, ChildrenWithAllBitsGetAUnitEachWhichBecomesCurrent)
{
    RackRig rig;
    EXPECT_EQ(rig.rack->getNumLayers(), 0);
    VC* first = rig.add(50);
    EXPECT_EQ(rig.rack->getNumLayers(), 1);
    EXPECT_EQ(rig.rack->getCurrentLayer(), 0);
    // Unit i has the mask 1 << i, so the first child gets 1 and the second 2. The default names
    // count from 1 instead, so "RackUnit 1" is unit 0.
    EXPECT_EQ(first->getLayerMask(), 1u);
    EXPECT_STREQ(rig.rack->getLayerName(0), "RackUnit 1");
    // The switch caused by the first child is dropped, so that exactly one message is expected for
    // the second.
    rig.spy->clear();
    VC* second = rig.add(50);
    EXPECT_EQ(second->getLayerMask(), 2u);
    EXPECT_EQ(rig.rack->getCurrentLayer(), 1);
    const auto switched = rig.spy->of(AM_ControlMessage::PANE_SHOWN);
    ASSERT_EQ(switched.size(), 1u);
    EXPECT_EQ(switched[0].value, 1);
    EXPECT_EQ(switched[0].sender, rig.rack);
}

TEST(Rack, LayerLinesAreBoundedToThe32UnitsAndTheirNames)
{
    RackRig rig;
    AM_LogCapture log;
    // A line for unit 4 in an empty rack also creates units 0 to 3, which keep their default
    // names.
    rig.rack->readLayoutProperty("layer", 4, "Drums");
    EXPECT_EQ(rig.rack->getNumLayers(), 5);
    EXPECT_STREQ(rig.rack->getLayerName(3), "RackUnit 4");
    const std::string script = RackRig::scriptOf(rig.rack);
    size_t lines = 0;
    // Each search starts one character after the last hit, so every layer line is counted once.
    for (size_t at = script.find("name='layer'"); at != std::string::npos; at = script.find("name='layer'", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, 5u) << script;
    EXPECT_NE(script.find("id='4' value='Drums'"), std::string::npos) << script;
    EXPECT_TRUE(log.take().empty());

    // The valid ids are 0 to 31. These are the nearest id on each side and one far outside.
    for (const int32_t id : {-1, 32, 200}) {
        rig.rack->readLayoutProperty("layer", id, "Bad");
        EXPECT_NE(log.take().find("refused"), std::string::npos) << id;
        EXPECT_EQ(rig.rack->getNumLayers(), 5) << id;
    }
    EXPECT_EQ(rig.rack->findUnit("Bad"), -1);

    const std::string longName(40, 'n');
    // Of the 40 characters 31 are kept. Unit 31 is the last one, so the line also raises the count
    // to its maximum of 32.
    rig.rack->readLayoutProperty("layer", 31, longName.c_str());
    EXPECT_NE(log.take().find("cut"), std::string::npos);
    EXPECT_EQ(std::string(rig.rack->getLayerName(31)), std::string(31, 'n'));
    EXPECT_EQ(rig.rack->getNumLayers(), 32);
    EXPECT_STREQ(rig.rack->getLayerName(30), "RackUnit 31") << "its neighbour is untouched";

    // No 33rd unit: a child with all bits joins the current unit instead.
    rig.rack->createLayer();
    EXPECT_NE(log.take().find("32 units"), std::string::npos);
    EXPECT_EQ(rig.rack->getNumLayers(), 32);
    // Unit 32 is one past the end. The request is refused and unit 0 stays current, which is why
    // the next child gets mask 1.
    rig.rack->setCurrentLayer(32);
    EXPECT_NE(log.take().find("no unit 32"), std::string::npos);
    EXPECT_EQ(rig.rack->getCurrentLayer(), 0);
    EXPECT_EQ(rig.add(10)->getLayerMask(), 1u);
}

TEST(Rack, ScriptRoundTripOfItsProperties)
{
    RackRig rig;
    rig.rack->readLayoutProperty("layer", 0, "Kick");
    rig.rack->readLayoutProperty("layer", 1, "Snare");
    rig.rack->readLayoutProperty("movable", 0, "YES");
    rig.rack->readLayoutProperty("hideOnInit", 0, "YES");
    rig.rack->readLayoutProperty("allowSwapping", 0, "NO");
    const std::string script = RackRig::scriptOf(rig.rack);

    RackRig copy;
    // The script carries the name of the rack it came from. It is exchanged for the copy's name,
    // so that the lines reach the copy and the two scripts can be compared as whole texts.
    std::string renamed = script;
    const std::string from = std::string("'") + rig.rack->getName() + "'";
    const std::string to = std::string("'") + copy.rack->getName() + "'";
    // The search goes on behind the inserted text, so the loop ends even if both names are equal.
    for (size_t at = renamed.find(from); at != std::string::npos; at = renamed.find(from, at + to.size())) {
        renamed.replace(at, from.size(), to);
    }
    // Everything before the first PROPERTY line is left out, because the copy already exists and
    // needs only its properties.
    AM_applyControlScript(copy.viewMan, renamed.substr(renamed.find("\nPROPERTY")));
    EXPECT_EQ(copy.rack->getNumLayers(), 2);
    EXPECT_STREQ(copy.rack->getLayerName(1), "Snare");
    EXPECT_TRUE(copy.rack->isMovable());
    EXPECT_TRUE(copy.rack->isHideOnInit());
    EXPECT_FALSE(copy.rack->isSwappingAllowed());
    EXPECT_EQ(RackRig::scriptOf(copy.rack), renamed);

    // Other values change nothing; a plain rack writes no flag lines.
    RackRig plain;
    // The values are compared with their case: "yes" does not switch movable on. For allowSwapping
    // only "NO" makes a difference, as swapping is allowed from the start.
    plain.rack->readLayoutProperty("movable", 0, "yes");
    plain.rack->readLayoutProperty("allowSwapping", 0, "YES");
    EXPECT_FALSE(plain.rack->isMovable());
    EXPECT_TRUE(plain.rack->isSwappingAllowed());
    const std::string plainScript = RackRig::scriptOf(plain.rack);
    for (const char* key : {"name='layer'", "name='movable'", "name='hideOnInit'", "name='allowSwapping'"}) {
        EXPECT_EQ(plainScript.find(key), std::string::npos) << key;
    }
}

TEST(Rack, OverflowTakesTheInsetAwayAndHidingUnitsGivesItBack)
{
    RackRig rig;
    VC* a = rig.add(150);
    rig.add(150);
    rig.settle();
    EXPECT_EQ(RackRig::x(a), 16.0f) << "6 px in while the content fits";
    VC* c = rig.add(150);
    rig.settle();
    // Three units of 150 are 50 more than the rack's 400. The third one starts at 20 + 300 = 320.
    EXPECT_EQ(rig.rack->getContentHeight(), 450.0f);
    EXPECT_EQ(RackRig::x(a), 10.0f) << "at the edge once the overflow is noticed";
    EXPECT_EQ(RackRig::x(c), 10.0f);
    EXPECT_EQ(RackRig::y(c), 320.0f);
    float bar[4];
    ASSERT_TRUE(rig.rack->scrollBarRect(bar));
    // The bar's length is the visible share of the content: 397 * 400 / 450, or about 352.9.
    EXPECT_FLOAT_EQ(bar[3], (400.0f - 3.0f) * 400.0f / 450.0f);
    EXPECT_FLOAT_EQ(bar[0], 10.0f + 200.0f - 10.5f);

    // The lowest offset is 400 - 450 = -50. The second step would go beyond it and is held there,
    // which puts the first child at 20 - 50 = -30.
    rig.rack->mouseWheel(-1, 0);
    rig.rack->mouseWheel(-1, 0);
    EXPECT_EQ(rig.rack->getScrollOffset(), -50.0f) << "the range is -50 .. 0";
    rig.settle();
    EXPECT_EQ(RackRig::y(a), -30.0f);

    // The name selects unit 2, whose bit is 4. A value of 0 clears that bit in the shown units,
    // and 1 sets it again.
    rig.rack->handleMessage(nullptr, AM_ControlMessage::MODULE_ENABLED, 0, const_cast<char*>("RackUnit 3"));
    EXPECT_EQ(rig.rack->getShownUnits(), ~4u);
    // One tick is enough for what is checked next: the remaining 300 fit, so the offset returns to
    // 0, and the 6 px to the right are too short to be eased. The way back up is longer and needs
    // settle().
    RackRig::tick(rig.rack);
    EXPECT_EQ(rig.rack->getScrollOffset(), 0.0f);
    EXPECT_EQ(RackRig::x(a), 16.0f) << "shifted 6 px right when the rest fits";
    EXPECT_FALSE(c->isShown(true));
    EXPECT_FALSE(rig.rack->scrollBarRect(bar));
    rig.settle();
    EXPECT_EQ(RackRig::y(a), 20.0f);

    rig.rack->handleMessage(nullptr, AM_ControlMessage::MODULE_ENABLED, 1, const_cast<char*>("RackUnit 3"));
    // A name that matches no unit leaves the bits as they are.
    rig.rack->handleMessage(nullptr, AM_ControlMessage::MODULE_ENABLED, 0, const_cast<char*>("NoSuchUnit"));
    rig.settle();
    EXPECT_TRUE(c->isShown(true));
    EXPECT_EQ(rig.rack->getShownUnits(), ~0u);
    EXPECT_EQ(RackRig::x(c), 10.0f);
}

TEST(Rack, LongMovesAreEasedShortOnesDoneAtOnceAndIdleTicksDrawNothing)
{
    RackRig rig;
    VC* a = rig.add(100);
    rig.settle();
    ASSERT_EQ(rig.rack->getEasing(), AM_View_Rack::EASING_IDLE);
    // The child is pushed 100 px away from its place, and the passes have to bring it back.
    a->moveBy(0, 100, false, false);
    // The records are cleared after the push, so that only redraw requests of the layout passes
    // are examined.
    rig.viewMan.dirtyRects.clear();
    rig.viewMan.dirtyClips.clear();
    std::vector<float> steps;
    for (int32_t i = 0; i < 8; ++i) {
        const float before = RackRig::y(a);
        RackRig::tick(rig.rack);
        steps.push_back(before - RackRig::y(a));
    }
    // Each pass moves 0.35 of the remaining way, cut to whole pixels: 100 gives 35, 65 gives 22,
    // 43 gives 15, 28 gives 9, 19 gives 6 and 13 gives 4. The last 9 are short enough to be done
    // in one go, and the eighth pass has nothing to move.
    EXPECT_EQ(steps, (std::vector<float>{35, 22, 15, 9, 6, 4, 9, 0}));
    ASSERT_FALSE(rig.viewMan.dirtyClips.empty());
    const std::vector<float> rackBounds(rig.rack->getBounds(), rig.rack->getBounds() + 4);
    for (const auto& clip : rig.viewMan.dirtyClips) {
        EXPECT_EQ(clip, rackBounds) << "every redraw request of a move lies inside the rack";
    }
    EXPECT_TRUE(rig.viewMan.invalidationClip.empty()) << "cleared after the moves";

    // A move of 10 px or less is done at once, a fraction of a pixel too.
    a->moveBy(0, 9.5f, false, false);
    RackRig::tick(rig.rack);
    EXPECT_EQ(RackRig::y(a), 20.0f);

    const int32_t invalidations = rig.viewMan.invalidations;
    RackRig::tick(rig.rack, 20);
    EXPECT_EQ(rig.viewMan.invalidations, invalidations) << "an idle rack invalidates nothing";
}

TEST(Rack, WheelAndBarScrollOnlyAnOverflowingContent)
{
    RackRig rig(120);
    rig.add(100);
    rig.rack->mouseWheel(-1, 0);
    EXPECT_EQ(rig.rack->getScrollOffset(), 0.0f) << "the content fits";
    EXPECT_TRUE(rig.viewMan.wheelFocus.empty());
    // The point is at x 198.5, half a pixel inside the strip along the right edge, which begins
    // just after x + w - 12 = 198.
    const float strip[2] = {10 + 200 - 11.5f, 30};
    EXPECT_FALSE(rig.rack->mouseDown(strip, 0)) << "no press while the content fits";

    rig.add(100);
    rig.add(100);
    rig.settle();
    ASSERT_EQ(rig.rack->getContentHeight(), 300.0f) << "content / h = 2.5";
    // At the top a step up moves nothing, but the rack takes the wheel focus now that its content
    // overflows.
    rig.rack->mouseWheel(1, 0);
    EXPECT_EQ(rig.rack->getScrollOffset(), 0.0f);
    ASSERT_FALSE(rig.viewMan.wheelFocus.empty());
    EXPECT_EQ(rig.viewMan.wheelFocus.back(), rig.rack);
    rig.rack->mouseWheel(-1, 0);
    EXPECT_EQ(rig.rack->getScrollOffset(), -30.0f);
    // One step moves 30, so ten more would reach -330. The offset stops at 120 - 300 = -180.
    for (int32_t i = 0; i < 10; ++i) {
        rig.rack->mouseWheel(-1, 0);
    }
    EXPECT_EQ(rig.rack->getScrollOffset(), -180.0f) << "the range ends at h - content";

    // Six steps of 30 bring the offset from -180 back to 0, so the drag below starts from the top.
    rig.rack->mouseWheel(6, 0);
    const float edge[2] = {10 + 200 - 12.0f, 30};
    EXPECT_FALSE(rig.rack->mouseDown(edge, 0)) << "x + w - 12 is outside the strip";
    ASSERT_TRUE(rig.rack->mouseDown(strip, 0));
    // While the bar is held the easing is EASING_DIRECT, so that the content follows the pointer
    // without delay.
    EXPECT_EQ(rig.rack->getEasing(), AM_View_Rack::EASING_DIRECT);
    const float lower[2] = {strip[0], 40};
    rig.rack->mouseDrag(lower);
    // A pixel of bar travel is worth content / h = 300 / 120 = 2.5 pixels of content, so 10 give
    // 25.
    EXPECT_EQ(rig.rack->getScrollOffset(), -25.0f) << "10 px of bar travel";
    const float far[2] = {strip[0], 4000};
    rig.rack->mouseDrag(far);
    EXPECT_EQ(rig.rack->getScrollOffset(), -180.0f);
}

TEST(Rack, SelectedNamesBringTheirUnitIntoViewOrToTheTop)
{
    RackRig rig;
    for (int32_t i = 0; i < 4; ++i) {
        rig.add(150);
    }
    rig.settle();
    VC* fourth = rig.children[3];
    // Three units of 150 lie above the fourth, so it starts at 20 + 450 = 470, past the rack's
    // lower edge at 420.
    ASSERT_EQ(RackRig::y(fourth), 470.0f) << "below the view";
    // Auto scroll: centred as far as the range allows (-200 .. 0).
    rig.rack->handleMessage(rig.spy, AM_ControlMessage::SHOW_PANE_GROUP, 1, const_cast<char*>("RackUnit 4"));
    // Centring the unit, whose middle is at 525, would need 200 - 525 = -325. That is held to the
    // end of the range, 400 - 600 = -200.
    EXPECT_EQ(rig.rack->getScrollOffset(), -200.0f);
    rig.settle();
    // The third unit covers 300 to 450 of the content, which at offset -200 shows at 100 to 250.
    // It is in full view, so nothing scrolls.
    rig.rack->handleMessage(rig.spy, AM_ControlMessage::SHOW_PANE_GROUP, 1, const_cast<char*>("RackUnit 3"));
    EXPECT_EQ(rig.rack->getScrollOffset(), -200.0f) << "already wholly inside";
    // The first unit is now above the view. Centring it would need an offset of 125, which is held
    // to 0.
    rig.rack->handleMessage(rig.spy, AM_ControlMessage::SHOW_PANE_GROUP, 1, const_cast<char*>("RackUnit 1"));
    EXPECT_EQ(rig.rack->getScrollOffset(), 0.0f);
    rig.rack->handleMessage(rig.spy, AM_ControlMessage::SHOW_PANE_GROUP, 0, const_cast<char*>("RackUnit 4"));
    EXPECT_EQ(rig.rack->getScrollOffset(), 0.0f) << "a deselection does nothing";
    rig.settle();

    // Selected on top: the unit's child becomes the first, the others keep their order.
    rig.rack->handleMenuCommand(nullptr, 0, 2, AM_MenuEntry{"selected on top", 0, AM_View_Rack::MENU_GROUP | (2 << 16)});
    ASSERT_EQ(rig.rack->getSelectMode(), AM_View_Rack::SELECT_ON_TOP);
    // The rack is scrolled away from 0 first, so that the check below proves that the selection
    // scrolls back to the top.
    rig.rack->mouseWheel(-1, 0);
    rig.rack->handleMessage(rig.spy, AM_ControlMessage::SHOW_PANE_GROUP, 1, const_cast<char*>("RackUnit 4"));
    EXPECT_EQ(rig.rack->getScrollOffset(), 0.0f);
    std::vector<VC*> order;
    for (auto* c = static_cast<VC*>(rig.rack->getFirstChild()); c; c = static_cast<VC*>(c->getNextSibling())) {
        order.push_back(c);
    }
    // The selected child is moved in the list of children itself, and the layout then follows that
    // list.
    EXPECT_EQ(order, (std::vector<VC*>{fourth, rig.children[0], rig.children[1], rig.children[2]}));
    rig.settle();
    EXPECT_EQ(RackRig::y(fourth), 20.0f);
    EXPECT_EQ(RackRig::y(rig.children[0]), 170.0f);
}

TEST(Rack, FocusBroadcastsOncePerNameAndTheGridDrivesTheSameStates)
{
    RackRig rig;
    const std::string longName(31, 'u');
    rig.rack->readLayoutProperty("layer", 0, "Kick");
    rig.rack->readLayoutProperty("layer", 1, longName.c_str());
    // The calls go through the AM_View_RackMembers interface. Its state 0 hides a unit, 1 shows it
    // and 2 gives it the focus.
    AM_View_RackMembers& members = *rig.rack;
    rig.spy->clear();
    members.showMember("Kick", 2);
    // The second call names the unit that already has the focus and has to send nothing.
    members.showMember("Kick", 2);
    auto focus = rig.spy->of(AM_ControlMessage::SHOW_PANE_GROUP);
    ASSERT_EQ(focus.size(), 1u);
    EXPECT_EQ(focus[0].value, 1);
    EXPECT_STREQ(static_cast<const char*>(focus[0].pointer), "Kick");

    rig.spy->clear();
    members.showMember(longName.c_str(), 2);
    // The repeated call is recognised only if all 31 characters were kept and compared. With a
    // shortened name it would look like a change and broadcast again.
    members.showMember(longName.c_str(), 2);
    focus = rig.spy->of(AM_ControlMessage::SHOW_PANE_GROUP);
    ASSERT_EQ(focus.size(), 2u) << "the old focus ends, the new one begins";
    EXPECT_EQ(focus[0].value, 0);
    EXPECT_EQ(focus[1].value, 1);
    EXPECT_EQ(std::string(rig.rack->getFocusName()), longName) << "a whole 31-character name";

    members.showMember("Kick", 0);
    EXPECT_EQ(rig.rack->getShownUnits(), ~1u);
    members.showMember("Kick", 1);
    EXPECT_EQ(rig.rack->getShownUnits(), ~0u);
    rig.spy->clear();
    members.showMember("Nobody", 2);
    EXPECT_TRUE(rig.spy->of(AM_ControlMessage::SHOW_PANE_GROUP).empty());
}

TEST(Rack, ChildrenMoveIntoNamedUnitsAndSelectedControlsAreAdopted)
{
    RackRig rig;
    VC* child = rig.add(50);
    // Only one unit exists at this point, yet the default name already leads to unit 3, whose mask
    // is 1 << 3 = 8.
    rig.rack->handleMessage(child, AM_ControlMessage::MODULE_NAMED, 0, const_cast<char*>("RackUnit 4"));
    EXPECT_EQ(child->getLayerMask(), 8u);
    rig.rack->handleMessage(child, AM_ControlMessage::MODULE_NAMED, 0, const_cast<char*>("Elsewhere"));
    EXPECT_EQ(child->getLayerMask(), 8u);

    const float rect[4] = {250, 30, 60, 40};
    VC* outside = rig.make<VC>("TestPane", rect);
    // The sender is the control to adopt, and the value is a mask and not an index: 4 is the bit
    // of unit 2.
    rig.rack->handleMessage(outside, AM_ControlMessage::EMBED, 4, nullptr);
    EXPECT_EQ(outside->getParent(), rig.rack);
    EXPECT_EQ(outside->getLayerMask(), 4u);
    EXPECT_EQ(outside->getNextSibling(), nullptr) << "appended last";
    // The rack is given as its own sender here. Adopting it would make it its own parent and tie
    // the control tree into a loop.
    rig.rack->handleMessage(rig.rack, AM_ControlMessage::EMBED, 1, nullptr);
    EXPECT_EQ(rig.rack->getParent(), rig.top) << "the rack never adopts itself";

    // The editor command sends 59 from the selection with the current unit's bit.
    const float other[4] = {250, 90, 60, 40};
    VC* selected = rig.make<VC>("TestPane", other);
    rig.viewMan.selection = selected;
    rig.rack->setCurrentLayer(0);
    // The entry's tag is the same as that of "selected on top" in the context menu, so the handler
    // cannot tell the two commands apart by it alone. Here the menu tag marks the editor's menu.
    rig.rack->handleMenuCommand(nullptr, AM_MenuTable::EDITOR_MENU_TAG, 3,
                                AM_MenuEntry{"embed to Layer", 0, AM_View_Rack::MENU_GROUP | (2 << 16)});
    EXPECT_EQ(selected->getParent(), rig.rack);
    EXPECT_EQ(selected->getLayerMask(), 1u);
    rig.viewMan.selection = nullptr;
}

TEST(Rack, HideOnInitAndTheMenusToggleTheirFlags)
{
    RackRig rig;
    VC* child = rig.add(50);
    rig.rack->handleMessage(nullptr, AM_ControlMessage::PREFERENCES, 0, nullptr);
    EXPECT_TRUE(rig.rack->isShown(true)) << "hideOnInit is not set";

    const float point[2] = {50, 50};
    rig.rack->buildEditMenu(point, true);
    ASSERT_EQ(rig.viewMan.findMenuEntry("Selection"), -1) << "no selection, no submenu";
    ASSERT_GT(rig.viewMan.findMenuEntry("rename RackUnit 1"), 0);
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(rig.viewMan.findMenuEntry("hideOnInit")));
    EXPECT_TRUE(rig.rack->isHideOnInit());
    rig.rack->buildEditMenu(point, true);
    const auto table = rig.viewMan.menuTable();
    // Menu entries are counted from 1 and the table from 0, hence the 1 taken off.
    const auto entry = table[static_cast<size_t>(rig.viewMan.findMenuEntry("hideOnInit")) - 1];
    EXPECT_EQ(entry.flags & (AM_MenuTable::CHECKABLE | AM_MenuTable::CHECKED),
              AM_MenuTable::CHECKABLE | AM_MenuTable::CHECKED);
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(rig.viewMan.findMenuEntry("movable")));
    EXPECT_TRUE(rig.rack->isMovable());

    // The same message as at the start of the test now hides the rack, since the flag has been
    // switched on in between.
    rig.rack->handleMessage(nullptr, AM_ControlMessage::PREFERENCES, 0, nullptr);
    EXPECT_FALSE(rig.rack->isShown(true));
    EXPECT_FALSE(child->isShown(true)) << "with its children";

    // The context menu: each mode toggles against "none".
    struct Step {
        const char* title;
        int32_t mode;
    };
    // The rack starts with auto scroll on, so the first pick turns it off. Picking the active mode
    // again gives 0, while picking the other mode replaces it directly, as in the third and the
    // last step.
    const Step steps[] = {{"auto scroll", 0}, {"auto scroll", 1}, {"selected on top", 2},
                          {"selected on top", 0}, {"selected on top", 2}, {"auto scroll", 1}};
    for (const Step& step : steps) {
        ASSERT_TRUE(rig.rack->mouseDown(point, AM_InputModifier::CONTEXT));
        ASSERT_TRUE(rig.viewMan.chooseMenuEntry(rig.viewMan.findMenuEntry(step.title)));
        EXPECT_EQ(rig.rack->getSelectMode(), step.mode) << step.title;
    }
}

TEST(Rack, ClipsItsChildrenAndPopsTheClipInEveryPass)
{
    RackRig rig(120);
    rig.add(100);
    rig.add(100);
    rig.add(100);
    rig.settle();
    for (const bool overlays : {true, false}) {
        SCOPED_TRACE(overlays);
        AM_RecordingContext context;
        rig.rack->drawInRect(context, rig.rack->getBounds(), true, overlays, false);
        ASSERT_GE(context.log.size(), 2u);
        EXPECT_EQ(context.log.front(), "push");
        ASSERT_FALSE(context.clips.empty());
        // The clip has the rack's height of 120 and not the 300 of its content.
        EXPECT_EQ(context.clips.front().height, 120.0f);
        int32_t depth = 0;
        for (const std::string& entry : context.log) {
            // A push counts 1, a pop -1 and other entries nothing, so a total of 0 means that each
            // push has its pop in both passes.
            depth += entry == "push" ? 1 : entry == "pop" ? -1 : 0;
        }
        EXPECT_EQ(depth, 0) << "the clip is popped after the children";
    }
}

} // namespace
