// Shared pieces of the library folders' counts, lists and drops.

#include "presets/PresetLibraryDrops.h"

#include "ObjectLibrary/AM_Logger.h"
#include "presets/AM_PresetDatabaseImpl.h"
#include "presets/ModulePresetList.h"
#include "presets/PresetFolderClipboard.h"
#include "presets/PresetFolderWithCountInName.h"

#include <boost/filesystem/operations.hpp>
#include <sys/stat.h>

#include <algorithm>
#include <deque>
#include <set>
#include <utility>

namespace fs = boost::filesystem;

namespace AM_LibraryDrop {

// Answers the questions the library folders put to a drag, a preset list and its database, and
// walks dropped paths into a flat list of files. A folder first asks which item kind its list
// takes, then finds that item in the context, reads its paths, counts those the tree knows and
// records the operation. Misfits come back as null, empty or zero, so callers test results instead
// of catching exceptions. The path helpers follow links and drop entries whose status cannot be
// read.
std::optional<std::int32_t> presetItemKind(const ModulePresetList& list)
{
    switch (list.listKind) {
    case kPresetListAllFormats:
    case kPresetListAllFormatsAlt: return kPresetItem;
    case kPresetListModulePresets: return kModulePresetItem;
    case kPresetListTuningFiles: return kTuningItem;
    default: break;
    }
    // Asked on every pointer move: said once.
    static bool logged = false;
    // The flag is shared by all lists, so after the first unsupported list a second one with
    // another kind logs nothing.
    if (!logged) {
        logged = true;
        logMessage("preset list %s: unsupported type %d for a drop", list.longName.c_str(), list.listKind);
    }
    return std::nullopt;
}

// The pointer leads into the context's own items, so it must not be kept beyond the context.
const AM_Clipboard::Item* findItem(const AM_Clipboard::DropContext& context, std::int32_t kind)
{
    for (const AM_Clipboard::Item& item : context.items) {
        if (item.kind == kind)
            return &item;
    }
    return nullptr;
}

const std::vector<std::string>* pathsOf(const AM_Clipboard::Item& item)
{
    // A promise is turned away before the payload is looked at, so a promised item answers null
    // whatever it carries.
    if (item.promised)
        return nullptr;
    return std::get_if<std::vector<std::string>>(&item.payload);
}

PresetFolder* internalDraggedFolder(const AM_Clipboard::DropContext& context, const AM_Clipboard::Item& item,
                                    const ModulePresetList* list)
{
    if (list == nullptr || item.kind != kFilesItem || !item.promised)
        return nullptr;
    // The cast yields null for a missing initiator as well as for one that is no folder drag
    // source, so one test covers both. Comparing the models then rejects a drag that began in the
    // browser of another list.
    const auto* source = dynamic_cast<const PresetFolderDragSource*>(context.initiator);
    if (source == nullptr || source->getPresetListModel() != list)
        return nullptr;
    return source->getDraggedFolder();
}

void chooseOperation(const AM_Clipboard::DropContext& context, DropAction& answer, std::int32_t operation)
{
    // The operation is a single bit tested against the allowed mask: with 17 allowed, 16 is
    // chosen; with 1 allowed, 16 gives 0. Callers can read answer.extra afterwards to learn
    // whether the drag permits it.
    const std::int32_t chosen = (context.allowedOperations & operation) != 0 ? operation : 0;
    context.operation = chosen;
    answer.extra = chosen;
}

AM_Presets::Database* usableDatabase(PresetFolder& folder)
{
    ModulePresetList* list = folder.getModulePresetList();
    if (list == nullptr || !list->database)
        return nullptr;
    // The null test comes first because the state says nothing useful without a database to hand
    // out.
    const std::int32_t state = list->databaseState();
    return state == 2 || state == 3 || state == 6 ? list->database.get() : nullptr;
}

bool showsJunk(const ModulePresetList* list)
{
    return list != nullptr && list->settings.showJunk.value;
}

std::optional<std::string> displayRoot(const ModulePresetList* list)
{
    if (list == nullptr || list->displayRootPath.empty())
        return std::nullopt;
    return list->displayRootPath;
}

// A folder adds one however many presets it holds, because its contents are not listed. Two known
// folders and three accepted files in known folders give 5.
std::int32_t countAcceptedPaths(ModulePresetList& list, const std::vector<std::string>& paths,
                                bool (*accept)(const fs::path&))
{
    std::int32_t count = 0;
    for (const std::string& text : paths) {
        const fs::path path(text);
        boost::system::error_code error;
        const fs::file_status status = fs::status(path, error);
        if (error)
            continue;
        if (fs::is_directory(status)) {
            // A folder must itself be in the tree, while a file is looked up by its parent
            // directory.
            if (list.rootFolder->findByDirectory(path) != nullptr)
                ++count;
        } else if (fs::is_regular_file(status) && accept(path) &&
                   list.rootFolder->findByDirectory(path.parent_path()) != nullptr) {
            ++count;
        }
    }
    return count;
}

// Folders among the paths are left out here, so the result can be shorter than the number from
// countAcceptedPaths.
std::vector<fs::path> acceptedFiles(ModulePresetList& list, const std::vector<std::string>& paths,
                                   bool (*accept)(const fs::path&))
{
    std::vector<fs::path> files;
    for (const std::string& text : paths) {
        const fs::path path(text);
        boost::system::error_code error;
        if (fs::is_regular_file(fs::status(path, error)) && !error && accept(path) &&
            list.rootFolder->findByDirectory(path.parent_path()) != nullptr)
            files.push_back(path);
    }
    return files;
}

// Nothing is counted here, which keeps the call cheap when many folders change at once.
void markCountStale(PresetFolderWithCountInName& folder)
{
    folder.displayName.clear();
    folder.updatePending = true;
}

// An unknown type gives an empty text, not null, so the result can go straight into formatMessage
// as a string view.
const char* metaDataTypeLabel(AM_PresetMetaDataType type)
{
    switch (static_cast<std::int32_t>(type)) {
    case 1: return "Author";
    case 2: return "Description";
    case 3: return "Usage";
    case 4: return "Name";
    case 5: return "Path";
    case 6: return "Tag";
    case 7: return "Bank";
    default: return "";
    }
}

std::string formatMessage(std::string_view pattern, std::initializer_list<std::string_view> values)
{
    std::string text;
    auto value = values.begin();
    for (std::size_t at = 0; at < pattern.size(); ++at) {
        // Inserted values are not scanned again, so a preset name containing "{}" stays as it is.
        // "Merge {} '{}'" with "Bank" and "Keys" gives "Merge Bank 'Keys'".
        if (pattern.compare(at, 2, "{}") == 0 && value != values.end()) {
            text.append(*value++);
            ++at;
        } else {
            text += pattern[at];
        }
    }
    return text;
}

std::vector<fs::path> collectFiles(const std::vector<std::string>& paths, bool recursive)
{
    std::vector<fs::path> files;
    std::set<std::string> seenFiles;
    std::set<std::pair<dev_t, ino_t>> seenFolders;
    std::deque<std::pair<fs::path, int>> folders; // breadth first: (folder, depth)

    // Repeated files are recognised by their path text, unlike folders, which are recognised by
    // device and inode.
    const auto addFile = [&](const fs::path& file) {
        if (seenFiles.insert(file.string()).second)
            files.push_back(file);
    };
    // Queues a folder unless it was met before (a link back into the walk).
    const auto addFolder = [&](const fs::path& folder, int depth) {
        struct stat status {};
        if (::stat(folder.c_str(), &status) != 0)
            return;
        // The folder is marked when it is queued, not when it is read, so a link met before its
        // turn cannot queue it twice and a cycle of links ends.
        if (!seenFolders.insert({status.st_dev, status.st_ino}).second) {
            logMessage("preset library: '%s' was walked already (a link back into the folder)", folder.c_str());
            return;
        }
        folders.emplace_back(folder, depth);
    };

    // Dropped files are added at once and dropped folders only queued, so the files given directly
    // come first in the result even when a folder precedes them.
    for (const std::string& text : paths) {
        const fs::path path(text);
        boost::system::error_code error;
        const fs::file_status status = fs::status(path, error);
        if (error)
            continue;
        if (fs::is_regular_file(status))
            addFile(path);
        else if (fs::is_directory(status))
            addFolder(path, 0);
    }
    while (!folders.empty()) {
        // The pair is copied out because pop_front destroys the element it came from.
        const auto [folder, depth] = folders.front();
        folders.pop_front();
        boost::system::error_code error;
        fs::directory_iterator entry(folder, error);
        if (error) {
            logMessage("preset library: '%s' cannot be read: %s", folder.c_str(), error.message().c_str());
            continue;
        }
        // Files of a folder in name order, so the walk (and its messages) does
        // not depend on the order the system lists them.
        std::vector<fs::path> entries;
        // A failure part way ends the listing, and the entries read so far are still used.
        for (; !error && entry != fs::directory_iterator(); entry.increment(error))
            entries.push_back(entry->path());
        std::sort(entries.begin(), entries.end());
        for (const fs::path& child : entries) {
            boost::system::error_code statusError;
            const fs::file_status status = fs::status(child, statusError);
            if (statusError)
                continue;
            if (fs::is_regular_file(status))
                addFile(child);
            else if (recursive && fs::is_directory(status) && depth + 1 <= kMaxWalkDepth)
                addFolder(child, depth + 1);
        }
    }
    return files;
}

} // namespace AM_LibraryDrop
