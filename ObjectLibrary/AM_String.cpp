/*
 * Grows its text by replacing the block: append() allocates room for old and new text, copies
 * both, frees the old block and rebuilds the name from the result.
 */
#include "ObjectLibrary/AM_String.h"

#include "ObjectLibrary/AM_TrackedAlloc.h"

#include <cstring>
#include <new>

AM_String::AM_String(const char* initial)
{
    if (initial && *initial)
        append(initial);
}

AM_String::~AM_String()
{
    trackedFree(text);
}

bool AM_String::append(const char* added)
{
    if (!added)
        return false;
    const std::size_t addedLength = std::strlen(added);
    if (addedLength == 0)
        return true;
    char* grown;
    try {
        grown = static_cast<char*>(trackedAlloc(length + addedLength + 1, __FILE__, __LINE__));
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (text)
        std::memcpy(grown, text, length);
    std::memcpy(grown + length, added, addedLength + 1);
    // The old block goes only after both copies, so the added text may lie inside this string's
    // own text.
    trackedFree(text);
    text = grown;
    length += addedLength;
    refreshName();
    return true;
}

void AM_String::refreshName()
{
    static constexpr char prefix[] = "AM_String:";
    constexpr std::size_t prefixLength = sizeof prefix - 1;
    // Prefix (10 bytes) and text (at most 32) fill 42 of the 43 zeroed bytes, so the last one
    // stays the terminator.
    std::memset(nameBuffer, 0, sizeof nameBuffer);
    std::memcpy(nameBuffer, prefix, prefixLength);
    if (text)
        std::memcpy(nameBuffer + prefixLength, text, strnlen(text, 32));
}
