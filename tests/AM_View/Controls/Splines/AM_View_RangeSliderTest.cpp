// The range slider: what a press grabs, the drags and their clamps, Shift,
// the wheel, the double-click toggle, the page movement, zoom and scroll,
// its followers (attaching, moving, deleting either side), the 'client'
// script lines, the menu of followers, the handle height held to its row
// and the drawn triangles.

#include "AM_View/Controls/Splines/AM_RangeSplineRig.h"

#include "AM_View/support/AM_RecordingContext.h"
#include "graphics/linux/AM_DialogMenuTable.h"
#include "graphics/linux/AM_DialogProtocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// A press at x on the horizontal slider (y in the middle).
void press(AM_View_RangeSlider* s, float x, int32_t modifiers = 0)
{
    // The helpers keep y at 12 and vary x, so along the horizontal slider x alone decides what is
    // hit and how far a drag goes.
    const float at[2] = {x, 12};
    s->mouseDown(at, modifiers);
}
// A drag carries no modifiers, so a Shift drag has to be started by passing SHIFT to press().
void drag(AM_View_RangeSlider* s, float x)
{
    const float at[2] = {x, 12};
    s->mouseDrag(at);
}
void release(AM_View_RangeSlider* s, float x)
{
    const float at[2] = {x, 12};
    s->mouseUp(at);
}
void doubleClick(AM_View_RangeSlider* s, float x)
{
    const float at[2] = {x, 12};
    s->doubleClick(at, 0);
}

// The slider maps one unit to one pixel here and each handle is 6 pixels long. The low handle of
// 40..50 covers 40 to 46 (centre 43); the high one comes after the low handle's length and covers
// 56 to 62 (centre 59). With the glue distance of 12, x = 51 is 8 from both centres, and x = 31
// and x = 71 are exactly 12 away, which is already too far.
TEST(RangeSlider, APressGrabsTheNearerHandleWithinTheGlueDistance)
{
    AM_RangeSplineRig rig;
    AM_View_RangeSlider* s = rig.horizontalSlider();
    s->setRange(40, 50, nullptr); // centres at 43 and 59
    struct Case {
        float x;
        bool dragMiddle;
        int32_t part;
        const char* why;
    } cases[] = {
        {51, false, AM_View_RangeSlider::HIT_LOW, "equal distances go to the low handle"},
        {31, false, AM_View_RangeSlider::HIT_NOTHING, "exactly the glue distance grabs nothing"},
        {31.5f, false, AM_View_RangeSlider::HIT_LOW, "just inside the glue distance"},
        {70.9f, false, AM_View_RangeSlider::HIT_HIGH, "the high handle"},
        {71, false, AM_View_RangeSlider::HIT_NOTHING, "the high handle's glue distance"},
        {51, true, AM_View_RangeSlider::HIT_BAR, "with Drag Middle the bar takes both ends"},
        {20, true, AM_View_RangeSlider::HIT_NOTHING, "outside the bar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The same slider serves all cases, so the flag is set before each press, and the release
        // at the same x ends the press without moving the range.
        s->dragMiddle = c.dragMiddle;
        press(s, c.x);
        EXPECT_EQ(s->getHitPart(), c.part);
        release(s, c.x);
    }
}

// A press that misses still starts a drag. The drag leaves the range alone, yet each follower gets
// one change call and the two bound parameters are sent.
TEST(RangeSlider, ADragThatGrabbedNothingChangesNoValueButTellsTheFollowersAndSendsZoom)
{
    AM_RangeSplineRig rig;
    rig.addZoomParameters();
    AM_View_RangeSlider* s = rig.horizontalSlider();
    s->connectParameter(AM_View_RangeSlider::PORT_ZOOM, rig.find("Zm", "Zoom"));
    s->connectParameter(AM_View_RangeSlider::PORT_SCROLL, rig.find("Zm", "Scrl"));
    AM_TestRangeFollower* a = rig.follower("Alpha");
    AM_TestRangeFollower* b = rig.follower("Beta");
    s->setClient(a, true);
    s->setClient(b, true);
    // The handle centres are at 23 and 89, so the press at 55 is 32 and 34 away, well beyond the
    // glue distance.
    s->setRange(20, 80, nullptr);
    // Setting the range above may already have told the followers, so their logs are emptied to
    // count the calls of the drag alone.
    a->changes.clear();
    b->changes.clear();
    press(s, 55); // between the handles, far from both
    ASSERT_EQ(s->getHitPart(), AM_View_RangeSlider::HIT_NOTHING);
    drag(s, 75);
    EXPECT_EQ(s->getLowValue(), 20.0f);
    EXPECT_EQ(s->getHighValue(), 80.0f);
    ASSERT_EQ(a->changes.size(), 1u);
    EXPECT_EQ(a->changes[0], std::make_pair(20.0f, 80.0f));
    EXPECT_EQ(b->changes.size(), 1u);
    // Zoom is log2(span / width): the span is 100 and the width 80 - 20 = 60, which gives about
    // 0.737.
    EXPECT_NEAR(rig.engineValue("Zoom"), std::log2(100.0f / 60.0f), 0.01f);
    // Scroll is the low end divided by the room left to move, 20 / (100 - 60) = 0.5.
    EXPECT_NEAR(rig.engineValue("Scrl"), 0.5f, 0.01f) << "20 of the 40 the window can move";
}

TEST(RangeSlider, HandleDragsStopAtTheMinimumWidthAndBarDragsKeepTheirWidth)
{
    AM_RangeSplineRig rig;
    AM_View_RangeSlider* s = rig.horizontalSlider();
    // The follower brings a maximum of 100 and a minimum width of 10. The low end can therefore go
    // no higher than 100 - 10 = 90, and the high end no lower than 0 + 10 = 10.
    s->setClient(rig.follower("Alpha", 100, 10), true);
    EXPECT_EQ(s->getLowMaximum(), 90.0f);
    EXPECT_EQ(s->getHighMinimum(), 10.0f);

    s->setRange(20, 50, nullptr);
    // 23 is the low handle's centre (20 + 3), so the press grabs it without an offset. The drag to
    // 200 runs far past the slider to force the clamp at 50 - 10 = 40.
    press(s, 23);
    drag(s, 200);
    EXPECT_EQ(s->getLowValue(), 40.0f) << "the low end stops at high - minimumWidth";
    EXPECT_EQ(s->getHighValue(), 50.0f);
    release(s, 200);

    s->setRange(20, 50, nullptr);
    // With the high end at 50 its centre is 50 + 6 + 3 = 59. Here the clamp is 20 + 10 = 30, and
    // the other end must stay where it is.
    press(s, 59);
    drag(s, -100);
    EXPECT_EQ(s->getHighValue(), 30.0f) << "the high end stops at low + minimumWidth";
    EXPECT_EQ(s->getLowValue(), 20.0f);
    release(s, -100);

    s->dragMiddle = true;
    s->setRange(60, 80, nullptr);
    // The bar of 60..80 runs from 66, the low handle's far edge, to 86, where the high handle
    // begins, so 76 is its middle.
    press(s, 76);
    ASSERT_EQ(s->getHitPart(), AM_View_RangeSlider::HIT_BAR);
    drag(s, 300);
    EXPECT_EQ(s->getLowValue(), 80.0f);
    EXPECT_EQ(s->getHighValue(), 100.0f);
    // This continues the same press from the far end. The width of 20 has to survive being pinned
    // at the top and then at the bottom, so both ends must be clamped together and not one by one.
    drag(s, -300);
    EXPECT_EQ(s->getLowValue(), 0.0f);
    EXPECT_EQ(s->getHighValue(), 20.0f);
    release(s, -300);
}

TEST(RangeSlider, ShiftDragsAndWheelStepsMoveAHundredthAsFar)
{
    AM_RangeSplineRig rig;
    AM_View_RangeSlider* s = rig.horizontalSlider();
    s->setRange(20, 50, nullptr);
    // The press lands on the high handle's centre. The 10 pixels that follow would be 10 units
    // without Shift; a hundredth of that is 0.1, so 50 becomes 50.1.
    press(s, 59, AM_InputModifier::SHIFT);
    drag(s, 69);
    EXPECT_NEAR(s->getHighValue(), 50.1f, 1e-4f);
    s->mouseWheel(1, 0);
    EXPECT_NEAR(s->getHighValue(), 50.1f, 1e-4f) << "no wheel while the button is held";
    release(s, 69);

    // The range is put back so that the wheel steps start from known values: one step is 1 % of
    // 100, which takes 20..50 to 21..51.
    s->setRange(20, 50, nullptr);
    s->mouseWheel(1, 0);
    EXPECT_NEAR(s->getLowValue(), 21.0f, 1e-4f) << "1 % of the range";
    EXPECT_NEAR(s->getHighValue(), 51.0f, 1e-4f);
    // This step starts from 21, and 0.01 % of 100 is 0.01, hence 20.99.
    s->mouseWheel(-1, AM_InputModifier::SHIFT);
    EXPECT_NEAR(s->getLowValue(), 20.99f, 1e-4f) << "0.01 % with Shift";

    s->setRange(90, 100, nullptr);
    // Three steps would carry 90..100 to 93..103. Both ends stay put, because clamping the high
    // end alone would shrink the width to 7.
    s->mouseWheel(3, 0);
    EXPECT_EQ(s->getLowValue(), 90.0f) << "pinned at the top with its width";
    EXPECT_EQ(s->getHighValue(), 100.0f);
}

TEST(RangeSlider, DoubleClicksOnTheBarToggleTheWholeRangeUntilAWheelStepOrPressElsewhere)
{
    AM_RangeSplineRig rig;
    AM_View_RangeSlider* s = rig.horizontalSlider();
    s->setRange(20, 50, nullptr);
    // For 20..50 the bar runs from 26 to 56, and for the whole range from 6 to 106. x = 40 is on
    // the bar in both states, so the same point can toggle there and back.
    doubleClick(s, 40);
    EXPECT_TRUE(s->isFullRangeShown());
    EXPECT_EQ(s->getLowValue(), 0.0f);
    EXPECT_EQ(s->getHighValue(), 100.0f);
    // The second double-click must bring back the range that was in force before the first, so the
    // slider has to remember it while the whole range is shown.
    doubleClick(s, 40);
    EXPECT_FALSE(s->isFullRangeShown());
    EXPECT_EQ(s->getLowValue(), 20.0f);
    EXPECT_EQ(s->getHighValue(), 50.0f);

    for (int32_t interruption = 0; interruption < 2; ++interruption) {
        SCOPED_TRACE(interruption == 0 ? "a wheel step" : "a press outside the bar");
        AM_RangeSplineRig fresh;
        // s now points at the fresh rig's slider, so each interruption starts from an untouched
        // toggle. It is not used after the loop, when that rig is gone.
        s = fresh.horizontalSlider();
        s->setRange(20, 50, nullptr);
        doubleClick(s, 40);
        ASSERT_TRUE(s->isFullRangeShown());
        if (interruption == 0) {
            // A range of 0..100 has no room to move, so this step cannot show in the values; the
            // flag checked below is what tells that the toggle ended.
            s->mouseWheel(-1, 0);
        } else {
            press(s, 2); // on the low handle, outside the bar
            release(s, 2);
        }
        EXPECT_FALSE(s->isFullRangeShown());
        // If the toggle had survived the interruption, this double-click would restore 20..50 and
        // the high value would be 50, not 100.
        doubleClick(s, 40);
        EXPECT_TRUE(s->isFullRangeShown()) << "the next double-click shows the whole range again";
        EXPECT_EQ(s->getHighValue(), 100.0f);
    }
}

TEST(RangeSlider, APageMovementLandsOnItsTargetAtTheSeventhTick)
{
    AM_RangeSplineRig rig;
    AM_View_RangeSlider* s = rig.horizontalSlider();
    s->slidable = true;
    s->setRange(0, 10, nullptr);
    // The high handle's centre is at 10 + 9 = 19, so the press is 41 pixels away. It starts a page
    // movement of one width, and the target of 20 is where the high end lands. The movement goes
    // on after the release, driven by the timer.
    press(s, 60); // above the high handle, beyond the glue distance
    release(s, 60);
    ASSERT_EQ(s->getSlideSpeed(), 10.0f);
    EXPECT_EQ(s->getSlideTarget(), 20.0f);
    EXPECT_TRUE(s->needsTimer());
    AM_ControlRig::tick(s, 6);
    // Six ticks cover 9.6 of the 10 units. The seventh must land on the target itself and not run
    // past it, which is why the values after it are compared exactly.
    EXPECT_NEAR(s->getHighValue(), 19.6f, 1e-4f);
    EXPECT_TRUE(s->needsTimer());
    AM_ControlRig::tick(s);
    EXPECT_EQ(s->getLowValue(), 10.0f);
    EXPECT_EQ(s->getHighValue(), 20.0f);
    EXPECT_FALSE(s->needsTimer()) << "the slider leaves the timer chain";

    // Paging down from the bottom stays at the bottom.
    press(s, 1);
    // The range is now 10..20 with the low centre at 13, so x = 1 is exactly 12 away and misses
    // the handle. One width down is 0..10, and the target of 10 is again the high end's.
    EXPECT_EQ(s->getHitPart(), AM_View_RangeSlider::HIT_NOTHING);
    EXPECT_EQ(s->getSlideTarget(), 10.0f);
    release(s, 1);
}

TEST(RangeSlider, ZoomIsLog2OfTheSpanOverTheWidthWithTheWidthHeldInside)
{
    AM_RangeSplineRig rig;
    rig.addZoomParameters();
    AM_View_RangeSlider* s = rig.horizontalSlider();
    s->connectParameter(AM_View_RangeSlider::PORT_ZOOM, rig.find("Zm", "Zoom"));
    s->connectParameter(AM_View_RangeSlider::PORT_SCROLL, rig.find("Zm", "Scrl"));
    // An empty range would divide by zero in the zoom formula, so the width is held to at least
    // 0.01: 100 / 0.01 = 10000, and log2 of that is about 13.29.
    s->setRange(30, 30, nullptr);
    s->sendZoomAndScroll();
    EXPECT_NEAR(rig.engineValue("Zoom"), 13.29f, 0.006f) << "log2(10000)";
    // At full width the room to scroll, span - width, would be zero and the scroll value could not
    // be divided by it. The width is held 0.0001 short of the span, which leaves the zoom
    // practically at 0.
    s->setRange(0, 100, nullptr);
    s->sendZoomAndScroll();
    EXPECT_NEAR(rig.engineValue("Zoom"), 0.0f, 0.006f) << "log2(span / (span - 0.0001))";
}

TEST(RangeSlider, EngineValuesMoveTheDrawnHandlesButNotTheStoredRange)
{
    AM_RangeSplineRig rig;
    rig.addZoomParameters();
    AM_View_RangeSlider* s = rig.horizontalSlider();
    s->connectParameter(AM_View_RangeSlider::PORT_MIN, rig.find("Zm", "Lo"));
    s->connectParameter(AM_View_RangeSlider::PORT_MAX, rig.find("Zm", "Hi"));
    const int32_t lo = rig.find("Zm", "Lo")->index;
    // The engine's value is changed first and then announced through the bridge, the way a change
    // from the engine's side arrives and not one made with the slider.
    rig.engine.values[static_cast<size_t>(lo)] = 25;
    rig.bridge.parameterChanged(lo, &rig.engine.values[static_cast<size_t>(lo)], false);
    EXPECT_EQ(s->getLowValue(), 25.0f);
    EXPECT_EQ(s->getLowHandleBox().x, 25.0f);
    // With a parameter bound, getLowValue() and the handle follow the parameter, while the
    // slider's own stored value stays at 0. The two must not be taken for the same thing.
    EXPECT_EQ(s->getStoredLow(), 0.0f);
    // Both bound: a range outside the parameters is refused, not pinned.
    s->setRange(-5, 50, nullptr);
    EXPECT_EQ(s->getLowValue(), 25.0f);
    s->setRange(10, 60, nullptr);
    // A range that is accepted is written through to both bound parameters.
    EXPECT_EQ(rig.engineValue("Lo"), 10.0f);
    EXPECT_EQ(rig.engineValue("Hi"), 60.0f);
}

TEST(RangeSlider, AttachingTakesTheFollowersLimitsAndMovesItFromAnotherSlider)
{
    AM_RangeSplineRig rig;
    AM_View_RangeSlider* first = rig.horizontalSlider("First");
    AM_View_RangeSlider* second = rig.horizontalSlider("Second");
    AM_TestRangeFollower* f = rig.follower("Alpha", 4, 0.5f);
    first->setClient(f, true);
    EXPECT_EQ(f->getSlider(), first);
    EXPECT_EQ(first->getHighValue(), 4.0f) << "the range becomes [0, maximum]";
    EXPECT_TRUE(f->changes.empty()) << "and nobody is told";
    // A follower belongs to one slider at a time. Attaching it to the second has to clear the link
    // on both sides, the follower's pointer and the first slider's list.
    second->setClient(f, true);
    EXPECT_EQ(f->getSlider(), second);
    EXPECT_FALSE(first->hasClient(f));
    EXPECT_TRUE(second->hasClient(f));

    std::vector<AM_TestRangeFollower*> more;
    // The first slider is empty again after losing Alpha, so the followers with indexes 0 to 7
    // fill its eight places and index 8 finds none. Being refused must leave that follower's own
    // pointer null as well.
    for (int32_t i = 0; i < 9; ++i) {
        more.push_back(rig.follower(("More" + std::to_string(i)).c_str()));
        first->setClient(more.back(), true);
    }
    EXPECT_EQ(more[7]->getSlider(), first);
    EXPECT_EQ(more[8]->getSlider(), nullptr) << "a ninth follower is not attached";
    EXPECT_FALSE(first->hasClient(more[8]));

    // The follower's own setRange tells the others, not itself.
    first->setRange(10, 20, more[0]);
    EXPECT_TRUE(more[0]->changes.empty());
    // A count of exactly one also shows that attaching the later followers sent no change to this
    // one.
    ASSERT_EQ(more[1]->changes.size(), 1u);
}

TEST(RangeSlider, SliderOrEditorMayGoFirstDirectlyOrThroughTheSkinEditorsDelete)
{
    // Bit by bit, order 0 and 2 remove the slider, 1 and 3 the follower; 0 and 1 delete directly,
    // 2 and 3 send the announcement first.
    for (int32_t order = 0; order < 4; ++order) {
        SCOPED_TRACE(order);
        AM_RangeSplineRig rig;
        AM_View_RangeSlider* s = rig.horizontalSlider();
        AM_UnorderedSplineEditor* f = rig.editor();
        s->setClient(f, true);
        // A page movement is running when either goes.
        s->slidable = true;
        s->setRange(0.3f, 0.5f, nullptr);
        press(s, 100);
        release(s, 100);
        // Without a running movement the ticks further down would prove nothing, so the test stops
        // here if the press did not start one.
        ASSERT_TRUE(s->needsTimer());
        const bool sliderGoes = order % 2 == 0;
        AM_ViewControl* going = sliderGoes ? static_cast<AM_ViewControl*>(s) : f;
        if (order < 2) {
            // The control is taken out of the tree before it is deleted, in this branch and in the
            // other.
            going->removeFromTree();
            delete going;
        } else {
            // The skin editor's delete: disposed, it announces itself (38) when
            // the script is written, and is destroyed later with its undo record.
            going->setDisposed(true, false);
            going->broadcast(0, AM_ControlMessage::FORGET_CONTROL, 0, nullptr);
            // The links must be cut by the announcement itself, because the disposed control still
            // exists for a while and its destructor has not run yet.
            if (sliderGoes) {
                EXPECT_EQ(f->getSlider(), nullptr);
            } else {
                EXPECT_FALSE(s->hasClient(f));
            }
            going->removeFromTree();
            delete going;
        }
        // One of the two pointers dangles from here on, so each branch touches the survivor only.
        if (sliderGoes) {
            EXPECT_EQ(f->getSlider(), nullptr);
        } else {
            EXPECT_EQ(s->getClient(0), nullptr);
            // Eight ticks are one more than a page movement takes, so it runs to its end with the
            // follower gone. The drag after it goes through the other path that tells followers.
            AM_ControlRig::tick(s, 8); // the page movement tells no freed follower
            press(s, 50);
            drag(s, 60);
            release(s, 60);
        }
    }
}

TEST(RangeSlider, ClientLinesRoundTripAndGlueDistanceIsWrittenAtItsCreationValue)
{
    AM_RangeSplineRig rig;
    AM_View_RangeSlider* s = rig.horizontalSlider("Zoom");
    rig.follower("Alpha");
    rig.follower("Beta");
    rig.make<AM_ViewControl>("Label")->setName("Plain");
    // The id read is not kept as a position: followers are numbered in the order they are
    // attached. Ids 5 and 7 are therefore written back as 0 and 1, and the 'Plain' line between
    // them leaves no gap.
    s->readLayoutProperty("client", 5, "Beta");
    s->readLayoutProperty("client", 6, "Plain"); // not a follower: consumed
    s->readLayoutProperty("client", 7, "Alpha");
    s->readLayoutProperty("client", 0, "Nobody"); // to the base, which ignores it
    const std::string script = AM_ControlRig::scriptOf(s);
    EXPECT_NE(script.find("PROPERTY control='Zoom' name='client' id='0' value='Beta'"), std::string::npos) << script;
    EXPECT_NE(script.find("PROPERTY control='Zoom' name='client' id='1' value='Alpha'"), std::string::npos);
    EXPECT_EQ(script.find("value='Plain'"), std::string::npos);
    // The glue distance was never set here and is written all the same, unlike the triangle
    // height, which is left out while it has its default.
    EXPECT_NE(script.find("name='Glue Distance' id='0' value='12.00'"), std::string::npos);
    EXPECT_NE(script.find("name='Vertical' id='0' value='NO'"), std::string::npos);
    EXPECT_EQ(script.find("triangle Height"), std::string::npos) << "still its row default";

    // Read back into another slider: its own lines come out the same.
    AM_View_RangeSlider* again = rig.horizontalSlider("Again");
    // Attaching moves the followers over from the first slider, so this has to come after its
    // script was captured; written now, that script would no longer hold the client lines.
    again->readLayoutProperty("client", 0, "Beta");
    again->readLayoutProperty("client", 1, "Alpha");
    again->readLayoutProperty("Glue Distance", 0, "12.00");
    again->readLayoutProperty("Vertical", 0, "NO");
    // Each piece is cut from "name='" to the end of its line. That drops the control's own name in
    // front, which differs between the two sliders ('Zoom' and 'Again'), and leaves parts that can
    // be compared.
    const auto ownLines = [](const std::string& text) {
        std::string kept;
        for (size_t at = text.find("name='"); at != std::string::npos; at = text.find("name='", at + 1)) {
            const std::string line = text.substr(at, text.find('\n', at) - at);
            if (line.rfind("name='client'", 0) == 0 || line.rfind("name='Glue", 0) == 0 ||
                line.rfind("name='Vertical'", 0) == 0) {
                kept += line + "\n";
            }
        }
        return kept;
    };
    EXPECT_EQ(ownLines(AM_ControlRig::scriptOf(again)), ownLines(script));
    // The child is found as a plain GUI object, so the dynamic_cast is needed to get the follower
    // interface that getClient() returns.
    EXPECT_EQ(again->getClient(0), dynamic_cast<iRangeSliderClient*>(
                                       AM_GuiObject::findChildByName(rig.top, "Beta")));
}

TEST(RangeSlider, NumberRowsAreHeldToTheirRangeAndTheTrackKeepsAPixel)
{
    AM_RangeSplineRig rig;
    auto* s = rig.make<AM_View_RangeSlider>("RangeSlider");
    s->readLayoutProperty("triangle Height", 0, "60");
    // 60 is above what the row allows and is held to 16. The track is what two handles of that
    // height leave: 103 - 2 * 16 = 71.
    EXPECT_EQ(s->triangleHeight, 16.0f);
    EXPECT_EQ(s->getTrackLength(), 103.0f - 32.0f);
    s->readLayoutProperty("Glue Distance", 0, "-3");
    EXPECT_EQ(s->glueDistance, 3.0f);
    // The value is 3 at this point and not the 12 it was created with, so the check tells keeping
    // the value apart from falling back to the default.
    s->readLayoutProperty("Glue Distance", 0, "nan");
    EXPECT_EQ(s->glueDistance, 3.0f) << "no number: the value stays";

    // A skin that makes the slider shorter than its two handles.
    const float tiny[4] = {0, 0, 24, 20};
    auto* small = rig.make<AM_View_RangeSlider>("RangeSlider", tiny);
    small->triangleHeight = 16;
    // Two handles of 16 need 32 pixels and the control has fewer in either direction, so the plain
    // difference would be negative. Holding the track at one pixel keeps the division from
    // position to value finite.
    EXPECT_EQ(small->getTrackLength(), 1.0f);
    const float at[2] = {12, 5};
    EXPECT_TRUE(std::isfinite(small->valueAtPoint(at)));
    small->mouseDown(at, 0);
    const float to[2] = {12, -30};
    small->mouseDrag(to);
    EXPECT_TRUE(std::isfinite(small->getLowValue()) && std::isfinite(small->getHighValue()));
    small->mouseUp(to);
}

TEST(RangeSlider, TheMenuListsEveryFollowerTicksTheAttachedAndTogglesThem)
{
    AM_RangeSplineRig rig;
    AM_View_RangeSlider* s = rig.horizontalSlider();
    AM_TestRangeFollower* a = rig.follower("Alpha");
    rig.follower("@/x");
    AM_TestRangeFollower* gone = rig.follower("Gone");
    // A disposed control stays in the tree, so the menu has to leave it out by its state.
    gone->setDisposed(true, false);
    s->setClient(a, true);
    const float at[2] = {5, 5};
    s->buildEditMenu(at, true);
    // The table is taken as a copy, because the menu is built again further down.
    const std::vector<AM_MenuEntry> table = rig.viewMan.menuTable();
    const int32_t alpha = rig.viewMan.findMenuEntry("Alpha");
    const int32_t odd = rig.viewMan.findMenuEntry("@/x");
    ASSERT_GT(rig.viewMan.findMenuEntry("Range Slider Clients"), 0);
    ASSERT_GT(alpha, 0);
    ASSERT_GT(odd, 0);
    EXPECT_EQ(rig.viewMan.findMenuEntry("Gone"), -1) << "a disposed control is not offered";
    // findMenuEntry() counts from 1 and gives -1 when there is no such entry, hence the - 1 for
    // the index and the ASSERT_GT checks before it.
    EXPECT_TRUE(table[static_cast<size_t>(alpha - 1)].flags & AM_MenuTable::CHECKED);
    EXPECT_FALSE(table[static_cast<size_t>(odd - 1)].flags & AM_MenuTable::CHECKABLE);

    // The dialog program gets the odd name as a plain item, escaped.
    std::vector<AM_MenuEntry> rows(1);
    rows.insert(rows.end(), table.begin(), table.end());
    const std::vector<std::string> arguments = AM_DialogProtocol::menuArguments(
        dialogMenuRows(rows.data(), static_cast<int32_t>(rows.size())), 0);
    EXPECT_NE(std::find(arguments.begin(), arguments.end(), "\\@/x"), arguments.end());

    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(alpha));
    EXPECT_FALSE(s->hasClient(a)) << "a ticked entry detaches";
    // The first choice changed what is attached, so the menu is built anew and the entry looked up
    // again. Alpha has left the list empty, so a follower at position 0 can only be the one just
    // chosen.
    s->buildEditMenu(at, true);
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(rig.viewMan.findMenuEntry("@/x")));
    EXPECT_NE(s->getClient(0), nullptr);
}

TEST(RangeSlider, DrawsBackgroundBorderBarAndTheTrianglesOfItsOrientation)
{
    // The corners are listed in drawing order, since the points are compared one by one. For the
    // plain horizontal slider the low triangle goes top left, bottom right, top right.
    struct Case {
        bool vertical;
        bool flip;
        // Corners of the low and the high triangle: 0 TL, 1 TR, 2 BL, 3 BR.
        int32_t low[3];
        int32_t high[3];
    } cases[] = {
        {false, false, {0, 3, 1}, {1, 0, 2}},
        {false, true, {2, 3, 1}, {3, 0, 2}},
        {true, false, {3, 0, 1}, {1, 2, 3}},
        {true, true, {2, 0, 1}, {0, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.vertical ? "vertical" : "horizontal") + (c.flip ? " flipped" : ""));
        AM_RangeSplineRig rig;
        AM_View_RangeSlider* s = rig.horizontalSlider();
        s->vertical = c.vertical;
        s->flipTriangles = c.flip;
        // Four different colours are used so that the colour of the triangles shows which slot
        // they were drawn with.
        s->setColourSlot(rig.colour("back", 0x202020ff), AM_View_RangeSlider::COLOUR_BACKGROUND);
        s->setColourSlot(rig.colour("edge", 0x808080ff), AM_View_RangeSlider::COLOUR_BORDER);
        s->setColourSlot(rig.colour("value", 0xff8800ff), AM_View_RangeSlider::COLOUR_VALUE);
        s->setColourSlot(rig.colour("bar", 0x3366ccff), AM_View_RangeSlider::COLOUR_BAR);
        s->setRange(20, 60, nullptr);
        AM_RecordingContext context;
        s->draw(context);
        // The order matters because later shapes cover earlier ones: background, border, bar, then
        // the low and the high triangle.
        EXPECT_EQ(context.log, (std::vector<std::string>{"fill", "stroke", "fill", "polygon", "polygon"}));
        ASSERT_EQ(context.polygons.size(), 2u);
        const Rect boxes[2] = {s->getLowHandleBox(), s->getHighHandleBox()};
        const int32_t* corners[2] = {c.low, c.high};
        for (int32_t h = 0; h < 2; ++h) {
            const Rect& b = boxes[h];
            // The array follows the corner numbering of the case table, so a number from there
            // indexes it directly.
            const Point all[4] = {{b.x, b.y}, {b.x + b.width, b.y}, {b.x, b.y + b.height},
                                  {b.x + b.width, b.y + b.height}};
            for (int32_t k = 0; k < 3; ++k) {
                EXPECT_FLOAT_EQ(context.polygons[h].points[k].x, all[corners[h][k]].x) << h << " " << k;
                EXPECT_FLOAT_EQ(context.polygons[h].points[k].y, all[corners[h][k]].y) << h << " " << k;
            }
            EXPECT_EQ(context.polygons[h].rgba, 0xff8800ffu);
        }
        const Rect bar = s->getBarBox();
        // On a vertical slider the high handle is above the low one, so the bar runs from the
        // bottom of the high box to the top of the low box. Horizontally it runs from the low
        // box's right edge to the high box's left edge, which is 26 to 66 for 20..60.
        if (c.vertical) {
            EXPECT_FLOAT_EQ(bar.y, boxes[1].y + boxes[1].height);
            EXPECT_FLOAT_EQ(bar.y + bar.height, boxes[0].y);
        } else {
            EXPECT_FLOAT_EQ(bar.x, boxes[0].x + boxes[0].width);
            EXPECT_FLOAT_EQ(bar.x + bar.width, boxes[1].x);
        }
    }
}

} // namespace
