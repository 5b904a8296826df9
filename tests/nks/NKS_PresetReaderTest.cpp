/*
 * Two tests send preset files through a rig instance while the NKS reader is installed. The first
 * wraps saved patch text in an NKS file and expects the instance to take on its value, and the
 * second puts special files where a preset should be. The reader is registered for the process,
 * not for one rig, so each test uninstalls it with a null install before its rig shuts down.
 */
#include "nks/NKS_PresetReader.h"

#include "nks/NKS_File.h"

#include "AudioModulesFrame/AM_AudioManRig.h"
#include "AudioModulesFrame/AM_AudioManager.h"
#include "support/AM_SpecialFiles.h"
#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>

using namespace AM_AudioManRig;

// An NKS file written with an instance's patch text loads into an instance
// through the installed reader; a broken one is refused with its reason.
TEST(NksPresetReader, LoadsTheFilePatchIntoAnInstance)
{
    auto rig = std::make_unique<Instance>("NksRig");
    rig->createCoreObjects();
    const std::string folder = AM_Test::makeTempDir("nks");
    writePreset(*rig, folder + "/state.z2o", 0.65f);
    writePreset(*rig, folder + "/other.z2o", 0.2f);
    // The instance starts from 0.2, so the 0.65 checked at the end can come from nowhere but the
    // NKS file.
    ASSERT_TRUE(rig->loadPreset((folder + "/other.z2o").c_str()));

    NKS_Data data;
    data.setSoundInfoValue(&SoundInfoChunkProperty::name, "Deep Kick");
    data.setSoundInfoValue(&SoundInfoChunkProperty::vendor, "V");
    data.setSoundInfoValue(&SoundInfoChunkProperty::deviceType, "INST");
    data.addBankChainEntry("Drums");
    data.controllerAssignment.pages.emplace_back(8);
    // The id stored here is one off the rig's own, yet the load below must succeed: a differing id
    // is no ground for refusal.
    data.pluginInfo.setIntValue(&PluginInfoChunkProperty::vstMagic, rig->getPluginId() + 1);
    const std::string patch = makeNksPatchData("Deep Kick", AM_Test::readFile(folder + "/state.z2o"));
    data.setPatchData(reinterpret_cast<const std::uint8_t*>(patch.data()), patch.size());
    writeNksFile(folder + "/Deep Kick.nksf", data);
    // The explicit length of 12 keeps the zero bytes, at which a plain C string would end. The
    // RIFF size of 4 covers just the form type NIKS, so no chunk follows and NISI is the one
    // reported missing.
    AM_Test::writeFile(folder + "/broken.nksf", std::string("RIFF\x04\x00\x00\x00NIKS", 12));

    NKS_PresetReader::installProcessReader();
    const AM_AudioMan::PresetLoadResult broken = rig->loadPresetFile(folder + "/broken.nksf");
    const AM_AudioMan::PresetLoadResult loaded = rig->loadPresetFile(folder + "/Deep Kick.nksf");
    AM_NksPresetReader::install(nullptr);
    EXPECT_FALSE(broken.loaded);
    EXPECT_EQ(broken.reason, "Broken NKS file (missing NISI chunk)");
    EXPECT_TRUE(loaded.loaded) << loaded.reason;
    EXPECT_FLOAT_EQ(rig->getParameterValue(rig->knob("Unit"), false), 0.65f);
    rig->beginShutdown();
}

// A FIFO named like an NKS preset once held the load until a writer came;
// every kind of special file is refused at once, with what is there.
TEST(NksPresetReader, ASpecialFileInPlaceOfThePresetIsRefusedAtOnce)
{
    auto rig = std::make_unique<Instance>("NksSpecialRig");
    rig->createCoreObjects();
    NKS_PresetReader::installProcessReader();
    const std::string folder = AM_Test::makeTempDir("nks-special");
    const std::map<AM_Test::SpecialKind, const char*> words = {
        {AM_Test::SpecialKind::Fifo, "is a FIFO, not a regular file"},
        {AM_Test::SpecialKind::Folder, "is a folder, not a regular file"},
        {AM_Test::SpecialKind::Socket, "is a socket, not a regular file"},
        {AM_Test::SpecialKind::Device, "is a device, not a regular file"},
        {AM_Test::SpecialKind::DanglingLink, "is a symbolic link to nothing"},
        {AM_Test::SpecialKind::Oversized, "NKS file too large"},
    };
    // A kind without an entry in the map makes words.at throw, so a new special kind needs its
    // words added above.
    for (const AM_Test::SpecialKind kind : AM_Test::specialKinds()) {
        SCOPED_TRACE(AM_Test::specialKindName(kind));
        const AM_Test::SpecialFile special(folder + "/Odd.nksf", kind);
        ASSERT_TRUE(special.made());
        // A fresh result for each kind keeps the reason of an earlier pass from satisfying the
        // check.
        AM_AudioMan::PresetLoadResult result;
        EXPECT_TRUE(AM_Test::returnsWithin(AM_Test::kNotBlocked,
                                           [&] { result = rig->loadPresetFile(special.path()); }, {special.path()}));
        EXPECT_FALSE(result.loaded);
        EXPECT_NE(result.reason.find(words.at(kind)), std::string::npos) << result.reason;
    }
    AM_NksPresetReader::install(nullptr);
    rig->beginShutdown();
}
