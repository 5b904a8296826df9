// Preset queries of the preset database: list and scalar queries for the
// folders, single-preset reads, meta-data and tag updates with the category
// limit, and the search paths with their folder walks.

#include "presets/AM_PresetDatabaseImpl.h"

#include "ObjectLibrary/AM_Logger.h"
#include "presets/AM_PresetDatabasePaths.h"
#include "presets/AM_PresetFileHelpers.h"

#include <boost/filesystem/operations.hpp>
#include <sqlite3.h>
#include <strings.h>

#include <algorithm>
#include <array>

namespace AM_Presets {

namespace fs = boost::filesystem;

namespace {

// Stored name of the parent group whose direct sub-groups share one tag limit in addTag.
constexpr char kCategoriesGroup[] = "Categories";

// The extension a list entry shows for a format code of main.presets.
std::string formatExtension(std::int64_t code)
{
    // Position is the code minus one: code 1 gives ".z2o", code 7 gives ".tfx". The codes are
    // stored in database rows, so changing the order here would change the extension shown for
    // presets already saved.
    static constexpr std::array<const char*, 7> kExtensions{".z2o",       ".nksf",  ".aupreset", ".fxp",
                                                            ".vstpreset", ".nksfx", ".tfx"};
    // The range check comes before the subtraction: code 0 would otherwise become -1 and wrap to a
    // huge index. An unknown code yields an empty extension.
    if (code < 1 || code > static_cast<std::int64_t>(kExtensions.size()))
        return {};
    return kExtensions[static_cast<std::size_t>(code - 1)];
}

// The column of a meta-data type; empty for a type without one.
const char* metaDataColumn(AM_PresetMetaDataType type)
{
    // Indexed by the type's value minus one, so 1 is "author" and 7 is "bank"; 5 and 6 have no
    // column. These names are spliced into SQL text, because SQLite cannot bind a column name as a
    // parameter, so they must stay fixed literals and never come from input.
    static constexpr std::array<const char*, 7> kColumns{"author", "desc", "use", "name", "", "", "bank"};
    const auto value = static_cast<std::int32_t>(type);
    if (value < 1 || value > static_cast<std::int32_t>(kColumns.size()))
        return "";
    return kColumns[static_cast<std::size_t>(value - 1)];
}

// SQLite numbers its parameters from 1, so texts[0] fills the first placeholder and texts[2] the
// third. The list must follow the order of the placeholders in the statement.
void bindTexts(AM_Sqlite::Statement& statement, const std::vector<std::string>& texts)
{
    for (std::size_t i = 0; i < texts.size(); ++i)
        statement.bindText(static_cast<int>(i + 1), texts[i]);
}

// Without a comparison the rows keep the order the SQL gave them. With one, std::sort is not
// stable: entries whose names compare equal may end up in either order, whatever ORDER BY the
// query had.
void sortByName(PresetList& list, const Database::NameCompare& compare)
{
    if (!compare)
        return;
    std::sort(list.begin(), list.end(),
              [&compare](const std::unique_ptr<PresetListEntry>& first,
                         const std::unique_ptr<PresetListEntry>& second) {
                  return compare(first->name, second->name) < 0;
              });
}

// An aggregate such as MAX over no rows still returns one row holding NULL, so both that case and
// a missing row count as 0. The value is narrowed to 32 bits.
std::int32_t firstInt(AM_Sqlite::Statement& statement)
{
    if (statement.step() != SQLITE_ROW || statement.columnIsNull(0))
        return 0;
    return static_cast<std::int32_t>(statement.columnInt64(0));
}

} // namespace

// --- Facade ------------------------------------------------------------------

int Database::compareNamesIgnoringCase(const std::string& first, const std::string& second)
{
    // Has the sign convention sortByName expects: negative when the first name sorts earlier.
    // Comparison stops at an embedded null byte, because it works on C strings.
    return ::strcasecmp(first.c_str(), second.c_str());
}

PresetList Database::queryPresetList(const std::string& sql, const NameCompare& compare) const
{
    // Nothing is caught on this path, so an exception from the statement reaches the caller,
    // unlike in queryStringList.
    return impl_->runPresetListQuery(sql, compare);
}

PresetList Database::queryMetaDataList(const std::string& sql, const std::vector<std::string>& texts,
                                       const NameCompare& compare) const
{
    // The query must select the five columns in the order readPresetListEntries reads them, with
    // one placeholder for each text.
    AM_Sqlite::Statement statement(impl_->connection, sql);
    bindTexts(statement, texts);
    PresetList list = impl_->readPresetListEntries(statement);
    sortByName(list, compare);
    return list;
}

std::int32_t Database::queryInt(const std::string& sql) const
{
    AM_Sqlite::Statement statement(impl_->connection, sql);
    return firstInt(statement);
}

std::int32_t Database::queryMetaDataCount(const std::string& sql, const std::vector<std::string>& texts) const
{
    AM_Sqlite::Statement statement(impl_->connection, sql);
    bindTexts(statement, texts);
    return firstInt(statement);
}

std::vector<std::string> Database::queryStringList(const std::string& sql) const
{
    std::vector<std::string> texts;
    try {
        AM_Sqlite::Statement statement(impl_->connection, sql);
        while (statement.step() == SQLITE_ROW)
            texts.push_back(statement.columnText(0));
    } catch (const std::runtime_error& exception) {
        logMessage("sqlite exception: %s", exception.what());
        // Drops the rows read before the failure, so the caller never gets a partial list. An
        // empty result can therefore mean either no rows or an error.
        texts.clear();
    }
    return texts;
}

// --- Lists ---------------------------------------------------------------------

PresetList Database::Impl::readPresetListEntries(AM_Sqlite::Statement& statement) const
{
    // Columns are read by position: 0 the preset id, 1 the name, 2 the database folder, 3 the
    // format code, 4 the mark's tag id or NULL. A query passed in here has to select them in this
    // order.
    PresetList list;
    while (statement.step() == SQLITE_ROW) {
        std::string path = statement.columnText(2);
        // Worked out before the entry is built, because the database path is moved away in that
        // call.
        std::string directory = toFileSystemPath(path);
        auto entry = std::make_unique<PresetListEntry>();
        // SQLite reads NULL as the integer 0, which could not be told from a tag with id 0, so an
        // unmarked preset is given -1 explicitly.
        makePresetListEntry(*entry, statement.columnInt64(0), statement.columnText(1),
                            formatExtension(statement.columnInt64(3)), std::move(directory), std::move(path),
                            statement.columnIsNull(4) ? -1 : static_cast<std::int32_t>(statement.columnInt64(4)));
        list.push_back(std::move(entry));
    }
    return list;
}

PresetList Database::Impl::runPresetListQuery(const std::string& sql, const NameCompare& compare) const
{
    AM_Sqlite::Statement statement(connection, sql);
    PresetList list = readPresetListEntries(statement);
    sortByName(list, compare);
    return list;
}

std::string Database::Impl::toFileSystemPath(std::string_view databasePath) const
{
    // The first search path whose root matches wins, so the order of registration matters when one
    // root lies below another. A path under no registered root gives an empty string.
    for (const SearchPath& searchPath : searchPaths) {
        const std::optional<std::string_view> rest = databasePathBelow(searchPath.databaseRoot, databasePath);
        if (!rest)
            continue;
        std::string directory = searchPath.folder.string();
        std::string_view below = *rest;
        if (below.empty())
            return directory;
        // Joins the two parts with a single slash: "/a/b" with "x", "/a/b/" with "/x" and "/a/b"
        // with "/x" all give "/a/b/x". An empty folder counts as already separated, so the result
        // then stays relative.
        const bool separatorInPlace = directory.empty() || directory.back() == '/';
        if (separatorInPlace && below.front() == '/')
            below.remove_prefix(1);
        else if (!separatorInPlace && below.front() != '/')
            directory += '/';
        directory.append(below);
        return directory;
    }
    return {};
}

// --- Single presets ------------------------------------------------------------

std::string Database::Impl::getPresetPath(std::int64_t presetID) const
{
    try {
        AM_Sqlite::Statement query(connection, "SELECT path FROM main.presets WHERE presetID=?;");
        query.bindInt64(1, presetID);
        // An unknown id and a failed query both return an empty string; only the failure is
        // logged.
        return query.step() == SQLITE_ROW ? query.columnText(0) : std::string();
    } catch (const std::runtime_error& exception) {
        logMessage("sqlite exception: %s", exception.what());
        return {};
    }
}

std::string Database::Impl::getPresetColumn(AM_PresetMetaDataType type, std::int64_t presetID) const
{
    const std::string column = metaDataColumn(type);
    if (column.empty())
        return {};
    try {
        AM_Sqlite::Statement query(connection, "select " + column + " FROM main.presets WHERE presetID = ?;");
        query.bindInt64(1, presetID);
        return query.step() == SQLITE_ROW ? query.columnText(0) : std::string();
    } catch (const std::runtime_error& exception) {
        logMessage("sqlite exception: %s", exception.what());
        return {};
    }
}

std::int64_t Database::Impl::countTags(std::int64_t presetID) const
{
    try {
        // Ids below 10000 are left out, so junk and favourite marks do not add to the count.
        AM_Sqlite::Statement query(connection,
                                   "SELECT COUNT(tagID) FROM main.tagMap WHERE presetID=? AND tagID >= 10000;");
        query.bindInt64(1, presetID);
        return query.step() == SQLITE_ROW ? query.columnInt64(0) : 0;
    } catch (const std::runtime_error& exception) {
        logMessage("sqlite exception: %s", exception.what());
        return 0;
    }
}

std::vector<std::int64_t> Database::Impl::getPresetIDsByName(const std::string& name,
                                                             const std::string& fileNameOrPath) const
{
    // Name and format do not identify one preset: the same file name may exist in several folders,
    // hence a list of ids. Exceptions are passed on to the caller.
    AM_Sqlite::Statement query(connection, "SELECT presetID FROM main.presets WHERE name=? AND format=?;");
    query.bindText(1, name);
    // Just the extension is used, so "Lead.fxp" and "/a/Lead.fxp" select the same format.
    query.bindInt64(2, isSupportedPresetFile(fs::path(fileNameOrPath).extension().string()));
    std::vector<std::int64_t> ids;
    while (query.step() == SQLITE_ROW)
        ids.push_back(query.columnInt64(0));
    return ids;
}

std::unique_ptr<PresetListEntry> Database::Impl::getPresetListEntry(std::int64_t presetID)
{
    // The statement slot is a member shared between calls. Releasing it in a destructor covers the
    // early return for an unknown id as well as an exception thrown while binding or reading.
    struct ReleaseSlot {
        AM_Sqlite::StatementSlot& slot;
        ~ReleaseSlot() { slot.release(); }
    } release{presetRowStatement};

    presetRowStatement.prepare();
    presetRowStatement.bindInt64(presetID);
    presetRowStatement.beginReading();
    if (presetRowStatement.step() != SQLITE_ROW)
        return nullptr;
    // The reads run in sequence, each taking the next column, so their order must match the
    // statement: id, name, path, format, mark.
    const std::int64_t id = presetRowStatement.readInt64();
    std::string name;
    std::string path;
    presetRowStatement.readText(name).readText(path);
    const std::int64_t format = presetRowStatement.readInt64();
    // NULL has to be tested before the mark is read, since the read moves the position on and its
    // integer result alone does not show that there was no mark.
    const bool noMark = presetRowStatement.statement()->columnIsNull(presetRowStatement.position());
    const std::int64_t mark = presetRowStatement.readInt64();
    auto entry = std::make_unique<PresetListEntry>();
    std::string directory = toFileSystemPath(path);
    makePresetListEntry(*entry, id, std::move(name), formatExtension(format), std::move(directory), std::move(path),
                        noMark ? -1 : static_cast<std::int32_t>(mark));
    return entry;
}

// --- Updates -------------------------------------------------------------------

bool Database::Impl::setPresetMetaData(std::int64_t presetID, AM_PresetMetaDataType type, const std::string& value)
{
    // A type without a column is refused before any write begins. The new value itself is bound,
    // so quotes in it need no escaping.
    const std::string column = metaDataColumn(type);
    if (column.empty())
        return false;
    return writeChange("setPresetMetaData", [&] {
        AM_Sqlite::Statement update(connection, "UPDATE main.presets SET " + column + "=? WHERE presetID=?;");
        update.bindText(1, value);
        update.bindInt64(2, presetID);
        update.stepDone();
        return true;
    });
}

bool Database::Impl::renameMetaDataValue(AM_PresetMetaDataType type, const std::string& oldValue,
                                         const std::string& newValue)
{
    // Only author and bank can be renamed in bulk; other types return false. The update touches
    // each preset holding exactly the old value, and afterwards those rows cannot be told from
    // ones that already had the new value.
    const char* sql = type == kPresetMetaAuthor ? "UPDATE main.presets SET author=? WHERE author=?;"
                      : type == kPresetMetaBank ? "UPDATE main.presets SET bank=? WHERE bank=?;"
                                                : nullptr;
    if (!sql)
        return false;
    return writeChange("renameMetaDataValue", [&] {
        AM_Sqlite::Statement update(connection, sql);
        update.bindText(1, newValue);
        update.bindText(2, oldValue);
        update.stepDone();
        return true;
    });
}

// A tag from a category sub-group must first pass the shared limit; other tags skip that check.
// After that, a tag the preset already has is reported as added, and a new one is inserted inside
// writeChange.
AddTagResult Database::Impl::addTag(std::int64_t presetID, std::int64_t tagID)
{
    if (tagID == -1)
        return AddTagResult::failed;
    const AM_Tags::TagGroup* categories = tags.findGroupByStoredName(kCategoriesGroup);
    // Matches direct children of the categories group only. If the model has no such group this is
    // false throughout, and no limit applies.
    const auto isCategorySubGroup = [categories](const AM_Tags::TagGroup& group) {
        return categories && group.parent && *group.parent == categories->id;
    };
    const auto subGroup = std::find_if(tags.groups.begin(), tags.groups.end(), [&](const AM_Tags::TagGroup& group) {
        return group.parent && group.containsId(tagID);
    });
    try {
        if (subGroup != tags.groups.end() && isCategorySubGroup(*subGroup)) {
            const std::unique_ptr<MetaData> metaData = getPresetMetaData(presetID);
            // The limit covers the sub-groups together: two tags in one and one in another count
            // as three.
            std::size_t count = 0;
            for (const AM_Tags::TagGroup& group : tags.groups) {
                if (!isCategorySubGroup(group))
                    continue;
                const auto found = metaData->tags.find(group.id);
                if (found != metaData->tags.end())
                    count += found->second.size();
            }
            // The count does not include the tag being added, so reaching the limit is already
            // enough to refuse.
            if (count >= static_cast<std::size_t>(kMaxCategoryTags))
                return AddTagResult::categoryLimit;
        }
    } catch (const std::exception& exception) {
        // getPresetMetaData does not catch its own exceptions, so a failed read is turned into a
        // result here, before anything is written.
        logMessage("sqlite exception: %s", exception.what());
        return AddTagResult::failed;
    }
    // Avoids a second row for the same pair and a needless write. hasTag also returns false when
    // its query fails, in which case the insert is still attempted.
    if (hasTag(presetID, tagID))
        return AddTagResult::added;
    const bool written = writeChange("addTag", [&] {
        AM_Sqlite::Statement insert(connection, "INSERT INTO main.tagMap(presetID,tagID) VALUES(?,?);");
        insert.bindInt64(1, presetID);
        insert.bindInt64(2, tagID);
        insert.stepDone();
        return true;
    });
    return written ? AddTagResult::added : AddTagResult::failed;
}

bool Database::Impl::removeTag(std::int64_t presetID, std::int64_t tagID)
{
    // Both ends of the range are inclusive, so equal bounds remove exactly one tag id.
    return removeTagsInRange(presetID, tagID, tagID);
}

bool Database::Impl::removeTagsInRange(std::int64_t presetID, std::int64_t lowest, std::int64_t highest)
{
    // Reports true even when no row fell inside the range; the result does not tell whether a tag
    // was removed.
    return writeChange("removeTags", [&] {
        AM_Sqlite::Statement remove(connection,
                                    "DELETE FROM main.tagMap WHERE presetID=? AND tagID>=? AND tagID<=?;");
        remove.bindInt64(1, presetID);
        remove.bindInt64(2, lowest);
        remove.bindInt64(3, highest);
        remove.stepDone();
        return true;
    });
}

bool Database::Impl::removeTagEverywhere(const std::optional<std::vector<std::int32_t>>& tagIDs)
{
    std::vector<std::int64_t> ids;
    // No value and an empty list differ: no value selects the favourite marks, while an empty list
    // deletes nothing.
    if (tagIDs) {
        ids.assign(tagIDs->begin(), tagIDs->end());
    } else if (const AM_Tags::TagGroup* marks = markGroup()) {
        // Every favourite mark; the junk mark (the group's first tag) stays.
        for (std::size_t i = 1; i < marks->tags.size(); ++i)
            ids.push_back(marks->tags[i].id);
    }
    return writeChange("removeTagEverywhere", [&] {
        AM_Sqlite::Statement remove(connection, "DELETE FROM main.tagMap WHERE tagID=?;");
        for (const std::int64_t id : ids) {
            remove.bindInt64(1, id);
            remove.stepDone();
            // SQLite accepts new bindings on a stepped statement only after a reset, and the same
            // statement serves the next id.
            remove.reset();
        }
        return true;
    });
}

// --- Search paths --------------------------------------------------------------

void Database::Impl::addSearchPath(const std::string& databaseRoot, const fs::path& folder)
{
    // The first folder registered for a root stays: a later call with the same root is ignored
    // even if its folder differs. Roots are compared as paths, so "/User//Bank" equals
    // "/User/Bank".
    for (const SearchPath& searchPath : searchPaths) {
        if (fs::path(searchPath.databaseRoot) == fs::path(databaseRoot))
            return;
    }
    searchPaths.push_back({databaseRoot, folder});
}

void Database::Impl::addPresetFiles(const fs::path& folder)
{
    // Descends into subfolders but, by Boost's default, not through directory links. A folder that
    // cannot be opened throws, and nothing here catches it.
    for (fs::recursive_directory_iterator entry(folder), end; entry != end; ++entry) {
        // status() follows links, so a link to a regular file is taken like the file itself.
        if (fs::is_regular_file(entry->status()))
            addPresetFileIfValid(entry->path(), 0, false);
    }
}

bool findFolderPathInScanTree(const Database::Impl& impl, const fs::path& folder)
{
    // The shared pointer keeps this tree alive for the whole search, which the raw node pointers
    // on the stack depend on.
    const std::shared_ptr<const FolderCacheNode> tree = impl.scanFolderTree();
    if (!tree)
        return false;
    // An explicit stack replaces recursion, so a deeply nested library does not use up the call
    // stack. Visiting order does not matter, as only presence is reported.
    std::vector<const FolderCacheNode*> stack{tree.get()};
    while (!stack.empty()) {
        const FolderCacheNode* node = stack.back();
        stack.pop_back();
        // A purely textual path comparison: links are not resolved, and "/a/b/" does not match
        // "/a/b". The caller must pass the folder in the form the scan stored.
        if (fs::path(node->fsPath) == folder)
            return true;
        for (const FolderCacheNode& child : node->children)
            stack.push_back(&child);
    }
    return false;
}

} // namespace AM_Presets
