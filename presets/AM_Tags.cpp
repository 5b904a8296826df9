// Building the tags database from the tag description, the NKS mapping and
// the predefined searches files.

#include "presets/AM_Tags.h"

#include "AudioModulesFrame/AM_SharedTables.h"
#include "ObjectLibrary/AM_Logger.h"
#include "ObjectLibrary/AM_TextUtils.h"
#include "platform/AM_OutsideFile.h"
#include "platform/AM_SpecialFolders.h"
#include "presets/AM_FavouritesFile.h"
#include "presets/AM_NksTaxonomy.h"
#include "presets/AM_SearchLanguage.h"
#include "presets/AM_SplitText.h"
#include "presets/AM_TagRows.h"
#include "presets/AM_TagModel.h"
#include "presets/AM_TagRows.h"

#include <boost/filesystem/operations.hpp>
#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <stdexcept>

namespace fs = boost::filesystem;

namespace AM_Tags {

namespace {

// Builds the SQLite tags database from the tag description, the NKS mapping and the predefined
// searches, or keeps a file that already fits. createDatabase tries the wanted path first and the
// user's data folder second, looking for a usable file before it builds one. A build runs in one
// transaction on a temporary file: tables first, then the description through
// DatabaseCreationDelegate, then the mapping and the searches, and last the source stamp that
// later starts compare. The delegate carries the current group and the next free ids from call to
// call, so categories must arrive before their sub-categories and values.
constexpr std::string_view kCharacterGroup = TagDatabaseKeys[7];
// beginKey demands this group as the first key of a tag list, and addFavouriteTags creates it when
// no list was read.
constexpr std::string_view kFavouritesGroup = TagDatabaseKeys[8];
// Bounds for the number of marks in addFavouriteTags; mark 0 counts as one of them.
constexpr std::int32_t kMostFavourites = 98;
constexpr std::int32_t kFewestFavourites = 2;
// The tag list, its NKS mapping and the predefined searches are some ten kB.
constexpr std::uint64_t kMaxInputFileBytes = 16u << 20;

// Null means that folderWritable asks the system. It is atomic, so it can be exchanged while
// another thread reads it.
std::atomic<AM_TagsTesting::WritableFolderProbe> writableFolderProbe{nullptr};

// The drops come first so that the script also works on a file that already has these tables. Both
// id columns are primary keys, so SQLite rejects a second group or tag with a used id. The table
// predefinedSearches is left to readPredefinedSearches, which creates it only when there is a file
// to read.
constexpr char kTableScript[] =
    "DROP TABLE IF EXISTS tagGlobals;"
    "DROP TABLE IF EXISTS tags;"
    "DROP TABLE IF EXISTS tagGroups;"
    "DROP TABLE IF EXISTS NKSTypes;"
    "DROP TABLE IF EXISTS NKSFeatureApplicationModes;"
    "DROP TABLE IF EXISTS NKSCharacterModes;"
    "DROP TABLE IF EXISTS NKSCategoryModes;"
    "DROP TABLE IF EXISTS NKSPreDefinedModes;"
    "DROP TABLE IF EXISTS NKSPreDefinedTypes;"
    "CREATE TABLE NKSPreDefinedModes(mode TEXT NOT NULL);"
    "CREATE TABLE NKSPreDefinedTypes(type TEXT NOT NULL,subtype TEXT NOT NULL);"
    "CREATE TABLE NKSFeatureApplicationModes(feature TEXT NOT NULL,mode TEXT NOT NULL);"
    "CREATE TABLE NKSCharacterModes(character TEXT NOT NULL,mode TEXT NOT NULL);"
    "CREATE TABLE NKSCategoryModes(category TEXT NOT NULL,subcategory TEXT NOT NULL,mode TEXT NOT NULL);"
    "CREATE TABLE NKSTypes(maptype INTEGER NOT NULL,category TEXT NOT NULL,subcategory TEXT NOT NULL,"
    "type TEXT NOT NULL,subtype TEXT NOT NULL);"
    "CREATE TABLE tagGroups(tagGroupID INTEGER PRIMARY KEY NOT NULL,name TEXT NOT NULL,mode INTEGER NOT NULL,"
    "parentID INTEGER,alt TEXT);"
    "CREATE TABLE tags(tagID INTEGER PRIMARY KEY NOT NULL,name TEXT NOT NULL,tagGroupID INTEGER NOT NULL,alt TEXT);"
    "CREATE TABLE tagGlobals(version INT NOT NULL,product TEXT NOT NULL,creation INT NOT NULL,"
    "displaysGroups INT NOT NULL,NKSKind INT NOT NULL,NKSVersion INT NOT NULL);";

// The product is bound rather than written into the text, so a quote in the
// description's file name cannot break the row.
constexpr char kGlobalsInsert[] =
    "INSERT INTO tagGlobals(version, product, creation, displaysGroups, NKSKind, NKSVersion) "
    "VALUES(1, ?, ?,1,1,0);";

// What the tags database was built from: the description's modification
// time (nanoseconds) and size. Compared at every start.
constexpr char kSourceScript[] =
    "DROP TABLE IF EXISTS tagSource;"
    "CREATE TABLE tagSource(descriptionTime INT NOT NULL, descriptionSize INT NOT NULL);";

// The value -1/-1 stands for "no source": stampOf gives it for a file it cannot stat, and buildAt
// stores it when the description was not read. It differs from the stamp of an ordinary file,
// whose size is never negative.
struct SourceStamp {
    std::int64_t timeNs = -1;
    std::int64_t size = -1;
};

SourceStamp stampOf(const fs::path& path)
{
    // stat follows symbolic links, so the stamp is that of the file behind the link. Seconds and
    // nanoseconds are joined into one number: 5 s and 7 ns give 5000000007.
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return {};
    return {static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
            static_cast<std::int64_t>(info.st_size)};
}

// Uses symlink_status, so a link counts as existing even when its target is gone. Callers that
// need a readable file have to check further, as fillDatabase does with is_regular_file.
bool entryExists(const fs::path& path)
{
    if (path.empty())
        return false;
    boost::system::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

bool folderWritable(const fs::path& folder)
{
    // The probe is loaded once into a local, so the pointer tested is the one called even if it is
    // exchanged in between.
    if (const AM_TagsTesting::WritableFolderProbe probe = writableFolderProbe.load())
        return probe(folder);
    // A bare file name has an empty parent path, which access would reject; it means the current
    // folder.
    return ::access(folder.empty() ? "." : folder.c_str(), W_OK) == 0;
}

// A tags database that opens and holds its tagGlobals row; optionally also
// built from a description with `stamp`.
bool isUsable(const fs::path& path, const SourceStamp* stamp)
{
    // Checked before opening because buildAt creates new files with this same constructor, so
    // opening a missing path could leave an empty database behind.
    boost::system::error_code error;
    if (!fs::is_regular_file(path, error))
        return false;
    try {
        const AM_Sqlite::Database connection(path.string());
        // The value is not used; the query is there to fail when the table is missing.
        connection.queryInt64("SELECT creation FROM tagGlobals;");
        if (!stamp)
            return true;
        // A database without a tagSource table fails here and is reported as unusable, so it is
        // rebuilt. Both values must match: a description edited to the same length still differs
        // in time.
        AM_Sqlite::Statement source(connection, "SELECT descriptionTime, descriptionSize FROM tagSource;");
        return source.step() == SQLITE_ROW && source.columnInt64(0) == stamp->timeNs &&
               source.columnInt64(1) == stamp->size;
    } catch (const std::exception&) {
        // Not a database, a foreign layout or unreadable: built anew.
        return false;
    }
}

std::string mapWholeFile(const fs::path& path, const char* what)
{
    // Outside input like any preset: a FIFO or a folder in its place is
    // refused at once, and so is a file too large to be a tag list.
    const AM_OutsideFile::FileContent file = AM_OutsideFile::readFile(path, {kMaxInputFileBytes, false});
    if (!file.ok())
        throw std::runtime_error(std::string("could not read ") + what + " " + path.string() + ": " +
                                 AM_OutsideFile::withoutPath(file.error, path));
    return file.bytes;
}

// Must run inside the build's transaction, so that a stamp is never committed without the tags it
// vouches for.
void writeSource(const AM_Sqlite::Database& connection, const SourceStamp& stamp)
{
    connection.exec(kSourceScript);
    AM_Sqlite::Statement insert(connection, "INSERT INTO tagSource(descriptionTime, descriptionSize) VALUES(?,?);");
    insert.bindInt64(1, stamp.timeNs);
    insert.bindInt64(2, stamp.size);
    insert.stepDone();
}

// Collected once by createDatabase, before any building. The stamp is thus taken before the
// description is read: if the file changes in between, the stored stamp is the older one and the
// next comparison leads to a new build.
struct BuildInputs {
    fs::path description;
    fs::path mapping;
    bool mappingExists = false;
    SourceStamp stamp;
};

// Fills a new tags database; answers whether the description was read.
bool fillDatabase(const AM_Sqlite::Database& connection, const BuildInputs& inputs)
{
    // Comes first because all later steps insert into these tables or update the single tagGlobals
    // row.
    createTables(connection, productNameOfDescription(inputs.description));
    boost::system::error_code error;
    // Without a mapping file the description is not read either. The database then holds just the
    // Favourites group with the smallest number of marks, and the false result keeps the real
    // stamp from being stored.
    if (!inputs.mappingExists || inputs.description.empty() || !fs::is_regular_file(inputs.description, error)) {
        addFavouriteTags(connection, kFewestFavourites);
        return false;
    }
    readDescription(connection, mapWholeFile(inputs.description, "tag description file"),
                    inputs.description.string());
    const MappingReport report =
        readNksMapping(connection, mapWholeFile(inputs.mapping, "NKS mapping file"));
    // A refused line costs only its own row; the build goes on and the log names the line.
    for (const std::string& line : report.refusedLines)
        logMessage("tags database: NKS mapping line not used: %s", line.c_str());
    readPredefinedSearches(connection, predefinedSearchesPath(inputs.mapping));
    return true;
}

// Builds into a temporary file beside `target` and renames it into place.
void buildAt(const fs::path& target, const BuildInputs& inputs)
{
    // Placed in the target's own folder so that the rename stays within one file system and
    // replaces the old file in a single step. The random part keeps two simultaneous builds apart:
    // `x.tagdb` is built as, say, `x.tagdb.1a2b3c4d.tmp`.
    const fs::path temporary =
        target.parent_path() / (target.filename().string() + "." + fs::unique_path("%%%%%%%%").string() + ".tmp");
    try {
        {
            // The inner block closes the connection before the rename, so no open handle still
            // refers to the temporary name.
            const AM_Sqlite::Database connection(temporary.string());
            AM_Sqlite::Transaction transaction(connection);
            // A file made without reading the description records no
            // source, so the first start that can read it builds again.
            const bool readDescription = fillDatabase(connection, inputs);
            writeSource(connection, readDescription ? inputs.stamp : SourceStamp{});
            transaction.commit();
        }
        // Until this line an existing target is unchanged, and readers of that path see either the
        // whole old file or the whole new one.
        fs::rename(temporary, target);
    } catch (...) {
        // Clean-up errors go into `error` and are ignored, so the exception that stopped the build
        // is the one the caller gets.
        boost::system::error_code error;
        fs::remove(temporary, error);
        fs::remove(fs::path(temporary.string() + "-journal"), error);
        throw;
    }
}

// Takes off the first and the last character, whatever they are: `"Bass"` gives Bass, and `""`
// gives a valid empty value. A field of fewer than two characters clears `valid`. The flag is
// never set back to true, so one call after another can share it for a whole line.
std::string quotedValue(std::string_view field, bool& valid)
{
    if (field.size() < 2) {
        valid = false;
        return {};
    }
    return std::string(field.substr(1, field.size() - 2));
}

// Binds values in order to parameters 1 to n, SQLite counting from 1, so `sql` needs one
// placeholder for each value. Failures throw.
void insertRow(const AM_Sqlite::Database& connection, const char* sql, std::span<const std::string> values)
{
    AM_Sqlite::Statement statement(connection, sql);
    for (std::size_t i = 0; i < values.size(); ++i)
        statement.bindText(static_cast<int>(i) + 1, values[i]);
    statement.stepDone();
}

} // namespace

// Appends to the whole name instead of replacing the extension: `x.tag` becomes `x.tagdb` in the
// same folder.
fs::path tagsDatabasePath(const fs::path& description)
{
    return fs::path(description.string() + "db");
}

fs::path predefinedSearchesPath(const fs::path& mapping)
{
    return mapping.parent_path() / (mapping.stem().string() + AM_Presets::PredefinedSearchesSuffix);
}

// Cuts the last eight characters off the stem: `Piano-TagList.txt` has the stem `Piano-TagList`
// and gives `Piano`. A stem shorter than eight is returned whole, and one of exactly eight gives
// an empty name.
std::string productNameOfDescription(const fs::path& description)
{
    const std::string stem = description.stem().string();
    return stem.size() < 8 ? stem : stem.substr(0, stem.size() - 8);
}

void createTables(const AM_Sqlite::Database& connection, std::string_view product)
{
    try {
        // The drops and creations are transactional in SQLite, so within buildAt a failure further
        // on undoes them too.
        connection.exec(kTableScript);
        AM_Sqlite::Statement insert(connection, kGlobalsInsert);
        insert.bindText(1, product);
        insert.bindInt64(2, static_cast<std::int64_t>(std::time(nullptr)));
        insert.stepDone();
    } catch (const AM_Sqlite::sqlite_exception& exception) {
        // A tags database without its tables or tagGlobals row would only
        // fail later, where the cause is no longer visible.
        logMessage("sqlite error createing tag database:%s\n", exception.what());
        throw;
    }
}

// Adds the marks the Favourites group lacks, creating the group with id 0 if there is none. Each
// mark's number is also its tag id. A mark whose name the group already holds is skipped, so a
// repeated call adds no second copy.
void addFavouriteTags(const AM_Sqlite::Database& connection, std::int32_t count)
{
    const AM_Presets::TagLookup group =
        AM_Presets::lookupTagGroupID(connection, nullptr, kFavouritesGroup, 0, false);
    const std::int64_t groupId = group.found ? group.id : 0;
    if (!group.found)
        AM_Presets::insertTagGroup(connection, groupId, kFavouritesGroup, 2, std::nullopt, std::nullopt);
    // Clamps to 2 to 98: a count of 0 gives marks 0 and 1, 5 gives 0 to 4, and 200 gives 0 to 97.
    const std::int32_t marks = std::max(std::min(count, kMostFavourites), kFewestFavourites);
    for (std::int32_t mark = 0; mark < marks; ++mark) {
        const std::string name = AM_Presets::favouriteName(mark);
        if (AM_Presets::lookupTagID(connection, name, groupId).found)
            continue;
        // Mark 0 gets no alternative name; mark 3 can also be found as "3".
        const std::optional<std::string> alternative =
            mark == 0 ? std::nullopt : std::optional<std::string>(std::to_string(mark));
        AM_Presets::insertTag(connection, mark, name, groupId, alternative);
    }
}

// Needs no WHERE because createTables leaves exactly one tagGlobals row. Without that row the
// update would change nothing and report no error.
void setNksKind(std::int32_t kind, const AM_Sqlite::Database& connection)
{
    AM_Sqlite::Statement update(connection, "UPDATE tagGlobals SET NKSKind=?;");
    update.bindInt64(1, kind);
    update.stepDone();
}

void setNksVersion(std::int32_t version, const AM_Sqlite::Database& connection)
{
    AM_Sqlite::Statement update(connection, "UPDATE tagGlobals SET NKSVersion=?;");
    update.bindInt64(1, version);
    update.stepDone();
}

// Expects category, sub-category, type and optionally sub-type, in this order, and writes nothing
// unless the type is a known one for this kind and version. False means refused, while SQLite
// errors throw.
bool insertNksType(std::int64_t mapType, std::span<const std::string> values, const AM_Sqlite::Database& connection,
                   std::int32_t kind, std::int32_t versionIndex)
{
    if (values.size() != 3 && values.size() != 4)
        return false;
    // The column is NOT NULL, so an absent sub-type is stored as empty text.
    const std::string subType = values.size() == 4 ? values[3] : std::string();
    if (!matchNksTypeName(values[2], subType, kind, versionIndex))
        return false;
    AM_Sqlite::Statement statement(
        connection, "INSERT INTO NKSTypes(maptype,category,subcategory,type,subtype) VALUES(?,?,?,?,?);");
    statement.bindInt64(1, mapType);
    statement.bindText(2, values[0]);
    statement.bindText(3, values[1]);
    statement.bindText(4, values[2]);
    statement.bindText(5, subType);
    statement.stepDone();
    return true;
}

bool insertNksFeatureMode(std::span<const std::string> values, const AM_Sqlite::Database& connection,
                          std::int32_t kind, std::int32_t versionIndex)
{
    // The mode is the second value; the first, the feature or application name, is stored without
    // a check.
    if (values.size() != 2 || !isNksMode(values[1], kind, versionIndex))
        return false;
    insertRow(connection, "INSERT INTO NKSFeatureApplicationModes(feature,mode) VALUES(?,?);", values);
    return true;
}

void readDescription(const AM_Sqlite::Database& connection, std::string_view text, const std::string& source)
{
    // The lookups and inserts of every tag reuse their prepared statements.
    const AM_Sqlite::StatementReuse reuse(connection);
    // The delegate writes rows while the text is being walked, so the checks below come after the
    // inserts. Throwing is still enough to discard them, because buildAt never commits.
    DatabaseCreationDelegate delegate(connection);
    const AM_Parser::WalkEnd end = AM_Parser::walkMetaBlock(text, delegate);
    // Tested before truncation so that text without any key is reported as holding no tag list,
    // even if it also ends early.
    if (!delegate.sawKey())
        throw std::runtime_error("tag description file " + source + " holds no tag list");
    if (end == AM_Parser::WalkEnd::truncated)
        throw std::runtime_error("tag description file " + source + " ends inside a key or a list (truncated?)");
}

// Reads the mapping line by line. Lines for kind and version change the state that all following
// lines are checked against, so their order in the file matters. Every other line must give
// exactly one row, or it is returned among the refused lines.
MappingReport readNksMapping(const AM_Sqlite::Database& connection, std::string_view text)
{
    const AM_Sqlite::StatementReuse reuse(connection);
    MappingReport report;
    // createTables stores version 0 but reading starts with 1, so the row is brought in line here.
    // The kind needs no such step: both start at 1.
    setNksVersion(1, connection);
    std::int32_t version = 1;
    std::int32_t kind = 1;
    for (const std::string_view line : AM_Presets::splitAtAnyOf(text, "\n\r")) {
        if (line.empty() || line.front() == '/')
            continue;
        // Commas split the line before quotes are looked at, so a quoted value cannot contain one.
        const std::vector<std::string_view> fields = AM_Presets::splitAtAnyOf(line, ",");
        if (fields.empty())
            continue;
        const std::string_view keyword = fields.front();
        if (keyword == "Synth" || keyword == "FX") {
            // Kind 0 is Synth and 1 is FX. The table keeps the kind set last, while rows already
            // written stay as they were checked.
            kind = keyword == "Synth" ? 0 : 1;
            setNksKind(kind, connection);
            continue;
        }
        if (keyword == "NKSVersion=1.0" || keyword == "NKSVersion=1.5") {
            // The stored number is an index, not the version itself: 0 for 1.0 and 1 for 1.5.
            version = keyword == "NKSVersion=1.0" ? 0 : 1;
            setNksVersion(version, connection);
            continue;
        }
        bool valid = true;
        std::vector<std::string> values;
        for (std::size_t i = 1; i < fields.size(); ++i)
            values.push_back(quotedValue(fields[i], valid));
        // Counts the keyword too, so it is one more than the number of values.
        // `Category,"Bass","Sub","Synth Bass"` has a count of 4 and three values, and
        // insertNksType stores it with an empty sub-type.
        const std::size_t count = fields.size();
        bool written = false;
        if (!valid) {
            // An empty field (two commas in a row): the line is not used.
        } else if (keyword == "Category" && (count == 4 || count == 5)) {
            // The map type is 0 for Category, 1 for MonoCategory and 2 for PolyCategory. Only the
            // plain form may leave out the sub-type.
            written = insertNksType(0, values, connection, kind, version);
        } else if ((keyword == "MonoCategory" || keyword == "PolyCategory") && count == 5) {
            written = insertNksType(keyword == "MonoCategory" ? 1 : 2, values, connection, kind, version);
        } else if (keyword == "Application" && count == 3) {
            // Application lines count only under FX and Feature lines only under Synth. Both end
            // up in the same table, whose rows do not record the kind.
            written = kind != 0 && insertNksFeatureMode(values, connection, 1, version);
        } else if (keyword == "Feature" && count == 3) {
            written = kind == 0 && insertNksFeatureMode(values, connection, 0, version);
        } else if (keyword == "Character" && count == 3) {
            written = isNksMode(values[1], kind, version);
            if (written)
                insertRow(connection, "INSERT INTO NKSCharacterModes(character,mode) VALUES(?,?);", values);
        } else if (keyword == "CategoryMode" && count == 4) {
            written = isNksMode(values[2], kind, version);
            if (written)
                insertRow(connection, "INSERT INTO NKSCategoryModes(category,subcategory,mode) VALUES(?,?,?);",
                          values);
        } else if (keyword == "Type" && count == 3) {
            written = matchNksTypeName(values[0], values[1], kind, version);
            if (written)
                insertRow(connection, "INSERT INTO NKSPreDefinedTypes(type,subtype) VALUES(?,?);", values);
        } else if (keyword == "Mode" && count == 2) {
            written = isNksMode(values[0], kind, version);
            if (written)
                insertRow(connection, "INSERT INTO NKSPreDefinedModes(mode) VALUES(?);", values);
        }
        if (written)
            ++report.rowsWritten;
        else
            report.refusedLines.emplace_back(line);
    }
    return report;
}

void readPredefinedSearches(const AM_Sqlite::Database& connection, const fs::path& file)
{
    // Dropped before the file is looked for, so a missing file leaves no table at all, whereas a
    // file without searches leaves an empty one.
    connection.exec("DROP TABLE IF EXISTS predefinedSearches;");
    if (!entryExists(file))
        return;
    connection.exec("CREATE TABLE predefinedSearches(id TEXT NOT NULL, name TEXT NOT NULL, search TEXT NOT NULL);");
    try {
        const AM_OutsideFile::FileContent content = AM_OutsideFile::readFile(file, {kMaxInputFileBytes, false});
        if (!content.ok())
            throw std::runtime_error(AM_OutsideFile::withoutPath(content.error, file));
        const nlohmann::json document = nlohmann::json::parse(content.bytes);
        if (!document.is_object())
            return;
        const auto member = document.find("predefinedSearches");
        if (member == document.end() || member->is_null())
            return;
        if (!member->is_array() && !member->is_object())
            throw std::runtime_error("\"predefinedSearches\" is neither an array nor an object");
        AM_Sqlite::Statement insert(connection, "INSERT INTO predefinedSearches(id, name, search) VALUES(?,?,?);");
        // For an object this walks the member values and ignores their keys, so both forms give
        // the same rows. An entry that lacks one of the three fields, or holds something other
        // than a string there, throws and ends the build.
        for (const nlohmann::json& entry : *member) {
            insert.bindText(1, entry.at("id").get<std::string>());
            insert.bindText(2, entry.at("name").get<std::string>());
            insert.bindText(3, entry.at("search").get<std::string>());
            insert.stepDone();
            // SQLite refuses new bindings on a statement that has been stepped but not reset.
            insert.reset();
        }
    } catch (const AM_Sqlite::sqlite_exception&) {
        // SQLite errors keep their own type instead of being turned into a runtime_error, since
        // createDatabase chooses its next step by type.
        throw;
    } catch (const std::exception& exception) {
        throw std::runtime_error("predefined searches file " + file.string() + ": " + exception.what());
    }
}

// Returns the path actually in use, which may be in the data folder, so callers must open the
// result and not the path they passed in.
fs::path createDatabase(const fs::path& tagsDatabase, const fs::path& description, const fs::path& mapping)
{
    BuildInputs inputs;
    inputs.description = description;
    inputs.mapping = mapping;
    inputs.mappingExists = entryExists(mapping);
    const bool descriptionExists = entryExists(description);
    inputs.stamp = stampOf(description);

    // Without a mapping file or a description, any usable file is kept;
    // otherwise only one built from this very description.
    const bool compareSource = inputs.mappingExists && descriptionExists;
    // The order matters: a link whose target is missing passes entryExists and is then turned down
    // by isUsable.
    const auto keep = [&](const fs::path& path) {
        return entryExists(path) && isUsable(path, compareSource ? &inputs.stamp : nullptr);
    };

    if (keep(tagsDatabase))
        return tagsDatabase;
    // Only failures to open or write move on to the data folder. Any other error, such as a
    // malformed description, leaves the function at once, because it would occur there as well.
    if (folderWritable(tagsDatabase.parent_path())) {
        try {
            buildAt(tagsDatabase, inputs);
            return tagsDatabase;
        } catch (const AM_Sqlite::exceptions::cantopen&) {
            // The folder refused the temporary file: the user's data folder follows.
        } catch (const AM_Sqlite::exceptions::readonly&) {
        }
    }
    std::optional<fs::path> dataFolder;
    if (!getSpecialFolderPath(dataFolder, kFolderData, 0, "", "", "", kFolderCreate) || !dataFolder)
        throw std::runtime_error("no writable folder for the tags database " + tagsDatabase.string());
    const fs::path fallback = *dataFolder / tagsDatabase.filename();
    // Spares a rebuild at each start when the wanted folder stays read-only.
    if (keep(fallback))
        return fallback;
    buildAt(fallback, inputs);
    return fallback;
}

// Opens a top-level category, and values that follow belong to it until a sub-category begins. A
// repeated name is an error unless duplicates are tolerated, in which case the existing group
// becomes current again.
void DatabaseCreationDelegate::beginKey(std::string_view key)
{
    if (!sawKey_ && key != kFavouritesGroup)
        throw std::runtime_error("tag list must begin with the key Favourites, not: " + std::string(key));
    sawKey_ = true;
    inSubCategory_ = false;
    const AM_Presets::TagLookup existing = AM_Presets::lookupTagGroupID(connection_, nullptr, key, 0, false);
    if (existing.found) {
        currentCategory_ = existing.id;
        hasCategory_ = true;
        if (!tolerateDuplicates)
            throw std::runtime_error("tag list has tag-category with same name: " + std::string(key));
        return;
    }
    const std::int64_t mode = key == kCharacterGroup ? 1 : 0;
    if (!AM_Presets::insertTagGroup(connection_, nextGroupId_, key, mode, std::nullopt, std::nullopt))
        throw std::runtime_error("could not store tag-category " + std::string(key));
    currentCategory_ = nextGroupId_;
    hasCategory_ = true;
    // Categories and sub-categories draw ids from one counter, and each id reserves its own block
    // of tag ids: group 3 owns 30000 to 39999.
    nextTagId_ = nextGroupId_ * kTagIdsPerGroup;
    ++nextGroupId_;
}

// Opens a sub-category of the current category. `key` must name that same category, so
// sub-categories cannot be added to an earlier one.
void DatabaseCreationDelegate::beginSubCategory(std::string_view key, std::string_view name,
                                                std::string_view alternativeNames)
{
    const AM_Presets::TagLookup category = AM_Presets::lookupTagGroupID(connection_, nullptr, key, 0, false);
    if (!category.found) {
        throw std::runtime_error("tag list has not tag-category with name " + std::string(key) + " requested by " +
                                 std::string(name));
    }
    if (!hasCategory_ || category.id != currentCategory_)
        throw std::runtime_error("tag list category set to different category");
    // Searched under the current parent only, so two categories may each have a sub-category of
    // the same name.
    const AM_Presets::TagLookup existing =
        AM_Presets::lookupTagGroupID(connection_, nullptr, name, currentCategory_, true);
    if (existing.found) {
        currentSubCategory_ = existing.id;
        inSubCategory_ = true;
        if (!tolerateDuplicates) {
            throw std::runtime_error("tag list has sub-category with same name " + std::string(name) +
                                     " of category" + std::string(key));
        }
        return;
    }
    const std::optional<std::string> alternative =
        alternativeNames.empty() ? std::nullopt : std::optional<std::string>(alternativeNames);
    if (!AM_Presets::insertTagGroup(connection_, nextGroupId_, name, 0, currentCategory_, alternative))
        throw std::runtime_error("could not store sub-category " + std::string(name));
    currentSubCategory_ = nextGroupId_;
    inSubCategory_ = true;
    nextTagId_ = nextGroupId_ * kTagIdsPerGroup;
    ++nextGroupId_;
    // Unless group display was switched off, the sub-category also becomes a tag within itself.
    // Group 12 then gets tag 120000 under its own name and its values start at 120001; otherwise
    // they start at 120000. While nothing has been set, groups count as displayed, matching the 1
    // that createTables stores.
    if (displaysGroupsSet_ && !displaysGroups_)
        return;
    if (!AM_Presets::insertTag(connection_, nextTagId_, name, currentSubCategory_, alternative))
        throw std::runtime_error("could not store tag " + std::string(name));
    ++nextTagId_;
}

// Stores a value in the innermost open group. Names need to be unique only within that group.
void DatabaseCreationDelegate::addValue(std::string_view, std::string_view, std::string_view value,
                                        std::string_view alternativeNames, std::int32_t)
{
    if (!hasCategory_)
        return;
    const std::int64_t group = inSubCategory_ ? currentSubCategory_ : currentCategory_;
    if (AM_Presets::lookupTagID(connection_, value, group).found) {
        if (!tolerateDuplicates)
            throw std::runtime_error("tag already registered: " + std::string(value));
        return;
    }
    // Each group owns 10000 ids; one more would take an id of the next group.
    if (nextTagId_ >= (group + 1) * kTagIdsPerGroup)
        throw std::runtime_error("tag list has more than 10000 tags in one group, at: " + std::string(value));
    const std::optional<std::string> alternative =
        alternativeNames.empty() ? std::nullopt : std::optional<std::string>(alternativeNames);
    if (!AM_Presets::insertTag(connection_, nextTagId_, value, group, alternative))
        throw std::runtime_error("could not store tag " + std::string(value));
    // Advanced only after a successful insert, so a tolerated duplicate uses up no id.
    ++nextTagId_;
}

void DatabaseCreationDelegate::favourites(std::int32_t count)
{
    addFavouriteTags(connection_, count);
    favouritesCount_ = count;
    nextTagId_ += count;
}

// Affects only sub-categories begun afterwards, because beginSubCategory reads the members at that
// moment; it has to come before the first one to hold for the whole list.
void DatabaseCreationDelegate::setDisplaysGroups(bool displaysGroups)
{
    connection_.exec(displaysGroups ? "UPDATE tagGlobals SET displaysGroups=1;"
                                    : "UPDATE tagGlobals SET displaysGroups=0;");
    displaysGroups_ = displaysGroups;
    displaysGroupsSet_ = true;
}

} // namespace AM_Tags

namespace AM_TagsTesting {

// Passing null brings back the real access check.
void setWritableFolderProbe(WritableFolderProbe probe)
{
    AM_Tags::writableFolderProbe.store(probe);
}

} // namespace AM_TagsTesting
