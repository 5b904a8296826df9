// The folder tree's context menu, folder prompts and drops over a real
// "Presets" list inside the headless view manager: the entries and their
// flags on a folder and on empty space, the alternate entries, the stored
// expansion level, folders made and renamed through prompts of the view's
// own, the folder-icon switch; drops onto folders of the test's own with
// outlines, redraws, automatic scrolling on an injected clock and the name
// asked after a drop; the folder drag source.

#include "AM_View/Controls/Presets/AM_View_PresetManager.h"

#include "AM_View/Controls/Presets/AM_PresetTagRig.h"
#include "AM_View/support/AM_MenuTableProbe.h"
#include "AM_View/support/AM_PresetViewFixture.h"
#include "presets/PresetFolderTestKit.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = boost::filesystem;
using AM_FolderTest::addChild;
using AM_FolderTest::FileFolder;

constexpr char kSkin[] = "CONTROL type='TestPane' name='Main' bounds='0 0 600 500'\n"
                         "CONTROL type='PresetManager' name='Tree' bounds='0 0 200 160' parent='Main'\n";
constexpr char kFolderIcon[] = "GRAPHIC name='BrowserIcon-FileFolder' path='1' type='circ'\n";

// A folder that takes or refuses drops, and may ask for a name after one.
class DropFolder : public PresetFolder {
public:
    DropFolder(std::string folderName, bool takes, std::optional<std::string> nameAction = std::nullopt)
        : PresetFolder(std::move(folderName)), accepts(takes), askName(std::move(nameAction)) {}
    DropAction getDropActions(const AM_Clipboard::DropContext& context) override
    {
        if (!accepts) {
            return DropAction{0, "Not Allowed", {}, 0};
        }
        context.operation = AM_Clipboard::kDropCopy;
        return DropAction{1, "Copy To %1", name, AM_Clipboard::kDropCopy};
    }
    bool drop(const AM_Clipboard::DropContext&) override
    {
        ++drops;
        return accepts;
    }
    std::optional<std::string> getCreateEntryLabel() override { return askName; }
    void performMenuAction(const std::string& entry, const std::vector<std::string>& arguments) override
    {
        actions.push_back(entry + ":" + (arguments.empty() ? std::string() : arguments.front()));
    }
    bool accepts;
    std::optional<std::string> askName;
    int drops = 0;
    std::vector<std::string> actions;
};

struct TreeRig : AM_PresetViewFixture {
    /// With a database (ready, its tables made): drops need one, as the preset system is busy without.
    explicit TreeRig(const std::string& skin = kSkin, bool withDatabase = false)
        : AM_PresetViewFixture(skin, withDatabase)
    {
        if (database) {
            AM_PresetTagTest::createTables(*database);
        }
        tree = find<AM_View_PresetManager>("Tree");
        if (tree) {
            tree->setModuleName("Presets");
        }
        list->setDisplayRootPath("/");
    }
    fs::path userFolder() { return *list->listFolder(); }
    /// The tree's rows replaced by the test's own folders below the root.
    void ownTree()
    {
        list->rootFolder->children.clear();
        list->currentFolderPath.clear();
    }
    void menuAt(float y, int32_t modifiers = 0)
    {
        const float point[2] = {40.0f, y};
        tree->mouseDown(point, AM_InputModifier::CONTEXT | modifiers);
    }
    /// The table's entries: "-", "  " before submenu entries, "(off)", "[x]",
    /// "<alt>" shown only with the alternates, "<main>" only without them.
    std::vector<std::string> entries()
    {
        std::vector<std::string> out;
        for (const AM_MenuEntry& entry : vm->getMenuEntries()) {
            if (entry.flags & AM_MenuTable::SEPARATOR) {
                out.emplace_back("-");
                continue;
            }
            std::string text = (entry.flags & AM_MenuTable::PARENT_MASK) ? "  " : "";
            text += (entry.flags & AM_MenuTable::CHECKED) ? "[x] " : "";
            text += entry.title ? entry.title : "";
            text += (entry.flags & AM_MenuTable::UNAVAILABLE) ? " (off)" : "";
            text += (entry.flags & AM_MenuTable::ALTERNATE) ? " <alt>" : "";
            text += (entry.flags & AM_MenuTable::HAS_ALTERNATE) ? " <main>" : "";
            out.push_back(text);
        }
        return out;
    }
    bool choose(const char* title) { return vm->chooseMenuEntry(AM_MenuTableProbe::find(vm->getMenuEntries(), title)); }
    std::string checkedLevel()
    {
        for (const AM_MenuEntry& entry : vm->getMenuEntries()) {
            if ((entry.flags & AM_MenuTable::PARENT_MASK) && (entry.flags & AM_MenuTable::CHECKED)) {
                return entry.title;
            }
        }
        return "<none>";
    }
    std::string storedLevel() { return presetEditor.getPreference("PresetManager", "Folder Expansion Level"); }

    AM_View_PresetManager* tree = nullptr;
};

// --- the menu ---------------------------------------------------------------------------

TEST(PresetManagerMenu, AFolderRowAndEmptySpace)
{
    TreeRig rig;
    ASSERT_NE(rig.tree, nullptr);
    fs::create_directories(rig.userFolder() / "Kits");
    rig.list->buildLocalFolders(true);
    rig.list->rootFolder->children.front()->setExpanded(true);
    ASSERT_EQ(rig.tree->rows().size(), 2u) << "Local and Kits";

    rig.menuAt(24.0f); // "Kits"
    EXPECT_EQ(rig.tree->getMenuFolder(), rig.tree->rows()[1].folder) << "outlined while the menu is open";
    EXPECT_EQ(rig.entries(), (std::vector<std::string>{"Refresh", "Create New...", "Rename ...",
                                                       "Open in File Manager <main>", "Show in File Manager <alt>", "-",
                                                       "Move to Trash", "-", "On Open Expand to", "  none",
                                                       "  [x] top level only", "  one down", "  two down",
                                                       "  three down", "  all levels"}));
    rig.vm->closeMenu();

    rig.menuAt(150.0f); // below the rows
    EXPECT_EQ(rig.entries(),
              (std::vector<std::string>{"Refresh", "Create New... (off)", "Rename ... (off)",
                                        "Open in File Manager (off) <main>", "Show in File Manager (off) <alt>", "-",
                                        "Move to Trash (off)", "-", "On Open Expand to", "  none",
                                        "  [x] top level only", "  one down", "  two down", "  three down",
                                        "  all levels"}));
    EXPECT_EQ(rig.tree->getMenuFolder(), nullptr);
    ASSERT_TRUE(rig.choose("Refresh")) << "usable without a folder";
    EXPECT_FALSE(rig.list->pendingRescan);
}

TEST(PresetManagerMenu, TheAlternateModifierSwapsConsolidateAndTheRevealEntry)
{
    TreeRig rig;
    rig.list->settings.consolidateLibrary.value = true;
    rig.menuAt(8.0f, AM_InputModifier::SUPER);
    ASSERT_FALSE(rig.vm->menuRuns.empty());
    const int32_t shown = rig.vm->menuRuns.back().first;
    EXPECT_NE(shown & AM_MenuTable::SHOW_ALTERNATES, 0);
    const std::vector<std::string> withAlternate = AM_MenuTableProbe::shownTitles(rig.vm->getMenuEntries(), shown);
    const std::vector<std::string> plain = AM_MenuTableProbe::shownTitles(rig.vm->getMenuEntries(), 0);
    const auto has = [](const std::vector<std::string>& titles, const char* title) {
        return std::find(titles.begin(), titles.end(), title) != titles.end();
    };
    EXPECT_TRUE(has(withAlternate, "Consolidate Library"));
    EXPECT_FALSE(has(withAlternate, "Refresh"));
    EXPECT_TRUE(has(withAlternate, "Show in File Manager"));
    EXPECT_FALSE(has(withAlternate, "Open in File Manager"));
    EXPECT_TRUE(has(plain, "Refresh"));
    EXPECT_FALSE(has(plain, "Consolidate Library"));
    EXPECT_TRUE(has(plain, "Open in File Manager"));
}

TEST(PresetManagerMenu, TheExpansionLevelIsStoredByNameAndReadBack)
{
    TreeRig rig;
    rig.menuAt(8.0f);
    ASSERT_TRUE(rig.choose("all levels"));
    EXPECT_EQ(rig.storedLevel(), "all levels");
    rig.menuAt(8.0f);
    EXPECT_EQ(rig.checkedLevel(), "all levels");
    const struct {
        const char* stored;
        const char* checked;
    } cases[] = {{"2", "one down"}, {"7", "all levels"}, {"none", "none"}, {"sideways", "<none>"}};
    for (const auto& c : cases) {
        rig.presetEditor.setPreference("PresetManager", "Folder Expansion Level", c.stored);
        rig.menuAt(8.0f);
        EXPECT_EQ(rig.checkedLevel(), c.checked) << c.stored;
    }
}

TEST(PresetManagerMenu, FoldersAreMadeAndRenamedThroughTheirOwnPrompts)
{
    TreeRig rig;
    rig.list->rootFolder->children.front()->setExpanded(true);
    rig.menuAt(8.0f); // "Local"
    rig.vm->scriptedTexts.push_back(" Drums ");
    ASSERT_TRUE(rig.choose("Create New..."));
    EXPECT_EQ(rig.vm->offeredTexts.back(), "new");
    EXPECT_TRUE(fs::is_directory(rig.userFolder() / "Drums"));
    ASSERT_EQ(rig.tree->rows().size(), 2u);
    EXPECT_EQ(rig.tree->rows()[1].folder->getName(), "Drums");

    // Blanks, or no answer: nothing is made.
    rig.menuAt(8.0f);
    rig.vm->scriptedTexts.push_back("   ");
    ASSERT_TRUE(rig.choose("Create New..."));
    rig.menuAt(8.0f);
    ASSERT_TRUE(rig.choose("Create New..."));
    rig.vm->cancelText();
    EXPECT_EQ(std::distance(fs::directory_iterator(rig.userFolder()), fs::directory_iterator()), 1);
    EXPECT_EQ(rig.tree->openPromptCount(), 0u);

    // Renaming to its own name does nothing; another name renames.
    rig.presetEditor.messageBoxes.clear();
    rig.menuAt(24.0f);
    rig.vm->scriptedTexts.push_back("Drums");
    ASSERT_TRUE(rig.choose("Rename ..."));
    EXPECT_EQ(rig.vm->offeredTexts.back(), "Drums");
    EXPECT_TRUE(rig.presetEditor.messageBoxes.empty());
    EXPECT_TRUE(fs::is_directory(rig.userFolder() / "Drums"));
    rig.menuAt(24.0f);
    rig.vm->scriptedTexts.push_back("../Loops");
    ASSERT_TRUE(rig.choose("Rename ..."));
    EXPECT_EQ(rig.presetEditor.messageBoxes.size(), 1u) << "refused";
    EXPECT_TRUE(fs::is_directory(rig.userFolder() / "Drums"));
    rig.menuAt(24.0f);
    rig.vm->scriptedTexts.push_back("Loops");
    ASSERT_TRUE(rig.choose("Rename ..."));
    EXPECT_TRUE(fs::is_directory(rig.userFolder() / "Loops"));
    EXPECT_FALSE(fs::exists(rig.userFolder() / "Drums"));

    // The folder went between prompt and answer: nothing happens.
    rig.menuAt(24.0f);
    ASSERT_TRUE(rig.choose("Rename ..."));
    fs::remove(rig.userFolder() / "Loops");
    rig.list->buildLocalFolders(true);
    rig.vm->typeText("Later");
    EXPECT_FALSE(fs::exists(rig.userFolder() / "Later"));
}

TEST(PresetManagerMenu, TheFolderIconSwitchNeedsTheSkinsFolderIcon)
{
    {
        TreeRig rig;
        rig.menuAt(8.0f);
        EXPECT_EQ(AM_MenuTableProbe::find(rig.vm->getMenuEntries(), "Show Folder Icons"), -1);
    }
    TreeRig rig(std::string(kFolderIcon) + kSkin);
    ASSERT_NE(rig.vm->findGraphic("BrowserIcon-FileFolder"), nullptr);
    rig.menuAt(8.0f);
    const std::vector<std::string> entries = rig.entries();
    EXPECT_EQ(entries.back(), "[x] Show Folder Icons");
    ASSERT_TRUE(rig.choose("Show Folder Icons"));
    EXPECT_FALSE(rig.list->settings.showFolderIcons.value);
    EXPECT_EQ(rig.presetEditor.getPreference("PresetBrowser", "Show Folder Icons"), "NO");
}

// --- drops ------------------------------------------------------------------------------

AM_DragDrop::DragRecord dragAt(float y, const std::vector<std::string>& paths = {}, std::string source = {})
{
    AM_DragDrop::DragRecord drag;
    AM_Clipboard::Item item;
    item.type = 1;
    item.kind = 3;
    item.payload = paths;
    drag.items.push_back(item);
    drag.allowedOperations = AM_Clipboard::kDropCopy;
    drag.position[0] = 40.0f;
    drag.position[1] = y;
    drag.sourceIdentity = std::move(source);
    return drag;
}

TEST(PresetManagerDrops, NothingIsTakenWhileThePresetSystemIsBusy)
{
    TreeRig rig;
    rig.ownTree();
    auto* takes = addChild<DropFolder>(*rig.list->rootFolder, "Takes", true);
    AM_DragDrop::DragRecord drag = dragAt(8.0f);
    EXPECT_EQ(rig.tree->dragOver(drag).text, "Not Allowed") << "no ready database: busy";
    EXPECT_EQ(rig.tree->drop(drag), 0);
    EXPECT_EQ(takes->drops, 0);
}

TEST(PresetManagerDrops, OutlinesRedrawsAndOtherModules)
{
    TreeRig rig(kSkin, true);
    rig.ownTree();
    auto* takes = addChild<DropFolder>(*rig.list->rootFolder, "Takes", true);
    auto* refuses = addChild<DropFolder>(*rig.list->rootFolder, "Refuses", false);
    auto* also = addChild<DropFolder>(*rig.list->rootFolder, "Also", true);
    ASSERT_EQ(rig.tree->rows().size(), 3u);
    const auto redrawn = [&] {
        const bool pending = rig.vm->isRedrawPending();
        rig.vm->redrawDirtyRects(nullptr);
        return pending;
    };

    AM_DragDrop::DragRecord drag = dragAt(8.0f);
    redrawn();
    EXPECT_EQ(rig.tree->dragOver(drag).text, "Copy To %1");
    EXPECT_EQ(rig.tree->getDropTarget(), takes);
    EXPECT_TRUE(redrawn()) << "a new target";
    rig.tree->dragOver(drag);
    EXPECT_FALSE(redrawn()) << "the same accepting row";
    drag.position[1] = 24.0f;
    EXPECT_EQ(rig.tree->dragOver(drag).text, "Not Allowed");
    EXPECT_EQ(rig.tree->getDropTarget(), nullptr) << "a refusing folder is not outlined";
    EXPECT_TRUE(redrawn());
    rig.tree->dragOver(drag);
    EXPECT_TRUE(redrawn()) << "a refusing row asks again on every hover";
    drag.position[1] = 40.0f;
    rig.tree->dragOver(drag);
    EXPECT_EQ(rig.tree->getDropTarget(), also);
    EXPECT_TRUE(redrawn());
    rig.tree->dragLeft(drag);
    EXPECT_EQ(rig.tree->getDropTarget(), nullptr);
    (void)refuses;

    // A drag from a list of another module type is refused on every row.
    for (const float y : {8.0f, 24.0f, 40.0f}) {
        AM_DragDrop::DragRecord other = dragAt(y, {}, "Kick");
        EXPECT_EQ(rig.tree->dragOver(other).text, "Not Allowed") << y;
        EXPECT_EQ(rig.tree->drop(other), 0) << y;
    }
    EXPECT_EQ(takes->drops + also->drops, 0);
}

TEST(PresetManagerDrops, AutoScrollStepsOneRowPerTenthOfASecond)
{
    TreeRig rig(kSkin, true);
    rig.ownTree();
    for (int i = 0; i < 30; ++i) {
        addChild<DropFolder>(*rig.list->rootFolder, "F" + std::to_string(100 + i), true);
    }
    int64_t now = 1'000'000'000;
    rig.tree->wallNanos = [&now] { return now; };
    rig.tree->firstVisible = 5;
    AM_DragDrop::DragRecord drag = dragAt(3.0f);
    EXPECT_EQ(rig.tree->dragOver(drag).text, "Not Allowed");
    EXPECT_EQ(rig.tree->getAutoScroll(), 1);
    std::vector<int32_t> offsets;
    for (int step = 0; step < 7; ++step) {
        now += AM_View_PresetManager::AUTO_SCROLL_NANOS / 2 + 1;
        rig.tree->onTimer();
        now += AM_View_PresetManager::AUTO_SCROLL_NANOS / 2 + 1;
        rig.tree->onTimer();
        offsets.push_back(rig.tree->firstVisible);
    }
    EXPECT_EQ(offsets, (std::vector<int32_t>{4, 3, 2, 1, 0, 0, 0}));
    // At the top the hover targets the first row again.
    EXPECT_EQ(rig.tree->dragOver(drag).text, "Copy To %1");
    EXPECT_EQ(rig.tree->getAutoScroll(), 0);
    EXPECT_EQ(rig.tree->getDropTarget()->getName(), "F100");

    // Near the bottom: scrolls while rows are hidden below, not once the last one shows.
    drag.position[1] = 157.0f;
    rig.tree->dragOver(drag);
    EXPECT_EQ(rig.tree->getAutoScroll(), 2);
    rig.tree->firstVisible = 20;
    rig.tree->dragOver(drag);
    EXPECT_EQ(rig.tree->getAutoScroll(), 0);
}

TEST(PresetManagerDrops, TheDropRunsThenTheNameIsAskedWhenTheFolderWantsOne)
{
    TreeRig rig(kSkin, true);
    rig.ownTree();
    auto* author = addChild<DropFolder>(*rig.list->rootFolder, "Author", true, std::string("Assign New Author"));
    auto* plain = addChild<DropFolder>(*rig.list->rootFolder, "Plain", true);
    auto* refuses = addChild<DropFolder>(*rig.list->rootFolder, "Refuses", false, std::string("Assign New Author"));

    AM_DragDrop::DragRecord drag = dragAt(8.0f);
    EXPECT_EQ(rig.tree->drop(drag), 1);
    EXPECT_EQ(author->drops, 1);
    EXPECT_EQ(rig.tree->openPromptCount(), 1u);
    EXPECT_EQ(rig.vm->offeredTexts.back(), "new");
    rig.vm->typeText("Someone");
    EXPECT_EQ(author->actions, (std::vector<std::string>{"Assign New Author:Someone"}));

    // Cancelled: no action. A refused name: no action either.
    EXPECT_EQ(rig.tree->drop(drag), 1);
    rig.vm->cancelText();
    EXPECT_EQ(rig.tree->drop(drag), 1);
    rig.vm->typeText("../x");
    EXPECT_EQ(author->actions.size(), 1u);

    drag.position[1] = 24.0f;
    EXPECT_EQ(rig.tree->drop(drag), 1);
    EXPECT_EQ(plain->drops, 1);
    drag.position[1] = 40.0f;
    EXPECT_EQ(rig.tree->drop(drag), 0);
    EXPECT_EQ(refuses->drops, 0) << "its answer allowed nothing";
    EXPECT_EQ(rig.tree->openPromptCount(), 0u);
}

TEST(PresetManagerDrops, LinksAndFoldersIntoThemselvesAreRefused)
{
    TreeRig rig(kSkin, true);
    rig.ownTree();
    const fs::path base = fs::path(AM_Test::makeTempDir("droptree"));
    fs::create_directories(base / "Outer/Inner");
    ASSERT_TRUE(AM_Test::writeFile((base / "Kick.z2o").string(), "x"));
    fs::create_symlink(base / "Kick.z2o", base / "Link.z2o");
    auto* outer = addChild<FileFolder>(*rig.list->rootFolder, "Outer", base / "Outer");
    auto* inner = addChild<FileFolder>(*outer, "Inner", base / "Outer/Inner");
    outer->setExpanded(true);
    (void)inner;
    ASSERT_EQ(rig.tree->rows().size(), 2u);

    const struct {
        const char* what;
        float y;
        std::string path;
    } cases[] = {
        {"a link", 8.0f, (base / "Link.z2o").string()},
        {"a folder onto itself", 8.0f, (base / "Outer").string()},
        {"a folder into its own sub-folder", 24.0f, (base / "Outer").string()},
    };
    for (const auto& c : cases) {
        AM_DragDrop::DragRecord drag = dragAt(c.y, {c.path});
        drag.items.front().kind = 1;
        EXPECT_EQ(rig.tree->dragOver(drag).text, "Not Allowed") << c.what;
        EXPECT_EQ(rig.tree->drop(drag), 0) << c.what;
    }
    EXPECT_FALSE(fs::exists(base / "Outer/Link.z2o"));
    EXPECT_FALSE(fs::exists(base / "Outer/Inner/Outer"));
}

TEST(PresetManagerDrags, TheDraggedFolderItsItemAndAppearance)
{
    TreeRig rig;
    rig.ownTree();
    const fs::path base = fs::path(AM_Test::makeTempDir("dragtree"));
    auto* kits = addChild<FileFolder>(*rig.list->rootFolder, "Kits", base);
    EXPECT_EQ(rig.tree->getOfferedDragActions(), AM_View_PresetManager::NO_SOURCE_DRAG_ACTIONS);
    rig.tree->setDragSource(kits, 0);
    std::vector<AM_Clipboard::Item> items;
    rig.tree->createDragItems(items);
    ASSERT_EQ(items.size(), 1u);
    const auto& positions =
        boost::any_cast<const AM_Clipboard::PathItemPositions&>(*items[0].findUserData(AM_Clipboard::kPathItemPositionsKey));
    ASSERT_EQ(positions.size(), 1u);
    EXPECT_FLOAT_EQ(positions[0][0], rig.tree->getRowIndent() + rig.tree->getTextDistance());
    EXPECT_FLOAT_EQ(positions[0][1], 8.0f);
    EXPECT_EQ(rig.tree->getDraggedFolder(), kits);
    EXPECT_EQ(rig.tree->getDragColours("", 0).text, kits->getDisplayName());
    EXPECT_EQ(rig.tree->getDragColours("/no/such/folder", 0).text, "");
    EXPECT_EQ(rig.tree->getDragSourceType(), rig.list->shortModuleType);
    EXPECT_TRUE(rig.tree->getPromisedPaths(items[0], (base / "absent").string()).empty());
}

} // namespace
