// Imports arbitrary bytes as a ZIP archive dropped onto a preset folder. No
// input may crash the import, write anything outside the target folder or
// leave a link there; a refused archive writes nothing at all.

#include "archive/AM_FileArchiveReader.h"
#include "presets/AM_PresetTransfer.h"

#include <boost/filesystem/directory.hpp>
#include <boost/filesystem/operations.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fs = boost::filesystem;

namespace {

const fs::path& scratch()
{
    static const fs::path folder = [] {
        char pattern[] = "/tmp/fuzz-presetimport-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        if (!made)
            std::abort();
        const fs::path root(made);
        static const std::string removed = root.string();
        std::atexit([] {
            boost::system::error_code ignored;
            fs::remove_all(removed, ignored);
        });
        ::setenv("HOME", (root / "home").c_str(), 1);
        // Entries are bounded so that a small input cannot ask for gigabytes.
        static const AM_FileArchive::Limits limits{4 << 20, 16 << 20, 2000};
        AM_FileArchiveTesting::setDefaultLimits(&limits);
        return root;
    }();
    return folder;
}

std::size_t countBelow(const fs::path& folder)
{
    std::size_t count = 0;
    for (fs::recursive_directory_iterator entry(folder), end; entry != end; ++entry) {
        if (fs::is_symlink(entry->symlink_status()))
            std::abort(); // the import never makes a link
        ++count;
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fs::path& root = scratch();
    const fs::path archive = root / "dropped.zip";
    const fs::path target = root / "target";
    boost::system::error_code ignored;
    fs::remove_all(target, ignored);
    fs::create_directories(target);
    if (std::FILE* file = std::fopen(archive.c_str(), "wb")) {
        if (size > 0)
            std::fwrite(data, 1, size, file);
        std::fclose(file);
    }

    const AM_PresetTransfer::ImportResult result = AM_PresetTransfer::importArchive(archive, target, "Drumkrake", "");
    // Only the archive and the target (and what the process made at start) at the top.
    for (const auto& item : fs::directory_iterator(root)) {
        const std::string name = item.path().filename().string();
        if (name != "dropped.zip" && name != "target" && name != "home")
            std::abort();
    }
    const std::size_t written = countBelow(target);
    if (result.outcome != AM_PresetTransfer::ImportResult::Outcome::imported && written != 0)
        std::abort();
    for (const fs::path& created : result.created) {
        if (created.parent_path() != target || !fs::exists(fs::symlink_status(created)))
            std::abort();
    }
    return 0;
}
