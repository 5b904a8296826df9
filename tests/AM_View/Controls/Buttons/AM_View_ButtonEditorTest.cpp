// The button inside the real view manager (headless): its skin-editor menu
// carries the editor's command rows, and a chosen row becomes the button's
// ActionID; a group set up through the menus (master, slave, client pane,
// command, formatter) is written, read back by the real GUI-script reader
// into a second editor and written again byte for byte.

#include "AM_View/Controls/Buttons/AM_View_Button.h"

#include "AM_View/support/AM_ControlRig.h"
#include "AM_View/support/AM_HeadlessViewMan.h"
#include "AM_View/support/AM_LogCapture.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "AudioModulesFrame/AM_ValueToString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

constexpr char kSkin[] = "CONTROL type='Pane' name='Main' bounds='0 0 400 300'\n"
                         "CONTROL type='Pane' name='Drawer' bounds='200 100 100 100' parent='Main'\n"
                         "CONTROL type='Button On-Off' name='Mode' bounds='10 10 26 12' parent='Main'\n"
                         "PARAMETER control='Mode' port='Button Value' module='Drum' parameter='Mode'\n"
                         "CONTROL type='Button On-Off' name='Two' bounds='40 10 26 12' parent='Main'\n";

struct ButtonEditor {
    AM_HeadlessEditor editor;
    AM_HeadlessViewMan* viewMan = nullptr;

    explicit ButtonEditor(const std::string& script)
    {
        editor.engine.addParameter("Drum", "Mode", "Drum Mode", AM_ParamTypeInteger, 0, 3, 0);
        editor.writeScript(script);
        // With the skin editor the controls read are the editable, written ones.
        editor.skinEditor = true;
        editor.writeFile("EditorSetup.txt", "CONTROL type='Layout-Stack' name='Inspector' bounds='0 0 50 50'\n");
        viewMan = &editor.open(400, 300);
    }
    template <typename Control>
    Control* find(const char* name)
    {
        return dynamic_cast<Control*>(AM_GuiObject::findChildByName(viewMan->getFirstTopControl(), name));
    }
    /// The skin-editor menu of control made, then its first entry titled
    /// title chosen; false when no entry has that title. (The button's own
    /// commands go on to the base, whose answer the route gives.)
    bool choose(AM_ViewControl* control, const char* title)
    {
        const float at[2] = {1, 1};
        control->buildEditMenu(at, true);
        const std::vector<AM_MenuEntry> entries = viewMan->getMenuEntries();
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].title && std::strcmp(entries[i].title, title) == 0) {
                viewMan->chooseMenuEntry(static_cast<int32_t>(i) + 1);
                return true;
            }
        }
        return false;
    }
    /// The tree below "Main" as the script writer gives it.
    std::string script()
    {
        AM_ViewControl* main = find<AM_ViewControl>("Main");
        return AM_captureScript([&](std::FILE* file) {
            main->writeControlsTree(file);
            main->writePropertiesTree(file);
        });
    }
};

TEST(ButtonEditor, TheSkinMenuListsTheEditorsCommandRowsAndAChosenRowIsTheActionId)
{
    ButtonEditor rig("CONTROL type='Pane' name='Main' bounds='0 0 400 300'\n"
                     "CONTROL type='Button On-Off' name='Go' bounds='10 10 26 12' parent='Main'\n");
    auto* go = rig.find<AM_View_Button>("Go");
    ASSERT_NE(go, nullptr);
    const float at[2] = {1, 1};
    go->buildEditMenu(at, true);
    int32_t rows = 0;
    for (const AM_MenuEntry& entry : rig.viewMan->getMenuEntries()) {
        if (entry.tag == 1 * 65536 + 5) {
            ++rows;
            ASSERT_NE(entry.data, nullptr) << entry.title;
        }
    }
    EXPECT_EQ(rows, AM_ViewMan::EDITOR_COMMAND_COUNT) << "one row per editor command";

    ASSERT_TRUE(rig.choose(go, "redo"));
    EXPECT_EQ(go->actionCode, AM_ViewMan::commandCode("redo"));
    ASSERT_TRUE(rig.choose(go, "undo"));
    EXPECT_EQ(go->actionCode, AM_ViewMan::commandCode("undo")) << "the later choice replaces the code";
    EXPECT_NE(AM_ControlRig::scriptOf(go).find("name='ActionID' id='1' value='756E646F'"), std::string::npos);
}

TEST(ButtonEditor, AGroupSetUpThroughTheMenusReadsBackThroughTheRealReader)
{
    ButtonEditor first(kSkin);
    auto* mode = first.find<AM_View_Button>("Mode");
    auto* two = first.find<AM_View_Button>("Two");
    ASSERT_NE(mode, nullptr);
    ASSERT_NE(two, nullptr);
    mode->isMaster = true;
    two->setMaster(mode);
    two->onValue = 2;
    ASSERT_TRUE(first.choose(two, "Drawer")) << "offered under \"Attach Pane\"";
    ASSERT_TRUE(first.choose(two, "Push Only"));
    ASSERT_TRUE(first.choose(two, "next preset"));
    ASSERT_TRUE(first.choose(mode, "percent"));
    const std::string written = first.script();
    EXPECT_NE(written.find("parameter='Mode' valuestring='percent'"), std::string::npos) << written;
    EXPECT_NE(written.find("name='clientpane' id='1' value='Drawer'"), std::string::npos);
    EXPECT_NE(written.find("name='master' id='1' value='Mode'"), std::string::npos);
    EXPECT_NE(written.find("name='PushOnly' id='1' value='Yes'"), std::string::npos);

    AM_LogCapture log;
    ButtonEditor second(written);
    EXPECT_EQ(log.take().find("WOOOPS"), std::string::npos) << "every reference comes before its use";
    auto* readMode = second.find<AM_View_Button>("Mode");
    auto* readTwo = second.find<AM_View_Button>("Two");
    ASSERT_NE(readMode, nullptr);
    ASSERT_NE(readTwo, nullptr);
    EXPECT_TRUE(readMode->isMaster);
    EXPECT_EQ(readTwo->getMaster(), readMode);
    EXPECT_EQ(readTwo->getClientPane(), second.find<AM_ViewControl>("Drawer"));
    EXPECT_EQ(readTwo->actionCode, AM_ViewMan::commandCode("nepr"));
    EXPECT_EQ(readTwo->pushOnly, 1);
    EXPECT_EQ(readTwo->onValue, 2.0f);
    ASSERT_NE(readMode->getPort(0)->formatter, nullptr);
    EXPECT_STREQ(readMode->getPort(0)->formatter->getName(), "percent");
    EXPECT_EQ(second.script(), written);
}

} // namespace
