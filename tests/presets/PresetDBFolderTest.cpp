// Database folders over a scanned fixture library: the SQL they run, what
// they count and list (junk hidden or shown, sub-folders not included, a
// quote in the path), their sub-folders from the folder cache and from one
// level of disk, and what they answer when the database cannot serve them.

#include "presets/PresetDBFolder.h"

#include "presets/AM_PresetDatabase.h"
#include "presets/ModulePresetList.h"

#include "AM_PresetLibraryFixture.h"
#include "AM_PresetListTestKit.h"
#include "PresetFolderTestKit.h"
#include "support/AM_TestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

namespace {

namespace fs = boost::filesystem;
using AM_FolderTest::LogCapture;
using AM_PresetTest::Library;

// Records the SQL of every statement prepared while it is alive.
class PreparedSql {
public:
    // The hook gets this object's address as its context, so the object must not move while the
    // hook is set. That is why copying is ruled out below.
    PreparedSql() { AM_SqliteTesting::setFaultHook(&record, this); }
    // The hook is cleared, not put back to an earlier one, so this must not overlap with another
    // holder of the fault hook.
    ~PreparedSql() { AM_SqliteTesting::setFaultHook(nullptr, nullptr); }
    PreparedSql(const PreparedSql&) = delete;
    PreparedSql& operator=(const PreparedSql&) = delete;
    std::vector<std::string> texts;

private:
    static int record(AM_SqliteTesting::Operation operation, const char* sql, void* context)
    {
        if (operation == AM_SqliteTesting::Operation::prepare)
            static_cast<PreparedSql*>(context)->texts.emplace_back(sql);
        // Zero lets the operation go ahead, so recording does not change what the queries do.
        return 0;
    }
};

std::vector<std::string> childNames(PresetFolder& folder)
{
    std::vector<std::string> names;
    for (PresetFolder* child : folder.getChildren())
        names.push_back(child->getName());
    return names;
}

// Compares by display key, which drops the extension and marks a foreign format: Soft.fxp shows as
// "Soft (VST)".
std::vector<std::string> shownNames(const std::vector<PresetListItem>& items)
{
    std::vector<std::string> names;
    for (const PresetListItem& item : items)
        names.push_back(item.displayKey());
    return names;
}

// /Local: A.z2o, Junk.z2o (junk mark), Soft.fxp
// /Local/It's: B.z2o;  /Local/It's/Sub: C.z2o
class DBFolder : public testing::Test {
protected:
    void SetUp() override
    {
        instrument = AM_PresetListTest::makeInstrument();
        editor = std::make_unique<AM_PresetListTest::TestEditor>(*instrument);
        // The tree path /Local stands for the library's directory on disk. SQL filters use the
        // tree path, entries carry both.
        library.searchPaths = {{"/Local", library.folder}};
        for (const char* file : {"A.z2o", "Junk.z2o", "It's/B.z2o", "It's/Sub/C.z2o"})
            library.write(file, AM_PresetTest::presetText("Author=Me"));
        library.write("Soft.fxp", "CcnK fxp");
        database = library.open(":memory:");
        // The scan must be over before the next lines, because the id of Junk.z2o is looked up in
        // the rows it writes.
        Library::scanAndWait(*database, library);
        AM_Presets::Database::Impl& impl = implOf(*database);
        // The state is set by hand because folders query the database only while it is in a
        // serving state, and 6 is one of them.
        impl.state.store(6);
        const std::optional<std::int64_t> junk = impl.getPresetIDForPath(library.folder / "Junk.z2o");
        ASSERT_TRUE(junk.has_value());
        // Tag 0 is the junk mark that the queries exclude.
        ASSERT_TRUE(impl.setPresetTagInRange(*junk, 0));

        list = std::make_unique<ModulePresetList>(*editor, "Presets", "Presets", kPresetListAllFormats, 0, database);
        list->rootFolder->children.clear(); // the test's own "Local" over the library
        local = static_cast<PresetDBFolder*>(
            list->rootFolder->appendChild(std::make_unique<PresetDBFolder>("Local", library.folder)));
        // Holding the shared pointer keeps the cache alive while the entry found inside it is
        // read.
        const std::shared_ptr<const AM_Presets::FolderCacheNode> cache = impl.folderTree();
        ASSERT_TRUE(cache);
        // A null entry would leave the folder without children, so the check on the next line also
        // catches a failed lookup.
        local->buildDBFolderTree(AM_Presets::findCacheEntry(cache->children, "Local"));
        ASSERT_EQ(childNames(*local), std::vector<std::string>{"It's"});
        quoted = static_cast<PresetDBFolder*>(local->children[0].get());
    }
    void TearDown() override
    {
        list.reset();
        editor.reset();
        AM_PresetListTest::tearDown(instrument);
    }
    // Folders read this setting at each query, so switching it needs no rebuild of the tree.
    void showJunk(bool on) { list->settings.showJunk.value = on; }

    std::unique_ptr<AM_PresetListTest::TestInstrument> instrument;
    std::unique_ptr<AM_PresetListTest::TestEditor> editor;
    Library library;
    std::shared_ptr<AM_Presets::Database> database;
    std::unique_ptr<ModulePresetList> list;
    PresetDBFolder* local = nullptr;
    PresetDBFolder* quoted = nullptr;
};

TEST_F(DBFolder, CountsAndListsOnlyItsOwnPresetsWithTheQuoteDoubled)
{
    // A single quote would end the SQL literal early. The filter is an exact match on the path, so
    // presets of /Local/It's/Sub stay out.
    EXPECT_EQ(quoted->getPathFilter(), "p.path = '/Local/It''s'");
    // The texts are compared exactly, including the two spaces before AND. The tag limit belongs
    // to the join: in the WHERE part it would drop every preset without a tag.
    const std::string join = "FROM main.presets p LEFT JOIN main.tagMap m ON m.presetID = p.presetID  AND "
                             "m.tagID < 10000 WHERE p.path = '/Local/It''s'";
    // The sub-query keeps presets that have no mark. A plain test for a tag other than 0 would
    // lose them, because the left join gives them NULL.
    const std::string noJunk = " AND p.presetID NOT IN (SELECT m.presetID FROM main.tagMap m WHERE m.tagID=0)";
    const struct {
        bool junkShown;
        std::string count;
        std::string list;
    } cases[] = {
        {true, "SELECT COUNT(*) " + join + ";", "SELECT p.presetID, p.name, p.path, p.format, m.tagID " + join + ";"},
        {false, "SELECT COUNT(*) " + join + noJunk + ";",
         "SELECT p.presetID, p.name, p.path, p.format, m.tagID " + join + noJunk + ";"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.junkShown);
        showJunk(c.junkShown);
        // Made anew for each case, so that it holds just the count and the list query, in the
        // order they were called.
        PreparedSql sql;
        EXPECT_EQ(quoted->getPresetCount(), 1); // C of the sub-folder is not counted
        const std::vector<PresetListItem> items = quoted->getPresetList();
        EXPECT_EQ(sql.texts, (std::vector<std::string>{c.count, c.list}));
        ASSERT_EQ(shownNames(items), std::vector<std::string>{"B"});
        EXPECT_EQ(items[0].owner, quoted);
        // Entries keep the quote as it is; it is doubled only inside the SQL.
        EXPECT_EQ(items[0].entry->treePath, "/Local/It's");
        EXPECT_EQ(items[0].entry->directory, (library.folder / "It's").string());
        EXPECT_GT(items[0].entry->presetID, 0);
    }
}

TEST_F(DBFolder, JunkIsHiddenUnlessShown)
{
    // /Local itself holds three presets, one of them junk. Count and list must agree under both
    // settings, and B and C of the sub-folders add to neither.
    const struct {
        bool junkShown;
        std::int32_t count;
        std::vector<std::string> shown;
    } cases[] = {
        {false, 2, {"A", "Soft (VST)"}},
        {true, 3, {"A", "Junk", "Soft (VST)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.junkShown);
        showJunk(c.junkShown);
        EXPECT_EQ(local->getPresetCount(), c.count);
        EXPECT_EQ(shownNames(local->getPresetList()), c.shown);
    }
}

TEST_F(DBFolder, SubFoldersComeFromTheCacheOrOneLevelOfDisk)
{
    ASSERT_EQ(childNames(*quoted), std::vector<std::string>{"Sub"});
    auto* sub = static_cast<PresetDBFolder*>(quoted->children[0].get());
    EXPECT_EQ(sub->getPath(), "/Local/It's/Sub");
    EXPECT_EQ(sub->getPathFilter(), "p.path = '/Local/It''s/Sub'");
    // Levels count from the list's root at 0: Local is 1, It's is 2 and Sub is 3.
    EXPECT_EQ(sub->level, 3);
    EXPECT_EQ(sub->getDirectory(), library.folder / "It's" / "Sub");
    EXPECT_EQ(sub->getPresetCount(), 1);

    // From disk: the direct sub-directories only, whatever lies below them.
    fs::create_directories(library.folder / "New" / "Deeper");
    // New was created after the scan, so only the disk can supply it. It's comes back without
    // children, which means the folder behind sub is gone and that pointer must not be used again.
    local->rebuildChildren();
    EXPECT_EQ(childNames(*local), (std::vector<std::string>{"It's", "New"}));
    for (PresetFolder* child : local->getChildren())
        EXPECT_TRUE(child->children.empty()) << child->getName();
    EXPECT_EQ(static_cast<PresetDBFolder*>(local->children[1].get())->getPathFilter(), "p.path = '/Local/New'");

    // A null cache entry empties the folder instead of keeping the old children.
    local->buildDBFolderTree(nullptr);
    EXPECT_TRUE(local->children.empty());
}

TEST_F(DBFolder, WithoutAServingDatabaseItCountsAndListsNothing)
{
    // With junk shown, every preset of /Local counts, so a serving state must answer 3.
    showJunk(true);
    // States 2 and 3 still serve queries, although the list announces them to the views with
    // message 121.
    for (const std::int32_t state : {2, 3, 6}) {
        SCOPED_TRACE(state);
        implOf(*database).state.store(state);
        EXPECT_EQ(local->getPresetCount(), 3);
    }
    for (const std::int32_t state : {0, 1, 4, 5}) {
        SCOPED_TRACE(state);
        implOf(*database).state.store(state);
        // Shows that these states are checked before any SQL is prepared, not that a query ran and
        // came back empty.
        PreparedSql sql;
        EXPECT_EQ(local->getPresetCount(), 0);
        EXPECT_TRUE(local->getPresetList().empty());
        EXPECT_TRUE(sql.texts.empty());
    }
    // The loop ended in state 5, in which no query would reach the fault set up below.
    implOf(*database).state.store(6);

    {
        // A failing query is logged and answered as an empty folder, not thrown.
        LogCapture log;
        AM_PresetTest::SqlFault fault{"SELECT", AM_SqliteTesting::Operation::prepare, 1};
        AM_PresetTest::FaultHookGuard guard(&AM_PresetTest::failMatchingSql, &fault);
        EXPECT_EQ(local->getPresetCount(), 0);
        EXPECT_TRUE(local->getPresetList().empty());
        // One hit for the count and one for the list: each tries its query once and does not
        // repeat it after the failure.
        EXPECT_EQ(fault.hits, 2);
        EXPECT_EQ(log.count("preset folder: counting '/Local' failed"), 1) << log.text();
        EXPECT_EQ(log.count("preset folder: listing '/Local' failed"), 1) << log.text();
    }

    // A directory gone from disk: the list says so (the count does not look).
    fs::remove_all(library.folder / "It's" / "Sub");
    // The row of C.z2o is still in the database, so the count stays 1. Only the list looks for the
    // directory, and it reports the loss in a message box.
    auto* sub = quoted->children.at(0).get();
    EXPECT_EQ(sub->getPresetCount(), 1);
    EXPECT_TRUE(sub->getPresetList().empty());
    EXPECT_EQ(editor->messageBoxes,
              std::vector<std::string>{"Files/Folder Changed Error|File at " + (library.folder / "It's" / "Sub").string() +
                                       " could not be found. Will refresh now."});

    // A folder that was never attached has no filter and asks nothing.
    PresetDBFolder loose("Loose", library.folder);
    EXPECT_EQ(loose.getPresetCount(), 0);
    EXPECT_TRUE(loose.getPresetList().empty());
}

} // namespace
