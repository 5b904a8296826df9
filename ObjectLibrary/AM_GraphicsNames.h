#pragma once
// The graphics names: blend modes and resample filters, one contiguous
// compile-time table with a named span for each list. They sit below both the
// framework's shared tables (which present them with the rest of its
// vocabulary) and the renderer, which reads the blend-mode names.

#include "ObjectLibrary/AM_FixedString.h"

#include <array>
#include <span>
#include <string_view>

namespace AM_GraphicsNamesDetail {

constexpr std::array<FixedString32, 23> graphicsNames = [] {
    std::array<FixedString32, 23> names{};
    std::size_t next = 0;
    for (std::string_view name : {"selected", "normal", "multiply", "screen", "overlay", "darken", "lighten",
                                  "colourdodge", "colourburn", "difference", "colour", "alpha", "erase", ""})
        names[next++] = makeFixedString32(name);
    for (std::string_view name : {"Nearest Neighbour", "Bilinear", "Cubic", "Catrom", "Mitchell", "Cubic 2pass",
                                  "Catrom 2pass", "Mitchell 2pass", ""})
        names[next++] = makeFixedString32(name);
    return names;
}();

} // namespace AM_GraphicsNamesDetail

// Graphics names (23 entries, contiguous).
inline constexpr std::span<const FixedString32, 23> GraphicsNames{AM_GraphicsNamesDetail::graphicsNames};
// Blend mode of a layer pane, knob, image filter, stack element or graphic control; terminated.
inline constexpr std::span<const FixedString32, 14> BlendModeNames = GraphicsNames.subspan<0, 14>();
inline constexpr std::span<const FixedString32, 9> ResampleFilterNames = GraphicsNames.subspan<14, 9>();
