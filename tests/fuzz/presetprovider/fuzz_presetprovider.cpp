// Writes arbitrary bytes into a preset file and has the preset-discovery
// provider read it through its C interface, as an indexing host does. Every
// text it hands the receiver must be a terminated string, a file reports at
// most one preset, and a failure is always told to the error callback.

#include "AM_CLAP/AM_ClapPresetProvider.h"

#include "AM_CLAP/AM_ClapExtensions.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace AM_Clap;

// These sit at namespace scope because the receiver's callbacks are lambdas without captures and
// have no other place to count. They hold the tally of one getMetadata call and are zeroed before
// each.
int gPresets = 0;
int gErrors = 0;

// Walks the text to its terminator, so a missing one makes strlen read on past the buffer, which a
// memory checker can report. Null aborts, as does a length above 1048576; exactly 1048576 still
// passes.
void touch(const char* text)
{
    if (text == nullptr || std::strlen(text) > (1u << 20))
        std::abort();
}

PresetDiscoveryIndexer makeIndexer()
{
    PresetDiscoveryIndexer indexer{};
    indexer.clapVersion = kVersion;
    indexer.name = indexer.vendor = indexer.url = indexer.version = "fuzz";
    indexer.declareFiletype = [](const PresetDiscoveryIndexer*, const PresetDiscoveryFiletype*) { return true; };
    indexer.declareLocation = [](const PresetDiscoveryIndexer*, const PresetDiscoveryLocation*) { return true; };
    indexer.declareSoundpack = [](const PresetDiscoveryIndexer*, const PresetDiscoverySoundpack*) { return true; };
    indexer.getExtension = [](const PresetDiscoveryIndexer*, const char*) -> const void* { return nullptr; };
    return indexer;
}

PresetDiscoveryMetadataReceiver makeReceiver()
{
    PresetDiscoveryMetadataReceiver r{};
    r.onError = [](const PresetDiscoveryMetadataReceiver*, int32_t, const char* message) {
        touch(message);
        ++gErrors;
    };
    // Returning true lets the provider go on with the preset's details, so the callbacks below get
    // exercised too.
    r.beginPreset = [](const PresetDiscoveryMetadataReceiver*, const char* name, const char*) {
        touch(name);
        ++gPresets;
        return true;
    };
    r.addPluginId = [](const PresetDiscoveryMetadataReceiver*, const UniversalPluginId* id) {
        touch(id->abi);
        touch(id->id);
    };
    r.setSoundpackId = [](const PresetDiscoveryMetadataReceiver*, const char* id) { touch(id); };
    r.setFlags = [](const PresetDiscoveryMetadataReceiver*, uint32_t) {};
    r.addCreator = [](const PresetDiscoveryMetadataReceiver*, const char* text) { touch(text); };
    r.setDescription = [](const PresetDiscoveryMetadataReceiver*, const char* text) { touch(text); };
    r.setTimestamps = [](const PresetDiscoveryMetadataReceiver*, Timestamp, Timestamp) {};
    r.addFeature = [](const PresetDiscoveryMetadataReceiver*, const char* text) { touch(text); };
    r.addExtraInfo = [](const PresetDiscoveryMetadataReceiver*, const char* key, const char* value) {
        touch(key);
        touch(value);
    };
    return r;
}

// Built once and kept for the whole process, since create receives the address of the indexer
// member.
struct Setup {
    PresetDiscoveryIndexer indexer = makeIndexer();
    PresetDiscoveryMetadataReceiver receiver = makeReceiver();
    const PresetDiscoveryProvider* provider = nullptr;
    std::string file;

    Setup()
    {
        AM_ClapPresetProvider::moduleInit("fuzz");
        const auto* factory = static_cast<const PresetDiscoveryFactory*>(amPresetDiscoveryFactory());
        provider = factory->create(factory, &indexer, AM_ClapPresetProvider::kProviderId);
        if (provider == nullptr || !provider->init(provider))
            std::abort();
        // The process id keeps fuzzers running side by side from overwriting each other's file.
        file = "/tmp/fuzz_presetprovider." + std::to_string(::getpid()) + ".z2o";
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Setup setup;
    // Mode "wb" truncates, so nothing of a longer earlier input is left behind; an empty input
    // still gives an empty file to read.
    std::FILE* out = std::fopen(setup.file.c_str(), "wb");
    if (out == nullptr)
        return 0;
    std::fwrite(data, 1, size, out);
    // Closing flushes the buffered bytes, which must happen before the provider opens the file by
    // its path.
    std::fclose(out);
    gPresets = gErrors = 0;
    const bool ok = setup.provider->getMetadata(setup.provider, kPresetLocationFile, setup.file.c_str(), &setup.receiver);
    // Success with 0 or 1 presets and no error passes. Failure needs exactly one error, so 0 or 2
    // abort, while a failure after one begun preset is accepted.
    if (gPresets > 1 || (ok ? gErrors != 0 : gErrors != 1))
        std::abort();
    return 0;
}
