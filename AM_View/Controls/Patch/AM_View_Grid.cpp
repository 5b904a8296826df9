/*
 * Shows a table of module cells and lets the user place, move, switch and route them. The whole
 * table lives in one structure: parameterValueChanged checks and copies it in from port 0 and
 * passes each module's state to the attached rack and the bridge, while mouse and menu edits
 * change cells in place and send it back whole through sendStructure. A press, its drag and its
 * release share the drag fields, and a menu opened by a press also relies on them when its command
 * arrives. Drawing reads the same structure: cells first, then the routing lines, then the cell
 * being dragged.
 */
#include "AM_View/Controls/Patch/AM_View_Grid.h"
#include "AM_View/GuiObject/AM_MenuTag.h"

#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/Text/AM_TextControlSupport.h"
#include "AudioModulesFrame/AM_AudioObject.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "ObjectLibrary/AM_Logger.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

const int32_t kStructureTypes[] = {AM_View_Grid::PARAMETER_TYPE};
const PortDefinition kPorts[] = {{0, "Grid Structure", 1, kStructureTypes}};
const char kColourSlots[][32] = {"Background", "Border",       "Dot",          "Line",
                                 "Text",       "Moduleback",   "Moduleborder", "Moduleshade",
                                 "ModuleSelect", "TextSelect", "TextOff",      "ModulebackOff"};
const char kGraphicSlots[][32] = {"Background", "ModuleBG", "ModuleBGSelect", "ModuleBGOff"};
const char kInputTitles[][16] = {"Input 1", "Input 2", "Input 3", "Input 4"};
const char kSideChainTitles[][16] = {"SideChain 1", "SideChain 2", "SideChain 3", "SideChain 4"};
// The record of message 49 (a type name and the current choice).
struct TypeQuery {
    char typeName[32];
    AM_ViewControl* current;
};
constexpr int32_t kOwnCommand = 5;
constexpr int32_t kAttachCommand = 16;
// A menu argument below columnCount picks an input and one equal to it means "same"; then come 10,
// 11, 50 plus a column, and 100 plus a place. handleMenuCommand tells them apart by range, so the
// ranges must not overlap.
constexpr int32_t kRemove = 10;
constexpr int32_t kActive = 11;
constexpr int32_t kSideChainFirst = 50;
constexpr int32_t kPlaceFirst = 100;

int32_t argumentOf(int32_t tag)
{
    return AM_MenuTag(tag).highBits();
}

std::string nameOf(const AM_GridCell& c)
{
    // The length is bounded by the field, so a name that fills it without a closing zero is still
    // read within the cell.
    return std::string(c.name, strnlen(c.name, sizeof c.name));
}

// A Catmull-Rom point between p1 and p2 at t.
Point catmullRom(Point p0, Point p1, Point p2, Point p3, float t)
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    auto axis = [&](float a, float b, float c, float d) {
        // At t = 0 only 2b is left, which gives b; at t = 1 the a, b and d terms cancel and c
        // remains. The curve therefore passes exactly through p1 and p2, and the outer points only
        // bend it.
        return 0.5f * (2.0f * b + (-a + c) * t + (2.0f * a - 5.0f * b + 4.0f * c - d) * t2 +
                       (-a + 3.0f * b - 3.0f * c + d) * t3);
    };
    return {axis(p0.x, p1.x, p2.x, p3.x), axis(p0.y, p1.y, p2.y, p3.y)};
}

} // namespace

AM_View_Grid::AM_View_Grid(AM_ViewManBase* owner, const float rect[4])
    : AM_FontControl(owner, rect)
{
    nameAfterType();
    setCreator(&create);
    registerColourGraphicSlots(0, 1, kPorts, 0, nullptr, 12, kColourSlots, 4, kGraphicSlots, false);
}

AM_ViewControl* AM_View_Grid::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_View_Grid(owner, rect);
}

bool AM_View_Grid::checkStructure(const void* bytes, int64_t size, const char** reason)
{
    auto refuse = [&](const char* why) {
        if (reason) {
            *reason = why;
        }
        return false;
    };
    if (!bytes) {
        return refuse("no value");
    }
    // The size has to be settled before the copy below, which reads a full structure from the
    // caller's bytes.
    if (size != STRUCTURE_BYTES) {
        return refuse("not of 780 bytes");
    }
    // Working on a local copy means the incoming bytes need no particular alignment.
    AM_GridStructure s;
    std::memcpy(&s, bytes, sizeof s);
    if (s.tag != AM_GridStructure::TAG) {
        return refuse("non-Grid parameter structure");
    }
    // At least one column and one row keeps the divisions by columnCount and rowCount in the
    // layout code from dividing by zero, and the upper limits keep cell indices inside the table.
    if (s.columns < 1 || s.columns > AM_GridStructure::MAX_COLUMNS || s.rows < 1 ||
        s.rows > AM_GridStructure::MAX_ROWS) {
        return refuse("column or row count out of range");
    }
    // Every cell is checked, also those beyond the current columns and rows, because
    // parameterValueChanged walks the full table and passes the names on as C strings.
    for (const auto& row : s.cells) {
        for (const AM_GridCell& c : row) {
            if (strnlen(c.name, sizeof c.name) == sizeof c.name) {
                return refuse("a module name without its end");
            }
        }
    }
    return true;
}

void AM_View_Grid::parameterValueChanged(int32_t port, const void* value)
{
    AM_FontControl::parameterValueChanged(port, value);
    if (port != 0) {
        return;
    }
    const ParamDef* p = getPortParameter(0);
    if (!value || !p) {
        logMessage("AM_View_Grid::setParameterValue ( int inNumPort, void* inValue ) value NULL");
        return;
    }
    // The parameter's maximum serves as the byte count of the value. A negative, huge or NaN
    // maximum fails the comparison and becomes -1, which checkStructure refuses as a wrong size.
    const int64_t size = p->maximum >= 0.0f && p->maximum < 1e9f ? static_cast<int64_t>(p->maximum) : -1;
    const char* reason = nullptr;
    // The value may be the grid's own structure. Then there is nothing to check, and the copy
    // below is skipped too, since memcpy must not be given overlapping memory.
    if (value != &structure && !checkStructure(value, size, &reason)) {
        logMessage("AM_View_Grid::setParameterValue encountered %s (%s, %lld bytes); the grid is unchanged",
                   reason, name, static_cast<long long>(size));
        return;
    }
    if (value != &structure) {
        std::memcpy(&structure, value, sizeof structure);
    }
    columnCount = structure.columns;
    rowCount = structure.rows;
    // The cells may have changed places, so the remembered source is dropped; mouseDrag and
    // mouseUp then do nothing until the next press.
    dragSourceColumn = -1;
    dragSourceRow = -1;
    AM_View_Interface* bridge = getBridge();
    for (int32_t r = 0; r < AM_GridStructure::MAX_ROWS; ++r) {
        for (int32_t c = 0; c < AM_GridStructure::MAX_COLUMNS; ++c) {
            const AM_GridCell& at = structure.cells[r][c];
            if (at.empty()) {
                continue;
            }
            // The loops cover the full table so that modules outside the current size are switched
            // off as well: with columnCount 2, a cell in column 3 is reported inactive even if its
            // ACTIVE flag is set.
            const bool active = (at.flags & AM_GridCell::ACTIVE) && r < rowCount && c < columnCount;
            showInRack(at, active ? 1 : 0);
            if (bridge) {
                bridge->setModuleEnabled(at.name, active);
            }
        }
    }
}

void AM_View_Grid::handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data)
{
    // The attached controls are held as plain pointers and not owned, so they must be cleared
    // here; otherwise showInRack and writeLayoutProperties would follow a stale pointer.
    if (type == AM_ControlMessage::FORGET_CONTROL && sender) {
        if (sender == clientRack) {
            clientRack = nullptr;
        }
        if (sender == clientPane) {
            clientPane = nullptr;
        }
    }
    AM_FontControl::handleMessage(sender, type, value, data);
}

AM_View_RackMembers* AM_View_Grid::rack() const
{
    // The cast gives null both when nothing is attached and when the control has no rack members,
    // and showInRack then does nothing.
    return dynamic_cast<AM_View_RackMembers*>(clientRack);
}

void AM_View_Grid::showInRack(const AM_GridCell& c, int32_t mode)
{
    if (AM_View_RackMembers* members = rack()) {
        members->showMember(c.name, mode);
    }
}

// Hides the pane group of the previous module, then shows that of the new one; a null or empty
// name only deselects. The name must not point into selectedModule, which is cleared before it is
// copied.
void AM_View_Grid::selectModule(const char* moduleName)
{
    if (selectedModule[0]) {
        // The copy is one byte longer than the field and zeroed, so the broadcast name has an end
        // in any case.
        char old[sizeof selectedModule + 1] = {};
        std::memcpy(old, selectedModule, sizeof selectedModule);
        broadcast(FLAG_CONTROL, AM_ControlMessage::SHOW_PANE_GROUP, 0, old);
    }
    std::memset(selectedModule, 0, sizeof selectedModule);
    if (moduleName && moduleName[0]) {
        std::memcpy(selectedModule, moduleName, strnlen(moduleName, sizeof selectedModule - 1));
        char now[sizeof selectedModule + 1] = {};
        std::memcpy(now, selectedModule, sizeof selectedModule);
        broadcast(FLAG_CONTROL, AM_ControlMessage::SHOW_PANE_GROUP, 1, now);
    }
}

void AM_View_Grid::sendStructure()
{
    // Edits are never sent singly: the port gets the whole structure, so every change to a cell
    // has to be finished before this call.
    setPortValue(0, &structure);
}

void AM_View_Grid::clearDrag()
{
    dragSourceColumn = -1;
    dragSourceRow = -1;
    dropColumn = -1;
    dropRow = -1;
    dragging = false;
}

// Flips ACTIVE, tells the rack, moves the selection and sends the structure last, so that the
// value sent carries the new flag. Switching a cell off clears the selection even if another
// module was selected.
void AM_View_Grid::toggle(AM_GridCell& c)
{
    if (!(c.flags & AM_GridCell::ACTIVE)) {
        showInRack(c, 1);
        c.flags |= AM_GridCell::ACTIVE;
        selectModule(nameOf(c).c_str());
    } else {
        showInRack(c, 0);
        selectModule(nullptr);
        c.flags &= ~AM_GridCell::ACTIVE;
    }
    sendStructure();
}

AM_View_Grid::CellPos AM_View_Grid::cellAt(const float point[2]) const
{
    const float x = point[0] - bounds[0];
    const float y = point[1] - bounds[1];
    auto index = [](float at, int32_t count, float extent) {
        // In a grid 300 wide with 4 columns, 160 from the left gives 160 * 4 / 300 = 2.13, so
        // column 2. A grid without extent gives 0.
        const double raw = extent > 0.0f ? std::trunc(static_cast<double>(at) * count / extent) : 0.0;
        // Points outside the grid land in the nearest edge cell, so callers can index with the
        // result directly. Clamping comes before the cast to keep the value within the integer's
        // range.
        return static_cast<int32_t>(std::clamp(std::isfinite(raw) ? raw : 0.0, 0.0, static_cast<double>(count - 1)));
    };
    return {index(x, columnCount, bounds[2]), index(y, rowCount, bounds[3])};
}

Rect AM_View_Grid::cellRect(int32_t column, int32_t row) const
{
    const float cw = bounds[2] / static_cast<float>(columnCount);
    const float ch = bounds[3] / static_cast<float>(rowCount);
    // The inset leaves 8 between neighbours across and 6 down: with cells 100 wide and the grid at
    // 0, column 1 starts at 104 and is 92 wide. drawRouting uses the same 3 to meet the top and
    // bottom edges.
    return {bounds[0] + static_cast<float>(column) * cw + 4.0f, bounds[1] + static_cast<float>(row) * ch + 3.0f,
            cw - 8.0f, ch - 6.0f};
}

bool AM_View_Grid::cellPosOf(const AM_GridCell* c, CellPos& out) const
{
    const AM_GridCell* first = &structure.cells[0][0];
    const std::ptrdiff_t at = c - first;
    if (!c || at < 0 || at >= AM_GridStructure::MAX_ROWS * AM_GridStructure::MAX_COLUMNS) {
        return false;
    }
    // Rows are MAX_COLUMNS apart in memory, however many columns are shown. With a stride of 4,
    // index 6 is column 2 of row 1.
    out = {static_cast<int32_t>(at % AM_GridStructure::MAX_COLUMNS),
           static_cast<int32_t>(at / AM_GridStructure::MAX_COLUMNS)};
    return true;
}

// Lists the named cells marked REMOVED that the bridge has a directory entry for. Each item
// carries the offered cell as its data and the pressed place in its tag, and handleMenuCommand
// needs both to do the placing.
void AM_View_Grid::openAddMenu(const float point[2], CellPos pressed)
{
    if (!viewMan) {
        return;
    }
    struct Offer {
        int32_t key;
        int32_t order;
        AM_GridCell* cell;
    };
    std::vector<Offer> offers;
    AM_View_Interface* bridge = getBridge();
    for (int32_t r = 0; r < AM_GridStructure::MAX_ROWS; ++r) {
        for (int32_t c = 0; c < AM_GridStructure::MAX_COLUMNS; ++c) {
            AM_GridCell& at = structure.cells[r][c];
            if (at.empty() || !(at.flags & AM_GridCell::REMOVED) || !bridge) {
                continue;
            }
            if (const AM_ModuleDirectoryEntry* module = bridge->findModuleEntry(at.name)) {
                offers.push_back({module->id, r * AM_GridStructure::MAX_COLUMNS + c, &at});
            }
        }
    }
    // Items follow the directory id; the stable sort leaves equal ids in table order.
    std::stable_sort(offers.begin(), offers.end(), [](const Offer& a, const Offer& b) { return a.key < b.key; });
    viewMan->openMenu(this, point, 0);
    // The place is packed with columnCount as the stride: in a grid of 3 columns, row 2 and column
    // 1 give 100 + 2 * 3 + 1 = 107. handleMenuCommand must unpack it with the same count.
    const int32_t argument = kPlaceFirst + pressed.row * columnCount + pressed.column;
    for (const Offer& offer : offers) {
        viewMan->addMenuItem(0, AM_MenuTag::make(kOwnCommand, argument), offer.cell->name, 0, AM_MenuTable::OWNED_TITLE,
                             offer.cell);
    }
    viewMan->runMenu(0, 0);
}

void AM_View_Grid::openCellMenu(const float point[2], CellPos pressed)
{
    if (!viewMan) {
        return;
    }
    AM_GridCell& c = cell(pressed.column, pressed.row);
    const int32_t n = columnCount;
    const bool same = (c.flags & AM_GridCell::SAME) != 0;
    viewMan->openMenu(this, point, 0);
    for (int32_t i = 0; i < n; ++i) {
        // A cell set to "same" also stores an input bit, but only the "same" item is ticked for
        // it.
        const bool marked = !same && (c.flags & (AM_GridCell::INPUT_0 << i));
        viewMan->addMenuItem(0, AM_MenuTag::make(kOwnCommand, i), kInputTitles[i], 0, AM_MenuTable::checkable(marked), &c);
    }
    // The argument is the first number after the inputs: with 3 columns the inputs are 0 to 2 and
    // "same" is 3.
    viewMan->addMenuItem(0, AM_MenuTag::make(kOwnCommand, n), "same", 0, AM_MenuTable::checkable(same), &c);
    if (c.flags & AM_GridCell::HAS_SIDECHAIN) {
        viewMan->addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
        for (int32_t i = 0; i < n; ++i) {
            viewMan->addMenuItem(0, kOwnCommand | ((kSideChainFirst + i) << 16), kSideChainTitles[i], 0,
                                 AM_MenuTable::checkable(c.flags & (AM_GridCell::SIDECHAIN_0 << i)), &c);
        }
    }
    viewMan->addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
    viewMan->addMenuItem(0, AM_MenuTag::make(kOwnCommand, kActive), "active", 0,
                         AM_MenuTable::checkable(c.flags & AM_GridCell::ACTIVE), &c);
    // A FIXED cell gets no remove item, so it cannot be taken out of the grid from this menu.
    if (!(c.flags & AM_GridCell::FIXED)) {
        viewMan->addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
        viewMan->addMenuItem(0, AM_MenuTag::make(kOwnCommand, kRemove), "remove", 0, 0, &c);
    }
    viewMan->runMenu(0, 0);
}

// Returns true only when the press may turn into a drag, with the source cell left set. Presses
// that open a menu, toggle a cell or carry other modifiers return false.
bool AM_View_Grid::mouseDown(const float point[2], int32_t modifiers)
{
    const CellPos at = cellAt(point);
    const Rect r = cellRect(at.column, at.row);
    const Point centre{r.x + r.width * 0.5f, r.y + r.height * 0.5f};
    // The offset leads from the pointer to the cell's centre, so the drag follows the centre: a
    // press at 140 in a cell centred on 150 keeps 10, and moving the pointer to 240 puts the
    // centre at 250.
    grabOffset[0] = centre.x - point[0];
    grabOffset[1] = centre.y - point[1];
    dragPoint[0] = centre.x;
    dragPoint[1] = centre.y;
    AM_GridCell& c = cell(at.column, at.row);
    // A removed cell still has its name but counts as a free place here, as it does when drawn.
    if (c.empty() || (c.flags & AM_GridCell::REMOVED)) {
        openAddMenu(point, at);
        return false;
    }
    // The source must be set before the cell menu opens, because its "same" command reads the
    // pressed column from here.
    dragSourceColumn = at.column;
    dragSourceRow = at.row;
    if ((modifiers & AM_InputModifier::CONTEXT) && columnCount >= 2) {
        openCellMenu(point, at);
        return false;
    }
    invalidate();
    // In a grid of one column a context press gets past the menu test above and is handled as a
    // plain press.
    if ((modifiers & ~AM_InputModifier::CONTEXT) == 0) {
        if (c.flags & AM_GridCell::ACTIVE) {
            showInRack(c, 2);
            selectModule(nameOf(c).c_str());
        }
        return true;
    }
    // Control has to be the only modifier. The drag is cleared after the toggle, so moving the
    // pointer afterwards has no effect.
    if (modifiers == AM_InputModifier::CONTROL) {
        toggle(c);
        clearDrag();
        return false;
    }
    clearDrag();
    return false;
}

void AM_View_Grid::doubleClick(const float point[2], int32_t)
{
    const CellPos at = cellAt(point);
    AM_GridCell& c = cell(at.column, at.row);
    if (!c.empty() && !(c.flags & AM_GridCell::REMOVED)) {
        toggle(c);
    }
}

void AM_View_Grid::mouseDrag(const float point[2])
{
    if (dragSourceColumn < 0) {
        return;
    }
    dragPoint[0] = point[0] + grabOffset[0];
    dragPoint[1] = point[1] + grabOffset[1];
    // The target is the cell under the dragged cell's centre, not the one under the pointer.
    const CellPos drop = cellAt(dragPoint);
    dropColumn = drop.column;
    dropRow = drop.row;
    // Set on the first movement and not on the press, so a plain click draws no floating cell.
    dragging = true;
    invalidate();
}

void AM_View_Grid::mouseUp(const float point[2])
{
    if (dragSourceColumn < 0 || dragSourceRow < 0) {
        return;
    }
    dragPoint[0] = point[0] + grabOffset[0];
    dragPoint[1] = point[1] + grabOffset[1];
    const CellPos drop = cellAt(dragPoint);
    AM_GridCell& source = cell(dragSourceColumn, dragSourceRow);
    // Letting a FIXED cell go over its own place counts as a click and toggles it.
    if ((source.flags & AM_GridCell::FIXED) && drop.column == dragSourceColumn && drop.row == dragSourceRow) {
        toggle(source);
    }
    if (columnCount >= 2) {
        // With several columns the two cells trade places, flags included; dropping on the source
        // itself changes nothing.
        std::swap(source, cell(drop.column, drop.row));
    } else {
        // One column: the source moves to the drop row, the cells between
        // shift one row towards the place it left.
        const AM_GridCell moved = source;
        // Moving row 1 to row 3 copies row 2 into 1 and row 3 into 2, then puts the saved cell
        // into 3. Each loop runs away from the source, so a row is read before it is overwritten.
        // If the rows are equal, neither loop copies anything.
        if (drop.row > dragSourceRow) {
            for (int32_t r = dragSourceRow; r < drop.row; ++r) {
                structure.cells[r][0] = structure.cells[r + 1][0];
            }
        } else {
            for (int32_t r = dragSourceRow; r > drop.row; --r) {
                structure.cells[r][0] = structure.cells[r - 1][0];
            }
        }
        structure.cells[drop.row][0] = moved;
    }
    AM_GridCell& placed = cell(drop.column, drop.row);
    // "Same" means the input of the cell's own column, so after the move the stored input bit has
    // to name the new column: dropped in column 2, the cell gets INPUT_0 << 2 alone.
    if (placed.flags & AM_GridCell::SAME) {
        placed.flags = (placed.flags & ~AM_GridCell::INPUT_MASK) | (AM_GridCell::INPUT_0 << drop.column);
    }
    sendStructure();
    clearDrag();
    invalidate();
}

bool AM_View_Grid::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry)
{
    const int32_t code = AM_MenuTag(entry.tag).code();
    const int32_t argument = argumentOf(entry.tag);
    CellPos at{};
    // The item's data must point at a cell of this structure; items of other kinds go on to the
    // checks below and in the end to the base class.
    if (menuTag == 0 && code == kOwnCommand && cellPosOf(static_cast<const AM_GridCell*>(entry.data), at)) {
        AM_GridCell& c = cell(at.column, at.row);
        const int32_t n = columnCount;
        constexpr uint32_t routing = AM_GridCell::INPUT_MASK | AM_GridCell::SAME;
        // This test relies on columnCount being smaller than the codes for remove and active, or
        // those would be taken for inputs. A chosen input replaces the earlier ones and ends
        // "same".
        if (argument < n) {
            c.flags = (c.flags & ~routing) | (AM_GridCell::INPUT_0 << argument);
            sendStructure();
        } else if (argument == n) {
            // The column comes from the press that opened the menu; the clamp turns a cleared -1
            // into column 0 so that the shift stays valid.
            const int32_t own = std::clamp(dragSourceColumn, 0, AM_GridStructure::MAX_COLUMNS - 1);
            c.flags = (c.flags & ~routing) | (AM_GridCell::INPUT_0 << own) | AM_GridCell::SAME;
            sendStructure();
        } else if (argument >= kSideChainFirst && argument < kSideChainFirst + AM_GridStructure::MAX_COLUMNS) {
            // Only the four side-chain bits: codes past them would set flags of other meaning.
            c.flags = (c.flags & ~AM_GridCell::SIDECHAIN_MASK) | (AM_GridCell::SIDECHAIN_0 << (argument - kSideChainFirst));
            sendStructure();
        } else if (argument == kRemove) {
            // Removing keeps the cell's name in the table and only changes flags, which is what
            // lets openAddMenu offer the module again.
            c.flags = (c.flags & ~(AM_GridCell::ACTIVE | AM_GridCell::REMOVED)) | AM_GridCell::REMOVED;
            sendStructure();
        } else if (argument == kActive) {
            toggle(c);
        } else if (argument >= kPlaceFirst) {
            const int32_t target = argument - kPlaceFirst;
            // For argument 107 and 3 columns the target is 7: row 7 / 3 = 2, column 7 % 3 = 1. The
            // clamp keeps the row inside the grid if it has fewer rows by now.
            const int32_t row = std::clamp(target / n, 0, rowCount - 1);
            const int32_t column = target % n;
            // The module comes back active with the input of the column it is placed in, whatever
            // input it had before.
            c.flags &= ~(AM_GridCell::ACTIVE | AM_GridCell::REMOVED | AM_GridCell::INPUT_MASK);
            c.flags |= AM_GridCell::ACTIVE | (AM_GridCell::INPUT_0 << column);
            // The name is copied before the swap, since afterwards c refers to the cell that was
            // in the target place.
            const std::string placedName = nameOf(c);
            std::swap(c, cell(column, row));
            sendStructure();
            selectModule(placedName.c_str());
        }
        dragSourceColumn = -1;
        dragSourceRow = -1;
        return true;
    }
    if (menuTag == AM_MenuTable::EDITOR_MENU_TAG && code == kAttachCommand && index != 0) {
        attachControl(static_cast<AM_ViewControl*>(entry.data));
        return true;
    }
    return AM_FontControl::handleMenuCommand(point, menuTag, index, entry);
}

void AM_View_Grid::attachControl(AM_ViewControl* control)
{
    // Null detaches both the rack and the pane. Otherwise the type name decides which pointer is
    // set, and a control of another type changes neither.
    if (!control) {
        clientRack = nullptr;
        clientPane = nullptr;
    } else if (std::strcmp(control->getTypeName(), "Rack") == 0) {
        clientRack = control;
    } else if (std::strcmp(control->getTypeName(), "Pane") == 0) {
        clientPane = control;
    }
    invalidate();
}

int32_t AM_View_Grid::buildEditMenu(const float point[2], bool show)
{
    return AM_TextControlSupport::buildEditMenu(viewMan, this, name, point, show, [&](AM_ViewManBase& menu) {
        AM_ViewControl::buildEditMenu(point, false);
        menu.addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
        const int32_t racks = menu.addSubMenu(0, "Attach Rack", 0, false);
        // The entries are requested only if the submenu was made; the result then serves as the
        // message value that says where they go.
        if (racks > 0) {
            // The query lives on the stack, so receivers may use it only during the broadcast.
            TypeQuery query{};
            std::snprintf(query.typeName, sizeof query.typeName, "%s", "Rack");
            query.current = clientRack;
            broadcast(FLAG_CONTROL, AM_ControlMessage::LIST_BY_TYPE, racks, &query);
        }
        const int32_t panes = menu.addSubMenu(0, "Attach Pane", 0, false);
        if (panes > 0) {
            broadcast(FLAG_CONTROL, AM_ControlMessage::ATTACHABLE_PANES, panes, clientPane);
        }
    });
}

void AM_View_Grid::writeLayoutProperties(std::FILE* file)
{
    AM_ViewControl::writeLayoutProperties(file);
    // The link is stored by the control's name, and readLayoutProperty finds it again by that
    // name, so renaming a control in a saved layout breaks the link.
    if (clientRack) {
        std::fprintf(file, "\nPROPERTY control='%s' name='clientRack' id='1' value='%s'", name, clientRack->getName());
    }
    if (clientPane) {
        std::fprintf(file, "\nPROPERTY control='%s' name='clientPane' id='1' value='%s'", name, clientPane->getName());
    }
}

void AM_View_Grid::readLayoutProperty(const char* key, int32_t id, const char* value)
{
    AM_ViewControl::readLayoutProperty(key, id, value);
    if (!key || (std::strcmp(key, "clientRack") != 0 && std::strcmp(key, "clientPane") != 0)) {
        return;
    }
    const bool isRack = std::strcmp(key, "clientRack") == 0;
    AM_ViewControl* root = viewMan ? viewMan->getFirstTopControl() : nullptr;
    // The search starts at the first top control, so the wanted control must already exist when
    // this property is read. If it is not found, an earlier attachment is replaced by null.
    auto* found = root && value ? dynamic_cast<AM_ViewControl*>(AM_GuiObject::findChildByName(root, value)) : nullptr;
    (isRack ? clientRack : clientPane) = found;
    if (!found) {
        logMessage("WOOOPS... %s wants clientpane %s, but it doesn't exist...\n", name, value ? value : "");
        return;
    }
    sendStructure();
}

void AM_View_Grid::drawCellLabel(AM_Context& context, const Rect& rect, int32_t column, int32_t row)
{
    const AM_GridCell& c = structure.cells[row][column];
    std::string label = nameOf(c);
    // Only one digit goes: with the flag set, "Delay1" is shown as "Delay" and "Delay11" as
    // "Delay1". The stored name stays as it is.
    if ((c.flags & AM_GridCell::DROP_TRAILING_ONE) && !label.empty() && label.back() == '1') {
        label.pop_back();
    }
    context.setFontSize(fontSize);
    context.drawText(label.c_str(), rect, 1, true);
}

void AM_View_Grid::drawCell(AM_Context& context, const Rect& rect, int32_t column, int32_t row, bool floating)
{
    const AM_GridCell& c = structure.cells[row][column];
    const bool active = (c.flags & AM_GridCell::ACTIVE) != 0;
    // Without the test for an empty selection, a cell without a name would match it.
    const bool selected = selectedModule[0] && std::strncmp(c.name, selectedModule, sizeof c.name) == 0;
    AM_Graphic* onBg = getGraphic(MODULE_BG);
    AM_Graphic* offBg = getGraphic(MODULE_BG_OFF);
    AM_Colour* onText = getColour(TEXT);
    AM_Colour* offText = getColour(TEXT_OFF);
    // An inactive cell looks off, except while it floats and the off graphic or the off text
    // colour is missing; then it is drawn in the on look.
    const bool offLook = !active && !(floating && !(offBg && offText));
    // Each look borrows the other's graphic or colour when its own is not set, so a skin may
    // supply just one of the two.
    AM_Graphic* background = offLook ? (offBg ? offBg : onBg) : (onBg ? onBg : offBg);
    AM_Colour* text = offLook ? (offText ? offText : onText) : (onText ? onText : offText);
    if (selected) {
        if (AM_Graphic* g = getGraphic(MODULE_BG_SELECT)) {
            background = g;
        }
        if (AM_Colour* t = getColour(TEXT_SELECT)) {
            text = t;
        }
    }
    if (AM_Colour* back = getColour(MODULE_BACK)) {
        // Active cells, and floating ones that are not selected, are filled. The rest are filled
        // with the off colour or, if there is none, just outlined.
        if (active || (floating && !selected)) {
            AM_Colour* select = getColour(MODULE_SELECT);
            context.setColour(selected && select ? select : back);
            context.fillRect(rect);
        } else if (AM_Colour* off = getColour(MODULE_BACK_OFF)) {
            context.setColour(off);
            context.fillRect(rect);
        } else {
            context.setColour(back);
            context.strokeRect(rect, 0.5f);
        }
    }
    if (background) {
        AM_Graphic* chosen = background;
        if (background->getFirstChild()) {
            // A background with sub-graphics has one per module, or per
            // module family (the name without its trailing digits).
            std::string stem = nameOf(c);
            // "Delay12" becomes "Delay"; a name made of digits alone becomes empty and then
            // matches no family.
            while (!stem.empty() && stem.back() >= '0' && stem.back() <= '9') {
                stem.pop_back();
            }
            AM_Graphic* own = nullptr;
            AM_Graphic* family = nullptr;
            for (AM_Tree* node = background->getFirstChild(); node; node = node->getNextSibling()) {
                auto* sub = dynamic_cast<AM_Graphic*>(node);
                const char* subName = sub ? sub->getName() : nullptr;
                if (!subName) {
                    continue;
                }
                // The whole list is searched for both, so a graphic with the exact name wins even
                // if the family's comes first.
                if (!own && nameOf(c) == subName) {
                    own = sub;
                }
                if (!family && !stem.empty() && stem == subName) {
                    family = sub;
                }
            }
            chosen = own ? own : family ? family : background;
        }
        chosen->draw(context, rect, 1.0f);
    }
    if (text) {
        context.setColour(text);
        drawCellLabel(context, Rect{rect.x, rect.y - 1.0f, rect.width, rect.height}, column, row);
    }
}

void AM_View_Grid::drawRouting(AM_Context& context)
{
    AM_Colour* line = getColour(LINE);
    if (!line) {
        return;
    }
    context.setColour(line);
    const float x0 = bounds[0];
    const float y0 = bounds[1];
    const float cw = bounds[2] / static_cast<float>(columnCount);
    const float ch = bounds[3] / static_cast<float>(rowCount);
    auto activeAt = [&](int32_t c, int32_t r) {
        const AM_GridCell& at = structure.cells[r][c];
        return !at.empty() && (at.flags & AM_GridCell::ACTIVE) && !(at.flags & AM_GridCell::REMOVED);
    };
    for (int32_t c = 0; c < columnCount; ++c) {
        // Searching upwards finds the lowest active cell of the column, and only that one gets a
        // line down to the grid's bottom edge.
        for (int32_t k = rowCount - 1; k >= 0; --k) {
            if (activeAt(c, k)) {
                const float x = x0 + (static_cast<float>(c) + 0.5f) * cw + 0.5f;
                context.drawLine({x, y0 + static_cast<float>(k + 1) * ch - 3.0f}, {x, y0 + bounds[3]}, 1.0f);
                break;
            }
        }
    }
    auto curve = [&](Point from, Point to) {
        // The outer points set the slope at both ends. A Catmull-Rom tangent is half the
        // difference of the neighbouring points, so its vertical part is -2.5 cell heights at each
        // end: the curve leaves the target's top going up and arrives at the source's bottom still
        // going up.
        const Point before{from.x, to.y + 5.0f * ch};
        const Point after{to.x, from.y - 5.0f * ch};
        const float distance = std::hypot(to.x - from.x, to.y - from.y);
        // One straight piece is drawn for every 2 units of distance, so 100 gives 50. The minimum
        // of 1 keeps the division below from dividing by zero when the points are close together.
        const int32_t pieces = std::clamp(static_cast<int32_t>(distance / 2.0f), 1, 4096);
        Point previous = from;
        for (int32_t i = 1; i <= pieces; ++i) {
            const Point next = catmullRom(before, from, to, after, static_cast<float>(i) / static_cast<float>(pieces));
            context.drawLine(previous, next, 1.0f);
            previous = next;
        }
    };
    for (int32_t r = 0; r < rowCount; ++r) {
        for (int32_t c = 0; c < columnCount; ++c) {
            if (!activeAt(c, r)) {
                continue;
            }
            const AM_GridCell& target = structure.cells[r][c];
            const float targetX = x0 + (static_cast<float>(c) + 0.5f) * cw;
            const float targetTop = y0 + static_cast<float>(r) * ch + 3.0f;
            for (int32_t i = 0; i < columnCount; ++i) {
                const bool input = (target.flags & (AM_GridCell::INPUT_0 << i)) != 0;
                const bool side = (target.flags & (AM_GridCell::SIDECHAIN_0 << i)) != 0;
                if (!input && !side) {
                    continue;
                }
                // A column to the left may feed the target from its own row; the target's own
                // column and those to the right are searched from the row above. For a target in
                // column 1, row 2, input 0 starts at row 2 and inputs 1 and 2 at row 1.
                int32_t s = (i < c ? r : r - 1);
                while (s >= 0 && !activeAt(i, s)) {
                    --s;
                }
                // An input without an active cell above it gets no line.
                if (s < 0) {
                    continue;
                }
                const Point source{x0 + (static_cast<float>(i) + 0.5f) * cw, y0 + static_cast<float>(s + 1) * ch - 3.0f};
                if (input) {
                    const Point to{targetX, targetTop};
                    if (i == c) {
                        context.drawLine(to, source, 1.0f);
                    } else {
                        curve(to, source);
                    }
                }
                if (side) {
                    // Side-chain lines end beside the main input, which is at the middle: in a
                    // cell 100 wide they end at 25 when coming from the left and at 75 otherwise.
                    const float sideX = x0 + (static_cast<float>(c) + (i < c ? 0.25f : 0.75f)) * cw;
                    curve({sideX, targetTop}, source);
                }
            }
        }
    }
}

void AM_View_Grid::draw(AM_Context& context)
{
    const float x0 = bounds[0];
    const float y0 = bounds[1];
    const float w = bounds[2];
    const float h = bounds[3];
    if (AM_Colour* back = getColour(BACKGROUND)) {
        context.setColour(back);
        context.fillRect(Rect{x0, y0, w, h});
    }
    if (AM_Colour* border = getColour(BORDER)) {
        context.setColour(border);
        context.strokeRect(Rect{x0 + 0.5f, y0 + 0.5f, w - 1.0f, h - 1.0f}, 0.8f);
    }
    if (AM_Graphic* g = getGraphic(GRAPHIC_BACKGROUND)) {
        g->draw(context, Rect{x0, y0, w, h}, 1.0f);
    }
    const float ch = h / static_cast<float>(rowCount);
    AM_Colour* outline = getColour(MODULE_BORDER);
    for (int32_t r = 0; r < rowCount; ++r) {
        for (int32_t c = 0; c < columnCount; ++c) {
            Rect rect = cellRect(c, r);
            // Previews the shift mouseUp makes in a single column: while row 1 is held over row 3,
            // rows 2 and 3 are drawn one row higher.
            if (columnCount == 1 && dragging && dropRow >= 0 && dragSourceRow >= 0) {
                if (dropRow > dragSourceRow && r > dragSourceRow && r <= dropRow) {
                    rect.y -= ch;
                } else if (dropRow < dragSourceRow && r < dragSourceRow && r >= dropRow) {
                    rect.y += ch;
                }
            }
            const AM_GridCell& at = structure.cells[r][c];
            // The place of the dragged cell is drawn as a free one, since the cell itself is drawn
            // floating at the end.
            const bool source = dragging && c == dragSourceColumn && r == dragSourceRow;
            if (at.empty() || (at.flags & AM_GridCell::REMOVED) || source) {
                if (outline) {
                    context.setColour(outline);
                    context.strokeRect(Rect{rect.x + 0.5f, rect.y + 0.5f, rect.width - 1.0f, rect.height - 1.0f}, 1.0f);
                }
            } else {
                drawCell(context, rect, c, r, false);
            }
            if (dragging && c == dropColumn && r == dropRow) {
                if (AM_Colour* shade = getColour(MODULE_SHADE)) {
                    context.setColour(shade);
                    context.strokeRect(Rect{rect.x + 0.5f, rect.y + 0.5f, rect.width - 1.0f, rect.height - 1.0f}, 1.0f);
                }
            }
        }
    }
    // The lines go over the cells, and the floating cell comes after them so that nothing covers
    // it.
    drawRouting(context);
    if (dragging && dragSourceColumn >= 0 && dragSourceRow >= 0) {
        const float cw = w / static_cast<float>(columnCount);
        Rect floating{dragPoint[0] - cw / 2.0f + 3.0f, dragPoint[1] - ch / 2.0f + 1.0f, cw - 6.0f, ch - 2.0f};
        // The floating cell is kept inside the grid. The inner max matters in a grid smaller than
        // the cell, because std::clamp needs an upper bound that is not below the lower one.
        floating.x = std::clamp(floating.x, x0, std::max(x0, x0 + w - floating.width));
        floating.y = std::clamp(floating.y, y0, std::max(y0, y0 + h - floating.height));
        drawCell(context, floating, dragSourceColumn, dragSourceRow, true);
    }
}
