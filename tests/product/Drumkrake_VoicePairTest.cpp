// Sounding voices rendered two by two through the oscillator's pair routine,
// or three to eight at a time through its quad routine, sound exactly as
// voices rendered one at a time: whole instances play the same notes with
// pairing off, with pairs only, with groups of at most four and with groups
// of up to eight, and their outputs are compared bit for bit.

#include "Drumkrake_FactorySounds.h"

#include "product/Vindrel_Osc.h"
#include "product/Vindrel_OscKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace DrumkrakeTest;

namespace {

struct PairCase {
    const char* preset;  // nullptr: the default patch
    int quality;         // 0: 2x oversampling, 1: 4x
    float rate;
    int hostBlock;
    bool pairs;          // the filter is heard: the oscillator takes pairs
    bool unfiltered = false;  // no filter is heard, and the oscillator takes pairs without a ladder
    int filterLink = -1;      // the preset's (-1), else 0 Cutoff, 1 Offset, 2 Spread
    float secondCutoff = -1.0f;  // the second filter's cutoff note, or the preset's (-1)
    int lagInput = -1;           // the first lag's first input, or the preset's (-1)
    int outSource1B = -1;        // output 1's second source, or the preset's (-1)
};

const FactoryPreset* findPreset(const std::vector<FactoryPreset>& presets, const char* name)
{
    for (const FactoryPreset& preset : presets) {
        if (preset.name == name)
            return &preset;
    }
    return nullptr;
}

// Staggered notes that overlap (up to five at once), released in another
// order, then the basic pattern, so voices start, release and end while
// others sound.
std::vector<TimedNote> overlappingNotes(float rate)
{
    std::vector<TimedNote> notes = {{0, 60, 100},     {301, 63, 90},    {707, 67, 80},    {1100, 55, 127},
                                    {1503, 72, 70},   {9000, 63, 0},    {12000, 60, 0},   {12345, 48, 100},
                                    {15000, 72, 0},   {18000, 67, 0},   {21000, 55, 0},   {24000, 48, 0}};
    const long patternStart = 30000;
    for (TimedNote note : basicPattern(rate, 48000)) {
        note.frame += patternStart;
        notes.push_back(note);
    }
    return notes;
}

struct Render {
    std::vector<float> left;
    std::vector<float> right;
    uint64_t pairedVoices = 0;
    uint64_t pairedOscillators = 0;
    uint64_t quadVoices = 0;
    uint64_t quadOscillators = 0;
    uint64_t wideGroups = 0;
};

enum class Grouping { Single, Pairs, Quads, Wide };

Render renderCase(const PairCase& pc, const FactoryPreset* preset, Grouping grouping)
{
    PlainFloatingPoint plain;
    Render result;
    Player player(pc.rate);
    if (preset != nullptr && !loadPreset(player, preset->text)) {
        ADD_FAILURE() << "the preset did not load";
        return result;
    }
    Drumkrake_AudioMan& instance = *player.instance;
    instance.setParameterValue(instance.getParameterIndex("VCC", "Voices"), false, 5.0f);  // "8"
    auto* osc = dynamic_cast<Vindrel_Osc*>(AM_AudioObject::findByShortName(instance.getMainCircuit(), "PhsIV"));
    if (osc == nullptr || osc->getParams() == nullptr || player.voices == nullptr) {
        ADD_FAILURE() << "no voice oscillator module";
        return result;
    }
    osc->getParams()->quality = pc.quality;
    if (pc.filterLink >= 0)
        osc->getParams()->filterLink = pc.filterLink;
    if (pc.secondCutoff >= 0.0f)
        osc->getParams()->cutoff[1] = pc.secondCutoff;
    if (pc.lagInput >= 0)
        osc->getParams()->lagInputs[0][0] = pc.lagInput;
    if (pc.outSource1B >= 0)
        osc->getParams()->outSource1B = pc.outSource1B;
    AM_countStorageWrite(player.engine().storageWrites);  // written past the parameter manager
    player.voices->setVoicePairing(grouping != Grouping::Single);
    player.voices->setVoiceQuads(grouping == Grouping::Quads || grouping == Grouping::Wide);
    player.voices->setWideVoiceGroups(grouping == Grouping::Wide);
    player.render(2048, false);
    playNotes(player, overlappingNotes(pc.rate), 80000, true, pc.hostBlock);
    // Keys let go under the sustain pedal, then the pedal: held voices end
    // together while the pattern's voices sound on.
    instance.addMidiEvent(AM_MidiEvent::kSustain, 0, 0, 0.0f, 127.0f);
    playNotes(player, {{0, 50, 100}, {200, 57, 100}, {450, 62, 100}, {3000, 50, 0}, {3100, 57, 0}, {3200, 62, 0}},
              6000, true, pc.hostBlock);
    instance.addMidiEvent(AM_MidiEvent::kSustain, 0, 0, 0.0f, 0.0f);
    playNotes(player, {}, 20000, true, pc.hostBlock);
    // Eight keys held at once, pressed one frame apart and let go in
    // another order: calls of five to eight voices.
    std::vector<TimedNote> chord;
    for (int k = 0; k < 8; ++k) {
        chord.push_back({k, 40 + 3 * k, 60 + 8 * k});
        chord.push_back({6000 + 97 * ((5 * k) % 8), 40 + 3 * k, 0});
    }
    std::stable_sort(chord.begin(), chord.end(),
                     [](const TimedNote& x, const TimedNote& y) { return x.frame < y.frame; });
    playNotes(player, chord, 12000, true, pc.hostBlock);
    result.left = std::move(player.left);
    result.right = std::move(player.right);
    result.pairedVoices = player.voices->getPairedVoiceCalls();
    result.pairedOscillators = osc->getPairedCalls();
    result.quadVoices = player.voices->getQuadVoiceCalls();
    result.quadOscillators = osc->getQuadCalls();
    result.wideGroups = player.voices->getWideGroupCalls();
    return result;
}

bool sameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), sizeof(float) * a.size()) == 0;
}

} // namespace

TEST(VoicePair, PairedVoicesSoundAsVoicesOneAtATime)
{
    const std::vector<FactoryPreset> presets =
        loadFactoryPresets(std::filesystem::path(AM_TEST_DATA_DIR) / ".." / ".." / "presets" / "factory");
    const PairCase cases[] = {
        {nullptr, 0, 48000.0f, 128, false},
        {"Cymbal Crash", 0, 48000.0f, 128, true},
        {"Cymbal Crash", 1, 96000.0f, 37, true},  // calls that start inside a sub-block
        {"Hi-Hat Open", 1, 44100.0f, 128, true},
        // At 2x a group's sources, oscillators and modifiers run inside the
        // ladder of the sample before; not where they read the filter (its
        // lag reads the filter's output, which reaches the filter's input
        // through the inverter and a multiple). Outputs that read what they
        // write read it as their own sample left it: output 1 reading the
        // oscillators, the noise, the lag, a multiple or an envelope beside
        // the filter; only the oscillators (the ride).
        {"Hi-Hat Open", 0, 48000.0f, 128, true},
        {"Hi-Hat Open", 0, 48000.0f, 61, true, false, -1, -1.0f, 12},
        {"Hi-Hat Open", 0, 48000.0f, 128, true, false, -1, -1.0f, -1, 8},
        {"Hi-Hat Open", 0, 48000.0f, 37, true, false, -1, -1.0f, -1, 3},
        {"Hi-Hat Open", 0, 48000.0f, 128, true, false, -1, -1.0f, -1, 24},
        {"Hi-Hat Open", 0, 48000.0f, 128, true, false, -1, -1.0f, -1, 16},
        {"Hi-Hat Open", 0, 44100.0f, 128, true, false, -1, -1.0f, -1, 32},
        {"Cymbal Ride Bell", 0, 48000.0f, 128, true},
        {"Loop Conga Groove", 0, 48000.0f, 128, true},  // the sequencer's gates reach the envelopes
        {"Kick 808 Deep", 0, 48000.0f, 1, true},
        // Each voice's oscillators read a PD source that stands (its key):
        // a pair's shapes are formed once a chunk, from both voices' sources.
        {"Kick Distorted", 1, 48000.0f, 128, true},
        {"Kick Distorted", 0, 44100.0f, 37, true},
        // Its cutoffs move while the other filter terms stand: a group
        // forms all voices' linked cutoffs in one vector, each voice's
        // first cutoff linked to its second as the link says.
        {"Kick Distorted", 0, 48000.0f, 128, true, false, 1, 60.0f},
        {"Kick Distorted", 0, 48000.0f, 61, true, false, 2, 60.0f},
        // No filter heard: the plain pass (at 4x only), the loop without a
        // ladder for oscillators that sources modulate.
        {nullptr, 1, 48000.0f, 128, false, true},
        {"Clave", 1, 44100.0f, 37, false, true},
        {"Tom Mid", 0, 48000.0f, 128, false, true},
        {"FX Laser Zap", 1, 96000.0f, 128, false, true},
        {"Kick Sub Boom", 0, 48000.0f, 1, false, true},
    };
    const bool avx = Vindrel_OscKernels::pairedOscillators();
    for (const PairCase& pc : cases) {
        const std::string name = pc.preset != nullptr ? pc.preset : "Default Patch";
        SCOPED_TRACE(name + " quality " + std::to_string(pc.quality) + " at " + std::to_string(pc.rate) +
                     " Hz, blocks of " + std::to_string(pc.hostBlock));
        const FactoryPreset* preset = nullptr;
        if (pc.preset != nullptr) {
            preset = findPreset(presets, pc.preset);
            ASSERT_NE(preset, nullptr);
        }
        const Render single = renderCase(pc, preset, Grouping::Single);
        const Render pairs = renderCase(pc, preset, Grouping::Pairs);
        const Render quads = renderCase(pc, preset, Grouping::Quads);
        const Render wide = renderCase(pc, preset, Grouping::Wide);
        ASSERT_FALSE(single.left.empty());
        EXPECT_EQ(single.pairedVoices, 0u);
        EXPECT_EQ(pairs.quadVoices, 0u);
        EXPECT_EQ(quads.wideGroups, 0u);
        if (avx && pc.pairs) {
            EXPECT_GT(pairs.pairedVoices, 0u);
            EXPECT_EQ(pairs.pairedOscillators, pairs.pairedVoices);
            // Up to five notes sound at once: some calls take four voices,
            // each as two AVX pairs in one oscillator pass.
            EXPECT_GT(quads.quadVoices, 0u);
            EXPECT_EQ(quads.quadOscillators, quads.quadVoices);
            EXPECT_EQ(quads.pairedOscillators, quads.pairedVoices);
            // The chord's calls take up to eight voices in one pass.
            EXPECT_GT(wide.wideGroups, 0u);
            EXPECT_EQ(wide.quadOscillators, wide.quadVoices);
            EXPECT_EQ(wide.pairedOscillators, wide.pairedVoices);
        }
        if (avx && pc.unfiltered) {
            EXPECT_GT(pairs.pairedOscillators, pairs.pairedVoices / 2);
            EXPECT_GT(quads.pairedOscillators, quads.pairedVoices / 2);
            EXPECT_GT(wide.pairedOscillators, wide.pairedVoices / 2);
            EXPECT_EQ(wide.quadOscillators, 0u);
        }
        if (avx && pc.preset == nullptr && pc.quality == 0) {
            // At 2x the default patch's voices render one at a time.
            EXPECT_EQ(pairs.pairedVoices, 0u);
        }
        EXPECT_TRUE(sameBits(single.left, pairs.left));
        EXPECT_TRUE(sameBits(single.right, pairs.right));
        EXPECT_TRUE(sameBits(single.left, quads.left));
        EXPECT_TRUE(sameBits(single.right, quads.right));
        EXPECT_TRUE(sameBits(single.left, wide.left));
        EXPECT_TRUE(sameBits(single.right, wide.right));
    }
}
