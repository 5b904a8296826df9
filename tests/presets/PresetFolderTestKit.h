#pragma once
// Folder kinds for the folder tests: a virtual folder and a file folder
// whose preset lists are given as file paths, and a notify recorder.

#include "presets/PresetFileFolder.h"
#include "presets/PresetFolder.h"

#include <boost/filesystem/path.hpp>

#include <memory>
#include <string>
#include <vector>

namespace AM_FolderTest {

// The list items of the given preset file paths, in order.
inline std::vector<PresetListItem> itemsOf(const std::vector<std::string>& files, PresetFolder* owner)
{
    std::vector<std::unique_ptr<PresetListEntry>> entries;
    for (const std::string& file : files) {
        const boost::filesystem::path path(file);
        auto entry = std::make_unique<PresetListEntry>();
        AM_Presets::makePresetListEntry(*entry, 0, path.stem().string(), path.extension().string(),
                                        path.parent_path().string(), "/Test", -1);
        entries.push_back(std::move(entry));
    }
    return buildPresetList(entries, owner, {});
}

// A virtual folder (an author, bank or tag folder) listing `presets`.
class ListFolder : public PresetFolder {
public:
    explicit ListFolder(std::string folderName, std::vector<std::string> files = {})
        : PresetFolder(std::move(folderName)), presets(std::move(files)) {}
    std::vector<PresetListItem> getPresetList() override { return itemsOf(presets, this); }
    void notify() override
    {
        if (notified)
            notified->push_back(name);
    }
    std::vector<std::string> presets;
    std::vector<std::string>* notified = nullptr;
};

// A folder of a directory listing `presets`.
class FileFolder : public PresetFileFolder {
public:
    FileFolder(std::string folderName, boost::filesystem::path folderDirectory, std::vector<std::string> files = {})
        : PresetFileFolder(std::move(folderName), std::move(folderDirectory)), presets(std::move(files)) {}
    std::vector<PresetListItem> getPresetList() override { return itemsOf(presets, this); }
    void rebuildChildren() override {}
    std::unique_ptr<PresetFileFolder> createChild(const std::string& childName,
                                                  const boost::filesystem::path& childDirectory) override
    {
        return std::make_unique<FileFolder>(childName, childDirectory);
    }
    std::vector<std::string> presets;
};

template <class Folder, class... Args>
Folder* addChild(PresetFolder& parent, Args&&... args)
{
    return static_cast<Folder*>(parent.appendChild(std::make_unique<Folder>(std::forward<Args>(args)...)));
}

} // namespace AM_FolderTest
