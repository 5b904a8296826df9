#pragma once
// The walk of the preset folders: builds the folder tree of the search paths
// and, for a scan, collects the preset files found in them.
//
// Rules:
// - Each search path is made canonical (a relative one against the current
//   directory) and walked when it is a directory; a failure ends only that
//   search path.
// - A folder is left out, with everything below it, when its status cannot
//   be read or its owner-read bit (0400) is clear.
// - Symbolic links to folders are followed, but a link whose canonical
//   target already is in the tree is not: that stops link loops and links
//   back to an ancestor. Canonical paths are only the loop guard; names and
//   database paths come from the path the walk took, so a linked folder
//   shows under the link's name.
// - Files are taken when collecting, when their extension is exactly one of
//   "z2o", "aupreset", "fxp", "vstpreset", "nksf", "nksfx", "tfx", their name
//   does not begin with "._", they are regular files of one byte or more,
//   not named "default.z2o", and of a format the database stores (so NKS
//   files never get a record). An entry that vanished or cannot be read is
//   skipped; a folder that fails while being listed ends its own walk only.
// - Entries are taken in the order the file system lists them.
//
// One walk belongs to one thread; the stop signal ends it after the current
// entry.

#include "presets/AM_PresetDatabase.h"
#include "presets/AM_PresetScanTypes.h"

#include <boost/filesystem/path.hpp>

#include <string>
#include <unordered_set>
#include <vector>

namespace AM_Presets {

class PresetFolderWalk {
public:
    /// Records reserved before a walk that collects files, so a library of
    /// that size never reallocates.
    static constexpr std::size_t kReservedRecords = 30000;

    /// [any] A walk into a new root; `stop` may be null (a walk that cannot be stopped).
    PresetFolderWalk(const StopSignal* stop, bool collectFiles);

    /// [any] Walks one search path into the tree under a level-1 node named
    /// by its database root.
    void walkSearchPath(const SearchPath& searchPath);

    /// [any] Whether the stop signal ended the walk.
    bool stopped() const noexcept { return stop_ && stop_->isRequested(); }

    FolderCacheNode& tree() noexcept { return root_; }
    std::vector<ScanRecord>& records() noexcept { return records_; }

private:
    void scanFolder(FolderCacheNode& parent, const boost::filesystem::path& folder, const std::string& dbPath);
    void addToScanList(const boost::filesystem::path& file, const std::string& dbPath);

    FolderCacheNode root_;
    std::vector<ScanRecord> records_;
    std::unordered_set<std::string> canonicalPaths_;
    const StopSignal* stop_;
    bool collectFiles_;
};

} // namespace AM_Presets
