/*
 * Draws and manages the patch cables between an editor's output and input plugs, and keeps their
 * chains and colours in two text parameters. A drop on a plug ends in applyWireUp, which sets the
 * input's source value; selectSource then turns that value into the output plug named "Wire@" plus
 * the value's name. One input, the keeper, holds the registry of plugs by id and writes or
 * restores both texts, so plugs must be registered before chains can be read back. Style, drag
 * flags and the list of live inputs are process-wide and reached through wires().
 */
#include "AM_View/Controls/Wires/AM_View_Wires.h"
#include "AM_View/GuiObject/AM_MenuTag.h"

#include "AM_View/AM_ControlUndo.h"
#include "AM_View/AM_OptionListRegistry.h"
#include "AM_View/AM_View_Interface.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "AudioModulesFrame/AM_CustomParams.h"
#include "ObjectLibrary/AM_Logger.h"
#include "ObjectLibrary/AM_PreferencesText.h"
#include "ObjectLibrary/AM_StringMap.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "graphics/AM_PolylineGeometry.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

namespace {

constexpr int32_t kKindInteger = 0;
constexpr int32_t kKindText = 1540;
// The digits of the plug ids made by idOfHash. Ids are written into the chain and colour texts, so
// changing the order or length of this string would make stored texts name other plugs or none.
constexpr const char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr const char kStyleSection[] = "Wire In";
constexpr const char kWeightKey[] = "WireWeight";
constexpr const char kTransparencyKey[] = "WireTransparency";
// A press on a plugged input released on its own socket in less than this time counts as a click
// and cycles the cable's colour.
constexpr int64_t kColourClickMilliseconds = 250;
// A chain text longer than this is not parsed by restoreCables; the colours are still applied.
constexpr size_t kRestoreTextLimit = 10000;

const int32_t kIntegerKinds[] = {kKindInteger};
const int32_t kTextKinds[] = {kKindText};

// Keeps the pointer to the type list, not a copy of it, so the list must live as long as the
// definition; the lists above are static for that reason. A name too long for its field is cut by
// snprintf.
PortDefinition makePort(int32_t index, const char* name, const int32_t* types)
{
    PortDefinition d;
    d.index = index;
    std::snprintf(d.name, sizeof(d.name), "%s", name);
    d.numTypes = 1;
    d.types = types;
    return d;
}

const PortDefinition kInputPorts[3] = {
    makePort(0, "Wire Param", kIntegerKinds),
    makePort(1, "WireSeqText", kTextKinds),
    makePort(2, "WireColourText", kTextKinds),
};

const char kOutputColourSlots[3][32] = {"Ring", "Inner", "Wire"};
const char kInputColourSlots[4][32] = {"Ring", "Inner", "Outer", "Wire"};
const char kPlugGraphicSlots[1][32] = {"WirePlug"};

// Process-wide state of every editor in the process (main thread only).
struct WireState {
    // Weight and transparency are indices from 0 to 3 into weightNames and transparencyNames, and
    // into the width and alpha tables of cableLook. The starting values match the default texts in
    // preferenceDefinitions.
    int32_t weight = AM_Wires::SLIM;
    int32_t transparency = AM_Wires::SEE_THRU;
    // Each editor counts its own cables' colours, so that what one editor
    // drew never moves the colours another draws.
    std::map<const AM_ViewManBase*, int32_t> colourCounters;
    // The start of the colour sequence given out by takeCreationColour; being a constant, it gives
    // new plugs the same sequence in every process.
    uint32_t creationSeed = 0x7A3F19C5u;
    // The last body colour a cable was drawn with; cableLook falls back on it when it is given no
    // colour.
    float body[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    // While this is set, a changed chain text leads to orphanCheck instead of a restore, because
    // the gesture itself is rewriting the chains. It must stay set until the gesture has stored
    // its texts.
    bool cableDragInProgress = false;
    // Set while a cable is pulled out of an input that has no output. The input's drawAsOverlay
    // and getDrawBounds need it, as such a cable has no output to show that it exists.
    bool unpluggedDrag = false;
    // Set when a shift press on a plugged input has handed the drag to its output plug; mouseDrag
    // and the release then go to the output.
    bool forwardedDrag = false;
    // A value of 0 or more replaces the system clock in clockMilliseconds; -1 means real time.
    int64_t testClock = -1;
    // Every input plug alive, so that a destroyed plug leaves every other's fields.
    std::vector<AM_View_WireIn*> inputs;
    // For each editor, the input that last built its source menu. The output plugs' edit menu
    // takes its list of source names from it.
    std::map<AM_ViewManBase*, AM_View_WireIn*> lastSourceMenu;
};

// The state is built on the first call. In debug builds that first call also fixes the owning
// thread, and a later call from another thread asserts.
WireState& wires()
{
#ifndef NDEBUG
    static const std::thread::id owner = std::this_thread::get_id();
    assert(owner == std::this_thread::get_id() && "the patch cables are main-thread only");
#endif
    static WireState state;
    return state;
}

FixedString32 fixedName(const char* text)
{
    FixedString32 f{};
    std::snprintf(f.text, FixedString32::capacity, "%s", text);
    return f;
}

Point lerp(Point a, Point b, float t)
{
    return Point{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

// Boxes are x, y, width, height. The comparisons include the edges, so a box of zero width or
// height, as a straight upright or level cable segment has, can still touch.
bool boxesTouch(const float a[4], const float b[4])
{
    return a[0] <= b[0] + b[2] && b[0] <= a[0] + a[2] && a[1] <= b[1] + b[3] && b[1] <= a[1] + a[3];
}

Point centreOf(const float* r)
{
    return Point{r[0] + 0.5f * r[2], r[1] + 0.5f * r[3]};
}

// Floors the corner, rounds the size up and adds the margin on each side to leave room for the
// stroke. Without the margin, x from 10.4 to 20.9 gives a corner at 10 and a width of ceil(10.5) =
// 11, so 10 to 21 is covered.
void straightLineBox(Point a, Point b, float out[4])
{
    const float x = std::floor(std::min(a.x, b.x));
    const float y = std::floor(std::min(a.y, b.y));
    out[0] = x - AM_Wires::REDRAW_MARGIN;
    out[1] = y - AM_Wires::REDRAW_MARGIN;
    out[2] = std::ceil(std::fabs(a.x - b.x)) + 2 * AM_Wires::REDRAW_MARGIN;
    out[3] = std::ceil(std::fabs(a.y - b.y)) + 2 * AM_Wires::REDRAW_MARGIN;
}

// The socket drawing both plugs share.
void drawSocket(AM_Context& context, const float* b, AM_Graphic* plug, AM_Colour* ring, AM_Colour* inner)
{
    const Rect r{b[0], b[1], b[2], b[3]};
    // Graphic, ring and inner line are each optional and painted in this order, so a later one
    // lies over an earlier one.
    if (plug) {
        plug->draw(context, r, 1.0f);
    }
    if (ring) {
        context.setColour(ring);
        context.fillRect(r);
    }
    if (inner) {
        context.setColour(inner);
        // The half unit of inset puts the middle of the one-unit line inside the socket, so the
        // whole stroke stays within its bounds.
        context.strokeRect(Rect{b[0] + 0.5f, b[1] + 0.5f, b[2] - 1.0f, b[3] - 1.0f}, 1.0f);
    }
}

AM_ViewControl* controlUnder(AM_ViewManBase* viewMan, const float point[2])
{
    AM_ViewControl* root = viewMan ? viewMan->getFirstTopControl() : nullptr;
    return root ? root->findControlAt(point, false, nullptr) : nullptr;
}

// Returns null when there is no editor, when nothing has the name, or when the object found is not
// a control, which the dynamic_cast sorts out.
AM_ViewControl* findControlNamed(AM_ViewManBase* viewMan, const std::string& name)
{
    AM_ViewControl* root = viewMan ? viewMan->getFirstTopControl() : nullptr;
    return root ? dynamic_cast<AM_ViewControl*>(AM_GuiObject::findChildByName(root, name.c_str())) : nullptr;
}

bool isType(const AM_ViewControl* c, const char* typeName)
{
    return c && std::strcmp(c->getTypeName(), typeName) == 0;
}

// A cable gesture may change the chains and colours the keeper stores:
// its two texts join the gesture's undo step (the pressed control's own
// ports are recorded by its press already).
void recordKeeperTexts(AM_ViewManBase* viewMan, AM_ViewControl* pressed)
{
    if (!viewMan) {
        return;
    }
    // The broadcast lets a plug that owns a text port write itself into the variable. If nobody
    // answers and the pressed control is an input, the keeper it already knows is used.
    AM_View_WireIn* keeper = nullptr;
    pressed->broadcast(0, AM_ControlMessage::FIND_KEEPER, 0, &keeper);
    if (auto* self = dynamic_cast<AM_View_WireIn*>(pressed); !keeper && self) {
        keeper = self->getKeeper();
    }
    if (!keeper || keeper == pressed) {
        return;
    }
    for (const int32_t port : {AM_View_WireIn::PORT_SEQUENCE, AM_View_WireIn::PORT_COLOURS}) {
        if (const ParamDef* p = keeper->getPortParameter(port)) {
            viewMan->addUndoRecord(new AM_ViewControl_ParameterUndo(viewMan, "Change Parameter", p, keeper));
        }
    }
}

// A text port's buffer holds the text cut to leave its terminating zero, and
// zeros after it; an empty buffer (no such port) holds nothing.
void storeText(std::vector<char>& buffer, const char* text)
{
    // The strnlen stops reading at the buffer's size, so a long text is not searched to its end
    // before it is cut.
    copyUtf8Cut(buffer.data(), buffer.size(), std::string_view(text, strnlen(text, buffer.size())));
}

} // namespace

// --- Shared geometry, painter, style and colours --------------------------------

namespace AM_Wires {

// The position of a name is the weight value: 0 thick, 1 slim, 2 line, 3 hair. The empty fifth
// entry ends the list: findName and the style menu would loop up to ten entries and run past the
// array without it.
const std::array<FixedString32, 5>& weightNames()
{
    static const std::array<FixedString32, 5> names = {fixedName("thick"), fixedName("slim"), fixedName("line"),
                                                       fixedName("hair"), FixedString32{}};
    return names;
}

// The position is the transparency value and picks the alpha in cableLook. The empty last entry is
// the terminator here as well.
const std::array<FixedString32, 5>& transparencyNames()
{
    static const std::array<FixedString32, 5> names = {fixedName("solid"), fixedName("see thru"), fixedName("x-ray"),
                                                       fixedName("ghosted"), FixedString32{}};
    return names;
}

// The definitions point into the static name arrays and give 4 as the number of choices, leaving
// out the terminator. A new style name needs this count, the clamps in the setters and the menu
// ranges in handleMenuCommand changed too.
const PreferenceDefinition* preferenceDefinitions()
{
    static const PreferenceDefinition definitions[2] = {
        {fixedName(kStyleSection), fixedName(kWeightKey), fixedName("slim"), 1, 1, 1, weightNames().data(), 4},
        {fixedName(kStyleSection), fixedName(kTransparencyKey), fixedName("see thru"), 1, 1, 1,
         transparencyNames().data(), 4},
    };
    return definitions;
}

const AM_ControlPreferenceKey* preferenceKeys()
{
    static const AM_ControlPreferenceKey keys[2] = {
        {"Wire In", "WireWeight", "slim", 1, AM_ControlPreferenceKey::GLOBAL},
        {"Wire In", "WireTransparency", "see thru", 1, AM_ControlPreferenceKey::GLOBAL},
    };
    return keys;
}

// One point for every ten units of length, held between 16 and MAX_CABLE_POINTS: a length of 505
// gives 50 points, a length of 100 gives 16. The finite and size tests come before the cast
// because converting a float that does not fit an int32_t is undefined.
int32_t cablePointCount(float length)
{
    const float scaled = 0.1f * length;
    const int32_t n = std::isfinite(scaled) && scaled < 1e6f ? static_cast<int32_t>(scaled) : MAX_CABLE_POINTS;
    return std::clamp(n, 16, MAX_CABLE_POINTS);
}

// Fills points, which needs room for MAX_CABLE_POINTS, and returns how many remain after
// simplification. The points run from the upper to the lower end, so points[0] is not necessarily
// the start that was passed in.
int32_t computeCablePoints(Point start, Point end, Point* points)
{
    // The end with the smaller y is the top; equal heights take `end`.
    const Point top = start.y < end.y ? start : end;
    const Point bottom = start.y < end.y ? end : start;
    const float dx = bottom.x - top.x;
    const float dy = bottom.y - top.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    const int32_t n = cablePointCount(length);
    // cablePointCount returns at least 16, so the divisor cannot be zero.
    const float step = 1.0f / static_cast<float>(n - 1);
    // An upright cable is a straight line and needs no curve.
    if (start.x == end.x) {
        for (int32_t i = 0; i < n; ++i) {
            points[i] = lerp(top, bottom, static_cast<float>(i) * step);
        }
    } else {
        // The control point of a quadratic curve, midway in x and at or below the lower end in y,
        // as the length is at least the height; this makes the cable sag. From (0,0) to (30,40)
        // the length is 50 and the control point is (15, min(100, 50)) = (15, 50), so the middle
        // of the curve is at y = 35.
        const Point control{(top.x + bottom.x) / 2.0f, std::min(bottom.y + 60.0f, top.y + length)};
        float t = 0.0f;
        for (int32_t i = 0; i < n; ++i) {
            points[i] = lerp(lerp(top, control, t), lerp(control, bottom, t), t);
            t += step;
        }
    }
    // The simplification works on the same array; entries past the returned count are no longer
    // part of the cable.
    return simplifyPolyline(points, n, 0.5f, 0.2f);
}

// Finds the run of points, both ends included, from the first to the last segment that touches the
// widened rectangle; segments in between belong to it even if they lie outside. Returns false for
// fewer than two points or when nothing touches.
bool findVisibleCableRange(const float rect[4], const Point* points, int32_t count, int32_t& first, int32_t& last)
{
    if (count < 2) {
        return false;
    }
    // Twenty units more on each side, so that a cable whose middle line lies just outside but
    // whose stroke reaches in is still drawn.
    const float widened[4] = {rect[0] - 20.0f, rect[1] - 20.0f, rect[2] + 40.0f, rect[3] + 40.0f};
    first = -1;
    last = -1;
    for (int32_t i = 0; i + 1 < count; ++i) {
        const Point a = points[i];
        const Point b = points[i + 1];
        const float box[4] = {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(a.x - b.x), std::fabs(a.y - b.y)};
        if (boxesTouch(box, widened)) {
            if (first < 0) {
                first = i;
            }
            last = i + 1;
        }
    }
    if (first < 0) {
        return false;
    }
    // One more point is taken at each end where there is one. With ten points and segments 3 to 6
    // touching, the range is first 3 to 7 and then 2 to 8.
    if (first > 0) {
        --first;
    }
    if (last < count - 1) {
        ++last;
    }
    return true;
}

// The box of the points alone, without room for the stroke; invalidateCableBox adds the margin. No
// points give a box of zeros.
void cableBox(const Point* points, int32_t count, float out[4])
{
    if (count <= 0) {
        std::fill(out, out + 4, 0.0f);
        return;
    }
    float minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
    for (int32_t i = 1; i < count; ++i) {
        minX = std::min(minX, points[i].x);
        maxX = std::max(maxX, points[i].x);
        minY = std::min(minY, points[i].y);
        maxY = std::max(maxY, points[i].y);
    }
    out[0] = std::floor(minX);
    out[1] = std::floor(minY);
    out[2] = std::ceil(maxX - minX);
    out[3] = std::ceil(maxY - minY);
}

// Marks the area of the points as they are now. To move a cable, call it before the points change,
// which clears the old curve, and again afterwards, which shows the new one.
void invalidateCableBox(AM_ViewManBase* viewMan, const Point* points, int32_t count)
{
    if (!viewMan || count <= 0) {
        return;
    }
    float box[4];
    cableBox(points, count, box);
    const float widened[4] = {box[0] - REDRAW_MARGIN, box[1] - REDRAW_MARGIN, box[2] + 2 * REDRAW_MARGIN,
                              box[3] + 2 * REDRAW_MARGIN};
    viewMan->invalidateRect(widened);
}

// A cable's width, body and edge colours and fibre width from the wire
// state (its body colour taken from colour when one is given).
struct CableLook {
    float width = 1.0f;
    float body[4] = {};
    float edge[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float fibreWidth = 2.0f;
};

// Has a side effect: a given colour is also kept in the wire state, and the next call without a
// colour uses it.
CableLook cableLook(const AM_Colour* colour)
{
    WireState& s = wires();
    static const float kWidths[4] = {9.0f, 7.0f, 3.0f, 1.0f};
    CableLook look;
    // Indexed by weight. For the two thick styles the width is also the number of fibres, so it
    // should stay a whole number.
    look.width = kWidths[std::clamp(s.weight, 0, 3)];
    if (colour) {
        s.body[0] = colour->getRed();
        s.body[1] = colour->getGreen();
        s.body[2] = colour->getBlue();
        s.body[3] = colour->getAlpha();
    }
    std::copy(s.body, s.body + 4, look.body);
    static const float kAlphas[4] = {1.0f, 0.5f, 0.35f, 0.2f};
    // Solid keeps the colour's own alpha, while the other three styles replace it. Fibres lie one
    // unit apart, so strokes of width 2 overlap and leave no gaps; at partial alpha the overlaps
    // would show as darker lines, so the width goes down to 1.
    if (s.transparency >= SEE_THRU && s.transparency <= GHOSTED) {
        look.body[3] = kAlphas[s.transparency];
        look.edge[3] = kAlphas[s.transparency];
        look.fibreWidth = 1.0f;
    }
    return look;
}

// Point i of the polyline, extended by a mirrored step before the first and after the last.
Point cablePointAt(const Point* points, int32_t count, int32_t i)
{
    // Needs at least two points. With x values 10 and 14 at the start, the point before the first
    // is at 2 * 10 - 14 = 6, so the end of a cable gets a direction like any other point.
    if (i < 0) {
        return Point{2 * points[0].x - points[1].x, 2 * points[0].y - points[1].y};
    }
    if (i >= count) {
        return Point{2 * points[count - 1].x - points[count - 2].x, 2 * points[count - 1].y - points[count - 2].y};
    }
    return points[i];
}

// The two edges of the cable at point i, half a width h either side across its direction.
void cableEdges(const Point* points, int32_t count, int32_t i, float h, Point& e1, Point& e2)
{
    // The direction at a point is taken from its two neighbours, which turns the edges evenly
    // through a bend. If both neighbours coincide there is no direction, and both edges fall on
    // the point itself instead of dividing by zero.
    const Point a = cablePointAt(points, count, i - 1);
    const Point b = cablePointAt(points, count, i + 1);
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float len = std::sqrt(dx * dx + dy * dy);
    const Point u = len > 0.0f ? Point{dy / len, -dx / len} : Point{0.0f, 0.0f};
    e1 = Point{points[i].x + h * u.x, points[i].y + h * u.y};
    e2 = Point{points[i].x - h * u.x, points[i].y - h * u.y};
}

// Sets the colour of fibre k (body in the middle, edge at the sides); returns
// its place across the cable, 0 to 1.
float setFibreColour(AM_Context& context, const CableLook& look, int32_t k)
{
    // The half step puts each fibre in the middle of its strip. With width 7, fibre 3 has t = 0.5
    // and m = 0, the pure body colour; fibre 0 has t of about 0.07 and m of about 0.86, close to
    // the edge colour.
    const float t = (static_cast<float>(k) + 0.5f) / look.width;
    const float m = std::fabs(2.0f * t - 1.0f);
    const float* body = look.body;
    const float* edge = look.edge;
    context.setColourRGBA(body[0] + (edge[0] - body[0]) * m, body[1] + (edge[1] - body[1]) * m,
                          body[2] + (edge[2] - body[2]) * m, body[3] + (edge[3] - body[3]) * m);
    return t;
}

// A thick cable as fibres along it, with round caps at its visible ends.
void drawCableFibres(AM_Context& context, const Point* points, int32_t count, int32_t first, int32_t last,
                     const CableLook& look)
{
    const int32_t fibres = static_cast<int32_t>(look.width);
    const float h = look.width / 2.0f;
    const auto caps = [&](Point centre) {
        for (int32_t k = 0; k < fibres; ++k) {
            const float t = setFibreColour(context, look, k);
            context.strokeCircle(centre, h * t, look.fibreWidth);
        }
    };
    // A cap is drawn only where the visible range reaches a real end of the cable; at a range cut
    // off by the dirty rectangle it would appear in the middle of the cable. Caps come first, so
    // the fibres lie over them.
    if (first == 0) {
        caps(points[0]);
    }
    if (last == count - 1) {
        caps(points[count - 1]);
    }
    Point a1, a2;
    cableEdges(points, count, first, h, a1, a2);
    // The edges at the end of one segment become the start of the next, so neighbouring segments
    // meet exactly at a bend and each point's edges are worked out once.
    for (int32_t i = first; i < last; ++i) {
        Point b1, b2;
        cableEdges(points, count, i + 1, h, b1, b2);
        for (int32_t k = 0; k < fibres; ++k) {
            const float t = setFibreColour(context, look, k);
            context.drawLine(lerp(a2, a1, t), lerp(b2, b1, t), look.fibreWidth);
        }
        a1 = b1;
        a2 = b2;
    }
}

void drawCable(const float dirty[4], AM_Context& context, const Point* points, int32_t count, const AM_Colour* colour)
{
    const WireState& s = wires();
    int32_t first = 0;
    int32_t last = 0;
    if (!findVisibleCableRange(dirty, points, count, first, last)) {
        return;
    }
    // A short visible run is widened to the whole cable.
    if (last - first <= 4) {
        first = 0;
        last = count - 1;
    }
    CableLook look = cableLook(colour);
    // The two thin styles stroke the whole polyline in one call and do not use the range beyond
    // the visibility test above.
    if (s.weight == LINE || s.weight == HAIR) {
        float* body = look.body;
        if (s.weight == HAIR) {
            // The root raises a partial alpha, so that a one-unit line stays visible: 0.5 becomes
            // about 0.71. The max keeps a negative alpha away from the root.
            body[3] = std::sqrt(std::max(0.0f, body[3]));
        }
        context.setColourRGBA(body[0], body[1], body[2], body[3]);
        context.strokePolyline(points, count, false, look.width);
        return;
    }
    drawCableFibres(context, points, count, first, last, look);
}

// Brings an index into 0 to 5. The remainder in C++ keeps the sign, so -1 gives -1 and then 5; 7
// gives 1. The wide parameter takes a strtol result without cutting it first.
int32_t normaliseColourIndex(int64_t index)
{
    const int64_t m = index % 6;
    return static_cast<int32_t>(m < 0 ? m + 6 : m);
}

// A new editor's counter starts at 0, so the first colour handed out is index 1. The addition is
// done unsigned because signed overflow is undefined; a counter that has wrapped to a negative
// value is put right by normaliseColourIndex.
int32_t takeNextCableColour(const AM_ViewManBase* editor)
{
    int32_t& counter = wires().colourCounters[editor];
    counter = static_cast<int32_t>(static_cast<uint32_t>(counter) + 1u);
    return normaliseColourIndex(counter);
}

// Colour names count from 1: index 0 is "WireC1" and index 5 is "WireC6".
std::string cableColourName(int32_t index)
{
    return "WireC" + std::to_string(normaliseColourIndex(index) + 1);
}

AM_Colour* findCableColour(AM_ViewManBase* viewMan, int32_t index)
{
    return viewMan ? viewMan->findColour(cableColourName(index).c_str()) : nullptr;
}

int32_t getWeight() { return wires().weight; }
int32_t getTransparency() { return wires().transparency; }
void setWeight(int32_t index) { wires().weight = std::clamp(index, 0, 3); }
void setTransparency(int32_t index) { wires().transparency = std::clamp(index, 0, 3); }

// Returns the position of an exactly matching name, or -1 for null or an unknown one. The list
// must end with an empty entry if it holds fewer than ten.
int32_t findName(const FixedString32* names, const char* value)
{
    if (!value) {
        return -1;
    }
    for (int32_t i = 0; i < 10 && !names[i].empty(); ++i) {
        if (names[i].view() == value) {
            return i;
        }
    }
    return -1;
}

// A missing or unknown preference leaves the current style alone. The style belongs to the
// process, so the preferences read by one editor also change how the others draw.
void readLineStylePreferences(AM_ViewManBase* viewMan)
{
    if (!viewMan) {
        return;
    }
    const int32_t weight = findName(weightNames().data(), viewMan->findPreference(kStyleSection, kWeightKey, 1));
    if (weight >= 0) {
        setWeight(weight);
    }
    const int32_t transparency =
        findName(transparencyNames().data(), viewMan->findPreference(kStyleSection, kTransparencyKey, 1));
    if (transparency >= 0) {
        setTransparency(transparency);
    }
}

// The list of inputs and the last source menus are left as they are, since they refer to plugs
// that may still be alive.
void resetForTests(uint32_t seed)
{
    WireState& s = wires();
    s.weight = SLIM;
    s.transparency = SEE_THRU;
    s.colourCounters.clear();
    s.creationSeed = seed;
    s.body[0] = s.body[1] = s.body[2] = 0.5f;
    s.body[3] = 1.0f;
    s.cableDragInProgress = s.unpluggedDrag = s.forwardedDrag = false;
    s.testClock = -1;
}

void setTestClock(int64_t milliseconds) { wires().testClock = milliseconds; }

int64_t clockMilliseconds()
{
    const WireState& s = wires();
    if (s.testClock >= 0) {
        return s.testClock;
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int32_t takeCreationColour()
{
    WireState& s = wires();
    // After the division the seed is at most 2 to the power of 28, so the cast cannot turn
    // negative and the result is 0 to 5. A seed of 100 becomes 100 / 16 + 1 = 7 and gives colour
    // 1.
    s.creationSeed = s.creationSeed / 16u + 1u;
    return static_cast<int32_t>(s.creationSeed) % 6;
}

} // namespace AM_Wires

// --- Output plug ------------------------------------------------------------------

AM_ViewControl* AM_View_WireOut::create(AM_ViewManBase* viewMan, const float rect[4])
{
    return new AM_View_WireOut(viewMan, rect);
}

AM_View_WireOut::AM_View_WireOut(AM_ViewManBase* owner, const float rect[4]) : AM_ViewControl(owner, rect)
{
    nameAfterType();
    setCreator(&AM_View_WireOut::create);
    registerColourGraphicSlots(0, 0, nullptr, 0, nullptr, 3, kOutputColourSlots, 1, kPlugGraphicSlots, false);
}

// Inputs hold plain pointers to their output, so each one plugged in here must be cleared, or its
// next draw would use a destroyed object. Its points go too, which stops the old curve from being
// drawn; its source value is not changed.
AM_View_WireOut::~AM_View_WireOut()
{
    if (viewMan) {
        viewMan->removeOverlayPane(this);
    }
    for (AM_View_WireIn* in : wires().inputs) {
        if (in->output == this) {
            in->output = nullptr;
            in->pointCount = 0;
        }
    }
}

void AM_View_WireOut::handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data)
{
    // The object's own messages and the base's forgetting of a gone control;
    // nothing else concerns an output plug.
    if (type == 0 || type == AM_ControlMessage::ANSWER_REQUEST || type == AM_ControlMessage::FORGET_CONTROL) {
        AM_ViewControl::handleMessage(sender, type, value, data);
    }
}

// Renames the plug after its new module, keeping the first five characters of the prototype's
// name: prototype "Wire@LFO" and module "Env" give "Wire@Env". Inputs look for their output by
// this name, so the prefix must survive.
void AM_View_WireOut::reassignPort(int32_t module, bool withSiblings)
{
    AM_ViewControl::reassignPort(module, withSiblings);
    AM_ViewControl* proto = getPrototype();
    AM_View_Interface* bridge = getBridge();
    if (!proto || !bridge) {
        return;
    }
    const AM_ModuleDirectoryEntry* entry = bridge->getModuleEntry(module);
    if (!entry) {
        return;
    }
    // The module name is copied into a buffer one byte longer, because the field need not end with
    // a zero when it is full.
    char moduleName[sizeof(entry->longName) + 1] = {};
    std::memcpy(moduleName, entry->longName, sizeof(entry->longName));
    char newName[64];
    std::snprintf(newName, sizeof(newName), "%.5s%s", proto->getName(), moduleName);
    // Cuts the name to 31 characters.
    newName[31] = '\0';
    setName(newName);
    setCaption(moduleName);
}

void AM_View_WireOut::doubleClick(const float*, int32_t) {}

// Returns a pointer to this plug's own array, which the next call overwrites.
float* AM_View_WireOut::getDrawBounds()
{
    if (pointCount > 0) {
        AM_Wires::cableBox(points.data(), pointCount, drawBounds);
        return drawBounds;
    }
    return bounds;
}

void AM_View_WireOut::draw(AM_Context& context)
{
    drawSocket(context, bounds, getGraphic(0), getColour(SLOT_RING), getColour(SLOT_INNER));
}

void AM_View_WireOut::drawAsOverlay(AM_Context& context, const float dirty[4])
{
    AM_Colour* wire = getColour(SLOT_WIRE);
    if (wire) {
        context.setColour(wire);
    }
    if (!replugMode && pointCount > 0) {
        AM_Wires::drawCable(dirty, context, points.data(), pointCount, wire);
    } else {
        context.drawLine(dragStart, dragEnd, 5.0f);
    }
}

void AM_View_WireOut::setWireColour(AM_Colour* colour)
{
    setColourSlot(colour, SLOT_WIRE);
}

AM_Colour* AM_View_WireOut::getWireColour() const
{
    return getColour(SLOT_WIRE);
}

// With recompute false it only marks the present curve for redrawing, which a drag does before it
// moves the end.
void AM_View_WireOut::updateCable(bool recompute)
{
    if (recompute) {
        pointCount = AM_Wires::computeCablePoints(dragStart, dragEnd, points.data());
    }
    AM_Wires::invalidateCableBox(viewMan, points.data(), pointCount);
}

void AM_View_WireOut::invalidateStraightLine()
{
    if (viewMan) {
        float box[4];
        straightLineBox(dragStart, dragEnd, box);
        viewMan->invalidateRect(box);
    }
}

bool AM_View_WireOut::mouseDown(const float point[2], int32_t modifiers)
{
    wires().cableDragInProgress = true;
    // A press handed on by an input plug comes as a direct call, and that input has already
    // recorded the keeper's texts.
    if (pressActive) {
        recordKeeperTexts(viewMan, this);
    }
    dragStart = centreOf(bounds);
    dragEnd = Point{point[0], point[1]};
    // A context press moves all cables of this output to another one, shown as a straight line; a
    // normal press pulls out one new cable and takes a new colour for it.
    if (modifiers & AM_InputModifier::CONTEXT) {
        replugMode = true;
    } else {
        replugMode = false;
        colourIndex = AM_Wires::takeNextCableColour(viewMan);
        if (AM_Colour* c = AM_Wires::findCableColour(viewMan, colourIndex)) {
            setWireColour(c);
        }
        updateCable(true);
        invalidate();
    }
    if (viewMan) {
        viewMan->addOverlayPane(this, true, 0);
    }
    return true;
}

void AM_View_WireOut::mouseDrag(const float point[2])
{
    if (replugMode) {
        // The old line is marked before dragEnd moves and the new one after it; in the other order
        // the old line would stay on the screen.
        invalidateStraightLine();
        dragEnd = Point{point[0], point[1]};
        updateCable(true);
        invalidateStraightLine();
    } else {
        updateCable(false);
        dragEnd = Point{point[0], point[1]};
        updateCable(true);
    }
}

void AM_View_WireOut::mouseUp(const float point[2])
{
    AM_ViewControl* target = controlUnder(viewMan, point);
    if (replugMode) {
        invalidateStraightLine();
        // Each input plugged into this output reacts to the broadcast: a name moves it to that
        // output, null pulls it out. The receivers read the name as const text, so the const_cast
        // does not lead to a write.
        if (isType(target, "Wire Out")) {
            broadcast(0, AM_ControlMessage::OUTPUT_REPLUGGED, 0, const_cast<char*>(target->getName()));
        } else {
            broadcast(0, AM_ControlMessage::OUTPUT_REPLUGGED, 0, nullptr);
        }
    } else {
        updateCable(true);
        if (isType(target, "Wire In")) {
            char index[16];
            std::snprintf(index, sizeof(index), "%d", colourIndex);
            // The drop is passed on as two text properties, the same ones
            // AM_View_WireIn::readLayoutProperty handles: first the output's name, which plugs the
            // input in, then the colour of the dragged cable.
            target->readLayoutProperty("WireUp!", 0, getName());
            target->readLayoutProperty("WireColor", 0, index);
        }
    }
    // The flag falls after the drop, because texts written by the drop have to be treated as part
    // of the gesture.
    wires().cableDragInProgress = false;
    if (viewMan) {
        viewMan->removeOverlayPane(this);
    }
    replugMode = false;
}

// With show true it opens and runs a menu of its own; with show false it adds its items to a menu
// that is already open and returns 1.
int32_t AM_View_WireOut::buildEditMenu(const float point[2], bool show)
{
    if (!viewMan) {
        return 0;
    }
    if (show) {
        viewMan->openMenu(this, point, AM_MenuTable::EDITOR_MENU_TAG);
        viewMan->addMenuItem(0, 0, getName(), 0, 0, nullptr);
    }
    AM_ViewControl::buildEditMenu(point, false);
    viewMan->addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
    AM_View_WireIn* last = AM_View_WireIn::lastSourceMenuPlug(viewMan);
    // Offers to turn this plug into the output of any source that has none yet. The names come
    // from the input that last opened its source menu, so nothing is offered before that, or when
    // that input uses an option list.
    if (last && last->getPortParameter(AM_View_WireIn::PORT_SOURCE) && last->hasValueNames &&
        !last->sourceMenuList) {
        for (int32_t k = 0; k <= last->maximum - last->minimum; ++k) {
            const std::string& name = last->valueName(k);
            if (!findControlNamed(viewMan, "Wire@" + name)) {
                viewMan->addMenuItem(0, MENU_CREATE_PLUG, name.c_str(), 0, AM_MenuTable::OWNED_TITLE, nullptr);
            }
        }
    }
    return show ? viewMan->runMenu(0, AM_MenuTable::EDITOR_MENU_TAG) : 1;
}

bool AM_View_WireOut::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index,
                                        const AM_MenuEntry& entry)
{
    // The chosen title is the bare source name; with the prefix in front it becomes the name
    // selectSource searches for.
    if (index != 0 && menuTag == AM_MenuTable::EDITOR_MENU_TAG && entry.tag == MENU_CREATE_PLUG && entry.title) {
        setName(("Wire@" + std::string(entry.title)).c_str());
        return true;
    }
    return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
}

// --- Input plug ---------------------------------------------------------------------

AM_ViewControl* AM_View_WireIn::create(AM_ViewManBase* viewMan, const float rect[4])
{
    return new AM_View_WireIn(viewMan, rect);
}

// Sets a provisional colour, which viewInitialised later replaces, and enters the plug in the
// process-wide list. The destructor must take it out again, since output plugs and other inputs
// walk that list.
AM_View_WireIn::AM_View_WireIn(AM_ViewManBase* owner, const float rect[4]) : AM_ViewControl(owner, rect)
{
    nameAfterType();
    setCreator(&AM_View_WireIn::create);
    registerColourGraphicSlots(0, 3, kInputPorts, 0, nullptr, 4, kInputColourSlots, 1, kPlugGraphicSlots, false);
    colourIndex = AM_Wires::takeCreationColour();
    if (colourIndex >= 0) {
        if (AM_Colour* c = AM_Wires::findCableColour(viewMan, colourIndex)) {
            setWireColour(c);
        }
    }
    colourIndex = AM_Wires::normaliseColourIndex(colourIndex);
    wires().inputs.push_back(this);
}

// Clears every place that may point here: the overlay, the list of inputs, the last source menus,
// and the links, keeper fields and registries of the remaining inputs.
AM_View_WireIn::~AM_View_WireIn()
{
    if (viewMan) {
        viewMan->removeOverlayPane(this);
    }
    WireState& s = wires();
    s.inputs.erase(std::remove(s.inputs.begin(), s.inputs.end(), this), s.inputs.end());
    for (auto it = s.lastSourceMenu.begin(); it != s.lastSourceMenu.end();) {
        it = it->second == this ? s.lastSourceMenu.erase(it) : std::next(it);
    }
    bool editorHasInputs = false;
    for (AM_View_WireIn* other : s.inputs) {
        other->forgetPlug(this);
        editorHasInputs = editorHasInputs || other->viewMan == viewMan;
    }
    if (!editorHasInputs) {
        // The editor is going: one opened later at its address counts afresh.
        s.colourCounters.erase(viewMan);
    }
}

void AM_View_WireIn::forgetPlug(AM_View_WireIn* gone)
{
    if (link == gone) {
        link = nullptr;
    }
    if (keeper == gone) {
        keeper = nullptr;
    }
    // The entry is emptied, not removed. An empty id marks it as free, and registerIn can fill it
    // again.
    for (RegistryEntry& entry : registryTable) {
        if (entry.plug == gone) {
            entry = RegistryEntry{};
        }
    }
}

AM_View_WireIn* AM_View_WireIn::lastSourceMenuPlug(AM_ViewManBase* viewMan)
{
    const WireState& s = wires();
    const auto found = s.lastSourceMenu.find(viewMan);
    return found == s.lastSourceMenu.end() ? nullptr : found->second;
}

// An index outside the list gives an empty name. That name is static, so the returned reference
// stays valid.
const std::string& AM_View_WireIn::valueName(int32_t k) const
{
    static const std::string none;
    return k >= 0 && static_cast<size_t>(k) < valueNames.size() ? valueNames[static_cast<size_t>(k)] : none;
}

void AM_View_WireIn::handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data)
{
    AM_ViewControl::handleMessage(sender, type, value, data);
    if (type == AM_ControlMessage::PREFERENCES) {
        viewInitialised();
    }
}

bool AM_View_WireIn::handleControlMessage(AM_Object* sender, int32_t type, int32_t value, void* data)
{
    switch (type) {
    case AM_ControlMessage::COUNT_PLUGS:
        // The value 99 counts every input; any other value counts only the inputs plugged into the
        // sending output.
        if (data && (value == 99 || (output && sender == output))) {
            ++*static_cast<int32_t*>(data);
        }
        return true;
    case AM_ControlMessage::FIND_KEEPER:
        if (data) {
            auto** slot = static_cast<AM_View_WireIn**>(data);
            // The first plug with a text port takes the slot and later ones leave it alone, so
            // everybody who asks gets one keeper.
            if (!*slot && (getPortParameter(PORT_SEQUENCE) || getPortParameter(PORT_COLOURS))) {
                *slot = this;
            }
        }
        return true;
    case AM_ControlMessage::REGISTER_PLUGS:
        // The sender is the keeper. Each plug remembers it and enters itself in the keeper's
        // table, which also gives the plug its id.
        if (auto* from = dynamic_cast<AM_View_WireIn*>(sender); from && data) {
            keeper = from;
            registerIn(*static_cast<std::vector<RegistryEntry>*>(data));
        }
        return true;
    case AM_ControlMessage::OUTPUT_REPLUGGED:
        if (output && sender == output) {
            if (data) {
                applyWireUp(static_cast<const char*>(data));
                // applyWireUp may have changed or cleared the output, so it is tested again before
                // its colour is set.
                if (output) {
                    output->setWireColour(getColour(SLOT_WIRE));
                }
            } else {
                pullOut(true);
            }
        }
        return true;
    case AM_ControlMessage::CHAIN_RELINKED: {
        auto* from = dynamic_cast<AM_View_WireIn*>(sender);
        // Only a plug hanging directly from the sender reacts; plugs further down the chain follow
        // when this one stores its links.
        if (!from || from != link) {
            return true;
        }
        auto* target = static_cast<AM_View_WireIn*>(data);
        // Three cases: another plugged input becomes the new link, no target or an unplugged one
        // pulls this plug out, and this plug as the target takes over the sender's place. The link
        // is set before applyWireUp, because selectSource leaves the output's colour alone for a
        // linked plug and draws the cable from the link.
        if (target && target != this && target->output) {
            link = target;
            output = target->output;
            applyWireUp(output->getName());
        } else if (target != this) {
            link = nullptr;
            pullOut(true);
        }
        if (target == this) {
            // The sender's own link is still intact here, since releasePluggedCable broadcasts
            // before it clears its fields.
            link = from->link;
            updateCable(true);
            invalidateCable();
        }
        return true;
    }
    case AM_ControlMessage::WIRE_LOOK:
        AM_Wires::readLineStylePreferences(viewMan);
        invalidateCable();
        return true;
    default:
        return AM_ViewControl::handleControlMessage(sender, type, value, data);
    }
}

void AM_View_WireIn::connectParameter(int32_t port, const ParamDef* p)
{
    if (port == PORT_SOURCE) {
        // All facts about the previous parameter are dropped first, so a null or unsuitable one
        // leaves the plug without value names, and selectSource then shows it unplugged.
        valueNames.clear();
        hasValueNames = false;
        sourceMenuList = nullptr;
        loggedOutOfRange = false;
        if (p && p->kind() == kKindInteger) {
            minimum = static_cast<int32_t>(p->minimum);
            maximum = static_cast<int32_t>(p->maximum);
            defaultValue = static_cast<int32_t>(p->defaultValue);
            if (maximum > 10 && (p->flags & AM_ParamFlagSourceSelector)) {
                const PluginIdentity* product = viewMan ? viewMan->getProductRecord() : nullptr;
                sourceMenuList = OptionListRegistry::findOptionList("ModulationMenu", product ? product->pluginName : "");
            }
            if (AM_View_Interface* bridge = getBridge()) {
                for (const FixedString32& name : bridge->buildValueNames(p)) {
                    // Keeps at most one name per value: a range of 0 to 4 takes five names and
                    // ignores the rest.
                    if (valueNames.size() >= static_cast<size_t>(maximum - minimum + 1)) {
                        break;
                    }
                    valueNames.emplace_back(name.view());
                }
                hasValueNames = !valueNames.empty();
            }
        }
    } else if (port == PORT_SEQUENCE && p && p->type == kKindText) {
        // The parameter's maximum is the size of the text buffer including its terminator, and at
        // least 1. The timer is needed because a restore asked for by a text change runs in
        // onTimer.
        sequenceText.assign(static_cast<size_t>(std::max(1.0f, p->maximum)), '\0');
        setNeedsTimer(true);
    } else if (port == PORT_COLOURS && p && p->type == kKindText) {
        colourMap = std::make_unique<StringMap>(COLOUR_MAP_BOUND);
        colourText.assign(static_cast<size_t>(std::max(1.0f, p->maximum)), '\0');
    }
    // The base takes the connection last, when names, buffers and map are ready for a value.
    AM_ViewControl::connectParameter(port, p);
}

void AM_View_WireIn::parameterValueChanged(int32_t port, const void* value)
{
    AM_ViewControl::parameterValueChanged(port, value);
    if (!value) {
        return;
    }
    WireState& s = wires();
    if (port == PORT_SOURCE) {
        // Adding a half before cutting rounds a positive value to the nearest whole number: 2.7
        // gives 3 and 2.4 gives 2.
        selectSource(static_cast<int32_t>(std::trunc(*static_cast<const float*>(value) + 0.5f)));
    } else if (ownWrite > 0) {
        // The keeper's own text: during a drag the chains it left are checked.
        if (port == PORT_SEQUENCE && s.cableDragInProgress) {
            orphanCheck();
        }
    } else if (port == PORT_SEQUENCE && !sequenceText.empty()) {
        storeText(sequenceText, static_cast<const char*>(value));
        if (s.cableDragInProgress) {
            orphanCheck();
        } else {
            // The restore waits for the timer, so a chain text and a colour text that arrive
            // together cause one restore with both in place.
            restorePending = true;
        }
    } else if (port == PORT_COLOURS) {
        const char* text = static_cast<const char*>(value);
        storeText(colourText, text);
        // An empty colour text is stored but leaves the colour map as it was.
        if (text[0] != '\0') {
            if (colourMap) {
                colourMap = std::make_unique<StringMap>(COLOUR_MAP_BOUND);
                // The map is rebuilt from the cut copy, so it holds what the port's buffer holds;
                // the full text is used only when there is no buffer.
                for (const std::string& piece : StringMap::splitEntries(colourText.empty() ? text : colourText.data())) {
                    colourMap->fromString(piece);
                }
            }
            if (!s.cableDragInProgress) {
                restorePending = true;
            }
        }
    }
}

void AM_View_WireIn::selectSource(int32_t v)
{
    sourceValue = v;
    // The output is cleared first, so every path that finds no plug ends as unplugged.
    output = nullptr;
    sourcePending = false;
    if (hasValueNames) {
        // Value names are counted from the parameter's minimum: with minimum 1, value 3 has the
        // name at index 2.
        const int32_t k = v - minimum;
        if (k < 0 || k > maximum - minimum || static_cast<size_t>(k) >= valueNames.size()) {
            if (!loggedOutOfRange) {
                logMessage("wire plug '%s': source value %d lies outside %d..%d; shown unplugged", getName(), v,
                           minimum, maximum);
                loggedOutOfRange = true;
            }
        } else {
            output = dynamic_cast<AM_View_WireOut*>(findControlNamed(viewMan, "Wire@" + valueName(k)));
            // The output plug may not have been created yet while the view is being built;
            // viewInitialised tries again. Value 0 means unplugged and is not waited for.
            if (!output && v != 0) {
                sourcePending = true;
            }
        }
    }
    // Marks the curve as last drawn; the points are then recomputed and marked again at the end.
    invalidateCable();
    updateCable(true);
    if (v != 0 && output) {
        setWireColour(AM_Wires::findCableColour(viewMan, colourIndex));
        if (viewMan) {
            viewMan->addOverlayPane(this, true, 0);
        }
        // A chained cable starts at another input, so it does not recolour the output.
        if (!link) {
            output->setWireColour(getColour(SLOT_WIRE));
        }
    } else {
        output = nullptr;
        if (viewMan) {
            viewMan->removeOverlayPane(this);
        }
        link = nullptr;
    }
    invalidateCable();
}

void AM_View_WireIn::readLayoutProperty(const char* key, int32_t id, const char* value)
{
    if (key && std::strcmp(key, "WireUp!") == 0) {
        applyWireUp(value);
        return;
    }
    if (key && std::strcmp(key, "WireColor") == 0) {
        applyWireColour(value);
        return;
    }
    AM_ViewControl::readLayoutProperty(key, id, value);
}

// Takes an output plug's name, skips the five characters of its prefix and sets the source value
// with the matching name. With minimum 0 and the names "off", "LFO", "Env", the text "Wire@Env"
// gives 2. A name without a match leaves the value unchanged, but the keeper still stores the
// chains.
void AM_View_WireIn::applyWireUp(const char* value)
{
    if (hasValueNames && value && std::strlen(value) > 5) {
        const char* source = value + 5;
        for (size_t k = 0; k < valueNames.size(); ++k) {
            if (valueNames[k] == source) {
                const int32_t v = minimum + static_cast<int32_t>(k);
                if (viewMan && getPortParameter(PORT_SOURCE) && !pressed) {
                    // A plug pressed by the user is recorded by its press already.
                    viewMan->addUndoRecord(new AM_ViewControl_ParameterUndo(
                        viewMan, "Change Parameter", getPortParameter(PORT_SOURCE), this));
                }
                const float f = static_cast<float>(v);
                setPortValue(PORT_SOURCE, &f);
                break;
            }
        }
    }
    if (keeper) {
        keeper->storeCableLinks(this);
    }
}

// A number sets and stores the cable's colour; null or an empty text removes the stored colour and
// leaves the shown one.
void AM_View_WireIn::applyWireColour(const char* value)
{
    if (value && value[0] != '\0') {
        colourIndex = AM_Wires::normaliseColourIndex(std::strtol(value, nullptr, 10));
        setWireColour(AM_Wires::findCableColour(viewMan, colourIndex));
        invalidateCable();
        if (keeper) {
            // Until the keeper has restored the patch, colours given to plugs are not stored, or
            // they would overwrite the saved text before it has been read.
            if (keeper->restored) {
                keeper->storeCableColours(this);
            }
        } else {
            becomeOrFindKeeper();
        }
    } else if (keeper) {
        keeper->forgetCableColour(this);
    }
}

void AM_View_WireIn::becomeOrFindKeeper()
{
    const int32_t given = colourIndex;
    // The second call to applyWireColour does not come back here: viewInitialised has registered
    // this plug with itself and so set its keeper field.
    if (findOrBecomeKeeper()) {
        // The colour just given outlives the view initialisation that
        // builds the table (it would hand out a new one).
        const std::string text = std::to_string(given);
        applyWireColour(text.c_str());
    } else if (keeper && keeper->restored) {
        // A plug made after the table was built registers as it stores the colour.
        keeper->storeCableColours(this);
    }
}

// Returns true only when this plug has just become the keeper. That needs both the "WireSequence"
// and the "WireColorMap" parameter; false means that a keeper exists or that none can be made.
bool AM_View_WireIn::findOrBecomeKeeper()
{
    // A keeper that answers writes itself into this plug's field.
    broadcast(0, AM_ControlMessage::FIND_KEEPER, 0, &keeper);
    if (keeper) {
        return false;
    }
    AM_View_Interface* bridge = getBridge();
    if (!bridge) {
        return false;
    }
    bool haveSequence = false;
    bool haveColours = false;
    const int32_t count = bridge->getNumParameters();
    for (int32_t i = 0; i < count; ++i) {
        const ParamDef* p = bridge->getParameterRecord(i, false);
        if (!p) {
            continue;
        }
        if (p->longNameView() == "WireSequence") {
            connectParameter(PORT_SEQUENCE, p);
            haveSequence = true;
        } else if (p->longNameView() == "WireColorMap") {
            connectParameter(PORT_COLOURS, p);
            haveColours = true;
        }
    }
    if (!haveSequence || !haveColours) {
        return false;
    }
    viewInitialised();
    broadcast(0, AM_ControlMessage::FIND_KEEPER, 0, &keeper);
    return true;
}

void AM_View_WireIn::setSourceToZero()
{
    const float zero = 0.0f;
    setPortValue(PORT_SOURCE, &zero);
}

void AM_View_WireIn::pullOut(bool recordUndo)
{
    output = nullptr;
    link = nullptr;
    if (recordUndo && viewMan && getPortParameter(PORT_SOURCE)) {
        // The undo record is added before the value changes, as in applyWireUp and orphanCheck, so
        // that the step can bring back the old source.
        viewMan->addUndoRecord(
            new AM_ViewControl_ParameterUndo(viewMan, "Change Parameter", getPortParameter(PORT_SOURCE), this));
    }
    setSourceToZero();
    applyWireColour(nullptr);
}

void AM_View_WireIn::getPreferenceKeys(std::vector<const AM_ControlPreferenceKey*>& keys)
{
    keys.push_back(&AM_Wires::preferenceKeys()[0]);
    keys.push_back(&AM_Wires::preferenceKeys()[1]);
}

void AM_View_WireIn::boundsChanged()
{
    updateCable(true);
}

float* AM_View_WireIn::getDrawBounds()
{
    // An unplugged socket keeps the points of no cable (at first around the
    // origin): only a cable that is drawn widens the box, and the box always
    // holds the socket, or a real window's redraws would pass it by.
    if (pointCount > 0 && (output || draggingPlugEnd || wires().unpluggedDrag)) {
        AM_Wires::cableBox(points.data(), pointCount, drawBounds);
        // The result is the union of the cable's box with its margin and the socket's bounds.
        const float left = std::min(drawBounds[0] - AM_Wires::REDRAW_MARGIN, bounds[0]);
        const float top = std::min(drawBounds[1] - AM_Wires::REDRAW_MARGIN, bounds[1]);
        const float right = std::max(drawBounds[0] + drawBounds[2] + AM_Wires::REDRAW_MARGIN, bounds[0] + bounds[2]);
        const float bottom = std::max(drawBounds[1] + drawBounds[3] + AM_Wires::REDRAW_MARGIN, bounds[1] + bounds[3]);
        drawBounds[0] = left;
        drawBounds[1] = top;
        drawBounds[2] = right - left;
        drawBounds[3] = bottom - top;
        return drawBounds;
    }
    return bounds;
}

void AM_View_WireIn::onTimer()
{
    if (restorePending) {
        // Cleared before the restore, so that a request made during it would survive until the
        // next tick.
        restorePending = false;
        restoreCables();
    }
}

void AM_View_WireIn::draw(AM_Context& context)
{
    drawSocket(context, bounds, getGraphic(0), getColour(SLOT_RING), getColour(SLOT_INNER));
}

void AM_View_WireIn::drawAsOverlay(AM_Context& context, const float dirty[4])
{
    int32_t first = 0;
    int32_t last = 0;
    if (!AM_Wires::findVisibleCableRange(dirty, points.data(), pointCount, first, last)) {
        return;
    }
    if (output) {
        // A cable is hidden as soon as either of its two plugs is hidden.
        if (isShown(false) && output->isShown(false)) {
            AM_Wires::drawCable(dirty, context, points.data(), pointCount, getColour(SLOT_WIRE));
        }
    } else if (wires().unpluggedDrag && isShown(false)) {
        AM_Wires::drawCable(dirty, context, points.data(), pointCount, getColour(SLOT_WIRE));
    }
}

bool AM_View_WireIn::passesOver(Point p) const
{
    if (!output || pointCount < 4) {
        return false;
    }
    constexpr float kReach = 20.0f;
    // The first and last segments are left out, so a cable does not count as passing over the
    // place where its own ends are plugged in. This is why at least four points are needed.
    for (int32_t j = 1; j + 2 < pointCount; ++j) {
        const Point a = points[static_cast<size_t>(j)];
        const Point b = points[static_cast<size_t>(j + 1)];
        const float dx = b.x - a.x;
        const float dy = b.y - a.y;
        const float squared = dx * dx + dy * dy;
        // Finds the nearest place on the segment; the clamp keeps it between the ends, and a
        // segment of no length uses its start. For (0,0) to (10,0) and the point (4,15), t is 0.4
        // and the distance 15, which is within reach.
        const float t = squared > 0.0f ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / squared, 0.0f, 1.0f) : 0.0f;
        const float ex = a.x + t * dx - p.x;
        const float ey = a.y + t * dy - p.y;
        if (ex * ex + ey * ey <= kReach * kReach) {
            return true;
        }
    }
    return false;
}

void AM_View_WireIn::overlayOrderChanged(AM_ViewControl** list, AM_ViewControl** second, int32_t capacity,
                                         bool joined, int32_t reAdd)
{
    if (!list || !second || capacity <= 0) {
        return;
    }
    const auto emptySecond = [&] { std::fill(second, second + capacity, nullptr); };
    // The lists end at the first null or at the capacity, whichever comes first.
    const auto listed = [&](const AM_ViewControl* c) {
        for (int32_t i = 0; i < capacity && second[i]; ++i) {
            if (second[i] == c) {
                return true;
            }
        }
        return false;
    };
    if (!joined || pointCount < 1 || !viewMan) {
        emptySecond();
        return;
    }
    // The second list holds every plug of this restacking, the one that
    // started it first: a plug is raised once, so cables that pass over
    // each other's ends cannot raise each other for ever.
    if (reAdd == 0) {
        emptySecond();
        second[0] = this;
    } else if (!listed(this)) {
        emptySecond();
        return;
    }
    // Raises the first cable not yet raised that passes over either end of this one, then leaves
    // the rest to that plug's own turn. Each raise adds one entry to the second list, so the
    // process ends after at most capacity steps.
    const Point ends[2] = {points[0], points[static_cast<size_t>(pointCount - 1)]};
    for (int32_t i = 0; i < capacity && list[i]; ++i) {
        auto* other = dynamic_cast<AM_View_WireIn*>(list[i]);
        if (!other || other == this || listed(other) || !(other->passesOver(ends[0]) || other->passesOver(ends[1]))) {
            continue;
        }
        int32_t used = 0;
        while (used < capacity && second[used]) {
            ++used;
        }
        if (used == capacity) {
            emptySecond();
            return;
        }
        second[used] = other;
        // Puts it on top of its layer and lets it raise the cables over its own ends.
        viewMan->addOverlayPane(other, true, 1);
        return;
    }
    emptySecond();
}

void AM_View_WireIn::setWireColour(AM_Colour* colour)
{
    setColourSlot(colour, SLOT_WIRE);
}

void AM_View_WireIn::takeNextColour()
{
    colourIndex = AM_Wires::takeNextCableColour(viewMan);
    // Before the restore, a colour stored under this plug's id takes precedence over the next one
    // in turn.
    if (!restored && colourMap) {
        const std::string stored = colourMap->get(id);
        if (!stored.empty()) {
            colourIndex = AM_Wires::normaliseColourIndex(std::strtol(stored.c_str(), nullptr, 10));
        }
    }
    AM_Colour* colour = AM_Wires::findCableColour(viewMan, colourIndex);
    if (output) {
        output->setWireColour(colour);
        char text[16];
        std::snprintf(text, sizeof(text), "%d", colourIndex);
        // For a plugged cable the colour goes through applyWireColour, which also stores it; an
        // unplugged one only changes what it shows.
        applyWireColour(text);
    } else {
        setWireColour(colour);
    }
}

// At rest the ends are the centres of the sockets, and nothing is marked for redrawing, so callers
// pair it with invalidateCable. During a drag the ends are cableStart and cableEnd, set by the
// mouse methods, and the area is marked here.
void AM_View_WireIn::updateCable(bool recompute)
{
    if (output && !draggingPlugEnd) {
        if (recompute) {
            // A chained cable starts at the input it hangs from, although its source is that
            // input's output.
            cableStart = centreOf(link ? link->getBounds() : output->getBounds());
            cableEnd = centreOf(bounds);
            pointCount = AM_Wires::computeCablePoints(cableStart, cableEnd, points.data());
        }
        return;
    }
    if (recompute) {
        pointCount = AM_Wires::computeCablePoints(cableStart, cableEnd, points.data());
    }
    AM_Wires::invalidateCableBox(viewMan, points.data(), pointCount);
}

void AM_View_WireIn::invalidateCable()
{
    if (output) {
        AM_Wires::invalidateCableBox(viewMan, points.data(), pointCount);
    }
}

// The pointer leads into the plug's own array, and the next updateCable with recompute changes
// what it shows.
void AM_View_WireIn::getCablePoints(const Point** out, int32_t* count) const
{
    *out = points.data();
    *count = pointCount;
}

bool AM_View_WireIn::inside(const float point[2]) const
{
    return point[0] >= bounds[0] && point[0] <= bounds[0] + bounds[2] && point[1] >= bounds[1] &&
           point[1] <= bounds[1] + bounds[3];
}

bool AM_View_WireIn::mouseDown(const float point[2], int32_t modifiers)
{
    WireState& s = wires();
    s.unpluggedDrag = false;
    draggingPlugEnd = false;
    pressTime = AM_Wires::clockMilliseconds();
    const ParamDef* p = getPortParameter(PORT_SOURCE);
    // Without a whole-number source parameter there is nothing to plug, so the press is declined
    // with the drag flags already reset.
    if (!p || p->kind() != kKindInteger) {
        return false;
    }
    if (modifiers & AM_InputModifier::CONTEXT) {
        openContextMenu(point);
        return true;
    }
    s.cableDragInProgress = true;
    // Tells applyWireUp that the press has already recorded this plug's ports for undo, so no
    // second record is added.
    pressed = true;
    s.forwardedDrag = false;
    recordKeeperTexts(viewMan, this);
    if (output) {
        // Shift on a plugged input pulls a further cable from the same output. The modifiers
        // passed on are 0, so the output starts a normal drag and not a replug.
        if (modifiers & AM_InputModifier::SHIFT) {
            s.forwardedDrag = true;
            takeNextColour();
            return output->mouseDown(point, 0);
        }
        output->setWireColour(getColour(SLOT_WIRE));
    } else {
        s.unpluggedDrag = true;
        link = nullptr;
        takeNextColour();
        if (viewMan) {
            viewMan->addOverlayPane(this, true, 0);
        }
    }
    // The fixed end of the dragged cable: this socket for a new cable, but the output or the
    // linked input when the plugged end is being pulled off.
    const float* anchor = bounds;
    if (output) {
        anchor = link ? link->getBounds() : output->getBounds();
        draggingPlugEnd = true;
    }
    cableStart = centreOf(anchor);
    cableEnd = Point{point[0], point[1]};
    return true;
}

void AM_View_WireIn::mouseDrag(const float point[2])
{
    if (wires().forwardedDrag && output) {
        output->mouseDrag(point);
        return;
    }
    updateCable(false);
    cableEnd = Point{point[0], point[1]};
    updateCable(true);
}

void AM_View_WireIn::mouseUp(const float point[2])
{
    WireState& s = wires();
    draggingPlugEnd = false;
    if (output) {
        // False means that the output has finished a forwarded drag and the flags are already
        // reset.
        if (!releasePluggedCable(point)) {
            return;
        }
    } else if (s.unpluggedDrag) {
        releaseUnpluggedCable(point);
    } else if (!inside(point)) {
        output = nullptr;
        setSourceToZero();
        applyWireColour(nullptr);
    }
    // The chains are stored while cableDragInProgress is still set: the write then runs
    // orphanCheck, which pulls out plugs whose chain has lost its output. The flags fall after it.
    if (keeper) {
        keeper->storeCableLinks(this);
    }
    pressed = false;
    s.cableDragInProgress = false;
}

// The release of a plugged cable: on its own socket a quick click cycles
// the colour; elsewhere the cable is unplugged (its colour going to an input
// of the same output dropped on). False when the output took the drag over.
bool AM_View_WireIn::releasePluggedCable(const float point[2])
{
    WireState& s = wires();
    AM_ViewControl* target = controlUnder(viewMan, point);
    auto* targetIn = dynamic_cast<AM_View_WireIn*>(target);
    // Dropped on another input of the same output: the cable stays as it was.
    if (targetIn && targetIn != this && targetIn->output == output) {
        return true;
    }
    AM_View_WireOut* out = output;
    // A click on the own socket is not handed on: the output's
    // colour would replace this cable's before the colour cycles.
    if (target != this) {
        // The output's own release plugs the input under the pointer, if there is one. It also
        // clears the drag flag, which this gesture still needs, so the flag is set again.
        out->mouseUp(point);
        s.cableDragInProgress = true;
    }
    if (s.forwardedDrag) {
        s.forwardedDrag = false;
        s.cableDragInProgress = false;
        pressed = false;
        return false;
    }
    if (inside(point)) {
        if (AM_Wires::clockMilliseconds() - pressTime < kColourClickMilliseconds && !link) {
            const int32_t before = colourIndex;
            // takeNextColour may return the same colour again when a stored one takes precedence,
            // so it is tried until the colour differs, six times at most.
            for (int32_t i = 0; i < 6 && colourIndex == before; ++i) {
                takeNextColour();
            }
        }
        invalidateCable();
        updateCable(true);
        invalidateCable();
        return true;
    }
    if (targetIn) {
        // Plugs hanging from this one are moved to the new input, or pulled out when there is
        // none, while this plug still has its link and output for them to read.
        broadcast(0, AM_ControlMessage::CHAIN_RELINKED, 0, targetIn);
        char text[16];
        std::snprintf(text, sizeof(text), "%d", colourIndex);
        targetIn->readLayoutProperty("WireColor", 0, text);
    } else {
        broadcast(0, AM_ControlMessage::CHAIN_RELINKED, 0, nullptr);
    }
    // Must come before the output is cleared, because invalidateCable does nothing without one.
    invalidateCable();
    output = nullptr;
    link = nullptr;
    setSourceToZero();
    applyWireColour(nullptr);
    return true;
}

// The release of a cable drawn from an unplugged input: plugged into the
// output (or the output of the input) it was dropped on, else dropped.
void AM_View_WireIn::releaseUnpluggedCable(const float point[2])
{
    WireState& s = wires();
    updateCable(true);
    AM_ViewControl* target = controlUnder(viewMan, point);
    char text[16];
    if (auto* targetOut = dynamic_cast<AM_View_WireOut*>(target)) {
        link = nullptr;
        applyWireUp(targetOut->getName());
        std::snprintf(text, sizeof(text), "%d", colourIndex);
        applyWireColour(text);
    } else if (auto* targetIn = dynamic_cast<AM_View_WireIn*>(target); targetIn && targetIn != this) {
        if (targetIn->output) {
            // Dropping on a plugged input makes a chain: this cable hangs from that input, takes
            // the same source and shows its colour. The link is set first, so that selectSource
            // draws from it.
            link = targetIn;
            applyWireUp(targetIn->output->getName());
            std::snprintf(text, sizeof(text), "%d", targetIn->colourIndex);
            applyWireColour(text);
        } else {
            link = nullptr;
        }
    }
    if (!output && viewMan) {
        viewMan->removeOverlayPane(this);
    }
    s.unpluggedDrag = false;
    // The area is marked while the points still describe the dragged cable; after that an
    // unplugged input drops them.
    AM_Wires::invalidateCableBox(viewMan, points.data(), pointCount);
    if (!output) {
        pointCount = 0;
    }
}

void AM_View_WireIn::doubleClick(const float*, int32_t)
{
    if (!getPortParameter(PORT_SOURCE) || !output) {
        return;
    }
    invalidateCable();
    if (viewMan) {
        viewMan->removeOverlayPane(this);
    }
    // Setting the source to 0 and forgetting the colour are wrapped in one undo step.
    inParameterStep("Change Parameter", getPortParameter(PORT_SOURCE), [&] {
        setSourceToZero();
        applyWireColour(nullptr);
    });
}

void AM_View_WireIn::openContextMenu(const float point[2])
{
    if (!viewMan) {
        return;
    }
    viewMan->openMenu(this, point, 0);
    addSourceMenuItems();
    viewMan->addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
    const auto styleItems = [&](const std::array<FixedString32, 5>& names, int32_t base, int32_t current) {
        // The style number travels in the menu tag, from 50 for weights and from 60 for
        // transparencies; handleMenuCommand decodes the same ranges.
        for (int32_t i = 0; i < 10 && !names[static_cast<size_t>(i)].empty(); ++i) {
            viewMan->addMenuItem(0, AM_MenuTag::make(COMMAND_STYLE, base + i), names[static_cast<size_t>(i)].c_str(), 0,
                                 AM_MenuTable::checkable(i == current), nullptr);
        }
    };
    styleItems(AM_Wires::weightNames(), 50, AM_Wires::getWeight());
    viewMan->addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
    styleItems(AM_Wires::transparencyNames(), 60, AM_Wires::getTransparency());
    viewMan->addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
    const ParamDef* params[1] = {getPortParameter(PORT_SOURCE)};
    buildLockMenu(0, viewMan, params, 1);
    viewMan->runMenu(0, 0);
}

void AM_View_WireIn::addSourceMenuItems()
{
    // Noted before the early return, so that the output plugs' edit menu can use this plug even
    // when no source items are added here.
    wires().lastSourceMenu[viewMan] = this;
    const ParamDef* p = getPortParameter(PORT_SOURCE);
    // Without an option list a plain menu is built for up to 21 values: a range of 0 to 20 is
    // listed, a range of 0 to 21 is not.
    if (!p || !viewMan || (maximum - minimum >= 21 && !sourceMenuList)) {
        return;
    }
    if (!sourceMenuList) {
        for (size_t k = 0; k < valueNames.size(); ++k) {
            const int32_t v = minimum + static_cast<int32_t>(k);
            viewMan->addMenuItem(0, AM_MenuTag::make(COMMAND_SOURCE, static_cast<int32_t>(k)), valueNames[k].c_str(), 0,
                                 AM_MenuTable::checkable(v == sourceValue) | AM_MenuTable::OWNED_TITLE, nullptr);
        }
        return;
    }
    for (const AM_OptionItem& item : sourceMenuList->items) {
        if (item.text == "-") {
            viewMan->addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
            continue;
        }
        // The tag carries the distance from the minimum, as in the plain menu above, so one
        // handler serves both. The entry "default" stands for the parameter's default value.
        const int32_t d = item.text == "default" ? defaultValue : item.value;
        viewMan->addMenuItem(0, AM_MenuTag::make(COMMAND_SOURCE, d - minimum), item.text.c_str(), 0,
                             AM_MenuTable::checkable(d == sourceValue) | AM_MenuTable::OWNED_TITLE, nullptr);
    }
}

int32_t AM_View_WireIn::buildEditMenu(const float point[2], bool show)
{
    if (!viewMan) {
        return 0;
    }
    if (show) {
        viewMan->openMenu(this, point, AM_MenuTable::EDITOR_MENU_TAG);
        viewMan->addMenuItem(0, 0, getName(), 0, 0, nullptr);
    }
    AM_ViewControl::buildEditMenu(point, false);
    viewMan->addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
    if (output) {
        viewMan->addMenuItem(0, MENU_CREATE_CLONES, "Create WireSource clones", 0, 0, nullptr);
    }
    return show ? viewMan->runMenu(0, AM_MenuTable::EDITOR_MENU_TAG) : 1;
}

bool AM_View_WireIn::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index,
                                       const AM_MenuEntry& entry)
{
    // Index 0 means that nothing was chosen.
    if (index == 0) {
        return true;
    }
    const int32_t kind = AM_MenuTag(entry.tag).code();
    const int32_t n = AM_MenuTag(entry.tag).highBits();
    if (menuTag == 0 && kind == COMMAND_SOURCE) {
        const ParamDef* p = getPortParameter(PORT_SOURCE);
        // Undoes the offset of the menu tag: with minimum 1, an item numbered 3 sets value 4.
        // Choosing the current value makes no undo step.
        const int32_t x = n + (p && p->kind() == kKindInteger ? minimum : 0);
        if (x != sourceValue) {
            inParameterStep("Change Parameter", p, [&] {
                const float f = static_cast<float>(x);
                setPortValue(PORT_SOURCE, &f);
            });
        }
        return true;
    }
    if (menuTag == 0 && kind == COMMAND_STYLE && ((n >= 50 && n <= 53) || (n >= 60 && n <= 63))) {
        const bool weight = n < 60;
        const int32_t i = weight ? n - 50 : n - 60;
        if (weight) {
            AM_Wires::setWeight(i);
        } else {
            AM_Wires::setTransparency(i);
        }
        const char* name =
            weight ? AM_Wires::weightNames()[static_cast<size_t>(i)].c_str() : AM_Wires::transparencyNames()[static_cast<size_t>(i)].c_str();
        if (viewMan) {
            // The preference is written before the broadcast, because the plugs that receive
            // WIRE_LOOK read the style back from the preferences.
            viewMan->setPreference(kStyleSection, weight ? kWeightKey : kTransparencyKey, name, 1, 1, true);
        }
        broadcast(0, AM_ControlMessage::WIRE_LOOK, n, nullptr);
        invalidateCable();
        AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
        return true;
    }
    if (menuTag == AM_MenuTable::EDITOR_MENU_TAG && entry.tag == MENU_CREATE_CLONES && output && hasValueNames &&
        maximum > minimum) {
        // Makes one copy of this plug's output for each named source that has no output plug yet,
        // and names it so that selectSource can find it.
        for (int32_t k = 0; k <= maximum - minimum; ++k) {
            const std::string wanted = "Wire@" + valueName(k);
            if (valueName(k).empty() || findControlNamed(viewMan, wanted)) {
                continue;
            }
            if (AM_ViewControl* copy = output->clone(0.0f, 0.0f, false, nullptr)) {
                copy->setName(wanted.c_str());
                copy->setCaption(valueName(k).c_str());
            }
        }
    }
    return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
}

// --- The keeper -----------------------------------------------------------------------

void AM_View_WireIn::idOfHash(uint32_t h, char out[4])
{
    // Three base-62 digits, lowest first; 3844 is 62 * 62. Hash 100 gives digits 38, 1 and 0, so
    // the id is "C10". There are 238328 different ids, after which they repeat.
    out[0] = kAlphabet[h % 62u];
    out[1] = kAlphabet[(h / 62u) % 62u];
    out[2] = kAlphabet[(h / 3844u) % 62u];
    out[3] = '\0';
}

// Hashes the names of the source parameter and its module, not their numbers or addresses, so a
// plug gets the same starting id each time the editor is built. A plug without a source parameter
// hashes to 0.
uint32_t AM_View_WireIn::sourceHash() const
{
    const ParamDef* p = const_cast<AM_View_WireIn*>(this)->getPortParameter(PORT_SOURCE);
    if (!p) {
        return 0;
    }
    uint32_t h = 0;
    for (char c : p->longNameView()) {
        // The detour through signed char gives bytes above 127 the same value whether or not char
        // is signed, which keeps ids equal between platforms.
        h = h * 37u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
    }
    AM_View_Interface* bridge = getBridge();
    if (const AM_ModuleDirectoryEntry* module = bridge ? bridge->getModuleEntry(p->moduleId) : nullptr) {
        for (size_t i = 0; i < sizeof(module->longName) && module->longName[i] != '\0'; ++i) {
            h = h * 37u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(module->longName[i])));
        }
    }
    return h;
}

void AM_View_WireIn::registerIn(std::vector<RegistryEntry>& table)
{
    // A plug already listed (a late registration) keeps its entry.
    for (const RegistryEntry& entry : table) {
        if (entry.plug == this) {
            return;
        }
    }
    uint32_t h = sourceHash();
    // Tries the id of the hash and, if another plug has it, that of the next number: after "C10"
    // comes "D10". Plugs with equal hashes are therefore told apart by the order in which they
    // register.
    for (;;) {
        char candidate[4];
        idOfHash(h, candidate);
        bool taken = false;
        RegistryEntry* free = nullptr;
        for (RegistryEntry& entry : table) {
            if (entry.id[0] == '\0') {
                free = &entry;
                break;
            }
            if (std::strcmp(entry.id, candidate) == 0) {
                taken = true;
                break;
            }
        }
        if (taken) {
            ++h;
            continue;
        }
        if (!free) {
            // More plugs answered than were counted: the table grows.
            table.emplace_back();
            free = &table.back();
        }
        std::memcpy(free->id, candidate, 4);
        std::memcpy(id, candidate, 4);
        free->plug = this;
        return;
    }
}

void AM_View_WireIn::viewInitialised()
{
    if (getPortParameter(PORT_SEQUENCE)) {
        // Starts at 1 for this plug, which then registers itself by a direct call before the
        // broadcast reaches the others.
        int32_t count = 1;
        broadcast(0, AM_ControlMessage::COUNT_PLUGS, 99, &count);
        registryTable.assign(static_cast<size_t>(count), RegistryEntry{});
        handleControlMessage(this, AM_ControlMessage::REGISTER_PLUGS, count, &registryTable);
        broadcast(0, AM_ControlMessage::REGISTER_PLUGS, count, &registryTable);
    } else if (!keeper && findOrBecomeKeeper()) {
        // An editor opened over a patch has no keeper until a plug becomes
        // it here; its own initialisation just restored every cable.
        return;
    }
    // A plug's colour is the keeper's, which holds the patch's colours.
    const StringMap* colours = keeper && !colourMap ? keeper->colourMap.get() : colourMap.get();
    const std::string stored = colours && id[0] ? colours->get(id) : std::string();
    if (!stored.empty()) {
        applyWireColour(stored.c_str());
    } else {
        // No stored colour: the cable takes the editor's next one, without storing it here.
        colourIndex = AM_Wires::takeNextCableColour(viewMan);
        if (AM_Colour* c = AM_Wires::findCableColour(viewMan, colourIndex)) {
            setWireColour(c);
        }
    }
    AM_Wires::readLineStylePreferences(viewMan);
    // Second try for a source whose output plug did not exist when the value arrived.
    if (sourcePending && hasValueNames) {
        const int32_t k = sourceValue - minimum;
        output = dynamic_cast<AM_View_WireOut*>(findControlNamed(viewMan, "Wire@" + valueName(k)));
        if (output) {
            sourcePending = false;
            updateCable(true);
            invalidateCable();
            if (viewMan) {
                if (sourceValue != 0) {
                    viewMan->addOverlayPane(this, true, 0);
                } else {
                    viewMan->removeOverlayPane(this);
                }
            }
        }
    }
    // For a plug other than the keeper this returns at once, since it has no chain text.
    restoreCables();
}

AM_View_WireIn* AM_View_WireIn::findWireInById(const char* wanted)
{
    if (!wanted || wanted[0] == '\0') {
        return nullptr;
    }
    for (const RegistryEntry& entry : registryTable) {
        if (entry.plug && std::strcmp(entry.id, wanted) == 0) {
            return entry.plug;
        }
    }
    return nullptr;
}

void AM_View_WireIn::writeColourText()
{
    if (!colourMap || colourText.empty()) {
        return;
    }
    storeText(colourText, colourMap->toString().c_str());
    // Marks the write as the keeper's own, so that parameterValueChanged does not rebuild the map
    // from it.
    ++ownWrite;
    setPortValue(PORT_COLOURS, colourText.data());
    --ownWrite;
}

void AM_View_WireIn::storeCableLinks(AM_View_WireIn* p)
{
    // Each chained plug follows its link by storing again; chains are
    // acyclic, and this bound keeps a broken table from recursing deeply.
    static int32_t depth = 0;
    if (depth > 300) {
        logMessage("wire plugs: chains nested deeper than 300 plugs are not followed");
        return;
    }
    // Counts down again on every way out of the method, early returns included.
    struct Depth {
        Depth() { ++depth; }
        ~Depth() { --depth; }
    } nested;
    // A plug made after the table was built registers when it connects.
    if (p && p->keeper == this && !registryTable.empty()) {
        p->registerIn(registryTable);
    }
    if (registryTable.empty()) {
        return;
    }
    // Each plug hanging from p takes over p's present source, which stores its links in turn and
    // so carries the change down the chain. The loop runs by index because these calls may add
    // entries to the table and move it in memory.
    for (size_t i = 0; i < registryTable.size(); ++i) {
        AM_View_WireIn* q = registryTable[i].plug;
        if (q && p && q != p && q->link == p) {
            q->handleControlMessage(p, AM_ControlMessage::CHAIN_RELINKED, 0, p);
        }
    }
    if (sequenceText.empty()) {
        return;
    }
    // The whole text is written anew from the links: each chained plug gives its id, ">", the id
    // it hangs from and ":". Two plugs hanging from "D10" give "C10>D10:E10>D10:".
    std::fill(sequenceText.begin(), sequenceText.end(), '\0');
    size_t used = 0;
    bool overflowed = false;
    for (size_t i = 0; i < registryTable.size(); ++i) {
        AM_View_WireIn* q = registryTable[i].plug;
        if (!q || !q->link || q->link->id[0] == '\0') {
            continue;
        }
        char piece[16];
        const int written = std::snprintf(piece, sizeof(piece), "%s>%s:", q->id, q->link->id);
        // The extra 1 keeps the terminating zero: a buffer of 17 bytes holds two pieces of 8
        // characters. A piece that does not fit is left out whole, so the text cannot end in half
        // an id.
        if (used + static_cast<size_t>(written) + 1 > sequenceText.size()) {
            // Said once until the chains fit again.
            if (!overflowed && !loggedSequenceFull) {
                logMessage("wire plugs: the chain text is full (%zu characters); further chains are not stored",
                           sequenceText.size() - 1);
            }
            overflowed = true;
            continue;
        }
        std::memcpy(sequenceText.data() + used, piece, static_cast<size_t>(written));
        used += static_cast<size_t>(written);
        if (colourMap) {
            colourMap->set(q->id, std::to_string(q->colourIndex));
        }
    }
    loggedSequenceFull = overflowed;
    // The chain text goes last, because its write during a drag runs orphanCheck, which may call
    // this method again.
    writeColourText();
    ++ownWrite;
    setPortValue(PORT_SEQUENCE, sequenceText.data());
    --ownWrite;
}

void AM_View_WireIn::storeCableColours(AM_View_WireIn* p)
{
    if (!colourMap || !p) {
        return;
    }
    if (p->keeper == this && !registryTable.empty()) {
        p->registerIn(registryTable);
    }
    // Plugs hanging directly from p take its colour, so a chain looks like one cable.
    for (size_t i = 0; i < registryTable.size(); ++i) {
        AM_View_WireIn* q = registryTable[i].plug;
        if (q && q != p && q->link == p) {
            colourMap->set(q->id, std::to_string(p->colourIndex));
            q->colourIndex = p->colourIndex;
            q->setWireColour(AM_Wires::findCableColour(viewMan, p->colourIndex));
        }
    }
    static bool loggedFull = false;
    if (p->id[0] != '\0') {
        const size_t before = colourMap->size();
        colourMap->set(p->id, std::to_string(p->colourIndex));
        // The map was full if setting neither added an entry nor left a value under this id. This
        // is logged once per process.
        if (colourMap->size() == before && colourMap->get(p->id).empty() && !loggedFull) {
            logMessage("wire plugs: the colour map is full (%d entries); further colours last until the editor is rebuilt",
                       COLOUR_MAP_BOUND);
            loggedFull = true;
        }
    }
    writeColourText();
}

void AM_View_WireIn::forgetCableColour(AM_View_WireIn* p)
{
    if (!colourMap || !p) {
        return;
    }
    colourMap->erase(p->id);
    writeColourText();
}

// Rebuilds links and colours from the two texts; it does nothing on a plug without a chain text.
// Colours are applied first, then the old links are dropped and the stored ones read.
void AM_View_WireIn::restoreCables()
{
    if (sequenceText.empty()) {
        return;
    }
    for (size_t i = 0; i < registryTable.size(); ++i) {
        AM_View_WireIn* q = registryTable[i].plug;
        if (!q) {
            continue;
        }
        if (colourMap) {
            const std::string stored = colourMap->get(q->id);
            if (!stored.empty()) {
                const std::string text = std::to_string(std::strtol(stored.c_str(), nullptr, 10));
                q->applyWireColour(text.c_str());
            }
        }
        // From here on colours may be stored: applyWireColour checks this flag on the keeper.
        q->restored = true;
        // Links made before are removed, so a chain that is not in the text disappears. The old
        // curve is marked while its points are still there.
        if (q->link) {
            q->invalidateCable();
            q->link = nullptr;
            q->updateCable(true);
        }
    }
    const std::string text(sequenceText.data(), strnlen(sequenceText.data(), sequenceText.size()));
    if (text.size() <= kRestoreTextLimit) {
        size_t at = 0;
        // In "C10>D10:E10>D10:" the first piece has its arrow at 3 and its colon at 7, which gives
        // "C10" and "D10", and the next piece starts at 8. A missing last colon is accepted; a
        // rest without an arrow ends the reading.
        while (at < text.size()) {
            const size_t arrow = text.find('>', at);
            if (arrow == std::string::npos) {
                break;
            }
            size_t colon = text.find(':', arrow + 1);
            if (colon == std::string::npos) {
                colon = text.size();
            }
            const std::string chained = text.substr(at, arrow - at);
            const std::string from = text.substr(arrow + 1, colon - arrow - 1);
            AM_View_WireIn* a = findWireInById(chained.c_str());
            AM_View_WireIn* b = findWireInById(from.c_str());
            // A link is accepted only between two different, known plugs that have the same source
            // other than 0, and only if it closes no loop.
            if (a && b && a != b && a->sourceValue != 0 && a->sourceValue == b->sourceValue && !b->hangsFrom(a)) {
                a->link = b;
                a->updateCable(true);
                a->invalidateCable();
            }
            at = colon + 1;
        }
    }
    if (colourMap) {
        // A cable without a stored colour keeps the one it shows; an editor
        // opened over a patch without cables leaves the colour text as it is.
        for (size_t i = 0; i < registryTable.size(); ++i) {
            AM_View_WireIn* q = registryTable[i].plug;
            if (q && q->sourceValue != 0 && colourMap->get(q->id).empty()) {
                const std::string own = std::to_string(q->colourIndex);
                q->applyWireColour(own.c_str());
            }
        }
    }
}

// Pulls out plugs whose chain no longer leads to an input plugged straight into an output. It
// collects all links, then strikes out those that refer to such inputs; the plugs left over are
// the orphans.
void AM_View_WireIn::orphanCheck()
{
    StringMap links(ORPHAN_MAP_BOUND);
    for (const RegistryEntry& entry : registryTable) {
        if (entry.plug && entry.plug->link && entry.plug->link->id[0] != '\0') {
            links.set(entry.plug->id, entry.plug->link->id);
        }
    }
    for (const RegistryEntry& entry : registryTable) {
        if (entry.plug && entry.plug->output && !entry.plug->link) {
            links.eraseReferrers(entry.plug->id);
        }
    }
    // The records join the step of the gesture that wrote the text, so that
    // one undo brings every pulled plug back.
    bool pulled = false;
    // The loop walks a local map of ids, so the changes made to plugs, links and texts inside it
    // do not disturb it.
    for (const auto& [orphanId, linkId] : links.items()) {
        (void)linkId;
        AM_View_WireIn* q = findWireInById(orphanId.c_str());
        if (!q || !q->getPortParameter(PORT_SOURCE)) {
            continue;
        }
        if (viewMan) {
            viewMan->addUndoRecord(new AM_ViewControl_ParameterUndo(viewMan, "Change Parameter",
                                                                     q->getPortParameter(PORT_SOURCE), q));
        }
        q->link = nullptr;
        q->setSourceToZero();
        q->applyWireColour(nullptr);
        pulled = true;
    }
    if (pulled) {
        // The text just written still names the pulled plugs' chains.
        storeCableLinks(nullptr);
    }
}

// Follows the links from this plug and answers whether other is met, this plug itself included.
// After 1000 steps it gives up and answers true, so restoreCables refuses the link instead of
// running round a loop.
bool AM_View_WireIn::hangsFrom(const AM_View_WireIn* other) const
{
    int32_t steps = 0;
    for (const AM_View_WireIn* at = this; at && steps < 1000; at = at->link, ++steps) {
        if (at == other) {
            return true;
        }
    }
    return steps >= 1000;
}
