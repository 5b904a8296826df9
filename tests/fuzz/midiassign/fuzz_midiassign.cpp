// Feeds arbitrary bytes to the MIDI assignment file reader and checks that
// the map stays within its tables and that every record read is written as a
// line that reads back to the same record.

#include "AudioModulesFrame/AM_AudioObject.h"
#include "AudioModulesFrame/AM_MIDIAssign.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "AudioModulesFrame/AM_ParameterProvider.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// Modules "Osc" and "Env"; parameters Osc:Tune (also "Pitch"), Osc:Wave, Env:Att.
class Catalogue : public AM_IParameterProvider
{
public:
    Catalogue()
    {
        // Short name, long name and, as a digit character, the id of the module; '1' - '0' gives
        // 1, the position of "Env" below.
        const char* names[][3] = {{"Tune", "Tune", "0"}, {"Wave", "Waveform", "0"}, {"Att", "Attack", "1"}};
        for (const auto& name : names) {
            ParamDef def{};
            makeParamDef(def, name[0], name[1], AM_ParamTypeReal, "", 0.f, 1.f, 0.f);
            // Taken before push_back, so the index equals the position the record is about to get.
            def.index = static_cast<std::int32_t>(parameters.size());
            def.moduleId = name[2][0] - '0';
            parameters.push_back(def);
        }
        // The names lie one behind the other, closed by an empty one. The 12 bytes are the 11
        // written in the literal plus its implied terminator; strcpy would stop after "Tune".
        std::memcpy(parameters[0].shortName, "Tune\0Pitch\0", 12);
        parameters[0].alternativeNames = 1;
        const char* moduleNames[][2] = {{"Osc", "Oscillator"}, {"Env", "Envelope"}};
        for (const auto& name : moduleNames) {
            AM_ModuleDirectoryEntry module{};
            std::strcpy(module.shortName, name[0]);
            std::strcpy(module.longName, name[1]);
            module.id = static_cast<std::int32_t>(modules.size());
            modules.push_back(module);
        }
    }
    const ParamDef* getParameterRecord(std::int32_t index, bool) override
    {
        // The limit 3 is repeated in getNumParameters and in the check of record.parameter (at
        // most 2), so another parameter means changing all of them.
        return index >= 0 && index < 3 ? &parameters[index] : nullptr;
    }
    std::int32_t getNumParameters() override { return 3; }
    const AM_ModuleDirectoryEntry* getModuleEntry(std::int32_t index) override
    {
        return index >= 0 && index < 2 ? &modules[index] : nullptr;
    }
        std::int32_t getParameterCount(bool) override { return getNumParameters(); }
    std::int32_t getNumModules() override { return static_cast<std::int32_t>(modules.size()); }
    bool hasBypassParameter() override { return false; }
    float getParameterValue(std::int32_t, bool) override { return 0.0f; }
    void setParameterValue(std::int32_t, bool, float) override {}
    // Compares exactly, including case. The pointer stays valid because modules doesn't change
    // after construction.
    const AM_ModuleDirectoryEntry* findModuleEntry(const char* shortName) override
    {
        for (const AM_ModuleDirectoryEntry& module : modules)
            if (std::strcmp(module.shortName, shortName) == 0)
                return &module;
        return nullptr;
    }

private:
    std::vector<ParamDef> parameters;
    std::vector<AM_ModuleDirectoryEntry> modules;
};

// Compares field by field, so padding and any field not listed here can't make a round trip fail.
bool sameStoredFields(const MidiAssignment& a, const MidiAssignment& b)
{
    return a.channel == b.channel && a.controller == b.controller && a.parameter == b.parameter &&
           a.mode == b.mode && a.page == b.page && a.type == b.type && a.pageOnly == b.pageOnly;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 17)
        return 0;
    // Both live on from one input to the next: the catalogue is built once, and loadText gets the
    // same map object each time.
    static Catalogue catalogue;
    static AM_MIDIAssign map;
    AM_MIDIAssign::loadText(std::string_view(reinterpret_cast<const char*>(data), size), map, &catalogue);
    // Comes first because the loops below index the tables by these counts.
    if (map.getCount() < 0 || map.getCount() > AM_MIDIAssign::kMaxAssignments || map.getPageCount() < 0 ||
        map.getPageCount() > AM_MIDIAssign::kMaxPages)
        std::abort();
    for (std::int32_t i = 0; i < map.getCount(); ++i) {
        const MidiAssignment& record = map.assignmentAt(i);
        // A parameter of -1 is accepted besides the catalogue's indices 0 to 2.
        if (record.channel > 16 || record.mode > 7 || record.type > 3 || record.parameter < -1 ||
            record.parameter > 2)
            std::abort();
        char line[AM_MIDIAssign::kLineBufferSize];
        const int length = AM_MIDIAssign::formatAssignment(AM_TextBuffer{line, sizeof line}, record, &catalogue);
        // Testing length first keeps the index from becoming -1 when nothing was written.
        if (length <= 0 || line[length - 1] != '\n')
            std::abort();
        // The parser gets the line without its newline: for a length of 20, position 19 becomes
        // the terminator.
        line[length - 1] = '\0';
        // Zeroed, so a field the parser leaves alone compares as 0 and not as a chance value.
        MidiAssignment again{};
        if (!AM_MIDIAssign::parseAssignment(line, &again, &catalogue) || !sameStoredFields(record, again))
            std::abort();
    }
    for (std::int32_t i = 0; i < map.getPageCount(); ++i)
        if (strnlen(map.pageAt(i).name, sizeof map.pageAt(i).name) >= sizeof map.pageAt(i).name)
            std::abort();
    return 0;
}
