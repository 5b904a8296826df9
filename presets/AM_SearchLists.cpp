// The search history and the saved searches over their tables.

#include "presets/AM_SearchLists.h"

#include "ObjectLibrary/AM_Logger.h"
#include "presets/AM_DatabaseUpdatesDelegate.h"
#include "presets/AM_PresetDatabaseImpl.h"
#include "presets/AM_SearchConditions.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <limits>
#include <stdexcept>

namespace AM_Presets {

namespace {

// Replaces the system clock while it is set; null means system time. It is atomic, so a change
// through `setClock` may come while another thread asks for the time.
std::atomic<std::int64_t (*)()> testClock{nullptr};

std::int64_t now()
{
    // The pointer is loaded once, so the test for null and the call use the same value even if
    // `setClock` runs in between.
    if (const auto clock = testClock.load())
        return clock();
    return static_cast<std::int64_t>(std::time(nullptr));
}

// Appended straight after the table name in `createTable`. SQLite makes an INTEGER PRIMARY KEY
// unique, so an insert with an ID already in the table fails. The text columns may be NULL because
// `bindOptionalText` stores empty fields that way.
constexpr char kColumns[] =
    "(ID INTEGER PRIMARY KEY NOT NULL,created INT NOT NULL,name TEXT,searchString TEXT,searchPath TEXT,"
    "tagsIncluded TEXT,tagsExcluded TEXT,allInGroup TEXT,userInput TEXT);";

// An id-list column: pieces between "," read as decimal 64-bit numbers
// (leading white space and a sign accepted, reading stops at the first other
// character). A piece without a digit, or out of range, throws.
std::vector<std::int64_t> parseIdList(const std::string& text)
{
    // Reverses `joinTagIds(..., ",")`: "12,-5" gives 12 and -5. Empty text is an empty list, but
    // an empty piece throws, so "1,,2" and "1," are both refused.
    std::vector<std::int64_t> ids;
    if (text.empty())
        return ids;
    std::size_t start = 0;
    while (true) {
        // Without a further comma `find` answers npos, the largest size, and `min` turns that into
        // the end of the text, so the last piece needs no separate case.
        const std::size_t end = std::min(text.find(',', start), text.size());
        std::size_t i = start;
        while (i < end && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
            ++i;
        bool negative = false;
        if (i < end && (text[i] == '+' || text[i] == '-'))
            negative = text[i++] == '-';
        if (i >= end || text[i] < '0' || text[i] > '9')
            throw std::runtime_error("id list '" + text + "' holds a piece without a number");
        // Accumulated as a negative number, so the most negative id fits.
        std::int64_t value = 0;
        constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
        for (; i < end && text[i] >= '0' && text[i] <= '9'; ++i) {
            const int digit = text[i] - '0';
            // Tests before multiplying, since signed overflow is undefined. With `value` at
            // -922337203685477580, a digit of 8 gives the same bound and passes, ending exactly at
            // the minimum; a digit of 9 gives the bound -922337203685477579, which `value` is
            // below, so it throws.
            if (value < (kMin + digit) / 10)
                throw std::runtime_error("id list '" + text + "' holds a number out of range");
            value = value * 10 - digit;
        }
        if (!negative) {
            // The minimum has no positive counterpart in 64 bits, so 9223372036854775808 is
            // accepted with a minus sign and refused without one.
            if (value == kMin)
                throw std::runtime_error("id list '" + text + "' holds a number out of range");
            value = -value;
        }
        ids.push_back(value);
        if (end >= text.size())
            break;
        start = end + 1;
    }
    return ids;
}

void bindOptionalText(AM_Sqlite::Statement& statement, int position, const std::string& text)
{
    // Empty text is stored as NULL, so an unset field and an empty one look the same in the table.
    if (text.empty())
        statement.bindNull(position);
    else
        statement.bindText(position, text);
}

// Parameters 1 to 9 of the insert and the update.
void bindItem(AM_Sqlite::Statement& statement, const SearchItem& item)
{
    // The positions are shared by three statements: the insert takes its plain "?" in this order,
    // and both updates name ?1 to ?9, with ?1 as the ID in the WHERE clause. A new column has to
    // be added to all of them and to the SELECT in `load`.
    statement.bindInt64(1, item.ID);
    statement.bindInt64(2, item.created);
    bindOptionalText(statement, 3, item.name);
    bindOptionalText(statement, 4, item.searchString);
    bindOptionalText(statement, 5, item.searchPath);
    bindOptionalText(statement, 6, joinTagIds(item.tagsIncluded, ","));
    bindOptionalText(statement, 7, joinTagIds(item.tagsExcluded, ","));
    bindOptionalText(statement, 8, joinTagIds(item.allInGroup, ","));
    // `userInput` is bound as text even when it is empty, unlike the optional columns above.
    statement.bindText(9, item.userInput);
}

} // namespace

// --- SearchList -------------------------------------------------------------------

SearchList::SearchList(Database& owner) : database(&owner) {}

SearchList::~SearchList() = default;

const AM_Sqlite::Database& SearchList::connection() const
{
    return implOf(*database).connection;
}

// Tells the delegates that entries came, went or were reloaded; `notifyItemChanged` reports a
// changed entry instead. The lambda captures the database pointer by value, so it does not reach
// through this list.
void SearchList::notifyListChanged()
{
    Database* const shared = database;
    implOf(*database).broadcast([shared](DatabaseUpdatesDelegate& delegate) { delegate.handleSearchListChanged(shared); });
}

void SearchList::notifyItemChanged()
{
    Database* const shared = database;
    implOf(*database).broadcast([shared](DatabaseUpdatesDelegate& delegate) { delegate.handleSearchItemChanged(shared); });
}

// Runs `body` as one unit over table and memory. If anything throws, the scope ends uncommitted,
// `items` gets its former entries back and the exception goes on to the caller. A plain return
// from `body` counts as success and is committed.
void SearchList::inWriteScope(const char* name, const std::function<void()>& body)
{
    // Copies the references, not the items: the restore brings back which entries the list holds
    // and their order, but does not undo changes made inside an item.
    const std::vector<SearchItemRef> before = items;
    try {
        AM_Sqlite::WriteScope scope(connection(), name);
        body();
        scope.commit();
    } catch (...) {
        items = before;
        throw;
    }
}

// Takes ids rather than items because `remove` erases from `items`; callers collect the ids first
// instead of removing while they loop over the list.
void SearchList::removeAll(const std::vector<std::int64_t>& ids)
{
    for (auto id = ids.rbegin(); id != ids.rend(); ++id)
        remove(*id);
}

// Linear search by ID; a null reference means that no entry has it.
SearchItemRef SearchList::find(std::int64_t id) const
{
    const auto found = std::find_if(items.begin(), items.end(), [id](const SearchItemRef& item) { return item->ID == id; });
    return found != items.end() ? *found : SearchItemRef{};
}

SearchItemRef SearchList::addSearch(std::string_view line, const std::vector<std::int64_t>& tagIds,
                                    const std::vector<std::int64_t>& groupIds, const std::optional<std::string>& name)
{
    auto item = std::make_shared<SearchItem>();
    // The ID is chosen from the entries in memory, so `items` has to reflect the table at this
    // point.
    item->ID = nextFreeId();
    item->created = now();
    parseSearchString(*item, line, tagIds, groupIds, implOf(*database).tags);
    if (name)
        item->name = *name;
    // On success the caller gets the same object the list holds, not a copy. Null means the insert
    // did not complete; exceptions from the write scope pass through.
    return insert(item) ? item : SearchItemRef{};
}

bool SearchList::insert(const SearchItemRef& item)
{
    bool written = false;
    inWriteScope("searchListInsert", [&] {
        AM_Sqlite::Statement statement(connection(), "INSERT INTO " + getTableName() +
                                                         "(ID, created, name, searchString, searchPath, tagsIncluded, "
                                                         "tagsExcluded, allInGroup, userInput) VALUES(?,?,?,?,?,?,?,?,?);");
        bindItem(statement, *item);
        // Leaves `written` false and `items` untouched, so `insert` answers false without sorting
        // or notifying.
        if (statement.step() != SQLITE_DONE)
            return;
        // Added before `trim` so that the new entry counts towards the limit. Both clean-up calls
        // stay inside the scope, so their deletions are committed together with the insert.
        items.push_back(item);
        trim();
        removeEmptyExcept(item->ID);
        written = true;
    });
    if (!written)
        return false;
    // Sorting and notifying wait until the scope has committed, so delegates see the final order
    // and never an entry that is then rolled back.
    sort();
    notifyListChanged();
    implOf(*database).incrementChangeCounter();
    return true;
}

// Writes the item's present fields to the row with its ID. The caller has already changed the
// shared object, so here memory is ahead of the table; `changeSearch` works the other way round.
bool SearchList::update(const SearchItemRef& item)
{
    bool written = false;
    {
        // The inner block ends the statement before sorting and before delegates run, so no open
        // statement is left while they react.
        AM_Sqlite::Statement statement(connection(), "UPDATE " + getTableName() +
                                                         " SET  created = ?2, name = ?3, searchString = ?4, searchPath "
                                                         "= ?5, tagsIncluded = ?6, tagsExcluded = ?7, allInGroup = ?8, "
                                                         "userInput = ?9 WHERE ID = ?1;");
        bindItem(statement, *item);
        written = statement.step() == SQLITE_DONE;
    }
    sort();
    implOf(*database).incrementChangeCounter();
    notifyItemChanged();
    return written;
}

bool SearchList::changeSearch(const SearchItemRef& item, std::string_view line, const std::vector<std::int64_t>& tagIds,
                              const std::vector<std::int64_t>& groupIds)
{
    // The new search is written from a copy; the item takes it only once its
    // row holds it, so memory and table never disagree.
    SearchItem changed = *item;
    // Replaces the search fields and `userInput` of the copy. ID, created and name come from the
    // original, so the row is found again and keeps its age and name.
    parseSearchString(changed, line, tagIds, groupIds, implOf(*database).tags);
    bool written = false;
    {
        AM_Sqlite::Statement statement(connection(), "UPDATE " + getTableName() +
                                                         " SET  created = ?2, name = ?3, searchString = ?4, searchPath "
                                                         "= ?5, tagsIncluded = ?6, tagsExcluded = ?7, allInGroup = ?8, "
                                                         "userInput = ?9 WHERE ID = ?1;");
        bindItem(statement, changed);
        written = statement.step() == SQLITE_DONE;
    }
    // Assigns into the existing object instead of replacing the reference, so everyone who shares
    // the item sees the new search.
    if (written)
        *item = std::move(changed);
    sort();
    implOf(*database).incrementChangeCounter();
    notifyItemChanged();
    return written;
}

bool SearchList::performAction(const std::string& actionName)
{
    if (actionName != SearchListClearAction)
        return false;
    try {
        // The rows go first. If the delete throws, `items` is left as it was and the action
        // reports false.
        connection().exec("DELETE FROM " + getTableName() + ";");
    } catch (const std::exception& exception) {
        logMessage("sqlite error:%s", exception.what());
        return false;
    }
    items.clear();
    notifyListChanged();
    return true;
}

void SearchList::load()
{
    // Optional so that a failure to prepare can be told apart from a failure while reading, and so
    // that the statement can be ended early below. If preparing fails, the former `items` stay.
    std::optional<AM_Sqlite::Statement> statement;
    try {
        statement.emplace(connection(), "SELECT ID, created, name, searchString, searchPath, tagsIncluded, "
                                        "tagsExcluded, allInGroup, userInput FROM " +
                                            getTableName() + " ORDER BY " + getOrderClause() + ";");
    } catch (const std::exception& exception) {
        logMessage("sqlite error:%s", exception.what());
        return;
    }
    items.clear();
    SearchItemRef newest;
    // A bad id list throws from `parseIdList` and ends the reading like a database error: it is
    // logged, entries read so far stay, and no notification is sent.
    try {
        int result = SQLITE_ROW;
        while ((result = statement->step()) == SQLITE_ROW) {
            auto item = std::make_shared<SearchItem>();
            item->ID = statement->columnInt64(0);
            item->created = statement->columnInt64(1);
            item->name = statement->columnText(2);
            item->searchString = statement->columnText(3);
            item->searchPath = statement->columnText(4);
            item->tagsIncluded = parseIdList(statement->columnText(5));
            item->tagsExcluded = parseIdList(statement->columnText(6));
            item->allInGroup = parseIdList(statement->columnText(7));
            item->userInput = statement->columnText(8);
            // The strict comparison keeps the first row read among equal times.
            if (!newest || item->created > newest->created)
                newest = item;
            items.push_back(std::move(item));
        }
        if (result != SQLITE_DONE)
            AM_Sqlite::exceptions::throwSqliteError(result);
    } catch (const std::exception& exception) {
        logMessage("sqlite error:%s", exception.what());
        return;
    }
    // Ends the SELECT before `removeDuplicatesOf` may delete from the same table.
    statement.reset();
    // A true answer means that duplicates were removed and the delegates already told, so
    // returning here avoids a second notification. An override has to keep to that.
    if (newest && removeDuplicatesOf(newest->ID))
        return;
    notifyListChanged();
}

void SearchList::createTable()
{
    // A failure is logged and not passed on, so the list's constructor can go on with an empty
    // list.
    try {
        // Another instance starting on the same new file may have made it
        // since the caller looked.
        connection().exec("CREATE TABLE IF NOT EXISTS " + getTableName() + kColumns);
    } catch (const std::exception& exception) {
        logMessage("sqlite error:%s", exception.what());
    }
}

// Deletes the row first and the entry after it, so a failed delete leaves both in place. The
// failure is logged here and does not reach the caller, so it does not by itself undo a
// surrounding write scope. Unknown ids are ignored, and notifying is left to the caller.
void SearchList::remove(std::int64_t id)
{
    const auto found = std::find_if(items.begin(), items.end(), [id](const SearchItemRef& item) { return item->ID == id; });
    if (found == items.end())
        return;
    try {
        AM_Sqlite::Statement statement(connection(), "DELETE FROM " + getTableName() + " WHERE ID=?;");
        statement.bindInt64(1, id);
        statement.stepDone();
    } catch (const std::exception& exception) {
        logMessage("error:%s", exception.what());
        return;
    }
    items.erase(found);
}

// Finds the smallest unused ID from 0 up. With -4, 0, 1 and 3 in use, -4 is passed over, 0 and 1
// move the candidate to 2, and 3 ends the loop, so the answer is 2. The IDs of removed entries are
// therefore given out again.
std::int64_t SearchList::nextFreeId() const
{
    std::vector<std::int64_t> ids;
    ids.reserve(items.size());
    for (const SearchItemRef& item : items)
        ids.push_back(item->ID);
    // The single pass below needs ascending order, since it stops at the first gap.
    std::sort(ids.begin(), ids.end());
    std::int64_t candidate = 0;
    for (const std::int64_t id : ids) {
        if (id == candidate)
            ++candidate;
        else if (id > candidate)
            break;
    }
    return candidate;
}

// --- SearchHistory ------------------------------------------------------------------

SearchHistory::SearchHistory(Database& owner, std::int32_t entries) : SearchList(owner), maxEntries(entries)
{
    // Loading and creating are done here and not in the base constructor, because they call
    // `getTableName` and `getOrderClause`, which resolve to this class only once the base is
    // built.
    if (AM_Sqlite::tableExists(connection(), "main.searchHistory", "table"))
        load();
    else
        createTable();
}

const std::string& SearchHistory::getDisplayName() const
{
    static const std::string text = "Search History";
    return text;
}

const std::vector<std::string>& SearchHistory::getActionNames() const
{
    static const std::vector<std::string> names{SearchListClearAction};
    return names;
}

const std::string& SearchHistory::getTableName() const
{
    static const std::string text = "main.searchHistory";
    return text;
}

const std::string& SearchHistory::getOrderClause() const
{
    // Has to match `sort`, which keeps the same newest-first order in memory after later changes.
    static const std::string text = "created DESC";
    return text;
}

// Keeps the entry with this ID and removes the others with the same search. `load` passes the
// newest one, so of three equal searches the latest stays. True means that something was to be
// removed and the delegates were told.
bool SearchHistory::removeDuplicatesOf(std::int64_t id)
{
    const SearchItemRef item = find(id);
    if (!item)
        return false;
    std::vector<std::int64_t> duplicates;
    for (const SearchItemRef& other : items) {
        // Empty entries are not treated as duplicates here; `removeEmptyExcept` clears them at the
        // next insert.
        if (other != item && !other->isEmpty() && other->sameSearch(*item))
            duplicates.push_back(other->ID);
    }
    if (duplicates.empty())
        return false;
    try {
        inWriteScope("searchListDuplicates", [&] { removeAll(duplicates); });
    } catch (const std::exception& exception) {
        logMessage("error:%s", exception.what());
        return false;
    }
    implOf(*database).incrementChangeCounter();
    notifyListChanged();
    return true;
}

void SearchHistory::sort()
{
    std::sort(items.begin(), items.end(),
              [](const SearchItemRef& first, const SearchItemRef& second) { return first->created > second->created; });
}

void SearchHistory::trim()
{
    // A negative limit counts as 0; cast directly, it would become a huge size and switch trimming
    // off.
    if (items.size() <= static_cast<std::size_t>(std::max(maxEntries, 0)))
        return;
    // An entry from the current second or later is not a candidate, which protects one just added.
    // With a limit of 3, the time 30 and entries from 10, 20, 20 and 30, the one from 10 goes. At
    // most one is removed per call, and if none is older than now the list stays over its limit.
    const std::int64_t time = now();
    SearchItemRef oldest;
    for (const SearchItemRef& item : items) {
        if (item->created < time && (!oldest || item->created < oldest->created))
            oldest = item;
    }
    if (oldest)
        remove(oldest->ID);
}

// Clears out empty searches but spares the entry just inserted, so a new empty search stays until
// the next insert.
void SearchHistory::removeEmptyExcept(std::int64_t id)
{
    std::vector<std::int64_t> empty;
    for (const SearchItemRef& item : items) {
        if (item->ID != id && item->isEmpty())
            empty.push_back(item->ID);
    }
    removeAll(empty);
}

// --- SavedSearches ------------------------------------------------------------------

SavedSearches::SavedSearches(Database& owner) : SearchList(owner)
{
    if (AM_Sqlite::tableExists(connection(), "main.savedSearches", "table")) {
        installPredefinedSearches(connection());
        load();
    } else {
        // The table has to exist first, because installing goes through `addSearch` and inserts
        // into it.
        createTable();
        installPredefinedSearches(connection());
    }
}

const std::string& SavedSearches::getDisplayName() const
{
    static const std::string text = "Saved Searches";
    return text;
}

const std::vector<std::string>& SavedSearches::getActionNames() const
{
    static const std::vector<std::string> names;
    return names;
}

const std::string& SavedSearches::getTableName() const
{
    static const std::string text = "main.savedSearches";
    return text;
}

const std::string& SavedSearches::getOrderClause() const
{
    static const std::string text = "name COLLATE NOCASE";
    return text;
}

void SavedSearches::sort()
{
    std::sort(items.begin(), items.end(),
              [](const SearchItemRef& first, const SearchItemRef& second) { return first->name < second->name; });
}

void SavedSearches::installPredefinedSearches(const AM_Sqlite::Database& on)
{
    // Without a table of predefined searches there is nothing to install, and the record table is
    // not created either.
    if (!AM_Sqlite::tableExists(on, "tagsDB.predefinedSearches", "table"))
        return;
    // Another instance starting on the same new file may make it between
    // the look and the creation.
    if (!AM_Sqlite::tableExists(on, "main.installedSearches", "table"))
        on.exec("CREATE TABLE IF NOT EXISTS main.installedSearches(id TEXT NOT NULL);");
    // The rows are copied out first, so the query has ended before the inserts begin.
    struct Predefined {
        std::string id;
        std::string name;
        std::string search;
    };
    std::vector<Predefined> pending;
    try {
        // An id recorded earlier is left out, so a predefined search the user has since deleted
        // does not come back at the next start.
        AM_Sqlite::Statement query(on, "SELECT id, name, search FROM tagsDB.predefinedSearches WHERE id NOT IN "
                                       "(SELECT id FROM main.installedSearches);");
        while (query.step() == SQLITE_ROW)
            pending.push_back({query.columnText(0), query.columnText(1), query.columnText(2)});
    } catch (const std::exception&) {
        return; // nothing is installed from a table that cannot be read
    }
    for (const Predefined& search : pending) {
        // The search and the record of its id go together or not at all.
        const std::vector<SearchItemRef> before = items;
        try {
            // Encloses the write scope that `insert` opens inside `addSearch`, so this code relies
            // on scopes that can nest. The try block sits inside the loop, so one failing search
            // does not stop the others.
            AM_Sqlite::WriteScope scope(on, "predefinedSearch");
            addSearch(search.search, {}, {}, search.name);
            AM_Sqlite::Statement record(on, "INSERT INTO main.installedSearches(id) VALUES(?);");
            record.bindText(1, search.id);
            record.stepDone();
            scope.commit();
        } catch (const std::exception& exception) {
            logMessage("error:%s", exception.what());
            // If `addSearch` itself threw, `inWriteScope` has already restored the list and the
            // sizes agree. They differ when the search went in and a later step failed; delegates
            // have then heard of the new entry and need a second notification.
            if (items.size() != before.size()) {
                items = before; // its row went with the rolled-back scope
                notifyListChanged();
            }
        }
    }
}

} // namespace AM_Presets

namespace AM_SearchListsTesting {

// Gives tests control over the creation times and over what `trim` regards as now. Passing null
// returns to the system clock.
void setClock(std::int64_t (*clock)())
{
    AM_Presets::testClock.store(clock);
}

} // namespace AM_SearchListsTesting
