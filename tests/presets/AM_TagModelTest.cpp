/*
 * Builds small tags databases, attaches them to a preset connection as tagsDB, loads them into a
 * Description and checks its answers by id and by name. Data takes one path: description text into
 * tables, tables into the model, then lookups on the model alone, so a change to the tables is
 * seen only after another load. The last tests write the tables by hand to reach layouts and id
 * ranges that the text builder is not used for. Expected ids come from the position of groups and
 * tags in the text, so editing the shared vocabulary shifts numbers across several tests.
 */
#include "presets/AM_TagModel.h"

#include "presets/AM_Tags.h"
#include "support/AM_TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using testing::ElementsAre;
using Mode = AM_Tags::Description::NameMode;

// A preset database connection with a tags database built from the texts
// attached as tagsDB.
class TagModel : public testing::Test {
protected:
    // Call it at most once per test, since SQLite refuses a second attachment under the same name.
    // The inner block closes the building connection first, so the preset connection attaches a
    // finished file. The tables must exist before either reader fills them.
    void attachBuilt(const std::string& description, const std::string& mapping = "Synth\n")
    {
        const std::string path = AM_Test::makeTempDir("model") + "/Model.tagsdb";
        {
            const AM_Sqlite::Database tagsDb(path);
            AM_Tags::createTables(tagsDb, "Model");
            AM_Tags::readDescription(tagsDb, description, "test");
            AM_Tags::readNksMapping(tagsDb, mapping);
        }
        main.exec("ATTACH DATABASE '" + path + "' AS tagsDB;");
    }

    void load()
    {
        // Some tests load twice, so the model is emptied first and nothing of the previous load
        // can linger in the result.
        model.clear();
        model.load(main);
    }

    // Looks a group up by its stored name, not by the name displayed. The reference is into the
    // model and should not be kept across another load.
    const AM_Tags::TagGroup& group(const char* name)
    {
        const AM_Tags::TagGroup* found = model.findGroupByStoredName(name);
        EXPECT_NE(found, nullptr) << name;
        // A missing group is reported above, then answered with an empty one, so the test goes on
        // to readable mismatches without following a null pointer. It is static because the
        // returned reference must outlive the call.
        static const AM_Tags::TagGroup none;
        return found ? *found : none;
    }

    AM_Sqlite::Database main{":memory:"};
    AM_Tags::Description model;
};

// Groups are numbered in order of appearance: Favourites 0, Categories 1, Bass 2, Kick 3, Style 4,
// Character 5, Features 6. A tag's id is the group number times 10000 plus its position. A
// sub-group's own name is its first tag, so Bass is 20000, Analog 20001 and Acoustic 20002, while
// a top-level group starts directly with its listed tags, making House 40000.
constexpr char kBassVocabulary[] = "Favourites: 2\n"
                                   "Categories:\n'\nBass/Low: Analog/Ana/Analogue, Acoustic,\nKick: Deep\n'\n"
                                   "Style:\n'\nHouse, Techno\n'\n"
                                   "Character:\n'\nBright, Dark\n'\n"
                                   "Features:\n'\nMono\n'\n";

TEST_F(TagModel, LoadsGroupsTagsAndRanges)
{
    attachBuilt(kBassVocabulary);
    load();
    // Five top-level groups plus the sub-groups Bass and Kick.
    ASSERT_EQ(model.groups.size(), 7u);
    EXPECT_EQ(model.nksKind, 0);
    EXPECT_EQ(model.nksVersion, 1);
    EXPECT_TRUE(model.displaysGroups);
    const AM_Tags::TagGroup& bass = group("Bass");
    EXPECT_EQ(bass.id, 2);
    // A missing parent becomes -1 and fails the comparison, where reading an empty optional
    // directly would be undefined or throw.
    EXPECT_EQ(bass.parent.value_or(-1), 1);
    EXPECT_THAT(bass.alternativeNames, ElementsAre("Low"));
    EXPECT_EQ(bass.firstTagId, 20000);
    // The last id is inclusive: three tags occupy 20000 to 20002.
    EXPECT_EQ(bass.lastTagId, 20002);
    ASSERT_EQ(bass.tags.size(), 3u);
    EXPECT_THAT(bass.tags[1].alternativeNames, ElementsAre("Ana", "Analogue"));
    EXPECT_EQ(group("Character").mode, 1);
    EXPECT_EQ(group("Favourites").firstTagId, 0);
    EXPECT_EQ(group("Features").displayName, "Features");
    // A group without tags contains no id.
    const AM_Tags::TagGroup& categories = group("Categories");
    EXPECT_FALSE(categories.containsId(10000));
    // With the first id at the largest possible value, no ordinary id can lie at or above it, so
    // an empty group needs no special case in range checks.
    EXPECT_EQ(categories.firstTagId, std::numeric_limits<std::int64_t>::max());
}

TEST_F(TagModel, TagNamesInTheirThreeForms)
{
    attachBuilt(kBassVocabulary);
    load();
    struct Case {
        std::int64_t id;
        Mode mode;
        const char* name;
    };
    // The group part is dropped when a tag bears its sub-group's name, so 20000 reads "Bass" and
    // not "Bass:Bass". The alternative form takes the first alternative, "Ana" for Analog, and
    // falls back to the plain name where there is none, as for Acoustic. Unknown and negative ids
    // give an empty text, not an error.
    const Case cases[] = {
        {20001, Mode::withGroup, "Bass:Analog"},
        {20000, Mode::withGroup, "Bass"},
        {20001, Mode::plain, "Analog"},
        {20001, Mode::alternative, "Ana"},
        {20002, Mode::alternative, "Acoustic"},
        {40000, Mode::withGroup, "House"},   // a top-level group's tag has no group part
        {0, Mode::plain, "Junk"},
        {1, Mode::alternative, "1"},
        {20003, Mode::withGroup, ""},        // past every range
        {10000, Mode::plain, ""},
        {-5, Mode::plain, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(model.tagName(c.id, c.mode), c.name);
    }
    const std::vector<std::int64_t> list{20001, 20000};
    // The given order is kept and repeated ids are written again, unlike parsing, which sorts and
    // removes duplicates.
    EXPECT_EQ(model.tagNames(list), "Bass:Analog, Bass");
    const std::vector<std::int64_t> twice{20001, 20001};
    EXPECT_EQ(model.tagNames(twice), "Bass:Analog, Bass:Analog");
    EXPECT_EQ(model.tagNames({}), "");
}

TEST_F(TagModel, ParseTagListBySubGroupsOrByTheGroupsOwnTags)
{
    attachBuilt(kBassVocabulary);
    load();
    struct Case {
        const char* group;
        const char* text;
        std::vector<std::int64_t> ids;
    };
    // Under Categories, which has sub-groups, an entry is group:tag, or a bare group name meaning
    // that group's first tag; a bare "Analog" is therefore looked up as a group and finds nothing.
    // Under Style, which has none, an entry is one of its own tags. Matching is case-sensitive and
    // unknown entries are skipped silently. The result is ascending without repeats:
    // "Kick:Deep,Kick:Deep, Bass:Acoustic" gives 20002, 30001.
    const Case cases[] = {
        {"Categories", "Bass:Analog, Bass, Nowhere", {20000, 20001}},
        {"Categories", "Bass:Analogue", {20001}},
        {"Categories", "Low:Ana, Kick", {20001, 30000}},  // alternative group and tag names
        {"Categories", "Kick:Deep,Kick:Deep, Bass:Acoustic", {20002, 30001}},
        {"Categories", "bass:analog, Analog, :Analog, Bass:", {}},
        {"Style", "Techno, House, Bass:Analog, Bass, Nothing", {40000, 40001}},
        {"Style", "", {}},
        {"Character", "Dark", {50001}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.group << ": " << c.text);
        EXPECT_EQ(model.parseTagList(c.text, group(c.group)), c.ids);
    }
    const std::vector<const AM_Tags::TagGroup*> subs = model.subGroupsOfGroup(group("Categories"));
    ASSERT_EQ(subs.size(), 2u);
    EXPECT_EQ(subs[0]->name, "Bass");
    EXPECT_EQ(subs[1]->name, "Kick");
    // Having no sub-groups is what sends the parser to the group's own tags.
    EXPECT_TRUE(model.subGroupsOfGroup(group("Style")).empty());
}

TEST_F(TagModel, MappingEntriesByNameThenAlternative)
{
    // "Analog" is an alternative of tag 1 and the name of tag 2, so a single pass testing both
    // would stop at tag 1. Names have to be tried over the whole list before alternatives.
    const std::vector<AM_Tags::Tag> tags{{1, "Soft", {"Analog"}}, {2, "Analog", {}}, {3, "Warm", {"Soft", "Mild"}}};
    EXPECT_EQ(AM_Tags::findMappingEntry(tags, "Analog")->id, 2); // a name beats an earlier alternative
    EXPECT_EQ(AM_Tags::findMappingEntry(tags, "Mild")->id, 3);
    EXPECT_EQ(AM_Tags::findMappingEntry(tags, "Soft")->id, 1);
    EXPECT_EQ(AM_Tags::findMappingEntry(tags, "soft"), nullptr);
    // Despite its name, copyTagName answers the first alternative where there is one, here "Soft"
    // and not "Warm". The record copy below keeps the name and the alternatives unchanged.
    EXPECT_EQ(AM_Tags::Description::copyTagName(tags[2]), "Soft");
    const AM_Tags::Tag copy = AM_Tags::Description::copyTagRecord(tags[2]);
    EXPECT_EQ(copy.name, "Warm");
    EXPECT_THAT(copy.alternativeNames, ElementsAre("Soft", "Mild"));
}

TEST_F(TagModel, NksTablesAreLoadedRowByRow)
{
    attachBuilt(kBassVocabulary, AM_Test::readFile(AM_Test::dataPath("presets/Fixture_TagList.nksmap")));
    load();
    ASSERT_TRUE(model.nksMapping.has_value());
    const AM_Tags::NksMappingRows& rows = *model.nksMapping;
    // The version depends on the mapping text: the one-line default used by other tests gives 1,
    // this fixture gives 0.
    EXPECT_EQ(model.nksVersion, 0);
    EXPECT_EQ(rows.typeMappings.size(), 6u);
    // Indexes into the rows rely on the order of the fixture file, so inserting a line before the
    // fifth type mapping changes what is checked here.
    EXPECT_EQ(rows.typeMappings[4].mapType, 1);
    EXPECT_EQ(rows.typeMappings[4].type, "Synth Lead");
    ASSERT_EQ(rows.featureModes.size(), 1u);
    EXPECT_EQ(rows.featureModes[0].name, "Mono");
    EXPECT_EQ(rows.featureModes[0].mode, "Monophonic");
    ASSERT_EQ(rows.characterModes.size(), 1u);
    ASSERT_EQ(rows.categoryModes.size(), 1u);
    EXPECT_EQ(rows.categoryModes[0].mode, "Percussive");
    ASSERT_EQ(rows.predefinedTypes.size(), 1u);
    EXPECT_EQ(rows.predefinedTypes[0].subType, "");
    EXPECT_THAT(rows.predefinedModes, ElementsAre("Percussive"));

    // An effect product shows "Features" as "Application" and keeps the stored name.
    main.exec("UPDATE tagsDB.tagGlobals SET NKSKind=1;");
    // The model holds copies of the table values; the UPDATE has no effect on it until this load.
    load();
    EXPECT_EQ(model.nksKind, 1);
    EXPECT_EQ(group("Features").displayName, "Application");
}

TEST_F(TagModel, OnlyTheFavouritesGroupGivesNoMapping)
{
    attachBuilt("Favourites: 4\n");
    load();
    ASSERT_EQ(model.groups.size(), 1u);
    // The default mapping text was read here as well, yet the optional stays empty: with
    // Favourites as the sole group there is nothing to map.
    EXPECT_FALSE(model.nksMapping.has_value());
}

// Tags databases of older or foreign layouts, written table by table.
TEST_F(TagModel, OlderLayoutsLoadWithDefaults)
{
    struct Case {
        const char* what;
        const char* globals;
        bool categoryModes;
        bool displaysGroups;
        std::int32_t kind;
        std::int32_t version;
    };
    // Absent columns, an absent row and NULL values lead to different results. A missing
    // displaysGroups counts as true, a missing NKSKind as 0 and a missing NKSVersion as 1. Without
    // a row the outcome is true, 1 and 0. NULL in an existing row reads as zero, so displaysGroups
    // becomes false.
    const Case cases[] = {
        {"complete", "CREATE TABLE tagsDB.tagGlobals(displaysGroups INT, NKSKind INT, NKSVersion INT);"
                     "INSERT INTO tagsDB.tagGlobals VALUES(0, 0, 1);",
         true, false, 0, 1},
        {"no displaysGroups and NKSKind", "CREATE TABLE tagsDB.tagGlobals(NKSVersion INT);"
                                          "INSERT INTO tagsDB.tagGlobals VALUES(0);",
         true, true, 0, 0},
        {"no NKSVersion", "CREATE TABLE tagsDB.tagGlobals(displaysGroups INT, NKSKind INT);"
                          "INSERT INTO tagsDB.tagGlobals VALUES(1, 1);",
         false, true, 1, 1},
        {"no row", "CREATE TABLE tagsDB.tagGlobals(displaysGroups INT, NKSKind INT, NKSVersion INT);", true, true, 1,
         0},
        {"NULL values", "CREATE TABLE tagsDB.tagGlobals(displaysGroups INT, NKSKind INT, NKSVersion INT);"
                        "INSERT INTO tagsDB.tagGlobals VALUES(NULL, NULL, NULL);",
         true, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh connection for each case, because the name tagsDB and its tables would otherwise
        // still be there from the case before.
        AM_Sqlite::Database connection(":memory:");
        connection.exec("ATTACH DATABASE ':memory:' AS tagsDB;");
        connection.exec(c.globals);
        // Several values are NULL on purpose: the mode of Favourites and the maptype must load as
        // 0, the subtype as an empty text. Tag 77 points to group 9, which has no row.
        connection.exec(
            "CREATE TABLE tagsDB.tagGroups(tagGroupID INTEGER, name TEXT, mode INTEGER, parentID INTEGER, alt TEXT);"
            "CREATE TABLE tagsDB.tags(tagID INTEGER, name TEXT, tagGroupID INTEGER, alt TEXT);"
            "INSERT INTO tagsDB.tagGroups VALUES(0, 'Favourites', NULL, NULL, NULL), (1, 'Features', 0, NULL, NULL);"
            "INSERT INTO tagsDB.tags VALUES(0, 'Junk', 0, NULL), (10000, 'Mono', 1, NULL),"
            " (77, 'Stray', 9, NULL);"
            "CREATE TABLE tagsDB.NKSPreDefinedTypes(type TEXT, subtype TEXT);"
            "CREATE TABLE tagsDB.NKSPreDefinedModes(mode TEXT);"
            "CREATE TABLE tagsDB.NKSTypes(maptype INTEGER, category TEXT, subcategory TEXT, type TEXT, subtype TEXT);"
            "INSERT INTO tagsDB.NKSTypes VALUES(NULL, 'a', 'b', 'Drums', NULL);"
            "CREATE TABLE tagsDB.NKSFeatureApplicationModes(feature TEXT, mode TEXT);"
            "CREATE TABLE tagsDB.NKSCharacterModes(character TEXT, mode TEXT);");
        // When the table is left out, loading must still succeed and give an empty list.
        if (c.categoryModes) {
            connection.exec("CREATE TABLE tagsDB.NKSCategoryModes(category TEXT, subcategory TEXT, mode TEXT);"
                            "INSERT INTO tagsDB.NKSCategoryModes VALUES('a', 'b', 'Dry');");
        }
        AM_Tags::Description loaded;
        loaded.load(connection);
        EXPECT_EQ(loaded.displaysGroups, c.displaysGroups);
        EXPECT_EQ(loaded.nksKind, c.kind);
        EXPECT_EQ(loaded.nksVersion, c.version);
        ASSERT_EQ(loaded.groups.size(), 2u);
        EXPECT_EQ(loaded.groups[0].mode, 0);
        // The tag of a group that does not exist is left out.
        EXPECT_EQ(loaded.groups[0].tags.size(), 1u);
        EXPECT_EQ(loaded.tagName(77, Mode::plain), "");
        ASSERT_TRUE(loaded.nksMapping.has_value());
        ASSERT_EQ(loaded.nksMapping->typeMappings.size(), 1u);
        EXPECT_EQ(loaded.nksMapping->typeMappings[0].mapType, 0);
        EXPECT_EQ(loaded.nksMapping->typeMappings[0].subType, "");
        EXPECT_EQ(loaded.nksMapping->categoryModes.size(), c.categoryModes ? 1u : 0u);
    }
}

TEST_F(TagModel, SubGroupsWinOverAnEnclosingParentRange)
{
    // Categories owns tags 10000 and 30000, so its range spans that of Bass, 20000 to 20005. Its
    // row also comes first, so taking the first group whose range fits would answer Categories for
    // the Bass tags.
    main.exec("ATTACH DATABASE ':memory:' AS tagsDB;"
              "CREATE TABLE tagsDB.tagGroups(tagGroupID INTEGER, name TEXT, mode INTEGER, parentID INTEGER, alt TEXT);"
              "CREATE TABLE tagsDB.tags(tagID INTEGER, name TEXT, tagGroupID INTEGER, alt TEXT);"
              "INSERT INTO tagsDB.tagGroups VALUES(1, 'Categories', 0, NULL, NULL), (2, 'Bass', 0, 1, NULL),"
              " (3, 'Empty', 0, 1, NULL);"
              "INSERT INTO tagsDB.tags VALUES(10000, 'Misc', 1, NULL), (30000, 'Other', 1, NULL),"
              " (20000, 'Bass', 2, NULL), (20005, 'Sub', 2, NULL);");
    model.load(main);
    EXPECT_EQ(model.groupOfTag(20000)->name, "Bass");
    // Only ranges decide here: no tag 25000 exists, but it lies between 10000 and 30000 and
    // outside Bass.
    EXPECT_EQ(model.groupOfTag(25000)->name, "Categories");
    EXPECT_EQ(model.tagName(20005, Mode::withGroup), "Bass:Sub");
    // Inside a range but carried by no tag: no name.
    EXPECT_EQ(model.tagName(20003, Mode::withGroup), "");
    // A group named without ":" that has no tags gives no id.
    EXPECT_TRUE(model.parseTagList("Empty", group("Categories")).empty());
    // Failing group or tag queries reach the caller.
    AM_Sqlite::Database bare(":memory:");
    AM_Tags::Description unloaded;
    // Nothing is attached as tagsDB, so the first query fails. Loading tolerates missing optional
    // tables and columns, but not missing groups or tags.
    EXPECT_THROW(unloaded.load(bare), AM_Sqlite::exceptions::error);
}

} // namespace
