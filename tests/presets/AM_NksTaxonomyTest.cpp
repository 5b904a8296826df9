/*
 * Checks the built-in tables of type and mode names, which are chosen by a version and a kind. The
 * first test pins the size of each list and that no row occurs twice; the other two ask the
 * membership functions about single names. Versions 0 and 1 have lists, and other versions give
 * empty ones in which nothing matches. Many rows exist because the two versions spell or sort the
 * same thing differently.
 */
#include "presets/AM_NksTaxonomy.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

namespace {

TEST(NksTaxonomy, ListSizes)
{
    struct Case {
        std::int32_t version;
        std::int32_t kind;
        std::size_t modes;
        std::size_t types;
        std::size_t pairs;
    };
    // The kinds 1 and 2 of version 0 have the same sizes, as kind 2 selects the effect lists too.
    // An unknown version gives empty lists, not a fallback to a known one.
    const Case cases[] = {
        {0, 0, 19, 19, 182}, {0, 1, 13, 16, 130}, {1, 0, 44, 19, 222}, {1, 1, 13, 16, 129},
        {0, 2, 13, 16, 130}, {2, 0, 0, 0, 0},     {-1, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " kind " << c.kind);
        EXPECT_EQ(nksModeList(c.version, c.kind).size(), c.modes);
        const auto types = nksTypeList(c.version, c.kind);
        EXPECT_EQ(types.size(), c.pairs);
        // The list has one row for each pair of type and sub-type, so a type name recurs; the set
        // counts it once. For version 0, kind 0 that makes 182 rows but 19 names. The views point
        // to text that the list refers to, so the list is kept in a variable beside them.
        std::set<std::string_view> typeNames;
        std::set<std::pair<std::string_view, std::string_view>> rows;
        for (const NksTypeName& row : types) {
            typeNames.insert(row.type);
            // insert() reports false in second when the pair is already there, which makes a
            // duplicate row fail with its own name.
            EXPECT_TRUE(rows.insert({row.type, row.subType}).second) << row.type << " / " << row.subType;
        }
        EXPECT_EQ(typeNames.size(), c.types);
    }
}

// Mind the argument order: the membership functions take kind before version, the list functions
// above version before kind. Both are plain integers, so a swap compiles without a word. The row
// "Bass", "Fingered", 0, 1 asks for kind 0 in version 1, where it is a member; in version 0 it is
// not.
TEST(NksTaxonomy, TypeMembership)
{
    struct Case {
        const char* type;
        const char* subType;
        std::int32_t kind;
        std::int32_t version;
        bool member;
    };
    // An empty sub-type asks for the type alone. A known type does not make an unknown sub-type
    // match: "Surround" is a member by itself, "Surround" with "Room" is not.
    const Case cases[] = {
        {"Bass", "", 0, 0, true},
        {"Bass", "Sub Bass", 0, 0, true},
        {"Bass", "Sub", 0, 0, false},
        {"Bass", "Fingered", 0, 0, false},
        {"Bass", "Fingered", 0, 1, true},
        {"Bass", "Fingered Bass", 0, 1, false},
        {"Bass", "", 1, 0, false},
        {"Bass", "", 1, 1, false},
        // The type alone of "Brass" is listed under both versions.
        {"Brass", "", 0, 0, true},
        {"Brass", "", 0, 1, true},
        {"Plucked Strings", "koto", 0, 0, true},
        {"Plucked Strings", "koto", 0, 1, false},
        {"Plucked Strings", "Koto", 0, 0, false},
        {"Plucked Strings", "Koto", 0, 1, true},
        {"Multitrack", "Ambient/Electronica", 0, 0, true},
        {"Multitrack", "Ambient/Electronica", 0, 1, false},
        {"Multitrack", "Ambient / Electronica", 0, 0, false},
        {"Multitrack", "Ambient / Electronica", 0, 1, true},
        {"Piano/Keys", "Clavinet", 0, 0, true},
        {"Piano/Keys", "Clavinet", 0, 1, false},
        {"Piano / Keys", "Clavinet", 0, 0, false},
        {"Piano / Keys", "Clavinet", 0, 1, true},
        {"Drums", "Shaker", 0, 0, false},
        {"Drums", "Shaker", 0, 1, true},
        {"Percussion", "Shaker", 0, 0, true},
        {"Percussion", "Shaker", 0, 1, true},
        {"Reed Instruments", "Saxophone", 0, 0, true},
        {"Reed Instruments", "WindEnsemble", 0, 0, true},
        {"Synth Misc", "", 0, 0, true},
        {"Synth Misc", "", 0, 1, true},
        {"Synth Misc", "", 1, 0, false},
        {"Utilities", "Tuner", 1, 0, true},
        {"Utilities", "Tuner", 1, 1, false},
        {"Reverb", "Plates", 1, 0, true},
        {"Reverb", "Plates", 1, 1, false},
        {"Reverb", "Plate", 1, 0, false},
        {"Reverb", "Plate", 1, 1, true},
        // One "Specialized" type with "Resample" as sub-type under both versions.
        {"Specialized", "Resample", 1, 0, true},
        {"Specialized", "Resample", 1, 1, true},
        {"Specialized Resample", "Resample", 1, 0, false},
        {"Surround", "", 1, 0, true},
        {"Surround", "", 1, 1, true},
        {"Surround", "Room", 1, 0, false},
        {"Surround", "Room", 1, 1, false},
        {"Modulation", "FM", 1, 1, true},
        {"Utilities", "Tuner", 2, 0, true},  // kind 2 selects the effect lists
        {"Bass", "", 0, 2, false},           // no version 2: nothing matches
        {"Surround", "", 1, -1, false},
        {"bass", "", 0, 0, false},           // exact bytes only
        {"Bass ", "", 0, 0, false},
        {"Bass", "sub bass", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " / " << c.subType << " kind " << c.kind << " version "
                                        << c.version);
        // Not fatal, so one wrong row doesn't hide the ones behind it; the trace above tells which
        // row failed.
        EXPECT_EQ(matchNksTypeName(c.type, c.subType, c.kind, c.version), c.member);
    }
}

TEST(NksTaxonomy, ModeMembership)
{
    struct Case {
        const char* mode;
        std::int32_t kind;
        std::int32_t version;
        bool member;
    };
    // Names match as a whole and by exact bytes: "Mono" doesn't find "Monophonic", "Dry " with a
    // blank doesn't find "Dry", and an empty name finds nothing. "Vocal" shows that the kinds are
    // kept apart, being a mode of kind 1 but not of kind 0 in both versions.
    const Case cases[] = {
        {"FM", 0, 0, true},          {"FM", 0, 1, true},          {"FM", 1, 0, false},
        {"FM", 1, 1, false},         {"Dry", 0, 0, true},         {"dry", 0, 0, false},
        {"DRY", 0, 0, false},        {"Dry ", 0, 0, false},       {"", 0, 0, false},
        {"", 1, 1, false},           {"Mono", 0, 1, false},       {"Monophonic", 0, 0, true},
        {"Monophonic", 0, 1, true},  {"Vocal", 1, 0, true},       {"Vocal", 1, 1, true},
        {"Vocal", 0, 0, false},      {"Vocal", 0, 1, false},      {"Sequence/Loop", 0, 0, true},
        {"Sequence/Loop", 0, 1, false}, {"Lo-Fi", 0, 1, true},    {"Lo-Fi", 0, 0, false},
        {"Drums", 2, 1, true},       {"Percussive", 0, 2, false}, {"Drums", 1, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.mode << "\" kind " << c.kind << " version " << c.version);
        EXPECT_EQ(isNksMode(c.mode, c.kind, c.version), c.member);
    }
}

} // namespace
