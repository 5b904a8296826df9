// The modulation table's columns and interactions: the parameter cell and
// its assign menu, the depth drag, deletion and the "Add" button.

#include "AM_View/Controls/Table/ModulationTable.h"

#include "AM_View/AM_ControlUndo.h"
#include "AM_View/Controls/Modulation/AM_View_ModulationTable.h"
#include "AM_View/GuiObject/AM_ViewManBase.h"
#include "AudioModulesFrame/AM_AudioObject.h"
#include "AudioModulesFrame/AM_ParamDef.h"

#include <cstring>

// dynamic_cast also gives null when the interaction sits in a table of another type, so callers
// test the result before using it.
AM_View_ModulationTable* modulationTableOf(AbstractTableColumnInteraction& interaction)
{
    return dynamic_cast<AM_View_ModulationTable*>(interaction.getTable());
}

// --- The parameter column -----------------------------------------------------------

std::string ModulationTableTableColumn_Parameter::cellText(int32_t absRow)
{
    auto* table = dynamic_cast<AM_View_ModulationTable*>(owner);
    if (!table) {
        return {};
    }
    // rowAt gives null for an index without an assigned row; only then does isAddRow decide
    // between the assign hint and an empty cell.
    const ModulationTableRow* row = table->rowAt(absRow);
    if (!row) {
        return table->isAddRow(absRow) ? "-click to assign-" : "";
    }
    // strnlen stops at the size of the array, so a long name that fills it without a terminating
    // zero is not read past its end. A row without a module keeps an empty name, and its cell
    // starts with the colon: module "Osc" and parameter "Pitch" give "Osc: Pitch", no module gives
    // ": Pitch".
    const std::string module =
        row->module ? std::string(row->module->longName, strnlen(row->module->longName, sizeof row->module->longName))
                    : std::string();
    return module + ": " + std::string(row->selector->longNameView());
}

void ModulationTableTableColumn_Parameter::drawCell(AM_Context& context, int32_t absRow, const AM_Colour* border,
                                                    const AM_Colour* text, const AM_Colour* background, float y,
                                                    float)
{
    if (owner) {
        // The string from cellText is a temporary that lives until this call returns, so its
        // pointer is valid only during drawCellText.
        owner->drawCellText(context, cellText(absRow).c_str(), border, text, background, x, y, width, alignment);
    }
}

bool ModulationTableTableColumn_ParameterInteraction::onMouseDown(const float point[2], int32_t, int32_t absRow)
{
    AM_View_ModulationTable* table = modulationTableOf(*this);
    if (table && table->isAddRow(absRow)) {
        table->openAssignMenu(point);
    }
    return false;
}

// The cell has no number to choose: the getter answers 1 for every row and setValue drops its
// input, because assigning goes through openAssignMenu.
int32_t ModulationTableTableColumn_ParameterInteraction::getValue(int32_t)
{
    return 1;
}

void ModulationTableTableColumn_ParameterInteraction::setValue(int32_t, int32_t) {}

// --- The depth -----------------------------------------------------------------------------

bool ModulationTable_DragDepthInteraction::isEmpty(int32_t absRow)
{
    // Only an existing row with a null depth counts as empty. With no table, or no row at this
    // index, the answer is false.
    AM_View_ModulationTable* table = modulationTableOf(*this);
    const ModulationTableRow* row = table ? table->rowAt(absRow) : nullptr;
    return row && !row->depth;
}

bool ModulationTable_DragDepthInteraction::onMouseDown(const float point[2], int32_t flags, int32_t absRow)
{
    AM_View_ModulationTable* table = modulationTableOf(*this);
    const ModulationTableRow* row = table ? table->rowAt(absRow) : nullptr;
    if (row && row->depth) {
        // The record is added before the base class handles the press, so it precedes every value
        // the drag writes through setValue.
        if (AM_ViewManBase* viewMan = table->getViewMan()) {
            viewMan->addUndoRecord(new AM_ViewControl_ParameterUndo(viewMan, "Change Parameter", row->depth, table));
        }
        return DragFloatValueInteraction::onMouseDown(point, flags, absRow);
    }
    // A row without a depth parameter never reaches the base handler. The drag state is set here
    // to a fixed 0 to 1 range with no press active, so nothing from an earlier press on another
    // row stays behind.
    minimum = 0.0f;
    maximum = 1.0f;
    defaultValue = 0.0f;
    range = 1.0f;
    fine = (flags & AM_InputModifier::SHIFT) != 0;
    pressed = false;
    return false;
}

void ModulationTable_DragDepthInteraction::onMouseUp(int32_t)
{
    AM_View_ModulationTable* table = modulationTableOf(*this);
    // row is the inherited member, since a release carries no row index of its own. The add row
    // leaves the undo step alone.
    if (!table || table->isAddRow(row)) {
        return;
    }
    fine = false;
    if (AM_ViewManBase* viewMan = table->getViewMan()) {
        viewMan->closeUndoStep();
    }
}

void ModulationTable_DragDepthInteraction::onDoubleClick(const float*, int32_t)
{
    // The inherited row is used because a double click passes only a point and flags.
    reset(row);
}

void ModulationTable_DragDepthInteraction::reset(int32_t absRow)
{
    AM_View_ModulationTable* table = modulationTableOf(*this);
    const ModulationTableRow* target = table ? table->rowAt(absRow) : nullptr;
    if (!target || !target->depth) {
        return;
    }
    // One record of its own; the view manager closes the step after the double click.
    if (AM_ViewManBase* viewMan = table->getViewMan()) {
        viewMan->addUndoRecord(new AM_ViewControl_ParameterUndo(viewMan, "Change Parameter", target->depth, table));
    }
    // The write follows the undo record, as in onMouseDown. It goes through the table's
    // writeDepth, the same path a drag takes in setValue.
    table->writeDepth(*target, target->depth->defaultValue);
    table->invalidate();
}

float ModulationTable_DragDepthInteraction::getValue(int32_t absRow)
{
    AM_View_ModulationTable* table = modulationTableOf(*this);
    const ModulationTableRow* target = table ? table->rowAt(absRow) : nullptr;
    if (!target) {
        return 0.0f;
    }
    // A row without a depth parameter reads as 1.0, which is also what getMax gives for it; an
    // index without a row reads as 0.0.
    return target->depth ? table->depthValue(*target) : 1.0f;
}

void ModulationTable_DragDepthInteraction::setValue(int32_t absRow, float value)
{
    AM_View_ModulationTable* table = modulationTableOf(*this);
    const ModulationTableRow* target = table ? table->rowAt(absRow) : nullptr;
    // Writes to rows without a depth are dropped. No undo record is made here, as this can run
    // many times in one drag and the press has already added the record.
    if (target && target->depth) {
        table->writeDepth(*target, value);
        table->invalidate();
    }
}

// getMin, getMax and getDefault take the limits from the row's own parameter. Without one they
// fall back to 0, 1 and 0, the same numbers onMouseDown stores for such a row, so the two places
// must be kept in step.
float ModulationTable_DragDepthInteraction::getMin(int32_t absRow)
{
    AM_View_ModulationTable* table = modulationTableOf(*this);
    const ModulationTableRow* target = table ? table->rowAt(absRow) : nullptr;
    return target && target->depth ? target->depth->minimum : 0.0f;
}

float ModulationTable_DragDepthInteraction::getMax(int32_t absRow)
{
    AM_View_ModulationTable* table = modulationTableOf(*this);
    const ModulationTableRow* target = table ? table->rowAt(absRow) : nullptr;
    return target && target->depth ? target->depth->maximum : 1.0f;
}

float ModulationTable_DragDepthInteraction::getDefault(int32_t absRow)
{
    AM_View_ModulationTable* table = modulationTableOf(*this);
    const ModulationTableRow* target = table ? table->rowAt(absRow) : nullptr;
    return target && target->depth ? target->depth->defaultValue : 0.0f;
}

// --- Delete and add --------------------------------------------------------------------------

bool ModulationTableTableColumn_DeleteInteraction::onMouseDown(const float*, int32_t, int32_t absRow)
{
    if (AM_View_ModulationTable* table = modulationTableOf(*this)) {
        // The index is passed on as it came; telling the add row from an assigned row is left to
        // deleteRow.
        table->deleteRow(absRow);
    }
    return false;
}

bool ModulationTable_AddNewRowInteraction::onMouseDown(const float*, int32_t, int32_t)
{
    if (AM_View_ModulationTable* table = modulationTableOf(*this)) {
        // The row index is ignored, since the request concerns the table as a whole.
        table->setNewRowShown(true);
    }
    return false;
}
