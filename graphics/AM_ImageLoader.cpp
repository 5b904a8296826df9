/*
 * Gathers images on the calling thread and loads them on a second one in small passes, with a wait
 * before each. start hands over the list; run then alternates pause and loadBatch until a pass
 * finds nothing to try or stop sets the flag and wakes it. The list has no lock: it is replaced
 * only when no run thread exists, so the joins in start and stop must come before the assignments
 * to it.
 */
#include "graphics/AM_ImageLoader.h"

#include "AM_View/GuiObject/AM_TreeWalk.h"
#include "ObjectLibrary/AM_Logger.h"
#include "graphics/AM_PngGraphic.h"

#include <exception>
#include <pthread.h>
#include <string_view>
#include <system_error>

namespace {

constexpr char kLoaderThreadName[] = "com.tarvo.Drumkrake.image-loader";

void nameThisThread()
{
    // Linux keeps 15 characters and refuses longer names outright.
    char name[16] = {};
    // copy writes no terminator; the zero-filled sixteenth byte supplies it.
    std::string_view(kLoaderThreadName).copy(name, sizeof name - 1);
    pthread_setname_np(pthread_self(), name);
}

} // namespace

AM_PreloadList AM_PreloadList::collect(AM_Graphic* first)
{
    AM_PreloadList list;
    AM_walkForward(first, true, [&list](AM_Tree* node) {
        auto* image = dynamic_cast<AM_PngGraphic*>(node);
        if (image && image->wantsPreload()) {
            list.add(image);
        }
        return false;
    });
    return list;
}

void AM_PreloadList::add(AM_PngGraphic* graphic)
{
    if (graphic) {
        entries.push_back(Entry{graphic, false});
    }
}

int32_t AM_PreloadList::loadBatch()
{
    int32_t loaded = 0;
    for (Entry& entry : entries) {
        if (loaded >= AM_PngGraphic::PRELOAD_BATCH) {
            break;
        }
        if (entry.tried || entry.graphic->isLoaded()) {
            continue;
        }
        // Marked and counted before the load, so the result is the number of attempts: a pass of
        // ten failures returns 10 and the run goes on to the next entries.
        entry.tried = true;
        ++loaded;
        entry.graphic->load();
    }
    return loaded;
}

AM_ImageLoader::AM_ImageLoader()
    : AM_ImageLoader(Timing{})
{
}

AM_ImageLoader::AM_ImageLoader(Timing waits)
    : timing(waits)
{
}

AM_ImageLoader::~AM_ImageLoader()
{
    stop();
}

bool AM_ImageLoader::start(AM_PreloadList newList)
{
    if (isRunning()) {
        return false;
    }
    // A finished thread stays joinable, and assigning a new one over it would terminate the
    // process.
    if (thread.joinable()) {
        thread.join(); // a run that ended by itself
    }
    list = std::move(newList);
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopRequested = false;
    }
    loadedCount.store(0, std::memory_order_release);
    // Set before the thread exists: a short run could otherwise clear the flag first and leave it
    // stuck at true.
    running.store(true, std::memory_order_release);
    try {
        thread = std::thread([this] { run(); });
    } catch (const std::system_error& error) {
        running.store(false, std::memory_order_release);
        list = AM_PreloadList{};
        logMessage("image loader: the thread could not be started (%s); images load when drawn", error.what());
        return false;
    }
    return true;
}

void AM_ImageLoader::stop()
{
    {
        // Changed under the mutex so that it cannot fall between the waiter's test and its sleep,
        // where the wake-up would be lost.
        std::lock_guard<std::mutex> lock(mutex);
        stopRequested = true;
    }
    wake.notify_all();
    if (thread.joinable()) {
        thread.join();
    }
    running.store(false, std::memory_order_release);
    list = AM_PreloadList{};
}

bool AM_ImageLoader::pause(std::chrono::milliseconds time)
{
    std::unique_lock<std::mutex> lock(mutex);
    // wait_for returns the predicate's value, so spurious wake-ups do not end the wait and an
    // earlier stop request returns at once.
    return !wake.wait_for(lock, time, [this] { return stopRequested; });
}

void AM_ImageLoader::run()
{
    nameThisThread();
    // An exception leaving a thread's function would terminate the process.
    try {
        if (pause(timing.startDelay)) {
            while (pause(timing.passDelay)) {
                const int32_t loaded = list.loadBatch();
                loadedCount.fetch_add(loaded, std::memory_order_acq_rel);
                if (loaded == 0) {
                    break;
                }
            }
        }
    } catch (const std::exception& error) {
        logMessage("image loader: stopped by an error (%s); the other images load when drawn", error.what());
    } catch (...) {
        logMessage("image loader: stopped by an unknown error; the other images load when drawn");
    }
    running.store(false, std::memory_order_release);
}
