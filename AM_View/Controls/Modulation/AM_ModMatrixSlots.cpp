// Finding the modulation-matrix slots by module and parameter names.

#include "AM_View/Controls/Modulation/AM_ModMatrixSlots.h"

#include <cstdio>
#include <cstring>
#include <string>

// Builds the bridge's list of matrix slots on first use by testing each module's name and then its
// parameters. The result is stored in the bridge itself, so later calls return the same list by
// reference and pointers to its slots stay usable.
bool isModMatrixSlotName(std::string_view name)
{
    if (name.size() < 3 || name.compare(0, 2, "MM") != 0) {
        return false;
    }
    for (size_t i = 2; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') {
            return false;
        }
    }
    return true;
}

namespace {

// Counting stops at the first gap: with "Dest1", "Dest2" and "Dest4" the result is 2.
int32_t countDestinations(AM_View_Interface& bridge, const char* moduleName)
{
    int32_t count = 0;
    char parameterName[24];
    for (;;) {
        std::snprintf(parameterName, sizeof parameterName, "Dest%u", static_cast<unsigned>(count + 1));
        if (!bridge.findParameterIndex(moduleName, parameterName)) {
            return count;
        }
        ++count;
    }
}

} // namespace

const ModMatrixSlotList& listModMatrixSlots(AM_View_Interface& bridge)
{
    ModMatrixSlotList& list = bridge.modMatrixSlots;
    // The flag, not the list's size, marks the work as done, so an engine without slots is not
    // searched again on each call.
    if (list.computed) {
        return list;
    }
    std::vector<ModMatrixSlot> found;
    const int32_t count = bridge.getNumModules();
    for (int32_t i = 0; i < count; ++i) {
        const AM_ModuleDirectoryEntry* module = bridge.getModuleAt(i);
        if (!module) {
            continue;
        }
        const std::string moduleName(module->shortName, strnlen(module->shortName, sizeof module->shortName));
        if (!isModMatrixSlotName(moduleName)) {
            continue;
        }
        const int32_t destinations = countDestinations(bridge, moduleName.c_str());
        if (bridge.findParameterIndex(moduleName.c_str(), "Source") && bridge.findParameterIndex(moduleName.c_str(), "Via") &&
            destinations > 0) {
            found.push_back(ModMatrixSlot{&bridge, moduleName, destinations});
        }
    }
    list.bridge = &bridge;
    list.slots = std::move(found);
    list.computed = true;
    return list;
}
