// The control rows a voice keeps: the rows some module reads are the active
// ones, so each voice refills them with its own last values at a span's
// start and the mapper maps only while its row is read.

#include "product/Drumkrake_AudioMan.h"

#include "Drumkrake_TestPlayer.h"

#include "AudioModulesFrame/AM_EngineData.h"
#include "AudioModulesFrame/AM_ModSourceBits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using DrumkrakeTest::Player;

int firstRow(Player& player, const char* module)
{
    const AM_AudioObject* object = AM_AudioObject::findByShortName(player.instance->getMainCircuit(), module);
    return object != nullptr ? object->getFirstModBuffer() : -1;
}

void set(Player& player, const char* module, const char* name, float value)
{
    const std::int32_t index = player.instance->getParameterIndex(module, name);
    ASSERT_GE(index, 0) << module << ":" << name;
    player.instance->setParameterValue(index, false, value);
}

bool rowActive(Player& player, int row)
{
    const AM_SourceBit bit = AM_usageBit(row);
    return bit.valid() && (player.engine().controlBusActiveMask[bit.word] & bit.mask) != 0;
}

std::vector<float> rowValues(Player& player, int row)
{
    const float* values = player.engine().controlRow(row);
    return {values, values + EngineData::kControlValuesPerRow};
}

// Regression: the activity words were never set, so the mapper never wrote
// its row (a patch reading MMap1 heard nothing) and no row was refilled.
TEST(ModRows, TheRowsReadAreActiveAndTheMapperMapsOnlyThen)
{
    Player player;
    const int lfoSquare = firstRow(player, "LFO1") + 1;
    const int mapper = firstRow(player, "MMap1");
    ASSERT_GT(lfoSquare, 0);
    ASSERT_GT(mapper, 0);

    set(player, "ENV1", "LMSrc", static_cast<float>(lfoSquare));
    set(player, "ENV2", "LMSrc", static_cast<float>(mapper));
    player.note(60, 100);
    player.render(1024);
    EXPECT_TRUE(rowActive(player, lfoSquare));
    EXPECT_TRUE(rowActive(player, mapper));
    const std::vector<float> mapped = rowValues(player, mapper);
    EXPECT_TRUE(std::any_of(mapped.begin(), mapped.end(), [](float v) { return v != 0.0f; }))
        << "the mapper writes its row while it is read";
}

// Regression: the envelopes run ahead of the LFO in the voice's chain, so an
// envelope modulated by an LFO output read the row as the voice rendered
// before had left it. A note's envelope now hears its own voice's LFO,
// whatever another voice's LFO is doing: the same note after an earlier note
// started at different times gives the same envelope.
TEST(ModRows, AnEnvelopeReadingAnLfoRowHearsItsOwnVoice)
{
    std::vector<std::vector<float>> envelopes;
    for (const int earlierAt : {0, 1536, 3072, 4608}) {
        SCOPED_TRACE(earlierAt);
        Player player;
        const int lfoSquare = firstRow(player, "LFO1") + 1;
        ASSERT_GT(lfoSquare, 0);
        set(player, "ENV1", "LMSrc", static_cast<float>(lfoSquare));
        set(player, "ENV1", "LMod", 80.0f);
        set(player, "LFO1", "Sync", 0.0f);
        set(player, "LFO1", "Rate", 3.0f);
        set(player, "ENV1", "Sus", 100.0f);
        player.render(earlierAt);
        player.note(48, 100);  // the earlier note: its LFO restarts here
        player.render(8192 - earlierAt);
        player.note(60, 100);  // the note heard: rendered last, as the newest voice
        std::vector<float> heard;
        for (int block = 0; block < 8; ++block) {
            player.render(Player::kHostBlock);
            const std::vector<float> row = rowValues(player, firstRow(player, "ENV1"));
            heard.insert(heard.end(), row.begin(), row.end());
        }
        envelopes.push_back(heard);
    }
    for (std::size_t i = 1; i < envelopes.size(); ++i)
        EXPECT_EQ(envelopes[i], envelopes[0]) << "case " << i;
}

} // namespace
