// Arbitrary bytes as the control lines of a GUI script over the knob, the
// rotary switch and the step recording knob (bound to a continuous, a
// fractional list and a step parameter). The lines are applied, each
// control gets a short scripted gesture (press, drags, wheel, double-click,
// a recording tick), is drawn at two scales with its ring, and the tree is
// written, read into a second editor and written again. Nothing may hang,
// crash or hand a value that is no finite number to the bridge.

#include "AM_View/Controls/Knobs/AM_View_Knob.h"
#include "AM_View/Controls/Knobs/AM_View_KnobInt.h"
#include "AM_View/Controls/Knobs/AM_View_Rec_Knob.h"
#include "AM_View/support/AM_ControlRig.h"
#include "AM_View/support/AM_ControlScript.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

void buildTree(AM_ControlRig& rig)
{
    rig.addType("Knob", &AM_View_Knob::create, 48, 48);
    rig.addType("Rotary Switch", &AM_View_KnobInt::create, 28, 28);
    rig.addType("Rec_Knob", &AM_View_Rec_Knob::create, 28, 28);
    rig.engine.addParameter("Osc", "Level", "Osc Level", AM_ParamTypeReal, -1, 1, 0);
    rig.engine.addParameter("Osc", "Frac", "Osc Frac", AM_ParamTypeInteger, 0, 2.5f, 0);
    rig.engine.addParameter("Osc", "Step", "Osc Step", AM_ParamTypeMeter, 0, 15, 3);
    rig.connect();
    const float rect[4] = {10, 10, 48, 48};
    auto* knob = rig.make<AM_View_Knob>("Knob", rect);
    knob->setName("K");
    knob->connectParameter(0, rig.find("Osc", "Level"));
    auto* rotary = rig.make<AM_View_KnobInt>("Rotary Switch", rect);
    rotary->setName("R");
    rotary->connectParameter(0, rig.find("Osc", "Frac"));
    auto* rec = rig.make<AM_View_Rec_Knob>("Rec_Knob", rect);
    rec->setName("Q");
    rec->connectParameter(0, rig.find("Osc", "Level"));
    rec->connectParameter(2, rig.find("Osc", "Level"));
    rec->connectParameter(3, rig.find("Osc", "Step"));
}

void exercise(AM_ControlRig& rig)
{
    const float press[2] = {34, 34};
    const float up[2] = {34, 4};
    const float far[2] = {-500, 900};
    for (AM_Tree* node = rig.top->getFirstChild(); node; node = node->getNextSibling()) {
        auto* control = static_cast<AM_ViewControl*>(node);
        for (int32_t modifiers : {0, 1, 8}) {
            control->handlePress(press, modifiers);
            control->handleDrag(up);
            control->onTimer();
            control->handleDrag(far);
            control->mouseWheel(1, modifiers);
            control->handleRelease(far);
        }
        control->handleDoubleClick(press, 0);
        control->beginWheelGesture();
        control->mouseWheel(-1, 0);
        control->endWheelGesture();
        for (float scale : {1.0f, 2.0f}) {
            rig.fixed.setScale(scale);
            control->draw(rig.fixed);
            control->drawOverlay(rig.fixed);
        }
        if (auto* knob = dynamic_cast<AM_View_Knob*>(control)) {
            check(std::isfinite(knob->framePosition()));
            check(knob->ringPoints(100).size() <= static_cast<size_t>(AM_View_Knob::MAX_RING_POINTS));
        }
        rig.fixed.texts.clear();
        rig.fixed.fills.clear();
    }
    for (const auto& call : rig.bridge.callsOf("update")) {
        check(std::isfinite(call.value));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string written;
    {
        AM_ControlRig rig;
        buildTree(rig);
        AM_applyControlScript(rig.viewMan, text, "fuzz.txt");
        exercise(rig);
        written = rig.script();
    }
    AM_ControlRig again;
    buildTree(again);
    AM_applyControlScript(again.viewMan, written, "written.txt");
    exercise(again);
    return 0;
}
