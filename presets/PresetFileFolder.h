#pragma once
// PresetFileFolder: the folder kinds backed by a directory. PresetFSFolder
// reads its presets and sub-folders from disk, PresetDBFolder its presets
// from the preset database (PresetDBFolder.h).
//
// Design note:
// - Capabilities follow the directory and the level: a folder whose
//   directory is gone can be neither renamed, moved, removed nor given a
//   sub-folder; top-level folders (level 1, "Local") are never renamed,
//   moved or removed; "MIDI Programs" (compared exactly) keeps its name;
//   sub-folders stop at level 6.
// - rename and the "Move to Trash" menu action hand the folder to the
//   preset list (renameFolder, trashFolder), which checks, asks and reports.
//   A trashed folder is deleted before the call returns: the folder's own
//   operation returns at once and nobody may use the folder afterwards.
// - Directory reads never throw: an unreadable directory counts and lists
//   nothing, builds no children and logs one line naming its path.
// - Links to directories are followed. The loop guard is the (device,
//   inode) pair of each file folder up the chain: a folder whose directory
//   is one of its ancestors' (a link back into its own chain) gets no
//   children and logs one line; folders at kMaxFolderLevel (64) read no
//   sub-directories.
// - Main thread only, like every folder.

#include "presets/PresetFolder.h"

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class PresetFileFolder : public PresetFolder {
public:
    /// Folders at this level read no sub-directories: no tree is deeper.
    static constexpr std::int32_t kMaxFolderLevel = 64;

    /// [main] A folder named `folderName` (normally the directory's last
    /// element) standing for `folderDirectory`; both are taken unchanged.
    PresetFileFolder(std::string folderName, boost::filesystem::path folderDirectory)
        : PresetFolder(std::move(folderName)), directory(std::move(folderDirectory)) {}

    /// [main] The directory the folder stands for.
    const boost::filesystem::path& getDirectory() const noexcept { return directory; }

    // --- overrides of PresetFolder ---------------------------------------------------
    /// [main] 54: move and copy besides the two bits every folder passes on.
    std::int32_t getClipboardOperations(std::int32_t mode) override;
    /// [main] "BrowserIcon-FileFolder".
    const char* getIconName() override;
    /// [main] The directory exists (as anything), the folder is not at the
    /// top level and is not named exactly "MIDI Programs".
    bool canRename() override;
    /// [main] The directory exists and the folder lies below the top level.
    bool canMove() override;
    bool canRemove() override;
    /// [main] The directory exists and the folder lies above level 6.
    bool canCreateChild() override;
    /// [main] True: a file folder always asks for an update of its count.
    bool needsUpdate() override;
    /// [main] Hands the folder and the name to the preset list's renameFolder.
    void rename(const std::string& newName) override;
    /// [main] "Move to Trash" hands the folder to the preset list's
    /// trashFolder (the folder is gone when it returns); other entries do nothing.
    void performMenuAction(const std::string& entry, const std::vector<std::string>& presetPaths) override;
    /// [main] True.
    bool canBeDisplayRoot() override;

    // --- drops and the clipboard (PresetFileFolder_Drop.cpp) ---------------------------
    /// [main] What dropping the dragged folders, archives or presets here
    /// would do: "Move To %1", "Copy To %1", "Duplicate", "Unpack In %1" or
    /// "Not Allowed"; writes the chosen operation into the context and
    /// touches no file.
    DropAction getDropActions(const AM_Clipboard::DropContext& context) override;
    /// [main] Moves, copies, duplicates or unpacks what was dragged into the
    /// directory, after the product and module checks (refusals shown with
    /// their message); true when the chosen operation ran and succeeded.
    bool drop(const AM_Clipboard::DropContext& context) override;
    /// [main] Mode 0 or 1: the directory as a folder item; mode 2: a promised
    /// ZIP archive named after the folder ("DropName" title + ".zip"); other
    /// modes nothing.
    void createClipboardItem(std::vector<AM_Clipboard::Item>& items, AM_Clipboard::Promiser* promiser,
                             std::int32_t mode) override;
    /// [main] Packs the directory into a new ZIP archive at `targetDirectory`
    /// (entries named from the folder's own name down, skipped entries left
    /// out); an existing file there is never touched and a failed packing
    /// leaves nothing. Failures are logged and shown in one message.
    void copyContentsTo(AM_Clipboard::Item& item, const std::string& targetDirectory) override;
    /// [main] Checks dragged preset files for this list's product and
    /// module; the first refused one shows its "Drag & Drop Error" message
    /// and answers false. True when every path passes.
    bool showDropError(const std::vector<std::string>& paths);

    // --- operations of the file folders -------------------------------------------
    /// [main] Makes a child of this kind named `childName` for the directory
    /// `directory`/`childName`, attaches it (refreshing it when the tree is
    /// rooted) and sorts the children; null when `childName` cannot be a
    /// directory name. The directory itself is not created here.
    virtual PresetFileFolder* addChildFolder(const std::string& childName);
    /// [main] Replaces the children by folders of the sub-directories on
    /// disk (how deep depends on the kind).
    virtual void rebuildChildren() = 0;
    /// [main] Creates the directory with its missing parents when it does
    /// not exist; false (one line logged) when that fails.
    virtual bool ensureDirectory();
    /// [main] A new detached folder of this kind.
    virtual std::unique_ptr<PresetFileFolder> createChild(const std::string& childName,
                                                          const boost::filesystem::path& childDirectory) = 0;

    /// [main] Gives the folder another name and directory; the preset list
    /// calls it after it renamed the directory on disk, then refreshes it.
    void relocate(std::string newName, boost::filesystem::path newDirectory);

protected:
    /// [main] Whether the directory exists as anything (no exception).
    bool directoryExists() const;
    /// [main] The sub-directories of the directory (links followed, hidden
    /// ones included) in the order the system lists them. None, with one
    /// logged line, when the directory cannot be read, repeats an ancestor's
    /// directory, or the folder lies at kMaxFolderLevel.
    std::vector<boost::filesystem::path> readSubdirectories();
    /// [main] Replaces the children by one folder of this kind per entry of
    /// readSubdirectories, each attached (and so refreshed when the tree is
    /// rooted), then sorts them.
    void replaceChildrenFromDisk();

    boost::filesystem::path directory;
};
