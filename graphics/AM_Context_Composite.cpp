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

} // namespace

void AM_Context::compositeInto(AM_Context& target, const Rect& destination, int32_t mode)
{
    AM_ASSERT_DRAWING_THREAD();
    if (mode == 0) {
        mode = target.getBlendMode();
    }
    PixelBGRA* targetPixels = target.getPixels();
    const SourceView src{getPixels(), getBufferWidth(), getBufferHeight(), getBufferStride()};
    const int32_t targetWidth = target.getBufferWidth();
    const int32_t targetHeight = target.getBufferHeight();
    const int32_t targetStride = target.getBufferStride();
    if (!src.pixels || !targetPixels || src.width <= 0 || src.height <= 0 || targetWidth <= 0 || targetHeight <= 0) {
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
    // Offset 0 of the destination is the target pixel at the integer part of p.
    const int32_t originPixelX = AM_deviceToInt(px);
    const int32_t originPixelY = AM_deviceToInt(py);

    // Target positions outside the target are skipped, so the loops only
    // visit the part of the extent that lies on the target buffer.
    const int32_t x0 = std::max(startX, 0);
    const int32_t x1 = std::min(endX, targetWidth);
    const int32_t y0 = std::max(startY, 0);
    const int32_t y1 = std::min(endY, targetHeight);
    if (x0 >= x1 || y0 >= y1) {
        return;
    }
    auto targetRow = [&](int32_t y) { return targetPixels + static_cast<int64_t>(y) * targetStride; };

    const float stepX = static_cast<float>(src.width) / zw;
    const float stepY = static_cast<float>(src.height) / zh;
    const bool sameSize = std::fabs(zw - static_cast<float>(src.width)) <= 0.2f &&
                          std::fabs(zh - static_cast<float>(src.height)) <= 0.2f;

    if (sameSize && std::fabs(stepX - 1.0f) < 0.01f && std::fabs(stepY - 1.0f) < 0.01f && mode == AM_BLEND_NORMAL) {
        // Straight copy with source-over. Both o + j (target) and j (source)
        // are bounds-checked: the region is where both buffers have pixels.
        const int32_t cx0 = std::max(x0, originPixelX);
        const int32_t cx1 = std::min(x1, static_cast<int32_t>(std::min<int64_t>(
                                             static_cast<int64_t>(originPixelX) + src.width, targetWidth)));
        const int32_t cy0 = std::max(y0, originPixelY);
        const int32_t cy1 = std::min(y1, static_cast<int32_t>(std::min<int64_t>(
                                             static_cast<int64_t>(originPixelY) + src.height, targetHeight)));
        for (int32_t y = cy0; y < cy1; ++y) {
            PixelBGRA* out = targetRow(y);
            const PixelBGRA* in = src.pixels + static_cast<int64_t>(y - originPixelY) * src.stride;
            for (int32_t x = cx0; x < cx1; ++x) {
                blendNormal(out[x], in[x - originPixelX]);
            }
        }
        return;
    }

    if (sameSize) {
        // Nearest neighbour at the source's own size, in any blend mode.
        for (int32_t y = y0; y < y1; ++y) {
            PixelBGRA* out = targetRow(y);
            const float offsetY = static_cast<float>(y - originPixelY);
            const int32_t sy = sampleIndex(offsetY * stepY + 0.5f, src.height);
            for (int32_t x = x0; x < x1; ++x) {
                const float offsetX = static_cast<float>(x - originPixelX);
                const int32_t sx = sampleIndex(offsetX * stepX + 0.5f, src.width);
                blendPixel(out[x], src.at(sx, sy), mode);
            }
        }
        return;
    }

    // Bilinear sampling into a destination of another size.
    for (int32_t y = y0; y < y1; ++y) {
        PixelBGRA* out = targetRow(y);
        const Tap ty = bilinearTap(static_cast<float>(y - originPixelY) * stepY, src.height);
        const int32_t fy = ty.fraction;
        for (int32_t x = x0; x < x1; ++x) {
            const Tap tx = bilinearTap(static_cast<float>(x - originPixelX) * stepX, src.width);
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
