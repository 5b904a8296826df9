#pragma once
// The two persistent search lists of the preset browser, each mirroring one
// table of the preset database's main schema: the search history (newest
// first, at most maxEntries) and the saved searches (by name, with the
// predefined searches of the tag vocabulary installed once).
//
// Design note:
// - Tables main.searchHistory and main.savedSearches have the same columns
//   (ID, created, name, searchString, searchPath, tagsIncluded, tagsExcluded,
//   allInGroup, userInput); id lists are decimal ids joined by ",", NULL for
//   an empty list; an empty text is NULL except userInput ('').
//   main.installedSearches records the id of every predefined search once
//   installed, so a deleted one never comes back.
// - Memory follows the table: every change runs its statements in one write
//   scope and touches `items` only after they succeeded (a failed commit
//   puts the items back). Then the database's delegates hear of it
//   (handleSearchListChanged, or handleSearchItemChanged for an update),
//   synchronously; a delegate may rebuild the folders that show the items,
//   so callers keep their own reference to an item.
// - IDs are kept as read, negative or huge ones included; nextFreeId looks
//   at the sorted IDs and never allocates by the largest one.
// - Failures: prepare and bind errors of insert and update throw the
//   AM_Sqlite exception (the list unchanged); other statement failures are
//   logged ("sqlite error:%s", "error:%s") and leave the items as they were.
// - Threads: made by the thread that starts the database before its scan
//   thread runs, then used on the host's main thread only, on the main
//   connection. No lock.

#include "presets/AM_SearchLanguage.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace AM_Sqlite {
class Database;
}

namespace AM_Presets {

class Database;

class SearchList {
public:
    virtual ~SearchList();
    SearchList(const SearchList&) = delete;
    SearchList& operator=(const SearchList&) = delete;

    /// [main] Makes an item of `line` with the caller's tag selection (ID
    /// nextFreeId, created now, `name` when given) and inserts it; the item,
    /// or none when its row could not be written.
    SearchItemRef addSearch(std::string_view line, const std::vector<std::int64_t>& tagIds,
                            const std::vector<std::int64_t>& groupIds,
                            const std::optional<std::string>& name = std::nullopt);
    /// [main] Writes a complete item's row, then appends it, trims, drops the
    /// other empty entries (history), sorts, tells the delegates and bumps
    /// the change counter. False when the row was not written (unchanged).
    bool insert(const SearchItemRef& item);
    /// [main] Rewrites the row of an item of the list; sorts, bumps the
    /// change counter and tells the delegates (item changed) either way.
    /// True when the row was written.
    bool update(const SearchItemRef& item);
    /// [main] Parses `line` into the item's search and rewrites its row; the
    /// item changes only when its row did. Answers as update.
    bool changeSearch(const SearchItemRef& item, std::string_view line, const std::vector<std::int64_t>& tagIds,
                      const std::vector<std::int64_t>& groupIds);

    /// [any] "Search History" or "Saved Searches".
    virtual const std::string& getDisplayName() const = 0;
    /// [any] The actions of the list's folder: "Clear" for the history.
    virtual const std::vector<std::string>& getActionNames() const = 0;
    /// [main] "Clear" (byte for byte) empties the table and the list and
    /// tells the delegates; false for any other name, and false with the
    /// items kept (logged) when the table could not be emptied.
    bool performAction(const std::string& actionName);
    /// [main] History: removes the other non-empty items with the same
    /// search as the item with `id`; true when something went.
    virtual bool removeDuplicatesOf(std::int64_t id) = 0;
    /// [main] History: newest first; saved searches: by name in byte order.
    virtual void sort() = 0;
    /// [any] "main.searchHistory" or "main.savedSearches".
    virtual const std::string& getTableName() const = 0;
    /// [any] The order of load: "created DESC" or "name COLLATE NOCASE".
    virtual const std::string& getOrderClause() const = 0;
    /// [main] History: removes the oldest item older than now while above maxEntries (one per call).
    virtual void trim() = 0;
    /// [main] History: removes every empty item but the one with `id`.
    virtual void removeEmptyExcept(std::int64_t id) = 0;

    /// [main] Replaces the items by the table's rows in its order, then drops
    /// older duplicates of the newest item (history); one list-changed
    /// notification. A failed prepare keeps the items; a bad row ends the
    /// load with the items read before it, without notification (logged).
    void load();
    /// [main] Creates the list's table; a failure is logged.
    void createTable();
    /// [main] Deletes the row and the item with `id` (no notification, no
    /// change counter: callers do both); nothing for an unknown id; a failed
    /// delete keeps the item (logged).
    void remove(std::int64_t id);
    /// [main] The smallest non-negative ID no item uses.
    std::int64_t nextFreeId() const;

    /// [main] The item with `id`, or none.
    SearchItemRef find(std::int64_t id) const;

    /// [main] handleSearchListChanged on every delegate, in registration
    /// order; the search folders call it after their own changes.
    void notifyListChanged();
    /// [main] handleSearchItemChanged on every delegate.
    void notifyItemChanged();

    std::vector<SearchItemRef> items; // in the order the folders show
    Database* const database;         // not owned; the list lives inside it

protected:
    explicit SearchList(Database& owner);
    const AM_Sqlite::Database& connection() const;
    /// [main] Runs `body` in one write scope; on any exception the items are
    /// put back as they were and the exception leaves.
    void inWriteScope(const char* name, const std::function<void()>& body);
    /// [main] Removes each id, the last one first.
    void removeAll(const std::vector<std::int64_t>& ids);
};

class SearchHistory final : public SearchList {
public:
    /// [main] Loads main.searchHistory, or creates it. The database passes 10.
    SearchHistory(Database& owner, std::int32_t maxEntries);

    const std::string& getDisplayName() const override;
    const std::vector<std::string>& getActionNames() const override;
    bool removeDuplicatesOf(std::int64_t id) override;
    void sort() override;
    const std::string& getTableName() const override;
    const std::string& getOrderClause() const override;
    void trim() override;
    void removeEmptyExcept(std::int64_t id) override;

    const std::int32_t maxEntries;
};

class SavedSearches final : public SearchList {
public:
    /// [main] Installs the predefined searches not installed yet, then loads
    /// main.savedSearches; or creates the table and installs them. Creating
    /// main.installedSearches may throw its AM_Sqlite exception.
    explicit SavedSearches(Database& owner);

    const std::string& getDisplayName() const override;
    const std::vector<std::string>& getActionNames() const override;
    bool removeDuplicatesOf(std::int64_t) override { return false; }
    void sort() override;
    const std::string& getTableName() const override;
    const std::string& getOrderClause() const override;
    void trim() override {}
    void removeEmptyExcept(std::int64_t) override {}

    /// [main] Adds every search of tagsDB.predefinedSearches whose id is not
    /// in main.installedSearches, and records its id (also when its insert
    /// failed). Nothing without the table or when it cannot be read.
    void installPredefinedSearches(const AM_Sqlite::Database& on);
};

} // namespace AM_Presets

namespace AM_SearchListsTesting {

/// [tests] Replaces the clock of `created` and of the history's trim
/// (seconds since the epoch); null restores the system clock.
void setClock(std::int64_t (*now)());

} // namespace AM_SearchListsTesting
