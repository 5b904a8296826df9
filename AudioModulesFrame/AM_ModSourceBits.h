#pragma once
// The two numberings of modulation sources in 32-bit words of the engine
// record. They differ by one on purpose and must not be mixed up:
// - usage words (the ModU1/ModU2 parameters, the modules' output masks):
//   source n from 1 to 23 is bit n - 1 of word 0, n from 24 to 46 is bit
//   n - 24 of word 1; the words are reals in [1, 2) whose 23 mantissa bits
//   carry the flags, so nothing beyond bit 22 is ever used;
// - bipolar source masks: source s from 0 to 22 is bit s of word 0, s from 23
//   to 54 is bit s - 23 of word 1.
// A source beyond what a word holds gets no bit (never a shift past the word).

#include <bit>
#include <cstdint>

struct AM_SourceBit {
    int word = 0;       // 0 or 1
    uint32_t mask = 0;  // the one bit; 0 when the source has none
    bool valid() const noexcept { return mask != 0; }
};

// [any] The usage-word bit of source n (1 .. 46); none outside.
constexpr AM_SourceBit AM_usageBit(int source) noexcept
{
    if (source >= 1 && source <= 23)
        return {0, uint32_t{1} << (source - 1)};
    if (source >= 24 && source <= 46)
        return {1, uint32_t{1} << (source - 24)};
    return {};
}

// [any] The bipolar-mask bit of source s (0 .. 54); none outside.
constexpr AM_SourceBit AM_bipolarMaskBit(int source) noexcept
{
    if (source >= 0 && source <= 22)
        return {0, uint32_t{1} << source};
    if (source >= 23 && source <= 54)
        return {1, uint32_t{1} << (source - 23)};
    return {};
}

// Usage words as reals: the 23 flag bits under the exponent of 1.0.
inline constexpr uint32_t kUsageFlagBits = 0x7fffff;
inline constexpr uint32_t kUsageOneBits = 0x3f800000;

// [any] The real that stores the flag bits of a usage word.
constexpr float AM_usageWordValue(uint32_t flags) noexcept
{
    return std::bit_cast<float>((flags & kUsageFlagBits) | kUsageOneBits);
}

// [any] The flag bits of a usage word.
constexpr uint32_t AM_usageWordFlags(float word) noexcept
{
    return std::bit_cast<uint32_t>(word) & kUsageFlagBits;
}
