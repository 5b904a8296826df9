// Feeds arbitrary bytes to the public parameters file reader and checks that
// every entry it takes keeps within its fields: a number of 0 .. 999999999,
// module and parameter names of 1 to 8 characters without control
// characters, and a display name of 1 to 63 characters.

#include "AudioModulesFrame/AM_PublicParamsFile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkName(const char* text, std::size_t limit)
{
    const std::size_t length = strnlen(text, limit + 1);
    check(length >= 1 && length <= limit);
    for (std::size_t i = 0; i < length; ++i)
        check(static_cast<unsigned char>(text[i]) >= 0x20 && text[i] != 0x7f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    int lines = 0;
    AM_PublicParamsFile::readText(text, [&](int number, AM_PublicParamsFile::Fault fault,
                                            const AM_PublicParamsFile::Line& line) {
        check(number == ++lines);
        if (fault != AM_PublicParamsFile::Fault::None)
            return;
        check(line.publicNumber >= 0 && line.publicNumber <= 999999999);
        checkName(line.module, AM_PublicParamsFile::kMaxNameLength);
        checkName(line.parameter, AM_PublicParamsFile::kMaxNameLength);
        checkName(line.displayName, AM_PublicParamsFile::kMaxDisplayNameLength);
    });
    return 0;
}
