/*
 * Drives AM_PluginAdapterCore through the calls a plugin host makes: create, activate, add events,
 * render a block, save or load state, and run the main-thread work. The AdapterCore fixture swaps
 * in an engine subclass that reports through static atomics and hands the core a callback that
 * counts into `calls`. A test adds its events first and then renders, because a block plays what
 * was added ahead of it. Threaded cases join the audio thread before they read final results. The
 * plain TEST cases near the end create a core without the fixture and never activate it.
 */
#include "product/AM_PluginAdapterCore.h"

#include "AudioModulesFrame/AM_AudioManager.h"
#include "AudioModulesFrame/AM_EngineData.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "AudioModulesFrame/AM_PluginDescription.h"
#include "product/Drumkrake_AudioMan.h"

#include "AudioModulesFrame/AM_EngineTestKit.h"

#include <boost/filesystem/path.hpp>
#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Core = AM_PluginAdapterCore;

// The product with two observation points: the floating-point control word
// inside the block routine, and MIDI program changes (the product has no
// program list of its own yet).
class ObservedEngine : public Drumkrake_AudioMan {
public:
    using Drumkrake_AudioMan::Drumkrake_AudioMan;
    // Reads the control word before the base routine runs, so the stored value is what the adapter
    // set up around the call. Each block overwrites the one before, so a test sees the word of the
    // latest block.
    void processBlock() override
    {
        csrInside.store(_mm_getcsr());
        Drumkrake_AudioMan::processBlock();
    }
    // Stands in for a real program load: it notes the thread and the number, then reports success
    // without calling the base class. Bank and program are packed into one number, so bank 1 with
    // program 5 is stored as 133. The thread is kept as 1 for the main thread and 2 for any other,
    // so 2 alone does not tell the audio thread from the worker.
    bool selectProgram(std::int32_t bank, std::int32_t program, char*) override
    {
        programThread.store(std::this_thread::get_id() == mainThread ? 1 : 2);
        lastProgram.store(bank * 128 + program);
        return true;
    }
    // These are static because the core builds the engine through a plain function, which leaves a
    // test no ObservedEngine object to ask. All instances share them, so SetUp puts the two
    // program fields back before each fixture test, while the control word stays until the next
    // block overwrites it.
    static inline std::atomic<unsigned> csrInside{0};
    static inline std::atomic<int> lastProgram{-1};
    static inline std::atomic<int> programThread{0};
    // Not atomic: SetUp writes it before a test starts any thread, and starting a thread makes the
    // earlier write visible to it.
    static inline std::thread::id mainThread;
};

// Handed to setEngineFactory as a bare function pointer, so it can carry no state of its own into
// the engine it makes.
Drumkrake_AudioMan* makeObserved(std::uint32_t id)
{
    return new ObservedEngine(id);
}

// Receives the core's host callback; `context` must point to a live HostCalls. The counters are
// atomic because the callback can arrive on a thread other than the one polling them. Code 2 is
// the one counted as a loaded program. `last` packs both arguments, so code 2 with value 5 is
// stored as 2005.
struct HostCalls {
    static void record(std::int32_t code, std::int32_t value, void* context)
    {
        auto* calls = static_cast<HostCalls*>(context);
        if (code == 2)
            calls->programLoaded.fetch_add(1);
        calls->last.store(code * 1000 + value);
    }
    std::atomic<int> programLoaded{0};
    std::atomic<int> last{-1};
};

// Owns the callback target for the cores its tests make. Those cores are locals of the test body,
// so they are destroyed before `calls` is.
class AdapterCore : public ::testing::Test {
protected:
    // The factory must be in place before the first create, or the observation points are not in
    // the engine. The program fields return to "nothing seen" here since an earlier test may have
    // left its values in them.
    void SetUp() override
    {
        ObservedEngine::mainThread = std::this_thread::get_id();
        ObservedEngine::lastProgram = -1;
        ObservedEngine::programThread = 0;
        Core::setEngineFactory(&makeObserved);
    }
    // The factory setting belongs to the class, not to one core, so it is cleared here to keep the
    // observed engine out of tests that do not use this fixture.
    void TearDown() override { Core::setEngineFactory(nullptr); }

    // Returns an activated core that has been told to expect at most 4096 frames a block. A
    // refused create and a refused activation both come back as null, so callers check the pointer
    // once.
    std::unique_ptr<Core> make(Core::Format format = Core::Format::Clap, double rate = 48000.0)
    {
        auto core = Core::create(kDrumkrakePluginId, format, "TestHost", &HostCalls::record, &calls);
        if (core && !core->activate(rate, 4096))
            return nullptr;
        return core;
    }

    // Renders blocks of `frames` into the two channels from position `at`.
    void render(Core& core, std::vector<float>& left, std::vector<float>& right, std::size_t at,
                std::uint32_t frames, const AM_AdapterTransport* transport = nullptr)
    {
        // Nothing checks the bounds here: `at + frames` must not exceed the size of either vector.
        // The pointer array and the block live on this stack frame and serve just this one call.
        float* outputs[2] = {left.data() + at, right.data() + at};
        AM_AdapterBlock block;
        block.frames = frames;
        block.outputs = outputs;
        block.outputCount = 2;
        block.transport = transport;
        core.processBlock(block);
    }

    HostCalls calls;
};

// Sums squares, so positive and negative samples cannot cancel: {0.5, -0.5} gives 0.5. The result
// is exactly zero for pure silence. The range is half open and is cut at the end of the vector; an
// empty range gives 0.
double energy(const std::vector<float>& samples, std::size_t from, std::size_t to)
{
    double sum = 0.0;
    for (std::size_t i = from; i < to && i < samples.size(); ++i)
        sum += double(samples[i]) * samples[i];
    return sum;
}

TEST_F(AdapterCore, BlocksAllocateAndLockNothing)
{
    auto core = make();
    ASSERT_TRUE(core);
    std::vector<float> left(4096), right(4096);
    // One ordinary block runs before the watch begins, so anything the first block sets up is not
    // counted against the later ones.
    render(*core, left, right, 0, 512);
    AM_AdapterTransport transport;
    transport.hasTempo = transport.hasPosition = transport.playing = true;
    AM_EngineTest::AudioThreadWatch::reset();
    {
        // The watch covers this scope alone, and the counters are read after it has closed. The
        // sizes include the empty block, a single frame, 333, which is no multiple of 16, and the
        // full 4096 announced at activation.
        AM_EngineTest::AudioThreadWatch watch;
        for (std::uint32_t frames : {1u, 64u, 0u, 333u, 4096u}) {
            core->addNoteOn(0, 40, 0.7, 0);
            const std::uint8_t controller[3] = {0xB0, 7, 90};
            core->addMidi(controller, 3, 0);
            core->addParameterChange(0, 50.0, 0);
            // The release at half the block stays within it for the sizes above 0: one frame gives
            // offset 0 and 333 gives 166. For the empty block it is 0 as well.
            core->addNoteOff(-1, -1, frames / 2);
            transport.songPositionBeats += 0.5;
            render(*core, left, right, 0, frames, &transport);
        }
    }
    EXPECT_EQ(AM_EngineTest::AudioThreadWatch::allocations(), 0);
    EXPECT_EQ(AM_EngineTest::AudioThreadWatch::mutexLocks(), 0);
}

TEST_F(AdapterCore, RefusesUnknownIdsAndBadRates)
{
    EXPECT_EQ(Core::create(AM_fourCharCode("TaXx"), Core::Format::Clap, "Host", nullptr, nullptr), nullptr);
    auto core = Core::create(kDrumkrakePluginId, Core::Format::Vst3, "Host", nullptr, nullptr);
    ASSERT_TRUE(core);
    EXPECT_STREQ(core->engine().getPluginFormat(), "VST3");
    EXPECT_STREQ(core->engine().getHostName(), "Host");
    EXPECT_EQ(core->engine().getRenderMode(), 0);
    EXPECT_FALSE(core->activate(0.0, 512));
    // NaN needs its own case because every ordered comparison with it is false, so a test such as
    // `rate <= 0` would let it through.
    EXPECT_FALSE(core->activate(std::nan(""), 512));
    EXPECT_FALSE(core->isActive());
    auto vst2 = Core::create(kDrumkrakePluginId, Core::Format::Vst2, "", nullptr, nullptr);
    ASSERT_TRUE(vst2);
    EXPECT_STREQ(vst2->engine().getHostName(), "unknown");
}

TEST_F(AdapterCore, NoteSoundsAfterTheReportedLatencyWithDenormalsFlushed)
{
    auto core = make();
    ASSERT_TRUE(core);
    EXPECT_EQ(core->latency(), 16u);
    const EngineData& engine = *core->engine().getEngineData();
    EXPECT_EQ(engine.sampleRateInt, 48000);
    EXPECT_DOUBLE_EQ(engine.secondsPerSample, 1.0 / 48000.0);

    // Taken on the rendering thread ahead of the blocks. The adapter changes the control word for
    // the engine, and the host's own setting must be back when the call returns, since the host
    // goes on computing on this thread.
    const unsigned before = _mm_getcsr();
    std::vector<float> left(9600, 0.0f), right(9600, 0.0f);
    ASSERT_TRUE(core->addNoteOn(0, 36, 1.0, 0));
    for (std::size_t at = 0; at < left.size(); at += 480)
        render(*core, left, right, at, 480);
    EXPECT_EQ(_mm_getcsr(), before);
    // Both bits must be set inside the block: 0x8000 flushes denormal results to zero and 0x0040
    // treats denormal inputs as zero. Masking leaves the rounding and exception bits out of the
    // comparison.
    EXPECT_EQ(ObservedEngine::csrInside.load() & 0x8040u, 0x8040u);
    // Counting starts at sample 16, the latency reported above, so the sound has to be found after
    // the delay. The 9600 samples are twenty blocks of 480, or 0.2 seconds at 48000.
    EXPECT_GT(energy(left, 16, left.size()) + energy(right, 16, right.size()), 1e-3);
    for (std::size_t i = 0; i < left.size(); ++i) {
        ASSERT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i])) << i;
        // FP_NORMAL excludes denormals, infinities and NaN, and zero is allowed separately, so a
        // denormal leaking into the output stops the test at its sample index.
        ASSERT_TRUE(left[i] == 0.0f || std::fpclassify(left[i]) == FP_NORMAL) << i;
    }
}

TEST_F(AdapterCore, ZeroFrameBlockAppliesParametersAndKeepsNotes)
{
    auto core = make();
    ASSERT_TRUE(core);
    ASSERT_GT(core->parameterCount(), 0u);
    // A parameter with some range, moved to its maximum.
    std::uint32_t index = 0;
    // Finds the first parameter whose maximum lies above its default, so that moving it to the
    // maximum is a real change. The bound is tested first, which keeps parameterRecord within the
    // list; if none qualifies, index ends equal to the count and the assertion below stops the
    // test.
    while (index < core->parameterCount() && !(core->parameterRecord(index)->maximum >
                                               core->parameterRecord(index)->defaultValue))
        ++index;
    ASSERT_LT(index, core->parameterCount());
    const float maximum = core->parameterRecord(index)->maximum;

    // The value 7 is a marker no render is expected to produce, so finding it afterwards shows
    // that the buffer was not written.
    std::vector<float> left(64, 7.0f), right(64, 7.0f);
    ASSERT_TRUE(core->addParameterChange(index, maximum, 0));
    ASSERT_TRUE(core->addNoteOn(0, 40, 0.8, 0));
    render(*core, left, right, 0, 0);
    EXPECT_EQ(left[0], 7.0f) << "a 0-frame block renders nothing";
    double value = 0.0;
    ASSERT_TRUE(core->parameterValue(index, value));
    EXPECT_FLOAT_EQ(float(value), maximum);
    EXPECT_TRUE(core->isNoteHeld(0, 40));
    // The note reaches the next real block.
    std::vector<float> l2(4800, 0.0f), r2(4800, 0.0f);
    // No new note is added here. Any sound must come from the note-on handed in ahead of the empty
    // block, which therefore must not swallow it.
    render(*core, l2, r2, 0, 4800);
    EXPECT_GT(energy(l2, 0, l2.size()) + energy(r2, 0, r2.size()), 0.0);
}

TEST_F(AdapterCore, WildcardNoteOffsReleaseTheMatchingHeldNotes)
{
    struct Case {
        int channel;
        int key;
        bool expectHeld[3];  // (0, 40), (0, 41), (3, 40) afterwards
    };
    // A -1 matches every channel or every key. With {-1, 40} the notes (0, 40) and (3, 40) are
    // released while (0, 41) stays held; with {0, -1} both notes of channel 0 go and (3, 40)
    // stays.
    const Case cases[] = {
        {0, 40, {false, true, true}},
        {-1, 40, {false, true, false}},
        {0, -1, {false, false, true}},
        {-1, -1, {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channel << "/" << c.key);
        auto core = make();
        ASSERT_TRUE(core);
        core->addNoteOn(0, 40, 0.5, 0);
        core->addNoteOn(0, 41, 0.5, 0);
        core->addNoteOn(3, 40, 0.5, 0);
        // The note-off lies at frame 10 and no block is rendered before the checks, so the record
        // of held notes must change when the event is added, not when its frame is played.
        core->addNoteOff(c.channel, c.key, 10);
        EXPECT_EQ(core->isNoteHeld(0, 40), c.expectHeld[0]);
        EXPECT_EQ(core->isNoteHeld(0, 41), c.expectHeld[1]);
        EXPECT_EQ(core->isNoteHeld(3, 40), c.expectHeld[2]);
    }
    auto core = make();
    // The wildcard is valid for releases but not for strikes, so channel -1 is refused here. Keys
    // end at 127 and channels at 15, which makes 128 and 16 the first values outside.
    EXPECT_FALSE(core->addNoteOn(-1, 40, 0.5, 0));
    EXPECT_FALSE(core->addNoteOn(0, 128, 0.5, 0));
    EXPECT_FALSE(core->addNoteOff(16, 1, 0));
    // Status 0x92 is a note-on for channel 2, counted from 0, with key 50 and velocity 100. The
    // same message cut to two bytes lacks its velocity and must be refused.
    const std::uint8_t noteOn[3] = {0x92, 50, 100};
    EXPECT_TRUE(core->addMidi(noteOn, 3, 0));
    EXPECT_TRUE(core->isNoteHeld(2, 50));
    EXPECT_FALSE(core->addMidi(noteOn, 2, 0));
}

TEST_F(AdapterCore, TextAndNormalizedValuesRoundTripForEveryParameter)
{
    auto core = make();
    ASSERT_TRUE(core);
    int checked = 0;
    for (std::uint32_t i = 0; i < core->parameterCount(); ++i) {
        const ParamDef* record = core->parameterRecord(i);
        ASSERT_NE(record, nullptr);
        for (double value : {double(record->minimum), double(record->defaultValue), double(record->maximum)}) {
            std::string text;
            ASSERT_TRUE(core->parameterToText(i, value, text)) << i;
            double back = 0.0;
            ASSERT_TRUE(core->textToParameter(i, text, back)) << i << " '" << text << "'";
            // Text is rounded for display, so its way back gets a wide margin: for 100 in a range
            // of 0 to 100 it is 1 + 0.5 = 1.5. The normalized round trip has no text in between
            // and is held to about 0.0001 for the same value.
            const double tolerance = std::max(1e-6, 0.01 * std::fabs(value)) +
                                     0.005 * (record->maximum - record->minimum);
            EXPECT_NEAR(back, value, tolerance) << i << " '" << text << "'";
            EXPECT_NEAR(core->fromNormalized(i, core->toNormalized(i, value)), value,
                        1e-6 * (1.0 + std::fabs(value))) << i;
            ++checked;
        }
    }
    // Without this count an empty parameter list would pass, as the loop would have nothing to
    // compare.
    EXPECT_GT(checked, 0);
    std::string text;
    EXPECT_FALSE(core->parameterToText(core->parameterCount(), 0.0, text));
    double value = 0.0;
    EXPECT_FALSE(core->textToParameter(0, "not a number", value));
}

TEST_F(AdapterCore, StateRestoresParametersInAFreshInstance)
{
    auto first = make();
    ASSERT_TRUE(first);
    std::uint32_t index = 0;
    // One parameter is moved off its default on purpose. If all stood at their defaults, a fresh
    // second instance would match the first even if loadState did nothing.
    while (index < first->parameterCount() && !(first->parameterRecord(index)->maximum >
                                                first->parameterRecord(index)->defaultValue))
        ++index;
    ASSERT_LT(index, first->parameterCount());
    const float maximum = first->parameterRecord(index)->maximum;
    ASSERT_TRUE(first->setParameterValue(index, maximum));
    std::string state;
    ASSERT_TRUE(first->saveState(state));

    auto second = make();
    ASSERT_TRUE(second);
    ASSERT_TRUE(second->loadState(state.data(), state.size()));
    for (std::uint32_t i = 0; i < first->parameterCount(); ++i) {
        double a = 0.0, b = 0.0;
        ASSERT_TRUE(first->parameterValue(i, a));
        ASSERT_TRUE(second->parameterValue(i, b));
        EXPECT_FLOAT_EQ(float(a), float(b)) << i;
    }
    EXPECT_FALSE(second->loadState(nullptr, 0));
    // A damaged or foreign state is refused and leaves the values alone (the
    // patch reader would reset every parameter the text does not mention).
    for (const std::string& bad : {std::string("garbage\n"), std::string("\n\nCcOp=5\n"), std::string(4, '\0')}) {
        // The maximum was chosen to lie above the default, so the check below would expose a
        // refused load that had reset the parameter.
        EXPECT_FALSE(second->loadState(bad.data(), bad.size()));
        double value = 0.0;
        ASSERT_TRUE(second->parameterValue(index, value));
        EXPECT_FLOAT_EQ(float(value), maximum);
    }
}

TEST_F(AdapterCore, StateOfAPresetWithMetaTextsRestores)
{
    // A loaded factory preset carries an author and a description, so the
    // saved state begins with its meta block ahead of the "#AM=" header. The
    // state brings back the preset's name and folder too, in every format
    // (regression: the writer left the text parameters out, so a restored
    // session showed "initialize").
    const std::string preset =
        std::string(AM_TEST_DATA_DIR) + "/../../presets/factory/Kick 909 Punch.z2o";
    const std::string folder = boost::filesystem::path(preset).parent_path().string();
    auto presetName = [](Core& core) {
        char name[256] = {};
        core.engine().getPresetName(name, sizeof name);
        return std::string(name);
    };
    auto presetFolder = [](Core& core) {
        char text[512] = {};
        core.engine().getPresetFolder(text, sizeof text);
        return std::string(text);
    };
    // Declared outside the loop because the last instance is used once more after it, for the
    // state that must be refused.
    std::unique_ptr<Core> second;
    for (const Core::Format format : {Core::Format::Clap, Core::Format::Vst3, Core::Format::Vst2}) {
        SCOPED_TRACE(static_cast<int>(format));
        auto first = make(format);
        ASSERT_TRUE(first);
        ASSERT_TRUE(first->loadPresetFile(preset.c_str()));
        ASSERT_EQ(presetName(*first), "Kick 909 Punch");
        ASSERT_EQ(presetFolder(*first), folder);
        std::string state;
        ASSERT_TRUE(first->saveState(state));
        // With start position 0, rfind can match at the very beginning or not at all, so this is a
        // starts-with test. It makes sure the state really has the meta block this case is about.
        ASSERT_EQ(state.rfind("/*", 0), 0u) << state.substr(0, 80);

        second = make(format);
        ASSERT_TRUE(second);
        // Shows that a new instance does not already carry the preset's name, so the name found
        // after loadState must have come from the state.
        ASSERT_EQ(presetName(*second), "initialize");
        ASSERT_TRUE(second->loadState(state.data(), state.size()));
        for (std::uint32_t i = 0; i < first->parameterCount(); ++i) {
            double a = 0.0, b = 0.0;
            ASSERT_TRUE(first->parameterValue(i, a));
            ASSERT_TRUE(second->parameterValue(i, b));
            EXPECT_FLOAT_EQ(float(a), float(b)) << i;
        }
        EXPECT_EQ(presetName(*second), "Kick 909 Punch");
        EXPECT_EQ(presetFolder(*second), folder);
    }
    // A meta block with no end is not a patch.
    const std::string open = "/*@Meta\nAuthor:\n'x'\n#AM=Drumkrake\n";
    EXPECT_FALSE(second->loadState(open.data(), open.size()));
}

TEST_F(AdapterCore, ProgramChangeRunsOnTheWorkerWithoutAnEditor)
{
    auto core = make();
    ASSERT_TRUE(core);
    ASSERT_TRUE(core->startWorker(5));
    // A core has one worker at a time; a second start is refused while the first one runs.
    EXPECT_FALSE(core->startWorker(5));
    // Controller 0 selects bank 1 at frame 0 and the program change follows at frame 1. The bank
    // has to come first, as it applies to the program change after it: 1 * 128 + 5 = 133.
    const std::uint8_t bank[3] = {0xB0, 0, 1};
    const std::uint8_t program[2] = {0xC0, 5};
    core->addMidi(bank, 3, 0);
    core->addMidi(program, 2, 1);
    std::vector<float> left(256), right(256);
    // The audio thread only records the change; the worker carries it out.
    std::thread audio([&] { render(*core, left, right, 0, 256); });
    audio.join();
    // Waits for the callback for up to 2000 steps of 5 ms, about ten seconds, and leaves as soon
    // as it arrives. The loop has no failure of its own; after a timeout the expectations below
    // report it.
    for (int i = 0; i < 2000 && calls.programLoaded.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(ObservedEngine::lastProgram.load(), 128 + 5);
    EXPECT_EQ(ObservedEngine::programThread.load(), 2) << "carried out by the worker";
    EXPECT_EQ(calls.programLoaded.load(), 1);
    core->stopWorker();
    EXPECT_FALSE(core->isWorkerRunning());
}

TEST_F(AdapterCore, OfflineProgramChangeIsLoadedByItsBlockWithoutWorkerOrMainThread)
{
    // An offline render does not wait for a turn of another thread: the
    // block that reaches the change's frame loads the program.
    auto core = make();
    ASSERT_TRUE(core);
    // Mode 1 makes the core treat the render as offline, and it must be set before the block that
    // holds the program change.
    core->setRenderMode(1);
    const std::uint8_t bank[3] = {0xB0, 0, 1};
    const std::uint8_t program[2] = {0xC0, 6};
    core->addMidi(bank, 3, 0);
    core->addMidi(program, 2, 1);
    std::vector<float> left(256), right(256);
    // There is no polling after the join, unlike the case with a worker: the program must already
    // be loaded when processBlock returns. The separate thread lets the engine's record tell it
    // from the main thread.
    std::thread audio([&] { render(*core, left, right, 0, 256); });
    audio.join();
    EXPECT_EQ(ObservedEngine::lastProgram.load(), 128 + 6);
    EXPECT_EQ(ObservedEngine::programThread.load(), 2) << "carried out on the rendering thread";
    // The host hears of it on its main thread.
    EXPECT_EQ(calls.programLoaded.load(), 0);
    // Stands for the host's main-thread turn. The load itself is finished by now; this call
    // delivers the notice that was held back.
    core->runDeferredWork();
    EXPECT_EQ(calls.programLoaded.load(), 1);
}

TEST_F(AdapterCore, TransportAndBypassReachTheEngine)
{
    auto core = make(Core::Format::Vst3);
    ASSERT_TRUE(core);
    AM_AdapterTransport transport;
    transport.hasTempo = true;
    transport.tempoBpm = 96.0;
    transport.hasTimeSignature = true;
    transport.numerator = 3;
    transport.denominator = 4;
    transport.hasPosition = true;
    transport.songPositionBeats = 8.0;
    // The values fit together: in 3/4 a bar is 3 beats long, so a bar starting at beat 6 contains
    // position 8, two beats in.
    transport.barStartBeats = 6.0;
    transport.playing = true;
    std::vector<float> left(64), right(64);
    render(*core, left, right, 0, 64, &transport);
    const EngineData& engine = *core->engine().getEngineData();
    EXPECT_DOUBLE_EQ(engine.tempo, 96.0);
    EXPECT_FLOAT_EQ(engine.barLength, 3.0f);
    EXPECT_EQ(engine.hostPlaying, 1);

    core->addNoteOn(0, 36, 1.0, 0);
    core->setBypassed(true);
    // The buffers start at 1.0, so zero energy proves that the bypassed block wrote silence
    // instead of leaving them alone. A note is added as well, so silence is not simply the lack of
    // anything to play.
    std::vector<float> l2(4800, 1.0f), r2(4800, 1.0f);
    render(*core, l2, r2, 0, 4800, &transport);
    EXPECT_EQ(energy(l2, 0, l2.size()) + energy(r2, 0, r2.size()), 0.0);
    EXPECT_TRUE(core->isBypassed());
}

// A note struck while the transport stands goes on sounding when it starts,
// in every format (Ardour's export starts the transport just before its
// first frame, after a pre-roll whose notes sound into it): the start
// block sounds as it does for an instance whose transport never starts.
TEST_F(AdapterCore, ANoteSoundingWhenTheTransportStartsGoesOnSounding)
{
    for (const Core::Format format : {Core::Format::Clap, Core::Format::Vst3, Core::Format::Vst2}) {
        SCOPED_TRACE(int(format));
        // Indexed by the bool: [0] is the run whose transport stands throughout, [1] the run where
        // it starts with the third block. Each run has a core of its own, so the same note reaches
        // the same age in both.
        double heard[2] = {};
        for (const bool starts : {false, true}) {
            auto core = make(format);
            ASSERT_TRUE(core);
            AM_AdapterTransport transport;
            transport.hasTempo = transport.hasPosition = true;
            std::vector<float> left(4096), right(4096);
            core->addNoteOn(0, 36, 1.0, 0);
            render(*core, left, right, 0, 1024, &transport);
            render(*core, left, right, 1024, 1024, &transport);
            transport.playing = starts;
            render(*core, left, right, 2048, 1024, &transport);
            // Measures the third block alone, frames 2048 to 3071, the one in which the two runs
            // differ.
            heard[starts] = energy(left, 2048, 3072) + energy(right, 2048, 3072);
        }
        // The reference must be audible first; if it were silent, half of it would be 0 and the
        // comparison below would say little.
        ASSERT_GT(heard[0], 1e-3);
        EXPECT_GT(heard[1], 0.5 * heard[0]) << "the start cut the note";
    }
}

} // namespace

namespace {

// The threads a VST host gives an instance at once: its audio thread
// rendering (with MIDI controllers and program changes that leave work for
// the main thread), the core's worker carrying that work out, and the main
// thread's timer tick and state saves. Run under ThreadSanitizer.
TEST_F(AdapterCore, AudioThreadWorkerAndMainThreadShareAnInstance)
{
    auto core = make(Core::Format::Vst3);
    ASSERT_TRUE(core);
    ASSERT_TRUE(core->startWorker(1));
    std::atomic<bool> done{false};
    std::thread audio([&] {
        std::vector<float> left(256), right(256);
        for (int block = 0; block < 400; ++block) {
            core->addNoteOn(0, 36 + block % 12, 0.8, 0);
            const std::uint8_t controller[3] = {0xB0, 1, std::uint8_t(block % 128)};
            core->addMidi(controller, 3, 10);
            if (block % 50 == 0) {
                // Sent every fiftieth block, giving programs 0 to 7 over 400 blocks. No bank is
                // selected, so the final number expected below is plain 7.
                const std::uint8_t program[2] = {0xC0, std::uint8_t(block / 50)};
                core->addMidi(program, 2, 20);
            }
            core->addNoteOff(0, -1, 200);
            render(*core, left, right, 0, 256);
        }
        done = true;
    });
    std::string state;
    int saves = 0;
    while (!done) {
        core->onTimer();
        if (core->saveState(state))
            ++saves;
    }
    audio.join();
    // The order matters: the audio thread is joined first so no new work arrives, then the worker
    // is stopped, and then the main thread carries out whatever is still waiting. Without the last
    // step the final program change could remain pending.
    core->stopWorker();
    core->runDeferredWork();
    EXPECT_GT(saves, 0);
    EXPECT_EQ(ObservedEngine::lastProgram.load(), 7);
    EXPECT_EQ(core->droppedEvents(), 0);
}

// Collects drained changes in the order they are handed over. The vector has no lock, so draining
// must stay on the thread that reads it.
struct EditorSink {
    static void take(std::int32_t index, float value, void* context)
    {
        static_cast<EditorSink*>(context)->changes.emplace_back(index, value);
    }
    std::vector<std::pair<std::int32_t, float>> changes;
};

// CLAP and VST3 hosts automate on the audio thread; the editor hears of it
// on the main thread through the queue.
TEST_F(AdapterCore, HostAutomationIsQueuedForAnOpenEditorOnly)
{
    auto core = make();
    ASSERT_TRUE(core);
    const ParamDef* first = core->parameterRecord(0);
    ASSERT_NE(first, nullptr);
    EditorSink sink;
    core->addParameterChange(0, first->minimum, 0);
    EXPECT_TRUE(core->drainEditorChanges(&EditorSink::take, &sink));
    EXPECT_TRUE(sink.changes.empty()) << "no editor";

    core->setEditorAttached(true);
    core->addParameterChange(0, first->maximum + 1000.0, 0);
    core->addParameterChange(1, core->parameterRecord(1)->minimum, 5);
    EXPECT_TRUE(core->drainEditorChanges(&EditorSink::take, &sink));
    // The host counts exposed parameters, while the editor is told the engine's catalogue index.
    // The two numberings are translated here before comparing.
    const std::int32_t catalogue0 = core->engine().getCatalogueIndex(0);
    const std::int32_t catalogue1 = core->engine().getCatalogueIndex(1);
    ASSERT_EQ(sink.changes.size(), 2u);
    EXPECT_EQ(sink.changes[0], std::make_pair(catalogue0, first->maximum)) << "clamped as the engine takes it";
    EXPECT_EQ(sink.changes[1].first, catalogue1);

    // A full queue drops, and the drain says so once.
    sink.changes.clear();
    // The queue starts empty, so five changes more than it holds leave exactly kEditorQueueSize
    // entries. The first drain returns false for the loss and clears the mark, which is why the
    // second returns true.
    for (int i = 0; i < Core::kEditorQueueSize + 5; ++i)
        core->addParameterChange(0, first->minimum, 0);
    EXPECT_FALSE(core->drainEditorChanges(&EditorSink::take, &sink));
    EXPECT_EQ(sink.changes.size(), static_cast<std::size_t>(Core::kEditorQueueSize));
    EXPECT_TRUE(core->drainEditorChanges(&EditorSink::take, &sink));

    // One change is queued while the editor is attached and another is sent after it has left.
    // Neither may reach the editor that attaches next.
    core->addParameterChange(0, first->minimum, 0);
    core->setEditorAttached(false);
    core->addParameterChange(0, first->minimum, 0);
    core->setEditorAttached(true);
    sink.changes.clear();
    EXPECT_TRUE(core->drainEditorChanges(&EditorSink::take, &sink));
    EXPECT_TRUE(sink.changes.empty()) << "a new editor starts with an empty queue";
}

TEST_F(AdapterCore, EditorDrainsWhileTheAudioThreadAutomates)
{
    auto core = make(Core::Format::Vst3);
    ASSERT_TRUE(core);
    const ParamDef* first = core->parameterRecord(0);
    ASSERT_NE(first, nullptr);
    core->setEditorAttached(true);
    constexpr int kBlocks = 300;
    std::atomic<bool> done{false};
    std::thread audio([&] {
        std::vector<float> left(128), right(128);
        for (int block = 0; block < kBlocks; ++block) {
            const double fraction = double(block) / kBlocks;
            // The value climbs from the minimum in steps of 1/300 of the range and never falls, so
            // a change delivered out of order shows up as a decrease.
            core->addParameterChange(0, first->minimum + fraction * (first->maximum - first->minimum), 0);
            render(*core, left, right, 0, 128);
        }
        done = true;
    });
    EditorSink sink;
    bool complete = true;
    while (!done)
        complete = core->drainEditorChanges(&EditorSink::take, &sink) && complete;
    audio.join();
    // Picks up changes queued after the loop's last drain and before the audio thread ended. The
    // exact count below depends on this.
    complete = core->drainEditorChanges(&EditorSink::take, &sink) && complete;
    EXPECT_TRUE(complete);
    ASSERT_EQ(sink.changes.size(), static_cast<std::size_t>(kBlocks));
    for (std::size_t i = 1; i < sink.changes.size(); ++i)
        EXPECT_LE(sink.changes[i - 1].second, sink.changes[i].second) << "in the host's order";
}

} // namespace

namespace {

// Counts matches that do not overlap, so "aa" occurs twice in "aaaa". `part` must not be empty:
// the search would never move forward and the loop would not end.
int occurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

} // namespace

// A block while inactive and a block over the announced maximum are noted on
// the audio thread and written to the log once each, by the main thread.
TEST_F(AdapterCore, HostFaultsAreNotedByTheBlockAndLoggedOnceEach)
{
    auto core = Core::create(kDrumkrakePluginId, Core::Format::Clap, "TestHost", nullptr, nullptr);
    ASSERT_TRUE(core);
    std::vector<float> left(256, 0.0f), right(256, 0.0f);
    render(*core, left, right, 0, 32);
    // Compares the whole mask, so the early block must raise this fault and no other, although no
    // maximum has been announced yet.
    EXPECT_EQ(core->hostFaultsSeen(), std::uint32_t{Core::kFaultProcessInactive});

    ASSERT_TRUE(core->activate(48000.0, 64));
    render(*core, left, right, 0, 64);
    // Tests one bit, so the inactive fault raised earlier does not disturb it. A block of exactly
    // 64 is within the announced limit; 65 is the first beyond it.
    EXPECT_EQ(core->hostFaultsSeen() & Core::kFaultBlockOverMaximum, 0u);
    render(*core, left, right, 0, 65);
    EXPECT_NE(core->hostFaultsSeen() & Core::kFaultBlockOverMaximum, 0u);

    // Capturing begins after the faulty blocks and before the first timer tick. A line written by
    // those blocks themselves would be missed here, so the counts of 1 also show that the main
    // thread did the writing.
    testing::internal::CaptureStderr();
    core->onTimer();
    // Repeats the oversize fault after it has been logged; neither the next tick nor the deferred
    // work may write it again.
    render(*core, left, right, 0, 200);
    core->onTimer();
    core->runDeferredWork();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(occurrences(log, "a block while the instance was inactive"), 1) << log;
    EXPECT_EQ(occurrences(log, "a block larger than the 64 frames it announced"), 1) << log;
    EXPECT_EQ(occurrences(log, "activated the instance while it was active"), 0) << log;
}

namespace {

// A job context whose finishing step counts its calls.
class CountingContext : public AM_FileArchive::ThreadContext {
public:
    // A plain int is enough, since the test reads it on the same thread that calls onTimer.
    void finalize() override { ++finalized; }
    int finalized = 0;
};

} // namespace

// A sound-set job handed over by a closing editor: the core's timer ends it
// (finalize once), and a job still running when the core goes is stopped
// and joined, so no worker outlives the instance.
TEST(PluginAdapterCore, AdoptedArchiveJobsEndOnTheTimerOrAreJoinedAtTheEnd)
{
    auto core = Core::create(kDrumkrakePluginId, Core::Format::Clap, "TestHost", nullptr, nullptr);
    ASSERT_NE(core, nullptr);
    auto finishing = std::make_shared<CountingContext>();
    std::atomic<bool> release{false};
    // The thread takes a raw pointer, and the test's shared_ptr keeps the context alive. A shared
    // copy inside the thread could become the last owner, and the context would then destroy its
    // own still joinable std::thread, which terminates the program.
    finishing->thread = std::thread([&release, context = finishing.get()] {
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        context->setState(3);
    });
    core->adoptArchiveJob(std::make_unique<AM_FileArchive::MainThreadSide>(finishing));
    // The job is still waiting for `release`, which is set after this call. A tick that joined
    // unfinished jobs would hang here; it has to leave the job in the list.
    core->onTimer();
    EXPECT_EQ(core->adoptedArchiveJobCount(), 1u);
    release = true;
    // Waits until the job has set state 3, so the next tick is certain to find it finished.
    while (finishing->state.load() != 3)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    core->onTimer();
    EXPECT_EQ(core->adoptedArchiveJobCount(), 0u);
    EXPECT_EQ(finishing->finalized, 1);
    EXPECT_FALSE(finishing->thread.joinable());

    auto running = std::make_shared<CountingContext>();
    std::atomic<bool> stopSeen{false};
    running->thread = std::thread([&stopSeen, context = running.get()] {
        while (!context->isStopRequested())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        stopSeen = true;
    });
    core->adoptArchiveJob(std::make_unique<AM_FileArchive::MainThreadSide>(running));
    // This job ends on a stop request alone, so the core must ask for the stop before it joins;
    // joining first would wait forever.
    core.reset();
    EXPECT_TRUE(stopSeen.load()) << "the core's end stopped and joined the worker";
    EXPECT_FALSE(running->thread.joinable());
}

// A host's "reset to default" must give the sound a new instance starts with:
// every parameter a host sees declares the value the default patch gives it.
TEST(PluginAdapterCore, EveryExposedParameterDeclaresTheValueItHasAfterInit)
{
    auto core = Core::create(kDrumkrakePluginId, Core::Format::Clap, "TestHost", nullptr, nullptr);
    ASSERT_NE(core, nullptr);
    ASSERT_GT(core->parameterCount(), 100u);
    // Gathers every mismatch instead of stopping at the first, so one run names all parameters
    // whose declared default is off.
    std::vector<std::string> differing;
    for (std::uint32_t index = 0; index < core->parameterCount(); ++index) {
        const ParamDef* record = core->parameterRecord(index);
        double value = 0.0;
        ASSERT_TRUE(record != nullptr && core->parameterValue(index, value));
        // The margin grows with the range but never drops below that of a range of 1: a span of
        // 100 allows 0.01, a span of 0.5 still allows 0.0001.
        if (std::fabs(value - record->defaultValue) > 1e-4 * std::max(1.0f, record->maximum - record->minimum))
        {
            const AM_ModuleDirectoryEntry* module = core->engine().getModuleEntry(record->moduleId);
            // The length is limited by the field's size, so a short name that fills its field
            // without a closing zero is not read past the end. Without a directory entry the
            // module's number is used.
            const std::string moduleName =
                module != nullptr ? std::string(module->shortName, strnlen(module->shortName, sizeof module->shortName))
                                  : std::to_string(record->moduleId);
            differing.push_back(moduleName + " " + std::string(record->shortNameView()) + ": default " +
                                std::to_string(record->defaultValue) + ", after init " + std::to_string(value));
        }
    }
    EXPECT_TRUE(differing.empty()) << ::testing::PrintToString(differing);
}

// Values the editor sets and hosts never automate are kept by a host's state
// and by a preset's text: the modulation table's depths of the VCAs came back
// as 0 after a save, silencing the user's assignment.
TEST(PluginAdapterCore, EditorOnlyValuesSurviveAStateAndAPresetText)
{
    auto saved = Core::create(kDrumkrakePluginId, Core::Format::Clap, "TestHost", nullptr, nullptr);
    ASSERT_NE(saved, nullptr);
    AM_AudioMan& engine = saved->engine();
    // These go straight to the engine by module and name, not through the core's host parameter
    // list, as an editor-only value need not be in that list.
    const struct {
        const char* module;
        const char* name;
        float value;
    } edits[] = {{"VCA1", "ModDpt", 50.0f}, {"VCA2", "ModDpt", -30.0f}, {"VCA1", "ModSrc", 15.0f}};
    for (const auto& edit : edits) {
        const int index = engine.getParameterIndex(edit.module, edit.name);
        ASSERT_GE(index, 0) << edit.module << " " << edit.name;
        engine.setParameterValue(index, false, edit.value);
    }
    std::string state;
    ASSERT_TRUE(saved->saveState(state));
    const AM_PatchTextBuffer preset = engine.getPatch(false, "edited");
    ASSERT_FALSE(preset.empty());
    // Copied by its stated length, so the text does not depend on a closing zero and can be loaded
    // into another engine.
    const std::string presetText(preset.data(), std::size_t(preset.length()));
    for (const bool asPreset : {false, true}) {
        SCOPED_TRACE(asPreset ? "preset text" : "host state");
        // Each pass restores into a new instance, so values brought back by the host state cannot
        // hide a preset text that lost them.
        auto restored = Core::create(kDrumkrakePluginId, Core::Format::Clap, "TestHost", nullptr, nullptr);
        ASSERT_NE(restored, nullptr);
        if (asPreset)
            ASSERT_TRUE(restored->engine().loadPatchFromMemory(presetText.data(), std::int32_t(presetText.size()), 0));
        else
            ASSERT_TRUE(restored->loadState(state.data(), state.size()));
        for (const auto& edit : edits) {
            SCOPED_TRACE(std::string(edit.module) + " " + edit.name);
            // The index is looked up again in the restored engine, so the check follows the name
            // and not a position carried over from the saved one.
            const int index = restored->engine().getParameterIndex(edit.module, edit.name);
            EXPECT_FLOAT_EQ(restored->engine().getParameterValue(index, false), edit.value);
        }
    }
}
