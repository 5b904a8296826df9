// The table control base: construction from columns and toolbar buttons,
// the property list, GUI-script lines, links of a chain, the edit menu,
// paging and the page actions. Drawing and pointer input live in
// AM_View_AbstractTableControl_Draw.cpp and _Input.cpp.

#include "AM_View/Controls/Table/AM_View_AbstractTableControl.h"
#include "AM_View/GuiObject/AM_MenuTag.h"

#include "AM_View/Controls/Panes/AM_View_Pane.h"
#include "AM_View/Controls/Table/GenericTableColumn_Trigger.h"
#include "AM_View/Controls/Table/View_ButtonAction.h"
#include "AM_View/GuiObject/AM_PropertyLines.h"
#include "AM_View/GuiObject/AM_TreeWalk.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// The position of a name in these lists is its slot index: Background is 0, Text is 2. The
// constructor puts these names in front of the elements' names, so inserting or moving one shifts
// the indices of those after it.
constexpr char kTableColourNames[AM_View_AbstractTableControl::TABLE_COLOUR_COUNT][32] = {
    "Background",  "Border",          "Text",             "BackgroundInactive", "BorderInactive",
    "TextInactive", "TextHighLight",  "ScrollbarBG",      "ScrollbarHandle",    "HeaderTextColour",
    "currentRowBG", "currentRowText", "toolbarInactiveBG"};
constexpr char kTableGraphicNames[AM_View_AbstractTableControl::TABLE_GRAPHIC_COUNT][32] = {"ScrollUp",
                                                                                            "ScrollDown"};

/// Longest chain a walk follows; links refuse rings, this only bounds a walk
/// over links a subclass set by hand.
constexpr int32_t kMaxChainLength = 1024;

// Asks for the page after the chain's current one. setPage holds the number to 0 .. getLastPage,
// so on the last page the action leaves the page as it is. In a chain both calls climb to the head
// table.
class AM_View_AbstractTable_NextPageAction : public View_ButtonAction {
public:
    explicit AM_View_AbstractTable_NextPageAction(AM_View_AbstractTableControl* owner)
        : View_ButtonAction(owner, "next Page", 0)
        , table(owner)
    {
    }
    void perform() override { table->setPage(table->getPage() + 1); }

private:
    AM_View_AbstractTableControl* table;
};

class AM_View_AbstractTable_PreviousPageAction : public View_ButtonAction {
public:
    explicit AM_View_AbstractTable_PreviousPageAction(AM_View_AbstractTableControl* owner)
        : View_ButtonAction(owner, "previous Page", 0)
        , table(owner)
    {
    }
    // On page 0 this asks for page -1, which setPage raises back to 0.
    void perform() override { table->setPage(table->getPage() - 1); }

private:
    AM_View_AbstractTableControl* table;
};

bool sameName(const char* a, const char* b)
{
    return std::strncmp(a, b, 32) == 0;
}

void copyNames(std::unique_ptr<char[][32]>& target, const std::vector<std::string>& names)
{
    // At least one row is allocated, so an empty list still gives a usable array. Names are cut to
    // 31 bytes plus the terminating zero, the same length an AM_ElementSlot name has, so cut names
    // still compare equal.
    target = std::make_unique<char[][32]>(std::max<size_t>(names.size(), 1));
    for (size_t i = 0; i < names.size(); ++i) {
        std::snprintf(target[i], 32, "%s", names[i].c_str());
    }
}

void separator(AM_ViewManBase* viewMan, int32_t parent)
{
    viewMan->addMenuItem(parent, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
}

} // namespace

// The order of the steps matters: null entries go first, then the elements are listed, the slot
// names gathered and matched, and the rows set to their defaults. The layout comes last because it
// is computed from those rows. The elements list holds plain pointers while the columns and
// toolbarButtons vectors own the objects, so an object removed from its vector must leave elements
// as well.
AM_View_AbstractTableControl::AM_View_AbstractTableControl(AM_ViewManBase* owner, const float rect[4],
                                                           std::vector<std::unique_ptr<AbstractTableColumn>> tableColumns,
                                                           std::vector<std::unique_ptr<TableToolbarButton>> buttons)
    : AM_FontControl(owner, rect)
    , columns(std::move(tableColumns))
    , toolbarButtons(std::move(buttons))
{
    // The loops below call through these pointers without a check, so null entries have to be gone
    // before elements is filled.
    std::erase(columns, nullptr);
    std::erase(toolbarButtons, nullptr);
    for (const auto& column : columns) {
        elements.push_back(column.get());
    }
    for (const auto& button : toolbarButtons) {
        elements.push_back(button.get());
    }

    // The slot names: the table's, then every element's in element order.
    std::vector<std::string> colourList(std::begin(kTableColourNames), std::end(kTableColourNames));
    std::vector<std::string> graphicList(std::begin(kTableGraphicNames), std::end(kTableGraphicNames));
    // Columns come before toolbar buttons, and an element's slots keep their declared order. A
    // name is appended even when the list already holds it, so duplicates become separate slots.
    for (AM_ViewControl_Element* element : elements) {
        for (int32_t i = 0; i < element->getNumColourSlots(); ++i) {
            colourList.emplace_back(element->getColourSlot(i)->name);
        }
        for (int32_t i = 0; i < element->getNumGraphicSlots(); ++i) {
            graphicList.emplace_back(element->getGraphicSlot(i)->name);
        }
    }
    // Every element slot refers to the last table slot of its name.
    for (AM_ViewControl_Element* element : elements) {
        for (int32_t s = 0; s < element->getNumColourSlots(); ++s) {
            const AM_ElementSlot* slot = element->getColourSlot(s);
            for (size_t i = 0; i < colourList.size(); ++i) {
                // There is no break, so a later match overwrites an earlier one. An element that
                // declares "Text" gets the index of an appended entry and not the table's 2; when
                // two elements declare the same name, both end on the later entry. A slot without
                // a target keeps its place in the list but receives no index.
                if (slot->target && sameName(colourList[i].c_str(), slot->name)) {
                    *slot->target = static_cast<int32_t>(i);
                }
            }
        }
        for (int32_t s = 0; s < element->getNumGraphicSlots(); ++s) {
            const AM_ElementSlot* slot = element->getGraphicSlot(s);
            for (size_t i = 0; i < graphicList.size(); ++i) {
                if (slot->target && sameName(graphicList[i].c_str(), slot->name)) {
                    *slot->target = static_cast<int32_t>(i);
                }
            }
        }
    }
    for (const auto& column : columns) {
        column->setOwner(this);
    }
    for (const auto& button : toolbarButtons) {
        button->setOwner(this);
    }
    copyNames(colourNames, colourList);
    copyNames(graphicNames, graphicList);
    registerColourGraphicSlots(0, 0, nullptr, 0, nullptr, static_cast<int32_t>(colourList.size()), colourNames.get(),
                               static_cast<int32_t>(graphicList.size()), graphicNames.get(), true);

    // Every row of the list starts at its default, whatever the font
    // preferences said.
    std::vector<PropertyEntry> rows;
    collectPropertyRows(rows);
    for (const PropertyEntry& row : rows) {
        if (!row.value) {
            continue;
        }
        // A row's value points straight at the member it describes, so writing through it sets the
        // field. The kind decides the cast, and rows of other kinds are left alone.
        if (row.kind == PropertyEntry::FLOAT) {
            *static_cast<float*>(row.value) = row.defaultValue;
        } else if (row.kind == PropertyEntry::INTEGER) {
            *static_cast<int32_t*>(row.value) = static_cast<int32_t>(row.defaultValue);
        }
    }
    layoutColumns();
}

// A neighbour's link is cleared only if it still points here, because the neighbour may have been
// linked to another table since. The two neighbours are not joined: deleting the middle table of
// three leaves two separate tables.
AM_View_AbstractTableControl::~AM_View_AbstractTableControl()
{
    if (masterTable && masterTable->slaveTable == this) {
        masterTable->slaveTable = nullptr;
    }
    if (slaveTable && slaveTable->masterTable == this) {
        slaveTable->masterTable = nullptr;
    }
    masterTable = nullptr;
    slaveTable = nullptr;
}

// --- Property list and script lines ------------------------------------------

void AM_View_AbstractTableControl::collectPropertyRows(std::vector<PropertyEntry>& rows)
{
    using P = PropertyEntry;
    // The rows are rebuilt on each call and point at live members, so they must not outlive the
    // table or its elements. Their order is part of the contract: reading, writing and cloning
    // treat the rows from index PROPERTY_ROOM on separately, so all of them need to see the same
    // sequence.
    rows.clear();
    rows.push_back(makePropertyRow("FontSize", P::FLOAT, &fontSize, 7, 100, 9, 1));
    rows.push_back(makePropertyRow("FontVOffset", P::FLOAT, &fontVOffset, -20, 20, -2, 1));
    rows.push_back(makePropertyRow("FontAlignment", P::INTEGER, &fontAlignment, 0, 2, 1, 1, HORIZONTAL_NAMES));
    rows.push_back(makePropertyRow("FontVAlignment", P::INTEGER, &fontVAlignment, 0, 2, 1, 1, VERTICAL_NAMES));
    rows.push_back(makePropertyRow("headerFontSize", P::FLOAT, &headerFontSize, 0, 50, 10, 1));
    rows.push_back(makePropertyRow("maxDisplayedRows", P::INTEGER, &maxDisplayedRows, 1, MAX_DISPLAYED_ROWS, 15, 1));
    rows.push_back(makePropertyRow("gapYRow", P::FLOAT, &gapYRow, 1, 50, 10, 1));
    rows.push_back(makePropertyRow("gapXColumn", P::FLOAT, &gapXColumn, 1, 50, 10, 1));
    rows.push_back(makePropertyRow("rowHeightFactor", P::FLOAT, &rowHeightFactor, 1, 10, 1.2f, 0.1f));
    rows.push_back(makePropertyRow("headerOffsetY", P::FLOAT, &headerOffsetY, 0, 200, 10, 1));
    rows.push_back(makePropertyRow("offsetYToolbar", P::FLOAT, &offsetYToolbar, 0, 200, 20, 1));
    rows.push_back(makePropertyRow("offsetXRowIndex", P::FLOAT, &offsetXRowIndex, 1, 200, 10, 1));
    rows.push_back(makePropertyRow("widthScrollbar", P::FLOAT, &widthScrollbar, 1, 200, 10, 1));
    rows.push_back(makePropertyRow("offsetXScrollbar", P::FLOAT, &offsetXScrollbar, 0, 200, 0, 1));
    // Each element fills a room of the size every caller supplies.
    std::vector<PropertyEntry> room(PROPERTY_ROOM);
    for (AM_ViewControl_Element* element : elements) {
        // The clamp limits how many rows are copied out of room, whatever count the element
        // returns. The element itself must write no more than PROPERTY_ROOM entries. The same room
        // serves the next element, which is why the rows are copied out at once.
        const int32_t count = std::clamp(element->getPropertyNames(room.data()), 0, PROPERTY_ROOM);
        rows.insert(rows.end(), room.begin(), room.begin() + count);
    }
}

int32_t AM_View_AbstractTableControl::getPropertyNames(PropertyEntry* out)
{
    std::vector<PropertyEntry> rows;
    collectPropertyRows(rows);
    const auto count = static_cast<int32_t>(rows.size());
    // With a null out the result is the full number of rows; with a buffer it is the number
    // written, at most PROPERTY_ROOM. The two differ once the elements bring the list past that
    // size.
    if (!out) {
        return count;
    }
    // The callers' room; the rows past it are read, written and cloned by
    // the table itself (readLayoutProperty, writeLayoutProperties, cloned).
    const int32_t written = std::min(count, PROPERTY_ROOM);
    std::copy(rows.begin(), rows.begin() + written, out);
    return written;
}

void AM_View_AbstractTableControl::clampProperties()
{
    std::vector<PropertyEntry> rows;
    collectPropertyRows(rows);
    for (const PropertyEntry& row : rows) {
        if (!row.value) {
            continue;
        }
        // A default outside its range (a button's offsetX 0) stays valid.
        const float low = std::min(row.min, row.defaultValue);
        const float high = std::max(row.max, row.defaultValue);
        if (row.kind == PropertyEntry::FLOAT) {
            float& value = *static_cast<float*>(row.value);
            // The finite test comes first because std::clamp passes NaN through unchanged. With
            // the FontSize row (7 to 100, default 9), 150 becomes 100 and 3 becomes 7, while NaN
            // or infinity becomes 9.
            value = std::isfinite(value) ? std::clamp(value, low, high) : row.defaultValue;
        } else if (row.kind == PropertyEntry::INTEGER) {
            int32_t& value = *static_cast<int32_t*>(row.value);
            value = std::clamp(value, static_cast<int32_t>(low), static_cast<int32_t>(high));
        }
    }
}

void AM_View_AbstractTableControl::writeLayoutProperties(std::FILE* file)
{
    AM_FontControl::writeLayoutProperties(file);
    if (!file) {
        return;
    }
    const std::string self = scriptName(name);
    std::vector<PropertyEntry> rows;
    collectPropertyRows(rows);
    // Only the rows from index PROPERTY_ROOM on are written here, since the base call above deals
    // with the ones before. Writing from index 0 would put the first rows into the script twice.
    if (rows.size() > static_cast<size_t>(PROPERTY_ROOM)) {
        AM_PropertyLines::writeRows(file, "PROPERTY", "control", self.c_str(), 0, rows.data() + PROPERTY_ROOM,
                                    static_cast<int32_t>(rows.size()) - PROPERTY_ROOM);
    }
    // getDeleteAllPane checks that the pane is still in the tree before its name is read, so a
    // pane that has gone leaves no line in the script.
    if (AM_ViewControl* pane = getDeleteAllPane()) {
        std::fprintf(file, "\nPROPERTY control='%s' name='deleteAllPane' id='1' value='%s'", self.c_str(),
                     scriptName(pane->getName()).c_str());
    }
    // The link is stored from the slave's side only. Reading the line back calls setMasterTable,
    // which also fills in slaveTable on the master, so the master needs no line of its own.
    if (masterTable) {
        std::fprintf(file, "\nPROPERTY control='%s' name='masterTable' id='1' value='%s'", self.c_str(),
                     scriptName(masterTable->getName()).c_str());
    }
}

void AM_View_AbstractTableControl::readLayoutProperty(const char* key, int32_t id, const char* value)
{
    if (!key || !value) {
        return;
    }
    coloursResolved = false;
    AM_FontControl::readLayoutProperty(key, id, value);
    // The base reader sees the first PROPERTY_ROOM rows; the rest are the table's.
    std::vector<PropertyEntry> rows;
    collectPropertyRows(rows);
    if (rows.size() > static_cast<size_t>(PROPERTY_ROOM)) {
        AM_PropertyLines::applyValue(rows.data() + PROPERTY_ROOM, static_cast<int32_t>(rows.size()) - PROPERTY_ROOM,
                                     key, value, name, getScriptPosition());
    }

    // The search covers the tree as it stands when the line is read. A pane or master that is
    // created afterwards is not found, and the link is reported as missing instead of being made
    // later.
    auto findNamed = [this](const char* wanted) -> AM_ViewControl* {
        if (!viewMan) {
            return nullptr;
        }
        return dynamic_cast<AM_ViewControl*>(AM_GuiObject::findChildByName(viewMan->getFirstTopControl(), wanted));
    };
    auto readFloat = [value](float& target) { AM_PropertyLines::readNumber(value, target); };
    auto readInteger = [value](int32_t& target) { AM_PropertyLines::readWholeNumber(value, target); };

    if (std::strcmp(key, "deleteAllPane") == 0) {
        // A control of that name which is not a pane counts as missing. A failed lookup clears the
        // earlier pane, whereas a missing masterTable below keeps the earlier link. The id is
        // stored with the pointer because getDeleteAllPane compares both.
        auto* pane = dynamic_cast<AM_View_Pane*>(findNamed(value));
        deleteAllPane = pane;
        deleteAllPaneId = pane ? pane->getId() : -1;
        if (!pane) {
            reportMissingLink("deleteAllPane", value);
        }
    } else if (std::strcmp(key, "masterTable") == 0) {
        // A missing master leaves the table alone; the layout below still runs.
        auto* master = dynamic_cast<AM_View_AbstractTableControl*>(findNamed(value));
        if (!master) {
            reportMissingLink("masterTable", value);
        } else {
            setMasterTable(master, value);
        }
    } else if (std::strcmp(key, "displayTextAlignment") == 0) {
        readInteger(fontAlignment);
    } else if (std::strcmp(key, "displayTextVAlignment") == 0) {
        readInteger(fontVAlignment);
    } else if (std::strcmp(key, "displayTextVOffset") == 0) {
        readFloat(fontVOffset);
    } else if (std::strcmp(key, "headerFontSize") == 0) {
        readFloat(headerFontSize);
    } else if (std::strcmp(key, "gapYRow") == 0) {
        readFloat(gapYRow);
    } else if (std::strcmp(key, "gapXColumn") == 0) {
        readFloat(gapXColumn);
    } else if (std::strcmp(key, "headerOffsetY") == 0) {
        readFloat(headerOffsetY);
    } else if (std::strcmp(key, "offsetXRowIndex") == 0) {
        readFloat(offsetXRowIndex);
    } else if (std::strcmp(key, "rowHeightFactor") == 0) {
        readFloat(rowHeightFactor);
    } else if (std::strcmp(key, "offsetXScrollbar") == 0) {
        readFloat(offsetXScrollbar);
    } else if (std::strcmp(key, "maxDisplayedRows") == 0) {
        readInteger(maxDisplayedRows);
    }
    // Whatever the line set, the numbers stay inside their ranges: a zero
    // row count or pitch would divide by zero and an alignment past 2 index
    // past the alignment names.
    clampProperties();
    // The layout follows the clamping because column positions and the control's size are computed
    // from the clamped numbers. The extra invalidate covers a change that leaves the size as it
    // was, for which layoutColumns asks for no redraw.
    layoutColumns();
    invalidate();
}

void AM_View_AbstractTableControl::cloned(AM_ViewControl* newControl)
{
    AM_FontControl::cloned(newControl);
    if (auto* copy = dynamic_cast<AM_View_AbstractTableControl*>(newControl)) {
        // The base copied the first PROPERTY_ROOM rows; the copy is of the
        // same class, so the rest come in the same order.
        std::vector<PropertyEntry> from;
        std::vector<PropertyEntry> to;
        collectPropertyRows(from);
        copy->collectPropertyRows(to);
        for (size_t i = PROPERTY_ROOM; i < std::min(from.size(), to.size()); ++i) {
            // The rows of each list point into their own table, so writing through the second list
            // changes the copy. A pair whose kinds differ or which lacks a value is skipped. Only
            // numbers are copied here; the master, slave and pane links are not.
            if (from[i].kind == to[i].kind && from[i].value && to[i].value && from[i].kind == PropertyEntry::FLOAT) {
                *static_cast<float*>(to[i].value) = *static_cast<const float*>(from[i].value);
            } else if (from[i].kind == to[i].kind && from[i].value && to[i].value &&
                       from[i].kind == PropertyEntry::INTEGER) {
                *static_cast<int32_t*>(to[i].value) = *static_cast<const int32_t*>(from[i].value);
            }
        }
        copy->clampProperties();
        copy->layoutColumns();
    }
}

void AM_View_AbstractTableControl::reportMissingLink(const char* key, const char* wantedName)
{
    std::printf("WOOOPS... %s wants %s %s, but it doesn't exist...\n", name, key, wantedName ? wantedName : "");
    std::fflush(stdout);
}

// --- Links -----------------------------------------------------------------------

bool AM_View_AbstractTableControl::setMasterTable(AM_View_AbstractTableControl* master, const char* wantedName)
{
    // The name serves the messages only. When none is given, the master's own name is used, or an
    // empty text if there is no master.
    const char* wanted = wantedName ? wantedName : (master ? master->getName() : "");
    if (master == this) {
        std::printf("WOOOPS... %s wants masterTable %s, but a table cannot continue itself...\n", name, wanted);
        std::fflush(stdout);
        return false;
    }
    if (master) {
        int32_t steps = 0;
        // Climbs from the wanted master towards its head. If this table turns up there, it is
        // already above that master and the link would close a ring. With B continuing A and C
        // continuing B, a request to put A under C visits C, B, A and is refused before any link
        // has changed.
        for (AM_View_AbstractTableControl* t = master; t && steps < kMaxChainLength; t = t->masterTable, ++steps) {
            if (t == this) {
                std::printf("WOOOPS... %s wants masterTable %s, but that would close a ring of tables...\n", name,
                            wanted);
                std::fflush(stdout);
                return false;
            }
        }
    }
    // The old master has to let go before masterTable is overwritten, since this is the last point
    // where it can be reached. A null master gets past the checks above, so passing null simply
    // detaches the table.
    if (masterTable && masterTable->slaveTable == this) {
        masterTable->slaveTable = nullptr;
    }
    masterTable = master;
    if (master) {
        // The master's earlier slave leaves the chain: a chain stays a line.
        if (master->slaveTable && master->slaveTable != this && master->slaveTable->masterTable == master) {
            master->slaveTable->masterTable = nullptr;
        }
        // The master's downward link is set only after the upward one and after its earlier slave
        // was released. Both tables are then laid out again, because being in a chain changes a
        // table's width and having a master removes the toolbar from its layout.
        master->attachSlaveTable(this);
        master->layoutColumns();
        keepOneCurrentRow();
    }
    layoutColumns();
    return true;
}

void AM_View_AbstractTableControl::keepOneCurrentRow()
{
    // Two tables that each had a current row before they were linked: the
    // row nearest the head of the chain stays current, the others are cleared.
    bool found = false;
    int32_t steps = 0;
    for (AM_View_AbstractTableControl* t = getHeadTable(); t && steps < kMaxChainLength; t = t->slaveTable, ++steps) {
        if (t->currentRow == -1) {
            continue;
        }
        if (found) {
            // Row and absolute row are cleared together, as -1 in both means no current row. If
            // the head has row 3 and its slave row 5, the head keeps 3 and the slave goes to -1.
            t->currentRow = -1;
            t->currentAbsRow = -1;
            t->invalidate();
        }
        found = true;
    }
}

void AM_View_AbstractTableControl::attachSlaveTable(AM_View_AbstractTableControl* table)
{
    setSlaveTable(table);
}

void AM_View_AbstractTableControl::setSlaveTable(AM_View_AbstractTableControl* table)
{
    // The walk starts at this table, so a table is also refused as its own slave. Only the
    // downward link is written here; setMasterTable is the call that keeps both directions in
    // step. Null clears the link without a check.
    if (table) {
        int32_t steps = 0;
        for (AM_View_AbstractTableControl* t = this; t && steps < kMaxChainLength; t = t->masterTable, ++steps) {
            if (t == table) {
                std::printf("WOOOPS... %s cannot take %s as its slave table: that would close a ring...\n", name,
                            table->getName());
                std::fflush(stdout);
                return;
            }
        }
    }
    slaveTable = table;
}

AM_ViewControl* AM_View_AbstractTableControl::getDeleteAllPane()
{
    if (!deleteAllPane) {
        return nullptr;
    }
    // The pane may have gone with its own subtree without a word: only a
    // control still in the tree, at the same address and with the same
    // object number, is the pane that was named.
    AM_ViewControl* wanted = deleteAllPane;
    AM_Tree* found = viewMan ? AM_walkForward(viewMan->getFirstTopControl(), true,
                                              [wanted](AM_Tree* node) { return node == wanted; })
                             : nullptr;
    // The order of the two tests is essential: getId is called only once the walk has met the
    // address in the tree, so a deleted pane is not touched. The id then tells the named pane from
    // a newer control at the same address. Without a viewMan the pane counts as gone and is
    // forgotten.
    if (!found || wanted->getId() != deleteAllPaneId) {
        deleteAllPane = nullptr;
        deleteAllPaneId = -1;
        return nullptr;
    }
    return deleteAllPane;
}

void AM_View_AbstractTableControl::handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data)
{
    // Drops the links to a control that is going away. Losing a master or slave changes the
    // layout: a table left without neighbours gets room for its scrollbar again, and one without a
    // master its toolbar. The base receives the message in every case, after the table's links are
    // cleared.
    if (type == AM_ControlMessage::FORGET_CONTROL) {
        auto* gone = dynamic_cast<AM_ViewControl*>(sender);
        bool relayout = false;
        if (gone && gone == deleteAllPane) {
            deleteAllPane = nullptr;
            deleteAllPaneId = -1;
        }
        if (gone && masterTable && gone == static_cast<AM_ViewControl*>(masterTable)) {
            masterTable = nullptr;
            relayout = true;
        }
        if (gone && slaveTable && gone == static_cast<AM_ViewControl*>(slaveTable)) {
            slaveTable = nullptr;
            relayout = true;
        }
        if (relayout) {
            layoutColumns();
            invalidate();
        }
    }
    AM_FontControl::handleMessage(sender, type, value, data);
}

// --- Edit menu ---------------------------------------------------------------------

int32_t AM_View_AbstractTableControl::buildEditMenu(const float point[2], bool show)
{
    // With show the method opens and runs a menu of its own and returns the result of runMenu.
    // Without it, the entries are added to the menu being built and the result is 1, which is also
    // how the base is called below.
    if (!viewMan) {
        return show ? 0 : 1;
    }
    if (show) {
        viewMan->openMenu(this, point, AM_MenuTable::EDITOR_MENU_TAG);
        viewMan->addMenuItem(0, 0, name, 0, 0, nullptr);
    }
    // The control base's entries only: the table has no font submenus.
    AM_ViewControl::buildEditMenu(point, false);

    separator(viewMan, 0);
    const int32_t panes = viewMan->addSubMenu(0, "Attach Pane", 0, false);
    if (panes > 0) {
        // No pane entries are added here. The broadcast carries the submenu's number and the
        // current pane, and handleMenuCommand takes the choice as a MENU_ATTACH_PANE entry whose
        // data is an AM_ViewControl pointer.
        viewMan->broadcast(FLAG_CONTROL, AM_ControlMessage::OFFER_PANE, panes, getDeleteAllPane());
    }
    separator(viewMan, 0);
    const int32_t masters = viewMan->addSubMenu(0, "Master Table", 0, false);
    if (masters > 0 && viewMan->getFirstTopControl() && getTypeName()) {
        std::vector<AM_ViewControl*> tables;
        // The menu offers only tables with the same type name as this one, whereas a masterTable
        // line in a script accepts any table derived from this base.
        viewMan->getFirstTopControl()->collectControlsOfType(getTypeName(), tables);
        for (AM_ViewControl* other : tables) {
            if (other == this || !dynamic_cast<AM_View_AbstractTableControl*>(other)) {
                continue;
            }
            const bool current = other == static_cast<AM_ViewControl*>(masterTable);
            // The entry data is passed as an AM_ViewControl pointer, the type handleMenuCommand
            // casts it back to. The two must stay the same, because a pointer to another base of
            // the table could have a different address.
            viewMan->addMenuItem(masters, MENU_MASTER_TABLE, other->getName(), 0,
                                 current ? AM_MenuTable::CHECKABLE | AM_MenuTable::CHECKED : 0u, other);
        }
    }
    separator(viewMan, 0);
    return show ? viewMan->runMenu(0, 0) : 1;
}

bool AM_View_AbstractTableControl::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index,
                                                     const AM_MenuEntry& entry)
{
    // Index 0 counts as handled but changes nothing, not even the layout.
    if (index == 0) {
        return true;
    }
    bool handled = false;
    // The tag packs a command code and an argument. Attaching a pane needs argument 0 as well;
    // with another argument the entry goes on to the base.
    const int32_t code = AM_MenuTag(entry.tag).code();
    const int32_t argument = AM_MenuTag(entry.tag).highBits();
    if (menuTag == AM_MenuTable::EDITOR_MENU_TAG && code == MENU_MASTER_TABLE) {
        if (auto* master = dynamic_cast<AM_View_AbstractTableControl*>(static_cast<AM_ViewControl*>(entry.data))) {
            // Choosing the master that is already ticked links it again and does not detach it.
            // The entry counts as handled even when setMasterTable refuses the link.
            setMasterTable(master, master->getName());
        }
        handled = true;
    } else if (menuTag == AM_MenuTable::EDITOR_MENU_TAG && code == MENU_ATTACH_PANE && argument == 0) {
        auto* pane = dynamic_cast<AM_View_Pane*>(static_cast<AM_ViewControl*>(entry.data));
        deleteAllPane = pane;
        deleteAllPaneId = pane ? pane->getId() : -1;
        handled = true;
    } else {
        handled = AM_FontControl::handleMenuCommand(point, menuTag, index, entry);
        if (menuTag == AM_MenuTable::EDITOR_MENU_TAG && code == FONT_COMMAND) {
            invalidate();
        }
    }
    if (state & STATE_EDIT) {
        layoutColumns();
        invalidate();
    }
    return handled;
}

// --- Provider part and page actions ----------------------------------------------

View_AbstractButtonActionProvider* AM_View_AbstractTableControl::getButtonActionProvider()
{
    return this;
}

const char* AM_View_AbstractTableControl::getProviderName()
{
    return getName();
}

const char* AM_View_AbstractTableControl::getProviderTypeName()
{
    return getTypeName();
}

const char* AM_View_AbstractTableControl::getTableName()
{
    return getName();
}

const char* AM_View_AbstractTableControl::getTableTypeName()
{
    return getTypeName();
}

void AM_View_AbstractTableControl::createPageActions()
{
    // Once per table: a second call would offer every action twice.
    if (getNumActions() > 0) {
        return;
    }
    addAction(new AM_View_AbstractTable_NextPageAction(this));
    addAction(new AM_View_AbstractTable_PreviousPageAction(this));
}

// --- Layout -------------------------------------------------------------------------

void AM_View_AbstractTableControl::layoutColumns()
{
    // Recomputes the positions and the size from the property rows, so it has to run after any
    // change to them or to the links. With the defaults, font size 9 times 1.2 gives a row height
    // of 10.8, and a gap of 10 makes the pitch 20.8.
    rowHeight = fontSize * rowHeightFactor;
    rowPitch = rowHeight + gapYRow;
    float x = offsetXRowIndex;
    for (const auto& column : columns) {
        // A trigger column is made as wide as a row is high. This has to happen before x advances,
        // or the next column would be placed by the old width.
        if (dynamic_cast<GenericTableColumn_Trigger*>(column.get())) {
            column->setWidth(rowHeight);
        }
        column->setX(x);
        x += gapXColumn + column->getWidth();
    }
    // Taken from the last column and not from x, which already includes one more gap. With offset
    // 10, gap 10 and widths 50 and 30, the columns start at 10 and 70, lastEnd is 100 and the
    // scrollbar starts at 110.
    const float lastEnd = columns.empty() ? offsetXRowIndex : columns.back()->getX() + columns.back()->getWidth();
    scrollbarX = lastEnd + gapXColumn + offsetXScrollbar;
    // There is one gap fewer than there are rows: 15 rows of 10.8 and 14 gaps of 10 give 302.
    bodyHeight = static_cast<float>(maxDisplayedRows) * rowHeight + static_cast<float>(maxDisplayedRows - 1) * gapYRow;

    auto whole = [](float v) { return std::trunc(std::clamp(v, -1.0e7f, 1.0e7f)); };
    // A linked table leaves out the scrollbar. Continuing the example with a scrollbar width of
    // 10, a single table is 110 + 10 + 5 = 125 wide and a linked one 100 + 10 = 110.
    float width = masterTable || slaveTable ? lastEnd + 10.0f : whole(scrollbarX + widthScrollbar + 5.0f);
    float height = whole(headerOffsetY + bodyHeight + 5.0f);
    // Toolbar buttons are laid out only in a table without a master, so a chain has them at its
    // head. This branch also replaces the width, giving the head of a chain room for a scrollbar
    // again.
    if (!toolbarButtons.empty() && !masterTable) {
        float bx = offsetXRowIndex;
        const float by = bodyHeight + offsetYToolbar;
        for (const auto& button : toolbarButtons) {
            // A button's offsetX is a gap to the one before. Starting at 10, a first button with
            // offset 0 and width 40 sits at 10, and a second with offset 5 at 10 + 40 + 5 = 55.
            button->setX(bx + button->getOffsetX());
            bx += button->getOffsetX() + button->getWidth();
            button->setY(by);
            button->setHeight(rowHeight);
        }
        const TableToolbarButton& last = *toolbarButtons.back();
        width = whole(scrollbarX + widthScrollbar + 5.0f);
        // The buttons' y leaves out the header offset, so it is added here. With the defaults the
        // buttons are at 302 + 20 = 322, and 322 + 10.8 + 10 + 5 is cut to a height of 347.
        height = whole(last.getY() + last.getHeight() + headerOffsetY + 5.0f);
    }
    if (width != bounds[2] || height != bounds[3]) {
        // Invalidated once with the old bounds and once with the new ones, so a shrinking table
        // also has the area it leaves redrawn.
        invalidate();
        bounds[2] = width;
        bounds[3] = height;
        boundsChanged();
        invalidate();
    }
}

AbstractTableColumn* AM_View_AbstractTableControl::getColumn(int32_t i) const
{
    return i >= 0 && i < getNumColumns() ? columns[static_cast<size_t>(i)].get() : nullptr;
}

TableToolbarButton* AM_View_AbstractTableControl::getToolbarButton(int32_t i) const
{
    return i >= 0 && i < getNumToolbarButtons() ? toolbarButtons[static_cast<size_t>(i)].get() : nullptr;
}

// --- Chain, paging and rows ------------------------------------------------------------

AM_View_AbstractTableControl* AM_View_AbstractTableControl::getHeadTable()
{
    AM_View_AbstractTableControl* head = this;
    for (int32_t steps = 0; head->masterTable && steps < kMaxChainLength; ++steps) {
        head = head->masterTable;
    }
    return head;
}

int32_t AM_View_AbstractTableControl::getChainOffset()
{
    AM_View_AbstractTableControl* head = getHeadTable();
    // A head table returns 0 because its scroll position is already in firstRow, which
    // toAbsoluteRow adds.
    if (head == this) {
        return 0;
    }
    // The list row at which this table starts: the head's rows for the pages up to and including
    // the current one, plus the rows of the tables in between. With a head of 10 rows on page 2
    // and a first slave of 5, that slave starts at row 30 and the next one at 35. The sum is
    // 64-bit, so a large page number cannot overflow it.
    int64_t offset = static_cast<int64_t>(head->maxDisplayedRows) * (static_cast<int64_t>(head->page) + 1);
    int32_t steps = 0;
    for (AM_View_AbstractTableControl* t = head->slaveTable; t && t != this && steps < kMaxChainLength;
         t = t->slaveTable, ++steps) {
        offset += t->maxDisplayedRows;
    }
    return static_cast<int32_t>(std::min<int64_t>(offset, INT32_MAX));
}

int32_t AM_View_AbstractTableControl::getLastPage()
{
    AM_View_AbstractTableControl* head = getHeadTable();
    AM_View_AbstractTableControl* last = head;
    int64_t shown = 0;
    int32_t steps = 0;
    for (AM_View_AbstractTableControl* t = head; t && steps < kMaxChainLength; t = t->slaveTable, ++steps) {
        shown += t->maxDisplayedRows;
        last = t;
    }
    // Counts the rows that do not fit on page 0 of the whole chain, including the new line if the
    // last table shows it, and rounds up to pages. A single table of 15 rows with 100 entries has
    // 85 left, so (85 + 14) / 15 gives last page 6, which starts at row 90.
    const int64_t rest = static_cast<int64_t>(head->getNumRows()) - shown + (last->newRowShown ? 1 : 0);
    const int64_t perPage = std::max(last->maxDisplayedRows, 1);
    return rest > 0 ? static_cast<int32_t>(std::min<int64_t>((rest + perPage - 1) / perPage, INT32_MAX)) : 0;
}

int32_t AM_View_AbstractTableControl::getPage()
{
    return masterTable ? masterTable->getPage() : page;
}

void AM_View_AbstractTableControl::setPage(int32_t newPage)
{
    // The page number is kept in the head table, so a slave passes the request up and getPage
    // reads it from there.
    if (masterTable) {
        masterTable->setPage(newPage);
        return;
    }
    const int32_t target = std::clamp(newPage, 0, getLastPage());
    const int32_t old = page;
    // page and firstRow are updated before the current row is moved, because toAbsoluteRow below
    // computes with both.
    page = target;
    firstRow = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(target) * maxDisplayedRows, INT32_MAX));
    if (page != old && slaveTable) {
        int32_t steps = 0;
        for (AM_View_AbstractTableControl* t = this; t && steps < kMaxChainLength; t = t->slaveTable, ++steps) {
            if (t->currentRow == -1) {
                continue;
            }
            // The row keeps its place on the screen of the neighbour that now shows it.
            AM_View_AbstractTableControl* neighbour = page < old ? t->slaveTable : t->masterTable;
            if (neighbour) {
                neighbour->currentRow = t->currentRow;
                neighbour->currentAbsRow = neighbour->toAbsoluteRow(t->currentRow);
            }
            t->currentRow = -1;
            t->currentAbsRow = -1;
            // At most one table of a chain has a current row, so the walk can end. On paging back
            // it has to: the next table visited is the slave that has just received the row, and
            // the walk would push it further down.
            break;
        }
        slaveTable->refreshDown();
    }
    invalidate();
}

void AM_View_AbstractTableControl::setCurrentRow(int32_t displayedRow, bool clearUp, bool clearDown)
{
    currentRow = displayedRow;
    currentAbsRow = displayedRow == -1 ? -1 : toAbsoluteRow(displayedRow);
    // The two flags give the direction in which clearing travels. A call with both set on a middle
    // table sends -1 upwards with clearUp alone and downwards with clearDown alone, so the calls
    // do not come back to this table.
    if (clearUp && masterTable) {
        masterTable->setCurrentRow(-1, true, false);
    }
    if (clearDown && slaveTable) {
        slaveTable->setCurrentRow(-1, false, true);
    }
    invalidate();
}

bool AM_View_AbstractTableControl::isNewRowShown()
{
    return newRowShown;
}

void AM_View_AbstractTableControl::setNewRowShown(bool shown)
{
    // When the rows from this table's start fill it, the new line belongs further down the chain.
    // With 15 rows in the list and 15 displayed in the head, the request goes to the slave, which
    // shows the line as its first.
    if (slaveTable && getNumRows() - getChainOffset() >= maxDisplayedRows) {
        slaveTable->setNewRowShown(shown);
        return;
    }
    // The flag has to be set before the page or first row is worked out, as getLastPage and
    // maxFirstRow count the new line.
    newRowShown = shown;
    if (masterTable) {
        int32_t steps = 0;
        for (AM_View_AbstractTableControl* t = masterTable; t && steps < kMaxChainLength; t = t->masterTable, ++steps) {
            t->rowsChanged();
        }
        setPage(getLastPage());
    } else {
        // The real end, so the new line shows however long the list is.
        firstRow = maxFirstRow();
    }
    invalidate();
}

int32_t AM_View_AbstractTableControl::maxFirstRow()
{
    const int32_t rows = getNumRows();
    if (rows < 1) {
        return 0;
    }
    // The first row that puts the end of the list on the last displayed line, not rounded to a
    // page. A single table showing 15 of 100 rows gets 85, or 86 with the new line. A list shorter
    // than the table would give a negative number, which the clamp turns into 0.
    const int64_t last = static_cast<int64_t>(rows) + (newRowShown ? 1 : 0) - getChainOffset() - maxDisplayedRows;
    return static_cast<int32_t>(std::clamp<int64_t>(last, 0, INT32_MAX));
}

int32_t AM_View_AbstractTableControl::toAbsoluteRow(int32_t displayedRow)
{
    return displayedRow + getChainOffset() + firstRow;
}

int32_t AM_View_AbstractTableControl::getNumDisplayedRows()
{
    // What is left of the list from this table's place in the chain, held to 0 ..
    // maxDisplayedRows. A slave of 15 rows behind a head of 10 on page 0, with 18 rows in the
    // list, displays 8, or 9 with the new line. A slave that starts past the end displays 0.
    const int64_t left = static_cast<int64_t>(getNumRows()) + (newRowShown ? 1 : 0) - getChainOffset();
    return static_cast<int32_t>(std::clamp<int64_t>(left, 0, maxDisplayedRows));
}

void AM_View_AbstractTableControl::refreshDown()
{
    // The call runs down the chain before this table does its own part, so the tail is refreshed
    // first and this table last.
    if (slaveTable) {
        slaveTable->refreshDown();
    }
    invalidate();
    rowsChanged();
}

void AM_View_AbstractTableControl::refreshUp()
{
    // The mirror of refreshDown: the head is refreshed first and this table last, and the tables
    // below it are not touched.
    if (masterTable) {
        masterTable->refreshUp();
    }
    invalidate();
    rowsChanged();
}
