#pragma once
// AM_View_Shadow ("Shadow"): the shadow and bevel filter among a pane's
// children. From the alpha of what the pane has drawn it adds, each only
// when its strength is above zero, a coloured highlight along the edges
// facing "angle", a dark shade along the opposite edges and a blurred
// black drop shadow offset by "angle" and "distance" (AM_ShadowFilter).
//
// Design notes:
// - Gate as every filter (AM_ImageFilterTarget.h), with the parent's
//   rectangle as the one that must meet the dirty rectangle; the target is
//   chosen as the standard filter's.
// - The kernel object holds the two byte masks of the target's size between
//   frames; they are made again when the target's size changes and freed
//   with the control. The skip mask is all zero (no step writes it), so
//   every position takes part in the drop shadow.
// - "inside" is stored, shown and saved; nothing reads it.
// - Editor (host main) thread only.

#include "AM_View/AM_ViewControl.h"
#include "graphics/AM_ShadowFilter.h"

class AM_View_Shadow : public AM_ViewControl {
public:
    /// [main] A filter "Shadow <id>", flags bit 0x8000, the colour slot
    /// "Highlight" (the skin's "defaultHighlight", or empty), the initial
    /// values of the property table, no masks.
    AM_View_Shadow(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] Frees both masks (the kernel object), then the base.
    ~AM_View_Shadow() override;
    /// [main] The registry entry "Shadow".
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    /// [main] "angle", "distance", "blur", "alpha", "inside",
    /// "ParentBounds", "highLight", "shade", "depth", "softness", then the base's rows.
    int32_t getPropertyNames(PropertyEntry* out) override;
    const char* getTypeName() const override { return "Shadow"; }
    /// [main] The base's lines, then the rows at a table default that a new
    /// control does not start with (AM_ImageFilterTarget::writeRowsAtTableDefault).
    void writeLayoutProperties(std::FILE* file) override;
    /// [main] The parent's rectangle when "ParentBounds" is on and there is
    /// a parent, else its own.
    float* getAffectedBounds();
    float* getDrawBounds() override;
    /// [main] applyShadow on the target when the gate passes, then the base drawing.
    void drawInRect(AM_Context& context, const float dirty[4], bool drawMain, bool drawOverlays,
                    bool withSiblings) override;

    /// [main] Highlight, shade and drop shadow on target with this filter's
    /// properties; the highlight colour is the slot's, else the view
    /// manager's "white".
    virtual void applyShadow(AM_Context& target);

    /// [main] The properties as the kernel takes them, and the kernel with its masks.
    const AM_ShadowSettings& getSettings() const { return settings; }
    const AM_ShadowFilter& getKernel() const { return kernel; }
    bool isInside() const { return inside; }
    bool usesParentBounds() const { return parentBounds; }

private:
    /// [any] The table's own rows over the given values.
    static int32_t fillRows(PropertyEntry* out, AM_ShadowSettings& s, bool& insideValue, bool& parentBoundsValue);

    AM_ShadowSettings settings;
    bool inside = false;
    bool parentBounds = true;
    AM_ShadowFilter kernel;
};
