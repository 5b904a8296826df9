// A file folder's export as a ZIP archive over generated folders of 5,000
// and 10,000 presets of 2 kB, 100 to a sub-folder. "files/s" is presets
// packed per second of wall time: the listing, the one pass of the writer
// and the rename into place. Equal rates for both sizes show linear growth
// (a flush every few files made it quadratic). The files live in a
// temporary folder, removed at the end.

#include "presets/PresetFSFolder.h"

#include <benchmark/benchmark.h>
#include <boost/filesystem/operations.hpp>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace {

namespace fs = boost::filesystem;

constexpr int kFilesPerFolder = 100;
constexpr std::size_t kFileBytes = 2048;

struct GeneratedFolders {
    fs::path root;
    std::map<int, fs::path> folders; // preset count -> folder

    GeneratedFolders()
    {
        std::string pattern = (fs::temp_directory_path() / "am-bench-packing-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        root = pattern;
        ::setenv("HOME", (root / "home").c_str(), 1);
    }
    ~GeneratedFolders()
    {
        boost::system::error_code error;
        fs::remove_all(root, error);
    }
    const fs::path& folderOf(int files)
    {
        auto found = folders.find(files);
        if (found != folders.end())
            return found->second;
        const fs::path folder = root / ("Bass " + std::to_string(files));
        std::string content(kFileBytes, ' ');
        for (int index = 0; index < files; ++index) {
            const fs::path dir = folder / ("Bank " + std::to_string(index / kFilesPerFolder));
            fs::create_directories(dir);
            content.replace(0, 40, "#AM=Drumkrake\n// preset " + std::to_string(index) + "\n");
            std::ofstream(dir / ("Preset " + std::to_string(index) + ".z2o"), std::ios::binary) << content;
        }
        return folders.emplace(files, folder).first->second;
    }
};

GeneratedFolders& generated()
{
    static GeneratedFolders folders;
    return folders;
}

void BM_ExportFolderAsZip(benchmark::State& state)
{
    const int files = static_cast<int>(state.range(0));
    const fs::path& directory = generated().folderOf(files);
    PresetFSFolder folder("Bass", directory);
    const fs::path archive = generated().root / "Bass.zip";
    AM_Clipboard::Item item;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(archive);
        state.ResumeTiming();
        folder.copyContentsTo(item, archive.string());
        if (!fs::exists(archive))
            state.SkipWithError("no archive was written");
    }
    state.counters["files/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * files,
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExportFolderAsZip)->ArgName("presets")->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)
    ->UseRealTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
