// The scale editor: presses near and far from the points, drags that swap
// points to keep the keys ascending (equal keys never swap), the key range
// of drags and of drawing, the information lines, one undo step per drag,
// a data parameter larger than the block (copied 16 bytes in, written
// whole), the "scaleVal" line, and the drawing: recorded parts and a golden
// image of polygon, lines and dots.

#include "AM_View/Controls/AM_ValueViewsRig.h"

#include "AudioModulesFrame/AM_ParamDef.h"
#include "graphics/linux/AM_CairoTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Packs four byte values into one word with point 0 in the highest byte, so keys4(48, 64, 80, 96)
// is 0x30405060. Nothing is masked: a value above 255 would spill into the byte of the point
// before it. Levels are packed the same way.
constexpr uint32_t keys4(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return a << 24 | b << 16 | c << 8 | d;
}

// Holds the engine data itself and hands the bridge a pointer into it, so a copied rig would still
// point at the bytes of the first one. The block is four words: keys and levels of the key scale,
// then the same pair for the velocity scale.
struct ScaleRig : AM_ValueViewsRig {
    static constexpr uint32_t KEYS = keys4(48, 64, 80, 96);
    // Level 127 for all four points.
    static constexpr uint32_t FULL = 0x7F7F7F7Fu;
    int32_t index = -1;
    uint8_t data[64] = {};
    AM_View_Scale4* scale = nullptr;

    /// A 132 x 68 scale at (0, 0) on "Amp" "KSc", a data parameter of `size`
    /// bytes whose engine data starts with keys and levels.
    explicit ScaleRig(float size = 16, uint32_t keys = KEYS, uint32_t levels = FULL)
    {
        index = engine.addParameter("Amp", "KSc", "Amp Key Scale", 0x304, 0, size, 0);
        connect();
        // Each byte after the block holds its own index, so a test on a larger parameter can tell
        // whether the tail came through a write unchanged.
        for (size_t i = 16; i < sizeof data; ++i) {
            data[i] = static_cast<uint8_t>(i);
        }
        // Both scales start with the same keys and levels, so a point has the same values
        // whichever mode is shown.
        const uint32_t words[4] = {keys, levels, keys, levels};
        std::memcpy(data, words, sizeof words);
        bridge.valuePointers[index] = data;
        scale = make<AM_View_Scale4>("Scale4");
        scale->connectParameter(0, find("Amp", "KSc"));
    }

    /// The screen place of point i of the shown scale.
    Point point(int32_t i)
    {
        AM_FixedAdvanceContext context;
        scale->draw(context); // places the plot area
        const uint32_t* b = scale->getBlock();
        return scale->secondaryMode ? scale->velocityPointPosition(b[2], b[3], i)
                                    : scale->keyPointPosition(b[0], b[1], i);
    }

    /// Press on point i (plus offset), drag by (dx, dy), release there.
    void drag(int32_t i, float dx, float dy = 0)
    {
        // point() draws first, so the press is aimed at the current plot area and mode.
        const Point at = point(i);
        const float press[2] = {at.x, at.y};
        // A failed ASSERT leaves only this helper, not the test that called it; the checks after
        // the call still run.
        ASSERT_TRUE(scale->handlePress(press, 0));
        const float to[2] = {at.x + dx, at.y + dy};
        scale->handleDrag(to);
        scale->handleRelease(to);
    }

    /// The block of the last write.
    std::vector<uint32_t> lastWrite()
    {
        const auto updates = bridge.callsOf("update");
        // Without a write of at least 16 bytes the result is empty, which fails a comparison with
        // four words instead of reading past the end of the text.
        if (updates.empty() || updates.back().text.size() < 16) {
            return {};
        }
        std::vector<uint32_t> words(4);
        std::memcpy(words.data(), updates.back().text.data(), 16);
        return words;
    }
};

TEST(Scale4, APressAwayFromThePointsIsNotTracked)
{
    ScaleRig rig;
    const float far[2] = {66, 60};
    EXPECT_FALSE(rig.scale->handlePress(far, 0));
    rig.scale->handleRelease(far);
    EXPECT_TRUE(rig.bridge.callsOf("update").empty());
    EXPECT_EQ(rig.scale->getSelectedPoint(), -1);
}

TEST(Scale4, DraggedPointsKeepTheKeysAscending)
{
    struct Case {
        const char* what;
        uint32_t keys;
        int32_t point;
        float dx, dy;
        uint32_t expectedKeys, expectedLevels;
        int32_t selected;
    };
    const Case cases[] = {
        // Point 1 past point 2: x 95 is key 21 + trunc(90 / 122 x 88) = 85.
        {"swap right", ScaleRig::KEYS, 1, 95 - 64.644447f, 0, keys4(48, 80, 85, 96), ScaleRig::FULL, 2},
        // Point 3 to x 58: key 59, past 80 and 64.
        {"swap left over two", ScaleRig::KEYS, 3, -50, 0, keys4(48, 59, 64, 80), ScaleRig::FULL, 1},
        {"equal keys stay", keys4(48, 64, 64, 96), 1, 0.2f, 0, keys4(48, 64, 64, 96), ScaleRig::FULL, 1},
        // Half the plot height down: 127 - trunc(63.5) = 64.
        {"down to level", ScaleRig::KEYS, 0, 0, 29, ScaleRig::KEYS, keys4(64, 127, 127, 127), 0},
        {"far left", ScaleRig::KEYS, 0, -500, 0, keys4(21, 64, 80, 96), ScaleRig::FULL, 0},
        {"far right", ScaleRig::KEYS, 3, 500, 0, keys4(48, 64, 80, 109), ScaleRig::FULL, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScaleRig rig(16, c.keys);
        // Counted before the drag, so that steps left by the set-up don't matter.
        const int32_t steps = rig.viewMan.undoHistory.getStepCount();
        rig.drag(c.point, c.dx, c.dy);
        // The last two words must come back as they were: a drag on the key scale leaves the
        // velocity scale alone.
        const std::vector<uint32_t> expected = {c.expectedKeys, c.expectedLevels, c.keys, ScaleRig::FULL};
        EXPECT_EQ(rig.lastWrite(), expected);
        EXPECT_EQ(rig.scale->getSelectedPoint(), c.selected);
        // A drag that ends on the old values is still expected to write the block, but adds no
        // undo step.
        const bool changed = c.expectedKeys != c.keys || c.expectedLevels != ScaleRig::FULL;
        EXPECT_EQ(rig.viewMan.undoHistory.getStepCount(), steps + (changed ? 1 : 0)) << "one drag, one step";
    }
}

TEST(Scale4, KeysOutsideTheRangeAreDrawnAtTheEdges)
{
    ScaleRig rig(16, keys4(5, 64, 80, 120));
    EXPECT_FLOAT_EQ(rig.point(0).x, 5) << "plot left";
    EXPECT_FLOAT_EQ(rig.point(3).x, 127) << "plot right";
}

TEST(Scale4, InformationLines)
{
    char text[40];
    // Octaves count from -3 at key 0: key 60 gives 60 / 12 - 3 = 2, and key 1 below gives C#-3.
    AM_View_Scale4::formatPoint(false, 60, 100, text, sizeof text);
    EXPECT_STREQ(text, "C2 -> 100");
    AM_View_Scale4::formatPoint(true, 64, 127, text, sizeof text);
    EXPECT_STREQ(text, "Vel64 -> 127");
    AM_View_Scale4::formatPoint(false, 1, 0, text, sizeof text);
    EXPECT_STREQ(text, "C#-3 -> 0");

    ScaleRig rig(16, keys4(48, 60, 80, 96), keys4(127, 100, 127, 127));
    const Point at = rig.point(1);
    const float press[2] = {at.x, at.y};
    rig.scale->handlePress(press, 0);
    rig.scale->handleRelease(press);
    EXPECT_STREQ(rig.viewMan.slots[0].name, "Key Scale");
    EXPECT_STREQ(rig.viewMan.slots[0].text, "C2 -> 100");
    // Set before point(1) is asked for, because the mode decides which pair of words and which
    // placement that call uses.
    rig.scale->secondaryMode = 1;
    const Point hover = rig.point(1);
    // Two units beside the centre still count as over the point.
    const float over[2] = {hover.x + 2, hover.y};
    rig.scale->mouseEntered(over, over);
    EXPECT_EQ(rig.scale->getHoverPoint(), 1);
    EXPECT_STREQ(rig.viewMan.slots[0].text, "Vel60 -> 100");
    rig.scale->mouseExited(over, over);
    EXPECT_EQ(rig.scale->getHoverPoint(), -1);
}

TEST(Scale4, ALargerDataParameterCopiesSixteenBytesAndIsWrittenWhole)
{
    ScaleRig rig(64);
    EXPECT_EQ(rig.scale->getBlock()[0], ScaleRig::KEYS) << "the first 16 bytes were taken";
    // A small move is enough here; it only has to cause a write.
    rig.drag(2, 1);
    const auto updates = rig.bridge.callsOf("update");
    ASSERT_FALSE(updates.empty());
    // Must stop the test on a wrong size, since the loop below indexes up to byte 63.
    ASSERT_EQ(updates.back().text.size(), 64u);
    for (size_t i = 16; i < 64; ++i) {
        EXPECT_EQ(static_cast<uint8_t>(updates.back().text[i]), i) << "byte " << i << " kept";
    }
}

TEST(Scale4, ScaleValLine)
{
    ScaleRig rig;
    rig.scale->readLayoutProperty("scaleVal", 0, "NO");
    EXPECT_EQ(rig.scale->secondaryMode, 0);
    // The default mode leaves no line in the script; only the switched-on mode is written, as
    // checked below.
    EXPECT_EQ(AM_ControlRig::scriptOf(rig.scale).find("scaleVal"), std::string::npos);
    const float at[2] = {0, 0};
    // The menu has to be built before its "secondary" entry can be looked up and chosen.
    rig.scale->buildEditMenu(at, true);
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(rig.viewMan.findMenuEntry("secondary")));
    EXPECT_EQ(rig.scale->secondaryMode, 1);
    EXPECT_NE(AM_ControlRig::scriptOf(rig.scale).find("name='scaleVal' id='0' value='YES'"), std::string::npos);
    auto* read = rig.make<AM_View_Scale4>("Scale4");
    read->readLayoutProperty("scaleVal", 0, "YES");
    read->readLayoutProperty("dot shape", 0, "circle");
    EXPECT_EQ(read->secondaryMode, 1);
    EXPECT_EQ(read->dotShape, 1);
}

TEST(Scale4, DrawsOnlyTheColouredParts)
{
    ScaleRig rig;
    // Only the dots get a colour, so lines and polygon must be left out altogether.
    rig.scale->setColourSlot(rig.colour("dots", 0xFFFFFFFF), AM_View_Scale4::DOT);
    AM_ShapeRecordingContext context;
    rig.scale->draw(context);
    EXPECT_TRUE(context.lines.empty());
    EXPECT_TRUE(context.polygons.empty());
    EXPECT_EQ(context.fills.size(), 4u) << "four square dots";
    rig.scale->setColourSlot(nullptr, AM_View_Scale4::DOT);
    // A fresh context, because the first one still holds the four recorded dots.
    AM_ShapeRecordingContext bare;
    rig.scale->draw(bare);
    EXPECT_TRUE(bare.fills.empty() && bare.lines.empty() && bare.polygons.empty());
}

TEST(Scale4, DrawingMatchesItsGolden)
{
    ScaleRig rig(16, keys4(30, 55, 75, 100), keys4(20, 110, 60, 127));
    rig.scale->setColourSlot(rig.colour("bg", 0x202830FF), AM_View_Scale4::BACKGROUND);
    rig.scale->setColourSlot(rig.colour("frame", 0x8090A0FF), AM_View_Scale4::BORDER);
    rig.scale->setColourSlot(rig.colour("fill", 0x3070C080), AM_View_Scale4::FILL);
    rig.scale->setColourSlot(rig.colour("line", 0xF0F0F0FF), AM_View_Scale4::LINE);
    rig.scale->setColourSlot(rig.colour("dot", 0xFFA020FF), AM_View_Scale4::DOT);
    rig.scale->lineWidth = 1.5f;
    // Room for two scales of 68 units, one above the other.
    AM_OffscreenSurface surface(132, 136, 0x000000FF);
    surface.context.setClipRect(Rect{0, 0, 132, 136});
    rig.scale->draw(surface.context);
    // Below it the velocity scale with round dots, point 2 hovered.
    float* bounds = rig.scale->getBounds();
    // Writes the y coordinate straight into the control's bounds. It has to come before point(2),
    // whose draw places the plot area anew; otherwise the hover would be aimed at the upper scale.
    bounds[1] = 68;
    rig.scale->secondaryMode = 1;
    rig.scale->dotShape = 1;
    // This draws into a context of its own, so the golden surface gets only the two explicit
    // draws.
    const Point hovered = rig.point(2);
    const float over[2] = {hovered.x, hovered.y};
    rig.scale->mouseEntered(over, over);
    rig.scale->draw(surface.context);
    AM_CairoTest::expectMatchesGolden(surface.context.getOwnSurface(), "../../controls/c6/scale4");
}

} // namespace
