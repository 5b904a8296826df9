// Search conditions in SQL: the literal texts of the worked examples, the
// classes of the tag filter, and the bound statements run on a fixture
// library (quotes, percent signs, underscores, backslashes, composed and
// decomposed letters, GLOB characters in folder names, hostile search paths).

#include "presets/AM_SearchConditions.h"

#include "AM_SearchTestKit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <set>

namespace {

using AM_Presets::SearchItem;
using AM_Presets::SearchScope;
using AM_SearchTest::model;

// Gives the condition with its values written into the text as quoted literals, which makes it
// easy to compare. The statements run further down use the same kind of condition with bound
// values.
std::string rendered(const std::string& searchString)
{
    return AM_Presets::buildTextCondition(AM_Presets::tokenizeSearchText(searchString)).render();
}

// A word without a column is looked for in five columns, in this order. The doubled backslash is
// C++ spelling; the SQL text has one.
constexpr char kKick[] = "(name LIKE '%kick%' ESCAPE '\\' OR author LIKE '%kick%' ESCAPE '\\' OR desc LIKE '%kick%' "
                         "ESCAPE '\\' OR use LIKE '%kick%' ESCAPE '\\' OR bank LIKE '%kick%' ESCAPE '\\')";

TEST(SearchConditionText, RendersTheWorkedExamples)
{
    // With ":" the value may stand anywhere, so it gets % on both sides; with "=" it must fit as a
    // whole, and * and ? become % and _, so "k?ck*" gives 'k_ck%'. "foo" is no column, so
    // "foo=bar" stays one term for all five. In "a OR b NOT c" the missing operator becomes AND,
    // which SQL binds tighter than OR. LIKE's own characters are escaped: "100%_\" gives
    // '100\%\_\\'.
    const struct {
        const char* searchString;
        std::string expected;
    } cases[] = {
        {"", ""},
        {"kick", kKick},
        {"NOT kick", std::string(" NOT ") + kKick},
        {"Name:Kick", "name LIKE '%Kick%' ESCAPE '\\'"},
        {"NAME=k?ck*", "name LIKE 'k_ck%' ESCAPE '\\'"},
        {"foo=bar", "(name LIKE 'foo=bar' ESCAPE '\\' OR author LIKE 'foo=bar' ESCAPE '\\' OR desc LIKE 'foo=bar' "
                    "ESCAPE '\\' OR use LIKE 'foo=bar' ESCAPE '\\' OR bank LIKE 'foo=bar' ESCAPE '\\')"},
        {"name:AND", "name LIKE '%AND%' ESCAPE '\\'"},
        {"desc:\"big room\"", "desc LIKE '%big room%' ESCAPE '\\'"},
        {"usage:\"", "use LIKE '%%' ESCAPE '\\'"},
        {"bank:it's", "bank LIKE '%it\\''s%' ESCAPE '\\'"},
        {"author:100%_\\", "author LIKE '%100\\%\\_\\\\%' ESCAPE '\\'"},
        {"name:kick*", "name LIKE '%kick*%' ESCAPE '\\'"},
        {"name:a name:b", "name LIKE '%a%' ESCAPE '\\' AND name LIKE '%b%' ESCAPE '\\'"},
        {"name:a OR name:b NOT name:c",
         "name LIKE '%a%' ESCAPE '\\' OR name LIKE '%b%' ESCAPE '\\' AND  NOT name LIKE '%c%' ESCAPE '\\'"},
        {"(name:a OR name:b) name:c",
         " ( name LIKE '%a%' ESCAPE '\\' OR name LIKE '%b%' ESCAPE '\\' )  AND name LIKE '%c%' ESCAPE '\\'"},
        {"name:a (name:b)", "name LIKE '%a%' ESCAPE '\\' AND  ( name LIKE '%b%' ESCAPE '\\' ) "},
        {"name:Cafe\xCC\x81", "(name LIKE '%Caf\xC3\xA9%' ESCAPE '\\' OR name LIKE '%Cafe\xCC\x81%' ESCAPE '\\')"},
        {"name:\xFF\xFE", "name LIKE '%\xFF\xFE%' ESCAPE '\\'"}, // invalid UTF-8: used as it is
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.searchString);
        EXPECT_EQ(rendered(c.searchString), c.expected);
    }
    // The two-form template of every column keeps its two blanks before author's second ESCAPE.
    EXPECT_EQ(rendered("e\xCC\x81"),
              "(name LIKE '%\xC3\xA9%' ESCAPE '\\' OR name LIKE '%e\xCC\x81%' ESCAPE '\\' OR author LIKE '%\xC3\xA9%' "
              "ESCAPE '\\' OR author LIKE '%e\xCC\x81%'  ESCAPE '\\' OR desc LIKE '%\xC3\xA9%' ESCAPE '\\' OR desc LIKE "
              "'%e\xCC\x81%' ESCAPE '\\' OR use LIKE '%\xC3\xA9%' ESCAPE '\\' OR use LIKE '%e\xCC\x81%' ESCAPE '\\' OR "
              "bank LIKE '%\xC3\xA9%' ESCAPE '\\' OR bank LIKE '%e\xCC\x81%' ESCAPE '\\')");
}

TEST(SearchConditionText, BindsWhatItRendersAndNothingElse)
{
    // The quote does not end the author's value for SQL. OR is read as a search operator and "1=1"
    // as a plain term, because "1" names no column.
    const AM_Presets::SqlCondition condition =
        AM_Presets::buildTextCondition(AM_Presets::tokenizeSearchText("name:it's author=x' OR 1=1"));
    EXPECT_EQ(condition.sql, "name LIKE ? ESCAPE '\\' AND author LIKE ? ESCAPE '\\' OR (name LIKE ? ESCAPE '\\' OR "
                             "author LIKE ? ESCAPE '\\' OR desc LIKE ? ESCAPE '\\' OR use LIKE ? ESCAPE '\\' OR bank "
                             "LIKE ? ESCAPE '\\')");
    // Two column terms and one term over five columns make seven values, in the order of the
    // question marks. A bound value holds its quote once, behind the escape sign; doubling it is
    // left to render().
    EXPECT_THAT(condition.values, testing::ElementsAre("%it\\'s%", "x\\'", "1=1", "1=1", "1=1", "1=1", "1=1"));
    // Index 7 lies past the five searchable columns and gives an empty condition.
    EXPECT_TRUE(AM_Presets::buildColumnCondition(7, "%a%").empty());
    // The ids are 64-bit: 9000000000 would not fit into 32 bits. Negative ids are written with
    // their sign.
    EXPECT_EQ(AM_Presets::joinTagIds({7, -2, 9000000000}, ","), "7,-2,9000000000");
    EXPECT_EQ(AM_Presets::joinTagIds({}, ","), "");
}

// The ids fall into three classes, each with a sub-select of its own: marks below 10000, tags, and
// features. For marks and tags one match is enough; features must all be carried, which the HAVING
// count checks. It counts rows, so it relies on a preset being mapped to a tag once.
TEST(SearchTagFilter, SplitsMarksTagsAndFeatures)
{
    const AM_Tags::Description tags = model();
    const struct {
        const char* name;
        std::vector<std::int64_t> included;
        std::vector<std::int64_t> groups;
        std::optional<std::int64_t> extra;
        bool needsAnd;
        std::string expected;
    } cases[] = {
        {"nothing", {}, {}, std::nullopt, true, ""},
        {"one tag", {20001}, {}, std::nullopt, true,
         " AND p.presetID IN (SELECT DISTINCT(tm.presetID) FROM main.tagMap tm WHERE tm.tagID IN (20001))"},
        {"two tags, one list", {20001, 10000}, {}, std::nullopt, false,
         " p.presetID IN (SELECT DISTINCT(tm.presetID) FROM main.tagMap tm WHERE tm.tagID IN (20001,10000))"},
        {"two features", {50000, 50001}, {}, std::nullopt, false,
         " p.presetID IN (SELECT tm.presetID FROM main.tagMap tm WHERE tm.tagID IN (50000,50001) GROUP BY "
         "tm.presetID HAVING COUNT(tm.presetID)=2)"},
        {"a group and one of its tags", {10000}, {1}, std::nullopt, false,
         " p.presetID IN (SELECT DISTINCT(tm.presetID) FROM main.tagMap tm WHERE tm.tagID IN (10000,10000,10001))"},
        {"an extra id alone", {}, {}, 7, false,
         " p.presetID IN (SELECT tm.presetID FROM main.tagMap tm WHERE tm.tagID IN (7) GROUP BY tm.presetID HAVING "
         "COUNT(tm.presetID)=1)"},
        {"all three classes", {50000, 1, 20000}, {6, 99}, 50000, false,
         " p.presetID IN (SELECT DISTINCT(tm.presetID) FROM main.tagMap tm WHERE tm.tagID IN (1)) AND p.presetID IN "
         "(SELECT DISTINCT(tm.presetID) FROM main.tagMap tm WHERE tm.tagID IN (20000)) AND p.presetID IN (SELECT "
         "tm.presetID FROM main.tagMap tm WHERE tm.tagID IN (50000) GROUP BY tm.presetID HAVING COUNT(tm.presetID)=1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SearchItem item;
        item.tagsIncluded = c.included;
        item.allInGroup = c.groups;
        // A copy, because the call changes it: the flag goes in telling whether something stands
        // before the filter, and comes out telling whether the next condition needs an AND.
        bool needsAnd = c.needsAnd;
        EXPECT_EQ(AM_Presets::buildTagFilter(item, tags, c.extra, needsAnd), c.expected);
        // An empty filter leaves the flag as it was; any text written sets it.
        EXPECT_EQ(needsAnd, c.needsAnd || !c.expected.empty());
    }
    // Without a "Features" group every id above the marks must be carried.
    AM_Tags::Description noFeatures = tags;
    // In this model the "Features" group stands at index 5 of the groups.
    noFeatures.groups.erase(noFeatures.groups.begin() + 5);
    SearchItem item;
    item.tagsIncluded = {20001};
    bool needsAnd = false;
    // The ending "=1)" belongs to the counting form. The form for ordinary tags has no HAVING, so
    // this shows that 20001 has changed class.
    EXPECT_THAT(AM_Presets::buildTagFilter(item, noFeatures, std::nullopt, needsAnd), testing::HasSubstr("=1)"));
}

TEST(SearchStatements, RenderTheWorkedExamples)
{
    // [^/] asks for at least one character in the first folder's name. The * after it also matches
    // separators in SQLite's GLOB, so the folder is found at deeper levels too. The second pattern
    // takes in what lies below it.
    static constexpr char kSlots[] = "p.path GLOB '/[^/]*/MIDI Programs' OR p.path GLOB '/[^/]*/MIDI Programs/*'";
    const AM_Tags::Description tags = model();
    SearchItem all;
    // A default scope searches from "/" and leaves junk out. An empty item adds neither a tag
    // filter nor a text condition, so just the path, the program slots and the junk mark are
    // tested.
    EXPECT_EQ(AM_Presets::buildSearchCountStatement(all, tags, SearchScope{})->render(),
              "SELECT COUNT(p.presetID) FROM main.presets p WHERE path GLOB '/*' AND NOT (" +
                  std::string(kSlots) +
                  ") AND p.presetID NOT IN (SELECT DISTINCT(tm.presetID) FROM main.tagMap tm WHERE tm.tagID=0);");
    EXPECT_EQ(AM_Presets::buildSearchCountStatement(all, tags, SearchScope{"/", std::nullopt, true})->render(),
              "SELECT COUNT(p.presetID) FROM main.presets p WHERE path GLOB '/*' AND NOT (" + std::string(kSlots) +
                  ");");
    // The program slots are links to presets found under their own folders;
    // a search started inside their folder lists them.
    EXPECT_EQ(AM_Presets::buildSearchCountStatement(all, tags, SearchScope{"/Local/MIDI Programs", std::nullopt, true})
                  ->render(),
              "SELECT COUNT(p.presetID) FROM main.presets p WHERE (path GLOB '/Local/MIDI Programs/*' OR path = "
              "'/Local/MIDI Programs');");

    SearchItem excluding;
    // Junk is left out by adding tag 0 to the excluded ids, which gives one list (0,5,6). When
    // junk is allowed the list holds the given ids alone.
    excluding.tagsExcluded = {5, 6};
    EXPECT_THAT(AM_Presets::buildSearchCountStatement(excluding, tags, SearchScope{})->render(),
                testing::HasSubstr("WHERE tm.tagID IN (0,5,6))"));
    EXPECT_THAT(AM_Presets::buildSearchCountStatement(excluding, tags, SearchScope{"/", std::nullopt, true})->render(),
                testing::HasSubstr("WHERE tm.tagID IN (5,6));"));

    SearchItem kick;
    kick.searchString = "kick";
    kick.tagsIncluded = {20001};
    // The trailing separator of "/Local/" is cut for the "=" half. The text condition stands in a
    // sub-select of its own, so an OR in the search text cannot loosen the path and tag conditions
    // around it. Here junk is removed by a separate grouped sub-select, unlike in the count.
    EXPECT_EQ(AM_Presets::buildSearchListStatement(kick, tags, SearchScope{"/Local/", std::nullopt, false})->render(),
              "SELECT p.presetID, p.name, p.path, p.format, m.tagID FROM main.presets p LEFT JOIN main.tagMap m ON "
              "m.presetID = p.presetID AND m.tagID < 10000 WHERE (path GLOB '/Local/*' OR path = '/Local') AND NOT (" +
                  std::string(kSlots) +
                  ") AND p.presetID IN (SELECT DISTINCT(tm.presetID) FROM main.tagMap tm WHERE tm.tagID IN (20001)) AND "
              "p.presetID NOT IN (SELECT tm.presetID FROM main.tagMap tm WHERE tm.tagID=0 GROUP BY tm.presetID) AND "
              "p.presetID IN (SELECT presetID FROM main.presets WHERE " +
                  std::string(kKick) + " ) ORDER BY p.name COLLATE NOCASE;");

    SearchItem malformed;
    // The brackets are equal in number, but the first one closes what was never opened. Placed in
    // the sub-select it would end that early, so both builders give no statement at all.
    malformed.searchString = "kick ) OR ( snare";
    EXPECT_FALSE(AM_Presets::buildSearchCountStatement(malformed, tags, SearchScope{}));
    EXPECT_FALSE(AM_Presets::buildSearchListStatement(malformed, tags, SearchScope{}));
}

// The search run on the fixture library: the ids counted and the ids listed.
struct RunCase {
    const char* name;
    SearchItem item;
    SearchScope scope;
    // Holds the ids to be listed; its size is also the number that the count statement must give.
    std::set<std::int64_t> expected;
};

// Fills an item for the table below. Its searchPath is a condition of the search itself, separate
// from the folder in SearchScope where the search starts.
SearchItem search(const char* searchString, std::vector<std::int64_t> included = {},
                  std::vector<std::int64_t> excluded = {}, const char* searchPath = "")
{
    SearchItem item;
    item.searchString = searchString;
    item.tagsIncluded = std::move(included);
    item.tagsExcluded = std::move(excluded);
    item.searchPath = searchPath;
    return item;
}

// Runs both statements for each case, so a difference between what is counted and what is listed
// shows up as a failure.
TEST(SearchStatements, FindExactlyTheMatchingPresets)
{
    const AM_Tags::Description tags = model();
    const AM_Sqlite::Database db = AM_SearchTest::fixtureLibrary();
    const SearchScope root;
    const SearchScope withJunk{"/", std::nullopt, true};
    // Pairs of cases show the effect of one change: junk adds preset 3 to "kick"; "808 NOT snare"
    // keeps 1 and drops 2; feature 50000 alone finds 1 and 2, with 50001 just 1. A star is literal
    // in "kick*", which finds 12, but a wildcard after "=". Composed and decomposed spellings both
    // find 10 and 11. The search path with a quote and "OR" is plain text that matches preset 19,
    // and malformed brackets find nothing.
    const RunCase cases[] = {
        {"kick", search("kick"), root, {1, 12}},
        {"kick with junk", search("kick"), withJunk, {1, 3, 12}},
        {"a quote", search("it's"), root, {4}},
        {"a percent sign", search("100%"), root, {5}},
        {"an underscore", search("a_b"), root, {7}},
        {"a backslash", search("k\\s"), root, {9}},
        {"a literal star", search("kick*"), root, {12}},
        {"wildcards of an exact term", search("name=k?ck*"), root, {1, 12, 13}},
        {"decomposed", search("name:cafe\xCC\x81"), root, {10, 11}},
        {"composed", search("caf\xC3\xA9"), root, {10, 11}},
        {"bank column, decomposed", search("bank:Caf\xC3\xA9"), root, {11}},
        {"brackets and an implicit AND", search("(kick OR snare) 808"), root, {1, 2}},
        {"NOT", search("808 NOT snare"), root, {1}},
        {"malformed brackets", search("kick ) OR ( snare"), root, {}},
        {"an operator left open", search("kick AND"), root, {}},
        {"a hostile search path", search("", {}, {}, "x' OR 1=1 --"), root, {19}},
        {"a search path with a wildcard", search("", {}, {}, "%"), root, {}},
        {"two features", search("", {50000, 50001}), root, {1}},
        {"one feature", search("", {50000}), root, {1, 2}},
        {"either tag", search("", {10000, 20001}), root, {1, 2}},
        {"an excluded tag", search("808", {}, {20001}), root, {1}},
        {"a mark folder as display root", search(""), SearchScope{"/", 1, false}, {4}},
        {"a folder", search("808"), SearchScope{"/Local/Drums", std::nullopt, false}, {1, 2}},
        {"a folder named as a GLOB class", search(""), SearchScope{"/[Drums]", std::nullopt, false}, {14, 15}},
        {"a folder named with a star", search(""), SearchScope{"/Bass*", std::nullopt, false}, {17}},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::set<std::int64_t> counted;
        // Stays 0 when the builder gives no statement, as with malformed brackets.
        std::int64_t count = 0;
        if (const auto statement = AM_Presets::buildSearchCountStatement(c.item, tags, c.scope)) {
            try {
                AM_Sqlite::Statement query(db, statement->sql);
                // SQLite numbers its parameters from 1, the vector from 0.
                for (std::size_t i = 0; i < statement->values.size(); ++i)
                    query.bindText(static_cast<int>(i + 1), statement->values[i]);
                // A COUNT without GROUP BY gives one row even when nothing matches, so a missing
                // row is an error and ends the test.
                ASSERT_EQ(query.step(), SQLITE_ROW);
                count = query.columnInt64(0);
            } catch (const AM_Sqlite::sqlite_exception&) {
                count = 0; // as the folder answers a statement the database rejects
            }
        }
        // A set, because the join with the marks can give several rows for one preset.
        std::set<std::int64_t> listed;
        if (const auto statement = AM_Presets::buildSearchListStatement(c.item, tags, c.scope)) {
            try {
                AM_Sqlite::Statement query(db, statement->sql);
                for (std::size_t i = 0; i < statement->values.size(); ++i)
                    query.bindText(static_cast<int>(i + 1), statement->values[i]);
                while (query.step() == SQLITE_ROW)
                    listed.insert(query.columnInt64(0));
            } catch (const AM_Sqlite::sqlite_exception&) {
            }
        }
        EXPECT_EQ(listed, c.expected);
        // The count is compared with the number of different presets. A count of joined rows would
        // be too high for a preset with several marks.
        EXPECT_EQ(count, static_cast<std::int64_t>(c.expected.size()));
    }
}

} // namespace
