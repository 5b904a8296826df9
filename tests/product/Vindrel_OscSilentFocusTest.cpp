// The oscillator's silent focus path: while no voice sounds, the focus voice
// keeps only the phases, the noise generator, the sequencer and the display
// values. A note after seconds of silence must sound bit for bit as it does
// when the silent voice is rendered in full (the path switched off), for
// phases that are shared (reset mode 2) or kept (mode 3) under modulated
// pitch, for white and pink noise, and for the default patch.

#include "Drumkrake_FactorySounds.h"
#include "Drumkrake_PatchEdits.h"

#include "product/Vindrel_Osc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace DrumkrakeTest;

constexpr float kRate = 48000.0f;

struct SilenceCase {
    const char* name;
    const char* preset;  // nullptr: the default patch as it starts; "" the default patch's text, edited
    std::vector<PatchEdit> edits;
    int key;
};

std::string presetText(const SilenceCase& test)
{
    return test.preset == nullptr ? std::string() : editedPatchText(test.preset, test.edits);
}

struct Played {
    std::vector<float> left;
    std::vector<float> right;
    uint32_t noiseWord = 0;
    float sharedPhases[4] = {};
    uint64_t silentCalls = 0;
    // At the end of the silence: the filter state the calibration records
    // and the sequencer's display values.
    float filterRecord[3] = {};
    float meters[Vindrel_SequencerStore::kSteps + 1] = {};
};

// A note and its tail, `silenceSeconds` without a note, then the note again;
// the silence and the second note are kept.
Played play(const SilenceCase& test, bool silentPath, double silenceSeconds)
{
    Played played;
    Player player(kRate);
    if (test.preset != nullptr) {
        const std::string text = presetText(test);
        if (text.empty() || !loadPreset(player, text))
            return played;
    }
    auto* osc = dynamic_cast<Vindrel_Osc*>(AM_AudioObject::findByShortName(player.instance->getMainCircuit(), "PhsIV"));
    if (osc == nullptr)
        return played;
    osc->setSilentFocusPath(silentPath);
    player.render(2048, false);
    playNotes(player, {{0, test.key, 100}, {4800, test.key, 0}}, 9600);
    player.left.clear();
    player.right.clear();
    player.render(static_cast<int>(kRate * silenceSeconds), true);
    played.filterRecord[0] = osc->getLastNote();
    played.filterRecord[1] = osc->getLastCutoff();
    played.filterRecord[2] = osc->getLastCoefficient();
    const Vindrel_SequencerStore& store = osc->getSequencerStore();
    std::memcpy(played.meters, store.stepMeters, sizeof(store.stepMeters));
    played.meters[Vindrel_SequencerStore::kSteps] = store.snapshotMeter;
    playNotes(player, {{0, test.key, 100}, {9600, test.key, 0}}, 24000);
    played.left = player.left;
    played.right = player.right;
    played.noiseWord = osc->whiteNoiseWord();
    std::memcpy(played.sharedPhases, osc->getSharedStartPhases(), sizeof(played.sharedPhases));
    played.silentCalls = osc->getSilentFocusCalls();
    return played;
}

bool sameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

class OscSilentFocus : public testing::TestWithParam<SilenceCase> {};

TEST_P(OscSilentFocus, ANoteAfterSilenceSoundsAsWithTheSilentVoiceRendered)
{
    const SilenceCase& test = GetParam();
    const Played full = play(test, false, 3.0);
    const Played kept = play(test, true, 3.0);
    ASSERT_FALSE(full.left.empty()) << "the preset did not load";
    EXPECT_EQ(full.silentCalls, 0u);
    EXPECT_GT(kept.silentCalls, 2000u) << "the silent path was not taken";
    float peak = 0.0f;
    for (float sample : full.left)
        peak = std::max(peak, std::fabs(sample));
    EXPECT_GT(peak, 0.01f) << "the note does not sound";
    EXPECT_TRUE(sameBits(full.left, kept.left));
    EXPECT_TRUE(sameBits(full.right, kept.right));
    EXPECT_EQ(full.noiseWord, kept.noiseWord);
    EXPECT_EQ(0, std::memcmp(full.filterRecord, kept.filterRecord, sizeof(full.filterRecord)));
    EXPECT_EQ(0, std::memcmp(full.meters, kept.meters, sizeof(full.meters)));
    // Lanes that reset to 0 or to a random phase read no phase: then the
    // silent path leaves the phases where they are.
    const bool phasesRead = std::any_of(test.edits.begin(), test.edits.end(), [](const PatchEdit& edit) {
        return std::string(edit.key) == "Reset" && std::string(edit.value) != "1";
    });
    if (phasesRead) {
        EXPECT_EQ(0, std::memcmp(full.sharedPhases, kept.sharedPhases, sizeof(full.sharedPhases)));
    }
}

const PatchEdit kSharedPhases[] = {{"Osc1", "Reset", "2"}, {"Osc2", "Reset", "2"}};

INSTANTIATE_TEST_SUITE_P(
    Presets, OscSilentFocus,
    testing::Values(
        SilenceCase{"DefaultPatch", nullptr, {}, 60},
        SilenceCase{"DefaultPatchSharedPhases", "", {{"*", "Reset", "2"}}, 60},
        SilenceCase{"SharedPhases", "Cowbell Classic", {kSharedPhases[0], kSharedPhases[1]}, 56},
        // Kept and shared phases under modulation by the LFO: its triangle
        // on the relative frequency (PM resolution 6), its square on the
        // frequency, vibrato.
        SilenceCase{"ModulatedPitch",
                    "Clap Electronic",
                    {{"Osc1", "Reset", "3"},
                     {"Osc2", "Reset", "2"},
                     {"Osc1", "PMSrc", "52"},
                     {"Osc1", "PMDpt", "40.00"},
                     {"Osc1", "PMRes", "6"},
                     {"Osc2", "FMSrc", "56"},
                     {"Osc2", "FMDpt", "30.00"},
                     {"PhsIV", "VtoD", "60.00"}},
                    39},
        // The sequencer runs through the silence: its steps, gates, CV
        // output and display.
        SilenceCase{"Sequencer", "Loop Electro Break", {kSharedPhases[0], kSharedPhases[1]}, 52},
        SilenceCase{"WhiteNoise", "Hi-Hat Closed", {kSharedPhases[0], kSharedPhases[1]}, 42},
        SilenceCase{"PinkNoise", "Snare 808 Snappy", {kSharedPhases[0], kSharedPhases[1]}, 38}),
    [](const testing::TestParamInfo<SilenceCase>& info) { return std::string(info.param.name); });

// A view attached to the oscillator watches its silent focus voice: that
// voice is rendered in full, and again on the path once the view is gone.
TEST(OscSilentFocus, AWatchedOscillatorRendersItsSilentVoiceInFull)
{
    Player player(kRate);
    auto* osc = dynamic_cast<Vindrel_Osc*>(AM_AudioObject::findByShortName(player.instance->getMainCircuit(), "PhsIV"));
    ASSERT_NE(osc, nullptr);
    AM_AttachedView view;
    osc->setAttachedView(&view, 1);
    ASSERT_EQ(osc->getAttachedView(), &view);
    player.render(4800, false);
    EXPECT_EQ(osc->getSilentFocusCalls(), 0u);
    osc->setAttachedView(nullptr, 2);
    player.render(4800, false);
    EXPECT_EQ(osc->getSilentFocusCalls(), 4800u / 16u);
}

} // namespace
