// The ZIP archive writer on libzip.

#include "archive/AM_FileArchiveWriter.h"

#include <boost/filesystem/operations.hpp>
#include <zip.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <string_view>

namespace AM_FileArchive {

namespace fs = boost::filesystem;

namespace {

// Builds ZIP archives through libzip: entries are registered first, and their bytes are read only
// when the archive is flushed or closed. The addFile overloads narrow down to the raw-bytes one,
// which wraps the bytes in a libzip source, while addFileOnDemand makes a callback source instead;
// both kinds enter the archive through addSource. Close and flush share writeArchive, which
// releases the held vectors and views once libzip is done with them. An archive must be open
// before anything is added, and a failed write leaves it open with its entries, so the caller may
// retry or discard.
std::atomic<AM_FileArchiveTesting::WriterObserver> writerObserver{nullptr};

void notify(AM_FileArchiveTesting::WriterEvent event)
{
    // Loaded once into a local, so the null test and the call use the same pointer even if another
    // thread swaps the observer in between.
    if (const AM_FileArchiveTesting::WriterObserver observer = writerObserver.load())
        observer(event);
}

// A file packed into a set is held to the reader's limit of one entry.
constexpr std::uint64_t kMaxSourceFileBytes = std::uint64_t{1} << 30;

// Returns a copy, because libzip's text belongs to the archive's error state and may go with the
// next error or when the archive is freed.
std::string archiveErrorText(zip* archive)
{
    return zip_error_strerror(zip_get_error(archive));
}

// The state of one on-demand entry, owned by its libzip source (freed by
// ZIP_SOURCE_FREE). libzip opens, reads and closes it while it writes the
// archive; the content lives only between open and close.
struct OnDemandContent {
    Writer::ContentSource open;
    std::uint64_t byteCount = 0;
    std::time_t addedAt = 0;
    std::string entryName;
    // Points into the writer that added the entry, so the writer must outlive the source. It does:
    // its destructor closes or discards the archive before its members are destroyed.
    std::string* failedEntry = nullptr; // the writer's note of the entry that failed
    std::unique_ptr<AM_FileView::Buffer::Impl> view;
    std::uint64_t offset = 0;
    // Set up by addFileOnDemand and finished by ZIP_SOURCE_FREE, or by addFileOnDemand itself when
    // no source could be created.
    zip_error_t error;
};

// Answers libzip's commands for one entry. A result of -1 means failure, after which libzip
// fetches the cause with ZIP_SOURCE_ERROR, so each failing path fills content->error first.
zip_int64_t onDemandCallback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* content = static_cast<OnDemandContent*>(state);
    const auto fail = [content](int code) {
        zip_error_set(&content->error, code, 0);
        // Only the first failing entry is noted; writeArchive empties the note before each write.
        if (content->failedEntry && content->failedEntry->empty())
            *content->failedEntry = content->entryName;
        return zip_int64_t{-1};
    };
    switch (command) {
    case ZIP_SOURCE_OPEN: {
        std::optional<std::unique_ptr<AM_FileView::Buffer::Impl>> opened;
        // An exception must not travel through libzip's C frames, so a throwing opener counts as
        // content that could not be read.
        try {
            opened = content->open();
        } catch (...) {
            opened.reset();
        }
        if (!opened)
            return fail(ZIP_ER_OPEN);
        const std::uint64_t size = *opened ? (*opened)->size() : 0;
        // ZIP_SOURCE_READ trusts byteCount and copies without further checks, so size and pointer
        // are verified here. An entry of 0 bytes passes with an empty view, which is then never
        // dereferenced.
        if (size != content->byteCount || (size != 0 && (*opened)->data() == nullptr))
            return fail(ZIP_ER_INCONS); // changed since it was added
        content->view = std::move(*opened);
        // Starting over at 0 lets the same source be read again when a failed write is retried.
        content->offset = 0;
        return 0;
    }
    case ZIP_SOURCE_READ: {
        // With 10 bytes and a length of 4, successive reads give 4, 4, 2 and then 0, which tells
        // libzip that the content has ended.
        const std::uint64_t left = content->byteCount - content->offset;
        const std::uint64_t count = length < left ? length : left;
        if (count != 0) {
            std::memcpy(data, content->view->data() + content->offset, static_cast<std::size_t>(count));
            content->offset += count;
        }
        return static_cast<zip_int64_t>(count);
    }
    case ZIP_SOURCE_CLOSE:
        content->view.reset();
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* stat = static_cast<zip_stat_t*>(data);
        zip_stat_init(stat);
        // Only the fields named in this mask count for libzip. The size comes from byteCount, so
        // it can be answered before the content is opened.
        stat->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        stat->size = content->byteCount;
        stat->mtime = content->addedAt;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&content->error, data, length);
    case ZIP_SOURCE_FREE:
        zip_error_fini(&content->error);
        delete content;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        // The list ends with -1. Seeking is not offered, so libzip reads the content from front to
        // back.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        zip_error_set(&content->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

} // namespace

bool isSafeEntryName(const std::string& name) noexcept
{
    if (name.empty() || name.front() == '/' || name.front() == '\\')
        return false;
    std::size_t start = 0;
    // The bound includes name.size(), so a trailing separator yields one last empty element, which
    // is accepted: "a/" gives "a" and "". For "a/../b" the second element is ".." and the name is
    // refused.
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        const std::string_view element(name.data() + start, end - start);
        // Names reach libzip through c_str(), so a zero byte would silently cut the name short
        // there.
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
    // Runs before the members are destroyed, so the held bytes and the failure note are still
    // there while libzip reads the sources.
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
    // A missing path can set the error too, so the status type decides: absence is the wanted
    // case, anything else unreadable is thrown.
    if (error && status.type() != fs::file_not_found)
        throw fs::filesystem_error("open archive", path, error);
    if (status.type() != fs::file_not_found) {
        diagnostic = "ERROR: Archive " + path.string() + " already exists.";
        return false;
    }
    std::string openDiagnostic;
    // ZIP_EXCL also refuses a file that appeared after the check above.
    archive_ = openZipArchive(path, ZIP_CREATE | ZIP_EXCL, &openDiagnostic);
    if (!archive_) {
        diagnostic = "ERROR: Could not create archive at " + path.string() + ".";
        return false;
    }
    archivePath = path;
    return true;
}

// Does the write for close and flush. On success archive_ is null and the caller decides whether
// to reopen; on failure archive_ and the held bytes stay, since the sources still point into them.
bool Writer::writeArchive()
{
    onDemandFailure_.clear();
    if (zip_close(archive_) != 0) {
        diagnostic = "ERROR: Can't close zip archive `" + archivePath.string() + "'";
        // The note is set only by an on-demand entry, so other failures get the plain line.
        if (!onDemandFailure_.empty())
            diagnostic += " - could not read " + onDemandFailure_ + ": " + archiveErrorText(archive_);
        return false;
    }
    archive_ = nullptr;
    // Must follow zip_close, which reads these bytes while writing.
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
    notify(AM_FileArchiveTesting::WriterEvent::Close);
    if (!writeArchive())
        return false;
    // Cleared only after the write, because writeArchive names the path in its diagnostic.
    archivePath.clear();
    return true;
}

bool Writer::flush()
{
    if (!archive_)
        return false;
    notify(AM_FileArchiveTesting::WriterEvent::Flush);
    if (!writeArchive())
        return false;
    // ZIP_CREATE is needed because an archive without entries leaves no file to reopen. ZIP_EXCL
    // is dropped, as after a normal flush the file exists.
    archive_ = openZipArchive(archivePath, ZIP_CREATE | ZIP_CHECKCONS);
    if (!archive_) {
        diagnostic = "ERROR: Could not create archive at " + archivePath.string() + ".";
        // The archive is closed now, so the path is emptied to match; what the flush wrote stays
        // on disk.
        archivePath.clear();
        return false;
    }
    return true;
}

void Writer::discard()
{
    if (archive_) {
        // Frees the sources before the bytes they point into are released.
        zip_discard(archive_);
        archive_ = nullptr;
    }
    releaseHeldBytes();
    archivePath.clear();
}

// On success the archive owns the source. On failure it is freed here, which for an on-demand
// entry also deletes its OnDemandContent through ZIP_SOURCE_FREE, so callers must not free
// anything again.
bool Writer::addSource(const std::string& entryName, zip_source_t* source, bool overwrite)
{
    // Without ZIP_FL_OVERWRITE libzip refuses a name that already exists.
    const zip_flags_t flags = ZIP_FL_ENC_UTF_8 | (overwrite ? ZIP_FL_OVERWRITE : 0);
    if (zip_file_add(archive_, entryName.c_str(), source, flags) < 0) {
        diagnostic = "ERROR: Could not add file " + entryName + " to archive, zip_file_add failed - " +
                     archiveErrorText(archive_) + ".";
        zip_source_free(source);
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
    // The final 0 tells libzip not to free the bytes; they stay with the caller or with the held
    // lists.
    zip_source_t* source = zip_source_buffer(archive_, byteCount ? bytes : nullptr, byteCount, 0);
    if (!source) {
        diagnostic = "ERROR: Could not add file " + entryName + " to archive, zip_source_buffer failed. - " +
                     archiveErrorText(archive_) + ".";
        return false;
    }
    return addSource(entryName, source, overwrite);
}

bool Writer::addFileOnDemand(const fs::path& name, ContentSource open, std::uint64_t byteCount, bool overwrite)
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
    if (!open) {
        diagnostic = "ERROR: Could not add file " + entryName + " to archive, it has no content.";
        return false;
    }
    auto content = std::make_unique<OnDemandContent>();
    content->open = std::move(open);
    content->byteCount = byteCount;
    content->addedAt = std::time(nullptr);
    content->entryName = entryName;
    content->failedEntry = &onDemandFailure_;
    zip_error_init(&content->error);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_function_create(onDemandCallback, content.get(), &error);
    if (!source) {
        diagnostic = "ERROR: Could not add file " + entryName + " to archive, zip_source_function failed - " +
                     zip_error_strerror(&error) + ".";
        zip_error_fini(&error);
        // No source took over the content, so its error is finished here and the unique_ptr
        // deletes the rest.
        zip_error_fini(&content->error);
        return false;
    }
    zip_error_fini(&error);
    content.release(); // owned by the source from here on (ZIP_SOURCE_FREE)
    return addSource(entryName, source, overwrite);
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
    // Moving the pointer leaves the view itself in place, so the address given to libzip stays
    // valid.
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
    // An empty file is added without loading a view. If the size cannot be read, the test is false
    // and the load below decides.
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

namespace AM_FileArchiveTesting {

void setWriterObserver(WriterObserver observer)
{
    // Shared by all writers in the process; it applies from the next flush or close that loads it.
    AM_FileArchive::writerObserver.store(observer);
}

} // namespace AM_FileArchiveTesting
