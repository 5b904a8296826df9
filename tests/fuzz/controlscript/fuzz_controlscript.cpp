// Arbitrary bytes as the control lines of a GUI script over a small tree:
// a pane with two knobs, a control with a property row of every kind (a
// text row of 12 bytes on the heap, so a write past it is a report) and an
// edit-menus control, in an editor with two modules, a colour and a
// graphic. The lines (any key, id and value, slot ids far outside the
// slots, prototypes, ports and listeners by any name, new controls) are
// applied, then the tree is written, the pane cloned in every clone mode,
// and the tree written again. Nothing may crash or pass a buffer, and the
// written CONTROL and PARAMETER lines never carry a quote inside a name.

#include "AM_View/Controls/Editors/AM_EditMenus.h"
#include "AM_View/support/AM_ControlScript.h"
#include "AM_View/support/AM_EditorRig.h"
#include "AM_View/support/AM_FakeGraphics.h"
#include "AM_View/support/AM_TestControls.h"
#include "graphics/AM_Colour.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

const char kChoices[][32] = {"left", "center", "right", ""};

class Rows : public AM_TestKnob {
public:
    Rows(AM_ViewManBase* viewMan, const float rect[4])
        : AM_TestKnob(viewMan, rect)
    {
        setCreator(&create);
    }
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]) { return new Rows(viewMan, rect); }
    const char* getTypeName() const override { return "Rows"; }
    int32_t getPropertyNames(PropertyEntry* out) override
    {
        out[0] = makePropertyRow("f", PropertyEntry::FLOAT, &number, 0, 1, 0, 0.001f);
        out[1] = makePropertyRow("c", PropertyEntry::INTEGER, &choice, 0, 2, 1, 1, kChoices);
        out[2] = makePropertyRow("i", PropertyEntry::INTEGER, &whole, 0, 9, 0, 1);
        out[3] = makePropertyRow("t", PropertyEntry::TEXT, text.get(), 0, 500, 0, 0);
        out[3].capacity = kTextBytes;
        out[4] = makePropertyRow("b", PropertyEntry::BOOLEAN, &flag, 0, 1, 1, 1);
        return 5;
    }
    static constexpr int32_t kTextBytes = 12;
    float number = 0;
    int32_t choice = 1;
    int32_t whole = 0;
    std::unique_ptr<char[]> text{new char[kTextBytes]()};
    bool flag = true;
};

template <typename Write>
std::string captured(Write write)
{
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* file = open_memstream(&buffer, &size);
    write(file);
    std::fclose(file);
    std::string out(buffer ? buffer : "", size);
    std::free(buffer);
    return out;
}

// Between the quotes of name='...', parent='...', module='...' and the like.
void checkNamesQuoteFree(const std::string& script)
{
    size_t line = 0;
    while (line < script.size()) {
        size_t end = script.find('\n', line);
        if (end == std::string::npos) {
            end = script.size();
        }
        const std::string text = script.substr(line, end - line);
        if (text.rfind("CONTROL ", 0) == 0 || text.rfind("PARAMETER ", 0) == 0 || text.rfind("LISTENER ", 0) == 0) {
            size_t quotes = 0;
            for (char c : text) {
                quotes += c == '\'' ? 1 : 0;
            }
            check(quotes % 2 == 0);
        }
        line = end + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string body(reinterpret_cast<const char*>(data), size);
    AM_EditorRig rig;
    rig.engine.addParameter("Osc", "Pitch", "Osc Pitch", 1, -24, 24);
    rig.engine.addParameter("Osc", "Name", "Osc Name", 1540, 0, 16);
    rig.engine.addParameter("Env", "Pitch", "Env Pitch", 1, 0, 1);
    rig.connect();
    rig.viewMan.addColour(new AM_Colour(&rig.viewMan, "red", 0xFF0000FF));
    rig.viewMan.addGraphic(new AM_TestShape(&rig.viewMan, 0, "G"));
    rig.viewMan.registerControlType("TestKnob", &AM_TestKnob::create, 40, 40);
    rig.viewMan.registerControlType("TestPane", &AM_TestPane::create, 200, 200);
    rig.viewMan.registerControlType("Rows", &Rows::create, 40, 40);
    rig.viewMan.registerControlType("EditMenus", &AM_View_EditMenus::create, 60, 16);

    const float whole[4] = {0, 0, 400, 300};
    AM_ViewControl* top = AM_TestPane::create(&rig.viewMan, whole);
    top->setName("Top");
    rig.viewMan.addTopControl(top, nullptr);
    const char* start = "CONTROL type='TestPane' name='Pane' bounds='10 10 300 200' parent='Top'\n"
                        "CONTROL type='TestKnob' name='K1' bounds='5 5 40 40' parent='Pane'\n"
                        "CONTROL type='TestKnob' name='K2' bounds='50 5 40 40' parent='Pane'\n"
                        "CONTROL type='Rows' name='R' bounds='95 5 40 40' parent='Pane'\n"
                        "CONTROL type='EditMenus' name='E' bounds='5 60 60 16' parent='Pane'\n";
    AM_applyControlScript(rig.viewMan, start, "tree");
    AM_applyControlScript(rig.viewMan, body, "fuzz");

    auto* pane = dynamic_cast<AM_ViewControl*>(top->getFirstChild());
    check(pane != nullptr);
    auto write = [&] {
        return captured([&](std::FILE* f) {
            pane->writeControlsTree(f);
            pane->writePropertiesTree(f);
        });
    };
    checkNamesQuoteFree(write());
    for (const int32_t mode : {0, 1, 17}) {
        rig.viewMan.cloneMode = mode;
        pane->clone(3, 3, false, nullptr);
    }
    checkNamesQuoteFree(write());
    rig.viewMan.deleteControls();
    return 0;
}
