// The cable curve, the visible-range test, the colour counter and the
// painter's line styles, drawn into off-screen cairo surfaces.

#include "AM_View/Controls/Wires/AM_View_Wires.h"

#include "AM_View/support/AM_ControlRig.h"
#include "graphics/AM_Colour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Checks the cable geometry by numbers and the painter by reading back pixels. The tests follow
// the path of a repaint: computeCablePoints fills the caller's array and returns how many entries
// it used, findVisibleCableRange picks the stretch of them near a rectangle, and drawCable strokes
// them on a surface. Weight, transparency and the colour counter are not passed along but kept as
// state shared by all cables, so a test that depends on them calls resetForTests first and sets
// its style afterwards.
struct Curve {
    Point start;
    Point end;
    int32_t unthinnedCount; // trunc(0.1 * length) held to 16..64
};

TEST(WireGeometry, CurvesHaveTheirPointCountsAndSag)
{
    AM_Wires::resetForTests();
    // Straight cables keep only their ends after thinning.
    Point points[AM_Wires::MAX_CABLE_POINTS];
    // The count returned is what remains after thinning. A vertical cable has no sag, so each
    // sample between the ends lies on the straight line and is dropped.
    EXPECT_EQ(AM_Wires::computeCablePoints({50, 10}, {50, 300}, points), 2);
    EXPECT_FLOAT_EQ(points[0].y, 10.0f);
    EXPECT_FLOAT_EQ(points[1].y, 300.0f);

    // Equal heights: the middle point lies 30 below (the control point 60).
    const int32_t n = AM_Wires::computeCablePoints({0, 100}, {100, 100}, points);
    // An assertion, not an expectation: with fewer than three points there would be no sample
    // between the ends to measure the sag on.
    ASSERT_GE(n, 3);
    float lowest = 0;
    for (int32_t i = 0; i < n; ++i) {
        // y grows downwards, so the lowest point on screen is the one with the largest y.
        lowest = std::max(lowest, points[i].y);
    }
    // A quadratic curve reaches half the control point's depth: 100 + 60 / 2 = 130. Sixteen
    // samples put none exactly at the middle; the nearest, at 7/15, gives 100 + 60 * 2 * 7/15 *
    // 8/15 = 129.87, hence the tolerance of 0.2.
    EXPECT_NEAR(lowest, 130.0f, 0.2f) << "16 samples: the nearest ones to the middle";
    EXPECT_FLOAT_EQ(points[0].x, 100.0f) << "equal heights: the end is the top end";

    const Curve table[] = {
        {{0, 0}, {100, 0}, 16},      // 100 units
        {{0, 0}, {169.9f, 0}, 16},   // just under 170
        {{0, 0}, {300, 400}, 50},    // 500
        {{0, 0}, {640, 0}, 64},      // 640
        {{0, 0}, {1000, 900}, 64},   // longer
    };
    for (const Curve& c : table) {
        // The count depends on the straight distance between the ends, not on the length of the
        // sagging curve: 169.9 gives 16.99, cut to 16, and the last row's 1345 gives 134, held to
        // 64.
        const float length = std::hypot(c.end.x - c.start.x, c.end.y - c.start.y);
        EXPECT_EQ(AM_Wires::cablePointCount(length), c.unthinnedCount) << length;
        const int32_t count = AM_Wires::computeCablePoints(c.start, c.end, points);
        // Only bounds can be checked here, because thinning may drop samples; at least one between
        // the ends must survive, as each of these cables sags.
        EXPECT_LE(count, c.unthinnedCount);
        EXPECT_GE(count, 3);
        // The bottom end comes last.
        const Point bottom = c.start.y < c.end.y ? c.end : c.start;
        // With equal heights the comparison above picks the start, which matches the rule that the
        // end then counts as the top.
        EXPECT_FLOAT_EQ(points[count - 1].x, bottom.x);
    }
}

TEST(WireGeometry, VisibleRangeWidensByTwentyAndAddsASegmentEachSide)
{
    std::vector<Point> line;
    for (int32_t i = 0; i < 20; ++i) {
        // Points at x = 0, 10, ... 190 on y = 0, so segment i runs from 10 * i to 10 * i + 10.
        line.push_back(Point{static_cast<float>(i * 10), 0.0f});
    }
    int32_t first = -1;
    int32_t last = -1;
    // Rectangles are x, y, width, height. Widened by 20 this one begins at y = 80, still clear of
    // the line.
    const float far[4] = {0, 100, 10, 10};
    EXPECT_FALSE(AM_Wires::findVisibleCableRange(far, line.data(), 20, first, last));
    const float justNear[4] = {95, 20, 1, 1}; // 20 below: touching counts
    ASSERT_TRUE(AM_Wires::findVisibleCableRange(justNear, line.data(), 20, first, last));
    // Widened, the rectangle spans x 75 to 116. It meets the segments from point 7 to point 12,
    // and one more segment at each side gives 6 and 13.
    EXPECT_EQ(first, 6);
    EXPECT_EQ(last, 13);
    const float atStart[4] = {0, 0, 1, 1};
    ASSERT_TRUE(AM_Wires::findVisibleCableRange(atStart, line.data(), 20, first, last));
    // Widened to x = 21, the rectangle meets the segments up to point 3, and the extra one ends at
    // 4. At the front there is no segment to add, so the range stops at 0.
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 4);
    // A single point makes no segment, so nothing is visible even though the point lies inside the
    // rectangle.
    EXPECT_FALSE(AM_Wires::findVisibleCableRange(atStart, line.data(), 1, first, last));
}

TEST(WireGeometry, ColourCounterAndNamesStartAtOneAndStayInRange)
{
    AM_Wires::resetForTests();
    EXPECT_EQ(AM_Wires::takeNextCableColour(), 1);
    EXPECT_EQ(AM_Wires::cableColourName(1), "WireC2");
    // Names count from one and indexes wrap by six: -2 becomes 4, which is WireC5.
    EXPECT_EQ(AM_Wires::cableColourName(-2), "WireC5") << "negative indexes name a real colour";
    // Twenty takes go round the six colours more than three times, so a counter that failed to
    // wrap would leave the range.
    for (int32_t i = 0; i < 20; ++i) {
        const int32_t c = AM_Wires::takeNextCableColour();
        EXPECT_GE(c, 0);
        EXPECT_LT(c, 6);
    }
}

TEST(WireGeometry, LineStyleNamesAndUnknownPreferenceValues)
{
    AM_Wires::resetForTests();
    AM_ControlRig rig;
    rig.viewMan.setPreference("Wire In", "WireWeight", "medium", 1, 1, false);
    rig.viewMan.setPreference("Wire In", "WireTransparency", "ghosted", 1, 1, false);
    AM_Wires::readLineStylePreferences(&rig.viewMan);
    // An unknown value for one preference must not stop the other from being read.
    EXPECT_EQ(AM_Wires::getWeight(), AM_Wires::SLIM) << "\"medium\" names no weight";
    EXPECT_EQ(AM_Wires::getTransparency(), AM_Wires::GHOSTED);
}

// --- Painter -------------------------------------------------------------------------

struct Painted {
    AM_OffscreenSurface surface{240, 160, 0xFFFFFFFF};
    std::vector<PixelBGRA> pixels()
    {
        AM_Context& c = surface.context;
        c.beginPixelAccess();
        const PixelBGRA* p = c.getPixels();
        std::vector<PixelBGRA> out;
        for (int32_t y = 0; y < c.getHeight(); ++y) {
            // Rows are copied one by one because the stride may be larger than the width. The copy
            // is packed, which lets at() index by width alone, and stays valid after pixel access
            // ends.
            out.insert(out.end(), p + y * c.getStride(), p + y * c.getStride() + c.getWidth());
        }
        c.endPixelAccess();
        return out;
    }
    PixelBGRA at(int32_t x, int32_t y)
    {
        // Copies the whole surface on each call and checks no bounds; fine for a few samples, slow
        // in a loop over pixels.
        return pixels()[static_cast<size_t>(y * surface.context.getWidth() + x)];
    }
};

TEST(WirePainter, HairSolidStrokesTheSquareRootOfTheAlpha)
{
    AM_Wires::resetForTests();
    AM_Wires::setWeight(AM_Wires::HAIR);
    AM_Wires::setTransparency(AM_Wires::SOLID);
    AM_ControlRig rig;
    AM_Colour colour(&rig.viewMan, "quarter", 0x00000040); // black, alpha 0.25
    Painted painted;
    // The half coordinates put the line through the centres of pixel row 50, the row sampled
    // below, instead of on the border between two rows.
    const Point line[2] = {{10.5f, 50.5f}, {200.5f, 50.5f}};
    const float all[4] = {0, 0, 240, 160};
    AM_Wires::drawCable(all, painted.surface.context, line, 2, &colour);
    const PixelBGRA p = painted.at(100, 50);
    // The square root of 0.25 is 0.5, and black at 0.5 over white leaves about 128. Unchanged
    // alpha would leave about 191.
    EXPECT_NEAR(p.red, 128, 3) << "alpha 0.5 over white";
}

TEST(WirePainter, GhostedBackToSolidPaintsOpaqueBlackRims)
{
    AM_Wires::resetForTests();
    AM_Wires::setWeight(AM_Wires::THICK);
    AM_ControlRig rig;
    AM_Colour colour(&rig.viewMan, "red", 0xFF0000FF);
    const Point line[2] = {{10, 50}, {200, 50}};
    const float all[4] = {0, 0, 240, 160};
    // Ghosted is painted first so that the solid paint also proves that nothing of the ghosted
    // style lingers after the switch.
    AM_Wires::setTransparency(AM_Wires::GHOSTED);
    Painted ghosted;
    AM_Wires::drawCable(all, ghosted.surface.context, line, 2, &colour);
    AM_Wires::setTransparency(AM_Wires::SOLID);
    Painted solid;
    AM_Wires::drawCable(all, solid.surface.context, line, 2, &colour);
    // The outermost fibre (4 from the middle) is near black when solid.
    EXPECT_GT(ghosted.at(100, 46).green, 150);
    // Red tells the rim from the cable's own colour: the cable is pure red, so a low red value
    // here can only come from the dark rim.
    EXPECT_LT(solid.at(100, 46).red, 110);
    EXPECT_GT(solid.at(100, 50).red, 200);
    EXPECT_LT(solid.at(100, 50).green, 60);
}

TEST(WirePainter, APartialRepaintEqualsTheFullPaint)
{
    // A repaint of a 40 x 40 rectangle in the middle of a long cable, clipped
    // to that rectangle as the view manager clips it, against a full paint
    // drawn through the same clip: the partial paint (the segments near the
    // rectangle, one more at each side, no end caps) must give every pixel
    // of the full one. Without the clip on the full paint, cairo's clipped
    // rasteriser may shade rim pixels a little differently; that difference
    // is bounded below.
    for (const int32_t weight : {AM_Wires::THICK, AM_Wires::SLIM, AM_Wires::LINE}) {
        AM_Wires::resetForTests();
        AM_Wires::setWeight(weight);
        AM_Wires::setTransparency(AM_Wires::SOLID);
        AM_ControlRig rig;
        AM_Colour colour(&rig.viewMan, "green", 0x30C030FF);
        Point points[AM_Wires::MAX_CABLE_POINTS];
        const int32_t n = AM_Wires::computeCablePoints({10, 10}, {700, 110}, points);
        const float dirty[4] = {330, 95, 40, 40};
        int32_t first = 0;
        int32_t last = 0;
        ASSERT_TRUE(AM_Wires::findVisibleCableRange(dirty, points, n, first, last));
        ASSERT_GT(last - first, 4) << "a stretch in the middle, not the whole cable";
        // Both ends must be cut off, or the comparison would not cover a stretch that stops in
        // mid-cable on each side.
        ASSERT_GT(first, 0);
        ASSERT_LT(last, n - 1);
        const float all[4] = {0, 0, 720, 200};
        const Rect clip{dirty[0], dirty[1], dirty[2], dirty[3]};
        AM_OffscreenSurface unclippedSurface(720, 200, 0xFFFFFFFF);
        AM_OffscreenSurface fullSurface(720, 200, 0xFFFFFFFF);
        AM_OffscreenSurface partSurface(720, 200, 0xFFFFFFFF);
        AM_Wires::drawCable(all, unclippedSurface.context, points, n, &colour);
        fullSurface.context.setClipRect(clip);
        AM_Wires::drawCable(all, fullSurface.context, points, n, &colour);
        partSurface.context.setClipRect(clip);
        AM_Wires::drawCable(dirty, partSurface.context, points, n, &colour);
        struct Difference {
            int32_t differing = 0;
            int32_t worst = 0;
        };
        // Compares the half-open area x0 to x1, y0 to y1; a pixel's difference is that of its
        // worst channel, and any nonzero one counts as differing.
        const auto compare = [](AM_Context& a, AM_Context& b, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
            Difference out;
            a.beginPixelAccess();
            b.beginPixelAccess();
            for (int32_t y = y0; y < y1; ++y) {
                for (int32_t x = x0; x < x1; ++x) {
                    const PixelBGRA pa = a.getPixels()[y * a.getStride() + x];
                    const PixelBGRA pb = b.getPixels()[y * b.getStride() + x];
                    const int32_t d = std::max({std::abs(pa.red - pb.red), std::abs(pa.green - pb.green),
                                                std::abs(pa.blue - pb.blue), std::abs(pa.alpha - pb.alpha)});
                    out.worst = std::max(out.worst, d);
                    out.differing += d != 0;
                }
            }
            a.endPixelAccess();
            b.endPixelAccess();
            return out;
        };
        const Difference same = compare(fullSurface.context, partSurface.context, 0, 0, 720, 200);
        EXPECT_EQ(same.differing, 0) << "weight " << weight << ", largest difference " << same.worst;
        // Limited to the dirty rectangle (330 + 40, 95 + 40), since outside it the clipped surface
        // is still blank while the unclipped one shows the rest of the cable.
        const Difference againstUnclipped = compare(unclippedSurface.context, partSurface.context, 330, 95, 370, 135);
        EXPECT_LE(againstUnclipped.worst, 16) << "weight " << weight << ", " << againstUnclipped.differing << " pixels";
        // Two blank surfaces would also compare equal, so count the pixels that were really
        // painted: the background has red 255, the cable 48.
        int32_t inked = 0;
        partSurface.context.beginPixelAccess();
        for (int32_t y = 95; y < 135; ++y) {
            for (int32_t x = 330; x < 370; ++x) {
                inked += partSurface.context.getPixels()[y * partSurface.context.getStride() + x].red < 250;
            }
        }
        partSurface.context.endPixelAccess();
        EXPECT_GT(inked, 20) << "the rectangle meets the cable";
    }
}

} // namespace
