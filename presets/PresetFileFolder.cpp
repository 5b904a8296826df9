// The file folders' shared part: capabilities, the hand-over of rename and
// trash to the preset list, child folders, and the guarded reading of
// sub-directories.

#include "presets/PresetFileFolder.h"

#include "ObjectLibrary/AM_Logger.h"
#include "presets/AM_PresetFileHelpers.h"
#include "presets/ModulePresetList.h"

#include <boost/filesystem/operations.hpp>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace fs = boost::filesystem;

namespace {

// Answers what a directory-backed folder allows from the state on disk and its depth in the tree,
// passes renaming and trashing to the preset list, and builds child folders. Rebuilding runs from
// readSubdirectories, which yields paths or nothing, through createChild, which the concrete kind
// supplies, to appendChild and a final sort. Failures to read or create a directory end in a log
// line and an empty or false result.
constexpr char kFileFolderIcon[] = "BrowserIcon-FileFolder";
constexpr char kMidiProgramsFolder[] = "MIDI Programs";

} // namespace

std::int32_t PresetFileFolder::getClipboardOperations(std::int32_t)
{
    return 54;
}

const char* PresetFileFolder::getIconName()
{
    return kFileFolderIcon;
}

bool PresetFileFolder::directoryExists() const
{
    boost::system::error_code error;
    // With the error_code overload a failed status query gives false instead of throwing, so the
    // capabilities built on it are refused.
    return fs::exists(directory, error);
}

bool PresetFileFolder::canRename()
{
    // The null test must come before isRoot, since a detached folder has no parent to ask.
    return directoryExists() && parent != nullptr && !parent->isRoot() && name != kMidiProgramsFolder;
}

bool PresetFileFolder::canMove()
{
    return directoryExists() && level > 1;
}

bool PresetFileFolder::canRemove()
{
    return directoryExists() && level > 1;
}

bool PresetFileFolder::canCreateChild()
{
    // A folder at level 5 may still get a child, which then lies at level 6; one at level 6 may
    // not.
    return directoryExists() && level < 6;
}

bool PresetFileFolder::needsUpdate()
{
    return true;
}

void PresetFileFolder::rename(const std::string& newName)
{
    if (ModulePresetList* list = getModulePresetList())
        list->renameFolder(this, newName);
}

void PresetFileFolder::performMenuAction(const std::string& entry, const std::vector<std::string>&)
{
    if (entry != getRemoveActionName())
        return;
    if (ModulePresetList* list = getModulePresetList())
        list->trashFolder(this, false); // may delete this folder: nothing may follow
}

bool PresetFileFolder::canBeDisplayRoot()
{
    return true;
}

PresetFileFolder* PresetFileFolder::addChildFolder(const std::string& childName)
{
    // Checked before the name is joined to the directory, so a refused name leaves the tree
    // unchanged.
    if (!isSafePathComponent(childName))
        return nullptr;
    std::unique_ptr<PresetFileFolder> child = createChild(childName, directory / childName);
    if (!child)
        return nullptr;
    // The cast holds because createChild made a PresetFileFolder. The tree now owns it, and the
    // caller gets a plain pointer.
    auto* added = static_cast<PresetFileFolder*>(appendChild(std::move(child)));
    sortChildrenByName();
    return added;
}

bool PresetFileFolder::ensureDirectory()
{
    boost::system::error_code error;
    if (fs::is_directory(directory, error))
        return true;
    // Also reached when a plain file occupies the path; creation then reports the error.
    fs::create_directories(directory, error);
    if (error) {
        logMessage("preset folder: could not create '%s': %s", directory.c_str(), error.message().c_str());
        return false;
    }
    return true;
}

void PresetFileFolder::relocate(std::string newName, fs::path newDirectory)
{
    // Only this object changes: children keep the full paths they were built with until they are
    // rebuilt.
    name = std::move(newName);
    directory = std::move(newDirectory);
}

std::vector<fs::path> PresetFileFolder::readSubdirectories()
{
    std::vector<fs::path> found;
    try {
        if (level >= kMaxFolderLevel) {
            logMessage("preset folder: '%s' lies %d levels deep; its sub-folders are left out", directory.c_str(),
                       level);
            return found;
        }
        struct stat own {};
        if (::stat(directory.c_str(), &own) != 0) {
            logMessage("preset folder: cannot read '%s': %s", directory.c_str(), std::strerror(errno));
            return found;
        }
        // A link back to a directory of the chain would repeat the chain for ever.
        for (PresetFolder* above = parent; above != nullptr; above = above->parent) {
            // Ancestors that are not file folders give null here and are stepped over, while the
            // walk goes on to the root.
            const auto* ancestor = dynamic_cast<const PresetFileFolder*>(above);
            struct stat other {};
            // Inode numbers are unique only within a device, so both must match. If /a/b links to
            // /a, the folder for b matches its parent and stays childless.
            if (ancestor != nullptr && ::stat(ancestor->directory.c_str(), &other) == 0 &&
                other.st_dev == own.st_dev && other.st_ino == own.st_ino) {
                logMessage("preset folder: '%s' leads back to '%s'; its sub-folders are left out",
                           directory.c_str(), ancestor->directory.c_str());
                return found;
            }
        }
        boost::system::error_code error;
        fs::directory_iterator entry(directory, error);
        for (const fs::directory_iterator end; !error && entry != end; entry.increment(error)) {
            // A separate error code keeps one unreadable entry, such as a dangling link, from
            // ending the loop.
            boost::system::error_code statusError;
            if (fs::is_directory(entry->status(statusError)))
                found.push_back(entry->path());
        }
        if (error) {
            logMessage("preset folder: cannot read '%s': %s", directory.c_str(), error.message().c_str());
            // Drops entries gathered before the failure, so a partial listing is never returned as
            // complete.
            found.clear();
        }
    } catch (const std::exception& exception) {
        logMessage("preset folder: cannot read '%s': %s", directory.c_str(), exception.what());
        found.clear();
    }
    return found;
}

void PresetFileFolder::replaceChildrenFromDisk()
{
    const std::vector<fs::path> subdirectories = readSubdirectories();
    // Destroys the old child folders, so pointers to them end here; after a failed read the folder
    // stays without children.
    children.clear();
    for (const fs::path& subdirectory : subdirectories) {
        if (std::unique_ptr<PresetFileFolder> child = createChild(subdirectory.filename().string(), subdirectory))
            appendChild(std::move(child));
    }
    sortChildrenByName();
}
