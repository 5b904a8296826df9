// Favourite and junk folders over a scanned library: mark names and icons,
// counts with junk hidden, drops of presets, folders and mark folders, the
// remove action, the walk over a link loop, the import decisions for
// dropped favourites files, failed imports, and promised files.

#include "presets/PresetFavouriteFolder.h"

#include "presets/AM_FavouritesFile.h"

#include "PresetFolderTestKit.h"
#include "PresetLibraryTestKit.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ostream>

namespace {

namespace fs = boost::filesystem;
using AM_FolderTest::LogCapture;
using AM_LibraryTest::authorBank;
using AM_LibraryTest::DragSource;
using AM_LibraryTest::dropOf;
using AM_LibraryTest::folderDragOf;
using AM_LibraryTest::pathsItem;
using AM_LibraryDrop::kFavouritesItem;
using AM_LibraryDrop::kFilesItem;
using AM_LibraryDrop::kPresetItem;

const std::map<std::string, AM_PresetMeta> kLibrary{
    {"Kits/Kick.z2o", authorBank("A")},
    {"Kits/Snare.z2o", authorBank("A")},
    {"Kits/Tom.z2o", authorBank("A")},
    {"Kits/Hat.z2o", authorBank("A")},
};
// The order in which marks() prints the presets. The names must match the files of kLibrary,
// because setMarks looks each one up as Kits/<name>.z2o and fails when a file has no row.
const char* const kPresets[] = {"Kick", "Snare", "Tom", "Hat"};

// A favourites file of this product listing presets of /Local/Kits per mark name.
std::string favouritesText(const std::vector<std::pair<std::string, std::vector<std::string>>>& marks,
                           const std::string& product = "Drumkrake")
{
    // The JSON is joined as plain text without escaping, so mark and preset names must hold no
    // quotes or backslashes. Mark "Favourite 3" with Hat gives one member, "Favourite 3", whose
    // array has a single entry with path, name and extension.
    std::string members;
    for (const auto& [mark, names] : marks) {
        std::string list;
        for (const std::string& presetName : names)
            list += std::string(list.empty() ? "" : ",") + R"({"db_path":"/Local/Kits","name":")" + presetName +
                    R"(","extension":".z2o"})";
        members += std::string(members.empty() ? "" : ",") + "\"" + mark + "\":[" + list + "]";
    }
    // Only main_product follows the argument. Passing another product makes a well-formed file
    // that the import still has to refuse.
    return R"({"file_type":"favourites","manufacturer":"tarvo","main_product":")" + product +
           R"(","sub_product":"Drumkrake","tag-category-fav":{)" + members + "}}";
}

// Adds marks on four presets and a runtime directory of the test's own to the library fixture, so
// that promised files never reach the real runtime directory of the user.
class FavouriteFolders : public AM_LibraryTest::LibraryFolders {
protected:
    void SetUp() override
    {
        LibraryFolders::SetUp();
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        // The value is copied at once, because the pointer from getenv may become invalid with the
        // setenv below. No value means that the variable was not set at all, which differs from
        // being set to nothing.
        savedRuntimeDir = runtime ? std::optional<std::string>(runtime) : std::nullopt;
        runtimeDir = AM_Test::makeTempDir("runtime");
        ::setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
        makeLibrary(kLibrary);
    }
    void TearDown() override
    {
        // Puts the environment back for later tests in the same process; a variable that was
        // absent is removed again.
        if (savedRuntimeDir)
            ::setenv("XDG_RUNTIME_DIR", savedRuntimeDir->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        LibraryFolders::TearDown();
    }

    PresetFavouriteFolder* markFolder(std::int32_t mark)
    {
        // Junk has its own top-level folder, while the numbered marks sit below Favourites: mark 2
        // is at /Favourites/Favourite 2. The tree has such folders for 1 to 4.
        return folderAt<PresetFavouriteFolder>(mark == 0 ? "/Junk" : "/Favourites/Favourite " + std::to_string(mark));
    }
    // Leaves exactly the given marks, whatever was set before. It writes straight to the database,
    // so folder counts stay old until update() is called. A failed ASSERT in here leaves only this
    // helper, not the test that called it.
    void setMarks(const std::vector<std::pair<std::string, std::int32_t>>& marks)
    {
        const auto idOf = [this](const std::string& presetName) {
            return impl().getPresetIDForPath(presetPath("Kits/" + presetName + ".z2o"));
        };
        for (const char* presetName : kPresets) {
            const std::optional<std::int64_t> id = idOf(presetName);
            ASSERT_TRUE(id);
            // -1 takes the preset's mark away, so presets that are not in the argument end up
            // without one.
            ASSERT_TRUE(impl().setPresetTagInRange(*id, -1));
        }
        for (const auto& [presetName, mark] : marks) {
            const std::optional<std::int64_t> id = idOf(presetName);
            ASSERT_TRUE(id);
            ASSERT_TRUE(impl().setPresetTagInRange(*id, mark));
        }
    }
    // "Kick:3 Snare:- ..." in a fixed order.
    std::string marks()
    {
        // Reads the marks back from the library, not from the folders, so no update() is needed
        // first. Only the first tag of a preset is shown, and "-" stands for none.
        std::string text;
        for (const char* presetName : kPresets) {
            const std::vector<std::string> tags = tagsOf(std::string("Kits/") + presetName + ".z2o");
            text += std::string(text.empty() ? "" : " ") + presetName + ":" + (tags.empty() ? "-" : tags.front());
        }
        return text;
    }
    std::string writeFavourites(const std::string& name, const std::string& text)
    {
        const std::string file = AM_Test::makeTempDir("favourites") + "/" + name;
        // EXPECT is used because the ASSERT macros return without a value and do not compile in a
        // function that returns a string.
        EXPECT_TRUE(AM_Test::writeFile(file, text));
        return file;
    }

    std::string runtimeDir;
    std::optional<std::string> savedRuntimeDir;
};

TEST(FavouriteNames, MarkTextsAndIcons)
{
    // Marks from -1 to 98 are in range. -2 and 99 lie just outside on either side and give "?" and
    // no icon.
    const struct {
        std::int32_t mark;
        const char* text;
        std::optional<std::string> icon;
    } cases[] = {
        {-2, "?", std::nullopt},          {-1, "None", "FavIcon-None"}, {0, "Junk", "JunkIcon"},
        {1, "Favourite 1", "FavIcon-1"}, {98, "Favourite 98", "FavIcon-98"}, {99, "?", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mark);
        EXPECT_EQ(AM_Presets::favouriteName(c.mark), c.text);
        EXPECT_EQ(PresetFavouriteFolder::iconNameOf(c.mark), c.icon);
    }
}

TEST_F(FavouriteFolders, TheTreeAndTheCountsWithJunkHidden)
{
    std::vector<std::string> names;
    for (PresetFolder* child : list->rootFolder->getChildren())
        names.push_back(child->getName());
    // With fewer than seven folders this would pad the list with blank names, and the comparison
    // would still fail.
    names.resize(7); // folders of other branches may follow
    EXPECT_EQ(names, (std::vector<std::string>{"Local", "Favourites", "Junk", "Author", "Bank", "Tags",
                                               "Duplicate Names"}));
    EXPECT_EQ(childNames(*folderAt("/Favourites")),
              (std::vector<std::string>{"Favourite 1", "Favourite 2", "Favourite 3", "Favourite 4"}));
    EXPECT_STREQ(folderAt("/Favourites")->getIconName(), "BrowserIcon-FavFolder");
    EXPECT_FALSE(folderAt("/Favourites")->canDrag(0));
    EXPECT_TRUE(folderAt("/Favourites")->canDrag(1));

    setMarks({{"Kick", 2}, {"Snare", 2}, {"Hat", 0}});
    ASSERT_FALSE(list->settings.showJunk.value);
    PresetFavouriteFolder* junk = markFolder(0);
    // The number in a display name comes from the last update(), and setMarks has just changed the
    // database without telling the folders.
    junk->update();
    markFolder(2)->update();
    EXPECT_EQ(junk->getDisplayName(), "Junk (1)"); // junk counted although hidden elsewhere
    EXPECT_EQ(markFolder(2)->getDisplayName(), "Favourite 2 (2)");
    EXPECT_EQ(listed(*markFolder(2)), (std::vector<std::string>{"/Local/Kits/Kick", "/Local/Kits/Snare"}));
    EXPECT_EQ(markFolder(2)->getTagID(), std::optional<std::int32_t>(2));
    EXPECT_STREQ(junk->getIconName(), "JunkIcon");
}

TEST_F(FavouriteFolders, PresetsFoldersAndMarkFoldersDroppedOnAMark)
{
    setMarks({{"Kick", 2}, {"Snare", 2}});
    // These two files are written after the library was made. The drop below marks Tom, which the
    // library knows, and goes through although the other two are dragged along.
    ASSERT_TRUE(AM_Test::writeFile(presetPath("Kits/Soft.fxp"), "CcnK fxp"));
    ASSERT_TRUE(AM_Test::writeFile(presetPath("Kits/._Ghost.z2o"), "x"));
    const std::vector<std::string> dragged{presetPath("Kits/Tom.z2o"), presetPath("Kits/._Ghost.z2o"),
                                           presetPath("Kits/Soft.fxp")};
    PresetFavouriteFolder* first = markFolder(1);
    // Both sets of allowed operations accept the drop. The answer carries 16 in extra only when 16
    // was offered; with 32 it is 0.
    for (const std::int32_t allowed : {16, 32}) {
        SCOPED_TRACE(allowed);
        const DropAction answer = first->getDropActions(dropOf({pathsItem(kPresetItem, dragged)}, allowed));
        EXPECT_EQ(answer.action, 2); // every format counts, a "._" name does not
        EXPECT_EQ(answer.label, "Mark As %1");
        EXPECT_EQ(answer.labelArgument, "Favourite 1");
        EXPECT_EQ(answer.extra, allowed == 16 ? 16 : 0);
    }
    EXPECT_EQ(first->getDropActions(dropOf({pathsItem(kFilesItem, {presetPath("Kits")})})).action, 1);
    EXPECT_TRUE(first->drop(dropOf({pathsItem(kPresetItem, dragged)})));
    EXPECT_EQ(marks(), "Kick:2 Snare:2 Tom:1 Hat:-");

    // The drag source is the folder of mark 2 itself. Dropping it on its own mark is refused, and
    // dropping it on mark 3 is offered as a merge.
    DragSource source(list.get(), markFolder(2));
    DropAction answer = markFolder(2)->getDropActions(folderDragOf(source));
    EXPECT_EQ(answer.action, 1);
    EXPECT_EQ(answer.label, "Not Allowed");
    answer = markFolder(3)->getDropActions(folderDragOf(source));
    EXPECT_EQ(answer.label, "Merge Favourite 2 With Favourite 3");
    EXPECT_EQ(answer.extra, 16);
    EXPECT_TRUE(markFolder(3)->drop(folderDragOf(source)));
    // The merge moves the marks: Kick and Snare go from 2 to 3. Tom was not in the dragged folder
    // and keeps 1.
    EXPECT_EQ(marks(), "Kick:3 Snare:3 Tom:1 Hat:-");

    // The remove entry works once its label was shown.
    PresetFavouriteFolder* third = markFolder(3);
    // The action is matched against the label the folder last gave out. None has been asked for
    // yet, so the right text must still change nothing.
    third->performMenuAction("Remove All Favourite 3 Marks", {});
    EXPECT_EQ(marks(), "Kick:3 Snare:3 Tom:1 Hat:-");
    // Asking for the name is what enables the action. Afterwards the same text takes mark 3 off
    // Kick and Snare, and Tom keeps mark 1.
    EXPECT_EQ(third->getRemoveActionName(), "Remove All Favourite 3 Marks");
    third->performMenuAction("Remove All Favourite 3 Marks", {});
    EXPECT_EQ(marks(), "Kick:- Snare:- Tom:1 Hat:-");
}

// A folder linked back into itself is walked once.
TEST_F(FavouriteFolders, TheWalkOfADroppedFolderVisitsEachFolderOnce)
{
    // The link points at its own parent, so a walk without a record of visited folders would go on
    // through again/again until the path grew too long.
    fs::create_symlink(presetPath("Kits"), presetPath("Kits/again"));
    LogCapture log;
    // The 4 in the call is the mark and the 4 expected is the number of presets marked. Each
    // preset is counted once, although it can also be reached through the link.
    EXPECT_EQ(list->setFavouriteMarkOnPaths({presetPath("Kits")}, 4), 4);
    EXPECT_EQ(marks(), "Kick:4 Snare:4 Tom:4 Hat:4");
    EXPECT_EQ(LogCapture::count("was walked already"), 1);
}

// One row of the import table: where the file is dropped, what it lists, which button is pressed
// and which marks remain. The rows share the starting marks set by the test body.
struct ImportCase {
    const char* name;
    std::optional<std::int32_t> target; // the mark folder dropped on, none for the parent
    std::vector<std::pair<std::string, std::vector<std::string>>> file;
    // Without a count the folder does not know that it holds marks, so it asks nothing and the
    // import merges.
    bool counted;                       // the folders were counted (the present marks known)
    // The text of the button the editor double presses.
    const char* answer;
    const char* question;               // "" when none is asked
    std::vector<std::string> buttons;
    // The expected result in the form that marks() prints.
    const char* after;

    // Names the case in test lists instead of dumping its bytes.
    friend void PrintTo(const ImportCase& c, std::ostream* os) { *os << c.name; }
};

// The fixture is built again for each row, so no marks carry over from one row to the next.
class FavouritesImport : public FavouriteFolders, public testing::WithParamInterface<ImportCase> {};

TEST_P(FavouritesImport, AsksAndImportsAsDecided)
{
    const ImportCase& c = GetParam();
    // Kick, Snare and Tom each hold a different mark and Hat has none, so the result shows which
    // marks were removed and which were added.
    setMarks({{"Kick", 3}, {"Snare", 1}, {"Tom", 4}});
    const std::string file = writeFavourites("in.tarvo-fav", favouritesText(c.file));
    // The cast gives both branches of the conditional the same pointer type.
    PresetFolder* target = c.target ? static_cast<PresetFolder*>(markFolder(*c.target)) : folderAt("/Favourites");
    // On the parent the question depends on the marks in the folders below it, so these are
    // counted too.
    if (c.counted) {
        target->update();
        for (PresetFolder* child : target->getChildren())
            child->update();
    }
    // The answer must be one of the offered buttons. When a file with a single mark is dropped on
    // the parent, that button is "Replace Fav 3" and not "Replace".
    editor->answers = {c.answer};
    // The return value is not checked here; the message boxes and the marks left in the database
    // decide each row.
    target->drop(dropOf({pathsItem(kFavouritesItem, {file})}));
    if (std::string(c.question).empty()) {
        EXPECT_TRUE(editor->messageBoxes.empty());
    } else {
        EXPECT_EQ(editor->messageBoxes,
                  std::vector<std::string>{std::string(c.question) + "|What to do with old Favourites?"});
        EXPECT_EQ(editor->messageButtons, std::vector<std::vector<std::string>>{c.buttons});
    }
    EXPECT_EQ(marks(), c.after);
}

const std::vector<std::string> kAnswers{"Replace", "Merge", "Stop"};

// Each row starts from Kick:3 Snare:1 Tom:4 Hat:-. MergeIntoAnotherMark gives Hat the 4 of the
// folder dropped on, not the 3 of the file. SeveralMarksOnOneMark changes nothing and asks
// nothing. On the parent the marks keep their own numbers: ReplaceAllOnTheParent takes 3 from Kick
// and 1 from Snare, then sets Hat to 1 and Snare to 3, while Tom keeps 4 because the file does not
// name that mark. MergeAllWithoutMarks still moves Snare from 1 to 3, since a preset holds one of
// these marks at a time.
INSTANTIATE_TEST_SUITE_P(
    Decisions, FavouritesImport,
    testing::Values(
        ImportCase{"NoQuestionWithoutMarks", 3, {{"Favourite 3", {"Hat"}}}, false, "", "", {},
                   "Kick:3 Snare:1 Tom:4 Hat:3"},
        ImportCase{"ReplaceTheSameMark", 3, {{"Favourite 3", {"Hat"}}}, true, "Replace", "Import Favourite 3",
                   kAnswers, "Kick:- Snare:1 Tom:4 Hat:3"},
        ImportCase{"MergeIntoAnotherMark", 4, {{"Favourite 3", {"Hat"}}}, true, "Merge",
                   "Import Favourite 3 to Favourite 4", kAnswers, "Kick:3 Snare:1 Tom:4 Hat:4"},
        ImportCase{"SeveralMarksOnOneMark", 3, {{"Favourite 1", {"Hat"}}, {"Favourite 3", {"Tom"}}}, true, "Replace",
                   "", {}, "Kick:3 Snare:1 Tom:4 Hat:-"},
        ImportCase{"OneMarkOnTheParent", std::nullopt, {{"Favourite 3", {"Hat"}}}, true, "Replace Fav 3",
                   "Import Favourite 3", {"Replace Fav 3", "Merge", "Stop"}, "Kick:- Snare:1 Tom:4 Hat:3"},
        ImportCase{"StopOnTheParent", std::nullopt, {{"Favourite 1", {"Hat"}}, {"Favourite 3", {"Snare"}}}, true,
                   "Stop", "Import all Favourites", kAnswers, "Kick:3 Snare:1 Tom:4 Hat:-"},
        ImportCase{"ReplaceAllOnTheParent", std::nullopt, {{"Favourite 1", {"Hat"}}, {"Favourite 3", {"Snare"}}},
                   true, "Replace", "Import all Favourites", kAnswers, "Kick:- Snare:3 Tom:4 Hat:1"},
        ImportCase{"MergeAllWithoutMarks", std::nullopt, {{"Favourite 1", {"Hat"}}, {"Favourite 3", {"Snare"}}},
                   false, "", "", {}, "Kick:3 Snare:3 Tom:4 Hat:1"}),
    [](const testing::TestParamInfo<ImportCase>& info) { return std::string(info.param.name); });

// Replacing takes the marks away in the import's own transaction: an import
// that fails keeps every mark.
TEST_F(FavouriteFolders, AFailedImportKeepsEveryMark)
{
    setMarks({{"Kick", 3}, {"Snare", 1}, {"Tom", 4}});
    const std::string before = marks();
    std::string unnamed = favouritesText({{"Favourite 3", {"Hat"}}});
    // Only the key of the first entry changes, so the head of the file still passes. The 6 is the
    // length of "name" with its quotes.
    unnamed.replace(unnamed.find("\"name\""), 6, "\"nome\""); // read after the old marks went
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"another product", favouritesText({{"Favourite 3", {"Hat"}}}, "Other")},
        {"an entry without a name", unnamed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Boxes add up in the editor double, so each case needs an empty list to compare against a
        // single message.
        editor->messageBoxes.clear();
        const std::string file = writeFavourites("bad.tarvo-fav", c.text);
        // Calling the import directly skips the question that a drop may ask, so the error is the
        // only box expected.
        EXPECT_FALSE(list->importFavourites(file, true, 3, 3));
        // Kick is the preset to watch: it held mark 3, the one being replaced, and would show "-"
        // if the removal were kept.
        EXPECT_EQ(marks(), before);
        EXPECT_EQ(editor->messageBoxes,
                  std::vector<std::string>{"Import Favourties|Error during importing Favourites file"});
    }
    // The database refuses the second mark of the import: the first one and
    // the marks taken away before go back as well.
    {
        editor->messageBoxes.clear();
        const std::string file = writeFavourites("two.tarvo-fav", favouritesText({{"Favourite 3", {"Hat", "Tom"}}}));
        struct SecondInsert {
            // Counts the executed inserts into the tag table and fails the second one. Everything
            // else returns 0 and runs as usual, including the removal of the old marks, so there
            // is something to roll back.
            static int hook(AM_SqliteTesting::Operation operation, const char* sql, void* context)
            {
                auto* count = static_cast<int*>(context);
                if (operation != AM_SqliteTesting::Operation::step ||
                    std::string_view(sql).rfind("INSERT INTO main.tagMap", 0) != 0)
                    return 0;
                return ++*count == 2 ? 19 : 0;
            }
        };
        int inserts = 0;
        // The guard ends with this block, so marks() below reads the database without the hook.
        // The counter is declared before the guard and therefore outlives it.
        AM_PresetTest::FaultHookGuard guard(&SecondInsert::hook, &inserts);
        EXPECT_FALSE(list->importFavourites(file, true, 3, 3));
        // Shows that the fault was really reached and that the import stopped there. If the
        // wording of the insert changed, the prefix would no longer match and this count would
        // stay 0.
        EXPECT_EQ(inserts, 2);
    }
    EXPECT_EQ(marks(), before);
    EXPECT_EQ(editor->messageBoxes, std::vector<std::string>{"Import Favourties|Error during importing Favourites file"});

    // A FIFO dropped as a favourites file is refused before it is read.
    const std::string fifo = AM_Test::makeTempDir("fifo") + "/pipe.tarvo-fav";
    // Opening a FIFO for reading waits until someone opens it for writing. If the file type were
    // not checked first, this test would hang instead of failing.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    editor->messageBoxes.clear();
    EXPECT_EQ(markFolder(3)->getDropActions(dropOf({pathsItem(kFavouritesItem, {fifo})})).label, "Not Allowed");
    // The drop answers true although nothing is imported: it was dealt with by showing the
    // message.
    EXPECT_TRUE(markFolder(3)->drop(dropOf({pathsItem(kFavouritesItem, {fifo})})));
    EXPECT_EQ(editor->messageBoxes, std::vector<std::string>{"Import Favourties|Can't import Favourites file"});
    EXPECT_EQ(marks(), before);
}

// Hovering answers from the promise's drop name and writes nothing; the drop
// has the file written into a private folder of this process.
TEST_F(FavouriteFolders, APromisedFileIsWrittenOnlyOnDropIntoAPrivateFolder)
{
    setMarks({{"Kick", 3}});
    AM_LibraryTest::FolderPromiser promiser(markFolder(3));
    std::vector<AM_Clipboard::Item> items;
    markFolder(3)->createClipboardItem(items, &promiser, 1);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].kind, kFavouritesItem);
    // While hovering there is no file to look into, so the mark in the label "Import Favourite 3
    // to %1" has to come from this name.
    EXPECT_EQ(boost::any_cast<std::string>(*items[0].findUserData(AM_Clipboard::kDropNameKey)),
              "Favourite 3.tarvo-fav");
    EXPECT_EQ(markFolder(3)->getClipboardOperations(1), 5);

    const struct {
        const char* name;
        // Decides where the promise folder goes. With 0700 the runtime directory is used; with
        // 0777 other users could write there, so the folder goes into the cache directory below
        // the home instead.
        mode_t runtimeMode;
        std::string expectedBase;
    } cases[] = {
        {"runtime folder", 0700, runtimeDir},
        {"shared runtime folder", 0777, AM_Test::tempHome() + "/.cache/tarvo/Drumkrake"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setMarks({{"Kick", 3}});
        // Removes the folder left by the previous case, so that the one found after the drop was
        // created under this case's mode. It also leaves the runtime directory empty for the check
        // below.
        AM_PromiseFolder::removeFolder();
        ASSERT_EQ(::chmod(runtimeDir.c_str(), c.runtimeMode), 0);
        promiser.calls = 0;
        const AM_Clipboard::DropContext context = dropOf(items, 1);
        const DropAction answer = markFolder(4)->getDropActions(context);
        EXPECT_EQ(answer.label, "Import Favourite 3 to %1");
        EXPECT_EQ(answer.labelArgument, "Favourite 4");
        EXPECT_EQ(answer.extra, 1);
        EXPECT_EQ(folderAt("/Favourites")->getDropActions(context).label, "Import Favourites");
        // Both folders have been asked what a drop would do by now, and neither question may have
        // made the source write its file.
        EXPECT_EQ(promiser.calls, 0);
        EXPECT_FALSE(AM_PromiseFolder::currentFolder());
        EXPECT_TRUE(fs::is_empty(runtimeDir));

        EXPECT_TRUE(markFolder(4)->drop(context));
        EXPECT_EQ(promiser.calls, 1);
        // Kick moves from 3 to 4 because setting a mark replaces the one the preset had.
        EXPECT_EQ(marks(), "Kick:4 Snare:- Tom:- Hat:-"); // no marks on 4 yet: merged without a question
        const std::optional<fs::path> folder = AM_PromiseFolder::currentFolder();
        ASSERT_TRUE(folder);
        EXPECT_EQ(folder->parent_path(), fs::path(c.expectedBase));
        EXPECT_EQ(folder->filename().string().rfind("com.tarvo.clipboard-promises.", 0), 0u);
        struct stat status {};
        // lstat looks at the path itself, so a symbolic link in place of the folder would not pass
        // with the mode of its target.
        ASSERT_EQ(::lstat(folder->c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0700u);
        // Mode 0700 keeps others out only if this user owns the folder, so the owner is checked as
        // well.
        EXPECT_EQ(status.st_uid, ::geteuid());
        EXPECT_TRUE(fs::is_regular_file(*folder / "Favourite 3.tarvo-fav"));
    }
    // The path is copied first, because after the removal there is no current folder left to ask
    // for it.
    const fs::path folder = *AM_PromiseFolder::currentFolder();
    AM_PromiseFolder::removeFolder();
    EXPECT_FALSE(fs::exists(folder));

    // A junk-only file is nothing for the parent.
    std::vector<AM_Clipboard::Item> junk;
    // The parent takes files with numbered marks. The one offered here comes from the Junk folder,
    // so it is refused while hovering, again without being written.
    markFolder(0)->createClipboardItem(junk, &promiser, 1);
    EXPECT_EQ(folderAt("/Favourites")->getDropActions(dropOf(junk, 1)).label, "Not Allowed");
}

} // namespace
