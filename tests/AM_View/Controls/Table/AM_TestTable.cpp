/*
 * Supplies the row model, the logging interactions and the table that the control tests run on.
 * The columns and buttons each get an interaction over one AM_TestTableRows; it reads or changes a
 * row there, and most of them append a line to the log, which tests compare as text. The model is
 * held by raw pointer throughout, so it must outlive the table and its interactions. Tables made
 * through create take their model from the static sharedRows, which has to be set beforehand.
 */
#include "AM_View/Controls/Table/AM_TestTable.h"

#include "AM_View/Controls/Table/GenericTableColumn_Enum.h"
#include "AM_View/Controls/Table/GenericTableColumn_FloatValueDisplay.h"
#include "AM_View/Controls/Table/GenericTableColumn_FloatValueSlider.h"
#include "AM_View/Controls/Table/GenericTableColumn_Trigger.h"
#include "AM_View/GuiObject/AM_UndoObject.h"

#include <cstdio>

namespace {

// Builds the log lines that tests match literally: "press", "Add" and -1 give "press Add -1".
std::string entry(const char* what, const std::string& label, int32_t row)
{
    return std::string(what) + " " + label + " " + std::to_string(row);
}

/// An undo record that always reports a change, so a step is kept.
class ChangedRecord : public AM_UndoObject {
public:
    using AM_UndoObject::AM_UndoObject;
    bool capture() override { return true; }
};

/// Logs its presses, releases and double clicks; "Delete" also deletes.
class LoggingTrigger : public AbstractTriggerColumnInteraction {
public:
    LoggingTrigger(AM_TestTableRows* model, const char* name, bool deletes)
        : rows(model), label(name), deletes(deletes)
    {
    }
    bool onMouseDown(const float*, int32_t, int32_t absRow) override
    {
        // Logged before the row is checked, so presses without a current row (-1) or on the new
        // line appear as well.
        rows->log.push_back(entry("press", label, absRow));
        // Row -1 and the new line, whose index equals count(), have nothing to delete. The model
        // is changed first and the table told afterwards, so rowsChanged already sees the new
        // count.
        if (deletes && absRow >= 0 && absRow < rows->count()) {
            rows->erase(absRow);
            table->rowsChanged();
        }
        return false;
    }
    void onMouseUp(int32_t) override { rows->log.push_back("release " + label); }
    // The call passes no row, so the inherited row of the interaction is logged.
    void onDoubleClick(const float*, int32_t) override { rows->log.push_back(entry("double", label, row)); }

    AM_TestTableRows* rows;
    std::string label;
    bool deletes;
};

class ModeInteraction : public IntValueInteraction {
public:
    explicit ModeInteraction(AM_TestTableRows* model) : rows(model) {}
    int32_t getValue(int32_t absRow) override
    {
        // A row outside the model gives -1, which is no valid index into the names and is shown as
        // "-".
        return absRow >= 0 && absRow < rows->count() ? rows->mode[static_cast<size_t>(absRow)] : -1;
    }
    void setValue(int32_t absRow, int32_t value) override
    {
        // Only the row is checked; the value is stored as it comes.
        if (absRow >= 0 && absRow < rows->count()) {
            rows->mode[static_cast<size_t>(absRow)] = value;
        }
    }
    AM_TestTableRows* rows;
};

} // namespace

const char AM_TestTable::MODE_NAMES[3][32] = {"Off", "Toggle", "Momentary"};
AM_TestTableRows* AM_TestTable::sharedRows = nullptr;

void AM_TestTableRows::reset(int32_t n)
{
    // Only the three row vectors are rebuilt. The log, the range, the default and the counters
    // keep their values, so a test that resets in between must clear them itself.
    depth.assign(static_cast<size_t>(n), 0.5f);
    mode.resize(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        // Cycles through the three mode names: row 4 gets 4 % 3 = 1, "Toggle".
        mode[static_cast<size_t>(i)] = i % 3;
    }
    empty.assign(static_cast<size_t>(n), false);
}

void AM_TestTableRows::erase(int32_t row)
{
    // The three vectors run in parallel and count() looks at depth alone, so a row must leave all
    // of them together. The row is not checked here; callers must pass 0 to count() - 1.
    depth.erase(depth.begin() + row);
    mode.erase(mode.begin() + row);
    empty.erase(empty.begin() + row);
}

AM_TestDepthInteraction::AM_TestDepthInteraction(AM_TestTableRows* model, const char* name, int32_t dragAxis)
    : DragFloatValueInteraction(0.25f, dragAxis)
    , rows(model)
    , label(name)
{
}

float AM_TestDepthInteraction::getValue(int32_t absRow)
{
    return absRow >= 0 && absRow < rows->count() ? rows->depth[static_cast<size_t>(absRow)] : 0.0f;
}

void AM_TestDepthInteraction::setValue(int32_t absRow, float value)
{
    // A write outside the model leaves no trace: no value, no log line and no undo record.
    if (absRow < 0 || absRow >= rows->count()) {
        return;
    }
    rows->depth[static_cast<size_t>(absRow)] = value;
    char text[64];
    // A depth of 0.5 in row 3 is logged as "set Mod Depth 3 0.500". Longer text is cut to 63
    // characters.
    std::snprintf(text, sizeof text, "set %s %d %.3f", label.c_str(), absRow, static_cast<double>(value));
    rows->log.emplace_back(text);
    // The interaction also runs without a table, as in the FloatDragRule test, so table is tested
    // before its view manager is asked for.
    if (rows->recordUndo && table && table->getViewMan()) {
        table->getViewMan()->addUndoRecord(new ChangedRecord(table->getViewMan()));
    }
}

float AM_TestDepthInteraction::getMin(int32_t)
{
    return rows->minimum;
}

float AM_TestDepthInteraction::getMax(int32_t)
{
    return rows->maximum;
}

float AM_TestDepthInteraction::getDefault(int32_t)
{
    return rows->defaultValue;
}

bool AM_TestDepthInteraction::isEmpty(int32_t absRow)
{
    // Rows outside the model count as empty. The range tests come first and keep the vector from
    // being indexed out of bounds.
    return absRow < 0 || absRow >= rows->count() || rows->empty[static_cast<size_t>(absRow)];
}

bool AM_TestDepthInteraction::onMouseDown(const float point[2], int32_t flags, int32_t absRow)
{
    // The press is logged whether or not the base class accepts it; the base call then decides the
    // result and starts the drag.
    rows->log.push_back(entry("press", label, absRow));
    return DragFloatValueInteraction::onMouseDown(point, flags, absRow);
}

void AM_TestDepthInteraction::onMouseUp(int32_t)
{
    rows->log.push_back("release " + label);
}

void AM_TestDepthInteraction::onDoubleClick(const float*, int32_t)
{
    rows->log.push_back(entry("double", label, row));
}

AM_TestTable::AM_TestTable(AM_ViewManBase* owner, const float rect[4], AM_TestTableRows* model,
                           bool withSpecialColumns)
    : AM_View_AbstractTableControl(
          owner, rect,
          [model, withSpecialColumns] {
              // The lambda runs while the base class arguments are evaluated, before the member
              // rows is set, which is why it captures the model parameter.
              std::vector<std::unique_ptr<AbstractTableColumn>> made;
              // The order here fixes the indices that the tests pass to getColumn. They differ
              // from the ids: the delete column has index 0 and id 5.
              made.push_back(std::make_unique<GenericTableColumn_NoHeaderTrigger>(
                  "Delete", 5, new LoggingTrigger(model, "Delete", true), "deleteRow"));
              made.push_back(
                  std::make_unique<GenericTableColumn_Enum>("Mode", 3, MODE_NAMES, 3, new ModeInteraction(model)));
              made.push_back(std::make_unique<GenericTableColumn_FloatValueSlider>(
                  "Mod Depth", 1, 1,
                  new AM_TestDepthInteraction(model, "Mod Depth", DragFloatValueInteraction::AXIS_HORIZONTAL)));
              // Shares the depth vector with the slider, so a drag in one column changes what the
              // other shows; only the label in the log tells them apart.
              made.push_back(std::make_unique<GenericTableColumn_FloatValueDisplay>(
                  "Mod Depth 2", 1, 2,
                  new AM_TestDepthInteraction(model, "Mod Depth 2", DragFloatValueInteraction::AXIS_VERTICAL)));
              // Appended at the end so that indices 0 to 3 are the same with and without them.
              if (withSpecialColumns) {
                  made.push_back(std::make_unique<GenericTableColumn_FloatValueDisplay>(
                      "Inert", 1, AbstractTableColumn::ID_INERT,
                      new AM_TestDepthInteraction(model, "Inert", DragFloatValueInteraction::AXIS_VERTICAL)));
                  made.push_back(std::make_unique<GenericTableColumn_FloatValueDisplay>(
                      "Scroll", 1, AbstractTableColumn::ID_SCROLL_BAR,
                      new AM_TestDepthInteraction(model, "Scroll", DragFloatValueInteraction::AXIS_VERTICAL)));
              }
              return made;
          }(),
          [model] {
              std::vector<std::unique_ptr<TableToolbarButton>> made;
              made.push_back(std::make_unique<TableToolbarButton>("Add", new LoggingTrigger(model, "Add", false), 0));
              made.push_back(
                  std::make_unique<TableToolbarButton>("Delete All", new LoggingTrigger(model, "Delete All", false), 1));
              return made;
          }())
    , rows(model)
{
    nameAfterType();
    setCreator(&AM_TestTable::create);
}

AM_ViewControl* AM_TestTable::create(AM_ViewManBase* viewMan, const float rect[4])
{
    auto* table = new AM_TestTable(viewMan, rect, sharedRows);
    // Runs only for tables made by this factory; tests that call the constructor directly do not
    // get the page actions.
    table->createPageActions();
    return table;
}
