#pragma once
// Helpers of the cairo back end's tests: pixels read back from a context's
// own surface, PNG files made with cairo, golden images with a tolerance.

#include "graphics/linux/AM_Cairo_Context.h"

#include "support/AM_TestSupport.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace AM_CairoTest {

/// A straight (unpremultiplied) pixel, channels 0..255.
struct Rgba {
    int red;
    int green;
    int blue;
    int alpha;
};

/// [main] Pixel (x, y) of a cairo image surface.
inline Rgba pixelOf(cairo_surface_t* surface, int x, int y)
{
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    uint32_t word = 0;
    std::memcpy(&word, data + static_cast<ptrdiff_t>(y) * stride + x * 4, 4);
    const int alpha = static_cast<int>(word >> 24);
    auto channel = [alpha](uint32_t premultiplied) {
        return alpha == 0 ? 0 : static_cast<int>((premultiplied * 255 + alpha / 2) / alpha);
    };
    return {channel((word >> 16) & 0xff), channel((word >> 8) & 0xff), channel(word & 0xff), alpha};
}

/// [main] Pixel (x, y) of a context's own surface.
inline Rgba pixelOf(AM_Cairo_Context& context, int x, int y)
{
    return pixelOf(context.getOwnSurface(), x, y);
}

/// [main] Alpha of pixel (x, y).
inline int alphaAt(AM_Cairo_Context& context, int x, int y)
{
    return pixelOf(context, x, y).alpha;
}

/// [main] Number of pixels with alpha above 0.
inline int paintedPixels(cairo_surface_t* surface)
{
    cairo_surface_flush(surface);
    int count = 0;
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            count += pixelOf(surface, x, y).alpha > 0 ? 1 : 0;
        }
    }
    return count;
}

/// [main] An off-screen context of width x height, transparent.
inline void makeOwn(AM_Cairo_Context& context, int width, int height)
{
    ASSERT_TRUE(context.createOwnSurface(width, height));
}

/// [main] Writes a PNG of width x height, every pixel (red, green, blue,
/// alpha) straight, with the outer column and row in edgeRgba when given;
/// made with cairo so the tests carry no binary images.
inline void writePng(const std::string& path, int width, int height, uint32_t rgba, uint32_t edgeRgba = 0)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    auto set = [cr](uint32_t value) {
        cairo_set_source_rgba(cr, ((value >> 24) & 0xff) / 255.0, ((value >> 16) & 0xff) / 255.0,
                              ((value >> 8) & 0xff) / 255.0, (value & 0xff) / 255.0);
    };
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    set(rgba);
    cairo_paint(cr);
    if (edgeRgba != 0) {
        set(edgeRgba);
        cairo_rectangle(cr, 0, 0, width, 1);
        cairo_rectangle(cr, 0, 0, 1, height);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    ASSERT_EQ(cairo_surface_write_to_png(surface, path.c_str()), CAIRO_STATUS_SUCCESS) << path;
    cairo_surface_destroy(surface);
}

/// [main] Compares a surface with tests/data/<folder>/<name>.png: equal
/// size, and no channel off by more than 2 on more than 0.1 % of the pixels.
/// AM_UPDATE_GOLDEN=1 writes the golden instead (to be reviewed).
inline void expectMatchesGoldenIn(cairo_surface_t* surface, const std::string& folder, const std::string& name)
{
    const std::string path = AM_Test::dataPath(folder + "/" + name + ".png");
    if (const char* update = std::getenv("AM_UPDATE_GOLDEN"); update && std::strcmp(update, "1") == 0) {
        ASSERT_EQ(cairo_surface_write_to_png(surface, path.c_str()), CAIRO_STATUS_SUCCESS) << path;
        return;
    }
    cairo_surface_t* golden = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(golden), CAIRO_STATUS_SUCCESS) << "golden missing: " << path;
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    ASSERT_EQ(cairo_image_surface_get_width(golden), width);
    ASSERT_EQ(cairo_image_surface_get_height(golden), height);
    int off = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgba a = pixelOf(surface, x, y);
            const Rgba b = pixelOf(golden, x, y);
            // Colour is compared where either pixel shows some.
            const bool colourCounts = a.alpha > 8 || b.alpha > 8;
            if (std::abs(a.alpha - b.alpha) > 2 ||
                (colourCounts && (std::abs(a.red - b.red) > 2 || std::abs(a.green - b.green) > 2 ||
                                  std::abs(a.blue - b.blue) > 2))) {
                ++off;
            }
        }
    }
    cairo_surface_destroy(golden);
    EXPECT_LE(off, width * height / 1000) << name << ": " << off << " pixels differ";
}

/// [main] The same against the back end's goldens, tests/data/graphics/golden/<name>.png.
inline void expectMatchesGolden(cairo_surface_t* surface, const std::string& name)
{
    expectMatchesGoldenIn(surface, "graphics/golden", name);
}

} // namespace AM_CairoTest
