/*
 * Advances the generator by compare-and-swap, packing both words into one atomic value so they
 * change together.
 */
#include "AudioModulesFrame/AM_Random.h"

float AM_SharedRandom::next() noexcept
{
    uint64_t old = state.load(std::memory_order_relaxed);
    uint64_t next;
    uint32_t b;
    // A failed exchange reloads old, so both words are recomputed. From zero, the first b is
    // 0x333F69F2.
    do {
        const uint32_t a = static_cast<uint32_t>(old) + kStepA;
        b = (static_cast<uint32_t>(old >> 32) ^ kMaskB) + a;
        next = (static_cast<uint64_t>(b) << 32) | a;
    } while (!state.compare_exchange_weak(old, next, std::memory_order_relaxed));
    return AM_mantissaToUnit(b);
}

AM_SharedRandom& AM_SharedRandom::instance() noexcept
{
    // constinit: zero at load, no guarded static initialisation on the audio thread.
    static constinit AM_SharedRandom shared;
    return shared;
}
