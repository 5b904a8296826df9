#pragma once
// Reading the meta block of a patch text: the seven keyed, quoted texts
// (bank, author, description, usage, categories, features, character) in the
// "/*@Meta ... */" comment that the patch writer puts before the header lines.
//
// Design note:
// - The block starts at the first "@Meta" of the text (else the first
//   "@meta") and ends at the first "*/" outside a quoted value. Keys are
//   matched only outside quoted values, so a "Features:" inside a description
//   is never taken for the key.
// - A value is the text between the single quote after its key (blanks and
//   control characters may stand between) and the next quote that no
//   backslash protects. unescape() is the exact inverse of escapeText: "\n"
//   gives LF, "\r" CR, "\t" a tab, "\\", "\'" and "\"" their character; a
//   backslash before any other character stays with it.
// - Threads: any; pure functions.

#include <cstddef>
#include <string>
#include <string_view>

namespace AM_PatchMeta {

// Keys in the order the patch writer writes them.
enum Key : int { kBank, kAuthor, kDescription, kUsage, kCategories, kFeatures, kCharacter, kKeyCount };

// [any] "Bank:", "Author:", ... for a key.
const char* keyText(Key key) noexcept;

struct Value {
    bool found = false;
    std::size_t begin = 0;  // first character after the opening quote
    std::size_t end = 0;    // the closing quote
    std::string_view raw(std::string_view text) const { return text.substr(begin, end - begin); }
};

struct Block {
    bool present = false;      // "@Meta" or "@meta" occurs
    bool countsAsUtf8 = false; // the text begins with "/*@Meta" or "/*@meta"
    Value values[kKeyCount];
    bool anyValue = false;
    bool closed = false;       // a "*/" follows the last value
    // Where the parameter lines begin: just after the first "*/" that follows
    // the last value; just after the last value when no "*/" follows (a
    // malformed block, closed false); 0 when no value was found.
    std::size_t linesStart = 0;
};

// [any] Finds the meta block of a patch text and its values.
Block findBlock(std::string_view text);

// [any] Removes the escapes of a meta value.
std::string unescape(std::string_view raw);

// [any] The longest prefix of text that has at most maxBytes bytes and does
// not end inside a UTF-8 sequence (a lead byte without all of its
// continuation bytes is dropped with them).
std::string_view cutAtUtf8Boundary(std::string_view text, std::size_t maxBytes) noexcept;

} // namespace AM_PatchMeta
