#pragma once

#include <cstdint>

class AM_ViewManBase;

/// [main] Lists the skin's graphics in the open menu table under parent: one
/// submenu per graphic category from "Shapes" on, then every graphic that
/// offers itself, with tag and the graphic as the entry's data, in its
/// category's submenu. Graphics of no category, and all of them when a
/// submenu is refused, go under parent itself.
void addGraphicCategoryMenus(AM_ViewManBase& viewMan, int32_t parent, int32_t tag);
