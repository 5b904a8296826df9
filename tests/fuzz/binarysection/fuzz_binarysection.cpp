// Feeds arbitrary bytes to the binary-section decoder as the text after a
// "$$$$" marker, with the expected byte count taken from the first two input
// bytes, into an exact-size output so that any write beyond the count is
// caught. The same bytes are then encoded and must decode back unchanged.

#include "AudioModulesFrame/AM_BinarySection.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The decoder reports on standard output; keep the fuzzer's log readable.
    std::freopen("/dev/null", "w", stdout);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 1 << 20)
        return 0;
    const std::uint64_t count = (std::uint64_t(data[0]) << 8 | data[1]) + 1;
    // An exact-size copy without terminator: reads past the end are caught.
    std::vector<char> text(data + 2, data + size);
    std::vector<std::uint8_t> out(count);
    const auto result = AM_BinarySection::decode(text.data(), text.size(), count, out.data(), out.size());
    if (result.bytesDecoded > count)
        std::abort();
    if (!result.valid && result.message.empty())
        std::abort();

    const std::string encoded = AM_BinarySection::encode(data, size);
    if (encoded.empty() || encoded.size() > AM_BinarySection::maxEncodedLength(size))
        std::abort();
    std::vector<std::uint8_t> back(size);
    const auto again = AM_BinarySection::decode(encoded.data(), encoded.size(), size, back.data(), back.size());
    if (!again.valid || again.bytesDecoded != size || std::memcmp(back.data(), data, size) != 0)
        std::abort();
    return 0;
}
