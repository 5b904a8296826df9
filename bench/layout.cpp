// The layout passes that run at every draw while the skin editor is
// active: a vertical stack of 500 children (every third one weighted) and
// a line flow of 500 chips of varied widths, single and in pairs. The
// controls have no view manager, so nothing but the pass is measured.

#include "AM_View/Controls/AM_Layout.h"
#include "AM_View/Controls/AM_LayoutLineFlow.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int32_t CHILDREN = 500;

template <typename Container>
std::unique_ptr<Container> build(float width, float height, bool weighted)
{
    const float rect[4] = {0.0f, 0.0f, width, height};
    auto container = std::make_unique<Container>(nullptr, rect);
    container->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
    for (int32_t i = 0; i < CHILDREN; ++i) {
        const float childRect[4] = {0.0f, 0.0f, 20.0f + static_cast<float>(i % 7) * 9.0f, 12.0f};
        auto* child = new AM_Layout::Spacer(nullptr, childRect);
        if (weighted && i % 3 == 0) {
            child->setResizeTypeV(1);
            child->setWeightV(50.0f + static_cast<float>(i % 5) * 25.0f);
        }
        container->addChildControl(child, AM_ViewControl::ALL_LAYERS, false);
    }
    return container;
}

void stackPass(benchmark::State& state)
{
    auto stack = build<AM_Layout::Stack>(200.0f, 20000.0f, true);
    stack->marginV = 4.0f;
    stack->spacing = 2.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(stack->doLayout(nullptr, nullptr));
    }
    state.SetItemsProcessed(state.iterations() * CHILDREN);
}
BENCHMARK(stackPass);

void lineFlowPass(benchmark::State& state)
{
    auto flow = build<AM_Layout::LineFlow>(400.0f, 100.0f, false);
    flow->itemSpacing = 4.0f;
    flow->flowMode = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(flow->doLayout(nullptr, nullptr));
    }
    state.SetItemsProcessed(state.iterations() * CHILDREN);
}
BENCHMARK(lineFlowPass)->Arg(AM_Layout::LineFlow::SINGLE)->Arg(AM_Layout::LineFlow::PAIRS);

} // namespace

BENCHMARK_MAIN();
