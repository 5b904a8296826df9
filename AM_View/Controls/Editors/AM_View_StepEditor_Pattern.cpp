/*
 * Turns drags and menu commands into new step values and sends them to the step port with an undo
 * record. Transforms read snapshot, the pattern as it stood before the edit, and write steps, so a
 * drag can be recomputed from the same start at each move. The selection is honoured in two ways:
 * order-dependent edits gather the chosen steps into a dense working set and scatter them back,
 * while per-step edits change everything and then restore what is unselected. The clipboard and
 * the Alt-Draw mode are globals here, so they outlive a single editor.
 */
#include "AM_View/Controls/Editors/AM_View_StepEditor.h"
#include "AM_View/GuiObject/AM_MenuTag.h"

#include "AM_View/AM_ControlUndo.h"
#include "AM_View/Controls/Text/AM_TextControlSupport.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "AudioModulesFrame/AM_Random.h"
#include "AudioModulesFrame/AM_SharedTables.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <numbers>

// The pattern side of the step editor: the working set through which edits
// keep to the selection, the Alt-Draw transforms of a Control drag, the
// context menu and its commands, and the class-wide clipboard and mode.

namespace {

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
// Parallel to kQuantiseItems: runRangeCommand uses the item's position as the index into this
// table, so a level added or moved in one list must be added or moved in the other, and the fixed
// count of 6 there adjusted.
constexpr int32_t kQuantiseLevels[] = {4, 6, 8, 12, 16, 24};
static_assert(std::size(kStepCountItems) == StepCountTable.size() + 1, "one item per step count");

// Shared by every step editor of the process.
std::array<float, AM_View_StepEditor::MAX_STEPS> stepClipboard{};
bool stepClipboardFull = false;
int32_t altDrawMode = AM_View_StepEditor::ALT_ERASE;

// Held to lo .. hi, NaN taken as lo.
float limitOrLow(float v, float lo, float hi)
{
    // std::min and std::max give results that depend on argument order when one side is NaN, so
    // NaN is settled before they are used.
    if (std::isnan(v)) {
        return lo;
    }
    return std::max(std::min(v, hi), lo);
}

// Lowered or raised by 2 until it lies in -1 .. +1, as often as it takes.
float wrapUnit(float v)
{
    // Infinity and NaN have no place in the range that wrapping could find, so they become 0.
    if (!std::isfinite(v)) {
        return 0.0f;
    }
    if (v > 1.0f) {
        // The number of turns is computed at once instead of looping. For v = 1.5, ceil(0.25) is 1
        // and the result is -0.5; for v = 3, ceil(1) is 1 and the result is exactly 1, so the
        // upper edge stays where it is.
        v -= 2.0f * std::ceil((v - 1.0f) / 2.0f);
    } else if (v < -1.0f) {
        v += 2.0f * std::ceil((-1.0f - v) / 2.0f);
    }
    // Rounding in the subtraction can leave a large value a little outside the range, which this
    // removes.
    return std::clamp(v, -1.0f, 1.0f);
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
        // A negative checkedNumber means a plain list without check marks; otherwise each item is
        // made checkable and the one with the matching number is ticked.
        if (checkedNumber >= 0) {
            flags = AM_MenuTable::checkable(number == checkedNumber);
        }
        viewMan->addMenuItem(parent, AM_View_StepEditor::commandId(number), list[i], 0, flags, nullptr);
    }
}

} // namespace

int32_t AM_View_StepEditor::getAltDrawMode()
{
    return altDrawMode;
}

// Out-of-range modes are held to the first or last mode. The menu relies on this, as it derives
// the ticked item from the mode.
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

// --- Working set and Alt-Draw ------------------------------------------------

void AM_View_StepEditor::gatherWorkSet()
{
    // Both arrays start as the same packed copy of the chosen steps: workSource stays untouched as
    // the input while workValues takes the results. With steps 1, 4 and 6 selected, they land in
    // slots 0, 1 and 2. Without an active selection every step up to numSteps is taken; an active
    // but empty selection gives workCount 0.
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

// Walks the steps in the same order and with the same test as gatherWorkSet, so slot j returns to
// the step it came from. The selection and numSteps must therefore not change between the two
// calls.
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
    // Covers the whole array, not just the first numSteps entries, because several commands also
    // rewrite the steps beyond the current length.
    for (size_t i = 0; i < steps.size(); ++i) {
        if (!selected[i]) {
            steps[i] = snapshot[i];
        }
    }
}

// Takes the drag's current step d and value w and compares them with the anchor step and value.
// Apart from erasing, each mode computes from snapshot instead of the previous result, so repeated
// calls in a drag do not accumulate and returning to the anchor value undoes a scaling.
void AM_View_StepEditor::applyAltDraw(int32_t d, float w)
{
    const int32_t h = anchorStep;
    const float a = anchorValue;
    const int32_t n = numSteps;
    switch (altDrawMode) {
    case ALT_ERASE:
        // The drag range may reach past either end of the pattern, so it is cut to the valid
        // steps.
        for (int32_t k = std::max(dragFirst, 0); k <= std::min(dragLast, n - 1); ++k) {
            steps[static_cast<size_t>(k)] = 0.0f;
        }
        break;
    case ALT_SCALE:
        for (int32_t i = 0; i < n; ++i) {
            // The factor is 1 at the anchor value. Dragging up by 0.5 turns 0.4 into 0.6, down by
            // 1 flattens the pattern to 0, and further down inverts it.
            steps[static_cast<size_t>(i)] = snapshot[static_cast<size_t>(i)] * (w - a + 1.0f);
        }
        break;
    case ALT_SHIFT: {
        gatherWorkSet();
        const int32_t c = workCount;
        // An active selection without any selected step would otherwise lead to a remainder by
        // zero below.
        if (c == 0) {
            break;
        }
        // The remainder of a negative number is negative in C++, so c is added and the remainder
        // taken again. With anchor step 2, d = 5 and c = 8, -3 becomes 5: slot 5 then reads source
        // (5 + 5) % 8 = 2, so the content has moved three places right.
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
        // Values are mapped from -1 .. +1 to 0 .. 1 and kept off both ends, since log(0) is
        // infinite and log(1) is 0, which would make the quotients below useless as exponents.
        const float pw = limitOrLow(w * 0.5f + 0.5f, 0.0001f, 0.9999f);
        const float pa = limitOrLow(a * 0.5f + 0.5f, 0.0001f, 0.9999f);
        // This exponent bends the value curve so that pa goes to pw, which puts the anchor value
        // at w, while the ends -1 and +1 stay fixed. With pa = 0.5 and pw = 0.25 it is 2.
        const float eV = std::log(pw) / std::log(pa);
        const float xa = limitOrLow(static_cast<float>(h) / static_cast<float>(n), 0.0001f, 0.9999f);
        const float xd = limitOrLow(static_cast<float>(d) / static_cast<float>(n), 0.0001f, 0.9999f);
        // The same idea along the step axis, but reversed: the loop asks which source position
        // belongs to a target position, so the exponent maps xd to xa and the content at the
        // anchor appears under the pointer.
        const float eX = std::log(xa) / std::log(xd);
        const float dx = c > 1 ? 1.0f / static_cast<float>(c - 1) : 0.0f;
        float x = 0.0f;
        for (int32_t i = 0; i < c; ++i) {
            float p = std::max(0.0f, std::pow(x, eX) * static_cast<float>(c - 1));
            // Written as a negated comparison so that NaN, for which every comparison is false, is
            // also sent to the last slot before p is converted to an index.
            if (!(p < static_cast<float>(c))) {
                p = static_cast<float>(c - 1);
            }
            const int32_t k = static_cast<int32_t>(p);
            const float f = p - static_cast<float>(k);
            // The last slot has no right neighbour, so it is interpolated with itself.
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
            // Works in hundredths: a full drag of 1 in value moves a step by just 0.01, and the
            // truncation leaves whole hundredths. A step of 0.25 dragged up by 1 becomes 0.26.
            steps[static_cast<size_t>(i)] = std::trunc(snapshot[static_cast<size_t>(i)] * 100.0f + (w - a)) * 0.01f;
        }
        break;
    default: break;
    }
}

// --- Menus -------------------------------------------------------------------

int32_t AM_View_StepEditor::buildEditMenu(const float point[2], bool show)
{
    // The base class's menu is built inside the callback with show set to false, whatever this
    // call was given.
    return AM_TextControlSupport::buildEditMenu(viewMan, this, name, point, show,
                                                [&](AM_ViewManBase&) { AM_ViewControl::buildEditMenu(point, false); });
}

void AM_View_StepEditor::openContextMenu(const float point[2])
{
    if (!viewMan) {
        return;
    }
    // The menu's step-count commands send a table index, so they are offered only when the
    // connected port is read as an index.
    const bool stepCounts = portConnected(PORT_NUM_STEPS) && lengthIsIndex;
    viewMan->openMenu(this, point, 0);
    viewMan->addMenuItem(0, commandId(CMD_COPY), "Copy", 0, 0, nullptr);
    if (stepClipboardFull) {
        viewMan->addMenuItem(0, commandId(CMD_PASTE), "Paste", 0, 0, nullptr);
    }
    addSeparator(viewMan, 0);
    const int32_t shapes = viewMan->addSubMenu(0, "Shapes", 0, false);
    if (shapes != AM_MenuTable::REFUSED) {
        // The limit of 6 cuts off Spectralize, the last item, because it also changes the number
        // of steps.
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
            // Without a selection the first four items have nothing to act on. Skipping them in
            // the list must go together with starting at the matching command number, or titles
            // and commands would drift apart.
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
    // The quantise levels and the step counts in sub-menus of their own, so
    // the menu stays within the editor's height (it held 40 items at its root).
    addSeparator(viewMan, 0);
    const int32_t quantise = viewMan->addSubMenu(0, "Quantise", 0, false);
    if (quantise != AM_MenuTable::REFUSED) {
        addItems(viewMan, quantise, kQuantiseItems, CMD_QUANTISE_FIRST);
    }
    if (stepCounts) {
        const int32_t counts = viewMan->addSubMenu(0, "Steps", 0, false);
        if (counts != AM_MenuTable::REFUSED) {
            addItems(viewMan, counts, kStepCountItems, CMD_STEP_COUNT_FIRST);
        }
    }
    addSeparator(viewMan, 0);
    buildPortLockMenu(0, PORT_COUNT);
    viewMan->runMenu(0, 0);
}

// Index 0 is accepted without doing anything. Entries with this editor's command code from the
// menu with tag 0 are run here, and entries that carry another code go to the base class.
bool AM_View_StepEditor::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index,
                                           const AM_MenuEntry& entry)
{
    if (index == 0) {
        return true;
    }
    // Must come before runCommand: the commands use snapshot as their input and as the source from
    // which unselected steps are restored.
    snapshot = steps;
    const bool own = AM_MenuTag(entry.tag).code() == COMMAND_CODE;
    if (menuTag == AM_MenuTable::EDITOR_MENU_TAG) {
        if (!own) {
            return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
        }
        if (AM_MenuTag(entry.tag).highBits() == 1) {
            invalidate();
        }
        return true;
    }
    if (menuTag != 0 || !own) {
        return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
    }
    runCommand(AM_MenuTag(entry.tag).highBits());
    return true;
}

// Common end of the commands that change steps. The undo record is added before the new values go
// to the port. Passing close as false leaves the undo step open, so that a caller can add a second
// parameter change to it and must then close it itself.
void AM_View_StepEditor::sendCommandResult(bool close)
{
    // Running sums and stretches may end a rounding step past the range.
    for (float& step : steps) {
        step = clampUnit(step);
    }
    // Without a parameter behind the port there is nothing to send or undo, so the edit is only
    // shown.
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

// For commands that wrote straight into steps without regard to the selection.
void AM_View_StepEditor::sendRestored()
{
    restoreUnselected();
    sendCommandResult(true);
}

// For commands that put their result into workValues after gatherWorkSet.
void AM_View_StepEditor::sendWorkSet()
{
    scatterWorkSet();
    sendCommandResult(true);
}

void AM_View_StepEditor::runCommand(int32_t number)
{
    // Both helpers return true once they have handled the number, so the switch sees only what is
    // left.
    if (runRangeCommand(number) || runSelectionCommand(number)) {
        return;
    }
    const int32_t n = numSteps;
    switch (number) {
    case CMD_COPY:
        for (int32_t i = 0; i < MAX_STEPS; ++i) {
            // Steps beyond the current length are stored as 0, so a 16-step copy pasted into a
            // 32-step pattern gives 16 steps followed by 16 zeros.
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
            // Reads the neighbours from snapshot, because steps[i - 1] has already been softened.
            // The weights add up to 1, so a flat pattern stays flat, while 0, 1, 0 gives 0.6 in
            // the middle. The first and last array entries have one neighbour and are left alone.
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
            // Reverses the packed list, so selected steps trade places among themselves: with
            // steps 1, 4 and 6 selected, 1 and 6 are exchanged and 4 keeps its value.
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
    default: break;
    }
}

// The numbered runs of commands: quantise levels, shapes, Alt-Draw modes and step counts.
bool AM_View_StepEditor::runRangeCommand(int32_t number)
{
    if (number >= CMD_QUANTISE_FIRST && number < CMD_QUANTISE_FIRST + 6) {
        const auto levels = static_cast<float>(kQuantiseLevels[number - CMD_QUANTISE_FIRST]);
        for (float& step : steps) {
            // Adding 1 makes the value non-negative, so adding 0.5 and truncating rounds to the
            // nearest level. With 4 levels per unit, 0.3 gives trunc(5.7) = 5 and then 5 / 4 - 1 =
            // 0.25.
            step = std::trunc((step + 1.0f) * levels + 0.5f) / levels - 1.0f;
        }
        sendCommandResult(true);
        return true;
    }
    // CMD_SPECTRALIZE is left out of the range although it shares the sub-menu; runCommand handles
    // it separately.
    if (number >= CMD_SHAPE_FIRST && number < CMD_SPECTRALIZE) {
        applyShape(number - CMD_SHAPE_FIRST);
        return true;
    }
    if (number >= CMD_ALT_DRAW_FIRST && number <= CMD_ALT_DRAW_FIRST + ALT_FINE) {
        // Changes no step and so needs no undo record; the next call of applyAltDraw follows the
        // new mode.
        altDrawMode = number - CMD_ALT_DRAW_FIRST;
        return true;
    }
    if (number >= CMD_STEP_COUNT_FIRST && number < CMD_STEP_COUNT_FIRST + static_cast<int32_t>(StepCountTable.size())) {
        chooseStepCount(number - CMD_STEP_COUNT_FIRST);
        return true;
    }
    return false;
}

// The commands that change only which steps are selected.
bool AM_View_StepEditor::runSelectionCommand(int32_t number)
{
    const int32_t n = numSteps;
    if (number >= CMD_SELECT_EVERY_FIRST && number < CMD_SELECT_EVERY_FIRST + 3) {
        // The three commands stand for 2, 3 and 4. Counting starts at the first step, so 3 selects
        // steps 0, 3, 6 and so on, replacing the earlier selection.
        const int32_t every = number - CMD_SELECT_EVERY_FIRST + 2;
        for (int32_t i = 0; i < n; ++i) {
            selected[static_cast<size_t>(i)] = i % every == 0 ? 1 : 0;
        }
        selectionActive = true;
        invalidate();
        return true;
    }
    switch (number) {
    case CMD_DESELECT:
        std::fill_n(selected.begin(), n, 0);
        selectionActive = false;
        break;
    case CMD_INVERT_SELECTION:
        for (int32_t i = 0; i < n; ++i) {
            selected[static_cast<size_t>(i)] = 1 - (selected[static_cast<size_t>(i)] != 0 ? 1 : 0);
        }
        break;
    // Only the first n flags take part, and the flag of the first step wraps round to the last
    // active one.
    case CMD_SHIFT_SELECTION_LEFT: std::rotate(selected.begin(), selected.begin() + 1, selected.begin() + n); break;
    case CMD_SHIFT_SELECTION_RIGHT:
        // Rotating left by n - 1 places is the same as rotating right by one.
        std::rotate(selected.begin(), selected.begin() + (n - 1), selected.begin() + n);
        break;
    default: return false;
    }
    invalidate();
    return true;
}

// Spreads the values so that the lowest and highest chosen steps reach the ends of the range: 0 ..
// 1 when unipolar, else -1 .. +1. The extremes come from the selection alone; unselected steps are
// also rescaled but sendRestored puts them back.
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
            // With lo = -0.2 and hi = 0.6 the centre is 0.2 and the span 0.8, so 0.6 becomes 1 in
            // both cases and -0.2 becomes 0 or -1. A flat pattern never gets here, which keeps the
            // span from being zero.
            v = unipolar ? (v - centre) / (hi - lo) + 0.5f : (v - centre) * 2.0f / (hi - lo);
        }
    }
    sendRestored();
}

// Draws a straight line from the first to the last chosen step. The line runs over the packed
// working set, so gaps between selected steps do not count as distance.
void AM_View_StepEditor::straighten()
{
    if (numSteps < 2) {
        return;
    }
    gatherWorkSet();
    const int32_t c = workCount;
    if (c > 1) {
        const float first = workValues[0];
        // There are c - 1 intervals between c values: five steps from 0 to 1 rise by 0.25 each.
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
    // Periodic shapes divide by n so that the first step of the next cycle, not the last step of
    // this one, falls on x = 1 and no value is doubled. The triangle over 4 steps is -1, 0, 1, 0.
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
        // Repeats the shape through the unused rest of the array; with n = 16, step 16 takes the
        // value of step 0. The remainder is always an already written step.
        steps[static_cast<size_t>(i)] = steps[static_cast<size_t>(i % n)];
    }
    sendRestored();
}

// Reads the first 64 steps as amplitudes of harmonics 1 to 64, adds up those sines with random
// phases, and makes the sum the new 128-step pattern. Steps and step count are changed within a
// single undo step.
void AM_View_StepEditor::spectralize()
{
    std::array<float, MAX_STEPS> buffer{};
    numSteps = MAX_STEPS;
    constexpr double twoPi = 2.0 * std::numbers::pi;
    for (int32_t k = 0; k < numSteps / 2; ++k) {
        const int r = std::rand();
        const auto phase = static_cast<float>(twoPi * static_cast<double>(r % 128) / 128.0);
        const double amplitude = steps[static_cast<size_t>(k)];
        // The sum is built in a separate buffer because steps still supplies the amplitudes of the
        // harmonics to come.
        for (int32_t i = 0; i < MAX_STEPS; ++i) {
            const double angle = twoPi * (k + 1) * i / 128.0 + static_cast<double>(phase);
            buffer[static_cast<size_t>(i)] = static_cast<float>(buffer[static_cast<size_t>(i)] + std::sin(angle) * amplitude);
        }
    }
    float peak = 0.0f;
    for (float v : buffer) {
        peak = std::max(peak, std::fabs(v));
    }
    // Scales the loudest point to 1 or -1. A nearly silent sum is left as it is, which avoids
    // dividing by zero and blowing up rounding noise.
    if (peak > 0.001f) {
        for (float& v : buffer) {
            v /= peak;
        }
    }
    steps = buffer;
    restoreUnselected();
    // The undo step stays open here so that the step count below joins it and one undo takes back
    // both.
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

// The index is sent unconverted, as the menu offers these commands only in index mode.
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

