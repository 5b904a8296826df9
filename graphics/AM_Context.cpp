/*
 * Holds the state that drawing works from: a pixel buffer, owned or borrowed, the current colour,
 * the tint, the font, the clip with its stack, and the lists of lights and primitives. A buffer
 * comes from setSize or attachPixels; without one paintInto does nothing, and drawText hands over
 * to drawTextInRect, which is empty here along with the other text and pixel access hooks.
 * Colours, fonts, lights and primitives are kept as plain pointers and are not deleted here, so
 * they must outlive their use.
 */
#include "graphics/AM_Context.h"

#include "graphics/AM_DrawingThread.h"

#include "ObjectLibrary/AM_TrackedAlloc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// The pixel buffer lives in tracked memory under the drawing layer's tag.
// Null when the memory cannot be had (trackedAlloc throws for that).
PixelBGRA* allocatePixels(int64_t count)
{
    // Turns the exception into null, which lets setSize report failure by its return value.
    try {
        return static_cast<PixelBGRA*>(
            trackedAlloc(static_cast<uint64_t>(count) * sizeof(PixelBGRA), "AM_ViewGraphic", 605));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void releasePixels(PixelBGRA* block)
{
    trackedFree(block);
}

} // namespace

AM_Context::AM_Context()
    : plainColour(nullptr, "plain colour")
    , tintedColour(nullptr, "plain colour")
{
    source = &plainColour;
    AM_Context::setScale(1.0f);
}

AM_Context::~AM_Context()
{
    freeOwnedPixels();
}

// Borrowed memory is only forgotten, not released. The sizes stay as they were, so callers set
// them afterwards.
void AM_Context::freeOwnedPixels()
{
    if (ownsPixels && pixels) {
        releasePixels(pixels);
    }
    pixels = nullptr;
    ownsPixels = false;
}

bool AM_Context::setSize(int32_t newWidth, int32_t newHeight)
{
    AM_ASSERT_DRAWING_THREAD();
    // A negative or zero side would leave a buffer with a negative stride or
    // a wrapped product; sides above the surface limit are refused as the
    // cairo back end refuses them.
    if (newWidth <= 0 || newHeight <= 0 || newWidth > AM_MAX_SURFACE_SIDE || newHeight > AM_MAX_SURFACE_SIDE) {
        return false;
    }
    // Capacity is taken from the current sizes, not from what was once allocated: after 100 x 100
    // shrinks to 50 x 50, going back to 100 x 100 allocates again. The 64-bit product cannot
    // overflow.
    const int64_t oldCapacity = static_cast<int64_t>(stride) * height;
    const int64_t needed = static_cast<int64_t>(newWidth) * newHeight;
    if (ownsPixels && pixels && needed <= oldCapacity) {
        // Reused as it is: old pixels show through until the caller clears.
        clip = {0.0f, 0.0f, static_cast<float>(newWidth), static_cast<float>(newHeight)};
        width = newWidth;
        stride = newWidth;
        height = newHeight;
        return true;
    }
    PixelBGRA* fresh = allocatePixels(needed);
    if (!fresh) {
        return false;
    }
    std::memset(static_cast<void*>(fresh), 0, static_cast<size_t>(needed) * sizeof(PixelBGRA));
    // The old buffer goes only after the new one exists, so a failed allocation leaves pixels,
    // sizes and clip as they were.
    freeOwnedPixels();
    pixels = fresh;
    ownsPixels = true;
    clip = {0.0f, 0.0f, static_cast<float>(newWidth), static_cast<float>(newHeight)};
    width = newWidth;
    stride = newWidth;
    height = newHeight;
    return true;
}

// The memory stays the caller's and must not be this context's own buffer, which is released
// first. Unusable arguments leave the context empty. The clip is not reset here, unlike in
// setSize.
void AM_Context::attachPixels(PixelBGRA* memory, int32_t newWidth, int32_t newStride, int32_t newHeight)
{
    freeOwnedPixels();
    const bool usable = memory && newWidth > 0 && newHeight > 0 && newStride >= newWidth;
    pixels = usable ? memory : nullptr;
    width = usable ? newWidth : 0;
    stride = usable ? newStride : 0;
    height = usable ? newHeight : 0;
}

void AM_Context::detachPixels()
{
    freeOwnedPixels();
    width = 0;
    stride = 0;
    height = 0;
}

void AM_Context::setOrigin(float x, float y)
{
    originX = x;
    originY = y;
}

void AM_Context::setScale(float newScale)
{
    scale = newScale;
}

float AM_Context::getScale() const
{
    return scale;
}

void AM_Context::setBlendMode(int32_t mode)
{
    // Mode 0 is no mode of its own: it is ignored here, and paintInto reads it as the target's
    // mode.
    if (mode != 0) {
        blendMode = mode;
    }
}

int32_t AM_Context::getBlendMode() const
{
    return blendMode;
}

void AM_Context::setColour(const AM_Colour* colour)
{
    if (!colour) {
        setColourRGBA(0.0f, 0.0f, 0.0f, 1.0f);
        return;
    }
    const AM_Colour::Rgba rgba = colour->getRGBAf();
    plainColour.setRGBAf(rgba.red, rgba.green, rgba.blue, rgba.alpha);
    setColourRGBA(rgba.red, rgba.green, rgba.blue, rgba.alpha);
    // Must come last, because setColourRGBA points source at plainColour. Keeping the caller's
    // object lets a gradient stay a gradient, while plainColour holds its flat channels.
    source = colour;
}

void AM_Context::setGradientColour(const AM_Colour* gradient, float position)
{
    if (!gradient) {
        setColourRGBA(0.0f, 0.0f, 0.0f, 1.0f);
        return;
    }
    plainColour.getColourAt(gradient, position);
    const AM_Colour::Rgba rgba = plainColour.getRGBAf();
    setColourRGBA(rgba.red, rgba.green, rgba.blue, rgba.alpha);
    source = &plainColour;
}

void AM_Context::setColourRGBA32(AM_Rgba32 packed)
{
    setColourRGBA(static_cast<float>((packed >> 24) & 0xff) / 255.0f, static_cast<float>((packed >> 16) & 0xff) / 255.0f,
                  static_cast<float>((packed >> 8) & 0xff) / 255.0f, static_cast<float>(packed & 0xff) / 255.0f);
}

void AM_Context::setColourRGBA(float red, float green, float blue, float alpha)
{
    plainColour.setRGBAf(red, green, blue, alpha);
    source = &plainColour;
}

void AM_Context::setCurrentObject(void* object)
{
    currentObject = object;
}

void* AM_Context::getCurrentObject() const
{
    return currentObject;
}

void AM_Context::setTintColour(const AM_Colour* colour)
{
    tint = colour;
}

// The result is one scratch colour that the next call overwrites. Only the four channels are
// copied, so a gradient comes back flat, in its own first colour.
const AM_Colour* AM_Context::tintColour(const AM_Colour* colour)
{
    if (colour) {
        tintedColour.copyRgba(*colour);
    } else {
        tintedColour.setRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
    }
    if (tint) {
        tintedColour.tintWith(*tint);
    }
    return &tintedColour;
}

void AM_Context::setFont(AM_Font* newFont)
{
    font = newFont;
}

void AM_Context::setFontSize(float size)
{
    fontSize = size;
}

float AM_Context::getPixelFontSize() const
{
    return std::floor(getScale() * fontSize);
}

float AM_Context::measureTextPixels(const char*)
{
    return 0.0f;
}

float AM_Context::measureText(const std::string& text)
{
    const float pixels = measureTextPixels(text.c_str());
    return scale > 0.0f ? pixels / scale : 0.0f;
}

void AM_Context::drawText(const char* text, const Rect& box, int32_t align, bool centreVertically)
{
    if (!pixels) {
        drawTextInRect(text, box, align, centreVertically);
    }
}

void AM_Context::drawTextInRect(const char*, const Rect&, int32_t, bool) {}

void AM_Context::setReservedPair(float first, float second)
{
    reservedPairA = first;
    reservedPairB = second;
}

void AM_Context::setReservedFlag(bool flag)
{
    reservedFlag = flag;
}

Rect AM_Context::toClipUnits(const Rect& rect) const
{
    // Written as a negated comparison so that a NaN scale is caught too; the rectangle then stays
    // unshifted.
    if (!(scale > 0.0f) || !std::isfinite(scale) || !std::isfinite(originX) || !std::isfinite(originY)) {
        return rect;
    }
    // The origin is in pixels, the clip in unscaled units: with scale 2 and originX 100, x = 10
    // becomes 60. Sizes do not change.
    return {rect.x + originX / scale, rect.y + originY / scale, rect.width, rect.height};
}

void AM_Context::setClipRect(const Rect& rect)
{
    clip = toClipUnits(rect);
}

void AM_Context::intersectClipRect(const Rect& rect)
{
    const Rect r = toClipUnits(rect);
    // A clip from 0 to 100 met by a rectangle from 80 to 130 leaves x = 80 and width 20. A NaN
    // coordinate fails the overlap test and so empties the clip.
    const Rect c = clip;
    // Touching edges count as overlapping.
    if (r.y <= c.y + c.height && r.x <= c.x + c.width && c.x <= r.x + r.width && c.y <= r.y + r.height) {
        const float x = std::max(c.x, r.x);
        const float y = std::max(c.y, r.y);
        clip = {x, y, std::min(r.x + r.width, c.x + c.width) - x, std::min(r.y + r.height, c.y + c.height) - y};
    } else {
        clip.width = 0.0f;
        clip.height = 0.0f;
    }
}

Rect AM_Context::getClipRect() const
{
    // Shifting an empty rectangle yields the bare origin offset; subtracting it undoes the shift
    // of setClipRect.
    const Rect offset = toClipUnits({0.0f, 0.0f, 0.0f, 0.0f});
    return {clip.x - offset.x, clip.y - offset.y, clip.width, clip.height};
}

void AM_Context::pushClip()
{
    // Slots 1 to CLIP_SLOTS - 1 take saved clips. Further pushes are only counted, so that their
    // pops do not consume an outer level's slot; the clip then stays as it is at such a pop.
    if (clipDepth + 1 >= CLIP_SLOTS) {
        ++clipOverflow;
        return;
    }
    clipSlots[clipDepth + 1] = clip;
    ++clipDepth;
}

void AM_Context::popClip()
{
    if (clipOverflow > 0) {
        --clipOverflow;
        return;
    }
    clip = clipSlots[clipDepth];
    if (clipDepth > 0) {
        --clipDepth;
    }
}

void AM_Context::setReservedMode(int32_t mode)
{
    reservedMode = mode;
}

void AM_Context::paintInto(AM_Context& target, const Rect& destination, int32_t mode)
{
    if (mode == 0) {
        mode = target.getBlendMode();
    }
    if (getPixels() && target.getPixels()) {
        compositeInto(target, destination, mode);
    }
}

PixelBGRA* AM_Context::getPixels() const
{
    return pixels;
}

void AM_Context::beginPixelAccess() {}

void AM_Context::endPixelAccess() {}

// Brackets pixel access by scope, so endPixelAccess also runs on an early return or an exception.
// The context must outlive this object.
AM_PixelAccess::AM_PixelAccess(AM_Context& target) : context(target)
{
    context.beginPixelAccess();
}

AM_PixelAccess::~AM_PixelAccess()
{
    context.endPixelAccess();
}

int32_t AM_Context::getWidth() const
{
    return width;
}

int32_t AM_Context::getStride() const
{
    return stride;
}

int32_t AM_Context::getHeight() const
{
    return height;
}

int32_t AM_Context::getBufferWidth() const
{
    return width;
}

int32_t AM_Context::getBufferStride() const
{
    return stride;
}

int32_t AM_Context::getBufferHeight() const
{
    return height;
}

void AM_Context::setReservedOrigin(float x, float y)
{
    reservedOriginX = x;
    reservedOriginY = y;
}

// Returns the new count, so the first light gives 1 and is read back with getLight(0); 0 means the
// list is full. Lighting objects are prepared once, on being added.
int32_t AM_Context::addLight(AM_GuiObject* light)
{
    if (lightCount >= MAX_LIGHTS) {
        return 0;
    }
    lights[lightCount++] = light;
    if (auto* lighting = dynamic_cast<AM_LightingObject*>(light)) {
        lighting->prepare();
    }
    return lightCount;
}

void AM_Context::truncateLights(int32_t count)
{
    // Can only shorten the list; a negative or larger count changes nothing. Dropped entries are
    // not deleted.
    if (count >= 0 && count < lightCount) {
        lightCount = count;
    }
}

void AM_Context::truncatePrimitives(int32_t count)
{
    if (count >= 0 && count < primitiveCount) {
        primitiveCount = count;
    }
}

AM_GuiObject* AM_Context::getLight(int32_t index) const
{
    return index >= 0 && index < lightCount ? lights[index] : nullptr;
}

int32_t AM_Context::addPrimitive(AM_GuiObject* primitive)
{
    if (primitiveCount >= MAX_PRIMITIVES) {
        return 0;
    }
    primitives[primitiveCount++] = primitive;
    if (auto* lighting = dynamic_cast<AM_LightingObject*>(primitive)) {
        lighting->prepare();
    }
    return primitiveCount;
}

AM_GuiObject* AM_Context::getPrimitive(int32_t index) const
{
    return index >= 0 && index < primitiveCount ? primitives[index] : nullptr;
}
