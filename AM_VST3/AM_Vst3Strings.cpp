/*
 * Converts text between UTF-8 and the UTF-16 of the host interface, and moves whole blocks of data
 * through host streams. Malformed text does not stop a conversion: U+FFFD takes its place. The
 * copies into fixed buffers reserve room for the terminating zero and cut long text between
 * characters. The stream functions loop, since one call may move only part of the data, and report
 * failure as false.
 */
#include "AM_VST3/AM_Vst3Strings.h"

#include <new>

namespace AM_Vst3 {

namespace {

// Decodes one code point at `text[pos]`, advancing pos; U+FFFD for a bad sequence.
char32_t decodeUtf8(const unsigned char* text, size_t& pos)
{
    // Advances at least one byte even for a bad lead, so the caller's loop cannot stall.
    const unsigned char lead = text[pos++];
    if (lead < 0x80)
        return lead;
    int extra = 0;
    char32_t cp = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        cp = lead & 0x07;
    } else {
        return 0xFFFD;
    }
    for (int i = 0; i < extra; ++i) {
        if ((text[pos] & 0xC0) != 0x80)
            return 0xFFFD; // stops before the bad byte (also the terminating zero)
        // Each byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (text[pos++] & 0x3F);
    }
    // Indexed by extra, this refuses forms longer than needed: C0 80 decodes to 0, below the 0x80
    // a two-byte form must reach.
    static constexpr char32_t minimum[4] = {0, 0x80, 0x800, 0x10000};
    if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0xFFFD;
    return cp;
}

void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        // 0xE9 becomes C3 A9: the top bits go into the lead and the low six into the next byte.
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

} // namespace

void copyUtf8ToUtf16(char16* dst, size_t capacity, const char* utf8) noexcept
{
    if (!dst || capacity == 0)
        return;
    size_t out = 0;
    if (utf8) {
        const auto* text = reinterpret_cast<const unsigned char*>(utf8);
        size_t pos = 0;
        while (text[pos]) {
            const char32_t cp = decodeUtf8(text, pos);
            const size_t units = cp >= 0x10000 ? 2 : 1;
            // Keeps one unit for the zero. With capacity 4 and 2 units written, a surrogate pair
            // is dropped whole, not split.
            if (out + units >= capacity)
                break;
            if (units == 2) {
                // U+1F600 leaves 0xF600 after the subtraction, which gives D83D and DE00.
                dst[out++] = char16(0xD800 + ((cp - 0x10000) >> 10));
                dst[out++] = char16(0xDC00 + ((cp - 0x10000) & 0x3FF));
            } else {
                dst[out++] = char16(cp);
            }
        }
    }
    dst[out] = 0;
}

std::string utf16ToUtf8(const char16* text, size_t maxUnits)
{
    std::string out;
    if (!text)
        return out;
    for (size_t i = 0; i < maxUnits && text[i]; ++i) {
        char32_t cp = text[i];
        // The limit is tested before the next unit is read, as an array filled to maxUnits need
        // not end in zero.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < maxUnits && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        appendUtf8(out, cp);
    }
    return out;
}

void copyUtf8(char* dst, size_t capacity, const char* utf8) noexcept
{
    if (!dst || capacity == 0)
        return;
    size_t length = 0;
    if (utf8) {
        while (utf8[length] && length + 1 < capacity)
            ++length;
        // Cut before a continuation byte that lost its lead.
        if (utf8[length]) {
            // "aé" with capacity 3 first stops at length 2, inside the two-byte é; stepping back
            // to 1 leaves "a".
            while (length > 0 && (static_cast<unsigned char>(utf8[length]) & 0xC0) == 0x80)
                --length;
        }
        for (size_t i = 0; i < length; ++i)
            dst[i] = utf8[i];
    }
    dst[length] = 0;
}

bool writeAll(IBStream* stream, const void* data, size_t size) noexcept
{
    if (!stream || (!data && size > 0))
        return false;
    // The stream's write takes a non-const pointer, hence the cast.
    auto* bytes = static_cast<unsigned char*>(const_cast<void*>(data));
    size_t done = 0;
    while (done < size) {
        const size_t remaining = size - done;
        const int32 chunk = remaining > 0x40000000 ? 0x40000000 : int32(remaining);
        int32 written = 0;
        // A write of 0 bytes would loop for ever, and a count above chunk would carry done past
        // size.
        if (stream->write(bytes + done, chunk, &written) != kResultOk || written <= 0 || written > chunk)
            return false;
        done += size_t(written);
    }
    return true;
}

// Use out only after true: some failures leave part of the data in it.
bool readAll(IBStream* stream, std::string& out, size_t maxBytes) noexcept
{
    out.clear();
    if (!stream)
        return false;
    // Appending can throw, and an exception leaving a noexcept function would end the process.
    try {
        char chunk[4096];
        for (;;) {
            int32 got = 0;
            const tresult result = stream->read(chunk, int32(sizeof(chunk)), &got);
            if (got < 0 || got > int32(sizeof(chunk)))
                return false;
            // Appended before result is examined, since the last bytes may arrive together with
            // kResultFalse.
            out.append(chunk, size_t(got));
            if (out.size() > maxBytes)
                return false;
            // Hosts end a stream with a short read, with 0 bytes, or with kResultFalse.
            if (result != kResultOk || got == 0)
                return result == kResultOk || result == kResultFalse;
        }
    } catch (const std::bad_alloc&) {
        out.clear();
        return false;
    }
}

} // namespace AM_Vst3
