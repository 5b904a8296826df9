// Context-to-context compositing: straight source-over copy, nearest-neighbour
// and bilinear resampling into a destination rectangle of the target.

#include "graphics/AM_Context.h"

#include "graphics/AM_DrawingThread.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr PixelBGRA TRANSPARENT{};

struct SourceView {
    const PixelBGRA* pixels;
    int32_t width;
    int32_t height;
    int32_t stride;

    PixelBGRA at(int32_t x, int32_t y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height) {
            return TRANSPARENT;
        }
        return pixels[static_cast<int64_t>(y) * stride + x];
    }
};

// Integer part of a sampling position, or -1 when it lies outside 0..limit-1
// (also for NaN and infinities, which must not reach an int conversion).
inline int32_t sampleIndex(float position, int32_t limit)
{
    if (!(position > -1.0f) || !(position < static_cast<float>(limit))) {
        return -1;
    }
    return static_cast<int32_t>(position);
}

// Bilinear tap: left (or top) index and the 0..254 fraction towards the next one.
struct Tap {
    int32_t index;
    int32_t fraction;
};

inline Tap bilinearTap(float position, int32_t limit)
{
    // No half-pixel shift: the sample of offset n sits at n * step.
    if (!(position >= 0.0f) || !(position < static_cast<float>(limit))) {
        return {-2, 0};
    }
    const int32_t index = static_cast<int32_t>(position);
    return {index, static_cast<int32_t>((position - static_cast<float>(index)) * 255.0f)};
}

inline uint8_t weighted(uint8_t c00, uint8_t c10, uint8_t c01, uint8_t c11, int32_t w00, int32_t w10, int32_t w01,
                        int32_t w11)
{
    const int32_t sum = ((c00 * w00 + 127) >> 8) + ((c10 * w10 + 127) >> 8) + ((c01 * w01 + 127) >> 8) +
                        ((c11 * w11 + 127) >> 8);
    return static_cast<uint8_t>(sum);
}

// The target's pixels a composite writes.
struct TargetView {
    PixelBGRA* pixels;
    int32_t width;
    int32_t height;
    int32_t stride;

    PixelBGRA* row(int32_t y) const { return pixels + static_cast<int64_t>(y) * stride; }
};

// Where a composite draws: the target pixels x0..x1 by y0..y1 (all on the
// target), and the target pixel of the destination's offset 0.
struct CompositeArea {
    int32_t x0;
    int32_t x1;
    int32_t y0;
    int32_t y1;
    int32_t originPixelX;
    int32_t originPixelY;
};

// Straight copy with source-over. Both o + j (target) and j (source) are
// bounds-checked: the region is where both buffers have pixels.
void copyOver(const TargetView& target, const SourceView& src, const CompositeArea& a)
{
    const int32_t cx0 = std::max(a.x0, a.originPixelX);
    const int32_t cx1 = std::min(
        a.x1, static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(a.originPixelX) + src.width, target.width)));
    const int32_t cy0 = std::max(a.y0, a.originPixelY);
    const int32_t cy1 = std::min(a.y1, static_cast<int32_t>(std::min<int64_t>(
                                           static_cast<int64_t>(a.originPixelY) + src.height, target.height)));
    for (int32_t y = cy0; y < cy1; ++y) {
        PixelBGRA* out = target.row(y);
        const PixelBGRA* in = src.pixels + static_cast<int64_t>(y - a.originPixelY) * src.stride;
        for (int32_t x = cx0; x < cx1; ++x) {
            blendNormal(out[x], in[x - a.originPixelX]);
        }
    }
}

// Nearest neighbour at the source's own size, in any blend mode.
void compositeNearest(const TargetView& target, const SourceView& src, const CompositeArea& a, float stepX,
                      float stepY, int32_t mode)
{
    for (int32_t y = a.y0; y < a.y1; ++y) {
        PixelBGRA* out = target.row(y);
        const float offsetY = static_cast<float>(y - a.originPixelY);
        const int32_t sy = sampleIndex(offsetY * stepY + 0.5f, src.height);
        for (int32_t x = a.x0; x < a.x1; ++x) {
            const float offsetX = static_cast<float>(x - a.originPixelX);
            const int32_t sx = sampleIndex(offsetX * stepX + 0.5f, src.width);
            blendPixel(out[x], src.at(sx, sy), mode);
        }
    }
}

// Bilinear sampling into a destination of another size.
void compositeBilinear(const TargetView& target, const SourceView& src, const CompositeArea& a, float stepX,
                       float stepY, int32_t mode)
{
    for (int32_t y = a.y0; y < a.y1; ++y) {
        PixelBGRA* out = target.row(y);
        const Tap ty = bilinearTap(static_cast<float>(y - a.originPixelY) * stepY, src.height);
        const int32_t fy = ty.fraction;
        for (int32_t x = a.x0; x < a.x1; ++x) {
            const Tap tx = bilinearTap(static_cast<float>(x - a.originPixelX) * stepX, src.width);
            const int32_t fx = tx.fraction;
            const int32_t w00 = ((255 - fx) * (255 - fy)) >> 8;
            const int32_t w10 = (fx * (255 - fy)) >> 8;
            const int32_t w01 = ((255 - fx) * fy) >> 8;
            const int32_t w11 = (fx * fy) >> 8;
            const PixelBGRA p00 = src.at(tx.index, ty.index);
            const PixelBGRA p10 = src.at(tx.index + 1, ty.index);
            const PixelBGRA p01 = src.at(tx.index, ty.index + 1);
            const PixelBGRA p11 = src.at(tx.index + 1, ty.index + 1);
            PixelBGRA sample;
            sample.blue = weighted(p00.blue, p10.blue, p01.blue, p11.blue, w00, w10, w01, w11);
            sample.green = weighted(p00.green, p10.green, p01.green, p11.green, w00, w10, w01, w11);
            sample.red = weighted(p00.red, p10.red, p01.red, p11.red, w00, w10, w01, w11);
            sample.alpha = weighted(p00.alpha, p10.alpha, p01.alpha, p11.alpha, w00, w10, w01, w11);
            blendPixel(out[x], sample, mode);
        }
    }
}

} // namespace

void AM_Context::compositeInto(AM_Context& target, const Rect& destination, int32_t mode)
{
    AM_ASSERT_DRAWING_THREAD();
    if (mode == 0) {
        mode = target.getBlendMode();
    }
    const TargetView view{target.getPixels(), target.getBufferWidth(), target.getBufferHeight(),
                          target.getBufferStride()};
    const SourceView src{getPixels(), getBufferWidth(), getBufferHeight(), getBufferStride()};
    if (!src.pixels || !view.pixels || src.width <= 0 || src.height <= 0 || view.width <= 0 || view.height <= 0) {
        return;
    }
    // The target's pixels are written directly: its back end must know.
    const AM_PixelAccess access(target);

    // Destination and clip edges in the target's device pixels. A NaN or
    // infinite value has no place on the surface: nothing is drawn. Finite
    // edges are clamped to +-2^24 before any conversion to an integer; the
    // far edges are summed before clamping, so a huge rectangle still covers.
    const float targetScale = target.getScale();
    // The clip as kept: unscaled units from the target's corner.
    const Rect targetClip = target.clip;
    const float px = target.originX + destination.x;
    const float py = target.originY + destination.y;
    const float zw = destination.width;
    const float zh = destination.height;
    const float edges[] = {px,
                           py,
                           px + zw,
                           py + zh,
                           targetClip.x * targetScale,
                           targetClip.y * targetScale,
                           (targetClip.x + targetClip.width) * targetScale,
                           (targetClip.y + targetClip.height) * targetScale,
                           zw,
                           zh};
    for (float v : edges) {
        if (!std::isfinite(v)) {
            return;
        }
    }
    const int32_t startX = AM_deviceFloor(std::max(AM_clampDevice(edges[4]), AM_clampDevice(px)));
    const int32_t startY = AM_deviceFloor(std::max(AM_clampDevice(edges[5]), AM_clampDevice(py)));
    const int32_t endX = AM_deviceCeil(std::min(AM_clampDevice(edges[6]), AM_clampDevice(edges[2])));
    const int32_t endY = AM_deviceCeil(std::min(AM_clampDevice(edges[7]), AM_clampDevice(edges[3])));
    if (endX - startX <= 0 || endY - startY <= 0) {
        return;
    }
    // Target positions outside the target are skipped, so the loops only
    // visit the part of the extent that lies on the target buffer. Offset 0
    // of the destination is the target pixel at the integer part of p.
    const CompositeArea area{.x0 = std::max(startX, 0),
                             .x1 = std::min(endX, view.width),
                             .y0 = std::max(startY, 0),
                             .y1 = std::min(endY, view.height),
                             .originPixelX = AM_deviceToInt(px),
                             .originPixelY = AM_deviceToInt(py)};
    if (area.x0 >= area.x1 || area.y0 >= area.y1) {
        return;
    }
    const float stepX = static_cast<float>(src.width) / zw;
    const float stepY = static_cast<float>(src.height) / zh;
    const bool sameSize = std::fabs(zw - static_cast<float>(src.width)) <= 0.2f &&
                          std::fabs(zh - static_cast<float>(src.height)) <= 0.2f;
    if (sameSize && std::fabs(stepX - 1.0f) < 0.01f && std::fabs(stepY - 1.0f) < 0.01f && mode == AM_BLEND_NORMAL) {
        copyOver(view, src, area);
    } else if (sameSize) {
        compositeNearest(view, src, area, stepX, stepY, mode);
    } else {
        compositeBilinear(view, src, area, stepX, stepY, mode);
    }
}
