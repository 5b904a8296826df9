#include "graphics/linux/AM_Cairo_Context.h"

#include "AM_CairoTestSupport.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_ImageFilters.h"
#include "graphics/AM_PerlinNoise.h"
#include "graphics/AM_ShadowFilter.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

using AM_CairoTest::alphaAt;
using AM_CairoTest::paintedPixels;
using AM_CairoTest::pixelOf;

/// An attached context over an image surface the test owns, as the
/// window's main context is.
struct Attached {
    explicit Attached(int width = 100, int height = 100)
        : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height))
        , context(surface)
    {
    }
    ~Attached() { cairo_surface_destroy(surface); }
    cairo_surface_t* surface;
    AM_Cairo_Context context;
};

/// The software renderer alone, as an off-screen picture made without cairo.
class SoftwareContext : public AM_Context {
public:
    bool canDraw() override { return true; }
};

bool cairoIsHealthy(AM_Cairo_Context& context)
{
    return cairo_status(context.getCairo()) == CAIRO_STATUS_SUCCESS;
}

TEST(CairoContextArc, QuarterFromTwelveToThreeForwardAndTheRestBackward)
{
    Attached forward;
    Attached backward;
    forward.context.strokeArc({50, 50}, true, 40, 0, 90, 4);
    backward.context.strokeArc({50, 50}, false, 40, 0, 90, 4);
    struct Probe {
        int x, y;
        bool onForward;
    };
    // 12, 1:30, 3 o'clock (the pixel above the flat end) and the other
    // three quarters' middles.
    const Probe probes[] = {{50, 11, true},  {78, 22, true},  {89, 49, true}, {78, 78, false},
                            {50, 89, false}, {22, 78, false}, {11, 50, false}, {22, 22, false}};
    for (const Probe& probe : probes) {
        SCOPED_TRACE(::testing::Message() << probe.x << "," << probe.y);
        EXPECT_EQ(pixelOf(forward.surface, probe.x, probe.y).alpha > 128, probe.onForward);
        EXPECT_EQ(pixelOf(backward.surface, probe.x, probe.y).alpha > 128, !probe.onForward);
    }
    AM_CairoTest::expectMatchesGolden(forward.surface, "arc_forward");
    AM_CairoTest::expectMatchesGolden(backward.surface, "arc_backward");
}

TEST(CairoContextPaths, OnePointDrawsNothingAndNegativeWidthsStrokeAsZero)
{
    const Point one[] = {{50, 50}};
    const Point two[] = {{10, 10}, {90, 90}};
    const Point square[] = {{10, 10}, {10, 90}, {90, 90}, {90, 10}};
    AM_Colour gradient(nullptr, "GRADIENT");
    auto* end = new AM_Colour(nullptr, "end", 0x0000ffff);
    end->setLocation(1.0f);
    gradient.addChild(end);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::pair<const char*, std::function<void(AM_Context&)>>> cases = {
        {"one-point polygon", [&](AM_Context& c) { c.fillPolygon(one, 1, nullptr); }},
        {"one-point polyline", [&](AM_Context& c) { c.strokePolyline(one, 1, true, 5); }},
        {"one-point gradient polygon", [&](AM_Context& c) { c.fillPolygonWith(one, 1, &gradient); }},
        {"polyline -3", [&](AM_Context& c) { c.strokePolyline(two, 2, false, -3); }},
        {"line -3", [&](AM_Context& c) { c.drawLine({10, 10}, {90, 90}, -3); }},
        {"line NaN", [&](AM_Context& c) { c.drawLine({10, 10}, {90, 90}, nan); }},
        {"rect -1", [&](AM_Context& c) { c.strokeRect({10, 10, 50, 50}, -1); }},
        {"circle -2", [&](AM_Context& c) { c.strokeCircle({50, 50}, 30, -2); }},
        {"arc -2", [&](AM_Context& c) { c.strokeArc({50, 50}, true, 30, 0, 180, -2); }},
    };
    for (const auto& [name, draw] : cases) {
        SCOPED_TRACE(name);
        Attached target;
        draw(target.context);
        EXPECT_EQ(paintedPixels(target.surface), 0);
        EXPECT_TRUE(cairoIsHealthy(target.context));
    }
    // The same calls with a width draw: the cases above are not empty by accident.
    Attached control;
    control.context.strokeCircle({50, 50}, 30, 2);
    control.context.fillPolygon(square, 4, nullptr);
    EXPECT_GT(paintedPixels(control.surface), 6000);
}

TEST(CairoContextPaths, AStrokeInItsOwnColourLeavesThePlainColourAfterIt)
{
    // On the window's context and on a context over its own surface.
    AM_Colour blue(nullptr, "blue", 0x0000ffff);
    const Point line[2] = {{10, 20}, {90, 20}};
    Attached window;
    AM_Cairo_Context own;
    ASSERT_TRUE(own.createOwnSurface(100, 100));
    struct Target {
        AM_Cairo_Context* context;
        cairo_surface_t* surface;
    };
    for (const Target& target : {Target{&window.context, window.surface}, Target{&own, own.getOwnSurface()}}) {
        target.context->setColourRGBA(1, 0, 0, 1);
        target.context->strokePolylineWith(line, 2, false, &blue, 4);
        target.context->fillRect(Rect{10, 60, 20, 20});
        const auto stroked = pixelOf(target.surface, 50, 20);
        EXPECT_EQ(stroked.blue, 255);
        EXPECT_EQ(stroked.red, 0);
        const auto filled = pixelOf(target.surface, 20, 70);
        EXPECT_EQ(filled.red, 255);
        EXPECT_EQ(filled.blue, 0);
    }
}

TEST(CairoContextPaths, RunsOfOnePolygonAreSeparateShapes)
{
    // Two squares in one array, separated by the run marker: nothing may be
    // drawn towards (-10000, -10000) or between them.
    const Point runs[] = {{10, 10},  {10, 30}, {30, 30}, {30, 10}, {AM_RUN_MARKER, AM_RUN_MARKER},
                          {60, 60},  {60, 80}, {80, 80}, {80, 60}};
    Attached attached;
    attached.context.fillPolygon(runs, 9, nullptr);
    EXPECT_EQ(pixelOf(attached.surface, 20, 20).alpha, 255);
    EXPECT_EQ(pixelOf(attached.surface, 70, 70).alpha, 255);
    EXPECT_EQ(pixelOf(attached.surface, 45, 45).alpha, 0);
    EXPECT_EQ(pixelOf(attached.surface, 5, 5).alpha, 0);
    EXPECT_EQ(paintedPixels(attached.surface), 800);
}

TEST(CairoContextGradient, RectangleGradientRunsOverItsHeightForEveryX)
{
    AM_Colour gradient(nullptr, "GRADIENT", 0xff0000ff);
    auto* end = new AM_Colour(nullptr, "end", 0x0000ffff);
    end->setLocation(1.0f);
    gradient.addChild(end);

    Attached attached;
    attached.context.setColour(&gradient);
    attached.context.fillRect({10, 20, 100, 50});
    // Rows 20 and 69 are the first and last inside: red at the top, blue at
    // the bottom, half way at y = 45, the same at both ends of the row.
    for (int x : {11, 60, 99}) {
        SCOPED_TRACE(x);
        const AM_CairoTest::Rgba top = pixelOf(attached.surface, x, 20);
        const AM_CairoTest::Rgba middle = pixelOf(attached.surface, x, 45);
        const AM_CairoTest::Rgba bottom = pixelOf(attached.surface, x, 69);
        EXPECT_GE(top.red, 250);
        EXPECT_LE(top.blue, 5);
        EXPECT_NEAR(middle.red, 128, 4);
        EXPECT_NEAR(middle.blue, 128, 4);
        EXPECT_LE(bottom.red, 5);
        EXPECT_GE(bottom.blue, 250);
        EXPECT_EQ(pixelOf(attached.surface, x, 19).alpha, 0);
        EXPECT_EQ(pixelOf(attached.surface, x, 70).alpha, 0);
    }
    // cairo's source is the plain colour again after the gradient fill.
    cairo_pattern_t* sourceAfter = cairo_get_source(attached.context.getCairo());
    EXPECT_EQ(cairo_pattern_get_type(sourceAfter), CAIRO_PATTERN_TYPE_SOLID);
}

TEST(CairoContextPaint, PaintIntoStretchesWithPaddedEdges)
{
    AM_Cairo_Context picture;
    AM_CairoTest::makeOwn(picture, 10, 10);
    picture.setColourRGBA(1, 0, 0, 1);
    picture.fillRect({0, 0, 5, 10});
    picture.setColourRGBA(0, 0, 1, 1);
    picture.fillRect({5, 0, 5, 10});

    Attached target;
    picture.paintInto(target.context, {20, 20, 40, 40}, 0);
    EXPECT_GE(pixelOf(target.surface, 25, 40).red, 250);
    EXPECT_GE(pixelOf(target.surface, 55, 40).blue, 250);
    // PAD: the picture's edge pixels reach the rectangle's edges at full
    // opacity instead of fading out.
    for (const auto& [x, y] : {std::pair{20, 20}, std::pair{59, 59}, std::pair{20, 59}, std::pair{59, 20}}) {
        EXPECT_EQ(pixelOf(target.surface, x, y).alpha, 255) << x << "," << y;
    }
    EXPECT_EQ(pixelOf(target.surface, 19, 40).alpha, 0);
    EXPECT_EQ(pixelOf(target.surface, 60, 40).alpha, 0);
    EXPECT_EQ(paintedPixels(target.surface), 1600);

    // An empty rectangle paints nothing and leaves the target usable.
    picture.paintInto(target.context, {0, 0, 0, 10}, 0);
    EXPECT_TRUE(cairoIsHealthy(target.context));
}

TEST(CairoContextPaint, ClearMakesThePixelsInsideTheClipTransparent)
{
    AM_Cairo_Context context;
    AM_CairoTest::makeOwn(context, 40, 40);
    context.setColourRGBA(0, 1, 0, 1);
    context.fillRect({0, 0, 40, 40});
    context.pushClip();
    context.intersectClipRect({10, 10, 10, 10});
    context.clear();
    context.popClip();
    EXPECT_EQ(alphaAt(context, 15, 15), 0);
    EXPECT_EQ(alphaAt(context, 5, 5), 255);
    EXPECT_EQ(paintedPixels(context.getOwnSurface()), 1600 - 100);
    context.clear();
    EXPECT_EQ(paintedPixels(context.getOwnSurface()), 0);
}

TEST(CairoContextClip, TouchingRectangleLeavesAnEmptyClip)
{
    Attached attached;
    attached.context.setClipRect({0, 0, 50, 50});
    attached.context.intersectClipRect({0, 0, 50, 50});
    attached.context.intersectClipRect({50, 0, 20, 20});
    const Rect clip = attached.context.getClipRect();
    EXPECT_FLOAT_EQ(clip.x, 50);
    EXPECT_FLOAT_EQ(clip.width, 0);
    attached.context.fillRect({0, 0, 100, 100});
    EXPECT_EQ(paintedPixels(attached.surface), 0);
}

TEST(CairoContextClip, PushesAndPopsRestoreAndStayBalanced)
{
    Attached attached;
    AM_Cairo_Context& context = attached.context;
    const Rect first{1, 2, 90, 80};
    context.setClipRect(first);
    for (int i = 0; i < 3; ++i) {
        context.pushClip();
        context.intersectClipRect({10.0f * i, 10, 50, 50});
    }
    for (int i = 0; i < 3; ++i) {
        context.popClip();
    }
    EXPECT_FLOAT_EQ(context.getClipRect().x, first.x);
    EXPECT_FLOAT_EQ(context.getClipRect().width, first.width);
    EXPECT_EQ(context.getClipDepth(), 0);

    // A pop with nothing saved reads the never-written bottom entry and
    // restores nothing in cairo.
    context.popClip();
    const Rect empty = context.getClipRect();
    EXPECT_EQ(empty.x + empty.y + empty.width + empty.height, 0.0f);
    EXPECT_EQ(context.getClipDepth(), 0);
    EXPECT_TRUE(cairoIsHealthy(context));

    // Twelve nested panes: seven levels saved, the deeper pushes counted.
    context.setClipRect(first);
    for (int i = 0; i < 12; ++i) {
        context.pushClip();
        context.intersectClipRect({static_cast<float>(i), 0, 100, 100});
    }
    EXPECT_EQ(context.getClipDepth(), 7);
    for (int i = 0; i < 12; ++i) {
        context.popClip();
    }
    EXPECT_EQ(context.getClipDepth(), 0);
    EXPECT_FLOAT_EQ(context.getClipRect().x, first.x);
    EXPECT_TRUE(cairoIsHealthy(context));
    // cairo's clip is back to the outermost one, first: a fill reaches its
    // left edge and stops there.
    context.fillRect({0, 0, 100, 100});
    EXPECT_EQ(pixelOf(attached.surface, 1, 50).alpha, 255);
    EXPECT_EQ(pixelOf(attached.surface, 0, 50).alpha, 0);
}

TEST(CairoContextClip, UnbalancedLayersAndClipsNeverBreakCairo)
{
    Attached attached;
    AM_Cairo_Context& context = attached.context;
    context.endLayer();
    context.beginLayer();
    context.pushClip();
    context.intersectClipRect({0, 0, 10, 10});
    context.pushClip();
    context.endLayer();
    context.popClip();
    context.popClip();
    context.popClip();
    for (int i = 0; i < AM_Cairo_Context::MAX_LAYERS + 3; ++i) {
        context.beginLayer();
    }
    for (int i = 0; i < AM_Cairo_Context::MAX_LAYERS + 5; ++i) {
        context.endLayer();
    }
    EXPECT_TRUE(cairoIsHealthy(context));
    context.setClipRect({0, 0, 100, 100});
    context.setColourRGBA(1, 0, 0, 1);
    context.fillRect({20, 20, 10, 10});
    EXPECT_EQ(pixelOf(attached.surface, 25, 25).red, 255);
}

TEST(CairoContextLayer, LayerIsComposedOnceAtEndAndStateFollowsTheCaller)
{
    Attached attached;
    AM_Cairo_Context& context = attached.context;
    context.setColourRGBA(1, 0, 0, 1);
    context.beginLayer();
    context.fillRect({0, 0, 50, 50});
    EXPECT_EQ(pixelOf(attached.surface, 10, 10).alpha, 0) << "drawn into the group, not yet onto the surface";
    context.pushClip();
    context.setColourRGBA(0, 0, 1, 1);
    context.popClip();
    context.endLayer();
    EXPECT_EQ(pixelOf(attached.surface, 10, 10).red, 255);
    // The colour set inside survives the restores of popClip and endLayer.
    context.fillRect({60, 60, 10, 10});
    EXPECT_EQ(pixelOf(attached.surface, 65, 65).blue, 255);
}

// The window's context gets a new cairo context at every resize. cairo's
// clip went with the old one while the base kept its rectangle and its
// saved levels, so the next narrowing of the clip intersected the old
// window's last area: a dirty area outside it drew nothing. A context made
// on a surface had the base's empty clip against cairo's none alike.
TEST(CairoContextSize, ANewSurfaceIsClippedWhole)
{
    Attached attached(40, 40);
    AM_Cairo_Context& context = attached.context;
    context.setColourRGBA(1, 1, 1, 1);
    context.intersectClipRect({5, 5, 10, 10});
    context.fillRect({0, 0, 40, 40});
    EXPECT_EQ(paintedPixels(attached.surface), 100);

    context.setScale(2.0f);
    context.setClipRect({0, 0, 4, 4});
    context.pushClip();
    context.intersectClipRect({1, 1, 2, 2});
    cairo_surface_t* bigger = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 60, 50);
    context.attachSurface(bigger);
    EXPECT_EQ(context.getClipDepth(), 0);
    const Rect whole = context.getClipRect();
    EXPECT_EQ(whole.x, 0.0f);
    EXPECT_EQ(whole.y, 0.0f);
    EXPECT_EQ(whole.width, 60.0f);
    EXPECT_EQ(whole.height, 50.0f);
    // Units at scale 2: (10, 10, 5, 5) is 10 x 10 device pixels at (20, 20).
    context.intersectClipRect({10, 10, 5, 5});
    context.fillRect({0, 0, 30, 25});
    EXPECT_EQ(paintedPixels(bigger), 100);
    EXPECT_EQ(pixelOf(bigger, 20, 20).alpha, 255);
    EXPECT_EQ(pixelOf(bigger, 29, 29).alpha, 255);
    EXPECT_EQ(pixelOf(bigger, 30, 30).alpha, 0);
    // The levels saved before the change are gone: a pop restores none.
    context.popClip();
    EXPECT_TRUE(cairoIsHealthy(context));
    context.attachSurface(nullptr);
    cairo_surface_destroy(bigger);
}

TEST(CairoContextSize, SetSizeAndAttachSurface)
{
    Attached attached;
    EXPECT_FALSE(attached.context.setSize(30, 30));
    EXPECT_EQ(attached.context.getWidth(), 0);
    EXPECT_EQ(attached.context.getPixels(), nullptr);
    EXPECT_EQ(attached.context.getOwnSurface(), nullptr);

    AM_Cairo_Context own;
    AM_CairoTest::makeOwn(own, 20, 20);
    own.setScale(2.0f);
    own.setColourRGBA(0, 1, 0, 1);
    own.fillRect({0, 0, 10, 10});
    ASSERT_TRUE(own.setSize(30, 25));
    EXPECT_EQ(own.getWidth(), 30);
    EXPECT_EQ(own.getHeight(), 25);
    EXPECT_EQ(cairo_image_surface_get_width(own.getOwnSurface()), 30);
    EXPECT_EQ(paintedPixels(own.getOwnSurface()), 0);
    // Refused sizes keep the surface.
    EXPECT_FALSE(own.setSize(40000, 10));
    EXPECT_FALSE(own.setSize(0, 10));
    EXPECT_EQ(own.getWidth(), 30);
    // The scale and colour hold on the new surface.
    own.fillRect({0, 0, 5, 5});
    EXPECT_EQ(alphaAt(own, 9, 9), 255);
    EXPECT_EQ(alphaAt(own, 11, 11), 0);

    attached.context.setScale(2.0f);
    cairo_surface_t* bigger = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 60, 60);
    attached.context.attachSurface(bigger);
    attached.context.setColourRGBA(1, 1, 1, 1);
    attached.context.fillRect({0, 0, 10, 10});
    EXPECT_EQ(pixelOf(bigger, 19, 19).alpha, 255);
    EXPECT_EQ(pixelOf(bigger, 21, 21).alpha, 0);
    attached.context.attachSurface(nullptr);
    cairo_surface_destroy(bigger);

    AM_Cairo_Context tooLarge;
    EXPECT_FALSE(tooLarge.createOwnSurface(32768, 10));
    EXPECT_EQ(tooLarge.getPixels(), nullptr);
    EXPECT_EQ(tooLarge.getWidth(), 0);
    tooLarge.fillRect({0, 0, 10, 10});
    // A second call replaces the surface (a lost one shows in ASan's leak check).
    ASSERT_TRUE(tooLarge.createOwnSurface(8, 6));
    ASSERT_TRUE(tooLarge.createOwnSurface(12, 10));
    EXPECT_EQ(tooLarge.getWidth(), 12);
    EXPECT_EQ(cairo_image_surface_get_height(tooLarge.getOwnSurface()), 10);
    tooLarge.fillRect({0, 0, 12, 10});
    EXPECT_EQ(alphaAt(tooLarge, 11, 9), 255);
}

TEST(CairoContextCoordinates, CairoAndSoftwareDrawingMeetAtScaleAndOrigin)
{
    // An off-screen pane draws its controls at editor positions with its
    // origin at minus its own position: cairo's rectangle fill and the
    // software polygon fill must land on the same pixels.
    AM_Cairo_Context pane;
    AM_CairoTest::makeOwn(pane, 80, 80);
    pane.setScale(2.0f);
    pane.setOrigin(-100.0f, -60.0f);
    pane.setColourRGBA(1, 0, 0, 1);
    pane.fillRect({55, 35, 10, 10});                                   // cairo
    const Point square[] = {{70, 35}, {70, 45}, {80, 45}, {80, 35}}; // software
    pane.fillPolygon(square, 4, nullptr);
    for (const auto& [x, y] : {std::pair{10, 10}, std::pair{29, 29}, std::pair{40, 10}, std::pair{59, 29}}) {
        EXPECT_EQ(alphaAt(pane, x, y), 255) << x << "," << y;
    }
    EXPECT_EQ(alphaAt(pane, 9, 9), 0);
    EXPECT_EQ(alphaAt(pane, 35, 20), 0);
    EXPECT_EQ(alphaAt(pane, 60, 30), 0);
}

TEST(CairoContextCoordinates, AClipInsideAPaneImageClipsThePixelsItClipsLive)
{
    // A cached pane draws its controls at editor positions into an image
    // whose origin is minus the pane's position. A control's clip once landed
    // at its editor position in that image (origin left out), so its clipped
    // drawing went missing or showed elsewhere; setClipRect did not clip
    // cairo at all. The pane's pixels must be the window's pixels there.
    struct Case {
        float scale;
        bool replace; // setClipRect, else intersectClipRect
    };
    for (const Case c : {Case{1.0f, false}, Case{1.5f, false}, Case{2.0f, false}, Case{1.0f, true},
                         Case{2.0f, true}}) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << (c.replace ? " set" : " intersect"));
        const auto draw = [&](AM_Cairo_Context& context) {
            context.pushClip();
            const Rect clip{110, 70, 30, 20};
            if (c.replace) {
                context.setClipRect(clip);
            } else {
                context.intersectClipRect(clip);
            }
            context.setColourRGBA(1, 0, 0, 1);
            context.fillRect({100, 60, 60, 40}); // cairo
            context.setColourRGBA(0, 0, 1, 1);
            const Point square[] = {{125, 65}, {125, 95}, {150, 95}, {150, 65}}; // software
            context.fillPolygon(square, 4, nullptr);
            context.popClip();
        };
        AM_Cairo_Context live;
        AM_CairoTest::makeOwn(live, static_cast<int>(200 * c.scale), static_cast<int>(120 * c.scale));
        live.setScale(c.scale);
        draw(live);
        AM_Cairo_Context pane;
        AM_CairoTest::makeOwn(pane, static_cast<int>(80 * c.scale), static_cast<int>(50 * c.scale));
        pane.setScale(c.scale);
        pane.setOrigin(-100.0f * c.scale, -60.0f * c.scale);
        draw(pane);

        EXPECT_EQ(alphaAt(live, static_cast<int>(105 * c.scale), static_cast<int>(65 * c.scale)), 0)
            << "nothing outside the clip";
        EXPECT_EQ(pixelOf(live, static_cast<int>(115 * c.scale), static_cast<int>(75 * c.scale)).red, 255);
        EXPECT_EQ(pixelOf(live, static_cast<int>(130 * c.scale), static_cast<int>(75 * c.scale)).blue, 255);
        int different = 0;
        for (int y = 0; y < pane.getHeight(); ++y) {
            for (int x = 0; x < pane.getWidth(); ++x) {
                const AM_CairoTest::Rgba a = pixelOf(pane, x, y);
                const AM_CairoTest::Rgba b =
                    pixelOf(live, x + static_cast<int>(100 * c.scale), y + static_cast<int>(60 * c.scale));
                different += a.red != b.red || a.green != b.green || a.blue != b.blue || a.alpha != b.alpha;
            }
        }
        EXPECT_EQ(different, 0);
    }
}

TEST(CairoContextClip, SetClipRectReplacesCairosClipAndItsPopBringsTheOuterOneBack)
{
    Attached attached;
    AM_Cairo_Context& context = attached.context;
    context.setClipRect({0, 0, 100, 100});
    context.pushClip();
    context.intersectClipRect({0, 0, 20, 20});
    context.pushClip();
    context.setClipRect({50, 50, 10, 10}); // outside the outer level: replaced, as in the base
    context.setColourRGBA(0, 1, 0, 1);
    context.fillRect({0, 0, 100, 100});
    EXPECT_EQ(pixelOf(attached.surface, 55, 55).alpha, 255);
    EXPECT_EQ(pixelOf(attached.surface, 10, 10).alpha, 0);
    EXPECT_EQ(pixelOf(attached.surface, 65, 55).alpha, 0);
    context.popClip();
    context.fillRect({0, 0, 100, 100});
    EXPECT_EQ(pixelOf(attached.surface, 10, 10).alpha, 255);
    EXPECT_EQ(pixelOf(attached.surface, 30, 30).alpha, 0) << "the outer level's clip again";
    context.popClip();
    // Edges no cairo coordinate can hold and NaN leave cairo working.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    context.setClipRect({-1e9f, -1e9f, 2e9f, 2e9f});
    context.fillRect({0, 0, 100, 100});
    EXPECT_EQ(pixelOf(attached.surface, 99, 99).alpha, 255);
    context.setClipRect({nan, 0, 10, 10});
    EXPECT_TRUE(cairoIsHealthy(context));
}

TEST(CairoContextPixels, FiltersSeeWhatCairoDrewAndCairoSeesTheirResult)
{
    AM_Cairo_Context context;
    AM_CairoTest::makeOwn(context, 20, 20);
    context.setColourRGBA(1, 0, 0, 1);
    context.fillRect({0, 0, 20, 20});
    context.convertToGrey();
    const AM_CairoTest::Rgba grey = pixelOf(context, 5, 5);
    EXPECT_EQ(grey.red, grey.blue);
    EXPECT_GT(grey.green, 200);
    context.fade(0.0f);
    EXPECT_EQ(paintedPixels(context.getOwnSurface()), 0);

    // A picture made by the software renderer paints through cairo.
    const Point square[] = {{0, 0}, {0, 20}, {20, 20}, {20, 0}};
    context.fillPolygon(square, 4, nullptr);
    Attached target;
    context.paintInto(target.context, {0, 0, 20, 20}, 0);
    EXPECT_EQ(pixelOf(target.surface, 10, 10).red, 255);

    // An attached context has no pixels to filter: nothing happens.
    target.context.convertToGrey();
    target.context.gaussianBlur(3);
    EXPECT_EQ(pixelOf(target.surface, 10, 10).red, 255);
}

// The bump, shadow and noise filters and software compositing write the
// surface memory themselves. They once did so without telling cairo, which
// kept what it had attached to the old pixels (snapshots, mime data) and
// handed it on in their place.
TEST(CairoContextPixels, FiltersOutsideTheContextMarkTheSurfaceChanged)
{
    struct Case {
        const char* name;
        std::function<void(AM_Context&)> run;
    };
    const Case cases[] = {
        {"bump", [](AM_Context& c) { AM_ImageFilters::applyBump(c, 1.0f, 1.0f); }},
        {"shadow",
         [](AM_Context& c) {
             AM_ShadowFilter filter;
             AM_ShadowSettings settings;
             settings.highLight = 1.0f;
             filter.applyShadow(c, settings, nullptr);
         }},
        {"noise", [](AM_Context& c) { AM_PerlinNoise::applyTexture(c, AM_PerlinSettings{}, nullptr); }},
        {"software composite",
         [](AM_Context& c) {
             SoftwareContext source;
             ASSERT_TRUE(source.setSize(4, 4));
             source.setColourRGBA(0, 0, 1, 1);
             source.fillRect({0, 0, 4, 4});
             source.compositeInto(c, {0, 0, 4, 4}, 0);
         }},
    };
    static const unsigned char stale[] = "old picture";
    constexpr const char* kMime = "application/x-drumkrake-stale";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AM_Cairo_Context context;
        AM_CairoTest::makeOwn(context, 16, 16);
        context.setColourRGBA(1, 0, 0, 1);
        context.fillRect({4, 4, 8, 8});
        cairo_surface_t* surface = context.getOwnSurface();
        ASSERT_EQ(cairo_surface_set_mime_data(surface, kMime, stale, sizeof stale, nullptr, nullptr),
                  CAIRO_STATUS_SUCCESS);
        c.run(context);
        const unsigned char* data = nullptr;
        unsigned long length = 0;
        cairo_surface_get_mime_data(surface, kMime, &data, &length);
        EXPECT_EQ(data, nullptr) << "cairo still holds what belonged to the old pixels";
        EXPECT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS);
    }
}

TEST(CairoContextRobustness, BadArgumentsDoNotStopTheContext)
{
    Attached attached;
    AM_Cairo_Context& context = attached.context;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    context.setScale(0.0f);
    context.setScale(nan);
    context.setOrigin(nan, std::numeric_limits<float>::infinity());
    context.setFontSize(nan);
    context.drawTextInRect("abc", {0, 0, 50, 20}, 0, false);
    context.fillRingSegment({50, 50}, nan, 20, 0, 90);
    EXPECT_TRUE(cairoIsHealthy(context));
    context.setScale(1.0f);
    context.setOrigin(0, 0);
    context.fillRect({0, 0, 10, 10});
    EXPECT_EQ(pixelOf(attached.surface, 5, 5).alpha, 255);
}

TEST(CairoContextRing, RingSegmentCoversItsQuarter)
{
    Attached attached;
    attached.context.fillRingSegment({50, 50}, 20, 40, 0, 90);
    EXPECT_EQ(pixelOf(attached.surface, 50, 20).alpha, 255); // 12 o'clock, mid-ring
    EXPECT_EQ(pixelOf(attached.surface, 80, 49).alpha, 255); // 3 o'clock, above the end
    EXPECT_EQ(pixelOf(attached.surface, 50, 50).alpha, 0);   // inside the hole
    EXPECT_EQ(pixelOf(attached.surface, 20, 50).alpha, 0);   // 9 o'clock
    AM_CairoTest::expectMatchesGolden(attached.surface, "ring_quarter");
}

} // namespace
