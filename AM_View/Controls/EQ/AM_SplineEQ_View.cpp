/*
 * Draws four EQ bands as response curves with draggable handles, plus a curve of their sum, and
 * turns mouse gestures into parameter changes. Values from the engine arrive in
 * parameterValueChanged and are converted into the bands; while a handle is dragged or hovered
 * they wait in heldValues until applyHeldValues releases them. Gestures write the band first and
 * then send the port value. draw rebuilds the curves and handlePositions, and hit testing reads
 * those positions, so a handle can be caught only where it was last drawn. Curves are computed in
 * plot coordinates and shifted by the plot origin and the global gain just before painting.
 */
#include "AM_View/Controls/EQ/AM_SplineEQ_View.h"
#include "AM_View/GuiObject/AM_MenuTag.h"

#include "AM_View/AM_ControlUndo.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "AudioModulesFrame/AM_SharedTables.h"
#include "ObjectLibrary/AM_FormattedText.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr int32_t kSwitchCode = 5;
constexpr float kQMin = 0.1f;
constexpr float kQMax = 12.0f;
// Number of evenly spaced columns at which the filter response is evaluated; the spline fills in
// the pixels between them.
constexpr int32_t kColumns = 200;
// Widest plot whose curves are computed (a skin could make the view any size).
constexpr float kMaxPlotWidth = 16384.0f;

const int32_t kFloatTypes[] = {AM_ParamTypeReal};

// "Freq Band 1" .. "Q Band 8", "Global Gain", "Snapshot Morph", "Morph Gain 1".
struct SplinePortTable {
    std::array<PortDefinition, AM_View_SplineEQ::PORT_COUNT> ports{};
    // Index of the next free port. It runs on through the addPortDefs calls, so their order alone
    // decides the port numbers.
    int32_t next = 0;
    void addPortDefs(const char* base, int32_t count)
    {
        for (int32_t i = 1; i <= count; ++i) {
            PortDefinition& d = ports[static_cast<size_t>(next)];
            d.index = next++;
            // A group of one gets the bare name; larger groups get " Band " and a number counted
            // from 1.
            if (count == 1) {
                std::snprintf(d.name, sizeof d.name, "%s", base);
            } else {
                std::snprintf(d.name, sizeof d.name, "%s Band %d", base, i);
            }
            d.numTypes = 1;
            d.types = kFloatTypes;
        }
    }
    SplinePortTable()
    {
        // The order has to match the PORT_ constants: eight ports each for frequency, gain and Q,
        // then the three single ones.
        addPortDefs("Freq", AM_View_SplineEQ::BAND_PORTS);
        addPortDefs("Gain", AM_View_SplineEQ::BAND_PORTS);
        addPortDefs("Q", AM_View_SplineEQ::BAND_PORTS);
        addPortDefs("Global Gain", 1);
        addPortDefs("Snapshot Morph", 1);
        addPortDefs("Morph Gain 1", 1);
    }
};

const SplinePortTable& portTable()
{
    static const SplinePortTable table;
    return table;
}

// Handles, curves and fills come in groups of four, in band order, because draw adds the band
// number to the first slot of a group. Inserting a name inside a group would shift the colours of
// later bands.
const char kColourSlots[AM_View_SplineEQ::COLOUR_COUNT][32] = {
    "Background",     "Zero Line",      "Mixed Curve",    "Handle1",        "Handle2",        "Handle3",
    "Handle4",        "Curve1",         "Curve2",         "Curve3",         "Curve4",         "Fill1",
    "Fill2",          "Fill3",          "Fill4",          "HoveredHandle1", "HoveredHandle2", "HoveredHandle3",
    "HoveredHandle4", "HoveredCurve1",  "HoveredCurve2",  "HoveredCurve3",  "HoveredCurve4",  "HoveredFill1",
    "HoveredFill2",   "HoveredFill3",   "HoveredFill4"};
const char kGraphicSlots[][32] = {"Background"};

// The exponent of the Q map: the value 50 gives q = 4.
float qExponent()
{
    // Solves c^k = 0.5 for c = (4 - 0.1) / 11.9, about 0.328, which gives k of about 0.62.
    // qOfValue and valueOfQ must use the same exponent to stay inverses.
    static const auto k = static_cast<float>(-std::log(2.0) / std::log((4.0 - kQMin) / (kQMax - kQMin)));
    return k;
}

// A quotient whose divisor is 0 counts as 0 (repeated spline columns).
float quotient(float a, float b)
{
    return b != 0.0f ? a / b : 0.0f;
}

// One cubic piece: a + b t + c t^2 + d t^3 with t measured from x, so a is the curve's height at
// the start of the piece.
struct Segment {
    float x, a, b, c, d;
};

// Natural cubic spline through the points (x ascending, repeats allowed).
std::vector<Segment> naturalSpline(const std::vector<Point>& p)
{
    // Solves the usual tridiagonal system for the c coefficients. Needs at least one point, since
    // n - 1 is unsigned; the caller passes more than two.
    const size_t n = p.size();
    // The zeros left in mu and z at the first point and in c at the last give the curve no
    // curvature at its ends, the "natural" condition.
    std::vector<float> h(n - 1), l(n, 1.0f), mu(n, 0.0f), z(n, 0.0f), c(n, 0.0f);
    for (size_t i = 0; i + 1 < n; ++i) {
        h[i] = p[i + 1].x - p[i].x;
    }
    // Forward sweep: each row uses mu and z of the row before, so it has to run upwards.
    for (size_t i = 1; i + 1 < n; ++i) {
        // A repeated column has a gap of 0; its right-hand side is set to 0 instead of dividing by
        // the gap. Repeats do occur, for example when a handle sits on the plot's right edge.
        const float alpha = h[i] != 0.0f && h[i - 1] != 0.0f ? 3.0f * (p[i + 1].y - p[i].y) / h[i] -
                                                                  3.0f * (p[i].y - p[i - 1].y) / h[i - 1]
                                                            : 0.0f;
        l[i] = 2.0f * (p[i + 1].x - p[i - 1].x) - h[i - 1] * mu[i - 1];
        mu[i] = quotient(h[i], l[i]);
        z[i] = quotient(alpha - h[i - 1] * z[i - 1], l[i]);
    }
    std::vector<Segment> segments(n - 1);
    c[n - 1] = 0.0f;
    // Back substitution from the second last point down to 0, as c[j] needs c[j + 1]. Testing
    // before the decrement lets the unsigned index reach 0 without wrapping: n = 5 visits 3, 2, 1,
    // 0.
    for (size_t j = n - 1; j-- > 0;) {
        c[j] = z[j] - mu[j] * c[j + 1];
        const float b = h[j] != 0.0f ? (p[j + 1].y - p[j].y) / h[j] - h[j] * (c[j + 1] + 2.0f * c[j]) / 3.0f : 0.0f;
        const float d = quotient(c[j + 1] - c[j], 3.0f * h[j]);
        segments[j] = Segment{p[j].x, p[j].y, b, c[j], d};
    }
    return segments;
}

// Uses the last piece that starts before u. With pieces at 0, 5 and 10, u = 7 takes the one at 5
// with t = 2. Values before the first start use the first piece, values past the end extend the
// last. The list must not be empty.
float splineAt(const std::vector<Segment>& segments, float u)
{
    size_t k = 0;
    while (k < segments.size() && segments[k].x < u) {
        ++k;
    }
    const Segment& s = segments[k == 0 ? 0 : k - 1];
    const float t = u - s.x;
    return s.a + s.b * t + s.c * t * t + s.d * t * t * t;
}

void removeOutside(std::vector<Point>& points, float width)
{
    // Both limits are kept: a point exactly at 0 or at width stays. The x values have to be plot
    // coordinates still.
    std::erase_if(points, [width](const Point& p) { return p.x < 0.0f || p.x > width; });
}

// The band's filter: a biquad b0 + b1 z + b2 z^2 over a0 + a1 z + a2 z^2.
struct Biquad {
    float a0, a1, a2, b0, b1, b2;

    /// The gain at angular frequency w (radians a sample), in dB; a zero or
    /// degenerate response gives +-1000, never an infinity or NaN.
    float decibelsAt(float w) const
    {
        const float c = std::cos(w);
        const float sn = std::sin(w);
        // Cosine and sine of 2w by the double-angle formulas, which saves two more trigonometric
        // calls.
        const float c2 = c * c - sn * sn;
        const float s2 = 2.0f * sn * c;
        // Numerator and denominator are both taken with the highest power on coefficient 0. That
        // multiplies each by a factor of magnitude 1, which leaves the ratio's magnitude
        // unchanged.
        const float numRe = b1 * c + b0 * c2 + b2;
        const float numIm = b1 * sn + b0 * s2;
        const float denRe = a1 * c + a0 * c2 + a2;
        const float denIm = a1 * sn + a0 * s2;
        const float magnitude = std::sqrt((numRe * numRe + numIm * numIm) / (denRe * denRe + denIm * denIm));
        const float db = 20.0f * std::log10(magnitude);
        // A zero numerator makes the logarithm minus infinity, which becomes -1000. NaN fails the
        // comparison and ends there too.
        return std::isfinite(db) ? db : (db > 0.0f ? 1000.0f : -1000.0f);
    }
};

// A peak (type 0), low shelf (2) or high shelf (4) at the band's frequency.
Biquad bandBiquad(const AM_View_SplineEQ::Band& band)
{
    constexpr float rate = AM_View_SplineEQ::SAMPLE_RATE;
    // The prewarped frequency stays below Nyquist, where the tangent has its
    // pole: a Freq value above about 105 semitones would reach it.
    const float f0 = std::min(band.frequencyHz, 0.499f * rate);
    // The square of a is the linear gain: 12 dB gives a of about 1.995 and a^2 of about 3.98. At 0
    // dB a is 1, which makes nn and mm 0 and pp 1 in all three types, so numerator equals
    // denominator and the curve is flat.
    const float a = std::pow(10.0f, band.gainDb * 0.025f);
    const float t = fastTan(3.1415927f * f0 / rate);
    // Spreads q from 0.1 to 12 over a shelf slope of 0.1 to 2. The peak case uses q itself.
    const float s = 0.1f + 1.9f * (band.q - kQMin) / (kQMax - kQMin);
    float kk = t;
    // pp is the linear gain at the top of the spectrum and pp + mm the one at 0 Hz. The low shelf
    // has 1 and a^2 there, the high shelf a^2 and 1, the peak 1 and 1.
    float pp = 1.0f;
    float mm = 0.0f;
    float nn = 0.0f;
    float oo = 0.0f;
    switch (band.type) {
    case 2:
        kk = t / std::sqrt(a);
        mm = a * a - 1.0f;
        nn = (a - 1.0f) / s;
        oo = 1.0f / s;
        break;
    case 4:
        kk = t * std::sqrt(a);
        pp = a * a;
        mm = 1.0f - a * a;
        nn = a * (1.0f - a) / s;
        oo = 1.0f / s;
        break;
    // Takes type 0 and any type not listed. At the centre frequency the gain is a^2, the band's
    // full dB value.
    default:
        nn = (a * a - 1.0f) / (a * band.q);
        oo = 1.0f / (a * band.q);
        break;
    }
    const float k2 = kk * kk;
    Biquad f{};
    f.a0 = k2 + oo * kk + 1.0f;
    f.a1 = 2.0f * k2 - 2.0f;
    f.a2 = k2 - oo * kk + 1.0f;
    f.b0 = pp * f.a0 + nn * kk + mm * k2;
    f.b1 = pp * f.a1 + 2.0f * mm * k2;
    f.b2 = pp * f.a2 + mm * k2 - nn * kk;
    return f;
}

} // namespace

AM_View_SplineEQ::AM_View_SplineEQ(AM_ViewManBase* owner, const float rect[4])
    : AM_FontControl(owner, rect)
{
    printFormatted(name, "EQ_Spline_View %d", id);
    setCreator(&create);
    registerColourGraphicSlots(0, PORT_COUNT, portTable().ports.data(), 0, nullptr, COLOUR_COUNT, kColourSlots, 1,
                               kGraphicSlots, false);
    // Fills the plot rectangle at once, so the value maps can work before the first draw.
    boundsChanged();
    // The first number is the type that bandBiquad switches on, the last the id. draw compares the
    // id with hoverIndex, which is a position in handlePositions, so ids must equal the positions
    // in this list.
    bands = {Band{2, 100.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0}, Band{0, 500.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1},
             Band{0, 2000.0f, 0.0f, 0.0f, 1.0f, 0.0f, 2}, Band{4, 10000.0f, 0.0f, 0.0f, 1.0f, 0.0f, 3}};
}

AM_ViewControl* AM_View_SplineEQ::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_View_SplineEQ(owner, rect);
}

// Leaves the margin free on all four sides. draw calls it again each time, so the plot follows a
// changed size. A view smaller than its margins gets a width of 0 or less, for which
// computeBandCurve makes no curve.
void AM_View_SplineEQ::boundsChanged()
{
    plotX = bounds[0] + margin;
    plotY = bounds[1] + margin;
    plotWidth = bounds[2] - 2.0f * margin;
    plotHeight = bounds[3] - 2.0f * margin;
}

const void* AM_View_SplineEQ::getPortValuePointer(int32_t)
{
    // No port offers its value by pointer, so a caller has to be ready for null on all of them.
    return nullptr;
}

// --- value maps --------------------------------------------------------------------

float AM_View_SplineEQ::xOfFrequency(float hz) const
{
    // Logarithmic, so octaves are equally wide. If the range were 20 to 20480 Hz, ten octaves, 640
    // Hz would lie five octaves up, in the middle of the plot. Frequencies outside the range stick
    // to the edges.
    const float f = std::clamp(hz, minFrequency, maxFrequency);
    const float low = fastLog2(minFrequency);
    return plotWidth * (fastLog2(f) - low) / (fastLog2(maxFrequency) - low);
}

float AM_View_SplineEQ::frequencyOfX(float x) const
{
    // Inverse of xOfFrequency inside the plot. It does not clamp, and plotWidth must not be 0.
    const float low = fastLog2(minFrequency);
    return std::exp2(low + (x / plotWidth) * (fastLog2(maxFrequency) - low));
}

float AM_View_SplineEQ::yOfGain(float db) const
{
    // The y axis points down: maxGain is at 0 and minGain at plotHeight. With a range of -24 to 24
    // and a height of 100, 12 dB lies at 25. Gains beyond the range fall outside the plot.
    return (db - minGain) * (-plotHeight) / (maxGain - minGain) + plotHeight;
}

float AM_View_SplineEQ::gainOfY(float y) const
{
    // Solves the line of yOfGain for the gain, so y = 25 in the same setting gives 12 dB again.
    return (y - plotHeight) * (maxGain - minGain) / (-plotHeight) + minGain;
}

float AM_View_SplineEQ::qOfValue(float value)
{
    // Maps 0 to 100 onto q from 0.1 to 12. For 0 the logarithm is minus infinity and its
    // exponential 0, so the result is exactly the lower limit.
    return std::exp(std::log(value * 0.01f) / qExponent()) * (kQMax - kQMin) + kQMin;
}

float AM_View_SplineEQ::valueOfQ(float q)
{
    // The clamp keeps the base of the power between 0 and 1, so a q outside the range gives 0 or
    // 100.
    const float c = std::clamp((q - kQMin) / (kQMax - kQMin), 0.0f, 1.0f);
    return 100.0f * std::pow(c, qExponent());
}

float AM_View_SplineEQ::pitchOfFrequency(float hz)
{
    // Semitones on a scale where 440 Hz is 36 and 55 Hz is 0. applyValue goes the other way: 36
    // gives 110 * 2^2 = 440.
    static const float log440 = fastLog2(440.0f);
    return (fastLog2(hz) - log440) * 12.0f + 69.0f - 33.0f;
}

// --- values --------------------------------------------------------------------------

void AM_View_SplineEQ::parameterValueChanged(int32_t port, const void* value)
{
    if (port < 0 || port >= PORT_COUNT || !value) {
        return;
    }
    float v = 0.0f;
    std::memcpy(&v, value, sizeof v);
    if (dragging || hovering) {
        // Held back so the handle stays under the pointer; applied when the
        // gesture ends.
        heldValues[static_cast<size_t>(port)] = v;
        return;
    }
    AM_FontControl::parameterValueChanged(port, value);
    applyValue(port, v);
}

void AM_View_SplineEQ::applyValue(int32_t port, float v)
{
    // NaN and infinities are dropped, and the band keeps its last good value.
    if (!std::isfinite(v)) {
        return;
    }
    // Far outside any engine range the maps stop meaning anything (20 octaves
    // either way, 1000 dB): held there, so every curve stays finite.
    if (port < PORT_GAIN) {
        v = std::clamp(v, -240.0f, 240.0f);
    } else if (port < PORT_Q) {
        v = std::clamp(v, -1000.0f, 1000.0f);
    } else if (port < PORT_GLOBAL_GAIN) {
        v = std::clamp(v, 0.0f, 100.0f);
    } else {
        v = std::clamp(v, -1000.0f, 1000.0f);
    }
    // Bands 5 to 8 have ports but no band: their values change nothing.
    if (port < PORT_GAIN) {
        if (port < BANDS) {
            Band& band = bands[static_cast<size_t>(port)];
            band.pitch = v;
            // The frequency port carries semitones. A value of 12 makes the exponent 0 and gives
            // 110 Hz.
            band.frequencyHz = 110.0f * fastExp2((v + 57.0f - 69.0f) / 12.0f);
        }
    } else if (port < PORT_Q) {
        if (port - PORT_GAIN < BANDS) {
            bands[static_cast<size_t>(port - PORT_GAIN)].gainDb = v;
        }
    } else if (port < PORT_GLOBAL_GAIN) {
        if (port - PORT_Q < BANDS) {
            bands[static_cast<size_t>(port - PORT_Q)].q = qOfValue(v);
        }
    } else if (port == PORT_GLOBAL_GAIN) {
        // Distance of this gain's line from the middle of the plot, negative upwards. With -24 to
        // 24 dB and a height of 100, +12 dB gives -25, and draw moves curves and handles by that
        // much.
        globalGainOffset = (v - minGain) * (-plotHeight) / (maxGain - minGain) + plotHeight - 0.5f * plotHeight;
    }
    invalidate();
}

void AM_View_SplineEQ::applyHeldValues()
{
    // Either gesture is enough to keep the values back, so ending a drag while the pointer still
    // hovers releases nothing yet.
    if (dragging || hovering) {
        return;
    }
    for (int32_t port = 0; port < PORT_COUNT; ++port) {
        std::optional<float>& held = heldValues[static_cast<size_t>(port)];
        if (held) {
            // Copied out before the reset, because the slot is empty when the value is passed on.
            // The values go out in port order, not in the order they arrived.
            const float v = *held;
            held.reset();
            parameterValueChanged(port, &v);
        }
    }
}

// --- input ---------------------------------------------------------------------------

int32_t AM_View_SplineEQ::hitHandle(const float point[2]) const
{
    // Tests a square of twice the handle radius, edges included, around the positions of the last
    // draw. The lowest band wins on overlap, and -1 means no hit.
    const float r = handleRadius;
    for (size_t k = 0; k < handlePositions.size(); ++k) {
        const Point& h = handlePositions[k];
        if (h.x - r <= point[0] && point[0] <= h.x + r && h.y - r <= point[1] && point[1] <= h.y + r) {
            return static_cast<int32_t>(k);
        }
    }
    return -1;
}

bool AM_View_SplineEQ::mouseDown(const float point[2], int32_t)
{
    const int32_t hit = hitHandle(point);
    if (hit < 0) {
        return false;
    }
    // Remembers the band for the coming moves. From here on engine values are held back until
    // mouseUp.
    dragIndex = hit;
    dragging = true;
    return true;
}

void AM_View_SplineEQ::mouseDrag(const float point[2])
{
    if (!dragging || dragIndex < 0 || dragIndex >= BANDS) {
        return;
    }
    // Turns the pointer into plot coordinates and keeps it inside, so frequency and gain cannot
    // leave the displayed ranges.
    const float x = std::clamp(point[0] - plotX, 0.0f, plotWidth);
    const float y = std::clamp(point[1] - plotY, 0.0f, plotHeight);
    Band& band = bands[static_cast<size_t>(dragIndex)];
    band.frequencyHz = frequencyOfX(x);
    band.gainDb = gainOfY(y);
    band.pitch = pitchOfFrequency(band.frequencyHz);
    invalidate();
    // Taken before the first call, so the gain sent is the one from this move even if setPortValue
    // leads back into the view. The port gets semitones, not Hz.
    const float pitch = band.pitch;
    const float gainDb = band.gainDb;
    setPortValue(PORT_FREQ + dragIndex, &pitch);
    setPortValue(PORT_GAIN + dragIndex, &gainDb);
}

void AM_View_SplineEQ::mouseUp(const float*)
{
    // Must be cleared first, since applyHeldValues does nothing during a drag.
    dragging = false;
    applyHeldValues();
}

// Unlike hitHandle it collects all handles under the pointer, so stacked bands are reset together,
// and their gains go to 0 dB as one undo step.
void AM_View_SplineEQ::doubleClick(const float point[2], int32_t)
{
    std::vector<int32_t> hits;
    const float r = handleRadius;
    for (size_t k = 0; k < handlePositions.size() && k < static_cast<size_t>(BANDS); ++k) {
        const Point& h = handlePositions[k];
        if (h.x - r <= point[0] && point[0] <= h.x + r && h.y - r <= point[1] && point[1] <= h.y + r) {
            hits.push_back(static_cast<int32_t>(k));
        }
    }
    if (hits.empty()) {
        return;
    }
    bool recorded = false;
    // The records come before the first gain changes; a band without a connected parameter gets
    // none but is still reset below.
    for (int32_t k : hits) {
        if (const ParamDef* p = getPortParameter(PORT_GAIN + k); p && viewMan) {
            viewMan->addUndoRecord(new AM_ViewControl_ParameterUndo(viewMan, "Change Parameter", p, this));
            recorded = true;
        }
    }
    for (int32_t k : hits) {
        bands[static_cast<size_t>(k)].gainDb = 0.0f;
        invalidate();
        const float zero = 0.0f;
        setPortValue(PORT_GAIN + k, &zero);
    }
    if (recorded) {
        viewMan->closeUndoStep();
    }
}

void AM_View_SplineEQ::mouseWheel(float step, int32_t)
{
    // The wheel acts on the band last found under the pointer and does nothing without one.
    if (hoverIndex < 0 || hoverIndex >= BANDS) {
        return;
    }
    const int32_t port = PORT_Q + hoverIndex;
    Band& band = bands[static_cast<size_t>(hoverIndex)];
    // A Q the engine sent while the pointer rested here is where the step starts.
    if (std::optional<float>& held = heldValues[static_cast<size_t>(port)]; held) {
        if (std::isfinite(*held)) {
            band.q = qOfValue(*held);
        }
        // Cleared so the older value cannot overwrite the wheel's result once the hover ends.
        held.reset();
    }
    // Steps on the 0 to 100 scale, not in q: from q = 4, which is 50, a step of 1 leads to 51.
    const float v = std::clamp(valueOfQ(band.q) + step, 0.0f, 100.0f);
    band.q = qOfValue(v);
    band.qValue = v;
    invalidate();
    setPortValue(port, &v);
}

bool AM_View_SplineEQ::mouseEntered(const float*, const float*)
{
    return true;
}

void AM_View_SplineEQ::mouseMovedInside(const float*, const float point[2])
{
    const int32_t hit = hitHandle(point);
    if (hit >= 0) {
        hovering = true;
        hoverIndex = hit;
    } else {
        hoverIndex = -1;
        hovering = false;
    }
    invalidate();
    // Has an effect when the pointer has just left a handle; on a handle the call returns at once.
    applyHeldValues();
}

void AM_View_SplineEQ::mouseExited(const float*, const float*)
{
    // Cleared before applyHeldValues, which would otherwise keep the values back. A drag still
    // running holds them further.
    hovering = false;
    invalidate();
    applyHeldValues();
}

bool AM_View_SplineEQ::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index,
                                         const AM_MenuEntry& entry)
{
    if (menuTag == 0 || index == 0) {
        return true;
    }
    if (menuTag == AM_MenuTable::EDITOR_MENU_TAG && AM_MenuTag(entry.tag).code() == kSwitchCode) {
        return true;
    }
    return AM_FontControl::handleMenuCommand(point, menuTag, index, entry);
}

// --- curves --------------------------------------------------------------------------

void AM_View_SplineEQ::computeBandCurve(std::vector<Point>& curve, Point& handle, Band band)
{
    curve.clear();
    const float hx = xOfFrequency(band.frequencyHz);
    const float hy = yOfGain(band.gainDb);
    // The handle is in control coordinates and includes the global gain, while the curve below
    // stays in plot coordinates.
    handle = Point{plotX + hx, plotY + hy + globalGainOffset};
    // Added before the early return, so there is one position per band even without a curve and
    // the index stays the band number.
    handlePositions.push_back(handle);
    // Written as a negation so that a NaN width is refused too. The upper limit bounds the number
    // of points.
    if (!(plotWidth > 0.0f && plotWidth <= kMaxPlotWidth) || !std::isfinite(plotHeight)) {
        return;
    }
    const Biquad filter = bandBiquad(band);

    // The response at the handle's column, the plot's right edge and
    // kColumns even columns, through which a spline runs a point a column.
    std::vector<float> columns;
    columns.reserve(kColumns + 2);
    // The handle's own column is included so that a narrow peak is sampled at its centre and not
    // missed between two even columns.
    columns.push_back(hx);
    columns.push_back(plotWidth);
    for (int32_t i = 0; i < kColumns; ++i) {
        columns.push_back(static_cast<float>(i) * (plotWidth / static_cast<float>(kColumns)));
    }
    // naturalSpline needs ascending x, and the handle's column may belong anywhere.
    std::sort(columns.begin(), columns.end());

    std::vector<Point> response;
    response.reserve(columns.size());
    for (const float u : columns) {
        // Frequency over sample rate times 2 pi gives radians per sample. The column is turned
        // back into Hz first, so the sampling is even on the logarithmic axis.
        const float db = filter.decibelsAt(frequencyOfX(u) / SAMPLE_RATE * 6.2831855f);
        response.push_back(Point{u, yOfGain(std::clamp(db, -1000.0f, 1000.0f))});
    }
    if (response.size() <= 2) {
        return;
    }
    const std::vector<Segment> segments = naturalSpline(response);
    curve.push_back(response.front());
    const float lastX = response.back().x;
    // Starts on a whole pixel and moves one pixel a step. The last response point is added
    // separately, as the loop stops short of it.
    for (auto u = static_cast<float>(static_cast<int32_t>(response.front().x)); u < lastX; u += 1.0f) {
        curve.push_back(Point{u, splineAt(segments, u)});
    }
    curve.push_back(response.back());
    removeOutside(curve, plotWidth);
}

std::vector<Point> AM_View_SplineEQ::computeMixedCurve(const std::vector<std::vector<Point>>& curves) const
{
    std::vector<Point> mixed;
    const float mid = plotHeight / 2.0f;
    const float width = std::min(plotWidth, kMaxPlotWidth);
    for (int32_t i = 0; static_cast<float>(i) < width; ++i) {
        // Bands in series add up in dB, and with a linear dB axis that means adding distances from
        // the middle. At a height of 100, curves at y 40 and 45 give 10 + 5 = 15 and a point at
        // 35.
        float sum = 0.0f;
        for (const std::vector<Point>& curve : curves) {
            // An empty or shorter curve adds nothing, like a flat band.
            if (static_cast<size_t>(i) < curve.size()) {
                sum += mid - curve[static_cast<size_t>(i)].y;
            }
        }
        mixed.push_back(Point{static_cast<float>(i), mid - sum});
    }
    return mixed;
}

// --- drawing -------------------------------------------------------------------------

void AM_View_SplineEQ::draw(AM_Context& context)
{
    // These lists are rebuilt on every draw; without the clearing, positions of earlier frames
    // would pile up and break the link between index and band.
    boundsChanged();
    handlePositions.clear();
    bandCurves.clear();
    const float zeroY = plotY + plotHeight / 2.0f + globalGainOffset;
    auto toControl = [&](std::vector<Point>& points) {
        for (Point& p : points) {
            p.x += plotX;
            p.y += plotY + globalGainOffset;
        }
    };
    for (size_t k = 0; k < bands.size(); ++k) {
        const bool hovered = bands[k].id == hoverIndex;
        const auto slot = static_cast<int32_t>(k);
        std::vector<Point> curve;
        Point handle;
        computeBandCurve(curve, handle, bands[k]);
        // Stored before toControl moves the points, since computeMixedCurve expects plot
        // coordinates.
        bandCurves.push_back(curve);
        toControl(curve);
        if (AM_Colour* fill = getColour((hovered ? COLOUR_HOVERED_FILL : COLOUR_FILL) + slot)) {
            std::vector<Point> polygon;
            polygon.reserve(curve.size() + 2);
            // Starting and ending on the zero line closes the area between curve and line, for
            // boosts as well as cuts.
            polygon.push_back(Point{plotX, zeroY});
            polygon.insert(polygon.end(), curve.begin(), curve.end());
            polygon.push_back(Point{plotX + plotWidth, zeroY});
            context.setColour(fill);
            context.fillPolygonRuns(polygon);
        }
        if (AM_Colour* line = getColour((hovered ? COLOUR_HOVERED_CURVE : COLOUR_CURVE) + slot)) {
            context.setColour(line);
            context.strokePolylineRuns(curve, 1.0f, false);
        }
    }
    // A second pass, so that handles lie above the curves and fills of all bands.
    for (size_t k = 0; k < bands.size(); ++k) {
        const Band& band = bands[k];
        const bool hovered = band.id == hoverIndex;
        AM_Colour* colour = getColour((hovered ? COLOUR_HOVERED_HANDLE : COLOUR_HANDLE) + static_cast<int32_t>(k));
        // Without a colour the handle and its label are both left out.
        if (!colour) {
            continue;
        }
        context.setColour(colour);
        const Point centre{plotX + xOfFrequency(band.frequencyHz), plotY + yOfGain(band.gainDb) + globalGainOffset};
        if (hovered) {
            drawLabel(context, band, centre);
        }
        context.fillCircle(centre, handleRadius - 4.0f);
        context.strokeCircle(centre, handleRadius, 2.0f);
    }
    if (AM_Colour* zero = getColour(COLOUR_ZERO_LINE)) {
        context.setColour(zero);
        context.drawLine(Point{plotX, zeroY}, Point{plotX + plotWidth, zeroY}, 2.0f);
    }
    std::vector<Point> mixed = computeMixedCurve(bandCurves);
    // Has to run before the shift, because the limits 0 and plotWidth are plot coordinates.
    removeOutside(mixed, plotWidth);
    toControl(mixed);
    if (AM_Colour* mixedColour = getColour(COLOUR_MIXED)) {
        context.setColour(mixedColour);
        context.strokePolylineRuns(mixed, 2.0f, false);
    }
}

void AM_View_SplineEQ::drawLabel(AM_Context& context, const Band& band, Point centre)
{
    char text[32];
    // Adding 0.5 before the cast rounds: 439.6 becomes 440. The clamp keeps the cast inside the
    // int range, and a non-finite frequency is shown as 0.
    const float rounded = band.frequencyHz + 0.5f;
    const int32_t hz = std::isfinite(rounded) ? static_cast<int32_t>(std::clamp(rounded, -2.0e9f, 2.0e9f)) : 0;
    std::snprintf(text, sizeof text, "%d Hz", hz);
    float lx = centre.x + 20.0f;
    // Less than 40 pixels from the right edge the label changes to the left side of the handle.
    if (plotX + plotWidth < centre.x + 40.0f) {
        lx = centre.x - 20.0f;
    }
    // Below the handle in the lower half of the plot, above it in the upper half, before the edges
    // are considered.
    const float ly0 = centre.y > plotY + plotHeight / 2.0f ? centre.y + 5.0f : centre.y - 20.0f;
    float ly = ly0;
    // Pulls the text back inside. For a handle 15 pixels under the top edge the label would start
    // 5 above it and moves to 5 below. Near the bottom it goes up by 20, past the handle.
    if (plotY > ly0 - 10.0f) {
        ly = ly0 + 10.0f;
    } else if (ly0 + 10.0f > plotY + plotHeight) {
        ly = ly0 - 20.0f;
    }
    context.drawTextInRect(text, Rect{lx, ly, 20.0f, 10.0f}, 1, true);
}
