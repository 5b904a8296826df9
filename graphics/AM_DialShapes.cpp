/*
 * Draws three kinds of dial parts: a ring segment whose extent and colour follow a value, a
 * triangle that turns with it, and a ring of tick marks that ignores it. Sizes are stored relative
 * to the target rectangle, as fractions of its smaller side for the ring segment and as
 * percentages of half its width for the other two. The ring segment edits, writes and reads its
 * settings itself, while the others hand row tables and field pointers to AM_TableShape. Settings
 * are addressed by row number, so each table must keep the order of the code that indexes it.
 */
#include "graphics/AM_DialShapes.h"

#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "ObjectLibrary/AM_FormattedText.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float DEG_TO_RAD = 0.017453292f;

// The point at angle (degrees, 0 up, clockwise) and radius around centre.
Point polar(Point centre, float radius, float degrees)
{
    const float radians = degrees * DEG_TO_RAD;
    return {centre.x + radius * std::sin(radians), centre.y - radius * std::cos(radians)};
}

// Does not clamp t: a value outside 0 to 1 extrapolates past a or b.
float lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

// A start differs from a default where a new shape does not start at it
// (maxAngle 150; the tick ring's divWidth 1 and divLen 0).
constexpr AM_TableShape::TableRow TRIANGLE_ROWS[] = {
    {"minAngle", -360.0f, 360.0f, -150.0f, 1.0f}, {"maxAngle", -360.0f, 360.0f, -150.0f, 1.0f, 150.0f},
    {"innerRadius", 0.0f, 100.0f, 50.0f, 1.0f},   {"outerRadius", 0.0f, 100.0f, 70.0f, 1.0f},
    {"arrowAngle", 1.0f, 120.0f, 60.0f, 1.0f},
};

// Row n describes entry n of the field array in AM_ShapeTickRing::getPropertyNames, so rows and
// fields must be reordered together. draw repeats the limits of numTicks and numDivs, so a change
// to either range has to be made there too.
constexpr AM_TableShape::TableRow TICK_ROWS[] = {
    {"minAngle", -360.0f, 360.0f, -150.0f, 1.0f},
    {"maxAngle", -360.0f, 360.0f, -150.0f, 1.0f, 150.0f},
    {"numTicks", 2.0f, 100.0f, 5.0f, 1.0f},
    {"numDivs", 0.0f, 10.0f, 0.0f, 1.0f},
    {"innerRadius", 0.0f, 100.0f, 50.0f, 1.0f},
    {"outerRadius", 0.0f, 100.0f, 70.0f, 1.0f},
    {"tickWidth", 0.1f, 10.0f, 2.0f, 0.1f},
    {"divWidth", 1.0f, 100.0f, 90.0f, 1.0f, 1.0f},
    {"divLen", 0.0f, 100.0f, 50.0f, 1.0f, 0.0f},
    {"shape", 0.0f, 1.0f, 0.0f, 1.0f},
};

struct CircRow {
    const char* name;
    const char* format;
};

// The index is the row number in the switch of adjustPropertyRow. Each format takes exactly one
// double.
constexpr CircRow CIRC_ROWS[] = {
    {"AS0", "minAngleStart: %.2f"},  {"AE0", "minAngleArc: %.2f"},    {"RI0", "minRadiusInner: %.2f"},
    {"RO0", "minRadiusOuter: %.2f"}, {"AS1", "maxAngleStart: %.2f"},  {"AE1", "maxAngleArc: %.2f"},
    {"RI1", "maxRadiusInner: %.2f"}, {"RO1", "maxRadiusOuter: %.2f"},
};

// Radii are fractions of the smaller side, so this keeps the ring just inside the rectangle: a
// side of 200 allows a radius of 99.8.
constexpr float CIRC_RADIUS_MAX = 0.499f;

// A script value clamped to a row's range; NaN never reaches here (the
// reader keeps the field for what is not a number).
float clampRow(float value, float low, float high)
{
    return std::clamp(value, low, high);
}

} // namespace

// --- circle -----------------------------------------------------------------------

AM_ShapeCirc::AM_ShapeCirc(AM_ViewManBase* owner, int32_t skin)
    : AM_Shape(owner, skin)
{
    char text[32];
    printFormatted(text, "%s %d", "Circ", getId());
    setName(text);
    // Names count from 1 and slots from 0, so defaultCirc1 lands in slot 0. draw uses slots 0 to 2
    // as the colours along the value and slot 3 for the pointer line, and copes with null in each
    // of them.
    for (int32_t i = 0; i < 9; ++i) {
        printFormatted(text, "defaultCirc%d", i + 1);
        colourSlots[i] = owner ? owner->findColour(text) : nullptr;
    }
}

const char* AM_ShapeCirc::getPropertyRowName(int32_t row)
{
    return row >= 0 && row < 8 ? CIRC_ROWS[row].name : "huh?";
}

void AM_ShapeCirc::adjustPropertyRow(int32_t row, float delta)
{
    // Stays null for an unknown row, which then posts no text but still reaches announceChange.
    float* field = nullptr;
    switch (row) {
    case 0:
        field = &minAngleStart;
        *field = std::clamp(*field + delta, -360.0f, 360.0f);
        break;
    case 1:
        field = &minAngleArc;
        *field = std::clamp(*field + delta, -359.0f, 359.0f);
        break;
    case 2:
        // Radius steps are scaled by 0.02 because the whole range is below 0.5. The outer radius
        // is the upper bound here, as the inner one is the lower bound in the next case, so a step
        // cannot turn the ring inside out: with outer 0.30, inner 0.29 and delta 1, the sum 0.31
        // is cut to 0.30.
        field = &minRadiusInner;
        *field = std::min(std::max(*field + delta * 0.02f, 0.0f), minRadiusOuter);
        break;
    case 3:
        field = &minRadiusOuter;
        *field = std::max(std::min(*field + delta * 0.02f, CIRC_RADIUS_MAX), minRadiusInner);
        break;
    case 4:
        field = &maxAngleStart;
        *field = std::clamp(*field + delta, -360.0f, 360.0f);
        break;
    case 5:
        field = &maxAngleArc;
        *field = std::clamp(*field + delta, -359.0f, 359.0f);
        break;
    case 6:
        field = &maxRadiusInner;
        *field = std::min(std::max(*field + delta * 0.02f, 0.0f), maxRadiusOuter);
        break;
    case 7:
        field = &maxRadiusOuter;
        *field = std::max(std::min(*field + delta * 0.02f, CIRC_RADIUS_MAX), maxRadiusInner);
        break;
    default:
        break;
    }
    if (field) {
        char text[39];
        printFormatted(text, CIRC_ROWS[row].format, static_cast<double>(*field));
        postInfo("CircParam", text);
    }
    announceChange();
}

void AM_ShapeCirc::draw(AM_Context& context, const Rect& rect, const AM_Colour*, const AM_Colour*, float value, float,
                        float alpha)
{
    // Written as a negated comparison so that a NaN alpha is turned away as well.
    if (!(alpha > 0.0f)) {
        return;
    }
    alpha = std::min(alpha, 1.0f);
    const Point centre{rect.x + centreX * rect.width, rect.y + centreY * rect.height};
    // The smaller side keeps the ring round and inside a rectangle that is not square.
    const float side = std::min(rect.width, rect.height);
    const float inner = lerp(minRadiusInner, maxRadiusInner, value) * side;
    const float outer = lerp(minRadiusOuter, maxRadiusOuter, value) * side;

    // Three colours are spread over the value: slot 0 at 0, slot 1 at 0.5 and slot 2 at 1. A value
    // of 0.75 picks slots 1 and 2 with t = 0.5, halfway between them.
    const AM_Colour* first = value < 0.5f ? colourSlots[0] : colourSlots[1];
    const AM_Colour* second = value < 0.5f ? colourSlots[1] : colourSlots[2];
    const float t = value < 0.5f ? 2.0f * value : 2.0f * (value - 0.5f);
    // With one colour of the pair missing, the other is used unblended; with both missing the ring
    // is black.
    if (!first) {
        first = second;
    }
    AM_Colour::Rgba colour{0.0f, 0.0f, 0.0f, 1.0f};
    if (first) {
        colour = first->getRGBAf();
        // The fade is applied to both ends of the blend, here and on the second colour below, so
        // the result carries it exactly once for every t.
        colour.alpha *= alpha;
        if (second) {
            const AM_Colour::Rgba to = second->getRGBAf();
            colour.red = lerp(colour.red, to.red, t);
            colour.green = lerp(colour.green, to.green, t);
            colour.blue = lerp(colour.blue, to.blue, t);
            colour.alpha = lerp(colour.alpha, to.alpha * alpha, t);
        }
    }
    context.setColourRGBA(colour.red, colour.green, colour.blue, colour.alpha);

    const float start = lerp(minAngleStart, maxAngleStart, value);
    const float end = start + lerp(minAngleArc, maxAngleArc, value);
    // A negative arc runs anticlockwise, so the two angles are sorted first: start 30 with arc -90
    // gives end -60 and fills from -60 to 30.
    context.fillRingSegment(centre, inner, outer, std::min(start, end), std::max(start, end));

    // The pointer sits at the unsorted end, the one the arc runs towards, which is -60 in that
    // example. It comes after the ring so that it lies on top.
    if (const AM_Colour* pointer = colourSlots[3]) {
        const AM_Colour::Rgba line = pointer->getRGBAf();
        context.setColourRGBA(line.red, line.green, line.blue, alpha * line.alpha);
        context.drawLine(polar(centre, inner, end), polar(centre, outer, end), 1.0f);
    }
}

// The index written with each number is its place in these arrays. readOwnProperty lists the
// fields in the same order; changing one alone would load values into the wrong fields.
void AM_ShapeCirc::writeOwnScript(std::FILE* file)
{
    const float angles[4] = {minAngleStart, minAngleArc, maxAngleStart, maxAngleArc};
    const float radii[4] = {minRadiusInner, minRadiusOuter, maxRadiusInner, maxRadiusOuter};
    for (int32_t i = 0; i < 4; ++i) {
        writeOwnLine(file, "angles", i, angles[i]);
    }
    for (int32_t i = 0; i < 4; ++i) {
        writeOwnLine(file, "radius", i, radii[i]);
    }
}

// Returns true for a key of this shape even when the number is absent or the id is out of range;
// the field then keeps its value. False means the key is not one of its own.
bool AM_ShapeCirc::readOwnProperty(const char* key, int32_t id, const float* number)
{
    if (std::strcmp(key, "angles") == 0) {
        float* const fields[4] = {&minAngleStart, &minAngleArc, &maxAngleStart, &maxAngleArc};
        if (number && id >= 0 && id < 4) {
            // Starts within a turn either way, arcs below a full turn.
            *fields[id] = (id % 2 == 0) ? clampRow(*number, -360.0f, 360.0f) : clampRow(*number, -359.0f, 359.0f);
        }
        return true;
    }
    if (std::strcmp(key, "radius") == 0) {
        float* const fields[4] = {&minRadiusInner, &minRadiusOuter, &maxRadiusInner, &maxRadiusOuter};
        if (number && id >= 0 && id < 4) {
            *fields[id] = clampRow(*number, 0.0f, CIRC_RADIUS_MAX);
        }
        return true;
    }
    return false;
}

// --- rotating triangle --------------------------------------------------------------

AM_ShapeRotateTri::AM_ShapeRotateTri(AM_ViewManBase* owner, int32_t skin)
    : AM_TableShape(owner, skin)
{
}

int32_t AM_ShapeRotateTri::getPropertyNames(PropertyEntry* out)
{
    // Same order as TRIANGLE_ROWS, whose size is passed as the count, so a new row needs its
    // pointer here.
    float* const fields[] = {&minAngle, &maxAngle, &innerRadius, &outerRadius, &arrowAngle};
    return fillTable(out, TRIANGLE_ROWS, fields, static_cast<int32_t>(std::size(TRIANGLE_ROWS)));
}

const char* AM_ShapeRotateTri::rowNameOf(int32_t row) const
{
    // Indexes the table directly, so the row must be within it; rowStartOf below checks and falls
    // back to the base class.
    return TRIANGLE_ROWS[row].name;
}

float AM_ShapeRotateTri::rowStartOf(int32_t row) const
{
    return row >= 0 && row < static_cast<int32_t>(std::size(TRIANGLE_ROWS)) ? TRIANGLE_ROWS[row].start
                                                                            : AM_TableShape::rowStartOf(row);
}

// Builds the arrow from its tip at the outer radius, with two corners set back by the difference
// of the radii, half of arrowAngle to either side. With a half-width of 100, radii 50 and 70 and
// an angle of 60, the tip is 70 from the centre and the corners are 20 from the tip, at 30 degrees
// each way. An inner radius above the outer makes the length negative, and the arrow points at the
// centre. Four points are written although three are returned, hence the minimum of four.
int32_t AM_ShapeRotateTri::getOutline(Point* out, const Rect* rect, int32_t maxPoints, float value)
{
    if (!out || !rect || maxPoints < 4) {
        return 0;
    }
    constexpr float PI = 3.1415927f;
    const float halfWidth = rect->width / 2.0f;
    const Point centre{rect->x + rect->width / 2.0f, rect->y + rect->height / 2.0f};
    const float outerR = outerRadius * halfWidth * 0.01f;
    const float innerR = innerRadius * halfWidth * 0.01f;
    const float length = outerR - innerR;
    const float toRadians = PI * 2.0f / 360.0f;
    // The settings count from straight up while cos and sin count from the right, so 90 is
    // subtracted. Angles of -150 and 150 at value 0.5 give 0, hence -90, and the tip is at the
    // top.
    const float direction = (minAngle + (maxAngle - minAngle) * value - 90.0f) * toRadians;
    const Point tip{centre.x + outerR * std::cos(direction), centre.y + outerR * std::sin(direction)};
    const float a1 = direction - arrowAngle / 2.0f * toRadians;
    const float a2 = direction + arrowAngle / 2.0f * toRadians;
    out[0] = {tip.x - length * std::cos(a1), tip.y - length * std::sin(a1)};
    out[1] = tip;
    out[2] = {tip.x - length * std::cos(a2), tip.y - length * std::sin(a2)};
    out[3] = out[2];
    return 3;
}

void AM_ShapeRotateTri::draw(AM_Context& context, const Rect& rect, const AM_Colour* colour1, const AM_Colour*,
                             float value, float, float alpha)
{
    AM_ShapeFade fade(alpha);
    if (fade.drawsNothing()) {
        return;
    }
    // The caller's colour wins over the shape's own slot.
    const AM_Colour* colour = fade.use(colour1 ? colour1 : colourSlots[0]);
    Point points[4] = {};
    const int32_t count = getOutline(points, &rect, 4, value);
    if (colour) {
        context.setColour(colour);
        context.fillPolygon(points, count, nullptr);
    }
    fade.finish(context);
}

// --- tick ring --------------------------------------------------------------------

AM_ShapeTickRing::AM_ShapeTickRing(AM_ViewManBase* owner, int32_t skin)
    : AM_TableShape(owner, skin)
{
    char text[32];
    printFormatted(text, "%s %d", "Tick Ring", getId());
    setName(text);
}

int32_t AM_ShapeTickRing::getPropertyNames(PropertyEntry* out)
{
    float* const fields[] = {&minAngle,    &maxAngle,  &numTicks, &numDivs, &innerRadius,
                             &outerRadius, &tickWidth, &divWidth, &divLen,  &shape};
    return fillTable(out, TICK_ROWS, fields, static_cast<int32_t>(std::size(TICK_ROWS)));
}

const char* AM_ShapeTickRing::rowNameOf(int32_t row) const
{
    return TICK_ROWS[row].name;
}

float AM_ShapeTickRing::rowStartOf(int32_t row) const
{
    return row >= 0 && row < static_cast<int32_t>(std::size(TICK_ROWS)) ? TICK_ROWS[row].start
                                                                        : AM_TableShape::rowStartOf(row);
}

void AM_ShapeTickRing::draw(AM_Context& context, const Rect& rect, const AM_Colour* colour1, const AM_Colour*, float,
                            float, float alpha)
{
    AM_ShapeFade fade(alpha);
    if (fade.drawsNothing()) {
        return;
    }
    const AM_Colour* colour = fade.use(colour1 ? colour1 : colourSlots[0]);
    if (!colour) {
        return;
    }
    // Counts within their rows even if a field was set past them: one tick
    // (no step), negative divisions (no period) and runaway counts draw nothing.
    const float ticks = std::floor(numTicks);
    // numDivs counts the small marks between two ticks, so the steps per tick are one more: 4
    // divisions make 5 steps.
    const float divisions = std::floor(numDivs) + 1.0f;
    if (!(ticks >= 2.0f && ticks <= 100.0f && divisions >= 1.0f && divisions <= 11.0f)) {
        fade.finish(context);
        return;
    }
    const int32_t perTick = static_cast<int32_t>(divisions);
    // Counts steps, not marks: 5 ticks with 5 steps each give 20, and the loop draws 21 marks,
    // both ends included. It is at least 1 after the check above, so the divisions by it are
    // defined.
    const int32_t marks = (static_cast<int32_t>(ticks) - 1) * perTick;
    const float halfWidth = rect.width / 2.0f;
    const Point centre{rect.x + rect.width / 2.0f, rect.y + rect.height / 2.0f};
    const float step = (maxAngle - minAngle) / static_cast<float>(marks);
    // NaN and out-of-range shapes are sorted out before the cast, which would be undefined for
    // NaN. Fractions are cut off, so 1.7 becomes 1; form -1 leaves the point count at 0.
    const int32_t form = shape == shape && shape >= 0.0f && shape < 2.0f ? static_cast<int32_t>(shape) : -1;
    float angle = minAngle;
    for (int32_t i = 0; i <= marks; ++i, angle += step) {
        const bool major = i % perTick == 0;
        const float innerR = innerRadius * halfWidth / 100.0f;
        // divLen is a percentage of the outer radius measured from the centre, not of the tick's
        // length. With a half-width of 100, radii 50 and 80 and divLen 75, ticks run from 50 to 80
        // and small marks from 50 to 60.
        const float outerR = major ? outerRadius * halfWidth / 100.0f : divLen / 100.0f * outerRadius * halfWidth / 100.0f;
        const float width = major ? tickWidth * halfWidth / 100.0f : divWidth / 100.0f * halfWidth * tickWidth / 100.0f;
        Point points[30] = {};
        int32_t count = 0;
        if (form == 0) {
            const Point in = polar(centre, innerR, angle);
            const Point out = polar(centre, outerR, angle);
            // Half the mark's width at right angles to its radius, as a bare offset around the
            // origin. The corners below go round the rectangle in order, so its edges do not
            // cross.
            const Point side = polar({0.0f, 0.0f}, width / 2.0f, angle + 90.0f);
            points[0] = {in.x + side.x, in.y + side.y};
            points[1] = {in.x - side.x, in.y - side.y};
            points[2] = {out.x - side.x, out.y - side.y};
            points[3] = {out.x + side.x, out.y + side.y};
            count = 4;
        } else if (form == 1) {
            // Dots are centred on the inner radius, and outerR becomes the radius of the dot
            // itself.
            const Point dot = polar(centre, innerR, angle);
            const float size = 2.0f * outerR;
            // Larger dots get more corners: outerR 4 gives 8, and from 15 upwards it stays at 30,
            // the size of the points array. NaN is caught first because it must not reach the
            // cast.
            count = size == size ? static_cast<int32_t>(std::clamp(size, 5.0f, 30.0f)) : 5;
            for (int32_t j = 0; j < count; ++j) {
                points[j] = polar(dot, outerR, static_cast<float>(j) * 360.0f / static_cast<float>(count));
            }
        }
        // The position along the gradient runs from 0 at the first mark to 1 at the last; mark 5
        // of 20 steps takes 0.25.
        context.setGradientColour(colour, static_cast<float>(i) / static_cast<float>(marks));
        context.fillPolygon(points, count, nullptr);
    }
    fade.finish(context);
}
