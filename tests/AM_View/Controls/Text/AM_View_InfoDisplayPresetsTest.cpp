// The information display inside the headless view manager over a real
// "Presets" list: made by the registry from the GUI script, its menu lists
// the folder's presets with the current one checked and loads the chosen
// one, "init" asks and loads the init patch, and the drop matrix (busy,
// foreign source, kinds 3 and 4, one regular preset file, the copy key)
// with its loads and copies.

#include "AM_View/Controls/Text/AM_View_InfoDisplay.h"

#include "AM_View/support/AM_TestControls.h"
#include "AM_View/support/AM_ViewManPresetRig.h"
#include "presets/PresetFileFolder.h"

#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <string>
#include <vector>

namespace {

// The display covers x 10 to 210 and y 10 to 34 of the pane. The points (20, 20) used for clicks
// and drops rely on this, and the rig finds the display by its name "Status".
constexpr char kSkin[] = "CONTROL type='TestPane' name='Main' bounds='0 0 400 300'\n"
                         "CONTROL type='InfoDisplay' name='Status' bounds='10 10 200 24' parent='Main'\n";

// Builds the view manager over three saved presets. The order matters: the presets are on disk and
// the test pane type is registered before open(), because opening builds the controls from the
// script, which names that type.
struct PresetRig : AM_ViewManPresetRig {
    AM_HeadlessViewMan* vm = nullptr;
    AM_View_InfoDisplay* display = nullptr;

    explicit PresetRig(bool withDatabase = false)
        : AM_ViewManPresetRig(kSkin, withDatabase)
    {
        for (const char* name : {"Alpha", "Beta", "Gamma"}) {
            savePreset(name, 2.0f);
        }
        editor.make().registerTestType("TestPane", &AM_TestPane::create, 400, 300);
        vm = &editor.open(400, 300);
        vm->setPresetListEditor(&presetEditor);
        // Stays null if the control is absent or of another type, so the first test asserts it
        // before use.
        display = dynamic_cast<AM_View_InfoDisplay*>(AM_GuiObject::findChildByName(vm->getFirstTopControl(), "Status"));
        // Marks the database as ready by hand. A scanning database makes the display refuse drops,
        // as the end of the drop matrix shows.
        if (database) {
            implOf(*database).state.store(AM_Presets::ScanState::ready);
        }
    }
    /// A plain click on the display; the menu's entries.
    std::vector<AM_MenuEntry> openMenu(int32_t modifiers = 0)
    {
        const float point[2] = {20, 20};
        display->mouseDown(point, modifiers);
        return vm->getMenuEntries();
    }
    // Gives the position counted from 1, as chooseMenuEntry() takes it, so a caller indexing the
    // vector has to subtract 1. Entries without a title are skipped, the first match wins, and -1
    // means not found.
    int32_t entryIndex(const std::vector<AM_MenuEntry>& entries, const std::string& title)
    {
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].title && title == entries[i].title) {
                return static_cast<int32_t>(i) + 1;
            }
        }
        return -1;
    }
};

TEST(InfoDisplayPresets, TheMenuListsTheFoldersPresetsWithTheCurrentOneCheckedAndLoadsTheChoice)
{
    PresetRig rig;
    ASSERT_NE(rig.display, nullptr) << "made by the registry";
    ASSERT_EQ(rig.list->displayedItems.size(), 3u);
    // Loading the second item makes "Beta" current, so the check mark has to follow the preset and
    // cannot simply sit on the first entry.
    ASSERT_TRUE(rig.list->loadPresetItem(rig.list->displayedItems[1]));
    ASSERT_EQ(rig.list->currentPresetName, "Beta");
    const std::vector<AM_MenuEntry> entries = rig.openMenu();
    std::vector<std::string> titles;
    for (const AM_MenuEntry& entry : entries) {
        titles.emplace_back(entry.title ? entry.title : "");
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Alpha", "Beta", "Gamma", "-", "init"}));
    const int32_t beta = rig.entryIndex(entries, "Beta");
    EXPECT_TRUE(entries[static_cast<size_t>(beta - 1)].flags & AM_MenuTable::CHECKED);
    EXPECT_FALSE(entries[0].flags & AM_MenuTable::CHECKED);
    EXPECT_EQ(entries[0].tag, 5 + 65536 * 2);
    // The check mark shows the current preset; runMenu's value is a mode word
    // (0x4 lists the alternates), so no entry number goes there.
    EXPECT_EQ(rig.vm->menuRuns.back().first, 0);
    // The display keeps one path per listed preset while the menu is open. The choice is resolved
    // through them, and the list is empty again once an entry has been chosen.
    EXPECT_EQ(rig.display->getPresetPaths().size(), 3u);

    ASSERT_TRUE(rig.vm->chooseMenuEntry(rig.entryIndex(entries, "Gamma")));
    EXPECT_EQ(rig.list->currentPresetName, "Gamma");
    EXPECT_TRUE(rig.display->getPresetPaths().empty());
}

TEST(InfoDisplayPresets, APresetGoneSinceTheMenuOpenedIsNotLoaded)
{
    PresetRig rig;
    const std::vector<AM_MenuEntry> entries = rig.openMenu();
    // Gamma is the third preset, index 2. Its path is taken from the display's own record, so the
    // file removed is exactly the one the menu would load.
    const std::string gamma = rig.display->getPresetPaths().at(2);
    ASSERT_TRUE(boost::filesystem::remove(gamma));
    rig.list->refreshCurrentFolder(false);
    // Counted after the refresh, so only the choice below can change the number.
    const size_t loads = rig.loads();
    // The command still counts as handled. The vanished file shows itself only in the unchanged
    // load count.
    EXPECT_TRUE(rig.vm->chooseMenuEntry(rig.entryIndex(entries, "Gamma")));
    EXPECT_EQ(rig.loads(), loads);
}

TEST(InfoDisplayPresets, InitFromTheMenuAsksAndOKLoadsTheInitPatch)
{
    // The question is the editor's own box, shown by the idle and answered
    // by its buttons' commands (mmAC "Cancel", mmCC "OK").
    PresetRig rig;
    // Any value other than the default 1 would do: 7 must survive the Cancel and be gone after the
    // OK.
    rig.instrument->setValue("Gain", 7.0f);
    // Gives an empty text when the label or its caption is missing, so a comparison fails with a
    // readable message and does not dereference null.
    const auto headline = [&rig]() -> std::string {
        auto* label = dynamic_cast<AM_ViewControl*>(
            AM_GuiObject::findChildByName(rig.vm->getFirstTopControl(), "ModalMessageHeadlineLabel"));
        return label && label->getCaption() ? label->getCaption() : "";
    };
    const std::vector<AM_MenuEntry> entries = rig.openMenu();
    ASSERT_TRUE(rig.vm->chooseMenuEntry(rig.entryIndex(entries, "init")));
    // Choosing the entry only asks for the question. The job exists once the idle has run, so the
    // check for it has to come after.
    rig.vm->idle();
    ASSERT_NE(rig.vm->getCurrentJob(), nullptr) << "init asks first";
    EXPECT_EQ(headline(), "Load Init Preset?");
    rig.vm->executeCommand(AM_ViewMan::commandCode("mmAC"), nullptr);
    rig.vm->idle();
    EXPECT_EQ(rig.instrument->value("Gain"), 7.0f);
    // The menu is opened a second time, because a choice closes the one before. The entries of the
    // first opening still give the right number, as the folder has not changed in between.
    rig.openMenu();
    ASSERT_TRUE(rig.vm->chooseMenuEntry(rig.entryIndex(entries, "init")));
    rig.vm->idle();
    ASSERT_NE(rig.vm->getCurrentJob(), nullptr);
    rig.vm->executeCommand(AM_ViewMan::commandCode("mmCC"), nullptr);
    EXPECT_EQ(rig.instrument->value("Gain"), 1.0f) << "the init patch sets the defaults";
    EXPECT_TRUE(rig.vm->shownBoxes.empty()) << "no blocking dialog";
}

TEST(InfoDisplayPresets, TheInitPatchSelectsTheFolderAgainAndClearsTheSelection)
{
    PresetRig rig;
    rig.list->setSelectedFolder(rig.list->getLocalFolder(), false);
    ASSERT_FALSE(rig.list->displayedItems.empty());
    const std::string folder = rig.list->currentFolderPath;
    ASSERT_FALSE(folder.empty());
    // Puts one path into the selection, so that an empty selection at the end shows it was cleared
    // and had not been empty from the start.
    rig.list->rememberPresetPath(rig.list->displayedItems.front());
    ASSERT_EQ(rig.list->selectedPaths.size(), 1u);
    rig.display->initPluginState();
    // The folder survives the init patch while the selection does not.
    EXPECT_EQ(rig.list->currentFolderPath, folder);
    EXPECT_TRUE(rig.list->selectedPaths.empty());
}

// Adds a ready database and a directory outside the preset folder with one file for each kind of
// drop: a real preset, another format, a tuning file, and a directory that merely carries the
// preset extension.
struct DropRig : PresetRig {
    DropRig()
        : PresetRig(true)
    {
        other = AM_Test::makeTempDir("dropped");
        // A preset of this instrument from elsewhere.
        savePreset("Kick", 3.0f);
        // savePreset() writes into the list's folder, so the file is moved out and the list
        // refreshed. Otherwise "Kick" would already be there, and the copy test could not tell a
        // new copy from the old file.
        const std::string saved = listFolderPath() + "/Kick.z2o";
        boost::filesystem::rename(saved, other + "/Kick.z2o");
        list->refreshCurrentFolder(false);
        AM_Test::writeFile(other + "/Pad.fxp", "fxp body");
        AM_Test::writeFile(other + "/Scale.tun", "! scale\n");
        // A directory with a preset's name, for the case where checking the extension alone would
        // let it through.
        boost::filesystem::create_directory(other + "/Folder.z2o");
        // The copy target is the selected folder, so one has to be selected before any drop is
        // tried.
        list->setSelectedFolder(list->getLocalFolder(), false);
    }
    // Builds a drag with one item that carries all the paths, so two names make a single item with
    // two paths. Position and source identity are left to the caller. The files need not exist,
    // which the "Gone.z2o" case uses.
    AM_DragDrop::DragRecord drag(int32_t kind, std::vector<std::string> names, int32_t allowed, int32_t keys = 0)
    {
        AM_DragDrop::DragRecord record;
        AM_Clipboard::Item item;
        item.type = 1;
        item.kind = kind;
        std::vector<std::string> paths;
        for (const std::string& name : names) {
            paths.push_back(other + "/" + name);
        }
        item.payload = paths;
        record.items.push_back(item);
        record.allowedOperations = allowed;
        record.heldKeys = keys;
        return record;
    }
    std::string listFolderPath() { return list->listFolder()->string(); }
    std::string other;
};

TEST(InfoDisplayPresets, TheDropMatrix)
{
    DropRig rig;
    // The cast result is used unchecked. It holds because the rig has selected the local folder,
    // which is a file folder.
    const std::string folder = dynamic_cast<PresetFileFolder*>(rig.list->getSelectedFolder())->getDirectory().string();
    constexpr int32_t kLoad = AM_Clipboard::kDropUnpack;
    constexpr int32_t kCopy = AM_Clipboard::kDropCopy;
    constexpr int32_t kKey = AM_Clipboard::kDropToggleKey;
    struct Case {
        const char* what;
        int32_t kind;
        std::vector<std::string> names;
        int32_t allowed;
        int32_t keys;
        std::string source;
        int32_t action;
        std::string text;
    };
    // Besides kind and file, two things decide: what the source allows and whether the copy key is
    // held. With the key and no permission to copy, the drop is refused and does not fall back to
    // loading. Without the key, permission to copy alone is not enough either.
    const std::vector<Case> cases = {
        {"a patch", 3, {"Kick.z2o"}, kLoad | kCopy, 0, "", kLoad, "Load Preset"},
        {"another format", 4, {"Pad.fxp"}, kLoad, 0, "", kLoad, "Load Preset"},
        {"its own list's drag", 3, {"Kick.z2o"}, kLoad, 0, "Presets", kLoad, "Load Preset"},
        {"a foreign source", 3, {"Kick.z2o"}, kLoad, 0, "Tuning", 0, "Not Allowed"},
        {"two paths", 3, {"Kick.z2o", "Kick.z2o"}, kLoad, 0, "", 0, "Not Allowed"},
        {"a tuning file claimed as a patch", 3, {"Scale.tun"}, kLoad, 0, "", 0, "Not Allowed"},
        {"a folder claimed as a patch", 3, {"Folder.z2o"}, kLoad, 0, "", 0, "Not Allowed"},
        {"a missing file", 3, {"Gone.z2o"}, kLoad, 0, "", 0, "Not Allowed"},
        {"tuning files", 6, {"Scale.tun"}, kLoad, 0, "", 0, "Not Allowed"},
        {"the copy key", 3, {"Kick.z2o"}, kLoad | kCopy, kKey, "", kCopy, "Load & Copy to %1"},
        {"the copy key, copying not allowed", 3, {"Kick.z2o"}, kLoad, kKey, "", 0, "Not Allowed"},
        {"loading not allowed", 3, {"Kick.z2o"}, kCopy, 0, "", 0, "Not Allowed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AM_DragDrop::DragRecord record = rig.drag(c.kind, c.names, c.allowed, c.keys);
        record.sourceIdentity = c.source;
        const AM_DragDrop::Feedback answer = rig.display->validateDrop(record);
        EXPECT_EQ(answer.action, c.action);
        EXPECT_EQ(answer.text, c.text);
        // The detail carries the target folder for a copy and is empty otherwise. The answer's
        // text keeps the placeholder %1, which is filled in only when the feedback is shown.
        EXPECT_EQ(answer.detail, c.action == kCopy ? folder : "");
    }

    AM_DragDrop::DragRecord copy = rig.drag(3, {"Kick.z2o"}, kLoad | kCopy, kKey);
    const AM_DragDrop::Feedback answer = rig.display->validateDrop(copy);
    // The message carries an untyped, non-const pointer, hence the cast. The null sent afterwards
    // ends the feedback and clears the shown text.
    rig.display->handleMessage(nullptr, AM_ControlMessage::DRAG_FEEDBACK, 0, const_cast<AM_DragDrop::Feedback*>(&answer));
    EXPECT_EQ(rig.display->getDropFeedback(), "Load & Copy to " + folder);
    rig.display->handleMessage(nullptr, AM_ControlMessage::DRAG_FEEDBACK, 0, nullptr);
    EXPECT_EQ(rig.display->getDropFeedback(), "");

    // The same record was accepted as a copy a few lines above, so the refusal comes from the
    // database state alone. performDrop() has to refuse as well, since the state may change
    // between hovering and dropping.
    implOf(*rig.database).state.store(AM_Presets::ScanState::scanning);
    EXPECT_EQ(rig.display->validateDrop(copy).action, 0) << "busy";
    EXPECT_EQ(rig.display->performDrop(copy), 0);
}

TEST(InfoDisplayPresets, ADropLoadsTheFileOrACopyInTheCurrentFolder)
{
    DropRig rig;
    const std::string folder = dynamic_cast<PresetFileFolder*>(rig.list->getSelectedFolder())->getDirectory().string();
    AM_DragDrop::DragRecord load = rig.drag(3, {"Kick.z2o"}, AM_Clipboard::kDropUnpack);
    // Needed here because the view manager looks for the target by position: (20, 20) lies on the
    // display. The later drops call the display directly and leave it unset.
    load.position[0] = 20;
    load.position[1] = 20;
    // dragOver() also stores the answer in the record, which is where the next check reads the
    // text.
    EXPECT_EQ(rig.vm->dragOver(load), AM_Clipboard::kDropUnpack) << "the view manager routes the drag here";
    EXPECT_EQ(load.feedback.text, "Load Preset");
    EXPECT_EQ(rig.vm->drop(load), 1);
    EXPECT_EQ(rig.list->currentPresetPath, rig.other + "/Kick.z2o");
    // Loading leaves the file where it is. This also makes sure the target is free before the copy
    // below.
    EXPECT_FALSE(boost::filesystem::exists(folder + "/Kick.z2o"));

    AM_DragDrop::DragRecord copy =
        rig.drag(3, {"Kick.z2o"}, AM_Clipboard::kDropUnpack | AM_Clipboard::kDropCopy, AM_Clipboard::kDropToggleKey);
    // Returns 1 for a done drop. The copy is written first and then loaded from its new place, so
    // the current path points into the preset folder and no longer to the source.
    EXPECT_EQ(rig.display->performDrop(copy), 1);
    EXPECT_TRUE(boost::filesystem::is_regular_file(folder + "/Kick.z2o"));
    EXPECT_EQ(rig.list->currentPresetPath, folder + "/Kick.z2o") << "the copy is loaded";
    EXPECT_TRUE(boost::filesystem::is_regular_file(rig.other + "/Kick.z2o")) << "the original stays";

    AM_DragDrop::DragRecord tuning = rig.drag(3, {"Scale.tun"}, AM_Clipboard::kDropUnpack);
    // No validateDrop() came before this call, so performDrop() must check the file itself and
    // cannot rely on the hover having done it.
    EXPECT_EQ(rig.display->performDrop(tuning), 0);
}

} // namespace
