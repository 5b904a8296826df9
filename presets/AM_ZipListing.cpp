// ZIP listing and bounded entry reads through libzip.

#include "presets/AM_ZipListing.h"

#include "platform/AM_OutsideFile.h"

#include <zip.h>

namespace {

// More entries than any sound set holds; a hostile directory claiming more is
// listed only this far.
constexpr zip_int64_t kMaxEntries = 200000;
// Larger than any sound set; a larger file is not opened.
constexpr std::uint64_t kMaxArchiveBytes = std::uint64_t{4} << 30;

} // namespace

std::unique_ptr<AM_ZipListing> AM_ZipListing::open(const boost::filesystem::path& path) noexcept
{
    try {
        // Opened as every outside file is (a FIFO named like an archive must
        // not block the scan); libzip takes the descriptor over.
        AM_OutsideFile::OpenedFile opened = AM_OutsideFile::openFile(path, {kMaxArchiveBytes, false});
        if (!opened.ok())
            return nullptr;
        int error = 0;
        zip* archive = zip_fdopen(opened.file.get(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
        if (!archive)
            return nullptr;
        opened.file.release();
        std::unique_ptr<AM_ZipListing> listing(new AM_ZipListing(archive));
        const zip_int64_t count = zip_get_num_entries(archive, 0);
        for (zip_int64_t i = 0; i < count && i < kMaxEntries; ++i) {
            zip_stat_t stat;
            zip_stat_init(&stat);
            if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0)
                continue;
            if (!(stat.valid & ZIP_STAT_NAME) || !stat.name)
                continue;
            Entry entry;
            entry.name = stat.name;
            entry.size = (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0;
            entry.index = static_cast<std::uint64_t>(i);
            listing->entries_.push_back(std::move(entry));
        }
        return listing;
    } catch (...) {
        return nullptr;
    }
}

AM_ZipListing::~AM_ZipListing()
{
    zip_discard(archive_);
}

bool AM_ZipListing::readHead(std::uint64_t index, std::size_t maxBytes, std::vector<std::uint8_t>& out) const noexcept
{
    out.clear();
    zip_file_t* file = zip_fopen_index(archive_, index, 0);
    if (!file)
        return false;
    bool ok = true;
    try {
        out.resize(maxBytes);
        std::size_t filled = 0;
        while (filled < maxBytes) {
            const zip_int64_t got = zip_fread(file, out.data() + filled, maxBytes - filled);
            if (got < 0) {
                ok = false;
                break;
            }
            if (got == 0)
                break;
            filled += static_cast<std::size_t>(got);
        }
        out.resize(filled);
    } catch (...) {
        ok = false;
    }
    zip_fclose(file);
    if (!ok)
        out.clear();
    return ok;
}
