// The VST3 adapter's units and program list (IUnitInfo of the edit
// controller) and the Program parameter's helpers: the root unit owns the
// program list of the core's programs; each engine module is a unit of its
// parameters; the hidden MIDI controller inputs have a unit of their own.

#include "AM_VST3/AM_Vst3Plugin.h"

#include "AM_VST3/AM_Vst3Strings.h"
#include "AudioModulesFrame/AM_AudioManager.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "product/AM_PluginAdapterCore.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace AM_Vst3 {

// ---------------------------------------------------------------- program helpers

std::int32_t AM_Vst3Plugin::programSteps() noexcept
{
    // The highest program index, not the count: 128 programs give 127. One program gives 0 and an
    // empty list -1, so callers must handle values of 0 or less.
    return adapterCore ? std::int32_t(adapterCore->programs().size()) - 1 : 0;
}

// Rounds to the nearest step, so index / steps maps back to the same index. With 5 programs there
// are 4 steps: 0.6 gives 2.4, program 2, and 0.7 gives 2.8, program 3.
std::int32_t AM_Vst3Plugin::programAt(ParamValue normalized) noexcept
{
    const std::int32_t steps = programSteps();
    // NaN would pass through std::clamp unchanged and has no defined result in lround.
    if (steps <= 0 || !std::isfinite(normalized))
        return 0;
    return std::int32_t(std::lround(std::clamp(normalized, 0.0, 1.0) * steps));
}

// Sets the numbers only: nothing is loaded and no MIDI is sent, unlike in loadPickNow and
// sendProgram.
void AM_Vst3Plugin::restoreProgram(std::int32_t number) noexcept
{
    // The inner max turns the -1 of an empty list into 0, since std::clamp needs an upper bound no
    // lower than the lower one.
    const std::int32_t shown = std::clamp(number, 0, std::max(programSteps(), 0));
    program.store(shown, std::memory_order_release);
    engineProgram.store(shown, std::memory_order_release);
    // -1 is no program index, so an earlier pick does not outlive the restore.
    pendingPick.store(-1, std::memory_order_release);
    programInForce = true;
}

// Needs a core and an index inside its program list; neither is tested here.
void AM_Vst3Plugin::sendProgram(std::int32_t number, std::uint32_t offset) noexcept
{
    // Bank select, then program change, as a MIDI program change loads it.
    const AM_AdapterProgram& entry = adapterCore->programs()[std::size_t(number)];
    // Values above 127 would set the top bit and read as a MIDI status byte, so a bank of 200 goes
    // out as 127.
    const std::uint8_t bank[3] = {0xB0, 0x00, std::uint8_t(std::clamp(entry.bank, 0, 127))};
    const std::uint8_t change[2] = {0xC0, std::uint8_t(std::clamp(entry.program, 0, 127))};
    // Both messages share one offset, so the order of these calls counts: a bank select only takes
    // effect with the program change after it.
    adapterCore->addMidi(bank, 3, offset);
    adapterCore->addMidi(change, 2, offset);
}

// Loads through the core directly instead of queueing MIDI as sendProgram does; the same
// preconditions hold.
void AM_Vst3Plugin::loadPickNow(std::int32_t number) noexcept
{
    // Stored before the load, so code that runs inside selectProgram already reads the new number.
    engineProgram.store(number, std::memory_order_release);
    loadingForHost = true;
    adapterCore->selectProgram(std::size_t(number));
    loadingForHost = false;
    refreshEditor();
}

// A parameter with no record, or whose module has no unit, falls back to the root, so the result
// is an id that getUnitInfo also lists.
UnitID AM_Vst3Plugin::unitOf(ParamID id) const noexcept
{
    if (isControllerInput(id))
        return kMidiControllerUnitId;
    const ParamDef* def = record(id);
    if (def && std::find(moduleUnits.begin(), moduleUnits.end(), def->moduleId) != moduleUnits.end())
        return kModuleUnitBase + def->moduleId;
    return kRootUnitId;
}

// ---------------------------------------------------------------- IUnitInfo

int32 AM_Vst3Plugin::Controller::getUnitCount() noexcept
{
    // The root, the modules, the MIDI controller inputs.
    return int32(plugin.moduleUnits.size()) + 2;
}

// With 3 modules there are 5 units: index 0 is the root, 1 to 3 the modules and 4 the MIDI
// controllers.
tresult AM_Vst3Plugin::Controller::getUnitInfo(int32 unitIndex, UnitInfo& info) noexcept
{
    if (unitIndex < 0 || unitIndex >= getUnitCount())
        return kInvalidArgument;
    std::memset(&info, 0, sizeof(info));
    // Set after the memset, so that units without programs say so explicitly; only the root
    // replaces it.
    info.programListId = kNoProgramListId;
    if (unitIndex == 0) {
        info.id = kRootUnitId;
        info.parentUnitId = kNoParentUnitId;
        info.programListId = kProgramListId;
        copyUtf8ToUtf16(info.name, 128, "Root");
        return kResultOk;
    }
    info.parentUnitId = kRootUnitId;
    // Must come before the module lookup, where this index would be one past the end of
    // moduleUnits.
    if (unitIndex == getUnitCount() - 1) {
        info.id = kMidiControllerUnitId;
        copyUtf8ToUtf16(info.name, 128, "MIDI Controllers");
        return kResultOk;
    }
    const std::int32_t module = plugin.moduleUnits[std::size_t(unitIndex - 1)];
    // Built from the module's id and not from the index, to match what unitOf returns.
    info.id = kModuleUnitBase + module;
    // The name the CLAP adapter gives as the module path.
    const char* name = plugin.adapterCore ? plugin.adapterCore->engine().getModuleName(module) : nullptr;
    // The temporary fallback string lives until the end of this statement, long enough for the
    // copy.
    copyUtf8ToUtf16(info.name, 128, name ? name : ("Module " + std::to_string(module)).c_str());
    return kResultOk;
}

int32 AM_Vst3Plugin::Controller::getProgramListCount() noexcept
{
    return plugin.adapterCore ? 1 : 0;
}

tresult AM_Vst3Plugin::Controller::getProgramListInfo(int32 listIndex, ProgramListInfo& info) noexcept
{
    if (listIndex != 0 || !plugin.adapterCore)
        return kInvalidArgument;
    std::memset(&info, 0, sizeof(info));
    info.id = kProgramListId;
    copyUtf8ToUtf16(info.name, 128, "Programs");
    // The count itself, one more than programSteps returns.
    info.programCount = int32(plugin.adapterCore->programs().size());
    return kResultOk;
}

tresult AM_Vst3Plugin::Controller::getProgramName(ProgramListID listId, int32 programIndex, String128 name) noexcept
{
    if (listId != kProgramListId || !plugin.adapterCore || !name)
        return kInvalidArgument;
    const auto& list = plugin.adapterCore->programs();
    if (programIndex < 0 || std::size_t(programIndex) >= list.size())
        return kInvalidArgument;
    // Long names are cut to 127 units plus the terminating zero.
    copyUtf8ToUtf16(name, 128, list[std::size_t(programIndex)].name.c_str());
    return kResultOk;
}

tresult AM_Vst3Plugin::Controller::getProgramInfo(ProgramListID, int32, CString, String128) noexcept
{
    return kResultFalse;
}

tresult AM_Vst3Plugin::Controller::hasProgramPitchNames(ProgramListID, int32) noexcept
{
    return kResultFalse;
}

tresult AM_Vst3Plugin::Controller::getProgramPitchName(ProgramListID, int32, int16, String128) noexcept
{
    return kResultFalse;
}

UnitID AM_Vst3Plugin::Controller::getSelectedUnit() noexcept
{
    return plugin.selectedUnit;
}

tresult AM_Vst3Plugin::Controller::selectUnit(UnitID unitId) noexcept
{
    // Searches the units that getUnitInfo reports, so an id outside that list is refused and the
    // selection stays as it was.
    for (int32 i = 0; i < getUnitCount(); ++i) {
        UnitInfo info{};
        if (getUnitInfo(i, info) == kResultOk && info.id == unitId) {
            plugin.selectedUnit = unitId;
            return kResultOk;
        }
    }
    return kResultFalse;
}

tresult AM_Vst3Plugin::Controller::getUnitByBus(MediaType type, BusDirection dir, int32 busIndex, int32,
                                                 UnitID& unitId) noexcept
{
    // Every bus belongs to the instrument as a whole.
    if (busIndex < 0 || busIndex >= plugin.getBusCount(type, dir))
        return kResultFalse;
    unitId = kRootUnitId;
    return kResultOk;
}

tresult AM_Vst3Plugin::Controller::setUnitProgramData(int32, int32, IBStream*) noexcept
{
    // Programs are preset files of the "MIDI Programs" folder, not host data.
    return kResultFalse;
}

} // namespace AM_Vst3
