// Feeds arbitrary bytes as a ".zip" file to the file-type scan of the preset
// browser (AM_Parser::scanFileTypes, which lists the archive and reads the
// head of its first ".z2o" entry), then lists it directly and reads the head
// of every entry. Nothing may crash, leak or read past what it was allowed:
// a head is never longer than asked for, and an archive that is no archive
// gives no listing.

#include "presets/AM_Parser.h"
#include "presets/AM_ZipListing.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 18)
        return 0;
    struct ScratchFile {
        std::string path = "/tmp/fuzz_ziplisting_" + std::to_string(::getpid()) + ".zip";
        ~ScratchFile() { std::remove(path.c_str()); }
    };
    static const ScratchFile scratch;
    {
        std::ofstream out(scratch.path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    const AM_Parser::TypeScanResult result = AM_Parser::scanFileTypes(scratch.path, "Drumkrake");
    (void)result;

    const auto listing = AM_ZipListing::open(scratch.path);
    if (!listing)
        return 0;
    constexpr std::size_t kHead = 512;
    std::vector<std::uint8_t> head;
    std::size_t read = 0;
    for (const AM_ZipListing::Entry& entry : listing->entries()) {
        if (++read > 64)
            break;
        if (listing->readHead(entry.index, kHead, head) && head.size() > kHead)
            std::abort();
    }
    return 0;
}
