// Paths of the preset database.

#include "presets/AM_PresetDatabasePaths.h"

namespace AM_Presets {

namespace fs = boost::filesystem;

namespace {

// The elements of a path without the empty and "." ones that trailing
// separators and "/./" give.
std::vector<fs::path> elementsOf(const fs::path& path)
{
    std::vector<fs::path> elements;
    for (const fs::path& element : path) {
        if (!element.empty() && element != ".")
            elements.push_back(element);
    }
    return elements;
}

} // namespace

// Compares element by element without touching the disk, so ".." and symbolic links are not
// resolved. Base "/home/u/Presets/" and path "/home/u/Presets/Bass/Sub" share the elements "/",
// "home", "u" and "Presets"; the two left over give "/Bass/Sub".
std::optional<std::string> pathBelow(const fs::path& base, const fs::path& path)
{
    // Returned before the split because the root element "/" would otherwise be joined as a name:
    // "/a" would become "///a".
    if (base.empty())
        return path.string();
    const std::vector<fs::path> baseElements = elementsOf(base);
    const std::vector<fs::path> elements = elementsOf(path);
    if (elements.size() < baseElements.size())
        return std::nullopt;
    for (std::size_t i = 0; i < baseElements.size(); ++i) {
        if (elements[i] != baseElements[i])
            return std::nullopt;
    }
    std::string rest;
    for (std::size_t i = baseElements.size(); i < elements.size(); ++i) {
        rest += '/';
        rest += elements[i].string();
    }
    return rest;
}

std::optional<std::string_view> databasePathBelow(std::string_view root, std::string_view path)
{
    // "Local/" is compared as "Local"; a lone "/" is kept, so it does not turn into the empty root
    // that matches everything.
    while (root.size() > 1 && root.back() == '/')
        root.remove_suffix(1);
    if (root.empty())
        return path;
    if (path.substr(0, root.size()) != root)
        return std::nullopt;
    const std::string_view rest = path.substr(root.size());
    // This check refuses "Locals/x" for "Local", where the rest is "s/x". After the trimming only
    // the root "/" still ends with a separator.
    if (rest.empty() || rest.front() == '/' || root.back() == '/')
        return rest;
    return std::nullopt;
}

std::string joinDatabasePath(std::string_view root, std::string_view rest)
{
    std::string joined(root);
    if (rest.empty())
        return joined;
    // "Local/" and "/Bass" lose one separator, "Local" and "Bass" gain one; both give
    // "Local/Bass". An empty root adds none, so "Bass" stays relative.
    const bool rootEndsWithSeparator = !joined.empty() && joined.back() == '/';
    if (rest.front() == '/' && rootEndsWithSeparator)
        rest.remove_prefix(1);
    else if (rest.front() != '/' && !joined.empty() && !rootEndsWithSeparator)
        joined += '/';
    joined.append(rest);
    return joined;
}

std::string splitPresetPath(const std::vector<SearchPath>& searchPaths, const fs::path& folder)
{
    // With nested search folders the order of the list decides, not the longest match.
    for (const SearchPath& searchPath : searchPaths) {
        if (const std::optional<std::string> rest = pathBelow(searchPath.folder, folder))
            return joinDatabasePath(searchPath.databaseRoot, *rest);
    }
    return {};
}

} // namespace AM_Presets
