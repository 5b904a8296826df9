#pragma once
// The VST2 adapter's answer to an NKS host's vendor-specific request for the
// controller pages: the instrument's parameters on pages of eight knobs, as
// the NKS code builds them (ControllerAssignmentChunk), written as one
// MessagePack map.
//
// Design note:
// - The request: effVendorSpecific with index kNksVendorIndex and value
//   kNksControllerRequest. The effect answers only a host that says yes to
//   the can-do "NIMKPIVendorSpecificCallbacks": it calls the host back with
//   audioMasterVendorSpecific, index kNksVendorIndex, value the byte count
//   and ptr the bytes, which stay valid until the next request or effClose;
//   the dispatcher then returns 1 (0 for a host that does not support it or
//   when no pages could be made).
// - The layout: one section per engine module, in the host's parameter
//   order, eight knobs per page (a module with more fills further pages,
//   named "<module> 2", ...), each knob the parameter's long name and its
//   host index.

#include "AM_VST/common/AM_Vst2Abi.h"

#include <string>
#include <vector>

class AM_PluginAdapterCore;
class AM_ControllerLayoutPage;

namespace AM_Vst2 {

// The index (the chunk id NKS files store the pages under) and value of the request.
inline constexpr int32_t kNksVendorIndex = fourCharCode('N', 'I', 'C', 'A');
inline constexpr intptr_t kNksControllerRequest = 0;
inline constexpr const char* kNksHostCanDo = "NIMKPIVendorSpecificCallbacks";

// [main] The controller layout of the core's host parameters (see the design note).
std::vector<AM_ControllerLayoutPage> nksControllerLayout(AM_PluginAdapterCore& core);

// [main] The controller pages of the layout as the bytes of one MessagePack
// map; false (and `bytes` empty) when the layout gives no valid pages.
bool nksControllerPages(AM_PluginAdapterCore& core, std::string& bytes) noexcept;

} // namespace AM_Vst2
