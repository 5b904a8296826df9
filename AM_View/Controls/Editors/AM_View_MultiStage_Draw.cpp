/*
 * Paints the envelope editor in layers, back to front, inside a clip that draw() opens and closes.
 * draw() calls the helpers in a fixed order, so the fill, the grid, the curves and the dots each
 * lie over what was painted before. Times and levels become pixels through xOfTime and yOfLevel,
 * and the curve shapes come from segmentBezier. A colour or graphic slot may be empty; the code
 * then skips that element or goes on with the colour the context already has. Apart from
 * modeButtons, the drawing changes none of the editor's own fields.
 */
#include "AM_View/Controls/Editors/AM_View_MultiStage.h"

#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

// The drawing of the envelope editor: the loop strip, the pointer line, the
// border, the mode buttons, the fill, the time grid with its labels, the
// other active envelopes in the shade colour, the current envelope and its
// dots.

namespace {

// At most this many grid lines, whatever the view (bounds come from skins).
constexpr int32_t kMaxGridLines = 1024;

// The clamp comes before the cast because converting a double outside the range of int32_t is
// undefined. Up to 2^24 a float holds each whole number exactly, so drawGrid can turn the result
// back into a float without loss. 3.9 gives 3 and -0.5 gives 0.
int32_t truncHeld(double v)
{
    if (std::isnan(v)) {
        return 0;
    }
    return static_cast<int32_t>(std::trunc(std::clamp(v, -16777216.0, 16777216.0)));
}

} // namespace

// k is both the offset from ENV_DRAG0 and the index into modeButtons. The rectangle is stored only
// when the mode has a graphic; otherwise the early return leaves the old entry as it was.
// alphaIconOff is a percentage, so 40 is passed on as 0.4.
void AM_View_MultiStage::drawModeButton(AM_Context& context, int32_t k, bool selected)
{
    AM_Graphic* g = getGraphic(ENV_DRAG0 + k);
    if (!g) {
        return;
    }
    const Rect r = modeButtonRect(k);
    modeButtons[static_cast<size_t>(k)] = r;
    if (selected) {
        g->draw(context, r, 0.0f);
    } else {
        g->draw(context, r, nullptr, nullptr, 0.0f, 0.0f, alphaIconOff / 100.0f);
    }
}

// Needs a LOOP_REGION colour, which draw() checks before it calls this.
void AM_View_MultiStage::drawLoopStrip(AM_Context& context, const AM_Colour* background)
{
    const float x = bounds[0];
    const float y = bounds[1];
    const float w = bounds[2];
    const MultiStageEnvelope& record = current();
    AM_Colour* loop = getColour(LOOP_REGION);
    if (AM_Colour* select = getColour(SELECT_LOOP);
        select && (dragKind == DRAG_LOOP_START || dragKind == DRAG_LOOP_END)) {
        loop = select;
    }
    // Equal indices leave no span to fill, so a triangle marks the point instead. It reaches 8
    // pixels to each side, and the test is widened by the same 8 so that a marker partly over the
    // edge is still drawn.
    if (record.loopStart == record.loopEnd) {
        context.setColour(background);
        context.fillRect(Rect{x, y, w, 12.0f});
        const float lx = xOfTime(record.points[record.loopStart].time);
        if (x - 8.0f < lx && lx < x + w + 8.0f) {
            const Point triangle[3] = {{lx - 8.0f, y + 2.0f}, {lx, y + 11.0f}, {lx + 8.0f, y + 2.0f}};
            context.setColour(loop);
            context.fillPolygon(triangle, 3, nullptr);
        }
        return;
    }
    const float xs = xOfTime(record.points[record.loopStart].time);
    const float xe = xOfTime(record.points[record.loopEnd].time);
    context.setColour(background);
    // The strip is split into up to three parts, each cut to the control. With x = 0, w = 200, xs
    // = 50 and xe = 120 they run 0 to 50, 50 to 120 and 120 to 200. When the loop lies wholly
    // beyond one side, a single background part covers the full width.
    if (xs > x) {
        context.fillRect(Rect{x, y, std::min(xs, x + w) - x, 12.0f});
    }
    if (xe > x && xs < x + w) {
        const float left = std::max(x, xs);
        const float right = std::max(std::min(x + w, xe), left + 2.0f);
        context.setColour(loop);
        context.fillRect(Rect{left, y, right - left, 12.0f});
    }
    if (xe < x + w) {
        const float left = std::max(xe, x);
        context.setColour(background);
        context.fillRect(Rect{left, y, x + w - left, 12.0f});
    }
}

void AM_View_MultiStage::drawGrid(AM_Context& context)
{
    const Rect a = getPlotArea();
    AM_Colour* grid = getColour(GRID);
    AM_Colour* text = getColour(TEXT);
    const int32_t first = truncHeld(viewStart);
    const int32_t last = truncHeld(static_cast<double>(viewStart) + viewSpan);
    const int32_t m = last - first;
    // Thins out the labels as more units come into view. Below 25 units each line is major. From
    // 25 on the step is a power of two: 60 units give 60 / 1 > 49, so step becomes 4, and 60 / 2 =
    // 30 ends the loop.
    int32_t step = 1;
    if (m >= 25) {
        step = 2;
        while (m / (step / 2) > 49) {
            step *= 2;
        }
    }
    context.setFontSize(9.0f);
    for (int32_t i = first; i <= last && i - first < kMaxGridLines; ++i) {
        const float px = xOfTime(static_cast<float>(i));
        const bool major = i % step == 0;
        if (grid) {
            context.setColour(grid);
        }
        // Major lines run up through the 12 pixel strip above the plot, the others stop at its top
        // edge.
        context.drawLine(Point{px + 0.5f, a.y + a.height + 0.5f}, Point{px + 0.5f, major ? a.y - 11.5f : a.y + 0.5f},
                         0.5f);
        // Labels count from 1 while i counts from 0, so with a step of 4 they read 1, 5, 9. Within
        // 16 pixels of the right edge the label is left out, as it would be cut off.
        if (major && px <= a.x + a.width - 16.0f) {
            char label[16];
            std::snprintf(label, sizeof label, "%d", i + 1);
            if (text) {
                context.setColour(text);
            }
            context.drawTextInRect(label, Rect{px + 3.5f, a.y - 12.0f, 32.0f, 12.0f}, 0, false);
        }
    }
}

void AM_View_MultiStage::drawEnvelope(AM_Context& context, int32_t e, const AM_Colour* colour, bool isCurrent)
{
    const MultiStageEnvelope& record = env[static_cast<size_t>(e)];
    const AM_Colour* select = getColour(SELECT_DOT);
    // One buffer of four points is refilled for each segment, which saves an allocation per
    // segment.
    std::vector<Point> run(4);
    for (int32_t i = 0; i < record.numSegments; ++i) {
        const std::array<Point, 4> c = segmentBezier(i, e);
        std::copy(c.begin(), c.end(), run.begin());
        const AM_Colour* use = isCurrent && i == selectedSegment && select ? select : colour;
        if (use) {
            context.setColour(use);
        }
        context.strokePolylineRuns(run, lineWidth, false);
    }
}

void AM_View_MultiStage::drawFill(AM_Context& context)
{
    AM_Colour* fill = getColour(FILL);
    const MultiStageEnvelope& record = current();
    const int32_t n = record.numSegments;
    // The negated comparison also turns away NaN times, which a plain <= would let through.
    if (!fill || n <= 0 || !(record.points[n].time > record.points[0].time)) {
        return;
    }
    const Rect a = getPlotArea();
    const float bottom = a.y + std::max(a.height, 1.0f);
    std::vector<Point> outline;
    outline.reserve(static_cast<size_t>(4 * n + 3));
    for (int32_t i = 0; i < n; ++i) {
        const std::array<Point, 4> c = segmentBezier(i, currentEnvelope);
        outline.insert(outline.end(), c.begin(), c.end());
    }
    // The curve runs from left to right, so the bottom corner under its end must come before the
    // one under its start, or the outline would cross itself. A corner is left out where the curve
    // already touches the bottom, which avoids a doubled point.
    const Point end = outline.back();
    const Point start = outline.front();
    if (end.y != bottom) {
        outline.push_back(Point{end.x, bottom});
    }
    if (start.y != bottom) {
        outline.push_back(Point{start.x, bottom});
    }
    context.setColour(fill);
    context.fillPolygonRuns(outline);
}

void AM_View_MultiStage::drawDots(AM_Context& context)
{
    const MultiStageEnvelope& record = current();
    const Rect a = getPlotArea();
    AM_Colour* dot = getColour(DOT);
    AM_Colour* select = getColour(SELECT_DOT);
    AM_Colour* loopPoint = getColour(LOOP_POINT);
    const float s = dotSize;
    // Runs to numSegments inclusive, since n segments have n + 1 points.
    for (int32_t i = 0; i <= record.numSegments; ++i) {
        const Point p{xOfTime(record.points[i].time), yOfLevel(record.points[i].level)};
        const Rect square{p.x - s / 2.0f, p.y - s / 2.0f, s, s};
        if (square.x > a.x + a.width || square.x + s < a.x || square.y > a.y + a.height || square.y + s < a.y) {
            continue;
        }
        AM_Colour* colour = dot;
        // The hit point is tested first, so it keeps the selection colour even when it is also a
        // loop end.
        if (i == hitPoint) {
            colour = select;
        } else if (i == record.loopStart || i == record.loopEnd) {
            colour = loopPoint;
        }
        if (colour) {
            context.setColour(colour);
        }
        if (dotShape == 1) {
            context.fillCircle(p, s / 2.0f);
        } else {
            context.fillRect(square);
        }
    }
}

void AM_View_MultiStage::draw(AM_Context& context)
{
    const Rect whole{bounds[0], bounds[1], bounds[2], bounds[3]};
    const Rect a = getPlotArea();
    // Must be matched by the popClip at the end; an early return in between would leave the clip
    // on the context.
    context.pushClip();
    context.intersectClipRect(whole);
    if (AM_Graphic* g = getGraphic(BACKGROUND_GRAPHIC)) {
        g->draw(context, whole, 0.0f);
    }
    for (int32_t k = 0; k < 3; ++k) {
        if (k != dragMode) {
            drawModeButton(context, k, false);
        }
    }
    if (AM_Colour* background = getColour(BACKGROUND)) {
        AM_Colour* grid = getColour(GRID);
        if (getColour(LOOP_REGION)) {
            drawLoopStrip(context, background);
        } else {
            context.setColour(background);
            context.fillRect(whole);
        }
        if (grid) {
            context.setColour(grid);
            context.drawLine(Point{whole.x + 1.5f, whole.y + 11.5f},
                             Point{whole.x + whole.width - 0.5f, whole.y + 11.5f}, 0.5f);
        }
        // The colour is set again because the grid line above may have changed it.
        context.setColour(background);
        context.fillRect(Rect{whole.x, whole.y + 12.0f, whole.width, whole.height - 12.0f});
        if (grid) {
            context.setColour(grid);
            context.drawLine(Point{whole.x + 1.5f, whole.y + whole.height - 15.5f},
                             Point{whole.x + whole.width - 0.5f, whole.y + whole.height - 15.5f}, 0.5f);
        }
    }
    if (AM_Colour* phase = getColour(PHASE_LINE); phase && pointerMode != 0 && shownPhase >= 0.0f) {
        // Cutting to a whole pixel and adding 0.5 centres the one pixel line on a pixel column, so
        // it does not blur over two while it moves.
        const float px = std::trunc(xOfTime(shownPhase)) + 0.5f;
        context.setColour(phase);
        context.drawLine(Point{px, a.y + 1.5f}, Point{px, a.y + a.height - 3.0f}, 1.0f);
    }
    if (AM_Colour* border = getColour(BORDER)) {
        context.setColour(border);
        context.strokeRect(Rect{whole.x + 0.5f, whole.y + 0.5f, whole.width - 1.0f, whole.height - 1.0f}, 0.8f);
    }
    drawModeButton(context, dragMode, true);
    drawFill(context);
    drawGrid(context);
    AM_Colour* shade = getColour(SHADE_ENV);
    for (int32_t e = 0; e < NUM_ENVELOPES; ++e) {
        // Other envelopes appear only when they are connected and their module is active. The
        // current one is left out here and drawn last, on top of them.
        if (e != currentEnvelope && envelopeConnected(e) && moduleActive[static_cast<size_t>(e)] != 0) {
            drawEnvelope(context, e, shade, false);
        }
    }
    AM_Colour* line = getColour(LINE);
    AM_Colour* off = getColour(OFF_LINE);
    // The condition groups as (active or no off colour) ? line : off, so an inactive envelope
    // falls back to the normal line colour when OFF_LINE is empty.
    drawEnvelope(context, currentEnvelope, moduleActive[static_cast<size_t>(currentEnvelope)] != 0 || !off ? line : off,
                 true);
    drawDots(context);
    context.popClip();
}
