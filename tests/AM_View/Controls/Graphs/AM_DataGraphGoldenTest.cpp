// The data graphs drawn through the cairo back end at scale 1 and 2 with a
// test skin of their own (solid colours; no text), their buffers cairo
// images too: a trace in each representation, the points as dots, and a
// multi graph with one record of each style, compared with golden images
// under tests/data/controls/y3 (small differences pass; AM_UPDATE_GOLDEN=1
// rewrites them for review).

#include "AM_View/Controls/Graphs/AM_DataGraphRig.h"

#include "graphics/linux/AM_CairoTestSupport.h"
#include "graphics/linux/AM_Cairo_Context.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// The size in the controls' own units, used for their rectangles and for the ground behind them.
// The surface gets it times the scale, so it is 160 by 90 pixels at scale 1 and 320 by 180 at
// scale 2.
constexpr float kW = 160;
constexpr float kH = 90;

struct GoldenRig : AM_DataGraphRig {
    // The base constructor has already installed a factory for recording buffers. The one set here
    // replaces it, so the rig's buffers list stays empty and bufferOf, which casts to
    // AM_GraphBuffer, must not be used with this rig.
    explicit GoldenRig(float scale)
    {
        viewMan.setScale(scale);
        viewMan.offscreenFactory = [](const float rect[4]) -> AM_Context* {
            auto* made = new AM_Cairo_Context;
            made->createOwnSurface(static_cast<int>(rect[2]), static_cast<int>(rect[3]));
            return made;
        };
        // The data graph clears its buffer in eco instead of letting a trail fade, so its image
        // does not depend on earlier renders. The mode is process-wide, hence a stored preference
        // rather than an argument.
        viewMan.setPreference("DataGraph", "Graph Mode", "eco", 1, 1, false);
        viewMan.setPreference("MultiDataGraph", "Graph Mode", "eco", 1, 1, false);
    }
    void expectGolden(AM_ViewControl* view, float scale, const std::string& name)
    {
        AM_Cairo_Context context;
        AM_CairoTest::makeOwn(context, static_cast<int>(kW * scale), static_cast<int>(kH * scale));
        // Set before the fill, so that the ground and the control are both given in unscaled
        // units. The opaque ground gives translucent colours a known pixel to blend with.
        context.setScale(scale);
        context.setColourRGBA32(0x181818FF);
        context.fillRect(Rect{0, 0, kW, kH});
        view->draw(context);
        AM_CairoTest::expectMatchesGoldenIn(context.getOwnSurface(), "controls/y3",
                                            name + (scale > 1 ? "_x2" : "_x1"));
    }
};

// Builds a block of two traces: the counts at 0 and 4, two markers at 144, the values from 160,
// trace after trace. With n = 400 that is 160 + 3200 = 3360 bytes, the size the test declares for
// its parameter. The names stay zero, so no text is drawn.
std::vector<uint8_t> sineTraces(int32_t n)
{
    std::vector<uint8_t> b(160 + 4 * 2 * static_cast<size_t>(n), 0);
    put<int32_t>(b, 0, 2);
    put<int32_t>(b, 4, n);
    put<float>(b, 144, 0.25f);
    put<float>(b, 148, -1.0f);
    for (int32_t t = 0; t < 2; ++t) {
        for (int32_t i = 0; i < n; ++i) {
            // The first trace runs through one period, the second through two. Odd values swing
            // only 0.8 as far, so at a crest neighbours alternate between 0.85 and 0.78 and the
            // outline has a visible thickness; the values stay within 0.15 to 0.85.
            const float phase = static_cast<float>(i) / static_cast<float>(n) * 6.2831853f * (t + 1);
            put<float>(b, 160 + 4 * (static_cast<size_t>(t) * static_cast<size_t>(n) + static_cast<size_t>(i)),
                       0.5f + 0.35f * std::sin(phase) * (i % 2 == 0 ? 1.0f : 0.8f));
        }
    }
    return b;
}

TEST(DataGraphGolden, TraceInEachRepresentation)
{
    for (const float scale : {1.0f, 2.0f}) {
        for (int32_t mode = 0; mode < 4; ++mode) {
            SCOPED_TRACE(scale);
            SCOPED_TRACE(mode);
            GoldenRig rig(scale);
            // Parameters have to be declared before connect() and can be bound to a port only
            // after it.
            const int32_t v = rig.data("Val", AM_ParamTypeRawData, 160 + 4 * 2 * 400);
            rig.connect();
            const float rect[4] = {0, 0, kW, kH};
            auto* g = rig.make<AM_View_DataGraph>("DataGraph", rect);
            rig.colour(g, AM_View_DataGraph::COLOUR_BACKGROUND, 0x102030FF);
            rig.colour(g, AM_View_DataGraph::COLOUR_BORDER, 0x8090A0FF);
            rig.colour(g, AM_View_DataGraph::COLOUR_VALUE, 0x40FF80FF);
            rig.colour(g, AM_View_DataGraph::COLOUR_VALUE2, 0xFF8040C0);
            g->setPolygonLine(mode);
            rig.bind(g, AM_View_DataGraph::PORT_VALUE, v);
            rig.setBytes(v, sineTraces(400));
            g->renderOffscreen(true);
            rig.expectGolden(g, scale, "trace_" + std::to_string(mode));
        }
    }
}

TEST(DataGraphGolden, PointsAsDots)
{
    for (const float scale : {1.0f, 2.0f}) {
        GoldenRig rig(scale);
        // Room for 200 pairs of floats, x then y, 8 bytes a pair.
        const int32_t p = rig.data("Pts", 0x704, 8 * 200);
        rig.connect();
        const float rect[4] = {0, 0, kW, kH};
        auto* g = rig.make<AM_View_DataGraph>("DataGraph", rect);
        rig.colour(g, AM_View_DataGraph::COLOUR_BACKGROUND, 0x102030FF);
        rig.bind(g, AM_View_DataGraph::PORT_POINTS, p);
        std::vector<uint8_t> b;
        for (int32_t i = 0; i < 200; ++i) {
            const float a = static_cast<float>(i) * 0.1f;
            // A spiral whose radius grows by 0.45 a point to 199 * 0.45 = 89.55, which keeps the
            // points inside the edge at 100, where the graph drops them.
            put<float>(b, 8 * static_cast<size_t>(i), std::cos(a) * static_cast<float>(i) * 0.45f);
            put<float>(b, 8 * static_cast<size_t>(i) + 4, std::sin(a) * static_cast<float>(i) * 0.45f);
        }
        rig.setBytes(p, b);
        g->renderOffscreen(true);
        rig.expectGolden(g, scale, "points");
    }
}

TEST(DataGraphGolden, MultiGraphStyles)
{
    for (const float scale : {1.0f, 2.0f}) {
        GoldenRig rig(scale);
        constexpr int32_t points = 24;
        const int32_t data = rig.data("RD", AM_ParamTypeData, 80 + 40 * 5 + 5 * 8 * points);
        rig.connect();
        const float rect[4] = {0, 0, kW, kH};
        auto* m = rig.make<AM_View_MultiDataGraph>("MultiDataGraph", rect);
        rig.colour(m, AM_View_MultiDataGraph::COLOUR_BACKGROUND, 0x201018FF);
        rig.colour(m, AM_View_MultiDataGraph::COLOUR_BORDER, 0xA0A0A0FF);
        const uint32_t colours[5] = {0xFF4040FF, 0x40FF40FF, 0x4080FF80, 0xFFFF40FF, 0xFF40FFFF};
        for (int32_t c = 0; c < 5; ++c) {
            rig.colour(m, AM_View_MultiDataGraph::COLOUR_GRAPH0 + c, colours[c]);
        }
        // Only the header and the five records are sized here, 280 bytes; put() grows the block as
        // points are written behind them.
        std::vector<uint8_t> b(80 + 40 * 5, 0);
        put<uint32_t>(b, 8, 5);
        put<int64_t>(b, 16, 80);
        put<int64_t>(b, 24, 40);
        for (int32_t r = 0; r < 5; ++r) {
            const size_t record = 80 + 40 * static_cast<size_t>(r);
            const size_t at = b.size();
            // The offset counts from the record, not from the block. Record 0 at 80 has its points
            // at 280, so it stores 200; record 1 at 120 has them at 280 + 24 * 8 = 472 and stores
            // 352. The end of the block must be taken before this record's points are appended.
            put<int64_t>(b, record + 8, static_cast<int64_t>(at - record));
            put<uint32_t>(b, record + 20, points);
            put<uint8_t>(b, record + 24, 1);
            put<uint32_t>(b, record + 28, static_cast<uint32_t>(r));
            put<uint32_t>(b, record + 32, static_cast<uint32_t>(r));
            for (int32_t k = 0; k < points; ++k) {
                const float x = static_cast<float>(k) / (points - 1);
                // The shift of r radians keeps the curves apart, and records 3 and 4 swing half as
                // far, 0.3 to 0.7 instead of 0.1 to 0.9.
                const float y = 0.5f + 0.4f * std::sin(x * 6.2831853f + static_cast<float>(r)) * (r >= 3 ? 0.5f : 1.0f);
                put<float>(b, at + 8 * static_cast<size_t>(k), x);
                put<float>(b, at + 8 * static_cast<size_t>(k) + 4, y);
            }
        }
        rig.bind(m, AM_View_MultiDataGraph::PORT_RENDER_DATA, data);
        rig.setBytes(data, b);
        m->render();
        rig.expectGolden(m, scale, "multi");
    }
}

} // namespace
