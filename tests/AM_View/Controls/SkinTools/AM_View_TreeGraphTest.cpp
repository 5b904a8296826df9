// The tree graph inside the headless view manager (skin editor on): the
// listed root is the view manager's (the edit root until a press in the
// edited view names the pressed control's parent), rows with parameter
// names and thumbnails, selection through the editor and its inspector,
// reordering by drops, going up, and controls deleted in the layout editor
// while listed or dragged.

#include "AM_View/Controls/SkinTools/AM_View_TreeGraph.h"

#include "AM_View/Controls/SkinTools/AM_View_NodeView.h"
#include "AM_View/Controls/Editors/AM_EditMenus.h"
#include "AM_View/support/AM_HeadlessViewMan.h"
#include "AM_View/support/AM_RecordingContext.h"
#include "AudioModulesFrame/AM_ParamDef.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr char kSkin[] = "CONTROL type='Pane' name='Main' bounds='0 0 520 300'\n"
                         "CONTROL type='Pane' name='Box' bounds='10 10 250 150' parent='Main'\n"
                         "CONTROL type='Knob' name='Gain' bounds='20 20 1 40' parent='Box'\n"
                         "CONTROL type='Knob' name='Pan' bounds='60 20 40 40' parent='Box'\n"
                         "CONTROL type='Knob' name='Ghost' bounds='110 20 40 40' parent='Box'\n"
                         "CONTROL type='Knob' name='Tone' bounds='160 20 40 40' parent='Box'\n"
                         "PARAMETER control='Pan' port='Knob Value' module='VCF1' parameter='Cut'\n"
                         "CONTROL type='TreeGraph' name='*i*TreeView' bounds='300 0 200 264' parent='Main'\n"
                         "CONTROL type='EditMenus' name='*i*CtrlName' bounds='300 270 64 12' parent='Main'\n";

float rowY(int32_t row, float within = 0.5f)
{
    return AM_NodeRows::HEADER_HEIGHT + AM_NodeRows::ROW_HEIGHT * (static_cast<float>(row) + within);
}

struct TreeRig {
    TreeRig()
    {
        editor.engine.addParameter("VCF1", "Cut", "Cutoff", AM_ParamTypeReal, 0.0f, 1.0f, 0.5f);
        editor.skinEditor = true;
        editor.writeScript(kSkin);
        viewMan = &editor.open(520, 300);
        tree = find<AM_View_TreeGraph>("*i*TreeView");
        box = find<AM_ViewControl>("Box");
        find<AM_ViewControl>("Ghost")->setVisible(false, AM_ViewControl::ALL_LAYERS, false);
    }
    template <typename Control>
    Control* find(const char* name)
    {
        return dynamic_cast<Control*>(AM_GuiObject::findChildByName(viewMan->getFirstTopControl(), name));
    }
    /// The listed root becomes Box, as a press on one of its knobs makes it.
    void pressInSkin(const char* name)
    {
        const float* b = find<AM_ViewControl>(name)->getBounds();
        const float at[2] = {b[0] + b[2] / 2, b[1] + b[3] / 2};
        viewMan->mouseDown(at, 0);
        viewMan->mouseUp(at);
    }
    bool press(float dx, float y, int32_t modifiers = 0)
    {
        const float at[2] = {tree->getBounds()[0] + dx, tree->getBounds()[1] + y};
        return tree->mouseDown(at, modifiers);
    }
    void drag(float y)
    {
        const float at[2] = {tree->getBounds()[0] + 100, tree->getBounds()[1] + y};
        tree->mouseDrag(at);
    }
    void release(float y)
    {
        const float at[2] = {tree->getBounds()[0] + 100, tree->getBounds()[1] + y};
        tree->mouseUp(at);
    }
    std::vector<std::string> childNames(AM_ViewControl* parent) const
    {
        std::vector<std::string> names;
        for (AM_Tree* child = parent->getFirstChild(); child; child = child->getNextSibling()) {
            names.emplace_back(static_cast<AM_GuiObject*>(child)->getName());
        }
        return names;
    }
    /// The control names the draw shows, in row order.
    std::vector<std::string> drawnNames()
    {
        AM_RecordingContext drawn;
        tree->draw(drawn);
        std::vector<std::string> names;
        for (const auto& text : drawn.texts) {
            if (find<AM_ViewControl>(text.text.c_str())) {
                names.push_back(text.text);
            }
        }
        return names;
    }

    AM_HeadlessEditor editor;
    AM_HeadlessViewMan* viewMan = nullptr;
    AM_View_TreeGraph* tree = nullptr;
    AM_ViewControl* box = nullptr;
};

} // namespace

TEST(TreeGraph, ListsTheEditRootUntilAPressInTheSkinNamesTheParent)
{
    TreeRig rig;
    ASSERT_NE(rig.tree, nullptr);
    ASSERT_EQ(rig.viewMan->getTreeViewTarget(), nullptr);
    AM_ViewControl* editRoot = rig.viewMan->getEditRootControl();
    ASSERT_NE(editRoot, nullptr);
    std::vector<std::string> expected;
    for (AM_Tree* child = editRoot->getFirstChild(); child; child = child->getNextSibling()) {
        if (auto* control = dynamic_cast<AM_ViewControl*>(child); control->isShown(false)) {
            expected.emplace_back(control->getName());
        }
    }
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(rig.drawnNames(), expected) << "no root yet: the edit root's children";

    rig.viewMan->setEditMode(true);
    rig.pressInSkin("Pan");
    EXPECT_EQ(rig.viewMan->getTreeViewTarget(), rig.box);
    EXPECT_EQ(rig.drawnNames(), (std::vector<std::string>{"Gain", "Pan", "Tone"})) << "Ghost is not shown";
}

TEST(TreeGraph, RowsShowTheParameterAboveTheNameAndAThumbnailInTheParent)
{
    TreeRig rig;
    rig.viewMan->setTreeViewTarget(rig.box);
    AM_RecordingContext drawn;
    rig.tree->draw(drawn);

    // Row 1 is Pan, bound to "Cutoff": that name at the top, 3 below the
    // content's top, then its own name, vertically centred, in the smaller size.
    auto cutoff = std::find_if(drawn.texts.begin(), drawn.texts.end(), [](const auto& t) { return t.text == "Cutoff"; });
    ASSERT_NE(cutoff, drawn.texts.end());
    ASSERT_NE(cutoff + 1, drawn.texts.end());
    EXPECT_FALSE(cutoff->centred);
    EXPECT_FLOAT_EQ(cutoff->box.y, rig.tree->getBounds()[1] + rowY(1, 0.0f) + 1 + 3);
    EXPECT_EQ((cutoff + 1)->text, "Pan");
    EXPECT_TRUE((cutoff + 1)->centred);
    EXPECT_NE(std::find(drawn.fontSizes.begin(), drawn.fontSizes.end(), AM_View_TreeGraph::SMALL_FONT_SIZE),
              drawn.fontSizes.end());

    // Row 0 is Gain, one pixel wide: the parent's outline in black, the
    // control's, at least 2 wide, in white.
    std::vector<AM_FixedAdvanceContext::FillCall> strokes;
    for (const auto& fill : drawn.fills) {
        if (fill.stroked) {
            strokes.push_back(fill);
        }
    }
    ASSERT_GE(strokes.size(), 2u);
    const float s = (38.0f - 4.0f) / 150.0f;
    EXPECT_EQ(strokes[0].rgba, 0x000000FFu);
    EXPECT_FLOAT_EQ(strokes[0].rect.width, std::floor(250.0f * s));
    EXPECT_FLOAT_EQ(strokes[0].rect.height, std::floor(150.0f * s));
    EXPECT_EQ(strokes[1].rgba, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(strokes[1].rect.width, 2.0f);
    EXPECT_FLOAT_EQ(strokes[1].rect.height, std::floor(40.0f * s));
    EXPECT_FLOAT_EQ(strokes[1].rect.x - strokes[0].rect.x, std::floor(20.0f * s));
}

TEST(TreeGraph, APressSelectsForTheEditorAndADropReordersSiblings)
{
    TreeRig rig;
    rig.viewMan->setTreeViewTarget(rig.box); // rows Gain Pan Tone
    auto* tone = rig.find<AM_ViewControl>("Tone");
    auto* pan = rig.find<AM_ViewControl>("Pan");
    EXPECT_TRUE(rig.press(100, rowY(1)));
    EXPECT_TRUE(rig.press(100, rowY(2)));
    EXPECT_TRUE(tone->isSelected());
    EXPECT_FALSE(pan->isSelected()) << "a plain press clears the selection first";
    EXPECT_EQ(rig.viewMan->getSelection(), tone);
    auto* nameRow = rig.find<AM_View_EditMenus>("*i*CtrlName");
    ASSERT_NE(nameRow, nullptr);
    EXPECT_STREQ(nameRow->getText(), "Tone") << "the inspector shows it";
    EXPECT_EQ(rig.tree->getDragControl(), tone);

    const struct {
        int32_t from;
        int32_t to;
        float within;
        std::vector<std::string> order;
    } moves[] = {
        {2, 0, 0.25f, {"Tone", "Gain", "Pan", "Ghost"}}, // upper half: before
        {1, 2, 0.75f, {"Tone", "Pan", "Gain", "Ghost"}}, // lower half: after
        {1, 1, 0.75f, {"Tone", "Pan", "Gain", "Ghost"}}, // onto itself: nothing
    };
    for (const auto& move : moves) {
        SCOPED_TRACE(move.from);
        rig.press(100, rowY(move.from)); // selects, then the next press drags
        rig.release(rowY(move.from));
        rig.press(100, rowY(move.from));
        rig.drag(rowY(move.to, move.within));
        rig.release(rowY(move.to, move.within));
        EXPECT_EQ(rig.childNames(rig.box), move.order);
    }

    // Shift on a selected row removes it; the eye hides a control from the editor.
    ASSERT_TRUE(pan->isSelected());
    rig.press(100, rowY(1), AM_InputModifier::SHIFT);
    EXPECT_FALSE(pan->isSelected());
    rig.press(10, rowY(0));
    rig.drag(rowY(1));
    rig.release(rowY(1));
    EXPECT_TRUE(tone->getState() & AM_ViewControl::STATE_EDIT_HIDDEN);
    EXPECT_TRUE(pan->getState() & AM_ViewControl::STATE_EDIT_HIDDEN);

    // A press on the strip goes one level up.
    EXPECT_FALSE(rig.press(150, 10));
    EXPECT_EQ(rig.viewMan->getTreeViewTarget(), rig.box->getParent());
}

TEST(TreeGraph, ControlsDeletedInTheLayoutEditorLeaveAUsableList)
{
    {
        TreeRig rig;
        rig.viewMan->setTreeViewTarget(rig.box);
        rig.press(100, rowY(2));
        rig.press(100, rowY(2)); // Tone is dragged
        auto* tone = rig.find<AM_ViewControl>("Tone");
        ASSERT_EQ(rig.tree->getDragControl(), tone);
        tone->deleteControl();
        rig.viewMan->closeUndoStep();
        rig.viewMan->clearUndoHistory(); // the deleted control is destroyed
        EXPECT_EQ(rig.tree->getDragControl(), nullptr);
        rig.drag(rowY(0, 0.25f));
        rig.release(rowY(0, 0.25f));
        EXPECT_EQ(rig.childNames(rig.box), (std::vector<std::string>{"Gain", "Pan", "Ghost"}));
    }
    {
        TreeRig rig;
        rig.viewMan->setTreeViewTarget(rig.box);
        rig.press(100, rowY(0));
        rig.box->deleteControl();
        rig.viewMan->closeUndoStep();
        rig.viewMan->clearUndoHistory();
        EXPECT_EQ(rig.viewMan->getTreeViewTarget(), nullptr);
        EXPECT_EQ(rig.tree->getListedRoot(), rig.viewMan->getEditRootControl());
        EXPECT_FALSE(rig.drawnNames().empty());
        rig.press(100, rowY(0));
        rig.release(rowY(0));
    }
}
