/*
 * Builds tags databases from description, mapping and searches files in a temporary folder and
 * reads the results back through SQLite. Most tests write their inputs, call the fixture's build()
 * and compare whole rows, so the ids, the NULLs and the column order of the tables are pinned as
 * well. To tell a rebuild from a kept file, a test stamps the database with creation 1, builds
 * again and looks whether the stamp survived. The mapping and searches readers are also run alone
 * on in-memory databases, where a report or an exception shows what was refused. The last tests
 * put the vocabulary files of the product through the same build and check the rules that tie the
 * tags and the mapping together.
 */
#include "presets/AM_Tags.h"

#include "ObjectLibrary/AM_TextUtils.h"
#include "presets/AM_TagModel.h"
#include "support/AM_TestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = boost::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;

// Every row of a query as "a|b|c", NULL as "NULL".
std::vector<std::string> rowsOf(const fs::path& database, const char* sql)
{
    // The connection lives only for this call, so no handle of the test is open on the file when
    // the next build replaces or keeps it.
    const AM_Sqlite::Database db(database.string());
    AM_Sqlite::Statement statement(db, sql);
    std::vector<std::string> rows;
    while (statement.step() == SQLITE_ROW) {
        std::string row;
        // The column count comes from the statement, so a SELECT * also fails its comparison when
        // a table gains, loses or reorders a column.
        for (int column = 0; column < sqlite3_column_count(statement.get()); ++column) {
            if (column > 0)
                row += "|";
            // NULL is asked for first because an empty text must stay distinct from it: a type row
            // without its last field ends in "Drums|", while a group without a parent shows
            // "NULL".
            row += statement.columnIsNull(column) ? "NULL" : statement.columnText(column);
        }
        rows.push_back(row);
    }
    return rows;
}

// Takes any query that gives a single number; besides counts it also serves MAX(tagID) and the
// creation value.
std::int64_t countOf(const fs::path& database, const char* sql)
{
    return AM_Sqlite::Database(database.string()).queryInt64(sql);
}

bool hasTable(const fs::path& database, const char* name)
{
    return AM_Sqlite::tableExists(AM_Sqlite::Database(database.string()), name, "table");
}

// Marks a built file, so that a later build over it can be told from keeping it.
void markCreation(const fs::path& database)
{
    AM_Sqlite::Database(database.string()).exec("UPDATE tagGlobals SET creation=1;");
}

// Gives 1 as long as the file stamped by markCreation is still in place. A file built afterwards
// holds its own creation value, which is far larger.
std::int64_t creationOf(const fs::path& database)
{
    return countOf(database, "SELECT creation FROM tagGlobals;");
}

// Returns seconds and nanoseconds, since a test puts exactly this time back later and a lost
// fraction would already count as a changed description.
timespec mtimeOf(const fs::path& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mtim;
}

// Sets access and modification time alike. A failed ASSERT in this helper ends the helper only,
// and the calling test goes on with the failure recorded.
void setMtime(const fs::path& path, timespec mtime)
{
    const timespec times[2] = {mtime, mtime};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Directory iteration has no defined order, so the names are sorted before they can be compared
// with a fixed list.
std::vector<std::string> folderEntries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Gives each test a fresh folder and the three paths a build needs, but creates no file. What a
// test writes before build() therefore decides which kind of build it gets: without a mapping file
// the result is much smaller.
class TagsBuild : public testing::Test {
protected:
    void SetUp() override
    {
        folder = AM_Test::makeTempDir("tags");
        description = folder / "Drumkrake_TagList.tags";
        mapping = folder / "Drumkrake_TagList.nksmap";
        // Derived from the description's path, so a test that picks another description has to
        // derive this path again.
        tagsDatabase = AM_Tags::tagsDatabasePath(description);
    }
    // The probe outlives the fixture object, so it is reset here even for tests that failed
    // halfway; otherwise later tests would still find their folder refused.
    void TearDown() override { AM_TagsTesting::setWritableFolderProbe(nullptr); }

    // Returns the path of the database to use. It equals tagsDatabase except where the folder is
    // not writable, so tests compare the result and do not assume it.
    fs::path build() { return AM_Tags::createDatabase(tagsDatabase, description, mapping); }

    void write(const fs::path& path, const std::string& text) { ASSERT_TRUE(AM_Test::writeFile(path.string(), text)); }

    // Copies the three fixture files under the product's file name, so that the product read from
    // the name is "Drumkrake". copy_file refuses an existing target, hence one call per folder and
    // before other writes to these names.
    void copyFixture()
    {
        for (const char* suffix : {".tags", ".nksmap", "_PredefinedSearches.json"}) {
            fs::copy_file(AM_Test::dataPath(std::string("presets/Fixture_TagList") + suffix),
                          folder / (std::string("Drumkrake_TagList") + suffix));
        }
    }

    fs::path folder;
    fs::path description;
    fs::path mapping;
    // Where the database is expected beside the description, which is not necessarily where
    // build() puts it.
    fs::path tagsDatabase;
};

// The product is the file name without its extension and without its last eight characters, the
// length of "_TagList". Those characters are not compared: "Exactly8" has just eight and leaves an
// empty name, while "Short" with five is kept whole. Only the last extension goes, so
// "a.b_TagList.tags" gives "a.b".
TEST_F(TagsBuild, PathsAndProductName)
{
    EXPECT_EQ(tagsDatabase.filename().string(), "Drumkrake_TagList.tagsdb");
    EXPECT_EQ(AM_Tags::predefinedSearchesPath("/a/b/Drumkrake_TagList.nksmap").string(),
              "/a/b/Drumkrake_TagList_PredefinedSearches.json");
    struct Case {
        const char* path;
        const char* product;
    };
    const Case cases[] = {
        {"/x/Drumkrake_TagList.tags", "Drumkrake"}, {"/x/Short.tags", "Short"}, {"/x/Exactly8.tags", ""},
        {"/x/a.b_TagList.tags", "a.b"},             {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(AM_Tags::productNameOfDescription(c.path), c.product);
    }
}

// Without a mapping file the description's content does not reach the tables: Favourites asks for
// 10 and Style lists two tags, yet only the tags 0 and 1 and the group Favourites appear. The
// group's third column is 2 here, against 0 in a build with a mapping file.
TEST_F(TagsBuild, WithoutMappingFileOnlyTheFavouritesAreMade)
{
    write(description, "Favourites: 10\nStyle:\n'\nHouse, Techno\n'\n");
    EXPECT_EQ(build(), tagsDatabase);
    for (const char* table : {"tagGlobals", "tagGroups", "tags", "NKSTypes", "NKSPreDefinedTypes", "NKSPreDefinedModes",
                              "NKSFeatureApplicationModes", "NKSCharacterModes", "NKSCategoryModes"}) {
        SCOPED_TRACE(table);
        EXPECT_TRUE(hasTable(tagsDatabase, table));
    }
    // This table is made by the searches reader, and only when a searches file exists; the nine
    // above are there in every build.
    EXPECT_FALSE(hasTable(tagsDatabase, "predefinedSearches"));
    EXPECT_THAT(rowsOf(tagsDatabase, "SELECT version, product, displaysGroups, NKSKind, NKSVersion FROM tagGlobals;"),
                ElementsAre("1|Drumkrake|1|1|0"));
    // A lower bound is enough, as the exact time is not known. It also keeps real values apart
    // from the stamp 1 that markCreation writes.
    EXPECT_GT(creationOf(tagsDatabase), 1600000000);
    EXPECT_THAT(rowsOf(tagsDatabase, "SELECT * FROM tagGroups;"), ElementsAre("0|Favourites|2|NULL|NULL"));
    EXPECT_THAT(rowsOf(tagsDatabase, "SELECT * FROM tags;"), ElementsAre("0|Junk|0|NULL", "1|Favourite 1|0|1"));
    // No temporary file is left beside it.
    EXPECT_THAT(folderEntries(folder), ElementsAre("Drumkrake_TagList.tags", "Drumkrake_TagList.tagsdb"));

    // An existing file is kept without a mapping file, even for a changed description.
    markCreation(tagsDatabase);
    // The changed text would cause a rebuild if a mapping file were there, so the surviving stamp
    // shows that the missing mapping file decides.
    write(description, "Favourites: 20\n");
    EXPECT_EQ(build(), tagsDatabase);
    EXPECT_EQ(creationOf(tagsDatabase), 1);
}

// Group ids count up through the keys and their sub-categories, and a tag's id is its group id
// times 10000 plus its place in the list. Drums is group 3, so its own tag is 30000 and Kick is
// 30001. Categories, group 1, has no tags itself, which is why no id from 10000 to 19999 appears.
TEST_F(TagsBuild, FixtureGivesTheExactRows)
{
    copyFixture();
    ASSERT_EQ(build(), tagsDatabase);
    EXPECT_THAT(rowsOf(tagsDatabase, "SELECT version, product, displaysGroups, NKSKind, NKSVersion FROM tagGlobals;"),
                ElementsAre("1|Drumkrake|1|0|0"));
    EXPECT_THAT(rowsOf(tagsDatabase, "SELECT * FROM tagGroups ORDER BY tagGroupID;"),
                ElementsAre("0|Favourites|0|NULL|NULL", "1|Categories|0|NULL|NULL", "2|Bass|0|1|Low",
                            "3|Drums|0|1|NULL", "4|Character|1|NULL|NULL", "5|Features|0|NULL|NULL"));
    EXPECT_THAT(rowsOf(tagsDatabase, "SELECT * FROM tags ORDER BY tagID;"),
                ElementsAre("0|Junk|0|NULL", "1|Favourite 1|0|1", "2|Favourite 2|0|2", "20000|Bass|2|Low",
                            "20001|Analog|2|NULL", "20002|Acoustic|2|Upright", "30000|Drums|3|NULL",
                            "30001|Kick|3|NULL", "40000|Bright|4|NULL", "40001|Dark|4|NULL", "50000|Mono|5|NULL",
                            "50001|Arp|5|NULL"));
    // The first column tells the line's keyword: 0 for Category, 1 for MonoCategory and 2 for
    // PolyCategory. The query has no ORDER BY, so the rows are compared in the order SQLite
    // returns them.
    EXPECT_THAT(rowsOf(tagsDatabase, "SELECT * FROM NKSTypes;"),
                ElementsAre("0|Bass|Analog|Bass|Analog Bass", "0|Bass|Acoustic|Bass|Upright Bass",
                            "0|Drums|Kick|Drums|Kick Drum", "0|Drums|Drums|Drums|",
                            "1|Bass|Analog|Synth Lead|Classic Mono Lead", "2|Bass|Analog|Synth Pad|Basic Pad"));
    EXPECT_THAT(rowsOf(tagsDatabase, "SELECT * FROM NKSFeatureApplicationModes;"), ElementsAre("Mono|Monophonic"));
    EXPECT_THAT(rowsOf(tagsDatabase, "SELECT * FROM NKSCharacterModes;"), ElementsAre("Bright|Synthetic"));
    EXPECT_THAT(rowsOf(tagsDatabase, "SELECT * FROM NKSCategoryModes;"), ElementsAre("Drums|Kick|Percussive"));
    EXPECT_THAT(rowsOf(tagsDatabase, "SELECT * FROM NKSPreDefinedTypes;"), ElementsAre("Drums|"));
    EXPECT_THAT(rowsOf(tagsDatabase, "SELECT * FROM NKSPreDefinedModes;"), ElementsAre("Percussive"));
    EXPECT_THAT(rowsOf(tagsDatabase, "SELECT * FROM predefinedSearches;"),
                ElementsAre("fixture.bass|Basses|#Bass:any", "fixture.kick|Kicks|#Drums:Kick"));
}

// The number of favourites is held between 2 and 98 and includes Junk, which is tag 0. So 500
// gives 98 tags with the ids 0 to 97, and 0 or a missing number gives 2.
TEST_F(TagsBuild, FavouritesCountIsClampedAndIdsFollowTheKeys)
{
    // An empty mapping file is enough for the full build; it is the file's presence that brings in
    // the description's groups.
    write(mapping, "");
    struct Case {
        const char* favourites;
        std::int64_t marks;
    };
    // The value may stand lines below its key, as the 7 does. The bare "Favourites:" is followed
    // directly by Style, so a missing value must not swallow the next key.
    const Case cases[] = {
        {"Favourites: 10\n", 10}, {"Favourites: 500\n", 98}, {"Favourites: 0\n", 2}, {"Favourites:\n", 2},
        {"Favourites: 98\n", 98}, {"Favourites:\n\n  7\n", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.favourites);
        // Each case starts without a database. Otherwise its result would also depend on the check
        // that decides whether an existing file is still current.
        fs::remove(tagsDatabase);
        write(description, std::string(c.favourites) + "Style:\n'\nHouse, Techno\n'\n");
        ASSERT_EQ(build(), tagsDatabase);
        EXPECT_EQ(countOf(tagsDatabase, "SELECT COUNT(*) FROM tags WHERE tagGroupID=0;"), c.marks);
        EXPECT_EQ(countOf(tagsDatabase, "SELECT MAX(tagID) FROM tags WHERE tagGroupID=0;"), c.marks - 1);
        EXPECT_THAT(rowsOf(tagsDatabase, "SELECT * FROM tagGroups ORDER BY tagGroupID;"),
                    ElementsAre("0|Favourites|0|NULL|NULL", "1|Style|0|NULL|NULL"));
        // Favourites end at id 97 at the latest, so the bound 10000 leaves exactly the tags of
        // Style, the group with id 1.
        EXPECT_THAT(rowsOf(tagsDatabase, "SELECT * FROM tags WHERE tagID >= 10000;"),
                    ElementsAre("10000|House|1|NULL", "10001|Techno|1|NULL"));
    }
}

// Under Categories a sub-category's own name becomes its first tag and moves the others up: Bass
// takes 20000 and Analog 20001. Under CategoriesHidden that tag is missing and Analog gets 20000,
// so the same tag has different ids under the two keys.
TEST_F(TagsBuild, HiddenCategoriesHaveNoTagOfTheirOwn)
{
    write(mapping, "");
    struct Case {
        const char* key;
        std::vector<std::string> tags;
        const char* displaysGroups;
    };
    const Case cases[] = {
        {"Categories", {"20000|Bass", "20001|Analog", "20002|Acoustic"}, "1"},
        {"CategoriesHidden", {"20000|Analog", "20001|Acoustic"}, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        fs::remove(tagsDatabase);
        write(description, std::string("Favourites: 2\n") + c.key + ":\n'\nBass: Analog, Acoustic\n'\n");
        ASSERT_EQ(build(), tagsDatabase);
        // Both keys are stored as the group "Categories", so the name does not tell them apart;
        // displaysGroups does, with 0 for the hidden form.
        EXPECT_THAT(rowsOf(tagsDatabase, "SELECT tagGroupID, name, parentID FROM tagGroups WHERE tagGroupID > 0;"),
                    ElementsAre("1|Categories|NULL", "2|Bass|1"));
        EXPECT_EQ(rowsOf(tagsDatabase, "SELECT tagID, name FROM tags WHERE tagID >= 10000;"), c.tags);
        EXPECT_THAT(rowsOf(tagsDatabase, "SELECT displaysGroups FROM tagGlobals;"), ElementsAre(c.displaysGroups));
    }
}

// Each case replaces the description of a good, stamped database by a faulty one. The build has to
// throw with a message naming the problem, and the stamped file must still be there afterwards.
TEST_F(TagsBuild, FaultyDescriptionsStopTheBuildAndKeepTheOldFile)
{
    write(mapping, "Synth\n");
    write(description, "Favourites: 4\nStyle:\n'\nHouse\n'\n");
    ASSERT_EQ(build(), tagsDatabase);
    // From here on a stamp other than 1 means that a failed build replaced the database.
    markCreation(tagsDatabase);

    struct Case {
        const char* what;
        std::string text;
        std::string message;
    };
    // The two truncated texts stop at different places, one inside a quoted list and one inside a
    // key that has no colon yet, and share one message. The garbage text is given with its length
    // of 10, because a plain literal would end at its first zero byte.
    const Case cases[] = {
        {"key twice", "Favourites: 2\nStyle:\n'\nHouse\n'\nStyle:\n'\nTechno\n'\n",
         "tag list has tag-category with same name: Style"},
        {"tag twice", "Favourites: 2\nStyle:\n'\nHouse, Techno, House\n'\n", "tag already registered: House"},
        {"sub-category twice", "Favourites: 2\nCategories:\n'\nBass: Analog,\nKick: Deep,\nBass: Sub\n'\n",
         "tag list has sub-category with same name Bass of categoryCategories"},
        {"favourites not first", "Style:\n'\nHouse\n'\nFavourites: 2\n",
         "tag list must begin with the key Favourites, not: Style"},
        {"truncated list", "Favourites: 2\nStyle:\n'\nHouse, Tech", "ends inside a key or a list"},
        {"truncated key", "Favourites: 2\nStyle:\n'\nHouse\n'\nFeat", "ends inside a key or a list"},
        {"garbage", std::string("\x7f\x45\x4c\x46\x02\x01\x00\x00\xff\xfe", 10), "holds no tag list"},
        {"empty file", "", "holds no tag list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write(description, c.text);
        try {
            build();
            // Reached only when build() returns normally. Without it a faulty description that is
            // accepted would pass unnoticed, as the message is checked in the catch block alone.
            ADD_FAILURE() << "the build succeeded";
        } catch (const std::runtime_error& error) {
            EXPECT_THAT(error.what(), HasSubstr(c.message));
        }
        // The old tags database is untouched and nothing partial is left: the
        // next start tries again.
        EXPECT_EQ(creationOf(tagsDatabase), 1);
        // The exact listing would also show a temporary file left by the interrupted build,
        // whatever its name.
        EXPECT_THAT(folderEntries(folder), ElementsAre("Drumkrake_TagList.nksmap", "Drumkrake_TagList.tags",
                                                       "Drumkrake_TagList.tagsdb"));
    }
}

// Feeds short mapping texts to the reader and checks one table and the globals for each. What is
// admitted depends on the kind and the version read so far, on the number of fields and on the
// exact spelling of the names.
TEST_F(TagsBuild, MappingLinesAreAdmittedByTheTaxonomy)
{
    struct Case {
        const char* mapping;
        const char* table;
        std::vector<std::string> rows;
        const char* globals; // NKSKind|NKSVersion
    };
    // Version 1.0 is stored as 0, while 1.5 or no version line gives 1. "Kick Drum" is taken under
    // the first and refused under the second. A Category line may lack its last field, which is
    // then stored empty, but a MonoCategory line may not. Names are compared with their case, so
    // "dark" is refused. A kind line governs the lines after it and the last one is stored: in the
    // final case Vocal is read under FX, yet the kind ends as 0.
    const Case cases[] = {
        {"Synth\nNKSVersion=1.0\nCategory,\"Drums\",\"Kick\",\"Drums\",\"Kick Drum\"", "NKSTypes",
         {"0|Drums|Kick|Drums|Kick Drum"}, "0|0"},
        {"Synth\nNKSVersion=1.5\nCategory,\"Drums\",\"Kick\",\"Drums\",\"Kick Drum\"", "NKSTypes", {}, "0|1"},
        {"Synth\nCategory,\"Drums\",\"Kick\",\"Drums\"", "NKSTypes", {"0|Drums|Kick|Drums|"}, "0|1"},
        {"Synth\nCategory,\"Drums\",\"Kick\",\"Drum\"", "NKSTypes", {}, "0|1"},
        {"Synth\nMonoCategory,\"A\",\"B\",\"Bass\",\"Synth\"\nPolyCategory,\"A\",\"B\",\"Bass\",\"Line\"",
         "NKSTypes", {"1|A|B|Bass|Synth", "2|A|B|Bass|Line"}, "0|1"},
        {"Synth\nMonoCategory,\"A\",\"B\",\"Bass\"", "NKSTypes", {}, "0|1"},
        {"Synth\nApplication,\"Mono\",\"Drums\"\nFeature,\"Mono\",\"Monophonic\"", "NKSFeatureApplicationModes",
         {"Mono|Monophonic"}, "0|1"},
        {"FX\nFeature,\"Mono\",\"Monophonic\"\nApplication,\"Master\",\"Mastering\"", "NKSFeatureApplicationModes",
         {"Master|Mastering"}, "1|1"},
        // Before any kind line the kind is effect, as tagGlobals says.
        {"Application,\"Master\",\"Mastering\"\nCategory,\"Drums\",\"Kick\",\"Drums\"", "NKSFeatureApplicationModes",
         {"Master|Mastering"}, "1|1"},
        {"Synth\nCharacter,\"Bright\",\"Bright\"\nCharacter,\"Dark\",\"dark\"", "NKSCharacterModes",
         {"Bright|Bright"}, "0|1"},
        {"Synth\nCategoryMode,\"Loop\",\"Loop\",\"Tempo-synced\"\nCategoryMode,\"Loop\",\"Tempo-synced\"",
         "NKSCategoryModes", {"Loop|Loop|Tempo-synced"}, "0|1"},
        {"Synth\nType,\"Drums\",\"Kick\"\nType,\"Drums\",\"Kick Drum\"", "NKSPreDefinedTypes", {"Drums|Kick"}, "0|1"},
        {"Synth\nMode,\"Percussive\"\nMode,\"\"\nMode,\"Drums\"", "NKSPreDefinedModes", {"Percussive"}, "0|1"},
        // Comments, blank lines, empty fields and unknown keywords are passed over.
        {"// Synth\n\r\n  Synth  \r\nMode,,\"Percussive\"\nMode, \nModes,\"Dry\"\n/Mode,\"Dry\"\nMode , \"Dry\" ",
         "NKSPreDefinedModes", {"Dry"}, "0|1"},
        {"FX\nNKSVersion=1.0\nMode,\"Vocal\"\nSynth", "NKSPreDefinedModes", {"Vocal"}, "0|0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mapping);
        // A new in-memory database for each case, so neither rows nor kind and version carry over
        // from the case before.
        const AM_Sqlite::Database db(":memory:");
        // The reader fills existing tables and updates tagGlobals, so the tables have to be made
        // first.
        AM_Tags::createTables(db, "x");
        const AM_Tags::MappingReport report = AM_Tags::readNksMapping(db, c.mapping);
        // rowsWritten counts over all mapping tables. Comparing it with the rows of one table thus
        // also proves that nothing landed in another: the Category line in an effect mapping
        // leaves the count at 1.
        EXPECT_EQ(report.rowsWritten, static_cast<std::int32_t>(c.rows.size()));
        std::vector<std::string> rows;
        // rowsOf opens a database by its path and cannot reach this in-memory one, so the rows are
        // joined here on the open connection.
        AM_Sqlite::Statement statement(db, std::string("SELECT * FROM ") + c.table + ";");
        while (statement.step() == SQLITE_ROW) {
            std::string row;
            for (int column = 0; column < sqlite3_column_count(statement.get()); ++column)
                row += (column ? "|" : "") + statement.columnText(column);
            rows.push_back(row);
        }
        EXPECT_EQ(rows, c.rows);
        AM_Sqlite::Statement globals(db, "SELECT NKSKind || '|' || NKSVersion FROM tagGlobals;");
        ASSERT_EQ(globals.step(), SQLITE_ROW);
        EXPECT_EQ(globals.columnText(0), c.globals);
    }
}

// Refused lines come back with their full text and in a fixed order, so that they can be shown to
// whoever maintains the mapping file.
TEST_F(TagsBuild, MappingReportListsTheRefusedLines)
{
    const AM_Sqlite::Database db(":memory:");
    AM_Tags::createTables(db, "x");
    const AM_Tags::MappingReport report = AM_Tags::readNksMapping(
        db, AM_Test::readFile(AM_Test::dataPath("presets/Fixture_TagList.nksmap")));
    // Agrees with the rows of FixtureGivesTheExactRows: six types and one row in each of the other
    // five mapping tables, 6 + 5 = 11.
    EXPECT_EQ(report.rowsWritten, 11);
    EXPECT_THAT(report.refusedLines, ElementsAre("Category,\"Bass\",\"Acoustic\",\"Bass\",\"Upright\"",
                                                 "Application,\"Mono\",\"Drums\"", "Mode,\"Bright\""));
}

// The file's existence decides whether the table is made, its content only what goes in. Entries
// that are incomplete or of the wrong type are errors, in contrast to mapping lines, which are
// refused one by one while reading goes on.
TEST_F(TagsBuild, PredefinedSearchesFileForms)
{
    struct Case {
        const char* what;
        const char* json; // null: no file
        std::vector<std::string> rows;
        bool table;
    };
    // The searches may be an array or an object. In an object the key is ignored and the id member
    // counts, so the entry under "k" is stored as "b". A missing or null member is an empty list,
    // not an error.
    const Case cases[] = {
        {"no file", nullptr, {}, false},
        {"array", R"({"predefinedSearches":[{"id":"a","name":"A","search":"#x"}]})", {"a|A|#x"}, true},
        {"object", R"({"predefinedSearches":{"k":{"id":"b","name":"B","search":"y"}}})", {"b|B|y"}, true},
        {"missing member", R"({"other":[]})", {}, true},
        {"null member", R"({"predefinedSearches":null})", {}, true},
    };
    const fs::path file = folder / "s_PredefinedSearches.json";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing a file that is not there is no error, so this also works for the first case.
        // Without it the null case would depend on its place in the list.
        fs::remove(file);
        if (c.json)
            write(file, c.json);
        const AM_Sqlite::Database db(":memory:");
        // No createTables call is needed before this one, as the reader makes its own table.
        AM_Tags::readPredefinedSearches(db, file);
        EXPECT_EQ(AM_Sqlite::tableExists(db, "predefinedSearches", "table"), c.table);
        // Without the table the query below could not even be prepared, and there is nothing more
        // to check.
        if (!c.table)
            continue;
        std::vector<std::string> rows;
        AM_Sqlite::Statement statement(db, "SELECT id || '|' || name || '|' || search FROM predefinedSearches;");
        while (statement.step() == SQLITE_ROW)
            rows.push_back(statement.columnText(0));
        EXPECT_EQ(rows, c.rows);
    }

    // In turn: an entry without search, an id that is a number, a text that breaks off, and a
    // value that is neither list, object nor null.
    for (const char* broken : {R"({"predefinedSearches":[{"id":"a","name":"A"}]})",
                               R"({"predefinedSearches":[{"id":1,"name":"A","search":"s"}]})",
                               R"({"predefinedSearches":[)", R"({"predefinedSearches":7})"}) {
        SCOPED_TRACE(broken);
        write(file, broken);
        const AM_Sqlite::Database db(":memory:");
        try {
            AM_Tags::readPredefinedSearches(db, file);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            // The message has to name the file, since the parser's text alone would not tell the
            // user which file to look at.
            EXPECT_THAT(error.what(), HasSubstr("predefined searches file " + file.string()));
        }
    }
}

// Only the size and the modification time of the description decide about a rebuild. Changes to
// the mapping or the searches alone leave the old database in use.
TEST_F(TagsBuild, RebuiltOnlyWhenTheDescriptionDiffersFromTheBuiltOne)
{
    copyFixture();
    ASSERT_EQ(build(), tagsDatabase);
    const timespec built = mtimeOf(description);
    const std::string text = AM_Test::readFile(description.string());

    struct Case {
        const char* what;
        std::function<void()> change;
        bool rebuilt;
    };
    // A time that differs in either direction counts, not just a newer one. Changes to the mapping
    // and the searches file are not undone between cases, which does no harm because only the
    // creation stamp is checked.
    const Case cases[] = {
        {"nothing changed", [] {}, false},
        {"only the mapping changed", [&] { write(mapping, "FX\n"); }, false},
        {"only the searches changed", [&] { fs::remove(folder / "Drumkrake_TagList_PredefinedSearches.json"); },
         false},
        {"description newer", [&] { setMtime(description, {built.tv_sec + 60, built.tv_nsec}); }, true},
        // An install that keeps the shipped, older modification time.
        {"description older", [&] { setMtime(description, {built.tv_sec - 86400, 0}); }, true},
        {"same time, other size",
         [&] {
             // Writing moves the modification time, so it is set back right after. With equal
             // times the greater size alone has to cause the rebuild.
             write(description, text + "\n// one more line\n");
             setMtime(description, built);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The order matters: writing the text changes the time, so the time is set second, and the
        // build after that brings the database up to date with this state. Only then is the stamp
        // applied, so the effect of the case's change can be seen alone.
        write(description, text);
        setMtime(description, built);
        ASSERT_EQ(build(), tagsDatabase);
        markCreation(tagsDatabase);
        c.change();
        ASSERT_EQ(build(), tagsDatabase);
        // A stamp that is gone means a rebuild, and one still at 1 means the file was kept.
        EXPECT_EQ(creationOf(tagsDatabase) != 1, c.rebuilt);
    }
}

// The product name comes from a file name and ends up in SQL, where a bare quote would close the
// text literal early. It has to arrive in the table unchanged, neither cut nor doubled.
TEST_F(TagsBuild, AQuoteInTheDescriptionNameIsStoredAsIs)
{
    description = folder / "Drum'krake_TagList.tags";
    tagsDatabase = AM_Tags::tagsDatabasePath(description);
    write(description, "Favourites: 2\n");
    write(mapping, "Synth\n");
    ASSERT_EQ(build(), tagsDatabase);
    EXPECT_THAT(rowsOf(tagsDatabase, "SELECT product FROM tagGlobals;"), ElementsAre("Drum'krake"));
    // The file attaches under a quoted path the way the scan start does it.
    const AM_Sqlite::Database main(":memory:");
    std::string quoted = tagsDatabase.string();
    // Doubles each quote and goes on two places further, behind the pair. In "Drum'krake" the
    // quote at 4 becomes a pair at 4 and 5, and the search resumes at 6; resuming at 5 would find
    // the second quote again and never end.
    for (std::size_t at = quoted.find('\''); at != std::string::npos; at = quoted.find('\'', at + 2))
        quoted.insert(at, 1, '\'');
    main.exec("ATTACH DATABASE '" + quoted + "' AS tagsDB;");
    // ATTACH creates an empty database for a path that does not exist, so only reading a row from
    // the table proves that the right file was attached.
    EXPECT_EQ(main.queryInt64("SELECT COUNT(*) FROM tagsDB.tagGlobals;"), 1);
}

// The build prefers the folder of the description and goes elsewhere only if it must write there
// and cannot. A current database beside the description is used even when that folder refuses
// writes.
TEST_F(TagsBuild, AnUnwritableFolderSendsTheBuildToTheDataFolder)
{
    copyFixture();
    // Static, so that the lambda can use it without a capture. It is assigned separately because a
    // static initialiser runs just once, while each run of the test has a new folder.
    static fs::path refused;
    refused = folder;
    AM_TagsTesting::setWritableFolderProbe([](const fs::path& candidate) { return candidate != refused; });

    const fs::path used = build();
    EXPECT_NE(used, tagsDatabase);
    EXPECT_EQ(used.filename(), tagsDatabase.filename());
    EXPECT_THAT(used.string(), HasSubstr(AM_Test::tempHome()));
    EXPECT_FALSE(fs::exists(tagsDatabase));
    // The same 12 tags as in the exact listing of the fixture, so the build in the other place is
    // complete.
    EXPECT_EQ(countOf(used, "SELECT COUNT(*) FROM tags;"), 12);

    // The copy in the data folder is kept while it is current ...
    markCreation(used);
    EXPECT_EQ(build(), used);
    EXPECT_EQ(creationOf(used), 1);
    // ... and a current file beside the description is used as it is.
    AM_TagsTesting::setWritableFolderProbe(nullptr);
    // With the folder writable again the database is made beside the description, although a
    // current copy already lies in the data folder.
    ASSERT_EQ(build(), tagsDatabase);
    markCreation(tagsDatabase);
    AM_TagsTesting::setWritableFolderProbe([](const fs::path& candidate) { return candidate != refused; });
    EXPECT_EQ(build(), tagsDatabase);
    EXPECT_EQ(creationOf(tagsDatabase), 1);
    // This copy lies outside the test's own folder and would otherwise remain in the test home.
    fs::remove(used);
}

// Being present is not enough for a file to be kept. This matters most without a mapping file,
// where an existing database is otherwise left alone whatever the description says.
TEST_F(TagsBuild, AFileThatIsNotADatabaseIsBuiltAnew)
{
    for (bool withMapping : {false, true}) {
        SCOPED_TRACE(withMapping ? "with mapping" : "without mapping");
        fs::remove(mapping);
        if (withMapping)
            write(mapping, "Synth\n");
        write(description, "Favourites: 3\n");
        write(tagsDatabase, std::string(2048, '\x01'));
        ASSERT_EQ(build(), tagsDatabase);
        // The count shows which build ran: with a mapping file the 3 favourites asked for, without
        // one the fixed two tags.
        EXPECT_EQ(countOf(tagsDatabase, "SELECT COUNT(*) FROM tags;"), withMapping ? 3 : 2);
    }
}

// The product's own vocabulary files, as the install step ships them.
class ShippedVocabulary : public testing::Test {
protected:
    // Leads from the test data folder to the product's data folder, so the tests read the real
    // files and not copies that could fall behind.
    static fs::path dataFile(const char* suffix)
    {
        return fs::path(AM_TEST_DATA_DIR) / ".." / ".." / "presets" / "data" / (std::string("Drumkrake_TagList") + suffix);
    }
};

TEST_F(ShippedVocabulary, BuildsWithEveryMappingLineAdmitted)
{
    // The output goes into a temporary folder, apart from its inputs, so that the source tree gets
    // no database.
    const fs::path built = fs::path(AM_Test::makeTempDir("shipped")) / "Drumkrake_TagList.tagsdb";
    ASSERT_EQ(AM_Tags::createDatabase(built, dataFile(".tags"), dataFile(".nksmap")), built);
    EXPECT_THAT(rowsOf(built, "SELECT product, displaysGroups, NKSKind, NKSVersion FROM tagGlobals;"),
                ElementsAre("Drumkrake|1|0|1"));

    // createDatabase returns only a path, so the mapping is read a second time into a scratch
    // database to get at the report with the refused lines.
    const AM_Sqlite::Database scratch(":memory:");
    AM_Tags::createTables(scratch, "x");
    const AM_Tags::MappingReport report =
        AM_Tags::readNksMapping(scratch, AM_Test::readFile(dataFile(".nksmap").string()));
    EXPECT_THAT(report.refusedLines, ElementsAre());
    // Sums up the six mapping tables of the built file. Equality with rowsWritten shows that the
    // build stored as many rows as the separate reading did.
    const std::int64_t stored = countOf(built, "SELECT (SELECT COUNT(*) FROM NKSTypes) + "
                                               "(SELECT COUNT(*) FROM NKSFeatureApplicationModes) + "
                                               "(SELECT COUNT(*) FROM NKSCharacterModes) + "
                                               "(SELECT COUNT(*) FROM NKSCategoryModes) + "
                                               "(SELECT COUNT(*) FROM NKSPreDefinedTypes) + "
                                               "(SELECT COUNT(*) FROM NKSPreDefinedModes);");
    EXPECT_EQ(stored, report.rowsWritten);
    // Guards against an empty or badly shortened mapping, for which the equality above and the
    // empty list of refused lines would hold just as well.
    EXPECT_GT(stored, 50);
    EXPECT_EQ(countOf(built, "SELECT COUNT(*) FROM predefinedSearches;"), 13);
}

// Loads the built database back through the model and checks rules that neither a build nor a
// table enforces. An edit of the vocabulary files that breaks one of them is first noticed here.
TEST_F(ShippedVocabulary, FollowsTheVocabularyRules)
{
    const fs::path built = fs::path(AM_Test::makeTempDir("shipped")) / "Drumkrake_TagList.tagsdb";
    ASSERT_EQ(AM_Tags::createDatabase(built, dataFile(".tags"), dataFile(".nksmap")), built);
    const AM_Sqlite::Database main(":memory:");
    // The model is loaded through a main connection that has the tags file attached under the name
    // tagsDB.
    main.exec("ATTACH DATABASE '" + built.string() + "' AS tagsDB;");
    AM_Tags::Description model;
    model.load(main);

    // The pointers refer to elements of model.groups and hold only as long as that list is not
    // changed.
    std::vector<const AM_Tags::TagGroup*> topLevel;
    for (const AM_Tags::TagGroup& group : model.groups) {
        if (!group.parent)
            topLevel.push_back(&group);
    }
    // Has to stop the test when it fails, as front() and back() below need a list that is not
    // empty.
    ASSERT_GE(topLevel.size(), 4u);
    EXPECT_EQ(topLevel.front()->name, "Favourites");
    EXPECT_EQ(topLevel.front()->tags.size(), 10u);
    EXPECT_EQ(topLevel.back()->name, "Features");
    const AM_Tags::TagGroup* character = model.findGroupByStoredName("Character");
    ASSERT_NE(character, nullptr);
    EXPECT_EQ(character->mode, 1);
    // Character tags form pairs of opposites: an even number of tags, an even first id and ids
    // without gaps put the two of a pair at an even id and the next odd one. The fixture shows it
    // with Bright 40000 and Dark 40001.
    ASSERT_EQ(character->tags.size() % 2, 0u);
    EXPECT_EQ(character->firstTagId % 2, 0);
    for (std::size_t i = 0; i < character->tags.size(); ++i)
        EXPECT_EQ(character->tags[i].id, character->firstTagId + static_cast<std::int64_t>(i));
    const AM_Tags::TagGroup* categories = model.findGroupByStoredName("Categories");
    ASSERT_NE(categories, nullptr);
    for (const char* sub : {"Kick", "Snare", "Clap", "Hi-Hat", "Cymbal", "Tom", "Percussion", "FX", "Loop", "Kit"}) {
        SCOPED_TRACE(sub);
        const AM_Tags::TagGroup* group = model.findGroupByStoredName(sub);
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->parent.value_or(-1), categories->id);
    }

    // Every mapping row names tags that exist in the vocabulary.
    ASSERT_TRUE(model.nksMapping.has_value());
    // A missing group counts as a missing tag, so the checks below report the row's name and do
    // not follow a null pointer.
    const auto tagIn = [&](const char* groupName, const std::string& tag) {
        const AM_Tags::TagGroup* group = model.findGroupByStoredName(groupName);
        return group && AM_Tags::findMappingEntry(group->tags, tag);
    };
    for (const auto& row : model.nksMapping->typeMappings) {
        SCOPED_TRACE(row.category + ":" + row.subCategory);
        const AM_Tags::TagGroup* group = model.findGroupByName(row.category);
        // Stops the test at the first unknown category, because the group is dereferenced right
        // after.
        ASSERT_NE(group, nullptr);
        EXPECT_NE(AM_Tags::findMappingEntry(group->tags, row.subCategory), nullptr);
    }
    for (const auto& row : model.nksMapping->categoryModes) {
        SCOPED_TRACE(row.category + ":" + row.subCategory);
        const AM_Tags::TagGroup* group = model.findGroupByName(row.category);
        ASSERT_NE(group, nullptr);
        EXPECT_NE(AM_Tags::findMappingEntry(group->tags, row.subCategory), nullptr);
    }
    for (const auto& row : model.nksMapping->characterModes)
        EXPECT_TRUE(tagIn("Character", row.name)) << row.name;
    for (const auto& row : model.nksMapping->featureModes)
        EXPECT_TRUE(tagIn("Features", row.name)) << row.name;
    // Every tag of every category has a type.
    for (const AM_Tags::TagGroup* group : model.subGroupsOfGroup(*categories)) {
        for (const AM_Tags::Tag& tag : group->tags) {
            // The mapping check above goes from rows to tags, this one from tags to rows. It
            // includes the tag that bears the category's own name, so each such category needs a
            // line that gives its name twice.
            const bool mapped = std::any_of(model.nksMapping->typeMappings.begin(),
                                            model.nksMapping->typeMappings.end(), [&](const auto& row) {
                                                return row.category == group->name && row.subCategory == tag.name;
                                            });
            EXPECT_TRUE(mapped) << group->name << ":" << tag.name;
        }
    }
}

} // namespace
