// Favourite and junk folders, the "Favourites" parent, and the import of
// dropped favourites files.

#include "presets/PresetFavouriteFolder.h"

#include "ObjectLibrary/AM_Logger.h"
#include "AudioModulesFrame/AM_CustomParams.h"
#include "platform/AM_SpecialFolders.h"
#include "presets/AM_FavouritesFile.h"
#include "presets/AM_PresetDatabaseImpl.h"
#include "presets/AM_PresetQueryBuilders.h"
#include "presets/AM_PromiseFolder.h"
#include "presets/ModulePresetList.h"
#include "presets/PresetFolderClipboard.h"
#include "presets/PresetLibraryDrops.h"

#include <stdexcept>

namespace fs = boost::filesystem;
using namespace AM_LibraryDrop;

namespace {

// Shows the presets carrying one mark as a folder, groups such folders under a parent, and moves
// marks in and out through favourites files. A mark is a small number; markTagId turns it into the
// database tag id that the count and list queries need. During a drag getDropActions only
// describes what would happen, and drop then does it: preset or file paths get the folder's mark,
// a favourites file goes to importFavouritesFromItem. In the other direction createClipboardItem
// offers a promised item and copyContentsTo writes the file for it.
constexpr char kFavouritesExtension[] = ".tarvo-fav";
constexpr char kImportTitle[] = "Import Favourties"; // spelled so

// Finds the tag group whose tags stand for the marks. Without a group stored as "Favourites" the
// first group serves instead; null is returned only when there are no groups at all.
const AM_Tags::TagGroup* markGroupOf(const AM_Presets::Database& database)
{
    const AM_Tags::Description& tags = implOf(database).tags;
    if (const AM_Tags::TagGroup* group = tags.findGroupByStoredName("Favourites"))
        return group;
    return tags.groups.empty() ? nullptr : &tags.groups.front();
}

// The three names of the plug-in that favourites files carry.
struct ProductNames {
    std::string maker;
    std::string product;
    std::string subProduct;
};

// Without a plug-in identity the defaults apply, and the default product name then fills both the
// product and the sub-product.
ProductNames productNamesOf(ModulePresetList& list)
{
    const PluginIdentity* identity = list.editor.getPluginIdentity();
    if (identity == nullptr)
        return {kDefaultMakerName, kDefaultProductName, kDefaultProductName};
    return {identity->makerName, identity->componentName, identity->pluginName};
}

// A favourites-file item of `folder` for a drag (a promise the folder's
// export fulfils).
void appendFavouritesItem(PresetFolder& folder, std::vector<AM_Clipboard::Item>& items,
                          AM_Clipboard::Promiser* promiser)
{
    // A folder name that cannot be made into a clipboard name adds no item; the drag is not
    // aborted, the caller's list just stays as it was.
    const std::optional<std::string> safeName = makeClipboardName(folder.getClipboardName());
    if (!safeName) {
        logMessage("folder '%s' cannot leave the browser under its name", folder.getClipboardName().c_str());
        return;
    }
    AM_Clipboard::Item item;
    item.type = 1;
    item.kind = kFavouritesItem;
    item.promised = true;
    item.payload = promiser;
    // The extension matters beyond the file name: favouritesDropActions strips it again to read
    // the mark from the drop name while the promise is still open.
    item.setUserData(AM_Clipboard::kDropNameKey, *safeName + kFavouritesExtension);
    items.push_back(std::move(item));
}

// Writes one mark, or passes no mark on when the parent folder exports. Without a database in
// state 6 it returns quietly and writes nothing, while a failed export throws, so callers must
// expect both outcomes.
void exportFavouritesTo(PresetFolder& folder, const std::string& destination, std::optional<std::int32_t> mark)
{
    ModulePresetList* list = folder.getModulePresetList();
    if (list == nullptr || !list->database || list->databaseState() != 6)
        return;
    const ProductNames names = productNamesOf(*list);
    const AM_Presets::FavouritesExportResult written = implOf(*list->database).exportFavourites(
        destination, names.maker, names.product, names.subProduct, mark);
    if (!written)
        throw std::runtime_error(*written.error);
}

// A favourites-file item holds exactly one path, or is a promise.
bool isUsableFavouritesItem(const AM_Clipboard::Item& item)
{
    // A promise has no paths yet, so it passes here and its content is checked once the file
    // exists.
    if (item.promised)
        return true;
    const std::vector<std::string>* paths = pathsOf(item);
    return paths != nullptr && paths->size() == 1;
}

} // namespace

namespace AM_Presets {

// Uses the mark as an index into the mark group. With five tags in the group, marks 0 to 4 give an
// id, while 5 and the negative "no mark" value -1 give nothing. Callers treat nothing as an empty
// folder.
std::optional<std::int64_t> markTagId(const ModulePresetList* list, std::int32_t mark)
{
    if (list == nullptr || !list->database || mark < 0)
        return std::nullopt;
    const AM_Tags::TagGroup* marks = markGroupOf(*list->database);
    if (marks == nullptr || mark >= static_cast<std::int32_t>(marks->tags.size()))
        return std::nullopt;
    return marks->tags[static_cast<std::size_t>(mark)].id;
}

} // namespace AM_Presets

// ---------------------------------------------------------------------------
// Mark folders

PresetFavouriteFolder::PresetFavouriteFolder(std::int32_t folderMark)
    : PresetFolderCountedByQuery(AM_Presets::favouriteName(folderMark)), mark(folderMark), icon(iconNameOf(folderMark))
{
}

// Marks outside -1 to 98 have no icon: 98 gives "FavIcon-98", 99 gives nothing, and getIconName
// then returns null.
std::optional<std::string> PresetFavouriteFolder::iconNameOf(std::int32_t mark)
{
    if (mark == -1)
        return std::string("FavIcon-None");
    if (mark == 0)
        return std::string("JunkIcon");
    if (mark >= 1 && mark <= 98)
        return "FavIcon-" + std::to_string(mark);
    return std::nullopt;
}

// Starts from the base folder's answer and changes it only when an item fits. The first matching
// kind decides, in the order presets, files, favourites file, and later kinds are not looked at
// even if the first one accepts nothing.
DropAction PresetFavouriteFolder::getDropActions(const AM_Clipboard::DropContext& context)
{
    DropAction answer = PresetFolder::getDropActions(context);
    ModulePresetList* list = getModulePresetList();
    const std::optional<std::int32_t> kind = list ? presetItemKind(*list) : std::nullopt;
    if (!kind)
        return answer;
    const auto markAs = [&](const std::vector<std::string>* paths) {
        const std::int32_t count = paths ? countAcceptedPaths(*list, *paths, &hasNoDotUnderscorePrefix) : 0;
        if (count == 0)
            return;
        // The count is added to what the base class answered: three accepted paths on a base
        // action of 0 give 3. The %1 stays in the label because the mark's name travels separately
        // in labelArgument.
        answer.action += count;
        chooseOperation(context, answer, kAssignOperation);
        answer.label = "Mark As %1";
        answer.labelArgument = AM_Presets::favouriteName(mark);
    };
    if (const AM_Clipboard::Item* presets = findItem(context, *kind)) {
        markAs(pathsOf(*presets));
        return answer;
    }
    if (const AM_Clipboard::Item* files = findItem(context, kFilesItem)) {
        if (!files->promised) {
            markAs(pathsOf(*files));
            return answer;
        }
        // Promised files have no paths to count, so they are accepted only when they come from a
        // folder dragged within this same list.
        PresetFolder* dragged = internalDraggedFolder(context, *files, list);
        if (dragged == nullptr)
            return answer;
        answer.action = 1;
        // Only another mark folder earns the "Merge" label. A different kind of folder, or this
        // folder dragged onto itself, keeps the base label and operation with action 1.
        const auto* source = dynamic_cast<PresetFavouriteFolder*>(dragged);
        if (source != nullptr && source != this) {
            chooseOperation(context, answer, kAssignOperation);
            answer.label = formatMessage("Merge {} With {}", {AM_Presets::favouriteName(source->mark),
                                                              AM_Presets::favouriteName(mark)});
        }
        return answer;
    }
    if (const AM_Clipboard::Item* favourites = findItem(context, kFavouritesItem)) {
        if (isUsableFavouritesItem(*favourites))
            favouritesDropActions(context, *favourites, answer, mark);
    }
    return answer;
}

// For a favourites item the answer is true whatever became of the import, even if the user stopped
// it. For presets and files it is true only when setFavouriteMarkOnPaths reports more than zero.
bool PresetFavouriteFolder::drop(const AM_Clipboard::DropContext& context)
{
    ModulePresetList* list = getModulePresetList();
    if (const AM_Clipboard::Item* favourites = findItem(context, kFavouritesItem)) {
        if (list != nullptr && isUsableFavouritesItem(*favourites))
            importFavouritesFromItem(*favourites, mark, *list, presetCount);
        return true;
    }
    // The kind is empty whenever the list is null, so this test also protects the
    // list->setFavouriteMarkOnPaths call at the end.
    const std::optional<std::int32_t> kind = list ? presetItemKind(*list) : std::nullopt;
    if (!kind)
        return false;
    std::vector<std::string> paths;
    if (const AM_Clipboard::Item* presets = findItem(context, *kind)) {
        if (const std::vector<std::string>* given = pathsOf(*presets))
            paths = *given;
    } else if (const AM_Clipboard::Item* files = findItem(context, kFilesItem)) {
        if (!files->promised) {
            if (const std::vector<std::string>* given = pathsOf(*files))
                paths = *given;
        } else {
            // A dragged folder carries only a promise, so its preset paths are collected from the
            // drag's initiator instead of having files written out first.
            paths = collectDraggedFolderPresetPaths(context.initiator, list);
        }
    }
    if (paths.empty())
        return false;
    return list->setFavouriteMarkOnPaths(paths, mark) > 0;
}

void PresetFavouriteFolder::createClipboardItem(std::vector<AM_Clipboard::Item>& items,
                                                AM_Clipboard::Promiser* promiser, std::int32_t mode)
{
    // Mode 1 offers the folder as one favourites file; modes 0 and 2 leave the item to the base
    // class, and other modes add nothing.
    if (mode == 0 || mode == 2)
        PresetFolder::createClipboardItem(items, promiser, mode);
    else if (mode == 1)
        appendFavouritesItem(*this, items, promiser);
}

void PresetFavouriteFolder::copyContentsTo(AM_Clipboard::Item& item, const std::string& targetDirectory)
{
    // The item's kind, set when it was created, decides what is written: a favourites file
    // restricted to this mark, or the preset files themselves.
    if (item.kind == kFavouritesItem)
        exportFavouritesTo(*this, targetDirectory, mark);
    else if (item.kind == kFilesItem)
        PresetFolderWithCountInName::copyContentsTo(item, targetDirectory);
}

std::int32_t PresetFavouriteFolder::getClipboardOperations(std::int32_t mode)
{
    return mode == 0 ? PresetFolderWithCountInName::getClipboardOperations(mode) : 5;
}

const char* PresetFavouriteFolder::getIconName()
{
    // The pointer reaches into the member string, so it is valid only while the folder lives and
    // its icon is unchanged.
    return icon ? icon->c_str() : nullptr;
}

bool PresetFavouriteFolder::canRemove()
{
    return true;
}

std::string PresetFavouriteFolder::getRemoveActionName()
{
    // The label is kept as well as returned, because performMenuAction recognises its menu entry
    // by comparing against this exact text.
    removeActionLabel = formatMessage("Remove All {} Marks", {AM_Presets::favouriteName(mark)});
    return removeActionLabel;
}

std::int32_t PresetFavouriteFolder::getPresetCount()
{
    AM_Presets::Database* database = usableDatabase(*this);
    const ModulePresetList* list = getModulePresetList();
    // The tag id is looked up on every call, so a change in the tag group is picked up without any
    // refresh here.
    const std::optional<std::int64_t> tagId = AM_Presets::markTagId(list, mark);
    if (database == nullptr || !tagId)
        return 0;
    // Junk shown: the junk folder counts junk whatever the browser hides.
    return countOrLog(
        [&] { return database->queryInt(AM_Presets::buildTaggedPresetCountQuery(*tagId, true, displayRoot(list))); });
}

std::vector<PresetListItem> PresetFavouriteFolder::getPresetList()
{
    AM_Presets::Database* database = usableDatabase(*this);
    const ModulePresetList* list = getModulePresetList();
    const std::optional<std::int64_t> tagId = AM_Presets::markTagId(list, mark);
    if (database == nullptr || !tagId)
        return {};
    return listOrLog([&] {
        // As in getPresetCount, true asks for junk too; if the two calls differed, the count and
        // the list of the junk folder could disagree.
        return database->queryPresetList(AM_Presets::buildTaggedPresetListQuery(*tagId, true, displayRoot(list)),
                                         &compareNamesForDisplay);
    });
}

void PresetFavouriteFolder::performMenuAction(const std::string& entry, const std::vector<std::string>&)
{
    ModulePresetList* list = getModulePresetList();
    // The label is empty until getRemoveActionName has been called, so no entry, not even an empty
    // one, can trigger the removal before then.
    if (list == nullptr || removeActionLabel.empty() || entry != removeActionLabel)
        return;
    // Setting mark -1 takes the mark off; the paths are gathered in full before the call, so the
    // list being changed is not the one being walked.
    list->setFavouriteMarkOnPaths(getPresetPaths(), -1);
}

std::optional<std::int32_t> PresetFavouriteFolder::getTagID()
{
    // This is the mark number, not the database tag id that markTagId returns.
    return mark;
}

// ---------------------------------------------------------------------------
// The parent

PresetFavouriteParentFolder::PresetFavouriteParentFolder() : PresetFolder("Favourites")
{
    draggable = false;
}

DropAction PresetFavouriteParentFolder::getDropActions(const AM_Clipboard::DropContext& context)
{
    DropAction answer = PresetFolder::getDropActions(context);
    const AM_Clipboard::Item* favourites = findItem(context, kFavouritesItem);
    // Passing no target mark selects the parent's rules in favouritesDropActions, which also admit
    // files with several marks.
    if (favourites != nullptr && isUsableFavouritesItem(*favourites))
        favouritesDropActions(context, *favourites, answer, std::nullopt);
    return answer;
}

bool PresetFavouriteParentFolder::drop(const AM_Clipboard::DropContext& context)
{
    ModulePresetList* list = getModulePresetList();
    const AM_Clipboard::Item* favourites = findItem(context, kFavouritesItem);
    if (list == nullptr || favourites == nullptr || !isUsableFavouritesItem(*favourites))
        return false;
    // Adds up the counts the mark folders already hold, without new queries. Counts of 4, 0 and 7
    // give 11, so the user is asked about the old favourites; a sum of 0 merges without asking.
    std::int32_t present = 0;
    for (const auto& child : children) {
        if (const auto* folder = dynamic_cast<const PresetFavouriteFolder*>(child.get()))
            present += folder->presetCount;
    }
    importFavouritesFromItem(*favourites, std::nullopt, *list, present);
    return false;
}

void PresetFavouriteParentFolder::createClipboardItem(std::vector<AM_Clipboard::Item>& items,
                                                      AM_Clipboard::Promiser* promiser, std::int32_t mode)
{
    // Unlike a mark folder, the parent adds nothing in mode 0.
    if (mode == 1)
        appendFavouritesItem(*this, items, promiser);
    else if (mode == 2)
        PresetFolder::createClipboardItem(items, promiser, mode);
}

void PresetFavouriteParentFolder::copyContentsTo(AM_Clipboard::Item& item, const std::string& targetDirectory)
{
    if (item.kind == kFavouritesItem)
        exportFavouritesTo(*this, targetDirectory, std::nullopt);
}

std::int32_t PresetFavouriteParentFolder::getClipboardOperations(std::int32_t)
{
    return 5;
}

const char* PresetFavouriteParentFolder::getIconName()
{
    return "BrowserIcon-FavFolder";
}

bool PresetFavouriteParentFolder::canDrag(std::int32_t modifiers)
{
    // Tests only the lowest modifier bit: values 1 and 3 allow the drag, 0 and 2 do not.
    return (modifiers & 1) != 0;
}

// ---------------------------------------------------------------------------
// Favourites files

void favouritesDropActions(const AM_Clipboard::DropContext& context, const AM_Clipboard::Item& item,
                           DropAction& answer, std::optional<std::int32_t> targetMark)
{
    // The marks of the file; none known for a promise that names no mark.
    std::optional<std::vector<std::int32_t>> marks;
    const boost::any* promised = item.findUserData(AM_Clipboard::kPromisedPathKey);
    // The pointer form of any_cast yields null for a value of another type instead of throwing, so
    // a foreign value counts as no path.
    const std::string* promisedPath = promised ? boost::any_cast<std::string>(promised) : nullptr;
    if (item.promised && promisedPath == nullptr) {
        // Hovering never resolves a promise: its drop name tells the mark.
        const boost::any* dropName = item.findUserData(AM_Clipboard::kDropNameKey);
        const std::string* text = dropName ? boost::any_cast<std::string>(dropName) : nullptr;
        // An unreadable or missing name gives a negative mark, which leaves marks unset: unknown,
        // as opposed to known and empty.
        const std::int32_t named = text ? AM_Presets::favouriteMarkOfKey(fs::path(*text).stem().string()) : -1;
        if (named >= 0)
            marks = std::vector<std::int32_t>{named};
    } else {
        const std::vector<std::string>* paths = pathsOf(item);
        const std::string file = promisedPath ? *promisedPath : (paths && !paths->empty() ? paths->back() : "");
        // Reached for real paths and for promises already written out. A file that cannot be
        // scanned leaves the base answer untouched.
        const AM_Presets::FavouritesFileInfo info = AM_Presets::scanFavouritesFile(file);
        if (info.error)
            return;
        marks = info.marks;
    }
    if (targetMark) {
        // One mark can only be filled from one mark: a file with marks 1 and 3 is refused here.
        // Unknown marks pass, and importFavouritesFromItem checks again once the file can be read.
        if (marks && marks->size() != 1)
            return;
        answer.action = 1;
        chooseOperation(context, answer, kImportOperation);
        // For a file of mark 3 over folder 5 the source name is put into the text now, while %1 is
        // left for the target name in labelArgument.
        if (!marks)
            answer.label = "Import Favourites";
        else if (marks->back() == *targetMark)
            answer.label = "Import %1";
        else
            answer.label = formatMessage("Import {} to %1", {AM_Presets::favouriteName(marks->back())});
        answer.labelArgument = AM_Presets::favouriteName(*targetMark);
        return;
    }
    // Only a file known to hold mark 0 alone is refused; marks 0 and 2 together, or unknown marks,
    // are still offered.
    if (marks && marks->size() == 1 && marks->front() == 0)
        return; // a file of junk only is nothing for the favourites
    answer.action = 1;
    chooseOperation(context, answer, kImportOperation);
    answer.label = "Import Favourites";
}

// Turns an item into a file path, asking the promiser only if no earlier call has stored a result.
// Every failure is logged or silent and ends in an empty path, which the caller must test.
std::string resolveItemPath(AM_Clipboard::Item& item, ModulePresetList& list)
{
    if (!item.promised) {
        const std::vector<std::string>* paths = pathsOf(item);
        return paths && !paths->empty() ? paths->back() : std::string();
    }
    if (const boost::any* promised = item.findUserData(AM_Clipboard::kPromisedPathKey)) {
        const std::string* text = boost::any_cast<std::string>(promised);
        return text ? *text : std::string();
    }
    AM_Clipboard::Promiser* const* promiser = std::get_if<AM_Clipboard::Promiser*>(&item.payload);
    if (promiser == nullptr || *promiser == nullptr)
        return {};
    const ProductNames names = productNamesOf(list);
    std::string error;
    // The promise needs a directory to write into, so a failure here ends the attempt before the
    // promiser is called.
    const std::optional<fs::path> folder = AM_PromiseFolder::emptiedFolder(names.maker, names.product, error);
    if (!folder) {
        logMessage("ERROR: Can't create temp file %s - %s", "promised favourites", error.c_str());
        return {};
    }
    std::vector<std::string> paths;
    try {
        paths = (*promiser)->getPromisedPaths(item, folder->string());
    } catch (const std::exception& exception) {
        logMessage("ERROR: Can't create temp file %s - %s", folder->c_str(), exception.what());
        return {};
    }
    // A promiser may also return no path without throwing, and paths.back() on an empty vector
    // would be undefined.
    if (paths.empty()) {
        logMessage("ERROR: Can't create temp file %s - %s", folder->c_str(), "nothing was written");
        return {};
    }
    // Remembers the path in the item, so resolving the same item again does not have the file
    // written twice.
    item.setUserData(AM_Clipboard::kPromisedPathKey, paths.back());
    return paths.back();
}

// Resolves and scans the file, asks what to do with existing marks, then hands over to the list.
// presentCount is the number of presets already marked at the target and decides whether the
// question is asked.
void importFavouritesFromItem(const AM_Clipboard::Item& item, std::optional<std::int32_t> targetMark,
                              ModulePresetList& list, std::int32_t presentCount)
{
    AM_Clipboard::Item resolved = item; // the promise is written into a copy of the browser's item
    const std::string path = resolveItemPath(resolved, list);
    // An empty path is never scanned; the default info merely fills the variable until the next
    // test reports the failure.
    const AM_Presets::FavouritesFileInfo info = path.empty() ? AM_Presets::FavouritesFileInfo{} : AM_Presets::scanFavouritesFile(path);
    if (path.empty() || info.error) {
        if (info.error)
            logMessage("%s", info.error->c_str());
        list.editor.showMessageBox(kImportTitle, "Can't import Favourites file", {"OK"}, kPresetMessageError);
        return;
    }
    const std::vector<std::int32_t>& marks = info.marks;
    std::vector<std::string> buttons{"Replace", "Merge", "Stop"};
    std::optional<std::int32_t> sourceMark;
    std::string title;
    if (targetMark) {
        // Repeats the hover rule, because a promise that named no mark can turn out to hold
        // several now that its file is read.
        if (marks.size() != 1)
            return;
        sourceMark = marks.back();
        title = *sourceMark == *targetMark
                    ? formatMessage("Import {}", {AM_Presets::favouriteName(*targetMark)})
                    : formatMessage("Import {} to {}", {AM_Presets::favouriteName(*sourceMark),
                                                        AM_Presets::favouriteName(*targetMark)});
    } else if (marks.size() == 1) {
        sourceMark = marks.back();
        // For mark 3 the button reads "Replace Fav 3". The answer is later compared with
        // buttons.front(), so the changed caption still counts as replace.
        buttons.front() = "Replace Fav " + std::to_string(*sourceMark);
        title = formatMessage("Import {}", {AM_Presets::favouriteName(*sourceMark)});
    } else {
        title = "Import all Favourites";
    }
    // With nothing present there is nothing to replace, so the dialog is skipped and the import
    // merges.
    const std::string answer =
        presentCount == 0 ? std::string("Merge")
                          : list.editor.showMessageBox(title, "What to do with old Favourites?", buttons,
                                                       kPresetMessageQuestion);
    const bool replace = answer == buttons.front();
    // Any answer other than the replace button or "Merge", such as "Stop", leaves the marks
    // unchanged.
    if (!replace && answer != "Merge")
        return;
    // sourceMark stays empty unless the file holds exactly one mark, and targetMark is empty for a
    // drop on the parent.
    list.importFavourites(path, replace, sourceMark, targetMark);
}
