// The segment envelope's drawing: the segment walk, the shape pieces with
// repeats, their clipping to the cut-corner outline, and the control's
// geometry and draw pass.

#include "AM_View/Controls/Editors/AM_View_SegmentEnvelope.h"

#include "AM_View/Controls/Geometry/AM_PolygonClip.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <algorithm>
#include <cmath>

namespace AM_SegmentEnvelopeShape {

namespace {

using Piece = BezierSegment;

constexpr float kPi = 3.14159265358979f;

// NaN goes to fallback, everything else into [low, high].
float held(float value, float low, float high, float fallback)
{
    // The NaN test comes first because std::clamp compares with <, which is false for NaN, so NaN
    // would pass through and spread into each coordinate built from it.
    if (std::isnan(value)) {
        return fallback;
    }
    return std::clamp(value, low, high);
}

// A level line written as a cubic, so gaps go through the same table, clipping and stroke as the
// curves. Control points at the thirds make x advance evenly with the curve parameter.
Piece flatPiece(float x0, float x1, float level)
{
    const float width = x1 - x0;
    return Piece{{x0, level}, {x0 + width / 3.0f, level}, {x0 + 2.0f * width / 3.0f, level}, {x1, level}};
}

// The shape of values in the unit square: one or two pieces.
int32_t buildShape(const Values& v, Piece out[2])
{
    // buildShape relies on values already held to their ranges, as valuesAt delivers them: levels
    // in 0..1 and curve in -1..1. Pieces come in ascending x, with y growing upward.
    const float s = v.startLevel;
    const float e = v.endLevel;
    const float c = v.curve;
    switch (v.shape) {
    case 1: { // Square: the start level for a share u of the segment, then the end level
        // The curve moves the step's position: -1 gives u = 0 and only the end level, 0 gives a
        // step at the middle, 1 gives u = 1 and only the start level. The two tests leave out a
        // part of zero width. The vertical jump between the parts is not made here; segmentPath
        // adds it.
        const float u = 0.5f * c + 0.5f;
        int32_t n = 0;
        if (u > 0.0f) {
            out[n++] = Piece{{0.0f, s}, {u / 2.0f, s}, {u / 2.0f, s}, {u, s}};
        }
        if (1.0f - u > 0.0f) {
            const float middle = u + (1.0f - u) / 2.0f;
            out[n++] = Piece{{u, e}, {middle, e}, {middle, e}, {1.0f, e}};
        }
        return n;
    }
    case 2: { // Triangle: from the end level up to the start level at the middle and back
        // The two pieces mirror each other about x = 0.5. At curve 0 both branches give straight
        // flanks, because each control point falls on an end of its piece.
        const float a = std::fabs(c);
        if (c <= 0.0f) {
            // A negative curve pulls the inner control points down at x = 0.5, making a pointed
            // peak. At -1 inner equals the end level, so the line stays near it and then rises
            // steeply to the middle.
            const float inner = s + a * (e - s);
            out[0] = Piece{{0.0f, e}, {a / 2.0f, e}, {0.5f, inner}, {0.5f, s}};
            out[1] = Piece{{0.5f, s}, {0.5f, inner}, {1.0f - a / 2.0f, e}, {1.0f, e}};
        } else {
            // A positive curve makes both ends of each flank level, an S shape. At 1 the control
            // points of the first flank are (0.5, e) and (0, s).
            out[0] = Piece{{0.0f, e}, {c / 2.0f, e}, {0.5f - c / 2.0f, s}, {0.5f, s}};
            out[1] = Piece{{0.5f, s}, {0.5f + c / 2.0f, s}, {1.0f - c / 2.0f, e}, {1.0f, e}};
        }
        return 2;
    }
    default: { // Saw: one piece from the start level to the end level
        // p and q are the levels a straight line has at x = 0.25 and 0.75, so curve 0 gives
        // exactly that line. The curve then moves both control points toward one corner: at 1 both
        // reach (1, s), holding the start level before the fall, and at -1 both reach (0, e),
        // leaving it at once.
        const float p = e + 0.75f * (s - e);
        const float q = e + 0.25f * (s - e);
        const float sigma = c > 0.0f ? 1.0f : 0.0f;
        const float t = c > 0.0f ? s : e;
        const float a = std::fabs(c);
        out[0] = Piece{{0.0f, s},
                       {0.25f + (sigma - 0.25f) * a, p + (t - p) * a},
                       {0.75f + (sigma - 0.75f) * a, q + (t - q) * a},
                       {1.0f, e}};
        return 1;
    }
    }
}

// The real roots of D(t) = a t^3 + b t^2 + c t + d in [0.01, 1], ascending.
int32_t crossings(double a, double b, double c, double d, double roots[3])
{
    double found[3];
    int32_t n = 0;
    // A leading coefficient under 0.1 is dropped and the next lower degree solved, since dividing
    // by a tiny one would blow up the rounding errors. The coefficients are in pixels, so the
    // neglected term shifts the distance by less than a tenth of a pixel for t in 0..1.
    if (std::fabs(a) >= 0.1) {
        const double B = b / a;
        const double C = c / a;
        const double E = d / a;
        // Substituting t = x - B/3 removes the square term and leaves x^3 + p x + q = 0. The sign
        // of delta then tells the number of real roots, and each result subtracts B/3 to return to
        // t.
        const double p = (3.0 * C - B * B) / 3.0;
        const double q = (2.0 * B * B * B - 9.0 * B * C + 27.0 * E) / 27.0;
        const double delta = (q / 2.0) * (q / 2.0) + (p / 3.0) * (p / 3.0) * (p / 3.0);
        if (delta < 0.0) {
            // A negative delta means three different real roots and implies p < 0, so the square
            // root is real and rho is above zero. The clamp catches a ratio that rounding pushed
            // just past 1, where acos would return NaN.
            const double rho = std::sqrt(-(p / 3.0) * (p / 3.0) * (p / 3.0));
            const double phi = std::acos(std::clamp(-q / (2.0 * rho), -1.0, 1.0));
            for (int32_t k = 0; k < 3; ++k) {
                found[n++] = 2.0 * std::cbrt(rho) * std::cos((phi + 2.0 * kPi * k) / 3.0) - B / 3.0;
            }
        } else if (delta == 0.0) {
            // Here two roots coincide. The double root -u is listed once; when u is 0 as well, all
            // three coincide and the same value is listed twice.
            const double u = std::cbrt(-q / 2.0);
            found[n++] = 2.0 * u - B / 3.0;
            found[n++] = -u - B / 3.0;
        } else {
            const double root = std::sqrt(delta);
            found[n++] = std::cbrt(root - q / 2.0) - std::cbrt(root + q / 2.0) - B / 3.0;
        }
    } else if (std::fabs(b) >= 0.1) {
        const double disc = c * c - 4.0 * b * d;
        // A negative discriminant means the curve stays on one side of the edge's line, so no root
        // is added.
        if (disc >= 0.0) {
            found[n++] = (-c + std::sqrt(disc)) / (2.0 * b);
            found[n++] = (-c - std::sqrt(disc)) / (2.0 * b);
        }
    } else if (std::fabs(c) >= 0.1) {
        found[n++] = -d / c;
    }
    int32_t counted = 0;
    for (int32_t i = 0; i < n; ++i) {
        // Roots near 0 are left out because a piece made by an earlier split starts on the edge
        // itself. Counting that start as a crossing would split the same piece there again and
        // again.
        if (found[i] >= 0.01 && found[i] <= 1.0) {
            roots[counted++] = found[i];
        }
    }
    // At most three: an insertion sort.
    for (int32_t i = 1; i < counted; ++i) {
        for (int32_t j = i; j > 0 && roots[j] < roots[j - 1]; --j) {
            std::swap(roots[j], roots[j - 1]);
        }
    }
    return counted;
}

Point lerp(Point a, Point b, float t)
{
    return Point{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

// de Casteljau: the piece split at t into its two parts.
void split(const Piece& piece, float t, Piece& first, Piece& second)
{
    // Three rounds of interpolation give all the control points of both halves. Both halves take
    // p0123 itself as their common point, so no gap opens between them.
    const Point p01 = lerp(piece.start, piece.control1, t);
    const Point p12 = lerp(piece.control1, piece.control2, t);
    const Point p23 = lerp(piece.control2, piece.end, t);
    const Point p012 = lerp(p01, p12, t);
    const Point p123 = lerp(p12, p23, t);
    const Point p0123 = lerp(p012, p123, t);
    first = Piece{piece.start, p01, p012, p0123};
    second = Piece{p0123, p123, p23, piece.end};
}

// Examinations of pieces against one edge, beyond which the rest of the
// list stays as it is: every split removes a part of a piece, so real
// outlines need a few per piece; rounding noise must not loop for ever.
size_t examinationBudget(size_t pieces)
{
    // For example, one piece may be examined 24 times and ten pieces 96 times.
    return 16 + 8 * pieces;
}

// Keeps the parts of the pieces on the inner side of the line through from and to, working in
// place. The line counts as endless, so the result is right for a whole polygon only when that
// polygon is convex.
void clipAgainstEdge(std::vector<Piece>& pieces, Point from, Point to)
{
    const double dx = static_cast<double>(to.x) - from.x;
    const double dy = static_cast<double>(to.y) - from.y;
    const double length = std::hypot(dx, dy);
    // Corners that coincide give no direction to clip by, so such an edge removes nothing. Written
    // as a negation, the test also returns when the length is NaN.
    if (!(length > 1e-6)) {
        return;
    }
    // The unit normal makes distance a signed length in pixels, with positive values outside. For
    // an edge running toward larger x, the outside is at larger y, so the corners must be ordered
    // to suit this.
    const double nx = -dy / length;
    const double ny = dx / length;
    auto distance = [&](Point p) { return (p.x - from.x) * nx + (p.y - from.y) * ny; };

    // The budget is fixed from the count before clipping; pieces added by splits do not raise it.
    size_t budget = examinationBudget(pieces.size());
    size_t i = 0;
    while (i < pieces.size() && budget-- > 0) {
        // A copy, because pieces[i] is overwritten below and the insert may move the vector's
        // storage while both halves are still needed.
        const Piece piece = pieces[i];
        const double d0 = distance(piece.start);
        const double d1 = distance(piece.control1);
        const double d2 = distance(piece.control2);
        const double d3 = distance(piece.end);
        // Distance is linear in the point, so along the curve it is a cubic with d0 to d3 as its
        // control values. These lines rewrite it in powers of t for crossings, with d0 as the
        // constant term.
        const double a = -d0 + 3.0 * d1 - 3.0 * d2 + d3;
        const double b = 3.0 * d0 - 6.0 * d1 + 3.0 * d2;
        const double c = 3.0 * d1 - 3.0 * d0;
        double roots[3];
        const int32_t count = crossings(a, b, c, d0, roots);
        if (count == 0) {
            // Without a crossing one point decides for the whole piece. The end is used because
            // the start may lie on the edge after a split, where rounding gives its distance
            // either sign. After an erase, i already names the next piece.
            if (d3 > 0.0) {
                pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
            continue;
        }
        // A lone crossing in the last hundredth means the piece merely ends at the edge. Splitting
        // would only cut off a sliver, so the piece is kept or dropped whole, and the start
        // decides because the end's distance is about zero.
        if (count == 1 && roots[0] > 0.99) {
            if (d0 > 0.0) {
                pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
            continue;
        }
        bool splitHere = false;
        for (int32_t k = 0; k < count; ++k) {
            const double t = roots[k];
            // The derivative of the distance: negative where the curve moves inward, positive
            // where it moves outward.
            const double slope = 3.0 * a * t * t + 2.0 * b * t + c;
            if (std::fabs(slope) < 1.0) {
                continue; // the piece only touches the edge
            }
            Piece first;
            Piece second;
            split(piece, static_cast<float>(t), first, second);
            const bool moreRoots = k + 1 < count;
            if (slope < 0.0) {
                // Entering: the part inside stays; it may leave again.
                pieces[i] = second;
                // With more roots left, i stays so that the shortened piece is examined again at
                // the same place.
                if (!moreRoots) {
                    ++i;
                }
            } else {
                // Leaving: the part inside stays; the rest may come back.
                pieces[i] = first;
                // Without another root the rest stays outside and is dropped. Otherwise it goes in
                // right behind, where the increment below reaches it as the next piece to examine.
                if (moreRoots) {
                    pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(i) + 1, second);
                }
                ++i;
            }
            splitHere = true;
            // Only one split is made per examination. The remaining roots are parameters of the
            // whole piece and do not fit its halves, so they are solved anew.
            break;
        }
        if (!splitHere) {
            ++i;
        }
    }
}

// The rows of the repeat layout: up to which r a row holds, its items.
enum RepeatItem { COPY, GAP, SCALED };
// Entries of items past count are zero, which equals COPY, so only count tells where a row ends.
struct RepeatRow {
    float upTo;
    int32_t count;
    RepeatItem items[4];
};
// repeatLayout needs the rows in ascending order with upTo half a step apart: it takes the first
// row that reaches r and computes the progress from upTo - 0.5.
constexpr RepeatRow kRepeatRows[] = {{1.5f, 2, {COPY, GAP}},
                                     {2.0f, 2, {COPY, SCALED}},
                                     {2.5f, 3, {COPY, GAP, COPY}},
                                     {3.0f, 3, {COPY, SCALED, COPY}},
                                     {3.5f, 4, {COPY, COPY, COPY, GAP}},
                                     {4.0f, 4, {COPY, COPY, COPY, SCALED}}};

// How r repeats lay out: the row (none past 4), the whole copies, the
// gap's width and the scaled copy's height.
struct RepeatLayout {
    // Null is the sign for buildPieces to lay down plain copies without a gap or a scaled one.
    const RepeatRow* row = nullptr;
    // A scaled copy is counted too, since it takes the full width of a copy.
    int32_t copies = 0;
    float gap = 0.0f;
    float factor = 1.0f;
};

// Needs r above 1 and at least one piece in the shape; buildPieces returns earlier for anything
// else.
RepeatLayout repeatLayout(float r, int32_t shapeCount)
{
    RepeatLayout layout;
    if (r > 4.0f) {
        // Only stored data repeats more than 4 times: whole copies, as many
        // as the table holds.
        const int32_t room = MAX_PIECES / shapeCount;
        // Rounds to the nearest whole number, so 4.6 asks for 5 copies. The comparison with room
        // is made in double before the cast, because a huge or infinite r does not fit an int32_t.
        const double wanted = std::floor(static_cast<double>(r) + 0.5);
        layout.copies = wanted >= room ? room : static_cast<int32_t>(wanted);
        return layout;
    }
    const RepeatRow* row = &kRepeatRows[0];
    // The scan ends inside the table because r is at most 4 here, the last row's upTo. A value on
    // a limit stays in the lower row, so r = 1.5 still uses the first one.
    while (r > row->upTo) {
        ++row;
    }
    layout.row = row;
    bool grows = false;
    for (int32_t k = 0; k < row->count; ++k) {
        layout.copies += row->items[k] != GAP;
        grows = grows || row->items[k] == SCALED;
    }
    // Over each row's half step the gap opens to the width of a copy,
    // then the scaled copy grows to full height in it.
    const float along = 2.0f * (r - (row->upTo - 0.5f));
    // At r = 1.25 along is 0.5 with one copy, so the gap is 0.25 of the segment. At r = 1.75 along
    // is again 0.5, and the second copy has half height. At r = 1.5 the gap is 0.5, as wide as the
    // copy, so the change to the next row makes no jump in width.
    if (grows) {
        layout.factor = along;
    } else {
        layout.gap = along / static_cast<float>(layout.copies + 1);
    }
    return layout;
}

// The shape, already narrowed to a copy's width, and the level it scales about.
struct Copies {
    // Points to an array owned by the caller, which must outlive this struct.
    const Piece* shape;
    int32_t shapeCount;
    float endLevel;
};

// One copy of the shape after the pieces so far, its height scaled by scale.
void appendCopy(const Copies& copies, float scale, Piece table[MAX_PIECES], int32_t& n)
{
    const float e = copies.endLevel;
    // Moves the copy's start to where the table ends so far, which makes the order of calls the
    // order from left to right.
    const float shift = n > 0 ? table[n - 1].end.x - copies.shape[0].start.x : 0.0f;
    // A full table ends the copy early, even between the two pieces of a shape.
    for (int32_t i = 0; i < copies.shapeCount && n < MAX_PIECES; ++i) {
        Piece piece = copies.shape[i];
        for (Point* p : {&piece.start, &piece.control1, &piece.control2, &piece.end}) {
            p->x += shift;
            // The end level is the fixed point: scale 1 changes nothing and scale 0 flattens the
            // copy to a line at that level. With e = 0.2, a point at 1.0 and scale 0.5 lands at
            // 0.6.
            p->y = e + (p->y - e) * scale;
        }
        table[n++] = piece;
    }
}

} // namespace

// Steps outside the block answer false, which draw depends on when it asks for a neighbour: with
// step 2 magnified it asks for step -2.
bool startsSegment(const SegmentEnvelopeData& data, int32_t step)
{
    if (step < 0 || step >= SegmentEnvelopeData::STEPS) {
        return false;
    }
    // A block without a start at step 0 is walked as if it had one, so
    // every step belongs to a segment.
    return step == 0 || data.segmentStart[step] > 0;
}

int32_t segmentLength(const SegmentEnvelopeData& data, int32_t step)
{
    if (step < 0 || step >= SegmentEnvelopeData::STEPS) {
        return 0;
    }
    // The length stops at the end of the step's group of four, whatever the next group holds. For
    // step 5 with no starts at 6 and 7 the group ends at 8 and the length is 3.
    const int32_t groupEnd = (step / 4 + 1) * 4;
    int32_t next = step + 1;
    while (next < groupEnd && data.segmentStart[next] <= 0) {
        ++next;
    }
    return next - step;
}

// Drawing, hit testing and the start of edits read the block through here, so they agree on what a
// bad stored value means. The block itself is not changed, and a step out of range gets the
// defaults of Values.
Values valuesAt(const SegmentEnvelopeData& data, int32_t step)
{
    Values v;
    if (step < 0 || step >= SegmentEnvelopeData::STEPS) {
        return v;
    }
    const int32_t shape = data.shape[step];
    v.shape = shape >= 0 && shape <= 2 ? shape : 0;
    v.startLevel = held(data.startLevel[step], 0.0f, 1.0f, 0.0f);
    v.endLevel = held(data.endLevel[step], 0.0f, 1.0f, 0.0f);
    v.curve = held(data.curve[step], -1.0f, 1.0f, 0.0f);
    const float r = data.repeats[step];
    // Only the lower limit is applied, with NaN counting as 1. Values above 4 pass on, since
    // repeatLayout handles them separately.
    v.repeats = std::isnan(r) || r < 1.0f ? 1.0f : r;
    return v;
}

int32_t buildPieces(const Values& values, Piece table[MAX_PIECES])
{
    Piece shape[2];
    const int32_t shapeCount = buildShape(values, shape);
    const float r = values.repeats;
    // One repeat needs no layout. The count is tested too because a Square with a NaN curve yields
    // no piece, and repeatLayout divides by the count.
    if (!(r > 1.0f) || shapeCount == 0) {
        std::copy(shape, shape + shapeCount, table);
        return shapeCount;
    }
    const RepeatLayout layout = repeatLayout(r, shapeCount);
    // The copies share what the gap leaves, so everything together fills the width 1. At r = 1.25
    // the one copy is 0.75 wide beside the gap of 0.25.
    const float widthScale = (1.0f - layout.gap) / static_cast<float>(layout.copies);
    for (int32_t i = 0; i < shapeCount; ++i) {
        for (Point* p : {&shape[i].start, &shape[i].control1, &shape[i].control2, &shape[i].end}) {
            p->x *= widthScale;
        }
    }
    const Copies copies{shape, shapeCount, values.endLevel};
    int32_t n = 0;
    if (!layout.row) {
        for (int32_t c = 0; c < layout.copies; ++c) {
            appendCopy(copies, 1.0f, table, n);
        }
        return n;
    }
    for (int32_t k = 0; k < layout.row->count; ++k) {
        switch (layout.row->items[k]) {
        case COPY: appendCopy(copies, 1.0f, table, n); break;
        case SCALED: appendCopy(copies, layout.factor, table, n); break;
        case GAP: {
            // The gap lies at the end level, the same line a scaled copy of height 0 gives, so a
            // gap can turn into a growing copy without a visible jump.
            const float x = n > 0 ? table[n - 1].end.x : 0.0f;
            if (n < MAX_PIECES) {
                table[n++] = flatPiece(x, x + layout.gap, copies.endLevel);
            }
            break;
        }
        }
    }
    return n;
}

// Each edge cuts what the edges before it left over, which needs a convex polygon with its corners
// in the order clipAgainstEdge expects. With fewer than three corners the pieces stay unclipped.
void clipPieces(std::vector<Piece>& pieces, const std::vector<Point>& polygon)
{
    const size_t corners = polygon.size();
    if (corners < 3) {
        return;
    }
    for (size_t j = 0; j < corners && !pieces.empty(); ++j) {
        clipAgainstEdge(pieces, polygon[j], polygon[(j + 1) % corners]);
    }
}

} // namespace AM_SegmentEnvelopeShape

// --- Geometry of the control ----------------------------------------------------------------

float AM_View_SegmentEnvelope::magnifierMargin() const
{
    const float quarter = std::max(bounds[2] / 4.0f, 0.0f);
    // NaN is tested first because std::max would hand it back when it is the first argument. The
    // margin is at most a quarter of the width: 40 pixels for a width of 400, but 25 for a width
    // of 100.
    const float inset = std::isnan(magnifyInset) ? 40.0f : std::max(magnifyInset, 0.0f);
    return std::min(quarter, inset);
}

float AM_View_SegmentEnvelope::stepWidth() const
{
    if (magnifiedSegment < 0) {
        return bounds[2] / static_cast<float>(STEPS);
    }
    // Four steps fill the width without the two margins, so one step is a quarter of the width
    // less half a margin. A width of 400 with margins of 40 gives 80, and four of those make 320.
    const double quarter = static_cast<double>(bounds[2]) / 4.0;
    return static_cast<float>(quarter - static_cast<double>(magnifierMargin()) / 2.0);
}

// The x of step 0, from which all other steps are counted. In a magnifier it can lie far left of
// the control: with x at 0, a width of 400, margins of 40 and step 6 magnified it is -280, which
// puts step 4 at 40.
float AM_View_SegmentEnvelope::stepOrigin() const
{
    if (magnifiedSegment < 0) {
        return bounds[0];
    }
    // The group of four steps holding the magnified one fills the middle;
    // its neighbours show in the margins.
    return bounds[0] + magnifierMargin() - 4.0f * static_cast<float>(magnifiedSegment / 4) * stepWidth();
}

Rect AM_View_SegmentEnvelope::segmentRect(int32_t step) const
{
    const float s = stepWidth();
    // For a step out of range the length is 0, so the rectangle has no width.
    const int32_t length = AM_SegmentEnvelopeShape::segmentLength(block(), step);
    return Rect{stepOrigin() + static_cast<float>(step) * s, bounds[1], static_cast<float>(length) * s, bounds[3]};
}

Rect AM_View_SegmentEnvelope::toolSquare(int32_t step, int32_t n) const
{
    const Rect r = segmentRect(step);
    const float t = toolSize;
    const auto x = static_cast<float>(static_cast<double>(r.x) + (static_cast<double>(r.width) - t) / 2.0);
    // Three squares share the height with four equal gaps. A height of 100 and a size of 20 give
    // gaps of 10 and tops at 10, 40 and 70. When the squares do not fit, the gap turns negative
    // and they overlap.
    const float gap = (r.height - 3.0f * t) / 4.0f;
    const float k = static_cast<float>(n);
    return Rect{x, r.y + (k + 1.0f) * gap + k * t, t, t};
}

std::vector<Point> AM_View_SegmentEnvelope::clipPolygon() const
{
    std::vector<Point> points;
    clipPolygonPoints(points, Rect{bounds[0], bounds[1], bounds[2], bounds[3]}, hexagonClip);
    return points;
}

std::vector<Point> AM_View_SegmentEnvelope::backgroundPolygon() const
{
    // The clip outline's construction on the full bounds: the outline of
    // bounds grown by the pixel the clip outline steps in.
    std::vector<Point> points;
    clipPolygonPoints(points, Rect{bounds[0] - 1.0f, bounds[1] - 1.0f, bounds[2] + 2.0f, bounds[3] + 2.0f},
                      hexagonClip);
    return points;
}

std::vector<AM_SegmentEnvelopeShape::Piece> AM_View_SegmentEnvelope::segmentPath(int32_t step) const
{
    using namespace AM_SegmentEnvelopeShape;
    std::vector<Piece> path;
    if (step < 0 || step >= STEPS) {
        return path;
    }
    Piece table[MAX_PIECES];
    const int32_t count = buildPieces(valuesAt(block(), step), table);
    const Rect r = segmentRect(step);
    // Levels grow upward and pixels downward, so y is flipped. One pixel is left free at the top
    // and bottom for the thick stroke: in a height of 102, level 1 lies at 1 and level 0 at 101.
    auto toPixels = [&](Point p) { return Point{r.x + p.x * r.width, r.y + r.height - 1.0f - p.y * (r.height - 2.0f)}; };
    // Each piece can bring at most one joining piece with it, so twice the count is enough until
    // clipping.
    path.reserve(static_cast<size_t>(2 * count));
    for (int32_t i = 0; i < count; ++i) {
        const Piece piece{toPixels(table[i].start), toPixels(table[i].control1), toPixels(table[i].control2),
                          toPixels(table[i].end)};
        if (!path.empty()) {
            const Point from = path.back().end;
            const Point to = piece.start;
            if (from.x != to.x || from.y != to.y) {
                // A jump (the square's step, a copy starting again) is drawn as a straight piece.
                path.push_back(Piece{from, lerp(from, to, 1.0f / 3.0f), lerp(from, to, 2.0f / 3.0f), to});
            }
        }
        path.push_back(piece);
    }
    // Clipping comes after the joining pieces are in. Done earlier, it would leave gaps at the
    // outline that look like jumps and would be bridged across the cut corners.
    const std::vector<Point> outline = clipPolygon();
    if (!outline.empty() && !path.empty()) {
        clipPieces(path, outline);
    }
    return path;
}

// --- Drawing --------------------------------------------------------------------------------

void AM_View_SegmentEnvelope::draw(AM_Context& context)
{
    // This has to run before anything is measured, because stepWidth and stepOrigin depend on
    // whether a segment is magnified.
    if (source && magnifiedSegment < 0) {
        // A magnifier's first draw shows the source's first segment.
        source->selectedSegment = 0;
        attachMagnifier(this, source, 0);
        source->invalidate();
        updateShapeListeners();
        source->updateShapeListeners();
    }
    const Rect area{bounds[0], bounds[1], bounds[2], bounds[3]};
    // No path below returns before the matching popClip, and a new early return would have to keep
    // that balance.
    context.pushClip();
    context.intersectClipRect(area);
    applyUsageProfile();
    if (AM_Colour* background = getColour(COLOUR_BACKGROUND)) {
        context.setColour(background);
        const std::vector<Point> outline = backgroundPolygon();
        if (hexagonClip > 0.0f && !outline.empty()) {
            context.fillPolygon(outline.data(), static_cast<int32_t>(outline.size()), nullptr);
        } else {
            context.fillRect(area);
        }
    }
    if (AM_Colour* border = getColour(COLOUR_BORDER)) {
        context.setColour(border);
        // Half a pixel inward puts the one pixel wide stroke on whole pixels inside the clip; on
        // the boundary itself half of it would be cut away.
        context.strokeRect(Rect{area.x + 0.5f, area.y + 0.5f, area.width - 1.0f, area.height - 1.0f}, 1.0f);
    }
    if (AM_Graphic* graphic = getGraphic(0)) {
        graphic->draw(context, area, 1.0f);
    }
    const Data& data = block();
    if (magnifiedSegment < 0) {
        for (int32_t step = 0; step < STEPS; ++step) {
            if (AM_SegmentEnvelopeShape::startsSegment(data, step)) {
                drawSegment(context, step);
            }
        }
    } else {
        const int32_t k = magnifiedSegment;
        // A magnifier draws the magnified segment and, in the margins, the steps four before and
        // four after it, provided a segment starts there.
        if (k != 0 && AM_SegmentEnvelopeShape::startsSegment(data, k - 4)) {
            drawSegment(context, k - 4);
        }
        drawSegment(context, k);
        if (k <= 27 && AM_SegmentEnvelopeShape::startsSegment(data, k + 4)) {
            drawSegment(context, k + 4);
        }
    }
    if ((getState() & STATE_EDIT) && hexagonClip > 0.0f) {
        const std::vector<Point> outline = clipPolygon();
        if (!outline.empty()) {
            context.setColourRGBA32(0xcc00ccaa);
            context.strokePolyline(outline.data(), static_cast<int32_t>(outline.size()), true, 2.0f);
        }
    }
    context.popClip();
}

void AM_View_SegmentEnvelope::drawSegment(AM_Context& context, int32_t step)
{
    if (step < 0 || step >= STEPS) {
        return;
    }
    const Rect r = segmentRect(step);
    const float bx = bounds[0];
    const float by = bounds[1];
    // Skips segments wholly outside the control. The comparisons are strict, so one that just
    // touches the border is still drawn.
    if (r.x + r.width < bx || by + bounds[3] < r.y || bx + bounds[2] < r.x || r.y + r.height < by) {
        return;
    }
    if (AM_Colour* left = getColour(COLOUR_SEGLINE_LEFT)) {
        context.setColour(left);
        context.drawLine(Point{r.x + 0.5f, r.y}, Point{r.x + 0.5f, r.y + r.height}, 1.0f);
    }
    if (AM_Colour* right = getColour(COLOUR_SEGLINE_RIGHT)) {
        context.setColour(right);
        const float x = r.x + r.width - 0.5f;
        context.drawLine(Point{x, r.y}, Point{x, r.y + r.height}, 1.0f);
    }
    // Hovering lights the line only while no handle or tool is under the pointer; otherwise that
    // part is lit instead.
    const bool highlighted = selectedSegment == step ||
                             (hoveredSegment == step && features.hoverHighlights && hoveredPart == PART_NONE);
    AM_Colour* line = getColour(COLOUR_LINE);
    // Without a colour for selection a highlighted segment keeps the normal line colour.
    if (AM_Colour* selected = getColour(COLOUR_LINE_SELECTED); highlighted && selected) {
        line = selected;
    }
    if (line) {
        context.setColour(line);
        const std::vector<AM_SegmentEnvelopeShape::Piece> path = segmentPath(step);
        if (!path.empty()) {
            context.strokeBezierPath(path, 2.0f, false);
        }
    }
    // In a magnifier only the magnified segment shows handles and tools, not its neighbours in the
    // margins.
    if (hoveredSegment == step && (magnifiedSegment < 0 || magnifiedSegment == step)) {
        if (features.showHandles) {
            drawHandles(context, r, step);
        }
        if (features.showTools) {
            drawTools(context, step);
        }
    }
}

void AM_View_SegmentEnvelope::drawHandles(AM_Context& context, const Rect& r, int32_t step)
{
    const AM_SegmentEnvelopeShape::Values v = AM_SegmentEnvelopeShape::valuesAt(block(), step);
    const float hw = handleWidth;
    const float hh = handleHeight;
    for (const int32_t part : {PART_LEFT_HANDLE, PART_RIGHT_HANDLE}) {
        AM_Colour* colour = getColour(COLOUR_TOOL);
        if (AM_Colour* hot = getColour(COLOUR_TOOL_SELECTED); hot && hoveredPart == part) {
            colour = hot;
        }
        if (!colour) {
            continue;
        }
        // A flag whose point touches the segment's edge at the level's height.
        const float level = 1.0f - (part == PART_LEFT_HANDLE ? v.startLevel : v.endLevel);
        // The flag moves over the height less its own, while its point uses the full height, so
        // both stay inside the segment. With a height of 100 and a flag of 10, the top is at 0, 45
        // and 90 for levels 1, 0.5 and 0, and the point at 0, 50 and 100.
        const float top = r.y + (r.height - hh) * level;
        const float edge = part == PART_LEFT_HANDLE ? r.x : r.x + r.width;
        // Mirrors the flag so that its body lies inside the segment on either side.
        const float dir = part == PART_LEFT_HANDLE ? 1.0f : -1.0f;
        const Point flag[5] = {{edge, r.y + r.height * level},
                               {edge + dir * hh, top + hh},
                               {edge + dir * hw, top + hh},
                               {edge + dir * hw, top},
                               {edge + dir * hh, top}};
        context.setColour(colour);
        context.fillPolygon(flag, 5, nullptr);
    }
}

void AM_View_SegmentEnvelope::drawTools(AM_Context& context, int32_t step)
{
    for (int32_t n = 0; n < 3; ++n) {
        // The ids of the three tools must be consecutive and in the order of the squares; hitTest
        // forms them by the same sum.
        const int32_t part = PART_SHAPE_TOOL + n;
        AM_Colour* colour = getColour(COLOUR_TOOL);
        if (AM_Colour* hot = getColour(COLOUR_TOOL_SELECTED); hot && hoveredPart == part) {
            colour = hot;
        }
        if (!colour) {
            continue;
        }
        context.setColour(colour);
        context.fillRect(toolSquare(step, n));
    }
}
