/*
 * Checks how a plug-in instance loads presets from disk, from the path passed in to the knob value
 * and names that come out. The fixture builds an instance on the shared rig, records its host
 * calls and gathers log lines. The file-based tests write small presets into a temporary folder,
 * load them through loadPreset or loadPresetFile, then check the "Unit" knob and the "PFile" text.
 * The last test loads nothing and sets the names directly to pin the buffer limits.
 */
#include "AudioModulesFrame/AM_AudioManager.h"

#include "AudioModulesFrame/AM_NksPresetReader.h"
#include "AudioModulesFrame/AM_ParaMan.h"
#include "ObjectLibrary/AM_Logger.h"

#include "AM_AudioManRig.h"
#include "support/AM_TestSupport.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace AM_AudioManRig;

namespace {

// The log observer captures nothing, so it reaches the running test's vector through this pointer.
// It is meaningful only between SetUp and TearDown.
std::vector<std::string>* logSink = nullptr;

struct PresetLoading : testing::Test {
    std::unique_ptr<Instance> rig;
    std::string folder;
    std::vector<std::string> logged;
    HostCalls host;

    void SetUp() override
    {
        rig = std::make_unique<Instance>("PresetRig");
        rig->createCoreObjects();
        rig->setHostCallback(&HostCalls::record, &host);
        folder = AM_Test::makeTempDir("presets");
        // Set before the observer is installed, because the observer dereferences it without a
        // null check.
        logSink = &logged;
        AM_LoggerTesting::setWriteObserver([](const char* text, std::size_t length) { logSink->emplace_back(text, length); });
    }
    void TearDown() override
    {
        // Removed before shutdown, so lines logged from here on no longer go to a vector that is
        // about to be destroyed with the fixture.
        AM_LoggerTesting::setWriteObserver(nullptr);
        rig->beginShutdown();
    }
    float unit() { return rig->getParameterValue(rig->knob("Unit"), false); }
    // Returns a copy, so a text taken before a load is not changed by it.
    std::string text(const char* name)
    {
        const int index = rig->getParameterIndex("PCore", name);
        return static_cast<const char*>(rig->getParameterData(index));
    }
    // Matches a substring, since a log line may carry more than the reason itself.
    bool loggedText(const std::string& part) const
    {
        for (const std::string& line : logged)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }
};

} // namespace

// A ".z2o" and an ".fxp" (text behind its 60-byte header) load by path; the
// preset name parameters follow and the host hears of the new program.
TEST_F(PresetLoading, PatchAndFxpFilesLoadAndTheNamesFollow)
{
    // writePreset puts the knob back afterwards, so "Unit" is still at its default 0 here and 0.25
    // can only come from the load.
    writePreset(*rig, folder + "/Kick 808.z2o", 0.25f);
    writePreset(*rig, folder + "/sub/Snare.fxp", 0.75f);

    EXPECT_TRUE(rig->loadPreset((folder + "/Kick 808.z2o").c_str()));
    EXPECT_FLOAT_EQ(unit(), 0.25f);
    EXPECT_EQ(text("PFile"), "Kick 808");
    EXPECT_EQ(text("PFold"), folder);
    char name[64] = {};
    rig->getPresetName(name, sizeof name);
    EXPECT_STREQ(name, "Kick 808");
    // Looks for the pair anywhere in the record; other host calls before or after it do not
    // matter.
    EXPECT_NE(std::find(host.calls.begin(), host.calls.end(), std::make_pair(2, 0)), host.calls.end());

    const AM_AudioMan::PresetLoadResult fxp = rig->loadPresetFile(folder + "/sub/Snare.fxp");
    EXPECT_TRUE(fxp.loaded) << fxp.reason;
    EXPECT_FLOAT_EQ(unit(), 0.75f);
    EXPECT_EQ(text("PFile"), "Snare");
    EXPECT_EQ(text("PFold"), folder + "/sub");
    EXPECT_EQ(rig->getFadeState(), 4) << "nothing was rendered: the next block plays at full gain";
}

// Every failure is reported with its reason, logged, and leaves the sound
// and the preset names as they were.
TEST_F(PresetLoading, FailuresReportWhyAndChangeNothing)
{
    writePreset(*rig, folder + "/good.z2o", 0.5f);
    const std::string good = AM_Test::readFile(folder + "/good.z2o");
    AM_Test::writeFile(folder + "/CAPS.Z2O", good);
    AM_Test::writeFile(folder + "/empty.z2o", "");
    // Exactly as long as the header, so no patch text is left behind it.
    AM_Test::writeFile(folder + "/short.fxp", std::string(60, 'x'));
    AM_Test::writeFile(folder + "/notes.z2o", "just some notes, no header lines\n#AMx=nothing\n");
    // A patch whose binary section breaks off: its lines alone would change the sound.
    std::string broken = good;
    // "Unit=0.50" and "Unit=0.90" both have nine characters, so only the value changes. If the
    // text were not found, replace would throw instead of leaving an unaltered patch.
    const std::size_t at = broken.find("Unit=");
    broken.replace(at, 9, "Unit=0.90");
    broken += "\n// Section for ugly compressed binary Data\n// DON'T TOUCH THIS\n\n$$$$48\n"
              "?gdgceneb:aiaaaaaa:abacadae:afagahai:ajaiahag:afaeadac:aaaaaaaa:\n"
              "aaaaaaaa:aaaaaaaa:aaaaaaaa:ai:aa:ac:ad:ae:af:ag:ah:eb:en:gc:gd:a\n"
              "b:aj:ak:al";
    AM_Test::writeFile(folder + "/truncated.z2o", broken);
    // A folder with a valid preset extension gets past the type check, so the refusal has to come
    // from what it is on disk.
    boost::filesystem::create_directories(folder + "/folder.z2o");
    AM_Test::writeFile(folder + "/kit.nksf", "RIFF....NIKS");
    // Holds a valid patch, as CAPS.Z2O does, so both are refused for their extension alone; the
    // match is case-sensitive.
    AM_Test::writeFile(folder + "/patch.txt", good);

    // 0.125 is exact in binary, so the check below can compare without tolerance and would notice
    // a load that saved and restored the sound as text.
    rig->setParameterValue(rig->knob("Unit"), false, 0.125f);
    rig->setPresetFileName("Current.z2o");
    struct Case {
        const char* file;
        // A fragment to find in the reported reason, not the whole sentence.
        const char* reason;
    };
    const Case cases[] = {
        {"missing.z2o", "does not exist"},
        {"folder.z2o", "is a folder, not a regular file"},
        {"CAPS.Z2O", "no preset type"},
        {"patch.txt", "no preset type"},
        {"empty.z2o", "the file is empty"},
        {"short.fxp", "60-byte header"},
        {"notes.z2o", "not a patch"},
        {"truncated.z2o", "binary section is malformed"},
        {"kit.nksf", "NKS preset files are not supported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Cleared for each case, otherwise a reason logged for an earlier file, such as the
        // repeated "no preset type", could satisfy the check.
        logged.clear();
        const AM_AudioMan::PresetLoadResult result = rig->loadPresetFile(folder + "/" + c.file);
        EXPECT_FALSE(result.loaded);
        EXPECT_NE(result.reason.find(c.reason), std::string::npos) << result.reason;
        EXPECT_TRUE(loggedText(result.reason));
        // Runs the same file through the second entry point, so the state checks below cover both
        // attempts.
        EXPECT_FALSE(rig->loadPreset((folder + "/" + c.file).c_str()));
        EXPECT_EQ(unit(), 0.125f) << "exactly: a patch text would round it to 0.12";
        EXPECT_EQ(text("PFile"), "Current");
        EXPECT_FALSE(rig->isPatchLoadInProgress());
    }
    EXPECT_FALSE(rig->loadPreset(nullptr));
    EXPECT_FALSE(rig->loadPreset(""));
}

// Until the NKS support installs its reader, ".nksf" and ".nksfx" files are
// answered "not supported"; with one installed the plug-in state it hands
// back loads like a patch file.
TEST_F(PresetLoading, NksFilesGoThroughTheInstalledReader)
{
    AM_Test::writeFile(folder + "/a.nksfx", "RIFF");
    // The installed reader is shared by the whole process; one left over from elsewhere would make
    // the "not supported" check meaningless, so the test stops here.
    ASSERT_EQ(AM_NksPresetReader::installed(), nullptr);
    EXPECT_EQ(rig->loadPresetFile(folder + "/a.nksfx").reason, "NKS preset files are not supported");

    // Stands in for the real reader: it never opens the path, fails for one file name and
    // otherwise hands back the bytes in `patch`.
    struct Reader : AM_NksPresetReader {
        bool readPluginState(const boost::filesystem::path& path, std::int32_t pluginId,
                             std::vector<std::uint8_t>& state, std::string& reason) override
        {
            seenId = pluginId;
            if (path.filename() == "broken.nksf") {
                reason = "Broken NKS file (missing PCHK chunk)";
                return false;
            }
            state.assign(patch.begin(), patch.end());
            return true;
        }
        std::string patch;
        std::int32_t seenId = 0;
    } reader;
    writePreset(*rig, folder + "/state.z2o", 0.65f);
    reader.patch = AM_Test::readFile(folder + "/state.z2o");
    AM_NksPresetReader::install(&reader);
    // Neither "broken.nksf" nor "Deep Kick.nksf" is written to disk. The test expects the reader
    // to be asked anyway and its own reason to be passed on unchanged.
    const AM_AudioMan::PresetLoadResult broken = rig->loadPresetFile(folder + "/broken.nksf");
    EXPECT_FALSE(broken.loaded);
    EXPECT_EQ(broken.reason, "Broken NKS file (missing PCHK chunk)");
    EXPECT_TRUE(rig->loadPreset((folder + "/Deep Kick.nksf").c_str()));
    // The reader is a local object, so it must be uninstalled before it goes out of scope. The
    // checks since install are EXPECTs, which do not return early and skip this.
    AM_NksPresetReader::install(nullptr);
    EXPECT_EQ(reader.seenId, rig->getPluginId());
    EXPECT_FLOAT_EQ(unit(), 0.65f);
    // The name follows the requested path, not "state.z2o", where the bytes came from.
    EXPECT_EQ(text("PFile"), "Deep Kick");
}

// The capacity counts the terminator: "snare" into 4 gives "sna", and into 1 gives an empty
// string. The fallback "initialize" is cut the same way, to "init" for 5. Zero or less writes
// nothing at all.
TEST_F(PresetLoading, PresetNameAndFolderAreBounded)
{
    struct Case {
        const char* file;
        int capacity;
        const char* expected;  // null: the buffer stays untouched
    };
    const Case cases[] = {
        {"kick.z2o", 64, "kick"},
        {"kick.nksfx", 64, "kick"},
        {"Kick.Z2O", 64, "Kick.Z2O"},
        {"", 64, "initialize"},
        {".", 64, "initialize"},
        {"..hidden", 64, "initialize"},
        {".ab", 64, ".ab"},
        {"snare", 4, "sna"},
        {"snare", 6, "snare"},
        {"", 5, "init"},
        {"snare", 1, ""},
        {"snare", 0, nullptr},
        {"snare", -1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " into " + std::to_string(c.capacity));
        // Set as raw data, because setPresetFileName would already take the extension off before
        // getPresetName is asked.
        ASSERT_TRUE(rig->setParameterData(rig->getParameterIndex("PCore", "PFile"), c.file, 0));
        char buffer[16];
        // The fill tells an untouched buffer from one that received an empty string.
        std::memset(buffer, '#', sizeof buffer);
        rig->getPresetName(buffer, c.capacity);
        if (c.expected == nullptr)
            EXPECT_EQ(buffer[0], '#');
        else
            EXPECT_EQ(std::string(buffer), c.expected);
    }

    rig->setParameterData(rig->getParameterIndex("PCore", "PFold"), "/presets/drums", 0);
    char folderText[8];
    std::memset(folderText, '#', sizeof folderText);
    // Zero capacity, negative capacity and a null buffer must each return without writing.
    rig->getPresetFolder(folderText, 0);
    rig->getPresetFolder(folderText, -5);
    rig->getPresetFolder(nullptr, 8);
    EXPECT_EQ(folderText[0], '#');
    rig->getPresetFolder(folderText, 4);
    EXPECT_STREQ(folderText, "/pr");
    // Eight bytes hold seven characters of "/presets/drums" and the terminator.
    rig->getPresetFolder(folderText, sizeof folderText);
    EXPECT_STREQ(folderText, "/preset");

    // The file name is cut to the capacity of "PFile" (64) and loses its extension first.
    rig->setPresetFileName((std::string(70, 'a') + ".z2o").c_str());
    EXPECT_EQ(text("PFile"), std::string(63, 'a'));
}
