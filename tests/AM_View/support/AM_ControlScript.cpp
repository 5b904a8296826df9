/*
 * Builds and wires a control tree in a fake view manager from GUI-script text. Each record is
 * tokenised into one reused AttributeLine, and its first word picks the branch: CONTROL creates a
 * control under a named parent, while PROPERTY, PARAMETER and LISTENER act on controls looked up
 * by name. Records take effect at once and in order, so a top control must exist beforehand and a
 * control's line must come before the lines that name it. A refused CONTROL line is logged; the
 * other kinds are skipped silently when a control they need is not found.
 */
#include "AM_View/support/AM_ControlScript.h"

#include "AM_View/support/AM_FakeViewMan.h"
#include "ObjectLibrary/AM_Logger.h"
#include "ObjectLibrary/AM_TaggedRecord.h"

#include <cstring>
#include <string>

namespace {

// Entries of the attribute table (ObjectLibrary/AM_TaggedRecord.cpp).
enum : uint32_t {
    // The numbers go straight to getAttribute as table indices, so they must follow the table's
    // order; the gaps, such as 3 and 6 to 10, are entries not read here.
    CONTROL_TYPE = 0,
    CONTROL_NAME = 1,
    CONTROL_BOUNDS = 2,
    CONTROL_PARENT = 4,
    CONTROL_LAYER_MASK = 5,
    PROPERTY_CONTROL = 11,
    PROPERTY_NAME = 12,
    PROPERTY_ID = 13,
    PROPERTY_VALUE = 14,
    LISTENER_CONTROL = 29,
    LISTENER_PORT = 30,
    LISTENER_LISTENTO = 31,
    LISTENER_EXTPORT = 32,
    PARAMETER_CONTROL = 33,
    PARAMETER_PORT = 34,
    PARAMETER_MODULE = 35,
    PARAMETER_PARAMETER = 36,
    PARAMETER_VALUESTRING = 37,
};

// Gives null for a null name, an empty view manager or a match that is not an AM_ViewControl, so
// callers need only one test.
AM_ViewControl* findControl(AM_FakeViewMan& viewMan, const char* name)
{
    AM_ViewControl* top = viewMan.getFirstTopControl();
    return top && name ? dynamic_cast<AM_ViewControl*>(AM_GuiObject::findChildByName(top, name)) : nullptr;
}

bool safeName(const char* name)
{
    // Null and empty are ruled out first because strnlen needs a real string. At most 64
    // characters are compared: a 70-character name passes if scriptName returns exactly its first
    // 64.
    return name && *name && AM_ViewControl::scriptName(name) == std::string(name, strnlen(name, 64));
}

void applyControl(AM_FakeViewMan& viewMan, AttributeLine& line, const std::string& where)
{
    int32_t found = 0;
    const char* type = line.getAttribute(CONTROL_TYPE, found);
    const char* name = line.getAttribute(CONTROL_NAME, found);
    if (!type || !safeName(name)) {
        logMessage("%sCONTROL line refused: no type or a name with quotes or control characters", where);
        return;
    }
    std::string wantedName(name);
    float rect[4] = {0, 0, 0, 0};
    line.getAttribute(CONTROL_BOUNDS, found);
    // Bounds that are not given stay 0: with found at 3, rect[3] keeps its initial value.
    for (int32_t i = 0; i < 4 && i < found; ++i) {
        rect[i] = line.floatValues[i];
    }
    // Without a layer attribute the control goes on all 32 mask bits.
    line.hexValues[0] = 0xFFFFFFFF;
    line.getAttribute(CONTROL_LAYER_MASK, found);
    const uint32_t mask = found > 0 ? line.hexValues[0] : 0xFFFFFFFF;
    const char* parentName = line.getAttribute(CONTROL_PARENT, found);
    AM_ViewControl* parent = findControl(viewMan, parentName);
    if (!parent) {
        logMessage("%sCONTROL line refused: no parent '%s'", where, parentName ? parentName : "");
        return;
    }
    // The parent is resolved before this call, so a line refused for its parent leaves no
    // unattached control behind.
    AM_ViewControl* control = viewMan.createControl(type, rect);
    if (!control) {
        logMessage("%sCONTROL line refused: no type '%s'", where, type);
        return;
    }
    control->setName(wantedName.c_str());
    parent->addChildControl(control, mask, true);
}

} // namespace

void AM_applyControlScript(AM_FakeViewMan& viewMan, std::string_view text, const char* file)
{
    AttributeLine line;
    int32_t position = 0;
    const int32_t end = static_cast<int32_t>(text.size());
    for (int32_t record = 1; position < end; ++record) {
        line.clear();
        line.tokenize(position, text.data(), end);
        const char* keyword = line.item(0);
        if (!keyword) {
            // The loop still increments record here, so records without a keyword count towards
            // the position given in messages.
            continue;
        }
        const AM_ScriptPosition here{file, record};
        const std::string where = AM_PropertyLines::positionPrefix(here);
        int32_t found = 0;
        if (std::strcmp(keyword, "CONTROL") == 0) {
            applyControl(viewMan, line, where);
        } else if (std::strcmp(keyword, "PROPERTY") == 0) {
            AM_ViewControl* control = findControl(viewMan, line.getAttribute(PROPERTY_CONTROL, found));
            const char* name = line.getAttribute(PROPERTY_NAME, found);
            line.intValues[0] = 0;
            line.getAttribute(PROPERTY_ID, found);
            const int32_t id = found > 0 ? line.intValues[0] : 0;
            const char* value = line.getAttribute(PROPERTY_VALUE, found);
            if (control && name) {
                // The position is shared static state, set only around this read; leaving it set
                // would tie later messages to the wrong record.
                AM_ViewControl::setScriptPosition(here);
                control->readLayoutProperty(name, id, value ? value : "");
                AM_ViewControl::setScriptPosition({});
            }
        } else if (std::strcmp(keyword, "PARAMETER") == 0) {
            AM_ViewControl* control = findControl(viewMan, line.getAttribute(PARAMETER_CONTROL, found));
            const std::string port = line.getAttribute(PARAMETER_PORT, found) ? line.getAttribute(PARAMETER_PORT, found) : "";
            const char* module = line.getAttribute(PARAMETER_MODULE, found);
            const std::string moduleName = module ? module : "";
            const char* parameter = line.getAttribute(PARAMETER_PARAMETER, found);
            const std::string parameterName = parameter ? parameter : "";
            const char* valueString = line.getAttribute(PARAMETER_VALUESTRING, found);
            const std::string formatter = valueString ? valueString : "";
            if (control) {
                // A missing value string is passed as null, an empty one as "", which keeps the
                // two cases distinct.
                control->connectPortByName(port.c_str(), moduleName.c_str(), parameterName.c_str(),
                                           valueString ? formatter.c_str() : nullptr);
            }
        } else if (std::strcmp(keyword, "LISTENER") == 0) {
            AM_ViewControl* control = findControl(viewMan, line.getAttribute(LISTENER_CONTROL, found));
            const char* port = line.getAttribute(LISTENER_PORT, found);
            const std::string portName = port ? port : "";
            AM_ViewControl* other = findControl(viewMan, line.getAttribute(LISTENER_LISTENTO, found));
            const char* extport = line.getAttribute(LISTENER_EXTPORT, found);
            // Both ends must already exist: a LISTENER record placed before the CONTROL record of
            // either one connects nothing.
            if (control && other) {
                control->setListener(control->findListenerByName(portName.c_str()), other->findPortByName(extport));
            }
        }
    }
}
