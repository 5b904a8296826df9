// splitByRegex, in a unit of its own: GCC 12 reports -Wmaybe-uninitialized
// inside libstdc++'s regex automaton when it is built with the sanitizers (a
// false positive of the optimiser), so <regex> is read with that warning off
// and before anything else includes the std::function header.

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#include "ObjectLibrary/AM_TextUtils.h"

std::vector<std::string> splitByRegex(std::string_view text, const char* pattern)
{
    const std::regex expression(pattern, std::regex::ECMAScript);
    const auto isBlank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    std::vector<std::string> pieces;
    // The token iterator would give one empty piece for an empty text.
    if (text.empty())
        return pieces;
    // Submatch -1 walks the text between the matches.
    using Iterator = std::regex_token_iterator<std::string_view::const_iterator>;
    for (Iterator it(text.begin(), text.end(), expression, -1), end; it != end; ++it) {
        auto first = it->first;
        auto last = it->second;
        while (first != last && isBlank(*first))
            ++first;
        while (first != last && isBlank(*(last - 1)))
            --last;
        pieces.emplace_back(first, last);
    }
    return pieces;
}
