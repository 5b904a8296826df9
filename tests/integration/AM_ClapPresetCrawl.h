#pragma once
// The CLAP test host's preset indexer: loads a module, asks its entry for the
// preset-discovery factory, and for every provider it offers declares the
// indexer, runs the provider's init, walks the file locations it declared
// (folders recursively, files of a declared extension) and asks for each
// file's metadata, as an indexing host does. A folder that cannot be walked
// and a file whose reading fails are noted and skipped: the crawl goes on.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace AM_TestHost {

struct PresetLocation {
    uint32_t flags = 0;
    std::string name;
    uint32_t kind = 0;
    std::string path;
};

struct PresetEntry {
    std::string file; // the location it came from
    std::string name;
    bool hasLoadKey = false;
    std::string loadKey;
    std::vector<std::string> pluginIds; // "abi:id"
    uint32_t flags = 0;
    std::vector<std::string> creators;
    std::string description;
    std::vector<std::string> features;
    std::map<std::string, std::string> extra;
};

struct PresetCrawl {
    std::vector<std::string> providerIds;
    std::vector<std::string> fileExtensions;
    std::vector<PresetLocation> locations;
    std::vector<PresetEntry> presets;
    std::vector<std::string> errors;      // what providers sent to the error callback
    std::vector<std::string> skipped;     // the indexer's notes: files that failed, folders it could not walk
};

// Crawls the module's presets through the factory of that id; false (with
// `error`) when the module, its entry or the factory is missing or a provider
// cannot be created or initialised.
bool crawlClapPresets(const std::string& modulePath, const char* factoryId, PresetCrawl& crawl, std::string& error);

} // namespace AM_TestHost
