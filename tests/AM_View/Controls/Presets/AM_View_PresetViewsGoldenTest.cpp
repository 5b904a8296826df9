// The preset selector and the folder tree drawn through the cairo back end
// with the default face, compared with golden images under
// tests/data/controls/preset_views (small colour differences on a small
// share of the pixels pass; AM_UPDATE_GOLDEN=1 rewrites them for review).
// The icons are diamonds drawn by the test itself. The selector's cells show
// the favourite, junk and selection colours, an empty favourite slot falling
// back to the skin's "FavIcon-<n>", and the scroll bar; the tree's rows show
// both triangles, the folder icon and the current folder's highlight.

#include "AM_View/Controls/Presets/AM_View_PresetManager.h"
#include "AM_View/Controls/Presets/AM_View_PresetSelector.h"

#include "AM_View/support/AM_ControlRig.h"
#include "AM_View/support/AM_FakeGraphics.h"
#include "AM_View/support/AM_PresetViewFixture.h"
#include "graphics/AM_Colour.h"
#include "graphics/linux/AM_CairoTestSupport.h"
#include "presets/PresetFolderTestKit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using AM_FolderTest::addChild;
using AM_FolderTest::ListFolder;

// Each test fills colour slots and registers icons by name, prepares the list or folder tree,
// draws one control straight onto an offscreen surface and compares the pixels with a stored
// image. The icons also record their draws, so the counts show which rows had an icon even where
// the picture would be hard to read. Both controls stand at the same place in the skin, so each
// test hides the other one. Slots, text settings and data must be set before the drawing, because
// the image is taken from that single pass.
constexpr char kSkin[] = "CONTROL type='TestPane' name='Main' bounds='0 0 600 500'\n"
                         "CONTROL type='PresetSelector' name='Sel' bounds='4 4 220 100' parent='Main'\n"
                         "CONTROL type='PresetManager' name='Tree' bounds='4 4 200 100' parent='Main'\n";

/// A diamond of one colour filling the rectangle; the draws are recorded too.
class DiamondIcon : public AM_TestShape {
public:
    DiamondIcon(AM_ViewManBase* viewMan, const char* name, AM_Rgba32 rgba)
        : AM_TestShape(viewMan, 0, name), fill(rgba) {}
    using AM_Graphic::draw;
    // Replaces the shape's picture but keeps its bookkeeping. The colours, value, angle and alpha
    // passed in do not affect the diamond, so the golden image depends only on the icon's own
    // colour and rectangle.
    void draw(AM_Context& context, const Rect& rect, const AM_Colour* colour1, const AM_Colour* colour2, float value,
              float angleDegrees, float alpha) override
    {
        // The base call records the draw in draws, which the tests count. Without it those counts
        // would stay at zero.
        AM_TestShape::draw(context, rect, colour1, colour2, value, angleDegrees, alpha);
        // The corners are the midpoints of the sides, clockwise from the top. A 10 x 10 rectangle
        // at the origin gives (5, 0), (10, 5), (5, 10) and (0, 5).
        const Point points[4] = {{rect.x + rect.width / 2, rect.y},
                                 {rect.x + rect.width, rect.y + rect.height / 2},
                                 {rect.x + rect.width / 2, rect.y + rect.height},
                                 {rect.x, rect.y + rect.height / 2}};
        context.setColourRGBA32(fill);
        context.fillPolygon(points, 4, nullptr);
    }
    AM_Rgba32 fill;
};

/// A plain folder with an icon name.
class IconFolder : public ListFolder {
public:
    using ListFolder::ListFolder;
    // The name is the link to the picture: it must equal the name under which the test registers
    // its icon, or the row has no graphic to find.
    const char* getIconName() override { return "FolderIcon"; }
};

// Adds helpers that create a named colour or icon, register it with the view manager and return it
// for use in a slot or for counting.
struct GoldenRig : AM_PresetViewFixture {
    GoldenRig() : AM_PresetViewFixture(kSkin) {}

    AM_Colour* colour(const char* name, AM_Rgba32 rgba)
    {
        auto* made = new AM_Colour(vm, name, rgba);
        vm->addColour(made);
        return made;
    }
    DiamondIcon* icon(const char* name, AM_Rgba32 rgba)
    {
        auto* made = new DiamondIcon(vm, name, rgba);
        // Registration by name is what lets a control find a graphic that was put into no slot, as
        // "FavIcon-2" and "FolderIcon" are found below.
        vm->addGraphic(made);
        return made;
    }
};

TEST(PresetViewsGolden, SelectorCellsWithMarksSelectionAndScrollBar)
{
    GoldenRig rig;
    auto* sel = rig.find<AM_View_PresetSelector>("Sel");
    auto* tree = rig.find<AM_View_PresetManager>("Tree");
    ASSERT_NE(sel, nullptr);
    tree->setVisible(false, AM_ViewControl::ALL_LAYERS, false);
    // This rig does not attach the list by itself, so the test points the selector at it.
    sel->presetList = rig.list.get();
    using S = AM_View_PresetSelector;
    sel->setColourSlot(rig.colour("paper", 0x1C2228FF), S::COLOUR_BACKGROUND);
    sel->setColourSlot(rig.colour("ink", 0xE8E8E0FF), S::COLOUR_TEXT);
    sel->setColourSlot(rig.colour("hiBack", 0x3A6EA5FF), S::COLOUR_HILITE_BACK);
    sel->setColourSlot(rig.colour("hiText", 0xFFFFFFFF), S::COLOUR_HILITE_TEXT);
    sel->setColourSlot(rig.colour("favText", 0xF2C14EFF), S::COLOUR_FAV_TEXT);
    sel->setColourSlot(rig.colour("favHiBack", 0x8A5A00FF), S::COLOUR_FAV_HILITE_BACK);
    sel->setColourSlot(rig.colour("junkText", 0x808080FF), S::COLOUR_JUNK_TEXT);
    sel->setColourSlot(rig.colour("junkBack", 0x30262AFF), S::COLOUR_JUNK_BACK);
    sel->setColourSlot(rig.colour("border", 0x6A7480FF), S::COLOUR_SCROLL_BORDER);
    sel->setColourSlot(rig.colour("bar", 0xA0A8B0FF), S::COLOUR_SCROLL_BAR);
    DiamondIcon* junkIcon = rig.icon("junk", 0x909090FF);
    DiamondIcon* favOne = rig.icon("fav1", 0xF2C14EFF);
    DiamondIcon* favTwo = rig.icon("FavIcon-2", 0xE05050FF); // the skin's shared graphic
    // Slot 1 takes the junk icon and slot 2 the first favourite's. The slot of the second
    // favourite stays empty on purpose, which forces the lookup by name.
    sel->setGraphicSlot(junkIcon, 1);
    sel->setGraphicSlot(favOne, 2);
    sel->readLayoutProperty("mLabelTextSize", 0, "9");
    sel->readLayoutProperty("mLabelTextVOffset", 0, "0");
    // The marks go to the entries in order: -1 is unmarked, 0 is junk, and 1 and 2 are favourite
    // numbers. The first six entries therefore ask for the first favourite icon twice, and for the
    // second and the junk icon once each.
    rig.fillEntries(12, {-1, 1, 0, 2, -1, 1});
    // One unmarked and one favourite entry are selected, so both highlight backgrounds appear in
    // the image.
    rig.list->selectedPaths = {rig.pathOf(0), rig.pathOf(1)};

    // 228 x 108 leaves a margin of 4 on all sides of the 220 x 100 control, so drawing outside its
    // bounds would show up in the comparison.
    AM_OffscreenSurface surface(228, 108, 0x000000FF);
    sel->draw(surface.context);
    EXPECT_EQ(favTwo->draws.size(), 1u) << "an empty FavIcon2 slot falls back to \"FavIcon-2\"";
    EXPECT_EQ(favOne->draws.size(), 2u);
    EXPECT_EQ(junkIcon->draws.size(), 1u);
    AM_CairoTest::expectMatchesGoldenIn(surface.context.getOwnSurface(), "controls/preset_views", "selector_cells");
}

TEST(PresetViewsGolden, FolderRowsWithTrianglesIconsAndHighlight)
{
    GoldenRig rig;
    auto* sel = rig.find<AM_View_PresetSelector>("Sel");
    auto* tree = rig.find<AM_View_PresetManager>("Tree");
    ASSERT_NE(tree, nullptr);
    sel->setVisible(false, AM_ViewControl::ALL_LAYERS, false);
    using M = AM_View_PresetManager;
    tree->setColourSlot(rig.colour("paper", 0x1C2228FF), M::COLOUR_BACKGROUND);
    tree->setColourSlot(rig.colour("ink", 0xE8E8E0FF), M::COLOUR_TEXT);
    tree->setColourSlot(rig.colour("hiBack", 0x3A6EA5FF), M::COLOUR_HILITE_BACK);
    tree->setColourSlot(rig.colour("hiText", 0xFFFFFFFF), M::COLOUR_HILITE_TEXT);
    tree->setColourSlot(rig.colour("border", 0x6A7480FF), M::COLOUR_SCROLL_BORDER);
    tree->setColourSlot(rig.colour("bar", 0xA0A8B0FF), M::COLOUR_SCROLL_BAR);
    DiamondIcon* folderIcon = rig.icon("FolderIcon", 0x7FB0E0FF);
    tree->setLabelTextSize(9);
    tree->setLabelTextVOffset(0);

    PresetFolder& root = *rig.list->rootFolder;
    // Drops the children the fixture's root may have, so that the rows come only from the folders
    // added here.
    root.children.clear();
    // Only Drums and Favourites are of the type that names an icon; the other folders are plain,
    // so the image has rows with and without one.
    PresetFolder* drums = addChild<IconFolder>(root, "Drums");
    PresetFolder* kicks = addChild<ListFolder>(*drums, "Kicks");
    addChild<ListFolder>(*kicks, "808");
    addChild<ListFolder>(*drums, "Snares");
    PresetFolder* fav = addChild<IconFolder>(root, "Favourites");
    addChild<ListFolder>(*fav, "Red");
    for (const char* name : {"Loops", "Noise", "Pads"}) {
        addChild<ListFolder>(root, name);
    }
    // Only Drums is opened. Kicks and Favourites have children but stay closed, which gives the
    // image both triangle directions.
    drums->expanded = true;
    rig.list->displayRootPath = "/";
    // The highlighted folder is a nested one, so the highlight is drawn on an indented row.
    rig.list->setSelectedFolder(kicks, false);

    AM_OffscreenSurface surface(208, 108, 0x000000FF);
    tree->draw(surface.context);
    // Drums and Favourites are the two visible rows with an icon.
    EXPECT_EQ(folderIcon->draws.size(), 2u);
    // The rows are Drums, Kicks, Snares, Favourites, Loops, Noise and Pads. The root has no row of
    // its own, and 808 and Red are hidden in closed folders.
    EXPECT_EQ(tree->rowCount, 7);
    AM_CairoTest::expectMatchesGoldenIn(surface.context.getOwnSurface(), "controls/preset_views", "folder_rows");
}

} // namespace
