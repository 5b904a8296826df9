#pragma once
// The tag of a menu entry (AM_MenuEntry::tag) as its two halves: the command
// code in the low 16 bits, a value in the high 16 (a slot, an index, a
// command number). The window system's dialog program answers with the tag
// as it was given and stored menus keep it, so the layout never changes;
// this type only packs and unpacks it in one place.
//
// Design notes:
// - The value reads back two ways, as the callers always have: value() with
//   a signed shift (a negative value comes back negative), highBits() as the
//   unsigned high half (0 .. 65535).

#include <cstdint>

struct AM_MenuTag {
    int32_t tag = 0;

    constexpr explicit AM_MenuTag(int32_t packed) noexcept : tag(packed) {}

    /// [any] The tag of command `code` with `value` in the high half.
    static constexpr int32_t make(int32_t code, int32_t value) noexcept
    {
        return static_cast<int32_t>((static_cast<uint32_t>(value) << 16) | static_cast<uint32_t>(code));
    }
    /// [any] The command code: the low 16 bits.
    constexpr int32_t code() const noexcept { return tag & 0xFFFF; }
    /// [any] The value by a signed shift.
    constexpr int32_t value() const noexcept { return tag >> 16; }
    /// [any] The high 16 bits as an unsigned number.
    constexpr int32_t highBits() const noexcept
    {
        return static_cast<int32_t>(static_cast<uint32_t>(tag) >> 16);
    }
};
