// Feeds arbitrary bytes as a skin's PNG file to the image graphic: the
// header check, cairo's decoder, then drawing at a few angles and opacities
// into an off-screen context and through it into an attached one. Whatever
// the bytes, the size stays within the limits and both cairo contexts stay
// out of cairo's error state (so the editor would go on drawing).
//
// The corpus holds small valid PNGs of each colour type (grey, grey with
// alpha, RGB at 16 bits, palette with transparency, RGBA), a file cut short
// and a header that declares 30000 x 30000 pixels; they were written by a
// few lines of Python (zlib and struct) from their pixel rows.

#include "graphics/linux/AM_Cairo_Context.h"
#include "graphics/linux/AM_Cairo_Graphic.h"

#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

// One file per process, rewritten for every input.
const std::string& inputPath()
{
    static const std::string path = [] {
        char pattern[] = "/tmp/fuzz-skinpng-XXXXXX";
        const int descriptor = mkstemp(pattern);
        check(descriptor >= 0);
        close(descriptor);
        return std::string(pattern);
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::FILE* file = std::fopen(inputPath().c_str(), "wb");
    check(file != nullptr);
    check(std::fwrite(data, 1, size, file) == size);
    std::fclose(file);

    AM_Cairo_Graphic image(nullptr, inputPath(), "input.png", 0);
    const float width = image.getWidth();
    const float height = image.getHeight();
    check(image.isLoaded());
    check(width >= 0.0f && width <= AM_Cairo_Graphic::MAX_SIDE);
    check(height >= 0.0f && height <= AM_Cairo_Graphic::MAX_SIDE);

    AM_Cairo_Context offscreen;
    check(offscreen.createOwnSurface(48, 32));
    image.draw(offscreen, {0, 0, 48, 32}, 0.0f);
    image.draw(offscreen, {4, 2, 30, 20}, nullptr, nullptr, 0.0f, 37.0f, 0.5f);
    image.draw(offscreen, {-10, -10, 5, 70}, nullptr, nullptr, 0.0f, -90.0f, 1.0f);
    check(cairo_status(offscreen.getCairo()) == CAIRO_STATUS_SUCCESS);

    cairo_surface_t* window = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 64);
    {
        AM_Cairo_Context editor(window);
        editor.setScale(1.5f);
        image.draw(editor, {1, 1, 40, 40}, nullptr, nullptr, 0.0f, 180.0f, 0.75f);
        offscreen.paintInto(editor, {2, 2, 24, 16}, 0);
        check(cairo_status(editor.getCairo()) == CAIRO_STATUS_SUCCESS);
    }
    cairo_surface_destroy(window);
    return 0;
}
