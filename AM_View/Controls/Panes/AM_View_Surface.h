#pragma once
// AM_View_Surface: a marker among the children of a pane. It has no area of
// its own: it covers its parent pane and divides the pane's children into
// sections. When the pane draws through its off-screen image, each surface
// decides how the children after it are composed: with its blend mode
// ("switch blendmode"), through its own off-screen image composited with its
// blend mode ("offscreen buffer"), or drawn live on the screen ("live
// drawing"). It draws its background graphic over the parent's area.
//
// Design notes:
// - The off-screen context is made by the pane's drawing when the surface
//   first composes through it, and lives until the surface goes; its size
//   follows the parent (boundsChanged). Like the pane's, it holds the
//   parent in device pixels: its size and origin are the parent's times the
//   scale the view manager gave it. Only 1..8192 pixels a side are made.
// - contentValid is set and cleared by the pane's drawing.
// - Threads: the editor (host main) thread only.

#include "AM_View/AM_ViewControl.h"

class AM_Context;

class AM_View_Surface : public AM_ViewControl {
public:
    enum Compositing : int32_t { SWITCH_BLENDMODE = 0, OFFSCREEN_BUFFER = 1, LIVE_DRAWING = 2 };
    /// Size of a surface the registry makes without a rectangle.
    static constexpr float DEFAULT_SIZE = 32.0f;

    /// [main] A surface "Surface <id>", flags bit 0x4000, the graphic slot
    /// "SurfaceBackground" (the "defaultSurfaceBackground" graphic while the
    /// skin editor is available).
    AM_View_Surface(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] Destroys the off-screen context, then the base.
    ~AM_View_Surface() override;
    /// [main] The registry entry "Surface".
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    int32_t getPropertyNames(PropertyEntry* out) override;
    const char* getTypeName() const override { return "Surface"; }
    /// [main] The parent's bounds; its own without a parent.
    float* getDrawBounds() override;
    /// [main] The background graphic over the parent's bounds, value 1.
    void draw(AM_Context& context) override;
    AM_Context* getOffscreenContext() override;
    /// [main] Refits the off-screen context to the parent at the image's
    /// scale (size truncated, origin at minus the parent's corner, both
    /// times the scale); a parent outside 1..8192 pixels a side drops it.
    void boundsChanged() override;

    /// [main] Makes the off-screen context over the parent's bounds, its
    /// origin at minus the parent's corner times the image's scale; nothing
    /// without a parent or for a size outside 1..8192 a side.
    virtual void createOffscreen();

    int32_t getCompositing() const { return compositing; }
    void setCompositing(int32_t mode) { compositing = mode; }
    int32_t getBlendMode() const { return blendMode; }
    void setBlendMode(int32_t mode) { blendMode = mode; }
    bool keepsOffscreenCached() const { return keepOffscreenCached; }
    bool isContentValid() const { return contentValid; }
    void setContentValid(bool valid) { contentValid = valid; }

private:
    AM_Context* offscreen = nullptr;
    int32_t compositing = SWITCH_BLENDMODE;
    int32_t blendMode = 0;
    bool contentValid = false;
    bool keepOffscreenCached = true;
};
