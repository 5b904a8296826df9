// The search history and the saved searches over a real preset database:
// what their tables hold, the order and size of each list across a close and
// reopen, the predefined searches installed once, rows other software wrote,
// and failures that must leave memory and table alike.

#include "presets/AM_SearchLists.h"

#include "AM_PresetLibraryFixture.h"
#include "PresetFolderTestKit.h"
#include "support/AM_TestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

namespace fs = boost::filesystem;
using AM_PresetTest::Library;
using AM_PresetTest::rows;
using testing::ElementsAre;

// Stands in for the real time in the lists. SetUp puts it back to 1000, so the adds of one test do
// not shift the times of the next.
std::int64_t fakeNow = 1000;
std::int64_t readFakeClock()
{
    return fakeNow;
}

class SearchLists : public testing::Test {
protected:
    // The file of predefined searches has to lie next to the NKS mapping before reopen(), because
    // the first start installs them. The clock is replaced ahead of anything that could read it.
    void SetUp() override
    {
        fakeNow = 1000;
        AM_SearchListsTesting::setClock(&readFakeClock);
        fs::copy_file(AM_Test::dataPath("presets/Fixture_TagList_PredefinedSearches.json"),
                      library.nksMapping.parent_path() / "Fixture_TagList_PredefinedSearches.json");
        reopen();
    }
    void TearDown() override
    {
        database.reset();
        AM_SearchListsTesting::setClock(nullptr);
    }

    // Closes the database (if open) and opens and starts it again on the same file.
    void reopen()
    {
        // The old connection has to be gone before the same file is opened again. The recorder is
        // registered with each new database, and ahead of the scan, during which the lists are
        // made.
        database.reset();
        database = library.open();
        implOf(*database).delegates.push_back({&recorder, nullptr});
        Library::scanAndWait(*database, library);
    }
    // The lists belong to the open database, so a reference taken before reopen() must not be used
    // after it.
    AM_Presets::SearchHistory& history() { return *implOf(*database).searchHistory; }
    AM_Presets::SavedSearches& saved() { return *implOf(*database).savedSearches; }
    std::vector<std::string> table(const char* name, const char* columns = "ID, userInput")
    {
        return rows(implOf(*database).connection, std::string("SELECT ") + columns + " FROM " + name + " ORDER BY ID;");
    }
    static std::vector<std::string> inputs(const AM_Presets::SearchList& list)
    {
        std::vector<std::string> texts;
        for (const AM_Presets::SearchItemRef& item : list.items)
            texts.push_back(item->name.empty() ? item->userInput : item->name);
        return texts;
    }
    // Each add moves the clock on by one, so no two of these entries share a time and the newest
    // is well defined. The result is null when the insert failed.
    AM_Presets::SearchItemRef add(AM_Presets::SearchList& list, const std::string& line,
                                  const std::optional<std::string>& name = std::nullopt)
    {
        ++fakeNow;
        return list.addSearch(line, {}, {}, name);
    }

    Library library;
    AM_PresetTest::StateRecorder recorder;
    std::unique_ptr<AM_Presets::Database> database;
};

TEST_F(SearchLists, HistoryKeepsTheTenNewestAndAnEmptyLineOnlyWhileNewest)
{
    for (int i = 1; i <= 11; ++i)
        ASSERT_TRUE(add(history(), "s" + std::to_string(i)));
    EXPECT_EQ(history().items.size(), 10u);
    EXPECT_EQ(inputs(history()).front(), "s11");
    EXPECT_EQ(inputs(history()).back(), "s2"); // the eleventh insert took the oldest
    EXPECT_EQ(table("main.searchHistory").size(), 10u);

    // The list stands at s11 to s2. The empty line comes in front and pushes s2 out. "kick" then
    // pushes s3 out, and the empty entry goes because it is no longer the newest, which leaves
    // kick and s11 to s4.
    ASSERT_TRUE(add(history(), ""));
    EXPECT_EQ(inputs(history()).front(), "");
    ASSERT_TRUE(add(history(), "kick"));
    EXPECT_THAT(inputs(history()), testing::Not(testing::Contains("")));
    EXPECT_EQ(history().items.size(), 9u); // trimmed to ten, then the empty entry went too

    const std::vector<std::string> before = inputs(history());
    reopen();
    EXPECT_EQ(inputs(history()), before);
}

TEST_F(SearchLists, RowsHoldIdListsAsTextAndEmptyFieldsAsNull)
{
    // insert() is given a finished item, so the ID is chosen beforehand. userInput stays empty and
    // is stored as empty text, where the other empty fields become NULL: its IS NULL column reads
    // 0 and the last column is blank.
    auto item = std::make_shared<AM_Presets::SearchItem>();
    item->ID = history().nextFreeId();
    item->created = 5;
    item->searchString = "kick";
    item->tagsIncluded = {7, 2};
    ASSERT_TRUE(history().insert(item));
    EXPECT_THAT(table("main.searchHistory", "name, searchString, searchPath, tagsIncluded, tagsExcluded, allInGroup, "
                                            "userInput IS NULL, userInput"),
                ElementsAre("NULL|kick|NULL|7,2|NULL|NULL|0|"));
    reopen();
    ASSERT_EQ(history().items.size(), 1u);
    EXPECT_EQ(history().items[0]->tagsIncluded, (std::vector<std::int64_t>{7, 2}));
    EXPECT_TRUE(history().items[0]->tagsExcluded.empty());
    EXPECT_EQ(history().items[0]->userInput, "");
}

TEST_F(SearchLists, DuplicatesGoAtTheNextLoad)
{
    add(history(), "kick");
    add(history(), "snare");
    add(history(), "kick");
    EXPECT_THAT(inputs(history()), ElementsAre("kick", "snare", "kick"));
    const int told = recorder.searchListChanges;
    // Adding does not look for repeats. load() does: it keeps the newer kick and deletes the row
    // of the older one, so the table shrinks to two rows as well.
    history().load();
    EXPECT_THAT(inputs(history()), ElementsAre("kick", "snare"));
    EXPECT_EQ(recorder.searchListChanges, told + 1); // one notification per load
    EXPECT_EQ(table("main.searchHistory").size(), 2u);
}

TEST_F(SearchLists, SavedSearchesSortByBytesAfterAnInsertAndByLettersAfterALoad)
{
    // The two predefined searches were installed at the first start.
    EXPECT_THAT(inputs(saved()), ElementsAre("Basses", "Kicks"));
    // The ids come from the library's tags, so they are looked up and not written out. Basses
    // selects a whole group and Kicks a single tag, so they fill different lists.
    const AM_Tags::Description& tags = implOf(*database).tags;
    const AM_Tags::TagGroup* bass = tags.findGroupByStoredName("Bass");
    ASSERT_NE(bass, nullptr);
    EXPECT_EQ(saved().items[0]->allInGroup, (std::vector<std::int64_t>{bass->id}));
    EXPECT_EQ(saved().items[1]->tagsIncluded,
              (std::vector<std::int64_t>{AM_PresetTest::tagId(implOf(*database).connection, "Kick")}));

    // By bytes "Beta" comes before "alpha", as "B" is 66 and "a" is 97. load() ignores case, which
    // moves alpha to the front.
    add(saved(), "a", std::string("alpha"));
    add(saved(), "b", std::string("Beta"));
    EXPECT_THAT(inputs(saved()), ElementsAre("Basses", "Beta", "Kicks", "alpha"));
    saved().load();
    EXPECT_THAT(inputs(saved()), ElementsAre("alpha", "Basses", "Beta", "Kicks"));
}

TEST_F(SearchLists, PredefinedSearchesAreInstalledOnce)
{
    // The record in main.installedSearches outlives the deleted search, so later starts still find
    // fixture.kick there and do not bring Kicks back.
    const AM_Presets::SearchItemRef kicks = saved().items.at(1);
    saved().remove(kicks->ID);
    reopen();
    reopen();
    EXPECT_THAT(inputs(saved()), ElementsAre("Basses"));
    EXPECT_THAT(rows(implOf(*database).connection, "SELECT id FROM main.installedSearches ORDER BY id;"),
                ElementsAre("fixture.bass", "fixture.kick"));
}

TEST_F(SearchLists, RowsOfOtherSoftwareLoadAsWritten)
{
    const AM_Sqlite::Database& db = implOf(*database).connection;
    // The second column is the creation time, 9 and 8, so the row with the huge ID comes first.
    // The doubled quote is SQL for a single one, and the text " -3, +4" has blanks and signs that
    // the load must accept.
    db.exec("INSERT INTO main.searchHistory VALUES(4611686018427387904, 9, NULL, 'kick', 'x'' OR 1=1 --', "
            "' -3, +4', NULL, NULL, NULL);"
            "INSERT INTO main.searchHistory VALUES(-5, 8, NULL, 'hat', NULL, NULL, NULL, NULL, 'hat');");
    history().load();
    ASSERT_EQ(history().items.size(), 2u);
    EXPECT_EQ(history().items[0]->ID, std::int64_t{1} << 62);
    EXPECT_EQ(history().items[0]->searchPath, "x' OR 1=1 --");
    EXPECT_EQ(history().items[0]->tagsIncluded, (std::vector<std::int64_t>{-3, 4}));
    EXPECT_EQ(history().items[1]->ID, -5);
    EXPECT_EQ(history().nextFreeId(), 0);

    // A list that is no number ends the load with the rows read before it.
    db.exec("INSERT INTO main.searchHistory VALUES(1, 1, NULL, 'x', NULL, '1,,2', NULL, NULL, 'x');");
    // The broken row has time 1, the oldest, so both good rows are read before it. A load cut
    // short sends no notification, hence the unchanged count.
    const int told = recorder.searchListChanges;
    history().load();
    EXPECT_EQ(history().items.size(), 2u);
    EXPECT_EQ(recorder.searchListChanges, told);
}

TEST_F(SearchLists, NextFreeIdTakesTheFirstGap)
{
    // Only items is filled, so the answer comes from memory and not from the table. The count goes
    // up from 0 whatever the order: 2, 0, 1 gives 3, and -1, 1 gives 0.
    const struct {
        std::vector<std::int64_t> ids;
        std::int64_t expected;
    } cases[] = {{{}, 0}, {{0, 1, 3}, 2}, {{2, 0, 1}, 3}, {{-1, 1}, 0}, {{0, std::int64_t{1} << 62}, 1}};
    for (const auto& c : cases) {
        history().items.clear();
        for (const std::int64_t id : c.ids) {
            auto item = std::make_shared<AM_Presets::SearchItem>();
            item->ID = id;
            history().items.push_back(item);
        }
        EXPECT_EQ(history().nextFreeId(), c.expected);
    }
}

TEST_F(SearchLists, FailedStatementsLeaveMemoryAsTheTable)
{
    const AM_Presets::SearchItemRef kick = add(history(), "kick");
    ASSERT_TRUE(kick);
    {
        // Each fault has its own block, so the guard takes the hook out before the next step. One
        // hit shows that "Clear" did reach its DELETE and did not fail for another reason.
        AM_PresetTest::SqlFault fault{"DELETE FROM main.searchHistory", AM_SqliteTesting::Operation::exec, 10};
        AM_PresetTest::FaultHookGuard guard(&AM_PresetTest::failMatchingSql, &fault);
        EXPECT_FALSE(history().performAction("Clear"));
        EXPECT_EQ(fault.hits, 1);
    }
    EXPECT_EQ(history().items.size(), 1u);
    {
        AM_PresetTest::SqlFault fault{"INSERT INTO main.searchHistory"};
        AM_PresetTest::FaultHookGuard guard(&AM_PresetTest::failMatchingSql, &fault);
        EXPECT_FALSE(add(history(), "snare"));
    }
    {
        AM_PresetTest::SqlFault fault{"UPDATE main.searchHistory"};
        AM_PresetTest::FaultHookGuard guard(&AM_PresetTest::failMatchingSql, &fault);
        EXPECT_FALSE(history().changeSearch(kick, "hat", {}, {}));
    }
    // kick is the item the list itself holds, so a refused UPDATE must leave its fields alone. The
    // same call without the fault changes it in place.
    EXPECT_EQ(kick->searchString, "kick");
    EXPECT_THAT(inputs(history()), ElementsAre("kick"));
    EXPECT_THAT(table("main.searchHistory"), ElementsAre(std::to_string(kick->ID) + "|kick"));

    EXPECT_TRUE(history().changeSearch(kick, "hat", {}, {}));
    EXPECT_EQ(kick->searchString, "hat");
    EXPECT_FALSE(history().performAction("clear")); // names compare byte for byte
    EXPECT_TRUE(history().performAction("Clear"));
    EXPECT_TRUE(history().items.empty());
    EXPECT_TRUE(table("main.searchHistory").empty());
    // The saved searches offer no action, but "Clear" works on them too.
    EXPECT_TRUE(saved().performAction("Clear"));
    EXPECT_TRUE(saved().items.empty());
}

// Another process making the lists' tables (and the record of installed
// predefined searches) between this start's look for them and its creation
// of them (two instances opening a new library at once; the hook makes them
// first on the same file): the tables it made serve, and nothing is logged
// as an error.
struct CreatedElsewhere {
    const AM_Sqlite::Database* connection = nullptr;
    // Set while the hook runs its own statement, which passes through the hook too; without it the
    // hook would call itself without end.
    bool inside = false;
    int hits = 0;
};

int createTheTableFirst(AM_SqliteTesting::Operation operation, const char* sql, void* context)
{
    auto* other = static_cast<CreatedElsewhere*>(context);
    const std::string_view text(sql);
    if (operation != AM_SqliteTesting::Operation::exec || other->inside || !text.starts_with("CREATE TABLE") ||
        (text.find("main.searchHistory") == std::string_view::npos &&
         text.find("main.savedSearches") == std::string_view::npos &&
         text.find("main.installedSearches") == std::string_view::npos))
        return 0;
    other->inside = true;
    ++other->hits;
    // Runs the caller's CREATE TABLE ahead of it, so the table exists when the caller's own
    // statement follows. Returning 0 lets that statement go on.
    other->connection->exec(sql);
    other->inside = false;
    return 0;
}

TEST(SearchListTables, TablesAnotherStartMadeMeanwhileServeWithoutAnError)
{
    // This test does without the fixture class, whose SetUp would have made the tables before the
    // hook was in place. The database is opened first because the hook needs its connection.
    Library library;
    fs::copy_file(AM_Test::dataPath("presets/Fixture_TagList_PredefinedSearches.json"),
                  library.nksMapping.parent_path() / "Fixture_TagList_PredefinedSearches.json");
    std::unique_ptr<AM_Presets::Database> database = library.open();
    CreatedElsewhere other{&implOf(*database).connection};
    AM_FolderTest::LogCapture log;
    {
        const AM_PresetTest::FaultHookGuard guard(&createTheTableFirst, &other);
        Library::scanAndWait(*database, library);
    }
    // One hit for each table. With fewer, the hook would have missed a statement and the checks
    // below would say nothing about that table.
    EXPECT_EQ(other.hits, 3);
    EXPECT_EQ(log.count("sqlite error"), 0) << log.text();
    EXPECT_EQ(log.count("search lists were not made"), 0) << log.text();
    ASSERT_TRUE(implOf(*database).searchHistory && implOf(*database).savedSearches);
    EXPECT_EQ(implOf(*database).savedSearches->items.size(), 2u);
    EXPECT_TRUE(implOf(*database).searchHistory->addSearch("kick", {}, {}, std::nullopt));
    EXPECT_EQ(rows(implOf(*database).connection, "SELECT userInput FROM main.searchHistory;"),
              std::vector<std::string>{"kick"});
}

} // namespace
