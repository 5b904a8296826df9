// Arbitrary bytes as the PROPERTY lines of a GUI script over two range
// sliders (one bound to low, high, zoom and scroll parameters), the
// unordered spline editor, a palette and a label. The lines are applied
// ('client' links among them), each control gets scripted gestures with
// every modifier (presses, drags far outside, wheel steps, double-clicks,
// timer ticks), the editor its menu commands and the palette clicks on every
// cell; everything is drawn at two scales and the tree is written, read
// into a second editor and written again. Nothing may hang, crash, hand a
// value that is no finite number to the bridge, or leave a point of the
// curve that is no finite number.

#include "AM_View/Controls/Splines/AM_UnorderedSplineEditor.h"
#include "AM_View/Controls/Splines/AM_View_Palette.h"
#include "AM_View/Controls/Splines/AM_View_RangeSlider.h"
#include "AM_View/support/AM_ControlRig.h"
#include "AM_View/support/AM_ControlScript.h"
#include "AudioModulesFrame/AM_ParamDef.h"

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
    rig.addType("RangeSlider", &AM_View_RangeSlider::create, 24, 103);
    rig.addType("UnoSplineWave", &AM_UnorderedSplineEditor::create, 256, 64);
    rig.addType("Palette", &AM_View_Palette::create, 24, 103);
    rig.viewMan.rootView = rig.top;
    rig.engine.addParameter("Zm", "Lo", "Zoom Low", AM_ParamTypeReal, 0, 1, 0);
    rig.engine.addParameter("Zm", "Hi", "Zoom High", AM_ParamTypeReal, 0, 1, 1);
    rig.engine.addParameter("Zm", "Zoom", "Zoom Factor", AM_ParamTypeReal, 0, 20, 0);
    rig.engine.addParameter("Zm", "Scrl", "Zoom Scroll", AM_ParamTypeReal, -1, 1, 0);
    rig.connect();
    const float vertical[4] = {0, 0, 24, 103};
    const float horizontal[4] = {30, 0, 112, 24};
    const float wide[4] = {0, 110, 276, 84};
    auto* bound = rig.make<AM_View_RangeSlider>("RangeSlider", vertical);
    bound->setName("Zoom");
    bound->connectParameter(0, rig.find("Zm", "Lo"));
    bound->connectParameter(1, rig.find("Zm", "Hi"));
    bound->connectParameter(2, rig.find("Zm", "Zoom"));
    bound->connectParameter(3, rig.find("Zm", "Scrl"));
    auto* free = rig.make<AM_View_RangeSlider>("RangeSlider", horizontal);
    free->setName("Free");
    rig.make<AM_UnorderedSplineEditor>("UnoSplineWave", wide)->setName("Curve");
    rig.make<AM_View_Palette>("Palette")->setName("Tools");
    rig.make<AM_ViewControl>("Label")->setName("Text");
}

void checkCurve(AM_UnorderedSplineEditor* editor)
{
    const SplinePointList& list = editor->getPoints();
    check(list.count >= 0 && list.count <= SplinePointList::CAPACITY);
    for (int32_t k = 0; k < list.count; ++k) {
        const SplinePoint& p = list.points[k];
        for (const float v : {p.x, p.y, p.inX, p.inY, p.outX, p.outY}) {
            check(std::isfinite(v));
        }
    }
    check(std::isfinite(editor->getZoomStart()) && std::isfinite(editor->getZoomEnd()));
}

void exercise(AM_ControlRig& rig)
{
    const float points[][2] = {{12, 40}, {60, 12}, {138, 150}, {200, 120}, {-500, 900}, {1e30f, -1e30f}};
    for (AM_Tree* node = rig.top->getFirstChild(); node; node = node->getNextSibling()) {
        auto* control = static_cast<AM_ViewControl*>(node);
        for (int32_t modifiers : {0, 1, 2, 4, 5}) {
            for (const auto& press : points) {
                if (control->mouseDown(press, modifiers)) {
                    control->mouseDrag(points[1]);
                    control->onTimer();
                    control->mouseDrag(points[4]);
                    control->mouseWheel(1, modifiers);
                    control->mouseUp(points[4]);
                }
                control->doubleClick(press, modifiers);
                control->onTimer();
            }
            control->mouseWheel(modifiers & 1 ? -1.0f : 1.0f, modifiers);
        }
        if (auto* editor = dynamic_cast<AM_UnorderedSplineEditor*>(control)) {
            for (int32_t item : {0, 1, 5, 6, 7, 8, 9, 10, 11, 0}) {
                AM_MenuEntry entry;
                entry.tag = item * 65536 + AM_UnorderedSplineEditor::MENU_CODE;
                for (int32_t k = 0; k < editor->getPoints().count; k += 2) {
                    editor->getPoints().points[k].selected = 1;
                }
                editor->handleMenuCommand(points[0], 0, 1, entry);
                const float on[2] = {138, 150};
                if (editor->mouseDown(on, 0)) {
                    editor->mouseDrag(points[2]);
                    editor->mouseUp(points[2]);
                }
            }
            checkCurve(editor);
        }
        if (auto* palette = dynamic_cast<AM_View_Palette*>(control)) {
            palette->updateEntries();
            for (int32_t i = 0; i < palette->getEntryCount(); ++i) {
                const float* cell = palette->getCellRect(i);
                const float at[2] = {cell[0] + 1, cell[1] + 1};
                palette->mouseDown(at, 0);
            }
        }
        for (float scale : {1.0f, 2.0f}) {
            rig.fixed.setScale(scale);
            control->draw(rig.fixed);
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
