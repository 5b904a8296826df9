// Arbitrary bytes as a fonts folder: each step makes a folder, a file or a
// symbolic link (to the top, to the parent while that stays inside the tree,
// to the last file) with a name
// of the bytes, or walks into the last folder or back up. The tree is
// scanned into the font list. Whatever the tree, the scan ends; every font
// names a regular ".ttf" file inside the tree, at most eight folders down
// (links followed), with a name of at most 31 bytes that is the start of
// the file's name; no more than 4096 fonts are listed.

#include "graphics/AM_Font.h"

#include <boost/filesystem.hpp>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

namespace fs = boost::filesystem;

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

class Input {
public:
    Input(const std::uint8_t* bytes, std::size_t size) : data(bytes), left(size) {}
    bool empty() const { return left == 0; }
    std::uint8_t byte()
    {
        if (left == 0) {
            return 0;
        }
        --left;
        return *data++;
    }
    // A name without '/' or NUL, never "." or ".."; ".ttf" often appended.
    std::string name()
    {
        std::string out;
        for (std::uint8_t length = byte() % 44; length > 0 && left > 0; --length) {
            const char c = static_cast<char>(byte());
            out.push_back(c == '/' || c == '\0' ? '_' : c);
        }
        if (byte() & 1) {
            out += ".ttf";
        }
        if (out.empty() || out == "." || out == "..") {
            out = "n";
        }
        return out;
    }

private:
    const std::uint8_t* data;
    std::size_t left;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    char pattern[] = "/tmp/am-fuzz-fonts-XXXXXX";
    if (!::mkdtemp(pattern)) {
        return 0;
    }
    const fs::path top(pattern);
    Input in(bytes, size);
    std::vector<fs::path> stack{top};
    fs::path lastFolder = top;
    fs::path lastFile;
    boost::system::error_code ignored;
    const fs::path realTop = fs::canonical(top, ignored);
    for (int steps = 0; !in.empty() && steps < 400; ++steps) {
        const std::uint8_t op = in.byte() % 7;
        const fs::path here = stack.back();
        switch (op) {
        case 0:
            lastFolder = here / in.name();
            fs::create_directory(lastFolder, ignored);
            break;
        case 1:
            lastFile = here / in.name();
            if (std::FILE* file = std::fopen(lastFile.c_str(), "wb")) {
                std::fclose(file);
            }
            break;
        case 2:
            fs::create_directory_symlink(top, here / in.name(), ignored);
            break;
        case 3: {
            // A ".." link resolves against the folder the link really lies in.
            // The top's parent is the system's temporary folder, full of other
            // processes' files: where that folder is the top (the top itself,
            // or a folder reached through a link back to it) the link goes to
            // the top instead.
            const fs::path real = fs::canonical(here, ignored);
            const bool belowTop = !real.empty() && real != realTop &&
                                  real.string().compare(0, realTop.string().size() + 1, realTop.string() + "/") == 0;
            fs::create_directory_symlink(belowTop ? fs::path("..") : top, here / in.name(), ignored);
            break;
        }
        case 4:
            if (!lastFile.empty()) {
                fs::create_symlink(lastFile, here / in.name(), ignored);
            }
            break;
        case 5:
            if (fs::is_directory(lastFolder, ignored) && stack.size() < 12) {
                stack.push_back(lastFolder);
            }
            break;
        default:
            if (stack.size() > 1) {
                stack.pop_back();
            }
            break;
        }
    }

    AM_Font* before = AM_Font::replaceFontList(nullptr);
    AM_Font::freeChain(before);
    const int32_t added = AM_Font::scanFontFolder(top.string());
    check(added >= 0 && added <= AM_Font::MAX_FONTS);
    int32_t listed = 0;
    const std::string root = top.string() + "/";
    const std::string realRoot = fs::canonical(top, ignored).string() + "/";
    for (AM_Tree* node = AM_Font::getFontList(); node; node = node->getNextSibling()) {
        const auto* font = static_cast<AM_Font*>(node);
        ++listed;
        const std::string& path = font->getPath();
        check(path.compare(0, root.size(), root) == 0);
        check(path.size() > 4 && path.compare(path.size() - 4, 4, ".ttf") == 0);
        check(fs::is_regular_file(path, ignored));
        // Links followed, the file still lies inside the tree.
        const std::string real = fs::canonical(path, ignored).string();
        check(real.compare(0, realRoot.size(), realRoot) == 0);
        // Folders below the top: at most eight.
        const std::string relative = path.substr(root.size());
        int32_t folders = 0;
        for (char c : relative) {
            folders += c == '/' ? 1 : 0;
        }
        check(folders <= AM_Font::MAX_DEPTH);
        const std::string fileName = fs::path(path).filename().string();
        const std::size_t nameLength = std::strlen(font->getName());
        check(nameLength <= 31);
        check(fileName.compare(0, nameLength, font->getName()) == 0);
    }
    check(listed == added);
    AM_Font::freeChain(AM_Font::replaceFontList(nullptr));
    fs::remove_all(top, ignored);
    return 0;
}
