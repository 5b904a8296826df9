#pragma once
// Support types of the preset scan: the record of one preset file found by a
// walk, the folder-cache tree node, the stop signal between the main thread
// and the scan thread, and the clock of the hold-off.
//
// Threads: a ScanRecord and a tree under construction belong to the one
// thread that builds them; a published tree is immutable and shared through
// std::shared_ptr<const FolderCacheNode>. The stop signal is the only thing
// the main thread writes and the scan thread reads while a scan runs.

#include <boost/filesystem/path.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace AM_Presets {

/// One preset file found by the walk; filled by the parse delegate.
struct ScanRecord {
    std::int32_t format = 0;        // 1 ".z2o", 3 ".aupreset", 4 ".fxp", 5 ".vstpreset", 7 ".tfx"; 0 skipped
    std::string path;               // full file-system path
    std::string dbPath;             // database folder (the path column)
    std::int64_t last = 0;          // modification time, seconds since the epoch
    std::string author;
    std::string desc;
    std::string use;
    std::string bank;
    std::vector<std::int64_t> tagIDs; // each at most once, in the order met
};

/// One folder of the folder cache.
struct FolderCacheNode {
    std::string fsPath;        // file-system path, as the walk reached it
    std::string dbPath;        // database path (the presets' path column)
    std::string canonicalPath; // set by the walk; empty in nodes read from main.dirCache
    std::vector<FolderCacheNode> children;

    /// [any] Whether this node or one below it has `path` as canonical path
    /// (compared as file-system paths).
    bool containsCanonicalPath(const boost::filesystem::path& path) const;
    /// [any] Number of nodes in this tree, this one included.
    std::size_t nodeCount() const;
};

/// A root node: all three texts "/", no children.
FolderCacheNode makeFolderCacheRoot();

/// [any] The first node of `nodes` whose dbPath has `name` as its last
/// component (compared as file-system paths); null when none. The preset
/// list finds the level-1 node of a database root this way.
const FolderCacheNode* findCacheEntry(std::span<const FolderCacheNode> nodes, std::string_view name);

/// The stop request to a scan thread. Waits wake at once when it is raised.
class StopSignal {
public:
    /// [main] Raises the request and wakes every waiter.
    void request();
    /// [main] Lowers it again (after the scan thread was joined).
    void clear();
    /// [any] Whether the request is raised.
    bool isRequested() const noexcept { return requested_.load(); }
    /// [worker] Waits up to `duration` for the request; true when it is raised.
    bool waitFor(std::chrono::milliseconds duration) const;

private:
    std::atomic<bool> requested_{false};
    mutable std::mutex mutex_;
    mutable std::condition_variable wake_;
};

/// The scan's view of time: a monotonic clock and the hold-off sleep. Tests
/// replace it to run the hold-off without waiting a minute.
class ScanClock {
public:
    virtual ~ScanClock() = default;
    /// [worker] Now, on a monotonic clock.
    virtual std::chrono::steady_clock::time_point now() const;
    /// [worker] Sleeps `duration` unless `stop` is raised first, which ends
    /// the sleep at once. Returns whether the stop was raised.
    virtual bool sleepUnlessStopped(std::chrono::seconds duration, const StopSignal& stop) const;
};

} // namespace AM_Presets
