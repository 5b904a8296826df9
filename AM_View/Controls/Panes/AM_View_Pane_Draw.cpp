// The pane's drawing: its background, the rounded highlight, the overlay
// level, the off-screen cache and the sections that surfaces compose.
//
// The cache holds the background and the children up to the composite
// point, the last image filter or light among the children; what follows
// is drawn on the screen every time. Children before the composite point
// are not drawn again while the cache holds, so content that changes
// belongs after the last filter or light, or in a "live drawing" surface.

#include "AM_View/Controls/Panes/AM_View_Pane.h"

#include "AM_View/Controls/Lighting/AM_LightingScope.h"
#include "AM_View/Controls/Panes/AM_View_Surface.h"
#include "ObjectLibrary/AM_FormattedText.h"
#include "ObjectLibrary/AM_Logger.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "graphics/AM_RectShapes.h"

#include <algorithm>
#include <cmath>

namespace {

// The outline of the rounded highlight, shared by every pane: drawing runs
// on the editor thread only, and the outline is made without allocation.
Point highlightOutline[256] = {};

// Touching edges count as overlapping.
bool overlaps(const float a[4], const float b[4])
{
    return a[0] <= b[0] + b[2] && b[0] <= a[0] + a[2] && a[1] <= b[1] + b[3] && b[1] <= a[1] + a[3];
}

bool isCompositePoint(const AM_ViewControl& control)
{
    return (control.getFlags() & (AM_GuiObject::FLAG_FILTER | AM_GuiObject::FLAG_LIGHTING)) != 0;
}

Rect toRect(const float b[4])
{
    return Rect{b[0], b[1], b[2], b[3]};
}

float imageScale(const AM_Context* image)
{
    return AM_View_Pane::offscreenScale(image);
}

} // namespace

float AM_View_Pane::offscreenScale(const AM_Context* image)
{
    const float scale = image ? image->getScale() : 1.0f;
    return std::isfinite(scale) && scale > 0.0f ? scale : 1.0f;
}

bool AM_View_Pane::offscreenSizeFits(float width, float height, int32_t& widthOut, int32_t& heightOut)
{
    if (!(width >= 1.0f && width < MAX_OFFSCREEN_SIDE + 1.0f && height >= 1.0f &&
          height < MAX_OFFSCREEN_SIDE + 1.0f)) {
        return false;
    }
    // A product of a unit size and a scale lands a hair below a whole pixel.
    widthOut = static_cast<int32_t>(width + 1.0e-3f);
    heightOut = static_cast<int32_t>(height + 1.0e-3f);
    return true;
}

void AM_View_Pane::logOversizeOnce(float width, float height)
{
    if (!oversizeLogged) {
        oversizeLogged = true;
        logMessage("Pane %s: %f x %f is no size for an off-screen image (1 to 8192 a side); drawn live", name,
                   width, height);
    }
}

void AM_View_Pane::draw(AM_Context& context)
{
    if (collapsed) {
        return;
    }
    AM_Graphic* layerGraphic = getGraphic(currentLayer);
    AM_Graphic* firstGraphic = getGraphic(0);
    const bool noGraphic = !layerGraphic && !firstGraphic;
    Rect r = toRect(bounds);
    if (inset > 0.0f) {
        r = Rect{r.x + inset, r.y + inset, r.width - 2.0f * inset, r.height - 2.0f * inset};
    }
    const AM_Colour* background = getColour(BACKGROUND);
    const AM_Colour* border = getColour(BORDER);
    const AM_Colour* highlight = getColour(BACK_HIGHLIGHT);
    const bool highlighted = highlight && highlightLayer >= 0 && highlightLayer < MAX_LAYERS;
    if (highlighted && radius == 0.0f) {
        context.setColour(highlight);
        context.fillRect(r);
    } else if (noGraphic && background) {
        context.setColour(background);
        context.fillRect(r);
    }
    if (layerGraphic) {
        layerGraphic->draw(context, r, background, border, 1.0f, 0.0f, 1.0f);
    } else {
        if (firstGraphic) {
            firstGraphic->draw(context, r, background, border, 1.0f, 0.0f, 1.0f);
        }
        if (noGraphic && border) {
            context.setColour(border);
            context.strokeRect(Rect{r.x + 0.5f, r.y + 0.5f, r.width - 1.0f, r.height - 1.0f}, 0.8f);
        }
    }
    if (highlighted && radius > 0.0f) {
        context.setColour(highlight);
        const Rect outline{r.x + 1.0f, r.y + 1.0f, r.width - 2.0f, r.height - 2.0f};
        const int32_t count = computeCirclePoints(highlightOutline, &outline, radius);
        context.strokePolyline(highlightOutline, count, true, 2.0f);
    }
}

void AM_View_Pane::drawInRect(AM_Context& ctx, const float dirty[4], bool drawMain, bool drawOverlays,
                              bool withSiblings)
{
    const int32_t level = std::clamp(overlayLevel, 0, 127);
    if (level != registeredOverlayLevel && viewMan) {
        if (level > 0) {
            viewMan->addOverlayPane(this, true, 0);
        } else {
            viewMan->removeOverlayPane(this);
            viewMan->invalidateRect(bounds);
        }
        registeredOverlayLevel = static_cast<uint8_t>(level);
    }
    // A pane on an overlay level is drawn only by the view manager's overlay pass.
    if (level == 0 || drawingAsOverlay) {
        // The pane's own lights and primitives, for its children only.
        const AM_LightingScope lighting(*this, ctx);
        const int32_t saved = ctx.getBlendMode();
        if (blendMode >= 1 && blendMode <= 12) {
            ctx.setBlendMode(blendMode);
        }
        if (offscreen && offscreenMadeAtScale != ctx.getScale()) {
            // The window's scale changed since the image was made: an image
            // of the old scale would be stretched (blurred) or misplaced.
            delete offscreen;
            offscreen = nullptr;
            cacheValid = false;
        }
        if (!offscreen && useOffscreen) {
            offscreenMadeAtScale = ctx.getScale();
            createOffscreen();
            boundsChanged();
            cacheValid = false;
        }
        if (!offscreen || (state & STATE_EDIT)) {
            cacheValid = false;
            AM_ViewControl::drawInRect(ctx, dirty, drawMain, drawOverlays, false);
        } else if (overlaps(bounds, dirty) && isShown(true)) {
            drawThroughOffscreen(ctx, dirty, drawMain, drawOverlays);
        }
        ctx.setBlendMode(saved);
    }
    if (withSiblings) {
        for (AM_Tree* node = nextSibling; node; node = node->getNextSibling()) {
            if (AM_ViewControl* next = asControl(node)) {
                next->drawInRect(ctx, dirty, drawMain, drawOverlays, false);
            }
        }
    }
}

// One draw through the pane's image: where the children draw (target), the
// context the pending section composes into (current), the section whose
// image waits to be composed, and whether the pane's image is on the screen.
struct AM_View_Pane::OffscreenPass {
    AM_View_Pane& pane;
    AM_Context& ctx;
    const Rect paneRect;
    const int32_t width;
    const int32_t height;
    const bool wasValid;
    const bool drawMain;
    const bool drawOverlays;
    AM_Context* target = nullptr;
    AM_Context* current = nullptr;
    AM_View_Surface* pending = nullptr;
    bool composited = false;
    int32_t composites = 0;

    void paintPane()
    {
        pane.offscreen->paintInto(ctx, paneRect, 0);
        composited = true;
        current = &ctx;
        target = &ctx;
    }

    void composePending()
    {
        // While the pane's kept image is not yet painted, a kept section is
        // already part of it: composing it again would apply it twice.
        if (!current) {
            if (pending->keepsOffscreenCached()) {
                pending->setContentValid(true);
            }
            return;
        }
        AM_Context& into = *current;
        const int32_t savedMode = into.getBlendMode();
        into.setBlendMode(pending->getBlendMode());
        pending->getOffscreenContext()->paintInto(into, paneRect, 0);
        into.setBlendMode(savedMode);
        if (pending->keepsOffscreenCached()) {
            pending->setContentValid(true);
        }
    }

    void drawInto(AM_ViewControl& c, AM_Context& t) { c.drawInRect(t, pane.bounds, drawMain, drawOverlays, false); }

    void drawChild(AM_ViewControl& c)
    {
        auto* surface = (c.getFlags() & FLAG_SURFACE) ? dynamic_cast<AM_View_Surface*>(&c) : nullptr;
        if (pending && surface && pending->getOffscreenContext()) {
            composePending();
        }
        if (surface) {
            drawSection(*surface);
        } else if (target) {
            drawInto(c, *target);
        }
        if (isCompositePoint(c)) {
            --composites;
            if (composites == 0 && target == current && !composited) {
                paintPane();
            }
        }
        if (!c.getNextSibling()) {
            if (pending && pending->getOffscreenContext()) {
                composePending();
            }
        }
    }

    void drawSection(AM_View_Surface& surface)
    {
        switch (surface.getCompositing()) {
        case AM_View_Surface::LIVE_DRAWING:
            if (!composited) {
                paintPane();
            }
            ctx.setBlendMode(surface.getBlendMode());
            current = target = &ctx;
            pending = nullptr;
            drawInto(surface, ctx);
            break;
        case AM_View_Surface::OFFSCREEN_BUFFER: drawBufferedSection(surface); break;
        case AM_View_Surface::SWITCH_BLENDMODE:
            if (current) {
                current->setBlendMode(surface.getBlendMode());
                target = current;
                pending = nullptr;
                drawInto(surface, *target);
            }
            break;
        default:
            pending = &surface;
            if (target) {
                drawInto(surface, *target);
            }
            break;
        }
    }

    void drawBufferedSection(AM_View_Surface& surface)
    {
        if (!surface.getOffscreenContext()) {
            surface.createOffscreen();
            surface.setContentValid(false);
        }
        AM_Context* own = surface.getOffscreenContext();
        if (own && surface.keepsOffscreenCached() && wasValid && surface.isContentValid()) {
            // The kept image stands for its section: nothing of it is drawn.
            pending = &surface;
            target = nullptr;
        } else if (own && own->setSize(width, height)) {
            own->setOrigin(-pane.bounds[0] * imageScale(own), -pane.bounds[1] * imageScale(own));
            own->clear();
            own->setBlendMode(AM_BLEND_NORMAL);
            pending = &surface;
            target = own;
            drawInto(surface, *own);
        } else {
            // No image of its own could be had: the section is drawn
            // where the pane draws.
            pending = nullptr;
            if (target) {
                drawInto(surface, *target);
            }
        }
    }
};

void AM_View_Pane::drawThroughOffscreen(AM_Context& ctx, const float dirty[4], bool drawMain, bool drawOverlays)
{
    // The image holds the pane in device pixels: its size and origin are
    // the bounds times its scale, which the view manager gave it.
    const float scale = imageScale(offscreen);
    int32_t width = 0;
    int32_t height = 0;
    if (!offscreenSizeFits(bounds[2] * scale, bounds[3] * scale, width, height)) {
        cacheValid = false;
        AM_ViewControl::drawInRect(ctx, dirty, drawMain, drawOverlays, false);
        return;
    }
    // A new size makes a new, empty image: only then is it resized, so a
    // kept image survives the draws.
    if (offscreen->getWidth() != width || offscreen->getHeight() != height) {
        offscreen->setSize(width, height);
        offscreen->setOrigin(-bounds[0] * scale, -bounds[1] * scale);
        cacheValid = false;
    }
    const bool wasValid = cacheValid;
    // The lights of the target light what is drawn into the image too.
    offscreen->clearLights();
    offscreen->clearPrimitives();
    for (int32_t i = 0; i < ctx.getLightCount(); ++i) {
        offscreen->addLight(ctx.getLight(i));
    }
    AM_LightingScope::listPrimitives(*this, *offscreen);
    OffscreenPass pass{*this, ctx, toRect(bounds), width, height, wasValid, drawMain, drawOverlays};
    for (AM_Tree* node = firstChild; node; node = node->getNextSibling()) {
        if (auto* c = asControl(node); c && isCompositePoint(*c)) {
            ++pass.composites;
        }
    }

    if (!filtersOnBackground) {
        draw(ctx);
    }
    if (!cacheValid) {
        pass.target = offscreen;
        offscreen->clear();
        // A "switch blendmode" section of the last draw left its mode here.
        offscreen->setBlendMode(AM_BLEND_NORMAL);
        if (filtersOnBackground) {
            draw(*offscreen);
        }
    }
    pass.current = pass.target;
    for (AM_Tree* node = firstChild; node; node = node->getNextSibling()) {
        if (auto* c = asControl(node)) {
            pass.drawChild(*c);
        }
    }
    // Also a pane without children shows its image.
    if (!pass.composited) {
        pass.paintPane();
    }
    if (keepOffscreenCached) {
        cacheValid = true;
    }
    if (drawOverlays) {
        drawOverlay(ctx);
    }
}

void AM_View_Pane::drawAsOverlay(AM_Context& context, const float dirty[4])
{
    drawingAsOverlay = true;
    if (state & STATE_EDIT) {
        drawInRect(context, bounds, true, true, true);
        if (auto* child = asControl(firstChild)) {
            child->drawInRect(context, dirty, true, true, true);
        }
    } else {
        drawInRect(context, dirty, true, true, false);
    }
    drawingAsOverlay = false;
}

bool AM_View_Pane::coversRect(const float rect[4])
{
    if (overlayLevel == 0 || !visible || !rect) {
        return false;
    }
    const bool inside = rect[0] >= bounds[0] && rect[1] >= bounds[1] && rect[0] + rect[2] <= bounds[0] + bounds[2] &&
                        rect[1] + rect[3] <= bounds[1] + bounds[3];
    if (!inside) {
        return false;
    }
    AM_Graphic* g = getGraphic(currentLayer);
    if (!g) {
        g = getGraphic(0);
    }
    if (g) {
        return !g->hasTransparency();
    }
    const AM_Colour* background = getColour(BACKGROUND);
    return background && !background->hasTransparency(false);
}

void AM_View_Pane::drawEditOverlay(AM_Context& context)
{
    AM_ViewControl::drawEditOverlay(context);
    if (!(state & STATE_EDIT)) {
        return;
    }
    char text[80];
    printFormatted(text, "%s - Layer %d", name, currentLayer + 1);
    constexpr float fontSize = 12.0f;
    context.setFontSize(fontSize);
    context.setColourRGBA(0.0f, 0.0f, 0.4f, 0.2f);
    context.drawText(text, Rect{bounds[0], bounds[1], bounds[2], fontSize}, 1, false);
}

AM_Context* AM_View_Pane::getOffscreenContext()
{
    return offscreen;
}

void AM_View_Pane::createOffscreen()
{
    if (!viewMan) {
        return;
    }
    int32_t width = 0;
    int32_t height = 0;
    if (!offscreenSizeFits(bounds[2], bounds[3], width, height)) {
        logOversizeOnce(bounds[2], bounds[3]);
        return;
    }
    delete offscreen;
    offscreen = viewMan->createOffscreenContext(bounds);
    if (!offscreen) {
        return;
    }
    offscreen->setOrigin(-bounds[0] * imageScale(offscreen), -bounds[1] * imageScale(offscreen));
    boundsChanged();
}

void AM_View_Pane::boundsChanged()
{
    if (!useOffscreen) {
        return;
    }
    if (!offscreen) {
        createOffscreen();
        if (!offscreen) {
            return;
        }
    }
    const float scale = imageScale(offscreen);
    int32_t width = 0;
    int32_t height = 0;
    if (!offscreenSizeFits(bounds[2] * scale, bounds[3] * scale, width, height)) {
        // Too large now: the pane draws live until it fits again.
        logOversizeOnce(bounds[2], bounds[3]);
        delete offscreen;
        offscreen = nullptr;
        cacheValid = false;
        return;
    }
    if (offscreen->getWidth() != width || offscreen->getHeight() != height) {
        offscreen->setSize(width, height);
        cacheValid = false;
    }
    offscreen->setOrigin(-bounds[0] * scale, -bounds[1] * scale);
}
