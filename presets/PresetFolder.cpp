// The preset folder base: node data, tree walks and look-ups, and the base
// answers of the operations the folder kinds override.

#include "presets/PresetFolder.h"

#include "presets/PresetFileFolder.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <strings.h>

namespace fs = boost::filesystem;

namespace PresetFolderTexts {
// The header declares these extern, and it has to be included here: a const object at namespace
// scope is otherwise private to its own file. The order of static initialisation across files is
// not fixed, so another file's static initialisers must not read these strings.
const std::string newAuthor = "New Author...";
const std::string tagsFolderIcon = "BrowserIcon-TagsFolder";
const std::string saveSearch = "Save Search";
const std::string deleteEntry = "Delete";
const std::string newBank = "New Bank...";
} // namespace PresetFolderTexts

PresetFolder::PresetFolder(std::string folderName) : name(std::move(folderName)) {}

PresetFolder::~PresetFolder()
{
    path.clear();
    // Resetting one by one fixes the order of destruction. Slots already passed hold null while
    // later children are destroyed, so a child's destructor must not walk its parent's list.
    for (auto& child : children)
        child.reset();
}

DropAction PresetFolder::getDropActions(const AM_Clipboard::DropContext&)
{
    return DropAction{0, "Not Allowed", {}, 0};
}

bool PresetFolder::drop(const AM_Clipboard::DropContext&)
{
    return false;
}

std::int32_t PresetFolder::getClipboardOperations(std::int32_t)
{
    return 52;
}

std::string PresetFolder::getPresetActionLabel()
{
    return {};
}

void PresetFolder::performPresetAction(const std::vector<const PresetListItem*>&) {}

void PresetFolder::notifySubtree()
{
    notify();
    // This folder's notify has returned before the loop starts, so it may still rebuild its own
    // children. A descendant's notify must not add or remove entries in a list that is being
    // walked here.
    for (const auto& child : children)
        child->notifySubtree();
}

void PresetFolder::notify() {}

void PresetFolder::setExpanded(bool on)
{
    // Only this folder's flag changes. Descendants keep theirs, so closing and reopening a folder
    // brings back the same open branches.
    expanded = on;
}

bool PresetFolder::isVisible()
{
    // The walk starts at the parent, so the folder's own flag plays no part, and it stops at the
    // root, whose flag is ignored. A folder directly below the root, or one without a parent, is
    // therefore visible.
    for (PresetFolder* ancestor = parent; ancestor && !ancestor->isRoot(); ancestor = ancestor->parent) {
        if (!ancestor->expanded)
            return false;
    }
    return true;
}

const std::string& PresetFolder::getName()
{
    return name;
}

bool PresetFolder::isRoot()
{
    return false;
}

std::string PresetFolder::getDisplayName()
{
    return name;
}

const char* PresetFolder::getIconName()
{
    return nullptr;
}

bool PresetFolder::canRename()
{
    return false;
}

bool PresetFolder::canMove()
{
    return false;
}

bool PresetFolder::canRemove()
{
    return false;
}

bool PresetFolder::canCopy()
{
    return false;
}

bool PresetFolder::canCreateChild()
{
    return false;
}

std::string PresetFolder::getRemoveActionName()
{
    return "Move to Trash";
}

const std::string& PresetFolder::getPath()
{
    return path;
}

std::vector<PresetFolder*> PresetFolder::getChildren()
{
    std::vector<PresetFolder*> list;
    list.reserve(children.size());
    // The list is a snapshot without ownership: it stays whole if children change later, but the
    // pointer to a removed child dangles.
    for (const auto& child : children)
        list.push_back(child.get());
    return list;
}

void PresetFolder::setParent(PresetFolder* folder)
{
    parent = folder;
    // While no root is reachable nothing is recomputed, so a subtree can be assembled detached.
    // Attaching its top folder to the tree later refreshes all of it in one go, because refresh
    // recurses.
    for (PresetFolder* node = this; node; node = node->parent) {
        if (node->isRoot()) {
            refresh();
            return;
        }
    }
}

namespace {

// The position of `child` among `parent`'s children; npos when not found.
std::size_t indexOfChild(const PresetFolder& parent, const PresetFolder* child)
{
    const auto& siblings = parent.children;
    // Children are matched by address, so siblings with equal names are told apart.
    const auto found = std::find_if(siblings.begin(), siblings.end(),
                                    [child](const std::unique_ptr<PresetFolder>& entry) { return entry.get() == child; });
    return found == siblings.end() ? std::string::npos : static_cast<std::size_t>(found - siblings.begin());
}

} // namespace

PresetFolder* PresetFolder::nextInTree(bool intoCollapsed)
{
    if (!children.empty() && (expanded || intoCollapsed))
        return children.front().get();
    // Without a child to enter, climb until some ancestor-or-self has a next sibling. With A
    // holding A1 and A2, followed by B, the step from A2 finds nothing after it, climbs to A and
    // answers B.
    for (PresetFolder* current = this; current->parent; current = current->parent) {
        const PresetFolder& above = *current->parent;
        const std::size_t index = indexOfChild(above, current);
        // The npos test must come first: npos + 1 wraps to 0, which would pass the size test and
        // answer the first child.
        if (index != std::string::npos && index + 1 < above.children.size())
            return above.children[index + 1].get();
    }
    return nullptr;
}

PresetFolder* PresetFolder::previousInTree(bool intoCollapsed)
{
    if (!parent)
        return nullptr;
    const std::size_t index = indexOfChild(*parent, this);
    // The row above a first child is its parent, except that the root counts as no row and gives
    // null.
    if (index == 0 || index == std::string::npos)
        return parent->isRoot() ? nullptr : parent;
    PresetFolder* current = parent->children[index - 1].get();
    // The row above is the last open descendant of the previous sibling, not the sibling itself,
    // unless that one is empty or closed.
    while (!current->children.empty() && (intoCollapsed || current->expanded))
        current = current->children.back().get();
    return current;
}

PresetFolder* PresetFolder::firstChild()
{
    return children.front().get();
}

PresetFolder* PresetFolder::lastChild()
{
    return children.back().get();
}

PresetFolder* PresetFolder::ancestorAtLevel(std::int32_t targetLevel)
{
    PresetFolder* current = this;
    // Relies on levels that refresh has set. From level 3 with target 1 it climbs twice; a target
    // deeper than the own level answers this folder.
    while (current->level > targetLevel && current->parent)
        current = current->parent;
    return current;
}

PresetFolder* PresetFolder::visit(const std::function<bool(PresetFolder*)>& predicate)
{
    if (children.empty())
        return nullptr;
    for (const auto& child : children) {
        if (predicate(child.get()))
            return child.get();
    }
    // This is not a full breadth-first search, as each child's subtree is exhausted before the
    // next one. If A/A1/X and B/X both match, A/A1/X wins although it lies deeper.
    for (const auto& child : children) {
        if (PresetFolder* found = child->visit(predicate))
            return found;
    }
    return nullptr;
}

PresetFolder* PresetFolder::findByName(const char* folderName, bool fileFoldersOnly)
{
    return visit([folderName, fileFoldersOnly](PresetFolder* folder) {
        if (fileFoldersOnly && !dynamic_cast<PresetFileFolder*>(folder))
            return false;
        // Compares the name field itself, so an override of getName has no effect on this look-up.
        return std::strcmp(folder->name.c_str(), folderName) == 0;
    });
}

PresetFolder* PresetFolder::findByPath(const fs::path& treePath, bool fileFoldersOnly)
{
    return visit([&treePath, fileFoldersOnly](PresetFolder* folder) {
        if (fileFoldersOnly && !dynamic_cast<PresetFileFolder*>(folder))
            return false;
        // Compares the stored path, which is current only after a refresh. Folders of a tree that
        // never reached a root still have an empty one.
        return fs::path(folder->getPath()).compare(treePath) == 0;
    });
}

PresetFolder* PresetFolder::findByDirectory(const fs::path& directory)
{
    return visit([&directory](PresetFolder* folder) {
        const auto* fileFolder = dynamic_cast<PresetFileFolder*>(folder);
        return fileFolder && fileFolder->getDirectory().compare(directory) == 0;
    });
}

std::int32_t PresetFolder::countRows(bool includeCollapsed)
{
    std::int32_t rows = 0;
    for (const auto& child : children) {
        ++rows;
        // The child's own row counts in either case. A closed child with three closed children
        // adds 1, an open one adds 4. This folder's own flag is not consulted.
        if (includeCollapsed || child->expanded)
            rows += child->countRows(includeCollapsed);
    }
    return rows;
}

std::int32_t PresetFolder::getPresetCount()
{
    return 0;
}

std::vector<PresetListItem> PresetFolder::getPresetList()
{
    return {};
}

std::vector<std::string> PresetFolder::getPresetPaths()
{
    std::vector<std::string> paths;
    for (const PresetListItem& item : getPresetList())
        paths.push_back(makePresetItemPath(item));
    return paths;
}

bool PresetFolder::hasPresets()
{
    // Builds the complete list just to test it, so it costs as much as getPresetList and follows
    // any override of it.
    return !getPresetList().empty();
}

void PresetFolder::refresh()
{
    setPath(computePath());
    // The parent must be set and its level already correct, which is why the children are
    // refreshed only after this line.
    level = parent->level + 1;
    for (const auto& child : children)
        child->refresh();
}

void PresetFolder::onDatabaseReady() {}
void PresetFolder::onTagsChanged(std::int32_t) {}
void PresetFolder::onMetaDataChanged(AM_PresetMetaDataType) {}
void PresetFolder::onDisplayRootChanged() {}
void PresetFolder::onPresetListChanged() {}
void PresetFolder::onAuxiliaryChange() {}
void PresetFolder::onSearchListChanged() {}
void PresetFolder::onSearchItemChanged() {}

ModulePresetList* PresetFolder::getModulePresetList()
{
    // The question climbs one parent at a time until an override answers it.
    return parent ? parent->getModulePresetList() : nullptr;
}

bool PresetFolder::needsUpdate()
{
    for (const auto& child : children) {
        // Only the children are asked; this folder's own updatePending is not read. A true answer
        // therefore has to come from an override further down.
        if (child->needsUpdate())
            return true;
    }
    return false;
}

void PresetFolder::rename(const std::string&) {}

const std::vector<std::string>& PresetFolder::getMenuEntries()
{
    // Static because the caller receives a reference that must outlive the call.
    static const std::vector<std::string> none;
    return none;
}

void PresetFolder::performMenuAction(const std::string&, const std::vector<std::string>&) {}

bool PresetFolder::canBeDisplayRoot()
{
    return false;
}

const std::string& PresetFolder::getClipboardName()
{
    return getName();
}

std::optional<std::int32_t> PresetFolder::getTagID()
{
    return std::nullopt;
}

void PresetFolder::update()
{
    updatePending = false;
}

bool PresetFolder::canDrag(std::int32_t)
{
    return draggable;
}

std::optional<std::string> PresetFolder::getCreateEntryLabel()
{
    return std::nullopt;
}

std::vector<std::string> PresetFolder::getEntryNames()
{
    return {};
}

std::string PresetFolder::computePath()
{
    fs::path result;
    if (parent)
        result = parent->computePath();
    return appendPath(result, name.data(), name.size()).string();
}

const std::string& PresetFolder::getBaseName()
{
    return getName();
}

void PresetFolder::setPath(const std::string& text)
{
    // getPath hands out a reference to this very string, so the text may be the path itself; then
    // there is nothing to store.
    if (&text != &path)
        path = text;
}

PresetFolder* PresetFolder::appendChild(std::unique_ptr<PresetFolder> child)
{
    // Taken before the move leaves the parameter null. The pointer stays good when the vector
    // grows, since only the owning pointers move, not the folders.
    PresetFolder* added = child.get();
    children.push_back(std::move(child));
    added->setParent(this);
    return added;
}

bool PresetFolder::removeChild(PresetFolder* child)
{
    const std::size_t index = indexOfChild(*this, child);
    if (index == std::string::npos)
        return false;
    // Out of the list first, so that the list is whole while the child and
    // its subtree are destroyed.
    std::unique_ptr<PresetFolder> removed = std::move(children[index]);
    // The slot is null after the move; erasing it shifts the later children down by one, so
    // indices and iterators held from before no longer fit.
    children.erase(children.begin() + static_cast<std::ptrdiff_t>(index));
    removed.reset();
    return true;
}

void PresetFolder::sortChildrenByName()
{
    // Sorts this level only. Folders keep their addresses, so pointers to them stay valid;
    // children with identical names may end up in either order.
    std::sort(children.begin(), children.end(),
              [](const std::unique_ptr<PresetFolder>& first, const std::unique_ptr<PresetFolder>& second) {
                  return compareNamesForDisplay(first->getName(), second->getName()) < 0;
              });
}

int compareNamesForDisplay(const std::string& first, const std::string& second)
{
    // "alpha" sorts before "Bass" because case is folded. "Bass" and "bass" tie here, and the byte
    // comparison then puts "Bass" first, as B is 66 and b is 98.
    const int folded = ::strcasecmp(first.c_str(), second.c_str());
    return folded != 0 ? folded : first.compare(second);
}

void forEachFolder(PresetFolder* start, const std::function<void(PresetFolder*)>& call)
{
    if (!start)
        return;
    std::deque<PresetFolder*> pending{start};
    while (!pending.empty()) {
        // Taking from the back makes this a stack: for a start folder with children A and B the
        // order is start, B, everything below B, then A.
        PresetFolder* folder = pending.back();
        pending.pop_back();
        call(folder);
        for (const auto& child : folder->children)
            pending.push_back(child.get());
    }
}

fs::path& appendPath(fs::path& basePath, const char* characters, std::size_t length)
{
    // The length is passed explicitly, so the characters need no terminating zero. The caller's
    // path is changed in place, and the result refers to that same object.
    basePath /= fs::path(std::string(characters, length));
    return basePath;
}

bool hasPresetFileExtension(const fs::path& filePath)
{
    static const char* const kExtensions[] = {".z2o", ".aupreset", ".fxp", ".vstpreset", ".nksf", ".nksfx", ".tfx"};
    // Only the part from the last dot counts: "Lead.v2.fxp" gives ".fxp" and matches, "Lead.FXP"
    // does not. A name without a dot gives an empty string, which matches no entry.
    const std::string extension = filePath.extension().string();
    return std::any_of(std::begin(kExtensions), std::end(kExtensions),
                       [&extension](const char* known) { return extension == known; });
}
