/*
 * Blurs or recolours the pixels already in a drawing context. AM_createStackFilter picks the layer
 * type by its word; each type publishes its amounts as property rows behind the base rows and,
 * when drawn, passes them to AM_ImageFilters. Setters store amounts as given, so the range checks
 * happen in draw and leave the stored values as they are.
 */
#include "AM_View/Graphics/AM_View_StackFilters.h"

#include "ObjectLibrary/AM_FormattedText.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_ImageFilters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float HUE_LIMIT = 180.0f;
constexpr float SHIFT_LIMIT = 100.0f;

// An amount as its row allows it: a script value is stored as read.
float held(float amount, float limit)
{
    // The finite test comes first because clamp hands a NaN straight back; NaN and infinity become
    // 0, the rows' default. With limit 180, -250 gives -180 and 90 stays 90.
    return std::isfinite(amount) ? std::clamp(amount, -limit, limit) : 0.0f;
}

} // namespace

// --- blur ----------------------------------------------------------------------------------

AM_View_StackBlur::AM_View_StackBlur(AM_ViewManBase* owner, int32_t skin)
    : AM_Graphic(owner, skin)
{
    setName(formatText("%s %d", "Blur", id));
}

const char* AM_View_StackBlur::getTypeName() const
{
    return "blur";
}

int32_t AM_View_StackBlur::getPropertyNames(PropertyEntry* out)
{
    // The base returns its row count, which is the index of the first free entry. A null out
    // writes nothing here but gives the same count, so the sum returned must match the rows filled
    // below.
    const int32_t base = AM_Graphic::getPropertyNames(out);
    if (out) {
        // draw clamps to the same 0 to 100, so a change of this range has to be made there too.
        out[base] = makePropertyRow("Blur", PropertyEntry::FLOAT, &blur, 0.0f, 100.0f, 0.0f, 1.0f);
    }
    return base + 1;
}

void AM_View_StackBlur::draw(AM_Context& context, const Rect&, const AM_Colour*, const AM_Colour*, float, float,
                             float alpha)
{
    if (!(alpha > 0.0f)) {
        return;
    }
    // The kernel's amount keeps Blur 100 from erasing the picture.
    AM_ImageFilters::drawBlurLayer(context, std::isfinite(blur) ? std::clamp(blur, 0.0f, 100.0f) : 0.0f);
}

// --- hue, saturation and value ----------------------------------------------------------------

AM_View_StackHSV::AM_View_StackHSV(AM_ViewManBase* owner, int32_t skin)
    : AM_Graphic(owner, skin)
{
    setName(formatText("%s %d", "HSV", id));
}

const char* AM_View_StackHSV::getTypeName() const
{
    return "hsv";
}

int32_t AM_View_StackHSV::getPropertyNames(PropertyEntry* out)
{
    const int32_t base = AM_Graphic::getPropertyNames(out);
    if (out) {
        using K = PropertyEntry;
        out[base] = makePropertyRow("Layer Hue", K::FLOAT, &hueDegrees, -HUE_LIMIT, HUE_LIMIT, 0.0f, 1.0f);
        out[base + 1] =
            makePropertyRow("Layer Saturation", K::FLOAT, &saturationPercent, -SHIFT_LIMIT, SHIFT_LIMIT, 0.0f, 1.0f);
        out[base + 2] = makePropertyRow("Layer Value", K::FLOAT, &valuePercent, -SHIFT_LIMIT, SHIFT_LIMIT, 0.0f, 1.0f);
    }
    return base + 3;
}

void AM_View_StackHSV::draw(AM_Context& context, const Rect&, const AM_Colour*, const AM_Colour*, float, float,
                            float alpha)
{
    // The negated test also stops a NaN alpha. Alpha only decides whether the filter runs; its
    // strength comes from the three amounts.
    if (!(alpha > 0.0f)) {
        return;
    }
    AM_ImageFilters::drawHsvLayer(context, held(hueDegrees, HUE_LIMIT), held(saturationPercent, SHIFT_LIMIT),
                                  held(valuePercent, SHIFT_LIMIT));
}

AM_Graphic* AM_createStackFilter(const char* type, AM_ViewManBase* viewMan, int32_t skinIndex)
{
    if (!type) {
        return nullptr;
    }
    if (std::strcmp(type, "blur") == 0) {
        return new AM_View_StackBlur(viewMan, skinIndex);
    }
    if (std::strcmp(type, "hsv") == 0) {
        return new AM_View_StackHSV(viewMan, skinIndex);
    }
    return nullptr;
}
