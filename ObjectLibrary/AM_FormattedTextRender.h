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
void reportFormatMismatch();
std::size_t writeDecimal(char* out, std::int64_t value);
std::size_t writeHex(char* out, std::uint32_t value, bool upper);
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
        const char conversion = f[1];
        switch (conversion) {
        case '\0':
            return;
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
        case 's': {
            const FormatSlot& slot = table.nextPointer();
            if (!pointsTo(slot, FormatSlot::Target::Char)) {
                sink.text("NULL", 4);
                break;
            }
            const char* text = static_cast<const char*>(slot.p);
            const std::size_t length = slot.bounded ? strnlen(text, slot.capacity) : std::strlen(text);
            for (std::size_t i = 0; i < length; ++i)
                sink.stringChar(text[i]);
            break;
        }
        case 'S': {
            const FormatSlot& slot = table.nextPointer();
            const auto* string =
                pointsTo(slot, FormatSlot::Target::StringObject) ? static_cast<const AM_String*>(slot.p) : nullptr;
            const char* text = string ? string->getText() : nullptr;
            if (text) {
                const std::size_t length = strnlen(text, kMaxStringObjectText + 1);
                if (length <= kMaxStringObjectText) {
                    for (std::size_t i = 0; i < length; ++i)
                        sink.stringChar(text[i]);
                }
            }
            break;
        }
        case 'v': {
            const FormatSlot& slot = table.nextPointer();
            if (!pointsTo(slot, FormatSlot::Target::Float) || (slot.bounded && slot.capacity < 4)) {
                sink.text("NULL", 4);
                break;
            }
            float values[4];
            std::memcpy(values, slot.p, sizeof values);
            for (int i = 0; i < 4; ++i) {
                if (i > 0)
                    sink.text(" ", 1);
                sink.text(buffer, singleText(buffer, values[i]));
            }
            break;
        }
        case '%':
            sink.literal('%');
            break;
        default:
            if (rules == RenderRules::Logger) {
                // The logger skips '%', the letter and the character after it.
                if (f[2] == '\0')
                    return;
                f += 3;
            } else {
                // The '%' is dropped; the letter is ordinary text.
                ++f;
            }
            continue;
        }
        f += 2;
    }
}

} // namespace AM_FormatDetail
