// Folder-cache nodes, the stop signal and the scan clock.

#include "presets/AM_PresetScanTypes.h"

namespace AM_Presets {

bool FolderCacheNode::containsCanonicalPath(const boost::filesystem::path& path) const
{
    // Depth first, the node before its children, ending at the first match. A node whose
    // canonicalPath is empty matches only an empty path.
    if (boost::filesystem::path(canonicalPath) == path)
        return true;
    for (const FolderCacheNode& child : children) {
        if (child.containsCanonicalPath(path))
            return true;
    }
    return false;
}

std::size_t FolderCacheNode::nodeCount() const
{
    std::size_t count = 1;
    for (const FolderCacheNode& child : children)
        count += child.nodeCount();
    return count;
}

FolderCacheNode makeFolderCacheRoot()
{
    FolderCacheNode root;
    root.fsPath = "/";
    root.dbPath = "/";
    root.canonicalPath = "/";
    return root;
}

const FolderCacheNode* findCacheEntry(std::span<const FolderCacheNode> nodes, std::string_view name)
{
    const boost::filesystem::path wanted{std::string(name)};
    for (const FolderCacheNode& node : nodes) {
        // The name is compared as a whole path: for dbPath "/Local", "Local" matches but "/Local"
        // does not.
        if (boost::filesystem::path(node.dbPath).filename() == wanted)
            return &node;
    }
    return nullptr;
}

void StopSignal::request()
{
    {
        // The flag changes under the mutex so that a waiter cannot test it, miss the notification
        // and then sleep out its full duration.
        const std::lock_guard<std::mutex> guard(mutex_);
        requested_.store(true);
    }
    wake_.notify_all();
}

void StopSignal::clear()
{
    const std::lock_guard<std::mutex> guard(mutex_);
    requested_.store(false);
}

bool StopSignal::waitFor(std::chrono::milliseconds duration) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate is tested before sleeping and after each wake: a request already raised
    // returns true at once, and a spurious wake goes on waiting.
    return wake_.wait_for(lock, duration, [this] { return requested_.load(); });
}

std::chrono::steady_clock::time_point ScanClock::now() const
{
    return std::chrono::steady_clock::now();
}

bool ScanClock::sleepUnlessStopped(std::chrono::seconds duration, const StopSignal& stop) const
{
    return stop.waitFor(duration);
}

} // namespace AM_Presets
