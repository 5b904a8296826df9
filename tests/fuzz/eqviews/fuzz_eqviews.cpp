// Arbitrary lines for the four EQ views (control='Gen' generic, 'Four',
// 'Six', 'Spline'): PROPERTY lines with any key, id and value; '@value'
// hands the view an engine value (id the port, value any float text: NaN,
// infinities, huge numbers); '@text' names entry id of the generic view's
// mode parameter (0..11, read at its first draw); '@press', '@drag',
// '@release', '@double' and '@hover' are pointer events at (id % 1000 - 100,
// id / 1000 - 100) with the value as modifiers; '@wheel' a wheel step;
// '@menu' chooses entry id of the open menu; '@tick' polls the meters;
// '@size' resizes a view to (id & 1023) x ((id >> 10) & 1023); '@draw'
// draws them all. Whatever the text: nothing is read or written outside the
// views' buffers (the sanitizers tell), every float cast is defined, and a
// view's lines, read into a fresh view and written again, come out the same.

#include "AM_View/Controls/EQ/AM_GenericEQ_View.h"
#include "AM_View/Controls/EQ/AM_SplineEQ_View.h"

#include "AM_View/support/AM_EditorRig.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "fuzz/AM_FuzzScriptLines.h"
#include "graphics/AM_Colour.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using AM_FuzzScript::check;
using AM_FuzzScript::SoftContext;
using AM_FuzzScript::wholeNumber;

std::string linesOf(AM_ViewControl& control)
{
    char* text = nullptr;
    size_t size = 0;
    std::FILE* file = open_memstream(&text, &size);
    control.writeLayoutProperties(file);
    std::fclose(file);
    std::string out(text, size);
    std::free(text);
    return out;
}

void checkRoundTrip(AM_ViewManBase& viewMan, AM_ViewControl& control)
{
    const float rect[4] = {0, 0, 221, 117};
    AM_ViewControl* fresh = control.getCreator()(&viewMan, rect);
    fresh->setName(control.getName());
    const std::string written = linesOf(control);
    AM_FuzzScript::forEachLine(written, [fresh](std::string_view line) {
        std::string key, id, value;
        if (AM_FuzzScript::attribute(line, "name", key) && AM_FuzzScript::attribute(line, "id", id) &&
            AM_FuzzScript::attribute(line, "value", value)) {
            fresh->readLayoutProperty(key.c_str(), wholeNumber(id), value.c_str());
        }
    });
    check(linesOf(*fresh) == written);
    delete fresh;
}

float floatOf(const std::string& text)
{
    return std::strtof(text.c_str(), nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AM_EditorRig rig;
    std::vector<std::string> texts(12);
    const int32_t modeIndex = rig.engine.addParameter("EQ", "Mode", "Mode", AM_ParamTypeInteger, 0, 11, 2);
    const int32_t gainIndex = rig.engine.addParameter("EQ", "G1", "Gain", AM_ParamTypeReal, -24, 24, 0);
    const int32_t meterIndex = rig.engine.addParameter("EQ", "M1", "Meter", AM_ParamTypeMeter, -100, 100, 0);
    rig.bridge.formatter = [&](int32_t index, const void* value, char* out, size_t capacity) {
        const float v = value ? *static_cast<const float*>(value) : 0.0f;
        const bool inside = index == modeIndex && v >= 0.0f && v < 12.0f;
        std::snprintf(out, capacity, "%s", inside ? texts[static_cast<size_t>(v)].c_str() : "");
    };
    rig.connect();

    const float rect[4] = {0, 0, 221, 117};
    AM_ViewControl* views[4] = {AM_View_GenericEQ_View::create(&rig.viewMan, rect),
                                AM_View_EQView::create(&rig.viewMan, rect),
                                AM_View_EQ6_View::create(&rig.viewMan, rect),
                                AM_View_SplineEQ::create(&rig.viewMan, rect)};
    const char* names[4] = {"Gen", "Four", "Six", "Spline"};
    AM_Colour colour(&rig.viewMan, "tint", 0x80c0ff80);
    for (int32_t i = 0; i < 4; ++i) {
        views[i]->setName(names[i]);
        rig.viewMan.addTopControl(views[i], nullptr);
        views[i]->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
        views[i]->setEditMode(false);
        for (int32_t slot = 0; slot < views[i]->getNumColourSlots(); ++slot) {
            views[i]->setColourSlot(&colour, slot);
        }
    }
    views[0]->connectParameter(AM_View_GenericEQ_View::PORT_MODE, rig.bridge.getParameterRecord(modeIndex, false));
    views[0]->connectParameter(AM_View_GenericEQ_View::PORT_GAIN, rig.bridge.getParameterRecord(gainIndex, false));
    views[1]->connectParameter(13, rig.bridge.getParameterRecord(meterIndex, false));
    views[3]->connectParameter(AM_View_SplineEQ::PORT_GAIN, rig.bridge.getParameterRecord(gainIndex, false));

    SoftContext screen;
    screen.setSize(64, 64);
    auto drawAll = [&] {
        for (AM_ViewControl* view : views) {
            view->draw(screen);
        }
    };

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    AM_FuzzScript::forEachLine(text, [&](std::string_view line) {
        AM_FuzzScript::PropertyLine property;
        if (!AM_FuzzScript::readPropertyLine(line, property)) {
            return;
        }
        const int32_t id = wholeNumber(property.id);
        if (property.name == "@draw") {
            drawAll();
            return;
        }
        if (property.name == "@text") {
            if (id >= 0 && id < 12) {
                texts[static_cast<size_t>(id)] = property.value.substr(0, 40);
            }
            return;
        }
        if (property.name == "@menu") {
            rig.viewMan.chooseMenuEntry(id);
            return;
        }
        AM_ViewControl* view = nullptr;
        for (int32_t i = 0; i < 4; ++i) {
            if (property.control == names[i]) {
                view = views[i];
            }
        }
        if (!view) {
            return;
        }
        const float point[2] = {static_cast<float>(id % 1000 - 100), static_cast<float>(id / 1000 - 100)};
        const int32_t modifiers = wholeNumber(property.value) & 0xF;
        if (property.name == "@value") {
            const float v = floatOf(property.value);
            view->parameterValueChanged(id, &v);
        } else if (property.name == "@press") {
            view->handlePress(point, modifiers);
        } else if (property.name == "@drag") {
            view->handleDrag(point);
        } else if (property.name == "@release") {
            view->handleRelease(point);
        } else if (property.name == "@double") {
            view->handleDoubleClick(point, modifiers);
        } else if (property.name == "@hover") {
            view->mouseMovedInside(point, point);
        } else if (property.name == "@wheel") {
            view->mouseWheel(id < 0 ? -1.0f : 1.0f, 0);
        } else if (property.name == "@tick") {
            rig.engine.values[static_cast<size_t>(meterIndex)] = floatOf(property.value);
            view->onTimer();
        } else if (property.name == "@size") {
            const float* now = view->getBounds();
            const auto width = static_cast<float>(id & 1023);
            const auto height = static_cast<float>((id >> 10) & 1023);
            view->resizeEdges(0, 0, width - now[2], height - now[3], false);
        } else if (property.name != "colours" && property.name != "graphics" && property.name != "prototype") {
            view->readLayoutProperty(property.name.c_str(), id, property.value.c_str());
        }
    });
    drawAll();
    for (AM_ViewControl* view : views) {
        checkRoundTrip(rig.viewMan, *view);
        for (int32_t slot = 0; slot < view->getNumColourSlots(); ++slot) {
            view->setColourSlot(nullptr, slot);
        }
    }
    return 0;
}
