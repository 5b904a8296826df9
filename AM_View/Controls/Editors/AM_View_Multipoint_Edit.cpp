/*
 * Turns pointer events and menu commands into changes of the two blocks. mouseDown fixes the
 * gesture in dragMode, rubberBandActive, anchor and clampRect; mouseDrag passes each new position
 * to dragTo, which moves points, bends tensions, stretches the band or draws samples; mouseUp
 * applies the last position and resets the gesture. A context press opens a menu instead, and the
 * chosen item comes back through handleMenuCommand to runCommand. The selection flags belong to
 * the current wave's points and have to travel with them whenever points change index, which is
 * the job of swapPoints. insertPoint and removePoint only change the block, so their callers send
 * it.
 */
#include "AM_View/Controls/Editors/AM_View_Multipoint.h"
#include "AM_View/GuiObject/AM_MenuTag.h"

#include "AudioModulesFrame/AM_ParamDef.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// The editing side of the multi-point editor: the pointer in the curve
// modes (hit test, selection, rubber band, point moves, tension drags) and
// in sample drawing, point insertion and removal, the context menus and
// their commands, and the wave-set clipboard.

namespace {

// The low 16 bits of a menu command id: the control's code.
constexpr int32_t kCommandCodeMask = 0xFFFF;
// A hit is closer than this squared distance in pixels.
constexpr float kHitDistanceSquared = 59.0f;

// Shared by every instance of the process (main thread only).
MultipointCurveBlock clipboardCurve{};
MultipointWaveBlock clipboardWaves{};
// Tells an empty clipboard from a filled one. The cleared curve block has pointCount 0, which is
// outside 4 .. 32, so it must not be pasted.
bool clipboardFilled = false;

// Keeps NaN and infinity out of anchor, clampRect and the blocks; mouseDown, mouseDrag and dragTo
// all test it before using a position.
bool finitePoint(const float point[2])
{
    return std::isfinite(point[0]) && std::isfinite(point[1]);
}

void addSeparator(AM_ViewManBase* viewMan)
{
    viewMan->addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
}

void addCommand(AM_ViewManBase* viewMan, int32_t number, const char* title)
{
    viewMan->addMenuItem(0, AM_View_Multipoint::commandId(number), title, 0, 0, nullptr);
}

} // namespace

bool AM_View_Multipoint::hasWaveSetClipboard()
{
    return clipboardFilled;
}

void AM_View_Multipoint::clearWaveSetClipboard()
{
    clipboardCurve = MultipointCurveBlock{};
    clipboardWaves = MultipointWaveBlock{};
    clipboardFilled = false;
}

// --- Hit test and selection ------------------------------------------------------

int32_t AM_View_Multipoint::hitTest(const float point[2]) const
{
    const Rect inner = getInnerRect();
    const int32_t n = curve.pointCount;
    const int32_t w = currentWave;
    int32_t hit = -1;
    // Starting at the threshold makes one comparison do both jobs: reject far points and keep the
    // nearest. An offset of 5, 5 pixels gives 50 and hits, 6, 5 gives 61 and misses. On equal
    // distances the lower index stays, as the test is strict.
    float nearest = kHitDistanceSquared;
    // Points 0 .. n-1, then point 0 repeated at the right edge (both curve modes).
    for (int32_t i = 0; i <= n; ++i) {
        const int32_t p = i < n ? i : 0;
        const float x = i < n ? curve.x[w][p] : 1.0f;
        const float dx = inner.x + inner.width * x - point[0];
        const float dy = inner.y + inner.height * (curve.y[w][p] + 1.0f) / 2.0f - point[1];
        const float d = dx * dx + dy * dy;
        if (d < nearest) {
            nearest = d;
            hit = p;
        }
    }
    return hit;
}

// Finds how far the pointer may move from anchor before some selected point leaves its range, so a
// group stops as a whole and keeps its shape. With points selected at x 0.2 and 0.7 the x offset
// is held to -0.2 .. +0.3, or 38 pixels left and 57 right at a width of 190. The anchor and the
// selection must be final before the call.
void AM_View_Multipoint::computeClampRect()
{
    const Rect inner = getInnerRect();
    const int32_t w = currentWave;
    float xLo = -1.0f;
    float xHi = 1.0f;
    float yLo = -2.0f;
    float yHi = 2.0f;
    // Point 0 limits only the vertical move, because its x stays 0 whatever the drag does.
    if (selected[0]) {
        yLo = std::max(yLo, -(curve.y[w][0] + 1.0f));
        yHi = std::min(yHi, 1.0f - curve.y[w][0]);
    }
    for (int32_t k = 1; k < curve.pointCount; ++k) {
        if (selected[k]) {
            xLo = std::max(xLo, -curve.x[w][k]);
            xHi = std::min(xHi, 1.0f - curve.x[w][k]);
            yLo = std::max(yLo, -(curve.y[w][k] + 1.0f));
            yHi = std::min(yHi, 1.0f - curve.y[w][k]);
        }
    }
    // Levels span 2 units over the full height, hence the division by 2 for y and none for x.
    clampRect = Rect{anchor[0] + xLo * inner.width, anchor[1] + yLo * inner.height / 2.0f,
                     (xHi - xLo) * inner.width, (yHi - yLo) * inner.height / 2.0f};
}

// Exchanges two points of one wave with all their values. The flags describe the current wave
// only, so they are swapped for that wave alone; swapping them for every wave would move them up
// to sixteen times.
void AM_View_Multipoint::swapPoints(int32_t wave, int32_t a, int32_t b)
{
    std::swap(curve.x[wave][a], curve.x[wave][b]);
    std::swap(curve.y[wave][a], curve.y[wave][b]);
    std::swap(curve.inTension[wave][a], curve.inTension[wave][b]);
    std::swap(curve.outTension[wave][a], curve.outTension[wave][b]);
    if (wave == currentWave) {
        std::swap(selected[a], selected[b]);
    }
}

// --- Insertion and removal ---------------------------------------------------------

bool AM_View_Multipoint::insertPoint(float x, float y)
{
    const int32_t n = curve.pointCount;
    if (n >= MAX_POINTS) {
        return false;
    }
    // The negated test is also true for NaN, which becomes 0.001, while 1.2 becomes 0.999.
    // Negative values go to 0.001.
    if (!(x <= 1.0f)) {
        x = std::isnan(x) ? 0.001f : 0.999f;
    } else if (x < 0.0f) {
        x = 0.001f;
    }
    y = std::isnan(y) ? 0.0f : std::clamp(y, -1.0f, 1.0f);
    clearSelection();
    const bool closed = closedCurve();
    // pointCount stays at n throughout this loop, so pointsOf still reads the old curve of each
    // wave while the new point waits in the unused slot n.
    for (int32_t w = 0; w < WAVES; ++w) {
        // The level this wave's curve has at x now, on the segment holding x.
        const WavePoints before = pointsOf(w);
        int32_t segment = 0;
        // Stops at the last segment that starts at or before x. With points at 0, 0.1, 0.5, 0.9
        // and x = 0.3 that is segment 1, and t below is 0.5.
        while (segment < n - 1 && before.x[segment + 1] <= x) {
            ++segment;
        }
        const float x0 = before.x[segment];
        const float x1 = segmentEndX(before, segment);
        // A segment of no width would divide by zero, so its middle is taken.
        const float t = x1 != x0 ? std::clamp((x - x0) / (x1 - x0), 0.0f, 1.0f) : 0.5f;
        const float level = std::clamp(levelAt(before, segment, t, closed), -1.0f, 1.0f);

        curve.x[w][n] = x;
        curve.y[w][n] = w == currentWave ? y : level;
        curve.inTension[w][n] = 0.0f;
        curve.outTension[w][n] = 0.0f;
        if (w == currentWave) {
            selected[n] = 1;
        }
        // Moves the new point down from slot n until x ascends again; in the example above it
        // passes 0.9 and 0.5 and ends at index 2. Its selection flag moves along in the current
        // wave. Stopping at k = 1 keeps point 0 first.
        for (int32_t k = n; k > 1 && curve.x[w][k - 1] > x; --k) {
            swapPoints(w, k, k - 1);
        }
    }
    selectedCount = 1;
    curve.pointCount = n + 1;
    invalidate();
    return true;
}

bool AM_View_Multipoint::removePoint(int32_t r)
{
    const int32_t n = curve.pointCount;
    // Point 0 anchors the start of the cycle and the count may not fall below 4, so both cases are
    // refused, as is an index out of range.
    if (r <= 0 || r >= n || n <= MIN_POINTS) {
        return false;
    }
    // The flag has to go before the swaps, which would otherwise carry it into the slot that drops
    // out of use and leave selectedCount too high.
    if (selected[r]) {
        selected[r] = 0;
        --selectedCount;
    }
    for (int32_t w = 0; w < WAVES; ++w) {
        // Bubbles the point to the last slot while the later ones move down by one: removing 2 of
        // 6 gives the order 0, 1, 3, 4, 5, 2, and the smaller pointCount then cuts off the end.
        for (int32_t k = r; k < n - 1; ++k) {
            swapPoints(w, k, k + 1);
        }
        tellWaveChanged(w);
    }
    curve.pointCount = n - 1;
    invalidate();
    return true;
}

// --- Pointer ---------------------------------------------------------------------------

bool AM_View_Multipoint::mouseDown(const float point[2], int32_t modifiers)
{
    if (!finitePoint(point)) {
        return false;
    }
    if (editMode == SAMPLE_DRAWING) {
        return samplePress(point, modifiers);
    }
    anchor[0] = lastPointer[0] = point[0];
    anchor[1] = lastPointer[1] = point[1];
    dragMode = 0;
    const int32_t hit = hitTest(point);
    const int32_t n = curve.pointCount;
    // With CONTROL a context press edits at once where it can. On point 0, at the lowest count or
    // at the highest count it falls through to the menu.
    if (modifiers & AM_InputModifier::CONTEXT) {
        if (modifiers & AM_InputModifier::CONTROL) {
            // Immediate removal or insertion, undone by the press's records.
            if (hit > 0 && n > MIN_POINTS) {
                removePoint(hit);
                sendCurve();
                return false;
            }
            if (hit < 0 && n < MAX_POINTS) {
                const Rect inner = getInnerRect();
                if (inner.width > 0.0f && inner.height > 0.0f) {
                    // The inverse of the mapping used by hitTest: the vertical centre gives level
                    // 0, the top edge -1. The size test before it prevents a division by zero.
                    insertPoint((point[0] - inner.x) / inner.width, 2.0f * (point[1] - inner.y) / inner.height - 1.0f);
                    sendCurve();
                    tellAllWavesChanged();
                }
                return false;
            }
        }
        openCurveMenu(point, hit);
        // The menu's choice comes later, as a command: this press ends here.
        return false;
    }
    if (hit < 0) {
        // With SHIFT the earlier selection stays and the band adds to it.
        if (!(modifiers & AM_InputModifier::SHIFT)) {
            clearSelection();
        }
        rubberBandActive = true;
        clampRect = Rect{anchor[0], anchor[1], 0.0f, 0.0f};
        invalidate();
        return true;
    }
    // Toggles one point and ends the press, so no drag follows.
    if (modifiers & AM_InputModifier::SHIFT) {
        selected[hit] = selected[hit] ? 0 : 1;
        selectedCount += selected[hit] ? 1 : -1;
        invalidate();
        return false;
    }
    // Pressing a point that is already selected keeps the whole selection, which allows a group to
    // be dragged by any of its points.
    if (!selected[hit]) {
        clearSelection();
        selected[hit] = 1;
        selectedCount = 1;
    }
    // The two bits combine: with SUPER and CONTROL both held, one drag changes the arriving and
    // the leaving tension together.
    if (modifiers & AM_InputModifier::SUPER) {
        dragMode |= DRAG_IN_TENSION;
    }
    if (modifiers & AM_InputModifier::CONTROL) {
        dragMode |= DRAG_OUT_TENSION;
    }
    // Runs last because it reads the selection settled above.
    computeClampRect();
    rubberBandActive = false;
    invalidate();
    return true;
}

void AM_View_Multipoint::mouseDrag(const float point[2])
{
    if (!finitePoint(point)) {
        return;
    }
    // A repeated position would send an unchanged block, so it is dropped; the rubber band is
    // exempt because its rectangle starts with no size and is widened even without movement.
    if (point[0] == lastPointer[0] && point[1] == lastPointer[1] && !rubberBandActive) {
        return;
    }
    lastPointer[0] = point[0];
    lastPointer[1] = point[1];
    dragTo(point, true);
}

void AM_View_Multipoint::mouseUp(const float point[2])
{
    // The release position counts as a last drag step, so the band or the point is up to date
    // before it is evaluated. If the position is not finite that step is skipped, but the gesture
    // still ends below.
    mouseDrag(point);
    if (editMode != SAMPLE_DRAWING && rubberBandActive) {
        const Rect inner = getInnerRect();
        const Rect& band = clampRect;
        const int32_t n = curve.pointCount;
        const int32_t w = currentWave;
        for (int32_t i = 0; i <= n; ++i) {
            const int32_t p = i < n ? i : 0;
            const float x = inner.x + inner.width * (i < n ? curve.x[w][p] : 1.0f);
            const float y = inner.y + inner.height * (curve.y[w][p] + 1.0f) / 2.0f;
            // Point 0 is tested at both edges; the test of selected[p] keeps it, and points kept
            // through SHIFT, from being counted twice.
            if (x >= band.x && x <= band.x + band.width && y >= band.y && y <= band.y + band.height && !selected[p]) {
                selected[p] = 1;
                ++selectedCount;
            }
        }
    } else {
        // Reached after a point, tension or sample gesture. A band changes only the selection and
        // needs no such message.
        tellWaveChanged(currentWave);
    }
    rubberBandActive = false;
    dragMode = 0;
    invalidate();
}

void AM_View_Multipoint::mouseWheel(float, int32_t) {}

void AM_View_Multipoint::dragTo(const float position[2], bool commit)
{
    if (!finitePoint(position)) {
        return;
    }
    if (editMode == SAMPLE_DRAWING) {
        sampleDrag(position, commit);
    } else {
        pointDrag(position, commit);
    }
}

void AM_View_Multipoint::pointDrag(const float position[2], bool commit)
{
    // The difference runs from pointer to anchor, so moving right or down makes it negative and
    // the code below subtracts it.
    float d[2] = {anchor[0] - position[0], anchor[1] - position[1]};
    if (rubberBandActive) {
        // The band is ordered whatever the drag direction and grown by one pixel on each side:
        // from 50, 40 to 30, 60 it is 29, 39 with size 22 x 22.
        clampRect = Rect{std::min(anchor[0], position[0]) - 1.0f, std::min(anchor[1], position[1]) - 1.0f,
                         std::fabs(d[0]) + 2.0f, std::fabs(d[1]) + 2.0f};
        if (commit) {
            invalidate();
        }
        return;
    }
    const Rect inner = getInnerRect();
    const int32_t n = curve.pointCount;
    const int32_t w = currentWave;
    if (dragMode != 0) {
        for (int32_t k = 0; k < n; ++k) {
            if (!selected[k]) {
                continue;
            }
            // Up lowers the tension towards peaks, down raises it.
            if (dragMode & DRAG_IN_TENSION) {
                // One pixel is worth 0.01, so 20 pixels down add 0.2; each point is held to its
                // own range.
                curve.inTension[w][k] = std::clamp(curve.inTension[w][k] - d[1] * 0.01f, -1.0f, 1.0f);
            }
            if (dragMode & DRAG_OUT_TENSION) {
                curve.outTension[w][k] = std::clamp(curve.outTension[w][k] - d[1] * 0.01f, -1.0f, 1.0f);
            }
        }
        // Moving the anchor along makes the next call count only the new movement; otherwise the
        // whole distance would be added again each time.
        anchor[0] = position[0];
        anchor[1] = position[1];
    } else {
        if (!(inner.width > 0.0f && inner.height > 0.0f)) {
            return;
        }
        // Inside clampRect every selected point stays within 0 .. 1 and -1 .. +1.
        const float limited[2] = {std::clamp(position[0], clampRect.x, std::max(clampRect.x, clampRect.x + clampRect.width)),
                                  std::clamp(position[1], clampRect.y,
                                             std::max(clampRect.y, clampRect.y + clampRect.height))};
        d[0] = anchor[0] - limited[0];
        d[1] = anchor[1] - limited[1];
        // Flag 2 marks a selected point still to be moved, 1 one already moved. Points change
        // index as they pass each other, so a plain loop over indices could move one twice or miss
        // one; the flags travel with the points in swapPoints.
        for (int32_t k = 0; k < n; ++k) {
            if (selected[k]) {
                selected[k] = 2;
            }
        }
        // Searches from index 0 again after each move and ends when no 2 is left; every round
        // turns one 2 into 1. Moving 0.1 and 0.3 by +0.4, the first goes to 0.5 and swaps past
        // 0.3, then the other goes to 0.7 and swaps back past it, restoring their order.
        for (;;) {
            int32_t k = 0;
            while (k < n && selected[k] != 2) {
                ++k;
            }
            if (k == n) {
                break;
            }
            selected[k] = 1;
            const float dx = k == 0 ? 0.0f : d[0] / inner.width;
            float nx = curve.x[w][k] - dx;
            // The factor 2 matches the level range of -1 .. +1: 9 pixels down at a height of 90
            // add 0.2.
            float ny = curve.y[w][k] - 2.0f * d[1] / inner.height;
            if (dx < 0.0f) {
                nx = std::min(nx, 1.0f);
                // Swaps the point past each neighbour it overtakes, before its new x is stored, so
                // the positions stay ascending.
                while (k < n - 1 && curve.x[w][k + 1] < nx) {
                    swapPoints(w, k, k + 1);
                    ++k;
                }
            } else if (dx > 0.0f) {
                // Since nx is not below 0 and point 0 sits at 0, the strict comparison below
                // cannot carry a point past point 0.
                nx = std::max(nx, 0.0f);
                while (k > 0 && curve.x[w][k - 1] > nx) {
                    swapPoints(w, k, k - 1);
                    --k;
                }
            }
            curve.x[w][k] = k == 0 ? 0.0f : nx;
            curve.y[w][k] = std::clamp(ny, -1.0f, 1.0f);
        }
        // The anchor takes the limited position, not the pointer's. A pointer beyond the rectangle
        // moves nothing more, and the points follow again only once it comes back inside. The
        // rectangle itself stays valid for the whole gesture because anchor and points move by the
        // same amount.
        anchor[0] = limited[0];
        anchor[1] = limited[1];
    }
    if (commit) {
        sendCurve();
        invalidate();
    }
}

// --- Sample drawing ----------------------------------------------------------------------

int32_t AM_View_Multipoint::sampleAt(float px) const
{
    const Rect inner = getInnerRect();
    // Written as negated tests so that NaN is refused too; -1 means outside the drawing area's
    // width.
    if (!(inner.width > 0.0f) || !(px >= inner.x && px <= inner.x + inner.width)) {
        return -1;
    }
    // The same column for a press and a drag at one x; the right edge is the last.
    const double column = (static_cast<double>(px) - inner.x) * SAMPLES / inner.width;
    // With the inner area at 5 and 190 wide, px = 100 gives column 64, and the right edge px = 195
    // gives 128, which is held to 127.
    return std::clamp(static_cast<int32_t>(column), 0, SAMPLES - 1);
}

float AM_View_Multipoint::sampleValueAt(float py) const
{
    // Erasing gives zero at any pointer height, so dragMode must be set before this is called.
    if (dragMode == DRAW_ERASE) {
        return 0.0f;
    }
    const Rect inner = getInnerRect();
    const float half = inner.height / 2.0f;
    const float value = (inner.y + half - py) / half;
    // With an area of no height the division gives NaN at the centre, taken as 0, or infinity,
    // held to -1 or +1. Normally, with half = 45 and the centre at 50, py = 27.5 gives 0.5.
    return std::isnan(value) ? 0.0f : std::clamp(value, -1.0f, 1.0f);
}

bool AM_View_Multipoint::samplePress(const float point[2], int32_t modifiers)
{
    // A new stroke must not be joined by a line to the end of the one before.
    lastDrawnSample = -1;
    if (modifiers & AM_InputModifier::CONTEXT) {
        openSampleMenu(point);
        return false;
    }
    // CONTROL wins when SUPER is held as well.
    dragMode = (modifiers & AM_InputModifier::CONTROL) ? DRAW_ERASE
               : (modifiers & AM_InputModifier::SUPER) ? DRAW_LINE
                                                       : DRAW_FREE;
    const Rect inner = getInnerRect();
    const int32_t k = sampleAt(point[0]);
    // A press outside the area draws nothing, yet the gesture still starts, so the stroke can
    // begin where the pointer enters.
    if (k >= 0 && point[1] >= inner.y && point[1] <= inner.y + inner.height) {
        waves.samples[currentWave][k] = sampleValueAt(point[1]);
        lastDrawnSample = k;
        sendWaves();
    }
    anchor[0] = lastPointer[0] = point[0];
    anchor[1] = lastPointer[1] = point[1];
    return true;
}

void AM_View_Multipoint::sampleDrag(const float point[2], bool commit)
{
    const int32_t k = sampleAt(point[0]);
    // Columns outside are skipped and lastDrawnSample is kept, so a stroke that leaves and returns
    // is joined across the gap. Only the column matters here: a pointer above or below gives a
    // level held to +1 or -1.
    if (k < 0) {
        return;
    }
    float* wave = waves.samples[currentWave];
    const float value = sampleValueAt(point[1]);
    wave[k] = value;
    const int32_t last = lastDrawnSample;
    // Fast movement skips columns. From sample 10 at 0 to sample 14 at 0.8, samples 13, 12 and 11
    // get 0.6, 0.4 and 0.2.
    if (last >= 0 && std::abs(last - k) > 1) {
        // The samples between on the straight line to the last one drawn.
        const float target = wave[last];
        const int32_t step = last > k ? 1 : -1;
        const auto span = static_cast<float>(std::abs(last - k));
        for (int32_t i = k + step; i != last; i += step) {
            const float u = static_cast<float>(std::abs(i - k)) / span;
            wave[i] = std::clamp(value + (target - value) * u, -1.0f, 1.0f);
        }
    }
    // In line drawing the start stays at the first sample of the stroke, so each drag step lays a
    // straight line from there to the pointer; otherwise the start moves along with it.
    if (dragMode != DRAW_LINE) {
        lastDrawnSample = k;
    }
    if (commit) {
        sendWaves();
        invalidate();
    }
}

// --- Menus -----------------------------------------------------------------------------------

void AM_View_Multipoint::openSampleMenu(const float point[2])
{
    if (!viewMan) {
        return;
    }
    viewMan->openMenu(this, point, CONTEXT_MENU_TAG);
    addCommand(viewMan, CMD_BLUR, "blur");
    addCommand(viewMan, CMD_SHARPEN, "sharpen");
    addCommand(viewMan, CMD_MAXIMIZE, "maximize");
    addSeparator(viewMan);
    addCommand(viewMan, CMD_COPY_WAVESET, "copy waveset");
    if (hasWaveSetClipboard()) {
        addCommand(viewMan, CMD_PASTE_WAVESET, "paste waveset");
    }
    viewMan->runMenu(0, 0);
}

void AM_View_Multipoint::openCurveMenu(const float point[2], int32_t hit)
{
    if (!viewMan) {
        return;
    }
    const int32_t n = curve.pointCount;
    viewMan->openMenu(this, point, CONTEXT_MENU_TAG);
    if (hit > 0 && n > MIN_POINTS) {
        // The point and the insert position are stored because the chosen command arrives later
        // and carries only its number. A hit on point 0 offers neither item.
        removeIndex = hit;
        addCommand(viewMan, CMD_REMOVE_POINT, "remove point");
        addSeparator(viewMan);
    } else if (hit < 0 && n < MAX_POINTS) {
        const Rect inner = getInnerRect();
        insertPosition[0] = inner.width != 0.0f ? (point[0] - inner.x) / inner.width : 0.5f;
        insertPosition[1] = inner.height != 0.0f ? 2.0f * (point[1] - inner.y) / inner.height - 1.0f : 0.0f;
        addCommand(viewMan, CMD_INSERT_POINT, "insert point");
        addSeparator(viewMan);
    }
    // The titles follow the same conditions as the commands: setTensions treats no selection as
    // all points, and lineUpOrClear needs at least 3 selected points to line up.
    const bool none = selectedCount == 0;
    addCommand(viewMan, CMD_SMOOTH, none ? "all smooth" : "smooth selected");
    addCommand(viewMan, CMD_LINEAR, none ? "all linear" : "linear selected");
    addCommand(viewMan, CMD_PEAKS, none ? "all peaks" : "peaks selected");
    addSeparator(viewMan);
    addCommand(viewMan, CMD_DISTRIBUTE, "distribute all");
    addCommand(viewMan, CMD_LINE_UP, selectedCount >= 3 ? "line up selected" : "clear");
    addSeparator(viewMan);
    addCommand(viewMan, CMD_COPY_WAVESET, "copy waveset");
    if (hasWaveSetClipboard()) {
        addCommand(viewMan, CMD_PASTE_WAVESET, "paste waveset");
    }
    addSeparator(viewMan);
    buildPortLockMenu(0, PORT_COUNT);
    viewMan->runMenu(0, 0);
}

bool AM_View_Multipoint::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index,
                                           const AM_MenuEntry& entry)
{
    if (index == 0) {
        return true;
    }
    // Only ids of this control's own menu with its code in the low 16 bits are handled here, such
    // as 3276805 (50 * 65536 + 5) for blur; the rest goes to the base class.
    if (menuTag != CONTEXT_MENU_TAG || (entry.tag & kCommandCodeMask) != COMMAND_CODE) {
        return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
    }
    const auto number = AM_MenuTag(entry.tag).highBits();
    // Numbers 0 .. 15 pin that wave, so 5 makes wave 5 current and stores 5 as the mode. 16 goes
    // back to the wave given by the last "Select" value.
    if (number <= FOLLOW_SELECT) {
        if (number < FOLLOW_SELECT) {
            waveSelectMode = currentWave = number;
        } else {
            waveSelectMode = FOLLOW_SELECT;
            currentWave = waveOfSelect(selectValue);
        }
        invalidate();
        return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
    }
    runCommand(number);
    return true;
}

// Each editing command changes the block first and then calls commitEdit, which sends it and
// closes the undo step. Copying changes only the clipboard and commits nothing.
void AM_View_Multipoint::runCommand(int32_t number)
{
    const int32_t w = currentWave;
    const int32_t n = curve.pointCount;
    switch (number) {
    case CMD_COPY_WAVESET:
        // Whole blocks are copied by value, so later edits do not reach the clipboard.
        clipboardCurve = curve;
        clipboardWaves = waves;
        clipboardFilled = true;
        break;
    case CMD_PASTE_WAVESET:
        if (!clipboardFilled) {
            break;
        }
        curve = clipboardCurve;
        waves = clipboardWaves;
        // The pasted set may have another point count, so flags for the old points would no longer
        // fit.
        clearSelection();
        commitEdit(true, true);
        tellAllWavesChanged();
        break;
    case CMD_INSERT_POINT:
        if (insertPoint(insertPosition[0], insertPosition[1])) {
            commitEdit(true, false);
            tellAllWavesChanged();
        }
        break;
    case CMD_REMOVE_POINT:
        // removePoint reports every wave as changed itself, unlike insertPoint, so nothing more is
        // told here.
        if (removePoint(removeIndex)) {
            commitEdit(true, false);
        }
        break;
    case CMD_SMOOTH: setTensions(1.0f / 3.0f); break;
    case CMD_LINEAR: setTensions(0.0f); break;
    case CMD_PEAKS: setTensions(-1.0f); break;
    case CMD_DISTRIBUTE:
        for (int32_t k = 1; k < n; ++k) {
            // Dividing by n, not n - 1, leaves room for the last segment, which runs to x = 1:
            // four points go to 0, 0.25, 0.5 and 0.75.
            curve.x[w][k] = static_cast<float>(k) / static_cast<float>(n);
        }
        commitEdit(true, false);
        tellWaveChanged(w);
        break;
    case CMD_LINE_UP: lineUpOrClear(); break;
    case CMD_BLUR: filterSamples(0.25f, 0.5f); break;
    case CMD_SHARPEN: filterSamples(-0.1f, 0.8f); break;
    case CMD_MAXIMIZE: maximizeSamples(); break;
    default: break;
    }
}

void AM_View_Multipoint::setTensions(float value)
{
    const int32_t w = currentWave;
    // Covers the slots beyond pointCount as well, which does no harm: insertPoint sets both
    // tensions to 0 when it takes a slot into use.
    for (int32_t k = 0; k < MAX_POINTS; ++k) {
        if (selectedCount == 0 || selected[k]) {
            curve.inTension[w][k] = value;
            curve.outTension[w][k] = value;
        }
    }
    commitEdit(true, false);
    tellWaveChanged(w);
}

void AM_View_Multipoint::lineUpOrClear()
{
    const int32_t w = currentWave;
    const int32_t n = curve.pointCount;
    if (selectedCount < 3) {
        // With fewer than three points selected, the whole wave is flattened to point 0's level;
        // the x positions stay.
        for (int32_t k = 1; k < n; ++k) {
            curve.y[w][k] = curve.y[w][0];
        }
        commitEdit(true, false);
        tellWaveChanged(w);
        return;
    }
    int32_t s = 0;
    while (s < n && !selected[s]) {
        ++s;
    }
    if (s == n) {
        std::printf("damn, havn't found selected start...\n");
        return;
    }
    // s and e become the first and last selected points, the two that define the line.
    int32_t e = n - 1;
    while (e > s && !selected[e]) {
        --e;
    }
    const float xs = curve.x[w][s];
    const float ys = curve.y[w][s];
    float span = curve.x[w][e] - xs;
    // Positions ascend, so a span of 0 means that all selected points share one x. Their offset
    // from xs is then 0 and they take ys, where dividing by 0 could give NaN.
    if (span == 0.0f) {
        span = 1e-9f;
    }
    const float slope = (curve.y[w][e] - ys) / span;
    for (int32_t k = s + 1; k < n; ++k) {
        if (!selected[k]) {
            continue;
        }
        // From -0.4 at x = 0.2 to 0.2 at x = 0.8 the slope is 1, so a selected point at 0.5 gets
        // -0.1. If point 0 is among the selected, they all take its level instead.
        curve.y[w][k] = s == 0 ? ys : std::clamp(ys + (curve.x[w][k] - xs) * slope, -1.0f, 1.0f);
    }
    commitEdit(true, false);
    tellWaveChanged(w);
}

void AM_View_Multipoint::filterSamples(float side, float centre)
{
    float* wave = waves.samples[currentWave];
    float peakBefore = 0.0f;
    for (int32_t k = 0; k < SAMPLES; ++k) {
        peakBefore = std::max(peakBefore, std::fabs(wave[k]));
    }
    // Two passes of a circular three-tap kernel: sample 127 is sample 0's neighbour.
    float work[SAMPLES];
    for (int32_t pass = 0; pass < 2; ++pass) {
        for (int32_t k = 0; k < SAMPLES; ++k) {
            // Results go to a separate buffer because each sample needs its neighbours' values
            // from before the pass.
            work[k] = side * wave[(k + SAMPLES - 1) % SAMPLES] + centre * wave[k] + side * wave[(k + 1) % SAMPLES];
        }
        std::memcpy(wave, work, sizeof work);
    }
    float peakAfter = 0.0f;
    for (int32_t k = 0; k < SAMPLES; ++k) {
        peakAfter = std::max(peakAfter, std::fabs(wave[k]));
    }
    // Restores the peak the wave had before. Blurring a single spike of 1 leaves a peak of 0.375,
    // and the gain of about 2.67 brings it back to 1. A silent wave, or one the kernel cancels
    // completely such as alternating +1 and -1 under blur, has no peak to scale and stays at 0.
    if (peakAfter > 0.0f) {
        const float gain = peakBefore / peakAfter;
        for (int32_t k = 0; k < SAMPLES; ++k) {
            wave[k] = std::clamp(wave[k] * gain, -1.0f, 1.0f);
        }
    }
    commitEdit(false, true);
    tellWaveChanged(currentWave);
}

void AM_View_Multipoint::maximizeSamples()
{
    float* wave = waves.samples[currentWave];
    // Both limits start at 0, so zero always belongs to the measured range: samples between 0.2
    // and 0.6 are scaled from 0 .. 0.6.
    float hi = 0.0f;
    float lo = 0.0f;
    for (int32_t k = 0; k < SAMPLES; ++k) {
        hi = std::max(hi, wave[k]);
        lo = std::min(lo, wave[k]);
    }
    // A silent wave has no range and is left alone, which avoids a division by 0.
    if (hi - lo > 0.0f) {
        const float middle = (hi + lo) / 2.0f;
        const float gain = 2.0f / (hi - lo);
        for (int32_t k = 0; k < SAMPLES; ++k) {
            // Centres the range and stretches it to -1 .. +1. In the example the middle is 0.3 and
            // the gain about 3.33, so 0.6 becomes 1 and 0.2 about -0.33; the clamp takes up
            // rounding.
            wave[k] = std::clamp((wave[k] - middle) * gain, -1.0f, 1.0f);
        }
    }
    commitEdit(false, true);
    tellWaveChanged(currentWave);
}
