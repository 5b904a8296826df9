// Special files in the place of the files an instance reads: the preferences,
// the MIDI assignments, the public parameters and the user's default patch at
// its creation, and preset files (".z2o", ".fxp") loaded by path. Each kind
// (FIFO, folder, socket, device, link to nothing, a file above every limit)
// must let the call return at once with a line that says what is there; a
// FIFO once held instance creation until a writer came.

#include "AudioModulesFrame/AM_AudioManager.h"

#include "AudioModulesFrame/AM_CustomParams.h"
#include "AudioModulesFrame/AM_MIDIAssign.h"
#include "AudioModulesFrame/AM_PublicParamsFile.h"
#include "ObjectLibrary/AM_Logger.h"
#include "platform/AM_SpecialFolders.h"

#include "AM_AudioManRig.h"
#include "support/AM_SpecialFiles.h"
#include "support/AM_TestSupport.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace {

namespace fs = boost::filesystem;
using AM_Test::SpecialKind;

constexpr std::chrono::milliseconds kAtOnce = AM_Test::kNotBlocked;

std::string* logSink = nullptr;

// What the log should say about a kind at a path.
std::string wordsFor(SpecialKind kind)
{
    switch (kind) {
    case SpecialKind::Fifo:
        return "is a FIFO, not a regular file";
    case SpecialKind::Folder:
        return "is a folder, not a regular file";
    case SpecialKind::Socket:
        return "is a socket, not a regular file";
    case SpecialKind::Device:
        return "is a device, not a regular file";
    case SpecialKind::DanglingLink:
        return "is a symbolic link to nothing";
    case SpecialKind::Oversized:
        return "bytes, more than the";
    }
    return "?";
}

fs::path folderOf(const PluginIdentity& identity, int folderId)
{
    std::optional<fs::path> folder;
    if (!getSpecialFolderPathForPlugin(folder, folderId, 0, &identity, kFolderCreate) || !folder)
        return {};
    return *folder;
}

struct InstanceFile {
    const char* what;
    std::function<fs::path(const PluginIdentity&)> path;
    bool firstInstanceOnly;  // read by the first instance of a plug-in id only
};

class SpecialFiles : public testing::Test {
protected:
    void SetUp() override
    {
        logSink = &logged;
        AM_LoggerTesting::setWriteObserver([](const char* text, std::size_t length) { logSink->append(text, length); });
    }
    void TearDown() override { AM_LoggerTesting::setWriteObserver(nullptr); }

    std::string logged;
};

TEST_F(SpecialFiles, AnInstanceIsCreatedAtOnceWhateverStandsInPlaceOfItsFiles)
{
    const InstanceFile files[] = {
        {"preferences",
         [](const PluginIdentity& identity) {
             const std::string maker = identity.makerName[0] != '\0' ? identity.makerName : kDefaultMakerName;
             return folderOf(identity, kFolderSupport) /
                    ("com." + maker + "." + identity.pluginName + ".Preferences.txt");
         },
         false},
        {"MIDI assignments",
         [](const PluginIdentity& identity) {
             folderOf(identity, kFolderSupport);
             return *AM_MIDIAssign::getFilePath(identity.makerName, identity.componentName, identity.pluginName);
         },
         true},
        {"public parameters",
         [](const PluginIdentity& identity) {
             return folderOf(identity, kFolderSupport) / AM_PublicParamsFile::fileName(identity);
         },
         true},
        {"default patch",
         [](const PluginIdentity& identity) { return folderOf(identity, kFolderPresets) / "default.z2o"; }, false},
    };
    int made = 0;
    for (const InstanceFile& file : files) {
        for (const SpecialKind kind : AM_Test::specialKinds()) {
            SCOPED_TRACE(std::string(file.what) + ", " + AM_Test::specialKindName(kind));
            // A plug-in of its own per case where only the first instance of
            // an id reads the file (the assignments, the public parameters);
            // one for the rest, as a process has only 32 plug-in id slots.
            const std::string name = file.firstInstanceOnly ? "Special" + std::to_string(++made) : "SpecialShared";
            AM_AudioManRig::Instance rig(name.c_str());
            const fs::path path = file.path(*rig.getPluginIdentity());
            ASSERT_FALSE(path.empty());
            const AM_Test::SpecialFile special(path.string(), kind);
            ASSERT_TRUE(special.made());
            logged.clear();
            EXPECT_TRUE(AM_Test::returnsWithin(kAtOnce, [&] { rig.createCoreObjects(); }, {path.string()}));
            EXPECT_EQ(rig.getInitState(), AM_AudioMan::kReady);
            EXPECT_NE(logged.find(path.filename().string()), std::string::npos) << logged;
            EXPECT_NE(logged.find(wordsFor(kind)), std::string::npos) << logged;
            rig.beginShutdown();
        }
    }
}

TEST_F(SpecialFiles, APresetFileIsRefusedAtOnceWithTheReason)
{
    AM_AudioManRig::Instance rig("SpecialPresets");
    rig.createCoreObjects();
    const std::string folder = AM_Test::makeTempDir("special-presets");
    for (const char* name : {"Preset.z2o", "Preset.fxp"}) {
        for (const SpecialKind kind : AM_Test::specialKinds()) {
            SCOPED_TRACE(std::string(name) + ", " + AM_Test::specialKindName(kind));
            const AM_Test::SpecialFile special(folder + "/" + name, kind);
            ASSERT_TRUE(special.made());
            AM_AudioMan::PresetLoadResult result;
            EXPECT_TRUE(AM_Test::returnsWithin(kAtOnce, [&] { result = rig.loadPresetFile(special.path()); },
                                               {special.path()}));
            EXPECT_FALSE(result.loaded);
            EXPECT_NE(result.reason.find(wordsFor(kind)), std::string::npos) << result.reason;
        }
    }
    rig.beginShutdown();
}

} // namespace
