/*
 * Edits eight looping breakpoint envelopes in one plot, one of them current at a time. A value
 * arriving at an envelope port is copied into env and passed through validate, because the
 * geometry, hit tests and drags index points by the record's own counts. A press chooses a drag
 * kind, dragTo sends each move to the handler for that kind, and a changed record goes back out
 * through sendEnvelope. Menu commands take a second path, runCommand to sendCommandResult, which
 * adds an undo step. Drag mode and snaps travel inside the record as packed bits, so switching
 * envelopes must be followed by reloadSettings. The clipboard is shared by the whole process.
 */
#include "AM_View/Controls/Editors/AM_View_MultiStage.h"
#include "AM_View/GuiObject/AM_MenuTag.h"

#include "AM_View/AM_ControlUndo.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/AM_VisibleWalk.h"
#include "AM_View/Controls/AM_ChoiceLists.h"
#include "AM_View/GuiObject/AM_PropertyLines.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "ObjectLibrary/AM_Logger.h"
#include "graphics/AM_Graphic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const int32_t kEnvelopeTypes[] = {AM_View_MultiStage::ENVELOPE_TYPE};
const int32_t kPhaseTypes[] = {AM_ParamTypeMeter};
// Envelopes and phases alternate in blocks of four: ports 0 to 3 and 8 to 11 carry envelopes, 4 to
// 7 and 12 to 15 their phases. A port number is therefore not an envelope number; MSEG5, for
// example, is envelope index 4 on port 8.
const PortDefinition kPorts[] = {
    {0, "MSEG1", 1, kEnvelopeTypes},  {1, "MSEG2", 1, kEnvelopeTypes},  {2, "MSEG3", 1, kEnvelopeTypes},
    {3, "MSEG4", 1, kEnvelopeTypes},  {4, "Phase1", 1, kPhaseTypes},    {5, "Phase2", 1, kPhaseTypes},
    {6, "Phase3", 1, kPhaseTypes},    {7, "Phase4", 1, kPhaseTypes},    {8, "MSEG5", 1, kEnvelopeTypes},
    {9, "MSEG6", 1, kEnvelopeTypes},  {10, "MSEG7", 1, kEnvelopeTypes}, {11, "MSEG8", 1, kEnvelopeTypes},
    {12, "Phase5", 1, kPhaseTypes},   {13, "Phase6", 1, kPhaseTypes},   {14, "Phase7", 1, kPhaseTypes},
    {15, "Phase8", 1, kPhaseTypes},
};
// The constructor passes the row counts 14 and 5 for the two slot tables as plain literals, so a
// row added to either table must be counted there as well.
const char kColourSlots[][32] = {"Background", "Border",     "Dot",      "Line",      "Text",
                                 "SelectDot",  "Grid",       "SelectLoop", "LoopRegion", "ShadeEnv",
                                 "LoopPoint",  "PhaseLine",  "OffLine",  "Fill"};
const char kGraphicSlots[][32] = {"Background", "EnvDrag0", "EnvDrag1", "EnvDrag2", "MultiEnv"};

// Shared by every envelope editor of the process; zero at load.
MultiStageEnvelope envelopeClipboard{};
// A separate flag is needed because a zeroed record is one that validate accepts as it stands, so
// its content cannot tell an empty clipboard from a copied envelope.
bool envelopeClipboardFull = false;

// Right-hand limit of the zoom window in time units: zoomSpan stays within 1 .. 128, and zoomStart
// plus zoomSpan does not pass 128.
constexpr int32_t kMaxTime = 128;

// r + 0.5 truncated toward zero, for the non-negative values of the view
// and the snaps; held to 2^24 so that no conversion overflows.
double halfUp(double r)
{
    // Written as a negated comparison so that NaN also gives 0. Otherwise 2.5 gives 3 and 2.4
    // gives 2.
    if (!(r > 0.0)) {
        return 0.0;
    }
    return std::trunc(std::min(r, 16777216.0) + 0.5);
}

// Held to lo .. hi; NaN becomes `nan`.
float held(float v, float lo, float hi, float nan = 0.0f)
{
    // Tested first because std::clamp hands NaN straight back, its comparisons all being false.
    // The caller chooses the substitute: dragPoint passes the point's old time, so an unusable x
    // leaves the point where it was.
    if (std::isnan(v)) {
        return nan;
    }
    return std::clamp(v, lo, hi);
}

// The menu items that carry a value keep it in the entry's extra word:
// the float's bits, with bit 32 marking that there is one.
constexpr uint64_t kCarriesValue = uint64_t{1} << 32;
// The mark bit is what tells a carried 0.0, whose own bits are all zero, from an entry that
// carries nothing. "Unit snap off" depends on it: its value is 0, and runCommand ignores the word
// unless the mark is set.
uint64_t valueWord(float v)
{
    return kCarriesValue | std::bit_cast<uint32_t>(v);
}

} // namespace

MultiStageEnvelope AM_View_MultiStage::defaultEnvelope()
{
    MultiStageEnvelope record{};
    record.numSegments = 16;
    record.loopStart = 4;
    record.loopEnd = 12;
    for (int32_t i = 0; i < MultiStageEnvelope::MAX_SEGMENTS; ++i) {
        record.points[i] = MultiStagePoint{static_cast<float>(i), 0.0f, 0.0f, -0.3f};
    }
    return record;
}

// Enforces 0 <= loopStart <= loopEnd <= numSegments. The clamps must run in this order, since each
// uses the limit set just before it: 40 segments with loopEnd 35 and loopStart 50 become 32, 32
// and 32. Swapping the last two could leave loopStart above a loopEnd that is lowered afterwards.
void AM_View_MultiStage::validate(MultiStageEnvelope& record)
{
    record.numSegments = std::clamp(record.numSegments, 0, MultiStageEnvelope::MAX_SEGMENTS);
    record.loopEnd = std::clamp(record.loopEnd, 0, record.numSegments);
    record.loopStart = std::clamp(record.loopStart, 0, record.loopEnd);
    float previous = 0.0f;
    for (int32_t i = 0; i < MultiStageEnvelope::MAX_POINTS; ++i) {
        MultiStagePoint& p = record.points[i];
        p.time = held(p.time, 0.0f, MultiStageEnvelope::MAX_TIME);
        // Times in use may not run backwards, because the segment searches take the first point
        // later than a given time. Times 0, 3, 2, 5 become 0, 3, 3, 5. Slots past numSegments are
        // only held to the range and take no part in the order.
        if (i <= record.numSegments) {
            p.time = std::max(p.time, previous);
            previous = p.time;
        }
        p.level = held(p.level, 0.0f, 1.0f);
        p.curveS = held(p.curveS, -1.0f, 1.0f);
        p.curveBend = held(p.curveBend, -1.0f, 1.0f);
    }
}

AM_View_MultiStage::AM_View_MultiStage(AM_ViewManBase* owner, const float rect[4])
    : AM_ViewControl(owner, rect)
{
    nameAfterType();
    setCreator(&create);
    env.fill(defaultEnvelope());
    registerColourGraphicSlots(0, PORT_COUNT, kPorts, 0, nullptr, 14, kColourSlots, 5, kGraphicSlots, true);
}

AM_ViewControl* AM_View_MultiStage::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_View_MultiStage(owner, rect);
}

const MultiStageEnvelope& AM_View_MultiStage::getClipboard()
{
    return envelopeClipboard;
}

bool AM_View_MultiStage::hasClipboard()
{
    return envelopeClipboardFull;
}

void AM_View_MultiStage::clearClipboard()
{
    envelopeClipboard = MultiStageEnvelope{};
    envelopeClipboardFull = false;
}

// The index wraps, so 8 addresses envelope 0. The copy is validated rather than the argument,
// which is const. Nothing is sent to the port here; a caller that wants the parameter to follow
// must see to that itself.
void AM_View_MultiStage::setEnvelope(int32_t e, const MultiStageEnvelope& record)
{
    MultiStageEnvelope& target = env[static_cast<size_t>(e & 7)];
    target = record;
    validate(target);
    reloadSettings();
    invalidate();
}

// The caller's array needs room for at least five rows, and the returned count must match the rows
// filled here. The rows take the addresses of members, so they are tied to this one control.
int32_t AM_View_MultiStage::getPropertyNames(PropertyEntry* out)
{
    using E = PropertyEntry;
    out[0] = makePropertyRow("layerOffset", E::INTEGER, &layerOffset, 0, 28, 0, 1);
    out[1] = makePropertyRow("alpha icon off", E::FLOAT, &alphaIconOff, 0, 100, 100, 1);
    out[2] = makePropertyRow("line width", E::FLOAT, &lineWidth, 1, 10, 1, 0.1f);
    out[3] = makePropertyRow("dot size", E::FLOAT, &dotSize, 3, 10, 5, 0.1f);
    out[4] = makePropertyRow("dot shape", E::INTEGER, &dotShape, 0, 1, 0, 1, DotShapeNames);
    return 5;
}

// --- Messages and ports --------------------------------------------------------

void AM_View_MultiStage::handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data)
{
    if (type == AM_ControlMessage::MODULE_ENABLED && data) {
        const char* module = static_cast<const char*>(data);
        // Accepts exactly "MSEG1" to "MSEG8"; the terminator test rejects longer names such as
        // "MSEG10". The tests run left to right, so the later characters are read only after the
        // first four have matched. "MSEG3" gives envelope index 2.
        if (std::strncmp(module, "MSEG", 4) == 0 && module[4] >= '1' && module[4] <= '8' && module[5] == '\0') {
            const int32_t e = module[4] - '1';
            if (envelopeConnected(e) && moduleActive[static_cast<size_t>(e)] != value) {
                moduleActive[static_cast<size_t>(e)] = value;
                invalidate();
            }
        }
    }
    AM_ViewControl::handleMessage(sender, type, value, data);
}

void AM_View_MultiStage::connectParameter(int32_t port, const ParamDef* p)
{
    const int32_t e = envelopeOfPort(port);
    if (p && e >= 0) {
        // A block of another size is refused before the base connects it, because whole records
        // are exchanged through this port: parameterValueChanged copies the block into env, and
        // sendEnvelope passes the address of a full record.
        if (p->type == ENVELOPE_TYPE && p->maximum != static_cast<float>(RECORD_BYTES)) {
            logMessage("%senvelope editor %s: the envelope block %s holds %f bytes; an envelope takes %d",
                       AM_PropertyLines::positionPrefix(getScriptPosition()).c_str(), name,
                       std::string(p->longNameView()).c_str(), static_cast<double>(p->maximum), RECORD_BYTES);
            return;
        }
        bool lowerConnected = false;
        // Makes the lowest connected envelope current whatever order the ports are connected in:
        // MSEG3 and then MSEG1 selects index 2 and then 0, while MSEG1 and then MSEG3 stays at 0.
        // The loop includes e itself, so this must run before the base call connects the port;
        // afterwards e would count as already connected.
        for (int32_t k = 0; k <= e; ++k) {
            lowerConnected = lowerConnected || envelopeConnected(k);
        }
        if (!lowerConnected) {
            currentEnvelope = e;
        }
    }
    AM_ViewControl::connectParameter(port, p);
}

void AM_View_MultiStage::parameterValueChanged(int32_t port, const void* value)
{
    const int32_t e = envelopeOfPort(port);
    if (e < 0) {
        return;
    }
    AM_ViewControl::parameterValueChanged(port, value);
    MultiStageEnvelope& record = env[static_cast<size_t>(e)];
    // sendEnvelope passes the address of this very record. A value with that address is already in
    // place, and memcpy must not be given overlapping memory.
    if (value == &record) {
        return;
    }
    const ParamDef* p = getPortParameter(port);
    if (!value || !p) {
        std::printf("AM_View_MultiStage::setParameterValue ( int inNumPort, void* inValue ) value NULL\n");
        std::fflush(stdout);
        return;
    }
    // The smaller of the two sizes is copied, so a long block cannot write past the record and a
    // short one replaces only the front of it. What arrives is still unchecked until validate has
    // run below.
    const size_t bytes = std::min(AM_View_Interface::blockBytesOf(*p), sizeof record);
    std::memcpy(&record, value, bytes);
    if (record.numSegments > MultiStageEnvelope::MAX_SEGMENTS) {
        // The lines of the drawing, printed once as the record arrives; the
        // record is held to 32 segments from here on.
        std::printf(e == currentEnvelope ? "oh - env[ %d ].numSegments %d" : "env[ %d ].numSegments %d", e,
                    record.numSegments);
        std::fflush(stdout);
    }
    validate(record);
    reloadSettings();
}

// Unpacks the drag mode from bits 0 to 2, the unit snap from bits 8 to 14 and the value snap from
// bits 16 to 22. 0x180401 gives mode 1, unit snap 4 and value snap 24. Mode numbers 3 to 7 are
// held to 2, the last button.
void AM_View_MultiStage::reloadSettings()
{
    const uint32_t settings = current().editSettings;
    dragMode = static_cast<int32_t>(std::min(settings & 7u, 2u));
    unitSnap = static_cast<float>((settings >> 8) & 0x7Fu);
    valueSnap = static_cast<float>((settings >> 16) & 0x7Fu);
}

// The inverse of reloadSettings. It rebuilds the whole word, so bits outside the three fields are
// cleared. Both snaps must lie within 0 .. 127 to survive the round trip, which is why runCommand
// holds them to that range.
void AM_View_MultiStage::storeSettings()
{
    current().editSettings = static_cast<uint32_t>(dragMode) + static_cast<uint32_t>(unitSnap) * 256u +
                             static_cast<uint32_t>(valueSnap) * 65536u;
}

void AM_View_MultiStage::sendEnvelope()
{
    setPortValue(envelopePort(currentEnvelope), &current());
}

// By now env already holds the edited record, so the undo record has to be made while the
// parameter has yet to receive it; sending first would leave it no old value to find. Without a
// view manager or a connected parameter the envelope is still sent, but without an undo step.
void AM_View_MultiStage::sendCommandResult()
{
    const ParamDef* p = getPortParameter(envelopePort(currentEnvelope));
    if (p && viewMan) {
        viewMan->addUndoRecord(new AM_ViewControl_ParameterUndo(viewMan, "Change Parameter", p, this));
    }
    sendEnvelope();
    if (p && viewMan) {
        viewMan->closeUndoStep();
    }
}

void AM_View_MultiStage::setVisible(bool visibleNow, uint32_t layers, bool withSiblings)
{
    keepVisibleWalkNested(this);
    AM_ViewControl::setVisible(visibleNow, layers, withSiblings);
    // The lowest set bit of the mask is the layer number, and layerOffset shifts it to an
    // envelope: mask 0x40 is layer 6, which with an offset of 4 shows envelope index 2. A hide, or
    // a mask with bit 0 set, counts as layer 0. A result outside the eight, or an unconnected
    // envelope, leaves the current one in place.
    int32_t layer = layers == 0 ? 32 : std::countr_zero(layers);
    if (!visibleNow || (layers & 1u)) {
        layer = 0;
    }
    const int32_t e = layer - layerOffset;
    if (e >= 0 && e < NUM_ENVELOPES && envelopeConnected(e)) {
        currentEnvelope = e;
        reloadSettings();
    }
}

void AM_View_MultiStage::onTimer()
{
    if (!isShown(true) || pointerMode == 0) {
        return;
    }
    const ParamDef* p = getPortParameter(phasePort(currentEnvelope));
    AM_View_Interface* bridge = getBridge();
    if (!p || !bridge) {
        return;
    }
    const float phase = bridge->readMeterValue(p->index);
    // The phase is compared with the one last taken over, not with the previous reading, so a slow
    // drift adds up until it shows. With 0.50 shown, the coarse pointer ignores 0.58 and redraws
    // at 0.61; the fine one moves after 0.02. A phase that is not finite is passed over.
    const float threshold = pointerMode == 1 ? 0.1f : 0.02f;
    if (std::isfinite(phase) && std::fabs(phase - shownPhase) > threshold) {
        shownPhase = phase;
        invalidate();
    }
}

// --- Geometry ------------------------------------------------------------------

Rect AM_View_MultiStage::getPlotArea() const
{
    // Bounds are x, y, width and height. The insets leave 12 pixels above for the loop markers and
    // 16 below for the mode buttons: bounds of 0, 0, 210, 128 give a plot at 5, 12 of 200 x 100.
    // mouseDown tests strips of 10 and 14 pixels, which must stay outside the plot if presses in
    // it are to reach the points.
    return Rect{bounds[0] + 5.0f, bounds[1] + 12.0f, bounds[2] - 10.0f, bounds[3] - 28.0f};
}

namespace {
// A plot narrower or lower than a pixel maps as one pixel.
float atLeastOne(float v)
{
    return v >= 1.0f ? v : 1.0f;
}
} // namespace

// With the plot at x 5, 200 wide, viewStart 4 and viewSpan 8, time 6 lands at 5 + 2 / 8 * 200 =
// 55, and timeAtX(55) gives 6 again. Neither direction is clamped, so callers hold the result
// themselves.
float AM_View_MultiStage::xOfTime(float t) const
{
    const Rect a = getPlotArea();
    return a.x + (t - viewStart) / viewSpan * atLeastOne(a.width);
}

// Levels grow upwards while y grows downwards: in a plot at y 12, 100 high, level 0.25 lies at 87.
// levelAtY must stay the exact inverse, or a grabbed point would jump on the first drag move.
float AM_View_MultiStage::yOfLevel(float v) const
{
    const Rect a = getPlotArea();
    const float h = atLeastOne(a.height);
    return a.y + h - v * h;
}

float AM_View_MultiStage::timeAtX(float x) const
{
    const Rect a = getPlotArea();
    return (x - a.x) / atLeastOne(a.width) * viewSpan + viewStart;
}

float AM_View_MultiStage::levelAtY(float y) const
{
    const Rect a = getPlotArea();
    const float h = atLeastOne(a.height);
    return (h - (y - a.y)) / h;
}

// Derives the view used by the mappings from the zoom the user asked for, rounding to a whole
// number of pixels per time unit. A width of 200 and a zoomSpan of 16 ask for 12.5 pixels; 13 are
// used, so viewSpan becomes about 15.4. It has to run after a change to zoomSpan or zoomStart,
// since xOfTime and timeAtX read only viewSpan and viewStart.
void AM_View_MultiStage::updateEffectiveView()
{
    const Rect a = getPlotArea();
    const double w = atLeastOne(a.width);
    // At least one whole pixel per unit: the divisor is never 0.
    const double pixels = std::max(1.0, halfUp(w / zoomSpan));
    viewSpan = static_cast<float>(w / pixels);
    const double x = std::isfinite(a.x) ? static_cast<double>(a.x) : 0.0;
    viewStart = static_cast<float>(zoomStart + (std::trunc(x) - x) / w * viewSpan);
}

std::array<Point, 4> AM_View_MultiStage::segmentBezier(int32_t segment, int32_t e)
{
    const MultiStageEnvelope& record = env[static_cast<size_t>(e & 7)];
    const int32_t i = std::clamp(segment, 0, MultiStageEnvelope::MAX_SEGMENTS - 1);
    const MultiStagePoint& a = record.points[i];
    const MultiStagePoint& b = record.points[i + 1];
    const Point p0{xOfTime(a.time), yOfLevel(a.level)};
    const Point p3{xOfTime(b.time), yOfLevel(b.level)};
    // Controls at one third and two thirds of the way make the curve a straight line; the curve
    // amounts then pull them away from it.
    Point c1{p0.x + (p3.x - p0.x) / 3.0f, p0.y + (p3.y - p0.y) / 3.0f};
    Point c2{p0.x + 2.0f * (p3.x - p0.x) / 3.0f, p0.y + 2.0f * (p3.y - p0.y) / 3.0f};
    const auto toward = [](Point& c, Point q, float k) {
        c.x += k * (q.x - c.x);
        c.y += k * (q.y - c.y);
    };
    const Point startTimeEndLevel{p0.x, p3.y};
    const Point endTimeStartLevel{p3.x, p0.y};
    const float s = a.curveS;
    const float bend = a.curveBend;
    // Only the amount of larger magnitude shapes the segment. An S pulls the two controls to
    // opposite corners, a bend pulls both to the same one. From (0, 0) to (30, 30) the controls
    // start at (10, 10) and (20, 20); a bend of -0.3 moves them to (7, 16) and (14, 23). With
    // amounts within -1 .. 1 the controls, and so the curve, stay inside the box spanned by the
    // two points.
    if (std::fabs(s) > std::fabs(bend)) {
        const float k = std::fabs(s);
        if (s > 0.0f) {
            toward(c1, startTimeEndLevel, k);
            toward(c2, endTimeStartLevel, k);
        } else {
            toward(c1, endTimeStartLevel, k);
            toward(c2, startTimeEndLevel, k);
        }
    } else {
        const float k = std::fabs(bend);
        const Point corner = bend < 0.0f ? startTimeEndLevel : endTimeStartLevel;
        toward(c1, corner, k);
        toward(c2, corner, k);
    }
    return {p0, c1, c2, p3};
}

// An absent graphic gives an empty rectangle, which pressModeButton skips by its width test. The
// offset uses the width of button k itself, so the buttons sit edge to edge only when the graphics
// are equally wide.
Rect AM_View_MultiStage::modeButtonRect(int32_t k)
{
    AM_Graphic* g = getGraphic(ENV_DRAG0 + k);
    if (!g) {
        return Rect{};
    }
    const float w = g->getWidth();
    const float h = g->getHeight();
    return Rect{bounds[0] + 10.0f + static_cast<float>(k) * w, bounds[1] + bounds[3] - h - 3.0f, w, h};
}

void AM_View_MultiStage::updateModeButtons()
{
    for (int32_t k = 0; k < 3; ++k) {
        modeButtons[static_cast<size_t>(k)] = modeButtonRect(k);
    }
}

// Returns the nearest point in use, or -1. Distances are squared, so the limit of 59 is a reach of
// about 7.7 pixels, and on a tie the lower index wins. A hit also sets grabOffset, the way from
// the pointer to the point's centre, which dragPoint adds back so that the point does not jump to
// the pointer.
int32_t AM_View_MultiStage::hitTestPoint(const float point[2])
{
    const MultiStageEnvelope& record = current();
    int32_t best = -1;
    float bestDistance = 59.0f;
    for (int32_t i = 0; i <= record.numSegments; ++i) {
        const float x = xOfTime(record.points[i].time);
        const float y = yOfLevel(record.points[i].level);
        const float d = (x - point[0]) * (x - point[0]) + (y - point[1]) * (y - point[1]);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
            grabOffset = Point{x - point[0], y - point[1]};
        }
    }
    return best;
}

bool AM_View_MultiStage::curveHit(int32_t segment, const float point[2])
{
    const std::array<Point, 4> c = segmentBezier(segment, currentEnvelope);
    const auto at = [&c](float t) {
        const float u = 1.0f - t;
        const float a = u * u * u;
        const float b = 3.0f * u * u * t;
        const float d = 3.0f * u * t * t;
        const float e = t * t * t;
        return Point{a * c[0].x + b * c[1].x + d * c[2].x + e * c[3].x,
                     a * c[0].y + b * c[1].y + d * c[2].y + e * c[3].y};
    };
    // The curve is tested as the boxes around nine chords. The last four straddle the joints of
    // the first five, so a press near a joint still falls inside the middle of a box. A chord
    // rising less than 5 pixels gets 2.5 more on both sides: one from y 40 to 42 is hit from 37.5
    // to 44.5.
    const float pairs[9][2] = {{0.0f, 0.2f}, {0.2f, 0.4f}, {0.4f, 0.6f}, {0.6f, 0.8f}, {0.8f, 1.0f},
                               {0.1f, 0.3f}, {0.3f, 0.5f}, {0.5f, 0.7f}, {0.7f, 0.9f}};
    for (const auto& pair : pairs) {
        const Point a = at(pair[0]);
        const Point b = at(pair[1]);
        float top = std::min(a.y, b.y);
        float bottom = std::max(a.y, b.y);
        if (bottom - top < 5.0f) {
            top -= 2.5f;
            bottom += 2.5f;
        }
        if (point[0] >= a.x && point[0] <= b.x && point[1] >= top && point[1] <= bottom) {
            return true;
        }
    }
    return false;
}

// --- Pointer -------------------------------------------------------------------

bool AM_View_MultiStage::mouseDown(const float point[2], int32_t modifiers)
{
    // Returns true for the presses that begin a drag and false for those finished at once, such as
    // a menu or an added point. The order of the tests decides what a press means where targets
    // overlap: the buttons and loop strip come first, then points ahead of the curves that end in
    // them, and empty plot last.
    previousPoint = Point{point[0], point[1]};
    lastDragPoint = Point{};
    moved = false;
    MultiStageEnvelope& record = current();
    const int32_t n = record.numSegments;

    updateModeButtons();
    if (point[1] > bounds[1] + bounds[3] - 14.0f && pressModeButton(point)) {
        return false;
    }
    if (point[1] < bounds[1] + 10.0f && pressLoopMarker(point)) {
        return true;
    }
    const int32_t hit = hitTestPoint(point);
    if (hit >= 0) {
        return pressPoint(hit, point, modifiers);
    }
    hitPoint = -1;
    // Tested before pressCurve so that a Control press on a curve inserts a point instead of
    // bending the segment. A full envelope takes no point, and nothing is sent for it.
    if (modifiers & AM_InputModifier::CONTROL) {
        if (n <= MultiStageEnvelope::MAX_SEGMENTS - 1) {
            addPointAt(point);
            sendEnvelope();
        }
        return false;
    }
    if (pressCurve(point, modifiers)) {
        return true;
    }
    selectedSegment = -1;
    if (modifiers & AM_InputModifier::CONTEXT) {
        openBackgroundMenu(point);
        return false;
    }
    dragKind = DRAG_ZOOM;
    accumulatorS = accumulatorBend = 0.0f;
    return true;
}

// A press on one of the drag mode buttons below the plot selects its mode.
bool AM_View_MultiStage::pressModeButton(const float point[2])
{
    for (int32_t k = 0; k < 3; ++k) {
        const Rect& r = modeButtons[static_cast<size_t>(k)];
        if (r.width > 0.0f && point[0] >= r.x && point[0] <= r.x + r.width && point[1] >= r.y &&
            point[1] <= r.y + r.height) {
            // The mode is part of the record, so changing it sends the envelope although no point
            // has moved.
            if (k != dragMode) {
                dragMode = k;
                storeSettings();
                sendEnvelope();
            }
            invalidate();
            return true;
        }
    }
    return false;
}

// A press on the loop strip near a marker starts dragging that marker.
bool AM_View_MultiStage::pressLoopMarker(const float point[2])
{
    const MultiStageEnvelope& record = current();
    const float xs = xOfTime(record.points[record.loopStart].time);
    const float xe = xOfTime(record.points[record.loopEnd].time);
    if (std::fabs(xs - 3.0f - point[0]) < 8.0f) {
        // When both markers sit on one point, this first test catches presses meant for either, so
        // the side decides. With the point at x 100, a press at 103 takes the end marker and one
        // at 98 the start marker. Without this, a collapsed loop could hardly be opened to the
        // right.
        dragKind = record.loopStart == record.loopEnd && point[0] > xs ? DRAG_LOOP_END : DRAG_LOOP_START;
        invalidate();
        return true;
    }
    if (std::fabs(xe + 3.0f - point[0]) < 8.0f) {
        dragKind = DRAG_LOOP_END;
        invalidate();
        return true;
    }
    return false;
}

// A press on point `hit`: its menu, its removal, or a move or level drag.
bool AM_View_MultiStage::pressPoint(int32_t hit, const float point[2], int32_t modifiers)
{
    // Kept while the menu is open, because runPointCommand reads it to learn which point the
    // command is for.
    hitPoint = hit;
    if (modifiers & AM_InputModifier::CONTEXT) {
        openPointMenu(point);
        return false;
    }
    if (modifiers & AM_InputModifier::CONTROL) {
        hitPoint = -1;
        // The last remaining segment cannot be erased. removePoint also leaves point 0 in place,
        // yet a Control press there still starts the erase drag, which removes other points it
        // passes over.
        if (current().numSegments > 1) {
            removePoint(hit);
            sendEnvelope();
            dragKind = DRAG_ERASE;
            return true;
        }
        return false;
    }
    noSnap = (modifiers & AM_InputModifier::SHIFT) ? 1 : 0;
    dragKind = dragMode == 2 ? DRAG_LEVELS : DRAG_MOVE;
    // Super swaps the two kinds of drag: it sets levels in modes 0 and 1, and moves points in mode
    // 2.
    if (modifiers & AM_InputModifier::SUPER) {
        dragKind = dragMode < 2 ? DRAG_LEVELS : DRAG_MOVE;
    }
    invalidate();
    return true;
}

// A press on a segment's curve starts bending it (all of them with SUPER);
// the bend starts from the larger of its two curve amounts.
bool AM_View_MultiStage::pressCurve(const float point[2], int32_t modifiers)
{
    MultiStageEnvelope& record = current();
    const int32_t n = record.numSegments;
    const float t = timeAtX(point[0]);
    if (t < record.points[0].time) {
        return false;
    }
    int32_t segment = -1;
    // The first segment ending later than t is taken, which steps over segments of no length: with
    // times 0, 2, 2, 5 a press at 2 or at 3 finds segment 2. Past the last point nothing is found.
    for (int32_t i = 0; i < n; ++i) {
        if (record.points[i + 1].time > t) {
            segment = i;
            break;
        }
    }
    if (segment < 0 || !curveHit(segment, point)) {
        return false;
    }
    selectedSegment = segment;
    dragKind = DRAG_BEND;
    MultiStagePoint& p = record.points[segment];
    // The weaker amount does not show in the curve, so clearing it changes nothing on screen but
    // lets the drag start from what is visible. On equal amounts the bend is kept, the same choice
    // segmentBezier makes.
    if (std::fabs(p.curveS) > std::fabs(p.curveBend)) {
        accumulatorS = p.curveS;
        accumulatorBend = 0.0f;
        p.curveBend = 0.0f;
    } else {
        accumulatorS = 0.0f;
        accumulatorBend = p.curveBend;
        p.curveS = 0.0f;
    }
    allSegments = (modifiers & AM_InputModifier::SUPER) ? 1 : 0;
    invalidate();
    return true;
}

void AM_View_MultiStage::mouseDrag(const float point[2])
{
    if (point[0] == lastDragPoint.x && point[1] == lastDragPoint.y) {
        return;
    }
    lastDragPoint = Point{point[0], point[1]};
    dragTo(point, true);
}

void AM_View_MultiStage::dragTo(const float point[2], bool send)
{
    // Both differences are previous minus current, so dx is positive for a move to the left and dy
    // for a move up. The handlers that use them advance previousPoint themselves, and dragZoom
    // does so for y only when it has taken a step.
    const float dx = previousPoint.x - point[0];
    const float dy = previousPoint.y - point[1];
    bool changed = false;
    switch (dragKind) {
    case DRAG_MOVE: changed = dragPoint(point); break;
    case DRAG_ZOOM:
        dragZoom(point, dx, dy);
        if (send) {
            invalidate();
        }
        break;
    case DRAG_BEND: changed = dragBend(point, dx, dy); break;
    case DRAG_LEVELS: changed = dragLevel(point); break;
    case DRAG_ERASE: {
        const int32_t hit = hitTestPoint(point);
        if (hit >= 0 && current().numSegments >= 2) {
            removePoint(hit);
            changed = true;
        }
        break;
    }
    case DRAG_LOOP_START:
    case DRAG_LOOP_END: changed = dragLoopMarker(point, dx); break;
    default: break;
    }
    if (changed && send) {
        sendEnvelope();
    }
}

// Moves the held point (and, in mode 1, every point after it), snapped
// unless SHIFT was held at the press, scrolling the view along.
bool AM_View_MultiStage::dragPoint(const float point[2])
{
    MultiStageEnvelope& record = current();
    const int32_t n = record.numSegments;
    const int32_t k = hitPoint;
    if (k < 0 || k > n) {
        return false;
    }
    MultiStagePoint& p = record.points[k];
    float v = held(levelAtY(point[1] + grabOffset.y), 0.0f, 1.0f);
    float u = p.time;
    // Point 0 takes no time from the pointer, only a level. Others cannot pass the point before
    // them, nor the one after them except in mode 1, where the later points move along. With
    // neighbours at 3 and 5 and the pointer at 6, mode 0 gives 5 and mode 1 gives 6.
    if (k > 0) {
        u = held(timeAtX(point[0] + grabOffset.x), record.points[k - 1].time, MultiStageEnvelope::MAX_TIME, p.time);
        u = std::max(u, record.points[k - 1].time);
        if (k == n) {
            u = std::min(u, MultiStageEnvelope::MAX_TIME);
        } else if (dragMode != 1) {
            u = std::min(u, record.points[k + 1].time);
        }
    }
    if (u == p.time && v == p.level) {
        return false;
    }
    // Scrolls just far enough to keep the moving point in view: with viewStart 0 and viewSpan 8, a
    // point dragged to 9 moves viewStart to 1. Only the effective view shifts; zoomStart keeps its
    // value.
    if (u > p.time && u - viewSpan > viewStart) {
        viewStart = u - viewSpan;
    } else if (u < p.time && u < viewStart) {
        viewStart = u;
    }
    // A snap value is the number of steps per unit. Unit snap 4 turns 2.3 into 9.2, then 9, then
    // 2.25; value snap 12 turns level 0.7 into 8 / 12. Zero means no snapping and must not reach
    // the division.
    if (!noSnap) {
        if (unitSnap > 0.0f) {
            u = std::min(MultiStageEnvelope::MAX_TIME, static_cast<float>(halfUp(u * unitSnap) / unitSnap));
        }
        if (valueSnap > 0.0f) {
            v = std::min(1.0f, static_cast<float>(halfUp(v * valueSnap) / valueSnap));
        }
    }
    // The shift is taken after snapping and before any time is written, so the whole tail moves by
    // the same amount and keeps its spacing, except for points that reach MAX_TIME and collect
    // there.
    if (dragMode == 1) {
        const float delta = u - p.time;
        for (int32_t i = k; i <= n; ++i) {
            record.points[i].time = std::min(MultiStageEnvelope::MAX_TIME, record.points[i].time + delta);
        }
    } else {
        p.time = u;
    }
    p.level = v;
    return true;
}

// Vertical motion zooms about the pointer, horizontal motion scrolls.
void AM_View_MultiStage::dragZoom(const float point[2], float dx, float dy)
{
    const Rect a = getPlotArea();
    const float w = atLeastOne(a.width);
    // Four pixels make one step of 0.25 time units, upwards widening the span: a dy of 10 gives
    // 0.5. The remainder is dropped on a step, but with no step previousPoint.y stays, so slow
    // motion adds up. The clamp below trims the step itself, not the span, so that zoomStart is
    // corrected by the amount really applied and the time under the pointer stays put.
    float step = std::trunc(held(dy, -1.0e6f, 1.0e6f) * 0.25f) * 0.25f;
    step = std::clamp(step, 1.0f - zoomSpan, static_cast<float>(kMaxTime) - zoomSpan);
    if (step != 0.0f) {
        zoomSpan += step;
        zoomStart += (a.x - point[0]) * step / w;
        previousPoint.y = point[1];
    }
    zoomStart += held(dx, -1.0e6f, 1.0e6f) * zoomSpan / w;
    zoomStart = held(zoomStart, 0.0f, static_cast<float>(kMaxTime) - zoomSpan);
    previousPoint.x = point[0];
    updateEffectiveView();
}

bool AM_View_MultiStage::dragBend(const float point[2], float dx, float dy)
{
    MultiStageEnvelope& record = current();
    const int32_t n = record.numSegments;
    if (selectedSegment < 0 || selectedSegment >= n) {
        return false;
    }
    // Advanced before the early return, so sideways motion without a vertical part is dropped
    // rather than applied in one leap later.
    previousPoint = Point{point[0], point[1]};
    if (dy == 0.0f) {
        return false;
    }
    // A hundred pixels cover an amount from 0 to 1. The accumulators may run past 1 while the
    // stored amounts are held: from a bend of 0.9, 30 pixels up give 1.2, stored as 1, and the
    // first 20 pixels back down change nothing.
    accumulatorS = held(accumulatorS + dx * 0.01f, -1.0e6f, 1.0e6f);
    accumulatorBend = held(accumulatorBend + dy * 0.01f, -1.0e6f, 1.0e6f);
    const float s = held(accumulatorS, -1.0f, 1.0f);
    const float b = held(accumulatorBend, -1.0f, 1.0f);
    const int32_t first = allSegments ? 0 : selectedSegment;
    const int32_t last = allSegments ? n - 1 : selectedSegment;
    for (int32_t i = first; i <= last; ++i) {
        record.points[i].curveS = s;
        record.points[i].curveBend = b;
    }
    moved = true;
    return true;
}

// Sets the level of the point nearest the pointer's x (the last one within reach).
bool AM_View_MultiStage::dragLevel(const float point[2])
{
    MultiStageEnvelope& record = current();
    int32_t target = -1;
    for (int32_t i = 0; i <= record.numSegments; ++i) {
        // Only the horizontal distance counts, so one sweep across the plot draws the levels of
        // the points it passes, however far above or below the pointer they were.
        if (std::fabs(xOfTime(record.points[i].time) - point[0]) < 6.0f) {
            target = i;
        }
    }
    if (target < 0) {
        return false;
    }
    const float v = held(levelAtY(point[1]), 0.0f, 1.0f);
    if (v == record.points[target].level) {
        return false;
    }
    record.points[target].level = v;
    return true;
}

bool AM_View_MultiStage::dragLoopMarker(const float point[2], float dx)
{
    MultiStageEnvelope& record = current();
    const int32_t n = record.numSegments;
    const float t = timeAtX(point[0]);
    int32_t& marker = dragKind == DRAG_LOOP_START ? record.loopStart : record.loopEnd;
    const int32_t before = marker;
    // Moving left: the lowest index of the range behind whose time lies
    // past the pointer; else the highest one ahead whose time lies before it.
    const int32_t leftFirst = dragKind == DRAG_LOOP_START ? 0 : record.loopStart;
    const int32_t rightLast = dragKind == DRAG_LOOP_START ? record.loopEnd : n;
    if (dx > 0.0f) {
        for (int32_t i = leftFirst; i < marker; ++i) {
            if (record.points[i].time > t) {
                marker = i;
                break;
            }
        }
    } else {
        for (int32_t i = rightLast; i > marker; --i) {
            if (record.points[i].time < t) {
                marker = i;
                break;
            }
        }
    }
    previousPoint = Point{point[0], point[1]};
    if (marker == before) {
        return false;
    }
    invalidate();
    return true;
}

// A press and release on a curve without vertical motion straightens it, or every segment when
// Super was held at the press; moved, set by dragBend, tells the two cases apart. The envelope is
// sent on every release, whatever the drag did.
void AM_View_MultiStage::mouseUp(const float*)
{
    hitPoint = -1;
    MultiStageEnvelope& record = current();
    if (dragKind == DRAG_BEND) {
        if (!moved && selectedSegment >= 0 && selectedSegment < record.numSegments) {
            const int32_t first = allSegments ? 0 : selectedSegment;
            const int32_t last = allSegments ? record.numSegments - 1 : selectedSegment;
            for (int32_t i = first; i <= last; ++i) {
                record.points[i].curveS = 0.0f;
                record.points[i].curveBend = 0.0f;
            }
        }
        selectedSegment = -1;
    }
    sendEnvelope();
    dragKind = DRAG_NONE;
    invalidate();
}

void AM_View_MultiStage::doubleClick(const float*, int32_t)
{
    const MultiStageEnvelope& record = current();
    const float last = record.points[record.numSegments].time;
    // Fits the whole envelope from time 0, rounding up to a full unit and showing at least 4: a
    // last point at 9.3 gives a span of 10.
    zoomSpan = std::clamp(std::max(4.0f, std::ceil(last)), 1.0f, static_cast<float>(kMaxTime));
    zoomStart = 0.0f;
    updateEffectiveView();
    invalidate();
}

void AM_View_MultiStage::mouseWheel(float, int32_t) {}

void AM_View_MultiStage::addPointAt(const float point[2])
{
    MultiStageEnvelope& record = current();
    const int32_t n = record.numSegments;
    if (n >= MultiStageEnvelope::MAX_SEGMENTS) {
        return;
    }
    const float t = held(timeAtX(point[0]), 0.0f, MultiStageEnvelope::MAX_TIME);
    const float v = held(levelAtY(point[1]), 0.0f, 1.0f);
    // Insertion starts at index 1, so point 0 always remains the first. With times 0, 1, 2 a press
    // at 1.4 gives index 2; a time past the last point appends.
    int32_t k = 1;
    if (n >= 1) {
        k = n + 1;
        for (int32_t i = 0; i < n; ++i) {
            if (record.points[i + 1].time > t) {
                k = i + 1;
                break;
            }
        }
    }
    // Runs from the top down so that no point is overwritten before it has been copied. The limit
    // on n above keeps the slot n + 1 inside the array.
    for (int32_t i = n; i >= k; --i) {
        record.points[i + 1] = record.points[i];
    }
    // The new point takes the curve amounts of the segment it splits, so both halves bend alike.
    // The loop markers at or past k then move up by one to stay on the points they marked.
    record.points[k] = MultiStagePoint{t, v, record.points[k - 1].curveS, record.points[k - 1].curveBend};
    if (record.loopStart >= k) {
        ++record.loopStart;
    }
    if (record.loopEnd >= k) {
        ++record.loopEnd;
    }
    ++record.numSegments;
    invalidate();
}

void AM_View_MultiStage::removePoint(int32_t k)
{
    MultiStageEnvelope& record = current();
    const int32_t n = record.numSegments;
    // Refuses point 0 and the last remaining segment, so the index k - 1 exists and at least one
    // segment is left.
    if (k <= 0 || k > n || n <= 1) {
        return;
    }
    const MultiStagePoint removed = record.points[k];
    for (int32_t i = k; i < n; ++i) {
        record.points[i] = record.points[i + 1];
    }
    record.points[n] = removed;
    // The markers are treated differently at k itself: a loop from 4 to 8 becomes 4 to 7 whether
    // point 4 or point 8 goes, the start passing to the next point and the end to the previous
    // one. With both on the removed point 5, the end drops to 4 and the minimum below pulls the
    // start after it.
    if (record.loopStart > k) {
        --record.loopStart;
    }
    if (record.loopEnd >= k) {
        --record.loopEnd;
    }
    record.loopStart = std::min(record.loopStart, record.loopEnd);
    --record.numSegments;
    invalidate();
}

// --- Menus ---------------------------------------------------------------------

void AM_View_MultiStage::openPointMenu(const float point[2])
{
    if (!viewMan) {
        return;
    }
    const MultiStageEnvelope& record = current();
    viewMan->openMenu(this, point, 0);
    if (record.numSegments >= 2 && hitPoint > 0) {
        viewMan->addMenuItem(0, commandId(CMD_REMOVE_POINT), "remove point", 0, 0, nullptr);
    }
    if (hitPoint < record.loopEnd) {
        viewMan->addMenuItem(0, commandId(CMD_LOOP_START), "loop start", 0, 0, nullptr);
    }
    if (hitPoint > record.loopStart) {
        viewMan->addMenuItem(0, commandId(CMD_LOOP_END), "loop end", 0, 0, nullptr);
    }
    viewMan->runMenu(0, 0);
}

void AM_View_MultiStage::openBackgroundMenu(const float point[2])
{
    if (!viewMan) {
        return;
    }
    const MultiStageEnvelope& record = current();
    const auto separator = [this] { viewMan->addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr); };
    // Items of one group share a command number and differ only in the value they carry. The check
    // mark relies on an exact float comparison, which holds because the settings are small whole
    // numbers.
    const auto choices = [this](int32_t number, const char* const* titles, const float* values, int32_t count,
                                float chosen) {
        for (int32_t i = 0; i < count; ++i) {
            const uint32_t flags = AM_MenuTable::CHECKABLE | (values[i] == chosen ? AM_MenuTable::CHECKED : 0u);
            viewMan->addMenuItem(0, commandId(number), titles[i], valueWord(values[i]), flags, nullptr);
        }
    };
    viewMan->openMenu(this, point, 0);
    viewMan->addMenuItem(0, commandId(CMD_COPY), "Copy", 0, 0, nullptr);
    if (envelopeClipboardFull) {
        viewMan->addMenuItem(0, commandId(CMD_PASTE), "Paste", 0, 0, nullptr);
    }
    separator();
    viewMan->addMenuItem(0, commandId(CMD_HALF_SIZE), "Half Size", 0, 0, nullptr);
    // A last time of 64 doubles to 128. Past that the item is withheld, as reshapeEnvelope caps
    // times at MAX_TIME and capped points would lose their spacing.
    if (record.points[record.numSegments].time <= 64.0f) {
        viewMan->addMenuItem(0, commandId(CMD_DOUBLE_SIZE), "Double Size", 0, 0, nullptr);
    }
    viewMan->addMenuItem(0, commandId(CMD_UPSIDE_DOWN), "Upside Down", 0, 0, nullptr);
    separator();
    static const char* const unitTitles[] = {"Unit snap off", "Unit snap 3", "Unit snap 4", "Unit snap 6",
                                             "Unit snap 8"};
    static const float unitValues[] = {0, 3, 4, 6, 8};
    choices(CMD_UNIT_SNAP, unitTitles, unitValues, 5, unitSnap);
    separator();
    static const char* const valueTitles[] = {"Value snap off", "Value snap 12", "Value snap 24",
                                              "Value snap 36",  "Value snap 48", "Value snap 15"};
    static const float valueValues[] = {0, 12, 24, 36, 48, 15};
    choices(CMD_VALUE_SNAP, valueTitles, valueValues, 6, valueSnap);
    separator();
    if (unitSnap != 0.0f || valueSnap != 0.0f) {
        viewMan->addMenuItem(0, commandId(CMD_QUANTISE), "Quantise to Snap", 0, 0, nullptr);
    }
    viewMan->addMenuItem(0, commandId(CMD_UNIT_SPACING), "Unit Spacing", 0, 0, nullptr);
    viewMan->addMenuItem(0, commandId(CMD_EVEN_SPACING), "Even Spacing", 0, 0, nullptr);
    separator();
    static const char* const pointerTitles[] = {"Pointer off", "Pointer coarse", "Pointer fine"};
    static const float pointerValues[] = {0, 1, 2};
    choices(CMD_POINTER, pointerTitles, pointerValues, 3, static_cast<float>(pointerMode));
    separator();
    buildPortLockMenu(0, PORT_COUNT);
    viewMan->runMenu(0, 0);
}

bool AM_View_MultiStage::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index,
                                           const AM_MenuEntry& entry)
{
    if (index == 0) {
        return true;
    }
    const bool own = menuTag == 0 && AM_MenuTag(entry.tag).code() == COMMAND_CODE;
    if (own) {
        runCommand(AM_MenuTag(entry.tag).highBits(), entry);
    }
    // The base sees every command; the own ones count as handled.
    return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry) || own;
}

void AM_View_MultiStage::runCommand(int32_t number, const AM_MenuEntry& entry)
{
    MultiStageEnvelope& record = current();
    const bool carries = (entry.extra & kCarriesValue) != 0;
    const float value = std::bit_cast<float>(static_cast<uint32_t>(entry.extra & 0xFFFFFFFFu));
    // Cases that leave the switch by break have changed the record, settings included, and are
    // sent with an undo step. Copy and the pointer mode return instead, since neither touches the
    // envelope.
    switch (number) {
    case CMD_COPY:
        envelopeClipboard = record;
        envelopeClipboardFull = true;
        return;
    case CMD_PASTE:
        record = envelopeClipboard;
        validate(record);
        // The pasted settings show at once: buttons and snap checks.
        reloadSettings();
        break;
    case CMD_UNIT_SNAP:
    case CMD_VALUE_SNAP:
        // Choosing a snap leaves the points alone; they move only when dragged or quantised. 127
        // is the largest number the seven bits in editSettings can hold.
        if (carries) {
            (number == CMD_UNIT_SNAP ? unitSnap : valueSnap) = held(value, 0.0f, 127.0f);
        }
        storeSettings();
        break;
    case CMD_POINTER:
        if (carries) {
            pointerMode = static_cast<int32_t>(held(value, 0.0f, 2.0f));
        }
        invalidate();
        return;
    case CMD_REMOVE_POINT:
    case CMD_LOOP_START:
    case CMD_LOOP_END:
        if (!runPointCommand(number)) {
            return;
        }
        break;
    default:
        if (!reshapeEnvelope(number)) {
            return;
        }
        break;
    }
    sendCommandResult();
    invalidate();
}

// The commands of the point menu, on the point it was opened over.
bool AM_View_MultiStage::runPointCommand(int32_t number)
{
    MultiStageEnvelope& record = current();
    // The index is used once and cleared, so a later command cannot act on an old point. The range
    // test covers an envelope that has become shorter since the menu was opened.
    const int32_t k = hitPoint;
    hitPoint = -1;
    if (k < 0 || k > record.numSegments) {
        return false;
    }
    if (number == CMD_REMOVE_POINT) {
        removePoint(k);
    } else if (number == CMD_LOOP_START) {
        record.loopStart = std::min(k, record.loopEnd);
    } else {
        record.loopEnd = std::max(k, record.loopStart);
    }
    return true;
}

// The commands that rescale, flip, quantise or respace the whole envelope;
// false for any other command, and for what leaves it as it is.
bool AM_View_MultiStage::reshapeEnvelope(int32_t number)
{
    MultiStageEnvelope& record = current();
    const int32_t n = record.numSegments;
    switch (number) {
    case CMD_HALF_SIZE:
    case CMD_DOUBLE_SIZE: {
        const float factor = number == CMD_HALF_SIZE ? 0.5f : 2.0f;
        for (int32_t i = 0; i <= n; ++i) {
            record.points[i].time = std::min(record.points[i].time * factor, MultiStageEnvelope::MAX_TIME);
        }
        return true;
    }
    case CMD_UPSIDE_DOWN:
        // Level 0.25 becomes 0.75. The curve amounts can stay as they are, because segmentBezier
        // takes its corners from the segment's own end points, so the curves flip along with them.
        for (int32_t i = 0; i <= n; ++i) {
            record.points[i].level = 1.0f - record.points[i].level;
        }
        return true;
    case CMD_QUANTISE:
        // The same rounding is applied to every point in use, so their order in time is kept,
        // though two close points may land on one time: with unit snap 4, both 1.05 and 1.1 become
        // 1.
        for (int32_t i = 0; i <= n; ++i) {
            MultiStagePoint& p = record.points[i];
            if (unitSnap > 0.0f) {
                p.time = held(static_cast<float>(halfUp(p.time * unitSnap) / unitSnap), 0.0f,
                              MultiStageEnvelope::MAX_TIME);
            }
            if (valueSnap > 0.0f) {
                p.level = held(static_cast<float>(halfUp(p.level * valueSnap) / valueSnap), 0.0f, 1.0f);
            }
        }
        return true;
    case CMD_UNIT_SPACING:
        for (int32_t i = 0; i <= n; ++i) {
            record.points[i].time = static_cast<float>(i);
        }
        return true;
    case CMD_EVEN_SPACING: {
        if (n < 2) {
            return false;
        }
        // Read before the loop overwrites the last time. With four segments ending at 10 the
        // points go to 0, 2.5, 5, 7.5 and 10, so the first point always moves to 0 while the last
        // keeps its place up to rounding.
        const float step = record.points[n].time / static_cast<float>(n);
        float t = 0.0f;
        for (int32_t i = 0; i <= n; ++i) {
            record.points[i].time = std::min(t, MultiStageEnvelope::MAX_TIME);
            t += step;
        }
        return true;
    }
    default: return false;
    }
}
