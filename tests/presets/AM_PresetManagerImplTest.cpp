/*
 * Checks how the preset manager hands out module preset lists and the databases behind them. A
 * test installs a source with setDatabaseSource, and getModulePresetList then has the manager open
 * the product's database or reuse the one it holds. The derived fixture lays out real preset
 * folders and ticks the database until its scan ends. Apart from the test that builds its own
 * manager, the tests work on the process-wide instance(), so TearDown must clear its source, its
 * databases and the module map before the next test.
 */
#include "presets/AM_PresetManagerImpl.h"

#include "presets/AM_DatabaseUpdatesDelegate.h"
#include "presets/AM_PresetDatabaseImpl.h"
#include "presets/AM_PresetDialogs.h"
#include "presets/AM_PresetFileHelpers.h"
#include "presets/AM_ProductPresetDatabase.h"

#include "AM_PresetListTestKit.h"

#include <boost/filesystem/operations.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace AM_PresetListTest;

namespace {

// Opens an in-memory database per product and counts the openings.
class CountingSource : public AM_PresetDatabaseSource {
public:
    // Ignores the identity, so the counter alone tells how often the manager asked. A new database
    // comes back from each call, which means two lists can hold the same pointer only if the
    // manager kept the first one.
    std::shared_ptr<AM_Presets::Database> openDatabase(const PluginIdentity*) override
    {
        ++openings;
        return std::make_shared<AM_Presets::Database>(":memory:");
    }
    int openings = 0;
};

class PresetManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        instrument = makeInstrument();
        editor = std::make_unique<TestEditor>(*instrument);
    }
    void TearDown() override
    {
        // The singleton outlives the test. A source or database left in it would be found by the
        // lists of the next test, and a count such as "one opening" would no longer hold.
        AM_PresetManagerImpl::instance().setDatabaseSource(nullptr);
        AM_PresetManagerImpl::instance().forgetDatabases();
        AM_PresetFileHelpersTesting::clearModulePresetListEntries();
        // The editor was built on *instrument, so it has to go before the instrument is torn down.
        editor.reset();
        tearDown(instrument);
    }

    std::unique_ptr<TestInstrument> instrument;
    std::unique_ptr<TestEditor> editor;
};

} // namespace

TEST_F(PresetManagerTest, OneManagerMakesListsAndFillsTheModuleMap)
{
    AM_PresetManagerImpl& manager = AM_PresetManagerImpl::instance();
    EXPECT_EQ(&manager, &AM_PresetManagerImpl::instance());

    auto presets = manager.getModulePresetList(*editor, "Presets", "Presets", kPresetListAllFormats, 0);
    auto envelope = manager.getModulePresetList(*editor, "Envelope 2", "Env2", kPresetListModulePresets, 32);
    ASSERT_NE(presets, nullptr);
    ASSERT_NE(envelope, nullptr);
    EXPECT_EQ(envelope->longName, "Envelope 2");
    EXPECT_EQ(envelope->listKind, kPresetListModulePresets);
    EXPECT_EQ(envelope->nameLengthLimit, 32);
    // The short type loses the trailing number, "Env2" to "Env", while the long name keeps it. The
    // module map below is keyed the same way: the entry is "Envelope", not "Envelope 2".
    EXPECT_EQ(envelope->shortModuleType, "Env");
    // No source is set in this test, so the list has no database and no scan to wait for; it is
    // ready at once.
    EXPECT_EQ(presets->database, nullptr);
    EXPECT_TRUE(presets->isReady());

    const auto entry = findModulePresetListEntry("Envelope");
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->shortName, "Env");

    // An empty long name and the list kinds 5 and -1 are refused with a null pointer, so a caller
    // has to check the result.
    EXPECT_EQ(manager.getModulePresetList(*editor, "", "x", kPresetListAllFormats, 0), nullptr);
    EXPECT_EQ(manager.getModulePresetList(*editor, "Odd", "Odd", 5, 0), nullptr);
    EXPECT_EQ(manager.getModulePresetList(*editor, "Odd", "Odd", -1, 0), nullptr);
    // The two lists made above are the timer clients; the three refused calls must leave none
    // behind.
    EXPECT_EQ(editor->timerClients.size(), 2u);
}

// Every list of a product shares one database; a list keeps it alive.
TEST_F(PresetManagerTest, ListsOfAProductShareOneDatabase)
{
    AM_PresetManagerImpl& manager = AM_PresetManagerImpl::instance();
    auto source = std::make_shared<CountingSource>();
    manager.setDatabaseSource(source);
    auto first = manager.getModulePresetList(*editor, "Presets", "Presets", kPresetListAllFormats, 0);
    auto second = manager.getModulePresetList(*editor, "Tuning", "Tuning", kPresetListTuningFiles, 32);
    // Two lists with different names and kinds, yet one opening: the second is served from the
    // database the manager already holds.
    EXPECT_EQ(source->openings, 1);
    ASSERT_NE(first->database, nullptr);
    EXPECT_EQ(first->database, second->database);
    // Nothing has ticked the database yet, so its scan has not ended and the list is not ready.
    EXPECT_FALSE(first->isReady());

    manager.forgetDatabases();
    // The manager has given up its reference, so the two that remain belong to first and second.
    EXPECT_EQ(first->database.use_count(), 2);
}

// A delegate that leaves its database when told that it closes, as the lists do.
class ClosingRecorder : public AM_Presets::DatabaseUpdatesDelegate {
public:
    // Removes itself while the closing is being announced, so the code that calls the delegates
    // must cope with its list shrinking during the call.
    void handleDatabaseClosing(AM_Presets::Database* database) override
    {
        ++closings;
        implOf(*database).removeDelegate(this);
    }
    int closings = 0;
};

// The manager's end tells the delegates of its databases before it lets them go.
TEST_F(PresetManagerTest, EndOfTheManagerClosesItsDatabases)
{
    // Declared before the manager's scope because the manager's destructor calls it; it must still
    // exist then.
    ClosingRecorder delegate;
    // This reference keeps the database alive after the manager has gone, so that its delegate
    // count can still be read.
    std::shared_ptr<AM_Presets::Database> database;
    {
        // A local manager instead of instance(), so that its destructor runs at the closing brace.
        AM_PresetManagerImpl manager;
        manager.setDatabaseSource(std::make_shared<CountingSource>());
        database = manager.getDatabase(editor->getPluginIdentity());
        ASSERT_NE(database, nullptr);
        implOf(*database).addDelegate(&delegate, nullptr);
        manager.tickDatabases();
        EXPECT_EQ(delegate.closings, 0);
    }
    EXPECT_EQ(delegate.closings, 1);
    EXPECT_EQ(implOf(*database).delegateCount(), 0u);
}

namespace {

namespace fs = boost::filesystem;

const fs::path kShippedPresets = fs::path(AM_TEST_DATA_DIR) / ".." / ".." / "presets";

// The product's source over the test's home: the tag files where the install
// puts them, one preset in the user's folder and one factory preset; the
// messages shown are recorded.
class ProductDatabaseTest : public PresetManagerTest {
protected:
    void SetUp() override
    {
        PresetManagerTest::SetUp();
        // The handler captures this fixture, so TearDown must take it out before the fixture is
        // destroyed.
        AM_PresetDialogs::setHandlers(nullptr, [this](const std::string& text) { messages.push_back(text); });
        files = AM_ProductPresetDatabaseSource::filesFor(editor->getPluginIdentity());
        // The structure and both folders are optional and are dereferenced below. A fatal failure
        // in SetUp also keeps the test body from running.
        ASSERT_TRUE(files && files->userPresets && files->factoryPresets);
        const fs::path shipped = kShippedPresets / "data";
        for (const fs::path* file : {&files->description, &files->mapping}) {
            // May replace a tag file that is already there. The two preset copies below have no
            // such option and throw if their target exists.
            fs::copy_file(shipped / file->filename(), *file, fs::copy_options::overwrite_existing);
        }
        fs::copy_file(kShippedPresets / "factory" / "Snare Electronic.z2o", *files->userPresets / "Mine.z2o");
        fs::copy_file(kShippedPresets / "factory" / "Kick 808 Deep.z2o",
                      *files->factoryPresets / "Kick 808 Deep.z2o");
    }
    void TearDown() override
    {
        AM_PresetDialogs::setHandlers(nullptr, nullptr);
        PresetManagerTest::TearDown();
    }
    // Ticks the database until the list is ready, or ten seconds.
    static bool readyWithin(ModulePresetList& list)
    {
        // The test delivers the ticks itself: 500 rounds of 20 ms make the ten seconds. The list
        // must have a database, which the callers assert first.
        for (int i = 0; i < 500 && !list.isReady(); ++i) {
            implOf(*list.database).onTimerTick();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return list.isReady();
    }

    std::optional<AM_ProductPresetDatabaseSource::Files> files;
    std::vector<std::string> messages;
};

} // namespace

// The product's database: one file in the preset-database folder, shared by
// every list, scanned once over the user's and the factory folders with the
// installed tag files.
TEST_F(ProductDatabaseTest, OpensThePresetsFileAndScansBothPresetFolders)
{
    const fs::path home(std::getenv("HOME"));
    EXPECT_EQ(files->database, home / ".tarvo/Drumkrake/PresetDatabase/Presets.db");
    EXPECT_EQ(files->description, home / ".tarvo/Drumkrake/Support/Drumkrake_TagList.tags");
    EXPECT_EQ(files->mapping, home / ".tarvo/Drumkrake/Support/Drumkrake_TagList.nksmap");
    EXPECT_EQ(*files->userPresets, home / ".tarvo/Drumkrake/UserPresets/Drumkrake");
    EXPECT_EQ(*files->factoryPresets, home / ".tarvo/Drumkrake/Presets/Drumkrake");

    AM_PresetManagerImpl& manager = AM_PresetManagerImpl::instance();
    manager.setDatabaseSource(std::make_shared<AM_ProductPresetDatabaseSource>());
    auto first = manager.getModulePresetList(*editor, "Presets", "Presets", kPresetListAllFormats, 0);
    auto second = manager.getModulePresetList(*editor, "Tuning", "Tuning", kPresetListTuningFiles, 32);
    ASSERT_NE(first->database, nullptr);
    EXPECT_EQ(first->database, second->database);
    ASSERT_TRUE(readyWithin(*first)) << "the scan ends";

    AM_Presets::Database::Impl& impl = implOf(*first->database);
    EXPECT_FALSE(impl.inMemory);
    EXPECT_TRUE(impl.holdsScanLock());
    EXPECT_TRUE(fs::exists(files->database));
    EXPECT_TRUE(fs::exists(files->database.string() + ".lock"));
    // Order matters here: the user's folder comes first as "/Local", the factory folder second as
    // "/Factory".
    ASSERT_EQ(impl.searchPaths.size(), 2u);
    EXPECT_EQ(impl.searchPaths[0].databaseRoot, "/Local");
    EXPECT_EQ(impl.searchPaths[1].databaseRoot, "/Factory");
    // One preset was copied into each folder in SetUp; finding both ids shows that the scan went
    // through both search paths.
    EXPECT_TRUE(impl.getPresetIDForPath(*files->userPresets / "Mine.z2o"));
    EXPECT_TRUE(impl.getPresetIDForPath(*files->factoryPresets / "Kick 808 Deep.z2o"));
    EXPECT_TRUE(fs::exists(files->description.string() + "db")) << "the tags database beside its description";
    EXPECT_THAT(messages, ::testing::IsEmpty());
}

// A database file that cannot be used (a folder in its place) is told once,
// and the lists work on a database in memory over the same folders.
TEST_F(ProductDatabaseTest, AnUnusableFileIsToldAndADatabaseInMemoryStandsIn)
{
    // A directory at the database's path makes opening it as a file fail without any change of
    // permissions.
    fs::create_directories(files->database);
    AM_PresetManagerImpl& manager = AM_PresetManagerImpl::instance();
    manager.setDatabaseSource(std::make_shared<AM_ProductPresetDatabaseSource>());
    auto list = manager.getModulePresetList(*editor, "Presets", "Presets", kPresetListAllFormats, 0);
    ASSERT_NE(list->database, nullptr);
    EXPECT_TRUE(implOf(*list->database).inMemory);
    // Compares the exact text and the number of messages, so a change of wording has to be made
    // here as well.
    EXPECT_THAT(messages, ::testing::ElementsAre("Preset Database not accessable"));
    ASSERT_TRUE(readyWithin(*list));
    EXPECT_TRUE(implOf(*list->database).getPresetIDForPath(*files->userPresets / "Mine.z2o"));
    EXPECT_TRUE(fs::is_directory(files->database)) << "the folder in the file's place is left alone";
}
