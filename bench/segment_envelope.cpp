// The segment envelope's draw pass over its worst ordinary case: 32
// one-step segments (Saw, Square and Triangle in turn, bent), each repeated
// four times and clipped to the hexagon of hexagonClip 10, into a cairo
// surface of 256 x 64 units at scale 1 and 2. Nothing is cached between
// draws, so each iteration builds, joins and clips every piece again.

#include "AM_View/Controls/Editors/AM_View_SegmentEnvelope.h"
#include "AM_View/support/AM_EditorRig.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "graphics/AM_Colour.h"
#include "graphics/linux/AM_Cairo_Context.h"

#include <benchmark/benchmark.h>

#include <cairo.h>

#include <memory>

namespace {

void drawEnvelope(benchmark::State& state)
{
    const auto scale = static_cast<float>(state.range(0));
    AM_EditorRig rig;
    const int32_t index = rig.engine.addParameter("Env", "Segs", "Segments", AM_ParamTypeData, 0, 904);
    rig.connect();
    SegmentEnvelopeData block{};
    for (int32_t i = 0; i < 32; ++i) {
        block.segmentStart[i] = 1;
        block.shape[i] = i % 3;
        block.curve[i] = -0.9f + 0.06f * static_cast<float>(i);
        block.startLevel[i] = i % 2 ? 0.1f : 0.95f;
        block.endLevel[i] = i % 2 ? 0.9f : 0.05f;
        block.repeats[i] = 4.0f;
    }
    rig.bridge.valuePointers[index] = &block;
    const float rect[4] = {0, 0, 256, 64};
    auto envelope = std::make_unique<AM_View_SegmentEnvelope>(&rig.viewMan, rect);
    envelope->connectParameter(0, rig.bridge.getParameterRecord(index, false));
    envelope->setHexagonClip(10.0f);
    const uint32_t colours[][2] = {{AM_View_SegmentEnvelope::COLOUR_BACKGROUND, 0x202830ff},
                                   {AM_View_SegmentEnvelope::COLOUR_SEGLINE_LEFT, 0x50505aff},
                                   {AM_View_SegmentEnvelope::COLOUR_LINE, 0x80c0ffff}};
    for (const auto& [slot, rgba] : colours) {
        auto* colour = new AM_Colour(&rig.viewMan, nullptr, rgba);
        rig.viewMan.addColour(colour);
        envelope->setColourSlot(colour, static_cast<int32_t>(slot));
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(256 * scale),
                                                          static_cast<int>(64 * scale));
    {
        AM_Cairo_Context context(surface);
        context.setScale(scale);
        for (auto _ : state) {
            envelope->draw(context);
            cairo_surface_flush(surface);
        }
    }
    cairo_surface_destroy(surface);
    envelope.reset();
}
BENCHMARK(drawEnvelope)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
