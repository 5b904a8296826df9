/*
 * Loops over the host's stream callbacks, checking each returned count before using it, since a
 * count beyond the request would run past the buffer.
 */
#include "AM_CLAP/AM_ClapStreams.h"

#include <new>

namespace AM_Clap {

bool writeAll(const OStream* stream, const void* data, size_t size) noexcept
{
    // Null data is accepted for zero bytes, which succeeds without calling the stream.
    if (!stream || !stream->write || (!data && size > 0))
        return false;
    const auto* bytes = static_cast<const unsigned char*>(data);
    size_t done = 0;
    while (done < size) {
        const int64_t written = stream->write(stream, bytes + done, size - done);
        // A stream that takes nothing would loop forever: treat it as full.
        if (written <= 0 || uint64_t(written) > size - done)
            return false;
        done += size_t(written);
    }
    return true;
}

bool readAll(const IStream* stream, std::string& out, size_t maxBytes) noexcept
{
    out.clear();
    if (!stream || !stream->read)
        return false;
    try {
        char chunk[4096];
        for (;;) {
            const int64_t got = stream->read(stream, chunk, sizeof(chunk));
            if (got == 0)
                return true;
            if (got < 0 || uint64_t(got) > sizeof(chunk))
                return false;
            out.append(chunk, size_t(got));
            // Checked after each chunk, so an endless stream cannot grow the string without bound.
            if (out.size() > maxBytes)
                return false;
        }
    } catch (const std::bad_alloc&) {
        // Running out of memory leaves no partial contents behind.
        out.clear();
        return false;
    }
}

} // namespace AM_Clap
