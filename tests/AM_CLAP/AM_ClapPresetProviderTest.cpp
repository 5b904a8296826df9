#include "AM_CLAP/AM_ClapPresetProvider.h"

#include "AM_CLAP/AM_ClapExtensions.h"
#include "AM_CLAP/AM_ClapPluginIds.h"
#include "product/Vindrel_Osc.h"
#include "support/AM_SpecialFiles.h"
#include "support/AM_TestSupport.h"

#include <boost/filesystem.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace AM_Clap;
using testing::ElementsAre;
using testing::HasSubstr;
namespace fs = boost::filesystem;

const PresetDiscoveryFactory* factory()
{
    return static_cast<const PresetDiscoveryFactory*>(amPresetDiscoveryFactory());
}

// The host side of an indexing run: records what the provider declares and
// what it reports, and walks the declared folders as an indexer does.
struct Indexer {
    struct Location {
        std::uint32_t flags;
        std::string name;
        std::uint32_t kind;
        std::string path;
    };
    struct Preset {
        std::string file;
        std::string name;
        bool hasLoadKey = false;
        std::vector<std::string> pluginIds;
        std::uint32_t flags = 0;
        std::vector<std::string> creators;
        std::string description;
        std::vector<std::string> features;
        std::map<std::string, std::string> extra;
        Timestamp modified = 0;
    };

    Indexer()
    {
        record.clapVersion = kVersion;
        record.name = "test indexer";
        record.vendor = "tests";
        record.url = "";
        record.version = "1";
        record.indexerData = this;
        record.declareFiletype = [](const PresetDiscoveryIndexer* i, const PresetDiscoveryFiletype* type) {
            self(i)->extensions.emplace_back(type->fileExtension != nullptr ? type->fileExtension : "");
            return true;
        };
        record.declareLocation = [](const PresetDiscoveryIndexer* i, const PresetDiscoveryLocation* location) {
            self(i)->locations.push_back({location->flags, location->name, location->kind,
                                          location->location != nullptr ? location->location : ""});
            return true;
        };
        record.declareSoundpack = [](const PresetDiscoveryIndexer*, const PresetDiscoverySoundpack*) { return true; };
        record.getExtension = [](const PresetDiscoveryIndexer*, const char*) -> const void* { return nullptr; };

        receiver.receiverData = this;
        receiver.onError = [](const PresetDiscoveryMetadataReceiver* r, std::int32_t, const char* message) {
            self(r)->errors.emplace_back(message);
        };
        receiver.beginPreset = [](const PresetDiscoveryMetadataReceiver* r, const char* name, const char* loadKey) {
            Indexer& i = *self(r);
            Preset preset;
            preset.file = i.currentFile;
            preset.name = name;
            preset.hasLoadKey = loadKey != nullptr;
            i.presets.push_back(std::move(preset));
            return true;
        };
        receiver.addPluginId = [](const PresetDiscoveryMetadataReceiver* r, const UniversalPluginId* id) {
            self(r)->presets.back().pluginIds.push_back(std::string(id->abi) + ":" + id->id);
        };
        receiver.setSoundpackId = [](const PresetDiscoveryMetadataReceiver*, const char*) {};
        receiver.setFlags = [](const PresetDiscoveryMetadataReceiver* r, std::uint32_t flags) {
            self(r)->presets.back().flags = flags;
        };
        receiver.addCreator = [](const PresetDiscoveryMetadataReceiver* r, const char* creator) {
            self(r)->presets.back().creators.emplace_back(creator);
        };
        receiver.setDescription = [](const PresetDiscoveryMetadataReceiver* r, const char* description) {
            self(r)->presets.back().description = description;
        };
        receiver.setTimestamps = [](const PresetDiscoveryMetadataReceiver* r, Timestamp, Timestamp modified) {
            self(r)->presets.back().modified = modified;
        };
        receiver.addFeature = [](const PresetDiscoveryMetadataReceiver* r, const char* feature) {
            self(r)->presets.back().features.emplace_back(feature);
        };
        receiver.addExtraInfo = [](const PresetDiscoveryMetadataReceiver* r, const char* key, const char* value) {
            self(r)->presets.back().extra[key] = value;
        };
    }

    static Indexer* self(const PresetDiscoveryIndexer* i) { return static_cast<Indexer*>(i->indexerData); }
    static Indexer* self(const PresetDiscoveryMetadataReceiver* r) { return static_cast<Indexer*>(r->receiverData); }

    // Asks the provider for one file; answers getMetadata's result.
    bool read(const PresetDiscoveryProvider* provider, const std::string& file)
    {
        currentFile = file;
        return provider->getMetadata(provider, kPresetLocationFile, file.c_str(), &receiver);
    }

    // Every file of the declared type below the declared folders; the files
    // whose reading failed are counted.
    int crawl(const PresetDiscoveryProvider* provider)
    {
        int failed = 0;
        for (const Location& location : locations) {
            boost::system::error_code error;
            for (fs::recursive_directory_iterator it(location.path, error), end; !error && it != end;
                 it.increment(error)) {
                if (fs::is_regular_file(it->path()) && it->path().extension() == ".z2o")
                    failed += read(provider, it->path().string()) ? 0 : 1;
            }
        }
        return failed;
    }

    const Preset* find(const std::string& name) const
    {
        const auto it = std::find_if(presets.begin(), presets.end(), [&](const Preset& p) { return p.name == name; });
        return it != presets.end() ? &*it : nullptr;
    }

    PresetDiscoveryIndexer record{};
    PresetDiscoveryMetadataReceiver receiver{};
    std::vector<std::string> extensions;
    std::vector<Location> locations;
    std::vector<Preset> presets;
    std::vector<std::string> errors;
    std::string currentFile;
};

// The module stays initialised for the duration of a test.
class PresetProvider : public testing::Test {
protected:
    void SetUp() override
    {
        // Every test starts without preset folders in the test home.
        fs::remove_all(fs::path(AM_Test::tempHome()) / ".tarvo");
        ASSERT_TRUE(AM_ClapPresetProvider::moduleInit("/tmp/Drumkrake.clap"));
    }
    void TearDown() override
    {
        if (provider != nullptr)
            provider->destroy(provider);
        AM_ClapPresetProvider::moduleDeinit();
    }

    const PresetDiscoveryProvider* create()
    {
        provider = factory()->create(factory(), &indexer.record, AM_ClapPresetProvider::kProviderId);
        return provider;
    }

    static std::string presetsFolder(const char* kind)
    {
        const fs::path folder = fs::path(AM_Test::tempHome()) / ".tarvo" / "Drumkrake" / kind / "Drumkrake";
        fs::create_directories(folder);
        return folder.string();
    }

    Indexer indexer;
    const PresetDiscoveryProvider* provider = nullptr;
};

constexpr const char* kPatchBody = "#AM=Drumkrake\n#Vers=0\n#Endian=little\n#cm=main\nCcOp=100.00\n#cm=VCC\nVoices=4\n";

std::string presetText(const std::string& meta)
{
    return meta + kPatchBody;
}

TEST_F(PresetProvider, FactoryOffersOneProviderOnlyBetweenInitAndDeinit)
{
    ASSERT_NE(factory(), nullptr);
    EXPECT_EQ(factory()->count(factory()), 1u);
    const PresetDiscoveryProviderDescriptor* descriptor = factory()->getDescriptor(factory(), 0);
    ASSERT_NE(descriptor, nullptr);
    EXPECT_STREQ(descriptor->id, "com.tarvo.Drumkrake.presets");
    EXPECT_STREQ(descriptor->vendor, "tarvo");
    EXPECT_EQ(factory()->getDescriptor(factory(), 1), nullptr);
    EXPECT_EQ(factory()->create(factory(), &indexer.record, "com.other.presets"), nullptr);
    EXPECT_EQ(factory()->create(factory(), nullptr, AM_ClapPresetProvider::kProviderId), nullptr);

    // init and deinit count: the alias exports and clap_entry share one count.
    const int users = AM_ClapPresetProvider::moduleUsers();
    EXPECT_FALSE(AM_ClapPresetProvider::moduleInit(nullptr));
    ASSERT_TRUE(AM_ClapPresetProvider::moduleInit("/tmp/Drumkrake.clap"));
    AM_ClapPresetProvider::moduleDeinit();
    EXPECT_EQ(AM_ClapPresetProvider::moduleUsers(), users);
    AM_ClapPresetProvider::moduleDeinit();
    EXPECT_EQ(factory()->create(factory(), &indexer.record, AM_ClapPresetProvider::kProviderId), nullptr);
    AM_ClapPresetProvider::moduleDeinit(); // one too many: logged, the count stays at 0
    EXPECT_EQ(AM_ClapPresetProvider::moduleUsers(), 0);
    ASSERT_TRUE(AM_ClapPresetProvider::moduleInit("/tmp/Drumkrake.clap"));
    EXPECT_NE(create(), nullptr);
}

TEST_F(PresetProvider, TheTemporaryInstanceLivesAsLongAsTheProvider)
{
    const int before = Vindrel_Osc::instanceCount();
    ASSERT_NE(create(), nullptr);
    EXPECT_EQ(Vindrel_Osc::instanceCount(), before + 1);
    provider->destroy(provider);
    provider = nullptr;
    EXPECT_EQ(Vindrel_Osc::instanceCount(), before);
}

TEST_F(PresetProvider, InitDeclaresTheFileTypeAndTheFactoryAndUserFolders)
{
    ASSERT_NE(create(), nullptr);
    ASSERT_TRUE(provider->init(provider));
    EXPECT_THAT(indexer.extensions, ElementsAre("z2o"));
    ASSERT_EQ(indexer.locations.size(), 2u);
    const std::string home = AM_Test::tempHome();
    EXPECT_EQ(indexer.locations[0].flags, kPresetIsFactoryContent);
    EXPECT_EQ(indexer.locations[0].kind, kPresetLocationFile);
    EXPECT_EQ(indexer.locations[0].path, home + "/.tarvo/Drumkrake/Presets/Drumkrake");
    EXPECT_EQ(indexer.locations[1].flags, kPresetIsUserContent);
    EXPECT_EQ(indexer.locations[1].path, home + "/.tarvo/Drumkrake/UserPresets/Drumkrake");
    EXPECT_EQ(provider->getExtension(provider, "anything"), nullptr);
}

TEST_F(PresetProvider, CrawlReportsEveryGoodPresetFromItsMetaBlockAndSkipsTheRest)
{
    const std::string factoryFolder = presetsFolder("Presets");
    const std::string userFolder = presetsFolder("UserPresets");
    fs::create_directories(userFolder + "/Sub");
    struct File {
        std::string path;
        std::string text;
    };
    const File files[] = {
        {factoryFolder + "/Big Kick.z2o",
         presetText("/*@Meta\n\nAuthor:\n'tarvo'\n\nDescription:\n'A \\'big\\' kick'\n\nUsage:\n'MIDI note 36'\n\n"
                    "Categories:\n'Kick:808,Kick:Sub,Loop:Drum Loop'\n\nCharacter:\n'Deep,Long'\n\n*/\n\n")},
        {userFolder + "/Sub/No Meta.z2o", presetText("")},
        {userFolder + "/Broken.z2o", "/*@Meta\n\nAuthor:\n'someone who never finish"},
        {userFolder + "/Notes.z2o", "just some notes, no patch here\n"},
        {userFolder + "/Empty.z2o", ""},
        {userFolder + "/Osc Only.z2o", "#AM=Drumkrake\n#cm=Osc1\nTune=3.00\n"},
        {userFolder + "/readme.txt", "not even of the declared type\n"},
    };
    for (const File& file : files)
        ASSERT_TRUE(AM_Test::writeFile(file.path, file.text)) << file.path;
    fs::create_directories(userFolder + "/Folder.z2o");

    ASSERT_NE(create(), nullptr);
    ASSERT_TRUE(provider->init(provider));
    EXPECT_EQ(indexer.crawl(provider), 4); // broken, notes, empty, the module preset
    ASSERT_EQ(indexer.presets.size(), 2u);

    const Indexer::Preset* kick = indexer.find("Big Kick");
    ASSERT_NE(kick, nullptr);
    EXPECT_FALSE(kick->hasLoadKey);
    EXPECT_THAT(kick->pluginIds, ElementsAre("clap:com.tarvo.Drumkrake"));
    EXPECT_EQ(kick->flags, kPresetIsFactoryContent);
    EXPECT_THAT(kick->creators, ElementsAre("tarvo"));
    EXPECT_EQ(kick->description, "A 'big' kick");
    EXPECT_THAT(kick->features, ElementsAre("Kick", "808", "Sub", "Loop", "Drum Loop"));
    EXPECT_EQ(kick->extra.at("usage"), "MIDI note 36");
    EXPECT_EQ(kick->extra.at("character"), "Deep,Long");
    EXPECT_GT(kick->modified, 0u);

    const Indexer::Preset* plain = indexer.find("No Meta");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->flags, kPresetIsUserContent);
    EXPECT_TRUE(plain->creators.empty());
    EXPECT_TRUE(plain->features.empty());

    // Each failure names its file and why.
    ASSERT_EQ(indexer.errors.size(), 4u);
    const auto errorFor = [&](const std::string& file) {
        const auto it = std::find_if(indexer.errors.begin(), indexer.errors.end(),
                                     [&](const std::string& e) { return e.find(file) != std::string::npos; });
        return it != indexer.errors.end() ? *it : std::string();
    };
    EXPECT_THAT(errorFor("Broken.z2o"), HasSubstr("broken meta block"));
    EXPECT_THAT(errorFor("Notes.z2o"), HasSubstr("not a Drumkrake preset"));
    EXPECT_THAT(errorFor("Empty.z2o"), HasSubstr("empty"));
    EXPECT_THAT(errorFor("Osc Only.z2o"), HasSubstr("module preset"));

    // Locations that are no preset file: a folder, a missing file, no path.
    indexer.errors.clear();
    EXPECT_FALSE(indexer.read(provider, userFolder + "/Folder.z2o"));
    EXPECT_FALSE(indexer.read(provider, userFolder + "/Missing.z2o"));
    EXPECT_FALSE(provider->getMetadata(provider, kPresetLocationFile, nullptr, &indexer.receiver));
    ASSERT_EQ(indexer.errors.size(), 3u);
    EXPECT_THAT(indexer.errors[0], HasSubstr("a folder"));
    EXPECT_THAT(indexer.errors[1], HasSubstr("does not exist"));
    // The plug-in holds no presets of its own.
    EXPECT_TRUE(provider->getMetadata(provider, kPresetLocationPlugin, nullptr, &indexer.receiver));
    EXPECT_EQ(indexer.presets.size(), 2u);
}

// A host hands over every entry named like a preset, whatever it is: a FIFO
// of that name once held the whole crawl. Each kind is refused at once with
// a reason, and the presets beside it are listed.
TEST_F(PresetProvider, ASpecialFileAmongThePresetsIsRefusedAtOnceAndTheOthersListed)
{
    const std::string userFolder = presetsFolder("UserPresets");
    ASSERT_TRUE(AM_Test::writeFile(userFolder + "/A Kick.z2o", presetText("")));
    ASSERT_TRUE(AM_Test::writeFile(userFolder + "/Z Snare.z2o", presetText("")));
    ASSERT_NE(create(), nullptr);
    ASSERT_TRUE(provider->init(provider));
    const std::map<AM_Test::SpecialKind, const char*> words = {
        {AM_Test::SpecialKind::Fifo, "is a FIFO, not a regular file"},
        {AM_Test::SpecialKind::Folder, "a folder, not a preset file"},
        {AM_Test::SpecialKind::Socket, "is a socket, not a regular file"},
        {AM_Test::SpecialKind::Device, "is a device, not a regular file"},
        {AM_Test::SpecialKind::DanglingLink, "is a symbolic link to nothing"},
        {AM_Test::SpecialKind::Oversized, "bytes, more than the"},
    };
    for (const AM_Test::SpecialKind kind : AM_Test::specialKinds()) {
        SCOPED_TRACE(AM_Test::specialKindName(kind));
        const AM_Test::SpecialFile odd(userFolder + "/M Odd.z2o", kind);
        ASSERT_TRUE(odd.made());
        indexer.presets.clear();
        indexer.errors.clear();
        EXPECT_TRUE(AM_Test::returnsWithin(
            AM_Test::kNotBlocked,
            [&] {
                for (const std::string name : {"A Kick.z2o", "M Odd.z2o", "Z Snare.z2o"})
                    indexer.read(provider, userFolder + "/" + name);
            },
            {odd.path()}));
        EXPECT_NE(indexer.find("A Kick"), nullptr);
        EXPECT_NE(indexer.find("Z Snare"), nullptr);
        ASSERT_EQ(indexer.errors.size(), 1u);
        EXPECT_THAT(indexer.errors[0], HasSubstr("M Odd.z2o"));
        EXPECT_THAT(indexer.errors[0], HasSubstr(words.at(kind)));
    }
}

TEST_F(PresetProvider, ListsTheShippedFactoryLibrary)
{
    const fs::path shipped = fs::path(AM_TEST_DATA_DIR) / ".." / ".." / "presets" / "factory";
    const fs::path installed = presetsFolder("Presets");
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(shipped)) {
        if (entry.path().extension() != ".z2o")
            continue;
        fs::copy_file(entry.path(), installed / entry.path().filename(), fs::copy_options::overwrite_existing);
        names.push_back(entry.path().stem().string());
    }
    ASSERT_GE(names.size(), 24u);
    ASSERT_NE(create(), nullptr);
    ASSERT_TRUE(provider->init(provider));
    EXPECT_EQ(indexer.crawl(provider), 0);
    EXPECT_THAT(indexer.errors, ElementsAre());
    ASSERT_EQ(indexer.presets.size(), names.size());
    for (const Indexer::Preset& preset : indexer.presets) {
        SCOPED_TRACE(preset.name);
        EXPECT_NE(std::find(names.begin(), names.end(), preset.name), names.end());
        EXPECT_EQ(preset.flags, kPresetIsFactoryContent);
        EXPECT_THAT(preset.creators, ElementsAre("tarvo"));
        EXPECT_FALSE(preset.description.empty());
        EXPECT_FALSE(preset.features.empty());
        ASSERT_EQ(preset.extra.count("usage"), 1u);
        EXPECT_THAT(preset.extra.at("usage"), HasSubstr("MIDI note"));
    }
}

} // namespace
