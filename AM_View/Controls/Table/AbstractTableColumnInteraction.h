#pragma once
// AbstractTableColumnInteraction: how a table column reaches its rows. The
// table's subclass supplies one per column (and per toolbar button); the
// column asks it for a row's value when it draws and hands it the presses,
// drags, releases and double clicks on its cells. Rows are absolute row
// numbers (the row of the data, not the displayed line).
//
// Design notes:
// - A press stores the row and sets `pressed` (mouseDown), a release clears
//   it (mouseUp); only interactions that answer isPressed get drag steps.
// - A double click arrives as one press (the first click) and then
//   doubleClick, which releases and calls onDoubleClick: the second click
//   is never a second press, so a delete acts once.
// - Threads: the editor (host main) thread only.

#include <cstdint>

class AM_View_AbstractTableControl;

class AbstractTableColumnInteraction {
public:
    AbstractTableColumnInteraction() = default;
    virtual ~AbstractTableColumnInteraction() = default;

    AbstractTableColumnInteraction(const AbstractTableColumnInteraction&) = delete;
    AbstractTableColumnInteraction& operator=(const AbstractTableColumnInteraction&) = delete;

    /// [main] Called by attach; nothing here.
    virtual void onAttached(AM_View_AbstractTableControl* owner);
    /// [main] The owning column or button was given its table.
    virtual void attach(AM_View_AbstractTableControl* owner);
    /// [main] True when the row has no value to show ("-"); false here.
    virtual bool isEmpty(int32_t absRow);
    /// [main] A press on row: stores it, sets pressed, answers onMouseDown
    /// (true: the table keeps the drag).
    virtual bool mouseDown(const float point[2], int32_t flags, int32_t absRow);
    /// [main] The class's action of a press; false here.
    virtual bool onMouseDown(const float point[2], int32_t flags, int32_t absRow);
    /// [main] A drag step with the movement since the table's reference
    /// point; true when a value changed (the reference then moves).
    virtual bool mouseDrag(const float point[2], const float delta[2]);
    /// [main] Called by mouseUp; nothing here.
    virtual void onMouseUp(int32_t flags);
    /// [main] The release: clears pressed, then onMouseUp.
    virtual void mouseUp(int32_t flags);
    /// [main] Reserved; nothing in any kind.
    virtual void reserved();
    /// [main] Called by doubleClick; nothing here.
    virtual void onDoubleClick(const float point[2], int32_t flags);
    /// [main] mouseUp(flags), then onDoubleClick.
    virtual void doubleClick(const float point[2], int32_t flags);
    /// [main] Whether drag steps should come; false here (the drag kinds
    /// answer `pressed`).
    virtual bool isPressed();

    AM_View_AbstractTableControl* getTable() const { return table; }
    /// [main] The row of the current press.
    int32_t getRow() const { return row; }
    /// [main] The table sets the row of a double click's cell before
    /// doubleClick, as it is in the data at that click.
    void setRow(int32_t absRow) { row = absRow; }
    bool getPressedFlag() const { return pressed; }

protected:
    AM_View_AbstractTableControl* table = nullptr;
    int32_t row = -1;
    bool pressed = false;
};

/// A one-click action (add a row, delete a row, delete all).
class AbstractTriggerColumnInteraction : public AbstractTableColumnInteraction {};

/// A whole-number value per row (enumeration columns).
class IntValueInteraction : public AbstractTableColumnInteraction {
public:
    /// [main] The row's value.
    virtual int32_t getValue(int32_t absRow) = 0;
    virtual void setValue(int32_t absRow, int32_t value) = 0;
    /// [main] The index into an enumeration column's names; getValue here.
    virtual int32_t getDisplayIndex(int32_t absRow);
};

/// A whole-number value chosen from a popup menu (the MIDI assignment's
/// type, mode and parameter): the subclass opens its menu in onMouseDown
/// and takes the choice through the table's handleMenuCommand; the value
/// is the display index.
class ValueChooserMenuInteraction : public IntValueInteraction {};
