// The import an installation runs on its worker: 5,000 preset files of a set
// (50 folders of 100, each with a meta block and two tags) written into a
// scanned, empty library in one transaction on the worker's own connection.
// "presets/s" is presets imported per second of wall time. BM_ImportNew adds
// every file; BM_ImportReplaced imports the same files as written over (ids
// looked up and kept, the rows and tags written again).

#include "preset_library.h"

#include "presets/AM_PresetLibraryImport.h"

#include <benchmark/benchmark.h>

#include <fstream>

namespace {

constexpr int kFolders = 50;
constexpr int kFilesPerFolder = 100;
constexpr int kFiles = kFolders * kFilesPerFolder;

struct ImportSet {
    AM_BenchPresets::GeneratedLibrary library{"am-bench-import", AM_BenchPresets::LibraryShape{0, 0, 0}};
    std::vector<boost::filesystem::path> files;

    ImportSet()
    {
        for (int index = 0; index < kFiles; ++index) {
            const boost::filesystem::path folder =
                library.presetFolder / "User/Bench Kit" / ("Bank " + std::to_string(index / kFilesPerFolder));
            boost::filesystem::create_directories(folder);
            const boost::filesystem::path file = folder / ("Preset " + std::to_string(index) + ".z2o");
            std::ofstream(file.string()) << "/*@Meta\nAuthor:\n'Bench'\nCharacter:\n'\nDark\nBright\n'\n*/\n"
                                            "#AM=Drumkrake\nGain=0.5\n";
            files.push_back(file);
        }
    }
    void clearRows() const
    {
        implOf(*library.database).connection.exec("DELETE FROM main.tagMap; DELETE FROM main.presets;");
    }
};

const ImportSet& importSet()
{
    static const ImportSet set;
    return set;
}

void reportPresets(benchmark::State& state)
{
    state.counters["presets/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kFiles, benchmark::Counter::kIsRate);
}

void BM_ImportNew(benchmark::State& state)
{
    const ImportSet& set = importSet();
    const AM_Presets::LibraryImportSetup setup = AM_Presets::prepareLibraryImport(set.library.database);
    for (auto _ : state) {
        state.PauseTiming();
        set.clearRows();
        state.ResumeTiming();
        if (!AM_Presets::importInstalledPresets(setup, {}, set.files, {}).committed)
            state.SkipWithError("the import failed");
    }
    reportPresets(state);
}
BENCHMARK(BM_ImportNew)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ImportReplaced(benchmark::State& state)
{
    const ImportSet& set = importSet();
    const AM_Presets::LibraryImportSetup setup = AM_Presets::prepareLibraryImport(set.library.database);
    set.clearRows();
    AM_Presets::importInstalledPresets(setup, {}, set.files, {});
    for (auto _ : state) {
        if (!AM_Presets::importInstalledPresets(setup, set.files, {}, {}).committed)
            state.SkipWithError("the import failed");
    }
    reportPresets(state);
}
BENCHMARK(BM_ImportReplaced)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
