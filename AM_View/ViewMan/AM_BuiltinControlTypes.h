#pragma once
// The editor's built-in data: the 83 control-type rows of the registry, in
// registration order, and the 29 named colours every editor starts with.

#include "AM_View/ViewMan/AM_View_ControlsRegistrar.h"

#include <cstdint>

class AM_GuiScriptTarget;
class AM_ViewManBase;

/// Number of built-in control types.
inline constexpr int32_t kBuiltinControlTypeCount = 83;

/// [any] The built-in rows (name, default size, caption placement, creator;
/// next and tag empty). Rows of classes not in this build have no creator.
extern const ControlTypeRecord kBuiltinControlTypes[kBuiltinControlTypeCount];

/// One built-in colour.
struct AM_BuiltinColour {
    const char* name;
    /// 0xRRGGBBAA.
    uint32_t rgba;
    /// Marked colours are listed and never written back with the skin.
    bool marked;
};

/// Number of built-in colours; the first kMarkedBuiltinColourCount are marked.
inline constexpr int32_t kBuiltinColourCount = 29;
inline constexpr int32_t kMarkedBuiltinColourCount = 20;

/// [any] "black", "white", "grey" ... "greyC0" (marked), then "WireC1" to
/// "WireC6", "CC unset", "CC set", "CC select" (written with the skin).
extern const AM_BuiltinColour kBuiltinColours[kBuiltinColourCount];

/// [main] Makes the 29 colours in order and hands each to target.addColour;
/// the first 20 get the listed and the not-saved mark. The view manager's
/// registerBuiltins calls it before any script is read.
void AM_createBuiltinColours(AM_ViewManBase& viewMan, AM_GuiScriptTarget& target);
