#pragma once
// The modulation sources as the editor names them. The engine announces no
// list of its own: the names are the value texts of the widest source
// selector (a parameter with flag 0x10 that holds source numbers), one per
// source number from 0 up to that selector's maximum. A source is named in
// GUI scripts by its text; its number is its position in this list.
//
// Design notes:
// - A selector with flag 0x400000 chooses among sub-list entries, not
//   source numbers: it is no source selector here and is offered nowhere.
// - The list is built anew on each call (the bridge's value texts may
//   change with the patch); callers that need it often keep a copy.
// - Threads: the editor (host main) thread only.

#include "AudioModulesFrame/AM_ParamDef.h"
#include "ObjectLibrary/AM_FixedString.h"

#include <cstdint>
#include <vector>

class AM_View_Interface;

namespace AM_ModSources {

/// [any] Flag 0x10 without 0x400000: the parameter's value is a source number.
bool isSourceSelector(const ParamDef& record);

/// [main] The source selector with the largest whole range (maximum −
/// minimum, the first on ties), or null when the bridge has none.
const ParamDef* widestSelector(AM_View_Interface& bridge);

/// [main] The texts of the source numbers 0 to the widest selector's
/// maximum (at most 128, the sources a mask can name); empty without one.
std::vector<FixedString32> names(AM_View_Interface& bridge);

/// [main] The number of the first source named name, or -1 (an empty or
/// null name, or none named so).
int32_t find(AM_View_Interface& bridge, const char* name);

/// [main] Resolves *number from name when it is negative (left -1 when the
/// name names no source); answers *number.
int32_t resolve(AM_View_Interface& bridge, const char* name, int32_t* number);

} // namespace AM_ModSources
