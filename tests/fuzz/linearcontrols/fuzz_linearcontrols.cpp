// Arbitrary bytes as the control lines of a GUI script over the slider
// (bound to a continuous value, a meter and a snap-point block), a second
// slider on a list, the sixteen-fader box and a control link over a knob
// and the first slider. The lines are applied, each control gets a short
// scripted gesture (presses with every modifier, drags far outside, the
// wheel, a double-click, timer ticks), is drawn at two scales, and the tree
// is written, read into a second editor and written again. Nothing may
// hang, crash, recurse without end or hand a value that is no finite number
// to the bridge. The first input bytes also fill the snap-point block.

#include "AM_View/Controls/Buttons/AM_View_ControlLink.h"
#include "AM_View/Controls/Editors/AM_View_FaderBox16.h"
#include "AM_View/Controls/Knobs/AM_View_Knob.h"
#include "AM_View/Controls/Panes/AM_View_Pane.h"
#include "AM_View/Controls/Knobs/AM_View_Slider.h"
#include "AM_View/support/AM_ControlRig.h"
#include "AM_View/support/AM_ControlScript.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

unsigned char snapBlock[392];

void buildTree(AM_ControlRig& rig)
{
    rig.addType("Knob", &AM_View_Knob::create, 48, 48);
    rig.addType("Slider", &AM_View_Slider::create, 24, 103);
    rig.addType("FaderBox16", &AM_View_FaderBox::create, 161, 103);
    rig.addType("ControlLink", &AM_View_ControlLink::create, 28, 28);
    rig.addType("Pane", &AM_View_Pane::create, 200, 200);
    rig.engine.addParameter("Mix", "Level", "Mix Level", AM_ParamTypeReal, -1, 1, 0);
    rig.engine.addParameter("Mix", "Mode", "Mix Mode", AM_ParamTypeInteger, 0, 4, 0);
    rig.engine.addParameter("Mix", "Out", "Mix Out", AM_ParamTypeMeter, 0, 17, 3);
    const int32_t snaps = rig.engine.addParameter("Mix", "Snaps", "Mix Snaps", AM_ParamTypeRawData, 0, 392, 0);
    for (int32_t i = 1; i <= AM_View_FaderBox::FADER_COUNT; ++i) {
        const std::string shortName = "V" + std::to_string(i);
        rig.engine.addParameter("Seq", shortName.c_str(), shortName.c_str(), AM_ParamTypeReal, -100, 100, 0);
    }
    rig.bridge.valuePointers[snaps] = snapBlock;
    rig.connect();
    const float rect[4] = {10, 10, 103, 24};
    auto* pane = rig.make<AM_View_Pane>("Pane");
    pane->setName("Pages");
    pane->createLayer();
    pane->createLayer();
    auto* slider = rig.make<AM_View_Slider>("Slider", rect);
    slider->setName("S");
    slider->connectParameter(0, rig.find("Mix", "Level"));
    slider->connectParameter(1, rig.find("Mix", "Out"));
    slider->connectParameter(2, rig.find("Mix", "Snaps"));
    auto* list = rig.make<AM_View_Slider>("Slider");
    list->setName("L");
    list->connectParameter(0, rig.find("Mix", "Mode"));
    auto* box = rig.make<AM_View_FaderBox>("FaderBox16");
    box->setName("F");
    box->connectParameter(0, rig.find("Mix", "Out"));
    for (int32_t i = 1; i <= AM_View_FaderBox::FADER_COUNT; ++i) {
        box->connectParameter(i, rig.find("Seq", ("V" + std::to_string(i)).c_str()));
    }
    auto* knob = rig.make<AM_View_Knob>("Knob", rect);
    knob->setName("K");
    knob->connectParameter(0, rig.find("Mix", "Level"));
    auto* link = rig.make<AM_View_ControlLink>("ControlLink", rect);
    link->setName("C");
    link->readLayoutProperty("linkedControl1", 1, "K");
    link->readLayoutProperty("linkedControl2", 1, "S");
    rig.viewMan.setPreference("All", "Iterative Mode", "All", 0, 1, false);
    for (AM_Tree* node = rig.top->getFirstChild(); node; node = node->getNextSibling()) {
        static_cast<AM_ViewControl*>(node)->initPreferences();
    }
}

void exercise(AM_ControlRig& rig)
{
    const float press[2] = {34, 20};
    const float up[2] = {60, -4};
    const float far[2] = {-500, 900};
    for (AM_Tree* node = rig.top->getFirstChild(); node; node = node->getNextSibling()) {
        auto* control = static_cast<AM_ViewControl*>(node);
        for (int32_t modifiers : {0, 1, 4, 8, 9}) {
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
        if (auto* slider = dynamic_cast<AM_View_Slider*>(control)) {
            check(std::isfinite(slider->dragScale()));
            check(slider->getSnapPoints().size() <= static_cast<size_t>(AM_View_Slider::SNAP_CAPACITY));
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
    std::memset(snapBlock, 0, sizeof snapBlock);
    std::memcpy(snapBlock, data, std::min(size, sizeof snapBlock));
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
