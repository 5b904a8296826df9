// The MIDI assignment table's columns, toolbar buttons and interactions.

#include "AM_View/Controls/Table/MidiAssignMenuTable.h"
#include "AM_View/GuiObject/AM_MenuTag.h"

#include "AM_View/Controls/Midi/AM_View_MidiAssignMenu.h"
#include "AM_View/Controls/Table/AM_View_AbstractTableControl.h"
#include "AudioModulesFrame/AM_AudioObject.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "AudioModulesFrame/AM_ParameterProvider.h"
#include "AudioModulesFrame/AM_SharedTables.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

/// Entry k of a shared name table as a menu title and user data.
void* nameData(const FixedString32& name)
{
    // The const is cast away only because menu user data is a plain void pointer. It points into
    // the name itself, so callers must pass a reference to the shared table's entry; a local copy
    // would be gone before the menu is answered.
    return const_cast<char*>(name.text);
}

/// Opens the table's popup at the press point (editor coordinates).
AM_ViewManBase* openPopup(AM_View_MidiAssignMenu& table, const float point[2])
{
    // The popup has to be opened before the callers add entries and run it. A null answer means
    // the table has no view manager, and the callers then stop without a menu.
    AM_ViewManBase* viewMan = table.getViewMan();
    if (viewMan) {
        viewMan->openMenu(&table, point, 0);
    }
    return viewMan;
}

} // namespace

// --- Columns ------------------------------------------------------------------------

MidiAssignMenuTableColumn_Enum::MidiAssignMenuTableColumn_Enum(const char* columnTitle, int32_t column,
                                                               const char* key, const char (*nameTable)[32],
                                                               int32_t count,
                                                               AbstractTableColumnInteraction* handler)
    : GenericTableColumn_Enum(columnTitle, column, nameTable, count, handler)
    , widthKey(key ? key : "")
{
}

// The interaction maps the row's value to a position in the name list, with -1 for a value that
// has no name. Controller 7 of a type other than 14-bit gives index 6 and so names[6]; channel 17
// gives -1 and shows as "17".
std::string MidiAssignMenuTableColumn_Enum::midiCellText(int32_t absRow)
{
    auto* values = dynamic_cast<IntValueInteraction*>(interaction.get());
    if (!values) {
        return "-";
    }
    const int32_t index = values->getDisplayIndex(absRow);
    if (index >= 0 && index < nameCount) {
        // The length is bounded by the 32 bytes of an entry, so a name that fills its entry
        // without a terminator is still read correctly.
        return std::string(names[index], strnlen(names[index], sizeof names[index]));
    }
    // Outside the list: the value itself, which a file or MIDI learn gave.
    const int32_t value = values->getValue(absRow);
    if (id == AM_View_MidiAssignMenu::COLUMN_CHANNEL && value == 0) {
        return "Any";
    }
    return std::to_string(value);
}

void MidiAssignMenuTableColumn_Enum::drawCell(AM_Context& context, int32_t absRow, const AM_Colour* border,
                                              const AM_Colour* text, const AM_Colour* background, float y, float)
{
    if (owner) {
        // The temporary string lives until the call returns, so its c_str() is valid during the
        // drawing.
        owner->drawCellText(context, midiCellText(absRow).c_str(), border, text, background, x, y, width, alignment);
    }
}

MidiAssignMenuTableColumn_Parameter::MidiAssignMenuTableColumn_Parameter(const char* columnTitle, int32_t column,
                                                                         const char* key,
                                                                         AbstractTableColumnInteraction* handler)
    : AbstractTableColumn(columnTitle, 1, column, handler)
    , widthKey(key ? key : "")
{
}

void MidiAssignMenuTableColumn_Parameter::drawCell(AM_Context& context, int32_t absRow, const AM_Colour* border,
                                                   const AM_Colour* text, const AM_Colour* background, float y,
                                                   float)
{
    // The text is built by the table from the row's record, not by the interaction, so the column
    // needs this very table type and draws nothing in another one. The alignment is the table's
    // font alignment too, not the column's own.
    auto* table = dynamic_cast<AM_View_MidiAssignMenu*>(owner);
    if (!table) {
        return;
    }
    table->drawCellText(context, table->parameterText(absRow).c_str(), border, text, background, x, y, width,
                        table->getFontAlignment());
}

// --- Toolbar buttons ----------------------------------------------------------------

void TableToolbarAddRowButton::draw(AM_Context& context, int32_t)
{
    // The state passed in is ignored and worked out at each draw: 1 is the inactive look, 0 the
    // active one. Without an owner the button looks active.
    TableToolbarButton::draw(context, owner && owner->isNewRowShown() ? 1 : 0);
}

void TableToolbarDeleteAllButton::draw(AM_Context& context, int32_t)
{
    // Starts as inactive, so a button without an owner or without a pane is drawn in state 1.
    bool active = false;
    if (owner) {
        AM_ViewControl* pane = owner->getDeleteAllPane();
        active = pane && !pane->isShown(false) && owner->getNumRows() > 0;
    }
    TableToolbarButton::draw(context, active ? 0 : 1);
}

MidiTableAddRowButton::MidiTableAddRowButton(AbstractTriggerColumnInteraction* handler)
    : TableToolbarAddRowButton("Add", handler, 0)
{
}

MidiTableDeleteAllButton::MidiTableDeleteAllButton(AbstractTriggerColumnInteraction* handler)
    : TableToolbarDeleteAllButton("Delete All", handler, 1)
{
}

// --- Interactions -------------------------------------------------------------------

AM_View_MidiAssignMenu* midiTableOf(AbstractTableColumnInteraction& interaction)
{
    // Null covers both an interaction without a table and one that sits in another kind of table,
    // so each handler below needs just one check.
    return dynamic_cast<AM_View_MidiAssignMenu*>(interaction.getTable());
}

bool MidiAssignMenuTable_DeleteAllInteraction::onMouseDown(const float*, int32_t, int32_t)
{
    AM_View_MidiAssignMenu* table = midiTableOf(*this);
    if (!table) {
        return false;
    }
    AM_MIDIAssign* map = table->getMap();
    AM_ViewControl* pane = table->getDeleteAllPane();
    // The press repeats the conditions of the button's look, because a button drawn inactive can
    // still be pressed. The row count here is the map's own.
    if (pane && !pane->isShown(false) && map && map->getCount() != 0) {
        pane->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
        pane->invalidate();
    }
    table->invalidate();
    return false;
}

bool MidiAssignMenuTable_AddNewRowInteraction::onMouseDown(const float*, int32_t, int32_t)
{
    if (AM_View_MidiAssignMenu* table = midiTableOf(*this)) {
        table->setNewRowShown(true);
    }
    return false;
}

bool MidiAssignMenuTable_DeleteInteraction::onMouseDown(const float*, int32_t, int32_t absRow)
{
    AM_View_MidiAssignMenu* table = midiTableOf(*this);
    AM_MIDIAssign* map = table ? table->getMap() : nullptr;
    if (!map) {
        return false;
    }
    // With three assignments, rows 0 to 2 are records and row 3 is the new row, if it is shown.
    // The new row has no entry in the map, so it is hidden instead of deleted; other rows are
    // ignored.
    if (absRow >= 0 && absRow < map->getCount()) {
        table->deleteRow(absRow);
    } else if (absRow == map->getCount() && table->isNewRowShown()) {
        table->setNewRowShown(false);
        table->invalidate();
    }
    return false;
}

int32_t MidiAssignMenuChooser::getValue(int32_t absRow)
{
    AM_View_MidiAssignMenu* table = midiTableOf(*this);
    const MidiAssignment* record = table ? table->recordAt(absRow) : nullptr;
    // A row without a record reads as 0, which a caller cannot tell from a stored 0.
    return record ? read(*record) : 0;
}

void MidiAssignMenuChooser::setValue(int32_t absRow, int32_t value)
{
    AM_View_MidiAssignMenu* table = midiTableOf(*this);
    // The record is looked up again for each write and the subclass picks the field, so no pointer
    // into the map outlives the call.
    if (MidiAssignment* record = table ? table->recordAt(absRow) : nullptr) {
        write(*record, value);
    }
}

int32_t MidiAssignMenu_TypeInteraction::read(const MidiAssignment& record) const
{
    return record.type;
}

void MidiAssignMenu_TypeInteraction::write(MidiAssignment& record, int32_t value) const
{
    // The field keeps eight bits, so the value must lie in 0 to 255; 256 would be stored as 0.
    record.type = static_cast<uint8_t>(value);
}

int32_t MidiAssignMenu_TypeInteraction::getDisplayIndex(int32_t absRow)
{
    const int32_t type = getValue(absRow);
    // A type beyond the list, as a file may bring, answers -1, which makes the cell show the
    // number instead of reading past the names.
    return type >= 0 && type < static_cast<int32_t>(MidiControllerModeNames.size()) ? type : -1;
}

bool MidiAssignMenu_TypeInteraction::onMouseDown(const float point[2], int32_t, int32_t absRow)
{
    AM_View_MidiAssignMenu* table = midiTableOf(*this);
    // The order matters: beginRowMenu supplies the record first, and a popup is opened only for a
    // row that has one. A non-null viewMan therefore also means that table and record are set.
    const MidiAssignment* record = table ? table->beginRowMenu(absRow) : nullptr;
    AM_ViewManBase* viewMan = record ? openPopup(*table, point) : nullptr;
    if (!viewMan) {
        return false;
    }
    // Both ends of the range are included and held to the name list: a range of 0 to 9 over five
    // names runs from 0 to 4. The size is made signed before the subtraction, so an empty list
    // gives -1 and no entries.
    const int32_t last = std::min<int32_t>(table->typeRange[1], static_cast<int32_t>(MidiControllerModeNames.size()) - 1);
    for (int32_t k = std::max(table->typeRange[0], 0); k <= last; ++k) {
        const FixedString32& name = MidiControllerModeNames[static_cast<size_t>(k)];
        // The entries share one tag, which tells the kind and the column; the name passed as user
        // data is what tells them apart.
        viewMan->addMenuItem(0, AM_MenuTag::make(AM_View_MidiAssignMenu::KIND_VALUE, AM_View_MidiAssignMenu::COLUMN_TYPE),
                             name.c_str(), 0, AM_MenuTable::checkable(k == record->type), nameData(name));
    }
    viewMan->runMenu(0, 0);
    return false;
}

int32_t MidiAssignMenu_ModeInteraction::read(const MidiAssignment& record) const
{
    return record.mode;
}

void MidiAssignMenu_ModeInteraction::write(MidiAssignment& record, int32_t value) const
{
    record.mode = static_cast<uint8_t>(value);
}

int32_t MidiAssignMenu_ModeInteraction::getDisplayIndex(int32_t absRow)
{
    const int32_t mode = getValue(absRow);
    return mode >= 0 && mode < static_cast<int32_t>(ValueSnapModeNames.size()) ? mode : -1;
}

bool MidiAssignMenu_ModeInteraction::onMouseDown(const float point[2], int32_t, int32_t absRow)
{
    AM_View_MidiAssignMenu* table = midiTableOf(*this);
    const MidiAssignment* record = table ? table->beginRowMenu(absRow) : nullptr;
    AM_ViewManBase* viewMan = record ? openPopup(*table, point) : nullptr;
    if (!viewMan) {
        return false;
    }
    constexpr int32_t code = AM_MenuTag::make(AM_View_MidiAssignMenu::KIND_VALUE, AM_View_MidiAssignMenu::COLUMN_MODE);
    // These two modes are set from the Parameter menu, so this menu offers no way out of them and
    // shows just the current one.
    if (record->mode == AM_View_MidiAssignMenu::MODE_SELECTED ||
        record->mode == AM_View_MidiAssignMenu::MODE_FINE_SELECTED) {
        // The one ticked entry; the table takes only names of its range, so
        // choosing it changes nothing.
        const FixedString32& name = ValueSnapModeNames[record->mode];
        viewMan->addMenuItem(0, code, name.c_str(), 0, AM_MenuTable::checkable(true), nameData(name));
    } else {
        const int32_t last = std::min<int32_t>(table->modeRange[1], static_cast<int32_t>(ValueSnapModeNames.size()) - 1);
        for (int32_t k = std::max(table->modeRange[0], 0); k <= last; ++k) {
            const FixedString32& name = ValueSnapModeNames[static_cast<size_t>(k)];
            viewMan->addMenuItem(0, code, name.c_str(), 0, AM_MenuTable::checkable(k == record->mode), nameData(name));
        }
    }
    viewMan->runMenu(0, 0);
    return false;
}

int32_t MidiAssignMenuTable_ParameterInteraction::read(const MidiAssignment& record) const
{
    return record.parameter;
}

void MidiAssignMenuTable_ParameterInteraction::write(MidiAssignment& record, int32_t value) const
{
    // Stored at full width, unlike the other fields, which are narrowed to eight bits.
    record.parameter = value;
}

// Builds the menu in three steps: collect the assignable parameters of each module, add them under
// a submenu or at the top level, then append the two Last Clicked entries. The choice changes
// nothing here; the table takes it up when it handles the menu command.
bool MidiAssignMenuTable_ParameterInteraction::onMouseDown(const float point[2], int32_t, int32_t absRow)
{
    AM_View_MidiAssignMenu* table = midiTableOf(*this);
    const MidiAssignment* record = table ? table->beginRowMenu(absRow) : nullptr;
    AM_ViewManBase* viewMan = record ? openPopup(*table, point) : nullptr;
    if (!viewMan) {
        return false;
    }
    const bool newRow = table->isNewRow(absRow);
    const int32_t parameter = record->parameter;
    const int32_t mode = record->mode;
    // In these modes the record follows the last clicked control, so the parameter number it still
    // holds must not be ticked.
    const bool selected =
        mode == AM_View_MidiAssignMenu::MODE_SELECTED || mode == AM_View_MidiAssignMenu::MODE_FINE_SELECTED;
    AM_IParameterProvider* provider = table->getProvider();
    // Titles and parameters are parallel lists joined by index; the shorter one sets the limit, so
    // neither is read past its end.
    const size_t count = std::min(table->assignableParameters.size(), table->parameterTitles.size());
    std::vector<size_t> collected;
    for (size_t m = 0; m < table->moduleNames.size() && m < table->moduleIds.size(); ++m) {
        // A module that is no longer in the catalogue has no number to
        // compare with: it is left out.
        const AM_ModuleDirectoryEntry* module = provider ? provider->getModuleEntry(table->moduleIds[m]) : nullptr;
        // The id must still lead to a module with the listed name. Without a provider every module
        // is skipped and the menu holds just the Last Clicked entries.
        if (!module || AM_View_MidiAssignMenu::moduleLongName(module) != table->moduleNames[m]) {
            continue;
        }
        collected.clear();
        for (size_t i = 0; i < count; ++i) {
            if (table->assignableParameters[i]->moduleId == table->moduleIds[m]) {
                // Indexes are collected instead of pointers because both the parameter and its
                // title are needed below. The catalogue order is kept.
                collected.push_back(i);
            }
        }
        // Checked before the submenu is added, so a module without assignable parameters leaves no
        // empty submenu behind.
        if (collected.empty()) {
            continue;
        }
        // Level 0 is the top of the menu. The entries stay there only when singleModule names this
        // module; any other module gets a submenu of its own.
        int32_t level = 0;
        if (table->singleModule.empty() || table->singleModule.front() != table->moduleNames[m]) {
            level = viewMan->addSubMenu(0, table->moduleNames[m].c_str(), 0, true);
            if (level == AM_MenuTable::REFUSED) {
                // The table is full: what fits is shown (the table logged it).
                continue;
            }
        }
        for (size_t i : collected) {
            const ParamDef* d = table->assignableParameters[i];
            // At most one entry of the whole menu is meant to carry the tick: with parameter 12
            // and the selected mode, entry 12 stays plain and "Last Clicked Control" is ticked.
            // The new row has no parameter chosen yet, so none is ticked for it.
            const bool tick = !selected && !newRow && d->index == parameter;
            // The tag carries the parameter's index and the user data its definition. The title is
            // text held by the table's own strings, not a shared name, and is marked OWNED_TITLE.
            viewMan->addMenuItem(level, AM_MenuTag::make(AM_View_MidiAssignMenu::KIND_PARAMETER, d->index),
                                 table->parameterTitles[i].c_str(), 0,
                                 AM_MenuTable::checkable(tick) | AM_MenuTable::OWNED_TITLE,
                                 const_cast<ParamDef*>(d));
        }
    }
    // The shared names travel as user data, while the menu shows the longer titles given below.
    // Changing a title therefore does not change what the table receives.
    const FixedString32& selectedName = ValueSnapModeNames[AM_View_MidiAssignMenu::MODE_SELECTED];
    const FixedString32& fineName = ValueSnapModeNames[AM_View_MidiAssignMenu::MODE_FINE_SELECTED];
    viewMan->addMenuItem(0, 0x50005, "Last Clicked Control", 0,
                         AM_MenuTable::checkable(mode == AM_View_MidiAssignMenu::MODE_SELECTED),
                         nameData(selectedName));
    viewMan->addMenuItem(0, 0x60005, "Last Clicked Control Fine", 0,
                         AM_MenuTable::checkable(mode == AM_View_MidiAssignMenu::MODE_FINE_SELECTED),
                         nameData(fineName));
    viewMan->runMenu(0, 0);
    return false;
}

int32_t MidiAssignMenuDragInteraction::getValue(int32_t absRow)
{
    AM_View_MidiAssignMenu* table = midiTableOf(*this);
    const MidiAssignment* record = table ? table->recordAt(absRow) : nullptr;
    // Reading needs no check of the press: the cell shows whatever record the row holds now, and 0
    // when there is none.
    return record ? read(*record) : 0;
}

void MidiAssignMenuDragInteraction::setValue(int32_t absRow, int32_t value)
{
    AM_View_MidiAssignMenu* table = midiTableOf(*this);
    // A reload since the press may have put another assignment at this row.
    if (!table || !table->pressStillValid()) {
        return;
    }
    // The press check alone is not enough, since the row itself may have no record, as with an
    // index past the end.
    if (MidiAssignment* record = table->recordAt(absRow)) {
        write(*record, value);
    }
}

MidiAssignMenu_ChannelInteraction::MidiAssignMenu_ChannelInteraction()
    : MidiAssignMenuDragInteraction(SENSITIVITY, 1, 16)
{
}

int32_t MidiAssignMenu_ChannelInteraction::read(const MidiAssignment& record) const
{
    return record.channel;
}

void MidiAssignMenu_ChannelInteraction::write(MidiAssignment& record, int32_t value) const
{
    record.channel = static_cast<uint8_t>(value);
}

int32_t MidiAssignMenu_ChannelInteraction::getDisplayIndex(int32_t absRow)
{
    const int32_t channel = getValue(absRow);
    // Channel 1 is the first name, index 0, and channel 16 is index 15. Channel 0 answers -1,
    // which leads midiCellText to "Any".
    return channel >= 1 && channel <= 16 ? channel - 1 : -1;
}

MidiAssignMenu_ControllerInteraction::MidiAssignMenu_ControllerInteraction()
    : MidiAssignMenuDragInteraction(MidiAssignMenu_ChannelInteraction::SENSITIVITY, 1, 127)
{
}

int32_t MidiAssignMenu_ControllerInteraction::read(const MidiAssignment& record) const
{
    return record.controller;
}

void MidiAssignMenu_ControllerInteraction::write(MidiAssignment& record, int32_t value) const
{
    record.controller = static_cast<uint8_t>(value);
}

int32_t MidiAssignMenu_ControllerInteraction::getDisplayIndex(int32_t absRow)
{
    AM_View_MidiAssignMenu* table = midiTableOf(*this);
    // The record is fetched here instead of through getValue, because the index depends on the
    // type as well as on the controller.
    const MidiAssignment* record = table ? table->recordAt(absRow) : nullptr;
    if (!record) {
        return -1;
    }
    const int32_t controller = record->controller;
    // The name list holds controllers 1 to 127 at 0 to 126, followed by the 14-bit names for 0 to
    // 31 at 127 to 158. Controller 7 gives 134 as 14-bit and 6 otherwise. In MIDI, controllers 0
    // to 31 are the coarse halves of such pairs, hence the limit of 32.
    if (record->type == AM_View_MidiAssignMenu::TYPE_14BIT && controller < 32) {
        return controller + 127;
    }
    // A 14-bit record with a controller of 32 or more also ends here and gets the plain name: 40
    // gives 39. Controller 0 of another type answers -1 and shows as "0".
    return controller >= 1 && controller <= 127 ? controller - 1 : -1;
}
