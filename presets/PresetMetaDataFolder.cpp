// Author and bank folders: the parents that build one folder per value, and
// the value folders with their counts, lists and drops.

#include "presets/PresetMetaDataFolder.h"

#include "ObjectLibrary/AM_Logger.h"
#include "presets/AM_PresetDatabaseImpl.h"
#include "presets/AM_PresetQueryBuilders.h"
#include "presets/ModulePresetList.h"
#include "presets/PresetFolderClipboard.h"
#include "presets/PresetLibraryDrops.h"

#include <sqlite3.h>

#include <utility>

namespace fs = boost::filesystem;
using namespace AM_LibraryDrop;

namespace {

// Groups presets by author or bank: a parent reads the distinct values from the database and keeps
// one child folder per value, plus a placeholder for presets without one. The value folders count
// and list their presets through a bound condition, and a drop on them writes their value to the
// dropped presets. A drop on a parent only stores the paths; the change follows when the create
// entry is performed with a name. Writes go through the preset list and can rebuild the tree, so a
// folder copies what it needs before such a call.
constexpr char kNoAuthor[] = "[no Author]";
constexpr char kNoBank[] = "[no Bank]";

// The text serves both as the name shown and as the mark by which isPlaceholder knows the folder.
const char* placeholderName(AM_PresetMetaDataType type)
{
    return type == kPresetMetaBank ? kNoBank : kNoAuthor;
}

// The distinct non-empty values of `column` below the display root, in the
// database's case-insensitive order. The root is matched by its own path and
// the paths below it, bound, with GLOB characters taken literally.
std::vector<std::string> queryValues(AM_Presets::Database& database, const std::string& column,
                                     const std::optional<std::string>& root)
{
    // A column name cannot be bound as a parameter, so it is joined into the text and must come
    // from the fixed traits, not from user input. The comparison with '' also leaves out NULL,
    // since NULL <> '' is not true in SQL.
    std::string sql = "SELECT DISTINCT " + column + " FROM main.presets p WHERE " + column + " <> ''";
    std::string rootPath = root.value_or("");
    while (!rootPath.empty() && rootPath.back() == '/')
        rootPath.pop_back();
    if (!rootPath.empty())
        sql += " AND (p.path = ?1 OR p.path GLOB ?2)";
    sql += " ORDER BY " + column + " COLLATE NOCASE;";
    AM_Sqlite::Statement query(implOf(database).connection, sql);
    if (!rootPath.empty()) {
        query.bindText(1, rootPath);
        query.bindText(2, AM_Presets::escapeGlobPattern(rootPath) + "/*");
    }
    std::vector<std::string> values;
    while (query.step() == SQLITE_ROW)
        values.push_back(query.columnText(0));
    return values;
}

} // namespace

// Both slashes are refused because folders are found by tree paths, where a slash separates the
// levels. An empty text passes. Without a list the answer is the same, only no message is shown.
bool checkNameCharacters(ModulePresetList* list, const std::string& text)
{
    if (text.find_first_of("/\\") == std::string::npos)
        return true;
    if (list != nullptr)
        list->editor.showMessageBox("Invalid Characters", "Name can't include / or \\ characters.\n", {"OK"},
                                    kPresetMessageWarning);
    return false;
}

// ---------------------------------------------------------------------------
// Value folders

PresetMetaDataFolder::PresetMetaDataFolder(const std::string& value, std::string condition,
                                           std::vector<std::string> boundValues, std::string dropLabel,
                                           AM_PresetMetaDataType type)
    : PresetFolderCountedByQuery(value.empty() ? std::string(placeholderName(type)) : value),
      whereClause(std::move(condition)),
      bindValues(std::move(boundValues)),
      dropActionLabel(std::move(dropLabel)),
      metaType(type)
{
}

// Decided by the name alone, so the shown name must stay equal to the text from placeholderName.
bool PresetMetaDataFolder::isPlaceholder() const
{
    return name == placeholderName(metaType);
}

// Looks for preset items first and for files only when there are none. Each early return hands
// back the base class's answer, so a drag that does not fit changes nothing here.
DropAction PresetMetaDataFolder::getDropActions(const AM_Clipboard::DropContext& context)
{
    DropAction answer = PresetFolder::getDropActions(context);
    ModulePresetList* list = getModulePresetList();
    const std::optional<std::int32_t> kind = list ? presetItemKind(*list) : std::nullopt;
    if (!kind)
        return answer;
    if (const AM_Clipboard::Item* presets = findItem(context, *kind)) {
        const std::vector<std::string>* paths = pathsOf(*presets);
        if (paths == nullptr)
            return answer;
        std::int32_t count = countAcceptedPaths(*list, *paths, &isVisibleZ2oFile);
        if (count == 0)
            return answer;
        if (isPlaceholder()) {
            // Only the presets that have a value can lose it.
            AM_Presets::Database* database = usableDatabase(*this);
            if (database == nullptr)
                return answer;
            // The count starts again, now for single files only. With one known folder and three
            // files dropped, of which two have an author, the first count is 4 and this one is 2.
            count = 0;
            try {
                for (const fs::path& file : acceptedFiles(*list, *paths, &isVisibleZ2oFile)) {
                    // A file the database does not know has no id and is not counted.
                    const std::optional<std::int64_t> id = implOf(*database).getPresetIDForPath(file);
                    if (id && !implOf(*database).getPresetColumn(metaType, *id).empty())
                        ++count;
                }
            } catch (const std::exception& exception) {
                logMessage("preset folder '%s': %s", name.c_str(), exception.what());
                return answer;
            }
            if (count == 0)
                return answer;
        }
        answer.action += count;
        chooseOperation(context, answer, kAssignOperation);
        // The label is set only when the drag allows assigning; otherwise the operation is 0 and
        // the label stays as the base class left it.
        if (answer.extra != 0) {
            answer.label = dropActionLabel;
            answer.labelArgument = getClipboardName();
        }
        return answer;
    }
    const AM_Clipboard::Item* files = findItem(context, kFilesItem);
    if (files == nullptr)
        return answer;
    if (files->promised) {
        PresetFolder* dragged = internalDraggedFolder(context, *files, list);
        if (dragged == nullptr)
            return answer;
        // A dragged folder counts as one, whatever it holds.
        answer.action = 1;
        const auto* source = dynamic_cast<PresetMetaDataFolder*>(dragged);
        // Only a folder of the same type can be merged: an author folder with an author folder, a
        // bank with a bank.
        if (source != nullptr && source->metaType == metaType) {
            chooseOperation(context, answer, kAssignOperation);
            answer.label = AM_LibraryDrop::formatMessage("Merge {} '{}' with '{}'",
                                                         {metaDataTypeLabel(metaType), source->name, name});
        }
        return answer;
    }
    const std::vector<std::string>* paths = pathsOf(*files);
    const std::int32_t count = paths ? countAcceptedPaths(*list, *paths, &isVisibleZ2oFile) : 0;
    if (count == 0)
        return answer;
    answer.action += count;
    chooseOperation(context, answer, kAssignOperation);
    answer.label = AM_LibraryDrop::formatMessage("Change {} to '{}'", {metaDataTypeLabel(metaType), name});
    return answer;
}

// Gathers the paths in the same item order as getDropActions, then leaves the writing to the
// preset list. False means that there was nothing to write or that the list reported no change.
bool PresetMetaDataFolder::drop(const AM_Clipboard::DropContext& context)
{
    ModulePresetList* list = getModulePresetList();
    const std::optional<std::int32_t> kind = list ? presetItemKind(*list) : std::nullopt;
    if (!kind)
        return false;
    std::vector<std::string> paths;
    bool merge = false;
    if (const AM_Clipboard::Item* presets = findItem(context, *kind)) {
        if (const std::vector<std::string>* given = pathsOf(*presets))
            paths = *given;
    } else if (const AM_Clipboard::Item* files = findItem(context, kFilesItem)) {
        if (!files->promised) {
            if (const std::vector<std::string>* given = pathsOf(*files))
                paths = *given;
        } else {
            // A promised item carries no paths, so they are collected from the folder that the
            // initiator drags.
            paths = collectDraggedFolderPresetPaths(context.initiator, list);
            const auto* source = dynamic_cast<PresetMetaDataFolder*>(internalDraggedFolder(context, *files, list));
            merge = source != nullptr && source->metaType == metaType;
        }
    }
    if (paths.empty())
        return false;
    // The change rebuilds the parent: nothing of this folder is used after it.
    const std::string treePath = path;
    // The placeholder's shown name must not be stored as a value; an empty value clears the author
    // or bank instead.
    const std::string value = isPlaceholder() ? std::string() : name;
    const bool changed = list->setAuthorOrBank(metaType, paths, value, false, true);
    if (changed && merge) {
        // The folder is looked up again by its tree path because the rebuild may have replaced the
        // object. When it is found, it is selected, so the user ends up on the merge target.
        if (PresetFolder* target = list->rootFolder->findByPath(treePath, false))
            list->setSelectedFolder(target, true);
    }
    return changed;
}

const char* PresetMetaDataFolder::getIconName()
{
    if (isPlaceholder())
        return "BrowserIcon-UntaggedFolder";
    // A value folder borrows its parent's icon, which makes author and bank folders differ without
    // a test here; without a parent the answer is null.
    return parent ? parent->getIconName() : nullptr;
}

bool PresetMetaDataFolder::canRename()
{
    return !isPlaceholder();
}

bool PresetMetaDataFolder::canRemove()
{
    return !isPlaceholder();
}

// The text is also the key that performMenuAction compares with, so both uses must keep getting it
// from here.
std::string PresetMetaDataFolder::getRemoveActionName()
{
    return metaType == kPresetMetaBank ? "Remove Presets from Bank" : "Remove Author from Presets";
}

// Uses the same condition, junk setting and display root as getPresetList, so the number and the
// list describe the same presets. Change the filters in both together. Without a usable database
// the count is 0.
std::int32_t PresetMetaDataFolder::getPresetCount()
{
    AM_Presets::Database* database = usableDatabase(*this);
    if (database == nullptr)
        return 0;
    const ModulePresetList* list = getModulePresetList();
    return countOrLog([&] {
        return database->queryMetaDataCount(
            AM_Presets::buildPresetCountQuery(whereClause, showsJunk(list), displayRoot(list),
                                              AM_Presets::ProgramSlots::leftOut), bindValues);
    });
}

// The bound values must match the placeholders in whereClause in number and order: "p.author=?"
// takes one value, the author's name, or an empty text for the placeholder folder.
std::vector<PresetListItem> PresetMetaDataFolder::getPresetList()
{
    AM_Presets::Database* database = usableDatabase(*this);
    if (database == nullptr)
        return {};
    const ModulePresetList* list = getModulePresetList();
    return listOrLog([&] {
        return database->queryMetaDataList(
            AM_Presets::buildPresetListQuery(whereClause, showsJunk(list), displayRoot(list),
                                             AM_Presets::ProgramSlots::leftOut), bindValues,
            &compareNamesForDisplay);
    });
}

void PresetMetaDataFolder::rename(const std::string& newName)
{
    // The placeholder is refused because its name stands for no stored value that could be
    // renamed.
    ModulePresetList* list = getModulePresetList();
    if (list == nullptr || isPlaceholder() || !checkNameCharacters(list, newName))
        return;
    const std::string oldValue = name; // the rename deletes this folder
    list->renameAuthorOrBank(metaType, oldValue, newName);
}

void PresetMetaDataFolder::performMenuAction(const std::string& entry, const std::vector<std::string>&)
{
    ModulePresetList* list = getModulePresetList();
    // Testing canRemove again keeps the placeholder out even when the entry text matches.
    if (list == nullptr || !canRemove() || entry != getRemoveActionName())
        return;
    const AM_PresetMetaDataType type = metaType;
    // The paths are collected as an argument, so they are complete before the list starts the
    // change. An empty string as the value clears the field.
    list->setMetaFieldOnItems(getPresetPaths(), type, std::string()); // deletes this folder
}

// ---------------------------------------------------------------------------
// Parents

const PresetMetaDataParentFolder::Traits PresetAuthorParentFolder::kTraits{
    kPresetMetaAuthor,
    "BrowserIcon-AuthorFolder",
    "p.author",
    "p.author=?",
    "Change Author To %1",
    "Remove Author",
    "Assign New Author to Presets",
    "Assign New Author to Folder Content",
    &PresetFolderTexts::newAuthor,
};

const PresetMetaDataParentFolder::Traits PresetBankParentFolder::kTraits{
    kPresetMetaBank,
    "BrowserIcon-BankFolder",
    "p.bank",
    "p.bank=?",
    "Change Bank To %1",
    "Remove Bank",
    "Create New Bank with Presets",
    "Create New Bank with Folder Content",
    &PresetFolderTexts::newBank,
};

PresetAuthorParentFolder::PresetAuthorParentFolder() : PresetMetaDataParentFolder("Author", kTraits) {}

PresetBankParentFolder::PresetBankParentFolder() : PresetMetaDataParentFolder("Bank", kTraits) {}

// Author and bank parents share all their code and differ only in the traits passed here: type,
// icon, column, condition and labels.
PresetMetaDataParentFolder::PresetMetaDataParentFolder(std::string folderName, const Traits& kindTraits)
    : PresetFolder(std::move(folderName)), traits(kindTraits)
{
    draggable = false;
}

// Files are looked at before preset items, the reverse of the value folders. Any accepted drag
// offers to create a new value, so the label comes from the traits and names no existing value.
DropAction PresetMetaDataParentFolder::getDropActions(const AM_Clipboard::DropContext& context)
{
    DropAction answer = PresetFolder::getDropActions(context);
    ModulePresetList* list = getModulePresetList();
    const std::optional<std::int32_t> kind = list ? presetItemKind(*list) : std::nullopt;
    if (!kind)
        return answer;
    if (const AM_Clipboard::Item* files = findItem(context, kFilesItem)) {
        if (files->promised) {
            PresetFolder* dragged = internalDraggedFolder(context, *files, list);
            // One of this parent's own value folders has its value already.
            if (dragged == nullptr || fs::path(dragged->getPath()).parent_path() == fs::path(path))
                return answer;
        } else {
            const std::vector<std::string>* paths = pathsOf(*files);
            if (paths == nullptr || countAcceptedPaths(*list, *paths, &isVisibleZ2oFile) == 0)
                return answer;
        }
        // Files and folders are answered as one action whatever their number, while preset items
        // below give their count.
        answer.action = 1;
        chooseOperation(context, answer, kAssignOperation);
        answer.label = traits.folderLabel;
        return answer;
    }
    const AM_Clipboard::Item* presets = findItem(context, *kind);
    const std::vector<std::string>* paths = presets ? pathsOf(*presets) : nullptr;
    const std::int32_t count = paths ? countAcceptedPaths(*list, *paths, &isVisibleZ2oFile) : 0;
    if (count == 0)
        return answer;
    answer.action = count;
    chooseOperation(context, answer, kAssignOperation);
    answer.label = traits.presetsLabel;
    return answer;
}

// Writes nothing to the database. It keeps the paths in pendingPaths, getEntryNames hands them
// out, and performMenuAction applies the new name to them.
bool PresetMetaDataParentFolder::drop(const AM_Clipboard::DropContext& context)
{
    // Cleared first, so a drop that fails leaves no paths of an earlier one behind for the create
    // entry.
    pendingPaths.clear();
    ModulePresetList* list = getModulePresetList();
    const std::optional<std::int32_t> kind = list ? presetItemKind(*list) : std::nullopt;
    if (!kind)
        return false;
    const AM_Clipboard::Item* item = findItem(context, kFilesItem);
    if (item == nullptr)
        item = findItem(context, *kind);
    if (item == nullptr)
        return false;
    if (!item->promised) {
        const std::vector<std::string>* paths = pathsOf(*item);
        if (paths == nullptr)
            return false;
        pendingPaths = *paths;
        return true;
    }
    pendingPaths = collectDraggedFolderPresetPaths(context.initiator, list);
    // A dragged folder without presets gives no paths, and the drop then counts as failed.
    return !pendingPaths.empty();
}

const char* PresetMetaDataParentFolder::getIconName()
{
    return traits.icon;
}

// The base class refreshes first; the value folders are then brought in line with the database.
void PresetMetaDataParentFolder::refresh()
{
    PresetFolder::refresh();
    rebuildValueFolders();
}

void PresetMetaDataParentFolder::onDatabaseReady()
{
    rebuildValueFolders();
}

void PresetMetaDataParentFolder::onMetaDataChanged(AM_PresetMetaDataType type)
{
    // Both parents can be told of any change, so each ignores the types that are not its own.
    if (type != traits.type)
        return;
    rebuildValueFolders();
    // Only the author has a parameter to follow the change, and it is updated after the folders
    // are rebuilt.
    if (type == kPresetMetaAuthor) {
        if (ModulePresetList* list = getModulePresetList())
            list->updateAuthorParameter();
    }
}

void PresetMetaDataParentFolder::onDisplayRootChanged()
{
    // The root limits which values are found, so a new root can add or remove whole folders as
    // well as change counts.
    updatePending = true;
    rebuildValueFolders();
}

void PresetMetaDataParentFolder::onPresetListChanged()
{
    rebuildValueFolders();
}

void PresetMetaDataParentFolder::onAuxiliaryChange()
{
    rebuildValueFolders();
}

bool PresetMetaDataParentFolder::needsUpdate()
{
    return true;
}

void PresetMetaDataParentFolder::performMenuAction(const std::string& entry, const std::vector<std::string>& arguments)
{
    ModulePresetList* list = getModulePresetList();
    // Expects exactly one argument, the new name. An entry text other than this parent's create
    // label is ignored, as is a name with a slash.
    if (list == nullptr || entry != *traits.createLabel || arguments.size() != 1 ||
        !checkNameCharacters(list, arguments.front()))
        return;
    // The copy keeps the paths steady during the call, which can lead back into this folder
    // through a rebuild.
    const std::vector<std::string> paths = pendingPaths;
    list->setAuthorOrBank(traits.type, paths, arguments.front(), false, false);
}

std::optional<std::string> PresetMetaDataParentFolder::getCreateEntryLabel()
{
    // The label is read through the pointer on each call, so it gives the text as it stands at
    // that moment.
    return *traits.createLabel;
}

std::vector<std::string> PresetMetaDataParentFolder::getEntryNames()
{
    return pendingPaths;
}

// Brings the children in line with the stored values while keeping the folder objects whose values
// remain. It can run often, since several notifications lead here. Without a usable database the
// present children stay.
void PresetMetaDataParentFolder::rebuildValueFolders()
{
    AM_Presets::Database* database = usableDatabase(*this);
    if (database == nullptr)
        return;
    const ModulePresetList* list = getModulePresetList();
    std::vector<std::string> values;
    // The values are read before the children are touched, so a failed query leaves the tree as it
    // was.
    try {
        values = queryValues(*database, traits.column, displayRoot(list));
    } catch (const std::exception& exception) {
        logMessage("preset folder '%s': the values were not read: %s", name.c_str(), exception.what());
        return;
    }
    values.emplace_back(); // the placeholder, always last

    // The old folders move aside and come back one by one in query order. With children A, C and
    // the placeholder and new values A, B, the result is A, B, placeholder: A and the placeholder
    // are reused, B is made and C is deleted.
    std::vector<std::unique_ptr<PresetFolder>> old = std::move(children);
    children.clear();
    for (const std::string& value : values) {
        const std::string childName = value.empty() ? std::string(placeholderName(traits.type)) : value;
        const auto reused = std::find_if(old.begin(), old.end(), [&](const std::unique_ptr<PresetFolder>& child) {
            return child && child->name == childName;
        });
        // Reusing the object keeps pointers to it and its own state valid. The emptied slot is
        // erased so that later searches do not meet it.
        if (reused != old.end()) {
            children.push_back(std::move(*reused));
            old.erase(reused);
            continue;
        }
        // The value itself is bound, not the shown name, so the placeholder searches for an empty
        // author or bank. It also gets the label for clearing instead of the one for changing.
        auto made = std::make_unique<PresetMetaDataFolder>(value, traits.condition, std::vector<std::string>{value},
                                                           value.empty() ? traits.clearLabel : traits.valueLabel,
                                                           traits.type);
        PresetFolder* child = made.get();
        children.push_back(std::move(made));
        // The raw pointer stays valid after the move because only the ownership went into the
        // vector. Reused folders skip this step, as they already have this parent.
        child->setParent(this);
    }
    // `old` deletes the folders of values that are gone.
}
