// The folder tree a preset list owns: its root answers the list, the list
// notifies every folder, builds "Local" from disk or from the database's
// folder cache, recounts the shown folders within its budget, renames and
// trashes folders, and lends its name-length limit to the folder copies.

#include "presets/ModulePresetList.h"

#include "platform/AM_FileUtilities.h"
#include "presets/AM_PresetDatabase.h"
#include "presets/PresetDBFolder.h"
#include "presets/PresetFSFolder.h"

#include "AM_PresetLibraryFixture.h"
#include "AM_PresetListTestKit.h"
#include "PresetFolderTestKit.h"
#include "support/AM_TestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

namespace {

namespace fs = boost::filesystem;
using AM_FolderTest::addChild;
using AM_FolderTest::CountFolder;
using AM_FolderTest::ListFolder;

// Names come out in child order, so a comparison against a list checks the order of the folders as
// well as which ones exist.
std::vector<std::string> childNames(PresetFolder& folder)
{
    std::vector<std::string> names;
    for (PresetFolder* child : folder.getChildren())
        names.push_back(child->getName());
    return names;
}

// Looks at direct children only, so a nested folder takes one call per level. The result is null
// both when no child has the name and when the first match is not a PresetFileFolder.
PresetFileFolder* childNamed(PresetFolder& folder, const std::string& name)
{
    for (PresetFolder* child : folder.getChildren()) {
        if (child->getName() == name)
            return dynamic_cast<PresetFileFolder*>(child);
    }
    return nullptr;
}

// Reads the rows as they stand and triggers no refresh, so a test sees exactly what its last
// operation on the list left behind.
std::vector<std::string> displayedNames(const ModulePresetList& list)
{
    std::vector<std::string> names;
    for (const PresetListItem& item : list.displayedItems)
        names.push_back(item.displayKey());
    return names;
}

// Each test starts with a new instrument and editor but no list. The test calls makeList() itself,
// after it has prepared the directory tree and, where needed, the database that the list's
// constructor is to work with.
class PresetListFolders : public testing::Test {
protected:
    void SetUp() override
    {
        instrument = AM_PresetListTest::makeInstrument();
        editor = std::make_unique<AM_PresetListTest::TestEditor>(*instrument);
    }
    void TearDown() override
    {
        // The replacement trash function is global and would otherwise carry over into later
        // tests. The rest goes in reverse order of construction: the list was built on the editor,
        // and the editor on the instrument.
        AM_FileUtilitiesTesting::setTrashFunction(nullptr);
        list.reset();
        editor.reset();
        AM_PresetListTest::tearDown(instrument);
    }
    ModulePresetList& makeList(std::int64_t limit, std::shared_ptr<AM_Presets::Database> database = nullptr)
    {
        // Without this reset the new list would be constructed while the old one was still alive,
        // because the assignment below destroys the old one only afterwards. Every reference or
        // folder pointer taken from an earlier list is invalid from here on.
        list.reset();
        list = std::make_unique<ModulePresetList>(*editor, "Presets", "Presets", kPresetListAllFormats, limit,
                                                  std::move(database));
        return *list;
    }

    // The list's folder ("Local"), made afresh with the given files below it.
    static fs::path presetFolder() { return fs::path(AM_Test::tempHome()) / ".tarvo/Drumkrake/UserPresets/Drumkrake"; }
    // Must run before openDatabase() and makeList(), which take in the tree as it is at that
    // moment. The files hold a minimal preset text, while the entries in folders stay empty
    // directories. The ASSERT inside leaves only this helper on failure, not the calling test.
    static void makeLocalTree(const std::vector<std::string>& files, const std::vector<std::string>& folders = {})
    {
        // Clears what an earlier loop pass left, such as a "Drums" directory that would block the
        // next rename to that name.
        fs::remove_all(presetFolder());
        fs::create_directories(presetFolder());
        for (const std::string& file : files) {
            // Creates the whole chain above the file: "Kits/Acoustic/Kick.z2o" gives both Kits and
            // Kits/Acoustic.
            fs::create_directories((presetFolder() / file).parent_path());
            ASSERT_TRUE(AM_Test::writeFile((presetFolder() / file).string(), AM_PresetTest::presetText("Author=Me")));
        }
        for (const std::string& folder : folders)
            fs::create_directories(presetFolder() / folder);
    }
    // A ready database whose "/Local" is the list's folder, scanned.
    std::shared_ptr<AM_Presets::Database> openDatabase()
    {
        // Set before the scan, so that "/Local" in the database and the list's own folder are the
        // same directory. That match is what gives the list a PresetDBFolder as "Local"; with
        // another directory it reads from disk.
        library.searchPaths = {{"/Local", presetFolder()}};
        std::shared_ptr<AM_Presets::Database> database = library.open(":memory:");
        AM_PresetTest::Library::scanAndWait(*database, library);
        // Sets the state by hand: in these tests renaming and trashing go through at 6, and are
        // refused at 4 as a scan in progress.
        implOf(*database).state.store(6);
        return database;
    }
    // Each row reads "path|name", sorted by preset name rather than by path, so
    // "/Local/Drums/Acoustic|Kick" comes before "/Local/Drums|Snare".
    static std::vector<std::string> presetRows(AM_Presets::Database& database)
    {
        return AM_PresetTest::rows(implOf(database).connection, "SELECT path, name FROM main.presets ORDER BY name;");
    }

    // Declared first and therefore destroyed last, after the instrument, the editor and the list
    // that may still share the database opened from it.
    AM_PresetTest::Library library;

    std::unique_ptr<AM_PresetListTest::TestInstrument> instrument;
    std::unique_ptr<AM_PresetListTest::TestEditor> editor;
    std::unique_ptr<ModulePresetList> list;
};

TEST_F(PresetListFolders, EveryFolderFindsItsListAndHearsIt)
{
    ModulePresetList& presets = makeList(0);
    presets.rootFolder->children.clear(); // a tree of the test's own in place of the list's "Local"
    ListFolder* local = addChild<ListFolder>(*presets.rootFolder, "Local");
    ListFolder* kits = addChild<ListFolder>(*local, "Kits");
    ListFolder* user = addChild<ListFolder>(*presets.rootFolder, "User");
    EXPECT_EQ(kits->getModulePresetList(), &presets);
    EXPECT_EQ(kits->getPath(), "/Local/Kits");

    std::vector<std::string> order;
    presets.notifyFolders([&order](PresetFolder& folder) { order.push_back(folder.getName()); });
    // The walk includes the root itself, visits a parent before its children, and finishes one
    // subtree before the next sibling: Kits comes between Local and User.
    EXPECT_EQ(order, (std::vector<std::string>{"/", "Local", "Kits", "User"}));

    local->shownInView = true;
    kits->shownInView = true;
    // Leaves Local as the one drawn folder that still needs a count, so the refresh below has a
    // single recount to do.
    kits->update(); // up to date already
    user->shownInView = false;
    presets.refreshDisplayedItems();
    EXPECT_FALSE(local->updatePending);
    EXPECT_TRUE(user->updatePending); // not drawn: still stale
}

// A copied preset whose name is taken gets a free name within the list's
// maximum preset-name length, recorded against its source.
TEST_F(PresetListFolders, CopiesUseTheListsNameLimit)
{
    const fs::path dir = AM_Test::makeTempDir("listcopy");
    fs::create_directories(dir / "library");
    fs::create_directories(dir / "target" / "Tag");
    const fs::path source = dir / "library" / "LongName.z2o";
    ASSERT_TRUE(AM_Test::writeFile(source.string(), "new"));
    ASSERT_TRUE(AM_Test::writeFile((dir / "target" / "Tag" / "LongName.z2o").string(), "old"));

    // The limit counts the terminator, so "LongName" with its eight characters is already one too
    // long, quite apart from being taken in the target folder.
    ModulePresetList& presets = makeList(8); // seven bytes and the terminator
    // The last argument gives the folder its preset files, here one that lies in a different
    // directory from the copy's target.
    ListFolder* tag = addChild<ListFolder>(*presets.rootFolder, "Tag", std::vector<std::string>{source.string()});
    AM_Clipboard::Item item;
    tag->copyContentsTo(item, (dir / "target" / "Tag").string());

    ASSERT_EQ(item.userData.size(), 1u);
    // The item's userData is keyed by the path of the new copy and holds the path of the source,
    // so the chosen name can be read back from the key.
    const fs::path copy = item.userData.begin()->first;
    EXPECT_EQ(boost::any_cast<std::string>(item.userData.begin()->second), source.string());
    EXPECT_EQ(copy.parent_path(), dir / "target" / "Tag");
    EXPECT_EQ(copy.extension(), ".z2o");
    EXPECT_LT(copy.stem().string().size(), 8u) << copy;
    EXPECT_EQ(AM_Test::readFile(copy.string()), "new");
    // The clash is solved by renaming the copy; the preset that had the name first keeps its
    // contents.
    EXPECT_EQ(AM_Test::readFile((dir / "target" / "Tag" / "LongName.z2o").string()), "old");
}

TEST_F(PresetListFolders, LocalComesFromDiskOrTheFolderCacheAndKeepsItsExpandedFolders)
{
    // Both passes expect the same tree, whether it was read from the directory or from the folder
    // cache. Only the class of "Local" differs.
    for (const bool withDatabase : {false, true}) {
        SCOPED_TRACE(withDatabase ? "database" : "disk");
        makeLocalTree({"Kits/Acoustic/Kick.z2o", "Kits/Snare.z2o"}, {"Pads"});
        ModulePresetList& presets = makeList(0, withDatabase ? openDatabase() : nullptr);
        PresetFileFolder* local = presets.getLocalFolder();
        ASSERT_NE(local, nullptr);
        EXPECT_EQ(dynamic_cast<PresetDBFolder*>(local) != nullptr, withDatabase);
        EXPECT_EQ(local->getPath(), "/Local");
        EXPECT_EQ(local->getDirectory(), presetFolder());
        ASSERT_EQ(childNames(*local), (std::vector<std::string>{"Kits", "Pads"}));
        PresetFileFolder* kits = childNamed(*local, "Kits");
        EXPECT_EQ(childNames(*kits), std::vector<std::string>{"Acoustic"});
        // Counts just the presets directly in the folder: Snare is in, Kick one level down in
        // Acoustic is not.
        EXPECT_EQ(kits->getPresetCount(), 1);
        // Two nested levels are expanded, so the rebuild has to restore the state below the first
        // level too.
        kits->setExpanded(true);
        childNamed(*kits, "Acoustic")->setExpanded(true);

        fs::create_directories(presetFolder() / "Kits" / "Electronic");
        if (withDatabase) {
            // With a database the tree is built from the cached folders, so the new directory
            // would not show up in it until the cache has been made again.
            ASSERT_TRUE(implOf(*presets.database).recreateFolderCache());
        }
        // Drops the events of the setup, so that the check below sees what the rebuild alone
        // sends: exactly one broadcast.
        editor->events.clear();
        presets.buildLocalFolders();
        EXPECT_EQ(editor->events, std::vector<std::string>{"broadcast 72"});
        EXPECT_EQ(presets.getLocalFolder(), local); // the same kind: kept, its subtree rebuilt
        // Looked up again because the rebuild replaces everything below "Local"; the earlier kits
        // pointer must not be used after it.
        kits = childNamed(*local, "Kits");
        ASSERT_NE(kits, nullptr);
        EXPECT_EQ(childNames(*kits), (std::vector<std::string>{"Acoustic", "Electronic"}));
        EXPECT_TRUE(kits->expanded);
        EXPECT_TRUE(childNamed(*kits, "Acoustic")->expanded);
        // A folder that was not there before starts collapsed, and one that was collapsed stays
        // so.
        EXPECT_FALSE(childNamed(*kits, "Electronic")->expanded);
        EXPECT_FALSE(childNamed(*local, "Pads")->expanded);
    }
}

// The counts of the rows the browser drew are brought up to date in display
// order until 10 ms have passed; the rest waits for the next tick.
TEST_F(PresetListFolders, ShownFoldersAreRecountedWithinTheBudget)
{
    ModulePresetList& presets = makeList(0);
    // Removes the list's own "Local", which would otherwise be a row of its own in front of the
    // counted ones.
    presets.rootFolder->children.clear();
    std::vector<CountFolder*> rows;
    for (const char* name : {"A", "B", "C", "D"}) {
        rows.push_back(addChild<CountFolder>(*presets.rootFolder, name, 5));
        rows.back()->shownInView = true;
    }
    // Keeps shownInView unset, so it must stay stale however much of the budget is left.
    CountFolder* notDrawn = addChild<CountFolder>(*presets.rootFolder, "E", 5);
    CountFolder* collapsed = addChild<CountFolder>(*rows[0], "A1", 5); // below A, which is collapsed
    collapsed->shownInView = true;

    std::chrono::steady_clock::time_point now{};
    // The clock moves on 4 ms at every reading and not otherwise, so the number of recounts that
    // fit in the budget is fixed and does not depend on the speed of the machine.
    presets.monotonicNow = [&now] { return now += std::chrono::milliseconds(4); };
    // Lists the stale folders in the order of the vector below, not in display order: A1 comes
    // last although it lies under A. Each name is followed by a space, the last one too.
    const auto pending = [&] {
        std::string names;
        for (PresetFolder* folder : std::vector<PresetFolder*>{rows[0], rows[1], rows[2], rows[3], notDrawn, collapsed})
            names += folder->updatePending ? folder->getName() + " " : "";
        return names;
    };
    // True means that drawn rows are still stale and another call is needed.
    EXPECT_TRUE(presets.refreshDisplayedItems()); // 4 and 8 ms: A and B; 12 ms: stop
    EXPECT_EQ(pending(), "C D E A1 ");
    EXPECT_TRUE(presets.displayedCountsPending);
    EXPECT_EQ(rows[0]->getDisplayName(), "A (5)");
    // A star takes the place of the count until the folder has been recounted.
    EXPECT_EQ(rows[2]->getDisplayName(), "C (*)");
    // The second call goes on with C and D, which fit at 4 and 8 ms of a new budget. E and A1 are
    // stale but not displayed, so they don't keep the work pending; otherwise it would never end.
    EXPECT_FALSE(presets.refreshDisplayedItems());
    EXPECT_EQ(pending(), "E A1 ");
    EXPECT_FALSE(presets.displayedCountsPending);

    // Expanding A makes A1 a displayed row, and so due for a count. E is still not drawn and stays
    // stale.
    rows[0]->setExpanded(true);
    presets.onTimerTick(); // the list's own timer tick does the same work
    EXPECT_EQ(pending(), "E ");
}

TEST_F(PresetListFolders, RenameMovesDiskRowsTreeAndSelectionTogether)
{
    for (const bool withDatabase : {false, true}) {
        SCOPED_TRACE(withDatabase ? "database" : "disk");
        makeLocalTree({"Kits/Acoustic/Kick.z2o", "Kits/Snare.z2o"}, {"Pads"});
        ModulePresetList& presets = makeList(0, withDatabase ? openDatabase() : nullptr);
        PresetFileFolder* local = presets.getLocalFolder();
        PresetFileFolder* kits = childNamed(*local, "Kits");
        // The expanded and selected folder lies below the one to be renamed, so its state and the
        // selection have to follow a change in the middle of their path.
        childNamed(*kits, "Acoustic")->setExpanded(true);
        presets.setSelectedFolder(childNamed(*kits, "Acoustic"), false);
        EXPECT_EQ(displayedNames(presets), std::vector<std::string>{"Kick"});
        // Selecting may have sent events of its own; the count at the end is for the rename only.
        editor->events.clear();

        kits->rename("Drums"); // the folder hands it to the list
        EXPECT_TRUE(editor->messageBoxes.empty());
        EXPECT_FALSE(fs::exists(presetFolder() / "Kits"));
        EXPECT_TRUE(fs::exists(presetFolder() / "Drums" / "Acoustic" / "Kick.z2o"));
        if (withDatabase) {
            // Both the presets directly in the folder and those deeper down get the new path
            // prefix, while their names stay.
            EXPECT_EQ(presetRows(*presets.database),
                      (std::vector<std::string>{"/Local/Drums/Acoustic|Kick", "/Local/Drums|Snare"}));
        }
        EXPECT_EQ(childNames(*local), (std::vector<std::string>{"Drums", "Pads"}));
        EXPECT_EQ(childNamed(*local, "Drums"), kits); // renamed in place
        EXPECT_EQ(kits->getPath(), "/Local/Drums");
        EXPECT_EQ(kits->getDirectory(), presetFolder() / "Drums");
        // The renamed folder is the same object as before, but its children are fetched again by
        // name: nothing here relies on their old pointers.
        PresetFileFolder* acoustic = childNamed(*kits, "Acoustic");
        ASSERT_NE(acoustic, nullptr);
        EXPECT_TRUE(acoustic->expanded);
        EXPECT_EQ(acoustic->getPath(), "/Local/Drums/Acoustic");
        EXPECT_EQ(acoustic->getPresetCount(), 1);
        EXPECT_EQ(presets.currentFolderPath, "/Local/Drums/Acoustic");
        // Path and folder pointer must agree: the selection is the Acoustic folder now in the
        // tree, not one from before the rename.
        EXPECT_EQ(presets.getSelectedFolder(), acoustic);
        EXPECT_EQ(displayedNames(presets), std::vector<std::string>{"Kick"});
        // Disk, rows, tree and selection change under a single notification, so listeners don't
        // get one for each step.
        EXPECT_EQ(editor->eventsStartingWith("broadcast 72").size(), 1u);
    }
}

// A database whose "/Local" is another folder (as for a module's list): the
// list's "Local" is read from disk, and renaming or trashing its folders
// leaves the database's rows of that other folder alone.
TEST_F(PresetListFolders, FoldersTheDatabaseDoesNotHoldLeaveItsRowsAlone)
{
    library.searchPaths = {{"/Local", library.folder}};
    // The database gets a "/Local/Kits" of its own, from another directory. A rename that went by
    // the path in the tree alone would hit this row.
    library.write("Kits/Other.z2o", AM_PresetTest::presetText("Author=Me"));
    std::shared_ptr<AM_Presets::Database> database = library.open(":memory:");
    AM_PresetTest::Library::scanAndWait(*database, library);
    implOf(*database).state.store(6);
    makeLocalTree({"Kits/Snare.z2o", "Pads/Pad.z2o"});
    ModulePresetList& presets = makeList(0, database);
    PresetFileFolder* local = presets.getLocalFolder();
    // A PresetFSFolder although a database was passed: the directory behind "/Local" decides, not
    // the presence of a database.
    ASSERT_NE(dynamic_cast<PresetFSFolder*>(local), nullptr);
    const AM_PresetTest::LibrarySnapshot before = AM_PresetTest::snapshot(implOf(*database).connection);

    EXPECT_TRUE(presets.renameFolder(childNamed(*local, "Kits"), "Drums"));
    EXPECT_TRUE(fs::exists(presetFolder() / "Drums" / "Snare.z2o"));
    EXPECT_TRUE(presets.trashFolder(childNamed(*local, "Pads"), false));
    EXPECT_EQ(childNames(*local), std::vector<std::string>{"Drums"});
    // The snapshot compares the library's contents before and after both operations, so a change
    // to any row it covers would show, not just one in Kits or Pads.
    EXPECT_EQ(AM_PresetTest::snapshot(implOf(*database).connection), before);
}

TEST_F(PresetListFolders, RefusedRenamesChangeNothing)
{
    // "MIDI Programs" is put inside Kits, so its refusal comes from its name and not from being a
    // top-level folder.
    makeLocalTree({"Kits/Snare.z2o"}, {"Pads", "Kits/MIDI Programs"});
    ModulePresetList& presets = makeList(0, openDatabase());
    PresetFileFolder* local = presets.getLocalFolder();
    PresetFileFolder* kits = childNamed(*local, "Kits");
    PresetFileFolder* programs = childNamed(*kits, "MIDI Programs");
    const std::vector<std::string> rowsBefore = presetRows(*presets.database);

    const std::string fixed = "Top-level folders and \"MIDI Programs\" keep their names.";
    // Each case is refused for one reason. "Drums" would be accepted at state 6, so the last row
    // fails because of the state alone.
    const struct {
        PresetFileFolder* folder;
        std::string newName;
        std::int32_t state;
        std::string reason;
    } cases[] = {
        {local, "Mine", 6, fixed},
        {programs, "Programs", 6, fixed},
        {kits, "a/b", 6, "The name 'a/b' can't be used."},
        {kits, "a:b", 6, "The name 'a:b' can't be used."},
        {kits, "..", 6, "The name '..' can't be used."},
        {kits, "Pads", 6, "'Pads' exists already."},
        {kits, "Drums", 4, "The preset library is being scanned; try again when the scan is done."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.newName);
        implOf(*presets.database).state.store(c.state);
        editor->messageBoxes.clear();
        EXPECT_FALSE(presets.renameFolder(c.folder, c.newName));
        // The kit records a box as "title|text". Comparing the whole list shows that a refusal
        // puts up exactly one.
        EXPECT_EQ(editor->messageBoxes,
                  std::vector<std::string>{"Rename Preset Folder Error|Renaming folder failed\n" + c.reason});
        // Tree, disk and rows are checked after each case, since a refusal must come before the
        // first of them is touched.
        EXPECT_EQ(childNames(*local), (std::vector<std::string>{"Kits", "Pads"}));
        EXPECT_EQ(childNames(*kits), std::vector<std::string>{"MIDI Programs"});
        EXPECT_TRUE(fs::exists(presetFolder() / "Kits" / "MIDI Programs"));
        EXPECT_EQ(presetRows(*presets.database), rowsBefore);
    }
    // The last case left the state at 4, which would refuse the next call as well. Renaming to the
    // present name succeeds: the folder's own directory does not count as a name that exists
    // already.
    implOf(*presets.database).state.store(6);
    EXPECT_TRUE(presets.renameFolder(kits, "Kits")); // the same name: nothing to do
}

TEST_F(PresetListFolders, TrashTakesTheFolderFromDiskRowsAndTree)
{
    makeLocalTree({"Kits/Acoustic/Kick.z2o", "Kits/Snare.z2o", "Pads/Pad.z2o"}, {"Zeta"});
    ModulePresetList& presets = makeList(0, openDatabase());
    PresetFileFolder* local = presets.getLocalFolder();
    PresetFileFolder* kits = childNamed(*local, "Kits");
    // Selects a folder inside the one to be trashed, so the selection loses its place and has to
    // move.
    presets.setSelectedFolder(childNamed(*kits, "Acoustic"), false);
    editor->events.clear();

    // The menu action deletes the folder it is called on, so kits is a dangling pointer after this
    // line.
    kits->performMenuAction(kits->getRemoveActionName(), {}); // "Move to Trash"; the folder is gone now
    EXPECT_TRUE(editor->messageBoxes.empty());
    // Through the desktop's trash (GIO keeps the trash folder it found first
    // for the whole process, so where it lies is the platform tests' business).
    EXPECT_FALSE(fs::exists(presetFolder() / "Kits"));
    EXPECT_EQ(presetRows(*presets.database), std::vector<std::string>{"/Local/Pads|Pad"});
    // The pattern covers Kits and every cached folder below it, such as "/Local/Kits/Acoustic". A
    // leftover here would bring the folder back when the tree is next built from the cache.
    EXPECT_TRUE(AM_PresetTest::rows(implOf(*presets.database).connection,
                                    "SELECT dbPath FROM main.dirCache WHERE dbPath GLOB '/Local/Kits*';")
                    .empty());
    EXPECT_EQ(childNames(*local), (std::vector<std::string>{"Pads", "Zeta"}));
    // The selection was inside: it moves to the next sibling.
    EXPECT_EQ(presets.currentFolderPath, "/Local/Pads");
    // The rows follow the selection to Pads instead of still showing the trashed presets.
    EXPECT_EQ(displayedNames(presets), std::vector<std::string>{"Pad"});
    EXPECT_EQ(editor->eventsStartingWith("broadcast 116"), std::vector<std::string>{"broadcast 116 Presets"});
    EXPECT_EQ(editor->eventsStartingWith("broadcast 72").size(), 1u);

    // A directory deleted already: only rows and tree are left to change.
    static int trashCalls = 0;
    // The counter is static because a lambda that captures nothing can still use it. The function
    // would report success, so only the count can tell whether it was called.
    AM_FileUtilitiesTesting::setTrashFunction([](const char*, std::string&) { return ++trashCalls > 0; });
    fs::remove_all(presetFolder() / "Zeta");
    EXPECT_TRUE(presets.trashFolder(childNamed(*local, "Zeta"), true));
    EXPECT_EQ(trashCalls, 0);
    EXPECT_EQ(childNames(*local), std::vector<std::string>{"Pads"});
    // Zeta was not selected, so trashing it leaves the selection where it was.
    EXPECT_EQ(presets.currentFolderPath, "/Local/Pads");

    EXPECT_FALSE(presets.trashFolder(local, false));
    // The one box also shows that neither trash before it put up a message.
    EXPECT_EQ(editor->messageBoxes, std::vector<std::string>{"Trash Preset Folder Error|Moving folder to trash "
                                                             "failed\nTop-level folders can't be moved to the trash."});
    EXPECT_TRUE(fs::is_directory(presetFolder()));
}

// Regression: a trash that failed still removed the folder's rows and the
// folder, though its directory was on disk.
TEST_F(PresetListFolders, AFailedTrashChangesNothing)
{
    makeLocalTree({"Kits/Snare.z2o", "Pads/Pad.z2o"});
    ModulePresetList& presets = makeList(0, openDatabase());
    PresetFileFolder* local = presets.getLocalFolder();
    PresetFileFolder* kits = childNamed(*local, "Kits");
    // The folder itself is selected, so a selection that moved too early would show.
    presets.setSelectedFolder(kits, false);
    const AM_PresetTest::LibrarySnapshot before = AM_PresetTest::snapshot(implOf(*presets.database).connection);
    // Fails without touching the disk. The text it sets must reach the user as the reason in the
    // message box.
    AM_FileUtilitiesTesting::setTrashFunction([](const char*, std::string& text) {
        text = "Unable to find or create trash directory";
        return false;
    });
    editor->events.clear();

    EXPECT_FALSE(presets.trashFolder(kits, false));
    EXPECT_EQ(editor->messageBoxes, std::vector<std::string>{"Trash Preset Folder Error|Moving folder to trash "
                                                             "failed\nUnable to find or create trash directory"});
    EXPECT_TRUE(fs::exists(presetFolder() / "Kits" / "Snare.z2o"));
    // Rows may go only after the directory has really been moved, otherwise the database would no
    // longer list presets that are still on disk.
    EXPECT_EQ(AM_PresetTest::snapshot(implOf(*presets.database).connection), before);
    EXPECT_EQ(childNames(*local), (std::vector<std::string>{"Kits", "Pads"}));
    EXPECT_EQ(kits->getName(), "Kits"); // still alive
    EXPECT_EQ(presets.currentFolderPath, "/Local/Kits");
    EXPECT_TRUE(editor->eventsStartingWith("broadcast 72").empty());

    // While the database is busy nothing is trashed at all.
    implOf(*presets.database).state.store(4);
    editor->messageBoxes.clear();
    // The failing trash function is still installed, yet the reason given is the scan: the state
    // is checked before the trash is tried.
    EXPECT_FALSE(presets.trashFolder(kits, false));
    EXPECT_EQ(editor->messageBoxes,
              std::vector<std::string>{"Trash Preset Folder Error|Moving folder to trash failed\nThe preset library "
                                       "is being scanned; try again when the scan is done."});
    EXPECT_TRUE(fs::exists(presetFolder() / "Kits" / "Snare.z2o"));
}

// Regression: a folder that found its directory gone refreshed the tree from
// inside its own listing, deleting itself while it ran.
TEST_F(PresetListFolders, AGoneDirectoryIsRefreshedOnTheNextTick)
{
    for (const bool withDatabase : {false, true}) {
        SCOPED_TRACE(withDatabase ? "database" : "disk");
        makeLocalTree({"Kits/Snare.z2o"}, {"Pads"});
        ModulePresetList& presets = makeList(0, withDatabase ? openDatabase() : nullptr);
        PresetFileFolder* local = presets.getLocalFolder();
        PresetFileFolder* kits = childNamed(*local, "Kits");
        presets.setSelectedFolder(kits, false);
        // Takes the directory away without telling the list, as another program might do.
        fs::remove_all(presetFolder() / "Kits");
        editor->events.clear();
        editor->messageBoxes.clear();

        // Both queries find the directory gone and each reports it, hence the same message twice
        // below. Neither may rebuild the tree, because the folder is still running its own method
        // at that point.
        EXPECT_TRUE(kits->getPresetList().empty());
        EXPECT_FALSE(kits->hasPresets());
        EXPECT_EQ(kits->getName(), "Kits"); // still there for the operation that asked
        EXPECT_EQ(childNames(*local), (std::vector<std::string>{"Kits", "Pads"}));
        const std::string message = "Files/Folder Changed Error|File at " + (presetFolder() / "Kits").string() +
                                    " could not be found. Will refresh now.";
        EXPECT_EQ(editor->messageBoxes, (std::vector<std::string>{message, message}));
        // No broadcast yet: the refresh is only noted and waits for the timer.
        EXPECT_TRUE(editor->eventsStartingWith("broadcast 72").empty());

        presets.onTimerTick();
        EXPECT_EQ(childNames(*local), std::vector<std::string>{"Pads"}); // the folder cache was walked again
        // The selection goes to the parent here, whereas trashing through the list moves it to the
        // next sibling.
        EXPECT_EQ(presets.currentFolderPath, "/Local"); // the selection's folder went
        EXPECT_EQ(editor->eventsStartingWith("broadcast 72").size(), 1u);
        // The first tick has used up the request, so a second one must not rebuild or notify
        // again.
        presets.onTimerTick(); // once only
        EXPECT_EQ(editor->eventsStartingWith("broadcast 72").size(), 1u);
    }
}

} // namespace
