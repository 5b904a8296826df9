// Modulation sources by name (with the names older patches used) and the
// routing tables through which the circuits apply the matrix slots.

#include "AudioModulesFrame/AM_AudioManager.h"

#include "AudioModulesFrame/AM_EngineData.h"
#include "AudioModulesFrame/AM_ParaMan.h"

#include <atomic>
#include <cstring>

namespace {

// Each name of a pair also finds the other; later pairs see earlier results.
constexpr const char* kSourceAliases[][2] = {
    {"ArpModulator", "ArpMod"}, {"Pressure", "ATouch"}, {"KeyFollow", "KeyFol"}, {"Voice", "StackVoice"},
    {"ADSR1", "Env1"},          {"ADSR2", "Env2"},      {"ADSR3", "Env3"},       {"ADSR4", "Env4"},
};
// Counts the terminator, so names of up to 39 characters are tried as aliases. A name added to the
// table above must fit as well, because it is copied into the same buffer.
constexpr std::size_t kAliasBuffer = 40;

// The match is exact and case-sensitive. A stored name may fill its whole field without a
// terminator, hence strnlen and the length comparison before memcmp.
std::int32_t findSource(const ModulationSource* sources, std::int32_t count, const char* name)
{
    const std::size_t length = std::strlen(name);
    for (std::int32_t i = 0; i < count; ++i) {
        const ModulationSource& source = sources[i];
        if (strnlen(source.name, sizeof source.name) == length && std::memcmp(source.name, name, length) == 0)
            return i;
    }
    return -1;
}

} // namespace

std::int32_t AM_AudioMan::getNumModSources()
{
    return paraMan != nullptr ? paraMan->getSourceCount() : 0;
}

// A source carrying the given name itself wins; the alias is tried only after that search fails.
std::int32_t AM_AudioMan::getModSourceIndex(const char* name)
{
    if (name == nullptr || paraMan == nullptr || paraMan->getSources() == nullptr)
        return -1;
    const ModulationSource* sources = paraMan->getSources();
    const std::int32_t count = paraMan->getSourceCount();
    const std::int32_t direct = findSource(sources, count, name);
    if (direct >= 0)
        return direct;
    if (std::strlen(name) >= kAliasBuffer)
        return -1;
    char alias[kAliasBuffer];
    std::strcpy(alias, name);
    // The else keeps a pair from swapping its own result straight back: "Env1" becomes "ADSR1" and
    // stays so.
    for (const auto& pair : kSourceAliases) {
        if (std::strcmp(alias, pair[0]) == 0)
            std::strcpy(alias, pair[1]);
        else if (std::strcmp(alias, pair[1]) == 0)
            std::strcpy(alias, pair[0]);
    }
    return findSource(sources, count, alias);
}

// Unknown names fall back to index 0, so a caller cannot tell them from the first source.
int AM_AudioMan::findModulationSource(const char* name)
{
    const std::int32_t index = getModSourceIndex(name);
    return index > 0 ? index : 0;
}

void AM_AudioMan::rebuildRouting()
{
    // Cleared before the slots are read, so a request arriving during the rebuild stays set.
    rebuildRequested.store(false, std::memory_order_release);
    EngineData* engine = engineData;
    if (engine == nullptr || paraMan == nullptr || paraMan->getStore() == nullptr)
        return;
    const std::int32_t slots = engine->matrixSlotCount;
    const std::int32_t circuits = engine->voiceCircuitCount;
    if (slots <= 0 || circuits <= 0 || engine->circuitIds == nullptr)
        return;
    // Only the counts are reset; old list entries beyond them remain in place.
    for (std::int32_t c = 0; c < circuits; ++c) {
        engine->matrixApplyCounts[c] = 0;
        engine->matrixRestoreCounts[c] = 0;
    }
    const ParameterStore& store = *paraMan->getStore();
    for (std::int32_t slot = 0; slot < slots; ++slot) {
        const std::int32_t target =
            std::atomic_ref<std::int32_t>(engine->matrixSlots[slot].targetParameter).load(std::memory_order_acquire);
        if (target < 0)
            continue;
        const ParamDef* record = getParameterRecord(target, false);
        // The target's storage is used as a float below, so only real parameters within the store
        // pass.
        if (record == nullptr || record->kind() != AM_ParamTypeReal || target >= store.count)
            continue;
        // Owner circuit: the first circuit met walking up from the target's module.
        std::int32_t owner = -1;
        AM_AudioObject* module = record->moduleId >= 0 && record->moduleId < engine->moduleListCount
                                     ? engine->moduleList[record->moduleId]
                                     : nullptr;
        for (; module != nullptr && owner < 0; module = module->getAudioParent()) {
            for (std::int32_t c = 0; c < circuits && owner < 0; ++c) {
                if (engine->circuitIds[c] == module->getId())
                    owner = c;
            }
        }
        // Range circuit: the circuit with the greatest start not above the target's module.
        std::int32_t range = -1;
        // The ids need no order: with circuits at 10, 40 and 70, module 55 falls to the one at 40.
        for (std::int32_t c = 0; c < circuits; ++c) {
            if (engine->circuitIds[c] <= record->moduleId &&
                (range < 0 || engine->circuitIds[c] > engine->circuitIds[range]))
                range = c;
        }
        // Tested before either list is written, so a slot enters both lists or neither.
        if (owner < 0 || range < 0)
            continue;
        // Each circuit has a row of `slots` entries: with 32 slots, the fourth entry of circuit 2
        // is at 2 * 32 + 3 = 67. A slot is added once per rebuild, so no row can overflow.
        engine->matrixApplyLists[range * slots + engine->matrixApplyCounts[range]++] = slot;
        engine->matrixRestoreLists[owner * slots + engine->matrixRestoreCounts[owner]++] = slot;
        AM_MatrixAssignment& assignment = engine->matrixAssignments[slot];
        assignment.target = static_cast<float*>(store.storage[target]);
        assignment.minimum = record->minimum;
        assignment.maximum = record->maximum;
        // One hundredth of the range: -24 to 24 gives 0.48.
        assignment.scale = (record->maximum - record->minimum) * 0.01f;
        engine->matrixSlots[slot].assignment = slot;
    }
}
