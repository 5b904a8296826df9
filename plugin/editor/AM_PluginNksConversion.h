#pragma once
// The plug-in's conversion of listed presets into NKS files: the converter
// the instrument's preset list calls for its "Convert to ..." entry, over
// one instance's adapter core (its identity, plug-in id and host parameters).
//
// Design note:
// - The controller pages are those an NKS host asks the VST2 adapter for:
//   one section per engine module in the host's parameter order, eight
//   knobs per page ("<module> 2", ... for further pages), each knob the
//   parameter's long name and its host index.
// - [main] only.

#include "nks/AM_ControllerLayout.h"
#include "presets/ModulePresetList.h"

#include <vector>

class AM_PluginAdapterCore;

namespace AM_PluginNks {

/// [main] The controller pages of the core's host parameters (see the design note).
std::vector<AM_ControllerLayoutPage> controllerLayout(AM_PluginAdapterCore& core);

/// [main] The converter of `list` over `core` (both must outlive it): the
/// tags of the list's database while it is ready, the instance's maker and
/// product names and plug-in id, the controller pages of controllerLayout.
ModulePresetList::NksConverter makeConverter(AM_PluginAdapterCore& core, ModulePresetList& list);

} // namespace AM_PluginNks
