#include "presets/AM_MetaBlockWriter.h"

#include "presets/AM_Parser.h"
#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The bytes behind the first "*/" (the whole text when it has none).
std::string bodyAfterBlock(const std::string& text)
{
    const std::size_t end = text.find("*/");
    return end == std::string::npos ? text : text.substr(end + 2);
}

TEST(MetaBlockWriter, BuildsTheBlockThePatchWriterWrites)
{
    AM_PresetMeta meta;
    meta.bank = "Factory";
    meta.author = "Jane 'JD' Doe";
    meta.usage = "Mod wheel\topens";
    meta.categories = "Drums:Kick,Drums:Snare";
    meta.character = "Soft";
    // Fields left empty, here description and features, get no entry at all, and quotes and tabs
    // inside values are written as escapes. With no field set there is no block either, not an
    // empty one.
    EXPECT_EQ(AM_MetaBlockWriter::buildMetaBlock(meta),
              "/*@Meta\n\n"
              "Bank:\n'Factory'\n\n"
              "Author:\n'Jane \\'JD\\' Doe'\n\n"
              "Usage:\n'Mod wheel\\topens'\n\n"
              "Categories:\n'Drums:Kick,Drums:Snare'\n\n"
              "Character:\n'Soft'\n\n"
              "*/\n\n");
    EXPECT_EQ(AM_MetaBlockWriter::buildMetaBlock(AM_PresetMeta{}), "");
    // Fuzz find: a text of zero bytes only was written as an empty entry.
    AM_PresetMeta zeros;
    // The string has length 40 and so isn't empty() although it holds no text; a check of the
    // length alone would let it through.
    zeros.bank = std::string(40, '\0');
    EXPECT_EQ(AM_MetaBlockWriter::buildMetaBlock(zeros), "");
    zeros.author = "A";
    EXPECT_EQ(AM_MetaBlockWriter::buildMetaBlock(zeros), "/*@Meta\n\nAuthor:\n'A'\n\n*/\n\n");
}

TEST(MetaBlockWriter, RewriteRoundTripKeepsThePatchBody)
{
    const std::string withBlock = AM_Test::readFile(AM_Test::dataPath("presets/patch.z2o"));
    const std::string withoutBlock = AM_Test::readFile(AM_Test::dataPath("presets/other-product.z2o"));
    ASSERT_FALSE(withBlock.empty());
    ASSERT_FALSE(withoutBlock.empty());

    AM_PresetMeta meta;
    meta.bank = "User";
    meta.author = "C:\\Users\\x\\"; // a trailing backslash must not swallow the closing quote
    meta.description = "Line one\nline 'two' with */ inside";
    // The explicit length of 9 carries the zero byte into the string; built from the literal alone
    // it would end at "Velo".
    meta.usage = std::string("Velo\0city", 9);
    meta.categories = "Drums:Kick,Perc:Clap";
    meta.features = "Bright,Short";
    meta.character = "Hard";

    struct Case {
        const char* what;
        std::string text;
        std::string body; // expected bytes behind the new block's "*/"
    };
    const Case cases[] = {
        {"replaces an existing block", withBlock, bodyAfterBlock(withBlock)},
        {"puts a block in front", withoutBlock, "\n\n" + withoutBlock},
        {"lower-case header", "/*@meta\nBank:\n'x'\n*/\n#AM=Drumkrake\n", "\n#AM=Drumkrake\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<std::string> rewritten = AM_MetaBlockWriter::rewriteMetaBlock(c.text, meta);
        ASSERT_TRUE(rewritten.has_value());
        EXPECT_EQ(bodyAfterBlock(*rewritten), c.body);
        const AM_PresetMeta read = AM_MetaBlockWriter::readPresetMeta(*rewritten);
        EXPECT_EQ(read.bank, meta.bank);
        EXPECT_EQ(read.author, meta.author);
        EXPECT_EQ(read.description, "Line one\rline 'two' with * / inside"); // stored line breaks read back as CR
        EXPECT_EQ(read.usage, "Velocity"); // a zero byte would end the patch text for its reader
        EXPECT_EQ(read.categories, meta.categories);
        EXPECT_EQ(read.features, meta.features);
        EXPECT_EQ(read.character, meta.character);
        // The file type is still that of the body.
        const std::vector<std::uint8_t> bytes(rewritten->begin(), rewritten->end());
        EXPECT_EQ(AM_Parser::detectFileType("x.z2o", bytes.data(), bytes.size(), "", "", false).type, 0);
    }
}

TEST(MetaBlockWriter, EmptyMetaRemovesTheBlockAndTruncatedBlocksAreRefused)
{
    const std::string text = "/*@Meta\n\nBank:\n'x'\n\n*/\n\n#AM=Drumkrake\n";
    // The two line breaks behind the block go with it, so the text starts at "#AM" again.
    EXPECT_EQ(AM_MetaBlockWriter::rewriteMetaBlock(text, AM_PresetMeta{}), "#AM=Drumkrake\n");
    EXPECT_EQ(AM_MetaBlockWriter::rewriteMetaBlock("#AM=Drumkrake\n", AM_PresetMeta{}), "#AM=Drumkrake\n");
    AM_PresetMeta meta;
    meta.author = "Jane";
    EXPECT_EQ(AM_MetaBlockWriter::rewriteMetaBlock("/*@Meta\nAuthor:\n'Jo", meta), std::nullopt);
    // "/*@Meta*/" ends right behind the header.
    EXPECT_EQ(AM_MetaBlockWriter::rewriteMetaBlock("/*@Meta*/#AM=x", meta),
              "/*@Meta\n\nAuthor:\n'Jane'\n\n*/#AM=x");
}

} // namespace
