// Polygon filling of the software context: the exact-area row filler, its
// column twin, the tiled filler, and the filled shapes built on them.

#include "graphics/AM_Context.h"

#include "graphics/AM_DrawingThread.h"
#include "graphics/AM_PolylineGeometry.h"
#include "graphics/AM_ScanlineFiller.h"

#include <algorithm>
#include <cmath>
#include <cstring>

static_assert(AM_ScanlineFiller::LINE_CAPACITY > AM_MAX_SURFACE_SIDE, "a filler line must hold the widest surface");

namespace {

constexpr float PI_F = 3.14159265358979f;

// A colour channel limited to 0..1 (NaN to 0), so a pixel built from it is
// valid premultiplied data whatever the colour object holds.
inline float unitChannel(float value)
{
    return value >= 0.0f ? (value <= 1.0f ? value : 1.0f) : 0.0f;
}

struct FillColour {
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha255 = 0.0f;

    static FillColour from(const AM_Colour::Rgba& rgba)
    {
        return {unitChannel(rgba.red), unitChannel(rgba.green), unitChannel(rgba.blue),
                unitChannel(rgba.alpha) * 255.0f};
    }
};

// The premultiplied source pixel of a colour at coverage (0..255 scale).
inline PixelBGRA sourcePixel(const FillColour& c, float coverage)
{
    return PixelBGRA{static_cast<uint8_t>(static_cast<int32_t>(c.blue * coverage)),
                     static_cast<uint8_t>(static_cast<int32_t>(c.green * coverage)),
                     static_cast<uint8_t>(static_cast<int32_t>(c.red * coverage)),
                     static_cast<uint8_t>(static_cast<int32_t>(coverage))};
}

inline void clearPixels(PixelBGRA* from, int32_t count)
{
    if (count > 0) {
        std::memset(static_cast<void*>(from), 0, static_cast<size_t>(count) * sizeof(PixelBGRA));
    }
}

// Vertical and horizontal extent of a polygon's usable runs: in
// device pixels (clamped, as the filler sees them) for the line ranges, and
// in unscaled units (finite points only) for the gradient's span.
struct Extent {
    bool any = false;
    float minX = 0.0f;
    float maxX = 0.0f;
    float minY = 0.0f;
    float maxY = 0.0f;
    bool anyUnscaled = false;
    float top = 0.0f;
    float bottom = 0.0f;
};

Extent measure(const Point* points, int32_t count, float scale, float originX, float originY)
{
    Extent e;
    for (int32_t start = 0; start < count;) {
        bool usable = true;
        const int32_t end = AM_ScanlineFiller::runEnd(points, count, start, usable);
        for (int32_t i = start; usable && i < end; ++i) {
            const Point& p = points[i];
            const float x = AM_clampDevice(p.x * scale + originX);
            const float y = AM_clampDevice(p.y * scale + originY);
            if (!e.any) {
                e.any = true;
                e.minX = e.maxX = x;
                e.minY = e.maxY = y;
            } else {
                e.minX = std::min(e.minX, x);
                e.maxX = std::max(e.maxX, x);
                e.minY = std::min(e.minY, y);
                e.maxY = std::max(e.maxY, y);
            }
            if (std::isfinite(p.y)) {
                e.top = e.anyUnscaled ? std::min(e.top, p.y) : p.y;
                e.bottom = e.anyUnscaled ? std::max(e.bottom, p.y) : p.y;
                e.anyUnscaled = true;
            }
        }
        start = end + 1;
    }
    return e;
}

// Degree sine and cosine of the ring segments' points.
inline Point onCircle(Point centre, float degrees, float radius)
{
    const float radians = degrees * (PI_F / 180.0f);
    return {centre.x + std::sin(radians) * radius, centre.y - std::cos(radians) * radius};
}

// Odd polynomial sine up to x^9, the circles' quarter-turn sine.
inline float polySine(float x)
{
    constexpr float C3 = 1.0f / 6.0f;
    constexpr float C5 = 1.0f / 120.0f;
    constexpr float C7 = 1.0f / 5040.0f;
    constexpr float C9 = 1.0f / 362880.0f;
    const float x2 = x * x;
    const float x3 = x2 * x;
    const float x5 = x3 * x2;
    const float x7 = x5 * x2;
    const float x9 = x7 * x2;
    return x - x3 * C3 + x5 * C5 - x7 * C7 + x9 * C9;
}

// Tiled filler: 256 rows of 258 entries, entry 0 of a row gathering what lies
// left of the tile and entry x + 1 belonging to pixel x.
constexpr int32_t TILE = 256;
constexpr int32_t TILE_ROW = TILE + 2;
float tileAccumulator[TILE * TILE_ROW];

// Coverage one edge piece gives pixel j of a row (band height dh, x from xl
// to xr, first and last pixels k and n): the exact area beyond the piece.
inline double pieceCoverage(int32_t j, int32_t k, int32_t n, double xl, double xr, double dh, double slope)
{
    if (j < k) {
        return 0.0;
    }
    if (j > n) {
        return dh;
    }
    if (k == n) {
        return dh * ((j + 1) - 0.5 * (xl + xr));
    }
    if (j == k) {
        const double w = (k + 1) - xl;
        return 0.5 * slope * w * w;
    }
    if (j == n) {
        const double w = xr - n;
        return dh - 0.5 * slope * w * w;
    }
    return slope * ((j + 0.5) - xl);
}

// Adds one edge (tile coordinates) to the rows of the tile accumulator. The
// deltas are written per row so that a running sum from entry 0 gives each
// pixel's coverage; the walk is bounded by the tile, so an edge of any
// length is taken whole.
void accumulateTileEdge(Point a, Point b, int32_t rows)
{
    if (a.y == b.y) {
        return;
    }
    const float sign = a.y < b.y ? -1.0f : 1.0f;
    if (a.y > b.y) {
        std::swap(a, b);
    }
    if (a.x >= TILE_ROW && b.x >= TILE_ROW) {
        return;
    }
    const float dy = b.y - a.y;
    if (!(dy >= 0.000001f)) {
        return;
    }
    const float dxdy = (b.x - a.x) / dy;
    const float lo = std::min(a.x, b.x);
    const float hi = std::max(a.x, b.x);
    const int32_t firstRow = std::max(0, AM_deviceFloor(a.y));
    const int32_t endRow = std::min(rows, AM_deviceCeil(b.y));
    for (int32_t r = firstRow; r < endRow; ++r) {
        const float ya = std::max(a.y, static_cast<float>(r));
        const float yb = std::min(b.y, static_cast<float>(r + 1));
        const float dh = yb - ya;
        if (!(dh >= 0.000001f)) {
            continue;
        }
        const float xa = std::clamp(a.x + (ya - a.y) * dxdy, lo, hi);
        const float xb = std::clamp(a.x + (yb - a.y) * dxdy, lo, hi);
        const double xl = std::min(xa, xb);
        const double xr = std::max(xa, xb);
        const int32_t k = AM_deviceFloor(static_cast<float>(xl));
        const int32_t n = AM_deviceFloor(static_cast<float>(xr));
        const double slope = n > k ? dh / (xr - xl) : 0.0;
        float* row = tileAccumulator + static_cast<int64_t>(r) * TILE_ROW;
        row[0] += sign * static_cast<float>(pieceCoverage(-1, k, n, xl, xr, dh, slope));
        const int32_t last = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(n) + 1, TILE_ROW - 2));
        double previous = pieceCoverage(std::max(k, 0) - 1, k, n, xl, xr, dh, slope);
        for (int32_t j = std::max(k, 0); j <= last; ++j) {
            const double current = pieceCoverage(j, k, n, xl, xr, dh, slope);
            row[j + 1] += sign * static_cast<float>(current - previous);
            previous = current;
        }
    }
}

} // namespace

void AM_Context::fillPolygonWith(const Point* points, int32_t count, const AM_Colour* colour)
{
    const AM_Colour* saved = source;
    source = colour;
    fillPolygon(points, count, nullptr);
    source = saved;
}

// The buffer a polygon fill writes and the polygon's extent on it.
struct AM_Context::FillTarget {
    PixelBGRA* buffer = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;
    Extent extent;

    PixelBGRA* row(int32_t r) const { return buffer + static_cast<int64_t>(r) * stride; }
};

namespace {

// Alpha mode: keeps the destination under the polygon, scaled by coverage,
// and clears the rest of the row.
void maskRow(AM_ScanlineFiller& filler, PixelBGRA* row, int32_t width, int32_t clipLeft, float alpha255)
{
    int32_t begin = 0;
    int32_t end = 0;
    filler.compose(
        [&](int32_t from, int32_t to, float f) {
            const float coverage = f * alpha255;
            if (coverage < 1.0f) {
                clearPixels(row + from, to - from);
                return;
            }
            const int32_t first = std::min(std::max(from, clipLeft), to);
            clearPixels(row + from, first - from);
            const uint32_t v = static_cast<uint32_t>(coverage);
            for (int32_t j = first; j < to; ++j) {
                PixelBGRA& px = row[j];
                px.blue = static_cast<uint8_t>((px.blue * v + 127u) >> 8);
                px.green = static_cast<uint8_t>((px.green * v + 127u) >> 8);
                px.red = static_cast<uint8_t>((px.red * v + 127u) >> 8);
                px.alpha = static_cast<uint8_t>((px.alpha * v + 127u) >> 8);
            }
        },
        begin, end);
    clearPixels(row, begin);
    clearPixels(row + end, width - end);
}

// Alpha mode: the rows above firstRow and from endRow on hold no polygon.
void clearRowsOutside(PixelBGRA* buffer, int32_t stride, int32_t width, int32_t height, int32_t firstRow,
                      int32_t endRow)
{
    for (int32_t r = 0; r < firstRow; ++r) {
        clearPixels(buffer + static_cast<int64_t>(r) * stride, width);
    }
    for (int32_t r = endRow; r < height; ++r) {
        clearPixels(buffer + static_cast<int64_t>(r) * stride, width);
    }
}

// One span in the shader's colour, asked pixel by pixel (y is the row's
// centre relative to the origin).
void shadeSpan(PixelBGRA* row, int32_t from, int32_t to, float y, float originX, float coverage, const FillColour& c,
               int32_t mode, PathShader& shader, AM_Colour& colour)
{
    for (int32_t j = from; j < to; ++j) {
        colour.setRGBAf(c.red, c.green, c.blue, c.alpha255 / 255.0f);
        shader.shade({static_cast<float>(j) - originX + 0.5f, y}, colour);
        const FillColour shaded = FillColour::from(colour.getRGBAf());
        blendPixel(row[j], sourcePixel(shaded, coverage), mode);
    }
}

// One span in a plain colour; full is the colour's pixel at full coverage.
void paintSpan(PixelBGRA* row, int32_t from, int32_t to, float coverage, const FillColour& c, PixelBGRA full,
               int32_t mode)
{
    if (mode == AM_BLEND_NORMAL) {
        const PixelBGRA pixel = coverage == c.alpha255 ? full : sourcePixel(c, coverage);
        if (to - from == 1) {
            blendNormal(row[from], pixel);
        } else {
            AM_ScanlineFiller::blendNormalSpan(row + from, to - from, pixel);
        }
        return;
    }
    const PixelBGRA pixel = sourcePixel(c, coverage);
    for (int32_t j = from; j < to; ++j) {
        blendPixel(row[j], pixel, mode);
    }
}

} // namespace

bool AM_Context::beginPolygonFill(const Point* points, int32_t count, FillTarget& target)
{
    AM_ASSERT_DRAWING_THREAD();
    target.buffer = getPixels();
    if (!target.buffer || !points || count < 2) {
        return false;
    }
    if (!source) {
        setColour(&plainColour);
    }
    target.width = getBufferWidth();
    target.height = getBufferHeight();
    target.stride = getBufferStride();
    target.extent = measure(points, count, scale, originX, originY);
    return target.extent.any && target.width > 0 && target.height > 0;
}

void AM_Context::fillPolygon(const Point* points, int32_t count, PathShader* shader)
{
    FillTarget target;
    if (!beginPolygonFill(points, count, target)) {
        return;
    }
    const Extent& extent = target.extent;
    const int32_t rowLength = std::clamp(AM_deviceCeil((clip.x + clip.width) * scale), 0, target.width);
    const int32_t clipLeft = std::max(0, AM_deviceToInt(clip.x * scale));
    const int32_t firstRow = std::max({AM_deviceFloor(extent.minY), AM_deviceToInt(clip.y * scale), 0});
    const int32_t endRow =
        std::min({AM_deviceCeil((clip.y + clip.height) * scale), AM_deviceCeil(extent.maxY), target.height});
    if (firstRow >= endRow) {
        return;
    }

    AM_ScanlineFiller& filler = AM_ScanlineFiller::shared();
    const AM_ScanlineFiller::Mapping mapping{scale, originX, originY, false, rowLength};
    AM_ScanlineFiller::Stats stats;
    const bool fits = filler.build(points, count, mapping, firstRow, endRow, 0, &stats);
    const bool gradient = source->isGradient();
    const int32_t mode = blendMode;
    // Many nearly vertical edges keep many records active per row but few per
    // column. The alpha mode stays here: only this filler clears what lies
    // outside the polygon.
    if (stats.records > 100 && !shader && stats.acrossTotal > 2.0 * stats.alongTotal && !gradient &&
        mode != AM_BLEND_ALPHA) {
        fillPolygonByColumns(points, count);
        return;
    }
    if (mode == AM_BLEND_ALPHA) {
        clearRowsOutside(target.buffer, target.stride, target.width, target.height, firstRow, endRow);
    }

    // A gradient runs over the polygon's vertical extent; a plain colour is one row colour for all rows.
    const float gradientTop = extent.top * scale + originY;
    const float gradientHeight = scale * (extent.bottom - extent.top);
    const FillColour plain = FillColour::from(source->getRGBAf());

    filler.fillLines(points, count, mapping, firstRow, endRow, true, fits, [&](int32_t r, bool contributed) {
        PixelBGRA* row = target.row(r);
        if (!contributed) {
            if (mode == AM_BLEND_ALPHA) {
                clearPixels(row, target.width);
            }
            return;
        }
        FillColour c = plain;
        if (gradient) {
            const float t = gradientHeight != 0.0f ? (static_cast<float>(r) - gradientTop) / gradientHeight : 0.0f;
            c = FillColour::from(AM_Colour::sampleGradient(source, t));
        }
        if (mode == AM_BLEND_ALPHA) {
            maskRow(filler, row, target.width, clipLeft, c.alpha255);
            return;
        }
        // The pixel of full coverage, the same for every interior span.
        const PixelBGRA full = sourcePixel(c, c.alpha255);
        const float y = static_cast<float>(r) - originY + 0.5f;
        int32_t begin = 0;
        int32_t end = 0;
        filler.compose(
            [&](int32_t from, int32_t to, float f) {
                const float coverage = f * c.alpha255;
                from = std::max(from, clipLeft);
                if (coverage < 1.0f || from >= to) {
                    return;
                }
                if (shader) {
                    shadeSpan(row, from, to, y, originX, coverage, c, mode, *shader, shaderColour);
                } else {
                    paintSpan(row, from, to, coverage, c, full, mode);
                }
            },
            begin, end);
    });
}

void AM_Context::fillPolygonByColumns(const Point* points, int32_t count)
{
    FillTarget target;
    if (!beginPolygonFill(points, count, target)) {
        return;
    }
    const Extent& extent = target.extent;
    const int32_t columnLength = std::clamp(AM_deviceCeil((clip.y + clip.height) * scale), 0, target.height);
    const int32_t clipTop = std::max(0, AM_deviceToInt(clip.y * scale));
    const int32_t firstColumn = std::max({AM_deviceFloor(extent.minX), AM_deviceToInt(clip.x * scale), 0});
    const int32_t endColumn =
        std::min({AM_deviceCeil((clip.x + clip.width) * scale), AM_deviceCeil(extent.maxX), target.width});
    if (firstColumn >= endColumn) {
        return;
    }
    const FillColour c = FillColour::from(AM_Colour::sampleGradient(source, 0.0f));
    const float alpha255 = c.alpha255;
    const int32_t mode = blendMode;
    const int32_t stride = target.stride;
    const AM_ScanlineFiller::Mapping mapping{scale, originX, originY, true, columnLength};
    AM_ScanlineFiller& filler = AM_ScanlineFiller::shared();
    filler.fillLines(points, count, mapping, firstColumn, endColumn, false, false, [&](int32_t column, bool contributed) {
        if (!contributed) {
            return;
        }
        int32_t begin = 0;
        int32_t end = 0;
        filler.compose(
            [&](int32_t from, int32_t to, float f) {
                const float coverage = f * alpha255;
                if (coverage < 1.0f) {
                    return;
                }
                from = std::max(from, clipTop);
                if (from >= to) {
                    return;
                }
                const PixelBGRA pixel = sourcePixel(c, coverage);
                PixelBGRA* px = target.row(from) + column;
                for (int32_t j = from; j < to; ++j, px += stride) {
                    if (mode != AM_BLEND_NORMAL) {
                        blendPixel(*px, pixel, mode);
                    } else if (pixel.alpha == 255) {
                        *px = pixel;
                    } else {
                        blendNormal(*px, pixel);
                    }
                }
            },
            begin, end);
    });
}

namespace {

// Device extent of the tiled filler's points (origin added, clamped).
struct DeviceBounds {
    float minX = 0.0f;
    float maxX = 0.0f;
    float minY = 0.0f;
    float maxY = 0.0f;
};

DeviceBounds deviceBounds(const Point* points, int32_t count, float originX, float originY)
{
    DeviceBounds b;
    for (int32_t i = 0; i < count; ++i) {
        const float x = AM_clampDevice(points[i].x + originX);
        const float y = AM_clampDevice(points[i].y + originY);
        b.minX = i == 0 ? x : std::min(b.minX, x);
        b.maxX = i == 0 ? x : std::max(b.maxX, x);
        b.minY = i == 0 ? y : std::min(b.minY, y);
        b.maxY = i == 0 ? y : std::max(b.maxY, y);
    }
    return b;
}

// Clears the tile accumulator's rows and adds every edge of the contour,
// moved to the tile's corner (device points, clamped once so every contour
// stays closed).
void accumulateTile(const Point* points, int32_t count, float originX, float originY, int32_t tileLeft,
                    int32_t tileTop, int32_t rows)
{
    std::memset(tileAccumulator, 0, sizeof(float) * static_cast<size_t>(rows) * TILE_ROW);
    auto local = [&](const Point& p) {
        return Point{AM_clampDevice(p.x + originX) - static_cast<float>(tileLeft),
                     AM_clampDevice(p.y + originY) - static_cast<float>(tileTop)};
    };
    Point previous = local(points[count - 1]);
    for (int32_t i = 0; i < count; ++i) {
        const Point current = local(points[i]);
        accumulateTileEdge(previous, current, rows);
        previous = current;
    }
}

// Paints the accumulated tile: the running sum along each row is the
// pixel's coverage.
void composeTile(PixelBGRA* topLeft, int32_t stride, int32_t rows, int32_t columns, const FillColour& c)
{
    const float alpha255 = c.alpha255;
    for (int32_t k = 0; k < rows; ++k) {
        const float* acc = tileAccumulator + static_cast<int64_t>(k) * TILE_ROW;
        PixelBGRA* out = topLeft + static_cast<int64_t>(k) * stride;
        float sum = acc[0];
        for (int32_t l = 0; l < columns; ++l) {
            sum += acc[l + 1];
            float coverage = std::fabs(alpha255 * sum);
            if (!(coverage <= 255.0f)) {
                coverage = coverage > 255.0f ? 255.0f : 0.0f;
            }
            if (coverage >= 1.0f) {
                blendNormal(out[l], sourcePixel(c, coverage));
            }
        }
    }
}

} // namespace

void AM_Context::fillPolygonTiled(const Point* points, int32_t count)
{
    AM_ASSERT_DRAWING_THREAD();
    PixelBGRA* buffer = getPixels();
    if (!buffer || !points || count < 2) {
        return;
    }
    if (!source) {
        setColour(&plainColour);
    }
    const int32_t bufferWidth = getBufferWidth();
    const int32_t bufferHeight = getBufferHeight();
    const int32_t bufferStride = getBufferStride();
    if (bufferWidth <= 0 || bufferHeight <= 0) {
        return;
    }
    // One contour: a NaN point leaves it without a shape.
    for (int32_t i = 0; i < count; ++i) {
        if (std::isnan(points[i].x) || std::isnan(points[i].y)) {
            return;
        }
    }
    const FillColour c =
        FillColour::from({source->getRed(), source->getGreen(), source->getBlue(), source->getAlpha()});

    // The points' extent decides which tiles can be covered at all.
    const DeviceBounds bounds = deviceBounds(points, count, originX, originY);
    const int32_t tilesX = std::max(1, (bufferWidth + TILE - 1) / TILE);
    const int32_t tilesY = std::max(1, (bufferHeight + TILE - 1) / TILE);
    for (int32_t ty = 0; ty < tilesY; ++ty) {
        const int32_t tileTop = ty * TILE;
        const int32_t rows = std::min(TILE, bufferHeight - tileTop);
        if (bounds.maxY < static_cast<float>(tileTop) || bounds.minY > static_cast<float>(tileTop + rows)) {
            continue;
        }
        for (int32_t tx = 0; tx < tilesX; ++tx) {
            const int32_t tileLeft = tx * TILE;
            const int32_t columns = std::min(TILE, bufferWidth - tileLeft);
            // Left of the polygon nothing is covered, and right of it every
            // contribution has cancelled.
            if (bounds.maxX < static_cast<float>(tileLeft) || bounds.minX > static_cast<float>(tileLeft + columns)) {
                continue;
            }
            accumulateTile(points, count, originX, originY, tileLeft, tileTop, rows);
            composeTile(buffer + static_cast<int64_t>(tileTop) * bufferStride + tileLeft, bufferStride, rows, columns,
                        c);
        }
    }
}

void AM_Context::fillRect(const Rect& r)
{
    if (!(r.width > 0.1f && r.height >= 0.01f)) {
        return;
    }
    scratchPoints[0] = {r.x, r.y};
    scratchPoints[1] = {r.x, r.y + r.height};
    scratchPoints[2] = {r.x + r.width, r.y + r.height};
    scratchPoints[3] = {r.x + r.width, r.y};
    scratchPoints[4] = {r.x, r.y};
    // A gradient goes through fillPolygonWith so that a back end can treat it specially.
    if (source && source->isGradient()) {
        fillPolygonWith(scratchPoints, 5, source);
    } else {
        fillPolygon(scratchPoints, 5, nullptr);
    }
}

int32_t AM_Context::buildCirclePolygon(Point centre, float radius)
{
    const int32_t n = std::clamp(AM_deviceToInt(radius), 1, 64);
    const float quarter = PI_F / 2.0f;
    for (int32_t k = 0; k < n; ++k) {
        const float theta = static_cast<float>(k) * quarter / static_cast<float>(n);
        const float s = polySine(theta) * radius;
        // Folded so that the cosine never exceeds the radius.
        const float c = (1.0f - std::fabs(1.0f - polySine(quarter - theta))) * radius;
        scratchPoints[k] = {centre.x + s, centre.y + c};
        scratchPoints[n + k] = {centre.x + c, centre.y - s};
        scratchPoints[2 * n + k] = {centre.x - s, centre.y - c};
        scratchPoints[3 * n + k] = {centre.x - c, centre.y + s};
    }
    return 4 * n;
}

void AM_Context::fillCircle(Point centre, float radius)
{
    const int32_t points = buildCirclePolygon(centre, radius);
    fillPolygon(scratchPoints, points, nullptr);
}

void AM_Context::fillRingSegment(Point centre, float innerRadius, float outerRadius, float startDegrees,
                                 float endDegrees)
{
    const float span = std::fabs(startDegrees - endDegrees);
    if (innerRadius < 0.01f && span >= 359.6f) {
        fillCircle(centre, outerRadius);
        return;
    }
    // Two points per degree on each radius; the polygon of 2n + 1 points must
    // fit the working polygon, which a span of many turns would not.
    constexpr int32_t MAX_STEPS = (SCRATCH_POINTS - 1) / 2;
    const int32_t n = std::clamp(AM_deviceToInt(span / 2.0f), 0, MAX_STEPS);
    int32_t m = 0;
    scratchPoints[m++] = onCircle(centre, startDegrees, innerRadius);
    scratchPoints[m++] = onCircle(centre, startDegrees, outerRadius);
    if (n >= 2) {
        const float step = (startDegrees - endDegrees) / static_cast<float>(n - 1);
        for (int32_t k = 1; k <= n - 1; ++k) {
            scratchPoints[m++] = onCircle(centre, startDegrees - static_cast<float>(k) * step, outerRadius);
        }
        scratchPoints[m++] = onCircle(centre, endDegrees, innerRadius);
        for (int32_t k = 1; k <= n - 2; ++k) {
            scratchPoints[m++] = onCircle(centre, endDegrees + static_cast<float>(k) * step, innerRadius);
        }
    } else {
        scratchPoints[m++] = onCircle(centre, endDegrees, innerRadius);
    }
    scratchPoints[m] = scratchPoints[0];
    ++m;
    fillPolygon(scratchPoints, m, nullptr);
}

void AM_Context::fillPolygonRuns(const std::vector<Point>& points)
{
    const int32_t total = static_cast<int32_t>(std::min<size_t>(points.size(), INT32_MAX));
    int32_t runStart = 0;
    for (int32_t i = 0; i <= total; ++i) {
        if (i == total || isRunMarker(points[static_cast<size_t>(i)])) {
            if (i > runStart) {
                fillPolygon(points.data() + runStart, i - runStart, nullptr);
            }
            runStart = i + 1;
        }
    }
}

void AM_Context::fillBezierPath(const std::vector<BezierSegment>& segments)
{
    bezierPoints.clear();
    buildPolyline(bezierPoints, segments.data(), segments.data() + segments.size());
    fillPolygonRuns(bezierPoints);
}
