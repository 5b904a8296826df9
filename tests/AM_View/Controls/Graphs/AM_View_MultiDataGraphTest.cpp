// The multi data graph over the fake bridge: records and axes from a
// synthetic block, strokes and fills per style, the checked offsets, the
// serial gate, the timer and the graph-mode preference.

#include "AM_View/Controls/Graphs/AM_DataGraphRig.h"

#include "AudioModulesFrame/AM_Preferences.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using M = AM_View_MultiDataGraph;

// Builds synthetic render blocks, feeds them to a multi data graph and checks the strokes, stems,
// records and render counts that come out. A test describes its curves as Graph values,
// renderBlock() lays them out as bytes, and MultiRig::set() puts those bytes behind the bound data
// port. render() or a timer tick then makes the control read the block. Tests that need axes or
// broken offsets overwrite single fields between renderBlock() and set().
struct Graph {
    uint32_t colour;
    uint32_t style;
    std::vector<Point> points;
    bool shown = true;
};

// A RenderData block: header, records of 40 bytes from offset 80, then the points.
std::vector<uint8_t> renderBlock(const std::vector<Graph>& graphs, bool gate = false, uint32_t serial = 0)
{
    // Only the header and the records are allocated here; the points are appended later, so the
    // loop needs put to grow the vector. The bytes left at 0 matter too: byte 56 stays 0, which
    // marks the embedded axes as not valid.
    std::vector<uint8_t> b(80 + 40 * graphs.size(), 0);
    put<uint32_t>(b, 8, static_cast<uint32_t>(graphs.size()));
    put<int64_t>(b, 16, 80);
    put<int64_t>(b, 24, 40);
    put<uint8_t>(b, 60, gate ? 1 : 0);
    put<uint32_t>(b, 64, serial);
    for (size_t i = 0; i < graphs.size(); ++i) {
        const size_t record = 80 + 40 * i;
        // The end of the block is read anew for each record, so its points start behind those of
        // the record before.
        const size_t at = b.size();
        // The distance counts from the record, not from the block. With two graphs the first
        // record is at 80 and its points at 160, so 80 is stored; if it has two points, the second
        // record at 120 stores 176 - 120 = 56.
        put<int64_t>(b, record + 8, static_cast<int64_t>(at - record));
        put<uint32_t>(b, record + 20, static_cast<uint32_t>(graphs[i].points.size()));
        put<uint8_t>(b, record + 24, graphs[i].shown ? 1 : 0);
        put<uint32_t>(b, record + 28, graphs[i].colour);
        put<uint32_t>(b, record + 32, graphs[i].style);
        for (size_t k = 0; k < graphs[i].points.size(); ++k) {
            put<float>(b, at + 8 * k, graphs[i].points[k].x);
            put<float>(b, at + 8 * k + 4, graphs[i].points[k].y);
        }
    }
    return b;
}

struct MultiRig : AM_DataGraphRig {
    M* m = nullptr;
    int32_t data = -1;
    int32_t config = -1;
    int32_t update = -1;
    // The default view of 104 by 104 leaves 100 by 100 for the curves, with a margin of 2 on each
    // side, so a fraction of an axis reads directly as pixels.
    explicit MultiRig(size_t size = 4096, float w = 104, float h = 104)
    {
        data = AM_DataGraphRig::data("RD", AM_ParamTypeData, size);
        config = AM_DataGraphRig::data("RC", AM_ParamTypeData, 24);
        update = meter("Upd");
        connect();
        m = multi(w, h);
        bind(m, M::PORT_RENDER_DATA, data);
        // Eleven slots get distinct colours, from 0x100000FF for slot 0 to 0xB00000FF for slot 10.
        // That makes 11 the first colour index without a slot.
        for (int32_t c = 0; c < 11; ++c) {
            colour(m, M::COLOUR_GRAPH0 + c, 0x10000000u * static_cast<uint32_t>(c + 1) | 0xFF);
        }
    }
    void set(const std::vector<uint8_t>& bytes) { setBytes(data, bytes); }
};

TEST(MultiDataGraph, StylesDrawTheirStrokesFillsAndStems)
{
    MultiRig rig(4096, 104, 100);
    const std::vector<Point> pts = {{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.5f}};
    // No config port is bound and the block's axes are not valid, so the linear 0..1 axes apply.
    rig.set(renderBlock({{0, 0, pts}, {1, 1, pts}, {2, 2, pts}, {3, 3, pts}, {4, 4, pts}, {5, 5, pts}, {11, 0, pts},
                         {6, 0, pts, false}}));
    rig.m->render();
    AM_GraphBuffer* b = rig.bufferOf(rig.m);
    ASSERT_NE(b, nullptr);
    // Styles 0, 1, 2 stroke (2 also fills); 3 and 4 draw a stem per point;
    // style 5, colour 11 and the hidden record draw nothing.
    ASSERT_EQ(b->strokes.size(), 3u);
    EXPECT_FALSE(b->strokes[0].closed);
    EXPECT_TRUE(b->strokes[1].closed);
    EXPECT_FALSE(b->strokes[2].closed);
    EXPECT_EQ(b->polygons.size(), 1u);
    // Two stem styles with three points each give six lines in record order: 0 to 2 belong to
    // style 3, 3 to 5 to style 4.
    ASSERT_EQ(b->lines.size(), 6u);
    // Linear axes 0..1 over w' = 100, h' = 96: x = 2 + 100 px, y = 98 - 96 py.
    EXPECT_FLOAT_EQ(b->strokes[0].points[1].x, 52.0f);
    EXPECT_FLOAT_EQ(b->strokes[0].points[1].y, 2.0f);
    EXPECT_FLOAT_EQ(b->strokes[0].points[0].y, 98.0f);
    EXPECT_FLOAT_EQ(b->lines[0].a.y, 102.0f) << "stems from below the visible area";
    EXPECT_FLOAT_EQ(b->lines[3].a.y, 0.0f) << "stems from the top";
    // The first point has y = 0, so its stem runs from the top down to 98 - 96 * 0 = 98.
    EXPECT_FLOAT_EQ(b->lines[3].b.y, 98.0f);
}

TEST(MultiDataGraph, AxesFromConfigOrTheBlockAndTheLogFloor)
{
    MultiRig rig;
    std::vector<uint8_t> b = renderBlock({{0, 0, {{1.0f, 10.0f}, {100.0f, 1000.0f}}}});
    // Embedded axes: y 0 .. 1000 log, x 0 .. 100 log, valid.
    put<float>(b, 32, 0.0f);
    put<float>(b, 36, 1000.0f);
    put<float>(b, 40, 0.0f);
    put<float>(b, 44, 100.0f);
    put<float>(b, 48, 1.0f);
    put<float>(b, 52, 1.0f);
    put<uint8_t>(b, 56, 1);
    rig.set(b);
    rig.m->render();
    const M::Axes axes = rig.m->currentAxes();
    EXPECT_TRUE(axes.xLog && axes.yLog);
    const std::vector<M::Record> records = rig.m->records();
    ASSERT_EQ(records.size(), 1u);
    std::vector<Point> mapped;
    EXPECT_EQ(rig.m->mapGraphPoints(records[0], mapped), 2);
    ASSERT_EQ(mapped.size(), 2u);
    // A minimum of 0 starts at 1e-13: log10(x) + 13 of the 15 decades (x), 16 (y).
    EXPECT_NEAR(mapped[0].x, 2.0f + 13.0f / 15.0f * 100.0f, 1e-3f);
    EXPECT_NEAR(mapped[1].x, 102.0f, 1e-3f);
    EXPECT_NEAR(mapped[1].y, 2.0f, 1e-3f);

    // A RenderConfig port replaces them; equal linear bounds give no position.
    rig.bind(rig.m, M::PORT_RENDER_CONFIG, rig.config);
    std::vector<uint8_t> c(24, 0);
    put<float>(c, 4, 0.0f); // y 0 .. 0
    put<float>(c, 12, 1.0f);
    rig.setBytes(rig.config, c);
    // The result is still 2 although no position comes out, so it must not be taken for the size
    // of mapped. mapped held two points from the call before, so this also shows that it is
    // emptied.
    EXPECT_EQ(rig.m->mapGraphPoints(records[0], mapped), 2);
    EXPECT_TRUE(mapped.empty());
}

TEST(MultiDataGraph, OffsetsThatDoNotFitAreSkipped)
{
    struct Case {
        const char* what;
        size_t offset;
        int64_t value;
        size_t records;
    };
    // The block has 512 bytes, so (512 - 80) / 40 leaves room for 10 whole records however many
    // the header claims. A bad points field costs only its own record, hence 1 of 2. The last case
    // asks for 2^30 points of 8 bytes, 2^33 in all, which would wrap to 0 in 32-bit arithmetic.
    for (const Case c : {Case{"record count", 8, 1000000, 10}, Case{"records offset", 16, 1 << 20, 0},
                         Case{"negative distance", 24, -40, 0}, Case{"points offset", 80 + 8, 1 << 20, 1},
                         Case{"point count", 80 + 20, 1 << 30, 1}}) {
        MultiRig rig(512);
        std::vector<uint8_t> b = renderBlock({{0, 0, {{0.0f, 0.0f}, {1.0f, 1.0f}}}, {1, 0, {{0.5f, 0.5f}}}});
        // Both counts are 4 bytes wide. Writing 8 at 80 + 20 would also clear the shown byte at 80
        // + 24, and the record could then drop out for the wrong reason.
        if (c.offset == 8 || c.offset == 80 + 20) {
            put<uint32_t>(b, c.offset, static_cast<uint32_t>(c.value));
        } else {
            put<int64_t>(b, c.offset, c.value);
        }
        rig.set(b);
        rig.m->render();
        // This is an upper limit only; the render() above must also get through the broken block.
        EXPECT_LE(rig.m->records().size(), c.records) << c.what;
    }
}

TEST(MultiDataGraph, SerialGateDrawsOncePerSerial)
{
    MultiRig rig;
    rig.set(renderBlock({{0, 0, {{0.0f, 0.0f}, {1.0f, 1.0f}}}}, true, 7));
    rig.m->render();
    rig.m->render();
    EXPECT_EQ(rig.m->getDrawCount(), 1);
    rig.set(renderBlock({{0, 0, {{0.0f, 0.0f}, {1.0f, 1.0f}}}}, true, 8));
    rig.m->render();
    EXPECT_EQ(rig.m->getDrawCount(), 2);
    // The serial stays at 8, so it is the cleared gate alone that lets both of the next renders
    // draw: 2 + 2 = 4.
    rig.set(renderBlock({{0, 0, {{0.0f, 0.0f}, {1.0f, 1.0f}}}}, false, 8));
    rig.m->render();
    rig.m->render();
    EXPECT_EQ(rig.m->getDrawCount(), 4);
}

TEST(MultiDataGraph, TimerRendersAndRedraws)
{
    struct Case {
        int32_t mode;
        int32_t doUpdate; // -1 not connected
        std::vector<int32_t> renders;
        std::vector<int32_t> redraws;
    };
    // Without the update port FAST renders on ticks 1, 3 and 5 and ECO on 1 and 4. A port value of
    // 1 renders on all six ticks in FAST mode; 0 renders on none and only redraws, on ticks 2 and
    // 5.
    const std::vector<Case> cases = {
        {AM_DataGraphModes::FAST, -1, {1, 1, 2, 2, 3, 3}, {}},
        {AM_DataGraphModes::ECO, -1, {1, 1, 1, 2, 2, 2}, {}},
        {AM_DataGraphModes::FAST, 1, {1, 2, 3, 4, 5, 6}, {}},
        {AM_DataGraphModes::FAST, 0, {0, 0, 0, 0, 0, 0}, {0, 1, 1, 1, 2, 2}},
    };
    for (const Case& c : cases) {
        MultiRig rig;
        rig.set(renderBlock({{0, 0, {{0.0f, 0.0f}, {1.0f, 1.0f}}}}));
        rig.viewMan.setPreference("MultiDataGraph", "Graph Mode", GraphStyleNames[static_cast<size_t>(c.mode)].c_str(),
                                  1, 1, false);
        // The mode is static and so shared by all instances: it outlives the rig, and each case
        // has to set its own. The last case leaves FAST behind.
        M::setGraphMode(c.mode);
        if (c.doUpdate >= 0) {
            rig.bind(rig.m, M::PORT_DO_UPDATE, rig.update);
            rig.engine.values[static_cast<size_t>(rig.update)] = static_cast<float>(c.doUpdate);
        }
        std::vector<int32_t> renders;
        std::vector<int32_t> redraws;
        // Taken after the setup, so invalidations caused by binding and preferences do not count.
        const int32_t before = rig.viewMan.invalidations;
        for (size_t i = 0; i < c.renders.size(); ++i) {
            AM_ControlRig::tick(rig.m);
            renders.push_back(rig.m->getRenderCount());
            redraws.push_back(rig.viewMan.invalidations - before);
        }
        EXPECT_EQ(renders, c.renders) << "mode " << c.mode << " doUpdate " << c.doUpdate;
        // An empty list means the redraws of that case are not checked.
        if (!c.redraws.empty()) {
            EXPECT_EQ(redraws, c.redraws) << "a redraw every third tick";
        }
    }
}

TEST(MultiDataGraph, StartsFastWithGlowAsThePreferenceDefault)
{
    AM_DataGraphRig rig;
    rig.connect();
    M* m = rig.multi();
    EXPECT_EQ(M::getGraphMode(), AM_DataGraphModes::FAST);
    std::vector<const AM_ControlPreferenceKey*> keys;
    m->getPreferenceKeys(keys);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_STREQ(keys[0]->owner, "MultiDataGraph");
    EXPECT_STREQ(keys[0]->defaultValue, "glow");
    EXPECT_EQ(M::preferenceDefinition().defaultValue.view(), "glow");
    EXPECT_EQ(M::preferenceDefinition().choices, AM_View_DataGraph::preferenceDefinition().choices);
}

TEST(MultiDataGraph, ShortBlockKeepsTheLastPicture)
{
    // 40 bytes are less than the 80-byte header. Filled with 0xFF they would give a huge record
    // count and offsets of -1, so the control has to stop at the size. Nothing was drawn before,
    // hence no buffer at all.
    MultiRig rig(40);
    rig.set(std::vector<uint8_t>(40, 0xFF));
    rig.m->render();
    EXPECT_EQ(rig.m->getBuffer(), nullptr);
}

} // namespace
