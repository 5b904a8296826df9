/*
 * Translates a preset's categories, features and characters into NKS types and modes, using tables
 * filled from the mapping rows of a tag description. Rows and queries both pass through
 * canonicalKey or canonicalTag, so they meet under the names the description itself uses. A name
 * the description does not know is dropped when a row is added and gives an empty list when
 * queried, without an error. Queries should therefore be given the description the tables were
 * built from, or one with the same names.
 */
#include "nks/NKS_DefaultMapping.h"

#include <algorithm>
#include <optional>

namespace {

// Returns the names stored in the group and tag found, not the spelling passed in. Both halves
// must resolve; a known group with an unknown tag gives no key.
std::optional<NksCategoryKey> canonicalKey(const NksCategoryKey& key, const AM_Tags::Description& tags)
{
    const AM_Tags::TagGroup* group = tags.findGroupByName(key.first);
    if (group == nullptr)
        return std::nullopt;
    const AM_Tags::Tag* tag = AM_Tags::findMappingEntry(group->tags, key.second);
    if (tag == nullptr)
        return std::nullopt;
    return NksCategoryKey(group->name, tag->name);
}

// A missing group is accepted and gives no name, so callers can pass the result of a group lookup
// unchecked.
std::optional<std::string> canonicalTag(const std::string& name, const AM_Tags::TagGroup* group)
{
    if (group == nullptr)
        return std::nullopt;
    const AM_Tags::Tag* tag = AM_Tags::findMappingEntry(group->tags, name);
    if (tag == nullptr)
        return std::nullopt;
    return tag->name;
}

// Uses find instead of operator[], which would insert an empty entry and cannot be called on the
// const tables of the query methods. An absent key gives an empty list.
template <typename Map, typename Key> auto copyOf(const Map& map, const Key& key) -> typename Map::mapped_type
{
    const auto it = map.find(key);
    return it != map.end() ? it->second : typename Map::mapped_type();
}

} // namespace

std::unique_ptr<NKS_DefaultMapping> NKS_DefaultMapping::fromDescription(const AM_Tags::Description& tags)
{
    // A null result means the description has no mapping at all; a mapping without rows gives an
    // object with empty tables.
    if (!tags.nksMapping)
        return nullptr;
    const AM_Tags::NksMappingRows& rows = *tags.nksMapping;
    auto mapping = std::make_unique<NKS_DefaultMapping>();
    for (const AM_Tags::NksMappingRows::PairRow& row : rows.predefinedTypes)
        mapping->addPredefinedType(row.type, row.subType);
    for (const std::string& mode : rows.predefinedModes)
        mapping->addPredefinedMode(mode);
    for (const AM_Tags::NksMappingRows::TypeRow& row : rows.typeMappings) {
        // Has to precede the narrowing cast. A value of 4294967296 would otherwise wrap to 0 and
        // be filed as a type for any preset.
        if (row.mapType < INT32_MIN || row.mapType > INT32_MAX)
            continue;
        mapping->addTypeMapping(static_cast<std::int32_t>(row.mapType), row.category, row.subCategory, row.type,
                                row.subType, tags);
    }
    // Looked up once for the whole loop. If the group is absent, the rows that depend on it are
    // dropped one by one in addFeatureMode; the character rows below work the same way.
    const AM_Tags::TagGroup* features = tags.findGroupByStoredName("Features");
    for (const AM_Tags::NksMappingRows::NameModeRow& row : rows.featureModes)
        mapping->addFeatureMode(row.name, row.mode, features);
    const AM_Tags::TagGroup* character = tags.findGroupByStoredName("Character");
    for (const AM_Tags::NksMappingRows::NameModeRow& row : rows.characterModes)
        mapping->addCharacterMode(row.name, row.mode, character);
    for (const AM_Tags::NksMappingRows::CategoryModeRow& row : rows.categoryModes)
        mapping->addCategoryMode(row.category, row.subCategory, row.mode, tags);
    return mapping;
}

// Joins the types for any preset with those of exactly one of the other two tables. If a category
// has A for any, B for mono and C for other presets, a mono preset gets A, B and the rest get A,
// C. Row order is kept and duplicates are not removed.
std::vector<NksTypePath> NKS_DefaultMapping::typesForCategory(const NksCategoryKey& category,
                                                              const std::vector<std::string>& features,
                                                              const std::vector<std::string>&,
                                                              const AM_Tags::Description& tags) const
{
    std::vector<NksTypePath> result;
    const std::optional<NksCategoryKey> key = canonicalKey(category, tags);
    if (!key)
        return result;
    const std::vector<NksTypePath> any = copyOf(typesForAnyPreset, *key);
    result.insert(result.end(), any.begin(), any.end());
    // Only the canonical spelling of the Mono tag in the preset's features counts.
    const std::optional<std::string> mono = canonicalTag("Mono", tags.findGroupByStoredName("Features"));
    // The test of mono guards the dereference. Without a Mono tag in the description, every preset
    // counts as not mono.
    const bool isMono = mono && std::find(features.begin(), features.end(), *mono) != features.end();
    const std::vector<NksTypePath> more = copyOf(isMono ? typesForMonoPresets : typesForOtherPresets, *key);
    result.insert(result.end(), more.begin(), more.end());
    return result;
}

// The result depends on the category alone; modes for features and characters come from the two
// methods below, and merging them is left to the caller.
std::vector<std::string> NKS_DefaultMapping::modesForCategory(const NksCategoryKey& category,
                                                              const std::vector<std::string>&,
                                                              const std::vector<std::string>&,
                                                              const AM_Tags::Description& tags) const
{
    const std::optional<NksCategoryKey> key = canonicalKey(category, tags);
    return key ? copyOf(modesByCategory, *key) : std::vector<std::string>();
}

std::vector<std::string> NKS_DefaultMapping::modesForFeature(const std::string& feature,
                                                             const std::vector<NksCategoryKey>&,
                                                             const std::vector<std::string>&,
                                                             const AM_Tags::Description& tags) const
{
    // The feature is resolved as in addFeatureMode, so a spelling that resolved to a tag there
    // finds the same list here.
    const std::optional<std::string> name = canonicalTag(feature, tags.findGroupByStoredName("Features"));
    return name ? copyOf(modesByFeature, *name) : std::vector<std::string>();
}

std::vector<std::string> NKS_DefaultMapping::modesForCharacter(const std::string& character,
                                                               const std::vector<NksCategoryKey>&,
                                                               const std::vector<std::string>&,
                                                               const AM_Tags::Description& tags) const
{
    const std::optional<std::string> name = canonicalTag(character, tags.findGroupByStoredName("Character"));
    return name ? copyOf(modesByCharacter, *name) : std::vector<std::string>();
}

void NKS_DefaultMapping::addTypeMapping(std::int32_t mapType, const std::string& category,
                                        const std::string& subCategory, const std::string& type,
                                        const std::string& subType, const AM_Tags::Description& tags)
{
    // Resolved before the table is chosen, so an unknown category is skipped whatever its map
    // type.
    const std::optional<NksCategoryKey> key = canonicalKey({category, subCategory}, tags);
    if (!key)
        return;
    std::map<NksCategoryKey, std::vector<NksTypePath>>* table = nullptr;
    // These numbers are the values used in the mapping rows, and typesForCategory relies on the
    // same split. Other values drop the row without an error.
    switch (mapType) {
    case 0: table = &typesForAnyPreset; break;
    case 1: table = &typesForMonoPresets; break;
    case 2: table = &typesForOtherPresets; break;
    default: return;
    }
    (*table)[*key].emplace_back(type, subType);
}

void NKS_DefaultMapping::addFeatureMode(const std::string& feature, const std::string& mode,
                                        const AM_Tags::TagGroup* featuresGroup)
{
    // Rows for the same feature add up in row order, and a repeated mode is stored twice.
    if (const std::optional<std::string> name = canonicalTag(feature, featuresGroup))
        modesByFeature[*name].push_back(mode);
}

void NKS_DefaultMapping::addCharacterMode(const std::string& character, const std::string& mode,
                                          const AM_Tags::TagGroup* characterGroup)
{
    if (const std::optional<std::string> name = canonicalTag(character, characterGroup))
        modesByCharacter[*name].push_back(mode);
}

void NKS_DefaultMapping::addCategoryMode(const std::string& category, const std::string& subCategory,
                                         const std::string& mode, const AM_Tags::Description& tags)
{
    // The key is the pair of category and sub-category, so a mode added for one sub-category does
    // not show up under its siblings.
    if (const std::optional<NksCategoryKey> key = canonicalKey({category, subCategory}, tags))
        modesByCategory[*key].push_back(mode);
}

// Predefined types and modes are stored as given, without a lookup in the tags, so they are kept
// even when no category or feature maps to them.
void NKS_DefaultMapping::addPredefinedType(const std::string& type, const std::string& subType)
{
    predefinedTypeList.emplace_back(type, subType);
}

void NKS_DefaultMapping::addPredefinedMode(const std::string& mode)
{
    predefinedModeList.push_back(mode);
}
