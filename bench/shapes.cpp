// Each shape kind drawn into a cairo context of its own size: 64 x 64 and
// 256 x 256 units at GUI scale 1 and 2, at a value that moves every frame
// (as a turning knob redraws), with colours in the slots the kind draws.
// Arguments: kind (1..8), side in units, scale.

#include "graphics/AM_Colour.h"
#include "graphics/AM_DialShapes.h"
#include "graphics/AM_RectShapes.h"
#include "graphics/AM_StarShapes.h"
#include "graphics/linux/AM_Cairo_Context.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void drawShape(benchmark::State& state)
{
    const auto kind = static_cast<int32_t>(state.range(0));
    const auto side = static_cast<int32_t>(state.range(1));
    const auto scale = static_cast<int32_t>(state.range(2));
    AM_Colour fill(nullptr, "fill", 0xff8000ff);
    AM_Colour line(nullptr, "line", 0xffffffc0);
    AM_Colour gradient(nullptr, "ramp", 0x2060ffff);
    auto* end = new AM_Colour(nullptr, "rampEnd", 0xff2020ff);
    end->setIsElement(true);
    end->setLocation(1.0f);
    gradient.addChild(end);
    std::unique_ptr<AM_Shape> shape(AM_createShape(kind, nullptr, 0));
    for (int32_t slot = 0; slot < shape->getNumColourSlots(); ++slot) {
        shape->setColourSlot(slot, slot == 0 ? (kind == 7 ? &gradient : &fill) : &line);
    }
    if (auto* star = dynamic_cast<AM_ShapeStar*>(shape.get())) {
        star->cornerRadius = 10.0f;
        star->edgeBow = 40.0f;
        star->outlineWidth = 1.5f;
    }
    if (auto* lolli = dynamic_cast<AM_LolliRect*>(shape.get())) {
        lolli->shadowSize = 0.6f;
    }
    AM_Cairo_Context context;
    if (!context.createOwnSurface(side * scale, side * scale)) {
        state.SkipWithError("no surface");
        return;
    }
    context.setScale(static_cast<float>(scale));
    const Rect rect{0, 0, static_cast<float>(side), static_cast<float>(side)};
    float value = 0.0f;
    for (auto _ : state) {
        shape->draw(context, rect, nullptr, nullptr, value, 0.0f, 1.0f);
        value = value >= 1.0f ? 0.0f : value + 0.01f;
    }
    state.SetLabel(shape->getTypeName());
    state.counters["draws/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(drawShape)->ArgsProduct({{1, 2, 3, 4, 5, 6, 7, 8}, {64, 256}, {1, 2}})->ArgNames({"kind", "side", "scale"});

} // namespace

BENCHMARK_MAIN();
