/*
 * Tests the text helpers: splitting, line reading, escaping, Unicode normalization, code page
 * conversion, list copying and extension stripping. Most tests run a table of inputs and exact
 * results, which also fixes behaviour that looks odd but that callers get. The line reader is the
 * one helper here with state: it keeps its place and its line number between calls, and a result
 * of 0 ends the reading.
 */
#include "ObjectLibrary/AM_TextUtils.h"

#include <gtest/gtest.h>

#include <string>
#include <utf8.h>
#include <vector>

namespace {

struct ReadResult {
    int32_t result;
    std::string line;
};

// Collects lines until the reader reports the end. The buffer has one byte more than maxLen for
// the terminating zero, and the guard stops the loop after 100 calls should a reader never return
// 0.
std::vector<ReadResult> readAll(const char* text, bool skip, int32_t maxLen, int32_t* lineNumber = nullptr)
{
    TextLineReader reader(text, skip);
    std::vector<ReadResult> lines;
    std::vector<char> buffer(static_cast<std::size_t>(maxLen) + 1, '#');
    for (int guard = 0; guard < 100; ++guard) {
        const int32_t result = reader.readLine(buffer.data(), maxLen);
        if (result == 0)
            break;
        lines.push_back({result, std::string(buffer.data())});
    }
    // The number is taken after the last call, so it covers the whole text and not a single line.
    if (lineNumber)
        *lineNumber = reader.lineNumber;
    return lines;
}

TEST(SplitByRegex, PiecesAreTrimmedAndInnerEmptyPiecesStay)
{
    struct Case {
        const char* text;
        const char* pattern;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"a, b ,c", "[,]", {"a", "b", "c"}},
        {"a,,b", "[,]", {"a", "", "b"}},
        {",a", "[,]", {"", "a"}},
        {"a, ,b", "[,]", {"a", "", "b"}},
        {"a,", "[,]", {"a"}},       // the empty piece after the last match goes
        {"a, ", "[,]", {"a", ""}},  // a blank one stays, trimmed
        {"abc", "[,]", {"abc"}},
        {"", "[,]", {}},
        {"one\r\ntwo\n\nthree", "[\n\r]", {"one", "", "two", "", "three"}},
        {"Ana/ Analogue /", "[/]", {"Ana", "Analogue"}},
        {"k=v=w", "[=]", {"k", "v", "w"}},
        {"\tx\f", "[,]", {"x"}},
    };
    // The pattern is a regular expression, here a set of separator characters. Each match
    // separates, so "\r\n" counts twice and leaves an empty piece between "one" and "two".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(splitByRegex(c.text, c.pattern), c.pieces);
    }
    // Views without terminator split within their bounds.
    const std::string backing = "a,b,c";
    // The view ends after "a,b" but the memory goes on with ",c"; a split that relied on a
    // terminating zero would return c as well.
    EXPECT_EQ(splitByRegex(std::string_view(backing).substr(0, 3), "[,]"), (std::vector<std::string>{"a", "b"}));
}

} // namespace

TEST(TextLineReader, SkipsLeadingBlanksAndComments)
{
    int32_t lineNumber = 0;
    const auto lines = readAll("  a // c\nb", true, 64, &lineNumber);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].line, "a ");
    // The result is the line length plus one, here 2 + 1. That keeps an empty line, which gives 1,
    // apart from the end of the text, which gives 0.
    EXPECT_EQ(lines[0].result, 3);
    EXPECT_EQ(lines[1].line, "b");
    EXPECT_EQ(lineNumber, 2);
}

TEST(TextLineReader, BlockCommentEndsTheLineAndCountsItsLineFeeds)
{
    int32_t lineNumber = 0;
    const auto inline_ = readAll("x/**/y", true, 64);
    ASSERT_EQ(inline_.size(), 2u);
    EXPECT_EQ(inline_[0].line, "x");
    EXPECT_EQ(inline_[1].line, "y");

    // The line feed directly behind the closing mark produces no empty line of its own: only a and
    // b come back.
    const auto spanning = readAll("a/*1\n2\n*/\nb", true, 64, &lineNumber);
    ASSERT_EQ(spanning.size(), 2u);
    EXPECT_EQ(spanning[0].line, "a");
    EXPECT_EQ(spanning[1].line, "b");
    EXPECT_EQ(lineNumber, 4); // two lines read plus two line feeds inside the comment

    // An unterminated comment runs to the end of the text without reading past it.
    const auto open = readAll("a/* never closed", true, 64);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].line, "a");
}

TEST(TextLineReader, WithoutSkipFlagKeepsBlanksAndSlashes)
{
    const auto lines = readAll("  a // c", false, 64);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].line, "  a // c");
}

TEST(TextLineReader, CarriageReturnLineFeedGivesAnEmptyLine)
{
    // Carriage return and line feed each end a line, so the pair encloses an empty one.
    const auto lines = readAll("a\r\nb", false, 64);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].line, "a");
    EXPECT_EQ(lines[1].result, 1);
    EXPECT_EQ(lines[1].line, "");
    EXPECT_EQ(lines[2].line, "b");
}

TEST(TextLineReader, LongLinesAreCutToMaxLenWithoutOverrun)
{
    TextLineReader reader("abcdef\ngh", false);
    // A maxLen of 3 allows three characters and a zero, which is four bytes. The fifth byte is a
    // marker that must survive the call.
    char buffer[5] = {'#', '#', '#', '#', '#'};
    EXPECT_EQ(reader.readLine(buffer, 3), 4);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(buffer[4], '#');
    EXPECT_EQ(reader.readLine(buffer, 3), 3); // the dropped rest of the first line is consumed
    EXPECT_STREQ(buffer, "gh");
    EXPECT_EQ(reader.readLine(buffer, 3), 0);
    EXPECT_STREQ(buffer, "gh"); // untouched at the end
}

TEST(TextEscape, EscapesTheSixSpecialCharacters)
{
    // The text is built from pieces because a zero byte inside one literal would end it early.
    // Escaping goes by the given length and copies the zero byte unchanged, so it does not stop
    // there.
    const std::string input = std::string("\t\"\\") + '\n' + '\r' + '\'' + std::string(1, '\0') + "z";
    EXPECT_EQ(escapeText(input.data(), 3), "\\t\\\"\\\\");
    EXPECT_EQ(escapeText(input.data(), input.size()), std::string("\\t\\\"\\\\\\n\\r\\'") + '\0' + "z");
}

TEST(TextEscape, UnescapeCases)
{
    struct Case {
        std::string escaped;
        std::string expected;
    };
    // Line breaks come back as carriage returns, and an escaped "\r\n" gives one. Two such pairs
    // in a row also collapse into one, whereas two escaped line feeds stay two. An unknown escape
    // keeps the backslash and loses its letter, a lone backslash at the end stays, and a zero byte
    // ends the input.
    const Case cases[] = {
        {"\\r\\n", "\r"},
        {"\\n\\n", "\r\r"},
        {"\\r\\n\\r\\n", "\r"},
        {"\\rx\\n", "\rx\r"},
        {"\\q", "\\"},
        {"\\\\", "\\"},
        {"a\\", "a\\"},
        {"\\t\\\"\\'", "\t\"'"},
        {std::string("ab\0cd", 5), "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.escaped);
        EXPECT_EQ(unescapeText(c.escaped), c.expected);
    }
}

// Texts stored in patches and presets do not survive a round trip unchanged:
// every kind of line break comes back as one carriage return, and stored files
// rely on that, so it is kept.
TEST(TextEscape, RoundTripTurnsLineBreaksIntoCarriageReturns)
{
    const std::string text = "one\ntwo\r\nthree\rfour \"q\" \\ 'x'\tend";
    const std::string back = unescapeText(escapeText(text.data(), text.size()));
    EXPECT_EQ(back, "one\rtwo\rthree\rfour \"q\" \\ 'x'\tend");
}

TEST(NormalizeUtf8, DecomposesAndKeepsWholeClusters)
{
    const char* precomposed = "\xC3\xA9"; // U+00E9
    EXPECT_EQ(normalizeUtf8Decomposed(precomposed, 100), "e\xCC\x81");
    // The limit includes room for a terminating byte: "e" with its accent takes 3 bytes, so 3 is
    // too small and 4 is enough. When the first cluster does not fit, the result is empty.
    EXPECT_EQ(normalizeUtf8Decomposed(precomposed, 3), "");
    EXPECT_EQ(normalizeUtf8Decomposed(precomposed, 4), "e\xCC\x81");
    // "ab" + e-acute: the cut never falls between the base and its accent.
    EXPECT_EQ(normalizeUtf8Decomposed("ab\xC3\xA9", 5), "ab");
    EXPECT_EQ(normalizeUtf8Decomposed("ab\xC3\xA9", 6), "abe\xCC\x81");
    EXPECT_EQ(normalizeUtf8Decomposed("", 10), "");
}

TEST(NormalizeUtf8, InvalidInputGivesEmptyText)
{
    // One bad byte discards the whole text, including the valid "ab" before it. A sequence that
    // breaks off at the end counts as invalid too.
    EXPECT_EQ(normalizeUtf8Decomposed("ab\xFF", 100), "");
    EXPECT_EQ(normalizeUtf8Decomposed("\xC3", 100), "");
}

TEST(CodePage, ConvertsBothTablesAndCopiesOtherTypes)
{
    struct Case {
        std::vector<unsigned char> bytes;
        int32_t type;
        std::string expected;
    };
    // Type 1 reads the bytes as Mac OS Roman and type 2 as the Windows table with the euro sign at
    // 0x80. Other types copy the bytes as they are, zero bytes included, so their result need not
    // be valid UTF-8.
    const Case cases[] = {
        {{0x80}, 2, "\xE2\x82\xAC"},               // euro sign
        {{0x80}, 1, "\xC3\x84"},                   // A umlaut
        {{0xDB}, 1, "\xE2\x82\xAC"},               // Mac OS Roman euro
        {{0xF0}, 1, "\xEF\xA3\xBF"},               // U+F8FF
        {{0x8D}, 2, ""},                           // undefined, dropped
        {{0x81, 0x8F, 0x90, 0x9D}, 2, "    "},     // undefined, blanks
        {{'a', 0x00, 'b', 0xE9}, 2, "ab\xC3\xA9"}, // zero bytes dropped
        {{'a', 0x00, 0x80}, 3, std::string("a\0\x80", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(convertCodePageToUtf8(c.bytes.size(), c.bytes.data(), c.type), c.expected);
    }
}

TEST(CodePage, EveryHighByteGivesValidUtf8)
{
    std::vector<unsigned char> bytes;
    for (int b = 0x80; b <= 0xFF; ++b)
        bytes.push_back(static_cast<unsigned char>(b));
    for (int32_t type : {1, 2}) {
        const std::string text = convertCodePageToUtf8(bytes.size(), bytes.data(), type);
        EXPECT_TRUE(utf8::is_valid(text.begin(), text.end()));
        // Each of the 128 bytes becomes one character, except that type 2 drops 0x8D, which leaves
        // 127.
        EXPECT_EQ(utf8::distance(text.begin(), text.end()), type == 1 ? 128 : 127);
    }
}

TEST(StringLists, SplitKeepsEscapedSeparators)
{
    // An escaped separator does not split, and its backslash stays in the piece for the caller to
    // remove. Empty pieces are dropped. In the next case the backslash is itself escaped, so the
    // comma after it does split.
    EXPECT_EQ(splitString("a,b\\,c,,d", ','), (std::vector<std::string>{"a", "b\\,c", "d"}));
    EXPECT_EQ(splitString("a\\\\,b", ','), (std::vector<std::string>{"a\\\\", "b"}));
    EXPECT_EQ(splitString(",,", ','), std::vector<std::string>{});
}

TEST(StringLists, CopyTrimsAndOptionallyDropsEmpty)
{
    // The last item is a blank, a zero byte and an x. Copying stops at the zero byte and trimming
    // removes the blank, so it ends up empty and is dropped when the flag is set.
    const std::vector<std::string> input{" a ", "", "\tb\n", std::string(" \0x", 3)};
    EXPECT_EQ(copyStringList(input, false), (std::vector<std::string>{"a", "", "b", ""}));
    EXPECT_EQ(copyStringList(input, true), (std::vector<std::string>{"a", "b"}));
}

TEST(StripFileExtension, CutsTheFirstMatchingExtension)
{
    struct Case {
        const char* path;
        const char* extensions;
        const char* expected;
    };
    const char* presetList = "z2o,aupreset,vstpreset,fxp,fxb,nksf,nksfx";
    // The match is case-sensitive, needs the dot and covers the whole extension: "nksf" stands
    // before "nksfx" in the list but must not match it. One extension at most is removed, so
    // "Pad.fxb" keeps its own although fxb is listed.
    const Case cases[] = {
        {"Bass.nksfx", presetList, "Bass"},
        {"Bass.NKSF", presetList, "Bass.NKSF"},
        {".z2o", presetList, ""},
        {"z2o", presetList, "z2o"},
        {"Pad.fxb.z2o", "vstpreset,fxp,fxb,z2o", "Pad.fxb"},
        {"Lead_z2o", presetList, "Lead_z2o"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string path = c.path;
        stripFileExtension(path.data(), c.extensions);
        // The path is shortened in place through its character buffer, and the string object still
        // has its old size. Comparing c_str() reads up to the new end.
        EXPECT_STREQ(path.c_str(), c.expected);
    }
}
