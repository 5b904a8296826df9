/*
 * Checks how a plugin identity becomes a user preset folder under the home directory, and how a
 * parameter table fills and releases its blocks. The folder test goes through presetFolder, which
 * turns an optional path into a plain string to compare. The table test measures live blocks
 * against a snapshot taken before the first table, and follows the host's object count.
 */
#include "AudioModulesFrame/AM_CustomParams.h"

#include "ObjectLibrary/AM_TrackedAlloc.h"
#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

std::string presetFolder(const PluginIdentity* identity)
{
    std::optional<boost::filesystem::path> result;
    // A false return and an unset result both give "(none)", so a failed lookup shows as a
    // mismatch and the empty optional is not dereferenced.
    if (!getSpecialFolderPathForPlugin(result, 1, 0, identity, 2) || !result)
        return "(none)";
    return result->string();
}

TEST(PluginIdentity, NamesTheFolders)
{
    const std::string home = AM_Test::tempHome();
    PluginIdentity product;
    std::strcpy(product.makerName, "tarvo");
    std::strcpy(product.componentName, "Drumkrake");
    std::strcpy(product.pluginName, "Kit");
    EXPECT_EQ(presetFolder(&product), home + "/.tarvo/Drumkrake/UserPresets/Kit");

    PluginIdentity defaults;
    EXPECT_EQ(presetFolder(&defaults), home + "/.tarvo/AM_PluginComponent/UserPresets/AM_Plugin");

    PluginIdentity empty;
    empty.makerName[0] = empty.componentName[0] = empty.pluginName[0] = '\0';
    // This would also hold if both lookups gave "(none)"; the next check pins the result to a real
    // path.
    EXPECT_EQ(presetFolder(&empty), presetFolder(nullptr));
    EXPECT_EQ(presetFolder(nullptr), home + "/.tarvo/Drumkrake/UserPresets/Drumkrake");

    // A field filled to the last byte is read no further than its 32 bytes.
    PluginIdentity full;
    std::memset(full.componentName, 'c', sizeof full.componentName);
    EXPECT_EQ(presetFolder(&full), home + "/.tarvo/" + std::string(32, 'c') + "/UserPresets/AM_Plugin");
}

TEST(CustomParamTable, BlocksAndDestruction)
{
    AM_ObjectHost host;
    const TrackedAllocStats before = trackedAllocStats();
    auto* table = new CustomParamTable;
    EXPECT_STREQ(table->getName(), "CustomParamTable");
    EXPECT_STREQ(static_cast<AM_Object*>(table)->getName(), "CustomParamTable");
    table->setHost(&host);
    EXPECT_EQ(host.getCount(), 1);

    table->allocate(3);
    ASSERT_EQ(table->count, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(table->entries[i].publicIndex, -1);
        EXPECT_EQ(table->entries[i].mappedIndex, i);
        EXPECT_EQ(table->publicToMapped[i], -1);
        EXPECT_EQ(table->publicToCatalogue[i], -1);
    }
    // The snapshot predates the table itself, so the 4 covers all tracked blocks gained since
    // then.
    EXPECT_EQ(trackedAllocStats().liveBlocks, before.liveBlocks + 4);
    delete table;
    EXPECT_EQ(trackedAllocStats().liveBlocks, before.liveBlocks);
    EXPECT_EQ(host.getCount(), 0);

    // A table whose blocks are null releases nothing and still leaves the host.
    auto* bare = new CustomParamTable;
    bare->setHost(&host);
    delete bare;
    EXPECT_EQ(host.getCount(), 0);
    EXPECT_EQ(trackedAllocStats().liveBlocks, before.liveBlocks);
}

} // namespace
