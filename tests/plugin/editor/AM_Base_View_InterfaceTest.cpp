// The shared editor bridge over the real instrument: what the host hears of
// the editor's edits (gestures always balanced: an end only after a begin,
// never an empty one, no value twice, a lone value wrapped in its own
// gesture, open gestures ended at close),
// the engine written first, host automation held off a dragged parameter,
// data blocks through the bridge and its undo record whole.

#include "AM_PluginEditorSupport.h"

#include "AM_View/AM_ControlUndo.h"
#include "AM_View/support/AM_HeadlessViewMan.h"
#include "plugin/editor/AM_Base_View_Interface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

struct GestureCase {
    const char* name;
    std::function<void(AM_Base_View_Interface&, int32_t cutoff, int32_t hidden)> edit;
    std::vector<std::string> heard;  // "%h" stands for the cutoff's host number
};

TEST(BaseViewInterface, TheHostHearsBalancedGesturesOnly)
{
    const auto set = [](AM_Base_View_Interface& bridge, int32_t index, float value) {
        bridge.updateParameter(index, &value);
    };
    const GestureCase cases[] = {
        {"a drag: begin, its values, end",
         [&](AM_Base_View_Interface& b, int32_t c, int32_t) {
             b.parameterGesture(c, true);
             set(b, c, 40.0f);
             set(b, c, 30.0f);
             b.parameterGesture(c, false);
         },
         {"B %h", "V %h 40", "V %h 30", "E %h"}},
        {"an end without a begin is not sent", [](AM_Base_View_Interface& b, int32_t c, int32_t) { b.parameterGesture(c, false); },
         {}},
        {"a second begin of an open gesture is not sent",
         [&](AM_Base_View_Interface& b, int32_t c, int32_t) {
             b.parameterGesture(c, true);
             b.parameterGesture(c, true);
             set(b, c, 40.0f);
             b.parameterGesture(c, false);
             b.parameterGesture(c, false);
         },
         {"B %h", "V %h 40", "E %h"}},
        {"a gesture without a change is not sent at all",
         [&](AM_Base_View_Interface& b, int32_t c, int32_t) {
             b.parameterGesture(c, true);
             set(b, c, b.getParameterValue(c, false));
             b.parameterGesture(c, false);
         },
         {}},
        {"a value equal to the last one is not sent again",
         [&](AM_Base_View_Interface& b, int32_t c, int32_t) {
             b.parameterGesture(c, true);
             set(b, c, 40.0f);
             set(b, c, 40.0f);
             set(b, c, 30.0f);
             set(b, c, 30.0f);
             b.parameterGesture(c, false);
             set(b, c, 30.0f);
         },
         {"B %h", "V %h 40", "V %h 30", "E %h"}},
        {"a value outside a gesture is a gesture of its own", [&](AM_Base_View_Interface& b, int32_t c, int32_t) { set(b, c, 20.0f); },
         {"B %h", "V %h 20", "E %h"}},
        {"a value out of range reaches the host as the engine keeps it",
         [&](AM_Base_View_Interface& b, int32_t c, int32_t) {
             set(b, c, 20.0f);
             set(b, c, 1.0e6f);
         },
         {"B %h", "V %h 20", "E %h", "B %h", "V %h 150", "E %h"}},
        {"a gesture left open is ended at close",
         [&](AM_Base_View_Interface& b, int32_t c, int32_t) {
             b.parameterGesture(c, true);
             set(b, c, 10.0f);
             b.endOpenGestures();
             b.parameterGesture(c, false);
         },
         {"B %h", "V %h 10", "E %h"}},
        {"a parameter hosts do not see tells the host nothing",
         [&](AM_Base_View_Interface& b, int32_t, int32_t h) {
             b.parameterGesture(h, true);
             set(b, h, 1.0f);
             b.parameterGesture(h, false);
         },
         {}},
    };
    for (const GestureCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto core = makeInstrumentCore();
        ASSERT_TRUE(core);
        AM_AudioMan& engine = core->engine();
        const ParamDef* cutoff = engine.findParameter("Filt1", "Cutoff");
        const ParamDef* hidden = engine.findParameter("VCC", "Drft");  // saved, but not automatable
        ASSERT_TRUE(cutoff && hidden);
        ASSERT_LT(engine.getMappedIndex(hidden->index), 0);
        RecordingHost host;
        AM_Base_View_Interface bridge(*core, &host);
        c.edit(bridge, cutoff->index, hidden->index);
        std::vector<std::string> expected;
        const std::string number = std::to_string(engine.getMappedIndex(cutoff->index));
        for (std::string line : c.heard) {
            line.replace(line.find("%h"), 2, number);
            expected.push_back(line);
        }
        EXPECT_EQ(host.events, expected);
        EXPECT_TRUE(bridge.openGestures().empty());
    }
}

TEST(BaseViewInterface, EditsReachTheEngineAndAutomationSparesADraggedParameter)
{
    auto core = makeInstrumentCore();
    ASSERT_TRUE(core);
    AM_AudioMan& engine = core->engine();
    const ParamDef* cutoff = engine.findParameter("Filt1", "Cutoff");
    ASSERT_NE(cutoff, nullptr);
    RecordingHost host;
    AM_Base_View_Interface bridge(*core, &host);

    const float edited = 42.0f;
    bridge.updateParameter(cutoff->index, &edited);
    EXPECT_FLOAT_EQ(engine.getParameterValue(cutoff->index, false), 42.0f);
    EXPECT_FLOAT_EQ(*static_cast<const float*>(bridge.getParameterValuePointer(cutoff->index)), 42.0f);

    // The ports are told through parameterChanged; a dragged parameter's
    // echo from the host is held off, so the bridge's value read stays.
    bridge.parameterGesture(cutoff->index, true);
    bridge.applyEngineChange(cutoff->index, 7.0f);
    EXPECT_FLOAT_EQ(engine.getParameterValue(cutoff->index, false), 42.0f);
    bridge.parameterGesture(cutoff->index, false);
    EXPECT_EQ(host.events.back(), "E " + std::to_string(engine.getMappedIndex(cutoff->index)));
}

// Regression: blocks were copied as texts, so a step table read back up to
// its first 0.0 step, and an edit of a block starting with 0.0 was no change
// to its undo record. Both of the instrument's 512-byte tables start with 0.0
// here (the tuning table is the identity 0, 1, 2, ... at first).
TEST(BaseViewInterface, DataBlocksTravelWholeAndTextsEndAtTheirFirstZero)
{
    auto core = makeInstrumentCore();
    ASSERT_TRUE(core);
    AM_AudioMan& engine = core->engine();
    RecordingHost host;
    AM_Base_View_Interface bridge(*core, &host);
    AM_HeadlessViewMan viewMan(&bridge);
    const std::pair<const char*, const char*> blocks[] = {{"MMap1", "Stps"}, {"VCC", "MTunT"}};
    for (const auto& [module, name] : blocks) {
        SCOPED_TRACE(name);
        const ParamDef* record = bridge.findParameterIndex(module, name);
        ASSERT_NE(record, nullptr);
        ASSERT_EQ(record->maximum, 512.0f);
        constexpr size_t kSteps = 128;
        std::vector<float> before(kSteps);
        std::memcpy(before.data(), engine.getParameterData(record->index), sizeof(float) * kSteps);
        std::vector<float> edited(kSteps, 0.0f);
        for (size_t i = 1; i < kSteps; i += 2)
            edited[i] = 0.9f * std::sin(static_cast<float>(i)); // every even step 0.0, the first too
        edited[0] = 0.0f;
        before[0] = 0.0f;
        bridge.updateParameter(record->index, before.data());
        const auto engineHolds = [&](const std::vector<float>& values) {
            return std::memcmp(engine.getParameterData(record->index), values.data(), sizeof(float) * kSteps) == 0;
        };
        const auto bridgeReads = [&](const std::vector<float>& values) {
            const void* read = bridge.getParameterValuePointer(record->index);
            return read && std::memcmp(read, values.data(), sizeof(float) * kSteps) == 0;
        };
        ASSERT_TRUE(engineHolds(before));

        AM_ViewControl_ParameterUndo undo(&viewMan, "Change Parameter", record, nullptr);
        bridge.updateParameter(record->index, edited.data());
        EXPECT_TRUE(engineHolds(edited)) << "the engine holds all 128 steps";
        EXPECT_TRUE(bridgeReads(edited)) << "the bridge reads all 128 back";
        ASSERT_TRUE(undo.capture()) << "both start with 0.0, yet they differ";
        undo.undo();
        EXPECT_TRUE(engineHolds(before));
        EXPECT_TRUE(bridgeReads(before));
        undo.redo();
        EXPECT_TRUE(engineHolds(edited));
    }

    // A text (1540) still ends at its first zero: what follows is not read.
    const ParamDef* author = bridge.findParameterIndex("PCore", "MetaA");
    ASSERT_NE(author, nullptr);
    ASSERT_EQ(author->type, AM_ParamTypeText);
    std::vector<char> text(static_cast<size_t>(author->maximum), 'x');
    std::memcpy(text.data(), "kick", 5);
    bridge.updateParameter(author->index, text.data());
    const auto* read = static_cast<const char*>(bridge.getParameterValuePointer(author->index));
    ASSERT_NE(read, nullptr);
    EXPECT_STREQ(read, "kick");
    EXPECT_EQ(std::count(read, read + text.size(), '\0'), static_cast<std::ptrdiff_t>(text.size() - 4));
}

} // namespace

namespace {

// A flag byte inside an engine block is exchanged in the engine's own
// storage (the bridge's copies could not clear it); texts and numbers have
// no such byte.
TEST(BaseViewInterface, ExchangesOneByteOfTheEnginesBlock)
{
    auto core = makeInstrumentCore();
    ASSERT_TRUE(core);
    AM_AudioMan& engine = core->engine();
    AM_Base_View_Interface bridge(*core, nullptr);
    AM_HeadlessViewMan viewMan(&bridge);
    const ParamDef* steps = bridge.findParameterIndex("MMap1", "Stps");
    ASSERT_NE(steps, nullptr);
    auto* live = static_cast<uint8_t*>(engine.getParameterData(steps->index));
    ASSERT_NE(live, nullptr);
    live[300] = 9;
    EXPECT_EQ(bridge.exchangeBlockByte(steps->index, 300, 0), 9);
    EXPECT_EQ(live[300], 0);
    EXPECT_EQ(bridge.exchangeBlockByte(steps->index, 300, 4), 0);
    EXPECT_EQ(live[300], 4);
    EXPECT_EQ(bridge.exchangeBlockByte(steps->index, 512, 0), -1) << "past the block";
    const ParamDef* text = bridge.findParameterIndex("PCore", "MetaA");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(bridge.exchangeBlockByte(text->index, 0, 0), -1);
    const ParamDef* number = bridge.findParameterIndex("PCore", "PAGE");
    if (number) {
        EXPECT_EQ(bridge.exchangeBlockByte(number->index, 0, 0), -1);
    }
}

} // namespace
