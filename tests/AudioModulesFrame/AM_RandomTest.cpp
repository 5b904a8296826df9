/*
 * Pins both random generators to exact bit patterns, so a change to their arithmetic or starting
 * state shows at once. mantissaOf turns a float draw back into the 23 bits it was made from, which
 * the fixed-value tests compare with known words.
 */
#include "AudioModulesFrame/AM_Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <thread>
#include <vector>

namespace {

// Adding 1 moves a draw into [1, 2), where the exponent is constant and the low 23 bits hold the
// fraction: 0.5 becomes 1.5 and gives 0x400000.
uint32_t mantissaOf(float unit)
{
    return std::bit_cast<uint32_t>(unit + 1.0f) & 0x7fffffu;
}

TEST(SharedRandom, FollowsTheRecurrenceFromZero)
{
    // a += 0x3336A4C3, b = (b ^ 0x8C52F) + a; the draw is the low 23 bits of b.
    AM_SharedRandom generator;
    // First step: a = 0x3336A4C3 and b = 0x8C52F + a = 0x333F69F2. The third sum is 0x133502195
    // and wraps to 32 bits.
    const uint32_t expectedB[] = {0x333f69f2u, 0x99a4f663u, 0x33502195u};
    for (uint32_t b : expectedB) {
        const float r = generator.next();
        EXPECT_GE(r, 0.0f);
        EXPECT_LT(r, 1.0f);
        EXPECT_EQ(mantissaOf(r), b & 0x7fffffu);
    }
    generator.reset();
    EXPECT_EQ(mantissaOf(generator.next()), expectedB[0] & 0x7fffffu);
}

TEST(SharedRandom, ConcurrentDrawsShareOneSequence)
{
    // Instances rendering on different host threads draw from one generator:
    // together they must get exactly the steps of the sequence, none twice.
    constexpr int kThreads = 4;
    constexpr int kDraws = 20000;
    AM_SharedRandom shared;
    std::vector<std::vector<float>> drawn(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&shared, &drawn, t] {
            // Each thread fills only its own inner vector, and the outer one is never resized
            // while they run.
            drawn[static_cast<std::size_t>(t)].reserve(kDraws);
            for (int i = 0; i < kDraws; ++i)
                drawn[static_cast<std::size_t>(t)].push_back(shared.next());
        });
    for (auto& thread : threads)
        thread.join();

    std::vector<float> all;
    for (const auto& part : drawn)
        all.insert(all.end(), part.begin(), part.end());
    AM_SharedRandom sequential;
    std::vector<float> expected;
    for (int i = 0; i < kThreads * kDraws; ++i)
        expected.push_back(sequential.next());
    // Scheduling decides who gets which step, so only the sorted values can be compared.
    std::sort(all.begin(), all.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(all, expected);
}

TEST(InstanceRandom, MultiplyWithCarryFromItsSeeds)
{
    AM_InstanceRandom generator;
    EXPECT_EQ(generator.nextBits(), 0x21c77341u);
    EXPECT_EQ(generator.nextBits(), 0x35c9ea60u);
    // Third step of the same state: next() and nextBits() advance together.
    EXPECT_EQ(mantissaOf(generator.next()), 0x75499da7u & 0x7fffffu);
}

} // namespace
