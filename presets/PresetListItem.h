#pragma once
// One preset of a displayed preset list: the entry a lister fills (from a
// directory listing or a database row) and the item that a list shows.
//
// Design note:
// - An item owns its entry; items are moved, never copied. A moved-from
//   item holds no entry, an empty decorated name and no owner.
// - The display key of an item is its decorated name when that is set (the
//   other preset formats: "Soft (VST)"), else the entry's name.
// - Values only; built and used on the thread that lists (the main thread).

#include "presets/AM_PresetListEntry.h"

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class PresetFolder;

/// The data of one listed preset (the database's list queries fill the same entries).
using PresetListEntry = AM_Presets::PresetListEntry;

/// One displayed preset.
class PresetListItem {
public:
    PresetListItem() = default;
    PresetListItem(std::unique_ptr<PresetListEntry> presetEntry, PresetFolder* folder)
        : entry(std::move(presetEntry)), owner(folder) {}
    virtual ~PresetListItem() = default;
    PresetListItem(PresetListItem&& other) noexcept;
    PresetListItem& operator=(PresetListItem&& other) noexcept;
    PresetListItem(const PresetListItem&) = delete;
    PresetListItem& operator=(const PresetListItem&) = delete;

    /// [main] The decorated name, or the entry's name when there is none.
    const std::string& displayKey() const;

    std::unique_ptr<PresetListEntry> entry;
    std::string decoratedName;      // name with a format suffix; empty for ".z2o" and ".tun"
    PresetFolder* owner = nullptr;  // the folder whose list holds the item; not owned
};

/// [main] A new entry holding the six values (AM_Presets::makePresetListEntry
/// fills an existing one); the file-system listers call it.
std::unique_ptr<PresetListEntry> newPresetListEntry(std::int64_t presetID, std::string name, std::string format,
                                                    std::string directory, std::string treePath,
                                                    std::int32_t tagID);

/// [main] Sets the item's decorated name from its entry's format (compared
/// case-sensitively): empty for ".z2o" and ".tun", else the name followed by
/// " (AU)", " (VST3)", " (VST)", " (NKS)", " (NKSFX)", " (TFX)" or, for any
/// other format, the format text itself.
void makeDecoratedName(PresetListItem& item);

/// [main] The item's file: its directory joined with name + format; empty
/// for an item without entry. Callers: the preset list, the browser views.
std::string makePresetItemPath(const PresetListItem& item);

/// A three-way comparison of two display keys (negative: first before second).
using PresetNameCompare = std::function<int(const std::string&, const std::string&)>;

/// [main] Turns the entries into items of `owner` with their decorated names
/// (the range's pointers are left null), sorted by `compare` when one is
/// given (not stable), else in the range's order.
std::vector<PresetListItem> buildPresetList(std::vector<std::unique_ptr<PresetListEntry>>& entries,
                                            PresetFolder* owner, const PresetNameCompare& compare);
