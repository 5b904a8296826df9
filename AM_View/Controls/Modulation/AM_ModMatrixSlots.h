#pragma once
// The engine's modulation-matrix slots as the editor finds them: the engine
// does not announce them, so they are recognised by name. A slot is a
// module named "MM" and one or more digits (the whole name) that has the
// parameters "Source", "Via" and "Dest1"; its destinations are "Dest1",
// "Dest2"... up to the first missing one. The list is built once per editor
// bridge and kept in it; modules the engine gains later are not seen.
// Threads: the editor (host main) thread only.

#include "AM_View/AM_View_Interface.h"

#include <string_view>

/// [main] The bridge's slot list, built on the first call.
const ModMatrixSlotList& listModMatrixSlots(AM_View_Interface& bridge);

/// [any] Whether a module name is a slot's: "MM" and one or more digits, the whole name.
bool isModMatrixSlotName(std::string_view name);
