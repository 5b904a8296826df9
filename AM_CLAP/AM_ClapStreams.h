#pragma once
// Whole-buffer transfers over the host's state streams. Hosts may move fewer
// bytes per call than asked for, so both directions loop until done, the end
// of the stream or an error.

#include "AM_CLAP/AM_ClapAbi.h"

#include <cstddef>
#include <string>

namespace AM_Clap {

// [main] Writes all bytes; false when the stream reports an error or stops accepting bytes.
bool writeAll(const OStream* stream, const void* data, size_t size) noexcept;

// [main] Reads the stream to its end into `out` (replacing its contents); false
// on a read error, a null stream or more than `maxBytes` bytes (then `out`
// holds more than maxBytes, at most one read more, so the caller can say so).
bool readAll(const IStream* stream, std::string& out, size_t maxBytes) noexcept;

} // namespace AM_Clap
