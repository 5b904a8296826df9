// The bump filter: its property rows, gate and call of the kernel.

#include "AM_View/Controls/Filters/AM_View_BumpFilter.h"

#include "AM_View/Controls/Filters/AM_ImageFilterTarget.h"
#include "graphics/AM_ImageFilters.h"

// Registers as a filter with every slot list empty, and sets create as the function that makes
// further controls of this type.
AM_View_BumpFilter::AM_View_BumpFilter(AM_ViewManBase* viewManager, const float rect[4])
    : AM_ViewControl(viewManager, rect)
{
    nameAfterType();
    setCreator(&create);
    registerColourGraphicSlots(FLAG_FILTER, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, false);
}

AM_View_BumpFilter::~AM_View_BumpFilter() = default;

AM_ViewControl* AM_View_BumpFilter::create(AM_ViewManBase* viewManager, const float rect[4])
{
    return new AM_View_BumpFilter(viewManager, rect);
}

// The rows point at the variables passed in, so one table serves both the live members and the
// start values used for saving. It writes two rows, for which the caller must have room.
int32_t AM_View_BumpFilter::fillRows(PropertyEntry* out, float& highLightValue, float& shadeValue)
{
    using K = PropertyEntry;
    int32_t n = 0;
    out[n++] = makePropertyRow("highLight", K::FLOAT, &highLightValue, 0, 10, 0.5f, 0.01f);
    out[n++] = makePropertyRow("shade", K::FLOAT, &shadeValue, 0, 10, 0.5f, 0.01f);
    return n;
}

int32_t AM_View_BumpFilter::getPropertyNames(PropertyEntry* out)
{
    const int32_t n = fillRows(out, highLight, shade);
    // The base class continues right behind the rows written here, and the sum tells the caller
    // how many entries are filled.
    return n + AM_ViewControl::getPropertyNames(out + n);
}

void AM_View_BumpFilter::writeLayoutProperties(std::FILE* file)
{
    AM_ViewControl::writeLayoutProperties(file);
    PropertyEntry rows[2];
    PropertyEntry initialRows[2];
    // These stand for a new control's values and must agree with what one starts with; otherwise
    // writeRowsAtTableDefault would leave out a needed line or add a needless one.
    float initialHighLight = 1.0f;
    float initialShade = 1.0f;
    const int32_t count = fillRows(rows, highLight, shade);
    fillRows(initialRows, initialHighLight, initialShade);
    AM_ImageFilterTarget::writeRowsAtTableDefault(file, getName(), rows, initialRows, count);
}

float* AM_View_BumpFilter::getAffectedBounds()
{
    // The parent's rectangle is used because the effect changes the parent's image, not just the
    // area under this control.
    return AM_ImageFilterTarget::affectedBounds(*this, true);
}

float* AM_View_BumpFilter::getDrawBounds()
{
    return getAffectedBounds();
}

void AM_View_BumpFilter::drawInRect(AM_Context& context, const float dirty[4], bool drawMain, bool drawOverlays,
                                    bool withSiblings)
{
    // The filter runs before the base class draws. It rewrites the parent's off-screen image,
    // whichever context is being drawn into, and without a parent or pixels it is skipped while
    // the base drawing still takes place.
    if (AM_ImageFilterTarget::passesGate(*this, getAffectedBounds(), dirty)) {
        if (AM_Context* target = AM_ImageFilterTarget::parentOffscreen(AM_ImageFilterTarget::parentOf(*this))) {
            applyBump(*target);
        }
    }
    AM_ViewControl::drawInRect(context, dirty, drawMain, drawOverlays, withSiblings);
}

void AM_View_BumpFilter::applyBump(AM_Context& target)
{
    AM_ImageFilters::applyBump(target, highLight, shade);
}
