#pragma once
// What the library folders (author, bank, favourite, tag, untagged and
// duplicate-name folders) share: the kinds of dragged items and the
// operations of a drop, the preset item kind of a list, the paths an item
// holds, the internal folder drag, the database they may ask, the display
// root they count under, and the walk over dropped paths.
//
// Design note:
// - Hovering never writes and never throws: every helper here answers
//   "nothing" (no kind, no paths, no folder) where the item or the list
//   does not fit, so getDropActions and drop of the folder kinds answer
//   "Not Allowed" / false instead of raising into the browser.
// - Counts and lists ask the database in its states 2, 3 and 6; changes
//   need state 6 (the preset list checks that).
// - The walk follows links to folders and files, visits each folder once
//   (device and inode), and stops at kMaxWalkDepth levels.
// - Main thread only.

#include "presets/AM_Clipboard.h"
#include "presets/PresetFolder.h"

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ModulePresetList;
class PresetFolderWithCountInName;

namespace AM_Presets {
class Database;
}

namespace AM_LibraryDrop {

/// Kinds of clipboard items (AM_Clipboard::Item::kind) the library folders read.
enum ItemKind : std::int32_t {
    kFilesItem = 1,        // files or folders; a promise when a folder of a browser is dragged
    kZipItem = 2,
    kPresetItem = 3,       // presets of a list of every format (kinds 0 and 1)
    kModulePresetItem = 5, // presets of a module preset list (kind 2)
    kTuningItem = 6,       // tuning files (kind 4)
    kFavouritesItem = 9,   // a favourites file (".tarvo-fav")
};

/// Operation bits of a drop (DropContext::allowedOperations, DropAction::extra).
enum DropOperation : std::int32_t {
    kImportOperation = 1,
    kAssignOperation = 16, // give the presets a meta-data value, a mark or a changed tag
    kAddTagOperation = 32,
};

/// DropContext::heldKeys bit of the copy/move toggle key.
inline constexpr std::int32_t kToggleKey = 2;

/// The deepest folder level below a dropped folder the walk enters.
inline constexpr int kMaxWalkDepth = 64;

/// [main] The item kind of the presets a list takes: 3 for lists of every
/// format (kinds 0 and 1), 5 for module presets (2), 6 for tuning files (4);
/// none for any other kind (one logged line "unsupported type").
std::optional<std::int32_t> presetItemKind(const ModulePresetList& list);

/// [main] The first item of `kind`, or null.
const AM_Clipboard::Item* findItem(const AM_Clipboard::DropContext& context, std::int32_t kind);

/// [main] The paths an item holds; null for a promise or an item whose
/// payload is not a list of paths.
const std::vector<std::string>* pathsOf(const AM_Clipboard::Item& item);

/// [main] The folder dragged inside the browser of `list`: `item` is a
/// promised files item and the drag's initiator is a view of `list` that
/// drags a folder. Null otherwise.
PresetFolder* internalDraggedFolder(const AM_Clipboard::DropContext& context, const AM_Clipboard::Item& item,
                                    const ModulePresetList* list);

/// [main] Writes `operation` as the chosen operation of the context and of
/// the answer when the drag allows it, else 0 to both.
void chooseOperation(const AM_Clipboard::DropContext& context, DropAction& answer, std::int32_t operation);

/// [main] The database of the folder's list when it may be asked (states
/// 2, 3 and 6), else null.
AM_Presets::Database* usableDatabase(PresetFolder& folder);

/// [main] Whether the list shows junk-marked presets (false without a list).
bool showsJunk(const ModulePresetList* list);

/// [main] The display root the counts are limited to; none while it is not
/// set (every preset).
std::optional<std::string> displayRoot(const ModulePresetList* list);

/// [main] The number of `paths` that are folders the list's tree knows
/// (by directory), plus the regular files that `accept` takes and whose
/// folder the tree knows. Nothing is read but the file types.
std::int32_t countAcceptedPaths(ModulePresetList& list, const std::vector<std::string>& paths,
                                bool (*accept)(const boost::filesystem::path&));

/// [main] The regular files of `paths` that `accept` takes and whose folder
/// the list's tree knows, in order (the files countAcceptedPaths counts).
std::vector<boost::filesystem::path> acceptedFiles(ModulePresetList& list, const std::vector<std::string>& paths,
                                                   bool (*accept)(const boost::filesystem::path&));

/// [main] Marks a count-showing folder's count stale: the row shows
/// "<name> (*)" until the preset list counts it again.
void markCountStale(PresetFolderWithCountInName& folder);

/// [any] "Author" for 1, "Description" 2, "Usage" 3, "Name" 4, "Path" 5,
/// "Tag" 6, "Bank" 7, empty for anything else.
const char* metaDataTypeLabel(AM_PresetMetaDataType type);

/// [any] `pattern` with each "{}" replaced by the next of `values` (a "{}"
/// without a value stays).
std::string formatMessage(std::string_view pattern, std::initializer_list<std::string_view> values);

/// [main] The regular files of `paths`: files as given, folders walked
/// breadth first (all levels with `recursive`, else their own files only),
/// links followed, each folder once (device and inode); in walk order,
/// without repeats. Entries that cannot be read are skipped.
std::vector<boost::filesystem::path> collectFiles(const std::vector<std::string>& paths, bool recursive);

} // namespace AM_LibraryDrop
