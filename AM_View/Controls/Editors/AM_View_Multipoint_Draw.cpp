/*
 * Paints the control from its current state and changes none of it. draw sets the clip, paints the
 * shared layers and hands over to drawCurveModes or drawSampleMode by editMode. In the curve modes
 * wave coordinates reach the screen through screenOf, and both the fill and the main line take
 * their points from buildSegmentPolyline, so they follow the same outline. Level +1 lies at the
 * bottom in the curve modes, while sample +1 lies at the top, which is why the two paths use
 * opposite signs.
 */
#include "AM_View/Controls/Editors/AM_View_Multipoint.h"

#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "graphics/AM_PolylineGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// The drawing of the multi-point editor: background, border and label, then
// in the curve modes the fill under the current wave, the morph curve at the
// "Select" position, the current wave and its dots; in sample drawing the
// morph line and the sample stems; the rubber band last. Everything works
// on fixed buffers: at most 1000 points for the fill, 100 per segment.

namespace {

// Points a segment is sampled with before thinning.
constexpr int32_t kSegmentSamples = 32;
constexpr int32_t kSegmentLimit = 100;
constexpr int32_t kFillLimit = 1000;
// Straight pieces per segment of the morph curve.
constexpr int32_t kMorphPieces = 10;
constexpr float kThinDistance = 0.5f;
constexpr float kThinTolerance = 0.2f;

} // namespace

// Maps x 0 .. 1 over the inner width and y -1 .. +1 from top to bottom. With bounds 0, 0, 200, 100
// the inner area is 5, 5, 190, 90, so x = 0.5, y = 0 lands at 100.5, 50.
Point AM_View_Multipoint::screenOf(float x, float y) const
{
    const Rect inner = getInnerRect();
    return Point{inner.x + 0.5f + inner.width * x, inner.y + inner.height * (y + 1.0f) / 2.0f};
}

// Samples one segment evenly in t, thins the points and writes them to out, returning how many
// were written. It gives 0 when both ends fall on the same screen position, and 1 when the thinned
// points would fill or exceed limit, so callers must cope with both.
int32_t AM_View_Multipoint::buildSegmentPolyline(const WavePoints& wave, int32_t segment, Point* out,
                                                 int32_t limit) const
{
    if (limit <= 0) {
        return 0;
    }
    const bool closed = closedCurve();
    const int32_t n = wave.count;
    const float x0 = wave.x[segment];
    const float x1 = segmentEndX(wave, segment);
    // The last segment has no next point: it returns to point 0's level when closed and runs to
    // +1, the bottom edge, when open.
    const float yEnd = segment < n - 1 ? wave.y[segment + 1] : closed ? wave.y[0] : 1.0f;
    const Point start = screenOf(x0, wave.y[segment]);
    const Point end = screenOf(x1, yEnd);
    if (start.x == end.x && start.y == end.y) {
        return 0;
    }
    Point points[kSegmentSamples];
    for (int32_t k = 0; k < kSegmentSamples; ++k) {
        const float t = static_cast<float>(k) / (kSegmentSamples - 1);
        points[k] = screenOf(x0 + (x1 - x0) * t, levelAt(wave, segment, t, closed));
    }
    const int32_t count = simplifyPolyline(points, kSegmentSamples, kThinDistance, kThinTolerance);
    if (count >= limit) {
        // When space runs short the segment shrinks to its end point, so a long outline loses
        // detail instead of overrunning out.
        out[0] = points[count - 1];
        return 1;
    }
    std::copy(points, points + count, out);
    return count;
}

void AM_View_Multipoint::draw(AM_Context& context)
{
    const Rect whole{bounds[0], bounds[1], bounds[2], bounds[3]};
    const Rect inner = getInnerRect();
    context.pushClip();
    context.intersectClipRect(whole);
    if (AM_Colour* c = getColour(BACKGROUND)) {
        context.setColour(c);
        context.fillRect(whole);
    }
    if (AM_Colour* c = getColour(BORDER)) {
        context.setColour(c);
        context.strokeRect(Rect{whole.x + 0.5f, whole.y + 0.5f, whole.width - 1.0f, whole.height - 1.0f}, 0.8f);
    }
    if (AM_Graphic* g = getGraphic(0)) {
        g->draw(context, whole, 1.0f);
    }
    if (AM_Colour* c = getColour(TEXT)) {
        char label[32];
        std::snprintf(label, sizeof label, "Wave %d", currentWave + 1);
        context.setColour(c);
        context.setFontSize(32.0f);
        context.drawTextInRect(label, inner, 1, true);
    }
    if (editMode == SAMPLE_DRAWING) {
        drawSampleMode(context);
    } else {
        drawCurveModes(context);
    }
    if (rubberBandActive) {
        if (AM_Colour* c = getColour(SELECT_DOT)) {
            context.setColour(c);
            context.strokeRect(clampRect, 1.0f);
        }
    }
    context.popClip();
}

void AM_View_Multipoint::drawCurveModes(AM_Context& context)
{
    const Rect inner = getInnerRect();
    const float centre = inner.y + inner.height / 2.0f;
    const WavePoints wave = pointsOf(currentWave);
    const int32_t n = wave.count;
    if (AM_Colour* fill = getColour(CURVE_FILL)) {
        Point outline[kFillLimit + 2];
        // Slot 0 is kept free for the left foot on the centre line, so the curve starts at slot 1.
        // The limit passed below is the room left: 1000 at first, then less by each segment's
        // points, and 0 once count is 1001. That leaves slot 1001, the last of the array, for the
        // right foot.
        int32_t count = 1;
        for (int32_t i = 0; i < n; ++i) {
            count += buildSegmentPolyline(wave, i, outline + count, kFillLimit + 1 - count);
        }
        if (count > 1) {
            // Both feet sit on the centre line under the first and last curve points, so the
            // polygon closes along the centre and the fill spans centre to curve.
            outline[0] = Point{outline[1].x, centre};
            outline[count] = Point{outline[count - 1].x, centre};
            ++count;
            context.setColour(fill);
            context.fillPolygon(outline, count, nullptr);
        }
    }

    // The curve at the "Select" position, between its two waves.
    int32_t a = 0;
    int32_t b = 0;
    float f = 0.0f;
    getMorph(a, b, f);
    const WavePoints morph = blendOf(a, b, f);
    if (AM_Colour* c = getColour(MORPH_CURVE)) {
        context.setColour(c);
    }
    // One start point plus ten per segment: 41 entries for 4 points, 321 for 32. The inner loop
    // starts at k = 1 because k = 0 would repeat the end of the segment before.
    Point morphLine[MAX_POINTS * kMorphPieces + 1];
    int32_t morphCount = 0;
    morphLine[morphCount++] = screenOf(morph.x[0], morph.y[0]);
    for (int32_t i = 0; i < n; ++i) {
        const float x0 = morph.x[i];
        const float x1 = segmentEndX(morph, i);
        for (int32_t k = 1; k <= kMorphPieces; ++k) {
            const float t = static_cast<float>(k) / kMorphPieces;
            morphLine[morphCount++] = screenOf(x0 + (x1 - x0) * t, levelAt(morph, i, t, closedCurve()));
        }
    }
    context.strokePolyline(morphLine, morphCount, false, 1.0f);

    if (AM_Colour* c = getColour(LINE)) {
        context.setColour(c);
    }
    Point piece[kSegmentLimit];
    for (int32_t i = 0; i < n; ++i) {
        int32_t count = buildSegmentPolyline(wave, i, piece, kSegmentLimit);
        // A segment that collapsed to one point or none has no line to stroke.
        if (count < 2) {
            continue;
        }
        count = simplifyPolyline(piece, count, kThinDistance, kThinTolerance);
        if (count >= 2) {
            context.strokePolyline(piece, count, false, lineWidth);
        }
    }
    drawDots(context);
}

void AM_View_Multipoint::drawDots(AM_Context& context)
{
    const WavePoints wave = pointsOf(currentWave);
    const int32_t n = wave.count;
    AM_Colour* dot = getColour(DOT);
    AM_Colour* selectDot = getColour(SELECT_DOT);
    const float s = dotSize;
    // Points 0 .. n-1 and point 0 once more at the right edge (the open
    // curve's last dot sits at the bottom edge instead).
    for (int32_t i = 0; i <= n; ++i) {
        // The extra round i = n maps back to index 0, so the dot at the right edge shows the same
        // selection colour as point 0.
        const int32_t p = i < n ? i : 0;
        const Point at = i < n ? screenOf(wave.x[p], wave.y[p])
                               : screenOf(1.0f, closedCurve() ? wave.y[0] : 1.0f);
        AM_Colour* colour = selected[p] && selectDot ? selectDot : dot;
        if (colour) {
            context.setColour(colour);
        }
        if (dotShape == 1) {
            context.fillCircle(at, s / 2.0f);
        } else {
            context.fillRect(Rect{at.x - s / 2.0f, at.y - s / 2.0f, s, s});
        }
    }
}

void AM_View_Multipoint::drawSampleMode(AM_Context& context)
{
    const Rect inner = getInnerRect();
    const float centre = inner.y + inner.height / 2.0f;
    const float half = inner.height / 2.0f;
    // 127 gaps for 128 samples put sample 0 at the left edge and sample 127 at the right; an inner
    // width of 190 gives about 1.5 pixels per step.
    const float step = inner.width / (SAMPLES - 1);
    int32_t a = 0;
    int32_t b = 0;
    float f = 0.0f;
    getMorph(a, b, f);
    if (AM_Colour* c = getColour(MORPH_CURVE)) {
        context.setColour(c);
    }
    Point line[SAMPLES];
    for (int32_t k = 0; k < SAMPLES; ++k) {
        const float from = waves.samples[a][k];
        // Linear blend of the two waves: 0.2 and 0.6 at f = 0.25 give 0.3.
        const float value = from + (waves.samples[b][k] - from) * f;
        line[k] = Point{inner.x + 0.5f + static_cast<float>(k) * step, centre + 0.5f - value * half};
    }
    context.strokePolyline(line, SAMPLES, false, 1.0f);
    if (AM_Colour* c = getColour(LINE)) {
        context.setColour(c);
    }
    const float* wave = waves.samples[currentWave];
    for (int32_t k = 0; k < SAMPLES; ++k) {
        const float x = inner.x + 0.5f + static_cast<float>(k) * step;
        // Each stem runs from the centre line to the level; with half = 45 a sample of 0.5 ends
        // 22.5 pixels above the centre, and a zero sample has no length.
        context.drawLine(Point{x, centre}, Point{x, centre - wave[k] * half}, 1.0f);
    }
}
