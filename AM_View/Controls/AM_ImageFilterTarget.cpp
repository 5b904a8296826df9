/*
 * Helpers for an image filter: the area it works on, whether it runs for a dirty rectangle, and
 * which pixel buffer it writes to. The bounds from affectedBounds are the kind of area passesGate
 * tests. chooseTarget prefers the context being drawn and falls back to the parent's offscreen
 * one; null means neither is usable.
 */
#include "AM_View/Controls/AM_ImageFilterTarget.h"

#include "AudioModulesFrame/AM_SharedTables.h"
#include "graphics/AM_Context.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr int32_t kBlendModeCount = static_cast<int32_t>(BlendModeNames.size());

// The shared blend names copied into the inspector's 32-byte rows; the
// table's own empty last entry ends the list.
struct BlendChoices {
    // The extra row is never written and stays zeroed, so the list ends in an empty name. Longer
    // names are cut to 31 characters.
    char names[kBlendModeCount + 1][32] = {};
    BlendChoices()
    {
        for (int32_t i = 0; i < kBlendModeCount; ++i) {
            std::snprintf(names[i], sizeof names[i], "%s", BlendModeNames[static_cast<size_t>(i)].c_str());
        }
    }
};

bool overlaps(const float a[4], const float b[4])
{
    // Edges that merely touch count as overlapping: x 0 with width 10 meets x 10.
    return a[0] <= b[0] + b[2] && b[0] <= a[0] + a[2] && a[1] <= b[1] + b[3] && b[1] <= a[1] + a[3];
}

} // namespace

namespace AM_ImageFilterTarget {

AM_ViewControl* parentOf(AM_ViewControl& filter)
{
    return dynamic_cast<AM_ViewControl*>(filter.getParent());
}

// Falls back to the filter's own bounds when the parent is missing or is not a control.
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
    // Scaled sizes round down: width 101 at scale 1.5 needs a buffer 151 wide.
    return bufferWidth == std::floor(width * scale) && bufferHeight == std::floor(height * scale);
}

AM_Context* chooseTarget(AM_Context& ctx, AM_ViewControl* parent)
{
    if (!parent) {
        return nullptr;
    }
    const float* area = parent->getBounds();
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

const char (*blendModeChoices())[32]
{
    static const BlendChoices choices;
    return choices.names;
}

} // namespace AM_ImageFilterTarget
