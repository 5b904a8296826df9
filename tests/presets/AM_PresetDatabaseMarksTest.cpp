// Junk and favourite marks (one per preset), mark and tag reads, one
// preset's meta data grouped by tag group, and the old mark files with the
// quirks of their reader.

#include "AM_PresetLibraryFixture.h"

#include "support/AM_TestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

namespace fs = boost::filesystem;
using AM_Presets::Database;
using AM_PresetTest::Library;
using AM_PresetTest::presetText;
using AM_PresetTest::rows;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Pair;

// One scanned preset that has every text field and tags in three groups. The marks and the tags
// from the file share main.tagMap and are told apart by id: marks lie below 10000, file tags at
// 10000 and above.
class PresetMarks : public testing::Test {
protected:
    void SetUp() override
    {
        library.write("A.z2o", presetText("Author:\n'Ann'\nUsage:\n'live'\nDescription:\n'deep'\nBank:\n'B1'\n"
                                          "Categories:\n'\nDrums: Kick,\nBass: Analog,\n'\nCharacter:\n'\nDark\n'\n"));
        database = library.open(library.databaseFile, {{"/Local", library.folder}, {"/User", userFolder()}});
        ASSERT_TRUE(Library::scanAndWait(*database, library));
        id = db().queryInt64("SELECT presetID FROM main.presets WHERE name='A';");
    }
    // A sibling of the library folder, not a child, so a preset placed there is found under
    // "/User" and not under "/Local" as well.
    fs::path userFolder() const { return library.folder.parent_path() / "User"; }
    Database::Impl& impl() { return implOf(*database); }
    const AM_Sqlite::Database& db() { return impl().connection; }
    // The change counter. The tests read it before and after a call to see whether the call
    // counted as a change.
    std::int64_t counter() { return db().queryInt64("SELECT dbcc FROM main.globals;"); }
    std::vector<std::string> marksOf(std::int64_t preset)
    {
        return rows(db(), "SELECT tagID FROM main.tagMap WHERE presetID=" + std::to_string(preset) +
                              " AND tagID < 10000 ORDER BY tagID;");
    }
    std::int64_t tagCount() { return db().queryInt64("SELECT COUNT(*) FROM main.tagMap WHERE tagID >= 10000;"); }

    Library library;
    std::unique_ptr<Database> database;
    std::int64_t id = 0;
};

TEST_F(PresetMarks, APresetCarriesAtMostOneMark)
{
    // The fixture's "Favourites" group has three marks: junk (0), 1 and 2.
    struct Case {
        const char* name;
        std::vector<int> before;
        std::int32_t index;
        bool result;
        std::vector<std::string> after;
        bool bumped;
    };
    // With three marks the valid indexes are 0 to 2, and -1 clears. The result tells whether the
    // index was accepted, not whether anything changed: setting 2 over 2 returns true but leaves
    // the counter alone. Indexes 3 and -2 return false and leave the old mark 1 in place.
    const std::vector<Case> cases{
        {"mark", {}, 1, true, {"1"}, true},
        {"junk replaced", {0}, 2, true, {"2"}, true},
        {"same mark", {2}, 2, true, {"2"}, false},
        {"clear nothing", {}, -1, true, {}, false},
        {"clear", {1}, -1, true, {}, true},
        {"two old marks become one", {1, 2}, 0, true, {"0"}, true},
        {"outside the group", {1}, 3, false, {"1"}, false},
        {"below -1", {1}, -2, false, {"1"}, false},
    };
    const std::int64_t tags = tagCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The starting marks are written by plain SQL, past the method under test. The table
        // accepts two marks for one preset, so the rule of a single mark is kept by the method and
        // not by the schema.
        db().exec("DELETE FROM main.tagMap WHERE tagID < 10000;");
        for (const int mark : c.before)
            db().exec("INSERT INTO main.tagMap VALUES(" + std::to_string(id) + ", " + std::to_string(mark) + ");");
        // Read after the starting rows are in place, so the comparison covers the one call alone.
        const std::int64_t before = counter();
        EXPECT_EQ(impl().setPresetTagInRange(id, c.index), c.result);
        EXPECT_EQ(marksOf(id), c.after);
        EXPECT_EQ(counter(), before + (c.bumped ? 1 : 0));
        // Replacing or clearing a mark deletes from the table that also holds the file's tags;
        // none of those may go with it.
        EXPECT_EQ(tagCount(), tags);
    }
}

TEST_F(PresetMarks, MarkAndTagReads)
{
    EXPECT_EQ(impl().getPresetTagInRange(id), std::nullopt); // tags of 10000 and above are no mark
    ASSERT_TRUE(impl().setPresetTagInRange(id, 0));
    // 0 is a real mark, junk, and differs from having none. Callers must test whether the optional
    // holds a value, not whether the value is zero.
    EXPECT_EQ(impl().getPresetTagInRange(id), 0);
    const std::int64_t dark = AM_PresetTest::tagId(db(), "Dark");
    EXPECT_TRUE(impl().hasTag(id, dark));
    // hasTag makes no difference between marks and file tags: any id in the preset's rows counts.
    EXPECT_TRUE(impl().hasTag(id, 0));
    EXPECT_FALSE(impl().hasTag(id, dark + 1));
    EXPECT_FALSE(impl().hasTag(id + 100, dark));
}

TEST_F(PresetMarks, MetaDataGroupsTheTagsAndLeavesTheMarksOut)
{
    // Two marks are put in, so that a mark leaking into the result would show up as an additional
    // group below.
    db().exec("INSERT INTO main.tagMap VALUES(" + std::to_string(id) + ", 0), (" + std::to_string(id) + ", 2);");
    const std::unique_ptr<AM_Presets::MetaData> metaData = impl().getPresetMetaData(id);
    EXPECT_EQ(metaData->reserved, 0);
    EXPECT_EQ(metaData->author, "Ann");
    EXPECT_EQ(metaData->use, "live");
    EXPECT_EQ(metaData->desc, "deep");
    EXPECT_EQ(metaData->bank, "B1");
    // The group ids are looked up by name at run time. The name must exist, as the result is used
    // without a check.
    const auto groupId = [this](const char* name) { return impl().tags.findGroupByStoredName(name)->id; };
    // Bass comes before Drums although the file names Drums first, so the order of the groups does
    // not follow the file.
    EXPECT_THAT(metaData->tags,
                ElementsAre(Pair(groupId("Bass"), ElementsAre(AM_PresetTest::tagId(db(), "Analog"))),
                            Pair(groupId("Drums"), ElementsAre(AM_PresetTest::tagId(db(), "Kick"))),
                            Pair(groupId("Character"), ElementsAre(AM_PresetTest::tagId(db(), "Dark")))));
    // The statement is released once the data is read, so it does not stay open on the connection
    // between calls.
    EXPECT_FALSE(impl().presetMetaDataStatement.holdsStatement());
    // An unknown preset id gives an object without tags, not a null pointer.
    EXPECT_TRUE(impl().getPresetMetaData(id + 100)->tags.empty());
}

TEST_F(PresetMarks, OldMarkFilesMarkTheListedPresetsWithTheReadersQuirks)
{
    library.write("Drums/Kick.z2o", presetText(""));
    library.write("Drums/Snare.z2o", presetText(""));
    library.write("Pads/Soft.z2o", presetText(""));
    // Warm exists below "/User" only, while the mark file names just "/Pads/". The lookup
    // therefore has to go on to the second search path after "/Local" has no such preset.
    fs::create_directories(userFolder() / "Pads");
    ASSERT_TRUE(AM_Test::writeFile((userFolder() / "Pads" / "Warm.z2o").string(), presetText("")));
    ASSERT_TRUE(impl().rescan(false, false, Database::ScanType::full));
    Library::waitForScan(*database);
    // A preset stored with an empty folder path: the one a name before any folder entry finds.
    ASSERT_NE(impl().insertPresetRow("Top", 1, "", 1, "", "", "", ""), -1);
    const auto idOf = [this](const char* name) {
        return db().queryInt64((std::string("SELECT presetID FROM main.presets WHERE name='") + name + "';").c_str());
    };

    const fs::path file = library.folder.parent_path() / "Junk.db.txt";
    // Soft is the last entry without a line end: "Soft.z2" is looked up, not found.
    ASSERT_TRUE(AM_Test::writeFile(file.string(), "Top.z2o\n/Drums/\nKick.z2o\r\n\tSnare.z2o\n/Pads/\nWarm.z2o\nSoft.z2o"));
    const std::int64_t before = counter();
    // A line such as "/Drums/" sets the folder for the names after it. Kick and Snare are looked
    // up there, with the carriage return and the tab around them ignored; "/Pads/" then replaces
    // that folder for Warm and Soft.
    impl().importLegacyFavouritesFile(file, 0, false);
    EXPECT_THAT(marksOf(idOf("Top")), ElementsAre("0"));
    EXPECT_THAT(marksOf(idOf("Kick")), ElementsAre("0"));
    EXPECT_THAT(marksOf(idOf("Snare")), ElementsAre("0"));
    EXPECT_THAT(marksOf(idOf("Warm")), ElementsAre("0")); // found below "/User"
    EXPECT_THAT(marksOf(idOf("Soft")), IsEmpty());
    EXPECT_THAT(marksOf(id), IsEmpty());
    // Four presets were marked, but the whole import counts as one change.
    EXPECT_EQ(counter(), before + 1);

    // With a line end the last entry is read whole; a mark it had is replaced.
    ASSERT_TRUE(AM_Test::writeFile(file.string(), "/Pads/\nSoft.z2o\nWarm.z2o\n"));
    // Warm still has mark 0 from the first import. It must end with 1 alone, so the import keeps
    // to one mark per preset as well.
    impl().importLegacyFavouritesFile(file, 1, false);
    EXPECT_THAT(marksOf(idOf("Soft")), ElementsAre("1"));
    EXPECT_THAT(marksOf(idOf("Warm")), ElementsAre("1"));
    // Not a regular file, an index outside the group: nothing.
    impl().importLegacyFavouritesFile(library.folder, 1, false);
    // The group has three marks, so 5 names none of them, and Soft keeps its 1.
    impl().importLegacyFavouritesFile(file, 5, false);
    EXPECT_THAT(marksOf(idOf("Soft")), ElementsAre("1"));
}

TEST(PresetMarksImport, TheFirstBuildOfANewFileImportsTheOldMarkFilesOnce)
{
    Library library;
    library.write("Kick.z2o", presetText(""));
    library.write("Pads/Soft.z2o", presetText(""));
    // The search path's own folder is the folder entry "/".
    ASSERT_TRUE(AM_Test::writeFile((library.folder / "Junk.db.txt").string(), "/\nKick.z2o\n"));
    // The file name decides the mark: entries of Junk.db.txt get 0 and those of Favourites.db.txt
    // get 1. Both files must be in place before the first scan, which is the one that reads them.
    ASSERT_TRUE(AM_Test::writeFile((library.folder / "Favourites.db.txt").string(), "/Pads/\nSoft.z2o\n"));
    auto database = library.open(library.databaseFile, {{"/Local", library.folder}});
    ASSERT_TRUE(Library::scanAndWait(*database, library));
    const AM_Sqlite::Database& db = implOf(*database).connection;
    const std::vector<std::string> marks{"Kick|0", "Soft|1"};
    EXPECT_EQ(rows(db, "SELECT p.name, m.tagID FROM main.presets p JOIN main.tagMap m ON m.presetID = p.presetID "
                       "ORDER BY p.name;"),
              marks);

    // A later scan does not read them again.
    ASSERT_TRUE(implOf(*database).setPresetTagInRange(
        db.queryInt64("SELECT presetID FROM main.presets WHERE name='Kick';"), -1));
    // Both mark files are still on disk during this full rescan. If they were read again, Kick
    // would get its junk mark back.
    ASSERT_TRUE(implOf(*database).rescan(false, false, Database::ScanType::full));
    Library::waitForScan(*database);
    // Soft's mark is still there although the old file was not read again, so a full rescan
    // carries existing marks over.
    EXPECT_THAT(rows(db, "SELECT p.name, m.tagID FROM main.presets p JOIN main.tagMap m ON m.presetID = p.presetID;"),
                ElementsAre("Soft|1"));
}

} // namespace
