// The search line: sections and tag terms of the parse, the conflict rules
// of included tags, the tokens of the free-text part (malformed brackets
// refused) and the line that shows an item.

#include "presets/AM_SearchLanguage.h"

#include "AM_SearchTestKit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using AM_Presets::SearchItem;
using testing::ElementsAre;
using testing::IsEmpty;
using AM_SearchTest::model;

// The item starts with a leftover path and an excluded tag, so a parse that kept either would fail
// the checks below. The ids in the cases follow model(): group 1 has 10000 and 10001, group 2 has
// 20000 and 20001.
SearchItem parsed(const std::string& line, std::vector<std::int64_t> included = {}, std::vector<std::int64_t> groups = {})
{
    SearchItem item;
    item.searchPath = "stale";
    item.tagsExcluded = {7};
    AM_Presets::parseSearchString(item, line, included, groups, model());
    return item;
}

struct ParseCase {
    const char* line;
    const char* searchString;
    std::vector<std::int64_t> included;
    std::vector<std::int64_t> groups;
};

// A term that names nothing known still leaves the free text: "#Other:Alpha:One" gives an empty
// searchString and no tag. A "#" with nothing after it stays as text, as in "abc #". "#Empty:any"
// gives group 6 although that group has no tags.
TEST(SearchParse, SplitsFreeTextFromTagTerms)
{
    const ParseCase cases[] = {
        {"", "", {}, {}},
        {"   ", "", {}, {}},
        {"#Two", "", {10001}, {}},
        {"abc #Two", "abc", {10001}, {}},
        {"abc#Two", "abc#Two", {}, {}},
        {"abc #", "abc #", {}, {}},
        {"#", "#", {}, {}},
        {"kick \"a #Two", "kick \"a #Two", {}, {}},   // an unbalanced quote runs to the end
        {"\"q\"#Two", "\"q\"#Two", {}, {}},           // a "#" right after a closing quote is text
        {"\xC3\xA9#Two", "\xC3\xA9", {10001}, {}},    // after a non-ASCII letter it starts a term
        {"#Alpha : One", "", {}, {}},                 // spaces keep the colon's parts apart
        {"#Alpha : any", "", {}, {1}},
        {"#Alpha:One", "", {10000}, {}},
        {"#category:Alpha:One #CAT:Beta:Three", "", {10000, 20001}, {}},
        {"#Other:Alpha:One", "", {}, {}},
        {"#tag=Two", "", {10001}, {}},
        {"#TAG=deux", "", {10001}, {}},               // names fold ASCII case; alternative names count
        {"#x=Two", "", {10001}, {}},                  // an unknown keyword falls back to "tag"
        {"#a=b=c", "", {}, {}},
        {"#a=b=c=d", "", {}, {}},
        {"#One", "", {20000}, {}},                    // in two groups: the later one's id is above 12000
        {"#Alpha:* #Alpha:ALL", "", {}, {1, 1}},      // each selection appended
        {"#Nothing #Alpha:Nothing #Empty:any", "", {}, {6}},
        // Tag and group names match whole, never as a prefix either way.
        {"#Tw #Twos #Deu #Deuxx #Thre", "", {}, {}},
        {"#Alph:One #Alphas:One #Alpha:On #Alpha:Ones", "", {}, {}},
        {"#Alph:any #Alphas:any #Bet:* #Emp:all", "", {}, {}},
        {"#category:Alph:One #category:Alpha:Tw #Categ:Alpha:One #Ca:Alpha:One", "", {}, {}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.line);
        const SearchItem item = parsed(c.line);
        // userInput keeps the line as typed, tag terms included, while searchString holds just the
        // free text: "abc #Two" and "abc".
        EXPECT_EQ(item.userInput, c.line);
        EXPECT_EQ(item.searchString, c.searchString);
        EXPECT_EQ(item.tagsIncluded, c.included);
        EXPECT_EQ(item.allInGroup, c.groups);
        EXPECT_THAT(item.tagsExcluded, IsEmpty());
        EXPECT_THAT(item.searchPath, IsEmpty());
    }
}

// Early's Echo has id 0, and Late's takes each id of the table in turn. With 11999 the line
// includes nothing, not even Early's tag; with 12000 it includes Late's.
TEST(SearchParse, ANameOfSeveralGroupsResolvesOnlyFromTagId12000Up)
{
    // The bare name's match in the latest group decides, from id 12000 on.
    const std::pair<std::int64_t, std::vector<std::int64_t>> cases[] = {
        {11999, {}}, {12000, {12000}}, {12001, {12001}}};
    for (const auto& [lateId, included] : cases) {
        SCOPED_TRACE(lateId);
        AM_Tags::Description tags;
        tags.groups.push_back(AM_SearchTest::group(0, "Early", {{"Echo", {}}}));
        AM_Tags::TagGroup late = AM_SearchTest::group(1, "Late", {{"Echo", {}}});
        // group() numbered this tag 10000. Its id and both ends of the group's range move
        // together, so that the range still covers exactly the group's one tag.
        late.tags[0].id = late.firstTagId = late.lastTagId = lateId;
        tags.groups.push_back(late);
        SearchItem item;
        AM_Presets::parseSearchString(item, "#Echo", {}, {}, tags);
        EXPECT_EQ(item.tagsIncluded, included);
    }
}

TEST(SearchParse, KeepsTheCallersSelectionWithoutAdjacentRepeats)
{
    // An empty line leaves the caller's lists as the only source. Just neighbours fold: 5, 5, 6, 5
    // becomes 5, 6, 5, because a 6 stands before the last 5.
    const SearchItem item = parsed("", {5, 5, 6, 5}, {2, 2});
    EXPECT_EQ(item.tagsIncluded, (std::vector<std::int64_t>{5, 6, 5}));
    EXPECT_EQ(item.allInGroup, (std::vector<std::int64_t>{2}));
    // A whole-group selection takes the group's ids out of both lists.
    EXPECT_EQ(parsed("#Alpha:any", {10000, 20000, 10001}).tagsIncluded, (std::vector<std::int64_t>{20000}));
}

// Including 30000 takes 30001 out of both lists, and including 30001 does the same to 30000. An id
// that is already excluded stays so and is not added. 20001 belongs to group 2, so the first 2 of
// the selections 2, 1, 2 goes, which leaves 1, 2.
TEST(SearchParse, IncludedTagsDropWhatTheyConflictWith)
{
    const AM_Tags::Description tags = model();
    struct Case {
        const char* name;
        std::vector<std::int64_t> included;
        std::vector<std::int64_t> excluded;
        std::vector<std::int64_t> groups;
        std::int64_t id;
        std::vector<std::int64_t> includedAfter;
        std::vector<std::int64_t> excludedAfter;
        std::vector<std::int64_t> groupsAfter;
    } cases[] = {
        {"already included", {10000}, {}, {}, 10000, {10000}, {}, {}},
        {"already excluded", {}, {10000}, {}, 10000, {}, {10000}, {}},
        {"pair partner included", {40001}, {40001}, {}, 40000, {40000}, {40001}, {}},
        {"pair partner excluded", {}, {40000}, {}, 40001, {40001}, {}, {}},
        {"first tag of a sub-group", {30001, 20000}, {30001}, {}, 30000, {20000, 30000}, {}, {}},
        {"another tag of a sub-group", {30000}, {30000}, {}, 30001, {30001}, {}, {}},
        {"its group's selection", {}, {}, {2, 1, 2}, 20001, {20001}, {}, {1, 2}},
        {"an id of no group", {}, {}, {}, 99, {99}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SearchItem item;
        item.tagsIncluded = c.included;
        item.tagsExcluded = c.excluded;
        item.allInGroup = c.groups;
        AM_Presets::includeTagInSearch(item, c.id, tags);
        EXPECT_EQ(item.tagsIncluded, c.includedAfter);
        EXPECT_EQ(item.tagsExcluded, c.excludedAfter);
        EXPECT_EQ(item.allInGroup, c.groupsAfter);
    }
}

// No tokens and no list are different answers: an empty text is accepted with an empty list, while
// "(a" is refused.
struct TokenCase {
    const char* text;
    std::optional<std::vector<std::string>> tokens; // none: refused
};

// A qualifier's token ends with its ":" or "=", and the value follows as its own token. A space
// after the colon means no value, so "name: kick" gives just "kick". Equal numbers of brackets are
// not enough: in "kick ) OR ( snare" the depth is -1 after the first one.
TEST(SearchTokens, CutWordsPhrasesQualifiersAndBrackets)
{
    using Tokens = std::vector<std::string>;
    const TokenCase cases[] = {
        {"kick \"big room\" name:808", Tokens{"kick", "\"big room\"", "name:", "808"}},
        {"name: kick", Tokens{"kick"}},
        {"a:b:c", Tokens{"a:", "b:", "c"}},
        {"author=x and y", Tokens{"author=", "x", "and", "y"}},
        {"name:\"big room\" kick", Tokens{"name:", "\"big room\"", "kick"}},
        {"name:\"\"", Tokens{"name:", "\"\""}},       // the empty phrase is the value
        {"a\tb", Tokens{"a\tb"}},
        {"(a OR b) c", Tokens{"(", "a", "OR", "b", ")", "c"}},
        {"\"", Tokens{"\""}},
        {"", Tokens{}},
        {"name::x", std::nullopt},
        {"name:(a)", std::nullopt},
        {"(a", std::nullopt},
        {")(", std::nullopt},                        // the running depth went below 0
        {"kick ) OR ( snare", std::nullopt},
    };
    for (const TokenCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(AM_Presets::tryTokenizeSearchText(c.text), c.tokens);
        // This variant turns a refusal into an empty list, so a caller that must tell bad brackets
        // from an empty text needs tryTokenizeSearchText.
        EXPECT_EQ(AM_Presets::tokenizeSearchText(c.text), c.tokens.value_or(Tokens{}));
    }
}

TEST(SearchLine, WritesTheSearchBack)
{
    const AM_Tags::Description tags = model();
    SearchItem item;
    // The star ending the plain word is dropped, while those in the phrase and in the qualifier's
    // value stay. Group 77 is not in the model and is left out, and the excluded 20000 is not
    // written either. 30001 is written with its group, "#Sub:Low", but 30000, that group's first
    // tag, as "#Sub" alone.
    item.searchString = "kick* \"a*\" name=k*";
    item.allInGroup = {1, 77};
    item.tagsIncluded = {10001, 30001, 30000};
    item.tagsExcluded = {20000};
    EXPECT_EQ(AM_Presets::encodeSearchString(item, tags, true), "kick \"a*\" name=k* #Alpha:* #Two #Sub:Low #Sub");
    EXPECT_EQ(AM_Presets::encodeSearchString(item, tags, false), "kick \"a*\" name=k*");

    SearchItem example; // the worked example
    example.searchString = "kick* \"a*\"";
    example.allInGroup = {1};
    example.tagsIncluded = {10000};
    EXPECT_EQ(AM_Presets::encodeSearchString(example, tags, true), "kick \"a*\" #Alpha:* #One");

    SearchItem pathOnly;
    pathOnly.searchPath = "/Local/Kits";
    pathOnly.tagsIncluded = {10000};
    EXPECT_EQ(AM_Presets::encodeSearchString(pathOnly, tags, true), "@/Local/Kits #One");
    SearchItem tagsOnly;
    tagsOnly.allInGroup = {1};
    EXPECT_EQ(AM_Presets::encodeSearchString(tagsOnly, tags, true), "#Alpha:*");
}

TEST(SearchItem, ComparesOnlyItsSearch)
{
    SearchItem first;
    first.ID = 1;
    first.name = "a";
    first.userInput = "x";
    first.searchString = "kick";
    // The copy differs in ID, name and userInput and still counts as the same search; one excluded
    // tag is then enough to make it another.
    SearchItem second = first;
    second.ID = 2;
    second.name = "b";
    second.userInput = "y";
    EXPECT_TRUE(first.sameSearch(second));
    second.tagsExcluded = {1};
    EXPECT_FALSE(first.sameSearch(second));
    EXPECT_FALSE(first.isEmpty());
    EXPECT_TRUE(SearchItem{}.isEmpty());
}

} // namespace
