// What follows a library change of a preset list: meta blocks, the message
// about files that could not be rewritten, the current preset's texts and
// the notifications.

#include "presets/AM_LibraryChange.h"

#include "ObjectLibrary/AM_Logger.h"
#include "platform/AM_OutsideFile.h"
#include "presets/AM_DatabaseUpdatesDelegate.h"
#include "presets/AM_PresetDatabaseImpl.h"
#include "presets/AM_PresetFileWriter.h"
#include "presets/ModulePresetList.h"

#include <boost/filesystem/operations.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <utility>

namespace fs = boost::filesystem;

namespace AM_LibraryChange {

namespace {

// Carries a committed library change out to the preset files and then to whoever shows them.
// Callers build MetaEdit values, rewriteMetaBlocks merges them into one job per real file, and
// rewriteOne reads each file, lays the edit over its present texts and writes it back. The paths
// that failed go to reportUnwrittenFiles, after which the current preset's texts are read again
// and folders and delegates are told. Tag texts are taken from the database rows, so the commit
// must come first.
constexpr std::uint64_t kMetaReadLimit = 32u << 20;
constexpr char kCategoriesKey[] = "Categories";
constexpr char kFeaturesKey[] = "Features";
constexpr char kCharacterKey[] = "Character";

// A linear search by id; fillTagTexts uses it to climb from a sub group to its parent and skips
// the group when the result is null.
const AM_Tags::TagGroup* groupWithId(const AM_Tags::Description& tags, std::int64_t id)
{
    for (const AM_Tags::TagGroup& group : tags.groups) {
        if (group.id == id)
            return &group;
    }
    return nullptr;
}

void appendListEntry(std::string& list, const std::string& entry)
{
    if (!list.empty())
        list += ',';
    list += entry;
}

// One file to rewrite: its edits merged in order, and the first path that
// led to it (for messages).
struct FileJob {
    // The canonical path, with links resolved, so the rename in the file writer replaces the
    // preset itself and not a link to it.
    fs::path realFile;
    std::string shownPath;
    // Taken from the first edit that led to the file; the tag texts are read from this row even
    // when later edits name other rows.
    std::int64_t presetID = -1;
    MetaEdit merged;
};

// Rewrites one file; the reason when it could not be done.
std::optional<std::string> rewriteOne(AM_Presets::Database::Impl& impl, const FileJob& job)
{
    struct stat status {};
    // stat follows links and also refuses folders, pipes and devices before anything is opened.
    if (::stat(job.realFile.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::string("not a regular file");
    // Both tests are needed: access succeeds for a privileged process even on a file without write
    // bits, and the bits alone do not say whether this process may write. The later rename would
    // not notice, since it depends on the folder's permissions, not the file's.
    if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(job.realFile.c_str(), W_OK) != 0)
        return std::string("the file is read-only");
    const AM_OutsideFile::FileContent content = AM_OutsideFile::readFile(job.realFile, {kMetaReadLimit, false});
    if (!content.ok())
        return content.error;
    // Starting from the texts in the file keeps those the edit does not mention.
    AM_PresetMeta meta = AM_MetaBlockWriter::readPresetMeta(content.bytes);
    const MetaEdit& edit = job.merged;
    // An engaged but empty text is a real edit: it clears the entry, while no value keeps it.
    if (edit.author)
        meta.author = *edit.author;
    if (edit.bank)
        meta.bank = *edit.bank;
    if (edit.description)
        meta.description = *edit.description;
    if (edit.usage)
        meta.usage = *edit.usage;
    if (edit.tags) {
        // A database failure here costs only this file: it becomes a reason text before anything
        // is written, and the remaining jobs go on.
        try {
            const std::unique_ptr<AM_Presets::MetaData> data = impl.getPresetMetaData(job.presetID);
            fillTagTexts(impl.tags, *data, meta);
        } catch (const std::exception& exception) {
            return std::string("its tags could not be read: ") + exception.what();
        }
    }
    const std::optional<std::string> text = AM_MetaBlockWriter::rewriteMetaBlock(content.bytes, meta);
    if (!text)
        return std::string("its meta block does not end");
    // Identical bytes count as success without a write, so an unchanged preset keeps its
    // modification time.
    if (*text == content.bytes)
        return std::nullopt;
    const AM_PresetFileWriter::Result written = AM_PresetFileWriter::writeFileSafely(job.realFile, *text);
    if (!written)
        return written.error;
    return std::nullopt;
}

void broadcastToDelegates(ModulePresetList& list, const AM_Presets::Database::Impl::DelegateCall& call)
{
    if (!list.database)
        return;
    // The change is already stored when views are told, so a delegate that throws is logged and
    // does not make the change look failed.
    try {
        implOf(*list.database).broadcast(call);
    } catch (const std::exception& exception) {
        logMessage("preset list: a view of the database failed to follow a change: %s", exception.what());
    }
}

} // namespace

MetaEdit editOfField(const fs::path& file, std::int64_t presetID, AM_PresetMetaDataType type,
                     const std::string& value)
{
    MetaEdit edit;
    edit.file = file;
    edit.presetID = presetID;
    switch (type) {
    case kPresetMetaAuthor: edit.author = value; break;
    case kPresetMetaBank: edit.bank = value; break;
    case kPresetMetaDescription: edit.description = value; break;
    case kPresetMetaUsage: edit.usage = value; break;
    default: break;
    }
    return edit;
}

void fillTagTexts(const AM_Tags::Description& tags, const AM_Presets::MetaData& data, AM_PresetMeta& meta)
{
    // Cleared first, so a text whose last tag was removed ends up empty instead of keeping the
    // file's old list.
    meta.categories.clear();
    meta.features.clear();
    meta.character.clear();
    for (const AM_Tags::TagGroup& group : tags.groups) {
        const auto found = data.tags.find(group.id);
        if (found == data.tags.end())
            continue;
        // Climbs one level at most: a group without a parent is its own top group, and a parent id
        // that is not in the model drops the group.
        const AM_Tags::TagGroup* top = group.parent ? groupWithId(tags, *group.parent) : &group;
        if (top == nullptr)
            continue;
        std::string* list = top->name == kCategoriesKey ? &meta.categories
                            : top->name == kFeaturesKey ? &meta.features
                            : top->name == kCharacterKey ? &meta.character
                                                         : nullptr;
        if (list == nullptr)
            continue;
        // An id without a tag in this group adds nothing. Tag "Kick" in group "Drums" below
        // "Categories" gives "Drums:Kick"; a tag in a group below "Features" gives just its own
        // name.
        for (const std::int64_t id : found->second) {
            for (const AM_Tags::Tag& tag : group.tags) {
                if (tag.id != id)
                    continue;
                // Only "Categories" is a two-level list in a meta block.
                appendListEntry(*list, group.parent && list == &meta.categories ? group.name + ":" + tag.name
                                                                                 : tag.name);
                break;
            }
        }
    }
}

std::vector<std::string> rewriteMetaBlocks(ModulePresetList& list, const std::vector<MetaEdit>& edits)
{
    std::vector<std::string> failed;
    if (!list.database)
        return failed;
    AM_Presets::Database::Impl& impl = implOf(*list.database);
    std::vector<FileJob> jobs;
    // Device and inode identify a file whatever path reached it; the value is the index of its job
    // in `jobs`.
    std::map<std::pair<dev_t, ino_t>, std::size_t> jobOfFile;
    for (const MetaEdit& edit : edits) {
        // The comparison is case-sensitive; edits for other files are skipped and not reported as
        // failed.
        if (edit.file.extension() != ".z2o")
            continue;
        boost::system::error_code error;
        const fs::path real = fs::canonical(edit.file, error);
        struct stat status {};
        if (error || ::stat(real.c_str(), &status) != 0) {
            logMessage("preset library: the meta block of '%s' was not rewritten: %s", edit.file.c_str(),
                       error ? error.message().c_str() : "the file is gone");
            failed.push_back(edit.file.string());
            continue;
        }
        // jobs.size() is the index the new job will get. For edits to A, B and a link to A the
        // offered indexes are 0, 1 and 2, but the third finds A's entry with 0 and is merged
        // there.
        const auto [entry, added] = jobOfFile.try_emplace({status.st_dev, status.st_ino}, jobs.size());
        if (added) {
            jobs.push_back({real, edit.file.string(), edit.presetID, edit});
            continue;
        }
        MetaEdit& merged = jobs[entry->second].merged;
        // The later edit wins for each text, and a text it leaves out keeps the earlier value.
        if (edit.author)
            merged.author = edit.author;
        if (edit.bank)
            merged.bank = edit.bank;
        if (edit.description)
            merged.description = edit.description;
        if (edit.usage)
            merged.usage = edit.usage;
        // One edit that touches tags is enough, as the texts are read from the database anyway.
        merged.tags = merged.tags || edit.tags;
    }
    // Runs after all edits are merged, so no file is written with half of its changes.
    for (const FileJob& job : jobs) {
        if (const std::optional<std::string> reason = rewriteOne(impl, job)) {
            logMessage("preset library: the meta block of '%s' was not rewritten: %s", job.shownPath.c_str(),
                       reason->c_str());
            failed.push_back(job.shownPath);
        }
    }
    return failed;
}

void reportUnwrittenFiles(ModulePresetList& list, const std::vector<std::string>& files)
{
    if (files.empty())
        return;
    std::string text = "Some preset files could not be updated:";
    for (const std::string& file : files)
        text += "\n" + file;
    list.editor.showMessageBox("Preset Library", text, {"OK"}, kPresetMessageWarning);
}

void refreshCurrentPresetTexts(ModulePresetList& list, const std::vector<MetaEdit>& edits)
{
    if (list.currentPresetPath.empty() || list.currentPresetExtension != ".z2o")
        return;
    bool affected = false;
    for (const MetaEdit& edit : edits) {
        boost::system::error_code error;
        // Equal paths are accepted without touching the disk. Otherwise equivalent recognises
        // links, and a failure counts as no match because of the error code.
        if (edit.file == list.currentPresetPath || fs::equivalent(edit.file, list.currentPresetPath, error)) {
            affected = true;
            break;
        }
    }
    if (!affected)
        return;
    // Read from the file rather than from the edits, so the texts show what is stored even when
    // the rewrite failed.
    const AM_OutsideFile::FileContent content =
        AM_OutsideFile::readFile(list.currentPresetPath, {kMetaReadLimit, false});
    // An unreadable file leaves the shown texts as they were.
    if (!content.ok())
        return;
    const AM_PresetMeta meta = AM_MetaBlockWriter::readPresetMeta(content.bytes);
    list.writeCoreText(AM_PresetCoreText::MetaA, meta.author);
    list.writeCoreText(AM_PresetCoreText::MetaB, meta.bank);
    list.writeCoreText(AM_PresetCoreText::MetaCat, meta.categories);
    list.writeCoreText(AM_PresetCoreText::MetaF, meta.features);
    list.writeCoreText(AM_PresetCoreText::MetaCha, meta.character);
}

void tellMetaDataChanged(ModulePresetList& list, AM_PresetMetaDataType type)
{
    list.notifyFolders([type](PresetFolder& folder) { folder.onMetaDataChanged(type); });
    AM_Presets::Database* shared = list.database.get();
    // `shared` is null without a database, but broadcastToDelegates then returns before this call
    // runs.
    broadcastToDelegates(list, [shared, type](AM_Presets::DatabaseUpdatesDelegate& delegate) {
        delegate.handlePresetMetaDataChanged(shared, type);
    });
}

void tellTagsChanged(ModulePresetList& list)
{
    list.notifyFolders([](PresetFolder& folder) { folder.onTagsChanged(0); });
    AM_Presets::Database* shared = list.database.get();
    broadcastToDelegates(list, [shared](AM_Presets::DatabaseUpdatesDelegate& delegate) {
        delegate.handlePresetTagChanged(shared);
    });
}

} // namespace AM_LibraryChange
