#pragma once
// Folder kinds for the folder tests: a virtual folder and a file folder
// whose preset lists are given as file paths, a notify recorder, and a
// capture of the log.

#include "ObjectLibrary/AM_Logger.h"
#include "presets/PresetFileFolder.h"
#include "presets/PresetFolder.h"
#include "presets/PresetFolderWithCountInName.h"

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
    // The folder copy of every folder (a file folder's own export packs a
    // ZIP archive): the tests of promised copies use file folders for their
    // directories.
    void copyContentsTo(AM_Clipboard::Item& item, const std::string& targetDirectory) override
    {
        PresetFolder::copyContentsTo(item, targetDirectory);
    }
    std::vector<std::string> presets;
};

// A count-showing folder over a fixed count.
class CountFolder : public PresetFolderWithCountInName {
public:
    CountFolder(std::string folderName, std::int32_t presets)
        : PresetFolderWithCountInName(std::move(folderName)), count(presets) {}
    std::int32_t getPresetCount() override { return count; }
    std::int32_t count;
};

// Collects what the logger writes while it is alive.
class LogCapture {
public:
    LogCapture()
    {
        text().clear();
        AM_LoggerTesting::setWriteObserver(&collect);
    }
    ~LogCapture() { AM_LoggerTesting::setWriteObserver(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    static std::string& text()
    {
        static std::string written;
        return written;
    }
    // How often `part` was written.
    static int count(const std::string& part)
    {
        int found = 0;
        for (std::size_t at = text().find(part); at != std::string::npos; at = text().find(part, at + part.size()))
            ++found;
        return found;
    }

private:
    static void collect(const char* data, std::size_t length) { text().append(data, length); }
};

template <class Folder, class... Args>
Folder* addChild(PresetFolder& parent, Args&&... args)
{
    return static_cast<Folder*>(parent.appendChild(std::make_unique<Folder>(std::forward<Args>(args)...)));
}

} // namespace AM_FolderTest
