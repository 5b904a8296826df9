// Splitting at single characters, as splitByRegex does with a bracket pattern.

#include "presets/AM_SplitText.h"

#include <array>

namespace AM_Presets {

std::vector<std::string_view> splitAtAnyOf(std::string_view text, std::string_view separators)
{
    std::array<bool, 256> isSeparator{};
    for (const char c : separators)
        isSeparator[static_cast<unsigned char>(c)] = true;
    const auto isBlank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = start;
        while (end < text.size() && !isSeparator[static_cast<unsigned char>(text[end])])
            ++end;
        const bool last = end == text.size();
        // The rest after the last separator counts only when it is not empty.
        if (last && end == start)
            break;
        std::size_t first = start;
        std::size_t stop = end;
        while (first != stop && isBlank(text[first]))
            ++first;
        while (first != stop && isBlank(text[stop - 1]))
            --stop;
        pieces.push_back(text.substr(first, stop - first));
        if (last)
            break;
        start = end + 1;
    }
    return pieces;
}

} // namespace AM_Presets
