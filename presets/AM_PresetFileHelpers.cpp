// Preset file-name helpers, unique names and the module preset-list registry.

#include "presets/AM_PresetFileHelpers.h"

#include <boost/filesystem/operations.hpp>

#include <map>
#include <mutex>

namespace fs = boost::filesystem;

namespace {

// Classifies preset files by name, searches for a free file name and keeps a process-wide table of
// module preset lists. The name checks look at the last path component and work on text alone,
// while the search asks the file system and tells a taken path from one that could not be queried.
// Registration shortens the long name into the table's key and stores the shortened short name
// beside it; lookup compares its argument with that key as given. Registration, lookup and
// clearing share one registry and hold its mutex during their access.
constexpr std::int32_t kLastNumber = 9999;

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
    // The type is tested before the error because a missing entry may fill the error as well; the
    // other order would report a free path as a failed query.
    if (status.type() == fs::file_not_found)
        return true;
    if (error)
        failed = true;
    return false;
}

} // namespace

std::uint32_t isSupportedPresetFile(std::string_view pathOrName) noexcept
{
    const std::string_view name = fileNameOf(pathOrName);
    const std::size_t dot = name.find_last_of('.');
    // Without a dot the whole argument is compared, so a bare "z2o" gives 1 but "folder/z2o" gives
    // 0. With several dots the last one counts: "a.fxp.z2o" gives 1.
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
    // The size must exceed 4, so a file named just ".z2o" is refused and the substr start cannot
    // wrap below zero.
    return name.size() > 4 && name.substr(name.size() - 4) == ".z2o" && hasNoDotUnderscorePrefix(path);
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
    // A firstNumber above 9999 skips the loop and ends without a path. The formatter's names are
    // checked again on each round, since they may differ from the wanted name in more than the
    // number.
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
    // Blanks go after the digits: "Envelope 12" is cut to "Envelope " and then to "Envelope".
    // Digits inside a name, as in "Osc2 FM", stay.
    while (end > 0 && longName[end - 1] == ' ')
        --end;
    return std::string(end == 0 ? longName : longName.substr(0, end));
}

std::string presetFolderShortNameForModule(std::string_view shortName)
{
    std::string result(shortName);
    // The cast keeps bytes from 0x80 up, as in UTF-8 text, from comparing as negative and being
    // cut. At most two characters go and one is kept: "Env123" gives "Env1", "12" gives "1".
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
    // The transparent comparator lets find take a string_view without building a string.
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
    // The first registration of a key wins: after "Envelope 1", registering "Envelope 2" changes
    // nothing and the stored long name remains "Envelope 1".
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
