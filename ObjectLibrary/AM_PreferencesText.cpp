#include "ObjectLibrary/AM_PreferencesText.h"

#include <cstring>

namespace {

// The characters written as %XX, and so the only codes the reader decodes.
constexpr char kEncodable[] = {'\t', '\n', '\r', '%', '\'', '/', ':', '=', '\\'};

int hexDigit(char c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isEncodable(int code) noexcept
{
    for (char c : kEncodable)
        if (static_cast<unsigned char>(c) == code)
            return true;
    return false;
}

// The character a "%XX" at `at` stands for, or -1 when it is no code of ours.
int decodableAt(std::string_view text, std::size_t at) noexcept
{
    if (at + 2 >= text.size() || text[at] != '%')
        return -1;
    const int high = hexDigit(text[at + 1]);
    const int low = hexDigit(text[at + 2]);
    if (high < 0 || low < 0)
        return -1;
    const int code = high * 16 + low;
    return isEncodable(code) ? code : -1;
}

void appendEncoded(std::string& out, char c)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const auto byte = static_cast<unsigned char>(c);
    out.push_back('%');
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 0x0f]);
}

} // namespace

std::size_t utf8CutLength(std::string_view text, std::size_t maxBytes) noexcept
{
    if (text.size() <= maxBytes)
        return text.size();
    // Back off over continuation bytes (10xxxxxx) to the start of the
    // sequence that the cut would split; a valid sequence has at most three
    // of them, so malformed text is never cut by more than that.
    std::size_t cut = maxBytes;
    for (int steps = 0; cut > 0 && steps < 3; ++steps) {
        if ((static_cast<unsigned char>(text[cut]) & 0xc0) != 0x80)
            break;
        --cut;
    }
    if ((static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80)
        return maxBytes;
    return cut;
}

bool copyUtf8Cut(char* dest, std::size_t capacity, std::string_view text) noexcept
{
    if (!dest || capacity == 0)
        return !text.empty();
    const std::size_t length = utf8CutLength(text, capacity - 1);
    std::memcpy(dest, text.data(), length);
    std::memset(dest + length, 0, capacity - length);
    return length < text.size();
}

std::string encodeRecordText(std::string_view text, AM_RecordTextPart part)
{
    const bool splitPart = part != AM_RecordTextPart::Plain;
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        bool encode = false;
        switch (c) {
        case '\'':
        case '=':
        case '\t':
        case '\n':
        case '\r':
            encode = true;
            break;
        case '/':
            encode = next == '/' || next == '*';
            break;
        case '%':
            encode = decodableAt(text, i) >= 0;
            break;
        case ':':
            // A colon after a backslash is no separator and stays as it is.
            encode = splitPart && !(i > 0 && text[i - 1] == '\\');
            break;
        case '\\':
            // A trailing backslash would hide the separator that follows.
            encode = (part == AM_RecordTextPart::Group || part == AM_RecordTextPart::Name) &&
                     i + 1 == text.size();
            break;
        default:
            break;
        }
        if (encode)
            appendEncoded(out, c);
        else
            out.push_back(c);
    }
    return out;
}

std::string decodeRecordText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int code = decodableAt(text, i);
        if (code >= 0) {
            out.push_back(static_cast<char>(code));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}
