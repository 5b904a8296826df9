/*
 * Fills, searches and frees one process-wide chain of fonts, whose lifetime follows a count of
 * font controls. The first control to arrive with a folder swaps the old chain out and scans the
 * folder into a new one, and the last to leave detaches and frees it. Functions ending in Locked
 * expect the caller to hold listMutex, which is not recursive, so they must not call the public
 * functions that lock it. Chains are detached under the lock but freed after it is released.
 */
#include "graphics/AM_Font.h"

#include "ObjectLibrary/AM_Logger.h"

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>
#include <cairo.h>
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fs = boost::filesystem;

namespace {

// The process-wide font list and the count of font controls, under
// listMutex (see the header). tail speeds up appending; it is checked
// against the chain before use.
std::mutex listMutex;
AM_Font* fontList = nullptr;
// Null means not known: the next append then walks from the head to find the end.
AM_Font* fontListTail = nullptr;
int32_t fontControlCount = 0;
std::thread::id listThread;

constexpr std::size_t NAME_BYTES = 31;

// Cuts before a whole UTF-8 character: if a two-byte character fills bytes 30 and 31, byte 31 is a
// continuation byte, so end steps back to 30 and the name keeps 30 bytes.
std::string cutName(const std::string& text)
{
    if (text.size() <= NAME_BYTES) {
        return text;
    }
    std::size_t end = NAME_BYTES;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return text.substr(0, end);
}

// The tail stays in the chain: fonts leave the list only all together.
AM_Font* lastOf(AM_Font* head)
{
    AM_Tree* last = fontListTail ? fontListTail : head;
    while (last && last->getNextSibling()) {
        last = last->getNextSibling();
    }
    return static_cast<AM_Font*>(last);
}

void appendLocked(AM_Font* font)
{
    if (!fontList) {
        fontList = font;
        fontListTail = font;
        return;
    }
    AM_Font* last = lastOf(fontList);
    last->appendSibling(font);
    fontListTail = font;
}

// One Scan is passed by reference through the whole recursion, so the font limit and the visited
// folders count for the entire tree, not per folder.
struct Scan {
    int32_t added = 0;
    bool full = false;
    std::set<std::pair<dev_t, ino_t>> seen;
};

void scanLocked(const fs::path& folder, int32_t depth, Scan& scan)
{
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        return;
    }
    // Device and inode identify the real folder whatever path led to it, which ends link cycles.
    if (!scan.seen.insert({status.st_dev, status.st_ino}).second) {
        return;
    }
    // Read with readdir: the file system library's iterator frees with free
    // what its inline code made with new (AddressSanitizer stops there).
    std::vector<fs::path> entries;
    // All names are read and the listing closed before any subfolder is entered, so the recursion
    // holds one open directory at most.
    if (DIR* listing = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(listing)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
                entries.push_back(folder / entry->d_name);
            }
        }
        ::closedir(listing);
    }
    // readdir gives no fixed order; sorting makes the list order, and which fonts fit under the
    // limit, repeatable.
    std::sort(entries.begin(), entries.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename().string() < b.filename().string(); });
    for (const fs::path& entry : entries) {
        if (scan.full) {
            return;
        }
        const std::string fileName = entry.filename().string();
        // The size test rejects a file named just ".ttf", which would leave an empty font name;
        // "a.ttf" passes as "a".
        const bool fontName = fileName.size() > 4 && fileName.compare(fileName.size() - 4, 4, ".ttf") == 0;
        struct stat entryStatus {};
        if (::stat(entry.c_str(), &entryStatus) != 0) {
            // A name of a font that cannot be used is said, not skipped unseen.
            if (fontName) {
                // Copied first, because building the log arguments can change errno.
                const int why = errno;
                logMessage("Fonts: %s left out: %s", entry.string(),
                           why == ENOENT ? std::string("a link to nothing") : std::string(std::strerror(why)));
            }
            continue;
        }
        if (S_ISDIR(entryStatus.st_mode)) {
            if (fontName) {
                logMessage("Fonts: %s is a folder, not a font file", entry.string());
            }
            // The fonts folder is depth 0, so folders at depth 8 are still read but their
            // subfolders are not.
            if (depth < AM_Font::MAX_DEPTH) {
                scanLocked(entry, depth + 1, scan);
            }
            continue;
        }
        if (!fontName) {
            continue;
        }
        if (!S_ISREG(entryStatus.st_mode)) {
            logMessage("Fonts: %s left out: %s, not a regular file", entry.string(),
                       S_ISFIFO(entryStatus.st_mode)  ? "a FIFO"
                       : S_ISCHR(entryStatus.st_mode) ? "a character device"
                       : S_ISBLK(entryStatus.st_mode) ? "a block device"
                       : S_ISSOCK(entryStatus.st_mode) ? "a socket"
                                                       : "no file");
            continue;
        }
        // Tested only once another usable font turns up, so exactly MAX_FONTS files log nothing;
        // the next one sets full, which also stops the loops of the calling levels.
        if (scan.added >= AM_Font::MAX_FONTS) {
            logMessage("Fonts: more than %d fonts below %s, the rest are left out", AM_Font::MAX_FONTS,
                       folder.c_str());
            scan.full = true;
            return;
        }
        appendLocked(new AM_Font(cutName(fileName.substr(0, fileName.size() - 4)).c_str(), entry.string()));
        ++scan.added;
    }
}

} // namespace

AM_Font::AM_Font(const char* fontName, std::string fontPath)
    : AM_GuiObject(nullptr)
    , path(std::move(fontPath))
{
    setName(fontName);
}

AM_Font::~AM_Font()
{
    setCairoFace(nullptr);
}

// The new face is referenced before the old one is dropped, and setting the same face again leaves
// the count unchanged. Passing null just releases, as the destructor does.
void AM_Font::setCairoFace(cairo_font_face_t* face)
{
    if (face == cairoFace) {
        return;
    }
    if (face) {
        cairo_font_face_reference(face);
    }
    if (cairoFace) {
        cairo_font_face_destroy(cairoFace);
    }
    cairoFace = face;
}

AM_Font* AM_Font::getFontList()
{
    std::lock_guard<std::mutex> lock(listMutex);
    return fontList;
}

AM_Font* AM_Font::replaceFontList(AM_Font* head)
{
    std::lock_guard<std::mutex> lock(listMutex);
    // The remembered tail belongs to the chain being handed out; keeping it would append later
    // fonts to the caller's chain.
    fontListTail = nullptr;
    return std::exchange(fontList, head);
}

void AM_Font::appendToFontList(AM_Font* font)
{
    if (!font) {
        return;
    }
    std::lock_guard<std::mutex> lock(listMutex);
    appendLocked(font);
}

// The lock covers the search only. The list still owns the font returned, so the pointer must not
// be used after the list is freed.
AM_Font* AM_Font::findFont(const char* name)
{
    std::lock_guard<std::mutex> lock(listMutex);
    if (!name || !fontList) {
        return nullptr;
    }
    return dynamic_cast<AM_Font*>(AM_GuiObject::findChildByName(fontList, name));
}

int32_t AM_Font::scanFontFolder(const std::string& folder)
{
    if (folder.empty()) {
        return 0;
    }
    // Held for the whole scan, disk reads included, so other users of the list wait until it is
    // complete.
    std::lock_guard<std::mutex> lock(listMutex);
    Scan scan;
    try {
        scanLocked(fs::path(folder), 0, scan);
    } catch (const std::exception& error) {
        // Only allocation can throw here: what was listed stays listed.
        logMessage("Fonts: scan of %s stopped: %s", folder.c_str(), error.what());
    }
    // Counts this scan's fonts only, including those added before an exception stopped it.
    return scan.added;
}

void AM_Font::freeChain(AM_Font* head)
{
    // Unlinked from the front one by one, so no destructor sees a chain.
    while (head) {
        // The next font is read before unlinking, which cuts the link to it.
        auto* next = static_cast<AM_Font*>(head->getNextSibling());
        head->unlink();
        delete head;
        head = next;
    }
}

// Only the call that finds the count at zero can replace the list; later ones just count up,
// whatever folder they pass. Without a folder the present list stays in use.
void AM_Font::acquireFontList(const std::optional<std::string>& folder)
{
    AM_Font* old = nullptr;
    {
        std::lock_guard<std::mutex> lock(listMutex);
        if (fontControlCount > 0) {
            assert(std::this_thread::get_id() == listThread && "font controls belong to the editor thread");
            ++fontControlCount;
            return;
        }
        // Set anew whenever the count starts from zero, so a later editor session may run on
        // another thread.
        listThread = std::this_thread::get_id();
        if (folder && !folder->empty()) {
            old = std::exchange(fontList, nullptr);
            fontListTail = nullptr;
        }
        ++fontControlCount;
    }
    // The block above has released listMutex, which scanFontFolder takes again.
    freeChain(old);
    if (folder && !folder->empty()) {
        scanFontFolder(*folder);
    }
}

void AM_Font::releaseFontList()
{
    AM_Font* old = nullptr;
    {
        std::lock_guard<std::mutex> lock(listMutex);
        assert(std::this_thread::get_id() == listThread && "font controls belong to the editor thread");
        // A release without a matching acquire changes nothing, so the count never drops below
        // zero.
        if (fontControlCount <= 0) {
            return;
        }
        // With two controls, the first release goes from 2 to 1 and keeps the list; the second
        // reaches 0 and detaches it.
        if (--fontControlCount == 0) {
            old = std::exchange(fontList, nullptr);
            fontListTail = nullptr;
        }
    }
    freeChain(old);
}

int32_t AM_Font::getFontControlCount()
{
    std::lock_guard<std::mutex> lock(listMutex);
    return fontControlCount;
}
