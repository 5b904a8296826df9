// Favourites files: the byte-exact export, the import rules with their error
// texts, an import into a second database, and an export that fails without
// touching the file it would replace.

#include "AM_PresetLibraryFixture.h"

#include "presets/AM_FavouritesFile.h"
#include "presets/AM_PresetFileWriter.h"
#include "support/AM_TestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

namespace fs = boost::filesystem;
using AM_Presets::Database;
using AM_PresetTest::Library;
using AM_PresetTest::presetText;
using AM_PresetTest::rows;
using testing::ElementsAre;
using testing::IsEmpty;

// The fixture's "Favourites" group has three marks: junk (0), 1 and 2.
class FavouritesFiles : public testing::Test {
protected:
    // The presets must be on disk before the scan, which fills the database that the tests query.
    // A failed ASSERT here keeps the test body from running.
    void SetUp() override
    {
        writePresets(library);
        database = library.open(library.databaseFile, {{"/Local", library.folder}});
        ASSERT_TRUE(Library::scanAndWait(*database, library));
        dir = AM_Test::makeTempDir("favfiles");
    }
    // Takes the library as a parameter so that a second one can be filled with identical presets.
    // The quotes and the é in one name exercise JSON escaping, and Pad.fxp shows that a preset
    // without patch text can be marked too.
    static void writePresets(Library& into)
    {
        into.write("Kick.z2o", presetText("Author:\n'Ann'\n"));
        into.write("Snare.z2o", presetText("Author:\n'Bo'\n"));
        into.write("Sub/Ton \"é\".z2o", presetText("Author:\n'Cy'\n"));
        into.write("Sub/Pad.fxp", "not a patch");
    }
    // Looks up by name without folder or extension, which works because the names in writePresets
    // are unique.
    static std::int64_t idOf(Database& on, const std::string& name)
    {
        return implOf(on).connection.queryInt64(("SELECT presetID FROM main.presets WHERE name='" + name + "';").c_str());
    }
    // Gives one "name|mark" string per marked preset, sorted by name, for example "Kick|1". A
    // mark's index is stored directly as its tagID, and the limit keeps other tags out.
    static std::vector<std::string> marks(Database& on)
    {
        return rows(implOf(on).connection, "SELECT p.name, m.tagID FROM main.tagMap m JOIN main.presets p "
                                          "ON p.presetID = m.presetID WHERE m.tagID < 10000 ORDER BY p.name;");
    }
    // A preset holds one of these marks at a time, so a new index replaces the old one, and -1
    // removes the mark.
    void mark(const std::string& name, std::int32_t index)
    {
        ASSERT_TRUE(implOf(*database).setPresetTagInRange(idOf(*database, name), index));
    }
    // Each call writes the same path, so a later export replaces an earlier one. Without onlyMark
    // the junk mark is left out. The check is an EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    std::string exportFile(std::optional<std::int32_t> onlyMark = std::nullopt)
    {
        const std::string path = dir + "/out.tarvo-fav";
        const auto result = implOf(*database).exportFavourites(path, "tarvo", "Drumkrake", "Drumkrake", onlyMark);
        EXPECT_TRUE(result) << result.error.value_or("");
        return path;
    }

    // Declared before database, so it is destroyed after it and outlives the Database opened on
    // its folder.
    Library library;
    std::unique_ptr<Database> database;
    std::string dir;
};

TEST_F(FavouritesFiles, ExportWritesSortedKeysIndentedByFour)
{
    // The marking order deliberately differs from the expected one: Kick is marked first but
    // listed last, behind the two presets in Sub.
    mark("Kick", 1);
    mark("Ton \"é\"", 1);
    mark("Pad", 1);
    mark("Snare", 0); // junk is not exported by default
    const std::string path = exportFile();
    // Members in key order; the presets of a mark in the order of the list query.
    const std::string expected = R"({
    "file_type": "favourites",
    "main_product": "Drumkrake",
    "manufacturer": "tarvo",
    "sub_product": "Drumkrake",
    "tag-category-fav": {
        "Favourite 1": [
            {
                "db_path": "/Local/Sub",
                "extension": ".z2o",
                "name": "Ton \"é\""
            },
            {
                "db_path": "/Local/Sub",
                "extension": ".fxp",
                "name": "Pad"
            },
            {
                "db_path": "/Local",
                "extension": ".z2o",
                "name": "Kick"
            }
        ],
        "Favourite 2": []
    }
})";
    // The comparison is byte-exact: the text ends at the closing brace without a line break, é
    // stays unescaped, and Favourite 2 appears as an empty array although nothing carries it.
    EXPECT_EQ(AM_Test::readFile(path), expected);

    // One mark alone, the junk mark included when asked for.
    exportFile(0);
    // Still the same path, which exportFile(0) has just overwritten. Reporting only mark 0 shows
    // that single-mark exports leave out the members of the other marks.
    const auto junkOnly = AM_Presets::scanFavouritesFile(path);
    EXPECT_FALSE(junkOnly.error.has_value());
    EXPECT_EQ(junkOnly.marks, (std::vector<std::int32_t>{0}));
    EXPECT_NE(AM_Test::readFile(path).find("\"name\": \"Snare\""), std::string::npos);
}

// A failed export used to truncate the old file and leave half-written
// JSON; now it is reported and the old file stays as it was.
TEST_F(FavouritesFiles, FailedExportLeavesTheOldFile)
{
    const std::string path = dir + "/keep.tarvo-fav";
    ASSERT_TRUE(AM_Test::writeFile(path, "old contents"));
    // Half of the text is written, then the disk is full.
    AM_PresetFileWriterTesting::setFaultHook([](AM_PresetFileWriter::Stage stage) {
        // Only the Write stage fails; for other stages the hook returns false.
        return stage == AM_PresetFileWriter::Stage::Write;
    });
    const auto result = implOf(*database).exportFavourites(path, "tarvo", "Drumkrake", "Drumkrake");
    // The hook stays set until it is cleared, so this comes before the ASSERT, whose early return
    // would otherwise leave it active for later exports.
    AM_PresetFileWriterTesting::setFaultHook(nullptr);
    ASSERT_FALSE(result);
    // rfind with position 0 can match only at the start, so this tests a prefix. The reason after
    // the dash is left open.
    EXPECT_EQ(result.error->rfind("Error writing favourites file " + path + " - ", 0), 0u) << *result.error;
    EXPECT_EQ(AM_Test::readFile(path), "old contents");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1); // no temporary left

    // One target folder is missing, and the marks 3 and -1 lie outside 0 to 2. In each case the
    // export has to fail without creating a file.
    const struct {
        std::string path;
        std::optional<std::int32_t> mark;
    } refused[] = {{dir + "/missing/out.tarvo-fav", std::nullopt}, {dir + "/x.tarvo-fav", 3}, {dir + "/y", -1}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.path);
        EXPECT_FALSE(implOf(*database).exportFavourites(c.path, "tarvo", "Drumkrake", "Drumkrake", c.mark));
        EXPECT_FALSE(fs::exists(c.path));
    }
}

TEST_F(FavouritesFiles, ImportIntoASecondDatabase)
{
    mark("Kick", 1);
    mark("Snare", 0);
    mark("Pad", 2);
    std::string text = AM_Test::readFile(exportFile());
    // Only favourites are exported; add the junk member by hand, with a name
    // in other letter case (matched without case) and one unknown preset.
    const std::string junk = R"("Junk": [{"db_path": "/Local", "extension": ".z2o", "name": "SNARE"},
                                         {"db_path": "/Local", "extension": ".z2o", "name": "Gone"}],)";
    // Goes in front of the first mark; the comma that ends the inserted text keeps the JSON valid.
    text.insert(text.find("\"Favourite 1\""), junk);
    const std::string path = dir + "/all.tarvo-fav";
    ASSERT_TRUE(AM_Test::writeFile(path, text));

    // The second library has its own folder but is opened under the same name, /Local. The file
    // stores that name and not a real path, so its entries match here as well.
    Library second;
    writePresets(second);
    auto other = second.open(second.databaseFile, {{"/Local", second.folder}});
    ASSERT_TRUE(Library::scanAndWait(*other, second));
    const auto result = implOf(*other).importFavourites(path, "tarvo", "Drumkrake", "Drumkrake");
    EXPECT_FALSE(result.error.has_value()) << *result.error;
    EXPECT_EQ(result.marks, (std::vector<std::int32_t>{0, 1, 2}));
    // SNARE has found Snare, and the unknown Gone was passed over without an error.
    EXPECT_THAT(marks(*other), ElementsAre("Kick|1", "Pad|2", "Snare|0"));
}

TEST_F(FavouritesFiles, ImportOneMarkIntoAnother)
{
    mark("Kick", 1);
    mark("Snare", 1);
    mark("Pad", 1);
    // At this point the three presets carry mark 1. The changes below leave Kick on 0, Pad on 1
    // and Snare on 2 when the import runs.
    const std::string path = exportFile(1);
    mark("Kick", 0);  // replaced by the import
    mark("Snare", 2); // already carries the target: not written
    const auto counter = [this] { return implOf(*database).connection.queryInt64("SELECT dbcc FROM main.globals;"); };
    const std::int64_t before = counter();
    // The last two arguments are the mark to read from the file and the mark to give its presets
    // here.
    const auto result = implOf(*database).importFavourites(path, "tarvo", "Drumkrake", "Drumkrake", 1, 2);
    EXPECT_FALSE(result.error.has_value());
    // The result names the mark read from the file, 1, and not the target 2.
    EXPECT_EQ(result.marks, (std::vector<std::int32_t>{1}));
    EXPECT_THAT(marks(*database), ElementsAre("Kick|2", "Pad|2", "Snare|2"));
    // Kick and Pad are written, one count each; Snare already had mark 2 and adds none.
    EXPECT_EQ(counter(), before + 2);

    // A mark the file has no member for is not reported.
    EXPECT_THAT(implOf(*database).importFavourites(path, "tarvo", "Drumkrake", "Drumkrake", 2).marks, IsEmpty());
}

TEST_F(FavouritesFiles, ImportRefusesOtherProductsAndBrokenFiles)
{
    mark("Kick", 1);
    const std::string good = AM_Test::readFile(exportFile());
    // Clears the mark after the export, so that a mark found later can only come from a refused
    // import.
    mark("Kick", -1);
    // Replaces the first occurrence. If from is not found, replace throws out_of_range, so a
    // changed export layout shows up at once and no case silently tests the good file.
    const auto variant = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const struct {
        const char* name;
        std::string text;
        std::string error; // for read errors only the prefix
    } cases[] = {
        {"manufacturer", variant("\"tarvo\"", "\"other\""), "manufacturer is other, but expected tarvo."},
        {"main product", variant("\"main_product\": \"Drumkrake\"", "\"main_product\": \"Skerl\""),
         "main product is Skerl, but expected Drumkrake."},
        {"sub product", variant("\"sub_product\": \"Drumkrake\"", "\"sub_product\": \"Osc\""),
         "sub product is Osc, but expected Drumkrake."},
        {"number", variant("\"tarvo\"", "7"), "Error reading favourites file "},
        {"missing key", variant("\"manufacturer\": \"tarvo\",", ""), "Error reading favourites file "},
        {"truncated", good.substr(0, good.size() / 2), "Error reading favourites file "},
        {"bad element", variant("\"name\": \"Kick\"", "\"name\": 3"), "Error reading favourites file "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/case.tarvo-fav";
        ASSERT_TRUE(AM_Test::writeFile(path, c.text));
        const auto result = implOf(*database).importFavourites(path, "tarvo", "Drumkrake", "Drumkrake");
        ASSERT_TRUE(result.error.has_value());
        EXPECT_EQ(result.error->rfind(c.error, 0), 0u) << *result.error;
        EXPECT_THAT(result.marks, IsEmpty());
        // Refusal is all or nothing: even an error inside a preset entry leaves no mark behind.
        EXPECT_THAT(marks(*database), IsEmpty());
    }
    // Opening a FIFO for reading would wait for a writer, so the import has to refuse it, with the
    // same kind of message as for a missing file.
    ASSERT_EQ(::mkfifo((dir + "/pipe").c_str(), 0600), 0);
    for (const std::string& path : {dir + "/none", dir + "/pipe"}) {
        SCOPED_TRACE(path);
        const auto refused = implOf(*database).importFavourites(path, "tarvo", "Drumkrake", "Drumkrake");
        ASSERT_TRUE(refused.error.has_value());
        EXPECT_EQ(refused.error->rfind("Error reading favourites file " + path + " - ", 0), 0u) << *refused.error;
    }
}

} // namespace
