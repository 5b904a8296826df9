// The spline EQ view: the fast logarithm, the value maps, the hit test,
// drags, the wheel's Q step and the double-click reset, the engine values
// held back while hovering or dragging and shown afterwards, the ports
// without a band, and the curves (point counts, a flat band, two peaks in
// series, a frequency at the prewarp's pole) with the frequency label.

#include "AM_View/Controls/EQ/AM_EqViewsRig.h"

#include "AudioModulesFrame/AM_SharedTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace {

using Spline = AM_View_SplineEQ;

// Drives a real spline EQ view through a recording bridge and a recording draw context, then
// checks the view's bands, the values the engine receives, the undo steps and the drawn shapes.
// The rig binds eight frequency, gain and Q ports although the view has four bands. Its `set`
// hands a value straight to the view, while `automate` goes through the bridge, as an engine
// change would. Handles cannot be hit before the first draw, so the tests draw, read a handle
// position, and only then press, hover or double-click there.
struct SplineRig : AM_EqViewsRig {
    Spline* view = nullptr;
    int32_t freqs[8] = {};
    int32_t gains[8] = {};
    int32_t qs[8] = {};
    int32_t global = -1;

    /// A view at (0, 0, 221, 117): plot (8, 8, 205, 101). Every port bound;
    /// the bands at 10, 38, 62 and 90 semitones, 0 dB, q about 1.
    SplineRig()
    {
        const float pitches[8] = {10, 38, 62, 90, 0, 0, 0, 0};
        for (int32_t k = 0; k < 8; ++k) {
            const std::string n = std::to_string(k + 1);
            // The lower bound must reach below 0, because 0 semitones is 55 Hz and the plot starts
            // near 20 Hz: 12 * log2(20 / 55) is about -17.5.
            freqs[k] = real(("F" + n).c_str(), -40, 127, pitches[k]);
            gains[k] = real(("G" + n).c_str(), -12, 12, 0);
            qs[k] = real(("Q" + n).c_str(), 0, 100, 20.1f);
        }
        global = real("Global", -12, 12, 0);
        connect();
        view = make<Spline>("SplineEQ_View");
        for (int32_t k = 0; k < 8; ++k) {
            view->connectParameter(Spline::PORT_FREQ + k, record(freqs[k]));
            view->connectParameter(Spline::PORT_GAIN + k, record(gains[k]));
            view->connectParameter(Spline::PORT_Q + k, record(qs[k]));
        }
        view->connectParameter(Spline::PORT_GLOBAL_GAIN, record(global));
        for (int32_t k = 0; k < 4; ++k) {
            // Each slot gets its own colour value, so a drawn shape can be traced back to the slot
            // that coloured it.
            view->setColourSlot(colour(("handle" + std::to_string(k)).c_str(), 0x10101000u + static_cast<uint32_t>(k)),
                                Spline::COLOUR_HANDLE + k);
            view->setColourSlot(colour(("hovered" + std::to_string(k)).c_str(), 0xF0F0F000u + static_cast<uint32_t>(k)),
                                Spline::COLOUR_HOVERED_HANDLE + k);
            view->setColourSlot(colour(("fill" + std::to_string(k)).c_str(), 0x20202000u + static_cast<uint32_t>(k)),
                                Spline::COLOUR_FILL + k);
        }
    }

    // Bypasses the bridge, so the engine's value stays as it was. Use `setPortValue` or `automate`
    // when a test later reads `engineValue`.
    void set(int32_t port, float v) { view->parameterValueChanged(port, &v); }
    /// The engine changes a parameter (automation): the bridge tells the ports.
    void automate(int32_t index, float v) { bridge.updateParameter(index, &v); }
    std::unique_ptr<AM_EqRecordingContext> draw()
    {
        auto context = std::make_unique<AM_EqRecordingContext>();
        view->draw(*context);
        return context;
    }
    // The index is not range checked, so draw first and keep k below 4. After moving a band, draw
    // again before asking for its handle.
    Point handle(int32_t k) const { return view->getHandlePositions()[static_cast<size_t>(k)]; }
    void hover(Point at)
    {
        const float p[2] = {at.x, at.y};
        view->mouseMovedInside(p, p);
    }
};

TEST(SplineEqView, FastLogarithmAndValueMaps)
{
    // Exact equality pins the approximation itself: the true log2(20) is about 4.3219 and
    // log2(440) about 8.7814. A more accurate logarithm would fail here, and zero or negative
    // input must give 0 rather than infinity or NaN.
    EXPECT_EQ(fastLog2(20.0f), 4.3125f);
    EXPECT_EQ(fastLog2(440.0f), 8.7861328125f);
    EXPECT_EQ(fastLog2(0.0f), 0.0f);
    EXPECT_EQ(fastLog2(-3.0f), 0.0f);

    SplineRig rig;
    // Pitch counts semitones above 55 Hz, so 36 is three octaves up: 55 * 2^(36 / 12) = 440.
    rig.set(Spline::PORT_FREQ, 36);
    EXPECT_NEAR(rig.view->getBands()[0].frequencyHz, 440.0f, 0.01f);
    rig.set(Spline::PORT_FREQ, 0);
    EXPECT_NEAR(rig.view->getBands()[0].frequencyHz, 55.0f, 0.01f);
    EXPECT_FLOAT_EQ(rig.view->getBands()[0].pitch, 0.0f);

    // Three points fix the curve of the Q map. It is not linear: the middle of the range gives 4,
    // not the 6.05 halfway between 0.1 and 12.
    EXPECT_NEAR(Spline::qOfValue(0), 0.1f, 1e-6f);
    EXPECT_NEAR(Spline::qOfValue(50), 4.0f, 1e-4f);
    EXPECT_NEAR(Spline::qOfValue(100), 12.0f, 1e-4f);
    EXPECT_NEAR(Spline::valueOfQ(4.0f), 50.0f, 1e-3f);
    EXPECT_NEAR(Spline::pitchOfFrequency(440.0f), 36.0f, 1e-4f);
}

TEST(SplineEqView, HandlesAreHitWithinTheirRadius)
{
    SplineRig rig;
    // The point lies within half a pixel of the 0 dB line at y = 8 + 50.5, the height at which the
    // handles appear once drawn.
    const float early[2] = {100, 58};
    EXPECT_FALSE(rig.view->handlePress(early, 0)) << "no handle before the first draw";
    rig.draw();
    const Point h = rig.handle(0);
    // The radius is inclusive: 8 pixels away still hits, 8.5 does not.
    const float inside[2] = {h.x + 8.0f, h.y};
    ASSERT_TRUE(rig.view->handlePress(inside, 0));
    EXPECT_TRUE(rig.view->isDragging());
    rig.view->handleRelease(inside);
    EXPECT_FALSE(rig.view->isDragging());
    const float outside[2] = {h.x + 8.5f, h.y};
    EXPECT_FALSE(rig.view->handlePress(outside, 0));
}

TEST(SplineEqView, DragsArePinnedToThePlotAndIgnoreTheGlobalOffset)
{
    SplineRig rig;
    rig.draw();
    // The target lies far outside the view, so the band must stop at the plot's top left corner,
    // which means the lowest frequency and +12 dB.
    AM_EqViewsRig::gesture(rig.view, rig.handle(1), {{-100, -100}});
    // After the release the band shows the engine's value (the pitch sent,
    // to hundredths), within the approximations of the two axes' maps.
    EXPECT_NEAR(rig.view->getBands()[1].frequencyHz, 20.0f, 0.5f);
    EXPECT_FLOAT_EQ(rig.engineValue(rig.gains[1]), 12.0f);
    const auto updates = rig.bridge.callsOf("update");
    // Searching from the back finds the last frequency sent, since a drag may send several for the
    // same parameter.
    const auto sent = std::find_if(updates.rbegin(), updates.rend(), [&](const auto& c) { return c.index == rig.freqs[1]; });
    ASSERT_NE(sent, updates.rend());
    EXPECT_NEAR(sent->value, Spline::pitchOfFrequency(20.0f), 0.2f) << "semitones above 55 Hz, below 0 here";
    // Checked before the second drag, which would make a record of its own.
    EXPECT_EQ(rig.viewMan.undoHistory.getStepCount(), 1) << "the press's record: one step";
    rig.draw();
    AM_EqViewsRig::gesture(rig.view, rig.handle(1), {{1000, 1000}});
    EXPECT_NEAR(rig.view->getBands()[1].frequencyHz, 20000.0f, 400.0f);
    EXPECT_FLOAT_EQ(rig.engineValue(rig.gains[1]), -12.0f);

    // +6 dB global gain: a 0 dB handle a quarter of the plot above the
    // middle; one pixel down sets about +6 dB.
    rig.set(Spline::PORT_GLOBAL_GAIN, 6);
    // The 24 dB range spans 101 pixels, so 6 dB is 101 / 4 = 25.25 pixels, negative because y
    // grows downwards.
    EXPECT_FLOAT_EQ(rig.view->getGlobalGainOffset(), -101.0f / 4);
    rig.draw();
    const Point h = rig.handle(2);
    EXPECT_FLOAT_EQ(h.y, 8 + 50.5f - 25.25f);
    // The pointer's position sets the gain without subtracting the global offset. The handle is
    // drawn at y = 33.25, so one pixel down is 34.25, and (58.5 - 34.25) * 24 / 101 gives about
    // 5.76 dB. Taking the offset off would leave the band near 0 dB.
    AM_EqViewsRig::gesture(rig.view, h, {{h.x, h.y + 1}});
    EXPECT_NEAR(rig.engineValue(rig.gains[2]), 6.0f, 0.3f);
}

TEST(SplineEqView, WheelStepsTheHoveredBandsQ)
{
    SplineRig rig;
    rig.draw();
    rig.view->mouseWheel(1, 0);
    EXPECT_FLOAT_EQ(rig.engineValue(rig.qs[1]), 20.1f) << "away from the handles: nothing";
    rig.hover(rig.handle(1));
    ASSERT_TRUE(rig.view->isHovering());
    // The view stores q, not the port value, so the wheel's starting point depends on `valueOfQ`
    // undoing `qOfValue`.
    EXPECT_NEAR(Spline::valueOfQ(rig.view->getBands()[1].q), 20.10f, 0.01f);
    rig.view->mouseWheel(1, 0);
    // One wheel step adds 1 to the port value, not to q: 20.1 becomes 21.1 while q only rises from
    // about 1 to 1.073. The tolerance allows for a rounding of one hundredth.
    EXPECT_NEAR(rig.engineValue(rig.qs[1]), 21.10f, 0.011f);
    EXPECT_NEAR(rig.view->getBands()[1].q, 1.073f, 0.001f);
    EXPECT_NEAR(rig.view->getBands()[1].qValue, 21.10f, 0.01f);
    rig.view->mouseWheel(-1, 0);
    EXPECT_NEAR(rig.engineValue(rig.qs[1]), 20.10f, 0.011f);
}

TEST(SplineEqView, EngineValuesHeldWhileHoveringAreShownAfterwards)
{
    SplineRig rig;
    rig.draw();
    rig.hover(rig.handle(2));
    rig.automate(rig.gains[2], 9);
    // Band 0 is not the hovered one, yet its values are held too: hovering any handle holds back
    // the whole view. Two values in a row show that the later one replaces the earlier.
    rig.automate(rig.gains[0], -4);
    rig.automate(rig.gains[0], -5);
    EXPECT_FLOAT_EQ(rig.view->getBands()[2].gainDb, 0.0f) << "the handle stays under the pointer";
    EXPECT_FLOAT_EQ(rig.view->getBands()[0].gainDb, 0.0f);
    rig.view->mouseExited(nullptr, nullptr);
    EXPECT_FLOAT_EQ(rig.view->getBands()[2].gainDb, 9.0f);
    EXPECT_FLOAT_EQ(rig.view->getBands()[0].gainDb, -5.0f) << "the latest value";
    EXPECT_EQ(rig.view->getHoverIndex(), 2) << "the last hovered band keeps its colours";

    // A Q the engine sent while hovering is where the next wheel step starts.
    rig.draw();
    rig.hover(rig.handle(3));
    rig.automate(rig.qs[3], 50);
    // The band still shows the old Q of about 20.1 here. Stepping from that would send 21.1 and
    // overwrite the engine's 50.
    rig.view->mouseWheel(1, 0);
    EXPECT_NEAR(rig.engineValue(rig.qs[3]), 51.0f, 0.011f);

    // Held while dragging, shown at the release (the pointer off the handles).
    rig.hover(Point{0, 0});
    rig.draw();
    const Point h = rig.handle(0);
    const float press[2] = {h.x, h.y};
    ASSERT_TRUE(rig.view->handlePress(press, 0));
    rig.automate(rig.freqs[3], 70);
    EXPECT_FLOAT_EQ(rig.view->getBands()[3].pitch, 90.0f);
    rig.view->handleRelease(press);
    EXPECT_FLOAT_EQ(rig.view->getBands()[3].pitch, 70.0f);
}

TEST(SplineEqView, PortsWithoutABandChangeNothing)
{
    SplineRig rig;
    // A copy, not a reference, because the loop below could otherwise change both sides of the
    // comparison.
    const std::vector<Spline::Band> before = rig.view->getBands();
    const float offset = rig.view->getGlobalGainOffset();
    // Besides the ports of the four missing bands, the list holds numbers beyond both ends, so the
    // lookup from port to band must reject negative values as well as large ones.
    for (int32_t port : {4, 7, 12, 15, 20, 23, 25, 26, 27, 99, -1}) {
        rig.set(port, 5);
    }
    ASSERT_EQ(rig.view->getBands().size(), 4u);
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(rig.view->getBands()[k].frequencyHz, before[k].frequencyHz);
        EXPECT_EQ(rig.view->getBands()[k].gainDb, before[k].gainDb);
        EXPECT_EQ(rig.view->getBands()[k].q, before[k].q);
    }
    EXPECT_EQ(rig.view->getGlobalGainOffset(), offset);
}

TEST(SplineEqView, DoubleClickResetsEveryBandUnderThePointerInOneStep)
{
    SplineRig rig;
    // The same pitch and gain put both handles on one spot, so a single double-click covers the
    // two bands. `setPortValue` is used because the undo below must bring back engine values.
    for (int32_t k : {1, 2}) {
        const float pitch = 50;
        const float gain = 5;
        rig.view->setPortValue(Spline::PORT_FREQ + k, &pitch);
        rig.view->setPortValue(Spline::PORT_GAIN + k, &gain);
    }
    rig.draw();
    const Point h = rig.handle(1);
    const float at[2] = {h.x, h.y};
    rig.view->handleDoubleClick(at, 0);
    EXPECT_FLOAT_EQ(rig.engineValue(rig.gains[1]), 0.0f);
    EXPECT_FLOAT_EQ(rig.engineValue(rig.gains[2]), 0.0f);
    ASSERT_EQ(rig.viewMan.undoHistory.getStepCount(), 1);
    rig.viewMan.undoHistory.undo();
    EXPECT_FLOAT_EQ(rig.engineValue(rig.gains[1]), 5.0f);
    EXPECT_FLOAT_EQ(rig.engineValue(rig.gains[2]), 5.0f);
    // The gains are back at 5 after the undo, so a reset set off by a click away from the handles
    // would show up as 0.
    const float empty[2] = {30, 100};
    rig.view->handleDoubleClick(empty, 0);
    EXPECT_FLOAT_EQ(rig.engineValue(rig.gains[1]), 5.0f);
}

TEST(SplineEqView, CurvesHaveOnePointPerColumnAndAFlatBandLiesOnTheZeroLine)
{
    SplineRig rig;
    const auto context = rig.draw();
    const auto& curves = rig.view->getBandCurves();
    ASSERT_EQ(curves.size(), 4u);
    for (const auto& curve : curves) {
        // One point for each of the 205 columns plus one extra at each end. The first two share x
        // = 0 and the last lies on the right edge.
        ASSERT_EQ(curve.size(), 207u);
        EXPECT_FLOAT_EQ(curve.front().x, 0.0f);
        EXPECT_FLOAT_EQ(curve[1].x, 0.0f);
        EXPECT_FLOAT_EQ(curve[206].x, 205.0f);
        for (const Point& p : curve) {
            ASSERT_FLOAT_EQ(p.y, 50.5f) << "0 dB is the middle of the plot";
        }
    }
    EXPECT_EQ(rig.view->computeMixedCurve(curves).size(), 205u);
    // Curve points are relative to the plot, but drawn polygons are in view coordinates, hence the
    // added 8. With every fill point on the zero line, a flat band paints nothing.
    const auto fills = context->polygonsIn(0x20202000u);
    ASSERT_EQ(fills.size(), 4u);
    for (const auto* fill : fills) {
        for (const Point& p : fill->points) {
            ASSERT_FLOAT_EQ(p.y, 8 + 50.5f) << "no area";
        }
    }
}

TEST(SplineEqView, TwoEqualPeaksSumToTwiceTheirGain)
{
    SplineRig rig;
    for (int32_t k : {1, 2}) {
        rig.set(Spline::PORT_FREQ + k, 50);
        rig.set(Spline::PORT_GAIN + k, 6);
    }
    rig.draw();
    const auto& curves = rig.view->getBandCurves();
    // The smallest y is the highest gain, so the minimum finds the peak.
    const float top = std::min_element(curves[1].begin(), curves[1].end(), [](Point a, Point b) {
                          return a.y < b.y;
                      })->y;
    EXPECT_NEAR(top, rig.view->yOfGain(6), 0.05f) << "each peak reaches +6 dB at its column";
    const std::vector<Point> mixed = rig.view->computeMixedCurve(curves);
    const float mixedTop = std::min_element(mixed.begin(), mixed.end(), [](Point a, Point b) {
                               return a.y < b.y;
                           })->y;
    // Filters in series multiply their responses, so their decibels add: 6 + 6 = 12.
    EXPECT_NEAR(mixedTop, rig.view->yOfGain(12), 0.5f) << "in series: +12 dB";
}

TEST(SplineEqView, AFrequencyAtThePrewarpsPoleDrawsFiniteCurves)
{
    SplineRig rig;
    for (int32_t k = 0; k < 4; ++k) {
        rig.set(Spline::PORT_FREQ + k, 127); // about 84 kHz, above Nyquist
        rig.set(Spline::PORT_GAIN + k, 12);
    }
    const auto context = rig.draw();
    for (const auto& curve : rig.view->getBandCurves()) {
        // An empty curve would pass the loop below without checking a single point.
        ASSERT_FALSE(curve.empty());
        for (const Point& p : curve) {
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        }
    }
    for (const Point& p : rig.view->computeMixedCurve(rig.view->getBandCurves())) {
        ASSERT_TRUE(std::isfinite(p.y));
    }
    // The frequency is far above the axis, so the handle is held at the plot's right edge, x =
    // 213, instead of leaving the view.
    EXPECT_FLOAT_EQ(rig.handle(0).x, 8 + 205) << "the handle at the right edge";
}

TEST(SplineEqView, TheHoveredBandsLabelKeepsInsideThePlot)
{
    struct Case {
        const char* what;
        float pitch, gain;
        float dx, dy; // label rectangle's corner from the handle centre
    };
    const Case cases[] = {
        {"upper half: right, above", 38, 3, 20, -20},
        {"lower half: right, below", 38, -3, 20, 5},
        {"at the top: pushed down by 10", 38, 12, 20, -10},
        {"at the bottom: pushed up by 20", 38, -12, 20, -15},
        {"at the right edge: to the left", 127, 3, -20, -20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh rig for each case keeps the hover and band values of one from leaking into the
        // next.
        SplineRig rig;
        rig.set(Spline::PORT_FREQ + 1, c.pitch);
        rig.set(Spline::PORT_GAIN + 1, c.gain);
        rig.draw();
        const Point h = rig.handle(1);
        rig.hover(h);
        ASSERT_EQ(rig.view->getHoverIndex(), 1);
        // The second draw is needed: the first places the handle so the hover can find it, and
        // only this one paints the label.
        const auto context = rig.draw();
        ASSERT_EQ(context->texts.size(), 1u);
        const auto& label = context->texts[0];
        const float hz = rig.view->getBands()[1].frequencyHz;
        // Adding 0.5 before the cast rounds to the nearest whole number: pitch 38 is about 493.9
        // Hz and reads "494 Hz".
        EXPECT_EQ(label.text, std::to_string(static_cast<int32_t>(hz + 0.5f)) + " Hz");
        // At pitch 127 the handle is at x = 213. A label on the right would start at 233, past the
        // view's width of 221, so it starts at 193 and ends at the handle.
        EXPECT_FLOAT_EQ(label.box.x - h.x, c.dx);
        EXPECT_FLOAT_EQ(label.box.y - h.y, c.dy);
        EXPECT_FLOAT_EQ(label.box.width, 20);
        EXPECT_TRUE(label.centred);
        EXPECT_EQ(label.align, 1);
    }
}

} // namespace
