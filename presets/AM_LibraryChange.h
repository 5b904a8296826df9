#pragma once
// What follows a change of the preset library that a preset list made
// (meta data, marks, tags): the meta blocks of the ".z2o" files brought in
// line with the database, one message naming the files that could not be,
// the current preset's "PCore" texts, and the notifications.
//
// Design note:
// - Order of a change: database transaction committed -> meta blocks
//   rewritten -> one message for the files that failed -> the current
//   preset's texts -> the list's folders -> the database's delegates. The
//   files are written only after the commit, so a rolled-back change
//   leaves every file as it was.
// - A file is rewritten through a temporary file and a rename (the preset
//   file writer), through links at the file they point at, and once per
//   file however many paths lead to it. Only its meta block changes: every
//   byte after the block's end stays. A file nobody may write (no write
//   permission bit, or one this process lacks) is not touched: it is logged
//   and named in the message.
// - Main thread only.

#include "presets/AM_MetaBlockWriter.h"
#include "presets/AM_PresetFileHelpers.h"

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class ModulePresetList;

namespace AM_Tags {
class Description;
}

namespace AM_Presets {
struct MetaData;
}

namespace AM_LibraryChange {

/// What a change did to one preset's meta texts.
struct MetaEdit {
    boost::filesystem::path file;            // the preset's path as the change found it
    std::int64_t presetID = -1;              // its database row
    std::optional<std::string> author;       // new texts; none: keep the file's
    std::optional<std::string> bank;
    std::optional<std::string> description;
    std::optional<std::string> usage;
    bool tags = false;                       // the tag texts follow the database's rows
};

/// [main] The edit that sets the meta-data column of `type` to `value`;
/// types without a meta text (name, path, tag) change nothing in the file.
MetaEdit editOfField(const boost::filesystem::path& file, std::int64_t presetID, AM_PresetMetaDataType type,
                     const std::string& value);

/// [main] The tag texts ("Categories" as "Sub:Tag" entries, "Features",
/// "Character") of the tags in `data`, in the order of the model's groups;
/// tags of other groups have no text of their own and are left out.
void fillTagTexts(const AM_Tags::Description& tags, const AM_Presets::MetaData& data, AM_PresetMeta& meta);

/// [main] Rewrites the meta blocks of the ".z2o" files of `edits` in
/// `list`'s database order (see the design note); the files that could not
/// be rewritten, each already logged.
std::vector<std::string> rewriteMetaBlocks(ModulePresetList& list, const std::vector<MetaEdit>& edits);

/// [main] One message box naming the files, "Some preset files could not
/// be updated:"; nothing for none.
void reportUnwrittenFiles(ModulePresetList& list, const std::vector<std::string>& files);

/// [main] When the current preset is one of the edited files, writes its
/// author, bank and tag texts (from its file) into the "PCore" texts.
void refreshCurrentPresetTexts(ModulePresetList& list, const std::vector<MetaEdit>& edits);

/// [main] Tells the list's folders (onMetaDataChanged) and then the
/// database's delegates (handlePresetMetaDataChanged) that `type` changed.
void tellMetaDataChanged(ModulePresetList& list, AM_PresetMetaDataType type);

/// [main] Tells the list's folders (onTagsChanged) and then the database's
/// delegates (handlePresetTagChanged) that tags or marks changed.
void tellTagsChanged(ModulePresetList& list);

} // namespace AM_LibraryChange
