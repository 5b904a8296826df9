// The fixed four-band ("EQView") and six-band ("EQ6_View") EQ views: a
// value curve and a polled meter curve of the fixed-variant band shapes on
// 101 points, skin graphics as handles, the EQ modes of a mode port.

#include "AM_View/Controls/EQ/AM_GenericEQ_View.h"
#include "AM_View/GuiObject/AM_MenuTag.h"

#include "AM_View/AM_ControlFrame.h"
#include "AM_View/AM_ControlUndo.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/AM_Menu.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int32_t kSwitchCode = 5;
// The port tables keep the bare address of these arrays, so they have to live at namespace scope
// for as long as a table is used. Each has one entry, matching numTypes = 1.
const int32_t kFloatTypes[] = {AM_ParamTypeReal};
const int32_t kMeterTypes[] = {AM_ParamTypeMeter};
const int32_t kModeTypes[] = {AM_ParamTypeInteger};

// The constructor passes the count 4 beside this list, so a new slot needs both changed. draw
// picks the entries by the COLOUR_ constants, which makes their order matter as well.
const char kColourSlots[][32] = {"Background", "Border", "Value", "Meter"};
// Position carries meaning: slot 0 is the background, slots 1 to the band count are the band
// handles and the slot after them is the gain handle. draw and mouseDown rely on this when they
// ask for getGraphic(1 + k) and getGraphic(1 + bands).
const char kFourGraphics[][32] = {"EQViewBackground", "EQViewHandle1", "EQViewHandle2",
                                  "EQViewHandle3",    "EQViewHandle4", "EQViewGainHandle"};
const char kSixGraphics[][32] = {"EQ6_ViewBackground", "EQ6_ViewHandle1", "EQ6_ViewHandle2",
                                 "EQ6_ViewHandle3",    "EQ6_ViewHandle4", "EQ6_ViewHandle5",
                                 "EQ6_ViewHandle6",    "EQ6_ViewGainHandle"};

// Ports: freq, gain, Q of each band and the output gain (type 1), the same
// names with " M" (type 3), then "EQ Mode" (type 0).
template <size_t N>
struct FixedPortTable {
    std::array<PortDefinition, N> ports{};
    explicit FixedPortTable(const std::vector<const char*>& names)
    {
        // N has to be twice the number of names plus one for the mode port: 13 names give 27
        // ports, 19 names give 39. With a larger N, the surplus ports would all be named as mode
        // ports.
        const size_t edited = names.size();
        for (size_t i = 0; i < N; ++i) {
            PortDefinition& d = ports[i];
            d.index = static_cast<int32_t>(i);
            d.numTypes = 1;
            if (i < edited) {
                // The text is copied into the definition and cut to the size of the name field, so
                // the list of names may go away after construction.
                std::snprintf(d.name, sizeof d.name, "%s", names[i]);
                d.types = kFloatTypes;
            } else if (i < 2 * edited) {
                std::snprintf(d.name, sizeof d.name, "%s M", names[i - edited]);
                d.types = kMeterTypes;
            } else {
                std::snprintf(d.name, sizeof d.name, "EQ Mode");
                d.types = kModeTypes;
            }
        }
    }
};

// Built on the first call and then kept until the program ends. fourLayout holds a pointer into
// the table, which stays valid for that reason.
const FixedPortTable<27>& fourPorts()
{
    static const FixedPortTable<27> table({"Freq LowShelf", "Freq Mid1", "Freq Mid2", "Freq HiShelf",
                                           "Gain LowShelf", "Gain Mid1", "Gain Mid2", "Gain HiShelf", "S/Q Low",
                                           "Q Mid1", "Q Mid2", "S/Q High", "Output Gain"});
    return table;
}

const FixedPortTable<39>& sixPorts()
{
    static const FixedPortTable<39> table(
        {"Freq LowShelf", "Freq Mid1", "Freq Mid2", "Freq Mid3", "Freq Mid4", "Freq HiShelf", "Gain LowShelf",
         "Gain Mid1", "Gain Mid2", "Gain Mid3", "Gain Mid4", "Gain HiShelf", "S/Q Low", "Q Mid1", "Q Mid2", "Q Mid3",
         "Q Mid4", "S/Q High", "Output Gain"});
    return table;
}

// One process-wide clipboard per class (13 and 19 values).
std::array<float, 13> fourClipboard{};
std::array<float, 19> sixClipboard{};

} // namespace

// What separates the four-band view from the six-band one. The views refer to a Layout instead of
// owning one, so an instance has to outlive them; the two function-local statics below do.
struct AM_View_FixedEQ::Layout {
    const char* typeName;
    int32_t bands;
    const PortDefinition* ports;
    // Counts edited ports, meter ports and the mode port together. modePort takes the last of
    // them, so the mode has to stay at the end of the table.
    int32_t portCount;
    const char (*graphics)[32];
    int32_t graphicCount;
    // Start values on the 0 to 100 frequency scale, shown until a parameter value arrives. The
    // four-band view leaves the last two entries unused.
    std::array<float, 6> freq;
    std::array<float, 6> meterFreq;
    AM_EqBandShapes::Variant::Kind variant;
    // Points at a process-wide array with one float per edited port, shared by the views of one
    // class. The two classes have separate arrays because equal port numbers mean different things
    // in them.
    float* clipboard;
};

namespace {

// The 6 graphics are the background, four band handles and the gain handle, and the 27 has to
// agree with the size of the table from fourPorts.
const AM_View_FixedEQ::Layout& fourLayout()
{
    static const AM_View_FixedEQ::Layout layout{"EQView",
                                                4,
                                                fourPorts().ports.data(),
                                                27,
                                                kFourGraphics,
                                                6,
                                                {20, 40, 60, 80, 0, 0},
                                                {20, 40, 60, 80, 0, 0},
                                                AM_EqBandShapes::Variant::FOUR_BAND,
                                                fourClipboard.data()};
    return layout;
}

// Here the 8 graphics are the background, six band handles and the gain handle. The meter curve
// starts from frequencies of its own, which differ from those of the value curve.
const AM_View_FixedEQ::Layout& sixLayout()
{
    static const AM_View_FixedEQ::Layout layout{"EQ6_View",
                                                6,
                                                sixPorts().ports.data(),
                                                39,
                                                kSixGraphics,
                                                8,
                                                {0, 20, 40, 60, 80, 100},
                                                {20, 40, 60, 80, 20, 40},
                                                AM_EqBandShapes::Variant::SIX_BAND,
                                                sixClipboard.data()};
    return layout;
}

} // namespace

AM_View_FixedEQ::AM_View_FixedEQ(AM_ViewManBase* owner, const float rect[4], const Layout& viewLayout)
    : AM_ViewControl(owner, rect)
    , layout(viewLayout)
{
    // Gives the frequencies their start values; gains and Q values keep what the class declaration
    // gives them. Both arrays are in port order, so index k is the frequency of band k.
    for (int32_t k = 0; k < layout.bands; ++k) {
        values[static_cast<size_t>(k)] = layout.freq[static_cast<size_t>(k)];
        meters[static_cast<size_t>(k)] = layout.meterFreq[static_cast<size_t>(k)];
    }
    nameAfterType();
    registerColourGraphicSlots(0, layout.portCount, layout.ports, 0, nullptr, 4, kColourSlots, layout.graphicCount,
                               layout.graphics, true);
}

const char* AM_View_FixedEQ::getTypeName() const
{
    return layout.typeName;
}

void AM_View_FixedEQ::resetClipboardsForTests()
{
    fourClipboard.fill(0.0f);
    sixClipboard.fill(0.0f);
}

int32_t AM_View_FixedEQ::getBandCount() const
{
    return layout.bands;
}

// Ports lie in blocks of one entry per band: frequencies, then gains, then Q values. With four
// bands, the gain of band 1 is port 4 + 1 = 5, "Gain Mid1".
int32_t AM_View_FixedEQ::gainPort(int32_t band) const
{
    return layout.bands + band;
}

// The third block. In the six-band view band 5 gives 2 * 6 + 5 = 17, "S/Q High".
int32_t AM_View_FixedEQ::qPort(int32_t band) const
{
    return 2 * layout.bands + band;
}

// Follows the three blocks: port 12 with four bands, 18 with six. Adding 1 gives the number of
// edited ports, which other methods use as a loop limit.
int32_t AM_View_FixedEQ::outputPort() const
{
    return 3 * layout.bands;
}

// Maps an edited port to its meter twin. With four bands port 0 belongs to meter port 13, and the
// output gain, port 12, to meter port 25.
int32_t AM_View_FixedEQ::meterPort(int32_t port) const
{
    return port + outputPort() + 1;
}

int32_t AM_View_FixedEQ::modePort() const
{
    return layout.portCount - 1;
}

float AM_View_FixedEQ::getGain(int32_t band) const
{
    return values[static_cast<size_t>(gainPort(band))];
}

float AM_View_FixedEQ::getOutputGain() const
{
    return values[static_cast<size_t>(outputPort())];
}

// Covers the edited ports and returns null for meters, the mode and numbers out of range. The
// pointer leads straight into values, so what it shows follows later changes.
const void* AM_View_FixedEQ::getPortValuePointer(int32_t port)
{
    return port >= 0 && port <= outputPort() ? &values[static_cast<size_t>(port)] : nullptr;
}

// Sorts an incoming value by port number into values, meters or mode. The polling in onTimer comes
// through here too, so the storing rule exists once.
void AM_View_FixedEQ::parameterValueChanged(int32_t port, const void* value)
{
    if (value && port >= 0 && port < layout.portCount) {
        float v = 0.0f;
        // Copies the bytes, so the untyped pointer need not be aligned for a float.
        std::memcpy(&v, value, sizeof v);
        const int32_t edited = outputPort() + 1;
        if (port < edited) {
            values[static_cast<size_t>(port)] = v;
        } else if (port < 2 * edited) {
            meters[static_cast<size_t>(port - edited)] = v;
        } else if (std::isfinite(v)) {
            // The nearest whole number, halves away from zero.
            mode = static_cast<int32_t>(std::clamp(v + std::copysign(0.49999997f, v), -1.0e6f, 1.0e6f));
        }
    }
    // Runs for a null value or an unknown port too, and after the fields are stored, so the base
    // class finds the view already updated.
    AM_ViewControl::parameterValueChanged(port, value);
}

void AM_View_FixedEQ::onTimer()
{
    AM_View_Interface* bridge = getBridge();
    if (!bridge) {
        return;
    }
    const int32_t edited = outputPort() + 1;
    // Walks the meter half of the table, ports 13 to 25 with four bands. A port without a
    // connected parameter is passed over and keeps its last value.
    for (int32_t port = edited; port < 2 * edited; ++port) {
        if (const ParamDef* p = getPortParameter(port)) {
            // The engine is asked by parameter index, while the view stores by port number; the
            // two need not be equal.
            const float v = bridge->readMeterValue(p->index);
            parameterValueChanged(port, &v);
        }
    }
}

// Gives one shape code per band for the current mode, with -1 in the places that have no shape.
// addCurve reads as many entries as there are bands.
std::array<int32_t, 6> AM_View_FixedEQ::bandComposition() const
{
    using namespace AM_EqBandShapes;
    const bool six = layout.bands == 6;
    switch (mode) {
    case 0:
        return six ? std::array<int32_t, 6>{LOW_SHELF, PEAK, PEAK, PEAK, PEAK, HIGH_SHELF}
                   : std::array<int32_t, 6>{LOW_SHELF, PEAK, PEAK, HIGH_SHELF, -1, -1};
    case 1:
        return {PEAK, PEAK, PEAK, PEAK, -1, -1};
    case 2:
        return {LOW_PASS, BAND_PASS, BAND_PASS, HIGH_PASS, -1, -1};
    case 3:
    // Modes 3 and 4 draw the same four band passes.
    case 4:
        return {BAND_PASS, BAND_PASS, BAND_PASS, BAND_PASS, -1, -1};
    // Covers negative and unknown modes, which can arrive because parameterValueChanged does not
    // limit the mode to the listed ones.
    default:
        return {LOW_SHELF, PEAK, PEAK, HIGH_SHELF, -1, -1};
    }
}

// The six shape methods forward to the function of the same kind and differ in nothing else. The
// variant comes from the layout, so one implementation serves both view classes.
void AM_View_FixedEQ::addPeakShape(Point* points, int32_t n, float xc, float g, float q)
{
    AM_EqBandShapes::addPeak(points, n, xc, g, q, {layout.variant, 1.0f, 1.0f});
}

void AM_View_FixedEQ::addLowShelfShape(Point* points, int32_t n, float xc, float g, float q)
{
    AM_EqBandShapes::addLowShelf(points, n, xc, g, q, {layout.variant, 1.0f, 1.0f});
}

void AM_View_FixedEQ::addHighShelfShape(Point* points, int32_t n, float xc, float g, float q)
{
    AM_EqBandShapes::addHighShelf(points, n, xc, g, q, {layout.variant, 1.0f, 1.0f});
}

void AM_View_FixedEQ::addLowPassShape(Point* points, int32_t n, float xc, float g, float q)
{
    AM_EqBandShapes::addLowPass(points, n, xc, g, q, {layout.variant, 1.0f, 1.0f});
}

void AM_View_FixedEQ::addHighPassShape(Point* points, int32_t n, float xc, float g, float q)
{
    AM_EqBandShapes::addHighPass(points, n, xc, g, q, {layout.variant, 1.0f, 1.0f});
}

void AM_View_FixedEQ::addBandPassShape(Point* points, int32_t n, float xc, float g, float q)
{
    AM_EqBandShapes::addBandPass(points, n, xc, g, q, {layout.variant, 1.0f, 1.0f});
}

// The mode's bands from source (freq, gain, q in port order) into points.
void AM_View_FixedEQ::addCurve(Point* points, const float* source, float gainOffset)
{
    // Serves the value curve and the meter curve alike, since values and meters share one port
    // order. The points must already hold a baseline, because the shapes are added to it.
    const std::array<int32_t, 6> codes = bandComposition();
    const int32_t b = layout.bands;
    for (int32_t k = 0; k < b; ++k) {
        const float xc = source[k];
        // Two pixels per dB, the scale the handles use as well: a gain of 6 with offset 0 becomes
        // 12 pixels. The offset is in dB and is added before the scaling.
        const float g = 2.0f * (source[b + k] + gainOffset);
        const float q = source[2 * b + k];
        AM_EqViews::addBandShape(*this, points, POINTS, codes[static_cast<size_t>(k)], xc, g, q);
    }
}

// Pixels by which the gain handle sits above the middle, used by draw and mouseDown alike so that
// the clickable area follows the picture. Up to 24 dB it is 2 pixels per dB, so 24 gives 48. The
// parameter reaches 36, and values past 24 share one fixed place at 56, a visible step beyond the
// scale.
float AM_View_FixedEQ::handleOffset() const
{
    const float og = getOutputGain();
    if (og > 24.0f) {
        return 56.0f;
    }
    if (og < -24.0f) {
        return -56.0f;
    }
    return 2.0f * og;
}

// Paints from back to front: frame, meter curve, value curve, band handles, gain handle. A missing
// colour or graphic drops that one part. The clip pushed at the start has to be popped on the way
// out, so an early return in between would leave it set.
void AM_View_FixedEQ::draw(AM_Context& context)
{
    const float x = bounds[0];
    const float y = bounds[1];
    const float w = bounds[2];
    const float h = bounds[3];
    const Rect whole{x, y, w, h};
    context.pushClip();
    context.intersectClipRect(whole);
    AM_ControlFrame::draw(*this, context, whole, 0, COLOUR_BACKGROUND, COLOUR_BORDER);
    const float middle = y + (h - 1.0f) * 0.5f;
    // Baseline of the filter modes, near the bottom edge, whereas the EQ modes draw around the
    // middle.
    const float passBase = y + h - 10.0f;
    auto strokeCurve = [&](const Point* points) {
        // The limit i + 1 < POINTS keeps the second end of the line inside the array, so 101
        // points give 100 lines.
        for (int32_t i = 0; i + 1 < POINTS; ++i) {
            context.drawLine(points[i], points[i + 1], 1.0f);
        }
    };
    if (AM_Colour* meterColour = getColour(COLOUR_METER)) {
        context.setColour(meterColour);
        const float meterOutput = meters[static_cast<size_t>(outputPort())];
        // In modes 0 and 1 the metered output gain shifts the whole baseline: 3 dB puts it 6
        // pixels higher. In modes 2 to 4 the baseline stays put and the same gain goes into every
        // band through addCurve.
        const float ym = mode > 1 ? passBase : middle - 2.0f * meterOutput;
        std::array<Point, POINTS> points{};
        for (int32_t i = 0; i < POINTS; ++i) {
            // Points are 2 pixels apart, so point i lies in the column of frequency value i. A
            // band at 50 has its handle at margin + 100, exactly where point 50 is.
            points[static_cast<size_t>(i)] = Point{x + margin + 2.0f * static_cast<float>(i), ym};
        }
        addCurve(points.data(), meters.data(), mode >= 2 && mode <= 4 ? meterOutput : 0.0f);
        strokeCurve(points.data());
    }
    if (AM_Colour* valueColour = getColour(COLOUR_VALUE)) {
        context.setColour(valueColour);
        const float yv = mode > 1 ? passBase : middle;
        for (int32_t i = 0; i < POINTS; ++i) {
            valuePoints[static_cast<size_t>(i)] = Point{x + margin + 2.0f * static_cast<float>(i), yv};
        }
        // No output gain goes in here; for the edited values it is shown by the gain handle alone.
        addCurve(valuePoints.data(), values.data(), 0.0f);
        strokeCurve(valuePoints.data());
    }
    for (int32_t k = 0; k < layout.bands; ++k) {
        if (AM_Graphic* handle = getGraphic(1 + k)) {
            const float gw = handle->getWidth();
            const float gh = handle->getHeight();
            // Centred on the band's frequency and gain. The height is measured from the middle in
            // all modes, also when the curve rests on the lower baseline.
            handle->draw(context,
                         Rect{x + margin + 2.0f * values[static_cast<size_t>(k)] - gw / 2.0f,
                              middle - gh / 2.0f - 2.0f * getGain(k), gw, gh},
                         1.0f);
        }
    }
    if (AM_Graphic* gainHandle = getGraphic(1 + layout.bands)) {
        const float gw = gainHandle->getWidth();
        const float gh = gainHandle->getHeight();
        gainHandle->draw(context, Rect{x + w - gw, middle - gh / 2.0f - handleOffset(), gw, gh}, 1.0f);
    }
    context.popClip();
}

// Returns true when the press may go on as a drag and false when it is finished at once, after the
// Control copy or the context menu.
bool AM_View_FixedEQ::mouseDown(const float point[2], int32_t modifiers)
{
    const int32_t edited = outputPort() + 1;
    if (modifiers & AM_InputModifier::CONTROL) {
        // The parameters take over the values last polled from the meters;
        // a port whose meter is not connected keeps its value (the meter
        // field would only hold its start value). The press's record (the
        // control base) makes this one undo step.
        for (int32_t port = 0; port < edited; ++port) {
            if (getPortParameter(meterPort(port))) {
                const float v = meters[static_cast<size_t>(port)];
                setPortValue(port, &v);
            }
        }
        return false;
    }
    // Decided at the press and kept for the whole drag. The context modifier turns a band drag
    // into a Q drag, and on the gain handle it changes nothing.
    qDrag = (modifiers & AM_InputModifier::CONTEXT) != 0;
    const float x = bounds[0];
    const float y = bounds[1];
    const float w = bounds[2];
    const float h = bounds[3];
    auto inside = [&](float left, float top, float gw, float gh) {
        return left <= point[0] && point[0] <= left + gw && top <= point[1] && point[1] <= top + gh;
    };
    // Bands are tested in ascending order and the first hit ends the search, so the lower band
    // number wins where handles overlap.
    for (int32_t k = 0; k < layout.bands; ++k) {
        if (AM_Graphic* handle = getGraphic(1 + k)) {
            const float gw = handle->getWidth();
            const float gh = handle->getHeight();
            if (inside(x + margin + 2.0f * values[static_cast<size_t>(k)] - gw / 2.0f,
                       y + margin + (h - 2.0f * margin) * 0.5f - gh / 2.0f - 2.0f * getGain(k), gw, gh)) {
                selected = k;
                return true;
            }
        }
    }
    if (AM_Graphic* gainHandle = getGraphic(1 + layout.bands)) {
        const float gw = gainHandle->getWidth();
        const float gh = gainHandle->getHeight();
        if (inside(x + w - gw, y + (h - 1.0f) * 0.5f - gh / 2.0f - handleOffset(), gw, gh)) {
            selected = layout.bands;
            return true;
        }
    }
    // Nothing was hit. dragStep ignores the moves that follow as long as selected is negative.
    selected = -1;
    if (modifiers & AM_InputModifier::CONTEXT) {
        showContextMenu(point);
        return false;
    }
    return true;
}

// Works in two ways. The output gain and Q change by the distance moved since the last step, while
// frequency and gain are computed afresh from the pointer position.
void AM_View_FixedEQ::dragStep(const float point[2])
{
    if (selected < 0) {
        return;
    }
    if (selected == layout.bands || qDrag) {
        const float dy = point[1] - pressPoint[1];
        // Without vertical movement nothing is sent, so the final step from mouseUp does not
        // repeat the last value.
        if (dy == 0.0f) {
            return;
        }
        // Moving the reference along makes the next step count its own distance only.
        pressPoint[1] = point[1];
        if (selected == layout.bands) {
            // Half a dB per pixel, upwards positive: 10 pixels up is dy = -10 and adds 5 dB.
            const float v = std::clamp(getOutputGain() - 0.5f * dy, -36.0f, 36.0f);
            setPortValue(outputPort(), &v);
        } else {
            // One unit per pixel on the 0 to 100 scale, so 10 pixels up add 10.
            const float v = std::clamp(values[static_cast<size_t>(qPort(selected))] - dy, 0.0f, 100.0f);
            setPortValue(qPort(selected), &v);
        }
        return;
    }
    // Inverse of the handle placement in draw: 100 pixels right of the margin give 50. Positions
    // beyond the scale stop at 0 or 100.
    const float f = std::clamp((point[0] - (bounds[0] + margin)) * 0.5f, 0.0f, 100.0f);
    setPortValue(selected, &f);
    // The top margin stands for +24 dB and 96 pixels below it for -24, so 48 pixels down is 0 dB.
    const float g = std::clamp(24.0f - (point[1] - (bounds[1] + margin)) * 0.5f, -24.0f, 24.0f);
    setPortValue(gainPort(selected), &g);
}

void AM_View_FixedEQ::mouseDrag(const float point[2])
{
    dragStep(point);
}

void AM_View_FixedEQ::mouseUp(const float point[2])
{
    // The release position still counts, so the step has to come before the selection is dropped.
    dragStep(point);
    selected = -1;
}

// Overridden with an empty body, so turning the wheel changes no value here.
void AM_View_FixedEQ::mouseWheel(float, int32_t) {}

void AM_View_FixedEQ::setPortsAsOneStep(const int32_t* portList, const float* newValues, int32_t count)
{
    AM_EqViews::setPortsAsOneStep(*this, viewMan, portList, newValues, count);
}

// The actions capture this and plain copies, not references to locals, so they do not depend on
// this call's variables.
void AM_View_FixedEQ::showContextMenu(const float point[2])
{
    if (!viewMan) {
        return;
    }
    const int32_t edited = outputPort() + 1;
    AM_Menu::Menu menu(viewMan);
    menu.addAction("Copy", [this, edited] {
        AM_EqViews::assertClipboardThread();
        for (int32_t port = 0; port < edited; ++port) {
            const auto* v = static_cast<const float*>(getPortValuePointer(port));
            layout.clipboard[port] = v ? *v : 0.0f;
        }
    });
    menu.addAction("Paste", [this, edited] {
        AM_EqViews::assertClipboardThread();
        // Sized for the larger class; the four-band view fills and passes the first 13 entries.
        std::array<int32_t, 19> portList{};
        std::array<float, 19> pasted{};
        for (int32_t port = 0; port < edited; ++port) {
            portList[static_cast<size_t>(port)] = port;
            pasted[static_cast<size_t>(port)] = layout.clipboard[port];
        }
        setPortsAsOneStep(portList.data(), pasted.data(), edited);
    });
    menu.addSeparator();
    menu.addAction("Clear", [this, edited] {
        std::array<int32_t, 19> portList{};
        std::array<float, 19> defaults{};
        int32_t count = 0;
        for (int32_t port = 0; port < edited; ++port) {
            const ParamDef* p = getPortParameter(port);
            // Collects the ports that can be reset: connected ones whose parameter type is 0 to 2.
            // count packs them together, so skipped ports leave no gaps. The mode port is outside
            // the loop and survives a Clear.
            if (p && p->type >= 0 && p->type <= 2) {
                portList[static_cast<size_t>(count)] = port;
                defaults[static_cast<size_t>(count)] = p->defaultValue;
                ++count;
            }
        }
        setPortsAsOneStep(portList.data(), defaults.data(), count);
    });
    // Mode entries appear only when the mode port is connected to a parameter.
    if (const ParamDef* p = getPortParameter(modePort())) {
        menu.addSeparator();
        auto addMode = [&](const char* title, int32_t value, bool ticked) {
            AM_Menu::Action* action = menu.addAction(title, [this, value] {
                // A list of one: port and v are locals, which is enough because setPortsAsOneStep
                // reads them during the call.
                const int32_t port = modePort();
                const auto v = static_cast<float>(value);
                setPortsAsOneStep(&port, &v, 1);
            });
            action->flags = AM_MenuTable::CHECKABLE | (ticked ? AM_MenuTable::CHECKED : 0u);
        };
        // The six-band view offers mode 0 and nothing else, as an entry without a tick.
        if (layout.bands == 6) {
            addMode("EQ", 0, false);
        } else {
            const char* titles[] = {"EQ", "Peaks", "Filter LP-BP-BP-HP", "Bandpasses", "Panned BPs"};
            // The fifth title depends on the parameter's range: a maximum of 3 gives four entries,
            // 4 gives five. The position in titles is also the value sent, so the order is fixed.
            const int32_t shown = p->maximum >= 4.0f ? 5 : 4;
            for (int32_t m = 0; m < shown; ++m) {
                addMode(titles[m], m, mode == m);
            }
        }
    }
    viewMan->showMenuAt(point, 0, menu);
}

// Returns true for what needs no further handling: entry 0 and the editor menu entry with the
// switch code. The rest goes to the base class.
bool AM_View_FixedEQ::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index,
                                        const AM_MenuEntry& entry)
{
    if (index == 0) {
        return true;
    }
    if (menuTag == AM_MenuTable::EDITOR_MENU_TAG && AM_MenuTag(entry.tag).code() == kSwitchCode) {
        return true;
    }
    return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
}

// The two concrete classes add just their layout and their factory function; the behaviour is in
// the shared base.
AM_View_EQView::AM_View_EQView(AM_ViewManBase* owner, const float rect[4])
    : AM_View_FixedEQ(owner, rect, fourLayout())
{
    setCreator(&create);
}

AM_ViewControl* AM_View_EQView::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_View_EQView(owner, rect);
}

AM_View_EQ6_View::AM_View_EQ6_View(AM_ViewManBase* owner, const float rect[4])
    : AM_View_FixedEQ(owner, rect, sixLayout())
{
    setCreator(&create);
}

AM_ViewControl* AM_View_EQ6_View::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_View_EQ6_View(owner, rect);
}
