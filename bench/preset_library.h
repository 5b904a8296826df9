#pragma once
// A generated preset library for the preset benchmarks: a database in a
// temporary folder, scanned once over the product's tag vocabulary, then
// filled with rows in folders "/Local/Bank <b>/Set <s>" (no preset files).
// Marks and tags: every tenth preset carries favourite mark 1, every
// fiftieth (plus one) the junk mark, every fourth `tagId` and each one of
// `tagId` + 1 to + 3. With `makeFolders` the folders exist on disk below the
// search path and the folder cache holds them.
//
// Needs AM_PRESET_DATA_DIR (the product's presets/data folder).

#include "presets/AM_PresetDatabaseImpl.h"

#include <boost/filesystem/operations.hpp>

#include <cstdlib>
#include <memory>
#include <string>

namespace AM_BenchPresets {

namespace fs = boost::filesystem;

struct LibraryShape {
    int banks = 100;
    int setsPerBank = 10;
    int presetsPerSet = 100;
    std::int64_t tagId = 20001; // a tag of the product's vocabulary
    bool makeFolders = false;

    std::int64_t presets() const { return std::int64_t{banks} * setsPerBank * presetsPerSet; }
    int folders() const { return banks * (setsPerBank + 1); }
};

struct GeneratedLibrary {
    fs::path root;
    fs::path presetFolder; // the search path "/Local"
    std::shared_ptr<AM_Presets::Database> database;

    // `presets` relative to the temporary root ("Presets" when empty).
    GeneratedLibrary(const char* prefix, const LibraryShape& shape, const std::string& presets = {})
    {
        std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        root = pattern;
        presetFolder = root / (presets.empty() ? std::string("Presets") : presets);
        const fs::path data = root / "data";
        fs::create_directories(data);
        fs::create_directories(presetFolder);
        for (const char* name :
             {"Drumkrake_TagList.tags", "Drumkrake_TagList.nksmap", "Drumkrake_TagList_PredefinedSearches.json"})
            fs::copy_file(fs::path(AM_PRESET_DATA_DIR) / name, data / name);
        database = std::make_shared<AM_Presets::Database>((root / "Presets.db").string());
        AM_Presets::Database::Impl& impl = implOf(*database);
        impl.addSearchPath("/Local", presetFolder);
        impl.scan(data / "Drumkrake_TagList.tags", data / "Drumkrake_TagList.nksmap", false, false, false);
        if (impl.scanThread.joinable())
            impl.scanThread.join();
        fillRows(impl, shape);
        if (shape.makeFolders) {
            for (int bank = 0; bank < shape.banks; ++bank) {
                for (int set = 0; set < shape.setsPerBank; ++set)
                    fs::create_directories(presetFolder / ("Bank " + std::to_string(bank)) /
                                           ("Set " + std::to_string(set)));
            }
            impl.recreateFolderCache();
        }
        impl.connection.exec("ANALYZE;");
    }

    ~GeneratedLibrary()
    {
        database.reset();
        boost::system::error_code error;
        fs::remove_all(root, error);
    }

private:
    static void fillRows(AM_Presets::Database::Impl& impl, const LibraryShape& shape)
    {
        AM_Sqlite::Transaction transaction(impl.connection, AM_Sqlite::Transaction::Mode::immediate);
        AM_Sqlite::Statement preset(impl.connection, "INSERT INTO main.presets (presetID, name, format, path, last, "
                                                     "author, desc, use, bank) VALUES(?, ?, 1, ?, 0, ?, '', '', ?);");
        AM_Sqlite::Statement tag(impl.connection, "INSERT INTO main.tagMap(presetID,tagID) VALUES(?,?);");
        const auto addTag = [&tag](std::int64_t id, std::int64_t tagID) {
            tag.bindInt64(1, id);
            tag.bindInt64(2, tagID);
            tag.stepDone();
            tag.reset();
        };
        const std::int64_t nameSpread = shape.presets();
        std::int64_t id = 0;
        for (int bank = 0; bank < shape.banks; ++bank) {
            for (int set = 0; set < shape.setsPerBank; ++set) {
                const std::string path = "/Local/Bank " + std::to_string(bank) + "/Set " + std::to_string(set);
                for (int n = 0; n < shape.presetsPerSet; ++n) {
                    ++id;
                    preset.bindInt64(1, id);
                    preset.bindText(2, "Preset " + std::to_string((id * 7919) % nameSpread));
                    preset.bindText(3, path);
                    preset.bindText(4, "Author " + std::to_string(id % 37));
                    preset.bindText(5, "Bank " + std::to_string(bank));
                    preset.stepDone();
                    preset.reset();
                    if (id % 10 == 0)
                        addTag(id, 1);
                    else if (id % 50 == 1)
                        addTag(id, 0);
                    if (id % 4 == 0)
                        addTag(id, shape.tagId);
                    addTag(id, shape.tagId + 1 + id % 3);
                }
            }
        }
        transaction.commit();
    }
};

} // namespace AM_BenchPresets
