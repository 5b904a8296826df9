// The instrument's module in the CLAP, VST3 and VST2 test hosts, as hosts load it:
// enumeration, rendering at several rates and block sizes after the reported
// latency, parameters through the format's parameter path and through block
// events, text round trips, state restore into a fresh instance, two
// instances on two threads, and the VST3 bypass and 0-frame blocks.

#include "integration/AM_TestHost.h"

// Built only where the build has the instrument's module.
#ifdef AM_DRUMKRAKE_DIR

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <thread>
#include <vector>

using AM_TestHost::Format;
using AM_TestHost::Instance;
using AM_TestHost::Kind;
using AM_TestHost::ParamInfo;

namespace {

struct ModuleCase {
    Kind kind;
    const char* file; // below the module's build folder
    const char* expectedId;
};

const ModuleCase kModules[] = {
    {Kind::Clap, "Drumkrake.clap", "com.tarvo.Drumkrake"},
    {Kind::Vst3, "Drumkrake.vst3", "5E499122C2363C1291FA19C25E6C99A1"},
    {Kind::Vst2, "Drumkrake.so", "TaDk"},
};

void PrintTo(const ModuleCase& module, std::ostream* os)
{
    *os << AM_TestHost::kindName(module.kind);
}

struct Render {
    std::vector<float> left;
    std::vector<float> right;
};

// Renders `total` frames in blocks cycling through `blocks`, with a note on at
// `noteAt` and its note off at two thirds of the length (key < 0: no note).
bool renderNote(Instance& instance, uint32_t total, const std::vector<uint32_t>& blocks, Render& out,
                uint32_t noteAt = 0, int key = 60)
{
    if (key < 0)
        noteAt = total;
    out.left.assign(total, 0.0f);
    out.right.assign(total, 0.0f);
    uint32_t done = 0;
    size_t next = 0;
    bool noteOnSent = false;
    bool noteOffSent = false;
    const uint32_t noteOffAt = total * 2 / 3;
    while (done < total) {
        const uint32_t frames = std::min(blocks[next++ % blocks.size()], total - done);
        if (!noteOnSent && done + frames > noteAt && key >= 0) {
            instance.queueNoteOn(key, 0.9, noteAt - done);
            noteOnSent = true;
        }
        if (!noteOffSent && noteOnSent && done + frames > noteOffAt) {
            instance.queueNoteOff(key, noteOffAt - done);
            noteOffSent = true;
        }
        if (!instance.process(frames, out.left.data() + done, out.right.data() + done))
            return false;
        done += frames;
    }
    return true;
}

float peakOf(const std::vector<float>& samples, size_t from, size_t to)
{
    float peak = 0.0f;
    for (size_t n = from; n < std::min(to, samples.size()); ++n)
        peak = std::max(peak, std::fabs(samples[n]));
    return peak;
}

// The largest difference of two renders over [from, to), both channels.
float differenceOf(const Render& a, const Render& b, size_t from, size_t to)
{
    float peak = 0.0f;
    for (size_t n = from; n < std::min({to, a.left.size(), b.left.size()}); ++n)
        peak = std::max({peak, std::fabs(a.left[n] - b.left[n]), std::fabs(a.right[n] - b.right[n])});
    return peak;
}

// Host indexes of the continuous parameters, from the VST3 view of the module
// (a VST2 host sees every parameter as 0..1 without steps; the indexes agree).
std::vector<uint32_t> continuousIds()
{
    std::string error;
    auto format = Format::open(Kind::Vst3, std::string(AM_DRUMKRAKE_DIR) + "/Drumkrake.vst3", error);
    auto instance = format ? format->create(0) : nullptr;
    std::vector<uint32_t> ids;
    if (!instance)
        return ids;
    for (const ParamInfo& param : instance->params())
        if (!param.stepped && !param.bypass && param.maxValue > param.minValue && param.id < 0x7E000000u)
            ids.push_back(param.id);
    return ids;
}

class InstrumentHost : public ::testing::TestWithParam<ModuleCase> {
protected:
    void SetUp() override
    {
        std::string error;
        format_ = Format::open(GetParam().kind, std::string(AM_DRUMKRAKE_DIR) + "/" + GetParam().file, error);
        ASSERT_TRUE(format_) << error;
    }

    std::unique_ptr<Instance> make(double sampleRate = 48000.0, uint32_t maxFrames = 4096, bool offline = false)
    {
        auto instance = format_->create(0);
        if (!instance)
            return nullptr;
        instance->setOffline(offline);
        if (!instance->activate(sampleRate, maxFrames))
            return nullptr;
        return instance;
    }

    bool vst2() const { return GetParam().kind == Kind::Vst2; }

    // A continuous parameter of the instrument, the skip-th one.
    static const ParamInfo* continuous(const std::vector<ParamInfo>& params, size_t skip = 0)
    {
        static const std::vector<uint32_t> ids = continuousIds();
        for (const ParamInfo& param : params)
            if (std::find(ids.begin(), ids.end(), param.id) != ids.end() && skip-- == 0)
                return &param;
        return nullptr;
    }
    // A value three tenths into the parameter's range, away from its default.
    static double someValue(const ParamInfo& param)
    {
        const double fraction = std::fabs(param.defaultValue - (param.minValue + 0.3 * (param.maxValue - param.minValue)))
                                        < 1e-3 * (param.maxValue - param.minValue)
                                    ? 0.7
                                    : 0.3;
        return param.minValue + fraction * (param.maxValue - param.minValue);
    }

    std::shared_ptr<Format> format_;
};

TEST_P(InstrumentHost, EnumeratesAndCreatesTheInstrument)
{
    const auto plugins = format_->plugins();
    ASSERT_EQ(plugins.size(), 1u);
    EXPECT_EQ(plugins[0].id, GetParam().expectedId);
    EXPECT_EQ(plugins[0].name, "Drumkrake");
    EXPECT_EQ(plugins[0].vendor, "tarvo");
    auto instance = make();
    ASSERT_TRUE(instance);
    EXPECT_GT(instance->params().size(), 10u);
    EXPECT_EQ(format_->create(1), nullptr);
}

TEST_P(InstrumentHost, RendersANoteAfterTheLatencyAtEveryRateAndBlockSize)
{
    const std::vector<std::vector<uint32_t>> blockPatterns = {{1}, {64}, {512}, {4096}, {1, 7, 64, 333, 4096, 13}};
    for (double rate : {44100.0, 48000.0, 96000.0}) {
        for (const auto& blocks : blockPatterns) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, first block " << blocks[0] << " of " << blocks.size());
            auto instance = make(rate, 4096);
            ASSERT_TRUE(instance);
            const uint32_t latency = instance->latency();
            EXPECT_EQ(latency, 16u);
            auto silent = make(rate, 4096);
            ASSERT_TRUE(silent);
            // The same render with and without the note: they part no earlier
            // than the 16-sample chunk that holds the note (the engine starts
            // events at chunk starts), and audibly once it has come through
            // the latency.
            Render out, without;
            const uint32_t noteAt = 100;
            ASSERT_TRUE(renderNote(*instance, uint32_t(rate / 4), blocks, out, noteAt));
            ASSERT_TRUE(renderNote(*silent, uint32_t(rate / 4), blocks, without, noteAt, -1));
            size_t firstDifference = 0;
            while (firstDifference < out.left.size() && out.left[firstDifference] == without.left[firstDifference]
                   && out.right[firstDifference] == without.right[firstDifference])
                ++firstDifference;
            EXPECT_GE(firstDifference, noteAt / 16 * 16);
            EXPECT_LE(firstDifference, noteAt + latency + 16);
            EXPECT_GT(differenceOf(out, without, noteAt + latency, noteAt + latency + 2000), 1e-3f);
            for (size_t n = 0; n < out.left.size(); ++n) {
                for (float sample : {out.left[n], out.right[n]}) {
                    ASSERT_TRUE(std::isfinite(sample)) << "sample " << n;
                    ASSERT_NE(std::fpclassify(sample), FP_SUBNORMAL) << "sample " << n;
                }
            }
        }
    }
}

TEST_P(InstrumentHost, ParametersSetThroughParamsAndThroughEventsReadBack)
{
    auto instance = format_->create(0);
    ASSERT_TRUE(instance);
    const auto params = instance->params();
    const ParamInfo* first = continuous(params);
    const ParamInfo* second = continuous(params, 1);
    ASSERT_TRUE(first && second);
    // Before activation, then while active, then inside a block.
    const double value = someValue(*first);
    ASSERT_TRUE(instance->setParam(first->id, value));
    double back = -1.0;
    ASSERT_TRUE(instance->paramValue(first->id, back));
    EXPECT_NEAR(back, value, 1e-3 * (first->maxValue - first->minValue));

    ASSERT_TRUE(instance->activate(48000.0, 64));
    const double other = someValue(*second);
    ASSERT_TRUE(instance->setParam(second->id, other));
    ASSERT_TRUE(instance->paramValue(second->id, back));
    EXPECT_NEAR(back, other, 1e-3 * (second->maxValue - second->minValue));

    float left[64], right[64];
    const double inBlock = first->minValue + 0.8 * (first->maxValue - first->minValue);
    instance->queueParam(first->id, inBlock, 10);
    ASSERT_TRUE(instance->process(64, left, right));
    ASSERT_TRUE(instance->paramValue(first->id, back));
    EXPECT_NEAR(back, inBlock, 1e-3 * (first->maxValue - first->minValue));
    // The engine took them: the state carries both into a fresh instance.
    std::string state;
    ASSERT_TRUE(instance->saveState(state));
    auto fresh = make();
    ASSERT_TRUE(fresh && fresh->loadState(state));
    ASSERT_TRUE(fresh->paramValue(first->id, back));
    EXPECT_NEAR(back, inBlock, 1e-3 * (first->maxValue - first->minValue));
    ASSERT_TRUE(fresh->paramValue(second->id, back));
    EXPECT_NEAR(back, other, 1e-3 * (second->maxValue - second->minValue));
}

TEST_P(InstrumentHost, ValueTextsRoundTrip)
{
    auto instance = make();
    ASSERT_TRUE(instance);
    int checked = 0;
    for (const auto& param : instance->params()) {
        if (param.bypass)
            continue;
        for (double fraction : {0.0, 0.3, 1.0}) {
            const double value = param.minValue + fraction * (param.maxValue - param.minValue);
            SCOPED_TRACE(testing::Message() << param.name << " (" << param.id << ") = " << value);
            std::string text;
            ASSERT_TRUE(instance->valueToText(param.id, value, text));
            ASSERT_FALSE(text.empty());
            double back = -100.0;
            ASSERT_TRUE(instance->textToValue(param.id, text, back)) << text;
            // The value a text shows comes back as the same text.
            std::string again;
            ASSERT_TRUE(instance->valueToText(param.id, back, again));
            EXPECT_EQ(again, text);
            ++checked;
        }
    }
    EXPECT_GT(checked, 30);
}

TEST_P(InstrumentHost, SavedStateGivesAFreshInstanceTheSameValuesAndSound)
{
    auto first = make();
    ASSERT_TRUE(first);
    const auto params = first->params();
    for (size_t skip = 0; skip < 3; ++skip) {
        const ParamInfo* param = continuous(params, skip * 5);
        ASSERT_TRUE(param);
        ASSERT_TRUE(first->setParam(param->id, someValue(*param)));
    }
    float left[64], right[64];
    ASSERT_TRUE(first->process(64, left, right));
    std::string state;
    ASSERT_TRUE(first->saveState(state));
    EXPECT_EQ(state.rfind("#AM=Drumkrake\n", 0), 0u);

    // As a host restores a project: a fresh instance, then the state, then activation.
    auto second = format_->create(0);
    ASSERT_TRUE(second);
    ASSERT_TRUE(second->loadState(state));
    ASSERT_TRUE(second->activate(48000.0, 4096));
    for (const auto& param : params) {
        double a = 0.0, b = 1.0;
        ASSERT_TRUE(first->paramValue(param.id, a));
        ASSERT_TRUE(second->paramValue(param.id, b));
        EXPECT_NEAR(a, b, 1e-6) << param.name;
    }
    ASSERT_TRUE(second->process(64, left, right));
    // A loaded patch fades in after a few silent blocks; both render the same warm-up.
    Render one, two;
    ASSERT_TRUE(renderNote(*first, 8192, {256}, one, 0, -1));
    ASSERT_TRUE(renderNote(*second, 8192, {256}, two, 0, -1));
    ASSERT_TRUE(renderNote(*first, 9600, {256}, one));
    ASSERT_TRUE(renderNote(*second, 9600, {256}, two));
    EXPECT_GT(peakOf(one.left, 0, one.left.size()), 1e-3f);
    // The patch text keeps two decimals: the values set here come back a
    // float step apart, and the sound with them.
    EXPECT_LT(differenceOf(one, two, 0, one.left.size()), 1e-4f);
}

TEST_P(InstrumentHost, CorruptStateIsRefusedAndKeepsTheValues)
{
    auto instance = make();
    ASSERT_TRUE(instance);
    const auto params = instance->params();
    const ParamInfo* param = continuous(params);
    ASSERT_TRUE(param);
    ASSERT_TRUE(instance->setParam(param->id, someValue(*param)));
    double before = 0.0;
    ASSERT_TRUE(instance->paramValue(param->id, before));
    EXPECT_FALSE(instance->loadState(std::string()));
    double after = 0.0;
    ASSERT_TRUE(instance->paramValue(param->id, after));
    EXPECT_EQ(before, after);
}

TEST_P(InstrumentHost, DamagedStatesLoadWhatTheyHoldAndOnlyForeignOrOversizedOnesAreRefused)
{
    auto instance = make();
    ASSERT_TRUE(instance);
    const auto params = instance->params();
    const ParamInfo* param = continuous(params, 7);
    ASSERT_TRUE(param);
    ASSERT_TRUE(instance->setParam(param->id, someValue(*param)));
    std::string state;
    ASSERT_TRUE(instance->saveState(state));
    const std::string patch = state.substr(0, state.find('\0'));
    double before = 0.0;
    ASSERT_TRUE(instance->paramValue(param->id, before));

    // One limit for every format: 16 MiB, whatever the bytes after the text.
    const std::string oversized = patch + std::string(1, '\0') + std::string((16u << 20) - patch.size(), '\n');
    for (const std::string& refused : {std::string("#AM=Drumkrake\nxq=3\n%%\n"), std::string("#AM=Drumkrake\n"),
                                       oversized}) {
        SCOPED_TRACE(refused.substr(0, 20));
        EXPECT_FALSE(instance->loadState(refused));
        double after = 0.0;
        ASSERT_TRUE(instance->paramValue(param->id, after));
        EXPECT_EQ(after, before);
    }
    // A state cut in half loads what it holds, and the host hears where it ends.
    const std::string half = patch.substr(0, patch.find('\n', patch.size() / 2) + 1);
    EXPECT_TRUE(instance->loadState(half));
    if (GetParam().kind == Kind::Clap) {
        const std::vector<std::string> messages = instance->hostMessages();
        EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const std::string& message) {
            return message.starts_with("state: incomplete patch: ends in module ");
        }));
    }
}

TEST_P(InstrumentHost, TwoInstancesOnTwoThreadsRenderIndependently)
{
    std::unique_ptr<Instance> probe = make();
    ASSERT_TRUE(probe);
    const auto params = probe->params();
    probe.reset();
    const ParamInfo* param = continuous(params, 2);
    ASSERT_TRUE(param);
    const double values[2] = {param->minValue + 0.2 * (param->maxValue - param->minValue),
                              param->minValue + 0.9 * (param->maxValue - param->minValue)};
    const int keys[2] = {48, 67};
    Render expected[2];
    for (int i = 0; i < 2; ++i) {
        auto instance = make();
        ASSERT_TRUE(instance && instance->setParam(param->id, values[i]));
        ASSERT_TRUE(renderNote(*instance, 9600, {64}, expected[i], 0, keys[i]));
    }
    std::unique_ptr<Instance> instances[2] = {make(), make()};
    ASSERT_TRUE(instances[0] && instances[1]);
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(instances[i]->setParam(param->id, values[i]));
    Render got[2];
    bool ok[2] = {};
    std::thread threads[2];
    for (int i = 0; i < 2; ++i)
        threads[i] = std::thread([&, i] { ok[i] = renderNote(*instances[i], 9600, {64}, got[i], 0, keys[i]); });
    for (auto& thread : threads)
        thread.join();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(ok[i]);
        EXPECT_EQ(got[i].left, expected[i].left);
    }
    EXPECT_NE(got[0].left, got[1].left);
}

TEST_P(InstrumentHost, OfflineRenderingMatchesRealTime)
{
    Render realtime, offline;
    auto first = make();
    ASSERT_TRUE(first);
    ASSERT_TRUE(renderNote(*first, 9600, {512}, realtime));
    auto second = make(48000.0, 4096, true);
    ASSERT_TRUE(second);
    ASSERT_TRUE(renderNote(*second, 9600, {4096}, offline));
    EXPECT_EQ(realtime.left, offline.left);
}

TEST_P(InstrumentHost, BypassSilencesTheOutputAndZeroFrameBlocksApplyChanges)
{
    if (vst2())
        GTEST_SKIP() << "a VST2 host bypasses an instrument itself and sets parameters outside the block call";
    if (GetParam().kind == Kind::Clap)
        GTEST_SKIP() << "a CLAP host bypasses a plug-in itself (its 0-frame blocks: AM_InstrumentClapHostTest)";
    auto instance = make();
    ASSERT_TRUE(instance);
    const auto params = instance->params();
    const auto bypass = std::find_if(params.begin(), params.end(), [](const ParamInfo& p) { return p.bypass; });
    ASSERT_NE(bypass, params.end());
    EXPECT_EQ(bypass->name, "Bypass");
    const ParamInfo* param = continuous(params);
    ASSERT_TRUE(param);

    // A 0-frame call takes the parameter change and renders nothing.
    const double value = someValue(*param);
    instance->queueParam(param->id, value, 0);
    ASSERT_TRUE(instance->process(0, nullptr, nullptr));
    double back = 0.0;
    ASSERT_TRUE(instance->paramValue(param->id, back));
    EXPECT_NEAR(back, value, 1e-3 * (param->maxValue - param->minValue));

    instance->queueParam(bypass->id, 1.0, 0);
    ASSERT_TRUE(instance->process(0, nullptr, nullptr));
    Render out;
    ASSERT_TRUE(renderNote(*instance, 9600, {256}, out));
    EXPECT_EQ(peakOf(out.left, 0, out.left.size()), 0.0f);
    EXPECT_EQ(peakOf(out.right, 0, out.right.size()), 0.0f);
    // Bypass off again: the next note sounds.
    instance->queueParam(bypass->id, 0.0, 0);
    ASSERT_TRUE(renderNote(*instance, 9600, {256}, out));
    EXPECT_GT(peakOf(out.left, 0, out.left.size()), 1e-3f);
}

// A controller learned to "Output" (main:CcOp, 0 to 200): the host's MIDI
// moves the parameter, and the host hears of it as its format's parameter
// change (CLAP output value event of the block, VST3 beginEdit/performEdit/
// endEdit, VST2 audioMasterAutomate at the host's next main-thread call),
// once per block however often the controller moved in it.
TEST_P(InstrumentHost, ALearnedControllerMovesTheParameterAndTheHostHearsItOncePerBlock)
{
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    const std::filesystem::path support = std::filesystem::path(home) / ".tarvo/Drumkrake/Support";
    std::filesystem::create_directories(support);
    {
        std::ofstream file(support / "com.tarvo.Drumkrake.midiassign.txt");
        file << "// Global MidiCC Map\n\n\n1:74=main:CcOp, normal, 0, Continuous7bit, No //main:Output\n";
    }
    auto instance = make();
    ASSERT_TRUE(instance);
    const auto params = instance->params();
    const auto output = std::find_if(params.begin(), params.end(), [](const ParamInfo& p) { return p.name == "Output"; });
    ASSERT_NE(output, params.end());
    const double scale = vst2() ? 200.0 : 1.0; // a VST2 host hears 0..1

    // What the host heard of "Output" since the last look, as plain values.
    size_t seen = 0;
    auto heard = [&] {
        // The host's main-thread turn: a value read (VST3), a dispatcher call (VST2), idle (CLAP).
        double value = 0.0;
        instance->paramValue(output->id, value);
        instance->programNames();
        instance->idle();
        std::vector<double> values;
        const auto events = instance->editorEvents();
        for (; seen < events.size(); ++seen) {
            unsigned id = 0;
            double plain = 0.0;
            if (std::sscanf(events[seen].c_str(), "V %u %lf", &id, &plain) == 2 && id == output->id)
                values.push_back(plain * scale);
        }
        return values;
    };
    // 126 and 127 both reach the top; 10 is 1280 of 16128 steps.
    const double atTen = 200.0 * (10 << 7) / 16128.0;
    const double atTop = 200.0;
    float left[64], right[64];
    const uint8_t moves[][3] = {{0xB0, 74, 10}, {0xB0, 74, 64}, {0xB0, 74, 127}};
    for (uint32_t i = 0; i < 3; ++i)
        ASSERT_TRUE(instance->queueMidi(moves[i], 3, 10 * i));
    ASSERT_TRUE(instance->process(64, left, right));
    double value = 0.0;
    ASSERT_TRUE(instance->paramValue(output->id, value));
    EXPECT_NEAR(value * scale, atTop, 0.05);
    auto values = heard();
    ASSERT_EQ(values.size(), 1u) << "one change per block";
    EXPECT_NEAR(values[0], atTop, 0.05);

    ASSERT_TRUE(instance->process(64, left, right));
    EXPECT_TRUE(heard().empty()) << "a block without a move tells nothing";

    ASSERT_TRUE(instance->queueMidi(moves[0], 3, 0));
    ASSERT_TRUE(instance->process(64, left, right));
    values = heard();
    ASSERT_EQ(values.size(), 1u);
    EXPECT_NEAR(values[0], atTen, 0.05);
    // A controller on another channel is not the learned one.
    const uint8_t elsewhere[] = {0xB1, 74, 127};
    ASSERT_TRUE(instance->queueMidi(elsewhere, 3, 0));
    ASSERT_TRUE(instance->process(64, left, right));
    EXPECT_TRUE(heard().empty());
    ASSERT_TRUE(instance->paramValue(output->id, value));
    EXPECT_NEAR(value * scale, atTen, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Formats, InstrumentHost, ::testing::ValuesIn(kModules),
                         [](const ::testing::TestParamInfo<ModuleCase>& info) {
                             return std::string(AM_TestHost::kindName(info.param.kind));
                         });

} // namespace

#endif // AM_DRUMKRAKE_DIR
