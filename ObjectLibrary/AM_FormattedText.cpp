/*
 * Renders and scans printf-like text against a table of typed argument slots.
 * FormatArguments::collect walks the format first and stores one converted slot for each
 * conversion that takes an argument; renderFormatted or scanWithArguments then walks a format
 * again and pulls the slots back in order, so both walks must agree on what counts as a
 * conversion. The number writers put characters into caller memory without a terminating zero and
 * return the length. Scanning stores through the slots' pointers, and only where the target's type
 * fits the conversion.
 */
#include "ObjectLibrary/AM_FormattedText.h"

#include "ObjectLibrary/AM_FormattedTextRender.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace AM_FormatDetail {

// A malformed precision is only reported here; collect and the scanner then carry on behind the
// part they could parse.
void reportFormatMismatch()
{
    std::fputs("format mismatch error\n", stdout);
}

// Parses what follows "%." up to and including the 'f'. When the syntax is malformed, end points
// at the first character not understood, and the caller resumes there as ordinary format text.
PrecisionSyntax parsePrecision(const char* text)
{
    PrecisionSyntax result;
    const char* p = text;
    // "%.-f" is accepted as precision 0; a '-' followed by anything else is malformed.
    if (*p == '-') {
        ++p;
        if (*p == 'f') {
            result.wellFormed = true;
            result.precision = 0;
            result.end = p + 1;
        } else {
            result.end = p;
        }
        return result;
    }
    int value = 0;
    bool digits = false;
    while (*p >= '0' && *p <= '9') {
        // Stops growing at four digits, so a long digit run cannot overflow the int; the remaining
        // digits are still consumed.
        if (value < 1000)
            value = value * 10 + (*p - '0');
        digits = true;
        ++p;
    }
    // "%.3lf" and "%.3Lf": the modifier changes nothing for a double.
    if (digits && (*p == 'l' || *p == 'L') && p[1] == 'f')
        ++p;
    // At least one digit is required: "%.f" is malformed.
    if (digits && *p == 'f') {
        result.wellFormed = true;
        result.precision = value;
        result.end = p + 1;
    } else {
        result.end = p;
    }
    return result;
}

// Produces the digits in reverse, then copies them out behind the sign. Writes no terminator; out
// needs room for 20 characters, the length of the smallest 64-bit value.
std::size_t writeDecimal(char* out, std::int64_t value)
{
    char digits[24];
    std::size_t n = 0;
    // Negating the smallest int64 directly would overflow, so 1 is added before and after the
    // negation: -5 gives -(-4) + 1 = 5.
    std::uint64_t magnitude = value < 0 ? static_cast<std::uint64_t>(-(value + 1)) + 1
                                        : static_cast<std::uint64_t>(value);
    // The do loop runs once even for 0, which therefore prints as "0".
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    std::size_t pos = 0;
    if (value < 0)
        out[pos++] = '-';
    while (n)
        out[pos++] = digits[--n];
    return pos;
}

std::size_t writeUnsigned(char* out, std::uint64_t value)
{
    char digits[24];
    std::size_t n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value);
    std::size_t pos = 0;
    while (n)
        out[pos++] = digits[--n];
    return pos;
}

std::size_t writeHex(char* out, std::uint64_t value, bool upper)
{
    const char* table = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // Sixteen digits are enough: each takes four of the 64 bits.
    char digits[16];
    std::size_t n = 0;
    do {
        digits[n++] = table[value & 15];
        value >>= 4;
    } while (value);
    std::size_t pos = 0;
    while (n)
        out[pos++] = digits[--n];
    return pos;
}

// Writes the note name followed by its octave, where octave 0 starts at note 0: 60 gives "C5" and
// 61 gives "C#5".
std::size_t writeNote(char* out, std::int32_t note)
{
    static const char* const names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    std::int64_t octave = note / 12;
    std::int64_t index = note % 12;
    // Division truncates towards zero, so negative notes need a step down: -1 has remainder -1 and
    // quotient 0, which become index 11 and octave -1, "B-1".
    if (index < 0) {
        index += 12;
        --octave;
    }
    const char* name = names[index];
    std::size_t pos = std::strlen(name);
    std::memcpy(out, name, pos);
    return pos + writeDecimal(out + pos, octave);
}

// Formats without the C library's printf and returns the length, with no terminator. out must hold
// a sign, up to 309 integer digits, the point and 18 fraction digits. Rounding takes place only
// when fraction digits are requested; at precision 0 the integer part is written truncated.
std::size_t fixedPointText(char* out, std::int32_t precision, double value)
{
    if (std::isnan(value)) {
        std::memcpy(out, "NaN", 3);
        return 3;
    }
    if (std::isinf(value)) {
        if (value < 0) {
            std::memcpy(out, "-inf", 4);
            return 4;
        }
        std::memcpy(out, "inf", 3);
        return 3;
    }
    if (precision < 0)
        precision = 0;
    if (precision > 18)
        precision = 18;

    static const double powers[8] = {1.0, 10.0, 100.0, 1e3, 1e4, 1e5, 1e6, 1e7};
    std::size_t pos = 0;
    if (value < 0) {
        out[pos++] = '-';
        value = -value;
    }

    // Work text: a leading '0' that can take a carry, the integer digits, then
    // the fraction digits in chunks of at most seven.
    char work[kFixedPointMaxChars + 8];
    std::size_t w = 0;
    // This spare digit gives a carry somewhere to go: 9.996 at precision 2 is first "09.99" and
    // rounds up to "10.00".
    work[w++] = '0';
    const double integerPart = std::trunc(value);
    // Below 1e18 the integer part fits an int64; larger values go through to_chars, which handles
    // the whole double range.
    if (integerPart < 1e18) {
        w += writeDecimal(work + w, static_cast<std::int64_t>(integerPart));
    } else {
        auto result = std::to_chars(work + w, work + sizeof work, integerPart, std::chars_format::fixed, 0);
        w = static_cast<std::size_t>(result.ptr - work);
    }
    if (precision > 0) {
        work[w++] = '.';
        double scaled = value;
        double previous = integerPart;
        int remaining = precision;
        while (remaining > 0) {
            // Precision 9, for example, runs as a chunk of 7 digits and one of 2. Seven is also
            // the last index of powers.
            const int k = remaining < 7 ? remaining : 7;
            // Removes the digits already written and shifts the next k digits in front of the
            // point.
            scaled = (scaled - previous) * powers[k];
            double chunk = std::trunc(scaled);
            // A chunk equal to 10^k would have k + 1 digits, and the loop below would drop the
            // leading one.
            if (chunk >= powers[k])
                chunk = powers[k] - 1;
            if (chunk < 0)
                chunk = 0;
            auto digits = static_cast<std::int64_t>(chunk);
            // Filled from the right over exactly k places, so leading zeros survive: chunk 62 with
            // k = 3 is written as "062".
            for (int i = k - 1; i >= 0; --i) {
                work[w + static_cast<std::size_t>(i)] = static_cast<char>('0' + digits % 10);
                digits /= 10;
            }
            w += static_cast<std::size_t>(k);
            previous = chunk;
            remaining -= k;
        }
        // Round half to even on the last written digit, carrying leftwards.
        const double rest = scaled - previous;
        const bool lastOdd = ((work[w - 1] - '0') & 1) != 0;
        if (rest > 0.5 || (rest == 0.5 && lastOdd)) {
            // Each 9 turns into 0 and passes the carry on, stepping over the point; the first
            // other digit absorbs it. The leading '0' guarantees that such a digit exists.
            for (std::size_t i = w; i-- > 0;) {
                if (work[i] == '.')
                    continue;
                if (work[i] == '9') {
                    work[i] = '0';
                    continue;
                }
                ++work[i];
                break;
            }
        }
    }
    // Drops the spare zero unless a carry turned it into a 1.
    const std::size_t from = work[0] == '0' ? 1 : 0;
    std::memcpy(out + pos, work + from, w - from);
    return pos + w - from;
}

float toFloatSaturating(double value)
{
    // Doubles at or beyond the midpoint between FLT_MAX and 2^128 round to
    // infinity in single precision; the cast itself must not see them.
    constexpr double overflow = 0x1.ffffffp127;
    constexpr double largest = 0x1.fffffep127;
    if (std::isnan(value))
        return NAN;
    if (value >= overflow)
        return INFINITY;
    if (value <= -overflow)
        return -INFINITY;
    // Values between FLT_MAX and the midpoint round down to FLT_MAX; returning it directly keeps
    // out-of-range values away from the cast.
    if (value > largest)
        return static_cast<float>(largest);
    if (value < -largest)
        return static_cast<float>(-largest);
    return static_cast<float>(value);
}

namespace {

// Converts a caller's value to the kind the conversion takes; `wide`: an
// integer conversion with a length modifier (a double saturates at 64 bits
// instead of 32, a pointer keeps all its bits).
FormatSlot convertFor(const FormatSlot& value, FormatSlot::Kind kind, bool wide)
{
    // A slot of the right kind passes unchanged, so an integer keeps all 64 bits here; nextInt
    // cuts it to 32 when it is read.
    if (value.kind == kind)
        return value;
    FormatSlot slot{};
    slot.kind = kind;
    switch (kind) {
    case FormatSlot::Kind::Int:
        if (value.kind == FormatSlot::Kind::Double) {
            const double d = value.d;
            // The wide literal rounds to 2^63 as a double, hence the >= below: a double equal to
            // it is already too large for an int64. Without a length modifier, 3e9 becomes
            // 2147483647 and 2.9 becomes 2.
            const double top = wide ? 9223372036854775807.0 : 2147483647.0;
            const std::int64_t largest = wide ? INT64_MAX : INT32_MAX;
            const std::int64_t smallest = wide ? INT64_MIN : INT32_MIN;
            slot.i = std::isnan(d) ? 0 : d >= top ? largest : d <= -top - 1.0 ? smallest : static_cast<std::int64_t>(d);
        } else {
            const auto bits = static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(value.p));
            slot.i = wide ? bits : static_cast<std::int32_t>(bits);
        }
        break;
    case FormatSlot::Kind::Double:
        slot.d = value.kind == FormatSlot::Kind::Int ? static_cast<double>(value.i) : 0.0;
        break;
    case FormatSlot::Kind::Pointer:
        // A number where a pointer belongs: treated as a null pointer.
        slot.p = nullptr;
        slot.target = FormatSlot::Target::Unknown;
        break;
    }
    return slot;
}

} // namespace

} // namespace AM_FormatDetail

using namespace AM_FormatDetail;

// Rebuilds the table from the start. With scan set, every slot is converted to a pointer, because
// a scan needs targets whatever the conversion letter is. A null format leaves the table empty.
void FormatArguments::collect(const char* format, const FormatSlot* values, int valueCount, bool scan)
{
    readIndex = 0;
    count = 0;
    if (!format)
        return;
    int next = 0;
    auto take = [&](FormatSlot::Kind kind, bool wide = false) {
        // Missing values are not reported here. The table just stays shorter, and the next...
        // getters throw AM_FormatError when a conversion asks for a slot that is not there.
        if (next >= valueCount || count >= kMaxSlots)
            return;
        slots[count++] = convertFor(values[next++], scan ? FormatSlot::Kind::Pointer : kind, wide);
    };
    const char* f = format;
    while (*f) {
        if (*f != '%') {
            ++f;
            continue;
        }
        const ConversionSpec spec = readConversion(f);
        if (spec.length.chars > 0) {
            if (spec.letter == 0) {
                ++f;  // no conversion: the modifier is ordinary text
            } else {
                // Only integer conversions use the wide flag; a modified 'c' keeps the 32-bit
                // conversion.
                take(spec.letter == 'f' ? FormatSlot::Kind::Double : FormatSlot::Kind::Int, spec.letter != 'c');
                f = spec.after;
            }
            continue;
        }
        switch (f[1]) {
        case 'd':
        case 'u':
        case 'x':
        case 'X':
        case 'c':
        case 'm':
        case 'M':
            take(FormatSlot::Kind::Int);
            f += 2;
            break;
        case 'f':
            take(FormatSlot::Kind::Double);
            f += 2;
            break;
        case 's':
        case 'S':
        case 'v':
            take(FormatSlot::Kind::Pointer);
            f += 2;
            break;
        case '.': {
            PrecisionSyntax syntax = parsePrecision(f + 2);
            // A malformed precision takes no slot. The scanner skips it without reading one
            // either, which keeps later arguments aligned.
            if (syntax.wellFormed)
                take(FormatSlot::Kind::Double);
            else
                reportFormatMismatch();
            f = syntax.end;
            break;
        }
        // "%%" consumes no argument; both characters are passed together so that the second is not
        // taken for a new conversion.
        case '%':
            f += 2;
            break;
        case '\0':
            ++f;
            break;
        default:
            ++f;
            break;
        }
    }
}

// Keeps the low 32 bits of the stored integer.
std::int32_t FormatArguments::nextInt()
{
    return static_cast<std::int32_t>(nextWideInt());
}

std::int64_t FormatArguments::nextWideInt()
{
    if (readIndex >= count)
        throw AM_FormatError("Error in getNextInt");
    return slots[readIndex++].i;
}

double FormatArguments::nextDouble()
{
    if (readIndex >= count)
        throw AM_FormatError("Error in getNextDouble");
    return slots[readIndex++].d;
}

// The reference points into this table, so it must not outlive it.
const FormatSlot& FormatArguments::nextPointer()
{
    if (readIndex >= count)
        throw AM_FormatError("Error in getNextPtr");
    return slots[readIndex++];
}

// The result is not zero-terminated, and a text longer than the buffer loses its last characters;
// the caller works with the returned length.
int formatFixedPoint(AM_TextBuffer dest, std::int32_t precision, double value)
{
    if (!dest.data)
        return 0;
    char text[kFixedPointMaxChars + 8];
    std::size_t length = fixedPointText(text, precision, value);
    if (length > dest.capacity)
        length = dest.capacity;
    std::memcpy(dest.data, text, length);
    return static_cast<int>(length);
}

namespace {

// Bounded output into the caller's buffer; keeps room for the zero.
struct BufferSink
{
    char* data;
    std::size_t limit;
    std::size_t length = 0;
    bool truncated = false;

    void put(char c)
    {
        if (length < limit)
            data[length++] = c;
        else
            truncated = true;
    }
    void literal(char c) { put(c); }
    void stringChar(char c) { put(c); }
    void text(const char* s, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i)
            put(s[i]);
    }
};

} // namespace

// Returns the length without the terminating zero. The table is taken by value, so reading it does
// not advance the caller's copy.
int renderFormatted(AM_TextBuffer dest, const char* format, FormatArguments table, bool* truncated)
{
    if (truncated)
        *truncated = false;
    if (!dest.data || !format)
        return 0;
    // Without room even for the zero nothing is written, and any non-empty format counts as
    // truncated.
    if (dest.capacity == 0) {
        if (truncated)
            *truncated = *format != '\0';
        return 0;
    }
    // One byte is held back for the zero written below, so sink.length is a valid index even when
    // the text was cut.
    BufferSink sink{dest.data, dest.capacity - 1};
    renderWithRules(sink, format, table, RenderRules::Engine);
    dest.data[sink.length] = '\0';
    if (truncated)
        *truncated = sink.truncated;
    return static_cast<int>(sink.length);
}

namespace {

// Line breaks are not blanks, so the scanner does not skip them before a conversion.
bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Whether the target is an integer of `bits` (0: no modifier, 32 bits).
bool acceptsInt(const FormatSlot& slot, int bits)
{
    // A refused slot is still used up by the caller, but no source text is read for it and it is
    // not counted.
    if (!slot.p || !slot.writable)
        return false;
    // A target of unknown type is accepted at any width; the format alone then decides how many
    // bytes are written.
    if (slot.target == FormatSlot::Target::Unknown)
        return true;
    switch (bits) {
    case 8:
        return slot.target == FormatSlot::Target::Char;
    case 16:
        return slot.target == FormatSlot::Target::Int16;
    case 64:
        return slot.target == FormatSlot::Target::Int64;
    default:
        return slot.target == FormatSlot::Target::Int32;
    }
}

// Stores the low `bits` (0: 32) of value at the target.
void storeInt(const FormatSlot& slot, std::uint64_t value, int bits)
{
    // memcpy puts no alignment demand on the target and suits signed and unsigned integers alike.
    // Values too large for the width lose their high bits: 70000 stored in 16 bits becomes 4464.
    void* target = const_cast<void*>(slot.p);
    switch (bits) {
    case 8: {
        const auto narrow = static_cast<std::uint8_t>(value);
        std::memcpy(target, &narrow, sizeof narrow);
        break;
    }
    case 16: {
        const auto narrow = static_cast<std::uint16_t>(value);
        std::memcpy(target, &narrow, sizeof narrow);
        break;
    }
    case 64:
        std::memcpy(target, &value, sizeof value);
        break;
    default: {
        const auto narrow = static_cast<std::uint32_t>(value);
        std::memcpy(target, &narrow, sizeof narrow);
        break;
    }
    }
}

// Reads an optional '-', digits and a fraction behind '.' or ','. There is no exponent or '+':
// "1e5" yields 1 and leaves "e5" unread. Since a comma counts as a decimal separator, "1,2" is the
// single number 1.2. Without digits the result is zero.
double scanReal(const char*& s, const char* end)
{
    static const double negativePowers[24] = {1e0,   1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,
                                              1e-8,  1e-9,  1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15,
                                              1e-16, 1e-17, 1e-18, 1e-19, 1e-20, 1e-21, 1e-22, 1e-23};
    bool negative = false;
    if (s < end && *s == '-') {
        negative = true;
        ++s;
    }
    double integerPart = 0.0;
    while (s < end && isDigit(*s))
        integerPart = integerPart * 10.0 + (*s++ - '0');
    // The fraction is gathered as a whole number and scaled once at the end: "1.25" is 1 + 25 *
    // 0.01.
    double fraction = 0.0;
    int fractionDigits = 0;
    if (s < end && (*s == '.' || *s == ',')) {
        ++s;
        while (s < end && isDigit(*s)) {
            // Digits past the 40th cannot change a double any more.
            if (fractionDigits < 40) {
                fraction = fraction * 10.0 + (*s - '0');
                ++fractionDigits;
            }
            // Digits beyond the limit are still consumed, so that the next conversion does not
            // start inside this number.
            ++s;
        }
    }
    double value = integerPart;
    if (fractionDigits > 0)
        value += fraction * (fractionDigits <= 23 ? negativePowers[fractionDigits]
                                                  : std::pow(10.0, -fractionDigits));
    return negative ? -value : value;
}

// The digits of an integer conversion; any is false when none stood there
// (a lone '-' of a signed one counts as a number).
struct ScannedInt {
    std::uint64_t value = 0;
    bool any = false;
};

// Accumulates modulo 2^64, so overlong numbers wrap. For an unsigned conversion a '-' is not
// consumed, and no digits are found.
ScannedInt scanDecimal(const char*& s, const char* end, bool signedValue)
{
    ScannedInt scanned;
    bool negative = false;
    if (signedValue && s < end && *s == '-') {
        negative = true;
        scanned.any = true;
        ++s;
    }
    while (s < end && isDigit(*s)) {
        scanned.value = scanned.value * 10u + static_cast<std::uint64_t>(*s++ - '0');
        scanned.any = true;
    }
    // Unsigned negation gives the two's complement pattern, so storeInt can cut it to any width:
    // "-5" stored in 32 bits reads back as -5.
    if (negative)
        scanned.value = 0u - scanned.value;
    return scanned;
}

// Takes bare digits only: for "0x1F" it reads the 0 and stops at the 'x'. Beyond 16 digits the
// earliest ones are shifted out.
ScannedInt scanHex(const char*& s, const char* end)
{
    ScannedInt scanned;
    while (s < end && hexValue(*s) >= 0) {
        scanned.value = (scanned.value << 4) | static_cast<std::uint64_t>(hexValue(*s++));
        scanned.any = true;
    }
    return scanned;
}

// %d, %u, %x and %X at the length modifier's width: true when the slot
// takes the integer (it counts even when no digit stood there).
bool scanIntInto(const FormatSlot& slot, const char*& s, const char* end, char conversion, int bits)
{
    if (!acceptsInt(slot, bits))
        return false;
    const ScannedInt scanned =
        conversion == 'x' || conversion == 'X' ? scanHex(s, end) : scanDecimal(s, end, conversion == 'd');
    // Without digits the target keeps its previous value.
    if (scanned.any)
        storeInt(slot, scanned.value, bits);
    return true;
}

// %f and %.Nf: a real stored at the slot's own precision (float when the
// slot does not say). False, reading nothing, for a slot that takes no real.
bool scanRealInto(const FormatSlot& slot, const char*& s, const char* end)
{
    // Unlike the integer conversions, an accepted slot is written even when no digit is found; it
    // then receives zero.
    if (!slot.p || !slot.writable)
        return false;
    if (slot.target == FormatSlot::Target::Double) {
        const double value = scanReal(s, end);
        std::memcpy(const_cast<void*>(slot.p), &value, sizeof value);
    } else if (slot.target == FormatSlot::Target::LongDouble) {
        const long double value = scanReal(s, end);
        std::memcpy(const_cast<void*>(slot.p), &value, sizeof value);
    } else if (slot.target == FormatSlot::Target::Float || slot.target == FormatSlot::Target::Unknown) {
        const float value = toFloatSaturating(scanReal(s, end));
        std::memcpy(const_cast<void*>(slot.p), &value, sizeof value);
    } else {
        return false;
    }
    return true;
}

// %s: the text up to stop, cut to the slot's room. True when it counts
// (the slot has a known size).
bool scanTextInto(const FormatSlot& slot, const char*& s, const char* end, char stop)
{
    if (!slot.p || !slot.writable || slot.target != FormatSlot::Target::Char)
        return false;
    char* out = static_cast<char*>(const_cast<void*>(slot.p));
    // Without a known size only the terminating zero may be written.
    const std::size_t room = slot.capacity > 0 ? slot.capacity - 1 : 0;
    // Characters beyond the room are read but dropped, so a cut text still leaves the source at
    // the stop character and the following conversions stay in step.
    std::size_t written = 0;
    while (s < end && *s != stop) {
        if (written < room)
            out[written++] = *s;
        ++s;
    }
    out[written] = '\0';
    return slot.capacity > 0;
}

// %c: the character at the source position.
bool scanCharInto(const FormatSlot& slot, char c)
{
    if (!slot.p || !slot.writable ||
        (slot.target != FormatSlot::Target::Char && slot.target != FormatSlot::Target::Unknown))
        return false;
    *static_cast<char*>(const_cast<void*>(slot.p)) = c;
    return true;
}

void skipBlanks(const char*& s, const char* end)
{
    while (s < end && isBlank(*s))
        ++s;
}

// Leaves s on the stop character itself, or at end when there is none.
void skipTo(const char*& s, const char* end, char stop)
{
    while (s < end && *s != stop)
        ++s;
}

// The precision of a %.N conversion at f: sets after past it; false (and
// the mismatch reported) when it is malformed, after then past what was read.
bool readPrecision(const char* f, const char*& after)
{
    // f stands on the '%', so the precision starts two characters later.
    const PrecisionSyntax syntax = parsePrecision(f + 2);
    after = syntax.end;
    if (!syntax.wellFormed)
        reportFormatMismatch();
    return syntax.wellFormed;
}

} // namespace

// Walks format and source together and returns how many conversions counted. Since the table is a
// copy, the same arguments can be used for another scan. An exhausted table throws AM_FormatError
// from nextPointer, with the targets already written left as they are.
int scanWithArguments(std::string_view source, const char* format, FormatArguments table)
{
    if (!format || !source.data())
        return 0;
    const char* s = source.data();
    const char* const end = s + source.size();
    const char* f = format;
    while (isBlank(*f))
        ++f;
    skipBlanks(s, end);

    int counted = 0;
    while (*f && s < end) {
        // Ordinary format characters are not compared with the source; each just steps over one
        // character. "%d:%d" therefore reads 12 and 30 from "12:30" and from "12/30" alike.
        if (*f != '%') {
            ++f;
            ++s;
            continue;
        }
        // This may use up the source; the conversion then still runs on empty input.
        skipBlanks(s, end);
        const ConversionSpec spec = readConversion(f);
        if (spec.length.chars > 0 && spec.letter == 0) {
            // A modifier the letter does not take: no conversion.
            ++f;
            continue;
        }
        const char conversion = spec.letter;
        const int bits = spec.length.bits;
        const char* after = spec.after;
        switch (conversion) {
        case '\0':
            return counted;
        case 'd':
        case 'u':
        case 'x':
        case 'X':
            if (scanIntInto(table.nextPointer(), s, end, conversion, bits))
                ++counted;
            break;
        case '.':
        case 'f':
            if (conversion == '.' && !readPrecision(f, after)) {
                f = after;
                continue;
            }
            if (scanRealInto(table.nextPointer(), s, end))
                ++counted;
            break;
        case 's':
            // The format character right after "%s" ends the text: "%s;" reads up to the
            // semicolon, which the next pass steps over. At the end of the format it is the
            // terminating zero.
            if (scanTextInto(table.nextPointer(), s, end, f[2]))
                ++counted;
            break;
        case 'c':
            // Past the view's end a view reads as the C string would: its NUL.
            if (scanCharInto(table.nextPointer(), s < end ? *s : '\0'))
                ++counted;
            break;
        case 'S':
            // A string object is not written: its text is passed over.
            if (table.nextPointer().p)
                skipTo(s, end, f[2]);
            break;
        case 'm':
        case 'M':
        case 'v':
            // Nothing is read for these letters, but their slot has to be passed over to keep the
            // later ones aligned.
            table.nextPointer();
            break;
        case '%':
            ++s;
            break;
        default:
            // Not a conversion: the '%' is dropped, the letter is ordinary.
            ++f;
            continue;
        }
        f = after;
    }
    return counted;
}

int scanWithArguments(const char* source, const char* format, FormatArguments table)
{
    // The null check must come first, because a string_view cannot be built from a null pointer.
    if (!source || !format)
        return 0;
    return scanWithArguments(std::string_view(source), format, table);
}
