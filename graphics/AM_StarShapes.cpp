/*
 * Builds and draws two shapes as polygons: a star with rounded corners and bowed edges, and a
 * rectangle with pointed sides. The star turns its properties and the control's value into radius,
 * bow and rotation, and buildStarOutline makes the points from these; draw and getOutline share
 * that path. The star reads and writes its fields under its own script keys, while the hexagonal
 * rectangle exposes its one field as a table row and leaves the rest to the table code. Outlines
 * are built per call, so no points are kept between draws.
 */
#include "graphics/AM_StarShapes.h"

#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "ObjectLibrary/AM_FormattedText.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float PI = 3.14159265f;
constexpr float TWO_PI = 6.2831855f;

struct StarRow {
    const char* rowName;
    const char* key;
    float min;
    float max;
};

// The row order is shared with the field lists in adjustPropertyRow, writeOwnScript and
// readOwnProperty; a change here must be made in all three. The last row shows "outline" in the
// editor but uses the key "outlineWidth" in scripts.
constexpr StarRow STAR_ROWS[] = {
    {"minAngle", "minAngle", -360.0f, 360.0f}, {"maxAngle", "maxAngle", -360.0f, 360.0f},
    {"numEdges", "numEdges", 3.0f, 23.0f},     {"cornerRadius", "cornerRadius", 0.0f, 50.0f},
    {"edgeBow", "edgeBow", 0.0f, 100.0f},      {"outline", "outlineWidth", 0.0f, 100.0f},
};

constexpr AM_TableShape::TableRow HEX_ROWS[] = {{"hexOut", 0.0f, 50.0f, 0.0f, 1.0f}};

} // namespace

// Places n corners evenly round the centre. Each is a single point or an arc of k points, and with
// bow above 1 another k points curve the edge to the next corner. The caller's buffer must hold up
// to 20 points per corner, as no size is passed. For n = 4, cornerR = 5 and bow = 1, each corner
// gets 5 points and the outline 20.
int32_t buildStarOutline(Point* out, int32_t n, float cx, float cy, float radius, float cornerR, float bow,
                         float rotation)
{
    if (n <= 0 || n > AM_STAR_MAX_CORNERS) {
        return 0;
    }
    // The angle each corner arc spans: the polygon's outer angle, 2 * PI / n, times bow. For n = 4
    // and bow = 1 it is 90 degrees, so the arc runs straight into both edges.
    const float g = (PI - static_cast<float>(n - 2) * PI / static_cast<float>(n)) * bow;
    const float wanted = cornerR * bow;
    // Larger corners get more points, up to ten. NaN is sorted out first because converting it to
    // an integer is undefined.
    const int32_t k = wanted == wanted ? static_cast<int32_t>(std::clamp(wanted, 0.0f, 10.0f)) : 0;
    const float cornerStep = k >= 2 ? g / static_cast<float>(k - 1) : 0.0f;
    // An arc needs two points, so a smaller corner becomes sharp. Its radius is zeroed to let the
    // point reach the full outer radius.
    if (k < 2) {
        cornerR = 0.0f;
    }
    const float edgeStep = TWO_PI / static_cast<float>(n);
    const float halfG = g / 2.0f;
    // Corner arcs are centred further in by their own radius, so their tips just touch the outer
    // radius.
    const float centreR = radius - cornerR;
    int32_t count = 0;
    for (int32_t i = 0; i < n; ++i) {
        const float theta = static_cast<float>(i) * edgeStep;
        const float phi = theta + rotation;
        const Point corner{cx + centreR * std::cos(phi), cy + centreR * std::sin(phi)};
        if (k < 2) {
            out[count++] = corner;
            continue;
        }
        for (int32_t j = 0; j < k; ++j) {
            // Runs from halfG before the corner's direction to halfG after it. With n = 4, bow = 1
            // and k = 5 that is -45 to 45 degrees in steps of 22.5.
            const float alpha = static_cast<float>(j) * cornerStep + theta - halfG;
            out[count++] = {corner.x + cornerR * std::cos(alpha + rotation), corner.y + cornerR * std::sin(alpha + rotation)};
        }
        // At bow = 1 the edges are straight, and the line between neighbouring corner arcs is
        // enough.
        if (bow > 1.0f) {
            const float last = static_cast<float>(k - 1) * cornerStep + theta - halfG;
            const Point p = out[count - 1];
            // The bowed edge is symmetrical about the direction halfway to the next corner, so the
            // centre of its arc must lie on that line.
            const float bisector = phi + edgeStep / 2.0f;
            const Point e{std::cos(last + rotation), std::sin(last + rotation)};
            const float denominator = std::cos(bisector) * e.y - std::sin(bisector) * e.x;
            if (std::fabs(denominator) < 1e-9f) {
                continue; // the edge runs along the bisector: no arc to bow it
            }
            // Finds where the corner arc's last radius, extended, crosses the bisector. Centring
            // the edge arc there gives both arcs the same tangent where they meet, so there is no
            // kink. The sign of lambda matters, as it is also used as the radius below.
            const float lambda = ((p.x - cx) * std::sin(bisector) - (p.y - cy) * std::cos(bisector)) / denominator;
            const Point origin{p.x + lambda * e.x, p.y + lambda * e.y};
            // The angle from this corner's last direction to the next corner's first. It equals
            // edgeStep * (1 - bow), so it is negative here and the arc is swept backwards.
            const float turn = static_cast<float>(i + 1) * edgeStep - halfG - last;
            const float base = theta + edgeStep / 2.0f + PI + rotation;
            for (int32_t j = 0; j < k; ++j) {
                // The first point repeats the corner arc's last point and the last one lands on
                // the next corner's first. Dividing by k - 1 is fine because k is at least 2 here.
                const float beta = static_cast<float>(j) * turn / static_cast<float>(k - 1) + base - turn / 2.0f;
                out[count++] = {origin.x + lambda * std::cos(beta), origin.y + lambda * std::sin(beta)};
            }
        }
    }
    return count;
}

// --- star -------------------------------------------------------------------------

AM_ShapeStar::AM_ShapeStar(AM_ViewManBase* owner, int32_t skin)
    : AM_Shape(owner, skin)
{
    char text[32];
    printFormatted(text, "%s %d", "Star Shape", getId());
    setName(text);
}

// Reports no table rows, so the shared clamping finds nothing to do for a star; its limits come
// from STAR_ROWS.
int32_t AM_ShapeStar::getPropertyNames(PropertyEntry*)
{
    return 0;
}

const char* AM_ShapeStar::getPropertyRowName(int32_t row)
{
    return row >= 0 && row < 6 ? STAR_ROWS[row].rowName : "huh?";
}

void AM_ShapeStar::adjustPropertyRow(int32_t row, float delta)
{
    float* const fields[] = {&minAngle, &maxAngle, &numEdges, &cornerRadius, &edgeBow, &outlineWidth};
    if (row >= 0 && row < 6) {
        float& field = *fields[row];
        // The drag amount is added as it is, without a step factor.
        const float moved = field + delta;
        if (moved == moved) {
            field = std::clamp(moved, STAR_ROWS[row].min, STAR_ROWS[row].max);
        }
        char text[39];
        printFormatted(text, "%s: %.2f", STAR_ROWS[row].rowName, static_cast<double>(field));
        postInfo("RRParam", text);
    }
    announceChange();
}

int32_t AM_ShapeStar::buildOutline(Point* out, const Rect& rect, float value) const
{
    // Part edges are dropped, so 5.9 gives five corners. A NaN or out-of-range count fails the
    // test below and becomes 0, which yields an empty outline.
    const float edges = std::floor(numEdges);
    const int32_t n = edges >= 1.0f && edges <= static_cast<float>(AM_STAR_MAX_CORNERS) ? static_cast<int32_t>(edges) : 0;
    // The radius follows the width alone; the height only centres the star, which can therefore
    // reach beyond a flat rect.
    const float radius = rect.width / 2.0f;
    // A percentage of the radius: 10 in a rect 100 wide gives 10 * 50 * 0.01 = 5 pixels.
    const float cornerR = cornerRadius * radius * 0.01f;
    // An edgeBow of 0 gives exactly 1, which means straight edges; 50 with five edges gives 1.5.
    const float bow = edgeBow * 0.002f * numEdges + 1.0f;
    // The value moves the rotation from minAngle at 0 to maxAngle at 1, in degrees until the final
    // conversion to radians.
    const float rotation = (minAngle + (maxAngle - minAngle) * value) * PI / 180.0f;
    return buildStarOutline(out, n, rect.x + rect.width / 2.0f, rect.y + rect.height / 2.0f, radius, cornerR, bow,
                            rotation);
}

int32_t AM_ShapeStar::getOutline(Point* out, const Rect* rect, int32_t maxPoints, float value)
{
    if (!out || !rect || !(numEdges <= static_cast<float>(maxPoints))) {
        return 0;
    }
    // The builder knows no limit, so it fills a local buffer of full size and the result is copied
    // only if it fits.
    Point points[AM_STAR_POINTS] = {};
    const int32_t count = buildOutline(points, *rect, value);
    // A count equal to maxPoints is refused as well: 20 points need room for at least 21.
    if (count >= maxPoints) {
        return 0;
    }
    std::copy(points, points + count, out);
    return count;
}

void AM_ShapeStar::draw(AM_Context& context, const Rect& rect, const AM_Colour* colour1, const AM_Colour*,
                        float value, float, float alpha)
{
    AM_ShapeFade fade(alpha);
    if (fade.drawsNothing()) {
        return;
    }
    // A colour passed by the caller takes the place of slot 0; the outline below takes its colour
    // from slot 1 only.
    const AM_Colour* fill = fade.use(colour1 ? colour1 : colourSlots[0]);
    Point points[AM_STAR_POINTS] = {};
    const int32_t count = buildOutline(points, rect, value);
    if (fill) {
        context.setColour(fill);
        context.fillPolygon(points, count, nullptr);
    }
    if (colourSlots[1]) {
        context.setColour(colourSlots[1]);
        context.strokePolyline(points, count, true, outlineWidth);
    }
    if (fill) {
        fade.finish(context);
    }
}

void AM_ShapeStar::writeOwnScript(std::FILE* file)
{
    const float values[] = {minAngle, maxAngle, numEdges, cornerRadius, edgeBow, outlineWidth};
    for (int32_t i = 0; i < 6; ++i) {
        writeOwnLine(file, STAR_ROWS[i].key, 0, values[i]);
    }
}

bool AM_ShapeStar::readOwnProperty(const char* key, int32_t, const float* number)
{
    float* const fields[] = {&minAngle, &maxAngle, &numEdges, &cornerRadius, &edgeBow, &outlineWidth};
    for (int32_t i = 0; i < 6; ++i) {
        if (std::strcmp(key, STAR_ROWS[i].key) == 0) {
            // A null number only asks whether the key belongs to the star; the answer is still
            // true.
            if (number) {
                *fields[i] = std::clamp(*number, STAR_ROWS[i].min, STAR_ROWS[i].max);
            }
            return true;
        }
    }
    return false;
}

// --- hexagonal rectangle ----------------------------------------------------------

AM_ShapeHexaRect::AM_ShapeHexaRect(AM_ViewManBase* owner, int32_t skin)
    : AM_TableShape(owner, skin)
{
}

int32_t AM_ShapeHexaRect::getPropertyNames(PropertyEntry* out)
{
    float* const fields[] = {&hexOut};
    return fillTable(out, HEX_ROWS, fields, 1);
}

const char* AM_ShapeHexaRect::rowNameOf(int32_t row) const
{
    return HEX_ROWS[row].name;
}

// Writes a closing copy of the first point after the outline but leaves it out of the returned
// count, so out receives 7 points for a result of 6, or 9 for 8. The value plays no part.
int32_t AM_ShapeHexaRect::getOutline(Point* out, const Rect* rect, int32_t maxPoints, float)
{
    if (!out || !rect || maxPoints < 9) {
        return 0;
    }
    const float x = rect->x;
    const float y = rect->y;
    const float w = rect->width;
    const float h = rect->height;
    // The inset of the top and bottom edges, as a percentage of the width. At the maximum of 50
    // both edges shrink to a point and the outline becomes a diamond.
    const float c = static_cast<float>(static_cast<double>(w) * static_cast<double>(hexOut) * 0.01);
    const Point topLeft{x + c, y};
    const Point topRight{x + w - c, y};
    const Point bottomRight{x + w - c, y + h};
    const Point bottomLeft{x + c, y + h};
    // The side vertex lies about 0.577 times half the height outside the inset corner, which keeps
    // the slant the same at any size. With width 100, height 40 and hexOut 20 it is 20 - 11.5 =
    // 8.5 pixels inside the rect.
    const Point left{x + c - (h / 2.0f) * 0.49999982f / 0.8660255f, y + h / 2.0f};
    const Point right{x + w + (x - left.x), y + h / 2.0f};
    // Both side vertices fit in the rect, so the plain six-cornered outline is used. Otherwise the
    // tips are cut off at the rect's sides, giving eight corners.
    if (left.x >= x) {
        const Point points[7] = {topLeft, topRight, right, bottomRight, bottomLeft, left, topLeft};
        std::copy(points, points + 7, out);
        return 6;
    }
    // The slanted edges meet the rect's sides at a fraction t of their run
    // from the top or bottom corner to the middle vertex.
    const float run = right.x - topRight.x;
    // With width 100, height 40 and hexOut 5, the slant runs 11.55 pixels but only 5 fit, so t is
    // 0.433 and rise 8.66. With hexOut 0 both are 0 and the outline is the plain rect.
    const float t = run > 0.0f ? std::clamp((x + w - topRight.x) / run, 0.0f, 1.0f) : 0.0f;
    const float rise = t * h / 2.0f;
    const Point points[9] = {topLeft,
                             topRight,
                             {x + w, y + rise},
                             {x + w, y + h - rise},
                             bottomRight,
                             bottomLeft,
                             {x, y + h - rise},
                             {x, y + rise},
                             topLeft};
    std::copy(points, points + 9, out);
    return 8;
}

void AM_ShapeHexaRect::draw(AM_Context& context, const Rect& rect, const AM_Colour* colour1, const AM_Colour*,
                            float value, float, float alpha)
{
    AM_ShapeFade fade(alpha);
    if (fade.drawsNothing()) {
        return;
    }
    const AM_Colour* colour = fade.use(colour1 ? colour1 : colourSlots[0]);
    // Ten points cover the nine that getOutline may write, including the closing one.
    Point points[10] = {};
    const int32_t count = getOutline(points, &rect, 10, value);
    if (colour) {
        context.setColour(colour);
        context.fillPolygon(points, count, nullptr);
    }
    fade.finish(context);
}
