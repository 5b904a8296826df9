/*
 * Builds outlines of rectangles with rounded corners and uses them to draw a plain, a shadowed and
 * a captioned shape, along with the shapes' editing rows and script properties. Border and radius
 * are stored as fractions from 0 to 1 and turned into pixels, limited by the rectangle's size, at
 * each draw. The outline follows the middle of the border, half a border inside the rectangle, so
 * the stroke does not spill over the edge. Subclasses handle their extra properties themselves and
 * leave border and radius to the shared base. A new property needs matching changes in the row
 * names, the adjustment, the writer and the reader.
 */
#include "graphics/AM_RectShapes.h"

#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "ObjectLibrary/AM_FormattedText.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float HALF_PI = 1.5707963705f;
// Enough for the largest outline computeCirclePoints writes: 4 corners of 63 points, 252 in all.
constexpr int32_t POINT_ROOM = 256;

// A negative distance grows the rectangle, which the shadow's halo relies on. Nothing here stops
// the size from going negative, so callers limit the border first.
Rect inset(const Rect& rect, float by)
{
    return {rect.x + by, rect.y + by, rect.width - 2.0f * by, rect.height - 2.0f * by};
}

} // namespace

// Writes the outline into out, which needs room for 252 points, and returns the number written.
// The rectangle must not be null. Arc outlines start at the left edge and run over the top to the
// right, down and back, whereas the four-corner result goes down the left side first; code that
// splits the outline into halves must not be given the latter.
int32_t computeCirclePoints(Point* out, const Rect* rect, float radius)
{
    const float x = rect->x;
    const float y = rect->y;
    const float w = rect->width;
    const float h = rect->height;
    // Also catches a negative or NaN radius. From 2 upward each corner has at least two points, so
    // the division by n - 1 below is never by zero.
    if (!(radius >= 2.0f)) {
        out[0] = {x, y};
        out[1] = {x, y + h};
        out[2] = {x + w, y + h};
        out[3] = {x + w, y};
        return 4;
    }
    // About one point per pixel of radius: 10.7 gives 10 points per corner, 40 in all, at steps of
    // 90 / 9 = 10 degrees.
    const int32_t n = radius >= 63.0f ? 63 : static_cast<int32_t>(radius);
    const float step = HALF_PI / static_cast<float>(n - 1);
    const float left = x + radius;
    const float right = x + w - radius;
    const float top = y + radius;
    const float bottom = y + h - radius;
    // One angle serves all four corners by symmetry. Each corner fills its own block of n points,
    // and the blocks follow each other round the outline, so the straight sides arise between the
    // last point of one and the first of the next.
    for (int32_t i = 0; i < n; ++i) {
        const float phi = static_cast<float>(i) * step;
        const float c = std::cos(phi);
        const float s = std::sin(phi);
        out[i] = {left - radius * c, top - radius * s};
        out[n + i] = {right + radius * s, top - radius * c};
        out[2 * n + i] = {right + radius * c, bottom + radius * s};
        out[3 * n + i] = {left - radius * s, bottom + radius * c};
    }
    return 4 * n;
}

// --- shared -----------------------------------------------------------------------

AM_RectShape::AM_RectShape(AM_ViewManBase* owner, int32_t skin, const char* label)
    : AM_Shape(owner, skin)
{
    char text[32];
    // The id comes from the base class, which is already constructed here, and gives a default
    // name such as "Rounded Rect 7".
    printFormatted(text, "%s %d", label, getId());
    setName(text);
}

const char* AM_RectShape::getPropertyRowName(int32_t row)
{
    static constexpr const char* NAMES[] = {"border", "radius"};
    // An unknown row gets a placeholder text instead of null, so the result can always be printed.
    return row >= 0 && row < 2 ? NAMES[row] : "huh?";
}

// Shows the new value as text, for example "radius: 0.25", and announces the change. A null field,
// meaning an unknown row, skips the text but the change is still announced.
void AM_RectShape::reportRow(int32_t row, const float* field)
{
    if (field) {
        char text[39];
        printFormatted(text, "%s: %.2f", getPropertyRowName(row), static_cast<double>(*field));
        postInfo("RRParam", text);
    }
    announceChange();
}

void AM_RectShape::adjustPropertyRow(int32_t row, float delta)
{
    // Delta counts hundredths: a delta of 5 raises the fraction by 0.05.
    float* field = row == 0 ? &border : (row == 1 ? &radius : nullptr);
    if (field) {
        *field = std::clamp(*field + delta * 0.01f, 0.0f, 1.0f);
    }
    reportRow(row, field);
}

// Turns the fractions into pixels, at most 25 for the border and 100 for the radius, and cuts each
// to half the shorter side so that opposite arcs or borders cannot overlap. Example: in a 60 by 40
// rectangle a radius of 0.5 asks for 50 and gets 20, while a border of 0.2 asks for 5 and keeps
// it.
void AM_RectShape::limitBorderAndRadius(float w, float h, float& borderPixels, float& radiusPixels) const
{
    const float wantedBorder = border * 25.0f;
    const float wantedRadius = radius * 100.0f;
    radiusPixels = h < 2.0f * wantedRadius ? h / 2.0f : wantedRadius;
    // Tested against the radius already cut by the height, so the smaller of the two limits wins.
    if (w < 2.0f * radiusPixels) {
        radiusPixels = w / 2.0f;
    }
    borderPixels = h < 2.0f * wantedBorder ? h / 2.0f : wantedBorder;
    if (w < 2.0f * borderPixels) {
        borderPixels = w / 2.0f;
    }
}

void AM_RectShape::writeOwnScript(std::FILE* file)
{
    // The keys must stay the same as those readOwnProperty compares, or written settings are not
    // recognised on reading.
    writeOwnLine(file, "border", 0, border);
    writeOwnLine(file, "radius", 0, radius);
}

// Returns whether the key belongs to this shape, not whether a value was stored: a known key
// without a number returns true and leaves the field as it was.
bool AM_RectShape::readOwnProperty(const char* key, int32_t, const float* number)
{
    if (std::strcmp(key, "border") == 0) {
        if (number) {
            border = std::clamp(*number, 0.0f, 1.0f);
        }
        return true;
    }
    if (std::strcmp(key, "radius") == 0) {
        if (number) {
            radius = std::clamp(*number, 0.0f, 1.0f);
        }
        return true;
    }
    return false;
}

// --- rounded rectangle ------------------------------------------------------------

AM_RoundRect::AM_RoundRect(AM_ViewManBase* owner, int32_t skin)
    : AM_RectShape(owner, skin, "Rounded Rect")
{
}

void AM_RoundRect::draw(AM_Context& context, const Rect& rect, const AM_Colour* colour1, const AM_Colour* colour2,
                        float, float, float alpha)
{
    AM_ShapeFade fade(alpha);
    if (fade.drawsNothing()) {
        return;
    }
    // A colour passed by the caller takes precedence over the shape's own slot; when both are null
    // that part is not drawn.
    const AM_Colour* fill = fade.use(colour1 ? colour1 : colourSlots[0]);
    const AM_Colour* outline = fade.use(colour2 ? colour2 : colourSlots[1]);
    float b = 0.0f;
    float r = 0.0f;
    limitBorderAndRadius(rect.width, rect.height, b, r);
    if (r >= 1.0f) {
        Point points[POINT_ROOM];
        const Rect inner = inset(rect, b / 2.0f);
        // The radius shrinks with the inset so that the outer edge keeps the full one: with radius
        // 20 and border 4 the middle line has 18, and half the stroke brings it back to 20.
        const int32_t count = computeCirclePoints(points, &inner, r - b / 2.0f);
        if (fill) {
            context.setColour(fill);
            context.fillPolygon(points, count, nullptr);
        }
        if (outline) {
            context.setColour(outline);
            context.strokePolyline(points, count, true, b);
        }
    } else {
        if (fill) {
            context.setColour(fill);
            // Inset by the whole border, so the fill ends where the stroke's inner edge begins.
            context.fillRect(inset(rect, b));
        }
        if (outline) {
            context.setColour(outline);
            context.strokeRect(inset(rect, b / 2.0f), b);
        }
    }
    // Reached from both branches, after the last drawing call; only the early return above skips
    // it.
    fade.finish(context);
}

// --- lollipop rectangle -----------------------------------------------------------

AM_LolliRect::AM_LolliRect(AM_ViewManBase* owner, int32_t skin)
    : AM_RectShape(owner, skin, "Lolli Rect")
{
}

const char* AM_LolliRect::getPropertyRowName(int32_t row)
{
    static constexpr const char* NAMES[] = {"border", "radius", "shadowSize", "shadowAlpha"};
    return row >= 0 && row < 4 ? NAMES[row] : "huh?";
}

void AM_LolliRect::adjustPropertyRow(int32_t row, float delta)
{
    // The order must match the names in getPropertyRowName, since both are indexed by the same row
    // number.
    float* const fields[] = {&border, &radius, &shadowSize, &shadowAlpha};
    float* field = row >= 0 && row < 4 ? fields[row] : nullptr;
    if (field) {
        *field = static_cast<float>(std::clamp(static_cast<double>(*field) + static_cast<double>(delta) * 0.01, 0.0,
                                               1.0));
    }
    reportRow(row, field);
}

void AM_LolliRect::draw(AM_Context& context, const Rect& rect, const AM_Colour*, const AM_Colour*, float, float, float)
{
    // Colours of the slots with their own alpha: the lollipop ignores the
    // colour arguments, the value and the alpha.
    const float shadow = std::clamp(shadowSize, 0.0f, 1.0f) * 10.0f;
    // Whole pixels from 0 to 10, and none when either side is under 16: a shadowSize of 0.55 gives
    // 5.
    const float size = rect.width >= 16.0f && rect.height >= 16.0f ? std::floor(shadow) : 0.0f;
    // The body gives up this much on the right and at the bottom to make room for the shadow, and
    // border and radius are limited by the reduced size.
    const float w = rect.width - size;
    const float h = rect.height - size;
    float b = 0.0f;
    float r = 0.0f;
    limitBorderAndRadius(w, h, b, r);
    Point points[POINT_ROOM];
    // The shadow is painted first so that the body covers most of it.
    if (size != 0.0f && colourSlots[2]) {
        // The right edge lies at x + 1.5 * size + w - size, half a shadow size short of the full
        // rectangle. That gap is kept for the halo.
        Rect area{rect.x + 1.5f * size, rect.y + 1.5f * size, w - size, h - size};
        const AM_Colour::Rgba tone = colourSlots[2]->getRGBAf();
        float shade = shadowAlpha;
        context.setColourRGBA(tone.red, tone.green, tone.blue, shade);
        // The outline is computed inside the argument list; this works because arguments are
        // evaluated before fillPolygon starts reading the buffer.
        context.fillPolygon(points, computeCirclePoints(points, &area, r), nullptr);
        const float halo = size / 2.0f;
        // Each pass grows the area by one pixel and lowers the alpha, which softens the edge. With
        // size 5 the halo is 2.5, so two passes run and stop half a pixel inside the full
        // rectangle; an alpha of 0.4 goes to about 0.28 and then 0.2.
        for (int32_t j = 1; static_cast<float>(j) < halo; ++j) {
            shade *= 0.707f;
            area = inset(area, -1.0f);
            context.setColourRGBA(tone.red, tone.green, tone.blue, shade);
            context.fillPolygon(points, computeCirclePoints(points, &area, r + 1.0f), nullptr);
        }
    }
    const Rect body{rect.x + b / 2.0f, rect.y + b / 2.0f, w - b, h - b};
    // Reuses the shadow's buffer, which is no longer needed. Fill and stroke below share this one
    // outline.
    const int32_t count = computeCirclePoints(points, &body, r - b / 2.0f);
    if (colourSlots[0]) {
        context.setColour(colourSlots[0]);
        context.fillPolygon(points, count, nullptr);
    }
    if (colourSlots[1]) {
        context.setColour(colourSlots[1]);
        context.strokePolyline(points, count, true, b);
    }
}

void AM_LolliRect::writeOwnScript(std::FILE* file)
{
    // The base writes border and radius; leaving out this call would lose them from the script.
    AM_RectShape::writeOwnScript(file);
    writeOwnLine(file, "shadowSize", 0, shadowSize);
    writeOwnLine(file, "shadowAlpha", 0, shadowAlpha);
}

bool AM_LolliRect::readOwnProperty(const char* key, int32_t id, const float* number)
{
    if (std::strcmp(key, "shadowSize") == 0) {
        if (number) {
            shadowSize = std::clamp(*number, 0.0f, 1.0f);
        }
        return true;
    }
    if (std::strcmp(key, "shadowAlpha") == 0) {
        if (number) {
            shadowAlpha = std::clamp(*number, 0.0f, 1.0f);
        }
        return true;
    }
    // Keys not handled above go to the base, which knows border and radius and returns false for
    // the rest.
    return AM_RectShape::readOwnProperty(key, id, number);
}

// --- captioned rectangle ----------------------------------------------------------

namespace {

// The caption rectangle's colours: the body, the caption band over it, and
// the bevel's upper left and lower right halves (upper left alone outlines
// the whole rectangle).
struct CaptionColours {
    const AM_Colour* body;
    const AM_Colour* band;
    const AM_Colour* upperLeft;
    // Looked at only when upperLeft is set; alone it draws nothing.
    const AM_Colour* lowerRight;
};

// Rounded corners: the outline's upper half closed at the caption's height
// is the band, the lower half closed there the body; the bevel splits the
// outline an eighth of the way before its start and before its middle.
void drawRoundedCaption(AM_Context& context, Point* points, int32_t count, float cap, float border,
                        const CaptionColours& colours)
{
    // Needs an arc outline of at least 8 points. The first half then ends where the upper right
    // arc meets the right edge, level with point 0 on the left.
    const int32_t half = count / 2;
    if (colours.body || colours.band) {
        const Point right{points[half - 1].x, points[half - 1].y + cap};
        const Point left{points[0].x, points[0].y + cap};
        // Two places more than an outline needs, for the points that close each half at the
        // caption line.
        Point run[POINT_ROOM + 2];
        std::copy(points, points + half, run);
        run[half] = right;
        run[half + 1] = left;
        if (colours.band) {
            context.setColour(colours.band);
            context.fillPolygon(run, half + 2, nullptr);
        }
        // The body starts with left and then right because the lower half goes on from the right
        // edge; swapped, the polygon would cross itself.
        run[0] = left;
        run[1] = right;
        std::copy(points + half, points + count, run + 2);
        if (colours.body) {
            context.setColour(colours.body);
            context.fillPolygon(run, count - half + 2, nullptr);
        }
    }
    if (colours.upperLeft) {
        context.setColour(colours.upperLeft);
        if (colours.lowerRight) {
            // Half a corner's points, so the colours change in the middle of the upper right and
            // lower left arcs. With 40 points m is 5: the first stroke takes points 35 to 39 and
            // then 0 to 15, the second 15 to 35. Both have half + 1 = 21 points and share their
            // end points, which leaves no gap.
            const int32_t m = count / 8;
            Point run[POINT_ROOM + 2];
            std::copy(points + count - m, points + count, run);
            std::copy(points, points + half - m + 1, run + m);
            context.strokePolyline(run, half + 1, false, border);
            context.setColour(colours.lowerRight);
            context.strokePolyline(points + half - m, half + 1, false, border);
        } else {
            context.strokePolyline(points, count, true, border);
        }
    }
}

// Square corners: a band and a body in fillArea, and a bevel on rect split at
// the lower left and upper right corners.
void drawSquareCaption(AM_Context& context, const Rect& rect, const Rect& fillArea, float caption, float border,
                       const CaptionColours& colours)
{
    if (colours.body || colours.band) {
        // A caption taller than the area takes all of it: with height 12 and caption 20 the band
        // is 12 high and no body is drawn.
        const float bandHeight = std::min(fillArea.height, caption);
        if (colours.band) {
            context.setColour(colours.band);
            context.fillRect({fillArea.x, fillArea.y, fillArea.width, bandHeight});
        }
        if (colours.body && fillArea.height - bandHeight > 0.0f) {
            context.setColour(colours.body);
            context.fillRect({fillArea.x, fillArea.y + bandHeight, fillArea.width, fillArea.height - bandHeight});
        }
    }
    if (colours.upperLeft) {
        // The four coordinates follow the middle of the border, so the stroke's outer edge falls
        // on rect.
        const float x1 = rect.x + border / 2.0f;
        const float y1 = rect.y + border / 2.0f;
        const float x2 = x1 + rect.width - border;
        const float y2 = y1 + rect.height - border;
        context.setColour(colours.upperLeft);
        if (colours.lowerRight) {
            // Both strokes run from the lower left to the upper right corner. The second is
            // painted over the first where they meet.
            const Point first[3] = {{x1, y2}, {x1, y1}, {x2, y1}};
            context.strokePolyline(first, 3, false, border);
            const Point second[3] = {{x1, y2}, {x2, y2}, {x2, y1}};
            context.setColour(colours.lowerRight);
            context.strokePolyline(second, 3, false, border);
        } else {
            context.strokeRect({x1, y1, rect.width - border, rect.height - border}, border);
        }
    }
}

} // namespace

AM_CaptionRect::AM_CaptionRect(AM_ViewManBase* owner, int32_t skin)
    : AM_RectShape(owner, skin, "Captioned Rect")
{
}

const char* AM_CaptionRect::getPropertyRowName(int32_t row)
{
    static constexpr const char* NAMES[] = {"border", "radius", "caption"};
    return row >= 0 && row < 3 ? NAMES[row] : "huh?";
}

void AM_CaptionRect::adjustPropertyRow(int32_t row, float delta)
{
    if (row == 2) {
        // The caption is held in pixels, so delta is added unscaled, unlike the fractions of the
        // other rows.
        caption = std::clamp(caption + delta, 5.0f, 100.0f);
        reportRow(row, &caption);
        return;
    }
    AM_RectShape::adjustPropertyRow(row, delta);
}

void AM_CaptionRect::draw(AM_Context& context, const Rect& rect, const AM_Colour* colour1, const AM_Colour* colour2,
                          float, float, float)
{
    // The caller's colours can replace the body and the band only; the bevel is taken from the
    // slots.
    const CaptionColours colours{colour1 ? colour1 : colourSlots[0], colour2 ? colour2 : colourSlots[1],
                                 colourSlots[2], colourSlots[3]};
    float b = 0.0f;
    float r = 0.0f;
    limitBorderAndRadius(rect.width, rect.height, b, r);
    const float innerRadius = r - b / 2.0f;
    const Rect inner = inset(rect, b / 2.0f);
    Point points[POINT_ROOM + 2];
    // Gives 0 for square corners, 4 when the inner radius is under 2, and 8 or more for real arcs.
    // The choice of drawing routine below rests on these values.
    const int32_t count = r >= 1.0f ? computeCirclePoints(points, &inner, innerRadius) : 0;
    if (count > 4) {
        // The distance from the end of the upper arcs down to the caption line, hence the radius
        // is subtracted: caption 20 with inner radius 8 leaves 12. A caption shorter than the
        // radius still gets 1, which keeps the closing line below the arcs.
        const float cap = std::max(1.0f, std::min(rect.height - innerRadius, caption - innerRadius));
        drawRoundedCaption(context, points, count, cap, b, colours);
        return;
    }
    // Square corners, and rounded ones too small for arcs (an inner radius
    // below 2 gives the four corners only).
    drawSquareCaption(context, rect, count == 4 ? inner : inset(rect, b), caption, b, colours);
}

void AM_CaptionRect::writeOwnScript(std::FILE* file)
{
    AM_RectShape::writeOwnScript(file);
    writeOwnLine(file, "caption", 0, caption);
}

bool AM_CaptionRect::readOwnProperty(const char* key, int32_t id, const float* number)
{
    if (std::strcmp(key, "caption") == 0) {
        if (number) {
            // The same limits as in adjustPropertyRow, so a script cannot set a height that
            // editing could not reach.
            caption = std::clamp(*number, 5.0f, 100.0f);
        }
        return true;
    }
    return AM_RectShape::readOwnProperty(key, id, number);
}
