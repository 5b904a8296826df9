// The editor's pages end to end in the project's CLAP test host, driven
// with xdotool as a user would: a modulation source dragged onto the
// amplifier's source selector sets it in the engine and the undo button
// clears it; a click on the keyboard plays a note and the engine's held-key
// map comes back into the window; the size switch's 150% resizes the window
// through the host and a gamma choice changes the pictures; a saved and
// restored instance reopens on its page and at its size. Where things are
// comes from our own headless editor of the same installation.

#include "AM_EditorWindowSupport.h"

#include "AM_View/Controls/Keyboards/AM_View_KeyboardV2.h"
#include "AM_View/Controls/Presets/AM_View_InitPluginState.h"


namespace {

using namespace AM_EditorWindowTest;

constexpr int kLargeWidth = 1800;
constexpr int kLargeHeight = 900;

// A control's rectangle in editor units (scale 1), from our own editor.
std::array<float, 4> boundsOf(const char* name)
{
    HeadlessEditor editor;
    auto* control =
        dynamic_cast<AM_ViewControl*>(AM_GuiObject::findChildByName(editor.viewMan->getFirstTopControl(), name));
    std::array<float, 4> at{};
    if (control) {
        std::copy(control->getBounds(), control->getBounds() + 4, at.begin());
    }
    return at;
}

// The Down presses from the size switch's first entry to the entry titled
// wanted (and, for a submenu's entry, to its parent): as the helper's menu
// counts them, from our own editor's menu table. -1 when there is none.
struct SwitchPath {
    int downs = -1;
    int childDowns = -1;
};

SwitchPath sizeSwitchPath(const std::string& wanted, const std::string& parent = {})
{
    HeadlessEditor editor;
    const std::array<float, 4> at = boundsOf("SizeSwitch");
    const float point[2] = {at[0] + at[2] / 2, at[1] + at[3] / 2};
    editor.viewMan->mouseDown(point, 0);
    editor.viewMan->mouseUp(point);
    SwitchPath path;
    int selectable = 0;
    int parentMenu = -1;
    const std::vector<AM_MenuEntry>& entries = editor.viewMan->getMenuEntries();
    for (size_t i = 0; i < entries.size(); ++i) {
        const AM_MenuEntry& entry = entries[i];
        if ((entry.flags & AM_MenuTable::PARENT_MASK) != 0 || (entry.flags & AM_MenuTable::SEPARATOR) || !entry.title) {
            continue;
        }
        ++selectable;
        if (std::string(entry.title) == (parent.empty() ? wanted : parent)) {
            path.downs = selectable;
            parentMenu = static_cast<int>(i);
        }
    }
    if (!parent.empty() && parentMenu >= 0) {
        int child = 0;
        for (const AM_MenuEntry& entry : entries) {
            if ((entry.flags & AM_MenuTable::PARENT_MASK) == 0 || !entry.title) {
                continue;
            }
            ++child;
            if (std::string(entry.title) == wanted) {
                path.childDowns = child;
            }
        }
    }
    editor.viewMan->closeMenu();
    return path;
}

std::string at(float v, float scale = 1.0f)
{
    return std::to_string(static_cast<int>(std::lround(v * scale)));
}

// A value of the instance's patch as its saved state holds it ("<code>=<value>"
// in the module's "#cm=<module>" section); empty when there is none.
std::string patchValue(Instance& instance, const std::string& module, const std::string& code)
{
    std::string state;
    if (!instance.saveState(state)) {
        return {};
    }
    size_t at = state.find("#cm=" + module + "\n");
    const size_t end = at == std::string::npos ? at : state.find("#cm=", at + 4);
    while (at != std::string::npos && (at = state.find("\n" + code + "=", at)) != std::string::npos && at < end) {
        const size_t from = at + code.size() + 2;
        return state.substr(from, state.find_first_of("\r\n", from) - from);
    }
    return {};
}

class EditorPages : public EditorWindow {
protected:
    // A cable from an output plug to the plug of a module's selector.
    struct Cable {
        const char* output;
        const char* module;
        const char* selector;
        const char* depth;
    };
    // Cables drawn one after the other on page: the selectors, the sound
    // (with the depths up), save and restore.
    void drawsCablesBetweenPlugs(int page, const std::vector<Cable>& cables);
    // Drags a cable from the plug at from to the plug at to.
    void dragCable(AM_Test::Xvfb& server, Instance& instance, const std::array<float, 4>& from,
                   const std::array<float, 4>& to);
    // Shows page (1..8) through the page selector's cell.
    bool showPage(AM_Test::Xvfb& server, Instance& instance, int page, float scale = 1.0f)
    {
        const std::array<float, 4> selector = boundsOf("PageSelector");
        const float cell = (selector[2] - 3.0f) / 8.0f;
        const float x = selector[0] + 1.5f + cell * (static_cast<float>(page) - 0.5f);
        pastDoubleClickTime(server, instance);
        const bool clicked = AM_Test::xdotool(
            {"mousemove", "--sync", at(x, scale), at(selector[1] + 4, scale), "click", "1"});
        return caughtUp(server, instance) && clicked;
    }
    // Opens the size switch's menu with a click and walks it with the keyboard.
    bool chooseInSwitch(AM_Test::Xvfb& server, Instance& instance, const SwitchPath& path, float scale)
    {
        if (path.downs < 1) {
            return false;
        }
        const std::array<float, 4> sw = boundsOf("SizeSwitch");
        if (!pastDoubleClickTime(server, instance) || !AM_Test::xdotool({"mousemove", "--sync", at(sw[0] + sw[2] / 2, scale), at(sw[1] + sw[3] / 2, scale),
                               "click", "1"})) {
            return false;
        }
        // Keys go to the menu once it holds the keyboard.
        if (!waitUntil(server, instance, [&] { return AM_Test::helperMenuHoldsKeyboard(server.client); },
                       "the helper's menu holding the keyboard")) {
            return false;
        }
        std::vector<std::string> keys{"key", "--delay", "40"};
        keys.insert(keys.end(), size_t(path.downs), "Down");
        if (path.childDowns >= 1) {
            keys.push_back("Right");
            keys.insert(keys.end(), size_t(path.childDowns - 1), "Down");
        }
        keys.push_back("Return");
        return AM_Test::xdotool(keys) &&
               waitUntil(server, instance, [] { return AM_Test::helperWindowsShown() == 0; }, "the helper's menu gone");
    }
    // Renders a few blocks, so the engine hears what the editor sent and
    // its meters and maps come back.
    bool play(Instance& instance, int blocks)
    {
        std::vector<float> left(512);
        std::vector<float> right(512);
        float loudest = 0.0f;
        for (int b = 0; b < blocks; ++b) {
            if (!instance.process(512, left.data(), right.data())) {
                return false;
            }
            for (float v : left) {
                loudest = std::max(loudest, std::fabs(v));
            }
        }
        heard = std::max(heard, loudest);
        return true;
    }
    float heard = 0.0f;
};

// Counts the pixels of a capture that are of the held-key colour (the
// skin's accent, f0a23c, as the held-key images draw it over the keys).
int heldPixels(cairo_surface_t* picture)
{
    cairo_surface_flush(picture);
    const int width = cairo_image_surface_get_width(picture);
    const int height = cairo_image_surface_get_height(picture);
    const int stride = cairo_image_surface_get_stride(picture);
    const unsigned char* data = cairo_image_surface_get_data(picture);
    int count = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint32_t pixel = 0;
            std::memcpy(&pixel, data + y * stride + x * 4, 4);
            const int r = (pixel >> 16) & 0xff;
            const int g = (pixel >> 8) & 0xff;
            const int b = pixel & 0xff;
            count += r > 200 && g > 120 && g < 190 && b < 110 ? 1 : 0;
        }
    }
    return count;
}

TEST_F(EditorPages, AnLfoSourceDraggedOntoTheAmplifiersSelectorSetsItAndUndoClearsIt)
{
    const std::array<float, 4> source = boundsOf("Source 15");
    const std::array<float, 4> selector = boundsOf("VCA1 ModSrc");
    const std::array<float, 4> undo = boundsOf("UndoButton");
    ASSERT_GT(source[2], 0.0f) << "the first LFO source's assigner";
    ASSERT_GT(selector[2], 0.0f);
    AM_START_XVFB(server);
    auto instance = make(Kind::Clap, "Drumkrake.clap");
    ASSERT_TRUE(instance);
    ASSERT_EQ(patchValue(*instance, "VCA1", "ModSrc"), "0") << "the selector is kept with the patch";
    const xcb_window_t parent = server.makeParent(kWidth, kHeight);
    ASSERT_TRUE(instance->openEditor(parent));
    caughtUp(server, *instance);
    ASSERT_TRUE(showPage(server, *instance, 4)) << "the amplifiers' page shows the sources too";

    const float fromX = source[0] + source[2] / 2;
    const float fromY = source[1] + source[3] / 2;
    const float toX = selector[0] + selector[2] / 2;
    const float toY = selector[1] + selector[3] / 2;
    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", at(fromX), at(fromY - 4)}));
    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", at(fromX), at(fromY)}));
    caughtUp(server, *instance);
    ASSERT_TRUE(pastDoubleClickTime(server, *instance));
    ASSERT_TRUE(AM_Test::xdotool({"mousedown", "1"}));
    caughtUp(server, *instance);
    for (int step = 1; step <= 8; ++step) {
        const float t = static_cast<float>(step) / 8.0f;
        ASSERT_TRUE(AM_Test::xdotool(
            {"mousemove", "--sync", at(fromX + (toX - fromX) * t), at(fromY + (toY - fromY) * t)}));
        caughtUp(server, *instance);
    }
    ASSERT_TRUE(AM_Test::xdotool({"mouseup", "1"}));
    const auto modSourceIs = [&](const char* value) {
        return [&instance, value] { return patchValue(*instance, "VCA1", "ModSrc") == value; };
    };
    EXPECT_TRUE(pump(server, *instance, modSourceIs("15"), 15000));
    EXPECT_EQ(patchValue(*instance, "VCA1", "ModSrc"), "15") << "the selector takes the dragged source";

    ASSERT_TRUE(AM_Test::xdotool(
        {"mousemove", "--sync", at(undo[0] + undo[2] / 2), at(undo[1] + undo[3] / 2), "click", "1"}));
    EXPECT_TRUE(pump(server, *instance, modSourceIs("0"), 15000));
    EXPECT_EQ(patchValue(*instance, "VCA1", "ModSrc"), "0") << "one undo takes the assignment back";
    instance->closeEditor();
}

// A press on the keyboard plays the key: the note sounds, and the engine's
// held-key map, back in the editor, lights the key in the window until the
// release.
TEST_F(EditorPages, AKeyClickPlaysANoteAndTheHeldKeyMapComesBack)
{
    const std::array<float, 4> keys = boundsOf("Keyboard");
    ASSERT_GT(keys[2], 0.0f);
    AM_START_XVFB(server);
    auto instance = make(Kind::Clap, "Drumkrake.clap");
    ASSERT_TRUE(instance);
    ASSERT_TRUE(instance->activate(48000.0, 512));
    const xcb_window_t parent = server.makeParent(kWidth, kHeight);
    ASSERT_TRUE(instance->openEditor(parent));
    caughtUp(server, *instance);
    const int x = static_cast<int>(keys[0]), y = static_cast<int>(keys[1]);
    const int w = static_cast<int>(keys[2]), h = static_cast<int>(keys[3]);
    cairo_surface_t* before = capture(server.client, parent, x, y, w, h);
    const int litBefore = heldPixels(before);
    cairo_surface_destroy(before);

    // The E of the second octave, low on the key where no black key lies.
    const float keyX = keys[0] + 7.0f * 20.0f + 2.0f * 20.0f + 10.0f;
    const float keyY = keys[1] + keys[3] - 26.0f;
    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", at(keyX), at(keyY - 4)}));
    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", at(keyX), at(keyY)}));
    caughtUp(server, *instance);
    // Blocks played between the editor's turns until the window shows what
    // the engine's map says.
    const auto heldPixelsAfterPlaying = [&] {
        if (!play(*instance, 4)) {
            return -1;
        }
        cairo_surface_t* now = capture(server.client, parent, x, y, w, h);
        const int count = heldPixels(now);
        cairo_surface_destroy(now);
        return count;
    };
    ASSERT_TRUE(AM_Test::xdotool({"mousedown", "1"}));
    EXPECT_TRUE(waitUntil(server, *instance, [&] { return heldPixelsAfterPlaying() > litBefore + 200; },
                          "the held key drawn from the engine's map"));
    EXPECT_GT(heard, 0.001f) << "the note sounds";
    ASSERT_TRUE(AM_Test::xdotool({"mouseup", "1"}));
    EXPECT_TRUE(waitUntil(server, *instance,
                          [&] {
                              const int count = heldPixelsAfterPlaying();
                              return count >= 0 && count <= litBefore + 20;
                          },
                          "the key dark again after the release"));
    instance->closeEditor();
    instance->deactivate();
}

// The size switch's 150% asks the host for the larger window and the
// editor fills it; a gamma choice then draws the keyboard's images anew.
TEST_F(EditorPages, TheSizeSwitchResizesThroughTheHostAndAGammaChoiceChangesPixels)
{
    const SwitchPath size = sizeSwitchPath("150% - 1800 x 900");
    const SwitchPath gamma = sizeSwitchPath("darker", "Gamma");
    ASSERT_GE(size.downs, 1);
    ASSERT_GE(gamma.childDowns, 1);
    const std::array<float, 4> keys = boundsOf("Keyboard");
    AM_START_XVFB(server, {}, "2000x1000x24");
    auto instance = make(Kind::Clap, "Drumkrake.clap");
    ASSERT_TRUE(instance);
    const xcb_window_t parent = server.makeParent(kLargeWidth, kLargeHeight);
    ASSERT_TRUE(instance->openEditor(parent));
    caughtUp(server, *instance);
    const xcb_window_t editor = onlyChild(server.client, parent);
    ASSERT_EQ(windowSize(server.client, editor), std::make_pair(kWidth, kHeight));

    ASSERT_TRUE(chooseInSwitch(server, *instance, size, 1.0f));
    EXPECT_TRUE(pump(
        server, *instance,
        [&] { return windowSize(server.client, editor) == std::make_pair(kLargeWidth, kLargeHeight); }, 15000));
    ASSERT_FALSE(instance->editorResizeRequests().empty()) << "the host was asked";
    EXPECT_EQ(instance->editorResizeRequests().back(), std::make_pair(kLargeWidth, kLargeHeight));
    EXPECT_EQ(windowSize(server.client, editor), std::make_pair(kLargeWidth, kLargeHeight));

    // The keyboard at 150%, before and after the darker gamma.
    const auto keyboardPicture = [&] {
        return capture(server.client, editor, static_cast<int>(keys[0] * 1.5f), static_cast<int>(keys[1] * 1.5f),
                       static_cast<int>(keys[2] * 1.5f), static_cast<int>(keys[3] * 1.5f));
    };
    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", "1790", "890"}));
    caughtUp(server, *instance);
    cairo_surface_t* neutral = keyboardPicture();
    ASSERT_TRUE(chooseInSwitch(server, *instance, gamma, 1.5f));
    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", "1790", "890"}));
    // The light keys move least; a twenty-fifth of the picture is well
    // above what a redraw of the same gamma changes (nothing).
    const int changed = static_cast<int>(keys[2] * keys[3] * 2.25f / 25.0f);
    const auto drawnDarker = [&] {
        cairo_surface_t* darker = keyboardPicture();
        const int off = pixelsOff(neutral, darker);
        cairo_surface_destroy(darker);
        return off > changed;
    };
    EXPECT_TRUE(pump(server, *instance, drawnDarker, 15000)) << "the images are drawn darker";
    cairo_surface_destroy(neutral);
    instance->closeEditor();
}

// The page and the size are the instance's: a saved state loaded into a
// new instance opens its editor on the same page at the same size, with
// the same skin, as the window shows.
TEST_F(EditorPages, ASavedAndRestoredInstanceReopensOnItsPageSkinAndSize)
{
    const SwitchPath size = sizeSwitchPath("150% - 1800 x 900");
    ASSERT_GE(size.downs, 1);
    AM_START_XVFB(server, {}, "2000x1000x24");
    auto instance = make(Kind::Clap, "Drumkrake.clap");
    ASSERT_TRUE(instance);
    const xcb_window_t parent = server.makeParent(kLargeWidth, kLargeHeight);
    ASSERT_TRUE(instance->openEditor(parent));
    caughtUp(server, *instance);
    ASSERT_TRUE(showPage(server, *instance, 5));
    ASSERT_TRUE(chooseInSwitch(server, *instance, size, 1.0f));
    EXPECT_TRUE(pump(
        server, *instance,
        [&] {
            return windowSize(server.client, onlyChild(server.client, parent)) ==
                   std::make_pair(kLargeWidth, kLargeHeight);
        },
        15000));
    ASSERT_EQ(windowSize(server.client, onlyChild(server.client, parent)), std::make_pair(kLargeWidth, kLargeHeight));
    instance->closeEditor();
    caughtUp(server, *instance);

    std::string state;
    ASSERT_TRUE(instance->saveState(state));
    instance.reset();
    auto restored = make(Kind::Clap, "Drumkrake.clap");
    ASSERT_TRUE(restored);
    ASSERT_TRUE(restored->loadState(state));
    ASSERT_TRUE(restored->openEditor(parent));
    caughtUp(server, *restored);
    const xcb_window_t editor = onlyChild(server.client, parent);
    ASSERT_EQ(windowSize(server.client, editor), std::make_pair(kLargeWidth, kLargeHeight));
    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", "1790", "890"}));

    // What the window shows is our own drawing of the same editor on page 5
    // at 150% in the installed skin.
    HeadlessEditor expected;
    expected.viewMan->setScale(1.5f);
    expected.bridge->setPage(5);
    expected.viewMan->invalidateRect(nullptr);
    expected.viewMan->redraw(nullptr);
    auto* context = dynamic_cast<AM_Cairo_Context*>(expected.viewMan->getDrawContext());
    ASSERT_NE(context, nullptr);
    cairo_surface_t* drawn = part(context->getOwnSurface(), 0, 0, kLargeWidth, kLargeHeight);
    const auto showsPageFive = [&] {
        cairo_surface_t* shown = capture(server.client, editor, 0, 0, kLargeWidth, kLargeHeight);
        const int off = pixelsOff(shown, drawn);
        cairo_surface_destroy(shown);
        return off < kLargeWidth * kLargeHeight / 100;
    };
    EXPECT_TRUE(pump(server, *restored, showsPageFive, 15000)) << "page 5 of the same skin";
    cairo_surface_destroy(drawn);
    restored->closeEditor();
}

// A hit played through the test host moves the output level meter (page
// 1) and the scope (page 8, the right end of its frame) in the window: once
// the display is at rest (the same frame three turns in a row), a frame
// after the hit differs from it, at 100 % and at 150 %. The test waits for
// the change through host turns, never for a fixed time.
class EditorDisplays : public EditorPages {
protected:
    void expectAHitMovesTheOutputLevelAndTheScope(float scale);
};

void EditorDisplays::expectAHitMovesTheOutputLevelAndTheScope(float scale)
{
    const int width = static_cast<int>(kWidth * scale);
    const int height = static_cast<int>(kHeight * scale);
    const std::string screen = std::to_string(width + 200) + "x" + std::to_string(height + 100) + "x24";
    AM_START_XVFB(server, {}, screen.c_str());
    auto instance = make(Kind::Clap, "Drumkrake.clap");
    ASSERT_TRUE(instance);
    ASSERT_TRUE(instance->activate(48000.0, 512));
    if (scale != 1.0f) {
        ASSERT_TRUE(instance->setEditorScale(scale));
    }
    const xcb_window_t parent = server.makeParent(width, height);
    ASSERT_TRUE(instance->openEditor(parent));
    caughtUp(server, *instance);
    const xcb_window_t editor = onlyChild(server.client, parent);
    ASSERT_EQ(windowSize(server.client, editor), std::make_pair(width, height));
    ASSERT_TRUE(play(*instance, 8));

    // The scope is watched in the right end of its frame, which a picture
    // made at the wrong size (a corner of the frame) never reaches.
    const struct {
        int page;
        const char* control;
        int key;
        float from, to;
    } displays[] = {{1, "PCore outVU", 36, 0.0f, 1.0f}, {8, "Scope1 Plot", 38, 0.8f, 0.98f}};
    for (const auto& display : displays) {
        SCOPED_TRACE(display.control);
        const std::array<float, 4> box = boundsOf(display.control);
        ASSERT_GT(box[2], 0.0f);
        ASSERT_TRUE(showPage(server, *instance, display.page, scale));
        ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", at(1190, scale), at(590, scale)}));
        const auto frame = [&] {
            return capture(server.client, editor, static_cast<int>((box[0] + box[2] * display.from) * scale),
                           static_cast<int>(box[1] * scale),
                           static_cast<int>(box[2] * (display.to - display.from) * scale),
                           static_cast<int>(box[3] * scale));
        };
        // The display at rest: frames of three turns in a row agree.
        cairo_surface_t* before = steadyCapture(server, *instance, frame, 3);
        instance->queueNoteOn(display.key, 0.9, 0);
        EXPECT_TRUE(waitUntil(
            server, *instance,
            [&] {
                if (!play(*instance, 2)) {
                    return false;
                }
                cairo_surface_t* after = frame();
                const bool moved = pixelsOff(before, after) > 20;
                cairo_surface_destroy(after);
                return moved;
            },
            "the display moved by the hit"));
        instance->queueNoteOff(display.key, 0);
        ASSERT_TRUE(play(*instance, 4));
        cairo_surface_destroy(before);
    }
    instance->closeEditor();
    instance->deactivate();
}

TEST_F(EditorDisplays, AHitMovesTheOutputLevelAndTheScopeAt100)
{
    expectAHitMovesTheOutputLevelAndTheScope(1.0f);
}

TEST_F(EditorDisplays, AHitMovesTheOutputLevelAndTheScopeAt150)
{
    expectAHitMovesTheOutputLevelAndTheScope(1.5f);
}

// A note rendered offline by an instance after loading state: the left
// channel's samples.
std::vector<float> renderNote(Instance& instance, const std::string& state)
{
    std::vector<float> all;
    if (!instance.loadState(state)) {
        return all;
    }
    std::vector<float> left(512), right(512);
    for (int block = 0; block < 40; ++block) {
        if (block == 0) {
            instance.queueNoteOn(48, 0.9, 0);
        }
        if (!instance.process(512, left.data(), right.data())) {
            return {};
        }
        all.insert(all.end(), left.begin(), left.end());
    }
    instance.queueNoteOff(48, 0);
    return all;
}

// The state with one value of a module's section set ("<code>=<value>").
std::string withPatchValue(std::string state, const std::string& module, const std::string& code,
                           const std::string& value)
{
    const size_t section = state.find("#cm=" + module + "\n");
    const size_t at = section == std::string::npos ? section : state.find("\n" + code + "=", section);
    if (at != std::string::npos) {
        const size_t from = at + code.size() + 2;
        state.replace(from, state.find_first_of("\r\n", from) - from, value);
    }
    return state;
}

// Cables dragged from LFO output plugs (in the sources panel) to input
// plugs, on page 4 to the first amplifier's pan source, on page 5 to the
// envelopes' level sources, set those source selectors, change the sound,
// and come back with the saved state: the restored instance holds the same
// selector values, and its editor draws each cable where and in the colour
// the first one did. Each editor counts its own cables' colours, so the two
// cables of page 5 differ, and a cable's colour comes back from the patch
// whatever the process drew before (it came back in another colour).
TEST_F(EditorPages, ACableDrawnBetweenTwoPlugsChangesTheSoundAndSurvivesSaveAndRestore)
{
    const struct {
        int page;
        std::vector<Cable> cables;
    } cases[] = {
        {4, {{"Wire@LFO1 Tri", "VCA1", "PanSrc", "PanDpt"}}},
        {5, {{"Wire@LFO1 Tri", "ENV1", "LMSrc", "LMod"}}},
        {5, {{"Wire@LFO1 Tri", "ENV1", "LMSrc", "LMod"}, {"Wire@LFO1 Sqr", "ENV2", "LMSrc", "LMod"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.page << ", " << c.cables.size() << " cables");
        drawsCablesBetweenPlugs(c.page, c.cables);
    }
}

void EditorPages::dragCable(AM_Test::Xvfb& server, Instance& instance, const std::array<float, 4>& from,
                            const std::array<float, 4>& to)
{
    const float fromX = from[0] + from[2] / 2, fromY = from[1] + from[3] / 2;
    const float toX = to[0] + to[2] / 2, toY = to[1] + to[3] / 2;
    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", at(fromX), at(fromY - 4)}));
    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", at(fromX), at(fromY)}));
    caughtUp(server, instance);
    ASSERT_TRUE(pastDoubleClickTime(server, instance));
    ASSERT_TRUE(AM_Test::xdotool({"mousedown", "1"}));
    caughtUp(server, instance);
    for (int step = 1; step <= 8; ++step) {
        const float t = static_cast<float>(step) / 8.0f;
        ASSERT_TRUE(AM_Test::xdotool(
            {"mousemove", "--sync", at(fromX + (toX - fromX) * t), at(fromY + (toY - fromY) * t)}));
        caughtUp(server, instance);
    }
    ASSERT_TRUE(AM_Test::xdotool({"mouseup", "1"}));
}

void EditorPages::drawsCablesBetweenPlugs(int page, const std::vector<Cable>& cables)
{
    std::vector<std::array<float, 4>> froms, tos;
    for (const Cable& cable : cables) {
        froms.push_back(boundsOf(cable.output));
        tos.push_back(boundsOf((std::string(cable.module) + " " + cable.selector + " Plug").c_str()));
        ASSERT_GT(froms.back()[2], 0.0f) << cable.output;
        ASSERT_GT(tos.back()[2], 0.0f) << cable.module << " " << cable.selector;
    }
    AM_START_XVFB(server);
    auto instance = make(Kind::Clap, "Drumkrake.clap");
    ASSERT_TRUE(instance);
    std::string plain;
    ASSERT_TRUE(instance->saveState(plain));
    const xcb_window_t parent = server.makeParent(kWidth, kHeight);
    ASSERT_TRUE(instance->openEditor(parent));
    caughtUp(server, *instance);
    ASSERT_TRUE(showPage(server, *instance, page));

    std::vector<std::string> sources;
    for (size_t i = 0; i < cables.size(); ++i) {
        const Cable& cable = cables[i];
        ASSERT_EQ(patchValue(*instance, cable.module, cable.selector), "0");
        dragCable(server, *instance, froms[i], tos[i]);
        if (HasFatalFailure()) {
            return;
        }
        const bool plugged =
            pump(server, *instance, [&] { return patchValue(*instance, cable.module, cable.selector) != "0"; });
        ASSERT_TRUE(plugged) << "the cable sets the source selector of " << cable.module;
        sources.push_back(patchValue(*instance, cable.module, cable.selector));
    }
    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", "1190", "590"}));
    caughtUp(server, *instance);
    cairo_surface_t* drawn = capture(server.client, parent, 0, 0, kWidth, kHeight);
    std::string cabled;
    ASSERT_TRUE(instance->saveState(cabled));
    instance->closeEditor();
    instance.reset();

    auto restored = make(Kind::Clap, "Drumkrake.clap");
    ASSERT_TRUE(restored);
    ASSERT_TRUE(restored->loadState(cabled));
    for (size_t i = 0; i < cables.size(); ++i) {
        EXPECT_EQ(patchValue(*restored, cables[i].module, cables[i].selector), sources[i])
            << "the cable comes back with the state";
    }
    ASSERT_TRUE(restored->openEditor(parent));
    caughtUp(server, *restored);
    // The pointer rests where it rested for the first picture (a move to
    // where it is already waits for nothing: it goes away first).
    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", "1180", "580"}));
    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", "1190", "590"}));
    caughtUp(server, *restored);
    const auto sameCables = [&] {
        cairo_surface_t* shown = capture(server.client, parent, 0, 0, kWidth, kHeight);
        const bool same = pixelsOff(drawn, shown) < kWidth * kHeight / 200;
        cairo_surface_destroy(shown);
        return same;
    };
    EXPECT_TRUE(waitUntil(server, *restored, sameCables, "the restored editor's picture of the same cables"));
    cairo_surface_destroy(drawn);
    restored->closeEditor();

    // With the depths up, the cables change the sound (the pan moves it
    // between the sides, the envelope's level follows the LFO).
    std::string plainUp = plain, cabledUp = cabled;
    for (const Cable& cable : cables) {
        plainUp = withPatchValue(plainUp, cable.module, cable.depth, "100.00");
        cabledUp = withPatchValue(cabledUp, cable.module, cable.depth, "100.00");
    }
    restored->setOffline(true);
    ASSERT_TRUE(restored->activate(48000.0, 512));
    const std::vector<float> before = renderNote(*restored, plainUp);
    const std::vector<float> after = renderNote(*restored, cabledUp);
    restored->deactivate();
    ASSERT_EQ(before.size(), after.size());
    ASSERT_FALSE(before.empty());
    double difference = 0.0;
    for (size_t i = 0; i < before.size(); ++i) {
        difference = std::max(difference, static_cast<double>(std::fabs(before[i] - after[i])));
    }
    EXPECT_GT(difference, 1e-3) << "the cables change the sound";
}

// Init after a preset, as a user does it: the information display's menu
// entry "init", then "OK" in the box that asks first. The display drops the
// preset's name and shows the init patch's line, as our own editor draws
// it. Before, the init patch went in and the display kept the old name.
TEST_F(EditorPages, InitFromTheInformationDisplayClearsThePresetsName)
{
    const std::vector<std::string> presets = installFactoryPresets();
    ASSERT_GE(presets.size(), 2u);
    MenuPath init;
    std::array<float, 4> confirm{};
    {
        HeadlessEditor editor;
        const float point[2] = {kInfoX + kInfoWidth / 2.0f, kInfoY + kInfoHeight / 2.0f};
        editor.viewMan->mouseDown(point, AM_InputModifier::CONTEXT);
        editor.viewMan->mouseUp(point);
        int selectable = 0;
        for (const AM_MenuEntry& entry : editor.viewMan->getMenuEntries()) {
            if ((entry.flags & AM_MenuTable::PARENT_MASK) != 0 || (entry.flags & AM_MenuTable::SEPARATOR) ||
                !entry.title) {
                continue;
            }
            ++selectable;
            if (std::string(entry.title) == "init") {
                init = {point[0], point[1], selectable};
            }
        }
        editor.viewMan->closeMenu();
        AM_View_InitPlugiStateMessageBox(editor.viewMan.get()).show();
        editor.ticks(5);
        if (auto* button = dynamic_cast<AM_ViewControl*>(
                AM_GuiObject::findChildByName(editor.viewMan->getFirstTopControl(), "ModalMessageConfirmButton"))) {
            std::copy(button->getBounds(), button->getBounds() + 4, confirm.begin());
        }
    }
    // What the display shows for the init patch, as our own editor draws it.
    cairo_surface_t* initShown = nullptr;
    {
        HeadlessEditor editor;
        char initial[] = "initialize";
        editor.viewMan->broadcast(0, AM_ControlMessage::PRESET_NAME, 0, initial);
        editor.ticks();
        initShown = editor.infoDisplay();
    }
    ASSERT_GE(init.downs, 1) << "the display's menu has \"init\"";
    ASSERT_GT(confirm[2], 0.0f) << "the box has its confirm button";

    AM_START_XVFB(server);
    auto instance = make(Kind::Clap, "Drumkrake.clap");
    ASSERT_TRUE(instance);
    const xcb_window_t parent = server.makeParent(kWidth, kHeight);
    ASSERT_TRUE(instance->openEditor(parent));
    caughtUp(server, *instance);
    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", "1190", "590"}));
    caughtUp(server, *instance);
    const auto info = [&] { return capture(server.client, parent, kInfoX, kInfoY, kInfoWidth, kInfoHeight); };
    const int limit = kInfoWidth * kInfoHeight / 100;
    cairo_surface_t* unnamed = info();
    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", std::to_string(kPresetRowX + kPresetCellWidth * 3 / 2),
                                  std::to_string(kPresetRowY), "click", "1"}));
    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", "1190", "590"}));
    cairo_surface_t* named = nullptr;
    ASSERT_TRUE(pump(server, *instance, [&] {
        cairo_surface_t* now = info();
        const bool changed = pixelsOff(now, unnamed) > limit;
        if (changed) {
            named = now;
        } else {
            cairo_surface_destroy(now);
        }
        return changed;
    })) << "the preset's name is shown";

    const std::array<float, 4> button = confirm;
    cairo_surface_t* boxless = capture(server.client, parent, int(button[0]), int(button[1]), int(button[2]),
                                       int(button[3]));
    ASSERT_TRUE(choose(server, *instance, init));
    ASSERT_TRUE(pump(server, *instance, [&] {
        cairo_surface_t* now = capture(server.client, parent, int(button[0]), int(button[1]), int(button[2]),
                                       int(button[3]));
        const bool shown = pixelsOff(now, boxless) > int(button[2] * button[3] / 10);
        cairo_surface_destroy(now);
        return shown;
    })) << "the box asks first";
    cairo_surface_destroy(boxless);
    ASSERT_TRUE(pastDoubleClickTime(server, *instance));
    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", at(button[0] + button[2] / 2), at(button[1] + button[3] / 2),
                                  "click", "1"}));
    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", "1190", "590"}));
    bool cleared = false;
    pump(server, *instance, [&] {
        cairo_surface_t* now = info();
        cleared = pixelsOff(now, named) > limit && pixelsOff(now, initShown) < limit;
        cairo_surface_destroy(now);
        return cleared;
    });
    EXPECT_TRUE(cleared) << "the display drops " << presets[1] << " and shows no preset's name";
    std::string state;
    ASSERT_TRUE(instance->saveState(state));
    EXPECT_EQ(state.find(presets[1]), std::string::npos) << "the state names the preset before";
    cairo_surface_destroy(unnamed);
    cairo_surface_destroy(named);
    cairo_surface_destroy(initShown);
    instance->closeEditor();
}

} // namespace
