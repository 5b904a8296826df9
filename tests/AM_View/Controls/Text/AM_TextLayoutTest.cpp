// The width logic of the text controls with a fixed advance of 6 units a
// character: wrapping, shortening from the left, the bound label's ellipsis
// (also for texts too short or too narrow for it) and the information
// text's unescaping.

#include "AM_View/Controls/Text/AM_TextLayout.h"
#include "AM_View/Controls/Text/AM_View_Label.h"

#include "AM_View/support/AM_FixedAdvanceContext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

struct WrapCase {
    const char* text;
    float width;
    Lines expected;
};

TEST(TextLayout, LabelWrappingKeepsPunctuationDropsSpacesAndKeepsLongWordsWhole)
{
    const WrapCase cases[] = {
        // 11 characters (66 units) are wider than 60: the comma stays, the space goes.
        {"Alpha, beta", 60, {"Alpha,", "beta"}},
        {"Alpha,beta", 40, {"Alpha,", "beta"}},
        {"well-known words", 50, {"well-", "known", "words"}},
        {"short", 60, {"short"}},
        // A word wider than the label stays whole on its own line.
        {"extraordinarily long", 30, {"extraordinarily", "long"}},
        // Runs of line breaks split once; each part wraps on its own.
        {"one\r\n\ntwo three", 30, {"one", "two", "three"}},
        {"a b c d e f", 24, {"a b", "c d", "e f"}},
    };
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(c.text);
        AM_FixedAdvanceContext context;
        EXPECT_EQ(AM_TextLayout::wrapLabelLines(context, c.text, c.width), c.expected);
    }
}

TEST(TextLayout, WrappedDrawingBreaksAtSpacesKeepsEmptyLinesAndAnswersItsHeight)
{
    AM_FixedAdvanceContext context;
    EXPECT_EQ(AM_TextLayout::wrapAtSpaces(context, "aa bb cc\n\ndd", 30), (Lines{"aa bb", "cc", "", "dd"}));
    const float height = AM_TextLayout::drawTextWrapped(context, "aa bb cc", Rect{5, 7, 30, 40}, 0, 13);
    EXPECT_EQ(height, 26.0f);
    ASSERT_EQ(context.texts.size(), 2u);
    EXPECT_EQ(context.texts[1].box.y, 20.0f) << "one line height below the first";
}

struct TruncateCase {
    const char* text;
    float limitPixels;
    const char* expected;
};

TEST(TextLayout, TruncationDropsFromTheLeftWhileTheRestMinusEightIsTooWide)
{
    const TruncateCase cases[] = {
        {"abcdefghij", 60, "abcdefghij"}, // 60 - 8 fits
        {"abcdefghij", 52, "abcdefghij"}, // 60 - 8 = 52 still fits
        {"abcdefghij", 51, "...bcdefghij"},
        {"abcdefghij", 10, "...hij"},
        {"", 0, ""},
    };
    for (const TruncateCase& c : cases) {
        SCOPED_TRACE(c.text);
        AM_FixedAdvanceContext context;
        EXPECT_EQ(AM_TextLayout::truncateText(context, c.text, AM_TextLayout::TRUNCATE_LEFT, c.limitPixels),
                  c.expected);
    }
    AM_FixedAdvanceContext context;
    EXPECT_EQ(AM_TextLayout::truncateText(context, "abcdefghij", AM_TextLayout::TRUNCATE_NONE, 1), "abcdefghij");
    // Whole UTF-8 characters go: "é" is two bytes, one character.
    EXPECT_EQ(AM_TextLayout::truncateText(context, "\xC3\xA9" "abc", AM_TextLayout::TRUNCATE_LEFT, 10), "...abc");
}

TEST(TextLayout, EllipsisReplacesTheLastCharactersAndFallsBackToATailForShortOrNarrowTexts)
{
    const TruncateCase cases[] = {
        {"abcdefghij", 60, "abcdefg..."},
        {"abcdefghij", 42, "abcd..."},
        {"abcdefghij", 18, "..."},
        // Too narrow for the dots: the last characters that fit, never before the start.
        {"abcdefghij", 12, "ij"},
        {"abcdefghij", 3, ""},
        // Fewer than three characters.
        {"ab", 6, "b"},
        {"ab", 100, "ab"},
        {"", 10, ""},
    };
    for (const TruncateCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " @ " + std::to_string(c.limitPixels));
        AM_FixedAdvanceContext context;
        EXPECT_EQ(AM_TextLayout::fitWithEllipsis(context, c.text, c.limitPixels), c.expected);
    }
}

TEST(TextLayout, BoundedCopiesCutOnCharacterBoundariesAndAlwaysTerminate)
{
    char out[5];
    EXPECT_FALSE(AM_TextLayout::copyBounded(out, sizeof out, "abcd"));
    EXPECT_STREQ(out, "abcd");
    EXPECT_TRUE(AM_TextLayout::copyBounded(out, sizeof out, "abc\xC3\xA9"));
    EXPECT_STREQ(out, "abc") << "the two-byte character does not fit whole";
    EXPECT_TRUE(AM_TextLayout::copyBounded(out, 1, "x"));
    EXPECT_STREQ(out, "");
}

struct UnescapeCase {
    const char* escaped;
    const char* expected;
};

TEST(TextLayout, MetaTextsAreUnescaped)
{
    const UnescapeCase cases[] = {
        {"Kick\\nSnare", "Kick\rSnare"},
        {"a\\r\\nb", "a\rb"},
        {"a\\n\\rb", "a\rb"},
        {"a\\n\\nb", "a\r\rb"},
        {"say \\\"hi\\\" \\'x\\'", "say \"hi\" 'x'"},
        {"tab\\there", "tab\there"},
        {"back\\\\slash", "back\\slash"},
        {"keep\\q", "keep\\q"},
        {"end\\", "end\\"},
    };
    for (const UnescapeCase& c : cases) {
        SCOPED_TRACE(c.escaped);
        EXPECT_EQ(AM_View_Label::unescapeMetaText(c.escaped), c.expected);
    }
}

} // namespace
