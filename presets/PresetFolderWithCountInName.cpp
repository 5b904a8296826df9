// Count-showing folders: "<name> (*)" until counted, then "<name> (<count>)".

#include "presets/PresetFolderWithCountInName.h"

std::string PresetFolderWithCountInName::getDisplayName()
{
    if (displayName.empty())
        rebuildDisplayName();
    return displayName;
}

bool PresetFolderWithCountInName::needsUpdate()
{
    return presetCount != 0 || PresetFolder::needsUpdate();
}

void PresetFolderWithCountInName::update()
{
    updatePending = false;
    presetCount = getPresetCount();
    rebuildDisplayName();
}

void PresetFolderWithCountInName::rebuildDisplayName()
{
    displayName = getBaseName() + (updatePending ? std::string(" (*)") : " (" + std::to_string(presetCount) + ")");
}
