#pragma once
// The view manager's menu table as the helper's menu command line needs it.

#include "graphics/linux/AM_DialogProtocol.h"

#include <cstdint>
#include <vector>

struct AM_MenuEntry;

/// [main] Rows for AM_DialogProtocol::menuArguments from entries 0 to
/// count - 1 of a view manager's menu table: titles, flags, the sub-menu
/// numbers (a sub-menu entry's tag), and the PNG file of a cairo image icon.
std::vector<AM_DialogProtocol::MenuRow> dialogMenuRows(const AM_MenuEntry* entries, std::int32_t count);
