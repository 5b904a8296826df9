/*
 * Holds the lookup and the two tables built on first use; their function-local statics are
 * initialised once, even under concurrent first calls, and the returned references stay valid
 * afterwards.
 */
#include "AudioModulesFrame/AM_SharedTables.h"

#include "AudioModulesFrame/AM_ParamDef.h"
#include "ObjectLibrary/AM_MidiControllerNames.h"

#include <array>

const std::vector<FixedString32>& midiControllerChoices()
{
    static const std::vector<FixedString32> choices = makeMidiControllerNameList();
    return choices;
}

int32_t findNameIndex(std::span<const FixedString32> table, std::string_view name) noexcept
{
    // Stops before comparing the empty entry, so searching for an empty name gives -1.
    for (std::size_t i = 0; i < table.size() && !table[i].empty(); ++i) {
        if (table[i].view() == name)
            return static_cast<int32_t>(i);
    }
    return -1;
}

const ParamDef* GridParamDefs()
{
    static const std::array<ParamDef, 2> records = [] {
        std::array<ParamDef, 2> made{};
        makeParamDef(made[0], "Grid", "Grid Structure", 0x504, "", 0.0f, 780.0f, 1.0f);
        made[0].flags |= 0x080000C0u;
        makeParamDef(made[1], "GByp", "Bypass", 0, "", 0.0f, 1.0f, 0.0f);
        made[1].flags |= 0x01008000u;
        return made;
    }();
    return records.data();
}
