// The noise-texture filter: its property rows, gate and call of the kernel.

#include "AM_View/Controls/Filters/AM_View_PNoise.h"

#include "AM_View/Controls/Filters/AM_ImageFilterTarget.h"
#include "graphics/AM_Colour.h"

namespace {

// Replaces the colours of what the parent pane has drawn with a noise texture, then lets the base
// class draw. The property rows point straight at the fields that drawInRect passes to the kernel,
// so an edited value takes effect at the next draw that passes the gate. The colour slot
// registered from this table is the one read back as getColour(0).
const char kColourSlots[][32] = {"NoiseGradient"};

} // namespace

AM_View_PNoise::AM_View_PNoise(AM_ViewManBase* viewManager, const float rect[4])
    : AM_ViewControl(viewManager, rect)
{
    nameAfterType();
    setCreator(&create);
    registerColourGraphicSlots(FLAG_FILTER, 0, nullptr, 0, nullptr, 1, kColourSlots, 0, nullptr, false);
}

AM_View_PNoise::~AM_View_PNoise() = default;

AM_ViewControl* AM_View_PNoise::create(AM_ViewManBase* viewManager, const float rect[4])
{
    return new AM_View_PNoise(viewManager, rect);
}

int32_t AM_View_PNoise::getPropertyNames(PropertyEntry* out)
{
    using K = PropertyEntry;
    AM_PerlinSettings& s = settings;
    int32_t n = 0;
    out[n++] = makePropertyRow("Octaves", K::INTEGER, &s.octaves, 1, 9, 8, 1);
    out[n++] = makePropertyRow("Alpha", K::FLOAT, &s.alpha, 0, 9, 2, 0.1f);
    out[n++] = makePropertyRow("Beta", K::FLOAT, &s.beta, 0, 9, 2, 0.1f);
    out[n++] = makePropertyRow("zoomX", K::FLOAT, &s.zoomX, 0, 100, 1, 0.1f);
    out[n++] = makePropertyRow("zoomY", K::FLOAT, &s.zoomY, 0, 100, 1, 0.1f);
    out[n++] = makePropertyRow("ParentBounds", K::BOOLEAN, &parentBounds, 0, 1, 1, 1);
    // The base's rows start right behind the 6 written here, so out needs room for both sets, and
    // the sum is returned.
    return n + AM_ViewControl::getPropertyNames(out + n);
}

float* AM_View_PNoise::getAffectedBounds()
{
    return AM_ImageFilterTarget::affectedBounds(*this, parentBounds);
}

float* AM_View_PNoise::getDrawBounds()
{
    return getAffectedBounds();
}

void AM_View_PNoise::drawInRect(AM_Context& context, const float dirty[4], bool drawMain, bool drawOverlays,
                                bool withSiblings)
{
    // With parentBounds off, the filter's own rectangle must meet the dirty one, yet the texture
    // still goes to the parent's image.
    if (AM_ImageFilterTarget::passesGate(*this, getAffectedBounds(), dirty)) {
        if (AM_Context* target = AM_ImageFilterTarget::parentOffscreen(AM_ImageFilterTarget::parentOf(*this))) {
            AM_PerlinNoise::applyTexture(*target, settings, getColour(0));
        }
    }
    AM_ViewControl::drawInRect(context, dirty, drawMain, drawOverlays, withSiblings);
}
