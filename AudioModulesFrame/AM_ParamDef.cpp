#include "AudioModulesFrame/AM_ParamDef.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

std::string_view boundedView(const char* field, std::size_t size) noexcept
{
    return {field, strnlen(field, size)};
}

// Copies at most limit - 1 characters and terminates; the bytes of the window
// behind the terminator are zeroed, bytes of the field after it are left alone.
void copyTerminated(char* field, std::size_t limit, const char* text) noexcept
{
    const std::size_t length = text ? strnlen(text, limit - 1) : 0;
    if (length > 0)
        std::memcpy(field, text, length);
    std::memset(field + length, 0, limit - length);
}

// The non-negative curve on a fraction already in 0..1: a rational (bilinear)
// warp through (0,0) and (1,1) whose middle lands at shape.
float warp(float shape, float fraction) noexcept
{
    // Keep 1/p finite: a curve of magnitude 0 or 1 would divide by zero.
    if (shape == 0.5f)
        return fraction; // linear, exactly
    const float p = std::clamp(shape, 1.0e-6f, 1.0f - 1.0e-6f);
    const float denominator = (1.0f - 1.0f / p) * (fraction - 1.0f) + fraction;
    return fraction / denominator;
}

} // namespace

std::string_view ParamDef::shortNameView() const noexcept { return boundedView(shortName, shortNameSize); }
std::string_view ParamDef::longNameView() const noexcept { return boundedView(longName, longNameSize); }
std::string_view ParamDef::linkedNameView() const noexcept { return boundedView(linkedName, linkedNameSize); }
std::string_view ParamDef::unitView() const noexcept { return boundedView(unit, unitSize); }

void makeParamDef(ParamDef& def, const char* shortName, const char* longName, int32_t type, const char* unit,
                  float minimum, float maximum, float defaultValue) noexcept
{
    def.index = 0;
    std::memset(def.shortName, 0, sizeof def.shortName);
    if (shortName)
        std::memcpy(def.shortName, shortName, strnlen(shortName, ParamDef::shortNameLimit));
    // Always terminated, unlike a plain strncpy of 60 and 16 bytes: readers of
    // these fields print them with "%s".
    copyTerminated(def.longName, ParamDef::longNameSize, longName);
    std::memset(def.linkedName, 0, sizeof def.linkedName);
    copyTerminated(def.unit, ParamDef::unitLimit, unit);
    def.type = type;
    def.minimum = minimum;
    def.maximum = maximum;
    def.defaultValue = defaultValue;
    def.curve = 0.5f;
    def.flags = 0;
    def.moduleId = -1;
    def.indexInModule = 0;
    def.publicIndex = 0;
    def.order = 0;
    def.sourceRule = 0;
    std::fill(std::begin(def.allowedSourceMask), std::end(def.allowedSourceMask), 0xffffffffu);
    def.maskSet = 0;
    def.alternativeNames = 0;
    def.spareWord = 0;
    def.sparePointers[0] = nullptr;
    def.sparePointers[1] = nullptr;
}

ParamDef makeParamRow(const char* shortName, const char* longName, int32_t type, float minimum, float maximum,
                      float defaultValue, uint32_t flags) noexcept
{
    ParamDef def{};
    makeParamDef(def, shortName, longName, type, "", minimum, maximum, defaultValue);
    def.flags |= flags;
    return def;
}

float applyParamCurve(float curve, float fraction, bool inverse) noexcept
{
    const float f = std::clamp(fraction, 0.0f, 1.0f);
    const float magnitude = std::fabs(curve);
    const float shape = inverse ? 1.0f - magnitude : magnitude;
    if (!(curve < 0.0f))
        return warp(shape, f);
    // Bipolar: each half, measured from the middle outwards, gets the shape.
    if (f >= 0.5f)
        return 0.5f + 0.5f * warp(shape, 2.0f * f - 1.0f);
    return 0.5f - 0.5f * warp(shape, 1.0f - 2.0f * f);
}

float ParamDef::positionToValue(float position) const noexcept
{
    const float value = minimum + applyParamCurve(curve, position, false) * (maximum - minimum);
    if (kind() == AM_ParamTypeInteger || kind() == AM_ParamTypeParamIndex)
        return std::floor(value + 0.5f);
    return value;
}

float ParamDef::valueToPosition(float value) const noexcept
{
    const float range = maximum - minimum;
    if (!(range != 0.0f))
        return 0.0f;
    return applyParamCurve(curve, (value - minimum) / range, true);
}
