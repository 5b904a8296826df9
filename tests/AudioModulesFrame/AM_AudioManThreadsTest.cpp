// Blocks on an audio thread while the main thread learns, edits the shared
// assignment map, loads patches and bypasses and another thread queues
// events: no data race (run under ThreadSanitizer), no lost note-off, and no
// allocation, mutex lock or spin wait on the audio thread.

#include "AM_AudioManRig.h"

#include "AudioModulesFrame/AM_MIDIAssign.h"
#include "AudioModulesFrame/AM_PreferencesAudio.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>

using namespace AM_AudioManRig;
using AM_EngineTest::AudioThreadWatch;

// The zeros the test below expects mean something only if the watch sees
// what it looks for.
TEST(AudioManThreads, TheWatchCountsLocksAllocationsAndWaitsOfItsThread)
{
    static int* volatile escaped = nullptr;
    int allocations = -1;
    int locks = -1;
    int waits = -1;
    int othersWaits = -1;
    std::thread audio([&] {
        AudioThreadWatch::reset();
        AudioThreadWatch watch;
        std::mutex mutex;
        {
            const std::lock_guard<std::mutex> guard(mutex);
            escaped = new int(1);
        }
        // The two shapes of a spin wait: yielding until a flag clears, and a spin lock.
        std::this_thread::yield();
        pthread_spinlock_t spin;
        pthread_spin_init(&spin, PTHREAD_PROCESS_PRIVATE);
        pthread_spin_lock(&spin);
        pthread_spin_unlock(&spin);
        pthread_spin_destroy(&spin);
        allocations = AudioThreadWatch::allocations();
        locks = AudioThreadWatch::mutexLocks();
        waits = AudioThreadWatch::spinWaits();
    });
    audio.join();
    // Another thread's waits are not the watched thread's.
    std::thread other([&] {
        AudioThreadWatch::reset();
        std::this_thread::yield();
        othersWaits = AudioThreadWatch::spinWaits();
    });
    other.join();
    delete escaped;
    EXPECT_GE(allocations, 1);
    EXPECT_GE(locks, 1);
    EXPECT_GE(waits, 2);
    EXPECT_EQ(othersWaits, 0);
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
    int waits = -1;
    std::atomic<int> rounds{0};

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
                // The block's own events, as an adapter's process call queues them.
                AM_AudioMan::BlockInputScope blockInput(rig);
                if (!rig.isPatchLoadInProgress()) {
                    rig.receiveMidiMessage(on, 0);
                    rig.receiveMidiMessage(knob, 1);
                    rig.receiveMidiMessage(learn, 2);
                    rig.receiveMidiMessage(off, static_cast<std::int32_t>(frames) - 1);
                    ++onsSent[key];
                }
                rig.render(frames);
                rounds.store(round + 1, std::memory_order_release);
            }
            allocations = AudioThreadWatch::allocations();
            locks = AudioThreadWatch::mutexLocks();
            waits = AudioThreadWatch::spinWaits();
        }
        audioDone.store(true);
    });
    // A second producer queues a few events for every block, through the
    // shared queue the audio thread only pops.
    std::thread producer([&] {
        int seen = 0;
        while (!audioDone.load(std::memory_order_acquire)) {
            const int now = rounds.load(std::memory_order_acquire);
            if (now == seen) {
                std::this_thread::yield();
                continue;
            }
            seen = now;
            // As the block's own events: none while a load carries them all.
            if (rig.isPatchLoadInProgress())
                continue;
            for (int i = 0; i < 4; ++i)
                rig.addMidiEvent(AM_MidiEvent::kController, 1, i, 7.0f, static_cast<float>(i) / 4.0f);
        }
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
    producer.join();
    EXPECT_GE(mainSteps.load(), kMainSteps);
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(locks, 0);
    EXPECT_EQ(waits, 0);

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
