// Feeds arbitrary bytes as the preset files an installation wrote to the
// library import (AM_Presets::importInstalledPresets): once as a file written
// over a preset the library lists (with a favourite mark), once as a new
// file, into a scanned library on a database file in WAL mode, set up once
// per process. Nothing may throw or crash; the progress stays within 0..100;
// a committed import keeps the replaced preset's id and its mark, lists each
// file once, and leaves no transaction open; a refused one changes no row.

#include "presets/AM_PresetDatabaseImpl.h"
#include "presets/AM_PresetLibraryImport.h"

#include <boost/filesystem/operations.hpp>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

namespace fs = boost::filesystem;

void writeFile(const fs::path& path, const char* data, std::size_t size)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path.string(), std::ios::binary | std::ios::trunc);
    out.write(data, static_cast<std::streamsize>(size));
}

struct Library {
    fs::path folder = fs::temp_directory_path() / ("fuzz_soundsetimport_" + std::to_string(::getpid()));
    fs::path kick = folder / "Local/User/Kit/Kick.z2o";
    fs::path added = folder / "Local/User/Kit/New Hat.z2o";
    std::shared_ptr<AM_Presets::Database> database;
    std::int64_t kickID = 0;

    Library()
    {
        fs::remove_all(folder);
        const std::string preset = "/*@Meta\nAuthor:\n'Tester'\nCharacter:\n'\nDark\n'\n*/\n#AM=Drumkrake\nparam=1\n";
        writeFile(kick, preset.data(), preset.size());
        database = std::make_shared<AM_Presets::Database>((folder / "library.db").string());
        AM_Presets::Database::Impl& impl = implOf(*database);
        impl.searchPaths = {{"/Local", folder / "Local"}};
        // Copies: the scan builds the tags database beside the description.
        for (const char* name : {"Drumkrake_TagList.tags", "Drumkrake_TagList.nksmap"})
            fs::copy_file(fs::path(AM_PRESET_DATA_DIR) / name, folder / name);
        impl.scan(folder / "Drumkrake_TagList.tags", folder / "Drumkrake_TagList.nksmap", false, false, false);
        if (impl.scanThread.joinable())
            impl.scanThread.join();
        const std::optional<std::int64_t> id = impl.getPresetIDForPath(kick);
        if (!id)
            std::abort();
        kickID = *id;
        impl.connection.exec("INSERT INTO main.tagMap VALUES(" + std::to_string(kickID) + ", 1);");
    }
    ~Library()
    {
        database.reset();
        boost::system::error_code error;
        fs::remove_all(folder, error);
    }
    std::int64_t count(const std::string& sql) const
    {
        return implOf(*database).connection.queryInt64(sql.c_str());
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    static Library library;
    const char* bytes = reinterpret_cast<const char*>(data);
    writeFile(library.kick, bytes, size);
    writeFile(library.added, bytes, size);
    const std::int64_t rowsBefore = library.count("SELECT COUNT(*) FROM main.presets;");
    const std::int64_t tagsBefore = library.count("SELECT COUNT(*) FROM main.tagMap;");

    AM_Presets::LibraryImportOutcome outcome;
    try {
        outcome = AM_Presets::importInstalledPresets(AM_Presets::prepareLibraryImport(library.database),
                                                     {library.kick}, {library.added}, [](float percent) {
                                                         if (!(percent >= 0.0f && percent <= 100.0f))
                                                             std::abort();
                                                     });
    } catch (...) {
        std::abort();
    }
    const std::string kick = std::to_string(library.kickID);
    if (outcome.committed) {
        if (library.count("SELECT COUNT(*) FROM main.presets WHERE presetID=" + kick + ";") != 1)
            std::abort();
        if (library.count("SELECT COUNT(*) FROM main.tagMap WHERE presetID=" + kick + " AND tagID=1;") != 1)
            std::abort();
        if (library.count("SELECT COUNT(*) FROM (SELECT path, name, format FROM main.presets GROUP BY 1, 2, 3 "
                          "HAVING COUNT(*) > 1);") != 0)
            std::abort();
    } else if (library.count("SELECT COUNT(*) FROM main.presets;") != rowsBefore ||
               library.count("SELECT COUNT(*) FROM main.tagMap;") != tagsBefore) {
        std::abort();
    }
    if (!implOf(*library.database).connection.inAutocommit())
        std::abort();
    return 0;
}
