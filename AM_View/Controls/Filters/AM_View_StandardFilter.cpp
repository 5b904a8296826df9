// The standard filter: its property rows, gate and call of the kernel.

#include "AM_View/Controls/Filters/AM_View_StandardFilter.h"

#include "AM_View/Controls/Filters/AM_ImageFilterTarget.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"

namespace {

// Reworks the image the parent pane has drawn so far, then lets the base class draw. drawInRect
// gathers what the kernel needs: the settings edited through the property rows, a noise seed taken
// from the filter's own position, and a callback that paints the overlay colour. The same row
// table also feeds the layout writer, once over the live settings and once over fresh ones.
const char kColourSlots[][32] = {"Overlay"};
// Must match the number of rows in fillRows, which writes into arrays of this size without
// checking a bound.
constexpr int32_t kRows = 10;

} // namespace

AM_View_StandardFilter::AM_View_StandardFilter(AM_ViewManBase* viewManager, const float rect[4])
    : AM_ViewControl(viewManager, rect)
{
    nameAfterType();
    setCreator(&create);
    registerColourGraphicSlots(FLAG_FILTER, 0, nullptr, 0, nullptr, 1, kColourSlots, 0, nullptr, false);
}

AM_View_StandardFilter::~AM_View_StandardFilter() = default;

AM_ViewControl* AM_View_StandardFilter::create(AM_ViewManBase* viewManager, const float rect[4])
{
    return new AM_View_StandardFilter(viewManager, rect);
}

int32_t AM_View_StandardFilter::fillRows(PropertyEntry* out, AM_StandardFilterSettings& s)
{
    using K = PropertyEntry;
    int32_t n = 0;
    out[n++] = makePropertyRow("alpha", K::FLOAT, &s.alpha, 0, 1, 1, 0.01f);
    out[n++] = makePropertyRow("brightness", K::FLOAT, &s.brightness, -1, 1, 0, 0.01f);
    out[n++] = makePropertyRow("contrast", K::FLOAT, &s.contrast, -1, 1, 0, 0.01f);
    out[n++] = makePropertyRow("gamma", K::FLOAT, &s.gamma, 0, 2, 1, 0.01f);
    out[n++] = makePropertyRow("noise", K::FLOAT, &s.noise, 0, 1, 0, 0.01f);
    out[n++] = makePropertyRow("gauss", K::FLOAT, &s.gauss, 1, 10, 1, 0.05f);
    out[n++] = makePropertyRow("hue", K::FLOAT, &s.hue, -1, 1, 0, 0.01f);
    out[n++] = makePropertyRow("saturation", K::FLOAT, &s.saturation, -1, 1, 0, 0.01f);
    out[n++] = makePropertyRow("value", K::FLOAT, &s.value, -1, 1, 0, 0.01f);
    // Choosing 0 gives the table default, but a new filter starts with "overlay"; the layout
    // writer therefore has to write a chosen 0 explicitly, or a reload would bring back "overlay".
    out[n++] = makePropertyRow("Colour BlendMode", K::INTEGER, &s.colourBlendMode, 0, 12, 0, 1,
                               AM_ImageFilterTarget::blendModeChoices());
    return n;
}

int32_t AM_View_StandardFilter::getPropertyNames(PropertyEntry* out)
{
    const int32_t n = fillRows(out, settings);
    return n + AM_ViewControl::getPropertyNames(out + n);
}

void AM_View_StandardFilter::writeLayoutProperties(std::FILE* file)
{
    AM_ViewControl::writeLayoutProperties(file);
    PropertyEntry rows[kRows];
    PropertyEntry initialRows[kRows];
    // A default-constructed settings object stands for a new control, so changed initialisers in
    // the struct are picked up here without an edit.
    AM_StandardFilterSettings initial;
    const int32_t count = fillRows(rows, settings);
    fillRows(initialRows, initial);
    AM_ImageFilterTarget::writeRowsAtTableDefault(file, getName(), rows, initialRows, count);
}

float* AM_View_StandardFilter::getAffectedBounds()
{
    return AM_ImageFilterTarget::affectedBounds(*this, true);
}

float* AM_View_StandardFilter::getDrawBounds()
{
    return getAffectedBounds();
}

void AM_View_StandardFilter::drawInRect(AM_Context& context, const float dirty[4], bool drawMain, bool drawOverlays,
                                        bool withSiblings)
{
    AM_ViewControl* up = AM_ImageFilterTarget::parentOf(*this);
    // The check of up comes first because its bounds are read below; with a parent present,
    // getAffectedBounds is the parent's rectangle.
    if (up && AM_ImageFilterTarget::passesGate(*this, getAffectedBounds(), dirty)) {
        if (AM_Context* target = AM_ImageFilterTarget::chooseTarget(context, up)) {
            const float* area = up->getBounds();
            const Rect parentRect{area[0], area[1], area[2], area[3]};
            const AM_Colour* overlay = getColour(0);
            // Stays empty when the slot has no colour, which tells the kernel that there is no
            // overlay to paint.
            AM_ImageFilters::OverlayFill fill;
            if (overlay) {
                // Two pointers: small enough for std::function to keep without allocating.
                fill = [&parentRect, overlay](AM_Context& t) {
                    // parentRect is captured by reference, so the callback may run only during the
                    // applyStandardFilter call below and must not be stored.
                    const auto outline = AM_ImageFilters::rectanglePolygon(parentRect);
                    t.fillPolygonWith(outline.data(), static_cast<int32_t>(outline.size()), overlay);
                };
            }
            // The seed comes from the filter's own corner, not the parent's: at x 20, y 30 it is
            // 30 * 1000 + 20 = 30020. Moving the filter changes the noise pattern, resizing it
            // does not.
            const Rect own{bounds[0], bounds[1], bounds[2], bounds[3]};
            AM_ImageFilters::applyStandardFilter(*target, settings, AM_ImageFilters::standardNoiseSeed(own), fill);
        }
    }
    AM_ViewControl::drawInRect(context, dirty, drawMain, drawOverlays, withSiblings);
}
