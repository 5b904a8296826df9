// The project's own sound set (packed at build time from re-voiced factory
// presets) over a scanned library, along the road the editor's install
// takes: the installing state, the install job with the library import on
// its worker, the finishing step and its rescan. Its presets are rows and
// nodes of the tree; with its folder removed, the library's rescan leaves no
// row, mark, cache entry or node of it, and the set installs whole again.

#include "presets/AM_PresetLibraryImport.h"

#include "AM_PresetLibraryFixture.h"

#include "archive/AM_FileArchiveInstall.h"
#include "support/AM_TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <functional>

namespace {

namespace fs = boost::filesystem;
using AM_Presets::Database;
using AM_PresetTest::Library;
using AM_PresetTest::rows;
using testing::ElementsAre;
using testing::IsEmpty;

#ifdef AM_STARTER_SOUNDSET
// Installs the set as AM_ArchiveReceiver::install does (without questions:
// nothing of it is there yet); the error count of the job.
int installStarterKit(const std::shared_ptr<Database>& database)
{
    AM_Presets::beginInstallation(*database);
    auto context = std::make_shared<AM_FileArchive::InstallThreadContext>();
    context->overwriteMode = AM_FileArchive::modeValue(AM_FileArchive::OverwriteMode::Replace);
    context->manufacturer = "tarvo";
    context->mainProduct = "Drumkrake";
    context->subProduct = "Drumkrake";
    const AM_Presets::LibraryImportSetup setup = AM_Presets::prepareLibraryImport(database);
    AM_FileArchive::runInstall(
        {fs::path(AM_STARTER_SOUNDSET)}, AM_FileArchive::Verbose::Off, std::make_shared<AM_FileArchive::SharedProgress>(),
        context, [&setup](AM_FileArchive::InstallThreadContext* worker, AM_FileArchive::Progress*) {
            const AM_Presets::LibraryImportOutcome outcome =
                AM_Presets::importInstalledPresets(setup, worker->replacedPresets, worker->newPresets, {});
            EXPECT_TRUE(outcome.committed) << outcome.error;
        });
    AM_Presets::finishInstallation(*database);
    Library::waitForScan(*database);
    implOf(*database).onTimerTick();
    return context->errorCount;
}
#endif

TEST(StarterSoundset, InstallsIntoTheLibraryAndLeavesNothingBehindOnceItsFolderIsRemoved)
{
#ifndef AM_STARTER_SOUNDSET
    GTEST_SKIP() << "the starter kit is not built";
#else
    ASSERT_TRUE(fs::exists(AM_STARTER_SOUNDSET)) << "fixture missing: " << AM_STARTER_SOUNDSET;
    const fs::path presetFolder = fs::path(AM_Test::tempHome()) / ".tarvo/Drumkrake/UserPresets/Drumkrake";
    fs::remove_all(presetFolder);
    fs::create_directories(presetFolder / "Mine");
    Library library;
    ASSERT_TRUE(AM_Test::writeFile((presetFolder / "Mine/Own Kick.z2o").string(), AM_PresetTest::presetText("")));
    auto database = std::shared_ptr<Database>(library.open(library.databaseFile, {{"/Local", presetFolder}}));
    ASSERT_TRUE(Library::scanAndWait(*database, library));
    Database::Impl& impl = implOf(*database);
    const AM_Sqlite::Database& db = impl.connection;
    const auto presets = [&] { return rows(db, "SELECT path || '/' || name FROM main.presets ORDER BY 1;"); };
    const auto setRows = [&](const std::string& table) {
        return rows(db, "SELECT * FROM main." + table + " WHERE " +
                            (table == "dirCache" ? std::string("dbPath LIKE '%Starter Kit%'")
                                                 : "presetID NOT IN (SELECT presetID FROM main.presets WHERE path "
                                                   "NOT LIKE '%Starter Kit%')") +
                            ";");
    };
    const auto treeHasSet = [&] {
        const std::function<bool(const AM_Presets::FolderCacheNode&)> holds = [&](const auto& node) {
            return node.dbPath.find("Starter Kit") != std::string::npos ||
                   std::any_of(node.children.begin(), node.children.end(), holds);
        };
        const auto tree = impl.folderCache();
        return tree && holds(*tree);
    };
    const std::vector<std::string> before = presets();
    ASSERT_THAT(before, ElementsAre("/Local/Mine/Own Kick"));

    ASSERT_EQ(installStarterKit(database), 0);
    const fs::path installed = presetFolder / "Starter Kit";
    EXPECT_THAT(presets(), ElementsAre("/Local/Mine/Own Kick", "/Local/Starter Kit/Clap Low Snap",
                                       "/Local/Starter Kit/Hi-Hat Glassy", "/Local/Starter Kit/Kick Deeper Still",
                                       "/Local/Starter Kit/Snare Tight Crack"));
    EXPECT_EQ(std::distance(fs::directory_iterator(installed), {}), 4);
    EXPECT_TRUE(treeHasSet()) << "the set's folder is a node of the tree";
    // A mark on one of its presets, which must go with it.
    db.exec("INSERT INTO main.tagMap SELECT presetID, 1 FROM main.presets WHERE name='Kick Deeper Still';");

    // Uninstalled: the set's folder removed, then the library's rescan.
    fs::remove_all(installed);
    ASSERT_TRUE(impl.rescan(false, false, Database::ScanType::full)) << "the rescan starts on a ready library";
    Library::waitForScan(*database);
    impl.onTimerTick();
    EXPECT_EQ(impl.state.load(), AM_Presets::ScanState::ready);
    EXPECT_EQ(presets(), before);
    EXPECT_THAT(setRows("tagMap"), IsEmpty()) << "no tag or mark of the set's presets";
    EXPECT_THAT(setRows("dirCache"), IsEmpty()) << "no cached folder of the set";
    EXPECT_FALSE(treeHasSet());
    EXPECT_FALSE(fs::exists(installed));
    impl.writeDueMarksFile();
    EXPECT_EQ(AM_Test::readFile(Database::Impl::marksFileOf(library.databaseFile)).find("Starter Kit"), std::string::npos) << "the marks file forgets the set's mark";

    // The receipt of the first installation stays: the set installs whole again.
    ASSERT_EQ(installStarterKit(database), 0);
    EXPECT_EQ(std::distance(fs::directory_iterator(installed), {}), 4);
    EXPECT_EQ(presets().size(), before.size() + 4);
#endif
}

} // namespace
