// The knob family drawn: the frame values and pointer placement its graphics
// get (recorded by test graphics), and the modulation ring through the cairo
// back end compared with golden images under tests/data/controls/c2 (small
// differences pass; AM_UPDATE_GOLDEN=1 rewrites them for review).

#include "AM_View/Controls/Knobs/AM_View_Knob.h"
#include "AM_View/Controls/Knobs/AM_View_KnobInt.h"

#include "AM_View/support/AM_ControlRig.h"
#include "AM_View/support/AM_FakeGraphics.h"

#include "AudioModulesFrame/AM_ParamDef.h"
#include "graphics/AM_Colour.h"
#include "graphics/linux/AM_CairoTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Checks how knobs and rotary switches draw, first by what they ask of their graphics and then by
// the pixels of the modulation ring. Three test shapes sit in the graphic slots and record the
// value and rectangle of each draw, so a test sets a value, draws, and reads the records. The
// records add up until clear() empties them, which has to happen before a new draw is read at
// index 0. The ring tests bypass the shapes and draw straight onto cairo surfaces that are
// compared with stored images.
struct DrawRig : AM_ControlRig {
    // The base class is built before these initialisers run, so viewMan already exists when its
    // address is taken here.
    AM_TestShape* background = new AM_TestShape(&viewMan, 0, "Back");
    AM_TestShape* foreground = new AM_TestShape(&viewMan, 0, "Fore");
    AM_TestShape* pointer = new AM_TestShape(&viewMan, 0, "Pointer");
    AM_View_Knob* knob = nullptr;

    DrawRig()
    {
        addType("Knob", &AM_View_Knob::create, 48, 48);
        addType("Rotary Switch", &AM_View_KnobInt::create, 28, 28);
        viewMan.addGraphic(background);
        viewMan.addGraphic(foreground);
        viewMan.addGraphic(pointer);
        engine.addParameter("Osc", "Level", "Osc Level", AM_ParamTypeReal, 0, 100, 0);
        engine.addParameter("Osc", "Wave", "Osc Wave", AM_ParamTypeInteger, 0, 10, 0);
        connect();
        const float rect[4] = {0, 0, 48, 48};
        knob = make<AM_View_Knob>("Knob", rect);
        knob->connectParameter(0, find("Osc", "Level"));
        knob->setGraphicSlot(background, AM_View_Knob::GRAPHIC_BACKGROUND);
        knob->setGraphicSlot(foreground, AM_View_Knob::GRAPHIC_FOREGROUND);
        knob->setGraphicSlot(pointer, AM_View_Knob::GRAPHIC_POINTER);
    }

    // The port value is set last, so it decides what the next draw shows. The click before it has
    // no movement between press and release.
    void setValue(float v)
    {
        const float press[2] = {24, 24};
        knob->handlePress(press, 0);
        knob->handleRelease(press);
        knob->setPortValue(0, &v);
    }

    void clear()
    {
        background->draws.clear();
        foreground->draws.clear();
        pointer->draws.clear();
    }
};

TEST(KnobDrawing, FrameValuesAndPointerPlacement)
{
    DrawRig rig;
    struct FrameCase {
        float value;
        float frame;
        float pointerX; // centre of the pointer square
        float pointerY;
    };
    // radius 50 x 48 x 0.005 = 12 from the centre (24, 24); the pointer turns
    // 300 degrees from 150 left of the top to 150 right of it.
    const float radius = 12.0f;
    // 150 degrees in radians, with sine 0.5 and cosine about -0.866. Value 0 therefore puts the
    // pointer at x = 24 - 6 = 18 and y = 24 + 10.39 = 34.39, low on the left, since y grows
    // downwards; value 100 mirrors it to x = 30.
    const float quarter = 150.0f / 180.0f * 3.14159265f;
    const FrameCase cases[] = {
        {0, 0, 24 - std::sin(quarter) * radius, 24 - std::cos(quarter) * radius},
        {50, 0.5f, 24, 12},
        {100, 1, 24 + std::sin(quarter) * radius, 24 - std::cos(quarter) * radius},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.value);
        // Without this the second pass would find two draws in the lists and fail the size checks.
        rig.clear();
        rig.setValue(c.value);
        rig.knob->draw(rig.fixed);
        ASSERT_EQ(rig.foreground->draws.size(), 1u);
        EXPECT_EQ(rig.foreground->draws[0].value, c.frame);
        ASSERT_EQ(rig.background->draws.size(), 1u);
        EXPECT_EQ(rig.background->draws[0].value, 1.0f) << "backgroundNeedsValue is off";
        ASSERT_EQ(rig.pointer->draws.size(), 1u);
        const Rect r = rig.pointer->draws[0].rect;
        // The recorded rectangle starts at its corner, so half its size is added to get the centre
        // that the table lists.
        EXPECT_NEAR(r.x + r.width / 2, c.pointerX, 0.01f);
        EXPECT_NEAR(r.y + r.height / 2, c.pointerY, 0.01f);
        EXPECT_FLOAT_EQ(r.width, 4.8f) << "pointerSize 10 % of 48";
    }

    // Without rotation the pointer is handled like a framed graphic: it covers the knob's full
    // rectangle and gets 25 / 100 = 0.25 as its value. The background now gets the same 0.25 in
    // place of the fixed 1.
    rig.knob->pointerNeedsRotation = false;
    rig.knob->backgroundNeedsValue = true;
    rig.clear();
    rig.setValue(25);
    rig.knob->draw(rig.fixed);
    EXPECT_FLOAT_EQ(rig.pointer->draws[0].value, 0.25f);
    EXPECT_FLOAT_EQ(rig.pointer->draws[0].rect.width, 48.0f) << "over the whole knob";
    EXPECT_FLOAT_EQ(rig.background->draws[0].value, 0.25f);
}

TEST(KnobDrawing, RotarySwitchFramesBetweenItsAngleValues)
{
    DrawRig rig;
    auto* rotary = rig.make<AM_View_KnobInt>("Rotary Switch");
    rotary->connectParameter(0, rig.find("Osc", "Wave"));
    // The rig's own knob shares these shapes, but only the rotary switch is drawn here, so one
    // record is expected.
    rotary->setGraphicSlot(rig.foreground, AM_View_KnobInt::GRAPHIC_FOREGROUND);
    rotary->setGraphicSlot(rig.pointer, AM_View_KnobInt::GRAPHIC_POINTER);
    // Value 5 of 0..10 lies halfway between 10 and 90, which is 50 of 100 and so frame 0.5.
    rotary->angleValue1 = 10;
    rotary->angleValueN = 90;
    const float v = 5;
    rotary->setPortValue(0, &v);
    rotary->draw(rig.fixed);
    ASSERT_EQ(rig.foreground->draws.size(), 1u);
    EXPECT_FLOAT_EQ(rig.foreground->draws[0].value, 0.5f);
    EXPECT_FLOAT_EQ(rig.pointer->draws[0].value, 0.5f);
}

TEST(KnobDrawing, ModulationRingsMatchTheirGoldens)
{
    DrawRig rig;
    auto* beam = new AM_Colour(&rig.viewMan, "beam", 0xE06020FF);
    auto* glow = new AM_Colour(&rig.viewMan, "glow", 0xFFF0C0FF);
    rig.viewMan.addColour(beam);
    rig.viewMan.addColour(glow);
    // Holds three 48-wide knobs side by side: they start at x = 4, 58 and 112, and the last one
    // ends at 160, the surface's edge.
    AM_OffscreenSurface surface(160, 64, 0x202020FF);
    surface.context.setClipRect(Rect{0, 0, 160, 64});
    struct RingCase {
        float x;
        float value;
        float depth;
    };
    // The cases cover a full upward depth from the bottom, a negative depth from the middle, and
    // 80 with depth 60, whose sum of 140 lies above the parameter's top of 100.
    for (const RingCase c : {RingCase{0, 0, 100}, RingCase{54, 50, -30}, RingCase{108, 80, 60}}) {
        const float rect[4] = {c.x + 4, 8, 48, 48};
        auto* knob = rig.make<AM_View_Knob>("Knob", rect);
        knob->connectParameter(0, rig.find("Osc", "Level"));
        const float press[2] = {rect[0] + 24, 32};
        knob->handlePress(press, 0);
        knob->handleRelease(press);
        knob->setPortValue(0, &c.value);
        // Only the ring is drawn; the knob's own draw is not called and these knobs get no
        // graphics.
        knob->drawModulationRing(surface.context, c.depth, beam, glow);
    }
    // Compared once after the loop, so one image covers all three rings.
    AM_CairoTest::expectMatchesGolden(surface.context.getOwnSurface(), "../../controls/c2/rings");

    // A 300-wide knob's ring is drawn whole (its points pass the old 200).
    AM_OffscreenSurface wide(320, 320, 0x202020FF);
    wide.context.setClipRect(Rect{0, 0, 320, 320});
    // 300 wide on a 320 surface leaves 10 pixels on each side.
    const float big[4] = {10, 10, 300, 300};
    auto* knob = rig.make<AM_View_Knob>("Knob", big);
    knob->connectParameter(0, rig.find("Osc", "Level"));
    const float zero = 0;
    knob->setPortValue(0, &zero);
    // Value 0 with depth 100 spans the whole 0..100 range.
    knob->drawModulationRing(wide.context, 100, beam, glow);
    AM_CairoTest::expectMatchesGolden(wide.context.getOwnSurface(), "../../controls/c2/ring-wide");
}

} // namespace
