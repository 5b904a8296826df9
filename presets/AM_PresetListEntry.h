#pragma once
// One preset of a list as a lister delivers it: the database's list queries
// fill one entry per result row, a file-system folder one per file. The
// preset list items take the entries over and add their display names.
//
// Entries are plain values owned through std::unique_ptr by exactly one
// list or item; they are made and used on the thread that asks for the list.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace AM_Presets {

struct PresetListEntry {
    std::int64_t presetID = 0; // database id (0 when the column is NULL)
    std::string name;          // the file name without its extension
    std::string format;        // the extension with its dot, e.g. ".z2o"
    std::string directory;     // the file-system folder of the file
    std::string treePath;      // the folder as the lister found it (the database path column)
    std::int32_t tagID = -1;   // the mark delivered with the row, -1 for none
};

/// An ordered list of owned entries.
using PresetList = std::vector<std::unique_ptr<PresetListEntry>>;

/// [any] Copies the six values into `entry`, in the order of the fields.
inline void makePresetListEntry(PresetListEntry& entry, std::int64_t presetID, std::string name,
                                std::string format, std::string directory, std::string treePath,
                                std::int32_t tagID)
{
    entry.presetID = presetID;
    entry.name = std::move(name);
    entry.format = std::move(format);
    entry.directory = std::move(directory);
    entry.treePath = std::move(treePath);
    entry.tagID = tagID;
}

} // namespace AM_Presets
