/*
 * Gives tests a shape that logs its draws and levels, and an image that loads by filling a few
 * pixels and setting a flag when it is drawn while not loaded. Nothing is painted or decoded.
 */
#include "AM_View/support/AM_FakeGraphics.h"

AM_TestShape::AM_TestShape(AM_ViewManBase* owner, int32_t skin, const char* shapeName)
    : AM_Graphic(owner, skin)
{
    if (shapeName) {
        setName(shapeName);
    }
}

void AM_TestShape::draw(AM_Context&, const Rect& rect, const AM_Colour* colour1, const AM_Colour* colour2,
                        float value, float angleDegrees, float alpha)
{
    draws.push_back(DrawCall{rect, colour1, colour2, value, angleDegrees, alpha});
}

bool AM_TestShape::adjustmentsChanged(bool withSiblings, int32_t gammaIndex)
{
    ++adjustmentCalls;
    // The base is called before reportsChange is looked at, since the short-circuit below would
    // otherwise skip it.
    const bool below = AM_Graphic::adjustmentsChanged(withSiblings, gammaIndex);
    return reportsChange || below;
}

void AM_TestShape::keepLevel(float level)
{
    levels.push_back(level);
}

AM_FakeImage::AM_FakeImage(AM_ViewManBase* owner, int32_t skin, const char* imageFileName)
    : AM_PngGraphic(owner, skin)
{
    imageKind = 1;
    if (imageFileName) {
        setFileName(imageFileName);
    }
}

void AM_FakeImage::draw(AM_Context&, const Rect&, const AM_Colour*, const AM_Colour*, float, float, float)
{
    if (!isLoaded()) {
        load();
    }
}

bool AM_FakeImage::isLoaded() const
{
    return loaded.load(std::memory_order_acquire);
}

void AM_FakeImage::load()
{
    loadCount.fetch_add(1, std::memory_order_relaxed);
    if (failing.load(std::memory_order_relaxed)) {
        return;
    }
    pixels.assign(64, PixelBGRA{10, 20, 30, 255});
    // Set last and with release order, so a thread that sees the flag through isLoaded also sees
    // the pixels.
    loaded.store(true, std::memory_order_release);
}
