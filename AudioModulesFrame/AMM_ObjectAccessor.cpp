/*
 * Starts an accessor without run-time indexes; indexRegisters has no default initialiser in the
 * class.
 */
#include "AudioModulesFrame/AMM_ObjectAccessor.h"

AMM_ObjectAccessor::AMM_ObjectAccessor()
{
    for (int8_t& reg : indexRegisters)
        reg = -1;
}
