// Scans of a generated preset library: 10,000 ".z2o" files in 100 folders,
// each with a meta block (texts and four tags of the product's vocabulary)
// and about 2 kB of parameter lines. "files/s" is preset files scanned per
// second of wall time: walk, meta-block reading and the write transaction.

#include "presets/AM_PresetDatabaseImpl.h"

#include <benchmark/benchmark.h>
#include <boost/filesystem/operations.hpp>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

namespace fs = boost::filesystem;

// Benchmarks the database's scan over a generated tree of preset files. The tree is built once and
// shared by both benchmarks, which also share one database file path, so each removes the old file
// before opening its own database. A scan runs on the database's own thread; every measured pass
// therefore joins that thread before it ends. One benchmark starts from no database file in each
// iteration, the other builds once and then rescans the same open database.
constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 100;
constexpr int kFiles = kFolders * kFilesPerFolder;

// The generated library, made once per process and removed at its end.
struct GeneratedLibrary {
    fs::path root;
    fs::path presets;
    fs::path description;
    fs::path mapping;
    std::string databaseFile;

    GeneratedLibrary()
    {
        std::string pattern = (fs::temp_directory_path() / "am-bench-presets-XXXXXX").string();
        // mkdtemp replaces the X's inside the string itself, so the root may only be taken from it
        // after this call.
        if (!::mkdtemp(pattern.data()))
            std::abort();
        root = pattern;
        presets = root / "Presets";
        const fs::path data = root / "data";
        fs::create_directories(data);
        description = data / "Drumkrake_TagList.tags";
        mapping = data / "Drumkrake_TagList.nksmap";
        fs::copy_file(fs::path(AM_PRESET_DATA_DIR) / "Drumkrake_TagList.tags", description);
        fs::copy_file(fs::path(AM_PRESET_DATA_DIR) / "Drumkrake_TagList.nksmap", mapping);
        fs::copy_file(fs::path(AM_PRESET_DATA_DIR) / "Drumkrake_TagList_PredefinedSearches.json",
                      data / "Drumkrake_TagList_PredefinedSearches.json");
        databaseFile = (root / "Presets.db").string();

        static const char* const kKinds[] = {"Kick: Acoustic, 808,", "Snare: Rimshot, Brush,", "Clap: Snap,",
                                             "Tom: Floor, 909,"};
        std::string parameters;
        for (int line = 0; line < 80; ++line)
            parameters += "param" + std::to_string(line) + "=0." + std::to_string(1000 + line * 7) + "\n";
        for (int folder = 0; folder < kFolders; ++folder) {
            // Ten sets share a bank while set numbers run on across banks: folder 42 becomes "Bank
            // 4/Set 42".
            const fs::path dir = presets / ("Bank " + std::to_string(folder / 10)) / ("Set " + std::to_string(folder));
            fs::create_directories(dir);
            for (int file = 0; file < kFilesPerFolder; ++file) {
                // Unique over the whole tree: folder 3, file 7 gives 307, hence "Author 11" (307 %
                // 37) and the "Tom" kind (307 % 4 = 3).
                const int n = folder * kFilesPerFolder + file;
                std::ofstream out((dir / ("Preset " + std::to_string(n) + ".z2o")).string(), std::ios::binary);
                out << "/*@Meta\n\nBank:\n'Bank " << folder / 10 << "'\n\nAuthor:\n'Author " << n % 37
                    << "'\n\nDescription:\n'A generated preset number " << n
                    << "'\n\nCategories:\n'\n" << kKinds[n % 4] << "\n'\n\nCharacter:\n'\nBright, Punchy\n'\n\n*/\n\n"
                    << "#AM=Drumkrake\n" << parameters;
            }
        }
    }

    ~GeneratedLibrary()
    {
        // With an error code the removal reports failure without throwing, which a destructor must
        // not do.
        boost::system::error_code error;
        fs::remove_all(root, error);
    }

    void removeDatabase() const
    {
        // SQLite may keep "-wal" and "-shm" files beside the database; they have to go with it, or
        // a new database would meet the old one's log. Removing a file that does not exist is no
        // error here.
        for (const char* suffix : {"", "-wal", "-shm"})
            fs::remove(databaseFile + suffix);
    }

    std::unique_ptr<AM_Presets::Database> open() const
    {
        auto database = std::make_unique<AM_Presets::Database>(databaseFile);
        // The search path is set directly and must be in place before the first scan.
        implOf(*database).searchPaths = {{"Local", presets}};
        return database;
    }
};

const GeneratedLibrary& library()
{
    // Built on the first call, which both benchmarks make ahead of their timing loop, so
    // generating the files is not timed.
    static const GeneratedLibrary generated;
    return generated;
}

void waitForScan(AM_Presets::Database& database)
{
    // Joining a thread that is not joinable throws, hence the test. Results are read only after
    // this wait.
    if (implOf(database).scanThread.joinable())
        implOf(database).scanThread.join();
}

void reportFiles(benchmark::State& state)
{
    state.counters["files/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kFiles, benchmark::Counter::kIsRate);
}

// A new database file: schema, tags database attached, first build.
void BM_FirstScan(benchmark::State& state)
{
    const GeneratedLibrary& generated = library();
    for (auto _ : state) {
        state.PauseTiming();
        generated.removeDatabase();
        state.ResumeTiming();
        // Lives for one iteration, so the database is closed before the next removal; its
        // destruction counts towards the time.
        auto database = generated.open();
        implOf(*database).scan(generated.description, generated.mapping, false, false, false);
        waitForScan(*database);
        if (implOf(*database).lastScanResult != AM_Presets::ScanResult::completed)
            state.SkipWithError("the scan failed");
    }
    reportFiles(state);
}
// Wall time is needed because the scan thread's work would not show in the benchmark thread's CPU
// time.
BENCHMARK(BM_FirstScan)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A full rescan of a built library: every file read again, every id kept.
void BM_FullRescan(benchmark::State& state)
{
    const GeneratedLibrary& generated = library();
    generated.removeDatabase();
    auto database = generated.open();
    AM_Presets::Database::Impl& impl = implOf(*database);
    // This first build fills the database outside the loop and is not measured.
    impl.scan(generated.description, generated.mapping, false, false, false);
    waitForScan(*database);
    for (auto _ : state) {
        if (!impl.rescan(false, false, AM_Presets::Database::ScanType::full))
            state.SkipWithError("no rescan");
        // Without the wait, the next rescan could start while this one is still running.
        waitForScan(*database);
    }
    if (impl.connection.queryInt64("SELECT COUNT(*) FROM main.presets;") != kFiles)
        state.SkipWithError("rows missing");
    reportFiles(state);
}
BENCHMARK(BM_FullRescan)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
