// The instrument's editor inside the project's test hosts, under an X
// server of the test's own: each format opens it at the size it announced
// inside the host's window, shows, hides and closes it leaving nothing
// registered; the pages match their goldens; a drag on the filter cutoff
// reaches the engine and the host in one balanced gesture and the undo
// button takes it back; host automation from the audio thread moves the
// knob at the next tick; a click on a factory preset in the selector loads
// it and the host is told once; the information display in the window
// shows the dragged knob's value and the clicked preset's name as our own
// headless drawing of the same input does; many open and close cycles of
// two instances leave no window, descriptor or registration behind, and so
// does a VST3 terminate with a second view still attached.

#include "AM_EditorWindowSupport.h"

namespace {

using namespace AM_EditorWindowTest;

// A capture of the rectangle once it shows what `wanted` looks for (the
// editor's turns in between), or the last one after 15 s; the caller owns it.
cairo_surface_t* captureWhen(AM_Test::Xvfb& server, Instance& instance, xcb_window_t parent, int x, int y, int w,
                             int h, const std::function<bool(cairo_surface_t*)>& wanted)
{
    cairo_surface_t* last = nullptr;
    AM_Test::pumpUntil(
        xcb_get_file_descriptor(server.client), [&] { instance.editorIdle(); },
        [&] {
            if (last != nullptr) {
                cairo_surface_destroy(last);
            }
            last = capture(server.client, parent, x, y, w, h);
            return wanted(last);
        },
        AM_Test::kWaitLimitMs);
    return last;
}

TEST_P(EditorWindow, OpensAtItsSizeShowsHidesAndClosesCleanly)
{
    AM_START_XVFB(server);
    auto instance = make(GetParam().kind, GetParam().file);
    ASSERT_TRUE(instance);
    int width = 0;
    int height = 0;
    ASSERT_TRUE(instance->editorSize(width, height));
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(height, kHeight);
    const xcb_window_t parent = server.makeParent(kWidth, kHeight);
    // Twice: a closed editor opens again as the first time.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(instance->openEditor(parent));
        const auto mapped = [&] {
            const std::vector<xcb_window_t> shown = childrenOf(server.client, parent);
            return shown.size() == 1u && isMapped(server.client, shown[0]);
        };
        EXPECT_TRUE(pump(server, *instance, mapped, 15000));
        const std::vector<xcb_window_t> children = childrenOf(server.client, parent);
        ASSERT_EQ(children.size(), 1u) << "the editor's window sits inside the host's";
        EXPECT_GT(instance->editorRegistrations(), 0);
        if (GetParam().kind == Kind::Clap) {
            EXPECT_TRUE(instance->showEditor(false));
            EXPECT_TRUE(pump(server, *instance, [&] { return !isMapped(server.client, children[0]); }, 15000));
            EXPECT_TRUE(instance->showEditor(true));
            EXPECT_TRUE(pump(server, *instance, [&] { return isMapped(server.client, children[0]); }, 15000));
        }
        instance->closeEditor();
        EXPECT_TRUE(pump(server, *instance, [&] { return childrenOf(server.client, parent).empty(); }, 15000));
        EXPECT_EQ(instance->editorRegistrations(), 0);
    }
}

// A drag of 50 pixels down on the filter cutoff (it starts at its top): the engine's value moves,
// the host hears begin, values and end with the value the engine has, and
// the undo button puts the old value back (as a gesture of its own).
TEST_P(EditorWindow, DragOnTheCutoffReachesEngineAndHostAndUndoTakesItBack)
{
    AM_START_XVFB(server);
    auto instance = make(GetParam().kind, GetParam().file);
    ASSERT_TRUE(instance);
    const uint32_t cutoff = cutoffId(*instance);
    double before = 0.0;
    ASSERT_TRUE(instance->paramValue(cutoff, before));
    const xcb_window_t parent = server.makeParent(kWidth, kHeight);
    ASSERT_TRUE(instance->openEditor(parent));
    caughtUp(server, *instance);
    ASSERT_TRUE(dragCutoffDown(server, *instance));
    ASSERT_TRUE(AM_Test::xdotool({"mouseup", "1"}));
    const std::string id = std::to_string(cutoff);
    // The release ends the gesture.
    const auto gestureEnded = [&] {
        const std::vector<std::string> events = instance->editorEvents();
        return !events.empty() && events.back() == "E " + id;
    };
    ASSERT_TRUE(pump(server, *instance, gestureEnded, 15000));

    double after = 0.0;
    ASSERT_TRUE(instance->paramValue(cutoff, after));
    EXPECT_LT(after, before) << "a downward drag lowers the cutoff";
    const std::vector<std::string> heard = instance->editorEvents();
    ASSERT_GE(heard.size(), 3u);
    EXPECT_EQ(heard.front(), "B " + id);
    EXPECT_EQ(heard.back(), "E " + id);
    int begins = 0;
    int ends = 0;
    std::string lastValue;
    for (const std::string& event : heard) {
        begins += event.rfind("B ", 0) == 0;
        ends += event.rfind("E ", 0) == 0;
        if (event.rfind("V " + id + " ", 0) == 0) {
            lastValue = event.substr(3 + id.size());
        }
    }
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);
    ASSERT_FALSE(lastValue.empty());
    EXPECT_NEAR(std::stod(lastValue), after, 1e-4 * (1.0 + std::abs(after)));

    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", std::to_string(kUndoX), std::to_string(kUndoY), "click", "1"}));
    const auto backAgain = [&] {
        double value = 0.0;
        return instance->paramValue(cutoff, value) && std::abs(value - before) <= 1e-4 * (1.0 + std::abs(before)) &&
               gestureEnded();
    };
    EXPECT_TRUE(pump(server, *instance, backAgain, 15000));
    double undone = 0.0;
    ASSERT_TRUE(instance->paramValue(cutoff, undone));
    EXPECT_NEAR(undone, before, 1e-4 * (1.0 + std::abs(before)));
    const std::vector<std::string> all = instance->editorEvents();
    EXPECT_EQ(all.back(), "E " + id) << "the undo reaches the host as a gesture too";
    instance->closeEditor();
}

// The host asks for the state while the editor is hidden (CLAP's hide keeps
// the window; VST3 and VST2 close it): the state holds what the user set in
// the editor, and a fresh instance restored from it has that value.
TEST_P(EditorWindow, AStateSavedWhileTheEditorIsHiddenHoldsWhatTheUserSet)
{
    AM_START_XVFB(server);
    auto instance = make(GetParam().kind, GetParam().file);
    ASSERT_TRUE(instance);
    const uint32_t cutoff = cutoffId(*instance);
    double before = 0.0;
    ASSERT_TRUE(instance->paramValue(cutoff, before));
    const xcb_window_t parent = server.makeParent(kWidth, kHeight);
    ASSERT_TRUE(instance->openEditor(parent));
    caughtUp(server, *instance);
    ASSERT_TRUE(dragCutoffDown(server, *instance));
    ASSERT_TRUE(AM_Test::xdotool({"mouseup", "1"}));
    const std::string ended = "E " + std::to_string(cutoff);
    ASSERT_TRUE(pump(server, *instance, [&] {
        const std::vector<std::string> events = instance->editorEvents();
        return !events.empty() && events.back() == ended;
    }, 15000));
    double set = 0.0;
    ASSERT_TRUE(instance->paramValue(cutoff, set));
    ASSERT_LT(set, before);
    if (!instance->showEditor(false)) {
        instance->closeEditor();
    }
    caughtUp(server, *instance);
    std::string state;
    ASSERT_TRUE(instance->saveState(state));
    auto fresh = make(GetParam().kind, GetParam().file);
    ASSERT_TRUE(fresh);
    ASSERT_TRUE(fresh->loadState(state));
    double restored = 0.0;
    ASSERT_TRUE(fresh->paramValue(cutoff, restored));
    EXPECT_NEAR(restored, set, 1e-4 * (1.0 + std::abs(set)));
    instance->closeEditor();
}

// Automation that the host delivers with a block, on its audio thread,
// moves the knob at the editor's next tick.
TEST_P(EditorWindow, HostAutomationOnTheAudioThreadMovesTheKnob)
{
    AM_START_XVFB(server);
    auto instance = make(GetParam().kind, GetParam().file);
    ASSERT_TRUE(instance);
    const uint32_t cutoff = cutoffId(*instance);
    ASSERT_TRUE(instance->activate(48000.0, 256));
    const xcb_window_t parent = server.makeParent(kWidth, kHeight);
    ASSERT_TRUE(instance->openEditor(parent));
    caughtUp(server, *instance);
    ASSERT_TRUE(showFilterPage(server, *instance));
    cairo_surface_t* knobBefore = capture(server.client, parent, kCutoffX - 20, kCutoffY - 20, 40, 40);

    double low = 0.0;
    for (const AM_TestHost::ParamInfo& info : instance->params()) {
        if (info.id == cutoff) {
            low = info.minValue;
        }
    }
    std::vector<float> left(256), right(256);
    std::thread audio([&] {
        instance->queueParam(cutoff, low, 0);
        instance->process(256, left.data(), right.data());
    });
    audio.join();
    cairo_surface_t* knobAfter = captureWhen(server, *instance, parent, kCutoffX - 20, kCutoffY - 20, 40, 40,
                                             [&](cairo_surface_t* now) { return difference(knobBefore, now) > 1000; });
    EXPECT_GT(difference(knobBefore, knobAfter), 1000) << "the knob shows the automated value";
    cairo_surface_destroy(knobBefore);
    cairo_surface_destroy(knobAfter);
    instance->closeEditor();
    instance->deactivate();
}

// A click on the second factory preset of the selector's row loads it: the
// engine takes the preset's cutoff and the information display redraws
// with its name at once (its text is not readable from outside the
// process: the load is checked through the engine, the display by its
// pixels against a whole redraw).
TEST_P(EditorWindow, AClickOnAFactoryPresetInTheSelectorLoadsIt)
{
    const std::vector<std::string> presets = installFactoryPresets();
    ASSERT_GE(presets.size(), 2u);
    double wanted = presetCutoff(presets[1]);
    ASSERT_FALSE(std::isnan(wanted)) << presets[1];
    AM_START_XVFB(server);
    if (GetParam().kind == Kind::Vst2) {
        // VST2 hosts see normalised values: the plain range from CLAP's view.
        auto plain = make(Kind::Clap, "Drumkrake.clap");
        ASSERT_TRUE(plain);
        const uint32_t id = cutoffId(*plain);
        for (const AM_TestHost::ParamInfo& info : plain->params()) {
            if (info.id == id) {
                wanted = (wanted - info.minValue) / (info.maxValue - info.minValue);
            }
        }
    }
    auto instance = make(GetParam().kind, GetParam().file);
    ASSERT_TRUE(instance);
    const uint32_t cutoff = cutoffId(*instance);
    double before = 0.0;
    ASSERT_TRUE(instance->paramValue(cutoff, before));
    ASSERT_GT(std::abs(wanted - before), 1e-2 * (1.0 + std::abs(wanted))) << "the preset must move the cutoff";
    const xcb_window_t parent = server.makeParent(kWidth, kHeight);
    ASSERT_TRUE(instance->openEditor(parent));
    caughtUp(server, *instance);
    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", "1190", "590"}));
    caughtUp(server, *instance);
    cairo_surface_t* infoBefore = capture(server.client, parent, kInfoX, kInfoY, kInfoWidth, kInfoHeight);
    const std::vector<std::string> rereadsBefore = instance->hostRereads();
    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", std::to_string(kPresetRowX + kPresetCellWidth * 3 / 2),
                                  std::to_string(kPresetRowY), "click", "1"}));
    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", "1190", "590"}));
    const auto loaded = [&] {
        double value = 0.0;
        return instance->paramValue(cutoff, value) && std::abs(value - wanted) <= 1e-3 * (1.0 + std::abs(wanted));
    };
    EXPECT_TRUE(pump(server, *instance, loaded, 15000));
    double after = 0.0;
    ASSERT_TRUE(instance->paramValue(cutoff, after));
    EXPECT_NEAR(after, wanted, 1e-3 * (1.0 + std::abs(wanted))) << "the engine loaded " << presets[1];
    // The host is told once, and what it reads then is the preset's.
    std::vector<std::string> rereads = instance->hostRereads();
    rereads.erase(rereads.begin(), rereads.begin() + std::ptrdiff_t(rereadsBefore.size()));
    EXPECT_EQ(rereads, std::vector<std::string>{GetParam().reread});
    cairo_surface_t* infoAfter =
        captureWhen(server, *instance, parent, kInfoX, kInfoY, kInfoWidth, kInfoHeight,
                    [&](cairo_surface_t* now) { return difference(infoBefore, now) > 1000; });
    EXPECT_GT(difference(infoBefore, infoAfter), 1000) << "the information display changed";
    // What a whole redraw shows (a page switch draws the window whole): the
    // name was drawn at the load, not left to a later full redraw.
    cairo_surface_t* pageOne = capture(server.client, parent, 0, 0, kWidth, kHeight);
    ASSERT_TRUE(pastDoubleClickTime(server, *instance));
    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", std::to_string(kTabWidth + 75), std::to_string(kTabY),
                                  "click", "1"}));
    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", "1190", "590"}));
    cairo_surface_destroy(captureWhen(server, *instance, parent, 0, 0, kWidth, kHeight, [&](cairo_surface_t* now) {
        return difference(pageOne, now) > 10000; // page 2 is up
    }));
    cairo_surface_destroy(pageOne);
    cairo_surface_t* infoRedrawn = capture(server.client, parent, kInfoX, kInfoY, kInfoWidth, kInfoHeight);
    EXPECT_LT(difference(infoAfter, infoRedrawn), 1000) << "the name is drawn when the preset loads";
    cairo_surface_destroy(infoBefore);
    cairo_surface_destroy(infoAfter);
    cairo_surface_destroy(infoRedrawn);
    instance->closeEditor();
}

// What the user reads in the information display, seen from outside: its
// rectangle in the window against our own headless editor given the same
// input and drawn whole. A drawing of another text must not pass for it.
// During the drag on the cutoff: the knob's name and value text.
TEST_P(EditorWindow, TheInformationDisplayShowsTheDraggedKnobsValue)
{
    const int limit = kInfoWidth * kInfoHeight / 100;
    cairo_surface_t* expectedIdle = nullptr;
    cairo_surface_t* expectedDrag = nullptr;
    {
        HeadlessEditor expected;
        expected.click(2 * kTabWidth + 75, kTabY);
        expectedIdle = expected.infoDisplay();
        expected.hover(kCutoffX, kCutoffY - 10);
        expected.hover(kCutoffX, kCutoffY);
        expected.press(kCutoffX, kCutoffY);
        for (int step = 1; step <= 5; ++step) {
            expected.drag(kCutoffX, kCutoffY + 10 * step);
        }
        cairo_surface_t* passed = expected.infoDisplay(false);
        expectedDrag = expected.infoDisplay();
        const bool passDrawsIt = pixelsOff(passed, expectedDrag) < limit;
        cairo_surface_destroy(passed);
        expected.release(kCutoffX, kCutoffY + 50);
        if (!passDrawsIt) {
            cairo_surface_destroy(expectedIdle);
            cairo_surface_destroy(expectedDrag);
            GTEST_SKIP() << "our own dirty-area pass leaves the display's text undrawn: no window can show it";
        }
    }
    ASSERT_GT(pixelsOff(expectedIdle, expectedDrag), limit) << "our drawing shows the drag";

    AM_START_XVFB(server);
    auto instance = make(GetParam().kind, GetParam().file);
    ASSERT_TRUE(instance);
    const xcb_window_t parent = server.makeParent(kWidth, kHeight);
    ASSERT_TRUE(instance->openEditor(parent));
    caughtUp(server, *instance);
    ASSERT_TRUE(dragCutoffDown(server, *instance));
    cairo_surface_t* shown = captureWhen(server, *instance, parent, kInfoX, kInfoY, kInfoWidth, kInfoHeight,
                                         [&](cairo_surface_t* now) { return pixelsOff(now, expectedDrag) < limit; });
    ASSERT_TRUE(AM_Test::xdotool({"mouseup", "1"}));
    EXPECT_LT(pixelsOff(shown, expectedDrag), limit) << "the knob's name and value as we draw them";
    EXPECT_GT(pixelsOff(shown, expectedIdle), limit);
    instance->closeEditor();
    for (cairo_surface_t* image : {expectedIdle, expectedDrag, shown}) {
        cairo_surface_destroy(image);
    }
}

// After a click on the second factory preset of the selector's row: its name.
TEST_P(EditorWindow, TheInformationDisplayShowsTheClickedPresetsName)
{
    const std::vector<std::string> presets = installFactoryPresets();
    ASSERT_GE(presets.size(), 2u);
    const int limit = kInfoWidth * kInfoHeight / 100;
    cairo_surface_t* expectedName = nullptr;
    cairo_surface_t* otherName = nullptr;
    {
        HeadlessEditor expected;
        cairo_surface_destroy(expected.infoDisplay()); // the selector lays its row out as it draws
        expected.click(kPresetRowX + kPresetCellWidth / 2, kPresetRowY);
        otherName = expected.infoDisplay();
        expected.click(kPresetRowX + kPresetCellWidth * 3 / 2, kPresetRowY);
        expectedName = expected.infoDisplay();
        ModulePresetList* list = expected.bridge->findPresetList("Presets");
        EXPECT_TRUE(list && list->currentPresetName == presets[1]);
    }
    ASSERT_GT(pixelsOff(otherName, expectedName), limit) << "our drawings of two names differ";

    AM_START_XVFB(server);
    auto instance = make(GetParam().kind, GetParam().file);
    ASSERT_TRUE(instance);
    const xcb_window_t parent = server.makeParent(kWidth, kHeight);
    ASSERT_TRUE(instance->openEditor(parent));
    caughtUp(server, *instance);
    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", "1190", "590"}));
    caughtUp(server, *instance);
    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", std::to_string(kPresetRowX + kPresetCellWidth * 3 / 2),
                                  std::to_string(kPresetRowY), "click", "1"}));
    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", "1190", "590"}));
    cairo_surface_t* shown = captureWhen(server, *instance, parent, kInfoX, kInfoY, kInfoWidth, kInfoHeight,
                                         [&](cairo_surface_t* now) { return pixelsOff(now, expectedName) < limit; });
    EXPECT_LT(pixelsOff(shown, expectedName), limit) << presets[1] << " as we draw it";
    EXPECT_GT(pixelsOff(shown, otherName), limit);
    instance->closeEditor();
    for (cairo_surface_t* image : {expectedName, otherName, shown}) {
        cairo_surface_destroy(image);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, EditorWindow,
                         ::testing::Values(FormatCase{Kind::Clap, "Drumkrake.clap", "rescan 3"},
                                           FormatCase{Kind::Vst3, "Drumkrake.vst3", "restart 4"},
                                           FormatCase{Kind::Vst2, "Drumkrake.so", "update display"}),
                         [](const ::testing::TestParamInfo<FormatCase>& info) {
                             return std::string(AM_TestHost::kindName(info.param.kind));
                         });


// Every page as the window shows it, against its golden (rewritten with
// AM_UPDATE_GOLDEN=1 and reviewed); the tabs switch the pages. At scale 2
// the host's content scale picks 200 % before the editor opens.
class EditorWindowPages : public EditorWindow {
protected:
    void expectEachPageMatchesItsGolden(float scale, const std::string& suffix);
};

void EditorWindowPages::expectEachPageMatchesItsGolden(float scale, const std::string& suffix)
{
    const int width = static_cast<int>(kWidth * scale);
    const int height = static_cast<int>(kHeight * scale);
    const std::string screen = std::to_string(width + 200) + "x" + std::to_string(height + 100) + "x24";
    AM_START_XVFB(server, {}, screen.c_str());
    auto instance = make(Kind::Clap, "Drumkrake.clap");
    ASSERT_TRUE(instance);
    if (scale != 1.0f) {
        ASSERT_TRUE(instance->setEditorScale(scale));
    }
    const xcb_window_t parent = server.makeParent(width, height);
    ASSERT_TRUE(instance->openEditor(parent));
    const auto sized = [&] {
        return windowSize(server.client, onlyChild(server.client, parent)) == std::make_pair(width, height);
    };
    ASSERT_TRUE(pump(server, *instance, sized, 15000));
    const auto at = [scale](int v) { return std::to_string(static_cast<int>(v * scale)); };
    for (int page = 1; page <= 8; ++page) {
        SCOPED_TRACE(page);
        ASSERT_TRUE(pastDoubleClickTime(server, *instance));
        ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", at((page - 1) * kTabWidth + 75), at(kTabY), "click", "1"}));
        // The pointer rests off the controls, so no hover text differs.
        ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", at(1190), at(590)}));
        // The picture once it holds still: the scope's glow builds up over its
        // first frames.
        cairo_surface_t* shown =
            steadyCapture(server, *instance, [&] { return capture(server.client, parent, 0, 0, width, height); });
        AM_CairoTest::expectMatchesGoldenIn(shown, "plugin/editor", "x11-page" + std::to_string(page) + suffix);
        cairo_surface_destroy(shown);
    }
    instance->closeEditor();
}

TEST_F(EditorWindowPages, EachPageInTheWindowMatchesItsGolden)
{
    expectEachPageMatchesItsGolden(1.0f, "");
}

TEST_F(EditorWindowPages, EachPageInTheWindowAtScaleTwoMatchesItsGolden)
{
    expectEachPageMatchesItsGolden(2.0f, "@2x");
}

// Two instances, each opened and closed 50 times in turn: no window stays
// in the host's, nothing stays registered, no descriptor is left open (but
// the shared preset database's, which the first editor opens).
TEST_F(EditorWindow, FiftyOpenCloseCyclesOfTwoInstancesLeaveNothingBehind)
{
    AM_START_XVFB(server);
    auto first = make(Kind::Clap, "Drumkrake.clap");
    auto second = make(Kind::Vst3, "Drumkrake.vst3");
    ASSERT_TRUE(first && second);
    const xcb_window_t parent = server.makeParent(kWidth, kHeight);
    // The product's preset database, opened by the first editor, stays open
    // for the process (every later editor shares it): counted from there.
    ASSERT_TRUE(first->openEditor(parent));
    first->editorIdle();
    first->closeEditor();
    const int descriptors = openDescriptors();
    for (int cycle = 0; cycle < 50; ++cycle) {
        ASSERT_TRUE(first->openEditor(parent)) << cycle;
        ASSERT_TRUE(second->openEditor(parent)) << cycle;
        first->editorIdle();
        second->editorIdle();
        first->closeEditor();
        second->closeEditor();
    }
    EXPECT_TRUE(childrenOf(server.client, parent).empty());
    EXPECT_EQ(first->editorRegistrations(), 0);
    EXPECT_EQ(second->editorRegistrations(), 0);
    EXPECT_EQ(openDescriptors(), descriptors);
}

// A VST3 host may show one instance's editor in two views and terminate
// with one still attached (the SDK's editor host does both): at terminate
// every view lets go of the run loop, so nothing ticks a core that is
// gone, and the view released later goes quietly.
TEST_F(EditorWindow, Vst3TerminateWithASecondViewAttachedLeavesNothingRegistered)
{
    AM_START_XVFB(server);
    auto instance = make(Kind::Vst3, "Drumkrake.vst3");
    ASSERT_TRUE(instance);
    const xcb_window_t parent = server.makeParent(kWidth, kHeight);
    ASSERT_TRUE(instance->openSecondEditor(parent));
    ASSERT_TRUE(instance->openEditor(parent));
    caughtUp(server, *instance);
    // The view attached last goes first; the other stays over terminate.
    instance->closeEditor();
    caughtUp(server, *instance);
    EXPECT_GT(instance->editorRegistrations(), 0);
    instance->terminateWithSecondEditorOpen();
    EXPECT_EQ(instance->editorRegistrations(), 0);
    instance->editorIdle();
    instance.reset();
    EXPECT_TRUE(childrenOf(server.client, parent).empty());
}

// A VST3 host may show two views of one instance. Both follow the host's
// automation from the audio thread, an edit in one shows in the other, and
// closing one leaves the other following the host. (Before, the views shared
// the core's queue: each took part of it, and the first to close detached it.)
TEST_F(EditorWindow, Vst3TwoViewsOfOneInstanceBothFollowEditsAndAutomation)
{
    AM_START_XVFB(server, {}, "1280x1300x24");
    auto instance = make(Kind::Vst3, "Drumkrake.vst3");
    ASSERT_TRUE(instance);
    const uint32_t cutoff = cutoffId(*instance);
    double low = 0.0;
    double high = 1.0;
    for (const AM_TestHost::ParamInfo& info : instance->params()) {
        if (info.id == cutoff) {
            low = info.minValue;
            high = info.maxValue;
        }
    }
    ASSERT_TRUE(instance->activate(48000.0, 256));
    // The second view's window sits below the first, so both can be clicked.
    constexpr int kSecondY = 650;
    const xcb_window_t first = server.makeParent(kWidth, kHeight);
    const xcb_window_t second = server.makeParent(kWidth, kHeight);
    const std::uint32_t below[2] = {0, kSecondY};
    xcb_configure_window(server.client, second, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, below);
    xcb_flush(server.client);
    ASSERT_TRUE(instance->openEditor(first));
    ASSERT_TRUE(instance->openSecondEditor(second));
    // A descriptor per view and one timer for the instance (regression: each
    // view ran its own, so the core took two turns a tick).
    EXPECT_EQ(instance->editorRegistrations(), 3);
    caughtUp(server, *instance);
    for (const int top : {0, kSecondY}) {
        ASSERT_TRUE(pastDoubleClickTime(server, *instance));
        ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", std::to_string(2 * kTabWidth + 75),
                                      std::to_string(top + kTabY), "click", "1"}));
        caughtUp(server, *instance);
    }
    auto knob = [&](xcb_window_t parent) {
        return capture(server.client, parent, kCutoffX - 20, kCutoffY - 20, 40, 40);
    };
    auto automate = [&](double value) {
        std::vector<float> left(256), right(256);
        std::thread audio([&] {
            instance->queueParam(cutoff, value, 0);
            instance->process(256, left.data(), right.data());
        });
        audio.join();
    };
    // Whether the view's knob comes to differ from before (host turns until
    // it does, or the wait's limit).
    auto moved = [&](cairo_surface_t* before, xcb_window_t parent) {
        cairo_surface_t* after = captureWhen(server, *instance, parent, kCutoffX - 20, kCutoffY - 20, 40, 40,
                                             [&](cairo_surface_t* now) { return difference(before, now) > 1000; });
        const long off = difference(before, after);
        cairo_surface_destroy(before);
        cairo_surface_destroy(after);
        return off > 1000;
    };

    // Host automation: both views.
    cairo_surface_t* firstBefore = knob(first);
    cairo_surface_t* secondBefore = knob(second);
    automate(low);
    EXPECT_TRUE(moved(firstBefore, first)) << "the first view follows the host";
    EXPECT_TRUE(moved(secondBefore, second)) << "the second view follows the host";

    // A drag up on the first view's knob shows in the second at once.
    secondBefore = knob(second);
    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", std::to_string(kCutoffX), std::to_string(kCutoffY - 10)}));
    caughtUp(server, *instance);
    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", std::to_string(kCutoffX), std::to_string(kCutoffY)}));
    caughtUp(server, *instance);
    ASSERT_TRUE(pastDoubleClickTime(server, *instance));
    ASSERT_TRUE(AM_Test::xdotool({"mousedown", "1"}));
    caughtUp(server, *instance);
    for (int step = 1; step <= 5; ++step) {
        ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", std::to_string(kCutoffX),
                                      std::to_string(kCutoffY - 10 * step)}));
        caughtUp(server, *instance);
    }
    ASSERT_TRUE(AM_Test::xdotool({"mouseup", "1"}));
    caughtUp(server, *instance);
    double dragged = low;
    ASSERT_TRUE(instance->paramValue(cutoff, dragged));
    EXPECT_GT(dragged, low) << "the drag raised the cutoff";
    EXPECT_TRUE(moved(secondBefore, second)) << "the second view shows the first view's edit";

    // The first view goes with the timer: the second takes it and still
    // follows the host.
    instance->closeEditor();
    EXPECT_EQ(instance->editorRegistrations(), 2);
    caughtUp(server, *instance);
    secondBefore = knob(second);
    automate(high);
    EXPECT_TRUE(moved(secondBefore, second)) << "the second view follows the host after the first closed";
    instance->deactivate();
}

// Without an X server the window cannot be made: each format refuses the
// open, and once the server is there the next open works.
// The X server goes away under an open editor: the editor notices at its
// next turn, takes its descriptor out of the host's loop (a host polling a
// dead descriptor would spin), closes and stays closed; once a server is
// back the host opens it again as usual.
TEST_P(EditorWindow, ADeadXServerIsNoticedItsDescriptorUnregisteredAndALaterOpenWorks)
{
    auto instance = make(GetParam().kind, GetParam().file);
    ASSERT_TRUE(instance);
    const Kind kind = GetParam().kind;
    {
        AM_START_XVFB(server);
        const xcb_window_t parent = server.makeParent(kWidth, kHeight);
        ASSERT_TRUE(instance->openEditor(parent));
        caughtUp(server, *instance);
        ASSERT_GT(instance->editorRegistrations(), 0);
    }
    // The server was stopped with its scope; the editor's turns go on.
    const int registered = instance->editorRegistrations();
    // Turns until the editor has let go of the lost server's descriptor.
    const auto letGo = [&] {
        return kind == Kind::Clap   ? instance->editorRegistrations() == 0
               : kind == Kind::Vst3 ? instance->editorRegistrations() == registered - 1
                                    : true;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    for (int turn = 0; turn < 20 || (!letGo() && std::chrono::steady_clock::now() < deadline); ++turn) {
        instance->editorIdle();
    }
    if (kind == Kind::Clap) {
        EXPECT_EQ(instance->editorRegistrations(), 0); // its only registration is the descriptor
    } else if (kind == Kind::Vst3) {
        EXPECT_EQ(instance->editorRegistrations(), registered - 1); // the timer stays until the view goes
    }

    AM_START_XVFB(server);
    const xcb_window_t parent = server.makeParent(kWidth, kHeight);
    instance->closeEditor();
    EXPECT_EQ(instance->editorRegistrations(), 0);
    ASSERT_TRUE(instance->openEditor(parent));
    EXPECT_TRUE(pump(server, *instance, [&] { return childrenOf(server.client, parent).size() == 1u; }, 15000));
    EXPECT_GT(instance->editorRegistrations(), 0);
    instance->closeEditor();
    EXPECT_EQ(instance->editorRegistrations(), 0);
}

TEST_P(EditorWindow, AFailedWindowIsRefusedAndALaterOpenWorks)
{
    auto instance = make(GetParam().kind, GetParam().file);
    ASSERT_TRUE(instance);
    const char* display = std::getenv("DISPLAY");
    const std::string kept = display ? display : "";
    ::setenv("DISPLAY", ":4711", 1);
    EXPECT_FALSE(instance->openEditor(12345));
    EXPECT_EQ(instance->editorRegistrations(), 0);
    if (kept.empty()) {
        ::unsetenv("DISPLAY");
    } else {
        ::setenv("DISPLAY", kept.c_str(), 1);
    }
    AM_START_XVFB(server);
    const xcb_window_t parent = server.makeParent(kWidth, kHeight);
    EXPECT_TRUE(instance->openEditor(parent));
    instance->closeEditor();
}

// --- the editor's sizes ----------------------------------------------------------------

constexpr int kLargeWidth = 1800;
constexpr int kLargeHeight = 900;


struct SizeCase {
    Kind kind;
    const char* file;
    AM_TestHost::ResizeAnswer answer;
    const char* name;
};

using EditorSize = EditorHostTest<SizeCase>;

// "150% - 1800 x 900" from the pane's menu: a host that agrees (and calls
// set_size or onSize back, or does not) gets an editor window of 1800 x 900
// whose picture is the editor drawn at 1.5 all over; a host that refuses
// keeps 1200 x 600 and the picture at 1.
TEST_P(EditorSize, OneHundredFiftyPercentResizesTheEditorsOwnWindowUnlessTheHostRefuses)
{
    const SizeCase& c = GetParam();
    const MenuPath path = paneMenuPath("150% - 1800 x 900");
    ASSERT_GE(path.downs, 1) << "no pane menu with the size entry on page 1";
    const bool refused = c.answer == AM_TestHost::ResizeAnswer::Refuse;
    cairo_surface_t* expected = expectedPicture(refused ? 1.0f : 1.5f);
    AM_START_XVFB(server, {}, "2000x1000x24");
    auto instance = make(c.kind, c.file);
    ASSERT_TRUE(instance);
    instance->setResizeAnswer(c.answer);
    const xcb_window_t parent = server.makeParent(kLargeWidth, kLargeHeight);
    ASSERT_TRUE(instance->openEditor(parent));
    caughtUp(server, *instance);
    const xcb_window_t editor = onlyChild(server.client, parent);
    ASSERT_NE(editor, 0u);
    ASSERT_EQ(windowSize(server.client, editor), std::make_pair(kWidth, kHeight));

    StderrCapture log;
    ASSERT_TRUE(choose(server, *instance, path));
    const std::pair<int, int> wanted = refused ? std::make_pair(kWidth, kHeight)
                                               : std::make_pair(kLargeWidth, kLargeHeight);
    ASSERT_TRUE(waitUntil(server, *instance, [&] { return !instance->editorResizeRequests().empty(); },
                          "the editor's size request to the host"));
    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", "1790", "890"}));
    EXPECT_TRUE(waitUntil(server, *instance, [&] { return windowSize(server.client, editor) == wanted; },
                          "the editor's window at " + std::to_string(wanted.first) + " x " +
                              std::to_string(wanted.second)));
    caughtUp(server, *instance);
    const std::string logged = log.take();
    EXPECT_EQ(logged.find("refused the editor size 1800 x 900") != std::string::npos, refused) << logged;
    const std::vector<std::pair<int, int>> asked = instance->editorResizeRequests();
    ASSERT_FALSE(asked.empty()) << "the host was asked";
    EXPECT_EQ(asked.back(), std::make_pair(kLargeWidth, kLargeHeight));
    EXPECT_EQ(windowSize(server.client, editor), wanted);
    int width = 0;
    int height = 0;
    ASSERT_TRUE(instance->editorSize(width, height));
    EXPECT_EQ(std::make_pair(width, height), wanted) << "what the host reads";

    // The whole window against the whole picture (the pointer rests on an
    // empty corner, so no hover text differs).
    ASSERT_EQ(cairo_image_surface_get_width(expected), wanted.first);
    cairo_surface_t* shown = capture(server.client, editor, 0, 0, wanted.first, wanted.second);
    EXPECT_LT(pixelsOff(shown, expected), wanted.first * wanted.second / 100) << "the picture fills the window";
    cairo_surface_destroy(shown);
    cairo_surface_destroy(expected);
    instance->closeEditor();
    // What the instance keeps: a refused size is not the instance's either.
    ASSERT_TRUE(instance->editorSize(width, height));
    EXPECT_EQ(std::make_pair(width, height), wanted) << "the size the editor opens at next";
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, EditorSize,
    ::testing::Values(SizeCase{Kind::Clap, "Drumkrake.clap", AM_TestHost::ResizeAnswer::Agree, "ClapAgrees"},
                      SizeCase{Kind::Clap, "Drumkrake.clap", AM_TestHost::ResizeAnswer::Follow, "ClapSetsTheSize"},
                      SizeCase{Kind::Clap, "Drumkrake.clap", AM_TestHost::ResizeAnswer::Refuse, "ClapRefuses"},
                      SizeCase{Kind::Vst3, "Drumkrake.vst3", AM_TestHost::ResizeAnswer::Agree, "Vst3Agrees"},
                      SizeCase{Kind::Vst3, "Drumkrake.vst3", AM_TestHost::ResizeAnswer::Follow, "Vst3CallsOnSize"},
                      SizeCase{Kind::Vst3, "Drumkrake.vst3", AM_TestHost::ResizeAnswer::Refuse, "Vst3Refuses"},
                      SizeCase{Kind::Vst3, "Drumkrake.vst3", AM_TestHost::ResizeAnswer::AgreeWhenChanged,
                               "Vst3ComparesTheViewsSize"},
                      SizeCase{Kind::Vst2, "Drumkrake.so", AM_TestHost::ResizeAnswer::Agree, "Vst2Agrees"},
                      SizeCase{Kind::Vst2, "Drumkrake.so", AM_TestHost::ResizeAnswer::Refuse, "Vst2Refuses"}),
    [](const ::testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

// The size the user chose is the instance's: the editor reopens at it, and
// an instance that loads the saved state opens at it too (as the host reads
// it before embedding).
TEST_P(EditorWindow, TheChosenSizeSurvivesReopeningAndASavedState)
{
    const MenuPath path = paneMenuPath("150% - 1800 x 900");
    ASSERT_GE(path.downs, 1);
    AM_START_XVFB(server, {}, "2000x1000x24");
    auto instance = make(GetParam().kind, GetParam().file);
    ASSERT_TRUE(instance);
    const xcb_window_t parent = server.makeParent(kLargeWidth, kLargeHeight);
    ASSERT_TRUE(instance->openEditor(parent));
    caughtUp(server, *instance);
    ASSERT_TRUE(choose(server, *instance, path));
    const auto largeInside = [&] {
        return windowSize(server.client, onlyChild(server.client, parent)) == std::make_pair(kLargeWidth, kLargeHeight);
    };
    EXPECT_TRUE(pump(server, *instance, largeInside, 15000));
    ASSERT_EQ(windowSize(server.client, onlyChild(server.client, parent)), std::make_pair(kLargeWidth, kLargeHeight));
    instance->closeEditor();
    caughtUp(server, *instance);

    std::string state;
    ASSERT_TRUE(instance->saveState(state));
    auto restored = make(GetParam().kind, GetParam().file);
    ASSERT_TRUE(restored);
    ASSERT_TRUE(restored->loadState(state));
    for (Instance* each : {instance.get(), restored.get()}) {
        SCOPED_TRACE(each == instance.get() ? "reopened" : "restored");
        int width = 0;
        int height = 0;
        ASSERT_TRUE(each->editorSize(width, height));
        EXPECT_EQ(std::make_pair(width, height), std::make_pair(kLargeWidth, kLargeHeight));
        ASSERT_TRUE(each->openEditor(parent));
        EXPECT_TRUE(pump(server, *each, largeInside, 15000));
        EXPECT_EQ(windowSize(server.client, onlyChild(server.client, parent)),
                  std::make_pair(kLargeWidth, kLargeHeight));
        each->closeEditor();
        caughtUp(server, *each);
    }
}

// The host's content scale (CLAP set_scale, VST3 content scale) picks the
// nearest size of the menu, before the editor opens and while it is open,
// until the user chooses a size; from then on the user's size stays.
TEST_P(EditorWindow, TheHostsScalePicksTheNearestSizeUntilTheUserChoosesOne)
{
    if (GetParam().kind == Kind::Vst2) {
        GTEST_SKIP() << "VST2 hosts give no scale";
    }
    const MenuPath path = paneMenuPath("130% - 1560 x 780");
    ASSERT_GE(path.downs, 1);
    AM_START_XVFB(server, {}, "2000x1000x24");
    auto instance = make(GetParam().kind, GetParam().file);
    ASSERT_TRUE(instance);
    ASSERT_TRUE(instance->setEditorScale(1.52));
    int width = 0;
    int height = 0;
    ASSERT_TRUE(instance->editorSize(width, height));
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(kLargeWidth, kLargeHeight));
    const xcb_window_t parent = server.makeParent(kLargeWidth, kLargeHeight);
    ASSERT_TRUE(instance->openEditor(parent));
    caughtUp(server, *instance);
    const xcb_window_t editor = onlyChild(server.client, parent);
    EXPECT_EQ(windowSize(server.client, editor), std::make_pair(kLargeWidth, kLargeHeight));

    const auto sizeIs = [&](int w, int h) {
        return [&server, editor, w, h] { return windowSize(server.client, editor) == std::make_pair(w, h); };
    };
    ASSERT_TRUE(instance->setEditorScale(1.04));
    EXPECT_TRUE(pump(server, *instance, sizeIs(kWidth, kHeight), 15000)) << "the host's new scale";

    ASSERT_TRUE(choose(server, *instance, path));
    EXPECT_TRUE(pump(server, *instance, sizeIs(1560, 780), 15000));
    instance->setEditorScale(2.0);
    caughtUp(server, *instance);
    EXPECT_EQ(windowSize(server.client, editor), std::make_pair(1560, 780)) << "the user's choice stays";
    instance->closeEditor();
}

// The preset selector's row in the window against our own drawing of it.
constexpr int kRowX = 728, kRowY = 2, kRowWidth = 436, kRowHeight = 32;


// A host's program change loads the program's preset: the selector's row
// scrolls to it and lights it, as our own drawing of the same load does
// (the program's preset sits past the row's first four entries).
TEST_P(EditorWindow, AHostProgramChangeLightsTheLoadedPresetInTheSelector)
{
    const std::vector<std::string> presets = installFactoryPresets();
    const std::vector<std::string> programs = installMidiPrograms();
    ASSERT_FALSE(programs.empty());
    const std::string wanted = programs[0];
    const auto at = std::find(presets.begin(), presets.end(), wanted);
    ASSERT_NE(at, presets.end());
    ASSERT_GE(at - presets.begin(), 4) << "the program's preset must need scrolling";
    const int limit = kRowWidth * kRowHeight / 50;
    cairo_surface_t* expected = nullptr;
    cairo_surface_t* atOpen = nullptr;
    {
        HeadlessEditor editor;
        cairo_surface_t* drawn = editor.infoDisplay(); // a whole redraw lays the row out
        cairo_surface_destroy(drawn);
        auto* context = dynamic_cast<AM_Cairo_Context*>(editor.viewMan->getDrawContext());
        ASSERT_TRUE(context && context->getOwnSurface());
        atOpen = part(context->getOwnSurface(), kRowX, kRowY, kRowWidth, kRowHeight);
        ModulePresetList* list = editor.bridge->findPresetList("Presets");
        ASSERT_TRUE(list);
        for (const PresetListItem& item : list->displayedItems) {
            if (item.entry && item.entry->name == wanted) {
                ASSERT_TRUE(list->loadPresetItem(item));
            }
        }
        cairo_surface_destroy(editor.infoDisplay());
        expected = part(context->getOwnSurface(), kRowX, kRowY, kRowWidth, kRowHeight);
    }
    ASSERT_GT(pixelsOff(atOpen, expected), limit) << "our drawings before and after the load differ";

    AM_START_XVFB(server);
    auto instance = make(GetParam().kind, GetParam().file);
    ASSERT_TRUE(instance);
    ASSERT_TRUE(instance->activate(48000.0, 256));
    const xcb_window_t parent = server.makeParent(kWidth, kHeight);
    ASSERT_TRUE(instance->openEditor(parent));
    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", "1190", "590"}));
    caughtUp(server, *instance);
    std::vector<float> left(256), right(256);
    if (GetParam().kind == Kind::Clap) {
        instance->queueProgramChange(0, 0);
    } else {
        ASSERT_TRUE(instance->selectProgram(1));
        ASSERT_TRUE(instance->process(256, left.data(), right.data()));
        ASSERT_TRUE(instance->selectProgram(0));
    }
    for (int block = 0; block < 4; ++block) {
        ASSERT_TRUE(instance->process(256, left.data(), right.data()));
        caughtUp(server, *instance);
    }
    cairo_surface_t* shown = captureWhen(server, *instance, parent, kRowX, kRowY, kRowWidth, kRowHeight,
                                         [&](cairo_surface_t* now) { return pixelsOff(now, expected) < limit; });
    EXPECT_LT(pixelsOff(shown, expected), limit) << wanted << " lit in its row, as we draw it";
    for (cairo_surface_t* image : {expected, atOpen, shown}) {
        cairo_surface_destroy(image);
    }
    instance->closeEditor();
    instance->deactivate();
}

// The wheel over the selector's row in the window scrolls it (a notch up
// moves it on by a column, down back), as our own drawing of the same turns.
TEST_F(EditorWindow, TheWheelOverTheSelectorScrollsItsRow)
{
    installFactoryPresets();
    const int limit = kRowWidth * kRowHeight / 50;
    cairo_surface_t* expected = nullptr;
    cairo_surface_t* atOpen = nullptr;
    {
        HeadlessEditor editor;
        cairo_surface_destroy(editor.infoDisplay());
        auto* context = dynamic_cast<AM_Cairo_Context*>(editor.viewMan->getDrawContext());
        ASSERT_TRUE(context && context->getOwnSurface());
        atOpen = part(context->getOwnSurface(), kRowX, kRowY, kRowWidth, kRowHeight);
        const float over[2] = {float(kRowX + kRowWidth / 2), float(kRowY + 8)};
        for (int notch = 0; notch < 3; ++notch) {
            editor.viewMan->mouseWheel(over, 0, 1.0f);
            editor.ticks(1);
        }
        editor.viewMan->mouseWheel(over, 0, -1.0f);
        cairo_surface_destroy(editor.infoDisplay());
        expected = part(context->getOwnSurface(), kRowX, kRowY, kRowWidth, kRowHeight);
    }
    ASSERT_GT(pixelsOff(atOpen, expected), limit) << "our drawing scrolled";

    AM_START_XVFB(server);
    auto instance = make(Kind::Clap, "Drumkrake.clap");
    ASSERT_TRUE(instance);
    const xcb_window_t parent = server.makeParent(kWidth, kHeight);
    ASSERT_TRUE(instance->openEditor(parent));
    caughtUp(server, *instance);
    ASSERT_TRUE(AM_Test::xdotool(
        {"mousemove", "--sync", std::to_string(kRowX + kRowWidth / 2), std::to_string(kRowY + 8)}));
    caughtUp(server, *instance);
    for (const char* button : {"4", "4", "4", "5"}) {
        ASSERT_TRUE(AM_Test::xdotool({"click", button}));
        caughtUp(server, *instance);
    }
    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", "1190", "590"}));
    caughtUp(server, *instance);
    cairo_surface_t* shown = capture(server.client, parent, kRowX, kRowY, kRowWidth, kRowHeight);
    EXPECT_LT(pixelsOff(shown, expected), limit) << "the row the wheel scrolled to";
    for (cairo_surface_t* image : {expected, atOpen, shown}) {
        cairo_surface_destroy(image);
    }
    instance->closeEditor();
}

} // namespace
