// The generic EQ view: model, configurations and drawing. Its input and
// menus are in AM_GenericEQ_View_Input.cpp.

#include "AM_View/Controls/EQ/AM_GenericEQ_View.h"

#include "AM_View/AM_ControlFrame.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/Text/AM_TextLayout.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "ObjectLibrary/AM_FormattedText.h"
#include "ObjectLibrary/AM_Logger.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <string_view>

namespace {

const int32_t kFloatTypes[] = {AM_ParamTypeReal};
const int32_t kMeterTypes[] = {AM_ParamTypeMeter};
const int32_t kModeTypes[] = {AM_ParamTypeInteger};

// "Freq band1" ... "Output Gain M", "EQ Mode": built once, the class's static table.
struct GenericPortTable {
    std::array<PortDefinition, AM_View_GenericEQ_View::PORT_COUNT> ports{};
    GenericPortTable()
    {
        const char* prefixes[3] = {"Freq", "Gain", "Q"};
        int32_t index = 0;
        auto add = [&](const char* name, const int32_t* types) {
            PortDefinition& d = ports[static_cast<size_t>(index)];
            d.index = index;
            std::snprintf(d.name, sizeof d.name, "%s", name);
            d.numTypes = 1;
            d.types = types;
            ++index;
        };
        // The order built here must agree with the PORT_ constants: all Freq bands, all Gain
        // bands, all Q bands, then the output gain, the same again for the meters, and the mode
        // last. parameterValueChanged and storedValue find a band by subtracting the first port of
        // its range, so a swapped loop would store values in the wrong array.
        for (int32_t set = 0; set < 2; ++set) {
            for (const char* prefix : prefixes) {
                for (int32_t band = 1; band <= AM_View_GenericEQ_View::MAX_BANDS; ++band) {
                    char name[32];
                    std::snprintf(name, sizeof name, "%s band%d%s", prefix, band, set ? " M" : "");
                    add(name, set ? kMeterTypes : kFloatTypes);
                }
            }
            add(set ? "Output Gain M" : "Output Gain", set ? kMeterTypes : kFloatTypes);
        }
        add("EQ Mode", kModeTypes);
    }
};

const GenericPortTable& portTable()
{
    // Built on the first call and kept until the process ends, so pointers into the table stay
    // valid for every view.
    static const GenericPortTable table;
    return table;
}

// The position of a name is its slot number. Handle, fill and outline colours are fetched as a
// first slot plus the band index, so each group of eight must stay together and in band order.
const char kColourSlots[AM_View_GenericEQ_View::COLOUR_COUNT][32] = {
    "Background",  "Border",      "Value",       "Meter",           "EQ_Handle1",    "EQ_Handle2",  "EQ_Handle3",
    "EQ_Handle4",  "EQ_Handle5",  "EQ_Handle6",  "EQ_Handle7",      "EQ_Handle8",    "EQ_HandleOutline",
    "EQ_HandleText", "EQ_Fill1",  "EQ_Fill2",    "EQ_Fill3",        "EQ_Fill4",      "EQ_Fill5",    "EQ_Fill6",
    "EQ_Fill7",    "EQ_Fill8",    "EQ_Outline1", "EQ_Outline2",     "EQ_Outline3",   "EQ_Outline4", "EQ_Outline5",
    "EQ_Outline6", "EQ_Outline7", "EQ_Outline8", "EQ_NeutralLine",  "GainHanlde"};
const char kGraphicSlots[][32] = {"Background"};

// The recognised configuration names and their band codes.
struct KnownConfiguration {
    // The first count codes are meaningful. The zeros after them are padding, but 0 is also a real
    // band code, so count has to be right.
    const char* name;
    std::array<int32_t, 6> types;
    int32_t count;
};
// Names are compared with the value texts of the mode parameter. The two bandpass entries lead to
// the same four bands; only the mode value tells them apart.
const KnownConfiguration kKnownConfigurations[] = {
    {"4 Peaks", {0, 0, 0, 0}, 4},
    {"LS-Peak-Peak-HS", {2, 0, 0, 4}, 4},
    {"LS-P-P-P-P-HS", {2, 0, 0, 0, 0, 4}, 6},
    {"LP-BP-BP-HP", {3, 1, 1, 5}, 4},
    {"4 Bandpasses", {1, 1, 1, 1}, 4},
    {"Panned Bandpasses", {1, 1, 1, 1}, 4},
};
constexpr std::array<int32_t, 6> kFallbackTypes{2, 0, 0, 0, 0, 4};

// The value texts of the mode parameter while the configurations are built:
// one table for every view of the process (ten entries of 32 bytes).
std::array<FixedString32, AM_View_GenericEQ_View::MODE_TEXT_ENTRIES>& modeTextTable()
{
    // A build writes each entry and compares it straight away, so it never depends on texts left
    // there by another view.
    static std::array<FixedString32, AM_View_GenericEQ_View::MODE_TEXT_ENTRIES> table{};
    return table;
}

bool longModeParameterLogged = false;

// Most curve points a draw allocates (a skin could make the view any size).
constexpr int32_t kMaxPoints = 16384;

// trunc(v) toward zero, held to +-1e7 (NaN gives 0).
int32_t truncated(float v)
{
    // The clamp comes before the cast because converting a float outside the int32_t range is
    // undefined; infinity ends up at a limit.
    return std::isnan(v) ? 0 : static_cast<int32_t>(std::clamp(v, -1.0e7f, 1.0e7f));
}

} // namespace

AM_View_GenericEQ_View::AM_View_GenericEQ_View(AM_ViewManBase* owner, const float rect[4])
    : AM_FontControl(owner, rect)
{
    printFormatted(name, "EQ_Generic_View %d", id);
    setCreator(&create);
    for (size_t i = 0; i < MAX_BANDS; ++i) {
        handleSizes[i] = {10.0f, 10.0f};
    }
    // The entry after the bands belongs to the output gain handle. draw refreshes the band entries
    // alone, so HandleSize does not change this one.
    handleSizes[8] = {20.0f, 20.0f};
    registerColourGraphicSlots(0, PORT_COUNT, portTable().ports.data(), 0, nullptr, COLOUR_COUNT, kColourSlots, 1,
                               kGraphicSlots, false);
    // Derives sx and sy from the starting rectangle, so that they are valid before any later
    // change of bounds.
    boundsChanged();
}

void AM_View_GenericEQ_View::resetModeLogForTests()
{
    longModeParameterLogged = false;
}

AM_ViewControl* AM_View_GenericEQ_View::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_View_GenericEQ_View(owner, rect);
}

int32_t AM_View_GenericEQ_View::getPropertyNames(PropertyEntry* out)
{
    using K = PropertyEntry;
    // The base class fills its rows first and the eight below follow, so out needs room for both.
    // writeLayoutProperties passes an array of 16, which leaves eight for the base; adding rows
    // means enlarging that array as well.
    int32_t n = AM_FontControl::getPropertyNames(out);
    out[n++] = makePropertyRow("MeterLineWidth", K::FLOAT, &meterLineWidth, 0.01f, 10, 0.1f, 0.01f);
    out[n++] = makePropertyRow("NeutralLineWidth", K::FLOAT, &neutralLineWidth, 0.01f, 10, 0.1f, 0.01f);
    out[n++] = makePropertyRow("HandleSize", K::FLOAT, &handleSizeProperty, 5, 20, 10, 0.1f);
    out[n++] = makePropertyRow("BandOutlineWidth", K::FLOAT, &bandOutlineWidth, 0.01f, 10, 0.1f, 0.01f);
    out[n++] = makePropertyRow("HandleInactiveAlpha", K::FLOAT, &handleInactiveAlpha, 0, 1, 0.5f, 0.01f);
    out[n++] = makePropertyRow("BandOutlineAlpha", K::FLOAT, &bandOutlineAlpha, 0, 1, 0.5f, 0.01f);
    out[n++] = makePropertyRow("HandleHighlightAlpha", K::FLOAT, &handleHighlightAlpha, 0, 0.3f, 0.1f, 0.01f);
    out[n++] = makePropertyRow("BandOutlineCompleteEQ", K::BOOLEAN, &bandOutlineCompleteEQ, 0, 1, 0, 1);
    return n;
}

void AM_View_GenericEQ_View::writeLayoutProperties(std::FILE* file)
{
    AM_FontControl::writeLayoutProperties(file);
    // MeterLineWidth starts at 1.0, not at its table default: at the
    // default it is written too, so that it reads back as it was.
    std::array<PropertyEntry, 16> rows{};
    const int32_t count = getPropertyNames(rows.data());
    for (int32_t i = 0; i < count; ++i) {
        if (std::string_view(rows[static_cast<size_t>(i)].name) == "MeterLineWidth") {
            const float start = 1.0f;
            AM_PropertyLines::writeRowsAtTableDefault(file, "PROPERTY", "control", scriptName(name).c_str(), 0,
                                                      &rows[static_cast<size_t>(i)], &start, 1);
        }
    }
}

void AM_View_GenericEQ_View::boundsChanged()
{
    // Everything drawn scales with these two factors. At twice BASE_WIDTH sx is 2, and draw uses
    // 202 curve points instead of 101.
    sx = bounds[2] / BASE_WIDTH;
    sy = bounds[3] / BASE_HEIGHT;
}

// Port ranges are tested in ascending order, so one upper bound per range is enough. The port must
// not be negative, as it becomes an array index; ports from PORT_OUTPUT_GAIN up return the output
// gain.
float AM_View_GenericEQ_View::storedValue(int32_t port) const
{
    if (port < PORT_GAIN) {
        return freq[static_cast<size_t>(port)];
    }
    if (port < PORT_Q) {
        return gain[static_cast<size_t>(port - PORT_GAIN)];
    }
    if (port < PORT_OUTPUT_GAIN) {
        return q[static_cast<size_t>(port - PORT_Q)];
    }
    return outputGain;
}

// Gives access to the view's own copies of the editable values. Meter ports and the mode port have
// none here and return null. The pointer refers to a member, so what it shows changes with the
// next parameterValueChanged.
const void* AM_View_GenericEQ_View::getPortValuePointer(int32_t port)
{
    if (port < 0 || port > PORT_OUTPUT_GAIN) {
        return nullptr;
    }
    if (port < PORT_GAIN) {
        return &freq[static_cast<size_t>(port)];
    }
    if (port < PORT_Q) {
        return &gain[static_cast<size_t>(port - PORT_GAIN)];
    }
    if (port < PORT_OUTPUT_GAIN) {
        return &q[static_cast<size_t>(port - PORT_Q)];
    }
    return &outputGain;
}

void AM_View_GenericEQ_View::parameterValueChanged(int32_t port, const void* value)
{
    // The base class is told first, even about a null value or a port that is ignored below.
    AM_FontControl::parameterValueChanged(port, value);
    if (!value || port < 0 || port >= PORT_COUNT) {
        return;
    }
    float v = 0.0f;
    // Copying the bytes avoids any assumption about the alignment or type behind the untyped
    // pointer. The mode arrives as a float too.
    std::memcpy(&v, value, sizeof v);
    auto band = [](int32_t p, int32_t first) { return static_cast<size_t>(p - first); };
    if (port < PORT_GAIN) {
        freq[band(port, PORT_FREQ)] = v;
    } else if (port < PORT_Q) {
        gain[band(port, PORT_GAIN)] = v;
    } else if (port < PORT_OUTPUT_GAIN) {
        q[band(port, PORT_Q)] = v;
    } else if (port == PORT_OUTPUT_GAIN) {
        outputGain = v;
    } else if (port < PORT_METER_GAIN) {
        meterFreq[band(port, PORT_METER_FREQ)] = v;
    } else if (port < PORT_METER_Q) {
        meterGain[band(port, PORT_METER_GAIN)] = v;
    } else if (port < PORT_METER_OUTPUT_GAIN) {
        meterQ[band(port, PORT_METER_Q)] = v;
    } else if (port == PORT_METER_OUTPUT_GAIN) {
        meterOutputGain = v;
    } else if (std::isfinite(v)) {
        // Rounds to the nearest whole number, halves upward: 1.6 selects 2 and 2.5 selects 3. A
        // NaN or infinite mode never gets here, so the current bands stay.
        selectConfiguration(truncated(std::floor(v + 0.5f)));
    }
}

void AM_View_GenericEQ_View::selectConfiguration(int32_t m)
{
    // Before the list is built it is empty, and any value would end in the fallback bands.
    // Repeating the current mode changes nothing.
    if (!configurationsBuilt || m == mode) {
        return;
    }
    bool matched = false;
    for (const AM_EqFilterConfiguration& c : configurations) {
        if (c.value == m) {
            // Copies count codes and leaves later ones as they were, which does no harm because
            // the loops over bands stop at bandCount. The search runs on after a match, so the
            // last entry with the value wins.
            std::copy(c.types.begin(), c.types.begin() + c.count, bandType.begin());
            bandCount = c.count;
            matched = true;
        }
    }
    if (!matched) {
        // A mode whose text was not recognised still gets a usable view, with the same six bands
        // as "LS-P-P-P-P-HS".
        std::copy(kFallbackTypes.begin(), kFallbackTypes.end(), bandType.begin());
        bandCount = 6;
    }
    // Recorded for unmatched values as well, since draw also uses the number itself to place the
    // zero line.
    mode = m;
}

void AM_View_GenericEQ_View::buildConfigurations()
{
    const ParamDef* p = getPortParameter(PORT_MODE);
    // configurationsBuilt stays false without a mode parameter, so the next draw tries again.
    if (!p) {
        return;
    }
    if (p->kind() != AM_ParamTypeInteger) {
        // The flag has to be set before selectConfiguration, which returns at once while it is
        // false.
        configurationsBuilt = true;
        selectConfiguration(-1);
        return;
    }
    AM_View_Interface* bridge = getBridge();
    const double span = std::trunc(static_cast<double>(p->maximum) - static_cast<double>(p->minimum));
    // A NaN, infinite or negative span would make the size_t conversion below meaningless. The
    // list then stays empty, and the selection at the end finds no match.
    if (bridge && std::isfinite(span) && span >= 0.0) {
        const std::vector<FixedString32> names = bridge->buildValueNames(p);
        // The last entry of the returned list is not counted as a value. The test for an empty
        // list keeps 0 - 1 from wrapping to a huge size_t.
        const size_t values = names.empty() ? 0 : names.size() - 1;
        if (span + 1.0 > MODE_TEXT_ENTRIES && !longModeParameterLogged) {
            longModeParameterLogged = true;
            logMessage("GenericEQ_View: the mode parameter '%s' has %.0f values; only the first %d are read",
                       p->longNameView(), span + 1.0, MODE_TEXT_ENTRIES);
        }
        auto& table = modeTextTable();
        assert(table.size() == MODE_TEXT_ENTRIES);
        // The smallest of three limits: names available, values in the range, and room in the
        // table. A range of 0 to 5 with seven names gives 6.
        const size_t count = std::min({values, static_cast<size_t>(span) + 1, table.size()});
        for (size_t u = 0; u < count; ++u) {
            // FixedString32 keeps at most 31 bytes and its terminator.
            table[u] = names[u];
            // The entry is keyed by the parameter's value, not by its position: with a minimum of
            // 1, the name at u = 2 belongs to mode 3.
            const float v = p->minimum + static_cast<float>(u);
            for (const KnownConfiguration& known : kKnownConfigurations) {
                if (std::strcmp(table[u].c_str(), known.name) == 0) {
                    configurations.push_back(AM_EqFilterConfiguration{truncated(v), known.types, known.count});
                }
            }
        }
    }
    configurationsBuilt = true;
    selectConfiguration(truncated(std::floor(p->defaultValue + 0.5f)));
}

// This and the shape methods after it change just the y of the points, by subtracting the lift, so
// several bands can be added onto one array. The array must hold n points; a band reaching past
// either end is cut off there.
void AM_View_GenericEQ_View::addPeakShape(Point* points, int32_t n, float xc, float g, float qValue)
{
    AM_EqBandShapes::addPeak(points, n, xc, g, qValue, {AM_EqBandShapes::Variant::SCALED, sx, sy});
}

void AM_View_GenericEQ_View::addLowShelfShape(Point* points, int32_t n, float xc, float g, float qValue)
{
    AM_EqBandShapes::addLowShelf(points, n, xc, g, qValue, {AM_EqBandShapes::Variant::SCALED, sx, sy});
}

void AM_View_GenericEQ_View::addHighShelfShape(Point* points, int32_t n, float xc, float g, float qValue)
{
    AM_EqBandShapes::addHighShelf(points, n, xc, g, qValue, {AM_EqBandShapes::Variant::SCALED, sx, sy});
}

void AM_View_GenericEQ_View::addLowPassShape(Point* points, int32_t n, float xc, float g, float qValue)
{
    AM_EqBandShapes::addLowPass(points, n, xc, g, qValue, {AM_EqBandShapes::Variant::SCALED, sx, sy});
}

void AM_View_GenericEQ_View::addHighPassShape(Point* points, int32_t n, float xc, float g, float qValue)
{
    AM_EqBandShapes::addHighPass(points, n, xc, g, qValue, {AM_EqBandShapes::Variant::SCALED, sx, sy});
}

void AM_View_GenericEQ_View::addBandPassShape(Point* points, int32_t n, float xc, float g, float qValue)
{
    AM_EqBandShapes::addBandPass(points, n, xc, g, qValue, {AM_EqBandShapes::Variant::SCALED, sx, sy});
}

void AM_View_GenericEQ_View::addBandShape(Point* points, int32_t n, int32_t code, float xc, float g, float qValue)
{
    // Both the value curve in drawBand and the meter curve in draw pass through here, so a band
    // has the same shape in both.
    AM_EqViews::addBandShape(*this, points, n, code, xc, g, qValue);
}

// --- Drawing -----------------------------------------------------------------------

void AM_View_GenericEQ_View::draw(AM_Context& context)
{
    if (!configurationsBuilt) {
        buildConfigurations();
    }
    const float x = bounds[0];
    const float y = bounds[1];
    const float w = bounds[2];
    const float h = bounds[3];
    const Rect whole{x, y, w, h};
    context.pushClip();
    context.intersectClipRect(whole);
    AM_ControlFrame::draw(*this, context, whole, 0, COLOUR_BACKGROUND, COLOUR_BORDER);
    // At sx = 1 this gives 101 points, set 2 pixels apart below, so the curve spans 200 pixels. A
    // negative width gives no points.
    const int32_t n = std::clamp(truncated(101.0f * sx), 0, kMaxPoints);
    const bool reallocate = sumPoints.empty() || pointCount != n;
    if (reallocate) {
        sumPoints.assign(static_cast<size_t>(n), Point{});
        // The two extra points sit on the baseline at either end and close the fill polygon in
        // drawBand.
        bandPoints.assign(static_cast<size_t>(n) + 2, Point{});
        pointCount = n;
    }
    // In the edit state the band handles follow HandleSize on every draw. Otherwise they keep the
    // size from the last reallocation.
    if (reallocate || (state & STATE_EDIT)) {
        for (size_t i = 0; i < MAX_BANDS; ++i) {
            handleSizes[i] = {handleSizeProperty, handleSizeProperty};
        }
    }
    const float x0 = x + margin * sx;
    // Modes above 1 measure upward from a line near the bottom, the others from the middle. With h
    // = 101 that is y + 91 or y + 50.
    const float yb = mode > 1 ? y + h - 10.0f : y + (h - 1.0f) * 0.5f;
    if (AM_Colour* valueColour = getColour(COLOUR_VALUE)) {
        for (int32_t i = 0; i < n; ++i) {
            // The sum restarts as a flat line on each draw, because drawBand adds its lifts onto
            // whatever is stored here.
            sumPoints[static_cast<size_t>(i)] = Point{x0 + 2.0f * static_cast<float>(i), yb};
        }
        const int32_t baseline = truncated(yb);
        const auto endX = static_cast<float>(truncated(x0 + 2.0f * static_cast<float>(n)));
        // The selected band is left for last so that its fill and outline lie over the others. The
        // sum does not depend on this order.
        for (int32_t k = 0; k < bandCount; ++k) {
            if (k != selected) {
                drawBand(context, k, x0, baseline, endX);
            }
        }
        if (selected >= 0 && selected < bandCount) {
            drawBand(context, selected, x0, baseline, endX);
        }
        if (AM_Colour* neutral = getColour(COLOUR_NEUTRAL_LINE)) {
            context.setColour(neutral);
            context.drawLine(Point{x0, yb}, Point{x0 + 201.0f * sx, yb}, neutralLineWidth);
        }
        context.setColour(valueColour);
        // Stroked after the bands, since the sum is complete only when each drawBand call has
        // added its part.
        if (n > 0) {
            context.strokePolyline(sumPoints.data(), n, false, meterLineWidth);
        }
    }
    if (AM_Colour* meter = getColour(COLOUR_METER)) {
        context.setColour(meter);
        // In the centred modes the meter's output gain moves the whole line, 2 pixels per unit: a
        // value of 6 raises it by 12.
        const float ym = mode > 1 ? y + h - 10.0f : y + (h - 1.0f) * 0.5f - 2.0f * meterOutputGain;
        for (int32_t i = 0; i < n; ++i) {
            // Reuses the buffer of the value curve, which must therefore be stroked by now.
            sumPoints[static_cast<size_t>(i)] = Point{x0 + 2.0f * static_cast<float>(i), ym};
        }
        for (int32_t k = 0; k < bandCount; ++k) {
            const auto b = static_cast<size_t>(k);
            addBandShape(sumPoints.data(), n, bandType[b], sx * meterFreq[b], 2.0f * meterGain[b], meterQ[b]);
        }
        // The test on i + 1 keeps the loop out of the array when there are no points or just one.
        for (int32_t i = 0; i + 1 < n; ++i) {
            context.drawLine(sumPoints[static_cast<size_t>(i)], sumPoints[static_cast<size_t>(i) + 1], meterLineWidth);
        }
    }
    // Handles come after both curves so that they stay visible on top, and before popClip so that
    // they cannot paint outside the bounds.
    drawHandles(context, x0);
    drawOutputHandle(context);
    context.popClip();
}

// Draws one band and adds its lifts to sumPoints. It relies on draw having sized both buffers for
// pointCount and reset the sum; calling it twice for a band would count that band twice.
void AM_View_GenericEQ_View::drawBand(AM_Context& context, int32_t band, float x0, int32_t baseline, float endX)
{
    const int32_t n = pointCount;
    const auto k = static_cast<size_t>(band);
    const auto ybi = static_cast<float>(baseline);
    Point* b = bandPoints.data();
    b[0] = Point{x0, ybi};
    // endX - 2 is the x of the last curve point, apart from truncation, so the polygon closes
    // straight down to the baseline.
    b[n + 1] = Point{endX - 2.0f, ybi};
    for (int32_t i = 1; i <= n; ++i) {
        // The shape is built around zero, so that y holds the bare lift, negative for a boost.
        b[i].y = 0.0f;
    }
    addBandShape(b + 1, n, bandType[k], sx * freq[k], 2.0f * gain[k], q[k]);
    // Must run before the baseline is added, or the sum would contain one baseline per band. With
    // a baseline of 50 and a lift of 12, y is -12: the sum rises by 12, and the band's own point
    // then lands at 38.
    for (int32_t i = 0; i < n; ++i) {
        sumPoints[static_cast<size_t>(i)].y += b[1 + i].y;
    }
    for (int32_t i = 1; i <= n; ++i) {
        b[i] = Point{x0 + 2.0f * static_cast<float>(i - 1), b[i].y + ybi};
    }
    if (AM_Colour* fill = getColour(COLOUR_FILL + band)) {
        context.setBlendMode(1);
        context.setColour(fill);
        context.fillPolygon(b, n + 2, nullptr);
    }
    AM_Colour* outline = getColour(COLOUR_OUTLINE + band);
    if (!outline) {
        return;
    }
    context.setBlendMode(1);
    if (band == selected) {
        context.setColour(outline);
    } else {
        // The outline's alpha is scaled against its luminance, so dark and
        // light outlines look alike; a black one (no luminance) keeps its
        // alpha times BandOutlineAlpha instead of dividing by zero.
        const float r = outline->getRed();
        const float g = outline->getGreen();
        const float bl = outline->getBlue();
        const float luminance = 0.299f * r + 0.587f * g + 0.114f * bl;
        float alpha = outline->getAlpha() * bandOutlineAlpha;
        // With BandOutlineAlpha at 0.5 and an opaque outline, white keeps 0.5 and a mid grey of
        // 0.5 rises to 1. Pure blue has luminance 0.114 and would reach about 4.4, hence the clamp
        // below.
        if (luminance >= 1.0e-6f) {
            alpha /= luminance;
        }
        context.setColourRGBA(r, g, bl, std::isfinite(alpha) ? std::clamp(alpha, 0.0f, 1.0f) : 0.0f);
    }
    // In this case the selected band's outline runs over the full width, including the flat parts
    // that the search below leaves out.
    if (bandOutlineCompleteEQ && band == selected) {
        if (n > 0) {
            context.strokePolyline(b + 1, n, false, bandOutlineWidth);
        }
        return;
    }
    // The distance from the baseline counts in both directions, so cuts are found as well as
    // boosts.
    const auto off = [&](int32_t i) { return std::fabs(static_cast<double>(b[i].y) - static_cast<double>(ybi)); };
    int32_t first = -1;
    for (int32_t i = 0; i < n + 2; ++i) {
        if (off(i) > 0.3) {
            first = i;
            break;
        }
    }
    // A band that never leaves the baseline, such as a peak with zero gain, gets no outline.
    if (first < 0) {
        return;
    }
    int32_t last = -1;
    // Looks for the end of the first lifted stretch. The closing point b[n + 1] lies on the
    // baseline, so a stretch reaching the right edge ends there.
    for (int32_t i = first + 1; i < n + 2; ++i) {
        if (off(i) < 0.3) {
            last = i;
            break;
        }
    }
    const int32_t count = (last >= 0 ? last : n) - first;
    // With first = 10 and last = 20 the points 11 to 20 are stroked. The second test keeps the run
    // inside the n + 2 points of the buffer.
    if (count > 0 && first + 1 + count <= n + 2) {
        context.strokePolyline(b + first + 1, count, false, bandOutlineWidth);
    }
}

void AM_View_GenericEQ_View::drawHandles(AM_Context& context, float x0)
{
    const float y = bounds[1];
    const float h = bounds[3];
    const float hc = (h - 1.0f) * 0.5f;
    AM_Colour* outline = getColour(COLOUR_HANDLE_OUTLINE);
    AM_Colour* text = getColour(COLOUR_HANDLE_TEXT);
    for (int32_t k = 0; k < bandCount; ++k) {
        const auto b = static_cast<size_t>(k);
        const float hw = handleSizes[b][0];
        const float hh = handleSizes[b][1];
        AM_Colour* handle = getColour(COLOUR_HANDLE + k);
        if (handle) {
            context.setColour(handle);
        } else {
            context.setColourRGBA(1.0f, 1.0f, 1.0f, 1.0f);
        }
        // Two pixels per unit, as in the curves. With both scales at 1 and h = 101, a frequency
        // value of 50 and a gain of 6 put the centre at x0 + 100 and y + 38.
        const Point centre{x0 + 2.0f * freq[b] * sx, y + hc - 2.0f * gain[b] * sy};
        // The radius uses sy alone, so the handle stays round when the view is stretched in one
        // direction.
        context.fillCircle(centre, hw * 0.5f * sy);
        // Without its own colour a handle is a plain white disc, with no outline, highlight or
        // number.
        if (!handle) {
            continue;
        }
        if (outline) {
            if (k == selected) {
                context.setColour(outline);
            } else {
                context.setColourRGBA(outline->getRed(), outline->getGreen(), outline->getBlue(),
                                      outline->getAlpha() * handleInactiveAlpha);
            }
            // For a handle of 10 at scale 1 the ring has radius 4.525 and width 0.05, so it lies
            // inside the disc of radius 5.
            context.strokeCircle(centre, hw * 0.45f * sy + 0.5f * (0.05f * sy), 0.05f * sy);
        }
        if (handleHighlightAlpha != 0.0f) {
            context.setColourRGBA(1.0f, 1.0f, 1.0f, handleHighlightAlpha);
            // The highlight is shifted up and left by its own radius. For a handle of 10 that is a
            // circle of radius 2 whose far edge is about 4.8 from the centre, still within the
            // disc.
            const float o = hw * 0.2f * sy;
            context.fillCircle(Point{centre.x - o, centre.y - o}, o);
        }
        if (!text) {
            continue;
        }
        context.setFont(font);
        context.setFontSize(fontSize);
        context.setColour(text);
        char number[16];
        std::snprintf(number, sizeof number, "%d", k + 1);
        const float boxW = hw * sx * 1.15f;
        const float boxH = hh * sy * 1.15f;
        // The box is centred on the handle horizontally. Vertically the margin terms cancel,
        // leaving y + h / 2 less the gain shift, plus the font offset.
        const Rect box{x0 + 2.0f * freq[b] * sx - boxW / 2.0f,
                       y + margin * sy + (h - 2.0f * margin * sy) * 0.5f - boxH / 2.0f - 2.0f * gain[b] * sy +
                           fontVOffset,
                       boxW, boxH};
        AM_TextLayout::drawTextLine(context, number, box, fontAlignment, fontVAlignment);
    }
}

void AM_View_GenericEQ_View::drawOutputHandle(AM_Context& context)
{
    const float x = bounds[0];
    const float y = bounds[1];
    const float w = bounds[2];
    const float h = bounds[3];
    if (AM_Colour* colour = getColour(COLOUR_GAIN_HANDLE)) {
        context.setColour(colour);
    } else {
        context.setColourRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    }
    // Limits the drawn position to 48 * sy either way from its rest place; the stored gain is not
    // changed.
    const float g = std::clamp(outputGain, -24.0f, 24.0f);
    const float pw = handleSizes[8][0];
    const float ph = handleSizes[8][1];
    const float hc = (h - 1.0f) * 0.5f;
    // Corners in a unit square: the tip points left at half height, and the upright side is on the
    // right.
    static constexpr Point kTriangle[3] = {{0.0f, 0.5f}, {1.0f, 0.0f}, {1.0f, 1.0f}};
    Point points[3];
    for (size_t i = 0; i < 3; ++i) {
        // The square is scaled to the handle and placed with its right side at x + w + margin *
        // sx. A gain of 6 moves all three corners up by 12 * sy.
        points[i] = Point{x + w + margin * sx - pw * sx + kTriangle[i].x * pw * sx,
                          y + margin * sy + hc - ph * sy + kTriangle[i].y * ph * sy - 2.0f * g * sy};
    }
    context.fillPolygon(points, 3, nullptr);
}
