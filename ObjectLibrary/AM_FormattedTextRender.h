#pragma once
// Internal to ObjectLibrary: the renderer shared by the formatted text engine
// and the logger, which differ only in a few conversions and in how output
// is collected (a bounded buffer, or the logger's line buffer).

#include "ObjectLibrary/AM_FormattedText.h"

#include "ObjectLibrary/AM_String.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace AM_FormatDetail {

/// Result of reading the precision text after "%.".
struct PrecisionSyntax
{
    bool wellFormed = false;
    int precision = 0;
    const char* end = nullptr; ///< after the 'f', or where a malformed text stopped
};

PrecisionSyntax parsePrecision(const char* text);

/// A C length modifier: the width in bits it gives an integer conversion
/// (0: none given, 32 bits), and whether it was 'L'.
struct LengthModifier
{
    int bits = 0;
    bool longDouble = false;
    int chars = 0; ///< characters it takes in the format (0, 1 or 2)
};

/// Reads hh, h, l, ll, z, j, t or L at text (the character after '%').
inline LengthModifier readLengthModifier(const char* text)
{
    LengthModifier m;
    switch (text[0]) {
    case 'h':
        m = text[1] == 'h' ? LengthModifier{8, false, 2} : LengthModifier{16, false, 1};
        break;
    case 'l':
        m = text[1] == 'l' ? LengthModifier{int(sizeof(long long) * 8), false, 2}
                           : LengthModifier{int(sizeof(long) * 8), false, 1};
        break;
    case 'z':
        m = LengthModifier{int(sizeof(std::size_t) * 8), false, 1};
        break;
    case 'j':
        m = LengthModifier{int(sizeof(std::intmax_t) * 8), false, 1};
        break;
    case 't':
        m = LengthModifier{int(sizeof(std::ptrdiff_t) * 8), false, 1};
        break;
    case 'L':
        m = LengthModifier{0, true, 1};
        break;
    default:
        break;
    }
    return m;
}

/// The conversion at format (which points at a '%'): its letter with the
/// length modifier before it. A modifier the letter does not take (see the
/// header note) gives the letter 0: no conversion, the modifier is text.
struct ConversionSpec
{
    char letter = 0;
    LengthModifier length;
    const char* after = nullptr; ///< the character after the letter
};

inline ConversionSpec readConversion(const char* format)
{
    ConversionSpec spec;
    spec.length = readLengthModifier(format + 1);
    if (spec.length.chars == 0) {
        spec.letter = format[1];
        spec.after = format[1] ? format + 2 : format + 1;
        return spec;
    }
    const char letter = format[1 + spec.length.chars];
    const bool integer = letter == 'd' || letter == 'u' || letter == 'x' || letter == 'X';
    const bool longOnly = spec.length.chars == 1 && format[1] == 'l';
    const bool takes = (integer && !spec.length.longDouble) || (letter == 'c' && longOnly) ||
                       (letter == 'f' && (longOnly || spec.length.longDouble));
    if (!takes) {
        spec.letter = 0;
        spec.after = format + 1;
        return spec;
    }
    spec.letter = letter;
    spec.after = format + 2 + spec.length.chars;
    return spec;
}

/// An integer slot at the width of the conversion's modifier: sign-extended
/// for signed conversions, zero-extended otherwise.
inline std::int64_t atWidth(std::int64_t value, int bits, bool isSigned)
{
    if (bits == 0)
        bits = 32;
    if (bits >= 64)
        return value;
    const std::uint64_t mask = (std::uint64_t{1} << bits) - 1;
    std::uint64_t low = static_cast<std::uint64_t>(value) & mask;
    if (isSigned && (low >> (bits - 1)) != 0)
        low |= ~mask;
    return static_cast<std::int64_t>(low);
}
void reportFormatMismatch();
std::size_t writeDecimal(char* out, std::int64_t value);
std::size_t writeUnsigned(char* out, std::uint64_t value);
std::size_t writeHex(char* out, std::uint64_t value, bool upper);
std::size_t writeNote(char* out, std::int32_t note);
std::size_t fixedPointText(char* out, std::int32_t precision, double value);
float toFloatSaturating(double value);

enum class RenderRules { Engine, Logger };

/// Longest %S text that is written.
inline constexpr std::size_t kMaxStringObjectText = 10000;

// Real conversions: the logger tests the value in single precision and
// writes "NaN" / "inf" (no sign) for non-finite ones.
inline std::size_t realText(char* out, std::int32_t precision, double value, RenderRules rules)
{
    if (rules == RenderRules::Logger) {
        const float single = toFloatSaturating(value);
        if (std::isnan(single)) {
            std::memcpy(out, "NaN", 3);
            return 3;
        }
        if (std::isinf(single)) {
            std::memcpy(out, "inf", 3);
            return 3;
        }
    }
    return fixedPointText(out, precision, value);
}

inline std::size_t singleText(char* out, float value)
{
    if (std::isnan(value)) {
        std::memcpy(out, "NaN", 3);
        return 3;
    }
    if (std::isinf(value)) {
        std::memcpy(out, "inf", 3);
        return 3;
    }
    return fixedPointText(out, 2, value);
}

inline bool pointsTo(const FormatSlot& slot, FormatSlot::Target target)
{
    return slot.p && (slot.target == target || slot.target == FormatSlot::Target::Unknown);
}

/// A conversion with a length modifier: integers at its width, %c as
/// without it, any other letter as %f.
template <class Sink>
void renderSized(Sink& sink, char conversion, int bits, FormatArguments& table, RenderRules rules)
{
    char buffer[kFixedPointMaxChars + 16];
    if (conversion == 'd')
        sink.text(buffer, writeDecimal(buffer, atWidth(table.nextWideInt(), bits, true)));
    else if (conversion == 'u')
        sink.text(buffer, writeUnsigned(buffer, static_cast<std::uint64_t>(atWidth(table.nextWideInt(), bits, false))));
    else if (conversion == 'x' || conversion == 'X')
        sink.text(buffer, writeHex(buffer, static_cast<std::uint64_t>(atWidth(table.nextWideInt(), bits, false)),
                                   conversion == 'X'));
    else if (conversion == 'c') {
        buffer[0] = static_cast<char>(table.nextInt() & 0xff);
        sink.text(buffer, 1);
    } else
        sink.text(buffer, realText(buffer, 2, table.nextDouble(), rules));
}

/// %s: the characters of a C string (up to its capacity when bounded), or NULL.
template <class Sink>
void renderText(Sink& sink, const FormatSlot& slot)
{
    if (!pointsTo(slot, FormatSlot::Target::Char)) {
        sink.text("NULL", 4);
        return;
    }
    const char* text = static_cast<const char*>(slot.p);
    const std::size_t length = slot.bounded ? strnlen(text, slot.capacity) : std::strlen(text);
    for (std::size_t i = 0; i < length; ++i)
        sink.stringChar(text[i]);
}

/// %S: the text of a string object; nothing for none or an overlong text.
template <class Sink>
void renderStringObject(Sink& sink, const FormatSlot& slot)
{
    const auto* string =
        pointsTo(slot, FormatSlot::Target::StringObject) ? static_cast<const AM_String*>(slot.p) : nullptr;
    const char* text = string ? string->getText() : nullptr;
    if (!text)
        return;
    const std::size_t length = strnlen(text, kMaxStringObjectText + 1);
    if (length <= kMaxStringObjectText) {
        for (std::size_t i = 0; i < length; ++i)
            sink.stringChar(text[i]);
    }
}

/// %v: four floats separated by spaces, or NULL.
template <class Sink>
void renderVector(Sink& sink, const FormatSlot& slot)
{
    if (!pointsTo(slot, FormatSlot::Target::Float) || (slot.bounded && slot.capacity < 4)) {
        sink.text("NULL", 4);
        return;
    }
    char buffer[kFixedPointMaxChars + 16];
    float values[4];
    std::memcpy(values, slot.p, sizeof values);
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            sink.text(" ", 1);
        sink.text(buffer, singleText(buffer, values[i]));
    }
}

/// Past a '%' before a character that is no conversion: the logger skips
/// the '%', the letter and the character after it (null when the format
/// ends there); otherwise the '%' is dropped and the letter is ordinary text.
inline const char* pastNonConversion(const char* f, RenderRules rules)
{
    if (rules != RenderRules::Logger)
        return f + 1;
    return f[2] == '\0' ? nullptr : f + 3;
}

/// Walks the format and hands output to the sink: literal(c) for ordinary
/// format characters, stringChar(c) for characters of %s and %S texts and
/// text(s, n) for every other conversion. Throws AM_FormatError when the
/// table runs out.
template <class Sink>
void renderWithRules(Sink& sink, const char* format, FormatArguments& table, RenderRules rules)
{
    char buffer[kFixedPointMaxChars + 16];
    const char* f = format;
    while (*f) {
        if (*f != '%') {
            sink.literal(*f++);
            continue;
        }
        const ConversionSpec spec = readConversion(f);
        const char conversion = spec.letter;
        if (spec.length.chars > 0 && conversion != 0) {
            renderSized(sink, conversion, spec.length.bits, table, rules);
            f = spec.after;
            continue;
        }
        switch (conversion) {
        case '\0':
            if (f[1] == '\0')
                return;
            // A length modifier the letter does not take: handled as any
            // character that is no conversion.
            [[fallthrough]];
        default:
            f = pastNonConversion(f, rules);
            if (!f)
                return;
            continue;
        case 'd':
            sink.text(buffer, writeDecimal(buffer, table.nextInt()));
            break;
        case 'u':
            sink.text(buffer, writeDecimal(buffer, static_cast<std::uint32_t>(table.nextInt())));
            break;
        case 'x':
        case 'X':
            sink.text(buffer, writeHex(buffer, static_cast<std::uint32_t>(table.nextInt()), conversion == 'X'));
            break;
        case 'c':
            buffer[0] = static_cast<char>(table.nextInt() & 0xff);
            sink.text(buffer, 1);
            break;
        case 'm':
        case 'M':
            sink.text(buffer, writeNote(buffer, table.nextInt()));
            break;
        case 'f':
            sink.text(buffer, realText(buffer, 2, table.nextDouble(), rules));
            break;
        case '.': {
            PrecisionSyntax syntax = parsePrecision(f + 2);
            if (!syntax.wellFormed) {
                reportFormatMismatch();
                f = syntax.end;
                continue;
            }
            sink.text(buffer, realText(buffer, syntax.precision, table.nextDouble(), rules));
            f = syntax.end;
            continue;
        }
        case 's':
            renderText(sink, table.nextPointer());
            break;
        case 'S':
            renderStringObject(sink, table.nextPointer());
            break;
        case 'v':
            renderVector(sink, table.nextPointer());
            break;
        case '%':
            sink.literal('%');
            break;
        }
        f += 2;
    }
}

} // namespace AM_FormatDetail
