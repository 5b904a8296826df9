// A knob drag in the product's editor, headless over the real instrument,
// counted where the editor meets the outside: each step of the drag is one
// edit for the host, whose value the engine holds, rounded as the parameter
// takes it (whole numbers for a whole parameter, hundredths otherwise), and
// one value text in the information record.

#include "AM_PluginEditorSupport.h"

#include "AM_View/AM_ViewControl.h"
#include "AM_View/Controls/Knobs/AM_View_Knob.h"
#include "AM_View/Controls/Knobs/AM_View_KnobInt.h"
#include "AM_View/support/AM_HeadlessViewMan.h"
#include "plugin/editor/AM_Base_View_Interface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// The headless view manager, counting the value texts shown in record 0.
class CountingViewMan : public AM_HeadlessViewMan {
public:
    using AM_HeadlessViewMan::AM_HeadlessViewMan;
    void setViewSlotValue(int32_t index, int32_t value, void* data) override
    {
        if (index == 0 && value == 1) {
            shown.emplace_back(getViewSlot(0)->text);
        }
        AM_HeadlessViewMan::setViewSlotValue(index, value, data);
    }
    std::vector<std::string> shown;
};

class ProductKnobDrag : public ::testing::Test {
protected:
    void SetUp() override
    {
        core = makeInstrumentCore();
        ASSERT_TRUE(core);
        bridge = std::make_unique<AM_Base_View_Interface>(*core, &host);
        viewMan = std::make_unique<CountingViewMan>(bridge.get());
        float rect[4] = {0, 0, 1200, 600};
        openProductEditor(*viewMan, *core, rect);
    }
    void TearDown() override { closeProductEditor(viewMan, bridge); }
    AM_ViewControl* find(const char* name) { return findProductControl(*viewMan, name); }
    // The host's edits of one host number ("V <number> <value>"), as values.
    std::vector<double> editsOf(int32_t number) const
    {
        std::vector<double> values;
        const std::string prefix = "V " + std::to_string(number) + " ";
        for (const std::string& event : host.events) {
            if (event.rfind(prefix, 0) == 0) {
                values.push_back(std::stod(event.substr(prefix.size())));
            }
        }
        return values;
    }

    RecordingHost host;
    std::unique_ptr<AM_PluginAdapterCore> core;
    std::unique_ptr<AM_Base_View_Interface> bridge;
    std::unique_ptr<CountingViewMan> viewMan;
};

TEST_F(ProductKnobDrag, EachStepIsOneRoundedEditAndOneValueText)
{
    AM_AudioMan& engine = core->engine();
    struct Case {
        const char* control;
        int32_t page;
        float stepPixels;
    };
    // A knob on a real parameter and a choice knob on a whole one; odd
    // pixel steps land between the parameters' own steps.
    const Case cases[] = {{"Osc1 Fine", 2, 3.0f}, {"Osc1 PMSrc", 2, 7.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        AM_ViewControl* knob = find(c.control);
        ASSERT_NE(knob, nullptr);
        ASSERT_TRUE(dynamic_cast<AM_View_Knob*>(knob) || dynamic_cast<AM_View_KnobInt*>(knob));
        const ParamDef* record = knob->getPortParameter(0);
        ASSERT_NE(record, nullptr);
        const bool whole = record->kind() == AM_ParamTypeInteger;
        const int32_t number = engine.getMappedIndex(record->index);
        ASSERT_GE(number, 0) << "the parameter reaches the host";
        bridge->setPage(c.page);

        const float* at = knob->getBounds();
        const float start[2] = {at[0] + at[2] * 0.5f, at[1] + at[3] * 0.5f};
        viewMan->mouseDown(start, 0);
        ASSERT_EQ(viewMan->getPressedControl(), knob);
        for (int step = 1; step <= 6; ++step) {
            SCOPED_TRACE(step);
            const size_t edits = editsOf(number).size();
            const size_t texts = viewMan->shown.size();
            const float was = engine.getParameterValue(record->index, false);
            const float point[2] = {start[0], start[1] - c.stepPixels * static_cast<float>(step)};
            viewMan->mouseMoved(point);
            const std::vector<double> after = editsOf(number);
            if (after.size() == edits) {
                // The pointer moved less than the parameter's step: the
                // engine keeps its value and the host hears nothing; the
                // text shown, if any, is the same value's.
                EXPECT_EQ(engine.getParameterValue(record->index, false), was);
                EXPECT_LE(viewMan->shown.size(), texts + 1);
                if (texts > 0 && viewMan->shown.size() == texts + 1) {
                    EXPECT_EQ(viewMan->shown.back(), viewMan->shown[texts - 1]);
                }
                continue;
            }
            ASSERT_EQ(after.size(), edits + 1) << "one edit for the host";
            EXPECT_EQ(viewMan->shown.size(), texts + 1) << "one value text";
            const float value = engine.getParameterValue(record->index, false);
            // The host's value as the recording host prints it ("%g").
            EXPECT_NEAR(after.back(), value, 1e-5 * std::max(1.0, std::fabs(double(value))))
                << "the host hears the engine's value";
            const float rounded = whole ? std::floor(value + 0.5f) : std::round(value * 100.0f) / 100.0f;
            EXPECT_NEAR(value, rounded, whole ? 0.0f : 1e-4f);
        }
        viewMan->mouseUp(start);
        EXPECT_GE(editsOf(number).size(), 1u) << "the drag reached the engine";
    }
}

} // namespace
