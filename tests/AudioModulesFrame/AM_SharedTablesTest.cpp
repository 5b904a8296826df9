/*
 * Pins the contents and memory layout of the shared name tables, the SIMD constants and the
 * half-band coefficients, then the results of fastExp2. The layout tests compare addresses, since
 * tables in one group must follow each other without a gap, while the entry tests sample names at
 * chosen indices. For fastExp2 the scalar path is first fixed to reference bits, and the four-lane
 * path is then held to the scalar one, so changing the arithmetic of either shows up here.
 */
#include "AudioModulesFrame/AM_SharedTables.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>

namespace {

// N is deduced from the argument's own type, so a table must already be a fixed-extent span; an
// array would not convert. The subscript is unchecked, so listed indices must stay below N.
template <std::size_t N>
void expectEntries(std::span<const FixedString32, N> table,
                   std::initializer_list<std::pair<std::size_t, const char*>> entries)
{
    for (const auto& [index, name] : entries) {
        SCOPED_TRACE(index);
        EXPECT_EQ(table[index].view(), name);
    }
}

} // namespace

TEST(SharedTables, GroupsAreContiguousWithTheirCounts)
{
    EXPECT_EQ(BlendModeNames.data() + 14, ResampleFilterNames.data());
    EXPECT_EQ(ValueSnapModeNames.data() + 8, PageModeNames.data());
    EXPECT_EQ(PageModeNames.data() + 7, MidiControllerModeNames.data());
    EXPECT_EQ(MidiControllerModeNames.data() + 4, MidiChannelNames.data());
    EXPECT_EQ(MidiChannelNames.data() + 16, MidiControllerNumberNames.data());
    EXPECT_EQ(&MidiControllerNumberNames[126] + 1, &MidiControllerPairNames[0]);
    // Both sides are end addresses: SmoothingNames therefore starts at entry 4 of
    // PreferenceNamesFirstRun.
    EXPECT_EQ(SmoothingNames.data() + 3, PreferenceNamesFirstRun.data() + 7);
    EXPECT_EQ(BrightnessNames.data() + 6, FileKindNames.data());
    // GateFreeBarNames starts at entry 166 - 34 = 132. That agrees with the last indices sampled
    // below for the five division, rate and bar tables: 24 + 24 + 24 + 27 + 33 = 132.
    EXPECT_EQ(GateFreeBarNames.data() + 34, SyncDivisionNames.data() + 166);
    // Measured in bytes, so padding or a changed entry size fails even where the entry-count
    // checks above still hold.
    EXPECT_EQ(reinterpret_cast<const char*>(&BlendModeNames[13]) - reinterpret_cast<const char*>(&BlendModeNames[0]),
              13 * 32);
}

TEST(SharedTables, SampleEntries)
{
    expectEntries(BlendModeNames, {{0, "selected"}, {7, "colourdodge"}, {12, "erase"}, {13, ""}});
    expectEntries(ResampleFilterNames, {{0, "Nearest Neighbour"}, {7, "Mitchell 2pass"}, {8, ""}});
    expectEntries(ValueSnapModeNames, {{0, "none"}, {7, "fineSelected"}});
    expectEntries(PageModeNames, {{0, "page"}, {6, "pageDown"}});
    expectEntries(MidiControllerModeNames, {{0, "Encoder127"}, {3, "Continuous14bit"}});
    expectEntries(MidiChannelNames, {{0, "1"}, {9, "10"}, {15, "16"}});
    // Names count from 1 but indices from 0: entry 98 is "99".
    expectEntries(MidiControllerNumberNames, {{0, "1"}, {98, "99"}, {99, "100"}, {126, "127"}});
    expectEntries(MidiControllerPairNames, {{0, "00+32"}, {9, "09+41"}, {31, "31+63"}});
    expectEntries(NoYesNames, {{0, "NO"}, {1, "YES"}});
    expectEntries(StandardInvertedNames, {{1, "inverted"}});
    expectEntries(SmoothingNames, {{0, "OFF"}, {2, "SMOOTH"}});
    expectEntries(AutoSetupNames, {{1, "on load"}, {2, "if empty"}});
    expectEntries(ThreadCountNames, {{0, "2"}, {6, "8"}});
    expectEntries(UiSizeNames, {{0, "70%"}, {3, "100%"}, {13, "200%"}});
    expectEntries(BrightnessNames, {{2, "neutral"}, {4, "darker"}, {5, ""}});
    expectEntries(FileKindNames, {{3, "module preset"}, {7, "text"}, {8, ""}});
    expectEntries(EqBandTypeNames, {{0, "Low Pass"}, {11, "Allpass"}, {12, ""}, {31, ""}});
    expectEntries(SyncDivisions, {{0, "1/64"}, {7, "1/32 dot"}, {11, "1/2 dot"}, {12, "1/16 trip"},
                                  {16, "1/1 trip"}, {23, "8/1"}});
    expectEntries(SyncDivisionsAscending, {{2, "1/16 trip"}, {3, "1/32 dot"}, {15, "1/2 dot"}, {23, "8/1"}});
    expectEntries(SyncDivisionsDescending, {{0, "8/1"}, {8, "1/2 dot"}, {23, "1/64"}});
    // Divisions start at 3, after the times in seconds, so "8/1" moves from 23 to 26.
    expectEntries(LfoRateNames, {{0, "0.1s"}, {2, "10s"}, {3, "1/64"}, {26, "8/1"}});
    expectEntries(BarCountNames, {{0, "off"}, {1, "each bar"}, {2, "2 bars"}, {32, "32 bars"}});
    // "free" pushes the bar entries up by one against BarCountNames: "32 bars" is at 33 instead of
    // 32.
    expectEntries(GateFreeBarNames, {{0, "gate"}, {1, "free"}, {2, "each bar"}, {33, "32 bars"}});
    EXPECT_EQ(SoundsetManifestKeys.front(), "type");
    EXPECT_EQ(SoundsetManifestKeys[19], "config.json");
    EXPECT_EQ(SoundsetManifestKeys.back(), ".tarvo-locale");
    EXPECT_EQ(TagDatabaseKeys.front(), "[no Author]");
    EXPECT_EQ(TagDatabaseKeys[9], ".tarvo-fav");
    EXPECT_EQ(TagDatabaseKeys.back(), "tag-category-fav");
}

TEST(SharedTables, DescendingIsTheReverseOfAscending)
{
    for (std::size_t i = 0; i < 24; ++i)
        EXPECT_EQ(SyncDivisionsDescending[i].view(), SyncDivisionsAscending[23 - i].view());
}

TEST(SharedTables, ScanningATerminatedTableStopsAtTheEmptyEntry)
{
    EXPECT_EQ(findNameIndex(BlendModeNames, "erase"), 12);
    EXPECT_EQ(findNameIndex(BlendModeNames, "selected"), 0);
    // The match is case-sensitive. A miss gives -1, because 0 is a valid index.
    EXPECT_EQ(findNameIndex(BlendModeNames, "Erase"), -1);
    EXPECT_EQ(findNameIndex(BlendModeNames, "none"), -1);
    EXPECT_EQ(findNameIndex(BlendModeNames, ""), -1);
    EXPECT_EQ(findNameIndex(BrightnessNames, "dark"), 3);
}

TEST(SharedTables, ControllerChoicesStartWithNone)
{
    const auto& choices = midiControllerChoices();
    // Must stop the test on failure, since entry 119 is read below.
    ASSERT_EQ(choices.size(), 120u);
    EXPECT_EQ(choices[0].view(), "None");
    EXPECT_EQ(choices[119].view(), "CC 119");
    // A second call must return the same table, not a rebuilt copy.
    EXPECT_EQ(&midiControllerChoices(), &choices);
}

TEST(SharedTables, ConstantsAndCoefficients)
{
    const SimdMathConstants& k = simdMathConstants;
    // Aligned SSE loads need 16-byte addresses.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&k.zero4) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<const char*>(&k.expScale) - reinterpret_cast<const char*>(&k.zero4), 9 * 16);
    // The float lanes and the integer lanes hold one bit pattern, so the two constants must change
    // together.
    EXPECT_EQ(std::bit_cast<uint32_t>(k.roundMagic4.lane[2]), 0x4B400000u);
    EXPECT_EQ(k.roundMagicBits4.lane[3], 0x4B400000);
    EXPECT_EQ(k.tanhClip.lane[1], -3.2825f);
    EXPECT_EQ(k.log2e, 1.442695f);
    EXPECT_EQ(HalfBandCoefficients[0].lane[0], 0.12073212f);
    EXPECT_EQ(HalfBandCoefficients[0].lane[3], 0.39036217f);
    EXPECT_EQ(HalfBandCoefficients[7].lane[2], 0.95996875f);
    EXPECT_EQ(HalfBandCoefficients[13].lane[1], 0.96209455f);
    // Each vector holds two coefficients, each doubled into neighbouring lanes; this covers the
    // whole table, not just samples.
    for (std::size_t i = 0; i < HalfBandCoefficients.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(HalfBandCoefficients[i].lane[0], HalfBandCoefficients[i].lane[1]);
        EXPECT_EQ(HalfBandCoefficients[i].lane[2], HalfBandCoefficients[i].lane[3]);
    }
}

TEST(FastExp2, BitExactAtTheReferencePoints)
{
    struct Case {
        float x;
        float expected;
    };
    // The results are approximations, not rounded true powers: 0.5 gives 1.4140865 where the
    // square root of 2 is about 1.4142136, a relative error near 9e-5.
    const Case cases[] = {{0.0f, 1.0f},        {2.0f, 4.0f},      {10.0f, 1024.0f},      {1.0f, 2.0000002f},
                          {3.0f, 8.000001f},   {-1.0f, 0.50000006f}, {0.5f, 1.4140865f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        // Comparing bits allows no tolerance, so even a last-bit change fails.
        EXPECT_EQ(std::bit_cast<uint32_t>(fastExp2(c.x)), std::bit_cast<uint32_t>(c.expected));
    }
}

TEST(FastExp2, FourLanesMatchTheScalarPath)
{
    // Inputs run from -4000 * 0.0317 = -126.8 to about 126.8, just past the lower end of the
    // normal float exponents.
    for (int step = -4000; step < 4000; step += 4) {
        // _mm_load_ps and _mm_store_ps require this alignment.
        alignas(16) float in[4];
        alignas(16) float out[4];
        for (int lane = 0; lane < 4; ++lane)
            in[lane] = static_cast<float>(step + lane) * 0.0317f;
        _mm_store_ps(out, fastExp2x4(_mm_load_ps(in)));
        for (int lane = 0; lane < 4; ++lane) {
            // Checked over the full range, including inputs where accuracy is not.
            ASSERT_EQ(std::bit_cast<uint32_t>(out[lane]), std::bit_cast<uint32_t>(fastExp2(in[lane]))) << in[lane];
            // The exponent trick leaves the normal range below 2^-126.
            if (std::fabs(in[lane]) < 120.0f) {
                // The tolerance scales with the result; a fixed one would be meaningless across
                // results from about 2^-120 to 2^120.
                ASSERT_NEAR(out[lane], std::exp2(in[lane]), std::exp2(in[lane]) * 2e-4f) << in[lane];
            }
        }
    }
}
