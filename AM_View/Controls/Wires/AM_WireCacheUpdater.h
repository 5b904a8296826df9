#pragma once
// The patch-cable image cache: one process-wide worker thread draws a
// cable's outline off the editor thread into a pixel buffer of its own and
// stores the opaque pixels as runs in the cable's cache record, which the
// cable's repaint then only copies.
//
// Design notes:
// - A job is a snapshot taken on the editor thread when the cable asks for
//   a cache: its bounds, polyline, stroke width, colour and the
//   WireTransparency setting. The worker reads nothing of the cable or of
//   the editor; it touches only the cable's AM_WireCacheSlot (its cache
//   record and updating flag), under the slot's mutex.
// - The renderer of the editor (AM_Context, the process-wide filler) is the
//   editor thread's alone, so the worker fills with a filler instance of its
//   own into a buffer of its own (one 32-bit word per pixel, alpha in bits
//   24 to 31, premultiplied).
// - Queue: at most one pending job per slot; a newer request replaces the
//   pending one, a job being rendered is not affected. The worker is
//   started by the first job, polls every 100 ms while the queue is empty
//   (a new job wakes it at once) and ends when stopped; a job being
//   rendered is finished first. Stopping leaves the queue; the next job
//   starts a new worker.
// - Life of a slot: its destructor removes its pending job and waits for
//   one being rendered, so no job ever outlives its cable. Closing an editor
//   drops the jobs of its cables the same way; when the last open editor
//   closes the worker is stopped.
// - Locks: the queue mutex guards the queue, the job being rendered and the
//   thread handle; each slot's mutex guards its record and flag. The two
//   are never held together.
// - States of a slot: idle -> (queue) updating -> (worker: cleared, not
//   ready) -> runs rebuilt, ready -> updating cleared. A job dropped for
//   want of a buffer clears updating and keeps the old runs.

#include "graphics/AM_GraphicsTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class AM_ScanlineFiller;

/// One horizontal run of opaque pixels of a cached cable image.
class AM_ViewPixelRun {
public:
    virtual ~AM_ViewPixelRun() = default;
    /// Column of the first pixel and row, relative to the cable's bounds.
    int32_t x = 0;
    int32_t y = 0;
    /// Number of pixels, 1 or more.
    uint16_t count = 0;
    /// Four bytes a pixel: bits 16-23, 8-15, 0-7 and 24-31 (alpha) of the
    /// pixel word, premultiplied.
    std::unique_ptr<uint8_t[]> pixels;
};

/// A cable's cached image: its opaque pixels row by row, left to right.
/// Guarded by the owning slot's mutex.
struct AM_ViewCompressedImageData {
    std::vector<std::unique_ptr<AM_ViewPixelRun>> runs;
    /// The runs of the latest finished job are complete.
    bool ready = false;
    /// The cable's repaint has copied the runs; cleared with ready.
    bool drawn = false;

    /// [any] Destroys every run and clears both flags.
    void clear();
};

/// What a cable shares with the worker: the cache record and the updating
/// flag under one mutex. The cable owns it; its destruction withdraws the
/// cable's jobs (see the design notes).
class AM_WireCacheSlot {
public:
    AM_WireCacheSlot() = default;
    /// [main] Removes the pending job and waits for one being rendered.
    ~AM_WireCacheSlot();
    AM_WireCacheSlot(const AM_WireCacheSlot&) = delete;
    AM_WireCacheSlot& operator=(const AM_WireCacheSlot&) = delete;

    /// [any] The updating flag, under the slot's mutex.
    void setCacheUpdating(bool on);
    bool isCacheUpdating();
    /// [any] Runs f(record) under the slot's mutex (the repaint copies the
    /// runs this way).
    void withCache(const std::function<void(AM_ViewCompressedImageData&)>& f);

private:
    friend class AM_WireCacheWorker;
    std::mutex mutex;
    AM_ViewCompressedImageData cache;
    bool updating = false;
};

/// A request for one cable image, copied from the cable on the editor thread.
struct WireCacheJob {
    static constexpr int32_t MAX_POINTS = 256;
    /// The editor of the cable (an identity only; never called).
    const void* editor = nullptr;
    AM_WireCacheSlot* slot = nullptr;
    /// Valid points; fewer than 2 draw nothing.
    int32_t pointCount = 0;
    /// Red, green and blue of the cable's colour, 0 to 1.
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    /// The polyline in editor coordinates.
    Point points[MAX_POINTS] = {};
    /// The cable's bounds in editor coordinates at the request.
    Rect bounds;
    /// Stroke width in pixels (AM_WireCacheUpdater::strokeWidthOf).
    float width = 9.0f;
    /// The WireTransparency setting at the request.
    int32_t transparency = 1;
};

/// The shading of a cable's body: light along its centre line, darker
/// towards its edges.
class WireShader {
public:
    /// [any] points and count as the job's, width the outline's.
    WireShader(const Point* points, int32_t count, float width);
    /// [any] The light factor at a point, 0.55 at the edge to 1 on the centre line.
    float lightAt(Point p) const;

private:
    const Point* points;
    int32_t count;
    float halfWidth;
};

namespace AM_WireCacheUpdater {

/// [main] Sets the slot's updating flag, starts the worker when none runs
/// and queues the job, replacing a pending one of the same slot. A worker
/// that cannot start logs a line and drops the job (the flag is cleared).
void queue(const WireCacheJob& job);

/// [main] Removes the slot's pending job and waits until a job of the slot
/// being rendered is finished. The slot's destructor calls it.
void forget(AM_WireCacheSlot* slot);

/// [main] An editor opened (counted for the stop at the last close).
void editorOpened();
/// [main] An editor closes: its pending jobs are dropped, one being
/// rendered is waited for; after the last open editor the worker stops.
void editorClosed(const void* editor);

/// [main] Pending jobs.
int32_t pendingCount();
/// [any] Whether a worker thread runs.
bool isRunning();
/// [any] Jobs rendered since the process started.
int64_t renderedCount();

/// [any] The opacity of a WireTransparency setting: 1 -> 0.5, 2 -> 0.35,
/// 3 -> 0.2, anything else 1.
float opacityOf(int32_t transparency);
/// [any] The stroke width of a WireWeight setting: 7, 3, 1 or 3 for 1 to 4, else 9.
float strokeWidthOf(int32_t weight);

/// [worker] Draws the job into pixels (resized to the bounds' whole width
/// times height, cleared first) with filler. False, pixels untouched, when
/// the bounds give no buffer (empty, not finite or wider or taller than
/// 32767 pixels).
bool render(const WireCacheJob& job, AM_ScanlineFiller& filler, std::vector<uint32_t>& pixels, int32_t& width,
            int32_t& height);

/// [any] Replaces the record's runs by the opaque pixels (alpha 1 or more)
/// of a width x height scan of a buffer of rowLength x rowCount words
/// (pixels outside it are transparent; pixels may be null), then sets ready.
void encode(const uint32_t* pixels, int32_t rowLength, int32_t rowCount, int32_t width, int32_t height,
            AM_ViewCompressedImageData& record);

/// Test hook: called on the worker after a job is taken and before it is
/// rendered (null: none). Tests pause the worker here.
void setRenderHook(std::function<void(const WireCacheJob&)> hook);

} // namespace AM_WireCacheUpdater

/// [main] Stops the worker: asks it to end, waits for it (a job being
/// rendered is finished first) and forgets the thread. Nothing without a
/// worker; queued jobs stay.
void stopWireCacheUpdater();
