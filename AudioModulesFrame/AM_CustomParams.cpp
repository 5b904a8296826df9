/*
 * Builds special-folder lookups from a plug-in's identity record and manages the memory behind its
 * table of public parameters. The table is three parallel blocks that share one length. allocate
 * can be called again at any time: it drops the old blocks first, and raises count only once the
 * new ones are filled.
 */
#include "AudioModulesFrame/AM_CustomParams.h"

#include "ObjectLibrary/AM_TrackedAlloc.h"
#include "platform/AM_SpecialFolders.h"

#include <cstring>
#include <string>

namespace {

// A 32-character field that may lack its terminating zero.
std::string fieldText(const char (&field)[32])
{
    // The scan stops at the field's end, so 32 characters without a zero give a 32-character
    // string instead of a read into the next member.
    return std::string(field, strnlen(field, sizeof field));
}

} // namespace

bool getSpecialFolderPathForPlugin(std::optional<boost::filesystem::path>& result, std::int32_t folderId,
                                   std::int32_t variant, const PluginIdentity* identity, std::int32_t mode)
{
    if (!identity)
        return getSpecialFolderPath(result, folderId, variant, "", "", "", mode);
    return getSpecialFolderPath(result, folderId, variant, fieldText(identity->makerName),
                                fieldText(identity->componentName), fieldText(identity->pluginName), mode);
}

CustomParamTable::~CustomParamTable()
{
    trackedFree(entries);
    entries = nullptr;
    trackedFree(publicToMapped);
    publicToMapped = nullptr;
    trackedFree(publicToCatalogue);
    publicToCatalogue = nullptr;
    count = 0;
}

const char* CustomParamTable::getName() const
{
    return "CustomParamTable";
}

void CustomParamTable::allocate(std::int32_t newCount)
{
    trackedFree(entries);
    trackedFree(publicToMapped);
    trackedFree(publicToCatalogue);
    entries = nullptr;
    publicToMapped = nullptr;
    publicToCatalogue = nullptr;
    // Falls to 0 together with the pointers, so the early return below leaves an empty table, not
    // an old length over null blocks.
    count = 0;
    if (newCount < 1)
        return;
    const auto n = static_cast<std::size_t>(newCount);
    entries = static_cast<CustomParamEntry*>(trackedAlloc(n * sizeof(CustomParamEntry), __FILE__, -1));
    publicToMapped = static_cast<std::int32_t*>(trackedAlloc(n * sizeof(std::int32_t), __FILE__, -1));
    publicToCatalogue = static_cast<std::int32_t*>(trackedAlloc(n * sizeof(std::int32_t), __FILE__, -1));
    for (std::size_t i = 0; i < n; ++i) {
        // The block is raw memory, so each entry is constructed in place to get its defaults. With
        // newCount 3 the entries then carry mappedIndex 0, 1 and 2.
        new (&entries[i]) CustomParamEntry();
        entries[i].mappedIndex = static_cast<std::int32_t>(i);
        publicToMapped[i] = -1;
        publicToCatalogue[i] = -1;
    }
    count = newCount;
}
