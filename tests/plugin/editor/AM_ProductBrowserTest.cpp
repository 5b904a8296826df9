// The product skin's overlays read by a headless view manager over the real
// instrument: the preset browser finds every partner it looks up by name
// with the type it expects, the patch saver and the three taggers are bound
// to the core's format and tag parameters, the top bar's buttons open and
// close their overlays, and the preferences script read into "MainPane"
// loads without a logged line and holds the preferences menu, the MIDI
// assignment table and the learn overlay that "MIDI Learn" swaps in. Over a
// preset database of the test's own (the product's lists once it opens one):
// a folder click lists its presets and a preset click loads it, a tag click
// in the tag pane writes the database and the file, typed words search, and
// the patch saver asks for the save form.

#include "AM_PluginEditorSupport.h"

#include "AM_View/Controls/AM_Layout.h"
#include "AM_View/Controls/Midi/AM_View_MidiAssignMenu.h"
#include "AM_View/Controls/Midi/AM_View_MidiLearnPane.h"
#include "AM_View/Controls/Panes/AM_View_Pane.h"
#include "AM_View/Controls/Preferences/AM_View_PreferencesMenu.h"
#include "AM_View/Controls/Presets/AM_View_PresetBrowser.h"
#include "AM_View/Controls/Presets/AM_View_PresetInspector.h"
#include "AM_View/Controls/Presets/AM_View_PresetSaver.h"
#include "AM_View/Controls/Presets/AM_View_PresetTagger.h"
#include "AM_View/Controls/Text/AM_View_TextInput.h"
#include "AM_View/Controls/Presets/AM_View_PresetManager.h"
#include "AM_View/Controls/Presets/AM_View_PresetSelector.h"
#include "AM_View/Controls/Text/AM_View_Label.h"
#include "AM_View/support/AM_HeadlessViewMan.h"
#include "AM_View/support/AM_LogCapture.h"
#include "graphics/linux/AM_CairoTestSupport.h"
#include "graphics/linux/AM_Cairo_Context.h"
#include "platform/AM_SpecialFolders.h"
#include "presets/AM_PresetDatabaseImpl.h"
#include "presets/AM_PresetManagerImpl.h"
#include "presets/AM_ProductPresetDatabase.h"
#include "presets/AM_SearchLanguage.h"
#include "presets/ModulePresetList.h"
#include "presets/PresetFolder.h"
#include "presets/PresetFolderWithCountInName.h"
#include "presets/PresetSearchFolder.h"
#include "AM_View/Controls/AM_Menu.h"
#include "presets/PresetListItem.h"
#include "support/AM_TestSupport.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <thread>
#include <unistd.h>

#include <set>
#include <string>

namespace {

namespace fs = boost::filesystem;

class ProductBrowser : public ::testing::Test {
protected:
    void SetUp() override
    {
        core = makeInstrumentCore();
        ASSERT_TRUE(core);
        // The instrument's data and support folders, as the install makes them
        // (else the engine warns of a broken installation in a message box).
        const fs::path home(std::getenv("HOME"));
        fs::create_directories(home / ".tarvo" / "Drumkrake" / "Data");
        fs::create_directories(home / ".tarvo" / "Drumkrake" / "Support");
        // The factory presets where the install puts them: the browser's
        // database has a library to scan.
        std::optional<fs::path> folder;
        ASSERT_TRUE(getSpecialFolderPathForPlugin(folder, kFolderPresets, 1, core->engine().getPluginIdentity(),
                                                  kFolderCreate) &&
                    folder);
        for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(AM_FACTORY_PRESET_DIR))) {
            if (entry.path().extension() == ".z2o") {
                fs::copy_file(entry.path(), *folder / entry.path().filename(), fs::copy_options::overwrite_existing);
            }
        }
        beforeOpen();
        bridge = std::make_unique<AM_Base_View_Interface>(*core, &host);
        viewMan = std::make_unique<AM_HeadlessViewMan>(bridge.get());
        viewMan->setResourcePath(AM_ViewResource::FONTS, installProductFonts().c_str());
        AM_LogCapture log;
        float rect[4] = {0, 0, 1200, 600};
        openProductEditor(*viewMan, *core, rect);
        viewMan->redraw(nullptr);
        openLog = log.take();
    }
    void TearDown() override { closeProductEditor(viewMan, bridge); }
    virtual void beforeOpen() {}
    template <class T>
    T* find(const char* name)
    {
        return dynamic_cast<T*>(findProductControl(*viewMan, name));
    }
    // A click at the centre of the named control, in editor coordinates.
    void click(const char* name)
    {
        AM_ViewControl* control = find<AM_ViewControl>(name);
        ASSERT_NE(control, nullptr) << name;
        float box[4];
        control->copyBounds(box);
        const float point[2] = {box[0] + box[2] / 2, box[1] + box[3] / 2};
        viewMan->mouseDown(point, 0);
        viewMan->mouseUp(point);
        for (int i = 0; i < 4; ++i) {
            viewMan->idle();
        }
    }
    bool shown(const char* name)
    {
        AM_ViewControl* control = find<AM_ViewControl>(name);
        return control && control->isShown(true);
    }
    std::string boundTo(AM_ViewControl* control, int32_t port)
    {
        const ParamDef* p = control ? control->getPortParameter(port) : nullptr;
        const AM_ModuleDirectoryEntry* module = p ? core->engine().getModuleEntry(p->moduleId) : nullptr;
        return module ? std::string(module->shortName) + ":" + p->shortName : "";
    }

    RecordingHost host;
    std::unique_ptr<AM_PluginAdapterCore> core;
    std::unique_ptr<AM_Base_View_Interface> bridge;
    std::unique_ptr<AM_HeadlessViewMan> viewMan;
    std::string openLog;
};

TEST_F(ProductBrowser, EveryPartnerOfTheBrowserSaverAndTagPaneIsFoundWithItsType)
{
    EXPECT_EQ(openLog, "");
    auto* browser = find<AM_View_PresetBrowser>("PresetBrowser");
    ASSERT_NE(browser, nullptr);
    // The browser's own lookups: a partner of another type stays null.
    const std::pair<const char*, const void*> partners[] = {
        {"_PresetManagerStack", browser->managerStack},
        {"_PresetSelectorStack", browser->selectorStack},
        {"_PresetInspectorStack", browser->inspectorStack},
        {"_PresetManagerFrameStack", browser->managerFrameStack},
        {"_TagFilterFrameStack", browser->tagFilterFrameStack},
        {"_DisplayRootStack", browser->displayRootStack},
        {"_DirectoryButton", browser->directoryButton},
        {"_SearchButton", browser->searchButton},
        {"_ViewMenuButtonPS", browser->viewMenuButtonPS},
        {"_ViewMenuButtonPI", browser->viewMenuButtonPI},
        {"_PresetManagerView", browser->presetManager},
        {"_TagFilterView", browser->tagFilter},
        {"_PresetSelectorView", browser->presetSelector},
        {"_ShowJunkButton", browser->showJunkButton},
        {"_ShowTagInspectorButton", browser->showTagInspectorButton},
        {"_RestoreButton", browser->restoreButton},
        {"_RestoreLabel", browser->restoreLabel},
        {"_DisplayPathLabel", browser->displayPathLabel},
        {"_SearchTextInput", browser->searchField},
        {"_DatabaseUpdateIndicator", browser->databaseIndicator},
    };
    for (const auto& [name, link] : partners) {
        EXPECT_NE(link, nullptr) << name;
        EXPECT_EQ(static_cast<const void*>(nullptr) != find<AM_ViewControl>(name), true) << name;
    }
    EXPECT_NE(find<AM_View_PresetInspector>("_PresetInspectorView"), nullptr);
    // What the saver looks up in the root view.
    EXPECT_NE(find<AM_View_Pane>("TagPane"), nullptr);
    EXPECT_NE(find<AM_View_PresetManager>("_PresetFolders"), nullptr);
    EXPECT_NE(find<AM_View_PresetSelector>("_ModulePresets"), nullptr);
    EXPECT_NE(find<AM_View_Label>("_PresetType"), nullptr);
    auto* saver = find<AM_View_PresetSaver>("PatchSaver");
    ASSERT_NE(saver, nullptr);
    EXPECT_EQ(saver->getKind(), 0) << "the patch saver";
    EXPECT_EQ(boundTo(saver, AM_View_PresetSaver::PORT_FORMAT), "PCore:PForm");
    for (const char* code : {"MetaCat", "MetaF", "MetaCha"}) {
        auto* tagger = find<AM_View_PresetTagger>((std::string("Tagger ") + code).c_str());
        ASSERT_NE(tagger, nullptr) << code;
        EXPECT_EQ(boundTo(tagger, 0), std::string("PCore:") + code);
    }
    // The overlays are hidden until asked for.
    for (const char* pane : {"PresetBrowserOVL", "TagPane", "GeneralLinkOVL", "ModulePresetsOVL"}) {
        ASSERT_NE(find<AM_View_Pane>(pane), nullptr) << pane;
        EXPECT_FALSE(shown(pane)) << pane;
    }
}

// Four columns keep every share of the layout positive, with the preset
// information shown or not: the preset list never gets a width of 0 or less.
TEST_F(ProductBrowser, FourColumnsGiveEveryColumnAPositiveShare)
{
    auto* browser = find<AM_View_PresetBrowser>("PresetBrowser");
    ModulePresetList* list = bridge->findPresetList("Presets");
    ASSERT_NE(browser, nullptr);
    ASSERT_NE(list, nullptr);
    click("BrowseButton");
    ASSERT_TRUE(shown("PresetBrowserOVL"));
    for (bool info : {true, false}) {
        SCOPED_TRACE(info);
        list->settings.showPresetInfo.value = info;
        browser->updateColumns();
        viewMan->invalidateRect(nullptr);
        viewMan->redraw(nullptr);
        ASSERT_EQ(browser->columnEntries.size(), 3u);
        EXPECT_EQ(browser->columnEntries[1].first, info ? 2 : 3);
        EXPECT_EQ(browser->columnEntries[2].first, info ? 1 : 0);
        EXPECT_GT(browser->selectorStack->getBounds()[2], 400.0f);
        EXPECT_GT(browser->managerStack->getBounds()[2], 200.0f);
    }
}

// A library never browsed has no display root: the browser's first drawing
// starts the folder tree at the library's root instead of showing no folder.
TEST_F(ProductBrowser, TheFirstShowingStartsTheTreeAtTheLibrarysRoot)
{
    ModulePresetList* list = bridge->findPresetList("Presets");
    auto* tree = find<AM_View_PresetManager>("_PresetManagerView");
    ASSERT_NE(list, nullptr);
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(list->displayRootPath, "");
    click("BrowseButton");
    viewMan->redraw(nullptr);
    EXPECT_EQ(list->displayRootPath, list->rootFolder->getPath());
    EXPECT_FALSE(tree->rows().empty());
    // A root the user chose stays when the browser is shown again.
    ASSERT_FALSE(list->rootFolder->children.empty());
    const std::string chosen = list->rootFolder->children.front()->getPath();
    list->setDisplayRootPath(chosen);
    click("BrowseButton");
    click("BrowseButton");
    viewMan->redraw(nullptr);
    EXPECT_EQ(list->displayRootPath, chosen);
}

// A right click on the display path label (it lets presses through to the
// browser) opens the display-root menu: from the display root up to "/",
// a folder named with a line break and a tab one entry of its own; choosing
// an entry makes that folder the display root.
class ProductBrowserOddFolder : public ProductBrowser {
protected:
    void beforeOpen() override
    {
        std::optional<fs::path> folder;
        ASSERT_TRUE(getSpecialFolderPathForPlugin(folder, kFolderPresets, 0, core->engine().getPluginIdentity(),
                                                  kFolderCreate) &&
                    folder);
        fs::create_directories(*folder / odd);
        fs::copy_file(fs::path(AM_FACTORY_PRESET_DIR) / "Kick 808 Deep.z2o", *folder / odd / "Kick 808 Deep.z2o");
    }
    const std::string odd = "Line\nBreak\tTab";
};

TEST_F(ProductBrowserOddFolder, TheDisplayPathLabelsMenuRunsFromTheDisplayRootUpToTheRoot)
{
    ModulePresetList* list = bridge->findPresetList("Presets");
    ASSERT_NE(list, nullptr);
    PresetFolder* local = list->rootFolder->children.empty() ? nullptr : list->rootFolder->children.front().get();
    ASSERT_NE(local, nullptr);
    click("BrowseButton");
    PresetFolder* folder = list->rootFolder->findByPath(local->getPath() + "/" + odd, false);
    ASSERT_NE(folder, nullptr);
    list->setDisplayRootPath(folder->getPath());
    viewMan->invalidateRect(nullptr);
    viewMan->redraw(nullptr);
    auto* label = find<AM_ViewControl>("_DisplayPathLabel");
    ASSERT_TRUE(label && label->isShown(true));
    const float* b = label->getBounds();
    const float point[2] = {b[0] + 20, b[1] + b[3] / 2};
    viewMan->mouseDown(point, AM_InputModifier::CONTEXT);
    viewMan->mouseUp(point);
    AM_Menu::Menu* menu = viewMan->getHeldMenu();
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> titles;
    for (const auto& item : menu->items) {
        if (auto* action = dynamic_cast<const AM_Menu::Action*>(item.get())) {
            titles.push_back(action->title);
        }
    }
    EXPECT_EQ(titles, (std::vector<std::string>{odd, local->name, "/"}));
    for (const auto& item : menu->items) {
        if (auto* action = dynamic_cast<AM_Menu::Action*>(item.get()); action && action->title == local->name) {
            menu->handleCommand(action->id);
        }
    }
    EXPECT_EQ(list->displayRootPath, local->getPath());
}

TEST_F(ProductBrowser, TheTopBarButtonsOpenAndCloseTheirOverlays)
{
    for (const auto& [button, pane] : {std::pair{"BrowseButton", "PresetBrowserOVL"}, {"TagsButton", "TagPane"}}) {
        SCOPED_TRACE(button);
        click(button);
        EXPECT_TRUE(shown(pane));
        click(button);
        EXPECT_FALSE(shown(pane));
    }
    // The overlay's own close button, and the browser's way to the tag pane.
    click("BrowseButton");
    click("BrowserTags");
    EXPECT_TRUE(shown("TagPane"));
    click("TagPane Close");
    EXPECT_FALSE(shown("TagPane"));
    click("BrowserClose");
    EXPECT_FALSE(shown("PresetBrowserOVL"));
    // The links pane, opened from the browser, once stayed over the Voice
    // page after the browser closed: it goes with the browser now.
    click("BrowseButton");
    click("BrowserLinks");
    EXPECT_TRUE(shown("GeneralLinkOVL"));
    click("BrowserClose");
    EXPECT_FALSE(shown("GeneralLinkOVL"));
}

TEST_F(ProductBrowser, ThePreferencesScriptLoadsQuietlyAndSwapsInTheLearnOverlay)
{
    EXPECT_EQ(find<AM_ViewControl>("preferencesPane"), nullptr) << "read only when first asked for";
    AM_LogCapture log;
    click("PreferencesButton");
    EXPECT_EQ(log.take(), "") << "the preferences script logged lines";
    auto* pane = find<AM_View_Pane>("preferencesPane");
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->getParent(), findProductControl(*viewMan, "MainPane"));
    EXPECT_TRUE(shown("preferencesPane"));
    EXPECT_NE(find<AM_View_PreferencesMenu>("PreferencesMenu"), nullptr);
    EXPECT_NE(find<AM_View_Label>("PreferencesMenuInfo"), nullptr);
    // The list names its groups, preferences and values in words, not by the
    // keys the preferences files store ("Wire In", "SmoothMidiCtrls", "YES").
    if (auto* menu = find<AM_View_PreferencesMenu>("PreferencesMenu")) {
        const std::set<std::string> keys = {"AudioPrefs", "AllViews", "All",          "Wire In",
                                            "SmoothMidiCtrls", "BaseLatencyBuffer16", "WireTransparency",
                                            "WireWeight", "DefaultUISize", "KeyControl", "DefaultSkin", "YES", "NO"};
        int entries = 0;
        for (const auto& group : menu->displayGroups) {
            EXPECT_EQ(keys.count(group->name), 0u) << "group " << group->name;
            for (const PreferenceEntry* entry : group->entries) {
                ++entries;
                const std::string label = AM_View_PreferencesMenu::entryLabel(*entry);
                EXPECT_EQ(keys.count(label), 0u) << "preference " << label;
                EXPECT_EQ(keys.count(menu->valueLabelFor(*entry, entry->value)), 0u)
                    << label << " shows " << entry->value;
            }
        }
        EXPECT_GT(entries, 5);
    }
    EXPECT_NE(find<AM_View_MidiAssignMenu>("MidiAssignMenu"), nullptr);
    ASSERT_NE(find<AM_View_MidiLearnPane>("MidiLearnPane"), nullptr);
    EXPECT_FALSE(shown("MidiLearnPane"));

    click("MidiLearnButton");
    EXPECT_TRUE(shown("MidiLearnPane"));
    EXPECT_FALSE(shown("preferencesPane"));
    click("MidiLearnDone");
    EXPECT_FALSE(shown("MidiLearnPane"));
    EXPECT_TRUE(shown("preferencesPane"));
    click("PreferencesClose");
    EXPECT_FALSE(shown("preferencesPane"));
    // A second opening shows the pane read the first time.
    click("PreferencesButton");
    EXPECT_TRUE(shown("preferencesPane"));
    EXPECT_EQ(log.take(), "");
}

// The product's lists over a preset database in the test's home that scans
// the user's folder with the project's tag description, as the product's
// lists are once it opens its database.
class LibrarySource : public AM_PresetDatabaseSource {
public:
    explicit LibrarySource(fs::path local) : local(std::move(local)) {}
    std::shared_ptr<AM_Presets::Database> openDatabase(const PluginIdentity*) override
    {
        const fs::path home(std::getenv("HOME"));
        const fs::path data = fs::path(AM_FACTORY_PRESET_DIR).parent_path() / "data";
        // Copied: the tags database is built beside its description.
        for (const char* file : {"Drumkrake_TagList.tags", "Drumkrake_TagList.nksmap"}) {
            fs::copy_file(data / file, home / file, fs::copy_options::overwrite_existing);
        }
        auto database = std::make_shared<AM_Presets::Database>((home / "Presets.db").string());
        implOf(*database).searchPaths = {{"/Local", local}};
        implOf(*database).scan(home / "Drumkrake_TagList.tags", home / "Drumkrake_TagList.nksmap", false, false, false);
        return database;
    }
    fs::path local;
};

class ProductBrowserLibrary : public ProductBrowser {
protected:
    void beforeOpen() override
    {
        std::optional<fs::path> folder;
        ASSERT_TRUE(getSpecialFolderPathForPlugin(folder, kFolderPresets, 0, core->engine().getPluginIdentity(),
                                                  kFolderCreate) &&
                    folder);
        local = *folder / "Snares";
        fs::create_directories(local);
        for (const char* name : {"Snare 808 Snappy", "Snare Electronic", "Clap Electronic"}) {
            fs::copy_file(fs::path(AM_FACTORY_PRESET_DIR) / (std::string(name) + ".z2o"),
                          local / (std::string(name) + ".z2o"), fs::copy_options::overwrite_existing);
        }
        AM_PresetManagerImpl::instance().setDatabaseSource(std::make_shared<LibrarySource>(*folder));
    }
    void TearDown() override
    {
        ProductBrowser::TearDown();
        AM_PresetManagerImpl::instance().setDatabaseSource(nullptr);
        AM_PresetManagerImpl::instance().forgetDatabases();
    }
    // Ticks and drawings until done, or ten seconds (the scan runs in the background).
    bool until(const std::function<bool()>& done)
    {
        for (int i = 0; i < 200; ++i) {
            bridge->tickPresetLists();
            viewMan->idle();
            viewMan->invalidateRect(nullptr);
            viewMan->redraw(nullptr);
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    void pressAt(float x, float y)
    {
        const float point[2] = {x, y};
        viewMan->mouseDown(point, 0);
        viewMan->mouseUp(point);
        until([] { return true; });
    }
    // The browser open on the folder of the snares, which the tree shows
    // once the scan has put it into the library.
    void openOnSnares()
    {
        ModulePresetList* list = bridge->findPresetList("Presets");
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(until([&] { return list->isReady(); })) << "the library's scan ends";
        click("BrowseButton");
        auto* tree = find<AM_View_PresetManager>("_PresetManagerView");
        const float* b = tree->getBounds();
        for (int round = 0; round < 4; ++round) {
            for (float y = b[1] + 4; y < b[1] + b[3]; y += 16) {
                const float point[2] = {b[0] + b[2] - 40, y};
                PresetFolder* folder = tree->folderAt(point);
                if (folder && folder->name == "Snares") {
                    pressAt(point[0], point[1]);
                    return;
                }
                if (folder && !folder->expanded && !folder->children.empty()) {
                    const AM_View_PresetManager::Row row = tree->rowAt(point);
                    pressAt(b[0] + float(row.level - 1) * tree->getRowIndent() + 3, y);
                    break;
                }
            }
        }
        FAIL() << "no folder Snares in the tree";
    }
    // A click on the browser's entry of that preset.
    void clickPreset(const std::string& name)
    {
        auto* selector = find<AM_View_PresetSelector>("_PresetSelectorView");
        const float* b = selector->getBounds();
        for (float y = b[1] + 4; y < b[1] + b[3]; y += 8) {
            for (float x = b[0] + 20; x < b[0] + b[2]; x += 40) {
                const float point[2] = {x, y};
                const int32_t index = selector->entryIndexAt(point);
                const auto& items = selector->presetList->displayedItems;
                if (index >= 0 && size_t(index) < items.size() && items[size_t(index)].displayKey() == name) {
                    pressAt(x, y);
                    return;
                }
            }
        }
        FAIL() << "no entry " << name;
    }
    std::vector<std::string> listed()
    {
        std::vector<std::string> names;
        for (const PresetListItem& item : find<AM_View_PresetSelector>("_PresetSelectorView")->presetList->displayedItems) {
            names.push_back(item.displayKey());
        }
        return names;
    }
    fs::path local;
};

// A folder click lists its presets, a preset click loads it, and a tag click
// in the tag pane writes the tag into the database and the preset's file.
TEST_F(ProductBrowserLibrary, ATagClickInTheTagPaneWritesTheDatabaseAndThePresetFile)
{
    ASSERT_NO_FATAL_FAILURE(openOnSnares());
    EXPECT_EQ(listed(), (std::vector<std::string>{"Clap Electronic", "Snare 808 Snappy", "Snare Electronic"}));
    ASSERT_NO_FATAL_FAILURE(clickPreset("Snare Electronic"));
    ModulePresetList* list = bridge->findPresetList("Presets");
    ASSERT_TRUE(list->currentPresetId.has_value()) << "the loaded preset has its database id";
    EXPECT_EQ(fs::path(list->currentPresetPath), local / "Snare Electronic.z2o");

    click("BrowserTags");
    ASSERT_TRUE(shown("TagPane"));
    auto* tagger = find<AM_View_PresetTagger>("Tagger MetaCha");
    ASSERT_TRUE(until([&] { return !tagger->mainCells().empty(); })) << "the character tags are shown";
    // "Wet": its opposite "Dry" is not set, so the other tags stay.
    std::optional<AM_View_PresetTagger::Cell> wet;
    for (const AM_View_PresetTagger::Cell& cell : tagger->mainCells()) {
        if (cell.label == "Wet") {
            wet = cell;
        }
    }
    ASSERT_TRUE(wet);
    pressAt(wet->rect.x + wet->rect.width / 2, wet->rect.y + wet->rect.height / 2);

    std::ifstream file((local / "Snare Electronic.z2o").string());
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const size_t character = text.find("Character:");
    ASSERT_NE(character, std::string::npos);
    EXPECT_EQ(text.substr(character, text.find('\n', text.find('\n', character) + 1) - character),
              "Character:\n'Bright,Wet,Synthetic,Punchy'");
    const std::optional<AM_Presets::MetaData> stored = list->presetMetaData(*list->currentPresetId);
    ASSERT_TRUE(stored);
    bool inDatabase = false;
    for (const auto& [group, tags] : stored->tags) {
        inDatabase = inDatabase || std::count(tags.begin(), tags.end(), wet->tagId) > 0;
    }
    EXPECT_TRUE(inDatabase) << "the database holds the tag";
}

// Words typed into the search field start a search of the library: the
// list then holds exactly what matches.
TEST_F(ProductBrowserLibrary, WordsTypedIntoTheSearchFieldStartASearch)
{
    ASSERT_NO_FATAL_FAILURE(openOnSnares());
    auto* browser = find<AM_View_PresetBrowser>("PresetBrowser");
    ASSERT_TRUE(browser->searchField->isEnabled()) << "a usable database enables the field";
    // The words typed read at the size of the rows they find.
    EXPECT_EQ(browser->searchField->getFontSize(),
              find<AM_View_PresetSelector>("_PresetSelectorView")->getRowFontSize());
    viewMan->scriptedTexts.push_back("Electronic");
    click("_SearchTextInput");
    ASSERT_TRUE(until([&] { return browser->currentSearch != nullptr; }));
    EXPECT_EQ(browser->currentSearch->searchString, "Electronic");
    ASSERT_TRUE(until([&] { return listed().size() == 2; }));
    EXPECT_EQ(listed(), (std::vector<std::string>{"Clap Electronic", "Snare Electronic"}));
}

// The patch saver's click asks for the save form of the patch list, with a
// proposal in the library's folder (the window's view manager shows it).
TEST_F(ProductBrowserLibrary, ThePatchSaverAsksForTheSaveFormOfThePatchList)
{
    ASSERT_NO_FATAL_FAILURE(openOnSnares());
    ASSERT_NO_FATAL_FAILURE(clickPreset("Snare Electronic"));
    click("PatchSaver");
    ASSERT_TRUE(viewMan->lastSavePresetForm);
    EXPECT_EQ(viewMan->lastSavePresetForm->listName, "Presets");
    EXPECT_EQ(fs::path(viewMan->lastSavePresetForm->proposedPath).stem().string(), "Snare Electronic");
}

// The product's own preset database over the factory presets with the
// "MIDI Programs" links the install makes (one per line of MidiPrograms.txt,
// "NN <preset>.z2o" to the factory file).
class ProductBrowserPrograms : public ProductBrowserLibrary {
protected:
    void beforeOpen() override
    {
        std::optional<fs::path> user;
        std::optional<fs::path> factory;
        const PluginIdentity* identity = core->engine().getPluginIdentity();
        ASSERT_TRUE(getSpecialFolderPathForPlugin(user, kFolderPresets, 0, identity, kFolderCreate) && user);
        ASSERT_TRUE(getSpecialFolderPathForPlugin(factory, kFolderPresets, 1, identity, kFolderCreate) && factory);
        programs = *user / "MIDI Programs";
        fs::create_directories(programs);
        std::ifstream lines(fs::path(AM_FACTORY_PRESET_DIR).parent_path().parent_path() / "plugin" /
                            "MidiPrograms.txt");
        int number = 0;
        for (std::string preset; std::getline(lines, preset); ++number) {
            const std::string slot = (number < 10 ? "0" : "") + std::to_string(number) + " " + preset + ".z2o";
            fs::create_symlink(fs::path("../../../Presets/Drumkrake") / (preset + ".z2o"), programs / slot);
        }
        ASSERT_GT(number, 4);
        ASSERT_TRUE(fs::exists(programs / "00 Kick 808 Deep.z2o")) << "the link reaches the factory file";
        // The product's own database over both folders, with the tag files
        // where the install puts them.
        const fs::path support = fs::path(std::getenv("HOME")) / ".tarvo" / "Drumkrake" / "Support";
        const fs::path data = fs::path(AM_FACTORY_PRESET_DIR).parent_path() / "data";
        for (const char* file : {"Drumkrake_TagList.tags", "Drumkrake_TagList.nksmap",
                                 "Drumkrake_TagList_PredefinedSearches.json"}) {
            fs::copy_file(data / file, support / file, fs::copy_options::overwrite_existing);
        }
        AM_PresetManagerImpl::instance().setDatabaseSource(std::make_shared<AM_ProductPresetDatabaseSource>());
    }
    ModulePresetList* readyList()
    {
        ModulePresetList* list = bridge->findPresetList("Presets");
        EXPECT_NE(list, nullptr);
        if (list) {
            EXPECT_TRUE(until([&] { return list->isReady(); })) << "the library's scan ends";
        }
        return list;
    }
    // The folder of the file tree at `path` below the root ("Factory", "Local/MIDI Programs").
    PresetFolder* folderNamed(ModulePresetList& list, const std::string& path)
    {
        PresetFolder* folder = list.rootFolder.get();
        std::istringstream names(path);
        for (std::string name; folder && std::getline(names, name, '/');) {
            PresetFolder* next = nullptr;
            for (const auto& child : folder->children) {
                if (child->name == name) {
                    next = child.get();
                }
            }
            folder = next;
        }
        return folder;
    }
    void typeSearch(const std::string& text)
    {
        viewMan->scriptedTexts.push_back(text);
        click("_SearchTextInput");
        until([] { return true; });
    }
    fs::path programs;
};

// Each preset once: the program slots are links to presets listed under
// their own folders, so a search lists the kicks once, and a search's count
// agrees. The "MIDI Programs" folder still lists its links when opened.
TEST_F(ProductBrowserPrograms, ASearchListsEachPresetOnceAndTheProgramFolderItsLinks)
{
    ModulePresetList* list = readyList();
    ASSERT_NE(list, nullptr);
    click("BrowseButton");
    auto* browser = find<AM_View_PresetBrowser>("PresetBrowser");
    typeSearch("Kick");
    ASSERT_TRUE(browser->currentSearch);
    ASSERT_TRUE(until([&] { return !listed().empty(); }));
    const std::vector<std::string> kicks{"Kick 808 Deep", "Kick 909 Punch", "Kick Distorted", "Kick Sub Boom"};
    std::vector<std::string> found = listed();
    for (const std::string& name : found) {
        EXPECT_TRUE(name.rfind("Kick ", 0) == 0 || name.find(' ') != 2) << name << " is a program slot";
        EXPECT_EQ(std::count(found.begin(), found.end(), name), 1) << name;
    }
    for (const std::string& kick : kicks) {
        EXPECT_EQ(std::count(found.begin(), found.end(), kick), 1) << kick;
    }
    auto* result = dynamic_cast<PresetFolderWithCountInName*>(list->getSelectedFolder());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->getPresetCount(), static_cast<int32_t>(found.size())) << "the search's count";

    PresetFolder* slots = folderNamed(*list, "Local/MIDI Programs");
    ASSERT_NE(slots, nullptr);
    list->setSelectedFolder(slots, false);
    ASSERT_TRUE(until([&] { return !listed().empty(); }));
    found = listed();
    EXPECT_EQ(found.size(), static_cast<size_t>(std::distance(fs::directory_iterator(programs), {})));
    EXPECT_NE(std::find(found.begin(), found.end(), "00 Kick 808 Deep"), found.end());
}

// An empty search ends the search and brings back the folder it started
// from, whole; a search without a match says so with its words.
TEST_F(ProductBrowserPrograms, AnEmptySearchRestoresTheFolderTheSearchStartedFrom)
{
    ModulePresetList* list = readyList();
    ASSERT_NE(list, nullptr);
    click("BrowseButton");
    auto* browser = find<AM_View_PresetBrowser>("PresetBrowser");
    PresetFolder* factory = folderNamed(*list, "Factory");
    ASSERT_NE(factory, nullptr);
    list->setSelectedFolder(factory, false);
    ASSERT_TRUE(until([&] { return listed().size() > 20; }));
    const std::vector<std::string> whole = listed();

    typeSearch("Conga");
    ASSERT_TRUE(until([&] { return listed().size() < whole.size(); }));
    EXPECT_EQ(listed(), (std::vector<std::string>{"Conga Slap", "Loop Conga Groove"}));
    typeSearch("");
    EXPECT_EQ(browser->currentSearch, nullptr);
    EXPECT_EQ(list->currentFolderPath, factory->getPath());
    ASSERT_TRUE(until([&] { return listed().size() == whole.size(); }));
    EXPECT_EQ(listed(), whole);

    typeSearch("Zither");
    ASSERT_TRUE(browser->currentSearch);
    ASSERT_TRUE(until([&] { return listed().empty(); }));
    auto* selector = find<AM_View_PresetSelector>("_PresetSelectorView");
    EXPECT_EQ(selector->emptyListText(), "No preset matches \"Zither\"");
}

// A preset saved while a search result is open appears in it at once.
TEST_F(ProductBrowserPrograms, APresetSavedWhileAResultIsOpenAppearsInIt)
{
    ModulePresetList* list = readyList();
    ASSERT_NE(list, nullptr);
    click("BrowseButton");
    ASSERT_FALSE(shown("TagPane"));
    PresetFolder* factory = folderNamed(*list, "Factory");
    ASSERT_NE(factory, nullptr);

    typeSearch("Conga");
    ASSERT_TRUE(until([&] { return listed().size() == 2; }));
    PresetFolder* search = list->getSelectedFolder();
    ASSERT_NE(dynamic_cast<PresetSearchItemFolder*>(search), nullptr);
    const auto counted = [&](const char* count) {
        const std::string row = search->getDisplayName();
        return row.size() > 4 && row.substr(row.size() - 4) == count;
    };
    ASSERT_TRUE(until([&] { return counted(" (2)"); })) << search->getDisplayName();
    ASSERT_TRUE(list->savePatch("Conga Mine", false));
    ASSERT_TRUE(until([&] { return listed().size() == 3; })) << "the saved preset is listed";
    EXPECT_EQ(listed(), (std::vector<std::string>{"Conga Mine", "Conga Slap", "Loop Conga Groove"}));
    EXPECT_TRUE(until([&] { return counted(" (3)"); })) << "the search's row counts it: " << search->getDisplayName();
}

// The inspector shows what the preset's file holds: the factory presets'
// bank and author, description and usage, whatever the engine holds.
TEST_F(ProductBrowserPrograms, TheInspectorShowsTheMetaBlockOfTheFile)
{
    ModulePresetList* list = readyList();
    ASSERT_NE(list, nullptr);
    click("BrowseButton");
    PresetFolder* factory = folderNamed(*list, "Factory");
    ASSERT_NE(factory, nullptr);
    list->setSelectedFolder(factory, false);
    ASSERT_TRUE(until([&] { return listed().size() > 20; }));
    ASSERT_NO_FATAL_FAILURE(clickPreset("Cymbal Reverse"));
    ASSERT_TRUE(list->currentPresetId);
    const std::optional<AM_Presets::MetaData> stored = list->presetMetaData(*list->currentPresetId);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->author, "tarvo");
    EXPECT_EQ(stored->bank, "Factory");
    EXPECT_NE(stored->desc.find("backwards"), std::string::npos);
    auto* inspector = find<AM_View_PresetInspector>("_PresetInspectorView");
    ASSERT_NE(inspector, nullptr);
    // The engine's texts emptied (a host state without them): the rows still
    // read the file's.
    for (const char* code : {"MetaA", "MetaB", "MetaD", "MetaH"}) {
        const ParamDef* meta = bridge->findParameterIndex("PCore", code);
        ASSERT_NE(meta, nullptr) << code;
        bridge->updateParameter(meta->index, "");
    }
    inspector->refreshContent();
    ASSERT_NE(inspector->authorRow, nullptr);
    EXPECT_EQ(std::string(inspector->authorRow->getText()), "by tarvo");
    EXPECT_EQ(std::string(inspector->bankRow->getText()), "in Factory");
}

// The folder tree's counts come in on the list's own tick, with the tag
// pane never opened: the tree draws them at its next dirty pass (no row left
// at "(*)"), as a whole redraw would draw it, and each preset is counted once.
TEST_F(ProductBrowserPrograms, TheTreeShowsItsCountsBeforeTheTagPaneWasEverOpened)
{
    ModulePresetList* list = readyList();
    ASSERT_NE(list, nullptr);
    click("BrowseButton");
    ASSERT_FALSE(shown("TagPane"));
    auto* tree = find<AM_View_PresetManager>("_PresetManagerView");
    ASSERT_NE(tree, nullptr);
    const float* b = tree->getBounds();
    // The count-showing folders of the visible rows.
    const auto counted = [&] {
        std::vector<PresetFolderWithCountInName*> folders;
        for (float y = b[1] + 4; y < b[1] + b[3]; y += 4) {
            const float point[2] = {b[0] + b[2] - 40, y};
            auto* folder = dynamic_cast<PresetFolderWithCountInName*>(tree->folderAt(point));
            if (folder && std::find(folders.begin(), folders.end(), folder) == folders.end()) {
                folders.push_back(folder);
            }
        }
        return folders;
    };
    const auto pending = [&] {
        const std::vector<PresetFolderWithCountInName*> folders = counted();
        return std::count_if(folders.begin(), folders.end(),
                             [](PresetFolderWithCountInName* f) { return f->updatePending; });
    };
    // The rows as a change of the library leaves them (their counts stale),
    // drawn so: "(*)".
    for (PresetFolderWithCountInName* folder : counted()) {
        folder->updatePending = true;
        folder->displayName.clear();
    }
    viewMan->invalidateRect(nullptr);
    viewMan->redraw(nullptr);
    ASSERT_GT(pending(), 0) << "the tree was drawn with rows still to count";
    // The list's own tick counts them (whatever the order of the timer
    // clients), then only the dirty pass draws.
    for (int i = 0; i < 50 && pending() > 0; ++i) {
        list->onTimerTick();
    }
    ASSERT_EQ(pending(), 0) << "the list counts the shown folders on its ticks";
    for (int i = 0; i < 4; ++i) {
        viewMan->idle();
        viewMan->redraw(nullptr);
    }
    auto* context = dynamic_cast<AM_Cairo_Context*>(viewMan->getDrawContext());
    ASSERT_NE(context, nullptr);
    const auto treePixels = [&] {
        std::vector<uint32_t> pixels;
        for (int y = int(b[1]); y < int(b[1] + b[3]); ++y) {
            for (int x = int(b[0]); x < int(b[0] + b[2]); ++x) {
                const AM_CairoTest::Rgba p = AM_CairoTest::pixelOf(context->getOwnSurface(), x, y);
                pixels.push_back(uint32_t(p.red) << 24 | uint32_t(p.green) << 16 | uint32_t(p.blue) << 8 |
                                 uint32_t(p.alpha));
            }
        }
        return pixels;
    };
    const std::vector<uint32_t> drawn = treePixels();
    viewMan->invalidateRect(nullptr);
    viewMan->redraw(nullptr);
    EXPECT_TRUE(drawn == treePixels()) << "the tree was drawn again after its counts came in";

    // Each factory preset counted once (its program link is no second one).
    std::vector<std::string> rows;
    for (PresetFolderWithCountInName* folder : counted()) {
        EXPECT_EQ(folder->displayName.find("(*)"), std::string::npos) << folder->displayName;
        rows.push_back(folder->displayName);
    }
    for (const char* row : {"808 Sounds (2)", "Claps (2)", "Cymbals (3)", "Hi-Hats (3)", "[no Tags] (0)",
                            "Duplicate Names (0)"}) {
        EXPECT_NE(std::find(rows.begin(), rows.end(), row), rows.end()) << row;
    }
}

// Golden images of the browser at scales 1 and 2: the rows' descenders
// ("g", "q", "y") whole, and a long list followed by a short one drawn by
// the dirty pass alone, with nothing of the long one left below it.
TEST_F(ProductBrowserPrograms, TheListsRowsAreWholeAndAShorterListLeavesNothingBehind)
{
    ModulePresetList* list = readyList();
    ASSERT_NE(list, nullptr);
    for (const char* name : {"Gong Quay", "Quirky Gyro", "Yogurt Pig"}) {
        ASSERT_TRUE(list->savePatch(name, false)) << name;
    }
    click("BrowseButton");
    PresetFolder* factory = folderNamed(*list, "Factory");
    PresetFolder* local = folderNamed(*list, "Local");
    ASSERT_TRUE(factory && local);
    for (const float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        viewMan->setScale(scale);
        list->setSelectedFolder(factory, false);
        ASSERT_TRUE(until([&] { return listed().size() == 32; }));
        list->setSelectedFolder(local, false);
        // Only what the change made dirty is drawn again.
        for (int i = 0; i < 4; ++i) {
            bridge->tickPresetLists();
            viewMan->idle();
            viewMan->redraw(nullptr);
        }
        ASSERT_EQ(listed(), (std::vector<std::string>{"Gong Quay", "Quirky Gyro", "Yogurt Pig"}));
        auto* context = dynamic_cast<AM_Cairo_Context*>(viewMan->getDrawContext());
        ASSERT_NE(context, nullptr);
        AM_CairoTest::expectMatchesGoldenIn(context->getOwnSurface(), "plugin/editor",
                                            std::string("browser_rows") + (scale == 1.0f ? "" : "@2x"));
    }
}

} // namespace

namespace {

// The preset list's context menu over the product's database (its marks,
// the folder's action and the format entries filled in) fits the editor at
// 100 %: every level 22 items at most, as the other menus (the issue saw
// it 900 pixels tall).
TEST_F(ProductBrowserLibrary, ThePresetMenuOverAFilledDatabaseFitsTheEditor)
{
    openOnSnares();
    ASSERT_EQ(listed().size(), 3u);
    auto* selector = find<AM_View_PresetSelector>("_PresetSelectorView");
    const float* b = selector->getBounds();
    int32_t opened = 0;
    for (float y = b[1] + 4; y < b[1] + b[3] && !opened; y += 8) {
        const float point[2] = {b[0] + 30, y};
        if (selector->entryIndexAt(point) < 0) {
            continue;
        }
        viewMan->closeMenu();
        selector->mouseDown(point, AM_InputModifier::CONTEXT);
        std::map<uint32_t, int> levels;
        for (const AM_MenuEntry& entry : viewMan->getMenuEntries()) {
            if (!(entry.flags & AM_MenuTable::SEPARATOR)) {
                ++levels[entry.flags & AM_MenuTable::PARENT_MASK];
            }
        }
        for (const auto& [parent, items] : levels) {
            EXPECT_LE(items, 22) << "menu level " << parent;
        }
        opened = static_cast<int32_t>(viewMan->getMenuEntries().size());
    }
    EXPECT_GT(opened, 10) << "the menu of a preset opened";
    viewMan->closeMenu();
}

} // namespace
