// ModulePresetList: changes of the library by meta data, favourite mark and
// tag that the library folders' drops and actions (and the preset tagger)
// ask for. Each runs in one database transaction; meta blocks, messages and
// notifications follow the commit (AM_LibraryChange).

#include "presets/ModulePresetList.h"

#include "AudioModulesFrame/AM_CustomParams.h"
#include "ObjectLibrary/AM_Logger.h"
#include "platform/AM_OutsideFile.h"
#include "platform/AM_SpecialFolders.h"
#include "presets/AM_FavouritesFile.h"
#include "presets/AM_LibraryChange.h"
#include "presets/AM_PresetDatabaseImpl.h"
#include "presets/AM_PresetQueryBuilders.h"
#include "presets/PresetLibraryDrops.h"

#include <boost/filesystem/operations.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>

namespace fs = boost::filesystem;
using AM_LibraryChange::MetaEdit;

namespace {

constexpr char kLibraryTitle[] = "Preset Library";
constexpr char kImportTitle[] = "Import Favourties"; // spelled so, as the import dialogue's other message

// The column of an author or bank change; null for any other type.
const char* authorOrBankColumn(AM_PresetMetaDataType type)
{
    // The returned name is joined into SQL text by the callers, because a column cannot be a bound
    // parameter. It comes from two fixed literals, while the value itself is bound, and callers
    // treat null as a refusal of the type.
    return type == kPresetMetaAuthor ? "author" : type == kPresetMetaBank ? "bank" : nullptr;
}

// A failed change: nothing was written (the transaction rolled back).
void reportRefusedChange(ModulePresetList& list, const char* what, const std::exception& exception)
{
    // The exception text goes to the log only. The user gets a general message, so callers need no
    // wording of their own for the dialogue beyond the short name of the operation.
    logMessage("preset list %s: %s failed, nothing was changed: %s", list.longName.c_str(), what, exception.what());
    list.editor.showMessageBox(kLibraryTitle, "The preset library could not be updated; nothing was changed.",
                               {"OK"}, kPresetMessageError);
}

// A database operation that answered false inside a change: the change ends.
void require(bool done, const char* what)
{
    // The throw leaves the caller's try block before its commit is reached, so one refused row
    // ends the change for the rows handled before it too.
    if (!done)
        throw std::runtime_error(std::string(what) + " was refused by the database");
}

std::int64_t countTagsInRange(const AM_Sqlite::Database& connection, std::int64_t presetID, std::int64_t first,
                              std::int64_t last)
{
    // Both ends of the range count. With tags 10, 12 and 20 on a preset, the range 10 to 19 gives
    // 2, and a range with first equal to last tests a single tag.
    AM_Sqlite::Statement query(connection,
                               "SELECT COUNT(tagID) FROM main.tagMap WHERE presetID=? AND tagID>=? AND tagID<=?;");
    query.bindInt64(1, presetID);
    query.bindInt64(2, first);
    query.bindInt64(3, last);
    return query.step() == SQLITE_ROW ? query.columnInt64(0) : 0;
}

// The regular files among `paths` (folders are not walked).
std::vector<fs::path> regularFiles(const std::vector<std::string>& paths)
{
    std::vector<fs::path> files;
    for (const std::string& text : paths) {
        boost::system::error_code error;
        // The overload with an error code does not throw, so a path that is missing or cannot be
        // inspected is left out and the remaining paths are still handled.
        if (fs::is_regular_file(fs::status(text, error)) && !error)
            files.emplace_back(text);
    }
    return files;
}

// After a committed change of meta texts: files, message, current preset, folders and delegates.
void finishMetaChange(ModulePresetList& list, const std::vector<MetaEdit>& edits, AM_PresetMetaDataType type)
{
    // Call this after the commit, since files on disk would not be rolled back with the database.
    // The notification in the last step is sent even for an empty edits, because a rename can
    // change rows that have no file to rewrite.
    AM_LibraryChange::reportUnwrittenFiles(list, AM_LibraryChange::rewriteMetaBlocks(list, edits));
    AM_LibraryChange::refreshCurrentPresetTexts(list, edits);
    AM_LibraryChange::tellMetaDataChanged(list, type);
}

// Sets the meta-data field of every visible preset file among files that
// has a row, in one write scope named scopeName, then finishes the change;
// the number of presets changed, or nothing when the change was refused
// (reported as what).
std::optional<std::size_t> setFieldOnFiles(ModulePresetList& list, AM_Presets::Database::Impl& impl,
                                           const std::vector<fs::path>& files, AM_PresetMetaDataType type,
                                           const std::string& value, const char* scopeName, const char* what)
{
    std::vector<MetaEdit> edits;
    try {
        // The scope lives inside the try block, so an exception leaves it uncommitted before the
        // handler shows its message box.
        AM_Sqlite::WriteScope scope(impl.connection, scopeName);
        for (const fs::path& file : files) {
            // Files that are filtered out here or have no row are skipped without an error. Of
            // five files, one not visible and one without a row, three are changed and 3 is
            // returned.
            if (!isVisibleZ2oFile(file))
                continue;
            const std::optional<std::int64_t> id = impl.getPresetIDForPath(file);
            if (!id)
                continue;
            require(impl.setPresetMetaData(*id, type, value), "setting the value");
            // Edits are gathered during the transaction but used only after the commit. If a later
            // file is refused, the whole list is dropped and no preset file is touched.
            edits.push_back(AM_LibraryChange::editOfField(file, *id, type, value));
        }
        scope.commit();
    } catch (const std::exception& exception) {
        reportRefusedChange(list, what, exception);
        return std::nullopt;
    }
    // This stands outside the try block on purpose: the rows are already committed, so an
    // exception from here must not be reported as "nothing was changed".
    finishMetaChange(list, edits, type);
    return edits.size();
}

} // namespace

bool ModulePresetList::setAuthorOrBank(AM_PresetMetaDataType type, const std::vector<std::string>& paths,
                                       const std::string& value, bool noRecurse, bool skipExistsCheck)
{
    // A null column and an unusable database share one exit, before any question is put to the
    // user.
    const char* column = authorOrBankColumn(type);
    if (!database || databaseState() != 6 || column == nullptr)
        return false;
    const std::string label = AM_LibraryDrop::metaDataTypeLabel(type);
    AM_Presets::Database::Impl& impl = implOf(*database);
    if (!skipExistsCheck) {
        std::int32_t existing = 0;
        try {
            // The count follows the junk setting and the display root, so the question is about
            // presets within that selection and not about every row of the table. The value is
            // bound to the placeholder in the condition.
            existing = database->queryMetaDataCount(
                AM_Presets::buildPresetCountQuery(std::string("p.") + column + "=?", settings.showJunk.value,
                                                  AM_LibraryDrop::displayRoot(this)),
                {value});
        } catch (const std::exception& exception) {
            // A failed count is not a refusal. It is logged, existing stays 0, and the change goes
            // on without the question.
            logMessage("preset list %s: counting '%s' failed: %s", longName.c_str(), value.c_str(), exception.what());
        }
        if (existing > 0) {
            const std::string answer =
                editor.showMessageBox(label + " Already Exists",
                                      "A " + label + " named '" + value + "' already exists.\nWhat to do?",
                                      {"Cancel", "Add"}, kPresetMessageQuestion);
            if (answer != "Add")
                return false;
        }
    }
    // The paths are collected after the question, so cancelling costs no walk through folders. The
    // result says whether the change was committed: it is true even when no file matched, and
    // false when the change was refused.
    return setFieldOnFiles(*this, impl, AM_LibraryDrop::collectFiles(paths, !noRecurse), type, value,
                           "setAuthorOrBank", "setting the author or bank")
        .has_value();
}

std::int32_t ModulePresetList::setMetaFieldOnItems(const std::vector<std::string>& paths, AM_PresetMetaDataType type,
                                                   const std::string& value)
{
    if (!database || databaseState() != 6)
        return 0;
    AM_Presets::Database::Impl& impl = implOf(*database);
    // Unlike setAuthorOrBank, this asks nothing, accepts types other than author and bank, and
    // ignores folders among the paths.
    const std::optional<std::size_t> changed = setFieldOnFiles(*this, impl, regularFiles(paths), type, value,
                                                               "setMetaFieldOnItems", "setting a meta-data field");
    // A result of 0 stands for a refused change as well as for one that found no matching preset;
    // the refusal has already been shown to the user.
    return static_cast<std::int32_t>(changed.value_or(0));
}

bool ModulePresetList::renameAuthorOrBank(AM_PresetMetaDataType type, const std::string& oldValue,
                                          const std::string& newValue)
{
    const char* column = authorOrBankColumn(type);
    if (!database || databaseState() != 6 || column == nullptr)
        return false;
    // Without this exit the count below would find the value itself and ask whether to merge it
    // with itself.
    if (oldValue == newValue)
        return true;
    const std::string label = AM_LibraryDrop::metaDataTypeLabel(type);
    AM_Presets::Database::Impl& impl = implOf(*database);
    // The same tail serves the count, bound to the new value, and the search for affected rows,
    // bound to the old one. Both therefore look at the whole table, whatever the display settings
    // are.
    const std::string byValue = std::string(" FROM main.presets WHERE ") + column + "=?";
    try {
        if (database->queryMetaDataCount("SELECT COUNT(*)" + byValue + ";", {newValue}) > 0) {
            const std::string answer = editor.showMessageBox(
                "Same " + label, "There is already a " + label + " named '" + newValue + "'.", {"Cancel", "Merge"},
                kPresetMessageQuestion);
            if (answer != "Merge")
                return false;
        }
    } catch (const std::exception& exception) {
        logMessage("preset list %s: counting '%s' failed: %s", longName.c_str(), newValue.c_str(), exception.what());
    }
    std::vector<MetaEdit> edits;
    try {
        AM_Sqlite::WriteScope scope(impl.connection, "renameAuthorOrBank");
        // The rows must be read before the rename, as they are found by the old value and could
        // not be told apart from presets that already had the new one afterwards.
        AM_Sqlite::Statement affected(impl.connection, "SELECT presetID, path, name" + byValue + " AND format=1;");
        affected.bindText(1, oldValue);
        while (affected.step() == SQLITE_ROW) {
            // A row whose stored path gives no folder gets no edit, so no file is rewritten for
            // it, but this does not stop the rename in the database.
            const std::string folder = impl.toFileSystemPath(affected.columnText(1));
            // The file is built from the folder and the preset name: a row named "Pad" gives
            // "Pad.z2o" in that folder.
            if (!folder.empty())
                edits.push_back(AM_LibraryChange::editOfField(fs::path(folder) / (affected.columnText(2) + ".z2o"),
                                                              affected.columnInt64(0), type, newValue));
        }
        // One call renames by value instead of row by row, so it does not depend on the edits
        // collected above.
        require(impl.renameMetaDataValue(type, oldValue, newValue), "renaming the value");
        scope.commit();
    } catch (const std::exception& exception) {
        reportRefusedChange(*this, "renaming the author or bank", exception);
        return false;
    }
    finishMetaChange(*this, edits, type);
    return true;
}

std::int32_t ModulePresetList::setFavouriteMarkOnPaths(const std::vector<std::string>& paths, std::int32_t mark)
{
    if (!database || databaseState() != 6)
        return 0;
    AM_Presets::Database::Impl& impl = implOf(*database);
    std::int32_t found = 0;
    try {
        AM_Sqlite::WriteScope scope(impl.connection, "setFavouriteMark");
        // Folders are walked here, in contrast to the tag methods below, so a dropped folder marks
        // the presets inside it.
        for (const fs::path& file : AM_LibraryDrop::collectFiles(paths, true)) {
            const std::optional<std::int64_t> id = impl.getPresetIDForPath(file);
            if (!id)
                continue;
            require(impl.setPresetTagInRange(*id, mark), "setting the mark");
            // This counts presets that were found and marked, including those that already had the
            // mark. No edits are collected, since this method rewrites no meta blocks.
            ++found;
        }
        scope.commit();
    } catch (const std::exception& exception) {
        reportRefusedChange(*this, "setting a favourite mark", exception);
        return 0;
    }
    if (found > 0)
        AM_LibraryChange::tellTagsChanged(*this);
    return found;
}

bool ModulePresetList::importFavourites(const std::string& file, bool replace, std::optional<std::int32_t> sourceMark,
                                        std::optional<std::int32_t> targetMark)
{
    if (!database || databaseState() != 6)
        return false;
    // Returns false so that each failing path can log, show the message and leave in one
    // statement.
    const auto fail = [this](const std::string& reason) {
        logMessage("preset list %s: importing favourites failed, no mark was changed: %s", longName.c_str(),
                   reason.c_str());
        editor.showMessageBox(kImportTitle, "Error during importing Favourites file", {"OK"}, kPresetMessageError);
        return false;
    };
    // A dropped file comes from outside: no FIFO, folder or huge file is read.
    const AM_OutsideFile::OpenedFile opened = AM_OutsideFile::openFile(file, {AM_Presets::kFavouritesFileByteLimit, false});
    if (!opened.ok())
        return fail(opened.error);

    AM_Presets::Database::Impl& impl = implOf(*database);
    // This may be null when there is no such group. Then no marks are collected for removal and
    // the import runs without that step.
    const AM_Tags::TagGroup* marks = impl.tags.findGroupByStoredName("Favourites");
    // The marks the import sets, which replace takes from every preset first.
    std::vector<std::int32_t> replaced;
    if (replace && marks != nullptr) {
        // The target mark has priority, then the source mark, and only without both is the file
        // scanned for the marks it contains. With source 1 and target 3, the presets lose mark 3
        // and keep mark 1.
        std::vector<std::int32_t> set;
        if (targetMark)
            set.push_back(*targetMark);
        else if (sourceMark)
            set.push_back(*sourceMark);
        else
            set = AM_Presets::scanFavouritesFile(file).marks;
        for (const std::int32_t mark : set) {
            // A mark is an index into the group's tags, not a tag id. With four tags, mark 3
            // becomes the id of the last one, while 4 or -1 is dropped before it could index
            // outside the vector.
            if (mark >= 0 && mark < static_cast<std::int32_t>(marks->tags.size()))
                replaced.push_back(static_cast<std::int32_t>(marks->tags[static_cast<std::size_t>(mark)].id));
        }
    }
    const PluginIdentity* identity = editor.getPluginIdentity();
    const std::string maker = identity ? identity->makerName : kDefaultMakerName;
    const std::string product = identity ? identity->componentName : kDefaultProductName;
    const std::string subProduct = identity ? identity->pluginName : kDefaultProductName;
    try {
        AM_Sqlite::WriteScope scope(impl.connection, "importFavourites");
        // Removal and import share one transaction, so a failed import brings the old marks back.
        // The removal has to come first, or it would take away the marks just imported.
        if (!replaced.empty())
            require(impl.removeTagEverywhere(replaced), "taking the old marks away");
        const AM_Presets::FavouritesImportResult result =
            impl.importFavourites(file, maker, product, subProduct, sourceMark, targetMark);
        // The import reports its failure as a value. Turning it into an exception skips the commit
        // and joins the same handler as a refused removal.
        if (result.error)
            throw std::runtime_error(*result.error);
        scope.commit();
    } catch (const std::exception& exception) {
        return fail(exception.what());
    }
    AM_LibraryChange::tellTagsChanged(*this);
    return true;
}

std::int32_t ModulePresetList::setTagOnPaths(const std::vector<std::string>& paths, std::int64_t tagId,
                                             std::optional<std::pair<std::int64_t, std::int64_t>> clearFirst)
{
    if (!database || databaseState() != 6)
        return 0;
    AM_Presets::Database::Impl& impl = implOf(*database);
    std::vector<MetaEdit> edits;
    std::int32_t refused = 0;
    try {
        AM_Sqlite::WriteScope scope(impl.connection, "setTagOnPaths");
        for (const fs::path& file : regularFiles(paths)) {
            const std::optional<std::int64_t> id = impl.getPresetIDForPath(file);
            if (!id)
                continue;
            // One preset at a time: a refused tag leaves its other tags as they were.
            AM_Sqlite::Savepoint preset(impl.connection, "setTagOnPreset");
            // Read before the group is cleared, because clearing may remove this very tag and the
            // preset would then look as if it had never had it.
            const bool had = impl.hasTag(*id, tagId);
            std::int64_t cleared = 0;
            if (clearFirst) {
                const auto [first, last] = *clearFirst;
                const bool own = had && tagId >= first && tagId <= last;
                // Counts the other tags that will go. For the range 10 to 19 and tag 12, a preset
                // with 12 and 14 gives 2 - 1 = 1, and one with just 12 gives 0, although its tag
                // is removed and added again.
                cleared = countTagsInRange(impl.connection, *id, first, last) - (own ? 1 : 0);
                require(impl.removeTagsInRange(*id, clearFirst->first, clearFirst->second), "clearing the group");
            }
            const AM_Presets::AddTagResult added = impl.addTag(*id, tagId);
            // A full category concerns this preset alone, so the loop carries on and the user gets
            // one message at the end. Any other result except added ends the whole change.
            if (added == AM_Presets::AddTagResult::categoryLimit) {
                ++refused;
                continue; // the savepoint rolls this preset back
            }
            require(added == AM_Presets::AddTagResult::added, "adding the tag");
            preset.commit();
            // Presets that end up with the tags they started with are left out, which saves
            // rewriting their files. A path given twice is therefore recorded once, as the second
            // pass finds the tag in place.
            if (!had || cleared > 0) {
                MetaEdit edit;
                edit.file = file;
                edit.presetID = *id;
                edit.tags = true;
                edits.push_back(std::move(edit));
            }
        }
        scope.commit();
    } catch (const std::exception& exception) {
        reportRefusedChange(*this, "setting a tag", exception);
        return 0;
    }
    AM_LibraryChange::reportUnwrittenFiles(*this, AM_LibraryChange::rewriteMetaBlocks(*this, edits));
    AM_LibraryChange::refreshCurrentPresetTexts(*this, edits);
    if (refused > 0)
        editor.showMessageBox(kLibraryTitle, "Some presets exceeded maximum number of category tags.", {"OK"},
                              kPresetMessageWarning);
    if (!edits.empty())
        AM_LibraryChange::tellTagsChanged(*this);
    // The number of presets whose tags really changed; those that already had the tag and those
    // refused for the category limit are not in it.
    return static_cast<std::int32_t>(edits.size());
}

std::int32_t ModulePresetList::clearTagGroupOnPaths(const std::vector<std::string>& paths, std::int64_t firstTagId,
                                                    std::int64_t lastTagId, std::int32_t mode)
{
    if (!database || databaseState() != 6)
        return 0;
    AM_Presets::Database::Impl& impl = implOf(*database);
    std::vector<MetaEdit> edits;
    try {
        AM_Sqlite::WriteScope scope(impl.connection, "clearTagGroup");
        for (const fs::path& file : regularFiles(paths)) {
            const std::optional<std::int64_t> id = impl.getPresetIDForPath(file);
            // Presets without a tag in the range are skipped, so their files stay untouched and
            // they do not add to the result.
            if (!id || countTagsInRange(impl.connection, *id, firstTagId, lastTagId) == 0)
                continue;
            require(impl.removeTagsInRange(*id, firstTagId, lastTagId), "removing the tags");
            MetaEdit edit;
            edit.file = file;
            edit.presetID = *id;
            edit.tags = true;
            edits.push_back(std::move(edit));
        }
        scope.commit();
    } catch (const std::exception& exception) {
        reportRefusedChange(*this, "removing tags", exception);
        return 0;
    }
    // The mode adds steps after the commit: below 1 the database alone changes, from 1 the meta
    // blocks in the files are rewritten, and from 2 the current preset's texts are refreshed and
    // tag listeners are told.
    if (mode >= 1)
        AM_LibraryChange::reportUnwrittenFiles(*this, AM_LibraryChange::rewriteMetaBlocks(*this, edits));
    if (mode >= 2) {
        AM_LibraryChange::refreshCurrentPresetTexts(*this, edits);
        if (!edits.empty())
            AM_LibraryChange::tellTagsChanged(*this);
    }
    return static_cast<std::int32_t>(edits.size());
}

void ModulePresetList::removeTagFromPresets(const std::vector<const PresetListItem*>& items, std::int64_t tagId,
                                            std::int32_t mode)
{
    std::vector<std::string> paths;
    for (const PresetListItem* item : items) {
        // Null items and items without an entry have no preset path to offer and are passed over.
        if (item != nullptr && item->entry)
            paths.push_back(makePresetItemPath(*item));
    }
    // A single tag is a range whose ends are equal: for tag 7 the range is 7 to 7, so neighbouring
    // tags of the same group stay.
    clearTagGroupOnPaths(paths, tagId, tagId, mode);
}
