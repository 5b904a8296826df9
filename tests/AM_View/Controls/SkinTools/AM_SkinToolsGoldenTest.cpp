// The node view, the tree graph and the colour view drawn through the cairo
// back end at scale 1 and 2 with a test skin of their own (solid colours,
// small PNGs made here, Noto Sans), compared with golden images under
// tests/data/controls/y8 (small differences pass; AM_UPDATE_GOLDEN=1
// rewrites them for review).

#include "AM_View/Controls/SkinTools/AM_View_ColourView.h"
#include "AM_View/Controls/SkinTools/AM_View_NodeView.h"
#include "AM_View/Controls/SkinTools/AM_View_TreeGraph.h"

#include "AM_View/Graphics/AM_View_StackGraphic.h"
#include "AM_View/support/AM_ControlRig.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Font.h"
#include "graphics/linux/AM_CairoTestSupport.h"
#include "graphics/linux/AM_Cairo_Graphic.h"
#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// From fonts-noto-core (scripts/debian-packages.txt).
const char* const kNoto = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";

// Each test builds one view in the rig, brings it into the state to be shown and ends in
// expectGolden, which draws it off screen and compares the pixels with a stored picture. The views
// find what they need by name, so fonts, colours and images must be registered before the view is
// drawn. SetUp does this for the font, the view types and the images, and the tests add their own
// colours. GetParam supplies the scale, so the same body runs for each value in the list at the
// bottom.
class SkinToolsGolden : public ::testing::TestWithParam<float> {
protected:
    void SetUp() override
    {
        // The font list is shared static state, so the list found here is kept and TearDown puts
        // it back. Without that, later tests in the same process would run with the Noto font
        // alone.
        saved = AM_Font::replaceFontList(nullptr);
        AM_Font::appendToFontList(new AM_Font("NotoSans-Regular", kNoto));
        rig.addType("NodeView", &AM_View_NodeView::create, 240, 240);
        rig.addType("TreeGraph", &AM_View_TreeGraph::create, 24, 24);
        rig.addType("ColourView", &AM_View_ColourView::create, 100, 100);
        image("eye.png", 14, 14, 0x2060C0FF, 0x102040FF);
        image("empty.png", 14, 14, 0x00000000, 0x808080FF);
        image("GUI_ItemIcon.png", 12, 12, 0xE0A020FF, 0x604000FF);
        image("Dot.png", 8, 8, 0xFF0000FF);
    }
    // The swap returns the list that SetUp began, and that one is deleted; the saved list is live
    // again.
    void TearDown() override { delete AM_Font::replaceFontList(saved); }

    AM_Colour* colour(const char* name, uint32_t rgba)
    {
        auto* made = new AM_Colour(&rig.viewMan, name, rgba);
        rig.viewMan.addColour(made);
        return made;
    }
    // Writes the PNG into the temporary home and registers it under its bare file name, without
    // the folder. An edge of 0 is the default, used by Dot.png alone.
    void image(const char* file, int32_t width, int32_t height, uint32_t rgba, uint32_t edge = 0)
    {
        const std::string path = AM_Test::tempHome() + "/" + file;
        AM_CairoTest::writePng(path, width, height, rgba, edge);
        rig.viewMan.addGraphic(new AM_Cairo_Graphic(&rig.viewMan, path, file, 0));
    }
    /// The row views' five colours.
    void paintRows(AM_ViewControl* view)
    {
        // The order must follow AM_NodeRows::kColourSlots: entry n is registered under the n-th
        // name there and set in slot n.
        const uint32_t colours[] = {0xD8DCE0FF, 0x7080A0FF, 0x202830FF, 0xF4F4F0FF, 0xA8C8F0FF};
        for (int32_t slot = 0; slot < 5; ++slot) {
            view->setColourSlot(colour(AM_NodeRows::kColourSlots[slot], colours[slot]), slot);
        }
    }
    // The bitmap takes its size from the view's width and height times the scale, so 240 by 240
    // becomes 480 by 480 at scale 2. The position is not subtracted, which is why the tests place
    // the view they draw at 0, 0.
    void expectGolden(AM_ViewControl* view, const std::string& name)
    {
        const float scale = GetParam();
        const float* b = view->getBounds();
        const int32_t w = static_cast<int32_t>(b[2] * scale);
        const int32_t h = static_cast<int32_t>(b[3] * scale);
        AM_OffscreenSurface surface(w, h, 0x303030FF);
        surface.context.setScale(scale);
        surface.context.setFont(AM_Font::findFont("NotoSans-Regular"));
        view->draw(surface.context);
        // One base name serves both scales: node_view is compared as node_view_x1 and
        // node_view_x2. Any scale above 1 gets the second suffix.
        AM_CairoTest::expectMatchesGoldenIn(surface.context.getOwnSurface(), "controls/y8",
                                            name + (scale > 1.0f ? "_x2" : "_x1"));
    }

    AM_ControlRig rig;
    AM_Font* saved = nullptr;
};

TEST_P(SkinToolsGolden, NodeViewWithFoldersSelectionHiddenLayersAndAMove)
{
    const float rect[4] = {0, 0, 240, 240};
    auto* view = rig.make<AM_View_NodeView>("NodeView", rect);
    paintRows(view);
    auto stack = std::make_unique<AM_View_StackGraphic>(&rig.viewMan, 0);
    stack->readScriptProperty("width", 0, "64");
    stack->readScriptProperty("height", 0, "64");
    // Ids count up from 1 in table order, while id 0 carried the size of the stack. A folder
    // without a name entry is found by its value, as the Parent entries and findByName show, and
    // each parent stands above its children.
    const struct {
        const char* kind;
        const char* value;
        const char* parent;
        const char* name;
    } layers[] = {
        {"Folder", "Stack", nullptr, nullptr}, {"Folder", "Drums", "Stack", nullptr},
        {"Image", "Dot", "Drums", "Kick"},     {"Folder", "Closed", "Drums", nullptr},
        {"Image", "Dot", "Closed", "Inside"},  {"Image", "Dot", "Stack", "Glow"},
        {"Image", "Dot", "Stack", "Shine"},
    };
    int32_t id = 1;
    for (const auto& layer : layers) {
        stack->readScriptProperty(layer.kind, id, layer.value);
        if (layer.parent) {
            stack->readScriptProperty("Parent", id, layer.parent);
        }
        if (layer.name) {
            stack->readScriptProperty("Name", id, layer.name);
        }
        ++id;
    }
    AM_View_StackElement* root = stack->getRootLayer();
    ASSERT_NE(root, nullptr);
    // With this flag set the folder's child, Inside, gets no row, so Glow follows Closed directly.
    // The positions pressed below depend on that.
    root->findByName("Closed")->setFolderFlag(1);
    root->findByName("Glow")->setSelected(true);
    root->findByName("Kick")->setHidden(true);
    view->setRoot(root);
    // Rows Drums Kick Closed Glow Shine; Glow is being moved.
    const float press[2] = {100, 24 + 40 * 3 + 20};
    ASSERT_TRUE(view->mouseDown(press, 0));
    const float drag[2] = {100, 24 + 40 * 1 + 12};
    view->mouseDrag(drag);
    expectGolden(view, "node_view");
    // The stack is local and is freed when the test ends, while the view lives on in the rig, so
    // the view has to let go of the root first.
    view->setRoot(nullptr);
}

TEST_P(SkinToolsGolden, TreeGraphWithCaptionsThumbnailsAndStates)
{
    // The box starts at y 300, below the 264 high tree. The child rectangles use the same
    // coordinates as the box and are not relative to it.
    const float boxRect[4] = {0, 300, 300, 120};
    auto* box = rig.make<AM_TestPane>("TestPane", boxRect, rig.top);
    box->setName("Box");
    const struct {
        const char* type;
        const char* name;
        float rect[4];
    } children[] = {
        {"Label", "Level", {10, 310, 60, 14}},
        {"TestPane", "Group", {100, 320, 80, 60}},
        {"Label", "Thin", {200, 330, 1, 50}},
    };
    AM_ViewControl* made[3] = {};
    for (int32_t i = 0; i < 3; ++i) {
        made[i] = rig.make<AM_ViewControl>(children[i].type, children[i].rect, box);
        made[i]->setName(children[i].name);
    }
    // The casts rely on entries 0 and 2 of the table being labels; another order there needs other
    // indices here.
    dynamic_cast<AM_View_Label*>(made[0])->setText("Volume");
    dynamic_cast<AM_View_Label*>(made[2])->setText("Width 1");
    rig.make<AM_ViewControl>("Label", children[1].rect, made[1])->setName("Inner");
    // The new bit is added to the state already set, so the other state bits stay as they were.
    made[1]->setState(made[1]->getState() | AM_ViewControl::STATE_SELECTED);
    made[2]->setState(made[2]->getState() | AM_ViewControl::STATE_EDIT_HIDDEN);
    const float rect[4] = {0, 0, 280, 264};
    auto* tree = rig.make<AM_View_TreeGraph>("TreeGraph", rect);
    paintRows(tree);
    rig.viewMan.setTreeViewTarget(box);
    expectGolden(tree, "tree_graph");
}

TEST_P(SkinToolsGolden, ColourViewShowsATranslucentColourOverTheCheckerboard)
{
    const float rect[4] = {0, 0, 60, 60};
    auto* view = rig.make<AM_View_ColourView>("ColourView", rect);
    // The last byte is the alpha, 0x80 or 128 of 255, so about half of the checkerboard shows
    // through.
    AM_Colour* glass = colour("Glass", 0x20C04080);
    view->handleMessage(nullptr, AM_ControlMessage::COLOUR_ROW, 0, glass);
    ASSERT_EQ(view->getEditedColour(), glass);
    expectGolden(view, "colour_view");
}

INSTANTIATE_TEST_SUITE_P(Scales, SkinToolsGolden, ::testing::Values(1.0f, 2.0f));

} // namespace
