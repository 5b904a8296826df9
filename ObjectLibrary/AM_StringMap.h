#pragma once
// StringMap: a small ordered map from text keys to text values with a bound
// on its number of entries, and a one-line text form for a preference or a
// parameter text. The patch cables keep their name-to-name links in one.
//
// Design notes:
// - Entries are held in ascending key order; keys compare as unsigned
//   bytes, a prefix before the longer key. Keys are unique.
// - The bound (maxEntries) limits what set() may add; it is compared as an
//   unsigned number, so a negative bound refuses nothing. Replacing the
//   value of a present key always succeeds.
// - Text form: "key>value" entries in key order joined by ":"; in key and
//   value every ">" is written "\>" and then every ":" "\:". A backslash is
//   not escaped, so a key or value ending in one does not read back, and an
//   entry with an empty key is skipped on reading (the search for ">" starts
//   at the second character). Keys and values are written up to their first
//   zero byte.
// - fromString() reads one entry; a whole written map is first cut with
//   splitEntries() at every ":" not preceded by "\".
// - Threads: none of its own; the owner's thread only.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class StringMap {
public:
    /// [any] An empty map that set() fills up to maxEntries entries.
    explicit StringMap(int32_t maxEntries);

    /// [any] Replaces the value of a present key, or adds the entry unless
    /// the map already holds maxEntries entries (then nothing happens).
    void set(std::string_view key, std::string_view value);
    /// [any] A copy of the key's value; the empty text for an absent key
    /// (which is not added).
    std::string get(std::string_view key) const;
    /// [any] Removes the key's entry; an absent key is no error.
    void erase(std::string_view key);
    /// [any] Removes every entry whose value is the key and, for each one
    /// removed, every entry whose value is that entry's key, and so on; ends
    /// for any contents, cycles included.
    void eraseReferrers(std::string_view key);

    /// [any] The whole map in its text form (see the design notes).
    std::string toString() const;
    /// [any] Reads one "key>value" entry and stores it with set(); a text
    /// without an unescaped ">" after its first character is ignored.
    void fromString(std::string_view text);
    /// [any] Cuts a written map at every ":" not preceded by "\" into the
    /// pieces fromString() reads.
    static std::vector<std::string> splitEntries(std::string_view text);

    size_t size() const { return entries.size(); }
    int32_t getMaxEntries() const { return maxEntries; }
    /// [any] The entries in key order.
    std::vector<std::pair<std::string, std::string>> items() const;

private:
    // std::string's ordering compares as unsigned bytes (char_traits<char>).
    std::map<std::string, std::string, std::less<>> entries;
    int32_t maxEntries;
};
