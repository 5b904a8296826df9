// The real helper program under an X server of the test's own, started by
// the launcher and answered through xdotool: a menu, a text input, a file
// selection and a message box.
#include "AM_XvfbSupport.h"

#include "graphics/linux/AM_DialogHelper.h"
#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace {

using AM_DialogProtocol::MenuRow;

class DialogProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No accessibility bus and no settings daemon in the test's session.
        ::setenv("NO_AT_BRIDGE", "1", 1);
        ::setenv("GSETTINGS_BACKEND", "memory", 1);
    }
    // Ids of the helper's visible windows once there are at least `count`.
    static std::vector<std::string> waitForWindows(std::size_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        std::vector<std::string> ids;
        while (std::chrono::steady_clock::now() < deadline) {
            std::string output;
            captureCommandOutput({"xdotool", "search", "--onlyvisible", "--classname", "dialog"}, output);
            std::istringstream lines(output);
            ids.clear();
            for (std::string id; std::getline(lines, id);)
                if (!id.empty())
                    ids.push_back(id);
            if (ids.size() >= count)
                return ids;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return ids;
    }
    // Polls the helper while it runs, for at most `seconds`.
    static void pollWhileRunning(AM_DialogHelper& helper, int seconds)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (helper.runningCount() > 0 && std::chrono::steady_clock::now() < deadline) {
            helper.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    static void pollUntilIdle(AM_DialogHelper& helper)
    {
        pollWhileRunning(helper, 15);
        helper.killAll();
    }
};

TEST_F(DialogProgram, AnswersAMenu)
{
    AM_START_XVFB(server);
    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", "200", "200"}));
    AM_DialogHelper helper(AM_DIALOG_PROGRAM);
    const std::vector<MenuRow> table{{"MainMenu", 0, ""},  {"Copy", 0, ""},  {"", AM_MenuTable::SEPARATOR, ""},
                                     {"Snap", AM_MenuTable::CHECKED, ""}, {"Paste", AM_MenuTable::UNAVAILABLE, ""},
                                     {"Size", AM_MenuTable::SUBMENU, ""}, {"Small", 1, ""}, {"Large", 1, ""}};
    std::optional<int> chosen;
    ASSERT_TRUE(helper.startMenu(table, 0, [&](std::optional<int> index) { chosen = index; }));
    // The anchor under the pointer and the menu itself.
    ASSERT_GE(waitForWindows(2).size(), 2u);
    ASSERT_TRUE(AM_Test::waitForKeyboardGrabElsewhere(server.client));
    // Copy, Snap, then Size: the greyed Paste is passed over. Into the
    // sub-menu and its second entry.
    ASSERT_TRUE(AM_Test::xdotool({"key", "--delay", "50", "Down", "Down", "Down", "Right", "Down", "Return"}));
    pollUntilIdle(helper);
    EXPECT_EQ(chosen, 7);
}

TEST_F(DialogProgram, AnswersATextInput)
{
    AM_START_XVFB(server);
    AM_DialogHelper helper(AM_DIALOG_PROGRAM);
    std::optional<std::string> text;
    bool answered = false;
    ASSERT_TRUE(helper.startTextInput(64, [&](std::optional<std::string> answer) {
        text = answer;
        answered = true;
    }));
    // Keys the field was not yet ready for are typed again, over its text,
    // until the window answers.
    for (int attempt = 0; attempt < 8 && !answered; ++attempt) {
        const std::vector<std::string> windows = waitForWindows(1);
        ASSERT_FALSE(windows.empty());
        ASSERT_TRUE(AM_Test::xdotool({"windowfocus", "--sync", windows.front()}));
        ASSERT_TRUE(AM_Test::xdotool({"key", "ctrl+a"}));
        ASSERT_TRUE(AM_Test::xdotool({"type", "--delay", "20", "Snare 12.5 dB"}));
        ASSERT_TRUE(AM_Test::xdotool({"key", "Return"}));
        pollWhileRunning(helper, 5);
    }
    pollUntilIdle(helper);
    EXPECT_TRUE(answered);
    EXPECT_EQ(text, "Snare 12.5 dB");
}

TEST_F(DialogProgram, AnswersAFileSelection)
{
    AM_START_XVFB(server);
    const std::string folder = AM_Test::makeTempDir("sets");
    ASSERT_TRUE(AM_Test::writeFile(folder + "/kit.tarvo-soundset", "x"));
    // The blocking dialog runs here; xdotool answers it from another thread.
    // The chooser may still be building itself when the first keys come (its
    // location field, the folder's listing): what it did not take is typed
    // again, the whole path over the field's text, until the dialog answers.
    std::atomic<bool> answered{false};
    std::thread user([&folder, &answered] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
        while (!answered && std::chrono::steady_clock::now() < deadline) {
            const std::vector<std::string> windows = waitForWindows(1);
            if (windows.empty())
                return;
            AM_Test::xdotool({"windowfocus", "--sync", windows.front()});
            AM_Test::xdotool({"key", "ctrl+l", "ctrl+a"});
            AM_Test::xdotool({"type", "--delay", "10", folder + "/kit.tarvo-soundset"});
            AM_Test::xdotool({"key", "Return"});
            const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!answered && std::chrono::steady_clock::now() < patience)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    AM_DialogHelper helper(AM_DIALOG_PROGRAM);
    helper.setBlockingTimeout(std::chrono::seconds(45));
    const std::optional<std::string> chosen =
        helper.selectFile("Select tarvo Soundset", folder, "*.tarvo-soundset", "tarvo Soundset");
    answered = true;
    user.join();
    EXPECT_EQ(chosen, folder + "/kit.tarvo-soundset");
}

// A message box shows its title and answers the button Return chooses: the
// last one, the box's default.
TEST_F(DialogProgram, AnswersAMessageBoxWithItsDefaultButton)
{
    AM_START_XVFB(server);
    AM_DialogHelper helper(AM_DIALOG_PROGRAM);
    std::string answer;
    bool answered = false;
    ASSERT_TRUE(helper.startMessageBox("Replace Preset", "\"Kick 909\" exists.", {"Cancel", "Replace"}, 1,
                                       [&](const std::string& button) {
                                           answer = button;
                                           answered = true;
                                       }));
    const std::vector<std::string> windows = waitForWindows(1);
    ASSERT_FALSE(windows.empty());
    std::string title;
    ASSERT_TRUE(captureCommandOutput({"xdotool", "getwindowname", windows.front()}, title));
    EXPECT_EQ(title, "Replace Preset\n");
    // Return again until the box, which may not yet take keys, answers.
    for (int attempt = 0; attempt < 8 && !answered; ++attempt) {
        ASSERT_TRUE(AM_Test::xdotool({"windowfocus", "--sync", windows.front()}));
        ASSERT_TRUE(AM_Test::xdotool({"key", "Return"}));
        pollWhileRunning(helper, 5);
    }
    pollUntilIdle(helper);
    EXPECT_EQ(answer, "Replace");
}

} // namespace
