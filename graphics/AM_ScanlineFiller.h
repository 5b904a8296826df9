#pragma once
// Exact-area scanline accumulation behind the row and the column polygon
// fillers of AM_Context.
//
// Design notes:
// - A line is one pixel row (or, for the column filler, one pixel column)
//   seen as the band from line to line + 1. Each edge piece inside the band
//   adds, per pixel, the exact area that lies beyond it along the line to
//   `area`, and its full signed band height to `cover` at its last pixel,
//   which composing carries on to every later pixel. The running sum is the
//   signed coverage (non-zero rule, as abs clamped at 1). Composing resets
//   both arrays, so no clearing pass runs between lines.
// - Edge records are sorted by their start and scanned with a moving window;
//   the crossings with the band's far line are computed four records at a
//   time (SSE, with a scalar twin for the tests), so the table is padded
//   with filler records to a multiple of four.
// - Fixed tables, nothing written outside them: 16384 records (four kept
//   for fillers) and lines of LINE_CAPACITY pixels. Edges wholly outside the
//   line are folded to one side; polygons whose edges do not fit the table
//   are filled in bands of lines, and a single line reached by more edges
//   than fit is accumulated over chunks of edges (contributions add up).
// - Device coordinates are clamped to +-2^24 once, at the transform, so
//   every later conversion is finite and every contour stays closed; a run
//   with a NaN coordinate is left out whole.
// - One process-wide instance (AM_ScanlineFiller::shared), used on the
//   editor thread only; the fillers are not reentrant.

#include "graphics/AM_BlendModes.h"
#include "graphics/AM_GraphicsTypes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

class AM_ScanlineFiller {
public:
    static constexpr int32_t EDGE_CAPACITY = 16384;
    /// Records available to edges; the rest are fillers of the last group of four.
    static constexpr int32_t MAX_EDGES = EDGE_CAPACITY - 4;
    /// Longest line in pixels: the largest surface side plus one.
    static constexpr int32_t LINE_CAPACITY = 32768;

    /// How polygon points become filler coordinates: device = p * scale +
    /// origin; along is device x for rows and device y for columns.
    struct Mapping {
        float scale = 1.0f;
        float originX = 0.0f;
        float originY = 0.0f;
        bool byColumns = false;
        /// Pixels per line that may be composed, 0..LINE_CAPACITY.
        int32_t lineLength = 0;
    };

    /// Totals over every edge of the polygon, for the choice of filler.
    struct Stats {
        int32_t records = 0;    ///< edges that are not parallel to the line
        double acrossTotal = 0; ///< summed extent across the lines
        double alongTotal = 0;  ///< summed length of edges parallel to the lines
    };

    /// [main] The process-wide filler.
    static AM_ScanlineFiller& shared();

    /// [main] Makes records of the polygon's edges that reach the lines
    /// firstLine to endLine - 1, leaving out the first `skip` of them. Runs
    /// are separated by the run marker and closed implicitly. Returns false
    /// when more edges reach the lines than the table holds (the table then
    /// holds the first MAX_EDGES). stats, when given, covers every edge.
    bool build(const Point* points, int32_t count, const Mapping& mapping, int32_t firstLine, int32_t endLine,
               int64_t skip, Stats* stats);

    /// [main] Sorts and pads the records and primes them for `line`.
    void start(int32_t line);

    /// [main] Adds the pieces inside line `line` to the line arrays; lines
    /// are taken in increasing order after start. True when any contributed,
    /// in which case the caller must compose the line.
    bool accumulate(int32_t line);

    /// [main] Runs the coverage along the line and resets the arrays:
    /// sink(from, to, coverage) for consecutive spans of pixels [from, to)
    /// of one coverage 0..1 that together make up [begin, end). Pixels
    /// before begin have no coverage, pixels from end on neither.
    template <class Sink>
    void compose(Sink&& sink, int32_t& begin, int32_t& end);

    /// [main] Fills the lines firstLine to endLine - 1: lineSink(line,
    /// contributed) is called for each line in order, after its pieces were
    /// accumulated, and composes it when contributed. When `built` is true
    /// the caller's build of the whole range is reused (builtFits its result).
    template <class LineSink>
    void fillLines(const Point* points, int32_t count, const Mapping& mapping, int32_t firstLine, int32_t endLine,
                   bool built, bool builtFits, LineSink&& lineSink);

    /// [any] End (index of the marker, or count) of the run that starts at
    /// start; usable is false when the run holds a NaN coordinate, which
    /// leaves the whole run undrawn (a run with a point nowhere has no shape).
    static int32_t runEnd(const Point* points, int32_t count, int32_t start, bool& usable);

    /// [any] Crossings of four records with the line y = line: nextX gets
    /// each record's x there (clamped to its own x range), the result has
    /// bit i set when record i crosses or touches it. SSE version and its
    /// scalar reference; both give identical results.
    static uint32_t crossings4(const float* y0, const float* y1, const float* x0, const float* x1, const float* dxdy,
                               float line, float* nextX);
    static uint32_t crossings4Scalar(const float* y0, const float* y1, const float* x0, const float* x1,
                                     const float* dxdy, float line, float* nextX);

    /// [main] blendNormal of one source pixel onto count pixels of a row
    /// (16-bit SSE lanes, four pixels at a time); identical bytes to
    /// blendNormal per pixel, which blendNormalSpanScalar runs. The fillers
    /// compose spans of constant coverage with it.
    static void blendNormalSpan(PixelBGRA* pixels, int32_t count, PixelBGRA source);
    static void blendNormalSpanScalar(PixelBGRA* pixels, int32_t count, PixelBGRA source);

private:
    struct RawEdge {
        float x0, y0, x1, y1, direction;
    };

    void addPiece(float xa, float xb, float bandHeight, float direction);
    static void snapToNearSide(RawEdge& e);
    static void foldBeyondLine(RawEdge& e, float lineLength);

    RawEdge raw[EDGE_CAPACITY];
    alignas(16) float y0[EDGE_CAPACITY];
    alignas(16) float y1[EDGE_CAPACITY];
    alignas(16) float x0[EDGE_CAPACITY];
    alignas(16) float x1[EDGE_CAPACITY];
    alignas(16) float dxdy[EDGE_CAPACITY];
    alignas(16) float direction[EDGE_CAPACITY];
    alignas(16) float crossX[EDGE_CAPACITY];
    uint8_t entered[EDGE_CAPACITY];
    uint8_t finished[EDGE_CAPACITY];
    int32_t count = 0;
    int32_t windowFirst = 0;
    int32_t windowEnd = 0;

    // Line state. Between lines both arrays are all zero; the limits bound
    // the entries written since the last compose.
    float area[LINE_CAPACITY];
    float cover[LINE_CAPACITY];
    int32_t lineLength = 0;
    float startSum = 0.0f;
    int32_t leftLimit = LINE_CAPACITY;
    float rightLimit = -AM_DEVICE_LIMIT;
    bool contributed = false;
};

template <class Sink>
void AM_ScanlineFiller::compose(Sink&& sink, int32_t& begin, int32_t& end)
{
    // Without a starting sum nothing before the first written entry is covered.
    begin = startSum != 0.0f ? 0 : leftLimit;
    end = AM_deviceFloor(rightLimit) + 1;
    if (end > lineLength) {
        end = lineLength;
    }
    if (end < 0) {
        end = 0;
    }
    if (begin > end) {
        begin = end;
    }
    auto limited = [](float coverage) {
        if (!(coverage <= 1.0f)) {
            coverage = coverage > 1.0f ? 1.0f : 0.0f;
        }
        return coverage;
    };
    float sum = startSum;
    int32_t j = begin;
    while (j < end) {
        if (area[j] == 0.0f && cover[j] == 0.0f) {
            // Between edges the coverage stays the running sum: one span,
            // and nothing to reset.
            int32_t spanEnd = j + 1;
#if defined(__SSE2__)
            const __m128 zero = _mm_setzero_ps();
            while (spanEnd + 4 <= end) {
                const __m128 both = _mm_and_ps(_mm_cmpeq_ps(_mm_loadu_ps(area + spanEnd), zero),
                                               _mm_cmpeq_ps(_mm_loadu_ps(cover + spanEnd), zero));
                if (_mm_movemask_ps(both) != 0xF) {
                    break;
                }
                spanEnd += 4;
            }
#endif
            while (spanEnd < end && area[spanEnd] == 0.0f && cover[spanEnd] == 0.0f) {
                ++spanEnd;
            }
            sink(j, spanEnd, limited(std::fabs(sum)));
            j = spanEnd;
            continue;
        }
        const float coverage = std::fabs(area[j] + sum);
        sum += cover[j];
        area[j] = 0.0f;
        cover[j] = 0.0f;
        sink(j, j + 1, limited(coverage));
        ++j;
    }
    startSum = 0.0f;
    leftLimit = LINE_CAPACITY;
    rightLimit = -AM_DEVICE_LIMIT;
}

template <class LineSink>
void AM_ScanlineFiller::fillLines(const Point* points, int32_t pointCount, const Mapping& mapping, int32_t firstLine,
                                  int32_t endLine, bool built, bool builtFits, LineSink&& lineSink)
{
    int32_t bandStart = firstLine;
    int64_t bandSize = static_cast<int64_t>(endLine) - firstLine;
    bool haveBuild = built;
    bool fits = builtFits;
    while (bandStart < endLine) {
        const int32_t bandEnd = static_cast<int32_t>(std::min<int64_t>(endLine, bandStart + bandSize));
        if (!haveBuild) {
            fits = build(points, pointCount, mapping, bandStart, bandEnd, 0, nullptr);
        }
        haveBuild = false;
        if (!fits && bandEnd - bandStart > 1) {
            bandSize = (bandEnd - bandStart) / 2;
            continue;
        }
        if (!fits) {
            // One line reached by more edges than the table holds: the
            // pieces of a line add up, so accumulate it chunk by chunk.
            bool any = false;
            int64_t skip = 0;
            bool more = true;
            while (more) {
                more = !build(points, pointCount, mapping, bandStart, bandEnd, skip, nullptr);
                start(bandStart);
                any = accumulate(bandStart) || any;
                skip += MAX_EDGES;
            }
            lineSink(bandStart, any);
        } else {
            start(bandStart);
            for (int32_t line = bandStart; line < bandEnd; ++line) {
                lineSink(line, accumulate(line));
            }
        }
        bandStart = bandEnd;
        bandSize = std::max<int64_t>(1, bandSize) * 2;
    }
}
