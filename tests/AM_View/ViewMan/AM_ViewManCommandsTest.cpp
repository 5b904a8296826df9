// The view manager's editor commands on a headless editor: the command
// table, align, transform, array, preset steps, web links through a
// recording stand-in for the desktop opener, and the undo history as the
// commands and a control that goes leave it.

#include "AM_View/AM_ViewControl.h"
#include "AM_View/Controls/AM_RootView.h"
#include "AM_View/GuiObject/AM_UndoObject.h"
#include "AM_View/ViewMan/AM_ViewMan.h"
#include "AM_View/support/AM_FakeGraphics.h"
#include "AM_View/support/AM_HeadlessViewMan.h"
#include "AM_View/support/AM_LogCapture.h"
#include "AM_View/support/AM_TestControls.h"
#include "AM_View/support/AM_ViewManPresetRig.h"
#include "platform/AM_DesktopOpener.h"

#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs editor commands by their four-letter codes against a small tree of test knobs and checks
// the resulting bounds, selection, preset loads and undo steps. A command takes its input from
// state set beforehand: the selection, the transform and clone count in the root view, and the
// modifier keys of the last click. Tests therefore set that state first, run the command, then
// read the controls and the history. The link tests also replace the process-wide opener path and
// put it back afterwards.
constexpr char kSkin[] = "CONTROL type='TestPane' name='Main' bounds='0 0 400 300'\n";

struct CommandRig {
    // The order matters: the script names the type 'TestPane', so that type must be registered
    // before open reads the script, or there would be no Main pane to find.
    CommandRig()
    {
        editor.writeScript(kSkin);
        AM_HeadlessViewMan& made = editor.make();
        made.registerTestType("TestPane", &AM_TestPane::create, 400, 300);
        viewMan = &editor.open(400, 300);
        main = dynamic_cast<AM_ViewControl*>(AM_GuiObject::findChildByName(viewMan->getFirstTopControl(), "Main"));
    }
    // Adds a knob below Main and leaves it unselected. The rectangle is in editor coordinates, and
    // the returned pointer is only borrowed, since the control now belongs to the tree.
    AM_ViewControl* add(float x, float y, float w, float h, const char* name)
    {
        const float rect[4] = {x, y, w, h};
        AM_ViewControl* control = AM_TestKnob::create(viewMan, rect);
        control->setCreator(&AM_TestKnob::create);
        control->setName(name);
        main->addChildControl(control, AM_ViewControl::ALL_LAYERS, false);
        return control;
    }
    // The root view holds the transform and clone count that the "xfrm" and "xarr" commands read.
    AM_RootView* root() { return dynamic_cast<AM_RootView*>(viewMan->getRootView()); }
    // The text is the command's optional argument, such as a link or a folder; null means the
    // command was given none.
    void run(const char (&code)[5], const char* text = nullptr)
    {
        viewMan->executeCommand(AM_ViewMan::commandCode(code), text);
    }

    AM_HeadlessEditor editor;
    AM_HeadlessViewMan* viewMan = nullptr;
    AM_ViewControl* main = nullptr;
};

// The left edge, the one coordinate most of these tests follow.
float x(AM_ViewControl* control)
{
    return control->getBounds()[0];
}

} // namespace

TEST(ViewManCommands, TheTableHasTwentyFourRowsClosedByEol)
{
    const auto& table = AM_ViewMan::editorCommandTable;
    EXPECT_EQ(table[0].code, AM_ViewMan::commandCode("nepr"));
    // The first letter goes into the highest byte, so a code reads in the same order as its
    // letters.
    EXPECT_EQ(AM_ViewMan::commandCode("undo"), ('u' << 24) | ('n' << 16) | ('d' << 8) | 'o');
    EXPECT_STREQ(table[23].name, "submit to tarvo");
    // Rows 0 to 23 are commands and row 24 ends the table. Code 0 marks the end, so no real
    // command may use it.
    EXPECT_EQ(table[24].code, 0);
    EXPECT_STREQ(table[24].name, "EOL");

    CommandRig rig;
    const float at[2] = {0, 0};
    rig.viewMan->openMenu(nullptr, at, 0);
    // The menu must be open before rows are appended. The tag 77 is an arbitrary value that has to
    // come back in the entries.
    rig.viewMan->appendCommandMenuItems(0, 77, AM_ViewMan::commandCode("undo"));
    const std::vector<AM_MenuEntry> entries = rig.viewMan->getMenuEntries();
    // One entry for each command; the closing row must not appear in the menu.
    ASSERT_EQ(entries.size(), 24u);
    EXPECT_STREQ(entries[8].title, "align right");
    EXPECT_EQ(entries[8].tag, 77);
    // Each entry's data points at its table row, so a chosen entry leads straight to the command
    // code.
    EXPECT_EQ(static_cast<const AM_ViewMan::EditorCommand*>(entries[8].data)->code, AM_ViewMan::commandCode("alnr"));
    for (const AM_MenuEntry& entry : entries) {
        EXPECT_EQ(entry.flags & AM_MenuTable::CHECKED, 0u) << "the current code marks nothing";
    }
}

TEST(ViewManCommands, AlignMovesEverySelectedEdgeOntoTheFirstsAndUndoes)
{
    struct Case {
        const char code[5];
        // Only positions change, never sizes. For "alnr" the first control's right edge is 100 +
        // 20 = 120, so the others go to 120 - 40 = 80 and 120 - 60 = 60. For "alnb" its bottom is
        // 10 + 10 = 20, which gives 20 - 20 = 0 and 20 - 30 = -10.
        float expected[3][2]; // x, y of the three controls afterwards
    };
    // First control 20 wide at (100, 10); then 40 x 20 at (0, 50), 60 x 30 at (200, 90).
    const Case cases[] = {
        {"alnr", {{100, 10}, {80, 50}, {60, 90}}},
        {"alnl", {{100, 10}, {100, 50}, {100, 90}}},
        {"alnt", {{100, 10}, {0, 10}, {200, 10}}},
        {"alnb", {{100, 10}, {0, 0}, {200, -10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // A fresh rig for each command, so that every case starts from the same positions and an
        // empty history.
        CommandRig rig;
        AM_ViewControl* controls[3] = {rig.add(100, 10, 20, 10, "a"), rig.add(0, 50, 40, 20, "b"),
                                       rig.add(200, 90, 60, 30, "c")};
        // The second argument adds to the selection instead of replacing it. The order counts: the
        // control selected first is the one the others are aligned to.
        for (AM_ViewControl* control : controls) {
            rig.viewMan->selectControl(control, true);
        }
        ASSERT_EQ(rig.viewMan->getSelection(), controls[0]);
        rig.run(c.code);
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(controls[i]->getBounds()[0], c.expected[i][0]) << i;
            EXPECT_FLOAT_EQ(controls[i]->getBounds()[1], c.expected[i][1]) << i;
        }
        // All the moved controls share one step, so a single undo brings them all back.
        EXPECT_EQ(rig.viewMan->getUndoHistory().getStepCount(), 1);
        rig.run("undo");
        EXPECT_FLOAT_EQ(x(controls[1]), 0.0f);
        EXPECT_FLOAT_EQ(x(controls[2]), 200.0f);
    }

    // One selected control is no alignment.
    CommandRig rig;
    AM_ViewControl* alone = rig.add(5, 5, 10, 10, "alone");
    rig.viewMan->selectControl(alone, true);
    rig.run("alnr");
    // With nothing to align to, the command must not leave an empty step that the user would have
    // to undo.
    EXPECT_EQ(rig.viewMan->getUndoHistory().getStepCount(), 0);
}

TEST(ViewManCommands, TransformAtFullScaleOnlyMovesAndOtherwiseScalesWithTheChildren)
{
    CommandRig rig;
    AM_ViewControl* pane = rig.add(100, 100, 40, 20, "pane");
    // Child bounds are in the same coordinates as the parent's, not relative to it: 110, 105 lies
    // inside the pane at 100, 100.
    const float childRect[4] = {110, 105, 10, 10};
    AM_ViewControl* child = AM_TestKnob::create(rig.viewMan, childRect);
    pane->addChildControl(child, AM_ViewControl::ALL_LAYERS, false);
    rig.viewMan->selectControl(pane, true);

    // The four values are the shift in x and y and the scale in x and y in percent, so 100, 100
    // means a pure move.
    const int32_t move[4] = {10, -5, 100, 100};
    rig.root()->setTransform(move);
    rig.run("xfrm");
    EXPECT_FLOAT_EQ(pane->getBounds()[0], 110.0f);
    EXPECT_FLOAT_EQ(pane->getBounds()[1], 95.0f);
    EXPECT_FLOAT_EQ(pane->getBounds()[2], 40.0f);
    EXPECT_FLOAT_EQ(child->getBounds()[0], 120.0f) << "the child moves along";
    AM_UndoObject* step = rig.viewMan->getUndoHistory().getStep(0);
    ASSERT_NE(step, nullptr);
    EXPECT_STREQ(step->getName(), "move");
    EXPECT_EQ(step->getFirstChild(), nullptr) << "a move records the selection only";

    // No shift, double width and half height: 40 x 20 becomes 80 x 10.
    const int32_t scale[4] = {0, 0, 200, 50};
    rig.root()->setTransform(scale);
    rig.run("xfrm");
    EXPECT_FLOAT_EQ(pane->getBounds()[2], 80.0f);
    EXPECT_FLOAT_EQ(pane->getBounds()[3], 10.0f);
    // Steps are numbered from the oldest, so the scale is step 1 behind the move at 0.
    step = rig.viewMan->getUndoHistory().getStep(1);
    ASSERT_NE(step, nullptr);
    EXPECT_STREQ(step->getName(), "scale");
    EXPECT_NE(step->getFirstChild(), nullptr) << "a scale records the children too";
    // Takes back the scale only. The child's width is checked as well, because it returns only if
    // the step recorded the children.
    rig.run("undo");
    EXPECT_FLOAT_EQ(pane->getBounds()[2], 40.0f);
    EXPECT_FLOAT_EQ(pane->getBounds()[3], 20.0f);
    EXPECT_FLOAT_EQ(child->getBounds()[2], 10.0f);
}

TEST(ViewManCommands, ArrayFillsTheRowFromThePrototypeInEqualSteps)
{
    CommandRig rig;
    AM_ViewControl* prototype = rig.add(20, 40, 10, 10, "proto");
    AM_ViewControl* copy = rig.add(50, 40, 10, 10, "copy");
    // The link to the prototype is what makes this an array: the distance between the two, 50 - 20
    // = 30, becomes the step for the rest.
    copy->setPrototype(prototype);
    rig.viewMan->selectControl(copy, true);
    rig.run("xarr");
    std::vector<float> row;
    for (AM_Tree* node = rig.main->getFirstChild(); node; node = node->getNextSibling()) {
        row.push_back(x(static_cast<AM_ViewControl*>(node)));
    }
    // Eight controls in all, prototype and first copy included: the last is at 20 + 7 * 30 = 230.
    // The clone count was not set here, so this is the root view's starting count.
    EXPECT_EQ(row, (std::vector<float>{20, 50, 80, 110, 140, 170, 200, 230}));
    EXPECT_FLOAT_EQ(x(rig.viewMan->getSelection()), 230.0f) << "the last copy is selected";
    EXPECT_EQ(rig.viewMan->getFocusControl(), rig.viewMan->getSelection());
    // The array command adds its copies without recording an undo step.
    EXPECT_EQ(rig.viewMan->getUndoHistory().getStepCount(), 0);

    // Below three there is nothing to add; without a prototype nothing either.
    CommandRig small;
    AM_ViewControl* first = small.add(0, 0, 10, 10, "first");
    AM_ViewControl* second = small.add(10, 0, 10, 10, "second");
    second->setPrototype(first);
    small.viewMan->selectControl(second, true);
    // Two are already there, so a count of two leaves none to add.
    small.root()->setCloneCount(2);
    small.run("xarr");
    small.viewMan->selectControl(nullptr, false);
    small.viewMan->selectControl(first, true);
    // The count is raised again so that the missing prototype is the only reason left for adding
    // nothing.
    small.root()->setCloneCount(8);
    small.run("xarr");
    int children = 0;
    for (AM_Tree* node = small.main->getFirstChild(); node; node = node->getNextSibling()) {
        ++children;
    }
    EXPECT_EQ(children, 2);
}

TEST(ViewManCommands, ControlHeldPresetStepsQueueAHundredAndUnknownCodesDoNothing)
{
    CommandRig rig;
    const float blank[2] = {390, 290};
    rig.run("nepr"); // no preset list: nothing to step, nothing queued
    EXPECT_EQ(rig.viewMan->getPendingPresetSteps(), 0);
    // Commands carry no modifier keys, so a click on an empty spot with Control held is what the
    // view manager goes by in the later commands.
    rig.viewMan->mouseDown(blank, AM_InputModifier::CONTROL);
    rig.viewMan->mouseUp(blank);
    rig.run("nepr", "NoSuchList");
    EXPECT_EQ(rig.viewMan->getPendingPresetSteps(), 100);
    rig.run("pvpr");
    // The new request replaces the waiting one: adding -100 to 100 would have given 0.
    EXPECT_EQ(rig.viewMan->getPendingPresetSteps(), -100);
    // Each idle uses up one waiting step, even when there is no list to step through, so the count
    // cannot get stuck.
    for (int i = 0; i < 100; ++i) {
        rig.viewMan->idle();
    }
    EXPECT_EQ(rig.viewMan->getPendingPresetSteps(), 0);

    // Unknown codes, code 0 and the table's "submit" leave everything alone;
    // the preset-list commands find no list and do nothing.
    AM_ViewControl* a = rig.add(0, 0, 10, 10, "a");
    AM_ViewControl* b = rig.add(50, 0, 10, 10, "b");
    // Two controls are selected so that an align or transform run by mistake would show as a move
    // of b or as an undo step.
    rig.viewMan->selectControl(a, true);
    rig.viewMan->selectControl(b, true);
    for (int32_t code : {0, AM_ViewMan::commandCode("zzzz"), AM_ViewMan::commandCode("_pst"),
                         AM_ViewMan::commandCode("tgsj"), AM_ViewMan::commandCode("tgef"),
                         AM_ViewMan::commandCode("tgti"), AM_ViewMan::commandCode("mmCC"),
                         AM_ViewMan::commandCode("_dir")}) {
        rig.viewMan->executeCommand(code, nullptr);
    }
    EXPECT_FLOAT_EQ(x(b), 50.0f);
    EXPECT_EQ(rig.viewMan->getUndoHistory().getStepCount(), 0);
}

TEST(ViewManCommands, TheEditedScriptsThemeIsItsUserFileOrItsSkinFolder)
{
    CommandRig rig;
    AM_HeadlessViewMan& vm = *rig.viewMan;
    vm.addTheme("/skins/classic/Drumkrake.txt", "Classic", 0, false);
    vm.addTheme("/user/Themes/Mine.txt", "Mine", 1, false);
    struct Case {
        const char* edited;
        const char* theme; // null: none
    };
    // A theme added with kind 0 matches any script in its folder, so Other.txt finds Classic. One
    // added with kind 1 matches its own file only: Yours.txt lies beside Mine.txt and still finds
    // nothing.
    for (const Case& c : {Case{"/skins/classic/Other.txt", "Classic"}, Case{"/user/Themes/Mine.txt", "Mine"},
                          Case{"/user/Themes/Yours.txt", nullptr}, Case{"", nullptr}}) {
        SCOPED_TRACE(c.edited);
        vm.setEditedScriptPath(c.edited);
        const AM_ThemeRecord* found = vm.findThemeOfEditedScript();
        EXPECT_EQ(found ? found->name : std::string("<none>"), c.theme ? c.theme : "<none>");
    }
}

// The preset commands reach the list: a step at once, with Control a hundred
// more over the next idles, and the list's view settings.
TEST(ViewManCommands, PresetCommandsReachThePresetList)
{
    AM_ViewManPresetRig rig(kSkin);
    for (const char* name : {"Alpha", "b", "gamma"}) {
        ASSERT_TRUE(rig.savePreset(name, 1.0f)) << name;
    }
    // As in the other rig, the type must be known before open reads the script.
    rig.editor.make().registerTestType("TestPane", &AM_TestPane::create, 400, 300);
    AM_HeadlessViewMan& vm = rig.editor.open(400, 300);
    const auto run = [&vm](const char (&code)[5]) { vm.executeCommand(AM_ViewMan::commandCode(code), nullptr); };
    // Counted only after opening, so a load made while the editor opens does not disturb the sums
    // below.
    const size_t before = rig.loads();
    run("nepr");
    EXPECT_EQ(rig.loads(), before + 1);
    EXPECT_EQ(vm.getPendingPresetSteps(), 0);
    const float blank[2] = {390, 290};
    vm.mouseDown(blank, AM_InputModifier::CONTROL);
    vm.mouseUp(blank);
    run("pvpr");
    // The first step is made at once even with Control held; the other hundred wait for the idles.
    EXPECT_EQ(rig.loads(), before + 2);
    for (int i = 0; i < 100; ++i) {
        vm.idle();
    }
    // One plain step, one at once with Control and a hundred from the idles: 1 + 1 + 100 = 102.
    // There are only three presets, so stepping back does not stop at the end of the list.
    EXPECT_EQ(rig.loads(), before + 102);
    // One idle more shows that the queue is empty and does not run on.
    vm.idle();
    EXPECT_EQ(rig.loads(), before + 102);

    ModulePresetList& list = *rig.list;
    run("tgsj");
    EXPECT_TRUE(list.settings.showJunk.value);
    EXPECT_EQ(rig.presetEditor.getPreference("PresetBrowser", "ShowJunk"), "YES");
    // The starting value is read and not assumed, since the command only flips it.
    const bool tags = list.settings.showTagsInPresetInfo.value;
    run("tgti");
    EXPECT_NE(list.settings.showTagsInPresetInfo.value, tags);
    // Set to true first, so that the flip has a known result.
    list.setSetting(list.settings.showEmptyFolders, true);
    run("tgef");
    EXPECT_FALSE(list.settings.showEmptyFolders.value);
}

// A stand-in opener records its arguments, so no test starts the desktop's.
class ViewManLinks : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = AM_Test::makeTempDir("opener");
        record = dir + "/record.txt";
        const std::string script = dir + "/xdg-open";
        AM_Test::writeFile(script, "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"[$a]\"; done; } > '" + record
                                       + ".tmp' && mv '" + record + ".tmp' '" + record + "'\n");
        ::chmod(script.c_str(), 0755);
        setDesktopOpenerPath(script);
    }
    void TearDown() override { setDesktopOpenerPath(kDefaultDesktopOpenerPath); }
    // The opener runs as a process of its own, so its record is awaited for up to 3000 * 10 ms =
    // 30 seconds. The record is removed after reading, so that the next call cannot take an old
    // one for new.
    std::string takeRecord()
    {
        for (int i = 0; i < 3000 && !boost::filesystem::exists(record); ++i) {
            ::usleep(10000);
        }
        const std::string text = AM_Test::readFile(record);
        boost::filesystem::remove(record);
        return text;
    }
    std::string dir;
    std::string record;
};

TEST_F(ViewManLinks, OnlyWebAddressesAndFoldersReachTheOpenerAsItsOneArgument)
{
    CommandRig rig;
    rig.run("_web", "https://example.org");
    EXPECT_EQ(takeRecord(), "1\n[https://example.org]\n");
    // Without a text the link command opens the product's home page.
    rig.run("_lnk");
    EXPECT_EQ(takeRecord(), std::string("1\n[") + rig.viewMan->getProductInfo().homePage + "]\n");
    rig.run("_dir", dir.c_str());
    EXPECT_EQ(takeRecord(), "1\n[" + dir + "]\n");

    AM_LogCapture log;
    // Other schemes, an option-like text, an address without a host and one with a space must all
    // be turned down before any process starts.
    for (const char* refused : {"file:///x", "-x", "javascript:", "https://", "http://a b", "mailto:a@b"}) {
        SCOPED_TRACE(refused);
        rig.run("_lnk", refused);
        EXPECT_NE(log.take().find("Link not opened"), std::string::npos);
    }
    rig.run("_dir", (dir + "/record.txt.none").c_str());
    EXPECT_NE(log.take().find("Folder not opened"), std::string::npos);
    // The last takeRecord removed the file, so a record here could only come from a refused link
    // or folder.
    EXPECT_FALSE(boost::filesystem::exists(record)) << "nothing refused was started";

    // A permitted link with no program behind the path: the failed start is logged and the command
    // returns normally.
    setDesktopOpenerPath(dir + "/missing-opener");
    rig.run("_web", "http://example.org/");
    EXPECT_NE(log.take().find("did not start"), std::string::npos);
}

TEST(ViewManUndo, UndoneStepsGoWithANewStepAndTheRedoButtonGoesDark)
{
    CommandRig rig;
    AM_HeadlessViewMan& vm = *rig.viewMan;
    // Nothing else ties this graphic to the button added below, so the names "RedoHighlight" and
    // "RedoButton" must stay as they are.
    auto* highlight = new AM_TestShape(&vm, 0, "RedoHighlight");
    vm.addGraphic(highlight);
    AM_ViewControl* redoButton = rig.add(300, 0, 20, 20, "RedoButton");
    AM_ViewControl* a = rig.add(0, 0, 10, 10, "a");
    AM_ViewControl* b = rig.add(50, 0, 10, 10, "b");
    vm.selectControl(a, true);
    vm.selectControl(b, true);
    const int32_t step[4] = {1, 0, 100, 100};
    rig.root()->setTransform(step);
    for (int i = 0; i < 11; ++i) {
        rig.run("xfrm");
    }
    // Eleven moves were made but the history keeps ten, so the oldest can no longer be undone.
    EXPECT_EQ(vm.getUndoHistory().getStepCount(), 10);
    rig.run("undo");
    // Eleven moves of 1 put a at 11, and one undo brings it to 10. Redo and undo then end at 10
    // again, and the new move gives the 11 checked last.
    EXPECT_FLOAT_EQ(x(a), 10.0f);
    EXPECT_EQ(redoButton->getGraphic(0), highlight);
    rig.run("redo");
    rig.run("undo");
    rig.run("xfrm"); // a new step: the undone one is gone
    EXPECT_FALSE(vm.getUndoHistory().canRedo());
    EXPECT_EQ(redoButton->getGraphic(0), nullptr);
    EXPECT_FLOAT_EQ(x(a), 11.0f);
}

// Records on a control that goes, and on the controls a rebuilt tree (a theme
// switch) replaces, are dropped: undo afterwards reaches nothing freed (ASan).
TEST(ViewManUndo, StepsOnControlsThatGoAreDropped)
{
    CommandRig rig;
    AM_HeadlessViewMan& vm = *rig.viewMan;
    AM_ViewControl* kept = rig.add(0, 0, 10, 10, "kept");
    AM_ViewControl* gone = rig.add(50, 0, 10, 10, "gone");
    const int32_t step[4] = {5, 0, 100, 100};
    rig.root()->setTransform(step);
    vm.selectControl(kept, true);
    rig.run("xfrm");
    // The selection is cleared between the two moves so that each step names one control only;
    // otherwise both steps would refer to the control that goes.
    vm.selectControl(nullptr, false);
    vm.selectControl(gone, true);
    rig.run("xfrm");
    vm.selectControl(nullptr, false);
    ASSERT_EQ(vm.getUndoHistory().getStepCount(), 2);
    // An open step that names it goes too.
    gone->recordUndo("move", 1, false, false);
    // Recorded but never closed, so this step is still pending and not yet counted in the history.
    ASSERT_NE(vm.getUndoHistory().getPendingStep(), nullptr);

    gone->setDisposed(true, false);
    delete gone; // announces itself: message 38
    EXPECT_EQ(vm.getUndoHistory().getStepCount(), 1);
    EXPECT_EQ(vm.getUndoHistory().getPendingStep(), nullptr);
    // The first undo takes back the move of kept, and the second finds an empty history and must
    // do nothing.
    rig.run("undo");
    rig.run("undo");
    EXPECT_FLOAT_EQ(x(kept), 0.0f);

    vm.selectControl(kept, true);
    rig.run("xfrm");
    // Rebuilding the tree replaces its controls, so the step on kept has to go with them. From
    // here on the pointers kept and main must not be used.
    vm.createRootView();
    EXPECT_EQ(vm.getUndoHistory().getStepCount(), 0);
    rig.run("undo");
    rig.run("redo");
}

// A deleted control whose step falls off the history is destroyed by its
// record; its announcement must not walk the steps being deleted (ASan).
TEST(ViewManUndo, ADeleteStepFallingOffDestroysItsControlOnce)
{
    CommandRig rig;
    AM_HeadlessViewMan& vm = *rig.viewMan;
    AM_ViewControl* doomed = rig.add(0, 0, 10, 10, "doomed");
    AM_ViewControl* mover = rig.add(50, 0, 10, 10, "mover");
    doomed->deleteControl();
    // Closes the delete as a step of its own; left open, it could be joined by the moves that
    // follow and would not fall off alone.
    vm.closeUndoStep();
    // The control is out of the tree but not destroyed: the undo record holds it so that the
    // delete can be taken back.
    ASSERT_EQ(AM_GuiObject::findChildByName(vm.getFirstTopControl(), "doomed"), nullptr);
    const int32_t step[4] = {1, 0, 100, 100};
    rig.root()->setTransform(step);
    vm.selectControl(mover, true);
    // The delete and ten moves make eleven steps, one more than the history keeps, so the last
    // move pushes the delete out and its control is destroyed.
    for (int i = 0; i < 10; ++i) {
        rig.run("xfrm");
    }
    EXPECT_EQ(vm.getUndoHistory().getStepCount(), 10);
    for (int i = 0; i < 10; ++i) {
        rig.run("undo");
    }
    // Ten moves of 1 took mover from 50 to 60, and ten undos bring it back, so the remaining steps
    // survived the loss of the oldest.
    EXPECT_FLOAT_EQ(x(mover), 50.0f);
}
