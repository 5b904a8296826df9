// The preset browser's search: new history items for typed words and picked
// tags, refinements of the browser's own item, adoption of the item of a
// selected search folder, and the end of a search when another folder is
// selected.

#include "AM_View/Controls/Presets/AM_View_PresetBrowser.h"

#include "AM_View/Controls/Text/AM_View_TextInput.h"
#include "AM_View/GuiObject/AM_ViewManBase.h"
#include "ObjectLibrary/AM_Logger.h"
#include "presets/AM_PresetDatabase.h"
#include "presets/AM_SearchLanguage.h"
#include "presets/AM_SearchLists.h"
#include "presets/AM_TagModel.h"
#include "presets/ModulePresetList.h"
#include "presets/PresetFileFolder.h"
#include "presets/PresetSearchFolder.h"

#include <ctime>
#include <exception>

namespace {

// An empty list that callers can bind by const reference where no tags or groups apply. It is
// static, so the reference stays valid after the call.
const std::vector<int64_t>& noIds()
{
    static const std::vector<int64_t> none;
    return none;
}

/// Keeps searchBusy raised while a search starts, whatever leaves the scope.
class BusyScope {
public:
    // A counter instead of a flag, so that a start nested inside another keeps searchBusy above 0
    // until the outer one has finished.
    explicit BusyScope(int32_t& counter) : count(counter) { ++count; }
    ~BusyScope() { --count; }
    // A copy would lower the counter a second time for a single raise.
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    int32_t& count;
};

// Null without a database, and otherwise whatever the database hands out, so each caller tests the
// result before using it.
std::shared_ptr<AM_Presets::SearchHistory> historyOf(ModulePresetList& list)
{
    return list.database ? list.database->searchHistory() : nullptr;
}

// The root is compared by its own path and returned directly; findByPath gets the other paths. The
// result can be null, for example when a remembered folder is gone.
PresetFolder* folderAt(ModulePresetList& list, const std::string& path)
{
    if (path == list.rootFolder->getPath()) {
        return list.rootFolder.get();
    }
    return list.rootFolder->findByPath(path, false);
}

// Spaces, tabs and line ends count as blank, and so does an empty string, because the search for
// another character finds none in either.
bool isBlank(const std::string& text)
{
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

} // namespace

std::optional<std::string> AM_View_PresetBrowser::searchScope()
{
    ModulePresetList* list = presetList();
    if (!list || list->displayRootPath == "/") {
        return std::nullopt;
    }
    return list->displayRootPath + "*";
}

// Builds a new item, puts it into the history, makes it current and selects its folder. Each
// failure returns before currentSearch is assigned, so the previous search stays current.
// searchAdopted is not touched here; callers that refine an adopted item clear it first.
void AM_View_PresetBrowser::startSearch(const std::string& text, const std::vector<int64_t>& tags,
                                        const std::vector<int64_t>& groups, const std::optional<std::string>& scope)
{
    const BusyScope busy(searchBusy);
    ModulePresetList* list = presetList();
    if (!list || !databaseUsable(*list)) {
        return;
    }
    // The origin is recorded only when no search is running, since during a refinement the
    // selected folder can be the search itself. Search folders are left out for the same reason:
    // emptying the search would otherwise lead back to a search.
    if (!currentSearch && !list->currentFolderPath.empty()) {
        PresetFolder* from = folderAt(*list, list->currentFolderPath);
        if (from && !dynamic_cast<PresetSearchItemFolder*>(from) && !dynamic_cast<PresetSearchFolder*>(from)) {
            searchOrigin = list->currentFolderPath;
        }
    }
    const std::shared_ptr<AM_Presets::SearchHistory> history = historyOf(*list);
    if (!history) {
        return;
    }
    auto item = std::make_shared<AM_Presets::SearchItem>();
    try {
        item->ID = history->nextFreeId();
        item->created = static_cast<int64_t>(std::time(nullptr));
        AM_Presets::parseSearchString(*item, text, tags, groups, list->database->tagDescription());
        item->searchPath = scope.value_or(std::string());
        if (!history->insert(item)) {
            return;
        }
    } catch (const std::exception& error) {
        logMessage("preset browser %s: the search '%s' could not be kept: %s", getName(), text.c_str(), error.what());
        return;
    }
    // Set before the folder is selected. When the selection is announced, handleFolderSelected
    // compares the folder's item with currentSearch, finds them equal and leaves the new search
    // alone; in the other order it would adopt the browser's own item.
    currentSearch = item;
    // Compares the item pointers, not the words, so an older search with the same text is not
    // picked by mistake.
    PresetFolder* found = list->rootFolder->visit([&item](PresetFolder* folder) {
        const auto* searchFolder = dynamic_cast<PresetSearchItemFolder*>(folder);
        return searchFolder && searchFolder->item == item;
    });
    list->setSelectedFolder(found, true);
}

// Drops the current search and empties the tag filter and the search field. It does this without a
// current search too, so it also clears leftover input. While startSearch runs it does nothing.
void AM_View_PresetBrowser::endSearch()
{
    if (searchBusy > 0) {
        return;
    }
    ModulePresetList* list = presetList();
    // Must come before the reset below, because the ID is read from the current item.
    if (currentSearch && list && databaseUsable(*list)) {
        if (const std::shared_ptr<AM_Presets::SearchHistory> history = historyOf(*list)) {
            history->removeDuplicatesOf(currentSearch->ID);
        }
    }
    currentSearch.reset();
    searchAdopted = false;
    if (tagFilter) {
        tagFilter->includedTags.clear();
        tagFilter->wholeSubGroups.clear();
        tagFilter->subGroupOpen = false;
        tagFilter->updateButtons();
        tagFilter->markContentNeedsLayout();
        tagFilter->invalidate();
    }
    if (searchField) {
        searchField->clearText();
    }
}

// endSearch leaves searchOrigin alone, so the path can still be looked up afterwards. The folder
// is tried in three steps: the origin, then the display root folder, then the local folder.
void AM_View_PresetBrowser::returnFromSearch()
{
    endSearch();
    ModulePresetList* list = presetList();
    if (!list) {
        return;
    }
    PresetFolder* back = searchOrigin.empty() ? nullptr : folderAt(*list, searchOrigin);
    if (!back || dynamic_cast<PresetSearchItemFolder*>(back)) {
        back = list->getDisplayRootFolder();
    }
    // The root folder itself is not selected. If the origin was the root's path, folderAt returns
    // the root and the local folder takes its place.
    if (!back || back == list->rootFolder.get()) {
        back = list->getLocalFolder();
    }
    if (back) {
        list->setSelectedFolder(back, false);
    }
}

void AM_View_PresetBrowser::showSearchText()
{
    ModulePresetList* list = presetList();
    if (!searchField || !currentSearch || !list) {
        return;
    }
    // Lets the text be encoded without a database; static because the reference below may be bound
    // to it.
    static const AM_Tags::Description noTags;
    const AM_Tags::Description& tags = list->database ? list->database->tagDescription() : noTags;
    // The last argument is true outside search mode, the same mode in which textEntered refines a
    // search with empty lists instead of the filter's.
    const std::string text = AM_Presets::encodeSearchString(*currentSearch, tags, !searchMode);
    searchField->setText(text.c_str());
}

// Copies the item's tags and groups into the filter and has it laid out and redrawn. The filter's
// open sub-group is left as it is.
void AM_View_PresetBrowser::showItemInTagFilter()
{
    if (!tagFilter || !currentSearch) {
        return;
    }
    tagFilter->includedTags = currentSearch->tagsIncluded;
    tagFilter->wholeSubGroups = currentSearch->allInGroup;
    tagFilter->updateButtons();
    tagFilter->markContentNeedsLayout();
    tagFilter->invalidate();
}

// Three outcomes: nothing left to search for returns to the folder, no search or an adopted one
// starts a new item, and the browser's own item is changed in place. With no words and the single
// tag 5, removing 5 ends the search; with the word "bass" it goes on as a search for words alone.
void AM_View_PresetBrowser::tagFilterChanged(const std::vector<int64_t>& tags, const std::vector<int64_t>& groups)
{
    // The last tag of a search without words taken away: back to the folder.
    if (currentSearch && tags.empty() && groups.empty() && isBlank(currentSearch->searchString)) {
        returnFromSearch();
        return;
    }
    if (!currentSearch) {
        startSearch(std::string(), tags, groups, searchScope());
        return;
    }
    if (searchAdopted) {
        // The adopted item stays as it is: a refinement is a new search.
        searchAdopted = false;
        // A copy, independent of currentSearch, which startSearch replaces.
        const std::string words = currentSearch->searchString;
        startSearch(words, tags, groups, searchScope());
        return;
    }
    // The item takes the new lists even if the database is not usable; in that case storing and
    // refreshing are skipped.
    currentSearch->tagsIncluded = tags;
    currentSearch->allInGroup = groups;
    ModulePresetList* list = presetList();
    if (list && databaseUsable(*list)) {
        if (const std::shared_ptr<AM_Presets::SearchHistory> history = historyOf(*list)) {
            try {
                history->update(currentSearch);
            } catch (const std::exception& error) {
                logMessage("preset browser %s: the search could not be updated: %s", getName(), error.what());
            }
        }
        list->refreshCurrentFolder(true);
    }
}

void AM_View_PresetBrowser::textInputFinished(AM_View_TextInput* input, const char* text, bool cancelled)
{
    // A null text becomes an empty string, since a std::string must not be built from null.
    textEntered(input, text ? std::string(text) : std::string(), cancelled);
}

void AM_View_PresetBrowser::textEntered(AM_View_TextInput* input, const std::string& text, bool cancelled)
{
    if (!input || input != searchField) {
        return;
    }
    // The filter's lists count for an existing search only in search mode; otherwise both
    // references below are bound to the empty list.
    const bool filterLists = tagFilter && searchMode;
    const std::vector<int64_t>& tags = filterLists ? tagFilter->includedTags : noIds();
    const std::vector<int64_t>& groups = filterLists ? tagFilter->wholeSubGroups : noIds();
    // An empty search (no words, no tags) is no search: the folder the search
    // started from comes back whole.
    const bool filterHasTags = tagFilter && (!tagFilter->includedTags.empty() || !tagFilter->wholeSubGroups.empty());
    // The last condition covers tags that are picked while no search is running. Outside search
    // mode with tag 5 in the filter and blank text, both lists here are empty but filterHasTags is
    // true, so the entry goes on and starts a search for tag 5 instead of being discarded.
    if (!cancelled && isBlank(text) && tags.empty() && groups.empty() && (currentSearch || !filterHasTags)) {
        if (currentSearch) {
            returnFromSearch();
        } else if (searchField) {
            searchField->clearText();
        }
        return;
    }
    if (currentSearch && searchAdopted) {
        searchAdopted = false;
        startSearch(text, tags, groups, searchScope());
    } else if (currentSearch) {
        if (ModulePresetList* list = presetList()) {
            if (databaseUsable(*list)) {
                if (const std::shared_ptr<AM_Presets::SearchHistory> history = historyOf(*list)) {
                    try {
                        history->changeSearch(currentSearch, text, tags, groups);
                    } catch (const std::exception& error) {
                        logMessage("preset browser %s: the search could not be changed: %s", getName(),
                                   error.what());
                    }
                }
            }
            // Runs even if the history could not take the change.
            list->refreshCurrentFolder(true);
        }
    } else if (tagFilter) {
        if (cancelled && (tagFilter->includedTags.empty() || tagFilter->wholeSubGroups.empty())) {
            return;
        }
        // Copies: the search announces itself to the filter while it starts.
        const std::vector<int64_t> filterTags = tagFilter->includedTags;
        const std::vector<int64_t> filterGroups = tagFilter->wholeSubGroups;
        startSearch(text, filterTags, filterGroups, searchScope());
    } else {
        if (cancelled) {
            return;
        }
        startSearch(text, noIds(), noIds(), searchScope());
    }
    // Both rewrite their control from the current item, so field and filter show the search as it
    // was parsed. They return at once if no search is current.
    showSearchText();
    showItemInTagFilter();
}

void AM_View_PresetBrowser::handleSearchListsChanged(const char* shortName)
{
    ModulePresetList* list = presetList();
    // The message names the list it concerns; those for other lists are ignored.
    if (!currentSearch || !list || !shortName || list->shortName != shortName || !databaseUsable(*list)) {
        return;
    }
    const std::shared_ptr<AM_Presets::SearchHistory> history = historyOf(*list);
    // The current item is no longer in the history, so the search has nothing left to stand on and
    // ends.
    if (!history || !history->find(currentSearch->ID)) {
        endSearch();
    }
}

// Ends the running search, remembers an ordinary folder as the origin, and adopts the item of a
// selected search folder. Because endSearch has already reset currentSearch, selecting the
// browser's own search again later adopts it, and the next refinement starts a new item.
void AM_View_PresetBrowser::handleFolderSelected(const char* shortName)
{
    endSearch();
    ModulePresetList* list = presetList();
    if (!list || !shortName || list->shortName != shortName || list->currentFolderPath.empty()) {
        return;
    }
    PresetFolder* selected = folderAt(*list, list->currentFolderPath);
    auto* folder = dynamic_cast<PresetSearchItemFolder*>(selected);
    if (selected && !folder && !dynamic_cast<PresetSearchFolder*>(selected)) {
        // Where a search that starts now returns to when it is emptied.
        searchOrigin = list->currentFolderPath;
    }
    // The item can equal currentSearch only while startSearch is selecting its own folder, when
    // endSearch was held back.
    if (!folder || !folder->item || folder->item == currentSearch) {
        return;
    }
    const AM_Presets::SearchItemRef item = folder->item;
    if (tagFilter && list->database && (!item->tagsIncluded.empty() || !item->allInGroup.empty())) {
        const AM_Tags::Description& tags = list->database->tagDescription();
        const AM_Tags::TagGroup* open = nullptr;
        // A whole group takes precedence over single tags, and only the first entry decides. With
        // groups {7} and tags {3}, group 7 is opened if it has a parent; a group without a parent
        // opens nothing.
        if (!item->allInGroup.empty()) {
            for (const AM_Tags::TagGroup& group : tags.groups) {
                if (group.id == item->allInGroup.front()) {
                    open = group.parent ? &group : nullptr;
                    break;
                }
            }
        } else {
            // Without whole groups, the first sub-group that contains the first tag is opened.
            for (const AM_Tags::TagGroup& group : tags.groups) {
                if (group.parent && group.containsId(item->tagsIncluded.front())) {
                    open = &group;
                    break;
                }
            }
        }
        if (open && viewMan) {
            viewMan->broadcast(0, AM_ControlMessage::OPEN_SUBGROUP, static_cast<int32_t>(open->id),
                               const_cast<char*>(list->shortName.c_str()));
        }
    }
    // From here the search belongs to the history entry, so the flag makes the next change of
    // words or tags start a new item instead of editing this one.
    currentSearch = item;
    searchAdopted = true;
    showItemInTagFilter();
    showSearchText();
}
