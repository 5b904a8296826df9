#pragma once
// Archive types of sound-set paths and the shared opening of ZIP files that
// the archive readers and the ZIP writer use.
//
// No state; any thread. libzip handles returned here belong to the caller.

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <string>

struct zip;

namespace AM_FileArchive {

/// The archive type of a path (stored as a 32-bit value).
enum class Type : std::int32_t {
    None = 0,      // not an archive
    Directory = 1, // an existing folder
    Zip = 2,       // a ZIP file named ".zip"
    Soundset = 3,  // a ZIP file named ".tarvo-soundset"
    Locale = 4,    // a ZIP file named ".tarvo-locale"
};

/// Largest archive file that is opened to be read.
inline constexpr std::uint64_t kMaxArchiveBytes = std::uint64_t{4} << 30;

/// [any, not audio] Opens the ZIP file at `path` with the libzip open `flags`
/// (0 to read: read-only, through the outside-file opening, so only a regular
/// file of at most kMaxArchiveBytes; ZIP_CREATE | ZIP_EXCL for a new archive;
/// ZIP_CREATE | ZIP_CHECKCONS to reopen one, through a libzip file source).
/// Null on failure, with the reason in `diagnostic` ("ERROR: Could not open
/// archive {} - {}" or "ERROR: Could not open archive-file {} - {}") when it
/// is given.
zip* openZipArchive(const boost::filesystem::path& path, int flags, std::string* diagnostic = nullptr) noexcept;

} // namespace AM_FileArchive
