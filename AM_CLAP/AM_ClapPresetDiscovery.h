#pragma once
// AM_Clap preset discovery: the factory through which a host's indexer asks a
// module for its preset providers, the provider record, the indexer the host
// gives it and the metadata receiver. The module answers the 1.x factory id and
// the draft id that hosts still ask for with the same factory.
//
// Call order (all [main] of the indexing thread, which need not be the host's
// main thread): factory create → provider init (declares file types and
// locations on the indexer) → getMetadata per file → destroy.

#include "AM_CLAP/AM_ClapAbi.h"

namespace AM_Clap {

inline constexpr const char* kPresetDiscoveryFactoryId = "clap.preset-discovery-factory/2";
inline constexpr const char* kPresetDiscoveryFactoryIdCompat = "clap.preset-discovery-factory/draft-2";

// Location and sound-pack flags.
inline constexpr uint32_t kPresetIsFactoryContent = 1u << 0;
inline constexpr uint32_t kPresetIsUserContent = 1u << 1;
inline constexpr uint32_t kPresetIsDemoContent = 1u << 2;
inline constexpr uint32_t kPresetIsFavourite = 1u << 3;

// Seconds since 1970; 0 when unknown.
using Timestamp = uint64_t;
inline constexpr Timestamp kTimestampUnknown = 0;

// A plug-in named across formats: abi "clap", "vst3", "vst2" and its id text.
struct UniversalPluginId {
    const char* abi;
    const char* id;
};

struct PresetDiscoveryMetadataReceiver {
    void* receiverData;
    void (*onError)(const PresetDiscoveryMetadataReceiver* receiver, int32_t osError, const char* errorMessage);
    // Starts a preset; false: stop sending this location's presets.
    bool (*beginPreset)(const PresetDiscoveryMetadataReceiver* receiver, const char* name, const char* loadKey);
    void (*addPluginId)(const PresetDiscoveryMetadataReceiver* receiver, const UniversalPluginId* pluginId);
    void (*setSoundpackId)(const PresetDiscoveryMetadataReceiver* receiver, const char* soundpackId);
    void (*setFlags)(const PresetDiscoveryMetadataReceiver* receiver, uint32_t flags);
    void (*addCreator)(const PresetDiscoveryMetadataReceiver* receiver, const char* creator);
    void (*setDescription)(const PresetDiscoveryMetadataReceiver* receiver, const char* description);
    void (*setTimestamps)(const PresetDiscoveryMetadataReceiver* receiver, Timestamp creationTime,
                          Timestamp modificationTime);
    void (*addFeature)(const PresetDiscoveryMetadataReceiver* receiver, const char* feature);
    void (*addExtraInfo)(const PresetDiscoveryMetadataReceiver* receiver, const char* key, const char* value);
};

struct PresetDiscoveryFiletype {
    const char* name;
    const char* description;   // may be null
    const char* fileExtension; // without the dot; empty or null: every file
};

struct PresetDiscoveryLocation {
    uint32_t flags;
    const char* name;
    uint32_t kind;        // kPresetLocationFile or kPresetLocationPlugin
    const char* location; // a folder or file path for kPresetLocationFile, null otherwise
};

struct PresetDiscoverySoundpack {
    uint32_t flags;
    const char* id;
    const char* name;
    const char* description;
    const char* homepageUrl;
    const char* vendor;
    const char* imagePath;
    Timestamp releaseTimestamp;
};

struct PresetDiscoveryProviderDescriptor {
    Version clapVersion;
    const char* id;
    const char* name;
    const char* vendor;
};

struct PresetDiscoveryProvider {
    const PresetDiscoveryProviderDescriptor* desc;
    void* providerData;
    // Declares the file types, locations and sound packs on the indexer.
    bool (*init)(const PresetDiscoveryProvider* provider);
    void (*destroy)(const PresetDiscoveryProvider* provider);
    // Reads one location (a preset file) and reports its presets to the receiver.
    bool (*getMetadata)(const PresetDiscoveryProvider* provider, uint32_t locationKind, const char* location,
                        const PresetDiscoveryMetadataReceiver* metadataReceiver);
    const void* (*getExtension)(const PresetDiscoveryProvider* provider, const char* extensionId);
};

struct PresetDiscoveryIndexer {
    Version clapVersion;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    void* indexerData;
    bool (*declareFiletype)(const PresetDiscoveryIndexer* indexer, const PresetDiscoveryFiletype* filetype);
    bool (*declareLocation)(const PresetDiscoveryIndexer* indexer, const PresetDiscoveryLocation* location);
    bool (*declareSoundpack)(const PresetDiscoveryIndexer* indexer, const PresetDiscoverySoundpack* soundpack);
    const void* (*getExtension)(const PresetDiscoveryIndexer* indexer, const char* extensionId);
};

struct PresetDiscoveryFactory {
    uint32_t (*count)(const PresetDiscoveryFactory* factory);
    const PresetDiscoveryProviderDescriptor* (*getDescriptor)(const PresetDiscoveryFactory* factory, uint32_t index);
    // A provider for the id; the indexer outlives it.
    const PresetDiscoveryProvider* (*create)(const PresetDiscoveryFactory* factory,
                                             const PresetDiscoveryIndexer* indexer, const char* providerId);
};

static_assert(offsetof(UniversalPluginId, id) == 8 && sizeof(UniversalPluginId) == 16);
static_assert(offsetof(PresetDiscoveryMetadataReceiver, onError) == 8);
static_assert(offsetof(PresetDiscoveryMetadataReceiver, beginPreset) == 16);
static_assert(offsetof(PresetDiscoveryMetadataReceiver, addPluginId) == 24);
static_assert(offsetof(PresetDiscoveryMetadataReceiver, setSoundpackId) == 32);
static_assert(offsetof(PresetDiscoveryMetadataReceiver, setFlags) == 40);
static_assert(offsetof(PresetDiscoveryMetadataReceiver, addCreator) == 48);
static_assert(offsetof(PresetDiscoveryMetadataReceiver, setDescription) == 56);
static_assert(offsetof(PresetDiscoveryMetadataReceiver, setTimestamps) == 64);
static_assert(offsetof(PresetDiscoveryMetadataReceiver, addFeature) == 72);
static_assert(offsetof(PresetDiscoveryMetadataReceiver, addExtraInfo) == 80);
static_assert(sizeof(PresetDiscoveryMetadataReceiver) == 88);
static_assert(offsetof(PresetDiscoveryFiletype, fileExtension) == 16 && sizeof(PresetDiscoveryFiletype) == 24);
static_assert(offsetof(PresetDiscoveryLocation, name) == 8 && offsetof(PresetDiscoveryLocation, kind) == 16);
static_assert(offsetof(PresetDiscoveryLocation, location) == 24 && sizeof(PresetDiscoveryLocation) == 32);
static_assert(offsetof(PresetDiscoverySoundpack, id) == 8 && offsetof(PresetDiscoverySoundpack, imagePath) == 48);
static_assert(offsetof(PresetDiscoverySoundpack, releaseTimestamp) == 56 && sizeof(PresetDiscoverySoundpack) == 64);
static_assert(offsetof(PresetDiscoveryProviderDescriptor, id) == 16);
static_assert(offsetof(PresetDiscoveryProviderDescriptor, vendor) == 32);
static_assert(sizeof(PresetDiscoveryProviderDescriptor) == 40);
static_assert(offsetof(PresetDiscoveryProvider, providerData) == 8 && offsetof(PresetDiscoveryProvider, init) == 16);
static_assert(offsetof(PresetDiscoveryProvider, getMetadata) == 32);
static_assert(offsetof(PresetDiscoveryProvider, getExtension) == 40 && sizeof(PresetDiscoveryProvider) == 48);
static_assert(offsetof(PresetDiscoveryIndexer, name) == 16 && offsetof(PresetDiscoveryIndexer, indexerData) == 48);
static_assert(offsetof(PresetDiscoveryIndexer, declareFiletype) == 56);
static_assert(offsetof(PresetDiscoveryIndexer, getExtension) == 80 && sizeof(PresetDiscoveryIndexer) == 88);
static_assert(offsetof(PresetDiscoveryFactory, getDescriptor) == 8 && offsetof(PresetDiscoveryFactory, create) == 16);
static_assert(sizeof(PresetDiscoveryFactory) == 24);

} // namespace AM_Clap
