// The step editor's drawing: the recorded calls of each style (the fill
// polygons of n + 3 and 2n + 2 points, the line pieces, the bars one pixel
// narrower than a step, the colours of the hovered, current and selected
// steps, dots only inside the control) and a golden image of each style and
// of the wave display at scale 1 and 2.

#include "AM_View/Controls/Editors/AM_StepEditorRig.h"
#include "graphics/linux/AM_Cairo_Context.h"
#include "graphics/linux/AM_CairoTestSupport.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Rig = AM_StepEditorRig;
using Editor = AM_View_StepEditor;

// Colours are written as RGBA with alpha in the low byte. All seven differ, so a test can tell
// from the colour of a recorded call which slot it was drawn with; the fill alone is translucent
// (alpha 0x80).
constexpr uint32_t kBackground = 0x202830FF;
constexpr uint32_t kBorder = 0x8090A0FF;
constexpr uint32_t kDot = 0xFFA020FF;
constexpr uint32_t kLine = 0xF0F0F0FF;
constexpr uint32_t kSelectDot = 0x40C040FF;
constexpr uint32_t kMeter = 0xE03030FF;
constexpr uint32_t kFill = 0x3070C080;

// Gives n step values on a sine that stays within -0.9 to 0.9 and changes sign about every four
// and a half steps, so both sides of the middle line get drawn. Step 0 is exactly 0, and step 3 is
// sin(2.1) * 0.9, about 0.78.
std::vector<float> pattern(int32_t n)
{
    std::vector<float> values(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        values[static_cast<size_t>(i)] = std::sin(static_cast<float>(i) * 0.7f) * 0.9f;
    }
    return values;
}

// A rig whose editor shows `count` steps of a pattern in `style`, every colour set.
struct DrawRig : Rig {
    // The base rig is built from setup(), which has to be static because it runs before any part
    // of this object exists. The style and the colours follow in the body, as they need the
    // finished editor.
    explicit DrawRig(int32_t count, int32_t style, bool wave = false) : Rig(setup(count, wave))
    {
        setValue(mode, static_cast<float>(style));
        const std::pair<int32_t, uint32_t> slots[] = {{Editor::BACKGROUND, kBackground}, {Editor::BORDER, kBorder},
                                                      {Editor::DOT, kDot},               {Editor::LINE, kLine},
                                                      {Editor::SELECT_DOT, kSelectDot},  {Editor::METER, kMeter},
                                                      {Editor::FILL, kFill}};
        for (const auto& [slot, rgba] : slots) {
            editor->setColourSlot(colour("c", rgba), slot);
        }
    }
    static Setup setup(int32_t count, bool wave)
    {
        Setup s;
        // Leaves room for the tests that show 128 steps.
        s.numMaximum = 200;
        s.numValue = static_cast<float>(count);
        s.engineSteps = pattern(count);
        s.wave = wave;
        return s;
    }
    // Picks the recorded lines of one colour and keeps their drawing order, so an index into the
    // result can be tied to a step.
    std::vector<AM_ShapeRecordingContext::Line> linesOf(const AM_ShapeRecordingContext& context, uint32_t rgba)
    {
        std::vector<AM_ShapeRecordingContext::Line> out;
        for (const auto& line : context.lines) {
            if (line.rgba == rgba) {
                out.push_back(line);
            }
        }
        return out;
    }
};

TEST(StepEditorDraw, TheLineStyle)
{
    DrawRig rig(16, Editor::LINES);
    AM_ShapeRecordingContext context;
    rig.editor->draw(context);
    const float mid = 5.0f + 100.0f / 2.0f;
    ASSERT_EQ(context.polygons.size(), 1u);
    const std::vector<Point>& fill = context.polygons[0];
    // The 19 points for 16 steps are one on the middle line at the left edge, the sixteen steps at
    // indices 1 to 16, the repeat of step 0 at 17 and the return to the middle line at 18. The
    // size is asserted first because the checks below index up to 18.
    ASSERT_EQ(fill.size(), 16u + 3u);
    EXPECT_FLOAT_EQ(fill[0].x, 5.0f);
    EXPECT_FLOAT_EQ(fill[0].y, mid + 0.5f);
    const Point step0 = rig.editor->getStepPosition(0);
    const Point step15 = rig.editor->getStepPosition(15);
    EXPECT_FLOAT_EQ(fill[1].x, step0.x);
    EXPECT_FLOAT_EQ(fill[1].y, step0.y + 0.5f);
    // One step past the end, back at the height of step 0, as the pattern repeats.
    EXPECT_FLOAT_EQ(fill[17].x, step15.x + 10.0f);
    EXPECT_FLOAT_EQ(fill[17].y, step0.y + 0.5f);
    EXPECT_FLOAT_EQ(fill[18].y, mid + 0.5f);
    EXPECT_EQ(context.polygonColours[0], kFill);

    const auto pieces = rig.linesOf(context, kLine);
    // Piece 0 is a point, pieces 1 to 15 join neighbouring steps, and piece 16 runs on to the
    // repeat of step 0 one step width past step 15.
    ASSERT_EQ(pieces.size(), 16u + 1u);
    EXPECT_FLOAT_EQ(pieces[0].a.x, pieces[0].b.x) << "a first piece of length zero";
    EXPECT_FLOAT_EQ(pieces[16].b.x, step15.x + 0.5f + 10.0f);
    EXPECT_FLOAT_EQ(pieces[16].b.y, step0.y + 0.5f);
    EXPECT_FLOAT_EQ(pieces[3].width, 1.0f);
    // The zero line shares the "Dot" colour, so filtering by that colour separates it from the
    // pieces of the curve.
    ASSERT_EQ(rig.linesOf(context, kDot).size(), 1u) << "the zero line";
    EXPECT_FLOAT_EQ(rig.linesOf(context, kDot)[0].width, 0.5f);
}

TEST(StepEditorDraw, TheStairStyle)
{
    DrawRig rig(16, Editor::STAIRS);
    rig.editor->lineWidth = 2.0f;
    AM_ShapeRecordingContext context;
    rig.editor->draw(context);
    ASSERT_EQ(context.polygons.size(), 1u);
    // Step i owns points 2i + 1 and 2i + 2, the left and right end of its tread, so step 3 has 7
    // and 8. The two remaining points close the shape at either end.
    ASSERT_EQ(context.polygons[0].size(), 2u * 16u + 2u);
    const Point step3 = rig.editor->getStepPosition(3);
    EXPECT_FLOAT_EQ(context.polygons[0][7].x, step3.x + 0.5f);
    EXPECT_FLOAT_EQ(context.polygons[0][8].x, step3.x + 0.5f + 10.0f);
    EXPECT_FLOAT_EQ(context.polygons[0][8].y, step3.y + 0.5f);
    const auto pieces = rig.linesOf(context, kLine);
    ASSERT_EQ(pieces.size(), 2u * 16u + 1u) << "a riser and a tread per step, the last riser down";
    // The middle is 5 + 100 / 2 = 55, and the half-pixel shift applied to the drawn points makes
    // it 55.5.
    EXPECT_FLOAT_EQ(pieces[0].a.y, 55.5f) << "the first riser from the middle";
    EXPECT_FLOAT_EQ(pieces.back().b.y, 55.5f);
    EXPECT_FLOAT_EQ(pieces[5].width, 2.0f);
}

TEST(StepEditorDraw, TheBarStyleAndItsColours)
{
    struct Case {
        int32_t steps;
        float width; // of a bar
    };
    // 10-pixel steps give 9-pixel bars; 1-pixel steps give lines of 1.
    for (const Case& c : {Case{16, 9.0f}, Case{128, 1.0f}, Case{40, 3.0f}}) {
        SCOPED_TRACE(c.steps);
        DrawRig rig(c.steps, Editor::BARS);
        AM_ShapeRecordingContext context;
        rig.editor->draw(context);
        EXPECT_TRUE(context.polygons.empty());
        ASSERT_EQ(context.lines.size(), static_cast<size_t>(c.steps) + 1u);
        for (size_t i = 1; i < context.lines.size(); ++i) {
            // A fatal check ends the test at the first wrong bar instead of reporting up to 128 of
            // them.
            ASSERT_FLOAT_EQ(context.lines[i].width, c.width);
            ASSERT_FLOAT_EQ(context.lines[i].a.x, context.lines[i].b.x);
        }
        size_t markers = 0;
        for (const auto& fill : context.fills) {
            markers += fill.rect.width == 3.0f && fill.rect.height == 3.0f ? 1 : 0;
        }
        EXPECT_EQ(markers, 4u * static_cast<size_t>(c.steps)) << "each marker four times over";
    }

    // The hovered step and the current one in "Meter", selected steps in
    // "SelectDot" with the current step still in "Meter".
    DrawRig rig(16, Editor::BARS);
    rig.setValue(rig.meter, 6);
    // The meter is polled, so the new value reaches the editor's current step with this tick; it
    // must come before the draw.
    Rig::tick(rig.editor);
    const auto over = rig.at(2, 0);
    rig.editor->mouseEntered(over.data(), over.data());
    AM_ShapeRecordingContext plain;
    rig.editor->draw(plain);
    std::vector<uint32_t> colours;
    for (size_t i = 1; i < plain.lines.size(); ++i) {
        colours.push_back(plain.lines[i].rgba);
    }
    std::vector<uint32_t> expected(16, kLine);
    expected[2] = kMeter;
    expected[6] = kMeter;
    EXPECT_EQ(colours, expected);
    // A bar at 10-pixel steps: from x = floor(x + 0.5) + 4.5, one pixel narrower.
    EXPECT_FLOAT_EQ(plain.lines[4].a.x, std::floor(rig.editor->getStepPosition(3).x + 0.5f) + 4.5f);

    // Hover has to end first, or step 2 would still be drawn in "Meter". The meter still reads 6,
    // so step 6 is both current and selected and shows which of the two colours wins.
    rig.editor->mouseExited(over.data(), over.data());
    rig.editor->selectSteps({5, 6, 7});
    AM_ShapeRecordingContext selected;
    rig.editor->draw(selected);
    colours.clear();
    for (size_t i = 1; i < selected.lines.size(); ++i) {
        colours.push_back(selected.lines[i].rgba);
    }
    expected.assign(16, kLine);
    expected[5] = kSelectDot;
    expected[6] = kMeter;
    expected[7] = kSelectDot;
    EXPECT_EQ(colours, expected);
}

TEST(StepEditorDraw, DotsAreDrawnOnlyInsideTheControl)
{
    DrawRig rig(16, Editor::LINES);
    rig.editor->dotSize = 6.0f;
    AM_ShapeRecordingContext squares;
    rig.editor->draw(squares);
    size_t dots = 0;
    for (const auto& fill : squares.fills) {
        // Dots are told from the other fills by their width of 6, the size set above.
        dots += fill.rect.width == 6.0f ? 1 : 0;
    }
    EXPECT_EQ(dots, 16u);
    rig.editor->dotShape = 1;
    AM_ShapeRecordingContext circles;
    rig.editor->draw(circles);
    ASSERT_EQ(circles.circles.size(), 16u);
    EXPECT_FLOAT_EQ(circles.circles[0].radius, 3.0f);
    EXPECT_FLOAT_EQ(circles.circles[0].centre.x, 5.0f) << "on the step's left edge";

    // 128 steps of a pixel on a plot 40 pixels wide reach far past the
    // control: dots only where their square meets it (x = 5 + i up to 53).
    rig.setValue(rig.num, 128);
    // Narrows the control to 50 pixels, which leaves 40 for the plot after 5 on either side. Steps
    // do not shrink below one pixel, so step i sits at x = 5 + i.
    rig.editor->getBounds()[2] = 50;
    AM_ShapeRecordingContext narrow;
    rig.editor->draw(narrow);
    // A dot reaches 3 pixels to each side, so the last one to meet the right edge at 50 is centred
    // on 53. That is i = 48, and 0 to 48 makes 49 dots.
    EXPECT_EQ(narrow.circles.size(), 49u);
}

// The four scenes at a scale, against tests/data/controls/t1/<name>@<scale>.png.
void expectScene(const char* name, int32_t style, bool wave, float scale)
{
    DrawRig rig(24, style, wave);
    rig.setValue(rig.meter, 5);
    Rig::tick(rig.editor);
    rig.editor->selectSteps({9, 10, 11});
    const auto over = rig.at(15, 0);
    rig.editor->mouseEntered(over.data(), over.data());
    rig.editor->lineWidth = 1.5f;
    if (wave) {
        rig.setValue(rig.waveMode, 0);
        rig.setValue(rig.waveValue, 1.2f);
    }
    // The surface grows with the scale while the drawing keeps its 170 x 110 coordinates, so scale
    // 2 gives 340 x 220 pixels of the same scene.
    const int width = static_cast<int>(170 * scale);
    const int height = static_cast<int>(110 * scale);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    {
        AM_Cairo_Context context(surface);
        context.setScale(scale);
        context.setClipRect(Rect{0, 0, 170, 110});
        // An opaque black ground gives the translucent fill a fixed colour to blend with.
        context.setColourRGBA32(0x000000FF);
        context.fillRect(Rect{0, 0, 170, 110});
        // The wave display is drawn over six frames on the same surface, with the meter going from
        // 0.1 to 0.7 and the wave value from -1.5 to 1.0. Both are set before the tick, and the
        // tick comes before the draw, so each frame shows its own values.
        for (int32_t frame = 0; frame < (wave ? 6 : 1); ++frame) {
            if (wave) {
                rig.setValue(rig.meter, 0.1f + 0.12f * static_cast<float>(frame));
                rig.setValue(rig.waveValue, -1.5f + 0.5f * static_cast<float>(frame));
                Rig::tick(rig.editor);
            }
            rig.editor->draw(context);
        }
    }
    AM_CairoTest::expectMatchesGoldenIn(surface, "controls/t1",
                                        std::string(name) + "@" + std::to_string(static_cast<int>(scale)));
    cairo_surface_destroy(surface);
}

TEST(StepEditorDraw, EachStyleAndTheWaveDisplayMatchTheirGoldens)
{
    for (float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        expectScene("stairs", Editor::STAIRS, false, scale);
        expectScene("line", Editor::LINES, false, scale);
        expectScene("bars", Editor::BARS, false, scale);
        expectScene("wave", Editor::BARS, true, scale);
    }
}

} // namespace
