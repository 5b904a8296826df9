#pragma once
// Writers of new archives: the pack operations write sound sets with them
// and the preset browser packs dragged folders into promised ZIP archives.
//
// Design note:
// - States: closed (after createWriter or close) -> open (open) -> open
//   (flush, or closed when the reopen after a flush fails) -> closed (close,
//   or discard, which writes nothing more).
//   Destruction closes, and so writes whatever was added.
// - Nothing reaches the disk before the first successful flush or close:
//   libzip writes the whole archive to a temporary file and renames it into
//   place. An archive to which nothing was added is not written at all.
// - addFile copies no bytes: libzip reads them when the archive is flushed
//   or closed. Views and byte vectors handed over are kept by the writer
//   until then; raw bytes must be kept alive by the caller.
// - addFileOnDemand holds nothing: its content is opened when libzip writes
//   that entry and released as soon as the entry is written, so a large
//   archive is written once, at close, with one file's bytes in memory at a
//   time (flushing after every few files instead would rewrite the whole
//   archive each time). A content that cannot be opened then, or whose size
//   changed since it was added, fails the whole write: nothing reaches the
//   disk.
// - Entry names are relative paths inside the archive. A name that is empty,
//   absolute, or has a "." or ".." element (with "/" or "\" as separator) is
//   refused, so no archive written here can place a file outside the folder
//   it is unpacked into.
// - Failures answer false (or no writer); each forms one diagnostic line,
//   kept as lastDiagnostic() and written nowhere else. Only open lets a
//   file-system error through (a status that cannot be read).
// - A writer is used by one thread at a time; it holds no lock.

#include "archive/AM_FileArchiveTypes.h"
#include "archive/AM_UserDataMixIn.h"
#include "platform/AM_FileView.h"

#include <boost/filesystem/path.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct zip;
struct zip_source;

namespace AM_FileArchive {

/// An archive being written.
class Writer : public AM_UserDataMixIn {
public:
    virtual ~Writer() = default;

    /// [any] Starts a new archive at `path`: false when one is open already
    /// or something exists at `path`. Throws the file-system error when the
    /// status of `path` cannot be read for another reason than its absence.
    virtual bool open(const boost::filesystem::path& path) = 0;
    /// [any] Writes the archive with everything added and closes it; false
    /// (the archive stays open) when writing failed or none is open.
    virtual bool close() = 0;
    /// [any] Writes the archive as close does and reopens it at once; the
    /// bytes of the files added before may then be released. False when none
    /// is open, writing failed (still open) or the reopen failed (closed).
    virtual bool flush() = 0;
    /// [any] Abandons the open archive without writing what was added since
    /// the last flush (a failed pack removes the file itself) and releases
    /// the bytes held; nothing happens when none is open.
    virtual void discard() = 0;
    /// [any] Adds `byteCount` bytes as the file `name`, replacing an entry of
    /// that name only with `overwrite`. The bytes are not copied: keep them
    /// alive and unchanged until the next flush or close.
    virtual bool addFile(const boost::filesystem::path& name, const std::uint8_t* bytes, std::size_t byteCount,
                         bool overwrite) = 0;
    /// [any] The same with the vector's bytes; the writer keeps the vector.
    virtual bool addFile(const boost::filesystem::path& name, std::vector<std::uint8_t> bytes, bool overwrite) = 0;
    /// [any] The same with a view's bytes; the writer keeps the view. An
    /// empty pointer adds an empty file.
    virtual bool addFile(const boost::filesystem::path& name, std::unique_ptr<AM_FileView::Buffer::Impl> view,
                         bool overwrite) = 0;
    /// [any] Adds the content of the regular file at `source` (an empty file
    /// for an empty one); false when it cannot be read.
    virtual bool addFile(const boost::filesystem::path& name, const boost::filesystem::path& source,
                         bool overwrite) = 0;
    /// Gives one entry's bytes when the archive is written: none when they
    /// cannot be read (the write then fails), an empty pointer for no bytes.
    using ContentSource = std::function<std::optional<std::unique_ptr<AM_FileView::Buffer::Impl>>()>;
    /// [any] Adds the file `name` of `byteCount` bytes, whose content `open`
    /// gives only while the archive is written (flush or close, on the
    /// caller's thread); the view is released right after its entry was
    /// written. The content must then hold exactly `byteCount` bytes.
    virtual bool addFileOnDemand(const boost::filesystem::path& name, ContentSource open, std::uint64_t byteCount,
                                 bool overwrite) = 0;
    /// [any] Adds the directory entry `name` ("/" appended when missing);
    /// false for an existing name.
    virtual bool addDirectory(const boost::filesystem::path& name) = 0;
    /// [any] The file extension of the archives this writer makes (".zip", ...).
    virtual std::string extension() const = 0;

    /// [any] The path of the open archive; empty when none is open.
    const boost::filesystem::path& getArchivePath() const noexcept { return archivePath; }
    /// [any] The diagnostic line of the last failure; empty before the first.
    const std::string& lastDiagnostic() const noexcept { return diagnostic; }

protected:
    Writer() = default;
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    boost::filesystem::path archivePath;
    std::string diagnostic;
};

namespace ZIP {

/// The ZIP form, through libzip. Entries are deflated, named in UTF-8 and
/// dated at the moment they are added.
class Writer final : public AM_FileArchive::Writer {
public:
    /// [any] A closed writer of archives with `fileExtension`.
    explicit Writer(std::string fileExtension);
    ~Writer() override;

    bool open(const boost::filesystem::path& path) override;
    bool close() override;
    bool flush() override;
    void discard() override;
    bool addFile(const boost::filesystem::path& name, const std::uint8_t* bytes, std::size_t byteCount,
                 bool overwrite) override;
    bool addFile(const boost::filesystem::path& name, std::vector<std::uint8_t> bytes, bool overwrite) override;
    bool addFile(const boost::filesystem::path& name, std::unique_ptr<AM_FileView::Buffer::Impl> view,
                 bool overwrite) override;
    bool addFile(const boost::filesystem::path& name, const boost::filesystem::path& source,
                 bool overwrite) override;
    bool addFileOnDemand(const boost::filesystem::path& name, ContentSource open, std::uint64_t byteCount,
                         bool overwrite) override;
    bool addDirectory(const boost::filesystem::path& name) override;
    std::string extension() const override { return extension_; }

private:
    // Closes the libzip archive (writing it); false keeps it open.
    bool writeArchive();
    // Adds a libzip source as the file `entryName` (the source is freed on failure).
    bool addSource(const std::string& entryName, zip_source* source, bool overwrite);
    // The byte owners handed over since the last write.
    void releaseHeldBytes();

    zip* archive_ = nullptr;
    const std::string extension_;
    std::vector<std::unique_ptr<AM_FileView::Buffer::Impl>> heldViews_;
    std::vector<std::vector<std::uint8_t>> heldVectors_;
    std::string onDemandFailure_; // the entry whose content failed during the last write
};

} // namespace ZIP

/// [any] A new closed writer: Type::Zip, Type::Soundset and Type::Locale
/// give a ZIP writer with ".zip", ".tarvo-soundset" and ".tarvo-locale";
/// any other type gives none. The caller owns it.
std::unique_ptr<Writer> createWriter(Type type);

/// [any] Whether `name` may name an archive entry: not empty, not absolute,
/// no "." or ".." element ("/" and "\" both separate), no zero byte.
bool isSafeEntryName(const std::string& name) noexcept;

} // namespace AM_FileArchive

namespace AM_FileArchiveTesting {

/// What a writer was asked to do (for tests that count the writes).
enum class WriterEvent { Flush, Close };
using WriterObserver = void (*)(WriterEvent event);

/// [tests] Every ZIP writer reports each flush and close of an open archive
/// to `observer` before it writes (nullptr removes it).
void setWriterObserver(WriterObserver observer);

} // namespace AM_FileArchiveTesting
