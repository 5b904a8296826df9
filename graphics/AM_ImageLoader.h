#pragma once
// Preloading of skin images on a thread of their own.
//
// The view manager's idle work starts a loader run once a GUI or skin is
// loaded; the run loads the referenced images ahead of their first drawing,
// ten per pass.
//
// Design notes:
// - Snapshot rule: the loader never walks the view manager's object host
//   or graphic chain and never reads a reference count; those belong to the
//   editor thread, which registers and unregisters objects (the host's table
//   moves when it grows) and references graphics while the loader runs.
//   Instead the editor thread takes a snapshot, AM_PreloadList::collect,
//   and hands it to start(); the run touches only the listed graphics'
//   isLoaded and load.
// - Lifetime: the listed graphics must outlive the run. Any editor-thread
//   work that destroys graphics (loading a skin or a GUI file, closing the
//   editor) calls stop() first, which joins the thread.
// - The pixel load itself is serialised with the editor thread's loads by
//   the back end's image mutex (AM_PngGraphic.h).
// - States: idle -> running (start) -> idle (a pass loaded nothing, or stop).
//   A run tries each listed graphic at most once, so an image whose load
//   leaves it unloaded cannot keep a run going.
// - Threads: start, stop and the destructor on the editor (host main)
//   thread; isRunning from any thread; the run on its own thread, named
//   "com.tarvo.Drumk" (the kernel keeps 15 characters of
//   "com.tarvo.Drumkrake.image-loader").

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class AM_Graphic;
class AM_PngGraphic;

/// The images one loader run works through, in chain order.
class AM_PreloadList {
public:
    /// [main] The image graphics reached from `first` (a graphic, its
    /// subtree, then the graphics after it) that are referenced and not
    /// loaded, in that order.
    static AM_PreloadList collect(AM_Graphic* first);

    /// [main] Appends one graphic (a caller with its own order, tests).
    void add(AM_PngGraphic* graphic);

    /// [image loader, or main] One pass of the preloading rule: loads, in
    /// list order, at most PRELOAD_BATCH (10) graphics that are not loaded
    /// and that this list has not tried yet; returns how many it loaded.
    /// 0 ends the run.
    int32_t loadBatch();

    /// [any thread that owns the list] Graphics on the list.
    int32_t size() const { return static_cast<int32_t>(entries.size()); }

private:
    struct Entry {
        AM_PngGraphic* graphic = nullptr;
        bool tried = false;
    };
    std::vector<Entry> entries;
};

class AM_ImageLoader {
public:
    /// The waits of a run: before the first pass and before every pass.
    struct Timing {
        std::chrono::milliseconds startDelay{500};
        std::chrono::milliseconds passDelay{10};
    };

    /// [main] An idle loader with the standard waits (500 ms, then 10 ms).
    AM_ImageLoader();
    /// [main] An idle loader with other waits (tests).
    explicit AM_ImageLoader(Timing timing);

    /// [main] stop().
    ~AM_ImageLoader();

    AM_ImageLoader(const AM_ImageLoader&) = delete;
    AM_ImageLoader& operator=(const AM_ImageLoader&) = delete;

    /// [main] Starts a run over the list; false (and the list dropped) while
    /// a run is going or when no thread can be started (logged). A run that
    /// ended by itself is joined first.
    bool start(AM_PreloadList list);

    /// [main] Ends a run and joins its thread: a pass that is loading
    /// finishes its current image first. Nothing when idle.
    void stop();

    /// [any] True from start until the run ends.
    bool isRunning() const { return running.load(std::memory_order_acquire); }

    /// [any] Images the latest run has loaded so far.
    int32_t getLoadedCount() const { return loadedCount.load(std::memory_order_acquire); }

private:
    // [image loader] The run: the first wait, then passes until one loads
    // nothing or stop is asked for.
    void run();

    // [image loader] Waits for the given time; false when stop was asked for.
    bool pause(std::chrono::milliseconds time);

    Timing timing;
    std::thread thread;
    AM_PreloadList list; // the run's own while it runs
    std::mutex mutex;    // guards stopRequested for the waits
    std::condition_variable wake;
    bool stopRequested = false;
    std::atomic<bool> running{false};
    std::atomic<int32_t> loadedCount{0};
};
