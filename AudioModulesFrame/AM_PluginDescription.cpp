/*
 * Defines the constant product table and two searches, by id or by exact name, that walk it from
 * the top and stop at the first row whose id is 0.
 */
#include "AudioModulesFrame/AM_PluginDescription.h"

#include <cstring>

constinit const PluginVariant AM_PluginDescription[kPluginVariantRows] = {
    {0, kDrumkrakePluginId, 2, "Drumkrake", kTarvoManufacturerCode, "tarvo", 0, 2, 1, 1200, 600, 0},
};

const PluginVariant* AM_findPluginVariant(std::uint32_t pluginId) noexcept
{
    for (const PluginVariant& row : AM_PluginDescription) {
        if (row.pluginId == 0)
            return nullptr;
        if (row.pluginId == pluginId)
            return &row;
    }
    return nullptr;
}

const PluginVariant* AM_findPluginVariantByName(const char* name) noexcept
{
    if (name == nullptr)
        return nullptr;
    for (const PluginVariant& row : AM_PluginDescription) {
        if (row.pluginId == 0)
            return nullptr;
        // A row may have an id and no name, and strcmp must not be given null.
        if (row.name != nullptr && std::strcmp(row.name, name) == 0)
            return &row;
    }
    return nullptr;
}
