// The ZIP archive writer on libzip.

#include "archive/AM_FileArchiveWriter.h"

#include <boost/filesystem/operations.hpp>
#include <zip.h>

#include <string_view>

namespace AM_FileArchive {

namespace fs = boost::filesystem;

namespace {

// A file packed into a set is held to the reader's limit of one entry.
constexpr std::uint64_t kMaxSourceFileBytes = std::uint64_t{1} << 30;

std::string archiveErrorText(zip* archive)
{
    return zip_error_strerror(zip_get_error(archive));
}

} // namespace

bool isSafeEntryName(const std::string& name) noexcept
{
    if (name.empty() || name.front() == '/' || name.front() == '\\')
        return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        const std::string_view element(name.data() + start, end - start);
        if (element == "." || element == ".." || element.find('\0') != std::string_view::npos)
            return false;
        start = end + 1;
    }
    return true;
}

std::unique_ptr<Writer> createWriter(Type type)
{
    switch (type) {
    case Type::Zip:
        return std::make_unique<ZIP::Writer>(".zip");
    case Type::Soundset:
        return std::make_unique<ZIP::Writer>(".tarvo-soundset");
    case Type::Locale:
        return std::make_unique<ZIP::Writer>(".tarvo-locale");
    default:
        return nullptr;
    }
}

namespace ZIP {

Writer::Writer(std::string fileExtension) : extension_(std::move(fileExtension)) {}

Writer::~Writer()
{
    if (archive_ && !close()) {
        // Writing failed: free libzip's state; nothing more can be saved.
        zip_discard(archive_);
        archive_ = nullptr;
    }
}

bool Writer::open(const fs::path& path)
{
    if (archive_) {
        diagnostic = "ERROR: Zip archive already open at " + archivePath.string() + ".";
        return false;
    }
    // symlink_status: a dangling link counts as existing, so a link is never written through.
    boost::system::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (error && status.type() != fs::file_not_found)
        throw fs::filesystem_error("open archive", path, error);
    if (status.type() != fs::file_not_found) {
        diagnostic = "ERROR: Archive " + path.string() + " already exists.";
        return false;
    }
    std::string openDiagnostic;
    archive_ = openZipArchive(path, ZIP_CREATE | ZIP_EXCL, &openDiagnostic);
    if (!archive_) {
        diagnostic = "ERROR: Could not create archive at " + path.string() + ".";
        return false;
    }
    archivePath = path;
    return true;
}

bool Writer::writeArchive()
{
    if (zip_close(archive_) != 0) {
        diagnostic = "ERROR: Can't close zip archive `" + archivePath.string() + "'";
        return false;
    }
    archive_ = nullptr;
    releaseHeldBytes();
    return true;
}

void Writer::releaseHeldBytes()
{
    heldViews_.clear();
    heldVectors_.clear();
}

bool Writer::close()
{
    if (!archive_)
        return false;
    if (!writeArchive())
        return false;
    archivePath.clear();
    return true;
}

bool Writer::flush()
{
    if (!archive_)
        return false;
    if (!writeArchive())
        return false;
    archive_ = openZipArchive(archivePath, ZIP_CREATE | ZIP_CHECKCONS);
    if (!archive_) {
        diagnostic = "ERROR: Could not create archive at " + archivePath.string() + ".";
        archivePath.clear();
        return false;
    }
    return true;
}

bool Writer::addFile(const fs::path& name, const std::uint8_t* bytes, std::size_t byteCount, bool overwrite)
{
    const std::string entryName = name.string();
    if (!archive_) {
        diagnostic = "ERROR: Could not add file " + entryName + " to archive, no archive is open.";
        return false;
    }
    if (!isSafeEntryName(entryName)) {
        diagnostic = "ERROR: Could not add file " + entryName + " to archive, the name leaves the archive.";
        return false;
    }
    zip_source_t* source = zip_source_buffer(archive_, byteCount ? bytes : nullptr, byteCount, 0);
    if (!source) {
        diagnostic = "ERROR: Could not add file " + entryName + " to archive, zip_source_buffer failed. - " +
                     archiveErrorText(archive_) + ".";
        return false;
    }
    const zip_flags_t flags = ZIP_FL_ENC_UTF_8 | (overwrite ? ZIP_FL_OVERWRITE : 0);
    if (zip_file_add(archive_, entryName.c_str(), source, flags) < 0) {
        diagnostic = "ERROR: Could not add file " + entryName + " to archive, zip_file_add failed - " +
                     archiveErrorText(archive_) + ".";
        zip_source_free(source);
        return false;
    }
    return true;
}

bool Writer::addFile(const fs::path& name, std::vector<std::uint8_t> bytes, bool overwrite)
{
    if (!addFile(name, bytes.data(), bytes.size(), overwrite))
        return false;
    // Moving the vector keeps its heap block, which the source points into.
    heldVectors_.push_back(std::move(bytes));
    return true;
}

bool Writer::addFile(const fs::path& name, std::unique_ptr<AM_FileView::Buffer::Impl> view, bool overwrite)
{
    if (!view)
        return addFile(name, nullptr, 0, overwrite);
    if (!addFile(name, view->data(), static_cast<std::size_t>(view->size()), overwrite))
        return false;
    heldViews_.push_back(std::move(view));
    return true;
}

bool Writer::addFile(const fs::path& name, const fs::path& source, bool overwrite)
{
    boost::system::error_code error;
    if (!fs::is_regular_file(source, error)) {
        diagnostic = "ERROR: Could not add file " + name.string() + " to archive, no reader for source file " +
                     source.string() + ".";
        return false;
    }
    if (fs::file_size(source, error) == 0 && !error)
        return addFile(name, nullptr, 0, overwrite);
    std::unique_ptr<AM_FileView::Buffer::Impl> view = AM_FileView::FileMap::Impl::load(source, kMaxSourceFileBytes);
    if (!view) {
        diagnostic = "ERROR: Could not add file " + name.string() + " to archive, could not load file " +
                     source.string() + ".";
        return false;
    }
    return addFile(name, std::move(view), overwrite);
}

bool Writer::addDirectory(const fs::path& name)
{
    std::string entryName = name.string();
    if (!archive_) {
        diagnostic = "ERROR: Could not add directory " + entryName + " to archive, no archive is open.";
        return false;
    }
    if (!isSafeEntryName(entryName)) {
        diagnostic = "ERROR: Could not add directory " + entryName + " to archive, the name leaves the archive.";
        return false;
    }
    // zip_dir_add appends the "/" itself and gives the entry mode 040777.
    if (zip_dir_add(archive_, entryName.c_str(), ZIP_FL_ENC_UTF_8) < 0) {
        diagnostic = "ERROR: Could not add directory " + entryName + " to archive, zip_dir_add failed - " +
                     archiveErrorText(archive_) + ".";
        return false;
    }
    return true;
}

} // namespace ZIP

} // namespace AM_FileArchive
