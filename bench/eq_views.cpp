// One redraw of each EQ view at its default size (221 x 117) into a cairo
// surface at scale 1 and 2, every colour slot filled, with bands off their
// neutral values so that every shape, outline and curve is drawn. The
// generic view evaluates each band's shape twice per redraw (its own
// buffer and the meter curve); the spline view evaluates 202 filter
// responses and a spline per band.

#include "AM_View/Controls/EQ/AM_GenericEQ_View.h"
#include "AM_View/Controls/EQ/AM_SplineEQ_View.h"
#include "AM_View/support/AM_EditorRig.h"
#include "graphics/AM_Colour.h"
#include "graphics/linux/AM_Cairo_Context.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

struct Page {
    AM_EditorRig rig;
    std::unique_ptr<AM_ViewControl> view;

    explicit Page(int32_t kind)
    {
        rig.connect();
        const float rect[4] = {0, 0, 221, 117};
        switch (kind) {
        case 0:
            view = std::make_unique<AM_View_GenericEQ_View>(&rig.viewMan, rect);
            break;
        case 1:
            view = std::make_unique<AM_View_EQView>(&rig.viewMan, rect);
            break;
        case 2:
            view = std::make_unique<AM_View_EQ6_View>(&rig.viewMan, rect);
            break;
        default:
            view = std::make_unique<AM_View_SplineEQ>(&rig.viewMan, rect);
            break;
        }
        view->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
        view->setEditMode(false);
        for (int32_t slot = 0; slot < view->getNumColourSlots(); ++slot) {
            auto* colour = new AM_Colour(&rig.viewMan, ("c" + std::to_string(slot)).c_str(),
                                         0x406080A0u + static_cast<uint32_t>(slot) * 0x05030100u);
            rig.viewMan.addColour(colour);
            view->setColourSlot(colour, slot);
        }
        // Gains off zero on the gain ports of each view's layout.
        const int32_t gainPort = kind == 0 ? 8 : kind == 1 ? 4 : kind == 2 ? 6 : 8;
        for (int32_t k = 0; k < 4; ++k) {
            const float gain = k % 2 ? -6.0f : 7.0f;
            view->parameterValueChanged(gainPort + k, &gain);
        }
    }
};

void redraw(benchmark::State& state)
{
    Page page(static_cast<int32_t>(state.range(0)));
    const auto scale = static_cast<float>(state.range(1));
    AM_Cairo_Context context;
    context.createOwnSurface(static_cast<int32_t>(221 * scale), static_cast<int32_t>(117 * scale));
    context.setScale(scale);
    for (auto _ : state) {
        page.view->draw(context);
    }
    state.SetLabel(page.view->getTypeName());
}
BENCHMARK(redraw)
    ->ArgNames({"view", "scale"})
    ->ArgsProduct({{0, 1, 2, 3}, {1, 2}})
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
