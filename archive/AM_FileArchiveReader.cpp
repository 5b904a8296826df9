// Archive readers: folders through Boost.Filesystem, ZIP files through libzip.

#include "archive/AM_FileArchiveReader.h"

#include "archive/AM_FileArchiveWriter.h"

#include <boost/filesystem/directory.hpp>
#include <boost/filesystem/exception.hpp>
#include <boost/filesystem/operations.hpp>
#include <fcntl.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace AM_FileArchive {

namespace fs = boost::filesystem;

namespace {

// The extension as the archive types see it: the last element from its last
// "." on; empty when it has none or is "." or "..".
std::string extensionOf(const fs::path& path)
{
    const std::string name = path.filename().string();
    if (name == "." || name == "..")
        return {};
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

// Writes `byteCount` bytes as the new file `destination` through a temporary
// file in the same folder, linked into place only when complete: the
// destination is never replaced and never left half written. False with
// `error` set on failure (the temporary file is removed).
bool writeNewFile(const fs::path& destination, const std::uint8_t* bytes, std::size_t byteCount, std::string& error)
{
    // A unique name opened with O_EXCL and mode 0666, so the umask applies as
    // for any new file (mkstemp would give 0600).
    static std::atomic<std::uint64_t> counter{0};
    std::string pattern;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        pattern = (destination.parent_path() / (".am-extract-" + std::to_string(::getpid()) + "-" +
                                                std::to_string(counter.fetch_add(1))))
                      .string();
        fd = ::open(pattern.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    bool written = true;
    std::size_t done = 0;
    while (done < byteCount) {
        const ssize_t count = ::write(fd, bytes + done, byteCount - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            written = false;
            break;
        }
        done += static_cast<std::size_t>(count);
    }
    if (!written || ::fsync(fd) != 0) {
        error = std::strerror(errno);
        ::close(fd);
        ::unlink(pattern.c_str());
        return false;
    }
    if (::close(fd) != 0) {
        error = std::strerror(errno);
        ::unlink(pattern.c_str());
        return false;
    }
    // link() refuses an existing destination, so nothing is replaced.
    if (::link(pattern.c_str(), destination.c_str()) != 0) {
        error = errno == EEXIST ? "Destination file '" + destination.string() + "' already exists."
                                : std::string(std::strerror(errno));
        ::unlink(pattern.c_str());
        return false;
    }
    ::unlink(pattern.c_str());
    return true;
}

} // namespace

Type typeOfPath(const fs::path& path)
{
    boost::system::error_code error;
    if (fs::is_directory(fs::status(path, error)))
        return Type::Directory;
    const std::string extension = extensionOf(path);
    if (extension == ".tarvo-locale")
        return Type::Locale;
    if (extension == ".tarvo-soundset")
        return Type::Soundset;
    if (extension == ".zip")
        return Type::Zip;
    return Type::None;
}

std::unique_ptr<Reader> createReader(const fs::path& path)
{
    switch (typeOfPath(path)) {
    case Type::Zip:
    case Type::Soundset:
    case Type::Locale:
        return std::make_unique<ZIP::Reader>();
    case Type::Directory:
        return std::make_unique<DIR::Reader>();
    default:
        return nullptr;
    }
}

bool isSkippedEntry(const fs::path& path)
{
    if (extensionOf(path) == ".json")
        return true;
    for (const fs::path& element : path) {
        const std::string text = element.string();
        if (!text.empty() && text.front() == '.')
            return true;
    }
    return !path.empty() && *path.begin() == "__MACOSX";
}

const Entry* Reader::findEntry(const fs::path& name) const
{
    for (const Entry& entry : entries_) {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

bool Reader::extractEntry(const fs::path& name, const fs::path& destination)
{
    boost::system::error_code error;
    const fs::file_status target = fs::symlink_status(destination, error);
    if (error && target.type() != fs::file_not_found)
        throw fs::filesystem_error("extract entry", destination, error);
    if (target.type() != fs::file_not_found) {
        lastError_ = "Destination file '" + destination.string() + "' already exists.";
        return false;
    }
    const fs::path parent = destination.parent_path();
    const fs::file_status folder = fs::status(parent, error);
    if (error && folder.type() != fs::file_not_found && !parent.empty())
        throw fs::filesystem_error("extract entry", parent, error);
    if (parent.empty() || !fs::exists(folder)) {
        lastError_ = "Destination parent directory '" + parent.string() + "' does not exist.";
        return false;
    }
    std::optional<std::unique_ptr<AM_FileView::Buffer::Impl>> content = loadEntry(name);
    if (!content) {
        lastError_ = "Could not read file '" + name.string() + "' from archive.";
        return false;
    }
    const std::uint8_t* bytes = *content ? (*content)->data() : nullptr;
    const std::size_t byteCount = *content ? static_cast<std::size_t>((*content)->size()) : 0;
    std::string writeError;
    if (!writeNewFile(destination, bytes, byteCount, writeError)) {
        lastError_ = writeError;
        addDiagnostic("ERROR: Could not open file for writing at '" + destination.string() + "' - " + writeError);
        return false;
    }
    return true;
}

namespace DIR {

bool Reader::load(const fs::path& path, RootPathType rootType, const SkipPredicate& skip)
{
    archivePath_ = path;
    if (rootType == RootPathType::Parent) {
        std::string parent = path.parent_path().string();
        if (parent.size() > 1 && parent.back() == '/')
            parent.pop_back();
        root_ = parent;
        entries_.push_back(Entry{path.filename(), 0, 0, std::nullopt});
    } else {
        root_ = path;
    }

    boost::system::error_code error;
    fs::recursive_directory_iterator walk(path, error);
    if (!error) {
        boost::system::error_code ignored;
        const fs::path canonicalRoot = fs::canonical(fs::absolute(root_), ignored);
        for (; walk != fs::recursive_directory_iterator(); ++walk) {
            const fs::path& full = walk->path();
            if (skip && skip(full))
                continue;
            const fs::file_status status = fs::status(full, ignored);
            if (!fs::is_directory(status) && !fs::is_regular_file(status))
                continue;
            const fs::path name = fs::canonical(full).lexically_relative(canonicalRoot);
            std::string text = name.string();
            if (!text.empty() && text.back() == '/')
                text.pop_back();
            // A link whose target lies outside the folder would carry its
            // content out of the set: such names are never listed.
            if (!isSafeEntryName(text)) {
                addDiagnostic("ERROR: entry " + full.string() + " of " + path.string() +
                              " leaves the archive folder, not listed.");
                continue;
            }
            if (fs::is_directory(status)) {
                entries_.push_back(Entry{text, 0, 0, std::nullopt});
                continue;
            }
            const std::uint64_t size = fs::file_size(full);
            std::uint32_t crc = 0;
            if (auto view = AM_FileView::FileMap::Impl::load(full, limits_.maxEntrySize))
                crc = static_cast<std::uint32_t>(crc32_z(0, view->data(), static_cast<z_size_t>(view->size())));
            entries_.push_back(Entry{text, size, size, crc});
        }
    }
    readManifest();
    return true;
}

std::optional<std::unique_ptr<AM_FileView::Buffer::Impl>> Reader::loadEntry(const fs::path& name)
{
    if (!isSafeEntryName(name.string()))
        return std::unique_ptr<AM_FileView::Buffer::Impl>();
    return AM_FileView::FileMap::Impl::load(root_ / name, limits_.maxEntrySize);
}

bool Reader::extractEntry(const fs::path& name, const fs::path& destination)
{
    const fs::path source = root_ / name;
    boost::system::error_code error;
    if (!isSafeEntryName(name.string()) || !fs::is_regular_file(source, error)) {
        lastError_ = "Could not read file '" + name.string() + "' from archive.";
        addDiagnostic("ERROR: Could not copy file " + source.string() + " to " + destination.string() + " - " +
                      lastError_);
        return false;
    }
    if (fs::exists(fs::symlink_status(destination, error))) {
        lastError_ = "Destination file '" + destination.string() + "' already exists.";
        addDiagnostic("ERROR: Could not copy file " + source.string() + " to " + destination.string() + " - " +
                      lastError_);
        return false;
    }
    return AM_FileArchive::Reader::extractEntry(name, destination);
}

} // namespace DIR

namespace ZIP {

Reader::~Reader()
{
    if (archive_ && !close()) {
        zip_discard(archive_);
        archive_ = nullptr;
    }
}

bool Reader::load(const fs::path& path, RootPathType, const SkipPredicate& skip)
{
    std::string diagnostic;
    zip* archive = openZipArchive(path, 0, &diagnostic);
    if (!archive) {
        addDiagnostic(diagnostic);
        return false;
    }
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    std::vector<Entry> listed;
    std::vector<std::uint64_t> indices;
    std::uint64_t total = 0;
    std::string refusal;
    if (count < 0 || static_cast<std::uint64_t>(count) > limits_.maxEntryCount)
        refusal = "ERROR: archive " + path.string() + " has too many entries.";
    for (zip_int64_t index = 0; refusal.empty() && index < count; ++index) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME))
            continue;
        const std::string stored = stat.name;
        if (skip && skip(fs::path(stored)))
            continue;
        std::string name = stored;
        for (char& character : name) {
            if (character == '\\')
                character = '/';
        }
        if (stat.size == 0 && !name.empty() && name.back() == '/')
            name.pop_back();
        if (!isSafeEntryName(name)) {
            // Zip-slip: a name that could leave the folder it is unpacked into.
            addDiagnostic("ERROR: entry '" + stored + "' of archive " + path.string() +
                          " has an unsafe name, not listed.");
            continue;
        }
        if (stat.size > limits_.maxEntrySize || total + stat.size > limits_.maxTotalSize) {
            refusal = "ERROR: archive " + path.string() + " declares more data than allowed at entry '" + stored +
                      "' (" + std::to_string(stat.size) + " bytes).";
            break;
        }
        total += stat.size;
        listed.push_back(Entry{name, stat.size, stat.comp_size, static_cast<std::uint32_t>(stat.crc)});
        indices.push_back(static_cast<std::uint64_t>(index));
    }
    if (!refusal.empty()) {
        addDiagnostic(refusal);
        zip_discard(archive);
        return false;
    }
    archive_ = archive;
    archivePath_ = path;
    entries_.insert(entries_.end(), listed.begin(), listed.end());
    indices_.insert(indices_.end(), indices.begin(), indices.end());
    readManifest();
    return true;
}

bool Reader::close()
{
    if (!archive_)
        return false;
    if (zip_close(archive_) != 0) {
        addDiagnostic("ERROR: Can't close zip archive `" + archivePath_.string() + "'");
        return false;
    }
    archive_ = nullptr;
    archivePath_.clear();
    return true;
}

std::optional<std::unique_ptr<AM_FileView::Buffer::Impl>> Reader::loadEntry(const fs::path& name)
{
    if (!archive_)
        return std::nullopt;
    std::size_t position = 0;
    while (position < entries_.size() && !(entries_[position].name == name))
        ++position;
    if (position == entries_.size())
        return std::nullopt;
    const Entry& entry = entries_[position];
    const std::string archiveText = archivePath_.string();
    if (entry.size > limits_.maxEntrySize) {
        addDiagnostic("ERROR: file " + name.string() + " in zip archive `" + archiveText + "' is too large.");
        return std::nullopt;
    }
    zip_file_t* file = zip_fopen_index(archive_, indices_[position], 0);
    if (!file) {
        addDiagnostic("ERROR: Can't open file " + name.string() + " in zip archive `" + archiveText + "'");
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(entry.size), 0);
    std::uint64_t done = 0;
    std::string readError;
    const auto noteReadError = [&] { readError = zip_file_strerror(file); };
    while (done < entry.size) {
        const zip_int64_t count = zip_fread(file, bytes.data() + done, entry.size - done);
        if (count < 0)
            noteReadError();
        if (count <= 0)
            break;
        done += static_cast<std::uint64_t>(count);
    }
    // The declared size bounds the data: more of it, or a checksum error
    // reported at the end of the data, refuses the entry. The surplus is
    // counted so the message gives the real length, but only so far (the
    // entry limit, at most 16 MB beyond the declared size): a bomb is not inflated.
    bool longer = false;
    const std::uint64_t countUpTo = std::min(limits_.maxEntrySize, entry.size + (std::uint64_t{16} << 20));
    if (readError.empty() && done == entry.size) {
        std::vector<std::uint8_t> surplus(64 * 1024);
        while (done <= countUpTo) {
            const zip_int64_t count = zip_fread(file, surplus.data(), surplus.size());
            if (count < 0)
                noteReadError();
            if (count <= 0)
                break;
            longer = true;
            done += static_cast<std::uint64_t>(count);
        }
    }
    // zip_fclose returns the file's error; the archive's own error stays unset.
    const int closeError = zip_fclose(file);
    if (closeError != 0 && readError.empty()) {
        zip_error_t error;
        zip_error_init_with_code(&error, closeError);
        addDiagnostic("ERROR: while closing file " + name.string() + " in zip archive `" + archiveText + "': " +
                      zip_error_strerror(&error) + ".");
        zip_error_fini(&error);
    }
    if (!readError.empty()) {
        addDiagnostic("ERROR: while loading file " + name.string() + " in zip archive `" + archiveText +
                      "' after " + std::to_string(done) + " of " + std::to_string(entry.size) +
                      " bytes: " + readError + ".");
        return std::nullopt;
    }
    if (longer || done != entry.size) {
        const std::string length =
            done > countUpTo ? "more than " + std::to_string(countUpTo) : std::to_string(done);
        addDiagnostic("ERROR: while loading file " + name.string() + " in zip archive `" + archiveText +
                      "'. Decompressed lenght is " + length + " but expected " + std::to_string(entry.size) + ".");
        return std::nullopt;
    }
    return std::unique_ptr<AM_FileView::Buffer::Impl>(new AM_FileView::Buffered::Impl(std::move(bytes)));
}

} // namespace ZIP

} // namespace AM_FileArchive
