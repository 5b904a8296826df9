#pragma once
// PresetVirtualFolder: the base of folders that stand for no directory and
// may carry an icon of their own (the tag, untagged and double-name folders
// build on it). Main thread only.

#include "presets/PresetFolder.h"

#include <optional>
#include <string>

class PresetVirtualFolder : public PresetFolder {
public:
    using PresetFolder::PresetFolder;

    /// [main] The icon's graphic name, or null while the folder has none.
    const char* getIconName() override { return iconName ? iconName->c_str() : nullptr; }

    std::optional<std::string> iconName; // set by the kind that made the folder
};
