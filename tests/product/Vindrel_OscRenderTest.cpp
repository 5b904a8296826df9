#include "product/Vindrel_Osc.h"

#include "Drumkrake_FactorySounds.h"
#include "Vindrel_TestRig.h"

#include "AudioModulesFrame/AM_Circuit.h"
#include "AudioModulesFrame/AM_MainLoopCircuit.h"
#include "AudioModulesFrame/AM_MidiEvent.h"
#include "AudioModulesFrame/AM_SimpleVoiceMixer.h"
#include "AudioModulesFrame/AM_VoiceCircuit.h"
#include "product/Vindrel_OscKernels.h"

#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <vector>

namespace {

using namespace VindrelTest;

// The oscillator module of OscRig rendered by hand: a control bus of 64 rows
// with the routing rows moved to rows of their own, one voice at a time into
// channels 0 and 1.
struct RenderRig {
    static constexpr int kRows = 64;
    static constexpr int kCvRow = 30;        // CV1, CV2
    static constexpr int kKeyRow = 40;       // Key1, Key2
    static constexpr int kLfoRow = 44;       // the seven LFO rows
    static constexpr int kVelocityRow = 52;  // velocity, pressure
    static constexpr int kRandomRow = 55;
    static constexpr int kAlternateRow = 56;
    static constexpr int kStackRow = 57;
    static constexpr int kMap1Row = 58;
    static constexpr int kMap2Row = 59;
    static constexpr int kRamp1Row = 60;
    static constexpr int kRamp2Row = 61;

    explicit RenderRig(float rate = 48000.0f) : rig(rate)
    {
        rig.engine.busStore.assign(kRows * EngineData::kControlValuesPerRow, 0.0f);
        rig.engine.busValues.assign(kRows, 0.0f);
        rig.engine.busActive.assign(kRows, 0);
        rig.engine.data.controlBus = rig.engine.busStore.data();
        rig.engine.data.controlBusValues = rig.engine.busValues.data();
        rig.engine.data.controlBusActive = rig.engine.busActive.data();
        rig.engine.data.signalSlotCount = kRows;
        Vindrel_OscParams& p = params();
        p.outputRow = kCvRow;
        p.keySource = kKeyRow;
        p.vibratoSource = kLfoRow;
        p.velocitySource = kVelocityRow;
        p.pressureRow = kVelocityRow + 1;
        p.randomSource = kRandomRow;
        p.alternateSource = kAlternateRow;
        p.stackSource = kStackRow;
        p.modMap1Source = kMap1Row;
        p.modMap2Source = kMap2Row;
        p.ramp1Source = kRamp1Row;
        p.ramp2Source = kRamp2Row;
        rig.osc->resetState();
        routine = rig.osc->getProcessRoutine(&rig.engine.data);
        playNote(69.0f);
    }

    Vindrel_OscParams& params() { return rig.params(); }
    OscVoiceState& state(int voice = 0) { return *rig.osc->getVoiceState(voice); }
    float bus(int entry, int voice = 0) { return state(voice).sourceBus[entry]; }
    float* row(int index) { return rig.engine.row(index); }
    void setRow(int index, float value) { std::fill_n(row(index), EngineData::kControlValuesPerRow, value); }
    // Key1 and Key2 rows hold (note - 64) / 64.
    void playNote(float note, float note2 = -1.0f)
    {
        setRow(kKeyRow, (note - 64.0f) / 64.0f);
        setRow(kKeyRow + 1, ((note2 < 0.0f ? note : note2) - 64.0f) / 64.0f);
    }
    void restart(int voice = 0) { state(voice).resetFlag = 1; }
    // The module's two modulation outputs numbered as a patch numbers them
    // (sources 1 and 2) and marked in use, or not, by a destination.
    void hearCvOutputs(bool heard = true)
    {
        int32_t ids = 1;
        rig.osc->handleMessage(nullptr, AM_MsgNumberSources, 0, &ids);
        rig.engine.data.sourceUsage[0] = std::bit_cast<float>(0x3f800000u | (heard ? 0x3u : 0x0u));
    }
    void useDirectRoutine()
    {
        params().directMode = 1;
        routine = &Vindrel_Osc::renderVoiceDirect;
    }

    // One call for chunks first .. first + count - 1 of the current sub-block.
    void render(int voice, int first, int count, int flags = 0)
    {
        CircuitChainEntry entry;
        entry.member = rig.osc;
        entry.voiceData = rig.osc->getVoiceState(voice);
        entry.globalData = rig.osc->getParams();
        entry.outputChannel = 0;
        entry.voiceIndex = static_cast<uint8_t>(voice);
        entry.channelCount = 2;
        entry.flags = flags;
        routine(&first, &count, &entry, &rig.engine.data);
    }

    // Renders sub-blocks split into calls of the given chunk counts (summing
    // to 4), appending both output channels.
    void renderBlocks(int blocks, std::vector<float>& left, std::vector<float>& right,
                      std::initializer_list<int> pieces = {4}, int voice = 0)
    {
        for (int b = 0; b < blocks; ++b) {
            int first = 0;
            for (int piece : pieces) {
                render(voice, first, piece);
                first += piece;
            }
            const float* l = rig.engine.channel(0);
            const float* r = rig.engine.channel(1);
            left.insert(left.end(), l, l + EngineData::kSamplesPerBuffer);
            right.insert(right.end(), r, r + EngineData::kSamplesPerBuffer);
            rig.engine.data.totalChunks += 4;
        }
    }
    void renderChunks(int chunks, int voice = 0)
    {
        while (chunks > 0) {
            const int count = std::min(chunks, 4);
            render(voice, 0, count);
            chunks -= count;
        }
    }

    OscRig rig;
    AM_ProcessRoutine routine = nullptr;
};

// Amplitude of the component at `hz` (correlation over the whole signal,
// which holds a whole number of its periods).
double amplitudeAt(const std::vector<float>& signal, std::size_t from, double hz, double rate)
{
    std::complex<double> sum = 0.0;
    const std::size_t count = signal.size() - from;
    for (std::size_t i = 0; i < count; ++i)
        sum += static_cast<double>(signal[from + i]) * std::polar(1.0, -2.0 * M_PI * hz * static_cast<double>(i) / rate);
    return 2.0 * std::abs(sum) / static_cast<double>(count);
}

bool isSubnormal(float x)
{
    return x != 0.0f && std::fabs(x) < std::numeric_limits<float>::min();
}

// Runs a test body with flush-to-zero and denormals-are-zero off, as a host
// that does not set them would.
struct PlainFloatingPoint {
    PlainFloatingPoint() : saved(_mm_getcsr()) { _mm_setcsr(saved & ~0x8040u); }
    ~PlainFloatingPoint() { _mm_setcsr(saved); }
    unsigned saved;
};

// --- oscillator ------------------------------------------------------------------------------

struct ToneCase {
    int quality;
    int oversampling;
};

class VindrelOscRenderTone : public ::testing::TestWithParam<ToneCase> {};

TEST_P(VindrelOscRenderTone, Note69PlaysA220HzNegativeCosine)
{
    // Lane 1 at its defaults (semitone mode, wave 0, PD 0, no fractal, phase
    // reset "gate") runs at 110 Hz and reads the table twice per cycle.
    RenderRig rig;
    rig.params().quality = GetParam().quality;
    std::vector<float> left;
    std::vector<float> right;
    const double increment = 110.0 / 48000.0;
    for (int block = 1; block <= 375; ++block) {
        rig.renderBlocks(1, left, right);
        const float phase = rig.state().phase.lane[0];
        ASSERT_NEAR(phase, std::fmod(block * 64 * increment, 1.0), 1e-3) << block;
        // The raw wave of the call's last sample: -cos(2 pi * 2 phase).
        ASSERT_NEAR(rig.bus(4), -std::cos(4.0 * M_PI * phase), 1e-5) << block;
    }
    // Output 1 is Osc1 at volume 50, DC blocked (20 Hz) and decimated.
    const double at220 = amplitudeAt(left, 0, 220.0, 48000.0);
    EXPECT_NEAR(at220, 0.5 * 0.9965, 0.003);
    EXPECT_LT(amplitudeAt(left, 0, 110.0, 48000.0), 1e-3);
    EXPECT_LT(amplitudeAt(left, 0, 440.0, 48000.0), 1e-3);
    EXPECT_LT(amplitudeAt(left, 0, 660.0, 48000.0), 1e-3);
    EXPECT_EQ(amplitudeAt(right, 0, 220.0, 48000.0), 0.0);
    const bool firstStageUsed = std::any_of(std::begin(rig.state().firstStage.sectionOutput[0].lane),
                                            std::end(rig.state().firstStage.sectionOutput[0].lane),
                                            [](float v) { return v != 0.0f; });
    EXPECT_EQ(firstStageUsed, GetParam().oversampling == 4);
}

INSTANTIATE_TEST_SUITE_P(Quality, VindrelOscRenderTone,
                         ::testing::Values(ToneCase{0, 2}, ToneCase{1, 4}, ToneCase{5, 4}));

TEST(VindrelOscRender, TuningModesSetTheLaneFrequency)
{
    struct Case {
        int mode;
        float tune;
        int fineType;
        float fine;
        double expectedHz;
    };
    const Case cases[] = {
        {0, 0.0f, 0, 0.0f, 110.0},          {0, 12.0f, 0, 0.0f, 220.0},
        {0, 0.0f, 0, 50.0f, 110.0 * std::exp2(1.0 / 12.0)},
        {1, 2.0f, 0, 0.0f, 330.0},          {2, 1.0f, 0, 0.0f, 55.0},
        {2, -3.0f, 0, 0.0f, 110.0},         {3, 17.0f, 0, 0.0f, 17.0},
        {3, -5.0f, 0, 0.0f, 0.0},           {3, 30000.0f, 0, 0.0f, 24000.0},
        {4, 24.0f, 0, 0.0f, 24.0 * 120.0 / 480.0},
        {0, 0.0f, 1, 5.0f, 110.5},          {0, 0.0f, 2, 8.0f, 112.0},
        {0, 0.0f, 3, 0.0f, 0.0},            {0, 0.0f, 3, -0.5f, 110.0},
        {0, 0.0f, 3, -2.0f, 55.0},          {0, 0.0f, 3, 3.0f, 330.0},
        {3, 20.0f, 1, -50.0f, 15.0},        {3, 1.0f, 1, -50.0f, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " tune " << c.tune << " fine type "
                                          << c.fineType << " fine " << c.fine);
        RenderRig rig;
        Vindrel_OscParams& p = rig.params();
        p.tuneMode[0] = c.mode;
        p.tune[0] = c.tune;
        p.fineType[0] = c.fineType;
        p.fine[0] = c.fine;
        rig.render(0, 0, 4);
        EXPECT_NEAR(rig.state().baseIncrement.lane[0] * 48000.0, c.expectedHz, 3e-4 * c.expectedHz + 1e-6);
    }
    // Lanes 2 and 4 follow the row after the key row.
    RenderRig rig;
    rig.playNote(69.0f, 81.0f);
    rig.render(0, 0, 4);
    EXPECT_NEAR(rig.state().baseIncrement.lane[1] * 48000.0, 220.0, 0.05);
    EXPECT_NEAR(rig.state().baseIncrement.lane[3] * 48000.0, 220.0, 0.05);
    EXPECT_NEAR(rig.state().baseIncrement.lane[2] * 48000.0, 110.0, 0.03);
}

// The phases a call leaves for a note on another voice: each lane's phase
// plus its offset, reduced to [0, 1) in double, bit for bit; negative sums,
// whole ones and sums beyond the int32 range among them.
TEST(VindrelOscRender, TheSharedStartPhasesAreTheFractionsOfPhasePlusOffset)
{
    const float offsets[][4] = {{-99.0f, 100.0f, 50.0f, 0.0f}, {-75.0f, -300.0f, 3e11f, 25.0f}};
    for (const auto& row : offsets) {
        SCOPED_TRACE(row[2]);
        RenderRig rig;
        Vindrel_OscParams& p = rig.params();
        for (int k = 0; k < 4; ++k)
            p.phase[k] = row[k];
        for (int call = 0; call < 3; ++call) {
            rig.render(0, call == 0 ? 0 : 1, call == 0 ? 1 : 2);
            const OscVoiceState& st = rig.state();
            const float* shared = rig.rig.osc->getSharedStartPhases();
            for (int k = 0; k < 4; ++k) {
                const double sum = static_cast<double>(st.phase.lane[k]) + st.phaseOffset.lane[k];
                EXPECT_EQ(std::bit_cast<uint32_t>(shared[k]),
                          std::bit_cast<uint32_t>(static_cast<float>(sum - std::floor(sum))))
                    << "call " << call << " lane " << k;
            }
        }
    }
}

TEST(VindrelOscRender, PhaseResetModesStartTheNote)
{
    RenderRig rig;
    Vindrel_OscParams& p = rig.params();
    const float step = static_cast<float>(64 * 110.0 / 48000.0);
    // Voice 0 plays one call from phase 0 ("gate") with a phase offset of 0.25.
    p.phase[0] = 25.0f;
    rig.render(0, 0, 4);
    EXPECT_NEAR(rig.state(0).phase.lane[0], step, 1e-5);
    const float caught = rig.rig.osc->getSharedStartPhases()[0];
    EXPECT_NEAR(caught, step + 0.25f, 1e-5);

    // "catch" starts at the shared phase the last rendered voice left.
    p.phaseReset[0] = 2;
    rig.render(1, 0, 4);
    EXPECT_NEAR(rig.state(1).phase.lane[0], caught + step, 1e-5);
    // A value outside the modes leaves the phase where it was.
    p.phaseReset[0] = 3;
    rig.state(2).phase.lane[0] = 0.125f;
    rig.render(2, 0, 4);
    EXPECT_NEAR(rig.state(2).phase.lane[0], 0.125f + step, 1e-5);
    // "random" draws from the shared generator.
    p.phaseReset[0] = 0;
    rig.render(3, 0, 4);
    rig.render(4, 0, 4);
    const float a = rig.state(3).phase.lane[0];
    const float b = rig.state(4).phase.lane[0];
    EXPECT_NE(a, b);
    for (float phase : {a, b}) {
        EXPECT_GE(phase, 0.0f);
        EXPECT_LT(phase, 1.0f);
    }
}

// --- noise -------------------------------------------------------------------------------------

// The oscillator and filter settings a voice keeps from call to call are
// those it would compute again: calls between edits of each of their inputs
// render the samples (and leave the filter lanes' cutoffs, lanes 3 and 4
// unheard, and the heard lanes' phases) of calls that compute every setting
// afresh; so do silent focus calls among them (calls 2 to 5 in the second
// pass), whose kept phases move by the kept increments.
TEST(VindrelOscRender, KeptOscillatorSettingsFollowEveryInput)
{
    using Edit = void (*)(RenderRig&, int call);
    auto hearFilter = [](RenderRig& r) {
        r.params().filterInput[0] = 8;   // "Osc1"
        r.params().resonance[0] = 40.0f;
        r.params().outSource1 = 12;      // "Filter1"
    };
    static constexpr int kFmRow = 5;     // a row the FM selectors of lanes 3 and 4 name
    const std::pair<const char*, Edit> edits[] = {
        {"tune", [](RenderRig& r, int call) { r.params().tune[0] = call >= 3 ? 7.0f : 0.0f; }},
        {"key", [](RenderRig& r, int call) { r.playNote(call >= 3 ? 72.0f : 60.0f); }},
        {"vibrato", [](RenderRig& r, int call) {
             r.params().vibratoDepth = call >= 2 ? 30.0f : 0.0f;
             r.setRow(RenderRig::kLfoRow, 0.1f * static_cast<float>(call % 4));
         }},
        {"selector", [](RenderRig& r, int call) {
             r.params().fmDepth[0] = 20.0f;
             r.params().fmSource[0] = call >= 3 && call < 6 ? 9 : 0;
         }},
        // What the sample loop's stages read: the filter heard from call 3
        // to 5, a lag input, a raw wave read from call 4.
        {"stage reads", [](RenderRig& r, int call) {
             r.params().outSource1 = call >= 3 && call < 6 ? 12 : 8;  // "Filter1", else "Osc1"
             r.params().lagInputs[0][0] = call >= 2 && call < 5 ? 8 : 0;  // "Osc1" into lag 1
             r.params().outSource2 = call >= 4 ? 4 : 0;               // "RawWave1"
         }},
        {"unavailable selector", [](RenderRig& r, int call) {
             r.params().fmDepth[0] = 20.0f;
             r.params().fmSource[0] = call >= 3 && call < 6 ? 10 : 9;  // 10: no source of this product
         }},
        {"tempo", [](RenderRig& r, int call) {
             r.params().tuneMode[0] = 4;
             r.params().tune[0] = 880.0f;
             r.rig.engine.data.tempo = call >= 4 ? 140.0 : 120.0;
         }},
        {"restart", [](RenderRig& r, int call) {
             if (call == 4)
                 r.restart();
         }},
        {"cutoff", [](RenderRig& r, int call) {
             r.params().filterInput[0] = 8;
             r.params().outSource1 = 12;
             r.params().cutoff[0] = call >= 3 ? 70.0f : 90.0f;
         }},
        {"filter key", [](RenderRig& r, int call) {
             r.params().filterInput[0] = 8;
             r.params().outSource1 = 12;
             r.params().keyFollow[0] = 50.0f;
             r.playNote(call >= 3 ? 48.0f : 60.0f);
         }},
        {"filter FM rows", [](RenderRig& r, int call) {
             for (int k = 2; k < 4; ++k) {
                 r.params().filterFmDepth1[k] = 10.0f;
                 r.params().filterFmDepth2[k] = -6.0f;
                 r.params().filterFmSource1[k] = kFmRow;
                 r.params().filterFmSource2[k] = kFmRow;
             }
             r.setRow(kFmRow, call >= 2 && call < 5 ? 0.5f : -0.25f);
         }},
        // The steady shape of the phase distortion: its amount after the
        // ramp, and the wave it is formed from.
        {"PD amount", [](RenderRig& r, int call) {
             r.params().pdWave1[0] = 2;
             r.params().pdValue[0] = call >= 3 && call < 6 ? 70.0f : 30.0f;
         }},
        {"PD wave", [](RenderRig& r, int call) {
             r.params().pdValue[0] = 40.0f;
             r.params().pdWave1[0] = call >= 4 ? 3 : 1;
         }},
        // The control rows the sample loop reads: a row number of the block,
        // a smoothed source's row number, the voice's control bus itself.
        {"control-row number", [](RenderRig& r, int call) {
             r.params().fmDepth[0] = 40.0f;
             r.params().fmSource[0] = 66;  // "Map1"
             r.setRow(RenderRig::kMap1Row, 0.5f);
             r.setRow(RenderRig::kMap2Row, -0.5f);
             r.params().modMap1Source = call >= 3 ? RenderRig::kMap2Row : RenderRig::kMap1Row;
         }},
        {"smoothed row number", [](RenderRig& r, int call) {
             r.params().fmDepth[0] = 40.0f;
             r.params().fmSource[0] = 32;  // "ADSR1"
             r.setRow(20, 0.5f);
             r.setRow(24, -0.5f);
             r.params().envelopeRow = call >= 3 ? 24 : 20;
         }},
        {"call row number", [](RenderRig& r, int call) {
             r.params().fmDepth[0] = 40.0f;
             r.params().fmSource[0] = 72;  // "Random"
             r.setRow(RenderRig::kRandomRow, 0.5f);
             r.setRow(RenderRig::kAlternateRow, -0.5f);
             r.params().randomSource = call >= 3 ? RenderRig::kAlternateRow : RenderRig::kRandomRow;
         }},
        {"filter FM row number", [](RenderRig& r, int call) {
             r.params().filterFmDepth1[2] = 10.0f;
             r.setRow(kFmRow, 0.5f);
             r.setRow(kFmRow + 1, -0.25f);
             r.params().filterFmSource1[2] = call >= 3 ? kFmRow + 1 : kFmRow;
         }},
        // The ramps that rest on their targets, a target that moves and
        // one that is infinite (its step is NaN: it never rests).
        {"volume", [](RenderRig& r, int call) { r.params().volume[0] = call >= 3 && call < 5 ? 40.0f : 80.0f; }},
        {"infinite depth", [](RenderRig& r, int call) {
             r.params().volumeModDepth[1] = call >= 2 && call < 5 ? std::numeric_limits<float>::infinity() : 10.0f;
         }},
        // The sequencer plan: its lanes, clock and morph steps.
        {"sequencer divide", [](RenderRig& r, int call) {
             r.params().sequencerDivide = call >= 3 ? 3.0f : 1.0f;
         }},
        {"sequencer lanes", [](RenderRig& r, int call) {
             r.params().sequencerDivide = 2.0f;
             r.params().fmDepth[0] = 20.0f;
             r.params().fmSource[0] = call >= 3 && call < 6 ? 29 : 0;  // "Seq8"
             r.params().laneMultiply[1] = call >= 5 ? 3 : 1;
         }},
        {"sample period", [](RenderRig& r, int call) {
             r.params().sequencerDivide = 2.0f;
             r.rig.engine.data.secondsPerSample = call >= 4 ? 1.0 / 44100.0 : 1.0 / 48000.0;
         }},
        // In the direct mode the filter tuning, built for a rate, stands.
        {"sample rate", [](RenderRig& r, int call) {
             r.params().directMode = 1;
             EngineData& data = r.rig.engine.data;
             data.sampleRate = call >= 4 ? 44100.0f : 48000.0f;
             data.inverseSampleRate = 1.0f / data.sampleRate;
         }},
        {"snapshot source", [](RenderRig& r, int call) {
             r.params().sequencerDivide = 2.0f;
             r.params().snapshotModDepth = 50.0f;
             r.setRow(RenderRig::kRandomRow, 0.5f);
             r.params().snapshotModSource = call >= 3 && call < 6 ? 72 : 0;  // "Random"
         }},
        {"control bus", [](RenderRig& r, int call) {
             r.params().fmDepth[0] = 40.0f;
             r.params().fmSource[0] = 66;
             static std::vector<float> other;
             EngineData& data = r.rig.engine.data;
             if (call == 0)
                 r.setRow(RenderRig::kMap1Row, 0.5f);
             if (call == 3) {
                 // The rig's own bus stays as it is: only the new one changes.
                 other.assign(data.controlBus, data.controlBus + RenderRig::kRows * EngineData::kControlValuesPerRow);
                 data.controlBus = other.data();
                 r.setRow(RenderRig::kMap1Row, -0.5f);
             }
         }},
    };
    for (const bool silent : {false, true}) {
        for (const auto& [name, edit] : edits) {
            SCOPED_TRACE(::testing::Message() << name << (silent ? ", silent calls" : ""));
            // Bit patterns: an infinite target leaves NaN steps behind.
            std::vector<uint32_t> out[2];
            const auto append = [&out](int which, const float* values, int count) {
                for (int i = 0; i < count; ++i)
                    out[which].push_back(std::bit_cast<uint32_t>(values[i]));
            };
            for (int fresh = 0; fresh < 2; ++fresh) {
                RenderRig rig;
                hearFilter(rig);
                for (int step = 0; step < 16; ++step)
                    rig.rig.osc->getSequencerStore().snapshots[1][step] = static_cast<float>(10 * step - 70);
                rig.params().phaseReset[0] = 3;  // the phases move through silent calls
                rig.params().phaseReset[1] = 3;
                for (int call = 0; call < 8; ++call) {
                    edit(rig, call);
                    if (fresh != 0) {
                        rig.state().prepared.valid = 0;
                        rig.state().prepared.steadyKept = 0;
                        rig.state().preparedFilters.valid = 0;
                        rig.state().rows.valid = 0;
                        rig.state().prepared.statesOnTargets = 0;
                        rig.state().prepared.rampsRest = 0;
                        rig.state().sequencer.valid = 0;
                        rig.rig.osc->selectorCheck().filled = false;
                    }
                    const bool silentCall = silent && call >= 2 && call < 6;
                    rig.render(0, 0, 4, silentCall ? CircuitChainEntry::kSilentFocus : 0);
                    const OscVoiceState& st = rig.state();
                    append(fresh, rig.rig.engine.channel(0), EngineData::kSamplesPerBuffer);
                    append(fresh, st.filterCutoffNote.lane, 4);
                    // The phases of the lanes that can be heard.
                    append(fresh, st.phase.lane, 2);
                    // The running values of the ramps and the sequencer's lanes and morph.
                    for (const AM_Float4* ramp = &st.pdAmount; ramp <= &st.volumeModDepth; ++ramp)
                        append(fresh, ramp->lane, 4);
                    for (int j = 0; j < 4; ++j) {
                        const float lane[2] = {static_cast<float>(st.lanePosition[j]), st.lastStepValue[j]};
                        append(fresh, lane, 2);
                    }
                    const float morph = static_cast<float>(st.morphPhase);
                    append(fresh, &morph, 1);
                    rig.rig.engine.data.totalChunks += 4;
                }
                if (silent) {
                    EXPECT_GT(rig.rig.osc->getSilentFocusCalls(), 0u);
                }
            }
            EXPECT_EQ(out[0], out[1]);
        }
    }
}

// Calls whose inputs stand take the kept ramps and sequencer plan; an input
// that changes computes them again.
TEST(VindrelOscRender, StandingCallsTakeTheKeptRampsAndSequencerPlan)
{
    RenderRig rig;
    rig.params().sequencerDivide = 2.0f;
    OscVoiceState& st = rig.state();
    const auto call = [&rig] {
        rig.render(0, 0, 4);
        rig.rig.engine.data.totalChunks += 4;
    };
    for (int i = 0; i < 3; ++i)
        call();
    EXPECT_EQ(st.prepared.statesOnTargets, 1u);
    EXPECT_EQ(st.prepared.rampsRest, 1u);
    ASSERT_EQ(st.sequencer.valid, 1u);
    // A kept plan is taken as it stands: with its lanes taken away the
    // sequencer stands still until the tempo computes them again.
    const double position = st.lanePosition[0];
    st.sequencer.laneCount = 0;
    call();
    EXPECT_EQ(st.lanePosition[0], position);
    rig.rig.engine.data.tempo += 1.0;
    call();
    EXPECT_NE(st.lanePosition[0], position);
    // A moving target leaves the rest until a call finds its ramp at rest again.
    // (In calls of one chunk: a call of several whose ramps move renders
    // chunk by chunk, and its later chunks find the ramps at rest.)
    rig.params().volume[0] = 30.0f;
    rig.render(0, 0, 1);
    EXPECT_EQ(st.prepared.rampsRest, 0u);
    rig.render(0, 1, 1);
    EXPECT_EQ(st.prepared.rampsRest, 1u);
    // A silent call keeps only some ramps: no rest after it.
    rig.render(0, 0, 4, CircuitChainEntry::kSilentFocus);
    EXPECT_EQ(rig.rig.osc->getSilentFocusCalls(), 1u);
    EXPECT_EQ(st.prepared.statesOnTargets, 0u);
    EXPECT_EQ(st.prepared.rampsRest, 0u);
}

// A call whose ramp states stand on their targets leaves them as they are;
// a target computed again reaches every ramp's state.
TEST(VindrelOscRender, RampStatesOnTheirTargetsAreCopiedOnlyAfterATargetMoves)
{
    using Kernels = Vindrel_OscKernels;
    RenderRig rig;
    OscVoiceState& st = rig.state();
    rig.render(0, 0, 4);
    rig.render(0, 0, 4);
    ASSERT_EQ(st.prepared.statesOnTargets, 1u);
    // A mark in an unheard lane's state: no standing call copies over it.
    st.volumeModDepth.lane[3] = 123.0f;
    rig.render(0, 0, 4);
    EXPECT_EQ(st.volumeModDepth.lane[3], 123.0f);
    // A call of one chunk, and one of four (its ramps move: taken chunk by chunk).
    for (const auto& [chunks, volume] : {std::pair{1, 30.0f}, std::pair{4, 60.0f}}) {
        SCOPED_TRACE(chunks);
        rig.params().volume[0] = volume;
        rig.render(0, 0, chunks);
        EXPECT_EQ(st.prepared.statesOnTargets, 1u);
        EXPECT_EQ(std::memcmp(&st.volumeModDepth, &st.prepared.targets[Kernels::kVolumeDepth], sizeof(AM_Float4)), 0);
        EXPECT_EQ(std::memcmp(&st.volume, &st.prepared.targets[Kernels::kVolume], sizeof(AM_Float4)), 0);
        EXPECT_EQ(st.volume.lane[0], volume * 0.01f);
    }
}

// The version the kept settings follow moves with every bit of the parameter
// block but the filter tuning, and back again.
TEST(VindrelOscRender, TheParameterVersionFollowsEveryComparedBit)
{
    RenderRig rig;
    Vindrel_Osc& osc = *rig.rig.osc;
    Vindrel_OscParams& p = rig.params();
    auto* bytes = reinterpret_cast<unsigned char*>(&p);
    uint64_t version = osc.preparedParamsVersion(p);
    for (std::size_t at = 0; at < sizeof(p); ++at) {
        const bool tuning = at >= offsetof(Vindrel_OscParams, filterTuning) && at < offsetof(Vindrel_OscParams, pmSource);
        for (const unsigned char bit : {0x01, 0x80}) {
            bytes[at] ^= bit;
            const uint64_t edited = osc.preparedParamsVersion(p);
            bytes[at] ^= bit;
            const uint64_t back = osc.preparedParamsVersion(p);
            ASSERT_EQ(edited != version, !tuning) << "byte " << at;
            ASSERT_EQ(back != edited, !tuning) << "byte " << at;
            version = back;
        }
    }
}

// Smoothed sources (envelopes, ramps) that no selector reads step a chunk at
// a time, and control-row sources (LFOs, maps) nobody reads take only the
// chunk's last entry: every call ends with the bus values it ends with when
// one of them is read sample by sample.
TEST(VindrelOscRender, UnreadSourcesEndWhereReadOnesDo)
{
    constexpr int kEnvelopeRow = 20;
    auto ends = [&](int readSource) {
        RenderRig rig;
        rig.params().envelopeRow = kEnvelopeRow;
        rig.params().cvSource2 = readSource;
        std::vector<float> values;
        for (int call = 0; call < 6; ++call) {
            for (int j = 0; j < 4; ++j)
                rig.setRow(kEnvelopeRow + j, 0.13f * static_cast<float>(call + j));
            rig.setRow(RenderRig::kRamp1Row, -0.07f * static_cast<float>(call));
            for (int row = RenderRig::kLfoRow; row < RenderRig::kLfoRow + 7; ++row) {
                for (int e = 0; e < EngineData::kControlValuesPerRow; ++e)
                    rig.row(row)[e] = 0.01f * static_cast<float>(e + row) - 0.1f * static_cast<float>(call);
            }
            rig.render(0, 0, call % 2 == 0 ? 4 : 3);
            for (int first : {32, 36, 40, 68, 52, 56})
                values.insert(values.end(), &rig.state().sourceBus[first], &rig.state().sourceBus[first] + 4);
        }
        return values;
    };
    const std::vector<float> unread = ends(0);
    EXPECT_EQ(unread, ends(33));  // "ADSR2"
    EXPECT_EQ(unread, ends(52));  // "LFO1 Tri"
}

// Noise is drawn only while something reads it, yet the generator moves by
// the same draws: a voice reading white after voices that read none, only
// white or pink (through a selector or the ladder's excitation) hears the
// values it hears after voices that read pink.
TEST(VindrelOscRender, UnreadNoiseKeepsTheGeneratorsDraws)
{
    auto whiteAfter = [](void (*route)(Vindrel_OscParams&)) {
        RenderRig rig;
        Vindrel_OscParams& p = rig.params();
        p.cvSource1 = 2;  // the reference: voice 0 reads pink
        if (route != nullptr) {
            p.cvSource1 = 0;
            route(p);
        }
        rig.render(0, 0, 4);
        p.cvSource1 = 3;  // voice 1 reads white
        p.filterInput[0] = 0;
        p.outSource1 = 8;
        p.outSource2 = 0;
        rig.render(1, 0, 4);
        return std::vector<float>(rig.state(1).whiteBuffer, rig.state(1).whiteBuffer + 64);
    };
    const std::vector<float> reference = whiteAfter(nullptr);
    void (*const routes[])(Vindrel_OscParams&) = {
        [](Vindrel_OscParams&) {},                                   // no noise read
        [](Vindrel_OscParams& p) { p.cvSource2 = 3; },               // white only
        [](Vindrel_OscParams& p) { p.filterInput[0] = 8; p.outSource1 = 12; },  // the ladder heard
    };
    for (std::size_t r = 0; r < std::size(routes); ++r)
        EXPECT_EQ(whiteAfter(routes[r]), reference) << "route " << r;
}

// Mean power near a DFT bin of 1024-point blocks.
double bandPower(const std::vector<float>& x, int bin)
{
    constexpr int kBlock = 1024;
    double total = 0.0;
    int blocks = 0;
    for (std::size_t at = 0; at + kBlock <= x.size(); at += kBlock, ++blocks) {
        for (int k = bin - 2; k <= bin + 2; ++k) {
            std::complex<double> sum = 0.0;
            for (int i = 0; i < kBlock; ++i)
                sum += static_cast<double>(x[at + static_cast<std::size_t>(i)]) * std::polar(1.0, -2.0 * M_PI * k * i / kBlock);
            total += std::norm(sum);
        }
    }
    return total / blocks;
}

TEST(VindrelOscRender, NoiseSourcesAreWhiteAndPink)
{
    RenderRig rig;
    rig.params().outSource2B = 2;  // "Pink": the noise is drawn only while read
    rig.render(0, 0, 4);
    // The first values of the generator from its word 0.
    const float golden[4] = {-0.205695391f, 0.0443782806f, -0.375516176f, 0.492351532f};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(rig.state().whiteBuffer[i], golden[i]) << i;
    // Pink from them: sum = sum - w_prev + w - row[r], row[r] = w; 0.125 sum; sum *= 0.99.
    const float pinkGolden[8] = {-0.0257119238f, 0.0058044046f, -0.0210285224f, 0.0876652300f,
                                 0.0993501395f,  0.1708281636f, 0.0437374562f,  -0.0296520405f};
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(rig.state().pinkBuffer[i], pinkGolden[i]) << i;
    EXPECT_EQ(rig.bus(3), rig.state().whiteBuffer[63]);
    EXPECT_EQ(rig.bus(2), rig.state().pinkBuffer[63]);

    std::vector<float> white(rig.state().whiteBuffer, rig.state().whiteBuffer + 64);
    std::vector<float> pink(rig.state().pinkBuffer, rig.state().pinkBuffer + 64);
    for (int call = 0; call < 1600; ++call) {
        rig.render(0, 0, 4);
        white.insert(white.end(), rig.state().whiteBuffer, rig.state().whiteBuffer + 64);
        pink.insert(pink.end(), rig.state().pinkBuffer, rig.state().pinkBuffer + 64);
    }
    double mean = 0.0;
    double square = 0.0;
    for (float w : white) {
        ASSERT_GE(w, -1.0f);
        ASSERT_LT(w, 1.0f);
        mean += w;
        square += static_cast<double>(w) * w;
    }
    mean /= static_cast<double>(white.size());
    square /= static_cast<double>(white.size());
    EXPECT_NEAR(mean, 0.0, 0.01);
    EXPECT_NEAR(square, 1.0 / 3.0, 0.01);
    // Two octaves apart (375 Hz and 1.5 kHz): white keeps its density; the
    // pink source, a leaky running sum of the rows with the white term, falls
    // by about 5.5 dB per octave there.
    const double whiteDb = 10.0 * std::log10(bandPower(white, 8) / bandPower(white, 32));
    const double pinkDb = 10.0 * std::log10(bandPower(pink, 8) / bandPower(pink, 32));
    EXPECT_NEAR(whiteDb, 0.0, 1.0);
    EXPECT_NEAR(pinkDb, 11.0, 1.5);
}

// --- lags, multiples and the small stages ---------------------------------------------------------

TEST(VindrelOscRender, LagsReachTheirTargetsInTheirTimes)
{
    // t = 2^time - 1 tenths of ten milliseconds: 99 % of the way after t * 10 ms.
    RenderRig rig;
    Vindrel_OscParams& p = rig.params();
    p.lagInputs[0][0] = 1;      // Lag1A <- "Current"
    p.lagInputs[0][1] = 1;      // Lag1B <- "Current"
    p.lagTimes[0][0] = 1.0f;    // attack 10 ms
    p.lagTimes[0][1] = 2.0f;    // release 30 ms
    rig.render(0, 0, 1);
    EXPECT_GT(rig.bus(24), 0.0f);
    EXPECT_LT(rig.bus(24), 0.2f);
    rig.renderChunks(30 - 1);   // 480 samples at 48 kHz
    EXPECT_NEAR(rig.bus(24), 0.99f, 2e-4f);
    rig.renderChunks(60);
    p.lagInputs[0][0] = 0;
    const float held = rig.bus(24);
    rig.renderChunks(90);       // 30 ms of release
    EXPECT_NEAR(rig.bus(24), held * 0.01f, 2e-5f);
    // With an attack time of 0, Lag1B follows its input at once.
    p.lagTimes[0][0] = 0.0f;
    rig.restart();
    rig.render(0, 0, 1);
    EXPECT_EQ(rig.bus(25), 1.0f);
    EXPECT_EQ(rig.bus(26), 0.0f);  // lag module 2 lanes read "none"
}

TEST(VindrelOscRender, MultiplesMixAndRingModulate)
{
    struct Case {
        float modWheel;
        int in1A, in1B, inRM, in2A, in2B;
        float gain12, gain34;
        float expected;
    };
    // Control rows: mod wheel (36) as given, pitch wheel (37) 0.2, breath (41)
    // 0.1, XPress (43) 0.05, gate (42) 0.5.
    const Case cases[] = {
        {0.3f, 36, 37, 0, 41, 43, 50.0f, 25.0f, 0.15f * 0.25f + 0.5f * 0.5f},
        {0.3f, 36, 37, 0, 41, 43, 100.0f, 100.0f, 0.65f},
        // Ring modulation by the gate: g12 = 1 - 0.4, g34 = 1 - 0.2.
        {0.3f, 36, 37, 42, 41, 43, 40.0f, 20.0f, 0.15f * (1.0f - 0.2f * 0.5f) + 0.5f * (0.6f + 0.4f * 0.5f)},
        {0.3f, 36, 0, 42, 0, 0, 100.0f, 100.0f, 0.3f * 0.5f},
        // Clamped to +-10.
        {6.0f, 36, 36, 0, 36, 36, 100.0f, 100.0f, 10.0f},
        {-6.0f, 36, 36, 0, 36, 36, 100.0f, 100.0f, -10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.in1A << " " << c.in1B << " " << c.inRM << " " << c.in2A << " "
                                          << c.in2B << " " << c.modWheel);
        RenderRig rig;
        rig.setRow(1, c.modWheel);
        rig.setRow(2, 0.2f);
        rig.setRow(3, 0.1f);
        rig.setRow(4, 0.05f);
        rig.setRow(5, 0.5f);
        Vindrel_OscParams& p = rig.params();
        p.in1A[1] = c.in1A;
        p.in1B[1] = c.in1B;
        p.inRM[1] = c.inRM;
        p.in2A[1] = c.in2A;
        p.in2B[1] = c.in2B;
        p.gain12[1] = c.gain12;
        p.gain34[1] = c.gain34;
        p.cvSource1 = 17;  // a stage runs while a selector reads it
        rig.render(0, 0, 4);
        EXPECT_NEAR(rig.bus(17), c.expected, 1e-6f);
        EXPECT_EQ(rig.bus(16), 0.0f);  // Multi1 has no inputs
    }
}

TEST(VindrelOscRender, SampleAndHoldTriggersOnARiseThroughZero)
{
    RenderRig rig;
    Vindrel_OscParams& p = rig.params();
    p.sampleHoldTrigger = 56;  // LFO1 Sqr: LFO row + 1
    p.sampleHoldSource = 52;   // LFO1 Tri: LFO row
    const float trigger[16] = {-1, 1, 1, 0.5f, 0, 0, 0.7f, 0.2f, 0.3f, 0.9f, -0.1f, -0.2f, -0.5f, 0.4f, 0.6f, 0.1f};
    for (int i = 0; i < 16; ++i) {
        rig.row(RenderRig::kLfoRow + 1)[i] = trigger[i];
        rig.row(RenderRig::kLfoRow)[i] = 0.01f * static_cast<float>(i + 1);
    }
    // Rises at entries 1, 6 (from exactly 0) and 13; none at 9 (0.3 -> 0.9).
    const float expected[4] = {0.02f, 0.07f, 0.07f, 0.14f};
    for (int chunk = 0; chunk < 4; ++chunk) {
        rig.render(0, chunk, 1);
        EXPECT_FLOAT_EQ(rig.bus(55), expected[chunk]) << chunk;
    }
}

TEST(VindrelOscRender, QuantiserInvertersAndRectifiers)
{
    struct Case {
        float steps;
        float input;
        float quantised;
    };
    const Case cases[] = {{4.0f, 0.3f, 0.25f},  {4.0f, 0.38f, 0.5f}, {4.0f, -0.3f, -0.25f},
                          {4.0f, 0.125f, 0.25f}, {1.0f, 0.6f, 1.0f},  {50.0f, 0.333f, 0.34f},
                          {0.0f, 0.6f, 1.0f}};  // below the range: one step
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.steps << " " << c.input);
        RenderRig rig;
        Vindrel_OscParams& p = rig.params();
        p.quantiserSteps = c.steps;
        p.quantiserSource = 36;
        p.inverterSource1 = 36;
        p.inverterSource2 = 37;
        p.rectifierSource1 = 37;
        p.cvSource1 = 54;
        p.cvSource2 = 20;
        p.outSource2 = 22;
        rig.setRow(1, c.input);
        rig.setRow(2, -0.7f);
        rig.render(0, 0, 4);
        EXPECT_FLOAT_EQ(rig.bus(54), c.quantised);
        EXPECT_EQ(rig.bus(20), -c.input);
        // Inverter2 is no source this product offers: nothing computes it.
        EXPECT_EQ(rig.bus(21), 0.0f);
        EXPECT_EQ(rig.bus(22), 0.7f);
    }
}

TEST(VindrelOscRender, SmoothedControlSourcesCoverTheirDistancePerChunk)
{
    // One step of (target - start) / 64 per oversampled sample: half the way in
    // a chunk at 2x, all of it at 4x.
    for (const auto& [quality, expected] : {std::pair{0, 0.5f}, std::pair{1, 1.0f}}) {
        SCOPED_TRACE(quality);
        RenderRig rig;
        rig.params().quality = quality;
        rig.render(0, 0, 4);
        EXPECT_EQ(rig.bus(36), 0.0f);
        rig.setRow(1, 1.0f);
        rig.setRow(RenderRig::kVelocityRow, 0.8f);
        rig.render(0, 0, 1);
        EXPECT_NEAR(rig.bus(36), expected, 1e-6f);
        EXPECT_NEAR(rig.bus(38), 0.8f * expected, 1e-6f);
        // A note start jumps to the targets.
        rig.setRow(1, 0.25f);
        rig.restart();
        rig.render(0, 0, 1);
        EXPECT_EQ(rig.bus(36), 0.25f);
    }
}

TEST(VindrelOscRender, SelectorsOfUnavailableSourcesBecomeNone)
{
    // The render plays an unavailable source as "none" from its own copy and
    // leaves the block alone (the main thread reads it for a state save at
    // any time); the deferred correction sets the parameters to "none" and
    // tells the host.
    RenderRig rig;
    Vindrel_OscParams& p = rig.params();
    TestOwner& owner = rig.rig.owner;
    p.outSource2 = 10;          // Osc3: not in this product
    p.lagInputs[1][1] = 27;     // Lag2B
    p.in1A[0] = 99;             // outside the list
    p.filterInput[2] = -3;
    p.cvSource1 = 54;           // Quantiser1: available
    p.dcBlock[0] = 1;           // a switch, passes as a source number
    p.pmResolution[1] = 8;
    p.fmResolution[1] = 3;
    owner.notifications.clear();
    rig.render(0, 0, 4);
    EXPECT_EQ(p.outSource2, 10);
    EXPECT_EQ(p.lagInputs[1][1], 27);
    EXPECT_EQ(p.in1A[0], 99);
    EXPECT_EQ(p.filterInput[2], -3);
    EXPECT_EQ(p.pmResolution[1], 0);
    EXPECT_EQ(p.fmResolution[1], 0);
    // Output 2 reads "none": silence on channel 1.
    const float* right = rig.rig.engine.channel(1);
    EXPECT_TRUE(std::all_of(right, right + EngineData::kSamplesPerBuffer, [](float v) { return v == 0.0f; }));
    // One request, however many calls see the same words.
    rig.render(0, 0, 4);
    rig.render(1, 0, 4);
    ASSERT_EQ(owner.deferredCount, 1u);
    EXPECT_EQ(owner.runDeferred(), 1u);

    // Osc3 and Multi1's In1A are parameters of the rig; Lag2B and the third
    // filter's input have no client here and keep their word (the render
    // still plays "none").
    EXPECT_EQ(p.outSource2, 0);
    EXPECT_EQ(p.in1A[0], 0);
    EXPECT_EQ(p.lagInputs[1][1], 27);
    EXPECT_EQ(p.filterInput[2], -3);
    EXPECT_EQ(p.cvSource1, 54);
    EXPECT_EQ(p.dcBlock[0], 1);
    EXPECT_EQ(p.outSource1, 8);
    EXPECT_EQ(owner.findParameterByStorage(&p.lagInputs[1][1]), -1);
    EXPECT_EQ(owner.findParameterByStorage(&p.filterInput[2]), -1);
    std::vector<int> told;
    for (const auto& [kind, index] : owner.notifications)
        if (kind == AM_HostParameterChanged)
            told.push_back(index);
    std::sort(told.begin(), told.end());
    std::vector<int> expected = {owner.findParameterByStorage(&p.outSource2), owner.findParameterByStorage(&p.in1A[0])};
    std::sort(expected.begin(), expected.end());
    EXPECT_GE(expected[0], 0);
    EXPECT_EQ(told, expected);
    // Corrected words check clean: nothing more is queued.
    rig.render(0, 0, 4);
    EXPECT_EQ(owner.deferredCount, 0u);
    // A new unavailable word asks again.
    p.outSource1 = 6;
    rig.render(0, 0, 4);
    EXPECT_EQ(owner.deferredCount, 1u);
}

// A call whose only moving stages are source-free oscillators (and a
// heard filter) runs a shorter sample loop: the same outputs and the same
// bus values at each call's end as the full loop, which a read of the raw
// wave (a CV output's source) keeps running.
TEST(VindrelOscRender, OscillatorsOnlyLoopKeepsTheFullLoopsSamples)
{
    auto play = [](bool filter, bool rawRead, int standing) {
        RenderRig rig;
        Vindrel_OscParams& p = rig.params();
        if (filter) {
            p.filterInput[0] = 8;
            p.cutoff[0] = 80.0f;
            p.resonance[0] = 70.0f;
            p.outSource1 = 12;
        }
        p.volume[1] = 60.0f;
        p.pdValue[0] = 70.0f;
        p.pdValue[1] = 20.0f;
        p.outSource2 = 9;
        p.outSource1B = 9;
        // An output's second operand that stands through the calls ("none", or 1.0).
        p.outSource2B = standing;
        if (rawRead)
            p.cvSource2 = 4;
        std::vector<float> sound;
        for (int call = 0; call < 6; ++call) {
            // A volume change ramps through a call: the full loop for that one.
            p.volume[0] = call == 3 ? 40.0f : 100.0f;
            std::vector<float> left;
            std::vector<float> right;
            rig.renderBlocks(1, left, right, {1, 3});
            sound.insert(sound.end(), left.begin(), left.end());
            sound.insert(sound.end(), right.begin(), right.end());
            // The heard lanes' raw waves, oscillators and filter taps.
            for (int entry : {4, 5, 8, 9, 12, 13})
                sound.push_back(rig.bus(entry));
        }
        return sound;
    };
    for (bool filter : {false, true}) {
        for (int standing : {0, 1}) {
            SCOPED_TRACE(testing::Message() << (filter ? "filter heard" : "no filter") << ", 2B " << standing);
            const std::vector<float> full = play(filter, true, standing);
            EXPECT_TRUE(std::any_of(full.begin(), full.end(), [](float v) { return v != 0.0f; }));
            EXPECT_EQ(play(filter, false, standing), full);
        }
    }
}

// Only oscillator, multiple and lag lanes 1 and 2 and filter lane 1 can be
// heard: the source list offers no bus entry of another lane, so the render
// may leave the other lanes out. Whatever those lanes are set to, in either
// routine, never reaches an output; the one exception is filter lane 2's
// cutoff, which the "Spread" link subtracts from lane 1's.
TEST(VindrelOscRender, OnlyTheHeardLanesReachTheOutputs)
{
    const int heard[] = {4, 5, 8, 9, 12, 13, 16, 17, 24, 25, 44, 46, 48, 50};
    const int unheard[] = {6, 7, 10, 11, 14, 15, 18, 19, 26, 27, 45, 47, 49, 51, 60, 61, 62, 63, 64, 65};
    for (int source : heard)
        EXPECT_TRUE(Vindrel_Osc::isSelectorAvailable(source)) << source;
    for (int source : unheard)
        EXPECT_FALSE(Vindrel_Osc::isSelectorAvailable(source)) << source;

    auto play = [](bool direct, bool otherLanesSet) {
        RenderRig rig;
        if (direct)
            rig.useDirectRoutine();
        Vindrel_OscParams& p = rig.params();
        p.volume[1] = 80.0f;
        p.tune[1] = 7.0f;
        p.pdValue[0] = 40.0f;
        p.filterInput[0] = 9;
        p.filterInputB[0] = 25;
        p.cutoff[0] = 70.0f;
        p.resonance[0] = 60.0f;
        p.in1A[0] = 8;
        p.in1B[1] = 12;
        p.lagInputs[0][1] = 9;
        p.outSource1 = 12;
        p.outSource2 = 16;
        p.outSource2B = 17;
        p.filterLink = 2;
        p.cutoff[1] = 50.0f;
        if (otherLanesSet) {
            for (int k = 2; k < 4; ++k) {
                p.volume[k] = 100.0f;
                p.tune[k] = -12.0f;
                p.pdWave1[k] = 6;
                p.pdValue[k] = 70.0f;
                p.pmSource[k] = 8;
                p.pmDepth[k] = 50.0f;
                p.fmSource[k] = 3;
                p.fmDepth[k] = 40.0f;
                p.fractalType[k] = 2;
                p.fractalValue[k] = 3.0f;
                p.in1A[k] = 8;
                p.inRM[k] = 9;
                p.in2B[k] = 24;
                p.gain12[k] = 30.0f;
            }
            for (int k = 1; k < 4; ++k) {
                p.filterInput[k] = 8;
                p.filterInputB[k] = 3;
                p.resonance[k] = 100.0f;
                p.filterInputGain[k] = 12.0f;
            }
            // Filter lane 2's cutoff reaches lane 1 through the link
            // ("Spread"), so only the cutoffs of lanes 3 and 4 are free.
            for (int k = 2; k < 4; ++k) {
                p.cutoff[k] = 90.0f;
                p.filterFmSource1[k] = 9;
                p.filterFmDepth1[k] = 50.0f;
            }
            p.lagInputs[1][0] = 8;
            p.lagInputs[1][1] = 3;
            p.lagTimes[1][0] = 5.0f;
        }
        std::vector<float> left;
        std::vector<float> right;
        rig.renderBlocks(6, left, right, {4});
        left.insert(left.end(), right.begin(), right.end());
        return left;
    };
    for (bool direct : {false, true}) {
        SCOPED_TRACE(direct ? "direct" : "tuned");
        const std::vector<float> plain = play(direct, false);
        EXPECT_TRUE(std::any_of(plain.begin(), plain.end(), [](float v) { return v != 0.0f; }));
        EXPECT_EQ(play(direct, true), plain);
    }
}

// --- filters --------------------------------------------------------------------------------------

TEST(VindrelOscRender, LadderTapsHaveTheirOnePoleGainsAtTheCutoff)
{
    // Direct coefficient with the identity calibration: cutoff note 69 puts
    // the stages at 220 Hz, the tone of note 69. With no resonance each
    // trapezoidal stage passes 1/sqrt(2) there. Output 2 carries the filter's
    // input through the same DC blocker and decimator as the reference.
    struct Case {
        int tap;
        double gain;
    };
    const Case cases[] = {{12, 0.25}, {46, std::sqrt(0.5)}, {48, 0.5}, {50, std::sqrt(0.125)}, {44, 0.5}, {13, 0.25}};
    // Note c sets the stages to 220 * 2^((c - 69) / 12) Hz (the played pitch of note c).
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tap);
        RenderRig rig;
        rig.useDirectRoutine();
        Vindrel_OscParams& p = rig.params();
        p.volume[0] = 10.0f;
        p.cutoff[0] = 69.0f;
        p.filterInput[0] = 8;
        p.outSource1 = c.tap;
        p.outSource2 = 8;
        std::vector<float> left;
        std::vector<float> right;
        rig.renderBlocks(450, left, right);
        const double tap = amplitudeAt(left, 4800, 220.0, 48000.0);
        const double input = amplitudeAt(right, 4800, 220.0, 48000.0);
        EXPECT_NEAR(input, 0.1 * 0.9965, 0.001);
        EXPECT_NEAR(tap / input, c.gain, 0.012 * c.gain);
        EXPECT_NEAR(rig.rig.osc->getLastCutoff(), 69.0f, 1e-3f);
    }
}

TEST(VindrelOscRender, CoefficientLimitsOfTheTwoRoutines)
{
    auto coefficient = [](bool direct, float cutoff) {
        RenderRig rig;
        if (direct)
            rig.useDirectRoutine();
        rig.params().cutoff[0] = cutoff;
        rig.render(0, 0, 4);
        return rig.rig.osc->getLastCoefficient();
    };
    // The tuned spline holds its ends outside 0..150.
    EXPECT_EQ(coefficient(false, -20.0f), coefficient(false, 0.0f));
    EXPECT_EQ(coefficient(false, 170.0f), coefficient(false, 150.0f));
    EXPECT_GT(coefficient(false, 150.0f), coefficient(false, 140.0f));
    // The direct form keeps rising up to tan3(0.5 * 0.79); the calibration is
    // read up to note 168 only.
    EXPECT_GT(coefficient(true, 100.0f), coefficient(true, 90.0f));
    EXPECT_GT(coefficient(true, 130.0f), coefficient(true, 125.0f));
    EXPECT_EQ(coefficient(true, 200.0f), Vindrel_Osc::tan3(0.395f));
    EXPECT_EQ(coefficient(true, 168.0f), Vindrel_Osc::tan3(0.395f));
    const double expected = std::tan(M_PI * 220.0 * std::exp2((90.0 - 69.0) / 12.0) / 96000.0);
    EXPECT_NEAR(coefficient(true, 90.0f), expected, 2e-4 * expected);
}

TEST(VindrelOscRender, QualityChangeBelowTheLowestTunedRateRebuildsTheSpline)
{
    // At 32 kHz the spline is built for 36 kHz; a "Qly" change must rebuild
    // it there, for the new oversampling, not keep the old quality's spline.
    RenderRig rig(32000.0f);
    ASSERT_EQ(rig.routine, &Vindrel_Osc::renderVoiceTuned);
    Vindrel_OscParams& p = rig.params();
    ASSERT_EQ(p.tunedRate, 36000.0f);
    ASSERT_EQ(p.tunedQuality, 0);
    p.quality = 1;
    rig.render(0, 0, 4);
    EXPECT_EQ(p.tunedRate, 36000.0f);
    EXPECT_EQ(p.tunedQuality, 1);

    OscRig reference(36000.0f);
    reference.params().quality = 1;
    ASSERT_TRUE(reference.osc->setSampleRate(36000.0f));
    EXPECT_EQ(std::memcmp(p.filterTuning, reference.params().filterTuning, sizeof(p.filterTuning)), 0);

    // Back to 2x: rebuilt again, and equal to the spline the routine choice made.
    float first[Vindrel_OscParams::kTuningSegments][4];
    RenderRig fresh(32000.0f);
    std::memcpy(first, fresh.params().filterTuning, sizeof(first));
    p.quality = 0;
    rig.render(0, 0, 4);
    EXPECT_EQ(p.tunedQuality, 0);
    EXPECT_EQ(std::memcmp(p.filterTuning, first, sizeof(first)), 0);
}

TEST(VindrelOscRender, DirectRoutinePlaysTheCalibratedCutoff)
{
    RenderRig rig;
    rig.useDirectRoutine();
    // A capture at note 60 stores cutoff 66 for the grid point x = 60.
    rig.rig.osc->recordFilterState(60.0f, 66.0f, 0.01f);
    rig.rig.set(rig.rig.osc, "FiltPr", 1.0f);
    rig.params().cutoff[0] = 60.0f;
    rig.render(0, 0, 4);
    EXPECT_NEAR(rig.rig.osc->getLastCutoff(), 66.0f, 1e-4f);
    rig.params().cutoff[0] = 63.0f;  // halfway to the next point (66): the spline through 54, 66, 66, 72
    rig.render(0, 0, 4);
    const float t = 0.5f;
    const float c = 54.0f, b = 66.0f, d = 66.0f, e = 72.0f;
    const float k1 = (d - c) * 0.5f;
    const float k3 = (e - b) * 0.5f + 2.0f * (b - d) + k1;
    const float k2 = (b - d + k1) + k3;
    EXPECT_NEAR(rig.rig.osc->getLastCutoff(), ((k3 * t - k2) * t + k1) * t + b, 1e-3f);
    // Notes at or below 6 are played as they are.
    rig.params().cutoff[0] = 5.0f;
    rig.render(0, 0, 4);
    EXPECT_NEAR(rig.rig.osc->getLastCutoff(), 5.0f, 1e-4f);
}

TEST(VindrelOscRender, FilterLinkMovesTheSecondCutoff)
{
    struct Case {
        int link;
        float first;
        float second;
    };
    const Case cases[] = {{0, 60.0f, 24.0f}, {1, 60.0f, 84.0f}, {2, 48.0f, 72.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        RenderRig rig;
        Vindrel_OscParams& p = rig.params();
        p.filterLink = c.link;
        p.cutoff[0] = 60.0f;
        p.cutoff[1] = 24.0f;
        rig.render(0, 0, 4);
        EXPECT_FLOAT_EQ(rig.state().linkedCutoff.lane[0], c.first);
        EXPECT_FLOAT_EQ(rig.state().linkedCutoff.lane[1], c.second);
        EXPECT_FLOAT_EQ(rig.rig.osc->getLastCutoff(), 60.0f);
    }
}

TEST(VindrelOscRender, DcBlockerDecaysWithItsTwentyHertzCorner)
{
    RenderRig rig;
    rig.params().outSource1 = 1;  // "Current": a constant 1
    std::vector<float> left;
    std::vector<float> right;
    rig.renderBlocks(750, left, right);
    // One time constant (1/126 s, 381 samples) divides the step response by e.
    EXPECT_NEAR(left[581] / left[200], std::exp(-126.0 * 381.0 / 48000.0), 0.002);
    EXPECT_GT(left[200], 0.0f);
    // The tail ends in exact zeros, never in subnormal numbers.
    EXPECT_EQ(left.back(), 0.0f);
    EXPECT_EQ(rig.state().dcPreviousOutput.lane[0], 0.0f);
}

// The outputs read lanes 1 and 2 of the blocker alone, and lanes 3 and 4
// start at +0 and stay there: a voice whose lanes 3 and 4 hold other values
// renders the same bits, through the step response's decay to the flush
// floor and the exact zeros after it, in chunks where only the oscillators
// move and in the others.
TEST(VindrelOscRender, DcBlockerOutputsDoNotDependOnItsUpperLanes)
{
    struct Case {
        int outSource;  // 0: Osc1 (the default), 1: "Current", a constant 1
        int quality;
    };
    for (const Case k : {Case{1, 0}, Case{1, 1}, Case{0, 0}, Case{0, 1}}) {
        PlainFloatingPoint plain;
        std::vector<float> left[2];
        std::vector<float> right[2];
        for (int run = 0; run < 2; ++run) {
            RenderRig rig;
            if (k.outSource != 0)
                rig.params().outSource1 = k.outSource;
            rig.params().quality = k.quality;
            rig.renderBlocks(1, left[run], right[run]);
            if (run == 1) {
                rig.state().dcPreviousOutput.lane[2] = 0.25f;
                rig.state().dcPreviousInput.lane[3] = -0.5f;
            }
            rig.renderBlocks(449, left[run], right[run]);
        }
        EXPECT_EQ(left[0], left[1]) << k.outSource << " " << k.quality;
        EXPECT_EQ(right[0], right[1]) << k.outSource << " " << k.quality;
        if (k.outSource == 1) {
            // The decay passed through values near the floor before its zeros.
            EXPECT_TRUE(std::any_of(left[0].begin(), left[0].end(),
                                    [](float x) { return x != 0.0f && std::fabs(x) < 1.0e-18f; }));
            EXPECT_EQ(left[0].back(), 0.0f);
        }
    }
}

// --- sequencer ----------------------------------------------------------------------------------

// 65536 Hz with "1s" at Divide 2048: exactly half a step per chunk.
struct SequencerRig : RenderRig {
    SequencerRig() : RenderRig(65536.0f)
    {
        Vindrel_OscParams& p = params();
        p.sequencerTime = 2;
        p.sequencerDivide = 2048.0f;
        for (int s = 0; s < 16; ++s)
            store().snapshots[0][s] = 6.0f * static_cast<float>(s + 1);
    }
    Vindrel_SequencerStore& store() { return rig.osc->getSequencerStore(); }
};

TEST(VindrelOscRender, SequencerLanesSplitWhereTheirOutputsAreUsed)
{
    struct Lane {
        int bus;
        int start;
        int length;
    };
    struct Case {
        std::vector<int> selected;
        std::vector<Lane> lanes;
    };
    const Case cases[] = {
        {{}, {{31, 0, 16}}},
        {{28, 31}, {{28, 0, 4}, {31, 4, 12}}},
        {{29}, {{29, 0, 8}, {31, 8, 8}}},
        {{28, 29, 30}, {{28, 0, 4}, {29, 4, 4}, {30, 8, 4}, {31, 12, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lanes.size());
        SequencerRig rig;
        Vindrel_OscParams& p = rig.params();
        int* routing[] = {&p.cvSource1, &p.cvSource2, &p.inverterSource1};
        for (std::size_t i = 0; i < c.selected.size(); ++i)
            *routing[i] = c.selected[i];
        for (int chunk = 0; chunk < 40; ++chunk) {
            rig.render(0, chunk % 4, 1);
            const double position = 0.5 * (chunk + 1);
            for (std::size_t j = 0; j < c.lanes.size(); ++j) {
                const Lane& lane = c.lanes[j];
                const int step = lane.start + static_cast<int>(std::fmod(position, lane.length));
                ASSERT_FLOAT_EQ(rig.bus(lane.bus), 0.06f * static_cast<float>(step + 1)) << "chunk " << chunk;
                ASSERT_EQ(rig.state().lastStep[j], step);
            }
        }
        for (int bus = 28; bus < 31; ++bus) {
            if (std::find(c.selected.begin(), c.selected.end(), bus) == c.selected.end()) {
                EXPECT_EQ(rig.bus(bus), 0.0f) << bus;
            }
        }
    }
}

TEST(VindrelOscRender, SequencerGatesFollowTheStepValues)
{
    SequencerRig rig;
    const float steps[16] = {50, 30, 0, -20, 40, 40, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0};
    std::copy(std::begin(steps), std::end(steps), rig.store().snapshots[0]);
    rig.renderChunks(24);  // steps 0 .. 11
    std::vector<int> types;
    for (const MessageRecorder::Message& m : rig.rig.recorder->messages) {
        if (m.type == 80 || m.type == 81) {
            types.push_back(m.type);
            EXPECT_EQ(m.value, 0);
            EXPECT_EQ(m.mask, 1);
        }
    }
    // A gate per run of positive steps; the note's first positive step opens one.
    EXPECT_EQ(types, (std::vector<int>{80, 81, 80, 81, 80, 81}));
    float value = -1.0f;
    EXPECT_TRUE(rig.rig.osc->queryValue("GateOn V:0|M:1", &value));
    EXPECT_EQ(value, 0.0f);

    // A note start that finds the gate open keeps it through a first step of 0.
    rig.rig.recorder->messages.clear();
    rig.rig.osc->setLaneGate(true, 0, 0);
    rig.store().snapshots[0][0] = 0.0f;
    rig.restart();
    rig.render(0, 0, 1);
    EXPECT_EQ(rig.rig.recorder->count(81), 0);
    rig.renderChunks(6);  // steps 1, 2 (30, 0): the next step of 0 closes it
    EXPECT_EQ(rig.rig.recorder->count(81), 1);
}

TEST(VindrelOscRender, SequencerSyncFollowsTheSongPosition)
{
    RenderRig rig;
    Vindrel_OscParams& p = rig.params();
    p.sequencerGate = 1;  // "sync"
    p.sequencerTime = 0;  // 1/16: four steps per beat
    rig.rig.engine.data.songPosition = 2.5;
    rig.rig.engine.data.tempo = 120.0;
    rig.render(0, 0, 1);
    EXPECT_EQ(rig.state().lastStep[0], 10);
    EXPECT_NEAR(rig.state().lanePosition[0], 10.0 + 4.0 * 16.0 * 2.0 / 48000.0, 1e-9);
}

TEST(VindrelOscRender, SnapshotMorphBlendsAndDrifts)
{
    RenderRig rig;
    Vindrel_OscParams& p = rig.params();
    Vindrel_SequencerStore& store = rig.rig.osc->getSequencerStore();
    for (int s = 0; s < 16; ++s) {
        store.snapshots[7][s] = 100.0f;
        store.snapshots[0][s] = 20.0f;
        store.snapshots[1][s] = -40.0f;
    }
    // 7.5: snapshot 8 and snapshot 1 half and half.
    p.snapshotMorph = 7.5f;
    rig.rig.engine.data.totalChunks = 100;
    rig.render(0, 1, 2);
    EXPECT_FLOAT_EQ(rig.bus(31), 0.6f);
    EXPECT_FLOAT_EQ(store.stepMeters[5], 0.6f);
    EXPECT_FLOAT_EQ(rig.state().displaySteps[5], 0.6f);
    EXPECT_FLOAT_EQ(store.snapshotMeter, 7.5f);
    EXPECT_EQ(store.displayMark, 102);  // the call's last chunk
    EXPECT_EQ(store.stepFlags[0], 1.0f);
    EXPECT_EQ(std::count(std::begin(store.stepFlags), std::end(store.stepFlags), 1.0f), 1);
    // Another voice does not touch the meters.
    rig.render(1, 0, 4);
    EXPECT_EQ(store.displayMark, 102);

    // A morph source moves the position by source * depth: 0.5 * 2 from 0.
    p.snapshotMorph = 0.0f;
    p.snapshotModSource = 36;
    p.snapshotModDepth = 2.0f;
    rig.setRow(1, 0.5f);
    rig.restart();
    rig.render(0, 0, 4);
    EXPECT_FLOAT_EQ(rig.bus(31), -0.4f);
    // Without one, SnMD / 8 snapshots per beat: 2 snapshots in one second at 120 BPM.
    p.snapshotModSource = 0;
    p.snapshotModDepth = 8.0f;
    rig.restart();
    rig.renderChunks(3000);
    EXPECT_NEAR(rig.state().morphPhase, 2.0, 1e-9);
}

// --- control-voltage outputs ---------------------------------------------------------------------

TEST(VindrelOscRender, CvOutputsRampFromTheirLastValues)
{
    RenderRig rig;
    rig.hearCvOutputs();
    Vindrel_OscParams& p = rig.params();
    p.cvSource1 = 52;  // LFO1 Tri
    p.cvSource2 = 72;  // Random (the call's last control value)
    rig.setRow(RenderRig::kLfoRow, 0.4f);
    rig.setRow(RenderRig::kRandomRow, -0.2f);
    const float* cv1 = rig.row(RenderRig::kCvRow);
    const float* cv2 = rig.row(RenderRig::kCvRow + 1);
    // A note start jumps to the targets.
    rig.render(0, 0, 4);
    for (int j = 0; j < 16; ++j) {
        EXPECT_EQ(cv1[j], 0.4f);
        EXPECT_EQ(cv2[j], -0.2f);
    }
    // Later chunks ramp and reach the targets at their last entry (a call
    // of several chunks as calls of one chunk each: the sources stand after
    // the first).
    rig.setRow(RenderRig::kLfoRow, 0.8f);
    rig.setRow(RenderRig::kRandomRow, 0.6f);
    rig.render(0, 0, 4);
    for (int j = 1; j <= 16; ++j) {
        EXPECT_NEAR(cv1[j - 1], j < 4 ? 0.4f + j * 0.4f / 4.0f : 0.8f, 1e-6f);
        EXPECT_NEAR(cv2[j - 1], j < 4 ? -0.2f + j * 0.8f / 4.0f : 0.6f, 1e-6f);
    }
    // A call over chunks 1 and 2 writes entries 4 to 11 only.
    std::fill_n(rig.row(RenderRig::kCvRow), 16, 9.0f);
    rig.setRow(RenderRig::kLfoRow, 0.0f);
    rig.render(0, 1, 2);
    for (int j = 0; j < 16; ++j) {
        const float ramp = j < 8 ? 0.8f - static_cast<float>(j - 3) * 0.8f / 4.0f : 0.0f;
        EXPECT_NEAR(cv1[j], j < 4 || j >= 12 ? 9.0f : ramp, 1e-6f) << j;
    }
    EXPECT_EQ(rig.state().cvLast[0], 0.0f);
    // While no destination reads the outputs their rows stay as they are,
    // but the last values move: heard again, the ramp starts from them.
    rig.hearCvOutputs(false);
    rig.setRow(RenderRig::kLfoRow, 0.4f);
    const std::vector<float> before(cv1, cv1 + 16);
    rig.render(0, 0, 1);
    EXPECT_EQ(std::vector<float>(cv1, cv1 + 16), before);
    EXPECT_EQ(rig.state().cvLast[0], 0.4f);
    rig.hearCvOutputs();
    rig.setRow(RenderRig::kLfoRow, 0.8f);
    rig.render(0, 0, 1);
    for (int j = 1; j <= 4; ++j)
        EXPECT_NEAR(cv1[j - 1], 0.4f + j * 0.1f, 1e-6f) << j;
}

// --- whole routine --------------------------------------------------------------------------------

// A voice with every stage in the signal path: Osc2 frequency-modulated by
// Osc1, a multiple, a resonant filter, a lag and the sequencer.
void patchBusyVoice(RenderRig& rig)
{
    Vindrel_OscParams& p = rig.params();
    p.volume[1] = 80.0f;
    p.fmSource[1] = 8;
    p.fmDepth[1] = 20.0f;
    p.pdValue[1] = 60.0f;
    p.pdWave1[1] = 3;
    p.pdWave2[1] = 6;
    p.fractalType[0] = 2;
    p.fractalValue[0] = 1.5f;
    p.in1A[0] = 8;
    p.in1B[0] = 9;
    p.filterInput[0] = 16;
    p.cutoff[0] = 80.0f;
    p.resonance[0] = 70.0f;
    p.lagInputs[0][0] = 12;
    p.lagTimes[0][0] = 1.0f;
    p.lagTimes[0][1] = 1.0f;
    p.outSource1 = 12;
    p.outSource1B = 24;
    p.outSource2 = 13;
    p.outSource2B = 31;
    rig.rig.osc->getSequencerStore().snapshots[0][3] = 50.0f;
}

TEST(VindrelOscRender, SplittingTheSubBlockKeepsTheSound)
{
    // With steady parameters the per-sample, per-chunk and per-control-entry
    // stages do not depend on how a sub-block is split into calls: the same
    // samples, bit for bit.
    const std::initializer_list<int> splits[] = {{1, 1, 1, 1}, {1, 3}, {2, 2}, {3, 1}};
    RenderRig whole;
    patchBusyVoice(whole);
    std::vector<float> wholeLeft;
    std::vector<float> wholeRight;
    whole.renderBlocks(300, wholeLeft, wholeRight);
    for (const auto& split : splits) {
        SCOPED_TRACE(split.size());
        RenderRig pieces;
        patchBusyVoice(pieces);
        std::vector<float> left;
        std::vector<float> right;
        pieces.renderBlocks(300, left, right, split);
        double worst = 0.0;
        for (std::size_t i = 0; i < left.size(); ++i) {
            worst = std::max(worst, static_cast<double>(std::fabs(left[i] - wholeLeft[i])));
            worst = std::max(worst, static_cast<double>(std::fabs(right[i] - wholeRight[i])));
        }
        EXPECT_EQ(worst, 0.0);
    }
    double energy = 0.0;
    for (float v : wholeLeft)
        energy += static_cast<double>(v) * v;
    EXPECT_GT(energy, 1.0);
}

TEST(VindrelOscRender, FadingStatesNeverTurnSubnormal)
{
    // Without flush-to-zero every decaying state must still end in exact zeros.
    PlainFloatingPoint plain;
    RenderRig rig;
    Vindrel_OscParams& p = rig.params();
    patchBusyVoice(rig);
    p.lagInputs[0][1] = 36;
    p.lagTimes[0][1] = 3.0f;
    p.outSource2B = 25;
    p.in2A[1] = 25;
    p.inRM[1] = 24;
    rig.setRow(1, 1.0f);
    rig.setRow(13, 0.7f);
    std::vector<float> left;
    std::vector<float> right;
    rig.renderBlocks(200, left, right);
    // Everything falls silent: no oscillator, no row values.
    p.volume[0] = 0.0f;
    p.volume[1] = 0.0f;
    rig.setRow(1, 0.0f);
    rig.setRow(13, 0.0f);
    p.outSource1 = 25;   // the lag of the mod wheel
    p.outSource2 = 17;   // Multi2: ring product of two fading lags
    p.outSource2B = 0;
    p.outSource1B = 0;
    rig.renderBlocks(6000, left, right);
    // The float fields of the voice state (integers, pointers and doubles left out).
    const std::pair<std::size_t, std::size_t> floats[] = {
        {0, offsetof(OscVoiceState, ringSelector)},
        {offsetof(OscVoiceState, lagRise), offsetof(OscVoiceState, pinkCounter)},
        {offsetof(OscVoiceState, highpassCoefficient), offsetof(OscVoiceState, highpassCoefficient) + 4},
        {offsetof(OscVoiceState, displaySteps), offsetof(OscVoiceState, lastStep)},
        {offsetof(OscVoiceState, lastStepValue), offsetof(OscVoiceState, laneGate)},
    };
    const auto* bytes = reinterpret_cast<const unsigned char*>(&rig.state());
    for (const auto& [from, to] : floats) {
        for (std::size_t at = from; at < to; at += sizeof(float)) {
            float word;
            std::memcpy(&word, bytes + at, sizeof word);
            ASSERT_FALSE(isSubnormal(word)) << "byte " << at;
        }
    }
    for (float v : left)
        ASSERT_FALSE(isSubnormal(v));
    for (float v : right)
        ASSERT_FALSE(isSubnormal(v));
    EXPECT_EQ(left.back(), 0.0f);
}

TEST(VindrelOscRender, AllocatesNothing)
{
    RenderRig rig;
    patchBusyVoice(rig);
    AllocationGuard guard;
    for (int block = 0; block < 50; ++block) {
        for (int voice = 0; voice < OscRig::kVoices; ++voice)
            rig.render(voice, 0, 4);
    }
    EXPECT_EQ(guard.allocations(), 0);
}

// --- random play through the voice circuit --------------------------------------------------------

// The product's voice arrangement in miniature: the voice circuit holds the
// oscillator module with its clients, a constant VCA source and two linked
// voice mixers into channels 0 and 1.
struct CircuitRig {
    static constexpr int kRows = 64;

    CircuitRig()
    {
        engine.busStore.assign(kRows * EngineData::kControlValuesPerRow, 0.0f);
        engine.busValues.assign(kRows, 0.0f);
        engine.busActive.assign(kRows, 0);
        engine.data.controlBus = engine.busStore.data();
        engine.data.controlBusValues = engine.busValues.data();
        engine.data.controlBusActive = engine.busActive.data();
        engine.data.signalSlotCount = kRows;
        circuit->setupVoices();
        circuit->setVoiceCountTable(true);
        main->add(circuit);
        osc->setChannels(2, 2);
        circuit->add(osc);
        osc->add(new Vindrel_ModOsc(&owner, "Osc1: Oscillator1", osc, 0));
        osc->add(new Vindrel_ModOsc(&owner, "Osc2: Oscillator2", osc, 1));
        osc->add(new Vindrel_Multiple(&owner, "Multi1: Multiple1", osc, 0));
        osc->add(new Vindrel_Multiple(&owner, "Multi2: Multiple2", osc, 1));
        osc->add(new Vindrel_Filter(&owner, "Filt1: Filter1", osc, 0));
        osc->add(new Vindrel_Lag(&owner, "Lag1: Lag1", osc, 0));
        auto* envelope = new ConstantVca(&owner, "Env: Envelope", 1.0f);
        auto* mix1 = new AM_SimpleVoiceMixer(&owner, "VCA1: VoiceMix1");
        auto* mix2 = new AM_SimpleVoiceMixer(&owner, "VCA2: VoiceMix2");
        mix1->setMixMode(true);
        mix2->setMixMode(true);
        mix2->linkMixer(1, mix1);
        mix1->setChannels(2, 0);
        mix2->setChannels(2, 0);
        circuit->add(envelope);
        circuit->add(mix1);
        circuit->add(mix2);
        main->add(new Vindrel_Sequencer(&owner, "Seq1: Sequencer1", osc, 0));
        owner.modulationSources = {{"ModWheel", 1}};
        built = std::make_unique<BuiltTree>(main.get(), engine, nullptr, nullptr, 1);
        owner.buildCatalogue(main.get());
        engine.setSampleRate(48000.0f);
        engine.data.gateChainHead = circuit;
        subList[0] = envelope->getFirstModBuffer();
        engine.data.subListMap = subList;
        engine.data.modSourceCount = 1;
        osc->resetState();
        CircuitChainEntry call = entryFor(main.get());
        main->refreshActiveModules(&call, nullptr);
        // The circuit's outputs: Gate, Velocity, Pressure, KeyFollow, KeyFollow2, Alternate, Random, StackVoice.
        const int outputs = circuit->getFirstModBuffer();
        Vindrel_OscParams& p = *osc->getParams();
        p.keySource = outputs + 3;
        p.velocitySource = outputs + 1;
        p.pressureRow = outputs + 2;
        p.alternateSource = outputs + 5;
        p.randomSource = outputs + 6;
        p.stackSource = outputs + 7;
        firstFreeRow = std::max(outputs + 8, osc->getFirstModBuffer() + 2) + 1;
    }

    void renderSubBlock()
    {
        engine.fillChannel(0, 0.0f);
        engine.fillChannel(1, 0.0f);
        int first = 0;
        int count = 4;
        CircuitChainEntry call = entryFor(main.get());
        call.routine(&first, &count, &call, &engine.data);
        engine.data.totalChunks += count;
    }

    TestEngine engine;
    TestOwner owner{&engine.data};
    std::unique_ptr<AM_MainLoopCircuit> main = std::make_unique<AM_MainLoopCircuit>(&owner, TestEngine::kChannels);
    AM_VoiceCircuit* circuit = new AM_VoiceCircuit(&owner);
    Vindrel_Osc* osc = new Vindrel_Osc(&owner, "PhsIV: Drumkrake");
    std::unique_ptr<BuiltTree> built;
    int32_t subList[1] = {0};
    int firstFreeRow = 0;
};

class VindrelOscRandomPlay : public ::testing::TestWithParam<unsigned> {};

TEST_P(VindrelOscRandomPlay, NoNaNInfinityOrSubnormalReachesTheOutput)
{
    // Four seeds of 15 seconds each: a minute of audio with random notes and
    // random values of every oscillator, client and sequencer parameter,
    // without flush-to-zero.
    PlainFloatingPoint plain;
    CircuitRig rig;
    std::mt19937 random(GetParam());
    auto uniform = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
    std::vector<int> parameters;
    for (std::size_t i = 0; i < rig.owner.catalogue.size(); ++i) {
        const TestOwner::Parameter& parameter = rig.owner.catalogue[i];
        const bool client = parameter.module == rig.osc || parameter.module->getParent() == rig.osc ||
                            std::string_view(parameter.module->getShortName()) == "Seq1";
        const int32_t kind = parameter.def.kind();
        if (client && parameter.value != nullptr && (kind == AM_ParamTypeInteger || kind == AM_ParamTypeReal))
            parameters.push_back(static_cast<int>(i));
    }
    ASSERT_GT(parameters.size(), 200u);
    Vindrel_OscParams& p = *rig.osc->getParams();
    const int rowLimit = CircuitRig::kRows;
    constexpr int kSubBlocksPerSecond = 48000 / 64;
    float peak = 0.0f;
    for (int block = 0; block < 15 * kSubBlocksPerSecond; ++block) {
        if (block % 375 == 0) {
            for (int index : parameters) {
                const ParamDef& def = rig.owner.catalogue[static_cast<std::size_t>(index)].def;
                const float maximum = (def.flags & AM_ParamFlagSourceSelector) != 0 || def.maximum <= def.minimum
                                          ? static_cast<float>(rowLimit - 1)
                                          : def.maximum;
                const float minimum = def.maximum <= def.minimum ? 0.0f : def.minimum;
                rig.owner.setParameterValue(index, false, uniform(minimum, maximum));
            }
            p.quality = random() % 2;
            p.keySource = rig.circuit->getFirstModBuffer() + 3;
            p.velocitySource = rig.circuit->getFirstModBuffer() + 1;
            rig.engine.data.tempo = uniform(40.0f, 240.0f);
        }
        for (int row = rig.firstFreeRow; row < rowLimit; ++row) {
            float* values = rig.engine.row(row);
            for (int j = 0; j < EngineData::kControlValuesPerRow; ++j)
                values[j] = uniform(-1.0f, 1.0f);
        }
        if (block % 7 == 0) {
            const float key = static_cast<float>(24 + random() % 96);
            rig.circuit->handleMidiEvent(AM_MidiEvent::kNote, 0, static_cast<int>(random() % 64), 0, key,
                                         random() % 3 == 0 ? 0.0f : uniform(1.0f, 127.0f));
        }
        rig.renderSubBlock();
        rig.engine.data.songPosition += 64.0 / 48000.0 * rig.engine.data.tempo / 60.0;
        for (int channel = 0; channel < 2; ++channel) {
            const float* out = rig.engine.channel(channel);
            for (int i = 0; i < EngineData::kSamplesPerBuffer; ++i) {
                ASSERT_TRUE(std::isfinite(out[i]) && !isSubnormal(out[i]))
                    << "block " << block << " channel " << channel << " value " << out[i];
                peak = std::max(peak, std::fabs(out[i]));
            }
        }
        for (int row = rig.osc->getFirstModBuffer(); row < rig.osc->getFirstModBuffer() + 2; ++row) {
            for (int j = 0; j < EngineData::kControlValuesPerRow; ++j)
                ASSERT_TRUE(std::isfinite(rig.engine.row(row)[j]) && !isSubnormal(rig.engine.row(row)[j]));
        }
    }
    EXPECT_GT(peak, 0.01f);  // the voices were heard
}

INSTANTIATE_TEST_SUITE_P(Seeds, VindrelOscRandomPlay, ::testing::Values(1u, 2u, 3u, 4u));

// --- two voices in one pass -----------------------------------------------------------------------

// Voice 1's own control rows and channels: a copy of the rig's engine data
// over a bus and channels of its own, so the two voices play other keys and
// velocities and neither overwrites the other's output.
struct SecondVoiceEngine {
    explicit SecondVoiceEngine(const EngineData& first)
        : bus(first.controlBus, first.controlBus + first.signalSlotCount * EngineData::kControlValuesPerRow),
          channels(static_cast<std::size_t>(first.channelBufferCount) * EngineData::kSamplesPerBuffer), data(first)
    {
        data.controlBus = bus.data();
        data.channelBuffers = channels.data();
    }
    void setRow(int index, float value)
    {
        std::fill_n(data.controlRow(index), EngineData::kControlValuesPerRow, value);
    }
    std::vector<float> bus;
    std::vector<float> channels;
    EngineData data;
};

struct PairCase {
    const char* name;
    int quality;
    void (*patch)(RenderRig&);
    int pieces[4];                      // chunk counts of the calls per sub-block, 0 after the last
    int restartAt;                      // sub-block where voice 1 starts a new note, -1 none
    int silentFocusAt;                  // sub-block where voice 1 is a silent focus voice, -1 none
                                        // (the last: what it leaves in the instance stays)
    bool shared;                        // the calls share one pass (both filters heard)
    bool direct = false;                // the routine of an untuned module
    void (*edit)(RenderRig&, int block) = nullptr;  // parameter edits before each sub-block
    bool announceRuns = false;          // each call's voices announced as a run (Vindrel_Osc::beginVoiceRun)
    bool unfiltered = false;            // the calls share one pass without a ladder (no filter heard)
};

void patchPlain(RenderRig&) {}

// A resonant filter whose cutoff follows an LFO row (no steady filter) and
// Osc2 frequency-modulated by Osc1 (the oscillators run sample by sample).
void patchMovingFilter(RenderRig& rig)
{
    Vindrel_OscParams& p = rig.params();
    p.volume[1] = 60.0f;
    p.fmSource[1] = 8;
    p.fmDepth[1] = 12.0f;
    p.filterInput[0] = 8;
    p.filterInputB[0] = 9;
    p.cutoff[0] = 70.0f;
    p.resonance[0] = 60.0f;
    p.filterFmSource1[0] = 52;
    p.filterFmDepth1[0] = 30.0f;
    p.outSource1 = 12;
    p.outSource2 = 13;
}

// patchMovingFilter with filter 2 spreading filter 1's cutoff, a second FM
// source (the lag), a resonance source (Osc2) and Osc1's phase distortion
// following the lag (no steady shape).
void patchSpreadFilter(RenderRig& rig)
{
    patchMovingFilter(rig);
    Vindrel_OscParams& p = rig.params();
    p.filterLink = 2;
    p.cutoff[1] = 20.0f;
    p.filterFmSource2[0] = 24;
    p.filterFmDepth2[0] = 20.0f;
    p.filterFmSource1[1] = 52;
    p.filterFmDepth1[1] = 10.0f;
    p.resonanceSource[0] = 9;
    p.resonanceDepth[0] = 40.0f;
    p.lagInputs[0][0] = 52;
    p.pdValue[0] = 50.0f;
    p.pdSource[0] = 24;
    p.pdDepth[0] = -60.0f;
}

// A heard filter with steady values, the oscillators computed ahead; lane 1
// starts its notes on the shared start phase.
void patchSteadyFilter(RenderRig& rig)
{
    Vindrel_OscParams& p = rig.params();
    p.pdValue[0] = 40.0f;
    p.pdWave1[0] = 2;
    p.phaseReset[0] = 2;  // a note starts where the instance's last call left the lane
    p.filterInput[0] = 8;
    p.cutoff[0] = 90.0f;
    p.resonance[0] = 80.0f;
    p.outSource1 = 12;
    p.outSource2 = 44;
}

// Edits between calls of the settings the voices keep from call to call
// (tuning, cutoff, a selector, the resonance) and of the oscillators' ramped
// values (FM depth, volume), which move through the calls after an edit:
// each call of a pair or group hears them as a call of its own does.
void editBetweenCalls(RenderRig& rig, int block)
{
    Vindrel_OscParams& p = rig.params();
    p.tune[0] = block >= 30 && block < 70 ? 7.0f : 0.0f;
    p.cutoff[0] = block >= 50 ? 55.0f : 70.0f;
    p.fmSource[1] = block >= 20 && block < 90 ? 0 : 8;  // "Osc1" to "none" and back
    p.resonance[0] = block >= 80 ? 20.0f : 60.0f;
    p.fmDepth[1] = block >= 10 && block < 15 ? 20.0f : 12.0f;
    p.volume[0] = block >= 100 ? 70.0f : 100.0f;
}

// Edits between calls that make a source or a multiple read the filter the
// group's shared ladder forms (which keeps the sources from running ahead
// of it, then the multiples): Osc2's FM from "Filter1" in blocks 30-59,
// Multiple1's first input from it in blocks 60-89 (heard on the second
// output from block 50), back to "Osc1" after.
void readTheFilterBetweenCalls(RenderRig& rig, int block)
{
    Vindrel_OscParams& p = rig.params();
    p.fmSource[1] = block >= 30 && block < 60 ? 12 : 8;  // "Filter1", "Osc1"
    p.in1A[0] = block >= 60 && block < 90 ? 12 : 8;
    p.outSource2 = block >= 50 ? 16 : 13;                // "Multiple1", filter 1 saturated
}

// patchMovingFilter with the first cutoff following the pressure, a
// smoothed source, instead of the LFO: it stands until block 60 (the ladder
// terms of a call's first sample serve the rest), then glides to a new
// value, a step at every sample.
void patchPressureCutoff(RenderRig& rig)
{
    patchMovingFilter(rig);
    rig.params().filterFmSource1[0] = 40;  // "Pressure"
}
void movePressure(RenderRig& rig, int block)
{
    rig.setRow(RenderRig::kVelocityRow + 1, block >= 60 ? 0.8f : 0.3f);
}

// patchPressureCutoff with the second cutoff following the key, which
// glides with the pressure from block 60: two vectors of smoothed sources
// move in the same chunks.
void patchPressureAndKeyCutoff(RenderRig& rig)
{
    patchPressureCutoff(rig);
    rig.params().filterFmSource2[0] = 39;  // "Key"
    rig.params().filterFmDepth2[0] = 20.0f;
}
void movePressureAndKey(RenderRig& rig, int block)
{
    movePressure(rig, block);
    rig.setRow(RenderRig::kKeyRow, block >= 60 ? 0.5f : 0.2f);
}

// patchMovingFilter with both multiples fed four times by one source each
// (Lowpass1, then Multiple1; both pairs of inputs at full gain, Multiple2
// heard on the second output), ring modulated by the velocity and the
// pressure, until block 60 gives Multiple2's last input another source
// (Osc1) and the pressure glides from there on.
void patchSharedMultipleInputs(RenderRig& rig)
{
    patchMovingFilter(rig);
    Vindrel_OscParams& p = rig.params();
    for (int32_t* in : {p.in1A, p.in1B, p.in2A, p.in2B}) {
        in[0] = 12;
        in[1] = 16;
    }
    p.inRM[0] = 38;  // "Velocity"
    p.inRM[1] = 40;  // "Pressure"
    for (int k = 0; k < 2; ++k) {
        p.gain12[k] = 100.0f;
        p.gain34[k] = 100.0f;
    }
    p.outSource2 = 17;
}
void splitMultipleInputs(RenderRig& rig, int block)
{
    rig.params().in2B[1] = block >= 60 ? 8 : 16;
    movePressure(rig, block);
}

// patchMovingFilter with the oscillators' sources standing through each
// chunk (Osc1's volume follows the velocity, Osc2's FM the pressure, which
// glides from block 60 with movePressure) and the outputs reading a tap,
// another tap, an oscillator and "none".
void patchStandingSources(RenderRig& rig)
{
    patchMovingFilter(rig);
    Vindrel_OscParams& p = rig.params();
    p.volumeSource[0] = 38;  // "Velocity"
    p.volumeModDepth[0] = 40.0f;
    p.fmSource[1] = 40;      // "Pressure"
    p.outSource1 = 12;       // "Lowpass1"
    p.outSource1B = 44;      // "BP1"
    p.outSource2 = 8;        // "Osc1"
    p.outSource2B = 0;
}

// The busy voice with a step pattern whose steps open and close the lane gates.
void patchSteppedVoice(RenderRig& rig)
{
    patchBusyVoice(rig);
    float* steps = rig.rig.osc->getSequencerStore().snapshots[0];
    for (int j = 0; j < Vindrel_SequencerStore::kSteps; ++j)
        steps[j] = (j % 2 == 0) ? 60.0f : -40.0f;
}

// No filter heard: Osc1 on the first output, the pressure (a smoothed
// source, gliding from block 60 with movePressure) on the second; chunks
// where it moves take the sample loop.
void patchSmoothedOutput(RenderRig& rig)
{
    rig.params().outSource1 = 8;   // "Osc1"
    rig.params().outSource2 = 40;  // "Pressure"
}

// No filter heard, Osc2 frequency-modulated by Osc1: the oscillators run
// sample by sample.
void patchModulatedOscillators(RenderRig& rig)
{
    Vindrel_OscParams& p = rig.params();
    p.volume[1] = 60.0f;
    p.fmSource[1] = 8;
    p.fmDepth[1] = 12.0f;
    p.outSource1 = 8;   // "Osc1"
    p.outSource2 = 9;   // "Osc2"
}

// Edits between calls that move the voices from road to road: Osc2
// modulated (the loop without a ladder, blocks 20-39), the filter heard
// (the shared ladder, 40-59), a volume ramp (one voice after the other at
// block 70), back to the plain pass.
void changeRoads(RenderRig& rig, int block)
{
    Vindrel_OscParams& p = rig.params();
    p.volume[1] = 60.0f;
    p.fmDepth[1] = 12.0f;
    p.fmSource[1] = block >= 20 && block < 40 ? 8 : 0;  // "Osc1", "none"
    p.filterInput[0] = 8;
    p.cutoff[0] = 70.0f;
    p.outSource2 = block >= 40 && block < 60 ? 12 : 9;  // "Lowpass1", "Osc2"
    p.volume[0] = block >= 70 ? 70.0f : 100.0f;
}

class VindrelOscRenderPair : public ::testing::TestWithParam<PairCase> {};

// Voices 0 and 1 of one patch (or 0 to 2, 3, 5 or 7 for the quad routine):
// each voice after the first plays another key and velocity and its LFO row
// runs another way. Renders kBlocks sub-blocks one voice after the other or
// all in one pass, keeping every voice's output and the gate messages each
// voice sent. The note start and the silent focus call of the case fall to
// voice 1 (to the middle voice of more: of four, voice 2, and the quad
// then renders as two pairs; of eight, voice 4, and the first four share a
// call while the rest go in smaller groups). Note starts draw from the process's random generator, which each
// play starts afresh.
struct PairPlay {
    static constexpr int kBlocks = 120;

    PairPlay(const PairCase& pc, bool inOnePass, int voiceCount = 2) : voices(voiceCount)
    {
        AM_SharedRandom::instance().reset();
        r.params().quality = pc.quality;
        pc.patch(r);
        r.rig.osc->resetState();
        r.routine = r.rig.osc->getProcessRoutine(&r.rig.engine.data);
        if (pc.direct)
            r.useDirectRoutine();
        const auto pairRoutine = pc.direct ? &Vindrel_Osc::renderVoicePairDirect : &Vindrel_Osc::renderVoicePairTuned;
        const auto quadRoutine = pc.direct ? &Vindrel_Osc::renderVoiceQuadDirect : &Vindrel_Osc::renderVoiceQuadTuned;
        const int special = voices / 2;
        r.playNote(57.0f);
        r.setRow(RenderRig::kVelocityRow, 0.4f);
        std::vector<SecondVoiceEngine> later;
        later.reserve(7);
        for (int v = 1; v < voices; ++v) {
            later.emplace_back(r.rig.engine.data);
            later.back().setRow(RenderRig::kKeyRow, 0.1f * static_cast<float>(v - 1));
            later.back().setRow(RenderRig::kKeyRow + 1, -0.05f * static_cast<float>(v - 1));
            later.back().setRow(RenderRig::kVelocityRow, 0.9f - 0.1f * static_cast<float>(v - 1));
        }
        EngineData* engines[8] = {&r.rig.engine.data};
        for (int v = 1; v < voices; ++v)
            engines[v] = &later[static_cast<std::size_t>(v - 1)].data;
        for (int block = 0; block < kBlocks; ++block) {
            const float lfo = std::sin(0.21f * static_cast<float>(block));
            r.setRow(RenderRig::kLfoRow, lfo);
            for (int v = 1; v < voices; ++v)
                later[static_cast<std::size_t>(v - 1)].setRow(RenderRig::kLfoRow, -lfo / static_cast<float>(v));
            if (block == pc.restartAt)
                r.restart(special);
            if (pc.edit != nullptr)
                pc.edit(r, block);
            int first = 0;
            for (int piece : pc.pieces) {
                if (piece == 0)
                    break;
                CircuitChainEntry entries[8];
                CircuitChainEntry* calls[8] = {};
                for (int v = 0; v < voices; ++v) {
                    const int flags = v == special && block == pc.silentFocusAt ? CircuitChainEntry::kSilentFocus : 0;
                    entries[v] = entryOf(v, flags);
                    calls[v] = &entries[v];
                }
                int f = first;
                int n = piece;
                if (pc.announceRuns)
                    r.rig.osc->beginVoiceRun(voices);
                if (inOnePass && voices >= 3) {
                    quadRoutine(&f, &n, voices, calls, engines);
                } else if (inOnePass) {
                    pairRoutine(&f, &n, calls[0], engines[0], calls[1], engines[1]);
                } else {
                    for (int v = 0; v < voices; ++v) {
                        f = first;
                        n = piece;
                        r.routine(&f, &n, calls[v], engines[v]);
                    }
                }
                first += piece;
            }
            for (int v = 0; v < voices; ++v) {
                for (int channel = 0; channel < 2; ++channel) {
                    out[v].insert(out[v].end(), engines[v]->channel(channel),
                                  engines[v]->channel(channel) + EngineData::kSamplesPerBuffer);
                    const float* cvRow = engines[v]->controlRow(RenderRig::kCvRow + channel);
                    cv[v].insert(cv[v].end(), cvRow, cvRow + EngineData::kControlValuesPerRow);
                }
                engines[v]->totalChunks += 4;
            }
        }
        for (const MessageRecorder::Message& m : r.rig.recorder->messages) {
            if (m.type != 16 && m.value >= 0 && m.value < voices)
                gates[m.value].push_back(m.type * 16 + m.mask);
        }
    }

    CircuitChainEntry entryOf(int voice, int flags)
    {
        CircuitChainEntry entry;
        entry.member = r.rig.osc;
        entry.voiceData = r.rig.osc->getVoiceState(voice);
        entry.globalData = r.rig.osc->getParams();
        entry.outputChannel = 0;
        entry.voiceIndex = static_cast<uint8_t>(voice);
        entry.channelCount = 2;
        entry.flags = flags;
        return entry;
    }

    int voices;
    RenderRig r;
    std::vector<float> out[8];
    std::vector<int> gates[8];
    std::vector<float> cv[8];  // the two CV output rows, sub-block after sub-block
};

TEST_P(VindrelOscRenderPair, TwoVoicesInOnePassRenderTheBitsOfOneAfterTheOther)
{
    // Every sample of every voice, every state they leave, what the instance
    // keeps and each voice's gate messages: the same bits in one pass, for
    // two voices (the pair routine) and for three to eight (the quad
    // routine, which packs the voices' heard filter lanes side by side: in a
    // four-lane vector up to four, in an eight-lane one above, spare lanes
    // filled; an odd count leaves a last voice without a partner).
    const PairCase& pc = GetParam();
    for (const int voices : {2, 3, 4, 5, 6, 7, 8}) {
        SCOPED_TRACE(::testing::Message() << voices << " voices");
        const PairPlay alone(pc, false, voices);
        const PairPlay paired(pc, true, voices);
        for (int voice = 0; voice < voices; ++voice) {
            SCOPED_TRACE(voice);
            ASSERT_EQ(alone.out[voice].size(), paired.out[voice].size());
            EXPECT_EQ(std::memcmp(alone.out[voice].data(), paired.out[voice].data(),
                                  sizeof(float) * alone.out[voice].size()),
                      0);
            // All of the voice's state but the pointers to its own instance's
            // tuning and control bus and the source entries of the second
            // filter and of oscillators 3 and 4, which no selector can read
            // (a group's loop computes only the first filter and the heard
            // oscillators).
            std::vector<unsigned char> xs(sizeof(OscVoiceState));
            std::vector<unsigned char> ys(sizeof(OscVoiceState));
            std::memcpy(xs.data(), alone.r.rig.osc->getVoiceState(voice), xs.size());
            std::memcpy(ys.data(), paired.r.rig.osc->getVoiceState(voice), ys.size());
            for (const std::size_t entry : {6u, 7u, 10u, 11u, 14u, 15u, 45u, 47u, 49u, 51u}) {
                const std::size_t at = offsetof(OscVoiceState, sourceBus) + sizeof(float) * entry;
                std::memset(xs.data() + at, 0, sizeof(float));
                std::memset(ys.data() + at, 0, sizeof(float));
            }
            // The kept rows point into each play's own control bus.
            std::memset(xs.data() + offsetof(OscVoiceState, rows), 0, sizeof(OscVoiceState::KeptRows));
            std::memset(ys.data() + offsetof(OscVoiceState, rows), 0, sizeof(OscVoiceState::KeptRows));
            // The steady calls' working memory is each play's own instance's.
            constexpr std::size_t kScratch =
                offsetof(OscVoiceState, stepResiduals) + offsetof(Vindrel_OscKernels::VoiceStepResiduals, scratch);
            std::memset(xs.data() + kScratch, 0, sizeof(Vindrel_OscKernels::SteadyScratchMemory*));
            std::memset(ys.data() + kScratch, 0, sizeof(Vindrel_OscKernels::SteadyScratchMemory*));
            const unsigned char* x = xs.data();
            const unsigned char* y = ys.data();
            constexpr std::size_t kTuning = offsetof(OscVoiceState, tuning);
            constexpr std::size_t kAfter = kTuning + sizeof(const float*);
            EXPECT_EQ(std::memcmp(x, y, kTuning), 0);
            EXPECT_EQ(std::memcmp(x + kAfter, y + kAfter, sizeof(OscVoiceState) - kAfter), 0);
            EXPECT_EQ(alone.gates[voice], paired.gates[voice]);
            if (pc.patch == patchSteppedVoice) {
                EXPECT_FALSE(paired.gates[voice].empty());
            }
            double energy = 0.0;
            for (float v : paired.out[voice])
                energy += static_cast<double>(v) * v;
            EXPECT_GT(energy, 1.0);
        }
        Vindrel_Osc& a = *alone.r.rig.osc;
        Vindrel_Osc& b = *paired.r.rig.osc;
        EXPECT_EQ(std::memcmp(a.getSharedStartPhases(), b.getSharedStartPhases(), sizeof(float) * 4), 0);
        EXPECT_EQ(a.getLastCutoff(), b.getLastCutoff());
        EXPECT_EQ(a.getLastCoefficient(), b.getLastCoefficient());
        EXPECT_EQ(a.whiteNoiseWord(), b.whiteNoiseWord());
        EXPECT_EQ(a.getSilentFocusCalls(), b.getSilentFocusCalls());
        EXPECT_EQ(b.getSilentFocusCalls() > 0, pc.silentFocusAt >= 0);
        // Most calls shared the pass (the first starts every note, which
        // renders alone; a call of more voices counts a pair per two voices
        // and a quad per four); without a heard filter none did.
        const auto calls = static_cast<uint64_t>(
            std::count_if(std::begin(pc.pieces), std::end(pc.pieces), [](int piece) { return piece > 0; }));
        const uint64_t pairsPerCall = static_cast<uint64_t>(voices / 2);
        const bool avx = Vindrel_OscKernels::pairedOscillators();
        if (avx && (pc.shared || pc.unfiltered)) {
            EXPECT_GT(b.getPairedCalls(), PairPlay::kBlocks * calls * pairsPerCall * 3 / 4);
        } else {
            EXPECT_EQ(b.getPairedCalls(), 0u);
        }
        if (avx && pc.shared && voices >= 4) {
            EXPECT_GT(b.getQuadCalls(), PairPlay::kBlocks * calls * static_cast<uint64_t>(voices / 4) * 3 / 4);
        } else if (!pc.shared && pc.edit != changeRoads) {
            EXPECT_EQ(b.getQuadCalls(), 0u);
        }
    }
}

// The modifiers of patchMovingFilter: Inverter1 on the first output and both
// multiples fed by the oscillators; Rectifier1 (by the second output) and
// Multiple2 (by a CV output) are read from the start (alwaysRead), from
// block 100 on (readLate), or never (neverRead).
void patchModifiers(RenderRig& rig)
{
    patchMovingFilter(rig);
    Vindrel_OscParams& p = rig.params();
    p.inverterSource1 = 8;   // "Osc1"
    p.rectifierSource1 = 9;  // "Osc2"
    p.outSource1B = 20;      // "Inverter1"
    p.in1A[0] = 8;
    p.in1A[1] = 9;
    p.in2A[1] = 8;
}
void readModifiers(RenderRig& rig, bool read)
{
    rig.params().outSource2B = read ? 22 : 0;  // "Rectifier1"
    rig.params().cvSource1 = read ? 17 : 0;    // "Multiple2"
}
void alwaysRead(RenderRig& rig, int) { readModifiers(rig, true); }
void readLate(RenderRig& rig, int block) { readModifiers(rig, block >= 100); }
void neverRead(RenderRig& rig, int) { readModifiers(rig, false); }

// patchModifiers' stages heard in turns, so the packed loops take each of
// their modifier cases: Inverter1 alone, Multiple2 (on the second output)
// too from block 30, Rectifier1 too from block 60 (every stage's test),
// from block 90 the multiples alone.
void turnModifiers(RenderRig& rig, int block)
{
    Vindrel_OscParams& p = rig.params();
    p.outSource2 = block >= 30 ? 17 : 13;                // "Multiple2", filter 1 saturated
    p.outSource2B = block >= 60 && block < 90 ? 22 : 0;  // "Rectifier1"
    p.outSource1B = block >= 90 ? 0 : 20;                // "Inverter1"
}

TEST(VindrelOscRender, AModifierOutputIsCurrentOnceASelectorReadsIt)
{
    // Rectifier1 and Multiple2 are computed only while a selector reads them:
    // read late, they end as they end when read all along; never read,
    // they stand elsewhere (so the comparison can fail).
    const auto entries = [](void (*edit)(RenderRig&, int)) {
        const PairPlay play(PairCase{"modifiers", 0, patchModifiers, {4, 0, 0, 0}, -1, -1, false, false, edit},
                            false);
        const float* bus = play.r.rig.osc->getVoiceState(0)->sourceBus;
        return std::vector<float>{bus[22], bus[17]};
    };
    const std::vector<float> always = entries(alwaysRead);
    EXPECT_EQ(entries(readLate), always);
    const std::vector<float> never = entries(neverRead);
    EXPECT_NE(never[0], always[0]);
    EXPECT_NE(never[1], always[1]);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VindrelOscRenderPair,
    ::testing::Values(PairCase{"no_filter", 0, patchPlain, {4, 0, 0, 0}, -1, -1, false, false, nullptr, false, true},
                      PairCase{"no_filter_4x_split_calls", 1, patchPlain, {1, 3, 0, 0}, 40, 119, false, false,
                               nullptr, false, true},
                      PairCase{"no_filter_smoothed_output", 0, patchSmoothedOutput, {4, 0, 0, 0}, -1, -1, false,
                               false, movePressure, false, true},
                      PairCase{"no_filter_modulated", 0, patchModulatedOscillators, {4, 0, 0, 0}, -1, -1, false,
                               false, nullptr, false, true},
                      PairCase{"no_filter_modulated_direct_split_calls", 0, patchModulatedOscillators, {2, 2, 0, 0},
                               40, 119, false, true, nullptr, false, true},
                      PairCase{"no_filter_roads_between_calls", 0, patchPlain, {4, 0, 0, 0}, -1, -1, false, false,
                               changeRoads, false, true},
                      PairCase{"steady_filter_4x", 1, patchSteadyFilter, {4, 0, 0, 0}, -1, -1, true},
                      PairCase{"moving_filter", 0, patchMovingFilter, {4, 0, 0, 0}, -1, -1, true},
                      PairCase{"moving_filter_direct", 0, patchMovingFilter, {4, 0, 0, 0}, -1, -1, true, true},
                      PairCase{"spread_filter", 0, patchSpreadFilter, {4, 0, 0, 0}, -1, -1, true},
                      PairCase{"spread_filter_direct", 0, patchSpreadFilter, {4, 0, 0, 0}, -1, -1, true, true},
                      PairCase{"split_calls", 0, patchMovingFilter, {1, 3, 0, 0}, -1, -1, true},
                      PairCase{"second_note_mid_run", 0, patchSteadyFilter, {2, 2, 0, 0}, 40, -1, true},
                      PairCase{"silent_focus_call", 0, patchMovingFilter, {4, 0, 0, 0}, -1, 119, true},
                      PairCase{"silent_focus_call_direct", 0, patchMovingFilter, {4, 0, 0, 0}, -1, 119, true, true},
                      PairCase{"sequencer_gates", 0, patchSteppedVoice, {4, 0, 0, 0}, -1, -1, true},
                      PairCase{"edits_between_calls", 0, patchMovingFilter, {2, 2, 0, 0}, -1, -1, true, false,
                               editBetweenCalls},
                      PairCase{"filter_read_between_calls", 0, patchMovingFilter, {4, 0, 0, 0}, -1, -1, true,
                               false, readTheFilterBetweenCalls},
                      PairCase{"standing_then_gliding_cutoff", 0, patchPressureCutoff, {4, 0, 0, 0}, -1, -1, true,
                               false, movePressure},
                      PairCase{"two_smoothed_sources_gliding", 0, patchPressureAndKeyCutoff, {4, 0, 0, 0}, -1, -1,
                               true, false, movePressureAndKey},
                      PairCase{"shared_multiple_inputs", 0, patchSharedMultipleInputs, {4, 0, 0, 0}, -1, -1, true,
                               false, splitMultipleInputs},
                      PairCase{"modifier_stages_in_turns", 0, patchModifiers, {4, 0, 0, 0}, -1, -1, true, false,
                               turnModifiers},
                      PairCase{"standing_sources_mixed_outputs", 0, patchStandingSources, {4, 0, 0, 0}, -1, -1, true,
                               false, movePressure}),
    [](const ::testing::TestParamInfo<PairCase>& info) { return std::string(info.param.name); });

// --- calls of several chunks ----------------------------------------------------------------------

// A factory preset's oscillator settings and sequencer pattern, played in
// the rig: the routing rows stay the rig's own.
struct FactoryOsc {
    Vindrel_OscParams params;
    Vindrel_SequencerStore sequencer;
};
const FactoryOsc* gFactoryOsc = nullptr;

void patchFactory(RenderRig& rig)
{
    Vindrel_OscParams& p = rig.params();
    int32_t* const rows[] = {&p.outputRow,      &p.keySource,      &p.vibratoSource,  &p.velocitySource,
                             &p.pressureRow,    &p.randomSource,   &p.alternateSource, &p.stackSource,
                             &p.modMap1Source,  &p.modMap2Source,  &p.ramp1Source,    &p.ramp2Source};
    int32_t kept[std::size(rows)];
    for (std::size_t i = 0; i < std::size(rows); ++i)
        kept[i] = *rows[i];
    p = gFactoryOsc->params;
    for (std::size_t i = 0; i < std::size(rows); ++i)
        *rows[i] = kept[i];
    rig.rig.osc->getSequencerStore() = gFactoryOsc->sequencer;
}

// Every control row the rig routes moves from entry to entry and from
// sub-block to sub-block, so smoothed sources, the keys, the sequencer's
// clock and the morph are under way in every call.
void moveEveryRow(RenderRig& rig, int block)
{
    for (int row = 1; row < RenderRig::kRows; ++row) {
        if (row == RenderRig::kCvRow || row == RenderRig::kCvRow + 1)
            continue;
        float* values = rig.row(row);
        for (int e = 0; e < EngineData::kControlValuesPerRow; ++e) {
            const int entry = block * EngineData::kControlValuesPerRow + e;
            values[e] = 0.5f + 0.5f * std::sin(0.05f * static_cast<float>(entry) + 0.9f * static_cast<float>(row));
        }
    }
}

// Whether runs of `run` chunks render the bits of one chunk a call (every
// voice's samples and gate messages).
bool runsKeepTheBits(const PairCase& byChunkCase, const int (&run)[4], bool together, int voices)
{
    const PairPlay byChunk(byChunkCase, together, voices);
    PairCase pc = byChunkCase;
    std::copy(std::begin(run), std::end(run), pc.pieces);
    const PairPlay byRun(pc, together, voices);
    for (int v = 0; v < voices; ++v) {
        if (byRun.out[v].size() != byChunk.out[v].size() ||
            std::memcmp(byRun.out[v].data(), byChunk.out[v].data(), sizeof(float) * byRun.out[v].size()) != 0 ||
            byRun.gates[v] != byChunk.gates[v] || byRun.cv[v] != byChunk.cv[v])
            return false;
    }
    return true;
}

TEST(VindrelOscRender, CallsOfSeveralChunksRenderTheBitsOfOneChunkCalls)
{
    // Each factory preset's oscillator settings, a voice alone, two voices
    // one after the other, a pair and a group of four, one chunk a call
    // against runs of two to four chunks (announced with beginVoiceRun): the
    // same samples, gate messages and CV rows, with steady settings, a note
    // starting on a run's first chunk, a silent focus call, every row moving
    // and parameter edits.
    const std::filesystem::path folder = std::filesystem::path(AM_TEST_DATA_DIR) / ".." / ".." / "presets" / "factory";
    const std::vector<DrumkrakeTest::FactoryPreset> presets = DrumkrakeTest::loadFactoryPresets(folder);
    ASSERT_GT(presets.size(), 20u);
    const int runs[][4] = {{4, 0, 0, 0}, {2, 2, 0, 0}, {1, 3, 0, 0}};
    struct Play {
        const char* name;
        int restartAt;
        int silentFocusAt;
        void (*edit)(RenderRig&, int);
    };
    const Play plays[] = {{"steady", -1, -1, nullptr}, {"note", 40, -1, nullptr}, {"focus", -1, 90, nullptr},
                          {"rows", -1, -1, moveEveryRow}, {"edits", 30, -1, editBetweenCalls}};
    for (const DrumkrakeTest::FactoryPreset& preset : presets) {
        SCOPED_TRACE(preset.name);
        FactoryOsc factory;
        {
            DrumkrakeTest::Player player(48000.0f);
            ASSERT_TRUE(DrumkrakeTest::loadPreset(player, preset.text));
            auto* osc = dynamic_cast<Vindrel_Osc*>(
                AM_AudioObject::findByShortName(player.instance->getMainCircuit(), "PhsIV"));
            ASSERT_NE(osc, nullptr);
            factory.params = *osc->getParams();
            factory.sequencer = osc->getSequencerStore();
        }
        gFactoryOsc = &factory;
        for (const Play& play : plays) {
            const PairCase byChunk{play.name, 0,    patchFactory, {1, 1, 1, 1}, play.restartAt, play.silentFocusAt,
                                   true,      false, play.edit,   true};
            for (const auto& [voices, together] : {std::pair{1, false}, {2, false}, {2, true}, {4, true}}) {
                for (const auto& run : runs) {
                    EXPECT_TRUE(runsKeepTheBits(byChunk, run, together, voices))
                        << play.name << ", " << voices << (together ? " voices in one pass" : " voices")
                        << ", runs of " << run[0];
                }
            }
        }
        gFactoryOsc = nullptr;
    }
}

TEST(VindrelOscRender, ANoteOnTheSharedStartPhaseStartsInARunWhereOneChunkCallsStartIt)
{
    // Lane 1 starts its notes where the instance's last call left it: a
    // voice of a run that starts a note reads the phase the voice before it
    // left after the run's first chunk, as one chunk a call.
    const int runs[][4] = {{4, 0, 0, 0}, {2, 2, 0, 0}};
    const PairCase byChunk{"shared_phase", 0, patchSteadyFilter, {1, 1, 1, 1}, 40, -1, true, false, nullptr, true};
    for (const int voices : {2, 4}) {
        for (const bool together : {false, true}) {
            for (const auto& run : runs) {
                EXPECT_TRUE(runsKeepTheBits(byChunk, run, together, voices))
                    << voices << (together ? " voices in one pass" : " voices") << ", runs of " << run[0];
            }
        }
    }
}

} // namespace

TEST(VindrelOscRender, ARunIsTakenInOneCallOnlyWhileEveryRowItReadsStands)
{
    // A control row stands when it holds every chunk's values before the
    // call; a row the call reads that does not stand keeps the run chunk
    // by chunk. Rows read only through the vibrato or a selector count only
    // while those read them.
    RenderRig rig;
    Vindrel_OscParams& p = rig.params();
    const uint64_t all = ~uint64_t{0};
    const auto without = [&](int row) { return all & ~(uint64_t{1} << row); };
    struct RowCase {
        const char* name;
        int row;
        bool read;
    };
    const RowCase cases[] = {
        {"key", RenderRig::kKeyRow, true},
        {"key 2", RenderRig::kKeyRow + 1, true},
        {"velocity", RenderRig::kVelocityRow, true},
        {"pressure", RenderRig::kVelocityRow + 1, true},
        {"random", RenderRig::kRandomRow, true},
        {"stack", RenderRig::kStackRow, true},
        {"ramp 2", RenderRig::kRamp2Row, true},
        {"fourth envelope row", p.envelopeRow + 3, true},
        {"gate", p.gateRow, true},
        {"LFO 1 triangle, no vibrato", RenderRig::kLfoRow, false},
        {"map 2, no selector", RenderRig::kMap2Row, false},
        {"an unused row", 63, false},
    };
    rig.render(0, 0, 1);
    CircuitChainEntry call;
    call.member = rig.rig.osc;
    call.voiceData = rig.rig.osc->getVoiceState(0);
    call.globalData = rig.rig.osc->getParams();
    const EngineData& engine = rig.rig.engine.data;
    const Vindrel_Osc& osc = *rig.rig.osc;
    EXPECT_TRUE(osc.takesRunNow(call, engine, 4, all, 0));
    for (const RowCase& rc : cases) {
        SCOPED_TRACE(rc.name);
        EXPECT_EQ(osc.takesRunNow(call, engine, 4, without(rc.row), 0), !rc.read);
    }
    // Rows from 64 on never stand.
    EXPECT_TRUE(osc.takesRunNow(call, engine, 4, without(63), 0));

    // The vibrato reads the LFO's first row, a selector each row it names.
    p.vibratoDepth = 0.5f;
    EXPECT_FALSE(osc.takesRunNow(call, engine, 4, without(RenderRig::kLfoRow), 0));
    p.vibratoDepth = 0.0f;
    p.in1A[0] = 56;  // LFO 1 square: the LFO's second row
    rig.render(0, 0, 1);
    EXPECT_FALSE(osc.takesRunNow(call, engine, 4, without(RenderRig::kLfoRow + 1), 0));
    EXPECT_TRUE(osc.takesRunNow(call, engine, 4, without(RenderRig::kLfoRow), 0));
    p.in1A[0] = 0;
    rig.render(0, 0, 1);
    EXPECT_TRUE(osc.takesRunNow(call, engine, 4, without(RenderRig::kLfoRow + 1), 0)) << "selector cleared";
    // The filter FM of lanes 3 and 4 reads the row its selector names.
    p.filterFmSource2[3] = RenderRig::kMap1Row;
    rig.render(0, 0, 1);
    EXPECT_FALSE(osc.takesRunNow(call, engine, 4, without(RenderRig::kMap1Row), 0));
    p.filterFmSource2[3] = 0;
    rig.render(0, 0, 1);
    EXPECT_TRUE(osc.takesRunNow(call, engine, 4, without(RenderRig::kMap1Row), 0));
}
