#pragma once
// The columns, toolbar buttons and interactions of the MIDI assignment
// table (AM_View/Controls/AM_View_MidiAssignMenu.h).
//
// Columns: Parameter (text per row), Channel, Controller, Mode and Type
// (names of the shared tables), Delete (a trigger with the graphic
// "Delete"). Buttons: "Add" and "Delete All".
//
// Design notes:
// - Every interaction reaches its rows through the table (recordAt): the
//   map is asked for anew at each access, never kept.
// - Display indexes are checked against the name lists: a value outside
//   them (channel 0, controller 0 or above 127, a mode or type a file
//   brought) shows as its number, channel 0 as "Any".
// - The menus answer through the table's handleMenuCommand; the drags are
//   announced by the table at mouse-up. The setters announce nothing.
// - Threads: the editor (host main) thread only.

#include "AM_View/Controls/Table/AbstractTableColumn.h"
#include "AM_View/Controls/Table/DragIntValueInteraction.h"
#include "AM_View/Controls/Table/GenericTableColumn_Enum.h"
#include "AM_View/Controls/Table/TableToolbarButton.h"

#include <cstdint>
#include <string>

class AM_View_MidiAssignMenu;
struct MidiAssignment;

// --- Columns ------------------------------------------------------------------------

/// An enumeration column of the MIDI table with its own width key; values
/// outside the names show as numbers (channel 0 as "Any").
class MidiAssignMenuTableColumn_Enum : public GenericTableColumn_Enum {
public:
    MidiAssignMenuTableColumn_Enum(const char* title, int32_t column, const char* widthKey, const char (*names)[32],
                                   int32_t nameCount, AbstractTableColumnInteraction* interaction);
    std::string widthPropertyName() const override { return widthKey; }
    void drawCell(AM_Context& context, int32_t absRow, const AM_Colour* border, const AM_Colour* text,
                  const AM_Colour* background, float y, float rowHeight) override;
    /// [main] The text of data row absRow.
    std::string midiCellText(int32_t absRow);

private:
    std::string widthKey;
};

/// The Parameter column: " -not assigned- " in the new row, the Last
/// Clicked names for modes 6 and 7, else the parameter ("Module:Parameter"
/// when several modules are offered), "none" for a parameter the catalogue
/// does not have.
class MidiAssignMenuTableColumn_Parameter : public AbstractTableColumn {
public:
    MidiAssignMenuTableColumn_Parameter(const char* title, int32_t column, const char* widthKey,
                                        AbstractTableColumnInteraction* interaction);
    std::string widthPropertyName() const override { return widthKey; }
    void drawCell(AM_Context& context, int32_t absRow, const AM_Colour* border, const AM_Colour* text,
                  const AM_Colour* background, float y, float rowHeight) override;

private:
    std::string widthKey;
};

// --- Toolbar buttons ----------------------------------------------------------------

/// "Add": drawn inactive while the new row is shown.
class TableToolbarAddRowButton : public TableToolbarButton {
public:
    using TableToolbarButton::TableToolbarButton;
    void draw(AM_Context& context, int32_t state) override;
};

/// "Delete All": drawn active only with a delete-all pane that is hidden
/// and at least one row.
class TableToolbarDeleteAllButton : public TableToolbarButton {
public:
    using TableToolbarButton::TableToolbarButton;
    void draw(AM_Context& context, int32_t state) override;
};

class MidiTableAddRowButton : public TableToolbarAddRowButton {
public:
    MidiTableAddRowButton(AbstractTriggerColumnInteraction* interaction);
    std::string widthPropertyName() const override { return "widthAddButton"; }
    std::string offsetXPropertyName() const override { return "offsetXAddButton"; }
};

class MidiTableDeleteAllButton : public TableToolbarDeleteAllButton {
public:
    MidiTableDeleteAllButton(AbstractTriggerColumnInteraction* interaction);
    std::string widthPropertyName() const override { return "widthDeleteAll"; }
    std::string offsetXPropertyName() const override { return "offsetXDeleteAll"; }
};

// --- Interactions -------------------------------------------------------------------

/// The owning MIDI table of an interaction (null before it is attached).
AM_View_MidiAssignMenu* midiTableOf(AbstractTableColumnInteraction& interaction);

class MidiAssignMenuTable_DeleteAllInteraction : public AbstractTriggerColumnInteraction {
public:
    /// [main] Shows the delete-all pane when it exists, is hidden and the map
    /// has rows; redraws the table in every case. Deletes nothing.
    bool onMouseDown(const float point[2], int32_t flags, int32_t absRow) override;
};

class MidiAssignMenuTable_AddNewRowInteraction : public AbstractTriggerColumnInteraction {
public:
    /// [main] Shows the new-assignment row.
    bool onMouseDown(const float point[2], int32_t flags, int32_t absRow) override;
};

class MidiAssignMenuTable_DeleteInteraction : public AbstractTriggerColumnInteraction {
public:
    /// [main] An assignment: sent as deleted and removed at once; the new
    /// row: hidden.
    bool onMouseDown(const float point[2], int32_t flags, int32_t absRow) override;
};

/// The menu cells: the value is a field of the row's record.
class MidiAssignMenuChooser : public ValueChooserMenuInteraction {
public:
    int32_t getValue(int32_t absRow) override;
    void setValue(int32_t absRow, int32_t value) override;

protected:
    /// The field of the record the cell shows.
    virtual int32_t read(const MidiAssignment& record) const = 0;
    virtual void write(MidiAssignment& record, int32_t value) const = 0;
};

class MidiAssignMenu_TypeInteraction : public MidiAssignMenuChooser {
public:
    /// [main] The type menu: the table's typeRange, the record's type ticked.
    bool onMouseDown(const float point[2], int32_t flags, int32_t absRow) override;
    /// [main] The type when it names an entry of the list, else -1.
    int32_t getDisplayIndex(int32_t absRow) override;

protected:
    int32_t read(const MidiAssignment& record) const override;
    void write(MidiAssignment& record, int32_t value) const override;
};

class MidiAssignMenu_ModeInteraction : public MidiAssignMenuChooser {
public:
    /// [main] The mode menu: the modeRange, or the one ticked entry of a
    /// selected or fineSelected record.
    bool onMouseDown(const float point[2], int32_t flags, int32_t absRow) override;
    int32_t getDisplayIndex(int32_t absRow) override;

protected:
    int32_t read(const MidiAssignment& record) const override;
    void write(MidiAssignment& record, int32_t value) const override;
};

class MidiAssignMenuTable_ParameterInteraction : public MidiAssignMenuChooser {
public:
    /// [main] The parameter menu: one submenu per module (the entries at the
    /// top level when one module is offered), then the two Last Clicked
    /// entries.
    bool onMouseDown(const float point[2], int32_t flags, int32_t absRow) override;

protected:
    int32_t read(const MidiAssignment& record) const override;
    void write(MidiAssignment& record, int32_t value) const override;
};

/// The drag cells: sensitivity 2/17 (a step needs 8.5 units), held to
/// [minimum, maximum]; nothing is written once the map was reloaded since
/// the press.
class MidiAssignMenuDragInteraction : public DragIntValueInteraction {
public:
    using DragIntValueInteraction::DragIntValueInteraction;
    int32_t getValue(int32_t absRow) override;
    void setValue(int32_t absRow, int32_t value) override;

protected:
    virtual int32_t read(const MidiAssignment& record) const = 0;
    virtual void write(MidiAssignment& record, int32_t value) const = 0;
};

class MidiAssignMenu_ChannelInteraction : public MidiAssignMenuDragInteraction {
public:
    static constexpr float SENSITIVITY = 0.11764706f;
    MidiAssignMenu_ChannelInteraction();
    /// [main] channel - 1 for channels 1 to 16, else -1.
    int32_t getDisplayIndex(int32_t absRow) override;

protected:
    int32_t read(const MidiAssignment& record) const override;
    void write(MidiAssignment& record, int32_t value) const override;
};

class MidiAssignMenu_ControllerInteraction : public MidiAssignMenuDragInteraction {
public:
    MidiAssignMenu_ControllerInteraction();
    /// [main] controller + 127 for controllers 0 to 31 of a 14-bit type,
    /// controller - 1 for 1 to 127, else -1.
    int32_t getDisplayIndex(int32_t absRow) override;

protected:
    int32_t read(const MidiAssignment& record) const override;
    void write(MidiAssignment& record, int32_t value) const override;
};
