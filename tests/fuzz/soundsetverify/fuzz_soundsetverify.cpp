// Verifies and packs a small folder set whose config.json is the input. No
// manifest may crash verification, leave the job unfinished, change the
// set, or make the job write anything but its report and its archive.

#include "archive/AM_FileArchivePack.h"

#include <boost/filesystem/directory.hpp>
#include <boost/filesystem/operations.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace fs = boost::filesystem;

namespace {

// Accepts every preset of the product "Drumkrake"; knows no module.
class OnePresetKind final : public AM_FileArchive::PresetInspector {
public:
    // Kind 0 is the one kind handed out, and it matches the kind detectFileType reports; another
    // product name in the manifest gets no kind.
    std::optional<std::int32_t> productKind(const std::string& product) const override
    {
        return product == "Drumkrake" ? std::optional<std::int32_t>(0) : std::nullopt;
    }
    // Ignores its arguments and gives the same answer for each file, so the placeholder text
    // "preset" written below is enough as preset content.
    Detection detectFileType(const fs::path&, const std::uint8_t*, std::size_t, const std::string&,
                             const std::string&, bool) const override
    {
        return {0, {}};
    }
    std::pair<std::string, std::string> authorAndBank(const std::uint8_t*, std::size_t) const override
    {
        return {"Ann", "Bank"};
    }
    std::optional<std::string> moduleShortName(const std::string&) const override { return std::nullopt; }
};

void ignoreOpen(const std::string&) {}

// Creates missing parent folders first, so callers can name a deep path right after the work
// folder was wiped. An existing file is truncated, and size 0 leaves an empty file.
void writeFile(const fs::path& path, const std::uint8_t* data, std::size_t size)
{
    fs::create_directories(path.parent_path());
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        std::abort();
    std::fwrite(data, 1, size, file);
    std::fclose(file);
}

void writeText(const fs::path& path, const std::string& text)
{
    writeFile(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// A file that cannot be opened reads as an empty string, without an error.
std::string readText(const fs::path& path)
{
    std::ifstream in(path.string(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const fs::path& scratch()
{
    static const fs::path folder = [] {
        char pattern[] = "/tmp/fuzz-soundsetverify-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        if (!made)
            std::abort();
        const fs::path root(made);
        // The exit handler captures nothing, so it needs a static name. This string is built
        // before atexit registers the handler and is therefore destroyed after it has run;
        // "folder" is finished later and would already be gone.
        static const std::string removed = root.string();
        std::atexit([] {
            boost::system::error_code ignored;
            fs::remove_all(removed, ignored);
        });
        // Sits beside "work", so it outlasts the wipe for each input and stays out of the listing
        // checked at the end.
        fs::create_directories(root / "home");
        ::setenv("HOME", (root / "home").c_str(), 1);
        AM_FileArchiveTesting::setReportOpener(ignoreOpen);
        return root;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    const fs::path& root = scratch();
    const fs::path work = root / "work";
    const fs::path set = work / "Kit";
    // Must come before the writes: a report left by the previous input would otherwise satisfy the
    // existence check at the end.
    fs::remove_all(work);
    writeFile(set / "config.json", data, size);
    writeText(set / "Presets/Drumkrake/Bank/Snare.z2o", "preset");
    writeText(set / "Modules/Kicks/k.z2o", "preset");
    writeText(set / "Wavetables/Kit/a.wav", "RIFF");
    writeText(set / "NKS Previews/Drumkrake/Bank/Snare.nksf.ogg", "ogg");

    auto progress = std::make_shared<AM_FileArchive::SharedProgress>();
    auto context = std::make_shared<AM_FileArchive::VerifyThreadContext>();
    context->productName = "Drumkrake";
    context->showReport = 0;  // a verify-and-pack job, as the archive receiver starts it
    context->overwriteMode = AM_FileArchive::modeValue(AM_FileArchive::OverwriteMode::Replace);
    context->presets = std::make_shared<OnePresetKind>();
    AM_FileArchive::packSoundsets(AM_FileArchive::Type::Soundset, {set}, AM_FileArchive::Verbose::Off, progress,
                                  context);
    // Read straight after packSoundsets returns, with no wait: by then the job must be finished,
    // in state 3, with one result for the one set passed in.
    if (!progress->isFinished() || context->state.load() != 3 || context->results.size() != 1)
        std::abort();
    context->finalize();

    // The set is as it was; beside it only its report and its archive.
    if (readText(set / "config.json") != std::string(reinterpret_cast<const char*>(data), size))
        std::abort();
    for (const auto& item : fs::directory_iterator(work)) {
        const std::string name = item.path().filename().string();
        if (name != "Kit" && name != "Kit.tarvo-soundset" && name != "Kit.tarvo-soundset-log.txt")
            std::abort();
    }
    // The report is required whatever the manifest holds, while the archive is merely allowed by
    // the loop above, so a set that was refused still passes.
    if (!fs::exists(work / "Kit.tarvo-soundset-log.txt"))
        std::abort();
    return 0;
}
