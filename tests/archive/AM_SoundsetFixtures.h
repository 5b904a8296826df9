#pragma once
// Fixtures of the verification, packing and acceptance tests: the small set
// under tests/data/archive/Kit copied into the test home, and a preset
// inspector that reads the words its preset files hold.

#include "archive/AM_FileArchiveVerify.h"

#include "AM_ArchiveJobHelpers.h"

#include <boost/filesystem/operations.hpp>

#include <sstream>
#include <string>

namespace AM_SoundsetTest {

namespace fs = boost::filesystem;

/// Answers for the product "Drumkrake" (kind 0, ".nksf") and "Boomer" (kind
/// 1, ".nksfx"); the module folder "Kicks" has the short name "kick". A file
/// holding "preset AUTHOR BANK" or "nks" is accepted, "other:X" is of the
/// product X, "module:X" of the module X, "support" a support file, anything
/// else unknown.
class WordInspector final : public AM_FileArchive::PresetInspector {
public:
    std::optional<std::int32_t> productKind(const std::string& product) const override
    {
        if (product == "Drumkrake")
            return 0;
        if (product == "Boomer")
            return 1;
        return std::nullopt;
    }

    Detection detectFileType(const fs::path&, const std::uint8_t* bytes, std::size_t size, const std::string&,
                             const std::string&, bool nksMode) const override
    {
        const std::string text(reinterpret_cast<const char*>(bytes), size);
        if (text.rfind(nksMode ? "nks" : "preset", 0) == 0)
            return {0, {}};
        if (text.rfind("other:", 0) == 0)
            return {1, firstWord(text.substr(6))};
        if (text.rfind("module:", 0) == 0)
            return {2, firstWord(text.substr(7))};
        if (text.rfind("support", 0) == 0)
            return {3, {}};
        return {4, {}};
    }

    std::pair<std::string, std::string> authorAndBank(const std::uint8_t* bytes, std::size_t size) const override
    {
        std::istringstream words(std::string(reinterpret_cast<const char*>(bytes), size));
        std::string preset, author, bank;
        words >> preset >> author >> bank;
        return {author, bank};
    }

    std::optional<std::string> moduleShortName(const std::string& folder) const override
    {
        return folder == "Kicks" ? std::optional<std::string>("kick") : std::nullopt;
    }

private:
    static std::string firstWord(const std::string& text)
    {
        return text.substr(0, text.find_first_of(" \n"));
    }
};

/// Copies the fixture set to `folder` (which must not exist).
inline void copyKit(const fs::path& folder)
{
    const fs::path kit = AM_Test::dataPath("archive/Kit");
    fs::create_directories(folder);
    for (fs::recursive_directory_iterator it(kit), end; it != end; ++it) {
        const fs::path target = folder / it->path().lexically_relative(kit);
        if (fs::is_directory(it->status()))
            fs::create_directories(target);
        else
            fs::copy_file(it->path(), target);
    }
}

/// A context as the archive receiver makes it for the running product.
inline std::shared_ptr<AM_FileArchive::VerifyThreadContext> makeContext()
{
    auto context = std::make_shared<AM_FileArchive::VerifyThreadContext>();
    context->manufacturer = "tarvo";
    context->mainProduct = "Drumkrake";
    context->productName = "Drumkrake";
    context->presets = std::make_shared<WordInspector>();
    context->showReport = 0;
    return context;
}

} // namespace AM_SoundsetTest
