// One layout pass of a rack holding 32 units of one 40 px child each (1280
// px of content in a 400 px rack), per iteration: with nothing moving, and
// with every unit moving by a wheel step up or down before the pass (easing
// 1, so each pass moves all 32 children 30 px and changes the visibility of
// those at the edges). The counter "redraws" is the redraw requests per pass.

#include "AM_View/Controls/Patch/AM_View_Rack.h"
#include "AM_View/support/AM_EditorRig.h"
#include "AM_View/support/AM_TestControls.h"

#include <benchmark/benchmark.h>

namespace {

struct RackPage {
    AM_EditorRig rig;
    AM_View_Rack* rack = nullptr;

    RackPage()
    {
        const float rect[4] = {0, 0, 200, 400};
        rack = new AM_View_Rack(&rig.viewMan, rect);
        rig.viewMan.addTopControl(rack, nullptr);
        rack->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
        rack->setEditMode(false);
        for (int32_t i = 0; i < AM_View_Rack::MAX_UNITS; ++i) {
            const float child[4] = {0, 0, 180, 40};
            AM_ViewControl* unit = AM_TestPane::create(&rig.viewMan, child);
            rack->addChildControl(unit, AM_ViewControl::ALL_LAYERS, false);
            unit->setEditMode(false);
        }
        for (int32_t i = 0; i < 200 && rack->getEasing() != AM_View_Rack::EASING_IDLE; ++i) {
            rack->setEasing(1.0f);
            rack->onTimer();
            rack->onTimer();
        }
        rack->mouseWheel(-5, 0);
        rack->onTimer();
        rack->onTimer();
    }
};

void layoutPass(benchmark::State& state)
{
    RackPage page;
    const bool moving = state.range(0) != 0;
    float step = 1.0f;
    const int32_t before = page.rig.viewMan.invalidations;
    for (auto _ : state) {
        if (moving) {
            page.rack->mouseWheel(step, 0);
            step = -step;
        }
        page.rack->layoutUnits();
    }
    state.counters["redraws"] = benchmark::Counter(static_cast<double>(page.rig.viewMan.invalidations - before),
                                                   benchmark::Counter::kAvgIterations);
}
BENCHMARK(layoutPass)->ArgName("moving")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
