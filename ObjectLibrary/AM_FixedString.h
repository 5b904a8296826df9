#pragma once
// FixedString32: the 32-byte name field of the shared name tables, of module,
// control and list-entry names. At most 31 characters and a terminating zero;
// the bytes behind the terminator carry no meaning.

#include <cstddef>
#include <cstring>
#include <string_view>

struct FixedString32 {
    static constexpr std::size_t capacity = 32;

    char text[capacity];

    // [any] The text, never read past the 32 bytes (a field written by other
    // code may lack its terminator).
    std::string_view view() const noexcept { return {text, strnlen(text, capacity)}; }
    // [any] The text as a C string; only valid for fields filled by assignFixedString32.
    const char* c_str() const noexcept { return text; }
    bool empty() const noexcept { return text[0] == '\0'; }
};
static_assert(sizeof(FixedString32) == 32, "name tables are addressed as start + 32 bytes per index");

// [any] Copies src (zero-terminated) into dest, cut to 31 characters, always
// terminated. Bytes of dest behind the terminator keep their previous contents.
void assignFixedString32(FixedString32& dest, const char* src) noexcept;

// [any] Compile-time form used to build the constant tables: the whole field
// behind the text is zero.
constexpr FixedString32 makeFixedString32(std::string_view src) noexcept
{
    FixedString32 result{};
    const std::size_t length = src.size() < FixedString32::capacity - 1 ? src.size() : FixedString32::capacity - 1;
    for (std::size_t i = 0; i < length; ++i)
        result.text[i] = src[i];
    return result;
}
