// Preset list entries and items: decorated names, file paths, list building.

#include "presets/PresetListItem.h"

#include <algorithm>

// Turns preset entries into the rows of a displayed list and works out their names and file paths.
// buildPresetList moves each entry into an item, decorates its name and only then sorts, because
// the comparison reads the decorated name through displayKey. File paths are built from the
// entry's plain name and format, so the decoration never reaches the disk. Moving an item hands
// over its entry, and the source is reset to an empty item.
PresetListItem::PresetListItem(PresetListItem&& other) noexcept
    : entry(std::move(other.entry)), decoratedName(std::move(other.decoratedName)), owner(other.owner)
{
    // A moved-from string has an unspecified value, so it is cleared explicitly.
    other.decoratedName.clear();
    other.owner = nullptr;
}

PresetListItem& PresetListItem::operator=(PresetListItem&& other) noexcept
{
    // Without this test a self-assignment would clear the item's own name and owner.
    if (this != &other) {
        entry = std::move(other.entry);
        decoratedName = std::move(other.decoratedName);
        owner = other.owner;
        other.decoratedName.clear();
        other.owner = nullptr;
    }
    return *this;
}

const std::string& PresetListItem::displayKey() const
{
    // The static empty string gives an item without entry something that a returned reference can
    // safely outlive the call with.
    static const std::string none;
    if (!decoratedName.empty())
        return decoratedName;
    return entry ? entry->name : none;
}

std::unique_ptr<PresetListEntry> newPresetListEntry(std::int64_t presetID, std::string name, std::string format,
                                                    std::string directory, std::string treePath, std::int32_t tagID)
{
    auto entry = std::make_unique<PresetListEntry>();
    AM_Presets::makePresetListEntry(*entry, presetID, std::move(name), std::move(format), std::move(directory),
                                    std::move(treePath), tagID);
    return entry;
}

void makeDecoratedName(PresetListItem& item)
{
    item.decoratedName.clear();
    if (!item.entry)
        return;
    const std::string& format = item.entry->format;
    if (format == ".z2o" || format == ".tun")
        return;
    static constexpr std::pair<std::string_view, std::string_view> kSuffixes[] = {
        {".aupreset", " (AU)"}, {".vstpreset", " (VST3)"}, {".fxp", " (VST)"},
        {".nksf", " (NKS)"},    {".nksfx", " (NKSFX)"},    {".tfx", " (TFX)"},
    };
    // The format is the fallback: "Soft" with ".fxp" becomes "Soft (VST)", while with ".abc" it
    // becomes "Soft.abc".
    std::string_view suffix = format;
    for (const auto& [known, text] : kSuffixes) {
        if (format == known)
            suffix = text;
    }
    item.decoratedName = item.entry->name + std::string(suffix);
}

std::string makePresetItemPath(const PresetListItem& item)
{
    if (!item.entry)
        return {};
    boost::filesystem::path path(item.entry->directory);
    path /= item.entry->name + item.entry->format;
    return path.string();
}

std::vector<PresetListItem> buildPresetList(std::vector<std::unique_ptr<PresetListEntry>>& entries,
                                            PresetFolder* owner, const PresetNameCompare& compare)
{
    std::vector<PresetListItem> items;
    items.reserve(entries.size());
    for (auto& entry : entries) {
        // Null entries are skipped, so the list can be shorter than the input.
        if (!entry)
            continue;
        PresetListItem item(std::move(entry), owner);
        makeDecoratedName(item);
        items.push_back(std::move(item));
    }
    if (compare) {
        std::sort(items.begin(), items.end(), [&compare](const PresetListItem& a, const PresetListItem& b) {
            // Only a negative result means "before"; equal keys must give false, as std::sort
            // requires.
            return compare(a.displayKey(), b.displayKey()) < 0;
        });
    }
    return items;
}
