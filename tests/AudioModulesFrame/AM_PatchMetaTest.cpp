/*
 * Checks how AM_PatchMeta finds the quoted values of a meta block, where the patch lines begin
 * after it, and how value texts are unescaped and cut. A value is read through raw with the same
 * text that findBlock was given, and raw does not unescape it.
 */
#include "AudioModulesFrame/AM_PatchMeta.h"

#include "ObjectLibrary/AM_TextUtils.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace AM_PatchMeta;

std::string valueOf(const std::string& text, const Block& block, Key key)
{
    return block.values[key].found ? std::string(block.values[key].raw(text)) : std::string("<absent>");
}

TEST(PatchMeta, FindsKeysOutsideQuotedValuesOnly)
{
    // The description mentions a key and holds "*/" and an escaped quote; the
    // real features value comes after it.
    const std::string text = "/*@Meta\n\nDescription:\n'uses Features:\\'x\\' and */ here'\n\n"
                             "Features:\n'Warm'\n\nAuthor: \t\n'Ann'\n\n*/\n\n#AM=Drumkrake\n";
    const Block block = findBlock(text);
    EXPECT_TRUE(block.present);
    EXPECT_TRUE(block.countsAsUtf8);
    EXPECT_TRUE(block.closed);
    EXPECT_EQ(valueOf(text, block, kFeatures), "Warm");
    EXPECT_EQ(valueOf(text, block, kAuthor), "Ann");
    // The backslashes before the quotes are still there, because unescape is a separate step.
    EXPECT_EQ(valueOf(text, block, kDescription), "uses Features:\\'x\\' and */ here");
    EXPECT_EQ(valueOf(text, block, kBank), "<absent>");
    // linesStart lies right after the mark that closes the block, not after the same mark inside
    // the quoted description.
    EXPECT_EQ(text.substr(block.linesStart), "\n\n#AM=Drumkrake\n");
}

TEST(PatchMeta, MalformedBlocks)
{
    struct Case {
        const char* name;
        std::string text;
        bool anyValue;
        bool closed;
        std::string linesFrom;  // the text from linesStart
    };
    // linesStart moves forward only when a value was found. In the first case it stands after 'B'
    // because nothing closes the block; in the others it stays at 0, and closed is false even
    // where the closing mark is present.
    const Case cases[] = {
        {"no */ after the values: lines start after the last value", "/*@Meta\nBank:\n'B'\n#AM=X\n", true, false,
         "\n#AM=X\n"},
        {"a key without a quoted value is absent", "/*@Meta\nBank: B\n*/\n#AM=X\n", false, false,
         "/*@Meta\nBank: B\n*/\n#AM=X\n"},
        {"an unterminated value is absent", "/*@meta Usage:'abc\n#AM=X", false, false, "/*@meta Usage:'abc\n#AM=X"},
        {"no meta marker", "#AM=X\nBank:'B'\n", false, false, "#AM=X\nBank:'B'\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const Block block = findBlock(test.text);
        EXPECT_EQ(block.anyValue, test.anyValue);
        EXPECT_EQ(block.closed, test.closed);
        EXPECT_EQ(test.text.substr(block.linesStart), test.linesFrom);
    }
    // A later "@Meta" in a header line decides the block, but the text does
    // not count as UTF-8 then.
    const Block later = findBlock("header\n/*@Meta\nBank:'B'*/\n");
    EXPECT_TRUE(later.anyValue);
    EXPECT_FALSE(later.countsAsUtf8);
}

TEST(PatchMeta, UnescapeInvertsEscapeText)
{
    const std::string original = "line\nnext\r\nold mac\rtab\tquote' \"dq\" back\\slash";
    // LF, CR LF and a lone CR all occur, so the round trip fails if line ends are unified.
    EXPECT_EQ(unescape(escapeText(original.data(), original.size())), original);
    // A backslash before another character stays with it.
    EXPECT_EQ(unescape("a\\qb\\"), "a\\qb\\");
}

TEST(PatchMeta, CutsAtUtf8Boundaries)
{
    const std::string text = "ab\xc3\xa9\xe2\x82\xac";  // "abé€"
    struct Case {
        std::size_t maxBytes;
        std::size_t kept;
    };
    // The é takes bytes 3 and 4, the € bytes 5 to 7. A limit of 3 would split é and keeps 2 bytes,
    // 5 and 6 would split € and keep 4, and 100 exceeds the text and keeps all 7.
    for (const Case test : {Case{1, 1}, Case{2, 2}, Case{3, 2}, Case{4, 4}, Case{5, 4}, Case{6, 4}, Case{7, 7},
                            Case{100, 7}}) {
        SCOPED_TRACE(test.maxBytes);
        EXPECT_EQ(cutAtUtf8Boundary(text, test.maxBytes).size(), test.kept);
    }
}

} // namespace
