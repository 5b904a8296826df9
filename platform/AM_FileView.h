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
// - FileMap::Impl::load never throws and logs nothing; FileMap::Impl::open
//   throws what the mapping library throws, for callers that want the error.

#include <boost/filesystem/path.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The mapping library stays out of this header (and so out of the usage
// requirements of every library above): callers of FileMap::Impl::open
// include <boost/iostreams/device/mapped_file.hpp> themselves.
namespace boost::iostreams {
class mapped_file_source;
} // namespace boost::iostreams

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

/// A view that maps (a window of) a file on disk read-only.
class Impl final : public Buffer::Impl {
public:
    /// Length value that maps up to the end of the file.
    /// (The mapping library's max_length.)
    static constexpr std::size_t kToEnd = static_cast<std::size_t>(-1);

    /// [any] Maps `path` from `offset` to the end of the window: the end is
    /// `fileSize` when it is not 0, else the file's size on disk; offset and
    /// fileSize both 0 map the whole file without asking for its size. The
    /// offset must be a multiple of the page size. Returns an empty pointer on
    /// every failure (missing, not a regular file, empty, offset at or past
    /// the end, mapping refused); never throws.
    static std::unique_ptr<Buffer::Impl> load(const boost::filesystem::path& path,
                                              std::uint64_t offset = 0,
                                              std::uint64_t fileSize = 0) noexcept;

    /// [any] Opens `source` read-only on `path`, mapping `length` bytes (kToEnd:
    /// up to the end of the file) from `offset`. Throws what the mapping library
    /// throws (std::ios_base::failure). Loaders that keep their own mapped source
    /// call this with kToEnd and 0 when they want a failure as an exception.
    static void open(boost::iostreams::mapped_file_source& source,
                     const boost::filesystem::path& path,
                     std::size_t length = kToEnd,
                     std::uint64_t offset = 0);

    /// [any] The mapping's address (null when it is not open).
    const std::uint8_t* data() const override;
    /// [any] The mapped length in bytes.
    std::uint64_t size() const override;

    ~Impl() override;

private:
    Impl();

    std::unique_ptr<boost::iostreams::mapped_file_source> source_;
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
