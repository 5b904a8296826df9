// The preset selector's context menu and rename prompt over a real list,
// database and tag model inside the headless view manager: the entries and
// their flags for the states of a press, the marks on the action items, the
// rename through a prompt of the selector's own (two editors at once, and a
// second prompt that cancels the first), duplicates, the trash and the
// file manager; then drops onto the list and the dormant drag source.

#include "AM_View/Controls/Presets/AM_View_PresetSelector.h"

#include "AM_View/Controls/AM_Menu.h"
#include "AM_View/Controls/Presets/AM_PresetTagRig.h"
#include "AM_View/support/AM_MenuTableProbe.h"
#include "platform/AM_DesktopOpener.h"
#include "platform/AM_FileUtilities.h"
#include "presets/PresetFileFolder.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>
#include <zip.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

namespace fs = boost::filesystem;
using namespace AM_PresetTagTest;

// The list is 160 units high and starts at 0,0. The press positions in menuAt and the ten rows
// asserted in the scroll test both follow from these bounds, so they change together.
constexpr char kSkin[] = "CONTROL type='TestPane' name='Main' bounds='0 0 600 500'\n"
                         "CONTROL type='PresetSelector' name='List' bounds='0 0 300 160' parent='Main'\n";

// Takes the place of the system trash. The same error object serves both calls and only the
// rename's result is reported, so a folder that can't be made shows up as a failed move. On
// success the error text is empty and the result true.
bool trashIntoHome(const char* path, std::string& errorText)
{
    const fs::path trash = fs::path(AM_Test::tempHome()) / "TestTrash";
    boost::system::error_code error;
    fs::create_directories(trash, error);
    fs::rename(path, trash / fs::path(path).filename(), error);
    errorText = error ? error.message() : std::string();
    return !error;
}

// "PCore" "PForm" in the editor's engine; its value reads as the rig's format text.
void addFormatParameter(AM_PresetViewFixture& fixture)
{
    fixture.editor.engine.addParameter("PCore", "PForm", "PForm", AM_ParamTypeInteger, 0, 2);
}

// Wires the selector to the fixture's own list and gives the tests short helpers for pressing,
// reading and choosing menu entries. The format parameter goes in through the base constructor,
// because addFormat looks it up later and fails if it is absent.
struct SelectorRig : Rig {
    SelectorRig() : Rig(kSkin, Options{}, &addFormatParameter)
    {
        sel = fx.find<AM_View_PresetSelector>("List");
        // A list the selector already has is left in place. When the skin yields no selector, sel
        // stays null and nothing is wired.
        if (sel && !sel->presetList) {
            sel->presetList = fx.list.get();
        }
    }
    // The trash function is set globally, not per rig. Resetting it here also covers a test that
    // leaves early through a failed ASSERT, so the next test doesn't inherit trashIntoHome.
    ~SelectorRig() { AM_FileUtilitiesTesting::setTrashFunction(nullptr); }
    /// "PCore" "PForm" reads as `text`.
    void addFormat(const std::string& text)
    {
        const ParamDef* record = fx.editor.bridge.findParameterIndex("PCore", "PForm");
        ASSERT_NE(record, nullptr);
        const int32_t index = record->index;
        // The lambda is stored in the bridge and runs after this call has returned, so it captures
        // index and text by value. Every other parameter reads "?", which would show up in a menu
        // title if the wrong one were asked for.
        fx.editor.bridge.formatter = [index, text](int32_t asked, const void*, char* out, size_t capacity) {
            std::snprintf(out, capacity, "%s", asked == index ? text.c_str() : "?");
        };
    }
    /// Presets named by `names`, saved, registered and listed (in name order).
    std::vector<int64_t> savePresets(const std::vector<std::string>& names)
    {
        // The ids come back in the order of the names passed in, while the list sorts by name.
        // ids[i] belongs to displayed entry i only when the caller passes names already in sorted
        // order, as the tests that compare the two do.
        std::vector<int64_t> ids;
        for (const std::string& name : names) {
            ids.push_back(saveTagged(name, {}));
        }
        fx.list->refreshCurrentFolder(false);
        return ids;
    }
    /// A context click on entry i (-1: below the entries).
    void menuAt(int32_t i)
    {
        // Rows are 16 high, so 8 + 16 * i is the middle of row i: entry 2 is pressed at y = 40.
        // The empty press at y = 150 falls in the tenth row, so it misses the entries only while
        // the list shows nine or fewer. Both assume a list that isn't scrolled.
        const float point[2] = {50.0f, i < 0 ? 150.0f : 8.0f + 16.0f * static_cast<float>(i)};
        sel->mouseDown(point, AM_InputModifier::CONTEXT);
    }
    /// The held menu's entries: "-" separators, "[x]" checked, "(off)" disabled.
    std::vector<std::string> titles()
    {
        std::vector<std::string> out;
        // With no menu held the result is empty, so a press that opened nothing fails the
        // comparison instead of dereferencing null.
        AM_Menu::Menu* menu = fx.vm->getHeldMenu();
        if (!menu) {
            return out;
        }
        for (const auto& item : menu->items) {
            // Items that are neither separators nor actions are skipped and leave no trace in the
            // result.
            if (dynamic_cast<const AM_Menu::Separator*>(item.get())) {
                out.emplace_back("-");
            } else if (auto* action = dynamic_cast<const AM_Menu::Action*>(item.get())) {
                // Both marks can apply to one entry: a checked and disabled title would read "[x]
                // Show Junk (off)".
                std::string title = (action->flags & AM_MenuTable::CHECKED ? "[x] " : "") + action->title;
                out.push_back(title + (action->flags & AM_MenuTable::UNAVAILABLE ? " (off)" : ""));
            }
        }
        return out;
    }
    // Entries are chosen by title, through a number that counts from one; the column test below
    // subtracts one before it indexes the entries.
    bool choose(const char* title) { return fx.vm->chooseMenuEntry(AM_MenuTableProbe::find(fx.vm->getMenuEntries(), title)); }
    std::string path(size_t i) { return fx.pathOf(i); }
    // A preset without a mark reads as -1, because 0 is a real mark: junk. The favourites are 1 to
    // 3.
    int32_t markOf(int64_t id) { return db().getPresetTagInRange(id).value_or(-1); }

    AM_View_PresetSelector* sel = nullptr;
};

// --- the menu ---------------------------------------------------------------------------

TEST(PresetSelectorMenu, EntriesAndFlagsFollowThePressAndTheLibrary)
{
    SelectorRig rig;
    ASSERT_NE(rig.sel, nullptr);
    // The formatter's text becomes part of a menu title: "native" here gives "Convert to native"
    // in the lists below.
    rig.addFormat("native");
    rig.savePresets({"Alpha", "Beta", "Gamma"});
    // An ASSERT, since the lines after it index entries 1 and 2 directly.
    ASSERT_EQ(rig.fx.list->displayedItems.size(), 3u);
    // The marks as a database listing delivers them with the entries.
    rig.fx.list->displayedItems[1].entry->tagID = 2;
    // Mark 0 is junk, which turns the entry into "Unmark as Junk". The marks are written to the
    // displayed entries only; the database isn't told.
    rig.fx.list->displayedItems[2].entry->tagID = 0;

    // Below the entries nothing is pressed, so what acts on a preset is off even though one preset
    // is selected. With one of three selected, Select All and Deselect are both available.
    const std::vector<std::string> emptySpace = {
        "Mark as Favourite 1 (off)", "Mark as Favourite 2 (off)", "Mark as Favourite 3 (off)", "-",
        "Mark as Junk (off)", "-", "Show Junk", "-", "Select All", "Deselect", "-", "Rename... (off)",
        "Duplicate (off)", "Show in File Manager", "Convert to native (off)", "-", "Move to Trash (off)"};
    struct Case {
        const char* state;
        std::function<void()> arrange;
        int32_t press;
        std::vector<std::string> expected;
    };
    // The cases share one rig and build on each other, so their order matters. The full selection
    // of the second lasts until the third clears it, junk shown by the third is switched off by
    // the fourth, and the fifth overwrites the format the fourth set.
    const std::vector<Case> cases = {
        {"empty space", [&] { rig.fx.list->selectedPaths = {rig.path(0)}; }, -1, emptySpace},
        {"a favourite, all selected",
         [&] { rig.fx.list->selectAllDisplayed(); },
         1,
         {"Mark as Favourite 1", "Unmark as Favourite 2", "Mark as Favourite 3", "-", "Mark as Junk", "-",
          "Show Junk", "-", "Select All (off)", "Deselect", "-", "Rename...", "Duplicate", "Show in File Manager",
          "Convert to native", "-", "Move to Trash"}},
        {"junk, nothing selected, junk shown",
         [&] {
             // An empty selection is what disables Deselect from this case on; Select All becomes
             // available again at the same time.
             rig.fx.list->selectedPaths.clear();
             rig.fx.list->settings.showJunk.value = true;
         },
         2,
         {"Mark as Favourite 1", "Mark as Favourite 2", "Mark as Favourite 3", "-", "Unmark as Junk", "-",
          "[x] Show Junk", "-", "Select All", "Deselect (off)", "-", "Rename...", "Duplicate", "Show in File Manager",
          "Convert to native", "-", "Move to Trash"}},
        {"another format",
         [&] {
             // Undoes the previous case, so "Show Junk" is expected without its check mark again.
             rig.fx.list->settings.showJunk.value = false;
             // Only the conversion depends on the format: the other entries stay available for a
             // ".nksf" preset.
             rig.fx.list->displayedItems[0].entry->format = ".nksf";
         },
         0,
         {"Mark as Favourite 1", "Mark as Favourite 2", "Mark as Favourite 3", "-", "Mark as Junk", "-",
          "Show Junk", "-", "Select All", "Deselect (off)", "-", "Rename...", "Duplicate", "Show in File Manager",
          "Convert to native (off)", "-", "Move to Trash"}},
        {"the extension without its dot",
         [&] { rig.fx.list->displayedItems[0].entry->format = "z2o"; },
         0,
         {"Mark as Favourite 1", "Mark as Favourite 2", "Mark as Favourite 3", "-", "Mark as Junk", "-",
          "Show Junk", "-", "Select All", "Deselect (off)", "-", "Rename...", "Duplicate", "Show in File Manager",
          "Convert to native", "-", "Move to Trash"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        c.arrange();
        // The press comes after arrange, so the menu is built from the state the case describes.
        rig.menuAt(c.press);
        EXPECT_EQ(rig.titles(), c.expected);
        // Each case ends with its menu closed, so that titles() reads the menu of its own press
        // and not one still held.
        rig.fx.vm->closeMenu();
    }

    // A scan: the library's entries are disabled, not hidden.
    rig.fx.list->displayedItems[0].entry->format = ".z2o";
    // Set before the press, because the flags are read from the menu that the press opens.
    rig.db().setScanState(1);
    rig.menuAt(0);
    const std::vector<std::string> scanning = rig.titles();
    for (const char* off : {"Mark as Favourite 1 (off)", "Mark as Junk (off)", "Rename... (off)", "Duplicate (off)",
                            "Convert to native (off)", "Move to Trash (off)"}) {
        // The search is for the full text including " (off)", so an entry that is missing and an
        // entry that is still enabled both fail. The order of the entries was covered by the cases
        // above.
        EXPECT_NE(std::find(scanning.begin(), scanning.end(), off), scanning.end()) << off;
    }
    rig.db().setScanState(0);
}

TEST(PresetSelectorMenu, AFavouriteMarksTheActionItemsAndJunkOnlyThePressedPreset)
{
    SelectorRig rig;
    const std::vector<int64_t> ids = rig.savePresets({"P1", "P2", "P3", "P4", "P5", "P6"});
    // Five of the six are selected and the press lands on the third, inside the selection. Marking
    // then reaches all five, and P6 stays as the control.
    rig.fx.list->selectedPaths = {rig.path(0), rig.path(1), rig.path(2), rig.path(3), rig.path(4)};
    rig.menuAt(2);
    ASSERT_TRUE(rig.choose("Mark as Favourite 3"));
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(rig.markOf(ids[i]), 3) << i;
    }
    EXPECT_EQ(rig.markOf(ids[5]), -1) << "not in the selection";
    // The checks above read the database. This one reads the list's own entry, which the next menu
    // needs to offer the right title.
    EXPECT_EQ(rig.fx.list->displayedItems[2].entry->tagID, 3) << "the shown entry too";

    rig.menuAt(2);
    ASSERT_TRUE(rig.choose("Mark as Junk"));
    // A preset holds one mark at a time: P3 goes from 3 to 0, while P2 beside it keeps its 3
    // although it is still selected.
    EXPECT_EQ(rig.markOf(ids[2]), 0);
    EXPECT_EQ(rig.markOf(ids[1]), 3);

    // A press outside the selection acts on the pressed preset alone; unmark takes the mark away.
    rig.menuAt(5);
    // Entry 5 is still P6 here, so the preset just marked as junk has kept its row although junk
    // isn't shown. Had it left the list, this press would have met empty space.
    ASSERT_TRUE(rig.choose("Mark as Favourite 1"));
    EXPECT_EQ(rig.markOf(ids[5]), 1);
    EXPECT_EQ(rig.markOf(ids[0]), 3);
    rig.menuAt(5);
    // The title exists only if the shown entry took over the mark from the step before, so finding
    // it is part of the check.
    ASSERT_TRUE(rig.choose("Unmark as Favourite 1"));
    EXPECT_EQ(rig.markOf(ids[5]), -1);
}

TEST(PresetSelectorMenu, RenameOffersTheNameCutAndRenamesFileAndRow)
{
    SelectorRig rig;
    // 70 characters, longer than the 62 the prompt offers.
    const std::string longName(70, 'n');
    const std::vector<int64_t> ids = rig.savePresets({"Alpha", longName});
    rig.menuAt(0);
    // The answer is queued before the entry is chosen, because the prompt takes it while the
    // choice runs; the file is checked right afterwards.
    rig.fx.vm->scriptedTexts.push_back("Omega");
    ASSERT_TRUE(rig.choose("Rename..."));
    EXPECT_EQ(rig.fx.vm->offeredTexts.back(), "Alpha");
    const fs::path folder = *rig.fx.list->listFolder();
    EXPECT_TRUE(fs::exists(folder / "Omega.z2o"));
    EXPECT_FALSE(fs::exists(folder / "Alpha.z2o"));
    // The row keeps its id under the new path, so whatever is stored against the id stays with the
    // preset. A removal followed by a fresh registration would fail here.
    EXPECT_EQ(rig.db().getPresetIDForPath(folder / "Omega.z2o").value_or(-1), ids[0]);
    // The selector keeps a record for each open prompt, and an answered one must not stay behind.
    EXPECT_EQ(rig.sel->openPromptCount(), 0u);

    // The long name is offered cut; a blank answer and the same name change nothing.
    const auto longIndex = static_cast<int32_t>(rig.fx.list->locateItemByPath((folder / (longName + ".z2o")).string()).second);
    // The row is looked up by path, since the rename from Alpha to Omega can have changed the
    // order of the list.
    rig.menuAt(longIndex);
    rig.fx.vm->scriptedTexts.push_back("   ");
    ASSERT_TRUE(rig.choose("Rename..."));
    // 70 characters cut to 62. Only the offered text is cut; the file keeps its full name, as the
    // next line checks.
    EXPECT_EQ(rig.fx.vm->offeredTexts.back(), std::string(62, 'n'));
    EXPECT_TRUE(fs::exists(folder / (longName + ".z2o")));

    // Refused names: the error box, nothing on disk or in the database.
    for (const char* refused : {"a/b", "..", ".x", "\t"}) {
        // Cleared on each pass so that the count below belongs to this name alone.
        rig.fx.presetEditor.messageBoxes.clear();
        rig.menuAt(0);
        rig.fx.vm->scriptedTexts.push_back(refused);
        ASSERT_TRUE(rig.choose("Rename..."));
        // A tab counts as blank, so it is ignored like the spaces above, with no error box. The
        // other three names each raise exactly one.
        ASSERT_EQ(rig.fx.presetEditor.messageBoxes.size(), std::string(refused) == "\t" ? 0u : 1u) << refused;
        EXPECT_TRUE(fs::exists(folder / "Omega.z2o")) << refused;
    }
    // A slash taken as a path separator would have led to a folder "a".
    EXPECT_FALSE(fs::exists(folder / "a"));
    EXPECT_EQ(rig.db().getPresetIDForPath(folder / "Omega.z2o").value_or(-1), ids[0]);
}

TEST(PresetSelectorMenu, ASecondPromptCancelsTheFirstAndEachAnswerFindsItsOwnPreset)
{
    SelectorRig rig;
    rig.savePresets({"Alpha", "Beta"});
    const fs::path folder = *rig.fx.list->listFolder();
    // The prompts are opened directly and not through the menu, which leaves the first one
    // unanswered when the second arrives.
    rig.sel->openRenamePrompt(rig.path(0), "Alpha");
    rig.sel->openRenamePrompt(rig.path(1), "Beta");
    EXPECT_EQ(rig.sel->openPromptCount(), 1u) << "the view manager cancelled the first; its record went";
    // The text goes to the prompt still open, the one for Beta. Alpha must keep its name, so a
    // cancelled prompt may not pick up a later answer.
    rig.fx.vm->typeText("Gamma");
    EXPECT_TRUE(fs::exists(folder / "Alpha.z2o"));
    EXPECT_TRUE(fs::exists(folder / "Gamma.z2o"));
    EXPECT_FALSE(fs::exists(folder / "Beta.z2o"));

    // The preset went before the answer: dropped with a log line.
    rig.sel->openRenamePrompt((folder / "Gone.z2o").string(), "Gone");
    // "Gone" never existed on disk, which gives the rename the same situation as a preset removed
    // while its prompt was open. The record has to go even though nothing is renamed.
    rig.fx.vm->typeText("Other");
    EXPECT_FALSE(fs::exists(folder / "Other.z2o"));
    EXPECT_EQ(rig.sel->openPromptCount(), 0u);
}

TEST(PresetSelectorMenu, TwoEditorsRenameTheirOwnPresets)
{
    // Two complete fixtures, each with its own view manager, so the second prompt doesn't cancel
    // the first as it does within one selector. SelectorRig isn't used, so the lists are connected
    // by hand below.
    AM_PresetViewFixture first(kSkin);
    AM_PresetViewFixture second(kSkin);
    auto* one = first.find<AM_View_PresetSelector>("List");
    auto* two = second.find<AM_View_PresetSelector>("List");
    ASSERT_TRUE(one && two);
    one->presetList = first.list.get();
    two->presetList = second.list.get();
    ASSERT_TRUE(first.savePreset("Alpha"));
    ASSERT_TRUE(second.savePreset("Beta"));
    // Both presets are saved before either list is refreshed. The checks look for both files in
    // the first list's folder, because the two editors work on the same one.
    first.list->refreshCurrentFolder(false);
    second.list->refreshCurrentFolder(false);
    const fs::path folder = *first.list->listFolder();
    one->openRenamePrompt((folder / "Alpha.z2o").string(), "Alpha");
    two->openRenamePrompt((folder / "Beta.z2o").string(), "Beta");
    // Answered in the reverse of the order in which they were opened. If the prompt state were
    // shared between editors, the answers would meet the wrong presets and the four checks below
    // would fail.
    second.vm->typeText("Beta Two");
    first.vm->typeText("Alpha One");
    EXPECT_TRUE(fs::exists(folder / "Alpha One.z2o"));
    EXPECT_TRUE(fs::exists(folder / "Beta Two.z2o"));
    EXPECT_FALSE(fs::exists(folder / "Alpha.z2o"));
    EXPECT_FALSE(fs::exists(folder / "Beta.z2o"));
}

TEST(PresetSelectorMenu, DuplicateTrashAndTheFileManager)
{
    SelectorRig rig;
    const std::vector<int64_t> ids = rig.savePresets({"Kick", "Snare"});
    // The tag is there for the duplicate: the copy has to get its own row with the same tag, which
    // is checked through the copy's id.
    rig.db().addTag(ids[0], kKick);
    const fs::path folder = *rig.fx.list->listFolder();

    rig.menuAt(0);
    ASSERT_TRUE(rig.choose("Duplicate"));
    // The first copy is numbered 2, so Kick is followed by "Kick 2" and not by "Kick 1".
    EXPECT_TRUE(fs::exists(folder / "Kick 2.z2o"));
    const int64_t copy = rig.db().getPresetIDForPath(folder / "Kick 2.z2o").value_or(-1);
    EXPECT_EQ(rig.tagRows(copy), (std::vector<int64_t>{kKick}));

    AM_FileUtilitiesTesting::setTrashFunction(&trashIntoHome);
    // Looked up by path, because "Kick 2" now sits between Kick and Snare and has pushed Snare
    // from row 1 to row 2.
    const size_t snare = static_cast<size_t>(rig.fx.list->locateItemByPath((folder / "Snare.z2o").string()).second);
    rig.menuAt(static_cast<int32_t>(snare));
    ASSERT_TRUE(rig.choose("Move to Trash"));
    EXPECT_FALSE(fs::exists(folder / "Snare.z2o"));
    EXPECT_TRUE(fs::exists(fs::path(AM_Test::tempHome()) / "TestTrash/Snare.z2o"));
    // The file and its database row go together; a row left behind would still give an id for the
    // path.
    EXPECT_FALSE(rig.db().getPresetIDForPath(folder / "Snare.z2o").has_value());

    // The reveal starts the opener with one absolute path.
    const std::string dir = AM_Test::makeTempDir("opener");
    const std::string record = dir + "/record.txt";
    const std::string script = dir + "/xdg-open";
    // The script records the number of its arguments and then each one in brackets, so a path
    // split at a space would show. It writes to a temporary name and moves the result into place,
    // so that the loop below can't find a half-written record.
    AM_Test::writeFile(script, "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"[$a]\"; done; } > '" + record +
                                   ".tmp' && mv '" + record + ".tmp' '" + record + "'\n");
    ::chmod(script.c_str(), 0755);
    setDesktopOpenerPath(script);
    rig.menuAt(0);
    ASSERT_TRUE(rig.choose("Show in File Manager"));
    // The opener runs on its own, so the record appears some time later. The wait is at most 3000
    // steps of 10 ms, about 30 seconds, and ends as soon as the file exists.
    for (int i = 0; i < 3000 && !fs::exists(record); ++i) {
        ::usleep(10000);
    }
    setDesktopOpenerPath(kDefaultDesktopOpenerPath);
    // The argument is the folder that holds the preset, not the preset file itself.
    EXPECT_EQ(AM_Test::readFile(record), "1\n[" + folder.string() + "]\n");
}

TEST(PresetSelectorMenu, TheEditorMenuSetsTheColumns)
{
    SelectorRig rig;
    const float at[2] = {10.0f, 10.0f};
    rig.sel->buildEditMenu(at, true);
    const int32_t three = AM_MenuTableProbe::find(rig.fx.vm->getMenuEntries(), "3 Cols");
    ASSERT_GT(three, 0);
    const int32_t one = AM_MenuTableProbe::find(rig.fx.vm->getMenuEntries(), "1 Column");
    // The entry number counts from one, hence the subtraction. The check mark is read before the
    // choice, while one column is still the current setting.
    EXPECT_NE(rig.fx.vm->getMenuEntries()[static_cast<size_t>(one - 1)].flags & AM_MenuTable::CHECKED, 0u);
    ASSERT_TRUE(rig.fx.vm->chooseMenuEntry(three));
    EXPECT_EQ(rig.sel->getColumns(), 3);
}

// --- drops and the drag source -----------------------------------------------------------

AM_DragDrop::DragRecord dragOf(const std::vector<std::string>& paths, int32_t kind = 3, std::string source = {})
{
    // Builds a drag of one item that carries all the paths. The defaults, type 1 and kind 3, are
    // what the list's own drag items carry, so a test only names what should differ. The position,
    // y = 40, lies in the third row.
    AM_DragDrop::DragRecord drag;
    AM_Clipboard::Item item;
    item.type = 1;
    item.kind = kind;
    item.payload = paths;
    drag.items.push_back(item);
    // Both operations are offered; a test that wants a copy narrows this afterwards.
    drag.allowedOperations = AM_Clipboard::kDropCopy | AM_Clipboard::kDropMove;
    drag.sourceIdentity = std::move(source);
    drag.position[0] = 50.0f;
    drag.position[1] = 40.0f;
    return drag;
}

TEST(PresetSelectorDrops, OnlyPresetsOfTheListsTypeAndNoLinksOrOtherModulesReachTheFolder)
{
    SelectorRig rig;
    rig.savePresets({"Kick"});
    const fs::path outside = fs::path(AM_Test::makeTempDir("dropped"));
    // The bytes come from a preset the rig has just saved, so the file has real content of the
    // list's type and a refusal below can't be put down to a broken file.
    ASSERT_TRUE(AM_Test::writeFile((outside / "Bass.z2o").string(), AM_Test::readFile(rig.path(0))));
    fs::create_symlink(outside / "Bass.z2o", outside / "Link.z2o");
    // Drops are tested against a folder on disk, so the local folder is selected first and its
    // type is asserted before anything is dragged.
    rig.fx.list->setSelectedFolder(rig.fx.list->getLocalFolder(), false);
    ASSERT_NE(dynamic_cast<PresetFileFolder*>(rig.fx.list->getSelectedFolder()), nullptr);

    AM_DragDrop::DragRecord accepted = dragOf({(outside / "Bass.z2o").string()});
    EXPECT_NE(rig.sel->dragOver(accepted).action, 0) << "a preset file of the list's type onto the shown file folder";
    struct Case {
        const char* what;
        AM_DragDrop::DragRecord drag;
    };
    // The accepted drag above is the baseline. Each of these changes one thing, the source module,
    // the kind or the path, so a wrong answer points to a single rule.
    const Case refused[] = {
        {"another module's presets", dragOf({(outside / "Bass.z2o").string()}, 3, "Kick")},
        {"module presets on the patch list", dragOf({(outside / "Bass.z2o").string()}, 5)},
        {"a link", dragOf({(outside / "Link.z2o").string()})},
        {"a missing file", dragOf({(outside / "None.z2o").string()})},
        {"the folder into itself", dragOf({rig.fx.list->listFolder()->string()})},
    };
    for (const Case& c : refused) {
        AM_DragDrop::DragRecord drag = c.drag;
        const AM_DragDrop::Feedback answer = rig.sel->dragOver(drag);
        EXPECT_EQ(answer.action, 0) << c.what;
        EXPECT_EQ(answer.text, "Not Allowed") << c.what;
        // The drop is tried although the hover was refused: drop has to apply the rules itself and
        // can't rely on an earlier dragOver.
        EXPECT_EQ(rig.sel->drop(drag), 0) << c.what;
    }
    EXPECT_FALSE(fs::exists(*rig.fx.list->listFolder() / "Link.z2o"));

    // The accepted drop lands in the folder and is listed.
    AM_DragDrop::DragRecord drag = dragOf({(outside / "Bass.z2o").string()});
    // The same drag that hovering accepted. A drop that is taken returns 1, a refused one 0.
    EXPECT_EQ(rig.sel->drop(drag), 1);
    EXPECT_TRUE(fs::exists(*rig.fx.list->listFolder() / "Bass.z2o"));
}

TEST(PresetSelectorDrops, ADroppedPresetOffScreenIsBroughtIntoView)
{
    SelectorRig rig;
    std::vector<std::string> names;
    for (int i = 0; i < 30; ++i) {
        // The names run from P10 to P39. With two digits throughout, name order equals number
        // order, so entry 25 is P35.
        names.push_back("P" + std::to_string(10 + i));
    }
    rig.savePresets(names);
    rig.fx.list->setSelectedFolder(rig.fx.list->getLocalFolder(), false);
    AM_RecordingContext context;
    rig.sel->draw(context);
    // 160 units at 16 per row make ten rows. From the top these are entries 0 to 9, so entry 25 is
    // well outside the view.
    ASSERT_EQ(rig.sel->visibleRows, 10);
    const auto shown = [&](const std::string& path) {
        // Visible means firstVisible up to, but not including, firstVisible + visibleRows: from 20
        // with ten rows that is 20 to 29.
        const int32_t index = rig.fx.list->locateItemByPath(path).second;
        return index >= rig.sel->firstVisible && index < rig.sel->firstVisible + rig.sel->visibleRows;
    };
    // Presets of the list dropped onto its own folder are duplicated there.
    const std::string far = rig.path(25);
    AM_DragDrop::DragRecord drag = dragOf({far});
    // Without the move operation, the drop onto the preset's own folder can only be a copy.
    drag.allowedOperations = AM_Clipboard::kDropCopy;
    ASSERT_EQ(rig.sel->drop(drag), 1);
    EXPECT_TRUE(fs::exists(*rig.fx.list->listFolder() / "P35 2.z2o"));
    // The path looked up is that of the dropped preset, P35, and not that of its new copy.
    EXPECT_TRUE(shown(far)) << "scrolled to " << rig.sel->firstVisible;

    const int32_t before = rig.sel->firstVisible;
    // The second visible row after the scroll, so the preset is in view before the drop and the
    // list has no reason to move.
    AM_DragDrop::DragRecord near = dragOf({rig.path(static_cast<size_t>(before + 1))});
    near.allowedOperations = AM_Clipboard::kDropCopy;
    ASSERT_EQ(rig.sel->drop(near), 1);
    EXPECT_EQ(rig.sel->firstVisible, before) << "one already shown: no scroll";
}

TEST(PresetSelectorDrags, ItemsAndThePromisedArchive)
{
    SelectorRig rig;
    rig.savePresets({"Kick", "Snare", "Tom"});
    // The first and the third are selected, so Snare between them would show up if the drag took a
    // range instead of the selection.
    rig.fx.list->selectedPaths = {rig.path(0), rig.path(2)};
    std::vector<AM_Clipboard::Item> items;
    rig.sel->createDragItems(items);
    // One item holds both paths; there isn't an item per file.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].type, 1);
    EXPECT_EQ(items[0].kind, 3);
    EXPECT_EQ(std::get<0>(items[0].payload), (std::vector<std::string>{rig.path(0), rig.path(2)}));
    // any_cast throws when the stored type differs, so these lines check the exact type under each
    // key as well as its value.
    EXPECT_EQ(boost::any_cast<int32_t>(*items[0].findUserData(AM_Clipboard::kDropSourceKey)), 2);
    EXPECT_EQ(boost::any_cast<std::string>(*items[0].findUserData(AM_Clipboard::kProductKey)), "Drumkrake");
    EXPECT_EQ(boost::any_cast<std::string>(*items[0].findUserData(AM_Clipboard::kShortModuleTypeKey)),
              rig.fx.list->shortModuleType);
    EXPECT_EQ(boost::any_cast<AM_Clipboard::PathItemPositions>(*items[0].findUserData(AM_Clipboard::kPathItemPositionsKey))
                  .size(),
              2u);
    EXPECT_EQ(rig.sel->getDragSourceType(), rig.fx.list->shortModuleType);
    EXPECT_EQ(rig.sel->getDragColours("", 0).text, "");

    // Shift and Control: one promised archive.
    rig.sel->setDragFlags(AM_InputModifier::SHIFT | AM_InputModifier::CONTROL);
    // Emptied first, so that the size checked below counts only the items of this call.
    items.clear();
    rig.sel->createDragItems(items);
    ASSERT_EQ(items.size(), 1u);
    // A promised item stands for a file that is written later, when getPromisedPaths is given a
    // target folder.
    EXPECT_TRUE(items[0].promised);
    EXPECT_EQ(boost::any_cast<std::string>(*items[0].findUserData(AM_Clipboard::kDropNameKey)), "Presets.zip");

    const fs::path target = fs::path(AM_Test::makeTempDir("promise"));
    // Occupies the promised name in advance. The archive then has to become "Presets 1.zip", and
    // the text "taken" shows later that the existing file wasn't overwritten.
    ASSERT_TRUE(AM_Test::writeFile((target / "Presets.zip").string(), "taken"));
    const std::vector<std::string> written = rig.sel->getPromisedPaths(items[0], target.string());
    ASSERT_EQ(written, (std::vector<std::string>{(target / "Presets 1.zip").string()}));
    int error = 0;
    zip_t* archive = zip_open(written[0].c_str(), ZIP_RDONLY, &error);
    ASSERT_NE(archive, nullptr);
    std::vector<std::string> names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        // libzip owns the returned name and it goes away with the archive, so it is copied into a
        // string before zip_close.
        names.emplace_back(zip_get_name(archive, static_cast<zip_uint64_t>(i), 0));
    }
    zip_close(archive);
    std::sort(names.begin(), names.end());
    // The entries are bare file names without their folder, and only the two selected presets are
    // packed.
    EXPECT_EQ(names, (std::vector<std::string>{"Kick.z2o", "Tom.z2o"}));
    EXPECT_EQ(AM_Test::readFile((target / "Presets.zip").string()), "taken");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(target)) {
        left.push_back(entry.path().filename().string());
    }
    // A directory iterator gives no particular order, so the names are sorted before the
    // comparison.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"Presets 1.zip", "Presets.zip"})) << "no temporary file left";

    // Only into an existing folder.
    EXPECT_TRUE(rig.sel->getPromisedPaths(items[0], (target / "absent").string()).empty());
    // This path exists but is a file, so a test for existence alone would let it through.
    EXPECT_TRUE(rig.sel->getPromisedPaths(items[0], (target / "Presets.zip").string()).empty());

    // A list kind without a clipboard type: refused with a log line, nothing thrown.
    ModulePresetList none(rig.fx.presetEditor, "Nothing", "Nothing", kPresetListNone, 0, nullptr);
    rig.sel->presetList = &none;
    // The flags from the archive part are cleared, so that the refusal is tested on an ordinary
    // drag.
    rig.sel->setDragFlags(0);
    items.clear();
    rig.sel->createDragItems(items);
    EXPECT_TRUE(items.empty());
    AM_DragDrop::DragRecord drag = dragOf({rig.path(0)});
    EXPECT_EQ(rig.sel->dragOver(drag).text, "Not Allowed");
    EXPECT_EQ(rig.sel->drop(drag), 0);
    // `none` is a local declared after the rig and is destroyed before it. The real list goes back
    // in so that the selector isn't left pointing at a dead object during teardown.
    rig.sel->presetList = rig.fx.list.get();
}

} // namespace
