#pragma once
// The engine's two random generators.
//
// - AM_SharedRandom: an additive/xor recurrence on two 32-bit words, zero at
//   load. The process-wide sequence serves the modulation mapper's randomize
//   and the script function "rand"; each audio manager keeps one of its own
//   for its sound (voice drift, oscillator start phases), reset with every
//   processing reset, so that a reset instance draws what a fresh one draws
//   and instances never disturb each other's sequence. Instances may render
//   on different host threads, so both words live in one 64-bit atomic and a
//   draw is a compare-and-swap loop: every draw takes exactly one step of the
//   sequence, no lock is taken and no step is lost or repeated.
// - AM_InstanceRandom: the per-instance multiply-with-carry pair (two 16-bit
//   MWC lanes) that the audio manager keeps for randomize; one thread only.

#include <atomic>
#include <bit>
#include <cstdint>

// [any] A real in [0, 1) whose 23 mantissa bits are the low 23 bits of bits:
// the float 1.0 with its mantissa replaced, minus 1.
inline float AM_mantissaToUnit(uint32_t bits) noexcept
{
    return std::bit_cast<float>(0x3f800000u | (bits & 0x007fffffu)) - 1.0f;
}

class AM_SharedRandom {
public:
    static constexpr uint32_t kStepA = 0x3336A4C3u;  // 859219139
    static constexpr uint32_t kMaskB = 0x0008C52Fu;  // 574767

    constexpr AM_SharedRandom() noexcept = default;

    // [any] One draw: a += kStepA, b = (b XOR kMaskB) + a; answers the unit
    // real of b. Lock-free; concurrent callers each get a distinct step.
    float next() noexcept;

    // [main] Puts both words back to zero (tests and instance-independent
    // reproducible runs only; never while others draw).
    void reset() noexcept { state.store(0, std::memory_order_relaxed); }

    // [any] The process-wide generator.
    static AM_SharedRandom& instance() noexcept;

private:
    // a in the low 32 bits, b in the high 32 bits.
    std::atomic<uint64_t> state{0};
};

// [any] A draw from the process-wide generator.
inline float AM_sharedRandom() noexcept { return AM_SharedRandom::instance().next(); }

struct AM_InstanceRandom {
    static constexpr uint32_t kSeedZ = 0x0056ca39u;  // 5687865
    static constexpr uint32_t kSeedW = 0x03e174beu;  // 65107134

    uint32_t z = kSeedZ;
    uint32_t w = kSeedW;

    // [owner's thread] Steps both lanes and answers the 32 bits (z << 16) + w.
    uint32_t nextBits() noexcept
    {
        z = 36969u * (z & 0xffffu) + static_cast<uint32_t>(static_cast<int32_t>(z) >> 16);
        w = 18000u * (w & 0xffffu) + static_cast<uint32_t>(static_cast<int32_t>(w) >> 16);
        return (z << 16) + w;
    }
    // [owner's thread] A real in [0, 1) from the next step.
    float next() noexcept { return AM_mantissaToUnit(nextBits()); }
};
