/*
 * Finds the quoted texts in a patch's meta comment and turns them back into plain text. findBlock
 * records offsets, not copies, so a Value must be read against the same text it was found in. The
 * slice it yields still holds its backslashes, and unescape removes them in a second step.
 * cutAtUtf8Boundary stands apart: it shortens a text to a byte limit.
 */
#include "AudioModulesFrame/AM_PatchMeta.h"

#include <algorithm>
#include <cstring>

namespace AM_PatchMeta {

namespace {

constexpr const char* kKeys[kKeyCount] = {"Bank:",       "Author:",   "Description:", "Usage:",
                                          "Categories:", "Features:", "Character:"};

// The quote that ends a value whose text starts at from; npos when none.
std::size_t closingQuote(std::string_view text, std::size_t from)
{
    // A backslash takes the next character with it, whatever it is. In a\'b' the quote at 2 is
    // stepped over and the one at 4 is returned; in a\\' the two backslashes form a pair, so the
    // quote at 3 ends the value.
    for (std::size_t at = from; at < text.size(); ++at) {
        if (text[at] == '\\') {
            ++at;
            continue;
        }
        if (text[at] == '\'')
            return at;
    }
    return std::string_view::npos;
}

bool isBlankOrControl(char c)
{
    const auto code = static_cast<unsigned char>(c);
    return code >= 1 && code <= 32;
}

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

std::size_t sequenceLength(unsigned char lead)
{
    if (lead >= 0xF0 && lead <= 0xF7)
        return 4;
    // 0xF8 to 0xFF also arrive here; they begin no sequence and count as single bytes.
    if (lead >= 0xE0)
        return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

} // namespace

const char* keyText(Key key) noexcept
{
    return key >= 0 && key < kKeyCount ? kKeys[key] : "";
}

Block findBlock(std::string_view text)
{
    Block block;
    block.countsAsUtf8 = text.substr(0, 7) == "/*@Meta" || text.substr(0, 7) == "/*@meta";
    std::size_t at = text.find("@Meta");
    if (at == std::string_view::npos)
        at = text.find("@meta");
    if (at == std::string_view::npos)
        return block;
    block.present = true;

    bool tried[kKeyCount] = {};
    std::size_t lastEnd = 0;
    while (at < text.size()) {
        if (text.compare(at, 2, "*/") == 0)
            break;
        if (text[at] == '\'') {
            // A quoted text that belongs to no key we know: skipped whole.
            const std::size_t close = closingQuote(text, at + 1);
            if (close == std::string_view::npos)
                break;
            at = close + 1;
            continue;
        }
        // Keys are compared only where their first letter stands.
        int key = -1;
        for (int k = 0; k < kKeyCount && key < 0; ++k) {
            // A key already tried no longer matches, so a second "Bank:" is walked over and its
            // quoted text is skipped whole by the branch above.
            if (!tried[k] && text[at] == kKeys[k][0] && text.compare(at, std::strlen(kKeys[k]), kKeys[k]) == 0)
                key = k;
        }
        if (key < 0) {
            ++at;
            continue;
        }
        // The first occurrence decides: without a quoted value the key is absent.
        tried[key] = true;
        std::size_t quote = at + std::strlen(kKeys[key]);
        while (quote < text.size() && isBlankOrControl(text[quote]))
            ++quote;
        if (quote >= text.size() || text[quote] != '\'') {
            // Goes on at the character that was no quote, since it may begin another key: in
            // Bank:Author:'x' the bank stays absent and the author is x.
            at = quote;
            continue;
        }
        const std::size_t close = closingQuote(text, quote + 1);
        if (close == std::string_view::npos)
            break;
        block.values[key] = {true, quote + 1, close};
        block.anyValue = true;
        lastEnd = std::max(lastEnd, close + 1);
        at = close + 1;
    }
    if (block.anyValue) {
        const std::size_t end = text.find("*/", lastEnd);
        block.closed = end != std::string_view::npos;
        block.linesStart = block.closed ? end + 2 : lastEnd;
    }
    return block;
}

std::string unescape(std::string_view raw)
{
    std::string text;
    text.reserve(raw.size());
    for (std::size_t at = 0; at < raw.size(); ++at) {
        const char c = raw[at];
        // A backslash in last place has nothing to pair with and is kept.
        if (c != '\\' || at + 1 >= raw.size()) {
            text += c;
            continue;
        }
        const char escaped = raw[at + 1];
        switch (escaped) {
        case '\\': text += '\\'; break;
        case 't': text += '\t'; break;
        case 'n': text += '\n'; break;
        case 'r': text += '\r'; break;
        case '"': text += '"'; break;
        case '\'': text += '\''; break;
        default:
            text += c;
            text += escaped;
            break;
        }
        ++at;
    }
    return text;
}

std::string_view cutAtUtf8Boundary(std::string_view text, std::size_t maxBytes) noexcept
{
    std::size_t cut = std::min(maxBytes, text.size());
    const auto byteAt = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    // Back to the lead byte of the last sequence in the prefix; drop that
    // sequence when the prefix does not hold all of it.
    std::size_t lead = cut;
    // Four steps cover the longest sequence. For the bytes 61 C3 A9 and a limit of 2, lead stops
    // at C3 (offset 1); its two bytes would end at 3, past the cut, so the cut becomes 1. With a
    // limit of 3 the sequence fits and stays.
    for (int steps = 0; lead > 0 && steps < 4; ++steps) {
        --lead;
        if (!isContinuation(byteAt(lead)))
            break;
    }
    if (lead < cut && !isContinuation(byteAt(lead)) && lead + sequenceLength(byteAt(lead)) > cut)
        cut = lead;
    return text.substr(0, cut);
}

} // namespace AM_PatchMeta
