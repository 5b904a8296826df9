// Junk and favourite marks, one preset's meta data and tags, and the import
// of the old mark files.
//
// Marks are the tags of the "Favourites" group (the junk mark first, then
// the numbered favourites); a preset carries at most one. Setting a mark
// replaces every mark the preset had, so even a preset that came with two
// marks from an older library ends with exactly one.

#include "presets/AM_PresetDatabaseImpl.h"

#include "ObjectLibrary/AM_Logger.h"
#include "platform/AM_FileView.h"
#include "presets/AM_PresetDatabasePaths.h"
#include "presets/AM_PresetFileHelpers.h"

#include <boost/filesystem/operations.hpp>
#include <sqlite3.h>

namespace AM_Presets {

namespace fs = boost::filesystem;

namespace {

constexpr char kMarkGroupName[] = "Favourites";
// An old mark file lists preset paths, one a line: far below this.
constexpr std::uint64_t kMaxLegacyMarkFileBytes = 64u << 20;

// The C locale's isprint: the old files are read byte by byte whatever the
// host's locale is.
bool isPrintableByte(unsigned char byte)
{
    return byte >= 0x20 && byte <= 0x7e;
}

// The marks of one old mark file. Entries are runs of printable bytes; one
// that begins with "/" names a folder (its last character dropped), the
// others are file names looked up in that folder below "/Local" and then
// "/User". The file's last byte is never read: a last entry without a line
// end loses its last character, and is dropped when that character is "/".
class LegacyMarkReader {
public:
    LegacyMarkReader(const AM_Sqlite::Database& on, const AM_Tags::TagGroup& marks, std::int32_t index)
        : on_(on), marks_(marks), index_(index),
          lookup_(on, "SELECT presetID FROM main.presets WHERE path=? AND name=? AND format=?;")
    {
    }

    std::size_t read(const char* bytes, std::size_t size)
    {
        if (size == 0)
            return 0;
        std::string entry;
        for (std::size_t i = 0; i + 1 < size; ++i) {
            const auto byte = static_cast<unsigned char>(bytes[i]);
            if (isPrintableByte(byte)) {
                entry += static_cast<char>(byte);
            } else if (!entry.empty()) {
                take(entry);
                entry.clear();
            }
        }
        if (!entry.empty() && bytes[size - 1] != '/')
            take(entry);
        return marked_;
    }

private:
    void take(const std::string& entry)
    {
        if (entry.front() == '/') {
            const std::string folder = entry.substr(0, entry.size() - 1);
            localPath_ = joinDatabasePath("/Local", folder);
            userPath_ = joinDatabasePath("/User", folder);
            return;
        }
        const fs::path name(entry);
        const std::string stem = name.stem().string();
        const std::int64_t format = isSupportedPresetFile(entry);
        for (const std::string* path : {&localPath_, &userPath_}) {
            lookup_.reset();
            lookup_.bindText(1, *path);
            lookup_.bindText(2, stem);
            lookup_.bindInt64(3, format);
            if (lookup_.step() == SQLITE_ROW) {
                if (Database::Impl::writeMark(on_, marks_, lookup_.columnInt64(0), index_))
                    ++marked_;
                return;
            }
        }
    }

    const AM_Sqlite::Database& on_;
    const AM_Tags::TagGroup& marks_;
    std::int32_t index_;
    AM_Sqlite::Statement lookup_;
    std::string localPath_;
    std::string userPath_;
    std::size_t marked_ = 0; // presets whose mark changed
};

} // namespace

const AM_Tags::TagGroup* Database::Impl::markGroup() const noexcept
{
    return tags.findGroupByStoredName(kMarkGroupName);
}

bool Database::Impl::writeMark(const AM_Sqlite::Database& on, const AM_Tags::TagGroup& marks, std::int64_t presetID,
                               std::int32_t index)
{
    AM_Sqlite::Statement current(on, "select tagID FROM main.tagMap WHERE presetID = ? AND tagID >= ? AND tagID <= ?;");
    current.bindInt64(1, presetID);
    current.bindInt64(2, marks.firstTagId);
    current.bindInt64(3, marks.lastTagId);
    std::vector<std::int64_t> held;
    while (current.step() == SQLITE_ROW)
        held.push_back(current.columnInt64(0));
    const bool marking = index >= 0;
    const std::int64_t wanted = marking ? marks.tags[static_cast<std::size_t>(index)].id : -1;
    if (held.empty() && !marking)
        return false;
    if (held.size() == 1 && marking && held.front() == wanted)
        return false;

    AM_Sqlite::Statement clear(on, "DELETE FROM main.tagMap WHERE presetID=? AND tagID >= ? AND tagID <= ?;");
    clear.bindInt64(1, presetID);
    clear.bindInt64(2, marks.firstTagId);
    clear.bindInt64(3, marks.lastTagId);
    clear.stepDone();
    if (marking) {
        AM_Sqlite::Statement insert(on, "INSERT INTO main.tagMap(presetID,tagID) VALUES(?,?);");
        insert.bindInt64(1, presetID);
        insert.bindInt64(2, wanted);
        insert.stepDone();
    }
    return true;
}

bool Database::Impl::setPresetTagInRange(std::int64_t presetID, std::int32_t index)
{
    const AM_Tags::TagGroup* marks = markGroup();
    if (!marks || index < -1 || index >= static_cast<std::int32_t>(marks->tags.size()))
        return false;
    return writeChange("setPresetTagInRange", [&] { return writeMark(connection, *marks, presetID, index); });
}

std::optional<std::int32_t> Database::Impl::getPresetTagInRange(std::int64_t presetID) const
{
    const AM_Tags::TagGroup* marks = markGroup();
    if (!marks)
        return std::nullopt;
    try {
        AM_Sqlite::Statement query(connection,
                                   "select tagID FROM main.tagMap WHERE presetID = ? AND tagID >= ? AND tagID <= ?;");
        query.bindInt64(1, presetID);
        query.bindInt64(2, marks->firstTagId);
        query.bindInt64(3, marks->lastTagId);
        if (query.step() != SQLITE_ROW)
            return std::nullopt;
        return static_cast<std::int32_t>(query.columnInt64(0));
    } catch (const std::runtime_error& exception) {
        logMessage("sqlite exception: %s", exception.what());
        return std::nullopt;
    }
}

bool Database::Impl::hasTag(std::int64_t presetID, std::int64_t tagID) const
{
    try {
        AM_Sqlite::Statement query(connection, "SELECT COUNT(presetID) FROM main.tagMap WHERE presetID=? AND tagID=?;");
        query.bindInt64(1, presetID);
        query.bindInt64(2, tagID);
        return query.step() == SQLITE_ROW && query.columnInt64(0) != 0;
    } catch (const std::runtime_error& exception) {
        logMessage("sqlite exception: %s", exception.what());
        return false;
    }
}

std::unique_ptr<MetaData> Database::Impl::getPresetMetaData(std::int64_t presetID)
{
    auto metaData = std::make_unique<MetaData>();

    presetMetaDataStatement.prepare();
    presetMetaDataStatement.bindInt64(presetID);
    presetMetaDataStatement.beginReading();
    if (presetMetaDataStatement.step() == SQLITE_ROW) {
        presetMetaDataStatement.readText(metaData->author)
            .readText(metaData->desc)
            .readText(metaData->use)
            .readText(metaData->bank);
    }
    presetMetaDataStatement.release();

    presetTagsStatement.prepare();
    presetTagsStatement.bindInt64(presetID);
    while (presetTagsStatement.step() == SQLITE_ROW) {
        presetTagsStatement.beginReading();
        const std::int64_t tagID = presetTagsStatement.readInt64();
        const AM_Tags::TagGroup* group = tags.groupOfTag(tagID);
        if (!group || group->id == 0)
            continue;
        metaData->tags[group->id].push_back(tagID);
    }
    presetTagsStatement.release();
    return metaData;
}

std::size_t Database::Impl::importLegacyMarks(const AM_Sqlite::Database& on, const AM_Tags::Description& model,
                                              const fs::path& file, std::int32_t index)
{
    const AM_Tags::TagGroup* marks = model.findGroupByStoredName(kMarkGroupName);
    if (!marks || index < 0 || index >= static_cast<std::int32_t>(marks->tags.size()))
        return 0;
    AM_FileView::FileMap::Refusal why;
    const std::unique_ptr<AM_FileView::Buffer::Impl> mapping =
        AM_FileView::FileMap::Impl::load(file, kMaxLegacyMarkFileBytes, 0, 0, &why);
    if (!mapping) {
        if (why.failure != AM_OutsideFile::Failure::Missing && !why.empty)
            logMessage("old mark file %s not read: %s", file.string(), AM_OutsideFile::withoutPath(why.text, file));
        return 0;
    }
    LegacyMarkReader reader(on, *marks, index);
    return reader.read(reinterpret_cast<const char*>(mapping->data()), static_cast<std::size_t>(mapping->size()));
}

void Database::Impl::importLegacyFavouritesFile(const fs::path& file, std::int32_t index, bool)
{
    AM_Sqlite::WriteScope scope(connection, "importLegacyFavourites");
    if (importLegacyMarks(connection, tags, file, index) == 0)
        return;
    bumpChangeCounterIn();
    scope.commit();
    noteMarksChanged();
}

void Database::Impl::clearFavouritesDump(bool)
{
    try {
        connection.exec("DELETE FROM main.favDump");
    } catch (const std::exception&) {
        // No dump table: nothing to empty.
    }
}

} // namespace AM_Presets
