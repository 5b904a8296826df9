#pragma once
// The option lists this product registers when the plug-in module is loaded,
// and the finder through which the engine (which links nothing of the
// editor) looks option lists up: "ModulationMenu" for "Drumkrake", the
// modulation sources in menu order with their separators and end item.
//
// Design note: registration happens once per process, before any instance
// exists (the module's static initialiser); the finder answers the items'
// values of a registered list from an id table made at its first look-up and
// kept, like the registry's entries, until the library is unloaded.

#include "AM_View/AM_OptionListRegistry.h"

#include <vector>

/// The product name the lists are registered under.
inline constexpr char kProductOptionListsProduct[] = "Drumkrake";

/// [any] The 26 items of "ModulationMenu", in menu order.
const std::vector<AM_OptionItem>& AM_modulationMenuItems();

/// [main, at load] Registers the product's lists in the option-list registry
/// and installs the engine's option-list finder (AM_OptionListHook.h). Only
/// the first call registers; later ones only install the finder again.
void AM_registerProductOptionLists();
