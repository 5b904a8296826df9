/*
 * These tests follow a patch's meta text into the sound info of an NKS_Data. Labelled values are
 * read and unescaped, tags are turned into types and modes through a mapping built from a tag
 * description, and the identity in the source is checked before anything is stored. The helpers at
 * the top supply a valid identity and a small tag description, which the tests then use as they
 * are or replace with broken ones.
 */
#include "nks/NKS_SoundInfoBuilder.h"

#include "nks/NKS_DefaultMapping.h"
#include "presets/AM_NksTaxonomy.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

std::string meta(const std::string& text, const char* label)
{
    return readMetaValue(text.c_str(), label, std::strlen(label));
}

// The text is unescaped in place, so the parameter is taken by value to give literals a copy that
// can be changed.
std::string unescaped(std::string text)
{
    unescapeMetaText(text);
    return text;
}

NksSoundInfoSource identity()
{
    return {"Deep Kick", "tarvo", "INST", {"Kit"}};
}

std::string value(const NKS_Data& data, const SoundInfoChunkProperty& key)
{
    return data.soundInfo.hasValue(&key) ? data.soundInfo.findValue(&key).getStringValue() : "<none>";
}

AM_Tags::Description drumTags()
{
    AM_Tags::Description tags;
    tags.nksKind = 0;
    tags.nksVersion = 0;
    AM_Tags::TagGroup drums;
    drums.name = "Drums";
    drums.tags = {{0, "Kick", {}}, {0, "Snare", {}}};
    AM_Tags::TagGroup features;
    features.name = "Features";
    features.tags = {{0, "Mono", {}}};
    tags.groups = {drums, features};
    AM_Tags::NksMappingRows rows;
    // The second entry is no known mode and must not turn up among the stored modes.
    rows.predefinedModes = {"Percussive", "not a mode"};
    // Kick and Snare both lead to Drums / Kick Drum, which must be stored once, and Snare also
    // leads to a made-up type that must be dropped. Three rows therefore yield a single type.
    rows.typeMappings = {{0, "Drums", "Kick", "Drums", "Kick Drum"},
                         {0, "Drums", "Snare", "Drums", "Kick Drum"},
                         {0, "Drums", "Snare", "Drums", "Made Up"}};
    rows.featureModes = {{"Mono", "Monophonic"}};
    tags.nksMapping = rows;
    return tags;
}

} // namespace

TEST(NksSoundInfoBuilder, MetaValuesAreQuotedAndFoundByPlainSearch)
{
    struct Case { const char* label; std::string text; const char* key; std::string value; };
    // A value needs a marker before it and single quotes around it, with blanks or tabs allowed
    // after the label. A lower-case marker is preferred even when it comes second. The label
    // search knows nothing of quoting: Usage: inside the description is the one found, giving x
    // when a quote follows it and an empty value when other text does, without trying the later
    // label. Escapes come back unresolved.
    const Case cases[] = {
        {"plain", "/*@Meta\nAuthor:\t 'Ann'\n*/", "Author:", "Ann"},
        {"no marker", "Author: 'Ann'", "Author:", ""},
        {"@meta wins", "@Meta Author: 'Upper' @meta Author: 'Lower'", "Author:", "Lower"},
        {"double quotes", "@Meta Author: \"Ann\"", "Author:", ""},
        {"escaped quote", "@Meta Author: 'O\\'Neil'", "Author:", "O\\'Neil"},
        {"unterminated", "@Meta Author: 'Ann", "Author:", ""},
        {"label in a value", "@Meta Description: 'see Usage: 'x'' Usage: 'real'", "Usage:", "x"},
        {"label in a value, no quote", "@Meta Description: 'Usage: now' Usage: 'real'", "Usage:", ""},
        {"short", "@M", "Author:", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(meta(c.text, c.key), c.value);
    }
    EXPECT_EQ(unescaped("a\\rb\\nc\\'d\\\\e\\tf"), "a\nb\\nc'd\\e\\tf");
}

TEST(NksSoundInfoBuilder, TagsBecomeCheckedTypesAndModes)
{
    const AM_Tags::Description tags = drumTags();
    // Both modes must be known to the taxonomy, otherwise the mode check below would fail for a
    // reason that has nothing to do with the builder.
    ASSERT_TRUE(isNksMode("Percussive", 0, 0));
    ASSERT_TRUE(isNksMode("Monophonic", 0, 0));
    const auto mapping = NKS_DefaultMapping::fromDescription(tags);
    // The description holds one escaped \r and one raw carriage return, and both must end up as
    // newlines. Odd\,Piece and Poly have no mapping row, and the blank feature between the commas
    // is skipped, so none of them adds a type or mode.
    const std::string patch = "/*@Meta\nBank: 'Acoustic'\nAuthor: 'Ann'\nDescription: 'Line\\rtwo\rthree'\n"
                              "Usage: 'Hit it'\nCategories: 'Drums: Kick, Drums:Snare, Odd\\,Piece'\n"
                              "Features: ' Mono , , Poly '\n*/\nUnit=0.5\n";
    NksSoundInfoSource source = identity();
    NKS_Data data;
    buildNksSoundInfo(&data, source, mapping.get(), patch.data(), patch.size(), tags);
    EXPECT_EQ(value(data, SoundInfoChunkProperty::name), "Deep Kick");
    EXPECT_EQ(value(data, SoundInfoChunkProperty::deviceType), "INST");
    EXPECT_EQ(value(data, SoundInfoChunkProperty::author), "Ann");
    EXPECT_EQ(value(data, SoundInfoChunkProperty::comment), "Line\ntwo\nthree\n\nHit it");
    // The bank named in the patch is appended to the chain given by the source.
    EXPECT_EQ(data.soundInfo.bankChain, (std::vector<std::string>{"Kit", "Acoustic"}));
    EXPECT_EQ(data.soundInfo.types, (std::vector<std::vector<std::string>>{{"Drums", "Kick Drum"}}));
    EXPECT_EQ(data.soundInfo.modes, (std::vector<std::string>{"Monophonic", "Percussive"}));
    EXPECT_EQ(std::string(data.patchData.begin(), data.patchData.end()), patch);
}

TEST(NksSoundInfoBuilder, FallbacksAndTheIdentityCheck)
{
    const AM_Tags::Description tags = drumTags();
    {
        // Without a mapping the type falls back to Synth Misc and no modes are set. The blank line
        // that separates description from usage is written even when there is no usage, hence the
        // two trailing newlines.
        NksSoundInfoSource source = identity();
        NKS_Data data;
        const std::string patch = "@Meta Description: 'Only'";
        buildNksSoundInfo(&data, source, nullptr, patch.data(), patch.size(), tags);
        EXPECT_EQ(data.soundInfo.types, (std::vector<std::vector<std::string>>{{"Synth Misc"}}));
        EXPECT_TRUE(data.soundInfo.modes.empty());
        EXPECT_EQ(value(data, SoundInfoChunkProperty::comment), "Only\n\n");
        EXPECT_EQ(value(data, SoundInfoChunkProperty::author), "<none>");
    }
    struct Case { const char* label; NksSoundInfoSource source; bool stored; };
    // The device type must match exactly, in case and length, and the name and first bank must not
    // be empty. Four banks are too many. A later empty bank is no error but ends the chain: a,
    // empty, c is stored as a alone.
    const Case cases[] = {
        {"device type case", {"n", "v", "inst", {"Kit"}}, false},
        {"device type blank", {"n", "v", "FX ", {"Kit"}}, false},
        {"four banks", {"n", "v", "FX", {"a", "b", "c", "d"}}, false},
        {"no name", {"", "v", "FX", {"a"}}, false},
        {"empty first bank", {"n", "v", "FX", {""}}, false},
        {"gap in the chain", {"n", "v", "FX", {"a", "", "c"}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        NksSoundInfoSource source = c.source;
        NKS_Data data;
        buildNksSoundInfo(&data, source, nullptr, "x", 1, tags);
        // A refused identity leaves both the sound info and the patch data empty, never one of
        // them filled.
        EXPECT_EQ(data.soundInfo.getValues().empty(), !c.stored);
        EXPECT_EQ(data.patchData.empty(), !c.stored);
        if (c.stored) {
            EXPECT_EQ(data.soundInfo.bankChain, std::vector<std::string>{"a"});
        }
    }
    NksSoundInfoSource source = identity();
    // A null target must simply return.
    buildNksSoundInfo(nullptr, source, nullptr, "x", 1, tags);
}
