#pragma once
// AM_View_BumpFilter ("BumpFilter"): an image filter among a pane's
// children that embosses what the pane has drawn. The alpha of the parent
// pane's off-screen image is the height field; lit slopes get white at
// "highLight" strength, slopes facing away black at "shade" strength
// (AM_ImageFilters::applyBump).
//
// Design notes:
// - Gate as every filter (AM_ImageFilterTarget.h); the target is always the
//   parent pane's off-screen context, never the context passed in.
// - Every pass lowers the opaque bytes of flat areas from 255 to 254 (the
//   kernel's integer blend divides by 256): kept, skins are made with it.
// - No state between frames. Editor (host main) thread only.

#include "AM_View/AM_ViewControl.h"

class AM_View_BumpFilter : public AM_ViewControl {
public:
    /// [main] A filter "BumpFilter <id>", flags bit 0x8000, no slots,
    /// highLight and shade 1.
    AM_View_BumpFilter(AM_ViewManBase* viewMan, const float rect[4]);
    ~AM_View_BumpFilter() override;
    /// [main] The registry entry "BumpFilter".
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    /// [main] "highLight", "shade" (table default 0.5 each), then the base's rows.
    int32_t getPropertyNames(PropertyEntry* out) override;
    const char* getTypeName() const override { return "BumpFilter"; }
    /// [main] The base's lines, then the rows at a table default that a new
    /// control does not start with (AM_ImageFilterTarget::writeRowsAtTableDefault).
    void writeLayoutProperties(std::FILE* file) override;
    /// [main] The parent's rectangle when there is a parent, else its own.
    float* getAffectedBounds();
    float* getDrawBounds() override;
    /// [main] applyBump on the parent's off-screen context when the gate
    /// passes and it has pixels, then the base drawing.
    void drawInRect(AM_Context& context, const float dirty[4], bool drawMain, bool drawOverlays,
                    bool withSiblings) override;

    /// [main] The emboss of target with this filter's strengths.
    virtual void applyBump(AM_Context& target);

    float getHighLight() const { return highLight; }
    float getShade() const { return shade; }

private:
    /// [any] The table's own rows over the given values.
    static int32_t fillRows(PropertyEntry* out, float& highLightValue, float& shadeValue);

    float highLight = 1.0f;
    float shade = 1.0f;
};
