/*
 * Shows and edits a block of step values from -1 to 1 as lines, stairs or bars, or shows a moving
 * wave trace instead. connectParameter and parameterValueChanged bring the engine's block into
 * steps. A press chooses dragMode, mouseDrag changes steps by that mode and hands the whole array
 * to setPortValue, and mouseUp ends the stroke. Pointer and drawing code share one geometry:
 * getStepWidth refreshes innerRect and stepWidth, and getStepPosition and findStepAt convert in
 * opposite directions. onTimer polls the playing step or the wave position and asks for redraws.
 */
#include "AM_View/Controls/Editors/AM_View_StepEditor.h"

#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/AM_ChoiceLists.h"
#include "AM_View/GuiObject/AM_PropertyLines.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "AudioModulesFrame/AM_Random.h"
#include "AudioModulesFrame/AM_SharedTables.h"
#include "ObjectLibrary/AM_Logger.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int32_t kStepsType = 2308;
const int32_t kStepsTypes[] = {kStepsType};
const int32_t kReadOnlyTypes[] = {AM_ParamTypeMeter};
const int32_t kIntegerTypes[] = {AM_ParamTypeInteger};
const PortDefinition kPorts[] = {
    {0, "Steps", 1, kStepsTypes},      {1, "Meter", 1, kReadOnlyTypes},    {2, "NumSteps", 1, kIntegerTypes},
    {3, "StepMode", 1, kIntegerTypes}, {4, "WaveMode", 1, kReadOnlyTypes}, {5, "WaveVal", 1, kReadOnlyTypes},
};
const char kColourSlots[][32] = {"Background", "Border", "Dot", "Line", "Text", "SelectDot", "Meter", "Fill"};
const char kGraphicSlots[][32] = {"Background"};

// Truncated toward zero and held to +-2^24, so that no cast overflows and
// step arithmetic stays exact; NaN gives fallback.
int32_t truncHeld(double v, int32_t fallback)
{
    if (std::isnan(v)) {
        return fallback;
    }
    constexpr double limit = 16777216.0;
    return static_cast<int32_t>(std::trunc(std::clamp(v, -limit, limit)));
}

} // namespace

AM_View_StepEditor::AM_View_StepEditor(AM_ViewManBase* owner, const float rect[4])
    : AM_ViewControl(owner, rect)
{
    nameAfterType();
    setCreator(&create);
    for (float& step : steps) {
        // 2r - 1 takes 0 to -1 and 1 to 1, the two ends of a step's range.
        step = 2.0f * AM_sharedRandom() - 1.0f;
    }
    setAltDrawMode(ALT_ERASE);
    registerColourGraphicSlots(0, PORT_COUNT, kPorts, 0, nullptr, 8, kColourSlots, 1, kGraphicSlots, true);
}

AM_ViewControl* AM_View_StepEditor::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_View_StepEditor(owner, rect);
}

float AM_View_StepEditor::clampUnit(float v)
{
    // std::clamp would hand NaN back unchanged, since its comparisons all fail, so NaN is caught
    // first and becomes the middle value 0.
    if (std::isnan(v)) {
        return 0.0f;
    }
    return std::clamp(v, -1.0f, 1.0f);
}

// The three rows are the whole list; the base class adds none here. Line width affects lines and
// stairs, and the dot rows affect the dots of those two styles; bars work out their own sizes.
int32_t AM_View_StepEditor::getPropertyNames(PropertyEntry* out)
{
    using E = PropertyEntry;
    out[0] = makePropertyRow("line width", E::FLOAT, &lineWidth, 1, 10, 1, 0.1f);
    out[1] = makePropertyRow("dot size", E::FLOAT, &dotSize, 3, 10, 5, 0.1f);
    out[2] = makePropertyRow("dot shape", E::INTEGER, &dotShape, 0, 1, 0, 1, DotShapeNames);
    return 3;
}

// Values past MAX_STEPS are ignored, and a shorter list leaves the remaining steps as they were.
// This changes the display's copy and sends nothing to the engine.
void AM_View_StepEditor::setSteps(const float* values, int32_t count)
{
    for (int32_t i = 0; i < std::min(count, MAX_STEPS); ++i) {
        steps[static_cast<size_t>(i)] = clampUnit(values[i]);
    }
    invalidate();
}

// Replaces the old selection and skips indices out of range. An empty list still leaves a
// selection active, one with no step in it.
void AM_View_StepEditor::selectSteps(std::initializer_list<int32_t> list)
{
    selected.fill(0);
    for (int32_t i : list) {
        if (i >= 0 && i < MAX_STEPS) {
            selected[static_cast<size_t>(i)] = 1;
        }
    }
    selectionActive = true;
    invalidate();
}

// meterStep keeps the raw polled step, and the check against numSteps is made at each reading, so
// a change of length needs no correction there. With 16 steps a stored 20 reads as -1. Callers use
// a result of 0 or more directly as an index into steps.
int32_t AM_View_StepEditor::getMeterStep() const
{
    return meterStep >= 0 && meterStep < numSteps ? meterStep : -1;
}

// --- Geometry ---------------------------------------------------------------

void AM_View_StepEditor::updateInnerRect()
{
    // innerRect is a cached copy that getStepWidth renews on each call, so a control that was
    // moved or resized is not measured with its old bounds.
    innerRect = Rect{bounds[0] + 5.0f, bounds[1] + 5.0f, bounds[2] - 10.0f, bounds[3] - 10.0f};
}

Rect AM_View_StepEditor::getInnerRect() const
{
    return Rect{bounds[0] + 5.0f, bounds[1] + 5.0f, bounds[2] - 10.0f, bounds[3] - 10.0f};
}

float AM_View_StepEditor::getStepWidth()
{
    updateInnerRect();
    // A plot narrower than the steps still gives every step a pixel.
    const double width = std::trunc(static_cast<double>(innerRect.width) / numSteps);
    stepWidth = std::isfinite(width) ? static_cast<float>(std::clamp(width, 1.0, 16777216.0)) : 1.0f;
    return stepWidth;
}

// Gives the left edge of the step, at the height of its value: 1 is the top of the inner
// rectangle, 0 its middle, -1 its bottom. At inner height 100 a value of 0.5 lies 50 - 25 = 25
// below the top. The index is clamped for the value but not for x.
Point AM_View_StepEditor::getStepPosition(int32_t i)
{
    const float width = getStepWidth();
    const float half = innerRect.height / 2.0f;
    const float value = steps[static_cast<size_t>(std::clamp(i, 0, MAX_STEPS - 1))];
    return Point{innerRect.x + static_cast<float>(i) * width, innerRect.y + half - half * value};
}

// The reverse of getStepPosition, with neither step nor value held to its range, so callers must
// clamp before indexing. At inner height 100 a pointer 25 below the top reads (50 - 25) / 50 =
// 0.5, and one above the plot reads more than 1. value may be null when just the step matters.
int32_t AM_View_StepEditor::findStepAt(float x, float y, float* value)
{
    const float width = getStepWidth();
    // A plot without height puts every pointer at half a pixel's distance.
    const float half = std::max(innerRect.height / 2.0f, 0.5f);
    if (value) {
        *value = (innerRect.y + innerRect.height / 2.0f - y) / half;
    }
    // Truncation makes step 0 reach one step width to the left of the plot: at width 10 a pointer
    // 3 to the left gives 0, one 12 to the left gives -1.
    return truncHeld((static_cast<double>(x) - innerRect.x) / width, 0);
}

// --- Ports -------------------------------------------------------------------

void AM_View_StepEditor::connectParameter(int32_t port, const ParamDef* p)
{
    if (p && port == PORT_NUM_STEPS && p->type == AM_ParamTypeInteger) {
        // A length parameter with a maximum strictly between 16 and 32 delivers a place in
        // StepCountTable instead of the count itself; parameterValueChanged does the lookup.
        lengthIsIndex = p->maximum > 16.0f && p->maximum < 32.0f;
    }
    if (p && port == PORT_STEPS && p->type == kStepsType) {
        const float size = p->maximum;
        // NaN and infinity fail the range tests, so the cast to int32_t is reached with a whole
        // number in range. A block of 64 bytes gives 16 steps; 66 is refused because a step takes
        // four bytes.
        const bool whole = size >= 4.0f && size <= static_cast<float>(MAX_BLOCK_BYTES) && size == std::trunc(size) &&
                           static_cast<int32_t>(size) % 4 == 0;
        if (!whole) {
            logMessage("%sstep editor %s: the step block %s holds %f bytes; it takes 4 to 512 bytes, four a step",
                       AM_PropertyLines::positionPrefix(getScriptPosition()).c_str(), name,
                       std::string(p->longNameView()).c_str(), static_cast<double>(size));
            // Leaves before the base call, so a refused block is not connected.
            return;
        }
        // When the length comes as an index, the count is left to the NumSteps port and the block
        // size does not override it.
        if (!lengthIsIndex) {
            numSteps = static_cast<int32_t>(size) / 4;
        }
    }
    AM_ViewControl::connectParameter(port, p);
    // The engine's steps from the start: a block is announced only when it
    // changes, and the editor would show its own pattern until then.
    AM_View_Interface* bridge = getBridge();
    // Must follow the base call: parameterValueChanged takes the block size from getPortParameter,
    // so the port has to hold p before the block is copied.
    if (p && port == PORT_STEPS && getPortParameter(PORT_STEPS) == p && bridge) {
        if (const void* block = bridge->getParameterValuePointer(p->index)) {
            parameterValueChanged(PORT_STEPS, block);
        }
    }
}

void AM_View_StepEditor::parameterValueChanged(int32_t port, const void* value)
{
    if (value) {
        float number = 0.0f;
        // A number is copied out for these two ports alone; Steps delivers a block instead.
        if (port == PORT_STEP_MODE || port == PORT_NUM_STEPS) {
            std::memcpy(&number, value, sizeof number);
        }
        if (port == PORT_STEP_MODE) {
            // The current mode is the fallback, so NaN changes nothing; the step count below is
            // guarded the same way.
            const int32_t mode = truncHeld(number, stepMode);
            if (mode != stepMode) {
                stepMode = mode;
                invalidate();
            }
        } else if (port == PORT_NUM_STEPS) {
            int32_t n = truncHeld(number, numSteps);
            // The index is clamped to the table before the lookup, so a number beyond either end
            // takes the first or last entry.
            if (lengthIsIndex) {
                n = StepCountTable[static_cast<size_t>(std::clamp(n, 0, static_cast<int32_t>(StepCountTable.size()) - 1))];
            }
            // The lower limit keeps getStepWidth from dividing by 0, the upper one keeps loops
            // over numSteps inside the arrays.
            n = std::clamp(n, 1, MAX_STEPS);
            if (n != numSteps) {
                numSteps = n;
                invalidate();
            }
        } else if (port == PORT_STEPS && value != steps.data()) {
            if (const ParamDef* p = getPortParameter(PORT_STEPS)) {
                const size_t bytes = AM_View_Interface::blockBytesOf(*p);
                // The copy is bounded by both the parameter's block and the array. A smaller block
                // leaves the later steps alone, and the copied ones are clamped in place because
                // the block may hold anything.
                const size_t taken = std::min(bytes, sizeof steps);
                std::memcpy(steps.data(), value, taken);
                for (size_t i = 0; i < taken / 4; ++i) {
                    steps[i] = clampUnit(steps[i]);
                }
            }
        }
    }
    AM_ViewControl::parameterValueChanged(port, value);
}

// The step block goes straight to the bridge as a pointer and is dropped if parameter, bridge or
// value is missing. Other ports take the base class's way. The info text then follows the step
// last drawn, clamped because anchorStep can lie beside the plot.
void AM_View_StepEditor::sendPortValue(int32_t port, const void* value)
{
    if (port != PORT_STEPS) {
        AM_ViewControl::sendPortValue(port, value);
        return;
    }
    const ParamDef* p = getPortParameter(PORT_STEPS);
    AM_View_Interface* bridge = getBridge();
    if (!p || !bridge || !value) {
        return;
    }
    bridge->updateParameter(p->index, value);
    showStepInfo(std::clamp(anchorStep, 0, numSteps - 1));
}

void AM_View_StepEditor::showStepInfo(int32_t step)
{
    const ParamDef* p = getPortParameter(PORT_STEPS);
    AM_View_Interface* bridge = getBridge();
    // Leaves the info slot untouched while an interface refresh is requested.
    if (!p || !viewMan || viewMan->isInterfaceRefreshRequested()) {
        return;
    }
    AM_ViewSlot* info = viewMan->getViewSlot(0);
    if (!info) {
        return;
    }
    const size_t k = static_cast<size_t>(std::clamp(step, 0, MAX_STEPS - 1));
    info->module = bridge ? bridge->getModuleEntry(p->moduleId) : nullptr;
    std::snprintf(info->name, sizeof info->name, "%s", "Step Value");
    // Steps are counted from 1 and values shown as percentages: index 4 with the value 0.25 reads
    // "#5=25.00".
    std::snprintf(info->text, sizeof info->text, "#%d=%.2f", static_cast<int>(k) + 1,
                  static_cast<double>(steps[k] * 100.0f));
    viewMan->setViewSlotValue(0, 1, nullptr);
}

// Gives 0 without a parameter or a bridge. Where 0 has a meaning of its own, as in the wave mode,
// the caller tests the connection first.
float AM_View_StepEditor::portReading(int32_t port)
{
    const ParamDef* p = getPortParameter(port);
    AM_View_Interface* bridge = getBridge();
    return p && bridge ? bridge->readMeterValue(p->index) : 0.0f;
}

// --- Timer -------------------------------------------------------------------

void AM_View_StepEditor::onTimer()
{
    if (!isShown(true)) {
        return;
    }
    bool waveDisplay = false;
    // Mode 0 is the wave display. An unconnected port would read as 0 too, so it is set to 1
    // explicitly, which keeps the step display.
    if (portConnected(PORT_WAVE_MODE)) {
        const int32_t mode = truncHeld(portReading(PORT_WAVE_MODE), 1);
        if (mode != waveMode) {
            invalidate();
        }
        waveMode = mode;
        waveDisplay = mode == 0;
    } else {
        waveMode = 1;
    }
    if (!waveDisplay) {
        if (const ParamDef* meter = getPortParameter(PORT_METER)) {
            float v = portReading(PORT_METER);
            // A reading past the maximum falls back to the minimum before it is taken as a step.
            if (v > meter->maximum) {
                v = meter->minimum;
            }
            // NaN becomes -1, which getMeterStep reports as no step.
            const int32_t step = truncHeld(v, -1);
            if (step != meterStep) {
                meterStep = step;
                invalidate();
            }
        }
        // The same condition by which draw chooses the step styles. In wave mode, or without a
        // step block, the wave position below is polled as well.
        if (waveMode != 0 && portConnected(PORT_STEPS)) {
            return;
        }
    }
    if (!portConnected(PORT_METER)) {
        return;
    }
    const float x = portReading(PORT_METER);
    // Moves of 0.002 of the width or less are passed over to save redraws. NaN fails this
    // comparison, so it does not get into waveX.
    if (std::fabs(waveX - x) > 0.002f) {
        // Kept on the plot: the display is drawn from 0 to 1 across it.
        waveX = std::clamp(x, 0.0f, 1.0f);
        invalidate();
    }
    if (const ParamDef* p = getPortParameter(PORT_WAVE_VALUE)) {
        const float y = portReading(PORT_WAVE_VALUE);
        if (std::isfinite(y)) {
            // The limits are sorted first because std::clamp needs the lower one first, and a
            // parameter's range may run downwards. A change of waveY alone asks for no redraw; it
            // shows with the next one.
            waveY = std::clamp(y, std::min(p->minimum, p->maximum), std::max(p->minimum, p->maximum));
        }
    }
}

// --- Pointer -----------------------------------------------------------------

bool AM_View_StepEditor::mouseDown(const float point[2], int32_t modifiers)
{
    // In the wave display the steps are not visible, and without a block there is nowhere to send
    // them, so the press is declined.
    if (waveMode == 0 || !portConnected(PORT_STEPS)) {
        return false;
    }
    if (modifiers & AM_InputModifier::CONTEXT) {
        openContextMenu(point);
        // The menu's choice comes later, as a command: this press ends here.
        return false;
    }
    lockedStep = -1;
    mouseX = point[0];
    mouseY = point[1];
    // In line style a step's dot sits at its left edge. Half a step added to x picks the nearest
    // dot: at width 10 a pointer at 8 becomes 13 and gives step 1, whose dot is at 10.
    if (stepMode == LINES) {
        mouseX += getStepWidth() / 2.0f;
    }
    anchorStep = findStepAt(mouseX, mouseY, &anchorValue);
    int32_t u = anchorStep;
    pressStep = hoverStep = u;

    // Selecting comes before the snapshot because it leaves the step values alone. The first such
    // press starts a selection with just this step; a press on a selected step turns the drag into
    // deselecting. An unselected step in an active selection is marked later by markSelection, at
    // the latest from mouseUp.
    if (modifiers & AM_InputModifier::SHIFT) {
        dragMode = DRAG_SELECT;
        // A press beside the steps selects the nearest one, as a drag there does.
        const auto k = static_cast<size_t>(std::clamp(u, 0, numSteps - 1));
        if (!selectionActive) {
            selected.fill(0);
            selected[k] = 1;
            selectionActive = true;
        } else if (selected[k]) {
            selected[k] = 0;
            dragMode = DRAG_DESELECT;
        }
        invalidate();
        return true;
    }
    // The line and alternate drags work from this copy, so each move starts again from the state
    // at the press.
    snapshot = steps;
    if (modifiers & AM_InputModifier::SUPER) {
        dragMode = DRAG_LINE;
        return true;
    }
    if (modifiers & AM_InputModifier::CONTROL) {
        dragMode = DRAG_ALT;
        return true;
    }
    dragMode = DRAG_DRAW;
    const int32_t current = getMeterStep();
    // In bar style a press on or near the playing bar grabs it, which helps when bars are too thin
    // to hit. Under 6 pixels wide, up to 4 steps away counts if the value is within 0.5; from 6
    // pixels on, it must be the playing step itself. lockedStep then keeps the stroke on that step
    // even when playback moves on.
    if (stepMode == BARS && current >= 0) {
        const int64_t distance = std::llabs(static_cast<int64_t>(u) - current);
        const bool narrow = stepWidth < 6.0f;
        if ((narrow && distance < 5 && std::fabs(anchorValue - steps[static_cast<size_t>(current)]) < 0.5f) ||
            (!narrow && distance < 1)) {
            lockedStep = anchorStep = u = current;
        }
    }
    // A press outside the selection writes nothing yet. It may be a click that drops the
    // selection, which is settled in mouseDrag and mouseUp. Any other press on a shown step sets
    // its value at once, without waiting for a drag.
    if (selectionActive && !isStepSelected(u)) {
        clearSelectionOnClick = true;
    } else if (u >= 0 && u < numSteps) {
        const float v = clampUnit(anchorValue);
        if (steps[static_cast<size_t>(u)] != v) {
            steps[static_cast<size_t>(u)] = v;
            setPortValue(PORT_STEPS, steps.data());
        }
    }
    return true;
}

void AM_View_StepEditor::drawStep(const float point[2])
{
    mouseX = point[0];
    mouseY = point[1];
    if (stepMode == LINES) {
        mouseX += getStepWidth() / 2.0f;
    }
    float w = 0.0f;
    const int32_t i = findStepAt(mouseX, mouseY, &w);
    hoverStep = i;
    // While a step is locked anchorStep equals it, so both ramps below are skipped and that one
    // step takes the pointer's value, wherever the pointer is sideways.
    const int32_t g = lockedStep != -1 ? lockedStep : i;
    const int32_t h = anchorStep;
    int32_t from = g;
    int32_t to = g;
    float r = w;
    float slope = 0.0f;
    // Fills the steps a fast pointer jumped over with a straight ramp. From step 2 at 0.0 to step
    // 6 at 0.8 the slope is 0.2, and steps 2 to 6 get 0.0, 0.2, 0.4, 0.6 and 0.8. For a move to
    // the left the ramp starts at the pointer instead, so the loop can still run upwards.
    if (h < g) {
        from = h;
        to = g;
        r = anchorValue;
        slope = (w - anchorValue) / static_cast<float>(g - h);
    } else if (g < h) {
        from = g;
        to = h;
        r = w;
        slope = (anchorValue - w) / static_cast<float>(h - g);
    }
    // The steps before the first shown one only advance the value.
    if (from < 0) {
        // With from at -3 and to at 2 the value moves on by three slopes, so step 0 gets what the
        // ramp has there.
        r += slope * static_cast<float>(std::min(to + 1, 0) - from);
        from = 0;
    }
    for (int32_t k = from; k <= std::min(to, numSteps - 1); ++k) {
        r = clampUnit(r);
        steps[static_cast<size_t>(k)] = r;
        r += slope;
    }
    // The anchor follows the pointer, so the next event joins on where this one ended. In
    // drawLineOrTransform it stays at the press.
    anchorStep = g;
    anchorValue = w;
}

void AM_View_StepEditor::drawLineOrTransform(const float point[2])
{
    float w = 0.0f;
    const int32_t d = std::clamp(findStepAt(point[0], point[1], &w), 0, numSteps - 1);
    dragFirst = std::min(d, anchorStep);
    dragLast = std::max(d, anchorStep);
    hoverStep = d;
    // Steps outside the present span go back to their values at the press, so pulling the drag
    // back undoes what it had covered.
    for (int32_t k = 0; k < MAX_STEPS; ++k) {
        if (k < dragFirst || k > dragLast) {
            steps[static_cast<size_t>(k)] = snapshot[static_cast<size_t>(k)];
        }
    }
    if (dragMode == DRAG_ALT) {
        applyAltDraw(d, w);
        return;
    }
    // anchorStep can lie beside the plot, since the press does not clamp it, so the span is cut to
    // the shown steps here.
    const int32_t first = std::max(dragFirst, 0);
    const int32_t last = std::min(dragLast, numSteps - 1);
    // A span of one step takes the pointer's value; the formula below would divide by 0.
    if (dragFirst == dragLast) {
        steps[static_cast<size_t>(d)] = w;
        return;
    }
    for (int32_t k = first; k <= last; ++k) {
        // Straight line from the press to the pointer. From step 2 at 0.0 to step 6 at 0.8, step 3
        // gets 0.8 * 1 / 4 = 0.2. Dragging left makes both differences negative, so the ratio
        // still holds. Results beyond -1 or 1 are clamped in mouseDrag.
        steps[static_cast<size_t>(k)] = anchorValue + (w - anchorValue) * static_cast<float>(k - anchorStep) /
                                                          static_cast<float>(d - anchorStep);
    }
}

void AM_View_StepEditor::markSelection(const float point[2])
{
    const int32_t d = std::clamp(findStepAt(point[0], point[1], nullptr), 0, numSteps - 1);
    dragFirst = std::min(d, anchorStep);
    dragLast = std::max(d, anchorStep);
    hoverStep = d;
    // One flag for the whole span, chosen at the press. Moving back does not undo marks already
    // made, as there is no snapshot of the selection.
    const int32_t flag = dragMode == DRAG_SELECT ? 1 : 0;
    for (int32_t k = std::max(dragFirst, 0); k <= std::min(dragLast, numSteps - 1); ++k) {
        selected[static_cast<size_t>(k)] = flag;
    }
}

void AM_View_StepEditor::mouseDrag(const float point[2])
{
    // Leaving the pressed step makes the press a stroke, so the release will keep the selection.
    if (clearSelectionOnClick && findStepAt(point[0], point[1], nullptr) != pressStep) {
        clearSelectionOnClick = false;
    }
    bool limitToSelection = selectionActive;
    switch (dragMode) {
    case DRAG_DRAW: drawStep(point); break;
    case DRAG_LINE:
    case DRAG_ALT: drawLineOrTransform(point); break;
    default:
        markSelection(point);
        limitToSelection = false;
        break;
    }
    // Line drags store raw pointer values, which can pass 1 above the plot, so the whole array is
    // clamped before it is sent.
    for (float& step : steps) {
        step = clampUnit(step);
    }
    // Done last, so the drawing code above may write across the whole span without checking the
    // selection.
    if (limitToSelection) {
        restoreUnselected();
    }
    // The block goes out as a whole, in selecting drags too, where its values are unchanged.
    setPortValue(PORT_STEPS, steps.data());
}

void AM_View_StepEditor::mouseUp(const float point[2])
{
    // Brings the stroke up to the release point. It must run while dragMode still holds the mode
    // of the press.
    mouseDrag(point);
    if (dragMode == DRAG_DESELECT) {
        // Once the last selected step is taken out the selection ends, so that drawing is no
        // longer limited by it.
        selectionActive = std::any_of(selected.begin(), selected.end(), [](int32_t flag) { return flag != 0; });
    }
    // mouseDrag has cleared the flag if the pointer left the step, so what remains is a click in
    // place, and it drops the selection.
    if (clearSelectionOnClick && findStepAt(point[0], point[1], nullptr) == pressStep) {
        selectionActive = false;
    }
    clearSelectionOnClick = false;
    dragMode = DRAG_DRAW;
    invalidate();
}

void AM_View_StepEditor::mouseWheel(float, int32_t) {}

bool AM_View_StepEditor::mouseEntered(const float previous[2], const float point[2])
{
    mouseMovedInside(previous, point);
    return true;
}

void AM_View_StepEditor::mouseMovedInside(const float*, const float point[2])
{
    if (!portConnected(PORT_STEPS)) {
        return;
    }
    // Beyond the last step, such as in the pixels left over at the right, the last one counts as
    // hovered. The info text is renewed on every move, the drawing just when the step changes.
    const int32_t i = std::clamp(findStepAt(point[0], point[1], nullptr), 0, numSteps - 1);
    showStepInfo(i);
    if (i != hoverStep) {
        hoverStep = i;
        invalidate();
    }
}

void AM_View_StepEditor::mouseExited(const float*, const float*)
{
    if (hoverStep != -1) {
        // No step has the index -1, so no bar is drawn as hovered.
        hoverStep = -1;
        invalidate();
    }
}

// --- Drawing -----------------------------------------------------------------

const AM_Colour* AM_View_StepEditor::stepColour(int32_t i, const AM_Colour* normal) const
{
    const AM_Colour* meter = getColour(METER);
    const AM_Colour* selectDot = getColour(SELECT_DOT);
    const AM_Colour* colour = normal;
    const bool current = i == getMeterStep();
    if (!selectionActive) {
        if (current && meter) {
            colour = meter;
        }
    } else {
        if (isStepSelected(i) && selectDot) {
            colour = selectDot;
        }
        if (current && meter) {
            colour = meter;
        }
    }
    return colour;
}

void AM_View_StepEditor::draw(AM_Context& context)
{
    updateInnerRect();
    // The style functions read stepWidth directly, so it has to be brought up to date before they
    // run.
    getStepWidth();
    const Rect whole{bounds[0], bounds[1], bounds[2], bounds[3]};
    if (AM_Colour* c = getColour(BACKGROUND)) {
        context.setColour(c);
        context.fillRect(whole);
    }
    if (AM_Colour* c = getColour(BORDER)) {
        context.setColour(c);
        context.strokeRect(Rect{whole.x + 0.5f, whole.y + 0.5f, whole.width - 1.0f, whole.height - 1.0f}, 0.8f);
    }
    if (AM_Graphic* g = getGraphic(0)) {
        g->draw(context, whole, 1.0f);
    }
    if (AM_Colour* c = getColour(DOT)) {
        // Works out to half the control's height, the same place where getStepPosition puts the
        // value 0.
        const float m = whole.y + 2.5f + (whole.height - 5.0f) / 2.0f;
        context.setColour(c);
        context.drawLine(Point{whole.x + 2.5f, m}, Point{whole.x + whole.width - 2.5f, m}, 0.5f);
    }
    // Must match the condition in onTimer, or the values polled would not be those shown. A
    // stepMode outside the three styles draws no steps.
    if (waveMode != 0 && portConnected(PORT_STEPS)) {
        switch (stepMode) {
        case STAIRS: drawStairStyle(context); break;
        case LINES: drawLineStyle(context); break;
        case BARS: drawBarStyle(context); break;
        default: break;
        }
        return;
    }
    drawWaveDisplay(context);
}

void AM_View_StepEditor::drawLineStyle(AM_Context& context)
{
    const int32_t n = numSteps;
    const float sw = stepWidth;
    const float mid = innerRect.y + std::trunc(innerRect.height) / 2.0f;
    const Point first = getStepPosition(0);
    const Point last = getStepPosition(n - 1);
    if (AM_Colour* fill = getColour(FILL)) {
        // Room for one point on the middle line, one per step and two closing points at the right,
        // all on the stack.
        Point outline[MAX_STEPS + 3];
        int32_t count = 0;
        outline[count++] = Point{innerRect.x, mid + 0.5f};
        for (int32_t i = 0; i < n; ++i) {
            const Point p = getStepPosition(i);
            outline[count++] = Point{p.x, p.y + 0.5f};
        }
        // The curve ends one step past the last dot at the height of step 0, so the pattern is
        // drawn as a loop. The line below ends the same way.
        outline[count++] = Point{last.x + sw, first.y + 0.5f};
        outline[count++] = Point{last.x + sw, mid + 0.5f};
        context.setColour(fill);
        context.fillPolygon(outline, count, nullptr);
    }
    if (AM_Colour* line = getColour(LINE)) {
        context.setColour(line);
        // Starts on the first dot, so the first segment has no length and the loop needs no
        // special case.
        Point previous{first.x + 0.5f, first.y + 0.5f};
        for (int32_t i = 0; i < n; ++i) {
            const Point p = getStepPosition(i);
            const Point at{p.x + 0.5f, p.y + 0.5f};
            context.drawLine(previous, at, lineWidth);
            previous = at;
        }
        context.drawLine(previous, Point{last.x + 0.5f + sw, first.y + 0.5f}, lineWidth);
    }
    if (getColour(DOT)) {
        for (int32_t i = 0; i < n; ++i) {
            drawStepDot(context, i);
        }
    }
}

void AM_View_StepEditor::drawStairStyle(AM_Context& context)
{
    const int32_t n = numSteps;
    const float sw = stepWidth;
    const float mid = innerRect.y + std::trunc(innerRect.height) / 2.0f;
    const Point last = getStepPosition(n - 1);
    if (AM_Colour* fill = getColour(FILL)) {
        // Two points per step, for the left and right end of its tread, and one on the middle line
        // at each end.
        Point outline[2 * MAX_STEPS + 2];
        int32_t count = 0;
        outline[count++] = Point{innerRect.x, mid + 0.5f};
        for (int32_t i = 0; i < n; ++i) {
            const Point p = getStepPosition(i);
            outline[count++] = Point{p.x + 0.5f, p.y + 0.5f};
            outline[count++] = Point{p.x + 0.5f + sw, p.y + 0.5f};
        }
        outline[count++] = Point{last.x + 0.5f + sw, mid + 0.5f};
        context.setColour(fill);
        context.fillPolygon(outline, count, nullptr);
    }
    if (AM_Colour* line = getColour(LINE)) {
        context.setColour(line);
        float level = mid + 0.5f;
        for (int32_t i = 0; i < n; ++i) {
            const Point p = getStepPosition(i);
            const float x = p.x + 0.5f;
            const float y = p.y + 0.5f;
            // First the riser from the previous level, then the tread. level starts on the middle
            // line, so the first step rises from 0, and after the loop a last line leads back to
            // it.
            context.drawLine(Point{x, level}, Point{x, y}, lineWidth);
            context.drawLine(Point{x + sw, y}, Point{x, y}, lineWidth);
            level = y;
        }
        const float end = last.x + 0.5f + sw;
        context.drawLine(Point{end, level}, Point{end, mid + 0.5f}, lineWidth);
    }
    if (getColour(DOT)) {
        for (int32_t i = 0; i < n; ++i) {
            drawStepDot(context, i);
        }
    }
}

void AM_View_StepEditor::drawBarStyle(AM_Context& context)
{
    const int32_t n = numSteps;
    const float sw = stepWidth;
    const float mid = innerRect.y + std::trunc(innerRect.height) / 2.0f;
    AM_Colour* meter = getColour(METER);
    if (AM_Colour* line = getColour(LINE)) {
        for (int32_t i = 0; i < n; ++i) {
            const Point p = getStepPosition(i);
            const float x = p.x + 0.5f;
            Point a{x, p.y + 0.5f};
            // Both ends reach half a pixel past their points, so a step of value 0, where p.y
            // equals mid, still shows as a bar one pixel high. The ends swap sides for bars above
            // the middle.
            Point b{x, mid - 0.5f};
            if (p.y < mid) {
                a = Point{x, p.y - 0.5f};
                b = Point{x, mid + 0.5f};
            }
            // The hover colour goes in as the normal colour, so selection and playing step still
            // take precedence over it.
            const AM_Colour* colour = i == hoverStep && meter ? meter : line;
            context.setColour(stepColour(i, colour));
            if (sw < 3.0f) {
                context.drawLine(b, a, 1.0f);
            } else {
                // One pixel stays free between bars: a step width of 15 gives a bar of 14. The bar
                // is drawn as a thick line, so x moves to its centre, 7 from the left edge.
                const float width = std::floor(sw - 1.0f);
                a.x = b.x = std::floor(x) + width / 2.0f;
                context.drawLine(b, a, width);
            }
        }
    }
    if (AM_Colour* dot = getColour(DOT)) {
        const int32_t current = getMeterStep();
        for (int32_t i = 0; i < n; ++i) {
            const Point p = getStepPosition(i);
            context.setColour(i == current && meter ? meter : dot);
            const Rect marker{std::trunc(p.x) - 1.0f, std::trunc(p.y) - 1.0f, 3.0f, 3.0f};
            // With ordinary alpha blending, repeated fills make a translucent colour stronger: at
            // alpha 0.5 four passes cover about 0.94.
            for (int32_t pass = 0; pass < 4; ++pass) {
                context.fillRect(marker);
            }
        }
    }
}

void AM_View_StepEditor::drawWaveDisplay(AM_Context& context)
{
    AM_Colour* dot = getColour(DOT);
    if (!dot) {
        return;
    }
    // Moves the trail one place on, freeing index 0 for the present position. Copying from the
    // back keeps entries from being overwritten before they are read. This happens per draw, so
    // the trail's length in time depends on how often the control is redrawn.
    std::copy_backward(trailX.begin(), trailX.end() - 1, trailX.end());
    std::copy_backward(trailY.begin(), trailY.end() - 1, trailY.end());
    float lo = -1.0f;
    float hi = 1.0f;
    if (const ParamDef* p = getPortParameter(PORT_WAVE_VALUE)) {
        lo = p->minimum;
        hi = p->maximum;
    }
    // A parameter without a range draws its value at the zero height.
    const float range = hi - lo != 0.0f ? hi - lo : 1.0f;
    const float x = bounds[0];
    const float y = bounds[1];
    const float height = bounds[3] - 5.0f;
    const float x0 = x + 2.5f + (bounds[2] - 5.0f) * waveX;
    // The zero line sits where the range puts it: with -1 to 1 and a height of 100 it is 50 down,
    // and a waveY of 0.5 ends 25 above it. With 0 to 1 it is at the bottom.
    const float zero = y + 2.5f + (hi / range) * height;
    const float y0 = zero - (waveY / range) * height;
    trailX[0] = x0;
    trailY[0] = y0;
    const float r = dot->getRed();
    const float g = dot->getGreen();
    const float b = dot->getBlue();
    const float alpha = dot->getAlpha();
    float fade = 1.0f;
    for (size_t k = 1; k < trailX.size(); ++k) {
        // Older lines fade by a constant factor: 0.7, 0.49, 0.343 and so on.
        fade *= 0.7f;
        context.setColourRGBA(r, g, b, alpha * fade);
        // An x of exactly 0 is taken as an entry not filled yet and is skipped.
        if (trailX[k] != 0.0f) {
            context.drawLine(Point{trailX[k], zero}, Point{trailX[k], trailY[k]}, 2.0f);
        }
    }
    // The present position goes on last, at full strength, over the trail.
    context.setColour(dot);
    context.drawLine(Point{x0, zero}, Point{x0, y0}, 2.0f);
}

void AM_View_StepEditor::drawStepDot(AM_Context& context, int32_t i)
{
    const Point p = getStepPosition(i);
    const float s = dotSize;
    const Rect square{p.x - s / 2.0f, p.y - s / 2.0f, s, s};
    // Steps are at least one pixel wide, so a long pattern can run past a narrow control; dots
    // wholly outside the bounds are left out.
    if (square.x > bounds[0] + bounds[2] || square.x + s < bounds[0] || square.y > bounds[1] + bounds[3] ||
        square.y + s < bounds[1]) {
        return;
    }
    // The callers have checked that the dot colour exists, so stepColour returns a colour here.
    context.setColour(stepColour(i, getColour(DOT)));
    if (dotShape == 1) {
        context.fillCircle(p, s / 2.0f);
    } else {
        context.fillRect(square);
    }
}
