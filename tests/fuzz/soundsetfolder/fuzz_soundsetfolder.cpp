// Fuzzes the folder reader of sound sets over folder trees the input
// describes, one item a line:
//   "f NAME\tCONTENT"  a file (CONTENT with "\n" written as "\\n")
//   "d NAME"           a folder
//   "l NAME\tTARGET"   a symbolic link
//   "p NAME"           a FIFO
// NAME is a relative path below the sound set's folder; items whose parents
// are missing, or whose names leave the folder, are skipped by the harness.
// The walk must return (a FIFO never blocks it), list only names that stay
// inside the folder, and hand out each entry with its listed size.

#include "archive/AM_FileArchiveReader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <boost/filesystem/operations.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fs = boost::filesystem;

namespace {

const fs::path& scratch()
{
    // The name outlives the path objects, so the clean-up at exit still has it.
    static char pattern[] = "/tmp/fuzz-soundsetfolder-XXXXXX";
    static const fs::path folder = [] {
        if (::mkdtemp(pattern) == nullptr)
            std::abort();
        std::atexit([] {
            boost::system::error_code ignored;
            fs::remove_all(fs::path(pattern), ignored);
        });
        return fs::path(pattern);
    }();
    return folder;
}

// Within the set: no absolute name, no "..", no empty element, no NUL.
bool inside(std::string_view name)
{
    if (name.empty() || name.front() == '/' || name.find('\0') != std::string_view::npos || name.size() > 200)
        return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos)
            end = name.size();
        const std::string_view element = name.substr(start, end - start);
        if (element.empty() || element == "." || element == "..")
            return false;
        start = end + 1;
    }
    return true;
}

void build(const fs::path& root, std::string_view description)
{
    int items = 0;
    while (!description.empty() && items++ < 64) {
        const std::size_t end = description.find('\n');
        const std::string_view line = description.substr(0, end);
        description = end == std::string_view::npos ? std::string_view() : description.substr(end + 1);
        if (line.size() < 3 || line[1] != ' ')
            continue;
        const std::string_view rest = line.substr(2);
        const std::size_t tab = rest.find('\t');
        const std::string_view name = rest.substr(0, tab);
        const std::string_view value = tab == std::string_view::npos ? std::string_view() : rest.substr(tab + 1);
        if (!inside(name))
            continue;
        const std::string path = (root / std::string(name)).string();
        switch (line[0]) {
        case 'f': {
            std::string content;
            for (std::size_t i = 0; i < value.size(); ++i) {
                if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == 'n') {
                    content += '\n';
                    ++i;
                } else {
                    content += value[i];
                }
            }
            if (std::FILE* file = std::fopen(path.c_str(), "wbx")) {
                std::fwrite(content.data(), 1, content.size(), file);
                std::fclose(file);
            }
            break;
        }
        case 'd':
            ::mkdir(path.c_str(), 0755);
            break;
        case 'l':
            if (value.find('\0') == std::string_view::npos)
                [[maybe_unused]] const int ignored = ::symlink(std::string(value).c_str(), path.c_str());
            break;
        case 'p':
            ::mkfifo(path.c_str(), 0644);
            break;
        default:
            break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1 << 16)
        return 0;
    const fs::path root = scratch() / "Set";
    boost::system::error_code ignored;
    fs::remove_all(root, ignored);
    fs::create_directory(root);
    build(root, std::string_view(reinterpret_cast<const char*>(data), size));

    auto reader = AM_FileArchive::createReader(root);
    if (!reader)
        return 0;
    try {
        if (!reader->load(root))
            return 0;
    } catch (const fs::filesystem_error&) {
        return 0;  // errors below the top folder are thrown, by design
    }
    for (const AM_FileArchive::Entry& entry : reader->entries()) {
        if (!inside(entry.name.string()))
            std::abort();
        auto content = reader->loadEntry(entry.name);
        if (content && *content && (*content)->size() != entry.size)
            std::abort();
    }
    reader->close();
    return 0;
}
