#pragma once
// The tags database: a small SQLite file with the product's tag vocabulary
// (tag groups and tags with their ids, the favourite marks), the tables that
// relate tags to NKS types and modes, and the predefined searches. It is
// built from three product data files:
//   <name>.tags                       groups and tags, in meta-block syntax
//   <name>.nksmap                     NKS kind and version, one NKS row per line
//   <name>_PredefinedSearches.json    beside the mapping file
// and attached to the preset database as tagsDB.
//
// Design note:
// - Ids: group ids follow the order of the description's keys from 0; the
//   n-th tag of group g gets g * 10000 + n - 1. The first key must be
//   "Favourites" (group 0: junk mark 0, favourite marks 1 ..).
// - Build or keep (createDatabase): a usable tags database is kept when the
//   mapping file is missing, when the description is missing, or when it was
//   built from a description of the same modification time and size
//   (recorded in the table tagSource). Otherwise it is built anew.
// - Atomic replacement: a build writes a temporary file in the target
//   folder inside one transaction and renames it over the old file only
//   when it completed. A failed build leaves the old file as it was and no
//   partial file behind, so the next start tries again; two processes
//   building at once each rename a complete file.
// - Location: beside the description ("<description>db"); when that folder
//   is not writable, in the user's data folder under the same file name.
// - Every value from the files is bound; SQL texts are constants.
// - Thread: the thread that starts the preset database, before it attaches
//   the file; the build uses its own connection and takes no lock.

#include "presets/AM_Parser.h"
#include "presets/AM_Sqlite.h"

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace AM_Tags {

/// [any] The tags database path of a description file: its path with "db" appended.
boost::filesystem::path tagsDatabasePath(const boost::filesystem::path& description);

/// [any] The predefined searches file of a mapping file: in its folder, its
/// name without extension followed by "_PredefinedSearches.json".
boost::filesystem::path predefinedSearchesPath(const boost::filesystem::path& mapping);

/// [any] The product text of tagGlobals: the description's file name without
/// extension, less its last 8 characters (all of it when shorter than 8).
std::string productNameOfDescription(const boost::filesystem::path& description);

/// [main] Builds or keeps the tags database (see the design note) and returns
/// the path of the file to attach: `tagsDatabase`, or its namesake in the
/// user's data folder when the description's folder is not writable.
/// Throws std::runtime_error for a faulty description (the parse errors and
/// a truncated text or wrong first key), the AM_Sqlite exceptions of the
/// build, the file mapping's error, and the errors of an unreadable
/// predefined searches file; the old tags database then stays as it was.
boost::filesystem::path createDatabase(const boost::filesystem::path& tagsDatabase,
                                       const boost::filesystem::path& description,
                                       const boost::filesystem::path& mapping);

/// [any] Runs the table script and inserts the tagGlobals row (version 1,
/// the product, the build time, displaysGroups 1, NKSKind 1, NKSVersion 0).
/// Throws on failure (after logging "sqlite error createing tag database:").
void createTables(const AM_Sqlite::Database& connection, std::string_view product);

/// [any] Makes sure the "Favourites" group (id 0; mode 2 when made here)
/// exists and holds the marks 0 .. N-1 with N = count clamped to 2 .. 98.
void addFavouriteTags(const AM_Sqlite::Database& connection, std::int32_t count);

/// [any] "UPDATE tagGlobals SET NKSKind=..." and "... NKSVersion=...".
void setNksKind(std::int32_t kind, const AM_Sqlite::Database& connection);
void setNksVersion(std::int32_t version, const AM_Sqlite::Database& connection);

/// [any] One NKSTypes row from the values of a mapping line (category,
/// sub-category, type and optionally sub-type), written only when the
/// taxonomy of `kind` and `versionIndex` admits (type, sub-type). Returns
/// whether the row was written; SQLite failures throw.
bool insertNksType(std::int64_t mapType, std::span<const std::string> values, const AM_Sqlite::Database& connection,
                   std::int32_t kind, std::int32_t versionIndex);

/// [any] One NKSFeatureApplicationModes row (feature or application, mode),
/// written only when the mode is in the taxonomy's mode list.
bool insertNksFeatureMode(std::span<const std::string> values, const AM_Sqlite::Database& connection,
                          std::int32_t kind, std::int32_t versionIndex);

/// [any] Reads a tag description text into the tables of `connection` (made
/// by createTables). `source` names the file in error messages. Throws the
/// delegate's errors, and for a text whose first key is not "Favourites" or
/// that ends inside a key or a list.
void readDescription(const AM_Sqlite::Database& connection, std::string_view text, const std::string& source);

/// What readNksMapping did with the lines of a mapping file.
struct MappingReport {
    std::int32_t rowsWritten = 0;
    std::vector<std::string> refusedLines; // row lines not admitted, not valid or of no known form
};

/// [any] Reads an NKS mapping text into the NKS tables of `connection`: sets
/// NKSVersion to 1 first; kind lines, version lines and row lines follow.
/// Row lines before a kind line are read with the kind effect (tagGlobals'
/// default). Lines with an empty value are refused.
MappingReport readNksMapping(const AM_Sqlite::Database& connection, std::string_view text);

/// [any] Drops predefinedSearches and, when `file` exists, fills it anew from
/// the file's "predefinedSearches" member (an array, or an object's values).
/// An unreadable file or an entry without string "id", "name" and "search"
/// throws std::runtime_error naming the file.
void readPredefinedSearches(const AM_Sqlite::Database& connection, const boost::filesystem::path& file);

/// The meta-block delegate of the description reader: turns keys,
/// sub-categories and entries into tagGroups and tags rows.
class DatabaseCreationDelegate : public AM_Parser::Delegate {
public:
    explicit DatabaseCreationDelegate(const AM_Sqlite::Database& connection) : connection_(connection) {}

    void favourites(std::int32_t count) override;
    void beginKey(std::string_view key) override;
    void beginSubCategory(std::string_view key, std::string_view name, std::string_view alternativeNames) override;
    void addValue(std::string_view key, std::string_view subCategory, std::string_view value,
                  std::string_view alternativeNames, std::int32_t headerMode) override;
    bool endBlock() override { return true; }
    bool autoSubCategory() override { return false; }
    bool requiresHeader() override { return false; }
    void setDisplaysGroups(bool displaysGroups) override;
    std::optional<std::int32_t> favouritesCount() override { return favouritesCount_; }

    /// Whether any key was met (the reader refuses a text without keys).
    bool sawKey() const noexcept { return sawKey_; }

    /// When true, a group or tag that exists already is taken over instead of
    /// raising an error; the build leaves it false.
    bool tolerateDuplicates = false;

private:
    const AM_Sqlite::Database& connection_;
    std::int64_t currentCategory_ = 0;
    bool hasCategory_ = false;
    std::int64_t currentSubCategory_ = 0;
    bool inSubCategory_ = false;
    std::int64_t nextGroupId_ = 0;
    std::int64_t nextTagId_ = 0;
    std::optional<std::int32_t> favouritesCount_;
    bool displaysGroups_ = false;
    bool displaysGroupsSet_ = false;
    bool sawKey_ = false;
};

} // namespace AM_Tags

namespace AM_TagsTesting {

/// Decides whether a folder is writable; the default asks access(W_OK).
using WritableFolderProbe = bool (*)(const boost::filesystem::path& folder);

/// [tests] Replaces the probe (null restores the default): tests run as root,
/// where every folder is writable.
void setWritableFolderProbe(WritableFolderProbe probe);

} // namespace AM_TagsTesting
