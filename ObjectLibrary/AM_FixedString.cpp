/*
 * Bounded copy for name fields; src must be non-null and outside dest.
 */
#include "ObjectLibrary/AM_FixedString.h"

void assignFixedString32(FixedString32& dest, const char* src) noexcept
{
    const std::size_t length = strnlen(src, FixedString32::capacity - 1);
    std::memcpy(dest.text, src, length);
    dest.text[length] = '\0';
}
