#pragma once
// Small text helpers of the framework's file readers and writers: a line reader
// over a text in memory, the backslash escaping of texts stored in patch and
// preset files, NFD normalisation cut at character-cluster boundaries, 8-bit
// code-page conversion, and splitting, trimming and extension stripping.
// Texts are UTF-8 in std::string unless stated otherwise. None of these keep
// shared state; all may run on any thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A cursor over a zero-terminated text held in memory (not owned).
// Used by the patch reader and the preset readers on the main thread.
class TextLineReader {
public:
    // [any] text must stay valid and zero-terminated while the reader is used.
    TextLineReader(const char* text, bool skipBlanksAndComments) noexcept
        : text(text), skipBlanksAndComments(skipBlanksAndComments) {}

    // [any] Reads the next line into out (which needs maxLen + 1 bytes): at most
    // maxLen characters are stored, the rest of the line is read and dropped.
    // Returns 0 at the end of the text (out untouched), else the stored
    // character count plus 1. With the skip flag, leading blanks and tabs and
    // "//" and "/* */" comments are removed; a block comment ends the line.
    int32_t readLine(char* out, int32_t maxLen) noexcept;

    const char* text;
    int32_t position = 0;   // index of the next character to read
    int32_t lineNumber = 0; // lines read, plus line feeds inside skipped block comments
    bool skipBlanksAndComments;
};

// [any] Backslash escaping of a text stored in patch and preset files: tab, line
// feed, carriage return, both quotes and the backslash become two characters.
// Zero bytes inside length are copied.
std::string escapeText(const char* text, std::size_t length);

// [any] Reverse of escapeText as stored files expect it: both line-break escapes
// give a carriage return, an escaped CR/LF pair gives one, an unknown escape
// gives a lone backslash (the character after it is dropped), a zero byte ends
// the text.
std::string unescapeText(std::string_view text);

// [any] Canonical decomposition (NFD) of text, keeping whole grapheme clusters
// while the result stays below maxBytes bytes; callers pass the field capacity
// minus one. Empty when normalisation fails.
std::string normalizeUtf8Decomposed(const char* text, std::size_t maxBytes);

// [any] Converts 8-bit text to UTF-8: type 1 Mac OS Roman, type 2 Windows-1252
// (zero bytes dropped); any other type copies the bytes unchanged.
std::string convertCodePageToUtf8(std::size_t length, const unsigned char* bytes, int32_t type);

// [any] Splits at separator unless it follows an odd run of backslashes; pieces
// keep their backslashes, empty pieces are dropped.
std::vector<std::string> splitString(const std::string& text, char separator);

// [any] Copies each string without surrounding blanks, tabs, CR and LF; with
// dropEmpty the strings that end up empty are left out.
std::vector<std::string> copyStringList(const std::vector<std::string>& list, bool dropEmpty);

// [any] The pieces of text between the matches of the ECMAScript regular
// expression `pattern`, each trimmed of surrounding white space (blanks, tabs,
// CR, LF, FF, VT). A piece before the first match or between two adjacent
// matches stays as an empty text; an empty piece after the last match is
// dropped; a text without a match is one piece; an empty text gives none.
// Patterns are program constants ("[,]", "[\n\r]", "[/]"); a bad pattern
// throws std::regex_error. Used by the tags database, the tag model and the search.
std::vector<std::string> splitByRegex(std::string_view text, const char* pattern);

// [any] Cuts ".ext" off path in place for the first entry of the comma-separated
// extension list (no dots, case-sensitive) that path ends with.
void stripFileExtension(char* path, const char* extensions) noexcept;
