// The instrument's conversion of listed presets into NKS files, through a
// real preset list over a scanned database with its tags and the real
// instrument: the file reads back with the preset's sound description and
// patch text and loads into the engine with the preset's values; a write that
// fails leaves no file behind and the list reports the preset.

#include "AM_PluginEditorSupport.h"

#include "AudioModulesFrame/AM_AudioManager.h"
#include "AudioModulesFrame/AM_PluginDescription.h"
#include "nks/NKS_File.h"
#include "nks/NKS_Keys.h"
#include "nks/NKS_RiffFile.h"
#include "plugin/editor/AM_Base_View_Interface.h"
#include "nks/NKS_PresetReader.h"
#include "plugin/editor/AM_PluginNksConversion.h"
#include "platform/AM_ConfinedFolder.h"
#include "presets/AM_PresetDatabase.h"
#include "presets/AM_PresetDatabaseImpl.h"
#include "presets/ModulePresetList.h"
#include "product/AM_PluginAdapterCore.h"

#include "presets/AM_PresetLibraryFixture.h"
#include "presets/AM_PresetListTestKit.h"
#include "support/AM_TestSupport.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = boost::filesystem;

// The operation is a template argument, so each instantiation is a plain function that carries no
// captured state into setFaultHook. It answers EIO for the chosen operation and 0 for the others.
template <AM_ConfinedFolderTesting::Operation failing>
int failAt(AM_ConfinedFolderTesting::Operation operation)
{
    return operation == failing ? EIO : 0;
}

// Replaces the first match only. Without a match the text comes back unchanged, so a factory file
// worded differently would show up later, as failed author or type expectations.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// SetUp builds the chain a conversion runs through: a preset file on disk, a database scanned over
// it, a list on that database, and the converter hung on the list. The tests then call the list's
// export and look at the NKS folder and the recorded message boxes.
class PluginNksConversion : public testing::Test {
protected:
    void SetUp() override
    {
        // A "Deep Kick.nksf" left by an earlier test would push the next conversion to "Deep Kick
        // 1.nksf" and break the exact file lists.
        fs::remove_all(AM_Test::tempHome() + "/.tarvo");
        NKS_PresetReader::installProcessReader();
        core = makeInstrumentCore();
        ASSERT_TRUE(core);
        editor = std::make_unique<AM_PresetListTest::TestEditor>(core->engine());
        // A factory sound under a name, author and category of the test's own.
        const std::string factory = AM_Test::readFile(std::string(AM_FACTORY_PRESET_DIR) + "/Clap Electronic.z2o");
        ASSERT_NE(factory.find("#AM=Drumkrake"), std::string::npos);
        // Kept as a member because the first test rebuilds the expected patch chunk from this same
        // text.
        patch = replaced(replaced(factory, "Author:\n'tarvo'", "Author:\n'Tester'"),
                         "'Clap:Electronic,Clap:808'", "'Drums:Kick'");
        fs::create_directories(folder());
        // The file has to exist before the scan below, or the list would have no item for it.
        ASSERT_TRUE(AM_Test::writeFile((folder() / "Deep Kick.z2o").string(), patch));
        library.searchPaths = {{"/Local", folder()}};
        database = library.open(":memory:");
        AM_PresetTest::Library::scanAndWait(*database, library);
        implOf(*database).state.store(AM_Presets::ScanState::ready);
        list = std::make_unique<ModulePresetList>(*editor, "Presets", "Presets", kPresetListAllFormats, 0, database);
        list->refreshCurrentFolder(false);
        list->nksConverter = AM_PluginNks::makeConverter(*core, *list);
        item = list->findItemByPath((folder() / "Deep Kick.z2o").string());
        ASSERT_NE(item, nullptr);
    }
    void TearDown() override
    {
        // Users go before what they were built on: the list before database and editor, the editor
        // before the core whose engine it refers to. After a fatal failure in SetUp some pointers
        // are still null, and reset accepts that.
        list.reset();
        database.reset();
        editor.reset();
        core.reset();
    }
    static fs::path folder() { return fs::path(AM_Test::tempHome()) / ".tarvo/Drumkrake/UserPresets/Drumkrake"; }
    // A sibling of the preset folder: ".tarvo/Drumkrake/UserPresets/NKS".
    static fs::path nksFolder() { return folder().parent_path() / "NKS"; }
    std::vector<std::string> nksFiles() const
    {
        std::vector<std::string> names;
        // With an error code, a folder that does not exist gives an empty list instead of an
        // exception.
        boost::system::error_code error;
        for (fs::directory_iterator it(nksFolder(), error), end; !error && it != end; it.increment(error))
            names.push_back(it->path().filename().string());
        // Directory order is unspecified. In the sorted list "Deep Kick 1.nksf" precedes "Deep
        // Kick.nksf", since a space sorts before a dot.
        std::sort(names.begin(), names.end());
        return names;
    }
    AM_AudioMan& engine() { return core->engine(); }
    float value(const char* module, const char* name)
    {
        return engine().getParameterValue(engine().getParameterIndex(module, name), false);
    }

    AM_PresetTest::Library library;
    std::unique_ptr<AM_PluginAdapterCore> core;
    std::unique_ptr<AM_PresetListTest::TestEditor> editor;
    std::shared_ptr<AM_Presets::Database> database;
    std::unique_ptr<ModulePresetList> list;
    // Not owned by the fixture; found through the list in SetUp.
    const PresetListItem* item = nullptr;
    std::string patch;
};

TEST_F(PluginNksConversion, TheFileReadsBackWithThePresetAndLoadsItsValues)
{
    EXPECT_EQ(list->exportToNksFolder({item}), 1);
    ASSERT_EQ(editor->messageBoxes.size(), 1u);
    EXPECT_EQ(editor->messageBoxes[0], "Preset Conversion|1 presets converted into '" + nksFolder().string() + "'.");
    ASSERT_EQ(nksFiles(), std::vector<std::string>{"Deep Kick.nksf"});

    NKS_Data data;
    readNksFile(nksFolder() / "Deep Kick.nksf", 0, data);
    EXPECT_EQ(data.soundInfo.findValue(&SoundInfoChunkProperty::name).getStringValue(), "Deep Kick");
    EXPECT_EQ(data.soundInfo.findValue(&SoundInfoChunkProperty::author).getStringValue(), "Tester");
    EXPECT_EQ(data.soundInfo.findValue(&SoundInfoChunkProperty::vendor).getStringValue(), "tarvo");
    EXPECT_EQ(data.soundInfo.findValue(&SoundInfoChunkProperty::deviceType).getStringValue(), "INST");
    EXPECT_EQ(data.soundInfo.bankChain, (std::vector<std::string>{"Drumkrake", "Factory"})) << "the preset's bank";
    EXPECT_EQ(data.soundInfo.modes, std::vector<std::string>{"Percussive"});
    // The single tag 'Drums:Kick' comes out as two paths, the parent alone and the parent with its
    // child, and "Kick" becomes "Kick Drum".
    EXPECT_EQ(data.soundInfo.types, (std::vector<std::vector<std::string>>{{"Drums"}, {"Drums", "Kick Drum"}}));
    EXPECT_EQ(data.pluginInfo.findValue(&PluginInfoChunkProperty::vstMagic).intValue,
              static_cast<std::int32_t>(kDrumkrakePluginId));
    EXPECT_EQ(data.controllerAssignment.pages.size(), AM_PluginNks::controllerLayout(*core).size());
    // Keeps the size comparison above from passing as zero against zero.
    EXPECT_FALSE(data.controllerAssignment.pages.empty());
    const std::string chunk = makeNksPatchData("Deep Kick", patch);
    EXPECT_EQ(std::string(data.patchData.begin(), data.patchData.end()), chunk);

    // The NKS reader gives the engine the preset's values.
    const std::int32_t decay = engine().getParameterIndex("ENV1", "Dec");
    ASSERT_GE(decay, 0);
    // Moved away from the preset's 15 first, so the value read after the load can only come from
    // the file.
    engine().setParameterValue(decay, false, 70.0f);
    ASSERT_TRUE(engine().loadPreset((nksFolder() / "Deep Kick.nksf").c_str()));
    EXPECT_FLOAT_EQ(value("ENV1", "Dec"), 15.0f);

    // A second conversion takes a free name; the first file stays.
    EXPECT_EQ(list->exportToNksFolder({item}), 1);
    EXPECT_EQ(nksFiles(), (std::vector<std::string>{"Deep Kick 1.nksf", "Deep Kick.nksf"}));
}

TEST_F(PluginNksConversion, AFailedWriteLeavesNoFileAndIsReported)
{
    // The temporary file cannot be written (a full disk).
    AM_ConfinedFolderTesting::setFaultHook(failAt<AM_ConfinedFolderTesting::Operation::Write>);
    EXPECT_EQ(list->exportToNksFolder({item}), 0);
    // The helper lists names of every extension, so a leftover temporary file in this folder would
    // fail here too.
    EXPECT_EQ(nksFiles(), std::vector<std::string>{});
    // The rename fails after the temporary file was written.
    AM_ConfinedFolderTesting::setFaultHook(failAt<AM_ConfinedFolderTesting::Operation::Rename>);
    EXPECT_EQ(list->exportToNksFolder({item}), 0);
    // The hook is set through a free function and outlives the test unless cleared. The checks
    // before this line are non-fatal, so it is reached even when they fail.
    AM_ConfinedFolderTesting::setFaultHook(nullptr);
    EXPECT_EQ(nksFiles(), std::vector<std::string>{});
    // Fatal, because the loop below would pass without checking anything if no box had been
    // recorded.
    ASSERT_EQ(editor->messageBoxes.size(), 2u);
    for (const std::string& box : editor->messageBoxes)
        EXPECT_EQ(box, "Preset Conversion|0 presets converted into '" + nksFolder().string() +
                           "'.\nNot converted:\nDeep Kick");
}

// Looks at the list the bridge supplies, not the fixture's own, whose converter SetUp assigned by
// hand. It checks that a converter is present, without running one.
TEST_F(PluginNksConversion, TheBridgeGivesItsInstrumentListTheConverter)
{
    AM_Base_View_Interface bridge(*core, nullptr);
    bridge.connect(nullptr);
    ModulePresetList* presets = bridge.findPresetList("Presets");
    ASSERT_NE(presets, nullptr);
    EXPECT_TRUE(presets->nksConverter);
}

} // namespace
