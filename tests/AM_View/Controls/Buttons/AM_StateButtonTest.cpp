// The state button: what a fresh one draws and takes, the progress split,
// the icon style, drawing clipped to the context, an invalid state, and the
// delegates that own its behaviour.

#include "AM_View/Controls/Buttons/AM_StateButton.h"

#include "AM_View/Controls/AM_ControlDelegates.h"
#include "AM_View/support/AM_ControlRig.h"
#include "AM_View/support/AM_FakeGraphics.h"
#include "AM_View/support/AM_LogCapture.h"
#include "graphics/linux/AM_CairoTestSupport.h"

#include <gtest/gtest.h>

namespace {

using B = AM_StateButton::Control;
using S = AM_StateButton::State;

// One object fills all three delegate roles, so a test can tell from presses whether a click got
// past the menu delegate to the mouse delegate.
struct Owner : AM_View_MouseDelegate, AM_View_MenuDelegate, AM_View_ProgressDelegate {
    bool mouseDown(AM_ViewControl*, const float[2], int32_t) override
    {
        ++presses;
        return true;
    }
    AM_ContextClickResult contextClick(AM_ViewControl*, const float[2], int32_t) override { return {true, false}; }
    float getProgress(AM_ViewControl*) override { return progress; }
    int32_t presses = 0;
    float progress = 0.25f;
};

// The button covers x 10 to 50 and y 20 to 32. It gets no colours here: a test that wants a fill
// puts back or bar into states[0] itself, so the first test can draw an untouched button.
struct ButtonRig : AM_ControlRig {
    B* button = nullptr;
    AM_Colour* back = new AM_Colour(&viewMan, "back", 0x101010FF);
    AM_Colour* bar = new AM_Colour(&viewMan, "bar", 0x20C020FF);
    ButtonRig()
    {
        viewMan.addColour(back);
        viewMan.addColour(bar);
        const float rect[4] = {10, 20, 40, 12};
        button = make<B>("StateButton", rect);
    }
};

TEST(StateButton, AFreshButtonDrawsNothingAndTakesNoPresses)
{
    ButtonRig rig;
    rig.button->draw(rig.fixed);
    EXPECT_TRUE(rig.fixed.fills.empty());
    EXPECT_TRUE(rig.fixed.texts.empty());
    const float point[2] = {12, 22};
    EXPECT_FALSE(rig.button->mouseDown(point, 0));
}

TEST(StateButton, ProgressSplitsTheButtonIntoProgressAndBackground)
{
    ButtonRig rig;
    Owner owner;
    rig.button->setProgressSource(&owner);
    rig.button->states[0].colours[S::BACKGROUND] = rig.back;
    rig.button->states[0].colours[S::PROGRESS] = rig.bar;
    // Progress 0.25 of 40 units gives the bar x 10 to 20 and leaves x 20 to 50 to the background.
    // The two fills meet without overlapping, and the background is drawn first, so it is
    // fills[0].
    rig.button->draw(rig.fixed);
    ASSERT_EQ(rig.fixed.fills.size(), 2u);
    EXPECT_EQ(rig.fixed.fills[0].rgba, 0x101010FFu);
    EXPECT_EQ(rig.fixed.fills[0].rect.x, 20.0f);
    EXPECT_EQ(rig.fixed.fills[0].rect.width, 30.0f);
    EXPECT_EQ(rig.fixed.fills[1].rgba, 0x20C020FFu);
    EXPECT_EQ(rig.fixed.fills[1].rect.x, 10.0f);
    EXPECT_EQ(rig.fixed.fills[1].rect.width, 10.0f);

    // At full progress nothing is left for the background, and its fill is dropped rather than
    // drawn with no width. Recorded fills add up over draws, so they are cleared before the second
    // one.
    owner.progress = 1.0f;
    rig.fixed.fills.clear();
    rig.button->draw(rig.fixed);
    ASSERT_EQ(rig.fixed.fills.size(), 1u);
    EXPECT_EQ(rig.fixed.fills[0].rgba, 0x20C020FFu);
    EXPECT_EQ(rig.fixed.fills[0].rect.width, 40.0f);
}

TEST(StateButton, ProgressPixelsOnTheCairoSurface)
{
    ButtonRig rig;
    Owner owner;
    rig.button->setProgressSource(&owner);
    rig.button->states[0].colours[S::BACKGROUND] = rig.back;
    rig.button->states[0].colours[S::PROGRESS] = rig.bar;
    AM_OffscreenSurface surface(60, 40, 0xFFFFFFFF);
    surface.context.setClipRect(Rect{0, 0, 60, 40});
    rig.button->draw(surface.context);
    // These are the first and last pixel columns of the bar; row 25 lies within the button. Green
    // alone tells the areas apart: 0xC0 for the bar, 0x10 for the background, 0xFF for the
    // untouched surface.
    for (int x : {10, 19}) {
        const AM_CairoTest::Rgba pixel = AM_CairoTest::pixelOf(surface.context, x, 25);
        EXPECT_EQ(pixel.green, 0xC0) << "progress at x " << x;
    }
    for (int x : {20, 49}) {
        const AM_CairoTest::Rgba pixel = AM_CairoTest::pixelOf(surface.context, x, 25);
        EXPECT_EQ(pixel.green, 0x10) << "background at x " << x;
    }
    EXPECT_EQ(AM_CairoTest::pixelOf(surface.context, 50, 25).green, 0xFF) << "nothing right of the button";
}

TEST(StateButton, ACaptionWiderThanTheButtonDrawsNothingOutsideIt)
{
    // The caption's clip was only recorded on cairo: a long text ran over
    // the button's neighbours, in the window and in a cached pane's image.
    for (const float originX : {0.0f, -8.0f}) {
        SCOPED_TRACE(testing::Message() << "origin " << originX);
        ButtonRig rig;
        rig.button->text = "WWWWWWWWWWWWWWWWWWWW";
        AM_OffscreenSurface surface(80, 40, 0xFFFFFFFF);
        surface.context.setOrigin(originX, 0.0f);
        // The clip is given in the shifted units: with origin -8 the surface's left edge is unit
        // 8, and a clip from 8 to 88 covers all 80 pixels. It therefore does not hide ink beside
        // the button.
        surface.context.setClipRect(Rect{-originX, 0, 80, 40});
        rig.button->draw(surface.context);
        int inside = 0;
        int outside = 0;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 80; ++x) {
                const bool inked = AM_CairoTest::pixelOf(surface.context, x, y).red != 0xFF;
                // Converts a pixel back to a unit: with origin -8, pixel 2 is unit 10, the
                // button's left edge, and pixel 42 is unit 50, the first one outside. Only the
                // horizontal position is sorted, so ink above or below the button would count as
                // inside.
                const float unit = static_cast<float>(x) - originX;
                (unit >= 10.0f && unit < 50.0f ? inside : outside) += inked ? 1 : 0;
            }
        }
        EXPECT_GT(inside, 0) << "the caption is drawn";
        EXPECT_EQ(outside, 0);
    }
}

TEST(StateButton, TheIconStylePutsAnIconLeftOfTheCaption)
{
    AM_ControlRig rig;
    const float rect[4] = {10, 20, 26, 12};
    B* button = rig.make<B>("StateButton", rect);
    auto* icon = new AM_TestShape(&rig.viewMan, 0, "Icon");
    rig.viewMan.addGraphic(icon);
    button->states[0].graphics[0] = icon;
    button->style = B::STYLE_ICON;
    button->text = "T";
    button->draw(rig.fixed);
    ASSERT_EQ(icon->draws.size(), 1u);
    // The icon starts 2 units in from the button's corner at 10, 20, and its 8 units leave 2 more
    // below it in the height of 12. It ends at x 20, so the caption at 22 keeps a gap of 2.
    const Rect& r = icon->draws[0].rect;
    EXPECT_EQ(r.x, 12.0f);
    EXPECT_EQ(r.y, 22.0f);
    EXPECT_EQ(r.width, 8.0f);
    EXPECT_EQ(r.height, 8.0f);
    ASSERT_EQ(rig.fixed.texts.size(), 1u);
    EXPECT_EQ(rig.fixed.texts[0].box.x, 22.0f) << "the caption starts 12 units to the right";
    EXPECT_EQ(rig.fixed.current, 0x000000FFu) << "without a text colour the caption is black";
}

TEST(StateButton, DrawingKeepsToTheClipAndSkipsAButtonOutsideIt)
{
    ButtonRig rig;
    rig.button->states[0].colours[S::BACKGROUND] = rig.back;
    // The clip spans x 30 to 130 and the button x 10 to 50; they share 30 to 50, which is 20 wide.
    rig.fixed.setClipRect(Rect{30, 0, 100, 100});
    rig.button->draw(rig.fixed);
    ASSERT_EQ(rig.fixed.fills.size(), 1u);
    EXPECT_EQ(rig.fixed.fills[0].rect.x, 30.0f);
    EXPECT_EQ(rig.fixed.fills[0].rect.width, 20.0f) << "only the visible part";

    rig.fixed.fills.clear();
    rig.fixed.setClipRect(Rect{100, 100, 10, 10});
    rig.button->draw(rig.fixed);
    EXPECT_TRUE(rig.fixed.fills.empty());
}

TEST(StateButton, AStateOutsideTheListDrawsNothingAndIsLoggedOnce)
{
    ButtonRig rig;
    rig.button->states[0].colours[S::BACKGROUND] = rig.back;
    rig.button->currentState = 3;
    AM_LogCapture log;
    rig.button->draw(rig.fixed);
    rig.button->draw(rig.fixed);
    EXPECT_TRUE(rig.fixed.fills.empty());
    const std::string logged = log.take();
    EXPECT_NE(logged.find("state 3 of 1"), std::string::npos) << logged;
    // The second search starts one character after the first hit; finding nothing shows that the
    // second draw logged no further message.
    EXPECT_EQ(logged.find("state 3", logged.find("state 3") + 1), std::string::npos) << "once";
}

TEST(StateButton, AContextClickTheMenuDelegateHandlesDoesNotReachTheMouseDelegate)
{
    ButtonRig rig;
    Owner owner;
    rig.button->setMouseDelegate(&owner);
    rig.button->setMenuDelegate(&owner);
    const float point[2] = {12, 22};
    // The last argument 2 makes this a context click, which the menu delegate answers; the same
    // point with 0 goes to the mouse delegate.
    EXPECT_FALSE(rig.button->mouseDown(point, 2));
    EXPECT_EQ(owner.presses, 0);
    EXPECT_TRUE(rig.button->mouseDown(point, 0));
    EXPECT_EQ(owner.presses, 1);
}

} // namespace
