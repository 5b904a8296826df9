#pragma once
// The test table: a table control over a small row model, with one column
// of every kind and two toolbar buttons, whose interactions log what they
// are given. Tables of a chain share one model, as the real tables hand
// their row data to their slaves.
//
// Columns, left to right:
//   0 "Delete"      no-header trigger, id 5, graphic "deleteRow": deletes the row
//   1 "Mode"        enumeration over "Off", "Toggle", "Momentary", id 3
//   2 "Mod Depth"   float slider, alignment 1, id 1, horizontal drag
//   3 "Mod Depth 2" float display, alignment 1, id 2, vertical drag
// with `withSpecialColumns` also
//   4 "Inert"       float display, id -1
//   5 "Scroll"      float display, id -2
// Toolbar: "Add" (touching) and "Delete All" (separated).

#include "AM_View/Controls/Table/AM_View_AbstractTableControl.h"
#include "AM_View/Controls/Table/DragFloatValueInteraction.h"

#include <string>
#include <vector>

struct AM_TestTableRows {
    std::vector<float> depth;
    std::vector<int32_t> mode;
    std::vector<bool> empty;
    float minimum = -1.0f;
    float maximum = 1.0f;
    float defaultValue = 0.0f;
    /// Every call the interactions received ("press Mod Depth 3", ...).
    std::vector<std::string> log;
    int32_t rowsChangedCalls = 0;
    /// setValue adds an undo record that reports a change.
    bool recordUndo = false;

    /// n rows with depth 0.5, mode = row % 3, none empty.
    void reset(int32_t n);
    int32_t count() const { return static_cast<int32_t>(depth.size()); }
    void erase(int32_t row);
};

class AM_TestTable : public AM_View_AbstractTableControl {
public:
    static const char MODE_NAMES[3][32];

    AM_TestTable(AM_ViewManBase* viewMan, const float rect[4], AM_TestTableRows* rows,
                 bool withSpecialColumns = false);
    /// The registry's factory: a table over sharedRows (set by the test).
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);
    static AM_TestTableRows* sharedRows;

    const char* getTypeName() const override { return "TestTable"; }
    int32_t getNumRows() override { return rows->count(); }
    void rowsChanged() override { ++rows->rowsChangedCalls; }

    AM_TestTableRows* rows;
};

/// The depth of a row, as the slider and display columns reach it.
class AM_TestDepthInteraction : public DragFloatValueInteraction {
public:
    AM_TestDepthInteraction(AM_TestTableRows* rows, const char* label, int32_t axis);
    float getValue(int32_t absRow) override;
    void setValue(int32_t absRow, float value) override;
    float getMin(int32_t absRow) override;
    float getMax(int32_t absRow) override;
    float getDefault(int32_t absRow) override;
    bool isEmpty(int32_t absRow) override;
    bool onMouseDown(const float point[2], int32_t flags, int32_t absRow) override;
    void onMouseUp(int32_t flags) override;
    void onDoubleClick(const float point[2], int32_t flags) override;

    AM_TestTableRows* rows;
    std::string label;
};
