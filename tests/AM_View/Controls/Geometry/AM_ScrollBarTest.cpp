/*
 * Drives a scroll bar by presses, drags and wheel steps, and checks its position, its thumb
 * rectangle and the drawing calls it makes. makeBar builds a bar in either orientation, and along
 * turns a distance on the scroll axis into a point on its track, so one table serves both. A drag
 * needs a preceding hitTest that lands on the thumb, because that press sets dragStartPosition,
 * from which dragTo works. RecordingContext turns drawing into a list of strings whose order and
 * content can be compared.
 */
#include "AM_View/Controls/Geometry/AM_ScrollBar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A context that records the calls the scroll bar draws with.
class RecordingContext : public AM_Context {
public:
    // Drawing code that asks first is told to go ahead, so the calls get recorded without a real
    // surface.
    bool canDraw() override { return true; }
    void pushClip() override
    {
        calls.push_back("push");
        AM_Context::pushClip();
    }
    void popClip() override
    {
        calls.push_back("pop");
        AM_Context::popClip();
    }
    // Only recorded, not passed on to the base class as the push and pop are.
    void intersectClipRect(const Rect& rect) override { calls.push_back("clip " + text(rect)); }
    void fillRect(const Rect& rect) override { calls.push_back("fill " + name() + " " + text(rect)); }
    void strokeRect(const Rect& rect, float width) override
    {
        calls.push_back("stroke " + name() + " " + text(rect) + " w" + std::to_string(static_cast<int>(width)));
    }

    std::vector<std::string> calls;

private:
    // Read at the moment of the call, so each entry shows the colour that was set when the shape
    // was drawn.
    std::string name() const { return getSource() ? getSource()->getName() : "?"; }
    static std::string text(const Rect& r)
    {
        char buffer[96];
        // %g drops trailing zeros, which is why the expected strings read "90.5" and "25" rather
        // than "90.500000".
        std::snprintf(buffer, sizeof buffer, "%g %g %g %g", r.x, r.y, r.width, r.height);
        return buffer;
    }
};

// A bar along `orientation` whose viewport is `visible` long and whose
// track (10 across) lies at 90 across the axis.
AM_ScrollBar makeBar(int32_t orientation, float visible, float content, float step, float position)
{
    AM_ScrollBar bar;
    bar.orientation = orientation;
    bar.contentSize = content;
    bar.step = step;
    bar.position = position;
    if (orientation == AM_ScrollBar::VERTICAL) {
        bar.viewport = Rect{0, 0, 90, visible};
        bar.track = Rect{90, 0, 10, visible};
    } else {
        bar.viewport = Rect{0, 0, visible, 90};
        bar.track = Rect{0, 90, visible, 10};
    }
    // The fields above are written directly, so the thumb rectangle does not match them yet and
    // has to be marked as out of date.
    bar.thumbDirty = true;
    return bar;
}

Point along(int32_t orientation, float axis)
{
    // 95 is the middle of the track's 10 units across, so only the axis value decides what a press
    // hits.
    return orientation == AM_ScrollBar::VERTICAL ? Point{95, axis} : Point{axis, 95};
}

// One press, an optional drag and the state expected afterwards. With a track of 100 and content
// of 400, one unit of pointer travel is 4 units of position: a drag from 10 to 18 gives 32, which
// snaps to 40 with a step of 20, while 10 to 17 gives 28 and snaps to 20.
struct Case {
    const char* name;
    int32_t orientation;
    float visible;
    float content;
    float step;
    float start;
    // A track press scrolls by its distance from the track's centre: 60 is 10 past 50, and 10 * 4
    // gives position 40.
    float press;               // along the axis
    std::optional<float> drag; // along the axis, after the press
    // True for a press on the track beside the thumb. A press on the thumb and one outside the
    // track both give false, and onThumb tells those two apart.
    bool pressResult;
    bool onThumb;
    // Whether dragTo reports a change. A drag of 2 gives 8, snaps back to 0 and so counts as no
    // movement.
    bool dragResult;
    float position;
};

// Viewport 100, content 400, step 20 unless a row says otherwise: the thumb
// is 25 long and starts 0.5 + position / 4 in.
const Case kCases[] = {
    {"drag of 10 gives 40", 0, 100, 400, 20, 0, 10, 20.0f, false, true, true, 40},
    {"horizontal drag of 10 gives 40", 1, 100, 400, 20, 0, 10, 20.0f, false, true, true, 40},
    {"drag of 2 snaps back to 0", 0, 100, 400, 20, 0, 10, 12.0f, false, true, false, 0},
    {"drag of 8 (32) snaps to the nearer 40", 0, 100, 400, 20, 0, 10, 18.0f, false, true, true, 40},
    {"drag of 7 (28) snaps to the nearer 20", 0, 100, 400, 20, 0, 10, 17.0f, false, true, true, 20},
    {"drag far past the end stops at 300", 0, 100, 400, 20, 0, 10, 1000.0f, false, true, true, 300},
    {"drag above the start stops at 0", 0, 100, 400, 20, 100, 30, -500.0f, false, true, true, 0},
    {"thumb edge counts as the thumb", 0, 100, 400, 20, 0, 25.5f, std::nullopt, false, true, false, 0},
    {"just past the thumb is the track", 0, 100, 400, 20, 0, 25.6f, std::nullopt, true, false, false, 0},
    {"track press below the centre scrolls down", 0, 100, 400, 20, 0, 60, std::nullopt, true, false, false, 40},
    {"track press at the exact centre changes nothing", 0, 100, 400, 20, 40, 50, std::nullopt, true, false, false,
     40},
    {"press outside the track", 0, 100, 400, 20, 0, 150, std::nullopt, false, false, false, 0},
    {"content 80: a track press gives 0", 0, 100, 80, 20, 40, 90, std::nullopt, true, false, false, 0},
    {"content 80: no thumb drag", 0, 100, 80, 20, 0, 10, 20.0f, true, false, false, 0},
    {"zero content stays at 0", 0, 100, 0, 20, 0, 10, 20.0f, true, false, false, 0},
    {"zero step does not snap", 0, 100, 400, 0, 0, 10, 12.0f, false, true, true, 8},
    {"negative step does not snap", 0, 100, 400, -5, 0, 10, 12.0f, false, true, true, 8},
    {"NaN step does not snap", 0, 100, 400, kNaN, 0, 10, 12.0f, false, true, true, 8},
    {"NaN drag point keeps the position", 0, 100, 400, 20, 40, 20, kNaN, false, true, false, 40},
    {"NaN content is not scrollable", 0, 100, kNaN, 20, 40, 90, std::nullopt, true, false, false, 0},
    {"infinite content is not scrollable", 0, 100, INFINITY, 20, 40, 90, std::nullopt, true, false, false, 0},
    {"zero visible size: no drag", 0, 0, 400, 20, 0, 0.5f, 20.0f, false, true, false, 0},
};

} // namespace

TEST(AM_ScrollBar, PressAndDragTable)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        AM_ScrollBar bar = makeBar(c.orientation, c.visible, c.content, c.step, c.start);
        // Starts as the opposite of the expected value, so the row fails if hitTest leaves the
        // output unwritten.
        bool onThumb = !c.onThumb;
        EXPECT_EQ(bar.hitTest(along(c.orientation, c.press), onThumb), c.pressResult);
        EXPECT_EQ(onThumb, c.onThumb);
        if (c.drag) {
            // dragTo is called only after a press that started a drag; rows whose press missed the
            // thumb count as not moved.
            const bool dragging = bar.dragStartPosition.has_value();
            const bool moved = dragging && bar.dragTo(along(c.orientation, *c.drag));
            EXPECT_EQ(moved, c.dragResult);
        }
        EXPECT_FLOAT_EQ(bar.position, c.position);
        EXPECT_TRUE(std::isfinite(bar.position));
        // A track press ends its own drag; a thumb press leaves it to the owner.
        EXPECT_EQ(bar.dragStartPosition.has_value(), c.onThumb);
        // Rows with zero, NaN or infinite sizes must also give a finite rectangle, not just a
        // finite position.
        bar.updateThumb();
        EXPECT_TRUE(std::isfinite(bar.thumb.x) && std::isfinite(bar.thumb.y) && std::isfinite(bar.thumb.width) &&
                    std::isfinite(bar.thumb.height));
    }
}

TEST(AM_ScrollBar, ThumbFollowsThePositionAfterADrag)
{
    AM_ScrollBar bar = makeBar(AM_ScrollBar::VERTICAL, 100, 400, 20, 0);
    bool onThumb = false;
    bar.hitTest(Point{95, 10}, onThumb);
    ASSERT_TRUE(bar.dragTo(Point{95, 20}));
    // The drag itself has already brought the thumb up to date: position 40 puts it at 0.5 + 40 /
    // 4 = 10.5.
    EXPECT_FALSE(bar.thumbDirty);
    EXPECT_FLOAT_EQ(bar.thumb.x, 90.5f);
    EXPECT_FLOAT_EQ(bar.thumb.y, 10.5f);
    EXPECT_FLOAT_EQ(bar.thumb.width, 9.0f);
    EXPECT_FLOAT_EQ(bar.thumb.height, 25.0f);
}

TEST(AM_ScrollBar, WheelStepsClampAndNeedAStep)
{
    AM_ScrollBar bar = makeBar(AM_ScrollBar::VERTICAL, 100, 400, 20, 40);
    // A positive amount moves towards the start, one step of 20 per unit: 40 becomes 20.
    EXPECT_TRUE(bar.scrollBy(1));
    EXPECT_FLOAT_EQ(bar.position, 20);
    EXPECT_TRUE(bar.scrollBy(5));
    EXPECT_FLOAT_EQ(bar.position, 0);
    // 100 steps of 20 would reach 2000, but the position stops at content minus viewport, 400 -
    // 100 = 300.
    EXPECT_TRUE(bar.scrollBy(-100));
    EXPECT_FLOAT_EQ(bar.position, 300);
    EXPECT_FALSE(bar.scrollBy(kNaN));
    EXPECT_FLOAT_EQ(bar.position, 300);
    bar.step = 0;
    EXPECT_FALSE(bar.scrollBy(1));
    EXPECT_FLOAT_EQ(bar.position, 300);
}

TEST(AM_ScrollBar, DrawsTrackBorderAndThumbInsideTheViewportClip)
{
    AM_Colour trackColour(nullptr, "track", 0x202020ff);
    AM_Colour borderColour(nullptr, "border", 0x404040ff);
    AM_Colour thumbColour(nullptr, "thumb", 0xc0c0c0ff);

    AM_ScrollBar bar = makeBar(AM_ScrollBar::VERTICAL, 100, 400, 20, 100);
    RecordingContext context;
    bar.draw(context, &trackColour, &borderColour, &thumbColour);
    // Position 100 puts the thumb at 0.5 + 100 / 4 = 25.5. The pop has to come last so that the
    // clip does not outlive the drawing.
    EXPECT_EQ(context.calls, (std::vector<std::string>{"push", "clip 0 0 90 100", "fill track 90 0 10 100",
                                                       "stroke border 90 0 10 100 w1", "fill thumb 90.5 25.5 9 25",
                                                       "pop"}));

    RecordingContext thumbOnly;
    // A null track or border colour leaves out just that shape.
    bar.draw(thumbOnly, nullptr, nullptr, &thumbColour);
    EXPECT_EQ(thumbOnly.calls,
              (std::vector<std::string>{"push", "clip 0 0 90 100", "fill thumb 90.5 25.5 9 25", "pop"}));

    RecordingContext noThumbColour;
    // Without a thumb colour nothing is drawn at all, not even the clip push, although the other
    // two colours are given.
    bar.draw(noThumbColour, &trackColour, &borderColour, nullptr);
    EXPECT_TRUE(noThumbColour.calls.empty());

    // Content of 80 fits into the viewport of 100, so there is nothing to scroll and the whole bar
    // stays undrawn.
    AM_ScrollBar shortContent = makeBar(AM_ScrollBar::VERTICAL, 100, 80, 20, 0);
    RecordingContext notScrollable;
    shortContent.draw(notScrollable, &trackColour, &borderColour, &thumbColour);
    EXPECT_TRUE(notScrollable.calls.empty());
}
