/*
 * Gives read-only access to bytes that either lie in a mapped file or in a vector on the heap,
 * behind the same pair of calls for address and length. Both ways of mapping a file go through
 * mapWindow, which makes the checks and records the reason for a refusal. load hands that reason
 * on through a pointer, map throws it, and they differ in how they take an empty file.
 */
#include "platform/AM_FileView.h"

#include "platform/AM_OutsideFile.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace AM_FileView {

namespace FileMap {

namespace {

// Gives an empty mapping a non-null address. The size is 0 then, so the byte is not part of the
// view.
const std::uint8_t kNoBytes[1] = {0};

} // namespace

Impl::~Impl()
{
    if (address_ != nullptr)
        ::munmap(address_, static_cast<std::size_t>(length_));
}

std::unique_ptr<Impl> Impl::mapWindow(const boost::filesystem::path& path, std::uint64_t maxBytes,
                                      std::uint64_t offset, std::uint64_t fileSize, bool emptyIsView,
                                      Refusal& why) noexcept
{
    // Set to a failure first, so that early returns and the catch block need only add the text;
    // the two successful exits reset it to None.
    why.failure = AM_OutsideFile::Failure::Unreadable;
    try {
        // The descriptor is closed when `opened` goes out of scope. The mapping outlives it, since
        // mmap keeps its own hold on the file.
        const AM_OutsideFile::OpenedFile opened = AM_OutsideFile::openFile(path, {maxBytes, false});
        if (!opened.ok()) {
            why.failure = opened.failure;
            why.text = opened.error;
            return nullptr;
        }
        const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
        // mmap demands an offset on a page boundary. The test for 0 protects the remainder
        // operation.
        if (page == 0 || offset % page != 0) {
            why.text = "'" + path.string() + "': the window does not start at a page boundary";
            return nullptr;
        }
        // Past the file's end a mapping has no bytes behind it (reading there
        // kills the process): the window ends at the file's end at the latest.
        const std::uint64_t end = fileSize != 0 && fileSize < opened.size ? fileSize : opened.size;
        // Example with 4096-byte pages, a file of 10000 bytes and offset 4096: fileSize 8192 maps
        // 4096 bytes, while fileSize 20000 is cut to 10000 and maps 5904.
        if (end == 0 && offset == 0 && emptyIsView) {
            why.failure = AM_OutsideFile::Failure::None;
            return std::unique_ptr<Impl>(new Impl(nullptr, 0));
        }
        why.empty = end == 0;
        // From here on at least one byte is left: the subtraction below cannot wrap, and mmap does
        // not get a length of 0, which it refuses.
        if (offset >= end) {
            why.text = "'" + path.string() + "': " + (end == 0 ? "the file is empty" : "the window starts past its end");
            return nullptr;
        }
        const std::uint64_t length = end - offset;
        void* address = ::mmap(nullptr, static_cast<std::size_t>(length), PROT_READ, MAP_PRIVATE,
                               opened.file.get(), static_cast<off_t>(offset));
        if (address == MAP_FAILED) {
            why.text = "'" + path.string() + "': cannot be mapped: " + std::strerror(errno);
            return nullptr;
        }
        why.failure = AM_OutsideFile::Failure::None;
        return std::unique_ptr<Impl>(new Impl(address, length));
    } catch (const std::exception& exception) {
        why.text = "'" + path.string() + "': " + exception.what();
        return nullptr;
    }
}

std::unique_ptr<Buffer::Impl> Impl::load(const boost::filesystem::path& path, std::uint64_t maxBytes,
                                         std::uint64_t offset, std::uint64_t fileSize, Refusal* why) noexcept
{
    Refusal refusal;
    std::unique_ptr<Impl> view = mapWindow(path, maxBytes, offset, fileSize, false, refusal);
    // Swapping strings allocates nothing, which suits noexcept. The caller's whole struct is
    // replaced, on success too, so an old reason does not linger.
    if (why != nullptr)
        std::swap(*why, refusal);
    return view;
}

std::unique_ptr<Impl> Impl::map(const boost::filesystem::path& path, std::uint64_t maxBytes)
{
    Refusal refusal;
    std::unique_ptr<Impl> view = mapWindow(path, maxBytes, 0, 0, true, refusal);
    if (view == nullptr)
        throw std::runtime_error(refusal.text);
    return view;
}

const std::uint8_t* Impl::data() const
{
    return address_ != nullptr ? static_cast<const std::uint8_t*>(address_) : kNoBytes;
}

std::uint64_t Impl::size() const
{
    return length_;
}

} // namespace FileMap

namespace Buffered {

// The clamp reads bytes_ after the move, so bytes_ must stay declared before filled_. With a
// vector of 4096 bytes, 100 filled gives a size of 100 and 5000 gives 4096.
Impl::Impl(std::vector<std::uint8_t> bytes, std::size_t filledBytes)
    : bytes_(std::move(bytes)), filled_(filledBytes < bytes_.size() ? filledBytes : bytes_.size())
{
}

Impl::Impl(std::vector<std::uint8_t> bytes)
    : bytes_(std::move(bytes)), filled_(bytes_.size())
{
}

const std::uint8_t* Impl::data() const
{
    // May be null when the vector is empty, so go by size() before reading.
    return bytes_.data();
}

std::uint64_t Impl::size() const
{
    return filled_;
}

} // namespace Buffered

} // namespace AM_FileView
