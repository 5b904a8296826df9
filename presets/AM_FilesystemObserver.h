#pragma once
// The contract between a file-system observer and the objects that follow
// changes below the preset folders (the preset database and the module
// preset lists).
//
// No observer ships with this system: the changes the system makes itself
// reach the database through its row operations. An observer that is added
// must deliver its events on the host's main thread, in batches framed by
// beginChanges and endChanges, and offer the three operations below.

#include <boost/filesystem/path.hpp>

#include <cstdint>

class AM_FilesystemObserver {
public:
    /// What a changed path is; the database ignores every other value.
    enum EntryKind : std::int32_t { kFile = 0, kFolder = 1 };

    /// Receives the events of an observer. [main] for every operation.
    class Listener {
    public:
        virtual void pathCreated(const boost::filesystem::path& path, std::int32_t kind) = 0;
        virtual void pathRemoved(const boost::filesystem::path& path, std::int32_t kind) = 0;
        virtual void pathModified(const boost::filesystem::path& path, std::int32_t kind) = 0;
        virtual void pathRenamed(const boost::filesystem::path& from, const boost::filesystem::path& to,
                                 std::int32_t kind) = 0;
        virtual void pathMoved(const boost::filesystem::path& from, const boost::filesystem::path& to,
                               std::int32_t kind) = 0;
        /// A batch of events begins.
        virtual void beginChanges() = 0;
        /// The batch ends; `inconclusive` when the observer lost track of what changed.
        virtual void endChanges(bool inconclusive) = 0;

    protected:
        ~Listener() = default;
    };

    virtual ~AM_FilesystemObserver() = default;
    /// [main] Stops delivering events to `listener`.
    virtual void removeListener(Listener* listener) = 0;
    /// [main] Follows the current folder set; called after every folder-cache rebuild.
    virtual void update() = 0;
};
