// The multi-point editor's blocks, ports and pointer: the initial wave set
// and its registry row, blocks that travel whole and arrive in any state
// (point counts of 0 or 1000, descending or NaN positions), refused block
// sizes, the Select and Mode mappings (Select below its minimum or far
// above it), the wave summary's buckets and buffers, point insertion and
// removal at their limits, point and tension drags, selection and rubber
// band, sample drawing, and the "dot shape" property.

#include "AM_View/Controls/Editors/AM_MultipointRig.h"

#include "AM_View/ViewMan/AM_BuiltinControlTypes.h"
#include "AM_View/support/AM_LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using Rig = AM_MultipointRig;
using Editor = AM_View_Multipoint;

// A wave set of n evenly spaced points, each wave a different shape.
MultipointCurveBlock evenCurve(int32_t n)
{
    // Zeroed first, so the places from n on hold valid zeros.
    MultipointCurveBlock block{};
    block.pointCount = n;
    for (int32_t w = 0; w < Editor::WAVES; ++w) {
        for (int32_t p = 0; p < n; ++p) {
            // Dividing by n keeps the last point below 1: five points lie at 0, 0.2, 0.4, 0.6 and
            // 0.8.
            block.x[w][p] = static_cast<float>(p) / static_cast<float>(n);
            block.y[w][p] = 0.6f * std::sin(static_cast<float>(p) * 1.3f + static_cast<float>(w) * 0.4f);
            // The two remainders mix the tensions: point 0 has both, point 1 none, point 2 only
            // the outgoing one and point 3 only the incoming one.
            block.inTension[w][p] = p % 3 == 0 ? 1.0f / 3.0f : 0.0f;
            block.outTension[w][p] = p % 2 == 0 ? 1.0f / 3.0f : 0.0f;
        }
    }
    return block;
}

// Copies one wave out of the block into the form that levelAt takes. The sizes come from the
// destination arrays, so both sides must have the same number of places per wave.
Editor::WavePoints pointsOf(const MultipointCurveBlock& block, int32_t w)
{
    Editor::WavePoints points{};
    std::memcpy(points.x, block.x[w], sizeof points.x);
    std::memcpy(points.y, block.y[w], sizeof points.y);
    std::memcpy(points.inTension, block.inTension[w], sizeof points.inTension);
    std::memcpy(points.outTension, block.outTension[w], sizeof points.outTension);
    points.count = block.pointCount;
    return points;
}

// Whether the block keeps every invariant of the point set.
void expectValid(const MultipointCurveBlock& c)
{
    // An ASSERT leaves only this helper; the calling test goes on.
    ASSERT_GE(c.pointCount, Editor::MIN_POINTS);
    ASSERT_LE(c.pointCount, Editor::MAX_POINTS);
    for (int32_t w = 0; w < Editor::WAVES; ++w) {
        EXPECT_EQ(c.x[w][0], 0.0f) << w;
        // The loop covers all places, not just the live ones: levels and tensions must be in range
        // even behind the last point. Only the order of positions is limited to the live points,
        // and equal positions are allowed.
        for (int32_t p = 0; p < Editor::MAX_POINTS; ++p) {
            for (float v : {c.y[w][p], c.inTension[w][p], c.outTension[w][p]}) {
                // A NaN makes both comparisons false and so fails here too.
                ASSERT_TRUE(v >= -1.0f && v <= 1.0f) << w << " " << p;
            }
            ASSERT_TRUE(c.x[w][p] >= 0.0f && c.x[w][p] <= 1.0f);
            if (p > 0 && p < c.pointCount) {
                ASSERT_LE(c.x[w][p - 1], c.x[w][p]) << w << " " << p;
            }
        }
    }
}

// Pins the state before any parameter has changed it, and the row by which the registry creates
// the control.
TEST(Multipoint, ANewControlShowsTheInitialWaveSet)
{
    Rig rig;
    const Editor* e = rig.editor;
    EXPECT_STREQ(e->getTypeName(), "MultiPoint");
    EXPECT_TRUE(sameBytes(e->getCurve(), Editor::initialCurve()));
    const MultipointCurveBlock& c = e->getCurve();
    EXPECT_EQ(c.pointCount, 4);
    EXPECT_EQ((std::vector<float>(c.x[7], c.x[7] + 4)), (std::vector<float>{0, 0.1f, 0.5f, 0.9f}));
    EXPECT_EQ((std::vector<float>(c.y[7], c.y[7] + 4)), (std::vector<float>{0, 0.5f, 0, -0.5f}));
    EXPECT_EQ(e->getCurrentWave(), 0);
    EXPECT_EQ(e->getEditMode(), Editor::CLOSED_CURVE);
    EXPECT_EQ(e->getWaveSelectMode(), Editor::FOLLOW_SELECT);
    EXPECT_EQ(e->getNumColourSlots(), 8);
    EXPECT_STREQ(e->getColourSlotName(7), "Curve Fill");
    EXPECT_EQ(e->getNumGraphicSlots(), 1);
    EXPECT_FALSE(e->needsTimer());

    const float rect[4] = {0, 0, 200, 100};
    AM_ViewControl* made = Editor::create(&rig.viewMan, rect);
    // rfind from position 0 tests for a beginning: the name is the type name, a space and
    // something more.
    EXPECT_EQ(std::string(made->getName()).rfind("MultiPoint ", 0), 0u) << made->getName();
    // The control was not put into the tree, so the test has to delete it.
    delete made;
    for (const ControlTypeRecord& row : kBuiltinControlTypes) {
        if (std::strcmp(row.name, "MultiPoint") == 0) {
            EXPECT_EQ(row.creator, &Editor::create);
            EXPECT_EQ(row.defaultWidth, 200.0f);
            EXPECT_EQ(row.defaultHeight, 100.0f);
            EXPECT_EQ(row.captionPlacement, 0x1700u);
        }
    }
}

// A drag of a point and a stroke in sample drawing each send their own block, and the bytes sent
// must be those of the editor's copy.
TEST(Multipoint, BlocksTravelWholeAndByteForByte)
{
    Rig rig;
    rig.gesture({rig.atPoint(2), Rig::at(0.55f, 0.3f)});
    const auto curveCalls = rig.writesOf(rig.curveIndex);
    ASSERT_FALSE(curveCalls.empty());
    // The length shows that the block went out whole: a point count of 4 bytes and 4 * 16 * 32
    // floats.
    EXPECT_EQ(curveCalls.back().text.size(), 8196u);
    EXPECT_EQ(std::memcmp(curveCalls.back().text.data(), &rig.editor->getCurve(), 8196), 0);
    EXPECT_TRUE(sameBytes(rig.engineCurve(), rig.editor->getCurve()));
    EXPECT_NEAR(rig.engineCurve().x[0][2], 0.55f, 1e-5f);
    EXPECT_NEAR(rig.engineCurve().y[0][2], 0.3f, 1e-5f);
    EXPECT_EQ(rig.waveWrites(), 0u) << "a curve edit sends only the point set";

    rig.mode(2);
    rig.gesture({Rig::at(0.5f, -0.5f)});
    const auto waveCalls = rig.writesOf(rig.waveIndex);
    ASSERT_FALSE(waveCalls.empty());
    EXPECT_EQ(waveCalls.back().text.size(), 8192u);
    EXPECT_TRUE(sameBytes(rig.engineWaves(), rig.editor->getWaves()));
    // Samples grow upward while point levels grow downward, so a press at level -0.5 draws +0.5.
    // The position 0.5 falls on sample 0.5 * 128 = 64.
    EXPECT_FLOAT_EQ(rig.engineWaves().samples[0][64], 0.5f);
}

// A port accepts a parameter only if its size is exactly that of the block, and each refusal is
// logged once. The two ports are judged apart, so one may be bound while the other isn't.
TEST(Multipoint, BlockParametersOfAnotherSizeAreRefused)
{
    struct Case {
        float curveBytes;
        float waveBytes;
        bool curveTaken;
        bool waveTaken;
    };
    // The sizes include near misses: 8192 is the curve block without its count, and 8196 is right
    // for the curve but refused for the samples.
    for (const Case& c : {Case{8196, 8192, true, true}, Case{8192, 8192, false, true}, Case{9000, 8196, false, false},
                          Case{8196, 4096, true, false}}) {
        SCOPED_TRACE(std::to_string(c.curveBytes) + " " + std::to_string(c.waveBytes));
        AM_LogCapture log;
        // Standard output during the binding is caught and dropped; the refusals are read from the
        // log instead.
        testing::internal::CaptureStdout();
        Rig rig(Rig::Setup{c.curveBytes, c.waveBytes, true});
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(rig.editor->getPortParameter(Editor::PORT_CURVE) != nullptr, c.curveTaken);
        EXPECT_EQ(rig.editor->getPortParameter(Editor::PORT_WAVES) != nullptr, c.waveTaken);
        const std::string text = log.take();
        // One line is expected per refused port, so the case 9000 and 8196 expects two and the
        // first case none.
        const size_t refused = (c.curveTaken ? 0 : 1) + (c.waveTaken ? 0 : 1);
        size_t lines = 0;
        for (size_t at = text.find("multi-point editor Waves"); at != std::string::npos;
             at = text.find("multi-point editor Waves", at + 1)) {
            ++lines;
        }
        EXPECT_EQ(lines, refused) << text;
        // An unconnected block port still takes edits into the control's copy.
        rig.gesture({rig.atPoint(1), Rig::at(0.2f, 0.1f)});
        expectValid(rig.editor->getCurve());
    }
}

// Each case damages a set in one way, pushes it through the engine and uses the result for
// drawing, summary, drag and distribute. The last part checks that sorting moves whole points and
// not only their positions.
TEST(Multipoint, ArrivingPointSetsAreMadeValid)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        int32_t count;
        float x2;
        float y1;
        float tension;
        int32_t expectedCount;
    };
    // Counts are held to 4 .. 32, so 0 and -7 become 4 and 1000 becomes 32. In "descending" point
    // 2 at 0.01 lies before point 1 at 1/32.
    for (const Case& c : {Case{"no points", 0, 0.5f, 0.5f, 0.0f, 4}, Case{"a thousand", 1000, 0.5f, 0.5f, 0.0f, 32},
                          Case{"negative", -7, 0.5f, 0.5f, 0.0f, 4},
                          Case{"descending", 6, 0.01f, 0.5f, 0.0f, 6},
                          Case{"NaN everywhere", 5, nan, nan, nan, 5},
                          Case{"beyond the range", 8, 7.0f, -9.0f, 4.0f, 8}}) {
        SCOPED_TRACE(c.name);
        Rig rig;
        // All 32 places are filled, so whatever count a case claims, the points it brings into use
        // hold real values.
        MultipointCurveBlock block = evenCurve(32);
        block.pointCount = c.count;
        for (int32_t w = 0; w < Editor::WAVES; ++w) {
            // Point 0 must end at x = 0, although every case sends it at 0.3.
            block.x[w][0] = 0.3f;
            block.x[w][2] = c.x2;
            block.y[w][1] = c.y1;
            block.outTension[w][3] = c.tension;
        }
        rig.pushCurve(block);
        const MultipointCurveBlock& got = rig.editor->getCurve();
        EXPECT_EQ(got.pointCount, c.expectedCount);
        expectValid(got);
        // Whatever arrived, every use stays inside the arrays.
        AM_FixedAdvanceContext context;
        rig.editor->draw(context);
        rig.editor->getWaveSummary(5, 20);
        rig.gesture({rig.atPoint(got.pointCount - 1), Rig::at(0.99f, -0.9f)});
        rig.command(Editor::CMD_DISTRIBUTE);
        expectValid(rig.editor->getCurve());
    }
    // The sorted points keep their levels and tensions.
    Rig rig;
    // Six points lie at multiples of 1/6. Moving point 1 to 0.8 puts it between 4/6 and 5/6, so
    // after sorting it is point 4 and the former point 2 takes place 1. Its level and both kinds
    // of tension have to travel with it.
    MultipointCurveBlock block = evenCurve(6);
    block.x[0][1] = 0.8f;
    block.y[0][1] = 0.77f;
    block.inTension[0][1] = -0.25f;
    rig.pushCurve(block);
    const MultipointCurveBlock& got = rig.editor->getCurve();
    EXPECT_FLOAT_EQ(got.x[0][4], 0.8f);
    EXPECT_FLOAT_EQ(got.y[0][4], 0.77f);
    EXPECT_FLOAT_EQ(got.inTension[0][4], -0.25f);
    EXPECT_FLOAT_EQ(got.x[0][1], 2.0f / 6.0f);
}

// Infinity and values beyond the range are held to the nearest limit. A NaN has no nearest limit
// and becomes 0, and a valid sample stays as it is.
TEST(Multipoint, ArrivingSamplesAreMadeValid)
{
    Rig rig;
    MultipointWaveBlock block{};
    block.samples[3][0] = std::numeric_limits<float>::quiet_NaN();
    block.samples[3][1] = 3.0f;
    block.samples[3][2] = -std::numeric_limits<float>::infinity();
    block.samples[3][3] = 0.25f;
    rig.pushWaves(block);
    const auto& s = rig.editor->getWaves().samples[3];
    EXPECT_EQ((std::vector<float>(s, s + 4)), (std::vector<float>{0.0f, 1.0f, -1.0f, 0.25f}));
}

// The current wave is the rounded Select value, while the morph pair comes from the value rounded
// down and its fraction. Both are counted from the parameter's minimum, which is 2 here.
TEST(Multipoint, SelectChoosesTheWaveAndTheMorphPair)
{
    struct Case {
        float raw; // the parameter's value (its minimum is 2)
        int32_t wave;
        int32_t curveMorphA, curveMorphB, sampleMorphB;
        float fraction;
    };
    // 3.5 rounds to wave 4 and morphs halfway from 3 to 4. 15.7 would round to 16 and is held at
    // 15; its curve morph wraps round to wave 0, while its sample morph stays on 15. Values below
    // the minimum or above the last wave are held at the ends with a fraction of 0.
    for (const Case& c : {Case{2 + 3.5f, 4, 3, 4, 4, 0.5f}, Case{2 + 15.7f, 15, 15, 0, 15, 0.7f},
                          Case{2 + 0.4f, 0, 0, 1, 1, 0.4f}, Case{-3.0f, 0, 0, 1, 1, 0.0f},
                          Case{99.0f, 15, 15, 0, 15, 0.0f}}) {
        SCOPED_TRACE(c.raw);
        Rig rig;
        rig.setValue(rig.selectIndex, c.raw);
        EXPECT_EQ(rig.editor->getCurrentWave(), c.wave);
        // Started at values no case expects, so an output that getMorph leaves unset is noticed.
        int32_t a = -1;
        int32_t b = -1;
        float f = -1.0f;
        rig.editor->getMorph(a, b, f);
        EXPECT_EQ(a, c.curveMorphA);
        EXPECT_EQ(b, c.curveMorphB);
        EXPECT_NEAR(f, c.fraction, 1e-4f);
        rig.mode(2);
        rig.editor->getMorph(a, b, f);
        EXPECT_EQ(b, c.sampleMorphB);
        AM_FixedAdvanceContext context;
        // Drawn in both modes because the pair differs at the last wave, where an unheld second
        // index would be 16.
        rig.editor->draw(context);
        rig.mode(0);
        rig.editor->draw(context);
    }
    // A wave fixed by command keeps its place; Select still moves the morph.
    Rig rig;
    // The command number is the wave itself: 9 fixes the editor on wave 9.
    const AM_MenuEntry fix{"x", 0, Editor::commandId(9), nullptr, 0, nullptr};
    const float point[2] = {1, 1};
    rig.editor->handleMenuCommand(point, 0, 1, fix);
    // select takes the value above the minimum, unlike setValue, which takes the raw one. The
    // fixed wave stays 9, but the Select value is still stored for the morph.
    rig.select(3.25f);
    EXPECT_EQ(rig.editor->getCurrentWave(), 9);
    EXPECT_FLOAT_EQ(rig.editor->getSelectValue(), 3.25f);
    const AM_MenuEntry follow{"x", 0, Editor::commandId(Editor::FOLLOW_SELECT), nullptr, 0, nullptr};
    // Following again takes effect at once from the stored value, 3.25 rounded to 3, without a new
    // change of Select.
    rig.editor->handleMenuCommand(point, 0, 1, follow);
    EXPECT_EQ(rig.editor->getCurrentWave(), 3);
}

// The value is rounded and not cut off: 0.95 gives mode 1, the open curve. 3 counts as sample
// drawing like 2, and 4 falls back to the closed curve.
TEST(Multipoint, ModeValuesChooseTheEditingMode)
{
    Rig rig;
    const std::pair<float, int32_t> cases[] = {{1, Editor::OPEN_CURVE},     {2, Editor::SAMPLE_DRAWING},
                                               {3, Editor::SAMPLE_DRAWING}, {0, Editor::CLOSED_CURVE},
                                               {4, Editor::CLOSED_CURVE},   {0.95f, Editor::OPEN_CURVE}};
    for (const auto& [value, mode] : cases) {
        rig.mode(value);
        EXPECT_EQ(rig.editor->getEditMode(), mode) << value;
    }
}

// A summary divides the 256 rendered values into buckets and keeps the value of largest magnitude
// of each, with its sign. The ramp makes it possible to read the bucket limits from the result.
TEST(Multipoint, WaveSummaryBucketsEndAtTheRunningSum)
{
    // An open ramp: the rendered value k is -k / 256, its magnitude growing,
    // so each bucket's value names the bucket's last index.
    Rig rig;
    // Only the open curve runs on to level 1 at the right edge; a closed one would turn back to
    // point 0 and spoil the ramp.
    rig.mode(1);
    MultipointCurveBlock block{};
    block.pointCount = 4;
    for (int32_t w = 0; w < Editor::WAVES; ++w) {
        for (int32_t p = 0; p < 4; ++p) {
            block.x[w][p] = 0.25f * static_cast<float>(p);
            block.y[w][p] = 0.25f * static_cast<float>(p);
        }
    }
    rig.pushCurve(block);
    const float* rendered = rig.editor->renderWave(2);
    EXPECT_NEAR(rendered[100], -100.0f / 256.0f, 1e-6f);
    const float* summary = rig.editor->getWaveSummary(2, 20);
    std::vector<int32_t> ends;
    for (int32_t i = 0; i < 20; ++i) {
        // Turns a bucket's value back into the index it came from and adds one for the exclusive
        // end: -11 / 256 gives 12.
        ends.push_back(static_cast<int32_t>(std::lround(-summary[i] * 256.0f)) + 1);
    }
    // Twenty buckets are 12.8 values wide. Each end is the running sum rounded down, 12.8, 25.6,
    // 38.4 giving 12, 25, 38, so the last one ends at 256 with no value left over. A fixed width
    // of 12 would stop at 240.
    EXPECT_EQ(ends, (std::vector<int32_t>{12, 25, 38, 51, 64, 76, 89, 102, 115, 128, 140, 153, 166, 179, 192, 204,
                                          217, 230, 243, 256}));

    // Counts outside 1 .. 256 are held there; the largest magnitude wins, the first on ties.
    EXPECT_NEAR(rig.editor->getWaveSummary(2, 0)[0], -255.0f / 256.0f, 1e-6f);
    // The count is held to 256, one value per bucket, so entry 17 is simply rendered value 17.
    const float* all = rig.editor->getWaveSummary(2, 1000);
    EXPECT_NEAR(all[255], -255.0f / 256.0f, 1e-6f);
    EXPECT_NEAR(all[17], -17.0f / 256.0f, 1e-6f);
    // Waves and counts out of range only have to be survived; the results aren't compared.
    rig.editor->getWaveSummary(99, -5);
    rig.editor->getWaveSummary(-1, 7);

    // Sample drawing renders the sample at or below each position, never sample 127.
    rig.mode(2);
    MultipointWaveBlock samples{};
    for (int32_t k = 0; k < 128; ++k) {
        samples.samples[4][k] = static_cast<float>(k) / 128.0f;
    }
    // The last sample gets the largest magnitude of all, so it would win the summary below if it
    // were ever rendered.
    samples.samples[4][127] = -1.0f;
    rig.pushWaves(samples);
    rendered = rig.editor->renderWave(4);
    // The expected values agree with k * 127 / 256 rounded down: position 2 gives sample 0,
    // position 3 gives sample 1 and position 255 gives sample 126.
    EXPECT_FLOAT_EQ(rendered[255], 126.0f / 128.0f);
    EXPECT_FLOAT_EQ(rendered[2], 0.0f);
    EXPECT_FLOAT_EQ(rendered[3], 1.0f / 128.0f);
    EXPECT_FLOAT_EQ(rig.editor->getWaveSummary(4, 1)[0], 126.0f / 128.0f);
}

// The returned pointer leads into a buffer of the instance. With one buffer for all editors, the
// second call would overwrite the values the first caller still holds.
TEST(Multipoint, EachInstanceKeepsItsOwnSummary)
{
    Rig rig;
    const float rect[4] = {0, 120, 170, 110};
    auto* other = rig.make<Editor>("MultiPoint", rect);
    MultipointWaveBlock loud{};
    std::fill(&loud.samples[0][0], &loud.samples[0][0] + 128, 0.9f);
    rig.mode(2);
    // The second editor isn't bound to the Mode parameter, so it is handed the engine's value
    // directly.
    other->parameterValueChanged(Editor::PORT_MODE, &rig.engine.values[static_cast<size_t>(rig.modeIndex)]);
    other->setWaves(loud);
    const float* mine = rig.editor->getWaveSummary(0, 20);
    // Copied before the other editor is asked, because the comparison below needs the values as
    // they were then.
    const std::vector<float> before(mine, mine + 20);
    const float* theirs = other->getWaveSummary(0, 20);
    EXPECT_NE(mine, theirs);
    EXPECT_FLOAT_EQ(theirs[3], 0.9f);
    EXPECT_EQ(std::vector<float>(mine, mine + 20), before);
    EXPECT_FLOAT_EQ(mine[3], 0.0f);
}

// A context press with Control inserts or removes at once, without the menu. At a limit it changes
// and sends nothing and opens the ordinary menu, where the impossible item is missing.
TEST(Multipoint, InsertionAndRemovalStopAtTheirLimits)
{
    constexpr int32_t insert = AM_InputModifier::CONTEXT | AM_InputModifier::CONTROL;
    {
        Rig rig;
        rig.pushCurve(evenCurve(31));
        // The levels of evenCurve stay within 0.6 of the middle, so level 0.95 hits no point at
        // any position.
        const auto empty = Rig::at(0.5f, 0.95f);
        // The press returns false because the work is already done and no drag is to follow.
        EXPECT_FALSE(rig.press(empty, insert));
        EXPECT_EQ(rig.editor->getCurve().pointCount, 32);
        EXPECT_TRUE(sameBytes(rig.engineCurve(), rig.editor->getCurve()));
        EXPECT_EQ(rig.editor->getSelectedCount(), 1);
        const size_t sent = rig.curveWrites();
        EXPECT_FALSE(rig.press(Rig::at(0.7f, 0.95f), insert));
        EXPECT_EQ(rig.editor->getCurve().pointCount, 32);
        EXPECT_EQ(rig.curveWrites(), sent);
        EXPECT_TRUE(rig.viewMan.isMenuOpen()) << "the menu opens instead";
        EXPECT_EQ(rig.viewMan.findMenuEntry("insert point"), -1);
        rig.viewMan.closeMenu();
    }
    {
        Rig rig;
        rig.pushCurve(evenCurve(5));
        EXPECT_FALSE(rig.press(rig.atPoint(2), insert));
        EXPECT_EQ(rig.editor->getCurve().pointCount, 4);
        EXPECT_TRUE(sameBytes(rig.engineCurve(), rig.editor->getCurve()));
        // A copy and not a reference, which would change along with the editor's block and make
        // the comparison below pass by itself.
        const MultipointCurveBlock four = rig.editor->getCurve();
        rig.press(rig.atPoint(2), insert);
        EXPECT_TRUE(sameBytes(rig.editor->getCurve(), four));
        EXPECT_EQ(rig.viewMan.findMenuEntry("remove point"), -1);
        rig.viewMan.closeMenu();
        rig.press(rig.atPoint(0), insert);
        EXPECT_EQ(rig.editor->getCurve().pointCount, 4) << "point 0 is never removed";
        rig.viewMan.closeMenu();
    }
    {
        SCOPED_TRACE("the press's records undo an immediate insertion");
        Rig rig;
        const MultipointCurveBlock before = rig.engineCurve();
        // No menu command is involved, so the press itself has to record the old block for the
        // undo.
        rig.press(Rig::at(0.3f, 0.9f), insert);
        ASSERT_EQ(rig.editor->getCurve().pointCount, 5);
        rig.viewMan.undoHistory.undo();
        EXPECT_TRUE(sameBytes(rig.engineCurve(), before));
        EXPECT_TRUE(sameBytes(rig.editor->getCurve(), before));
    }
}

// All waves share one point count, so an insertion adds a point to each. The current wave takes
// the pointer's level; the others take the level their curve already had at that position.
TEST(Multipoint, AnInsertedPointLiesOnEveryOtherWavesOldCurve)
{
    Rig rig;
    const MultipointCurveBlock before = evenCurve(7);
    rig.pushCurve(before);
    rig.select(3);
    ASSERT_EQ(rig.editor->getCurrentWave(), 3);
    // With points at p / 7, 0.37 lies between point 2 at 0.286 and point 3 at 0.429, so the new
    // point gets index 3.
    const float x = 0.37f;
    ASSERT_TRUE(rig.command(Editor::CMD_INSERT_POINT, Rig::at(x, 0.95f)));
    const MultipointCurveBlock& after = rig.editor->getCurve();
    ASSERT_EQ(after.pointCount, 8);
    for (int32_t w = 0; w < Editor::WAVES; ++w) {
        SCOPED_TRACE(w);
        int32_t index = -1;
        for (int32_t p = 0; p < 8; ++p) {
            if (std::fabs(after.x[w][p] - x) < 1e-5f) {
                index = p;
            }
        }
        ASSERT_EQ(index, 3);
        const Editor::WavePoints old = pointsOf(before, w);
        // The position within the old segment, from 0 to 1: (0.37 - 0.286) / 0.143 is about 0.59.
        // levelAt is given the points from before the insertion.
        const float t = (x - old.x[2]) / (old.x[3] - old.x[2]);
        const float expected = w == 3 ? 0.95f : Editor::levelAt(old, 2, t, true);
        EXPECT_NEAR(after.y[w][index], expected, 1e-4f);
        EXPECT_EQ(after.inTension[w][index], 0.0f);
    }
    EXPECT_TRUE(rig.editor->isPointSelected(3));
    EXPECT_EQ(rig.editor->getSelectedCount(), 1);

    // The index may differ from wave to wave: a point moved in wave 5 comes first there.
    Rig second;
    MultipointCurveBlock moved = evenCurve(4);
    // Wave 5 now has its points at 0, 0.6, 0.7 and 0.75, so a point at 0.5 comes in at index 1. In
    // wave 0 index 2 is at 0.5.
    moved.x[5][1] = 0.6f;
    moved.x[5][2] = 0.7f;
    second.pushCurve(moved);
    ASSERT_TRUE(second.command(Editor::CMD_INSERT_POINT, Rig::at(0.5f, 0.95f)));
    EXPECT_FLOAT_EQ(second.editor->getCurve().x[5][1], 0.5f);
    EXPECT_FLOAT_EQ(second.editor->getCurve().x[0][2], 0.5f);
}

// Points are kept in ascending order during a drag, so passing a neighbour changes the dragged
// point's index. Its tensions and its selection must follow it, or the rest of the drag would move
// the wrong point.
TEST(Multipoint, ADragPastANeighbourSwapsTheirOrder)
{
    Rig rig;
    MultipointCurveBlock block = Editor::initialCurve();
    // Two different tensions mark the point, so it can be recognised at its new index.
    block.inTension[0][1] = 0.2f;
    block.outTension[0][1] = -0.4f;
    rig.pushCurve(block);
    // The first step to 0.3 passes nobody; the second to 0.7 passes point 2 at 0.5 but not point 3
    // at 0.9.
    rig.gesture({rig.atPoint(1), Rig::at(0.3f, 0.5f), Rig::at(0.7f, 0.4f)});
    const MultipointCurveBlock& c = rig.editor->getCurve();
    EXPECT_NEAR(c.x[0][2], 0.7f, 1e-5f);
    EXPECT_NEAR(c.y[0][2], 0.4f, 1e-5f);
    EXPECT_FLOAT_EQ(c.inTension[0][2], 0.2f);
    EXPECT_FLOAT_EQ(c.outTension[0][2], -0.4f);
    EXPECT_FLOAT_EQ(c.x[0][1], 0.5f) << "the neighbour one place down";
    EXPECT_TRUE(rig.editor->isPointSelected(2));
    EXPECT_FALSE(rig.editor->isPointSelected(1));
    EXPECT_FLOAT_EQ(c.x[1][1], 0.1f) << "other waves untouched";
}

// Point 0 is fixed at x = 0 and is drawn again at the right edge, where it can be grabbed as well.
// A group moves by one common offset, so the first point to reach a limit stops all of them.
TEST(Multipoint, PointZeroMovesOnlyUpAndDownAndSelectedPointsStopTogether)
{
    {
        Rig rig;
        rig.gesture({rig.atPoint(0), Rig::at(0.4f, 0.3f)});
        EXPECT_EQ(rig.editor->getCurve().x[0][0], 0.0f);
        EXPECT_NEAR(rig.editor->getCurve().y[0][0], 0.3f, 1e-5f);
    }
    for (int32_t mode : {0, 1}) {
        SCOPED_TRACE(mode);
        // The right edge at point 0's level is point 0 in both curve modes.
        Rig rig;
        rig.mode(static_cast<float>(mode));
        EXPECT_EQ(rig.editor->hitTest(Rig::at(1.0f, 0.0f).data()), 0);
        EXPECT_EQ(rig.editor->hitTest(Rig::at(1.0f, 1.0f).data()), -1) << "the open curve's end dot is no hit";
        // Dragging the repeated dot at the right edge changes the level of point 0 itself.
        rig.gesture({Rig::at(1.0f, 0.0f), Rig::at(1.0f, -0.6f)});
        EXPECT_NEAR(rig.editor->getCurve().y[0][0], -0.6f, 1e-5f);
    }
    Rig rig;
    rig.editor->selectPoints({1, 2});
    // Right and down by far more than the room: point 2 reaches x = 1 and point 1 level +1 first.
    rig.gesture({rig.atPoint(2), Rig::at(2.0f, 3.0f)});
    const MultipointCurveBlock& c = rig.editor->getCurve();
    // Point 2 has 0.5 of room to the right and point 1 has 0.5 down to level 1, so both move by
    // 0.5 each way: (0.1, 0.5) goes to (0.6, 1) and (0.5, 0) to (1, 0.5). Point 3 at 0.9 is passed
    // and becomes point 2.
    EXPECT_NEAR(c.x[0][1], 0.6f, 1e-5f);
    EXPECT_NEAR(c.y[0][1], 1.0f, 1e-5f);
    EXPECT_NEAR(c.x[0][3], 1.0f, 1e-5f) << "past point 3";
    EXPECT_NEAR(c.y[0][3], 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(c.x[0][2], 0.9f);
    EXPECT_EQ(rig.editor->getSelectedCount(), 2);
    EXPECT_TRUE(rig.editor->isPointSelected(1) && rig.editor->isPointSelected(3));
}

// Selection is the editor's own state: all these presses and bands leave the blocks alone and send
// nothing.
TEST(Multipoint, ShiftClicksAndRubberBands)
{
    Rig rig;
    EXPECT_FALSE(rig.press(rig.atPoint(1), AM_InputModifier::SHIFT)) << "a toggle starts no drag";
    EXPECT_FALSE(rig.press(rig.atPoint(3), AM_InputModifier::SHIFT));
    EXPECT_EQ(rig.editor->getSelectedCount(), 2);
    rig.press(rig.atPoint(3), AM_InputModifier::SHIFT);
    EXPECT_FALSE(rig.editor->isPointSelected(3));
    EXPECT_EQ(rig.editor->getSelectedCount(), 1);

    // A band with Shift adds points 2 and 3 (the band around them only).
    rig.gesture({Rig::at(0.45f, -0.7f), Rig::at(0.95f, 0.1f)}, AM_InputModifier::SHIFT);
    // The band takes in (0.5, 0) and (0.9, -0.5), while point 1 at (0.1, 0.5) lies outside and
    // stays selected from the earlier click.
    EXPECT_EQ(rig.editor->getSelectedCount(), 3);
    EXPECT_TRUE(rig.editor->isPointSelected(1) && rig.editor->isPointSelected(2) && rig.editor->isPointSelected(3));
    EXPECT_FALSE(rig.editor->isRubberBandActive());
    // Without Shift it replaces the selection; the repeated dot stands for point 0.
    rig.gesture({Rig::at(0.97f, -0.2f), Rig::at(1.02f, 0.2f)});
    EXPECT_EQ(rig.editor->getSelectedCount(), 1);
    EXPECT_TRUE(rig.editor->isPointSelected(0));
    // A plain click beside the points clears it.
    rig.gesture({Rig::at(0.3f, 0.9f)});
    EXPECT_EQ(rig.editor->getSelectedCount(), 0);
    EXPECT_EQ(rig.curveWrites(), 0u) << "selecting sends nothing";
}

// Super bends the incoming tension, Control the outgoing one, and both together bend the two
// alike.
TEST(Multipoint, SuperAndControlDragsBendTheTensions)
{
    struct Case {
        int32_t modifiers;
        float dy; // pointer moves, in pixels (positive down)
        float in;
        float out;
    };
    // A hundred pixels make a tension of 1: 30 pixels up give -0.3 and 20 down give 0.2. Moves of
    // 400 pixels are held at 1 and -1.
    for (const Case& c : {Case{AM_InputModifier::SUPER, -30, -0.3f, 0}, Case{AM_InputModifier::CONTROL, 20, 0, 0.2f},
                          Case{AM_InputModifier::SUPER | AM_InputModifier::CONTROL, 400, 1, 1},
                          Case{AM_InputModifier::CONTROL, -400, 0, -1}}) {
        SCOPED_TRACE(c.modifiers * 1000 + c.dy);
        Rig rig;
        const auto p = rig.atPoint(2);
        // The move is made in two steps to show that the tension follows the distance from the
        // press: -15 and then -30 pixels give -0.3, where adding both would give -0.45. The three
        // pixels sideways must not move the point.
        rig.gesture({p, {p[0] + 3, p[1] + c.dy / 2}, {p[0] + 3, p[1] + c.dy}}, c.modifiers);
        const MultipointCurveBlock& curve = rig.editor->getCurve();
        EXPECT_NEAR(curve.inTension[0][2], c.in, 1e-4f);
        EXPECT_NEAR(curve.outTension[0][2], c.out, 1e-4f);
        EXPECT_FLOAT_EQ(curve.x[0][2], 0.5f) << "the point stays";
        EXPECT_TRUE(sameBytes(rig.engineCurve(), curve));
    }
}

// Press and drag must find the same column for the same x, also on the limits between columns;
// otherwise a stroke would start one sample beside the pointer.
TEST(Multipoint, SampleDrawingHitsOneColumnForPressAndDrag)
{
    // The edit area starts at x = 5 and is 160 pixels wide, so a column takes 1.25. 45 lies
    // exactly on the start of column 32, 46.26 just behind that of column 33, and 165 is the right
    // edge, which must still hit a sample.
    for (float x : {5.0f, 6.3f, 45.0f, 46.26f, 100.0f, 164.9f, 165.0f}) {
        SCOPED_TRACE(x);
        Rig rig;
        rig.mode(2);
        const std::array<float, 2> point{x, 30};
        ASSERT_TRUE(rig.press(point));
        // A copy, so that the later drag doesn't change what is searched for the sample that was
        // hit.
        const MultipointWaveBlock pressed = rig.editor->getWaves();
        int32_t hit = -1;
        for (int32_t k = 0; k < 128; ++k) {
            // The samples start at zero, so a non-zero value marks the column drawn by the press.
            if (pressed.samples[0][k] != 0.0f) {
                hit = k;
            }
        }
        ASSERT_GE(hit, 0);
        EXPECT_FLOAT_EQ(pressed.samples[0][hit], 0.5f);
        rig.drag({x, 80});
        rig.release({x, 80});
        EXPECT_FLOAT_EQ(rig.editor->getWaves().samples[0][hit], -0.5f) << "the drag took the same sample";
    }
    Rig rig;
    rig.mode(2);
    // Beside the edit area nothing is drawn; a drag across fills the columns between.
    EXPECT_TRUE(rig.press({2, 30}));
    EXPECT_EQ(rig.waveWrites(), 0u);
    // The half aims at the middle of column 10, away from its limits.
    rig.drag({5 + 160 * 10.5f / 128, 30});
    rig.drag({5 + 160 * 20.5f / 128, 80});
    rig.release({200, 80});
    // The pointer leads into the editor's own block and so also shows the results of the later
    // strokes.
    const float* s = rig.editor->getWaves().samples[0];
    EXPECT_FLOAT_EQ(s[10], 0.5f);
    EXPECT_FLOAT_EQ(s[20], -0.5f);
    // The columns between two drag positions are filled along a straight line: from 0.5 at column
    // 10 to -0.5 at column 20, column 15 gets 0.
    EXPECT_NEAR(s[15], 0.0f, 1e-5f);
    EXPECT_TRUE(sameBytes(rig.engineWaves(), rig.editor->getWaves()));
    // Super draws straight lines from the press; Control erases.
    rig.gesture({{5 + 160 * 30.5f / 128, 5}, {5 + 160 * 40.5f / 128, 105}}, AM_InputModifier::SUPER);
    EXPECT_FLOAT_EQ(s[30], 1.0f);
    EXPECT_NEAR(s[35], 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(s[40], -1.0f);
    rig.gesture({{5 + 160 * 30.5f / 128, 5}, {5 + 160 * 32.5f / 128, 5}}, AM_InputModifier::CONTROL);
    // Erasing sets exactly 0, also in column 31, which the pointer jumped over.
    EXPECT_EQ(s[30], 0.0f);
    EXPECT_EQ(s[31], 0.0f);
    EXPECT_EQ(s[32], 0.0f);
}

// The choice is stored as a number but read and written as its word.
TEST(Multipoint, TheDotShapeRowReadsAndWritesItsChoice)
{
    Rig rig;
    rig.editor->readLayoutProperty("dot shape", 0, "circle");
    EXPECT_EQ(rig.editor->dotShape, 1);
    rig.editor->readLayoutProperty("line width", 0, "2.5");
    const std::string script = Rig::scriptOf(rig.editor);
    // Numbers are written with two decimals, so "2.5" comes back as "2.50".
    EXPECT_NE(script.find("name='dot shape' id='0' value='circle'"), std::string::npos) << script;
    EXPECT_NE(script.find("name='line width' id='0' value='2.50'"), std::string::npos);
    EXPECT_EQ(script.find("dot size"), std::string::npos) << "a default is not written";
}

// A port without a parameter and a null value are both refused with the same message, and the
// curve keeps its bytes.
TEST(Multipoint, MissingValuesAreReportedAndChangeNothing)
{
    // The last field leaves the ports unbound, which the first call below needs.
    Rig rig(Rig::Setup{8196, 8192, false});
    const MultipointCurveBlock before = rig.editor->getCurve();
    const MultipointCurveBlock other = evenCurve(9);
    testing::internal::CaptureStdout();
    // The value is a valid block of nine points, so the refusal is due to the unbound port alone.
    rig.editor->parameterValueChanged(Editor::PORT_CURVE, &other);
    // Now that the ports are bound, the null pointer is the only reason left for the second
    // message.
    rig.bindAll();
    rig.editor->parameterValueChanged(Editor::PORT_WAVES, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "AM_View_Multipoint::setParameterValue ( int inNumPort, void* inValue ) value NULL\n"
              "AM_View_Multipoint::setParameterValue ( int inNumPort, void* inValue ) value NULL\n");
    EXPECT_TRUE(sameBytes(rig.editor->getCurve(), before));
}

} // namespace
