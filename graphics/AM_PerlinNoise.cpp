/*
 * Replaces a target's colours with fractal gradient noise. applyTexture scales each pixel
 * position, has fractalValue sum octaves of perlinNoise2, stretches the results over the range
 * found in the buffer, and writes grey or gradient colours weighted by the pixel's alpha.
 * perlinNoise2 reads lattice tables that are built once and then shared. The order and number of
 * draws in buildTables decide the pattern, so changing either changes every texture.
 */
#include "graphics/AM_PerlinNoise.h"

#include "graphics/AM_DrawingThread.h"
#include "graphics/AM_PixelKernels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

using AM_PixelKernels::saturateByte;

namespace {

// ((r mod 512) - 256) / 256: a lattice value in -1..255/256.
double latticeValue(long (*draw)())
{
    return static_cast<double>(draw() % 512 - 256) / 256.0;
}

// Divides a vector by its length; a zero vector (both draws at 0) stays zero.
template <size_t N>
void normalise(double (&v)[N])
{
    double sum = 0.0;
    for (double c : v) {
        sum += c * c;
    }
    const double size = std::sqrt(sum);
    if (size > 0.0) {
        for (double& c : v) {
            c /= size;
        }
    }
}

// Lattice cell and the offsets into it along one axis. Huge coordinates
// (octaves multiply them up) are held where an int64 still holds them.
struct Axis {
    int32_t b0;
    int32_t b1;
    double r0;
    double r1;
};

// Adding 4096, a multiple of 256, leaves the cell unchanged and makes truncation act as floor for
// coordinates down to -4096. For 2.25, t is 4098.25, the cell is 4098 & 255 = 2, r0 is 0.25 and r1
// is -0.75. The lattice repeats every 256 units.
Axis axisOf(double coordinate)
{
    const double t = std::clamp(coordinate + 4096.0, -4.0e15, 4.0e15);
    // NaN passes through the clamp, and converting it to an integer is undefined, so it is
    // replaced by 0 here and in r0.
    const double whole = std::isnan(t) ? 0.0 : std::trunc(t);
    const int32_t cell = static_cast<int32_t>(static_cast<int64_t>(whole) & 255);
    const double r0 = std::isnan(t) ? 0.0 : t - whole;
    return {cell, (cell + 1) & 255, r0, r0 - 1.0};
}

inline double sCurve(double t)
{
    return t * t * (3.0 - 2.0 * t);
}

} // namespace

namespace AM_PerlinNoise {

Tables buildTables(long (*draw)())
{
    Tables t{};
    for (int32_t i = 0; i < 256; ++i) {
        t.perm[i] = i;
        t.grad1[i] = latticeValue(draw);
        for (double& c : t.grad2[i]) {
            c = latticeValue(draw);
        }
        normalise(t.grad2[i]);
        for (double& c : t.grad3[i]) {
            c = latticeValue(draw);
        }
        normalise(t.grad3[i]);
    }
    // Swapping keeps perm a permutation of 0..255, so each entry stays a valid index. j is drawn
    // from the whole table and not from 0..i; narrowing it would give another pattern.
    for (int32_t i = 255; i > 0; --i) {
        const auto j = static_cast<int32_t>(draw() % 256);
        std::swap(t.perm[i], t.perm[j]);
    }
    // The copies let perlinNoise2 index with the sum of two values up to 255, at most 510, without
    // masking. The steps for 256 and 257 read entries that the first two steps wrote, so the loop
    // must count upwards.
    for (int32_t i = 0; i < 258; ++i) {
        t.perm[256 + i] = t.perm[i];
        t.grad1[256 + i] = t.grad1[i];
        t.grad2[256 + i][0] = t.grad2[i][0];
        t.grad2[256 + i][1] = t.grad2[i][1];
        for (int c = 0; c < 3; ++c) {
            t.grad3[256 + i][c] = t.grad3[i][c];
        }
    }
    return t;
}

const Tables& tables()
{
    static const Tables shared = buildTables(&random);
    return shared;
}

double perlinNoise2(double x, double y)
{
    const Tables& t = tables();
    const Axis ax = axisOf(x);
    const Axis ay = axisOf(y);
    // Hashes the cell's four corners: the column goes through perm, the row is added, and the sum
    // goes through perm again. Each corner's gradient is then multiplied with the offset from that
    // corner, blended along x into a and b, and those along y.
    const int32_t i = t.perm[ax.b0];
    const int32_t j = t.perm[ax.b1];
    const int32_t b00 = t.perm[i + ay.b0];
    const int32_t b10 = t.perm[j + ay.b0];
    const int32_t b01 = t.perm[i + ay.b1];
    const int32_t b11 = t.perm[j + ay.b1];
    const double sx = sCurve(ax.r0);
    const double sy = sCurve(ay.r0);
    auto dot = [&](int32_t index, double rx, double ry) { return rx * t.grad2[index][0] + ry * t.grad2[index][1]; };
    double u = dot(b00, ax.r0, ay.r0);
    double v = dot(b10, ax.r1, ay.r0);
    const double a = u + sx * (v - u);
    u = dot(b01, ax.r0, ay.r1);
    v = dot(b11, ax.r1, ay.r1);
    const double b = u + sx * (v - u);
    return a + sy * (b - a);
}

// With the default factors of 2, the octaves sample at x, 2x, 4x and so on with weights 1, 1/2,
// 1/4, so later layers add finer and weaker detail.
double fractalValue(const AM_PerlinSettings& settings, double x, double y)
{
    double sum = 0.0;
    double scale = 1.0;
    for (int32_t octave = 0; octave < settings.octaves; ++octave) {
        sum += perlinNoise2(x, y) / scale;
        scale *= settings.alpha;
        x *= settings.beta;
        y *= settings.beta;
    }
    return sum;
}

void applyTexture(AM_Context& target, const AM_PerlinSettings& settings, const AM_Colour* gradient)
{
    AM_ASSERT_DRAWING_THREAD();
    PixelBGRA* pixels = target.getPixels();
    const int32_t w = target.getBufferWidth();
    const int32_t h = target.getBufferHeight();
    const int64_t stride = target.getBufferStride();
    if (!pixels || w <= 0 || h <= 0 || stride < w) {
        return;
    }
    const AM_PixelAccess access(target);
    // One factor serves both axes, so the noise is not stretched on an oblong target: at zoom 1, a
    // 200 x 100 buffer covers 0..0.995 across and 0..0.495 down.
    const float inverse = 1.0f / static_cast<float>(std::max(w, h));
    auto valueAt = [&](int32_t x, int32_t y) {
        return fractalValue(settings, static_cast<double>(x) * inverse * settings.zoomX,
                            static_cast<double>(y) * inverse * settings.zoomY);
    };
    // Range pass; the range starts at minimum 1, maximum 0. The values are
    // kept for the output pass instead of being worked out a second time.
    std::vector<double> values(static_cast<size_t>(w) * static_cast<size_t>(h));
    double minimum = 1.0;
    double maximum = 0.0;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const double v = valueAt(x, y);
            values[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = v;
            minimum = std::min(minimum, v);
            maximum = std::max(maximum, v);
        }
    }
    // An empty range (every value equal) gives 0 * inf = NaN, counted as 0.
    const double spread = 1.0 / (maximum - minimum);
    for (int32_t y = 0; y < h; ++y) {
        PixelBGRA* row = pixels + y * stride;
        for (int32_t x = 0; x < w; ++x) {
            // With minimum -0.5 and maximum 0.75 the spread is 0.8, and a value of 0.125 becomes
            // 0.625 * 0.8 = 0.5.
            double n = (values[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] - minimum) *
                       spread;
            n = std::isnan(n) ? 0.0 : std::clamp(n, 0.0, 1.0);
            PixelBGRA& p = row[x];
            const uint32_t a = p.alpha;
            if (!gradient) {
                // Multiplying by the alpha keeps the pixel premultiplied: alpha 128 at n = 0.5
                // gives grey 64.
                const uint8_t g = saturateByte(static_cast<float>(a * n));
                p = PixelBGRA{g, g, g, p.alpha};
                continue;
            }
            // Gradient channels are not clamped by their setters: the bytes
            // saturate instead of wrapping.
            const AM_Colour::Rgba colour = AM_Colour::sampleGradient(gradient, static_cast<float>(n));
            const uint32_t a8 = saturateByte(colour.alpha * 255.0f);
            // Premultiplies the channel by the gradient's alpha, then weights it by the pixel's
            // old alpha. Red 1 at gradient alpha 0.5 gives a8 = 127 and q = 127; on a pixel of
            // alpha 128 that becomes (127 * 128 + 127) >> 8 = 63. The alpha takes the same second
            // step, so channels up to 1 stay at or below it.
            auto channel = [&](float c) {
                const uint32_t q = saturateByte(c * static_cast<float>(a8));
                return static_cast<uint8_t>((q * a + 127) >> 8);
            };
            p.red = channel(colour.red);
            p.green = channel(colour.green);
            p.blue = channel(colour.blue);
            p.alpha = static_cast<uint8_t>((a8 * a + 127) >> 8);
        }
    }
}

} // namespace AM_PerlinNoise
