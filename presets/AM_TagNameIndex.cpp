// Hash look-ups of tag-group and tag names.

#include "presets/AM_TagNameIndex.h"

namespace AM_Presets {

// Turns the tag model into hash maps from names to ids, so that a lookup need not scan the groups.
// Lookups try the stored names first and the alternative names after them, and return an id with a
// found flag instead of a pointer. The maps are a snapshot: build has to run after the model is
// loaded, and again if the model changes.
void TagNameIndex::build(const AM_Tags::Description& model)
{
    topLevelGroups_.clear();
    groupsByParent_.clear();
    groupsByAlternative_.clear();
    tagsByName_.clear();
    tagsByAlternative_.clear();
    // try_emplace keeps the first entry of a repeated name.
    for (const AM_Tags::TagGroup& group : model.groups) {
        if (group.parent)
            groupsByParent_[*group.parent].try_emplace(group.name, group.id);
        else
            topLevelGroups_.try_emplace(group.name, group.id);
        for (const std::string& alternative : group.alternativeNames)
            groupsByAlternative_.try_emplace(alternative, group.id);
        NameMap& byName = tagsByName_[group.id];
        NameMap& byAlternative = tagsByAlternative_[group.id];
        for (const AM_Tags::Tag& tag : group.tags) {
            byName.try_emplace(tag.name, tag.id);
            for (const std::string& alternative : tag.alternativeNames)
                byAlternative.try_emplace(alternative, tag.id);
        }
    }
}

TagLookup TagNameIndex::find(const NameMap& names, std::string_view name)
{
    const auto found = names.find(name);
    if (found == names.end())
        return {};
    // The flag marks the hit, since 0 is itself a valid id.
    return {found->second, true};
}

TagLookup TagNameIndex::findIn(const std::unordered_map<std::int64_t, NameMap>& maps, std::int64_t key,
                               std::string_view name)
{
    const auto names = maps.find(key);
    if (names == maps.end())
        return {};
    return find(names->second, name);
}

TagLookup TagNameIndex::findGroup(std::string_view name, std::int64_t parent, bool hasParent) const
{
    const TagLookup byName = hasParent ? findIn(groupsByParent_, parent, name) : find(topLevelGroups_, name);
    if (byName.found)
        return byName;
    // Alternative names share one map for groups of all levels, so `parent` narrows only the
    // stored-name lookup above.
    return find(groupsByAlternative_, name);
}

TagLookup TagNameIndex::findTag(std::string_view name, std::int64_t groupId) const
{
    // A stored name in the group wins over another tag's alternative name; an unknown group id
    // misses in both maps.
    const TagLookup byName = findIn(tagsByName_, groupId, name);
    if (byName.found)
        return byName;
    return findIn(tagsByAlternative_, groupId, name);
}

} // namespace AM_Presets
