/*
 * Holds the data of a multi-wave editor in two blocks, the curve points and the drawn samples, and
 * moves it between the ports, the edits and the strip of thumbnails. Incoming blocks are copied,
 * made valid and announced to the strip; move, copy and morph change the member blocks in place,
 * then go through commitEdit, which records undo before it sends. editMode decides which block the
 * edits and renderWave work on. Rendering goes into member buffers, so a returned pointer holds
 * its values only until the next render. selectValue is the zero-based position from which
 * getMorph finds the two waves to blend.
 */
#include "AM_View/Controls/Editors/AM_View_Multipoint.h"

#include "AM_View/AM_ControlUndo.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/AM_ChoiceLists.h"
#include "AM_View/GuiObject/AM_PropertyLines.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "ObjectLibrary/AM_Logger.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const int32_t kCurveTypes[] = {AM_View_Multipoint::CURVE_TYPE};
const int32_t kWaveTypes[] = {AM_View_Multipoint::WAVE_TYPE};
const int32_t kSelectTypes[] = {AM_ParamTypeReal};
const int32_t kModeTypes[] = {AM_ParamTypeInteger};
const PortDefinition kPorts[] = {{0, "Curve", 1, kCurveTypes},
                                 {1, "Wavetables", 1, kWaveTypes},
                                 {2, "Select", 1, kSelectTypes},
                                 {3, "Mode", 1, kModeTypes}};
const char kColourSlots[][32] = {"Background", "Border", "Dot",       "Line",
                                 "Text",       "SelectDot", "MorphCurve", "Curve Fill"};
const char kGraphicSlots[][32] = {"Background"};

constexpr int32_t kWaves = AM_View_Multipoint::WAVES;

// Truncated toward zero and held to +-2^24 so that no cast overflows; NaN
// gives fallback.
int32_t truncHeld(double v, int32_t fallback)
{
    if (std::isnan(v)) {
        return fallback;
    }
    constexpr double limit = 16777216.0;
    return static_cast<int32_t>(std::trunc(std::clamp(v, -limit, limit)));
}

// Held to -1 .. +1; NaN becomes 0.
float unitOrZero(float v)
{
    return std::isnan(v) ? 0.0f : std::clamp(v, -1.0f, 1.0f);
}

bool validWave(int32_t wave)
{
    return wave >= 0 && wave < kWaves;
}

// Row `from` of rows taken out and put at `to`, the rows between moving
// one place towards from's old place.
template <size_t N>
void moveRow(float (&rows)[kWaves][N], int32_t from, int32_t to)
{
    // The moved row is saved first because the shift overwrites it. From 1 to 3, rows 2 and 3 go
    // to 1 and 2 and the saved row lands at 3. The source and target ranges can overlap, hence
    // memmove.
    float kept[N];
    std::memcpy(kept, rows[from], sizeof kept);
    if (from < to) {
        std::memmove(rows[from], rows[from + 1], sizeof kept * static_cast<size_t>(to - from));
    } else {
        std::memmove(rows[to + 1], rows[to], sizeof kept * static_cast<size_t>(from - to));
    }
    std::memcpy(rows[to], kept, sizeof kept);
}

template <size_t N>
void blendRows(float (&rows)[kWaves][N], int32_t lo, int32_t hi)
{
    // Rows lo and hi stay as they are and only those between are written. With lo = 2 and hi = 6,
    // row 3 gets u = 0.25. If there is no row between, the loop does not run, so the division
    // never sees hi equal to lo.
    for (int32_t k = lo + 1; k < hi; ++k) {
        const float u = static_cast<float>(k - lo) / static_cast<float>(hi - lo);
        for (size_t i = 0; i < N; ++i) {
            rows[k][i] = rows[lo][i] + (rows[hi][i] - rows[lo][i]) * u;
        }
    }
}

} // namespace

AM_View_Multipoint::AM_View_Multipoint(AM_ViewManBase* owner, const float rect[4])
    : AM_ViewControl(owner, rect)
{
    nameAfterType();
    setCreator(&create);
    // The literals 8 and 1 are the lengths of kColourSlots and kGraphicSlots and must change with
    // those tables.
    registerColourGraphicSlots(0, PORT_COUNT, kPorts, 0, nullptr, 8, kColourSlots, 1, kGraphicSlots, false);
    curve = initialCurve();
}

AM_ViewControl* AM_View_Multipoint::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_View_Multipoint(owner, rect);
}

// Gives each wave the same single cycle. The value initialisation sets the tensions to 0, which
// makes the segments straight, and clears the points not in use. Positive levels lie in the lower
// half of the picture, so the 0.5 at x = 0.1 is rendered as -0.5.
MultipointCurveBlock AM_View_Multipoint::initialCurve()
{
    MultipointCurveBlock block{};
    const float xs[MIN_POINTS] = {0.0f, 0.1f, 0.5f, 0.9f};
    const float ys[MIN_POINTS] = {0.0f, 0.5f, 0.0f, -0.5f};
    for (int32_t w = 0; w < WAVES; ++w) {
        for (int32_t p = 0; p < MIN_POINTS; ++p) {
            block.x[w][p] = xs[p];
            block.y[w][p] = ys[p];
        }
    }
    block.pointCount = MIN_POINTS;
    return block;
}

// out must have room for three rows; the return value is their number.
int32_t AM_View_Multipoint::getPropertyNames(PropertyEntry* out)
{
    using E = PropertyEntry;
    out[0] = makePropertyRow("line width", E::FLOAT, &lineWidth, 1, 10, 1, 0.1f);
    out[1] = makePropertyRow("dot size", E::FLOAT, &dotSize, 3, 10, 5, 0.1f);
    out[2] = makePropertyRow("dot shape", E::INTEGER, &dotShape, 0, 1, 0, 1, DotShapeNames);
    return 3;
}

Rect AM_View_Multipoint::getInnerRect() const
{
    return Rect{bounds[0] + 5.0f, bounds[1] + 5.0f, bounds[2] - 10.0f, bounds[3] - 10.0f};
}

// --- Blocks --------------------------------------------------------------------

void AM_View_Multipoint::makeValid(MultipointCurveBlock& block)
{
    // The count is held first because the sort below uses it as its bound. The values are cleaned
    // for all MAX_POINTS, so points that are not in use hold valid numbers too.
    block.pointCount = std::clamp(block.pointCount, MIN_POINTS, MAX_POINTS);
    const int32_t n = block.pointCount;
    for (int32_t w = 0; w < WAVES; ++w) {
        for (int32_t p = 0; p < MAX_POINTS; ++p) {
            const float x = block.x[w][p];
            // NaN has to go before the sort, since each comparison with it is false and would
            // leave the points out of order.
            block.x[w][p] = std::isnan(x) ? 0.0f : std::clamp(x, 0.0f, 1.0f);
            block.y[w][p] = unitOrZero(block.y[w][p]);
            block.inTension[w][p] = unitOrZero(block.inTension[w][p]);
            block.outTension[w][p] = unitOrZero(block.outTension[w][p]);
        }
        // Point 0 is pinned to the left edge, and the sort starts at 2 with k > 1 so that it never
        // moves. Positions 0, 0.6, 0.3, 0.9 become 0, 0.3, 0.6, 0.9.
        block.x[w][0] = 0.0f;
        // Points in the order of their positions (a stable insertion sort
        // of points 1 .. n-1, each carrying its level and tensions).
        for (int32_t p = 2; p < n; ++p) {
            for (int32_t k = p; k > 1 && block.x[w][k - 1] > block.x[w][k]; --k) {
                std::swap(block.x[w][k - 1], block.x[w][k]);
                std::swap(block.y[w][k - 1], block.y[w][k]);
                std::swap(block.inTension[w][k - 1], block.inTension[w][k]);
                std::swap(block.outTension[w][k - 1], block.outTension[w][k]);
            }
        }
    }
}

void AM_View_Multipoint::makeValid(MultipointWaveBlock& block)
{
    for (auto& wave : block.samples) {
        for (float& s : wave) {
            s = unitOrZero(s);
        }
    }
}

// Takes a copy and repaints, but neither sends to the port nor tells the strip;
// parameterValueChanged does the telling itself.
void AM_View_Multipoint::setCurve(const MultipointCurveBlock& block)
{
    curve = block;
    makeValid(curve);
    invalidate();
}

void AM_View_Multipoint::setWaves(const MultipointWaveBlock& block)
{
    waves = block;
    makeValid(waves);
    invalidate();
}

// Replaces the old selection. Indices outside the curve and repeated ones are skipped, so
// selectedCount stays equal to the number of flags set: {1, 1, -1} selects one point.
void AM_View_Multipoint::selectPoints(std::initializer_list<int32_t> points)
{
    clearSelection();
    for (int32_t p : points) {
        if (p >= 0 && p < curve.pointCount && !selected[p]) {
            selected[p] = 1;
            ++selectedCount;
        }
    }
    invalidate();
}

void AM_View_Multipoint::clearSelection()
{
    std::fill(std::begin(selected), std::end(selected), 0);
    selectedCount = 0;
}

// --- Ports ---------------------------------------------------------------------

void AM_View_Multipoint::connectParameter(int32_t port, const ParamDef* p)
{
    // For the two block ports, maximum carries the size of the block in bytes. A block of another
    // size is refused by returning before the base class is called, so this call does not connect
    // it.
    if (p && ((port == PORT_CURVE && p->type == CURVE_TYPE) || (port == PORT_WAVES && p->type == WAVE_TYPE))) {
        const int32_t expected = port == PORT_CURVE ? CURVE_BYTES : WAVE_BYTES;
        if (p->maximum != static_cast<float>(expected)) {
            logMessage("%smulti-point editor %s: the %s block %s holds %f bytes; it takes %d",
                       AM_PropertyLines::positionPrefix(getScriptPosition()).c_str(), name,
                       port == PORT_CURVE ? "Curve" : "Wavetables", std::string(p->longNameView()).c_str(),
                       static_cast<double>(p->maximum), expected);
            return;
        }
    }
    AM_ViewControl::connectParameter(port, p);
}

void AM_View_Multipoint::parameterValueChanged(int32_t port, const void* value)
{
    const ParamDef* p = getPortParameter(port);
    if (port == PORT_CURVE || port == PORT_WAVES) {
        void* own = port == PORT_CURVE ? static_cast<void*>(&curve) : static_cast<void*>(&waves);
        // sendCurve and sendWaves pass the address of the member block, so getting that same
        // address back means there is nothing new to copy.
        if (value == own) {
            // The echo of the control's own send.
        } else if (!value || !p) {
            std::printf("AM_View_Multipoint::setParameterValue ( int inNumPort, void* inValue ) value NULL\n");
        } else {
            const size_t bytes = AM_View_Interface::blockBytesOf(*p);
            if (port == PORT_CURVE) {
                // Starts from the present curve, so a shorter incoming block replaces only its own
                // bytes and the rest keeps its values. The min keeps a longer one from writing
                // past the end.
                MultipointCurveBlock block = curve;
                std::memcpy(&block, value, std::min(bytes, sizeof block));
                setCurve(block);
            } else {
                if (bytes != sizeof waves) {
                    std::printf("oops... Wavevalues size is %d\n", static_cast<int>(bytes));
                }
                MultipointWaveBlock block = waves;
                std::memcpy(&block, value, std::min(bytes, sizeof block));
                setWaves(block);
            }
            tellAllWavesChanged();
        }
    } else if (port == PORT_SELECT && p && value) {
        float v = 0.0f;
        std::memcpy(&v, value, sizeof v);
        // Taking off the minimum makes the position zero-based: with a minimum of 1, a value of 5
        // means wave 4. A NaN is stored as 0.
        selectValue = std::isnan(v - p->minimum) ? 0.0f : v - p->minimum;
        if (waveSelectMode == FOLLOW_SELECT) {
            const int32_t wave = waveOfSelect(selectValue);
            // The strip is told only when the wave really changes, not at each small move of the
            // select value.
            if (wave != currentWave) {
                currentWave = wave;
                tellCurrentWave();
            }
        }
    } else if (port == PORT_MODE && value) {
        float v = 0.0f;
        std::memcpy(&v, value, sizeof v);
        // The 0.1 lifts values that rounding left just under a whole number: 1.95 becomes 2.05,
        // then 2, and i is 1. So 1 gives the open curve, 2 and 3 the sample drawing, and other
        // values, NaN included, the closed curve.
        const int32_t i = truncHeld(v + 0.1f, 0) - 1;
        const int32_t mode = i == 0 ? OPEN_CURVE : (i == 1 || i == 2) ? SAMPLE_DRAWING : CLOSED_CURVE;
        if (mode != editMode) {
            editMode = mode;
            tellAllWavesChanged();
        }
    }
    AM_ViewControl::parameterValueChanged(port, value);
}

int32_t AM_View_Multipoint::waveOfSelect(float value)
{
    // Held before the cast so that a huge value cannot overflow it; -1 and WAVES are wide enough
    // for the final clamp to choose the same wave.
    const float held = std::isnan(value) ? 0.0f : std::clamp(value, -1.0f, static_cast<float>(WAVES));
    // Rounds to the nearest wave with the largest float below 0.5. Adding a full 0.5 to 0.49999997
    // would round up to 1.0 and pick wave 1 instead of 0. 2.4 gives 2 and 2.5 gives 3.
    return std::clamp(static_cast<int32_t>(std::trunc(held + std::copysign(0.49999997f, held))), 0, WAVES - 1);
}

void AM_View_Multipoint::sendCurve()
{
    setPortValue(PORT_CURVE, &curve);
}

void AM_View_Multipoint::sendWaves()
{
    setPortValue(PORT_WAVES, &waves);
}

// Call this after the member blocks have been changed. Without a connected parameter or a viewMan
// no undo record is made, but the changed blocks are still handed to their ports.
void AM_View_Multipoint::commitEdit(bool curveChanged, bool wavesChanged)
{
    bool recorded = false;
    // The records take the engine's values before the blocks are sent.
    const std::pair<bool, int32_t> blocks[] = {{curveChanged, PORT_CURVE}, {wavesChanged, PORT_WAVES}};
    for (const auto& [changed, port] : blocks) {
        if (const ParamDef* p = getPortParameter(port); changed && p && viewMan) {
            viewMan->addUndoRecord(new AM_ViewControl_ParameterUndo(viewMan, "Change Parameter", p, this));
            recorded = true;
        }
    }
    if (curveChanged) {
        sendCurve();
    }
    if (wavesChanged) {
        sendWaves();
    }
    // The step is closed once after both blocks, so an edit that touches both is undone as one.
    if (recorded) {
        viewMan->closeUndoStep();
    }
    invalidate();
}

// --- The strip -----------------------------------------------------------------

void AM_View_Multipoint::tellWaveChanged(int32_t wave)
{
    if (client) {
        client->markThumbnailDirty(wave);
    }
}

void AM_View_Multipoint::tellAllWavesChanged()
{
    for (int32_t w = 0; w < WAVES; ++w) {
        tellWaveChanged(w);
    }
}

void AM_View_Multipoint::tellCurrentWave()
{
    if (client) {
        client->selectSlot(currentWave);
    }
}

// Brings the new strip to the current wave at once. Null detaches it, since the tell methods test
// client before use.
void AM_View_Multipoint::setClient(AM_View_MultiOrder* strip)
{
    client = strip;
    tellCurrentWave();
}

// The counterpart of the select branch in parameterValueChanged: the minimum is added here and
// taken off there. currentWave is set before the send, so if the value comes back the wave already
// matches and the strip is not told again.
void AM_View_Multipoint::selectWave(int32_t wave)
{
    if (!validWave(wave)) {
        return;
    }
    currentWave = wave;
    if (const ParamDef* p = getPortParameter(PORT_SELECT); p && waveSelectMode == FOLLOW_SELECT) {
        const float value = static_cast<float>(wave) + p->minimum;
        setPortValue(PORT_SELECT, &value);
    }
    invalidate();
}

// Works only on the block that editMode shows. An invalid index or a move onto itself returns
// early, which also avoids an empty undo step.
void AM_View_Multipoint::moveWave(int32_t from, int32_t to)
{
    if (!validWave(from) || !validWave(to) || from == to) {
        return;
    }
    const bool samples = editMode == SAMPLE_DRAWING;
    if (samples) {
        moveRow(waves.samples, from, to);
    } else {
        // The four arrays share one point index, so they must move together or points would get
        // the levels and tensions of another wave.
        moveRow(curve.x, from, to);
        moveRow(curve.y, from, to);
        moveRow(curve.inTension, from, to);
        moveRow(curve.outTension, from, to);
    }
    commitEdit(!samples, samples);
    // Each wave between the two places has shifted by one, so moving 5 to 2 marks waves 2 to 5.
    for (int32_t w = std::min(from, to); w <= std::max(from, to); ++w) {
        tellWaveChanged(w);
    }
}

void AM_View_Multipoint::copyWave(int32_t from, int32_t to)
{
    // Equal indices must be turned away, since memcpy may not be used on overlapping memory.
    if (!validWave(from) || !validWave(to) || from == to) {
        return;
    }
    const bool samples = editMode == SAMPLE_DRAWING;
    if (samples) {
        std::memcpy(waves.samples[to], waves.samples[from], sizeof waves.samples[to]);
    } else {
        std::memcpy(curve.x[to], curve.x[from], sizeof curve.x[to]);
        std::memcpy(curve.y[to], curve.y[from], sizeof curve.y[to]);
        std::memcpy(curve.inTension[to], curve.inTension[from], sizeof curve.inTension[to]);
        std::memcpy(curve.outTension[to], curve.outTension[from], sizeof curve.outTension[to]);
    }
    commitEdit(!samples, samples);
    tellWaveChanged(to);
}

// The order of a and b does not matter. At least one wave must lie between them, so 3 and 4 do
// nothing while 3 and 5 rewrite wave 4.
void AM_View_Multipoint::morphWaves(int32_t a, int32_t b)
{
    if (!validWave(a) || !validWave(b)) {
        return;
    }
    const int32_t lo = std::min(a, b);
    const int32_t hi = std::max(a, b);
    if (hi - lo < 2) {
        return;
    }
    const bool samples = editMode == SAMPLE_DRAWING;
    if (samples) {
        blendRows(waves.samples, lo, hi);
    } else {
        // pointCount is shared by all waves, so points pair up by index. A mix of two ascending
        // rows of positions is itself ascending, so the points need no new sort.
        blendRows(curve.x, lo, hi);
        blendRows(curve.y, lo, hi);
        blendRows(curve.inTension, lo, hi);
        blendRows(curve.outTension, lo, hi);
    }
    commitEdit(!samples, samples);
    for (int32_t w = lo + 1; w < hi; ++w) {
        tellWaveChanged(w);
    }
}

// --- The wave curve ------------------------------------------------------------

AM_View_Multipoint::WavePoints AM_View_Multipoint::pointsOf(int32_t wave) const
{
    WavePoints points{};
    const int32_t w = std::clamp(wave, 0, WAVES - 1);
    std::memcpy(points.x, curve.x[w], sizeof points.x);
    std::memcpy(points.y, curve.y[w], sizeof points.y);
    std::memcpy(points.inTension, curve.inTension[w], sizeof points.inTension);
    std::memcpy(points.outTension, curve.outTension[w], sizeof points.outTension);
    points.count = std::clamp(curve.pointCount, MIN_POINTS, MAX_POINTS);
    return points;
}

// f = 0 gives wave a and f = 1 wave b. The arguments fit what getMorph returns. The result is a
// separate copy, so the stored curve is not touched.
AM_View_Multipoint::WavePoints AM_View_Multipoint::blendOf(int32_t a, int32_t b, float f) const
{
    const WavePoints from = pointsOf(a);
    const WavePoints to = pointsOf(b);
    WavePoints blend = from;
    for (int32_t p = 0; p < MAX_POINTS; ++p) {
        blend.x[p] = from.x[p] + (to.x[p] - from.x[p]) * f;
        blend.y[p] = from.y[p] + (to.y[p] - from.y[p]) * f;
        blend.inTension[p] = from.inTension[p] + (to.inTension[p] - from.inTension[p]) * f;
        blend.outTension[p] = from.outTension[p] + (to.outTension[p] - from.outTension[p]) * f;
    }
    return blend;
}

// The last segment has no next point and runs to the right edge.
float AM_View_Multipoint::segmentEndX(const WavePoints& wave, int32_t segment)
{
    return segment < wave.count - 1 ? wave.x[segment + 1] : 1.0f;
}

float AM_View_Multipoint::levelAt(const WavePoints& wave, int32_t segment, float t, bool closed)
{
    const int32_t n = std::clamp(wave.count, MIN_POINTS, MAX_POINTS);
    const int32_t i = std::clamp(segment, 0, n - 1);
    // The open curve ends at the bottom edge (level +1) with point 0's in-tension.
    const float y1 = wave.y[i];
    const float b = wave.outTension[i];
    // A closed curve takes its missing neighbours from the other end of the wave: the last segment
    // ends at the level of point 0, and the neighbour after that is point 1.
    const float y2 = i < n - 1 ? wave.y[i + 1] : closed ? wave.y[0] : 1.0f;
    const float a = i < n - 1 ? wave.inTension[i + 1] : wave.inTension[0];
    const float y0 = i > 0 ? wave.y[i - 1] : closed ? wave.y[n - 1] : wave.y[0];
    float y3 = 1.0f;
    if (i + 2 <= n - 1) {
        y3 = wave.y[i + 2];
    } else if (closed) {
        y3 = i + 2 == n ? wave.y[0] : wave.y[1];
    }
    // The cubic Hermite segment from y1 to y2 whose end slopes the tensions
    // shape: 0 straight, 1/3 Catmull-Rom, -1 overshooting peaks.
    const float r1 = 2.0f * y1 - y2;
    // For y0 = 0, y1 = 0.5 and y2 = 0, r1 is 1. Tension 0 leaves q0 at 1 and the slope at -0.5,
    // the straight line to y2. Tension 1/3 brings q0 to y0 and the slope to 0, so the curve is
    // flat at the peak.
    const float q0 = r1 + 3.0f * b * (y0 - r1);
    const float m1 = (y2 - q0) / 2.0f;
    const float r2 = 2.0f * y2 - y1;
    const float q1 = r2 + 3.0f * a * (y3 - r2);
    const float c1 = m1;
    const float c3 = (q1 - y1) / 2.0f + 2.0f * (y1 - y2) + c1;
    // c2 is built from c1 and c3 so that t = 1 gives y2, as t = 0 gives y1; neighbouring segments
    // therefore meet at their point whatever the tensions.
    const float c2 = (y1 - y2) + c1 + c3;
    return ((c3 * t - c2) * t + c1) * t + y1;
}

const float* AM_View_Multipoint::renderWave(int32_t wave)
{
    const int32_t w = std::clamp(wave, 0, WAVES - 1);
    std::fill(std::begin(renderBuffer), std::end(renderBuffer), 0.0f);
    if (editMode == SAMPLE_DRAWING) {
        for (int32_t k = 0; k < RENDER_POINTS; ++k) {
            const auto s = static_cast<int32_t>(static_cast<float>(k) / RENDER_POINTS * (SAMPLES - 1));
            renderBuffer[k] = waves.samples[w][std::clamp(s, 0, SAMPLES - 1)];
        }
        return renderBuffer;
    }
    const WavePoints points = pointsOf(w);
    const bool closed = closedCurve();
    int32_t start = 0;
    for (int32_t i = 0; i < points.count; ++i) {
        // The last segment runs to the end of the buffer, so no entry is left out. For the initial
        // curve the ends are 25, 128, 230 and 256, the first from 0.1 * 256 = 25.6.
        const int32_t end = i == points.count - 1
                                ? RENDER_POINTS
                                : std::clamp(truncHeld(segmentEndX(points, i) * RENDER_POINTS, 0), 0, RENDER_POINTS);
        for (int32_t k = start; k < end; ++k) {
            // Points that fall on the same entry give start == end; the loop is then skipped and
            // nothing is divided by zero. t stays below 1, as the next point belongs to the next
            // segment.
            const float t = static_cast<float>(k - start) / static_cast<float>(end - start);
            // Levels grow downward, so the sign is turned to give an output that grows upward.
            renderBuffer[k] = -levelAt(points, i, t, closed);
        }
        start = std::max(start, end);
    }
    return renderBuffer;
}

// Fills summaryBuffer with the entry of largest magnitude from each bucket, sign kept: -0.8 beats
// 0.5. The count is held to 1 .. RENDER_POINTS, so a caller asking for more gets only
// RENDER_POINTS values. It renders first and so overwrites an earlier renderWave result.
const float* AM_View_Multipoint::getWaveSummary(int32_t wave, int32_t count)
{
    const int32_t n = std::clamp(count, 1, RENDER_POINTS);
    renderWave(wave);
    // The bucket ends are the truncated single-precision running sum of 256 / n.
    const float share = static_cast<float>(RENDER_POINTS) / static_cast<float>(n);
    float sum = 0.0f;
    int32_t begin = 0;
    for (int32_t i = 0; i < n; ++i) {
        sum += share;
        // For n = 100 the share is 2.56 and the first ends are 2, 5 and 7. The last bucket is
        // taken to the end outright, since the rounded sum may stop short of it.
        const int32_t end = i == n - 1 ? RENDER_POINTS : std::clamp(truncHeld(sum, begin), begin, RENDER_POINTS);
        float best = 0.0f;
        for (int32_t k = begin; k < end; ++k) {
            if (std::fabs(renderBuffer[k]) > std::fabs(best)) {
                best = renderBuffer[k];
            }
        }
        summaryBuffer[i] = best;
        begin = end;
    }
    return summaryBuffer;
}

void AM_View_Multipoint::getMorph(int32_t& a, int32_t& b, float& f) const
{
    const float s = selectValue;
    // Written as a negation so that NaN is caught along with the negative values.
    if (!(s >= 0.0f)) {
        a = 0;
        f = 0.0f;
    } else if (s >= static_cast<float>(WAVES)) {
        a = WAVES - 1;
        f = 0.0f;
    } else {
        // The whole part is the wave and the fraction the share of the next one. At 15.25, a is 15
        // and f is 0.25; the curves then blend toward wave 0, while for samples b is 15 too and
        // the blend changes nothing.
        a = std::clamp(static_cast<int32_t>(s), 0, WAVES - 1);
        f = std::clamp(s - static_cast<float>(a), 0.0f, 1.0f);
    }
    // The curves wrap from wave 15 to wave 0; the samples stay at wave 15.
    b = editMode == SAMPLE_DRAWING ? std::min(a + 1, WAVES - 1) : (a + 1) % WAVES;
}
