#pragma once
// PresetFileFolder: the folder kinds backed by a directory (the file-system
// and database folders derive from it). This is the part the folder tree's
// look-ups need: the kind itself and its directory.
//
// Main thread only, like every folder.

#include "presets/PresetFolder.h"

#include <boost/filesystem/path.hpp>

#include <string>

class PresetFileFolder : public PresetFolder {
public:
    /// [main] A folder named `folderName` (normally the directory's last
    /// element) standing for `folderDirectory`; both are taken unchanged.
    PresetFileFolder(std::string folderName, boost::filesystem::path folderDirectory)
        : PresetFolder(std::move(folderName)), directory(std::move(folderDirectory)) {}

    /// [main] The directory the folder stands for.
    const boost::filesystem::path& getDirectory() const noexcept { return directory; }

protected:
    const boost::filesystem::path directory;
};
