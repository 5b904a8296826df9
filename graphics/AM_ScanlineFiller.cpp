#include "graphics/AM_ScanlineFiller.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Edge pieces thinner than this across the line contribute nothing.
constexpr float MIN_BAND_HEIGHT = 0.000001f;

} // namespace

AM_ScanlineFiller& AM_ScanlineFiller::shared()
{
    // Static storage: about a megabyte of tables, zero until first touched.
    static AM_ScanlineFiller filler;
    return filler;
}

uint32_t AM_ScanlineFiller::crossings4Scalar(const float* y0s, const float* y1s, const float* x0s, const float* x1s,
                                             const float* slopes, float line, float* nextX)
{
    uint32_t mask = 0;
    for (int32_t lane = 0; lane < 4; ++lane) {
        const float lo = std::min(x0s[lane], x1s[lane]);
        const float hi = std::max(x0s[lane], x1s[lane]);
        const float x = x0s[lane] + (line - y0s[lane]) * slopes[lane];
        nextX[lane] = std::min(std::max(x, lo), hi);
        if ((y0s[lane] - line) * (y1s[lane] - line) <= 0.0f) {
            mask |= 1u << lane;
        }
    }
    return mask;
}

uint32_t AM_ScanlineFiller::crossings4(const float* y0s, const float* y1s, const float* x0s, const float* x1s,
                                       const float* slopes, float line, float* nextX)
{
#if defined(__SSE2__)
    const __m128 lineV = _mm_set1_ps(line);
    const __m128 a = _mm_loadu_ps(x0s);
    const __m128 b = _mm_loadu_ps(x1s);
    const __m128 top = _mm_loadu_ps(y0s);
    const __m128 bottom = _mm_loadu_ps(y1s);
    const __m128 x = _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(lineV, top), _mm_loadu_ps(slopes)));
    // Same operand order as the scalar std::min/std::max on finite values.
    const __m128 clamped = _mm_min_ps(_mm_max_ps(x, _mm_min_ps(a, b)), _mm_max_ps(a, b));
    _mm_storeu_ps(nextX, clamped);
    const __m128 product = _mm_mul_ps(_mm_sub_ps(top, lineV), _mm_sub_ps(bottom, lineV));
    return static_cast<uint32_t>(_mm_movemask_ps(_mm_cmple_ps(product, _mm_setzero_ps())));
#else
    return crossings4Scalar(y0s, y1s, x0s, x1s, slopes, line, nextX);
#endif
}

int32_t AM_ScanlineFiller::runEnd(const Point* points, int32_t count, int32_t start, bool& usable)
{
    usable = true;
    int32_t i = start;
    for (; i < count && !isRunMarker(points[i]); ++i) {
        if (std::isnan(points[i].x) || std::isnan(points[i].y)) {
            usable = false;
        }
    }
    return i;
}

void AM_ScanlineFiller::blendNormalSpanScalar(PixelBGRA* pixels, int32_t count, PixelBGRA source)
{
    for (int32_t i = 0; i < count; ++i) {
        blendNormal(pixels[i], source);
    }
}

void AM_ScanlineFiller::blendNormalSpan(PixelBGRA* pixels, int32_t count, PixelBGRA source)
{
    int32_t i = 0;
#if defined(__SSE2__)
    // d = ((d * (255 - sa) + 127) >> 8) + s per byte: the products stay
    // below 2^16, the sums wrap like the uint8_t arithmetic of blendNormal.
    uint32_t packed;
    std::memcpy(&packed, &source, sizeof packed);
    const __m128i src = _mm_set1_epi32(static_cast<int32_t>(packed));
    const __m128i inverse = _mm_set1_epi16(static_cast<int16_t>(255 - source.alpha));
    const __m128i rounding = _mm_set1_epi16(127);
    const __m128i zero = _mm_setzero_si128();
    if (source.alpha == 255) {
        // An opaque source replaces the destination outright.
        for (; i + 4 <= count; i += 4) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i), src);
        }
    }
    for (; i + 4 <= count; i += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i));
        __m128i lo = _mm_unpacklo_epi8(d, zero);
        __m128i hi = _mm_unpackhi_epi8(d, zero);
        lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(lo, inverse), rounding), 8);
        hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(hi, inverse), rounding), 8);
        const __m128i blended = _mm_add_epi8(_mm_packus_epi16(lo, hi), src);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i), blended);
    }
#endif
    blendNormalSpanScalar(pixels + i, count - i, source);
}

// A short edge inside one line starts on the line's near side, so the
// previous line's crossing test enters it; its area is unchanged.
void AM_ScanlineFiller::snapToNearSide(RawEdge& e)
{
    const float lineOfTop = std::floor(e.y0);
    if (e.y1 - e.y0 < 1.0f && lineOfTop == std::floor(e.y1)) {
        e.y1 -= e.y0 - lineOfTop;
        e.y0 = lineOfTop;
    }
}

// Edges wholly beyond either end of the line only matter through their band
// heights: fold them to one x there, which keeps every later computation
// small and exact.
void AM_ScanlineFiller::foldBeyondLine(RawEdge& e, float lineLength)
{
    if (std::min(e.x0, e.x1) >= lineLength) {
        e.x0 = e.x1 = lineLength;
    } else if (std::max(e.x0, e.x1) < 0.0f) {
        e.x0 = e.x1 = -1.0f;
    }
}

bool AM_ScanlineFiller::build(const Point* points, int32_t pointCount, const Mapping& mapping, int32_t firstLine,
                              int32_t endLine, int64_t skip, Stats* stats)
{
    count = 0;
    lineLength = std::clamp(mapping.lineLength, 0, LINE_CAPACITY);
    if (!points || pointCount < 2) {
        return true;
    }
    const float lengthF = static_cast<float>(lineLength);
    const float firstF = static_cast<float>(firstLine);
    const float endF = static_cast<float>(endLine);
    bool fits = true;
    int64_t seen = 0;

    // Filler coordinates: u along the line, v across the lines.
    struct UV {
        float u, v;
    };
    auto transform = [&](const Point& p) -> UV {
        const float dx = AM_clampDevice(p.x * mapping.scale + mapping.originX);
        const float dy = AM_clampDevice(p.y * mapping.scale + mapping.originY);
        return mapping.byColumns ? UV{dy, dx} : UV{dx, dy};
    };
    auto addEdge = [&](const UV& a, const UV& b) {
        if (a.v == b.v) {
            if (stats) {
                stats->alongTotal += std::fabs(static_cast<double>(b.u) - a.u);
            }
            return;
        }
        RawEdge e;
        if (a.v < b.v) {
            e = {a.u, a.v, b.u, b.v, 1.0f};
        } else {
            e = {b.u, b.v, a.u, a.v, -1.0f};
        }
        if (stats) {
            ++stats->records;
            stats->acrossTotal += static_cast<double>(e.y1) - e.y0;
        }
        if (!fits && !stats) {
            return;
        }
        snapToNearSide(e);
        if (!(e.y1 - e.y0 >= MIN_BAND_HEIGHT) || e.y1 < firstF || e.y0 > endF) {
            return;
        }
        if (seen++ < skip) {
            return;
        }
        if (count == MAX_EDGES) {
            fits = false;
            return;
        }
        foldBeyondLine(e, lengthF);
        raw[count++] = e;
    };

    for (int32_t i = 0; i < pointCount;) {
        bool usable = true;
        const int32_t end = runEnd(points, pointCount, i, usable);
        if (usable && end - i >= 2) {
            const UV runFirst = transform(points[i]);
            UV previous = runFirst;
            for (int32_t j = i + 1; j < end; ++j) {
                const UV current = transform(points[j]);
                addEdge(previous, current);
                previous = current;
            }
            addEdge(previous, runFirst);
        }
        i = end + 1;
    }
    return fits;
}

void AM_ScanlineFiller::start(int32_t line)
{
    std::sort(raw, raw + count, [](const RawEdge& a, const RawEdge& b) {
        return a.y0 < b.y0 || (a.y0 == b.y0 && a.y1 < b.y1);
    });
    const float lineF = static_cast<float>(line);
    for (int32_t i = 0; i < count; ++i) {
        const RawEdge& e = raw[i];
        y0[i] = e.y0;
        y1[i] = e.y1;
        x0[i] = e.x0;
        x1[i] = e.x1;
        direction[i] = e.direction;
        // y1 - y0 is at least MIN_BAND_HEIGHT, so the slope stays finite.
        dxdy[i] = (e.x1 - e.x0) / (e.y1 - e.y0);
        finished[i] = e.y1 < lineF ? 1 : 0;
        entered[i] = !finished[i] && e.y0 <= lineF ? 1 : 0;
        const float x = e.x0 + (lineF - e.y0) * dxdy[i];
        crossX[i] = entered[i] ? std::clamp(x, std::min(e.x0, e.x1), std::max(e.x0, e.x1)) : e.x0;
    }
    // Fillers complete the last group of four; they lie outside the window.
    const int32_t padded = (count + 3) & ~3;
    for (int32_t i = count; i < padded; ++i) {
        y0[i] = -5000.0f;
        y1[i] = 5000.0f;
        x0[i] = x1[i] = dxdy[i] = direction[i] = crossX[i] = 0.0f;
        entered[i] = 1;
        finished[i] = 0;
    }
    windowFirst = 0;
    windowEnd = 0;
}

void AM_ScanlineFiller::addPiece(float xa, float xb, float bandHeight, float sign)
{
    if (!(bandHeight >= MIN_BAND_HEIGHT)) {
        return;
    }
    contributed = true;
    const float xl = std::min(xa, xb);
    const float xr = std::max(xa, xb);
    rightLimit = std::max(rightLimit, xr);
    const float h = sign * bandHeight;
    const int32_t k = static_cast<int32_t>(std::floor(xl));
    const int32_t n = static_cast<int32_t>(std::floor(xr));
    if (k >= lineLength) {
        return;
    }
    if (n < 0) {
        startSum += h; // wholly before pixel 0: covers every pixel of the line
        return;
    }
    // Pixels before 0 are never composed, so a piece crossing 0 simply
    // starts writing at 0: the in-pixel areas are per pixel, not carried.
    leftLimit = std::min(leftLimit, std::max(k, 0));
    if (k == n) {
        area[k] += h * (static_cast<float>(k + 1) - 0.5f * (xl + xr));
        cover[k] += h;
        return;
    }
    // Area beyond the piece within column j, for a piece of band height dh
    // running from xl to xr: the first column is a triangle, the last the
    // band minus a triangle, and the columns between grow linearly.
    const double dh = bandHeight;
    const double s = dh / (static_cast<double>(xr) - xl);
    const double left = xl;
    const double right = xr;
    if (k >= 0) {
        const double w = (k + 1) - left;
        area[k] += static_cast<float>(sign * 0.5 * s * w * w);
    }
    const int32_t last = std::min(n - 1, lineLength - 1);
    for (int32_t j = std::max(k + 1, 0); j <= last; ++j) {
        area[j] += static_cast<float>(sign * s * ((j + 0.5) - left));
    }
    if (n < lineLength) {
        const double w = right - n;
        area[n] += static_cast<float>(sign * (dh - 0.5 * s * w * w));
        cover[n] += h;
    }
}

bool AM_ScanlineFiller::accumulate(int32_t line)
{
    const float lineF = static_cast<float>(line);
    const float next = lineF + 1.0f;
    while (windowEnd < count && y0[windowEnd] <= next) {
        ++windowEnd;
    }
    while (windowFirst < windowEnd && finished[windowFirst]) {
        ++windowFirst;
    }
    contributed = false;
    alignas(16) float nextX[4];
    for (int32_t group = windowFirst & ~3; group < windowEnd; group += 4) {
        const uint32_t crossing =
            crossings4(y0 + group, y1 + group, x0 + group, x1 + group, dxdy + group, next, nextX);
        const int32_t from = std::max(group, windowFirst);
        const int32_t to = std::min(group + 4, windowEnd);
        for (int32_t i = from; i < to; ++i) {
            if (finished[i]) {
                continue;
            }
            const float nx = nextX[i - group];
            const bool crosses = (crossing >> (i - group)) & 1u;
            if (entered[i]) {
                if (crosses) {
                    addPiece(crossX[i], nx, 1.0f, direction[i]);
                } else {
                    addPiece(crossX[i], x1[i], y1[i] - lineF, direction[i]);
                    finished[i] = 1;
                }
            } else if (y1[i] < lineF) {
                finished[i] = 1;
            } else if (crosses) {
                addPiece(x0[i], nx, next - y0[i], direction[i]);
            } else if (y1[i] < next) {
                finished[i] = 1;
            }
            crossX[i] = nx;
            entered[i] = crosses ? 1 : 0;
        }
    }
    return contributed;
}
