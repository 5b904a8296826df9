// The spline wave editor's drawing: the order of its calls and their
// colours (skin slots, the view manager's "green" and "orange", the
// defaults), a plot far wider than the polyline buffer at scale 1 and 2
// drawn whole, and golden images at scale 1 and 2 of a wave with a
// selection and its handles.

#include "AM_View/Controls/Splines/AM_SplineWaveRig.h"

#include "graphics/linux/AM_CairoTestSupport.h"
#include "graphics/linux/AM_Cairo_Context.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Segment = SplineWaveSegment;
using Rig = AM_SplineWaveRig;

constexpr uint32_t kBlack = 0x000000ff;
constexpr uint32_t kGreen = 0x00ff00ff;
constexpr uint32_t kDot = 0x30c060ff;
constexpr uint32_t kOrange = 0xff8800ff;

TEST(SplineWaveDraw, CurveThenHandlesAndPointsInTheirColours)
{
    Rig rig;
    rig.colour("green", kDot);
    rig.colour("orange", kOrange);
    rig.press(Rig::screen(2, 0));
    AM_SplineWaveContext context;
    rig.e->draw(context);
    // Four curve polylines in the default black, at the line width.
    ASSERT_EQ(context.polylines.size(), 4u + 8u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(context.polylines[i].rgba, kBlack);
        EXPECT_EQ(context.polylines[i].width, 3.0f);
        EXPECT_FLOAT_EQ(context.polylines[i].points.front().x, 10.0f + 64.0f * static_cast<float>(i));
        EXPECT_FLOAT_EQ(context.polylines[i].points.back().x, 74.0f + 64.0f * static_cast<float>(i));
    }
    // Handle lines at half width; the first in the default dot green, each
    // later one in the colour of the point drawn before it.
    EXPECT_EQ(context.polylines[4].width, 1.5f);
    EXPECT_EQ(context.polylines[4].rgba, kGreen);
    EXPECT_EQ(context.polylines[8].rgba, kDot) << "after point 1";
    EXPECT_EQ(context.polylines[10].rgba, kOrange) << "after the selected point 2";
    // Rings at the handles, discs at the five points.
    std::vector<uint32_t> discs;
    int32_t rings = 0;
    for (const auto& c : context.circles) {
        EXPECT_EQ(c.radius, 4.0f);
        if (c.width == 0.0f) {
            discs.push_back(c.rgba);
        } else {
            ++rings;
            EXPECT_EQ(c.width, 1.0f);
        }
    }
    EXPECT_EQ(rings, 8);
    EXPECT_EQ(discs, (std::vector<uint32_t>{kDot, kDot, kOrange, kDot, kDot}));
    EXPECT_FLOAT_EQ(context.circles.back().centre.x, 266.0f) << "the wave's end point last";

    // Skin colours win: "Line" for the curve, "Dot" and "DotSelect" for points.
    rig.e->setColourSlot(rig.colour("line", 0x112233ff), AM_SplineWaveEditor::COLOUR_LINE);
    rig.e->setColourSlot(rig.colour("sel", 0x445566ff), AM_SplineWaveEditor::COLOUR_DOT_SELECT);
    AM_SplineWaveContext skinned;
    rig.e->draw(skinned);
    EXPECT_EQ(skinned.polylines[0].rgba, 0x112233ffu);
    EXPECT_EQ(skinned.polylines[10].rgba, 0x445566ffu);
}

TEST(SplineWaveDraw, WithoutTheNamedColoursPointsGetNoColour)
{
    // No "green" or "orange" at the view manager: the points are drawn with
    // no colour (opaque black in the drawing layer), the curve in black.
    Rig rig;
    AM_SplineWaveContext context;
    rig.e->draw(context);
    ASSERT_FALSE(context.circles.empty());
    EXPECT_EQ(context.polylines.front().rgba, kBlack);
    for (const auto& c : context.circles) {
        if (c.width == 0.0f) {
            EXPECT_EQ(c.rgba, 0u) << "the recording context's mark of no colour";
        }
    }
}

TEST(SplineWaveDraw, APlotWiderThanTheBufferIsDrawnWholeAtEveryScale)
{
    for (const bool oneSegment : {false, true}) {
        for (const float scale : {1.0f, 2.0f}) {
            SCOPED_TRACE(std::string(oneSegment ? "one segment" : "four segments") + " at scale " +
                         std::to_string(static_cast<int>(scale)));
            Rig rig(3020.0f, 104.0f);
            if (oneSegment) {
                for (int32_t i = 0; i < 4; ++i) {
                    rig.seg(i).selection = Segment::START_SELECTED | Segment::END_SELECTED;
                }
                AM_MenuEntry del;
                del.tag = AM_SplineWaveEditor::COMMAND_DELETE_SELECTED;
                const float at[2] = {0, 0};
                rig.e->handleMenuCommand(at, 0, 1, del);
                ASSERT_EQ(rig.count(), 1);
            }
            AM_SplineWaveContext context;
            context.setScale(scale);
            rig.e->draw(context);
            const size_t curves = oneSegment ? 1 : 4;
            ASSERT_GE(context.polylines.size(), curves);
            float reached = 10.0f;
            for (size_t i = 0; i < curves; ++i) {
                const std::vector<Point>& p = context.polylines[i].points;
                ASSERT_LE(p.size(), static_cast<size_t>(AM_SplineWaveEditor::CURVE_POINTS));
                EXPECT_FLOAT_EQ(p.front().x, reached) << "each curve starts where the last ended";
                for (size_t k = 1; k < p.size(); ++k) {
                    ASSERT_LE(p[k].x - p[k - 1].x, 2.01f) << "no gap at " << k;
                    ASSERT_TRUE(std::isfinite(p[k].y));
                }
                reached = p.back().x;
            }
            EXPECT_FLOAT_EQ(reached, 3010.0f) << "to the plot's right edge";
        }
    }
}

template <typename Draw>
void expectGolden(const std::string& name, int width, int height, float scale, Draw draw)
{
    SCOPED_TRACE(name);
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width * scale), static_cast<int>(height * scale));
    {
        AM_Cairo_Context context(surface);
        context.setScale(scale);
        draw(context);
    }
    AM_CairoTest::expectMatchesGoldenIn(surface, "controls/t5", name);
    cairo_surface_destroy(surface);
}

TEST(SplineWaveGolden, WaveWithASelectionAndItsHandles)
{
    for (const float scale : {1.0f, 2.0f}) {
        Rig rig;
        rig.e->setColourSlot(rig.colour("back", 0x101418ff), AM_SplineWaveEditor::COLOUR_BACKGROUND);
        rig.e->setColourSlot(rig.colour("edge", 0x485058ff), AM_SplineWaveEditor::COLOUR_BORDER);
        rig.e->setColourSlot(rig.colour("line", 0x40d070ff), AM_SplineWaveEditor::COLOUR_LINE);
        rig.e->setColourSlot(rig.colour("dot", 0x60a0f0ff), AM_SplineWaveEditor::COLOUR_DOT);
        rig.e->setColourSlot(rig.colour("dotSel", 0xffa030ff), AM_SplineWaveEditor::COLOUR_DOT_SELECT);
        // Point 2 selected and raised; one handle bent out.
        rig.press(Rig::screen(2, 0));
        rig.pressDrag(Rig::screen(2, 0), Rig::screen(2.4f, 0.5f));
        rig.seg(0).p2 = {0.8f, 0.3f};
        expectGolden("splinewave_x" + std::to_string(static_cast<int>(scale)), 276, 104, scale,
                     [&](AM_Context& context) { rig.e->draw(context); });
    }
}

} // namespace
