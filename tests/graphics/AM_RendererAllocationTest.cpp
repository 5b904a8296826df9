// The drawing paths allocate nothing per call: this executable replaces the
// global operator new to count allocations while a drawing set runs.

#include "graphics/AM_Context.h"

#include "AM_RendererTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace {
// Opens and closes the measured window. Setup and the test framework allocate too and must not be
// counted. Both variables are atomic because operator new can be entered from any thread.
std::atomic<bool> counting{false};
std::atomic<int> allocations{0};
} // namespace

void* operator new(std::size_t size)
{
    if (counting.load(std::memory_order_relaxed)) {
        allocations.fetch_add(1, std::memory_order_relaxed);
    }
    // malloc(0) may return null, which would look like a failure here, so an empty request asks
    // for one byte.
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}

// The replacement pair is malloc and free; GCC cannot see that they match.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void operator delete(void* block) noexcept
{
    std::free(block);
}

// The sized form has to be replaced as well, so that whichever form the compiler picks, a block
// from malloc goes back through free.
void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

namespace {

using namespace AM_RendererTest;

void drawSet(AM_Context& context, const std::vector<Point>& star, const std::vector<Point>& runs,
             const std::vector<BezierSegment>& path, PathShader* shader)
{
    context.fillPolygon(star.data(), static_cast<int32_t>(star.size()), nullptr);
    context.fillPolygon(star.data(), static_cast<int32_t>(star.size()), shader);
    context.fillPolygonByColumns(star.data(), static_cast<int32_t>(star.size()));
    context.fillPolygonTiled(star.data(), static_cast<int32_t>(star.size()));
    context.strokePolyline(star.data(), static_cast<int32_t>(star.size()), true, 2.5f);
    context.fillCircle({40, 30}, 20);
    context.strokeCircle({40, 30}, 20, 1.5f);
    context.fillRingSegment({40, 30}, 12, 18, -135, 100);
    context.strokeRect({5, 5, 60, 40}, 2);
    context.drawLine({1, 1}, {70, 50}, 3);
    context.strokePolylineRuns(runs, 1.0f, false);
    context.fillPolygonRuns(runs);
    context.strokeBezierPath(path, 2.0f, false);
    context.fillBezierPath(path);
}

TEST(RendererAllocation, DrawingAllocatesNothingPerCall)
{
    class Shade : public PathShader {
    public:
        void shade(Point, AM_Colour& colour) override { colour.setRGBAf(0.5f, 0.2f, 0.1f, 1.0f); }
    } shader;
    TestContext context;
    ASSERT_TRUE(context.setSize(80, 60));
    context.setColourRGBA(0.3f, 0.6f, 0.9f, 0.8f);
    std::vector<Point> star;
    // 150 steps of 0.0419 radians come to 6.285, about one full turn. The radius alternates
    // between 28 and 10, which gives 75 spikes around (40, 30), all within the 80 by 60 buffer.
    for (int i = 0; i < 150; ++i) {
        const float r = i % 2 ? 10.0f : 28.0f;
        star.push_back({40 + r * std::cos(0.0419f * i), 30 + r * std::sin(0.0419f * i)});
    }
    const std::vector<Point> runs{{2, 2}, {30, 9}, {AM_RUN_MARKER, AM_RUN_MARKER}, {5, 40}, {60, 50}, {70, 20}};
    const std::vector<BezierSegment> path{{{2, 50}, {20, 10}, {40, 10}, {60, 50}}, {{60, 50}, {65, 55}, {70, 55}, {75, 50}}};
    // This first run lets buffers that are kept between calls reach their size. The measured run
    // below must draw the same input, as a longer path could make them grow again.
    drawSet(context, star, runs, path, &shader); // the Bezier sample buffer grows once
    allocations = 0;
    counting = true;
    drawSet(context, star, runs, path, &shader);
    // Closed before the check, so that nothing the assertion allocates is counted.
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
}

} // namespace
