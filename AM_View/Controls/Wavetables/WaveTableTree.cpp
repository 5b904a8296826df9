/*
 * Builds the process-wide tree of wavetable files on disk and answers lookups in it.
 * WaveTableLibrary::rebuild() makes a new root and scans the wavetable folder depth first; each
 * level sorts its entries and links them in as children. The static WaveTableTree functions then
 * turn nodes into paths, paths into nodes, and find the files before and after a given one. One
 * static LibraryState holds the tree, its counts and the size flag for the whole process. A forced
 * rebuild destroys every old node, so a node pointer must not be kept across it; a relative path
 * can be.
 */
#include "AM_View/Controls/Wavetables/WaveTableTree.h"

#include "ObjectLibrary/AM_Logger.h"

#include <boost/filesystem/operations.hpp>
#include <utf8proc.h>

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace fs = boost::filesystem;

namespace {

// The sort key of a name: its upper-cased NFD form, or none for a name that
// is not valid UTF-8.
struct NameKey {
    bool valid = false;
    std::string decomposed;
};

// Folds case byte by byte, then lets utf8proc decompose the result, so "é" as one code point and
// as "e" plus an accent give the same key. The length is passed explicitly, so the name needs no
// terminator.
NameKey keyOf(std::string_view name)
{
    std::string upper(name);
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    NameKey key;
    utf8proc_uint8_t* mapped = nullptr;
    const utf8proc_ssize_t length =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(upper.data()), static_cast<utf8proc_ssize_t>(upper.size()),
                     &mapped, static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_DECOMPOSE));
    // utf8proc_map allocates its result with malloc, so it has to be released with free; the owner
    // does this on the early return too.
    const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owner(mapped, &std::free);
    if (length < 0 || !mapped) {
        return key;
    }
    key.valid = true;
    key.decomposed.assign(reinterpret_cast<const char*>(mapped), static_cast<size_t>(length));
    return key;
}

// -1, 0 or 1: valid names by collation, after them the invalid ones by bytes.
int compareKeys(const NameKey& a, std::string_view nameA, const NameKey& b, std::string_view nameB)
{
    // Valid and invalid names never compare as equal, which keeps the order consistent when a
    // folder mixes both.
    if (a.valid != b.valid) {
        return a.valid ? -1 : 1;
    }
    if (!a.valid) {
        return nameA.compare(nameB) < 0 ? -1 : (nameA == nameB ? 0 : 1);
    }
    // File names hold no NUL; a text that does is collated up to it.
    const int collated = std::strcoll(a.decomposed.c_str(), b.decomposed.c_str());
    return collated < 0 ? -1 : (collated > 0 ? 1 : 0);
}

struct SortEntry {
    NameKey key;
    WaveTableTree* node;
};

// Keys are computed once per node before sorting, since building one allocates and a comparison
// sort would otherwise repeat that many times.
void sortByName(std::vector<WaveTableTree*>& nodes)
{
    std::vector<SortEntry> entries;
    entries.reserve(nodes.size());
    for (WaveTableTree* node : nodes) {
        entries.push_back(SortEntry{keyOf(node->getNodeName()), node});
    }
    // Names equal in the order (case variants) fall back to their bytes, so
    // the result never depends on the order the folder was listed in.
    std::sort(entries.begin(), entries.end(), [](const SortEntry& a, const SortEntry& b) {
        const int order = compareKeys(a.key, a.node->getNodeName(), b.key, b.node->getNodeName());
        return order != 0 ? order < 0 : a.node->getNodeName() < b.node->getNodeName();
    });
    for (size_t i = 0; i < entries.size(); ++i) {
        nodes[i] = entries[i].node;
    }
}

// Splits a path into its non-empty parts, so "a//b/" gives "a", "b". A ".." part is kept as it
// stands and not resolved.
std::vector<std::string> elementsOf(const fs::path& path)
{
    std::vector<std::string> elements;
    for (const fs::path& element : path) {
        const std::string text = element.string();
        // "a//b" and "a/b/" name the same node as "a/b".
        if (text.empty() || text == ".") {
            continue;
        }
        elements.push_back(text);
    }
    return elements;
}

#ifndef NDEBUG
std::thread::id& libraryThread()
{
    static std::thread::id thread;
    return thread;
}
#endif

void checkLibraryThread()
{
#ifndef NDEBUG
    std::thread::id& owner = libraryThread();
    // The first caller claims the library for its thread; forget() does not release that claim.
    if (owner == std::thread::id()) {
        owner = std::this_thread::get_id();
    }
    assert(owner == std::this_thread::get_id() && "the wavetable library is used on the main thread only");
#endif
}

struct LibraryState {
    std::unique_ptr<WaveTableTree> root;
    // Set by a rebuild that finds a large library and cleared only by forget(), so a later,
    // smaller scan leaves it on.
    bool largeLibrary = false;
    int32_t folders = 0;
    int32_t files = 0;
};

LibraryState& library()
{
    // Lives until the process ends, as the tree outlives every editor.
    static LibraryState state;
    return state;
}

} // namespace

WaveTableTree::WaveTableTree(std::string nodeName, bool isFolder)
    : name(std::move(nodeName))
    , folder(isFolder)
{
}

const char* WaveTableTree::getName() const
{
    // A node without a parent stores the folder's full path as its name, so a fixed label is shown
    // in its place.
    return parent ? name.c_str() : "Wavetables";
}

bool WaveTableTree::hasWavetableExtension(const fs::path& path)
{
    // Only the all-lower and all-upper spellings match: "a.WAV" is accepted, "a.Wav" is not.
    const std::string extension = path.extension().string();
    return extension == ".wav" || extension == ".WAV" || extension == ".tvm" || extension == ".TVM";
}

bool WaveTableTree::nameLess(std::string_view a, std::string_view b)
{
    // Has no byte tie-break, unlike sortByName(): for "a.wav" and "A.WAV" neither is less than the
    // other.
    return compareKeys(keyOf(a), a, keyOf(b), b) < 0;
}

void WaveTableTree::scan(const fs::path& path, bool isRoot, int32_t& folders, int32_t& files)
{
    if (isRoot) {
        // The root keeps the whole path because fullPath() starts from it; every other node holds
        // just its own file name.
        name = path.string();
        folders = 0;
        files = 0;
    } else {
        name = path.filename().string();
    }
    folder = true;
    std::vector<std::string> branch;
    scanFolder(path, branch, folders, files);
}

// Lists one folder, recursing into subfolders before its own children are linked. The counts
// accumulate over the whole recursion.
void WaveTableTree::scanFolder(const fs::path& path, std::vector<std::string>& branch, int32_t& folders,
                               int32_t& files)
{
    boost::system::error_code error;
    const fs::path canonical = fs::canonical(path, error);
    const std::string here = error ? path.string() : canonical.string();
    if (std::find(branch.begin(), branch.end(), here) != branch.end()) {
        // A link back to a folder above: its contents are already listed.
        return;
    }
    // The branch holds just the folders from the root down to this one. It catches loops, while a
    // folder reached through two separate links is still listed twice.
    branch.push_back(here);

    std::vector<WaveTableTree*> subFolders;
    std::vector<WaveTableTree*> fileNodes;
    try {
        fs::directory_iterator it(path, error);
        if (error) {
            logMessage("Wavetables: cannot list '%s': %s", path.string().c_str(), error.message().c_str());
            it = fs::directory_iterator();
        }
        for (const fs::directory_iterator end; it != end;) {
            const fs::path entry = it->path();
            boost::system::error_code statusError;
            // status() follows links, so a linked folder is scanned like a real one. An entry
            // whose status cannot be read is left out.
            const fs::file_status status = fs::status(entry, statusError);
            if (!statusError && fs::is_directory(status)) {
                auto* node = new WaveTableTree(entry.filename().string(), true);
                node->scanFolder(entry, branch, folders, files);
                // A folder is kept only if it has a wavetable somewhere below it. A dropped one
                // has added nothing to either count.
                if (node->firstChild) {
                    subFolders.push_back(node);
                } else {
                    delete node;
                }
            } else if (!statusError && hasWavetableExtension(entry.filename())) {
                fileNodes.push_back(new WaveTableTree(entry.filename().string(), false));
            }
            it.increment(error);
            if (error) {
                logMessage("Wavetables: listing '%s' stopped: %s", path.string().c_str(), error.message().c_str());
                break;
            }
        }
    } catch (const std::exception& failure) {
        // Whatever was listed before the failure is kept.
        logMessage("Wavetables: scanning '%s' failed: %s", path.string().c_str(), failure.what());
    }
    branch.pop_back();

    sortByName(fileNodes);
    sortByName(subFolders);
    folders += static_cast<int32_t>(subFolders.size());
    files += static_cast<int32_t>(fileNodes.size());
    // Files come before subfolders among the children, and the pre-order walk in
    // collectNeighbours() steps through them in that order.
    fileNodes.insert(fileNodes.end(), subFolders.begin(), subFolders.end());
    adoptChildren(fileNodes);
}

// Appends the nodes after any existing children, in the order given, and sets the parent and both
// sibling links itself.
void WaveTableTree::adoptChildren(std::vector<WaveTableTree*>& nodes)
{
    // AM_Tree::addChild walks the sibling chain each time; a folder of
    // thousands of files is linked here in one pass instead.
    AM_Tree* last = firstChild;
    while (last && last->getNextSibling()) {
        last = last->getNextSibling();
    }
    for (WaveTableTree* node : nodes) {
        node->parent = this;
        node->prevSibling = last;
        if (last) {
            static_cast<WaveTableTree*>(last)->nextSibling = node;
        } else {
            firstChild = node;
        }
        if (host) {
            node->setHost(host);
        }
        last = node;
    }
}

fs::path WaveTableTree::fullPath(const WaveTableTree* node)
{
    if (!node) {
        return {};
    }
    if (!node->parent) {
        return fs::path(node->name);
    }
    // With the root named "/w", the node a.wav in Bass gives "/w/Bass/a.wav"; relativePath() gives
    // "Bass/a.wav".
    return fullPath(node->parentNode()) / node->name;
}

fs::path WaveTableTree::relativePath(const WaveTableTree* node)
{
    if (!node || !node->parent) {
        return {};
    }
    if (!node->parent->getParent()) {
        return fs::path(node->name);
    }
    return relativePath(node->parentNode()) / node->name;
}

// Takes a full path, compared by exact bytes. With the root "/w" and "/w/Bass/a.wav", the parts
// "/" and "w" match the root, then "Bass" and "a.wav" are looked up level by level. An empty path
// or a missing part gives null.
const WaveTableTree* WaveTableTree::findByPath(const WaveTableTree* start, const fs::path& path)
{
    const std::vector<std::string> wanted = elementsOf(path);
    if (wanted.empty()) {
        return nullptr;
    }
    // Names are unique within a folder, so the depth-first search is a walk
    // down from the first node of the chain whose full path is a prefix.
    for (const WaveTableTree* node = start; node; node = node->nextSiblingNode()) {
        const std::vector<std::string> own = elementsOf(fullPath(node));
        if (own.empty() || own.size() > wanted.size() || !std::equal(own.begin(), own.end(), wanted.begin())) {
            continue;
        }
        const WaveTableTree* at = node;
        for (size_t i = own.size(); at && i < wanted.size(); ++i) {
            const WaveTableTree* child = at->firstChildNode();
            while (child && child->name != wanted[i]) {
                child = child->nextSiblingNode();
            }
            at = child;
        }
        if (at) {
            return at;
        }
    }
    return nullptr;
}

// Fills the record in one walk and resets none of its fields, so it must arrive fresh with just
// current set. For a.wav, b.wav and a folder X holding c.wav and d.wav, with c.wav current:
// previousFile and previousFolderFile are b.wav, nextFile is d.wav, nextFolderFile stays null,
// firstFile is a.wav and lastFile d.wav.
void WaveTableTree::collectNeighbours(const WaveTableTree* root, WaveTableNeighbours& record)
{
    if (!root) {
        return;
    }
    const WaveTableTree* currentParent = record.current ? record.current->parentNode() : nullptr;
    // Pre-order without recursion: a node, its children, then its next sibling.
    const WaveTableTree* p = root;
    while (p) {
        // The current node is never recorded as first or last, so a caller that wraps around
        // cannot land on it again. With a null current, found is not set here and every file
        // counts as a previous one.
        if (p == record.current) {
            record.found = true;
        } else if (!p->folder && p != root) {
            record.lastFile = p;
            if (!record.firstFile) {
                record.firstFile = p;
            }
            if (record.found) {
                if (!record.nextFolderFile && p->parentNode() != currentParent) {
                    record.nextFolderFile = p;
                }
                if (!record.nextFile) {
                    record.nextFile = p;
                }
            } else {
                // Overwritten by each file before the current one, so the nearest remains; the
                // next fields above keep their first hit instead.
                if (p->parentNode() != currentParent) {
                    record.previousFolderFile = p;
                }
                record.previousFile = p;
            }
        }
        if (p->firstChild) {
            p = p->firstChildNode();
            continue;
        }
        // Climbs until a node has a next sibling. Stopping at the root keeps the walk out of the
        // root's own siblings.
        while (p && p != root && !p->nextSibling) {
            p = p->parentNode();
        }
        p = (p && p != root) ? p->nextSiblingNode() : nullptr;
    }
}

// --- the process-wide library -------------------------------------------------------

const WaveTableTree* WaveTableLibrary::root()
{
    checkLibraryThread();
    return library().root.get();
}

void WaveTableLibrary::rebuild(bool force, const std::optional<fs::path>& folder)
{
    checkLibraryThread();
    LibraryState& state = library();
    if (state.root && !force) {
        return;
    }
    // The root is replaced even when no folder is given. The library then exists but is empty, and
    // later calls without force return early.
    state.root = std::make_unique<WaveTableTree>();
    state.folders = 0;
    state.files = 0;
    if (!folder) {
        return;
    }
    state.root->scan(*folder, true, state.folders, state.files);
    if (WaveTableTree::isLargeLibrary(state.folders, state.files)) {
        state.largeLibrary = true;
    }
}

bool WaveTableLibrary::isLargeLibraryMode()
{
    return library().largeLibrary;
}

int32_t WaveTableLibrary::lastFolderCount()
{
    return library().folders;
}

int32_t WaveTableLibrary::lastFileCount()
{
    return library().files;
}

// Returns to the state before the first rebuild: root() gives null and the next rebuild scans even
// without force.
void WaveTableLibrary::forget()
{
    checkLibraryThread();
    library().root.reset();
    library().largeLibrary = false;
    library().folders = 0;
    library().files = 0;
}
