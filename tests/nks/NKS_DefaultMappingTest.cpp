/*
 * Checks how the mapping rows of a tag description become a lookup from groups and tags to type
 * paths and modes. Rows and queries may use a main name or an alternative one, and both sides must
 * meet at the same entry. One small description, with rows that should match and rows that should
 * be dropped, serves both tests; a flag removes the Mono tag to show what the lookup does without
 * it.
 */
#include "nks/NKS_DefaultMapping.h"

#include <gtest/gtest.h>

namespace {

AM_Tags::TagGroup group(const char* name, std::vector<std::string> alternatives, std::vector<AM_Tags::Tag> tags)
{
    AM_Tags::TagGroup g;
    g.name = name;
    g.alternativeNames = std::move(alternatives);
    g.tags = std::move(tags);
    return g;
}

AM_Tags::Tag tag(const char* name, std::vector<std::string> alternatives = {})
{
    return AM_Tags::Tag{0, name, std::move(alternatives)};
}

// Groups: Bass (alt "Basses") with Synth Bass (alt "SynBass"); Features with
// Mono (alt "Monophonic"); Character with Warm.
AM_Tags::Description description(bool withMono = true)
{
    // With the flag off, the features group holds "Poly" in place of "Mono", while all the mapping
    // rows stay the same.
    AM_Tags::Description tags;
    tags.groups.push_back(group("Bass", {"Basses"}, {tag("Synth Bass", {"SynBass"})}));
    tags.groups.push_back(group("Features", {}, withMono ? std::vector<AM_Tags::Tag>{tag("Mono", {"Monophonic"})}
                                                         : std::vector<AM_Tags::Tag>{tag("Poly")}));
    tags.groups.push_back(group("Character", {}, {tag("Warm")}));
    AM_Tags::NksMappingRows rows;
    // These two lists are handed back unchanged, so they hold entries that match no tag.
    rows.predefinedTypes = {{"Not A Type", ""}};
    rows.predefinedModes = {"odd mode"};
    // The leading number picks when a row applies: 0 for any preset, 1 for mono, 2 for the rest.
    // Rows with 3 or -1 yield nothing, nor does the row whose group "Lead" is unknown. The first
    // two rows name one category by different spellings.
    rows.typeMappings = {
        {0, "Basses", "SynBass", "Bass", "Synth"}, {0, "Bass", "Synth Bass", "Bass", "Synth"},
        {1, "Bass", "Synth Bass", "Bass", "Mono"}, {2, "Bass", "Synth Bass", "Bass", "Poly"},
        {3, "Bass", "Synth Bass", "X", "3"},       {-1, "Bass", "Synth Bass", "X", "-1"},
        {0, "Lead", "Synth Bass", "X", "unknown group"},
    };
    // "Monophonic" is resolved to the tag "Mono"; "Unknown" matches no tag and must vanish.
    rows.featureModes = {{"Monophonic", "Mono Mode"}, {"Unknown", "Dropped"}};
    rows.characterModes = {{"Warm", "Warm Mode"}};
    rows.categoryModes = {{"Basses", "Synth Bass", "Bass Mode"}};
    tags.nksMapping = rows;
    return tags;
}

using Types = std::vector<NksTypePath>;
using Modes = std::vector<std::string>;

} // namespace

TEST(NksDefaultMapping, RowsAndQueriesMeetUnderCanonicalNames)
{
    const AM_Tags::Description tags = description();
    const auto mapping = NKS_DefaultMapping::fromDescription(tags);
    ASSERT_NE(mapping, nullptr);
    // The same path appears twice because two rows lead to it: results are collected in row order
    // and duplicates are kept.
    const Types any = {{"Bass", "Synth"}, {"Bass", "Synth"}};
    Types mono = any, other = any;
    mono.emplace_back("Bass", "Mono");
    other.emplace_back("Bass", "Poly");
    EXPECT_EQ(mapping->typesForCategory({"Bass", "Synth Bass"}, {"Mono"}, {}, tags), mono);
    // Both names of the query are alternative spellings, and with no features given the preset
    // counts as not mono, so "Poly" is added.
    EXPECT_EQ(mapping->typesForCategory({"Basses", "SynBass"}, {}, {}, tags), other);
    EXPECT_EQ(mapping->typesForCategory({"Bass", "Synth Bass"}, {"Monophonic"}, {}, tags), other)
        << "only the canonical Mono spelling counts";
    EXPECT_TRUE(mapping->typesForCategory({"Lead", "Synth Bass"}, {}, {}, tags).empty());
    // The row says "Basses" with "Synth Bass" and the query "Bass" with "SynBass"; they meet only
    // if both names are resolved on both sides.
    EXPECT_EQ(mapping->modesForCategory({"Bass", "SynBass"}, {}, {}, tags), Modes{"Bass Mode"});
    EXPECT_TRUE(mapping->modesForCategory({"Drums", "Kick"}, {}, {}, tags).empty());
    EXPECT_EQ(mapping->modesForFeature("Mono", {}, {}, tags), Modes{"Mono Mode"});
    EXPECT_TRUE(mapping->modesForFeature("Unknown", {}, {}, tags).empty());
    EXPECT_EQ(mapping->modesForCharacter("Warm", {}, {}, tags), Modes{"Warm Mode"});
    EXPECT_EQ(mapping->predefinedTypes(), (Types{{"Not A Type", ""}}));
    EXPECT_EQ(mapping->predefinedModes(), Modes{"odd mode"});
}

TEST(NksDefaultMapping, WithoutAMonoTagNoPresetIsMono)
{
    const AM_Tags::Description tags = description(false);
    const auto mapping = NKS_DefaultMapping::fromDescription(tags);
    const Types other = {{"Bass", "Synth"}, {"Bass", "Synth"}, {"Bass", "Poly"}};
    // Passing "Mono" has no effect when the description lacks that tag, so the row with number 2
    // applies.
    EXPECT_EQ(mapping->typesForCategory({"Bass", "Synth Bass"}, {"Mono"}, {}, tags), other);
    // The row for "Monophonic" has no tag to resolve to here and is dropped, so even its own
    // spelling finds nothing.
    EXPECT_TRUE(mapping->modesForFeature("Monophonic", {}, {}, tags).empty());

    AM_Tags::Description noRows;
    // Without mapping rows the result is null, so a caller has to test it before use.
    EXPECT_EQ(NKS_DefaultMapping::fromDescription(noRows), nullptr);
}
