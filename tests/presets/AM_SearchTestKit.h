#pragma once
// The tag model of the search tests: marks 0-2; Alpha (One, Two alias
// Deux) and Beta (One, Three) at the top; Sub below Alpha (Sub, Low); a pair
// group; Features (Mono, Arp); Empty without tags. Ids follow the tags
// database's scheme (group g owns g * 10000 up).

#include "presets/AM_Sqlite.h"
#include "presets/AM_TagModel.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace AM_SearchTest {

inline AM_Tags::TagGroup group(std::int64_t id, const char* name, std::vector<std::pair<std::string, std::vector<std::string>>> tags,
                        std::int32_t mode = 0, std::optional<std::int64_t> parent = std::nullopt)
{
    AM_Tags::TagGroup made;
    made.id = id;
    made.name = name;
    made.mode = mode;
    made.parent = parent;
    std::int64_t tagId = id * 10000;
    for (auto& [tagName, alternatives] : tags) {
        made.tags.push_back({tagId, tagName, alternatives});
        made.firstTagId = std::min(made.firstTagId, tagId);
        made.lastTagId = std::max(made.lastTagId, tagId);
        ++tagId;
    }
    return made;
}

inline AM_Tags::Description model()
{
    AM_Tags::Description tags;
    tags.groups.push_back(group(0, "Favourites", {{"Junk", {}}, {"Favourite 1", {}}, {"Favourite 2", {}}}, 2));
    tags.groups.push_back(group(1, "Alpha", {{"One", {}}, {"Two", {"Deux"}}}));
    tags.groups.push_back(group(2, "Beta", {{"One", {}}, {"Three", {}}}));
    tags.groups.push_back(group(3, "Sub", {{"Sub", {}}, {"Low", {}}}, 0, 1));
    tags.groups.push_back(group(4, "Pair", {{"Bright", {}}, {"Dark", {}}}, 1));
    tags.groups.push_back(group(5, "Features", {{"Mono", {}}, {"Arp", {}}}));
    tags.groups.push_back(group(6, "Empty", {}));
    return tags;
}

/// One preset row of the fixture library.
struct FixturePreset {
    std::int64_t id;
    const char* name;
    const char* path;
    std::vector<std::int64_t> tags;
};

/// The presets the search tests find: names with quotes, percent signs,
/// underscores, backslashes, a composed and a decomposed "e acute" (the
/// second in the bank column as well), folders whose names are GLOB
/// patterns, and a folder whose name reads like SQL. Preset 3 is junk.
inline const std::vector<FixturePreset>& fixturePresets()
{
    static const std::vector<FixturePreset> presets = {
        {1, "Kick 808", "/Local/Drums", {10000, 50000, 50001}},
        {2, "Snare 808", "/Local/Drums", {20001, 50000}},
        {3, "Kick Deep", "/Local/Drums", {0}},
        {4, "it's", "/Local", {1}},
        {5, "100% Wet", "/Local", {}},
        {6, "100 Dry", "/Local", {}},
        {7, "a_b", "/Local", {}},
        {8, "axb", "/Local", {}},
        {9, "back\\slash", "/Local", {}},
        {10, "Caf\xC3\xA9", "/Local", {}},
        {11, "Cafe\xCC\x81 Noir", "/Local/Other", {}},
        {12, "kick*", "/Local", {}},
        {13, "Kock", "/Local", {}},
        {14, "Hat", "/[Drums]", {}},
        {15, "Hat Two", "/[Drums]/Sub", {}},
        {16, "Hat Three", "/D/x", {}},
        {17, "Bass", "/Bass*", {}},
        {18, "Bass Ten", "/BassX", {}},
        {19, "Odd", "/x' OR 1=1 --/p", {}},
    };
    return presets;
}

/// An in-memory database with main.presets and main.tagMap holding the
/// fixture presets (author "Ann", empty desc and use, as the scan writes
/// them: never NULL; preset 11 has a bank).
inline AM_Sqlite::Database fixtureLibrary()
{
    AM_Sqlite::Database db(":memory:");
    db.exec("CREATE TABLE main.presets(presetID INTEGER PRIMARY KEY NOT NULL,name TEXT NOT NULL,format INT NOT NULL,"
            "path TEXT NOT NULL,last INT NOT NULL,author TEXT,desc TEXT,use TEXT,bank TEXT);"
            "CREATE TABLE main.tagMap(presetID INTEGER NOT NULL,tagID INTEGER NOT NULL);");
    AM_Sqlite::Statement preset(db, "INSERT INTO main.presets VALUES(?, ?, 1, ?, 0, 'Ann', '', '', ?);");
    AM_Sqlite::Statement tag(db, "INSERT INTO main.tagMap VALUES(?, ?);");
    for (const FixturePreset& row : fixturePresets()) {
        preset.bindInt64(1, row.id);
        preset.bindText(2, row.name);
        preset.bindText(3, row.path);
        preset.bindText(4, row.id == 11 ? "Cafe\xCC\x81" : "");
        preset.stepDone();
        preset.reset();
        for (const std::int64_t tagId : row.tags) {
            tag.bindInt64(1, row.id);
            tag.bindInt64(2, tagId);
            tag.stepDone();
            tag.reset();
        }
    }
    return db;
}

} // namespace AM_SearchTest
