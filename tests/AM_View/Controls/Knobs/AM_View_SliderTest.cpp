// The slider: the drag mode each press chooses, snap points and their
// table, dragScale's steps (and the travels and ranges that must end at
// once), the wheel, return-to-zero, the iterative click through the
// preference, page links, the value and modulation bars, its menus and
// script lines, and the bad input it holds or refuses.

#include "AM_View/Controls/Knobs/AM_View_Slider.h"

#include "AM_View/Controls/Panes/AM_View_Pane.h"
#include "AM_View/support/AM_ControlRig.h"
#include "AM_View/support/AM_FakeGraphics.h"
#include "AM_View/support/AM_LogCapture.h"

#include "AM_View/GuiObject/AM_UndoObject.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "graphics/AM_Colour.h"
#include "graphics/linux/AM_CairoTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct SliderRig : AM_ControlRig {
    SliderRig() { addType("Slider", &AM_View_Slider::create, 24, 103); }

    /// A fresh parameter "Mix P<n>" of min..max; all come before the first slider.
    std::string param(float minimum, float maximum, float defaultValue = 0, int32_t type = AM_ParamTypeReal)
    {
        EXPECT_FALSE(connected) << "the bridge's records are copied once";
        // The short name comes from the number of records so far, so two calls on one rig give two
        // different names. Tests keep the returned string and look the parameter up by it, because
        // the number depends on what was added before.
        const std::string shortName = "P" + std::to_string(engine.records.size());
        engine.addParameter("Mix", shortName.c_str(), ("Mix " + shortName).c_str(), type, minimum, maximum,
                            defaultValue);
        return shortName;
    }

    /// A slider at rect (horizontal when wider than high) bound to parameter shortName.
    AM_View_Slider* bound(const float rect[4], const std::string& shortName)
    {
        // The first slider connects the bridge, so a parameter added after this point would be
        // missing from its records. The flag keeps a second slider on the same rig from connecting
        // again.
        if (!connected) {
            connect();
            connected = true;
        }
        auto* made = make<AM_View_Slider>("Slider", rect);
        // A square rect counts as vertical: 24 x 103 stands upright, 103 x 24 lies flat. A test
        // that needs the other direction sets it afterwards.
        made->setVertical(rect[3] >= rect[2]);
        made->connectParameter(0, find("Mix", shortName.c_str()));
        return made;
    }

    /// The rig's one slider on a fresh parameter.
    AM_View_Slider* slider(const float rect[4], float minimum, float maximum, float defaultValue = 0,
                           int32_t type = AM_ParamTypeReal)
    {
        // This adds a parameter and then connects, so it works once per rig. A test with two
        // sliders calls param() for both first and then bound() for each, as the iterative and
        // script tests do.
        const std::string shortName = param(minimum, maximum, defaultValue, type);
        return bound(rect, shortName);
    }

    bool connected = false;

    /// A handle graphic of w x h in the slider's handle slot.
    AM_TestShape* handle(AM_View_Slider* s, float w, float h)
    {
        // The shape gets its size and is registered with the view manager before it goes into the
        // slot, so the slider takes up a handle whose width and height are already known.
        auto* shape = new AM_TestShape(&viewMan, 0, "Handle");
        shape->readScriptProperty("width", 0, std::to_string(w).c_str());
        shape->readScriptProperty("height", 0, std::to_string(h).c_str());
        viewMan.addGraphic(shape);
        s->setGraphicSlot(shape, AM_View_Slider::GRAPHIC_HANDLE);
        return shape;
    }

    /// A press at from with modifiers, drags to each point, the release at the last.
    static void gesture(AM_View_Slider* s, const float from[2], std::initializer_list<std::array<float, 2>> to,
                        int32_t modifiers = 0)
    {
        s->handlePress(from, modifiers);
        // This follows the last point dragged to, so the release lands where the drag ended. With
        // an empty list it stays at the press, and the gesture is a plain click.
        float at[2] = {from[0], from[1]};
        for (const auto& p : to) {
            at[0] = p[0];
            at[1] = p[1];
            s->handleDrag(at);
        }
        s->handleRelease(at);
    }

    // The group and the name must be the ones initPreferences declares; the iterative test looks
    // the preference up by the same two strings.
    void setPreference(const char* value) { viewMan.setPreference("All", "Iterative Mode", value, 0, 1, false); }
};

// The value bar test compares the address of this array to tell the two directions apart, so its
// cases must point here and not to a copy with the same numbers.
const float kVertical[4] = {0, 0, 24, 103};
const float kHorizontal[4] = {0, 0, 103, 24};

// Each block builds its own rig, because its parameter has to exist before the first slider
// connects the bridge. A press without a jump is told from a jump by reading the value before the
// first drag.
TEST(Slider, EachPressChoosesItsDragMode)
{
    {
        SliderRig rig;
        // Vertical on 0..100: relative from the press, no jump.
        AM_View_Slider* upright = rig.slider(kVertical, 0, 100, 50);
        const float at[2] = {12, 80};
        upright->handlePress(at, 0);
        EXPECT_TRUE(upright->isRelativeDrag());
        EXPECT_FLOAT_EQ(upright->getValue(), 50.0f) << "no jump at the press";
        // Ten pixels up from y 80. The expectation multiplies them by dragScale() itself, so this
        // block checks that the drag is relative and leaves the size of the scale to the table
        // test below.
        const float up[2] = {12, 70};
        upright->handleDrag(up);
        upright->handleRelease(up);
        EXPECT_FLOAT_EQ(upright->getValue(), 50.0f + upright->dragScale() * 10) << "relative by dragScale";
    }
    {
        SliderRig rig;
        // Vertical on 0..0.5: taller than 100 x range, so the value under the pointer in hundredths.
        AM_View_Slider* tall = rig.slider(kVertical, 0, 0.5f, 0);
        const float press[2] = {12, 90};
        tall->handlePress(press, 0);
        EXPECT_FLOAT_EQ(tall->getValue(), 0.0f) << "still no jump at the press";
        // Half of the 103 pixel height, so half of 0..0.5. The range has 50 hundredths, about two
        // pixels for each. The press was at y 90, so a result of exactly 0.25 shows that the
        // pointer's place counts and not the distance moved.
        const float middle[2] = {12, 51.5f};
        tall->handleDrag(middle);
        tall->handleRelease(middle);
        EXPECT_FLOAT_EQ(tall->getValue(), 0.25f);
    }
    {
        SliderRig rig;
        // Horizontal with a 10-wide handle on 0..100 at 50: the handle spans 46.5..56.5.
        AM_View_Slider* flat = rig.slider(kHorizontal, 0, 100, 50);
        rig.handle(flat, 10, 24);
        const float v50 = 50;
        flat->setPortValue(0, &v50);
        // The handle has 103 - 10 = 93 pixels of travel, half of which puts its left edge at 46.5,
        // so x 50 is on it. Its centre is at 51.5, so a jump to x 50 would change the value, while
        // a relative press leaves 50.
        const float onHandle[2] = {50, 12};
        flat->handlePress(onHandle, 0);
        EXPECT_TRUE(flat->isRelativeDrag()) << "on the handle";
        flat->handleRelease(onHandle);
        EXPECT_FLOAT_EQ(flat->getValue(), 50.0f);
        flat->handlePress(onHandle, AM_InputModifier::CONTROL);
        EXPECT_FALSE(flat->isRelativeDrag()) << "Control jumps on the handle too";
        EXPECT_TRUE(flat->isIntegerJump()) << "range above 3";
        flat->handleRelease(onHandle);
        // This is well past the handle's right edge, even after the Control click has moved the
        // handle a little. The checks below ask for a whole number above 80 and leave the exact
        // one open.
        const float beside[2] = {90, 12};
        flat->handlePress(beside, 0);
        EXPECT_FALSE(flat->isRelativeDrag()) << "beside the handle it jumps";
        flat->handleRelease(beside);
        EXPECT_GT(flat->getValue(), 80.0f);
        EXPECT_EQ(flat->getValue(), std::floor(flat->getValue()));
    }

    struct JumpCase {
        float width;
        float maximum;
        bool handle;
        const char* expect; // "whole", "hundredths", "any"
    };
    // The range of 127 is above 3, so the jump gives whole numbers. On a range of 1, 150 pixels
    // are enough for 100 hundredths and the jump rounds to them; 80 pixels are too few, so the
    // value is left as it falls.
    const JumpCase jumps[] = {{103, 127, false, "whole"}, {150, 1, false, "hundredths"}, {80, 1, true, "any"}};
    for (const JumpCase& c : jumps) {
        SCOPED_TRACE(c.expect);
        SliderRig rig;
        const float rect[4] = {0, 0, c.width, 24};
        // The start value 0 keeps the handle of the last case at the left end, so the press at x
        // 41 falls beside it. On the handle the drag would be relative and the click would leave
        // 0.
        AM_View_Slider* s = rig.slider(rect, 0, c.maximum, 0);
        if (c.handle) {
            rig.handle(s, 10, 24);
        }
        const float x[2] = {41, 12};
        s->handlePress(x, 0);
        s->handleRelease(x);
        const float v = s->getValue();
        EXPECT_GT(v, 0.0f);
        if (std::strcmp(c.expect, "whole") == 0) {
            // Without rounding this would fail: 41 / 103 x 127 is about 50.55. The test accepts
            // either neighbouring whole number.
            EXPECT_EQ(v, std::floor(v));
        } else if (std::strcmp(c.expect, "hundredths") == 0) {
            EXPECT_FLOAT_EQ(v, 0.27f) << "41 / 150 in hundredths";
        } else {
            EXPECT_NEAR(v, 35.0f / 68.0f, 1e-5f) << "(41 - 6) / (78 - 10), unrounded";
        }
    }
}

// A data block of the snap table: count records of (position, name).
struct SnapBlock {
    // Sixteen records of 24 bytes fill bytes 0..383, each a 4-byte float position followed by a
    // 20-byte name, and an 8-byte count ends the block at 392. It starts zeroed, so a name shorter
    // than its field is terminated.
    unsigned char bytes[392] = {};
    void set(int32_t i, float position, const char* name)
    {
        // The copy goes by bytes, so the layout does not depend on how a compiler would align a
        // record struct. The name is cut at 20 bytes to keep it out of the next record's position;
        // a name of 20 or more would have no closing zero.
        std::memcpy(bytes + i * 24, &position, 4);
        std::memcpy(bytes + i * 24 + 4, name, std::min<size_t>(std::strlen(name), 20));
    }
    // The number is stored as given, without a check against the sixteen records, so a test can
    // claim more than the block holds.
    void count(uint64_t n) { std::memcpy(bytes + 384, &n, 8); }
};

// Positions are fractions of the range, so 0.25 and 0.75 on 0..100 are 25 and 75, and the ends 0
// and 100 compete with them. 40 is 15 from 25 and 35 from 75; 80 is nearest to 75; 90 is 15 from
// 75 but 10 from 100; 10 is 10 from 0 and 15 from 25.
TEST(Slider, ControlDragsSnapToTheNearerPointOrEnd)
{
    SliderRig rig;
    // The table travels as a raw data parameter whose maximum, 392, is the size of the block. It
    // must be added before the slider below, whose creation connects the bridge.
    const int32_t snaps = rig.engine.addParameter("Mix", "Snaps", "Mix Snaps", AM_ParamTypeRawData, 0, 392, 0);
    SnapBlock block;
    block.set(0, 0.25f, "quarter");
    block.set(1, 0.75f, "three quarters");
    block.count(2);
    // The block is filled and its pointer handed to the bridge before the snapping port is
    // connected, so there is a table to read from the moment the port exists.
    rig.bridge.valuePointers[snaps] = block.bytes;
    AM_View_Slider* s = rig.slider(kHorizontal, 0, 100, 0);
    s->connectParameter(AM_View_Slider::PORT_SNAPPING, rig.find("Mix", "Snaps"));
    struct SnapCase {
        float target;
        float lands;
    };
    for (const SnapCase c : {SnapCase{40, 25}, SnapCase{80, 75}, SnapCase{90, 100}, SnapCase{10, 0}}) {
        SCOPED_TRACE(c.target);
        const float press[2] = {0, 12};
        // 103 pixels show 100 units, so a target is 1.03 pixels per unit: 40 lies at x 41.2. The
        // press is at the left end, and the drag carries the pointer to the target with Control
        // held.
        SliderRig::gesture(s, press, {{c.target * 1.03f, 12}}, AM_InputModifier::CONTROL);
        EXPECT_FLOAT_EQ(s->getValue(), c.lands);
    }
    ASSERT_EQ(s->getSnapPoints().size(), 2u);
    EXPECT_FLOAT_EQ(s->getSnapPoints()[0].position, 0.75f) << "highest first";

    const float press[2] = {41.2f, 12};
    // The same x 41.2 that landed on 25 above. The empty list makes it a click, and the value
    // stays at the 40 under the pointer.
    SliderRig::gesture(s, press, {}, 0);
    EXPECT_FLOAT_EQ(s->getValue(), 40.0f) << "without Control no snapping";

    // The context menu offers the points, lowest first, and sets them.
    s->handlePress(press, AM_InputModifier::CONTEXT);
    const int32_t item = rig.viewMan.findMenuEntry("set to quarter");
    ASSERT_NE(item, -1);
    // The menu position stands for the order here. A missing second entry would be -1 and fail
    // this check too, so it needs no assertion of its own.
    EXPECT_LT(item, rig.viewMan.findMenuEntry("set to three quarters"));
    EXPECT_NE(rig.viewMan.findMenuEntry("Lock"), -1);
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(item));
    EXPECT_FLOAT_EQ(s->getValue(), 25.0f);
}

TEST(Slider, SnapTableReadsAtMostSixteenRecordsAndNamesWithinTheirField)
{
    // Found by review: the count at byte 384 was trusted and names were
    // read to their first zero, past the record.
    SliderRig rig;
    AM_View_Slider* s = rig.slider(kHorizontal, 0, 100, 0);
    SnapBlock block;
    // This leaves no zero byte in any name field, so a reader that looks for a terminator would
    // run on into the next record. The loop below then overwrites the positions with valid ones
    // from 0 to 15/16.
    std::memset(block.bytes, 'A', 384);
    for (int32_t i = 0; i < 16; ++i) {
        const float position = static_cast<float>(i) / 16;
        std::memcpy(block.bytes + i * 24, &position, 4);
    }
    block.count(1000);
    s->readSnapTable(block.bytes, sizeof block.bytes);
    ASSERT_EQ(s->getSnapPoints().size(), 16u);
    // The points are sorted highest first, so this is record 15, the one whose name is followed
    // directly by the count. 19 characters leave room for the closing zero.
    EXPECT_EQ(std::strlen(s->getSnapPoints()[0].name), 19u) << "cut within the 20-byte field";

    // With every bit set, the count would be -1 if it were taken as a signed number. It must still
    // be held to sixteen records; record 0 then drops out for its NaN, which leaves 15.
    block.count(~0ull);
    const float nan = NAN;
    std::memcpy(block.bytes, &nan, 4);
    s->readSnapTable(block.bytes, sizeof block.bytes);
    EXPECT_EQ(s->getSnapPoints().size(), 15u) << "a position that is no number is dropped";
    // The count starts at byte 384, so 100 bytes cannot contain it. The read must also clear the
    // 15 points of the call before and not keep a stale table.
    s->readSnapTable(block.bytes, 100);
    EXPECT_TRUE(s->getSnapPoints().empty()) << "a block without room for the count has none";
}

TEST(Slider, DragScaleStepsAndTravelsThatEndAtOnce)
{
    struct ScaleCase {
        float usable;
        float range;
        float scale;
    };
    // The scale moves in steps and is not the plain ratio of range to usable pixels: a ratio of
    // 1.2 gives 1, 3.1 gives 2.5, 4 gives 5 and 0.99 gives 0.5. No usable travel, or NaN, gives 1;
    // a range that is zero, negative or infinite gives 0.
    const ScaleCase cases[] = {
        {100, 100, 1},    {100, 120, 1},      {100, 200, 2},   {100, 310, 2.5f}, {100, 400, 5},
        {100, 1000, 10},  {100, 2000, 20},    {100, 99, 0.5f}, {100, 50, 0.2f},  {100, 1, 0.005f},
        {0, 100, 1},      {-40, 100, 1},      {100, 0, 0},     {100, -5, 0},     {100, INFINITY, 0},
        {NAN, 100, 1},    {1e-30f, 1e30f, 0}, {1e30f, 1e-30f, 0},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.usable) + " / " + std::to_string(c.range));
        const float scale = AM_View_Slider::dragScaleFor(c.usable, c.range);
        EXPECT_TRUE(std::isfinite(scale));
        // An expected 0 has two meanings in the table. For a zero, negative or infinite range it
        // is the real result. For the last two rows it marks a ratio of 1e60 or 1e-60, which a
        // float can't hold, and the test asks just for a finite scale above 0.
        if (c.scale != 0 || c.range <= 0 || !std::isfinite(c.range)) {
            EXPECT_FLOAT_EQ(scale, c.scale);
        } else {
            EXPECT_GT(scale, 0.0f) << "extreme ratios still move";
        }
    }

    // Insets and a handle wider than the travel: usable <= 0 gives 1 and a drag ends.
    SliderRig rig;
    AM_View_Slider* s = rig.slider(kHorizontal, 0, 100, 50);
    s->leftInset = s->rightInset = 16;
    // The insets leave 103 - 32 = 71 pixels, and a handle of 200 makes the usable travel -129.
    rig.handle(s, 200, 24);
    EXPECT_FLOAT_EQ(s->dragScale(), 1.0f);
    const float press[2] = {30, 12};
    // The drag is 10 pixels to the right, so it adds 10 x 0.01 = 0.1. Shift also keeps the press
    // at x 30 from jumping, or the start value of 50 would be lost.
    SliderRig::gesture(s, press, {{40, 12}}, AM_InputModifier::SHIFT);
    EXPECT_FLOAT_EQ(s->getValue(), 50.1f) << "a fine drag, 0.01 per pixel";
    // Drawing has to return as well with a negative travel; there is nothing to compare.
    s->draw(rig.fixed);
}

TEST(Slider, WheelStepsAndReturnToZero)
{
    struct WheelCase {
        float maximum;
        int32_t modifiers;
        float step;
    };
    // Two notches up and one down leave one step, so the results are 0.51, 1.5 and 0.51. The 1.5
    // shows that a step of 1 is added to the value and does not round it.
    for (const WheelCase c :
         {WheelCase{1, 0, 0.01f}, WheelCase{10, 0, 1}, WheelCase{10, AM_InputModifier::SHIFT, 0.01f}}) {
        SCOPED_TRACE(c.maximum);
        SliderRig rig;
        AM_View_Slider* s = rig.slider(kVertical, 0, c.maximum, 0.5f);
        // The begin and end calls bracket the run. The three notches between them are recorded
        // together, and the fresh rig's undo history ends with a single step.
        s->beginWheelGesture();
        s->mouseWheel(1, c.modifiers);
        s->mouseWheel(1, c.modifiers);
        s->mouseWheel(-1, c.modifiers);
        s->endWheelGesture();
        EXPECT_NEAR(s->getValue(), 0.5f + c.step, 1e-5f);
        EXPECT_EQ(rig.viewMan.undoHistory.getStepCount(), 1) << "one undo step per wheel run";
    }

    SliderRig rig;
    AM_View_Slider* rtz = rig.slider(kVertical, 0, 10, 2);
    rtz->wantRTZ = true;
    rtz->mouseWheel(1, 0);
    EXPECT_FLOAT_EQ(rtz->getValue(), 2.0f) << "the wheel is ignored";
    const float press[2] = {12, 80};
    rtz->handlePress(press, 0);
    // 60 pixels up from the press, a relative drag, because 103 pixels are fewer than 100 x 10.
    // The value follows the pointer until the release.
    const float up[2] = {12, 20};
    rtz->handleDrag(up);
    EXPECT_GT(rtz->getValue(), 2.0f);
    rtz->handleRelease(up);
    EXPECT_FLOAT_EQ(rtz->getValue(), 2.0f) << "the release returns to the default";
}

TEST(Slider, IterativeClicksFollowThePreference)
{
    SliderRig rig;
    rig.bridge.formatter = [](int32_t, const void* v, char* out, size_t capacity) {
        // The value arrives as an untyped pointer to a float. It is cut to an int, so entry 1
        // reads "Item 1", and snprintf keeps the text within the caller's capacity.
        std::snprintf(out, capacity, "Item %d", static_cast<int>(*static_cast<const float*>(v)));
    };
    const std::string fiveEntries = rig.param(0, 4, 3, AM_ParamTypeInteger);
    const std::string twoEntries = rig.param(0, 1, 0, AM_ParamTypeInteger);
    AM_View_Slider* five = rig.bound(kVertical, fiveEntries);
    AM_View_Slider* two = rig.bound(kVertical, twoEntries);
    five->initPreferences();
    two->initPreferences();
    ASSERT_NE(rig.viewMan.findPreference("All", "Iterative Mode", 0), nullptr) << "declared with its default";
    // Near the top, where a jump would give the last entry: 101 / 103 x 4 is about 3.9, which
    // rounds to 4. So a result other than the maximum can come from a step alone.
    const float top[2] = {12, 2};

    rig.setPreference("All");
    EXPECT_EQ(five->getIterativeMode(), AM_View_Slider::ITERATE_ALL);
    std::vector<float> seen;
    // The list starts at its default 3 and goes to 4, 0 and 1. The first click would look the same
    // as a jump; the 0 and the 1 show that it steps.
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_FALSE(five->handlePress(top, 0)) << "a click starts no drag";
        five->handleRelease(top);
        seen.push_back(five->getValue());
    }
    EXPECT_EQ(seen, (std::vector<float>{4, 0, 1})) << "wraps from the last entry";
    EXPECT_STREQ(rig.viewMan.getViewSlot(0)->text, "Item 1") << "the value's name is shown";

    rig.setPreference("Only Buttons");
    // The value is 1 from the loop above. A step would give 2, so the 4 proves the jump.
    five->handlePress(top, 0);
    five->handleRelease(top);
    EXPECT_FLOAT_EQ(five->getValue(), 4.0f) << "a five-entry list jumps to the pointer instead";
    two->handlePress(top, 0);
    two->handleRelease(top);
    EXPECT_FLOAT_EQ(two->getValue(), 1.0f);
    // The first click reaches 1 by a step or by a jump. The second one returns to 0 with the
    // pointer still at the top, which a jump could not do.
    two->handlePress(top, 0);
    two->handleRelease(top);
    EXPECT_FLOAT_EQ(two->getValue(), 0.0f) << "a two-entry list steps";

    // A text that names no mode switches stepping off; the mode set before does not stay in force.
    rig.setPreference("sideways");
    EXPECT_EQ(two->getIterativeMode(), AM_View_Slider::ITERATE_OFF);
}

TEST(Slider, PagesOfTwoLinkedPanes)
{
    SliderRig rig;
    AM_View_Slider* s = rig.slider(kVertical, 0, 10, 0);
    std::vector<AM_View_Pane*> panes;
    for (int32_t layers : {4, 3}) {
        const float rect[4] = {100, 0, 100, 100};
        auto* pane = static_cast<AM_View_Pane*>(AM_View_Pane::create(&rig.viewMan, rect));
        rig.top->addChildControl(pane, AM_ViewControl::ALL_LAYERS, false);
        // A new pane already has one layer, so the loop starts at 1 and adds three or two more.
        for (int32_t i = 1; i < layers; ++i) {
            pane->createLayer();
        }
        s->paneLinkForEdit().attach(pane, -1);
        panes.push_back(pane);
    }
    // The pane with the fewest layers sets the limit: layers 0..3 and 0..2 share the pages 0..2.
    EXPECT_EQ(s->getPaneLink().maxPage, 2);
    struct PageCase {
        float value;
        int32_t page;
    };
    // The page is the value's share of the range times the last page, rounded: 2.4 / 10 x 2 = 0.48
    // gives 0, 2.5 gives 0.5 and rounds up to 1, 7.5 gives 1.5 and so 2. The last case goes back
    // from page 2 to 1, so turning down is covered too.
    for (const PageCase c : {PageCase{0, 0}, PageCase{2.4f, 0}, PageCase{2.5f, 1}, PageCase{7.5f, 2}, PageCase{10, 2},
                             PageCase{5, 1}}) {
        SCOPED_TRACE(c.value);
        s->setPortValue(0, &c.value);
        EXPECT_EQ(panes[0]->getCurrentLayer(), c.page);
        EXPECT_EQ(panes[1]->getCurrentLayer(), c.page);
    }

    // A linked pane that goes away (message 38) leaves its slot.
    s->handleMessage(panes[1], AM_ControlMessage::FORGET_CONTROL, 0, nullptr);
    EXPECT_EQ(s->getPaneLink().panes[1], nullptr);
    // The limit is worked out again from the pane that remains, whose four layers end at page 3.
    EXPECT_EQ(s->getPaneLink().maxPage, 3);
}

TEST(Slider, ValueBarOfABipolarRange)
{
    struct BarCase {
        const float* rect;
        float value;
        int inX, inY;   // inside the bar
        int outX, outY; // on the other side of the zero point
    };
    // Zero lies at the middle, 51.5. A value of 0.5 on the upright slider fills from there up to
    // about y 26, -0.5 fills down to about y 77, and -1 on the flat one fills from x 51.5 to the
    // left end.
    const BarCase cases[] = {
        {kVertical, 0.5f, 12, 40, 12, 60},  // from the middle up
        {kVertical, -0.5f, 12, 60, 12, 40}, // from the middle down
        {kHorizontal, -1, 20, 12, 60, 12},  // to the left end
    };
    for (const BarCase& c : cases) {
        SCOPED_TRACE(c.value);
        SliderRig rig;
        auto* bar = new AM_Colour(&rig.viewMan, "bar", 0xFF0000FF);
        rig.viewMan.addColour(bar);
        AM_View_Slider* s = rig.slider(c.rect, -1, 1, 0);
        s->setVertical(c.rect == kVertical);
        s->setColourSlot(bar, AM_View_Slider::COLOUR_VALUE);
        s->setPortValue(0, &c.value);
        // The square surface holds both directions. It starts as opaque black, so a red of 255 can
        // come from the bar alone.
        AM_OffscreenSurface surface(103, 103, 0x000000FF);
        s->draw(surface.context);
        EXPECT_EQ(AM_CairoTest::pixelOf(surface.context, c.inX, c.inY).red, 255);
        EXPECT_EQ(AM_CairoTest::pixelOf(surface.context, c.outX, c.outY).red, 0);
        EXPECT_EQ(AM_CairoTest::pixelOf(surface.context, 0, 0).red, 0) << "the border row stays clear";
    }
}

struct FakeAssigner : AM_Object, AM_ModAssignerLink {
    const AM_Colour* colours[2] = {};
    // The index is used as it comes, so a caller must ask for 0 or 1. A colour that was not set is
    // null.
    const AM_Colour* getBeamColour(int32_t which) const override { return colours[which]; }
    void addClient(AM_View_ModClient*) override {}
};

TEST(Slider, ModulationBarWithAnAssigner)
{
    SliderRig rig;
    const int32_t depth = rig.engine.addParameter("MM1", "Depth", "MM1 Depth", AM_ParamTypeReal, -100, 100, 50);
    AM_View_Slider* s = rig.slider(kVertical, 0, 100, 0);
    rig.handle(s, 24, 10);
    FakeAssigner assigner;
    auto* beam = new AM_Colour(&rig.viewMan, "beam", 0x00FF00FF);
    rig.viewMan.addColour(beam);
    assigner.colours[0] = beam;
    assigner.colours[1] = beam;
    // The message carries the index of the slider's own value parameter and, as data, the depth
    // parameter's record; the sender supplies the beam colours. Without it the slider has no
    // modulation record and the checks below have nothing to look at.
    s->handleMessage(&assigner, 29, s->getPortParameter(0)->index, const_cast<ParamDef*>(rig.find("MM1", "Depth")));
    ASSERT_NE(s->getModRecord(), nullptr);
    AM_OffscreenSurface surface(24, 103, 0x000000FF);
    s->drawOverlay(surface.context);
    EXPECT_FLOAT_EQ(s->getLastModDepth(), 50.0f);
    // The handle sits at the bottom (93..103); the line rises 50 % of 93 from its centre 98.
    EXPECT_EQ(AM_CairoTest::pixelOf(surface.context, 12, 75).green, 255);
    // 50 % of 93 is 46.5, so the line ends at y 51.5; y 75 is on it and y 45 is above it.
    EXPECT_EQ(AM_CairoTest::pixelOf(surface.context, 12, 45).green, 0);
    EXPECT_EQ(AM_CairoTest::pixelOf(surface.context, 4, 75).green, 0) << "a line, not a bar";

    // The depth is written straight into the engine, and the next overlay has to pick it up. The
    // second surface is needed because the first still holds the green line.
    rig.engine.values[static_cast<size_t>(depth)] = 0;
    AM_OffscreenSurface none(24, 103, 0x000000FF);
    s->drawOverlay(none.context);
    EXPECT_EQ(AM_CairoTest::pixelOf(none.context, 12, 75).green, 0) << "no depth, no line";

    // The depth drag on the matrix spot moves the depth, not the value.
    const float spot[2] = {24 * 0.9f, 103 * 0.1f};
    // The spot is at 21.6, 10.3, and the drag goes up 10 pixels. The depth was 0, so it ends at
    // 10, one unit per pixel.
    SliderRig::gesture(s, spot, {{spot[0], spot[1] - 10}});
    EXPECT_FLOAT_EQ(rig.engine.values[static_cast<size_t>(depth)], 10.0f);
    EXPECT_FLOAT_EQ(s->getValue(), 0.0f);
}

TEST(Slider, ScriptLinesRoundTrip)
{
    SliderRig rig;
    const std::string first = rig.param(0, 1, 0);
    const std::string second = rig.param(0, 1, 0);
    AM_View_Slider* s = rig.bound(kHorizontal, first);
    s->setName("Fader");
    std::vector<AM_View_Pane*> panes;
    for (int32_t i = 0; i < 8; ++i) {
        const float rect[4] = {100, 0, 50, 50};
        auto* pane = static_cast<AM_View_Pane*>(AM_View_Pane::create(&rig.viewMan, rect));
        rig.top->addChildControl(pane, AM_ViewControl::ALL_LAYERS, false);
        pane->setName(("Page" + std::to_string(i)).c_str());
        pane->createLayer();
        panes.push_back(pane);
    }
    s->readLayoutProperty("direction", 0, "horizontal");
    s->readLayoutProperty("order", 0, "upsideDown");
    for (int32_t i = 0; i < 8; ++i) {
        // The panes go in backwards, Page7 in slot 0 and Page0 in slot 7. If slot and pane number
        // were the same, a mix-up of the two would not show.
        s->readLayoutProperty("clientpane", i, ("Page" + std::to_string(7 - i)).c_str());
    }
    // The slots end at 7, so this ninth line must leave no trace; the search for id 8 in the
    // script below checks that.
    s->readLayoutProperty("clientpane", 8, "Page0");
    EXPECT_FALSE(s->isVertical());
    EXPECT_TRUE(s->isUpsideDown());
    s->wantRTZ = true;
    const std::string script = AM_ControlRig::scriptOf(s);
    EXPECT_NE(script.find("name='direction' id='0' value='horizontal'"), std::string::npos) << script;
    EXPECT_NE(script.find("name='order' id='0' value='upsideDown'"), std::string::npos);
    EXPECT_NE(script.find("name='wantRTZ' id='0' value='YES'"), std::string::npos);
    for (int32_t i = 0; i < 8; ++i) {
        const std::string line =
            "name='clientpane' id='" + std::to_string(i) + "' value='Page" + std::to_string(7 - i) + "'";
        EXPECT_NE(script.find(line), std::string::npos) << line;
    }
    EXPECT_EQ(script.find("id='8'"), std::string::npos);

    // Read back into another slider, the lines come out the same.
    AM_View_Slider* again = rig.bound(kVertical, second);
    again->readLayoutProperty("direction", 0, "horizontal");
    again->readLayoutProperty("order", 0, "upsideDown");
    for (int32_t i = 0; i < 8; ++i) {
        again->readLayoutProperty("clientpane", i, ("Page" + std::to_string(7 - i)).c_str());
    }
    // This gathers the direction, order and clientpane lines of one control. The marker with the
    // control's name is cut off, so the lines of two sliders can be compared; other lines are left
    // out because the sliders differ in them, as in wantRTZ. substr clamps its length, so a last
    // line without a newline works too.
    auto ownLines = [](const std::string& text, const char* controlName) {
        std::string kept;
        const std::string marker = std::string("PROPERTY control='") + controlName + "' name='";
        for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
            const std::string line = text.substr(at + marker.size(), text.find('\n', at) - at - marker.size());
            if (line.rfind("direction", 0) == 0 || line.rfind("order", 0) == 0 || line.rfind("clientpane", 0) == 0) {
                kept += line + "\n";
            }
        }
        return kept;
    };
    EXPECT_EQ(ownLines(AM_ControlRig::scriptOf(again), again->getName()), ownLines(script, "Fader"));
}

TEST(Slider, BadInsetsAndValuesAreHeldOrRefused)
{
    SliderRig rig;
    AM_LogCapture log;
    const std::string wide = rig.param(0, 100, 40);
    const std::string none = rig.param(5, 5, 5);
    AM_View_Slider* s = rig.bound(kVertical, wide);
    // 40 is above the largest inset, 16, and is held there, as -3 below is held to 0.
    s->readLayoutProperty("leftInset", 0, "40");
    EXPECT_FLOAT_EQ(s->leftInset, 16.0f);
    EXPECT_FALSE(log.take().empty()) << "held with a logged line";
    s->readLayoutProperty("topInset", 0, "-3");
    EXPECT_FLOAT_EQ(s->topInset, 0.0f);
    s->readLayoutProperty("bottomInset", 0, "junk");
    EXPECT_FLOAT_EQ(s->bottomInset, 0.0f) << "a malformed value keeps the default";
    s->readLayoutProperty("clientpane", 0, "Nowhere");
    EXPECT_NE(log.take().find("Nowhere"), std::string::npos);

    // The number of bridge updates is taken before the NaN. An equal number afterwards shows that
    // the value was dropped and not replaced by some other number.
    const size_t writes = rig.bridge.callsOf("update").size();
    const float bad = NAN;
    s->setPortValue(0, &bad);
    EXPECT_EQ(rig.bridge.callsOf("update").size(), writes) << "NaN never reaches the bridge";
    const float high = 500;
    s->setPortValue(0, &high);
    EXPECT_FLOAT_EQ(rig.bridge.callsOf("update").back().value, 100.0f) << "held to the range";

    // A zero range divides by 1 everywhere.
    AM_View_Slider* flat = rig.bound(kHorizontal, none);
    rig.handle(flat, 10, 24);
    flat->setColourSlot(rig.viewMan.findColour("white"), AM_View_Slider::COLOUR_VALUE);
    EXPECT_TRUE(std::isfinite(flat->normalizedValue()));
    const float at[2] = {50, 12};
    // With 5 as minimum and maximum, neither the jump of the press nor the drag of 10 pixels can
    // move the value, and no division may produce a NaN.
    SliderRig::gesture(flat, at, {{60, 12}});
    flat->draw(rig.fixed);
    EXPECT_FLOAT_EQ(flat->getValue(), 5.0f);

    // Double-click resets with its own undo step.
    const float press[2] = {12, 50};
    // The value is 100 from the write above, so the reset to the default of 40 is a real change
    // and has something to record.
    s->handleDoubleClick(press, 0);
    EXPECT_FLOAT_EQ(s->getValue(), 40.0f);
    const AM_UndoObject* last = rig.viewMan.undoHistory.getStep(rig.viewMan.undoHistory.getStepCount() - 1);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(std::string(last->getName()), "Change Parameter");
}

TEST(Slider, FeedbackIsPolledAndEditorMenuToggles)
{
    SliderRig rig;
    const int32_t meter = rig.engine.addParameter("Mix", "Out", "Mix Out", AM_ParamTypeMeter, 0, 1, 0);
    AM_View_Slider* s = rig.slider(kVertical, 0, 1, 0);
    s->connectParameter(AM_View_Slider::PORT_FEEDBACK, rig.find("Mix", "Out"));
    EXPECT_TRUE(s->needsTimer());
    s->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
    rig.engine.values[static_cast<size_t>(meter)] = 0.75f;
    const int32_t before = rig.viewMan.invalidations;
    // The new engine value is noticed by polling: the tick reads the port, keeps 0.75 and asks for
    // a redraw. The later ticks find the same value and ask for none.
    AM_ControlRig::tick(s);
    EXPECT_FLOAT_EQ(s->getFeedbackValue(), 0.75f);
    EXPECT_GT(rig.viewMan.invalidations, before);
    const int32_t after = rig.viewMan.invalidations;
    AM_ControlRig::tick(s, 3);
    EXPECT_EQ(rig.viewMan.invalidations, after) << "redrawn only on a change";

    const float at[2] = {12, 12};
    s->setEditMode(true);
    s->buildEditMenu(at, true);
    const int32_t vertical = rig.viewMan.findMenuEntry("vertical");
    ASSERT_NE(vertical, -1);
    EXPECT_NE(rig.viewMan.findMenuEntry("Attach Pane"), -1);
    // The entry works as a switch. The slider was upright, so choosing it lays the slider flat.
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(vertical));
    EXPECT_FALSE(s->isVertical());

    // "Value To String" shares tag 16 with the pane items: told by its data.
    s->buildEditMenu(at, true);
    ASSERT_NE(s->getPort(AM_View_Slider::PORT_VALUE)->formatter, nullptr) << "generic given before the list";
    const int32_t percent = rig.viewMan.findMenuEntry("percent");
    ASSERT_NE(percent, -1);
    // The command must reach the formatter list and not the pane items, and the port then holds
    // the formatter of that name in place of the generic one.
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(percent));
    EXPECT_STREQ(s->getPort(AM_View_Slider::PORT_VALUE)->formatter->getName(), "percent");
}

} // namespace
