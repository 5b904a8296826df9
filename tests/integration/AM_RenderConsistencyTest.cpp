// The same events give the same sound: the instrument's module rendered
// through the formats' test hosts at many host block sizes, after a state
// restore into a fresh instance, after deactivation, reactivation and reset,
// and with state and program loads in hosts that never give the plug-in a
// main-thread turn.

#include "integration/AM_TestHost.h"

// Built only where the build has the instrument's module.
#ifdef AM_DRUMKRAKE_DIR

#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using AM_TestHost::Format;
using AM_TestHost::Instance;
using AM_TestHost::Kind;
using AM_TestHost::ParamInfo;

namespace {

constexpr float kTolerance = 1e-5f;

// One timed host event, at a frame counted from the first rendered frame.
struct Event {
    // kSet: a value set outside processing, just before the block that holds the frame.
    enum Kind { kOn, kOff, kParam, kProgram, kSet } kind;
    std::uint64_t frame;
    int key = 0;          // note key, or program number
    double value = 0.0;   // velocity 0..1, or plain parameter value
    std::uint32_t id = 0; // parameter id
};
using Script = std::vector<Event>;

struct Render {
    std::vector<float> left;
    std::vector<float> right;
};

// The host block size of the n-th block.
using Blocks = std::function<std::uint32_t(std::size_t)>;

Blocks fixedBlocks(std::uint32_t frames)
{
    return [frames](std::size_t) { return frames; };
}

// Sizes from 1 to 700 frames in a fixed pseudo-random order.
Blocks varyingBlocks()
{
    return [](std::size_t n) {
        std::uint32_t x = static_cast<std::uint32_t>(n) * 2654435761u + 12345u;
        x ^= x >> 13;
        x *= 0x5bd1e995u;
        x ^= x >> 15;
        return 1u + x % 700u;
    };
}

// Renders `frames` frames, each event queued with the block that holds its frame.
bool play(Instance& instance, const Script& script, std::uint64_t frames, const Blocks& blocks, Render& out)
{
    out.left.assign(frames, 0.0f);
    out.right.assign(frames, 0.0f);
    std::uint64_t done = 0;
    std::size_t next = 0;
    for (std::size_t n = 0; done < frames; ++n) {
        const auto count = static_cast<std::uint32_t>(std::min<std::uint64_t>(blocks(n), frames - done));
        for (; next < script.size() && script[next].frame < done + count; ++next) {
            const Event& event = script[next];
            const auto offset = static_cast<std::uint32_t>(event.frame - done);
            switch (event.kind) {
            case Event::kOn:
                instance.queueNoteOn(event.key, event.value, offset);
                break;
            case Event::kOff:
                instance.queueNoteOff(event.key, offset);
                break;
            case Event::kParam:
                instance.queueParam(event.id, event.value, offset);
                break;
            case Event::kProgram:
                instance.queueProgramChange(event.key, offset);
                break;
            case Event::kSet:
                if (!instance.setParam(event.id, event.value))
                    return false;
                break;
            }
        }
        if (!instance.process(count, out.left.data() + done, out.right.data() + done))
            return false;
        done += count;
    }
    return true;
}

struct Difference {
    float largest = 0.0f;
    std::int64_t first = -1;  // first frame that differs by more than the tolerance
    std::size_t frames = 0;   // frames that do
};

Difference compare(const Render& a, const Render& b, std::size_t from = 0)
{
    Difference d;
    const std::size_t n = std::min(a.left.size(), b.left.size());
    for (std::size_t i = from; i < n; ++i) {
        const float worst = std::max(std::fabs(a.left[i] - b.left[i]), std::fabs(a.right[i] - b.right[i]));
        d.largest = std::max(d.largest, worst);
        if (worst > kTolerance) {
            ++d.frames;
            if (d.first < 0)
                d.first = static_cast<std::int64_t>(i);
        }
    }
    return d;
}

std::ostream& operator<<(std::ostream& os, const Difference& d)
{
    return os << "largest difference " << d.largest << ", " << d.frames << " frames differ, the first at " << d.first;
}

float peakOf(const std::vector<float>& samples, std::size_t from, std::size_t to)
{
    float peak = 0.0f;
    for (std::size_t i = from; i < std::min(to, samples.size()); ++i)
        peak = std::max(peak, std::fabs(samples[i]));
    return peak;
}

const ParamInfo* byName(const std::vector<ParamInfo>& params, const char* name)
{
    const auto found = std::find_if(params.begin(), params.end(), [&](const ParamInfo& p) { return p.name == name; });
    return found != params.end() ? &*found : nullptr;
}

std::string modulePath(Kind kind)
{
    const char* file = kind == Kind::Clap ? "/Drumkrake.clap" : kind == Kind::Vst3 ? "/Drumkrake.vst3" : "/Drumkrake.so";
    return std::string(AM_DRUMKRAKE_DIR) + file;
}

class RenderConsistency : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Program 0 of bank 0: a state of the instrument with a higher and
        // louder voice, in the "MIDI Programs" folder of the test's home.
        std::string error;
        formats_[int(Kind::Clap)] = Format::open(Kind::Clap, modulePath(Kind::Clap), error);
        ASSERT_TRUE(formats_[int(Kind::Clap)]) << error;
        auto writer = formats_[int(Kind::Clap)]->create(0);
        ASSERT_TRUE(writer);
        const auto params = writer->params();
        for (const auto& [name, fraction] : {std::pair{"Transpose", 0.75}, std::pair{"Output", 0.65}}) {
            const ParamInfo* param = byName(params, name);
            ASSERT_TRUE(param) << name;
            ASSERT_TRUE(writer->setParam(param->id, param->minValue + fraction * (param->maxValue - param->minValue)));
        }
        std::string state;
        ASSERT_TRUE(writer->saveState(state));
        const std::filesystem::path folder =
            std::filesystem::path(AM_Test::tempHome()) / ".tarvo/Drumkrake/UserPresets/Drumkrake/MIDI Programs";
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(AM_Test::writeFile((folder / "a program.z2o").string(), state));
    }

    std::unique_ptr<Instance> make(Kind kind, double rate = 48000.0, bool offline = true, bool activate = true)
    {
        std::string error;
        if (!formats_[int(kind)])
            formats_[int(kind)] = Format::open(kind, modulePath(kind), error);
        if (!formats_[int(kind)]) {
            ADD_FAILURE() << error;
            return nullptr;
        }
        auto instance = formats_[int(kind)]->create(0);
        if (!instance)
            return nullptr;
        instance->setOffline(offline);
        if (activate && !instance->activate(rate, 4096))
            return nullptr;
        return instance;
    }

    // Notes at assorted frames and velocities, a change of the output level
    // and, once the delay's tail has died away, a program change followed by
    // more notes. The parameter change falls on `paramFrame`.
    static Script eventList(const std::vector<ParamInfo>& params, std::uint64_t paramFrame = 30011)
    {
        // VST2 hosts see the short names.
        const ParamInfo* output = byName(params, "Output") ? byName(params, "Output") : byName(params, "CcOp");
        EXPECT_TRUE(output);
        Script script = {
            {Event::kOn, 1003, 60, 0.8},   {Event::kOn, 5555, 64, 0.35}, {Event::kOff, 6001, 60},
            {Event::kOn, 9001, 67, 1.0},   {Event::kOff, 12000, 64},     {Event::kOn, 17777, 60, 0.6},
            {Event::kOff, 18000, 67},      {Event::kOn, 23456, 72, 0.9}, {Event::kOff, 26000, 60},
            {Event::kOff, 26500, 72},      {Event::kOn, 34567, 48, 0.7}, {Event::kOff, 40000, 48},
            {Event::kProgram, 190003, 0},  {Event::kOn, 197011, 60, 0.9}, {Event::kOn, 201234, 55, 0.5},
            {Event::kOff, 210000, 60},     {Event::kOff, 211000, 55},
        };
        if (output)
            script.push_back({Event::kParam, paramFrame, 0, output->minValue + 0.4 * (output->maxValue - output->minValue),
                              output->id});
        std::stable_sort(script.begin(), script.end(), [](const Event& a, const Event& b) { return a.frame < b.frame; });
        return script;
    }

    std::shared_ptr<Format> formats_[3];
};

// ---------------------------------------------------------------------------
// Host block sizes

TEST_F(RenderConsistency, ClapBlockSizesGiveTheSameRender)
{
    constexpr std::uint64_t kFrames = 220000;
    auto reference = make(Kind::Clap);
    ASSERT_TRUE(reference);
    const Script script = eventList(reference->params());
    Render expected;
    ASSERT_TRUE(play(*reference, script, kFrames, fixedBlocks(512), expected));
    // The program change took: its notes sound louder than the same notes before it.
    EXPECT_GT(peakOf(expected.left, 197011, 210000), 1e-2f);

    struct Case {
        const char* name;
        Blocks blocks;
    };
    const Case cases[] = {{"1", fixedBlocks(1)},     {"7", fixedBlocks(7)},       {"16", fixedBlocks(16)},
                          {"64", fixedBlocks(64)},   {"4096", fixedBlocks(4096)}, {"1 to 700", varyingBlocks()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "blocks of " << c.name);
        auto instance = make(Kind::Clap);
        ASSERT_TRUE(instance);
        Render out;
        ASSERT_TRUE(play(*instance, script, kFrames, c.blocks, out));
        const Difference d = compare(expected, out);
        EXPECT_LE(d.largest, kTolerance) << d;
    }
}

TEST_F(RenderConsistency, Vst3AndVst2BlockSizesGiveTheSameRender)
{
    constexpr std::uint64_t kFrames = 220000;
    for (Kind kind : {Kind::Vst3, Kind::Vst2}) {
        SCOPED_TRACE(AM_TestHost::kindName(kind));
        auto reference = make(kind);
        ASSERT_TRUE(reference);
        // A VST2 host sets parameters between blocks: the change falls where
        // both block sizes start a block.
        const Script script = eventList(reference->params(), kind == Kind::Vst2 ? 512 * 7 * 8 : 30011);
        Render expected;
        ASSERT_TRUE(play(*reference, script, kFrames, fixedBlocks(512), expected));
        EXPECT_GT(peakOf(expected.left, 197011, 210000), 1e-2f);
        auto instance = make(kind);
        ASSERT_TRUE(instance);
        Render out;
        ASSERT_TRUE(play(*instance, script, kFrames, fixedBlocks(7), out));
        const Difference d = compare(expected, out);
        EXPECT_LE(d.largest, kTolerance) << d;
    }
}

// ---------------------------------------------------------------------------
// State restore, reactivation and reset

TEST_F(RenderConsistency, RestoredStateRendersLikeTheInstanceThatSavedIt)
{
    auto first = make(Kind::Clap);
    ASSERT_TRUE(first);
    const auto params = first->params();
    // A quarter second in which eight parameters change, then the state.
    Script changes;
    int changed = 0;
    for (const ParamInfo& param : params) {
        if (param.stepped || param.bypass || param.name == "Output" || changed == 8)
            continue;
        changes.push_back({Event::kParam, std::uint64_t(1000 * changed + 37), 0,
                           param.minValue + 0.3 * (param.maxValue - param.minValue), param.id});
        ++changed;
    }
    ASSERT_EQ(changed, 8);
    changes.push_back({Event::kOn, 2000, 60, 0.9});
    Render warmUp;
    ASSERT_TRUE(play(*first, changes, 12000, fixedBlocks(512), warmUp));
    first->deactivate();
    std::string state;
    ASSERT_TRUE(first->saveState(state));

    auto second = make(Kind::Clap, 48000.0, true, false);
    ASSERT_TRUE(second);
    ASSERT_TRUE(second->loadState(state));
    std::string again;
    ASSERT_TRUE(second->saveState(again));
    EXPECT_EQ(again, state);

    const Script notes = {{Event::kOn, 0, 60, 0.9}, {Event::kOn, 3001, 64, 0.5}, {Event::kOff, 9000, 60},
                          {Event::kOff, 12000, 64}};
    Render one, two;
    for (auto* instance : {first.get(), second.get()}) {
        ASSERT_TRUE(instance->activate(48000.0, 4096));
        ASSERT_TRUE(instance->reset());
        ASSERT_TRUE(play(*instance, notes, 24000, fixedBlocks(512), instance == first.get() ? one : two));
    }
    EXPECT_GT(peakOf(one.left, 0, 24000), 1e-2f);
    const Difference d = compare(one, two);
    EXPECT_LE(d.largest, kTolerance) << d;
}

// Each value, changed by an event while a note sounds and shortly before the
// host stops (its smoothing not finished), then saved: the instance that
// played it and one that loads its state render alike after a reset.
TEST_F(RenderConsistency, EachValueChangedJustBeforeSavingRestoresToTheSameSound)
{
    auto probe = make(Kind::Clap);
    ASSERT_TRUE(probe);
    const auto params = probe->params();
    const Script notes = {{Event::kOn, 0, 60, 0.9}, {Event::kOn, 2001, 64, 0.5}, {Event::kOff, 5000, 60},
                          {Event::kOff, 7000, 64}};
    for (const ParamInfo& param : params) {
        if (param.bypass)
            continue;
        SCOPED_TRACE(param.name + " (" + param.group + ")");
        // A value away from the default: the far end of the range for a switch or a choice.
        const double span = param.maxValue - param.minValue;
        const double value = param.stepped ? (param.defaultValue - param.minValue < 0.5 * span ? param.maxValue : param.minValue)
                                     : param.minValue + std::fmod(param.defaultValue - param.minValue + 0.37 * span, span);
        auto first = make(Kind::Clap);
        ASSERT_TRUE(first);
        const Script played = {{Event::kOn, 100, 60, 0.9}, {Event::kParam, 2900, 0, value, param.id}};
        Render warmUp;
        ASSERT_TRUE(play(*first, played, 3072, fixedBlocks(512), warmUp));
        first->deactivate();
        std::string state;
        ASSERT_TRUE(first->saveState(state));
        auto second = make(Kind::Clap, 48000.0, true, false);
        ASSERT_TRUE(second && second->loadState(state));
        Render one, two;
        for (auto* instance : {first.get(), second.get()}) {
            ASSERT_TRUE(instance->activate(48000.0, 4096));
            instance->reset();
            ASSERT_TRUE(play(*instance, notes, 12000, fixedBlocks(512), instance == first.get() ? one : two));
        }
        const Difference d = compare(one, two);
        EXPECT_LE(d.largest, kTolerance) << d;
    }
}

// Guards the reopened project that sounded other than the instance that
// saved it: automation that switched the delay off while playing left the
// instance apart from one that loads its state, from frame 17 on.
TEST_F(RenderConsistency, AutomatedValuesRestoreToTheSameSoundWhicheverWayTheyCame)
{
    // The delay's switch and values of the delay, the circuit, the voices
    // and the filter, by names that all three formats show; the last ones
    // still glide when the host stops.
    struct Change {
        const char* name;
        double fraction;
    };
    constexpr Change kChanges[] = {
        {"Delay On", 0.0},    {"Side Level", 0.9}, {"Wow", 0.1},    {"Glide", 0.4},
        {"Glide Range", 0.65}, {"Resonance", 0.3}, {"Cutoff", 0.6}, {"Output", 0.7},
    };
    struct Way {
        const char* name;
        Kind kind;
        Event::Kind event;
        bool programChange; // a program change (the delay on again) after the changes
    };
    const Way ways[] = {
        {"CLAP events in process", Kind::Clap, Event::kParam, false},
        {"CLAP flush", Kind::Clap, Event::kSet, false},
        {"CLAP events, then a program change", Kind::Clap, Event::kParam, true},
        {"VST3 automation points", Kind::Vst3, Event::kParam, false},
        {"VST3 edits", Kind::Vst3, Event::kSet, false},
        {"VST2 setParameter", Kind::Vst2, Event::kSet, false},
    };
    const Script notes = {{Event::kOn, 0, 60, 0.9}, {Event::kOn, 3001, 64, 0.5}, {Event::kOff, 9000, 60},
                          {Event::kOff, 12000, 64}};
    // The instrument's own parameters, numbered alike in every format (VST3
    // adds its program and MIDI controller inputs, which are no state).
    auto probe = make(Kind::Clap);
    ASSERT_TRUE(probe);
    const std::size_t instrumentParams = probe->params().size();
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        auto first = make(way.kind);
        ASSERT_TRUE(first);
        const auto params = first->params();
        // A quarter second at 48 kHz with notes, the values changing while they sound.
        Script played = {{Event::kOn, 500, 60, 0.9}, {Event::kOn, 4000, 67, 0.7}, {Event::kOff, 9000, 60}};
        std::uint64_t frame = 1500;
        for (const Change& change : kChanges) {
            const ParamInfo* param = byName(params, change.name);
            ASSERT_TRUE(param) << change.name;
            played.push_back({way.event, frame, 0,
                              param->minValue + change.fraction * (param->maxValue - param->minValue), param->id});
            frame += 1450;
        }
        if (way.programChange)
            played.push_back({Event::kProgram, 7000, 0});
        std::stable_sort(played.begin(), played.end(), [](const Event& a, const Event& b) { return a.frame < b.frame; });
        Render warmUp;
        ASSERT_TRUE(play(*first, played, 12000, fixedBlocks(512), warmUp));
        first->deactivate();
        std::string state;
        ASSERT_TRUE(first->saveState(state));

        auto second = make(way.kind, 48000.0, true, false);
        ASSERT_TRUE(second);
        ASSERT_TRUE(second->loadState(state));
        std::string again;
        ASSERT_TRUE(second->saveState(again));
        EXPECT_EQ(again, state);
        // And one given the same values before its first block.
        auto third = make(way.kind, 48000.0, true, false);
        ASSERT_TRUE(third);
        for (const ParamInfo& param : params) {
            double value = 0.0;
            if (param.id < instrumentParams && first->paramValue(param.id, value)) {
                ASSERT_TRUE(third->setParam(param.id, value)) << param.name;
            }
        }

        Render one, two, three;
        for (auto [instance, out] : {std::pair{first.get(), &one}, {second.get(), &two}, {third.get(), &three}}) {
            ASSERT_TRUE(instance->activate(48000.0, 4096));
            instance->reset();
            ASSERT_TRUE(play(*instance, notes, 24000, fixedBlocks(512), *out));
        }
        EXPECT_GT(peakOf(one.left, 0, 24000), 1e-2f);
        const Difference restored = compare(one, two);
        EXPECT_LE(restored.largest, kTolerance) << "the restored instance: " << restored;
        const Difference given = compare(one, three);
        EXPECT_LE(given.largest, kTolerance) << "the instance given the values: " << given;
    }
}

TEST_F(RenderConsistency, ReactivatedAndResetInstanceRendersLikeAFreshOne)
{
    const Script notes = {{Event::kOn, 0, 60, 0.9}, {Event::kOn, 3001, 64, 0.5}, {Event::kOn, 7777, 67, 0.7},
                          {Event::kOff, 9000, 60},  {Event::kOff, 12000, 64},    {Event::kOff, 15000, 67}};
    for (double rate : {44100.0, 96000.0}) {
        SCOPED_TRACE(testing::Message() << rate << " Hz");
        auto played = make(Kind::Clap, rate);
        ASSERT_TRUE(played);
        // Played for a while, the last notes still sounding when it stops.
        Render before;
        const Script earlier = {{Event::kOn, 100, 60, 1.0}, {Event::kOn, 20000, 72, 0.8}, {Event::kOn, 29000, 48, 0.8}};
        ASSERT_TRUE(play(*played, earlier, 30000, fixedBlocks(333), before));
        played->deactivate();
        ASSERT_TRUE(played->activate(rate, 4096));
        ASSERT_TRUE(played->reset());

        auto fresh = make(Kind::Clap, rate);
        ASSERT_TRUE(fresh);
        Render expected, out;
        ASSERT_TRUE(play(*fresh, notes, std::uint64_t(rate / 2), fixedBlocks(512), expected));
        ASSERT_TRUE(play(*played, notes, std::uint64_t(rate / 2), fixedBlocks(512), out));
        EXPECT_GT(peakOf(expected.left, 0, expected.left.size()), 1e-2f);
        const Difference d = compare(expected, out);
        EXPECT_LE(d.largest, kTolerance) << d;
    }
}

// ---------------------------------------------------------------------------
// Loads in hosts without a main-thread turn

TEST_F(RenderConsistency, LoadsTakeEffectWithoutAMainThreadTurn)
{
    // The state of the program, loaded into a fresh instance before it is
    // activated: the host renders offline at once and never calls back.
    const std::string file = AM_Test::tempHome() + "/.tarvo/Drumkrake/UserPresets/Drumkrake/MIDI Programs/a program.z2o";
    const std::string programState = AM_Test::readFile(file);
    ASSERT_FALSE(programState.empty());

    const Script notes = {{Event::kOn, 0, 60, 0.9}, {Event::kOff, 6000, 60}};
    auto loaded = make(Kind::Clap, 48000.0, true, false);
    ASSERT_TRUE(loaded && loaded->loadState(programState));
    ASSERT_TRUE(loaded->activate(48000.0, 4096));
    Render fromState;
    ASSERT_TRUE(play(*loaded, notes, 12000, fixedBlocks(4096), fromState));
    // The first block already sounds at full level: nothing faded in.
    auto plain = make(Kind::Clap);
    ASSERT_TRUE(plain && plain->loadState(programState));
    Render afterActivation;
    ASSERT_TRUE(play(*plain, notes, 12000, fixedBlocks(4096), afterActivation));
    EXPECT_GT(peakOf(fromState.left, 0, 2000), 1e-2f);
    const Difference loadedFirst = compare(fromState, afterActivation);
    EXPECT_LE(loadedFirst.largest, kTolerance) << loadedFirst;

    // A program change during the offline render, in silence: from the next
    // block on the instance plays as one that holds the program's state and
    // gets the same change.
    const Script script = {{Event::kOn, 500, 60, 0.9}, {Event::kOff, 3000, 60}, {Event::kProgram, 70000, 0},
                           {Event::kOn, 75000, 64, 0.8}, {Event::kOff, 80000, 64}};
    auto changed = make(Kind::Clap);
    auto holding = make(Kind::Clap, 48000.0, true, false);
    ASSERT_TRUE(changed && holding && holding->loadState(programState) && holding->activate(48000.0, 4096));
    Render a, b;
    ASSERT_TRUE(play(*changed, script, 96000, fixedBlocks(1024), a));
    ASSERT_TRUE(play(*holding, script, 96000, fixedBlocks(1024), b));
    EXPECT_GT(peakOf(a.left, 75000, 80000), 1e-2f);
    const Difference d = compare(a, b, 70000 / 1024 * 1024 + 1024);
    EXPECT_LE(d.largest, kTolerance) << d;
}

} // namespace

#endif // AM_DRUMKRAKE_DIR
