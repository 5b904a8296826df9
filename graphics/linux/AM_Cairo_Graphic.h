#pragma once
// The image graphic of the Linux editor: a skin's PNG file, decoded by cairo
// into an image surface the first time it is needed, and drawn stretched to
// a rectangle, turned and with an opacity.
//
// Design notes:
// - States: unloaded (no surface) -> loaded (an image surface, or cairo's
//   error surface when the file could not be read, was refused or did not
//   decode). There is no way back, so a failed load is never retried; such
//   a graphic measures 0 x 0 and draws nothing.
// - Refusals before decoding: anything but a regular file (a FIFO would
//   block the editor), a file above MAX_FILE_BYTES, and a PNG whose header
//   declares more than MAX_SIDE pixels on a side or MAX_PIXELS in all (a
//   skin image of 30000 x 30000 would decode to 3.6 GB inside the host).
//   Each refusal and each file that does not decode logs one line naming
//   the file.
// - Threads: load and isLoaded run on the editor thread and on the image
//   loader's. One process-wide mutex serialises loading; the surface pointer
//   is tested without the lock, again under it, and published with release
//   semantics after the size, so a reader that sees it (acquire) sees the
//   size too. Drawing and everything else is the editor thread's.
// - Gamma: the editor's gamma choice (brighter .. darker) draws a copy of
//   the picture whose colours went through the graphic's adjustments with
//   that gamma; the copy is made at the first drawing after a change, on
//   the editor thread, and the loaded picture stays as it was.

#include "graphics/AM_PngGraphic.h"

#include <atomic>
#include <cstdint>
#include <string>

typedef struct _cairo_surface cairo_surface_t;

class AM_Cairo_Graphic : public AM_PngGraphic {
public:
    /// Largest width or height of an image, in pixels.
    static constexpr uint32_t MAX_SIDE = 16384;
    /// Largest number of pixels of an image (32 M).
    static constexpr uint64_t MAX_PIXELS = 32ull * 1024 * 1024;
    /// Largest PNG file read.
    static constexpr uint64_t MAX_FILE_BYTES = 256ull * 1024 * 1024;

    /// [main] The image graphic of the PNG file at imagePath (its file name
    /// with extension is fileNameWithExtension) in the given skin: named
    /// after the file without its last four characters ("button_over.png"
    /// gives "button_over"), or "png <counter>" when the file name is longer
    /// than 30 characters. Nothing is read yet.
    AM_Cairo_Graphic(AM_ViewManBase* viewMan, const std::string& imagePath, const char* fileNameWithExtension,
                     int32_t skinIndex);

    /// [main] Releases the surface; children and following graphics go with it.
    ~AM_Cairo_Graphic() override;

    /// [main] The image's size in pixels, loading it first; 0 x 0 after a
    /// failed load.
    float getWidth() override;
    float getHeight() override;

    /// [main] Into an AM_Cairo_Context (other contexts draw nothing): the
    /// image stretched onto rect and clipped to it, turned by angleDegrees
    /// counter-clockwise about rect's centre (uncovered parts show the edge
    /// pixels), painted with alpha as opacity. value and the colours are not
    /// used. The context's clip and source are as before afterwards.
    using AM_Graphic::draw;
    void draw(AM_Context& context, const Rect& rect, const AM_Colour* colour1, const AM_Colour* colour2, float value,
              float angleDegrees, float alpha) override;

    /// [main, image loader] True once loaded or failed.
    bool isLoaded() const override;

    /// [main, image loader] Reads and decodes the file unless already done.
    void load() override;

    /// [main] The PNG file's full path (the helper program shows menu icons from it).
    const std::string& getPath() const { return path; }

    /// [main] The loaded surface (null before the load; an error surface
    /// after a failed one); owned by the graphic.
    cairo_surface_t* getSurface() const { return surface.load(std::memory_order_acquire); }

    /// The gamma of each of the editor's gamma choices (index 2 neutral).
    static constexpr float GAMMA_FACTORS[5] = {1.4f, 1.2f, 1.0f, 0.83f, 0.7f};
    static constexpr int32_t NEUTRAL_GAMMA = 2;

private:
    /// [main] The picture to draw for the editor's gamma: the loaded one, or
    /// its adjusted copy (made when the choice changed).
    cairo_surface_t* pictureForGamma(cairo_surface_t* image);

    std::atomic<cairo_surface_t*> surface{nullptr};
    std::string path;
    cairo_surface_t* adjusted = nullptr;
    int32_t adjustedGamma = NEUTRAL_GAMMA;
};
