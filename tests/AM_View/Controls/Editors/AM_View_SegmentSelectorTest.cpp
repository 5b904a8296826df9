// The segment selector over the fake bridge: masks in and out, painting
// strokes and their undo step, the row choice of its four listeners, the
// polled playing steps and the soft fade, what a cell draws, and its script
// lines.

#include "AM_View/Controls/Editors/AM_View_SegmentSelector.h"

#include "AM_View/support/AM_ControlRig.h"
#include "AM_View/support/AM_RecordingContext.h"
#include "AM_View/support/AM_TestControls.h"

#include "AudioModulesFrame/AM_ParamDef.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

struct SelectorRig : AM_ControlRig {
    AM_View_SegmentSelector* selector = nullptr;
    int32_t select[4] = {};
    int32_t meter[4] = {};
    AM_TestKnob* rowButtons[4] = {};

    SelectorRig()
    {
        addType("SegmentSelector", &AM_View_SegmentSelector::create, 256, 64);
        addType("TestKnob", &AM_TestKnob::create, 20, 20);
        const char* const selectNames[] = {"SelA", "SelB", "SelC", "SelD"};
        const char* const meterNames[] = {"StpA", "StpB", "StpC", "StpD"};
        const char* const rowNames[] = {"Row1", "Row2", "Row3", "Row4"};
        for (int32_t r = 0; r < 4; ++r) {
            select[r] = engine.addParameter("Seq", selectNames[r], selectNames[r], AM_ParamTypeInteger, 0, 255);
            meter[r] = engine.addParameter("Seq", meterNames[r], meterNames[r], AM_ParamTypeMeter, -1, 7, -1);
            engine.addParameter("Seq", rowNames[r], rowNames[r], AM_ParamTypeInteger, 0, 1);
        }
        connect();
        const float rect[4] = {0, 0, 256, 64};
        selector = make<AM_View_SegmentSelector>("SegmentSelector", rect);
        for (int32_t r = 0; r < 4; ++r) {
            selector->connectParameter(r, find("Seq", selectNames[r]));
            selector->connectParameter(4 + r, find("Seq", meterNames[r]));
            const float at[4] = {static_cast<float>(300 + 20 * r), 0, 20, 20};
            rowButtons[r] = make<AM_TestKnob>("TestKnob", at);
            rowButtons[r]->connectParameter(0, find("Seq", rowNames[r]));
            rowButtons[r]->received.clear();
            selector->setListener(r, rowButtons[r]->getPort(0));
        }
        bridge.calls.clear();
    }

    /// The row masks the selector sent, in order.
    std::vector<float> sentMasks(int32_t row) const
    {
        std::vector<float> out;
        for (const AM_FakeBridge::Call& call : bridge.callsOf("update")) {
            if (call.index == select[row]) {
                out.push_back(call.value);
            }
        }
        return out;
    }

    void setMeter(int32_t row, float step) { engine.values[static_cast<size_t>(meter[row])] = step; }

    /// A row choice switched on a linked control, as its message 53 arrives.
    void switchRow(int32_t row, float value) { selector->listenedValueChanged(row, &value); }

    /// The values each linked control was last shown.
    std::vector<float> shownOnRowButtons() const
    {
        std::vector<float> out;
        for (AM_TestKnob* button : rowButtons) {
            out.push_back(button->received.empty() ? -1.0f : button->received.back());
        }
        return out;
    }
};

TEST(SegmentSelector, MasksOfTheEngineSwitchTheRowsCells)
{
    struct Case {
        float value;
        int32_t mask;
    };
    // Only the low eight bits of the rounded value count; what no 32-bit
    // number holds reads 0.
    const Case cases[] = {{5, 0b101}, {256, 0}, {4.6f, 0b101}, {4.4f, 0b100}, {511, 255},
                          {NAN, 0},   {1e12f, 0}, {-1, 255}};
    SelectorRig rig;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << c.value);
        rig.selector->parameterValueChanged(0, &c.value);
        for (int32_t k = 0; k < 8; ++k) {
            EXPECT_EQ(rig.selector->cellOn(k, 0), ((c.mask >> k) & 1) != 0) << "cell " << k;
        }
        EXPECT_FALSE(rig.selector->cellOn(0, 1)) << "other rows stay";
    }
}

TEST(SegmentSelector, AStrokeAlongARowPaintsEveryCellCrossedAsOneUndoStep)
{
    SelectorRig rig;
    rig.selector->layout = AM_View_SegmentSelector::LAYOUT_ROWS; // cells of 32 x 16
    const float press[2] = {16, 8};
    ASSERT_TRUE(rig.selector->handlePress(press, 0));
    for (float x : {30.0f, 48.0f, 80.0f, 112.0f}) {
        const float at[2] = {x, 8};
        rig.selector->handleDrag(at);
    }
    const float release[2] = {112, 8};
    rig.selector->handleRelease(release);
    EXPECT_EQ(rig.sentMasks(0), (std::vector<float>{1, 3, 7, 15})) << "the mask after each change, no repeats";
    EXPECT_EQ(rig.viewMan.undoHistory.getStepCount(), 1);
    rig.viewMan.undoHistory.undo();
    EXPECT_EQ(rig.engine.values[static_cast<size_t>(rig.select[0])], 0.0f) << "the stroke undone at once";

    // A press on an on cell paints off.
    const float on = 15;
    rig.selector->parameterValueChanged(0, &on);
    rig.bridge.calls.clear();
    const float second[2] = {48, 8};
    rig.selector->handlePress(second, 0);
    const float next[2] = {80, 8};
    rig.selector->handleDrag(next);
    rig.selector->handleRelease(next);
    EXPECT_EQ(rig.sentMasks(0), (std::vector<float>{13, 9}));
    EXPECT_FALSE(rig.selector->cellOn(1, 0));
    EXPECT_FALSE(rig.selector->cellOn(2, 0));

    // Outside every cell a press is taken and changes nothing.
    rig.bridge.calls.clear();
    const float outside[2] = {300, 8};
    EXPECT_TRUE(rig.selector->mouseDown(outside, 0));
    EXPECT_TRUE(rig.sentMasks(0).empty());
}

TEST(SegmentSelector, RowChoiceOfTheListenersRedirectsPressesAndHover)
{
    SelectorRig rig;
    // Right after creation row 0 counts as selected: switching "Row 1" on
    // keeps all rows and shows every linked control 1.
    rig.switchRow(0, 1.0f);
    EXPECT_TRUE(rig.selector->editsAllRows());
    EXPECT_EQ(rig.shownOnRowButtons(), (std::vector<float>{1, 1, 1, 1}));

    rig.switchRow(2, 1.0f); // "Row 3" on
    EXPECT_FALSE(rig.selector->editsAllRows());
    EXPECT_EQ(rig.selector->getSelectedRow(), 2);
    EXPECT_EQ(rig.shownOnRowButtons(), (std::vector<float>{0, 0, 1, 0}));

    // 2x2 layout: row A's column 2 is the cell at (64, 0), 16 x 32.
    const float cellOfRowA[2] = {70, 10};
    rig.selector->mouseMovedInside(cellOfRowA, cellOfRowA);
    EXPECT_EQ(rig.selector->getHoverRow(), 2);
    EXPECT_EQ(rig.selector->getHoverColumn(), 2);
    rig.selector->handlePress(cellOfRowA, 0);
    rig.selector->handleRelease(cellOfRowA);
    EXPECT_TRUE(rig.selector->cellOn(2, 2));
    EXPECT_FALSE(rig.selector->cellOn(2, 0));
    EXPECT_EQ(rig.sentMasks(2), (std::vector<float>{4}));

    // Its hover frame is drawn around row C's cell, not row A's.
    AM_ControlRig::tick(rig.selector);
    AM_RecordingContext context;
    rig.selector->draw(context);
    const Rect rowC = rig.selector->drawnRect(2, 2);
    int frames = 0;
    for (const auto& call : context.fills) {
        if (call.stroked && call.rect.width > 10) {
            ++frames;
            EXPECT_FLOAT_EQ(call.rect.x, rowC.x - 0.5f);
            EXPECT_FLOAT_EQ(call.rect.y, rowC.y - 0.5f);
        }
    }
    EXPECT_EQ(frames, 1);

    // Switching the selected row's control off returns to all rows.
    rig.switchRow(2, 0.0f);
    EXPECT_TRUE(rig.selector->editsAllRows());
    EXPECT_EQ(rig.shownOnRowButtons(), (std::vector<float>{1, 1, 1, 1}));
    // Switching another one off (it shows 1) selects it alone.
    rig.switchRow(1, 0.0f);
    EXPECT_EQ(rig.selector->getSelectedRow(), 1);
    EXPECT_EQ(rig.shownOnRowButtons(), (std::vector<float>{0, 1, 0, 0}));
}

TEST(SegmentSelector, PlayingStepsAndTheSoftFade)
{
    SelectorRig rig;
    const float cells = 0b100; // cell 2 of row A on
    rig.selector->parameterValueChanged(0, &cells);
    rig.setMeter(0, 2);
    AM_ControlRig::tick(rig.selector);
    EXPECT_EQ(rig.selector->getPlayingStep(0), 2);
    EXPECT_FLOAT_EQ(rig.selector->getBrightness(2, 0), 1.0f);
    EXPECT_FLOAT_EQ(rig.selector->getBrightness(3, 0), 0.1f) << "an off cell rises to value low at once";

    rig.setMeter(0, 5.4f);
    const float falling[] = {0.9f, 0.8f, 0.7f, 0.7f, 0.7f};
    for (float expected : falling) {
        AM_ControlRig::tick(rig.selector);
        EXPECT_NEAR(rig.selector->getBrightness(2, 0), expected, 1e-5f);
        EXPECT_FLOAT_EQ(rig.selector->getBrightness(5, 0), 1.0f) << "the new step jumps to full";
    }
    EXPECT_FLOAT_EQ(rig.selector->getBrightness(2, 0), 0.7f) << "and stays at value high";

    // A step outside 0..7 marks none.
    rig.setMeter(0, 9);
    AM_ControlRig::tick(rig.selector);
    EXPECT_EQ(rig.selector->getPlayingStep(0), -1);
}

TEST(SegmentSelector, WithoutFadeAnOffCellAtValueLowZeroDrawsNothing)
{
    SelectorRig rig;
    rig.selector->softFade = 0;
    rig.selector->valueLow = 0;
    const float cells = 0b1; // only cell 0 of row A on
    rig.selector->parameterValueChanged(0, &cells);
    AM_ControlRig::tick(rig.selector); // the meters say no row plays
    // Hover over row A's column 1, an off cell (2x2: x 32..48, y 0..32).
    const float over[2] = {36, 10};
    rig.selector->mouseEntered(over, over);
    ASSERT_EQ(rig.selector->getHoverColumn(), 1);
    AM_RecordingContext context;
    rig.selector->draw(context);
    ASSERT_EQ(context.fills.size(), 1u) << "only the on cell; no off cell, no hover frame";
    EXPECT_FALSE(context.fills[0].stroked);
    EXPECT_EQ(context.fills[0].rgba, 0xFFFFFFB3u) << "white at value high 0.7";
}

TEST(SegmentSelector, PinchYShrinksTheDrawnGridButNotTheHits)
{
    SelectorRig rig;
    rig.selector->layout = AM_View_SegmentSelector::LAYOUT_ROWS;
    rig.selector->pinchY = 20;
    // 80 % of 64 = 51.2 high, from 6.4: rows of 12.8.
    const Rect first = rig.selector->drawnRect(0, 0);
    const Rect last = rig.selector->drawnRect(0, 3);
    EXPECT_FLOAT_EQ(first.y, 6.4f);
    EXPECT_FLOAT_EQ(first.height, 12.8f);
    EXPECT_NEAR(last.y + last.height, 57.6f, 1e-4f);
    // A point above the drawn grid still hits the full cell of row A.
    const float abovePinched[2] = {10, 2};
    const auto hit = rig.selector->hitTestCell(abovePinched);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->row, 0);
    EXPECT_FLOAT_EQ(rig.selector->cellRect(0, 0).height, 16.0f);
}

TEST(SegmentSelector, ScriptLinesOfTheInspectorRows)
{
    SelectorRig rig;
    const std::string fresh = AM_ControlRig::scriptOf(rig.selector);
    EXPECT_NE(fresh.find("name='handle width' id='0' value='100.00'"), std::string::npos) << fresh;
    EXPECT_NE(fresh.find("name='handle height' id='0' value='100.00'"), std::string::npos);
    EXPECT_EQ(fresh.find("name='layout'"), std::string::npos) << "rows at their defaults stay out";

    rig.selector->handleWidth = 80;
    rig.selector->handleHeight = 80;
    const std::string atTable = AM_ControlRig::scriptOf(rig.selector);
    EXPECT_NE(atTable.find("name='handle width' id='0' value='80.00'"), std::string::npos) << atTable;
    EXPECT_NE(atTable.find("name='handle height' id='0' value='80.00'"), std::string::npos);

    // Every own row read back: a fresh control takes the written values.
    struct Row {
        const char* key;
        const char* value;
    };
    const Row rows[] = {{"layout", "rows"},         {"handle shape", "circle"}, {"handle width", "42.00"},
                        {"handle height", "80.00"}, {"handle x off", "-5.00"},  {"handle y off", "7.00"},
                        {"pinch X", "3.00"},        {"pinch Y", "20.00"},       {"mouse over inset", "1.50"},
                        {"value high", "0.90"},     {"value low", "0.05"},      {"soft fade", "0.20"}};
    for (const Row& row : rows) {
        rig.selector->readLayoutProperty(row.key, 0, row.value);
    }
    const std::string written = AM_ControlRig::scriptOf(rig.selector);
    auto* copy = rig.make<AM_View_SegmentSelector>("SegmentSelector");
    for (const Row& row : rows) {
        const std::string line = std::string("name='") + row.key + "' id='0' value='" + row.value + "'";
        EXPECT_NE(written.find(line), std::string::npos) << line << "\n" << written;
        copy->readLayoutProperty(row.key, 0, row.value);
    }
    EXPECT_EQ(copy->layout, AM_View_SegmentSelector::LAYOUT_ROWS);
    EXPECT_EQ(copy->handleShape, 1);
    EXPECT_FLOAT_EQ(copy->handleWidth, 42);
    EXPECT_FLOAT_EQ(copy->handleHeight, 80);
    EXPECT_FLOAT_EQ(copy->handleXOffset, -5);
    EXPECT_FLOAT_EQ(copy->handleYOffset, 7);
    EXPECT_FLOAT_EQ(copy->pinchX, 3);
    EXPECT_FLOAT_EQ(copy->pinchY, 20);
    EXPECT_FLOAT_EQ(copy->mouseOverInset, 1.5f);
    EXPECT_FLOAT_EQ(copy->valueHigh, 0.9f);
    EXPECT_FLOAT_EQ(copy->valueLow, 0.05f);
    EXPECT_FLOAT_EQ(copy->softFade, 0.2f);
}

} // namespace
