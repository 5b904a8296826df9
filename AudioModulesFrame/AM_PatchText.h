#pragma once
// The fixed pieces of the patch text, the instance's state as hosts store it
// and the body of ".z2o" preset files. The patch writer assembles a text from
// these pieces; the patch reader relies on exactly these forms.
//
// Pieces of a written text, in order:
//   1. caller's header (optional) and "\n"
//   2. meta block "/*@Meta ... */" (optional)
//   3. header lines "#AM", "#Vers", "#Endian" and the modulator reference table
//      ("#nm", "#ms" lines, "#nv", "#mv" lines)
//   4. per module a "#cm" line and its value lines, each perhaps followed by a
//      "#lock" line
//   5. binary section (optional): "\n" padding up to offset R - 1 (R = text
//      length + 1 rounded up to a multiple of 4), the fixed comment and the
//      "$$$$N" marker line, the encoded bytes, "\n"
// Every line ends with a single LF. The commented form (patch format 2) adds
// comments that the reader skips.
//
// Design note: these texts are stored in users' preset files and hosts'
// projects and must stay byte-exact. The one deliberate change: a single quote
// or a backslash inside the categories, features or character text is written
// as "\'" or "\\" (the reader's escapes), since a bare quote would end the
// value on reading and a bare backslash would escape the character after it.
// All functions are pure and may run on any thread (they allocate: not audio).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace AM_PatchText {

/// The largest preset file a load reads (its patch text, or a header and the
/// text); the render tool holds its presets to the same size.
inline constexpr std::uint64_t kMaxPresetFileBytes = 32u << 20;

/// The comment and marker above the encoded bytes; the byte count follows.
inline constexpr char kSectionComment[] = "\n\n// Section for ugly compressed binary Data\n// DON'T TOUCH THIS\n\n$$$$";
inline constexpr char kEndianLine[] = "#Endian=little\n";
inline constexpr char kModulatorTableComment[] = "\n/*\n\n\tModulator Reference Table\n\n*/\n\n";
inline constexpr char kMetaOpening[] = "/*@Meta\n\n";
inline constexpr char kMetaClosing[] = "*/\n\n";

/// The seven meta texts of a patch (UTF-8), in their stored form.
struct MetaTexts {
    std::string_view bank;
    std::string_view author;
    std::string_view description;
    std::string_view usage;
    std::string_view categories;
    std::string_view features;
    std::string_view character;
};

/// [any] True when at least one meta text is not empty (the writer then emits a meta block).
bool hasMetaText(const MetaTexts& texts) noexcept;

/// [any] Hands the meta block to report piece by piece: the opening, then for
/// each non-empty text its key line ("Bank:\n'" ...), the text and "'\n\n",
/// then the closing. Bank, author, description and usage are escaped with
/// escapeText; categories, features and character are written as stored except
/// for their single quotes and backslashes. Called by the patch writer.
void writeMetaBlock(const MetaTexts& texts, const std::function<void(std::string_view)>& report);

/// [any] A categories, features or character text as the meta block holds it:
/// as stored, with every single quote written as "\'" and every backslash as "\\".
std::string escapeQuotes(std::string_view text);

/// [any] "#AM=<product>\n", "#Vers=<version in upper-case hex>\n".
std::string productLine(std::string_view productName);
std::string versionLine(int32_t patchVersion);
/// [any] "#nm=<n>\n" / "#nv=<n>\n" and "#ms=<name>\n" / "#mv=<name>\n".
std::string sourceCountLine(bool subList, int32_t count);
std::string sourceNameLine(bool subList, std::string_view name);

/// [any] The commented form's comment above a module section.
std::string moduleComment(std::string_view longName);
/// [any] "#cm=<short name>\n"; for a module preset (a module is selected) the
/// name loses up to two trailing characters of code 0x40 or below, so that
/// "Env1" is written "Env" and the preset loads into any envelope.
std::string moduleLine(std::string_view shortName, bool moduleSelected);

/// [any] The integer the writer prints for a value: v plus 0.49999997 with the
/// sign of v (single precision), truncated toward zero; clamped to the int range,
/// 0 for NaN.
int32_t roundedInteger(float value) noexcept;

/// [any] Value line of an integer parameter. choiceName is the name of the
/// value's choice (none when the parameter has no list or the index lies outside
/// it); quoteChoice writes that name in single quotes as the value (parameters
/// flagged to carry choice names). The commented form names the long name and
/// the choice in a trailing comment.
std::string integerLine(std::string_view shortName, std::string_view longName, int32_t value,
                        const char* choiceName, bool quoteChoice, bool commented);
/// [any] "%s=%.2f\n" of a real parameter (and its commented form).
std::string realLine(std::string_view shortName, std::string_view longName, float value, bool commented);
/// [any] Value line of a data parameter: the index of its block.
std::string blockLine(std::string_view shortName, std::string_view longName, int32_t blockIndex, bool commented);
/// [any] Value line of a parameter reference: "<module>:<parameter>" of its
/// target, or "none:assigned" when targetModule is null.
std::string assignmentLine(std::string_view shortName, std::string_view longName, const char* targetModule,
                           const char* targetParameter, bool commented);
/// [any] "#lock=<module>:<parameter>\n".
std::string lockLine(std::string_view moduleShortName, std::string_view parameterShortName);

/// [any] Offset R of the text's end rounded for the binary section: textLength
/// + 1 rounded up to a multiple of 4. The section comment starts at R - 1.
std::uint64_t alignedEnd(std::uint64_t textLength) noexcept;
/// [any] "<comment>$$$$<byteCount>\n".
std::string sectionMarkerLine(std::uint64_t byteCount);
/// [any] Upper bound of what appendBinarySection adds after offset R - 1:
/// marker line, encoded bytes and the final "\n".
std::uint64_t maxSectionLength(std::uint64_t byteCount) noexcept;

/// [any] Writes the binary section of byteCount bytes behind a text of
/// textLength characters at buffer: "\n" up to offset sectionStart (R - 1 of
/// the rounded layout; the text length itself when the text is not rounded),
/// the marker line, the encoded bytes and "\n", then two zero bytes (the
/// text's terminator and the one more the reported size counts). Returns the
/// text's new length (without the zeros), or 0 when byteCount is 0,
/// sectionStart lies before the text's end, or capacity is below sectionStart
/// + maxSectionLength(byteCount) + 2.
std::uint64_t appendBinarySection(char* buffer, std::uint64_t capacity, std::uint64_t textLength,
                                  std::uint64_t sectionStart, const std::uint8_t* data, std::uint64_t byteCount);

} // namespace AM_PatchText

/// A finished patch text in tracked memory, owned by whoever asked for it: one
/// buffer per request, so that state requests of several host threads never
/// share one. Holds the zero-terminated text and the bytes the reported size
/// counts beyond it (zeros).
class AM_PatchTextBuffer {
public:
    AM_PatchTextBuffer() = default;
    /// [main] Takes a block of capacity bytes from trackedAlloc (the patch writer).
    AM_PatchTextBuffer(char* block, std::uint64_t capacity, std::uint64_t textLength, std::uint64_t reportedSize);

    /// [any] The zero-terminated text; null for an empty buffer.
    const char* data() const noexcept { return block.get(); }
    /// [any] Characters of the text, without its terminating zero.
    std::uint64_t length() const noexcept { return textLength; }
    /// [any] The size hosts store: the text, its zero and the zero bytes after
    /// it (at least one), all within the buffer.
    std::uint64_t size() const noexcept { return reportedSize; }
    std::string_view view() const noexcept { return {block.get(), static_cast<std::size_t>(textLength)}; }
    bool empty() const noexcept { return !block; }

private:
    struct Release {
        void operator()(char* pointer) const noexcept;
    };
    std::unique_ptr<char, Release> block;
    std::uint64_t textLength = 0;
    std::uint64_t reportedSize = 0;
};
