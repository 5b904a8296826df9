#pragma once
// Read-only ZIP access of the file-type scanners: list an archive's entries
// and read the first bytes of one. Archives are outside input: the archive is
// opened with libzip's consistency checks, and reads never exceed the byte
// count the caller allows, whatever the entry claims.
//
// An Archive belongs to one thread at a time; opening and reading never throw.

#include <boost/filesystem/path.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct zip;

class AM_ZipListing {
public:
    struct Entry {
        std::string name;        // path inside the archive, "/" separated; folders end with "/"
        std::uint64_t size = 0;  // uncompressed size as the archive states it
        std::uint64_t index = 0;
    };

    /// [any] Opens `path` read-only; empty when it is no readable ZIP archive.
    static std::unique_ptr<AM_ZipListing> open(const boost::filesystem::path& path) noexcept;

    ~AM_ZipListing();
    AM_ZipListing(const AM_ZipListing&) = delete;
    AM_ZipListing& operator=(const AM_ZipListing&) = delete;

    /// [any] The entries in archive order (names that libzip cannot give are left out).
    const std::vector<Entry>& entries() const { return entries_; }

    /// [any] Reads at most `maxBytes` bytes from the start of entry `index`
    /// into `out`; false when the entry cannot be opened or read.
    bool readHead(std::uint64_t index, std::size_t maxBytes, std::vector<std::uint8_t>& out) const noexcept;

private:
    explicit AM_ZipListing(zip* archive) : archive_(archive) {}

    zip* archive_;
    std::vector<Entry> entries_;
};
