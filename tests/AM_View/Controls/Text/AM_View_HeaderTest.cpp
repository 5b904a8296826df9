// The header: its height while open and closed, the content under its bar,
// the triangle square that toggles (edges included), the context clicks its
// menu delegate takes, and the title shortened from the left.

#include "AM_View/Controls/Text/AM_View_Header.h"

#include "AM_View/Controls/AM_ControlDelegates.h"
#include "AM_View/support/AM_ControlRig.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using H = AM_View_Header;

// Plays both partners of the header and counts their calls. "handles" steers whether a context
// click counts as handled, while the second part of the answer stays true, so a test can switch
// between the two paths on one header.
struct Listener : AM_EnflateListener, AM_View_MenuDelegate {
    void enflateChanged(AM_View_Header*) override { ++changes; }
    AM_ContextClickResult contextClick(AM_ViewControl*, const float[2], int32_t) override
    {
        ++contextClicks;
        return {handles, true};
    }
    int32_t changes = 0;
    int32_t contextClicks = 0;
    bool handles = true;
};

// A header at (20, 30), 100 wide, with an optional 80 by 50 child. The given height of 12 differs
// from the bar's 16, so a height left untouched by the layout shows up in the tests.
struct HeaderRig : AM_ControlRig {
    H* header = nullptr;
    AM_ViewControl* content = nullptr;
    HeaderRig(bool withContent = true)
    {
        const float rect[4] = {20, 30, 100, 12};
        header = make<H>("Header", rect);
        if (withContent) {
            const float inner[4] = {0, 0, 80, 50};
            content = make<AM_ViewControl>("TestPane", inner, header);
        }
    }
};

TEST(Header, OpenItIsBarPlusContentWithTheContentUnderTheBarClosedTheBarAlone)
{
    HeaderRig rig;
    rig.header->fitToContent();
    // 16 for the bar plus 50 for the content. The content starts at 30 + 16 = 46 and is widened
    // from 80 to 100.
    EXPECT_EQ(rig.header->getBounds()[3], 66.0f);
    const float* place = rig.content->getBounds();
    EXPECT_EQ(place[0], 20.0f);
    EXPECT_EQ(place[1], 46.0f);
    EXPECT_EQ(place[2], 100.0f) << "the content takes the header's width";
    rig.header->collapsed = true;
    // The flag was set directly and not by a press, so it is the drawing that brings the height in
    // line with it.
    rig.header->draw(rig.fixed);
    EXPECT_EQ(rig.header->getBounds()[3], 16.0f);

    HeaderRig empty(false);
    empty.header->fitToContent();
    EXPECT_EQ(empty.header->getBounds()[3], 16.0f) << "an open header without content is the bar alone";
}

struct ClickCase {
    int32_t triangle;
    float x;
    float y;
    bool toggles;
};

TEST(Header, OnlyAPressIntoTheTriangleSquareTogglesEdgesIncluded)
{
    // The square has the bar's height of 16. On the left it covers x 20 to 36 and y 30 to 46, on
    // the right x 104 to 120, with both limits included, which is why 36 toggles and 36.5 does
    // not.
    const ClickCase cases[] = {
        {H::TRIANGLE_LEFT, 20, 30, true},
        {H::TRIANGLE_LEFT, 36, 46, true}, // right and bottom edges
        {H::TRIANGLE_LEFT, 36.5f, 40, false},
        {H::TRIANGLE_LEFT, 60, 35, false}, // the title
        {H::TRIANGLE_RIGHT, 104, 30, true},
        {H::TRIANGLE_RIGHT, 120, 46, true},
        {H::TRIANGLE_RIGHT, 30, 35, false},
        {H::TRIANGLE_NONE, 20, 30, false},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.triangle) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
        HeaderRig rig;
        Listener listener;
        rig.header->setEnflateListener(&listener);
        rig.header->trianglePosition = c.triangle;
        const float point[2] = {c.x, c.y};
        // The press is reported as not taken even when it toggles, so callers must read the
        // collapsed state and not the result.
        EXPECT_FALSE(rig.header->mouseDown(point, 0));
        EXPECT_EQ(rig.header->collapsed, c.toggles);
        EXPECT_EQ(listener.changes, c.toggles ? 1 : 0);
    }
}

TEST(Header, AContextClickTheDelegateHandlesDoesNotToggle)
{
    HeaderRig rig;
    Listener delegate;
    rig.header->setMenuDelegate(&delegate);
    rig.header->trianglePosition = H::TRIANGLE_LEFT;
    // Inside the left triangle square, so the delegate is the only thing that can keep this press
    // from toggling.
    const float point[2] = {22, 32};
    EXPECT_TRUE(rig.header->mouseDown(point, 2)) << "the delegate's result";
    EXPECT_FALSE(rig.header->collapsed);
    delegate.handles = false;
    rig.header->mouseDown(point, 2);
    EXPECT_TRUE(rig.header->collapsed) << "an unhandled context click falls through";
    // This press opens the header again. The count stays at the two context clicks before it.
    rig.header->mouseDown(point, 0);
    EXPECT_EQ(delegate.contextClicks, 2) << "plain presses are not offered";
}

TEST(Header, ASurroundingStackFollowsTheToggle)
{
    AM_ControlRig rig;
    const float stackRect[4] = {0, 0, 100, 300};
    auto* stack = new AM_Layout::Stack(&rig.viewMan, stackRect);
    rig.top->addChildControl(stack, AM_ViewControl::ALL_LAYERS, false);
    const float rect[4] = {0, 0, 100, 16};
    auto* header = rig.make<H>("Header", rect, stack);
    header->trianglePosition = H::TRIANGLE_LEFT;
    const float inner[4] = {0, 0, 100, 50};
    AM_ViewControl* content = rig.make<AM_ViewControl>("TestPane", inner, header);
    const float below[4] = {0, 0, 100, 10};
    AM_ViewControl* next = rig.make<AM_ViewControl>("TestPane", below, stack);
    // The first pass sets the starting point: bar 16 plus content 50 places the next control at
    // 66.
    stack->doLayout(nullptr, nullptr);
    EXPECT_EQ(header->getBounds()[3], 66.0f);
    EXPECT_EQ(content->getBounds()[1], 16.0f);
    EXPECT_EQ(next->getBounds()[1], 66.0f);

    const float triangle[2] = {8, 8};
    header->mouseDown(triangle, 0);
    // The toggle only marks the stack. The control below moves from 66 to 16 in the next
    // doLayout(), so positions read between the two are still the old ones.
    EXPECT_TRUE(stack->getNeedsLayout()) << "the toggle asks the stack for a pass";
    stack->doLayout(nullptr, nullptr);
    EXPECT_EQ(header->getBounds()[3], 16.0f);
    EXPECT_EQ(next->getBounds()[1], 16.0f);
}

TEST(Header, TheTitleIsShortenedFromTheLeftAndANewHeaderWritesLeftTruncation)
{
    HeaderRig rig(false);
    rig.header->trianglePosition = H::TRIANGLE_LEFT;
    // Too long for the strip: "Os" at the front gives way to the dots and the end of the title
    // stays readable.
    rig.header->setText("Oscillator section");
    rig.header->draw(rig.fixed);
    // A left triangle moves the strip and keeps its width: the limit is 90 pixels.
    ASSERT_EQ(rig.fixed.drawnTexts(), (std::vector<std::string>{"...cillator section"}));
    EXPECT_EQ(rig.fixed.texts[0].box.x, 36.0f) << "the strip starts after the triangle";
    // Truncation was never set on this header, so the written "left" is the default a new one
    // starts with.
    EXPECT_NE(AM_ControlRig::scriptOf(rig.header).find("name='text truncation' id='0' value='left'"),
              std::string::npos);
}

} // namespace
