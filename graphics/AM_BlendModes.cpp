#include "graphics/AM_BlendModes.h"

#include "ObjectLibrary/AM_GraphicsNames.h"

#include <algorithm>

// The indices are positions in the shared name table; keep them in step.
static_assert(BlendModeNames.size() == AM_NUM_BLEND_MODES + 1);
static_assert(std::string_view(BlendModeNames[AM_BLEND_SELECTED].text) == "selected");
static_assert(std::string_view(BlendModeNames[AM_BLEND_NORMAL].text) == "normal");
static_assert(std::string_view(BlendModeNames[AM_BLEND_MULTIPLY].text) == "multiply");
static_assert(std::string_view(BlendModeNames[AM_BLEND_SCREEN].text) == "screen");
static_assert(std::string_view(BlendModeNames[AM_BLEND_OVERLAY].text) == "overlay");
static_assert(std::string_view(BlendModeNames[AM_BLEND_DARKEN].text) == "darken");
static_assert(std::string_view(BlendModeNames[AM_BLEND_LIGHTEN].text) == "lighten");
static_assert(std::string_view(BlendModeNames[AM_BLEND_COLOURDODGE].text) == "colourdodge");
static_assert(std::string_view(BlendModeNames[AM_BLEND_COLOURBURN].text) == "colourburn");
static_assert(std::string_view(BlendModeNames[AM_BLEND_DIFFERENCE].text) == "difference");
static_assert(std::string_view(BlendModeNames[AM_BLEND_COLOUR].text) == "colour");
static_assert(std::string_view(BlendModeNames[AM_BLEND_ALPHA].text) == "alpha");
static_assert(std::string_view(BlendModeNames[AM_BLEND_ERASE].text) == "erase");
static_assert(std::string_view(BlendModeNames[AM_NUM_BLEND_MODES].text).empty());

const char* blendModeName(int32_t mode)
{
    if (mode < 0 || mode >= AM_NUM_BLEND_MODES) {
        return BlendModeNames[AM_NUM_BLEND_MODES].c_str();
    }
    return BlendModeNames[static_cast<size_t>(mode)].c_str();
}

int32_t findBlendMode(std::string_view name)
{
    // The table is terminated by an empty name, which matches no mode.
    for (std::size_t i = 0; i < BlendModeNames.size() && !BlendModeNames[i].empty(); ++i) {
        if (BlendModeNames[i].view() == name)
            return static_cast<int32_t>(i);
    }
    return -1;
}

namespace {

// Intermediate sums may be negative for invalid (non-premultiplied) input;
// shifting the 32-bit pattern keeps the low 8 result bits the same as a
// logical shift would, without a signed shift of a negative value.
inline uint8_t shift8(int32_t value)
{
    return static_cast<uint8_t>(static_cast<uint32_t>(value) >> 8);
}

inline uint8_t low8(int32_t value)
{
    return static_cast<uint8_t>(static_cast<uint32_t>(value));
}

// Union alpha shared by the separable modes 4 to 9: da + sa - sa*da/256.
// Dividing by 256 makes it 256 for sa = 255 and da >= 128 (and a few other
// near-opaque pairs); its low 8 bits would turn an opaque result transparent,
// so it saturates at 255. Every other value is unchanged.
inline uint8_t unionAlpha(int32_t da, int32_t sa)
{
    return static_cast<uint8_t>(std::min(da + sa - ((sa * da + 127) >> 8), 255));
}

inline int32_t overlayChannel(int32_t d, int32_t s, int32_t da, int32_t sa)
{
    if (2 * d < da) {
        return shift8(d * (255 - sa) + (2 * d + 255 - da) * s);
    }
    return shift8(2 * (s - sa) * (da - d) + d * (255 - sa) + da * sa + 127 + s * (255 - da));
}

inline int32_t dodgeChannel(int32_t d, int32_t s, int32_t da, int32_t sa)
{
    if (d * sa + s * da < da * sa) {
        // The divisor is never 0: floor(256 * s / sa) skips 255 for all bytes
        // s and sa (it would need 255/256 * sa <= s < sa). Invalid input
        // (s > sa) only makes it negative.
        const int32_t quotient = static_cast<uint16_t>(s * 256 / sa);
        return d * sa / (255 - quotient) + shift8(d * (255 - sa) + s * (255 - da) + 127);
    }
    return shift8(d * (255 - sa) + s * (255 - da) + da * sa + 127);
}

inline int32_t burnChannel(int32_t d, int32_t s, int32_t da, int32_t sa)
{
    const int32_t e = da * sa;
    const int32_t l = d * sa + s * da;
    const int32_t m = s * (255 - da) + d * (255 - sa);
    // s == 0 with l > e needs d > da, which no premultiplied destination has:
    // such input takes the second form instead of dividing by zero.
    if (e < l && s != 0) {
        return shift8(m + (l - e) * sa / s + 127);
    }
    return shift8(m);
}

template <typename ChannelFn>
inline void blendSeparable(PixelBGRA& dst, PixelBGRA src, ChannelFn channel)
{
    const int32_t da = dst.alpha;
    const int32_t sa = src.alpha;
    dst.blue = low8(channel(dst.blue, src.blue, da, sa));
    dst.green = low8(channel(dst.green, src.green, da, sa));
    dst.red = low8(channel(dst.red, src.red, da, sa));
    dst.alpha = unionAlpha(da, sa);
}

template <typename ChannelFn>
inline void blendAllFour(PixelBGRA& dst, PixelBGRA src, ChannelFn channel)
{
    const int32_t sa = src.alpha;
    dst.blue = channel(dst.blue, src.blue, sa);
    dst.green = channel(dst.green, src.green, sa);
    dst.red = channel(dst.red, src.red, sa);
    dst.alpha = channel(dst.alpha, src.alpha, sa);
}

} // namespace

void blendPixel(PixelBGRA& dst, PixelBGRA src, int32_t mode)
{
    const int32_t sa = src.alpha;
    switch (mode) {
    case AM_BLEND_SELECTED:
    case AM_BLEND_NORMAL:
        blendNormal(dst, src);
        return;
    case AM_BLEND_MULTIPLY:
        blendAllFour(dst, src, [](int32_t d, int32_t s, int32_t a) { return shift8((255 - a + s) * d + 127); });
        return;
    case AM_BLEND_SCREEN: {
        const int32_t da = dst.alpha;
        auto channel = [da, sa](int32_t d, int32_t s) {
            return shift8(da * sa + d * (255 - sa) + (s - sa) * (da - d) + 127);
        };
        dst.blue = channel(dst.blue, src.blue);
        dst.green = channel(dst.green, src.green);
        dst.red = channel(dst.red, src.red);
        dst.alpha = shift8(da * sa + (255 - sa) * da + 127);
        return;
    }
    case AM_BLEND_ALPHA:
        blendAllFour(dst, src, [](int32_t d, int32_t, int32_t a) { return shift8(d * a + 127); });
        return;
    case AM_BLEND_ERASE:
        blendAllFour(dst, src, [](int32_t d, int32_t, int32_t a) { return shift8(d * (255 - a) + 127); });
        return;
    default:
        break;
    }

    // The remaining modes leave the destination alone under a transparent source.
    if (sa == 0) {
        return;
    }
    switch (mode) {
    case AM_BLEND_OVERLAY:
        blendSeparable(dst, src, overlayChannel);
        return;
    case AM_BLEND_DARKEN:
        blendSeparable(dst, src, [](int32_t d, int32_t s, int32_t da, int32_t a) {
            return shift8(std::min(s * da, d * a) + (255 - da) * s + (255 - a) * d + 127);
        });
        return;
    case AM_BLEND_LIGHTEN:
        blendSeparable(dst, src, [](int32_t d, int32_t s, int32_t da, int32_t a) {
            return shift8(std::max(s * da, d * a) + (255 - da) * s + (255 - a) * d + 127);
        });
        return;
    case AM_BLEND_COLOURDODGE:
        blendSeparable(dst, src, dodgeChannel);
        return;
    case AM_BLEND_COLOURBURN:
        blendSeparable(dst, src, burnChannel);
        return;
    case AM_BLEND_DIFFERENCE:
        blendSeparable(dst, src, [](int32_t d, int32_t s, int32_t da, int32_t a) {
            return s + d - ((2 * std::min(s * da, d * a) + 127) >> 8);
        });
        return;
    case AM_BLEND_COLOUR: {
        // Tint by the destination's luminance; alpha stays.
        const int32_t luminance = (dst.red + 2 * dst.green + dst.blue) >> 2;
        auto channel = [sa, luminance](int32_t d, int32_t s) { return shift8(d * (255 - sa) + s * luminance); };
        dst.blue = channel(dst.blue, src.blue);
        dst.green = channel(dst.green, src.green);
        dst.red = channel(dst.red, src.red);
        return;
    }
    default:
        return;
    }
}
