// What the shipping view manager supplies itself, without a window, where
// the test view managers used to stand in for it: the clipboard text of the
// editor's messages, grid snapping of skin-editor drags through the root
// view, a user theme's Images folder and the skin's own, the formatters' owner with its fine
// flag, the preset library's preference definitions, the "EditMenus" type
// and the clone settings that the key "x" hands to "*i*CloneMode".

#include "graphics/linux/ViewMan/AM_Cairo_ViewMan.h"

#include "AM_View/AM_ViewControl.h"
#include "AM_View/Controls/Editors/AM_EditMenus.h"
#include "AM_View/Controls/AM_RootView.h"
#include "AM_View/support/AM_HeadlessViewMan.h"
#include "AM_View/support/AM_LogCapture.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "AudioModulesFrame/AM_Preferences.h"
#include "AudioModulesFrame/AM_ValueToString.h"
#include "graphics/AM_Graphic.h"
#include "graphics/linux/AM_Cairo_Context.h"
#include "graphics/linux/AM_CairoTestSupport.h"
#include "platform/AM_SpecialFolders.h"
#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = boost::filesystem;

constexpr char kMainScript[] = "CONTROL type='Layout-Stack' name='Main' bounds='0 0 400 300'\n";

class CairoViewManSupplies : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine.addParameter("PCore", "UI_op", "UI Operations", AM_ParamTypeInteger, 0, 1000000, 4);
        level = engine.addParameter("Amp1", "Lvl", "Level", AM_ParamTypeReal, 0, 100, 50);
        source = engine.addParameter("Mod1", "Src", "Source", AM_ParamTypeParamIndex, -1, 100, -1);
        resources = AM_Test::makeTempDir("resources");
        identity = AM_HeadlessViewMan::testProductIdentity();
    }
    void TearDown() override
    {
        if (vm) {
            vm->closeGUI();
            vm.reset();
        }
    }
    AM_Cairo_ViewMan& open(const std::string& script = kMainScript, bool skinEditor = false)
    {
        EXPECT_TRUE(AM_Test::writeFile(resources + "/Drumkrake.txt", script));
        vm = std::make_unique<AM_Cairo_ViewMan>(&bridge, 0, nullptr, nullptr);
        identity.skinEditorEnabled = skinEditor;
        vm->setProductInfo(identity);
        vm->setResourcePath(AM_ViewResource::FOLDER, resources);
        if (!graphics.empty()) {
            vm->setResourcePath(AM_ViewResource::GRAPHICS, graphics);
        }
        float rect[4] = {0, 0, 400, 300};
        vm->openGUI(rect);
        return *vm;
    }
    AM_ViewControl* addControl(const char* type, const float rect[4])
    {
        AM_ViewControl* control = vm->createControl(type, rect);
        if (control) {
            vm->getRootView()->addChildControl(control, AM_ViewControl::ALL_LAYERS, false);
        }
        return control;
    }

    AM_FakeEngine engine;
    AM_HeadlessBridge bridge{engine};
    PluginIdentity identity;
    std::string resources;
    std::string graphics; // the skin's PNG folder, when set before open
    int32_t level = -1;
    int32_t source = -1;
    std::unique_ptr<AM_Cairo_ViewMan> vm;
};

// Guards the base's empty clipboard: COPY_STRING_TO_CLIPBOARD kept nothing and
// REQUEST_STRING_FROM_CLIPBOARD answered an empty text.
TEST_F(CairoViewManSupplies, ACopiedTextIsWhatTheNextPasteReturns)
{
    open();
    vm->handleComponentMessage("COPY_STRING_TO_CLIPBOARD", "Kick: 12.5 dB \xc3\xa4");
    EXPECT_EQ(vm->getClipboardText(), "Kick: 12.5 dB \xc3\xa4");
    vm->handleComponentMessage("REQUEST_STRING_FROM_CLIPBOARD", "SeqView");
    ASSERT_FALSE(bridge.messages.empty());
    const AM_HeadlessBridge::Message& reply = bridge.messages.back();
    EXPECT_EQ(reply.targets, "SeqView");
    EXPECT_EQ(reply.message, "STRING_FROM_CLIPBOARD_PASTED");
    EXPECT_EQ(reply.argument, "Kick: 12.5 dB \xc3\xa4");
    vm->handleComponentMessage("COPY_STRING_TO_CLIPBOARD", "");
    EXPECT_EQ(vm->getClipboardText(), "") << "an empty copy replaces the text";
}

// Guards the empty snapToGrid of the view manager: the root view snapped
// (43, 61) by (-3, -1), but a drag in the skin editor was never moved.
TEST_F(CairoViewManSupplies, ASkinEditorDragSnapsToTheRootViewsGrid)
{
    open(kMainScript, true);
    auto* root = dynamic_cast<AM_RootView*>(vm->getRootView());
    ASSERT_NE(root, nullptr);
    float hidden[2] = {43, 61};
    vm->snapToGrid(hidden);
    EXPECT_EQ(hidden[0], 43.0f) << "no grid shown: no snap";
    root->handleMessage(vm.get(), AM_ControlMessage::TOGGLE_GRID, 0, nullptr);
    ASSERT_TRUE(root->isGridShown());
    ASSERT_EQ(root->getGridSpacing(), 20);
    struct Case {
        float x, y, snappedX, snappedY;
    };
    for (const Case& c : {Case{43, 61, 40, 60}, Case{48, 52, 48, 52}, Case{-7, 27, 0, 20}}) {
        float point[2] = {c.x, c.y};
        vm->snapToGrid(point);
        EXPECT_EQ(point[0], c.snappedX) << c.x;
        EXPECT_EQ(point[1], c.snappedY) << c.y;
    }

    const float rect[4] = {10, 10, 100, 40};
    AM_ViewControl* knob = addControl("Knob", rect);
    ASSERT_NE(knob, nullptr);
    vm->setEditMode(true);
    const float press[2] = {60, 30};
    ASSERT_TRUE(vm->mouseDown(press, 0));
    const float drag[2] = {93, 81}; // the origin would go to (43, 61)
    vm->mouseMoved(drag);
    vm->mouseUp(drag);
    EXPECT_EQ(knob->getBounds()[0], 40.0f);
    EXPECT_EQ(knob->getBounds()[1], 60.0f);
}

// Guards the empty setThemeImageFolder: a theme's script naming its own
// image was refused ("no image of that name is loaded") and drew nothing.
TEST_F(CairoViewManSupplies, AUserThemeShowsTheImageOfItsImagesFolder)
{
    std::optional<fs::path> themes;
    ASSERT_TRUE(getSpecialFolderPathForPlugin(themes, kFolderThemes, 0, &identity, kFolderCreate) && themes);
    const fs::path night = *themes / "Night";
    fs::create_directories(night / "Scripts");
    fs::create_directories(night / "Images");
    ASSERT_TRUE(AM_Test::writeFile((night / "Scripts" / "Drumkrake.txt").string(),
                                   "GRAPHIC name='Moon' type='png'\n" + std::string(kMainScript)));
    AM_CairoTest::writePng((night / "Images" / "Moon.png").string(), 4, 3, 0x20c040ff);
    ASSERT_TRUE(AM_Test::writeFile(resources + "/Drumkrakedefault.txt", "THEME name='Night'\n"));

    AM_LogCapture log;
    open("INCLUDE filename='default'\n");
    EXPECT_EQ(log.take(), "");
    EXPECT_EQ(vm->getCurrentTheme(), 1);
    AM_Graphic* moon = vm->findGraphic("Moon");
    ASSERT_NE(moon, nullptr);
    EXPECT_EQ(moon->getSkinIndex(), 1);
    AM_Cairo_Context context;
    AM_CairoTest::makeOwn(context, 8, 6);
    moon->draw(context, {0, 0, 8, 6}, 0.0f);
    const AM_CairoTest::Rgba centre = AM_CairoTest::pixelOf(context, 4, 3);
    EXPECT_EQ(centre.red, 0x20);
    EXPECT_EQ(centre.green, 0xc0);
    EXPECT_EQ(centre.blue, 0x40);
    EXPECT_EQ(vm->findGraphicInTheme("Moon", 0), nullptr) << "the image belongs to its theme only";
}

// The skin's own PNG folder (the product's generated keyboard images) is
// read at opening as graphics of the default skin, as the headless view
// manager of the editor tests reads it.
TEST_F(CairoViewManSupplies, TheSkinsImagesFolderGivesItsPngsAsGraphicsOfTheDefaultSkin)
{
    graphics = resources + "/Images";
    fs::create_directories(graphics);
    AM_CairoTest::writePng(graphics + "/key_wp.png", 4, 3, 0xc04020ff);

    AM_LogCapture log;
    open("GRAPHIC name='key_wp' type='png'\n" + std::string(kMainScript));
    EXPECT_EQ(log.take(), "");
    AM_Graphic* key = vm->findGraphic("key_wp");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->getSkinIndex(), 0);
    AM_Cairo_Context context;
    AM_CairoTest::makeOwn(context, 8, 6);
    key->draw(context, {0, 0, 8, 6}, 0.0f);
    const AM_CairoTest::Rgba centre = AM_CairoTest::pixelOf(context, 4, 3);
    EXPECT_EQ(centre.red, 0xc0);
    EXPECT_EQ(centre.green, 0x40);
    EXPECT_EQ(centre.blue, 0x20);
}

// Guards the null formatters' owner: percent, mix and balance never saw a
// fine adjustment and a parameter-index value formatted as "".
TEST_F(CairoViewManSupplies, TheFormattersReadTheFineFlagAndNamesThroughTheViewManager)
{
    open();
    const AM_ValueToStringOwner* owner = vm->getFormatterOwner();
    ASSERT_NE(owner, nullptr);
    const auto format = [&](const char* formatter, int32_t index, float value) {
        auto* object = dynamic_cast<AM_ValueToStringObject*>(vm->findSharedObject(formatter));
        char text[valueTextCapacity] = {};
        if (object) {
            object->valueToString(owner, bridge.getParameterRecord(index, false), &value, text);
        }
        return std::string(text);
    };
    EXPECT_EQ(format("percent", level, 50.0f), "50%") << "no control under the mouse";

    const float rect[4] = {10, 10, 48, 48};
    ASSERT_NE(addControl("Knob", rect), nullptr);
    const float onKnob[2] = {30, 30};
    vm->mouseDown(onKnob, AM_InputModifier::SHIFT);
    EXPECT_EQ(format("percent", level, 50.0f), "50.00%");
    EXPECT_EQ(format("mix", level, 30.0f), "70.00 : 30.00");
    vm->mouseUp(onKnob);
    vm->mouseDown(onKnob, 0);
    EXPECT_EQ(format("percent", level, 50.0f), "50%");
    EXPECT_EQ(format("mix", level, 30.0f), "70 : 30");
    vm->mouseUp(onKnob);

    EXPECT_EQ(format("generic", source, static_cast<float>(level)), "Amp1: Level");
    EXPECT_EQ(format("generic", source, 99.0f), "") << "no such parameter";
}

// Guards the four of twelve "PresetBrowser" definitions the library listed.
TEST_F(CairoViewManSupplies, EveryPresetLibraryPreferenceIsListedWithItsDefault)
{
    open();
    std::vector<const PreferenceDefinition*> definitions;
    vm->getPreferenceDefinitions(definitions);
    std::set<std::string> listed;
    for (const PreferenceDefinition* definition : definitions) {
        if (definition->group.view() == "PresetBrowser") {
            EXPECT_EQ(definition->choiceCount, 2) << definition->name.view();
            listed.insert(std::string(definition->name.view()));
        }
    }
    struct Row {
        const char* name;
        const char* value;
    };
    const Row rows[] = {
        {"ShowJunk", "NO"},          {"ShowEmptyFolders", "NO"},
        {"ShowTagInspector", "NO"},  {"ShowPresetInspector", "YES"},
        {"Always Save Into User Folder", "YES"}, {"Generational Save", "NO"},
        {"Duplicate Names Folder", "NO"}, {"Scan On Startup", "YES"},
        {"Profile Preset Scan", "NO"}, {"Slow Preset Scan", "NO"},
        {"Show Folder Icons", "YES"}, {"Consolidate Library", "NO"},
    };
    std::set<std::string> wanted;
    for (const Row& row : rows) {
        wanted.insert(row.name);
        const char* stored = vm->findPreference("PresetBrowser", row.name, 0);
        EXPECT_STREQ(stored ? stored : "(none)", row.value) << row.name << ": the default is installed";
    }
    EXPECT_EQ(listed, wanted);
}

// Guards the "EditMenus" row without a creator, and the empty
// tellCloneSettings: "*i*CloneMode" showed nothing and edited nothing.
TEST_F(CairoViewManSupplies, EditMenusIsMadeAndTheKeyXBindsItToTheCloningMode)
{
    open(kMainScript, true);
    const float rect[4] = {0, 0, 64, 12};
    auto* cloneMode = dynamic_cast<AM_View_EditMenus*>(addControl("EditMenus", rect));
    ASSERT_NE(cloneMode, nullptr) << "the registry makes EditMenus";
    EXPECT_STREQ(cloneMode->getTypeName(), "EditMenus");
    cloneMode->setName("*i*CloneMode");
    vm->setCloneMode(5);
    vm->setEditMode(true);
    vm->keyDown('x', 0);
    EXPECT_EQ(cloneMode->getMode(), AM_View_EditMenus::VALUE);
    EXPECT_EQ(cloneMode->getBoundCaption(), "Cloning");
    EXPECT_EQ(cloneMode->getValue(), 5);
    // The control edits the view manager's cloning mode itself, within 0 to 17.
    cloneMode->mouseWheel(1.0f, 0);
    EXPECT_EQ(vm->getCloneMode(), 6);
    cloneMode->mouseWheel(40.0f, 0);
    EXPECT_EQ(vm->getCloneMode(), 17);
}

} // namespace
