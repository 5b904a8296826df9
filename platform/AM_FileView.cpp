#include "platform/AM_FileView.h"

#include <boost/iostreams/device/mapped_file.hpp>

#include <sys/stat.h>

#include <utility>

namespace AM_FileView {

namespace FileMap {

static_assert(Impl::kToEnd == boost::iostreams::mapped_file_source::max_length);

Impl::Impl() : source_(std::make_unique<boost::iostreams::mapped_file_source>()) {}

Impl::~Impl() = default;

std::unique_ptr<Buffer::Impl> Impl::load(const boost::filesystem::path& path,
                                         std::uint64_t offset,
                                         std::uint64_t fileSize) noexcept
{
    try {
        std::unique_ptr<Impl> view(new Impl());
        if (offset == 0 && fileSize == 0) {
            open(*view->source_, path, kToEnd, 0);
        } else {
            std::uint64_t end = fileSize;
            if (end == 0) {
                struct stat info {};
                if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
                    return nullptr;
                end = static_cast<std::uint64_t>(info.st_size);
            }
            if (offset >= end)
                return nullptr;
            const std::uint64_t length = end - offset;
            // The mapping library takes a size_t length; kToEnd is reserved for
            // "to the end of the file", so a window of that length is refused.
            if (length >= kToEnd)
                return nullptr;
            open(*view->source_, path, static_cast<std::size_t>(length), offset);
        }
        if (view->data() == nullptr)
            return nullptr;
        return view;
    } catch (...) {
        return nullptr;
    }
}

void Impl::open(boost::iostreams::mapped_file_source& source,
                const boost::filesystem::path& path,
                std::size_t length,
                std::uint64_t offset)
{
    boost::iostreams::basic_mapped_file_params<boost::filesystem::path> params(path);
    params.flags = boost::iostreams::mapped_file_base::readonly;
    params.offset = static_cast<boost::iostreams::stream_offset>(offset);
    params.length = length;
    params.new_file_size = 0;
    params.hint = nullptr;
    source.open(params);
}

const std::uint8_t* Impl::data() const
{
    if (!source_->is_open())
        return nullptr;
    return reinterpret_cast<const std::uint8_t*>(source_->data());
}

std::uint64_t Impl::size() const
{
    return source_->is_open() ? source_->size() : 0;
}

} // namespace FileMap

namespace Buffered {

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
    return bytes_.data();
}

std::uint64_t Impl::size() const
{
    return filled_;
}

} // namespace Buffered

} // namespace AM_FileView
