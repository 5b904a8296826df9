// Arbitrary bytes as one block of the data graphs. The first bytes choose
// the block kind (scope levels, spectrum, traces, points, RenderData with
// or without a RenderConfig), the control's size, the trace representation
// and the GUI scale; the rest is the block, of a size the bytes also give.
// The graph gathers and renders it in every graph mode into an off-screen
// image and draws itself. Nothing may read or write outside a block or an
// array, and no point list may hold a position that is not finite.

#include "AM_View/Controls/Graphs/AM_DataGraphRig.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

struct ByteReader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t next() { return at < size ? data[at++] : 0; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ByteReader bytes{data, size};
    const int32_t kind = bytes.next() % 6;
    const float w = static_cast<float>(bytes.next()) * 5.0f;
    const float h = static_cast<float>(bytes.next());
    const int32_t representation = bytes.next() % 5;
    const float scale = bytes.next() % 2 == 0 ? 1.0f : 2.0f;
    // The block's declared size: the bytes that follow, or a fixed one.
    const size_t declared = bytes.next() % 2 == 0 ? size - std::min(size, bytes.at + 1) : 8200;
    bytes.next();
    const std::vector<uint8_t> block(data + std::min(bytes.at, size), data + size);

    AM_DataGraphRig rig;
    rig.viewMan.setScale(scale);
    const size_t bytes0 = std::max<size_t>(declared, 1);
    const int32_t types[4] = {AM_ParamTypeRawData, AM_ParamTypeData, AM_ParamTypeRawData, 0x704};
    const int32_t index = rig.data("Blk", kind < 4 ? types[kind] : AM_ParamTypeData, bytes0);
    const int32_t config = rig.data("RC", AM_ParamTypeData, 24);
    const int32_t on = rig.meter("On");
    rig.connect();
    rig.setBytes(index, block);
    AM_RecordingContext editor;
    editor.setScale(scale);
    if (kind < 4) {
        AM_View_DataGraph* g = rig.graph(w, h);
        rig.colour(g, AM_View_DataGraph::COLOUR_VALUE, 0xFF0000FF);
        rig.colour(g, AM_View_DataGraph::COLOUR_MARKS, 0xFFFFFFFF);
        rig.colour(g, AM_View_DataGraph::COLOUR_GRID, 0x808080FF);
        if (representation == 4) {
            rig.colour(g, AM_View_DataGraph::COLOUR_VALUE2, 0x00FF00FF);
            rig.bind(g, AM_View_DataGraph::PORT_METER_ON, on);
            rig.engine.values[static_cast<size_t>(on)] = static_cast<float>(h) / 255.0f;
        }
        g->setPolygonLine(representation % 4);
        const int32_t ports[4] = {AM_View_DataGraph::PORT_OSCILLOSCOPE, AM_View_DataGraph::PORT_SPECTRUM,
                                  AM_View_DataGraph::PORT_VALUE, AM_View_DataGraph::PORT_POINTS};
        rig.bind(g, ports[kind], index);
        for (int32_t mode = 0; mode < AM_DataGraphModes::COUNT; ++mode) {
            rig.viewMan.setPreference("DataGraph", "Graph Mode", GraphStyleNames[static_cast<size_t>(mode)].c_str(), 1,
                                      1, false);
            AM_ControlRig::tick(g);
            g->renderOffscreen(true);
            check(g->getPointsUsed() >= 0 && g->getPointsUsed() <= AM_View_DataGraph::MAX_POINTS);
            for (int32_t i = 0; i < g->getPointsUsed(); ++i) {
                check(std::isfinite(g->getPoints()[i].x) && std::isfinite(g->getPoints()[i].y));
            }
            g->draw(editor);
        }
    } else {
        AM_View_MultiDataGraph* m = rig.multi(w, h);
        for (int32_t c = 0; c < 11; ++c) {
            rig.colour(m, AM_View_MultiDataGraph::COLOUR_GRAPH0 + c, 0x112233FF);
        }
        rig.colour(m, AM_View_MultiDataGraph::COLOUR_BLUR, 0x80808080);
        rig.bind(m, AM_View_MultiDataGraph::PORT_RENDER_DATA, index);
        if (kind == 5) {
            rig.bind(m, AM_View_MultiDataGraph::PORT_RENDER_CONFIG, config);
            rig.setBytes(config, std::vector<uint8_t>(block.begin(), block.begin() + std::min<size_t>(24, block.size())));
        }
        for (int32_t mode = 0; mode < AM_DataGraphModes::COUNT; ++mode) {
            rig.viewMan.setPreference("MultiDataGraph", "Graph Mode",
                                      GraphStyleNames[static_cast<size_t>(mode)].c_str(), 1, 1, false);
            m->render();
            std::vector<Point> mapped;
            for (const AM_View_MultiDataGraph::Record& r : m->records()) {
                m->mapGraphPoints(r, mapped);
                for (const Point& p : mapped) {
                    check(std::isfinite(p.x) && std::isfinite(p.y));
                }
            }
            m->draw(editor);
        }
    }
    return 0;
}
