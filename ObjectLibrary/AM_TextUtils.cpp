/*
 * Text helpers for reading lines, escaping, Unicode and code page conversion, list handling and
 * file extensions. Apart from TextLineReader, which carries its position and line number from one
 * call to the next, the functions keep no state between calls. The string functions build new
 * results and leave their input alone, while stripFileExtension() shortens the caller's buffer in
 * place. Several of them treat a zero byte as the end of the text even where a length is known.
 */
#include "ObjectLibrary/AM_TextUtils.h"

#include <utf8.h>
#include <utf8proc.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>

// Returns the stored length plus one, so an empty line gives 1 and only the end of the text gives
// 0. The buffer needs maxLen + 1 bytes, since the terminator is written after up to maxLen
// characters.
int32_t TextLineReader::readLine(char* out, int32_t maxLen) noexcept
{
    if (maxLen < 0)
        maxLen = 0;
    if (skipBlanksAndComments) {
        while (text[position] == ' ' || text[position] == '\t')
            ++position;
    }
    // Tested after the blanks are skipped, so trailing blanks alone do not produce a line. The
    // output buffer is left untouched in this case.
    if (text[position] == '\0')
        return 0;

    int32_t stored = 0;
    for (;;) {
        const char c = text[position];
        if (c == '\0' || c == '\n' || c == '\r')
            break;
        if (skipBlanksAndComments && c == '/' && text[position + 1] == '/') {
            while (text[position] != '\0' && text[position] != '\n' && text[position] != '\r')
                ++position;
            break;
        }
        // A block comment ends the current line even when text follows it: "a", a comment and "b"
        // on one line come back as two lines. Line breaks inside the comment are counted here
        // because the count below adds just one per call.
        if (skipBlanksAndComments && c == '/' && text[position + 1] == '*') {
            position += 2;
            while (text[position] != '\0' && !(text[position] == '*' && text[position + 1] == '/')) {
                if (text[position] == '\n')
                    ++lineNumber;
                ++position;
            }
            // At an unclosed comment the position stays on the zero byte; moving on by two would
            // leave the text.
            if (text[position] != '\0')
                position += 2;
            break;
        }
        // Characters beyond maxLen are dropped but still consumed, so the next call starts at the
        // next line and not in the rest of this one.
        if (stored < maxLen)
            out[stored++] = c;
        ++position;
    }

    ++lineNumber;
    // Only one break character is consumed, so CR LF yields an empty line next.
    if (text[position] == '\r' || text[position] == '\n')
        ++position;
    out[stored] = '\0';
    return stored + 1;
}

// Works by length, so zero bytes are copied through. Line feed and carriage return get different
// escapes here, but unescapeText() turns either one into a carriage return.
std::string escapeText(const char* text, std::size_t length)
{
    std::string result;
    result.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        const char c = text[i];
        switch (c) {
        case '\t': result += "\\t"; break;
        case '\n': result += "\\n"; break;
        case '\r': result += "\\r"; break;
        case '"': result += "\\\""; break;
        case '\'': result += "\\'"; break;
        case '\\': result += "\\\\"; break;
        default: result += c; break;
        }
    }
    return result;
}

std::string unescapeText(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    // The line-break escape ('n' or 'r') directly before, or 0: an escaped pair
    // of opposite kinds collapses to the carriage return of its first half.
    char lastBreak = 0;
    for (std::size_t i = 0; i < text.size() && text[i] != '\0'; ++i) {
        const char c = text[i];
        if (c != '\\') {
            result += c;
            lastBreak = 0;
            continue;
        }
        // A backslash with nothing after it is kept as it is, as there is no character to combine
        // it with.
        if (i + 1 >= text.size() || text[i + 1] == '\0') {
            result += '\\';
            break;
        }
        const char escaped = text[++i];
        if (escaped == 'n' || escaped == 'r') {
            // \r\n gives one carriage return, because the second half differs from the first,
            // while \n\n repeats the same kind and gives two.
            if (lastBreak == 0 || lastBreak == escaped)
                result += '\r';
            lastBreak = escaped;
            continue;
        }
        lastBreak = 0;
        switch (escaped) {
        case '"': result += '"'; break;
        case '\'': result += '\''; break;
        case 't': result += '\t'; break;
        default: result += '\\'; break; // stored files rely on the escaped character being dropped
        }
    }
    return result;
}

// Decomposes the text and then copies whole grapheme clusters, so a base letter is never parted
// from its combining marks by the size limit. The result stays below maxBytes, which leaves room
// for a terminator: e with a combining acute takes 3 bytes and needs a maxBytes of at least 4.
// Copying stops at the first cluster that does not fit.
std::string normalizeUtf8Decomposed(const char* text, std::size_t maxBytes)
{
    utf8proc_uint8_t* mapped = nullptr;
    // The length argument of 0 is ignored because UTF8PROC_NULLTERM makes the zero byte the end of
    // the input.
    const utf8proc_ssize_t mappedLength =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text), 0, &mapped,
                     static_cast<utf8proc_option_t>(UTF8PROC_NULLTERM | UTF8PROC_STABLE | UTF8PROC_DECOMPOSE));
    if (mappedLength < 0)
        return {};
    // utf8proc allocates the mapped text with malloc, so it must be released with free; the owner
    // does this on the early return too.
    const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owner(mapped, &std::free);

    const char* const begin = reinterpret_cast<const char*>(mapped);
    const char* const end = begin + mappedLength;
    std::string result;
    const char* clusterStart = begin;
    const char* it = begin;
    utf8proc_int32_t breakState = 0;
    uint32_t previous = 0;
    bool havePrevious = false;
    while (it != end) {
        const char* const codePointStart = it;
        const uint32_t codePoint = utf8::next(it, end);
        // A break can only lie between two code points, hence the check for a previous one.
        // breakState must persist through the loop, as some clusters, such as flag pairs and
        // joined emoji, depend on more than the two neighbours.
        if (havePrevious && utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(previous),
                                                             static_cast<utf8proc_int32_t>(codePoint), &breakState)) {
            const std::size_t clusterLength = static_cast<std::size_t>(codePointStart - clusterStart);
            if (result.size() + clusterLength >= maxBytes)
                return result;
            result.append(clusterStart, clusterLength);
            clusterStart = codePointStart;
        }
        previous = codePoint;
        havePrevious = true;
    }
    // No break is reported after the final code point, so the last cluster is still pending when
    // the loop ends.
    const std::size_t lastLength = static_cast<std::size_t>(end - clusterStart);
    if (lastLength > 0 && result.size() + lastLength < maxBytes)
        result.append(clusterStart, lastLength);
    return result;
}

namespace {

// Unicode code points of the bytes 0x80 to 0xFF.
constexpr std::array<uint16_t, 128> macRomanTable{
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

// Windows-1252; the undefined 0x81, 0x8F, 0x90 and 0x9D give a blank, 0x8D nothing.
constexpr std::array<uint16_t, 128> windows1252Table{
    0x20AC, 0x0020, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x0000, 0x017D, 0x0020,
    0x0020, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x0020, 0x017E, 0x0178,
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
};

} // namespace

// Type 1 selects the Mac Roman table and type 2 Windows-1252; for other types the bytes are
// returned unchanged, zero bytes included. Byte 0x80 becomes U+00C4 (two bytes in UTF-8) with type
// 1 and U+20AC (three bytes) with type 2, so the result can outgrow the reserved length.
std::string convertCodePageToUtf8(std::size_t length, const unsigned char* bytes, int32_t type)
{
    if (type != 1 && type != 2)
        return std::string(reinterpret_cast<const char*>(bytes), length);
    const std::array<uint16_t, 128>& table = type == 1 ? macRomanTable : windows1252Table;
    std::string result;
    result.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char byte = bytes[i];
        if (byte < 0x80) {
            // Zero bytes are left out, not taken as the end, so text behind them is still
            // converted.
            if (byte != 0)
                result += static_cast<char>(byte);
            continue;
        }
        const uint16_t codePoint = table[byte - 0x80];
        if (codePoint != 0)
            utf8::append(static_cast<uint32_t>(codePoint), std::back_inserter(result));
    }
    return result;
}

std::vector<std::string> splitString(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    std::string piece;
    bool escaped = false;
    for (const char c : text) {
        if (c == '\\') {
            // Toggling makes a doubled backslash cancel itself, so a separator after two
            // backslashes still splits. The backslashes stay in the piece: a\,b,,c split at commas
            // gives a\,b and c.
            escaped = !escaped;
            piece += c;
            continue;
        }
        if (c == separator && !escaped) {
            // Empty pieces are dropped, so positions in the result do not tell how many separators
            // came before.
            if (!piece.empty())
                pieces.push_back(std::move(piece));
            // A moved-from string has an unspecified value, so it is cleared before the next piece
            // is collected.
            piece.clear();
        } else {
            piece += c;
        }
        escaped = false;
    }
    if (!piece.empty())
        pieces.push_back(std::move(piece));
    return pieces;
}

std::vector<std::string> copyStringList(const std::vector<std::string>& list, bool dropEmpty)
{
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::vector<std::string> result;
    result.reserve(list.size());
    for (const std::string& entry : list) {
        // C-string view: a zero byte ends the entry.
        std::string_view text(entry.c_str());
        while (!text.empty() && isSpace(text.front()))
            text.remove_prefix(1);
        while (!text.empty() && isSpace(text.back()))
            text.remove_suffix(1);
        // Tested after trimming, so an entry of blanks counts as empty. Without dropEmpty it stays
        // as an empty string and the result keeps the indices of the list.
        if (text.empty() && dropEmpty)
            continue;
        result.emplace_back(text);
    }
    return result;
}

// Removes at most one extension, the first in the comma-separated list that matches. Entries are
// written without the dot and compared with case and blanks significant: "a.wav" with the list
// "aif,wav" becomes "a".
void stripFileExtension(char* path, const char* extensions) noexcept
{
    const std::size_t pathLength = std::strlen(path);
    std::string_view list(extensions);
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        const std::string_view entry = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
        // The path must be longer than the entry to have room for the dot; otherwise the unsigned
        // subtraction below would wrap around.
        if (entry.empty() || pathLength <= entry.size())
            continue;
        // For "a.wav" and the entry "wav" this is 5 - 3 - 1 = 1, the index of the dot. A path of
        // just ".wav" gives 0 and ends up empty.
        const std::size_t dot = pathLength - entry.size() - 1;
        if (path[dot] == '.' && std::string_view(path + dot + 1, entry.size()) == entry) {
            path[dot] = '\0';
            return;
        }
    }
}
