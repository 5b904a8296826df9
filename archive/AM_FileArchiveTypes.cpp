// Opening ZIP files: to read, through the outside-file opening and the
// descriptor; to write, through a libzip file source.

#include "archive/AM_FileArchiveTypes.h"

#include "platform/AM_OutsideFile.h"

#include <zip.h>

namespace AM_FileArchive {

zip* openZipArchive(const boost::filesystem::path& path, int flags, std::string* diagnostic) noexcept
{
    try {
        // An archive to read comes from outside: opened as every outside
        // file is (regular files only, never waiting on a FIFO), and libzip
        // reads through the descriptor.
        if (flags == 0) {
            AM_OutsideFile::OpenedFile opened = AM_OutsideFile::openFile(path, {kMaxArchiveBytes, false});
            if (!opened.ok()) {
                if (diagnostic)
                    *diagnostic = "ERROR: Could not open archive-file " + path.string() + " - " + opened.error;
                return nullptr;
            }
            int code = 0;
            zip* archive = zip_fdopen(opened.file.get(), ZIP_RDONLY, &code);
            if (!archive) {
                if (diagnostic) {
                    zip_error_t error;
                    zip_error_init_with_code(&error, code);
                    *diagnostic = "ERROR: Could not open archive " + path.string() + " - " + zip_error_strerror(&error);
                    zip_error_fini(&error);
                }
                return nullptr;
            }
            opened.file.release();
            return archive;
        }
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
