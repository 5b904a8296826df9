// Header and mark scan of favourites files.

#include "presets/AM_FavouritesFile.h"

#include "platform/AM_OutsideFile.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace AM_Presets {

nlohmann::json readFavouritesDocument(const boost::filesystem::path& path)
{
    const AM_OutsideFile::FileContent file = AM_OutsideFile::readFile(path, {kFavouritesFileByteLimit, false});
    // The path is kept out of this text because scanFavouritesFile puts it into its own message.
    if (!file.ok())
        throw std::runtime_error(AM_OutsideFile::withoutPath(file.error, path));
    return nlohmann::json::parse(file.bytes);
}

// 0 is a real mark ("Junk"), so an unrecognised key answers -1; test for a negative result, not
// for zero.
std::int32_t favouriteMarkOfKey(const std::string& key)
{
    if (key == "Junk")
        return 0;
    // More than ten characters means something follows the word and its separator: "Favourite 7"
    // has eleven, and its number starts at index 10.
    if (key.size() > 10 && key.compare(0, 9, "Favourite") == 0) {
        // strtol rules: leading white space and a sign allowed, trailing text ignored.
        const char* start = key.c_str() + 10;
        char* end = nullptr;
        errno = 0;
        const long number = std::strtol(start, &end, 10);
        // end == start means no digits were found, as in "Favourite x". The range is checked on
        // the long, before it is narrowed.
        if (end != start && errno == 0 && number >= 1 && number <= 99)
            return static_cast<std::int32_t>(number);
    }
    return -1;
}

std::string favouriteName(std::int32_t mark)
{
    if (mark == -1)
        return "None";
    if (mark == 0)
        return "Junk";
    if (mark >= 1 && mark <= 98)
        return "Favourite " + std::to_string(mark);
    return "?";
}

FavouritesFileInfo scanFavouritesFile(const boost::filesystem::path& path)
{
    FavouritesFileInfo info;
    // Read, parse, missing-key and wrong-type exceptions all end in info.error. Fields read before
    // the failure stay filled, so look at the error first.
    try {
        const nlohmann::json document = readFavouritesDocument(path);
        if (!document.is_object())
            throw std::runtime_error("not a JSON object");
        info.manufacturer = document.at("manufacturer").get<std::string>();
        info.mainProduct = document.at("main_product").get<std::string>();
        info.subProduct = document.at("sub_product").get<std::string>();
        // Looked up with find because the marks are optional, while at() makes the three names
        // above mandatory.
        const auto marks = document.find("tag-category-fav");
        if (marks != document.end()) {
            if (marks->is_object()) {
                // nlohmann::json sorts object keys as text, so "Favourite 10" comes before
                // "Favourite 2".
                for (const auto& member : marks->items())
                    info.marks.push_back(favouriteMarkOfKey(member.key()));
            } else if (marks->is_array()) {
                // Array elements have no key to read a mark from; three elements give three -1
                // entries, which keeps the count.
                info.marks.assign(marks->size(), -1);
            }
        }
    } catch (const std::exception& exception) {
        info.error = "Error scanning favourites file " + path.string() + " - " + exception.what();
    }
    return info;
}

} // namespace AM_Presets
