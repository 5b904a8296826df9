/*
 * Checks preset list items on their own, without a database or folder: the name shown for each
 * file extension, the file path, moving, and list building. Single items come from itemOf, which
 * decorates them before the checks read their display key. The last test hands whole entry vectors
 * to buildPresetList and looks at both the resulting order and what is left of the input.
 */
#include "presets/PresetListItem.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

PresetListItem itemOf(const std::string& name, const std::string& format, const std::string& directory = "/p")
{
    PresetListItem item(newPresetListEntry(-1, name, format, directory, "/Local", -1), nullptr);
    makeDecoratedName(item);
    return item;
}

} // namespace

TEST(PresetListItem, DecoratedNamesAndDisplayKeys)
{
    // An empty decorated name means the plain name is the display key: ".z2o" gives "" and the key
    // "Soft". Extensions match by case, so ".Z2O" counts as unknown and is appended whole.
    const struct {
        const char* format;
        const char* decorated;
    } cases[] = {
        {".z2o", ""},           {".tun", ""},           {".vstpreset", "Soft (VST3)"}, {".fxp", "Soft (VST)"},
        {".aupreset", "Soft (AU)"}, {".nksf", "Soft (NKS)"}, {".nksfx", "Soft (NKSFX)"}, {".tfx", "Soft (TFX)"},
        {".Z2O", "Soft.Z2O"},   {"", "Soft"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const PresetListItem item = itemOf("Soft", c.format);
        EXPECT_EQ(item.decoratedName, c.decorated);
        EXPECT_EQ(item.displayKey(), *c.decorated != '\0' ? c.decorated : "Soft");
    }
}

TEST(PresetListItem, PathJoinsWithOneSeparator)
{
    EXPECT_EQ(makePresetItemPath(itemOf("Soft", ".z2o", "/p/Pads")), "/p/Pads/Soft.z2o");
    EXPECT_EQ(makePresetItemPath(itemOf("Soft", ".z2o", "/p/Pads/")), "/p/Pads/Soft.z2o");
    // An item without an entry has an empty path.
    EXPECT_EQ(makePresetItemPath(PresetListItem()), "");
}

TEST(PresetListItem, MovingTakesTheEntry)
{
    PresetListItem source = itemOf("Soft", ".fxp");
    PresetListItem target = itemOf("Other", ".z2o");
    // The target already holds an entry, so this covers assignment over an occupied item.
    target = std::move(source);
    EXPECT_EQ(target.entry->name, "Soft");
    EXPECT_EQ(target.decoratedName, "Soft (VST)");
    EXPECT_EQ(source.entry, nullptr);
    // The standard leaves a moved-from string unspecified; the empty name is a promise of the item
    // itself.
    EXPECT_TRUE(source.decoratedName.empty());
}

// Display keys are compared with their suffix: "Soft (VST)" sorts between
// "Soft" and "Softer" in byte order.
TEST(PresetListItem, BuildSortsByDisplayKeyAndEmptiesTheRange)
{
    std::vector<std::unique_ptr<PresetListEntry>> entries;
    entries.push_back(newPresetListEntry(1, "Softer", ".z2o", "/p", "/", -1));
    entries.push_back(newPresetListEntry(2, "Soft", ".fxp", "/p", "/", -1));
    entries.push_back(newPresetListEntry(3, "Soft", ".z2o", "/p", "/", -1));
    // The comparator answers three-way like strcmp, not as a bool "less".
    const auto items = buildPresetList(entries, nullptr, [](const std::string& a, const std::string& b) {
        return std::strcmp(a.c_str(), b.c_str());
    });
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].displayKey(), "Soft");
    EXPECT_EQ(items[1].displayKey(), "Soft (VST)");
    EXPECT_EQ(items[2].displayKey(), "Softer");
    // The vector keeps its size, but ownership of each entry has passed to the items.
    for (const auto& entry : entries)
        EXPECT_EQ(entry, nullptr);

    std::vector<std::unique_ptr<PresetListEntry>> unsorted;
    unsorted.push_back(newPresetListEntry(1, "b", ".z2o", "/p", "/", -1));
    unsorted.push_back(newPresetListEntry(2, "a", ".z2o", "/p", "/", -1));
    // Without a comparator the input order stays: "b" before "a".
    const auto kept = buildPresetList(unsorted, nullptr, {});
    EXPECT_EQ(kept[0].entry->name, "b");
}
