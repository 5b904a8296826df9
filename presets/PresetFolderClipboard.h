#pragma once
// Folder copies through the clipboard and drag and drop: the recursive copy
// of a folder's presets, the safe names under which folders leave the
// browser, the operations on clipboard items that the folder kinds' drop
// code uses, and the question helper.
//
// Design note:
// - Every file or folder name that leaves the browser comes from outside
//   text (author, bank and saved-search names, names in the database): each
//   one, at every level of a copy or an archive, is made safe by
//   makeClipboardName and refused when it is still "." or "..", so nothing
//   is ever written outside the chosen target directory.
// - Main thread only (browser views, clipboard callbacks, modal dialogs).

#include "presets/AM_Clipboard.h"

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class ModulePresetList;
class PresetFolder;

namespace AM_FileArchive {
class Writer;
}

/// A browser view from which folders are dragged (the preset manager view):
/// what collectDraggedFolderPresetPaths asks a drag's initiator.
class PresetFolderDragSource {
public:
    virtual ~PresetFolderDragSource() = default;
    /// [main] The preset list model the view shows.
    virtual ModulePresetList* getPresetListModel() const = 0;
    /// [main] The folder being dragged, or null.
    virtual PresetFolder* getDraggedFolder() const = 0;
};

/// [any] The name under which a folder leaves the browser: `name` with the
/// characters of makeSafeFileName blanked, a dot in the first position made
/// an underscore, surrounding white space removed, "folder" for nothing
/// left. None when the result still is "." or ".." (" .." gives ".."); the
/// caller then refuses the folder.
std::optional<std::string> makeClipboardName(const std::string& name);

/// [main] Copies `folder`'s presets into `targetDirectory` (created when
/// missing) and its sub-folders, under their clipboard names, recursively;
/// records each created file -> source in the item's user data. A file name
/// taken already gets a free name within `limit` bytes (-1 none). File
/// errors throw boost::filesystem::filesystem_error.
void copyFolderContents(AM_Clipboard::Item& item, const std::string& targetDirectory, PresetFolder& folder,
                        std::int32_t limit);

/// [main] Adds the file at `source` to the archive as `archiveDirectory` /
/// `fileName` and, when the writer took it, appends `fileName` to `usedNames`.
bool addFileToArchive(AM_FileArchive::Writer& writer, const std::string& source, const std::string& fileName,
                      const boost::filesystem::path& archiveDirectory, std::vector<std::string>& usedNames);

/// [main] The paths an item stands for in `target`: its "PromisedPath" when
/// that equals `target`, else what its promiser writes there. Throws
/// boost::bad_any_cast or std::bad_variant_access for an item of another form.
std::vector<std::string> getClipboardItemPaths(AM_Clipboard::Item& item, const std::string& target);

/// [main] Whether moving the item's files to `target` can be a rename (every
/// readable path on the target's device); none for an item that is not a
/// plain list of files. Paths that cannot be read are skipped.
std::optional<bool> pathsOnSameVolume(const AM_Clipboard::Item& item, const boost::filesystem::path& target);

/// [main] The presets a dragged folder stands for: the paths of the
/// dragged folder's list and of its direct children's lists, when the
/// initiator is a PresetFolderDragSource of `model` dragging a folder;
/// else empty. The author, bank, meta-data and favourite folders' drops ask it.
std::vector<std::string> collectDraggedFolderPresetPaths(const AM_Clipboard::Initiator* initiator,
                                                         const ModulePresetList* model);

/// [main] Asks `headline` with the lines joined by "\n" and `trailer`
/// appended; the chosen answer's label, empty when none.
std::string askQuestionWithLines(const std::string& headline, const std::vector<std::string>& lines,
                                 const std::string& trailer, const std::vector<std::string>& answers,
                                 std::int32_t level);
