// Opening ZIP files through a libzip file source.

#include "archive/AM_FileArchiveTypes.h"

#include <zip.h>

namespace AM_FileArchive {

zip* openZipArchive(const boost::filesystem::path& path, int flags, std::string* diagnostic) noexcept
{
    try {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = zip_source_file_create(path.c_str(), 0, -1, &error);
        if (!source) {
            if (diagnostic)
                *diagnostic = "ERROR: Could not open archive-file " + path.string() + " - " + zip_error_strerror(&error);
            zip_error_fini(&error);
            return nullptr;
        }
        zip* archive = zip_open_from_source(source, flags, &error);
        if (!archive) {
            if (diagnostic)
                *diagnostic = "ERROR: Could not open archive " + path.string() + " - " + zip_error_strerror(&error);
            zip_source_free(source);
            zip_error_fini(&error);
            return nullptr;
        }
        zip_error_fini(&error);
        return archive;
    } catch (...) {
        return nullptr;
    }
}

} // namespace AM_FileArchive
