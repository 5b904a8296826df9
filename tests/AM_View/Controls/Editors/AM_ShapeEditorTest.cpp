// The shape editor control over the fake view manager: its layout, row
// selection and drags, the preview ports, the context menu (create, select,
// colour slots, native drawing) through the fake's menu table, the colour
// rows, and the release of its shape when the skin's graphics go.

#include "AM_View/Controls/Editors/AM_ShapeEditor.h"

#include "AM_View/support/AM_FakeGraphics.h"
#include "AM_View/support/AM_FakeViewMan.h"
#include "AM_View/support/AM_TestControls.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_DialShapes.h"
#include "graphics/AM_RectShapes.h"
#include "graphics/AM_ShapeGraphic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Fixture shared by the tests below: one editor at (10, 20), 300 wide and 100 high, on its own
// fake view manager. The tests act through presses and the menu table the view manager keeps, then
// read the result from the editor, the shape or the graphics list.
struct Rig {
    Rig()
    {
        const float rect[4] = {10, 20, 300, 100};
        editor = std::make_unique<AM_ShapeEditor>(&viewMan, rect);
        editor->setHost(&viewMan.getHost());
        editor->setEditMode(false); // the press handlers are run mode's
    }
    // Makes a shape of the given kind and lists it with the view manager's graphics without
    // selecting it; a test still has to choose it by name from the menu before the editor works on
    // it.
    AM_Shape* addShape(int32_t kind)
    {
        AM_Shape* shape = AM_createShape(kind, &viewMan, 0);
        viewMan.addGraphic(shape);
        return shape;
    }
    // Chooses the menu entry titled `title` of the menu a press opens.
    bool choose(const char* title)
    {
        // (15, 25) lies in the preview area, above the row strip that starts at y = 104, so the
        // press opens the menu even while a shape with rows is selected.
        const float outside[2] = {15, 25};
        editor->handlePress(outside, 0);
        const int32_t entry = viewMan.findMenuEntry(title);
        // Menu entries count from 1 and a title that is not found gives -1, so the check turns a
        // missing entry into a plain false instead of choosing with a bad number.
        return entry > 0 && viewMan.chooseMenuEntry(entry);
    }
    AM_Colour* addColour(const char* name, AM_Rgba32 rgba)
    {
        auto* colour = new AM_Colour(&viewMan, name, rgba);
        viewMan.addColour(colour);
        return colour;
    }
    // Declared before the editor, so it is destroyed after it: the editor holds a pointer to this
    // view manager for its whole life.
    AM_FakeViewMan viewMan;
    std::unique_ptr<AM_ShapeEditor> editor;
};

// A context that accepts drawing but keeps only the strings, in drawing order. The list grows with
// each draw, so a test takes a fresh context for each picture it checks.
class TextContext : public AM_Context {
public:
    bool canDraw() override { return true; }
    void drawTextInRect(const char* text, const Rect&, int32_t, bool) override { texts.emplace_back(text); }
    std::vector<std::string> texts;
};

TEST(ShapeEditor, LaysOutThreeSquaresAndTheRowStrip)
{
    Rig rig;
    EXPECT_EQ(rig.editor->getMinPreviewBox().x, 10.0f);
    // The squares take the height left above the strip, 100 - 16 = 84. Three of them spread over
    // 300 units start (300 - 84) / 2 = 108 apart, leaving gaps of 24, and the last ends at 226 +
    // 84 = 310, the control's right edge.
    EXPECT_EQ(rig.editor->getMinPreviewBox().width, 84.0f);
    EXPECT_EQ(rig.editor->getCustomPreviewBox().x, 10.0f + 108.0f);
    EXPECT_EQ(rig.editor->getMaxPreviewBox().x, 10.0f + 216.0f);
    EXPECT_EQ(rig.editor->getRowStrip().y, 20.0f + 84.0f);
    EXPECT_EQ(rig.editor->getRowStrip().height, 16.0f);
    EXPECT_STREQ(rig.editor->getTypeName(), "ShapeEditView");
}

TEST(ShapeEditor, CreateNewMakesEachKindAndAddsItToTheGraphics)
{
    Rig rig;
    // The two arrays run in parallel: the menu title at an index must create the shape whose type
    // name stands at the same index, so a new kind needs an entry in both.
    const char* labels[] = {"Circ Shape",   "Ticks",      "Rot Triangle",   "Star Shape",
                            "Rounded Rect", "Lolli Rect", "Captioned Rect", "Hexrect"};
    const char* types[] = {"circ",       "tick ring",  "rotate tri",     "star shape",
                           "rounded rect", "lolli rect", "captioned rect", "hexarect"};
    for (size_t i = 0; i < std::size(labels); ++i) {
        ASSERT_TRUE(rig.choose(labels[i])) << labels[i];
        AM_Shape* shape = rig.editor->getCurrentShape();
        ASSERT_NE(shape, nullptr);
        EXPECT_STREQ(shape->getTypeName(), types[i]);
        EXPECT_EQ(rig.viewMan.getLastGraphic(), shape);
        EXPECT_EQ(shape->getFolderIndex(), 1);
        EXPECT_TRUE(shape->isWritable());
        EXPECT_EQ(rig.editor->getNumRows(), shape->getNumPropertyRows());
    }
}

TEST(ShapeEditor, RowsAreSelectedAcrossTheStripAndDraggedUpwards)
{
    Rig rig;
    AM_Shape* triangle = rig.addShape(2);
    auto* rect = static_cast<AM_RoundRect*>(rig.addShape(3));
    auto* ring = static_cast<AM_ShapeTickRing*>(rig.addShape(7));
    ASSERT_TRUE(rig.choose(triangle->getName()));
    const Rect strip = rig.editor->getRowStrip();
    // The strip is divided evenly among the shape's rows, so the row is the fraction times the row
    // count: 0.9 of five rows is 4.5, row 4.
    const float at90[2] = {strip.x + 0.9f * strip.width, strip.y + 8};
    rig.editor->handlePress(at90, 0);
    EXPECT_EQ(rig.editor->getSelectedRow(), 4);

    ASSERT_TRUE(rig.choose(rect->getName()));
    // The rounded rectangle has two rows, border and radius; 0.75 of two is 1.5, the middle of row
    // 1.
    const float radiusRow[2] = {strip.x + 0.75f * strip.width, strip.y + 8};
    rig.editor->handlePress(radiusRow, 0);
    // Upwards means a smaller y. Ten units up add 0.1 to the radius, 0.01 per unit.
    const float up[2] = {radiusRow[0], radiusRow[1] - 10};
    const float before = rect->radius;
    rig.editor->handleDrag(up);
    EXPECT_NEAR(rect->radius, before + 0.1f, 1e-6f);

    ASSERT_TRUE(rig.choose(ring->getName()));
    // The middle of row 6 out of the ring's ten.
    const float tickWidthRow[2] = {strip.x + 6.5f / 10.0f * strip.width, strip.y + 8};
    rig.editor->handlePress(tickWidthRow, 0);
    ASSERT_EQ(rig.editor->getSelectedRow(), 6);
    const float tickUp[2] = {tickWidthRow[0], tickWidthRow[1] - 10};
    // No drag step comes before this release, so the release itself must apply the movement since
    // the press.
    rig.editor->handleRelease(tickUp);
    EXPECT_NEAR(ring->tickWidth, 3.0f, 1e-5f);
}

TEST(ShapeEditor, SelectShapeListsOnlyShapesAndColourMenusListColours)
{
    Rig rig;
    // A graphic that is not an AM_Shape; its title must not turn up among the shapes to select.
    rig.viewMan.addGraphic(new AM_TestShape(&rig.viewMan, 0, "Picture"));
    AM_Shape* star = rig.addShape(6);
    rig.addColour("red", 0xff0000ff);
    ASSERT_TRUE(rig.choose(star->getName()));
    EXPECT_EQ(rig.viewMan.findMenuEntry("Picture"), -1);

    const float outside[2] = {15, 25};
    rig.editor->handlePress(outside, 0);
    int32_t reds = 0;
    int32_t noColours = 0;
    for (const AM_MenuEntry& entry : rig.viewMan.menuTable()) {
        if (entry.title && std::string(entry.title) == "red") {
            // The low 16 bits of a tag hold the command and the bits above them the slot index, so
            // the entries of both slots agree once masked.
            EXPECT_EQ(entry.tag & 0xffff, AM_ShapeEditor::CMD_COLOUR_SLOT);
            ++reds;
        }
        noColours += entry.title && std::string(entry.title) == "no colour" ? 1 : 0;
    }
    EXPECT_EQ(reds, 2); // one per slot of the star
    EXPECT_EQ(noColours, 2);
    EXPECT_GT(rig.viewMan.findMenuEntry("colour 2"), 0);
}

TEST(ShapeEditor, ColourSlotsFromMenusAndMessageAndTheColourRowsHearOfThem)
{
    Rig rig;
    auto* root = static_cast<AM_TestKnob*>(AM_TestKnob::create(&rig.viewMan, nullptr));
    // The message to the colour rows goes out over the view manager's top controls, so the first
    // knob is made the head of that list and the second is reached as its sibling.
    rig.viewMan.firstTopControl = root;
    root->setName("*i*Col_Co1");
    auto* second = static_cast<AM_TestKnob*>(AM_TestKnob::create(&rig.viewMan, nullptr));
    second->setName("*i*Col_Co2");
    root->appendSibling(second);

    AM_Shape* star = rig.addShape(6);
    AM_Colour* red = rig.addColour("red", 0xff0000ff);
    ASSERT_TRUE(rig.choose(star->getName()));
    rig.editor->handleMessage(nullptr, AM_ControlMessage::SET_COLOUR_SLOT, 1, red);
    rig.editor->handleMessage(nullptr, AM_ControlMessage::SET_COLOUR_SLOT, 2, red); // past the slots
    EXPECT_EQ(star->getColourSlot(1), red);
    EXPECT_EQ(star->getColourSlot(2), nullptr);

    // "no colour" of slot 2 (index 1) takes the outline away.
    const float outside[2] = {15, 25};
    rig.editor->handlePress(outside, 0);
    const auto table = rig.viewMan.menuTable();
    int32_t chosen = -1;
    // Both slots offer an entry titled "no colour", so a search by title cannot tell them apart;
    // the slot index in the tag's upper bits does. The + 1 turns the table index into the entry
    // number, which counts from 1.
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i].title && std::string(table[i].title) == "no colour" && table[i].tag >> 16 == 1) {
            chosen = static_cast<int32_t>(i) + 1;
        }
    }
    ASSERT_GT(chosen, 0);
    // Forgets what arrived during the setup above, so that the counts below cover the menu choice
    // alone: exactly one message for each row.
    root->messages.clear();
    second->messages.clear();
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(chosen));
    EXPECT_EQ(star->getColourSlot(1), nullptr);
    EXPECT_EQ(std::count(root->messages.begin(), root->messages.end(), AM_ControlMessage::COLOUR_ROW), 1);
    EXPECT_EQ(std::count(second->messages.begin(), second->messages.end(), AM_ControlMessage::COLOUR_ROW), 1);
}

TEST(ShapeEditor, WithoutAShapeItSaysSoAndWithOneItNamesTheRows)
{
    Rig rig;
    TextContext empty;
    rig.editor->draw(empty);
    ASSERT_EQ(empty.texts.size(), 1u);
    EXPECT_EQ(empty.texts[0], "no shape selected");

    ASSERT_TRUE(rig.choose("Rounded Rect"));
    TextContext rows;
    rig.editor->draw(rows);
    // Comparing the whole list also proves the order of the rows and that the "no shape selected"
    // text is gone.
    EXPECT_EQ(rows.texts, (std::vector<std::string>{"border", "radius"}));
}

TEST(ShapeEditor, PreviewPortsAndNativeDrawing)
{
    Rig rig;
    ASSERT_TRUE(rig.choose("Star Shape"));
    const float half = 0.5f;
    // Port 1 drives the width and port 2 the height; a value of 0.5 gives 50 on either.
    rig.editor->parameterValueChanged(1, &half);
    EXPECT_EQ(rig.editor->getCurrentShape()->getWidth(), 50.0f);
    rig.editor->parameterValueChanged(2, &half);
    EXPECT_EQ(rig.editor->getCurrentShape()->getHeight(), 50.0f);

    EXPECT_FALSE(rig.editor->getPreferNativeDrawing());
    ASSERT_TRUE(rig.choose("prefer native drawing"));
    EXPECT_TRUE(rig.editor->getPreferNativeDrawing());
    const float outside[2] = {15, 25};
    // The check mark is read from a newly opened menu, since the one used for the choice was built
    // while the flag was still off.
    rig.editor->handlePress(outside, 0);
    const auto table = rig.viewMan.menuTable();
    // The entry number counts from 1 and the table from 0, hence the - 1.
    EXPECT_NE(table[static_cast<size_t>(rig.viewMan.findMenuEntry("prefer native drawing") - 1)].flags &
                  AM_MenuTable::CHECKED,
              0u);
}

TEST(ShapeEditor, ASkinSwitchWithAShapeSelectedLeavesNoLink)
{
    Rig rig;
    ASSERT_TRUE(rig.choose("Captioned Rect"));
    AM_Shape* shape = rig.editor->getCurrentShape();
    ASSERT_NE(shape, nullptr);
    // From here on the shape pointer must not be used; the test asks only the editor, which has to
    // have dropped its own link.
    rig.viewMan.removeGraphic(shape);
    EXPECT_EQ(rig.editor->getCurrentShape(), nullptr);
    TextContext after;
    rig.editor->draw(after);
    EXPECT_EQ(after.texts, (std::vector<std::string>{"no shape selected"}));
    // Inside the row strip, which covers y 104 to 120; with a shape selected this press would pick
    // a row.
    const float strip[2] = {20, 110};
    rig.editor->handlePress(strip, 0); // opens the menu instead of touching a row
    EXPECT_EQ(rig.editor->getSelectedRow(), -1);
}

} // namespace
