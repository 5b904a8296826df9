// Fuzzes the formatted text engine the way outside text reaches it: as the
// source of scanFormatted with the formats of the system's readers
// (preferences, GUI scripts, patch text, the public parameters file), and,
// for robustness, as a format of printFormatted with fixed arguments.

#include "ObjectLibrary/AM_FormattedText.h"
#include "ObjectLibrary/AM_String.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

const char* const kScanFormats[] = {
    "%d:%s\"%s\" ", "%s:%s", "x=%f;%s", "%d %d", "%x %X", "%S:%d", "%c%s", "%u,%f,%s", "%.2f %s", "%s",
    "%lld %zu %hd", "%hhu:%llx:%Lf", "%ls%lc%.3lf",
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const unsigned choice = data[0];

    int number = 0;
    unsigned hex = 0;
    float real = 0;
    char small[4];
    char name[32];
    char character = 0;
    const char* format = kScanFormats[choice % (sizeof kScanFormats / sizeof kScanFormats[0])];
    try {
        scanFormatted(text.c_str(), format, &number, small, name);
        scanFormatted(std::string_view(text), format, &hex, &real, small);
        scanFormatted(text.c_str(), format, &character, name, &number);
        long long wide = 0;
        std::size_t size = 0;
        short narrow = 0;
        unsigned char byte = 0;
        long double precise = 0;
        scanFormatted(std::string_view(text), format, &wide, &size, &narrow);
        scanFormatted(text.c_str(), format, &byte, &wide, &precise);
    } catch (const AM_FormatError&) {
    }

    if (choice & 0x80) {
        AM_String string(text.c_str());
        const float quad[4] = {1.5f, -2.0f, 3.25f, 1e30f};
        char out[64];
        try {
            printFormatted(out, text.c_str(), 42, 3.5, "text", &string, quad, -7, 1e300, name);
            printFormatted(out, text.c_str(), 18446744073709551615ull, std::size_t{1} << 40, -9000000000ll, 2.5L, 'c');
            (void)formatText(text.c_str(), 1, 2, 3, 4.0, "s");
        } catch (const AM_FormatError&) {
        }
    }
    return 0;
}
