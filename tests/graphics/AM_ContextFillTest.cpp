/*
 * Draws polygons through AM_Context and compares the buffer pixel by pixel with alphas that are
 * written out per case or computed from the exact polygon area inside a pixel. Small builders make
 * contours, which a marker point joins into one array, and two expect helpers do the comparing.
 * Both direct calls and fillPolygon's own choice between rows and columns are exercised, besides
 * the tiled filler. Opaque white is the usual colour because its premultiplied channels equal the
 * alpha, so one number describes a pixel. Scale, clip, origin, blend mode and colour have to be
 * set before the fill.
 */
#include "graphics/AM_Context.h"

#include "AM_RendererTestSupport.h"
#include "graphics/AM_ScanlineFiller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

using namespace AM_RendererTest;

// A point with AM_RUN_MARKER in both coordinates separates two contours inside one point array; it
// is not a vertex.
constexpr Point MARKER{AM_RUN_MARKER, AM_RUN_MARKER};

// Runs down the left side, along the bottom and up the right side. The top edge is left out
// because the filler joins the last point to the first.
std::vector<Point> rect(float x0, float y0, float x1, float y1)
{
    return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
}

// Same corners as rect in the opposite order. The direction matters: inside a rect contour this
// one takes coverage away and cuts a hole, where a second rect would merge.
std::vector<Point> rectReversed(float x0, float y0, float x1, float y1)
{
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// An empty second contour leaves the marker as the last point, which one of the rectangle cases
// relies on.
std::vector<Point> joined(std::vector<Point> a, const std::vector<Point>& b)
{
    a.push_back(MARKER);
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Checks every pixel of an opaque-white fill on a transparent buffer against
// an expected alpha (colour channels equal alpha then).
void expectAlphas(AM_Context& context, const std::function<int(int, int)>& expected)
{
    // The ASSERT stops at the first wrong pixel, but it returns from this helper only. The calling
    // test goes on, and its SCOPED_TRACE tells which case failed.
    for (int y = 0; y < context.getHeight(); ++y) {
        for (int x = 0; x < context.getWidth(); ++x) {
            const int a = expected(x, y);
            ASSERT_EQ(at(context, x, y), px(a, a, a, a)) << "pixel " << x << ", " << y;
        }
    }
}

// Exact-area reference for a simple polygon in device pixels, within +-1
// (the filler's float sums may round the other way at a byte boundary).
void expectMatchesReference(AM_Context& context, const std::vector<Vec>& device, int tolerance = 1)
{
    for (int y = 0; y < context.getHeight(); ++y) {
        for (int x = 0; x < context.getWidth(); ++x) {
            // The reference gets the polygon already scaled and shifted, while the context got the
            // original points, so an error in the context's own transform shows up here too.
            const int expected = expectedAlpha(pixelCoverage(device, x, y));
            const PixelBGRA p = at(context, x, y);
            ASSERT_NEAR(p.alpha, expected, tolerance) << "pixel " << x << ", " << y;
            ASSERT_TRUE(p.red == p.alpha && p.green == p.alpha && p.blue == p.alpha) << show(p);
        }
    }
}

// Scale first, then origin: with scale 2 and origin 5.25 an x of 10 becomes 25.25. The
// pixelCoverage reference needs device coordinates, so the order must match that of fillPolygon.
std::vector<Vec> toDevice(const std::vector<Point>& points, float scale, float ox, float oy)
{
    std::vector<Vec> out;
    for (const Point& p : points) {
        out.push_back({static_cast<double>(p.x * scale + ox), static_cast<double>(p.y * scale + oy)});
    }
    return out;
}

// A simple (star-shaped) polygon with `count` jittered points around a centre.
std::vector<Point> star(float cx, float cy, float rMin, float rMax, int count, uint32_t seed)
{
    std::vector<Point> out;
    uint32_t state = seed;
    // A linear congruential generator on unsigned 32-bit values, where overflow wraps by
    // definition, so a seed repeats its sequence. Dropping the low 8 bits leaves 24, which a float
    // holds exactly; the result is at least 0 and below 1.
    auto next = [&]() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f;
    };
    for (int i = 0; i < count; ++i) {
        // Point i stays in the first 80 percent of its own sector, so the angles keep rising and
        // the outline cannot cross itself. With 23 points a sector is about 15.7 degrees and the
        // jitter takes up to about 12.5 of them.
        const float angle = (static_cast<float>(i) + 0.8f * next()) * 6.2831853f / static_cast<float>(count);
        const float r = rMin + (rMax - rMin) * next();
        out.push_back({cx + r * std::cos(angle), cy + r * std::sin(angle)});
    }
    return out;
}

// Leaves the colour untouched; what counts is its presence. With a shader fillPolygon stays in the
// row filler, so this one yields a row result for shapes that would otherwise go to columns.
class NoShade : public PathShader {
public:
    void shade(Point, AM_Colour&) override {}
};

// Counts the switches from the row filler to the column filler.
class ColumnCountingContext : public TestContext {
public:
    int columnFills = 0;
    // Counts and then runs the real filler, so the picture does not change. Calls made inside
    // fillPolygon are seen because the method is virtual.
    void fillPolygonByColumns(const Point* points, int32_t count) override
    {
        ++columnFills;
        AM_Context::fillPolygonByColumns(points, count);
    }
};

// Expected bytes are area times 255 with the fraction cut off: half a pixel gives 127.5 and so
// 127, a quarter gives 63.75 and so 63. Whole and half coordinates are exact in float, so no
// tolerance is needed.
TEST(ContextFill, AxisAlignedRectanglesAreExact)
{
    struct Case {
        const char* what;
        std::vector<Point> polygon;
        std::function<int(int, int)> alpha;
    };
    // Half-open, so a rectangle from 2 to 6 owns pixels 2 to 5. The lambdas in the table hold a
    // reference to this one, so it must be declared before them and live as long.
    auto inside = [](int x, int y, int x0, int y0, int x1, int y1) { return x >= x0 && x < x1 && y >= y0 && y < y1; };
    const Case cases[] = {
        {"integer corners touch no neighbour", rect(2, 1, 6, 4),
         [&](int x, int y) { return inside(x, y, 2, 1, 6, 4) ? 255 : 0; }},
        {"x = 2.5 to 6.5 paints pixels 2 and 6 at half coverage", rect(2.5f, 1, 6.5f, 4),
         [&](int x, int y) {
             if (!inside(x, y, 2, 1, 7, 4)) {
                 return 0;
             }
             return x == 2 || x == 6 ? 127 : 255;
         }},
        {"half pixels on both axes give quarter corners", rect(2.5f, 1.5f, 6.5f, 4.5f),
         [&](int x, int y) {
             if (!inside(x, y, 2, 1, 7, 5)) {
                 return 0;
             }
             const bool edgeX = x == 2 || x == 6;
             const bool edgeY = y == 1 || y == 4;
             return edgeX && edgeY ? 63 : (edgeX || edgeY ? 127 : 255);
         }},
        {"same orientation overlaps are opaque and seamless", joined(rect(1, 1, 5, 5), rect(3, 2, 8, 6)),
         [&](int x, int y) { return inside(x, y, 1, 1, 5, 5) || inside(x, y, 3, 2, 8, 6) ? 255 : 0; }},
        {"an opposite inner contour cuts a hole", joined(rect(1, 1, 9, 7), rectReversed(3, 3, 6, 5)),
         [&](int x, int y) { return inside(x, y, 1, 1, 9, 7) && !inside(x, y, 3, 3, 6, 5) ? 255 : 0; }},
        {"runs close implicitly and a trailing marker changes nothing", joined(rect(1, 1, 3, 3), {}),
         [&](int x, int y) { return inside(x, y, 1, 1, 3, 3) ? 255 : 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestContext context;
        ASSERT_TRUE(context.setSize(10, 8));
        context.setColourRGBA(1, 1, 1, 1);
        context.fillPolygon(c.polygon.data(), static_cast<int32_t>(c.polygon.size()), nullptr);
        expectAlphas(context, c.alpha);
    }
}

TEST(ContextFill, OverlapOfATranslucentColourIsCoveredOnce)
{
    TestContext context;
    ASSERT_TRUE(context.setSize(10, 8));
    context.setColourRGBA(1, 1, 1, 0.5f);
    const std::vector<Point> both = joined(rect(1, 1, 5, 5), rect(3, 2, 8, 6));
    context.fillPolygon(both.data(), static_cast<int32_t>(both.size()), nullptr);
    // Pixel 4, 3 lies in both rectangles and pixel 1, 1 in the first alone. Both must show 255 *
    // 0.5 = 127; painting the contours one after the other would make the shared area more opaque.
    EXPECT_EQ(at(context, 4, 3), px(127, 127, 127, 127));
    EXPECT_EQ(at(context, 1, 1), px(127, 127, 127, 127));
}

// Regression for edges crossing x = 0 (a control scrolled partly left of the
// buffer): their pieces were written below the row array.
struct ReferenceCase {
    const char* what;
    int width;
    int height;
    float scale;
    float originX;
    float originY;
    std::vector<Point> polygon;
};

// GoogleTest finds this function through the namespace of ReferenceCase, so the two must stay
// together. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const ReferenceCase& c, std::ostream* os)
{
    *os << c.what;
}

class ContextFillReference : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(ContextFillReference, RowAndColumnFillersMatchExactArea)
{
    const ReferenceCase& c = GetParam();
    const std::vector<Vec> device = toDevice(c.polygon, c.scale, c.originX, c.originY);
    for (int filler = 0; filler < 2; ++filler) {
        SCOPED_TRACE(filler == 0 ? "rows" : "columns");
        TestContext context;
        ASSERT_TRUE(context.setSize(c.width, c.height));
        context.setScale(c.scale);
        // The clip is given in units before scaling: a buffer of 50 x 40 at scale 2 needs a clip
        // of 25 x 20 to be covered entirely.
        context.setClipRect({0, 0, static_cast<float>(c.width) / c.scale, static_cast<float>(c.height) / c.scale});
        context.setOrigin(c.originX, c.originY);
        context.setColourRGBA(1, 1, 1, 1);
        if (filler == 0) {
            context.fillPolygon(c.polygon.data(), static_cast<int32_t>(c.polygon.size()), nullptr);
        } else {
            // Called directly so that the column filler also meets wide shapes and slivers, not
            // just those that fillPolygon hands to it.
            context.fillPolygonByColumns(c.polygon.data(), static_cast<int32_t>(c.polygon.size()));
        }
        expectMatchesReference(context, device);
    }
}

// The star arguments are centre x and y, smallest and largest radius, point count and seed. In the
// scale 2 case the centre 10, 11 lands on 25.25, 18.5. Test names come from the index because
// GoogleTest allows no spaces or signs in them, which the descriptions contain.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ContextFillReference,
    ::testing::Values(
        ReferenceCase{"star inside", 40, 30, 1.0f, 0.0f, 0.0f, star(20, 15, 5, 13, 23, 1)},
        ReferenceCase{"star left of x = 0 and above the buffer", 30, 25, 1.0f, 0.0f, 0.0f, star(2.3f, 1.7f, 4, 14, 31, 2)},
        ReferenceCase{"star beyond the right and bottom edges", 30, 25, 1.0f, 0.0f, 0.0f, star(27.4f, 22.1f, 3, 12, 17, 3)},
        ReferenceCase{"scale 2 with a fractional origin", 50, 40, 2.0f, 5.25f, -3.5f, star(10, 11, 3, 9, 19, 4)},
        ReferenceCase{"edges shorter than a pixel inside one row", 12, 8, 1.0f, 0.0f, 0.0f,
                      {{3.2f, 5.1f}, {7.7f, 5.3f}, {4.0f, 5.8f}}},
        ReferenceCase{"long shallow sliver", 60, 10, 1.0f, 0.0f, 0.0f, {{-5.0f, 2.2f}, {65.0f, 6.9f}, {64.0f, 7.6f}}}),
    [](const ::testing::TestParamInfo<ReferenceCase>& info) { return "case" + std::to_string(info.index); });

// In this mode the painted alpha multiplies what the buffer already holds, and pixels outside the
// polygon count as alpha 0 and are erased. That is why the whole buffer is compared.
TEST(ContextFill, AlphaModeKeepsOnlyWhatLiesUnderThePolygon)
{
    const PixelBGRA base = px(40, 80, 200, 220);
    auto scaled = [](PixelBGRA p, uint32_t v) {
        // Full coverage is not quite neutral with this rounding: for v = 255 the channels 40 and
        // 80 stay, while 200 becomes 199 and 220 becomes 219. At v = 127 the 200 becomes 99.
        return px(static_cast<int>((p.blue * v + 127) >> 8), static_cast<int>((p.green * v + 127) >> 8),
                  static_cast<int>((p.red * v + 127) >> 8), static_cast<int>((p.alpha * v + 127) >> 8));
    };
    struct Case {
        const char* what;
        std::vector<Point> polygon;
        std::function<PixelBGRA(int, int)> expected;
    };
    const Case cases[] = {
        {"rows above and below and pixels beside are cleared", rect(2.5f, 2, 8, 6),
         [&](int x, int y) {
             if (y < 2 || y >= 6 || x < 2 || x >= 8) {
                 return PixelBGRA{};
             }
             return scaled(base, x == 2 ? 127 : 255);
         }},
        {"the last row of the buffer is processed", rect(1, 6, 5, 10),
         [&](int x, int y) { return y >= 6 && x >= 1 && x < 5 ? scaled(base, 255) : PixelBGRA{}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestContext context;
        ASSERT_TRUE(context.setSize(12, 10));
        fillBuffer(context, base);
        context.setBlendMode(AM_BLEND_ALPHA);
        context.setColourRGBA(1, 1, 1, 1);
        context.fillPolygon(c.polygon.data(), static_cast<int32_t>(c.polygon.size()), nullptr);
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 12; ++x) {
                ASSERT_EQ(at(context, x, y), c.expected(x, y)) << "pixel " << x << ", " << y;
            }
        }
    }
}

TEST(ContextFill, GradientColoursEachRowByItsHeightInThePolygon)
{
    AM_Colour gradient(nullptr, "g", 0xff0000ffu);
    auto* end = new AM_Colour(nullptr, "e", 0x0000ff80u);
    end->setIsElement(true);
    end->setLocation(1.0f);
    gradient.addChild(end);
    TestContext context;
    ASSERT_TRUE(context.setSize(4, 14));
    context.setColour(&gradient);
    const std::vector<Point> polygon = rect(0, 2, 4, 12);
    context.fillPolygon(polygon.data(), 4, nullptr);
    for (int y = 0; y < 14; ++y) {
        PixelBGRA expected{};
        if (y >= 2 && y < 12) {
            // The position is the distance of the row's top from the polygon's top, divided by the
            // polygon's height of 10. Row 7 takes 0.5 and row 11 takes 0.9, so the end colour at 1
            // is approached but not reached.
            const AM_Colour::Rgba c = AM_Colour::sampleGradient(&gradient, static_cast<float>(y - 2) / 10.0f);
            const float coverage = c.alpha * 255.0f;
            expected = px(static_cast<int>(c.blue * coverage), static_cast<int>(c.green * coverage),
                          static_cast<int>(c.red * coverage), static_cast<int>(coverage));
        }
        for (int x = 0; x < 4; ++x) {
            ASSERT_EQ(at(context, x, y), expected) << "row " << y;
        }
    }
    EXPECT_EQ(at(context, 0, 2), px(0, 0, 255, 255)); // the top row takes position 0
}

// x 1 to 4 becomes 2 * 1 + 10 = 12 to 2 * 4 + 10 = 18, and y 1 to 3 becomes 7 to 11. The origin
// itself is not scaled; otherwise x would start at 22.
TEST(ContextFill, ScaleAndOriginMoveTheWholePolygon)
{
    TestContext context;
    ASSERT_TRUE(context.setSize(24, 16));
    context.setScale(2.0f);
    context.setOrigin(10.0f, 5.0f);
    context.setColourRGBA(1, 1, 1, 1);
    const std::vector<Point> polygon = rect(1, 1, 4, 3);
    context.fillPolygon(polygon.data(), 4, nullptr);
    expectAlphas(context, [](int x, int y) { return x >= 12 && x < 18 && y >= 7 && y < 11 ? 255 : 0; });
}

TEST(ContextFill, TallPolygonsGoToTheColumnFillerWithTheSameResult)
{
    // 101 nearly vertical edges on the right, a straight left side.
    std::vector<Point> polygon{{2, 2}, {2, 98}};
    // Climbs from y = 98 back to 98 - 96 = 2 while x jumps between 20.1 and 21.3. That packs many
    // edges into two columns but few into a row. The implicit closing edge forms the top.
    for (int i = 0; i <= 100; ++i) {
        polygon.push_back({i % 2 ? 21.3f : 20.1f, 98.0f - 0.96f * static_cast<float>(i)});
    }
    ColumnCountingContext byColumns;
    ColumnCountingContext byRows;
    for (ColumnCountingContext* c : {&byColumns, &byRows}) {
        ASSERT_TRUE(c->setSize(30, 100));
        c->setColourRGBA(1, 1, 1, 1);
    }
    NoShade noShade;
    // The same points with and without a shader: without one the job goes to the column filler
    // once, with one it stays in rows.
    byColumns.fillPolygon(polygon.data(), static_cast<int32_t>(polygon.size()), nullptr);
    byRows.fillPolygon(polygon.data(), static_cast<int32_t>(polygon.size()), &noShade);
    EXPECT_EQ(byColumns.columnFills, 1);
    EXPECT_EQ(byRows.columnFills, 0);
    EXPECT_LE(maxDifference(byColumns, byRows), 1);
    expectMatchesReference(byColumns, toDevice(polygon, 1, 0, 0));
}

TEST(ContextFill, OtherBlendModesComposeThroughBlendPixel)
{
    const PixelBGRA base = px(30, 140, 90, 200);
    for (int32_t mode = AM_BLEND_MULTIPLY; mode <= AM_NUM_BLEND_MODES; ++mode) {
        // Alpha mode erases outside the polygon, so the check below that pixel 0, 0 keeps its base
        // would not hold for it.
        if (mode == AM_BLEND_ALPHA) {
            continue;
        }
        SCOPED_TRACE(blendModeName(mode));
        TestContext context;
        ASSERT_TRUE(context.setSize(4, 4));
        fillBuffer(context, base);
        context.setBlendMode(mode);
        context.setColourRGBA(1.0f, 0.5f, 0.25f, 0.8f);
        const std::vector<Point> polygon = rect(1, 1, 3, 3);
        context.fillPolygon(polygon.data(), 4, nullptr);
        // 0.8 * 255 = 204, which makes the source pixel blue 51, green 102, red 204, alpha 204.
        // Since blendPixel computes the expectation, the test covers what the fill passes on, not
        // the blend formulas.
        const float coverage = 0.8f * 255.0f;
        PixelBGRA expected = base;
        blendPixel(expected,
                   px(static_cast<int>(0.25f * coverage), static_cast<int>(0.5f * coverage), static_cast<int>(coverage),
                      static_cast<int>(coverage)),
                   mode);
        EXPECT_EQ(at(context, 1, 1), expected);
        EXPECT_EQ(at(context, 0, 0), base);
    }
}

TEST(ContextFill, ShaderColoursEachPaintedPixelAtItsCentre)
{
    class Recorder : public PathShader {
    public:
        std::vector<Point> positions;
        void shade(Point position, AM_Colour& colour) override
        {
            positions.push_back(position);
            // The buffer colour is set to blue, so red in the result shows that the shader's
            // colour is the one painted. The alpha it was given is kept.
            colour.setRGBAf(1.0f, 0.0f, 0.0f, colour.getAlpha());
        }
    } shader;
    TestContext context;
    ASSERT_TRUE(context.setSize(8, 8));
    context.setOrigin(3.0f, 4.0f);
    context.setColourRGBA(0, 0, 1, 1);
    const std::vector<Point> polygon = rect(0, 0, 2, 1);
    context.fillPolygon(polygon.data(), 4, &shader);
    // The origin 3, 4 puts the rectangle on pixels 3, 4 and 4, 4. The shader receives their
    // centres in polygon coordinates, hence 0.5 and 1.5, and runs once per painted pixel from left
    // to right.
    ASSERT_EQ(shader.positions.size(), 2u);
    EXPECT_FLOAT_EQ(shader.positions[0].x, 0.5f);
    EXPECT_FLOAT_EQ(shader.positions[0].y, 0.5f);
    EXPECT_FLOAT_EQ(shader.positions[1].x, 1.5f);
    EXPECT_EQ(at(context, 3, 4), px(0, 0, 255, 255));
    EXPECT_EQ(at(context, 4, 4), px(0, 0, 255, 255));
}

TEST(ContextFill, DegeneratePolygonsDrawNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<Point> polygon;
    };
    const Case cases[] = {
        {"no points", {}},
        {"one point", {{3, 3}}},
        {"two points", {{1, 1}, {6, 6}}},
        {"all points equal", {{3, 3}, {3, 3}, {3, 3}, {3, 3}}},
        {"collinear points", {{1, 1}, {3, 3}, {6, 6}}},
        {"zero height", {{1, 4}, {7, 4}, {5, 4}}},
        {"only markers", {MARKER, MARKER, MARKER}},
        {"NaN everywhere", {{nan, nan}, {nan, 2}, {5, nan}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestContext context;
        ASSERT_TRUE(context.setSize(8, 8));
        context.setColourRGBA(1, 1, 1, 1);
        const int32_t n = static_cast<int32_t>(c.polygon.size());
        // The three fillers share one buffer and one check, so a stray pixel from any of them
        // shows. For the empty polygon the count is 0 and the data pointer may be null.
        context.fillPolygon(c.polygon.data(), n, nullptr);
        context.fillPolygonByColumns(c.polygon.data(), n);
        context.fillPolygonTiled(c.polygon.data(), n);
        expectAlphas(context, [](int, int) { return 0; });
    }
}

// Regression: the row arrays held 4096 floats and overflowed for wider
// buffers (and the column filler for taller ones).
TEST(ContextFill, BuffersWiderOrTallerThan4096Pixels)
{
    struct Case {
        const char* what;
        int width;
        int height;
        int filler; // 0 rows, 1 columns, 2 tiles
    };
    const Case cases[] = {{"rows", 5000, 2, 0}, {"columns", 2, 5000, 1}, {"tiles", 5000, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestContext context;
        ASSERT_TRUE(context.setSize(c.width, c.height));
        context.setColourRGBA(1, 1, 1, 1);
        // Overhangs the buffer by 10 on every side, so full coverage is expected up to the last
        // row and column.
        const std::vector<Point> polygon = rect(-10, -10, static_cast<float>(c.width) + 10, static_cast<float>(c.height) + 10);
        if (c.filler == 0) {
            context.fillPolygon(polygon.data(), 4, nullptr);
        } else if (c.filler == 1) {
            context.fillPolygonByColumns(polygon.data(), 4);
        } else {
            context.fillPolygonTiled(polygon.data(), 4);
        }
        expectAlphas(context, [](int, int) { return 255; });
    }
}

// Regression: more edges than the 16384-record table were written past it.
// A line reached by 20000 edges is accumulated in chunks, a polygon of
// 20000 edges over many lines is filled in bands.
TEST(ContextFill, PolygonsBeyondTheEdgeTable)
{
    std::vector<Point> wavyTop{{41, 8}, {1, 8}};
    // The top edge zigzags between y 5.25 and 5.75 with 500 edges per pixel of width, so row 5 is
    // half covered on average: 127. x ends at 1 + 0.002 * 20000 = 41, right above the first point.
    for (int i = 0; i <= 20000; ++i) {
        wavyTop.push_back({1.0f + 0.002f * static_cast<float>(i), i % 2 ? 5.75f : 5.25f});
    }
    std::vector<Point> wavyLeft{{20, 161}, {20, 1}};
    // The same shape turned on its side: the left edge swings between 10.25 and 10.75 from y = 1
    // to 161, 125 edges per row, so column 10 is half covered.
    for (int i = 0; i <= 20000; ++i) {
        wavyLeft.push_back({i % 2 ? 10.75f : 10.25f, 1.0f + 0.008f * static_cast<float>(i)});
    }
    struct Case {
        const char* what;
        const std::vector<Point>* polygon;
        int width;
        int height;
        std::function<int(int, int)> alpha;
    };
    const Case cases[] = {
        {"20000 edges in one row", &wavyTop, 44, 10,
         [](int x, int y) { return x < 1 || x >= 41 || y < 5 || y >= 8 ? 0 : (y == 5 ? 127 : 255); }},
        {"20000 edges over 160 rows", &wavyLeft, 24, 164,
         [](int x, int y) { return x < 10 || x >= 20 || y < 1 || y >= 161 ? 0 : (x == 10 ? 127 : 255); }},
    };
    NoShade noShade;
    for (const Case& c : cases) {
        for (PathShader* shader : {static_cast<PathShader*>(nullptr), static_cast<PathShader*>(&noShade)}) {
            SCOPED_TRACE(std::string(c.what) + (shader ? ", rows" : ", columns"));
            TestContext context;
            ASSERT_TRUE(context.setSize(c.width, c.height));
            context.setColourRGBA(1, 1, 1, 1);
            context.fillPolygon(c.polygon->data(), static_cast<int32_t>(c.polygon->size()), shader);
            for (int y = 0; y < c.height; ++y) {
                for (int x = 0; x < c.width; ++x) {
                    // Hundreds of small float areas add up to one pixel here, so the sum may fall
                    // just beside a byte boundary.
                    ASSERT_NEAR(at(context, x, y).alpha, c.alpha(x, y), 1) << "pixel " << x << ", " << y;
                }
            }
        }
    }
}

// Regression: the tiled filler dropped the rest of any edge longer than 500
// cells; the diagonal of a full tile crosses 512.
TEST(ContextFill, TiledFillerCrossesTileBordersAndKeepsLongEdges)
{
    struct Case {
        const char* what;
        std::vector<Point> polygon;
    };
    // Tiles meet at 256 in both directions, so a 300 x 300 buffer needs four. The long diagonal
    // runs through the corner where they meet, and the steep triangle begins 20 pixels above the
    // buffer.
    const Case cases[] = {
        {"rectangle across x = 256", rect(250, 10, 270, 20)},
        {"triangle with a 300-pixel diagonal", {{0, 0}, {300, 300}, {0, 300}}},
        {"steep triangle through both tile rows", {{3.5f, -20.0f}, {40.25f, 299.0f}, {1.0f, 290.0f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestContext context;
        ASSERT_TRUE(context.setSize(300, 300));
        context.setColourRGBA(1, 1, 1, 1);
        context.fillPolygonTiled(c.polygon.data(), static_cast<int32_t>(c.polygon.size()));
        expectMatchesReference(context, toDevice(c.polygon, 1, 0, 0));
    }
}

// Unlike fillPolygon, this filler ignores the scale: x 1 to 4 becomes 3 to 6 and y 1 to 3 becomes
// 2 to 4. With the scale of 3 applied, x would start at 5.
TEST(ContextFill, TiledFillerAddsTheOriginWithoutScale)
{
    TestContext context;
    ASSERT_TRUE(context.setSize(12, 8));
    context.setScale(3.0f);
    context.setOrigin(2.0f, 1.0f);
    context.setColourRGBA(1, 1, 1, 1);
    const std::vector<Point> polygon = rect(1, 1, 4, 3);
    context.fillPolygonTiled(polygon.data(), 4);
    expectAlphas(context, [](int x, int y) { return x >= 3 && x < 6 && y >= 2 && y < 4 ? 255 : 0; });
}

TEST(ContextFill, ClipLimitsRowsAndColumns)
{
    for (int filler = 0; filler < 2; ++filler) {
        SCOPED_TRACE(filler == 0 ? "rows" : "columns");
        TestContext context;
        ASSERT_TRUE(context.setSize(12, 10));
        // The clip is x, y, width and height, so columns 3 to 7 and rows 2 to 5 remain. The
        // polygon exceeds the buffer on all sides, which leaves the clip alone to decide what is
        // painted.
        context.setClipRect({3, 2, 5, 4});
        context.setColourRGBA(1, 1, 1, 1);
        const std::vector<Point> polygon = rect(-5, -5, 20, 20);
        if (filler == 0) {
            context.fillPolygon(polygon.data(), 4, nullptr);
        } else {
            context.fillPolygonByColumns(polygon.data(), 4);
        }
        expectAlphas(context, [](int x, int y) { return x >= 3 && x < 8 && y >= 2 && y < 6 ? 255 : 0; });
    }
}

} // namespace
