// The pane's context menu (skins, editor sizes, antialiasing, gamma) and its
// skin-editor menu (toggles, blend modes, file commands, enumerate and
// integerize children, the module name of a rack member).

#include "AM_View/Controls/Panes/AM_View_Pane.h"

#include "AM_View/support/AM_EditorRig.h"
#include "AM_View/support/AM_LogCapture.h"
#include "AM_View/support/AM_TestControls.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The tests build a rig with one pane inside another, open a menu on the inner pane or hand it a
// menu choice directly, and check what reached the pane, the fake view manager or the engine. The
// menu table lives in the view manager, so a menu has to be built before an entry can be looked
// up, and it is built again before a further look-up that follows a choice.
constexpr uint32_t ALL = AM_ViewControl::ALL_LAYERS;
namespace Menu = AM_MenuTable;

// The enumerate test expects child names holding "Kn", the first two letters of the type name, so
// this knob reports a fixed type name for it to rely on.
class KnobLike : public AM_TestKnob {
public:
    using AM_TestKnob::AM_TestKnob;
    const char* getTypeName() const override { return "Knob"; }
};

// The parameters and the module are registered before connect(), and the panes are made after it.
// The inner pane hangs under the root, so size entries read from the 800 x 500 root can be told
// from ones read from the 200 x 100 pane.
struct MenuRig : AM_EditorRig {
    AM_View_Pane* root = nullptr;
    AM_View_Pane* pane = nullptr;
    int32_t scaleParameter = -1;
    int32_t fileParameter = -1;
    int32_t oscModule = -1;

    MenuRig()
    {
        // One step of this parameter is a tenth of the scale and 0 is 100%: choosing 150% sends 5,
        // since 1 + 5 * 0.1 = 1.5. The range -3 to 10 therefore spans the menu's sizes from 70% to
        // 200%.
        scaleParameter = engine.addParameter("PCore", "GScale", "GUI Scale", 0, -3, 10);
        fileParameter = engine.addParameter("PCore", "GFile", "GUI FileName", 1540, 0, 64);
        oscModule = engine.addModule("Osc1");
        connect();
        const float rootRect[4] = {0, 0, 800, 500};
        root = new AM_View_Pane(&viewMan, rootRect);
        viewMan.addTopControl(root, nullptr);
        const float rect[4] = {10, 10, 200, 100};
        pane = new AM_View_Pane(&viewMan, rect);
        root->addChildControl(pane, ALL, false);
        pane->setName("Main");
    }

    void rightClick()
    {
        const float point[2] = {20, 20};
        pane->mouseDown(point, 0x2);
    }

    void editMenu()
    {
        const float point[2] = {20, 20};
        pane->buildEditMenu(point, true);
    }

    const AM_MenuEntry* entry(const char* title)
    {
        const int32_t index = viewMan.findMenuEntry(title);
        // The entry is copied into one static object, so the returned pointer outlives a rebuilt
        // table but shows the newest look-up only. Read its flags before calling entry() again.
        static AM_MenuEntry found;
        if (index < 0) {
            return nullptr;
        }
        // Menu indices count from one, the table from zero.
        found = viewMan.menuTable()[static_cast<size_t>(index - 1)];
        return &found;
    }

    bool choose(const char* title) { return viewMan.chooseMenuEntry(viewMan.findMenuEntry(title)); }

    std::vector<std::string> titles()
    {
        std::vector<std::string> out;
        for (const AM_MenuEntry& e : viewMan.menuTable()) {
            out.emplace_back(e.title ? e.title : "");
        }
        return out;
    }
};

TEST(PaneContextMenu, SizesAtScaleOne)
{
    MenuRig rig;
    rig.rightClick();
    ASSERT_NE(rig.entry("100% - 800 x 500"), nullptr);
    EXPECT_TRUE(rig.entry("100% - 800 x 500")->flags & Menu::CHECKED);
    ASSERT_NE(rig.entry("70% - 560 x 350"), nullptr);
    EXPECT_FALSE(rig.entry("70% - 560 x 350")->flags & Menu::CHECKED);
    ASSERT_TRUE(rig.choose("150% - 1200 x 750"));
    const auto updates = rig.bridge.callsOf("update");
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].index, rig.scaleParameter);
    EXPECT_FLOAT_EQ(updates[0].value, 5.0f);
    EXPECT_FLOAT_EQ(rig.viewMan.getScale(), 1.5f);
}

TEST(PaneContextMenu, SkinEntriesOnlyWithTwoOrMore)
{
    MenuRig rig;
    rig.viewMan.themes = {{"/skins/Dark/gui.txt", "Dark", 0, false}};
    rig.rightClick();
    std::vector<std::string> titles = rig.titles();
    ASSERT_FALSE(titles.empty());
    EXPECT_EQ(titles.front(), "70% - 560 x 350");
    EXPECT_EQ(rig.viewMan.findMenuEntry("make default"), -1);

    rig.viewMan.closeMenu();
    rig.viewMan.themes.push_back({"/home/u/Light/gui.txt", "Light", 1, false});
    // Both skins and the edited script are called gui.txt, but no folder matches. Dark has kind 0
    // and is ticked on the file name alone; Light has kind 1, and /home/u/Light/gui.txt differs
    // from /elsewhere/gui.txt as a whole path.
    rig.viewMan.editedScriptPath = "/elsewhere/gui.txt";
    rig.rightClick();
    titles = rig.titles();
    ASSERT_GE(titles.size(), 5u);
    EXPECT_EQ(titles[0], "Dark");
    EXPECT_EQ(titles[1], "Light");
    EXPECT_EQ(titles[3], "make default");
    EXPECT_EQ(titles[5], "70% - 560 x 350");
    // Kind 0 compares file names, kind 1 whole paths.
    EXPECT_TRUE(rig.entry("Dark")->flags & Menu::CHECKED);
    EXPECT_FALSE(rig.entry("Light")->flags & Menu::CHECKED);

    ASSERT_TRUE(rig.choose("Light"));
    EXPECT_EQ(rig.viewMan.requestedThemes, std::vector<int32_t>{1});
    EXPECT_EQ(rig.engine.texts[static_cast<size_t>(rig.fileParameter)], "Light");
    rig.rightClick();
    ASSERT_TRUE(rig.choose("make default"));
    EXPECT_EQ(rig.viewMan.defaultSkinSaves, 1);
}

TEST(PaneContextMenu, MidiLearnPaneEndsTheMenuAfterTheSizes)
{
    MenuRig rig;
    // With two skins listed "make default" would normally appear, so its absence below comes from
    // the MidiLearnPane. That pane is a sibling of the clicked one, not its child.
    rig.viewMan.themes = {{"a.txt", "A", 0, false}, {"b.txt", "B", 0, false}};
    const float rect[4] = {0, 0, 10, 10};
    auto* learn = new AM_View_Pane(&rig.viewMan, rect);
    learn->setName("MidiLearnPane");
    rig.root->addChildControl(learn, ALL, false);
    rig.rightClick();
    const std::vector<std::string> titles = rig.titles();
    EXPECT_EQ(titles.back(), "200% - 1600 x 1000");
    EXPECT_EQ(rig.viewMan.findMenuEntry("make default"), -1);
}

TEST(PaneContextMenu, AntialiasingTogglesAndGammaSets)
{
    MenuRig rig;
    rig.rightClick();
    // No preference has been set yet, so a missing value counts as on. The first choice therefore
    // has to store "NO", and each of the two choices asks for one full redraw.
    EXPECT_TRUE(rig.entry("Text Antialiasing")->flags & Menu::CHECKED);
    ASSERT_TRUE(rig.choose("Text Antialiasing"));
    EXPECT_STREQ(rig.viewMan.findPreference("AllViews", "Text Antialiasing", 0), "NO");
    rig.rightClick();
    ASSERT_TRUE(rig.choose("Text Antialiasing"));
    EXPECT_STREQ(rig.viewMan.findPreference("AllViews", "Text Antialiasing", 0), "YES");
    EXPECT_EQ(rig.viewMan.redrawAllCalls, 2);

    rig.rightClick();
    EXPECT_TRUE(rig.entry("neutral")->flags & Menu::CHECKED);
    ASSERT_TRUE(rig.choose("darker"));
    EXPECT_EQ(rig.viewMan.getGammaIndex(), 4);
}

TEST(PaneEditMenu, TogglesBlendModesAndLayerRename)
{
    MenuRig rig;
    rig.editMenu();
    EXPECT_FALSE(rig.entry("movable")->flags & Menu::CHECKED);
    EXPECT_TRUE(rig.entry("keepOffscreenCached")->flags & Menu::CHECKED);
    EXPECT_TRUE(rig.entry("normal")->flags & Menu::CHECKED);
    ASSERT_TRUE(rig.choose("multiply"));
    EXPECT_EQ(rig.pane->getBlendMode(), 2);
    rig.editMenu();
    ASSERT_TRUE(rig.choose("movable"));
    EXPECT_TRUE(rig.pane->isMovable());

    rig.editMenu();
    ASSERT_TRUE(rig.choose("rename Layer 1"));
    ASSERT_EQ(rig.viewMan.textRequests.size(), 1u);
    char* buffer = rig.viewMan.textRequests[0].buffer;
    // The text input gets the layer's own name storage, not a copy, so the strcpy below already
    // changes the layer. Message 'C' then carries the same pointer back and must leave the pane's
    // name alone.
    EXPECT_EQ(buffer, rig.pane->getLayerName(0));
    std::strcpy(buffer, "Osc");
    rig.pane->handleMessage(nullptr, 'C', 0, buffer);
    EXPECT_STREQ(rig.pane->getName(), "Main"); // the control's rename did not run
    EXPECT_STREQ(rig.pane->getLayerName(0), "Osc");
}

// "save to file" turns the pane's name into a file name beside the GUI
// script: a name could lead outside the skin folder.
TEST(PaneEditMenu, SaveToFileRefusesNamesThatLeaveTheFolder)
{
    struct Case {
        const char* paneName;
        bool saved;
    };
    for (const Case& c : {Case{"Main", true}, Case{"../../etc/x", false}, Case{".hidden", false},
                          Case{"a/b", false}, Case{"a\\b", false}}) {
        SCOPED_TRACE(c.paneName);
        MenuRig rig;
        rig.pane->setName(c.paneName);
        rig.editMenu();
        // Capture starts after the menu is built, so only lines logged by the choice count. A
        // refusal still returns true from choose(); it shows as a log line and no saved template.
        AM_LogCapture log;
        ASSERT_TRUE(rig.choose("save to file"));
        EXPECT_EQ(rig.viewMan.controlTemplates.size(), c.saved ? 1u : 0u);
        EXPECT_EQ(log.take().empty(), c.saved);
    }
    MenuRig rig;
    rig.editMenu();
    ASSERT_TRUE(rig.choose("inject file"));
    ASSERT_EQ(rig.viewMan.injectedScripts.size(), 1u);
    EXPECT_EQ(rig.viewMan.injectedScripts[0], (std::pair<int32_t, std::string>{1, "Main"}));
}

TEST(PaneEditMenu, EnumerateChildren)
{
    MenuRig rig;
    const float rect[4] = {12, 12, 20, 20};
    rig.pane->addChildControl(new KnobLike(&rig.viewMan, rect), ALL, false);
    rig.pane->addChildControl(new KnobLike(&rig.viewMan, rect), ALL, false);
    auto* label = new AM_TestLabel(&rig.viewMan, rect);
    rig.pane->addChildControl(label, ALL, false);
    // The number is the child's place among all children, not among those of its type: the label
    // comes third and gets 2.
    rig.editMenu();
    ASSERT_TRUE(rig.choose("enumerate children"));
    const AM_Tree* first = rig.pane->getFirstChild();
    EXPECT_STREQ(static_cast<const AM_ViewControl*>(first)->getName(), "MainKn0");
    EXPECT_STREQ(static_cast<const AM_ViewControl*>(first->getNextSibling())->getName(), "MainKn1");
    EXPECT_STREQ(label->getName(), "MainLa2");

    // A long pane name puts the type characters and the number first.
    const std::string longName(30, 'p');
    // Thirty letters plus "La2" make 33 characters, over the limit of 31. Cutting the end of the
    // usual order would lose the number and give siblings equal names, so the prefix moves to the
    // front and the pane name is cut to 28 letters.
    rig.pane->setName(longName.c_str());
    rig.editMenu();
    ASSERT_TRUE(rig.choose("enumerate children"));
    EXPECT_EQ(std::string(label->getName()), ("La2" + longName).substr(0, 31));
}

TEST(PaneEditMenu, IntegerizeChildren)
{
    MenuRig rig;
    // Fractions are dropped rather than rounded: 10.9 becomes 10 and 40.7 becomes 40. The second
    // rectangle is already whole, and its sides of 40 and 43 must not be evened out into a square.
    const float nearSquare[4] = {10.9f, 3.5f, 40.7f, 40.2f};
    const float tall[4] = {50, 50, 40, 43};
    auto* a = new AM_TestKnob(&rig.viewMan, nearSquare);
    auto* b = new AM_TestKnob(&rig.viewMan, tall);
    rig.pane->addChildControl(a, ALL, false);
    rig.pane->addChildControl(b, ALL, false);
    rig.editMenu();
    ASSERT_TRUE(rig.choose("integerize children"));
    EXPECT_EQ((std::vector<float>(a->getBounds(), a->getBounds() + 4)), (std::vector<float>{10, 3, 40, 40}));
    EXPECT_EQ((std::vector<float>(b->getBounds(), b->getBounds() + 4)), (std::vector<float>{50, 50, 40, 43}));
}

TEST(PaneEditMenu, ModuleNameGoesToLayerZeroOfARackMember)
{
    MenuRig rig;
    // The choice is built by hand, so no menu has to be open. Its command value keeps 22 in the
    // low 16 bits and the module index above them, which is how the pane learns which module was
    // picked.
    const AM_MenuEntry choice{"Osc1", 0, 22 | (rig.oscModule << 16), nullptr, 0, nullptr};
    const float point[2] = {0, 0};
    rig.pane->handleMenuCommand(point, Menu::EDITOR_MENU_TAG, 1, choice);
    EXPECT_STREQ(rig.pane->getLayerName(0), "Layer 1"); // not a rack member
    rig.pane->setRackMember(true);
    rig.pane->handleMenuCommand(point, Menu::EDITOR_MENU_TAG, 1, choice);
    EXPECT_STREQ(rig.pane->getLayerName(0), "Osc1");
}

} // namespace
