/*
 * Fetches the map into four local words and copies them out as bytes only on success, so the
 * caller's earlier map survives a failed read.
 */
#include "AM_View/Controls/Keyboards/AM_KeyboardTables.h"

#include "AM_View/AM_View_Interface.h"
#include "AudioModulesFrame/AM_ParamDef.h"

#include <cstring>

namespace AM_KeyboardTables {

bool readKeyMap(AM_View_Interface* bridge, const ParamDef* parameter, uint8_t map[16])
{
    uint32_t words[4] = {};
    if (!bridge || !parameter || !bridge->readKeyMapWords(parameter->index, words)) {
        return false;
    }
    std::memcpy(map, words, sizeof words);
    return true;
}

} // namespace AM_KeyboardTables
