// The surface: its property rows, its background and its off-screen context.

#include "AM_View/Controls/Panes/AM_View_Surface.h"

#include "AM_View/Controls/Panes/AM_View_Pane.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

namespace {

const char kGraphicSlots[][32] = {"SurfaceBackground"};

const char kBlendModeChoices[][32] = {"selected", "normal",   "multiply",   "screen", "overlay",
                                      "darken",   "lighten",  "colourdodge", "colourburn", "difference",
                                      "colour",   "alpha",    "erase",      ""};
const char kCompositingChoices[][32] = {"switch blendmode", "offscreen buffer", "live drawing", ""};

AM_ViewControl* parentControl(AM_Tree* node)
{
    // A null node yields a null parent here, so callers only have to test the result.
    return asControl(node ? node->getParent() : nullptr);
}

} // namespace

AM_View_Surface::AM_View_Surface(AM_ViewManBase* viewManager, const float rect[4])
    : AM_ViewControl(viewManager, rect)
{
    nameAfterType();
    setCreator(&create);
    registerColourGraphicSlots(FLAG_SURFACE, 0, nullptr, 0, nullptr, 0, nullptr, 1, kGraphicSlots, false);
}

AM_View_Surface::~AM_View_Surface()
{
    // The surface owns this context: it is deleted here, in createOffscreen and in boundsChanged,
    // so code that takes the pointer from getOffscreenContext must not keep it across those calls.
    delete offscreen;
    offscreen = nullptr;
}

AM_ViewControl* AM_View_Surface::create(AM_ViewManBase* viewManager, const float rect[4])
{
    return new AM_View_Surface(viewManager, rect);
}

int32_t AM_View_Surface::getPropertyNames(PropertyEntry* out)
{
    using K = PropertyEntry;
    int32_t n = 0;
    // The row holds the address of the field, so it must not outlive the surface. The range 0 to
    // 12 covers the thirteen named choices and has to grow with that list.
    out[n++] = makePropertyRow("BlendMode", K::INTEGER, &blendMode, 0, 12, 0, 1, kBlendModeChoices);
    out[n++] = makePropertyRow("compositing", K::INTEGER, &compositing, 0, 2, 0, 1, kCompositingChoices);
    out[n++] = makePropertyRow("keepOffscreenCached", K::BOOLEAN, &keepOffscreenCached, 0, 1, 1, 1);
    // The base class writes after the three rows above, so the caller's array needs room for both
    // sets.
    return n + AM_ViewControl::getPropertyNames(out + n);
}

float* AM_View_Surface::getDrawBounds()
{
    // This hands out the parent's own array, not a copy.
    if (AM_ViewControl* up = parentControl(this)) {
        return up->getBounds();
    }
    return bounds;
}

void AM_View_Surface::draw(AM_Context& context)
{
    if (AM_Graphic* g = getGraphic(0)) {
        const float* area = getDrawBounds();
        g->draw(context, Rect{area[0], area[1], area[2], area[3]}, 1.0f);
    }
}

AM_Context* AM_View_Surface::getOffscreenContext()
{
    return offscreen;
}

void AM_View_Surface::createOffscreen()
{
    AM_ViewControl* up = parentControl(this);
    if (!up || !viewMan) {
        return;
    }
    const float* area = up->getBounds();
    int32_t width = 0;
    int32_t height = 0;
    // Both refusals come before the delete below, so a call that makes nothing leaves an earlier
    // context in place.
    if (!AM_View_Pane::offscreenSizeFits(area[2], area[3], width, height)) {
        return;
    }
    delete offscreen;
    offscreen = viewMan->createOffscreenContext(area);
    if (offscreen) {
        // The view manager makes the image in device pixels (the parent's
        // size times the window's scale): its origin is at that scale too,
        // as the pane places its own image.
        const float scale = AM_View_Pane::offscreenScale(offscreen);
        // With the parent at (100, 50) and a scale of 2 the origin becomes (-200, -100).
        offscreen->setOrigin(-area[0] * scale, -area[1] * scale);
    }
}

void AM_View_Surface::boundsChanged()
{
    AM_ViewControl* up = parentControl(this);
    // A surface that has not yet composed through an image stays without one; this only adjusts
    // what exists.
    if (!offscreen || !up) {
        return;
    }
    const float* area = up->getBounds();
    const float scale = AM_View_Pane::offscreenScale(offscreen);
    int32_t width = 0;
    int32_t height = 0;
    if (!AM_View_Pane::offscreenSizeFits(area[2] * scale, area[3] * scale, width, height)) {
        delete offscreen;
        offscreen = nullptr;
        contentValid = false;
        return;
    }
    // A parent that only moves keeps its size, so the content stays valid and just the origin
    // below changes.
    if (offscreen->getWidth() != width || offscreen->getHeight() != height) {
        offscreen->setSize(width, height);
        contentValid = false;
    }
    offscreen->setOrigin(-area[0] * scale, -area[1] * scale);
}
