// Feeds arbitrary bytes as an old mark file ("Favourites.db.txt") to the
// import the preset database runs after the first build of a new file
// (Database::Impl::importLegacyFavouritesFile), on a database scanned once
// per process from a small library. Nothing may throw or crash, and a preset
// carries at most one mark afterwards. Each input's changes are rolled back.

#include "presets/AM_PresetDatabaseImpl.h"

#include <boost/filesystem/operations.hpp>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

namespace fs = boost::filesystem;

void writeFile(const fs::path& path, const std::string& contents)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path.string(), std::ios::binary | std::ios::trunc);
    out << contents;
}

// Built once per process: the library, the tags database and the scan.
struct Library {
    fs::path folder = fs::temp_directory_path() / ("fuzz_legacymarks_" + std::to_string(::getpid()));
    fs::path markFile = folder / "Favourites.db.txt";
    std::unique_ptr<AM_Presets::Database> database;

    Library()
    {
        fs::remove_all(folder);
        const std::string patch = "#AM=Drumkrake\nparam=1\n";
        for (const char* file : {"Local/Kick.z2o", "Local/Drums/Snare.z2o", "Local/Drums/Hat 1.z2o",
                                 "Local/Pads/Soft.z2o", "Local/Pads/Deep/Low.fxp", "User/Pads/Warm.z2o",
                                 "User/Top.z2o"})
            writeFile(folder / file, patch);
        writeFile(folder / "Fuzz_TagList.tags", "Favourites: 3\n");
        database = std::make_unique<AM_Presets::Database>(":memory:");
        AM_Presets::Database::Impl& impl = implOf(*database);
        impl.searchPaths = {{"/Local", folder / "Local"}, {"/User", folder / "User"}};
        impl.scan(folder / "Fuzz_TagList.tags", folder / "none.nksmap", false, false, false);
        if (impl.scanThread.joinable())
            impl.scanThread.join();
        if (impl.connection.queryInt64("SELECT COUNT(*) FROM main.presets;") < 7)
            std::abort();
    }
    ~Library()
    {
        database.reset();
        boost::system::error_code error;
        fs::remove_all(folder, error);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    static Library library;
    {
        std::ofstream out(library.markFile.string(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    AM_Presets::Database::Impl& impl = implOf(*library.database);
    impl.connection.exec("BEGIN;");
    try {
        // Junk marks for inputs of even length, the first favourite for odd ones.
        impl.importLegacyFavouritesFile(library.markFile, static_cast<std::int32_t>(size % 2), false);
    } catch (...) {
        std::abort();
    }
    if (impl.connection.queryInt64("SELECT COUNT(*) FROM (SELECT presetID FROM main.tagMap WHERE tagID < 10000 "
                                   "GROUP BY presetID HAVING COUNT(*) > 1);") != 0)
        std::abort();
    impl.connection.exec("ROLLBACK;");
    return 0;
}
