#pragma once
// Favourites files (".tarvo-fav"): JSON documents that name the product they
// belong to and list, per favourite or junk mark, the presets carrying it.
// This unit reads their header and mark list; the database side writes and
// imports them (AM_PresetDatabase_Favourites.cpp).
//
// Favourites files are outside input (users share them): a malformed file is
// reported in the result's error text, never thrown. No state; any thread.

#include <boost/filesystem/path.hpp>
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace AM_Presets {

/// Largest favourites file that is read (some hundred thousand presets);
/// larger ones are refused before a byte is read.
inline constexpr std::uint64_t kFavouritesFileByteLimit = 64u << 20;

/// What scanFavouritesFile found.
struct FavouritesFileInfo {
    std::string manufacturer;
    std::string mainProduct;
    std::string subProduct;
    std::vector<std::int32_t> marks;  // per member of "tag-category-fav": 0 junk, 1..99 favourites, -1 other
    std::optional<std::string> error; // "Error scanning favourites file <path> - <reason>"
};

/// What Database::Impl::importFavourites did.
struct FavouritesImportResult {
    std::vector<std::int32_t> marks;  // each processed mark the file had a member for
    std::optional<std::string> error; // the rejection or read error; then `marks` is empty
};

/// What Database::Impl::exportFavourites did.
struct FavouritesExportResult {
    std::optional<std::string> error; // why nothing was written; the old file is intact
    explicit operator bool() const noexcept { return !error; }
};

/// [any, not audio] The JSON document of a favourites file, read as every
/// outside file is (a regular file of at most kFavouritesFileByteLimit);
/// throws std::runtime_error with the reason when it cannot be read, and
/// nlohmann's parse error when it is no JSON.
nlohmann::json readFavouritesDocument(const boost::filesystem::path& path);

/// [main] Reads the three product texts and the marks of a favourites file.
/// A missing, unreadable or malformed file (no JSON object, a product text
/// missing or not a string) sets `error`; texts read before stay. A file
/// without "tag-category-fav" (written when no favourites exist) has no marks
/// and no error. The file is read as outside input: a FIFO, a folder or a
/// file above kFavouritesFileByteLimit is an error before a byte is read.
/// Called by the favourites folders and the file-type scanner.
FavouritesFileInfo scanFavouritesFile(const boost::filesystem::path& path);

/// [any] The mark number of a "tag-category-fav" key: "Junk" 0, "Favourite N"
/// with N from 1 to 99 that N, anything else -1.
std::int32_t favouriteMarkOfKey(const std::string& key);

/// [any] The name of a mark: -1 "None", 0 "Junk", 1 to 98 "Favourite N", any
/// other value "?". The tags-database build names the favourite tags with it
/// and the favourites files name their members with it.
std::string favouriteName(std::int32_t mark);

} // namespace AM_Presets
