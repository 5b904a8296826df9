#pragma once
// PresetRootFolder: the invisible root of a module's folder tree, which
// links the tree to the ModulePresetList that owns it.
//
// Main thread only, like every folder.

#include "presets/PresetFolder.h"

class PresetRootFolder final : public PresetFolder {
public:
    /// [main] The root "/" (path "/", expanded, level 0) of `owner`'s tree.
    explicit PresetRootFolder(ModulePresetList* owner);

    /// [main] True.
    bool isRoot() override { return true; }
    /// [main] Nothing: the root keeps path "/" and level 0.
    void refresh() override {}
    /// [main] The owner given to the constructor.
    ModulePresetList* getModulePresetList() override { return presetList; }
    /// [main] True.
    bool canBeDisplayRoot() override { return true; }

private:
    ModulePresetList* const presetList;
};
