// The product skin's overlays read by a headless view manager over the real
// instrument: the preset browser finds every partner it looks up by name
// with the type it expects, the patch saver and the three taggers are bound
// to the core's format and tag parameters, the top bar's buttons open and
// close their overlays, and the preferences script read into "MainPane"
// loads without a logged line and holds the preferences menu, the MIDI
// assignment table and the learn overlay that "MIDI Learn" swaps in.

#include "AM_PluginEditorSupport.h"

#include "AM_View/Controls/AM_Layout.h"
#include "AM_View/Controls/AM_View_MidiAssignMenu.h"
#include "AM_View/Controls/AM_View_MidiLearnPane.h"
#include "AM_View/Controls/AM_View_Pane.h"
#include "AM_View/Controls/AM_View_PreferencesMenu.h"
#include "AM_View/Controls/AM_View_PresetBrowser.h"
#include "AM_View/Controls/AM_View_PresetInspector.h"
#include "AM_View/Controls/AM_View_PresetSaver.h"
#include "AM_View/Controls/AM_View_PresetTagger.h"
#include "AM_View/Controls/Presets/AM_View_PresetManager.h"
#include "AM_View/Controls/Presets/AM_View_PresetSelector.h"
#include "AM_View/Controls/Text/AM_View_Label.h"
#include "AM_View/support/AM_HeadlessViewMan.h"
#include "AM_View/support/AM_LogCapture.h"
#include "platform/AM_SpecialFolders.h"
#include "presets/ModulePresetList.h"
#include "support/AM_TestSupport.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <optional>
#include <unistd.h>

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
        bridge = std::make_unique<AM_Base_View_Interface>(*core, &host);
        viewMan = std::make_unique<AM_HeadlessViewMan>(bridge.get());
        AM_LogCapture log;
        float rect[4] = {0, 0, 1200, 600};
        openProductEditor(*viewMan, *core, rect);
        viewMan->redraw(nullptr);
        openLog = log.take();
    }
    void TearDown() override { closeProductEditor(viewMan, bridge); }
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

} // namespace
