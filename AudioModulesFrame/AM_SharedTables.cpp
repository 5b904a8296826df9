#include "AudioModulesFrame/AM_SharedTables.h"

#include "ObjectLibrary/AM_MidiControllerNames.h"

const std::vector<FixedString32>& midiControllerChoices()
{
    static const std::vector<FixedString32> choices = makeMidiControllerNameList();
    return choices;
}

int32_t findNameIndex(std::span<const FixedString32> table, std::string_view name) noexcept
{
    for (std::size_t i = 0; i < table.size() && !table[i].empty(); ++i) {
        if (table[i].view() == name)
            return static_cast<int32_t>(i);
    }
    return -1;
}
