#include "archive/AM_FileArchiveManifest.h"

#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>
#include <nlohmann/json.hpp>
#include <zip.h>

#include <cstdint>
#include <string>
#include <vector>

namespace fs = boost::filesystem;
using AM_FileArchive::Reader;
using Texts = std::vector<std::string>;

namespace {

// A folder-form set holding only `manifest` as its config.json, loaded.
std::unique_ptr<Reader> loadManifest(const std::string& manifest)
{
    const std::string dir = AM_Test::makeTempDir("manifest");
    EXPECT_TRUE(AM_Test::writeFile(dir + "/config.json", manifest));
    auto reader = AM_FileArchive::createReader(dir);
    EXPECT_TRUE(reader->load(dir));
    return reader;
}

// The user data as one comparable text: key=value pairs in key order.
std::string describe(const Reader& reader)
{
    std::string text;
    for (const auto& [key, value] : reader.userData) {
        text += key + "=";
        if (const auto* s = boost::any_cast<std::string>(&value))
            text += "'" + *s + "'";
        else if (const auto* list = boost::any_cast<Texts>(&value)) {
            text += "[";
            for (const std::string& item : *list)
                text += item + ";";
            text += "]";
        } else if (const auto* version = boost::any_cast<std::uint32_t>(&value))
            text += "v" + std::to_string(*version);
        else if (const auto* revision = boost::any_cast<std::int32_t>(&value))
            text += "r" + std::to_string(*revision);
        else
            text += "?";
        text += " ";
    }
    return text;
}

} // namespace

struct ManifestCase {
    const char* what;
    const char* json;
    const char* expected;
};

class ManifestReading : public ::testing::TestWithParam<ManifestCase> {};

TEST_P(ManifestReading, StoresWellTypedKeysOnly)
{
    const auto reader = loadManifest(GetParam().json);
    EXPECT_EQ(describe(*reader), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ManifestReading,
    ::testing::Values(
        ManifestCase{"full", R"({"type":"tarvo-soundset","manufacturer":"tarvo","main_product":"Drumkrake",
            "sub_product":["Kit","Perc"],"min_product_version":"1.2.3","title":"Bass","author":"A",
            "copyright":"C","description":"D","revision":7,"factory_content":"yes","install_nks_content":""})",
            "author='A' copyright='C' description='D' factory_content='yes' install_nks_content='' "
            "main_product='Drumkrake' manufacturer='tarvo' min_product_version=v66051 revision=r7 "
            "sub_product=[Kit;Perc;] title='Bass' "},
        ManifestCase{"locale", R"({"type":"tarvo-locale","language":"de","revision":3,"title":"x"})",
                     "language='de' revision=r3 "},
        ManifestCase{"other type", R"({"type":"something","title":"x"})", ""},
        ManifestCase{"no type reads a sound set", R"({"title":"x","language":"de"})", "title='x' "},
        ManifestCase{"type not a string", R"({"type":1,"title":"x"})", "title='x' "},
        ManifestCase{"not an object", R"([1,2])", ""},
        ManifestCase{"not JSON", "{\"title\":", ""},
        ManifestCase{"comments are not JSON", "{\"title\":\"x\" /* c */}", ""},
        ManifestCase{"empty file", "", ""},
        ManifestCase{"sub_product string", R"({"sub_product":"Foo"})", "sub_product=[Foo;] "},
        ManifestCase{"sub_product empty array", R"({"sub_product":[]})", "sub_product=[] "},
        ManifestCase{"sub_product number", R"({"sub_product":5})", ""},
        ManifestCase{"sub_product mixed array stops the reading",
                     R"({"manufacturer":"m","main_product":"p","sub_product":["Foo",1],
                        "min_product_version":"1","title":"t","revision":1})",
                     "main_product='p' manufacturer='m' "},
        ManifestCase{"version 1", R"({"min_product_version":"1"})", "min_product_version=v65536 "},
        ManifestCase{"version trailing dot", R"({"min_product_version":"1.2."})", "min_product_version=v66048 "},
        ManifestCase{"version leading blank", R"({"min_product_version":" 1.2"})", "min_product_version=v66048 "},
        ManifestCase{"version piece read as far as its digits", R"({"min_product_version":"1.2a"})",
                     "min_product_version=v66048 "},
        ManifestCase{"version middle wraps", R"({"min_product_version":"1.300"})", "min_product_version=v76800 "},
        ManifestCase{"version four pieces", R"({"min_product_version":"1.2.3.4"})", ""},
        ManifestCase{"version empty", R"({"min_product_version":""})", ""},
        ManifestCase{"version double dot", R"({"min_product_version":"1..2"})", ""},
        ManifestCase{"version letters", R"({"min_product_version":"a.b"})", ""},
        ManifestCase{"version too large", R"({"min_product_version":"99999999999"})", ""},
        ManifestCase{"version number", R"({"min_product_version":1})", ""},
        ManifestCase{"revision float", R"({"revision":7.0})", ""},
        ManifestCase{"revision string", R"({"revision":"7"})", ""},
        ManifestCase{"revision negative", R"({"revision":-2})", "revision=r-2 "},
        ManifestCase{"revision wraps", R"({"revision":4294967297})", "revision=r1 "},
        ManifestCase{"flags need strings", R"({"factory_content":true,"install_nks_content":1})", ""},
        ManifestCase{"invalid UTF-8", "{\"title\":\"\xff\xfe\"}", ""}),
    [](const auto& info) {
        std::string name;
        for (const char* c = info.param.what; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

TEST(ManifestReadingDiagnostics, FormsLinesButNeverFailsTheLoad)
{
    const auto reader = loadManifest(R"({"sub_product":5,"min_product_version":"a","revision":1.5})");
    const auto& lines = reader->diagnostics();
    const std::string path = reader->archivePath().string();
    const auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(has("Error: config file of '" + path + "' hasn't required key 'type'."));
    EXPECT_TRUE(has("Warning: wrong type of key 'sub_product' in config file of archive " + path + "."));
    EXPECT_TRUE(has("Error: config file of " + path + " key 'min_product_version' value 'a' creates exception: 'stoi'."));
    EXPECT_TRUE(has("Error: config file of " + path + " key 'revision' is not of type integer."));
    EXPECT_TRUE(has("Warning: " + path + " missed key 'title' in config file."));
}

TEST(ManifestLookup, OnlyTheTopLevelConfigOfAZipCounts)
{
    const std::string dir = AM_Test::makeTempDir("manifestzip");
    const std::string manifest = R"({"type":"tarvo-soundset","title":"Inner"})";
    for (const char* name : {"MySet/config.json", "config.json"}) {
        SCOPED_TRACE(name);
        const std::string path = dir + "/set.tarvo-soundset";
        fs::remove(path);
        int error = 0;
        zip_t* archive = zip_open(path.c_str(), ZIP_CREATE, &error);
        ASSERT_NE(archive, nullptr);
        zip_file_add(archive, name, zip_source_buffer(archive, manifest.data(), manifest.size(), 0), 0);
        ASSERT_EQ(zip_close(archive), 0);
        auto reader = AM_FileArchive::createReader(path);
        ASSERT_TRUE(reader->load(path));
        EXPECT_EQ(AM_FileArchive::archiveTitle(*reader),
                  std::string(name) == "config.json" ? "Inner" : "set.tarvo-soundset");
    }
}

TEST(ManifestHelpers, ReceiptFirstElementAndLayout)
{
    const auto receipt = AM_FileArchive::receiptPath("tarvo", "Drumkrake", "Bass Set");
    ASSERT_TRUE(receipt);
    EXPECT_EQ(receipt->filename().string(), "Bass Set.json");
    EXPECT_EQ(receipt->parent_path().filename().string(), "Receipts");
    EXPECT_TRUE(fs::is_directory(receipt->parent_path()));
    EXPECT_FALSE(AM_FileArchive::receiptPath("tarvo", "Drumkrake", "../../evil"));
    EXPECT_FALSE(AM_FileArchive::receiptPath("tarvo", "Drumkrake", ""));

    EXPECT_EQ(AM_FileArchive::firstPathElement("Presets/Bank/a.z2o"), "Presets");
    EXPECT_EQ(AM_FileArchive::firstPathElement("/abs/x"), "/");
    EXPECT_EQ(AM_FileArchive::firstPathElement(""), "");

    const auto& layout = AM_FileArchive::archiveLayoutTable();
    ASSERT_EQ(layout.size(), 7u);
    EXPECT_EQ(layout.front().folderName, "Presets");
    EXPECT_EQ(layout.back().folderName, "Tunefiles");
}

TEST(ManifestHelpers, TitleFallsBackToTheArchiveFileName)
{
    const std::string dir = AM_Test::makeTempDir("Sets");
    const std::string path = dir + "/Bass.zip";
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE, &error);
    ASSERT_NE(archive, nullptr);
    zip_dir_add(archive, "Presets", 0);
    ASSERT_EQ(zip_close(archive), 0);
    auto reader = AM_FileArchive::createReader(path);
    ASSERT_TRUE(reader->load(path));
    EXPECT_EQ(AM_FileArchive::archiveTitle(*reader), "Bass.zip");
}

struct KeyCheckCase {
    const char* json;
    bool required;
    const char* expected; // expected text, or null
    const char* problem;  // the one problem line, or ""
    const char* note;     // the one manifest line, or ""
};

TEST(ManifestKeyCheck, AddsOneProblemOrOneNote)
{
    const KeyCheckCase cases[] = {
        {R"({})", true, nullptr, "config: missing key 'title'.", ""},
        {R"([])", true, nullptr, "config: missing key 'title'.", ""},
        {R"({})", false, nullptr, "", "config: key 'title' not set."},
        {R"({"title":""})", true, nullptr, "", "config: key 'title' has value ''."},
        {R"({"title":"A"})", true, "A", "", "config: key 'title' has value 'A'."},
        {R"({"title":"A"})", true, "a", "config: key 'title' has value 'A' but requried value is 'a'.", ""},
        {R"({"title":3})", false, nullptr, "config: key 'title' is not of type string.", ""},
    };
    for (const KeyCheckCase& c : cases) {
        SCOPED_TRACE(c.json);
        AM_FileArchive::VerifyResult result;
        std::optional<std::string> expected;
        if (c.expected)
            expected = c.expected;
        AM_FileArchive::checkManifestStringKey(nlohmann::json::parse(c.json), "title", result, c.required, expected);
        EXPECT_EQ(result.problems, *c.problem ? Texts{c.problem} : Texts{});
        EXPECT_EQ(result.manifestLines, *c.note ? Texts{c.note} : Texts{});
    }
}
