#pragma once
// Text and stream helpers of the VST3 adapter: UTF-8 to the interface's
// UTF-16 fields and back, fixed 8-bit fields, and whole-buffer transfers over
// the host's IBStream (which may move fewer bytes per call than asked for).

#include "AM_VST3/AM_Vst3Base.h"

#include <cstddef>
#include <string>

namespace AM_Vst3 {

// [any] Copies UTF-8 text into a UTF-16 field of `capacity` units, cut at a
// whole code point, always zero-terminated. Invalid bytes become U+FFFD.
void copyUtf8ToUtf16(char16* dst, size_t capacity, const char* utf8) noexcept;

// [any] UTF-16 text (zero-terminated, at most `maxUnits` units read) as UTF-8.
std::string utf16ToUtf8(const char16* text, size_t maxUnits = 128);

// [any] Copies text into an 8-bit field of `capacity` bytes, cut at a whole
// UTF-8 code point, always zero-terminated.
void copyUtf8(char* dst, size_t capacity, const char* utf8) noexcept;

// [main] Writes all bytes to the stream; false on an error or a stream that stops taking bytes.
bool writeAll(IBStream* stream, const void* data, size_t size) noexcept;

// [main] Reads from the current position to the end of the stream into `out`;
// false on a read error, a null stream or more than `maxBytes` bytes (then
// `out` holds more than maxBytes, at most one read more).
bool readAll(IBStream* stream, std::string& out, size_t maxBytes) noexcept;

} // namespace AM_Vst3
