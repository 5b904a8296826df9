// The fixed four-band and six-band EQ views: the curves of the EQ modes
// (pass-mode baseline, the meter curve's output gain), the gain handle's
// offset and drag range, the six-band view's four drawn bands with six
// handles, the polled meters and the Control-click that takes them over,
// and the mode entries and clipboards of the context menus.

#include "AM_View/Controls/EQ/AM_EqViewsRig.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using Fixed = AM_View_FixedEQ;

// Puts a four-band or six-band view on the control rig and lets a test report values to it, send
// values through it, and draw it with fresh recordings. Port numbers follow from the band count:
// with n bands, 3n + 1 edited ports come first, room for as many meter ports follows, and the mode
// port is last. Four bands put the output at 12, the first meter at 13 and the mode at 26; six
// bands put them at 18, 19 and 38. The tests write these numbers out, so a change of the layout
// has to reach them too.
struct FixedRig : AM_EqViewsRig {
    Fixed* view = nullptr;
    int32_t bands = 4;
    std::vector<int32_t> edited; // freq, gain, q per band, then output
    std::vector<int32_t> meters;
    int32_t modeIndex = -1;
    AM_TestShape* handles[6] = {};
    AM_TestShape* gainHandle = nullptr;

    /// A view of the type with its edited ports bound (frequencies 15, 30,
    /// 45 ...), the meters of the first `meterCount` edited ports, and a
    /// mode parameter 0..modeMax.
    explicit FixedRig(bool six, int32_t meterCount = 0, int32_t modeMax = 4)
        : bands(six ? 6 : 4)
    {
        // The index alone decides the kind and range of a port. For four bands, 0..3 are
        // frequencies from 0 to 100, 4..7 gains from -36 to 36, 8..11 Q values from 0 to 100, and
        // 12 is the output, from -36 to 100.
        const int32_t count = 3 * bands + 1;
        for (int32_t i = 0; i < count; ++i) {
            const std::string n = std::to_string(i);
            const float low = i < bands || (i >= 2 * bands && i < 3 * bands) ? 0.0f : -36.0f;
            const float start = i < bands ? 15.0f * static_cast<float>(i + 1) : 0.0f;
            edited.push_back(real(("P" + n).c_str(), low, i < bands || i >= 2 * bands ? 100.0f : 36.0f, start));
        }
        for (int32_t i = 0; i < meterCount; ++i) {
            meters.push_back(meter(("M" + std::to_string(i)).c_str(), -100, 100));
        }
        // These texts serve to set the parameter's range: modeMax 4 makes five texts and so the
        // values 0..4. The fixed views' menus show other titles, as the mode entry test below
        // checks.
        std::vector<std::string> texts;
        for (int32_t m = 0; m <= modeMax; ++m) {
            texts.push_back("mode " + std::to_string(m));
        }
        modeIndex = mode("Mode", texts);
        connect();
        view = make<Fixed>(six ? "EQ6_View" : "EQView");
        for (int32_t i = 0; i < count; ++i) {
            view->connectParameter(i, record(edited[static_cast<size_t>(i)]));
        }
        // Meter port count + i belongs to edited port i. With a smaller meterCount the higher
        // edited ports have no meter bound.
        for (int32_t i = 0; i < meterCount; ++i) {
            view->connectParameter(count + i, record(meters[static_cast<size_t>(i)]));
        }
        view->connectParameter(2 * count, record(modeIndex));
        // Band handles take the slots from 1 and the gain handle the one after them, 5 or 7. A
        // four-band rig leaves handles[4] and handles[5] null, so draw() has to check for that.
        for (int32_t k = 0; k < bands; ++k) {
            handles[k] = shape(("handle" + std::to_string(k)).c_str(), 12, 12);
            view->setGraphicSlot(handles[k], 1 + k);
        }
        gainHandle = shape("gain", 16, 10);
        view->setGraphicSlot(gainHandle, 1 + bands);
    }

    // set() changes what the view shows and leaves the engine's value alone; send() goes through
    // the view to the engine. Neither adds an undo step, so the step counts below come from
    // gestures and menu choices.
    void set(int32_t port, float v) { view->parameterValueChanged(port, &v); }
    void send(int32_t port, float v) { view->setPortValue(port, &v); }
    std::unique_ptr<AM_EqRecordingContext> draw()
    {
        auto context = std::make_unique<AM_EqRecordingContext>();
        // The shapes outlive the context and keep adding to their draws, so they are emptied
        // first; a count of 1 then means once in this draw.
        for (AM_TestShape* h : handles) {
            if (h) {
                h->draws.clear();
            }
        }
        gainHandle->draws.clear();
        view->draw(*context);
        return context;
    }
    // The plot starts 10 px in, at 2 px per unit, with gain 0 halfway down its 97 px. Frequency 30
    // and gain 0 give (70, 58.5), half a pixel below the curve's middle line at 58.
    Point handleCentre(int32_t k)
    {
        return Point{10 + 2 * view->getFreq(k), 10 + 48.5f - 2 * view->getGain(k)};
    }
};

TEST(FixedEqViews, PassModesLiftTheCurvesFromTheBottomBaseline)
{
    FixedRig rig(false, 13);
    rig.view->setColourSlot(rig.colour("value", 0x00FF00FF), Fixed::COLOUR_VALUE);
    rig.view->setColourSlot(rig.colour("meter", 0xFF00FFFF), Fixed::COLOUR_METER);
    // Moves the low pass's cut-off to the middle of the plot, so that the first point lies in its
    // pass band.
    rig.set(0, 50);
    rig.set(26, 2); // "Filter LP-BP-BP-HP"
    auto context = rig.draw();
    const auto& values = rig.view->getValuePoints();
    EXPECT_FLOAT_EQ(values[0].y, 117 - 10 - 48) << "the low pass's pass band 48 above y + h - 10";
    EXPECT_FLOAT_EQ(values[0].x, 10);
    EXPECT_FLOAT_EQ(values[100].x, 210);
    // 101 points, 2 px apart from x 10 to 210, are joined by 100 separate lines.
    EXPECT_EQ(context->linesIn(0x00FF00FF).size(), 100u);

    // The meter curve (polled) rises by a further 2 x the meter output gain.
    const float meterFreqs[4] = {50, 40, 60, 80};
    // Written straight into the engine, so the view learns of them by polling in the tick. The
    // first band's meter frequency equals its edited one, which makes both curves start at the
    // same height apart from the output gain.
    for (size_t k = 0; k < 4; ++k) {
        rig.engine.values[static_cast<size_t>(rig.meters[k])] = meterFreqs[k];
    }
    rig.engine.values[static_cast<size_t>(rig.meters[12])] = 5;
    AM_ControlRig::tick(rig.view);
    context = rig.draw();
    const auto meterLines = context->linesIn(0xFF00FFFF);
    ASSERT_EQ(meterLines.size(), 100u);
    EXPECT_FLOAT_EQ(meterLines[0].a.y, 117 - 10 - 48 - 10);
    EXPECT_FLOAT_EQ(meterLines[0].width, 1.0f);

    // Mode 0: the middle line, the meter curve moved by its output gain.
    rig.set(26, 0);
    context = rig.draw();
    EXPECT_FLOAT_EQ(rig.view->getValuePoints()[0].y, 58);
    EXPECT_FLOAT_EQ(context->linesIn(0xFF00FFFF)[0].a.y, 58 - 10);
}

TEST(FixedEqViews, TheGainHandleStopsAt24WhileTheGainGoesTo36)
{
    FixedRig rig(false);
    // At 2 px per unit a gain of 30 would move the handle 60 px; the offset is held at 56, which
    // puts its top edge at -3.
    rig.set(12, 30);
    rig.draw();
    ASSERT_EQ(rig.gainHandle->draws.size(), 1u);
    const Rect r = rig.gainHandle->draws[0].rect;
    EXPECT_FLOAT_EQ(r.x, 221 - 16);
    EXPECT_FLOAT_EQ(r.y, 58 - 5 - 56) << "56 above the middle, as for 28";
    rig.set(12, -30);
    rig.draw();
    EXPECT_FLOAT_EQ(rig.gainHandle->draws[0].rect.y, 58 - 5 + 56);

    // Brings the handle back to the middle, where the press at (213, 58) hits its centre: x 205
    // plus half its width of 16.
    rig.send(12, 0);
    AM_EqViewsRig::gesture(rig.view, {213, 58}, {{213, 20}, {213, -400}});
    // The limit of 36 is the view's own, since the rig's output parameter would take up to 100.
    EXPECT_FLOAT_EQ(rig.engineValue(rig.edited[12]), 36.0f);
    EXPECT_EQ(rig.viewMan.undoHistory.getStepCount(), 1);
}

TEST(FixedEqViews, BandDragsPutTheHandleUnderThePointer)
{
    FixedRig rig(false);
    rig.draw();
    const Point h = rig.handleCentre(1);
    // The press is 3 px off the centre on purpose. A drag that kept this offset would end at 48.5
    // instead of 50.
    AM_EqViewsRig::gesture(rig.view, {h.x + 3, h.y}, {{110, 30}});
    EXPECT_FLOAT_EQ(rig.engineValue(rig.edited[1]), 50.0f) << "(110 - 10) / 2";
    EXPECT_FLOAT_EQ(rig.engineValue(rig.edited[5]), 14.0f) << "24 - (30 - 10) / 2";
    AM_EqViewsRig::gesture(rig.view, rig.handleCentre(1), {{500, 500}});
    EXPECT_FLOAT_EQ(rig.engineValue(rig.edited[1]), 100.0f);
    EXPECT_FLOAT_EQ(rig.engineValue(rig.edited[5]), -24.0f);
    // With the context modifier: Q, one unit per pixel up.
    const Point q = rig.handleCentre(1);
    AM_EqViewsRig::gesture(rig.view, q, {{q.x, q.y - 30}}, AM_InputModifier::CONTEXT);
    EXPECT_FLOAT_EQ(rig.engineValue(rig.edited[9]), 30.0f);
}

TEST(FixedEqViews, SixBandModeOneDrawsFourBandsAndKeepsSixHandles)
{
    FixedRig rig(true);
    rig.view->setColourSlot(rig.colour("value", 0x00FF00FF), Fixed::COLOUR_VALUE);
    rig.set(38, 1);
    const auto composition = rig.view->bandComposition();
    EXPECT_EQ(composition[4], -1);
    EXPECT_EQ(composition[5], -1);
    // All other gains are 0, so any bend in the curve below could come only from this band.
    rig.set(6 + 4, 20); // band 5's gain: not drawn in mode 1
    rig.draw();
    for (const auto& p : rig.view->getValuePoints()) {
        EXPECT_FLOAT_EQ(p.y, 58) << "x " << p.x;
    }
    for (int32_t k = 0; k < 6; ++k) {
        EXPECT_EQ(rig.handles[k]->draws.size(), 1u) << k;
    }
    const Point h = rig.handleCentre(4);
    AM_EqViewsRig::gesture(rig.view, h, {{h.x, h.y + 20}});
    // The handle's centre jumps under the pointer: 24 - (38.5 - 10) / 2.
    EXPECT_FLOAT_EQ(rig.engineValue(rig.edited[10]), 9.75f) << "band 5 still draggable";

    rig.set(38, 0);
    // Point 80 is next to band 5's frequency of 75, and the drag left that band a gain of 9.75.
    // Screen y grows downwards, so a lift is a smaller y.
    rig.draw();
    EXPECT_LT(rig.view->getValuePoints()[80].y, 58.0f) << "mode 0 draws all six";
}

TEST(FixedEqViews, ModeEntriesDependOnTheViewAndTheModeRange)
{
    struct Case {
        bool six;
        int32_t modeMax;
        std::vector<std::string> modes;
    };
    const Case cases[] = {
        {false, 4, {"EQ", "Peaks", "Filter LP-BP-BP-HP", "Bandpasses", "Panned BPs"}},
        {false, 3, {"EQ", "Peaks", "Filter LP-BP-BP-HP", "Bandpasses"}},
        {true, 4, {"EQ"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modeMax);
        FixedRig rig(c.six, 0, c.modeMax);
        rig.set(c.six ? 38 : 26, c.six ? 0 : 2);
        // A press that opens the menu is reported as not taken, hence the false. The point lies in
        // the left margin, clear of the handles.
        EXPECT_FALSE(AM_EqViewsRig::click(rig.view, {5, 110}, AM_InputModifier::CONTEXT));
        std::vector<std::string> expected = {"Copy", "Paste", "-", "Clear", "-"};
        expected.insert(expected.end(), c.modes.begin(), c.modes.end());
        EXPECT_EQ(rig.viewMan.shownTitles(0), expected);
        if (!c.six) {
            const auto table = rig.viewMan.menuTable();
            // The entry number counts from 1 while the table counts from 0, so the entry itself is
            // at ticked - 1.
            const int32_t ticked = rig.viewMan.findMenuEntry("Filter LP-BP-BP-HP");
            ASSERT_GT(ticked, 0);
            EXPECT_TRUE(table[static_cast<size_t>(ticked) - 1].flags & AM_MenuTable::CHECKED);
            ASSERT_TRUE(rig.choose("Bandpasses"));
            EXPECT_FLOAT_EQ(rig.engineValue(rig.modeIndex), 3.0f);
            EXPECT_EQ(rig.view->getMode(), 3);
        } else {
            // Moves the engine's mode off 0 first; otherwise choosing "EQ" would change nothing
            // and the undo below could not be seen.
            rig.send(38, 3);
            ASSERT_TRUE(rig.choose("EQ"));
            EXPECT_FLOAT_EQ(rig.engineValue(rig.modeIndex), 0.0f);
        }
        rig.viewMan.undoHistory.undo();
        EXPECT_NE(rig.engineValue(rig.modeIndex), c.six ? 0.0f : 3.0f) << "the mode choice is one step";
    }
}

TEST(FixedEqViews, ControlClickTakesOverThePolledMeters)
{
    // Meters on the first five ports only (freq 1..4, gain 1).
    FixedRig rig(false, 5);
    rig.send(5, 7);
    for (int32_t i = 0; i < 5; ++i) {
        rig.engine.values[static_cast<size_t>(rig.meters[static_cast<size_t>(i)])] = 11.0f + static_cast<float>(i);
    }
    // The click takes over what the view has polled, so the tick has to come before it.
    AM_ControlRig::tick(rig.view);
    EXPECT_FALSE(AM_EqViewsRig::click(rig.view, {5, 110}, AM_InputModifier::CONTROL));
    EXPECT_FLOAT_EQ(rig.engineValue(rig.edited[0]), 11.0f);
    EXPECT_FLOAT_EQ(rig.engineValue(rig.edited[4]), 15.0f);
    EXPECT_FLOAT_EQ(rig.engineValue(rig.edited[5]), 7.0f) << "no meter: the value stays";
    ASSERT_EQ(rig.viewMan.undoHistory.getStepCount(), 1);
    rig.viewMan.undoHistory.undo();
    EXPECT_FLOAT_EQ(rig.engineValue(rig.edited[0]), 15.0f);
}

TEST(FixedEqViews, EachClassHasItsOwnClipboard)
{
    // Both rigs have to exist before the copy, because building a rig clears the clipboards of
    // both classes.
    FixedRig four(false);
    FixedRig six(true);
    four.send(1, 33);
    AM_EqViewsRig::click(four.view, {5, 110}, AM_InputModifier::CONTEXT);
    ASSERT_TRUE(four.choose("Copy"));
    AM_EqViewsRig::click(six.view, {5, 110}, AM_InputModifier::CONTEXT);
    six.send(1, 44);
    ASSERT_TRUE(six.choose("Paste"));
    EXPECT_FLOAT_EQ(six.engineValue(six.edited[1]), 0.0f) << "the six-band clipboard is still empty";
    // Overwrites the copied value, so that the 33 below can come only from the paste.
    four.send(1, 0);
    AM_EqViewsRig::click(four.view, {5, 110}, AM_InputModifier::CONTEXT);
    ASSERT_TRUE(four.choose("Paste"));
    EXPECT_FLOAT_EQ(four.engineValue(four.edited[1]), 33.0f);
    ASSERT_EQ(four.viewMan.undoHistory.getStepCount(), 1);
}

} // namespace
