// The envelope editor's drawing: the recorded calls for one envelope with a
// loop, bends and the pointer line (loop bar, pointer, segments as four
// Bezier points each, fill outline, dot colours, another active envelope
// in the shade colour, an inactive current one in "OffLine"), and a golden
// image at scale 1 and 2 (labels in Noto Sans; AM_UPDATE_GOLDEN=1 rewrites).

#include "AM_View/Controls/Editors/AM_MultiStageRig.h"
#include "AM_View/support/AM_RecordingContext.h"
#include "graphics/AM_Font.h"
#include "graphics/linux/AM_CairoTestSupport.h"
#include "graphics/linux/AM_Cairo_Context.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <string>
#include <vector>

namespace {

using Rig = AM_MultiStageRig;
using Editor = AM_View_MultiStage;

constexpr uint32_t kBackground = 0x202830FF;
constexpr uint32_t kBorder = 0x8090A0FF;
constexpr uint32_t kDot = 0xFFA020FF;
constexpr uint32_t kLine = 0xF0F0F0FF;
constexpr uint32_t kText = 0xC0C0C0FF;
constexpr uint32_t kSelectDot = 0x40C040FF;
constexpr uint32_t kGrid = 0x405060FF;
constexpr uint32_t kLoopRegion = 0x304870FF;
constexpr uint32_t kShade = 0x606060FF;
constexpr uint32_t kLoopPoint = 0x20E0E0FF;
constexpr uint32_t kPhase = 0xE03030FF;
constexpr uint32_t kOff = 0x808000FF;
constexpr uint32_t kFill = 0x3070C080;

// Records the envelope editor's lines, runs and polygons with the colour current at the call.
class Recorder : public AM_RecordingContext {
public:
    struct Line {
        Point a, b;
        float width;
        uint32_t rgba;
    };
    struct Run {
        std::vector<Point> points;
        float width;
        uint32_t rgba;
    };
    void drawLine(Point a, Point b, float width) override { lines.push_back({a, b, width, current}); }
    void strokePolylineRuns(const std::vector<Point>& points, float width, bool) override
    {
        strokes.push_back({points, width, current});
    }
    void fillPolygonRuns(const std::vector<Point>& points) override { fills.push_back({points, 0, current}); }
    std::vector<Run> strokesIn(uint32_t rgba) const
    {
        std::vector<Run> out;
        for (const Run& r : strokes) {
            if (r.rgba == rgba) {
                out.push_back(r);
            }
        }
        return out;
    }
    std::vector<Line> lines;
    std::vector<Run> strokes;
    std::vector<Run> fills;
};

// Envelope 0 with a loop 1 .. 2, bends, a pointer at 6 units; envelope 1 active behind it.
struct DrawRig : Rig {
    DrawRig() : Rig({0, 1})
    {
        const std::pair<int32_t, uint32_t> slots[] = {
            {Editor::BACKGROUND, kBackground}, {Editor::BORDER, kBorder},     {Editor::DOT, kDot},
            {Editor::LINE, kLine},             {Editor::TEXT, kText},         {Editor::SELECT_DOT, kSelectDot},
            {Editor::GRID, kGrid},             {Editor::LOOP_REGION, kLoopRegion}, {Editor::SHADE_ENV, kShade},
            {Editor::LOOP_POINT, kLoopPoint},  {Editor::PHASE_LINE, kPhase}, {Editor::OFF_LINE, kOff},
            {Editor::FILL, kFill}};
        for (const auto& [slot, rgba] : slots) {
            editor->setColourSlot(colour("c", rgba), slot);
        }
        MultiStageEnvelope record = AM_envelopeOf({0, 4, 8, 12}, {0, 1, 0.5f, 0.25f}, 1, 2);
        record.points[0].curveBend = -0.5f;
        record.points[1].curveS = 0.6f;
        arrive(0, record);
        MultiStageEnvelope behind = AM_envelopeOf({0, 6, 14}, {0.8f, 0.2f, 0.6f});
        arrive(1, behind);
        activate(0, 1);
        activate(1, 1);
        setPhase(0, 6.0f);
        tick(editor);
    }
    void activate(int32_t e, int32_t on)
    {
        std::string name = "MSEG" + std::to_string(e + 1);
        name.resize(32, '\0');
        editor->handleMessage(nullptr, AM_ControlMessage::MODULE_ENABLED, on, name.data());
    }
};

TEST(MultiStageDraw, OneEnvelopeWithLoopBendsAndPointer)
{
    DrawRig rig;
    Recorder context;
    rig.editor->draw(context);

    // The loop bar over points 1 .. 2 (x 45 .. 85) in the top strip.
    bool bar = false;
    for (const auto& fill : context.AM_FixedAdvanceContext::fills) {
        bar = bar || (fill.rgba == kLoopRegion && fill.rect.x == 45 && fill.rect.width == 40 && fill.rect.height == 12);
    }
    EXPECT_TRUE(bar);
    // The pointer line at 6 units.
    bool pointer = false;
    for (const auto& line : context.lines) {
        pointer = pointer || (line.rgba == kPhase && line.a.x == 65.5f && line.a.y == 13.5f && line.b.y == 109.0f);
    }
    EXPECT_TRUE(pointer);
    // Each segment of the current envelope as its four Bezier points.
    const auto strokes = context.strokesIn(kLine);
    ASSERT_EQ(strokes.size(), 3u);
    for (int32_t i = 0; i < 3; ++i) {
        const auto c = rig.editor->segmentBezier(i, 0);
        ASSERT_EQ(strokes[static_cast<size_t>(i)].points.size(), 4u);
        for (size_t k = 0; k < 4; ++k) {
            EXPECT_EQ(strokes[static_cast<size_t>(i)].points[k].x, c[k].x);
            EXPECT_EQ(strokes[static_cast<size_t>(i)].points[k].y, c[k].y);
        }
        EXPECT_EQ(strokes[static_cast<size_t>(i)].width, 1.0f);
    }
    // The bend of segment 0 pulls its control points toward (start time, end level).
    const auto c0 = rig.editor->segmentBezier(0, 0);
    EXPECT_NEAR(c0[1].x, 5 + 40.0f / 3 * 0.5f, 1e-4f);
    EXPECT_NEAR(c0[1].y, 112 - 100.0f / 3 - (12 - (112 - 100.0f / 3)) * -0.5f, 1e-4f);
    // The fill: 12 curve points, down from the last point, back along the bottom.
    ASSERT_EQ(context.fills.size(), 1u);
    EXPECT_EQ(context.fills[0].rgba, kFill);
    ASSERT_EQ(context.fills[0].points.size(), 13u);
    EXPECT_EQ(context.fills[0].points[12].x, 125.0f);
    EXPECT_EQ(context.fills[0].points[12].y, 112.0f);
    // Envelope 1 behind, in the shade colour.
    EXPECT_EQ(context.strokesIn(kShade).size(), 2u);
    // Dots: loop points in their colour, the others in "Dot".
    std::vector<uint32_t> dots;
    for (const auto& fill : context.AM_FixedAdvanceContext::fills) {
        if (fill.rect.width == 5 && fill.rect.height == 5) {
            dots.push_back(fill.rgba);
        }
    }
    EXPECT_EQ(dots, (std::vector<uint32_t>{kDot, kLoopPoint, kLoopPoint, kDot}));
    EXPECT_EQ(context.drawnTexts().front(), "1");
}

TEST(MultiStageDraw, AnInactiveCurrentEnvelopeIsDrawnOff)
{
    DrawRig rig;
    rig.activate(0, 0);
    rig.activate(1, 0);
    Recorder context;
    rig.editor->draw(context);
    EXPECT_EQ(context.strokesIn(kOff).size(), 3u);
    EXPECT_TRUE(context.strokesIn(kLine).empty());
    EXPECT_TRUE(context.strokesIn(kShade).empty()) << "inactive envelopes are not drawn behind";
}

class MultiStageGolden : public testing::Test {
protected:
    void SetUp() override
    {
        saved = AM_Font::replaceFontList(nullptr);
        AM_Font::appendToFontList(new AM_Font("NotoSans-Regular", "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"));
    }
    void TearDown() override { delete AM_Font::replaceFontList(saved); }
    AM_Font* saved = nullptr;
};

TEST_F(MultiStageGolden, TheEnvelopeMatchesItsGoldenAtScaleOneAndTwo)
{
    for (const float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        DrawRig rig;
        const int width = static_cast<int>(170 * scale);
        const int height = static_cast<int>(128 * scale);
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        {
            AM_Cairo_Context context(surface);
            context.setScale(scale);
            context.setClipRect(Rect{0, 0, 170, 128});
            rig.editor->lineWidth = 1.5f;
            rig.editor->draw(context);
        }
        AM_CairoTest::expectMatchesGoldenIn(surface, "controls/t2", "multistage@" + std::to_string(static_cast<int>(scale)));
        cairo_surface_destroy(surface);
    }
}

} // namespace
