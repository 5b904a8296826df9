/*
 * Plays the indexing host for a CLAP module: it loads the module, starts its entry and lets the
 * providers of the requested factory write into one PresetCrawl. A provider's init declares file
 * types and locations through the indexer, and these decide which files are handed back to
 * getMetadata. While a file is read, the provider answers through the receiver: a begun preset
 * becomes the last entry of the crawl, and the calls after it fill that entry in. The lists grow
 * across providers. Each indexer must outlive its provider, and the entry's deinit comes after the
 * providers are destroyed.
 */
#include "integration/AM_ClapPresetCrawl.h"

#include "AM_CLAP/AM_ClapExtensions.h"
#include "AM_CLAP/AM_ClapPresetDiscovery.h"
#include "integration/AM_TestHost.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace AM_TestHost {

namespace {

using namespace AM_Clap;
namespace fs = boost::filesystem;

// The host side of one provider: indexer and metadata receiver writing into the crawl.
struct IndexerSide {
    // Both records carry the address of this object as their data pointer, so an IndexerSide has
    // to stay where it was constructed until its provider is destroyed.
    PresetDiscoveryIndexer indexer{};
    PresetDiscoveryMetadataReceiver receiver{};
    PresetCrawl& crawl;
    // Set or cleared before getMetadata runs, because the receiver's callbacks are not told which
    // file is being read.
    std::string currentFile;

    static IndexerSide& of(const PresetDiscoveryIndexer* i) { return *static_cast<IndexerSide*>(i->indexerData); }
    static IndexerSide& of(const PresetDiscoveryMetadataReceiver* r)
    {
        return *static_cast<IndexerSide*>(r->receiverData);
    }
    // Metadata calls refer to the preset begun last. The result is null while nothing has been
    // begun, and the callbacks then drop what they are given. Do not keep the pointer: the next
    // beginPreset may move the vector's storage.
    static PresetEntry* current(const PresetDiscoveryMetadataReceiver* r)
    {
        auto& presets = of(r).crawl.presets;
        return presets.empty() ? nullptr : &presets.back();
    }

    explicit IndexerSide(PresetCrawl& target) : crawl(target)
    {
        indexer.clapVersion = kVersion;
        indexer.name = "AM test indexer";
        indexer.vendor = "tarvo";
        indexer.url = "";
        indexer.version = "1.0";
        indexer.indexerData = this;
        indexer.declareFiletype = [](const PresetDiscoveryIndexer* i, const PresetDiscoveryFiletype* type) {
            if (type == nullptr || type->name == nullptr)
                return false;
            // A missing extension is kept as an empty string, which wanted() takes as a match for
            // every file.
            of(i).crawl.fileExtensions.emplace_back(type->fileExtension != nullptr ? type->fileExtension : "");
            return true;
        };
        indexer.declareLocation = [](const PresetDiscoveryIndexer* i, const PresetDiscoveryLocation* location) {
            if (location == nullptr || location->name == nullptr)
                return false;
            of(i).crawl.locations.push_back({location->flags, location->name, location->kind,
                                             location->location != nullptr ? location->location : ""});
            return true;
        };
        // Accepted but not recorded: a PresetCrawl has no place for sound packs.
        indexer.declareSoundpack = [](const PresetDiscoveryIndexer*, const PresetDiscoverySoundpack*) { return true; };
        indexer.getExtension = [](const PresetDiscoveryIndexer*, const char*) -> const void* { return nullptr; };

        receiver.receiverData = this;
        receiver.onError = [](const PresetDiscoveryMetadataReceiver* r, int32_t, const char* message) {
            of(r).crawl.errors.emplace_back(message != nullptr ? message : "");
        };
        receiver.beginPreset = [](const PresetDiscoveryMetadataReceiver* r, const char* name, const char* loadKey) {
            // One file may hold several presets: each call adds an entry with the same file, and
            // the load key tells them apart. hasLoadKey keeps a null key distinct from an empty
            // one, since both leave loadKey empty.
            PresetEntry entry;
            entry.file = of(r).currentFile;
            entry.name = name != nullptr ? name : "";
            entry.hasLoadKey = loadKey != nullptr;
            entry.loadKey = loadKey != nullptr ? loadKey : "";
            of(r).crawl.presets.push_back(std::move(entry));
            return true;
        };
        receiver.addPluginId = [](const PresetDiscoveryMetadataReceiver* r, const UniversalPluginId* id) {
            // The abi "clap" with the id "com.tarvo.Drumkrake" becomes "clap:com.tarvo.Drumkrake".
            if (PresetEntry* entry = current(r); entry != nullptr && id != nullptr)
                entry->pluginIds.push_back(std::string(id->abi) + ":" + id->id);
        };
        receiver.setSoundpackId = [](const PresetDiscoveryMetadataReceiver*, const char*) {};
        receiver.setFlags = [](const PresetDiscoveryMetadataReceiver* r, uint32_t flags) {
            if (PresetEntry* entry = current(r))
                entry->flags = flags;
        };
        receiver.addCreator = [](const PresetDiscoveryMetadataReceiver* r, const char* creator) {
            if (PresetEntry* entry = current(r))
                entry->creators.emplace_back(creator);
        };
        receiver.setDescription = [](const PresetDiscoveryMetadataReceiver* r, const char* description) {
            if (PresetEntry* entry = current(r))
                entry->description = description;
        };
        receiver.setTimestamps = [](const PresetDiscoveryMetadataReceiver*, Timestamp, Timestamp) {};
        receiver.addFeature = [](const PresetDiscoveryMetadataReceiver* r, const char* feature) {
            if (PresetEntry* entry = current(r))
                entry->features.emplace_back(feature);
        };
        receiver.addExtraInfo = [](const PresetDiscoveryMetadataReceiver* r, const char* key, const char* value) {
            // A key sent twice for one preset keeps the later value.
            if (PresetEntry* entry = current(r))
                entry->extra[key] = value;
        };
    }

    bool wanted(const fs::path& file) const
    {
        // extension() includes the dot and a declared extension does not: "My Kick.z2o" gives
        // ".z2o", which equals "." + "z2o". The comparison is case-sensitive, so "My Kick.Z2O"
        // would not match.
        const std::string extension = file.extension().string();
        return std::any_of(crawl.fileExtensions.begin(), crawl.fileExtensions.end(), [&](const std::string& e) {
            return e.empty() || extension == "." + e;
        });
    }

    void readFile(const PresetDiscoveryProvider* provider, const fs::path& file)
    {
        // beginPreset copies this path into its entries while getMetadata runs, so it has to be
        // set first. When the read fails, presets already begun stay in the crawl beside the note.
        currentFile = file.string();
        if (!provider->getMetadata(provider, kPresetLocationFile, currentFile.c_str(), &receiver))
            note("metadata of " + currentFile + " failed");
    }

    void note(const std::string& line)
    {
        std::fprintf(stderr, "test indexer: %s\n", line.c_str());
        crawl.skipped.push_back(line);
    }

    // A folder recursively in name order; a folder that cannot be listed is noted and left out.
    void walk(const PresetDiscoveryProvider* provider, const fs::path& folder)
    {
        boost::system::error_code error;
        fs::directory_iterator it(folder, error);
        if (error) {
            note("folder " + folder.string() + " skipped: " + error.message());
            return;
        }
        std::vector<fs::path> entries;
        for (fs::directory_iterator end; it != end; it.increment(error)) {
            if (error) {
                note("folder " + folder.string() + " ends early: " + error.message());
                break;
            }
            entries.push_back(it->path());
        }
        // A directory iterator promises no order, so the paths are gathered first and sorted; this
        // keeps the order of crawl.presets repeatable between runs.
        std::sort(entries.begin(), entries.end());
        for (const fs::path& entry : entries) {
            if (fs::is_directory(entry, error))
                walk(provider, entry);
            else if (wanted(entry))
                readFile(provider, entry);
        }
    }
};

} // namespace

bool crawlClapPresets(const std::string& modulePath, const char* factoryId, PresetCrawl& crawl, std::string& error)
{
    // Held until the function returns, so the module's code is still loaded when deinit runs.
    std::shared_ptr<Module> module = Module::load(modulePath, error);
    if (!module)
        return false;
    const auto* entry = static_cast<const PluginEntry*>(module->symbol("clap_entry"));
    if (entry == nullptr || !entry->init(modulePath.c_str())) {
        error = entry == nullptr ? "no clap_entry" : "clap_entry init refused";
        return false;
    }
    // The entry's init has succeeded from here on, so failures clear ok instead of returning, and
    // every path reaches the deinit at the end.
    bool ok = true;
    const auto* factory = static_cast<const PresetDiscoveryFactory*>(entry->getFactory(factoryId));
    if (factory == nullptr) {
        error = std::string("no factory ") + factoryId;
        ok = false;
    }
    // ok is tested before count is called, so a null factory is not dereferenced.
    for (uint32_t i = 0; ok && i < factory->count(factory); ++i) {
        const PresetDiscoveryProviderDescriptor* descriptor = factory->getDescriptor(factory, i);
        if (descriptor == nullptr || descriptor->id == nullptr) {
            error = "provider without descriptor";
            ok = false;
            break;
        }
        crawl.providerIds.emplace_back(descriptor->id);
        // Marks where this provider's share of the list begins. If the first provider declared two
        // locations, the second starts at 2 and does not walk the first one's folders again.
        const std::size_t firstLocation = crawl.locations.size();
        IndexerSide side(crawl);
        const PresetDiscoveryProvider* provider = factory->create(factory, &side.indexer, descriptor->id);
        if (provider == nullptr || !provider->init(provider)) {
            error = std::string("provider ") + descriptor->id + (provider == nullptr ? " not created" : " init failed");
            // A provider whose init failed was still created, so it has to be destroyed here; the
            // break skips the destroy at the end of the loop body.
            if (provider != nullptr)
                provider->destroy(provider);
            ok = false;
            break;
        }
        // A copy, so that a location declared while metadata is being read cannot invalidate the
        // references used in the loop.
        const std::vector<PresetLocation> locations(crawl.locations.begin() + static_cast<std::ptrdiff_t>(firstLocation),
                                                    crawl.locations.end());
        for (const PresetLocation& location : locations) {
            if (location.kind == kPresetLocationPlugin) {
                // The plug-in's own presets have no path: getMetadata gets a null location, and
                // their entries carry an empty file.
                side.currentFile.clear();
                if (!provider->getMetadata(provider, kPresetLocationPlugin, nullptr, &side.receiver))
                    side.note("metadata of the plug-in's own presets failed");
                continue;
            }
            boost::system::error_code status;
            // A location may be a folder or a single file. A single file is read without the
            // extension test, since the provider named it itself. The error_code overloads report
            // a path that cannot be examined as absent instead of throwing.
            if (fs::is_directory(location.path, status))
                side.walk(provider, location.path);
            else if (fs::exists(location.path, status))
                side.readFile(provider, location.path);
            else
                side.note("location " + location.path + " does not exist");
        }
        provider->destroy(provider);
    }
    entry->deinit();
    return ok;
}

} // namespace AM_TestHost
