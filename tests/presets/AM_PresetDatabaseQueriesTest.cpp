// Preset queries: list entries with their fields and sort order, bound
// condition values, single-preset reads, meta-data and tag updates with the
// category limit, failures reported to the caller, the change counter, the
// search paths, and queries of the main thread while a scan runs.

#include "AM_PresetLibraryFixture.h"

#include "presets/AM_PresetQueryBuilders.h"
#include "support/AM_TestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

namespace {

namespace fs = boost::filesystem;
using AM_Presets::AddTagResult;
using AM_Presets::Database;
using AM_Presets::PresetList;
using AM_PresetTest::Library;
using AM_PresetTest::presetText;
using AM_PresetTest::rows;
using AM_SqliteTesting::Operation;
using testing::ElementsAre;
using testing::IsEmpty;

// Twelve category tags in two sub-groups (each group's own tag included).
constexpr char kVocabulary[] = "Favourites: 3\n\nCategories:\n'\nBass: B1, B2, B3, B4, B5,\nDrums: D1, D2, D3, D4, D5,\n'"
                               "\n\nCharacter:\n'\nBright, Dark\n'\n";

// Each test gets a freshly scanned library of five presets: three .z2o, one .fxp and one
// .aupreset, with Alpha in the root and the other four in Sub. The counts and orders expected
// below follow from this set, so a file added here changes several tests.
class PresetQueries : public testing::Test {
protected:
    void SetUp() override
    {
        // The vocabulary goes to disk before the scan, since the tests look up its tag names in
        // the database afterwards.
        ASSERT_TRUE(AM_Test::writeFile(library.tagDescription.string(), kVocabulary));
        library.write("Alpha.z2o", presetText("Author:\n'Foo'\nBank:\n'Set'\n"));
        library.write("Sub/beta.fxp", "fxp");
        // Author "foo" against Alpha's "Foo", and name "bass" against "Bass" below, differ in case
        // alone. They show which queries compare exactly and which ignore case.
        library.write("Sub/bass.z2o", presetText("Author:\n'foo'\n"));
        library.write("Sub/Bass.aupreset", "au");
        // The author holds a quote and the LIKE wildcards % and _, which would break or widen a
        // query that pasted the value into its text.
        library.write("Sub/O.z2o", presetText("Author:\n'O\\'Brien %_'\n"));
        // The pair maps the folder on disk to the root "/Local", so the presets in Sub are stored
        // with the path "/Local/Sub".
        database = library.open(library.databaseFile, {{"/Local", library.folder}});
        ASSERT_TRUE(Library::scanAndWait(*database, library));
    }
    Database::Impl& impl() { return implOf(*database); }
    const AM_Sqlite::Database& db() { return impl().connection; }
    // Reads the stored counter with SQL. Tests compare two readings, because the scan in SetUp may
    // leave it at any value.
    std::int64_t counter() { return db().queryInt64("SELECT dbcc FROM main.globals;"); }
    // The format is a number as stored: 1 for .z2o, 4 for .fxp. The name goes into the SQL text as
    // it is, so it must hold no single quote.
    std::int64_t idOf(const std::string& name, int format = 1)
    {
        return db().queryInt64(
            ("SELECT presetID FROM main.presets WHERE name='" + name + "' AND format=" + std::to_string(format) + ";")
                .c_str());
    }
    std::int64_t tag(const char* name) { return AM_PresetTest::tagId(db(), name); }
    static std::vector<std::string> names(const PresetList& list)
    {
        std::vector<std::string> result;
        for (const auto& entry : list)
            result.push_back(entry->name);
        return result;
    }

    // Declared before the database, so it is destroyed after it: the connection is closed while
    // the library object still exists.
    Library library;
    std::unique_ptr<Database> database;
};

TEST_F(PresetQueries, ListEntriesCarryTheirRowAndSortByNameWithoutCase)
{
    // Two marks on one preset, inserted directly. The list query yields a row for each mark, so
    // Alpha comes out twice.
    db().exec("INSERT INTO main.tagMap VALUES(" + std::to_string(idOf("Alpha")) + ", 0), (" +
              std::to_string(idOf("Alpha")) + ", 2);");
    ASSERT_NE(impl().insertPresetRow("Zed", 5, "/Elsewhere", 1, "", "", "", ""), -1);
    const PresetList list =
        database->queryPresetList(AM_Presets::buildPresetListQuery("", true, std::nullopt),
                                  &Database::compareNamesIgnoringCase);
    // Five scanned presets, the inserted Zed and Alpha's second row make seven.
    ASSERT_EQ(list.size(), 7u);
    // Names equal without case may come in either order (the sort is not stable).
    EXPECT_EQ(list[0]->name, "Alpha");
    EXPECT_EQ(list[1]->name, "Alpha"); // junk and favourite mark: listed twice
    EXPECT_EQ((std::set<std::string>{list[2]->name, list[3]->name}), (std::set<std::string>{"bass", "Bass"}));
    const std::vector<std::string> sorted = names(list);
    // A sort by character codes would put "O" and "Zed" before "beta", as capitals come first.
    // This order shows that case is ignored.
    EXPECT_THAT(std::vector<std::string>(sorted.begin() + 4, sorted.end()), ElementsAre("beta", "O", "Zed"));
    EXPECT_EQ((std::set<std::int32_t>{list[0]->tagID, list[1]->tagID}), (std::set<std::int32_t>{0, 2}));

    const AM_Presets::PresetListEntry& beta = *list[4];
    EXPECT_EQ(beta.presetID, idOf("beta", 4));
    EXPECT_EQ(beta.format, ".fxp");
    EXPECT_EQ(beta.treePath, "/Local/Sub");
    EXPECT_EQ(beta.directory, (library.folder / "Sub").string());
    // -1 means that the preset carries no mark; 0 cannot say so, because it is the id of the junk
    // mark.
    EXPECT_EQ(beta.tagID, -1);
    EXPECT_EQ(list[6]->format, ".vstpreset");
    EXPECT_EQ(list[6]->treePath, "/Elsewhere");
    EXPECT_EQ(list[6]->directory, ""); // under no search path

    // A valid query without rows gives an empty list, while one that SQLite cannot prepare throws.
    // queryStringList differs: in the next test it returns an empty list for broken SQL.
    EXPECT_THAT(database->queryPresetList("SELECT presetID, name, path, format, NULL FROM main.presets WHERE 0;"),
                IsEmpty());
    EXPECT_THROW(database->queryPresetList("SELECT nothing FROM nowhere;"), AM_Sqlite::exceptions::error);
}

TEST_F(PresetQueries, ConditionValuesAreBoundNotWrittenIntoTheText)
{
    const std::string sql = AM_Presets::buildPresetListQuery("p.author=?", false, std::string("/Local/Sub"));
    // Bound as a value, the quote does not end a literal and % and _ match nothing but themselves,
    // so O alone is found.
    EXPECT_THAT(names(database->queryMetaDataList(sql, {"O'Brien %_"})), ElementsAre("O"));
    EXPECT_THAT(names(database->queryMetaDataList(sql, {"foo"})), ElementsAre("bass"));
    // The count is 1 and not 2 because "Foo" does not match the "foo" of bass: bound values
    // compare with case.
    EXPECT_EQ(database->queryMetaDataCount(AM_Presets::buildPresetCountQuery("p.author=?", true, std::nullopt),
                                           {"Foo"}),
              1);
    EXPECT_EQ(database->queryInt(AM_Presets::buildPresetCountQuery("", true, std::string("/Local/Sub"))), 4);
    // A NULL result reads as 0, so a caller cannot tell it from a real zero.
    EXPECT_EQ(database->queryInt("SELECT NULL;"), 0);
    // DISTINCT keeps "Foo" and "foo" apart, and the order is by character code: F, O, then f.
    EXPECT_THAT(database->queryStringList("SELECT DISTINCT author FROM main.presets WHERE author <> '' ORDER BY 1;"),
                ElementsAre("Foo", "O'Brien %_", "foo"));
    EXPECT_THAT(database->queryStringList("SELECT broken"), IsEmpty());
}

TEST_F(PresetQueries, SinglePresetReads)
{
    const std::int64_t alpha = idOf("Alpha");
    EXPECT_EQ(impl().getPresetPath(alpha), "/Local");
    EXPECT_EQ(impl().getPresetPath(9999), "");
    struct Case {
        std::int32_t type;
        const char* value;
    };
    // Alpha's file sets just the author and the bank, so types 1, 4 and 7 give text. The others
    // give an empty string, among them type 5, which has no column to write, and the numbers 0 and
    // 8.
    for (const Case& c : {Case{1, "Foo"}, Case{2, ""}, Case{4, "Alpha"}, Case{5, ""}, Case{7, "Set"}, Case{0, ""},
                          Case{8, ""}}) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(impl().getPresetColumn(static_cast<AM_PresetMetaDataType>(c.type), alpha), c.value);
    }
    db().exec("INSERT INTO main.tagMap VALUES(" + std::to_string(alpha) + ", 1), (" + std::to_string(alpha) + ", " +
              std::to_string(tag("Dark")) + ");");
    // Alpha has two rows in tagMap, but the favourite mark 1 is not counted as a tag; Dark is.
    EXPECT_EQ(impl().countTags(alpha), 1);
    // The name must match in case, so "Bass" is not returned and "BASS" finds nothing. The folder
    // "x" in the second argument does not matter, as bass lies in Sub.
    EXPECT_THAT(impl().getPresetIDsByName("bass", "x/y.z2o"), ElementsAre(idOf("bass")));
    EXPECT_THAT(impl().getPresetIDsByName("BASS", "y.z2o"), IsEmpty());

    const std::unique_ptr<AM_Presets::PresetListEntry> entry = impl().getPresetListEntry(alpha);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->name, "Alpha");
    EXPECT_EQ(entry->format, ".z2o");
    EXPECT_EQ(entry->directory, library.folder.string());
    // Of Alpha's two tagMap rows the entry shows the mark, not the id of Dark.
    EXPECT_EQ(entry->tagID, 1);
    // The read must let go of its statement: in SQLite, a SELECT left neither finished nor reset
    // keeps its read transaction open.
    EXPECT_FALSE(impl().presetRowStatement.holdsStatement());
    EXPECT_EQ(impl().getPresetListEntry(9999), nullptr);
    EXPECT_EQ(impl().getPresetListEntry(idOf("beta", 4))->tagID, -1);
}

TEST_F(PresetQueries, MetaDataUpdatesBumpTheCounterOnlyWhenTheyWrite)
{
    const std::int64_t alpha = idOf("Alpha");
    struct Case {
        const char* name;
        std::function<bool()> update;
        bool result;
        int bumps;
    };
    // The cases run in order and build on each other: the author rename finds "Bar" because the
    // first case stored it. A refused update must leave the counter alone.
    const std::vector<Case> cases{
        {"author", [&] { return impl().setPresetMetaData(alpha, kPresetMetaAuthor, "Bar"); }, true, 1},
        {"type without column", [&] { return impl().setPresetMetaData(alpha, AM_PresetMetaDataType(5), "x"); },
         false, 0},
        {"rename author", [&] { return impl().renameMetaDataValue(kPresetMetaAuthor, "Bar", "Baz"); }, true, 1},
        {"rename bank", [&] { return impl().renameMetaDataValue(kPresetMetaBank, "Set", "Kit"); }, true, 1},
        {"rename usage", [&] { return impl().renameMetaDataValue(kPresetMetaUsage, "a", "b"); }, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int64_t before = counter();
        EXPECT_EQ(c.update(), c.result);
        EXPECT_EQ(counter(), before + c.bumps);
    }
    // The rename compares exactly: "foo" of bass stays.
    EXPECT_THAT(rows(db(), "SELECT name, author, bank FROM main.presets WHERE format=1 ORDER BY name;"),
                ElementsAre("Alpha|Baz|Kit", "O|O'Brien %_|", "bass|foo|"));
}

TEST_F(PresetQueries, TheEleventhCategoryTagIsRefused)
{
    const std::int64_t alpha = idOf("Alpha");
    // The sub-groups' own tags count towards the limit as well: Bass with its five and Drums with
    // three make ten.
    const std::vector<const char*> categoryTags{"Bass", "B1", "B2", "B3", "B4", "B5", "Drums", "D1", "D2", "D3"};
    for (const char* name : categoryTags)
        ASSERT_EQ(impl().addTag(alpha, tag(name)), AddTagResult::added) << name;
    EXPECT_EQ(impl().countTags(alpha), 10);

    const std::int64_t before = counter();
    EXPECT_EQ(impl().addTag(alpha, tag("D4")), AddTagResult::categoryLimit);
    EXPECT_EQ(impl().addTag(alpha, tag("B1")), AddTagResult::categoryLimit); // the limit is checked first
    // An id that is no tag reports failed, even though the preset is already at the limit.
    EXPECT_EQ(impl().addTag(alpha, -1), AddTagResult::failed);
    EXPECT_EQ(counter(), before);
    EXPECT_EQ(impl().addTag(alpha, tag("Dark")), AddTagResult::added); // a group without parent
    EXPECT_EQ(impl().addTag(alpha, tag("Dark")), AddTagResult::added); // present already: not written again
    // Of the five calls since the reading, one wrote a row, the first with Dark. Hence a single
    // bump, although both Dark calls returned added.
    EXPECT_EQ(counter(), before + 1);
    // countTags includes tags outside the categories, so it can exceed ten: ten category tags and
    // Dark.
    EXPECT_EQ(impl().countTags(alpha), 11);
}

TEST_F(PresetQueries, TagRemovals)
{
    const std::int64_t alpha = idOf("Alpha");
    const std::int64_t bass = idOf("bass");
    db().exec("INSERT INTO main.tagMap VALUES(" + std::to_string(alpha) + ", 0), (" + std::to_string(bass) +
              ", 1), (" + std::to_string(bass) + ", 2), (" + std::to_string(bass) + ", " + std::to_string(tag("B1")) +
              "), (" + std::to_string(bass) + ", " + std::to_string(tag("B2")) + ");");
    const auto tagsOf = [this](std::int64_t preset) {
        return rows(db(), "SELECT tagID FROM main.tagMap WHERE presetID=" + std::to_string(preset) + " ORDER BY 1;");
    };
    std::int64_t before = counter();
    EXPECT_TRUE(impl().removeTag(bass, 12345)); // not there: still completes and counts
    EXPECT_EQ(counter(), before + 1);
    // Both ends of the range belong to it: B1 and B2 go, while the marks 1 and 2 lie outside and
    // stay.
    EXPECT_TRUE(impl().removeTagsInRange(bass, tag("B1"), tag("B2")));
    EXPECT_THAT(tagsOf(bass), ElementsAre("1", "2"));

    before = counter();
    // An empty list is not the same as no list. It names no tag, so nothing is removed, yet the
    // counter still rises; nullopt below clears the favourite marks.
    EXPECT_TRUE(impl().removeTagEverywhere(std::vector<std::int32_t>{}));
    EXPECT_EQ(counter(), before + 1);
    EXPECT_TRUE(impl().removeTagEverywhere(std::nullopt)); // every favourite mark, never junk
    EXPECT_THAT(tagsOf(bass), IsEmpty());
    EXPECT_THAT(tagsOf(alpha), ElementsAre("0"));
    // Junk goes only when its id 0 is named.
    EXPECT_TRUE(impl().removeTagEverywhere(std::vector<std::int32_t>{0}));
    EXPECT_THAT(tagsOf(alpha), IsEmpty());
}

TEST_F(PresetQueries, AnUpdateThatCannotBeStoredIsReportedAndChangesNothing)
{
    const std::int64_t alpha = idOf("Alpha");
    // One snapshot serves all the cases, since each must leave the database as it was. It includes
    // the globals row, so a counter bump would show too.
    const AM_PresetTest::LibrarySnapshot before = AM_PresetTest::snapshot(db());
    struct Case {
        const char* failingSql;
        std::function<bool()> update;
    };
    // Each entry pairs the statement to fail with a call that runs it. Without the fault these
    // calls would succeed; removeTag, for instance, returns true even for a tag that is not there.
    const std::vector<Case> cases{
        {"UPDATE main.presets SET author", [&] { return impl().setPresetMetaData(alpha, kPresetMetaAuthor, "X"); }},
        {"UPDATE main.presets SET bank", [&] { return impl().renameMetaDataValue(kPresetMetaBank, "Set", "X"); }},
        {"INSERT INTO main.tagMap", [&] { return impl().addTag(alpha, tag("Dark")) == AddTagResult::added; }},
        {"INSERT INTO main.tagMap", [&] { return impl().setPresetTagInRange(alpha, 1); }},
        {"DELETE FROM main.tagMap WHERE tagID", [&] { return impl().removeTagEverywhere(std::nullopt); }},
        {"DELETE FROM main.tagMap WHERE presetID", [&] { return impl().removeTag(alpha, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failingSql);
        AM_PresetTest::SqlFault fault{c.failingSql, Operation::step};
        {
            AM_PresetTest::FaultHookGuard hook(&AM_PresetTest::failMatchingSql, &fault);
            EXPECT_FALSE(c.update());
        }
        // Proves that the update reached the failing statement. Otherwise a false returned for
        // some other reason would pass.
        EXPECT_GE(fault.hits, 1);
        EXPECT_EQ(AM_PresetTest::snapshot(db()), before);
    }
}

TEST_F(PresetQueries, AChangeCounterBumpThatFailsIsCarriedToTheNextOne)
{
    const std::int64_t before = counter();
    AM_PresetTest::SqlFault fault{"UPDATE main.globals SET dbcc", Operation::exec};
    {
        AM_PresetTest::FaultHookGuard hook(&AM_PresetTest::failMatchingSql, &fault);
        impl().incrementChangeCounter(); // one attempt, no retries
    }
    EXPECT_EQ(fault.hits, 1);
    EXPECT_EQ(counter(), before);
    impl().onTimerTick(); // the tick makes the carried bump
    EXPECT_EQ(counter(), before + 1);
    impl().incrementChangeCounter();
    // The tick has used up the carried bump. Were it still pending, this call would add two and
    // give before + 3.
    EXPECT_EQ(counter(), before + 2);
}

TEST_F(PresetQueries, SearchPathsAndTheScanFolderTree)
{
    // "/Local" is registered already, so this call changes nothing: the first folder stays and the
    // list grows by "/User" alone.
    impl().addSearchPath("/Local", "/somewhere/else");
    impl().addSearchPath("/User", "/home/u/User");
    ASSERT_EQ(impl().searchPaths.size(), 2u);
    EXPECT_EQ(impl().searchPaths[0].folder, library.folder);
    EXPECT_EQ(impl().searchPaths[1].databaseRoot, "/User");

    EXPECT_TRUE(AM_Presets::findFolderPathInScanTree(impl(), "/"));
    // The canonical form has symbolic links resolved, so the lookup must also work when the
    // library's folder is reached through a link.
    EXPECT_TRUE(AM_Presets::findFolderPathInScanTree(impl(), fs::canonical(library.folder) / "Sub"));
    EXPECT_FALSE(AM_Presets::findFolderPathInScanTree(impl(), library.folder / "Missing"));
}

// The stored row itself, read with SQL by column name: a save and a read
// through the same binding order would hide two columns swapped.
TEST(PresetRowsRead, EachFieldLandsInItsOwnColumnAndEachFormatAsItsCode)
{
    Library library;
    ASSERT_TRUE(AM_Test::writeFile(library.tagDescription.string(), kVocabulary));
    // Each field has its own text, and the file time is a fixed number that must turn up in the
    // column last, so two swapped columns cannot look right.
    library.write("Full.z2o",
                  presetText("Author:\n'Ann'\nDescription:\n'Deep kick'\nUsage:\n'Mod wheel'\nBank:\n'Set B'\n"),
                  1700000123);
    // Four files that differ just in extension must become four rows with the codes 3, 4, 5 and 7.
    for (const char* file : {"Sub/Pad.aupreset", "Sub/Pad.fxp", "Sub/Pad.vstpreset", "Sub/Pad.tfx"})
        library.write(file, "x");
    auto database = library.open(library.databaseFile, {{"/Local", library.folder}});
    ASSERT_TRUE(Library::scanAndWait(*database, library));
    const AM_Sqlite::Database& db = implOf(*database).connection;
    EXPECT_THAT(rows(db, "SELECT name, format, path, last, author, desc, use, bank FROM main.presets "
                         "WHERE name='Full';"),
                ElementsAre("Full|1|/Local|1700000123|Ann|Deep kick|Mod wheel|Set B"));
    EXPECT_THAT(rows(db, "SELECT name, format, path FROM main.presets WHERE name='Pad' ORDER BY format;"),
                ElementsAre("Pad|3|/Local/Sub", "Pad|4|/Local/Sub", "Pad|5|/Local/Sub", "Pad|7|/Local/Sub"));

    // A row written directly, read back directly.
    const std::int64_t id = implOf(*database).insertPresetRow("Direct", 7, "/Elsewhere", 42, "author", "desc", "use",
                                                              "bank");
    ASSERT_NE(id, -1);
    EXPECT_THAT(rows(db, "SELECT presetID, name, format, path, last, author, desc, use, bank FROM main.presets "
                         "WHERE name='Direct';"),
                ElementsAre(std::to_string(id) + "|Direct|7|/Elsewhere|42|author|desc|use|bank"));

    // Every format code of the table, and two that are none, as a list entry shows them.
    const std::pair<std::int64_t, const char*> codes[] = {{0, ""},           {1, ".z2o"},  {2, ".nksf"},
                                                          {3, ".aupreset"},  {4, ".fxp"},  {5, ".vstpreset"},
                                                          {6, ".nksfx"},     {7, ".tfx"},  {8, ""}};
    // Clears the scanned rows, so that the list below holds exactly one entry for each code.
    db.exec("DELETE FROM main.presets;");
    for (const auto& [code, extension] : codes)
        ASSERT_NE(implOf(*database).insertPresetRow("C" + std::to_string(code), static_cast<std::int32_t>(code),
                                                    "/Local", 1, "", "", "", ""),
                  -1);
    const PresetList list = database->queryPresetList(AM_Presets::buildPresetListQuery("", true, std::nullopt),
                                                      &Database::compareNamesIgnoringCase);
    ASSERT_EQ(list.size(), std::size(codes));
    // The names C0 to C8 sort in the order of the table, so entry i belongs to codes[i]. With a
    // code of two digits this would no longer hold. Both the list and the single-entry read are
    // checked, as each returns the extension.
    for (std::size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(codes[i].first);
        EXPECT_EQ(list[i]->name, "C" + std::to_string(codes[i].first));
        EXPECT_EQ(list[i]->format, codes[i].second);
        EXPECT_EQ(implOf(*database).getPresetListEntry(list[i]->presetID)->format, codes[i].second);
    }
}

TEST(PresetQueriesDuringAScan, TheMainThreadQueriesWhileTheScanThreadWrites)
{
    Library library;
    // i % 5 spreads the 200 files evenly over five folders, 40 in each.
    for (int i = 0; i < 200; ++i)
        library.write("Set " + std::to_string(i % 5) + "/P" + std::to_string(i) + ".z2o",
                      presetText("Author:\n'A" + std::to_string(i) + "'\nCharacter:\n'\nDark\n'\n"));
    auto database = library.open(library.databaseFile, {{"/Local", library.folder}});
    Database::Impl& impl = implOf(*database);
    ASSERT_TRUE(Library::scanAndWait(*database, library));
    // Written after the first scan, so the rescan has a row to add and Set 0 grows from 40 to 41.
    library.write("Set 0/New.z2o", presetText(""));
    const std::int64_t someId = impl.connection.queryInt64("SELECT MIN(presetID) FROM main.presets;");

    ASSERT_TRUE(impl.rescan(false, false, Database::ScanType::full));
    std::size_t reads = 0;
    // The scan may end at any moment, even before the first pass, so the number of reads is not
    // checked.
    while (impl.scanning) {
        const PresetList list = database->queryPresetList(
            AM_Presets::buildPresetListQuery("", true, std::string("/Local/Set 0")), &Database::compareNamesIgnoringCase);
        // A query sees the library either before or after the scan's commit, never a part of it.
        // The mark set below does not disturb the count, because setting one replaces the last and
        // the preset keeps a single row.
        EXPECT_TRUE(list.size() == 40 || list.size() == 41) << list.size();
        EXPECT_EQ(impl.getPresetMetaData(someId)->tags.size(), 1u);
        // Cycles through the marks 0, 1 and 2, so the main thread writes during the scan as well.
        // These writes must succeed and not fail on the scan's lock.
        EXPECT_TRUE(impl.setPresetTagInRange(someId, static_cast<std::int32_t>(reads % 3)));
        impl.onTimerTick();
        ++reads;
    }
    Library::waitForScan(*database);
    EXPECT_EQ(impl.lastScanResult, AM_Presets::ScanResult::completed);
    EXPECT_EQ(database->queryInt(AM_Presets::buildPresetCountQuery("", true, std::string("/Local/Set 0"))), 41);
}

} // namespace
