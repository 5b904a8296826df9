// The cable link map: its bound, its text form and what that form loses,
// and the chained removal of referrers (cycles included).

#include "ObjectLibrary/AM_StringMap.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Rebuilds a map from its text: splitEntries cuts at the separators between entries, then
// fromString adds one entry per call to what the map already holds.
StringMap readBack(const std::string& text)
{
    StringMap map(128);
    for (const std::string& piece : StringMap::splitEntries(text)) {
        map.fromString(piece);
    }
    return map;
}

} // namespace

TEST(StringMap, TheBoundRefusesNewKeysButNotNewValues)
{
    StringMap map(128);
    for (int i = 0; i < 128; ++i) {
        map.set("k" + std::to_string(i), "v");
    }
    // A full map drops a new key without an error, so the caller sees it only through the size or
    // a later lookup. Replacing the value of a stored key needs no room and still works.
    map.set("one more", "v");
    EXPECT_EQ(map.size(), 128u);
    EXPECT_EQ(map.get("one more"), "");
    map.set("k77", "changed");
    EXPECT_EQ(map.get("k77"), "changed");

    StringMap unbounded(-1); // compared unsigned: no bound at all
    for (int i = 0; i < 300; ++i) {
        unbounded.set(std::to_string(i), "v");
    }
    EXPECT_EQ(unbounded.size(), 300u);
    StringMap none(0);
    none.set("a", "b");
    EXPECT_EQ(none.size(), 0u);
}

TEST(StringMap, GetOfAnAbsentKeyAddsNothing)
{
    StringMap map(4);
    // An absent key and a key stored with an empty value both read as "", so the size is what
    // shows that the lookup inserted nothing.
    EXPECT_EQ(map.get("missing"), "");
    EXPECT_EQ(map.size(), 0u);
    map.erase("missing");
    EXPECT_EQ(map.size(), 0u);
}

TEST(StringMap, WritesEscapedEntriesInUnsignedByteOrder)
{
    StringMap map(8);
    map.set("c", "d");
    map.set("a:b", "x>y");
    map.set("\xC3\xA9", "high"); // bytes above 0x7F sort after ASCII
    map.set("ab", "p"); // ":" sorts before "b"
    // The backslash marks a ':' or '>' that belongs to the text; the bare ones separate entries
    // and split key from value. No separator follows the last entry.
    EXPECT_EQ(map.toString(), "a\\:b>x\\>y:ab>p:c>d:\xC3\xA9>high");
    EXPECT_EQ(StringMap(1).toString(), "");
    StringMap zero(2);
    zero.set(std::string("k\0tail", 6), std::string("v\0tail", 6));
    EXPECT_EQ(zero.toString(), "k>v") << "written up to the first zero byte";
}

TEST(StringMap, ReadsEntriesAndLosesWhatTheFormCannotCarry)
{
    struct Case {
        const char* text;
        Entries read;
    };
    const Case cases[] = {
        {"a>", {{"a", ""}}},
        {"a\\>b>c", {{"a>b", "c"}}},
        {"a\\:b>x\\>y", {{"a:b", "x>y"}}},
        {">value", {}},          // empty key: the search starts at the second character
        {"no arrow", {}},
        {"", {}},
        {"k>v>w", {{"k", "v>w"}}}, // the first unescaped '>' splits
        {"x\\>", {}},             // only an escaped '>'
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        StringMap map(8);
        map.fromString(c.text);
        EXPECT_EQ(map.items(), c.read);
    }
}

TEST(StringMap, AWrittenMapReadsBackUnlessAKeyOrValueEndsInABackslash)
{
    StringMap map(128);
    map.set("osc:1", "lfo>2");
    map.set("plain", "");
    map.set("back\\slash inside", "v");
    EXPECT_EQ(readBack(map.toString()).items(), map.items());

    // The final backslash ends up directly before a separator and turns it into an escaped
    // character. "key\>value" then has no usable arrow, and "end\:zz>last" no longer splits before
    // zz.
    StringMap lossy(8);
    lossy.set("key\\", "value");
    lossy.set("z", "end\\");
    lossy.set("zz", "last");
    EXPECT_NE(readBack(lossy.toString()).items(), lossy.items());

    // Writing accepts an empty key but reading drops it, so this entry is lost as well.
    StringMap emptyKey(8);
    emptyKey.set("", "value");
    EXPECT_EQ(emptyKey.toString(), ">value");
    EXPECT_EQ(readBack(emptyKey.toString()).size(), 0u);
}

// Removal works on values: an entry goes when its value is the given key, and then the entries
// pointing at the removed key go too. For "x" in the chain case, a goes first, then b, then c,
// while d stays because y was never removed.
TEST(StringMap, EraseReferrersFollowsChainsAndEndsOnCycles)
{
    struct Case {
        const char* what;
        Entries before;
        const char* key;
        Entries after;
    };
    const Case cases[] = {
        {"chain", {{"a", "x"}, {"b", "a"}, {"c", "b"}, {"d", "y"}}, "x", {{"d", "y"}}},
        {"a->b->a", {{"a", "b"}, {"b", "a"}}, "a", {}},
        {"a->a", {{"a", "a"}, {"q", "r"}}, "a", {{"q", "r"}}},
        {"no referrer", {{"a", "b"}}, "z", {{"a", "b"}}},
        {"two referrers", {{"m", "x"}, {"n", "x"}, {"o", "n"}, {"p", "q"}}, "x", {{"p", "q"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StringMap map(16);
        for (const auto& [k, v] : c.before) {
            map.set(k, v);
        }
        map.eraseReferrers(c.key);
        EXPECT_EQ(map.items(), c.after);
    }
}
