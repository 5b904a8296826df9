// The SQL texts of the preset lists: the exact texts, and what they select on
// a real SQLite database for folder names with GLOB metacharacters, quotes
// and non-ASCII letters.

#include "presets/AM_PresetQueryBuilders.h"

#include "presets/AM_Sqlite.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

namespace {

using namespace AM_Presets;
using testing::UnorderedElementsAreArray;

// Ends before the "m.tagID < 10000" term because the builders join it differently: one blank in
// the tagged list, two in the plain one. The LEFT JOIN keeps presets without marks and gives a
// preset one row for each mark joined.
constexpr char kList[] = "SELECT p.presetID, p.name, p.path, p.format, m.tagID FROM main.presets p LEFT JOIN "
                         "main.tagMap m ON m.presetID = p.presetID";
// Tag 0 is the junk mark. The sub-select removes the whole preset; a test on the joined row would
// remove just that row and leave the preset's other marks.
constexpr char kNoJunk[] = "p.presetID NOT IN (SELECT m.presetID FROM main.tagMap m WHERE m.tagID=0)";

struct TextCase {
    const char* name;
    std::string built;
    std::string expected;
};

TEST(PresetQueryBuilders, ComposeTheExactTexts)
{
    const std::optional<std::string> none;
    const std::vector<TextCase> cases{
        {"root folder", buildPathFilter("/", "p.path"), "p.path GLOB '/*'"},
        {"folder", buildPathFilter("/Local/Bass", "p.path"),
         "(p.path GLOB '/Local/Bass/*' OR p.path = '/Local/Bass')"},
        {"trailing separator", buildPathFilter("/Local/Bass/", "p.path"),
         "(p.path GLOB '/Local/Bass/*' OR p.path = '/Local/Bass')"},
        {"quote doubled on both sides", buildPathFilter("/Local/Joe's", "p.path"),
         "(p.path GLOB '/Local/Joe''s/*' OR p.path = '/Local/Joe''s')"},
        // GLOB half bracketed, "=" half with quotes doubled only.
        {"metacharacters", buildPathCondition("dbPath", "/L/A[1]*?'"),
         "(dbPath GLOB '/L/A[[]1[]][*][?]''/*' OR dbPath = '/L/A[1]*?''')"},
        {"tagged list", buildTaggedPresetListQuery(3, false, std::string("/Local")),
         std::string(kList) + " AND m.tagID < 10000 WHERE (p.path GLOB '/Local/*' OR p.path = '/Local') AND "
                              "p.presetID IN (SELECT m.presetID FROM main.tagMap m WHERE m.tagID=3) AND " +
             kNoJunk + ";"},
        {"tagged list with junk", buildTaggedPresetListQuery(10001, true, none),
         std::string(kList) + " AND m.tagID < 10000 WHERE p.presetID IN (SELECT m.presetID FROM main.tagMap m "
                              "WHERE m.tagID=10001);"},
        {"tagged count", buildTaggedPresetCountQuery(2, true, none),
         "SELECT COUNT(p.presetID) FROM main.presets p WHERE p.presetID IN (SELECT m.presetID FROM main.tagMap m "
         "WHERE m.tagID=2);"},
        {"tagged count without junk", buildTaggedPresetCountQuery(2, false, std::string("/")),
         "SELECT COUNT(p.presetID) FROM main.presets p WHERE p.path GLOB '/*' AND p.presetID IN (SELECT "
         "m.presetID FROM main.tagMap m WHERE m.tagID=2) AND " +
             std::string(kNoJunk) + ";"},
        {"list without filter", buildPresetListQuery("", true, none), std::string(kList) + "  AND m.tagID < 10000;"},
        {"list with every term", buildPresetListQuery("p.author=?", false, std::string("/Local")),
         std::string(kList) + "  AND m.tagID < 10000 WHERE p.author=? AND (p.path GLOB '/Local/*' OR p.path = "
                              "'/Local') AND " +
             kNoJunk + ";"},
        {"count", buildPresetCountQuery("p.bank=?", true, none),
         "SELECT COUNT(*) FROM main.presets p LEFT JOIN main.tagMap m ON m.presetID = p.presetID  AND m.tagID < "
         "10000 WHERE p.bank=?;"},
        {"count without junk", buildPresetCountQuery("", false, none),
         "SELECT COUNT(*) FROM main.presets p LEFT JOIN main.tagMap m ON m.presetID = p.presetID  AND m.tagID < "
         "10000 WHERE " +
             std::string(kNoJunk) + ";"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The texts are compared character by character, so the double blank before "AND m.tagID"
        // is part of what is checked.
        EXPECT_EQ(c.built, c.expected);
    }
}

// Each of the three characters of "[[]" becomes a class of its own: "[[]", "[[]" and "[]]",
// written one after the other.
TEST(PresetQueryBuilders, EscapeBothBracketsInOnePass)
{
    // Replacing "[" and then "]" one after the other would give "[[[]]]..."
    EXPECT_EQ(escapeGlobText("[[]"), "[[][[][]]");
    // The quote stays single here: GLOB escaping and SQL quoting are separate steps, and a pattern
    // placed in a literal needs both.
    EXPECT_EQ(escapeGlobPattern("a*b?c'"), "a[*]b[?]c'");
    // Each quote is doubled on its own, so the three in the input become six.
    EXPECT_EQ(escapeSqlText("'x''"), "''x''''");
}

// A presets and tagMap table with one preset per folder.
class FolderFilter : public testing::Test {
protected:
    // The ids follow the order of kPaths from 1 upwards, and the counting test below relies on
    // that.
    FolderFilter()
    {
        db.exec("CREATE TABLE main.presets(presetID INTEGER PRIMARY KEY, name TEXT, format INT, path TEXT);"
                "CREATE TABLE main.tagMap(presetID INTEGER, tagID INTEGER);");
        for (const char* path : kPaths) {
            // The path is bound, not written into the SQL, so the stored text does not pass
            // through the escaping that is being tested.
            AM_Sqlite::Statement insert(db, "INSERT INTO main.presets(name, format, path) VALUES('p', 1, ?);");
            insert.bindText(1, path);
            insert.stepDone();
        }
    }

    std::vector<std::string> selected(const std::string& folder)
    {
        std::vector<std::string> paths;
        // The table needs the alias p because the filter is built for the column "p.path".
        AM_Sqlite::Statement query(db, "SELECT path FROM main.presets p WHERE " + buildPathFilter(folder, "p.path"));
        while (query.step() == SQLITE_ROW)
            paths.push_back(query.columnText(0));
        return paths;
    }

    // The folders have neighbours that a careless filter would take in: "Bassline" shares a prefix
    // with "Bass", "DrumsOld" fits "Drums*", "A1" fits "A[1]", "Why" fits "Wh?", and "Basse"
    // differs from "Bässe" by one accent.
    static constexpr const char* kPaths[] = {
        "/Local/Bass",      "/Local/Bass/Sub",  "/Local/Bassline",  "/Local/Drums*",   "/Local/Drums*/In",
        "/Local/DrumsOld",  "/Local/DrumsOld/y", "/Local/A[1]",     "/Local/A[1]/Sub", "/Local/A1",
        "/Local/Wh?",       "/Local/Why",       "/Local/Joe's",     "/Local/Joe's/x",  "/Local/Bässe",
        "/Local/Bässe/Tief", "/Local/Basse",
    };
    AM_Sqlite::Database db{":memory:"};
};

TEST_F(FolderFilter, SelectsTheFolderAndBelowOnly)
{
    struct Case {
        const char* folder;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {"/Local/Bass", {"/Local/Bass", "/Local/Bass/Sub"}},
        {"/Local/Drums*", {"/Local/Drums*", "/Local/Drums*/In"}},
        {"/Local/A[1]", {"/Local/A[1]", "/Local/A[1]/Sub"}},
        {"/Local/Wh?", {"/Local/Wh?"}},
        {"/Local/Joe's", {"/Local/Joe's", "/Local/Joe's/x"}},
        {"/Local/Bässe", {"/Local/Bässe", "/Local/Bässe/Tief"}},
        {"/", std::vector<std::string>(std::begin(kPaths), std::end(kPaths))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        // The query has no ORDER BY, so the order of the rows is left open.
        EXPECT_THAT(selected(c.folder), UnorderedElementsAreArray(c.expected));
    }
}

// By the order of kPaths, preset 1 is "/Local/Bass", 2 is "/Local/Bass/Sub" and 3 is
// "/Local/Bassline". The folder filter for "/Local/Bass" therefore takes in 1 and 2 but not 3.
TEST_F(FolderFilter, CountsJoinedMarksAndLeavesJunkOut)
{
    // Preset 1 carries two favourite marks, preset 2 the junk mark, preset 3 a tag.
    db.exec("INSERT INTO main.tagMap VALUES(1, 1), (1, 2), (2, 0), (3, 10001);");
    const auto count = [this](const std::string& sql) { return db.queryInt64(sql.c_str()); };
    const std::optional<std::string> bass("/Local/Bass");

    // Two marks below 10000: counted twice (the list gives two rows).
    EXPECT_EQ(count(buildPresetCountQuery("", true, bass)), 3);
    // Preset 2 drops out with its junk mark and the two joined rows of preset 1 remain; with junk
    // it was 2 + 1 = 3.
    EXPECT_EQ(count(buildPresetCountQuery("", false, bass)), 2);
    // The tagged count does not join tagMap, so preset 1 counts once in spite of its two marks.
    EXPECT_EQ(count(buildTaggedPresetCountQuery(1, true, bass)), 1);
    // The junk mark without junk: nothing.
    EXPECT_EQ(count(buildTaggedPresetCountQuery(0, false, std::nullopt)), 0);
    EXPECT_EQ(count(buildTaggedPresetCountQuery(0, true, std::nullopt)), 1);

    // The sub-select finds preset 3 by tag 10001, while the join leaves that tag out. The LEFT
    // JOIN still gives the preset one row, with a null in the tag column.
    AM_Sqlite::Statement list(db, buildTaggedPresetListQuery(10001, true, std::nullopt));
    ASSERT_EQ(list.step(), SQLITE_ROW);
    EXPECT_EQ(list.columnInt64(0), 3);
    EXPECT_TRUE(list.columnIsNull(4)); // tags of 10000 and above are not joined
    EXPECT_EQ(list.step(), SQLITE_DONE);
}

} // namespace
