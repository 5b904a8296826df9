#include "graphics/AM_ShadowFilter.h"

#include "graphics/AM_DrawingThread.h"
#include "graphics/AM_PixelKernels.h"

#include "ObjectLibrary/AM_TrackedAlloc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

using AM_PixelKernels::saturateByte;
using AM_PixelKernels::saturateInt32;

namespace {

constexpr float PI_F = 3.1415927f;

// Smear rule of the edge map along one line of mask bytes: zero stays zero
// (and restarts the trail), rises follow at rate k, falls at softness * k;
// the untruncated value carries on.
struct EdgeSmear {
    float rise;
    float fall;

    float step(float previous, uint8_t& byte) const
    {
        if (byte == 0) {
            return 0.0f;
        }
        const float v = byte;
        const float out = previous + (v >= previous ? rise : fall) * (v - previous);
        byte = saturateByte(out);
        return out;
    }
};

// Strength byte S of the highlight and shade passes: only the integer part
// of the property counts.
uint32_t strengthOf(float property)
{
    const int32_t whole = saturateInt32(std::floor(static_cast<double>(property)));
    return (static_cast<uint32_t>(whole) * 255u) & 0xffffu;
}

// Coverage K at a position whose edge-map byte m is below 255.
inline uint32_t edgeCoverage(uint32_t m, uint32_t a, uint32_t strength)
{
    const uint32_t v = (((255 - m) * a) >> 8) * strength;
    return v > 65535 ? 255 : v >> 8;
}

// Calls change(pixel, index) for every pixel of target whose entry in skip
// is below 255; index is the pixel's place in the masks (rows of maskWidth).
template <class Change>
void forEachUnskippedPixel(AM_Context& target, const uint8_t* skip, int32_t maskWidth, Change change)
{
    PixelBGRA* pixels = target.getPixels();
    const int32_t w = target.getWidth();
    const int32_t h = target.getHeight();
    const int64_t stride = target.getStride();
    for (int32_t y = 0; y < h; ++y) {
        const int64_t maskOffset = static_cast<int64_t>(y) * maskWidth;
        PixelBGRA* row = pixels + y * stride;
        for (int32_t x = 0; x < w; ++x) {
            if (skip[maskOffset + x] != 255) {
                change(row[x], maskOffset + x);
            }
        }
    }
}

} // namespace

AM_ShadowFilter::~AM_ShadowFilter()
{
    freeMasks();
}

void AM_ShadowFilter::freeMasks()
{
    trackedFree(skipMask);
    trackedFree(workMask);
    skipMask = nullptr;
    workMask = nullptr;
    maskWidth = 0;
    maskHeight = 0;
}

bool AM_ShadowFilter::ensureMasks(int32_t newWidth, int32_t newHeight)
{
    if (workMask && skipMask && maskWidth == newWidth && maskHeight == newHeight) {
        return true;
    }
    freeMasks();
    const uint64_t bytes = static_cast<uint64_t>(newWidth) * static_cast<uint64_t>(newHeight);
    try {
        skipMask = static_cast<uint8_t*>(AM_TRACKED_ALLOC(bytes));
        workMask = static_cast<uint8_t*>(AM_TRACKED_ALLOC(bytes));
    } catch (const std::bad_alloc&) {
        freeMasks();
        return false;
    }
    // Zeroed: a zero skip mask lets every position take part in the drop
    // shadow; the work mask is rewritten before each use anyway.
    std::memset(skipMask, 0, bytes);
    std::memset(workMask, 0, bytes);
    maskWidth = newWidth;
    maskHeight = newHeight;
    return true;
}

void AM_ShadowFilter::copyAlpha(const AM_Context& target, int32_t offsetX, int32_t offsetY)
{
    const PixelBGRA* pixels = target.getPixels();
    const int32_t w = target.getWidth();
    const int32_t h = target.getHeight();
    const int64_t stride = target.getStride();
    for (int32_t y = 0; y < maskHeight; ++y) {
        uint8_t* maskRow = workMask + static_cast<int64_t>(y) * maskWidth;
        const int64_t sy = static_cast<int64_t>(y) + offsetY;
        for (int32_t x = 0; x < maskWidth; ++x) {
            const int64_t sx = static_cast<int64_t>(x) + offsetX;
            const bool inside = pixels && sx >= 0 && sy >= 0 && sx < w && sy < h;
            maskRow[x] = inside ? pixels[sy * stride + sx].alpha : 0;
        }
    }
}

void AM_ShadowFilter::buildEdgeMap(AM_Context& target, float turn, float depth, float softness)
{
    AM_ASSERT_DRAWING_THREAD();
    if (!workMask) {
        return;
    }
    copyAlpha(target, 0, 0);
    const float theta = turn * PI_F * 2.0f;
    const float sx = 2.0f * std::sin(theta);
    const float sy = 2.0f * std::cos(theta);
    auto smearFor = [&](float k) { return EdgeSmear{k, softness * k}; };

    if (sx > 0.0f || sx < 0.0f) {
        const EdgeSmear rule = smearFor(sx > 0.0f ? 1.0f - depth * std::min(1.0f, sx)
                                                  : 1.0f + depth * std::max(-1.0f, sx));
        for (int32_t y = 0; y < maskHeight; ++y) {
            uint8_t* row = workMask + static_cast<int64_t>(y) * maskWidth;
            float previous = 0.0f;
            for (int32_t i = 0; i < maskWidth; ++i) {
                previous = rule.step(previous, row[sx > 0.0f ? i : maskWidth - 1 - i]);
            }
        }
    }
    if (sy > 0.0f || sy < 0.0f) {
        const EdgeSmear rule = smearFor(sy > 0.0f ? 1.0f - depth * std::min(1.0f, sy)
                                                  : 1.0f + depth * std::max(-1.0f, sy));
        std::vector<float> previous(static_cast<size_t>(maskWidth), 0.0f);
        for (int32_t i = 0; i < maskHeight; ++i) {
            const int32_t y = sy > 0.0f ? i : maskHeight - 1 - i;
            uint8_t* row = workMask + static_cast<int64_t>(y) * maskWidth;
            for (int32_t x = 0; x < maskWidth; ++x) {
                previous[static_cast<size_t>(x)] = rule.step(previous[static_cast<size_t>(x)], row[x]);
            }
        }
    }
}

void AM_ShadowFilter::blurMask(float coefficient, float gain)
{
    AM_ASSERT_DRAWING_THREAD();
    if (!workMask) {
        return;
    }
    // One-pole step; the state restarts at 0 on every line.
    auto step = [&](float state, uint8_t& byte) {
        state += (static_cast<float>(byte) - state) * coefficient;
        byte = saturateByte(state * gain);
        return state;
    };
    for (int32_t y = 0; y < maskHeight; ++y) {
        uint8_t* row = workMask + static_cast<int64_t>(y) * maskWidth;
        float state = 0.0f;
        for (int32_t x = 0; x < maskWidth; ++x) {
            state = step(state, row[x]);
        }
        state = 0.0f;
        for (int32_t x = maskWidth - 1; x >= 0; --x) {
            state = step(state, row[x]);
        }
    }
    std::vector<float> state(static_cast<size_t>(maskWidth));
    for (const bool downwards : {true, false}) {
        std::fill(state.begin(), state.end(), 0.0f);
        for (int32_t i = 0; i < maskHeight; ++i) {
            uint8_t* row = workMask + static_cast<int64_t>(downwards ? i : maskHeight - 1 - i) * maskWidth;
            for (int32_t x = 0; x < maskWidth; ++x) {
                state[static_cast<size_t>(x)] = step(state[static_cast<size_t>(x)], row[x]);
            }
        }
    }
}

void AM_ShadowFilter::applyShadow(AM_Context& target, const AM_ShadowSettings& settings, const AM_Colour* highlight)
{
    AM_ASSERT_DRAWING_THREAD();
    PixelBGRA* pixels = target.getPixels();
    const int32_t w = target.getWidth();
    const int32_t h = target.getHeight();
    const int64_t stride = target.getStride();
    if (!pixels || w <= 0 || h <= 0 || stride < w || !ensureMasks(w, h)) {
        return;
    }
    const AM_PixelAccess access(target);
    if (settings.highLight > 0.0f) {
        lightEdges(target, settings, highlight);
    }
    if (settings.shade > 0.0f) {
        shadeEdges(target, settings);
    }
    if (settings.alpha > 0.0f) {
        dropShadow(target, settings);
    }
}

// The edges facing the light move towards the highlight colour.
void AM_ShadowFilter::lightEdges(AM_Context& target, const AM_ShadowSettings& s, const AM_Colour* highlight)
{
    buildEdgeMap(target, s.angle / 360.0f, s.depth, s.softness);
    // The highlight colour at every coverage, sampled once per call.
    PixelBGRA colourAt[256];
    for (int32_t k = 0; k < 256; ++k) {
        colourAt[k] = highlight ? highlight->getPixelAt(static_cast<float>(k) / 255.0f)
                                : PixelBGRA{255, 255, 255, 255};
    }
    const uint32_t strength = strengthOf(s.highLight);
    forEachUnskippedPixel(target, workMask, maskWidth, [&](PixelBGRA& p, int64_t index) {
        const uint32_t m = workMask[index];
        const int32_t a = p.alpha;
        const uint32_t k = edgeCoverage(m, static_cast<uint32_t>(a), strength);
        const PixelBGRA q = colourAt[k];
        // Colour bytes move towards the coverage-scaled highlight in
        // proportion to the pixel's uncovered alpha (a - c).
        auto lift = [&](uint8_t c, uint8_t qc) {
            const int32_t ck = static_cast<int32_t>((qc * k + 127) >> 8);
            const int32_t result = (255 * c + ck * (a - c) + 127) >> 8;
            return static_cast<uint8_t>(std::clamp(result, 0, 255));
        };
        p.blue = lift(p.blue, q.blue);
        p.green = lift(p.green, q.green);
        p.red = lift(p.red, q.red);
        p.alpha = static_cast<uint8_t>((255 * a + 127) >> 8);
    });
}

// The edges turned away from the light darken.
void AM_ShadowFilter::shadeEdges(AM_Context& target, const AM_ShadowSettings& s)
{
    buildEdgeMap(target, s.angle / 360.0f + 0.5f, s.depth, s.softness);
    const uint32_t strength = strengthOf(s.shade);
    forEachUnskippedPixel(target, workMask, maskWidth, [&](PixelBGRA& p, int64_t index) {
        const uint32_t m = workMask[index];
        const uint32_t a = p.alpha;
        const uint32_t inverse = 255 - edgeCoverage(m, a, strength);
        p.blue = static_cast<uint8_t>((p.blue * inverse + 127) >> 8);
        p.green = static_cast<uint8_t>((p.green * inverse + 127) >> 8);
        p.red = static_cast<uint8_t>((p.red * inverse + 127) >> 8);
        p.alpha = static_cast<uint8_t>((255 * a + 127) >> 8);
    });
}

// The alpha, moved by the distance against the light and blurred, darkens
// the surface behind the shapes.
void AM_ShadowFilter::dropShadow(AM_Context& target, const AM_ShadowSettings& s)
{
    const float theta = (s.angle / 360.0f) * PI_F * 2.0f;
    const int32_t offsetX = saturateInt32(std::sin(theta) * -s.distance);
    const int32_t offsetY = saturateInt32(std::cos(theta) * -s.distance);
    copyAlpha(target, offsetX, offsetY);
    blurMask(1.0f - s.blur, s.alpha);
    // Coverage without colour: darkens towards black and makes the
    // transparent surroundings opaque.
    forEachUnskippedPixel(target, skipMask, maskWidth, [&](PixelBGRA& p, int64_t index) {
        const uint32_t a = p.alpha;
        p.alpha = static_cast<uint8_t>(a + (((255 - a) * workMask[index] + 127) >> 8));
    });
}
