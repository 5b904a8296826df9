// The shadow and bevel filter: its property rows, gate and call of the kernel.

#include "AM_View/Controls/Filters/AM_View_Shadow.h"

#include "AM_View/Controls/Filters/AM_ImageFilterTarget.h"
#include "graphics/AM_Colour.h"

namespace {

// Adds highlight, shade and drop shadow to the parent pane's drawing, then lets the base class
// draw. One row table, fillRows, serves both the property list and the layout writer, which lays
// it over the live values and over a fresh set to compare them. The kernel is a member because its
// masks are kept from one draw to the next.
const char kColourSlots[][32] = {"Highlight"};
// Sizes both arrays in writeLayoutProperties and must equal the number of rows fillRows writes; an
// eleventh row without a change here would run past their ends.
constexpr int32_t kRows = 10;

} // namespace

AM_View_Shadow::AM_View_Shadow(AM_ViewManBase* viewManager, const float rect[4])
    : AM_ViewControl(viewManager, rect)
{
    nameAfterType();
    setCreator(&create);
    registerColourGraphicSlots(FLAG_FILTER, 0, nullptr, 0, nullptr, 1, kColourSlots, 0, nullptr, false);
}

AM_View_Shadow::~AM_View_Shadow() = default;

AM_ViewControl* AM_View_Shadow::create(AM_ViewManBase* viewManager, const float rect[4])
{
    return new AM_View_Shadow(viewManager, rect);
}

int32_t AM_View_Shadow::fillRows(PropertyEntry* out, AM_ShadowSettings& s, bool& insideValue,
                                 bool& parentBoundsValue)
{
    using K = PropertyEntry;
    int32_t n = 0;
    out[n++] = makePropertyRow("angle", K::FLOAT, &s.angle, 0, 360, 45, 5);
    out[n++] = makePropertyRow("distance", K::FLOAT, &s.distance, 0, 20, 3, 1);
    out[n++] = makePropertyRow("blur", K::FLOAT, &s.blur, 0, 1, 0.5f, 0.01f);
    out[n++] = makePropertyRow("alpha", K::FLOAT, &s.alpha, 0, 1, 0.8f, 0.01f);
    // The table default is 1 while a new control starts with false, so switching this on gives a
    // value that writeLayoutProperties has to write explicitly.
    out[n++] = makePropertyRow("inside", K::BOOLEAN, &insideValue, 0, 1, 1, 1);
    out[n++] = makePropertyRow("ParentBounds", K::BOOLEAN, &parentBoundsValue, 0, 1, 1, 1);
    out[n++] = makePropertyRow("highLight", K::FLOAT, &s.highLight, 0, 4, 0, 0.01f);
    out[n++] = makePropertyRow("shade", K::FLOAT, &s.shade, 0, 4, 0, 0.01f);
    out[n++] = makePropertyRow("depth", K::FLOAT, &s.depth, 0, 1, 0.5f, 0.01f);
    out[n++] = makePropertyRow("softness", K::FLOAT, &s.softness, 0, 1, 0.5f, 0.01f);
    return n;
}

int32_t AM_View_Shadow::getPropertyNames(PropertyEntry* out)
{
    const int32_t n = fillRows(out, settings, inside, parentBounds);
    return n + AM_ViewControl::getPropertyNames(out + n);
}

void AM_View_Shadow::writeLayoutProperties(std::FILE* file)
{
    AM_ViewControl::writeLayoutProperties(file);
    PropertyEntry rows[kRows];
    PropertyEntry initialRows[kRows];
    AM_ShadowSettings initial;
    // These two repeat the member initialisers in the class and must change together with them, or
    // the comparison uses a wrong starting state.
    bool initialInside = false;
    bool initialParentBounds = true;
    const int32_t count = fillRows(rows, settings, inside, parentBounds);
    fillRows(initialRows, initial, initialInside, initialParentBounds);
    AM_ImageFilterTarget::writeRowsAtTableDefault(file, getName(), rows, initialRows, count);
}

float* AM_View_Shadow::getAffectedBounds()
{
    return AM_ImageFilterTarget::affectedBounds(*this, parentBounds);
}

float* AM_View_Shadow::getDrawBounds()
{
    return getAffectedBounds();
}

void AM_View_Shadow::drawInRect(AM_Context& context, const float dirty[4], bool drawMain, bool drawOverlays,
                                bool withSiblings)
{
    AM_ViewControl* up = AM_ImageFilterTarget::parentOf(*this);
    // Tests the parent's rectangle even when parentBounds is off; that switch changes only what
    // getAffectedBounds and getDrawBounds report.
    if (up && AM_ImageFilterTarget::passesGate(*this, up->getBounds(), dirty)) {
        if (AM_Context* target = AM_ImageFilterTarget::chooseTarget(context, up)) {
            applyShadow(*target);
        }
    }
    AM_ViewControl::drawInRect(context, dirty, drawMain, drawOverlays, withSiblings);
}

void AM_View_Shadow::applyShadow(AM_Context& target)
{
    const AM_Colour* highlight = getColour(0);
    // An empty slot falls back to the view manager's "white"; without a view manager the kernel
    // receives a null highlight.
    if (!highlight && viewMan) {
        highlight = viewMan->findColour("white");
    }
    kernel.applyShadow(target, settings, highlight);
}
