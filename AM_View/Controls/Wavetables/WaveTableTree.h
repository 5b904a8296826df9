#pragma once
// WaveTableTree: the in-memory picture of the user's wavetable folder that
// the wavetable selector (AM_View_WavetableSelector.h) offers as a menu and
// walks with its previous/next buttons. A scan turns the folder into nodes
// and orders them; the tree then answers lookups by path and neighbour
// questions. It knows nothing of the engine.
//
// Design notes:
// - Shape after a scan: the root's name is the folder's absolute path (it
//   answers "Wavetables" as getName); every other node's name is its last
//   path component. Every folder node below the root has at least one
//   child (a folder with no wavetable file anywhere below it is dropped).
//   Within a folder the files come first, then the sub-folders, each run
//   sorted by nameLess (ties broken by bytes, so the order never depends
//   on the order the file system lists).
// - Files: ".wav", ".WAV", ".tvm" and ".TVM" only (case-sensitive).
// - Scan safety: links to folders are followed, but a folder whose
//   canonical path is already on the branch being scanned (a link loop) is
//   skipped; a folder that cannot be listed is skipped with one logged line
//   and the rest of the tree is kept. Nothing is thrown out of a scan.
// - Order: nameLess compares the upper-cased, canonically decomposed (NFD)
//   names by the locale's collation; names that are not valid UTF-8 sort
//   after every valid one and by bytes among themselves, so the order is a
//   strict weak ordering.
// - Ownership: the root owns its whole tree (AM_Tree), on the ordinary
//   heap (see operator new). The process-wide
//   library (WaveTableLibrary) owns the one root that every selector of
//   every editor of the process shares.
// - Threads: the host's main (editor) thread only; nothing here locks.

#include "AudioModulesFrame/ObjectTree/AM_Object.h"

#include <boost/filesystem/path.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <optional>
#include <string_view>
#include <vector>

class WaveTableTree;

/// The answer of WaveTableTree::collectNeighbours; every node starts null.
struct WaveTableNeighbours {
    /// The walk has passed the current node.
    bool found = false;
    /// The node whose neighbours are wanted (input).
    const WaveTableTree* current = nullptr;
    const WaveTableTree* nextFile = nullptr;
    const WaveTableTree* previousFile = nullptr;
    /// First file after the current node in another folder than its parent.
    const WaveTableTree* nextFolderFile = nullptr;
    /// Last file before the current node in another folder than its parent.
    const WaveTableTree* previousFolderFile = nullptr;
    /// First and last file of the walk, the current node excepted.
    const WaveTableTree* firstFile = nullptr;
    const WaveTableTree* lastFile = nullptr;
};

class WaveTableTree : public AM_Tree {
public:
    /// Folders and files of a scan beyond which menus go folder by folder
    /// (the view manager's menu table holds 8191 items and 255 submenus).
    static constexpr int32_t LARGE_FOLDER_COUNT = 120;
    static constexpr int32_t LARGE_FILE_COUNT = 8000;

    /// [main] An empty node: no name, not a folder.
    WaveTableTree() = default;

    /// Nodes come from the ordinary heap, not the framework's tracked
    /// memory: a library of thousands of files would fill the tracked
    /// table's 10000 slots, and each free would search through it.
    static void* operator new(std::size_t size) { return ::operator new(size); }
    static void operator delete(void* pointer) noexcept { ::operator delete(pointer); }
    /// [main] A named node (a file unless isFolder).
    WaveTableTree(std::string nodeName, bool isFolder);

    /// [main] The name; the root (no parent) answers "Wavetables".
    const char* getName() const override;
    /// [main] The stored name: the folder's absolute path for the root.
    const std::string& getNodeName() const { return name; }
    bool isFolder() const { return folder; }

    const WaveTableTree* parentNode() const { return static_cast<const WaveTableTree*>(parent); }
    const WaveTableTree* firstChildNode() const { return static_cast<const WaveTableTree*>(firstChild); }
    const WaveTableTree* nextSiblingNode() const { return static_cast<const WaveTableTree*>(nextSibling); }

    /// [main] Fills this node from the folder at path (see the design
    /// notes); the root takes the whole path as name and sets both counters
    /// to 0 first. The counters end as the totals of kept folders and files.
    void scan(const boost::filesystem::path& path, bool isRoot, int32_t& folders, int32_t& files);

    /// [main] fullPath(parent) / name; a node without parent gives its name.
    static boost::filesystem::path fullPath(const WaveTableTree* node);
    /// [main] The path below the wavetable folder: empty for the root, the
    /// file name for a file directly in the folder, "Sub/x.wav" below.
    static boost::filesystem::path relativePath(const WaveTableTree* node);
    /// [main] The node among start, its subtree and its following siblings
    /// (depth first) whose full path equals path element by element; null.
    static const WaveTableTree* findByPath(const WaveTableTree* start, const boost::filesystem::path& path);
    /// [main] The pre-order walk from root filling the record (its current
    /// node set by the caller; a node not in the tree leaves found false).
    static void collectNeighbours(const WaveTableTree* root, WaveTableNeighbours& record);
    /// [any] Whether name a sorts before name b (see the design notes).
    static bool nameLess(std::string_view a, std::string_view b);
    /// [any] Whether a file name has one of the four accepted extensions.
    static bool hasWavetableExtension(const boost::filesystem::path& path);
    /// [any] Whether a scan's totals switch the menus to folder by folder.
    static bool isLargeLibrary(int32_t folders, int32_t files)
    {
        return folders > LARGE_FOLDER_COUNT || files > LARGE_FILE_COUNT;
    }

private:
    void scanFolder(const boost::filesystem::path& path, std::vector<std::string>& branch, int32_t& folders,
                    int32_t& files);
    /// Appends nodes as children in the given order, in linear time.
    void adoptChildren(std::vector<WaveTableTree*>& nodes);

    std::string name;
    bool folder = false;
};

/// The process-wide wavetable library: the one tree all selectors share,
/// built on first use and replaced whole by a forced rebuild, and the
/// large-library mode, which a scan switches on and nothing but forget
/// switches off. [main] only (checked in debug builds).
class WaveTableLibrary {
public:
    /// [main] The tree, or null before the first build.
    static const WaveTableTree* root();
    /// [main] Builds the tree from folder (none: the folder could not be
    /// given, and the tree is an empty root); with force false nothing
    /// happens while a tree exists. Switches large-library mode on when the
    /// scan finds a large library.
    static void rebuild(bool force, const std::optional<boost::filesystem::path>& folder);
    static bool isLargeLibraryMode();
    /// [main] The totals of the last scan (folders, files).
    static int32_t lastFolderCount();
    static int32_t lastFileCount();
    /// [main] Drops the tree and clears large-library mode, as at the start
    /// of the process (a test that makes its own folder starts over here).
    static void forget();
};
