// A page of 64 knobs (8 x 8, 48 units each) bound to their own parameters,
// each with a modulation record of its own depth: one full drawing of the
// page (the knobs' frames, spots and rings) at scale 1 and 2.

#include "AM_View/Controls/Knobs/AM_View_Knob.h"
#include "AM_View/support/AM_EditorRig.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "graphics/linux/AM_Cairo_Context.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Knobs per row and per column: the loops run to kSide * kSide, and 8 cells of 50 units make the
// page 400 units wide and high.
constexpr int32_t kSide = 8;

// Members are destroyed in reverse order, so the knobs, which were given a pointer to rig.viewMan,
// go before the rig. Keep rig declared first.
struct KnobPage {
    AM_EditorRig rig;
    std::vector<std::unique_ptr<AM_View_Knob>> knobs;
    AM_Cairo_Context context;

    explicit KnobPage(float scale)
    {
        for (int32_t i = 0; i < kSide * kSide; ++i) {
            const std::string n = std::to_string(i);
            rig.engine.addParameter("Osc", ("L" + n).c_str(), "Level", AM_ParamTypeReal, 0, 100,
                                    static_cast<float>(i % 100));
            // Depths climb from -100 in steps of 3: knob 0 has -100, knob 33 has -1, knob 34 has 2
            // and knob 63 has 89. The remainder never wraps for 64 knobs, so no two depths are
            // equal and none is 0.
            rig.engine.addParameter("MM", ("D" + n).c_str(), "Depth", AM_ParamTypeReal, -100, 100,
                                    static_cast<float>(i * 3 % 200 - 100));
        }
        rig.connect();
        for (int32_t i = 0; i < kSide * kSide; ++i) {
            const std::string n = std::to_string(i);
            // A cell is 50 units and a knob 48, which leaves a gap of 2. Knob 13 is in column 5,
            // row 1, at (250, 50).
            const float rect[4] = {static_cast<float>(i % kSide) * 50.0f, static_cast<float>(i / kSide) * 50.0f, 48,
                                   48};
            auto knob = std::make_unique<AM_View_Knob>(&rig.viewMan, rect);
            knob->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
            knob->setEditMode(false);
            // The names must match those registered above, since the result is dereferenced
            // without a check.
            const ParamDef* level = rig.find("Osc", ("L" + n).c_str());
            knob->connectParameter(0, level);
            knob->receiveModAssignment(nullptr, level->index,
                                       const_cast<ParamDef*>(rig.find("MM", ("D" + n).c_str())));
            knobs.push_back(std::move(knob));
        }
        // The surface is sized in pixels (800 x 800 at scale 2), but the clip stays in units, 400
        // x 400 at either scale.
        const float side = kSide * 50.0f;
        context.createOwnSurface(static_cast<int32_t>(side * scale), static_cast<int32_t>(side * scale));
        context.setScale(scale);
        context.setClipRect(Rect{0, 0, side, side});
    }
};

void drawPage(benchmark::State& state)
{
    KnobPage page(static_cast<float>(state.range(0)));
    for (auto _ : state) {
        for (const auto& knob : page.knobs) {
            knob->draw(page.context);
            knob->drawOverlay(page.context);
        }
    }
}
BENCHMARK(drawPage)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
