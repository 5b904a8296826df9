// The MIDI-learn overlay over a 1000 x 700 editor holding 200 knobs (20 x
// 10, 40 units each) bound to their own parameters, with four see-through
// layer selectors: one refresh tick (the covered controls collected again)
// plus one drawing of the pane (its cached layer and the 200 markers) at
// scale 1 and 2, as each of the 30 ticks after a forwarded press costs.

#include "AM_View/Controls/Midi/AM_View_MidiLearnPane.h"
#include "AM_View/Controls/Panes/AM_View_Pane.h"
#include "AM_View/Controls/Knobs/AM_View_Knob.h"
#include "AM_View/support/AM_EditorRig.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "graphics/AM_Colour.h"
#include "graphics/linux/AM_Cairo_Context.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Times a learn overlay over a crowded editor built from scratch for each benchmark run. Editor
// registers the parameters, connects the rig, sets up scale, off-screen images and colours, then
// builds the control tree with the pane as the last child. Each benchmark draws the pane once
// before its loop, so the first drawing is not timed. A refresh pass is a CONTROLLERS_CHANGED
// message followed by onTimer, and the three loops differ only in whether they run that pass, the
// draw or both.
constexpr int32_t kColumns = 20;
constexpr int32_t kRows = 10;

/// A layer selector stand-in: the pane knows selectors by type name.
class Selector : public AM_ViewControl {
public:
    Selector(AM_ViewManBase* viewMan, const float rect[4])
        : AM_ViewControl(viewMan, rect)
    {
    }
    const char* getTypeName() const override { return "LayerSelector"; }
    int32_t getPropertyNames(PropertyEntry* out) override
    {
        // The row is given the address of through, so it must not be used after the selector is
        // gone. Exactly one row is written, matching the returned count.
        out[0] = makePropertyRow("throughMidiLearn", PropertyEntry::BOOLEAN, &through, 0, 1, 0, 1);
        return 1;
    }
    bool through = true;
};

struct Editor {
    AM_EditorRig rig;
    AM_View_Pane* root = nullptr;
    AM_View_MidiLearnPane* pane = nullptr;
    AM_Cairo_Context context;

    explicit Editor(float scale)
    {
        // The names L0 to L199 are the keys the knobs look up below, so both loops must build them
        // alike. The last argument stays inside the 0 to 100 range: parameter 150 gets 50.
        for (int32_t i = 0; i < kColumns * kRows; ++i) {
            rig.engine.addParameter("Osc", ("L" + std::to_string(i)).c_str(), "Level", AM_ParamTypeReal, 0, 100,
                                    static_cast<float>(i % 100));
        }
        rig.connect();
        rig.viewMan.scale = scale;
        // Captures scale by value because the factory is kept after the constructor's argument is
        // gone. Sizes arrive in editor units and are allocated in pixels: 1000 x 700 at scale 2
        // makes 2000 x 1400. A failed surface is deleted here and reported as null.
        rig.viewMan.offscreenFactory = [scale](const float rect[4]) -> AM_Context* {
            auto* image = new AM_Cairo_Context();
            if (!image->createOwnSurface(static_cast<int32_t>(rect[2] * scale), static_cast<int32_t>(rect[3] * scale))) {
                delete image;
                return nullptr;
            }
            image->setScale(scale);
            return image;
        };
        rig.viewMan.addColour(new AM_Colour(&rig.viewMan, "white", 0xFFFFFFFF));
        rig.viewMan.addColour(new AM_Colour(&rig.viewMan, "CC set", 0x20C040FF));
        rig.viewMan.addColour(new AM_Colour(&rig.viewMan, "CC select", 0xFFD000FF));
        rig.viewMan.addColour(new AM_Colour(&rig.viewMan, "CC unset", 0x8080A0FF));
        rig.viewMan.addColour(new AM_Colour(&rig.viewMan, "veil", 0x101820D0));
        const float whole[4] = {0, 0, 1000, 700};
        root = new AM_View_Pane(&rig.viewMan, whole);
        rig.viewMan.addTopControl(root, nullptr);
        rig.viewMan.rootView = root;
        root->setEditMode(false);
        root->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
        for (int32_t i = 0; i < kColumns * kRows; ++i) {
            // A 48 unit pitch leaves 8 units between knobs. Knob 45 is column 5, row 2, so it sits
            // at 250, 106; the last row ends at 482, above the selectors at 500.
            const float rect[4] = {10.0f + static_cast<float>(i % kColumns) * 48.0f,
                                   10.0f + static_cast<float>(i / kColumns) * 48.0f, 40, 40};
            auto* knob = new AM_View_Knob(&rig.viewMan, rect);
            root->addChildControl(knob, AM_ViewControl::ALL_LAYERS, false);
            knob->setEditMode(false);
            knob->connectParameter(0, rig.find("Osc", ("L" + std::to_string(i)).c_str()));
        }
        for (int32_t i = 0; i < 4; ++i) {
            const float rect[4] = {10.0f + static_cast<float>(i) * 240.0f, 500, 220, 180};
            auto* selector = new Selector(&rig.viewMan, rect);
            root->addChildControl(selector, AM_ViewControl::ALL_LAYERS, false);
            selector->setEditMode(false);
        }
        // The cast is not checked at run time, so create must return this very type. The pane
        // spans the same rectangle as the root and thus lies over all knobs and selectors.
        pane = static_cast<AM_View_MidiLearnPane*>(AM_View_MidiLearnPane::create(&rig.viewMan, whole));
        root->addChildControl(pane, AM_ViewControl::ALL_LAYERS, false);
        pane->setEditMode(false);
        // Looks the colour up by name, so "veil" must have been added before this point.
        pane->setColourSlot(rig.viewMan.findColour("veil"), 0);
        pane->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
        // The surface is sized in pixels, while the clip below stays in unscaled editor units.
        context.createOwnSurface(static_cast<int32_t>(1000 * scale), static_cast<int32_t>(700 * scale));
        context.setScale(scale);
        context.setClipRect(Rect{0, 0, 1000, 700});
    }
    // Runs before the members are destroyed, so the rig and the context still exist while the
    // controls made with new are deleted.
    ~Editor() { rig.viewMan.deleteControls(); }
};

void refreshTickAndDraw(benchmark::State& state)
{
    Editor editor(static_cast<float>(state.range(0)));
    editor.pane->draw(editor.context); // the first layer
    for (auto _ : state) {
        // Sent in each pass, so that no timed onTimer call runs without a change announced before
        // it.
        editor.pane->handleMessage(nullptr, AM_ControlMessage::CONTROLLERS_CHANGED, 0, nullptr);
        editor.pane->onTimer();
        editor.pane->draw(editor.context);
    }
    state.counters["covered"] = static_cast<double>(editor.pane->getCoveredControls().size());
    // A plain total, not divided by the iterations; set it against the iteration count to see how
    // often the layer was built again.
    state.counters["layerRebuilds"] = static_cast<double>(editor.pane->getLayerRebuilds());
}
BENCHMARK(refreshTickAndDraw)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

/// The two halves alone: the collection of one refresh tick, and one draw.
void refreshTickOnly(benchmark::State& state)
{
    Editor editor(static_cast<float>(state.range(0)));
    editor.pane->draw(editor.context);
    for (auto _ : state) {
        editor.pane->handleMessage(nullptr, AM_ControlMessage::CONTROLLERS_CHANGED, 0, nullptr);
        editor.pane->onTimer();
    }
}
BENCHMARK(refreshTickOnly)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void drawOnly(benchmark::State& state)
{
    Editor editor(static_cast<float>(state.range(0)));
    editor.pane->draw(editor.context);
    for (auto _ : state) {
        // No message or tick comes between these draws, so the loop itself announces no change to
        // the pane.
        editor.pane->draw(editor.context);
    }
}
BENCHMARK(drawOnly)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
