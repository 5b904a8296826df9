/*
 * Keeps the editor's grid, transform and clone settings and serves them to menus, drawing and
 * snapping. buildEditMenu stores a command number and sometimes a data pointer in each table
 * entry, and handleMenuCommand reads both back from the chosen one, so the two must change
 * together. Those pointers lead into constant tables and literals, which outlive any menu. The
 * grid can change through the menu, the toggle message or a bound value control; drawOverlay and
 * snapToGrid read the fields afresh on each call.
 */
#include "AM_View/Controls/AM_RootView.h"
#include "AM_View/GuiObject/AM_MenuTag.h"

#include "AM_View/Controls/Editors/AM_EditMenus.h"
#include "AM_View/Controls/Lighting/AM_LightingScope.h"
#include "ObjectLibrary/AM_FormattedText.h"
#include "graphics/AM_Context.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const int32_t kGammaType[] = {1};
const int32_t kGridType[] = {0};
const PortDefinition kListeners[] = {
    {0, "Gamma", 1, kGammaType},        {1, "FontGamma", 1, kGammaType}, {2, "FontWeight", 1, kGammaType},
    {3, "FontRenderer", 1, kGammaType}, {4, "FontFace", 1, kGammaType},  {5, "GridSize", 1, kGridType},
};

// Menu entries carry the addresses of these rows, and handleMenuCommand takes the new spacing from
// the row it gets back.
constexpr AM_RootView::GridChoice kGridChoices[AM_RootView::GRID_CHOICES] = {
    {8, "8px"},   {9, "9px"},   {10, "10px"}, {11, "11px"}, {12, "12px"}, {13, "13px"}, {14, "14px"},
    {15, "15px"}, {16, "16px"}, {17, "17px"}, {18, "18px"}, {19, "19px"}, {20, "20px"}, {21, "21px"},
    {22, "22px"}, {23, "23px"}, {24, "24px"}, {25, "25px"}, {26, "26px"}, {27, "27px"}, {28, "28px"},
    {29, "29px"}, {30, "30px"}, {31, "31px"}, {32, "32px"},
};

// Filled once when the program is loaded, with an empty entry after them.
const struct CloneModeNames {
    FixedString32 names[AM_RootView::CLONE_MODES + 1] = {};
    CloneModeNames()
    {
        assignFixedString32(names[0], "empty instance");
        // k is both the number shown and the index, so names[3] reads "Param +3" and matches clone
        // mode 3.
        for (int32_t k = 1; k <= 16; ++k) {
            char text[32];
            std::snprintf(text, sizeof text, "Param +%d", k);
            assignFixedString32(names[k], text);
        }
        assignFixedString32(names[17], "next Module");
    }
} kCloneModes;

const FixedString32 kOffOn[] = {makeFixedString32("off"), makeFixedString32("on"), makeFixedString32("")};

// The command numbers of the root view's menu (high 16 bits).
enum : int32_t {
    // handleMenuCommand switches on these numbers, so each must be unique. An unlisted one, such
    // as 4, is answered as handled and does nothing.
    SHOW_GRID = 1,
    GRID_SPACING = 2,
    SAVE = 3,
    CHECK_OUT = 5,
    CLONING = 6,
    CONSTRUCTION_HISTORY = 7,
    LIVE_SCALE = 8,
    FIRST_CLICK = 9,
    KEY_TEXT = 10,
};

// At the smallest spacing, 8, the remainder always stays below this distance, so every point
// snaps; at 20 only the part from a line to just under 8 beyond it does.
constexpr float kSnapDistance = 8.0f;

int32_t rootCommand(int32_t number)
{
    // GRID_SPACING, for example, becomes 0x20005: number 2 in the high word, code 5 in the low
    // one.
    return AM_MenuTag::make(AM_RootView::ROOT_COMMAND, number);
}

struct KeyEntry {
    const char* title;
    // Travels as the entry's data and is broadcast unchanged as the KEY_TEXT message's data.
    const char* key;
};
const KeyEntry kPaneEntries[] = {
    {"Inspector", "i"}, {"ColurLab", "c"}, {"TreeView", "t"}, {"Transform", "x"}, {"ShapeLab", "s"},
};
// The title "-" is an ordinary entry here: the table knows a separator by its flag, not by its
// text.
const KeyEntry kEditEntries[] = {
    {"Undo", "@u"}, {"Redo", "@r"}, {"Delete Selection", "\b"}, {"+", "+"}, {"-", "-"},
};

} // namespace

AM_RootView::AM_RootView(AM_ViewManBase* viewMan, const float rect[4])
    : AM_ViewControl(viewMan, rect)
{
    setName("root");
    // The 6 is the row count of kListeners, written by hand; a row added there needs it raised as
    // well.
    registerColourGraphicSlots(0, 0, nullptr, 6, kListeners, 0, nullptr, 0, nullptr, false);
    // A plain assignment, so any state bits set earlier during construction are replaced, not
    // added to.
    state = STATE_EDIT | STATE_LOCKED | STATE_NO_HANDLES | STATE_ROOT_VIEW;
}

AM_RootView* AM_RootView::create(AM_ViewManBase* viewMan, const float rect[4])
{
    return new AM_RootView(viewMan, rect);
}

const AM_RootView::GridChoice* AM_RootView::getGridChoices()
{
    return kGridChoices;
}

const FixedString32* AM_RootView::getCloneModeNames()
{
    return kCloneModes.names;
}

void AM_RootView::getTransform(int32_t out[4]) const
{
    out[0] = transformX;
    out[1] = transformY;
    out[2] = transformWidth;
    out[3] = transformHeight;
}

void AM_RootView::setTransform(const int32_t values[4])
{
    transformX = std::clamp(values[0], -100, 100);
    transformY = std::clamp(values[1], -100, 100);
    transformWidth = std::clamp(values[2], 25, 400);
    transformHeight = std::clamp(values[3], 25, 400);
}

void AM_RootView::setCloneCount(int32_t count)
{
    cloneCount = std::clamp(count, 2, 16);
}

void AM_RootView::handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data)
{
    // In edit mode the base class writes these lines; without the state test they would be written
    // twice. data must be an open FILE here.
    if (type == AM_ControlMessage::WRITE_FURTHER_SCRIPT && !(state & STATE_EDIT)) {
        writeLayoutProperties(static_cast<std::FILE*>(data));
    } else if (type == AM_ControlMessage::TOGGLE_GRID) {
        AM_ViewSlot* record = viewMan ? viewMan->getViewSlot(0) : nullptr;
        showGrid = showGrid ? 0 : 1;
        invalidate();
        // Without a view manager or a slot record the grid still toggles; only the notice is left
        // out. The record is filled completely before setViewSlotValue is called for the same
        // slot.
        if (record) {
            record->control = this;
            printFormatted(record->name, "%s", showGrid ? "Grid ON" : "Grid OFF");
            printFormatted(record->text, "pix: %d", gridSpacing);
            viewMan->setViewSlotValue(0, 0, nullptr);
        }
    } else if (type == AM_ControlMessage::PREFERENCES) {
        struct Binding {
            const char* control;
            const char* label;
            int32_t* field;
            const FixedString32* options;
            int32_t minimum;
            int32_t maximum;
        };
        // The ranges repeat those of setTransform, setCloneCount and the spacing menu, so a
        // changed limit has to be changed in both places.
        const Binding bindings[] = {
            {"*i*GridMenu", "Grid px", &gridSpacing, nullptr, 8, 32},
            {"*i*GridSwitch", "show Grid", &showGrid, kOffOn, 0, 1},
            {"*i*TF_x", nullptr, &transformX, nullptr, -100, 100},
            {"*i*TF_y", nullptr, &transformY, nullptr, -100, 100},
            {"*i*TF_w", nullptr, &transformWidth, nullptr, 25, 400},
            {"*i*TF_h", nullptr, &transformHeight, nullptr, 25, 400},
            {"*i*CloneArray", nullptr, &cloneCount, nullptr, 2, 16},
        };
        for (const Binding& binding : bindings) {
            // A name that is not found, or that belongs to another type of control, is skipped, so
            // a layout may leave out some of these controls.
            if (auto* control = dynamic_cast<AM_View_EditMenus*>(AM_GuiObject::findChildByName(this, binding.control))) {
                // The control gets the address of the member itself, which is valid only as long
                // as this root view exists.
                control->bindValue(this, binding.label, binding.field, binding.options, binding.minimum,
                                   binding.maximum);
            }
        }
    }
    AM_ViewControl::handleMessage(sender, type, value, data);
}

void AM_RootView::listenedValueChanged(int32_t, const void*)
{
    // All listener slots lead to the same full redraw, so neither the slot nor the value is looked
    // at.
    invalidate();
}

bool AM_RootView::mouseDown(const float*, int32_t)
{
    broadcast(0, AM_ControlMessage::BACKGROUND_CLICK, 0, nullptr);
    return false;
}

// With show set, this opens the table, fills it and runs the menu. Without it, the caller must
// have opened the table already; the entries are only added and the answer is 1. That lets a class
// put its entries into the same menu as its base.
int32_t AM_RootView::buildEditMenu(const float point[2], bool show)
{
    if (!viewMan) {
        return show ? 0 : 1;
    }
    if (show) {
        viewMan->openMenu(this, point, AM_MenuTable::EDITOR_MENU_TAG);
        // Tag 0 does not carry ROOT_COMMAND, so choosing this line is left to the base class.
        viewMan->addMenuItem(0, 0, "root", 0, 0, nullptr);
    }
    AM_ViewControl::buildEditMenu(point, false);
    constexpr uint32_t check = AM_MenuTable::CHECKABLE;
    constexpr uint32_t checked = AM_MenuTable::CHECKABLE | AM_MenuTable::CHECKED;
    // Calling this twice in a row is harmless, since the table drops a separator that follows
    // another.
    auto separator = [this]() { viewMan->addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr); };
    separator();
    viewMan->addMenuItem(0, rootCommand(SHOW_GRID), "show Grid", 0, showGrid ? checked : check, nullptr);
    const int32_t spacing = viewMan->addSubMenu(0, "Grid Spacing", 0, false);
    // A usable submenu number starts at 1. When the table refuses the submenu, the test on spacing
    // skips its choices, which would otherwise be filed under a wrong parent.
    for (int32_t i = 0; spacing > 0 && i < GRID_CHOICES; ++i) {
        const GridChoice& choice = kGridChoices[i];
        // All choices share one tag; only the data pointer tells them apart. The comparison with
        // gridSpacing is exact because small whole numbers have exact float values: the default 20
        // ticks "20px".
        viewMan->addMenuItem(spacing, rootCommand(GRID_SPACING), choice.label, 0,
                             choice.value == static_cast<float>(gridSpacing) ? checked : 0u,
                             const_cast<GridChoice*>(&choice));
    }
    viewMan->addMenuItem(0, rootCommand(CONSTRUCTION_HISTORY), "Construction History", 0,
                         viewMan->getConstructionHistory() ? checked : check, nullptr);
    viewMan->addMenuItem(0, rootCommand(LIVE_SCALE), "Live Scale", 0, viewMan->getLiveScale() ? checked : check,
                         nullptr);
    viewMan->addMenuItem(0, rootCommand(FIRST_CLICK), "First Click", 0, viewMan->getFirstClick() ? checked : check,
                         nullptr);
    separator();
    const int32_t cloning = viewMan->addSubMenu(0, "Cloning", 0, false);
    for (int32_t i = 0; cloning > 0 && i < CLONE_MODES; ++i) {
        // The table keeps the title pointer without copying the text, which works because
        // kCloneModes lives until the program ends. The address of the name doubles as the data
        // that identifies the mode.
        viewMan->addMenuItem(cloning, rootCommand(CLONING), kCloneModes.names[i].c_str(), 0,
                             viewMan->getCloneMode() == i ? checked : 0u,
                             const_cast<FixedString32*>(&kCloneModes.names[i]));
    }
    separator();
    // Both titles, "check out" and "back to edit", send CHECK_OUT, which flips the mode; saving is
    // offered only while editing.
    if (viewMan->isEditing()) {
        viewMan->addMenuItem(0, rootCommand(SAVE), "save changes", 0, 0, nullptr);
        separator();
        viewMan->addMenuItem(0, rootCommand(CHECK_OUT), "check out", 0, 0, nullptr);
    } else {
        viewMan->addMenuItem(0, rootCommand(CHECK_OUT), "back to edit", 0, 0, nullptr);
    }
    separator();
    for (const KeyEntry& entry : kPaneEntries) {
        viewMan->addMenuItem(0, rootCommand(KEY_TEXT), entry.title, 0, 0, const_cast<char*>(entry.key));
    }
    separator();
    for (const KeyEntry& entry : kEditEntries) {
        viewMan->addMenuItem(0, rootCommand(KEY_TEXT), entry.title, 0, 0, const_cast<char*>(entry.key));
    }
    return show ? viewMan->runMenu(0, 0) : 1;
}

bool AM_RootView::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry)
{
    // Index 0 is the table's slot for the menu itself, not an entry, so there is nothing to carry
    // out.
    if (index == 0) {
        return true;
    }
    // Entries of other menus or with other codes belong to the base class. The viewMan test also
    // covers the cases below, which use it unchecked.
    if (menuTag != AM_MenuTable::EDITOR_MENU_TAG || AM_MenuTag(entry.tag).code() != ROOT_COMMAND || !viewMan) {
        return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
    }
    switch (AM_MenuTag(entry.tag).value()) {
    case SHOW_GRID:
        showGrid = showGrid ? 0 : 1;
        invalidate();
        break;
    case GRID_SPACING:
        if (const auto* choice = static_cast<const GridChoice*>(entry.data)) {
            gridSpacing = static_cast<int32_t>(choice->value);
            // A hidden grid looks the same at any spacing, so no redraw is needed.
            if (showGrid) {
                invalidate();
            }
        }
        break;
    case SAVE: viewMan->writeGuiScript(); break;
    case CHECK_OUT: viewMan->setEditing(!viewMan->isEditing()); break;
    case CLONING:
        for (int32_t i = 0; i < CLONE_MODES; ++i) {
            // Compared by address, not by text: a pointer from outside the list leaves the clone
            // mode as it was. The break ends only the loop, so the redraw below follows either
            // way.
            if (entry.data == &kCloneModes.names[i]) {
                viewMan->setCloneMode(i);
                break;
            }
        }
        invalidate();
        break;
    case CONSTRUCTION_HISTORY: viewMan->setConstructionHistory(!viewMan->getConstructionHistory()); break;
    case LIVE_SCALE: viewMan->setLiveScale(!viewMan->getLiveScale()); break;
    case FIRST_CLICK: viewMan->setFirstClick(!viewMan->getFirstClick()); break;
    case KEY_TEXT: broadcast(0, AM_ControlMessage::KEY_TEXT, 0, entry.data); break;
    default: break;
    }
    return true;
}

void AM_RootView::drawEditOverlay(AM_Context& context)
{
    if (!(state & STATE_EDIT)) {
        return;
    }
    // Inset by half a pixel so that a one-pixel stroke centred on the edge fills whole pixels:
    // with x 0 and width 100 the frame runs from 0.5 to 99.5.
    const Rect r{bounds[0] + 0.5f, bounds[1] + 0.5f, bounds[2] - 1.0f, bounds[3] - 1.0f};
    context.setColourRGBA32(0xE0E0E0FF);
    // Filled before the frame is stroked, as the fill would otherwise cover the frame's inner
    // half.
    context.fillRect(r);
    context.setColourRGBA32(0x0000FF60);
    context.strokeRect(r, 1.0f);
}

void AM_RootView::drawOverlay(AM_Context& context)
{
    // The spacing test also keeps the divisions below from dividing by zero.
    if (!(state & STATE_EDIT) || !showGrid || gridSpacing <= 0) {
        return;
    }
    const float spacing = static_cast<float>(gridSpacing);
    const float x = bounds[0];
    const float y = bounds[1];
    // A width of 100 at spacing 20 gives 5 columns and lines at 20.5, 40.5, 60.5 and 80.5; the
    // outer edges get none.
    const int32_t columns = static_cast<int32_t>(bounds[2] / spacing);
    const int32_t rows = static_cast<int32_t>(bounds[3] / spacing);
    auto lineColour = [&context](int32_t i) { context.setColourRGBA32(i % 4 == 0 ? 0xA080FF80 : 0xA080FF30); };
    for (int32_t i = 1; i < columns; ++i) {
        const float lineX = x + 0.5f + static_cast<float>(i) * spacing;
        lineColour(i);
        context.drawLine({lineX, y + 0.5f}, {lineX, y + bounds[3] + 0.5f}, 1.0f);
    }
    for (int32_t i = 1; i < rows; ++i) {
        const float lineY = y + 0.5f + static_cast<float>(i) * spacing;
        lineColour(i);
        context.drawLine({x + 0.5f, lineY}, {x + bounds[2] + 0.5f, lineY}, 1.0f);
    }
}

// Writes only the axes that snap, so the caller must set offset beforehand if it reads both. Edit
// mode is not tested here, unlike in drawOverlay.
bool AM_RootView::snapToGrid(const float point[2], float offset[2])
{
    if (!showGrid || gridSpacing <= 0) {
        return false;
    }
    const float spacing = static_cast<float>(gridSpacing);
    bool snapped = false;
    for (int32_t axis = 0; axis < 2; ++axis) {
        // The remainder toward zero: a point just below a line does not snap to it.
        const float remainder = point[axis] - std::trunc(point[axis] / spacing) * spacing;
        // At spacing 20, 45 leaves 5 and gets offset -5, landing on 40, while 38 leaves 18 and
        // stays. Negative points leave a negative remainder, hence fabs: -5 gets offset 5.
        if (std::fabs(remainder) < kSnapDistance) {
            offset[axis] = -remainder;
            snapped = true;
        }
    }
    return snapped;
}

void AM_RootView::drawInRect(AM_Context& context, const float dirty[4], bool drawMain, bool drawOverlays,
                             bool withSiblings)
{
    {
        // The inner block ends the scope before the siblings are drawn, so they do not get this
        // view's lighting.
        const AM_LightingScope lighting(*this, context);
        AM_ViewControl::drawInRect(context, dirty, drawMain, drawOverlays, false);
    }
    if (withSiblings) {
        for (AM_Tree* node = nextSibling; node; node = node->getNextSibling()) {
            if (auto* next = dynamic_cast<AM_ViewControl*>(node)) {
                // This loop already visits the whole sibling chain; passing true would make each
                // control draw the ones after it again.
                next->drawInRect(context, dirty, drawMain, drawOverlays, false);
            }
        }
    }
}
