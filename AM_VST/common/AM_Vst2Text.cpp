#include "AM_VST/common/AM_Vst2Text.h"

namespace AM_Vst2 {

size_t copyText(char* dst, size_t capacity, const char* text) noexcept
{
    if (!dst || capacity == 0)
        return 0;
    size_t length = 0;
    if (text) {
        while (text[length] && length + 1 < capacity)
            ++length;
        // A cut inside a multi-byte sequence drops the whole sequence.
        if (text[length]) {
            while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
                --length;
        }
        for (size_t i = 0; i < length; ++i)
            dst[i] = text[i];
    }
    dst[length] = 0;
    return length;
}

} // namespace AM_Vst2
