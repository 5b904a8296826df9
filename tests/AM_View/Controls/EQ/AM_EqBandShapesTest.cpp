// The band shapes of the shaped EQ views, on bare point buffers: exact
// lifts where the shape's arithmetic is exact (pass bands, cut-off points,
// shelves' flat parts, untouched points), the one-flank peaks at the
// borders, the narrowing by Q, and the mirrored high pass of each variant
// never writing outside its buffer.

#include "AM_View/Controls/EQ/AM_GenericEQ_View.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

using namespace AM_EqBandShapes;

// The members are the kind and the scales sx and sy. The two fixed kinds work with constants made
// for 101 points, while SCALED derives its widths from the number of points.
const Variant kFour{Variant::FOUR_BAND, 1, 1};
const Variant kSix{Variant::SIX_BAND, 1, 1};
const Variant kScaled{Variant::SCALED, 1, 1};

// A buffer of n points with y = 0, between two guard points that must stay.
struct Buffer {
    // Far from any lift used here and exact as a float, so the guards can be compared with ==.
    static constexpr float GUARD = 12345.0f;
    std::vector<Point> points;
    explicit Buffer(int32_t n)
        : points(static_cast<size_t>(n) + 2)
    {
        points.front().y = GUARD;
        points.back().y = GUARD;
    }
    // Skips the front guard, so index 0 is the first point of the shape, and a write to index -1
    // or n() lands on a guard.
    Point* data() { return points.data() + 1; }
    int32_t n() const { return static_cast<int32_t>(points.size()) - 2; }
    // A lift makes y smaller: a gain of 10 gives -10 at the top of a peak. Comparisons with LT
    // below therefore mean "lifted more".
    float y(int32_t i) const { return points[static_cast<size_t>(i) + 1].y; }
    bool guardsKept() const { return points.front().y == GUARD && points.back().y == GUARD; }
    // Counts points whose y is no longer 0. A point that was written with a lift of exactly 0 does
    // not count.
    int32_t touched() const
    {
        int32_t count = 0;
        for (int32_t i = 0; i < n(); ++i) {
            count += y(i) != 0.0f ? 1 : 0;
        }
        return count;
    }
};

TEST(EqBandShapes, PeakWithoutGainAndUnknownCodesChangeNothing)
{
    for (const Variant& v : {kFour, kSix, kScaled, Variant{Variant::SCALED, 2, 2}}) {
        // Code 0 runs with no gain. The other codes get a gain of 20, so their points stay at 0
        // because the code is unknown and not because the gain is missing.
        for (int32_t code : {0, 6, -1, 99}) {
            SCOPED_TRACE(code);
            // Length and centre both grow with sx: 101 points around 50, or 202 points around 100.
            Buffer b(static_cast<int32_t>(101 * v.sx));
            addBand(b.data(), b.n(), code, 50 * v.sx, code == 0 ? 0.0f : 20.0f, 30, v);
            EXPECT_EQ(b.touched(), 0);
            EXPECT_TRUE(b.guardsKept());
        }
    }
}

TEST(EqBandShapes, PeaksAtTheBordersDrawOneFlank)
{
    // Q 0: half-width trunc(50 / 1) = 50 in the fixed variant.
    Buffer left(101);
    // With the centre at 0 the left flank has no points. The right flank starts at full weight on
    // point 0 and ends before point 50.
    addPeak(left.data(), 101, 0, 10, 0, kFour);
    EXPECT_NEAR(left.y(0), -10.0f, 1e-3f) << "the top at the centre";
    EXPECT_LT(left.y(45), 0.0f);
    for (int32_t i = 50; i < 101; ++i) {
        ASSERT_EQ(left.y(i), 0.0f) << "only the right flank, points 0..49: " << i;
    }

    Buffer right(101);
    // The centre equals n, one past the last point, so the right flank is empty and the left one
    // covers points 51 to 100.
    addPeak(right.data(), 101, 101, 10, 0, kSix);
    EXPECT_LT(right.y(100), right.y(60)) << "rising toward the centre outside the buffer";
    // Ends at 50 because point 51 is the foot of the flank: its weight comes from the sine
    // polynomial and is close to 0 but not exactly 0.
    for (int32_t i = 0; i < 51; ++i) {
        EXPECT_EQ(right.y(i), 0.0f) << i;
    }
    EXPECT_TRUE(left.guardsKept() && right.guardsKept());
}

TEST(EqBandShapes, PeakIsNarrowedBySevenAtFullQ)
{
    Buffer wide(101);
    Buffer narrow(101);
    addPeak(wide.data(), 101, 50, 10, 0, kFour);
    addPeak(narrow.data(), 101, 50, 10, 100, kFour);
    // trunc(50 / 1) = 50 and trunc(50 / 7) = 7 points on each side.
    EXPECT_EQ(wide.y(100), 0.0f);
    EXPECT_LT(wide.y(3), 0.0f);
    // The narrow peak spans points 43 to 56. Point 43, its foot, has a weight of almost 0 and is
    // left out of both the exact check and the ones below.
    for (int32_t i = 0; i < 101; ++i) {
        if (i < 43 || i >= 57) {
            ASSERT_EQ(narrow.y(i), 0.0f) << i;
        }
    }
    EXPECT_LT(narrow.y(44), 0.0f);
    EXPECT_LT(narrow.y(56), 0.0f);
    EXPECT_NEAR(wide.y(50 - 25), wide.y(50 + 25), 1e-3f) << "symmetric about the centre";
    EXPECT_NEAR(wide.y(50), -10.0f, 1e-3f);
    EXPECT_NEAR(narrow.y(50), -10.0f, 1e-3f);
}

TEST(EqBandShapes, ShelvesHaveAnExactFlatPartAndATransition)
{
    // Fixed, Q 0: r = 1, offset 15, length 85.
    Buffer low(101);
    // The shelf starts its transition at trunc(50 - 5 - 15) = 30, so points 0 to 29 get the bare
    // gain and can be compared exactly. The 85 points of the transition would end at 115 and are
    // cut at 101.
    addLowShelf(low.data(), 101, 50, 8, 0, kFour);
    for (int32_t i = 0; i < 30; ++i) {
        ASSERT_EQ(low.y(i), -8.0f) << i;
    }
    EXPECT_NEAR(low.y(30), -8.0f, 1e-3f) << "the transition starts at its full weight";
    EXPECT_GT(low.y(90), low.y(40));

    Buffer high(101);
    // Mirrored: 100 - trunc(15 + 50 + 5) = 30 flat points counted from the right border, which are
    // points 71 to 100.
    addHighShelf(high.data(), 101, 50, 8, 0, kSix);
    for (int32_t i = 71; i < 101; ++i) {
        ASSERT_EQ(high.y(i), -8.0f) << i;
    }
    EXPECT_LT(high.y(0), 0.0f) << "the transition runs on to the left border, cut at n";
    EXPECT_GT(high.y(0), high.y(40));

    // A start at or below 0: no flat part, the transition from index 0.
    Buffer early(101);
    // trunc(5 - 5 - 15) = -15 is raised to 0. The transition is then not shortened by the 15
    // points but starts at full weight on point 0.
    addLowShelf(early.data(), 101, 5, 8, 0, kFour);
    EXPECT_NEAR(early.y(0), -8.0f, 1e-3f);
    EXPECT_GT(early.y(1), early.y(0));
    EXPECT_TRUE(low.guardsKept() && high.guardsKept() && early.guardsKept());
}

struct PassCase {
    const char* what;
    Variant variant;
    float xc, g, q;
    int32_t passFrom, passTo; // indices lifted by the pass band [from, to)
    int32_t cutoff;           // the cut-off point
    float passLift, cutoffLift;
    int32_t zeroFrom, zeroTo; // indices left at 0 [from, to)
};

TEST(EqBandShapes, PassEdgesLiftExactlyAtTheirKeyPoints)
{
    // The pass band is lifted by g + 48 and the cut-off by g + 42 + 24 (q / 100)^2. Gain 10 gives
    // 58 and 52, Q 100 gives 48 and 66. These are whole numbers, which is why the checks below can
    // be exact. In the clamped case "cutoff" names the last pass-band point.
    const PassCase cases[] = {
        // Low pass, Q 0: A = 20, C = 50, B = 80.
        {"low pass Q 0", kFour, 50, 0, 0, 0, 20, 50, 48, 42, 80, 101},
        // Q 100: the edge is 26 points shorter on each side, the cut-off 18 above the pass band.
        {"low pass Q 100", kSix, 50, 0, 100, 0, 46, 50, 48, 66, 54, 101},
        {"low pass with gain", kScaled, 50, 10, 0, 0, 20, 50, 58, 52, 80, 101},
        // Centre beyond the border: A = C = B = 101, only the pass band.
        {"low pass clamped", kFour, 150, 0, 0, 0, 101, 100, 48, 48, 0, 0},
        // High passes, mirrored: four-band i = 100 - j, six-band 101 - j (j = 0
        // not written), scaled n - j on the centre trunc(n - xc).
        {"high pass four", kFour, 50, 0, 0, 81, 101, 50, 48, 42, 0, 21},
        {"high pass six", kSix, 50, 0, 0, 82, 101, 51, 48, 42, 0, 22},
        {"high pass scaled", kScaled, 50, 0, 0, 81, 101, 50, 48, 42, 0, 21},
    };
    for (const PassCase& c : cases) {
        SCOPED_TRACE(c.what);
        Buffer b(101);
        // The table has no field for the direction: a pass band that does not begin at 0 marks a
        // high pass, so a low-pass row must keep passFrom at 0.
        const bool high = c.passFrom > 0;
        addBand(b.data(), 101, high ? HIGH_PASS : LOW_PASS, c.xc, c.g, c.q, c.variant);
        for (int32_t i = c.passFrom; i < c.passTo; ++i) {
            ASSERT_EQ(b.y(i), -c.passLift) << i;
        }
        EXPECT_EQ(b.y(c.cutoff), -c.cutoffLift);
        for (int32_t i = c.zeroFrom; i < c.zeroTo; ++i) {
            ASSERT_EQ(b.y(i), 0.0f) << i;
        }
        EXPECT_TRUE(b.guardsKept());
    }
}

TEST(EqBandShapes, BandPassRisesAndFallsAroundItsCentre)
{
    Buffer b(101);
    // The segments run from 20 to 50 and from 50 to 80. The falling one starts at weight 1 on
    // point 50, so the full lift of 48 is exact there.
    addBandPass(b.data(), 101, 50, 0, 0, kFour);
    EXPECT_EQ(b.y(20), 0.0f) << "the rising segment starts at 0";
    EXPECT_EQ(b.y(50), -48.0f) << "the top at the centre";
    EXPECT_EQ(b.touched(), 59) << "21..79; point 20 has weight 0";
    EXPECT_NEAR(b.y(35), b.y(65), 1e-3f);
}

TEST(EqBandShapes, ScaledShapesGrowWithTheControl)
{
    // sx = sy = 2: 202 points, edge width trunc(0.3 n) = 60, lifts doubled.
    const Variant twice{Variant::SCALED, 2, 2};
    // A = 40, C = 100 and B = 160: point 39 is the last of the pass band (48 x 2), point 100 the
    // cut-off (42 x 2) and point 160 the first one past the edge.
    Buffer b(202);
    addLowPass(b.data(), 202, 100, 0, 0, twice);
    EXPECT_EQ(b.y(39), -96.0f);
    EXPECT_EQ(b.y(100), -84.0f);
    EXPECT_EQ(b.y(160), 0.0f);
    Buffer peak(202);
    addPeak(peak.data(), 202, 100, 10, 0, twice);
    EXPECT_NEAR(peak.y(100), -20.0f, 2e-3f) << "the lift times sy";
    // Step 0.02 / sx: 50 points out m = 0.5, weight 0.5 - 0.5 sin(pi / 4).
    EXPECT_NEAR(peak.y(150), -20.0f * 0.1464466f, 1e-3f);
    EXPECT_EQ(peak.y(201), 0.0f) << "trunc(0.5 x 202) = 101 points on the right: 100..200";
}

TEST(EqBandShapes, HighPassNeverWritesOutsideItsBuffer)
{
    for (const Variant& v : {kFour, kSix, kScaled, Variant{Variant::SCALED, 2, 1}}) {
        const auto n = static_cast<int32_t>(101 * v.sx);
        // The centres run from far left of the buffer to far right of it in steps of 7.5, so
        // negative, whole and half values are all truncated.
        for (float xc = -60; xc <= 160 * v.sx; xc += 7.5f) {
            for (float q : {0.0f, 33.0f, 100.0f}) {
                Buffer b(n);
                // The three shapes may pile up in one buffer, because only the guards are checked.
                addHighPass(b.data(), n, xc, 24, q, v);
                addLowPass(b.data(), n, xc, 24, q, v);
                addHighShelf(b.data(), n, xc, 24, q, v);
                ASSERT_TRUE(b.guardsKept()) << "xc " << xc << " q " << q << " variant " << v.kind;
            }
        }
    }
}


// The shapes' arithmetic written out once more, straight from their
// definition (one loop per formula, the float operations in the order of
// that definition), so a whole buffer can be compared exactly: a slip in
// the evaluation order, an index mapping or a truncation shows as a
// differing point.
namespace reference {

// The sine series up to the ninth power, in nested form. std::sin would round differently, and the
// comparison with the shapes is exact, so the grouping of the operations must stay as it is.
float sinApprox(float u)
{
    return u * (1.0f + u * u * (-0.16666667f + u * u * (0.008333334f + u * u * (-0.0001984127f + u * u * 2.7557319e-6f))));
}
// Weight of a peak, from about 0 at its foot (m = 0) to about 1 at its centre (m = 1). It depends
// on the square of m: halfway, m = 0.5 gives 0.146.
float wP(float m) { return 0.5f + 0.5f * sinApprox(3.1415927f * m * m - 1.5707964f); }
// Weight of a shelf's transition, about 1 at t = 1 and about 0 at t = 0. At t = 0.5 the argument
// is 1.25 / 3 of half a turn, which gives 0.371.
float wS(float t) { return 0.5f + 0.5f * sinApprox((t * t + 2.0f * t) * 3.1415927f * 0.3333333f - 1.5707964f); }
// n itself is a valid result, since the values serve as loop ends and as "one past the last
// point".
int32_t clampN(int32_t v, int32_t n) { return std::min(std::max(v, 0), n); }
float hundredthSquared(float q)
{
    // Multiplied in double and narrowed to float before squaring. Doing it all in float could
    // change the last bit and break the exact comparison.
    const auto h = static_cast<float>(0.01 * static_cast<double>(q));
    return h * h;
}

// Lifts L per point (before sy); the caller turns them into y = -L sy.
std::vector<float> lifts(int32_t code, const Variant& v, int32_t n, float xc, float g, float q)
{
    std::vector<float> L(static_cast<size_t>(n), 0.0f);
    auto at = [&](int32_t i) -> float& { return L[static_cast<size_t>(i)]; };
    const bool scaled = v.kind == Variant::SCALED;
    const float nf = static_cast<float>(n);
    if (code == PEAK) {
        // Grows from 1 at Q 0 to 7 at Q 100; it divides the half-width and multiplies the step, so
        // the weight still falls from 1 to about 0 over the narrower peak.
        const float k = 1.0f + 0.06f * q;
        const int32_t c = clampN(static_cast<int32_t>(xc), n);
        const int32_t half = scaled ? static_cast<int32_t>(0.5f * nf / k) : static_cast<int32_t>(50.0f / k);
        const float step = scaled ? 0.02f * k / v.sx : 0.02f * k;
        float m = 1.0f;
        // The centre point belongs to this flank. m is lowered step by step instead of being
        // computed from i, because the rounding that builds up is part of the expected values.
        for (int32_t i = c; i < std::min(c + half, n); ++i, m -= step) {
            at(i) += g * wP(m);
        }
        const int32_t start = c - half;
        // When the flank begins left of the buffer, m skips the lost steps: centre 12 with
        // half-width 50 starts at -38, so point 0 gets m = 38 x 0.02 = 0.76 and the flank still
        // reaches 1 at the centre.
        m = start < 0 ? static_cast<float>(-start) * step : 0.0f;
        for (int32_t i = std::max(start, 0); i < c; ++i, m += step) {
            at(i) += g * wP(m);
        }
    } else if (code == LOW_SHELF || code == HIGH_SHELF) {
        // Shortens the shelf as Q rises: 1 at Q 0, 1/6 at Q 100.
        const float r = 1.0f / (1.0f + 5.0f * ((0.01f * q) * (0.01f * q)));
        int32_t s = 0;
        if (code == LOW_SHELF) {
            s = std::min(scaled ? static_cast<int32_t>(xc - 5.0f - 0.15f * nf * r)
                                : static_cast<int32_t>(xc - 5.0f - 15.0f * r),
                         n);
        } else {
            // The high shelf is measured from the right border. The fixed kinds count from 100 and
            // the scaled one from n, so centre 50 at Q 0 on 101 points gives 30 flat points in the
            // former and 31 in the latter.
            s = scaled ? n - std::max(static_cast<int32_t>(xc + 5.0f + 0.15f * nf * r), 0)
                       : std::min(100 - static_cast<int32_t>(15.0f * r + xc + 5.0f), n);
        }
        const int32_t start = std::max(s, 0);
        const int32_t len = scaled ? static_cast<int32_t>(0.8f * nf * r + 5.0f) : static_cast<int32_t>(80.0f * r + 5.0f);
        const int32_t end = std::min(start + len, n);
        // Lets both shelves share the loops below: j counts from the border with the flat part,
        // the left one for a low shelf and the right one for a high shelf.
        auto point = [&](int32_t j) -> float& { return at(code == LOW_SHELF ? j : n - 1 - j); };
        if (s > 0) {
            for (int32_t j = 0; j < start; ++j) {
                point(j) += g;
            }
        }
        float t = 1.0f;
        // t falls by 1 / len even if the border cuts the transition short, so the curve is cut off
        // and not squeezed into the remaining points.
        for (int32_t j = start; j < end; ++j, t -= 1.0f / static_cast<float>(len)) {
            point(j) += g * wS(t);
        }
    } else if (code == LOW_PASS || code == HIGH_PASS || code == BAND_PASS) {
        const int32_t w = scaled ? static_cast<int32_t>(0.3f * nf) : 30;
        // The points Q takes off each side of the edge. At Q 100 that is 26 for the passes and 24
        // for the band pass, which leaves 4 and 6 of the fixed 30.
        const int32_t wq = static_cast<int32_t>((code == BAND_PASS ? 0.24f : 0.26f) * q);
        int32_t ic = static_cast<int32_t>(xc);
        // The point a mirrored index j stands for; -1: not written.
        auto index = [&](int32_t j) { return j; };
        std::function<int32_t(int32_t)> mapped = index;
        bool skipZero = false;
        if (code == HIGH_PASS) {
            if (scaled) {
                // Subtracts before truncating, while the fixed kinds truncate the centre first and
                // count from 100. Centre 50 on 101 points gives 51 here and 50 there.
                ic = static_cast<int32_t>(nf - xc);
                mapped = [n](int32_t j) { return n - j; };
                skipZero = true;
            } else {
                ic = 100 - static_cast<int32_t>(xc);
                // The six-band kind mirrors around 101, so its index 0 falls on point 101, outside
                // the buffer, and is dropped by add().
                const int32_t top = v.kind == Variant::SIX_BAND ? 101 : 100;
                mapped = [top](int32_t j) { return top - j; };
            }
        }
        const int32_t A = clampN(ic - w + wq, n);
        const int32_t C = clampN(ic, n);
        const int32_t B = clampN(ic + w - wq, n);
        auto add = [&](int32_t j, float lift) {
            const int32_t i = mapped(j);
            if (i >= 0 && i < n) {
                at(i) += lift;
            }
        };
        if (code == BAND_PASS) {
            // The lift at the centre: 48 plus the gain at Q 0, 72 plus the gain at Q 100.
            const float Lc = g + 48.0f + 24.0f * hundredthSquared(q);
            float t = 0.0f;
            // A segment of fewer than two points is not drawn at all. The weight 3t^2 - 2t^3 rises
            // from 0 to 1 and is level at both ends; the falling segment uses its complement.
            for (int32_t i = A; C - A >= 2 && i < C; ++i, t += 1.0f / static_cast<float>(C - A)) {
                add(i, Lc * (3.0f * (t * t) - 2.0f * (t * t * t)));
            }
            t = 0.0f;
            for (int32_t i = C; B - C >= 2 && i < B; ++i, t += 1.0f / static_cast<float>(B - C)) {
                add(i, Lc * (1.0f - 3.0f * (t * t) + 2.0f * (t * t * t)));
            }
            return L;
        }
        const float Lp = g + 48.0f;
        const float Lc = Lp - 6.0f + 24.0f * hundredthSquared(q);
        // How far the cut-off lies below the pass band: 6 at Q 0 and -18 at Q 100, where the
        // cut-off stands above it.
        const float D = Lp - Lc;
        const bool pass = code == LOW_PASS ? std::min(ic - w + wq, n) > 0 : A > 0;
        for (int32_t j = 0; pass && j < A; ++j) {
            add(j, Lp);
        }
        float t = 0.0f;
        for (int32_t j = A; C - A >= 2 && j < C; ++j) {
            // The continue also passes over the step of t, so index 1 gets t = 0. The six-band
            // kind differs: its index 0 is dropped inside add() and t still advances.
            if (skipZero && j == 0) {
                continue;
            }
            // Runs from Lp at t = 0 to Lp - D = Lc at t = 1 and arrives with slope -Lp / 2, the
            // slope with which the next cubic leaves the cut-off.
            add(j, Lp + (Lp / 2.0f - 3.0f * D) * (t * t) + (2.0f * D - Lp / 2.0f) * (t * t * t));
            t += 1.0f / static_cast<float>(C - A);
        }
        t = 0.0f;
        for (int32_t j = C; B - C >= 2 && j < B; ++j) {
            if (skipZero && j == 0) {
                continue;
            }
            // Runs from Lc at t = 0 to 0 at t = 1, so the curve meets the untouched points beyond
            // B without a jump.
            add(j, Lc - (Lp / 2.0f) * t - (2.0f * Lc - Lp) * (t * t) + (Lc - Lp / 2.0f) * (t * t * t));
            t += 1.0f / static_cast<float>(B - C);
        }
    }
    return L;
}

} // namespace reference

TEST(EqBandShapes, EveryCodeAndVariantMatchesItsDefinitionPointForPoint)
{
    struct Case {
        Variant variant;
        float xc, g, q;
    };
    // Covers centres on both borders (0 and 101), near them and between two points, positive and
    // negative gains, and scales that differ in x and y. With sx = 1.5 the length is trunc(151.5)
    // = 151.
    const Case cases[] = {
        {kFour, 50, 10, 0},    {kFour, 0, -12, 37},   {kFour, 101, 24, 100}, {kSix, 50, 10, 0},
        {kSix, 12.5f, 7, 63},  {kSix, 93, -20, 100},  {kScaled, 50, 10, 0},  {kScaled, 3, -9, 81},
        {Variant{Variant::SCALED, 2, 2}, 100, 10, 25}, {Variant{Variant::SCALED, 1.5f, 0.75f}, 140, -16, 55},
        {Variant{Variant::SCALED, 2, 2}, 7, 24, 100},
    };
    // Walks the codes as a range, so it relies on their values being consecutive, with PEAK first
    // and HIGH_PASS last.
    for (int32_t code = PEAK; code <= HIGH_PASS; ++code) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "code " << code << " variant " << c.variant.kind << " sx "
                                            << c.variant.sx << " xc " << c.xc << " g " << c.g << " q " << c.q);
            const int32_t n = c.variant.kind == Variant::SCALED ? static_cast<int32_t>(101.0f * c.variant.sx) : 101;
            Buffer b(n);
            addBand(b.data(), n, code, c.xc, c.g, c.q, c.variant);
            const std::vector<float> L = reference::lifts(code, c.variant, n, c.xc, c.g, c.q);
            std::vector<float> expected(static_cast<size_t>(n));
            std::vector<float> actual(static_cast<size_t>(n));
            for (int32_t i = 0; i < n; ++i) {
                // sy is applied once to the finished lift, and the result is subtracted from the 0
                // the buffer starts with.
                expected[static_cast<size_t>(i)] = 0.0f - L[static_cast<size_t>(i)] * c.variant.sy;
                actual[static_cast<size_t>(i)] = b.y(i);
            }
            // Compares the floats without a tolerance and stops at the first difference, so the
            // message can name that point. The conditions in the message keep it from reading past
            // the end when everything matches.
            const auto differs = std::mismatch(actual.begin(), actual.end(), expected.begin());
            EXPECT_TRUE(differs.first == actual.end())
                << "first difference at point " << (differs.first - actual.begin()) << ": "
                << (differs.first != actual.end() ? *differs.first : 0.0f) << " against "
                << (differs.first != actual.end() ? *differs.second : 0.0f);
            EXPECT_TRUE(b.guardsKept());
        }
    }
}

} // namespace
