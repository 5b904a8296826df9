// The meter: bar geometry (bipolar, clamped, vertical, an empty range),
// the redraw test of a frame graphic, running lights with their clones and
// dimming, the level-record markers and cells, the fifth-tick reading of
// unchanged records, the module update's re-sent parameters, and the script
// lines and switches.

#include "AM_View/Controls/AM_ValueViewsRig.h"

#include "AudioModulesFrame/AM_ParamDef.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Feeds values to a meter and checks what it draws, what it stores and when it asks for a redraw.
// A value arrives either directly through parameterValueChanged, or by way of engineValue or
// setLevels, which only change the source that the meter reads on a later tick. Drawing is read
// back from recorded fills or from the draws of a test shape, and redraw requests from the view
// manager's invalidation count. The rig lends its own level words to the bridge, so setLevels
// takes effect without connecting again.
struct MeterRig : AM_ValueViewsRig {
    int32_t level = -1;
    int32_t record = -1;
    uint32_t words[3] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0};
    AM_View_Meter* meter = nullptr;

    /// A meter at (0, 0, 103, 16) with port 0 on a meter of min..max and
    /// ports 1 and 2 on a level record.
    explicit MeterRig(float minimum = 0, float maximum = 1, bool records = false)
    {
        level = engine.addParameter("Mix", "Lvl", "Mix Level", AM_ParamTypeMeter, minimum, maximum, 0);
        record = engine.addParameter("Mix", "Rec", "Mix Levels", AM_ParamTypeRawData, 0, 12, 0);
        // The bridge copies the engine's records when it connects, so both parameters have to be
        // added first.
        connect();
        bridge.valuePointers[record] = words;
        meter = make<AM_View_Meter>("Meter");
        meter->connectParameter(0, find("Mix", "Lvl"));
        if (records) {
            // A null parameter frees port 0, so that the level record alone drives the meter.
            meter->connectParameter(0, nullptr);
            meter->connectParameter(1, find("Mix", "Rec"));
        }
    }

    void engineValue(float v) { engine.values[static_cast<size_t>(level)] = v; }

    // Takes at most eight bytes, the size of the local array. Bytes not given stay 0xFF, which
    // shows no marker, so a test sees only the levels it names.
    void setLevels(std::initializer_list<uint8_t> bytes, uint32_t fullScale = 0)
    {
        uint8_t all[8];
        std::memset(all, 0xFF, sizeof all);
        std::copy(bytes.begin(), bytes.end(), all);
        // The eight level bytes fill the first two words; the third holds the full scale and is
        // set separately.
        std::memcpy(words, all, sizeof all);
        words[2] = fullScale;
    }

    /// Draws and answers the fills in the "Value" colour.
    std::vector<AM_FixedAdvanceContext::FillCall> valueFills(uint32_t valueRgba = 0x00FF00FF)
    {
        // A new context for each call, so that the fills come from this draw alone.
        AM_FixedAdvanceContext context;
        meter->draw(context);
        std::vector<AM_FixedAdvanceContext::FillCall> out;
        for (const auto& f : context.fills) {
            // The low byte is alpha and changes with dimming, so only red, green and blue are
            // compared. Stroked calls are left out because they are outlines, not bars.
            if ((f.rgba & 0xFFFFFF00u) == (valueRgba & 0xFFFFFF00u) && !f.stroked) {
                out.push_back(f);
            }
        }
        return out;
    }
};

struct BarCase {
    float minimum, maximum, value;
    bool vertical;
    Rect bar;
    float stored;
};

// Zero of a -1..1 range lies in the middle, at 1 + 50.5 = 51.5, and -0.5 at 1 + 25.25 = 26.25, so
// the bar spans the 25.25 between them. A vertical bar grows upwards from zero: half of 14 is 7,
// which puts its top at 1 + 14 - 7 = 8. For -0.5 it hangs 3.5 down from the middle, also at y 8.
TEST(Meter, BarRunsFromZeroToTheValue)
{
    // The inner rectangle of a 103 x 16 meter is (1, 1, 101, 14).
    const BarCase cases[] = {
        {-1, 1, -0.5f, false, {26.25f, 1, 25.25f, 14}, -0.5f}, // from the middle a quarter to the left
        {0, 1, 1.5f, false, {1, 1, 101, 14}, 1.0f},            // clamped and stored
        {0, 1, 0.5f, true, {1, 8, 101, 7}, 0.5f},
        {-1, 1, -0.5f, true, {1, 8, 101, 3.5f}, -0.5f},
    };
    for (const BarCase& c : cases) {
        SCOPED_TRACE(c.value);
        MeterRig rig(c.minimum, c.maximum);
        // The colour marks the bar among the other fills, since valueFills finds it by this value.
        rig.meter->setColourSlot(rig.colour("green", 0x00FF00FF), AM_View_Meter::COLOUR_VALUE);
        rig.meter->vertical = c.vertical;
        rig.meter->parameterValueChanged(0, &c.value);
        const auto fills = rig.valueFills();
        ASSERT_EQ(fills.size(), 1u);
        EXPECT_FLOAT_EQ(fills[0].rect.x, c.bar.x);
        EXPECT_FLOAT_EQ(fills[0].rect.y, c.bar.y);
        EXPECT_FLOAT_EQ(fills[0].rect.width, c.bar.width);
        EXPECT_FLOAT_EQ(fills[0].rect.height, c.bar.height);
        EXPECT_FLOAT_EQ(rig.meter->getMeterValue(), c.stored);
    }
}

// Minimum and maximum are equal, so dividing by the range would be 0 / 0 and put NaN into the
// rectangle. The number of fills is left open; only finite coordinates are required.
TEST(Meter, EmptyRangeDrawsWithDivisorOne)
{
    MeterRig rig(0.5f, 0.5f);
    rig.meter->setColourSlot(rig.colour("green", 0x00FF00FF), AM_View_Meter::COLOUR_VALUE);
    const float v = 0.5f;
    rig.meter->parameterValueChanged(0, &v);
    for (const auto& f : rig.valueFills()) {
        EXPECT_TRUE(std::isfinite(f.rect.x) && std::isfinite(f.rect.width));
    }
}

TEST(Meter, RedrawsOnlyForAnotherFrameOrAVisibleChange)
{
    struct Step {
        float value;
        bool redraws;
    };
    {
        SCOPED_TRACE("11 frames");
        MeterRig rig;
        rig.meter->setGraphicSlot(rig.shape("frames", 10, 10, 11), AM_View_Meter::GRAPHIC_VALUE);
        // Sets the starting frame before the count is taken, so this first change is not mistaken
        // for a redraw by the steps.
        const float start = 0.5f;
        rig.meter->parameterValueChanged(0, &start);
        // 0.54 still shows the frame of 0.5, while 0.56 moves to another one.
        for (const Step& s : {Step{0.54f, false}, Step{0.56f, true}}) {
            const int32_t before = rig.viewMan.invalidations;
            rig.engineValue(s.value);
            rig.tick(rig.meter);
            EXPECT_EQ(rig.viewMan.invalidations > before, s.redraws) << s.value;
        }
        EXPECT_FLOAT_EQ(rig.meter->getMeterValue(), 0.56f);
    }
    {
        SCOPED_TRACE("no graphic");
        MeterRig rig;
        // The steps build on each other. On a bar of 101 pixels, 0.005 is about half a pixel, the
        // move on to 0.02 about one and a half, and the last move half a pixel again.
        for (const Step& s : {Step{0.005f, false}, Step{0.02f, true}, Step{0.025f, false}}) {
            const int32_t before = rig.viewMan.invalidations;
            rig.engineValue(s.value);
            rig.tick(rig.meter);
            EXPECT_EQ(rig.viewMan.invalidations > before, s.redraws) << s.value;
        }
    }
}

TEST(Meter, RunningLightLampsAndTheirClones)
{
    MeterRig rig(0, 8);
    rig.meter->setColourSlot(rig.colour("green", 0x00FF00FF), AM_View_Meter::COLOUR_VALUE);
    rig.meter->runningLight = true;
    // Step and range are set before cloning, because the clone takes its own step from them: here
    // 3, the place right after this lamp.
    rig.meter->runningStep = 2;
    rig.meter->runningRange = 1;
    auto* next = dynamic_cast<AM_View_Meter*>(rig.meter->clone(0, 0, false, nullptr));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->getPortParameter(0), rig.meter->getPortParameter(0));
    EXPECT_TRUE(next->runningLight);
    EXPECT_FLOAT_EQ(next->runningStep, 3);
    struct Lamp {
        float value;
        bool first, second;
    };
    // A lamp is lit from its step up to but not including the end of its window. At 3 the first
    // goes dark exactly when the second lights, so the chain has neither a gap nor an overlap.
    for (const Lamp& l : {Lamp{1.99f, false, false}, Lamp{2, true, false}, Lamp{2.99f, true, false},
                          Lamp{3, false, true}, Lamp{3.99f, false, true}, Lamp{4, false, false}}) {
        SCOPED_TRACE(l.value);
        rig.meter->parameterValueChanged(0, &l.value);
        next->parameterValueChanged(0, &l.value);
        EXPECT_EQ(rig.valueFills().size(), l.first ? 1u : 0u);
        // The clone needs its own context, as valueFills draws the rig's meter. An unlit clone is
        // expected to fill nothing at all.
        AM_FixedAdvanceContext context;
        next->draw(context);
        EXPECT_EQ(context.fills.empty(), !l.second);
    }
}

TEST(Meter, DimmingFollowsThePlaceInTheWindow)
{
    MeterRig rig(0, 8);
    rig.meter->setColourSlot(rig.colour("green", 0x00FF00FF), AM_View_Meter::COLOUR_VALUE);
    rig.meter->runningLight = true;
    rig.meter->dimming = true;
    rig.meter->runningStep = 2;
    const float start = 2.0f;
    rig.meter->parameterValueChanged(0, &start);
    auto fills = rig.valueFills();
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].rgba & 0xFF, 0xFFu) << "full brightness at the window start";
    const float late = 2.95f;
    rig.meter->parameterValueChanged(0, &late);
    fills = rig.valueFills();
    ASSERT_EQ(fills.size(), 1u);
    // The low byte is the alpha. A linear fall over a window of 1 leaves 0.05 * 255 = 12.75 at
    // 2.95, which is within the limit of 14.
    EXPECT_LE(fills[0].rgba & 0xFF, 0x0Eu);
}

TEST(Meter, RunningLightRedrawsWhenItsLampChanges)
{
    struct Step {
        float value;
        bool redraws;
    };
    for (bool dimming : {false, true}) {
        SCOPED_TRACE(dimming);
        MeterRig rig(0, 8);
        rig.meter->runningLight = true;
        rig.meter->dimming = dimming;
        rig.meter->runningStep = 2;
        // The order matters: 2.5 lights the lamp, 2.7 stays in the window and shows only as
        // dimming, 3.2 puts the lamp out, and 5 finds it already dark. The value is stored at each
        // step, with or without a redraw.
        for (const Step& s : {Step{2.5f, true}, Step{2.7f, dimming}, Step{3.2f, true}, Step{5, false}}) {
            const int32_t before = rig.viewMan.invalidations;
            rig.engineValue(s.value);
            rig.tick(rig.meter);
            EXPECT_EQ(rig.viewMan.invalidations > before, s.redraws) << s.value;
            EXPECT_FLOAT_EQ(rig.meter->getMeterValue(), s.value);
        }
    }
}

TEST(Meter, MultiMeterMarkers)
{
    struct Case {
        uint8_t level;
        uint32_t fullScale;
        size_t markers;
        float x;
    };
    // A full scale of 0 stands for 254, so 127 lands at 102 * 127 / 254 = 51. With a full scale of
    // 127 the same level reaches 102, the last place where a marker one pixel wide fits into 103.
    // Level 255 draws no marker.
    for (const Case& c : {Case{127, 0, 1, 102.0f * 127 / 254}, Case{127, 127, 1, 102}, Case{255, 0, 0, 0}}) {
        SCOPED_TRACE(c.level);
        MeterRig rig(0, 1, true);
        rig.meter->setColourSlot(rig.colour("green", 0x00FF00FF), AM_View_Meter::COLOUR_VALUE);
        rig.setLevels({c.level}, c.fullScale);
        rig.tick(rig.meter);
        const auto fills = rig.valueFills();
        ASSERT_EQ(fills.size(), c.markers);
        if (c.markers) {
            EXPECT_FLOAT_EQ(fills[0].rect.x, c.x);
            EXPECT_FLOAT_EQ(fills[0].rect.width, 1);
            EXPECT_FLOAT_EQ(fills[0].rect.height, 16);
        }
    }
}

TEST(Meter, SurroundCellsShowBothNibbles)
{
    MeterRig rig(0, 1, false);
    // The rig was built without records, so port 0 is still connected and is freed here. The
    // record goes to port 2, which draws cells instead of the markers of port 1.
    rig.meter->connectParameter(0, nullptr);
    rig.meter->connectParameter(2, rig.find("Mix", "Rec"));
    AM_TestShape* cells = rig.shape("cells", 10, 10, 16);
    rig.meter->setGraphicSlot(cells, AM_View_Meter::GRAPHIC_VALUE);
    // Each byte feeds one column: the high nibble the top cell and the low nibble the bottom one.
    // 0xF0 gives 15 / 15 = 1 above 0. Eight bytes make the 16 draws, column by column, so draws 2
    // and 3 belong to the column at x 13.
    rig.setLevels({0xF0, 0x00});
    rig.tick(rig.meter);
    AM_FixedAdvanceContext context;
    rig.meter->draw(context);
    ASSERT_EQ(cells->draws.size(), 16u);
    // Cells of (int)((103 + 7) / 8) = 13 by 8 pixels; column 0 top full, bottom empty.
    EXPECT_FLOAT_EQ(cells->draws[0].rect.width, 13);
    EXPECT_FLOAT_EQ(cells->draws[0].rect.height, 8);
    EXPECT_FLOAT_EQ(cells->draws[0].value, 1.0f);
    EXPECT_FLOAT_EQ(cells->draws[1].rect.y, 8);
    EXPECT_FLOAT_EQ(cells->draws[1].value, 0.0f);
    EXPECT_FLOAT_EQ(cells->draws[3].rect.x, 13);
}

// A changed record can show up to four ticks late once the meter has seen the same bytes twice.
// The new level is written right after that second reading, so the loop covers the whole wait and
// the tick after it reads 20.
TEST(Meter, UnchangedRecordsAreReadEveryFifthTick)
{
    MeterRig rig(0, 1, true);
    rig.setLevels({10});
    rig.tick(rig.meter);
    EXPECT_EQ(rig.meter->getLevel(0), 10);
    rig.tick(rig.meter); // unchanged: the next four ticks skip the read
    rig.setLevels({20});
    for (int32_t i = 1; i <= 4; ++i) {
        rig.tick(rig.meter);
        EXPECT_EQ(rig.meter->getLevel(0), 10) << "tick " << i;
    }
    rig.tick(rig.meter);
    EXPECT_EQ(rig.meter->getLevel(0), 20);
}

TEST(Meter, ModuleUpdateResendsTheModulesParameters)
{
    // Uses the base rig because MeterRig connects in its constructor, before further parameters
    // could be added.
    AM_ValueViewsRig rig;
    const int32_t first = rig.engine.addParameter("Seq", "Rate", "Seq Rate", AM_ParamTypeReal, 0, 10, 3);
    rig.engine.addParameter("Seq", "Pos", "Seq Position", AM_ParamTypeMeter, 0, 16, 0);
    rig.engine.addParameter("Seq", "Hid", "Seq Hidden", AM_ParamTypeReal, 0, 1, 0, 0x100);
    rig.engine.addParameter("Seq", "Trig", "Seq Trigger", AM_ParamTypeReal, 0, 1, 0, 0x10000000);
    const int32_t steps = rig.engine.addParameter("Seq", "Len", "Seq Length", AM_ParamTypeInteger, 1, 16, 8);
    rig.engine.addParameter("Osc", "Tune", "Osc Tune", AM_ParamTypeReal, 0, 1, 0);
    for (int32_t i = 0; i < rig.engine.getNumParameters(); ++i) {
        // The first five parameters belong to "Seq" and count from 0 to 4; "Osc" starts again, so
        // index 5 becomes 0.
        rig.engine.records[static_cast<size_t>(i)].indexInModule = i < 5 ? i : i - 5;
    }
    rig.connect();
    auto* meter = rig.make<AM_View_Meter>("Meter");
    meter->connectParameter(0, rig.find("Seq", "Pos"));
    meter->moduleUpdate = true;
    // Index 1 is "Pos", the meter's own parameter; its change is what sets off the update.
    rig.engine.values[1] = 4;
    const int32_t before = rig.viewMan.invalidations;
    rig.tick(meter);
    const auto updates = rig.bridge.callsOf("update");
    // Of the six parameters only "Rate" and "Len" are sent again. The meter parameter, the two
    // with flags 0x100 and 0x10000000 and the one of the other module are left out.
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[0].index, first);
    EXPECT_FLOAT_EQ(updates[0].value, 3);
    EXPECT_EQ(updates[1].index, steps);
    EXPECT_EQ(rig.viewMan.invalidations, before) << "a module update does not redraw the meter";
    rig.tick(meter);
    // The bridge's log keeps growing, so a total still at 2 means the second tick added nothing.
    EXPECT_EQ(rig.bridge.callsOf("update").size(), 2u) << "an unchanged value re-sends nothing";
}

TEST(Meter, ScriptLinesAndSwitches)
{
    MeterRig rig;
    rig.meter->setName("Lamp");
    // The menu is built again for each title, so each choice is made from a newly built menu.
    for (const char* title : {"vertical", "Dimming", "RunningLight"}) {
        const float at[2] = {1, 1};
        rig.meter->buildEditMenu(at, true);
        ASSERT_TRUE(rig.viewMan.chooseMenuEntry(rig.viewMan.findMenuEntry(title))) << title;
    }
    EXPECT_TRUE(rig.meter->vertical && rig.meter->dimming && rig.meter->runningLight);
    EXPECT_FALSE(rig.meter->moduleUpdate);
    rig.meter->runningStep = 3;
    const std::string script = AM_ControlRig::scriptOf(rig.meter);
    EXPECT_NE(script.find("name='direction' id='0' value='vertical'"), std::string::npos);
    EXPECT_NE(script.find("name='Dimming' id='0' value='Yes'"), std::string::npos);
    EXPECT_NE(script.find("name='runningStep' id='0' value='3.00'"), std::string::npos);
    // The switch is still off, and a switch that is off leaves no line in the script.
    EXPECT_EQ(script.find("ModuleUpdate"), std::string::npos);

    auto* read = rig.make<AM_View_Meter>("Meter");
    read->readLayoutProperty("direction", 0, "horizontal");
    read->readLayoutProperty("ModuleUpdate", 0, "No"); // any value sets it
    read->readLayoutProperty("runningRange", 0, "2.5");
    // Text that is not a number reads as 0 rather than keeping the earlier value.
    read->readLayoutProperty("runningStep", 0, "junk");
    EXPECT_FALSE(read->vertical);
    EXPECT_TRUE(read->moduleUpdate);
    EXPECT_FLOAT_EQ(read->runningRange, 2.5f);
    EXPECT_FLOAT_EQ(read->runningStep, 0.0f);
}

} // namespace
