// Author and bank folders over a scanned library: the values and their
// order, the display root, rebuilds that keep folders, the drops onto value
// folders and parents with their labels, merges, new values, renames and
// removals, and the meta blocks of the files they change.

#include "presets/PresetMetaDataFolder.h"

#include "PresetFolderTestKit.h"
#include "PresetLibraryTestKit.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

namespace {

namespace fs = boost::filesystem;
using AM_FolderTest::LogCapture;
using AM_LibraryTest::authorBank;
using AM_LibraryTest::DragSource;
using AM_LibraryTest::dropOf;
using AM_LibraryTest::folderDragOf;
using AM_LibraryTest::pathsItem;
using AM_LibraryDrop::kFilesItem;
using AM_LibraryDrop::kPresetItem;

const std::map<std::string, AM_PresetMeta> kLibrary{
    {"Factory/Kick.z2o", authorBank("abc", "Core", "Drums:Kick")},
    {"Factory/Snare.z2o", authorBank("ABC", "Core")},
    {"Factory/Pad.z2o", authorBank("O'Brien")},
    {"FactoryX/Other.z2o", authorBank("Xavier")},
    {"[A]/Hat.z2o", authorBank("Bracket")},
    {"User/Tom.z2o", authorBank("abc")},
};

class MetaDataFolders : public AM_LibraryTest::LibraryFolders {
protected:
    std::vector<std::string> countedNames(PresetFolder& parent)
    {
        std::vector<std::string> names;
        for (PresetFolder* child : parent.getChildren()) {
            child->update();
            names.push_back(child->getDisplayName());
        }
        return names;
    }
};

TEST_F(MetaDataFolders, OneFolderPerValueInCaseInsensitiveOrderAndThePlaceholderLast)
{
    makeLibrary(kLibrary);
    auto* authors = folderAt<PresetAuthorParentFolder>("/Author");
    ASSERT_NE(authors, nullptr);
    std::vector<std::string> names = countedNames(*authors);
    ASSERT_EQ(names.size(), 6u);
    // abc and ABC are two values; their order between them is the query's.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.begin() + 2), (std::set<std::string>{"abc (2)", "ABC (1)"}));
    EXPECT_EQ(std::vector<std::string>(names.begin() + 2, names.end()),
              (std::vector<std::string>{"Bracket (1)", "O'Brien (1)", "Xavier (1)", "[no Author] (0)"}));
    EXPECT_EQ(listed(*folderAt("/Author/O'Brien")), std::vector<std::string>{"/Local/Factory/Pad"});
    EXPECT_EQ(listed(*folderAt("/Author/abc")),
              (std::vector<std::string>{"/Local/Factory/Kick", "/Local/User/Tom"}));

    auto* banks = folderAt<PresetBankParentFolder>("/Bank");
    EXPECT_EQ(countedNames(*banks), (std::vector<std::string>{"Core (2)", "[no Bank] (4)"}));
    EXPECT_STREQ(banks->getIconName(), "BrowserIcon-BankFolder");
    EXPECT_STREQ(folderAt("/Bank/Core")->getIconName(), "BrowserIcon-BankFolder");
    EXPECT_STREQ(folderAt("/Bank/[no Bank]")->getIconName(), "BrowserIcon-UntaggedFolder");
    EXPECT_FALSE(banks->canDrag(0));
}

// The values follow the display root by whole path elements, with GLOB
// characters taken literally: /Local/Factory does not hold /Local/FactoryX,
// and a folder named [A] holds its own presets.
TEST_F(MetaDataFolders, TheDisplayRootLimitsValuesByWholePathElements)
{
    makeLibrary(kLibrary);
    auto* authors = folderAt<PresetAuthorParentFolder>("/Author");
    PresetFolder* abc = folderAt("/Author/abc");
    abc->setExpanded(true);
    abc->update();

    const struct {
        const char* root;
        std::vector<std::string> values;
    } cases[] = {
        {"/Local/Factory", {"abc (1)", "ABC (1)", "O'Brien (1)", "[no Author] (0)"}},
        {"/Local/[A]", {"Bracket (1)", "[no Author] (0)"}},
        {"/Local/FactoryX/", {"Xavier (1)", "[no Author] (0)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.root);
        list->displayRootPath = c.root;
        list->notifyFolders([](PresetFolder& folder) { folder.onDisplayRootChanged(); });
        std::vector<std::string> names = countedNames(*authors);
        if (names.size() > 2 && names[1] == "abc (1)")
            std::swap(names[0], names[1]);
        EXPECT_EQ(names, c.values);
    }

    // Back at the whole library the folder of abc is a new one; a rebuild
    // that finds the value again keeps the folder, its expansion and count.
    list->displayRootPath = "/";
    list->notifyFolders([](PresetFolder& folder) { folder.onDisplayRootChanged(); });
    abc = folderAt("/Author/abc");
    abc->setExpanded(true);
    abc->update();
    list->notifyFolders([](PresetFolder& folder) { folder.onPresetListChanged(); });
    EXPECT_EQ(folderAt("/Author/abc"), abc);
    EXPECT_TRUE(abc->expanded);
}

// A preset the database learns of by itself (a file another program or
// instance wrote, told by the folder watcher) gives its value a folder and
// is counted in the bank's, without a save of this list.
TEST_F(MetaDataFolders, APresetTheDatabaseAddsByItselfReachesTheValueFolders)
{
    makeLibrary(kLibrary);
    auto* banks = folderAt<PresetBankParentFolder>("/Bank");
    ASSERT_EQ(countedNames(*banks), (std::vector<std::string>{"Core (2)", "[no Bank] (4)"}));
    ASSERT_TRUE(AM_Test::writeFile(presetPath("User/Zed.z2o"), AM_LibraryTest::presetWith(authorBank("Zed", "Core"))));

    impl().beginChanges();
    impl().pathCreated(presetPath("User/Zed.z2o"), AM_FilesystemObserver::kFile);
    impl().endChanges(false);

    EXPECT_NE(list->rootFolder->findByPath("/Author/Zed", false), nullptr);
    EXPECT_EQ(countedNames(*banks), (std::vector<std::string>{"Core (3)", "[no Bank] (4)"}));
}

TEST_F(MetaDataFolders, PresetsOverTheValueFoldersAndTheirDrop)
{
    std::map<std::string, AM_PresetMeta> presets = kLibrary;
    presets["User/Blank.z2o"] = authorBank("", "Core");
    makeLibrary(presets);
    const std::vector<std::string> three{presetPath("Factory/Kick.z2o"), presetPath("User/Blank.z2o"),
                                         presetPath("Factory/Pad.z2o"), presetPath("User/._Hidden.z2o")};
    ASSERT_TRUE(AM_Test::writeFile(three.back(), "x"));
    PresetFolder* none = folderAt("/Author/[no Author]");
    PresetFolder* xavier = folderAt("/Author/Xavier");

    const struct {
        PresetFolder* target;
        std::int32_t allowed;
        std::int32_t count;
        std::string label;
        std::string argument;
        std::int32_t operation;
    } cases[] = {
        {none, 16, 2, "Remove Author", "[no Author]", 16}, // Blank has no author to lose
        {none, 32, 2, "Not Allowed", "", 0},
        {xavier, 16, 3, "Change Author To %1", "Xavier", 16}, // "._" names never count
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target->getName() + " " + std::to_string(c.allowed));
        const AM_Clipboard::DropContext context = dropOf({pathsItem(kPresetItem, three)}, c.allowed);
        const DropAction answer = c.target->getDropActions(context);
        EXPECT_EQ(answer.action, c.count);
        EXPECT_EQ(answer.label, c.label);
        EXPECT_EQ(answer.labelArgument, c.argument);
        EXPECT_EQ(answer.extra, c.operation);
        EXPECT_EQ(context.operation, c.operation);
    }

    // Dropping onto the placeholder clears the author, in the rows and in the files.
    EXPECT_TRUE(none->drop(dropOf({pathsItem(kPresetItem, three)})));
    EXPECT_TRUE(editor->messageBoxes.empty());
    for (const char* file : {"Factory/Kick.z2o", "Factory/Pad.z2o"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(column("author", file), "");
        EXPECT_EQ(fileMeta(file).author, "");
        EXPECT_TRUE(bodyKept(file));
    }
    EXPECT_EQ(fileMeta("Factory/Kick.z2o").bank, "Core");
    EXPECT_EQ(fileMeta("Factory/Kick.z2o").categories, "Drums:Kick");
    // The parent rebuilt its values: O'Brien has no preset left.
    EXPECT_EQ(list->rootFolder->findByPath("/Author/O'Brien", false), nullptr);
}

// A value folder dropped onto another of its parent merges the two without
// a question and selects the target; the dragged one goes with the rebuild.
TEST_F(MetaDataFolders, AValueFolderDroppedOnAnotherMergesIntoIt)
{
    makeLibrary(kLibrary);
    DragSource source(list.get(), folderAt("/Author/O'Brien"));
    PresetFolder* abc = folderAt("/Author/abc");

    DropAction answer = abc->getDropActions(folderDragOf(source));
    EXPECT_EQ(answer.action, 1);
    EXPECT_EQ(answer.label, "Merge Author 'O'Brien' with 'abc'");
    EXPECT_EQ(answer.extra, 16);
    // The parents: not for one of their own values; another kind takes the folder's presets.
    EXPECT_EQ(folderAt("/Author")->getDropActions(folderDragOf(source)).label, "Not Allowed");
    EXPECT_EQ(folderAt("/Bank")->getDropActions(folderDragOf(source)).label, "Create New Bank with Folder Content");
    // A favourite or file folder dragged over a value folder is no merge.
    DragSource other(list.get(), folderAt("/Bank/Core"));
    answer = abc->getDropActions(folderDragOf(other));
    EXPECT_EQ(answer.action, 1);
    EXPECT_EQ(answer.label, "Not Allowed");

    AM_Clipboard::DropContext context = folderDragOf(source);
    abc->getDropActions(context);
    EXPECT_TRUE(abc->drop(context));
    EXPECT_TRUE(editor->messageBoxes.empty());
    EXPECT_EQ(column("author", "Factory/Pad.z2o"), "abc");
    EXPECT_EQ(fileMeta("Factory/Pad.z2o").author, "abc");
    EXPECT_TRUE(bodyKept("Factory/Pad.z2o"));
    EXPECT_EQ(list->currentFolderPath, "/Author/abc");
    EXPECT_EQ(folderAt("/Author/abc"), abc);
    EXPECT_EQ(list->rootFolder->findByPath("/Author/O'Brien", false), nullptr);
}

TEST_F(MetaDataFolders, ANewValueFromTheParentIsCheckedAndConfirmed)
{
    makeLibrary(kLibrary);
    auto* authors = folderAt<PresetAuthorParentFolder>("/Author");
    const std::vector<std::string> presets{presetPath("Factory/Pad.z2o"), presetPath("User/Tom.z2o")};
    const DropAction answer = authors->getDropActions(dropOf({pathsItem(kPresetItem, presets)}));
    EXPECT_EQ(answer.action, 2);
    EXPECT_EQ(answer.label, "Assign New Author to Presets");
    EXPECT_EQ(authors->getDropActions(dropOf({pathsItem(kFilesItem, {presetPath("User")})})).label,
              "Assign New Author to Folder Content");
    ASSERT_TRUE(authors->drop(dropOf({pathsItem(kPresetItem, presets)})));
    EXPECT_EQ(authors->getEntryNames(), presets);
    EXPECT_EQ(authors->getCreateEntryLabel(), std::optional<std::string>("New Author..."));

    authors->performMenuAction("New Author...", {"A/C"});
    EXPECT_EQ(editor->messageBoxes,
              std::vector<std::string>{"Invalid Characters|Name can't include / or \\ characters.\n"});
    EXPECT_EQ(column("author", "Factory/Pad.z2o"), "O'Brien");

    // A value in use is asked about; only "Add" goes on.
    for (const char* reply : {"Cancel", "Add"}) {
        SCOPED_TRACE(reply);
        editor->messageBoxes.clear();
        editor->messageButtons.clear();
        editor->answers = {reply};
        authors->performMenuAction("New Author...", {"Xavier"});
        EXPECT_EQ(editor->messageBoxes, std::vector<std::string>{
                                            "Author Already Exists|A Author named 'Xavier' already exists.\nWhat to do?"});
        EXPECT_EQ(editor->messageButtons, (std::vector<std::vector<std::string>>{{"Cancel", "Add"}}));
    }
    EXPECT_EQ(column("author", "Factory/Pad.z2o"), "Xavier");
    EXPECT_EQ(column("author", "User/Tom.z2o"), "Xavier");
    EXPECT_EQ(fileMeta("User/Tom.z2o").author, "Xavier");
    // A new value needs no question; a folder path is walked for its presets.
    editor->messageBoxes.clear();
    ASSERT_TRUE(authors->drop(dropOf({pathsItem(kFilesItem, {presetPath("Factory")})})));
    authors->performMenuAction("New Author...", {"Zed"});
    EXPECT_TRUE(editor->messageBoxes.empty());
    EXPECT_EQ(column("author", "Factory/Kick.z2o"), "Zed");
    EXPECT_EQ(column("author", "User/Tom.z2o"), "Xavier");
    EXPECT_EQ(childNames(*authors), (std::vector<std::string>{"Bracket", "Xavier", "Zed", "[no Author]"}));
}

TEST_F(MetaDataFolders, RenameAndRemoveChangeTheValueEverywhere)
{
    makeLibrary(kLibrary);
    folderAt("/Author/O'Brien")->rename("Obi");
    EXPECT_EQ(column("author", "Factory/Pad.z2o"), "Obi");
    EXPECT_EQ(fileMeta("Factory/Pad.z2o").author, "Obi");
    ASSERT_NE(list->rootFolder->findByPath("/Author/Obi", false), nullptr);

    // Into a value in use: asked first ("Same Author"), stopped by anything but "Merge".
    editor->answers = {"Cancel"};
    folderAt("/Author/Obi")->rename("Xavier");
    EXPECT_EQ(editor->messageBoxes, std::vector<std::string>{"Same Author|There is already a Author named 'Xavier'."});
    EXPECT_EQ(column("author", "Factory/Pad.z2o"), "Obi");
    folderAt("/Author/Obi")->rename("Bad\\Name");
    EXPECT_EQ(editor->messageBoxes.back(), "Invalid Characters|Name can't include / or \\ characters.\n");

    PresetFolder* xavier = folderAt("/Author/Xavier");
    EXPECT_EQ(xavier->getRemoveActionName(), "Remove Author from Presets");
    xavier->performMenuAction("Remove Author from Presets", {});
    EXPECT_EQ(column("author", "FactoryX/Other.z2o"), "");
    EXPECT_EQ(fileMeta("FactoryX/Other.z2o").author, "");
    EXPECT_EQ(list->rootFolder->findByPath("/Author/Xavier", false), nullptr);

    PresetFolder* none = folderAt("/Author/[no Author]");
    EXPECT_FALSE(none->canRename());
    EXPECT_FALSE(none->canRemove());
    EXPECT_EQ(folderAt("/Bank/Core")->getRemoveActionName(), "Remove Presets from Bank");
}

// The rows change in one transaction; a file that cannot be rewritten keeps
// its bytes, is logged and is named in one message at the end.
TEST_F(MetaDataFolders, AFileThatCannotBeRewrittenIsNamedInOneMessage)
{
    makeLibrary(kLibrary);
    const std::string locked = presetPath("Factory/Kick.z2o");
    const std::string before = AM_Test::readFile(locked);
    fs::permissions(locked, fs::owner_read | fs::group_read | fs::others_read);
    LogCapture log;
    EXPECT_TRUE(list->setAuthorOrBank(kPresetMetaBank, {presetPath("Factory")}, "Drums", false, true));
    fs::permissions(locked, fs::owner_read | fs::owner_write);

    EXPECT_EQ(column("bank", "Factory/Kick.z2o"), "Drums");
    EXPECT_EQ(AM_Test::readFile(locked), before);
    EXPECT_EQ(fileMeta("Factory/Snare.z2o").bank, "Drums");
    EXPECT_EQ(editor->messageBoxes,
              std::vector<std::string>{"Preset Library|Some preset files could not be updated:\n" + locked});
    EXPECT_EQ(LogCapture::count("Kick.z2o' was not rewritten: the file is read-only"), 1);
    EXPECT_NE(list->rootFolder->findByPath("/Bank/Drums", false), nullptr);
}

// A preset reached through a link (as in "MIDI Programs") is rewritten at
// the file the link points at, once, and the link stays a link.
TEST_F(MetaDataFolders, ALinkedPresetIsRewrittenAtItsTarget)
{
    fs::create_directories(presetFolder() / "Links");
    fs::create_symlink("../Factory/Pad.z2o", presetFolder() / "Links" / "Pad.z2o");
    makeLibrary(kLibrary);
    ASSERT_NE(column("author", "Links/Pad.z2o"), "NULL");
    EXPECT_TRUE(list->setAuthorOrBank(kPresetMetaAuthor, {presetPath("Links"), presetPath("Factory/Pad.z2o")}, "Zed",
                                      false, true));
    EXPECT_TRUE(fs::is_symlink(presetFolder() / "Links" / "Pad.z2o"));
    EXPECT_EQ(fileMeta("Factory/Pad.z2o").author, "Zed");
    EXPECT_TRUE(bodyKept("Factory/Pad.z2o"));
    EXPECT_EQ(column("author", "Links/Pad.z2o"), "Zed");
    EXPECT_TRUE(editor->messageBoxes.empty());
}

// A failing write rolls every row of the change back.
TEST_F(MetaDataFolders, AFailedChangeLeavesRowsAndFilesAsTheyWere)
{
    makeLibrary(kLibrary);
    const std::string before = AM_Test::readFile(presetPath("Factory/Pad.z2o"));
    AM_PresetTest::SqlFault fault{"UPDATE main.presets SET author", AM_SqliteTesting::Operation::step, 19};
    {
        // The second preset's update fails: the first one's goes back too.
        struct SecondOnly {
            static int hook(AM_SqliteTesting::Operation operation, const char* sql, void* context)
            {
                auto* f = static_cast<AM_PresetTest::SqlFault*>(context);
                if (operation != f->operation || std::string_view(sql).rfind(f->prefix, 0) != 0)
                    return 0;
                return ++f->hits == 2 ? f->result : 0;
            }
        };
        AM_PresetTest::FaultHookGuard guard(&SecondOnly::hook, &fault);
        EXPECT_FALSE(list->setAuthorOrBank(kPresetMetaAuthor, {presetPath("Factory")}, "Zed", false, true));
    }
    EXPECT_EQ(fault.hits, 2);
    for (const char* file : {"Factory/Kick.z2o", "Factory/Pad.z2o", "Factory/Snare.z2o"})
        EXPECT_NE(column("author", file), "Zed") << file;
    EXPECT_EQ(AM_Test::readFile(presetPath("Factory/Pad.z2o")), before);
    EXPECT_EQ(editor->messageBoxes,
              std::vector<std::string>{"Preset Library|The preset library could not be updated; nothing was changed."});
}

} // namespace
