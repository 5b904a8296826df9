// Random polygons, polylines and shapes through every drawing path of the
// software context: huge, infinite, negative and NaN coordinates, run
// markers, up to 20000 points, odd scales, origins, clips, colours and
// buffer sizes. There is no expected image: the run must stay inside every
// array (the sanitizer builds check it) and leave valid premultiplied pixels.

#include "graphics/AM_Context.h"

#include "AM_RendererTestSupport.h"
#include "graphics/AM_PolylineGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

using namespace AM_RendererTest;

constexpr float NAN_F = std::numeric_limits<float>::quiet_NaN();
constexpr float INF_F = std::numeric_limits<float>::infinity();

// Source of all random choices in a round. One seed replays one sequence of draws, so a failing
// round can be repeated from its number. An added or removed draw shifts all that follow it in
// that round. The distributions and the evaluation order of function arguments are left open by
// the standard, so another toolchain may produce other input from the same seed.
class Chaos {
public:
    explicit Chaos(uint32_t seed) : random(seed) {}

    // Gives 0 to limit - 1; limit must be at least 1, or the distribution's range would be empty.
    int below(int limit) { return std::uniform_int_distribution<int>(0, limit - 1)(random); }
    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); }

    template <class T, size_t N>
    T pick(const T (&values)[N])
    {
        return values[below(static_cast<int>(N))];
    }

    // A coordinate near the buffer most of the time, anything sometimes.
    float coordinate(float extent)
    {
        // 34 of 40 draws take the default branch, which for an extent of 100 ranges from -50 to
        // 150.
        switch (below(40)) {
        case 0: return NAN_F;
        case 1: return below(2) ? INF_F : -INF_F;
        case 2: return below(2) ? 1.0e30f : -1.0e30f;
        case 3: return uniform(-1.0e7f, 1.0e7f);
        // The marker value in a single coordinate, usually without its partner, so it must not be
        // taken for granted that a marker value means a whole marker.
        case 4: return AM_RUN_MARKER;
        case 5: return 0.0f;
        default: return uniform(-0.3f * extent - 20.0f, 1.3f * extent + 20.0f);
        }
    }

    std::vector<Point> points(int count, float width, float height)
    {
        std::vector<Point> out;
        out.reserve(static_cast<size_t>(count));
        // Usually a mostly sane polygon with a few wild points; sometimes all wild.
        const bool wild = below(6) == 0;
        for (int i = 0; i < count; ++i) {
            // Tested first, so even an all-wild polygon contains whole markers, about one point in
            // 50.
            if (below(50) == 0) {
                out.push_back({AM_RUN_MARKER, AM_RUN_MARKER});
            } else if (wild || below(20) == 0) {
                out.push_back({coordinate(width), coordinate(height)});
            } else {
                out.push_back({uniform(-10.0f, width + 10.0f), uniform(-10.0f, height + 10.0f)});
            }
        }
        return out;
    }

    float anyFloat()
    {
        const float values[] = {0.0f, -1.0f, 0.5f, 1.0f, 2.0f, 7.3f, 1.0e30f, -1.0e30f, NAN_F, INF_F, 1.0e-30f};
        // Two draws in three are ordinary values; the third comes from the table of extremes.
        return below(3) ? uniform(-50.0f, 400.0f) : pick(values);
    }

private:
    std::mt19937 random;
};

struct Size {
    int width;
    int height;
};

// Walks the full stride, so pixels beyond the visible width are checked too where the stride is
// larger. The product is formed in 64 bits. A failing assertion leaves only this helper, and the
// calling round continues.
void expectValidPixels(AM_Context& context)
{
    for (int64_t i = 0; i < static_cast<int64_t>(context.getStride()) * context.getHeight(); ++i) {
        const PixelBGRA p = context.getPixels()[i];
        // Every path composes premultiplied pixels: no channel above alpha.
        ASSERT_TRUE(p.red <= p.alpha && p.green <= p.alpha && p.blue <= p.alpha) << show(p) << " at " << i;
    }
}

// A shader with deliberately unusable colours: green is NaN, blue is 3, and red passes 1 beyond x
// = 100 and turns negative left of 0. Alpha is kept, so the pixel check also covers what the
// context makes of such values.
class Tint : public PathShader {
public:
    void shade(Point position, AM_Colour& colour) override
    {
        colour.setRGBAf(position.x * 0.01f, NAN_F, 3.0f, colour.getAlpha());
    }
};

TEST(RendererFuzz, RandomInputStaysInsideEveryBuffer)
{
    const Size small[] = {{1, 1}, {7, 300}, {300, 7}, {64, 64}, {257, 259}};
    const Size large[] = {{5000, 3}, {3, 5000}};
    // Lives outside the loop because each round's context may be given its address, and it must
    // outlast them all.
    AM_Colour gradient(nullptr, "fuzz gradient", 0xff8000ffu);
    auto* stop = new AM_Colour(nullptr, "stop", 0x2040ff40u);
    stop->setIsElement(true);
    stop->setLocation(0.7f);
    gradient.addChild(stop);
    Tint tint;

    for (uint32_t round = 0; round < 400; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Chaos chaos(round * 7919u + 17u);
        // Large point counts on small buffers; the very wide and tall
        // buffers get short polygons (each of their lines is a full pass).
        const bool bigBuffer = chaos.below(8) == 0;
        const Size size = bigBuffer ? chaos.pick(large) : chaos.pick(small);
        // The last draw happens only if the first two conditions hold, so the buffer choice also
        // decides how the random sequence continues.
        const bool many = !bigBuffer && size.height <= 64 && chaos.below(25) == 0;
        // At least one point, so the polygon is never empty and its data pointer can be
        // dereferenced.
        const int count = many ? 20000 : 1 + chaos.below(bigBuffer ? 40 : 400);

        TestContext context;
        ASSERT_TRUE(context.setSize(size.width, size.height));
        // A valid premultiplied start, with all channels below alpha 200, so a violation found
        // later comes from the drawing.
        fillBuffer(context, px(10, 20, 30, 200));
        const float scales[] = {1.0f, 1.0f, 2.0f, 0.5f, 0.0f, -1.0f, 1.0e30f, NAN_F, 1.0e-30f};
        context.setScale(chaos.pick(scales));
        if (chaos.below(3) == 0) {
            context.setOrigin(chaos.anyFloat(), chaos.anyFloat());
        }
        if (chaos.below(3) == 0) {
            context.setClipRect({chaos.anyFloat(), chaos.anyFloat(), chaos.anyFloat(), chaos.anyFloat()});
        }
        context.setBlendMode(chaos.below(15));
        switch (chaos.below(4)) {
        case 0: context.setColour(&gradient); break;
        case 1: context.setColourRGBA(2.0f, -1.0f, NAN_F, chaos.anyFloat()); break;
        default: context.setColourRGBA(chaos.uniform(0, 1), chaos.uniform(0, 1), chaos.uniform(0, 1), chaos.uniform(0, 1));
        }

        const std::vector<Point> polygon = chaos.points(count, static_cast<float>(size.width),
                                                        static_cast<float>(size.height));
        const int32_t n = static_cast<int32_t>(polygon.size());
        // A copy that may be modified by nothing: the fillers read only.
        const std::vector<Point> before = polygon;
        switch (chaos.below(6)) {
        case 0: context.fillPolygon(polygon.data(), n, nullptr); break;
        case 1: context.fillPolygon(polygon.data(), n, &tint); break;
        case 2: context.fillPolygonByColumns(polygon.data(), n); break;
        case 3: context.fillPolygonTiled(polygon.data(), n); break;
        case 4:
            // The stroke is held to 4000 points in the rounds that have 20000; the fills above
            // take them all.
            context.strokePolyline(polygon.data(), std::min(n, many ? 4000 : n), chaos.below(2) == 0, chaos.anyFloat());
            break;
        default: {
            std::vector<Point> runs = polygon;
            // The minimum keeps resize from ever growing the vector, which would append default
            // points.
            runs.resize(std::min<size_t>(runs.size(), 2000));
            context.strokePolylineRuns(runs, chaos.anyFloat(), chaos.below(2) == 0);
            context.fillPolygonRuns(runs);
        }
        }
        // Compared as bytes because the points may contain NaN, which is unequal to itself and
        // would make an unchanged array look modified.
        ASSERT_EQ(std::memcmp(before.data(), polygon.data(), before.size() * sizeof(Point)), 0);

        const Point centre{chaos.anyFloat(), chaos.anyFloat()};
        context.fillCircle(centre, chaos.anyFloat());
        context.strokeCircle(centre, chaos.anyFloat(), chaos.anyFloat());
        context.fillRingSegment(centre, chaos.anyFloat(), chaos.anyFloat(), chaos.anyFloat(), chaos.anyFloat());
        context.strokeRect({chaos.anyFloat(), chaos.anyFloat(), chaos.anyFloat(), chaos.anyFloat()}, chaos.anyFloat());
        context.fillRect({chaos.anyFloat(), chaos.anyFloat(), chaos.anyFloat(), chaos.anyFloat()});
        context.drawLine(centre, {chaos.anyFloat(), chaos.anyFloat()}, chaos.anyFloat());
        if (count >= 4 && count < 400) {
            std::vector<BezierSegment> segments;
            // Takes four points per segment and drops the rest: a count of 10 gives segments from
            // 0 to 3 and 4 to 7. Neighbours share no end point, so most paths fall into separate
            // runs.
            for (int i = 0; i + 3 < count; i += 4) {
                segments.push_back({polygon[static_cast<size_t>(i)], polygon[static_cast<size_t>(i + 1)],
                                    polygon[static_cast<size_t>(i + 2)], polygon[static_cast<size_t>(i + 3)]});
            }
            context.strokeBezierPath(segments, chaos.anyFloat(), chaos.below(2) == 0);
            context.fillBezierPath(segments);
        }
        // The premultiplied rule is asserted only for modes up to AM_BLEND_NORMAL; in the others a
        // round checks just that drawing stays within its arrays.
        if (context.getBlendMode() <= AM_BLEND_NORMAL) {
            expectValidPixels(context);
        }

        // The free geometry functions on the same points.
        if (n >= 2) {
            std::vector<Point> outline(static_cast<size_t>(2 * n + 6));
            // Half of the rounds offer one place too few. For n = 5 the outline needs 16 points:
            // 16 must come back as 16, and 15 as 0.
            int32_t outCount = static_cast<int32_t>(outline.size()) - chaos.below(2);
            offsetPolyline(polygon.data(), n, outline.data(), outCount, chaos.anyFloat());
            ASSERT_TRUE(outCount == 0 || outCount == 2 * n + 6);
            // Thinning writes in place, so it gets its own copy. Whatever the limits are, NaN
            // included, at least one point has to remain.
            std::vector<Point> thinned = polygon;
            const int32_t kept = simplifyPolyline(thinned.data(), n, chaos.anyFloat(), chaos.anyFloat());
            ASSERT_GE(kept, 1);
            ASSERT_LE(kept, n);
        }
    }
}

} // namespace
