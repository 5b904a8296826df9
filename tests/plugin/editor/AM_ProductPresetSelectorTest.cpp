// The product's preset selector over the real instrument, headless: with the
// factory presets installed in their folder the skin still loads
// without a logged line, the selector lists exactly those presets, and a
// click on one loads it into the engine (the same state as the instrument's
// own load by path), shows its name in the information display, and undo
// brings the earlier sound back.

#include "AM_PluginEditorSupport.h"

#include "AM_View/AM_UndoHistory.h"
#include "AM_View/AM_ViewControl.h"
#include "AM_View/Controls/Text/AM_View_InfoDisplay.h"
#include "AM_View/Controls/Presets/AM_View_InitPluginState.h"
#include "AM_View/Controls/Presets/AM_View_PresetSelector.h"
#include "AM_View/support/AM_BroadcastSpy.h"
#include "AM_View/support/AM_HeadlessViewMan.h"
#include "AM_View/support/AM_LogCapture.h"
#include "graphics/linux/AM_Cairo_Context.h"
#include "AudioModulesFrame/AM_CustomParams.h"
#include "platform/AM_SpecialFolders.h"
#include "plugin/editor/AM_Base_View_Interface.h"
#include "presets/ModulePresetList.h"
#include "presets/PresetListItem.h"

#include <gtest/gtest.h>

#include <boost/filesystem/fstream.hpp>
#include <boost/filesystem/operations.hpp>
#include <cairo.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <vector>
#include <string>

namespace {

namespace fs = boost::filesystem;

class ProductPresetSelector : public ::testing::Test {
protected:
    void SetUp() override
    {
        core = makeInstrumentCore();
        ASSERT_TRUE(core);
        std::optional<fs::path> folder;
        // The factory presets' folder (variant 1), where the install puts them.
        ASSERT_TRUE(getSpecialFolderPathForPlugin(folder, kFolderPresets, 1, core->engine().getPluginIdentity(),
                                                  kFolderCreate) &&
                    folder);
        for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(AM_FACTORY_PRESET_DIR))) {
            if (entry.path().extension() == ".z2o") {
                fs::copy_file(entry.path(), *folder / entry.path().filename(), fs::copy_options::overwrite_existing);
                factory.insert(entry.path().stem().string());
            }
        }
        presetFolder = *folder;
        bridge = std::make_unique<AM_Base_View_Interface>(*core, &host);
        viewMan = std::make_unique<AM_HeadlessViewMan>(bridge.get());
        AM_LogCapture log;
        float rect[4] = {0, 0, 1200, 600};
        openProductEditor(*viewMan, *core, rect);
        openLog = log.take();
        selector = dynamic_cast<AM_View_PresetSelector*>(find("PresetSelector"));
        display = dynamic_cast<AM_View_InfoDisplay*>(find("InfoDisplay"));
    }
    void TearDown() override { closeProductEditor(viewMan, bridge); }
    AM_ViewControl* find(const char* name) { return findProductControl(*viewMan, name); }
    // A press and release at the middle of a control's rectangle, offset by dx.
    void clickAt(AM_ViewControl& control, float dx = 0.0f)
    {
        const float* b = control.getBounds();
        const float point[2] = {b[0] + (dx > 0.0f ? dx : b[2] * 0.5f), b[1] + 8.0f};
        viewMan->mouseDown(point, 0);
        viewMan->mouseUp(point);
    }
    // The entries the selector shows lit, by their index in the list, as a
    // whole redraw draws them: a lit cell is filled with the highlight, so
    // hardly any of its pixels keep the selector's background (an unlit one
    // keeps all but its text's).
    std::vector<int32_t> litEntries()
    {
        viewMan->invalidateRect(nullptr);
        viewMan->redraw(nullptr);
        auto* context = dynamic_cast<AM_Cairo_Context*>(viewMan->getDrawContext());
        cairo_surface_t* surface = context ? context->getOwnSurface() : nullptr;
        if (!surface || selector->visibleRows != 1) {
            ADD_FAILURE() << "no drawing of one row";
            return {};
        }
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        const auto pixel = [&](int x, int y) {
            return *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) & 0xffffffu;
        };
        const float* b = selector->getBounds();
        const int width = int(b[2]) / selector->getColumns();
        // The background: the colour most of the band has (at most one cell is lit).
        std::map<uint32_t, int> colours;
        for (int y = int(b[1]) + 3; y < int(b[1]) + 13; ++y) {
            for (int x = int(b[0]); x < int(b[0]) + width * selector->getColumns(); ++x) {
                ++colours[pixel(x, y)];
            }
        }
        const uint32_t background =
            std::max_element(colours.begin(), colours.end(), [](const auto& a, const auto& c) {
                return a.second < c.second;
            })->first;
        std::vector<int32_t> lit;
        for (int32_t column = 0; column < selector->getColumns(); ++column) {
            int kept = 0;
            int all = 0;
            for (int y = int(b[1]) + 3; y < int(b[1]) + 13; ++y) {
                for (int x = int(b[0]) + column * width + 2; x < int(b[0]) + (column + 1) * width - 2; ++x) {
                    kept += pixel(x, y) == background;
                    ++all;
                }
            }
            const int32_t entry = (selector->firstVisible + column) * selector->visibleRows;
            if (kept * 5 < all && entry < int32_t(selector->presetList->displayedItems.size())) {
                lit.push_back(entry);
            }
        }
        return lit;
    }
    // The index of the list's current preset among its entries, -1 when none is.
    int32_t currentEntry()
    {
        ModulePresetList* list = selector->presetList;
        for (size_t i = 0; i < list->displayedItems.size(); ++i) {
            if (list->displayedItems[i].entry && list->displayedItems[i].entry->name == list->currentPresetName) {
                return int32_t(i);
            }
        }
        return -1;
    }
    std::string patch() { return withoutEditorCount(std::string(core->engine().getPatch(false, nullptr).view())); }
    // The patch a fresh instrument holds after its own load of the preset
    // file by path, with the two texts that differ by design taken from
    // this instrument: the list keeps the file name in "PFile" (the load by
    // path the name without its extension), and each load draws MMap1's
    // steps at random (no factory preset holds a table).
    std::string patchLoadedByPath(const std::string& name)
    {
        auto byPath = makeInstrumentCore();
        EXPECT_TRUE(byPath->loadPresetFile((presetFolder / (name + ".z2o")).c_str()));
        for (const auto& [module, parameter] : {std::pair{"PCore", "PFile"}, std::pair{"MMap1", "Stps"}}) {
            const std::int32_t index = core->engine().getParameterIndex(module, parameter);
            EXPECT_GE(index, 0) << parameter;
            EXPECT_TRUE(byPath->engine().setParameterData(index, core->engine().getParameterData(index), 0));
        }
        return withoutEditorCount(std::string(byPath->engine().getPatch(false, nullptr).view()));
    }
    // The patch text without "UI_op", which counts the editor's openings.
    static std::string withoutEditorCount(std::string text)
    {
        if (const size_t at = text.find("\nUI_op="); at != std::string::npos) {
            text.erase(at, text.find('\n', at + 1) - at);
        }
        return text;
    }

    RecordingHost host;
    std::unique_ptr<AM_PluginAdapterCore> core;
    std::unique_ptr<AM_Base_View_Interface> bridge;
    std::unique_ptr<AM_HeadlessViewMan> viewMan;
    AM_View_PresetSelector* selector = nullptr;
    AM_View_InfoDisplay* display = nullptr;
    std::set<std::string> factory;
    fs::path presetFolder;
    std::string openLog;
};

TEST_F(ProductPresetSelector, ListsTheInstalledFactoryPresetsOnTheInstrumentsList)
{
    EXPECT_EQ(openLog, "") << "the skin logged lines while it loaded";
    ASSERT_NE(selector, nullptr);
    ASSERT_GE(factory.size(), 24u);
    ModulePresetList* list = selector->presetList;
    ASSERT_NE(list, nullptr) << "the selector found no list";
    EXPECT_EQ(list, bridge->findPresetList("Presets"));
    std::set<std::string> listed;
    for (const PresetListItem& item : list->displayedItems) {
        listed.insert(item.entry->name);
    }
    EXPECT_EQ(listed, factory);
}

TEST_F(ProductPresetSelector, AClickLoadsThePresetShowsItsNameAndUndoBringsTheOldSoundBack)
{
    ASSERT_NE(selector, nullptr);
    ASSERT_NE(display, nullptr);
    ModulePresetList* list = selector->presetList;
    ASSERT_TRUE(list && list->displayedItems.size() >= 2);
    const std::string before = patch();
    // The second entry of the row: the selector shows four columns.
    const PresetListItem& second = list->displayedItems[1];
    const std::string name = second.entry->name;
    const float column = selector->getBounds()[2] / 4.0f;
    // The selector lays its row out as it draws, as the window does at open.
    viewMan->invalidateRect(nullptr);
    viewMan->redraw(nullptr);
    clickAt(*selector, column * 1.5f);
    const auto loads = [&] { return std::count(host.events.begin(), host.events.end(), "P"); };

    EXPECT_EQ(list->currentPresetName, name);
    EXPECT_EQ(display->getPresetName(), name);
    EXPECT_EQ(loads(), 1) << "the host hears of the load once";
    EXPECT_FALSE(bridge->presetLoadUnderway());
    const std::string loaded = patch();
    EXPECT_NE(loaded, before);
    EXPECT_EQ(loaded, patchLoadedByPath(name)) << "the click loads the same state as the load by path";

    AM_ViewControl* undo = find("UndoButton");
    ASSERT_NE(undo, nullptr);
    clickAt(*undo);
    const std::string undone = patch();
    EXPECT_NE(undone, loaded);
    EXPECT_EQ(loads(), 2) << "undo of a load is a load for the host too";
    const ParamDef* cutoff = core->engine().findParameter("Filt1", "Cutoff");
    ASSERT_NE(cutoff, nullptr);
    auto fresh = makeInstrumentCore();
    EXPECT_EQ(core->engine().getParameterValue(cutoff->index, false),
              fresh->engine().getParameterValue(cutoff->index, false));
}

// Each road by which the editor loads a preset (a click on an entry, the
// arrows, the keys) is one load: the preset's patch in the engine, one undo
// step, one notice to the host and one message 70 to the controls.
TEST_F(ProductPresetSelector, EveryEditorRoadLoadsOnceWithOneUndoStepHostNoticeAndBroadcast)
{
    ASSERT_NE(selector, nullptr);
    ModulePresetList* list = selector->presetList;
    ASSERT_TRUE(list && list->displayedItems.size() >= 4);
    auto* spy = new AM_BroadcastSpy(viewMan.get());
    auto* top = dynamic_cast<AM_ViewControl*>(viewMan->getFirstTopControl());
    ASSERT_NE(top, nullptr);
    top->addChildControl(spy, AM_ViewControl::ALL_LAYERS, false);
    AM_ViewControl* next = find("PresetNext");
    AM_ViewControl* previous = find("PresetPrevious");
    ASSERT_TRUE(next && previous);
    const float column = selector->getBounds()[2] / 4.0f;
    const auto nameAt = [&](size_t entry) { return list->displayedItems[entry].entry->name; };
    struct Road {
        const char* what;
        std::function<void()> load;
        std::string loads;
    };
    const Road roads[] = {
        {"a click on the third entry", [&] { clickAt(*selector, column * 2.5f); }, nameAt(2)},
        {"the next arrow", [&] { clickAt(*next); }, nameAt(3)},
        {"the previous arrow", [&] { clickAt(*previous); }, nameAt(2)},
        {"the up key", [&] { selector->keyDown(AM_View_PresetSelector::KEY_UP, 0); }, nameAt(1)},
    };
    AM_UndoHistory& history = viewMan->getUndoHistory();
    for (const Road& road : roads) {
        SCOPED_TRACE(road.what);
        viewMan->closeUndoStep();
        const int32_t steps = history.getStepCount();
        const auto notices = std::count(host.events.begin(), host.events.end(), "P");
        spy->clear();
        road.load();
        viewMan->closeUndoStep();
        EXPECT_EQ(list->currentPresetName, road.loads);
        EXPECT_EQ(patch(), patchLoadedByPath(road.loads));
        const auto* file = static_cast<const char*>(
            core->engine().getParameterData(core->engine().getParameterIndex("PCore", "PFile")));
        EXPECT_EQ(std::string(file ? file : ""), road.loads + ".z2o") << "the load names its file";
        EXPECT_EQ(history.getStepCount() - steps, 1);
        EXPECT_EQ(std::count(host.events.begin(), host.events.end(), "P") - notices, 1);
        ASSERT_EQ(spy->of(kPresetMessageCurrentPresetChanged).size(), 1u);
        EXPECT_EQ(spy->of(kPresetMessageCurrentPresetChanged)[0].text, "Presets");
    }
}

// A preset the engine refuses (an empty file) changes nothing: no undo
// step, no host notice, no message 70, the current preset stays, and the
// user is told.
TEST_F(ProductPresetSelector, ARefusedPresetLeavesNoTrace)
{
    ModulePresetList* list = bridge->findPresetList("Presets");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->loadPresetItem(list->displayedItems.at(0)));
    const std::string current = list->currentPresetName;
    const std::string before = patch();
    const fs::path empty = presetFolder / "Empty.z2o";
    { boost::filesystem::ofstream{empty}; }
    auto* spy = new AM_BroadcastSpy(viewMan.get());
    dynamic_cast<AM_ViewControl*>(viewMan->getFirstTopControl())->addChildControl(spy, AM_ViewControl::ALL_LAYERS, false);
    viewMan->closeUndoStep();
    const int32_t steps = viewMan->getUndoHistory().getStepCount();
    const auto notices = std::count(host.events.begin(), host.events.end(), "P");

    EXPECT_FALSE(list->loadPresetFile(empty.string()));
    viewMan->closeUndoStep();
    EXPECT_EQ(viewMan->shownBoxes, std::vector<std::string>{"Load Preset Error"});
    EXPECT_EQ(list->currentPresetName, current);
    EXPECT_EQ(patch(), before);
    EXPECT_EQ(viewMan->getUndoHistory().getStepCount(), steps);
    EXPECT_EQ(std::count(host.events.begin(), host.events.end(), "P"), notices);
    EXPECT_TRUE(spy->of(kPresetMessageCurrentPresetChanged).empty());
    EXPECT_FALSE(bridge->presetLoadUnderway());
}

// Guards a click before the selector's first draw: its row was laid out only
// by drawing, so the click landed on the first entry whatever it hit.
TEST_F(ProductPresetSelector, AClickBeforeTheFirstDrawLoadsTheEntryUnderThePointer)
{
    ASSERT_NE(selector, nullptr);
    ModulePresetList* list = selector->presetList;
    ASSERT_TRUE(list && list->displayedItems.size() >= 4);
    const float column = selector->getBounds()[2] / 4.0f;
    for (int entry : {1, 3}) {
        SCOPED_TRACE(entry);
        const std::string name = list->displayedItems[static_cast<size_t>(entry)].entry->name;
        clickAt(*selector, column * (static_cast<float>(entry) + 0.5f));
        EXPECT_EQ(list->currentPresetName, name);
    }
}

// The arrows beside the selector step through the list: each step is one
// load for the host and the information display names the preset it loaded.
TEST_F(ProductPresetSelector, TheArrowsLoadTheNeighboursAndNameThem)
{
    ASSERT_NE(selector, nullptr);
    ASSERT_NE(display, nullptr);
    ModulePresetList* list = selector->presetList;
    ASSERT_TRUE(list && list->displayedItems.size() >= 2);
    AM_ViewControl* next = find("PresetNext");
    AM_ViewControl* previous = find("PresetPrevious");
    ASSERT_TRUE(next && previous);
    const std::string first = list->displayedItems[0].entry->name;
    const std::string second = list->displayedItems[1].entry->name;
    struct Step {
        AM_ViewControl* button;
        std::string shown; // empty: whatever the engine names (a host state names none today)
    };
    // From no current preset, next loads the first entry.
    const Step steps[] = {{next, first}, {next, second}, {previous, first}};
    long announced = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.shown);
        clickAt(*step.button);
        EXPECT_EQ(list->currentPresetName, step.shown);
        EXPECT_EQ(display->getPresetName(), step.shown);
        EXPECT_EQ(std::count(host.events.begin(), host.events.end(), "P"), ++announced);
    }
}

// A host's state or program replaces the patch behind the editor's back:
// the instrument's list and the information display take the name the
// engine gives what it now holds (a program's without its MIDI number), not
// the name of the selector's last load, and a host's value change leaves the
// name alone.
TEST_F(ProductPresetSelector, AHostStateOrProgramNamesWhatTheEngineHolds)
{
    ASSERT_NE(display, nullptr);
    ModulePresetList* list = bridge->findPresetList("Presets");
    ASSERT_TRUE(list && list->displayedItems.size() >= 2);
    const std::string first = list->displayedItems[0].entry->name;
    const std::string second = list->displayedItems[1].entry->name;
    list->loadPresetItem(list->displayedItems[0]);
    std::string state;
    ASSERT_TRUE(core->saveState(state));
    AM_AudioMan& engine = core->engine();
    struct Case {
        const char* what;
        std::function<void()> load;
        std::string shown; // empty: whatever the engine names (a host state names none today)
    };
    const Case cases[] = {
        {"a host state", [&] { ASSERT_TRUE(core->loadState(state.data(), state.size())); }, ""},
        {"a MIDI program", [&] { engine.setPresetFileName(("0:7 " + second + ".z2o").c_str()); }, second},
        {"a preset file", [&] { engine.setPresetFileName((first + ".z2o").c_str()); }, first},
    };
    // The preset's folder, which the selector's loads set, holds every name shown here.
    const ParamDef* cutoff = engine.findParameter("Filt1", "Cutoff");
    ASSERT_NE(cutoff, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // From a selector load of another preset.
        const PresetListItem& before = list->displayedItems[c.shown == second ? 0 : 1];
        list->loadPresetItem(before);
        ASSERT_EQ(display->getPresetName(), before.entry->name);
        c.load();
        char named[256] = {};
        engine.getPresetName(named, sizeof named);
        const std::string shown = c.shown.empty() ? std::string(named) : c.shown;
        ASSERT_NE(shown, before.entry->name);
        bridge->followEnginePreset();
        EXPECT_EQ(list->currentPresetName, shown);
        EXPECT_EQ(display->getPresetName(), shown);
        if (shown != "initialize") {
            EXPECT_EQ(list->currentPresetPath, (presetFolder / (shown + ".z2o")).string()) << "its row is marked";
        }
        engine.setParameterValue(cutoff->index, false, 40.0f);
        bridge->followEnginePreset();
        EXPECT_EQ(display->getPresetName(), shown) << "a value change keeps the name";
    }
}

// Every road that loads a preset ends with the selector lighting the
// loaded preset, scrolled into its row: a click, the arrows beside it, a
// load of the list from elsewhere (the information display's menu), a host
// program and a host state. Before, the row kept lighting the last clicked
// entry and stayed where it was.
TEST_F(ProductPresetSelector, EveryLoadLightsTheLoadedPresetInItsRow)
{
    ASSERT_NE(selector, nullptr);
    ModulePresetList* list = selector->presetList;
    ASSERT_TRUE(list && list->displayedItems.size() >= 24);
    AM_AudioMan& engine = core->engine();
    EXPECT_EQ(litEntries(), std::vector<int32_t>{}) << "nothing is loaded at first";
    const float column = selector->getBounds()[2] / 4.0f;
    const auto name = [&](int entry) { return list->displayedItems[size_t(entry)].entry->name; };
    std::string state;
    struct Load {
        const char* what;
        std::function<void()> load;
        int32_t entry; // -1: the entry of the engine's preset name
    };
    const Load loads[] = {
        {"a click", [&] { clickAt(*selector, column * 1.5f); }, 1},
        {"the next arrow", [&] { clickAt(*find("PresetNext")); }, 2},
        {"a load from elsewhere", [&] { list->loadPresetItem(list->displayedItems[9]); }, 9},
        {"the previous arrow", [&] { clickAt(*find("PresetPrevious")); }, 8},
        // A program's preset comes from the programs' folder: the install's
        // link "NN <name>" there, as the engine names it.
        {"a host program",
         [&] {
             ASSERT_TRUE(core->saveState(state));
             const int32_t folder = engine.getParameterIndex("PCore", "PFold");
             ASSERT_GE(folder, 0);
             const std::string programs = (presetFolder.parent_path() / "MIDI Programs").string();
             ASSERT_TRUE(engine.setParameterData(folder, programs.c_str(), 0));
             engine.setPresetFileName(("1:20 20 " + name(20) + ".z2o").c_str());
             bridge->followEnginePreset();
             ASSERT_EQ(list->currentPresetPath, "") << "the program's file is not the list's";
         },
         20},
        {"a host state",
         [&] {
             ASSERT_TRUE(core->loadState(state.data(), state.size()));
             bridge->followEnginePreset();
         },
         -1},
    };
    for (const Load& load : loads) {
        SCOPED_TRACE(load.what);
        load.load();
        const int32_t wanted = load.entry >= 0 ? load.entry : currentEntry();
        if (load.entry >= 0) {
            EXPECT_NE(list->currentPresetName.find(name(load.entry)), std::string::npos) << list->currentPresetName;
        }
        if (wanted < 0) {
            EXPECT_EQ(litEntries(), std::vector<int32_t>{}) << "a state of no listed preset lights none";
        } else {
            EXPECT_EQ(litEntries(), std::vector<int32_t>{wanted});
        }
    }
}

// The wheel over the row scrolls it a column a notch, within the list.
TEST_F(ProductPresetSelector, TheWheelScrollsTheRow)
{
    ASSERT_NE(selector, nullptr);
    ModulePresetList* list = selector->presetList;
    ASSERT_TRUE(list && list->displayedItems.size() >= 8);
    viewMan->invalidateRect(nullptr);
    viewMan->redraw(nullptr);
    const float* b = selector->getBounds();
    const float over[2] = {b[0] + b[2] * 0.5f, b[1] + 8.0f};
    const int32_t last = int32_t(list->displayedItems.size()) - selector->getColumns();
    struct Turn {
        float notches;
        int32_t first;
    };
    // In a row, up (positive) moves on and down moves back; neither passes an end.
    const Turn turns[] = {{1.0f, 1}, {1.0f, 2}, {-1.0f, 1}, {-1.0f, 0}, {-1.0f, 0}};
    for (const Turn& turn : turns) {
        viewMan->mouseWheel(over, 0, turn.notches);
        viewMan->redraw(nullptr);
        EXPECT_EQ(selector->firstVisible, turn.first);
    }
    for (int32_t i = 0; i < last + 3; ++i) {
        viewMan->mouseWheel(over, 0, 1.0f);
        viewMan->redraw(nullptr);
    }
    EXPECT_EQ(selector->firstVisible, last);
}

} // namespace

namespace {

// Init after a preset, confirmed in its box: the information display and
// the list drop the old preset's name at once (the display shows the
// product line), and keep it dropped after the bridge follows the engine's
// name. Before, the display kept the name of the preset loaded before.
TEST_F(ProductPresetSelector, InitClearsTheNameOfThePresetBefore)
{
    ASSERT_NE(selector, nullptr);
    ASSERT_NE(display, nullptr);
    ModulePresetList* list = selector->presetList;
    ASSERT_TRUE(list && !list->displayedItems.empty());
    // The second entry of the row, clicked as a user does.
    const std::string name = list->displayedItems[1].entry->name;
    viewMan->invalidateRect(nullptr);
    viewMan->redraw(nullptr);
    clickAt(*selector, selector->getBounds()[2] / 4.0f * 1.5f);
    ASSERT_EQ(display->getPresetName(), name);

    // The information display's "init", confirmed in its box.
    viewMan->boxAnswer = "OK";
    AM_View_InitPlugiStateMessageBox(viewMan.get()).show();
    for (int tick = 0; tick < 5; ++tick) {
        bridge->tickPresetLists();
        viewMan->idle();
    }
    AM_ViewControl* confirm = find("ModalMessageConfirmButton");
    ASSERT_NE(confirm, nullptr);
    clickAt(*confirm);
    for (int tick = 0; tick < 5; ++tick) {
        bridge->tickPresetLists();
        viewMan->idle();
    }
    EXPECT_NE(display->getPresetName(), name) << "the display names the preset before";
    EXPECT_NE(list->currentPresetName, name);
    bridge->followEnginePreset();
    EXPECT_NE(display->getPresetName(), name) << "following the engine's name";
    char named[256] = {};
    core->engine().getPresetName(named, sizeof named);
    EXPECT_NE(std::string(named), name) << "the engine names the preset before";
}

} // namespace
