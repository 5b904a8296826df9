// Feeds arbitrary bytes to the reader of the values in a host state's footer
// and checks that every pair it takes names a parameter of the list and
// holds a finite value, and that those values, made to wait and written
// again, read back the same.

#include "AM_VST/common/AM_VstParameterValues.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

constexpr std::uint32_t kParameters = 160;
constexpr std::string_view kKey = "vst3-value-";

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    AM_Vst::AM_VstParameterValues values;
    check(values.resize(kParameters));
    const std::string_view footer(reinterpret_cast<const char*>(data), size);
    const auto pairs = values.readFooterLines(footer, kKey);
    for (const auto& [index, value] : pairs) {
        check(index < kParameters && std::isfinite(value));
        values.store(index, value);
    }
    // The newest value of each parameter survives the round trip exactly.
    const auto again = values.readFooterLines(values.footerLines(kKey), kKey);
    for (const auto& [index, value] : again) {
        double waiting = 0.0;
        check(values.peek(index, waiting) && waiting == value);
    }
    std::size_t waitingCount = 0;
    for (std::uint32_t i = 0; i < kParameters; ++i) {
        double waiting = 0.0;
        waitingCount += values.peek(i, waiting);
    }
    check(again.size() == waitingCount);
    return 0;
}
