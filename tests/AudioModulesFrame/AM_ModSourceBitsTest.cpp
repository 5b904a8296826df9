#include "AudioModulesFrame/AM_ModSourceBits.h"

#include <gtest/gtest.h>

namespace {

// The usage words (bit n - 1, then n - 24) and the bipolar masks (bit s, then
// s - 23) differ by one; a source past a word's end gets no bit at all.
TEST(ModSourceBits, UsageWordsAndBipolarMasksNumberDifferently)
{
    struct Case {
        int source;
        int usageWord;
        uint32_t usageMask;
        int maskWord;
        uint32_t maskBit;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 1u},
        {1, 0, 1u, 0, 2u},
        {22, 0, 1u << 21, 0, 1u << 22},
        {23, 0, 1u << 22, 1, 1u},
        {24, 1, 1u, 1, 2u},
        {46, 1, 1u << 22, 1, 1u << 23},
        {47, 0, 0, 1, 1u << 24},
        {54, 0, 0, 1, 1u << 31},
        {55, 0, 0, 0, 0},
        {-1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const AM_SourceBit usage = AM_usageBit(c.source);
        EXPECT_EQ(usage.mask, c.usageMask);
        if (usage.valid()) {
            EXPECT_EQ(usage.word, c.usageWord);
        }
        const AM_SourceBit mask = AM_bipolarMaskBit(c.source);
        EXPECT_EQ(mask.mask, c.maskBit);
        if (mask.valid()) {
            EXPECT_EQ(mask.word, c.maskWord);
        }
    }
    EXPECT_EQ(AM_usageWordValue(0), 1.0f);
    EXPECT_EQ(AM_usageWordFlags(AM_usageWordValue(0xffffffffu)), 0x7fffffu);
}

} // namespace
