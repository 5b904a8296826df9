// Safe file names and free variants of taken names.

#include "platform/AM_FileNames.h"

#include <boost/filesystem/operations.hpp>

#include <cerrno>
#include <optional>

namespace fs = boost::filesystem;

namespace {

constexpr std::int32_t kAttempts = 9999;

// The one list behind isValidFileName and makeSafeFileName. The blank that replaces these
// characters is not in it, so a cleaned name passes the validity test.
bool isUnsafeCharacter(char c)
{
    switch (c) {
    case '"': case '%': case '*': case '/': case ':': case '<':
    case '=': case '>': case '?': case '\\': case '|':
        return true;
    default:
        return false;
    }
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Free: nothing at all exists there, a dangling link included. `failed` is
// set when the file system could not be asked.
bool pathIsFree(const fs::path& path, bool& failed)
{
    boost::system::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    // Tested before the error, because Boost reports a missing file through the error code as
    // well.
    if (status.type() == fs::file_not_found)
        return true;
    if (error)
        failed = true;
    return false;
}

// A trailing decimal number of `name`: its start index, value and digit count.
struct TrailingNumber {
    std::size_t start;
    std::int64_t value;
    std::size_t digits;
};

std::optional<TrailingNumber> splitTrailingNumber(std::string_view name)
{
    std::size_t start = name.size();
    while (start > 0 && isDigit(name[start - 1]))
        --start;
    // A name of digits alone, such as "2024", counts as having no number, so the part before a
    // split-off number is never empty.
    if (start == name.size() || start == 0)
        return std::nullopt;
    std::int64_t value = 0;
    for (std::size_t i = start; i < name.size(); ++i) {
        value = value * 10 + (name[i] - '0');
        // Testing after each digit keeps the value far from 64-bit overflow, however long the run
        // of digits is.
        if (value > std::int64_t{1} << 40)
            return std::nullopt; // too long to count up from: treated as part of the name
    }
    return TrailingNumber{start, value, name.size() - start};
}

} // namespace

bool isValidFileName(const char* text, std::size_t length) noexcept
{
    for (std::size_t i = 0; i < length; ++i) {
        if (isUnsafeCharacter(text[i]))
            return false;
    }
    return true;
}

std::string makeSafeFileName(const char* text, std::size_t length)
{
    // The byte length stays the same, and UTF-8 sequences stay whole since the replaced characters
    // are all ASCII. An empty text or ".." comes back unchanged, so isSafePathComponent still has
    // to be asked before a path is built.
    std::string result(text, length);
    for (char& c : result) {
        if (isUnsafeCharacter(c))
            c = ' ';
    }
    return result;
}

bool isSafePathComponent(std::string_view name) noexcept
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // The explicit length 3 keeps the zero byte in the search set; without it the literal would
    // end before that byte.
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::string_view cutAtCodePoint(std::string_view text, std::size_t maxBytes) noexcept
{
    if (text.size() <= maxBytes)
        return text;
    // Here the text is longer than maxBytes, so text[end] is a valid byte. For "aé" (3 bytes) and
    // a maximum of 2, text[2] continues the é, so the cut moves back to 1 and gives "a".
    std::size_t end = maxBytes;
    // Continuation bytes (10xxxxxx) belong to the code point before them.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

std::string makeUniqueName(const fs::path& directory, std::string_view baseName, std::int64_t nameLengthLimit,
                           std::string_view extension)
{
    std::string_view base = baseName;
    std::int64_t first = 2;
    // "Pad 7" and "Pad7" both become base "Pad" with a first count of 8, so the first candidate is
    // "Pad 8".
    if (const auto number = splitTrailingNumber(baseName)) {
        base = baseName.substr(0, number->start);
        if (base.back() == ' ')
            base.remove_suffix(1);
        first = number->value + 1;
    }
    if (!isSafePathComponent(baseName))
        return {};
    bool failed = false;
    for (std::int64_t count = first; count < first + kAttempts; ++count) {
        const std::string suffix = " " + std::to_string(count);
        std::string_view stem = base;
        if (nameLengthLimit > 0) {
            // With a limit of 10 and the suffix " 12", room is 6, so stem and suffix take at most
            // 9 bytes. It is computed anew for each count because the suffix grows, as from " 9"
            // to " 10". The extension is not counted.
            const std::int64_t room = nameLengthLimit - 1 - static_cast<std::int64_t>(suffix.size());
            if (room <= 0)
                return {};
            stem = cutAtCodePoint(base, static_cast<std::size_t>(room));
        }
        const std::string name = std::string(stem) + suffix + std::string(extension);
        // The extension enters the name only here, so this also refuses one that holds a
        // separator.
        if (!isSafePathComponent(name))
            return {};
        const fs::path candidate = directory / name;
        if (pathIsFree(candidate, failed))
            return candidate.string();
        if (failed)
            return {};
    }
    return {};
}

fs::path makeUniqueName(const fs::path& folder, std::string_view name, const UniqueNameClaim& claim)
{
    if (!isSafePathComponent(name) || !claim)
        return {};
    std::string_view prefix = name;
    std::int64_t first = 2;
    std::size_t width = 0;
    std::string separator = " ";
    // The prefix keeps its own blank, if any, so no separator is added: "Set 09" splits into "Set
    // " and 10, and "Take7" leads to "Take8".
    if (const auto number = splitTrailingNumber(name)) {
        prefix = name.substr(0, number->start);
        first = number->value + 1;
        width = number->digits;
        separator.clear();
    }
    for (std::int64_t count = first; count < first + kAttempts; ++count) {
        std::string digits = std::to_string(count);
        // The width is a minimum: after "Set 99" comes "Set 100". Adding digits to part of a safe
        // name brings in no separator, so candidates are not checked again.
        if (digits.size() < width)
            digits.insert(0, width - digits.size(), '0');
        const std::string candidate = std::string(prefix) + separator + digits;
        const int claimed = claim(candidate);
        if (claimed == 0)
            return folder / candidate;
        if (claimed != EEXIST)
            return {};
    }
    return {};
}

fs::path makeUniqueName(const fs::path& folder, std::string_view name)
{
    return makeUniqueName(folder, name, [&folder](const std::string& candidate) {
        bool failed = false;
        if (pathIsFree(folder / candidate, failed))
            return 0;
        // EIO ends the search at once, while EEXIST moves it on to the next number.
        return failed ? EIO : EEXIST;
    });
}
