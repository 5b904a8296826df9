// Preset rows between scans: database paths of folders (whole components
// compared), look-ups, and the additions, removals, renames and moves of
// presets and folders, also for folder names with GLOB metacharacters,
// quotes and non-ASCII letters, and with failed write steps.

#include "AM_PresetLibraryFixture.h"

#include "presets/AM_PresetDatabasePaths.h"

#include <boost/filesystem/operations.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

namespace fs = boost::filesystem;
using AM_Presets::Database;
using AM_PresetTest::CallRecorder;
using AM_PresetTest::Library;
using AM_PresetTest::presetText;
using AM_PresetTest::rows;
using AM_SqliteTesting::Operation;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

// Both directions are checked against the same two roots, one stored with a trailing slash and one
// without, so neither spelling of a root may leave a doubled or missing separator in the result.
TEST(PresetDatabasePaths, CompareWholeComponents)
{
    Database database(":memory:");
    Database::Impl& impl = implOf(database);
    impl.searchPaths = {{"/Local", "/home/u/Presets"}, {"/User", "/home/u/User/"}};
    struct Case {
        const char* folder;
        const char* databasePath;
    };
    // "/home/u/PresetsOld" begins with the text of the first root but is another folder, and
    // "/home/u" lies above both roots; each gives an empty string, which stands for "not in a
    // search path".
    for (const Case& c : {Case{"/home/u/Presets/Bass", "/Local/Bass"}, Case{"/home/u/Presets", "/Local"},
                          Case{"/home/u/Presets/", "/Local"}, Case{"/home/u/PresetsOld", ""},
                          Case{"/home/u/User/Pads/Soft", "/User/Pads/Soft"}, Case{"/home/u", ""}}) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(AM_Presets::splitPresetPath(impl.searchPaths, c.folder), c.databasePath);
    }
    // The way back follows the same rule: "/Locals/x" shares only text with "/Local", and "Local"
    // lacks the leading slash, so both give an empty path.
    for (const Case& c : {Case{"/home/u/Presets/Bass", "/Local/Bass"}, Case{"/home/u/Presets", "/Local"},
                          Case{"", "/Locals/x"}, Case{"/home/u/User/Pads", "/User/Pads"}, Case{"", "Local"}}) {
        SCOPED_TRACE(c.databasePath);
        EXPECT_EQ(impl.toFileSystemPath(c.databasePath), c.folder);
    }
}

// A scanned library under "/Local" whose every preset carries a favourite
// mark and a tag, with two registered delegates.
class PresetRows : public testing::Test {
protected:
    // Returns void because ASSERT_TRUE can only be used in such a function. The files must be on
    // disk before the scan that lists them.
    void build(const std::vector<std::string>& files)
    {
        for (const std::string& file : files)
            library.write(file, presetText("Character:\n'\nDark\n'\n"));
        database = library.open(library.databaseFile, {{"/Local", library.folder}});
        ASSERT_TRUE(Library::scanAndWait(*database, library));
        // Gives each scanned preset one row with tag 1, so the number of such rows equals the
        // number of presets until a test removes some.
        impl().connection.exec("INSERT INTO main.tagMap SELECT presetID, 1 FROM main.presets;");
        // Registered after the scan, and the log is cleared, so a test sees only the calls that
        // its own changes cause.
        impl().addDelegate(&a, nullptr);
        log.clear();
    }
    Database::Impl& impl() { return implOf(*database); }
    const AM_Sqlite::Database& db() { return impl().connection; }
    std::int64_t count(const std::string& sql) { return db().queryInt64(sql.c_str()); }
    // The change counter stored in the database. Tests read it before and after a change and
    // compare the difference, as its value after the scan doesn't matter.
    std::int64_t counter() { return count("SELECT dbcc FROM main.globals;"); }
    // The name goes into the SQL text as it is, so it must not contain an apostrophe. Presets are
    // stored without their extension: "A.z2o" is found as "A".
    std::int64_t idOf(const std::string& name)
    {
        return count("SELECT presetID FROM main.presets WHERE name='" + name + "';");
    }
    std::vector<std::string> presets()
    {
        return rows(db(), "SELECT path || '/' || name FROM main.presets ORDER BY 1;");
    }
    // Rows of main.tagMap whose preset is gone.
    std::int64_t orphans()
    {
        return count("SELECT COUNT(*) FROM main.tagMap WHERE presetID NOT IN (SELECT presetID FROM main.presets);");
    }

    // Declared before the database so that it is destroyed after it: the database goes while the
    // library object still exists. Likewise the log exists before the recorder that is given it.
    Library library;
    std::unique_ptr<Database> database;
    std::vector<std::string> log;
    CallRecorder a{"A", log};
};

TEST_F(PresetRows, LookUpByNameWithoutCaseAndByFolderExactly)
{
    build({"Bass/Kick One.z2o"});
    const std::int64_t id = idOf("Kick One");
    EXPECT_EQ(impl().getPresetID("kick one", ".z2o", "/Local/Bass"), id);
    EXPECT_EQ(impl().getPresetID("Kick One", ".z2o", "/Local/bass"), std::nullopt);
    EXPECT_EQ(impl().getPresetID("Kick One", ".fxp", "/Local/Bass"), std::nullopt);
    EXPECT_EQ(impl().getPresetIDForPath(library.folder / "Bass" / "KICK ONE.z2o"), id);
    // Appending "Old" to the root names a sibling folder that only shares the root's text, so the
    // look-up must find nothing although the rest of the path matches.
    EXPECT_EQ(impl().getPresetIDForPath(library.folder.string() + "Old/Bass/Kick One.z2o"), std::nullopt);
}

TEST_F(PresetRows, RemovingAPresetKeepsItsMarksOnlyWhenAsked)
{
    build({"A.z2o", "B.z2o"});
    // Fetched first, because after the removal no row is left from which the name could give the
    // ID.
    const std::int64_t aId = idOf("A");
    const std::int64_t before = counter();
    EXPECT_TRUE(impl().removePresets(aId, true));
    EXPECT_THAT(rows(db(), "SELECT tagID FROM main.tagMap WHERE presetID=" + std::to_string(aId) + ";"),
                ElementsAre("1"));
    EXPECT_TRUE(impl().removePresets(idOf("B"), false));
    EXPECT_THAT(presets(), IsEmpty());
    EXPECT_EQ(orphans(), 1); // only A's kept mark, waiting for the re-add
    // One step per removal, whether the marks were kept or not.
    EXPECT_EQ(counter(), before + 2);
}

// One library serves all cases, since each must leave it exactly as the snapshot taken at the
// start; a case that did change something would make the later ones fail too.
TEST_F(PresetRows, AFailedWriteStepChangesNothingAndIsReported)
{
    build({"A.z2o", "Sub/B.z2o"});
    const std::int64_t aId = idOf("A");
    const AM_PresetTest::LibrarySnapshot before = AM_PresetTest::snapshot(db());
    // The fault applies to SQL that matches failingSql at the given operation, so each case picks
    // the one write step inside its change that is to fail.
    struct Case {
        const char* name;
        const char* failingSql;
        Operation operation;
        std::function<bool()> change;
    };
    const std::vector<Case> cases{
        // The tag rows went before the row delete failed: both come back.
        {"remove", "DELETE FROM main.presets", Operation::step, [&] { return impl().removePresets(aId, false); }},
        {"rename", "UPDATE main.presets SET name", Operation::step, [&] { return impl().renamePresets(aId, "New"); }},
        {"move one", "UPDATE main.presets SET path", Operation::step,
         [&] { return impl().setPresetPath(aId, "/Local/Sub"); }},
        {"move folder", "UPDATE main.presets SET path", Operation::step,
         [&] { return impl().movePresetPaths("/Local/Sub", "/Local/Other", false); }},
        {"remove folder", "DELETE FROM main.dirCache", Operation::step,
         [&] { return impl().removeFolder("/Local/Sub"); }},
        // The change and its counter go together.
        {"counter", "UPDATE main.globals SET dbcc", Operation::exec, [&] { return impl().removePresets(aId, false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AM_PresetTest::SqlFault fault{c.failingSql, c.operation};
        {
            // The hook lives only in this block, so the snapshot below is read without it.
            AM_PresetTest::FaultHookGuard hook(&AM_PresetTest::failMatchingSql, &fault);
            EXPECT_FALSE(c.change());
        }
        // Shows that the change really reached the step meant to fail; without it, a change
        // refused earlier for another reason would pass as well.
        EXPECT_EQ(fault.hits, 1);
        EXPECT_EQ(AM_PresetTest::snapshot(db()), before);
    }
}

// The remaining presets must be listed in the order of presets(), as the test compares them
// element by element.
struct FolderCase {
    const char* name;
    const char* folder;
    std::vector<std::string> remaining;
};

// GoogleTest finds this overload by argument type and prints the folder in failure messages
// instead of the bytes of the struct.
void PrintTo(const FolderCase& c, std::ostream* out)
{
    *out << c.folder;
}

// Folders with GLOB characters stand beside siblings that they would match as patterns: "Drums*"
// matches "DrumsOld", "A[1]" matches "A1" and "Wh?" matches "Why". A removal that used the name as
// a pattern would take the sibling's presets.
const std::vector<std::string> kFolderFiles{
    "Drums/K.z2o",  "Drums/Snares/S.z2o", "DrumsOld/Y.z2o", "Drums*/X.z2o", "A[1]/P.z2o",
    "A[1]/Sub/Q.z2o", "A1/R.z2o",         "Joe's/J.z2o",    "Bässe/T.z2o",  "Wh?/W.z2o", "Why/V.z2o",
};

class RemovedFolders : public PresetRows, public testing::WithParamInterface<FolderCase> {};

TEST_P(RemovedFolders, TakeTheirPresetsMarksAndCacheRowsAndNothingElse)
{
    build(kFolderFiles);
    const std::int64_t before = counter();
    std::vector<std::string> cacheBefore = rows(db(), "SELECT dbPath FROM main.dirCache ORDER BY 1;");
    EXPECT_TRUE(impl().removeFolder(GetParam().folder));
    EXPECT_THAT(presets(), ElementsAreArray(GetParam().remaining));
    EXPECT_EQ(orphans(), 0);
    // Complements the orphan check, which can't see marks lost by surviving presets. Removing
    // "/Local/Drums" takes 2 of the 11 presets, so 9 marks must be left.
    EXPECT_EQ(count("SELECT COUNT(*) FROM main.tagMap WHERE tagID = 1;"),
              static_cast<std::int64_t>(GetParam().remaining.size()));
    // The whole folder counts as one change, however many presets it held.
    EXPECT_EQ(counter(), before + 1);
    // The cache rows of the folder and below went too, and the trees were read again.
    const std::string folder = GetParam().folder;
    std::vector<std::string> expectedCache;
    for (const std::string& path : cacheBefore) {
        // rfind with position 0 tests for a prefix only. For "/Local/Drums" this drops the folder
        // itself and "/Local/Drums/Snares", while the added slash keeps "/Local/DrumsOld".
        if (path != folder && path.rfind(folder + "/", 0) != 0)
            expectedCache.push_back(path);
    }
    // Makes sure the cache held rows for the folder at all; otherwise the comparison below would
    // pass with nothing removed.
    ASSERT_LT(expectedCache.size(), cacheBefore.size());
    EXPECT_EQ(rows(db(), "SELECT dbPath FROM main.dirCache ORDER BY 1;"), expectedCache);
    EXPECT_EQ(impl().folderTree()->nodeCount(), expectedCache.size());
}

// Each case has a separate plain name because GoogleTest doesn't accept characters such as '/',
// '*' or quotes in test names.
INSTANTIATE_TEST_SUITE_P(
    Names, RemovedFolders,
    testing::Values(
        FolderCase{"Plain", "/Local/Drums",
                   {"/Local/A1/R", "/Local/A[1]/P", "/Local/A[1]/Sub/Q", "/Local/Bässe/T", "/Local/Drums*/X",
                    "/Local/DrumsOld/Y", "/Local/Joe's/J", "/Local/Wh?/W", "/Local/Why/V"}},
        FolderCase{"Asterisk", "/Local/Drums*",
                   {"/Local/A1/R", "/Local/A[1]/P", "/Local/A[1]/Sub/Q", "/Local/Bässe/T", "/Local/Drums/K",
                    "/Local/Drums/Snares/S", "/Local/DrumsOld/Y", "/Local/Joe's/J", "/Local/Wh?/W",
                    "/Local/Why/V"}},
        FolderCase{"Brackets", "/Local/A[1]",
                   {"/Local/A1/R", "/Local/Bässe/T", "/Local/Drums*/X", "/Local/Drums/K", "/Local/Drums/Snares/S",
                    "/Local/DrumsOld/Y", "/Local/Joe's/J", "/Local/Wh?/W", "/Local/Why/V"}},
        FolderCase{"QuestionMark", "/Local/Wh?",
                   {"/Local/A1/R", "/Local/A[1]/P", "/Local/A[1]/Sub/Q", "/Local/Bässe/T", "/Local/Drums*/X",
                    "/Local/Drums/K", "/Local/Drums/Snares/S", "/Local/DrumsOld/Y", "/Local/Joe's/J",
                    "/Local/Why/V"}},
        FolderCase{"NonAscii", "/Local/Bässe",
                   {"/Local/A1/R", "/Local/A[1]/P", "/Local/A[1]/Sub/Q", "/Local/Drums*/X", "/Local/Drums/K",
                    "/Local/Drums/Snares/S", "/Local/DrumsOld/Y", "/Local/Joe's/J", "/Local/Wh?/W",
                    "/Local/Why/V"}},
        FolderCase{"Quote", "/Local/Joe's",
                   {"/Local/A1/R", "/Local/A[1]/P", "/Local/A[1]/Sub/Q", "/Local/Bässe/T", "/Local/Drums*/X",
                    "/Local/Drums/K", "/Local/Drums/Snares/S", "/Local/DrumsOld/Y", "/Local/Wh?/W",
                    "/Local/Why/V"}}),
    [](const testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

// With a slash added, an empty path would be a prefix of each database path, so taking it as a
// folder would reach the whole library.
TEST_F(PresetRows, AnEmptyFolderPathIsRefused)
{
    build({"A.z2o"});
    const AM_PresetTest::LibrarySnapshot before = AM_PresetTest::snapshot(db());
    EXPECT_FALSE(impl().removeFolder(""));
    EXPECT_FALSE(impl().movePresetPaths("", "/Local/B", false));
    EXPECT_EQ(AM_PresetTest::snapshot(db()), before);
}

TEST_F(PresetRows, MovedFoldersTakeTheirSubFoldersAndLeaveSiblingsAlone)
{
    build({"A/1.z2o", "A/Sub/2.z2o", "AB/3.z2o", "Wh?/4.z2o", "Why/5.z2o", "Bässe/6.z2o"});
    // With false as the last argument only the database changes; the folders on disk keep their
    // old names until the rename below.
    EXPECT_TRUE(impl().movePresetPaths("/Local/A", "/Local/B", false));
    EXPECT_TRUE(impl().movePresetPaths("/Local/Wh?", "/Local/What", false));
    EXPECT_TRUE(impl().movePresetPaths("/Local/Bässe", "/Local/Bässe/Tief", false)); // into its own sub-folder
    EXPECT_THAT(presets(), ElementsAre("/Local/AB/3", "/Local/B/1", "/Local/B/Sub/2", "/Local/Bässe/Tief/6",
                                       "/Local/What/4", "/Local/Why/5"));

    // With the rebuild, the folder cache follows the disk.
    fs::rename(library.folder / "A", library.folder / "B");
    // Source and target are equal, so the presets stay where they are and the call serves for its
    // rebuild. "/Local/Bässe/Tief" doesn't appear in the cache, since that folder was never made
    // on disk.
    EXPECT_TRUE(impl().movePresetPaths("/Local/B", "/Local/B", true));
    EXPECT_THAT(rows(db(), "SELECT dbPath FROM main.dirCache WHERE dbPath GLOB '/Local/B*' ORDER BY 1;"),
                ElementsAre("/Local/B", "/Local/B/Sub", "/Local/Bässe"));
}

TEST_F(PresetRows, RenamedAndMovedPresetsKeepTheirIdsAndMarks)
{
    build({"A.z2o"});
    const std::int64_t id = idOf("A");
    EXPECT_TRUE(impl().renamePresets(id, "Renamed"));
    // No such folder exists on disk; the call changes the stored path only.
    EXPECT_TRUE(impl().setPresetPath(id, "/Local/Else"));
    // The join goes through the preset ID, so the single row shows that the mark still belongs to
    // the renamed and moved preset.
    EXPECT_THAT(rows(db(), "SELECT p.presetID, p.path, p.name, m.tagID FROM main.presets p JOIN main.tagMap m ON "
                           "m.presetID = p.presetID AND m.tagID < 10000;"),
                ElementsAre(std::to_string(id) + "|/Local/Else|Renamed|1"));
}

TEST_F(PresetRows, AddedFilesGetNewIdsAndAreToldButDotUnderscoreFilesAreNot)
{
    build({"A.z2o"});
    const std::int64_t before = counter();
    const AM_Presets::PresetInsertion hidden =
        impl().addPresetFileIfValid(library.write("._A.z2o", presetText("")), 0, false);
    EXPECT_FALSE(hidden.inserted);
    EXPECT_THAT(log, IsEmpty());
    EXPECT_EQ(counter(), before);

    library.write("New/Deep/B.z2o", presetText("Character:\n'\nBright\n'\n"));
    // The content is no real preset data, yet the file is expected in the list.
    library.write("New/C.fxp", "fxp bytes");
    library.write("New/notes.txt", "text");
    impl().addPresetFiles(library.folder / "New");
    EXPECT_THAT(presets(), ElementsAre("/Local/A", "/Local/New/C", "/Local/New/Deep/B"));
    EXPECT_GT(idOf("B"), idOf("A"));
    // Two presets were inserted, "C" and "Deep/B"; the text file doesn't move the counter.
    EXPECT_EQ(counter(), before + 2);
    // Told per file handed over, the text file included.
    EXPECT_EQ(std::count(log.begin(), log.end(), "A content"), 3);
    EXPECT_EQ(std::count(log.begin(), log.end(), "A list"), 3);

    const AM_Presets::PresetInsertion direct = impl().addPresetFile(library.folder, "D", ".z2o");
    EXPECT_FALSE(direct.inserted); // no such file
}

} // namespace
