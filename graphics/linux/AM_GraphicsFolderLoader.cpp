/*
 * Walks a skin's folder tree depth first and turns what it finds into graphics in the view
 * manager's chain. The entry point resolves the given folder to its canonical path and hands it to
 * a Walk, which keeps that root, the real folders already read and a reference to the caller's
 * count. loadFolder lists and sorts one folder, then adds its images or calls itself for
 * sub-folders. Each sub-folder must pass mayEnter first, which also records it as read, and each
 * PNG file must pass fileMayBeRead. The parent argument carries the current strip downwards; null
 * means images go straight into the chain.
 */
#include "graphics/linux/AM_GraphicsFolderLoader.h"

#include "graphics/linux/AM_Cairo_Graphic.h"
#include "graphics/linux/AM_MultiFrameGraphic.h"

#include "AM_View/GuiObject/AM_ViewManBase.h"
#include "ObjectLibrary/AM_Logger.h"

#include <boost/filesystem/operations.hpp>

#include <fnmatch.h>

#include <algorithm>
#include <exception>
#include <set>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

namespace {

// The folder whose listing fails (tests); empty for none.
fs::path& failingFolder()
{
    // Shared by the whole process. The walk compares it with its own spelling of a path, without
    // resolving links, so it must be written as the walk builds it: the folder given plus entry
    // names.
    static fs::path folder;
    return folder;
}

// Whole components: /skin/Images2 does not lie inside /skin/Images.
bool liesInside(const fs::path& candidate, const fs::path& root)
{
    // Both paths must be canonical, since components are compared as text and a ".." or a link
    // would mislead the test. The root counts as inside itself.
    auto c = candidate.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++c) {
        if (c == candidate.end() || *c != *r) {
            return false;
        }
    }
    return true;
}

class Walk {
public:
    Walk(AM_ViewManBase* owner, int32_t skin, fs::path canonicalRoot, int32_t& madeCount)
        : made(madeCount)
        , viewMan(owner)
        , skinIndex(skin)
        , root(std::move(canonicalRoot))
    {
        // The top folder is read without passing mayEnter, so it is recorded here; otherwise a
        // link back to it would read the tree a second time.
        seen.insert(root);
    }

    // [main] Reads one folder that may be read (see mayEnter).
    void loadFolder(const fs::path& folder, int32_t depth, AM_MultiFrameGraphic* parent);

    /// Graphics made so far, frames included (the caller's, so that it
    /// survives an exception).
    int32_t& made;

private:
    // [main] True when the folder lies in the tree, was not read yet and is
    // not too deep; it then counts as read. Each refusal logs one line.
    bool mayEnter(const fs::path& folder, int32_t depth);

    // [main] True for a file that is not a link or whose target lies in the tree.
    bool fileMayBeRead(const fs::path& file);

    void addImage(const fs::path& file, int32_t folderIndex, AM_MultiFrameGraphic* parent);

    AM_ViewManBase* viewMan;
    int32_t skinIndex;
    fs::path root;
    // Canonical paths of the folders read, so that two spellings of one folder compare equal.
    std::set<fs::path> seen;
};

bool Walk::mayEnter(const fs::path& folder, int32_t depth)
{
    // The folder first given has depth 1, so depth 16 is still read and 17 is refused. The refusal
    // comes before the folder is recorded, so a shallower link to the same folder can still read
    // it.
    if (depth > AM_GraphicsFolderLoader::MAX_DEPTH) {
        logMessage("graphics folder '%s' lies more than %d levels deep; not read", folder.string().c_str(),
                   AM_GraphicsFolderLoader::MAX_DEPTH);
        return false;
    }
    boost::system::error_code error;
    const fs::path real = fs::canonical(folder, error);
    if (error) {
        logMessage("graphics folder '%s' not read: %s", folder.string().c_str(), error.message().c_str());
        return false;
    }
    if (!liesInside(real, root)) {
        logMessage("graphics folder '%s' leads to '%s', outside the skin's folder '%s'; not read",
                   folder.string().c_str(), real.string().c_str(), root.string().c_str());
        return false;
    }
    // Insertion is both the test and the record. It stands last, so only a folder that passed the
    // other checks is marked as read.
    if (!seen.insert(real).second) {
        logMessage("graphics folder '%s' is '%s', read before (a link cycle or a second link); not read again",
                   folder.string().c_str(), real.string().c_str());
        return false;
    }
    return true;
}

// symlink_status looks at the entry itself, not its target. A plain file lies in a folder already
// admitted and needs no more checks; a link, or an entry whose own status fails, must resolve to a
// place inside the root. Files are not recorded, so two links to one PNG give two graphics.
bool Walk::fileMayBeRead(const fs::path& file)
{
    boost::system::error_code error;
    const fs::file_status own = fs::symlink_status(file, error);
    if (!error && !fs::is_symlink(own)) {
        return true;
    }
    const fs::path real = fs::canonical(file, error);
    if (error) {
        logMessage("graphics file '%s' not read: %s", file.string().c_str(), error.message().c_str());
        return false;
    }
    if (!liesInside(real, root)) {
        logMessage("graphics file '%s' leads to '%s', outside the skin's folder '%s'; not read", file.string().c_str(),
                   real.string().c_str(), root.string().c_str());
        return false;
    }
    return true;
}

void Walk::addImage(const fs::path& file, int32_t folderIndex, AM_MultiFrameGraphic* parent)
{
    auto* image = new AM_Cairo_Graphic(viewMan, file.string(), file.filename().string().c_str(), skinIndex);
    image->setFolderIndex(folderIndex);
    // A frame is added to its strip only; the strip is what stands in the chain.
    if (parent) {
        parent->addChild(image);
    } else {
        viewMan->addGraphic(image);
    }
    ++made;
}

void Walk::loadFolder(const fs::path& folder, int32_t depth, AM_MultiFrameGraphic* parent)
{
    // Taken from the path as walked, not its canonical form, so a linked folder counts under the
    // link's name.
    const int32_t folderIndex = viewMan->findGraphicCategory(folder.filename().string().c_str());

    std::vector<fs::path> entries;
    boost::system::error_code error;
    if (!failingFolder().empty() && folder == failingFolder()) {
        error = boost::system::errc::make_error_code(boost::system::errc::permission_denied);
    } else {
        // The whole listing is gathered before anything is loaded, so no directory stays open
        // during the recursion. An error part way drops the entries already gathered, and the
        // folder is skipped as a whole.
        fs::directory_iterator it(folder, error);
        for (; !error && it != fs::directory_iterator(); it.increment(error)) {
            entries.push_back(it->path());
        }
    }
    if (error) {
        logMessage("graphics folder '%s' cannot be read: %s; skipped", folder.string().c_str(),
                   error.message().c_str());
        return;
    }
    std::sort(entries.begin(), entries.end());

    for (const fs::path& entry : entries) {
        // Follows links, so a link to a folder is treated as a folder and has to pass mayEnter.
        const fs::file_status status = fs::status(entry, error);
        if (error) {
            logMessage("graphics entry '%s' skipped: %s", entry.string().c_str(), error.message().c_str());
            continue;
        }
        if (fs::is_directory(status)) {
            if (!mayEnter(entry, depth + 1)) {
                continue;
            }
            const std::string name = entry.filename().string();
            if (name == "Animations" || name == "Stickers") {
                // The strip joins the chain before its folder is read and counts as one graphic
                // itself: three PNG files below it make four. It stays in the chain, without
                // frames, when the listing fails.
                auto* strip = new AM_MultiFrameGraphic(viewMan, skinIndex);
                viewMan->addGraphic(strip);
                strip->setName(name);
                strip->setFolderIndex(viewMan->findGraphicCategory(name.c_str()));
                ++made;
                loadFolder(entry, depth + 1, strip);
            } else {
                // Passing parent on makes images in deeper folders frames too:
                // Animations/Knob/a.png becomes a frame of the Animations strip, with the folder
                // index for "Knob".
                loadFolder(entry, depth + 1, parent);
            }
        } else if (fs::is_regular_file(status) && fnmatch("*.png", entry.c_str(), FNM_CASEFOLD) == 0) {
            // The pattern was matched against the whole path; without FNM_PATHNAME its star also
            // covers the slashes.
            if (fileMayBeRead(entry)) {
                addImage(entry, folderIndex, parent);
            }
        }
    }
}

} // namespace

int32_t AM_GraphicsFolderLoader::loadGraphicsFolder(AM_ViewManBase* viewMan, const fs::path& folderPath,
                                                    int32_t skinIndex)
{
    if (!viewMan) {
        return 0;
    }
    // Declared outside the try block, so the count reached before an exception is still returned.
    int32_t made = 0;
    try {
        boost::system::error_code error;
        fs::path root = fs::canonical(folderPath, error);
        if (error) {
            logMessage("graphics folder '%s' not read: %s", folderPath.string().c_str(), error.message().c_str());
            return 0;
        }
        Walk walk(viewMan, skinIndex, std::move(root), made);
        // The walk starts from the path as given, which keeps the caller's folder name for the
        // category lookup; the canonical root serves only the confinement checks.
        walk.loadFolder(folderPath, 1, nullptr);
    } catch (const std::exception& failure) {
        // Memory, not the file system (whose errors come back as codes):
        // what was made stays in the chain.
        logMessage("graphics folder '%s' not loaded whole: %s", folderPath.string().c_str(), failure.what());
    }
    return made;
}

void AM_GraphicsFolderLoader::failListingForTesting(const fs::path& folder)
{
    failingFolder() = folder;
}
