// Plug-in identity, the shared slot of the plug-in id and the product row.

#include "AudioModulesFrame/AM_AudioManager.h"

#include "AudioModulesFrame/AM_InterComSlot.h"

void AM_AudioMan::setPluginId(std::int32_t id)
{
    // A second call moves the instance to the slot of the new id.
    AM_InterComSlots::leave(slot);
    pluginId = id;
    slot = AM_InterComSlots::join(id);
    if (const PluginVariant* row = findPluginVariant(id)) {
        identity.channelsPerPort = row->channelsPerPort;
        identity.inputPortCount = row->inputPortCount;
        identity.outputPortCount = row->outputPortCount;
    }
}

std::int32_t AM_AudioMan::getInstanceCount() const
{
    return slot != nullptr ? slot->useCount.load(std::memory_order_acquire) : 0;
}

const PluginVariant* AM_AudioMan::findPluginVariant(std::int32_t id)
{
    return AM_findPluginVariant(static_cast<std::uint32_t>(id));
}
