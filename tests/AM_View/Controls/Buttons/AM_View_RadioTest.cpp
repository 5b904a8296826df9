// The radio group: rows from the set bits of each port's maximum, "On" and
// "Off" after the value's bits, a click toggling the clicked row's bit, the
// packed foreground frame, and the hit rows that leave the lowest half row
// without a click. Fault guarded: more than 31 rows (shifts of 32 and more,
// a divisor of 2^32 - 1) are cut to 31 with one logged line.

#include "AM_View/Controls/Buttons/AM_View_Radio.h"

#include "AM_View/support/AM_ControlRig.h"
#include "AM_View/support/AM_FakeGraphics.h"
#include "AM_View/support/AM_LogCapture.h"

#include "AudioModulesFrame/AM_ParamDef.h"
#include "graphics/AM_Colour.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Binds one integer parameter per port to a radio group, then clicks rows and reads back the
// engine's values, the drawn labels and the frame of the foreground graphic. Each set bit of a
// port's maximum makes one row, starting with the lowest bit of port 0 and going on through the
// later ports. bound() has to run before the other helpers, since it creates the group they use.
// The frame value is recorded while drawing, so labels() comes before a look at the last frame.
struct RadioRig : AM_ControlRig {
    AM_View_Radio* radio = nullptr;
    std::vector<int32_t> lists;
    AM_Colour* text = new AM_Colour(&viewMan, "text", 0x000000FF);
    AM_TestShape* frames = new AM_TestShape(&viewMan, 0, "frames");

    RadioRig()
    {
        addType("Radio/Buttongroup", &AM_View_Radio::create, 30, 100);
        viewMan.addColour(text);
        viewMan.addGraphic(frames);
    }

    /// One list per (maximum, value), bound to ports 0, 1, ... of a 30 x 100 group.
    AM_View_Radio* bound(const std::vector<std::pair<float, float>>& ports)
    {
        // The starting value is written straight into the engine, before connect() and before the
        // group exists, so it does not count as an update from the control. An empty list leaves a
        // group with no port at all.
        for (size_t i = 0; i < ports.size(); ++i) {
            const std::string shortName = "Bits" + std::to_string(i);
            const int32_t index = engine.addParameter("Seq", shortName.c_str(), shortName.c_str(), AM_ParamTypeInteger,
                                                      0, ports[i].first, 0);
            engine.values[static_cast<size_t>(index)] = ports[i].second;
            lists.push_back(index);
        }
        connect();
        radio = make<AM_View_Radio>("Radio/Buttongroup");
        for (size_t i = 0; i < lists.size(); ++i) {
            radio->connectParameter(static_cast<int32_t>(i), bridge.getParameterRecord(lists[i], false));
        }
        radio->setColourSlot(text, AM_View_Radio::COLOUR_TEXT);
        radio->setGraphicSlot(frames, AM_View_Radio::GRAPHIC_FOREGROUND);
        return radio;
    }

    /// A click on hit row r (rows are h / (n + 0.5) high).
    void clickRow(int32_t r)
    {
        // The extra half row is part of the divisor: three rows are 100 / 3.5, about 28.6 high,
        // and a click on row 1 lands at about 42.9. The 100 has to match the height registered in
        // the constructor.
        const float rowHeight = 100.0f / (static_cast<float>(radio->countRows()) + 0.5f);
        const float point[2] = {15, rowHeight * (static_cast<float>(r) + 0.5f)};
        radio->handlePress(point, 0);
        radio->handleRelease(point);
    }

    std::vector<std::string> labels()
    {
        // Earlier texts are dropped, so the result holds the labels of this one draw, in row
        // order.
        fixed.texts.clear();
        radio->draw(fixed);
        std::vector<std::string> out;
        for (const auto& call : fixed.texts) {
            out.push_back(call.text);
        }
        return out;
    }

    float value(size_t port) const { return engine.values[static_cast<size_t>(lists[port])]; }
};

using Labels = std::vector<std::string>;

// Records the lines drawn (their start points).
struct LineContext : AM_FixedAdvanceContext {
    void drawLine(Point a, Point, float) override { starts.push_back(a); }
    std::vector<Point> starts;
};

TEST(RadioGroup, RowsShowTheBitsAndAClickTogglesOne)
{
    RadioRig rig;
    rig.bound({{7, 5}});
    // 5 is binary 101, and row 0 shows the lowest bit. Clicking row 1 adds 2 to give 7, and
    // clicking row 0 then takes away 1 to give 6, binary 110.
    EXPECT_EQ(rig.labels(), (Labels{"On", "Off", "On"}));
    rig.clickRow(1);
    EXPECT_EQ(rig.value(0), 7.0f);
    rig.clickRow(0);
    EXPECT_EQ(rig.value(0), 6.0f);
    EXPECT_EQ(rig.labels(), (Labels{"Off", "On", "On"}));
}

TEST(RadioGroup, DividersSpreadOverRowsMinusOneSoTheLastLiesOnTheBottomEdge)
{
    RadioRig rig;
    rig.bound({{7, 0}});
    AM_Colour* border = new AM_Colour(&rig.viewMan, "border", 0x808080FF);
    rig.viewMan.addColour(border);
    rig.radio->setColourSlot(border, AM_View_Radio::COLOUR_BORDER);
    const float* bounds = rig.radio->getBounds();
    LineContext context;
    rig.radio->draw(context);
    ASSERT_EQ(context.starts.size(), 2u) << "three rows, two dividers";
    // The dividers are measured from half a pixel inside the top edge. With a height of 100 they
    // lie 50 and 99.5 below the top, so the gap is 99 / 2 and not a third of the height.
    const float bottom = bounds[1] + bounds[3] - 0.5f;
    EXPECT_FLOAT_EQ(context.starts[0].y, bounds[1] + 0.5f + (bounds[3] - 1.0f) / 2.0f);
    EXPECT_FLOAT_EQ(context.starts[1].y, bottom);
    EXPECT_FLOAT_EQ(context.starts[0].x, bounds[0] + 1.0f);
}

TEST(RadioGroup, PortsPackTheirBitsAfterEachOther)
{
    RadioRig rig;
    rig.bound({{1, 0}, {1, 1}});
    EXPECT_EQ(rig.labels(), (Labels{"Off", "On"}));
    ASSERT_FALSE(rig.frames->draws.empty());
    // Port 0 supplies bit 0 and port 1 supplies bit 1, so the values 0 and 1 pack to 2. The
    // largest value of two rows is 3, which gives 2/3.
    EXPECT_FLOAT_EQ(rig.frames->draws.back().value, 2.0f / 3.0f);
    rig.clickRow(0);
    EXPECT_EQ(rig.value(0), 1.0f) << "row 0 is port 0's bit";
    EXPECT_EQ(rig.value(1), 1.0f);
}

TEST(RadioGroup, AMaskWithHolesTogglesTheRowsOwnBit)
{
    RadioRig rig;
    rig.bound({{5, 0}});
    EXPECT_EQ(rig.radio->countRows(), 2);
    rig.clickRow(1);
    // The maximum 5 has bits 0 and 2 set, so row 1 stands for bit 2 and adds 4. Using the row
    // number as the bit number would give 2, which the maximum does not contain.
    EXPECT_EQ(rig.value(0), 4.0f);
}

TEST(RadioGroup, NoPortAndTheLowestHalfRowDoNothing)
{
    RadioRig none;
    none.bound({});
    EXPECT_TRUE(none.labels().empty());
    // With no rows the largest packed value is 0, so the frame has to come out as 0 without a
    // division by it.
    EXPECT_FLOAT_EQ(none.frames->draws.back().value, 0.0f);
    const float point[2] = {15, 50};
    EXPECT_FALSE(none.radio->handlePress(point, 0));

    RadioRig rig;
    rig.bound({{3, 0}});
    const float lowest[2] = {15, 95}; // rows 0 and 1 end at 80 of 100
    rig.radio->handlePress(lowest, 0);
    rig.radio->handleRelease(lowest);
    EXPECT_EQ(rig.value(0), 0.0f);
    // The click does not even write the old value again, which the unchanged 0 alone would not
    // show.
    EXPECT_TRUE(rig.bridge.callsOf("update").empty());
}

TEST(RadioGroup, FortyRowsOverEightPortsAreCutToThirtyOne)
{
    RadioRig rig;
    // The capture starts before the ports are bound, so a line logged during binding is caught
    // too.
    AM_LogCapture log;
    // Eight ports of five bits ask for 40 rows. The 31 that stay are all of ports 0 to 5, which is
    // 30 rows, and the lowest bit of port 6; port 7 gets none.
    rig.bound({{31, 31}, {31, 0}, {31, 31}, {31, 0}, {31, 31}, {31, 0}, {31, 31}, {31, 31}});
    EXPECT_EQ(rig.radio->countRows(), 31);
    const Labels labels = rig.labels();
    ASSERT_EQ(labels.size(), 31u);
    EXPECT_EQ(labels[0], "On");
    // Row 5 is the first bit of port 1, whose value is 0.
    EXPECT_EQ(labels[5], "Off");
    EXPECT_EQ(labels[30], "On");
    const float frame = rig.frames->draws.back().value;
    EXPECT_GE(frame, 0.0f);
    EXPECT_LE(frame, 1.0f);
    rig.clickRow(30);
    // Toggling the lowest bit of 31 leaves 30.
    EXPECT_EQ(rig.value(6), 30.0f) << "row 30, the last, is bit 0 of port 6";
    const std::string logged = log.take();
    EXPECT_NE(logged.find("40 rows"), std::string::npos) << logged;
    // The first and last match are the same position, so counting, drawing and clicking did not
    // repeat the line.
    EXPECT_EQ(logged.find("40 rows"), logged.rfind("40 rows")) << "logged once";
}

} // namespace
