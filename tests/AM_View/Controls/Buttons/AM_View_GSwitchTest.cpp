// The graphics switch: the look-and-size menu (skins with the one in use
// checked, "make default" only with skins, the sizes of the top control at
// every factor with the current one checked, antialiasing and gamma), and
// what its choices store: GScale and the scale, the theme's name in GFile
// (cut to the parameter's capacity), the saved antialiasing preference.

#include "AM_View/Controls/Buttons/AM_View_GSwitch.h"

#include "AM_View/support/AM_ControlRig.h"

#include "AudioModulesFrame/AM_ParamDef.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Opens the switch's menu by a click, picks entries by title and checks what each choice leaves
// behind in the engine, the bridge and the view manager. The rig supplies what the menu is built
// from: the themes, the path of the script in use and the size of the top control. These are set
// before the button is made. A choice goes through the menu table of the last opened menu, so the
// tests call open() before each choose().
struct GSwitchRig : AM_ControlRig {
    int32_t file = -1;
    int32_t scale = -1;
    AM_View_GSwitch* button = nullptr;

    explicit GSwitchRig(bool withThemes = true)
    {
        addType("GSwitch", &AM_View_GSwitch::create, 16, 16);
        file = engine.addParameter("PCore", "GFile", "Skin File", AM_ParamTypeText, 0, 8);
        // One step is 10 percent with 0 as 100%, so the range from -3 to 10 covers 70% to 200%.
        scale = engine.addParameter("PCore", "GScale", "Scale", AM_ParamTypeInteger, -3, 10, 0);
        connect();
        top->getBounds()[2] = 800;
        top->getBounds()[3] = 450;
        if (withThemes) {
            viewMan.themes = {{"/skins/Dark/Drumkrake.txt", "Dark", 0, false},
                              {"/skins/Light/Drumkrake.txt", "Lightweight Theme", 1, false}};
            // The script shares only its folder with the Dark theme, not its file name, so Dark
            // can be recognised as the skin in use by folder alone.
            viewMan.editedScriptPath = "/skins/Dark/Other.txt";
        }
        button = make<AM_View_GSwitch>("GSwitch");
    }

    void open()
    {
        const float point[2] = {4, 4};
        button->handlePress(point, 0);
        button->handleRelease(point);
    }

    bool choose(const char* title)
    {
        const int32_t index = viewMan.findMenuEntry(title);
        // A title that is not found gives -1 and returns false. Entry 0 is refused as well, so
        // this helper can only choose entries after the first.
        return index > 0 && viewMan.chooseMenuEntry(index);
    }

    std::vector<std::string> checked() const
    {
        std::vector<std::string> titles;
        // Walks the whole table in menu order, submenu entries included, so a comparison with the
        // result checks both the order and that nothing else is checked.
        for (const AM_MenuEntry& entry : viewMan.menuTable()) {
            if (entry.flags & AM_MenuTable::CHECKED) {
                titles.emplace_back(entry.title);
            }
        }
        return titles;
    }
};

TEST(GSwitch, BindsItselfAndListsSkinsSizesAntialiasingAndGamma)
{
    GSwitchRig rig;
    // The rig never calls connectParameter, so both ports can only have been bound by the control
    // itself.
    ASSERT_NE(rig.button->getPortParameter(AM_View_GSwitch::PORT_FILE), nullptr);
    ASSERT_NE(rig.button->getPortParameter(AM_View_GSwitch::PORT_SCALE), nullptr);
    rig.open();
    ASSERT_EQ(rig.viewMan.menuRuns.size(), 1u);
    EXPECT_GT(rig.viewMan.findMenuEntry("make default"), rig.viewMan.findMenuEntry("Lightweight Theme"));
    // The sizes come from the 800 x 450 top control: 70% gives 560 x 315 and 150% gives 1200 x
    // 675.
    for (const char* size : {"70% - 560 x 315", "100% - 800 x 450", "150% - 1200 x 675", "200% - 1600 x 900"}) {
        EXPECT_GT(rig.viewMan.findMenuEntry(size), 0) << size;
    }
    EXPECT_GT(rig.viewMan.findMenuEntry("darker"), 0) << "the Gamma submenu";
    EXPECT_EQ(rig.checked(), (std::vector<std::string>{"Dark", "100% - 800 x 450", "Text Antialiasing", "neutral"}))
        << "a folder skin is in use when its folder is the script's";
}

TEST(GSwitch, ChoicesSetScaleThemeAndAntialiasing)
{
    GSwitchRig rig;
    rig.open();
    ASSERT_TRUE(rig.choose("150% - 1200 x 675"));
    // (150 - 100) / 10 is 5, the step stored in GScale, while the view manager holds the factor
    // 1.5.
    EXPECT_EQ(rig.engine.values[static_cast<size_t>(rig.scale)], 5.0f) << "GScale: 100% is 0";
    EXPECT_FLOAT_EQ(rig.viewMan.getScale(), 1.5f);

    rig.open();
    ASSERT_TRUE(rig.choose("Lightweight Theme"));
    EXPECT_EQ(rig.viewMan.requestedThemes, std::vector<int32_t>{1});
    const auto updates = rig.bridge.callsOf("update");
    ASSERT_FALSE(updates.empty());
    EXPECT_EQ(updates.back().index, rig.file);
    // Seven characters remain, because the eighth byte holds the terminating null.
    EXPECT_EQ(updates.back().text, "Lightwe") << "the name, cut to GFile's 8 bytes";

    rig.open();
    ASSERT_TRUE(rig.choose("make default"));
    EXPECT_EQ(rig.viewMan.defaultSkinSaves, 1);

    // Antialiasing starts switched on, so the first choice stores NO and the second YES.
    for (const char* expected : {"NO", "YES"}) {
        rig.open();
        ASSERT_TRUE(rig.choose("Text Antialiasing"));
        const char* stored = rig.viewMan.findPreference("AllViews", "Text Antialiasing", 0);
        ASSERT_NE(stored, nullptr);
        EXPECT_STREQ(stored, expected);
    }
    const auto& entry = rig.viewMan.preferences.at({"AllViews", "Text Antialiasing", 0});
    EXPECT_TRUE(entry.saved);
    // The counter covers the whole test, so only the two antialiasing choices redraw everything;
    // the scale and theme choices add nothing.
    EXPECT_EQ(rig.viewMan.redrawAllCalls, 2);

    rig.open();
    // The case of the title matters here, since "Dark" is a skin in the same menu.
    ASSERT_TRUE(rig.choose("dark"));
    EXPECT_EQ(rig.viewMan.getGammaIndex(), 3);
}

TEST(GSwitch, NoSkinsNoMakeDefaultAndADoubleClickDoesNothing)
{
    GSwitchRig rig(false);
    rig.open();
    EXPECT_EQ(rig.viewMan.findMenuEntry("make default"), -1);
    EXPECT_EQ(rig.viewMan.menuTable().front().title, std::string("70% - 560 x 315")) << "no skin, no separator";
    rig.viewMan.closeMenu();
    const float point[2] = {4, 4};
    rig.button->handleDoubleClick(point, 0);
    // The one run counted is the open() above; the double click adds none.
    EXPECT_EQ(rig.viewMan.menuRuns.size(), 1u);
}

} // namespace
