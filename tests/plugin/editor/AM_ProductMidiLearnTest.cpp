// MIDI learn in the product's editor, headless over the real instrument: a
// knob learned to a controller follows the controller on screen. The
// controller arrives as the host's MIDI in a block; the learn is made at the
// next main-thread tick; afterwards each move reaches the editor through the
// core's queue (replayed as the plug-in editor's idle does) and the host
// marks, once per block.

#include "AM_PluginEditorSupport.h"

#include "AM_View/AM_ViewControl.h"
#include "AM_View/Controls/Panes/AM_View_Pane.h"
#include "AM_View/Controls/Knobs/AM_View_Knob.h"
#include "AM_View/Controls/Panes/AM_View_Pane.h"
#include "AM_View/support/AM_HeadlessViewMan.h"
#include "graphics/linux/AM_Cairo_Context.h"
#include "plugin/editor/AM_Base_View_Interface.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

namespace {

class ProductMidiLearn : public ::testing::Test {
protected:
    void SetUp() override
    {
        core = makeInstrumentCore();
        ASSERT_TRUE(core);
        ASSERT_TRUE(core->activate(48000.0, 64));
        bridge = std::make_unique<AM_Base_View_Interface>(*core, &host);
        viewMan = std::make_unique<AM_HeadlessViewMan>(bridge.get());
        float rect[4] = {0, 0, 1200, 600};
        openProductEditor(*viewMan, *core, rect);
        core->setEditorAttached(true);
    }
    void TearDown() override
    {
        core->setEditorAttached(false);
        closeProductEditor(viewMan, bridge);
    }

    // One block with the host's control changes at its start.
    void block(std::initializer_list<std::array<uint8_t, 3>> controls)
    {
        for (const auto& bytes : controls) {
            ASSERT_TRUE(core->addMidi(bytes.data(), 3, 0));
        }
        float left[64] = {}, right[64] = {};
        float* outputs[2] = {left, right};
        AM_AdapterBlock data;
        data.frames = 64;
        data.outputs = outputs;
        data.outputCount = 2;
        core->processBlock(data);
    }
    // The editor's turn: the queue replayed into the bridge, as the plug-in editor's idle does.
    void editorIdle()
    {
        core->drainEditorChanges(
            [](int32_t catalogueIndex, float value, void* context) {
                static_cast<AM_Base_View_Interface*>(context)->applyEngineChange(catalogueIndex, value);
            },
            bridge.get());
    }
    // The pixels inside a control's bounds after a whole draw.
    std::vector<uint32_t> pictureOf(AM_ViewControl& control)
    {
        viewMan->redrawAll();
        auto* context = dynamic_cast<AM_Cairo_Context*>(viewMan->getDrawContext());
        if (!context || !context->getOwnSurface()) {
            return {};
        }
        cairo_surface_t* surface = context->getOwnSurface();
        cairo_surface_flush(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const float* at = control.getBounds();
        std::vector<uint32_t> pixels;
        for (int y = static_cast<int>(at[1]); y < static_cast<int>(at[1] + at[3]); ++y) {
            for (int x = static_cast<int>(at[0]); x < static_cast<int>(at[0] + at[2]); ++x) {
                uint32_t pixel = 0;
                std::memcpy(&pixel, data + static_cast<ptrdiff_t>(y) * stride + x * 4, 4);
                pixels.push_back(pixel);
            }
        }
        return pixels;
    }
    // The host parameters marked since the last look.
    std::vector<std::pair<uint32_t, double>> hostMoves()
    {
        std::vector<std::pair<uint32_t, double>> moves;
        core->takeControllerMoves(
            [](uint32_t hostIndex, double value, void* context) {
                static_cast<std::vector<std::pair<uint32_t, double>>*>(context)->push_back({hostIndex, value});
                return true;
            },
            &moves);
        return moves;
    }

    RecordingHost host;
    std::unique_ptr<AM_PluginAdapterCore> core;
    std::unique_ptr<AM_Base_View_Interface> bridge;
    std::unique_ptr<AM_HeadlessViewMan> viewMan;
};

TEST_F(ProductMidiLearn, ALearnedKnobFollowsTheControllerOnScreenAndTowardsTheHost)
{
    AM_AudioMan& engine = core->engine();
    AM_ViewControl* knob = findProductControl(*viewMan, "Osc1 Fine");
    ASSERT_NE(knob, nullptr);
    const ParamDef* record = knob->getPortParameter(0);
    ASSERT_NE(record, nullptr);
    const int32_t number = engine.getMappedIndex(record->index);
    ASSERT_GE(number, 0);
    bridge->setPage(2);
    const std::vector<uint32_t> before = pictureOf(*knob);
    ASSERT_FALSE(before.empty());

    // Learn: the click's request waits for the next controller, the map is
    // made at the next tick.
    engine.startMidiLearn(record->index);
    block({{0xB0, 21, 64}});
    core->onTimer();
    EXPECT_EQ(engine.getLearnCount(), 0);
    hostMoves();
    editorIdle();

    // Three moves in one block: the engine takes the last, the host hears it once.
    block({{0xB0, 21, 0}, {0xB0, 21, 127}, {0xB0, 21, 5}});
    const float moved = engine.getParameterValue(record->index, false);
    EXPECT_NEAR(moved, record->minimum + (record->maximum - record->minimum) * (5 << 7) / 16128.0f, 1e-3f);
    const auto moves = hostMoves();
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].first, static_cast<uint32_t>(number));
    EXPECT_NEAR(moves[0].second, moved, 1e-5);
    EXPECT_TRUE(hostMoves().empty()) << "told once";
    EXPECT_TRUE(host.events.empty()) << "the move is the host's, not an edit of the editor";

    editorIdle();
    const auto* shown = static_cast<const float*>(knob->getPortValuePointer(0));
    ASSERT_NE(shown, nullptr);
    EXPECT_FLOAT_EQ(*shown, moved) << "the knob holds the controller's value";
    EXPECT_NE(pictureOf(*knob), before) << "and its picture moved";
}

// The learn overlay as a user reaches it: the preferences' learn button, a
// page picked through the overlay, a click on a knob of that page. The click
// arms the knob's parameter, the next controller makes the mapping, and the
// overlay stays up until "Done", which brings the preferences back.
TEST_F(ProductMidiLearn, TheOverlayLearnsTheClickedKnobOfThePageShown)
{
    AM_AudioMan& engine = core->engine();
    auto click = [this](const char* name) {
        AM_ViewControl* control = findProductControl(*viewMan, name);
        if (!control) {
            ADD_FAILURE() << "no control " << name;
            return;
        }
        const float* at = control->getBounds();
        const float point[2] = {at[0] + at[2] * 0.5f, at[1] + at[3] * 0.5f};
        viewMan->mouseDown(point, 0);
        viewMan->mouseUp(point);
        core->onTimer();
        viewMan->idle();
    };
    auto shown = [this](const char* name) {
        AM_ViewControl* control = findProductControl(*viewMan, name);
        return control && control->isShown(true);
    };
    click("PreferencesButton");
    // Without installed data the preferences open with a warning: it is confirmed first.
    if (shown("ModalMessageBlockerPane")) {
        click("ModalMessageConfirmButton");
    }
    ASSERT_FALSE(shown("ModalMessageBlockerPane"));
    ASSERT_TRUE(shown("preferencesPane"));
    click("MidiLearnButton");
    ASSERT_TRUE(shown("MidiLearnPane"));
    EXPECT_FALSE(shown("preferencesPane"));
    click("PageTitle3");
    EXPECT_EQ(dynamic_cast<AM_View_Pane*>(findProductControl(*viewMan, "MainPane"))->getCurrentLayer(), 3);
    EXPECT_TRUE(shown("MidiLearnPane"));

    // The first knob shown on page 3.
    AM_ViewControl* knob = nullptr;
    std::vector<AM_Tree*> pending{viewMan->getRootView()};
    while (!pending.empty() && !knob) {
        AM_Tree* node = pending.back();
        pending.pop_back();
        if (node->getNextSibling())
            pending.push_back(node->getNextSibling());
        auto* control = dynamic_cast<AM_ViewControl*>(node);
        if (!control || !control->isShown(true))
            continue;
        if (node->getFirstChild())
            pending.push_back(node->getFirstChild());
        if (dynamic_cast<AM_View_Knob*>(control) && control->getPortParameter(0))
            knob = control;
    }
    ASSERT_NE(knob, nullptr);
    const ParamDef* record = knob->getPortParameter(0);
    click(knob->getName());
    EXPECT_TRUE(shown("MidiLearnPane")) << "the click stays in the overlay";
    EXPECT_FALSE(shown("preferencesPane"));
    ASSERT_EQ(engine.getLearnCount(), 1);
    EXPECT_EQ(engine.getLearnParameter(0), record->index);

    block({{0xB0, 22, 64}});
    core->onTimer();
    block({{0xB0, 22, 127}});
    EXPECT_EQ(engine.getParameterValue(record->index, false), record->maximum) << "the mapping was made";

    click("MidiLearnDone");
    EXPECT_FALSE(shown("MidiLearnPane"));
    EXPECT_TRUE(shown("preferencesPane"));
}

} // namespace
