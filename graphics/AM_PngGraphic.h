#pragma once
// The image graphic: a graphic whose picture comes from an image file and is
// loaded lazily (the cairo back end's AM_Cairo_Graphic decodes PNG files).
//
// Design notes:
// - Loading: on the first question about the size, the first drawing, or
//   ahead of time by the image loader (AM_ImageLoader.h). A load that fails
//   counts as loaded in the back end and is not retried.
// - Preloading: one step of preloading takes a referenced, unloaded image.
//   On the editor thread, message 127 (data: an int counter) loads this
//   graphic when it is referenced, not loaded and the counter is at most 9,
//   and counts it. The loader thread does the same through a snapshot
//   (AM_PreloadList) and never through messages.
// - Image graphics write no GUI-script lines of their own; messages 39 and
//   40 reach them only while they are referenced.
// - Threads: isLoaded and load run on the editor thread and on the image
//   loader's, so a back end makes them safe together (one loading mutex, a
//   surface pointer published with release and read with acquire). Every
//   other operation is the editor thread's.

#include "graphics/AM_Graphic.h"

#include <cstdint>

class AM_PngGraphic : public AM_Graphic {
public:
    /// Images one preloading pass loads at most.
    static constexpr int32_t PRELOAD_BATCH = 10;
    /// Size of the file name buffer, terminator included.
    static constexpr int32_t FILE_NAME_CAPACITY = 260;

    /// [main] An image graphic of the given skin, one frame, no file name
    /// yet (the subclass sets it).
    AM_PngGraphic(AM_ViewManBase* viewMan, int32_t skinIndex);
    ~AM_PngGraphic() override;

    /// [main] 39 and 40 only while referenced; 127 one preloading step;
    /// the rest as every graphic.
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override;

    /// [main] "png".
    const char* getTypeName() const override;

    /// [main] Nothing: image graphics come from the skin's files, not from lines.
    void writeScript(std::FILE* file) override;

    /// [main] Frames in the picture: 1 for an image.
    virtual int32_t getFrameCount() const;

    /// [main] The image's file name with its extension.
    virtual const char* getFileName() const;

    /// [main] This graphic when its file name is `fileName`, else the first
    /// image graphic after it in its chain with that file name; children are
    /// not searched. Null when none.
    virtual AM_PngGraphic* findByFileName(const char* fileName);

    /// [main, image loader] Whether the picture has been loaded (or its load failed).
    virtual bool isLoaded() const = 0;

    /// [main, image loader] Loads the picture unless it is loaded.
    virtual void load() = 0;

    /// [main] True when a preloading step would load it: referenced and not loaded.
    bool wantsPreload() const;

    /// [main] The pixel adjustment routine over pixelCount premultiplied
    /// pixels in place: notes transparency, then, unless the display gamma
    /// is within 0.001 of 1 and no inherited adjustment is set, applies
    /// exposure, offset and gamma through a 256-entry table and hue,
    /// saturation and value per pixel (un-premultiplied for the work when
    /// the image has transparency). Nothing in this system calls it: images
    /// are drawn as loaded.
    void applyAdjustments(PixelBGRA* pixels, int32_t pixelCount, float gamma);

protected:
    /// [main] Stores the file name, cut to 259 bytes.
    void setFileName(const char* newFileName);

    int32_t frameCount = 1;
    char fileName[FILE_NAME_CAPACITY] = {};
};
