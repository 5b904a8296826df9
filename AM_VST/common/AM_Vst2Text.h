#pragma once
// Text helpers of the VST2 adapter: hosts hand fixed buffers, often shorter
// than the texts (8 bytes for parameter labels), and overrun them silently.

#include <cstddef>

namespace AM_Vst2 {

// [any] Copies text into a buffer of `capacity` bytes, cut at a whole UTF-8
// code point, always zero-terminated. Returns the bytes copied.
size_t copyText(char* dst, size_t capacity, const char* text) noexcept;

} // namespace AM_Vst2
