#pragma once
// Small fixtures shared by the filter tests: a concrete context that can
// also wrap foreign memory of a wider stride, as the cairo back end does.

#include "graphics/AM_Context.h"

#include <cstdint>
#include <ostream>
#include <vector>

namespace AM_FilterTest {

class Context : public AM_Context {
public:
    bool canDraw() override { return true; }

    /// A width x height buffer with every pixel set to fill.
    Context(int32_t w, int32_t h, PixelBGRA fill = {})
    {
        if (setSize(w, h)) {
            for (int32_t i = 0; i < w * h; ++i) {
                getPixels()[i] = fill;
            }
        }
    }
    Context() = default;

    /// Points the context at memory of another stride.
    void attach(PixelBGRA* memory, int32_t w, int32_t rowStride, int32_t h) { attachPixels(memory, w, rowStride, h); }
    void detach() { detachPixels(); }

    PixelBGRA& at(int32_t x, int32_t y) { return getPixels()[y * getStride() + x]; }
    std::vector<PixelBGRA> snapshot() const
    {
        std::vector<PixelBGRA> copy;
        for (int32_t y = 0; y < getHeight(); ++y) {
            copy.insert(copy.end(), getPixels() + y * getStride(), getPixels() + y * getStride() + getWidth());
        }
        return copy;
    }
};

/// Deterministic pseudo-random premultiplied pixels (colour <= alpha).
inline std::vector<PixelBGRA> randomPixels(std::size_t count, uint32_t seed)
{
    std::vector<PixelBGRA> pixels(count);
    uint32_t state = seed * 2654435761u + 1u;
    auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        return state >> 24;
    };
    for (PixelBGRA& p : pixels) {
        const uint32_t a = next();
        p.alpha = static_cast<uint8_t>(a);
        p.blue = static_cast<uint8_t>(a ? next() % (a + 1) : 0);
        p.green = static_cast<uint8_t>(a ? next() % (a + 1) : 0);
        p.red = static_cast<uint8_t>(a ? next() % (a + 1) : 0);
    }
    return pixels;
}

} // namespace AM_FilterTest

inline std::ostream& operator<<(std::ostream& out, const PixelBGRA& p)
{
    return out << "(" << int(p.blue) << ", " << int(p.green) << ", " << int(p.red) << ", " << int(p.alpha) << ")";
}
