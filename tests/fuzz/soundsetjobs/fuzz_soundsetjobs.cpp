// Installs and unpacks arbitrary bytes as a ZIP sound set, inside a
// temporary folder that is the process's home. No input may crash the
// installer or the unpacker, leave a job unfinished, or write anything but
// the product's folders in the home and the unpack target.

#include "archive/AM_FileArchiveInstall.h"
#include "archive/AM_FileArchiveUnpack.h"

#include <boost/filesystem/directory.hpp>
#include <boost/filesystem/operations.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace fs = boost::filesystem;

namespace {

class NoProgress final : public AM_FileArchive::Progress {
public:
    void setText(const std::string& text) override { last_ = text; }
    void setProgress(float) override {}
    void setFinished() override { finished_ = true; }
    void setCurrentItem(std::int32_t) override {}
    void setItemCount(std::int32_t) override {}
    std::string text() const override { return last_; }
    float progress() const override { return 0.0f; }
    bool isFinished() const override { return finished_; }
    std::int32_t currentItem() const override { return 0; }
    std::int32_t itemCount() const override { return 0; }

private:
    std::string last_;
    bool finished_ = false;
};

const fs::path& scratch()
{
    static const fs::path folder = [] {
        char pattern[] = "/tmp/fuzz-soundsetjobs-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        if (!made)
            std::abort();
        const fs::path root(made);
        static const std::string removed = root.string();
        std::atexit([] {
            boost::system::error_code ignored;
            fs::remove_all(removed, ignored);
        });
        fs::create_directories(root / "home");
        fs::create_directories(root / "in");
        ::setenv("HOME", (root / "home").c_str(), 1);
        // Entries are bounded so that a small input cannot ask for gigabytes.
        static const AM_FileArchive::Limits limits{4 << 20, 16 << 20, 2000};
        AM_FileArchiveTesting::setDefaultLimits(&limits);
        return root;
    }();
    return folder;
}

// Only these names may appear where the jobs run.
void checkOnly(const fs::path& folder, std::initializer_list<const char*> allowed)
{
    for (const auto& item : fs::directory_iterator(folder)) {
        const std::string name = item.path().filename().string();
        bool known = false;
        for (const char* candidate : allowed)
            known = known || name == candidate;
        if (!known)
            std::abort();
    }
}

// No job creates a link anywhere.
void checkNoLinks(const fs::path& folder)
{
    if (!fs::exists(folder))
        return;
    for (fs::recursive_directory_iterator it(folder), end; it != end; ++it) {
        if (fs::is_symlink(it->symlink_status()))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    const fs::path& root = scratch();
    const fs::path archive = root / "in/set.zip";
    const fs::path product = root / "home/.tarvo";
    const fs::path out = root / "out";
    fs::remove_all(product);
    fs::remove_all(out);
    {
        std::FILE* file = std::fopen(archive.c_str(), "wb");
        if (!file)
            std::abort();
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }

    // Twice: the second run meets the first run's files and receipt.
    for (int run = 0; run < 2; ++run) {
        auto progress = std::make_shared<NoProgress>();
        auto context = std::make_shared<AM_FileArchive::InstallThreadContext>();
        context->manufacturer = "tarvo";
        context->mainProduct = "Drumkrake";
        context->subProduct = "Drumkrake";
        AM_FileArchive::runInstall({archive}, AM_FileArchive::Verbose::Off, progress, context, {});
        if (!progress->isFinished() || context->state.load() != 3)
            std::abort();
    }

    auto progress = std::make_shared<NoProgress>();
    auto unpacking = std::make_shared<AM_FileArchive::PackThreadContext>();
    unpacking->overwriteMode = AM_FileArchive::modeValue(AM_FileArchive::OverwriteMode::Skip);
    AM_FileArchive::runUnpack({archive}, out, AM_FileArchive::Verbose::Off, progress, unpacking);
    if (!progress->isFinished() || unpacking->state.load() != 3)
        std::abort();

    checkOnly(root, {"home", "in", "out"});
    checkOnly(root / "home", {".tarvo"});
    checkOnly(root / "in", {"set.zip"});
    checkOnly(out, {"set"});
    if (fs::exists(product))
        checkOnly(product, {"Drumkrake"});
    checkNoLinks(product);
    checkNoLinks(out);
    return 0;
}
