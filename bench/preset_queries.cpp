// List queries of the preset browser over 100,000 generated preset rows in
// 1,000 folders (100 banks of 10 sets): the presets of one bank (1,000
// rows), of the first favourite mark (10,000 presets) and of one tag (25,000
// presets), junk left out, sorted by name as the folders ask. "rows/s" is
// list entries delivered per second.

#include "presets/AM_PresetDatabaseImpl.h"
#include "presets/AM_PresetQueryBuilders.h"

#include <benchmark/benchmark.h>
#include <boost/filesystem/operations.hpp>

#include <cstdlib>
#include <string>

namespace {

namespace fs = boost::filesystem;

constexpr int kBanks = 100;
constexpr int kSetsPerBank = 10;
constexpr int kPresetsPerSet = 100;
constexpr std::int64_t kTagId = 20001; // a tag of the product's vocabulary

struct GeneratedDatabase {
    fs::path root;
    std::unique_ptr<AM_Presets::Database> database;

    GeneratedDatabase()
    {
        std::string pattern = (fs::temp_directory_path() / "am-bench-queries-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        root = pattern;
        const fs::path data = root / "data";
        fs::create_directories(data);
        fs::create_directories(root / "Presets");
        for (const char* name :
             {"Drumkrake_TagList.tags", "Drumkrake_TagList.nksmap", "Drumkrake_TagList_PredefinedSearches.json"})
            fs::copy_file(fs::path(AM_PRESET_DATA_DIR) / name, data / name);
        database = std::make_unique<AM_Presets::Database>((root / "Presets.db").string());
        AM_Presets::Database::Impl& impl = database->impl();
        impl.addSearchPath("/Local", root / "Presets");
        impl.scan(data / "Drumkrake_TagList.tags", data / "Drumkrake_TagList.nksmap", false, false, false);
        if (impl.scanThread.joinable())
            impl.scanThread.join();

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
        std::int64_t id = 0;
        for (int bank = 0; bank < kBanks; ++bank) {
            for (int set = 0; set < kSetsPerBank; ++set) {
                const std::string path = "/Local/Bank " + std::to_string(bank) + "/Set " + std::to_string(set);
                for (int n = 0; n < kPresetsPerSet; ++n) {
                    ++id;
                    preset.bindInt64(1, id);
                    preset.bindText(2, "Preset " + std::to_string((id * 7919) % 100000));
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
                        addTag(id, kTagId);
                    addTag(id, kTagId + 1 + id % 3);
                }
            }
        }
        transaction.commit();
        impl.connection.exec("ANALYZE;");
    }

    ~GeneratedDatabase()
    {
        database.reset();
        boost::system::error_code error;
        fs::remove_all(root, error);
    }
};

GeneratedDatabase& generated()
{
    static GeneratedDatabase database;
    return database;
}

void runList(benchmark::State& state, const std::string& sql, std::size_t expected)
{
    AM_Presets::Database& database = *generated().database;
    std::size_t rows = 0;
    for (auto _ : state) {
        const AM_Presets::PresetList list = database.queryPresetList(sql, &AM_Presets::Database::compareNamesIgnoringCase);
        rows += list.size();
        if (list.size() != expected)
            state.SkipWithError("unexpected row count");
    }
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
}

void BM_FolderList(benchmark::State& state)
{
    // One bank: 1,000 presets, 20 of them junk.
    runList(state, AM_Presets::buildPresetListQuery("", false, std::string("/Local/Bank 42")), 980);
}
BENCHMARK(BM_FolderList)->Unit(benchmark::kMillisecond);

void BM_MarkList(benchmark::State& state)
{
    runList(state, AM_Presets::buildTaggedPresetListQuery(1, false, std::nullopt), 10000);
}
BENCHMARK(BM_MarkList)->Unit(benchmark::kMillisecond);

void BM_TagList(benchmark::State& state)
{
    // Every fourth preset carries the tag; none of them has the junk mark.
    runList(state, AM_Presets::buildTaggedPresetListQuery(kTagId, false, std::nullopt), 25000);
}
BENCHMARK(BM_TagList)->Unit(benchmark::kMillisecond);

void BM_FolderCount(benchmark::State& state)
{
    AM_Presets::Database& database = *generated().database;
    const std::string sql = AM_Presets::buildPresetCountQuery("", false, std::string("/Local/Bank 42"));
    for (auto _ : state)
        benchmark::DoNotOptimize(database.queryInt(sql));
}
BENCHMARK(BM_FolderCount)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
