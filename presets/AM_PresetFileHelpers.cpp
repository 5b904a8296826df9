// Preset file-name helpers, unique names and the module preset-list registry.

#include "presets/AM_PresetFileHelpers.h"

#include <boost/filesystem/operations.hpp>

#include <map>
#include <mutex>

namespace fs = boost::filesystem;

namespace {

constexpr std::int32_t kLastNumber = 9999;
constexpr std::int32_t kAttempts = 9999;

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

std::string_view fileNameOf(std::string_view path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Free: nothing at all exists there, a dangling link included. `failed` is
// set when the file system could not be asked.
bool pathIsFree(const fs::path& path, bool& failed)
{
    boost::system::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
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
    if (start == name.size() || start == 0)
        return std::nullopt;
    std::int64_t value = 0;
    for (std::size_t i = start; i < name.size(); ++i) {
        value = value * 10 + (name[i] - '0');
        if (value > std::int64_t{1} << 40)
            return std::nullopt; // too long to count up from: treated as part of the name
    }
    return TrailingNumber{start, value, name.size() - start};
}

} // namespace

std::uint32_t isSupportedPresetFile(std::string_view pathOrName) noexcept
{
    const std::string_view name = fileNameOf(pathOrName);
    const std::size_t dot = name.find_last_of('.');
    std::string_view extension = dot == std::string_view::npos ? pathOrName : name.substr(dot);
    if (!extension.empty() && extension.front() == '.')
        extension.remove_prefix(1);
    if (extension == "z2o")
        return 1;
    if (extension == "aupreset")
        return 3;
    if (extension == "fxp")
        return 4;
    if (extension == "vstpreset")
        return 5;
    if (extension == "tfx")
        return 7;
    return 0;
}

bool hasNoDotUnderscorePrefix(const fs::path& path)
{
    return fileNameOf(path.string()).substr(0, 2) != "._";
}

bool isVisibleZ2oFile(const fs::path& path)
{
    const std::string_view name = fileNameOf(path.string());
    return name.size() > 4 && name.substr(name.size() - 4) == ".z2o" && hasNoDotUnderscorePrefix(path);
}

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
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::string_view cutAtCodePoint(std::string_view text, std::size_t maxBytes) noexcept
{
    if (text.size() <= maxBytes)
        return text;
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
            const std::int64_t room = nameLengthLimit - 1 - static_cast<std::int64_t>(suffix.size());
            if (room <= 0)
                return {};
            stem = cutAtCodePoint(base, static_cast<std::size_t>(room));
        }
        const std::string name = std::string(stem) + suffix + std::string(extension);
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

fs::path makeUniqueName(const fs::path& folder, std::string_view name)
{
    if (!isSafePathComponent(name))
        return {};
    std::string_view prefix = name;
    std::int64_t first = 2;
    std::size_t width = 0;
    std::string separator = " ";
    if (const auto number = splitTrailingNumber(name)) {
        prefix = name.substr(0, number->start);
        first = number->value + 1;
        width = number->digits;
        separator.clear();
    }
    bool failed = false;
    for (std::int64_t count = first; count < first + kAttempts; ++count) {
        std::string digits = std::to_string(count);
        if (digits.size() < width)
            digits.insert(0, width - digits.size(), '0');
        const fs::path candidate = folder / (std::string(prefix) + separator + digits);
        if (pathIsFree(candidate, failed))
            return candidate;
        if (failed)
            return {};
    }
    return {};
}

namespace AM_STD {

std::optional<fs::path> uniquePath(const fs::path& directory, std::string_view wantedName,
                                   const NameFormatter& formatter, std::int32_t firstNumber)
{
    if (!isSafePathComponent(wantedName))
        return std::nullopt;
    bool failed = false;
    const fs::path wanted = directory / std::string(wantedName);
    if (pathIsFree(wanted, failed))
        return wanted;
    if (failed || !formatter)
        return std::nullopt;
    for (std::int32_t number = firstNumber; number <= kLastNumber; ++number) {
        const std::string name = formatter(number);
        if (!isSafePathComponent(name))
            return std::nullopt;
        const fs::path candidate = directory / name;
        if (pathIsFree(candidate, failed))
            return candidate;
        if (failed)
            return std::nullopt;
    }
    return std::nullopt;
}

} // namespace AM_STD

std::string presetFolderNameForModule(std::string_view longName)
{
    std::size_t end = longName.size();
    while (end > 0 && isDigit(longName[end - 1]))
        --end;
    while (end > 0 && longName[end - 1] == ' ')
        --end;
    return std::string(end == 0 ? longName : longName.substr(0, end));
}

std::string presetFolderShortNameForModule(std::string_view shortName)
{
    std::string result(shortName);
    if (result.size() > 1 && static_cast<unsigned char>(result.back()) < 0x41)
        result.pop_back();
    else
        return result;
    if (result.size() > 1 && static_cast<unsigned char>(result.back()) <= 0x40)
        result.pop_back();
    return result;
}

namespace {

struct ModuleRegistry {
    std::mutex mutex;
    std::map<std::string, ModulePresetListEntry, std::less<>> entries;
};

ModuleRegistry& moduleRegistry()
{
    static ModuleRegistry registry;
    return registry;
}

} // namespace

void registerModulePresetListEntry(std::string_view longName, std::string_view shortName, std::int32_t listKind)
{
    ModuleRegistry& registry = moduleRegistry();
    const std::lock_guard<std::mutex> lock(registry.mutex);
    registry.entries.try_emplace(presetFolderNameForModule(longName),
                                 ModulePresetListEntry{presetFolderShortNameForModule(shortName),
                                                       std::string(longName), listKind});
}

std::optional<ModulePresetListEntry> findModulePresetListEntry(std::string_view folderName)
{
    ModuleRegistry& registry = moduleRegistry();
    const std::lock_guard<std::mutex> lock(registry.mutex);
    const auto found = registry.entries.find(folderName);
    if (found == registry.entries.end())
        return std::nullopt;
    return found->second;
}

namespace AM_PresetFileHelpersTesting {

void clearModulePresetListEntries()
{
    ModuleRegistry& registry = moduleRegistry();
    const std::lock_guard<std::mutex> lock(registry.mutex);
    registry.entries.clear();
}

} // namespace AM_PresetFileHelpersTesting
