// Sound-set jobs on a generated set: 5,000 preset files of 4 kB in 50
// folders, as a folder and as a ZIP file made by the project's writer.
// "files/s" is set files handled per second of wall time: the whole job as
// the worker runs it (listing, planning, copies, the one sync per set, the
// receipt). The home is a temporary folder, removed at the end.

#include "archive/AM_FileArchiveInstall.h"
#include "archive/AM_FileArchiveUnpack.h"
#include "archive/AM_FileArchiveWriter.h"

#include <benchmark/benchmark.h>
#include <boost/filesystem/operations.hpp>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

namespace fs = boost::filesystem;

constexpr int kFolders = 50;
constexpr int kFilesPerFolder = 100;
constexpr int kFiles = kFolders * kFilesPerFolder;
// With the 5,000 files this makes 20,480,000 bytes of preset content in the set, config.json not
// counted.
constexpr std::size_t kFileBytes = 4096;

// Stands in for a display while a job runs: only the text is stored, the other setters drop their
// values and the getters give fixed answers. The last text a job sets is its final status, and the
// benchmarks compare it with the expected sentence to tell success from failure.
class NoProgress final : public AM_FileArchive::Progress {
public:
    void setText(const std::string& text) override { last = text; }
    void setProgress(float) override {}
    void setFinished() override {}
    void setCurrentItem(std::int32_t) override {}
    void setItemCount(std::int32_t) override {}
    std::string text() const override { return last; }
    float progress() const override { return 0.0f; }
    bool isFinished() const override { return true; }
    std::int32_t currentItem() const override { return 0; }
    std::int32_t itemCount() const override { return 0; }

    // A plain string without a lock. It is read only after the job's call has returned.
    std::string last;
};

// The generated set, made once per process and removed at its end.
struct GeneratedSet {
    fs::path root;
    fs::path folder;
    fs::path zip;
    // The product folder below the temporary home. Removing it is how a benchmark gets back to the
    // state before a first installation.
    fs::path product;

    // Builds the whole input in a fixed order: the temporary root, HOME, the folder with its
    // files, then the ZIP file made from that folder. A step that is checked here aborts the
    // process on failure, since no benchmark could give a meaningful figure on half a set.
    GeneratedSet()
    {
        // mkdtemp replaces the six X characters in place, so it needs this writable string, which
        // holds the real folder name afterwards.
        std::string pattern = (fs::temp_directory_path() / "am-bench-soundset-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        root = pattern;
        ::setenv("HOME", (root / "home").c_str(), 1);
        // Must agree with HOME as set above and with the manufacturer and product names in
        // config.json and in install().
        product = root / "home/.tarvo/Drumkrake";
        folder = root / "Bench Kit";
        fs::create_directories(folder);
        std::ofstream(folder / "config.json")
            << "{\"type\": \"tarvo-soundset\", \"manufacturer\": \"tarvo\", \"main_product\": \"Drumkrake\", "
               "\"sub_product\": \"Drumkrake\", \"min_product_version\": \"1.0\", \"title\": \"Bench Kit\", "
               "\"revision\": 1}";
        // One buffer serves all files and is overwritten in full for each of them.
        std::string content(kFileBytes, ' ');
        for (int index = 0; index < kFiles; ++index) {
            // Integer division groups the files by hundreds: index 250 gives "Bank 2" and the file
            // "Preset 250.z2o". Creating a folder that already exists is no error, so the call can
            // be repeated for each file.
            const fs::path dir = folder / "Presets/Drumkrake" / ("Bank " + std::to_string(index / kFilesPerFolder));
            fs::create_directories(dir);
            // Letters that depend on position and file. File 0 starts with 'a', then 31 % 26 = 5
            // gives 'f'; file 1 starts with 'h'. Since 26 * 7 is a multiple of 26, file 26 has the
            // same bytes as file 0, so the set holds 26 different contents.
            for (std::size_t at = 0; at < content.size(); ++at)
                content[at] = static_cast<char>('a' + (at * 31 + static_cast<std::size_t>(index) * 7) % 26);
            // The stream is a temporary, closed at the end of this statement, so the file is
            // complete before the ZIP writer reads it.
            std::ofstream(dir / ("Preset " + std::to_string(index) + ".z2o"), std::ios::binary) << content;
        }
        // Placed beside the folder, not in it, so the walk below can't meet the archive it is
        // writing.
        zip = root / "Bench Kit.zip";
        std::unique_ptr<AM_FileArchive::Writer> writer = AM_FileArchive::createWriter(AM_FileArchive::Type::Zip);
        if (!writer->open(zip))
            std::abort();
        for (fs::recursive_directory_iterator it(folder), end; it != end; ++it) {
            // Entry names are relative to the set folder, such as "config.json" or
            // "Presets/Drumkrake/Bank 0/Preset 0.z2o". Folders get no entry of their own.
            if (fs::is_regular_file(it->path()) && !writer->addFile(it->path().lexically_relative(folder), it->path(), false))
                std::abort();
        }
        if (!writer->close())
            std::abort();
    }

    ~GeneratedSet()
    {
        // The overload with an error code doesn't throw for a file system error, which matters in
        // a destructor that runs at process exit.
        boost::system::error_code error;
        fs::remove_all(root, error);
    }

    // Runs one installation on this thread; its final status.
    std::string install(const fs::path& set) const
    {
        // Progress and context are new for each run, so no status text carries over from an
        // earlier job.
        auto progress = std::make_shared<NoProgress>();
        auto context = std::make_shared<AM_FileArchive::InstallThreadContext>();
        // The same three names as in the generated config.json; a change to one place needs the
        // other changed too.
        context->manufacturer = "tarvo";
        context->mainProduct = "Drumkrake";
        context->subProduct = "Drumkrake";
        AM_FileArchive::runInstall({set}, AM_FileArchive::Verbose::Off, progress, context, {});
        return progress->last;
    }
};

const GeneratedSet& generated()
{
    // Built at the first call and shared by the benchmarks of this file. They call generated()
    // before their timed loops, so making the set is not part of a figure.
    static const GeneratedSet set;
    return set;
}

const fs::path& source(int kind)
{
    return kind == 0 ? generated().folder : generated().zip;
}

void reportFiles(benchmark::State& state)
{
    // Three iterations count as 15,000 files. The library divides by wall time because the
    // benchmarks are registered with UseRealTime.
    state.counters["files/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kFiles, benchmark::Counter::kIsRate);
}

// A first installation into an empty product folder.
void BM_Install(benchmark::State& state)
{
    const GeneratedSet& set = generated();
    for (auto _ : state) {
        state.PauseTiming();
        // Untimed, and needed before every iteration: with the receipt of the previous run still
        // there, the job would report the set as already installed.
        fs::remove_all(set.product);
        state.ResumeTiming();
        if (set.install(source(static_cast<int>(state.range(0)))) != "soundsets installed")
            state.SkipWithError("the installation failed");
    }
    reportFiles(state);
}
// The argument goes to source(): 0 installs from the folder, 1 from the ZIP file.
BENCHMARK(BM_Install)->ArgName("zip")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same set again: every file known from the receipt, none read.
void BM_Reinstall(benchmark::State& state)
{
    const GeneratedSet& set = generated();
    // Clears what an earlier benchmark left, then installs once outside the timing, so the receipt
    // comes from the same source that the loop installs again.
    fs::remove_all(set.product);
    set.install(source(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        if (set.install(source(static_cast<int>(state.range(0)))) != "soundset already installed")
            state.SkipWithError("the set was not found installed");
    }
    reportFiles(state);
}
BENCHMARK(BM_Reinstall)->ArgName("zip")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Unpacking into a fresh folder.
void BM_Unpack(benchmark::State& state)
{
    const GeneratedSet& set = generated();
    const fs::path destination = set.root / "unpacked";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(destination);
        state.ResumeTiming();
        auto progress = std::make_shared<NoProgress>();
        auto context = std::make_shared<AM_FileArchive::PackThreadContext>();
        AM_FileArchive::runUnpack({source(static_cast<int>(state.range(0)))}, destination,
                                  AM_FileArchive::Verbose::Off, progress, context);
        // The folder, the ZIP file's stem and the title in config.json all read "Bench Kit", so
        // one expected text serves both sources.
        if (progress->last != "soundset 'Bench Kit' unpacked")
            state.SkipWithError("the unpacking failed");
    }
    reportFiles(state);
}
BENCHMARK(BM_Unpack)->ArgName("zip")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
