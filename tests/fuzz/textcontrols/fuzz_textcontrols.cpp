// Arbitrary bytes as the control lines of a GUI script over the five text
// and value controls: labels (one bound to a 64-byte text parameter, one
// showing the information text), a value display, a text input, a header
// with a content child and a state button. The lines are applied, every
// control is drawn with a fixed-advance context at two scales, the tree is
// written, read into a second editor and written again. Nothing may crash or
// pass a buffer, and the label texts stay within their buffers.

#include "AM_View/support/AM_ControlRig.h"
#include "AM_View/support/AM_ControlScript.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

void buildTree(AM_ControlRig& rig)
{
    rig.engine.addParameter("Osc", "Note", "Osc Note", AM_ParamTypeText, 0, 64);
    rig.engine.addParameter("Env", "Time", "Env Time", AM_ParamTypeReal, 0, 4, 0.25f);
    rig.engine.addParameter("PCore", "MetaA", "MetaA", AM_ParamTypeText, 0, 128);
    rig.engine.addParameter("PCore", "MetaD", "MetaD", AM_ParamTypeText, 0, 512);
    rig.engine.addParameter("PCore", "MetaH", "MetaH", AM_ParamTypeText, 0, 512);
    rig.engine.addParameter("PCore", "MetaCat", "MetaCat", AM_ParamTypeText, 0, 512);
    rig.engine.addParameter("PCore", "MetaF", "MetaF", AM_ParamTypeText, 0, 512);
    rig.engine.addParameter("PCore", "MetaCha", "MetaCha", AM_ParamTypeText, 0, 512);
    rig.engine.texts[2] = "A\\nB\\r\\n\\\"C\\\"\\";
    rig.connect();
    const float rect[4] = {10, 10, 60, 12};
    rig.make<AM_View_Label>("Label", rect)->setName("L");
    auto* bound = rig.make<AM_View_Label>("Label", rect);
    bound->setName("B");
    bound->connectParameter(AM_View_Label::PORT_TEXT, rig.find("Osc", "Note"));
    rig.make<AM_View_ValueDisplay>("ValueDisplay", rect)->setName("V");
    rig.make<AM_View_TextInput>("TextInput", rect)->setName("T");
    auto* header = rig.make<AM_View_Header>("Header", rect);
    header->setName("H");
    rig.make<AM_View_Label>("Label", rect, header)->setName("C");
    rig.make<AM_StateButton::Control>("StateButton", rect)->setName("S");
}

void drawAll(AM_ControlRig& rig)
{
    for (float scale : {1.0f, 2.0f}) {
        rig.fixed.setScale(scale);
        for (AM_Tree* node = rig.top->getFirstChild(); node; node = node->getNextSibling()) {
            auto* control = static_cast<AM_ViewControl*>(node);
            control->draw(rig.fixed);
            control->onTimer();
            if (auto* label = dynamic_cast<AM_View_Label*>(control)) {
                check(std::strlen(label->getText()) <= static_cast<size_t>(AM_View_Label::SET_TEXT_LIMIT));
                if (label->getLongText()) {
                    check(strnlen(label->getLongText(), static_cast<size_t>(label->getEditLength())) <
                          static_cast<size_t>(label->getEditLength()));
                }
            }
        }
        rig.fixed.texts.clear();
        rig.fixed.fills.clear();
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
        drawAll(rig);
        written = rig.script();
    }
    AM_ControlRig again;
    buildTree(again);
    AM_applyControlScript(again.viewMan, written, "written.txt");
    drawAll(again);
    return 0;
}
