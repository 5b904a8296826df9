// The root view: grid snapping and drawing, the grid toggle's information
// record, its editor menu and commands, the binding of the editor's value
// controls, its property lines in both modes and the press on itself.

#include "AM_View/Controls/AM_RootView.h"

#include "AM_View/Controls/Editors/AM_EditMenus.h"
#include "AM_View/support/AM_EditorRig.h"
#include "AM_View/support/AM_TestControls.h"
#include "graphics/AM_ShapeTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

using AM_ShapeTest::RecordingContext;

// Puts one root view into the rig's view manager as its top control. The editor is enabled before
// the root is created, and the tests count on starting in edit mode: those that need run mode
// switch it off themselves.
struct Rig : AM_EditorRig {
    AM_RootView* root = nullptr;
    const float point[2] = {10, 10};

    explicit Rig(float width = 400, float height = 300)
    {
        connect();
        viewMan.editorEnabled = true;
        const float rect[4] = {0, 0, width, height};
        root = AM_RootView::create(&viewMan, rect);
        viewMan.addTopControl(root, nullptr);
        root->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
        viewMan.rootView = root;
    }
    bool choose(const char* title)
    {
        // The menu is built anew for every choice, so the entries and check marks match the state
        // the previous command left behind.
        root->buildEditMenu(point, true);
        const int32_t index = viewMan.findMenuEntry(title);
        // Entry indices count from 1 and a missing title gives -1, so a title that is not in the
        // menu answers false without routing anything.
        return index > 0 && viewMan.chooseMenuEntry(index);
    }
    AM_MenuEntry entry(const char* title)
    {
        root->buildEditMenu(point, true);
        // findMenuEntry counts from 1 but the vector from 0, hence the minus 1: the first entry is
        // index 1 and element 0. The title must be in the menu, since -1 would become a huge
        // subscript.
        return viewMan.menuTable()[static_cast<size_t>(viewMan.findMenuEntry(title) - 1)];
    }
};

TEST(RootView, SnapsToTheGridOnlyWithinEightPixelsTowardZero)
{
    struct Case {
        float x;
        bool snaps;
        float offset;
    };
    // The offset is what must be added to reach the line. With a spacing of 20, 27 lies 7 past 20
    // and gets -7, while -7 gets +7 to reach 0. At 8 the distance is no longer below the limit,
    // and 12 is 8 short of 20, so neither snaps.
    const Case cases[] = {{7, true, -7}, {-7, true, 7}, {8, false, 0}, {12, false, 0}, {27, true, -7}, {40, true, 0}};
    Rig rig;
    const float far = 150; // y never snaps: 150 - 140 = 10
    float offset[2] = {99, 99};
    EXPECT_FALSE(rig.root->snapToGrid(offset, offset)); // grid hidden: offset untouched
    EXPECT_FLOAT_EQ(offset[0], 99);
    rig.root->handleMessage(nullptr, AM_ControlMessage::TOGGLE_GRID, 0, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        const float point[2] = {c.x, far};
        float out[2] = {0, 0};
        // One snapping axis is enough for true, as y stays out of reach here. The result has to be
        // read along with the offset: 40 is already on a line and answers true with an offset of
        // 0.
        EXPECT_EQ(rig.root->snapToGrid(point, out), c.snaps);
        EXPECT_FLOAT_EQ(out[0], c.offset);
        EXPECT_FLOAT_EQ(out[1], 0);
    }
}

TEST(RootView, GridLinesByWidthAndHeightWithEveryFourthStronger)
{
    Rig rig(30, 100); // less than twice the spacing of 20 wide: no vertical lines
    rig.root->handleMessage(nullptr, AM_ControlMessage::TOGGLE_GRID, 0, nullptr);
    RecordingContext context;
    rig.root->drawOverlay(context);
    // Height 100 at spacing 20 gives lines at 20.5, 40.5, 60.5 and 80.5; none is drawn on the
    // lower edge itself. The last of these is the fourth, so it alone has the stronger alpha.
    ASSERT_EQ(context.calls.size(), 4u);
    for (size_t i = 0; i < context.calls.size(); ++i) {
        const AM_ShapeTest::Call& line = context.calls[i];
        EXPECT_EQ(line.what, "line");
        EXPECT_FLOAT_EQ(line.points[0].y, 0.5f + 20 * static_cast<float>(i + 1));
        EXPECT_FLOAT_EQ(line.points[0].x, 0.5f);
        EXPECT_FLOAT_EQ(line.points[1].x, 30.5f);
        EXPECT_NEAR(line.colour.alpha, i == 3 ? 0x80 / 255.0f : 0x30 / 255.0f, 1e-6);
    }
    // Outside edit mode neither the grid nor the frame is drawn.
    rig.root->setEditMode(false);
    RecordingContext outside;
    rig.root->drawOverlay(outside);
    rig.root->drawEditOverlay(outside);
    EXPECT_TRUE(outside.calls.empty());
}

TEST(RootView, TheEditFrameFillsAndStrokesTheHalfPixelRectangle)
{
    Rig rig(200, 100);
    RecordingContext context;
    rig.root->drawEditOverlay(context);
    ASSERT_EQ(context.calls.size(), 2u);
    EXPECT_EQ(context.calls[0].what, "fillRect");
    EXPECT_FLOAT_EQ(context.calls[0].rect.x, 0.5f);
    // Starting at 0.5, a width of 199 ends at 199.5. A stroke one pixel wide, centred on that
    // edge, then covers whole pixels and stays inside the 200 of the view.
    EXPECT_FLOAT_EQ(context.calls[0].rect.width, 199);
    EXPECT_NEAR(context.calls[0].colour.red, 0xE0 / 255.0f, 1e-6);
    EXPECT_EQ(context.calls[1].what, "strokeRect");
    EXPECT_FLOAT_EQ(context.calls[1].width, 1.0f);
    EXPECT_NEAR(context.calls[1].colour.alpha, 0x60 / 255.0f, 1e-6);
}

TEST(RootView, TheGridToggleReportsOnThenOffWithTheSpacing)
{
    Rig rig;
    // Fetched once and read after both toggles, so the second toggle has to rewrite the same
    // record in place.
    AM_ViewSlot* record = rig.viewMan.getViewSlot(0);
    rig.root->handleMessage(nullptr, AM_ControlMessage::TOGGLE_GRID, 0, nullptr);
    EXPECT_STREQ(record->name, "Grid ON");
    EXPECT_STREQ(record->text, "pix: 20");
    EXPECT_EQ(record->control, rig.root);
    rig.root->handleMessage(nullptr, AM_ControlMessage::TOGGLE_GRID, 0, nullptr);
    EXPECT_STREQ(record->name, "Grid OFF");
    EXPECT_FALSE(rig.root->isGridShown());
    const std::vector<std::pair<int32_t, int32_t>> posted = {{0, 0}, {0, 0}};
    // Both toggles post the same pair, so a receiver can tell on from off only by the record's
    // text.
    EXPECT_EQ(rig.viewMan.slotValues, posted);
}

TEST(RootView, GridSpacingWhileHiddenChangesWithoutARedraw)
{
    Rig rig;
    const AM_MenuEntry spacing = rig.entry("32px");
    EXPECT_EQ(spacing.tag, 0x20005);
    EXPECT_EQ(rig.entry("20px").flags & (AM_MenuTable::CHECKABLE | AM_MenuTable::CHECKED),
              AM_MenuTable::CHECKABLE | AM_MenuTable::CHECKED);
    // Counted after the menus above were built. The choice below builds another one, so this also
    // requires that building a menu invalidates nothing.
    const int32_t before = rig.viewMan.invalidations;
    ASSERT_TRUE(rig.choose("32px"));
    EXPECT_EQ(rig.root->getGridSpacing(), 32);
    EXPECT_EQ(rig.viewMan.invalidations, before);
    rig.choose("show Grid");
    // Counted again because showing the grid may invalidate by itself; only the change of spacing
    // is measured below.
    const int32_t shown = rig.viewMan.invalidations;
    ASSERT_TRUE(rig.choose("9px"));
    EXPECT_EQ(rig.root->getGridSpacing(), 9);
    EXPECT_GT(rig.viewMan.invalidations, shown);
}

TEST(RootView, MenuCommandsReachTheViewManager)
{
    Rig rig;
    AM_TestKnob* listener = nullptr;
    {
        const float rect[4] = {10, 10, 20, 20};
        listener = static_cast<AM_TestKnob*>(AM_TestKnob::create(&rig.viewMan, rect));
        rig.root->addChildControl(listener, AM_ViewControl::ALL_LAYERS, false);
    }
    EXPECT_EQ(rig.entry("show Grid").tag, 0x10005);
    EXPECT_EQ(rig.entry("back to edit").tag, 0x50005);
    EXPECT_EQ(rig.viewMan.findMenuEntry("save changes"), -1);
    // This has to come first: "save changes" is absent before it and must be found right after it.
    ASSERT_TRUE(rig.choose("back to edit"));
    EXPECT_EQ(rig.viewMan.editingChanges, std::vector<bool>{true});
    ASSERT_TRUE(rig.choose("save changes"));
    EXPECT_EQ(rig.viewMan.guiScriptWrites, 1);
    ASSERT_TRUE(rig.choose("check out"));
    EXPECT_EQ(rig.viewMan.editingChanges, (std::vector<bool>{true, false}));

    ASSERT_TRUE(rig.choose("Param +3"));
    EXPECT_EQ(rig.viewMan.cloneMode, 3);
    EXPECT_EQ(rig.entry("Param +3").flags & AM_MenuTable::CHECKED, AM_MenuTable::CHECKED);
    // The stored mode is the index into the clone mode names, where "next Module" stands at 17.
    ASSERT_TRUE(rig.choose("next Module"));
    EXPECT_EQ(rig.viewMan.cloneMode, 17);

    struct Switch {
        const char* title;
        std::function<bool()> read;
    };
    const Switch switches[] = {
        {"Construction History", [&] { return rig.viewMan.constructionHistory; }},
        {"Live Scale", [&] { return rig.viewMan.liveScale; }},
        {"First Click", [&] { return rig.viewMan.firstClick; }},
    };
    for (const Switch& s : switches) {
        SCOPED_TRACE(s.title);
        // Each switch is compared with its own earlier value, so the test does not depend on which
        // way it starts.
        const bool before = s.read();
        ASSERT_TRUE(rig.choose(s.title));
        EXPECT_NE(s.read(), before);
    }

    // "Undo" runs its key text through message 76 to every object.
    listener->messages.clear();
    ASSERT_TRUE(rig.choose("Undo"));
    EXPECT_EQ(std::count(listener->messages.begin(), listener->messages.end(), 76), 1);
    EXPECT_STREQ(static_cast<const char*>(rig.entry("Undo").data), "@u");
    EXPECT_STREQ(static_cast<const char*>(rig.entry("ColurLab").data), "c");

    // A command of another menu goes to the control base, low bits 5 or not.
    AM_MenuEntry grid{"show Grid", 0, 0x10005, nullptr, 0, nullptr};
    EXPECT_FALSE(rig.root->handleMenuCommand(rig.point, 0, 3, grid));
    EXPECT_FALSE(rig.root->isGridShown());
    // Entry, index and point are the same as in the refused call; the menu tag alone decides who
    // handles the command.
    EXPECT_TRUE(rig.root->handleMenuCommand(rig.point, AM_MenuTable::EDITOR_MENU_TAG, 3, grid));
    EXPECT_TRUE(rig.root->isGridShown());
}

TEST(RootView, MessageSeventyFourBindsTheEditorsValueControls)
{
    Rig rig;
    auto add = [&](const char* name) {
        const float rect[4] = {10, 10, 40, 16};
        auto* control = static_cast<AM_View_EditMenus*>(AM_View_EditMenus::create(&rig.viewMan, rect));
        rig.root->addChildControl(control, AM_ViewControl::ALL_LAYERS, false);
        // The four controls are created alike and differ only in their names, so the names must be
        // set before message 74 binds them.
        control->setName(name);
        control->setEditMode(false);
        return control;
    };
    AM_View_EditMenus* grid = add("*i*GridMenu");
    AM_View_EditMenus* gridSwitch = add("*i*GridSwitch");
    AM_View_EditMenus* clones = add("*i*CloneArray");
    AM_View_EditMenus* width = add("*i*TF_w");
    rig.root->handleMessage(nullptr, 74, 0, &rig.viewMan);
    EXPECT_EQ(grid->getBoundCaption(), "Grid px");
    EXPECT_EQ(grid->getValue(), 20);
    EXPECT_EQ(clones->getValue(), 8);
    EXPECT_EQ(width->getValue(), 100);
    grid->mouseWheel(40, 0);
    // Read from the root and not from the control, which shows that the wheel changed the root's
    // own spacing, from 20 to 32.
    EXPECT_EQ(rig.root->getGridSpacing(), 32);
    clones->mouseWheel(-40, 0);
    EXPECT_EQ(rig.root->getCloneCount(), 2);
    gridSwitch->mouseDown(rig.point, 0);
    EXPECT_TRUE(rig.root->isGridShown());
    int32_t transform[4] = {};
    width->mouseWheel(-500, 0);
    rig.root->getTransform(transform);
    // The wheel moved by -500 from a value of 100, yet the width stops at 25 instead of reaching
    // zero or less. The array started as zeros, so the 25 comes from the root.
    EXPECT_EQ(transform[2], 25);
}

TEST(RootView, ItsPropertyLinesAreWrittenInBothModesOnce)
{
    Rig rig;
    const float rect[4] = {10, 10, 20, 20};
    AM_ViewControl* knob = AM_TestKnob::create(&rig.viewMan, rect);
    rig.root->addChildControl(knob, AM_ViewControl::ALL_LAYERS, false);
    knob->setName("Gamma Knob");
    // The root's port 0 listens to the knob's port 0. In the line expected below these are port
    // 'Gamma' and extport 'value', and the listento name is the one just given to the knob.
    rig.root->setListener(0, knob->getPort(0));
    for (const bool editMode : {true, false}) {
        SCOPED_TRACE(editMode ? "edit mode" : "run mode");
        rig.root->setState(editMode ? rig.root->getState() | AM_ViewControl::STATE_EDIT
                                    : rig.root->getState() & ~AM_ViewControl::STATE_EDIT);
        char* buffer = nullptr;
        size_t size = 0;
        std::FILE* file = open_memstream(&buffer, &size);
        rig.root->handleMessage(nullptr, 40, 0, file);
        // The stream must be closed before buffer and size are read, as open_memstream settles
        // them only on a flush or close. The buffer then belongs to the caller, so it is copied
        // into the string and freed.
        std::fclose(file);
        const std::string text(buffer, size);
        std::free(buffer);
        // The whole text is compared, so a line written twice or an extra one fails as well.
        EXPECT_EQ(text, "\nLISTENER control='root' port='Gamma' listento='Gamma Knob' extport='value'");
    }
    // It has no type name, so it writes no CONTROL line.
    EXPECT_EQ(rig.root->getTypeName(), nullptr);
}

TEST(RootView, APressOnItselfTellsEveryoneAndIsNotTaken)
{
    Rig rig;
    const float rect[4] = {10, 10, 20, 20};
    auto* knob = static_cast<AM_TestKnob*>(AM_TestKnob::create(&rig.viewMan, rect));
    rig.root->addChildControl(knob, AM_ViewControl::ALL_LAYERS, false);
    // False means the press is not taken, yet the message must still have reached the child.
    EXPECT_FALSE(rig.root->mouseDown(rig.point, 0));
    EXPECT_EQ(std::count(knob->messages.begin(), knob->messages.end(), 77), 1);
    EXPECT_EQ(std::string(rig.root->getName()), "root");
    // Masking and comparing with the same value requires all four of these bits; other state bits
    // may be set or clear.
    EXPECT_EQ(rig.root->getState() & 0x4B0000u, 0x4B0000u);
    EXPECT_STREQ(AM_RootView::getCloneModeNames()[17].c_str(), "next Module");
    // An empty name follows the last mode, so index 18 can be read and marks the end of the names.
    EXPECT_TRUE(AM_RootView::getCloneModeNames()[18].empty());
}

} // namespace
