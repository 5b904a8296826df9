#include "presets/AM_PresetManagerImpl.h"

#include "presets/AM_DatabaseUpdatesDelegate.h"
#include "presets/AM_PresetDatabaseImpl.h"
#include "presets/AM_PresetFileHelpers.h"

#include "AM_PresetListTestKit.h"

#include <gtest/gtest.h>

using namespace AM_PresetListTest;

namespace {

// Opens an in-memory database per product and counts the openings.
class CountingSource : public AM_PresetDatabaseSource {
public:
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
        AM_PresetManagerImpl::instance().setDatabaseSource(nullptr);
        AM_PresetManagerImpl::instance().forgetDatabases();
        AM_PresetFileHelpersTesting::clearModulePresetListEntries();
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
    EXPECT_EQ(envelope->shortModuleType, "Env");
    EXPECT_EQ(presets->database, nullptr);
    EXPECT_TRUE(presets->isReady());

    const auto entry = findModulePresetListEntry("Envelope");
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->shortName, "Env");

    EXPECT_EQ(manager.getModulePresetList(*editor, "", "x", kPresetListAllFormats, 0), nullptr);
    EXPECT_EQ(manager.getModulePresetList(*editor, "Odd", "Odd", 5, 0), nullptr);
    EXPECT_EQ(manager.getModulePresetList(*editor, "Odd", "Odd", -1, 0), nullptr);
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
    EXPECT_EQ(source->openings, 1);
    ASSERT_NE(first->database, nullptr);
    EXPECT_EQ(first->database, second->database);
    EXPECT_FALSE(first->isReady());

    manager.forgetDatabases();
    EXPECT_EQ(first->database.use_count(), 2);
}

// A delegate that leaves its database when told that it closes, as the lists do.
class ClosingRecorder : public AM_Presets::DatabaseUpdatesDelegate {
public:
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
    ClosingRecorder delegate;
    std::shared_ptr<AM_Presets::Database> database;
    {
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
