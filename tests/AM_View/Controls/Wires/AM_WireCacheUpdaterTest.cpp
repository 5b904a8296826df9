// The cable image cache: run encoding of a prepared buffer, what the worker
// renders for a test cable, the replacement of pending requests, the stop,
// and the lives of cables and editors against the worker (run under the
// thread and address sanitizers).

#include "AM_View/Controls/Wires/AM_WireCacheUpdater.h"

#include "graphics/AM_Context.h"
#include "graphics/AM_ScanlineFiller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// What a cable holds for the cache: its slot, polyline, colour and bounds.
struct TestCable {
    AM_WireCacheSlot slot;
    std::vector<Point> points;
    float rgb[3] = {1.0f, 0.5f, 0.0f};

    // The job takes its own copy of the points, colour and width, so changing the cable after
    // queueing does not alter a waiting request. Only the slot is passed by address.
    WireCacheJob job(const void* editor = nullptr, int32_t transparency = 0, float width = 9.0f)
    {
        WireCacheJob j;
        j.editor = editor;
        j.slot = &slot;
        j.pointCount = static_cast<int32_t>(points.size());
        for (size_t i = 0; i < points.size() && i < WireCacheJob::MAX_POINTS; ++i) {
            j.points[i] = points[i];
        }
        j.red = rgb[0];
        j.green = rgb[1];
        j.blue = rgb[2];
        j.width = width;
        j.transparency = transparency;
        // The cable's bounds: the polyline's box widened by 8 on every side.
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        // The extremes start inverted, so the first point sets all four of them.
        for (const Point& p : points) {
            x0 = std::min(x0, p.x);
            y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x);
            y1 = std::max(y1, p.y);
        }
        // For points (20, 30) and (80, 30) this gives origin (12, 22), width 60 + 16 = 76 and
        // height 0 + 16 = 16. Without points the extremes would still be inverted, hence the fixed
        // box.
        j.bounds = points.empty() ? Rect{0, 0, 24, 24}
                                  : Rect{std::floor(x0) - 8, std::floor(y0) - 8, std::ceil(x1 - x0) + 16,
                                         std::ceil(y1 - y0) + 16};
        return j;
    }
};

// Holds the worker inside its render hook until released.
struct Gate {
    // Guards open and entered, which the worker and the test thread share.
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    int32_t entered = 0;

    // The hook runs on the worker: it counts the arrival, wakes waitEntered, then sleeps until
    // release. As open is never reset, later jobs are counted but pass straight through.
    void install()
    {
        AM_WireCacheUpdater::setRenderHook([this](const WireCacheJob&) {
            std::unique_lock lock(mutex);
            ++entered;
            changed.notify_all();
            changed.wait(lock, [&] { return open; });
        });
    }
    // An arrival before this call is not missed, because the predicate looks at the running count
    // and not at the notification.
    void waitEntered(int32_t n)
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 5s, [&] { return entered >= n; }));
    }
    void release()
    {
        // Setting open under the mutex keeps the wake-up from falling between the worker's check
        // of open and its going to sleep.
        const std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
};

// Polls the updating flag and gives up after five seconds, so a stuck worker fails the test and
// does not hang it. This relies on queue raising the flag before it returns; otherwise the wait
// could end before the job had begun.
bool waitUntilDone(AM_WireCacheSlot& slot)
{
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (slot.isCacheUpdating()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

struct WireCache : testing::Test {
    // The hook and the worker are static state shared by all tests, so each test leaves neither
    // behind. A later queue starts the worker again.
    void TearDown() override
    {
        AM_WireCacheUpdater::setRenderHook(nullptr);
        stopWireCacheUpdater();
    }
};

// A comparable copy of one run: equality covers the position, the length and every byte, four per
// pixel.
struct PixelRun {
    int32_t x, y, count;
    std::vector<uint8_t> bytes;
    bool operator==(const PixelRun&) const = default;
};

// The runs are copied inside the callback, so the result stays valid when a later rendering
// replaces the cache. That lets a test compare the runs from before and after a request.
std::vector<PixelRun> runsOf(AM_WireCacheSlot& slot, bool* ready = nullptr)
{
    std::vector<PixelRun> out;
    slot.withCache([&](AM_ViewCompressedImageData& record) {
        if (ready) {
            *ready = record.ready;
        }
        for (const auto& run : record.runs) {
            out.push_back({run->x, run->y, run->count,
                           std::vector<uint8_t>(run->pixels.get(), run->pixels.get() + 4 * run->count)});
        }
    });
    return out;
}

} // namespace

TEST_F(WireCache, EncodesOpaquePixelsAsRunsInTheirByteOrder)
{
    // Alpha 0x80 counts (the test is unsigned); a run may end at the last column.
    const uint32_t pixels[] = {
        0x00000000, 0xFF112233, 0x80445566, 0xFF778899, // run from 1 to the last column
        0x01000000, 0xFFFFFFFF, 0xFE010203, 0x7F000000, // fully opaque row
        0x00FFFFFF, 0x01000000, 0x00000000, 0xC0ABCDEF, // colour without alpha is not opaque
    };
    AM_ViewCompressedImageData record;
    // Set beforehand so that the check below proves encode clears it.
    record.drawn = true;
    // Each word is 0xAARRGGBB and comes out as the bytes R, G, B, A: 0xFF112233 becomes 11 22 33
    // FF. A pixel of alpha zero ends a run, and so does the end of a row: row 0 runs to its last
    // column and row 1 starts at column 0, yet they stay two runs.
    AM_WireCacheUpdater::encode(pixels, 4, 3, 4, 3, record);
    ASSERT_TRUE(record.ready);
    EXPECT_FALSE(record.drawn);
    std::vector<PixelRun> got;
    for (const auto& run : record.runs) {
        got.push_back({run->x, run->y, run->count,
                       std::vector<uint8_t>(run->pixels.get(), run->pixels.get() + 4 * run->count)});
    }
    const std::vector<PixelRun> expected = {
        {1, 0, 3, {0x11, 0x22, 0x33, 0xFF, 0x44, 0x55, 0x66, 0x80, 0x77, 0x88, 0x99, 0xFF}},
        {0, 1, 4, {0, 0, 0, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x02, 0x03, 0xFE, 0, 0, 0, 0x7F}},
        {1, 2, 1, {0, 0, 0, 0x01}},
        {3, 2, 1, {0xAB, 0xCD, 0xEF, 0xC0}},
    };
    EXPECT_EQ(got, expected);

    // A scan wider than the buffer reads transparent outside it; no buffer at all gives no runs.
    AM_WireCacheUpdater::encode(pixels, 4, 3, 6, 4, record);
    // Still four and not eight: encode replaces the runs a record already holds.
    EXPECT_EQ(record.runs.size(), 4u);
    AM_WireCacheUpdater::encode(nullptr, 0, 0, 5, 5, record);
    EXPECT_TRUE(record.ready);
    EXPECT_TRUE(record.runs.empty());
}

TEST_F(WireCache, RendersTheCableOpaqueAtTransparencyZeroAndFourOnly)
{
    struct Case {
        int32_t transparency;
        int32_t alpha; // on the centre line
    };
    // Of the values tried, only 1, 2 and 3 fade the cable, to about 50, 35 and 20 percent of 255.
    // The 7 shows that a value above 4 is drawn opaque too.
    const Case cases[] = {{0, 255}, {4, 255}, {7, 255}, {1, 128}, {2, 89}, {3, 51}};
    TestCable cable;
    cable.points = {{20, 30}, {80, 30}};
    auto filler = std::make_unique<AM_ScanlineFiller>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transparency);
        const WireCacheJob job = cable.job(nullptr, c.transparency);
        std::vector<uint32_t> pixels;
        int32_t width = 0;
        int32_t height = 0;
        ASSERT_TRUE(AM_WireCacheUpdater::render(job, *filler, pixels, width, height));
        // The buffer has the size of the job's bounds, and its pixel (0, 0) is the bounds' origin,
        // here (12, 22) in the editor.
        EXPECT_EQ(width, 76);
        EXPECT_EQ(height, 16);
        // Editor (50, 30) is buffer (38, 8); a 9-pixel cable reaches 4 rows
        // each side, nothing 6 rows away.
        const uint32_t centre = pixels[8 * width + 38];
        EXPECT_NEAR(static_cast<int32_t>(centre >> 24), c.alpha, 1);
        EXPECT_EQ(pixels[2 * width + 38], 0u);
        // Nearly full light half a pixel off the centre line: red about the
        // alpha, green half of it.
        EXPECT_NEAR(static_cast<int32_t>((centre >> 16) & 0xFF), c.alpha, 3);
        // The channels are stored already multiplied by alpha: at transparency 3 alpha is 51, so
        // red 1.0 gives about 51 and green 0.5 about 25.
        EXPECT_NEAR(static_cast<int32_t>((centre >> 8) & 0xFF), c.alpha / 2, 2);
    }
    // Bounds no buffer can hold are refused.
    for (const Rect& bad : {Rect{0, 0, 0, 10}, Rect{0, 0, 40000, 10}, Rect{NAN, 0, 10, 10}}) {
        WireCacheJob job = cable.job();
        // NaN needs its own case because every ordered comparison with it is false, so a plain
        // test for "too small" or "too large" does not catch it.
        job.bounds = bad;
        std::vector<uint32_t> pixels;
        int32_t width = 0;
        int32_t height = 0;
        EXPECT_FALSE(AM_WireCacheUpdater::render(job, *filler, pixels, width, height));
    }
}

TEST_F(WireCache, TheWorkerFillsTheCacheAndClearsTheUpdatingFlag)
{
    TestCable cable;
    cable.points = {{10, 10}, {60, 40}, {90, 12}};
    AM_WireCacheUpdater::queue(cable.job());
    ASSERT_TRUE(waitUntilDone(cable.slot));
    bool ready = false;
    const std::vector<PixelRun> runs = runsOf(cable.slot, &ready);
    EXPECT_TRUE(ready);
    EXPECT_GT(runs.size(), 20u);
    for (const PixelRun& run : runs) {
        EXPECT_GE(run.x, 0);
        // Run positions count from the bounds' left edge, not the editor's: x from 10 to 90 gives
        // a width of 80 + 16 = 96.
        EXPECT_LE(run.x + run.count, 96);
    }

    // Fewer than two points: an empty, ready cache.
    TestCable lone;
    // The cache must still become ready, which tells "nothing to draw" apart from "not rendered
    // yet".
    lone.points = {{5, 5}};
    AM_WireCacheUpdater::queue(lone.job());
    ASSERT_TRUE(waitUntilDone(lone.slot));
    EXPECT_TRUE(runsOf(lone.slot, &ready).empty());
    EXPECT_TRUE(ready);
    // A job that gets no buffer keeps the old runs and clears the flag.
    WireCacheJob huge = cable.job();
    huge.bounds.width = 1e9f;
    AM_WireCacheUpdater::queue(huge);
    ASSERT_TRUE(waitUntilDone(cable.slot));
    EXPECT_EQ(runsOf(cable.slot), runs);
}

TEST_F(WireCache, ANewerRequestReplacesThePendingOne)
{
    Gate gate;
    gate.install();
    TestCable blocker;
    blocker.points = {{0, 0}, {10, 0}};
    TestCable cable;
    cable.points = {{10, 10}, {40, 10}};
    // The blocker occupies the worker, so both requests for the cable have to wait and the second
    // meets the first still pending.
    AM_WireCacheUpdater::queue(blocker.job());
    gate.waitEntered(1);
    // Read while the blocker is held in the hook, before it is counted. The difference below is
    // therefore 2, and would be 3 if both requests for the cable were rendered.
    const int64_t before = AM_WireCacheUpdater::renderedCount();
    cable.rgb[0] = 0.0f; // the first request: blue-green
    AM_WireCacheUpdater::queue(cable.job());
    cable.rgb[0] = 1.0f; // the second: orange
    AM_WireCacheUpdater::queue(cable.job());
    // The job in the worker's hands does not count as pending.
    EXPECT_EQ(AM_WireCacheUpdater::pendingCount(), 1);
    gate.release();
    ASSERT_TRUE(waitUntilDone(blocker.slot));
    ASSERT_TRUE(waitUntilDone(cable.slot));
    EXPECT_EQ(AM_WireCacheUpdater::renderedCount() - before, 2) << "the blocker and one rendering of the cable";
    const std::vector<PixelRun> runs = runsOf(cable.slot);
    ASSERT_FALSE(runs.empty());
    bool someRed = false;
    for (const PixelRun& run : runs) {
        // Byte 0 is the red of the run's first pixel. The first request had no red at all, so any
        // value above zero must come from the second.
        someRed = someRed || run.bytes[0] > 0;
    }
    EXPECT_TRUE(someRed) << "the second request's colour";
}

TEST_F(WireCache, StoppingWithoutOrTwiceIsHarmlessAndTheNextJobRestarts)
{
    stopWireCacheUpdater();
    stopWireCacheUpdater();
    EXPECT_FALSE(AM_WireCacheUpdater::isRunning());
    TestCable cable;
    cable.points = {{0, 0}, {30, 30}};
    AM_WireCacheUpdater::queue(cable.job());
    // Holds right after queue returns, without waiting for the job.
    EXPECT_TRUE(AM_WireCacheUpdater::isRunning());
    ASSERT_TRUE(waitUntilDone(cable.slot));
    stopWireCacheUpdater();
    stopWireCacheUpdater();
    EXPECT_FALSE(AM_WireCacheUpdater::isRunning());
    AM_WireCacheUpdater::queue(cable.job());
    EXPECT_TRUE(waitUntilDone(cable.slot));
}

TEST_F(WireCache, CablesDestroyedWithJobsQueuedOrBeingRenderedLeaveNothingBehind)
{
    Gate gate;
    gate.install();
    auto rendering = std::make_unique<TestCable>();
    rendering->points = {{0, 0}, {200, 150}};
    AM_WireCacheUpdater::queue(rendering->job());
    gate.waitEntered(1);
    {
        std::vector<std::unique_ptr<TestCable>> queued;
        // Every cable has its own slot, so no request replaces another and all 40 stay pending.
        for (int i = 0; i < 40; ++i) {
            queued.push_back(std::make_unique<TestCable>());
            queued.back()->points = {{0, 0}, {float(10 + i), 20}};
            AM_WireCacheUpdater::queue(queued.back()->job());
        }
        EXPECT_EQ(AM_WireCacheUpdater::pendingCount(), 40);
    }
    // The gate is still closed, so the worker cannot have taken these jobs; they went when the
    // cables were destroyed.
    EXPECT_EQ(AM_WireCacheUpdater::pendingCount(), 0) << "each cable took its job with it";
    // The cable being rendered waits for its job in its destructor.
    std::thread releaser([&] {
        // The pause gives the destructor time to start waiting; the test also holds if the gate
        // opens earlier.
        std::this_thread::sleep_for(20ms);
        gate.release();
    });
    // Blocks until the worker is done with the job, so the release has to come from another
    // thread, started beforehand.
    rendering.reset();
    releaser.join();
}

TEST_F(WireCache, ClosingAnEditorMidRenderDropsItsJobsAndTheLastCloseStops)
{
    Gate gate;
    gate.install();
    // Only the addresses of these two matter: they tell the editors' jobs apart.
    int editorA = 0;
    int editorB = 0;
    AM_WireCacheUpdater::editorOpened();
    AM_WireCacheUpdater::editorOpened();
    std::vector<std::unique_ptr<TestCable>> cablesA;
    std::vector<std::unique_ptr<TestCable>> cablesB;
    // One of the six ends up held in the hook and five stay pending, so the close meets both
    // kinds.
    for (int i = 0; i < 6; ++i) {
        cablesA.push_back(std::make_unique<TestCable>());
        cablesA.back()->points = {{0, 0}, {float(40 + i), 30}};
        AM_WireCacheUpdater::queue(cablesA.back()->job(&editorA));
    }
    gate.waitEntered(1);
    for (int i = 0; i < 3; ++i) {
        cablesB.push_back(std::make_unique<TestCable>());
        cablesB.back()->points = {{0, 0}, {float(40 + i), 30}};
        AM_WireCacheUpdater::queue(cablesB.back()->job(&editorB));
    }
    std::thread releaser([&] {
        std::this_thread::sleep_for(20ms);
        gate.release();
    });
    AM_WireCacheUpdater::editorClosed(&editorA); // waits for the job being rendered
    releaser.join();
    cablesA.clear();
    EXPECT_TRUE(AM_WireCacheUpdater::isRunning()) << "editor B is still open";
    // B's jobs were queued behind A's and must survive the close of A.
    for (auto& cable : cablesB) {
        EXPECT_TRUE(waitUntilDone(cable->slot));
    }
    AM_WireCacheUpdater::editorClosed(&editorB);
    EXPECT_FALSE(AM_WireCacheUpdater::isRunning());
}

TEST_F(WireCache, TheWorkerRendersWhileTheEditorThreadDraws)
{
    // The editor thread's context uses the shared filler; the worker has its own.
    class Canvas : public AM_Context {
    public:
        bool canDraw() override { return true; }
    } canvas;
    ASSERT_TRUE(canvas.setSize(400, 300));
    std::vector<std::unique_ptr<TestCable>> cables;
    for (int i = 0; i < 8; ++i) {
        cables.push_back(std::make_unique<TestCable>());
        cables.back()->points = {{0, float(i)}, {150, 90}, {300, float(20 * i)}};
    }
    // Nothing waits between rounds, so a request may replace a pending one or arrive while the
    // same cable is being rendered, all while this thread fills polygons.
    for (int round = 0; round < 20; ++round) {
        for (auto& cable : cables) {
            AM_WireCacheUpdater::queue(cable->job());
        }
        const Point star[] = {{200, 20}, {260, 280}, {40, 100}, {360, 100}, {140, 280}};
        canvas.setColourRGBA(0.2f, 0.4f, 0.9f, 0.8f);
        canvas.fillPolygon(star, 5, nullptr);
    }
    for (auto& cable : cables) {
        // One wait per cable is enough, since the flag clears only when its latest request is
        // done.
        EXPECT_TRUE(waitUntilDone(cable->slot));
        EXPECT_FALSE(runsOf(cable->slot).empty());
    }
}

TEST(WireCacheSettings, StrokeWidthsOfTheWeightSetting)
{
    // The width does not follow the order of the weights: 2 and 4 both give 3. Values outside 1 to
    // 4, negative ones included, fall back to 9.
    const std::pair<int32_t, float> cases[] = {{1, 7}, {2, 3}, {3, 1}, {4, 3}, {0, 9}, {5, 9}, {-1, 9}};
    for (const auto& [weight, width] : cases) {
        EXPECT_EQ(AM_WireCacheUpdater::strokeWidthOf(weight), width) << weight;
    }
}
