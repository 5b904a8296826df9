// The instrument's module as preset-indexing hosts see it: the test host's
// indexer crawls the preset-discovery provider over the factory library and a
// user folder of fixtures (good presets, a broken one, a file that is no
// preset and a file of another type), through the 1.x factory id and the
// draft id; a crawled preset then loads through the preset-load extension
// and changes the sound.

#include "AM_CLAP/AM_ClapExtensions.h"
#include "AM_CLAP/AM_ClapPresetDiscovery.h"
#include "integration/AM_ClapPresetCrawl.h"
#include "integration/AM_InstallRun.h"
#include "integration/AM_TestHost.h"
#include "presets/AM_MetaBlockWriter.h"
#include "support/AM_TestSupport.h"

#include <boost/filesystem.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace AM_Clap;
using AM_TestHost::PresetCrawl;
using AM_TestHost::PresetEntry;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::UnorderedElementsAre;
namespace fs = boost::filesystem;

std::string modulePath()
{
    return std::string(AM_DRUMKRAKE_DIR) + "/Drumkrake.clap";
}

fs::path repository(const char* relative)
{
    return fs::path(AM_TEST_DATA_DIR) / ".." / ".." / relative;
}

class ClapPresetDiscovery : public testing::Test {
protected:
    void SetUp() override
    {
        const fs::path home(AM_Test::tempHome());
        fs::remove_all(home / ".tarvo");
        factoryFolder = home / ".tarvo" / "Drumkrake" / "Presets" / "Drumkrake";
        userFolder = home / ".tarvo" / "Drumkrake" / "UserPresets" / "Drumkrake";
        fs::create_directories(factoryFolder);
        fs::create_directories(userFolder / "Mine");
        for (const fs::directory_entry& entry : fs::directory_iterator(repository("presets/factory"))) {
            if (entry.path().extension() == ".z2o") {
                fs::copy_file(entry.path(), factoryFolder / entry.path().filename());
                factoryNames.push_back(entry.path().stem().string());
            }
        }
        for (const fs::directory_entry& entry : fs::directory_iterator(repository("tests/data/integration/presets")))
            fs::copy_file(entry.path(), userFolder / entry.path().filename());
        // Two user presets made from factory sounds: one with a meta block of
        // its own, one without any.
        const std::string kick = AM_Test::readFile((factoryFolder / "Kick 808 Deep.z2o").string());
        AM_PresetMeta meta;
        meta.author = "Fixture Author";
        meta.description = "A user's own kick";
        meta.categories = "Kick:Sub";
        meta.character = "Deep";
        ASSERT_TRUE(AM_Test::writeFile((userFolder / "Mine" / "My Kick.z2o").string(),
                                       *AM_MetaBlockWriter::rewriteMetaBlock(kick, meta)));
        const std::string hat = AM_Test::readFile((factoryFolder / "Hi-Hat Closed.z2o").string());
        ASSERT_TRUE(AM_Test::writeFile((userFolder / "Plain Hat.z2o").string(),
                                       *AM_MetaBlockWriter::rewriteMetaBlock(hat, AM_PresetMeta{})));
    }

    static const PresetEntry* find(const PresetCrawl& crawl, const std::string& name)
    {
        const auto it = std::find_if(crawl.presets.begin(), crawl.presets.end(),
                                     [&](const PresetEntry& entry) { return entry.name == name; });
        return it != crawl.presets.end() ? &*it : nullptr;
    }

    fs::path factoryFolder;
    fs::path userFolder;
    std::vector<std::string> factoryNames;
};

TEST_F(ClapPresetDiscovery, CrawlGetsEveryGoodPresetWithItsMetadataAndSkipsTheRest)
{
    for (const char* factoryId : {kPresetDiscoveryFactoryId, kPresetDiscoveryFactoryIdCompat}) {
        SCOPED_TRACE(factoryId);
        PresetCrawl crawl;
        std::string error;
        ASSERT_TRUE(AM_TestHost::crawlClapPresets(modulePath(), factoryId, crawl, error)) << error;
        EXPECT_THAT(crawl.providerIds, ElementsAre("com.tarvo.Drumkrake.presets"));
        EXPECT_THAT(crawl.fileExtensions, ElementsAre("z2o"));
        ASSERT_EQ(crawl.locations.size(), 2u);
        EXPECT_EQ(fs::path(crawl.locations[0].path), factoryFolder);
        EXPECT_EQ(crawl.locations[0].flags, kPresetIsFactoryContent);
        EXPECT_EQ(fs::path(crawl.locations[1].path), userFolder);
        EXPECT_EQ(crawl.locations[1].flags, kPresetIsUserContent);

        // Every factory preset, as a host lists them.
        ASSERT_EQ(crawl.presets.size(), factoryNames.size() + 2);
        for (const std::string& name : factoryNames) {
            SCOPED_TRACE(name);
            const PresetEntry* preset = find(crawl, name);
            ASSERT_NE(preset, nullptr);
            EXPECT_EQ(preset->flags, kPresetIsFactoryContent);
            EXPECT_THAT(preset->pluginIds, ElementsAre("clap:com.tarvo.Drumkrake"));
            EXPECT_THAT(preset->creators, ElementsAre("tarvo"));
            EXPECT_FALSE(preset->description.empty());
            EXPECT_FALSE(preset->features.empty());
        }
        const PresetEntry* mine = find(crawl, "My Kick");
        ASSERT_NE(mine, nullptr);
        EXPECT_EQ(fs::path(mine->file), userFolder / "Mine" / "My Kick.z2o");
        EXPECT_FALSE(mine->hasLoadKey);
        EXPECT_EQ(mine->flags, kPresetIsUserContent);
        EXPECT_THAT(mine->creators, ElementsAre("Fixture Author"));
        EXPECT_EQ(mine->description, "A user's own kick");
        EXPECT_THAT(mine->features, ElementsAre("Kick", "Sub"));
        EXPECT_EQ(mine->extra.at("character"), "Deep");
        const PresetEntry* plain = find(crawl, "Plain Hat");
        ASSERT_NE(plain, nullptr);
        EXPECT_TRUE(plain->creators.empty());
        EXPECT_TRUE(plain->description.empty());

        // The broken file and the one that is no preset reach the error
        // callback and are skipped; the file of another type is never asked for.
        ASSERT_EQ(crawl.errors.size(), 2u);
        EXPECT_THAT(crawl.errors, UnorderedElementsAre(HasSubstr("Broken.z2o: broken meta block"),
                                                       HasSubstr("Notes.z2o: not a Drumkrake preset")));
        EXPECT_EQ(crawl.skipped.size(), 2u);
    }
}

TEST_F(ClapPresetDiscovery, ALinkToAListedPresetIsNotListedAgain)
{
    // A user's link to a factory preset and one to a file outside both
    // folders: only the second is a sound the crawl would not list otherwise.
    const fs::path elsewhere = fs::path(AM_Test::makeTempDir("elsewhere")) / "Outside Kick.z2o";
    fs::copy_file(factoryFolder / "Kick 808 Deep.z2o", elsewhere);
    fs::create_symlink(factoryFolder / "Kick 808 Deep.z2o", userFolder / "Favourite Kick.z2o");
    fs::create_symlink(elsewhere, userFolder / "Outside Kick.z2o");
    PresetCrawl crawl;
    std::string error;
    ASSERT_TRUE(AM_TestHost::crawlClapPresets(modulePath(), kPresetDiscoveryFactoryId, crawl, error)) << error;
    EXPECT_EQ(find(crawl, "Favourite Kick"), nullptr);
    const PresetEntry* outside = find(crawl, "Outside Kick");
    ASSERT_NE(outside, nullptr);
    EXPECT_EQ(outside->flags, kPresetIsUserContent);
    EXPECT_EQ(crawl.presets.size(), factoryNames.size() + 3);
}

#ifdef AM_BUILD_DIR
// A new user's crawl: after `cmake --install` into an empty home, the
// program list's 32 links to factory presets stay, and each factory sound
// is listed once, as a factory preset under its own name.
TEST(ClapPresetDiscoveryInstalled, EachFactoryPresetIsListedOnce)
{
    const std::string home = AM_Test::tempHome();
    const std::string log = AM_Test::makeTempDir("install-log") + "/install.log";
    ASSERT_EQ(AM_TestHost::runInstall(home, log), 0) << AM_Test::readFile(log);
    const fs::path programs = fs::path(home) / ".tarvo/Drumkrake/UserPresets/Drumkrake/MIDI Programs";
    std::vector<std::string> links;
    for (const fs::directory_entry& entry : fs::directory_iterator(programs))
        links.push_back(entry.path().filename().string());
    std::sort(links.begin(), links.end());
    ASSERT_EQ(links.size(), 32u);
    EXPECT_EQ(links.front(), "00 Kick 808 Deep.z2o");

    PresetCrawl crawl;
    std::string error;
    ASSERT_TRUE(AM_TestHost::crawlClapPresets(home + "/.clap/Drumkrake.clap", kPresetDiscoveryFactoryId, crawl, error))
        << error;
    std::vector<std::string> names;
    for (const PresetEntry& preset : crawl.presets) {
        SCOPED_TRACE(preset.file);
        EXPECT_EQ(preset.flags, kPresetIsFactoryContent);
        EXPECT_EQ(fs::path(preset.file).parent_path(), fs::path(home) / ".tarvo/Drumkrake/Presets/Drumkrake");
        names.push_back(preset.name);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names.size(), 32u);
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << "a sound listed twice";
    EXPECT_TRUE(crawl.errors.empty());
    // The program list is left as the install made it.
    EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(programs), fs::directory_iterator())), 32u);
}
#endif

struct Render {
    std::vector<float> left;
    std::vector<float> right;
};

// One note of `key` held for half a second, 1 s rendered in blocks of 256.
Render playNote(AM_TestHost::Instance& instance, int key)
{
    constexpr uint32_t kBlock = 256;
    constexpr uint32_t kTotal = 256 * 188;
    Render out;
    out.left.assign(kTotal, 0.0f);
    out.right.assign(kTotal, 0.0f);
    for (uint32_t done = 0; done < kTotal; done += kBlock) {
        if (done == 0)
            instance.queueNoteOn(key, 0.8, 0);
        if (done == kBlock * 94)
            instance.queueNoteOff(key, 0);
        EXPECT_TRUE(instance.process(kBlock, out.left.data() + done, out.right.data() + done));
    }
    return out;
}

// A tenth of a second of silence: a load mutes the output for a few blocks
// and fades it back in, as a host hears it between a preset change and the next note.
void settle(AM_TestHost::Instance& instance)
{
    std::vector<float> left(256);
    std::vector<float> right(256);
    for (int block = 0; block < 19; ++block)
        EXPECT_TRUE(instance.process(256, left.data(), right.data()));
}

float peak(const Render& render)
{
    float result = 0.0f;
    for (const std::vector<float>* channel : {&render.left, &render.right}) {
        for (float x : *channel)
            result = std::max(result, std::fabs(x));
    }
    return result;
}

TEST_F(ClapPresetDiscovery, ACrawledPresetLoadsThroughPresetLoadAndChangesTheSound)
{
    PresetCrawl crawl;
    std::string error;
    ASSERT_TRUE(AM_TestHost::crawlClapPresets(modulePath(), kPresetDiscoveryFactoryId, crawl, error)) << error;
    // A preset without noise: the noise generator of an instance that has
    // played runs ahead of a fresh one's, so a noisy sound would differ below.
    const PresetEntry* kick = find(crawl, "Kick Sub Boom");
    ASSERT_NE(kick, nullptr);

    std::shared_ptr<AM_TestHost::Format> format = AM_TestHost::Format::open(AM_TestHost::Kind::Clap, modulePath(), error);
    ASSERT_NE(format, nullptr) << error;
    const auto make = [&]() {
        std::unique_ptr<AM_TestHost::Instance> instance = format->create(0);
        EXPECT_NE(instance, nullptr);
        if (instance != nullptr) {
            EXPECT_TRUE(instance->activate(48000.0, 256));
        }
        return instance;
    };

    // The starting sound, then the same note after the preset load.
    std::unique_ptr<AM_TestHost::Instance> played = make();
    ASSERT_NE(played, nullptr);
    const Render before = playNote(*played, 36);
    ASSERT_TRUE(played->loadPreset(kick->file));
    played->idle();
    settle(*played);
    const Render after = playNote(*played, 36);
    ASSERT_GT(peak(after), 0.05f);
    double difference = 0.0;
    for (size_t i = 0; i < after.left.size(); ++i)
        difference += std::fabs(after.left[i] - before.left[i]);
    EXPECT_GT(difference / static_cast<double>(after.left.size()), 0.01);

    // The same sound as an instance given the file's patch text (behind its
    // meta block) as its state.
    std::unique_ptr<AM_TestHost::Instance> restored = make();
    ASSERT_NE(restored, nullptr);
    const std::string text = AM_Test::readFile(kick->file);
    ASSERT_NE(text.find("#AM="), std::string::npos);
    ASSERT_TRUE(restored->loadState(text.substr(text.find("#AM="))));
    restored->idle();
    settle(*restored);
    const Render expected = playNote(*restored, 36);
    EXPECT_EQ(after.left, expected.left);
    EXPECT_EQ(after.right, expected.right);

    // A location the provider refused is refused by preset-load too, and the
    // host hears the loader's reason.
    EXPECT_FALSE(played->loadPreset((userFolder / "Notes.z2o").string()));
    EXPECT_THAT(played->hostMessages(), Contains(HasSubstr("Notes.z2o: not a patch (no \"#AM=\" line)")));

    // A preset cut short loads what it holds; the host's log hears where it ends.
    const std::string cut = text.substr(0, text.find("\n#cm=Osc2\n") + 1);
    const fs::path cutFile = userFolder / "Cut.z2o";
    ASSERT_TRUE(AM_Test::writeFile(cutFile.string(), cut));
    EXPECT_TRUE(played->loadPreset(cutFile.string()));
    EXPECT_THAT(played->hostMessages(),
                Contains(HasSubstr("Cut.z2o: incomplete patch: ends in module Osc1, line ")));
}

} // namespace
