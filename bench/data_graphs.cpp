// One render of the data graph per graph mode: a 400 x 200 graph on the
// scope's 512 levels (a sine), rendered into its cairo buffer at scale 1 and
// 2, so each iteration gathers, runs the mode's effect over every pixel and
// strokes the trace; and one render of a multi graph of 400 x 200 with 8
// records of 256 points (styles 0 to 4 in turn) under "glow".

#include "AM_View/Controls/Graphs/AM_View_DataGraph.h"
#include "AM_View/Controls/Graphs/AM_View_MultiDataGraph.h"
#include "AM_View/support/AM_EditorRig.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "AudioModulesFrame/AM_SharedTables.h"
#include "graphics/AM_Colour.h"
#include "graphics/linux/AM_Cairo_Context.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Writes the raw bytes of value at offset, growing the vector with zeros only when the write would
// pass its end. memcpy keeps an offset that is not a multiple of the type's alignment valid.
// Growth can move the storage, so a data() pointer taken earlier must not be kept across a call.
template <typename T>
void put(std::vector<uint8_t>& bytes, size_t offset, T value)
{
    if (bytes.size() < offset + sizeof value) {
        bytes.resize(offset + sizeof value);
    }
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

void cairoBuffers(AM_EditorRig& rig, float scale)
{
    rig.viewMan.setScale(scale);
    // rect[2] and rect[3] give the surface its width and height; the casts drop any fraction of a
    // pixel.
    rig.viewMan.offscreenFactory = [](const float rect[4]) -> AM_Context* {
        auto* made = new AM_Cairo_Context;
        made->createOwnSurface(static_cast<int>(rect[2]), static_cast<int>(rect[3]));
        return made;
    };
}

void colourSlot(AM_EditorRig& rig, AM_ViewControl* control, int32_t slot, uint32_t rgba)
{
    auto* colour = new AM_Colour(&rig.viewMan, nullptr, rgba);
    rig.viewMan.addColour(colour);
    control->setColourSlot(colour, slot);
}

void renderScope(benchmark::State& state)
{
    const int32_t mode = static_cast<int32_t>(state.range(0));
    const auto scale = static_cast<float>(state.range(1));
    AM_EditorRig rig;
    const int32_t plot = rig.engine.addParameter("Scope", "Plot", "Plot", AM_ParamTypeRawData, 0, 1536);
    rig.connect();
    cairoBuffers(rig, scale);
    std::vector<uint8_t> levels(1536, 127);
    for (int32_t i = 0; i < 512; ++i) {
        // The sine swings 100 around 127, so the levels stay within 27 to 227 and fit a byte. The
        // 1024 bytes after these 512 keep the flat 127.
        levels[static_cast<size_t>(i)] = static_cast<uint8_t>(127 + 100 * std::sin(static_cast<float>(i) * 0.05f));
    }
    // The bridge gets a bare pointer into levels, so the vector must keep its size and outlive the
    // renders.
    rig.bridge.valuePointers[plot] = levels.data();
    const float rect[4] = {0, 0, 400, 200};
    auto graph = std::make_unique<AM_View_DataGraph>(&rig.viewMan, rect);
    graph->connectParameter(AM_View_DataGraph::PORT_OSCILLOSCOPE, rig.bridge.getParameterRecord(plot, false));
    colourSlot(rig, graph.get(), AM_View_DataGraph::COLOUR_VALUE, 0x40FF80FF);
    rig.viewMan.setPreference("DataGraph", "Graph Mode", GraphStyleNames[static_cast<size_t>(mode)].c_str(), 1, 1,
                              false);
    for (auto _ : state) {
        graph->renderOffscreen(true);
    }
    // The mode is reset through a static call, so it does not go away with the graph; the graph is
    // destroyed first, and the next run does not inherit this mode.
    graph.reset();
    AM_View_DataGraph::resetGraphModeForTests();
}
// Five modes times two scales make ten runs; the first argument indexes GraphStyleNames.
BENCHMARK(renderScope)->ArgsProduct({{0, 1, 2, 3, 4}, {1, 2}})->Unit(benchmark::kMicrosecond);

void renderMulti(benchmark::State& state)
{
    AM_EditorRig rig;
    constexpr int32_t records = 8;
    constexpr int32_t points = 256;
    std::vector<uint8_t> block(80 + 40 * records, 0);
    put<uint32_t>(block, 8, records);
    put<int64_t>(block, 16, 80);
    put<int64_t>(block, 24, 40);
    for (int32_t r = 0; r < records; ++r) {
        const size_t record = 80 + 40 * static_cast<size_t>(r);
        // Points go at the current end of the block, so this is read before any are added. Record
        // 0 sits at 80 with points at 400 and stores 320, an offset relative to the record; its
        // 2048 bytes of points put those of record 1 at 2448.
        const size_t at = block.size();
        put<int64_t>(block, record + 8, static_cast<int64_t>(at - record));
        put<uint32_t>(block, record + 20, points);
        put<uint8_t>(block, record + 24, 1);
        put<uint32_t>(block, record + 28, static_cast<uint32_t>(r));
        put<uint32_t>(block, record + 32, static_cast<uint32_t>(r % 5));
        for (int32_t k = 0; k < points; ++k) {
            // Dividing by points - 1 makes the last x exactly 1.
            const float x = static_cast<float>(k) / (points - 1);
            put<float>(block, at + 8 * static_cast<size_t>(k), x);
            put<float>(block, at + 8 * static_cast<size_t>(k) + 4, 0.5f + 0.4f * std::sin(x * 9.0f + static_cast<float>(r)));
        }
    }
    // The size is final only after the loop: 400 + 8 * 2048 = 16784 bytes.
    const int32_t data = rig.engine.addParameter("Graph", "RD", "RenderData", AM_ParamTypeData, 0,
                                                 static_cast<float>(block.size()));
    rig.connect();
    cairoBuffers(rig, 1.0f);
    rig.bridge.valuePointers[data] = block.data();
    const float rect[4] = {0, 0, 400, 200};
    auto graph = std::make_unique<AM_View_MultiDataGraph>(&rig.viewMan, rect);
    graph->connectParameter(AM_View_MultiDataGraph::PORT_RENDER_DATA, rig.bridge.getParameterRecord(data, false));
    for (int32_t c = 0; c < records; ++c) {
        // Only the top byte changes, from 0x30 to 0xA0 for the eighth record, so the sum never
        // overflows.
        colourSlot(rig, graph.get(), AM_View_MultiDataGraph::COLOUR_GRAPH0 + c, 0x30A0F0FF + 0x10000000u * c);
    }
    colourSlot(rig, graph.get(), AM_View_MultiDataGraph::COLOUR_BLUR, 0x7F7F7FE0);
    rig.viewMan.setPreference("MultiDataGraph", "Graph Mode", "glow", 1, 1, false);
    for (auto _ : state) {
        graph->render();
    }
    graph.reset();
    AM_View_MultiDataGraph::resetGraphModeForTests();
}
BENCHMARK(renderMulti)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
