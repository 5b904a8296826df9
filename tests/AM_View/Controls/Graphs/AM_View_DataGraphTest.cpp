// The data graph over the fake bridge: sources and their point lists,
// the checked blocks, the graph-mode effects on seeded buffers, drawing,
// the timer, the menu and the preference, and the GUI-script lines.

#include "AM_View/Controls/Graphs/AM_DataGraphRig.h"

#include "AudioModulesFrame/AM_Preferences.h"
#include "AM_View/support/AM_FakeGraphics.h"
#include "ObjectLibrary/AM_Logger.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

namespace {

using G = AM_View_DataGraph;

// Builds a block for the value port: the trace count at 0, the values per trace at 4, four names
// of 32 bytes from 16, four markers from 144, the values from 160. The count is written as given,
// even beyond four, so a test can announce more than the name and marker tables hold. A count of 0
// still gets room for one trace.
std::vector<uint8_t> traces(int32_t count, int32_t n, const std::vector<std::vector<float>>& values,
                            const std::vector<std::string>& names = {}, const std::vector<float>& markers = {})
{
    std::vector<uint8_t> b(160 + 4 * static_cast<size_t>(std::max(count, 1)) * static_cast<size_t>(n), 0);
    put<int32_t>(b, 0, count);
    put<int32_t>(b, 4, n);
    for (int32_t t = 0; t < 4; ++t) {
        // A marker that is not given becomes -1, which the graph reports for a trace without one;
        // a zero would be a valid position.
        put<float>(b, 144 + 4 * static_cast<size_t>(t), t < static_cast<int32_t>(markers.size()) ? markers[t] : -1.0f);
        if (t < static_cast<int32_t>(names.size())) {
            // Copies at most 32 bytes and adds no terminator, so a name of 32 characters fills its
            // field to the last byte and the reader has to end it itself.
            std::memcpy(b.data() + 16 + 32 * t, names[t].data(), std::min<size_t>(names[t].size(), 32));
        }
    }
    for (size_t t = 0; t < values.size(); ++t) {
        // Values past n are dropped, since they would land in the next trace's part of the block;
        // those not given stay 0.
        for (size_t i = 0; i < values[t].size() && static_cast<int32_t>(i) < n; ++i) {
            put<float>(b, 160 + 4 * (t * static_cast<size_t>(n) + i), values[t][i]);
        }
    }
    return b;
}

// The block has 1536 bytes, of which the graph shows 512 as points. Byte 127 stands for the zero
// line and lies just below the middle: on a height of 100 it is 100 - 127 * 100 / 255 = 50.2,
// while 0 maps to the bottom and 255 to the top.
TEST(DataGraph, ResetScopeBlockGivesTheZeroLineAcrossTheControl)
{
    AM_DataGraphRig rig;
    const int32_t plot = rig.data("Plot", AM_ParamTypeRawData, 1536);
    rig.connect();
    G* g = rig.graph(200, 100);
    rig.bind(g, G::PORT_OSCILLOSCOPE, plot);
    std::vector<uint8_t> levels(1536, 127);
    levels[0] = 0; // below -1: a block cut at its first zero would lose the rest
    rig.setBytes(plot, levels);
    g->renderOffscreen(true);
    ASSERT_EQ(g->getSourceKind(), G::SOURCE_OSCILLOSCOPE);
    EXPECT_FLOAT_EQ(g->getPoints()[0].y, 100.0f);
    ASSERT_EQ(g->getTracePointCount(0), 512);
    EXPECT_EQ(g->getDrawStyle(), G::STYLE_LINES);
    for (int32_t i : {0, 1, 255, 511}) {
        // The points keep 2 units free at either side: on a width of 200, point 0 lies at 2 and
        // point 511 at 2 + 196 = 198. Point 0 is left out of the level check below because its
        // byte was set to 0.
        EXPECT_NEAR(g->getPoints()[i].x, 2.0f + static_cast<float>(i) * 196.0f / 511.0f, 1e-3f) << i;
        if (i > 0) {
            EXPECT_FLOAT_EQ(g->getPoints()[i].y, g->getLevel(127)) << i;
        }
    }
    EXPECT_NEAR(g->getLevel(127), 100.0f - 127.0f * 100.0f / 255.0f, 1e-3f);
    EXPECT_NEAR(g->getLevel(255), 0.0f, 1e-3f);
}

// The parameter holds 100 bytes where a scope block needs 1536. The render stops before a buffer
// is made and the full update stays pending, so a later complete block can still be drawn. The
// second render must not log again; the rig resets that once-only state, which outlives a graph,
// so an earlier test cannot swallow the first message.
TEST(DataGraph, ShortOrMissingBlocksSkipTheRenderAndLogOnce)
{
    AM_DataGraphRig rig;
    const int32_t plot = rig.data("Plot", AM_ParamTypeRawData, 100);
    rig.connect();
    G* g = rig.graph();
    rig.bind(g, G::PORT_OSCILLOSCOPE, plot);
    rig.setBytes(plot, std::vector<uint8_t>(100, 0));
    AM_LoggerTesting::reset();
    g->renderOffscreen(true);
    g->renderOffscreen(true);
    EXPECT_EQ(g->getTracePointCount(0), 0);
    EXPECT_TRUE(g->needsFullUpdate());
    EXPECT_EQ(g->getBuffer(), nullptr);
    EXPECT_EQ(AM_LoggerTesting::messageCount(), 1);
}

// Point coordinates run from the centre: on a width of 128, x = 0 lands at 64, and a coordinate of
// 100 is the edge itself, which no longer counts as inside. Of the two pairs one is left.
TEST(DataGraph, SourceKindFollowsThePortsAndOnlyMovesForward)
{
    AM_DataGraphRig rig;
    const int32_t points = rig.data("Pts", 0x704, 16);
    const int32_t plot = rig.data("Plot", AM_ParamTypeRawData, 1536);
    rig.connect();
    G* g = rig.graph();
    rig.bind(g, G::PORT_POINTS, points);
    std::vector<uint8_t> b;
    put<float>(b, 0, 0.0f);
    put<float>(b, 4, 0.0f);
    put<float>(b, 8, 100.0f); // on the edge: skipped
    put<float>(b, 12, 50.0f);
    rig.setBytes(points, b);
    g->renderOffscreen(true);
    EXPECT_EQ(g->getSourceKind(), G::SOURCE_POINTS);
    ASSERT_EQ(g->getTracePointCount(0), 1);
    EXPECT_FLOAT_EQ(g->getPoints()[0].x, 64.0f);
    EXPECT_EQ(g->getDrawStyle(), G::STYLE_DOTS);
    // A scope connected later is not looked at again.
    rig.bind(g, G::PORT_OSCILLOSCOPE, plot);
    rig.setBytes(plot, std::vector<uint8_t>(1536, 127));
    g->renderOffscreen(true);
    EXPECT_EQ(g->getSourceKind(), G::SOURCE_POINTS);
    EXPECT_EQ(g->getTracePointCount(0), 1);
    // The dot is the opaque light green pixel.
    ASSERT_NE(rig.bufferOf(g), nullptr);
    const PixelBGRA p = rig.bufferOf(g)->pixel(64, 64);
    EXPECT_EQ((uint32_t{p.alpha} << 24) | (uint32_t{p.red} << 16) | (uint32_t{p.green} << 8) | p.blue, G::DOT_COLOUR);
}

// The axis ends at half the rate but not above 21000: a rate of 10000 gives 5000, and 48000 gives
// 21000 because 24000 is over the limit. The rates 10000, 300000 and 1e9 are outside what the
// graph analyses and give a flat line whatever the bins hold; at 48000 the zero bins give the
// floor of -120.
TEST(DataGraph, SpectrumRatesAtTheEdgesLowerTheAxisAndStayFlat)
{
    struct Case {
        float rate;
        float maxFrequency;
        bool flat;
    };
    for (const Case c : {Case{10000, 5000, true}, Case{300000, 21000, true}, Case{48000, 21000, false},
                         Case{1e9f, 21000, true}}) {
        AM_DataGraphRig rig;
        const int32_t s = rig.data("Spec", AM_ParamTypeData, 8200);
        rig.connect();
        G* g = rig.graph(230, 100);
        rig.bind(g, G::PORT_SPECTRUM, s);
        std::vector<uint8_t> b(8200, 0);
        put<int32_t>(b, 0, 2048);
        put<float>(b, 4, c.rate);
        rig.setBytes(s, b);
        g->renderOffscreen(true);
        // A width of 230 has 230 columns with a level, numbered 0 to 229, and one closing point
        // more in the list.
        ASSERT_EQ(g->getTracePointCount(0), 231) << c.rate;
        EXPECT_FLOAT_EQ(g->getMaxFrequency(), c.maxFrequency) << c.rate;
        // Worked out with the same fastLog2 as the graph's code, so its rounding cannot cause a
        // difference; the result is close to 6.0377 * -0.5 = -3.02.
        const float flatLevel = 6.0377364f * fastLog2(std::sqrt(0.5f));
        const float* levels = g->getSpectrumLevels();
        for (int32_t col : {0, 100, 229}) {
            EXPECT_NEAR(levels[col], c.flat ? flatLevel : -120.0f, 1e-3f) << c.rate << " column " << col;
        }
        EXPECT_EQ(g->getLabelCount(), 10);
        // The slot after the last of the ten labels holds a position far beyond the control, which
        // ends the list.
        EXPECT_EQ(g->getLabelPosition(10), 100000);
    }
}

// Two limits are passed at once: the control is wider than MAX_COLUMNS, and the header announces a
// longer transform than 8200 bytes can carry. Labels and columns have to stop at their array
// sizes, and a bin outside the block must not turn into a position that is not finite.
TEST(DataGraph, WideSpectrumAndLongFftStayInsideTheArrays)
{
    AM_DataGraphRig rig;
    const int32_t s = rig.data("Spec", AM_ParamTypeData, 8200);
    rig.connect();
    G* g = rig.graph(2000, 100);
    rig.bind(g, G::PORT_SPECTRUM, s);
    std::vector<uint8_t> b(8200, 0);
    put<int32_t>(b, 0, 65536); // bins far beyond the table's 1024
    put<float>(b, 4, 96000.0f);
    for (size_t k = 12; k < 8200; k += 4) {
        put<float>(b, k, 3.0f);
    }
    rig.setBytes(s, b);
    g->renderOffscreen(true);
    EXPECT_EQ(g->getLabelCount(), G::MAX_LABELS);
    EXPECT_EQ(g->getTracePointCount(0), G::MAX_COLUMNS + 1);
    for (int32_t i = 0; i < g->getTracePointCount(0); ++i) {
        ASSERT_TRUE(std::isfinite(g->getPoints()[i].y)) << i;
    }
}

// The check is made when the parameter is connected and goes by its declared size, which the rig
// stores as the maximum. A parameter of 8000 bytes is turned away and leaves the port empty, so
// the right one can still be connected afterwards.
TEST(DataGraph, SpectrumPortTakesOnlyTheSpectrumSize)
{
    AM_DataGraphRig rig;
    const int32_t other = rig.data("Spec", AM_ParamTypeData, 8000);
    const int32_t spectrum = rig.data("Spec2", AM_ParamTypeData, 8200);
    rig.connect();
    G* g = rig.graph();
    rig.bind(g, G::PORT_SPECTRUM, other);
    EXPECT_EQ(g->getPortParameter(G::PORT_SPECTRUM), nullptr);
    rig.bind(g, G::PORT_SPECTRUM, spectrum);
    EXPECT_NE(g->getPortParameter(G::PORT_SPECTRUM), nullptr);
}

// A first value of -10000 marks a trace as absent. It adds no points but still its separator, so
// the list is: 0 separator, 1 to 3 the second trace, 4 separator. On a height of 101 a value v
// lies at 100.5 - 100 * v, so 0 gives 100.5 and 1 gives 0.5. The marker 0.5 gives 50.5; the marker
// -2 is out of range and is reported as -1.
TEST(DataGraph, AbsentTraceKeepsItsNameMarkerAndSeparator)
{
    AM_DataGraphRig rig;
    const int32_t v = rig.data("Val", AM_ParamTypeRawData, 160 + 4 * 2 * 3);
    rig.connect();
    G* g = rig.graph(101, 101);
    rig.bind(g, G::PORT_VALUE, v);
    rig.setBytes(v, traces(2, 3, {{-10000.0f, 0.5f, 0.5f}, {0.0f, 0.5f, 1.0f}}, {"Absent", "Shown"}, {0.5f, -2.0f}));
    g->renderOffscreen(true);
    EXPECT_EQ(g->getTracePointCount(0), 0);
    EXPECT_STREQ(g->getTraceName(0), "Absent");
    EXPECT_FLOAT_EQ(g->getTraceMarker(0), 50.5f);
    EXPECT_FLOAT_EQ(g->getTraceMarker(1), -1.0f);
    EXPECT_EQ(g->getTraceStart(1), 1);
    EXPECT_FLOAT_EQ(g->getPoints()[0].x, G::SEPARATOR);
    ASSERT_EQ(g->getTracePointCount(1), 3);
    EXPECT_FLOAT_EQ(g->getPoints()[1].y, 100.5f);
    EXPECT_FLOAT_EQ(g->getPoints()[3].x, 100.5f);
    EXPECT_FLOAT_EQ(g->getPoints()[3].y, 0.5f);
    EXPECT_FLOAT_EQ(g->getPoints()[4].x, G::SEPARATOR);
}

TEST(DataGraph, TraceBlocksBeyondTheArraysAreCut)
{
    AM_DataGraphRig rig;
    // Nine traces of 10000 values announced; the copy holds 5000 values in all.
    const int32_t v = rig.data("Val", AM_ParamTypeRawData, 160 + 4 * 5000);
    // This block is complete, 262304 bytes for four traces of 16384 values, so here the point
    // array sets the limit and not the size of the copy.
    const int32_t big = rig.data("Big", AM_ParamTypeRawData, 160 + 4 * 4 * 16384);
    rig.connect();
    G* g = rig.graph(101, 101);
    rig.bind(g, G::PORT_VALUE, v);
    std::vector<uint8_t> b = traces(9, 10000, {}, {std::string(32, 'x')});
    // The header still announces nine traces of 10000 after the cut. The first trace gets the 5000
    // values that are there; the second would start at value 10000, beyond the end, and gets none.
    b.resize(160 + 4 * 5000);
    rig.setBytes(v, b);
    g->renderOffscreen(true);
    EXPECT_EQ(g->getTraceCount(), 4);
    EXPECT_EQ(std::string(g->getTraceName(0)), std::string(31, 'x'));
    EXPECT_EQ(g->getTracePointCount(0), 5000);
    EXPECT_EQ(g->getTracePointCount(1), 0);
    EXPECT_LE(g->getPointsUsed(), G::MAX_POINTS);

    // Four traces that each want all 16384 points: the last separators still fit.
    rig.bind(g, G::PORT_VALUE, big);
    rig.setBytes(big, traces(4, 16384, {}));
    g->renderOffscreen(true);
    EXPECT_EQ(g->getPointsUsed(), G::MAX_POINTS);
    EXPECT_FLOAT_EQ(g->getPoints()[G::MAX_POINTS - 1].x, G::SEPARATOR);
}

// Mode 0 emits one point per value, also for a single value, where there is no distance between
// neighbours to divide by. The other modes emit two points per column and are filled: 50 values
// spread over 1000 columns give 2000 points, and 202 values taken in pairs give 101 columns and
// again 202 points.
TEST(DataGraph, PolygonLineRepresentations)
{
    struct Case {
        int32_t mode;
        int32_t n;
        int32_t points;
        int32_t style;
    };
    // w' = 100: band columns C = 1000 (2C points); brushes emit a column at
    // every pair (pair step 1 above the column width 1 / 1.01), 101 in all.
    for (const Case c : {Case{0, 1, 1, G::STYLE_LINES}, Case{0, 7, 7, G::STYLE_LINES}, Case{1, 50, 2000, G::STYLE_FILLED},
                         Case{2, 202, 202, G::STYLE_FILLED}, Case{3, 202, 202, G::STYLE_FILLED}}) {
        AM_DataGraphRig rig;
        const int32_t v = rig.data("Val", AM_ParamTypeRawData, 160 + 4 * static_cast<size_t>(c.n));
        rig.connect();
        G* g = rig.graph(101, 101);
        g->setPolygonLine(c.mode);
        rig.bind(g, G::PORT_VALUE, v);
        std::vector<float> values(static_cast<size_t>(c.n), 0.5f);
        rig.setBytes(v, traces(1, c.n, {values}));
        g->renderOffscreen(true);
        EXPECT_EQ(g->getTracePointCount(0), c.points) << "mode " << c.mode << " n " << c.n;
        EXPECT_EQ(g->getDrawStyle(), c.style) << c.mode;
        for (int32_t i = 0; i < g->getTracePointCount(0); ++i) {
            ASSERT_TRUE(std::isfinite(g->getPoints()[i].x) && std::isfinite(g->getPoints()[i].y)) << c.mode;
        }
    }
}

// Positions are worked out from the size less one, which is -1, 0 and 1 for these three sizes, so
// a division by it has to be caught in each of the four representations. The loop runs over the
// whole list, so separators are checked as well.
TEST(DataGraph, DegenerateSizesGiveNoPositionThatIsNotFinite)
{
    for (const float w : {0.0f, 1.0f, 2.0f}) {
        for (int32_t mode = 0; mode < 4; ++mode) {
            AM_DataGraphRig rig;
            const int32_t v = rig.data("Val", AM_ParamTypeRawData, 160 + 4 * 4);
            rig.connect();
            G* g = rig.graph(w, w);
            g->setPolygonLine(mode);
            rig.bind(g, G::PORT_VALUE, v);
            rig.setBytes(v, traces(1, 4, {{0.1f, 0.9f, 0.2f, 0.8f}}));
            g->renderOffscreen(true);
            for (int32_t i = 0; i < g->getPointsUsed(); ++i) {
                ASSERT_TRUE(std::isfinite(g->getPoints()[i].x) && std::isfinite(g->getPoints()[i].y))
                    << "w " << w << " mode " << mode;
            }
        }
    }
}

// --- Effects ------------------------------------------------------------------------

uint32_t argb(PixelBGRA p)
{
    // Packs a pixel with alpha in the top byte, so that one comparison covers four channels and a
    // failure prints one number. Each byte is widened to unsigned first; shifted as a plain int,
    // an alpha above 127 would overflow.
    return (uint32_t{p.alpha} << 24) | (uint32_t{p.red} << 16) | (uint32_t{p.green} << 8) | p.blue;
}

// The effect is applied directly to a buffer made here, without a render, so the recorded calls
// are those of the effect alone. What counts for the trail modes is whether the scope port is
// connected, not whether it has data.
TEST(DataGraphEffects, EachModeClearsFadesOrSmearsAsItShould)
{
    struct Case {
        int32_t mode;
        bool scope;
        std::vector<std::string> effects;
    };
    const std::vector<Case> cases = {
        {AM_DataGraphModes::ECO, true, {}},
        {AM_DataGraphModes::FAST, false, {}},
        // Without the scope port every trail mode fades by 0.75 and smears uniformly.
        {AM_DataGraphModes::GLOW, false, {"fade 0.750000", "smear 0.5 0.5 0.5 0.5"}},
        {AM_DataGraphModes::WIND, false, {"fade 0.750000", "smear 0.5 0.5 0.5 0.5"}},
        {AM_DataGraphModes::GLOW, true, {"graded 0.2 0.2 0.8 0.8 0.2 0.2 0.1 0.1"}},
        {AM_DataGraphModes::FIRE, true, {"graded 0.1 0.1 0.2 0.2 0.2 0.2 0.8 0.8"}},
        {AM_DataGraphModes::WIND, true, {"graded 0.4 0.4 0.4 0.4 0.4 0.4 0.4 0.4"}},
    };
    for (const Case& c : cases) {
        AM_DataGraphRig rig;
        const int32_t plot = rig.data("Plot", AM_ParamTypeRawData, 1536);
        rig.connect();
        G* g = rig.graph(16, 16);
        if (c.scope) {
            rig.bind(g, G::PORT_OSCILLOSCOPE, plot);
        }
        AM_GraphBuffer buffer(16, 16);
        buffer.pixel(8, 8) = PixelBGRA{255, 255, 255, 255};
        G::setGraphMode(c.mode);
        g->applyGraphModeEffect(buffer);
        // clear() on the recording buffer empties the strokes but not this list, so an empty list
        // proves that eco and fast neither fade nor smear.
        EXPECT_EQ(buffer.effects, c.effects) << c.mode << " scope " << c.scope;
        // Relies on eco and fast being numbered below the trail modes. The white seed pixel has to
        // be gone entirely, alpha included.
        if (c.mode <= AM_DataGraphModes::FAST) {
            EXPECT_EQ(buffer.clears, 1);
            EXPECT_EQ(argb(buffer.pixel(8, 8)), 0u);
        }
    }
}

// The function is static and depends on nothing but its arguments, so no graph is needed. Tint 0
// turns pure green towards orange in glow and fire, tint 1 turns opaque black into a light green.
// In the expected pixels no colour exceeds alpha, as premultiplied pixels require.
TEST(DataGraphEffects, TrailColours)
{
    struct Case {
        int32_t mode;
        int32_t tint;
        PixelBGRA in;  // blue, green, red, alpha
        PixelBGRA out;
    };
    for (const Case c : {Case{AM_DataGraphModes::GLOW, 0, {0, 255, 0, 255}, {28, 159, 224, 224}},
                         Case{AM_DataGraphModes::FIRE, 0, {0, 255, 0, 255}, {28, 179, 229, 229}},
                         Case{AM_DataGraphModes::WIND, 0, {9, 100, 200, 255}, {0, 78, 179, 229}},
                         Case{AM_DataGraphModes::GLOW, 1, {0, 0, 0, 255}, {109, 219, 109, 219}},
                         Case{AM_DataGraphModes::FIRE, 1, {0, 0, 0, 255}, {119, 239, 119, 239}}}) {
        const PixelBGRA p = G::trailColour(c.in, c.mode, c.tint);
        EXPECT_EQ(argb(p), argb(c.out)) << c.mode << " tint " << c.tint;
    }
}

// A mask graphic: half opaque on its left half, opaque on its right half.
class HalfMask : public AM_TestShape {
public:
    using AM_TestShape::AM_TestShape;
    using AM_Graphic::draw;
    void draw(AM_Context& context, const Rect& rect, const AM_Colour* c1, const AM_Colour* c2, float value,
              float angle, float alpha) override
    {
        // The base class records the call in draws, which the test below counts to tell a kept
        // mask from a rebuilt one. Its picture does not matter, as the loop overwrites the whole
        // context and not just the rectangle.
        AM_TestShape::draw(context, rect, c1, c2, value, angle, alpha);
        for (int32_t y = 0; y < context.getHeight(); ++y) {
            for (int32_t x = 0; x < context.getWidth(); ++x) {
                const uint8_t a = x < context.getWidth() / 2 ? 128 : 255;
                // The same number in all four channels is premultiplied white at that alpha.
                context.getPixels()[y * context.getStride() + x] = PixelBGRA{a, a, a, a};
            }
        }
    }
};

// The caller owns the mask's cache: maskBuffer holds the drawn mask and madeFrom the graphic it
// was drawn from, and both have to be passed again unchanged for the mask to be reused. A mask
// alpha of 128 takes 200 to 200 * 128 / 255, about 100, and a second pass takes that to about 50;
// 255 leaves 200 as it is.
TEST(DataGraphEffects, AlphaMaskMultipliesAndIsKeptUntilItsGraphicOrSizeChanges)
{
    AM_DataGraphRig rig;
    rig.connect();
    HalfMask mask(&rig.viewMan, 0, "DataGraphAlphaMask");
    AM_GraphBuffer buffer(8, 4);
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 8; ++x) {
            buffer.pixel(x, y) = PixelBGRA{200, 200, 200, 200};
        }
    }
    std::unique_ptr<AM_Context> maskBuffer;
    AM_Graphic* madeFrom = nullptr;
    AM_DataGraphModes::applyAlphaMask(&rig.viewMan, buffer, &mask, maskBuffer, madeFrom);
    EXPECT_NEAR(buffer.pixel(1, 1).alpha, 100, 2);
    EXPECT_NEAR(buffer.pixel(1, 1).green, 100, 2);
    EXPECT_EQ(buffer.pixel(6, 1).alpha, 200);
    AM_DataGraphModes::applyAlphaMask(&rig.viewMan, buffer, &mask, maskBuffer, madeFrom);
    EXPECT_NEAR(buffer.pixel(1, 1).alpha, 50, 2);
    EXPECT_EQ(mask.draws.size(), 1u) << "the mask buffer is kept";
    // Changing only the size of the target has to discard the kept mask, although the graphic is
    // the same.
    buffer.setSize(6, 4);
    AM_DataGraphModes::applyAlphaMask(&rig.viewMan, buffer, &mask, maskBuffer, madeFrom);
    EXPECT_EQ(mask.draws.size(), 2u) << "rebuilt at the new size";
}

// Rows count downwards, so up means a smaller y: the seed at (5, 9) has to be brightest at (7, 7).
// The smear spreads it over neighbours, so the test looks for the highest alpha and not for a
// single lit pixel; a pixel far from the seed must stay empty.
TEST(DataGraphEffects, WindDriftsTwoRightAndTwoUp)
{
    AM_DataGraphRig rig;
    const int32_t plot = rig.data("Plot", AM_ParamTypeRawData, 1536);
    rig.connect();
    G* g = rig.graph(16, 16);
    rig.bind(g, G::PORT_OSCILLOSCOPE, plot);
    AM_GraphBuffer buffer(16, 16);
    buffer.pixel(5, 9) = PixelBGRA{0, 255, 255, 255};
    G::setGraphMode(AM_DataGraphModes::WIND);
    g->applyGraphModeEffect(buffer);
    int32_t bestX = -1;
    int32_t bestY = -1;
    int32_t best = -1;
    for (int32_t y = 0; y < 16; ++y) {
        for (int32_t x = 0; x < 16; ++x) {
            if (buffer.pixel(x, y).alpha > best) {
                best = buffer.pixel(x, y).alpha;
                bestX = x;
                bestY = y;
            }
        }
    }
    EXPECT_EQ(bestX, 7);
    EXPECT_EQ(bestY, 7);
    EXPECT_EQ(argb(buffer.pixel(0, 3)), 0u);
}

// --- Drawing -----------------------------------------------------------------------

TEST(DataGraphDrawing, TraceNamesAndLevelLabels)
{
    AM_DataGraphRig rig;
    const int32_t v = rig.data("Val", AM_ParamTypeRawData, 160 + 4 * 2);
    rig.connect();
    G* g = rig.graph(101, 101);
    rig.colour(g, G::COLOUR_VALUE, 0xFF0000FF);
    rig.bind(g, G::PORT_VALUE, v);
    // Two values and one name without a marker: the name is then the one text to expect. It goes
    // to the context passed to draw(), above the control at a negative y, whereas the trace itself
    // is in the graph's off-screen buffer.
    rig.setBytes(v, traces(1, 2, {{0.0f, 1.0f}}, {"Kick"}, {-1.0f}));
    g->renderOffscreen(true);
    AM_RecordingContext editor;
    g->draw(editor);
    ASSERT_EQ(editor.texts.size(), 1u);
    EXPECT_EQ(editor.texts[0].text, "Kick");
    EXPECT_FLOAT_EQ(editor.texts[0].box.y, -17.0f);
    // The trace drawn into the buffer, thin polylines of the graph width.
    ASSERT_FALSE(rig.bufferOf(g)->strokes.empty());
    EXPECT_EQ(rig.bufferOf(g)->strokes.back().points.size(), 2u);
}

TEST(DataGraphDrawing, SpectrumScaleLabels)
{
    AM_DataGraphRig rig;
    const int32_t s = rig.data("Spec", AM_ParamTypeData, 8200);
    rig.connect();
    G* g = rig.graph(230, 120);
    rig.colour(g, G::COLOUR_MARKS, 0xFFFFFFFF);
    rig.bind(g, G::PORT_SPECTRUM, s);
    // A block of zeros is enough here: the scale is placed even though the header holds a
    // transform length and a rate of 0.
    rig.setBytes(s, std::vector<uint8_t>(8200, 0));
    g->renderOffscreen(true);
    AM_RecordingContext editor;
    g->draw(editor);
    std::vector<std::string> texts = editor.drawnTexts();
    // Level labels +24 .. -24 (rows 0 .. 7; the top row at y = 0 is not drawn).
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "+24"), 0);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "+18"), 1);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "-18"), 1);
    // Each label the gather placed is drawn with its text.
    for (int32_t i = 0; i < g->getLabelCount(); ++i) {
        char expected[32];
        // Frequencies outside the labelled range give no text and are passed over. At least one
        // match is asked for, not exactly one, since a text may occur more than once.
        if (G::frequencyLabel(g->getLabelFrequency(i), expected)) {
            EXPECT_GE(std::count(texts.begin(), texts.end(), expected), 1) << g->getLabelFrequency(i);
        }
    }
}

// Digits are cut off, not rounded: 999.9 gives 999, 1550 gives 1.5k and 19999 gives 19.9k. From
// 20000 up, and at 0 or below, there is no label; the text is then empty but still terminated, so
// a caller may read it in both cases.
TEST(DataGraphDrawing, FrequencyLabelTexts)
{
    struct Case {
        float hz;
        const char* text; // null: no label
    };
    for (const Case c : {Case{0.0f, nullptr}, Case{50.7f, "50"}, Case{999.9f, "999"}, Case{1000.0f, "1.0k"},
                         Case{1550.0f, "1.5k"}, Case{19999.0f, "19.9k"}, Case{20000.0f, nullptr}, Case{-5.0f, nullptr}}) {
        char text[32];
        EXPECT_EQ(G::frequencyLabel(c.hz, text), c.text != nullptr) << c.hz;
        EXPECT_STREQ(text, c.text ? c.text : "") << c.hz;
    }
}

// --- Timer -------------------------------------------------------------------------

TEST(DataGraphTimer, RendersByDoUpdateAndTheCountdown)
{
    struct Case {
        int32_t mode;
        bool doUpdate;
        std::vector<int32_t> renders; // cumulative renders after each tick
    };
    // With DoUpdate set, two renders add up: one for the flag at each tick and one from the
    // countdown. In eco the countdown fires at ticks 1 and 3, so the totals are 2, 3, 5, 6; in
    // fast it fires at each tick, which makes two renders a tick.
    const std::vector<Case> cases = {
        // Without DoUpdate: every tick, every second tick in eco.
        {AM_DataGraphModes::FAST, false, {1, 2, 3, 4}},
        {AM_DataGraphModes::ECO, false, {1, 1, 2, 2}},
        // DoUpdate set and never cleared (this engine's data read does not
        // clear it, as the scope's does): a set flag is new data at every
        // tick, so the graph keeps rendering; before, only a change of the
        // flag rendered, and a flag set again between two ticks froze it.
        {AM_DataGraphModes::FAST, true, {2, 4, 6, 8, 10, 12, 14, 16}},
        {AM_DataGraphModes::ECO, true, {2, 3, 5, 6}},
    };
    for (const Case& c : cases) {
        AM_DataGraphRig rig;
        const int32_t plot = rig.data("Plot", AM_ParamTypeRawData, 1536);
        const int32_t upd = rig.meter("Upd");
        rig.connect();
        G* g = rig.graph(100, 100);
        rig.bind(g, G::PORT_OSCILLOSCOPE, plot);
        rig.setBytes(plot, std::vector<uint8_t>(1536, 127));
        G::setGraphMode(c.mode);
        // The mode is stored as a preference as well, because reading the preference sets the
        // process-wide mode; a preference naming another mode could replace the one just set.
        rig.viewMan.setPreference("DataGraph", "Graph Mode", GraphStyleNames[static_cast<size_t>(c.mode)].c_str(), 1,
                                  1, false);
        if (c.doUpdate) {
            rig.bind(g, G::PORT_DO_UPDATE, upd);
            // Stays 1 for the whole case, as nothing here writes it back to 0.
            rig.engine.values[static_cast<size_t>(upd)] = 1.0f;
        }
        std::vector<int32_t> seen;
        for (size_t i = 0; i < c.renders.size(); ++i) {
            AM_ControlRig::tick(g);
            seen.push_back(g->getRenderCount());
        }
        EXPECT_EQ(seen, c.renders) << "mode " << c.mode << " doUpdate " << c.doUpdate;
    }
}

// --- Menu, preference and script --------------------------------------------------------

TEST(DataGraphMenu, ModesOfferedTickedAndStored)
{
    for (const bool scope : {false, true}) {
        AM_DataGraphRig rig;
        const int32_t plot = rig.data("Plot", AM_ParamTypeRawData, 1536);
        rig.connect();
        G* g = rig.graph();
        if (scope) {
            rig.bind(g, G::PORT_OSCILLOSCOPE, plot);
        }
        const float at[2] = {10, 10};
        g->mouseDown(at, 2);
        const std::vector<AM_MenuEntry> table = rig.viewMan.menuTable();
        ASSERT_EQ(table.size(), scope ? 5u : 3u);
        for (size_t i = 0; i < table.size(); ++i) {
            // The upper half of a tag carries 50 plus the mode and the lower half the number 5, so
            // entry 2 is (52 << 16) | 5. Entry 2 is also the ticked one, glow, the default mode,
            // since the rig has reset the mode and no preference is stored.
            EXPECT_EQ(table[i].tag, ((50 + static_cast<int32_t>(i)) << 16) | 5);
            EXPECT_EQ((table[i].flags & AM_MenuTable::CHECKED) != 0, i == 2) << i;
        }
        if (scope) {
            // A choice has to do two things: change the mode shared by the graphs and store its
            // name, so that a later read of the preference gives the same mode.
            ASSERT_TRUE(rig.viewMan.chooseMenuEntry(rig.viewMan.findMenuEntry("fire")));
            EXPECT_EQ(G::getGraphMode(), AM_DataGraphModes::FIRE);
            const char* stored = rig.viewMan.findPreference("DataGraph", "Graph Mode", 1);
            ASSERT_NE(stored, nullptr);
            EXPECT_STREQ(stored, "fire");
        }
    }
}

TEST(DataGraphMenu, PreferenceRecordAndUnknownText)
{
    AM_DataGraphRig rig;
    const int32_t plot = rig.data("Plot", AM_ParamTypeRawData, 1536);
    rig.connect();
    G* g = rig.graph();
    rig.bind(g, G::PORT_OSCILLOSCOPE, plot);
    std::vector<const AM_ControlPreferenceKey*> keys;
    g->getPreferenceKeys(keys);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_STREQ(keys[0]->owner, "DataGraph");
    EXPECT_STREQ(keys[0]->name, "Graph Mode");
    const PreferenceDefinition& d = G::preferenceDefinition();
    EXPECT_EQ(d.group.view(), "DataGraph");
    EXPECT_EQ(d.defaultValue.view(), "glow");
    // Set once in the process, by the first graph bound to a scope or rendering.
    EXPECT_TRUE(d.choiceCount == 5 || d.choiceCount == 3) << d.choiceCount;
    // Storing the text alone does not change the mode; the read that follows does. A text that
    // names no mode leaves the mode as it was.
    rig.viewMan.setPreference("DataGraph", "Graph Mode", "wind", 1, 1, false);
    g->readGraphModePreference();
    EXPECT_EQ(G::getGraphMode(), AM_DataGraphModes::WIND);
    rig.viewMan.setPreference("DataGraph", "Graph Mode", "winds", 1, 1, false);
    g->readGraphModePreference();
    EXPECT_EQ(G::getGraphMode(), AM_DataGraphModes::WIND);
}

// The value is written in both states, 1.20 for a fresh graph and 1.00 after the layout has set 1,
// so neither is left out of the script as a default. The text has two decimals whatever the layout
// gave.
TEST(DataGraphScript, PolyYoffIsWrittenAtBothStarts)
{
    AM_DataGraphRig rig;
    rig.connect();
    G* g = rig.graph();
    const std::string fresh = AM_ControlRig::scriptOf(g);
    EXPECT_NE(fresh.find("name='Poly Yoff' id='0' value='1.20'"), std::string::npos) << fresh;
    g->readLayoutProperty("Poly Yoff", 0, "1");
    const std::string atDefault = AM_ControlRig::scriptOf(g);
    EXPECT_NE(atDefault.find("name='Poly Yoff' id='0' value='1.00'"), std::string::npos) << atDefault;
}

// The first argument is a direction and not an amount: 0 is a full step down, from 3 to 2, and 1
// at the maximum of 3 leaves the value there.
TEST(DataGraphWheel, StepsHeldToTheRange)
{
    AM_DataGraphRig rig;
    const int32_t wheel = rig.param("Whl", AM_ParamTypeReal, 0.0f, 3.0f);
    rig.connect();
    G* g = rig.graph();
    rig.bind(g, G::PORT_WHEEL, wheel);
    rig.engine.values[static_cast<size_t>(wheel)] = 3.0f;
    g->mouseWheel(1.0f, 0);
    EXPECT_FLOAT_EQ(rig.engine.values[static_cast<size_t>(wheel)], 3.0f);
    g->mouseWheel(0.0f, 0);
    EXPECT_FLOAT_EQ(rig.engine.values[static_cast<size_t>(wheel)], 2.0f);
}

// The preference definition is static and shared, so it has to outlast the graphs that asked for
// it. Graphs are deleted out of order, from the middle and then the first, and the choices must
// still point into the shared table of names. The deleted pointers remain in the vector and must
// not be used again.
TEST(DataGraphLifecycle, GraphsComeAndGoInAnyOrder)
{
    AM_DataGraphRig rig;
    rig.connect();
    std::vector<G*> made;
    for (int32_t i = 0; i < 4; ++i) {
        made.push_back(rig.graph());
        std::vector<const AM_ControlPreferenceKey*> keys;
        made.back()->getPreferenceKeys(keys);
    }
    made[2]->deleteControl();
    made[0]->deleteControl();
    G* later = rig.graph();
    std::vector<const AM_ControlPreferenceKey*> keys;
    later->getPreferenceKeys(keys);
    EXPECT_EQ(G::preferenceDefinition().name.view(), "Graph Mode");
    EXPECT_EQ(G::preferenceDefinition().choices, GraphStyleNames.data());
}

} // namespace

namespace {

// A port counts as free while its parameter is 0. Source -1 changes nothing, 3 goes to the first
// connected port and 5 to the next, passing over the unconnected port between them. With both
// taken, 7, 9 and 11 go to the first, the second and the first again.
TEST(DataGraphScopeSources, FreePortsFirstThenInTurn)
{
    AM_DataGraphRig rig;
    std::array<int32_t, 4> sources{};
    for (int32_t i = 0; i < 4; ++i) {
        const std::string name = "Src" + std::to_string(i);
        sources[static_cast<size_t>(i)] = rig.param(name.c_str(), AM_ParamTypeInteger, 0.0f, 20.0f);
    }
    rig.connect();
    G* g = rig.graph();
    // Ports 8 and 10 connected, 9 and 11 not.
    rig.bind(g, G::PORT_SCOPE_SOURCE, sources[0]);
    rig.bind(g, G::PORT_SCOPE_SOURCE + 2, sources[2]);
    const auto value = [&](int32_t i) { return rig.engine.values[static_cast<size_t>(sources[static_cast<size_t>(i)])]; };
    g->assignScopeSource(-1);
    EXPECT_EQ(value(0), 0.0f);
    g->assignScopeSource(3);
    g->assignScopeSource(5);
    EXPECT_EQ(value(0), 3.0f);
    EXPECT_EQ(value(2), 5.0f);
    // Both hold sources: the next ones go to the connected ports in turn.
    g->assignScopeSource(7);
    EXPECT_EQ(value(0), 7.0f);
    g->assignScopeSource(9);
    EXPECT_EQ(value(2), 9.0f);
    g->assignScopeSource(11);
    EXPECT_EQ(value(0), 11.0f);
}

} // namespace

namespace {

// The meters hold fractions of the trace: with 10 points, 0.8 is index 8 and 0.2 is index 2.
// Neighbouring strokes share their joining point so that no gap shows: points 0 to 2 make three
// and 2 to 7 make six; in the last case 0 to 4 make five and 4 to 9 make six.
TEST(DataGraphDrawing, MeterSegmentsOfTheFirstTrace)
{
    struct Stroke {
        size_t points;
        float width;
        uint32_t rgba;
    };
    struct Case {
        float on;
        float off;
        std::vector<Stroke> strokes;
    };
    constexpr uint32_t VALUE = 0xFF0000FF;
    constexpr uint32_t VALUE2 = 0x00FF00FF;
    const std::vector<Case> cases = {
        // An on index of 0, or an off index equal to it: the whole trace in Value2 at the graph width.
        {0.0f, 0.0f, {{10, 2.0f, VALUE2}}},
        {0.5f, 0.5f, {{10, 2.0f, VALUE2}}},
        // Off 2, on 8: thin Value2 up to off, then Value at the graph width up to on - 1.
        {0.8f, 0.2f, {{3, 1.0f, VALUE2}, {6, 2.0f, VALUE}}},
        // Off 0, on 5: Value up to on - 1, then thin Value2 from on - 1 to the end.
        {0.5f, 0.0f, {{5, 2.0f, VALUE}, {6, 1.0f, VALUE2}}},
    };
    for (const Case& c : cases) {
        AM_DataGraphRig rig;
        const int32_t v = rig.data("Val", AM_ParamTypeRawData, 160 + 4 * 10);
        const int32_t on = rig.meter("On");
        const int32_t off = rig.meter("Off");
        rig.connect();
        // Eco clears the buffer, and with it the recorded strokes, before each render, so the list
        // compared below belongs to the last render alone.
        rig.viewMan.setPreference("DataGraph", "Graph Mode", "eco", 1, 1, false);
        G* g = rig.graph(101, 101);
        rig.colour(g, G::COLOUR_VALUE, VALUE);
        rig.colour(g, G::COLOUR_VALUE2, VALUE2);
        g->readLayoutProperty("Line Width Graph", 0, "2");
        rig.bind(g, G::PORT_VALUE, v);
        rig.bind(g, G::PORT_METER_ON, on);
        rig.bind(g, G::PORT_METER_OFF, off);
        rig.setBytes(v, traces(1, 10, {std::vector<float>(10, 0.5f)}));
        rig.engine.values[static_cast<size_t>(on)] = c.on;
        rig.engine.values[static_cast<size_t>(off)] = c.off;
        // A tick is used instead of a direct render, and the meter values have to be in place
        // before it.
        AM_ControlRig::tick(g);
        ASSERT_NE(rig.bufferOf(g), nullptr);
        const auto& strokes = rig.bufferOf(g)->strokes;
        ASSERT_EQ(strokes.size(), c.strokes.size()) << "on " << c.on << " off " << c.off;
        for (size_t i = 0; i < strokes.size(); ++i) {
            EXPECT_EQ(strokes[i].points.size(), c.strokes[i].points) << c.on << " " << c.off << " stroke " << i;
            EXPECT_FLOAT_EQ(strokes[i].width, c.strokes[i].width) << c.on << " " << c.off << " stroke " << i;
            EXPECT_EQ(strokes[i].rgba, c.strokes[i].rgba) << c.on << " " << c.off << " stroke " << i;
        }
    }
}

} // namespace
