#include "AM_View/Controls/Editors/AM_View_StepEditor.h"

#include "AM_View/AM_ControlUndo.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/AM_ChoiceLists.h"
#include "AM_View/Controls/Text/AM_TextControlSupport.h"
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
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <numbers>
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
constexpr int32_t kPortCount = 6;
const char kColourSlots[][32] = {"Background", "Border", "Dot", "Line", "Text", "SelectDot", "Meter", "Fill"};
const char kGraphicSlots[][32] = {"Background"};

// The item lists of the menu, each ended by an empty name; items get
// consecutive numbers from the list's first.
const char* const kShapeItems[] = {"Ramp", "Triangle", "Sine", "Cosine", "Root", "Quadric", "Spectralize", ""};
const char* const kAltDrawItems[] = {"Erase", "Scale", "Shift", "Warp", "Fine", ""};
const char* const kSelectionItems[] = {"Deselect",         "Invert",           "Shift Left",       "Shift Right",
                                       "Select every 2nd", "Select every 3rd", "Select every 4th", ""};
const char* const kStepCountItems[] = {"2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10", "11",
                                       "12", "16", "24", "32", "48", "64", "96", "128", ""};
const char* const kQuantiseItems[] = {"Quantise 4",  "Quantise 6",  "Quantise 8",
                                      "Quantise 12", "Quantise 16", "Quantise 24", ""};
constexpr int32_t kQuantiseLevels[] = {4, 6, 8, 12, 16, 24};
static_assert(std::size(kStepCountItems) == StepCountTable.size() + 1, "one item per step count");

// Shared by every step editor of the process.
std::array<float, AM_View_StepEditor::MAX_STEPS> stepClipboard{};
bool stepClipboardFull = false;
int32_t altDrawMode = AM_View_StepEditor::ALT_ERASE;

// A step value held to -1 .. +1; NaN becomes 0.
float clampUnit(float v)
{
    if (std::isnan(v)) {
        return 0.0f;
    }
    return std::clamp(v, -1.0f, 1.0f);
}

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

// Held to lo .. hi, NaN taken as lo.
float limitOrLow(float v, float lo, float hi)
{
    if (std::isnan(v)) {
        return lo;
    }
    return std::max(std::min(v, hi), lo);
}

// Lowered or raised by 2 until it lies in -1 .. +1, as often as it takes.
float wrapUnit(float v)
{
    if (!std::isfinite(v)) {
        return 0.0f;
    }
    if (v > 1.0f) {
        v -= 2.0f * std::ceil((v - 1.0f) / 2.0f);
    } else if (v < -1.0f) {
        v += 2.0f * std::ceil((-1.0f - v) / 2.0f);
    }
    return clampUnit(v);
}

void addSeparator(AM_ViewManBase* viewMan, int32_t parent)
{
    viewMan->addMenuItem(parent, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
}

// The items of list from `first` on under parent, up to its empty name or `count` items.
void addItems(AM_ViewManBase* viewMan, int32_t parent, const char* const* list, int32_t first, int32_t count = 1000,
              int32_t checkedNumber = -1)
{
    for (int32_t i = 0; i < count && list[i][0] != '\0'; ++i) {
        const int32_t number = first + i;
        uint32_t flags = 0;
        if (checkedNumber >= 0) {
            flags = AM_MenuTable::checkable(number == checkedNumber);
        }
        viewMan->addMenuItem(parent, AM_View_StepEditor::commandId(number), list[i], 0, flags, nullptr);
    }
}

} // namespace

AM_View_StepEditor::AM_View_StepEditor(AM_ViewManBase* owner, const float rect[4])
    : AM_ViewControl(owner, rect)
{
    nameAfterType();
    setCreator(&create);
    for (float& step : steps) {
        step = 2.0f * AM_sharedRandom() - 1.0f;
    }
    altDrawMode = ALT_ERASE;
    registerColourGraphicSlots(0, kPortCount, kPorts, 0, nullptr, 8, kColourSlots, 1, kGraphicSlots, true);
}

AM_ViewControl* AM_View_StepEditor::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_View_StepEditor(owner, rect);
}

int32_t AM_View_StepEditor::getPropertyNames(PropertyEntry* out)
{
    using E = PropertyEntry;
    out[0] = makePropertyRow("line width", E::FLOAT, &lineWidth, 1, 10, 1, 0.1f);
    out[1] = makePropertyRow("dot size", E::FLOAT, &dotSize, 3, 10, 5, 0.1f);
    out[2] = makePropertyRow("dot shape", E::INTEGER, &dotShape, 0, 1, 0, 1, DotShapeNames);
    return 3;
}

int32_t AM_View_StepEditor::getAltDrawMode()
{
    return altDrawMode;
}

void AM_View_StepEditor::setAltDrawMode(int32_t mode)
{
    altDrawMode = std::clamp(mode, 0, ALT_FINE);
}

const std::array<float, AM_View_StepEditor::MAX_STEPS>& AM_View_StepEditor::getClipboard()
{
    return stepClipboard;
}

bool AM_View_StepEditor::hasClipboard()
{
    return stepClipboardFull;
}

void AM_View_StepEditor::clearClipboard()
{
    stepClipboard.fill(0.0f);
    stepClipboardFull = false;
}

void AM_View_StepEditor::setSteps(const float* values, int32_t count)
{
    for (int32_t i = 0; i < std::min(count, MAX_STEPS); ++i) {
        steps[static_cast<size_t>(i)] = clampUnit(values[i]);
    }
    invalidate();
}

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

int32_t AM_View_StepEditor::getMeterStep() const
{
    return meterStep >= 0 && meterStep < numSteps ? meterStep : -1;
}

// --- Geometry ---------------------------------------------------------------

void AM_View_StepEditor::updateInnerRect()
{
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

Point AM_View_StepEditor::getStepPosition(int32_t i)
{
    const float width = getStepWidth();
    const float half = innerRect.height / 2.0f;
    const float value = steps[static_cast<size_t>(std::clamp(i, 0, MAX_STEPS - 1))];
    return Point{innerRect.x + static_cast<float>(i) * width, innerRect.y + half - half * value};
}

int32_t AM_View_StepEditor::findStepAt(float x, float y, float* value)
{
    const float width = getStepWidth();
    // A plot without height puts every pointer at half a pixel's distance.
    const float half = std::max(innerRect.height / 2.0f, 0.5f);
    if (value) {
        *value = (innerRect.y + innerRect.height / 2.0f - y) / half;
    }
    return truncHeld((static_cast<double>(x) - innerRect.x) / width, 0);
}

// --- Ports -------------------------------------------------------------------

void AM_View_StepEditor::connectParameter(int32_t port, const ParamDef* p)
{
    if (p && port == PORT_NUM_STEPS && p->type == AM_ParamTypeInteger) {
        lengthIsIndex = p->maximum > 16.0f && p->maximum < 32.0f;
    }
    if (p && port == PORT_STEPS && p->type == kStepsType) {
        const float size = p->maximum;
        const bool whole = size >= 4.0f && size <= static_cast<float>(MAX_BLOCK_BYTES) && size == std::trunc(size) &&
                           static_cast<int32_t>(size) % 4 == 0;
        if (!whole) {
            logMessage("%sstep editor %s: the step block %s holds %f bytes; it takes 4 to 512 bytes, four a step",
                       AM_PropertyLines::positionPrefix(getScriptPosition()).c_str(), name,
                       std::string(p->longNameView()).c_str(), static_cast<double>(size));
            return;
        }
        if (!lengthIsIndex) {
            numSteps = static_cast<int32_t>(size) / 4;
        }
    }
    AM_ViewControl::connectParameter(port, p);
}

void AM_View_StepEditor::parameterValueChanged(int32_t port, const void* value)
{
    if (value) {
        float number = 0.0f;
        if (port == PORT_STEP_MODE || port == PORT_NUM_STEPS) {
            std::memcpy(&number, value, sizeof number);
        }
        if (port == PORT_STEP_MODE) {
            const int32_t mode = truncHeld(number, stepMode);
            if (mode != stepMode) {
                stepMode = mode;
                invalidate();
            }
        } else if (port == PORT_NUM_STEPS) {
            int32_t n = truncHeld(number, numSteps);
            if (lengthIsIndex) {
                n = StepCountTable[static_cast<size_t>(std::clamp(n, 0, static_cast<int32_t>(StepCountTable.size()) - 1))];
            }
            n = std::clamp(n, 1, MAX_STEPS);
            if (n != numSteps) {
                numSteps = n;
                invalidate();
            }
        } else if (port == PORT_STEPS && value != steps.data()) {
            if (const ParamDef* p = getPortParameter(PORT_STEPS)) {
                const size_t bytes = AM_View_Interface::blockBytesOf(*p);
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
    std::snprintf(info->text, sizeof info->text, "#%d=%.2f", static_cast<int>(k) + 1,
                  static_cast<double>(steps[k] * 100.0f));
    viewMan->setViewSlotValue(0, 1, nullptr);
}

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
            if (v > meter->maximum) {
                v = meter->minimum;
            }
            const int32_t step = truncHeld(v, -1);
            if (step != meterStep) {
                meterStep = step;
                invalidate();
            }
        }
        if (waveMode != 0 && portConnected(PORT_STEPS)) {
            return;
        }
    }
    if (!portConnected(PORT_METER)) {
        return;
    }
    const float x = portReading(PORT_METER);
    if (std::fabs(waveX - x) > 0.002f) {
        // Kept on the plot: the display is drawn from 0 to 1 across it.
        waveX = std::clamp(x, 0.0f, 1.0f);
        invalidate();
    }
    if (const ParamDef* p = getPortParameter(PORT_WAVE_VALUE)) {
        const float y = portReading(PORT_WAVE_VALUE);
        if (std::isfinite(y)) {
            waveY = std::clamp(y, std::min(p->minimum, p->maximum), std::max(p->minimum, p->maximum));
        }
    }
}

// --- Pointer -----------------------------------------------------------------

bool AM_View_StepEditor::mouseDown(const float point[2], int32_t modifiers)
{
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
    if (stepMode == LINES) {
        mouseX += getStepWidth() / 2.0f;
    }
    anchorStep = findStepAt(mouseX, mouseY, &anchorValue);
    int32_t u = anchorStep;
    pressStep = hoverStep = u;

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
    if (stepMode == BARS && current >= 0) {
        const int64_t distance = std::llabs(static_cast<int64_t>(u) - current);
        const bool narrow = stepWidth < 6.0f;
        if ((narrow && distance < 5 && std::fabs(anchorValue - steps[static_cast<size_t>(current)]) < 0.5f) ||
            (!narrow && distance < 1)) {
            lockedStep = anchorStep = u = current;
        }
    }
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
    const int32_t g = lockedStep != -1 ? lockedStep : i;
    const int32_t h = anchorStep;
    int32_t from = g;
    int32_t to = g;
    float r = w;
    float slope = 0.0f;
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
        r += slope * static_cast<float>(std::min(to + 1, 0) - from);
        from = 0;
    }
    for (int32_t k = from; k <= std::min(to, numSteps - 1); ++k) {
        r = clampUnit(r);
        steps[static_cast<size_t>(k)] = r;
        r += slope;
    }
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
    for (int32_t k = 0; k < MAX_STEPS; ++k) {
        if (k < dragFirst || k > dragLast) {
            steps[static_cast<size_t>(k)] = snapshot[static_cast<size_t>(k)];
        }
    }
    if (dragMode == DRAG_ALT) {
        applyAltDraw(d, w);
        return;
    }
    const int32_t first = std::max(dragFirst, 0);
    const int32_t last = std::min(dragLast, numSteps - 1);
    if (dragFirst == dragLast) {
        steps[static_cast<size_t>(d)] = w;
        return;
    }
    for (int32_t k = first; k <= last; ++k) {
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
    const int32_t flag = dragMode == DRAG_SELECT ? 1 : 0;
    for (int32_t k = std::max(dragFirst, 0); k <= std::min(dragLast, numSteps - 1); ++k) {
        selected[static_cast<size_t>(k)] = flag;
    }
}

void AM_View_StepEditor::mouseDrag(const float point[2])
{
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
    for (float& step : steps) {
        step = clampUnit(step);
    }
    if (limitToSelection) {
        restoreUnselected();
    }
    setPortValue(PORT_STEPS, steps.data());
}

void AM_View_StepEditor::mouseUp(const float point[2])
{
    mouseDrag(point);
    if (dragMode == DRAG_DESELECT) {
        selectionActive = std::any_of(selected.begin(), selected.end(), [](int32_t flag) { return flag != 0; });
    }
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
        hoverStep = -1;
        invalidate();
    }
}

// --- Working set and Alt-Draw ------------------------------------------------

void AM_View_StepEditor::gatherWorkSet()
{
    workCount = 0;
    for (int32_t i = 0; i < numSteps; ++i) {
        const auto k = static_cast<size_t>(i);
        if (!selectionActive || selected[k]) {
            workValues[static_cast<size_t>(workCount)] = snapshot[k];
            workSource[static_cast<size_t>(workCount)] = snapshot[k];
            ++workCount;
        }
    }
}

void AM_View_StepEditor::scatterWorkSet()
{
    int32_t next = 0;
    for (int32_t i = 0; i < numSteps && next < workCount; ++i) {
        const auto k = static_cast<size_t>(i);
        if (!selectionActive || selected[k]) {
            steps[k] = workValues[static_cast<size_t>(next++)];
        }
    }
}

void AM_View_StepEditor::restoreUnselected()
{
    if (!selectionActive) {
        return;
    }
    for (size_t i = 0; i < steps.size(); ++i) {
        if (!selected[i]) {
            steps[i] = snapshot[i];
        }
    }
}

void AM_View_StepEditor::applyAltDraw(int32_t d, float w)
{
    const int32_t h = anchorStep;
    const float a = anchorValue;
    const int32_t n = numSteps;
    switch (altDrawMode) {
    case ALT_ERASE:
        for (int32_t k = std::max(dragFirst, 0); k <= std::min(dragLast, n - 1); ++k) {
            steps[static_cast<size_t>(k)] = 0.0f;
        }
        break;
    case ALT_SCALE:
        for (int32_t i = 0; i < n; ++i) {
            steps[static_cast<size_t>(i)] = snapshot[static_cast<size_t>(i)] * (w - a + 1.0f);
        }
        break;
    case ALT_SHIFT: {
        gatherWorkSet();
        const int32_t c = workCount;
        if (c == 0) {
            break;
        }
        const int64_t offset = ((static_cast<int64_t>(h) - d) % c + c) % c;
        for (int32_t i = 0; i < c; ++i) {
            const float v = workSource[static_cast<size_t>((offset + i) % c)] + (w - a);
            workValues[static_cast<size_t>(i)] = wrapUnit(v);
        }
        scatterWorkSet();
        break;
    }
    case ALT_WARP: {
        gatherWorkSet();
        const int32_t c = workCount;
        const float pw = limitOrLow(w * 0.5f + 0.5f, 0.0001f, 0.9999f);
        const float pa = limitOrLow(a * 0.5f + 0.5f, 0.0001f, 0.9999f);
        const float eV = std::log(pw) / std::log(pa);
        const float xa = limitOrLow(static_cast<float>(h) / static_cast<float>(n), 0.0001f, 0.9999f);
        const float xd = limitOrLow(static_cast<float>(d) / static_cast<float>(n), 0.0001f, 0.9999f);
        const float eX = std::log(xa) / std::log(xd);
        const float dx = c > 1 ? 1.0f / static_cast<float>(c - 1) : 0.0f;
        float x = 0.0f;
        for (int32_t i = 0; i < c; ++i) {
            float p = std::max(0.0f, std::pow(x, eX) * static_cast<float>(c - 1));
            if (!(p < static_cast<float>(c))) {
                p = static_cast<float>(c - 1);
            }
            const int32_t k = static_cast<int32_t>(p);
            const float f = p - static_cast<float>(k);
            const int32_t k2 = k + 1 < c ? k + 1 : c - 1;
            const float s0 = workSource[static_cast<size_t>(k)];
            const float v = s0 + (workSource[static_cast<size_t>(k2)] - s0) * f;
            workValues[static_cast<size_t>(i)] = 2.0f * std::pow((v + 1.0f) * 0.5f, eV) - 1.0f;
            x += dx;
        }
        scatterWorkSet();
        break;
    }
    case ALT_FINE:
        for (int32_t i = 0; i < n; ++i) {
            steps[static_cast<size_t>(i)] = std::trunc(snapshot[static_cast<size_t>(i)] * 100.0f + (w - a)) * 0.01f;
        }
        break;
    default: break;
    }
}

// --- Menus -------------------------------------------------------------------

int32_t AM_View_StepEditor::buildEditMenu(const float point[2], bool show)
{
    return AM_TextControlSupport::buildEditMenu(viewMan, this, name, point, show,
                                                [&](AM_ViewManBase&) { AM_ViewControl::buildEditMenu(point, false); });
}

void AM_View_StepEditor::openContextMenu(const float point[2])
{
    if (!viewMan) {
        return;
    }
    const bool stepCounts = portConnected(PORT_NUM_STEPS) && lengthIsIndex;
    viewMan->openMenu(this, point, 0);
    viewMan->addMenuItem(0, commandId(CMD_COPY), "Copy", 0, 0, nullptr);
    if (stepClipboardFull) {
        viewMan->addMenuItem(0, commandId(CMD_PASTE), "Paste", 0, 0, nullptr);
    }
    addSeparator(viewMan, 0);
    const int32_t shapes = viewMan->addSubMenu(0, "Shapes", 0, false);
    if (shapes != AM_MenuTable::REFUSED) {
        addItems(viewMan, shapes, kShapeItems, CMD_SHAPE_FIRST, stepCounts ? 7 : 6);
    }
    addSeparator(viewMan, 0);
    const int32_t altDraw = viewMan->addSubMenu(0, "Alt-Draw", 0, false);
    if (altDraw != AM_MenuTable::REFUSED) {
        addItems(viewMan, altDraw, kAltDrawItems, CMD_ALT_DRAW_FIRST, 1000, CMD_ALT_DRAW_FIRST + altDrawMode);
    }
    const int32_t selection = viewMan->addSubMenu(0, "Selection", 0, false);
    if (selection != AM_MenuTable::REFUSED) {
        if (selectionActive) {
            addItems(viewMan, selection, kSelectionItems, CMD_DESELECT);
        } else {
            addItems(viewMan, selection, kSelectionItems + 4, CMD_SELECT_EVERY_FIRST);
        }
    }
    struct Item {
        int32_t number;
        const char* title;
    };
    const Item edits[] = {{CMD_REVERSE, "Reverse"},     {CMD_INVERT, "Invert"},         {CMD_RANDOMIZE, "Randomize"},
                          {CMD_SOFTEN, "Soften"},       {CMD_NORMALIZE, "Normalize"},   {CMD_UNIPOLAR, "Make Unipolar"},
                          {CMD_STRAIGHTEN, "Straighten"}, {CMD_RESET, "Reset"}};
    for (const Item& item : edits) {
        viewMan->addMenuItem(0, commandId(item.number), item.title, 0, 0, nullptr);
    }
    addSeparator(viewMan, 0);
    addItems(viewMan, 0, kQuantiseItems, CMD_QUANTISE_FIRST);
    if (stepCounts) {
        addSeparator(viewMan, 0);
        addItems(viewMan, 0, kStepCountItems, CMD_STEP_COUNT_FIRST);
    }
    addSeparator(viewMan, 0);
    const ParamDef* bound[kPortCount] = {};
    int32_t count = 0;
    for (int32_t port = 0; port < kPortCount; ++port) {
        if (const ParamDef* p = getPortParameter(port)) {
            bound[count++] = p;
        }
    }
    buildLockMenu(0, viewMan, bound, count);
    viewMan->runMenu(0, 0);
}

bool AM_View_StepEditor::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index,
                                           const AM_MenuEntry& entry)
{
    if (index == 0) {
        return true;
    }
    snapshot = steps;
    const bool own = (entry.tag & 0xFFFF) == COMMAND_CODE;
    if (menuTag == AM_MenuTable::EDITOR_MENU_TAG) {
        if (!own) {
            return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
        }
        if ((static_cast<uint32_t>(entry.tag) >> 16) == 1) {
            invalidate();
        }
        return true;
    }
    if (menuTag != 0 || !own) {
        return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
    }
    runCommand(static_cast<int32_t>(static_cast<uint32_t>(entry.tag) >> 16));
    return true;
}

void AM_View_StepEditor::sendCommandResult(bool close)
{
    // Running sums and stretches may end a rounding step past the range.
    for (float& step : steps) {
        step = clampUnit(step);
    }
    const ParamDef* p = getPortParameter(PORT_STEPS);
    if (!p) {
        invalidate();
        return;
    }
    if (viewMan) {
        viewMan->addUndoRecord(new AM_ViewControl_ParameterUndo(viewMan, "Change Parameter", p, this));
    }
    setPortValue(PORT_STEPS, steps.data());
    if (close && viewMan) {
        viewMan->closeUndoStep();
    }
}

void AM_View_StepEditor::sendRestored()
{
    restoreUnselected();
    sendCommandResult(true);
}

void AM_View_StepEditor::sendWorkSet()
{
    scatterWorkSet();
    sendCommandResult(true);
}

void AM_View_StepEditor::runCommand(int32_t number)
{
    const int32_t n = numSteps;
    if (number >= CMD_QUANTISE_FIRST && number < CMD_QUANTISE_FIRST + 6) {
        const auto levels = static_cast<float>(kQuantiseLevels[number - CMD_QUANTISE_FIRST]);
        for (float& step : steps) {
            step = std::trunc((step + 1.0f) * levels + 0.5f) / levels - 1.0f;
        }
        sendCommandResult(true);
        return;
    }
    if (number >= CMD_SHAPE_FIRST && number < CMD_SPECTRALIZE) {
        applyShape(number - CMD_SHAPE_FIRST);
        return;
    }
    if (number >= CMD_ALT_DRAW_FIRST && number <= CMD_ALT_DRAW_FIRST + ALT_FINE) {
        altDrawMode = number - CMD_ALT_DRAW_FIRST;
        return;
    }
    if (number >= CMD_SELECT_EVERY_FIRST && number < CMD_SELECT_EVERY_FIRST + 3) {
        const int32_t every = number - CMD_SELECT_EVERY_FIRST + 2;
        for (int32_t i = 0; i < n; ++i) {
            selected[static_cast<size_t>(i)] = i % every == 0 ? 1 : 0;
        }
        selectionActive = true;
        invalidate();
        return;
    }
    if (number >= CMD_STEP_COUNT_FIRST && number < CMD_STEP_COUNT_FIRST + static_cast<int32_t>(StepCountTable.size())) {
        chooseStepCount(number - CMD_STEP_COUNT_FIRST);
        return;
    }
    switch (number) {
    case CMD_COPY:
        for (int32_t i = 0; i < MAX_STEPS; ++i) {
            stepClipboard[static_cast<size_t>(i)] = i < n ? steps[static_cast<size_t>(i)] : 0.0f;
        }
        stepClipboardFull = true;
        break;
    case CMD_PASTE:
        steps = stepClipboard;
        sendCommandResult(true);
        break;
    case CMD_RANDOMIZE:
        for (float& step : steps) {
            step = clampUnit(step + AM_sharedRandom() - 0.5f);
        }
        sendRestored();
        break;
    case CMD_SOFTEN:
        for (size_t i = 1; i + 1 < steps.size(); ++i) {
            steps[i] = 0.2f * snapshot[i - 1] + 0.6f * snapshot[i] + 0.2f * snapshot[i + 1];
        }
        sendRestored();
        break;
    case CMD_NORMALIZE: stretch(false); break;
    case CMD_UNIPOLAR: stretch(true); break;
    case CMD_STRAIGHTEN: straighten(); break;
    case CMD_RESET:
        steps.fill(0.0f);
        sendRestored();
        break;
    case CMD_REVERSE:
        gatherWorkSet();
        for (int32_t i = 0; i < workCount; ++i) {
            workValues[static_cast<size_t>(i)] = workSource[static_cast<size_t>(workCount - 1 - i)];
        }
        sendWorkSet();
        break;
    case CMD_INVERT:
        for (float& step : steps) {
            step = -step;
        }
        sendRestored();
        break;
    case CMD_SPECTRALIZE: spectralize(); break;
    case CMD_DESELECT:
        std::fill_n(selected.begin(), n, 0);
        selectionActive = false;
        invalidate();
        break;
    case CMD_INVERT_SELECTION:
        for (int32_t i = 0; i < n; ++i) {
            selected[static_cast<size_t>(i)] = 1 - (selected[static_cast<size_t>(i)] != 0 ? 1 : 0);
        }
        invalidate();
        break;
    case CMD_SHIFT_SELECTION_LEFT:
        std::rotate(selected.begin(), selected.begin() + 1, selected.begin() + n);
        invalidate();
        break;
    case CMD_SHIFT_SELECTION_RIGHT:
        std::rotate(selected.begin(), selected.begin() + (n - 1), selected.begin() + n);
        invalidate();
        break;
    default: break;
    }
}

void AM_View_StepEditor::stretch(bool unipolar)
{
    const int32_t n = numSteps;
    float lo = 1.0f;
    float hi = -1.0f;
    for (int32_t i = 0; i < n; ++i) {
        if (!selectionActive || selected[static_cast<size_t>(i)]) {
            lo = std::min(lo, steps[static_cast<size_t>(i)]);
            hi = std::max(hi, steps[static_cast<size_t>(i)]);
        }
    }
    // An empty selection leaves lo above hi: nothing to stretch.
    if (lo < hi) {
        const float centre = (lo + hi) / 2.0f;
        for (int32_t i = 0; i < n; ++i) {
            float& v = steps[static_cast<size_t>(i)];
            v = unipolar ? (v - centre) / (hi - lo) + 0.5f : (v - centre) * 2.0f / (hi - lo);
        }
    }
    sendRestored();
}

void AM_View_StepEditor::straighten()
{
    if (numSteps < 2) {
        return;
    }
    gatherWorkSet();
    const int32_t c = workCount;
    if (c > 1) {
        const float first = workValues[0];
        const float slope = (workValues[static_cast<size_t>(c - 1)] - first) / static_cast<float>(c - 1);
        float value = first;
        for (int32_t i = 0; i < c; ++i) {
            workValues[static_cast<size_t>(i)] = value;
            value += slope;
        }
    }
    sendWorkSet();
}

void AM_View_StepEditor::applyShape(int32_t shape)
{
    const int32_t n = numSteps;
    const bool throughLast = shape == 0 || shape >= 4; // Ramp, Root, Quadric reach x = 1
    const float dx = throughLast ? (n > 1 ? 1.0f / static_cast<float>(n - 1) : 0.0f) : 1.0f / static_cast<float>(n);
    constexpr float twoPi = 2.0f * std::numbers::pi_v<float>;
    float x = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        float v = 0.0f;
        switch (shape) {
        case 0: v = 2.0f * x - 1.0f; break;
        case 1: v = 1.0f - 2.0f * std::fabs(1.0f - 2.0f * x); break;
        case 2: v = std::sin(twoPi * x); break;
        case 3: v = -std::cos(twoPi * x); break;
        case 4: v = 2.0f * std::sqrt(x) - 1.0f; break;
        default: v = 2.0f * x * x - 1.0f; break;
        }
        steps[static_cast<size_t>(i)] = v;
        x += dx;
    }
    for (int32_t i = n; i < MAX_STEPS; ++i) {
        steps[static_cast<size_t>(i)] = steps[static_cast<size_t>(i % n)];
    }
    sendRestored();
}

void AM_View_StepEditor::spectralize()
{
    std::array<float, MAX_STEPS> buffer{};
    numSteps = MAX_STEPS;
    constexpr double twoPi = 2.0 * std::numbers::pi;
    for (int32_t k = 0; k < numSteps / 2; ++k) {
        const int r = std::rand();
        const auto phase = static_cast<float>(twoPi * static_cast<double>(r % 128) / 128.0);
        const double amplitude = steps[static_cast<size_t>(k)];
        for (int32_t i = 0; i < MAX_STEPS; ++i) {
            const double angle = twoPi * (k + 1) * i / 128.0 + static_cast<double>(phase);
            buffer[static_cast<size_t>(i)] = static_cast<float>(buffer[static_cast<size_t>(i)] + std::sin(angle) * amplitude);
        }
    }
    float peak = 0.0f;
    for (float v : buffer) {
        peak = std::max(peak, std::fabs(v));
    }
    if (peak > 0.001f) {
        for (float& v : buffer) {
            v /= peak;
        }
    }
    steps = buffer;
    restoreUnselected();
    sendCommandResult(false);
    // The count of 128 steps: its index in index mode, else the count itself.
    if (const ParamDef* count = getPortParameter(PORT_NUM_STEPS)) {
        if (viewMan) {
            viewMan->addUndoRecord(new AM_ViewControl_ParameterUndo(viewMan, "Change Parameter", count, this));
        }
        const float value = lengthIsIndex ? static_cast<float>(StepCountTable.size() - 1) : 128.0f;
        setPortValue(PORT_NUM_STEPS, &value);
    }
    if (viewMan) {
        viewMan->closeUndoStep();
    }
    invalidate();
}

void AM_View_StepEditor::chooseStepCount(int32_t index)
{
    const ParamDef* count = getPortParameter(PORT_NUM_STEPS);
    if (count && viewMan) {
        viewMan->addUndoRecord(new AM_ViewControl_ParameterUndo(viewMan, "Change Parameter", count, this));
    }
    const auto value = static_cast<float>(index);
    setPortValue(PORT_NUM_STEPS, &value);
    if (count && viewMan) {
        viewMan->closeUndoStep();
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
        const float m = whole.y + 2.5f + (whole.height - 5.0f) / 2.0f;
        context.setColour(c);
        context.drawLine(Point{whole.x + 2.5f, m}, Point{whole.x + whole.width - 2.5f, m}, 0.5f);
    }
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
        Point outline[MAX_STEPS + 3];
        int32_t count = 0;
        outline[count++] = Point{innerRect.x, mid + 0.5f};
        for (int32_t i = 0; i < n; ++i) {
            const Point p = getStepPosition(i);
            outline[count++] = Point{p.x, p.y + 0.5f};
        }
        outline[count++] = Point{last.x + sw, first.y + 0.5f};
        outline[count++] = Point{last.x + sw, mid + 0.5f};
        context.setColour(fill);
        context.fillPolygon(outline, count, nullptr);
    }
    if (AM_Colour* line = getColour(LINE)) {
        context.setColour(line);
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
            Point b{x, mid - 0.5f};
            if (p.y < mid) {
                a = Point{x, p.y - 0.5f};
                b = Point{x, mid + 0.5f};
            }
            const AM_Colour* colour = i == hoverStep && meter ? meter : line;
            context.setColour(stepColour(i, colour));
            if (sw < 3.0f) {
                context.drawLine(b, a, 1.0f);
            } else {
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
        fade *= 0.7f;
        context.setColourRGBA(r, g, b, alpha * fade);
        if (trailX[k] != 0.0f) {
            context.drawLine(Point{trailX[k], zero}, Point{trailX[k], trailY[k]}, 2.0f);
        }
    }
    context.setColour(dot);
    context.drawLine(Point{x0, zero}, Point{x0, y0}, 2.0f);
}

void AM_View_StepEditor::drawStepDot(AM_Context& context, int32_t i)
{
    const Point p = getStepPosition(i);
    const float s = dotSize;
    const Rect square{p.x - s / 2.0f, p.y - s / 2.0f, s, s};
    if (square.x > bounds[0] + bounds[2] || square.x + s < bounds[0] || square.y > bounds[1] + bounds[3] ||
        square.y + s < bounds[1]) {
        return;
    }
    context.setColour(stepColour(i, getColour(DOT)));
    if (dotShape == 1) {
        context.fillCircle(p, s / 2.0f);
    } else {
        context.fillRect(square);
    }
}
