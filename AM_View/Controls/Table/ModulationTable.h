#pragma once
// The columns and interactions of the modulation table
// (AM_View/Controls/AM_View_ModulationTable.h): the Parameter column with
// its assign menu, the depth drag of the slider and number columns, the
// delete trigger and the "Add" button's interaction. Every interaction
// reaches its row through the table (rowAt), never keeping one.
//
// Threads: the editor (host main) thread only.

#include "AM_View/Controls/Table/AbstractTableColumn.h"
#include "AM_View/Controls/Table/DragFloatValueInteraction.h"

#include <cstdint>
#include <string>

class AM_View_ModulationTable;

/// The owning modulation table of an interaction (null before it is attached).
AM_View_ModulationTable* modulationTableOf(AbstractTableColumnInteraction& interaction);

/// "-click to assign-" on the add row, "<module>:<parameter>" on the others.
class ModulationTableTableColumn_Parameter : public AbstractTableColumn {
public:
    using AbstractTableColumn::AbstractTableColumn;
    void drawCell(AM_Context& context, int32_t absRow, const AM_Colour* border, const AM_Colour* text,
                  const AM_Colour* background, float y, float rowHeight) override;
    /// [main] The text of the cell of absRow.
    std::string cellText(int32_t absRow);
};

/// A press on the add row (while shown) opens the assign menu; other rows do nothing.
class ModulationTableTableColumn_ParameterInteraction : public ValueChooserMenuInteraction {
public:
    bool onMouseDown(const float point[2], int32_t flags, int32_t absRow) override;
    int32_t getValue(int32_t absRow) override;
    void setValue(int32_t absRow, int32_t value) override;
};

/// The row's depth, dragged by the V10 rule; one "Change Parameter" record
/// per press (and per reset), the step closed at the release.
class ModulationTable_DragDepthInteraction : public DragFloatValueInteraction {
public:
    using DragFloatValueInteraction::DragFloatValueInteraction;
    /// [main] True for a row without depth parameter.
    bool isEmpty(int32_t absRow) override;
    bool onMouseDown(const float point[2], int32_t flags, int32_t absRow) override;
    void onMouseUp(int32_t flags) override;
    /// [main] The row's depth back to its default, with one record.
    void onDoubleClick(const float point[2], int32_t flags) override;
    /// [main] The reset of a double click; nothing on the add row.
    void reset(int32_t absRow);
    float getValue(int32_t absRow) override;
    void setValue(int32_t absRow, float value) override;
    float getMin(int32_t absRow) override;
    float getMax(int32_t absRow) override;
    float getDefault(int32_t absRow) override;
};

/// The add row: hidden; a row: its selector set to 0 with one record.
class ModulationTableTableColumn_DeleteInteraction : public AbstractTriggerColumnInteraction {
public:
    bool onMouseDown(const float point[2], int32_t flags, int32_t absRow) override;
};

/// "Add": the add row is shown.
class ModulationTable_AddNewRowInteraction : public AbstractTriggerColumnInteraction {
public:
    bool onMouseDown(const float point[2], int32_t flags, int32_t absRow) override;
};
