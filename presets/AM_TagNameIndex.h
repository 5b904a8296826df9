#pragma once
// Hash look-ups of tag-group and tag names over a loaded tag model, so that
// reading thousands of preset files costs no SQL statement per tag name.
//
// The answers are those of lookupTagGroupID and lookupTagID (AM_TagRows.h)
// on the tags database the model was loaded from, followed by their
// alternative-name fallbacks:
// - a group by name among the top-level groups, or among the children of a
//   parent; else the first group (in model order) with that alternative
//   name, whatever its parent;
// - a tag by name within a group; else the first tag of that group (in
//   model order) with that alternative name.
// Where names repeat, the first in model (table) order wins. Comparisons are
// exact, case included.
//
// Built once by the scan start on the main thread, after the tag model is
// loaded and before any scan thread exists; afterwards only read, from any
// thread, without a lock.

#include "presets/AM_TagModel.h"
#include "presets/AM_TagRows.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace AM_Presets {

class TagNameIndex {
public:
    /// [main] Replaces the index by one over `model`.
    void build(const AM_Tags::Description& model);

    /// [any] The group named `name` with the parent `parent` (when
    /// `hasParent`) or without parent; else the first group with that
    /// alternative name. Not found when neither matches.
    TagLookup findGroup(std::string_view name, std::int64_t parent, bool hasParent) const;

    /// [any] The tag named `name` in group `groupId`; else the first tag of
    /// that group with that alternative name.
    TagLookup findTag(std::string_view name, std::int64_t groupId) const;

private:
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
    };
    using NameMap = std::unordered_map<std::string, std::int64_t, NameHash, std::equal_to<>>;

    static TagLookup find(const NameMap& names, std::string_view name);
    static TagLookup findIn(const std::unordered_map<std::int64_t, NameMap>& maps, std::int64_t key,
                            std::string_view name);

    NameMap topLevelGroups_;
    std::unordered_map<std::int64_t, NameMap> groupsByParent_;
    NameMap groupsByAlternative_;
    std::unordered_map<std::int64_t, NameMap> tagsByName_;
    std::unordered_map<std::int64_t, NameMap> tagsByAlternative_;
};

} // namespace AM_Presets
