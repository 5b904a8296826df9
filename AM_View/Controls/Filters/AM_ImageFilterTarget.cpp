/*
 * Decides whether an image filter runs, which pixel buffer it rewrites, and which of its property
 * rows need an extra line when saved. A drawing pass first asks the gate, then obtains a target
 * context, where null means that the filter does nothing. The save helpers work on property rows
 * through untyped value pointers, whose type is given by the row's kind. Apart from the blend name
 * list, which is built once, nothing is kept between calls.
 */
#include "AM_View/Controls/Filters/AM_ImageFilterTarget.h"

#include "AudioModulesFrame/AM_SharedTables.h"
#include "graphics/AM_Context.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr int32_t kBlendModeCount = static_cast<int32_t>(BlendModeNames.size());

// The shared blend names copied into the inspector's 32-byte rows; the
// table's own empty last entry ends the list.
struct BlendChoices {
    // Zero-initialised with one row more than there are names, so an empty row follows the copied
    // ones in any case; snprintf cuts a name to 31 characters and its terminating zero.
    char names[kBlendModeCount + 1][32] = {};
    BlendChoices()
    {
        for (int32_t i = 0; i < kBlendModeCount; ++i) {
            std::snprintf(names[i], sizeof names[i], "%s", BlendModeNames[static_cast<size_t>(i)].c_str());
        }
    }
};

// Rectangles are x, y, width, height. Because the comparisons include equality, one spanning 0 to
// 10 meets another that begins at 10.
bool overlaps(const float a[4], const float b[4])
{
    return a[0] <= b[0] + b[2] && b[0] <= a[0] + a[2] && a[1] <= b[1] + b[3] && b[1] <= a[1] + a[3];
}

// Whether the row's value is its table default, as the script writer tests it.
bool atDefault(const PropertyEntry& row)
{
    switch (row.kind) {
    case PropertyEntry::FLOAT: return *static_cast<const float*>(row.value) == row.defaultValue;
    case PropertyEntry::INTEGER:
        return *static_cast<const int32_t*>(row.value) == static_cast<int32_t>(row.defaultValue);
    case PropertyEntry::BOOLEAN: return *static_cast<const bool*>(row.value) == (row.defaultValue == 1.0f);
    // Other kinds never count as being at their default, so writeRowsAtTableDefault passes over
    // them.
    default: return false;
    }
}

// Whether two rows of the same kind hold the same value.
bool sameValue(const PropertyEntry& a, const PropertyEntry& b)
{
    switch (a.kind) {
    case PropertyEntry::FLOAT: return *static_cast<const float*>(a.value) == *static_cast<const float*>(b.value);
    case PropertyEntry::INTEGER:
        return *static_cast<const int32_t*>(a.value) == *static_cast<const int32_t*>(b.value);
    case PropertyEntry::BOOLEAN: return *static_cast<const bool*>(a.value) == *static_cast<const bool*>(b.value);
    default: return true;
    }
}

// The start value as a row default, so that the shared writer writes the row.
float asDefault(const PropertyEntry& row)
{
    switch (row.kind) {
    case PropertyEntry::FLOAT: return *static_cast<const float*>(row.value);
    case PropertyEntry::INTEGER: return static_cast<float>(*static_cast<const int32_t*>(row.value));
    case PropertyEntry::BOOLEAN: return *static_cast<const bool*>(row.value) ? 1.0f : 0.0f;
    default: return row.defaultValue;
    }
}

} // namespace

namespace AM_ImageFilterTarget {

// The cast gives null both when there is no parent and when the parent is not a control.
AM_ViewControl* parentOf(AM_ViewControl& filter)
{
    return dynamic_cast<AM_ViewControl*>(filter.getParent());
}

float* affectedBounds(AM_ViewControl& filter, bool useParent)
{
    if (useParent) {
        if (AM_ViewControl* up = parentOf(filter)) {
            return up->getBounds();
        }
    }
    return filter.getBounds();
}

bool passesGate(const AM_ViewControl& filter, const float area[4], const float dirty[4])
{
    // A missing rectangle on either side means that the filter does not run.
    if (!area || !dirty) {
        return false;
    }
    return filter.isShown(true) && !(filter.getState() & AM_ViewControl::STATE_EDIT) && overlaps(area, dirty);
}

bool bufferMatches(const AM_Context& ctx, float width, float height)
{
    const float scale = ctx.getScale();
    const auto bufferWidth = static_cast<float>(ctx.getBufferWidth());
    const auto bufferHeight = static_cast<float>(ctx.getBufferHeight());
    if (scale == 1.0f) {
        return bufferWidth == width && bufferHeight == height;
    }
    // Rounded down as whole pixels: a width of 101 at scale 1.5 is 151.5 and matches a buffer 151
    // pixels wide.
    return bufferWidth == std::floor(width * scale) && bufferHeight == std::floor(height * scale);
}

AM_Context* chooseTarget(AM_Context& ctx, AM_ViewControl* parent)
{
    if (!parent) {
        return nullptr;
    }
    const float* area = parent->getBounds();
    // Pixels are checked first, since a context without a pixel buffer cannot be rewritten even
    // when its size fits.
    if (ctx.getPixels() && bufferMatches(ctx, area[2], area[3])) {
        return &ctx;
    }
    return parentOffscreen(parent);
}

AM_Context* parentOffscreen(AM_ViewControl* parent)
{
    if (!parent) {
        return nullptr;
    }
    AM_Context* offscreen = parent->getOffscreenContext();
    return offscreen && offscreen->getPixels() ? offscreen : nullptr;
}

void writeRowsAtTableDefault(std::FILE* file, const char* controlName, const PropertyEntry* rows,
                             const PropertyEntry* initialRows, int32_t count)
{
    if (!file || !controlName) {
        return;
    }
    const std::string owner = AM_ViewControl::scriptName(controlName);
    for (int32_t i = 0; i < count; ++i) {
        const PropertyEntry& row = rows[i];
        const PropertyEntry& initial = initialRows[i];
        // The null and kind tests must stand before the value tests, which dereference both
        // pointers. What remains is a row the ordinary writer leaves out although a new control
        // would start with something else.
        if (!row.value || !initial.value || row.kind != initial.kind || !atDefault(row) || sameValue(row, initial)) {
            continue;
        }
        // A copy of the row is given the start value as its default, so the shared writer sees a
        // difference and writes the line. With a table default of 0.5, a start value of 1 and a
        // current value of 0.5, the copy compares 0.5 with 1.
        PropertyEntry kept = row;
        kept.defaultValue = asDefault(initial);
        AM_PropertyLines::writeRows(file, "PROPERTY", "control", owner.c_str(), 0, &kept, 1);
    }
}

const char (*blendModeChoices())[32]
{
    // Built on the first call and kept until the program ends, so the returned pointer stays
    // valid.
    static const BlendChoices choices;
    return choices.names;
}

} // namespace AM_ImageFilterTarget
