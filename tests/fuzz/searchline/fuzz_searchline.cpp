// Feeds a typed search line and a stored search row (as another program
// could have written it into main.searchHistory) through the parse, the
// row reader of the search lists, the tokenizer, the condition builders and
// SQLite, on an in-memory library (the search tests' fixture presets and
// tag model).
//
// Input: up to six lines: the typed line, then the stored row's
// searchString, searchPath, tagsIncluded, tagsExcluded and allInGroup.
//
// What must hold: every text reaches SQLite as a bound value (the
// statement's parameter count equals the values), a statement that
// prepares runs, its literal rendering prepares too and counts the same
// (unless a value holds a zero byte, which SQL text cannot hold), and an
// accepted token list never closes a bracket it did not open.

#include "presets/AM_PresetDatabaseImpl.h"
#include "presets/AM_SearchConditions.h"
#include "presets/AM_SearchLists.h"
#include "tests/presets/AM_SearchTestKit.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Library {
    AM_Presets::Database database{":memory:"};
    std::unique_ptr<AM_Presets::SearchHistory> history;

    Library()
    {
        AM_Presets::Database::Impl& impl = implOf(database);
        impl.tags = AM_SearchTest::model();
        impl.connection.exec(
            "CREATE TABLE main.presets(presetID INTEGER PRIMARY KEY NOT NULL,name TEXT NOT NULL,format INT NOT NULL,"
            "path TEXT NOT NULL,last INT NOT NULL,author TEXT,desc TEXT,use TEXT,bank TEXT);"
            "CREATE TABLE main.tagMap(presetID INTEGER NOT NULL,tagID INTEGER NOT NULL);");
        AM_Sqlite::Statement preset(impl.connection, "INSERT INTO main.presets VALUES(?, ?, 1, ?, 0, 'Ann', '', '', '');");
        AM_Sqlite::Statement tag(impl.connection, "INSERT INTO main.tagMap VALUES(?, ?);");
        for (const AM_SearchTest::FixturePreset& row : AM_SearchTest::fixturePresets()) {
            preset.bindInt64(1, row.id);
            preset.bindText(2, row.name);
            preset.bindText(3, row.path);
            preset.stepDone();
            preset.reset();
            for (const std::int64_t id : row.tags) {
                tag.bindInt64(1, row.id);
                tag.bindInt64(2, id);
                tag.stepDone();
                tag.reset();
            }
        }
        history = std::make_unique<AM_Presets::SearchHistory>(database, 10);
    }
};

// Runs `statement` in its bound form and, when that prepares, in its literal
// form; both must agree on the first column of the first row.
void run(const AM_Sqlite::Database& db, const AM_Presets::SqlCondition& statement)
{
    std::optional<std::int64_t> bound;
    try {
        AM_Sqlite::Statement query(db, statement.sql);
        if (sqlite3_bind_parameter_count(query.get()) != static_cast<int>(statement.values.size()))
            std::abort(); // a value went into the text, or a placeholder lost its value
        for (std::size_t i = 0; i < statement.values.size(); ++i)
            query.bindText(static_cast<int>(i + 1), statement.values[i]);
        bound = query.step() == SQLITE_ROW ? query.columnInt64(0) : -1;
    } catch (const AM_Sqlite::exceptions::error&) {
        // Operators the user misplaced ("kick AND"): the search finds nothing.
    } catch (const AM_Sqlite::exceptions::toobig&) {
    }
    if (!bound)
        return;
    // A zero byte cannot stand in SQL text (the text ends there); the bound
    // form carries it, which is all that runs. Found by the fuzzer: a line
    // of zero bytes between two terms.
    for (const std::string& value : statement.values) {
        if (value.find('\0') != std::string::npos)
            return;
    }
    try {
        AM_Sqlite::Statement literal(db, statement.render());
        if (sqlite3_bind_parameter_count(literal.get()) != 0)
            std::abort();
        const std::int64_t value = literal.step() == SQLITE_ROW ? literal.columnInt64(0) : -1;
        if (value != *bound)
            std::abort();
    } catch (const AM_Sqlite::exceptions::toobig&) {
    } catch (const AM_Sqlite::sqlite_exception&) {
        std::abort(); // the literal form must quote what the bound form binds
    }
}

void searchWith(const Library& library, const AM_Presets::SearchItem& item)
{
    const AM_Presets::Database::Impl& impl = implOf(library.database);
    if (const auto tokens = AM_Presets::tryTokenizeSearchText(item.searchString)) {
        int depth = 0;
        for (const std::string& token : *tokens) {
            if (token.empty())
                std::abort();
            depth += token == "(" ? 1 : token == ")" ? -1 : 0;
            if (depth < 0)
                std::abort();
        }
    }
    for (const bool showJunk : {false, true}) {
        const AM_Presets::SearchScope scope{showJunk ? "/Local" : "/", showJunk ? std::optional<std::int64_t>(1)
                                                                                : std::nullopt,
                                            showJunk};
        if (const auto count = AM_Presets::buildSearchCountStatement(item, impl.tags, scope))
            run(impl.connection, *count);
        if (const auto list = AM_Presets::buildSearchListStatement(item, impl.tags, scope))
            run(impl.connection, *list);
    }
    AM_Presets::encodeSearchString(item, impl.tags, true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 12)
        return 0;
    static Library library;
    std::vector<std::string> parts(6);
    std::size_t part = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == '\n' && part + 1 < parts.size())
            ++part;
        else
            parts[part] += c;
    }

    AM_Presets::SearchItem typed;
    AM_Presets::parseSearchString(typed, parts[0], {10000, 10000, 20001}, {1}, implOf(library.database).tags);
    searchWith(library, typed);

    // The stored row, read back by the history's load.
    const AM_Sqlite::Database& db = implOf(library.database).connection;
    db.exec("DELETE FROM main.searchHistory;");
    AM_Sqlite::Statement row(db, "INSERT INTO main.searchHistory VALUES(7, 1, NULL, ?, ?, ?, ?, ?, '');");
    for (int i = 1; i <= 5; ++i)
        row.bindText(i, parts[static_cast<std::size_t>(i)]);
    row.stepDone();
    library.history->load();
    for (const AM_Presets::SearchItemRef& item : library.history->items)
        searchWith(library, *item);
    return 0;
}
