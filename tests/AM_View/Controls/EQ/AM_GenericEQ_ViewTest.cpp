// The generic EQ view: its configurations from the mode parameter's value
// texts, the scaled drawing (points, baseline, band order, outlines and
// their alpha), and its interaction: drags at twice the size, Q and output
// gain drags, the hit order, the double-click reset, the context menu with
// its process-wide clipboard, and the undo steps of each.

#include "AM_View/Controls/EQ/AM_EqViewsRig.h"

#include "AM_View/support/AM_LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

using View = AM_View_GenericEQ_View;
// Colours are RGBA with alpha in the low byte. The context's lookups compare the upper 24 bits
// only, so each of these colours has to differ from the others there and not just in alpha.
constexpr uint32_t kValue = 0x00FF00FF;
const uint32_t kFill[3] = {0x100000FF, 0x200000FF, 0x300000FF};
const uint32_t kOutline[3] = {0x001000FF, 0x002000FF, 0x003000FF};

// Puts one generic view on the rig, bound to 25 edited parameters (eight bands of frequency, gain
// and Q, and the output) and, if texts are given, to a mode parameter. Without texts the mode port
// stays unbound and the view keeps its six-band fallback. Parameters are declared before
// connect(), and the view is made and bound after it. A test then reports or sends values, presses
// at the point handle() works out, and reads the result from the engine, the view or the recording
// of a draw.
struct GenericRig : AM_EqViewsRig {
    View* view = nullptr;
    int32_t freqs[8] = {};
    int32_t gains[8] = {};
    int32_t qs[8] = {};
    int32_t out = -1;
    int32_t modeIndex = -1;

    /// A view of w x h at (0, 0) with every edited port bound ("EQ" F1..
    /// at 10, 22, 34 ..., G1.., Q1.., Out) and, with texts, "Mode" on the
    /// mode port.
    explicit GenericRig(float w = 221, float h = 117, std::vector<std::string> texts = {}, float modeDefault = 0,
                        float gainDefault = 0)
    {
        for (int32_t k = 0; k < 8; ++k) {
            const std::string n = std::to_string(k + 1);
            // Frequencies 12 apart put neighbouring handles 24 px apart at normal width, so a
            // press on one centre is not near the next.
            freqs[k] = real(("F" + n).c_str(), 0, 100, static_cast<float>(10 + 12 * k));
            gains[k] = real(("G" + n).c_str(), -24, 24, gainDefault);
            qs[k] = real(("Q" + n).c_str(), 0, 100, 0);
        }
        out = real("Out", -36, 36, 0);
        if (!texts.empty()) {
            modeIndex = mode("Mode", texts, modeDefault);
        }
        connect();
        const float rect[4] = {0, 0, w, h};
        view = make<View>("GenericEQ_View", rect);
        for (int32_t k = 0; k < 8; ++k) {
            view->connectParameter(View::PORT_FREQ + k, record(freqs[k]));
            view->connectParameter(View::PORT_GAIN + k, record(gains[k]));
            view->connectParameter(View::PORT_Q + k, record(qs[k]));
        }
        view->connectParameter(View::PORT_OUTPUT_GAIN, record(out));
        if (modeIndex >= 0) {
            view->connectParameter(View::PORT_MODE, record(modeIndex));
        }
    }

    // Reports a value to the view without sending it to the engine. Tests that need the engine to
    // hold the value call setPortValue() instead.
    void set(int32_t port, float v) { view->parameterValueChanged(port, &v); }
    void colours()
    {
        view->setColourSlot(colour("value", kValue), View::COLOUR_VALUE);
        // Only the first three bands get fill and outline colours. Of the six bands of the
        // fallback the other three add no polygon, which keeps the counts in the tests small.
        for (int32_t k = 0; k < 3; ++k) {
            view->setColourSlot(colour(("fill" + std::to_string(k)).c_str(), kFill[k]), View::COLOUR_FILL + k);
            view->setColourSlot(colour(("outline" + std::to_string(k)).c_str(), kOutline[k]), View::COLOUR_OUTLINE + k);
        }
    }
    /// The recording of one draw (contexts do not copy).
    std::unique_ptr<AM_EqRecordingContext> draw()
    {
        auto context = std::make_unique<AM_EqRecordingContext>();
        view->draw(*context);
        return context;
    }
    /// Centre of band k's handle (its hit rectangle's middle).
    Point handle(int32_t k) const
    {
        const float sx = view->getScaleX();
        const float sy = view->getScaleY();
        const float* b = view->getBounds();
        return Point{b[0] + 10 * sx + 2 * view->getFreq(k) * sx,
                     b[1] + 10 * sy + (b[3] - 20 * sy) * 0.5f - 2 * view->getGain(k) * sy};
    }
};

// The position in this list is the mode's value: 2 is the six-band shelf and peak set, 3 the pass
// mode that sits on a bottom baseline.
const std::vector<std::string> kSixModes = {"4 Peaks", "LS-Peak-Peak-HS", "LS-P-P-P-P-HS",
                                            "LP-BP-BP-HP", "4 Bandpasses",   "Panned Bandpasses"};

TEST(GenericEqView, ConfigurationsFollowTheModeTextsFromTheFirstDraw)
{
    GenericRig rig(221, 117, {"4 Peaks", "LS-P-P-P-P-HS", "x"}, 0);
    // Reported too early on purpose: the view stays without a mode and shows its six fallback
    // bands until it is drawn.
    rig.set(View::PORT_MODE, 1);
    EXPECT_EQ(rig.view->getMode(), -1) << "a mode value before the first draw is not applied";
    EXPECT_EQ(rig.view->getBandCount(), 6);
    rig.draw();
    EXPECT_EQ(rig.view->getMode(), 0) << "the first draw applies the parameter's default";
    EXPECT_EQ(rig.view->getBandCount(), 4);
    EXPECT_EQ(rig.view->getBandType(0), AM_EqBandShapes::PEAK);
    rig.set(View::PORT_MODE, 1);
    EXPECT_EQ(rig.view->getBandCount(), 6);
    EXPECT_EQ(rig.view->getBandType(0), AM_EqBandShapes::LOW_SHELF);
    // Passing through the four bands of mode 0 matters. Coming straight from mode 1, six bands
    // could just as well be left over from that mode.
    rig.set(View::PORT_MODE, 0);
    rig.set(View::PORT_MODE, 2);
    EXPECT_EQ(rig.view->getBandCount(), 6) << "an unknown text takes the fallback LS-P-P-P-P-HS";
    const int32_t fallback[6] = {2, 0, 0, 0, 0, 4};
    for (int32_t k = 0; k < 6; ++k) {
        EXPECT_EQ(rig.view->getBandType(k), fallback[k]) << k;
    }
    // Three texts but two configurations: the unknown one gets no entry of its own.
    ASSERT_EQ(rig.view->getConfigurations().size(), 2u);

    GenericRig all(221, 117, kSixModes, 3);
    all.draw();
    EXPECT_EQ(all.view->getBandCount(), 4);
    EXPECT_EQ(all.view->getBandType(0), AM_EqBandShapes::LOW_PASS);
    EXPECT_EQ(all.view->getBandType(3), AM_EqBandShapes::HIGH_PASS);
    EXPECT_EQ(all.view->getConfigurations().size(), 6u);
}

TEST(GenericEqView, ALongModeParameterHasItsFirstTenTextsRead)
{
    // Values 9 and 10 carry the same known text on either side of the limit of ten, so only the
    // position can explain why the first gives four bands and the second the fallback.
    std::vector<std::string> texts(12, "none");
    texts[9] = "4 Peaks";
    texts[10] = "4 Peaks";
    texts[11] = std::string(40, 'L');
    // The message is logged once per process, so an earlier test could have used it up. The reset
    // comes before the first view is made, and the second view below is made without one.
    View::resetModeLogForTests();
    AM_LogCapture log;
    GenericRig rig(221, 117, texts, 9);
    rig.draw();
    ASSERT_EQ(rig.view->getConfigurations().size(), 1u) << "only the first ten values";
    EXPECT_EQ(rig.view->getConfigurations()[0].value, 9);
    EXPECT_EQ(rig.view->getBandCount(), 4);
    rig.set(View::PORT_MODE, 10);
    EXPECT_EQ(rig.view->getBandCount(), 6) << "value 10 is past the table: the fallback";
    EXPECT_NE(log.take().find("only the first 10"), std::string::npos);
    GenericRig again(221, 117, texts, 9);
    again.draw();
    // This relies on the earlier take() having emptied the capture; otherwise the first view's
    // message would be found again.
    EXPECT_EQ(log.take().find("only the first 10"), std::string::npos) << "logged once";
}

TEST(GenericEqView, CurvePointsScaleWithTheSize)
{
    // Twice the width at normal height, so sx is 2 and sy is 1 and a mix-up of the two scales
    // would show.
    GenericRig rig(442, 117);
    rig.colours();
    const auto contextMade = rig.draw();
    const AM_EqRecordingContext& context = *contextMade;
    const auto sums = context.strokesIn(kValue);
    ASSERT_EQ(sums.size(), 1u);
    const auto& points = sums[0]->points;
    ASSERT_EQ(points.size(), 202u) << "trunc(101 x 2)";
    EXPECT_FLOAT_EQ(points.front().x, 20.0f) << "the margin scaled";
    // The spacing stays at 2 px and the number of points grows instead. The last point is at 422,
    // which leaves the scaled margin of 20 on the right as well.
    EXPECT_FLOAT_EQ(points.back().x, 20.0f + 2 * 201);
    EXPECT_FLOAT_EQ(sums[0]->width, 1.0f) << "MeterLineWidth starts at 1";
    EXPECT_FLOAT_EQ(points[100].y, 58.0f) << "flat on the middle (h - 1) / 2 with gains 0";
}

TEST(GenericEqView, TheSelectedBandIsDrawnLastAndOnlyOnce)
{
    GenericRig rig;
    rig.colours();
    rig.draw();
    const Point h = rig.handle(1);
    const float press[2] = {h.x, h.y};
    // The button is held while drawing, because the release ends the selection and with it the
    // changed order.
    ASSERT_TRUE(rig.view->handlePress(press, 0));
    const auto contextMade = rig.draw();
    const AM_EqRecordingContext& context = *contextMade;
    ASSERT_EQ(context.polygons.size(), 4u) << "three filled bands and the output triangle";
    EXPECT_EQ(context.polygons[0].rgba, kFill[0]);
    EXPECT_EQ(context.polygons[1].rgba, kFill[2]);
    EXPECT_EQ(context.polygons[2].rgba, kFill[1]);
    rig.view->handleRelease(press);

    // The output handle selected: bands in order, each once.
    const float* b = rig.view->getBounds();
    // The output handle is centred 5 px from the right edge on the middle line, here (216, 58).
    // Its selection number is the one after the last band, 6 in this view.
    const float gainHandle[2] = {b[2] - 5, (b[3] - 1) / 2};
    ASSERT_TRUE(rig.view->handlePress(gainHandle, 0));
    EXPECT_EQ(rig.view->getSelected(), rig.view->getBandCount());
    const auto againMade = rig.draw();
    const AM_EqRecordingContext& again = *againMade;
    ASSERT_EQ(again.polygons.size(), 4u);
    EXPECT_EQ(again.polygons[1].rgba, kFill[1]);
    rig.view->handleRelease(gainHandle);
}

TEST(GenericEqView, PassModesSitOnABaselineTenPixelsAboveTheBottom)
{
    // Mode 3 (LP-BP-BP-HP) at twice the height: baseline y + h - 10, the
    // low pass's pass band 48 x sy above it.
    GenericRig rig(221, 234, kSixModes, 3);
    rig.colours();
    // A cut-off in the middle of the plot keeps the first curve point in the low pass's pass band.
    // Unlike a mode, a frequency reported before the first draw is kept.
    rig.set(View::PORT_FREQ, 50);
    const auto contextMade = rig.draw();
    const AM_EqRecordingContext& context = *contextMade;
    const auto fills = context.polygonsIn(kFill[0]);
    ASSERT_EQ(fills.size(), 1u);
    const auto& band = fills[0]->points;
    // The 101 curve points are closed by one baseline point at each end. At sy 2 a scaled margin
    // would put these at 214, so 224 shows that the 10 px stay unscaled.
    ASSERT_EQ(band.size(), 103u);
    EXPECT_FLOAT_EQ(band[0].y, 224.0f);
    EXPECT_FLOAT_EQ(band[1].y, 224.0f - 96.0f);
    EXPECT_FLOAT_EQ(band[102].y, 224.0f);
}

TEST(GenericEqView, OutlinesCoverOnlyWhatLeavesTheBaseline)
{
    GenericRig rig;
    rig.colours();
    rig.set(View::PORT_GAIN + 1, 0.1f); // a lift of at most 0.2 px
    // Gain 5 lifts the curve by up to 10 px, well past the 0.3 px below which a band counts as
    // lying on the baseline.
    rig.set(View::PORT_GAIN + 2, 5);
    auto context = rig.draw();
    EXPECT_TRUE(context->strokesIn(kOutline[0]).empty()) << "gain 0: no outline";
    EXPECT_TRUE(context->strokesIn(kOutline[1]).empty()) << "within 0.3 px: no outline";
    const auto shown = context->strokesIn(kOutline[2]);
    ASSERT_EQ(shown.size(), 1u);
    // From the point after the first one off the baseline to the first one back on it.
    const auto& points = shown[0]->points;
    ASSERT_GE(points.size(), 2u);
    // Leaves out the last point, which is the first one back within 0.3 px and is checked
    // separately below.
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        EXPECT_GT(std::fabs(points[i].y - 58.0f), 0.3f) << "x " << points[i].x;
    }
    EXPECT_LT(std::fabs(points.back().y - 58.0f), 0.3f);
    EXPECT_FLOAT_EQ(shown[0]->width, 0.1f);
    ASSERT_FALSE(context->blendModes.empty());
    EXPECT_EQ(context->blendModes.front(), 1);

    // Selected with BandOutlineCompleteEQ: the whole band, gain 0 or not.
    rig.view->bandOutlineCompleteEQ = true;
    // Band 0 still has gain 0 and had no outline above, so the stroke found now comes from the
    // flag and the selection together.
    const Point h = rig.handle(0);
    const float press[2] = {h.x, h.y};
    ASSERT_TRUE(rig.view->handlePress(press, 0));
    context = rig.draw();
    const auto whole = context->strokesIn(kOutline[0]);
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(whole[0]->points.size(), 101u);
    rig.view->handleRelease(press);
}

// The expected alpha is the outline alpha of 0.5 divided by the colour's luminance and held at 1.
// Grey 128 gives 0.5 / 0.502, about 0.996, just under the limit. Black has no luminance to divide
// by and keeps 0.5.
TEST(GenericEqView, OutlineAlphaIsScaledByLuminanceAndHeldInRange)
{
    struct Case {
        uint32_t rgba;
        float alpha;
    };
    const Case cases[] = {
        {0x000000FF, 0.5f},  // black: no luminance, alpha x BandOutlineAlpha
        {0xFFFFFFFF, 0.5f},  // white: luminance 1
        {0x0A0A0AFF, 1.0f},  // dark: 0.5 / 0.039 held at 1
        {0x808080FF, 0.5f / (128.0f / 255.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rgba);
        GenericRig rig;
        rig.view->setColourSlot(rig.colour("value", kValue), View::COLOUR_VALUE);
        rig.view->setColourSlot(rig.colour("outline", c.rgba), View::COLOUR_OUTLINE);
        // Only band 0 has an outline colour here, and without a gain it would have no outline to
        // measure.
        rig.set(View::PORT_GAIN, 5);
        const auto contextMade = rig.draw();
    const AM_EqRecordingContext& context = *contextMade;
        const auto outlines = context.strokesIn(c.rgba);
        ASSERT_EQ(outlines.size(), 1u);
        EXPECT_NEAR(outlines[0]->alpha, c.alpha, 1e-5f);
    }
}

TEST(GenericEqView, DragsAtTwiceTheSizeAreOneUndoStep)
{
    GenericRig rig(442, 234);
    rig.draw();
    const float forty = 40;
    // Sent to the engine and not just shown, so that the undo at the end has 40 to go back to. It
    // adds no undo step itself.
    rig.view->setPortValue(View::PORT_FREQ, &forty);
    const Point h = rig.handle(0);
    // Two drag points change two parameters, and the release closes them into a single step. At
    // scale 2 one unit is 4 px, so 20 px are 5 units on each axis.
    AM_EqViewsRig::gesture(rig.view, h, {{h.x + 10, h.y}, {h.x + 20, h.y - 20}});
    EXPECT_NEAR(rig.engineValue(rig.freqs[0]), 45.0f, 0.011f) << "20 px at sx 2: 5 units";
    EXPECT_NEAR(rig.engineValue(rig.gains[0]), 5.0f, 0.011f);
    EXPECT_EQ(rig.view->getSelected(), -1) << "the release ends the selection";
    ASSERT_EQ(rig.viewMan.undoHistory.getStepCount(), 1);

    // Right button on the handle: a Q drag, one unit per pixel, unscaled.
    const Point moved = rig.handle(0);
    // The handle has moved with the drag, so its centre was worked out anew. 20 px up give Q 20
    // even at scale 2, where a scaled drag would give 10 or less.
    AM_EqViewsRig::gesture(rig.view, moved, {{moved.x, moved.y - 20}}, AM_InputModifier::CONTEXT);
    EXPECT_FLOAT_EQ(rig.engineValue(rig.qs[0]), 20.0f);
    EXPECT_EQ(rig.viewMan.findMenuEntry("Copy"), -1) << "no menu on a handle";
    ASSERT_EQ(rig.viewMan.undoHistory.getStepCount(), 2);

    rig.viewMan.undoHistory.undo();
    EXPECT_FLOAT_EQ(rig.engineValue(rig.qs[0]), 0.0f);
    rig.viewMan.undoHistory.undo();
    EXPECT_FLOAT_EQ(rig.engineValue(rig.freqs[0]), 40.0f) << "the whole drag undone at once";
    EXPECT_FLOAT_EQ(rig.engineValue(rig.gains[0]), 0.0f);
}

TEST(GenericEqView, DragsAreHeldToTheirRanges)
{
    GenericRig rig;
    rig.draw();
    const Point h = rig.handle(2);
    AM_EqViewsRig::gesture(rig.view, h, {{-50, -50}});
    EXPECT_FLOAT_EQ(rig.engineValue(rig.freqs[2]), 0.0f) << "far left";
    EXPECT_FLOAT_EQ(rig.engineValue(rig.gains[2]), 24.0f) << "above the plot";

    // The output gain reaches 36 while its triangle stops at 24.
    const float* b = rig.view->getBounds();
    const Point out{b[2] - 5, (b[3] - 1) / 2};
    // 200 px up would be 100 units at 2 px each, far past the limit.
    AM_EqViewsRig::gesture(rig.view, out, {{out.x, out.y - 200}});
    EXPECT_FLOAT_EQ(rig.engineValue(rig.out), 36.0f);
    const auto context = rig.draw();
    ASSERT_FALSE(context->polygons.empty());
    EXPECT_FLOAT_EQ(context->polygons.back().points[0].y, 58.0f - 48.0f) << "drawn at 24";
    // The triangle is grabbed where it is drawn, at y 10. The value of 36 would place it at -14,
    // outside the view.
    const Point top{b[2] - 5, 58.0f - 48.0f};
    AM_EqViewsRig::gesture(rig.view, top, {{top.x, top.y + 400}});
    EXPECT_FLOAT_EQ(rig.engineValue(rig.out), -36.0f);
}

TEST(GenericEqView, OverlappingHandlesTakeTheLowerBand)
{
    GenericRig rig;
    rig.draw();
    rig.set(View::PORT_FREQ + 3, 50);
    rig.set(View::PORT_FREQ + 1, 50);
    // Moves band 5 out of the way: from its start at 58 its handle would be only 16 px from the
    // two that overlap at 50.
    rig.set(View::PORT_FREQ + 4, 80);
    const Point h = rig.handle(3);
    const float press[2] = {h.x + 2, h.y};
    ASSERT_TRUE(rig.view->handlePress(press, 0));
    EXPECT_EQ(rig.view->getSelected(), 1);
    rig.view->handleRelease(press);
}

TEST(GenericEqView, DoubleClickResetsTheGainInOneStep)
{
    // A default gain of 3 tells a reset to the parameter's default from a reset to 0.
    GenericRig rig(221, 117, {}, 0, 3.0f);
    rig.draw();
    const float low = -10;
    rig.view->setPortValue(View::PORT_GAIN + 1, &low);
    const Point h = rig.handle(1);
    const float at[2] = {h.x, h.y};
    rig.view->handleDoubleClick(at, 0);
    EXPECT_FLOAT_EQ(rig.engineValue(rig.gains[1]), 3.0f) << "the parameter's default";
    EXPECT_EQ(rig.view->getSelected(), -1);
    ASSERT_EQ(rig.viewMan.undoHistory.getStepCount(), 1);
    rig.viewMan.undoHistory.undo();
    EXPECT_FLOAT_EQ(rig.engineValue(rig.gains[1]), -10.0f);

    const float empty[2] = {5, 5};
    rig.view->handleDoubleClick(empty, 0);
    EXPECT_EQ(rig.viewMan.undoHistory.getStepCount(), 1) << "nothing outside the handles";
}

TEST(GenericEqView, ControlClickResendsTheShownValuesAsOneStep)
{
    GenericRig rig;
    rig.draw();
    rig.set(View::PORT_GAIN + 4, 7); // shown, but never sent to the engine
    // Empties the call list, so that the 25 updates counted below belong to the click alone: three
    // for each of eight bands and one for the output. Values that have not changed are sent as
    // well.
    rig.bridge.calls.clear();
    EXPECT_FALSE(AM_EqViewsRig::click(rig.view, {100, 50}, AM_InputModifier::CONTROL));
    EXPECT_EQ(rig.bridge.callsOf("update").size(), 25u);
    EXPECT_FLOAT_EQ(rig.engineValue(rig.gains[4]), 7.0f);
    ASSERT_EQ(rig.viewMan.undoHistory.getStepCount(), 1);
    rig.viewMan.undoHistory.undo();
    EXPECT_FLOAT_EQ(rig.engineValue(rig.gains[4]), 0.0f);
}

TEST(GenericEqView, TheModeMenuListsTheValueTexts)
{
    GenericRig rig(221, 117, kSixModes);
    rig.draw();
    EXPECT_FALSE(AM_EqViewsRig::click(rig.view, {30, 5}, AM_InputModifier::CONTEXT));
    const std::vector<std::string> shown = rig.viewMan.shownTitles(0);
    const std::vector<std::string> expected = {"Copy", "Paste", "-", "Clear", "-", "4 Peaks", "LS-Peak-Peak-HS",
                                               "LS-P-P-P-P-HS", "LP-BP-BP-HP", "4 Bandpasses", "Panned Bandpasses"};
    EXPECT_EQ(shown, expected);
    // The chosen value is the entry's position among the mode texts, not in the whole menu, where
    // five entries come before them.
    ASSERT_TRUE(rig.choose("LS-P-P-P-P-HS"));
    EXPECT_FLOAT_EQ(rig.engineValue(rig.modeIndex), 2.0f) << "the third entry of 0..5";
    EXPECT_EQ(rig.view->getBandCount(), 6);
    ASSERT_EQ(rig.viewMan.undoHistory.getStepCount(), 1);
    rig.viewMan.undoHistory.undo();
    EXPECT_FLOAT_EQ(rig.engineValue(rig.modeIndex), 0.0f);
}

TEST(GenericEqView, ClipboardIsSharedAndPasteAndClearAreOneStepEach)
{
    GenericRig rig;
    rig.draw();
    // Paste before any copy sends zeros.
    rig.set(View::PORT_FREQ + 2, 70);
    AM_EqViewsRig::click(rig.view, {30, 5}, AM_InputModifier::CONTEXT);
    ASSERT_TRUE(rig.choose("Paste"));
    // All eight bands are written, including the two that the six-band fallback does not show.
    for (int32_t k = 0; k < 8; ++k) {
        EXPECT_FLOAT_EQ(rig.engineValue(rig.freqs[k]), 0.0f) << k;
    }
    ASSERT_EQ(rig.viewMan.undoHistory.getStepCount(), 1);
    rig.viewMan.undoHistory.undo();
    EXPECT_FLOAT_EQ(rig.engineValue(rig.freqs[0]), 10.0f) << "one step gives back all 25";

    // Copy on one view, paste on a second one of the same editor.
    rig.set(View::PORT_GAIN + 5, -8);
    rig.set(View::PORT_OUTPUT_GAIN, 12);
    AM_EqViewsRig::click(rig.view, {30, 5}, AM_InputModifier::CONTEXT);
    ASSERT_TRUE(rig.choose("Copy"));
    const float rect[4] = {0, 200, 221, 117};
    // No parameter is bound to this view. The paste therefore changes just its own values, which
    // is why they are read from the view, and it adds no undo step; the count of one after the
    // clear depends on that.
    auto* second = rig.make<View>("GenericEQ_View", rect);
    AM_EqRecordingContext context;
    second->draw(context);
    AM_EqViewsRig::click(second, {30, 205}, AM_InputModifier::CONTEXT);
    ASSERT_TRUE(rig.choose("Paste"));
    EXPECT_FLOAT_EQ(second->getGain(5), -8.0f);
    EXPECT_FLOAT_EQ(second->getOutputGain(), 12.0f);

    // Clear sets every connected port to its default, one step.
    const float forty = 40;
    // Sent through to the engine, so that undoing the clear can bring back 40.
    rig.view->setPortValue(View::PORT_Q + 3, &forty);
    AM_EqViewsRig::click(rig.view, {30, 5}, AM_InputModifier::CONTEXT);
    ASSERT_TRUE(rig.choose("Clear"));
    EXPECT_FLOAT_EQ(rig.engineValue(rig.freqs[0]), 10.0f);
    EXPECT_FLOAT_EQ(rig.engineValue(rig.gains[5]), 0.0f);
    EXPECT_FLOAT_EQ(rig.view->getQ(3), 0.0f);
    ASSERT_EQ(rig.viewMan.undoHistory.getStepCount(), 1) << "the new step replaces the undone paste";
    rig.viewMan.undoHistory.undo();
    EXPECT_FLOAT_EQ(rig.engineValue(rig.qs[3]), 40.0f);
    EXPECT_FALSE(rig.viewMan.undoHistory.canUndo());
}

} // namespace
