#pragma once
// Read-only byte views of whole files.
//
// Design note:
// - A view is handed out as std::unique_ptr<AM_FileView::Buffer::Impl>; an
//   empty pointer means "no view". The bytes stay valid exactly as long as the
//   view object lives, and a view never changes after it was made, so it may
//   be read from any thread (one owner at a time).
// - FileMap::Impl maps a file read-only (loaders, folder-form sound sets);
//   Buffered::Impl owns heap bytes (decompressed ZIP entries).
// - FileMap opens through AM_OutsideFile: only a regular file is mapped (a
//   FIFO, a folder, a device or a socket is refused at once, never waited
//   for), and only when it is not larger than the caller's limit.
// - FileMap::Impl::load never throws and logs nothing; FileMap::Impl::map
//   throws the reason, for callers that want it.

#include "platform/AM_OutsideFile.h"

#include <boost/filesystem/path.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace AM_FileView {

namespace Buffer {

/// Abstract read-only view of a file's bytes.
class Impl {
public:
    virtual ~Impl() = default;
    /// [any] Address of the first byte; valid while the view lives.
    virtual const std::uint8_t* data() const = 0;
    /// [any] Number of bytes the view holds.
    virtual std::uint64_t size() const = 0;

protected:
    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
};

} // namespace Buffer

namespace FileMap {

/// Why a file was not mapped: the kind (as AM_OutsideFile tells it;
/// Unreadable for an empty file, a bad window or a refused mapping) and the
/// words, which name the path ("'<path>': is a FIFO, not a regular file").
struct Refusal {
    AM_OutsideFile::Failure failure = AM_OutsideFile::Failure::None;
    std::string text;
    bool empty = false;  ///< a regular file without a byte (load refuses it, map does not)
};

/// A view that maps (a window of) a file on disk read-only.
class Impl final : public Buffer::Impl {
public:
    /// [any, not audio] Maps the regular file at `path` from `offset` to the
    /// end of the window: the end is `fileSize` when it is not 0 (held to the
    /// file's size), else the file's size; offset and fileSize both 0 map the
    /// whole file. The offset must be a multiple of the page size. A file
    /// larger than `maxBytes` is refused before it is mapped. Returns an
    /// empty pointer on every failure (missing, not a regular file, too
    /// large, empty, offset at or past the end, mapping refused), with the
    /// reason in `why` when given; never throws.
    static std::unique_ptr<Buffer::Impl> load(const boost::filesystem::path& path, std::uint64_t maxBytes,
                                              std::uint64_t offset = 0, std::uint64_t fileSize = 0,
                                              Refusal* why = nullptr) noexcept;

    /// [any, not audio] Maps the whole regular file at `path` (an empty file
    /// gives an empty view); throws std::runtime_error with the reason
    /// ("'<path>': is a FIFO, not a regular file") on every failure.
    static std::unique_ptr<Impl> map(const boost::filesystem::path& path, std::uint64_t maxBytes);

    /// [any] The mapping's address (a valid address for an empty view too).
    const std::uint8_t* data() const override;
    /// [any] The mapped length in bytes.
    std::uint64_t size() const override;

    ~Impl() override;

private:
    Impl(void* address, std::uint64_t length) noexcept : address_(address), length_(length) {}
    static std::unique_ptr<Impl> mapWindow(const boost::filesystem::path& path, std::uint64_t maxBytes,
                                           std::uint64_t offset, std::uint64_t fileSize, bool emptyIsView,
                                           Refusal& why) noexcept;

    void* address_ = nullptr;
    std::uint64_t length_ = 0;
};

} // namespace FileMap

namespace Buffered {

/// A view that owns its bytes on the heap (decompressed archive entries).
class Impl final : public Buffer::Impl {
public:
    /// [any] Takes the bytes; only the first `filledBytes` of them are part of
    /// the view (clamped to the vector's length). Called by archive readers.
    explicit Impl(std::vector<std::uint8_t> bytes, std::size_t filledBytes);
    /// [any] Takes the bytes, all of them part of the view.
    explicit Impl(std::vector<std::uint8_t> bytes);

    const std::uint8_t* data() const override;
    std::uint64_t size() const override;

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t filled_;
};

} // namespace Buffered

} // namespace AM_FileView
