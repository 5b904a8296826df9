// The editor bridge's end of the message ring, over a real "iCom": the
// drain's delivery (view manager, class groups, named controls), handlers
// that post while messages are delivered, an audio thread posting during
// slow deliveries, and sendMessage's whole texts.

#include "AM_View/support/AM_InterComRig.h"
#include "AM_View/support/AM_LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace AM_InterComTest;

namespace {

struct Post {
    const char* targets;
    const char* message;
    const char* argument;
};

} // namespace

TEST(ViewInterfaceMessages, DrainDeliversInPendingOrderToItsTargets)
{
    struct Case {
        const char* name;
        std::vector<Post> posts;
        std::vector<std::string> viewMan;
        std::vector<std::string> controls;
    };
    const Case cases[] = {
        // "ViewMan" wins over the group it is listed with: no broadcast.
        {"view manager only", {{"ViewMan,AudioObject", "COM_LATENCY_EMERGENCY", "reset"}},
         {"ViewMan COM_LATENCY_EMERGENCY reset"}, {}},
        // Bit 10 is the class bit of every control.
        {"group", {{"ViewControl", "PING", "1"}}, {}, {"MidiLearnPane group PING 1", "MidiAssignMenu group PING 1"}},
        {"named, in list order", {{"MidiAssignMenu,MidiLearnPane", "MIDI_ASSIGN_MAP_CHANGED", "4"}}, {},
         {"MidiAssignMenu MIDI_ASSIGN_MAP_CHANGED 4", "MidiLearnPane MIDI_ASSIGN_MAP_CHANGED 4"}},
        {"unknown control dropped, the next delivered",
         {{"NoSuchControl", "M", "lost"}, {"MidiLearnPane", "M", "kept"}, {"ViewMan", "COM_WARNING_DIALOG", "w"}},
         {"ViewMan COM_WARNING_DIALOG w"}, {"MidiLearnPane M kept"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.addControl("MidiLearnPane");
        rig.addControl("MidiAssignMenu");
        for (const Post& post : c.posts) {
            ASSERT_TRUE(rig.ring->postMessage(post.targets, post.message, post.argument));
        }
        rig.bridge.pollMessages();
        EXPECT_EQ(rig.viewMan.received, c.viewMan);
        EXPECT_EQ(rig.controlLog, c.controls);
        EXPECT_EQ(rig.ring->getPendingCount(), 0.0f);
        EXPECT_EQ(rig.bridge.getCurrentMessage(), nullptr);
        EXPECT_EQ(rig.bridge.getCurrentArgument(), nullptr);
    }
}

TEST(ViewInterfaceMessages, TextsWithoutTargetOrWithOddMarkersReachNobody)
{
    Rig rig;
    rig.addControl("MidiLearnPane");
    for (const char* text : {"MidiLearnPane\\#M\\+no target marker", "", "\\@\\#M\\+empty target",
                             "\\@,,\\#M", "\\@MidiLearnPanes\\#M"}) {
        SCOPED_TRACE(text);
        rig.bridge.deliverMessage(text);
    }
    EXPECT_TRUE(rig.controlLog.empty());
    EXPECT_TRUE(rig.viewMan.received.empty());
}

// The drain once held the process-wide mutex while the handlers ran: every
// audio thread's post was skipped meanwhile, and a handler whose message
// made the engine post would wait for the mutex its own drain held.
TEST(ViewInterfaceMessages, HandlersRunWithoutTheMutexAndTheirPostsArriveNextTick)
{
    Rig rig;
    rig.addControl("MidiAssignMenu");
    // The engine answers an assignment with the map's announcement, as the
    // audio manager's MIDI map routine does.
    rig.engineSide.onPreferences = [&rig](const char*, const char*) {
        rig.ring->postMessage("MidiAssignMenu", "MIDI_ASSIGN_MAP_CHANGED", "7");
    };
    bool audioPostTaken = false;
    rig.viewMan.onMessage = [&](const char* message, const char*) {
        if (std::string(message) != "ASK") {
            return;
        }
        EXPECT_TRUE(rig.bridge.sendMessage("Preferences", "ADD_MIDI_ASSIGN", "1:7=Osc1:Tune"));
        std::thread audio([&] { audioPostTaken = rig.ring->tryPostMessage("ViewMan", "COM_LATENCY_EMERGENCY", "reset"); });
        audio.join();
    };
    rig.ring->postMessage("ViewMan", "ASK", "");
    rig.bridge.pollMessages();
    EXPECT_TRUE(audioPostTaken);
    EXPECT_EQ(rig.engineSide.preferences, std::vector<std::string>{"ADD_MIDI_ASSIGN 1:7=Osc1:Tune"});
    EXPECT_TRUE(rig.controlLog.empty());
    EXPECT_EQ(rig.ring->getPendingCount(), 2.0f);

    rig.bridge.pollMessages();
    EXPECT_EQ(rig.controlLog, std::vector<std::string>{"MidiAssignMenu MIDI_ASSIGN_MAP_CHANGED 7"});
    EXPECT_EQ(rig.viewMan.received,
              (std::vector<std::string>{"ViewMan ASK ", "ViewMan COM_LATENCY_EMERGENCY reset"}));
}

// An audio thread posts while the main thread drains with slow handlers
// (run under ThreadSanitizer too). A post is skipped only while a drain
// copies the pending texts; every post taken is delivered, in order.
TEST(ViewInterfaceMessages, AudioThreadPostsDuringSlowDeliveriesAreNotLost)
{
    Rig rig;
    std::vector<int> delivered;
    rig.viewMan.onMessage = [&delivered](const char*, const char* argument) {
        delivered.push_back(std::stoi(argument));
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    };
    constexpr int kPosts = 1500;
    std::atomic<bool> finished{false};
    std::vector<int> taken;
    int skipped = 0;
    std::thread audio([&] {
        char number[16];
        for (int i = 0; i < kPosts; ++i) {
            // Stay clear of a full ring, which drops the oldest by design.
            while (rig.ring->getPendingCount() > 40.0f) {
                std::this_thread::yield();
            }
            std::snprintf(number, sizeof number, "%d", i);
            if (rig.ring->tryPostMessage("ViewMan", "COUNT", number)) {
                taken.push_back(i);
            } else {
                ++skipped;
            }
            // One post per audio block at most.
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
        finished.store(true);
    });
    // The editor's idle ticks, much closer together than a host's timer.
    while (!finished.load() || rig.ring->getPendingCount() > 0.0f) {
        rig.bridge.pollMessages();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    audio.join();
    rig.bridge.pollMessages();
    EXPECT_EQ(static_cast<int>(taken.size()) + skipped, kPosts);
    EXPECT_EQ(delivered, taken);
    std::printf("audio-thread posts: %d taken, %d skipped during drain copies\n", static_cast<int>(taken.size()),
                skipped);
}

TEST(ViewInterfaceMessages, SendMessageHandsWholeTextsToTheEngineOrNothing)
{
    Rig rig;
    AM_LogCapture log;
    const std::string preset(20 * 1024, 'p');
    EXPECT_TRUE(rig.bridge.sendMessage("PCore", "SET_PLUGIN_INIT_STATE", preset.c_str()));
    EXPECT_EQ(rig.engineSide.core->seen, std::vector<std::string>{"PCore SET_PLUGIN_INIT_STATE " + preset});

    const size_t markers = std::string("\\@PCore\\#M\\+").size();
    const std::string fits(AM_View_Interface::MAX_TEXT_BYTES - 1 - markers, 'f');
    const std::string over(fits.size() + 1, 'o');
    EXPECT_TRUE(rig.bridge.sendMessage("PCore", "M", fits.c_str()));
    EXPECT_EQ(rig.bridge.sentLengths.back(), static_cast<size_t>(AM_View_Interface::MAX_TEXT_BYTES - 1));
    const size_t sent = rig.bridge.sentLengths.size();
    EXPECT_FALSE(rig.bridge.sendMessage("PCore", "M", over.c_str()));
    EXPECT_FALSE(rig.bridge.sendMessage("PCore", std::string(33, 'm').c_str(), ""));
    EXPECT_EQ(rig.bridge.sentLengths.size(), sent);
    EXPECT_EQ(rig.engineSide.core->seen.size(), 2u);
    const std::string logged = log.take();
    EXPECT_NE(logged.find("the whole text is longer than"), std::string::npos) << logged;
    EXPECT_NE(logged.find("longer than 32 characters"), std::string::npos) << logged;
}
