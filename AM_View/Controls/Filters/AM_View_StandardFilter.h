#pragma once
// AM_View_StandardFilter ("StandardFilter"): an image filter among a pane's
// children. At its turn in the pane's drawing order it rewrites what the
// pane has drawn so far: brightness and contrast, gamma, gaussian blur,
// seeded noise, a hue/saturation/value shift, a blended overlay colour and
// a fade, each only when its property asks for it. Later siblings are drawn
// over the result.
//
// Design notes:
// - Gate and target as every filter (AM_ImageFilterTarget.h); the steps are
//   AM_ImageFilters::applyStandardFilter's, the overlay fills the parent's
//   rectangle with the "Overlay" colour under "Colour BlendMode" (0,
//   "selected", keeps the target's mode).
// - The noise seed is y * 1000 + x of the filter's own bounds, so two
//   filters with the same settings give different, stable noise.
// - No pixel data is kept between frames. Editor (host main) thread only.

#include "AM_View/AM_ViewControl.h"
#include "graphics/AM_ImageFilters.h"

class AM_View_StandardFilter : public AM_ViewControl {
public:
    /// [main] A filter "StandardFilter <id>", flags bit 0x8000, the colour
    /// slot "Overlay" (the skin's "defaultOverlay", or empty), every
    /// property at its initial value ("Colour BlendMode" "overlay").
    AM_View_StandardFilter(AM_ViewManBase* viewMan, const float rect[4]);
    ~AM_View_StandardFilter() override;
    /// [main] The registry entry "StandardFilter".
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    /// [main] "alpha", "brightness", "contrast", "gamma", "noise", "gauss",
    /// "hue", "saturation", "value", "Colour BlendMode", then the base's rows.
    int32_t getPropertyNames(PropertyEntry* out) override;
    const char* getTypeName() const override { return "StandardFilter"; }
    /// [main] The base's lines, then the rows at a table default that a new
    /// control does not start with (AM_ImageFilterTarget::writeRowsAtTableDefault).
    void writeLayoutProperties(std::FILE* file) override;
    /// [main] The parent's rectangle when there is a parent, else its own.
    float* getAffectedBounds();
    /// [main] The affected rectangle: a change redraws the whole parent.
    float* getDrawBounds() override;
    /// [main] The filter's steps on the target when the gate passes, then
    /// the base drawing with the same arguments.
    void drawInRect(AM_Context& context, const float dirty[4], bool drawMain, bool drawOverlays,
                    bool withSiblings) override;

    /// [main] The properties as the kernel takes them.
    const AM_StandardFilterSettings& getSettings() const { return settings; }

private:
    /// [any] The table's own rows over the values of s.
    static int32_t fillRows(PropertyEntry* out, AM_StandardFilterSettings& s);

    AM_StandardFilterSettings settings;
};
