// The product skin in a window of the project's CLAP test host, under an X
// server of the test's own, driven with xdotool: a drag on a step box of the
// sequencer page changes that step in the engine, and while the host plays
// a note the step lights move.

#include "AM_XvfbSupport.h"

#include "integration/AM_TestHost.h"
#include "support/AM_TestSupport.h"

#include <boost/filesystem.hpp>
#include <cairo.h>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using AM_TestHost::Format;
using AM_TestHost::Instance;
using AM_TestHost::Kind;

constexpr int kWidth = 1200;
constexpr int kHeight = 600;
// Where the skin puts things (the layout of tools/skin): the sequencer's
// tab, the first step box (snapshot 1) and the row of step lights.
constexpr int kSequencerTabX = 6 * 143 + 75, kTabY = 49;
constexpr float kBoxX = 16.0f, kBoxY = 242.0f, kBoxWidth = 282.0f, kBoxHeight = 112.0f;
constexpr int kLightsX = 778, kLightsY = 110, kLightsWidth = 276, kLightsHeight = 12;

// The installation the editor looks for, in the test's home.
void installEditorFiles()
{
    namespace fs = boost::filesystem;
    const fs::path data = fs::path(std::getenv("HOME")) / ".tarvo" / "Drumkrake.data";
    fs::create_directories(data / "GUI");
    fs::create_directories(fs::path(std::getenv("HOME")) / ".tarvo" / "Drumkrake" / "Data");
    fs::create_directories(fs::path(std::getenv("HOME")) / ".tarvo" / "Drumkrake" / "Support");
    for (const char* name : {"Drumkrake.txt", "DrumkrakeSkin.txt", "Drumkrakedefault.txt"}) {
        fs::copy_file(fs::path(AM_PRODUCT_GUI_DIR) / name, data / "GUI" / name, fs::copy_options::overwrite_existing);
    }
    fs::copy_file(AM_DIALOG_PROGRAM, data / "dialog", fs::copy_options::overwrite_existing);
    fs::permissions(data / "dialog", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exe |
                                         fs::perms::others_read | fs::perms::others_exe);
}

// The window's pixels of a rectangle, as 32-bit words.
std::vector<uint32_t> capture(xcb_connection_t* client, xcb_window_t id, int x, int y, int width, int height)
{
    std::vector<uint32_t> pixels;
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        client,
        xcb_get_image(client, XCB_IMAGE_FORMAT_Z_PIXMAP, id, static_cast<int16_t>(x), static_cast<int16_t>(y),
                      static_cast<uint16_t>(width), static_cast<uint16_t>(height), ~0u),
        nullptr);
    if (reply) {
        const auto* data = reinterpret_cast<const uint32_t*>(xcb_get_image_data(reply));
        pixels.assign(data, data + static_cast<size_t>(width) * height);
        std::free(reply);
    }
    for (uint32_t& pixel : pixels) {
        pixel &= 0xffffffu;
    }
    return pixels;
}

class SkinWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("NO_AT_BRIDGE", "1", 1);
        ::setenv("GSETTINGS_BACKEND", "memory", 1);
        installEditorFiles();
        std::string error;
        format = Format::open(Kind::Clap, std::string(AM_DRUMKRAKE_DIR) + "/Drumkrake.clap", error);
        ASSERT_TRUE(format) << error;
        instance = format->create(0);
        ASSERT_TRUE(instance);
    }
    void TearDown() override
    {
        instance.reset();
        format.reset();
    }
    // The editor's turns until it handled the input sent so far.
    bool caughtUp(AM_Test::Xvfb& server)
    {
        return AM_Test::caughtUp(server, [&] { instance->editorIdle(); });
    }
    // The editor's turns until the next left press is no double click.
    bool pastDoubleClickTime(AM_Test::Xvfb& server)
    {
        return AM_Test::pastDoubleClickTime(server, [&] { instance->editorIdle(); });
    }
    // A sequencer step's value in the instance's saved state (the steps
    // are no host parameters; the state holds the patch text), NaN when
    // the state has none.
    double stepValue(const std::string& code)
    {
        std::string state;
        if (!instance->saveState(state)) {
            return std::nan("");
        }
        const size_t module = state.find("#cm=Seq1");
        const size_t at = module == std::string::npos ? module : state.find("\n" + code + "=", module);
        return at == std::string::npos ? std::nan("") : std::atof(state.c_str() + at + code.size() + 2);
    }
    std::shared_ptr<Format> format;
    std::unique_ptr<Instance> instance;
};

// A press near the top of step 5 of snapshot 1 and a drag across steps 6
// and 7 near the bottom set those steps high and low in the engine.
TEST_F(SkinWindow, ADragOnAStepBoxChangesThoseSteps)
{
    AM_START_XVFB(server);
    const xcb_window_t parent = server.makeParent(kWidth, kHeight);
    ASSERT_TRUE(instance->openEditor(parent));
    ASSERT_TRUE(caughtUp(server));
    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", std::to_string(kSequencerTabX), std::to_string(kTabY),
                                  "click", "1"}));
    ASSERT_TRUE(caughtUp(server));
    const float cell = (kBoxWidth - 2.0f) / 16.0f;
    auto stepX = [&](int step) { return std::to_string(static_cast<int>(kBoxX + 1.0f + (step - 0.5f) * cell)); };
    const std::string top = std::to_string(static_cast<int>(kBoxY + 4.0f));
    const std::string bottom = std::to_string(static_cast<int>(kBoxY + kBoxHeight - 4.0f));
    ASSERT_TRUE(pastDoubleClickTime(server));
    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", stepX(5), top, "click", "1"}));
    ASSERT_TRUE(caughtUp(server));
    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", stepX(6), bottom}));
    ASSERT_TRUE(pastDoubleClickTime(server));
    ASSERT_TRUE(AM_Test::xdotool({"mousedown", "1"}));
    ASSERT_TRUE(caughtUp(server));
    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", stepX(7), bottom}));
    ASSERT_TRUE(caughtUp(server));
    ASSERT_TRUE(AM_Test::xdotool({"mouseup", "1"}));
    // Until the release's step has reached the engine.
    EXPECT_TRUE(AM_Test::waitUntil(
        xcb_get_file_descriptor(server.client), [&] { instance->editorIdle(); },
        [&] { return stepValue("V1_7") < -80.0; }, "step 7 low in the engine"));

    EXPECT_GT(stepValue("V1_5"), 80.0);
    EXPECT_LT(stepValue("V1_6"), -80.0);
    EXPECT_LT(stepValue("V1_7"), -80.0);
    EXPECT_EQ(stepValue("V1_8"), 0.0) << "a step the drag did not reach keeps its value";
    instance->closeEditor();
}

// The steps whose light is lit in a capture of the row of lights (a lamp's
// centre in the bright "stepLit" colour).
std::set<int> litSteps(const std::vector<uint32_t>& row)
{
    std::set<int> lit;
    for (int step = 0; step < 16; ++step) {
        const uint32_t pixel = row[static_cast<size_t>(6 * kLightsWidth + 2 + step * 17 + 8)];
        if (((pixel >> 16) & 0xff) > 0xe0 && ((pixel >> 8) & 0xff) > 0xa0) {
            lit.insert(step);
        }
    }
    return lit;
}

// While the host plays a held note, the step lights show one lit step after
// another.
TEST_F(SkinWindow, WhileANotePlaysTheStepLightMoves)
{
    AM_START_XVFB(server);
    ASSERT_TRUE(instance->activate(48000.0, 256));
    const xcb_window_t parent = server.makeParent(kWidth, kHeight);
    ASSERT_TRUE(instance->openEditor(parent));
    ASSERT_TRUE(caughtUp(server));
    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", std::to_string(kSequencerTabX), std::to_string(kTabY),
                                  "click", "1"}));
    ASSERT_TRUE(caughtUp(server));
    ASSERT_EQ(capture(server.client, parent, kLightsX, kLightsY, kLightsWidth, kLightsHeight).size(),
              static_cast<size_t>(kLightsWidth * kLightsHeight));

    std::vector<float> left(256), right(256);
    instance->queueNoteOn(38, 0.9, 0);
    std::set<int> seen;
    for (int frame = 0; frame < 24; ++frame) {
        // About 85 ms of sound a frame: two seconds in all.
        for (int block = 0; block < 16; ++block) {
            ASSERT_TRUE(instance->process(256, left.data(), right.data()));
        }
        ASSERT_TRUE(caughtUp(server));
        const std::set<int> lit =
            litSteps(capture(server.client, parent, kLightsX, kLightsY, kLightsWidth, kLightsHeight));
        EXPECT_LE(lit.size(), 1u) << "one step plays at a time";
        seen.insert(lit.begin(), lit.end());
    }
    EXPECT_GE(seen.size(), 4u) << "the light went through few steps";
    instance->closeEditor();
    instance->deactivate();
}

} // namespace
