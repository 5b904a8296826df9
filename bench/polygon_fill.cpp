// Throughput of the software renderer's fills and strokes on two typical
// sets: one knob (64 x 64 pixels) and a whole editor (1200 x 800 pixels).
// "pixels/s" counts buffer pixels of complete redraws per second,
// "covered/s" the pixels the set actually paints per second.

#include "graphics/AM_Context.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// Repeats fixed drawings into an in-memory pixel buffer and reports how many pixels per second
// they come to. Except for the full rectangle, whose coverage is known beforehand, each benchmark
// draws once untimed, counts the painted pixels with coveredPixels, then times the same drawing
// over and over. The buffer is not cleared between passes, so later passes blend over earlier ones
// while touching the same shapes. drawKnob serves both the knob benchmarks and the panels of
// EditorScene, and setCounters turns the area and the count of one pass into rates.
class BenchContext : public AM_Context {
public:
    bool canDraw() override { return true; }
};

void drawKnob(AM_Context& context, Point centre, float radius, float value)
{
    context.setColourRGBA(0.18f, 0.19f, 0.22f, 1.0f);
    context.fillCircle(centre, radius);
    context.setColourRGBA(0.9f, 0.55f, 0.1f, 1.0f);
    // A value from 0 to 1 sweeps 270 degrees starting at -135, so 0.6 ends at 27 degrees. With
    // radius 24 the ring runs from 19.68 to 25.2, a little past the disc's edge.
    context.fillRingSegment(centre, radius * 0.82f, radius * 1.05f, -135.0f, -135.0f + 270.0f * value);
    context.setColourRGBA(0.05f, 0.05f, 0.06f, 0.8f);
    context.strokeCircle(centre, radius, 1.5f);
    // The same end angle in radians, for sin and cos. Taking x from sin and y from minus cos puts
    // zero straight up and turns clockwise: at 0.6 and radius 24 around 32, 32 the pointer ends
    // near 40.7, 14.9.
    const float angle = (-135.0f + 270.0f * value) * 3.14159265f / 180.0f;
    context.setColourRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    context.drawLine(centre, {centre.x + std::sin(angle) * radius * 0.8f, centre.y - std::cos(angle) * radius * 0.8f},
                     3.0f);
    context.setColourRGBA(0.7f, 0.7f, 0.7f, 0.6f);
    // Eleven marks 27 degrees apart span the same sweep: mark 0 at -135, mark 5 straight up, mark
    // 10 at 135. They reach 1.2 times the radius, 28.8 for radius 24, which still fits a 64 unit
    // square around 32, 32.
    for (int tick = 0; tick <= 10; ++tick) {
        const float a = (-135.0f + 27.0f * static_cast<float>(tick)) * 3.14159265f / 180.0f;
        const Point inner{centre.x + std::sin(a) * radius * 1.1f, centre.y - std::cos(a) * radius * 1.1f};
        const Point outer{centre.x + std::sin(a) * radius * 1.2f, centre.y - std::cos(a) * radius * 1.2f};
        context.drawLine(inner, outer, 1.0f);
    }
}

struct EditorScene {
    std::vector<Point> waveform;
    std::vector<Point> envelope;
    std::vector<Point> star;

    EditorScene()
    {
        // A dense waveform display: tall, many nearly vertical edges.
        for (int i = 0; i <= 1200; ++i) {
            // Steps of 0.4 take x from 620 to 1100 over 1201 points, so several edges fall within
            // one pixel column at scale 1.
            const float x = 620.0f + 0.4f * static_cast<float>(i);
            waveform.push_back({x, 600.0f + 80.0f * std::sin(0.37f * static_cast<float>(i)) *
                                               std::cos(0.011f * static_cast<float>(i))});
        }
        // These two corners close the outline along y = 700. The wave stays between 520 and 680,
        // so it never crosses that base line.
        waveform.push_back({1100.0f, 700.0f});
        waveform.push_back({620.0f, 700.0f});
        for (int i = 0; i <= 200; ++i) {
            const float t = static_cast<float>(i) / 200.0f;
            envelope.push_back({40.0f + 520.0f * t, 760.0f - 200.0f * std::exp(-4.0f * t) * std::sin(9.0f * t + 0.3f)});
        }
        for (int i = 0; i < 64; ++i) {
            const float a = static_cast<float>(i) * 6.2831853f / 64.0f;
            // Even points lie at 140 and odd ones at 60, which gives 32 spikes and many edges
            // crossing each row.
            const float r = i % 2 ? 60.0f : 140.0f;
            star.push_back({900.0f + r * std::cos(a), 250.0f + r * std::sin(a)});
        }
    }

    void draw(AM_Context& context) const
    {
        context.setColourRGBA(0.12f, 0.12f, 0.14f, 1.0f);
        // The opaque background fills the whole 1200 x 800 buffer, so each pass starts by painting
        // over the last frame, and the covered count comes to the full area whatever is drawn on
        // top.
        context.fillRect({0, 0, 1200, 800});
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 6; ++column) {
                const Rect panel{10.0f + 95.0f * column, 10.0f + 120.0f * row, 88.0f, 112.0f};
                context.setColourRGBA(0.2f, 0.21f, 0.24f, 1.0f);
                context.fillRect(panel);
                context.setColourRGBA(0.35f, 0.36f, 0.4f, 1.0f);
                context.strokeRect(panel, 1.0f);
                // The values climb from 0.1 at the first knob to 0.905 at the last (0.1 + 0.035 *
                // 23), so the ring lengths all differ and stay below a full sweep.
                drawKnob(context, {panel.x + 44.0f, panel.y + 50.0f}, 28.0f, 0.1f + 0.035f * (row * 6 + column));
            }
        }
        context.setColourRGBA(0.3f, 0.8f, 0.9f, 0.7f);
        context.fillPolygon(waveform.data(), static_cast<int32_t>(waveform.size()), nullptr);
        context.setColourRGBA(0.9f, 0.9f, 0.3f, 1.0f);
        context.strokePolyline(envelope.data(), static_cast<int32_t>(envelope.size()), false, 2.0f);
        context.setColourRGBA(0.8f, 0.3f, 0.5f, 0.9f);
        context.fillPolygon(star.data(), static_cast<int32_t>(star.size()), nullptr);
    }
};

int64_t coveredPixels(const AM_Context& context)
{
    int64_t covered = 0;
    // The product is taken in 64 bits. A pixel counts once however many shapes overlap on it, and
    // faint edge pixels count like solid ones.
    for (int64_t i = 0; i < static_cast<int64_t>(context.getStride()) * context.getHeight(); ++i) {
        covered += context.getPixels()[i].alpha != 0 ? 1 : 0;
    }
    return covered;
}

void setCounters(benchmark::State& state, const AM_Context& context, int64_t covered)
{
    const double area = static_cast<double>(context.getWidth()) * context.getHeight();
    // This counter kind multiplies the value by the iterations and divides by the time, so it must
    // be given the figure of a single pass: 4096 for a 64 x 64 buffer.
    state.counters["pixels/s"] = benchmark::Counter(area, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["covered/s"] =
        benchmark::Counter(static_cast<double>(covered), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_KnobSet(benchmark::State& state)
{
    BenchContext context;
    context.setSize(64, 64);
    drawKnob(context, {32, 32}, 24, 0.6f);
    const int64_t covered = coveredPixels(context);
    for (auto _ : state) {
        drawKnob(context, {32, 32}, 24, 0.6f);
        benchmark::DoNotOptimize(context.getPixels());
    }
    setCounters(state, context, covered);
}
BENCHMARK(BM_KnobSet);

void BM_KnobSetAt200Percent(benchmark::State& state)
{
    BenchContext context;
    context.setSize(128, 128);
    // The knob keeps its unscaled coordinates and the scale spreads it over 128 x 128 pixels, four
    // times the area of the plain knob benchmark.
    context.setScale(2.0f);
    drawKnob(context, {32, 32}, 24, 0.6f);
    const int64_t covered = coveredPixels(context);
    for (auto _ : state) {
        drawKnob(context, {32, 32}, 24, 0.6f);
        benchmark::DoNotOptimize(context.getPixels());
    }
    setCounters(state, context, covered);
}
BENCHMARK(BM_KnobSetAt200Percent);

void BM_EditorSet(benchmark::State& state)
{
    BenchContext context;
    context.setSize(1200, 800);
    // Built outside the loop, so computing the points is not timed.
    const EditorScene scene;
    scene.draw(context);
    const int64_t covered = coveredPixels(context);
    for (auto _ : state) {
        scene.draw(context);
        benchmark::DoNotOptimize(context.getPixels());
    }
    setCounters(state, context, covered);
}
BENCHMARK(BM_EditorSet)->Unit(benchmark::kMillisecond);

void BM_EditorWaveformByColumns(benchmark::State& state)
{
    BenchContext context;
    context.setSize(1200, 800);
    const EditorScene scene;
    // Set once before the loop, which leaves the polygon fill as the only drawing call being
    // timed.
    context.setColourRGBA(0.3f, 0.8f, 0.9f, 0.7f);
    const auto count = static_cast<int32_t>(scene.waveform.size());
    context.fillPolygon(scene.waveform.data(), count, nullptr);
    const int64_t covered = coveredPixels(context);
    for (auto _ : state) {
        context.fillPolygon(scene.waveform.data(), count, nullptr);
        benchmark::DoNotOptimize(context.getPixels());
    }
    setCounters(state, context, covered);
}
BENCHMARK(BM_EditorWaveformByColumns)->Unit(benchmark::kMicrosecond);

void BM_EditorFullRectangle(benchmark::State& state)
{
    BenchContext context;
    context.setSize(1200, 800);
    context.setColourRGBA(0.2f, 0.2f, 0.2f, 0.5f);
    for (auto _ : state) {
        // The edges fall at 0.5 and at 1199.5 and 799.5, in the middle of the border pixels. The
        // fill therefore touches all 1200 x 800 pixels, the outermost only in part, and the full
        // area can be passed below without counting.
        context.fillRect({0.5f, 0.5f, 1199.0f, 799.0f});
        benchmark::DoNotOptimize(context.getPixels());
    }
    setCounters(state, context, 1200 * 800);
}
BENCHMARK(BM_EditorFullRectangle)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
