#include "product/Lumo_Delay.h"

#include "AudioModulesFrame/AM_EngineTestKit.h"
#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace AM_EngineTest;

constexpr int kInputLeft = 0;
constexpr int kOutputLeft = 2;

// One delay, numbered and laid out as the audio manager does, with its
// parameters at their defaults in the test owner's catalogue. Renders from
// channel pair 0/1 into pair 2/3 (or in place).
struct DelayRig {
    TestEngine engine;
    TestOwner owner{&engine.data};
    Lumo_Delay delay{&owner};
    std::unique_ptr<BuiltTree> built;

    int callChunks = 4;  // chunks of each process call of a sub-block (1, 2 or 4)

    explicit DelayRig(int channelCopies = 1)
    {
        delay.setChannelCopies(channelCopies);
        built = std::make_unique<BuiltTree>(&delay, engine);
        owner.buildCatalogue(&delay);
        engine.data.tempo = 120.0;
    }

    void set(Lumo_Delay::Parameter parameter, float value) { owner.setParameterValue(parameter, false, value); }
    Lumo_DelayVoice& voice(int copy = 0) { return *static_cast<Lumo_DelayVoice*>(delay.getChannelData(copy)); }

    CircuitChainEntry entry(int input, int output, int copy = 0)
    {
        CircuitChainEntry call;
        call.member = &delay;
        call.routine = delay.getProcessRoutine(&engine.data);
        call.voiceData = delay.getChannelData(copy);
        call.globalData = delay.getGlobalData();
        call.inputChannel = static_cast<uint8_t>(input);
        call.outputChannel = static_cast<uint8_t>(output);
        call.channelCount = 2;
        return call;
    }

    // One 64-frame sub-block of left/right input (64 values each); appends the output.
    void render(const float* left, const float* right, std::vector<float>& outLeft, std::vector<float>& outRight,
                bool inPlace = false, int copy = 0)
    {
        std::copy_n(left, 64, engine.channel(kInputLeft));
        std::copy_n(right, 64, engine.channel(kInputLeft + 1));
        const int output = inPlace ? kInputLeft : kOutputLeft;
        CircuitChainEntry call = entry(kInputLeft, output, copy);
        for (int chunk = 0; chunk < 4; chunk += callChunks) {
            int first = chunk;
            int count = callChunks;
            call.routine(&first, &count, &call, &engine.data);
        }
        outLeft.insert(outLeft.end(), engine.channel(output), engine.channel(output) + 64);
        outRight.insert(outRight.end(), engine.channel(output + 1), engine.channel(output + 1) + 64);
    }

    // A whole stream (a multiple of 64 frames per channel).
    void renderStream(const std::vector<float>& left, const std::vector<float>& right, std::vector<float>& outLeft,
                      std::vector<float>& outRight, bool inPlace = false)
    {
        for (std::size_t at = 0; at + 64 <= left.size(); at += 64)
            render(left.data() + at, right.data() + at, outLeft, outRight, inPlace);
    }
};

std::vector<float> noise(int frames, unsigned seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<float> out(static_cast<std::size_t>(frames));
    for (float& sample : out)
        sample = value(generator);
    return out;
}

std::size_t peakIndex(const std::vector<float>& signal)
{
    return static_cast<std::size_t>(
        std::max_element(signal.begin(), signal.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); }) -
        signal.begin());
}

// ---------------------------------------------------------------------------

TEST(LumoDelay, ModuleContractAndParameterTable)
{
    struct Row {
        const char* shortName;
        const char* longName;
        float minimum, maximum, defaultValue;
    };
    const Row rows[] = {{"LDel", "Left Delay", 1, 16, 2}, {"CDel", "Center Delay", 1, 16, 4},
                        {"RDel", "Right Delay", 1, 16, 4}, {"SVol", "Side Vol", 0, 100, 20},
                        {"CVol", "Center Vol", 0, 100, 0},  {"FeedB", "Feedback", 0, 100, 25},
                        {"HP", "HP", 0, 100, 0},            {"LP", "LP", 0, 100, 100},
                        {"Dry", "Dry", 0, 100, 100},        {"Wow", "Wow", 0, 100, 50},
                        {"Difus", "Diffuse", 0, 100, 0}};
    DelayRig rig;
    Lumo_Delay& delay = rig.delay;
    EXPECT_STREQ(delay.getShortName(), "Delay1");
    EXPECT_EQ(delay.getParameterCount(), 11);
    EXPECT_EQ(delay.getVoiceDataSize(), 3328);
    EXPECT_EQ(delay.getDataSize(), 48);
    EXPECT_EQ(delay.getChannelCount(), 2);
    EXPECT_EQ(delay.getModOutputCount(), 0);
    EXPECT_EQ(delay.getFlags() & 0x1000010u, 0x1000010u);
    for (int i = 0; i < 11; ++i) {
        SCOPED_TRACE(i);
        const ParamDef* def = delay.getParameterInfo(i);
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(def->shortNameView(), rows[i].shortName);
        EXPECT_EQ(def->longNameView(), rows[i].longName);
        EXPECT_EQ(def->unitView(), "");
        EXPECT_EQ(def->type, AM_ParamTypeReal);
        EXPECT_EQ(def->minimum, rows[i].minimum);
        EXPECT_EQ(def->maximum, rows[i].maximum);
        EXPECT_EQ(def->defaultValue, rows[i].defaultValue);
        EXPECT_EQ(def->flags, 0xfu);
        EXPECT_EQ(def->order, i == Lumo_Delay::kDiffuse ? 1700 : 0);
        EXPECT_EQ(delay.getParameterValuePointer(i), static_cast<float*>(delay.getGlobalData()) + i);
        EXPECT_EQ(*static_cast<float*>(delay.getParameterValuePointer(i)), rows[i].defaultValue);
    }
    // Regression: the index was used unchecked, handing out addresses past the record.
    for (int index : {-1, 11, 12, 1000}) {
        EXPECT_EQ(delay.getParameterInfo(index), nullptr);
        EXPECT_EQ(delay.getParameterValuePointer(index), nullptr);
    }
    const FixedString32* names = nullptr;
    EXPECT_EQ(delay.getParameterOptions(3, &names), 0);
}

// Tap targets in line frames (twice the sample rate): a sixteenth is
// fs * 60 / (2 * tempo); targets stay within [1, 262143].
TEST(LumoDelay, TapTargetsFollowTheTempo)
{
    struct Case {
        float sampleRate;
        double tempo;
        float sixteenths;
        float expectedTarget;
    };
    const Case cases[] = {
        {48000.0f, 120.0, 1.0f, 12000.0f},   {48000.0f, 120.0, 16.0f, 192000.0f},
        {44100.0f, 120.0, 3.0f, 33075.0f},   {48000.0f, 88.0, 16.0f, 261818.1875f},
        {48000.0f, 87.8, 16.0f, 262143.0f},  {44100.0f, 80.7, 16.0f, 262143.0f},
        {48000.0f, 0.0, 4.0f, 262143.0f},    {48000.0f, -120.0, 4.0f, 1.0f},
        {48000.0f, std::nan(""), 4.0f, 262143.0f}, {48000.0f, 1.0e9, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sampleRate << " Hz, " << c.tempo << " BPM, " << c.sixteenths);
        float values[11] = {c.sixteenths, c.sixteenths, c.sixteenths, 20, 0, 25, 0, 100, 100, 0, 0};
        const Lumo_Delay::CallSettings s =
            Lumo_Delay::computeSettings(values, c.sampleRate, 1.0f / c.sampleRate, c.tempo, 0.0f, 128);
        for (float target : s.target)
            EXPECT_FLOAT_EQ(target, c.expectedTarget);
    }

    // Wow 0 leaves the taps on the grid while the phase still steps 0.7 * N / fs.
    float values[11] = {1, 2, 3, 20, 0, 25, 0, 100, 100, 0, 0};
    const Lumo_Delay::CallSettings still =
        Lumo_Delay::computeSettings(values, 48000.0f, 1.0f / 48000.0f, 120.0, 0.5f, 128);
    EXPECT_EQ(still.target[0], 12000.0f);
    EXPECT_EQ(still.target[1], 24000.0f);
    EXPECT_EQ(still.target[2], 36000.0f);
    EXPECT_FLOAT_EQ(still.wowPhase, 0.5f + 0.7f * 128.0f / 48000.0f);
    // Wow 100 swings the side taps by up to 75 and the centre tap by up to
    // 57.5 line frames at 48 kHz: 0.78 and 0.60 ms at every rate.
    values[Lumo_Delay::kWow] = 100.0f;
    for (const float rate : {48000.0f, 44100.0f, 176400.0f}) {
        SCOPED_TRACE(rate);
        const float sixteenth = rate / 4.0f;
        float phase = 0.0f;
        float lowest[3] = {1e9f, 1e9f, 1e9f};
        float highest[3] = {-1e9f, -1e9f, -1e9f};
        for (int call = 0; call < 600 * static_cast<int>(rate / 48000.0f + 0.5f); ++call) {
            const Lumo_Delay::CallSettings s = Lumo_Delay::computeSettings(values, rate, 1.0f / rate, 120.0, phase, 128);
            phase = s.wowPhase;
            ASSERT_GE(phase, 0.0f);
            ASSERT_LT(phase, 1.0f);
            for (int tap = 0; tap < 3; ++tap) {
                lowest[tap] = std::min(lowest[tap], s.target[tap] - (tap + 1) * sixteenth);
                highest[tap] = std::max(highest[tap], s.target[tap] - (tap + 1) * sixteenth);
            }
        }
        const float scale = rate / 48000.0f;
        for (int tap = 0; tap < 3; ++tap) {
            const float depth = (tap == Lumo_Delay::kCenterTap ? 57.5f : 75.0f) * scale;
            EXPECT_NEAR(lowest[tap], -depth, 0.5f * scale) << tap;
            EXPECT_NEAR(highest[tap], depth, 0.5f * scale) << tap;
        }
    }
}

// A tap swinging just below the longest position (262,143 line frames) reads
// four samples within the line: none of them is the newest, which sits one
// frame past the oldest. An impulse is heard 262,144 line frames later and
// not at once.
TEST(LumoDelay, ATapAtTheLimitReadsNoSampleFromTheLinesOtherEnd)
{
    DelayRig rig;
    rig.engine.data.tempo = 48000.0 * 60.0 / (2.0 * 16383.9);  // 16 sixteenths: 262,142.4 line frames
    rig.set(Lumo_Delay::kLeftDelay, 16.0f);
    rig.set(Lumo_Delay::kSideVolume, 100.0f);
    rig.set(Lumo_Delay::kFeedback, 0.0f);
    rig.set(Lumo_Delay::kDry, 0.0f);
    rig.set(Lumo_Delay::kWow, 0.0f);
    std::vector<float> left(64 * 2100, 0.0f);
    left[64 * 4] = 1.0f;
    const std::vector<float> right(left.size(), 0.0f);
    std::vector<float> outLeft, outRight;
    rig.renderStream(left, right, outLeft, outRight);
    ASSERT_GE(rig.voice().position[Lumo_Delay::kLeftTap], 262142.0f);
    const std::size_t echo = peakIndex(outLeft);
    EXPECT_NEAR(static_cast<double>(echo), 64 * 4 + 131072, 8.0);
    EXPECT_GT(std::fabs(outLeft[echo]), 0.3f);
    float early = 0.0f;
    for (std::size_t i = 0; i < 100000; ++i)
        early = std::max(early, std::fabs(outLeft[i]));
    EXPECT_EQ(early, 0.0f);
}

// An impulse through the side taps only: left at 1 sixteenth, right at 2, so
// the right echo is the left one exactly 6000 output samples (12,000 line
// frames) later, and the left one sits at 12,001 line frames plus the
// resamplers' few samples of group delay.
TEST(LumoDelay, EchoesArriveOneSixteenthApart)
{
    DelayRig rig;
    rig.set(Lumo_Delay::kLeftDelay, 1.0f);
    rig.set(Lumo_Delay::kRightDelay, 2.0f);
    rig.set(Lumo_Delay::kSideVolume, 100.0f);
    rig.set(Lumo_Delay::kFeedback, 0.0f);
    rig.set(Lumo_Delay::kDry, 0.0f);
    rig.set(Lumo_Delay::kWow, 0.0f);
    std::vector<float> left(64 * 300, 0.0f);
    left[0] = 1.0f;
    const std::vector<float> right(left.size(), 0.0f);
    std::vector<float> outLeft, outRight;
    rig.renderStream(left, right, outLeft, outRight);

    const std::size_t leftPeak = peakIndex(outLeft);
    EXPECT_GE(leftPeak, 6000u);
    EXPECT_LE(leftPeak, 6012u);
    EXPECT_EQ(peakIndex(outRight), leftPeak + 6000);
    for (std::size_t i = leftPeak - 40; i < leftPeak + 200; ++i)
        ASSERT_EQ(outRight[i + 6000], outLeft[i]) << i;
    // Nothing before the echo: the dry level is 0 and the line was empty.
    for (std::size_t i = 0; i + 20 < leftPeak; ++i)
        ASSERT_EQ(outLeft[i], 0.0f) << i;
}

// A call may read its taps for all its frames before it writes the line
// only while no tap reads a frame the call itself writes. Taps standing still
// (no wow) sound the same whatever the call's length, so one-chunk calls
// (32 line frames, read ahead from a tap at 32 on) and four-chunk calls (128)
// render the same bits with taps near, below and past each call's length,
// on every processor path.
TEST(LumoDelay, TapsShorterThanTheCallReadWhatTheCallWrote)
{
    // Past the line's end (262,144 line frames), where a read window wraps round.
    const std::vector<float> left = noise(64 * 2100, 11);
    const std::vector<float> right = noise(64 * 2100, 12);
    auto render = [&](double sixteenth, bool sides, int chunksPerCall) {
        DelayRig rig;
        rig.engine.data.tempo = 48000.0 * 60.0 / (2.0 * sixteenth);
        rig.set(Lumo_Delay::kLeftDelay, 1.0f);
        rig.set(Lumo_Delay::kRightDelay, 2.0f);
        rig.set(Lumo_Delay::kCenterDelay, 3.0f);
        rig.set(Lumo_Delay::kSideVolume, sides ? 60.0f : 0.0f);
        rig.set(Lumo_Delay::kCenterVolume, 50.0f);
        rig.set(Lumo_Delay::kFeedback, 70.0f);
        rig.set(Lumo_Delay::kWow, 0.0f);
        std::vector<float> out;
        for (std::size_t at = 0; at + 64 <= left.size(); at += 64) {
            std::copy_n(left.data() + at, 64, rig.engine.channel(kInputLeft));
            std::copy_n(right.data() + at, 64, rig.engine.channel(kInputLeft + 1));
            CircuitChainEntry call = rig.entry(kInputLeft, kOutputLeft);
            for (int first = 0; first < 4; first += chunksPerCall) {
                int start = first;
                int count = chunksPerCall;
                call.routine(&start, &count, &call, &rig.engine.data);
            }
            out.insert(out.end(), rig.engine.channel(kOutputLeft), rig.engine.channel(kOutputLeft) + 64);
            out.insert(out.end(), rig.engine.channel(kOutputLeft + 1), rig.engine.channel(kOutputLeft + 1) + 64);
        }
        return out;
    };
    for (const double sixteenth : {5.0, 20.0, 31.5, 43.0, 60.0, 127.25, 128.0, 300.0}) {
        for (const bool sides : {true, false}) {
            SCOPED_TRACE(testing::Message() << "sixteenth " << sixteenth << " line frames, sides " << sides);
            const std::vector<float> whole = render(sixteenth, sides, 4);
            const std::vector<float> chunked = render(sixteenth, sides, 1);
            ASSERT_EQ(whole.size(), chunked.size());
            EXPECT_EQ(std::memcmp(whole.data(), chunked.data(), whole.size() * sizeof(float)), 0);
        }
    }
}

// A tap at position P delays by P + 1 line frames (line frames run at twice
// the rate): at a tempo whose sixteenth is 11999 line frames the left echo is
// the dry signal 6000 frames later, at 0.7071 of its level (the line's input
// scale), filtered only by the 10 Hz high-pass (its tail is within 1 percent
// of the peak here).
TEST(LumoDelay, ATapAtPositionPDelaysByPPlusOneLineFrames)
{
    auto render = [](bool echo) {
        DelayRig rig;
        rig.engine.data.tempo = 48000.0 * 60.0 / (2.0 * 11999.0);
        rig.set(Lumo_Delay::kLeftDelay, 1.0f);
        rig.set(Lumo_Delay::kSideVolume, echo ? 100.0f : 0.0f);
        rig.set(Lumo_Delay::kCenterVolume, 0.0f);
        rig.set(Lumo_Delay::kFeedback, 0.0f);
        rig.set(Lumo_Delay::kHighPass, 0.0f);
        rig.set(Lumo_Delay::kLowPass, 100.0f);
        rig.set(Lumo_Delay::kDry, echo ? 0.0f : 100.0f);
        rig.set(Lumo_Delay::kWow, 0.0f);
        std::vector<float> left(64 * 120, 0.0f);
        left[100] = 1.0f;
        const std::vector<float> right(left.size(), 0.0f);
        std::vector<float> outLeft, outRight;
        rig.renderStream(left, right, outLeft, outRight);
        return outLeft;
    };
    const std::vector<float> dry = render(false);
    const std::vector<float> echo = render(true);
    const std::size_t peak = peakIndex(dry);
    ASSERT_GT(std::fabs(dry[peak]), 0.1f);
    for (std::size_t i = peak - 8; i <= peak + 8; ++i)
        EXPECT_NEAR(echo[i + 6000], 0.7071f * dry[i], 0.01f * std::fabs(dry[peak])) << i;
}

// With the defaults the centre tap (4 sixteenths, Center Vol 0) is silent but
// feeds the line: a burst's left echo (2 sixteenths) repeats every 4
// sixteenths at a quarter of the level, and nothing sounds at the centre
// tap's own time.
TEST(LumoDelay, RepeatsComeFromTheCentreTap)
{
    DelayRig rig;
    rig.set(Lumo_Delay::kDry, 0.0f);
    rig.set(Lumo_Delay::kWow, 0.0f);
    std::vector<float> burst(64 * 1000, 0.0f);
    for (int i = 0; i < 480; ++i) {
        const double window = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / 480.0);
        burst[static_cast<std::size_t>(i)] =
            static_cast<float>(window * std::sin(2.0 * std::numbers::pi * 1000.0 * i / 48000.0));
    }
    std::vector<float> outLeft, outRight;
    rig.renderStream(burst, burst, outLeft, outRight);
    auto levelAt = [&](std::size_t at) {
        double sum = 0.0;
        for (std::size_t i = at - 100; i < at + 600; ++i)
            sum += static_cast<double>(outLeft[i]) * outLeft[i];
        return std::sqrt(sum);
    };
    const double first = levelAt(12000);
    EXPECT_GT(first, 1.0);
    EXPECT_LT(levelAt(24000), 1e-4 * first);
    EXPECT_NEAR(levelAt(36000) / first, 0.25, 0.005);
    EXPECT_NEAR(levelAt(60000) / first, 0.0625, 0.002);
}

// Without side level the centre tap is read alone; the repeats it feeds back
// are those of the three-tap read to the bit (the sides never reach the
// line), with the wow moving the taps between samples.
TEST(LumoDelay, TheCentreTapAloneFeedsTheLineAsTheThreeTapsDo)
{
    DelayRig centreOnly;
    DelayRig allTaps;
    for (DelayRig* rig : {&centreOnly, &allTaps}) {
        rig->set(Lumo_Delay::kCenterVolume, 40.0f);
        rig->set(Lumo_Delay::kFeedback, 60.0f);
        rig->set(Lumo_Delay::kWow, 100.0f);
    }
    centreOnly.set(Lumo_Delay::kSideVolume, 0.0f);
    allTaps.set(Lumo_Delay::kSideVolume, 30.0f);
    const std::vector<float> left = noise(64 * 400, 3);
    const std::vector<float> right = noise(64 * 400, 4);
    std::vector<float> outLeft[2], outRight[2];
    centreOnly.renderStream(left, right, outLeft[0], outRight[0]);
    allTaps.renderStream(left, right, outLeft[1], outRight[1]);
    const Lumo_DelayLine& a = centreOnly.voice().line;
    const Lumo_DelayLine& b = allTaps.voice().line;
    ASSERT_NE(a.data, nullptr);
    ASSERT_NE(b.data, nullptr);
    ASSERT_EQ(a.size, b.size);
    EXPECT_EQ(a.writeIndex, b.writeIndex);
    EXPECT_TRUE(std::equal(a.data, a.data + a.size, b.data));
    EXPECT_NE(outLeft[0], outLeft[1]) << "the sides are heard with a side level only";
}

// Cut-offs and coefficients of the two one-pole filters: the figures where
// they are known, else the exact power of two (the fast one is within 0.02 %).
TEST(LumoDelay, FilterCoefficients)
{
    struct Case {
        float lowPass;
        float highPass;
        double lowHz;   // 0: from the exact formula
        double highHz;  // 0: from the exact formula
    };
    const Case cases[] = {
        {0.0f, 0.0f, 207.65, 10.0}, {75.0f, 13.0f, 4308.7, 10.0}, {90.0f, 13.5f, 0.0, 0.0},
        {100.0f, 50.0f, 11839.8, 0.0}, {50.0f, 100.0f, 0.0, 1174.7},
    };
    const double fs = 48000.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "LP " << c.lowPass << ", HP " << c.highPass);
        float values[11] = {2, 4, 4, 20, 0, 25, c.highPass, c.lowPass, 100, 50, 0};
        const Lumo_Delay::CallSettings s =
            Lumo_Delay::computeSettings(values, 48000.0f, 1.0f / 48000.0f, 120.0, 0.0f, 128);
        const double lp = c.lowPass / 100.0;
        const double hp = c.highPass / 100.0;
        const double lowHz = c.lowHz != 0.0 ? c.lowHz : 110.0 * std::exp2((70.0 * lp + 11.0) / 12.0);
        EXPECT_NEAR(s.lowPassHz, lowHz, lowHz * 2e-4);
        const double w = std::min(std::numbers::pi, 2.0 * std::numbers::pi * s.lowPassHz / fs);
        const double b = 2.0 - std::cos(w);
        const double p = b - std::sqrt(b * b - 1.0);
        EXPECT_NEAR(s.lowPassCoefficient, lp <= 0.75 ? p : 4.0 * (1.0 - lp) * p, 2e-5);

        const double highHz = c.highHz != 0.0
                                  ? c.highHz
                                  : 110.0 * std::exp2((110.0 * (1.0 - (1.0 - hp) * (1.0 - hp)) - 69.0) / 12.0);
        EXPECT_NEAR(s.highPassHz, highHz, highHz * 2e-4);
        const double omega = 2.0 * std::numbers::pi * s.highPassHz;
        EXPECT_NEAR(s.highPassGain, 2.0 * fs / (2.0 * fs + omega), 1e-6);
        EXPECT_NEAR(s.highPassFeedback, (2.0 * fs - omega) / (2.0 * fs + omega), 1e-6);
    }
    // LP 100 opens the low-pass completely.
    float values[11] = {2, 4, 4, 20, 0, 25, 0, 100, 100, 50, 0};
    EXPECT_EQ(Lumo_Delay::computeSettings(values, 48000.0f, 1.0f / 48000.0f, 120.0, 0.0f, 128).lowPassCoefficient,
              0.0f);
}

// After reset() the next call starts from empty line, filters and resampler
// states with the taps on their targets: the rig then renders exactly what a
// fresh delay renders, and the first call is the dry signal alone.
// The line's filters follow a change of LP or HP from the next call on: a
// delay whose first (silent) call ran at another value sounds as one that
// had the new value from the start.
TEST(LumoDelay, TheFiltersFollowAChangeOfLowPassOrHighPassAtTheNextCall)
{
    // Long enough for the left tap's first echo (two sixteenths, 12,000 frames).
    const std::vector<float> left = noise(64 * 220, 3);
    const std::vector<float> right = noise(64 * 220, 4);
    const std::vector<float> silence(64, 0.0f);
    const struct {
        Lumo_Delay::Parameter parameter;
        float before;
        float after;
    } cases[] = {{Lumo_Delay::kLowPass, 100.0f, 30.0f}, {Lumo_Delay::kLowPass, 20.0f, 90.0f},
                 {Lumo_Delay::kHighPass, 0.0f, 60.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "parameter " << c.parameter << ": " << c.before << " -> " << c.after);
        auto render = [&](float first) {
            DelayRig rig;
            rig.set(c.parameter, first);
            std::vector<float> outLeft, outRight;
            rig.render(silence.data(), silence.data(), outLeft, outRight);
            rig.set(c.parameter, c.after);
            rig.renderStream(left, right, outLeft, outRight);
            outLeft.insert(outLeft.end(), outRight.begin(), outRight.end());
            return outLeft;
        };
        EXPECT_EQ(render(c.before), render(c.after));
    }
}

TEST(LumoDelay, ResetStartsOverExceptForTheWowPhase)
{
    const std::vector<float> left = noise(64 * 400, 1);
    const std::vector<float> right = noise(64 * 400, 2);
    DelayRig played;
    played.set(Lumo_Delay::kWow, 0.0f);
    played.set(Lumo_Delay::kCenterVolume, 40.0f);
    played.set(Lumo_Delay::kLowPass, 60.0f);
    played.set(Lumo_Delay::kHighPass, 40.0f);
    std::vector<float> ignoredLeft, ignoredRight;
    played.renderStream(left, right, ignoredLeft, ignoredRight);
    const float phaseBefore = played.voice().wowPhase;
    played.delay.resetState();

    DelayRig fresh;
    fresh.set(Lumo_Delay::kWow, 0.0f);
    fresh.set(Lumo_Delay::kCenterVolume, 40.0f);
    fresh.set(Lumo_Delay::kLowPass, 60.0f);
    fresh.set(Lumo_Delay::kHighPass, 40.0f);
    fresh.voice().wowPhase = phaseBefore;
    DelayRig dryOnly;
    dryOnly.set(Lumo_Delay::kSideVolume, 0.0f);
    dryOnly.set(Lumo_Delay::kFeedback, 0.0f);

    std::vector<float> playedLeft, playedRight, freshLeft, freshRight, dryLeft, dryRight;
    played.renderStream(left, right, playedLeft, playedRight);
    fresh.renderStream(left, right, freshLeft, freshRight);
    dryOnly.render(left.data(), right.data(), dryLeft, dryRight);
    EXPECT_EQ(playedLeft, freshLeft);
    EXPECT_EQ(playedRight, freshRight);
    EXPECT_TRUE(std::equal(dryLeft.begin(), dryLeft.end(), playedLeft.begin()));
    EXPECT_TRUE(std::equal(dryRight.begin(), dryRight.end(), playedRight.begin()));
    EXPECT_EQ(played.voice().resetFlag, 0);
    EXPECT_EQ(played.voice().wowPhase, fresh.voice().wowPhase);
}

// initData again (the circuit built anew) keeps the line memory it already
// holds: the next call starts from a silent line all the same.
TEST(LumoDelay, InitDataAgainStartsFromASilentLine)
{
    // Longer than the line: every frame of it holds sound.
    const std::vector<float> left = noise(64 * 2100, 1);
    const std::vector<float> right = noise(64 * 2100, 2);
    DelayRig played;
    std::vector<float> ignoredLeft, ignoredRight;
    played.renderStream(left, right, ignoredLeft, ignoredRight);
    const float* memory = played.voice().line.data;
    played.delay.initData(&played.engine.data);
    ASSERT_EQ(played.voice().line.data, memory);

    DelayRig fresh;
    const std::vector<float> nextLeft = noise(64 * 400, 3);
    const std::vector<float> nextRight = noise(64 * 400, 4);
    std::vector<float> playedLeft, playedRight, freshLeft, freshRight;
    played.renderStream(nextLeft, nextRight, playedLeft, playedRight);
    fresh.renderStream(nextLeft, nextRight, freshLeft, freshRight);
    EXPECT_EQ(playedLeft, freshLeft);
    EXPECT_EQ(playedRight, freshRight);
}

// clearRunningState empties a line that has sounded, and leaves one that
// only ever held silence as it is: either way the next input sounds as in a
// fresh delay.
TEST(LumoDelay, ClearRunningStateStartsFromASilentLine)
{
    const std::vector<float> nextLeft = noise(64 * 400, 3);
    const std::vector<float> nextRight = noise(64 * 400, 4);
    for (const bool sounded : {true, false}) {
        SCOPED_TRACE(sounded ? "after sound" : "after silence");
        DelayRig played;
        const std::vector<float> left = sounded ? noise(64 * 400, 1) : std::vector<float>(64 * 400, 0.0f);
        const std::vector<float> right = sounded ? noise(64 * 400, 2) : std::vector<float>(64 * 400, 0.0f);
        std::vector<float> ignoredLeft, ignoredRight;
        played.renderStream(left, right, ignoredLeft, ignoredRight);
        played.delay.clearRunningState();
        played.delay.clearRunningState();
        const float* line = played.voice().line.data;
        ASSERT_NE(line, nullptr);
        EXPECT_TRUE(std::all_of(line, line + Lumo_Delay::kLineFrames,
                                [](float v) { return std::bit_cast<uint32_t>(v) == 0u; }));

        DelayRig fresh;
        std::vector<float> playedLeft, playedRight, freshLeft, freshRight;
        played.renderStream(nextLeft, nextRight, playedLeft, playedRight);
        fresh.renderStream(nextLeft, nextRight, freshLeft, freshRight);
        EXPECT_EQ(playedLeft, freshLeft);
        EXPECT_EQ(playedRight, freshRight);
    }
}

// A changed delay time moves the tap linearly over the next call.
TEST(LumoDelay, TapsGlideToANewTimeWithinOneCall)
{
    DelayRig rig;
    rig.set(Lumo_Delay::kWow, 0.0f);
    const std::vector<float> silence(64, 0.0f);
    std::vector<float> outLeft, outRight;
    rig.render(silence.data(), silence.data(), outLeft, outRight);
    EXPECT_EQ(rig.voice().position[Lumo_Delay::kLeftTap], 24000.0f);
    rig.set(Lumo_Delay::kLeftDelay, 3.0f);
    rig.render(silence.data(), silence.data(), outLeft, outRight);
    EXPECT_NEAR(rig.voice().position[Lumo_Delay::kLeftTap], 36000.0f, 0.05f);
    EXPECT_EQ(rig.voice().position[Lumo_Delay::kCenterTap], 48000.0f);
}

// Calls with the side level at 0 leave the side taps' targets for the next
// call that hears them: its glide starts where the taps of a delay whose
// sides were heard all along stand (at a level too faint to change a bit of
// the mix), though the delay times moved while the sides were off.
TEST(LumoDelay, SideTapsHeardAgainGlideFromWhereTheyWouldStand)
{
    constexpr int kCalls = 130;
    const std::vector<float> left = noise(64 * kCalls, 41);
    const std::vector<float> right = noise(64 * kCalls, 42);
    for (int callChunks : {1, 4}) {
        DelayRig quiet, faint;
        for (DelayRig* rig : {&quiet, &faint}) {
            rig->callChunks = callChunks;
            rig->set(Lumo_Delay::kLeftDelay, 1.0f);
            rig->set(Lumo_Delay::kRightDelay, 1.0f);
        }
        quiet.set(Lumo_Delay::kSideVolume, 0.0f);
        *static_cast<float*>(faint.delay.getParameterValuePointer(Lumo_Delay::kSideVolume)) = 1.0e-30f;
        std::vector<float> quietLeft, quietRight, faintLeft, faintRight;
        for (int call = 0; call < kCalls; ++call) {
            for (DelayRig* rig : {&quiet, &faint}) {
                if (call == 60) {
                    rig->set(Lumo_Delay::kLeftDelay, 1.1f);
                    rig->set(Lumo_Delay::kRightDelay, 1.05f);
                }
                if (call == 110)
                    rig->set(Lumo_Delay::kSideVolume, 100.0f);
            }
            const std::size_t at = static_cast<std::size_t>(64 * call);
            quiet.render(left.data() + at, right.data() + at, quietLeft, quietRight);
            faint.render(left.data() + at, right.data() + at, faintLeft, faintRight);
        }
        EXPECT_EQ(quietLeft, faintLeft) << callChunks;
        EXPECT_EQ(quietRight, faintRight) << callChunks;
        EXPECT_EQ(quiet.voice().position[Lumo_Delay::kLeftTap], faint.voice().position[Lumo_Delay::kLeftTap]);
    }
}

// The wow, the taps' glide and the skip of a quiet line step once a chunk: a
// sub-block rendered in one call, in two or chunk by chunk sounds the same,
// bit for bit. The line first falls quiet under a faint input (its echoes
// stay, below the skip's level), the input stops, and sound comes back in a
// sub-block's third chunk; then the tap times and the filters change.
TEST(LumoDelay, ASubBlockSoundsTheSameInOneCallOrInPieces)
{
    constexpr int kQuietBlocks = Lumo_Delay::kLineFrames / 128 + 8;
    constexpr int kBlocks = kQuietBlocks + 40;
    std::vector<float> left = noise(64 * kBlocks, 5);
    std::vector<float> right = noise(64 * kBlocks, 6);
    for (std::size_t i = 0; i < 64u * kQuietBlocks; ++i) {
        left[i] *= 1e-8f;
        right[i] *= 1e-8f;
    }
    std::fill_n(left.begin() + 64 * kQuietBlocks, 64 + 32, 0.0f);
    std::fill_n(right.begin() + 64 * kQuietBlocks, 64 + 32, 0.0f);
    std::vector<float> outputs[3][2];
    const int callChunks[3] = {4, 2, 1};
    for (int k = 0; k < 3; ++k) {
        DelayRig rig;
        rig.callChunks = callChunks[k];
        rig.engine.data.inverseSampleRate = 1.0f / rig.engine.data.sampleRate;
        rig.set(Lumo_Delay::kWow, 100.0f);
        rig.set(Lumo_Delay::kCenterVolume, 50.0f);
        for (std::size_t at = 0; at + 64 <= left.size(); at += 64) {
            if (at == 64u * (kQuietBlocks + 20)) {
                rig.set(Lumo_Delay::kLeftDelay, 1.0f);
                rig.set(Lumo_Delay::kLowPass, 40.0f);
            }
            rig.render(left.data() + at, right.data() + at, outputs[k][0], outputs[k][1]);
        }
    }
    for (int k = 1; k < 3; ++k) {
        SCOPED_TRACE(callChunks[k]);
        EXPECT_TRUE(outputs[k][0] == outputs[0][0]);
        EXPECT_TRUE(outputs[k][1] == outputs[0][1]);
    }
}

// A call of four chunks sounds as its chunks one call each where its chunks
// meet the roads a run cannot take: a filter change heard through the
// echoes, and a line that turns silent (the skip) at each place of a call
// while it still holds echoes below the quiet level.
TEST(LumoDelay, ARunOfChunksSoundsAsItsChunksOneCallEach)
{
    auto render = [](int callChunks, int impulseChunk, bool filterChange, int blocks) {
        DelayRig rig;
        rig.callChunks = callChunks;
        rig.set(Lumo_Delay::kLeftDelay, 1.0f);
        rig.set(Lumo_Delay::kCenterDelay, 1.0f);
        rig.set(Lumo_Delay::kRightDelay, 1.0f);
        rig.set(Lumo_Delay::kFeedback, filterChange ? 40.0f : 90.0f);
        std::vector<float> left(64, 0.0f);
        std::vector<float> right(64, 0.0f);
        std::vector<float> outLeft, outRight;
        for (int block = 0; block < blocks; ++block) {
            if (filterChange) {
                left = noise(64, static_cast<unsigned>(block));
                right = noise(64, static_cast<unsigned>(block + 1000));
                if (block == 30)
                    rig.set(Lumo_Delay::kLowPass, 40.0f);
                if (block == 61)
                    rig.set(Lumo_Delay::kHighPass, 30.0f);
            } else {
                std::fill(left.begin(), left.end(), 0.0f);
                if (block == 2)
                    left[static_cast<std::size_t>(5 + 16 * impulseChunk)] = 1e-7f;  // echoes below the quiet level
                right = left;
            }
            rig.render(left.data(), right.data(), outLeft, outRight);
        }
        if (!filterChange) {
            EXPECT_EQ(rig.voice().quietLineFrames, rig.voice().line.size) << "the line went silent";
        }
        outLeft.insert(outLeft.end(), outRight.begin(), outRight.end());
        return outLeft;
    };
    EXPECT_TRUE(render(4, 0, true, 250) == render(1, 0, true, 250)) << "filter change";
    const int silentBlocks = Lumo_Delay::kLineFrames / 128 + 400;
    for (int impulseChunk = 0; impulseChunk < 4; ++impulseChunk) {
        EXPECT_TRUE(render(4, impulseChunk, false, silentBlocks) == render(1, impulseChunk, false, silentBlocks))
            << "impulse in chunk " << impulseChunk;
    }
}

// A delay writing over its input pair asks the input's silence before it
// writes: its line goes quiet and its silent calls are skipped as those of a
// delay writing into another pair, in runs of chunks and chunk by chunk.
TEST(LumoDelay, InPlaceTheLineGoesSilentAsIntoAnotherPair)
{
    auto render = [](int callChunks, bool inPlace) {
        DelayRig rig;
        rig.callChunks = callChunks;
        std::vector<float> left(64, 0.0f);
        std::vector<float> outLeft, outRight;
        for (int block = 0; block < Lumo_Delay::kLineFrames / 128 + 200; ++block) {
            std::fill(left.begin(), left.end(), 0.0f);
            if (block == 2)
                left[21] = 1e-7f;  // echoes below the quiet level
            rig.render(left.data(), left.data(), outLeft, outRight, inPlace);
        }
        EXPECT_EQ(rig.voice().quietLineFrames, rig.voice().line.size) << "the line went silent";
        outLeft.insert(outLeft.end(), outRight.begin(), outRight.end());
        return outLeft;
    };
    for (int callChunks : {4, 1}) {
        SCOPED_TRACE(callChunks);
        EXPECT_TRUE(render(callChunks, true) == render(callChunks, false));
    }
}

// Settings that must not change a single output sample.
struct Variant {
    const char* name;
    float diffuse;
    bool inPlace;
};
void PrintTo(const Variant& variant, std::ostream* out)
{
    *out << variant.name;
}

class LumoDelayVariants : public testing::TestWithParam<Variant> {};

TEST_P(LumoDelayVariants, RenderTheSameOutput)
{
    const std::vector<float> left = noise(64 * 200, 3);
    const std::vector<float> right = noise(64 * 200, 4);
    DelayRig reference;
    DelayRig variant;
    variant.set(Lumo_Delay::kDiffuse, GetParam().diffuse);
    std::vector<float> referenceLeft, referenceRight, variantLeft, variantRight;
    reference.renderStream(left, right, referenceLeft, referenceRight);
    variant.renderStream(left, right, variantLeft, variantRight, GetParam().inPlace);
    EXPECT_EQ(variantLeft, referenceLeft);
    EXPECT_EQ(variantRight, referenceRight);
}

INSTANTIATE_TEST_SUITE_P(Delay, LumoDelayVariants,
                         testing::Values(Variant{"diffuseFull", 100.0f, false}, Variant{"diffuseHalf", 50.0f, false},
                                         Variant{"inPlace", 0.0f, true}),
                         [](const testing::TestParamInfo<Variant>& info) { return std::string(info.param.name); });

// The call covers chunks first .. first + count - 1 only; a count past the
// sub-block is cut, and a channel pair past the engine's buffers is refused.
TEST(LumoDelay, RendersOnlyTheChunksOfTheCall)
{
    DelayRig rig;
    rig.engine.fillChannel(kInputLeft, 0.5f);
    rig.engine.fillChannel(kInputLeft + 1, 0.5f);
    rig.engine.fillChannel(kOutputLeft, 9.0f);
    rig.engine.fillChannel(kOutputLeft + 1, 9.0f);
    CircuitChainEntry call = rig.entry(kInputLeft, kOutputLeft);
    int first = 2;
    int count = 4;
    call.routine(&first, &count, &call, &rig.engine.data);
    for (int i = 0; i < 64; ++i) {
        SCOPED_TRACE(i);
        if (i < 32) {
            EXPECT_EQ(rig.engine.channel(kOutputLeft)[i], 9.0f);
        } else {
            EXPECT_NE(rig.engine.channel(kOutputLeft)[i], 9.0f);
            EXPECT_LT(std::fabs(rig.engine.channel(kOutputLeft + 1)[i]), 1.0f);
        }
    }
    rig.engine.fillChannel(kOutputLeft, 9.0f);
    CircuitChainEntry outside = rig.entry(kInputLeft, TestEngine::kChannels - 1);
    first = 0;
    outside.routine(&first, &count, &outside, &rig.engine.data);
    EXPECT_EQ(rig.engine.channel(TestEngine::kChannels - 1)[0], 0.0f);
    first = 4;
    call.routine(&first, &count, &call, &rig.engine.data);
    EXPECT_EQ(rig.engine.channel(kOutputLeft)[0], 9.0f);
}

// A second channel copy (one entry per channel pair in a multichannel
// circuit) owns no line memory and plays the dry signal only.
TEST(LumoDelay, ChannelCopyWithoutLineMemoryPlaysDry)
{
    DelayRig rig(2);
    ASSERT_NE(rig.voice(0).line.data, nullptr);
    ASSERT_EQ(rig.voice(1).line.data, nullptr);
    DelayRig dryOnly;
    dryOnly.set(Lumo_Delay::kSideVolume, 0.0f);
    rig.set(Lumo_Delay::kDry, 70.0f);
    dryOnly.set(Lumo_Delay::kDry, 70.0f);
    const std::vector<float> left = noise(64 * 50, 8);
    const std::vector<float> right = noise(64 * 50, 9);
    std::vector<float> copyLeft, copyRight, dryLeft, dryRight;
    for (std::size_t at = 0; at < left.size(); at += 64) {
        rig.render(left.data() + at, right.data() + at, copyLeft, copyRight, false, 1);
        dryOnly.render(left.data() + at, right.data() + at, dryLeft, dryRight);
    }
    ASSERT_EQ(copyLeft.size(), dryLeft.size());
    for (std::size_t i = 0; i < copyLeft.size(); ++i) {
        ASSERT_NEAR(copyLeft[i], dryLeft[i], 1e-6f) << i;
        ASSERT_NEAR(copyRight[i], dryRight[i], 1e-6f) << i;
    }
}

// Runs with flush-to-zero and denormals-are-zero off, as under a host that
// leaves them off, and restores the previous mode.
class DenormalsOn {
public:
    DenormalsOn() : saved(_mm_getcsr()) { _mm_setcsr(saved & ~(_MM_FLUSH_ZERO_ON | 0x0040u)); }
    ~DenormalsOn() { _mm_setcsr(saved); }

private:
    unsigned saved;
};

int countSubnormals(const float* values, std::size_t count)
{
    return static_cast<int>(std::count_if(values, values + count, [](float v) { return std::fpclassify(v) == FP_SUBNORMAL; }));
}

struct Patch {
    const char* name;
    float feedback;
    float lowPass;
    float highPass;
    float wow;
};
void PrintTo(const Patch& patch, std::ostream* out)
{
    *out << patch.name;
}

class LumoDelaySilence : public testing::TestWithParam<Patch> {};

// Regression: with flush-to-zero off, the high-pass memory and the repeats in
// the line decayed into subnormal numbers that round back to themselves, so a
// silent delay kept running on slow subnormal arithmetic for ever.
TEST_P(LumoDelaySilence, LeavesNoSubnormalStateAndAllocatesNothing)
{
    const Patch& patch = GetParam();
    DenormalsOn denormals;
    DelayRig rig;
    rig.set(Lumo_Delay::kFeedback, patch.feedback);
    rig.set(Lumo_Delay::kLowPass, patch.lowPass);
    rig.set(Lumo_Delay::kHighPass, patch.highPass);
    rig.set(Lumo_Delay::kWow, patch.wow);
    rig.set(Lumo_Delay::kCenterVolume, 30.0f);
    const std::vector<float> left = noise(64 * 40, 5);
    const std::vector<float> right = noise(64 * 40, 6);
    std::vector<float> outLeft, outRight;
    rig.renderStream(left, right, outLeft, outRight);

    const std::vector<float> silence(64, 0.0f);
    int subnormalOutputs = 0;
    AllocationGuard guard;
    for (int call = 0; call < 48000 * 60 / 64; ++call) {  // a minute of audio
        outLeft.clear();
        outRight.clear();
        rig.render(silence.data(), silence.data(), outLeft, outRight);
        subnormalOutputs += countSubnormals(outLeft.data(), 64) + countSubnormals(outRight.data(), 64);
    }
    EXPECT_EQ(guard.allocations(), 0);
    EXPECT_EQ(subnormalOutputs, 0);
    const Lumo_DelayVoice& voice = rig.voice();
    EXPECT_EQ(countSubnormals(voice.line.data, Lumo_Delay::kLineFrames), 0);
    EXPECT_EQ(countSubnormals(voice.filter, 4), 0);
    EXPECT_EQ(countSubnormals(voice.interpolator[0].lane, 12), 0);
    EXPECT_EQ(countSubnormals(voice.decimator.previousInput.lane, 28), 0);
    EXPECT_EQ(outLeft.back(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Delay, LumoDelaySilence,
                         testing::Values(Patch{"defaults", 25.0f, 100.0f, 0.0f, 50.0f},
                                         Patch{"darkTail", 40.0f, 0.0f, 0.0f, 0.0f},
                                         Patch{"thinTail", 40.0f, 80.0f, 100.0f, 100.0f}),
                         [](const testing::TestParamInfo<Patch>& info) { return std::string(info.param.name); });

// Input near the state floor: every value written into the line is +0 or at
// least kStateFloor in magnitude, in calls where every frame falls below the
// floor and in calls where only some do.
TEST(LumoDelay, TheLineHoldsNothingBetweenZeroAndTheStateFloor)
{
    for (const float amplitude : {1.0e-21f, 3.0e-20f}) {
        SCOPED_TRACE(amplitude);
        DelayRig rig;
        rig.set(Lumo_Delay::kFeedback, 50.0f);
        std::vector<float> left = noise(64 * 40, 11);
        std::vector<float> right = noise(64 * 40, 12);
        for (std::size_t i = 0; i < left.size(); ++i) {
            left[i] *= amplitude;
            right[i] *= amplitude;
        }
        std::vector<float> outLeft, outRight;
        rig.renderStream(left, right, outLeft, outRight);
        const float* line = rig.voice().line.data;
        const auto between = std::count_if(line, line + Lumo_Delay::kLineFrames, [](float v) {
            return v != 0.0f && std::fabs(v) < Lumo_Delay::kStateFloor;
        });
        const auto kept = std::count_if(line, line + Lumo_Delay::kLineFrames, [](float v) { return v != 0.0f; });
        EXPECT_EQ(between, 0);
        if (amplitude < Lumo_Delay::kStateFloor / 4.0f) {
            EXPECT_EQ(kept, 0);
        } else {
            EXPECT_GT(kept, 64 * 40) << "some frames above the floor";
        }
    }
}

// The line is a ring: wherever the write position starts, the delay sounds
// as one whose line frames are never near its end over the render (the
// reference, from the middle), echoes included: from 0 the taps' windows
// cross the end over the first samples written; near the end the writes
// reach it within a call (wherever in the call); from 2,003 frames before
// it the noise is written across the end and the windows cross it later.
TEST(LumoDelay, TheLineSoundsTheSameWhereverItsWritePositionStarts)
{
    std::vector<float> left = noise(64 * 450, 13);
    std::vector<float> right = noise(64 * 450, 14);
    std::fill(left.begin() + 64 * 40, left.end(), 0.0f);
    std::fill(right.begin() + 64 * 40, right.end(), 0.0f);
    DelayRig reference;
    reference.voice().line.writeIndex = Lumo_Delay::kLineFrames / 2;
    std::vector<float> referenceLeft, referenceRight;
    reference.renderStream(left, right, referenceLeft, referenceRight);
    for (const int start :
         {0, Lumo_Delay::kLineFrames - 37, Lumo_Delay::kLineFrames - 64, Lumo_Delay::kLineFrames - 2003}) {
        SCOPED_TRACE(start);
        DelayRig shifted;
        shifted.voice().line.writeIndex = start;
        std::vector<float> shiftedLeft, shiftedRight;
        shifted.renderStream(left, right, shiftedLeft, shiftedRight);
        EXPECT_EQ(shiftedLeft, referenceLeft);
        EXPECT_EQ(shiftedRight, referenceRight);
    }
}

// Once the tail is below -120 dBFS over the whole line and the input is
// silent, calls write zeros; the next burst sounds as in a fresh delay.
TEST(LumoDelay, SilenceIsSkippedAndTheNextInputSoundsAsInAFreshDelay)
{
    std::vector<float> burst(64 * 200, 0.0f);
    for (int i = 0; i < 480; ++i)
        burst[static_cast<std::size_t>(i)] = static_cast<float>(std::sin(2.0 * std::numbers::pi * 1000.0 * i / 48000.0));
    const std::vector<float> silence(64 * 12000, 0.0f);
    for (const float wow : {0.0f, 100.0f}) {
        SCOPED_TRACE(wow);
        DelayRig played;
        DelayRig fresh;
        for (DelayRig* rig : {&played, &fresh}) {
            rig->set(Lumo_Delay::kWow, wow);
            rig->set(Lumo_Delay::kFeedback, 30.0f);
        }
        std::vector<float> left, right;
        played.renderStream(burst, burst, left, right);
        played.renderStream(silence, silence, left, right);
        ASSERT_EQ(played.voice().quietLineFrames, played.voice().line.size);
        EXPECT_TRUE(std::all_of(left.end() - 64, left.end(), [](float v) { return v == 0.0f; }));

        // The same wow phase in both, so only the skipped silence differs.
        fresh.renderStream(silence, silence, left, right);
        fresh.voice().wowPhase = played.voice().wowPhase;
        std::vector<float> playedLeft, playedRight, freshLeft, freshRight;
        played.renderStream(burst, burst, playedLeft, playedRight);
        fresh.renderStream(burst, burst, freshLeft, freshRight);
        EXPECT_LT(played.voice().quietLineFrames, played.voice().line.size);
        double worst = 0.0;
        for (std::size_t i = 0; i < playedLeft.size(); ++i)
            worst = std::max({worst, std::fabs(static_cast<double>(playedLeft[i]) - freshLeft[i]),
                              std::fabs(static_cast<double>(playedRight[i]) - freshRight[i])});
        EXPECT_LT(worst, 1e-5);
        EXPECT_GT(*std::max_element(playedLeft.begin(), playedLeft.end()), 0.1f);
    }
}

// The child's part of ProcessorPaths.TheDelaySoundsBitForBitOnEveryPath:
// renders the delay's routes (three taps and the centre one alone, wow on
// and off, tap times gliding and standing, taps far back and shorter than a
// call, reads and writes across the line's end, a tail fading through the
// state floor with flush-to-zero off) with the path this process runs, and
// writes the outputs and the line to the file named by AM_DELAY_RENDERS.
TEST(LumoDelay, DISABLED_RenderTheRoutesForTheParent)
{
    const char* output = std::getenv("AM_DELAY_RENDERS");
    ASSERT_NE(output, nullptr);
    struct Route {
        float side;
        float wow;
        double sixteenth;  // line frames
        float amplitude;
    };
    const Route routes[] = {{20.0f, 50.0f, 12000.0, 1.0f}, {0.0f, 50.0f, 12000.0, 1.0f}, {60.0f, 0.0f, 3000.0, 1.0f},
                            {0.0f, 0.0f, 20.0, 1.0f},      {60.0f, 100.0f, 43.0, 1.0f}, {20.0f, 50.0f, 12000.0, 3.0e-20f}};
    const std::vector<float> left = noise(64 * 300, 21);
    const std::vector<float> right = noise(64 * 300, 22);
    DenormalsOn denormals;
    std::string bytes;
    for (const Route& route : routes) {
        DelayRig rig;
        rig.engine.data.tempo = 48000.0 * 60.0 / (2.0 * route.sixteenth);
        rig.set(Lumo_Delay::kSideVolume, route.side);
        rig.set(Lumo_Delay::kCenterVolume, 40.0f);
        rig.set(Lumo_Delay::kFeedback, 60.0f);
        rig.set(Lumo_Delay::kLowPass, 75.0f);
        rig.set(Lumo_Delay::kHighPass, 25.0f);
        rig.set(Lumo_Delay::kWow, route.wow);
        rig.voice().line.writeIndex = Lumo_Delay::kLineFrames - 64 * 100 - 37;  // reads and writes cross the line's end
        std::vector<float> outLeft, outRight;
        for (std::size_t at = 0; at + 64 <= left.size(); at += 64) {
            if (at == 64u * 150)
                rig.set(Lumo_Delay::kLeftDelay, 3.0f);  // the left tap glides over the next call
            std::vector<float> inLeft(left.begin() + static_cast<std::ptrdiff_t>(at), left.begin() + static_cast<std::ptrdiff_t>(at) + 64);
            std::vector<float> inRight(right.begin() + static_cast<std::ptrdiff_t>(at), right.begin() + static_cast<std::ptrdiff_t>(at) + 64);
            for (std::size_t i = 0; i < 64; ++i) {
                inLeft[i] *= route.amplitude;
                inRight[i] *= route.amplitude;
            }
            rig.render(inLeft.data(), inRight.data(), outLeft, outRight);
        }
        bytes.append(reinterpret_cast<const char*>(outLeft.data()), outLeft.size() * sizeof(float));
        bytes.append(reinterpret_cast<const char*>(outRight.data()), outRight.size() * sizeof(float));
        bytes.append(reinterpret_cast<const char*>(rig.voice().line.data), Lumo_Delay::kLineFrames * sizeof(float));
    }
    ASSERT_TRUE(AM_Test::writeFile(output, bytes));
}

} // namespace
