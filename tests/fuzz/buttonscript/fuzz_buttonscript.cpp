// Arbitrary bytes as the control lines of a GUI script over a group of
// on/off buttons: a master bound to a four-value parameter, two slaves, a
// push-only button, a pane and a second pane that goes away after the
// lines (so a "clientpane" or "master" naming it must not dangle). The
// lines are applied; every button is pressed, double-clicked, released,
// ticked and drawn; the tree is written, read into a second editor and
// written again. Nothing may crash or pass a buffer, and a written
// "buttonAction" line never names a part holding "->".

#include "AM_View/Controls/Buttons/AM_View_Button.h"
#include "AM_View/support/AM_ControlRig.h"
#include "AM_View/support/AM_ControlScript.h"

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

void buildTree(AM_ControlRig& rig)
{
    rig.addType("Button On-Off", &AM_View_Button::create, 26, 12, AM_ControlRig::CAPTION_BELOW);
    rig.engine.addParameter("Drum", "Mode", "Drum Mode", AM_ParamTypeInteger, 0, 3, 0);
    rig.engine.addParameter("Drum", "Back", "Drum Back", AM_ParamTypeInteger, 3, 1, 3);
    rig.connect();
    const float rect[4] = {10, 10, 26, 12};
    rig.make<AM_ViewControl>("TestPane", rect)->setName("P");
    rig.make<AM_ViewControl>("TestPane", rect)->setName("Gone");
    auto* master = rig.make<AM_View_Button>("Button On-Off", rect);
    master->setName("M");
    master->connectParameter(0, rig.find("Drum", "Mode"));
    rig.make<AM_View_Button>("Button On-Off", rect)->setName("S1");
    auto* back = rig.make<AM_View_Button>("Button On-Off", rect);
    back->setName("S2");
    back->connectParameter(0, rig.find("Drum", "Back"));
    rig.make<AM_View_Button>("Button On-Off", rect)->setName("B");
}

void exercise(AM_ControlRig& rig)
{
    const float point[2] = {1, 1};
    for (AM_Tree* node = rig.top->getFirstChild(); node; node = node->getNextSibling()) {
        auto* button = dynamic_cast<AM_View_Button*>(node);
        if (!button) {
            continue;
        }
        button->mouseDown(point, 0);
        button->onTimer();
        button->mouseUp(point);
        button->doubleClick(point, 0);
        button->postInfoText();
        for (int i = 0; i < 4; ++i) {
            button->onTimer();
        }
        button->draw(rig.fixed);
        check(strnlen(button->onText, sizeof button->onText) < sizeof button->onText);
    }
    rig.fixed.texts.clear();
    rig.fixed.fills.clear();
}

void dropPane(AM_ControlRig& rig)
{
    if (auto* gone = dynamic_cast<AM_ViewControl*>(AM_GuiObject::findChildByName(rig.top, "Gone"))) {
        gone->setDisposed(true, false);
        delete gone;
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
        dropPane(rig);
        exercise(rig);
        written = rig.script();
    }
    for (size_t at = written.find("name='buttonAction'"); at != std::string::npos;
         at = written.find("name='buttonAction'", at + 1)) {
        const size_t value = written.find("value='", at);
        const size_t end = written.find('\'', value + 7);
        const std::string binding = written.substr(value + 7, end - value - 7);
        check(binding.find("->") == binding.rfind("->"));
    }
    AM_ControlRig again;
    buildTree(again);
    AM_applyControlScript(again.viewMan, written, "written.txt");
    exercise(again);
    return 0;
}
