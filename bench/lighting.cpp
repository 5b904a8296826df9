// One shaded primitive (a sphere of radius 100 units) under two lights, one
// with hard shadows and one with a penumbra, over a 1000 x 700 editor at
// scale 1 and 2: the bounded cast (rays inside the clip and the sphere's
// extent) against the walk over every pixel of the buffer.

#include "AM_View/Controls/Lighting/AM_ViewLight.h"
#include "AM_View/Controls/Lighting/AM_ViewPrimitive.h"
#include "AM_View/support/AM_FakeViewMan.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

class BenchContext : public AM_Context {
public:
    bool canDraw() override { return true; }
};

struct Scene {
    AM_FakeViewMan viewMan;
    std::unique_ptr<AM_ViewPrimitive> sphere;
    std::unique_ptr<AM_ViewLight> key;
    std::unique_ptr<AM_ViewLight> fill;
    BenchContext context;

    explicit Scene(float scale)
    {
        viewMan.addColour(new AM_Colour(&viewMan, "white", 0xffffffff));
        const float sphereRect[4] = {400, 250, 200, 200};
        sphere = std::make_unique<AM_ViewPrimitive>(&viewMan, sphereRect);
        sphere->baseShape = AM_ViewPrimitive::SPHERE;
        const float keyRect[4] = {300, 100, 40, 20};
        key = std::make_unique<AM_ViewLight>(&viewMan, keyRect);
        key->z = 15;
        const float fillRect[4] = {700, 600, 40, 20};
        fill = std::make_unique<AM_ViewLight>(&viewMan, fillRect);
        fill->z = 10;
        fill->size = 12;
        context.setSize(static_cast<int32_t>(1000 * scale), static_cast<int32_t>(700 * scale));
        context.setScale(scale);
        context.setClipRect(Rect{0, 0, 1000, 700});
        context.addLight(key.get());
        context.addLight(fill.get());
        context.addPrimitive(sphere.get());
    }
};

void BM_Bounded(benchmark::State& state)
{
    Scene scene(static_cast<float>(state.range(0)));
    for (auto _ : state) {
        scene.sphere->renderInto(scene.context);
        benchmark::DoNotOptimize(scene.context.getPixels()[0]);
    }
}

void BM_WholeBuffer(benchmark::State& state)
{
    Scene scene(static_cast<float>(state.range(0)));
    for (auto _ : state) {
        scene.sphere->renderWholeBuffer(scene.context);
        benchmark::DoNotOptimize(scene.context.getPixels()[0]);
    }
}

} // namespace

BENCHMARK(BM_Bounded)->ArgName("scale")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeBuffer)->ArgName("scale")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
