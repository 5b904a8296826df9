/*
 * Shows a linked layer stack and lets the user edit it in place. setStack links a stack, puts this
 * control on its layers as change listener and fits the stack to the bounds; draw then renders
 * background and stack into an off-screen image, paints that onto the target and lays two bars of
 * property cells over it. A press picks a drag mode, the drag turns pointer movement into moves,
 * resizes or row changes, and the wheel uses the last remembered pointer position. The stack and
 * the node view are links not owned here, so handleMessage must drop them when they go. Menu
 * commands create stacks and layers, and the layout lines keep the blend mode and the name of the
 * node view.
 */
#include "AM_View/Controls/Editors/AM_ViewGraphicControl.h"
#include "AM_View/GuiObject/AM_MenuTag.h"

#include "AM_View/Controls/Text/AM_TextControlSupport.h"
#include "AM_View/Graphics/AM_View_StackFilters.h"
#include "AM_View/Graphics/AM_View_StackGraphic.h"
#include "ObjectLibrary/AM_FormattedText.h"
#include "ObjectLibrary/AM_Logger.h"
#include "graphics/AM_BlendModes.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

// The position in this list is the slot number: draw reads the colour of slot 0 and the graphic of
// slot 0.
const char kColourSlots[][32] = {"Background"};
const char kGraphicSlots[][32] = {"GraphicControlBackground", "EditImage"};

// Only these two create anything: the menu offers no other filter names.
const char* const kFilterKinds[] = {"blur", "hsv"};

constexpr AM_Rgba32 TEXT_COLOUR = 0xffffffc0;
// drawBar stacks two such cells, the name above and the value below, so the text of a bar is 40
// units high.
constexpr float CELL_HEIGHT = 20.0f;
constexpr float FONT_SIZE = 10.0f;

// The answer of message 49 (AM_ViewControl_Messages.cpp reads it so).
struct TypeQuery {
    // The struct travels through a message as an untyped pointer, so the field order and the 32
    // bytes must change together with the code that reads it. The text is cut to 31 characters and
    // a terminator.
    char typeName[32];
    AM_ViewControl* current;
};

// Packs a command code into the low 16 bits and an index into the high 16; command(5, 2) gives 5 +
// 131072 = 131077. The code must stay below 65536 or it would spill into the index.
int32_t command(int32_t code, int32_t index)
{
    return code + index * 65536;
}

// The left and top edges belong to the box, the right and bottom ones do not, so two boxes side by
// side never both claim a point. An empty box or a NaN coordinate gives false.
bool inside(const Rect& box, const float point[2])
{
    return point[0] >= box.x && point[0] < box.x + box.width && point[1] >= box.y && point[1] < box.y + box.height;
}

// The number of names of a choice list (ended by an empty one).
int32_t choiceCount(const char (*choices)[32])
{
    int32_t count = 0;
    // A null list counts as empty, and the limit of 256 ends the scan of a list without a closing
    // empty name.
    while (choices && count < 256 && choices[count][0] != '\0') {
        ++count;
    }
    return count;
}

// The smallest box around both. {10, 10, 20, 20} with {40, 0, 10, 15} has its edges at 10, 0, 50
// and 30, which gives {10, 0, 40, 30}.
Rect unite(const Rect& a, const Rect& b)
{
    const float left = std::min(a.x, b.x);
    const float top = std::min(a.y, b.y);
    const float right = std::max(a.x + a.width, b.x + b.width);
    const float bottom = std::max(a.y + a.height, b.y + b.height);
    return Rect{left, top, right - left, bottom - top};
}

float clampRow(float number, const PropertyEntry& row)
{
    // A NaN would pass through std::clamp unchanged, so anything not finite becomes the row's
    // minimum.
    if (!std::isfinite(number)) {
        return row.min;
    }
    // std::clamp is undefined when its upper bound is below the lower one; a row with max below
    // min is therefore pinned to min.
    return std::clamp(number, row.min, std::max(row.min, row.max));
}

// Every selected layer (never one inside another: selecting a layer
// deselects its ancestors and descendants).
template <typename Visit>
void forSelected(AM_View_StackGraphic* stack, Visit&& visit)
{
    AM_View_StackElement* root = stack ? stack->getRootLayer() : nullptr;
    if (!root) {
        return;
    }
    // The layers are gathered first and visited after the walk has ended, so a visitor may walk
    // the tree itself, as resizeSelected does. These are plain pointers: a visitor must not
    // destroy layers.
    std::vector<AM_View_StackElement*> chosen;
    root->forEach([&chosen](AM_View_StackElement& layer) {
        if (layer.isSelected()) {
            chosen.push_back(&layer);
        }
    });
    for (AM_View_StackElement* layer : chosen) {
        visit(*layer);
    }
}

} // namespace

// One row per view setting: start value, minimum, maximum, and the change for one wheel event. Row
// 0 starts at 1.0, and a notch forward makes it 1.1, up to 5.0. The row number is also the offset
// from FIRST_WHEEL_COMMAND in the menu, so reordering rows changes what a menu command selects.
const AM_ViewGraphicControl::Range AM_ViewGraphicControl::VIEW_SETTING_RANGES[VIEW_SETTING_COUNT] = {
    {1.0f, 0.1f, 5.0f, 0.1f},  {1.0f, 1.0f, 5.0f, 0.01f},  {0.0f, -1.0f, 1.0f, 0.01f}, {0.0f, -1.0f, 1.0f, 0.01f},
    {1.0f, 0.0f, 3.0f, 0.01f}, {2.0f, 0.0f, 3.0f, 0.01f},  {2.0f, 0.0f, 3.0f, 0.01f},  {0.0f, 0.0f, 8.0f, 1.0f},
    {1.0f, 1.0f, 2.0f, 0.01f}, {1.0f, 1.0f, 20.0f, 1.0f},
};

AM_ViewGraphicControl::AM_ViewGraphicControl(AM_ViewManBase* owner, const float rect[4])
    : AM_ViewControl(owner, rect)
{
    nameAfterType();
    setCreator(&create);
    registerColourGraphicSlots(0, 0, nullptr, 0, nullptr, 1, kColourSlots, 2, kGraphicSlots, false);
    for (int32_t i = 0; i < VIEW_SETTING_COUNT; ++i) {
        viewSettings[static_cast<size_t>(i)] = VIEW_SETTING_RANGES[i].initial;
    }
}

AM_ViewGraphicControl::~AM_ViewGraphicControl()
{
    // The stack outlives this control, and a layer that kept it as listener would call into a
    // destroyed object. This needs a valid stack pointer, which handleMessage ensures by clearing
    // it when the stack is released.
    releaseLayers();
    delete offscreen;
    offscreen = nullptr;
}

AM_ViewControl* AM_ViewGraphicControl::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_ViewGraphicControl(owner, rect);
}

// --- links ---------------------------------------------------------------------------------

void AM_ViewGraphicControl::handleMessage(AM_Object* sender, int32_t type, int32_t messageValue, void* data)
{
    // This message ends here and does not reach the base, whereas a changed graphic asks for a
    // redraw and is then passed on.
    if (type == AM_ControlMessage::IMAGE_LOADED) {
        return;
    }
    if (type == AM_ControlMessage::GRAPHIC_CHANGED) {
        invalidate();
    } else if (stack && ((type == AM_ControlMessage::GRAPHIC_RELEASED && data == stack) ||
                         (type == AM_ControlMessage::FORGET_CONTROL && sender == static_cast<AM_Object*>(stack)))) {
        // The stack is going: its layers with it, so nothing to release.
        stack = nullptr;
        // The link is already null at this point, so the node view receives a null root and lets
        // go of layers that are about to disappear. Calling this before clearing the link would
        // hand it the dying root again.
        showRootInNodeView();
        invalidate();
        return;
    } else if (type == AM_ControlMessage::FORGET_CONTROL && sender && sender == clientNodeView) {
        clientNodeView = nullptr;
        clientNodeViewName.clear();
    }
    AM_ViewControl::handleMessage(sender, type, messageValue, data);
}

void AM_ViewGraphicControl::stackElementChanged(AM_View_StackElement&)
{
    stackChanged();
}

void AM_ViewGraphicControl::stackChanged()
{
    invalidate();
}

AM_ViewControl* AM_ViewGraphicControl::getClientNodeView()
{
    if (!clientNodeView) {
        return nullptr;
    }
    // A view that went with its tree (a rebuild, an injected script) sent no
    // message: only the address is compared, never read through.
    AM_ViewControl* root = viewMan ? viewMan->getFirstTopControl() : nullptr;
    // Name and address must both match. A view that was renamed since, or another control found
    // first under the same name, ends the link as well.
    AM_GuiObject* found = root ? AM_GuiObject::findChildByName(root, clientNodeViewName.c_str()) : nullptr;
    if (found != static_cast<AM_GuiObject*>(clientNodeView)) {
        clientNodeView = nullptr;
        clientNodeViewName.clear();
    }
    return clientNodeView;
}

void AM_ViewGraphicControl::setClientNodeView(AM_ViewControl* view)
{
    clientNodeView = view;
    // The name is copied while the view is certainly alive, because getClientNodeView must not
    // read it through a pointer that may have gone stale.
    clientNodeViewName = view ? view->getName() : "";
}

void AM_ViewGraphicControl::showRootInNodeView()
{
    // Without a linked view, or with one that is no stack tree, nothing happens. Without a stack
    // the tree gets a null root, which empties it of this control's layers.
    if (auto* tree = dynamic_cast<iView_StackTreeView*>(getClientNodeView())) {
        tree->setRoot(stack ? stack->getRootLayer() : nullptr);
    }
}

void AM_ViewGraphicControl::adoptLayers()
{
    if (AM_View_StackElement* root = stack ? stack->getRootLayer() : nullptr) {
        root->forEach([this](AM_View_StackElement& layer) {
            // A layer has room for one listener, and one set by somebody else is left in place.
            // releaseLayers mirrors this by clearing only the layers that point at this control.
            if (!layer.getChangeListener()) {
                layer.setChangeListener(this);
            }
        });
    }
}

void AM_ViewGraphicControl::releaseLayers()
{
    if (AM_View_StackElement* root = stack ? stack->getRootLayer() : nullptr) {
        root->forEach([this](AM_View_StackElement& layer) {
            if (layer.getChangeListener() == this) {
                layer.setChangeListener(nullptr);
            }
        });
    }
}

void AM_ViewGraphicControl::setStack(AM_View_StackGraphic* newStack)
{
    if (newStack != stack) {
        // The listeners must come off while the link still names the old stack; after the
        // assignment its layers could no longer be reached from here.
        releaseLayers();
        stack = newStack;
        adoptLayers();
    }
    // Runs even when the same stack is chosen again, which refits it to the bounds. A control
    // without area leaves the stack's size as it was instead of making it zero.
    if (stack && bounds[2] > 0.0f && bounds[3] > 0.0f) {
        stack->setWidth(bounds[2]);
        stack->setHeight(bounds[3]);
    }
    showRootInNodeView();
    invalidate();
}

float AM_ViewGraphicControl::getViewSetting(int32_t index) const
{
    // An index outside the table gives 0, which for some settings lies below their own minimum.
    return index >= 0 && index < VIEW_SETTING_COUNT ? viewSettings[static_cast<size_t>(index)] : 0.0f;
}

// --- geometry and drawing -------------------------------------------------------------------

void AM_ViewGraphicControl::boundsChanged()
{
    if (offscreen) {
        // Fractions are cut off, so bounds of 300.7 give an image 300 wide, the same result as the
        // floor in makeOffscreen. The image is resized only when the whole number changes.
        const int32_t width = static_cast<int32_t>(bounds[2]);
        const int32_t height = static_cast<int32_t>(bounds[3]);
        if (width >= 1 && height >= 1 && width <= MAX_OFFSCREEN_SIDE && height <= MAX_OFFSCREEN_SIDE) {
            if (offscreen->getWidth() != width || offscreen->getHeight() != height) {
                offscreen->setSize(width, height);
            }
        } else {
            // An image that no longer fits the limits is dropped; the next draw calls
            // makeOffscreen, which creates one again once the size is acceptable.
            delete offscreen;
            offscreen = nullptr;
        }
    }
    if (stack && bounds[2] > 0.0f && bounds[3] > 0.0f) {
        stack->setWidth(bounds[2]);
        stack->setHeight(bounds[3]);
    }
    invalidate();
}

void AM_ViewGraphicControl::makeOffscreen()
{
    if (offscreen || !viewMan) {
        return;
    }
    const float width = std::floor(bounds[2]);
    const float height = std::floor(bounds[3]);
    // Written as a negated whole so that a NaN side, for which every comparison is false, is
    // refused too.
    if (!(width >= 1.0f && height >= 1.0f && width <= MAX_OFFSCREEN_SIDE && height <= MAX_OFFSCREEN_SIDE)) {
        // Drawing comes here again and again while the size is unsuitable, so the flag keeps the
        // log to a single line.
        if (!offscreenRefused) {
            offscreenRefused = true;
            logMessage("%s: %.0f x %.0f is no size for its image (1 to %d a side); the stack is not drawn", name,
                       width, height, MAX_OFFSCREEN_SIDE);
        }
        return;
    }
    const float area[4] = {0.0f, 0.0f, width, height};
    // The result is tested by draw: without an image the two bars still appear, and the next
    // drawing asks again.
    offscreen = viewMan->createOffscreenContext(area);
}

void AM_ViewGraphicControl::draw(AM_Context& context)
{
    makeOffscreen();
    if (offscreen) {
        offscreen->setBlendMode(1);
        offscreen->clear();
        const Rect area{0.0f, 0.0f, static_cast<float>(offscreen->getWidth()),
                        static_cast<float>(offscreen->getHeight())};
        // Back to front: the colour, then the background graphic, then the stack. Each one covers
        // what lies before it, so the order matters.
        if (AM_Colour* background = getColour(0)) {
            offscreen->setColour(background);
            offscreen->fillRect(area);
        }
        if (AM_Graphic* background = getGraphic(0)) {
            background->draw(*offscreen, area, 1.0f);
        }
        if (stack) {
            // The value row runs from 0 to 100 while the stack is drawn with a fraction: 50
            // becomes 0.5.
            stack->draw(*offscreen, area, value * 0.01f);
        }
        offscreen->paintInto(context, ownRect(), 0);
    }
    // The bars go straight into the target after the image has been painted, since otherwise the
    // image would cover them.
    drawSelectionBar(context);
    drawLayerBar(context);
}

void AM_ViewGraphicControl::buildSelectionBar()
{
    bool any = false;
    Rect box{};
    forSelected(stack, [&](AM_View_StackElement& layer) {
        // A selected folder adds nothing to the box, so with only folders selected, or with
        // nothing selected, all four numbers read 0.
        if (!layer.isImage()) {
            return;
        }
        box = any ? unite(box, layer.getRect()) : layer.getRect();
        any = true;
    });
    selectionBox = box;
    using K = PropertyEntry;
    // The first four rows point into selectionBox, a copy: writing through them does not reach the
    // layers, which is why a drag goes through moveSelected and resizeSelected instead. The fifth
    // points at the control's own value and can be changed directly.
    selectionRows[0] = makePropertyRow("x", K::FLOAT, &selectionBox.x, -1000.0f, 2000.0f, 0.0f, 1.0f);
    selectionRows[1] = makePropertyRow("y", K::FLOAT, &selectionBox.y, -1000.0f, 2000.0f, 0.0f, 1.0f);
    selectionRows[2] = makePropertyRow("w", K::FLOAT, &selectionBox.width, 8.0f, 2000.0f, 100.0f, 1.0f);
    selectionRows[3] = makePropertyRow("h", K::FLOAT, &selectionBox.height, 8.0f, 2000.0f, 100.0f, 1.0f);
    selectionRows[4] = makePropertyRow("value", K::FLOAT, &value, 0.0f, 100.0f, 0.0f, 1.0f);
}

// Fills out with the property rows of the selected layer and returns their number, 0 without a
// layer. A first call with null only counts, so the table is not touched before the number is
// known to fit. The rows point at live values that changeRow writes to, so fetch them anew for
// each event and do not keep them.
int32_t AM_ViewGraphicControl::getLayerRows(PropertyEntry* out)
{
    AM_View_StackElement* layer = stack ? stack->getSelectedLayer() : nullptr;
    if (!layer || !out) {
        return 0;
    }
    // The table has the room every property table promises; a layer that
    // would need more is not filled at all.
    const int32_t wanted = layer->getPropertyNames(nullptr);
    if (wanted < 0 || wanted > ROW_ROOM) {
        if (!rowsRefusedLogged) {
            rowsRefusedLogged = true;
            logMessage("%s: layer '%s' has %d rows, more than the %d the bar holds; none are shown", name,
                       layer->getName(), wanted, ROW_ROOM);
        }
        return 0;
    }
    // The filling call reports its own count; the clamp keeps callers within the table even if
    // that differs from the first answer.
    return std::clamp(layer->getPropertyNames(out), 0, ROW_ROOM);
}

void AM_ViewGraphicControl::drawBar(AM_Context& context, const PropertyEntry* rows, int32_t count, float barY)
{
    if (count <= 0 || !(bounds[2] > 0.0f)) {
        return;
    }
    context.setFontSize(FONT_SIZE);
    context.setColourRGBA32(TEXT_COLOUR);
    // The cells share the width evenly: five rows over 300 units get 60 each. barCell uses the
    // same division, and both must change together or a press would hit the wrong row.
    const float cellWidth = bounds[2] / static_cast<float>(count);
    char text[64];
    for (int32_t i = 0; i < count; ++i) {
        const PropertyEntry& row = rows[i];
        const float x = bounds[0] + static_cast<float>(i) * cellWidth;
        context.drawTextInRect(row.name, Rect{x, barY, cellWidth, CELL_HEIGHT}, 1, true);
        if (!row.value) {
            std::snprintf(text, sizeof text, "n/a");
        } else if (row.kind == PropertyEntry::FLOAT) {
            std::snprintf(text, sizeof text, "%f", static_cast<double>(*static_cast<const float*>(row.value)));
        } else if (row.kind == PropertyEntry::INTEGER) {
            const int32_t number = *static_cast<const int32_t*>(row.value);
            // A number without a matching name, negative or past the end of the list, is printed
            // as a number instead of indexing outside the list.
            if (row.choices && number >= 0 && number < choiceCount(row.choices)) {
                std::snprintf(text, sizeof text, "%s", row.choices[number]);
            } else {
                std::snprintf(text, sizeof text, "%d", number);
            }
        } else if (row.kind == PropertyEntry::TEXT) {
            std::snprintf(text, sizeof text, "%s", static_cast<const char*>(row.value));
        } else if (row.kind == PropertyEntry::BOOLEAN) {
            std::snprintf(text, sizeof text, "%s", *static_cast<const bool*>(row.value) ? "On" : "Off");
        } else {
            std::snprintf(text, sizeof text, "n/a");
        }
        context.drawTextInRect(text, Rect{x, barY + CELL_HEIGHT, cellWidth, CELL_HEIGHT}, 1, true);
    }
}

void AM_ViewGraphicControl::drawSelectionBar(AM_Context& context)
{
    // The rows are built again for each drawing, so the box follows layers that were moved,
    // resized or selected in the meantime.
    buildSelectionBar();
    drawBar(context, selectionRows.data(), SELECTION_ENTRIES, bounds[1]);
}

void AM_ViewGraphicControl::drawLayerBar(AM_Context& context)
{
    std::array<PropertyEntry, ROW_ROOM> rows{};
    const int32_t count = getLayerRows(rows.data());
    // The bar sits on the lower edge of the bounds; mouseDown and mouseWheel compute the same
    // position for their hit tests.
    drawBar(context, rows.data(), count, bounds[1] + bounds[3] - BAR_HEIGHT);
}

// --- pointer --------------------------------------------------------------------------------

int32_t AM_ViewGraphicControl::barCell(const float point[2], float barY, int32_t count) const
{
    if (count <= 0 || !(bounds[2] > 0.0f) || !inside(Rect{bounds[0], barY, bounds[2], BAR_HEIGHT}, point)) {
        return -1;
    }
    // With a width of 300, five cells and a point 130 units from the left, 130 * 5 / 300 is 2.17,
    // so cell 2. The clamp catches a share that rounds up to the count just inside the right edge.
    // A point outside the bar has already returned -1.
    const float share = (point[0] - bounds[0]) * static_cast<float>(count) / bounds[2];
    return std::clamp(static_cast<int32_t>(share), 0, count - 1);
}

bool AM_ViewGraphicControl::mouseDown(const float point[2], int32_t modifiers)
{
    pointer[0] = point[0];
    pointer[1] = point[1];
    // The menu branch returns before the drag mode or the last position is touched, so opening a
    // menu starts no drag.
    if (modifiers & AM_InputModifier::CONTEXT) {
        openContextMenu(point);
        return viewMan ? viewMan->runMenu(0, 0) != 0 : false;
    }
    lastX = point[0];
    lastY = point[1];
    // The upper bar is tested first and wins where the two bars overlap in a low control.
    selectionBarIndex = barCell(point, bounds[1], SELECTION_ENTRIES);
    if (selectionBarIndex >= 0) {
        dragMode = SELECTION_ROW;
        return true;
    }
    std::array<PropertyEntry, ROW_ROOM> rows{};
    layerBarIndex = barCell(point, bounds[1] + bounds[3] - BAR_HEIGHT, getLayerRows(rows.data()));
    if (layerBarIndex >= 0) {
        dragMode = LAYER_ROW;
        return true;
    }
    invalidate();
    // The pair of keys has to be tested before SUPER alone, which would also be true for it.
    if ((modifiers & AM_InputModifier::SUPER) && (modifiers & AM_InputModifier::SHIFT)) {
        dragMode = UNIFORM_RESIZE;
    } else if (modifiers & AM_InputModifier::SUPER) {
        dragMode = RESIZE;
    } else {
        dragMode = MOVE;
    }
    return true;
}

// Applies a drag or wheel amount to the value a row points at. For a switch only the direction
// counts: a drag upwards or a positive wheel step turns it on, the opposite turns it off. Rows
// without a value and amounts that are not finite are ignored.
void AM_ViewGraphicControl::changeRow(PropertyEntry& row, float amount, bool fromDrag, float dy)
{
    if (!row.value || !std::isfinite(amount)) {
        return;
    }
    switch (row.kind) {
    case PropertyEntry::BOOLEAN:
        *static_cast<bool*>(row.value) = fromDrag ? dy < 0.0f : amount > 0.0f;
        break;
    case PropertyEntry::INTEGER: {
        auto* number = static_cast<int32_t*>(row.value);
        // The change is cut towards zero before it is added: 2.6 adds 2, and 0.5 adds nothing. The
        // sum is formed in double, so it cannot overflow an int32_t before the clamp brings it
        // back into the row's range.
        const double changed = static_cast<double>(*number) + std::trunc(static_cast<double>(amount * row.step));
        const double low = row.min;
        const double high = std::max(row.min, row.max);
        *number = static_cast<int32_t>(std::clamp(changed, low, high));
        break;
    }
    case PropertyEntry::FLOAT: {
        // With a step of 1, dragging up by 12 units takes the value row from 40 to 52, and the
        // row's maximum stops it at 100.
        auto* number = static_cast<float*>(row.value);
        *number = clampRow(*number + amount * row.step, row);
        break;
    }
    // Text and other kinds are shown in the bar but cannot be changed with the pointer.
    default:
        break;
    }
}

void AM_ViewGraphicControl::moveSelected(float dx, float dy)
{
    // One NaN added to a position would stay there through every later move, so such a delta is
    // dropped whole.
    if (!std::isfinite(dx) || !std::isfinite(dy)) {
        return;
    }
    forSelected(stack, [&](AM_View_StackElement& layer) { layer.moveBy(dx, dy); });
}

// Adds dw and dh to each selected layer, limited so that the smallest image reached is not shrunk
// below MIN_LAYER_SIDE. The limited change is the same for every layer, so they keep their size
// differences.
void AM_ViewGraphicControl::resizeSelected(float dw, float dh, bool centred, bool uniform)
{
    if (!std::isfinite(dw) || !std::isfinite(dh)) {
        return;
    }
    // The smallest image layer the change reaches (a folder passes it to
    // every layer below it) limits a shrink.
    float narrowest = std::numeric_limits<float>::infinity();
    float lowest = std::numeric_limits<float>::infinity();
    forSelected(stack, [&](AM_View_StackElement& selected) {
        selected.forEach([&](AM_View_StackElement& layer) {
            if (layer.isImage()) {
                narrowest = std::min(narrowest, layer.getRect().width);
                lowest = std::min(lowest, layer.getRect().height);
            }
        });
    });
    // Still infinite means that no image was met, for instance when only an empty folder is
    // selected.
    if (!std::isfinite(narrowest)) {
        return; // nothing with a size is selected
    }
    // Growth passes unchanged. With a smallest side 20 above the minimum, a change of -50 becomes
    // -20. If that side is already below the minimum, the inner min gives 0, so it is neither
    // shrunk further nor pushed up to the minimum.
    auto limit = [](float change, float smallest) {
        return change < 0.0f ? std::max(change, std::min(0.0f, MIN_LAYER_SIDE - smallest)) : change;
    };
    if (uniform) {
        // Uniform means the same number of units on both sides, not the same ratio: +10 turns 100
        // x 50 into 110 x 60. Only dw is read, and the smaller of both limits applies to the two
        // sides.
        dw = dh = limit(dw, std::min(narrowest, lowest));
    } else {
        dw = limit(dw, narrowest);
        dh = limit(dh, lowest);
    }
    if (dw == 0.0f && dh == 0.0f) {
        return;
    }
    forSelected(stack, [&](AM_View_StackElement& layer) {
        layer.resizeBy(dw, dh);
        // Moving back by half of the limited change keeps the centre in place: 10 units wider
        // means 5 units to the left. Drags on the w and h rows pass false, so the position stays
        // and the right or lower edge moves.
        if (centred) {
            layer.moveBy(-dw * 0.5f, -dh * 0.5f);
        }
    });
}

void AM_ViewGraphicControl::mouseDrag(const float point[2])
{
    // The change is measured from the previous drag point, not from the press, so each event adds
    // its own small part. Y grows downwards, hence the -dy below: pulling up increases a value.
    const float dx = point[0] - lastX;
    const float dy = point[1] - lastY;
    lastX = point[0];
    lastY = point[1];
    pointer[0] = point[0];
    pointer[1] = point[1];
    switch (dragMode) {
    case LAYER_ROW: {
        std::array<PropertyEntry, ROW_ROOM> rows{};
        // The rows are fetched for each move, and the index from the press is checked against the
        // new count, because the selected layer may have fewer rows by now.
        const int32_t count = getLayerRows(rows.data());
        if (layerBarIndex >= 0 && layerBarIndex < count) {
            changeRow(rows[static_cast<size_t>(layerBarIndex)], -dy, true, dy);
        }
        break;
    }
    case MOVE:
        moveSelected(dx, dy);
        break;
    case RESIZE:
        resizeSelected(dx, -dy, true, false);
        break;
    case UNIFORM_RESIZE:
        resizeSelected(-dy, -dy, true, true);
        break;
    case SELECTION_ROW:
        switch (selectionBarIndex) {
        case 0:
            moveSelected(-dy, 0.0f);
            break;
        case 1:
            // The only row that takes dy unnegated: the layers follow the pointer, so pulling up
            // by 5 lowers y by 5.
            moveSelected(0.0f, dy);
            break;
        case 2:
            resizeSelected(-dy, 0.0f, false, false);
            break;
        case 3:
            resizeSelected(0.0f, -dy, false, false);
            break;
        case 4:
            // Sets the row's pointer and range before changeRow uses them, rather than relying on
            // an earlier drawing.
            buildSelectionBar();
            changeRow(selectionRows[4], -dy, true, dy);
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
    invalidate();
}

// The drag has already applied every change, so a release has nothing left to commit.
void AM_ViewGraphicControl::mouseUp(const float*) {}

bool AM_ViewGraphicControl::mouseEntered(const float*, const float point[2])
{
    // A wheel event brings no position of its own, so the pointer is remembered on entering,
    // moving, pressing and dragging for mouseWheel to find the cell under it.
    pointer[0] = point[0];
    pointer[1] = point[1];
    return true;
}

void AM_ViewGraphicControl::mouseMovedInside(const float*, const float point[2])
{
    pointer[0] = point[0];
    pointer[1] = point[1];
}

void AM_ViewGraphicControl::mouseWheel(float step, int32_t)
{
    if (!std::isfinite(step) || step == 0.0f) {
        return;
    }
    const int32_t selectionCell = barCell(pointer, bounds[1], SELECTION_ENTRIES);
    std::array<PropertyEntry, ROW_ROOM> rows{};
    const int32_t layerCell = selectionCell >= 0 ? -1
                                                 : barCell(pointer, bounds[1] + bounds[3] - BAR_HEIGHT,
                                                           getLayerRows(rows.data()));
    if (selectionCell >= 0) {
        // Over x, y, w and h only the box changes, and the next drawing
        // builds it again: only "value" keeps a wheel step.
        buildSelectionBar();
        changeRow(selectionRows[static_cast<size_t>(selectionCell)], step, false, 0.0f);
    } else if (layerCell >= 0) {
        changeRow(rows[static_cast<size_t>(layerCell)], step, false, 0.0f);
    } else {
        // The target is clamped before it indexes the two tables. Here only the sign of the step
        // counts: a step of 3 moves the setting by one range step, whereas over a bar cell
        // changeRow multiplies by the full amount.
        const int32_t target = std::clamp(wheelTarget, 0, VIEW_SETTING_COUNT - 1);
        const Range& range = VIEW_SETTING_RANGES[target];
        float& setting = viewSettings[static_cast<size_t>(target)];
        setting = std::clamp(setting + (step > 0.0f ? range.step : -range.step), range.min, range.max);
    }
    invalidate();
}

// --- menus ----------------------------------------------------------------------------------

void AM_ViewGraphicControl::addStackItems(AM_Graphic* first, int32_t parent)
{
    // Siblings are handled by the loop and children by recursion, and every stack found goes under
    // the same parent, so the nested graphics come out as one flat list. A node that is no graphic
    // is skipped together with its children.
    for (AM_Tree* node = first; node; node = node->getNextSibling()) {
        auto* graphic = AM_asGraphic(node);
        if (!graphic) {
            continue;
        }
        // The type name is checked besides the cast, so a derived graphic with another type name
        // is not listed, though its children are still searched.
        if (auto* listed = dynamic_cast<AM_View_StackGraphic*>(graphic);
            listed && std::strcmp(graphic->getTypeName(), "stack") == 0) {
            const uint32_t flags = listed == stack ? AM_MenuTable::CHECKABLE | AM_MenuTable::CHECKED : 0u;
            // The pointer is stored as the stack type because handleMenuCommand casts the entry's
            // data straight back to that type.
            viewMan->addMenuItem(parent, command(CMD_STACK, CHOOSE_STACK), graphic->getName(), 0, flags, listed);
        }
        addStackItems(AM_asGraphic(graphic->getFirstChild()), parent);
    }
}

void AM_ViewGraphicControl::openContextMenu(const float point[2])
{
    if (!viewMan) {
        return;
    }
    viewMan->openMenu(this, point, 0);
    // Layers need a stack to go into, so their entries appear only when one is linked. Creating or
    // choosing a stack is offered in both cases.
    if (stack) {
        const int32_t filters = viewMan->addSubMenu(0, "Add New...", 0, false);
        // A submenu can be refused, and its answer is then no valid parent for further entries.
        if (filters != AM_MenuTable::REFUSED) {
            for (const char* kind : kFilterKinds) {
                viewMan->addMenuItem(filters, command(CMD_STACK, ADD_FILTER), kind, 0, 0, nullptr);
            }
        }
        viewMan->addMenuItem(0, command(CMD_STACK, NEW_FOLDER), "New Folder", 0, 0, nullptr);
        const int32_t graphics = viewMan->addSubMenu(0, "Add Graphic", 0, false);
        if (graphics != AM_MenuTable::REFUSED) {
            viewMan->addGraphicsMenu(graphics, command(CMD_GRAPHIC, 1));
        }
    }
    viewMan->addMenuItem(0, command(CMD_STACK, NEW_STACK), "New Stack", 0, 0, nullptr);
    addStackItems(viewMan->getFirstGraphic(), 0);
}

void AM_ViewGraphicControl::addLayer(std::unique_ptr<AM_View_StackElement> layer)
{
    if (!stack || !layer) {
        return;
    }
    // The plain pointer is taken first because the owner is empty after the move. Once insertLayer
    // has refused the layer it must not be used again, which is why the function returns at once.
    AM_View_StackElement* added = layer.get();
    added->setChangeListener(this);
    if (!stack->insertLayer(std::move(layer))) {
        return;
    }
    added->clearSelection();
    added->setSelected(true);
    if (AM_ViewControl* view = getClientNodeView()) {
        view->invalidate();
    }
    invalidate();
}

void AM_ViewGraphicControl::wrapGraphic(AM_Graphic* graphic)
{
    if (!stack || !graphic) {
        return;
    }
    // A stack holding itself as an image would draw itself without end.
    if (graphic == static_cast<AM_Graphic*>(stack)) {
        logMessage("%s: stack '%s' cannot hold an image layer of itself", name, stack->getName());
        return;
    }
    auto image = std::make_unique<AM_View_StackImage>(viewMan);
    const Rect area = ownRect();
    image->setSource(graphic, &area);
    addLayer(std::move(image));
}

void AM_ViewGraphicControl::addFilter(const char* kind)
{
    if (!stack || !viewMan) {
        return;
    }
    AM_Graphic* filter = AM_createStackFilter(kind, viewMan, 0);
    if (!filter) {
        return;
    }
    // The new filter joins the view manager's graphics before a layer refers to it; the layer
    // takes it as a source, just like a graphic picked from the menu.
    viewMan->addGraphic(filter);
    wrapGraphic(filter);
}

void AM_ViewGraphicControl::newStack()
{
    if (!viewMan) {
        return;
    }
    auto* made = new AM_View_StackGraphic(viewMan, 0);
    // The folder goes in before setStack, whose adoptLayers puts the listener only on layers that
    // are already there.
    made->insertLayer(std::make_unique<AM_View_StackFolder>(viewMan));
    viewMan->addGraphic(made);
    setStack(made);
}

void AM_ViewGraphicControl::newFolder()
{
    // Without a stack, addLayer returns early and the new folder is destroyed with its unique_ptr.
    addLayer(std::make_unique<AM_View_StackFolder>(viewMan));
}

bool AM_ViewGraphicControl::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index,
                                              const AM_MenuEntry& entry)
{
    const int32_t code = AM_MenuTag(entry.tag).code();
    const int32_t item = AM_MenuTag(entry.tag).value();
    if (menuTag == AM_MenuTable::EDITOR_MENU_TAG) {
        if (code == CMD_STACK) {
            return true;
        }
        // The entry counts only when its parent is the submenu that buildEditMenu made last; that
        // ties the untyped data to a control that answered the query.
        if (code == CMD_ATTACH && attachMenu > 0 &&
            static_cast<int32_t>(entry.flags & AM_MenuTable::PARENT_MASK) == attachMenu) {
            setClientNodeView(static_cast<AM_ViewControl*>(entry.data));
            showRootInNodeView();
            invalidate();
            return true;
        }
        return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
    }
    if (menuTag != 0 || index == 0) {
        return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
    }
    // These entries carry a graphic in their data. With a stack linked it becomes a new image
    // layer; otherwise it goes into the graphic slot numbered by the item.
    const bool graphicCommand = code == CMD_GRAPHIC || (code == CMD_STACK && item >= 0 && item < FIRST_WHEEL_COMMAND);
    if (graphicCommand) {
        auto* graphic = static_cast<AM_Graphic*>(entry.data);
        if (stack) {
            wrapGraphic(graphic);
        } else {
            setGraphicSlot(graphic, item);
        }
        invalidate();
        return true;
    }
    if (code != CMD_STACK || item > ADD_FILTER) {
        return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
    }
    switch (item) {
    case NEW_STACK:
        newStack();
        return true;
    case NEW_FOLDER:
        newFolder();
        return true;
    case CHOOSE_STACK:
        setStack(static_cast<AM_View_StackGraphic*>(entry.data));
        return true;
    case ADD_FILTER:
        // The visible title doubles as the filter's kind, so translating or rewording the menu
        // text would stop the filter from being created.
        addFilter(entry.title);
        return true;
    default:
        break;
    }
    // Only the commands that exist: blend modes 1 to 12, view settings 0 to 9.
    if (item >= FIRST_SETTING10_COMMAND) {
        viewSetting10 = item - FIRST_SETTING10_COMMAND;
    } else if (item > FIRST_BLEND_COMMAND && item <= FIRST_BLEND_COMMAND + LAST_BLEND_MODE) {
        // The offset is the mode itself: FIRST_BLEND_COMMAND + 3 selects mode 3, and an offset of
        // 0 is not accepted.
        blendMode = item - FIRST_BLEND_COMMAND;
    } else if (item >= FIRST_WHEEL_COMMAND && item < FIRST_WHEEL_COMMAND + VIEW_SETTING_COUNT) {
        wheelTarget = item - FIRST_WHEEL_COMMAND;
    } else {
        // A number that matches no command is consumed without a redraw and does not reach the
        // base.
        return true;
    }
    invalidate();
    return true;
}

int32_t AM_ViewGraphicControl::buildEditMenu(const float point[2], bool show)
{
    return AM_TextControlSupport::buildEditMenu(viewMan, this, name, point, show, [&](AM_ViewManBase& manager) {
        // The base adds its entries with show off, so the menu is not shown before the entries
        // below have joined it.
        AM_ViewControl::buildEditMenu(point, false);
        manager.addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
        // The number is kept in a member because handleMenuCommand later needs it to recognise the
        // entries of this submenu.
        attachMenu = manager.addSubMenu(0, "Attach NodeView", 0, false);
        if (attachMenu > 0) {
            TypeQuery query{};
            std::snprintf(query.typeName, sizeof query.typeName, "%s", "NodeView");
            query.current = getClientNodeView();
            // The controls that answer add their entries to attachMenu. The query is a local
            // variable, so its address must not be kept beyond the broadcast.
            manager.broadcast(FLAG_CONTROL, AM_ControlMessage::LIST_BY_TYPE, attachMenu, &query);
        }
    });
}

// --- script lines ---------------------------------------------------------------------------

void AM_ViewGraphicControl::writeLayoutControl(std::FILE* file)
{
    AM_ViewControl::writeLayoutControl(file);
    // Mode 0 writes no line. Other modes are written by name, which readBlendMode tries before it
    // tries a number.
    if (file && blendMode > 0 && blendMode <= LAST_BLEND_MODE) {
        std::fprintf(file, "\nPROPERTY control='%s' name='blendMode' id='0' value='%s'", scriptName(name).c_str(),
                     blendModeName(blendMode));
    }
}

void AM_ViewGraphicControl::writeLayoutProperties(std::FILE* file)
{
    AM_ViewControl::writeLayoutProperties(file);
    // The checked getter drops a link whose view has gone, so the name of a vanished view is not
    // written.
    if (AM_ViewControl* view = getClientNodeView(); file && view) {
        std::fprintf(file, "\nPROPERTY control='%s' name='clientNodeView' id='1' value='%s'", scriptName(name).c_str(),
                     scriptName(view->getName()).c_str());
    }
}

// Accepts a name first, then a whole number from 0 to LAST_BLEND_MODE. Any other text is logged
// with its script position and read as 0, so the result is always a mode within the range.
int32_t AM_ViewGraphicControl::readBlendMode(const char* text) const
{
    if (const int32_t mode = findBlendMode(text); mode >= 0 && mode <= LAST_BLEND_MODE) {
        return mode;
    }
    int32_t number = -1;
    if (AM_PropertyLines::readWholeNumber(text, number) && number >= 0 && number <= LAST_BLEND_MODE) {
        return number;
    }
    logMessage("%scontrol '%s': blendMode '%s' is no blend mode (a name or 0 to %d); read as 0",
               AM_PropertyLines::positionPrefix(getScriptPosition()).c_str(), name, text, LAST_BLEND_MODE);
    return 0;
}

void AM_ViewGraphicControl::readLayoutProperty(const char* key, int32_t id, const char* text)
{
    // The base sees every property first, including the two handled below.
    AM_ViewControl::readLayoutProperty(key, id, text);
    if (!key || !text) {
        return;
    }
    if (std::strcmp(key, "blendMode") == 0) {
        blendMode = readBlendMode(text);
    } else if (std::strcmp(key, "clientNodeView") == 0) {
        // The name is looked up at once, so the view must already exist when this line is read. If
        // it is not found, an earlier link stays as it was.
        AM_ViewControl* first = viewMan ? viewMan->getFirstTopControl() : nullptr;
        auto* found = dynamic_cast<AM_ViewControl*>(first ? AM_GuiObject::findChildByName(first, text) : nullptr);
        if (!found) {
            std::printf("WOOOPS... %s wants clientNodeView %s, but it doesn't exist...\n", name, text);
            return;
        }
        setClientNodeView(found);
        showRootInNodeView();
    }
}
