// Blocks on an audio thread while the main thread learns, edits the shared
// assignment map, loads patches and bypasses: no data race (run under
// ThreadSanitizer), no lost note-off, and no allocation or mutex lock on
// the audio thread.

#include "AM_AudioManRig.h"

#include "AudioModulesFrame/AM_MIDIAssign.h"
#include "AudioModulesFrame/AM_PreferencesAudio.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>

using namespace AM_AudioManRig;
using AM_EngineTest::AudioThreadWatch;

// The zeros the test below expects mean something only if the watch sees
// what it looks for.
TEST(AudioManThreads, TheWatchCountsLocksAndAllocationsOfItsThread)
{
    static int* volatile escaped = nullptr;
    int allocations = -1;
    int locks = -1;
    std::thread audio([&] {
        AudioThreadWatch::reset();
        AudioThreadWatch watch;
        std::mutex mutex;
        {
            const std::lock_guard<std::mutex> guard(mutex);
            escaped = new int(1);
        }
        allocations = AudioThreadWatch::allocations();
        locks = AudioThreadWatch::mutexLocks();
    });
    audio.join();
    delete escaped;
    EXPECT_GE(allocations, 1);
    EXPECT_GE(locks, 1);
}

TEST(AudioManThreads, BlocksRunWhileTheMainThreadLearnsEditsAndLoads)
{
    makeSupportFolder("ThreadRig");
    Instance rig("ThreadRig");
    rig.createCoreObjects();
    rig.prepare();
    rig.clearMidiAssignments();
    const int unit = rig.knob("Unit");
    const int r127 = rig.knob("R127");
    AM_MIDIAssign& map = rig.getSharedPreferences()->getMidiAssignMap();
    auto assignUnit = [&] {
        MidiAssignment record{};
        record.controller = 21;
        record.parameter = unit;
        record.mode = 1;
        record.type = 2;
        map.append(record);
        rig.publishMidiAssignments();
    };
    assignUnit();
    const AM_PatchTextBuffer patch = rig.getPatch(false, nullptr);
    const std::string patchText(patch.data(), patch.length());

    // The audio thread renders at least kRounds blocks and goes on until the
    // main thread has been through its edits kMainSteps times, so that they
    // overlap the blocks (a step writes files and is slow under the sanitizers).
    constexpr int kRounds = 1500;
    constexpr int kMainSteps = 50;
    std::atomic<int> mainSteps{0};
    std::array<int, 128> onsSent{};
    std::atomic<bool> audioDone{false};
    int allocations = -1;
    int locks = -1;

    std::thread audio([&] {
        AudioThreadWatch::reset();
        {
            AudioThreadWatch watch;
            const std::uint32_t sizes[] = {64, 100, 5, 256, 48, 17, 128};
            for (int round = 0; round < kRounds || mainSteps.load() < kMainSteps; ++round) {
                const std::uint32_t frames = sizes[round % 7];
                const auto key = static_cast<std::uint8_t>(36 + round % 48);
                const std::uint8_t on[] = {0x90, key, 100};
                const std::uint8_t off[] = {0x80, key, 0};
                const std::uint8_t knob[] = {0xB0, 21, static_cast<std::uint8_t>(round % 128)};
                const std::uint8_t learn[] = {0xB1, 22, static_cast<std::uint8_t>(round % 128)};
                // Blocks during a patch load carry every event; a host's
                // paced blocks bring few during one load, this loop hundreds,
                // so it sends none while a load runs.
                if (!rig.isPatchLoadInProgress()) {
                    rig.receiveMidiMessage(on, 0);
                    rig.receiveMidiMessage(knob, 1);
                    rig.receiveMidiMessage(learn, 2);
                    rig.receiveMidiMessage(off, static_cast<std::int32_t>(frames) - 1);
                    ++onsSent[key];
                }
                rig.render(frames);
            }
            allocations = AudioThreadWatch::allocations();
            locks = AudioThreadWatch::mutexLocks();
        }
        audioDone.store(true);
    });

    for (int step = 0; !audioDone.load(); ++step) {
        rig.startMidiLearn(r127);
        rig.onTimer();
        rig.getInterCom()->dispatch("\\@Preferences\\#ADD_MIDI_ASSIGN\\+1:23=Knobs:R3, normal, 0, Encoder64, No");
        rig.unlearnParameter(r127);
        rig.loadPatchFromMemory(patchText.c_str(), static_cast<std::int32_t>(patchText.size()), 3);
        rig.setBypassed(step % 5 == 0);
        rig.setAudioPreference("BaseLatencyBuffer16", step % 3 == 0 ? "NO" : "YES");
        if (step % 7 == 0) {
            rig.clearMidiAssignments();
            assignUnit();
        }
        drainMessages(rig);
        mainSteps.fetch_add(1);
    }
    audio.join();
    EXPECT_GE(mainSteps.load(), kMainSteps);
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(locks, 0);

    // The rest of the carried events arrive in the next blocks.
    rig.setBypassed(false);
    rig.onTimer();
    rig.renderBlocks({256, 256, 256, 256});
    // Every note that started was released (bypassed blocks start no note but
    // pass the releases on; a note re-triggered within 128 samples plays once).
    int released = 0;
    for (int key = 0; key < 128; ++key) {
        SCOPED_TRACE(key);
        const auto at = static_cast<std::size_t>(key);
        EXPECT_FALSE(rig.recorder->held[at]);
        EXPECT_LE(rig.recorder->noteOns[at], onsSent[at]);
        EXPECT_GE(rig.recorder->noteOffs[at], rig.recorder->noteOns[at]);
        released += rig.recorder->noteOffs[at];
    }
    EXPECT_GT(released, 0);
    EXPECT_EQ(rig.getDroppedEvents(), 0);
    EXPECT_EQ(rig.getDroppedDeferredWork(), 0);
    rig.beginShutdown();
}
