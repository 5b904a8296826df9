// The band shapes of the shaped EQ views (AM_GenericEQ_View.h): stylised
// lifts per curve point, single precision, integer steps truncated toward
// zero. The scaled variant (the generic view) sizes everything by its
// point count n and scales the lift by sy; the fixed variants work on 101
// points. The smooth weights use a 9th-order Taylor sine, so no library
// transcendental runs on a redraw.

#include "AM_View/Controls/EQ/AM_GenericEQ_View.h"

#include <algorithm>
#include <cmath>

namespace AM_EqBandShapes {

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;

// Odd Taylor polynomial of the sine, nested as written.
float sinApprox(float u)
{
    const float u2 = u * u;
    return u * (1.0f + u2 * (-0.16666667f + u2 * (0.008333334f + u2 * (-0.0001984127f + u2 * 2.7557319e-6f))));
}

// 0 at m = 0, 1 at m = +-1, flat at both ends.
float peakWeight(float m)
{
    return 0.5f + 0.5f * sinApprox(kPi * m * m - kHalfPi);
}

// 0 at t = 0, 1 at t = 1, flat at both ends.
float shelfWeight(float t)
{
    return 0.5f + 0.5f * sinApprox((t * t + 2.0f * t) * kPi * 0.3333333f - kHalfPi);
}

// trunc(v) toward zero, held to +-1e7 (NaN gives 0): values from the engine
// or the skin can be anything, and the loops stay bounded by n anyway.
int32_t whole(float v)
{
    return std::isnan(v) ? 0 : static_cast<int32_t>(std::clamp(v, -1.0e7f, 1.0e7f));
}

int32_t clampIndex(int32_t v, int32_t n)
{
    return std::min(std::max(v, 0), n);
}

// 0.01 q formed in double precision, then single.
float hundredth(float q)
{
    return static_cast<float>(0.01 * static_cast<double>(q));
}

// The point i is lifted by lift pixels (before vertical scaling).
void lift(Point* points, int32_t i, float amount, const Variant& variant)
{
    points[i].y -= amount * variant.sy;
}

bool fixed(const Variant& variant)
{
    return variant.kind != Variant::SCALED;
}

// The pass edge's three key points on a (possibly mirrored) centre.
struct Edge {
    int32_t a, c, b;
};

Edge edgeAround(int32_t centre, int32_t w, int32_t wq, int32_t n)
{
    return Edge{clampIndex(centre - w + wq, n), clampIndex(centre, n), clampIndex(centre + w - wq, n)};
}

// Lifts of the low-pass edge: the first cubic from the pass band to the
// cut-off, the second from the cut-off to zero, slopes continuous.
struct PassLevels {
    float lp, lc, d;
};

PassLevels passLevels(float g, float q)
{
    const float hq = hundredth(q);
    const float lp = g + 48.0f;
    const float lc = lp - 6.0f + 24.0f * (hq * hq);
    return PassLevels{lp, lc, lp - lc};
}

float firstSegment(const PassLevels& k, float t)
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    return k.lp + (k.lp * 0.5f - 3.0f * k.d) * t2 + (2.0f * k.d - k.lp * 0.5f) * t3;
}

float secondSegment(const PassLevels& k, float t)
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    return k.lc - (k.lp * 0.5f) * t - (2.0f * k.lc - k.lp) * t2 + (k.lc - k.lp * 0.5f) * t3;
}

} // namespace

void addPeak(Point* points, int32_t n, float xc, float g, float q, const Variant& variant)
{
    const float k = 1.0f + 0.06f * q;
    const int32_t c = clampIndex(whole(xc), n);
    const int32_t half =
        fixed(variant) ? whole(50.0f / k) : whole(0.5f * static_cast<float>(n) / k);
    const float step = fixed(variant) ? 0.02f * k : 0.02f * k / variant.sx;
    float m = 1.0f;
    for (int32_t i = c; i < std::min(c + half, n); ++i) {
        lift(points, i, g * peakWeight(m), variant);
        m -= step;
    }
    const int32_t start = c - half;
    m = start < 0 ? static_cast<float>(-start) * step : 0.0f;
    for (int32_t i = std::max(start, 0); i < c; ++i) {
        if (i < n) {
            lift(points, i, g * peakWeight(m), variant);
        }
        m += step;
    }
}

namespace {

// The shelf on the mirrored or plain index: flat at g below start (when s
// is above 0), then the transition over len points.
template <typename Index>
void addShelf(Point* points, int32_t n, int32_t s, int32_t len, float g, const Variant& variant, Index indexOf)
{
    const int32_t start = std::max(s, 0);
    const int32_t end = std::min(start + len, n);
    if (s > 0) {
        for (int32_t j = 0; j < start; ++j) {
            const int32_t i = indexOf(j);
            if (i >= 0 && i < n) {
                lift(points, i, g, variant);
            }
        }
    }
    const float dt = 1.0f / static_cast<float>(len);
    float t = 1.0f;
    for (int32_t j = start; j < end; ++j) {
        const int32_t i = indexOf(j);
        if (i >= 0 && i < n) {
            lift(points, i, g * shelfWeight(t), variant);
        }
        t -= dt;
    }
}

float shelfWidth(float q)
{
    const float hq = 0.01f * q;
    return 1.0f / (1.0f + 5.0f * (hq * hq));
}

int32_t shelfLength(int32_t n, float r, const Variant& variant)
{
    return fixed(variant) ? whole(80.0f * r + 5.0f)
                          : whole(0.8f * static_cast<float>(n) * r + 5.0f);
}

} // namespace

void addLowShelf(Point* points, int32_t n, float xc, float g, float q, const Variant& variant)
{
    const float r = shelfWidth(q);
    const int32_t s = fixed(variant) ? std::min(whole(xc - 5.0f - 15.0f * r), n)
                                     : std::min(whole(xc - 5.0f - 0.15f * static_cast<float>(n) * r), n);
    addShelf(points, n, s, shelfLength(n, r, variant), g, variant, [](int32_t j) { return j; });
}

void addHighShelf(Point* points, int32_t n, float xc, float g, float q, const Variant& variant)
{
    const float r = shelfWidth(q);
    int32_t s = 0;
    if (fixed(variant)) {
        s = std::min(100 - whole(15.0f * r + xc + 5.0f), n);
    } else {
        const int32_t a = std::max(whole(xc + 5.0f + 0.15f * static_cast<float>(n) * r), 0);
        s = n - a;
    }
    addShelf(points, n, s, shelfLength(n, r, variant), g, variant, [n](int32_t j) { return n - 1 - j; });
}

namespace {

// The low pass on the index map: the pass band below A, the two segments
// from A to C and C to B. A point whose index falls outside the buffer is
// not written; skipFirst leaves j = 0 out without advancing t.
template <typename Index>
void addPassEdge(Point* points, int32_t n, const Edge& e, bool passBand, const PassLevels& k, const Variant& variant,
                 bool skipFirst, Index indexOf)
{
    if (passBand) {
        for (int32_t j = 0; j < e.a; ++j) {
            const int32_t i = indexOf(j);
            if (i >= 0 && i < n) {
                lift(points, i, k.lp, variant);
            }
        }
    }
    auto segment = [&](int32_t from, int32_t to, auto shape) {
        if (to - from < 2) {
            return;
        }
        const float dt = 1.0f / static_cast<float>(to - from);
        float t = 0.0f;
        for (int32_t j = from; j < to; ++j) {
            if (skipFirst && j == 0) {
                continue;
            }
            const int32_t i = indexOf(j);
            if (i >= 0 && i < n) {
                lift(points, i, shape(k, t), variant);
            }
            t += dt;
        }
    };
    segment(e.a, e.c, firstSegment);
    segment(e.c, e.b, secondSegment);
}

int32_t passWidth(int32_t n, const Variant& variant)
{
    return fixed(variant) ? 30 : whole(0.3f * static_cast<float>(n));
}

} // namespace

void addLowPass(Point* points, int32_t n, float xc, float g, float q, const Variant& variant)
{
    const int32_t ic = whole(xc);
    const int32_t w = passWidth(n, variant);
    const int32_t wq = whole(0.26f * q);
    const Edge e = edgeAround(ic, w, wq, n);
    const bool passBand = std::min(ic - w + wq, n) > 0;
    addPassEdge(points, n, e, passBand, passLevels(g, q), variant, false, [](int32_t j) { return j; });
}

void addHighPass(Point* points, int32_t n, float xc, float g, float q, const Variant& variant)
{
    const int32_t w = passWidth(n, variant);
    const int32_t wq = whole(0.26f * q);
    const PassLevels k = passLevels(g, q);
    switch (variant.kind) {
    case Variant::SCALED: {
        // The centre mirrored in floating point, then truncated; j = 0
        // would be point n, outside the buffer.
        const Edge e = edgeAround(whole(static_cast<float>(n) - xc), w, wq, n);
        addPassEdge(points, n, e, e.a > 0, k, variant, true, [n](int32_t j) { return n - j; });
        break;
    }
    case Variant::SIX_BAND: {
        const Edge e = edgeAround(100 - whole(xc), w, wq, n);
        addPassEdge(points, n, e, e.a > 0, k, variant, false, [](int32_t j) { return 101 - j; });
        break;
    }
    case Variant::FOUR_BAND: {
        const Edge e = edgeAround(100 - whole(xc), w, wq, n);
        addPassEdge(points, n, e, e.a > 0, k, variant, false, [](int32_t j) { return 100 - j; });
        break;
    }
    }
}

void addBandPass(Point* points, int32_t n, float xc, float g, float q, const Variant& variant)
{
    const int32_t ic = whole(xc);
    const int32_t w = passWidth(n, variant);
    const int32_t wq = whole(0.24f * q);
    const Edge e = edgeAround(ic, w, wq, n);
    const float hq = hundredth(q);
    const float lc = g + 48.0f + 24.0f * (hq * hq);
    auto segment = [&](int32_t from, int32_t to, bool rising) {
        if (to - from < 2) {
            return;
        }
        const float dt = 1.0f / static_cast<float>(to - from);
        float t = 0.0f;
        for (int32_t i = from; i < to; ++i) {
            const float t2 = t * t;
            const float t3 = t2 * t;
            lift(points, i, rising ? lc * (3.0f * t2 - 2.0f * t3) : lc * (1.0f - 3.0f * t2 + 2.0f * t3), variant);
            t += dt;
        }
    };
    segment(e.a, e.c, true);
    segment(e.c, e.b, false);
}

void addBand(Point* points, int32_t n, int32_t code, float xc, float g, float q, const Variant& variant)
{
    switch (code) {
    case PEAK:
        addPeak(points, n, xc, g, q, variant);
        break;
    case BAND_PASS:
        addBandPass(points, n, xc, g, q, variant);
        break;
    case LOW_SHELF:
        addLowShelf(points, n, xc, g, q, variant);
        break;
    case LOW_PASS:
        addLowPass(points, n, xc, g, q, variant);
        break;
    case HIGH_SHELF:
        addHighShelf(points, n, xc, g, q, variant);
        break;
    case HIGH_PASS:
        addHighPass(points, n, xc, g, q, variant);
        break;
    default:
        break;
    }
}

} // namespace AM_EqBandShapes
