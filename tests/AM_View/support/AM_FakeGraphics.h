#pragma once
// Graphics for tests: a shape that records what it is asked, and an image
// whose load is counted instead of decoding a file. Both are safe to use
// from the image loader's thread where AM_PngGraphic says so.

#include "graphics/AM_PngGraphic.h"

#include <atomic>
#include <cstdint>
#include <vector>

/// A plain graphic that records its draws, LED levels and adjustment calls.
class AM_TestShape : public AM_Graphic {
public:
    struct DrawCall {
        Rect rect;
        const AM_Colour* colour1;
        const AM_Colour* colour2;
        float value;
        float angleDegrees;
        float alpha;
    };

    AM_TestShape(AM_ViewManBase* viewMan, int32_t skinIndex, const char* name = nullptr);

    using AM_Graphic::draw;
    void draw(AM_Context& context, const Rect& rect, const AM_Colour* colour1, const AM_Colour* colour2, float value,
              float angleDegrees, float alpha) override;
    bool adjustmentsChanged(bool withSiblings, int32_t gammaIndex) override;

    std::vector<DrawCall> draws;
    std::vector<float> levels;
    int32_t adjustmentCalls = 0;
    /// What adjustmentsChanged reports of this graphic itself.
    bool reportsChange = false;

protected:
    void keepLevel(float level) override;
};

/// An image graphic whose load sets a flag and counts; with `failing` the
/// load leaves it unloaded, as a back end whose decoder gives up might.
class AM_FakeImage : public AM_PngGraphic {
public:
    AM_FakeImage(AM_ViewManBase* viewMan, int32_t skinIndex, const char* fileName = nullptr);

    using AM_Graphic::draw;
    void draw(AM_Context& context, const Rect& rect, const AM_Colour* colour1, const AM_Colour* colour2, float value,
              float angleDegrees, float alpha) override;
    bool isLoaded() const override;
    void load() override;

    /// The file name through the protected setter.
    void setTestFileName(const char* name) { setFileName(name); }

    std::atomic<bool> loaded{false};
    std::atomic<int32_t> loadCount{0};
    std::atomic<bool> failing{false};
    /// Written by load (on whichever thread loads); read after the loader is joined.
    std::vector<PixelBGRA> pixels;
};
