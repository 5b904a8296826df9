/*
 * Builds small sound set archives in temporary folders and checks which of them are accepted for a
 * given product identity. Manifest text is assembled as a JSON string, packed with libzip into a
 * ZIP file, then read back through the reader that the acceptance code itself uses. Two tests are
 * tables whose rows pair an archive with the expected verdict, and the trace names the row that
 * fails. The last test hands over several paths at once and checks the description as well as the
 * verdict.
 */
#include "archive/AM_FileArchiveAcceptance.h"

#include "AM_ArchiveJobHelpers.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>
#include <zip.h>

#include <sys/stat.h>

namespace fs = boost::filesystem;
using AM_FileArchive::ProductIdentity;
using namespace AM_ArchiveJobTest;

namespace {

// Packs a version into one integer that compares in version order while minor and patch stay below
// 256: 1.2.0 gives 65536 + 512 = 66048, and 1.2.1 gives 66049.
constexpr std::uint32_t version(std::uint32_t major, std::uint32_t minor, std::uint32_t patch)
{
    return major << 16 | minor << 8 | patch;
}

// The sub-products are pasted in as raw JSON, so the caller brings the quotes or brackets, while
// the other two values are quoted here. An empty argument leaves its key out, which is how the
// rows with a missing key are made.
std::string manifestOf(const std::string& mainProduct, const std::string& subProducts,
                       const std::string& minimum = "")
{
    // The type is written unconditionally, so each optional part can start with its own comma.
    std::string text = "{\"type\": \"tarvo-soundset\"";
    if (!mainProduct.empty())
        text += ", \"main_product\": \"" + mainProduct + "\"";
    if (!subProducts.empty())
        text += ", \"sub_product\": " + subProducts;
    if (!minimum.empty())
        text += ", \"min_product_version\": \"" + minimum + "\"";
    return text + "}";
}

// Writes a ZIP file of `entries` (name -> content; "@" in front of the
// content makes the entry a link to that target).
void writeZip(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& entries)
{
    if (entries.empty()) {
        // libzip writes no file for an empty archive: the end record alone.
        ASSERT_TRUE(AM_Test::writeFile(path.string(), std::string("PK\x05\x06", 4) + std::string(18, '\0')));
        return;
    }
    int error = 0;
    // Truncating matters when the path exists already: without it the new entries would join the
    // old ones.
    zip* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    // libzip reads the bytes at zip_close: they stay here until then.
    std::vector<std::string> contents;
    // Without the reservation a growing vector would move its strings, and a short string keeps
    // its bytes inside the object, so pointers already given to libzip would dangle.
    contents.reserve(entries.size());
    for (const auto& [name, content] : entries) {
        const bool link = !content.empty() && content.front() == '@';
        const std::string& bytes = contents.emplace_back(link ? content.substr(1) : content);
        // The last argument, 0, leaves the buffer with `contents`; libzip must not free it.
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0) << name;
        // The Unix mode sits in the upper 16 bits of the external attributes. With the link type
        // set there, the entry's content is read as the link's target.
        if (link)
            zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
    }
    ASSERT_EQ(zip_close(archive), 0);
}

// A missing reader, a failed load and an incompatible product all give false, so an expected
// rejection does not tell which stage refused.
bool accepts(const ProductIdentity& identity, const fs::path& path)
{
    std::unique_ptr<AM_FileArchive::Reader> reader = AM_FileArchive::createReader(path);
    return reader && reader->load(path) && AM_FileArchive::productCompatible(identity, *reader);
}

} // namespace

TEST(ProductCompatible, ManifestsAgainstIdentities)
{
    const ProductIdentity drumkrake{"Drumkrake", "Drumkrake", version(1, 2, 0)};
    // The family identity takes "Fenko2" sets when the sub-product list holds exactly that one
    // name; sets with its own main product follow the ordinary rule. The minimum "3" is above its
    // 2.0.0 and still rejects.
    const ProductIdentity family{"FenkoXT", "FenkoXT", version(2, 0, 0)};
    struct Case {
        const char* what;
        ProductIdentity identity;
        std::string manifest;
        bool accepted;
    };
    const Case cases[] = {
        {"exact mode with the product listed", drumkrake, manifestOf("Drumkrake", "[\"Other\", \"Drumkrake\"]"), true},
        {"a single sub_product text", drumkrake, manifestOf("Drumkrake", "\"Drumkrake\""), true},
        {"exact mode is case-sensitive", drumkrake, manifestOf("Drumkrake", "[\"drumkrake\"]"), false},
        {"missing sub_product", drumkrake, manifestOf("Drumkrake", ""), false},
        {"another main product", drumkrake, manifestOf("Fenko2", "[\"Drumkrake\"]"), false},
        {"version equal to the minimum", drumkrake, manifestOf("Drumkrake", "[\"Drumkrake\"]", "1.2"), true},
        {"version one below the minimum", drumkrake, manifestOf("Drumkrake", "[\"Drumkrake\"]", "1.2.1"), false},
        {"family: exactly Fenko2", family, manifestOf("Fenko2", "[\"Fenko2\"]"), true},
        {"family: Fenko2 and another", family, manifestOf("Fenko2", "[\"Fenko2\", \"FenkoXT\"]"), false},
        {"family: not Fenko2", family, manifestOf("Fenko2", "[\"FenkoXT\"]"), false},
        {"family plug-in's own sets in exact mode", family, manifestOf("FenkoXT", "[\"FenkoXT\"]"), true},
        {"family plug-in's own sets need its product", family, manifestOf("FenkoXT", "[\"Fenko2\"]"), false},
        {"family minimum version still applies", family, manifestOf("Fenko2", "[\"Fenko2\"]", "3"), false},
        {"Fenko2 sets only on the family plug-in", drumkrake, manifestOf("Fenko2", "[\"Fenko2\"]"), false},
    };
    const fs::path dir = AM_Test::makeTempDir("compatible");
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The counter gives each row a file of its own: Set0, Set1 and so on.
        const fs::path path = dir / ("Set" + std::to_string(number++) + ".tarvo-soundset");
        writeZip(path, {{"config.json", c.manifest}, {"Presets/a.z2o", "x"}});
        EXPECT_EQ(accepts(c.identity, path), c.accepted);
    }
}

TEST(ProductCompatible, PreviewsArchivesByNameAndWholeFirstElements)
{
    const ProductIdentity identity{"Drumkrake", "Drumkrake", version(1, 0, 0)};
    struct Case {
        const char* what;
        std::string fileName;
        std::vector<std::pair<std::string, std::string>> entries;
        bool accepted;
    };
    // The rows vary one thing at a time against the first. ".previewsX/a" begins with the text
    // ".previews" but its first path element differs, so it is rejected, while an archive without
    // entries has nothing outside the folder and passes.
    const Case cases[] = {
        {"good", "Drumkrake_NKS_Previews.zip", {{".previews/", ""}, {".previews/a.ogg", "o"}}, true},
        {"no entries", "Drumkrake_NKS_Previews.zip", {}, true},
        {"a text prefix is not the element", "Drumkrake_NKS_Previews.zip", {{".previewsX/a", "o"}}, false},
        {"an escaping name", "Drumkrake_NKS_Previews.zip", {{".previews/../x", "o"}}, false},
        {"an absolute name", "Drumkrake_NKS_Previews.zip", {{"/.previews/a", "o"}}, false},
        {"a link", "Drumkrake_NKS_Previews.zip", {{".previews/a.ogg", "@/etc/passwd"}}, false},
        {"an entry outside", "Drumkrake_NKS_Previews.zip", {{".previews/a.ogg", "o"}, {"b.ogg", "o"}}, false},
        {"another product's name", "Boomer_NKS_Previews.zip", {{".previews/a.ogg", "o"}}, false},
        {"the suffix alone", "_NKS_Previews.zip", {{".previews/a.ogg", "o"}}, false},
        {"a sound set without main_product", "Drumkrake_NKS_Previews.tarvo-soundset", {{".previews/a", "o"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Most rows share one file name, because the name is part of what is judged, so the folder
        // is requested anew for each.
        const fs::path dir = AM_Test::makeTempDir("previews");
        writeZip(dir / c.fileName, c.entries);
        EXPECT_EQ(accepts(identity, dir / c.fileName), c.accepted);
    }
}

TEST(CheckArchives, StopsAtTheFirstRejectionAndDescribesTheLastOneOpened)
{
    const ProductIdentity identity{"Drumkrake", "Drumkrake", version(1, 0, 0)};
    const fs::path dir = AM_Test::makeTempDir("check");
    // Neither this folder nor the archive of the same name has a title, so the description has to
    // come from the path: "Big Drums" without its extension.
    writeTree(dir / "Big Drums", {{"config.json", manifestOf("Drumkrake", "[\"Drumkrake\"]")}});
    writeZip(dir / "Big Drums.tarvo-soundset", {{"config.json", manifestOf("Drumkrake", "[\"Drumkrake\"]")}});
    writeZip(dir / "Titled.tarvo-soundset",
             {{"config.json", "{\"main_product\": \"Boomer\", \"sub_product\": [\"Boomer\"], \"title\": \"Bass\"}"}});

    // An empty list has nothing to reject and nothing to describe.
    AM_FileArchive::ArchiveCheck check = AM_FileArchive::checkArchives({}, identity);
    EXPECT_TRUE(check.accepted);
    EXPECT_EQ(check.description, "");

    check = AM_FileArchive::checkArchives({dir / "Big Drums.tarvo-soundset"}, identity);
    EXPECT_TRUE(check.accepted);
    EXPECT_EQ(check.description, "Big Drums");
    // The trailing slash must not end up as an empty or dotted description.
    check = AM_FileArchive::checkArchives({dir / "Big Drums/"}, identity);
    EXPECT_TRUE(check.accepted);
    EXPECT_EQ(check.description, "Big Drums");

    // The second path is rejected. Had the loop gone on to the third, the description would be
    // "Big Drums" instead of "Bass".
    check = AM_FileArchive::checkArchives({dir / "Big Drums.tarvo-soundset", dir / "Titled.tarvo-soundset",
                                           dir / "Big Drums"},
                                          identity);
    EXPECT_FALSE(check.accepted);
    EXPECT_EQ(check.description, "Bass"); // rejected, but described

    check = AM_FileArchive::checkArchives({dir / "Big Drums", dir / "none.txt"}, identity);
    EXPECT_FALSE(check.accepted);
    EXPECT_EQ(check.description, "Big Drums"); // the last path opened
}
