// Special files in the place of the files the preset side reads: favourites
// files, the tag list, its NKS mapping and the predefined searches, preset
// files as the scan parses them and the file-type scanners look at them, ZIP
// archives, and whole preset files read by the module preset lists. Each
// kind (FIFO, folder, socket, device, link to nothing, a file above every
// limit) must let the reader return at once, and say what is there where it
// has words for it.

#include "presets/AM_FavouritesFile.h"
#include "presets/AM_Parser.h"
#include "presets/AM_PresetFileWriter.h"
#include "presets/AM_PresetParseDelegate.h"
#include "presets/AM_PresetScanTypes.h"
#include "presets/AM_Sqlite.h"
#include "presets/AM_TagNameIndex.h"
#include "presets/AM_Tags.h"
#include "presets/AM_ZipListing.h"

#include "support/AM_SpecialFiles.h"
#include "support/AM_TestSupport.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

namespace {

namespace fs = boost::filesystem;
using AM_Test::SpecialKind;

fs::path repositoryPath(const char* relative)
{
    return fs::path(AM_TEST_DATA_DIR) / ".." / ".." / relative;
}

std::string wordsFor(SpecialKind kind)
{
    switch (kind) {
    case SpecialKind::Fifo:
        return "is a FIFO, not a regular file";
    case SpecialKind::Folder:
        return "is a folder, not a regular file";
    case SpecialKind::Socket:
        return "is a socket, not a regular file";
    case SpecialKind::Device:
        return "is a device, not a regular file";
    case SpecialKind::DanglingLink:
        return "is a symbolic link to nothing";
    case SpecialKind::Oversized:
        return "bytes, more than the";
    }
    return "?";
}

// One reader: the file name it opens, and the call, which answers what the
// reader said (empty when it has no words for a refusal).
struct Reader {
    const char* what;
    const char* fileName;
    std::function<std::string(const fs::path&)> read;
};

std::string thrownBy(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "nothing thrown";
}

TEST(SpecialFiles, EveryPresetSideReaderReturnsAtOnceWithTheReason)
{
    const fs::path tags = repositoryPath("presets/data/Drumkrake_TagList.tags");
    const fs::path mapping = repositoryPath("presets/data/Drumkrake_TagList.nksmap");
    const AM_Presets::TagNameIndex index;
    const Reader readers[] = {
        {"favourites file", "Mine.tarvo-fav",
         [](const fs::path& path) { return AM_Presets::scanFavouritesFile(path).error.value_or("no error"); }},
        {"NKS mapping", "Drumkrake_TagList.nksmap",
         [&](const fs::path& path) {
             const fs::path built = fs::path(AM_Test::makeTempDir("tagsdb")) / "Drumkrake_TagList.tagsdb";
             return thrownBy([&] { AM_Tags::createDatabase(built, tags, path); });
         }},
        {"predefined searches", "Drumkrake_TagList_PredefinedSearches.json",
         [](const fs::path& path) {
             const AM_Sqlite::Database connection(":memory:");
             return thrownBy([&] { AM_Tags::readPredefinedSearches(connection, path); });
         }},
        {"preset scan", "Scanned.z2o",
         [&](const fs::path& path) {
             AM_Presets::ScanRecord record;
             return thrownBy([&] { AM_Presets::parsePresetFile(path, index, record); });
         }},
        {"module preset list", "Listed.z2o",
         [](const fs::path& path) {
             std::string contents;
             std::string error;
             return AM_PresetFileWriter::readWholeFile(path, 1u << 20, contents, error) ? std::string("read") : error;
         }},
        // The scanners have no words: they only must not take the file.
        {"file type of a preset", "Typed.z2o",
         [](const fs::path& path) {
             return std::string(
                 AM_Parser::detectFileTypeOfFile(path, "Drumkrake", "").type == AM_Parser::kVerdictUnreadable ? ""
                                                                                                              : "taken");
         }},
        {"ZIP listing", "Set.tarvo-soundset",
         [](const fs::path& path) { return std::string(AM_ZipListing::open(path) == nullptr ? "" : "opened"); }},
        {"tag list", "Drumkrake_TagList.tags",
         [&](const fs::path& path) {
             const fs::path built = fs::path(AM_Test::makeTempDir("tagsdb")) / "Drumkrake_TagList.tagsdb";
             // A tag list that is no file builds the database without it;
             // one too large to be a tag list is refused.
             std::string said = thrownBy([&] { AM_Tags::createDatabase(built, path, mapping); });
             return said == "nothing thrown" ? "" : said;
         }},
    };
    const std::string folder = AM_Test::makeTempDir("special-presets");
    for (const Reader& reader : readers) {
        for (const SpecialKind kind : AM_Test::specialKinds()) {
            SCOPED_TRACE(std::string(reader.what) + ", " + AM_Test::specialKindName(kind));
            const AM_Test::SpecialFile special(folder + "/" + reader.fileName, kind);
            ASSERT_TRUE(special.made());
            std::string said = "no call";
            EXPECT_TRUE(AM_Test::returnsWithin(
                AM_Test::kNotBlocked, [&] { said = reader.read(special.path()); }, {special.path()}));
            const bool wordless = std::string_view(reader.what) == "file type of a preset" ||
                                  std::string_view(reader.what) == "ZIP listing" ||
                                  (std::string_view(reader.what) == "tag list" && kind != SpecialKind::Oversized);
            if (wordless)
                EXPECT_EQ(said, "");
            else
                EXPECT_NE(said.find(wordsFor(kind)), std::string::npos) << said;
        }
    }
}

} // namespace
