// "Install Soundset..." through the Linux view manager and the stand-in
// dialog program: the file dialog's arguments, a compatible answer (with the
// program's trailing line feed) installs while the editor keeps running, an
// empty answer changes nothing, and an incompatible choice shows "Could not
// Install" and leaves no receiver.

#include "graphics/linux/ViewMan/AM_Cairo_ViewMan.h"

#include "AM_View/ViewMan/AM_ArchiveReceiver.h"
#include "AM_View/support/AM_HeadlessViewMan.h"
#include "archive/AM_FileArchiveWriter.h"
#include "graphics/linux/AM_DialogStandIn.h"
#include "presets/AM_PresetDatabaseImpl.h"
#include "presets/AM_PresetLibraryFixture.h"
#include "presets/AM_PresetListTestKit.h"
#include "presets/ModulePresetList.h"
#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace {

namespace fs = boost::filesystem;
using Arguments = std::vector<std::string>;

// Creates missing parent folders first, so callers can name nested paths directly. Binary mode
// keeps the bytes as given, and the temporary stream closes the file at the end of the statement,
// before anything reads it.
void writeFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path.string(), std::ios::binary) << text;
}

// The name and product go into the JSON unescaped, so neither may hold a quote or a backslash. The
// product fills both main_product and sub_product.
std::string manifestOf(const std::string& name, const std::string& product)
{
    return "{\"type\": \"tarvo-soundset\", \"manufacturer\": \"tarvo\", \"main_product\": \"" + product +
           "\", \"sub_product\": \"" + product + "\", \"title\": \"" + name + "\", \"revision\": 1}";
}

// "<folder>/<name>.tarvo-soundset" of `product` with one preset (and the
// manifest given, when one is).
fs::path makeArchive(const fs::path& folder, const std::string& name, const std::string& product,
                     const std::string& manifest = {})
{
    const fs::path source = folder / name;
    // An empty manifest argument means the generated one, so a test for a bad manifest has to pass
    // at least one byte.
    writeFile(source / "config.json", manifest.empty() ? manifestOf(name, product) : manifest);
    writeFile(source / ("Presets/" + product + "/User/" + name + "/Kick.z2o"), AM_PresetTest::presetText(""));
    const fs::path zip = folder / (name + ".tarvo-soundset");
    std::unique_ptr<AM_FileArchive::Writer> writer = AM_FileArchive::createWriter(AM_FileArchive::Type::Soundset);
    // The checks here are EXPECT and not ASSERT because the function returns a value, and gtest's
    // fatal assertions need a void function.
    EXPECT_TRUE(writer->open(zip));
    // Only regular files are added, each under its path relative to the source folder. That puts
    // config.json at the archive's root and the preset under Presets/<product>/User/<name>/.
    for (fs::recursive_directory_iterator it(source), end; it != end; ++it) {
        if (fs::is_regular_file(it->path())) {
            EXPECT_TRUE(writer->addFile(it->path().lexically_relative(source), it->path(), false));
        }
    }
    EXPECT_TRUE(writer->close());
    return zip;
}

class SoundsetDialog : public testing::Test {
protected:
    void SetUp() override
    {
        // Removes what an earlier test installed under the same home. Two tests install "Big Kit",
        // and a leftover file or row would let their checks pass without an installation.
        fs::remove_all(AM_Test::tempHome() + "/.tarvo");
        presetFolder = fs::path(AM_Test::tempHome()) / ".tarvo/Drumkrake/UserPresets/Drumkrake";
        fs::create_directories(presetFolder);
        database = std::shared_ptr<AM_Presets::Database>(library.open(library.databaseFile, {{"/Local", presetFolder}}));
        // The first scan has to finish here, so that later row counts and lookups start from a
        // settled library.
        ASSERT_TRUE(AM_PresetTest::Library::scanAndWait(*database, library));
        list = std::make_unique<ModulePresetList>(presetEditor, "Presets", "Presets", kPresetListAllFormats, 0,
                                                  database);
        // The bridge gets a plain pointer while the fixture keeps ownership, which is why TearDown
        // clears it before the list goes.
        bridge.presetList = list.get();
        engine.addParameter("PCore", "UI_op", "UI Operations", AM_ParamTypeInteger, 0, 1000000, 4);
        helperPath = AM_DialogHelper::getDialogHelperPath();
        const std::string resources = AM_Test::makeTempDir("resources");
        ASSERT_TRUE(AM_Test::writeFile(resources + "/Drumkrake.txt",
                                       "CONTROL type='Layout-Stack' name='Main' bounds='0 0 400 300'\n"));
        vm = std::make_unique<AM_Cairo_ViewMan>(&bridge, 0, nullptr, nullptr);
        vm->setProductInfo(AM_HeadlessViewMan::testProductIdentity());
        vm->setResourcePath(AM_ViewResource::FOLDER, resources);
        float rect[4] = {0, 0, 400, 300};
        vm->openGUI(rect);
        sets = AM_Test::makeTempDir("sets");
    }
    void TearDown() override
    {
        // gtest runs TearDown even after a fatal failure in SetUp, so the view manager and the
        // database may still be null. The view manager goes first, because it was built over the
        // bridge that points at the preset list.
        if (vm) {
            vm->closeGUI();
            vm.reset();
        }
        bridge.presetList = nullptr;
        list.reset();
        // A scan may still be running after a test; it is waited for before the instrument is torn
        // down.
        if (database)
            AM_PresetTest::Library::waitForScan(*database);
        AM_PresetListTest::tearDown(instrument);
    }
    // Polls until no dialog runs, for at most ten seconds. The answer is taken up during the
    // polling, so a receiver or a follow-up box can be checked only after this returns. A failed
    // ASSERT here leaves just this helper, and the calling test goes on.
    void answerDialogs()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (vm->getDialogHelper().runningCount() > 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            vm->pollDialogs();
        }
        ASSERT_EQ(vm->getDialogHelper().runningCount(), 0u);
    }

    // The order of the members matters: the editor takes a reference to the instrument and the
    // bridge one to the engine, so each must be declared after what it refers to.
    std::unique_ptr<AM_PresetListTest::TestInstrument> instrument = AM_PresetListTest::makeInstrument();
    AM_PresetListTest::TestEditor presetEditor{*instrument};
    AM_PresetTest::Library library;
    fs::path presetFolder;
    std::shared_ptr<AM_Presets::Database> database;
    std::unique_ptr<ModulePresetList> list;
    AM_FakeEngine engine;
    AM_HeadlessBridge bridge{engine};
    std::unique_ptr<AM_Cairo_ViewMan> vm;
    std::string helperPath;
    fs::path sets;
};

} // namespace

TEST_F(SoundsetDialog, ACompatibleChoiceWithALineFeedInstallsWithoutBlockingTheEditor)
{
    const fs::path archive = makeArchive(sets, "Big Kit", "Drumkrake");
    // The line feed is not part of the path, so the installation works only if it is cut from the
    // answer.
    AM_DialogStandIn::install(helperPath, archive.string() + "\n");
    ASSERT_TRUE(vm->canInstallSoundset());
    vm->installSoundsetWithDialog();
    EXPECT_FALSE(vm->canInstallSoundset()) << "the entry is off while the dialog is open";
    EXPECT_EQ(vm->getDialogHelper().runningCount(), 1u) << "the dialog runs beside the editor";
    answerDialogs();
    EXPECT_EQ(AM_DialogStandIn::recordedArguments(helperPath),
              (Arguments{"file-select", "Select tarvo Soundset", AM_Test::tempHome(), "*.tarvo-soundset",
                         "tarvo Soundset"}));
    ASSERT_NE(vm->getArchiveReceiver(), nullptr);
    EXPECT_FALSE(vm->canInstallSoundset()) << "busy while the job runs";
    // The job's end is noticed in the timer ticks, so the loop has to tick, not just wait. The
    // receiver disappearing is the sign that the job is over.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (vm->getArchiveReceiver() && std::chrono::steady_clock::now() < deadline) {
        vm->tickTimerClients();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(vm->getArchiveReceiver(), nullptr);
    // The archive's Presets/Drumkrake/ part is not repeated on disk: presetFolder already stands
    // for that product, and User/Big Kit/Kick.z2o goes directly below it.
    const fs::path installed = presetFolder / "User/Big Kit/Kick.z2o";
    EXPECT_TRUE(fs::exists(installed));
    // The file being on disk does not prove the library knows it. The scan must end and the
    // database must tick once before the path is looked up.
    AM_PresetTest::Library::waitForScan(*database);
    implOf(*database).onTimerTick();
    EXPECT_TRUE(implOf(*database).getPresetIDForPath(installed));
    EXPECT_EQ(vm->getDialogHelper().runningCount(), 0u) << "no error box";
}

TEST_F(SoundsetDialog, AnEmptyAnswerChangesNothing)
{
    AM_DialogStandIn::install(helperPath, "");
    vm->installSoundsetWithDialog();
    answerDialogs();
    // No timer ticks come before this check: an empty answer must not create a receiver at all,
    // not even one that a tick would soon remove.
    EXPECT_EQ(vm->getArchiveReceiver(), nullptr);
    EXPECT_EQ(vm->getDialogHelper().runningCount(), 0u) << "no message";
    EXPECT_TRUE(vm->canInstallSoundset());
}

// Every set that cannot be installed says why, on a second line of the box
// (and in the log); the check runs beside the host's main thread, whose
// ticks only collect its answer.
TEST_F(SoundsetDialog, AnIncompatibleChoiceSaysWhyAndLeavesNoReceiver)
{
    // The answer is a std::string because it is put together at run time from a path and, in some
    // cases, a line ending. The stem is the file name without its extension, as the box's first
    // line shows it.
    struct Case {
        const char* name;
        std::string answer;
        const char* stem;
        const char* reason;
    };
    const fs::path foreign = makeArchive(sets, "Other Kit", "Boomer");
    const fs::path folder = sets / "Folder Kit.tarvo-soundset";
    fs::create_directories(folder);
    const fs::path fifo = sets / "Pipe.tarvo-soundset";
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here. The
    // case therefore also shows that the check finishes without waiting for one.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path loop = sets / "Loop.tarvo-soundset";
    // The link's target is the link itself, so following it can never reach a file and the system
    // reports too many levels of symbolic links.
    fs::create_symlink(loop, loop);
    const fs::path empty = sets / "Empty.tarvo-soundset";
    writeFile(empty, "");
    const fs::path random = sets / "Random.tarvo-soundset";
    // The explicit length of 32 keeps the bytes from the embedded zero onwards; without it the
    // string would stop there.
    writeFile(random, std::string("\x17\x9c\x02 not a zip archive at all \xff\x00\x41", 32));
    // Spaces, then the manifest: valid JSON, but past the manifest's limit.
    const fs::path bloated = makeArchive(sets, "Bloated Kit", "Drumkrake",
                                         std::string((1u << 20) + 1, ' ') + manifestOf("Bloated Kit", "Drumkrake"));
    const fs::path binary = makeArchive(sets, "Binary Kit", "Drumkrake", std::string("\x01\x02\xfe\x00{}", 6));
    const fs::path untyped = makeArchive(sets, "Untyped Kit", "Drumkrake", "{\"title\": \"Untyped Kit\"}");
    // The answers end in "\r\n", "\n" or nothing, so the trimming is tried in all three forms. The
    // cases share one view manager, and each must leave it ready for the next.
    for (const Case& c : {
             Case{"another product", foreign.string() + "\r\n", "Other Kit", "it was made for Boomer"},
             Case{"a folder", folder.string() + "\n", "Folder Kit", "it is a folder, not a regular file"},
             Case{"missing", (sets / "Gone.tarvo-soundset").string(), "Gone", "it does not exist"},
             Case{"a FIFO", fifo.string(), "Pipe", "it is a FIFO, not a regular file"},
             Case{"a link to itself", loop.string(), "Loop", "symbolic links"},
             Case{"empty", empty.string(), "Empty", "Not a zip archive"},
             Case{"random bytes", random.string(), "Random", "Not a zip archive"},
             Case{"a manifest over its limit", bloated.string(), "Bloated Kit", "more than a manifest may have"},
             Case{"a binary manifest", binary.string(), "Binary Kit", "its config.json is no JSON object"},
             Case{"a manifest without its type", untyped.string(), "Untyped Kit", "has no \"type\""},
         }) {
        SCOPED_TRACE(c.name);
        AM_DialogStandIn::install(helperPath, c.answer);
        vm->installSoundsetWithDialog();
        answerDialogs(); // the file dialog
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (vm->getArchiveReceiver() && std::chrono::steady_clock::now() < deadline) {
            vm->tickTimerClients();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_EQ(vm->getArchiveReceiver(), nullptr);
        answerDialogs(); // the message box
        // The file dialog was also started with five arguments, so the count alone does not prove
        // that the message box was shown; the title checked next does.
        const Arguments shown = AM_DialogStandIn::recordedArguments(helperPath);
        ASSERT_EQ(shown.size(), 5u);
        EXPECT_EQ(shown[1], "Could not Install");
        const std::string firstLine = std::string("Soundarchive '") + c.stem + "' not compatible\n";
        // rfind with position 0 tests for a prefix only. The reason is then searched from the end
        // of that line: for "Gone" the first line is 35 characters long, so a match must begin at
        // index 35 or later.
        EXPECT_EQ(shown[3].rfind(firstLine, 0), 0u) << shown[3];
        EXPECT_NE(shown[3].find(c.reason, firstLine.size()), std::string::npos) << shown[3];
        EXPECT_TRUE(vm->canInstallSoundset());
    }
}

namespace {

// Fails the first preset row the library import inserts.
int failFirstInsert(AM_SqliteTesting::Operation operation, const char* sql, void* context)
{
    auto* failed = static_cast<std::atomic<bool>*>(context);
    // The order of the conditions matters: exchange runs only for a matching insert, so no other
    // statement uses up the one failure. The first such insert finds false and fails; later ones
    // find true and go through.
    if (operation == AM_SqliteTesting::Operation::step && std::string(sql).rfind("INSERT INTO main.presets", 0) == 0 &&
        !failed->exchange(true))
        return 13; // SQLITE_FULL
    return 0;
}

} // namespace

// The import fails part-way: its rows are rolled back, the error box names
// the failure and the count, and the library still ends ready.
TEST_F(SoundsetDialog, AFailedImportIsReportedAndTheLibraryEndsReady)
{
    const fs::path archive = makeArchive(sets, "Big Kit", "Drumkrake");
    AM_DialogStandIn::install(helperPath, archive.string() + "\n");
    // Counted before the hook is set and the job starts, as the base for the comparison at the
    // end.
    const std::int64_t before = implOf(*database).connection.queryInt64("SELECT COUNT(*) FROM main.presets;");
    // The hook keeps a pointer to this local, so it has to be removed before the test returns. It
    // is atomic because the import may run on another thread than the test.
    std::atomic<bool> failed{false};
    AM_SqliteTesting::setFaultHook(&failFirstInsert, &failed);
    vm->installSoundsetWithDialog();
    answerDialogs();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (vm->getArchiveReceiver() && std::chrono::steady_clock::now() < deadline) {
        vm->tickTimerClients();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Removed before the next ASSERT, whose early return would otherwise leave the hook pointing
    // at a dead local for the tests that follow.
    AM_SqliteTesting::setFaultHook(nullptr, nullptr);
    ASSERT_EQ(vm->getArchiveReceiver(), nullptr);
    // Proves that the failure was really injected; if the hook never matched, the checks below
    // would be judging an ordinary installation.
    EXPECT_TRUE(failed.load());
    // The error box is already open when the receiver has gone. It still has to be answered below,
    // so that no dialog is left running.
    EXPECT_EQ(vm->getDialogHelper().runningCount(), 1u) << "the error box";
    answerDialogs();
    const Arguments shown = AM_DialogStandIn::recordedArguments(helperPath);
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[1], "ERROR During Installation");
    EXPECT_EQ(shown[2], "Error");
    EXPECT_NE(shown[3].find("the preset library was not updated"), std::string::npos) << shown[3];
    EXPECT_NE(shown[3].find("1 error during the installation."), std::string::npos) << shown[3];
    // The scan is waited for and the database ticked before its state is read; earlier, the
    // library might still be between states.
    AM_PresetTest::Library::waitForScan(*database);
    implOf(*database).onTimerTick();
    EXPECT_EQ(implOf(*database).state.load(), AM_Presets::ScanState::ready);
    EXPECT_EQ(implOf(*database).getScanState(), 0);
    // The rescan found the files the job left on disk.
    EXPECT_GT(implOf(*database).connection.queryInt64("SELECT COUNT(*) FROM main.presets;"), before);
}
