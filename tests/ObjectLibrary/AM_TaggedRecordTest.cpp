/*
 * Tests the parser that turns one line of attribute text into tokens and then looks attributes up
 * by a numeric index. Tokenizing advances a caller-owned position, so repeated calls walk through
 * the lines of a text. A lookup returns the text of the value, reports how many pieces it found
 * and fills the number arrays of the same line object, so those arrays must be read before another
 * lookup overwrites them. Input beyond the fixed bounds is cut and flagged in overflow.
 */
#include "ObjectLibrary/AM_TaggedRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The loop includes count() because that is the index of the last token, not the number of tokens:
// the control example has 11 tokens and a count of 10.
std::vector<std::string> tokensOf(const AttributeLine& line)
{
    std::vector<std::string> tokens;
    for (int32_t i = 0; i <= line.count(); ++i)
        tokens.emplace_back(line.item(i));
    return tokens;
}

// Tokenizes the first line of text; position tells where the next line starts.
struct Tokenized {
    AttributeLine line;
    int32_t position = 0;

    explicit Tokenized(const std::string& text)
    {
        line.clear();
        line.tokenize(position, text.data(), static_cast<int32_t>(text.size()));
    }
};

const char* controlExample =
    "CONTROL type='Knob' name='Cutoff' bounds='10.00 20.00 40.00 40.00' parent='Main' layerMask='1'";

} // namespace

TEST(AttributeLine, TokenizesTheControlExample)
{
    Tokenized t(controlExample);
    EXPECT_EQ(tokensOf(t.line), (std::vector<std::string>{"CONTROL", "type", "Knob", "name", "Cutoff", "bounds",
                                                          "10.00 20.00 40.00 40.00", "parent", "Main",
                                                          "layerMask", "1"}));
    EXPECT_EQ(t.line.count(), 10);
    EXPECT_EQ(t.line.overflow(), 0u);

    // Starting from -1 makes it visible that the lookup writes the number of pieces. The pieces
    // land in the array that suits the attribute: bounds in floatValues, layerMask in hexValues.
    int32_t found = -1;
    EXPECT_STREQ(t.line.getAttribute(2, found), "10.00 20.00 40.00 40.00");
    EXPECT_EQ(found, 4);
    EXPECT_EQ(t.line.floatValues[0], 10.0f);
    EXPECT_EQ(t.line.floatValues[1], 20.0f);
    EXPECT_EQ(t.line.floatValues[3], 40.0f);
    EXPECT_STREQ(t.line.getAttribute(5, found), "1");
    EXPECT_EQ(found, 1);
    EXPECT_EQ(t.line.hexValues[0], 1u);
    // Plain text counts as one piece as well, although it is no number.
    EXPECT_STREQ(t.line.getAttribute(4, found), "Main");
    EXPECT_EQ(found, 1);
}

TEST(AttributeLine, TokenCases)
{
    struct Case {
        const char* text;
        std::vector<std::string> tokens;
    };
    // Separators that follow the last value, or a comment there, leave an empty last token, while
    // a quoted empty value leaves no token at all. Inside quotes '=' and tab become blanks. A
    // slash starts a comment only together with a second slash or a star, so "A/b" stays whole.
    const Case cases[] = {
        {"PROPERTY control='A' /* note */ name='B' // rest", {"PROPERTY", "control", "A", "name", "B", ""}},
        {"CONTROL /* spans\nlines */ type='X'\nNEXT", {"CONTROL", "type", "X"}},
        {"PROPERTY value='a=b'", {"PROPERTY", "value", "a b"}},
        {"PROPERTY value='a\tb c'", {"PROPERTY", "value", "a b c"}},
        {"PROPERTY name='' id='3'", {"PROPERTY", "name", "id", "3"}},
        {"   \t ", {""}},
        {"", {""}},
        {"  GRAPHIC  name = 'x y' ", {"GRAPHIC", "name", "x y", ""}},
        {"THEME name='open quote", {"THEME", "name", "open quote"}},
        {"A/b='c/d'", {"A/b", "c/d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Tokenized t(c.text);
        EXPECT_EQ(tokensOf(t.line), c.tokens);
    }
}

TEST(AttributeLine, LineEndsAndPositions)
{
    const std::string text = "A x='1'\r\nB\0C";
    const std::string withZero(text.data(), text.size() + 2);
    AttributeLine line;
    int32_t position = 0;
    const int32_t end = static_cast<int32_t>(text.size());
    line.tokenize(position, text.data(), end);
    EXPECT_EQ(tokensOf(line), (std::vector<std::string>{"A", "x", "1"}));
    // The seven characters of A x='1' take positions 0 to 6 and the carriage return is at 7, so
    // the next call starts on the line feed at 8.
    EXPECT_EQ(position, 8); // past the carriage return only
    line.tokenize(position, text.data(), end);
    EXPECT_EQ(tokensOf(line), std::vector<std::string>{""}); // the line feed makes an empty line
    line.tokenize(position, text.data(), end);
    EXPECT_EQ(tokensOf(line), std::vector<std::string>{"B"});
    EXPECT_EQ(position, end);

    // A zero byte ends the line like a line feed.
    const char zeroText[] = {'B', '\0', 'C'};
    position = 0;
    line.tokenize(position, zeroText, 3);
    EXPECT_STREQ(line.item(0), "B");
    // The zero byte at index 1 is consumed with its line, which leaves the position on C.
    EXPECT_EQ(position, 2);
    line.tokenize(position, zeroText, 3);
    EXPECT_STREQ(line.item(0), "C");
}

TEST(AttributeLine, NeverReadsAtOrPastTheEndIndex)
{
    // "/" as the last character before end must not look at the byte behind it.
    const std::string text = "KEY a='1' /*";
    // Each prefix is copied into a buffer of exactly its own length, so a read past end would
    // leave the allocation. Length 11 ends on the lone slash and length 12 inside a comment that
    // never closes; both must stop at end.
    for (int32_t end = 0; end <= static_cast<int32_t>(text.size()); ++end) {
        SCOPED_TRACE(end);
        std::vector<char> exact(text.begin(), text.begin() + end); // no terminator
        AttributeLine line;
        int32_t position = 0;
        line.tokenize(position, exact.data(), end);
        EXPECT_EQ(position, end);
    }
}

TEST(AttributeLine, LookupResults)
{
    Tokenized t("PROPERTY control='Knob1' name='frames' id='3 -4 x' value='id'");
    int32_t found = -1;
    EXPECT_EQ(t.line.getAttribute(32, found), nullptr); // extport: absent
    EXPECT_EQ(found, 0);
    // An index outside the attribute table is answered like an absent attribute, with null and a
    // count of 0.
    EXPECT_EQ(t.line.getAttribute(attributeTableSize, found), nullptr);
    EXPECT_EQ(found, 0);

    // The marker 99 shows whether slot 2 is written. Callers cannot take the count as the number
    // of valid integers, since "x" raises it to 3 but leaves the slot's old content.
    t.line.intValues[2] = 99;
    EXPECT_STREQ(t.line.getAttribute(13, found), "3 -4 x");
    EXPECT_EQ(found, 3); // the piece without a number still counts
    EXPECT_EQ(t.line.intValues[0], 3);
    EXPECT_EQ(t.line.intValues[1], -4);
    EXPECT_EQ(t.line.intValues[2], 99); // and stores nothing

    Tokenized empty("PROPERTY id=' ' value='v'");
    empty.line.intValues[0] = 7;
    EXPECT_STREQ(empty.line.getAttribute(13, found), " "); // a quoted blank is kept
    EXPECT_EQ(found, 0);
    EXPECT_EQ(empty.line.intValues[0], 7);

    Tokenized rgba("COLOUR name='bg' rgba='FF00ff80 10'");
    EXPECT_STREQ(rgba.line.getAttribute(23, found), "FF00ff80 10");
    EXPECT_EQ(found, 2);
    EXPECT_EQ(rgba.line.hexValues[0], 0xff00ff80u);
    // The pieces are read in base 16 without a prefix, so "10" is sixteen; upper and lower case
    // digits may be mixed.
    EXPECT_EQ(rgba.line.hexValues[1], 0x10u);
}

// Skins and themes come from downloaded sound sets: lines beyond the record's
// bounds must be cut, reported, and leave the next line intact.
TEST(AttributeLine, OverlongOutsideLinesAreCutAndReported)
{
    std::string manyTokens = "CONTROL";
    for (int i = 0; i < 40; ++i)
        manyTokens += " t" + std::to_string(i);
    const std::string twoLines = manyTokens + "\nNEXT";
    Tokenized tokens(twoLines);
    // The line has 41 tokens, of which 32 are kept at indexes 0 to 31. With CONTROL at index 0,
    // the last one kept is t30.
    EXPECT_EQ(tokens.line.count(), 31);
    EXPECT_STREQ(tokens.line.item(31), "t30");
    EXPECT_EQ(tokens.line.item(32), nullptr);
    EXPECT_TRUE(tokens.line.overflow() & AttributeLine::TooManyTokens);
    // The first call consumed the whole long line, including the tokens it dropped, so this one
    // starts at NEXT. The overflow flags describe the latest line only.
    tokens.line.tokenize(tokens.position, twoLines.data(), static_cast<int32_t>(twoLines.size()));
    EXPECT_STREQ(tokens.line.item(0), "NEXT");
    EXPECT_EQ(tokens.line.overflow(), 0u);

    // CONTROL and t0 to t30 make exactly 32 tokens, the largest line that fits.
    std::string fullLine = "CONTROL";
    for (int i = 0; i < 31; ++i)
        fullLine += " t" + std::to_string(i);
    Tokenized exactly(fullLine + "   ");
    EXPECT_EQ(exactly.line.count(), 31);
    EXPECT_EQ(exactly.line.overflow(), 0u); // trailing separators alone do not overflow

    const std::string longText(3000, 'x');
    Tokenized text("GRAPHIC filename='" + longText + "' name='n'");
    EXPECT_EQ(std::strlen(text.line.item(0)), 7u);
    // Tokens share one buffer and each ends in a zero byte: GRAPHIC takes 7 + 1 = 8 bytes,
    // filename 8 + 1 = 9, and one more byte is kept for the terminator of the cut text.
    EXPECT_EQ(std::strlen(text.line.item(2)), static_cast<std::size_t>(AttributeLine::tokenBufferSize - 1 - 8 - 9));
    EXPECT_TRUE(text.line.overflow() & AttributeLine::TokenTextCut);

    std::string longList;
    for (int i = 0; i < 20; ++i)
        longList += std::to_string(i) + " ";
    Tokenized list("GRAPHIC path='" + longList + "'");
    // The marker proves that slot 15 is really filled by the list and does not just keep an old
    // value.
    list.line.intValues[15] = -1;
    int32_t found = -1;
    list.line.getAttribute(8, found);
    EXPECT_EQ(found, AttributeLine::maxValues);
    EXPECT_EQ(list.line.intValues[15], 15);
    EXPECT_TRUE(list.line.overflow() & AttributeLine::ListTooLong);

    // The 5 comes after "1 " and 200 blanks, at offset 202 of the value.
    const std::string longValue = std::string(200, ' ') + "5";
    Tokenized value("CONTROL bounds='1 " + longValue + "'");
    value.line.getAttribute(2, found);
    EXPECT_EQ(found, 1); // the piece behind the 127 characters is not parsed
    EXPECT_EQ(value.line.floatValues[0], 1.0f);
    EXPECT_TRUE(value.line.overflow() & AttributeLine::ValueTooLong);
}
