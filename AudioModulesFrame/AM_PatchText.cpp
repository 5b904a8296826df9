/*
 * Builds the lines and blocks a stored patch text is made of, and owns the finished text. The line
 * functions return strings and share no state, so the order of the pieces is up to the caller. For
 * binary data, alignedEnd and maxSectionLength give the place and the room needed, and
 * appendBinarySection then writes into a buffer the caller has already sized. AM_PatchTextBuffer
 * takes over the finished memory and gives it back through trackedFree.
 */
#include "AudioModulesFrame/AM_PatchText.h"

#include "AudioModulesFrame/AM_BinarySection.h"
#include "ObjectLibrary/AM_FormattedText.h"
#include "ObjectLibrary/AM_TextUtils.h"
#include "ObjectLibrary/AM_TrackedAlloc.h"

#include <cmath>
#include <cstring>

namespace AM_PatchText {

namespace {

// Texts go to the formatter as zero-terminated copies: it takes an empty view
// for a pointer of unknown length and would read on to the next zero.
std::string text(std::string_view view)
{
    return std::string(view);
}

} // namespace

bool hasMetaText(const MetaTexts& texts) noexcept
{
    return !texts.bank.empty() || !texts.author.empty() || !texts.description.empty() || !texts.usage.empty() ||
           !texts.categories.empty() || !texts.features.empty() || !texts.character.empty();
}

std::string escapeQuotes(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\'')
            out += '\\';
        out += c;
    }
    return out;
}

void writeMetaBlock(const MetaTexts& texts, const std::function<void(std::string_view)>& report)
{
    struct Entry {
        const char* key;
        std::string_view text;
        bool freeText; // escaped with escapeText; the lists keep their form
    };
    // Each key text already carries the opening quote; the closing one is reported after the
    // value. The order is that of the Key values in AM_PatchMeta.
    const Entry entries[] = {
        {"Bank:\n'", texts.bank, true},
        {"Author:\n'", texts.author, true},
        {"Description:\n'", texts.description, true},
        {"Usage:\n'", texts.usage, true},
        {"Categories:\n'", texts.categories, false},
        {"Features:\n'", texts.features, false},
        {"Character:\n'", texts.character, false},
    };
    // Opening and closing are reported even when every text is empty, so a caller that wants no
    // empty block asks hasMetaText first.
    report(kMetaOpening);
    for (const Entry& entry : entries) {
        if (entry.text.empty())
            continue;
        report(entry.key);
        // The escaped string is a temporary that dies with this statement: report must write or
        // copy what it gets and not keep the view.
        report(entry.freeText ? escapeText(entry.text.data(), entry.text.size()) : escapeQuotes(entry.text));
        report("'\n\n");
    }
    report(kMetaClosing);
}

std::string productLine(std::string_view productName)
{
    return formatText("#AM=%s\n", text(productName));
}

std::string versionLine(int32_t patchVersion)
{
    // Hexadecimal without a prefix: version 258 is written as 102.
    return formatText("#Vers=%X\n", patchVersion);
}

std::string sourceCountLine(bool subList, int32_t count)
{
    return formatText(subList ? "#nv=%d\n" : "#nm=%d\n", count);
}

std::string sourceNameLine(bool subList, std::string_view name)
{
    return formatText(subList ? "#mv=%s\n" : "#ms=%s\n", text(name));
}

std::string moduleComment(std::string_view longName)
{
    return formatText("\n/*\n\n\t%s\n\n*/\n\n", text(longName));
}

std::string moduleLine(std::string_view shortName, bool moduleSelected)
{
    // Two steps at most, and an empty name ends the loop: "Env12" becomes "Env", but "Env123" only
    // "Env1".
    if (moduleSelected) {
        // Digits (and other codes up to 0x40) at the end name one instance of a
        // module kind; a module preset is written for the kind. Never reaches
        // into the "#cm=" itself.
        for (int i = 0; i < 2 && !shortName.empty() && static_cast<unsigned char>(shortName.back()) <= 0x40; ++i)
            shortName.remove_suffix(1);
    }
    return formatText("#cm=%s\n", text(shortName));
}

int32_t roundedInteger(float value) noexcept
{
    // NaN would pass both range tests below, and casting it to an integer is undefined.
    if (std::isnan(value))
        return 0;
    // The bias is the largest float below 0.5. With 0.5 itself, an input of 0.49999997 would sum
    // to 1 in single precision and round up; with this bias it stays below 1 and gives 0. 2.6
    // gives 3 and -2.6 gives -3.
    const float biased = value + std::copysign(0.49999997f, value);
    // 2147483648 is exact as a float while INT32_MAX is not, and the next float below it fits the
    // cast. Infinities end in this test or the next.
    if (biased >= 2147483648.0f)
        return INT32_MAX;
    if (biased <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(biased);
}

std::string integerLine(std::string_view shortName, std::string_view longName, int32_t value,
                        const char* choiceName, bool quoteChoice, bool commented)
{
    // The quoted name replaces the number only when there is a name: a value 2 with the choice Saw
    // gives 'Saw' when quoted, and 2 when it is not quoted or has no choice.
    const std::string valueText =
        choiceName && quoteChoice ? formatText("'%s'", choiceName) : formatText("%d", value);
    if (!commented)
        return formatText("%s=%s\n", text(shortName), valueText);
    if (choiceName)
        return formatText("%s=%s\t\t\t\t// %s=%s\n", text(shortName), valueText, text(longName), choiceName);
    return formatText("%s=%s\t\t\t\t// %s\n", text(shortName), valueText, text(longName));
}

std::string realLine(std::string_view shortName, std::string_view longName, float value, bool commented)
{
    const double printed = value;
    if (commented)
        return formatText("%s=%.2f\t\t\t// %s\n", text(shortName), printed, text(longName));
    return formatText("%s=%.2f\n", text(shortName), printed);
}

std::string blockLine(std::string_view shortName, std::string_view longName, int32_t blockIndex, bool commented)
{
    if (commented)
        return formatText("%s=%d\t\t\t\t// binary data for %s\n", text(shortName), blockIndex, text(longName));
    return formatText("%s=%d\n", text(shortName), blockIndex);
}

std::string assignmentLine(std::string_view shortName, std::string_view longName, const char* targetModule,
                           const char* targetParameter, bool commented)
{
    // One missing name makes the whole reference unassigned, so half a pair is never written.
    if (!targetModule || !targetParameter) {
        if (commented)
            return formatText("%s=none:assigned\t// %s\n", text(shortName), text(longName));
        return formatText("%s=none:assigned\n", text(shortName));
    }
    if (commented)
        return formatText("%s=%s:%s\t// %s\n", text(shortName), targetModule, targetParameter, text(longName));
    return formatText("%s=%s:%s\n", text(shortName), targetModule, targetParameter);
}

std::string lockLine(std::string_view moduleShortName, std::string_view parameterShortName)
{
    return formatText("#lock=%s:%s\n", text(moduleShortName), text(parameterShortName));
}

std::uint64_t alignedEnd(std::uint64_t textLength) noexcept
{
    // The 1 leaves room for the terminating zero, so the result lies above textLength: lengths 3,
    // 4 and 7 give 4, 8 and 8.
    return (textLength + 1 + 3) & ~std::uint64_t{3};
}

std::string sectionMarkerLine(std::uint64_t byteCount)
{
    return std::string(kSectionComment) + std::to_string(byteCount) + "\n";
}

std::uint64_t maxSectionLength(std::uint64_t byteCount) noexcept
{
    // The count has at most 20 digits.
    return (sizeof kSectionComment - 1) + 20 + 1 + AM_BinarySection::maxEncodedLength(byteCount) + 1;
}

std::uint64_t appendBinarySection(char* buffer, std::uint64_t capacity, std::uint64_t textLength,
                                  std::uint64_t sectionStart, const std::uint8_t* data, std::uint64_t byteCount)
{
    const std::uint64_t start = sectionStart;
    // These tests come before the first write, so a refusal here leaves the buffer untouched. The
    // 2 stands for the two zero bytes after the text.
    if (byteCount == 0 || !buffer || start < textLength || capacity < start + 2 + maxSectionLength(byteCount))
        return 0;
    // Overwrites the old terminator: with 5 characters and a start of 7, offsets 5 and 6 become
    // line feeds. A start equal to the length fills nothing.
    std::memset(buffer + textLength, '\n', start - textLength);
    const std::string marker = sectionMarkerLine(byteCount);
    std::memcpy(buffer + start, marker.data(), marker.size());
    std::uint64_t end = start + marker.size();
    const std::size_t encoded = AM_BinarySection::encode(data, byteCount, buffer + end, capacity - end);
    // Padding and marker are already in the buffer here, so after this 0 the bytes from textLength
    // on are no longer what they were.
    if (encoded == 0)
        return 0;
    end += encoded;
    buffer[end] = '\n';
    buffer[end + 1] = '\0';
    buffer[end + 2] = '\0';
    // The line feed at end belongs to the text, so the length is end + 1, which is also the offset
    // of the first zero.
    return end + 1;
}

} // namespace AM_PatchText

AM_PatchTextBuffer::AM_PatchTextBuffer(char* memory, std::uint64_t capacity, std::uint64_t length,
                                       std::uint64_t size)
    : block(memory), textLength(length), reportedSize(size)
{
    // The reported size never claims bytes the block does not hold.
    if (reportedSize > capacity)
        reportedSize = capacity;
    // The length must stay below the size so that the terminator's place lies inside the block:
    // capacity 100, length 110 and size 120 become size 100 and length 99.
    if (textLength >= reportedSize)
        textLength = reportedSize > 0 ? reportedSize - 1 : 0;
}

void AM_PatchTextBuffer::Release::operator()(char* pointer) const noexcept
{
    // The block comes from trackedAlloc, so the default deleter would not match it.
    trackedFree(pointer);
}
