#include "product/Vindrel_OscKernels.h"

#include <immintrin.h>

#include <bit>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// Every routine here runs on the audio thread, whose stack a host may make
// small: in an optimised build, a frame above 16 KB fails the build (the
// steady loops keep their large arrays in the caller's cache for that
// reason). Unoptimised and address-sanitised frames are larger, and not
// what a host runs.
#if defined(__GNUC__) && !defined(__clang__) && defined(__OPTIMIZE__) && !defined(__SANITIZE_ADDRESS__)
#pragma GCC diagnostic error "-Wstack-usage=16384"
#endif

// Scalar references of the vector kernels: the same operations in the same
// order, one lane at a time.

namespace {

using Vindrel_OscKernelsDetail::clampFinite;

float minOf(float a, float b) noexcept
{
    return a < b ? a : b;   // as minps
}

float maxOf(float a, float b) noexcept
{
    return a > b ? a : b;   // as maxps: b for a NaN
}

float tan3(float h) noexcept
{
    const float h2 = h * h;
    return h * (1.0f + h2 * (0.333333343f + 0.13333334f * h2));
}

float flush(float x) noexcept
{
    return std::fabs(x) >= Vindrel_OscKernels::kStateFloor ? x : 0.0f;
}

constexpr double kPi = 3.14159265358979323846;

// cos(pi u) for u in [0, 1] as -sin(pi (u - 1/2)), its Taylor series to the
// 13th power: error below 1e-9, no library call.
double cosPiUnit(double u) noexcept
{
    const double y = kPi * (u - 0.5);
    const double y2 = y * y;
    double series = -1.0 / 6227020800.0;
    series = series * y2 + 1.0 / 39916800.0;
    series = series * y2 - 1.0 / 362880.0;
    series = series * y2 + 1.0 / 5040.0;
    series = series * y2 - 1.0 / 120.0;
    series = series * y2 + 1.0 / 6.0;
    series = series * y2 - 1.0;
    return y * series;   // -sin(y)
}

// What the residual needs of a step's width, formed once for its five
// points: the reciprocal of the width, the cosine term's and the square
// term's factors, and the values of the antiderivatives 4, 3, 2, 1 at the
// step's end as the polynomial past it reads them. Every factor is formed
// here so a point costs multiplications only.
struct StepIntegralTerms {
    double width;
    double inverseWidth;
    double cosineFactor;    // w^4 / (2 pi^4)
    double squareFactor;    // w^2 / (4 pi^2)
    double g4;
    double g3;
    double halfG2;
    double g1Sixth;
};

StepIntegralTerms stepIntegralTerms(double width) noexcept
{
    const double w2 = width * width;
    const double pi2 = kPi * kPi;
    const double g4 = w2 * w2 * (1.0 / 48.0 + 1.0 / (pi2 * pi2) - 1.0 / (4.0 * pi2));
    const double g3 = w2 * width * (1.0 / 12.0 - 1.0 / (2.0 * pi2));
    const double g2 = w2 * (0.25 - 1.0 / pi2);
    const double g1 = 0.5 * width;
    return {width,
            width > 0.0 ? 1.0 / width : 0.0,
            w2 * w2 * (1.0 / (2.0 * pi2 * pi2)),
            w2 * (1.0 / (4.0 * pi2)),
            g4,
            g3,
            0.5 * g2,
            g1 * (1.0 / 6.0)};
}

// The unit half-cosine step's fourth antiderivative (0 before the step; past
// the step the polynomial that continues it, whose last derivative is the
// step's 1) at x; inside the step `cosine` is cos(pi x / w), which the
// caller may share with the step itself.
[[gnu::always_inline]] inline double stepIntegralInside(double x, double cosine, const StepIntegralTerms& t) noexcept
{
    // x^4/48 - (cos(pi x / w) - 1) / (2 (pi/w)^4) - x^2 / (4 (pi/w)^2)
    const double x2 = x * x;
    return x2 * x2 * (1.0 / 48.0) - (cosine - 1.0) * t.cosineFactor - x2 * t.squareFactor;
}

[[gnu::always_inline]] inline double stepIntegralPast(double x, const StepIntegralTerms& t) noexcept
{
    const double y = x - t.width;
    return t.g4 + y * (t.g3 + y * (t.halfG2 + y * (t.g1Sixth + y * (1.0 / 24.0))));
}

[[gnu::always_inline]] inline double halfCosineStepIntegral4(double x, const StepIntegralTerms& t) noexcept
{
    if (x <= 0.0)
        return 0.0;
    if (x >= t.width)
        return stepIntegralPast(x, t);
    return stepIntegralInside(x, cosPiUnit(x * t.inverseWidth), t);
}

// The distorted half cycle's window w2 at q (as the kernel computes it).
float halfCycleWindow(const float* r, float q) noexcept
{
    return minOf(std::fabs(1.0f - q * r[8]) * r[10] + r[9], 1.0f);
}

float stepWeight(double width) noexcept
{
    if (width <= Vindrel_OscKernels::kStepFullWidth)
        return 1.0f;
    if (width >= Vindrel_OscKernels::kStepFadeEnd)
        return 0.0f;
    return static_cast<float>((Vindrel_OscKernels::kStepFadeEnd - width) /
                              (Vindrel_OscKernels::kStepFadeEnd - Vindrel_OscKernels::kStepFullWidth));
}

// halfCosineStepResidual with the width's terms formed by the caller.
[[gnu::always_inline]] inline double stepResidualWithTerms(double time, const StepIntegralTerms& terms) noexcept
{
    if (!(time > -Vindrel_OscKernels::kStepReach && time < terms.width + Vindrel_OscKernels::kStepReach))
        return 0.0;
    // The cubic B-spline (four boxes of one sample) is the fourth difference
    // of the fourth antiderivative. The middle point's cosine is the step's own.
    double step;
    double middle;
    if (time <= 0.0) {
        step = 0.0;
        middle = 0.0;
    } else if (time >= terms.width) {
        step = 1.0;
        middle = stepIntegralPast(time, terms);
    } else {
        const double cosine = cosPiUnit(time * terms.inverseWidth);
        step = 0.5 * (1.0 - cosine);
        middle = stepIntegralInside(time, cosine, terms);
    }
    const double smoothed = halfCosineStepIntegral4(time + 2.0, terms) - 4.0 * halfCosineStepIntegral4(time + 1.0, terms) +
                            6.0 * middle - 4.0 * halfCosineStepIntegral4(time - 1.0, terms) +
                            halfCosineStepIntegral4(time - 2.0, terms);
    return smoothed - step;
}

} // namespace

double Vindrel_OscKernels::halfCosineStepResidual(double time, double width) noexcept
{
    if (!(time > -kStepReach && time < width + kStepReach))
        return 0.0;
    return stepResidualWithTerms(time, stepIntegralTerms(width));
}

namespace {

using Table = Vindrel_OscKernels::StepResidualTable;

// -sin(y) and cos(y) for |y| <= pi/2 by their Taylor series to the 17th and
// 18th powers (errors below 1e-13): the unit cosine and sine of u for
// y = pi (u - 1/2). The residual multiplies them by up to w^4 / 6, so they
// are carried further than cosPiUnit. Each series in z = y^2 is summed by
// Estrin's scheme (pairs, then pairs of pairs by z^2, z^4 and z^8), so the
// chain of dependent steps is four multiply-adds long instead of nine.
constexpr double kSineSeries[9] = {1.0,
                                   -1.0 / 6.0,
                                   1.0 / 120.0,
                                   -1.0 / 5040.0,
                                   1.0 / 362880.0,
                                   -1.0 / 39916800.0,
                                   1.0 / 6227020800.0,
                                   -1.0 / 1307674368000.0,
                                   1.0 / 355687428096000.0};
constexpr double kCosineSeries[9] = {0.5,
                                     -1.0 / 24.0,
                                     1.0 / 720.0,
                                     -1.0 / 40320.0,
                                     1.0 / 3628800.0,
                                     -1.0 / 479001600.0,
                                     1.0 / 87178291200.0,
                                     -1.0 / 20922789888000.0,
                                     1.0 / 6402373705728000.0};

[[gnu::always_inline]] inline double estrin9(const double* a, double z) noexcept
{
    const double z2 = z * z;
    const double z4 = z2 * z2;
    const double z8 = z4 * z4;
    const double low = (a[0] + a[1] * z) + (a[2] + a[3] * z) * z2;
    const double high = (a[4] + a[5] * z) + (a[6] + a[7] * z) * z2;
    return (low + high * z4) + a[8] * z8;
}

[[gnu::always_inline]] inline double negativeSine(double y, double y2) noexcept
{
    return -(y * estrin9(kSineSeries, y2));
}

[[gnu::always_inline]] inline double cosine(double y2) noexcept
{
    return 1.0 - y2 * estrin9(kCosineSeries, y2);
}

// The segment holding `time` (1..9 within reach; see StepResidualTable):
// points after the start (time + k > 0) plus points past the end
// (time + k >= width), k = -2..2, as the direct form tests them.
[[gnu::always_inline]] inline int residualSegment(double time, double width) noexcept
{
    const double afterStart = std::ceil(time) + 2.0;
    const double pastEnd = std::floor(time - width) + 3.0;
    const int n = static_cast<int>(afterStart < 0.0 ? 0.0 : afterStart > 5.0 ? 5.0 : afterStart);
    const int m = static_cast<int>(pastEnd < 0.0 ? 0.0 : pastEnd > 5.0 ? 5.0 : pastEnd);
    const int s = n + m;
    return s < 1 ? 1 : s > Table::kSegments ? Table::kSegments : s;
}

// One segment's terms: n points after the start, m past the end.
void formSegment(const StepIntegralTerms& t, int n, int m, double* out) noexcept
{
    constexpr double kWeights[5] = {1.0, -4.0, 6.0, -4.0, 1.0};   // points time + 2 .. time - 2
    constexpr double kBinomial[5][5] = {{1, 0, 0, 0, 0}, {1, 1, 0, 0, 0}, {1, 2, 1, 0, 0}, {1, 3, 3, 1, 0}, {1, 4, 6, 4, 1}};
    const double pastTerms[5] = {t.g4, t.g3, t.halfG2, t.g1Sixth, 1.0 / 24.0};
    double p[5] = {};
    // The cosines cos(pi (time + k) / w) of the points inside, with their factors.
    int insideCount = 0;
    int insidePoint[6];
    double insideFactor[6];
    // adds factor * sum_j e[j] (time + shift)^j to p
    auto addShifted = [&](const double* e, int degree, double shift, double factor) {
        for (int i = 0; i <= degree; ++i) {
            double sum = 0.0;
            double power = 1.0;
            for (int j = i; j <= degree; ++j) {
                sum += e[j] * kBinomial[j][i] * power;
                power *= shift;
            }
            p[i] += factor * sum;
        }
    };
    for (int idx = 0; idx < 5; ++idx) {
        const int k = 2 - idx;
        const bool after = idx < n;
        const bool past = idx < m;
        const double c = kWeights[idx];
        if (!after)
            continue;
        if (past) {
            addShifted(pastTerms, 4, k - t.width, c);
        } else {
            // x^4/48 - (cos - 1) cf - x^2 sf at x = time + k
            const double inside[5] = {t.cosineFactor, 0.0, -t.squareFactor, 0.0, 1.0 / 48.0};
            addShifted(inside, 4, k, c);
            insidePoint[insideCount] = k;
            insideFactor[insideCount++] = -c * t.cosineFactor;
        }
    }
    // The middle point's own step: 0 before, 1 past, (1 - cos) / 2 inside.
    if (2 < n) {
        if (2 < m) {
            p[0] -= 1.0;
        } else {
            p[0] -= 0.5;
            insidePoint[insideCount] = 0;
            insideFactor[insideCount++] = 0.5;
        }
    }
    for (int i = 0; i < 5; ++i)
        out[Table::kP0 + i] = p[i];
    double cosineFactor = 0.0;
    double sineFactor = 0.0;
    const int reference = insideCount > 0 ? insidePoint[0] : 0;
    for (int j = 0; j < insideCount; ++j) {
        // cos(a + b) = cos a cos b - sin a sin b, b = pi (k - reference) / w, |b| < pi
        const double turn = std::fabs(static_cast<double>(insidePoint[j] - reference)) * t.inverseWidth;
        const double y = kPi * ((turn > 1.0 ? 1.0 : turn) - 0.5);
        const double sign = insidePoint[j] < reference ? -1.0 : 1.0;
        cosineFactor += insideFactor[j] * negativeSine(y, y * y);
        sineFactor -= insideFactor[j] * sign * cosine(y * y);
    }
    out[Table::kCosine] = cosineFactor;
    out[Table::kSine] = sineFactor;
    out[Table::kOffset] = insideCount > 0 ? static_cast<double>(reference) : 0.0;
    out[Table::kScale] = insideCount > 0 ? t.inverseWidth : 0.0;
    for (int i = Table::kScale + 1; i < Table::kTerms; ++i)
        out[i] = 0.0;
}

} // namespace

void Vindrel_OscKernels::formStepResidualTable(double width, StepResidualTable& table) noexcept
{
    const StepIntegralTerms terms = stepIntegralTerms(width);
    table.width = width;
    table.formed = 1;
    // The kinks in time order: a point's start at time > j (j = n - 2), a
    // point's end at time >= width + (m - 2); at a tie the end comes first.
    int n = 0;
    int m = 0;
    while (n + m < 10) {
        const bool end = m < 5 && (n == 5 || width + (m - 2) <= static_cast<double>(n - 2));
        (end ? m : n) += 1;
        if (n + m >= 1 && n + m <= StepResidualTable::kSegments)
            formSegment(terms, n, m, table.segment[n + m - 1]);
    }
}

double Vindrel_OscKernels::stepResidualFromTable(double time, const StepResidualTable& table) noexcept
{
    if (!(time > -kStepReach && time < table.width + kStepReach))
        return 0.0;
    const double* e = table.segment[residualSegment(time, table.width) - 1];
    const double u = (time + e[StepResidualTable::kOffset]) * e[StepResidualTable::kScale];
    const double y = kPi * (u - 0.5);
    const double y2 = y * y;
    const double poly = e[0] + time * (e[1] + time * (e[2] + time * (e[3] + time * e[4])));
    return poly + e[StepResidualTable::kCosine] * negativeSine(y, y2) + e[StepResidualTable::kSine] * cosine(y2);
}

__m128 Vindrel_OscKernels::stepResidualLanes(const OscillatorSetup& setup, __m128 q, __m128 dq, __m128 d, __m128 w1,
                                             __m128 second, int lanes) noexcept
{
    alignas(16) float qs[4], dqs[4], ds[4], w1s[4], seconds[4], residual[4] = {};
    _mm_store_ps(qs, q);
    _mm_store_ps(dqs, dq);
    _mm_store_ps(ds, d);
    _mm_store_ps(w1s, w1);
    _mm_store_ps(seconds, second);
    const bool twoWaves = (setup.features & kUsesSecondWave) != 0;
    for (int k = 0; k < 4; ++k) {
        if ((lanes & (1 << k)) == 0)
            continue;
        // This half cycle's coefficients as the vector kernel forms them, and the other half's.
        const bool inSecond = std::bit_cast<uint32_t>(seconds[k]) != 0;
        float shape[13];
        float nextShape[13];
        for (int j = 0; j < 13; ++j) {
            const float first = setup.shape[j].lane[k];
            const float delta = setup.shapeDelta[j].lane[k];
            shape[j] = twoWaves ? first + (inSecond ? delta : 0.0f) : first;
            nextShape[j] = twoWaves ? (inSecond ? first : first + delta) : first;
        }
        residual[k] = stepResidual({qs[k], dqs[k], ds[k], w1s[k], shape, nextShape});
    }
    return _mm_load_ps(residual);
}

float Vindrel_OscKernels::stepResidual(const StepLane& lane) noexcept
{
    if (!(lane.dq > 0.0f))
        return 0.0f;
    const double perAdvance = 1.0 / static_cast<double>(lane.dq);
    const double limit = kStepFadeEnd;
    double residual = 0.0;
    // The first segment rises from the table's start (-1) to its middle (+1)
    // when r5 * r0 is a half: "Saw", "Square", "HalfSaw" and the "Res" waves.
    auto rise = [&](const float* r, double time) {
        if (std::fabs(r[5] * r[0] - 0.5f) > 1e-6f)
            return;
        const float l = (1.0f - r[12]) + (lane.d * lane.d) * r[12];
        const float a0 = r[0] * l;
        const double width = a0 * perAdvance;
        if (!(width < limit))
            return;
        const float height = 2.0f * lane.w1 * halfCycleWindow(r, 0.5f * a0);
        residual += height * stepWeight(width) * halfCosineStepResidual(time, width);
    };
    rise(lane.shape, lane.q * perAdvance);
    rise(lane.nextShape, (static_cast<double>(lane.q) - 1.0) * perAdvance);

    // The third segment falls from the middle (+1) back to the start (-1)
    // when it spans half a table: (B - A) = D / 2 ("Square", and the fall of
    // an undistorted "Saw"). A fall that ends the previous half cycle still
    // reaches into this one.
    auto fall = [&](const float* r, double q) {
        const float l = (1.0f - r[12]) + (lane.d * lane.d) * r[12];
        const float a = r[1] * l + r[2];
        const float b = r[3] * l + r[4];
        const float dd = r[6] * l + r[7];
        if (!(b > a && dd > 0.0f && std::fabs((b - a) - 0.5f * dd) <= 1e-6f * dd))
            return;
        const double width = (b - a) * perAdvance;
        if (!(width < limit))
            return;
        const float height = -2.0f * lane.w1 * halfCycleWindow(r, 0.5f * (a + b));
        residual += height * stepWeight(width) * halfCosineStepResidual((q - a) * perAdvance, width);
    };
    fall(lane.shape, lane.q);
    fall(lane.nextShape, static_cast<double>(lane.q) + 1.0);
    return static_cast<float>(residual);
}

namespace {

// The eight-lane pass of steadyOscillators, in one of two layouts:
// kSamples 2, lanes 0-3 are one sample's four oscillators, lanes 4-7 the
// next sample's; kSamples 4, the two heard oscillators (lanes 1 and 2) of
// four samples, two lanes each. Every step is oscillator4's for a call
// without source stages and with a steady shape, in the same order; AVX's
// compare predicates are the ones SSE's compare forms stand for.
[[gnu::target("avx")]] __m256 twice(__m128 x) noexcept
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(x), x, 1);
}

// A four-lane value in the pass's layout.
template <int kSamples>
[[gnu::target("avx")]] __m256 spread(__m128 x) noexcept
{
    static_assert(kSamples == 2 || kSamples == 4);
    if constexpr (kSamples == 2)
        return twice(x);
    else
        return twice(_mm_movelh_ps(x, x));
}

template <int kSamples>
[[gnu::target("avx")]] __m256 both(const AM_Float4& v) noexcept
{
    if constexpr (kSamples == 2) {
        return _mm256_broadcast_ps(reinterpret_cast<const __m128*>(v.lane));
    } else {
        double pair;
        std::memcpy(&pair, v.lane, sizeof(pair));
        return _mm256_castpd_ps(_mm256_set1_pd(pair));
    }
}

using Vindrel_OscKernelsDetail::frac8;
using Vindrel_OscKernelsDetail::select8;

// The band-limiting steps of a steady call: with the shape, the PD amount
// and the increment standing still, everything stepResidual derives from a
// lane's two half-cycle shapes but the phase and the fractal window is the
// same at every sample: whether each of the four steps exists and is narrow
// enough, its width, weight and window, and where it starts. Formed once per
// call by the operations stepResidual uses, four lanes to a vector of
// doubles; each step's residual table comes from the voice's cache, formed
// again only where the width moved. The residuals due are run four to an
// AVX pass by their tables (stepResidualFromTable's operations).
struct SteadyStepLanes {
    enum Field : int {
        kOn,            // all ones where the step exists, is narrow enough and the phase moves
        kShift,         // 1 for the previous half cycle's fall, else 0
        kStart,         // where the step starts in the half cycle's phase (the next rise: 1)
        kPerAdvance,    // 1 / dq
        kReachEnd,      // width + reach
        kWidth,
        kFields
    };
    __m256d v[kFields];
    __m128 window;          // the half cycle's window at the step
    __m128 sign;            // 2 for a rise, -2 for a fall
    __m128 weight;          // stepWeight of the width
};

struct SteadySteps {
    bool formed = false;        // formed when the call's first lane comes near a step
    // With one wave, whether the cache's kept terms were found to be the
    // call's when its near test was taken (see callNearTest).
    bool kept = false;
    SteadyStepLanes step[2][4]; // [in the second half][rise, next rise, fall, previous fall]
    // The middle row of each pass lane's residual table (in the voice's
    // cache; see pointRows), as the bits of the double 2^52 + its address
    // (kRowBias | address): a whole number of bytes added to it in doubles
    // is exact, and its bits are then kRowBias | the new address.
    alignas(32) uint64_t rows[2][4][8];   // [half][kind][lane of the pass]
    // Where each step's reach lies in the half cycle's phase, a little wider
    // (a vector test of floats; the exact test is done in doubles):
    // +inf and -inf where the step does not exist.
    __m128 reachLow[2][4];
    __m128 reachHigh[2][4];
    // The same terms in the lane layout of the call's passes (see spreadSteps):
    // the floats for the eight lanes, the doubles for each four of them.
    // They are read where the voice's cache keeps them, whose vectors are
    // laid out to 16 bytes: typedefs, since clang lowers a vector type's
    // alignment only there (an alias keeps 32, and its loads would fault).
    typedef double Doubles __attribute__((vector_size(32), aligned(16)));
    typedef float Floats __attribute__((vector_size(32), aligned(16)));
    struct PassStep {
        Doubles shift, start, perAdvance, reachEnd, width;
        // The step's height is w1 * window * sign * weight; sign is 2 or
        // -2, so (x * sign) * weight is x * (sign * weight) in every bit
        // (both round the one exact product once). With plain windows (w1
        // 1) it stands for the call.
        Floats window, signedWeight, height, reachLow, reachHigh;
    };
    // [half][kind], kept in the voice's cache (see formPassSteps); [1] only
    // with two waves.
    PassStep (*pass)[4] = nullptr;
};

// The step kinds of one half cycle's shape r and the next one's, four
// lanes at once: stepResidual's tests and terms, the same operations.
struct HalfShapeLanes {
    __m128 r[13];
};

[[gnu::target("avx")]] inline __m256d wideMask(int bits) noexcept
{
    return _mm256_castsi256_pd(_mm256_setr_epi64x((bits & 1) ? -1 : 0, (bits & 2) ? -1 : 0, (bits & 4) ? -1 : 0,
                                                  (bits & 8) ? -1 : 0));
}

// The step's width, its weight (stepWeight) and its window; `bits` are the
// lanes where it exists.
[[gnu::target("avx")]] void formStepLanes(__m256d width, __m128 window, __m128 start, int bits, float sign,
                                          bool previous, SteadyStepLanes& out) noexcept
{
    using T = SteadyStepLanes;
    out.v[T::kOn] = wideMask(bits);
    out.v[T::kShift] = _mm256_set1_pd(previous ? 1.0 : 0.0);
    out.v[T::kStart] = _mm256_cvtps_pd(start);
    out.v[T::kReachEnd] = _mm256_add_pd(width, _mm256_set1_pd(Vindrel_OscKernels::kStepReach));
    out.v[T::kWidth] = width;
    const __m256d fade = _mm256_div_pd(_mm256_sub_pd(_mm256_set1_pd(Vindrel_OscKernels::kStepFadeEnd), width),
                                       _mm256_set1_pd(Vindrel_OscKernels::kStepFadeEnd - Vindrel_OscKernels::kStepFullWidth));
    const __m256d full = _mm256_cmp_pd(width, _mm256_set1_pd(Vindrel_OscKernels::kStepFullWidth), _CMP_LE_OQ);
    const __m256d none = _mm256_cmp_pd(width, _mm256_set1_pd(Vindrel_OscKernels::kStepFadeEnd), _CMP_GE_OQ);
    __m256d weight = _mm256_blendv_pd(fade, _mm256_setzero_pd(), none);
    weight = _mm256_blendv_pd(weight, _mm256_set1_pd(1.0), full);
    out.window = window;
    out.sign = _mm_set1_ps(sign);
    out.weight = _mm256_cvtpd_ps(weight);
}

// halfCycleWindow on four lanes.
inline __m128 halfCycleWindow4(const HalfShapeLanes& s, __m128 q) noexcept
{
    using namespace Vindrel_OscKernelsDetail;
    const __m128 one = _mm_set1_ps(1.0f);
    return _mm_min_ps(_mm_add_ps(_mm_mul_ps(_mm_and_ps(_mm_sub_ps(one, _mm_mul_ps(q, s.r[8])), absMask()), s.r[10]), s.r[9]),
                      one);
}

[[gnu::target("avx")]] int riseLanes(const HalfShapeLanes& s, __m128 d, __m256d perAdvance, int lanes, float start,
                                     SteadyStepLanes& out) noexcept
{
    using namespace Vindrel_OscKernelsDetail;
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 off = _mm_cmpgt_ps(_mm_and_ps(_mm_sub_ps(_mm_mul_ps(s.r[5], s.r[0]), splat(0.5f)), absMask()), splat(1e-6f));
    const __m128 l = _mm_add_ps(_mm_sub_ps(one, s.r[12]), _mm_mul_ps(_mm_mul_ps(d, d), s.r[12]));
    const __m128 a0 = _mm_mul_ps(s.r[0], l);
    const __m256d width = _mm256_mul_pd(_mm256_cvtps_pd(a0), perAdvance);
    const int bits = lanes & ~_mm_movemask_ps(off) &
                     _mm256_movemask_pd(_mm256_cmp_pd(width, _mm256_set1_pd(Vindrel_OscKernels::kStepFadeEnd), _CMP_LT_OQ));
    formStepLanes(width, halfCycleWindow4(s, _mm_mul_ps(splat(0.5f), a0)), _mm_set1_ps(start), bits, 2.0f, false, out);
    return bits;
}

[[gnu::target("avx")]] int fallLanes(const HalfShapeLanes& s, __m128 d, __m256d perAdvance, int lanes, bool previous,
                                     SteadyStepLanes& out) noexcept
{
    using namespace Vindrel_OscKernelsDetail;
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 l = _mm_add_ps(_mm_sub_ps(one, s.r[12]), _mm_mul_ps(_mm_mul_ps(d, d), s.r[12]));
    const __m128 a = _mm_add_ps(_mm_mul_ps(s.r[1], l), s.r[2]);
    const __m128 b = _mm_add_ps(_mm_mul_ps(s.r[3], l), s.r[4]);
    const __m128 dd = _mm_add_ps(_mm_mul_ps(s.r[6], l), s.r[7]);
    const __m128 span = _mm_sub_ps(b, a);
    const __m128 on = _mm_and_ps(_mm_and_ps(_mm_cmpgt_ps(b, a), _mm_cmpgt_ps(dd, _mm_setzero_ps())),
                                 _mm_cmple_ps(_mm_and_ps(_mm_sub_ps(span, _mm_mul_ps(splat(0.5f), dd)), absMask()),
                                              _mm_mul_ps(splat(1e-6f), dd)));
    const __m256d width = _mm256_mul_pd(_mm256_cvtps_pd(span), perAdvance);
    const int bits = lanes & _mm_movemask_ps(on) &
                     _mm256_movemask_pd(_mm256_cmp_pd(width, _mm256_set1_pd(Vindrel_OscKernels::kStepFadeEnd), _CMP_LT_OQ));
    formStepLanes(width, halfCycleWindow4(s, _mm_mul_ps(splat(0.5f), _mm_add_ps(a, b))), a, bits, -2.0f, previous, out);
    return bits;
}

[[gnu::target("avx")]] void prepareSteadySteps(const Vindrel_OscKernels::OscillatorSetup& setup, __m128 advance,
                                               SteadySteps& steps, Vindrel_OscKernels::StepResidualTables& cache) noexcept
{
    const bool twoWaves = (setup.features & Vindrel_OscKernels::kUsesSecondWave) != 0;
    steps.formed = true;
    const __m128 moving = _mm_cmpgt_ps(advance, _mm_setzero_ps());
    const int lanes = _mm_movemask_ps(moving) & static_cast<int>(setup.bandLimitLanes);
    const __m256d perAdvance = _mm256_and_pd(wideMask(_mm_movemask_ps(moving)),
                                             _mm256_div_pd(_mm256_set1_pd(1.0), _mm256_cvtps_pd(advance)));
    const __m128 d = _mm_load_ps(setup.steadyD.lane);
    for (int half = 0; half < (twoWaves ? 2 : 1); ++half) {
        // This half cycle's shape and the next one's as stepResidualLanes forms them.
        HalfShapeLanes shape;
        HalfShapeLanes next;
        for (int j = 0; j < 13; ++j) {
            const __m128 first = _mm_load_ps(setup.shape[j].lane);
            const __m128 both = _mm_add_ps(first, _mm_load_ps(setup.shapeDelta[j].lane));
            const __m128 plain = _mm_add_ps(first, _mm_setzero_ps());
            shape.r[j] = !twoWaves ? first : half == 0 ? plain : both;
            next.r[j] = !twoWaves ? first : half == 0 ? both : first;
        }
        SteadyStepLanes* out = steps.step[half];
        for (int kind = 0; kind < 4; ++kind)
            out[kind].v[SteadyStepLanes::kPerAdvance] = perAdvance;
        int bits[4];
        bits[0] = riseLanes(shape, d, perAdvance, lanes, 0.0f, out[0]);
        bits[1] = riseLanes(next, d, perAdvance, lanes, 1.0f, out[1]);
        bits[2] = fallLanes(shape, d, perAdvance, lanes, false, out[2]);
        bits[3] = fallLanes(next, d, perAdvance, lanes, true, out[3]);
        for (int kind = 0; kind < 4; ++kind) {
            const SteadyStepLanes& o = out[kind];
            const __m256d origin = _mm256_sub_pd(o.v[SteadyStepLanes::kStart], o.v[SteadyStepLanes::kShift]);
            const __m256d dq = _mm256_cvtps_pd(advance);
            const __m256d slack = _mm256_set1_pd(Vindrel_OscKernels::kStepReach + 1.0f);
            const __m128 on = _mm256_cvtpd_ps(_mm256_and_pd(o.v[SteadyStepLanes::kOn], _mm256_set1_pd(1.0)));
            const __m128 exists = _mm_cmpeq_ps(on, _mm_set1_ps(1.0f));
            steps.reachLow[half][kind] = Vindrel_OscKernelsDetail::select(
                exists, _mm256_cvtpd_ps(_mm256_sub_pd(origin, _mm256_mul_pd(slack, dq))), _mm_set1_ps(__builtin_inff()));
            steps.reachHigh[half][kind] = Vindrel_OscKernelsDetail::select(
                exists,
                _mm256_cvtpd_ps(_mm256_add_pd(origin, _mm256_mul_pd(_mm256_add_pd(o.v[SteadyStepLanes::kWidth], slack), dq))),
                _mm_set1_ps(-__builtin_inff()));
            // The tables, from the cache where the width is the one they were formed for:
            // a half's shape is wave 1 or 2, the next half's the other one.
            alignas(32) double width[4];
            _mm256_store_pd(width, o.v[SteadyStepLanes::kWidth]);
            const int wave = twoWaves ? (half ^ (kind & 1)) : 0;
            for (int k = 0; k < 4; ++k) {
                Vindrel_OscKernels::StepResidualTable& table = cache.table[wave][kind >> 1][k];
                if ((bits[kind] & (1 << k)) != 0 && (table.formed == 0 || !(table.width == width[k])))
                    Vindrel_OscKernels::formStepResidualTable(width[k], table);
            }
        }
    }
}
// The vector test of nearStepLanes for the eight lanes of a steady pair:
// with the increment and the shape standing still, each half cycle's test
// bounds are formed once per call (the same operations on the same values,
// so the test answers the same lanes), and a sample costs four compares.
// The rise's test and the boundary's lower one are one, q < max(a0 + reach,
// reach) (maxps answers its second operand, reach, where either is NaN, as
// the two tests do), and lanes that are not band-limited or whose phase
// stands take bounds no phase passes (the test's last mask, folded in).
struct SteadyNearTest {
    // [1] the second half cycle's, formed only with two waves.
    __m256 lowEnd[2];       // max(a0 + reach, or -inf where the rise is too wide; reach)
    __m256 fallStart[2];    // a - reach, or +inf where the fall is too wide
    __m256 fallEnd[2];      // b + reach
    __m256 boundaryLow;     // 1 - reach
    // Whether some lane's bounds take in every phase of each half cycle, so
    // that every pass of the call is near a step and the test can be left out.
    bool every = false;
    // With one wave: whether the cache keeps the call's step terms (and this
    // test with them).
    bool kept = false;
};

// The lanes whose near test answers every phase of [0, 1): q < lowEnd below,
// q > boundaryLow above, and the fall between where they leave a gap. A NaN
// bound covers nothing.
[[gnu::target("avx")]] inline __m128 coversEveryPhase(__m256 lowEnd, __m256 fallStart, __m256 fallEnd,
                                                      __m128 boundaryLow) noexcept
{
    const __m128 low = _mm256_castps256_ps128(lowEnd);
    const __m128 fall = _mm_and_ps(_mm_cmplt_ps(_mm256_castps256_ps128(fallStart), low),
                                   _mm_cmplt_ps(boundaryLow, _mm256_castps256_ps128(fallEnd)));
    return _mm_or_ps(_mm_cmplt_ps(boundaryLow, low), fall);
}

template <int kSamples>
[[gnu::target("avx")]] void steadyNearTest(const Vindrel_OscKernels::OscillatorSetup& setup, __m128 dq,
                                           SteadyNearTest& t) noexcept
{
    using Vindrel_OscKernelsDetail::select;
    const __m128 reach = _mm_mul_ps(dq, _mm_set1_ps(Vindrel_OscKernels::kStepReach + 1.0f));
    const __m128 widest = _mm_mul_ps(dq, _mm_set1_ps(Vindrel_OscKernels::kStepFadeEnd + 1.0f));
    const __m128 below = _mm_set1_ps(-__builtin_inff());
    const __m128 above = _mm_set1_ps(__builtin_inff());
    const int banded = static_cast<int>(setup.bandLimitLanes);
    const __m128 bandMask = _mm_castsi128_ps(_mm_setr_epi32((banded & 1) ? -1 : 0, (banded & 2) ? -1 : 0,
                                                            (banded & 4) ? -1 : 0, (banded & 8) ? -1 : 0));
    const __m128 lanes = _mm_and_ps(bandMask, _mm_cmpgt_ps(dq, _mm_setzero_ps()));
    // The second half cycle's bounds only where it has a wave of its own.
    const int halves = (setup.features & Vindrel_OscKernels::kUsesSecondWave) != 0 ? 2 : 1;
    const __m128 boundaryLow = select(lanes, _mm_sub_ps(_mm_set1_ps(1.0f), reach), above);
    __m128 covered = _mm_castsi128_ps(_mm_set1_epi32(-1));
    for (int h = 0; h < halves; ++h) {
        const __m128 a0 = _mm_load_ps(setup.steady[h].a0.lane);
        const __m128 a = _mm_load_ps(setup.steady[h].a.lane);
        const __m128 b = _mm_load_ps(setup.steady[h].b.lane);
        const __m128 riseEnd = select(_mm_cmplt_ps(a0, widest), _mm_add_ps(a0, reach), below);
        t.lowEnd[h] = spread<kSamples>(select(lanes, _mm_max_ps(riseEnd, reach), below));
        t.fallStart[h] = spread<kSamples>(
            select(lanes, select(_mm_cmplt_ps(_mm_sub_ps(b, a), widest), _mm_sub_ps(a, reach), above), above));
        t.fallEnd[h] = spread<kSamples>(_mm_add_ps(b, reach));
        covered = _mm_and_ps(covered, coversEveryPhase(t.lowEnd[h], t.fallStart[h], t.fallEnd[h], boundaryLow));
    }
    t.boundaryLow = spread<kSamples>(boundaryLow);
    t.every = (_mm_movemask_ps(covered) & (kSamples == 2 ? 15 : 3)) != 0;
}

// The pass's lanes near a step (kSamples 2: bits 0-3 the first sample's,
// bits 4-7 the second's; kSamples 4: two bits per sample).
[[gnu::target("avx")]] [[gnu::always_inline]] inline int steadyNearLanes(const SteadyNearTest& t, bool secondWave,
                                                                         __m256 q, __m256 second) noexcept
{
    const __m256 lowEnd = secondWave ? select8(second, t.lowEnd[1], t.lowEnd[0]) : t.lowEnd[0];
    const __m256 fallStart = secondWave ? select8(second, t.fallStart[1], t.fallStart[0]) : t.fallStart[0];
    const __m256 fallEnd = secondWave ? select8(second, t.fallEnd[1], t.fallEnd[0]) : t.fallEnd[0];
    const __m256 nearStart = _mm256_or_ps(_mm256_cmp_ps(q, lowEnd, _CMP_LT_OS), _mm256_cmp_ps(q, t.boundaryLow, _CMP_GT_OS));
    const __m256 nearFall =
        _mm256_and_ps(_mm256_cmp_ps(q, fallStart, _CMP_GT_OS), _mm256_cmp_ps(q, fallEnd, _CMP_LT_OS));
    return _mm256_movemask_ps(_mm256_or_ps(nearStart, nearFall));
}


// The steps near the samples of a call, evaluated four at a time: the
// lanes of one sample rarely come near a step together, so the queue
// gathers the (sample, lane, step) evaluations that are due and runs them
// four to an AVX pass, each lane with its own step's table. Passes are run
// kItems / 4 at a time: they do not depend on each other, so the processor
// overlaps their chains. Each sample lane's residual is summed in the order
// of its steps, as stepResidual sums.
// A near pass's terms are written in vectors to the block's stage, step
// kind by kind ([pass][kind][lane], whether due or not), and the queue holds
// only the stage index and the slot of each due one, eight written at once
// from a list of the due lanes (kDueLanes).
struct ResidualQueue {
    static constexpr int kSlots = 64 * 4;   // 32 passes, eight lanes (in the pass layout)
    static constexpr int kItems = 128;
    static constexpr int kRoom = kItems + 4; // and a whole four of padding past the last item
    static constexpr int kStage = 4 * kSlots;
    static constexpr int kPadding = kStage;  // the stage entry of a flush's padding
    // The stage from the start of a cache line: a pass's eight terms of a
    // kind are written whole, and a vector across two lines costs two accesses.
    int count;
    alignas(64) double time[kStage + 4];
    alignas(64) const double* row[kStage + 4];    // the table segment holding the item's time
    alignas(64) float height[kStage + 8];
    alignas(64) double sum[kSlots + 1];           // the last slot takes a flush's padding
    alignas(16) int32_t item[kRoom];              // stage indices
    alignas(16) int32_t slot[kRoom];
};

// The lanes set in each byte, lowest first, one to a byte (those past the
// count are 0).
struct DueLanes {
    uint64_t lanes[256];
};
constexpr DueLanes makeDueLanes() noexcept
{
    DueLanes t{};
    for (int bits = 0; bits < 256; ++bits) {
        int count = 0;
        for (int lane = 0; lane < 8; ++lane)
            if ((bits & (1 << lane)) != 0)
                t.lanes[bits] |= static_cast<uint64_t>(lane) << (8 * count++);
    }
    return t;
}
constexpr DueLanes kDueLanes = makeDueLanes();
static_assert(kDueLanes.lanes[0] == 0 && kDueLanes.lanes[0x80] == 7 && kDueLanes.lanes[0xb2] == 0x07050401u &&
                  kDueLanes.lanes[0xff] == 0x0706050403020100u,
              "each byte's lanes, lowest first");

constexpr uint64_t kRowBias = 0x4330000000000000u;   // the bits of 2^52

// estrin9, negativeSine and cosine on four lanes: the same operations.
[[gnu::target("avx")]] [[gnu::always_inline]] inline __m256d estrin9x4(const double* a, __m256d z) noexcept
{
    __m256d c[9];
    for (int i = 0; i < 9; ++i)
        c[i] = _mm256_set1_pd(a[i]);
    const __m256d z2 = _mm256_mul_pd(z, z);
    const __m256d z4 = _mm256_mul_pd(z2, z2);
    const __m256d z8 = _mm256_mul_pd(z4, z4);
    const __m256d low = _mm256_add_pd(_mm256_add_pd(c[0], _mm256_mul_pd(c[1], z)),
                                      _mm256_mul_pd(_mm256_add_pd(c[2], _mm256_mul_pd(c[3], z)), z2));
    const __m256d high = _mm256_add_pd(_mm256_add_pd(c[4], _mm256_mul_pd(c[5], z)),
                                       _mm256_mul_pd(_mm256_add_pd(c[6], _mm256_mul_pd(c[7], z)), z2));
    return _mm256_add_pd(_mm256_add_pd(low, _mm256_mul_pd(high, z4)), _mm256_mul_pd(c[8], z8));
}

[[gnu::target("avx")]] [[gnu::always_inline]] inline __m256d negativeSine4(__m256d y, __m256d y2) noexcept
{
    return _mm256_xor_pd(_mm256_mul_pd(y, estrin9x4(kSineSeries, y2)), _mm256_set1_pd(-0.0));
}

[[gnu::target("avx")]] [[gnu::always_inline]] inline __m256d cosine4(__m256d y2) noexcept
{
    return _mm256_sub_pd(_mm256_set1_pd(1.0), _mm256_mul_pd(y2, estrin9x4(kCosineSeries, y2)));
}

// stepResidualFromTable for four queued items from `first`, each from its own
// table (the range test is done when an item is queued): the same operations.
[[gnu::target("avx")]] [[gnu::always_inline]] inline void runResidualItems(ResidualQueue& queue, int first) noexcept
{
    using Table = Vindrel_OscKernels::StepResidualTable;
    const int32_t* item = queue.item + first;
    const __m256d time =
        _mm256_setr_pd(queue.time[item[0]], queue.time[item[1]], queue.time[item[2]], queue.time[item[3]]);
    const double* const row[4] = {queue.row[item[0]], queue.row[item[1]], queue.row[item[2]], queue.row[item[3]]};
    __m256d e[Table::kTerms];
    for (int part = 0; part < Table::kTerms / 4; ++part) {
        // Four rows' terms, four at a time, transposed to one vector per term.
        const __m256d a = _mm256_loadu_pd(row[0] + 4 * part);
        const __m256d b = _mm256_loadu_pd(row[1] + 4 * part);
        const __m256d c = _mm256_loadu_pd(row[2] + 4 * part);
        const __m256d d = _mm256_loadu_pd(row[3] + 4 * part);
        const __m256d ab0 = _mm256_unpacklo_pd(a, b);
        const __m256d ab1 = _mm256_unpackhi_pd(a, b);
        const __m256d cd0 = _mm256_unpacklo_pd(c, d);
        const __m256d cd1 = _mm256_unpackhi_pd(c, d);
        e[4 * part] = _mm256_permute2f128_pd(ab0, cd0, 0x20);
        e[4 * part + 1] = _mm256_permute2f128_pd(ab1, cd1, 0x20);
        e[4 * part + 2] = _mm256_permute2f128_pd(ab0, cd0, 0x31);
        e[4 * part + 3] = _mm256_permute2f128_pd(ab1, cd1, 0x31);
    }
    const __m256d u = _mm256_mul_pd(_mm256_add_pd(time, e[Table::kOffset]), e[Table::kScale]);
    const __m256d y = _mm256_mul_pd(_mm256_set1_pd(kPi), _mm256_sub_pd(u, _mm256_set1_pd(0.5)));
    const __m256d y2 = _mm256_mul_pd(y, y);
    __m256d poly = _mm256_add_pd(e[3], _mm256_mul_pd(time, e[4]));
    poly = _mm256_add_pd(e[2], _mm256_mul_pd(time, poly));
    poly = _mm256_add_pd(e[1], _mm256_mul_pd(time, poly));
    poly = _mm256_add_pd(e[0], _mm256_mul_pd(time, poly));
    const __m256d residual = _mm256_add_pd(_mm256_add_pd(poly, _mm256_mul_pd(e[Table::kCosine], negativeSine4(y, y2))),
                                           _mm256_mul_pd(e[Table::kSine], cosine4(y2)));
    alignas(32) double contribution[4];
    const __m128 height =
        _mm_setr_ps(queue.height[item[0]], queue.height[item[1]], queue.height[item[2]], queue.height[item[3]]);
    _mm256_store_pd(contribution, _mm256_mul_pd(_mm256_cvtps_pd(height), residual));
    for (int i = 0; i < 4; ++i)
        queue.sum[queue.slot[first + i]] += contribution[i];
}

// The queued items, a multiple of four.
[[gnu::target("avx")]] void runResidualQueue(ResidualQueue& queue) noexcept
{
    for (int first = 0; first < queue.count; first += 4)
        runResidualItems(queue, first);
    queue.count = 0;
}

// Makes room for a pass (up to 32 items): runs the queue's whole
// fours and keeps the rest at its front, so each slot still sums its items
// in the order they were queued.
[[gnu::target("avx")]] void makeRoom(ResidualQueue& queue) noexcept
{
    const int whole = queue.count & ~3;
    const int rest = queue.count - whole;
    queue.count = whole;
    runResidualQueue(queue);
    for (int i = 0; i < rest; ++i) {
        queue.item[i] = queue.item[whole + i];
        queue.slot[i] = queue.slot[whole + i];
    }
    queue.count = rest;
}

// Runs every queued item: the last four is made whole by items that add 0
// to the spare slot (the stage's padding entry: time and height 0, the
// first item's row, so that each read is of a formed table). Four of them
// are written past the last item at once, and the count rounded up to take
// the ones it needs.
[[gnu::target("avx")]] void flushResidualQueue(ResidualQueue& queue) noexcept
{
    const int count = queue.count;
    if (count == 0)
        return;
    queue.time[ResidualQueue::kPadding] = 0.0;
    queue.height[ResidualQueue::kPadding] = 0.0f;
    queue.row[ResidualQueue::kPadding] = queue.row[queue.item[0]];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(queue.item + count), _mm_set1_epi32(ResidualQueue::kPadding));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(queue.slot + count), _mm_set1_epi32(ResidualQueue::kSlots));
    queue.count = (count + 3) & ~3;
    runResidualQueue(queue);
}

// A step's four doubles (lanes 1-4) in the layout of four of a pass's lanes:
// kSamples 2, one sample's lanes 1-4; kSamples 4, two samples' lanes 1 and 2.
template <int kSamples>
[[gnu::target("avx")]] __m256d spreadWide(__m256d v) noexcept
{
    if constexpr (kSamples == 2)
        return v;
    else
        return _mm256_permute2f128_pd(v, v, 0x00);
}

// The call's steps in its passes' layout, once they are formed.
template <int kSamples>
[[gnu::target("avx")]] void spreadSteps(SteadySteps& steps, bool twoWaves) noexcept
{
    using T = SteadyStepLanes;
    for (int half = 0; half < (twoWaves ? 2 : 1); ++half) {
        for (int kind = 0; kind < 4; ++kind) {
            const SteadyStepLanes& o = steps.step[half][kind];
            SteadySteps::PassStep& p = steps.pass[half][kind];
            p.shift = spreadWide<kSamples>(o.v[T::kShift]);
            p.start = spreadWide<kSamples>(o.v[T::kStart]);
            p.perAdvance = spreadWide<kSamples>(o.v[T::kPerAdvance]);
            p.reachEnd = spreadWide<kSamples>(o.v[T::kReachEnd]);
            p.width = spreadWide<kSamples>(o.v[T::kWidth]);
            p.window = spread<kSamples>(o.window);
            const __m128 signedWeight = _mm_mul_ps(o.sign, o.weight);
            p.signedWeight = spread<kSamples>(signedWeight);
            p.height = spread<kSamples>(_mm_mul_ps(o.window, signedWeight));
            p.reachLow = spread<kSamples>(steps.reachLow[half][kind]);
            p.reachHigh = spread<kSamples>(steps.reachHigh[half][kind]);
        }
    }
}

// The inputs of a steady call's step terms (what prepareSteadySteps reads).
struct KeptKey {
    AM_Float4 shape[13];
    AM_Float4 shapeDelta[13];
    AM_Float4 steadyD;
    AM_Float4 increment;
    uint32_t secondWave;
    uint32_t bandLimitLanes;
    uint32_t unused[2];
};
// The kept pass terms follow the key; they are read where they lie.
constexpr std::size_t kKeptPassAt = sizeof(KeptKey);
static_assert(kKeptPassAt % alignof(SteadySteps::PassStep) == 0 &&
                  kKeptPassAt + 2 * sizeof(SteadySteps::PassStep[4]) <= Vindrel_OscKernels::StepResidualTables::kKeptBytes,
              "the cache holds a call's kept step terms");

KeptKey keptKey(const Vindrel_OscKernels::OscillatorSetup& setup) noexcept
{
    KeptKey key{};
    std::memcpy(key.shape, setup.shape, sizeof key.shape);
    std::memcpy(key.shapeDelta, setup.shapeDelta, sizeof key.shapeDelta);
    key.steadyD = setup.steadyD;
    key.increment = setup.increment;
    key.secondWave = setup.features & Vindrel_OscKernels::kUsesSecondWave;
    key.bandLimitLanes = setup.bandLimitLanes;
    return key;
}

// The lanes where a run of 13 four-lane coefficients differs from the kept one.
[[gnu::target("avx")]] [[gnu::always_inline]] inline __m256 coefficientsDiffer(const float* kept, const float* now) noexcept
{
    __m256 differ = _mm256_setzero_ps();
    for (int i = 0; i < 48; i += 8)
        differ = _mm256_or_ps(differ, _mm256_xor_ps(_mm256_loadu_ps(kept + i), _mm256_loadu_ps(now + i)));
    return _mm256_or_ps(differ, _mm256_castps128_ps256(_mm_xor_ps(_mm_loadu_ps(kept + 48), _mm_loadu_ps(now + 48))));
}

// Whether the kept key is the call's, bit for bit: with one wave, but for
// the second wave's coefficients, which such a call's terms do not read
// (and the kept ones are of one wave too, as its flag tells).
[[gnu::target("avx")]] bool keptFor(const unsigned char* kept, const Vindrel_OscKernels::OscillatorSetup& setup) noexcept
{
    static_assert(sizeof(KeptKey::shape) == 13 * 4 * sizeof(float) && sizeof(KeptKey::shapeDelta) == sizeof(KeptKey::shape),
                  "a wave's coefficients are 13 of four lanes");
    const bool twoWaves = (setup.features & Vindrel_OscKernels::kUsesSecondWave) != 0;
    __m256 differ = coefficientsDiffer(reinterpret_cast<const float*>(kept + offsetof(KeptKey, shape)), setup.shape[0].lane);
    if (twoWaves)
        differ = _mm256_or_ps(differ, coefficientsDiffer(reinterpret_cast<const float*>(kept + offsetof(KeptKey, shapeDelta)),
                                                         setup.shapeDelta[0].lane));
    const __m128 steadyD = _mm_loadu_ps(reinterpret_cast<const float*>(kept + offsetof(KeptKey, steadyD)));
    const __m128 increment = _mm_loadu_ps(reinterpret_cast<const float*>(kept + offsetof(KeptKey, increment)));
    const __m128 rest = _mm_or_ps(_mm_xor_ps(steadyD, _mm_load_ps(setup.steadyD.lane)),
                                  _mm_xor_ps(increment, _mm_load_ps(setup.increment.lane)));
    differ = _mm256_or_ps(differ, _mm256_castps128_ps256(rest));
    uint32_t flags[2];
    std::memcpy(flags, kept + offsetof(KeptKey, secondWave), sizeof flags);
    return _mm256_testz_si256(_mm256_castps_si256(differ), _mm256_castps_si256(differ)) != 0 &&
           flags[0] == (setup.features & Vindrel_OscKernels::kUsesSecondWave) && flags[1] == setup.bandLimitLanes;
}

// Each pass lane's step tables in the cache (the ones prepareSteadySteps
// forms), by their middle rows (segment 5 of 1-9): kSamples 2, lanes 4s + k
// are sample s's oscillator k; kSamples 4, lanes 2s + k. A half cycle's
// shape is wave 1 or 2, the next half's the other one.
// A step's eight rows repeat its sample's first (8 / kSamples): they are
// written four at a time.
template <int kSamples>
[[gnu::target("avx")]] void pointRows(SteadySteps& steps, const Vindrel_OscKernels::StepResidualTables& cache,
                                      bool twoWaves) noexcept
{
    static_assert(sizeof(const double*) == sizeof(long long), "a row pointer is one lane of 64 bits");
    const auto row = [](const Vindrel_OscKernels::StepResidualTable& table) {
        const auto address = reinterpret_cast<std::uintptr_t>(table.segment[4]);
        assert(address < (std::uintptr_t{1} << 52));
        return static_cast<long long>(address);
    };
    const __m256d bias = _mm256_castsi256_pd(_mm256_set1_epi64x(static_cast<long long>(kRowBias)));
    for (int half = 0; half < (twoWaves ? 2 : 1); ++half) {
        for (int kind = 0; kind < 4; ++kind) {
            const Vindrel_OscKernels::StepResidualTable* tables = cache.table[twoWaves ? (half ^ (kind & 1)) : 0][kind >> 1];
            const __m256i four = kSamples == 4 ? _mm256_set_epi64x(row(tables[1]), row(tables[0]), row(tables[1]), row(tables[0]))
                                               : _mm256_set_epi64x(row(tables[3]), row(tables[2]), row(tables[1]), row(tables[0]));
            const __m256d biased = _mm256_or_pd(_mm256_castsi256_pd(four), bias);
            double* rows = reinterpret_cast<double*>(steps.rows[half][kind]);
            _mm256_store_pd(rows, biased);
            _mm256_store_pd(rows + 4, biased);
        }
    }
}

// The call's step terms in its passes' layout, read where the cache keeps
// them: the kept ones where the inputs are those they were formed from (the
// tables are still the ones formed for them: a call with other inputs forms
// its own and keeps them instead), else formed there. The same values either
// way.
template <int kSamples>
[[gnu::target("avx")]] void formPassSteps(const Vindrel_OscKernels::OscillatorSetup& setup, __m128 advance,
                                          SteadySteps& steps, Vindrel_OscKernels::StepResidualTables& cache) noexcept
{
    const bool twoWaves = (setup.features & Vindrel_OscKernels::kUsesSecondWave) != 0;
    steps.pass = reinterpret_cast<SteadySteps::PassStep(*)[4]>(cache.kept + kKeptPassAt);
    steps.formed = true;
    // With one wave the call's near test has looked (callNearTest).
    if (twoWaves ? cache.keptLayout == static_cast<uint32_t>(kSamples) && keptFor(cache.kept, setup) : steps.kept) {
        pointRows<kSamples>(steps, cache, twoWaves);
        return;
    }
    prepareSteadySteps(setup, advance, steps, cache);
    pointRows<kSamples>(steps, cache, twoWaves);
    spreadSteps<kSamples>(steps, twoWaves);
    const KeptKey key = keptKey(setup);
    std::memcpy(cache.kept, &key, sizeof key);
    cache.keptLayout = static_cast<uint32_t>(kSamples);
}

// With one wave, the kept terms' second half cycle (unused) holds the near
// test of the call that formed them: it comes of the same inputs (the
// steady shape of the shape and d, the increment, the band-limited lanes).
struct KeptNearTest {
    SteadySteps::Floats lowEnd, fallStart, fallEnd, boundaryLow;
    uint32_t every;
};
constexpr std::size_t kKeptNearAt = kKeptPassAt + sizeof(SteadySteps::PassStep[4]);
static_assert(kKeptNearAt % alignof(KeptNearTest) == 0 && sizeof(KeptNearTest) <= sizeof(SteadySteps::PassStep[4]),
              "the near test lies where a second half cycle's terms would");

// The call's near test: with one wave, the kept one where the cache keeps
// the call's step terms, else formed (then kept with the terms, if the call
// forms them: keepNearTest).
template <int kSamples, bool kSecondWave>
[[gnu::target("avx")]] void callNearTest(const Vindrel_OscKernels::OscillatorSetup& setup, __m128 dq,
                                         const Vindrel_OscKernels::StepResidualTables& cache, SteadyNearTest& t) noexcept
{
    if (!kSecondWave && cache.keptLayout == static_cast<uint32_t>(kSamples) && keptFor(cache.kept, setup)) {
        const KeptNearTest& kept = *reinterpret_cast<const KeptNearTest*>(cache.kept + kKeptNearAt);
        t.lowEnd[0] = kept.lowEnd;
        t.fallStart[0] = kept.fallStart;
        t.fallEnd[0] = kept.fallEnd;
        t.boundaryLow = kept.boundaryLow;
        t.every = kept.every != 0;
        t.kept = true;
        return;
    }
    steadyNearTest<kSamples>(setup, dq, t);
}

// Keeps a one-wave call's near test with the step terms it formed.
[[gnu::target("avx")]] void keepNearTest(const SteadyNearTest& t, Vindrel_OscKernels::StepResidualTables& cache) noexcept
{
    KeptNearTest& kept = *reinterpret_cast<KeptNearTest*>(cache.kept + kKeptNearAt);
    kept.lowEnd = t.lowEnd[0];
    kept.fallStart = t.fallStart[0];
    kept.fallEnd = t.fallEnd[0];
    kept.boundaryLow = t.boundaryLow;
    kept.every = t.every ? 1 : 0;
}

// residualSegment on four lanes, by the processor's rounding instructions,
// as the address of each lane's segment row: its table's middle row
// (segment 5 of 1-9, where pointRows points; in `rows` as kRowBias |
// address) moved by the segment's offset in bytes.
// Only lanes within reach are read: time above -kStepReach, so
// ceil(time) is at least -1 and the segment count n + m, with n =
// min(ceil(time) + 2, 5) and m = clamp(floor(time - width) + 3, 0, 5), at
// least 1. The same segment from whole numbers, exact in doubles:
// min(min(ceil(time), 3) + clamp(floor(time - width), -3, 2), 4) rows past
// the middle one. Within reach time is below width + kStepReach as rounded,
// so time - width rounds to less than 3 and its floor is at most 2: the
// clamp's upper bound never bites and is left out.
[[gnu::target("avx")]] [[gnu::always_inline]] inline __m256d residualRows(__m256d time, __m256d width, __m256d rows) noexcept
{
    using Table = Vindrel_OscKernels::StepResidualTable;
    static_assert(Vindrel_OscKernels::kStepReach == 2.0f && Table::kSegments == 9, "n is at least 1 within reach");
    const __m256d n = _mm256_min_pd(_mm256_round_pd(time, _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC), _mm256_set1_pd(3.0));
    const __m256d m = _mm256_max_pd(_mm256_round_pd(_mm256_sub_pd(time, width), _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC),
                                    _mm256_set1_pd(-3.0));
    const __m256d past = _mm256_min_pd(_mm256_add_pd(n, m), _mm256_set1_pd(4.0));
    const __m256d bytes = _mm256_mul_pd(past, _mm256_set1_pd(static_cast<double>(Table::kTerms * sizeof(double))));
    return _mm256_xor_pd(_mm256_add_pd(rows, bytes), _mm256_castsi256_pd(_mm256_set1_epi64x(kRowBias)));
}

// A step's per-lane term, of the second half cycle's step where a lane is in
// it: one blend (written as the instruction, as select8 is: the compiler may
// otherwise load each lane's term alone, behind a branch on its mask).
[[gnu::target("avx")]] [[gnu::always_inline]] inline __m256d halfTerm(__m256d first, __m256d second, bool secondWave,
                                                                      __m256d inSecond) noexcept
{
    if (!secondWave)
        return first;
    __m256d chosen;
    asm("vblendvpd %3, %2, %1, %0" : "=x"(chosen) : "x"(first), "x"(second), "x"(inSecond));
    return chosen;
}

// The float test of each step kind's reach: candidates[kind] has a bit per
// lane that may be in reach; answers whether any lane of any kind is. A kind
// no lane has is never in reach (its bounds are +inf and -inf).
[[gnu::target("avx")]] [[gnu::always_inline]] inline int stepCandidates(const SteadySteps::PassStep (*pass)[4], bool secondWave,
                                                                       __m256 q, __m256 second,
                                                                       int* candidates) noexcept
{
    int any = 0;
    for (int kind = 0; kind < 4; ++kind) {
        const SteadySteps::PassStep& first = pass[0][kind];
        __m256 low = first.reachLow;
        __m256 high = first.reachHigh;
        if (secondWave) {
            low = select8(second, pass[1][kind].reachLow, low);
            high = select8(second, pass[1][kind].reachHigh, high);
        }
        candidates[kind] = _mm256_movemask_ps(
            _mm256_and_ps(_mm256_cmp_ps(q, low, _CMP_GT_OQ), _mm256_cmp_ps(q, high, _CMP_LT_OQ)));
        any |= candidates[kind];
    }
    return any;
}

// Which of a pass's lanes are in the second half cycle (with two waves): per
// four lanes as masks of doubles.
struct SecondHalves {
    __m256d wide[2] = {};
};

template <bool kSecondWave>
[[gnu::target("avx")]] [[gnu::always_inline]] inline SecondHalves secondHalves(__m256 second) noexcept
{
    SecondHalves h;
    if constexpr (kSecondWave) {
        const __m256 ones = _mm256_and_ps(second, _mm256_set1_ps(1.0f));
        h.wide[0] = _mm256_cmp_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(ones)), _mm256_set1_pd(1.0), _CMP_EQ_OQ);
        h.wide[1] = _mm256_cmp_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(ones, 1)), _mm256_set1_pd(1.0), _CMP_EQ_OQ);
    }
    return h;
}

// Queues the steps in reach of the eight lanes of a pass (their slots from
// `slot`, in the pass's lane order): a vector
// test of floats per step kind, then stepResidual's exact test in doubles,
// four lanes to a vector, its time, height and table segment formed the
// same way for every lane (the same operations as one lane at a time) and
// staged. The pass's items are queued kind by kind and lane by lane.
template <int kSamples, bool kSecondWave, bool kPlainWindows>
[[gnu::target("avx")]] [[gnu::always_inline]] inline void queueResidualPass(const SteadySteps& steps, __m256 q, __m256 w1,
                                                                           __m256 second, int slot,
                                                                           ResidualQueue& queue) noexcept
{
    using Pass = SteadySteps::PassStep;
    constexpr bool secondWave = kSecondWave;
    int candidates[4];
    const SteadySteps::PassStep (*const pass)[4] = steps.pass;
    if (__builtin_expect(stepCandidates(pass, secondWave, q, second, candidates) == 0, 1))
        return;
    if (queue.count > ResidualQueue::kItems - 32)
        makeRoom(queue);
    const __m256d wideQ[2] = {_mm256_cvtps_pd(_mm256_castps256_ps128(q)), _mm256_cvtps_pd(_mm256_extractf128_ps(q, 1))};
    const SecondHalves halves = secondHalves<kSecondWave>(second);
    const __m256d* inSecond = halves.wide;
    int count = queue.count;
#pragma GCC unroll 4
    for (int kind = 0; kind < 4; ++kind) {
        if (candidates[kind] == 0)
            continue;
        const Pass& a = pass[0][kind];
        const Pass& b = pass[secondWave ? 1 : 0][kind];
        const int at = 4 * slot + 8 * kind;
        // Both fours of lanes are tested and their terms stored, whether a
        // candidate lies in each or not: which of them holds one follows the
        // phases, and a branch on it would be missed about as often as taken.
        uint32_t kindDue = 0;
#pragma GCC unroll 2
        for (int group = 0; group < 2; ++group) {
            // (q + shift - start) / dq. Only the previous fall shifts (by 1)
            // and the rise starts at 0: q + 0 and q - 0 are q but for the
            // sign of a zero, which the residual's sum (from +0) drops.
            __m256d late = wideQ[group];
            if (kind == 3)
                late = _mm256_add_pd(late, halfTerm(a.shift, b.shift, secondWave, inSecond[group]));
            if (kind != 0)
                late = _mm256_sub_pd(late, halfTerm(a.start, b.start, secondWave, inSecond[group]));
            const __m256d time = _mm256_mul_pd(late, halfTerm(a.perAdvance, b.perAdvance, secondWave, inSecond[group]));
            const __m256d inReach =
                _mm256_and_pd(_mm256_cmp_pd(time, _mm256_set1_pd(-Vindrel_OscKernels::kStepReach), _CMP_GT_OQ),
                              _mm256_cmp_pd(time, halfTerm(a.reachEnd, b.reachEnd, secondWave, inSecond[group]), _CMP_LT_OQ));
            kindDue |= static_cast<uint32_t>(_mm256_movemask_pd(inReach)) << (4 * group);
            // A lane out of reach takes a time and a row that no item reads.
            const __m256d halfRows = halfTerm(_mm256_load_pd(reinterpret_cast<const double*>(steps.rows[0][kind]) + 4 * group),
                                              _mm256_load_pd(reinterpret_cast<const double*>(steps.rows[1][kind]) + 4 * group),
                                              secondWave, inSecond[group]);
            _mm256_store_pd(queue.time + at + 4 * group, time);
            _mm256_store_pd(reinterpret_cast<double*>(queue.row + at + 4 * group),
                            residualRows(time, halfTerm(a.width, b.width, secondWave, inSecond[group]), halfRows));
        }
        if constexpr (kPlainWindows && !kSecondWave) {
            _mm256_store_ps(queue.height + at, a.height);
        } else if constexpr (kPlainWindows) {
            _mm256_store_ps(queue.height + at, select8(second, b.height, a.height));
        } else {
            const __m256 window = secondWave ? select8(second, b.window, a.window) : a.window;
            const __m256 signedWeight = secondWave ? select8(second, b.signedWeight, a.signedWeight) : a.signedWeight;
            _mm256_store_ps(queue.height + at, _mm256_mul_ps(_mm256_mul_ps(w1, window), signedWeight));
        }
        // The due lanes' stage indices and slots, eight written at once
        // (the queue has room for them past its count).
        const uint32_t due = kindDue & static_cast<uint32_t>(candidates[kind]);
        const __m128i lanes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kDueLanes.lanes + due));
        const __m128i low = _mm_cvtepu8_epi32(lanes);
        const __m128i high = _mm_cvtepu8_epi32(_mm_srli_si128(lanes, 4));
        const __m128i stage = _mm_set1_epi32(at);
        const __m128i slots = _mm_set1_epi32(slot);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(queue.item + count), _mm_add_epi32(stage, low));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(queue.item + count + 4), _mm_add_epi32(stage, high));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(queue.slot + count), _mm_add_epi32(slots, low));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(queue.slot + count + 4), _mm_add_epi32(slots, high));
        count += std::popcount(due);
    }
    queue.count = count;
}

// A call's steady shape terms in the pass layout, loaded once: [0] the first
// half cycle's, [1] the second's (the first's again with one wave).
template <int kSamples, bool kSecondWave>
struct SteadyPassTerms {
    using Shape = Vindrel_OscKernels::OscillatorSetup::SteadyShape;
    __m256 a0[2], a[2], b[2], r5[2], risingScale[2], fallingScale[2];
    __m256 window[3];
    __m256 r[3], rDelta[3];     // r8, r9, r10 and wave 2's differences

    [[gnu::target("avx")]] explicit SteadyPassTerms(const Vindrel_OscKernels::OscillatorSetup& setup) noexcept
    {
        halves(setup, &Shape::a0, a0);
        halves(setup, &Shape::a, a);
        halves(setup, &Shape::b, b);
        halves(setup, &Shape::r5, r5);
        halves(setup, &Shape::risingScale, risingScale);
        halves(setup, &Shape::fallingScale, fallingScale);
        for (int j = 0; j < 3; ++j) {
            window[j] = both<kSamples>(setup.window[j]);
            r[j] = both<kSamples>(setup.shape[8 + j]);
            rDelta[j] = both<kSamples>(setup.shapeDelta[8 + j]);
        }
    }
    [[gnu::target("avx")]] static void halves(const Vindrel_OscKernels::OscillatorSetup& setup,
                                              const AM_Float4 Shape::*field, __m256* out) noexcept
    {
        out[0] = both<kSamples>(setup.steady[0].*field);
        out[1] = kSecondWave ? both<kSamples>(setup.steady[1].*field) : out[0];
    }
    // A bound or slope of each lane's half cycle.
    [[gnu::target("avx")]] [[gnu::always_inline]] __m256 pick(const __m256* v, __m256 second) const noexcept
    {
        return kSecondWave ? select8(second, v[1], v[0]) : v[0];
    }
    // Phase-distortion coefficient r_(8 + j) of each lane's half cycle.
    [[gnu::target("avx")]] [[gnu::always_inline]] __m256 coefficient(int j, __m256 second) const noexcept
    {
        return kSecondWave ? _mm256_add_ps(r[j], _mm256_and_ps(second, rDelta[j])) : r[j];
    }
};

// The passes of a block of steadyLoop that came near a step, in order:
// each one's place in the block, its wave and the values its steps are
// formed from (w1 only with shaped windows, second only with two waves).
template <int kSamples>
struct NearPasses {
    static constexpr int kBlockPasses = ResidualQueue::kSlots / (4 * kSamples);
    int count;
    int local[kBlockPasses];
    __m256 wave[kBlockPasses];
    __m256 q[kBlockPasses];
    __m256 w1[kBlockPasses];
    __m256 second[kBlockPasses];
};

// The working memory of a steady call, its residual queue and its block's
// near passes (about 28 KB): in the caller's SteadyScratchMemory rather than
// in the call's stack frame, so that a host's small audio-thread stack holds
// the call. Nothing in it outlives the call: each call sets the counts it
// starts from. Its fields have no initialisers, so zeroed bytes are one
// already.
struct SteadyScratch {
    ResidualQueue queue;
    union {
        NearPasses<2> pairs;
        NearPasses<4> quads;
    };
    template <int kSamples>
    NearPasses<kSamples>& near() noexcept
    {
        if constexpr (kSamples == 2)
            return pairs;
        else
            return quads;
    }
};
static_assert(alignof(SteadyScratch) <= alignof(Vindrel_OscKernels::SteadyScratchMemory) &&
                  sizeof(SteadyScratch) <= Vindrel_OscKernels::SteadyScratchMemory::kBytes,
              "the working memory holds a call's scratch");

// The call's scratch in the caller's working memory.
SteadyScratch& steadyScratch(Vindrel_OscKernels::SteadyScratchMemory& memory) noexcept
{
    return *std::launder(reinterpret_cast<SteadyScratch*>(memory.bytes));
}

// How steadyLoop takes its phases and volumes and leaves its raw waves
// (kSamples 4 only for the last two).
enum SteadyForm : int {
    kFromArrays = 0,      // phases[i] and volume[i] of every sample
    kStandingVolume = 1,  // the phases advance from a running phase; volume[0] stands for every sample
    kLastRawOnly = 3,     // kStandingVolume, and only the last sample's raw wave is written
};

// Where a pass's eight lanes (see both()) go: its samples' raw waves and
// outputs; with kSamples 4, lanes 3 and 4 are 0.
template <int kSamples, int kForm>
struct PassStore {
    static_assert(kForm == kFromArrays || kSamples == 4);
    const __m128* volume;
    __m128* raw;
    __m128* output;
    int lastPass;        // kLastRawOnly: the one pass whose raw waves are written
    __m256 heardVolume;  // kStandingVolume: max(volume, 0), lanes 1 and 2 of each sample
    __m128 quietLanes;   // kStandingVolume: max(volume, 0) * 0, lanes 3 and 4 of each output

    [[gnu::target("avx")]] PassStore(const __m128* v, __m128* r, __m128* o, int passes) noexcept
        : volume(v), raw(r), output(o), lastPass(passes - 1)
    {
        if constexpr (kForm != kFromArrays) {
            const __m128 positive = _mm_max_ps(v[0], _mm_setzero_ps());
            heardVolume = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_movelh_ps(positive, positive)),
                                               _mm_movelh_ps(positive, positive), 1);
            quietLanes = _mm_mul_ps(positive, _mm_setzero_ps());
        } else {
            heardVolume = _mm256_setzero_ps();
            quietLanes = _mm_setzero_ps();
        }
    }

    // Pass `pass`'s samples.
    [[gnu::target("avx")]] [[gnu::always_inline]] void operator()(__m256 wave, int pass) const noexcept
    {
        // The pass's samples from one address each (their offsets from it fixed).
        __m128* const outputs = output + static_cast<std::ptrdiff_t>(kSamples) * pass;
        __m128* const raws = raw + static_cast<std::ptrdiff_t>(kSamples) * pass;
        const __m128 low = _mm256_castps256_ps128(wave);
        const __m128 high = _mm256_extractf128_ps(wave, 1);
        if constexpr (kForm != kFromArrays) {
            // Each output lane the product of the standing volume and the
            // wave, as in the per-sample form, four samples in one product.
            const __m256 products = _mm256_mul_ps(heardVolume, wave);
            const __m128 productsLow = _mm256_castps256_ps128(products);
            const __m128 productsHigh = _mm256_extractf128_ps(products, 1);
            outputs[0] = _mm_blend_ps(productsLow, quietLanes, 0xc);
            outputs[1] = _mm_shuffle_ps(productsLow, quietLanes, _MM_SHUFFLE(3, 2, 3, 2));
            outputs[2] = _mm_blend_ps(productsHigh, quietLanes, 0xc);
            outputs[3] = _mm_shuffle_ps(productsHigh, quietLanes, _MM_SHUFFLE(3, 2, 3, 2));
            if (kForm == kLastRawOnly && pass != lastPass)
                return;
        }
        __m128 waves[kSamples];
        if constexpr (kSamples == 2) {
            waves[0] = low;
            waves[1] = high;
        } else {
            const __m128 zero4 = _mm_setzero_ps();
            waves[0] = _mm_movelh_ps(low, zero4);
            waves[1] = _mm_movehl_ps(zero4, low);
            waves[2] = _mm_movelh_ps(high, zero4);
            waves[3] = _mm_movehl_ps(zero4, high);
        }
        for (int h = 0; h < kSamples; ++h) {
            raws[h] = waves[h];
            if constexpr (kForm == kFromArrays)
                outputs[h] = _mm_mul_ps(_mm_max_ps(volume[kSamples * pass + h], _mm_setzero_ps()), waves[h]);
        }
    }
};

// The residuals of a block's near passes (block passes from `blockStart`),
// queued pass by pass and step kind by kind, then added to the near passes'
// samples; the main loop leaves these passes to it, so each is stored once.
// Apart from the main loop, so that its values stay in registers.
template <int kSamples, bool kSecondWave, bool kPlainWindows, int kForm>
[[gnu::target("avx")]] void addBlockResiduals(const Vindrel_OscKernels::OscillatorSetup& setup,
                                              Vindrel_OscKernels::StepResidualTables& cache, SteadySteps& steps,
                                              ResidualQueue& queue, const NearPasses<kSamples>& near, int blockStart,
                                              const PassStore<kSamples, kForm> store) noexcept
{
    const __m128 increment = _mm_load_ps(setup.increment.lane);
    const __m128 advance = _mm_add_ps(increment, increment);
    const __m256 one = _mm256_set1_ps(1.0f);
    // The call's steps are formed when its first lane comes near one.
    if (!steps.formed)
        formPassSteps<kSamples>(setup, advance, steps, cache);
    for (int n = 0; n < near.count; ++n) {
        double* sum = queue.sum + 8 * n;
        _mm256_store_pd(sum, _mm256_setzero_pd());
        _mm256_store_pd(sum + 4, _mm256_setzero_pd());
        queueResidualPass<kSamples, kSecondWave, kPlainWindows>(steps, near.q[n], kPlainWindows ? one : near.w1[n],
                                                                kSecondWave ? near.second[n] : one, 8 * n, queue);
    }
    // A block's residuals join its samples once they are all summed.
    flushResidualQueue(queue);
    for (int n = 0; n < near.count; ++n) {
        // Every lane of every near pass, whether a step reached it or not:
        // a sum no step reached is +0, and a wave is never -0 (a difference
        // from 1), so adding it changes no bit; with kSamples 4, lanes 3 and
        // 4 are 0 again.
        const double* sum = queue.sum + 8 * n;
        const __m256 sums = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(_mm256_loadu_pd(sum))),
                                                 _mm256_cvtpd_ps(_mm256_loadu_pd(sum + 4)), 1);
        store(_mm256_add_ps(near.wave[n], sums), blockStart + near.local[n]);
    }
}

// A run of a steady loop's passes, their values up to the table reads.
constexpr int kAheadPasses = 8;
template <bool kSecondWave, bool kPlainWindows>
struct PassesAhead {
    __m256i whole[kAheadPasses];       // the table points' indices
    __m256 fraction[kAheadPasses];     // and the fractions between them
    __m256 q[kAheadPasses];
    __m256 second[kSecondWave ? kAheadPasses : 1];
    __m256 w1[kPlainWindows ? 1 : kAheadPasses];
    __m256 windows[kPlainWindows ? 1 : kAheadPasses];   // w1 * w2
    int nearLanes[kAheadPasses];       // steadyNearLanes (with residuals)
    int anyNear;                       // their union over the run
};

// Pass `k` of a run from its phases, as far as the table reads.
template <bool kSecondWave, bool kPlainWindows, bool kEveryNear, int kSamples>
[[gnu::target("avx")]] [[gnu::always_inline]] inline void passAhead(const SteadyPassTerms<kSamples, kSecondWave>& terms,
                                                                   const SteadyNearTest& near, __m256 offset,
                                                                   bool residuals, __m256 phase, int k,
                                                                   PassesAhead<kSecondWave, kPlainWindows>& ahead) noexcept
{
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 p = frac8(_mm256_add_ps(phase, offset));
    // Kernels::fracOfFraction4 on eight lanes. Its second half, 2p >= 1,
    // is taken from p beside the product: doubling is exact, so it is
    // p >= 0.5 but where p is 1 (its double cleared) or NaN.
    const __m256 isOne = _mm256_cmp_ps(p, one, _CMP_EQ_OQ);
    __m256 q = _mm256_mul_ps(_mm256_set1_ps(2.0f), _mm256_andnot_ps(isOne, p));
    const __m256 second = _mm256_andnot_ps(isOne, _mm256_cmp_ps(p, _mm256_set1_ps(0.5f), _CMP_GE_OS));
    q = _mm256_sub_ps(q, _mm256_and_ps(second, one));

    const __m256 a0 = terms.pick(terms.a0, second);
    const __m256 a = terms.pick(terms.a, second);
    const __m256 b = terms.pick(terms.b, second);
    const __m256 rising =
        _mm256_mul_ps(_mm256_mul_ps(terms.pick(terms.r5, second), q), terms.pick(terms.risingScale, second));
    const __m256 falling =
        _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(q, a), terms.pick(terms.fallingScale, second)), _mm256_set1_ps(0.5f));
    __m256 w = select8(_mm256_cmp_ps(q, b, _CMP_LT_OS), falling, _mm256_set1_ps(-1.0f));
    w = select8(_mm256_cmp_ps(q, a, _CMP_LT_OS), _mm256_set1_ps(0.5f), w);
    w = select8(_mm256_cmp_ps(q, a0, _CMP_LT_OS), rising, w);

    // The table position, clamped to [0, kTablePoints] as in oscillator4: a
    // fraction is at most 1, and the max turns NaN into 0, so the upper
    // bound is never met.
    const __m256 index =
        _mm256_max_ps(_mm256_mul_ps(_mm256_set1_ps(Vindrel_OscKernels::kTablePoints), frac8(w)), _mm256_setzero_ps());
    const __m256i whole = _mm256_cvttps_epi32(index);
    ahead.whole[k] = whole;
    ahead.fraction[k] = _mm256_sub_ps(index, _mm256_cvtepi32_ps(whole));
    ahead.q[k] = q;
    if constexpr (kSecondWave)
        ahead.second[k] = second;
    if constexpr (!kPlainWindows) {
        const __m256 absMask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
        const __m256 w1 = _mm256_min_ps(
            _mm256_add_ps(_mm256_mul_ps(_mm256_and_ps(_mm256_sub_ps(one, _mm256_mul_ps(p, terms.window[1])), absMask),
                                        terms.window[2]),
                          terms.window[0]),
            one);
        const __m256 w2 = _mm256_min_ps(
            _mm256_add_ps(_mm256_mul_ps(_mm256_and_ps(_mm256_sub_ps(one, _mm256_mul_ps(q, terms.coefficient(0, second))),
                                                      absMask),
                                        terms.coefficient(2, second)),
                          terms.coefficient(1, second)),
            one);
        ahead.w1[k] = w1;
        ahead.windows[k] = _mm256_mul_ps(w1, w2);
    }
    if (!kEveryNear && residuals) {
        const int lanes = steadyNearLanes(near, kSecondWave, q, second);
        ahead.nearLanes[k] = lanes;
        ahead.anyNear |= lanes;
    }
}

// Pass `k` of a run: its table points read and its wave formed. The points
// are read lane by lane on every path: AVX2 gathers of them cost more time
// here than the scalar loads they replace (the same points, so the same bits).
template <int kSamples, bool kSecondWave, bool kPlainWindows>
[[gnu::target("avx")]] [[gnu::always_inline]] inline __m256 aheadWave(const PassesAhead<kSecondWave, kPlainWindows>& ahead,
                                                                      int k, const float* const* tables) noexcept
{
    const __m256 one = _mm256_set1_ps(1.0f);
    alignas(32) uint32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), ahead.whole[k]);
    __m128 t0Low;
    __m128 t1Low;
    __m128 t0High;
    __m128 t1High;
    Vindrel_OscKernelsDetail::tablePoints4(tables, at, t0Low, t1Low);
    Vindrel_OscKernelsDetail::tablePoints4(tables, at + 4, t0High, t1High);
    const __m256 t0 = _mm256_insertf128_ps(_mm256_castps128_ps256(t0Low), t0High, 1);
    const __m256 t1 = _mm256_insertf128_ps(_mm256_castps128_ps256(t1Low), t1High, 1);
    const __m256 v = _mm256_add_ps(t0, _mm256_mul_ps(_mm256_sub_ps(t1, t0), ahead.fraction[k]));
    return kPlainWindows ? _mm256_sub_ps(_mm256_add_ps(v, one), one)
                         : _mm256_sub_ps(_mm256_mul_ps(ahead.windows[k], _mm256_add_ps(v, one)), one);
}

// `passes` passes of kSamples samples each (see both()); with kSamples 4,
// lanes 3 and 4 of raw and output are 0. Specialised for one or two waves
// and plain windows, with the call's terms loaded once, and for the form
// of its phases, volumes and raw waves (SteadyForm): other than from arrays,
// the phases start at *running and advance by the increment sample by
// sample, the additions of the caller's loop, and *running is left on the
// last. With one wave and plain windows, a call whose near test takes in
// every phase (SteadyNearTest::every) runs as kEveryNear, which leaves the
// test out and takes the formed one (formedTest).
template <int kSamples, bool kSecondWave, bool kPlainWindows, int kForm, bool kEveryNear = false>
[[gnu::target("avx")]] void steadyLoop(const Vindrel_OscKernels::OscillatorSetup& setup,
                                       Vindrel_OscKernels::StepResidualTables& cache, SteadyScratch& scratch,
                                       const __m128* phases, const __m128* volume, int passes, __m128* raw,
                                       __m128* output, __m128* running = nullptr,
                                       const SteadyNearTest* formedTest = nullptr) noexcept
{
    const PassStore<kSamples, kForm> store(volume, raw, output, passes);
    __m128 runningPhase = kForm != kFromArrays ? *running : _mm_setzero_ps();
    const SteadyPassTerms<kSamples, kSecondWave> terms(setup);
    const bool residuals = setup.bandLimitLanes != 0;
    const __m256 offset = both<kSamples>(setup.phaseOffset);
    const float* const tables[4] = {setup.table[0], setup.table[1], setup.table[kSamples == 2 ? 2 : 0],
                                    setup.table[kSamples == 2 ? 3 : 1]};
    const __m128 increment = _mm_load_ps(setup.increment.lane);
    const __m128 advance = _mm_add_ps(increment, increment);
    SteadySteps steps;
    constexpr int kBlockPasses = NearPasses<kSamples>::kBlockPasses;
    ResidualQueue& queue = scratch.queue;
    queue.count = 0;
    static_assert(kSamples * kBlockPasses <= 64, "a bit per sample of a block");
    NearPasses<kSamples>& nearPasses = scratch.near<kSamples>();
    nearPasses.count = 0;
    int blockStart = 0;
    SteadyNearTest near;
    if constexpr (kEveryNear) {
        near = *formedTest;
    } else if (residuals) {
        callNearTest<kSamples, kSecondWave>(setup, advance, cache, near);
        if constexpr (!kSecondWave && kPlainWindows) {
            if (near.every) {
                steadyLoop<kSamples, false, true, kForm, true>(setup, cache, scratch, phases, volume, passes, raw,
                                                               output, running, &near);
                return;
            }
        }
    }
    steps.kept = near.kept;
    // The passes run in runs of kAheadPasses: first each pass's table
    // positions and the values formed beside them, then the table reads and
    // the rest. A pass's reads then wait on no chain of its own, and the
    // next pass's positions are not held behind them.
    PassesAhead<kSecondWave, kPlainWindows> ahead;
    for (int run = 0; run < passes; run += kAheadPasses) {
        const int runPasses = passes - run < kAheadPasses ? passes - run : kAheadPasses;
        ahead.anyNear = 0;
        for (int k = 0; k < runPasses; ++k) {
            const int j = run + k;
            __m256 phase;
            if constexpr (kForm != kFromArrays) {
                __m128 four[4];
                for (int h = 0; h < 4; ++h) {
                    runningPhase = _mm_add_ps(runningPhase, increment);
                    four[h] = runningPhase;
                }
                phase = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_movelh_ps(four[0], four[1])),
                                             _mm_movelh_ps(four[2], four[3]), 1);
            } else if constexpr (kSamples == 2) {
                phase = _mm256_insertf128_ps(_mm256_castps128_ps256(phases[2 * j]), phases[2 * j + 1], 1);
            } else {
                const __m128* four = phases + 4 * j;
                phase = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_movelh_ps(four[0], four[1])),
                                             _mm_movelh_ps(four[2], four[3]), 1);
            }
            passAhead<kSecondWave, kPlainWindows, kEveryNear>(terms, near, offset, residuals, phase, k, ahead);
        }
        // A run with no pass near a step (and none of its block waiting) is
        // stored as it is read; the blocks start again after it (a sample's
        // residual is the same in any block).
        if (!residuals || (!kEveryNear && ahead.anyNear == 0 && nearPasses.count == 0)) {
            for (int k = 0; k < runPasses; ++k)
                store(aheadWave<kSamples>(ahead, k, tables), run + k);
            blockStart = run + runPasses;
            continue;
        }
        for (int k = 0; k < runPasses; ++k) {
            const int j = run + k;
            const __m256 wave = aheadWave<kSamples>(ahead, k, tables);
            // A pass near a step is stored with its residuals, once they are summed.
            if (kEveryNear || __builtin_expect(ahead.nearLanes[k] != 0, 0)) {
                const int n = nearPasses.count++;
                nearPasses.local[n] = j - blockStart;
                nearPasses.wave[n] = wave;
                nearPasses.q[n] = ahead.q[k];
                if constexpr (!kPlainWindows)
                    nearPasses.w1[n] = ahead.w1[k];
                if constexpr (kSecondWave)
                    nearPasses.second[n] = ahead.second[k];
            } else {
                store(wave, j);
            }
            if (j + 1 == passes || j + 1 - blockStart == kBlockPasses) {
                if (nearPasses.count != 0)
                    addBlockResiduals<kSamples, kSecondWave, kPlainWindows, kForm>(setup, cache, steps, queue,
                                                                                   nearPasses, blockStart, store);
                nearPasses.count = 0;
                blockStart = j + 1;
            }
        }
    }
    if constexpr (kForm != kFromArrays)
        *running = runningPhase;
    if (!kSecondWave && steps.formed && !steps.kept)
        keepNearTest(near, cache);
}


// steadyLoop for the call's waves and windows.
template <int kSamples, int kForm = kFromArrays>
[[gnu::target("avx")]] void steadyPasses(const Vindrel_OscKernels::OscillatorSetup& setup,
                                         Vindrel_OscKernels::SteadyMemory memory, const __m128* phases,
                                         const __m128* volume, int passes, __m128* raw, __m128* output,
                                         __m128* running = nullptr) noexcept
{
    Vindrel_OscKernels::StepResidualTables& cache = memory.tables;
    SteadyScratch& scratch = steadyScratch(memory.scratch);
    const bool secondWave = (setup.features & Vindrel_OscKernels::kUsesSecondWave) != 0;
    if (secondWave && setup.plainWindows)
        steadyLoop<kSamples, true, true, kForm>(setup, cache, scratch, phases, volume, passes, raw, output, running);
    else if (secondWave)
        steadyLoop<kSamples, true, false, kForm>(setup, cache, scratch, phases, volume, passes, raw, output, running);
    else if (setup.plainWindows)
        steadyLoop<kSamples, false, true, kForm>(setup, cache, scratch, phases, volume, passes, raw, output, running);
    else
        steadyLoop<kSamples, false, false, kForm>(setup, cache, scratch, phases, volume, passes, raw, output, running);
}

} // namespace

// Decided when the module loads, so the audio thread never waits on a
// first-use guard; the processor model must be read first at that point.
// The paths, narrowest first. AM_CPU_PATH names one to run instead of the
// processor's widest ("sse2": the plain x86-64 kernels; "avx": the eight-lane
// kernels without fused multiply-adds; "avx2": with them, the widest), so
// that every path can be rendered and compared on one machine.
enum class CpuPath { kSse2, kAvx, kAvx2Fma };

const CpuPath kCpuPath = [] {
    __builtin_cpu_init();
    const bool avx = __builtin_cpu_supports("avx") != 0;
    const bool fused = avx && __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("fma") != 0;
    const CpuPath widest = fused ? CpuPath::kAvx2Fma : avx ? CpuPath::kAvx : CpuPath::kSse2;
    const char* forced = std::getenv("AM_CPU_PATH");
    if (forced == nullptr || *forced == '\0' || std::strcmp(forced, "avx2") == 0)
        return widest;
    if (std::strcmp(forced, "sse2") == 0)
        return CpuPath::kSse2;
    if (std::strcmp(forced, "avx") == 0)
        return avx ? CpuPath::kAvx : widest;
    // Standard error: at load the logger may not be constructed yet.
    std::fprintf(stderr,
                 "AM_CPU_PATH \"%s\" is none of \"sse2\", \"avx\" and \"avx2\": the processor's widest path runs\n",
                 forced);
    return widest;
}();
const bool kPairedOscillators = kCpuPath != CpuPath::kSse2;
const bool kFusedLadder = kCpuPath == CpuPath::kAvx2Fma;

bool Vindrel_OscKernels::fusedLadder() noexcept
{
    return kFusedLadder;
}

bool Vindrel_OscKernels::pairedOscillators() noexcept
{
    return kPairedOscillators;
}

void Vindrel_OscKernels::steadyOscillatorPairs(const OscillatorSetup& setup, SteadyMemory memory,
                                               const __m128* phases, const __m128* volume, int pairs, __m128* raw,
                                               __m128* output) noexcept
{
    assert(pairedOscillators() && setup.steadyShape);
    steadyPasses<2>(setup, memory, phases, volume, pairs, raw, output);
}

void Vindrel_OscKernels::steadyHeardOscillators(const OscillatorSetup& setup, SteadyMemory memory,
                                                const __m128* phases, const __m128* volume, int quads, __m128* raw,
                                                __m128* output) noexcept
{
    assert(pairedOscillators() && setup.steadyShape);
    steadyPasses<4>(setup, memory, phases, volume, quads, raw, output);
}

void Vindrel_OscKernels::steadyHeardStanding(const OscillatorSetup& setup, SteadyMemory memory, __m128& phase,
                                             __m128 volume, int quads, bool lastRawOnly, __m128* raw,
                                             __m128* output) noexcept
{
    assert(pairedOscillators() && setup.steadyShape);
    if (lastRawOnly)
        steadyPasses<4, kLastRawOnly>(setup, memory, nullptr, &volume, quads, raw, output, &phase);
    else
        steadyPasses<4, kStandingVolume>(setup, memory, nullptr, &volume, quads, raw, output, &phase);
}

void Vindrel_OscKernels::prepareSteadyShape(OscillatorSetup& setup, __m128 pdAmount) noexcept
{
    // The per-sample operations of oscillator4 for a PD amount that stands
    // still, once for each half cycle: the second half's mask is all ones
    // (wave 2), the first half's all zeros.
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 amountPd = _mm_min_ps(_mm_max_ps(pdAmount, _mm_setzero_ps()), one);
    const __m128 d = _mm_sub_ps(one, amountPd);
    _mm_store_ps(setup.steadyD.lane, d);
    const bool secondWave = (setup.features & kUsesSecondWave) != 0;
    for (int half = 0; half < 2; ++half) {
        const __m128 second = half == 1 ? _mm_castsi128_ps(_mm_set1_epi32(-1)) : _mm_setzero_ps();
        auto coefficient = [&](int j) {
            const __m128 first = _mm_load_ps(setup.shape[j].lane);
            return secondWave ? _mm_add_ps(first, _mm_and_ps(second, _mm_load_ps(setup.shapeDelta[j].lane))) : first;
        };
        const __m128 r12 = coefficient(12);
        const __m128 l = _mm_add_ps(_mm_sub_ps(one, r12), _mm_mul_ps(_mm_mul_ps(d, d), r12));
        const __m128 dd = _mm_add_ps(_mm_mul_ps(coefficient(6), l), coefficient(7));
        OscillatorSetup::SteadyShape& steady = setup.steady[half];
        _mm_store_ps(steady.a0.lane, _mm_mul_ps(coefficient(0), l));
        _mm_store_ps(steady.a.lane, _mm_add_ps(_mm_mul_ps(coefficient(1), l), coefficient(2)));
        _mm_store_ps(steady.b.lane, _mm_add_ps(_mm_mul_ps(coefficient(3), l), coefficient(4)));
        _mm_store_ps(steady.r5.lane, coefficient(5));
        _mm_store_ps(steady.risingScale.lane, reciprocal4(l));
        _mm_store_ps(steady.fallingScale.lane, reciprocal4(dd));
    }
    setup.steadyShape = true;
}

void Vindrel_OscKernels::oscillatorSample4(const OscillatorSetup& setup, OscillatorSample& sample) noexcept
{
    __m128 running[kRunningCount];
    for (int j = 0; j < kRunningCount; ++j)
        running[j] = _mm_load_ps(sample.running[j].lane);
    __m128 phase = _mm_load_ps(sample.phase.lane);
    __m128 raw;
    __m128 output;
    oscillator4(setup, phase, _mm_load_ps(sample.pmSource.lane), _mm_load_ps(sample.fmSource.lane),
                _mm_load_ps(sample.fractalSource.lane), _mm_load_ps(sample.volumeSource.lane),
                _mm_load_ps(sample.pdSource.lane), running, raw, output);
    _mm_store_ps(sample.phase.lane, phase);
    _mm_store_ps(sample.raw.lane, raw);
    _mm_store_ps(sample.output.lane, output);
}

void Vindrel_OscKernels::oscillatorSampleScalar(const OscillatorSetup& setup, OscillatorSample& sample) noexcept
{
    for (int k = 0; k < 4; ++k) {
        auto run = [&](int which) { return sample.running[which].lane[k]; };
        const float pm = sample.pmSource.lane[k] * run(kPmDepth);
        const float fmExponent = clampFinite(sample.fmSource.lane[k] * run(kFmDepth), -kExponentLimit, kExponentLimit);
        const float relative = 1.0f + setup.relativeFactor.lane[k] * pm;
        const float increment = (relative * setup.increment.lane[k]) * fastExp2(fmExponent);
        float& phase = sample.phase.lane[k];
        const float advance = increment + setup.linearFactor.lane[k] * pm;
        phase = phase + advance;
        const float p = frac((pm * setup.phaseFactor.lane[k] + phase) + setup.phaseOffset.lane[k]);

        const float amount =
            minOf(maxOf(sample.fractalSource.lane[k] * run(kFractalDepth) + run(kFractalAmount), 0.0f), kFractalLimit);
        float q = 2.0f * frac(p * fastExp2(amount));
        const bool second = q >= 1.0f;
        q = q - (second ? 1.0f : 0.0f);

        float r[13];
        for (int j = 0; j < 13; ++j)
            r[j] = setup.shape[j].lane[k] + (second ? setup.shapeDelta[j].lane[k] : 0.0f);
        const float amountPd = minOf(maxOf(sample.pdSource.lane[k] * run(kPdDepth) + run(kPdAmount), 0.0f), 1.0f);
        const float d = 1.0f - amountPd;
        const float l = (1.0f - r[12]) + (d * d) * r[12];
        const float a0 = r[0] * l;
        const float a = r[1] * l + r[2];
        const float b = r[3] * l + r[4];
        const float dd = r[6] * l + r[7];
        float w;
        if (q < a0)
            w = (r[5] * q) * reciprocal(l);
        else if (q < a)
            w = 0.5f;
        else if (q < b)
            w = (q - a) * reciprocal(dd) + 0.5f;
        else
            w = -1.0f;

        const float index = minOf(maxOf(kTablePoints * frac(w), 0.0f), kTablePoints);
        const int32_t whole = static_cast<int32_t>(index);
        const float fraction = index - static_cast<float>(whole);
        const float t0 = setup.table[k][whole];
        const float t1 = setup.table[k][whole + 1];
        const float v = t0 + (t1 - t0) * fraction;

        const float w1 = minOf(std::fabs(1.0f - p * setup.window[1].lane[k]) * setup.window[2].lane[k] +
                                   setup.window[0].lane[k],
                               1.0f);
        const float w2 = minOf(std::fabs(1.0f - q * r[8]) * r[10] + r[9], 1.0f);
        float raw = (w1 * w2) * (v + 1.0f) - 1.0f;
        if ((setup.bandLimitLanes & (1u << k)) != 0 && (setup.features & kUsesFractal) == 0) {
            float nextShape[13];
            for (int j = 0; j < 13; ++j) {
                nextShape[j] = (setup.features & kUsesSecondWave) == 0 ? r[j]
                               : second ? setup.shape[j].lane[k]
                                        : setup.shape[j].lane[k] + setup.shapeDelta[j].lane[k];
            }
            const float d2 = 1.0f - amountPd;
            raw = raw + stepResidual({q, advance + advance, d2, w1, r, nextShape});
        }
        const float level = maxOf(sample.volumeSource.lane[k] * run(kVolumeDepth) + run(kVolume), 0.0f);
        sample.raw.lane[k] = raw;
        sample.output.lane[k] = level * raw;
    }
}

void Vindrel_OscKernels::ladderSample4(LadderState& state, const LadderInput& in, LadderTaps& out) noexcept
{
    __m128 st[10];
    for (int j = 0; j < 10; ++j)
        st[j] = _mm_load_ps(state.v[j].lane);
    __m128 taps[6];
    ladder4(st, _mm_load_ps(in.input.lane), _mm_load_ps(in.resonance.lane), _mm_load_ps(in.gain.lane),
            _mm_load_ps(in.coefficient.lane), _mm_set1_ps(in.white), _mm_set1_ps(in.highpass), taps);
    for (int j = 0; j < 10; ++j)
        _mm_store_ps(state.v[j].lane, st[j]);
    AM_Float4* targets[6] = {&out.lowpass, &out.highpass, &out.bandpass, &out.lp6, &out.lp12, &out.lp18};
    for (int j = 0; j < 6; ++j)
        _mm_store_ps(targets[j]->lane, taps[j]);
}

namespace {

// One lane of ladderConstants, in its order of operations: the scalar
// ladders (plain and fused) share it, as the vector forms share theirs.
struct ScalarLadderConstants {
    float rr, gr, g3, g4, rrThird, rrHalf, uThirdScale, vHalfScale, wScale, gr2, loop, inverse, s6Scale,
        feedbackScale, s4Scale, estimateScale, highpassGain, highpassPole, lowpassGain;
};

ScalarLadderConstants scalarLadderConstants(float g, float r, float H) noexcept
{
    const float rr = 1.0f / (g + 1.0f);
    const float gr = g * rr;
    const float g3 = 3.0f * g;
    const float g4 = 4.0f * g;
    const float rrThird = rr * 0.333333343f;
    const float rrHalf = rr * 0.5f;
    const float uThirdScale = g4 * rrThird;
    const float vHalfScale = g3 * rrHalf;
    const float wScale = (2.0f * g) * rr;
    const float gr2 = gr * gr;
    const float loop = ((4.0f * r) * (gr2 * gr2)) * (H * H);
    const float inverse = 1.0f / (1.0f - loop);
    const float s6Scale = H * inverse;
    const float feedbackScale = H * s6Scale;
    const float s4Scale = rr * feedbackScale;
    const float estimateScale = gr * s4Scale;
    const float highpassGain = 2.0f * (1.0f - H);
    const float highpassPole = 2.0f * H - 1.0f;
    const float lowpassGain = H * highpassGain;
    return {rr,      gr,           g3,           g4,            rrThird,      rrHalf,      uThirdScale,
            vHalfScale, wScale,    gr2,          loop,          inverse,      s6Scale,     feedbackScale,
            s4Scale, estimateScale, highpassGain, highpassPole, lowpassGain};
}

} // namespace

void Vindrel_OscKernels::ladderSampleScalar(LadderState& state, const LadderInput& in, LadderTaps& out) noexcept
{
    for (int k = 0; k < 4; ++k) {
        const float x = in.input.lane[k];
        const float r = in.resonance.lane[k];
        const float gain = in.gain.lane[k];
        const float g = in.coefficient.lane[k];
        const float H = in.highpass;
        float& s1 = state.v[4].lane[k];
        float& s2 = state.v[5].lane[k];
        float& s3 = state.v[6].lane[k];
        float& s4 = state.v[7].lane[k];
        float& s5 = state.v[8].lane[k];
        float& s6 = state.v[9].lane[k];

        // ladderConstants, lane by lane.
        const auto [rr, gr, g3, g4, rrThird, rrHalf, uThirdScale, vHalfScale, wScale, gr2, loop, inverse, s6Scale, feedbackScale, s4Scale, estimateScale, highpassGain, highpassPole, lowpassGain] = scalarLadderConstants(g, r, H);

        // ladderSteady4.
        const float input = 0.0001f * in.white + ((1.0f + r) * gain) * x;
        float estimate = sat(input) * g + s1;
        estimate = estimate * gr + s2;
        estimate = estimate * gr + s3;
        const float pFeedback = (estimate * estimateScale - s5 * feedbackScale) + (s4 * s4Scale + s6 * s6Scale);
        const float quarter = input * 0.25f - r * sat(pFeedback);
        const float s = quarter * 4.0f;

        const float satU = sat(quarter);
        const float u = (g4 * satU + s1) * rr;
        const float satV = sat(uThirdScale * satU + s1 * rrThird);
        const float v = (g3 * satV + s2) * rr;
        const float satW = sat(vHalfScale * satV + s2 * rrHalf);
        const float w = wScale * satW + s3 * rr;
        const float xo = gr * sat(w) + s4 * rr;
        s1 = 2.0f * u - s1;
        s2 = 2.0f * v - s2;
        s3 = 2.0f * w - s3;
        s4 = 2.0f * xo - s4;
        const float s6Rest = highpassPole * s6 - lowpassGain * s5;
        s5 = highpassGain * xo + highpassPole * s5;
        s6 = lowpassGain * xo + s6Rest;
        state.v[0].lane[k] = u;
        state.v[1].lane[k] = v;
        state.v[2].lane[k] = w;
        state.v[3].lane[k] = xo;

        const float e = inverseQuarterPower(gain);
        out.lowpass.lane[k] = xo * e;
        out.highpass.lane[k] = (1.0f - r * 0.25f) * sat((u - (s + v) * 0.5f) * e);
        out.bandpass.lane[k] = (u - v) * e;
        out.lp6.lane[k] = u * e;
        out.lp12.lane[k] = v * e;
        out.lp18.lane[k] = w * e;
    }
}

[[gnu::target("fma")]] static void ladderSampleFused4Avx(Vindrel_OscKernels::LadderState& state,
                                                          const Vindrel_OscKernels::LadderInput& in,
                                                          Vindrel_OscKernels::LadderTaps& out) noexcept
{
    using K = Vindrel_OscKernels;
    __m128 st[10];
    for (int j = 0; j < 10; ++j)
        st[j] = _mm_load_ps(state.v[j].lane);
    __m128 taps[6];
    const K::LadderConstants constants =
        K::ladderConstants(_mm_load_ps(in.coefficient.lane), _mm_load_ps(in.resonance.lane),
                           _mm_load_ps(in.gain.lane), _mm_set1_ps(in.highpass));
    K::ladderSteadyFused4(st, _mm_load_ps(in.input.lane), _mm_set1_ps(in.white), constants, taps);
    for (int j = 0; j < 10; ++j)
        _mm_store_ps(state.v[j].lane, st[j]);
    AM_Float4* targets[6] = {&out.lowpass, &out.highpass, &out.bandpass, &out.lp6, &out.lp12, &out.lp18};
    for (int j = 0; j < 6; ++j)
        _mm_store_ps(targets[j]->lane, taps[j]);
}

void Vindrel_OscKernels::ladderSampleFused4(LadderState& state, const LadderInput& in, LadderTaps& out) noexcept
{
    assert(__builtin_cpu_supports("fma"));
    ladderSampleFused4Avx(state, in, out);
}

namespace {

float fusedSat(float x) noexcept
{
    return Vindrel_OscKernels::satFused(x);
}

} // namespace

void Vindrel_OscKernels::ladderSampleFusedScalar(LadderState& state, const LadderInput& in, LadderTaps& out) noexcept
{
    for (int k = 0; k < 4; ++k) {
        const float x = in.input.lane[k];
        const float r = in.resonance.lane[k];
        const float gain = in.gain.lane[k];
        const float g = in.coefficient.lane[k];
        const float H = in.highpass;
        float& s1 = state.v[4].lane[k];
        float& s2 = state.v[5].lane[k];
        float& s3 = state.v[6].lane[k];
        float& s4 = state.v[7].lane[k];
        float& s5 = state.v[8].lane[k];
        float& s6 = state.v[9].lane[k];

        // ladderConstants, lane by lane (no fused step there).
        const auto [rr, gr, g3, g4, rrThird, rrHalf, uThirdScale, vHalfScale, wScale, gr2, loop, inverse, s6Scale, feedbackScale, s4Scale, estimateScale, highpassGain, highpassPole, lowpassGain] = scalarLadderConstants(g, r, H);

        // ladderSteadyFused4.
        const float input = std::fma(0.0001f, in.white, ((1.0f + r) * gain) * x);
        float estimate = std::fma(fusedSat(input), g, s1);
        estimate = std::fma(estimate, gr, s2);
        estimate = std::fma(estimate, gr, s3);
        const float pFeedback = std::fma(estimate, estimateScale, -(s5 * feedbackScale)) +
                                std::fma(s4, s4Scale, s6 * s6Scale);
        const float quarter = std::fma(-r, fusedSat(pFeedback), input * 0.25f);
        const float s = quarter * 4.0f;

        const float satU = fusedSat(quarter);
        const float u = std::fma(g4, satU, s1) * rr;
        const float satV = fusedSat(std::fma(uThirdScale, satU, s1 * rrThird));
        const float v = std::fma(g3, satV, s2) * rr;
        const float satW = fusedSat(std::fma(vHalfScale, satV, s2 * rrHalf));
        const float w = std::fma(wScale, satW, s3 * rr);
        const float xo = std::fma(gr, fusedSat(w), s4 * rr);
        s1 = std::fma(2.0f, u, -s1);
        s2 = std::fma(2.0f, v, -s2);
        s3 = std::fma(2.0f, w, -s3);
        s4 = std::fma(2.0f, xo, -s4);
        const float s6Rest = std::fma(highpassPole, s6, -(lowpassGain * s5));
        s5 = std::fma(highpassGain, xo, highpassPole * s5);
        s6 = std::fma(lowpassGain, xo, s6Rest);
        state.v[0].lane[k] = u;
        state.v[1].lane[k] = v;
        state.v[2].lane[k] = w;
        state.v[3].lane[k] = xo;

        const float e = inverseQuarterPower(gain);
        out.lowpass.lane[k] = xo * e;
        out.highpass.lane[k] = (1.0f - r * 0.25f) * fusedSat(std::fma(-(s + v), 0.5f, u) * e);
        out.bandpass.lane[k] = (u - v) * e;
        out.lp6.lane[k] = u * e;
        out.lp12.lane[k] = v * e;
        out.lp18.lane[k] = w * e;
    }
}

float Vindrel_OscKernels::tunedCoefficientScalar(const float (*segments)[4], float cutoffNote) noexcept
{
    const float y = minOf(maxOf(cutoffNote, 0.0f), 150.0f) * 0.166666672f;
    const int32_t whole = static_cast<int32_t>(y);
    const float t = y - static_cast<float>(whole);
    const float* k = segments[whole];
    return ((k[0] * t - k[1]) * t + k[2]) * t + k[3];
}

float Vindrel_OscKernels::directCoefficientScalar(float cutoffNote, const AM_Float4& c) noexcept
{
    const float exponent = clampFinite((cutoffNote - c.lane[0]) * c.lane[1], -kExponentLimit, kExponentLimit);
    const float h = 0.5f * minOf(fastExp2(exponent) * c.lane[2], c.lane[3]);
    return tan3(h);
}

float Vindrel_OscKernels::lagScalar(float out, float in, float rise, float fall) noexcept
{
    const float coefficient = out < in ? rise : fall;
    return in + flush((out - in) * coefficient);
}

float Vindrel_OscKernels::multipleScalar(float a1, float b1, float rm, float rm1, float a2, float b2, float g12,
                                         float g34) noexcept
{
    const float mix34 = (a2 + b2) * (1.0f + (g34 - 1.0f) * rm1);
    const float mix12 = (a1 + b1) * (g12 + (1.0f - g12) * rm);
    return minOf(maxOf(mix34 + mix12, -10.0f), 10.0f);
}

float Vindrel_OscKernels::dcBlockScalar(float x, float& previousInput, float& previousOutput,
                                        float coefficient) noexcept
{
    const float y = (x - previousInput) + coefficient * previousOutput;
    previousInput = x;
    previousOutput = y;
    return y;
}
