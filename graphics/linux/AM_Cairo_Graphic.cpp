#include "graphics/linux/AM_Cairo_Graphic.h"

#include "graphics/linux/AM_Cairo_Context.h"
#include "AM_View/GuiObject/AM_ViewManBase.h"

#include "ObjectLibrary/AM_FormattedText.h"
#include "ObjectLibrary/AM_Logger.h"
#include "platform/AM_OutsideFile.h"

#include <cairo.h>

#include <cmath>
#include <iterator>
#include <cstring>
#include <mutex>

namespace {

// Serialises the loading of every cairo graphic of the process.
std::mutex& loadMutex()
{
    static std::mutex mutex;
    return mutex;
}

struct MemoryReader {
    const unsigned char* data;
    size_t size;
    size_t offset;
};

cairo_status_t readFromMemory(void* closure, unsigned char* out, unsigned int length)
{
    auto* reader = static_cast<MemoryReader*>(closure);
    if (length > reader->size - reader->offset) {
        return CAIRO_STATUS_READ_ERROR;
    }
    std::memcpy(out, reader->data + reader->offset, length);
    reader->offset += length;
    return CAIRO_STATUS_SUCCESS;
}

cairo_status_t failWith(void* closure, unsigned char*, unsigned int)
{
    return *static_cast<cairo_status_t*>(closure);
}

// cairo's error surface of that status: its PNG reader hands on the status
// its read function fails with. Such surfaces are cairo's static objects.
cairo_surface_t* errorSurface(cairo_status_t status)
{
    return cairo_image_surface_create_from_png_stream(&failWith, &status);
}

uint32_t bigEndian32(const unsigned char* bytes)
{
    return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | uint32_t{bytes[3]};
}

// A PNG starts with its signature and the IHDR chunk (length, type, width,
// height); libpng refuses any other order, so these sizes are the ones it
// would decode.
bool exceedsLimits(const std::string& bytes, uint32_t& width, uint32_t& height)
{
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() < 24 || std::memcmp(data, signature, 8) != 0 || std::memcmp(data + 12, "IHDR", 4) != 0) {
        return false;
    }
    width = bigEndian32(data + 16);
    height = bigEndian32(data + 20);
    return width > AM_Cairo_Graphic::MAX_SIDE || height > AM_Cairo_Graphic::MAX_SIDE ||
           uint64_t{width} * height > AM_Cairo_Graphic::MAX_PIXELS;
}

// [main, image loader] Never null: the image, or an error surface.
cairo_surface_t* decodeFile(const std::string& path)
{
    AM_OutsideFile::Limits limits;
    limits.maxBytes = AM_Cairo_Graphic::MAX_FILE_BYTES;
    const AM_OutsideFile::FileContent file = AM_OutsideFile::readFile(path, limits);
    if (!file.ok()) {
        // A file gone since the folder was listed is no news; anything else is.
        if (file.failure == AM_OutsideFile::Failure::Missing) {
            return errorSurface(CAIRO_STATUS_FILE_NOT_FOUND);
        }
        logMessage("skin image not loaded: %s", file.error.c_str());
        return errorSurface(CAIRO_STATUS_READ_ERROR);
    }
    uint32_t width = 0;
    uint32_t height = 0;
    if (exceedsLimits(file.bytes, width, height)) {
        logMessage("skin image '%s' not loaded: %u x %u pixels is larger than %u on a side or %u pixels",
                   path.c_str(), width, height, AM_Cairo_Graphic::MAX_SIDE,
                   static_cast<uint32_t>(AM_Cairo_Graphic::MAX_PIXELS));
        return errorSurface(CAIRO_STATUS_INVALID_SIZE);
    }
    MemoryReader reader{reinterpret_cast<const unsigned char*>(file.bytes.data()), file.bytes.size(), 0};
    cairo_surface_t* image = cairo_image_surface_create_from_png_stream(&readFromMemory, &reader);
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        // cairo 1.16 reports every libpng error as "out of memory": the
        // file is named as the culprit, cairo's word is only quoted.
        logMessage("skin image '%s' not loaded: the PNG does not decode (cairo: %s)", path.c_str(),
                   cairo_status_to_string(cairo_surface_status(image)));
    }
    return image;
}

} // namespace

AM_Cairo_Graphic::AM_Cairo_Graphic(AM_ViewManBase* owner, const std::string& imagePath,
                                   const char* fileNameWithExtension, int32_t skin)
    : AM_PngGraphic(owner, skin)
    , path(imagePath)
{
    const char* file = fileNameWithExtension ? fileNameWithExtension : "";
    setFileName(file);
    const size_t length = std::strlen(file);
    if (length > 30) {
        char counterName[32];
        printFormatted(counterName, "png %d", getGraphicCounter());
        setName(counterName);
    } else if (length > 4) {
        setName(std::string(file, length - 4));
    } else {
        setName(file);
    }
    imageKind = 1;
    frameCount = 1;
}

AM_Cairo_Graphic::~AM_Cairo_Graphic()
{
    if (adjusted) {
        cairo_surface_destroy(adjusted);
    }
    if (cairo_surface_t* loaded = surface.exchange(nullptr, std::memory_order_acquire)) {
        cairo_surface_destroy(loaded);
    }
}

bool AM_Cairo_Graphic::isLoaded() const
{
    return surface.load(std::memory_order_acquire) != nullptr;
}

void AM_Cairo_Graphic::load()
{
    if (surface.load(std::memory_order_acquire)) {
        return;
    }
    std::lock_guard<std::mutex> lock(loadMutex());
    if (surface.load(std::memory_order_relaxed)) {
        return;
    }
    cairo_surface_t* loaded = decodeFile(path);
    const bool image = cairo_surface_status(loaded) == CAIRO_STATUS_SUCCESS;
    // Written before the surface is published: a thread that sees the
    // surface sees the size.
    width = image ? static_cast<float>(cairo_image_surface_get_width(loaded)) : 0.0f;
    height = image ? static_cast<float>(cairo_image_surface_get_height(loaded)) : 0.0f;
    surface.store(loaded, std::memory_order_release);
}

float AM_Cairo_Graphic::getWidth()
{
    load();
    return width;
}

float AM_Cairo_Graphic::getHeight()
{
    load();
    return height;
}

void AM_Cairo_Graphic::draw(AM_Context& context, const Rect& rect, const AM_Colour*, const AM_Colour*, float,
                            float angleDegrees, float alpha)
{
    auto* cairoContext = dynamic_cast<AM_Cairo_Context*>(&context);
    if (!cairoContext) {
        return;
    }
    load();
    cairo_surface_t* image = surface.load(std::memory_order_acquire);
    // An error surface would make an error pattern, and setting that as the
    // source puts the context into cairo's error state: nothing else of the
    // editor would draw. An empty or unusable rectangle has no invertible
    // matrix, with the same effect.
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS || width <= 0.0f || height <= 0.0f) {
        return;
    }
    if (!(rect.width > 0.0f) || !(rect.height > 0.0f) || !std::isfinite(rect.x) || !std::isfinite(rect.y) ||
        !std::isfinite(rect.width) || !std::isfinite(rect.height) || !std::isfinite(angleDegrees)) {
        return;
    }
    cairo_t* cr = cairoContext->getCairo();
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
    cairo_clip(cr);
    // User point p shows image pixel S * (R * (p - c) + (w / 2, h / 2)): the
    // image fills the rectangle, and a positive angle turns it
    // counter-clockwise on the screen about the rectangle's centre c.
    const double halfWidth = rect.width * 0.5;
    const double halfHeight = rect.height * 0.5;
    cairo_matrix_t matrix;
    cairo_matrix_init_scale(&matrix, width / rect.width, height / rect.height);
    cairo_matrix_translate(&matrix, halfWidth, halfHeight);
    cairo_matrix_rotate(&matrix, static_cast<double>(angleDegrees) * M_PI / 180.0);
    cairo_matrix_translate(&matrix, -(rect.x + halfWidth), -(rect.y + halfHeight));
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(pictureForGamma(image));
    if (cairo_pattern_status(pattern) == CAIRO_STATUS_SUCCESS) {
        cairo_pattern_set_matrix(pattern, &matrix);
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
        cairo_set_source(cr, pattern);
        cairo_paint_with_alpha(cr, alpha);
    }
    cairo_pattern_destroy(pattern);
    cairo_restore(cr);
}

cairo_surface_t* AM_Cairo_Graphic::pictureForGamma(cairo_surface_t* image)
{
    int32_t gamma = viewMan ? viewMan->getGammaIndex() : NEUTRAL_GAMMA;
    if (gamma < 0 || gamma >= static_cast<int32_t>(std::size(GAMMA_FACTORS))) {
        gamma = NEUTRAL_GAMMA;
    }
    const cairo_format_t format = cairo_image_surface_get_format(image);
    if (gamma == NEUTRAL_GAMMA || (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24)) {
        return image;
    }
    if (adjusted && adjustedGamma == gamma) {
        return adjusted;
    }
    if (adjusted) {
        cairo_surface_destroy(adjusted);
        adjusted = nullptr;
    }
    const int w = cairo_image_surface_get_width(image);
    const int h = cairo_image_surface_get_height(image);
    cairo_surface_t* copy = cairo_image_surface_create(format, w, h);
    if (cairo_surface_status(copy) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(copy);
        return image;
    }
    cairo_surface_flush(image);
    const int fromStride = cairo_image_surface_get_stride(image);
    const int toStride = cairo_image_surface_get_stride(copy);
    const unsigned char* from = cairo_image_surface_get_data(image);
    unsigned char* to = cairo_image_surface_get_data(copy);
    // Cairo's ARGB32 and RGB24 words lie in memory as blue, green, red,
    // alpha (unused in RGB24) here, with rows of exactly four bytes a pixel.
    if (fromStride != w * 4 || toStride != w * 4) {
        cairo_surface_destroy(copy);
        return image;
    }
    std::memcpy(to, from, static_cast<size_t>(toStride) * static_cast<size_t>(h));
    auto* pixels = reinterpret_cast<PixelBGRA*>(to);
    if (format == CAIRO_FORMAT_RGB24) {
        for (int i = 0; i < w * h; ++i) {
            pixels[i].alpha = 255;
        }
    }
    applyAdjustments(pixels, w * h, GAMMA_FACTORS[gamma]);
    cairo_surface_mark_dirty(copy);
    adjusted = copy;
    adjustedGamma = gamma;
    return adjusted;
}
