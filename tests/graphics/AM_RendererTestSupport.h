#pragma once
// Shared fixtures of the renderer tests: a drawable context, pixel access and
// an independent exact-coverage reference for simple polygons.

#include "graphics/AM_Context.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace AM_RendererTest {

class TestContext : public AM_Context {
public:
    bool canDraw() override { return true; }
};

inline PixelBGRA px(int b, int g, int r, int a)
{
    return PixelBGRA{static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r),
                     static_cast<uint8_t>(a)};
}

inline std::string show(PixelBGRA p)
{
    return "(" + std::to_string(p.blue) + ", " + std::to_string(p.green) + ", " + std::to_string(p.red) + ", " +
           std::to_string(p.alpha) + ")";
}

inline PixelBGRA& at(AM_Context& context, int x, int y)
{
    return context.getPixels()[static_cast<int64_t>(y) * context.getStride() + x];
}

inline void fillBuffer(AM_Context& context, PixelBGRA value)
{
    for (int64_t i = 0; i < static_cast<int64_t>(context.getStride()) * context.getHeight(); ++i) {
        context.getPixels()[i] = value;
    }
}

/// Largest per-channel difference between two contexts of the same size.
inline int maxDifference(AM_Context& a, AM_Context& b)
{
    int worst = 0;
    for (int y = 0; y < a.getHeight(); ++y) {
        for (int x = 0; x < a.getWidth(); ++x) {
            const PixelBGRA p = at(a, x, y);
            const PixelBGRA q = at(b, x, y);
            worst = std::max({worst, std::abs(p.blue - q.blue), std::abs(p.green - q.green),
                              std::abs(p.red - q.red), std::abs(p.alpha - q.alpha)});
        }
    }
    return worst;
}

struct Vec {
    double x;
    double y;
};

/// Exact area of a simple polygon (device pixels) inside pixel (x, y):
/// Sutherland-Hodgman clipping against the pixel square, then the shoelace
/// formula. Independent of the filler's scanline arithmetic.
inline double pixelCoverage(const std::vector<Vec>& polygon, int x, int y)
{
    std::vector<Vec> current = polygon;
    std::vector<Vec> next;
    auto clipAgainst = [&](auto inside, auto intersect) {
        next.clear();
        for (size_t i = 0; i < current.size(); ++i) {
            const Vec a = current[i];
            const Vec b = current[(i + 1) % current.size()];
            const bool ina = inside(a);
            const bool inb = inside(b);
            if (ina) {
                next.push_back(a);
            }
            if (ina != inb) {
                next.push_back(intersect(a, b));
            }
        }
        current.swap(next);
    };
    auto cutX = [](double edge) {
        return [edge](Vec a, Vec b) {
            const double t = (edge - a.x) / (b.x - a.x);
            return Vec{edge, a.y + t * (b.y - a.y)};
        };
    };
    auto cutY = [](double edge) {
        return [edge](Vec a, Vec b) {
            const double t = (edge - a.y) / (b.y - a.y);
            return Vec{a.x + t * (b.x - a.x), edge};
        };
    };
    const double x0 = x, x1 = x + 1.0, y0 = y, y1 = y + 1.0;
    clipAgainst([x0](Vec p) { return p.x >= x0; }, cutX(x0));
    clipAgainst([x1](Vec p) { return p.x <= x1; }, cutX(x1));
    clipAgainst([y0](Vec p) { return p.y >= y0; }, cutY(y0));
    clipAgainst([y1](Vec p) { return p.y <= y1; }, cutY(y1));
    double area = 0.0;
    for (size_t i = 0; i < current.size(); ++i) {
        const Vec a = current[i];
        const Vec b = current[(i + 1) % current.size()];
        area += a.x * b.y - b.x * a.y;
    }
    return std::fabs(area) * 0.5;
}

/// The alpha an opaque fill in normal mode leaves on a transparent pixel of coverage f.
inline int expectedAlpha(double f)
{
    const double coverage = std::min(1.0, f) * 255.0;
    return coverage < 1.0 ? 0 : static_cast<int>(coverage);
}

} // namespace AM_RendererTest
