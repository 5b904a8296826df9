/*
 * Checks the exact text that the AM_PatchText writers produce: the meta block, single header and
 * parameter lines, number rounding and the binary section at the end of a patch. The line tests
 * compare whole strings, tabs and line feeds included. The last test follows the order a caller
 * needs: the text first, then a start computed with alignedEnd, then one call that adds the line
 * feeds, the marker, the encoded data and two zero bytes.
 */
#include "AudioModulesFrame/AM_PatchText.h"

#include "AudioModulesFrame/AM_BinarySection.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace {

namespace PT = AM_PatchText;

std::string metaBlock(const PT::MetaTexts& texts)
{
    std::string out;
    // The writer hands out its text in pieces, which are joined here, so the tests do not depend
    // on where a piece ends.
    PT::writeMetaBlock(texts, [&](std::string_view piece) { out += piece; });
    return out;
}

TEST(PatchText, MetaBlockWritesEachNonEmptyTextInItsForm)
{
    PT::MetaTexts texts;
    texts.bank = "Factory";
    texts.description = "Tab\there, line\nbreak, \"quoted\" it's \\ done";
    texts.categories = "Drums|Kick's";
    texts.character = "Punchy \"hard\" \\n";
    EXPECT_TRUE(PT::hasMetaText(texts));
    // Author, usage and features are empty: no key, no quotes. The free texts
    // take escapeText; the lists only get their single quotes escaped, which
    // the reader unescapes (a bare quote would end the value).
    EXPECT_EQ(metaBlock(texts), "/*@Meta\n\n"
                                "Bank:\n'Factory'\n\n"
                                "Description:\n'Tab\\there, line\\nbreak, \\\"quoted\\\" it\\'s \\\\ done'\n\n"
                                "Categories:\n'Drums|Kick\\'s'\n\n"
                                "Character:\n'Punchy \"hard\" \\n'\n\n"
                                "*/\n\n");
    EXPECT_FALSE(PT::hasMetaText(PT::MetaTexts{}));
}

TEST(PatchText, HeaderAndParameterLinesAreByteExact)
{
    struct Case {
        std::string written;
        const char* expected;
    };
    // moduleLine with true strips at most two trailing digits: Osc12 becomes Osc, but Lfo123 keeps
    // its first digit. integerLine writes the choice name only if asked to and if there is one, so
    // a null name falls back to the number; the comment behind the tabs names the choice in either
    // form. versionLine writes hexadecimal without padding. In realLine the float nearest to
    // -12.345 is about -12.3450003, which is why two decimals give -12.35.
    const Case cases[] = {
        {PT::productLine("Drumkrake"), "#AM=Drumkrake\n"},
        {PT::versionLine(0x1A2B), "#Vers=1A2B\n"},
        {PT::versionLine(0), "#Vers=0\n"},
        {PT::kEndianLine, "#Endian=little\n"},
        {PT::kModulatorTableComment, "\n/*\n\n\tModulator Reference Table\n\n*/\n\n"},
        {PT::sourceCountLine(false, 3), "#nm=3\n"},
        {PT::sourceNameLine(false, "ATouch"), "#ms=ATouch\n"},
        {PT::sourceCountLine(true, 0), "#nv=0\n"},
        {PT::sourceNameLine(true, "Env1"), "#mv=Env1\n"},
        {PT::moduleComment("Envelope 1"), "\n/*\n\n\tEnvelope 1\n\n*/\n\n"},
        {PT::moduleLine("Env1", false), "#cm=Env1\n"},
        {PT::moduleLine("Env1", true), "#cm=Env\n"},
        {PT::moduleLine("Osc12", true), "#cm=Osc\n"},
        {PT::moduleLine("Lfo123", true), "#cm=Lfo1\n"},
        {PT::moduleLine("Filter", true), "#cm=Filter\n"},
        // Stripped to nothing: the empty name must not read on past its end.
        {PT::moduleLine("7", true), "#cm=\n"},
        {PT::integerLine("Mode", "Filter Mode", 2, "Band", true, false), "Mode='Band'\n"},
        {PT::integerLine("Mode", "Filter Mode", 2, "Band", false, false), "Mode=2\n"},
        {PT::integerLine("Mode", "Filter Mode", 2, nullptr, true, false), "Mode=2\n"},
        {PT::integerLine("Mode", "Filter Mode", 2, "Band", true, true), "Mode='Band'\t\t\t\t// Filter Mode=Band\n"},
        {PT::integerLine("Mode", "Filter Mode", -3, "Band", false, true), "Mode=-3\t\t\t\t// Filter Mode=Band\n"},
        {PT::integerLine("Vcs", "Voices", 8, nullptr, false, true), "Vcs=8\t\t\t\t// Voices\n"},
        {PT::realLine("Cut", "Cutoff", 0.5f, false), "Cut=0.50\n"},
        {PT::realLine("Cut", "Cutoff", -12.345f, true), "Cut=-12.35\t\t\t// Cutoff\n"},
        {PT::blockLine("Wave", "Wave Data", 1, false), "Wave=1\n"},
        {PT::blockLine("Wave", "Wave Data", 0, true), "Wave=0\t\t\t\t// binary data for Wave Data\n"},
        {PT::assignmentLine("MT11", "XY1 TargetX1", "Filt", "Cut", false), "MT11=Filt:Cut\n"},
        {PT::assignmentLine("MT11", "XY1 TargetX1", "Filt", "Cut", true), "MT11=Filt:Cut\t// XY1 TargetX1\n"},
        {PT::assignmentLine("MT11", "XY1 TargetX1", nullptr, nullptr, false), "MT11=none:assigned\n"},
        {PT::assignmentLine("MT11", "XY1 TargetX1", nullptr, nullptr, true),
         "MT11=none:assigned\t// XY1 TargetX1\n"},
        {PT::lockLine("Filt", "Cut"), "#lock=Filt:Cut\n"},
        {PT::sectionMarkerLine(24),
         "\n\n// Section for ugly compressed binary Data\n// DON'T TOUCH THIS\n\n$$$$24\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.written, c.expected);
}

TEST(PatchText, IntegersRoundHalvesAwayFromZeroInSinglePrecision)
{
    struct Case {
        float value;
        int32_t expected;
    };
    // In float, 0.49999997f + 0.5f falls halfway between two values and rounds to 1.0f, so adding
    // a half and truncating would give 1, not 0. 2.5 gives 3, where rounding to even would give 2.
    // Values beyond the range stop at INT32_MAX and INT32_MIN, and NaN gives 0.
    const Case cases[] = {
        {2.0f, 2},          {2.49f, 2},          {2.5f, 3},
        {-2.5f, -3},        {-0.4f, 0},          {0.49999997f, 0},
        {1e10f, INT32_MAX}, {-1e10f, INT32_MIN}, {std::nanf(""), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(PT::roundedInteger(c.value), c.expected);
    }
}

TEST(PatchText, BinarySectionStartsAtTheRoundedEnd)
{
    // The comment starts at R - 1, R being the text length + 1 rounded up to a
    // multiple of 4; the 0 to 3 bytes between are line feeds.
    const std::vector<std::uint8_t> data = {1, 2, 3, 4, 5};
    const std::string encoded = AM_BinarySection::encode(data.data(), data.size());
    // The lengths 20 to 23 all give R = 24, so the section starts at 23, after 3, 2, 1 and 0 line
    // feeds.
    for (std::size_t length = 20; length < 24; ++length) {
        SCOPED_TRACE(length);
        const std::uint64_t r = PT::alignedEnd(length);
        EXPECT_EQ(r % 4, 0u);
        EXPECT_TRUE(r > length && r <= length + 4);
        std::vector<char> buffer(r + 1 + PT::maxSectionLength(data.size()), 'x');
        // The text is T and the rest x, so a byte left unwritten between the text and the section
        // would show as x.
        std::fill(buffer.begin(), buffer.begin() + length, 'T');
        const std::uint64_t end = PT::appendBinarySection(buffer.data(), buffer.size(), length, r - 1, data.data(), 5);
        const std::string text(buffer.data(), end);
        const std::string expected =
            std::string(length, 'T') + std::string(r - 1 - length, '\n') + PT::sectionMarkerLine(5) + encoded + "\n";
        EXPECT_EQ(text, expected);
        // Two zero bytes follow the section, and the returned end does not count them.
        EXPECT_EQ(buffer[end], '\0');
        EXPECT_EQ(buffer[end + 1], '\0');

        // A result of 0 means refused: first for a buffer one byte short of r + 1 +
        // maxSectionLength, then for a start that lies inside the text.
        EXPECT_EQ(PT::appendBinarySection(buffer.data(), buffer.size() - 1, length, r - 1, data.data(), 5), 0u);
        EXPECT_EQ(PT::appendBinarySection(buffer.data(), buffer.size(), length, length - 1, data.data(), 5), 0u);
    }
}

} // namespace
