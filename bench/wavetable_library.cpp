// The wavetable library's forced rebuild over a generated folder: 150
// folders (50 of them one level deeper) holding 10,000 files with mixed-case
// names and extensions and a few other files, listed, filtered, sorted by
// the library's name order and linked into the tree. The counters give the
// folders and files the scan kept.

#include "AM_View/Controls/Wavetables/WaveTableTree.h"
#include "bench_home.h"

#include <benchmark/benchmark.h>
#include <boost/filesystem/operations.hpp>

#include <cstdio>
#include <string>

namespace fs = boost::filesystem;

namespace {

constexpr int kFolders = 150;
constexpr int kFiles = 10000;

std::string folderName(int f)
{
    return (f % 2 ? "Bank " : "bank ") + std::to_string(f);
}

fs::path makeLibrary(const std::string& home)
{
    const fs::path root = fs::path(home) / "Wavetables";
    const char* extensions[] = {".wav", ".WAV", ".tvm", ".TVM"};
    for (int f = 0; f < kFolders; ++f) {
        // Every third folder sits inside the one before it.
        const fs::path folder =
            (f % 3 == 2) ? root / folderName(f - 1) / folderName(f) : root / folderName(f);
        fs::create_directories(folder);
        for (int i = f; i < kFiles; i += kFolders) {
            const std::string file = (i % 5 ? "Wave " : "wave ") + std::to_string(kFiles - i) + extensions[i % 4];
            std::fclose(std::fopen((folder / file).c_str(), "w"));
        }
        std::fclose(std::fopen((folder / "readme.txt").c_str(), "w"));
    }
    return root;
}

void BM_WavetableLibraryRebuild(benchmark::State& state)
{
    BenchTemporaryHome home;
    const fs::path root = makeLibrary(home.path);
    for (auto _ : state) {
        WaveTableLibrary::rebuild(true, root);
        benchmark::DoNotOptimize(WaveTableLibrary::root());
    }
    state.counters["folders"] = WaveTableLibrary::lastFolderCount();
    state.counters["files"] = WaveTableLibrary::lastFileCount();
    WaveTableLibrary::forget();
}
BENCHMARK(BM_WavetableLibraryRebuild)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
