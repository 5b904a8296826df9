/*
 * Draws one selected shape in three preview boxes, at value 0, at a live preview value and at
 * value 1, above a strip of the shape's property rows. A press on the strip picks a row and
 * vertical dragging adjusts it; a press elsewhere opens a menu to create or select a shape and set
 * its colours. The submenus are filled by broadcasts whose answers come back through
 * handleMessage, and the chosen entry arrives in handleMenuCommand. selectShape keeps the shape,
 * its row count and the selected row in step. Drawing goes through an offscreen image, or straight
 * to the target when there is none or native drawing is preferred.
 */
#include "AM_View/Controls/Editors/AM_ShapeEditor.h"
#include "AM_View/GuiObject/AM_MenuTag.h"

#include "AM_View/Controls/Panes/AM_View_Pane.h"

#include "ObjectLibrary/AM_FormattedText.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_ShapeGraphic.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const int32_t kPreviewTypes[] = {2};
// The numbers 0 to 2 are the port values that parameterValueChanged tests, so the two must change
// together.
const PortDefinition kPorts[] = {
    {0, "Value", 1, kPreviewTypes}, {1, "Preview Width", 1, kPreviewTypes}, {2, "Preview Height", 1, kPreviewTypes}};
const char kBackground[][32] = {"Background"};

constexpr AM_Rgba32 FRAME_COLOUR = 0xffffff40;
constexpr AM_Rgba32 TEXT_COLOUR = 0xffffffc0;

// The create-new items in menu order: kind number of AM_createShape.
constexpr int32_t CREATE_ORDER[] = {1, 7, 2, 6, 3, 4, 5, 8};

// All four edges count as inside, so a point exactly on the right edge passes; mouseDown has to
// clamp its row for that case.
bool inside(const Rect& box, const float point[2])
{
    return point[0] >= box.x && point[0] <= box.x + box.width && point[1] >= box.y && point[1] <= box.y + box.height;
}

// Packs a menu tag: code in the low 16 bits, value above them. Code 23 with value 2 gives 131095.
// handleMenuCommand takes the two apart again with code() and highBits().
int32_t command(int32_t code, int32_t value)
{
    return code + value * 65536;
}

} // namespace

AM_ShapeEditor::AM_ShapeEditor(AM_ViewManBase* owner, const float rect[4])
    : AM_ViewControl(owner, rect)
{
    nameAfterType();
    setCreator(&create);
    registerColourGraphicSlots(0x1700, 3, kPorts, 0, nullptr, 1, kBackground, 1, kBackground, false);
    // Sets the preview boxes and the row strip and makes the first attempt at the offscreen image,
    // so it needs the bounds and view manager the base constructor took.
    boundsChanged();
}

// Only the offscreen image is owned here; currentShape is a borrowed pointer and is left alone.
AM_ShapeEditor::~AM_ShapeEditor()
{
    delete offscreen;
    offscreen = nullptr;
}

AM_ViewControl* AM_ShapeEditor::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_ShapeEditor(owner, rect);
}

void AM_ShapeEditor::redraw()
{
    invalidate();
}

void AM_ShapeEditor::boundsChanged()
{
    const float x = bounds[0];
    const float y = bounds[1];
    const float w = bounds[2];
    const float h = bounds[3];
    // The previews are squares: the smaller of the full width and the height left above the row
    // strip.
    const float side = w > h - ROW_STRIP_HEIGHT ? h - ROW_STRIP_HEIGHT : w;
    // Half the spare width, rounded down, places the boxes left, middle and right. Width 301 and
    // side 100 give margin 100, so they start at x, x + 100 and x + 200.
    const float margin = std::floor((w - side) * 0.5f);
    minPreviewBox = {x, y, side, side};
    customPreviewBox = {x + margin, y, side, side};
    maxPreviewBox = {x + 2.0f * margin, y, side, side};
    rowStrip = {x, y + h - ROW_STRIP_HEIGHT, w, ROW_STRIP_HEIGHT};
    if (offscreen) {
        fitOffscreen();
    } else if (viewMan) {
        makeOffscreen(imageScaleWanted);
    }
}

// Replaces the image. Every failure leaves offscreen null, which draw takes as the sign to paint
// straight into its target. targetScale is remembered so that draw can notice a change of scale.
void AM_ShapeEditor::makeOffscreen(float targetScale)
{
    delete offscreen;
    offscreen = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    // Tests the unscaled bounds before anything is created; the width and height it returns are
    // not used. fitOffscreen repeats the test with the image's real scale.
    if (!viewMan || !AM_View_Pane::offscreenSizeFits(bounds[2], bounds[3], width, height)) {
        return;
    }
    offscreen = viewMan->createOffscreenContext(bounds);
    imageScaleWanted = targetScale;
    if (offscreen) {
        fitOffscreen();
    }
}

// Needs a non-null offscreen and may delete it when the scaled size does not fit, so callers must
// check the pointer again afterwards.
void AM_ShapeEditor::fitOffscreen()
{
    // The image holds the control in device pixels, as a pane's does: the
    // bounds times the scale the view manager gave it.
    const float scale = AM_View_Pane::offscreenScale(offscreen);
    int32_t width = 0;
    int32_t height = 0;
    if (!AM_View_Pane::offscreenSizeFits(bounds[2] * scale, bounds[3] * scale, width, height)) {
        delete offscreen;
        offscreen = nullptr;
        return;
    }
    if (offscreen->getWidth() != width || offscreen->getHeight() != height) {
        offscreen->setSize(width, height);
    }
    // Moves the control's top left corner to the image's origin, so drawContent can use the same
    // coordinates for both targets. Bounds at (40, 20) with scale 2 give (-80, -40).
    offscreen->setOrigin(-bounds[0] * scale, -bounds[1] * scale);
}

void AM_ShapeEditor::handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data)
{
    switch (type) {
    case AM_ControlMessage::GRAPHIC_CHANGED:
        if (currentShape && data == currentShape) {
            redraw();
        }
        break;
    case AM_ControlMessage::GRAPHIC_RELEASED:
        // Compares pointers only and then forgets the shape without calling it. With numRows at 0
        // and selectedRow at -1, neither drawing nor a drag in progress reaches it again.
        if (currentShape && data == currentShape) {
            currentShape = nullptr;
            numRows = 0;
            selectedRow = -1;
        }
        break;
    case AM_ControlMessage::COLOUR_MENU_ANSWER: {
        auto* colour = dynamic_cast<AM_Colour*>(sender);
        if (colour && currentShape && viewMan) {
            // openContextMenu may have stopped before making a submenu for each slot, so only the
            // first colourMenuCount handles are valid. Each answering colour is added once to
            // every one of them.
            const int32_t slots = std::min(currentShape->getNumColourSlots(), colourMenuCount);
            for (int32_t i = 0; i < slots; ++i) {
                viewMan->addMenuItem(colourMenus[i], command(CMD_COLOUR_SLOT, i), colour->getName(), 0,
                                     AM_MenuTable::CHECKABLE, colour);
            }
        }
        break;
    }
    case AM_ControlMessage::SHAPE_MENU_ANSWER: {
        auto* shape = dynamic_cast<AM_Shape*>(sender);
        if (shape && shape->getKind() == AM_Shape::SHAPE_KIND && viewMan && data) {
            // data points at a local variable of openContextMenu that holds the submenu's handle,
            // so it is only valid while that broadcast runs.
            viewMan->addMenuItem(*static_cast<const int32_t*>(data), CMD_SELECT_SHAPE, shape->getName(), 0,
                                 AM_MenuTable::CHECKABLE, shape);
        }
        break;
    }
    case AM_ControlMessage::SET_COLOUR_SLOT:
        // The slot is the current shape's: the control base's own answer to
        // this code (a colour slot of the control) would recolour the editor.
        if (currentShape && value >= 0 && value < currentShape->getNumColourSlots()) {
            currentShape->setColourSlot(value, static_cast<AM_Colour*>(data));
        }
        return;
    default:
        break;
    }
    AM_ViewControl::handleMessage(sender, type, value, data);
}

// Reads the value as a raw float; a null pointer counts as 0. Ports 1 and 2 also resize the shape
// itself, from 20% of the preview side at 0 to the full side at 1: side 200 and 0.5 give 40 + 80 =
// 120.
void AM_ShapeEditor::parameterValueChanged(int32_t port, const void* value)
{
    float number = 0.0f;
    if (value) {
        std::memcpy(&number, value, sizeof number);
    }
    const float side = customPreviewBox.width;
    const float size = std::round(side * 0.2f + number * side * 0.8f);
    if (port == 0) {
        previewValue = number;
    } else if (port == 1) {
        previewWidth = number;
        if (currentShape && size > 0.0f) {
            currentShape->setWidth(size);
        }
    } else if (port == 2) {
        previewHeight = number;
        if (currentShape && size > 0.0f) {
            currentShape->setHeight(size);
        }
    }
    AM_ViewControl::parameterValueChanged(port, value);
    redraw();
}

void AM_ShapeEditor::draw(AM_Context& context)
{
    if (preferNativeDrawing) {
        drawContent(context);
        return;
    }
    if (offscreen && imageScaleWanted != context.getScale()) {
        // Made for another scale: it would be stretched onto the target.
        delete offscreen;
        offscreen = nullptr;
    }
    if (!offscreen) {
        makeOffscreen(context.getScale());
    }
    if (!offscreen) {
        // No image could be had: the control draws where it is drawn.
        drawContent(context);
        return;
    }
    // The bounds may have changed since the image was made. This call can drop the image, hence
    // the second null check.
    fitOffscreen();
    if (!offscreen) {
        drawContent(context);
        return;
    }
    // The image is kept between draws, so the previous picture has to be wiped first.
    offscreen->clear();
    offscreen->setBlendMode(AM_BLEND_NORMAL);
    drawContent(*offscreen);
    offscreen->paintInto(context, Rect{bounds[0], bounds[1], bounds[2], bounds[3]}, 0);
}

void AM_ShapeEditor::drawContent(AM_Context& context)
{
    const Rect whole{bounds[0], bounds[1], bounds[2], bounds[3]};
    if (AM_Graphic* background = getGraphic(0)) {
        background->draw(context, whole, 1.0f);
    }
    if (AM_Colour* background = getColour(0)) {
        context.setColour(background);
        // Inset by one unit on each side, which leaves a rim of the background graphic uncovered.
        context.fillRect({whole.x + 1.0f, whole.y + 1.0f, whole.width - 2.0f, whole.height - 2.0f});
    }
    if (!currentShape) {
        context.setFontSize(24.0f);
        context.setColourRGBA32(FRAME_COLOUR);
        context.drawTextInRect("no shape selected", whole, 1, true);
        return;
    }
    context.setFontSize(8.0f);
    context.setColourRGBA32(FRAME_COLOUR);
    const Rect low{minPreviewBox.x - 0.7f, minPreviewBox.y - 0.7f, minPreviewBox.width + 1.4f,
                   minPreviewBox.height + 1.4f};
    context.strokeRect(low, 1.0f);
    currentShape->draw(context, low, 0.0f);

    // The colour is set again before each frame because the shape has just drawn with the same
    // context.
    context.setColourRGBA32(FRAME_COLOUR);
    context.strokeRect(maxPreviewBox, 1.0f);
    currentShape->draw(context, maxPreviewBox, 1.0f);

    const float side = customPreviewBox.width;
    // Insets that centre the custom box and match the size set in parameterValueChanged. Side 200
    // and width 0.5 give dx = 80 - 40 = 40, leaving 200 - 80 = 120.
    const float dx = std::round(0.4f * side - previewWidth * 0.4f * side);
    const float dy = std::round(0.4f * side - previewHeight * 0.4f * side);
    const Rect custom{customPreviewBox.x + dx, customPreviewBox.y + dy, customPreviewBox.width - 2.0f * dx,
                      customPreviewBox.height - 2.0f * dy};
    context.setColourRGBA32(FRAME_COLOUR);
    context.strokeRect(custom, 1.0f);
    currentShape->draw(context, custom, previewValue);

    if (numRows > 0) {
        const float cellWidth = rowStrip.width / static_cast<float>(numRows);
        for (int32_t i = 0; i < numRows; ++i) {
            const Rect cell{rowStrip.x + static_cast<float>(i) * cellWidth, rowStrip.y, cellWidth, ROW_STRIP_HEIGHT};
            context.setColourRGBA32(FRAME_COLOUR);
            context.strokeRect(cell, 1.0f);
            context.setColourRGBA32(TEXT_COLOUR);
            context.drawTextInRect(currentShape->getPropertyRowName(i), cell, 1, true);
        }
    }
}

bool AM_ShapeEditor::mouseDown(const float point[2], int32_t)
{
    if (currentShape && numRows > 0 && inside(rowStrip, point)) {
        lastX = point[0];
        lastY = point[1];
        const float share = (point[0] - rowStrip.x) * static_cast<float>(numRows) / rowStrip.width;
        // With 4 rows on a strip 200 wide, x offset 120 gives 2.4 and so row 2; offset 200 gives 4
        // and is clamped to 3. A strip of zero width gives 0 / 0, and the self-comparison turns
        // that NaN into row 0 before the cast.
        selectedRow = std::clamp(share == share ? static_cast<int32_t>(share) : 0, 0, numRows - 1);
        currentShape->adjustPropertyRow(selectedRow, 0.0f);
        return true;
    }
    selectedRow = -1;
    openContextMenu(point);
    return true;
}

void AM_ShapeEditor::mouseDrag(const float point[2])
{
    if (selectedRow < 0) {
        return;
    }
    // Positive when y gets smaller. lastY moves along with each call, so the shape receives steps,
    // not the total distance since the press.
    const float delta = lastY - point[1];
    if (delta != 0.0f && currentShape) {
        currentShape->adjustPropertyRow(selectedRow, delta);
        redraw();
    }
    lastX = point[0];
    lastY = point[1];
}

void AM_ShapeEditor::mouseUp(const float point[2])
{
    // Applies whatever movement is left since the last drag call; after a press that opened the
    // menu selectedRow is -1 and nothing happens.
    mouseDrag(point);
}

// Builds the menu in a fixed order: open it, add submenus, let broadcasts fill them, then run it.
// A refused submenu is skipped, and the rest of the menu still appears.
void AM_ShapeEditor::openContextMenu(const float point[2])
{
    if (!viewMan) {
        return;
    }
    viewMan->openMenu(this, point, 0);
    const int32_t createMenu = viewMan->addSubMenu(0, "create new", 0, false);
    if (createMenu != AM_MenuTable::REFUSED) {
        for (const int32_t kind : CREATE_ORDER) {
            viewMan->addMenuItem(createMenu, command(CMD_CREATE, kind), AM_shapeMenuLabel(kind), 0,
                                 AM_MenuTable::CHECKABLE, nullptr);
        }
    }
    int32_t shapeMenu = viewMan->addSubMenu(0, "select shape", 0, false);
    if (shapeMenu != AM_MenuTable::REFUSED) {
        broadcast(FLAG_GRAPHIC, AM_ControlMessage::ANSWER_REQUEST, AM_ControlMessage::SHAPE_MENU_ANSWER, &shapeMenu);
    }
    // Reset for each menu, so that handles from an earlier one are not used when colours answer.
    colourMenuCount = 0;
    if (currentShape && currentShape->getNumColourSlots() > 0) {
        const int32_t slotsMenu = viewMan->addSubMenu(0, currentShape->getName(), 0, true);
        const int32_t slots = std::min(currentShape->getNumColourSlots(), COLOUR_ROWS);
        for (int32_t i = 0; slotsMenu != AM_MenuTable::REFUSED && i < slots; ++i) {
            char title[32];
            printFormatted(title, "colour %d", i + 1);
            const int32_t slotMenu = viewMan->addSubMenu(slotsMenu, title, 0, true);
            if (slotMenu == AM_MenuTable::REFUSED) {
                break;
            }
            // Filled without gaps, since the loop ends at the first refusal. Index i is therefore
            // both the submenu's place and the slot number, which the colour answers rely on.
            colourMenus[colourMenuCount++] = slotMenu;
            // Carries null as its data, so choosing it clears the slot in handleMenuCommand.
            viewMan->addMenuItem(slotMenu, command(CMD_COLOUR_SLOT, i), "no colour", 0, AM_MenuTable::CHECKABLE,
                                 nullptr);
        }
        if (colourMenuCount > 0) {
            broadcast(FLAG_COLOUR, AM_ControlMessage::ANSWER_REQUEST, AM_ControlMessage::COLOUR_MENU_ANSWER, colourMenus);
        }
    }
    // Shares CMD_CREATE with the shape kinds and differs only in its value, so handleMenuCommand
    // must test for PREFER_NATIVE as well as the code.
    viewMan->addMenuItem(0, command(CMD_CREATE, PREFER_NATIVE), "prefer native drawing", 0,
                         AM_MenuTable::CHECKABLE | (preferNativeDrawing ? AM_MenuTable::CHECKED : 0u), nullptr);
    viewMan->runMenu(0, 0);
}

bool AM_ShapeEditor::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index,
                                       const AM_MenuEntry& entry)
{
    const int32_t code = AM_MenuTag(entry.tag).code();
    const int32_t value = AM_MenuTag(entry.tag).highBits();
    if (menuTag == AM_MenuTable::EDITOR_MENU_TAG || index == 0) {
        return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
    }
    if (code == CMD_COLOUR_SLOT) {
        // The slot number comes from the menu entry, so it is checked against the current shape
        // before use.
        if (currentShape && value < currentShape->getNumColourSlots()) {
            currentShape->setColourSlot(value, static_cast<AM_Colour*>(entry.data));
            refreshColourRows();
        }
    } else if (code == CMD_SELECT_SHAPE) {
        selectShape(static_cast<AM_Shape*>(entry.data));
        refreshColourRows();
    } else if (code == CMD_CREATE && value == PREFER_NATIVE) {
        preferNativeDrawing = !preferNativeDrawing;
    } else if (code == CMD_CREATE && value >= 1 && value <= 8) {
        AM_Shape* shape = AM_createShape(value, viewMan, 0);
        shape->setFolderIndex(1);
        // Made in the editor: offered, and written with the GUI script.
        shape->setOfferedAndNotWritten(true, false, false);
        if (viewMan) {
            viewMan->addGraphic(shape);
        }
        selectShape(shape);
    } else {
        return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
    }
    redraw();
    return true;
}

// Accepts null, which empties the row strip and shows the caption "shape lab". Resetting
// selectedRow keeps a later drag from adjusting a row picked on the previous shape.
void AM_ShapeEditor::selectShape(AM_Shape* shape)
{
    currentShape = shape;
    numRows = shape ? shape->getNumPropertyRows() : 0;
    selectedRow = -1;
    setCaption(shape ? shape->getName() : "shape lab");
}

// Pushes the shape's colours to rows found by name under the first top control. Names count from 1
// and the message value from 0: slot 0 goes to "*i*Col_Co1". Rows that are not found are skipped.
void AM_ShapeEditor::refreshColourRows()
{
    AM_GuiObject* root = viewMan ? viewMan->getFirstTopControl() : nullptr;
    if (!root) {
        return;
    }
    for (int32_t i = 0; i < COLOUR_ROWS; ++i) {
        char rowName[32];
        printFormatted(rowName, "*i*Col_Co%d", i + 1);
        AM_GuiObject* row = AM_GuiObject::findChildByName(root, rowName);
        if (!row) {
            continue;
        }
        // Rows beyond the shape's slots, or all of them without a shape, are sent null, so they
        // don't keep the previous shape's colour.
        AM_Colour* colour = currentShape && i < currentShape->getNumColourSlots() ? currentShape->getColourSlot(i)
                                                                                 : nullptr;
        row->handleMessage(this, AM_ControlMessage::COLOUR_ROW, i, colour);
    }
}
