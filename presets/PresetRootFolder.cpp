// The root of a folder tree.

#include "presets/PresetRootFolder.h"

PresetRootFolder::PresetRootFolder(ModulePresetList* owner) : PresetFolder("/"), presetList(owner)
{
    setPath("/");
    expanded = true;
}
