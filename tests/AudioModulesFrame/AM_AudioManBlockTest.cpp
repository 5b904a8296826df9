// The block routine of the audio manager: the base-latency path and its
// bookkeeping, the direct path, the latency emergency, events on the
// engine's grid, bypass, the post-load fade and quiet loads, level meters
// and the timer tick.

#include "AM_AudioManRig.h"

#include "AudioModulesFrame/AM_AudioPreferences.h"
#include "AudioModulesFrame/AM_EngineData.h"
#include "AudioModulesFrame/AM_MainLoopCircuit.h"
#include "AudioModulesFrame/AM_MidiEvent.h"
#include "AudioModulesFrame/AM_ParaMan.h"
#include "ObjectLibrary/AM_Logger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

using namespace AM_AudioManRig;

namespace {

struct BlockRoutine : testing::Test {
    std::unique_ptr<Instance> rig;

    void SetUp() override { rig = make(); }
    void TearDown() override
    {
        if (rig != nullptr)
            rig->beginShutdown();
    }
    static std::unique_ptr<Instance> make(const char* name = "BlockRig")
    {
        auto instance = std::make_unique<Instance>(name);
        instance->setPluginFormat("CLAP");
        instance->createCoreObjects();
        // The start-up preferences switch the base-latency buffer on; the
        // tests choose their path themselves.
        instance->setOption(1, 0);
        instance->prepare();
        return instance;
    }
    std::vector<int> chunkCalls(int from = 0) const
    {
        return {rig->source->chunkLog.begin() + from, rig->source->chunkLog.begin() + rig->source->calls};
    }
    // Calls of one chunk each.
    static std::vector<int> singleChunks(int calls) { return std::vector<int>(static_cast<std::size_t>(calls), 1); }
    // The source's "Gain" at each chunk it rendered (a call's value for each of its chunks).
    std::vector<float> gainByChunk() const
    {
        std::vector<float> gains;
        for (int call = 0; call < rig->source->calls; ++call)
            gains.insert(gains.end(), static_cast<std::size_t>(rig->source->chunkLog[call]), rig->source->gainLog[call]);
        return gains;
    }
    // The frame, counted from the reset, at which an event was delivered:
    // its chunk and its offset inside the chunk.
    static std::int64_t frameOf(const EventRecorder::Seen& event) { return 16 * event.totalChunks + event.offset; }
    EngineData& engine() { return *rig->getEngineData(); }
};

} // namespace

// ---------------------------------------------------------------------------
// Base-latency path

TEST_F(BlockRoutine, WorkedExamplesOfTheLatencySplit)
{
    struct Block {
        std::uint32_t frames;
        std::vector<int> calls;  // chunks of each process call (runs of up to four)
        int carry;
        int delay;
    };
    struct Case {
        const char* what;
        std::vector<Block> blocks;
    };
    const Case cases[] = {
        // The first chunk after the reset is a call of its own: the
        // parameter manager's first tick takes the state.
        {"N = 100 twice", {{100, {1, 4, 2}, 12, 4}, {100, {4, 2}, 8, 8}}},
        {"N = 5 served from the FIFO", {{100, {1, 4, 2}, 12, 4}, {5, {}, 7, 9}}},
        {"N = 256", {{256, {1, 4, 4, 4, 3}, 0, 16}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rig = make();
        rig->setOption(1, 1);
        int calls = 0;
        for (const Block& block : c.blocks) {
            rig->render(block.frames);
            EXPECT_EQ(chunkCalls(calls), block.calls);
            calls = rig->source->calls;
            EXPECT_EQ(rig->getOutputCarry(), block.carry);
            EXPECT_EQ(rig->getInputDelayCount(), block.delay);
        }
        // The host hears the rendered samples in order, without gaps.
        for (int t = 0; t < rig->position; ++t)
            ASSERT_EQ(rig->output[0][static_cast<std::size_t>(t)], static_cast<float>(t + 1)) << t;
        rig->beginShutdown();
    }
}

TEST_F(BlockRoutine, ChunksThatNothingSeparatesShareOneProcessCall)
{
    // A call renders up to four chunks of what the host block owes; an event
    // (16 frames after its host frame) splits the run at its chunk, and so
    // does a controller on its way to a new value: it moves once a call.
    struct Case {
        const char* what;
        std::vector<std::uint32_t> blocks;
        std::vector<int> eventOffsets;  // host frames of note events in the first block
        std::vector<int> calls;
        int controllerOffset = -1;      // a mod wheel move in the first block
    };
    const Case cases[] = {
        {"whole sub-blocks", {64, 128}, {}, {4, 4, 4}},
        {"a partial chunk renders ahead", {37, 5}, {}, {3}},
        {"an event in the second chunk", {64}, {0}, {1, 3}},
        {"an event in the third chunk", {64}, {20}, {2, 2}},
        {"an event in the last frame of the fourth", {64}, {47}, {3, 1}},
        {"an event beyond the block waits", {64, 64}, {48}, {4, 4}},
        {"two events", {64}, {0, 32}, {1, 2, 1}},
        {"two events in one chunk", {64}, {17, 18}, {2, 2}},
        {"a controller moves", {64}, {}, {1, 1, 1, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rig = make();
        rig->setOption(1, 1);
        rig->render(16);  // the first chunk after the reset, a call of its own
        const int from = rig->source->calls;
        for (int offset : c.eventOffsets)
            rig->addMidiEvent(AM_MidiEvent::kNote, 0, offset, 60.0f, 100.0f);
        if (c.controllerOffset >= 0)
            rig->addMidiEvent(AM_MidiEvent::kModWheel, 0, c.controllerOffset, 0.0f, 0.5f);
        for (std::uint32_t frames : c.blocks)
            rig->render(frames);
        EXPECT_EQ(chunkCalls(from), c.calls);
        rig->beginShutdown();
    }
    rig = make();
}

TEST_F(BlockRoutine, TheTransportsBarLineAndSwingSplitTheRun)
{
    // The bar flag and the swing grid are worked out chunk by chunk: a run
    // ends a chunk before the one that reaches the bar line, the chunk that
    // does is a call of its own, and swing keeps every chunk apart.
    rig->setOption(1, 1);
    rig->render(16);
    EngineData& data = engine();
    const double step = data.tempo / 60.0 * 16.0 * data.secondsPerSample;
    data.barStart = 8.0f;
    data.barLength = 4.0f;
    data.songPosition = 12.0 - 3.5 * step;
    int from = rig->source->calls;
    rig->render(64);
    EXPECT_EQ(chunkCalls(from), (std::vector<int>{2, 1, 1}));
    from = rig->source->calls;
    rig->render(64);
    EXPECT_EQ(chunkCalls(from), (std::vector<int>{4})) << "past the bar line";
    data.swingAmount = 50.0f;
    from = rig->source->calls;
    rig->render(64);
    EXPECT_EQ(chunkCalls(from), singleChunks(4));
}

TEST_F(BlockRoutine, AModulationAssignmentKeepsOneChunkACall)
{
    // An assignment is applied once a call, from the call's last control
    // value: while one is routed, every chunk is a call of its own.
    rig->beginShutdown();
    rig = std::make_unique<Instance>("RunRig", 4, true);
    rig->createCoreObjects();
    rig->setOption(1, 1);
    rig->prepare();
    EngineData& data = engine();
    for (int slot = 0; slot < 4; ++slot)
        data.matrixSlots[slot].targetParameter = -1;
    data.matrixSlots[1].targetParameter = rig->getParameterIndex("Src", "Gain");
    rig->requestRebuild();
    rig->render(16);
    int from = rig->source->calls;
    rig->render(64);
    EXPECT_EQ(chunkCalls(from), singleChunks(4));
    data.matrixSlots[1].targetParameter = -1;
    rig->requestRebuild();
    rig->render(16);
    from = rig->source->calls;
    rig->render(64);
    EXPECT_EQ(chunkCalls(from), (std::vector<int>{4}));
}

TEST_F(BlockRoutine, AnyBlockSizeDelaysTheInputBySixteenSamples)
{
    rig->setOption(1, 1);
    rig->source->mode = StubSource::kPassThrough;
    for (std::uint32_t frames : {1u, 15u, 16u, 17u, 63u, 64u, 65u, 127u, 128u, 3u, 200u, 31u, 5u, 256u, 33u}) {
        rig->render(frames);
        EXPECT_EQ(rig->getOutputCarry() + rig->getInputDelayCount(), 16);
    }
    for (int t = 0; t < rig->position; ++t) {
        const std::size_t at = static_cast<std::size_t>(t);
        const float left = t < 16 ? 0.0f : rig->input[0][at - 16];
        const float right = t < 16 ? 0.0f : rig->input[1][at - 16];
        ASSERT_EQ(rig->output[0][at], left) << t;
        ASSERT_EQ(rig->output[1][at], right) << t;
    }
}

// The auxiliary input takes the main input's road: 16 samples late, whatever
// the block sizes; silence while the host leaves it out, and its own samples
// again once the host brings it back.
TEST_F(BlockRoutine, AuxiliaryInputIsDelayedBySixteenSamplesAtAnyBlockSize)
{
    rig->setOption(1, 1);
    rig->source->mode = StubSource::kAuxThrough;
    rig->withAuxInput = true;
    rig->renderBlocks({1, 15, 16, 17, 63, 64, 65, 3, 200, 31});
    const int gapStart = static_cast<int>(rig->position);
    rig->withAuxInput = false;
    rig->renderBlocks({40, 7});
    const int gapEnd = static_cast<int>(rig->position);
    rig->withAuxInput = true;
    rig->renderBlocks({5, 64, 33, 128});
    for (int t = 0; t < rig->position; ++t) {
        // Within 16 frames of either edge the FIFO and the delay line hold
        // samples of the other side.
        if ((t >= gapStart && t < gapStart + 16) || (t >= gapEnd && t < gapEnd + 16))
            continue;
        const int from = t - 16;
        const bool heard = from >= 0 && (t < gapStart || t >= gapEnd);
        const std::size_t at = static_cast<std::size_t>(t);
        const float left = heard ? rig->auxInput[0][static_cast<std::size_t>(from)] : 0.0f;
        const float right = heard ? rig->auxInput[1][static_cast<std::size_t>(from)] : 0.0f;
        ASSERT_EQ(rig->output[0][at], left) << t;
        ASSERT_EQ(rig->output[1][at], right) << t;
    }
}

TEST_F(BlockRoutine, EventsSoundSixteenFramesAfterTheirHostFrameAtAnyBlockSize)
{
    // The first chunk after the reset renders the 16 frames before host frame
    // 0: an event at host frame f is delivered at frame f + 16 of the engine's
    // grid, in its chunk at its exact offset, whatever the block sizes.
    rig->setOption(1, 1);
    const std::uint32_t sizes[] = {256, 64, 100, 5, 1, 7, 33, 300, 17, 16, 2};
    std::vector<std::int64_t> hostFrames;
    std::int64_t blockStart = 0;
    int key = 0;
    for (std::uint32_t frames : sizes) {
        for (std::uint32_t offset : {0u, frames / 2, frames - 1}) {
            rig->addMidiEvent(AM_MidiEvent::kNote, 0, static_cast<int>(offset), static_cast<float>(key++), 100.0f);
            hostFrames.push_back(blockStart + offset);
        }
        rig->render(frames);
        blockStart += frames;
    }
    // An event beyond its block waits for the chunk of its frame.
    rig->addMidiEvent(AM_MidiEvent::kNote, 0, 70, static_cast<float>(key++), 100.0f);
    hostFrames.push_back(blockStart + 70);
    rig->render(64);
    EXPECT_EQ(rig->getPendingEventCount(), 1);
    rig->render(64);
    EXPECT_EQ(rig->getPendingEventCount(), 0);

    const auto seen = rig->recorder->events();
    ASSERT_EQ(seen.size(), hostFrames.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "key " << seen[i].value1);
        EXPECT_EQ(seen[i].value1, static_cast<float>(i)) << "in order";
        EXPECT_EQ(frameOf(seen[i]), hostFrames[i] + 16);
    }
}

TEST_F(BlockRoutine, MonoOutputSumsBothChannelsAtHalfGain)
{
    rig->setOption(1, 1);
    rig->source->mode = StubSource::kConstant;
    rig->source->constant = 0.25f;
    rig->sameOutputBuffer = true;
    rig->renderBlocks({256, 256});
    EXPECT_FLOAT_EQ(rig->getOutputGain(), 0.5f);
    for (int t = 256; t < 512; ++t)
        ASSERT_FLOAT_EQ(rig->output[0][static_cast<std::size_t>(t)], 0.25f) << t;
}

// The base-latency path hands the host +0.0 for every sample that is not a
// normal number (NaN, the infinities, subnormals, -0.0), every other sample
// as it was rendered; a mono host hears the half sum of the cleaned channels.
TEST_F(BlockRoutine, SamplesThatAreNotNormalNumbersReachTheHostAsZero)
{
    const struct {
        float rendered;
        float heard;
    } cases[] = {
        {std::numeric_limits<float>::quiet_NaN(), 0.0f}, {std::numeric_limits<float>::infinity(), 0.0f},
        {-std::numeric_limits<float>::infinity(), 0.0f}, {1e-40f, 0.0f},
        {-0.0f, 0.0f},                                   {0.25f, 0.25f},
        {-3.0f, -3.0f},                                  {std::numeric_limits<float>::min(), std::numeric_limits<float>::min()},
    };
    for (const bool mono : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.rendered << (mono ? " mono" : " stereo"));
            rig->beginShutdown();
            rig = make();
            rig->setOption(1, 1);
            rig->sameOutputBuffer = mono;
            rig->source->mode = StubSource::kConstant;
            rig->source->constant = c.rendered;
            rig->renderBlocks({256, 100});
            for (std::size_t t = 256; t < 356; ++t)
                for (std::size_t channel = 0; channel < (mono ? 1u : 2u); ++channel)
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(rig->output[channel][t]), std::bit_cast<std::uint32_t>(c.heard))
                        << t;
        }
    }
}

TEST_F(BlockRoutine, LayoutVariantsKeepTheFifoBookkeeping)
{
    struct Case {
        const char* what;
        int channelsPerPort;
        int outputPorts;
    };
    const Case cases[] = {
        {"three channels per port", 3, 1},
        {"two output ports", 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rig = std::make_unique<Instance>("BlockRig");
        rig->setChannelsPerPort(c.channelsPerPort);
        rig->setOutputPorts(c.outputPorts);
        rig->createCoreObjects();
        rig->prepare();
        rig->setOption(1, 1);
        rig->renderBlocks({100, 5, 64, 17, 256, 3});
        for (int t = 0; t < rig->position; ++t) {
            ASSERT_EQ(rig->output[0][static_cast<std::size_t>(t)], static_cast<float>(t + 1)) << t;
            ASSERT_EQ(rig->output[1][static_cast<std::size_t>(t)], -static_cast<float>(t + 1)) << t;
        }
        rig->beginShutdown();
    }
}

// ---------------------------------------------------------------------------
// Direct path

TEST_F(BlockRoutine, DirectPathRendersWithoutDelay)
{
    struct Case {
        const char* what;
        bool rightOutput;
        bool sameBuffer;
        std::uint32_t frames;
        std::vector<int> calls;  // chunks of each process call (the first after the reset alone)
        int leftSource;          // host input channel expected on output 0
    };
    const Case cases[] = {
        {"stereo, N = 256", true, false, 256, {1, 4, 4, 4, 3}, 0},
        {"N = 48", true, false, 48, {1, 2}, 0},
        {"a single output pointer takes channel buffer 0", false, false, 64, {1, 3}, 0},
        {"a mono bus gets channel buffer 1, written last", true, true, 64, {1, 3}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rig = make();
        rig->source->mode = StubSource::kPassThrough;
        rig->withRightOutput = c.rightOutput;
        rig->sameOutputBuffer = c.sameBuffer;
        rig->render(c.frames);
        EXPECT_EQ(chunkCalls(), c.calls);
        EXPECT_FLOAT_EQ(rig->getOutputGain(), 1.0f);
        EXPECT_FALSE(rig->hasDeferredWork());
        for (std::uint32_t t = 0; t < c.frames; ++t)
            ASSERT_EQ(rig->output[0][t], rig->input[static_cast<std::size_t>(c.leftSource)][t]) << t;
        rig->beginShutdown();
    }

    // Host input 0 missing: channel buffer 0 is silent, buffer 1 still gets input 1.
    rig = make();
    rig->source->mode = StubSource::kPassThrough;
    rig->render(64);
    engine().frameCount = 64;
    engine().inputChannels[0] = nullptr;
    rig->processBlock();
    for (std::size_t t = 0; t < 64; ++t) {
        ASSERT_EQ(rig->output[0][t], 0.0f);
        ASSERT_EQ(rig->output[1][t], rig->input[1][t]);
    }
}

TEST_F(BlockRoutine, VolumeChangeRampsOverSixtyFourFramesAtAnyBlockSize)
{
    // The new level is reached in a straight line over 64 rendered frames,
    // the first one step away from the old level, however the host cuts its blocks.
    std::vector<float> first;
    for (const auto& blocks : {std::vector<std::uint32_t>{256}, std::vector<std::uint32_t>{16, 48, 32, 160}}) {
        rig = make();
        rig->source->mode = StubSource::kConstant;
        rig->getMainCircuit()->setFixedOutput(false);
        const int output = rig->getParameterIndex("main", "CcOp");
        ASSERT_GE(output, 0);
        rig->getParaMan()->setParameterValue(output, true, 50.0f, 48000.0f);
        ASSERT_FLOAT_EQ(rig->getMainCircuit()->getOutputLevel(), 50.0f);
        for (std::uint32_t frames : blocks)
            rig->render(frames);
        const float step = -0.5f / 64.0f;
        EXPECT_FLOAT_EQ(rig->output[0][0], 1.0f + step);
        EXPECT_FLOAT_EQ(rig->output[0][31], 1.0f + 32.0f * step);
        EXPECT_NEAR(rig->output[0][63], 0.5f, 1e-6f);
        EXPECT_FLOAT_EQ(rig->output[0][200], 0.5f);
        EXPECT_FLOAT_EQ(rig->getOutputGain(), 0.5f);
        if (first.empty())
            first.assign(rig->output[0].begin(), rig->output[0].begin() + 256);
        else
            EXPECT_EQ(std::vector<float>(rig->output[0].begin(), rig->output[0].begin() + 256), first);
        rig->beginShutdown();
    }
    rig = make();
}

TEST_F(BlockRoutine, IrregularBlocksWithTheBufferOffRaiseOneEmergency)
{
    ASSERT_EQ(rig->getOption(1), 0);
    drainMessages(*rig);
    rig->renderBlocks({100, 100, 100});
    EXPECT_EQ(chunkCalls(0), (std::vector<int>{1, 4, 2, 4, 2, 4, 2})) << "rendered through the latency path";
    EXPECT_EQ(rig->getOption(1), 0) << "nothing changes on the audio thread";
    EXPECT_TRUE(drainMessages(*rig).empty());

    rig->onTimer();
    EXPECT_EQ(rig->getOption(1), 1);
    ASSERT_NE(rig->findAudioPreference("BaseLatencyBuffer16"), nullptr);
    EXPECT_EQ(rig->findAudioPreference("BaseLatencyBuffer16")->getName(), "YES");
    EXPECT_EQ(drainMessages(*rig), std::vector<std::string>{"\\@ViewMan\\#COM_LATENCY_EMERGENCY\\+reset"});
    rig->renderBlocks({100, 100});
    rig->onTimer();
    EXPECT_TRUE(drainMessages(*rig).empty());

    // Switched off again by the user: a new emergency, reported once.
    rig->setAudioPreference("BaseLatencyBuffer16", "NO");
    rig->renderBlocks({64, 100, 30});
    rig->onTimer();
    EXPECT_EQ(drainMessages(*rig).size(), 1u);
}

// ---------------------------------------------------------------------------
// Events

TEST_F(BlockRoutine, EventsAreSortedStablyAndDuplicateNotesDropped)
{
    // Equal offsets keep their queue order.
    const int order[][2] = {{1, 20}, {2, 5}, {3, 20}, {4, 5}};
    for (const auto& [key, offset] : order)
        rig->addMidiEvent(AM_MidiEvent::kNote, 0, offset, static_cast<float>(key), 90.0f);
    rig->render(64);
    auto seen = rig->recorder->events();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ((std::vector<float>{seen[0].value1, seen[1].value1, seen[2].value1, seen[3].value1}),
              (std::vector<float>{2, 4, 1, 3}));

    // Re-triggered and released twice within 128 samples: the note plays once, 0 to 30.
    rig->recorder->clear();
    rig->addMidiEvent(AM_MidiEvent::kNote, 0, 30, 60.0f, 0.0f);
    rig->addMidiEvent(AM_MidiEvent::kNote, 0, 0, 60.0f, 100.0f);
    rig->addMidiEvent(AM_MidiEvent::kNote, 0, 20, 60.0f, 100.0f);
    rig->addMidiEvent(AM_MidiEvent::kNote, 0, 10, 60.0f, 0.0f);
    rig->addMidiEvent(AM_MidiEvent::kNote, 1, 15, 60.0f, 0.0f);  // other channel: kept
    rig->render(64);
    seen = rig->recorder->events();
    ASSERT_EQ(seen.size(), 5u);
    const std::vector<int> types = {seen[0].type, seen[1].type, seen[2].type, seen[3].type, seen[4].type};
    EXPECT_EQ(types, (std::vector<int>{0, 18, 0, 18, 0}));
    EXPECT_EQ(frameOf(seen[4]), 64 + 30) << "the direct path renders without delay";
    EXPECT_EQ(seen[4].value2, 0.0f);
}

TEST_F(BlockRoutine, EventsOfTheBlockThreadAndOfOtherThreadsKeepTheOrderTheyWereQueuedIn)
{
    // Queued alternately through the shared queue and the block thread's own
    // list, all at one offset: the block delivers them as queued.
    rig->recorder->clear();
    for (int i = 0; i < 6; ++i) {
        if (i % 2 == 0) {
            AM_AudioMan::BlockInputScope blockInput(*rig);
            rig->addMidiEvent(AM_MidiEvent::kController, 0, 5, static_cast<float>(i), 0.5f);
        } else {
            rig->addMidiEvent(AM_MidiEvent::kController, 0, 5, static_cast<float>(i), 0.5f);
        }
    }
    rig->render(64);
    const std::vector<EventRecorder::Seen> seen = rig->recorder->events();
    ASSERT_EQ(seen.size(), 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(seen[static_cast<std::size_t>(i)].value1, static_cast<float>(i)) << i;
}

TEST_F(BlockRoutine, QueueLimitsAndOffsets)
{
    // The queue holds 3072 events for one block; the next one is dropped,
    // counted, and the count logged by the timer tick on the main thread.
    constexpr int kQueueCapacity = 3072;
    static std::vector<std::string>* logged = nullptr;
    std::vector<std::string> lines;
    logged = &lines;
    AM_LoggerTesting::setWriteObserver([](const char* text, std::size_t length) { logged->emplace_back(text, length); });
    rig->recorder->clear();
    for (int i = 0; i < kQueueCapacity + 1; ++i)
        rig->addMidiEvent(AM_MidiEvent::kController, 0, 1, 7.0f, 0.5f);
    EXPECT_EQ(rig->getDroppedEvents(), 1);
    rig->render(64);
    EXPECT_EQ(rig->recorder->count, kQueueCapacity);
    rig->onTimer();
    rig->onTimer();
    AM_LoggerTesting::setWriteObserver(nullptr);
    int reports = 0;
    for (const std::string& line : lines)
        reports += line.find("1 events dropped") != std::string::npos ? 1 : 0;
    EXPECT_EQ(reports, 1);

    // The block thread's own list holds as many; the two inputs together
    // still give one block at most 3072.
    rig->recorder->clear();
    {
        AM_AudioMan::BlockInputScope blockInput(*rig);
        for (int i = 0; i < kQueueCapacity + 1; ++i)
            rig->addMidiEvent(AM_MidiEvent::kController, 0, 1, 7.0f, 0.5f);
    }
    EXPECT_EQ(rig->getDroppedEvents(), 2);
    for (int i = 0; i < 10; ++i)
        rig->addMidiEvent(AM_MidiEvent::kController, 0, 1, 7.0f, 0.5f);
    rig->render(64);
    EXPECT_EQ(rig->recorder->count, kQueueCapacity);
    EXPECT_EQ(rig->getDroppedEvents(), 12);

    // A negative offset is taken as 0 instead of being carried for ever.
    rig->recorder->clear();
    rig->addMidiEvent(AM_MidiEvent::kNote, 0, -5, 60.0f, 100.0f);
    rig->render(64);
    ASSERT_EQ(rig->recorder->count, 1);
    EXPECT_EQ(rig->recorder->seen[0].offset, 0);
    EXPECT_FALSE(rig->addMidiEvent(5, 0, 0, 0.0f, 0.0f));
    EXPECT_FALSE(rig->addMidiEvent(18, 0, 0, 0.0f, 0.0f));
}

TEST_F(BlockRoutine, ParameterChangesApplyInBlockOrder)
{
    const int gain = rig->getParameterIndex("Src", "Gain");
    ASSERT_GE(gain, 0);
    rig->addMidiEvent(AM_MidiEvent::kParameterChange, gain, 130, 5.0f, 0.0f);
    EXPECT_FLOAT_EQ(rig->getParameterValue(gain, false), 1.0f) << "not at once on the calling thread";
    rig->render(256);
    // Frame 130 lies in chunk 8: the change applies before it.
    ASSERT_EQ(gainByChunk().size(), 16u);
    EXPECT_EQ(gainByChunk()[7], 1.0f);
    EXPECT_EQ(gainByChunk()[8], 5.0f);

    // A 0-frame block renders nothing and divides by nothing: it applies the
    // parameter changes and carries the other events.
    rig->recorder->clear();
    const int calls = rig->source->calls;
    const float gainBefore = rig->getOutputGain();
    rig->addMidiEvent(AM_MidiEvent::kParameterChange, gain, 3, 7.0f, 0.0f);
    rig->addMidiEvent(AM_MidiEvent::kNote, 0, 3, 60.0f, 100.0f);
    rig->render(0);
    EXPECT_EQ(rig->source->calls, calls);
    EXPECT_FLOAT_EQ(rig->getParameterValue(gain, false), 7.0f);
    EXPECT_FLOAT_EQ(rig->getOutputGain(), gainBefore);
    EXPECT_TRUE(rig->recorder->events().empty());
    rig->render(64);
    ASSERT_EQ(rig->recorder->count, 1);
    EXPECT_EQ(frameOf(rig->recorder->seen[0]), 256 + 3);
}

TEST_F(BlockRoutine, BypassWritesSilenceAndKeepsReleases)
{
    rig->addMidiEvent(AM_MidiEvent::kNote, 0, 0, 61.0f, 100.0f);
    rig->render(64);
    rig->recorder->clear();
    rig->setBypassed(true);
    std::fill(rig->output[0].begin(), rig->output[0].end(), 7.0f);
    std::fill(rig->output[1].begin(), rig->output[1].end(), 7.0f);
    rig->addMidiEvent(AM_MidiEvent::kNote, 0, 10, 61.0f, 0.0f);   // release of a held note
    rig->addMidiEvent(AM_MidiEvent::kNote, 0, 12, 62.0f, 100.0f); // a new note: not started
    rig->addMidiEvent(AM_MidiEvent::kSustain, 0, 20, 64.0f, 0.0f);
    const int calls = rig->source->calls;
    rig->render(64);
    EXPECT_EQ(rig->source->calls, calls);
    for (std::size_t t = 64; t < 128; ++t) {
        ASSERT_EQ(rig->output[0][t], 0.0f);
        ASSERT_EQ(rig->output[1][t], 0.0f);
    }
    EXPECT_EQ(rig->recorder->noteOffs[61], 1);
    EXPECT_EQ(rig->recorder->noteOns[62], 0);
    EXPECT_EQ(rig->recorder->count, 2);
    rig->setBypassed(false);
    rig->render(64);
    EXPECT_GT(rig->source->calls, calls);
}

// ---------------------------------------------------------------------------
// Post-load fade

TEST_F(BlockRoutine, PatchLoadMutesThreeBlocksThenFadesInOverTheHeldSample)
{
    rig->setOption(1, 1);
    rig->source->mode = StubSource::kConstant;
    rig->render(256);
    EXPECT_EQ(rig->output[0][255], 1.0f);
    EXPECT_EQ(rig->getFadeState(), 4);
    const int resets = rig->source->resets;

    rig->loadPatchFromMemory("", 0, 0);
    EXPECT_EQ(rig->getFadeState(), 1);
    EXPECT_EQ(rig->getFadeGain(), 0.0f);
    std::vector<float> tail;
    for (int block = 0; block < 3; ++block) {
        const int calls = rig->source->calls;
        rig->render(256);
        EXPECT_EQ(chunkCalls(calls), singleChunks(16)) << "the engine renders on under the silence";
        EXPECT_EQ(rig->getFadeState(), 2 + block);
        if (block == 0) {
            EXPECT_EQ(rig->source->resets, resets + 1) << "the second silent block runs on a reset engine";
        }
    }
    // The held last sample decays by 0.99 per sample under the silence.
    float held = 1.0f;
    for (int t = 256; t < 1024; ++t) {
        held *= 0.99f;
        ASSERT_FLOAT_EQ(rig->output[0][static_cast<std::size_t>(t)], held) << t;
    }
    // Then the fade: at most 0.0005 per sample, so at least 2000 samples from 0 to 1.
    const int fadeCalls = rig->source->calls;
    rig->renderBlocks({256, 256, 256, 256, 256, 256, 256, 256});
    EXPECT_EQ(chunkCalls(fadeCalls), singleChunks(8 * 16)) << "one chunk a call until the fade is done";
    float level = 0.0f;
    for (int block = 0; block < 8; ++block) {
        const float step = std::min(0.0005f, (1.0f - level) / 256.0f);
        for (int i = 0; i < 256; ++i) {
            const auto t = static_cast<std::size_t>(1024 + block * 256 + i);
            held *= 0.99f;
            level += step;
            ASSERT_NEAR(rig->output[0][t], level + held, 2e-5f) << t;
            ASSERT_LE(rig->output[0][t] - rig->output[0][t - 1], 0.0005f + 2e-5f) << t;
        }
        level = level > 0.99999f ? 1.0f : level;
    }
    EXPECT_EQ(rig->getFadeGain(), 1.0f);
    const int afterFade = rig->source->calls;
    rig->render(256);
    EXPECT_EQ(chunkCalls(afterFade), (std::vector<int>{4, 4, 4, 4}));
}

TEST_F(BlockRoutine, LoadWhileNothingSoundsPlaysAtFullGainOnAFreshEngine)
{
    // The fade hides a click under a sounding output; with a silent output,
    // and before any block after a reset, it would only soften the next hit.
    struct Case {
        const char* what;
        bool renderFirst;
    };
    for (const Case& c : {Case{"silent output", true}, Case{"nothing rendered since the reset", false}}) {
        SCOPED_TRACE(c.what);
        rig = make();
        rig->setOption(1, 1);
        rig->source->mode = StubSource::kConstant;
        rig->source->constant = 0.0f;
        if (c.renderFirst)
            rig->render(256);
        const int resets = rig->source->resets;
        rig->loadPatchFromMemory("", 0, 0);
        EXPECT_EQ(rig->getFadeState(), 4);
        EXPECT_EQ(rig->getFadeGain(), 1.0f);
        rig->source->constant = 1.0f;
        const auto from = static_cast<std::size_t>(rig->position);
        rig->render(64);
        EXPECT_EQ(rig->source->resets, resets + 1) << "the engine starts afresh at the next chunk";
        for (std::size_t t = from + 16; t < from + 64; ++t)
            ASSERT_EQ(rig->output[0][t], 1.0f) << t;
        rig->beginShutdown();
    }
    rig = make();
}

TEST_F(BlockRoutine, FirstBlockIsNeverMutedAndItsOfflineTickRunsOnTheMainThread)
{
    HostCalls host;
    rig->setHostCallback(&HostCalls::record, &host);
    rig->setLatency(3);
    rig->setRenderMode(1);
    rig->source->mode = StubSource::kConstant;
    rig->render(64);
    EXPECT_EQ(rig->output[0][0], 1.0f);
    EXPECT_TRUE(host.calls.empty()) << "no host callback on the audio thread";
    EXPECT_TRUE(rig->hasDeferredWork());
    rig->runDeferredWork();
    EXPECT_EQ(host.calls, (std::vector<std::pair<int32_t, int32_t>>{{3, 3}}));
    rig->render(64);
    EXPECT_FALSE(rig->hasDeferredWork()) << "the tick is recorded once";
}

// ---------------------------------------------------------------------------
// Meters and timer

TEST_F(BlockRoutine, LevelFollowers)
{
    EngineData& data = engine();
    std::vector<float> samples(4096, 1.0f);
    data.outputChannels[0] = samples.data();
    data.outputChannels[1] = nullptr;
    rig->measureLevels(1, 2, 64);
    const float one = std::sqrt(0.03f);
    EXPECT_FLOAT_EQ(rig->getOutputLevels()[0], one);
    EXPECT_EQ(rig->getOutputLevels()[1], -1.0f) << "no buffer";
    EXPECT_EQ(rig->getOutputLevels()[2], -1.0f) << "beyond the metered channels";
    EXPECT_FLOAT_EQ(rig->getMeterFields()->channelLevels[1][0], one);

    std::fill(samples.begin(), samples.end(), 0.0f);
    rig->measureLevels(1, 2, 64);
    EXPECT_FLOAT_EQ(rig->getOutputLevels()[0], 0.93f * one) << "silence only decays";
    rig->measureLevels(1, 2, 3);
    EXPECT_FLOAT_EQ(rig->getOutputLevels()[0], 0.93f * 0.93f * one) << "fewer than 4 frames read nothing";
    const float before = rig->getOutputLevels()[0];
    samples = {1.0f, 1.0f, 1.0f, 1.0f, 9.0f, 9.0f};
    data.outputChannels[0] = samples.data();
    // Six frames: the four summed give the mean (the two left over are not
    // read, so dividing by six read 18 % low).
    rig->measureLevels(1, 2, 6);
    EXPECT_FLOAT_EQ(rig->getOutputLevels()[0], std::sqrt(0.03f * 4.0f / 4.0f) + 0.93f * before);

    // A full-scale sine settles near 2.474 * 0.7071.
    std::vector<float> sine(64);
    for (int block = 0; block < 400; ++block) {
        for (int i = 0; i < 64; ++i)
            sine[static_cast<std::size_t>(i)] =
                std::sin(2.0f * std::numbers::pi_v<float> * static_cast<float>(block * 64 + i) / 32.0f);
        data.outputChannels[0] = sine.data();
        rig->measureLevels(1, 2, 64);
    }
    EXPECT_NEAR(rig->getOutputLevels()[0], 1.75f, 0.01f);

    // Without input ports every input follower reads 0.
    rig->setInputPorts(0);
    rig->measureLevels(0, 2, 64);
    for (int c = 0; c < 16; ++c)
        EXPECT_EQ(rig->getInputLevels()[c], 0.0f);
}

// A silent block (every sample 0 or -0) after a silent one takes the
// follower's sum without reading squares; one sample that is not silent,
// wherever it lies in the frames read, takes the full sum. Exact values: one non-zero sample sums
// to its square alone.
TEST_F(BlockRoutine, SilentBlocksMeterAsTheFullSumWithoutIt)
{
    EngineData& data = engine();
    data.outputChannels[1] = nullptr;
    const float tiny = std::bit_cast<float>(0x80000001u);  // the smallest negative subnormal
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct Case {
        std::uint32_t frames;
        int at;  // -1: none
        float value;
        bool silent;
    } cases[] = {
        {64, -1, 0.0f, true},    {64, 10, -0.0f, true},  {512, 300, -0.0f, true}, {6, 5, 1.0f, true},  // past the 4 read
        {64, 0, 0.5f, false},    {64, 63, -0.25f, false}, {100, 99, 0.125f, false}, {512, 511, 0.5f, false},
        {512, 47, 0.5f, false},  {512, 200, tiny, false}, {68, 64, 1.0f, false},    {64, 7, nan, false},
    };
    for (const Case& c : cases) {
        // A level to decay from, then a silent block: only after one does a block look for silence.
        std::vector<float> loud(64, 0.5f);
        data.outputChannels[0] = loud.data();
        rig->measureLevels(1, 1, 64);
        std::vector<float> quiet(64, 0.0f);
        data.outputChannels[0] = quiet.data();
        const std::uint32_t first = rig->getSilentMeterChannels();
        rig->measureLevels(1, 1, 64);
        EXPECT_EQ(rig->getSilentMeterChannels(), first) << "the first silent block after sound sums in full";
        const float previous = rig->getOutputLevels()[0];

        std::vector<float> samples(c.frames, 0.0f);
        if (c.at >= 0)
            samples[static_cast<std::size_t>(c.at)] = c.value;
        data.outputChannels[0] = samples.data();
        const std::uint32_t before = rig->getSilentMeterChannels();
        rig->measureLevels(1, 1, c.frames);
        const std::uint32_t summed = c.frames & ~3u;
        const float x = c.at >= 0 && static_cast<std::uint32_t>(c.at) < summed ? c.value : 0.0f;
        const float expected = std::sqrt(0.03f * (x * x) / static_cast<float>(summed)) + 0.93f * previous;
        const float follower = rig->getOutputLevels()[0];
        SCOPED_TRACE(testing::Message() << c.frames << " frames, sample " << c.at);
        EXPECT_EQ(rig->getSilentMeterChannels() - before, c.silent ? 1u : 0u);
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(follower));
        else
            EXPECT_EQ(std::bit_cast<std::uint32_t>(follower), std::bit_cast<std::uint32_t>(expected));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(rig->getMeterFields()->channelLevels[1][0]),
                  std::bit_cast<std::uint32_t>(follower));
    }
}

// The held output peak after every block is the plain sum of its parts
// (the last held value fallen by 20 dB/s, raised by the block's peak in dB),
// whether or not the block's logarithm was kept from an earlier one; the
// input displays without ports rest at their floor and leave nothing of the
// signal they showed when the ports go.
TEST_F(BlockRoutine, PeakDisplaysFollowEveryBlockWithTheirKeptWork)
{
    EngineData& data = engine();
    AM_AudioManMeters& meters = *rig->getMeterFields();
    std::vector<float> samples(64);
    data.outputChannels[0] = samples.data();
    data.outputChannels[1] = nullptr;
    const float seconds = static_cast<float>(64.0 / data.sampleRateDouble);
    auto reference = [](float peak) {
        return peak > 1e-5f ? std::clamp(20.0f * std::log10(peak), -100.0f, 6.0f) : -100.0f;
    };
    // A hit, a fast decay (kept logarithms), a rise just over the held peak,
    // a slow decay the held peak overtakes, silence, an equal peak again.
    std::vector<float> peaks = {0.9f, 0.5f, 0.2f, 0.1f, 0.05f, 0.02f, 0.01f};
    for (int i = 0; i < 30; ++i)
        peaks.push_back(0.01f * std::pow(0.999f, static_cast<float>(i)));
    peaks.insert(peaks.end(), {0.5f, 0.4999f, 0.49f, 0.0f, 0.0f, 1e-6f, 0.49f, 2.0f, 2.0f, 0.3f});
    float expected = meters.outputPeak;
    for (std::size_t b = 0; b < peaks.size(); ++b) {
        std::fill(samples.begin(), samples.end(), 0.0f);
        samples[b % 64] = b % 2 == 0 ? peaks[b] : -peaks[b];
        rig->measureLevels(1, 2, 64);
        expected = std::max(std::max(-100.0f, expected - 20.0f * seconds), reference(peaks[b]));
        ASSERT_EQ(meters.outputPeak, expected) << "block " << b;
    }

    // The channels past the metered ones read -1 again when fewer are metered.
    std::vector<float> more(64, 0.5f);
    data.outputChannels[1] = more.data();
    data.outputChannels[2] = more.data();
    data.outputChannels[3] = more.data();
    rig->measureLevels(1, 4, 64);
    EXPECT_GT(meters.channelLevels[1][3], 0.0f);
    rig->measureLevels(1, 2, 64);
    EXPECT_GT(meters.channelLevels[1][1], 0.0f);
    EXPECT_EQ(meters.channelLevels[1][2], -1.0f);
    EXPECT_EQ(meters.channelLevels[1][3], -1.0f);

    rig->setInputPorts(0);
    for (int block = 0; block < 3; ++block)
        rig->measureLevels(0, 2, 64);
    EXPECT_EQ(meters.inputLevel, -100.0f);
    rig->setInputPorts(1);
    std::vector<float> loud(64, 0.5f);
    data.inputChannels[0] = loud.data();
    data.inputChannels[1] = loud.data();
    rig->measureLevels(0, 2, 64);
    ASSERT_GT(meters.inputLevel, -60.0f);
    const float loudPeak = meters.inputPeak;
    rig->setInputPorts(0);
    rig->measureLevels(0, 2, 64);
    EXPECT_EQ(meters.inputLevel, -100.0f) << "the level drops at once";
    EXPECT_EQ(meters.inputPeak, loudPeak - 20.0f * seconds) << "the peak falls back as before";
    EXPECT_EQ(rig->getInputLevels()[0], 0.0f);
    EXPECT_EQ(meters.channelLevels[0][0], 0.0f);
}

TEST_F(BlockRoutine, TimerReportsLatencyAsTheHostAskedForIt)
{
    HostCalls host;
    rig->setHostCallback(&HostCalls::record, &host);

    // Bit 1: every 20th tick, starting with the first.
    rig->setMask(2);
    std::vector<int> ticks;
    for (int tick = 1; tick <= 41; ++tick) {
        rig->setLatency(tick);
        const std::size_t before = host.calls.size();
        rig->onTimer();
        if (host.calls.size() > before)
            ticks.push_back(tick);
    }
    EXPECT_EQ(ticks, (std::vector<int>{1, 21, 41}));

    // Bits 3 and 4 (two hosts): after a processing reset or a transport change.
    rig->setMask(24);
    host.calls.clear();
    rig->setLatency(100);
    rig->onTimer();
    EXPECT_TRUE(host.calls.empty());
    rig->resetProcessing();
    rig->onTimer();
    EXPECT_EQ(host.calls.size(), 1u);
    rig->setLatency(101);
    rig->setTransportChanged();
    rig->onTimer();
    EXPECT_EQ(host.calls.size(), 2u);

    // The module graph's latency is picked up and reported at the next tick.
    rig->setMask(1);
    host.calls.clear();
    rig->setCircuitLatency(32);
    rig->onTimer();
    EXPECT_EQ(rig->getInternalLatency(), 32) << "before the first block: measured on the tick";
    rig->setCircuitLatency(48);
    rig->onTimer();
    EXPECT_EQ(rig->getInternalLatency(), 48);
    rig->render(64);
    rig->setCircuitLatency(7);
    rig->onTimer();
    EXPECT_EQ(rig->getInternalLatency(), 48) << "once blocks run, the block end measures it";
    rig->render(64);
    rig->onTimer();
    EXPECT_EQ(rig->getInternalLatency(), 7);
    rig->onTimer();
    EXPECT_EQ(host.calls, (std::vector<std::pair<int32_t, int32_t>>{{3, 32}, {3, 48}, {3, 7}}));
}
