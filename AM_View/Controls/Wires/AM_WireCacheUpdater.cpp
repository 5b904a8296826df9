/*
 * Renders cable pictures on one background thread and stores them in the slot that asked for them.
 * A job passed to queue waits in a list until the worker takes it, rasterises the cable into a
 * pixel buffer with render and packs the result into the slot's cache with encode. The queue state
 * sits under one mutex and each slot's cache under its own, and the worker renders while holding
 * neither. The thread starts with the first job and ends when the last open editor closes or on an
 * explicit stop. A slot has to stay alive until forget returns, which its destructor sees to.
 */
#include "AM_View/Controls/Wires/AM_WireCacheUpdater.h"

#include "ObjectLibrary/AM_Logger.h"
#include "graphics/AM_BlendModes.h"
#include "graphics/AM_PolylineGeometry.h"
#include "graphics/AM_ScanlineFiller.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <list>
#include <system_error>
#include <thread>

namespace {

constexpr int32_t kOutlineCapacity = 2000;
constexpr int32_t kLargestSide = 32767;
// A notify wakes the worker at once; this timeout only bounds a wait without one, after which the
// loop checks its conditions again.
constexpr auto kIdlePoll = std::chrono::milliseconds(100);

} // namespace

void AM_ViewCompressedImageData::clear()
{
    runs.clear();
    ready = false;
    drawn = false;
}

void AM_WireCacheSlot::setCacheUpdating(bool on)
{
    const std::lock_guard guard(mutex);
    updating = on;
}

bool AM_WireCacheSlot::isCacheUpdating()
{
    const std::lock_guard guard(mutex);
    return updating;
}

// The slot's mutex is held while f runs, so the worker cannot replace the runs meanwhile. Pointers
// into the runs must not outlive the call, because the next encode frees them.
void AM_WireCacheSlot::withCache(const std::function<void(AM_ViewCompressedImageData&)>& f)
{
    const std::lock_guard guard(mutex);
    f(cache);
}

AM_WireCacheSlot::~AM_WireCacheSlot()
{
    // Blocks while the worker is rendering for this slot, so the worker never writes into a
    // destroyed one.
    AM_WireCacheUpdater::forget(this);
}

// Keeps the pointer to the points, not a copy, so they must outlive the shader. A width of zero or
// less becomes a half width of 0.5, which keeps the division in lightAt defined.
WireShader::WireShader(const Point* p, int32_t n, float width)
    : points(p)
    , count(n)
    , halfWidth(width > 0.0f ? width * 0.5f : 0.5f)
{
}

float WireShader::lightAt(Point p) const
{
    // Starting at the rim means a point farther out gets the rim's light, and the box test below
    // tightens as nearer segments are found.
    float nearest = halfWidth;
    for (int32_t i = 0; i + 1 < count; ++i) {
        const Point a = points[i];
        const Point b = points[i + 1];
        // Only segments within reach can be nearer than the rim.
        if (p.x < std::min(a.x, b.x) - nearest || p.x > std::max(a.x, b.x) + nearest ||
            p.y < std::min(a.y, b.y) - nearest || p.y > std::max(a.y, b.y) + nearest) {
            continue;
        }
        const float dx = b.x - a.x;
        const float dy = b.y - a.y;
        const float lengthSquared = dx * dx + dy * dy;
        // The position of the nearest point along the segment, 0 at a and 1 at b once clamped. A
        // segment of zero length uses a itself.
        float t = lengthSquared > 0.0f ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared : 0.0f;
        t = std::clamp(t, 0.0f, 1.0f);
        const float ex = a.x + t * dx - p.x;
        const float ey = a.y + t * dy - p.y;
        nearest = std::min(nearest, std::sqrt(ex * ex + ey * ey));
    }
    const float edge = std::clamp(nearest / halfWidth, 0.0f, 1.0f);
    // A tube lit from the front: full light on the centre line, falling
    // off quadratically towards the rim.
    return 1.0f - 0.45f * edge * edge;
}

// The process-wide worker: queue, thread and the job being rendered.
class AM_WireCacheWorker {
public:
    static AM_WireCacheWorker& instance()
    {
        static AM_WireCacheWorker worker;
        return worker;
    }

    void queue(const WireCacheJob& job)
    {
        if (!job.slot) {
            return;
        }
        // Set before the job can be seen by the worker: set afterwards, it could land behind the
        // worker's reset and stay on with nothing left to render.
        job.slot->setCacheUpdating(true);
        std::unique_lock lock(queueMutex);
        if (!thread) {
            try {
                // An earlier stop leaves this true, and a new thread would then return at once.
                stopRequested = false;
                thread = std::make_unique<std::thread>([this] { run(); });
            } catch (const std::system_error& error) {
                // The job is dropped here, but thread stays null, so the next queue call tries to
                // start it again.
                lock.unlock();
                logMessage("WireCacheUpdater: the worker thread could not start (%s)", error.what());
                job.slot->setCacheUpdating(false);
                return;
            }
        }
        // A slot has at most one waiting job: the newest replaces the older one and goes to the
        // back of the list.
        removePending(job.slot);
        pending.push_back(job);
        wake.notify_all();
    }

    // Drops the slot's waiting job, then waits out one being rendered. Calling it from the render
    // hook for that job's own slot would wait forever, as the worker would be waiting for itself.
    void forget(AM_WireCacheSlot* slot)
    {
        std::unique_lock lock(queueMutex);
        removePending(slot);
        finished.wait(lock, [&] { return renderingSlot != slot; });
    }

    void editorOpened()
    {
        const std::lock_guard lock(queueMutex);
        ++openEditors;
    }

    void editorClosed(const void* editor)
    {
        bool last = false;
        {
            std::unique_lock lock(queueMutex);
            pending.remove_if([&](const WireCacheJob& job) { return job.editor == editor; });
            // The second test matters for a null editor: an idle worker also has a null
            // renderingEditor, and the first test alone would never let the wait end.
            finished.wait(lock, [&] { return renderingEditor != editor || !renderingSlot; });
            openEditors = std::max(0, openEditors - 1);
            last = openEditors == 0;
        }
        // Done after the lock is released, because stop takes the same mutex.
        if (last) {
            stop();
        }
    }

    void stop()
    {
        std::unique_ptr<std::thread> ending;
        {
            const std::lock_guard lock(queueMutex);
            if (!thread || !thread->joinable()) {
                return;
            }
            stopRequested = true;
            wake.notify_all();
            // Moving the thread out leaves the member null, so a later queue call starts a new
            // one. Jobs still waiting stay in the list for it.
            ending = std::move(thread);
        }
        // Joined without the mutex, which the worker needs to wake up, see stopRequested and
        // return.
        ending->join();
    }

    int32_t pendingCount()
    {
        const std::lock_guard lock(queueMutex);
        return static_cast<int32_t>(pending.size());
    }

    // Tells whether a thread exists, even if it is idle.
    bool isRunning()
    {
        const std::lock_guard lock(queueMutex);
        return thread != nullptr;
    }

    void setRenderHook(std::function<void(const WireCacheJob&)> hook)
    {
        const std::lock_guard lock(queueMutex);
        renderHook = std::move(hook);
    }

    std::atomic<int64_t> rendered{0};

private:
    AM_WireCacheWorker() = default;
    ~AM_WireCacheWorker() { stop(); }

    void removePending(AM_WireCacheSlot* slot)
    {
        pending.remove_if([&](const WireCacheJob& job) { return job.slot == slot; });
    }

    void run()
    {
        // The filler and the pixel buffer are reused from job to job.
        auto filler = std::make_unique<AM_ScanlineFiller>();
        std::vector<uint32_t> pixels;
        std::unique_lock lock(queueMutex);
        for (;;) {
            wake.wait_for(lock, kIdlePoll, [&] { return stopRequested || !pending.empty(); });
            if (stopRequested) {
                return;
            }
            if (pending.empty()) {
                continue;
            }
            const WireCacheJob job = pending.front();
            pending.pop_front();
            // Marks the job as in progress under the same lock that removed it from the list, so
            // forget and editorClosed find it either waiting or rendering, never in between.
            renderingSlot = job.slot;
            renderingEditor = job.editor;
            // Copied so that setRenderHook can replace the hook while this one runs without the
            // lock.
            const auto hook = renderHook;
            lock.unlock();

            if (hook) {
                hook(job);
            }
            int32_t width = 0;
            int32_t height = 0;
            if (AM_WireCacheUpdater::render(job, *filler, pixels, width, height)) {
                {
                    // Only the packing holds the slot's mutex; the slow rendering is already done,
                    // so users of the cache wait briefly. When render answers false, the previous
                    // picture stays.
                    const std::lock_guard guard(job.slot->mutex);
                    AM_WireCacheUpdater::encode(pixels.data(), width, height, width, height, job.slot->cache);
                }
                rendered.fetch_add(1, std::memory_order_relaxed);
            }
            // Has to come before renderingSlot is cleared: from then on forget may return and the
            // slot may be gone.
            job.slot->setCacheUpdating(false);

            lock.lock();
            renderingSlot = nullptr;
            renderingEditor = nullptr;
            finished.notify_all();
        }
    }

    std::mutex queueMutex;
    std::condition_variable wake;
    std::condition_variable finished;
    std::list<WireCacheJob> pending;
    std::unique_ptr<std::thread> thread;
    AM_WireCacheSlot* renderingSlot = nullptr;
    const void* renderingEditor = nullptr;
    bool stopRequested = false;
    int32_t openEditors = 0;
    std::function<void(const WireCacheJob&)> renderHook;
};

namespace AM_WireCacheUpdater {

void queue(const WireCacheJob& job)
{
    AM_WireCacheWorker::instance().queue(job);
}

void forget(AM_WireCacheSlot* slot)
{
    AM_WireCacheWorker::instance().forget(slot);
}

void editorOpened()
{
    AM_WireCacheWorker::instance().editorOpened();
}

void editorClosed(const void* editor)
{
    AM_WireCacheWorker::instance().editorClosed(editor);
}

int32_t pendingCount()
{
    return AM_WireCacheWorker::instance().pendingCount();
}

bool isRunning()
{
    return AM_WireCacheWorker::instance().isRunning();
}

int64_t renderedCount()
{
    return AM_WireCacheWorker::instance().rendered.load(std::memory_order_relaxed);
}

void setRenderHook(std::function<void(const WireCacheJob&)> hook)
{
    AM_WireCacheWorker::instance().setRenderHook(std::move(hook));
}

// Index 0 and any index without a case are fully opaque.
float opacityOf(int32_t transparency)
{
    switch (transparency) {
    case 1: return 0.5f;
    case 2: return 0.35f;
    case 3: return 0.2f;
    default: return 1.0f;
    }
}

float strokeWidthOf(int32_t weight)
{
    switch (weight) {
    case 1: return 7.0f;
    case 2: return 3.0f;
    case 3: return 1.0f;
    case 4: return 3.0f;
    default: return 9.0f;
    }
}

// Answers false, with width, height and pixels untouched, for bounds that are not finite, below 1
// or above the largest side. A cable with fewer than two points still answers true with a
// transparent buffer, so encode then replaces the old picture with an empty one.
bool render(const WireCacheJob& job, AM_ScanlineFiller& filler, std::vector<uint32_t>& pixels, int32_t& width,
            int32_t& height)
{
    const Rect& b = job.bounds;
    if (!(std::isfinite(b.x) && std::isfinite(b.y) && b.width >= 1.0f && b.height >= 1.0f &&
          b.width <= float(kLargestSide) && b.height <= float(kLargestSide))) {
        return false;
    }
    width = static_cast<int32_t>(b.width);
    height = static_cast<int32_t>(b.height);
    pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0u);
    const int32_t count = std::clamp(job.pointCount, 0, WireCacheJob::MAX_POINTS);
    if (count < 2) {
        return true;
    }
    const float outlineWidth = job.width * 0.94f;
    Point outline[kOutlineCapacity];
    // Passed in as the room in outline and read back as the number of points written.
    int32_t outlineCount = kOutlineCapacity;
    offsetPolyline(job.points, count, outline, outlineCount, outlineWidth * 0.5f);
    if (outlineCount < 3) {
        return true;
    }
    const float opacity = opacityOf(job.transparency);
    // Takes the same width as the outline, so the darkest light falls on the outline's edge. A
    // width of 9 gives 8.46, an edge 4.23 from the centre line.
    const WireShader shader(job.points, count, outlineWidth);
    // Editor coordinates land on the buffer's pixels: origin (-x, -y).
    const AM_ScanlineFiller::Mapping mapping{1.0f, -b.x, -b.y, false, width};
    auto* rows = reinterpret_cast<PixelBGRA*>(pixels.data());
    filler.fillLines(outline, outlineCount, mapping, 0, height, false, false, [&](int32_t r, bool contributed) {
        if (!contributed) {
            return;
        }
        PixelBGRA* row = rows + static_cast<int64_t>(r) * width;
        int32_t begin = 0;
        int32_t end = 0;
        filler.compose(
            [&](int32_t from, int32_t to, float coverage) {
                const float alpha = coverage * opacity * 255.0f;
                // From 1 upwards the rounded alpha is at least 1, so encode keeps every pixel that
                // starts here.
                if (alpha < 1.0f) {
                    return;
                }
                // Clipped to the row, since a span reaching past either side would write outside
                // it.
                for (int32_t j = std::max(from, 0); j < to && j < width; ++j) {
                    // Undoes the mapping at the pixel's centre: with b.x = 100, column 3 is lit as
                    // x = 103.5.
                    const float light = shader.lightAt({static_cast<float>(j) + b.x + 0.5f,
                                                        static_cast<float>(r) + b.y + 0.5f});
                    auto channel = [&](float c) {
                        // Colours are premultiplied by alpha: at full coverage and opacity 0.5,
                        // alpha is 127.5, and a channel of 0.8 under light 0.55 is stored as 56.
                        return static_cast<uint8_t>(std::clamp(c * light, 0.0f, 1.0f) * alpha + 0.5f);
                    };
                    const PixelBGRA source{channel(job.blue), channel(job.green), channel(job.red),
                                           static_cast<uint8_t>(alpha + 0.5f)};
                    blendNormal(row[j], source);
                }
            },
            begin, end);
    });
    return true;
}

// Packs each unbroken stretch of non-transparent pixels in a row into one run. Visible pixels at x
// = 3 to 5 make a run with x 3, count 3 and 12 bytes. Positions beyond the source buffer, or a
// null buffer, count as transparent.
void encode(const uint32_t* pixels, int32_t rowLength, int32_t rowCount, int32_t width, int32_t height,
            AM_ViewCompressedImageData& record)
{
    record.clear();
    std::vector<uint8_t> run;
    int32_t runStart = 0;
    auto endRun = [&](int32_t y) {
        if (run.empty()) {
            return;
        }
        auto made = std::make_unique<AM_ViewPixelRun>();
        made->x = runStart;
        made->y = y;
        // Sixteen bits are enough for the worker's pictures, as render limits a row to 32767
        // pixels.
        made->count = static_cast<uint16_t>(run.size() / 4);
        made->pixels = std::make_unique<uint8_t[]>(run.size());
        std::memcpy(made->pixels.get(), run.data(), run.size());
        record.runs.push_back(std::move(made));
        run.clear();
    };
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // Unsigned: alpha 0x80 and above is opaque as well.
            const uint32_t word = pixels && x < rowLength && y < rowCount
                                      ? pixels[static_cast<int64_t>(y) * rowLength + x]
                                      : 0u;
            if (word >= 0x01000000u) {
                if (run.empty()) {
                    runStart = x;
                }
                // Written as red, green, blue, alpha: the word 0x80402010 becomes the bytes 40 20
                // 10 80.
                run.push_back(static_cast<uint8_t>(word >> 16));
                run.push_back(static_cast<uint8_t>(word >> 8));
                run.push_back(static_cast<uint8_t>(word));
                run.push_back(static_cast<uint8_t>(word >> 24));
            } else {
                endRun(y);
            }
        }
        // Closes a run that reaches the right edge, so it does not continue into the next row.
        endRun(y);
    }
    record.ready = true;
}

} // namespace AM_WireCacheUpdater

// Waits for the job in progress to finish. The count of open editors is unchanged, and a later
// queue call starts the thread again.
void stopWireCacheUpdater()
{
    AM_WireCacheWorker::instance().stop();
}
