// The three test hosts against the probe plug-in module: enumeration,
// rendering at several rates and block sizes with the reported latency,
// parameters through the format's parameter path and through block events,
// text round trips, state restore into a fresh instance, two instances on two
// threads, zero-frame blocks and a corrupt state. The same cases will run
// against the instrument's module once it exists.

#include "integration/AM_TestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <thread>
#include <vector>

using AM_TestHost::Format;
using AM_TestHost::Instance;
using AM_TestHost::Kind;

namespace {

// One row stands for one plug-in, not one module: two rows name Probe.vst3 and differ in index.
// Each row runs every TEST_P of the fixture once.
struct ModuleCase {
    Kind kind;
    const char* file;       // below the probe's build folder
    // Must stay below pluginCount: the enumeration test uses it to index the plug-in list and
    // expects create(pluginCount) to give null.
    size_t index;           // of the plug-in in the module
    size_t pluginCount;     // plug-ins the module lists
    const char* expectedId; // as the host reports it
    const char* expectedName;
};

const ModuleCase kModules[] = {
    {Kind::Clap, "Probe.clap", 0, 1, "com.tarvo.test.Probe", "Probe"},
    {Kind::Vst3, "Probe.vst3", 0, 2, "5B12F846935F71BA68C526D505ECE40A", "Probe"},
    {Kind::Vst3, "Probe.vst3", 1, 2, "AC608F8159ED15EEBE7216C1BA639B69", "Probe Split"},
    {Kind::Vst2, "Probe.so", 0, 1, "TaPr", "Probe"},
};

// GoogleTest finds this by argument-dependent lookup when it prints a test parameter, so it has to
// stay in the namespace of ModuleCase. Without it the row would be printed as raw bytes.
void PrintTo(const ModuleCase& module, std::ostream* os)
{
    *os << AM_TestHost::kindName(module.kind) << " " << module.expectedName;
}

// The ids used for the CLAP and VST3 rows; gainId() and tuneId() choose between these and the VST2
// indices.
constexpr uint32_t kGainId = 101;
constexpr uint32_t kTuneId = 102;
constexpr uint32_t kVst2Gain = 0; // VST2 parameters are indices with 0..1 values
constexpr uint32_t kVst2Tune = 1;

struct Render {
    std::vector<float> left;
    std::vector<float> right;
};

// Renders `total` frames in blocks whose sizes cycle through `blocks`, with
// one note on at frame 0 and its note off at half the length.
bool renderNote(Instance& instance, uint32_t total, const std::vector<uint32_t>& blocks, Render& out)
{
    // The buffers get their full length here because each process call writes straight into them
    // at offset done. It also clears what an earlier render left in out.
    out.left.assign(total, 0.0f);
    out.right.assign(total, 0.0f);
    uint32_t done = 0;
    size_t next = 0;
    bool noteOffSent = false;
    // Queued before the first process call, so offset 0 means the first frame of the whole render.
    instance.queueNoteOn(60, 0.9, 0);
    while (done < total) {
        // The last block is cut to what is left: 4410 frames in blocks of 4096 run as 4096 and
        // 314. The pattern must not be empty, as its size is the divisor, and a pattern of zeros
        // alone would never end the loop.
        const uint32_t frames = std::min(blocks[next++ % blocks.size()], total - done);
        // Event offsets count from the start of the block. With 4800 frames in blocks of 512 the
        // half, 2400, falls in the block starting at 2048, so the offset is 352. The strict
        // comparison moves a half that lies exactly on a block end to offset 0 of the next block:
        // with 9600 frames in blocks of 64, the block starting at 4800 takes it.
        if (!noteOffSent && done + frames > total / 2) {
            instance.queueNoteOff(60, total / 2 - done);
            noteOffSent = true;
        }
        if (!instance.process(frames, out.left.data() + done, out.right.data() + done))
            return false;
        done += frames;
    }
    return true;
}

class PluginHost : public ::testing::TestWithParam<ModuleCase> {
protected:
    void SetUp() override
    {
        std::string error;
        format_ = Format::open(GetParam().kind, std::string(AM_PROBE_DIR) + "/" + GetParam().file, error);
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests can
        // use format_ without checking it.
        ASSERT_TRUE(format_) << error;
    }

    // Hands out an instance that is already active. Tests that need a step before activation, such
    // as setOffline or an early setParam, call format_->create themselves.
    std::unique_ptr<Instance> make(double sampleRate = 48000.0, uint32_t maxFrames = 4096)
    {
        auto instance = format_->create(GetParam().index);
        // A failed create falls through and is returned as null like a failed activation, so one
        // check at the caller covers both.
        if (instance && !instance->activate(sampleRate, maxFrames))
            return nullptr;
        return instance;
    }

    bool vst2() const { return GetParam().kind == Kind::Vst2; }
    uint32_t gainId() const { return vst2() ? kVst2Gain : kGainId; }
    uint32_t tuneId() const { return vst2() ? kVst2Tune : kTuneId; }
    // A gain of 0.25 in the parameter's own range (the probe's gain spans 0..1 everywhere).
    double gainValue() const { return 0.25; }
    // The same setting in two scales: VST2 takes 0..1, the others the plain value. It pairs with
    // 0.25 and -6.0 in the two-thread test, so a change here has to keep both scales in step.
    double tuneValue() const { return vst2() ? 0.75 : 6.0; }

    std::shared_ptr<Format> format_;
};

TEST_P(PluginHost, OfflineRenderingMatchesRealTime)
{
    Render realtime, offline;
    auto first = make();
    ASSERT_TRUE(first);
    // The block sizes differ as well, 512 here and 4096 below, so the exact comparison also
    // requires output that does not depend on how the render is divided.
    ASSERT_TRUE(renderNote(*first, 4800, {512}, realtime));
    auto second = format_->create(GetParam().index);
    ASSERT_TRUE(second);
    second->setOffline(true);
    // Activated by hand because make() would activate before setOffline could be called.
    ASSERT_TRUE(second->activate(48000.0, 4096));
    second->idle();
    ASSERT_TRUE(renderNote(*second, 4800, {4096}, offline));
    EXPECT_EQ(realtime.left, offline.left);
}

TEST_P(PluginHost, EnumeratesTheProbe)
{
    const auto plugins = format_->plugins();
    ASSERT_EQ(plugins.size(), GetParam().pluginCount);
    const auto& plugin = plugins[GetParam().index];
    EXPECT_EQ(plugin.id, GetParam().expectedId);
    EXPECT_EQ(plugin.name, GetParam().expectedName);
    EXPECT_EQ(plugin.vendor, "tarvo");
    // One past the last valid index has to give null, not some other plug-in.
    EXPECT_EQ(format_->create(GetParam().pluginCount), nullptr);
}

TEST_P(PluginHost, RendersANoteAfterTheLatencyAtEveryRateAndBlockSize)
{
    const std::vector<std::vector<uint32_t>> blockPatterns = {{1}, {64}, {512}, {4096}, {1, 7, 64, 333, 4096, 13}};
    for (double rate : {44100.0, 48000.0, 96000.0}) {
        for (const auto& blocks : blockPatterns) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, first block " << blocks[0] << " of " << blocks.size());
            // A new instance for each rate and pattern, so no tail of the previous note can reach
            // the samples that must be silent.
            auto instance = make(rate, 4096);
            ASSERT_TRUE(instance);
            const uint32_t latency = instance->latency();
            EXPECT_EQ(latency, 16u);
            Render out;
            ASSERT_TRUE(renderNote(*instance, uint32_t(rate / 10), blocks, out));
            // A sine from phase 0 delayed by the latency: silent up to and including that sample.
            for (uint32_t n = 0; n <= latency; ++n)
                ASSERT_EQ(out.left[n], 0.0f) << "sample " << n;
            float peak = 0.0f;
            // With a latency of 16 this looks at samples 17 to 215. The shortest render is 4410
            // frames with its note off at 2205, so the window is inside the buffer and the note is
            // still held.
            for (uint32_t n = latency + 1; n < latency + 200; ++n)
                peak = std::max(peak, std::fabs(out.left[n]));
            EXPECT_GT(peak, 1e-3f);
            for (size_t n = 0; n < out.left.size(); ++n) {
                ASSERT_TRUE(std::isfinite(out.left[n]) && std::isfinite(out.right[n])) << "sample " << n;
                // Zero passes, as it has its own class; only subnormal values fail, which many
                // processors handle far more slowly than normal floats.
                ASSERT_NE(std::fpclassify(out.left[n]), FP_SUBNORMAL) << "sample " << n;
                ASSERT_NE(std::fpclassify(out.right[n]), FP_SUBNORMAL) << "sample " << n;
            }
        }
    }
}

TEST_P(PluginHost, ParametersSetThroughParamsAndThroughEventsReadBack)
{
    // Before activation (main thread), then while active (audio thread), then in a block.
    auto instance = format_->create(GetParam().index);
    ASSERT_TRUE(instance);
    double value = -1.0;
    ASSERT_TRUE(instance->setParam(tuneId(), tuneValue()));
    ASSERT_TRUE(instance->paramValue(tuneId(), value));
    EXPECT_NEAR(value, tuneValue(), 1e-6);
    ASSERT_TRUE(instance->activate(48000.0, 64));
    ASSERT_TRUE(instance->setParam(gainId(), gainValue()));
    ASSERT_TRUE(instance->paramValue(gainId(), value));
    EXPECT_NEAR(value, gainValue(), 1e-6);

    float left[64], right[64];
    // 0.75 differs from the 0.25 set just before, so reading it back shows that the event was
    // applied and not merely that the old value survived.
    instance->queueParam(gainId(), 0.75, 10);
    ASSERT_TRUE(instance->process(64, left, right));
    ASSERT_TRUE(instance->paramValue(gainId(), value));
    EXPECT_NEAR(value, 0.75, 1e-6);
    // The processor itself took it: its state carries the value into a fresh instance.
    std::string state;
    ASSERT_TRUE(instance->saveState(state));
    auto fresh = make();
    ASSERT_TRUE(fresh && fresh->loadState(state));
    ASSERT_TRUE(fresh->paramValue(gainId(), value));
    EXPECT_NEAR(value, 0.75, 1e-6);
}

TEST_P(PluginHost, ZeroFrameBlocksApplyParameterChangesAndRenderNothing)
{
    if (vst2())
        GTEST_SKIP() << "a VST2 host sets parameters outside the block call";
    auto instance = make();
    ASSERT_TRUE(instance);
    instance->queueParam(gainId(), gainValue(), 0);
    // No buffers are needed, since a block of 0 frames has no samples to write.
    ASSERT_TRUE(instance->process(0, nullptr, nullptr));
    double value = -1.0;
    ASSERT_TRUE(instance->paramValue(gainId(), value));
    EXPECT_NEAR(value, gainValue(), 1e-6);
}

TEST_P(PluginHost, ValueTextsRoundTrip)
{
    auto instance = make();
    ASSERT_TRUE(instance);
    for (const auto& param : instance->params()) {
        for (double fraction : {0.0, 0.25, 0.5, 1.0}) {
            const double value = param.minValue + fraction * (param.maxValue - param.minValue);
            SCOPED_TRACE(testing::Message() << param.name << " = " << value);
            std::string text;
            ASSERT_TRUE(instance->valueToText(param.id, value, text));
            double back = -100.0;
            ASSERT_TRUE(instance->textToValue(param.id, text, back)) << text;
            // Texts carry three decimals (or a step, or on/off): the value they show comes back.
            std::string again;
            ASSERT_TRUE(instance->valueToText(param.id, back, again));
            EXPECT_EQ(again, text);
            // A stepped value may land between steps: 0.25 of an on/off range comes back as 0 or
            // 1, and 0.5 is exactly 0.5 from either, which EXPECT_NEAR still accepts.
            EXPECT_NEAR(back, value, param.stepped || param.name == "Bypass" ? 0.5 : 1e-3);
        }
    }
}

TEST_P(PluginHost, SavedStateGivesAFreshInstanceTheSameValuesAndSound)
{
    auto first = make();
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->setParam(gainId(), gainValue()));
    ASSERT_TRUE(first->setParam(tuneId(), tuneValue()));
    // A split VST3 processor takes edits with its next block, as in any host.
    float left[64], right[64];
    ASSERT_TRUE(first->process(64, left, right));
    std::string state;
    ASSERT_TRUE(first->saveState(state));

    auto second = make();
    ASSERT_TRUE(second);
    ASSERT_TRUE(second->loadState(state));
    for (const auto& param : first->params()) {
        // Different starting values, so two reads that wrote nothing could not compare as equal.
        double a = 0.0, b = 1.0;
        ASSERT_TRUE(first->paramValue(param.id, a));
        ASSERT_TRUE(second->paramValue(param.id, b));
        EXPECT_EQ(a, b) << param.name;
    }
    Render one, two;
    // The first instance has already rendered 64 frames and the second none, so exact equality
    // also requires that this silent block leaves no trace in the sound.
    ASSERT_TRUE(renderNote(*first, 4800, {256}, one));
    ASSERT_TRUE(renderNote(*second, 4800, {256}, two));
    EXPECT_EQ(one.left, two.left);
    EXPECT_EQ(one.right, two.right);
}

TEST_P(PluginHost, CorruptStateIsRefusedAndKeepsTheValues)
{
    auto instance = make();
    ASSERT_TRUE(instance);
    ASSERT_TRUE(instance->setParam(gainId(), gainValue()));
    // The second text has a header line and fails only at its value, so a load that gives up
    // partway must leave the gain alone too.
    for (const std::string& bad : {std::string("not a state"), std::string("probe-state 1\nGain=oops\n")}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(instance->loadState(bad));
        double value = -1.0;
        ASSERT_TRUE(instance->paramValue(gainId(), value));
        EXPECT_NEAR(value, gainValue(), 1e-6);
    }
}

TEST_P(PluginHost, TwoInstancesOnTwoThreadsRenderIndependently)
{
    // ASSERT_TRUE returns from the lambda only, not from the test. After a failure here the test
    // goes on, and the failure is still recorded.
    auto reference = [&](double tune, Render& out) {
        auto instance = make();
        ASSERT_TRUE(instance);
        ASSERT_TRUE(instance->setParam(tuneId(), tune));
        ASSERT_TRUE(renderNote(*instance, 9600, {64}, out));
    };
    const double tunes[2] = {vst2() ? 0.25 : -6.0, tuneValue()};
    Render expected[2];
    reference(tunes[0], expected[0]);
    reference(tunes[1], expected[1]);

    std::unique_ptr<Instance> instances[2] = {make(), make()};
    ASSERT_TRUE(instances[0] && instances[1]);
    Render got[2];
    bool ok[2] = {};
    // Both edits are made before any thread starts, so each thread afterwards touches only its own
    // instance, buffers and ok slot.
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(instances[i]->setParam(tuneId(), tunes[i]));
    std::thread threads[2];
    // The index is captured by value because the loop changes it while the threads may still be
    // starting.
    for (int i = 0; i < 2; ++i)
        threads[i] = std::thread([&, i] { ok[i] = renderNote(*instances[i], 9600, {64}, got[i]); });
    // Joined before any result is read. No fatal assertion may stand between the start and this
    // loop: returning with a joinable std::thread ends the program.
    for (auto& thread : threads)
        thread.join();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(ok[i]);
        EXPECT_EQ(got[i].left, expected[i].left);
    }
    // Shows that the two tunes really sound different; otherwise instances sharing one tune could
    // pass the comparisons above.
    EXPECT_NE(got[0].left, got[1].left);
}

// A plain TEST, since the fixture's SetUp demands that the module opens, and here every open has
// to fail with null and a message.
TEST(PluginHostErrors, MissingModulesAndEntriesAreReported)
{
    struct Case {
        Kind kind;
        std::string path;
    };
    const std::string dir = AM_PROBE_DIR;
    const Case cases[] = {
        {Kind::Clap, dir + "/no-such.clap"},
        {Kind::Vst3, dir + "/no-such.vst3"},
        {Kind::Vst2, dir + "/no-such.so"},
        // A module without the format's entry point.
        {Kind::Vst2, std::string(AM_UNVERSIONED_MODULE)},
        {Kind::Vst3, std::string(AM_UNVERSIONED_MODULE)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        EXPECT_EQ(Format::open(c.kind, c.path, error), nullptr);
        EXPECT_FALSE(error.empty());
    }
}

// Test names within a suite must be unique, and the two VST3 rows share a kind name, so the suffix
// tells them apart. It depends on the plug-in's index in its module, not on the row; a third VST3
// plug-in would get the same name as the second.
INSTANTIATE_TEST_SUITE_P(Formats, PluginHost, ::testing::ValuesIn(kModules),
                         [](const ::testing::TestParamInfo<ModuleCase>& info) {
                             return std::string(AM_TestHost::kindName(info.param.kind))
                                    + (info.param.index > 0 ? "Split" : "");
                         });

} // namespace
