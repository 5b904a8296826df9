// Feeds arbitrary bytes through the preset database's meta-block delegate
// with a small vocabulary (groups and tags with alternative names, a
// sub-category level) and checks the record: every tag id is one the
// vocabulary holds, and none is stored twice. The delegate may throw
// std::runtime_error for a "Favourites" key; nothing else may escape.

#include "presets/AM_PresetParseDelegate.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace {

AM_Tags::TagGroup group(std::int64_t id, const char* name, std::optional<std::int64_t> parent,
                        std::vector<std::string> alternatives, std::vector<AM_Tags::Tag> tags)
{
    AM_Tags::TagGroup result;
    result.id = id;
    result.name = name;
    result.displayName = name;
    result.parent = parent;
    result.alternativeNames = std::move(alternatives);
    result.tags = std::move(tags);
    for (const AM_Tags::Tag& tag : result.tags) {
        result.firstTagId = std::min(result.firstTagId, tag.id);
        result.lastTagId = std::max(result.lastTagId, tag.id);
    }
    return result;
}

struct Vocabulary {
    AM_Tags::Description model;
    AM_Presets::TagNameIndex index;
    std::set<std::int64_t> ids;

    Vocabulary()
    {
        model.groups = {
            group(0, "Favourites", std::nullopt, {}, {{0, "Junk", {}}, {1, "Favourite 1", {}}}),
            group(1, "Categories", std::nullopt, {}, {}),
            group(2, "Bass", 1, {"Low"}, {{20000, "Bass", {}}, {20001, "Analog", {"Ana"}}, {20002, "Acoustic", {"Up"}}}),
            group(3, "Drums", 1, {}, {{30000, "Drums", {}}, {30001, "Kick", {"BD", "Kick"}}}),
            group(4, "Character", std::nullopt, {"Char"}, {{40000, "Bright", {}}, {40001, "Dark", {"Dk"}}}),
            group(5, "Features", std::nullopt, {}, {{50000, "Mono", {}}, {50001, "Arp", {}}}),
        };
        index.build(model);
        for (const AM_Tags::TagGroup& g : model.groups) {
            for (const AM_Tags::Tag& tag : g.tags)
                ids.insert(tag.id);
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Vocabulary vocabulary;
    if (size > 1 << 20)
        return 0;
    const std::vector<char> text(data, data + size);
    AM_Presets::ScanRecord record;
    AM_Presets::PresetParseDelegate delegate(vocabulary.index, record);
    try {
        AM_Parser::parseMetaBlock(std::string_view(text.data(), text.size()), delegate);
    } catch (const std::runtime_error&) {
        // A "Favourites" key: the parse of this file ends.
    }
    std::set<std::int64_t> seen;
    for (const std::int64_t id : record.tagIDs) {
        if (vocabulary.ids.count(id) == 0 || !seen.insert(id).second)
            std::abort();
    }
    return 0;
}
