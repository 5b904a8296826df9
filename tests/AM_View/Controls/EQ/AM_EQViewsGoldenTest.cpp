// The four EQ views drawn through the cairo back end at scale 1 and 2 with a
// test skin of their own (solid colours, handle images written by the test,
// the default face for the numbers and the label), compared with golden
// images under tests/data/controls/y2 (small differences pass;
// AM_UPDATE_GOLDEN=1 rewrites them for review).

#include "AM_View/Controls/EQ/AM_EqViewsRig.h"

#include "graphics/linux/AM_CairoTestSupport.h"
#include "graphics/linux/AM_Cairo_Context.h"
#include "graphics/linux/AM_Cairo_Graphic.h"
#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each test, and each pass of the band-count loop, builds a rig of its own, so no colour, image or
// port value carries over from one golden image to the next.
struct GoldenRig : AM_EqViewsRig {
    std::string folder = AM_Test::makeTempDir("eq_skin");

    // Names the colour after its slot index, "c7" for slot 7, and then puts it into that slot.
    // Colours are written 0xRRGGBBAA, with the alpha in the low byte.
    void slot(AM_ViewControl* view, int32_t index, uint32_t rgba)
    {
        view->setColourSlot(colour(("c" + std::to_string(index)).c_str(), rgba), index);
    }
    /// A handle image written here: a filled square with a lighter edge.
    AM_Graphic* image(const char* name, int width, int height, uint32_t rgba)
    {
        // The PNG is written before the graphic is built from its path. The graphic is created
        // with a plain new and handed to the view manager; nothing here deletes it.
        const std::string file = std::string(name) + ".png";
        AM_CairoTest::writePng(folder + "/" + file, width, height, rgba, 0xFFFFFFFF);
        auto* made = new AM_Cairo_Graphic(&viewMan, folder + "/" + file, file.c_str(), 0);
        viewMan.addGraphic(made);
        return made;
    }
    // Draws the same view on a surface of 221x117 pixels and then on one of 442x234. Because the
    // context is scaled, the fill and the view use unscaled coordinates both times. State set on
    // the view beforehand, such as a hovered handle, has to hold through both draws.
    void expectGolden(AM_ViewControl* view, const std::string& name)
    {
        for (const float scale : {1.0f, 2.0f}) {
            SCOPED_TRACE(scale);
            AM_Cairo_Context context;
            AM_CairoTest::makeOwn(context, static_cast<int>(221 * scale), static_cast<int>(117 * scale));
            context.setScale(scale);
            // An opaque ground comes first, so the translucent band fills blend with a known
            // colour instead of with whatever the new surface holds.
            context.setColourRGBA32(0x181818FF);
            context.fillRect(Rect{0, 0, 221, 117});
            view->draw(context);
            // The scale ends up in the image name: "generic" is compared with "generic_x1" and
            // then with "generic_x2".
            AM_CairoTest::expectMatchesGoldenIn(context.getOwnSurface(), "controls/y2",
                                                name + (scale > 1 ? "_x2" : "_x1"));
        }
    }
};

TEST(EqViewsGolden, GenericView)
{
    GoldenRig rig;
    rig.connect();
    auto* view = rig.make<AM_View_GenericEQ_View>("GenericEQ_View");
    using V = AM_View_GenericEQ_View;
    rig.slot(view, V::COLOUR_BACKGROUND, 0x202830FF);
    rig.slot(view, V::COLOUR_BORDER, 0x607080FF);
    rig.slot(view, V::COLOUR_VALUE, 0xF0F0F0FF);
    rig.slot(view, V::COLOUR_METER, 0x80C0FFFF);
    rig.slot(view, V::COLOUR_HANDLE_OUTLINE, 0xFFFFFFFF);
    rig.slot(view, V::COLOUR_HANDLE_TEXT, 0x101010FF);
    rig.slot(view, V::COLOUR_NEUTRAL_LINE, 0x909090FF);
    rig.slot(view, V::COLOUR_GAIN_HANDLE, 0xFFC040FF);
    const uint32_t bandColours[6] = {0xFF6060FF, 0x60FF60FF, 0x6080FFFF, 0xFFFF60FF, 0xFF60FFFF, 0x60FFFFFF};
    for (int32_t k = 0; k < 6; ++k) {
        rig.slot(view, V::COLOUR_HANDLE + k, bandColours[k]);
        // Keeps red, green and blue and swaps the alpha for 0x40: 0xFF6060FF becomes 0xFF606040.
        // Outline and fill then share a hue, while overlapping fills stay visible.
        rig.slot(view, V::COLOUR_FILL + k, (bandColours[k] & 0xFFFFFF00u) | 0x40u);
        rig.slot(view, V::COLOUR_OUTLINE + k, bandColours[k]);
    }
    const float freqs[6] = {15, 30, 45, 60, 75, 88};
    // Boosts, cuts and one band at exactly 0, so the image covers curves on both sides of the
    // neutral line and a flat one.
    const float gains[6] = {6, -8, 10, 0, -5, 9};
    for (int32_t k = 0; k < 6; ++k) {
        view->parameterValueChanged(V::PORT_FREQ + k, &freqs[k]);
        view->parameterValueChanged(V::PORT_GAIN + k, &gains[k]);
    }
    const float q = 40;
    // Just the third band gets a Q value; the others keep the one the view starts with.
    view->parameterValueChanged(V::PORT_Q + 2, &q);
    const float out = 6;
    view->parameterValueChanged(V::PORT_OUTPUT_GAIN, &out);
    rig.expectGolden(view, "generic");
}

TEST(EqViewsGolden, FourAndSixBandViews)
{
    for (const bool six : {false, true}) {
        GoldenRig rig;
        rig.connect();
        auto* view = rig.make<AM_View_FixedEQ>(six ? "EQ6_View" : "EQView");
        // The port numbers below follow from the band count. With 4 bands the gains are ports 4 to
        // 7 and the output gain is 12; with 6 bands they are 6 to 11 and 18.
        const int32_t bands = view->getBandCount();
        rig.slot(view, AM_View_FixedEQ::COLOUR_BACKGROUND, 0x283020FF);
        rig.slot(view, AM_View_FixedEQ::COLOUR_BORDER, 0x708060FF);
        rig.slot(view, AM_View_FixedEQ::COLOUR_VALUE, 0xF0F0E0FF);
        rig.slot(view, AM_View_FixedEQ::COLOUR_METER, 0xFF9040FF);
        for (int32_t k = 0; k < bands; ++k) {
            // Graphic slots 1 to bands take the band handles and the next one takes the gain
            // handle. The sum changes the red byte alone, 0x40 for the first handle up to 0xE0 for
            // the sixth, so a handle drawn in the wrong place shows.
            view->setGraphicSlot(rig.image(("handle" + std::to_string(k)).c_str(), 10, 10,
                                           0x4060C0FF + static_cast<uint32_t>(k) * 0x20000000u),
                                 1 + k);
            const float gain = k % 2 ? -6.0f : 8.0f;
            view->parameterValueChanged(bands + k, &gain);
        }
        view->setGraphicSlot(rig.image("gain", 14, 8, 0xE0E040FF), 1 + bands);
        const float out = 10;
        view->parameterValueChanged(3 * bands, &out);
        rig.expectGolden(view, six ? "six_band" : "four_band");
    }
}

TEST(EqViewsGolden, SplineView)
{
    GoldenRig rig;
    rig.connect();
    auto* view = rig.make<AM_View_SplineEQ>("SplineEQ_View");
    using S = AM_View_SplineEQ;
    rig.slot(view, S::COLOUR_ZERO_LINE, 0x808080FF);
    rig.slot(view, S::COLOUR_MIXED, 0xFFFFFFFF);
    const uint32_t bandColours[4] = {0xFF7050FF, 0x50FF70FF, 0x5090FFFF, 0xF0D050FF};
    for (int32_t k = 0; k < 4; ++k) {
        rig.slot(view, S::COLOUR_HANDLE + k, bandColours[k]);
        rig.slot(view, S::COLOUR_CURVE + k, bandColours[k]);
        rig.slot(view, S::COLOUR_FILL + k, (bandColours[k] & 0xFFFFFF00u) | 0x30u);
        // The hovered slots are white and their fill has more alpha (0x50 against 0x30), so the
        // hovered band differs clearly from the other three.
        rig.slot(view, S::COLOUR_HOVERED_HANDLE + k, 0xFFFFFFFF);
        rig.slot(view, S::COLOUR_HOVERED_CURVE + k, 0xFFFFFFFF);
        rig.slot(view, S::COLOUR_HOVERED_FILL + k, 0xFFFFFF50);
    }
    const float pitches[4] = {14, 40, 64, 92};
    const float gains[4] = {5, -7, 9, -4};
    for (int32_t k = 0; k < 4; ++k) {
        view->parameterValueChanged(S::PORT_FREQ + k, &pitches[k]);
        view->parameterValueChanged(S::PORT_GAIN + k, &gains[k]);
    }
    const float q = 70;
    view->parameterValueChanged(S::PORT_Q + 2, &q);
    // The view is drawn once before its handle positions are read, so the mouse is moved to where
    // a drawn handle lies. This surface is not compared with anything.
    AM_Cairo_Context scratch;
    AM_CairoTest::makeOwn(scratch, 221, 117);
    view->draw(scratch);
    const Point h = view->getHandlePositions()[2];
    const float at[2] = {h.x, h.y};
    view->mouseMovedInside(at, at);
    // An assertion rather than an expectation: if the hover misses, the test ends here and no
    // golden image is compared or rewritten without it.
    ASSERT_EQ(view->getHoverIndex(), 2);
    rig.expectGolden(view, "spline");
}

} // namespace
