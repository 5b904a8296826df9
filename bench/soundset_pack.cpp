// The verify-and-pack job on generated sets of 500 and 2,000 files of 64 KB
// (tuning files in 20 folders, which verification checks by name only), as
// the worker runs it: listing with checksums, verification, packing with a
// flush every 100 files, the rename into place. "MB/s" is set bytes packed
// per second of wall time; a cost that grows faster than the size shows as
// a lower rate for the larger set. The sets live in a temporary folder,
// removed at the end.

#include "archive/AM_FileArchivePack.h"

#include <benchmark/benchmark.h>
#include <boost/filesystem/operations.hpp>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

namespace {

namespace fs = boost::filesystem;

constexpr std::size_t kFileBytes = 64 * 1024;
constexpr int kFolders = 20;

void ignoreOpen(const std::string&) {}

struct GeneratedSets {
    fs::path root;
    std::map<int, fs::path> sets; // by file count

    GeneratedSets()
    {
        std::string pattern = (fs::temp_directory_path() / "am-bench-pack-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        root = pattern;
        ::setenv("HOME", (root / "home").c_str(), 1);
        AM_FileArchiveTesting::setReportOpener(ignoreOpen);
    }

    ~GeneratedSets()
    {
        boost::system::error_code error;
        fs::remove_all(root, error);
    }

    // The folder of a set of `files` files (config.json among them), made on first use.
    const fs::path& set(int files)
    {
        fs::path& folder = sets[files];
        if (!folder.empty())
            return folder;
        const std::string name = "Pack " + std::to_string(files);
        folder = root / name;
        fs::create_directories(folder);
        std::ofstream(folder / "config.json")
            << "{\"type\": \"tarvo-soundset\", \"manufacturer\": \"tarvo\", \"main_product\": \"Drumkrake\", "
               "\"sub_product\": \"Drumkrake\", \"min_product_version\": \"1.0\", \"title\": \"" + name +
                   "\", \"revision\": 1}";
        // Text that compresses about as well as tuning tables do.
        std::string content(kFileBytes, ' ');
        for (int index = 1; index < files; ++index) {
            const fs::path dir = folder / "Tunefiles" / ("Scale " + std::to_string(index % kFolders));
            fs::create_directories(dir);
            std::uint32_t seed = static_cast<std::uint32_t>(index) * 2654435761u;
            for (std::size_t at = 0; at < content.size(); ++at) {
                seed = seed * 1664525u + 1013904223u;
                content[at] = (at % 16 == 15) ? '\n' : static_cast<char>('0' + (seed >> 28) % 10);
            }
            std::ofstream(dir / ("tuning " + std::to_string(index) + ".tun"), std::ios::binary) << content;
        }
        return folder;
    }
};

GeneratedSets& generated()
{
    static GeneratedSets sets;
    return sets;
}

void BM_VerifyAndPack(benchmark::State& state)
{
    const int files = static_cast<int>(state.range(0));
    const fs::path& folder = generated().set(files);
    const fs::path archive = folder.string() + ".tarvo-soundset";
    const std::string packed = "soundset '" + folder.filename().string() + "' packed";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(archive);
        state.ResumeTiming();
        auto progress = std::make_shared<AM_FileArchive::SharedProgress>();
        auto context = std::make_shared<AM_FileArchive::VerifyThreadContext>();
        context->showReport = 0;  // a verify-and-pack job, as the archive receiver starts it
        AM_FileArchive::packSoundsets(AM_FileArchive::Type::Soundset, {folder}, AM_FileArchive::Verbose::Off,
                                      progress, context);
        if (progress->text() != packed)
            state.SkipWithError(("the job ended with: " + progress->text()).c_str());
    }
    state.counters["MB/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * (files - 1) * kFileBytes / 1e6, benchmark::Counter::kIsRate);
    state.counters["files"] = files;
}
BENCHMARK(BM_VerifyAndPack)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
