// The search folders of a preset list's tree over a scanned library: the two
// folders follow their lists, an item folder counts and lists what its search
// finds under the display root, and the rename and the "Save Search",
// "Delete" and "Clear" actions (which delete the folder they run on: run
// under ASan) keep the lists, the tables and the selection in step.

#include "presets/PresetSearchFolder.h"

#include "presets/AM_PresetDatabaseImpl.h"
#include "presets/ModulePresetList.h"
#include "presets/PresetFileFolder.h"

#include "AM_PresetLibraryFixture.h"
#include "AM_PresetListTestKit.h"
#include "support/AM_TestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

namespace fs = boost::filesystem;
using testing::ElementsAre;

std::vector<std::string> childNames(PresetFolder& folder)
{
    std::vector<std::string> names;
    for (PresetFolder* child : folder.getChildren())
        names.push_back(child->getName());
    return names;
}

std::vector<std::string> baseNames(PresetFolder& folder)
{
    std::vector<std::string> names;
    for (PresetFolder* child : folder.getChildren())
        names.push_back(child->getBaseName());
    return names;
}

// Keeps the order of getPresetList(), so an ElementsAre check on the result pins the order of the
// presets as well as their names.
std::vector<std::string> listedNames(PresetFolder& folder)
{
    std::vector<std::string> names;
    for (const PresetListItem& item : folder.getPresetList())
        names.push_back(item.entry->name);
    return names;
}

// Each test starts with four preset files on disk, an in-memory database that has scanned them,
// and a preset list built on both. Tests change the history or the saved searches through the
// database, then look at the folders the list's tree shows for them.
class SearchFolders : public testing::Test {
protected:
    void SetUp() override
    {
        instrument = AM_PresetListTest::makeInstrument();
        editor = std::make_unique<AM_PresetListTest::TestEditor>(*instrument);
        const fs::path folder = fs::path(AM_Test::tempHome()) / ".tarvo/Drumkrake/UserPresets/Drumkrake";
        // Files left over from an earlier run would be scanned too and break the exact counts,
        // such as the 4 for "all presets".
        fs::remove_all(folder);
        // Two names contain "Kick", one file sits alone in Kits for the display root checks, and
        // the last folder's name has a quote and SQL words in it, which the stored search path of
        // a later test must match as plain text.
        for (const char* file : {"Kick 808.z2o", "Snare 808.z2o", "Kits/Kick Deep.z2o", "x' OR 1=1 --/Hat.z2o"}) {
            fs::create_directories((folder / file).parent_path());
            ASSERT_TRUE(AM_Test::writeFile((folder / file).string(), AM_PresetTest::presetText("Author=Me")));
        }
        library.searchPaths = {{"/Local", folder}};
        database = library.open(":memory:");
        // The scan has to finish before the list is built and counted, as the tests expect the
        // presets to be there at once.
        AM_PresetTest::Library::scanAndWait(*database, library);
        implOf(*database).state.store(6);
        list = std::make_unique<ModulePresetList>(*editor, "Presets", "Presets", kPresetListAllFormats, 0, database);
    }
    void TearDown() override
    {
        // The clock is set outside the fixture and would outlast it. The last test installs one
        // that reads a local variable of that test, so it must be gone before the next test
        // starts.
        AM_SearchListsTesting::setClock(nullptr);
        // Torn down in the reverse order of SetUp: the list was built on the editor and the
        // database, and the editor on the instrument, which therefore goes last.
        list.reset();
        database.reset();
        editor.reset();
        AM_PresetListTest::tearDown(instrument);
    }

    // Looks the folder up by name on each call instead of keeping a pointer. A missing name throws
    // runtime_error and a folder of another type bad_cast, so the test fails there with an
    // exception.
    PresetSearchFolder& searchFolder(const char* name)
    {
        for (PresetFolder* child : list->rootFolder->getChildren()) {
            if (child->getName() == name)
                return dynamic_cast<PresetSearchFolder&>(*child);
        }
        throw std::runtime_error(std::string("no folder ") + name);
    }
    PresetSearchFolder& historyFolder() { return searchFolder("Search History"); }
    PresetSearchFolder& savedFolder() { return searchFolder("Saved Searches"); }
    AM_Presets::SearchHistory& history() { return *implOf(*database).searchHistory; }
    AM_Presets::SavedSearches& saved() { return *implOf(*database).savedSearches; }
    // The reference is good only while that folder exists. Rename, "Save Search" and "Delete"
    // remove the folder they run on, so tests call item() again after them; an index past the end
    // throws from at().
    PresetSearchItemFolder& item(PresetSearchFolder& folder, std::size_t index)
    {
        return dynamic_cast<PresetSearchItemFolder&>(*folder.getChildren().at(index));
    }

    // Declared first and so destroyed last, after the database that was opened from it.
    AM_PresetTest::Library library;
    std::shared_ptr<AM_Presets::Database> database;
    std::unique_ptr<AM_PresetListTest::TestInstrument> instrument;
    std::unique_ptr<AM_PresetListTest::TestEditor> editor;
    std::unique_ptr<ModulePresetList> list;
};

TEST_F(SearchFolders, FollowTheirListsBelowTheRoot)
{
    // After "Local" and the library's branches, the two search folders end the root.
    EXPECT_THAT(childNames(*list->rootFolder),
                ElementsAre("Local", "Favourites", "Junk", "Author", "Bank", "Tags", "Duplicate Names",
                            "Search History", "Saved Searches"));
    EXPECT_FALSE(historyFolder().expanded);
    EXPECT_FALSE(historyFolder().canDrag(0));
    EXPECT_STREQ(historyFolder().getIconName(), "BrowserIcon-SearchFolder");
    EXPECT_STREQ(savedFolder().getIconName(), "BrowserIcon-SavedSearch");
    EXPECT_THAT(historyFolder().getMenuEntries(), ElementsAre("Clear"));
    EXPECT_TRUE(savedFolder().getMenuEntries().empty());
    EXPECT_FALSE(historyFolder().needsUpdate());

    // The empty search is accepted as an entry of its own; only the next insert drops it, which is
    // why two successful calls leave a count of 1.
    ASSERT_TRUE(history().addSearch("", {}, {}));
    ASSERT_TRUE(history().addSearch("KICK", {}, {}));
    EXPECT_THAT(editor->eventsStartingWith("broadcast 114"), testing::Contains("broadcast 114 Presets"));
    EXPECT_EQ(historyFolder().getPresetCount(), 1); // the empty entry went with the second insert
    PresetSearchItemFolder& kick = item(historyFolder(), 0);
    // The star stands in for a count until update() runs. The search ignores case, so "KICK" finds
    // "Kick 808" and "Kick Deep" and the star becomes 2, while the name keeps the spelling that
    // was typed.
    EXPECT_EQ(kick.getDisplayName(), "KICK (*)");
    EXPECT_STREQ(kick.getIconName(), "BrowserIcon-SearchFolder");
    EXPECT_THAT(kick.getMenuEntries(), ElementsAre("Save Search"));
    EXPECT_FALSE(kick.canRename());
    kick.update();
    EXPECT_EQ(kick.getDisplayName(), "KICK (2)");
    EXPECT_THAT(listedNames(kick), ElementsAre("Kick 808", "Kick Deep"));

    // An unnamed empty search shows every preset under the display root.
    auto all = std::make_shared<AM_Presets::SearchItem>();
    // insert() takes a finished item, so the ID is set by hand here. With neither name nor text
    // the item is shown as "all presets".
    all->ID = saved().nextFreeId();
    ASSERT_TRUE(saved().insert(all));
    PresetSearchItemFolder& everything = item(savedFolder(), 0);
    everything.update();
    EXPECT_EQ(everything.getDisplayName(), "all presets (4)");
    EXPECT_THAT(everything.getMenuEntries(), ElementsAre("Delete"));
    EXPECT_TRUE(everything.canRename());

    // The count follows the display root without another update(): Kits holds one file, so 4
    // becomes 1.
    list->setDisplayRootPath("/Local/Kits");
    EXPECT_EQ(everything.getPresetCount(), 1);
    list->setDisplayRootPath("/Local/Gone"); // no folder: searched from "/"
    EXPECT_EQ(everything.getPresetCount(), 4);
}

TEST_F(SearchFolders, StoredSearchesCannotEscapeTheirCondition)
{
    const AM_Sqlite::Database& db = implOf(*database).connection;
    // The rows go straight into the table, past addSearch(). The doubled quote is SQL's way to
    // write one, so the stored path is the text x' OR 1=1 -- and equals a folder name on disk.
    db.exec("INSERT INTO main.searchHistory(ID, created, searchString, searchPath, userInput) "
            "VALUES(1, 2, NULL, 'x'' OR 1=1 --', ''), (2, 1, 'kick ) OR ( snare', NULL, '');");
    // Brings the rows written by plain SQL into the list, from which the folder makes its
    // children.
    history().load();
    ASSERT_EQ(historyFolder().getChildren().size(), 2u);
    // As plain text the path fits one folder, which holds Hat. Were it read as part of the
    // condition, all 4 presets would match.
    EXPECT_EQ(item(historyFolder(), 0).getPresetCount(), 1);
    EXPECT_THAT(listedNames(item(historyFolder(), 0)), ElementsAre("Hat"));
    // No preset has this text. Read as SQL, the brackets would split it into kick or snare and
    // find 3 presets.
    EXPECT_EQ(item(historyFolder(), 1).getPresetCount(), 0);
    EXPECT_TRUE(item(historyFolder(), 1).getPresetList().empty());
}

TEST_F(SearchFolders, RenameChecksTheNameAndMovesTheSearch)
{
    ASSERT_TRUE(saved().addSearch("kick", {}, {}, std::string("alpha")));
    ASSERT_TRUE(saved().addSearch("snare", {}, {}, std::string("beta")));
    EXPECT_THAT(baseNames(savedFolder()), ElementsAre("alpha", "beta"));

    // The name is refused and the list stays as it was, yet the item folder does not survive the
    // call; hence the new lookup for the next rename.
    item(savedFolder(), 0).rename("a/b"); // the folder is gone afterwards
    EXPECT_THAT(editor->messageBoxes, ElementsAre("Renaming folder failed|The name 'a/b' can't be used."));
    EXPECT_THAT(baseNames(savedFolder()), ElementsAre("alpha", "beta"));

    // Saved searches are ordered by name, so the entry moves from index 0 to behind "beta".
    item(savedFolder(), 0).rename("zeta");
    EXPECT_THAT(baseNames(savedFolder()), ElementsAre("beta", "zeta"));
    // Sorted by ID the renamed row still comes first: the rename changes the name in place and
    // keeps the ID.
    EXPECT_THAT(AM_PresetTest::rows(implOf(*database).connection, "SELECT name FROM main.savedSearches ORDER BY ID;"),
                ElementsAre("zeta", "beta"));
}

TEST_F(SearchFolders, SaveSearchMovesTheOnlyEntryAndSelectsIt)
{
    // Kept so that the creation time can still be compared after the entry has left the history.
    const AM_Presets::SearchItemRef kick = history().addSearch("kick", {}, {});
    ASSERT_TRUE(kick);
    // Selected up front, so the test can see the selection follow the search from one folder to
    // the other.
    list->setSelectedFolder(&item(historyFolder(), 0), true);

    // A saved searches table that refuses the insert: the search stays in the history.
    {
        // The fault is declared before the guard that is given its address, so it outlives the
        // hook. The braces end both, and the second attempt runs without the fault.
        AM_PresetTest::SqlFault fault{"INSERT INTO main.savedSearches"};
        AM_PresetTest::FaultHookGuard guard(&AM_PresetTest::failMatchingSql, &fault);
        item(historyFolder(), 0).performMenuAction("Save Search", {});
    }
    // The insert comes before the removal: if the entry left the history first, a failed insert
    // would lose the search.
    EXPECT_EQ(history().items.size(), 1u);
    EXPECT_TRUE(saved().items.empty());

    item(historyFolder(), 0).performMenuAction("Save Search", {});
    EXPECT_TRUE(historyFolder().getChildren().empty());
    EXPECT_TRUE(history().items.empty());
    ASSERT_EQ(savedFolder().getChildren().size(), 1u);
    EXPECT_EQ(list->getSelectedFolder(), &item(savedFolder(), 0));
    EXPECT_TRUE(list->selectedBySearch);
    EXPECT_EQ(item(savedFolder(), 0).item->searchString, "kick");
    // The saved search takes over the creation time of the history entry instead of getting a new
    // one.
    EXPECT_EQ(item(savedFolder(), 0).item->created, kick->created);
    EXPECT_THAT(AM_PresetTest::rows(implOf(*database).connection, "SELECT searchString FROM main.savedSearches;"),
                ElementsAre("kick"));
    EXPECT_TRUE(AM_PresetTest::rows(implOf(*database).connection, "SELECT * FROM main.searchHistory;").empty());
}

TEST_F(SearchFolders, DeleteAndClearEmptyTheirFolders)
{
    ASSERT_TRUE(saved().addSearch("kick", {}, {}, std::string("a")));
    ASSERT_TRUE(saved().addSearch("hat", {}, {}, std::string("b")));
    // Index 1 is "b", the "hat" search, as the items are ordered by name.
    list->setSelectedFolder(&item(savedFolder(), 1), true);
    item(savedFolder(), 1).performMenuAction("Delete", {});
    EXPECT_THAT(baseNames(savedFolder()), ElementsAre("a"));
    EXPECT_EQ(list->getSelectedFolder(), &savedFolder()); // it still has searches

    // The last one: the list's handler moves the selection away from the
    // search that went; the action itself selects nothing.
    list->setSelectedFolder(&item(savedFolder(), 0), true);
    item(savedFolder(), 0).performMenuAction("Delete", {});
    EXPECT_TRUE(savedFolder().getChildren().empty());
    EXPECT_EQ(list->getSelectedFolder(), static_cast<PresetFolder*>(list->getLocalFolder()));

    ASSERT_TRUE(history().addSearch("kick", {}, {}));
    ASSERT_TRUE(history().addSearch("snare", {}, {}));
    // "Clear" runs on the parent folder and takes both entries in one go, from the tree and from
    // the list behind it.
    historyFolder().performMenuAction("Clear", {});
    EXPECT_TRUE(historyFolder().getChildren().empty());
    EXPECT_TRUE(history().items.empty());
}

TEST_F(SearchFolders, ASelectedSearchStaysSelectedAcrossListChanges)
{
    std::int64_t clock = 100;
    // A lambda without captures cannot reach an ordinary local variable but can use a static one,
    // so the counter is handed over through this pointer.
    static std::int64_t* now = nullptr;
    now = &clock;
    // Each reading is one higher, 101, then 102 and so on, so entries added in quick succession
    // still get different times.
    AM_SearchListsTesting::setClock([] { return ++*now; });
    ASSERT_TRUE(history().addSearch("kick", {}, {}));
    list->setSelectedFolder(&item(historyFolder(), 0), true);
    ASSERT_TRUE(history().addSearch("snare", {}, {}));
    // The selected folder is asked for again, not remembered, since the insert may have replaced
    // the item folders; what must stay the same is the search it stands for.
    EXPECT_EQ(dynamic_cast<PresetSearchItemFolder*>(list->getSelectedFolder())->item->searchString, "kick");

    // Gone from its list: "Local" is selected.
    history().remove(dynamic_cast<PresetSearchItemFolder*>(list->getSelectedFolder())->item->ID);
    // addSearch() needed no such call above, but after remove() the test sends the notice itself,
    // and the selection is checked only after it.
    history().notifyListChanged();
    EXPECT_EQ(list->getSelectedFolder(), static_cast<PresetFolder*>(list->getLocalFolder()));
}

} // namespace
