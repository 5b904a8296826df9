#pragma once
// The tag model: the in-memory copy of the attached tags database that the
// preset database, the folders, the views and the NKS code ask about tags.
//
// Design note:
// - Id scheme (made by the tags-database build): a group with id g owns the
//   tag ids from g * 10000 up; group 0 is "Favourites", whose tags 0 .. 9999
//   are the junk mark (0) and the favourite marks. Every other tag is 10000
//   or more. A group keeps the smallest and largest id of its tags, which
//   chooses the group of an id without looking at other groups' tags.
// - Sub-category groups (a parent set) win over top-level groups when an id
//   lies in both ranges.
// - Life cycle: emptied and loaded once per database start by the thread that
//   starts the database, before the scan thread exists; afterwards only read,
//   from any thread, without a lock. A rebuilt tags database takes effect at
//   the next start.
// - The NKS tables are kept as the rows read (`nksMapping`); the NKS code
//   builds its lookup tables from them, resolving tag names against `groups`.
// - Lookups never fail: unknown ids and names give the empty text or no id.
//   All name comparisons are exact and case-sensitive.

#include "presets/AM_Sqlite.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace AM_Tags {

/// The lowest id of an ordinary tag (tags of group 1).
inline constexpr std::int64_t kFirstTagId = 10000;
/// The number of ids each group owns.
inline constexpr std::int64_t kTagIdsPerGroup = 10000;

/// One tag: a row of tagsDB.tags.
struct Tag {
    std::int64_t id = 0;
    std::string name;
    std::vector<std::string> alternativeNames;
};

/// One tag group: a row of tagsDB.tagGroups with its tags.
struct TagGroup {
    std::int64_t id = 0;
    std::string name;        // as stored
    std::string displayName; // "Application" for "Features" of an effect product, else the name
    std::int32_t mode = 0;   // 0 ordinary, 1 "Character" (opposite pairs), 2 favourites made by the build
    std::optional<std::int64_t> parent;
    std::int64_t firstTagId = std::numeric_limits<std::int64_t>::max();
    std::int64_t lastTagId = std::numeric_limits<std::int64_t>::min();
    std::vector<std::string> alternativeNames;
    std::vector<Tag> tags;

    bool containsId(std::int64_t id) const noexcept { return id >= firstTagId && id <= lastTagId; }
};

/// The NKS tables of the tags database, row by row in table order.
struct NksMappingRows {
    struct TypeRow {
        std::int64_t mapType = 0; // 0 any preset, 1 mono presets, 2 other presets
        std::string category;
        std::string subCategory;
        std::string type;
        std::string subType;
    };
    struct NameModeRow {
        std::string name; // a feature (or application) or a character tag name
        std::string mode;
    };
    struct CategoryModeRow {
        std::string category;
        std::string subCategory;
        std::string mode;
    };
    struct PairRow {
        std::string type;
        std::string subType;
    };

    std::vector<PairRow> predefinedTypes;
    std::vector<std::string> predefinedModes;
    std::vector<TypeRow> typeMappings;
    std::vector<NameModeRow> featureModes;
    std::vector<NameModeRow> characterModes;
    std::vector<CategoryModeRow> categoryModes;
};

/// [any] The first tag of the range whose name equals `name`, else the first
/// one with an alternative name equal to it, else null. Used by the NKS
/// mapping and the parsers to resolve names.
const Tag* findMappingEntry(std::span<const Tag> tags, std::string_view name) noexcept;

/// [any] None when the column is NULL, else the column's text.
std::optional<std::string> readOptionalText(const AM_Sqlite::Statement& statement, int column);

class Description {
public:
    /// The form of a tag's name.
    enum class NameMode : std::int32_t {
        plain = 0,       // the tag's name
        withGroup = 1,   // "Group:Tag" for tags of sub-category groups (the tag alone when equal)
        alternative = 2, // the first alternative name, or the name
    };

    Description() = default;
    virtual ~Description() = default;

    /// [main] Empties the model: no groups, no NKS rows, nksKind 1,
    /// nksVersion 0, displaysGroups true. The scan start calls it before load.
    void clear();

    /// [main] Fills the (emptied) model from the tags database attached to
    /// `connection` as tagsDB. A failing group or tag query throws its
    /// AM_Sqlite exception; the tagGlobals and NKS parts fall back quietly.
    void load(const AM_Sqlite::Database& connection);

    /// [any] The name of a tag id in the given form; empty when no group or tag holds it.
    std::string tagName(std::int64_t id, NameMode mode) const;

    /// [any] The withGroup names of the ids in list order, joined with ", ".
    std::string tagNames(std::span<const std::int64_t> ids) const;

    /// [any] The groups whose parent is `group`, in list order.
    std::vector<const TagGroup*> subGroupsOfGroup(const TagGroup& group) const;

    /// [any] The ids of the tags named in the comma-separated `text`, sorted
    /// ascending without duplicates. For a group with sub-groups a piece is
    /// "Group:Tag" or a group name (its first tag); else a tag of `group`.
    std::vector<std::int64_t> parseTagList(std::string_view text, const TagGroup& group) const;

    /// [any] The group an id belongs to: the first sub-category group whose
    /// range holds it, else the first top-level group whose range holds it.
    const TagGroup* groupOfTag(std::int64_t id) const noexcept;

    /// [any] The first group with that stored name, else the first one with
    /// that alternative name; null when none.
    const TagGroup* findGroupByName(std::string_view name) const noexcept;

    /// [any] The first group whose stored name is exactly `name`; null when none.
    const TagGroup* findGroupByStoredName(std::string_view name) const noexcept;

    /// [any] The first alternative name of the tag, or its name when it has none.
    static std::string copyTagName(const Tag& tag);

    /// [any] An independent copy of the tag; used by the meta-block writer.
    static Tag copyTagRecord(const Tag& tag) { return tag; }

    std::vector<TagGroup> groups;
    std::optional<NksMappingRows> nksMapping; // present when the load found at least two groups
    std::int32_t nksKind = 1;                 // 0 instrument, 1 effect
    std::int32_t nksVersion = 0;              // 0 NKS 1.0, 1 NKS 1.5
    bool displaysGroups = true;               // sub-category groups have a tag of their own
};

} // namespace AM_Tags
