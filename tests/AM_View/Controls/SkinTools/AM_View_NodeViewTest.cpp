// The node view inside the headless view manager, listing a stack graphic's
// layer tree: rows, zones and scrolling, drops before, after and into a
// row, painting selection and hiding over the rows passed, and renames
// through the view's own buffer that survive neither a cancel, edit mode,
// nor a stack replaced or released while the dialog is open.

#include "AM_View/Controls/SkinTools/AM_View_NodeView.h"

#include "AM_View/Graphics/AM_View_StackGraphic.h"
#include "AM_View/support/AM_HeadlessViewMan.h"
#include "AM_View/support/AM_RecordingContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

constexpr char kSkin[] = "GRAPHIC name='Dot' path='1' type='circ'\n"
                         "CONTROL type='Pane' name='Main' bounds='0 0 400 300'\n"
                         "CONTROL type='NodeView' name='Layers' bounds='0 0 240 240' parent='Main'\n";

/// Root(A(a1, A2(A3(a31))), B, C, D, F()): listed (all open) A a1 A2 A3 a31
/// B C D F, A3 a folder with a child at depth 2.
struct Layer {
    const char* kind;
    const char* value;
    const char* parent;
    const char* name;
};
constexpr Layer kLayers[] = {
    {"Folder", "Root", nullptr, nullptr}, {"Folder", "A", "Root", nullptr}, {"Image", "Dot", "A", "a1"},
    {"Folder", "A2", "A", nullptr},       {"Folder", "A3", "A2", nullptr},  {"Image", "Dot", "A3", "a31"},
    {"Image", "Dot", "Root", "B"},        {"Image", "Dot", "Root", "C"},    {"Image", "Dot", "Root", "D"},
    {"Folder", "F", "Root", nullptr},
};

/// Pointer y inside row r: its upper quarter (0.25) or lower (0.75).
float rowY(int32_t row, float within = 0.5f)
{
    return AM_NodeRows::HEADER_HEIGHT + AM_NodeRows::ROW_HEIGHT * (static_cast<float>(row) + within);
}

/// The tree as text: Root(A(a1,A2(A3(a31))),B,C,D,F()).
std::string shape(const AM_View_StackElement* node)
{
    std::string text = node->getName();
    if (node->isFolder()) {
        text += "(";
        for (int32_t i = 0; i < node->getNumChildren(); ++i) {
            text += (i ? "," : "") + shape(node->getChild(i));
        }
        text += ")";
    }
    return text;
}

struct NodeRig {
    NodeRig()
    {
        editor.skinEditor = true;
        editor.writeScript(kSkin);
        viewMan = &editor.open(400, 300);
        view = dynamic_cast<AM_View_NodeView*>(AM_GuiObject::findChildByName(viewMan->getFirstTopControl(), "Layers"));
        // The layer list is one of the editor's panes, not part of the edited skin.
        view->setState(view->getState() & ~AM_ViewControl::STATE_EDIT);
        stack = makeStack("Glow");
        view->setRoot(stack->getRootLayer());
    }
    /// A stack of the layers above, heard by the view (its release among them).
    std::unique_ptr<AM_View_StackGraphic> makeStack(const char* name)
    {
        auto made = std::make_unique<AM_View_StackGraphic>(viewMan, 0);
        made->setName(name);
        made->setHost(view->getHost());
        made->readScriptProperty("width", 0, "64");
        made->readScriptProperty("height", 0, "64");
        int32_t id = 1;
        for (const Layer& layer : kLayers) {
            made->readScriptProperty(layer.kind, id, layer.value);
            if (layer.parent) {
                made->readScriptProperty("Parent", id, layer.parent);
            }
            if (layer.name) {
                made->readScriptProperty("Name", id, layer.name);
            }
            ++id;
        }
        return made;
    }
    AM_View_StackElement* layer(const char* name) { return stack->getRootLayer()->findByName(name); }
    void press(float x, float y, int32_t modifiers = 0)
    {
        const float at[2] = {x, y};
        view->mouseDown(at, modifiers);
    }
    void drag(float x, float y)
    {
        const float at[2] = {x, y};
        view->mouseDrag(at);
    }
    void release(float x, float y)
    {
        const float at[2] = {x, y};
        view->mouseUp(at);
    }
    void doubleClick(float x, float y)
    {
        const float at[2] = {x, y};
        view->doubleClick(at, 0);
    }
    std::string rootShape() { return shape(stack->getRootLayer()); }

    AM_HeadlessEditor editor;
    AM_HeadlessViewMan* viewMan = nullptr;
    AM_View_NodeView* view = nullptr;
    std::unique_ptr<AM_View_StackGraphic> stack;
};

} // namespace

TEST(NodeView, RowsZonesAndTheLastPartlyDrawnRow)
{
    NodeRig rig;
    ASSERT_NE(rig.view, nullptr) << "the registry makes the type";
    ASSERT_EQ(rig.rootShape(), "Root(A(a1,A2(A3(a31))),B,C,D,F())");
    AM_RecordingContext drawn;
    rig.view->draw(drawn);
    std::vector<std::string> texts = drawn.drawnTexts();
    EXPECT_EQ(texts, (std::vector<std::string>{"A", "> 2", "a1", "A2", "> 1", "A3", "> 1", "a31", "Root"}))
        << "a 240-high view shows 5 rows under the root's name";

    // 215 below the top lies in row 4, which the pointer still counts.
    rig.press(100, 215);
    EXPECT_TRUE(rig.layer("a31")->isSelected());

    // A3, a folder with a child at depth 2, in row 3.
    AM_View_StackElement* a3 = rig.layer("A3");
    rig.press(113, rowY(3));
    EXPECT_NE(a3->getFolderFlag(), 0) << "dx 113 is the disclosure zone: closed";
    EXPECT_FALSE(a3->isSelected());
    rig.press(113, rowY(3));
    EXPECT_EQ(a3->getFolderFlag(), 0) << "and open again";
    rig.press(114, rowY(3));
    EXPECT_TRUE(a3->isSelected()) << "dx 114 selects";
    rig.press(39, rowY(3));
    EXPECT_TRUE(a3->isHidden()) << "dx 39 is the eye";
    rig.press(40, rowY(3));
    EXPECT_TRUE(a3->isHidden()) << "dx 40 is past the eye";
    EXPECT_NE(a3->getFolderFlag(), 0);

    // The enter zone lists a folder's children; the header's square goes back up.
    rig.press(235, rowY(0));
    EXPECT_EQ(rig.view->getRoot(), rig.layer("A"));
    AM_RecordingContext inside;
    rig.view->draw(inside);
    texts = inside.drawnTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "up"), texts.end());
    rig.press(10, 10);
    EXPECT_EQ(rig.view->getRoot(), rig.stack->getRootLayer());
}

TEST(NodeView, DropsGoBeforeAfterOrIntoTheRowAndNeverBelowThemselves)
{
    // With A closed the rows are A B C D F.
    const struct {
        const char* moved;
        int32_t toRow;
        float within;
        bool openA;
        const char* after;
    } cases[] = {
        {"B", 3, 0.25f, false, "Root(A(a1,A2(A3(a31))),C,B,D,F())"},
        {"B", 3, 0.75f, false, "Root(A(a1,A2(A3(a31))),C,D,B,F())"},
        {"B", 4, 0.75f, false, "Root(A(a1,A2(A3(a31))),C,D,F(B))"},
        {"B", 4, 0.25f, false, "Root(A(a1,A2(A3(a31))),C,D,B,F())"},
        {"B", 0, 0.75f, false, "Root(A(B,a1,A2(A3(a31))),C,D,F())"},
        {"B", 1, 0.75f, false, "Root(A(a1,A2(A3(a31))),B,C,D,F())"},
        {"A", 3, 0.75f, true, "Root(A(a1,A2(A3(a31))),B,C,D,F())"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.moved) + " to row " + std::to_string(c.toRow) + " at " + std::to_string(c.within));
        NodeRig rig;
        if (!c.openA) {
            rig.layer("A")->setFolderFlag(1);
        }
        int32_t from = 0;
        for (int32_t total = 0; rig.view->findVisibleNode(from, total).node != rig.layer(c.moved); ++from) {
        }
        rig.press(100, rowY(from));
        ASSERT_EQ(rig.view->getMode(), AM_NodeRows::MOVE);
        rig.drag(100, rowY(c.toRow, c.within));
        rig.release(100, rowY(c.toRow, c.within));
        EXPECT_EQ(rig.rootShape(), c.after);
        EXPECT_EQ(rig.view->getMode(), AM_NodeRows::HIDE);
    }
}

TEST(NodeView, ShiftAndTheEyePaintTheirStateOverTheRowsPassed)
{
    NodeRig rig;
    rig.layer("A")->setFolderFlag(1); // rows A B C D F
    auto selected = [&rig] {
        std::string text;
        for (const char* name : {"A", "B", "C", "D", "F"}) {
            text += rig.layer(name)->isSelected() ? name : "-";
        }
        return text;
    };
    rig.press(100, rowY(1), AM_InputModifier::SHIFT);
    rig.drag(100, rowY(2));
    rig.drag(100, rowY(3));
    rig.release(100, rowY(3));
    EXPECT_EQ(selected(), "-BCD-");
    rig.press(100, rowY(2), AM_InputModifier::SHIFT);
    rig.drag(100, rowY(3));
    rig.release(100, rowY(3));
    EXPECT_EQ(selected(), "-B---") << "a Shift-press on a selected row removes the rows passed";

    rig.press(10, rowY(0));
    for (int32_t row = 1; row < 5; ++row) {
        rig.drag(10, rowY(row));
    }
    rig.release(10, rowY(4));
    for (const char* name : {"A", "B", "C", "D", "F"}) {
        EXPECT_TRUE(rig.layer(name)->isHidden()) << name;
    }
}

TEST(NodeView, ScrollingIsHeldToTheListAndReleasesOutsideTheRowsScroll)
{
    NodeRig rig; // nine rows, five shown
    rig.view->mouseWheel(-10, 0);
    EXPECT_EQ(rig.view->getScroll(), 4) << "pulled back so that the last rows stay filled";
    rig.release(100, 10);
    EXPECT_EQ(rig.view->getScroll(), 3) << "a release over the header scrolls up";
    rig.release(100, 239);
    EXPECT_EQ(rig.view->getScroll(), 4) << "one below the last row scrolls down";
    rig.release(100, 239);
    EXPECT_EQ(rig.view->getScroll(), 4);
    rig.view->mouseWheel(2, 0);
    EXPECT_EQ(rig.view->getScroll(), 2);
}

TEST(NodeView, ARenameAppliesOnlyEnteredTextOutsideEditMode)
{
    const std::string sixtyBytes = [] {
        std::string text;
        for (int i = 0; i < 30; ++i) {
            text += "\xC3\xA9"; // e acute, two bytes
        }
        return text;
    }();
    const std::string fifteen = sixtyBytes.substr(0, 30);
    const struct {
        const char* what;
        std::string answer;
        bool cancel;
        bool editMode;
        std::string name;
    } cases[] = {
        {"entered", "Kicks", false, false, "Kicks"},
        {"60 bytes keep 31, whole characters", sixtyBytes, false, false, fifteen},
        {"a quote is refused", "It's", false, false, "A"},
        {"cancelled", "Kicks", true, false, "A"},
        {"in edit mode", "Kicks", false, true, "A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NodeRig rig;
        // No header test: a double click on the header names row 0, folder A.
        rig.doubleClick(120, 10);
        ASSERT_TRUE(rig.view->isRenamePending());
        ASSERT_TRUE(rig.viewMan->isTextInputPending());
        EXPECT_STREQ(rig.view->getRenameBuffer(), "A");
        if (c.editMode) {
            rig.view->setState(rig.view->getState() | AM_ViewControl::STATE_EDIT);
        }
        if (c.cancel) {
            rig.viewMan->cancelText();
        } else {
            rig.viewMan->typeText(c.answer.c_str());
        }
        EXPECT_EQ(rig.stack->getRootLayer()->getChild(0)->getName(), c.name);
        EXPECT_FALSE(rig.view->isRenamePending());
    }
    NodeRig images;
    images.doubleClick(120, rowY(1)); // a1, an image
    EXPECT_FALSE(images.viewMan->isTextInputPending()) << "only folders are renamed";
}

TEST(NodeView, AStackReplacedOrReleasedWhileTheDialogIsOpenIsNotWritten)
{
    {
        NodeRig rig;
        rig.doubleClick(120, 10);
        std::unique_ptr<AM_View_StackGraphic> other = rig.makeStack("Other");
        rig.view->setRoot(other->getRootLayer());
        rig.stack.reset(); // the old layers are freed
        rig.viewMan->typeText("Kicks");
        EXPECT_EQ(shape(other->getRootLayer()), "Root(A(a1,A2(A3(a31))),B,C,D,F())");
        rig.stack = std::move(other);
    }
    {
        NodeRig rig;
        rig.doubleClick(120, 10);
        rig.stack.reset(); // the stack announces its release
        EXPECT_EQ(rig.view->getRoot(), nullptr);
        rig.viewMan->typeText("Kicks");
        EXPECT_FALSE(rig.view->isRenamePending());
    }
    {
        NodeRig rig;
        rig.press(100, rowY(4)); // a move of a31
        rig.stack.reset();
        rig.drag(100, rowY(2));
        rig.release(100, rowY(2));
        AM_RecordingContext drawn;
        rig.view->draw(drawn);
        EXPECT_TRUE(drawn.drawnTexts().empty()) << "nothing listed, nothing reached";
    }
}
