// The module's CLAP entry: clap_entry (and clap_plugin_entry, the same
// record), the plug-in factory with one descriptor per product row, and the
// preset-discovery hooks.
//
// The entry speaks CLAP 1.x. clap_plugin_entry is the name hosts of the 0.x
// generation looked up; such a host reads the 1.x version field and refuses
// the module, which is the intended outcome (no host of that generation is
// served).

#include "AM_CLAP/AM_ClapExports.h"
#include "AM_CLAP/AM_ClapPlugin.h"
#include "AM_CLAP/AM_ClapPluginIds.h"
#include "AM_CLAP/AM_ClapPresetDiscovery.h"
#include "AM_CLAP/AM_ClapPresetProvider.h"
#include "AudioModulesFrame/AM_PluginDescription.h"
#include "product/Drumkrake_AudioMan.h"

#include <cstring>
#include <new>

namespace {

using namespace AM_Clap;

const char* const kFeatures[] = {kFeatureInstrument, kFeatureDrumMachine, kFeatureDrum, kFeatureStereo, nullptr};

// The CLAP id of a product row; only the instrument's row has one.
const char* clapIdOf(const PluginVariant& row)
{
    return row.pluginId == ::kDrumkrakePluginId ? AM_Clap::kDrumkrakePluginId : nullptr;
}

// One descriptor per product row with a CLAP id; the texts are the table's
// and the product's constants, so nothing is freed at deinit.
struct DescriptorTable {
    PluginDescriptor descriptors[kPluginVariantRows] = {};
    std::uint32_t pluginIds[kPluginVariantRows] = {};
    std::uint32_t count = 0;

    DescriptorTable()
    {
        for (const PluginVariant& row : AM_PluginDescription) {
            if (row.pluginId == 0)
                break;
            const char* id = clapIdOf(row);
            if (id == nullptr)
                continue;
            descriptors[count] = {kVersion, id, row.name, row.vendor, "", "", "",
                                  Drumkrake_AudioMan::versionText(), "Modular drum and percussion synthesizer",
                                  kFeatures};
            pluginIds[count] = row.pluginId;
            ++count;
        }
    }
};

const DescriptorTable& descriptorTable()
{
    static const DescriptorTable table;
    return table;
}

std::uint32_t factoryCount(const PluginFactory*) noexcept
{
    return descriptorTable().count;
}

const PluginDescriptor* factoryDescriptor(const PluginFactory*, std::uint32_t index) noexcept
{
    const DescriptorTable& table = descriptorTable();
    return index < table.count ? &table.descriptors[index] : nullptr;
}

const Plugin* factoryCreate(const PluginFactory*, const Host* host, const char* id) noexcept
{
    if (host == nullptr || id == nullptr || !isCompatible(host->clapVersion))
        return nullptr;
    const DescriptorTable& table = descriptorTable();
    for (std::uint32_t i = 0; i < table.count; ++i) {
        if (std::strcmp(table.descriptors[i].id, id) != 0)
            continue;
        auto* plugin = new (std::nothrow) AM_ClapPlugin(&table.descriptors[i], host, table.pluginIds[i]);
        return plugin != nullptr ? plugin->record() : nullptr;
    }
    return nullptr;
}

const PluginFactory kFactory = {factoryCount, factoryDescriptor, factoryCreate};

// init and deinit are reference-counted (every init is undone by one deinit);
// the count lives with the preset provider, which creates providers only
// while it is above 0.
bool entryInit(const char* pluginPath) noexcept
{
    return AM_ClapPresetProvider::moduleInit(pluginPath);
}

void entryDeinit() noexcept
{
    AM_ClapPresetProvider::moduleDeinit();
}

// The plug-in factory, and the preset-discovery factory under its 1.x id and
// the draft id that hosts still ask for.
const void* entryGetFactory(const char* factoryId) noexcept
{
    if (factoryId == nullptr)
        return nullptr;
    if (std::strcmp(factoryId, kPluginFactoryId) == 0)
        return &kFactory;
    if (std::strcmp(factoryId, kPresetDiscoveryFactoryId) == 0 ||
        std::strcmp(factoryId, kPresetDiscoveryFactoryIdCompat) == 0)
        return amPresetDiscoveryFactory();
    return nullptr;
}

} // namespace

AM_CLAP_EXPORT_ENTRY({AM_Clap::kVersion, entryInit, entryDeinit, entryGetFactory});

// The preset-discovery exports are aliases of the entry's init and deinit:
// they share its reference count, so a caller of either gets the same provider.
bool preset_discovery_init(const char* pluginPath) noexcept
{
    return entryInit(pluginPath);
}

void preset_discovery_terminate() noexcept
{
    entryDeinit();
}
