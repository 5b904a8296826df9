#include "graphics/AM_ImageFilters.h"

#include "graphics/AM_DrawingThread.h"
#include "graphics/AM_PixelKernels.h"

#include <cmath>

namespace {

struct Vec3f {
    float x;
    float y;
    float z;
};

inline Vec3f minus(const Vec3f& a, const Vec3f& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

inline Vec3f cross(const Vec3f& a, const Vec3f& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline float length(const Vec3f& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// The eight triangles of the 3 x 3 neighbourhood, as sample indices.
constexpr int BUMP_TRIANGLES[8][3] = {{0, 3, 4}, {0, 4, 1}, {1, 4, 5}, {1, 5, 2},
                                      {3, 6, 7}, {3, 7, 4}, {4, 7, 8}, {4, 8, 5}};

constexpr float LIGHT_XY = -0.70710677f;

// Strongest smear of a blur layer. Each pass starts from 0 on every line and
// truncates, so a coefficient near 0 fades the picture away rather than
// blurring it (1 - 1 = 0 erased everything; at 0.99 a 32-pixel square keeps
// alpha 1 at most); at coefficient 0.1 the square keeps every pixel visible.
constexpr float BLUR_LAYER_MAX_AMOUNT = 0.9f;

// Coverage byte of a light strength: floor(min(1, v) * 255), 0 for v <= 0
// or NaN (a negative strength lays nothing over the pixel).
inline uint32_t coverage(float v)
{
    if (!(v > 0.0f)) {
        return 0;
    }
    if (v >= 1.0f) {
        return 255;
    }
    return static_cast<uint32_t>(v * 255.0f);
}

} // namespace

namespace AM_ImageFilters {

void applyStandardFilter(AM_Context& target, const AM_StandardFilterSettings& settings, float noiseSeed,
                         const OverlayFill& overlayFill)
{
    AM_ASSERT_DRAWING_THREAD();
    if (!target.getPixels()) {
        return;
    }
    const AM_StandardFilterSettings& s = settings;
    if (s.brightness != 0.0f || s.contrast != 0.0f) {
        target.adjustBrightnessContrast(s.brightness, s.contrast);
    }
    if (s.gamma != 1.0f) {
        target.applyGamma(s.gamma);
    }
    if (s.gauss > 1.0f) {
        target.gaussianBlur(s.gauss);
    }
    if (s.noise > 0.0f) {
        target.addSeededNoise(s.noise, noiseSeed);
    }
    if (s.hue != 0.0f || s.saturation != 0.0f || s.value != 0.0f) {
        target.adjustHSV(s.hue * 360.0f, s.saturation, s.value);
    }
    if (overlayFill) {
        const int32_t previousMode = target.getBlendMode();
        target.setBlendMode(s.colourBlendMode);
        overlayFill(target);
        target.setBlendMode(previousMode);
    }
    if (s.alpha < 1.0f) {
        target.fade(s.alpha);
    }
}

float standardNoiseSeed(const Rect& ownBounds)
{
    return ownBounds.y * 1000.0f + ownBounds.x;
}

std::array<Point, 4> rectanglePolygon(const Rect& rect)
{
    return {Point{rect.x, rect.y}, Point{rect.x + rect.width, rect.y},
            Point{rect.x + rect.width, rect.y + rect.height}, Point{rect.x, rect.y + rect.height}};
}

float bumpLightDot(const std::array<float, 9>& heights)
{
    Vec3f samples[9];
    for (int k = 0; k < 9; ++k) {
        samples[k] = {static_cast<float>(k % 3 - 1), static_cast<float>(k / 3 - 1), heights[static_cast<size_t>(k)]};
    }
    Vec3f sum{0.0f, 0.0f, 0.0f};
    for (const auto& triangle : BUMP_TRIANGLES) {
        const Vec3f& a = samples[triangle[0]];
        const Vec3f& b = samples[triangle[1]];
        const Vec3f& c = samples[triangle[2]];
        const Vec3f m = cross(minus(b, c), minus(a, b));
        // The grid spacing gives every triangle a z of 1, so |m| >= 1; the
        // guard only keeps a degenerate input (NaN heights) from dividing by 0.
        const float size = length(m);
        if (size > 0.0f) {
            sum = {sum.x + m.x / size, sum.y + m.y / size, sum.z + m.z / size};
        }
    }
    const float size = length(sum);
    if (!(size > 0.0f)) {
        return 0.0f;
    }
    return LIGHT_XY * (sum.x / size) + LIGHT_XY * (sum.y / size);
}

void applyBump(AM_Context& target, float highLight, float shade)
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
    auto heightAt = [&](int32_t x, int32_t y) {
        if (x < 0 || y < 0 || x >= w || y >= h) {
            return 0.0f;
        }
        return static_cast<float>(pixels[y * stride + x].alpha) / 255.0f;
    };
    for (int32_t y = 0; y < h; ++y) {
        const bool innerRow = y > 0 && y < h - 1;
        for (int32_t x = 0; x < w; ++x) {
            std::array<float, 9> heights;
            if (innerRow && x > 0 && x < w - 1) {
                // Away from the border no read needs a bounds check.
                const PixelBGRA* centre = pixels + y * stride + x;
                for (int k = 0; k < 9; ++k) {
                    heights[static_cast<size_t>(k)] =
                        static_cast<float>(centre[(k / 3 - 1) * stride + (k % 3 - 1)].alpha) / 255.0f;
                }
            } else {
                for (int k = 0; k < 9; ++k) {
                    heights[static_cast<size_t>(k)] = heightAt(x + k % 3 - 1, y + k / 3 - 1);
                }
            }
            const float d = bumpLightDot(heights);
            PixelBGRA& p = pixels[y * stride + x];
            const uint32_t k = d < 0.0f ? coverage(-d * shade) : coverage(d * highLight);
            // Lit slopes get white over the colour, the others black.
            const uint32_t colourBase = d < 0.0f ? 0 : k;
            const uint32_t inverse = 255 - k;
            p.blue = static_cast<uint8_t>(colourBase + ((p.blue * inverse + 127) >> 8));
            p.green = static_cast<uint8_t>(colourBase + ((p.green * inverse + 127) >> 8));
            p.red = static_cast<uint8_t>(colourBase + ((p.red * inverse + 127) >> 8));
            p.alpha = static_cast<uint8_t>(k + ((p.alpha * inverse + 127) >> 8));
        }
    }
}

float blurLayerAmount(float blur)
{
    const float amount = blur * 0.01f;
    if (!(amount > 0.0f)) {
        return 0.0f;
    }
    return amount < BLUR_LAYER_MAX_AMOUNT ? amount : BLUR_LAYER_MAX_AMOUNT;
}

void drawBlurLayer(AM_Context& ctx, float blur)
{
    const float b = blurLayerAmount(blur);
    ctx.smear(b, b, b, b);
}

void drawHsvLayer(AM_Context& ctx, float hueDegrees, float saturationPercent, float valuePercent)
{
    ctx.adjustHSV(hueDegrees, saturationPercent * 0.01f, valuePercent * 0.01f);
}

} // namespace AM_ImageFilters
