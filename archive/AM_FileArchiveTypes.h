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

/// [any] Opens the ZIP file at `path` through a libzip file source with the
/// libzip open `flags` (0 to read; ZIP_CREATE | ZIP_EXCL for a new archive;
/// ZIP_CREATE | ZIP_CHECKCONS to reopen one). Null on failure, with the
/// reason in `diagnostic` ("ERROR: Could not open archive {} - {}" or
/// "ERROR: Could not open archive-file {} - {}") when it is given.
zip* openZipArchive(const boost::filesystem::path& path, int flags, std::string* diagnostic = nullptr) noexcept;

} // namespace AM_FileArchive
