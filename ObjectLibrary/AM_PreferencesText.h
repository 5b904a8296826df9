#pragma once
// Text helpers of the preferences and MIDI assignment files: cutting texts
// to their fixed fields at a UTF-8 boundary, and the percent-encoding that
// lets a preference text hold what the tagged-record syntax cannot carry.
//
// Design notes:
// - The tagged-record syntax has no escapes: a single quote always toggles
//   quoting, '=' and tabs inside quotes become blanks, a line break ends the
//   record and "//" or "/*" start a comment even inside quotes. The stored
//   text "group:name:value" also splits at every colon not preceded by a
//   backslash. Such characters are written as %XX (upper-case hex) and
//   decoded on reading, so every text reads back unchanged.
// - Only the codes of those characters are decoded (09 0A 0D 25 27 2F 3A 3D
//   5C); a '%' is itself encoded only where it would otherwise be read as
//   one of them. Texts without any of them are written unchanged, so files
//   written before keep their exact form.
// - No shared state; every function may run on any thread.

#include <cstddef>
#include <string>
#include <string_view>

/// Where an encoded text goes; the colon and backslash rules apply to the
/// three parts of a stored preference text only.
enum class AM_RecordTextPart { Group, Name, Value, Plain };

/// Length of the longest prefix of `text` of at most `maxBytes` bytes that
/// does not end inside a UTF-8 sequence. [any]
std::size_t utf8CutLength(std::string_view text, std::size_t maxBytes) noexcept;

/// Copies `text` into `dest` (capacity bytes, terminator included), cut at a
/// UTF-8 boundary to capacity - 1 bytes; the rest of `dest` is zero-filled.
/// Returns whether the text had to be cut. [any]
bool copyUtf8Cut(char* dest, std::size_t capacity, std::string_view text) noexcept;

template <std::size_t N>
bool copyUtf8Cut(char (&dest)[N], std::string_view text) noexcept
{
    return copyUtf8Cut(dest, N, text);
}

/// Percent-encodes what a quoted attribute value (and, for the three parts,
/// the colon split) cannot carry. Called by the preferences writer. [any]
std::string encodeRecordText(std::string_view text, AM_RecordTextPart part);

/// Reverses encodeRecordText; other '%' sequences stay as they are. Called by
/// the preferences reader after splitting. [any]
std::string decodeRecordText(std::string_view text);
