#include "AudioModulesFrame/AM_AudioManager.h"

#include "AudioModulesFrame/AM_CustomParams.h"
#include "AudioModulesFrame/AM_InterComSlot.h"
#include "AudioModulesFrame/AM_MIDIAssign.h"
#include "AudioModulesFrame/AM_ParaMan.h"
#include "AudioModulesFrame/AM_PreferencesAudio.h"
#include "ObjectLibrary/AM_Logger.h"

#include "AM_AudioManRig.h"
#include "support/AM_TestSupport.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

using namespace AM_AudioManRig;

namespace {

std::vector<std::string>* logSink = nullptr;

// The rig with a module "VCA1" of three automatable parameters and one that is not.
class PublicRig : public Instance {
public:
    explicit PublicRig(const char* name) : Instance(name) {}
    void buildModules() override
    {
        Instance::buildModules();
        auto* vca = new AM_EngineTest::FakeModule(this, "VCA1: Amplifier", 0, 16);
        vca->addParameter("Pan", AM_ParamTypeReal, -1.0f, 1.0f, 0.0f, AM_ParamFlagPublic);
        vca->addParameter("Vol", AM_ParamTypeReal, 0.0f, 1.0f, 0.5f, AM_ParamFlagPublic);
        vca->addParameter("Mute", AM_ParamTypeInteger, 0.0f, 1.0f, 0.0f, AM_ParamFlagPublic);
        vca->addParameter("Hid", AM_ParamTypeReal, 0.0f, 1.0f, 0.0f);
        vca->setAlwaysActive(true);
        createMainLoopCircuit(vca);
    }
};

// "module:short" of the parameter a host sees under public number n.
std::string publicName(AM_AudioMan& instance, int n)
{
    const ParamDef* record = instance.getParameterRecord(n, true);
    const AM_ModuleDirectoryEntry* module = record != nullptr ? instance.getModuleEntry(record->moduleId) : nullptr;
    return module == nullptr ? "?" : std::string(module->shortName) + ":" + std::string(record->shortNameView());
}

std::vector<std::tuple<int, int, std::string>> programsOf(const MidiProgramList& list)
{
    std::vector<std::tuple<int, int, std::string>> seen;
    for (const MidiProgramEntry& entry : list)
        seen.emplace_back(entry.bank, entry.program, entry.displayName);
    return seen;
}

} // namespace

// The line of the format is taken, hostile lines are skipped with a logged
// line each, and the other parameters fill the free numbers in mapped order.
TEST(StartupState, PublicParameterTableFromTheFile)
{
    // The order hosts see without a file, from an instance of another id.
    PublicRig plain("PlainRig");
    plain.createCoreObjects();
    std::vector<std::string> order;
    for (int n = 0; n < plain.getParameterCount(true); ++n)
        order.push_back(publicName(plain, n));
    ASSERT_EQ(order.size(), 5u);  // CcOp, Gain, Pan, Vol, Mute

    const std::string file = makeSupportFolder("PublicRig") + "/com.tarvo.PublicRig.publicparams.txt";
    AM_Test::writeFile(file, "3:VCA1:Pan\"Pan A\" \n"
                             "0:VCA1:Vol\"Volume\"\r\n"
                             "1:VCA1:Hid\"Hidden\"\n"
                             "99:VCA1:Vol\"Out of range\"\n"
                             "0:VCA1:Mute\"Number taken\"\n"
                             "-1:VCA1:Mute\"Negative\"\n"
                             "2:VCA1Pan\"No colon\"\n"
                             "2:Nope:Pan\"No such module\"\n"
                             "2:VCA1:Mute\"" + std::string(60, 'x') + "\"\n"
                             "\n"
                             "4:VCA1:Vol\"Second number\"\n");
    std::vector<std::string> logged;
    logSink = &logged;
    AM_LoggerTesting::setWriteObserver([](const char* text, std::size_t length) { logSink->emplace_back(text, length); });
    PublicRig rig("PublicRig");
    rig.createCoreObjects();
    AM_LoggerTesting::setWriteObserver(nullptr);

    ASSERT_EQ(rig.getParameterCount(true), 5);
    EXPECT_EQ(publicName(rig, 3), "VCA1:Pan");
    EXPECT_EQ(rig.getParameterRecord(3, true)->longNameView(), "Pan A");
    EXPECT_EQ(publicName(rig, 0), "VCA1:Vol");
    // A later line gives Vol a second number; the first stays.
    EXPECT_EQ(publicName(rig, 4), "VCA1:Vol");
    EXPECT_EQ(publicName(rig, 1), order[0]);
    EXPECT_EQ(publicName(rig, 2), order[1]);

    const CustomParamTable* table = rig.getPublicParameterTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->count, 5);
    const int pan = rig.getParameterIndex("VCA1", "Pan");
    EXPECT_EQ(table->publicToCatalogue[3], pan);
    EXPECT_STREQ(table->entries[table->publicToMapped[3]].moduleParameter, "VCA1:Pan");
    // Mute found no number: every number went to another entry.
    EXPECT_EQ(table->entries[4].publicIndex, -1);

    // The logger writes a long line in pieces of 251 characters (the path of
    // a test's home under a long TMPDIR makes these lines long): count in
    // the whole text, where no piece's end cuts a word.
    std::string text;
    for (const std::string& piece : logged)
        text += piece;
    int skipped = 0;
    for (std::size_t at = text.find(" skipped: "); at != std::string::npos; at = text.find(" skipped: ", at + 1))
        ++skipped;
    EXPECT_EQ(skipped, 7);

    // A second instance of the id takes the same table.
    PublicRig second("PublicRig");
    second.createCoreObjects();
    EXPECT_EQ(second.getPublicParameterTable(), table);
    EXPECT_EQ(publicName(second, 3), "VCA1:Pan");
    second.beginShutdown();
    rig.beginShutdown();
    plain.beginShutdown();
}

// Every instance applies the shared preferences, loads the default patch and
// then the user's "default.z2o"; the first instance reads the assignment file.
TEST(StartupState, PreferencesDefaultPresetAndAssignments)
{
    makeSupportFolder("StartRig");
    {
        Instance writer("StartRig");
        writer.createCoreObjects();
        writePreset(writer, presetsFolder("StartRig") + "/default.z2o", 0.75f);
        MidiAssignment record{};
        record.controller = 21;
        record.parameter = writer.knob("Unit");
        record.mode = 1;
        record.type = 2;
        writer.getSharedPreferences()->getMidiAssignMap().append(record);
        writer.midiAssignMapChanged();
        // Forget the map in memory: only the file can bring it back.
        writer.getSharedPreferences()->getMidiAssignMap().clear();
        writer.beginShutdown();
    }
    Instance rig("StartRig");
    rig.createCoreObjects();
    EXPECT_EQ(rig.getOption(1), 1) << "BaseLatencyBuffer16 YES";
    EXPECT_EQ(rig.getOption(4), 1) << "SmoothMidiCtrls LIGHT";
    EXPECT_FLOAT_EQ(rig.getParameterValue(rig.knob("Unit"), false), 0.75f);
    EXPECT_FALSE(rig.getParaMan()->isDefaultLoading());
    EXPECT_FALSE(rig.getParaMan()->isStartingUp());
    char name[32];
    rig.getPresetName(name, sizeof name);
    EXPECT_STREQ(name, "initialize") << "a new instance starts unnamed";
    EXPECT_EQ(rig.getSharedPreferences()->getMidiAssignMap().getCount(), 1);
    EXPECT_EQ(rig.getInterComSlot()->currentPrograms(), nullptr) << "no program list before it is needed";
    rig.beginShutdown();
}

// Bank 0 holds the folder's own files, banks 1, 2, ... its subfolders; files
// that are no presets or do not load take no program number, and the patch
// of the instance that built the list is restored.
TEST(MidiPrograms, BanksFromTheProgramsFolder)
{
    const std::string folder = programsFolder("ProgRig");
    {
        Instance writer("ProgRig");
        writer.createCoreObjects();
        writePreset(writer, folder + "/a.z2o", 0.1f);
        writePreset(writer, folder + "/b.z2o", 0.2f);
        writePreset(writer, folder + "/X/c.fxp", 0.3f);
        writePreset(writer, folder + "/Y/d.z2o", 0.4f);
        writer.beginShutdown();
    }
    AM_Test::writeFile(folder + "/notes.txt", "not a preset");
    AM_Test::writeFile(folder + "/X/broken.z2o", "no patch here");

    Instance rig("ProgRig");
    HostCalls host;
    rig.createCoreObjects();
    rig.prepare();
    rig.setHostCallback(&HostCalls::record, &host);
    const int unit = rig.knob("Unit");
    rig.setParameterValue(unit, false, 0.9f);

    const std::shared_ptr<const MidiProgramList> list = rig.getMidiPrograms();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(programsOf(*list), (std::vector<std::tuple<int, int, std::string>>{
                                     {0, 0, "0:0 a"}, {0, 1, "0:1 b"}, {1, 0, "1:0 c"}, {2, 0, "2:0 d"}}));
    EXPECT_FLOAT_EQ(rig.getParameterValue(unit, false), 0.9f);
    EXPECT_TRUE(host.calls.empty()) << "building the list changes no program and no parameter";

    char name[64];
    EXPECT_TRUE(rig.selectProgram(0, 1, name));
    EXPECT_STREQ(name, "0:1 b");
    EXPECT_FLOAT_EQ(rig.getParameterValue(unit, false), 0.2f);
    EXPECT_FALSE(rig.selectProgram(0, 2, nullptr));
    EXPECT_FALSE(rig.selectProgram(3, 0, nullptr));
    EXPECT_FLOAT_EQ(rig.getParameterValue(unit, false), 0.2f);

    // Bank select 1, then program change 0: taken by the next block, carried
    // out by the timer tick.
    const std::uint8_t bank[] = {0xB0, 0, 1};
    const std::uint8_t change[] = {0xC0, 0};
    rig.receiveMidiMessage(bank, 0);
    rig.receiveMidiMessage(change, 0);
    rig.render(64);
    EXPECT_FLOAT_EQ(rig.getParameterValue(unit, false), 0.2f);
    rig.onTimer();
    EXPECT_FLOAT_EQ(rig.getParameterValue(unit, false), 0.3f);
    EXPECT_NE(std::find(host.calls.begin(), host.calls.end(), std::make_pair(2, 0)), host.calls.end());
    char shown[64];
    rig.getPresetName(shown, sizeof shown);
    EXPECT_STREQ(shown, "1:0 c");
    rig.beginShutdown();
}

TEST(MidiPrograms, SingleFileAndMissingFolder)
{
    {
        Instance writer("SoloRig");
        writer.createCoreObjects();
        writePreset(writer, programsFolder("SoloRig") + "/solo.z2o", 0.5f);
        writer.beginShutdown();
    }
    Instance solo("SoloRig");
    solo.createCoreObjects();
    ASSERT_NE(solo.getMidiPrograms(), nullptr);
    EXPECT_EQ(programsOf(*solo.getMidiPrograms()),
              (std::vector<std::tuple<int, int, std::string>>{{0, 0, "0:0 solo"}}));
    EXPECT_TRUE(solo.selectProgram(0, 0, nullptr));
    EXPECT_FLOAT_EQ(solo.getParameterValue(solo.knob("Unit"), false), 0.5f);
    solo.beginShutdown();

    Instance none("NoneRig");
    none.createCoreObjects();
    ASSERT_NE(none.getMidiPrograms(), nullptr) << "an empty list, so the folder is not looked for again";
    EXPECT_TRUE(none.getMidiPrograms()->empty());
    EXPECT_FALSE(none.selectProgram(0, 0, nullptr));
    none.beginShutdown();
}

// A rebuild on one instance's thread while another instance of the id
// changes programs on its own: every change reads a whole list (the one it
// holds stays alive), never a freed one.
TEST(MidiPrograms, RebuildWhileProgramsChange)
{
    const std::string folder = programsFolder("SwapRig");
    Instance builder("SwapRig");
    builder.createCoreObjects();
    writePreset(builder, folder + "/a.z2o", 0.25f);
    writePreset(builder, folder + "/b.z2o", 0.5f);
    Instance player("SwapRig");
    player.createCoreObjects();
    ASSERT_EQ(builder.getMidiPrograms()->size(), 2u);

    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    std::thread changes([&] {
        int count = 0;
        while (!stop.load() || count < 50) {
            const int program = count++ % 2;
            if (!player.selectProgram(0, program, nullptr) ||
                player.getParameterValue(player.knob("Unit"), false) != (program == 0 ? 0.25f : 0.5f))
                failures.fetch_add(1);
        }
    });
    for (int i = 0; i < 10; ++i)
        builder.rebuildMidiProgramList();
    stop.store(true);
    changes.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(builder.getMidiPrograms()->size(), 2u);
    player.beginShutdown();
    builder.beginShutdown();
}
