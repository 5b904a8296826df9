#pragma once
// The preset database: one SQLite file per product that every plug-in
// instance opens, with a row per preset file, the tags and marks of each
// preset, a folder cache and the attached tags database (tagsDB).
//
// AM_Presets::Database is the thin facade the preset manager holds in shared
// ownership. Its Impl (presets/AM_PresetDatabaseImpl.h) is private to the
// preset library: only its own sources and the tests that need it include it
// and reach it through implOf; editor code uses the facade's own calls.

#include "presets/AM_PresetListEntry.h"

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace AM_Tags {
class Description;
}

namespace AM_Presets {

class SearchHistory;

/// The facade of one preset database file.
class Database {
public:
    class Impl;

    /// The kinds of scan.
    enum class ScanType : std::int32_t {
        full = 0,   // every preset file is read again; rows of vanished files go
        addNew = 1, // only files without a row are read and inserted
    };

    /// How the construction left the database (openStatus).
    enum class OpenStatus : std::int32_t {
        ready = 0,    // opened and configured
        busy = 1,     // another connection kept the file locked through the start-up
                      // budget (logged); the scan start tries again
        damaged = 2,  // not a sound database (logged); the scan start moves it aside
                      // to "<file>.corrupt" and builds a new one
        inMemory = 3, // the file cannot be used at all (logged): a private in-memory
                      // database stands in; the preset manager tells the user
    };

    /// [main] Opens and configures the database at `filePath` (":memory:" for
    /// an in-memory one). Never throws: a locked file is waited for with
    /// backoff up to the short start-up budget, and what could not be done is left
    /// in openStatus for the scan start (or the caller) to take up.
    explicit Database(const std::string& filePath);
    virtual ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    /// [main] What the constructor (or the last start since) left; see OpenStatus.
    OpenStatus openStatus() const noexcept;
    /// [main] Whether a refresh failed to update the database since the last
    /// call (the preset manager's timer asks, to tell the user once).
    bool takeUpdateFailed() noexcept;

    /// [main] The tag vocabulary the last start loaded (empty before one):
    /// the groups and tags the tag views show. Read-only for the editor.
    const AM_Tags::Description& tagDescription() const noexcept;

    // --- The scan as the editor shows it ------------------------------------
    /// [any] The in-memory state (ScanState), as the scan thread last set it.
    std::int32_t state() const noexcept;
    /// [any] How far the running or last scan came: 0 to 1 (files read of
    /// the files found).
    float scanProgress() const noexcept;
    /// [main] The stored scan column (ScanColumn): 1, 2 or 3, 0 for anything
    /// else; a broken globals table is logged and reads as 3.
    std::int64_t storedScanState() const;
    /// [main] The search history the last start made; null before one (or
    /// when it could not be made).
    std::shared_ptr<SearchHistory> searchHistory() const noexcept;

    /// A three-way comparison of two preset names (negative: first before second).
    using NameCompare = std::function<int(const std::string&, const std::string&)>;

    // --- List and scalar queries (AM_PresetDatabase_Queries.cpp) -------------
    // [main] The folders run these with SQL from the query builders. Values
    // of a condition (meta-data values, search texts) are passed in `texts`
    // and bound as parameters 1, 2, ...; they never go into the SQL text.
    // Errors of prepare and bind throw the AM_Sqlite exception; a step that
    // gives no row ends a list.

    /// [main] The rows of `sql` (columns presetID, name, path, format, tagID)
    /// as entries, sorted by name with `compare` when given (not stable).
    PresetList queryPresetList(const std::string& sql, const NameCompare& compare = {}) const;
    /// [main] The same with `texts` bound as text parameters 1, 2, ...
    PresetList queryMetaDataList(const std::string& sql, const std::vector<std::string>& texts,
                                 const NameCompare& compare = {}) const;
    /// [main] Column 0 of the first row, truncated to 32 bits; 0 for no row or NULL.
    std::int32_t queryInt(const std::string& sql) const;
    /// [main] queryInt with `texts` bound as text parameters 1, 2, ...
    std::int32_t queryMetaDataCount(const std::string& sql, const std::vector<std::string>& texts) const;
    /// [main] Column 0 of every row as text (NULL empty); an empty list when
    /// the text does not prepare (logged).
    std::vector<std::string> queryStringList(const std::string& sql) const;

    /// The comparison every folder passes: ASCII letters folded, as strcasecmp does.
    static int compareNamesIgnoringCase(const std::string& first, const std::string& second);

private:
    // The preset library's own sources reach the implementation through
    // implOf (presets/AM_PresetDatabaseImpl.h).
    friend Impl& implOf(Database& database) noexcept;
    friend const Impl& implOf(const Database& database) noexcept;

    std::unique_ptr<Impl> impl_;
};

/// One preset folder to scan and the database root it appears under.
struct SearchPath {
    std::string databaseRoot;
    boost::filesystem::path folder;
};

/// The in-memory states of a database (`Database::Impl::state`).
struct ScanState {
    enum : std::int32_t {
        none = 0,
        opening = 1,
        scanning = 2,
        reading = 3,
        scanningElsewhere = 4,
        rebuilding = 5,
        ready = 6,
    };
};

/// The values of main.globals.scan.
struct ScanColumn {
    enum : std::int32_t { done = 0, firstBuild = 1, scanning = 2, stopped = 3 };
    /// Whether the column shows a scan that did not complete (due here or elsewhere).
    static constexpr bool isDue(std::int64_t column) noexcept { return column >= firstBuild && column <= stopped; }
};

/// How this process's last scan ended.
enum class ScanResult : std::int32_t {
    none = 0,      // no scan ran yet
    completed = 1, // the write phase committed
    stopped = 2,   // a stop request ended it; nothing was written
    failed = 3,    // an error ended it; nothing was written
};

/// What insertPresetFile did.
struct PresetInsertion {
    std::int64_t presetID = -1;
    bool inserted = false;
};

/// One preset's meta data and tags, as the preset inspector shows them.
struct MetaData {
    std::int64_t reserved = 0;
    std::string author;
    std::string use;
    std::string desc;
    std::string bank;
    /// Tag-group id to the preset's tag ids of that group, ascending; marks are left out.
    std::map<std::int64_t, std::vector<std::int64_t>> tags;
};

/// What addTag did.
enum class AddTagResult : std::int32_t {
    added = 0,            // written, or the preset carried the tag already
    categoryLimit = 1,    // refused: ten category tags already ("Preset exceeded maximum number of category tags.")
    failed = 2,           // refused id (-1) or the write failed ("Tag could not be set.")
};

/// The most tags a preset carries in the sub-groups of "Categories".
inline constexpr std::int32_t kMaxCategoryTags = 10;

} // namespace AM_Presets
