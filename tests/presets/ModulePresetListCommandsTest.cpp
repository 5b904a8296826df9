// The commands behind the browser's menus, on a list over a scanned
// database: typed names are checked before any path is built (a refused name
// changes nothing), renames move file and row together, copies into the
// user folder get free names and carry their tags, the trash takes files and
// rows, folders are made from trimmed names, and rows of files a drag moved
// away are dropped.

#include "presets/ModulePresetList.h"

#include "platform/AM_FileUtilities.h"
#include "presets/AM_PresetDatabase.h"
#include "presets/AM_MetaBlockWriter.h"
#include "presets/AM_PresetDatabaseImpl.h"
#include "presets/PresetFileFolder.h"

#include "AM_PresetLibraryFixture.h"
#include "AM_PresetListTestKit.h"
#include "support/AM_TestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = boost::filesystem;

// The trash of the test: files go into "<home>/TestTrash".
fs::path testTrash() { return fs::path(AM_Test::tempHome()) / "TestTrash"; }

// Stands in for the system's trash and has the signature setTrashFunction expects. It reports
// through the return value and errorText and throws nothing. If the folder cannot be made, the
// rename fails as well and its error is the one passed on.
bool moveIntoTestTrash(const char* path, std::string& errorText)
{
    boost::system::error_code error;
    fs::create_directories(testTrash(), error);
    fs::rename(path, testTrash() / fs::path(path).filename(), error);
    errorText = error ? error.message() : std::string();
    return !error;
}

// Sets up the chain the commands need: files on disk, a scanned in-memory database over them, and
// a list that shows them in an editor. The tests then compare disk, rows, selection and message
// boxes, since a command has to keep all of these in step.
class PresetListCommands : public testing::Test {
protected:
    void SetUp() override
    {
        instrument = AM_PresetListTest::makeInstrument();
        editor = std::make_unique<AM_PresetListTest::TestEditor>(*instrument);
        // Both folders lie in the test home, which is not made anew for each test, so leftovers
        // are cleared before the files are written.
        fs::remove_all(testTrash());
        fs::remove_all(folder());
        fs::create_directories(folder() / "Kits");
        for (const char* name : {"Kick", "Snare", "Kits/Hat"}) {
            ASSERT_TRUE(AM_Test::writeFile((folder() / (std::string(name) + ".z2o")).string(),
                                           AM_PresetTest::presetText("Author=Me")));
        }
        library.searchPaths = {{"/Local", folder()}};
        database = library.open(":memory:");
        // Waits until the scan has written a row for each file; idOf and the tag queries rely on
        // these rows.
        AM_PresetTest::Library::scanAndWait(*database, library);
        // The commands act in this state. Tests that store 3 instead get a refusal, which is how a
        // busy library is imitated without a scan.
        implOf(*database).state.store(6);
        list = std::make_unique<ModulePresetList>(*editor, "Presets", "Presets", kPresetListAllFormats, 0, database);
        // Fills the list, without which findItemByPath would have nothing to find.
        list->refreshCurrentFolder(false);
    }
    void TearDown() override
    {
        // The trash function is shared by the whole process, so it is reset here even when a test
        // stops early. The objects are then released in the reverse order of their making, as the
        // list refers to the editor and the editor to the instrument.
        AM_FileUtilitiesTesting::setTrashFunction(nullptr);
        list.reset();
        database.reset();
        editor.reset();
        AM_PresetListTest::tearDown(instrument);
    }
    static fs::path folder() { return fs::path(AM_Test::tempHome()) / ".tarvo/Drumkrake/UserPresets/Drumkrake"; }
    // Finds items of the folder the list currently shows and gives null for others. Tests look an
    // item up at each use, because a command may refresh the list and the earlier pointer with it.
    const PresetListItem* item(const std::string& name)
    {
        return list->findItemByPath((folder() / (name + ".z2o")).string());
    }
    // Names come without their folder, so Kits/Hat appears as "Hat".
    std::vector<std::string> rows()
    {
        return AM_PresetTest::rows(implOf(*database).connection, "SELECT name FROM main.presets ORDER BY name;");
    }
    // Gives -1 for a path without a row, a value that no stored preset has.
    std::int64_t idOf(const std::string& name)
    {
        return implOf(*database).getPresetIDForPath(folder() / (name + ".z2o")).value_or(-1);
    }
    std::vector<std::string> tagsOf(std::int64_t id)
    {
        return AM_PresetTest::rows(implOf(*database).connection,
                                   "SELECT tagID FROM main.tagMap WHERE presetID=" + std::to_string(id) +
                                       " ORDER BY tagID;");
    }

    AM_PresetTest::Library library;
    std::unique_ptr<AM_PresetListTest::TestInstrument> instrument;
    std::unique_ptr<AM_PresetListTest::TestEditor> editor;
    std::shared_ptr<AM_Presets::Database> database;
    std::unique_ptr<ModulePresetList> list;
};

// Blanks, tabs and line ends are cut off before the checks run, so " .hidden" is refused for its
// leading dot while "\tKit\n" is fine. A tab inside the name is refused. "Über" has bytes above
// 0x7f, which must not be taken for control characters.
TEST(PresetListTypedNames, TrimmedOrRefused)
{
    const struct {
        const char* typed;
        std::optional<std::string> name;
    } cases[] = {
        {" Drums ", "Drums"}, {"Bass 2", "Bass 2"}, {"\tKit\n", "Kit"},  {"Über", "Über"},
        {"a/b", std::nullopt}, {"..", std::nullopt}, {".", std::nullopt}, {".x", std::nullopt},
        {"\t", std::nullopt},  {"   ", std::nullopt}, {"", std::nullopt}, {"a\tb", std::nullopt},
        {"a:b", std::nullopt}, {"a\x7f", std::nullopt}, {" .hidden", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ModulePresetList::checkTypedName(c.typed), c.name) << "'" << c.typed << "'";
    }
}

TEST_F(PresetListCommands, RenameMovesFileAndRowAndRefusedNamesChangeNothing)
{
    const std::int64_t kick = idOf("Kick");
    ASSERT_GT(kick, 0);
    ASSERT_NE(item("Kick"), nullptr);
    // The selection holds paths, not items, so the rename has to replace the old path in it;
    // otherwise the selection would point to a file that is gone.
    list->selectedPaths = {(folder() / "Kick.z2o").string()};
    EXPECT_TRUE(list->renamePreset(*item("Kick"), " Big Kick "));
    EXPECT_TRUE(fs::exists(folder() / "Big Kick.z2o"));
    EXPECT_FALSE(fs::exists(folder() / "Kick.z2o"));
    EXPECT_EQ(idOf("Big Kick"), kick) << "the row keeps its id and follows the file";
    EXPECT_EQ(rows(), (std::vector<std::string>{"Big Kick", "Hat", "Snare"}));
    EXPECT_EQ(list->selectedPaths, (std::vector<std::string>{(folder() / "Big Kick.z2o").string()}));
    ASSERT_NE(item("Big Kick"), nullptr) << "listed under its new name";

    // "Snare" is a valid name but belongs to another preset, and taking it would overwrite that
    // file. The others fail as names.
    for (const char* refused : {"a/b", "..", ".x", "\t", "   ", "Snare"}) {
        // Cleared for each name, so that the count of 1 proves that every refusal reports itself
        // exactly once.
        editor->messageBoxes.clear();
        EXPECT_FALSE(list->renamePreset(*item("Big Kick"), refused)) << refused;
        ASSERT_EQ(editor->messageBoxes.size(), 1u) << refused;
        EXPECT_EQ(editor->messageBoxes.front().substr(0, 19), "Rename Preset Error") << refused;
    }
    EXPECT_TRUE(fs::exists(folder() / "Big Kick.z2o"));
    // A folder "a" would be left here if "a/b" had been joined to a path before it was checked.
    EXPECT_FALSE(fs::exists(folder() / "a"));
    EXPECT_EQ(rows(), (std::vector<std::string>{"Big Kick", "Hat", "Snare"}));

    // While the library is scanned the rename is refused before the disk is touched.
    implOf(*database).state.store(3);
    EXPECT_FALSE(list->renamePreset(*item("Big Kick"), "Later"));
    EXPECT_TRUE(fs::exists(folder() / "Big Kick.z2o"));
}

TEST_F(PresetListCommands, CopiesIntoTheUserFolderGetFreeNamesCarryTheirTagsAndAreSelected)
{
    // The tags are written straight to the table, so the copy has to take them from the row of its
    // source and not from the file.
    implOf(*database).connection.exec("INSERT INTO main.tagMap(presetID, tagID) VALUES(" +
                                      std::to_string(idOf("Kick")) + ", 3), (" + std::to_string(idOf("Kick")) +
                                      ", 20001);");
    list->setCurrentDirectory(folder() / "Kits");
    const PresetListItem* hat = list->findItemByPath((folder() / "Kits/Hat.z2o").string());
    ASSERT_NE(hat, nullptr);
    EXPECT_TRUE(list->allItemsInUserFolder({hat}));
    // Items built by hand, with no file behind them, are enough here, as the question is decided
    // from their paths.
    const PresetListItem outside(newPresetListEntry(0, "Far", ".z2o", "/elsewhere/Factory", "/Factory", -1), nullptr);
    // The path ends in "Drumkrake2", so a plain comparison of the first characters would wrongly
    // place it inside the user folder.
    const PresetListItem nearby(newPresetListEntry(0, "Near", ".z2o", folder().string() + "2", "/Local", -1), nullptr);
    EXPECT_FALSE(list->allItemsInUserFolder({hat, &outside})) << "\"Copy to User Folder\"";
    EXPECT_FALSE(list->allItemsInUserFolder({&nearby})) << "a sibling folder whose name starts alike";
    ModulePresetList kicks(*editor, "Kick", "Kick", kPresetListModulePresets, 0, nullptr);
    EXPECT_TRUE(kicks.allItemsInUserFolder({&outside})) << "only the patch list asks";
    // The list must show the user folder again, or item("Kick") would return null.
    list->setCurrentDirectory(folder());
    // The same preset twice: "Kick" is taken, so the first copy becomes "Kick 2", and the second
    // has to see that file already and becomes "Kick 3".
    const std::vector<std::string> made = list->copyPresetsToUserFolder({item("Kick"), item("Kick")});
    EXPECT_EQ(made, (std::vector<std::string>{(folder() / "Kick 2.z2o").string(), (folder() / "Kick 3.z2o").string()}));
    EXPECT_EQ(AM_Test::readFile((folder() / "Kick 2.z2o").string()), AM_Test::readFile((folder() / "Kick.z2o").string()));
    EXPECT_EQ(tagsOf(idOf("Kick 2")), (std::vector<std::string>{"3", "20001"}));
    EXPECT_EQ(list->selectedPaths, made);
    // The copies are no patches of the test's instrument: the load of the
    // first is tried (and refused); the copy itself reports nothing.
    for (const std::string& box : editor->messageBoxes)
        EXPECT_EQ(box.find("Copy Presets Error"), std::string::npos) << box;
}

TEST_F(PresetListCommands, TheTrashTakesFilesAndRowsAndARefusalKeepsBoth)
{
    AM_FileUtilitiesTesting::setTrashFunction(&moveIntoTestTrash);
    list->selectedPaths = {(folder() / "Kick.z2o").string(), (folder() / "Snare.z2o").string()};
    // The result counts the presets that were really moved, so the refused attempt below gives 0.
    EXPECT_EQ(list->trashPresets({item("Kick"), item("Snare")}), 2);
    EXPECT_TRUE(fs::exists(testTrash() / "Kick.z2o"));
    EXPECT_TRUE(fs::exists(testTrash() / "Snare.z2o"));
    EXPECT_EQ(rows(), (std::vector<std::string>{"Hat"}));
    EXPECT_TRUE(list->selectedPaths.empty());

    // A trash that refuses: the file has to stay, and its row with it, because a row dropped too
    // early would hide a preset that still exists.
    AM_FileUtilitiesTesting::setTrashFunction([](const char*, std::string& text) {
        text = "no trash here";
        return false;
    });
    list->setCurrentDirectory(folder() / "Kits");
    const PresetListItem* hat = list->findItemByPath((folder() / "Kits/Hat.z2o").string());
    ASSERT_NE(hat, nullptr);
    EXPECT_EQ(list->trashPresets({hat}), 0);
    EXPECT_TRUE(fs::exists(folder() / "Kits/Hat.z2o"));
    EXPECT_EQ(rows(), (std::vector<std::string>{"Hat"}));
    // The boxes were not cleared in between, so the single one also shows that the first,
    // successful call reported nothing.
    ASSERT_EQ(editor->messageBoxes.size(), 1u);
    EXPECT_NE(editor->messageBoxes.front().find("no trash here"), std::string::npos);
}

// The preset manager's "Consolidate Library": the files whose meta block
// differs from their row get the row's texts; the others are left as they are.
TEST_F(PresetListCommands, ConsolidatingWritesTheRowsTextsIntoTheFilesThatDiffer)
{
    PresetFileFolder* local = list->getLocalFolder();
    ASSERT_NE(local, nullptr);
    const fs::path snare = folder() / "Snare.z2o";
    // Kept to compare the full bytes later, since a file written again with equal values could
    // still differ.
    const std::string snareBefore = AM_Test::readFile(snare.string());
    // Changes the rows only. The files still hold the old author, so Kick and Hat now differ from
    // the database and Snare does not.
    implOf(*database).connection.exec("UPDATE main.presets SET author='Ann', bank='Set B' WHERE name IN ('Kick','Hat');");
    // Hat lies in the subfolder Kits, so a count of 2 also shows that the command goes down into
    // subfolders.
    EXPECT_EQ(list->consolidatePresets({local}), 2);
    for (const char* name : {"Kick", "Kits/Hat"}) {
        SCOPED_TRACE(name);
        const AM_PresetMeta meta =
            AM_MetaBlockWriter::readPresetMeta(AM_Test::readFile((folder() / (std::string(name) + ".z2o")).string()));
        EXPECT_EQ(meta.author, "Ann");
        EXPECT_EQ(meta.bank, "Set B");
    }
    EXPECT_EQ(AM_Test::readFile(snare.string()), snareBefore) << "a file that agrees is not written";
    // A second run finds nothing to do only if the written texts read back equal to the rows.
    EXPECT_EQ(list->consolidatePresets({local}), 0) << "nothing differs any more";
}

TEST_F(PresetListCommands, FoldersAreMadeFromTrimmedNamesOnly)
{
    PresetFileFolder* local = list->getLocalFolder();
    ASSERT_NE(local, nullptr);
    EXPECT_TRUE(list->createFolder(local, " Drums "));
    EXPECT_TRUE(fs::is_directory(folder() / "Drums"));
    // Asked for again, because making a folder may rebuild the tree and the earlier pointer need
    // not be part of it.
    local = list->getLocalFolder();
    ASSERT_NE(local, nullptr);
    EXPECT_NE(local->findByName("Drums", true), nullptr) << "the tree holds it";

    // "Drums" is a valid name and is refused only because the folder made above exists.
    for (const char* refused : {"   ", "..", "a/b", ".x", "Drums"}) {
        editor->messageBoxes.clear();
        EXPECT_FALSE(list->createFolder(list->getLocalFolder(), refused)) << refused;
        ASSERT_EQ(editor->messageBoxes.size(), 1u) << refused;
        // rfind from position 0 can match only at the very start, so this tests that the box
        // begins with the title and text.
        EXPECT_EQ(editor->messageBoxes.front().rfind("Create Folder Error|Creating folder failed", 0), 0u);
    }
    // The full listing proves that the refused names left no folder behind, not even an "a" from
    // "a/b".
    std::vector<std::string> entries;
    for (const auto& entry : fs::directory_iterator(folder()))
        entries.push_back(entry.path().filename().string());
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"Drums", "Kick.z2o", "Kits", "Snare.z2o"}));
}

TEST_F(PresetListCommands, RowsOfMovedFilesGoAndThoseOfFilesStillThereStay)
{
    const std::string kick = (folder() / "Kick.z2o").string();
    const std::string snare = (folder() / "Snare.z2o").string();
    // Moves the file behind the database's back, as a drag to another program would, so its row
    // still names the old path.
    fs::rename(kick, folder() / "Kits/Kick.z2o");
    // Both paths are reported as removed, but Snare is still on disk. The list has to look for
    // each file itself and drops only the row of Kick.
    list->handlePathsRemoved({kick, snare}, 0);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Hat", "Snare"}));

    // Not ready: nothing is dropped.
    fs::remove(snare);
    // Snare's file is gone now, so in the ready state its row would be dropped. That it stays is
    // due to the state alone.
    implOf(*database).state.store(3);
    list->handlePathsRemoved({snare}, 0);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Hat", "Snare"}));
}

} // namespace
