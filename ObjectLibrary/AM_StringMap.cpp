/*
 * Keeps a bounded, key-ordered map and converts it to and from a one-line text. Writing escapes
 * both separators while the entries are joined. Reading takes two steps: splitEntries() cuts the
 * whole text but leaves the escapes in place, then fromString() parts key from value, unescapes
 * each and hands them to set(), so the bound applies to read entries too.
 */
#include "ObjectLibrary/AM_StringMap.h"

#include <cstring>

namespace {

// Up to the first zero byte, as the text form carries C strings.
std::string_view untilZero(const std::string& text)
{
    return std::string_view(text.data(), strnlen(text.data(), text.size()));
}

void appendEscaped(std::string& out, std::string_view text)
{
    std::string step;
    step.reserve(text.size());
    for (char c : text) {
        if (c == '>') {
            step += '\\';
        }
        step += c;
    }
    // The marks added for '>' contain no ':', so this second pass leaves them alone: a>b:c becomes
    // a\>b\:c.
    for (char c : step) {
        if (c == ':') {
            out += '\\';
        }
        out += c;
    }
}

std::string replaceAll(std::string_view text, std::string_view from, char to)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (text.substr(i, from.size()) == from) {
            out += to;
            i += from.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

std::string unescape(std::string_view text)
{
    return replaceAll(replaceAll(text, "\\>", '>'), "\\:", ':');
}

} // namespace

StringMap::StringMap(int32_t bound)
    : maxEntries(bound)
{
}

void StringMap::set(std::string_view key, std::string_view value)
{
    if (auto found = entries.find(key); found != entries.end()) {
        found->second.assign(value);
        return;
    }
    // Only new keys get here, so a full map still accepts replacements. With a bound of 2 a third
    // key is dropped without notice.
    if (entries.size() + 1 > static_cast<uint32_t>(maxEntries)) {
        return;
    }
    entries.emplace(std::string(key), std::string(value));
}

std::string StringMap::get(std::string_view key) const
{
    const auto found = entries.find(key);
    return found == entries.end() ? std::string() : found->second;
}

void StringMap::erase(std::string_view key)
{
    if (auto found = entries.find(key); found != entries.end()) {
        entries.erase(found);
    }
}

void StringMap::eraseReferrers(std::string_view key)
{
    // Every pass erases one entry, so the walk ends whatever the map holds.
    for (;;) {
        // Each search starts over because the nested call may have erased any entry, including the
        // one a saved iterator would point to.
        auto referrer = entries.begin();
        while (referrer != entries.end() && referrer->second != key) {
            ++referrer;
        }
        if (referrer == entries.end()) {
            return;
        }
        // Copied because erasing destroys the entry while the nested call still compares against
        // its key. With a>b and b>c, erasing the referrers of c removes b and then a.
        const std::string referrerKey = referrer->first;
        entries.erase(referrer);
        eraseReferrers(referrerKey);
    }
}

std::string StringMap::toString() const
{
    std::string out;
    bool first = true;
    for (const auto& [key, value] : entries) {
        if (!first) {
            out += ':';
        }
        first = false;
        appendEscaped(out, untilZero(key));
        out += '>';
        appendEscaped(out, untilZero(value));
    }
    return out;
}

void StringMap::fromString(std::string_view text)
{
    // In a\>b>c the '>' at index 2 follows a backslash and is passed over; the one at index 4
    // splits the text into key a>b and value c.
    for (size_t i = 1; i < text.size(); ++i) {
        if (text[i] == '>' && text[i - 1] != '\\') {
            set(unescape(text.substr(0, i)), unescape(text.substr(i + 1)));
            return;
        }
    }
}

std::vector<std::string> StringMap::splitEntries(std::string_view text)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ':' && (i == 0 || text[i - 1] != '\\')) {
            pieces.emplace_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    // What follows the last separator is a piece even when empty, so an empty text gives one empty
    // piece, which fromString() ignores.
    pieces.emplace_back(text.substr(start));
    return pieces;
}

std::vector<std::pair<std::string, std::string>> StringMap::items() const
{
    return {entries.begin(), entries.end()};
}
