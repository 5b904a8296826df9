// The preset database's meta-block delegate and the single-file insertion.

#include "presets/AM_PresetParseDelegate.h"

#include "AM_PresetLibraryFixture.h"
#include "presets/AM_Tags.h"
#include "support/AM_TestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

namespace fs = boost::filesystem;
using AM_PresetTest::Library;
using AM_PresetTest::presetText;
using testing::ElementsAre;
using testing::ElementsAreArray;

// The fixture vocabulary loaded into a model and its index.
class ParseDelegate : public testing::Test {
protected:
    void SetUp() override
    {
        // The vocabulary goes into a file because a ":memory:" database belongs to one connection
        // and could not be attached by another.
        const std::string path = AM_Test::makeTempDir("delegate") + "/Fixture.tagsdb";
        {
            // The inner scope closes the writing connection before the file is attached below.
            const AM_Sqlite::Database tagsDb(path);
            AM_Tags::createTables(tagsDb, "Fixture");
            AM_Tags::readDescription(tagsDb, AM_Test::readFile(AM_Test::dataPath("presets/Fixture_TagList.tags")),
                                     "fixture");
        }
        // The path is placed in the SQL text as it is, so it must not contain a single quote. The
        // attachment has to come before load, which is given nothing but the connection.
        main.exec("ATTACH DATABASE '" + path + "' AS tagsDB;");
        model.load(main);
        // The index is built from the loaded model, so it would find no names if it came before
        // load.
        index.build(model);
    }

    // Looks the id up by name, so the expectations do not depend on how the fixture numbers its
    // tags.
    std::int64_t tag(const char* name) { return AM_PresetTest::tagId(main, name); }

    // The delegate fills the record through a reference while the parser runs. Each call starts
    // with a new record, so nothing carries over from one case to the next.
    AM_Presets::ScanRecord parse(const std::string& text)
    {
        AM_Presets::ScanRecord record;
        AM_Presets::PresetParseDelegate delegate(index, record);
        AM_Parser::parseMetaBlock(text, delegate);
        return record;
    }

    AM_Sqlite::Database main{":memory:"};
    AM_Tags::Description model;
    AM_Presets::TagNameIndex index;
};

TEST_F(ParseDelegate, FillsTextsAndTagIds)
{
    struct Case {
        const char* name;
        std::string text;
        const char* author;
        const char* use;
        const char* desc;
        const char* bank;
        std::vector<const char*> tags;
    };
    // The first text is passed raw, without the header. Tag names are compared with their case: of
    // "Shiny, dark, Dark, Bright" two ids remain. "Acoustic" and "Upright" name one tag, so its id
    // comes once. Under "Categories" a tag needs its sub-category: "Low: Analog" gives an id, a
    // bare "Analog" none.
    const Case cases[] = {
        {"no header: nothing is read", "Author:\n'Ann'\nFeatures:\n'Mono'\n", "", "", "", "", {}},
        {"the four texts, escapes removed",
         presetText("Author:\n'Ann'\nUsage:\n'live'\nDescription:\n'tab\\there'\nBank:\n'B1'\n"), "Ann", "live",
         "tab\there", "B1", {}},
        {"placeholders read as empty", presetText("Author:\n'[no Author]'\nBank:\n'[no Bank]'\n"), "", "", "", "", {}},
        {"a second author wins", presetText("Author:\n'Ann'\nAuthor:\n'Bo'\n"), "Bo", "", "", "", {}},
        {"name and alternative name of one tag give one id",
         presetText("Categories:\n'\nBass: Acoustic, Upright\n'\n"), "", "", "", "", {"Acoustic"}},
        {"a group by its alternative name", presetText("Categories:\n'\nLow: Analog\n'\n"), "", "", "", "", {"Analog"}},
        {"unknown and differently cased names are dropped, the others kept",
         presetText("Character:\n'\nShiny, dark, Dark, Bright\n'\n"), "", "", "", "", {"Dark", "Bright"}},
        {"a key that names no group", presetText("Mood:\n'\nDark\n'\n"), "", "", "", "", {}},
        {"entries before a sub-category belong to no group", presetText("Categories:\n'\nAnalog\n'\n"), "", "", "",
         "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AM_Presets::ScanRecord record = parse(c.text);
        EXPECT_EQ(record.author, c.author);
        EXPECT_EQ(record.use, c.use);
        EXPECT_EQ(record.desc, c.desc);
        EXPECT_EQ(record.bank, c.bank);
        std::vector<std::int64_t> expected;
        for (const char* name : c.tags)
            expected.push_back(tag(name));
        // Checks order and number as well, so an id given twice or in another place fails.
        EXPECT_THAT(record.tagIDs, ElementsAreArray(expected));
    }
}

TEST_F(ParseDelegate, AFavouritesKeyEndsTheFileKeepingWhatCameBefore)
{
    // The record is made here and not by parse(), which would lose it when the exception passes
    // through.
    AM_Presets::ScanRecord record;
    AM_Presets::PresetParseDelegate delegate(index, record);
    // Parsing stops at "Favourites", so the "Character" block behind it is never reached and
    // "Dark" is missing from the tags. What the delegate had already stored, the author and
    // "Mono", stays in the record.
    EXPECT_THROW(AM_Parser::parseMetaBlock(
                     presetText("Author:\n'Ann'\nFeatures:\n'\nMono\n'\nFavourites: 2\nCharacter:\n'\nDark\n'\n"),
                     delegate),
                 std::runtime_error);
    EXPECT_EQ(record.author, "Ann");
    EXPECT_THAT(record.tagIDs, ElementsAre(tag("Mono")));
}

TEST(PresetFileInsertion, InsertsAFileWithItsTagsOrNothing)
{
    Library library;
    auto database = library.open();
    AM_Presets::Database::Impl& impl = implOf(*database);
    // The scan is over before any test file is written, so the rows counted below come from
    // insertPresetFile alone.
    ASSERT_TRUE(Library::scanAndWait(*database, library));
    const AM_Sqlite::Database& db = impl.connection;
    const fs::path base = library.folder;

    struct Case {
        const char* file;
        std::string contents;
        bool inserted;
    };
    // Each file is refused for its own reason: "default.z2o" has good contents but a refused name,
    // "Empty.z2o" a good name but no bytes, and "Bad.z2o" holds the key that makes the parser
    // throw.
    const Case refused[] = {
        {"default.z2o", presetText(""), false},      {"Empty.z2o", "", false},
        {"Kit.nksf", "RIFF", false},                 {"Notes.txt", "x", false},
        {"Bad.z2o", presetText("Favourites: 1"), false},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.file);
        const fs::path file = library.write(std::string("Sub/") + c.file, c.contents);
        EXPECT_FALSE(impl.insertPresetFile(file, "Local", base, 0, false).inserted);
    }
    EXPECT_FALSE(impl.insertPresetFile(base / "Sub" / "Missing.z2o", "Local", base, 0, false).inserted);
    // A folder that only shares the base's leading characters is not below it.
    const fs::path beside = base.string() + "Old/Kick.z2o";
    // The file is really written, with contents that would be accepted below the base, so the
    // refusal comes from its place and not from a missing file.
    fs::create_directories(beside.parent_path());
    ASSERT_TRUE(AM_Test::writeFile(beside.string(), presetText("")));
    EXPECT_FALSE(impl.insertPresetFile(beside, "Local", base, 0, false).inserted);
    // A refused file must leave no row behind; the first accepted one below then gets id 1.
    EXPECT_EQ(db.queryInt64("SELECT COUNT(*) FROM main.presets;"), 0);

    const fs::path kick = library.write("Sub/Kick.z2o", presetText("Author:\n'Ann'\nFeatures:\n'\nMono, Arp\n'\n"));
    const AM_Presets::PresetInsertion first = impl.insertPresetFile(kick, "Local", base, 0, false);
    EXPECT_TRUE(first.inserted);
    EXPECT_EQ(first.presetID, 1);
    // With true the given id is used in place of a new one. The same file is stored again as 40,
    // so a path already in the table is no obstacle.
    const AM_Presets::PresetInsertion reused = impl.insertPresetFile(kick, "Local", base, 40, true);
    EXPECT_TRUE(reused.inserted);
    EXPECT_EQ(reused.presetID, 40);
    // A reused id in use: neither row nor mappings are written.
    EXPECT_FALSE(impl.insertPresetFile(kick, "Local", base, 40, true).inserted);
    // An .fxp file needs no readable meta block: the one byte "x" is enough, and its author stays
    // empty.
    const fs::path fxp = library.write("Sub/Snare.fxp", "x");
    EXPECT_TRUE(impl.insertPresetFile(fxp, "Local", base, 0, false).inserted);

    const std::string mono = std::to_string(AM_PresetTest::tagId(db, "Mono"));
    const std::string arp = std::to_string(AM_PresetTest::tagId(db, "Arp"));
    // The path column holds the root name and the folder below the base, without the file name.
    // Snare gets 41 because SQLite continues after the highest id in the table, which is 40.
    EXPECT_THAT(AM_PresetTest::rows(db, "SELECT presetID, name, format, path, author FROM main.presets "
                                        "ORDER BY presetID;"),
                ElementsAre("1|Kick|1|Local/Sub|Ann", "40|Kick|1|Local/Sub|Ann", "41|Snare|4|Local/Sub|"));
    // Two mappings for each inserted .z2o and none for the .fxp. The refused second use of id 40
    // has added nothing, or its tags would appear twice.
    EXPECT_THAT(AM_PresetTest::rows(db, "SELECT presetID, tagID FROM main.tagMap ORDER BY presetID, tagID;"),
                ElementsAre("1|" + mono, "1|" + arp, "40|" + mono, "40|" + arp));
}

} // namespace
