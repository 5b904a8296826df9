/*
 * Implements minimal controls that plug into AM_ViewControl and leave a trace for tests to read.
 * Each constructor names the control, sets its own create() as the creator and then hands static
 * slot tables to the base. The overrides append what arrives to public vectors; the knob also
 * passes messages and parameter changes on to the base, while listened values and preference
 * changes end here.
 */
#include "AM_View/support/AM_TestControls.h"

#include "AudioModulesFrame/AM_ParamDef.h"

#include <cstring>

namespace {

const int32_t kKnobTypes[] = {0, 1, 2, 3, 5, 260, 1540};
const int32_t kWatchTypes[] = {0, 1};
// The 7 is the hand-written length of kKnobTypes, so a type added there counts only once this
// number is raised too.
const PortDefinition kKnobPorts[] = {{0, "value", 7, kKnobTypes}};
const PortDefinition kKnobListeners[] = {{0, "watch", 2, kWatchTypes}};
const char kKnobColours[][32] = {"Background", "Frame", "Text", "Focus"};
const char kKnobGraphics[][32] = {"Knob", "Frame"};

// Both ports share kWatchTypes with the knob's listener slot; an edit to that array changes all
// three.
const PortDefinition kRangePorts[] = {{0, "low", 2, kWatchTypes}, {1, "high", 2, kWatchTypes}};
const char kPaneGraphics[][32] = {"Knob"};

const AM_ControlPreferenceKey kSpeed = {"All", "Speed", "3", 0, AM_ControlPreferenceKey::GLOBAL};
const AM_ControlPreferenceKey kLook = {"", "Look", "plain", 1, AM_ControlPreferenceKey::PER_TYPE};
const AM_ControlPreferenceKey kSpot = {"", "Spot", "left", 2, AM_ControlPreferenceKey::PER_NAME};

} // namespace

AM_TestKnob::AM_TestKnob(AM_ViewManBase* owner, const float rect[4])
    : AM_ViewControl(owner, rect)
{
    nameAfterType();
    setCreator(&create);
    // Each count must match the table after it: 1 port, 1 listener, 4 colours, 2 graphics.
    registerColourGraphicSlots(0, 1, kKnobPorts, 1, kKnobListeners, 4, kKnobColours, 2, kKnobGraphics, false);
}

AM_ViewControl* AM_TestKnob::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_TestKnob(owner, rect);
}

void AM_TestKnob::handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data)
{
    // Logged before the base runs, so messages set off by its handling land after this one.
    messages.push_back(type);
    AM_ViewControl::handleMessage(sender, type, value, data);
}

void AM_TestKnob::parameterValueChanged(int32_t port, const void* value)
{
    // Counts calls with a null value too, so changes can exceed received.size(): three calls, one
    // of them null, give 3 and at most 2.
    ++changes;
    const ParamDef* p = getPortParameter(port);
    if (value && p && p->kind() != 4 && p->kind() != 3) {
        float number = 0.0f;
        std::memcpy(&number, value, sizeof number);
        received.push_back(number);
    }
    AM_ViewControl::parameterValueChanged(port, value);
}

void AM_TestKnob::listenedValueChanged(int32_t, const void* value)
{
    // value must point to at least a float's bytes; the slot number is not recorded.
    float number = 0.0f;
    std::memcpy(&number, value, sizeof number);
    listened.push_back(number);
}

std::span<const AM_OptionItem> AM_TestKnob::getValueNames(int32_t)
{
    // The span views the vector itself, so growing valueNames can leave an earlier span dangling.
    return valueNames;
}

AM_TestRange::AM_TestRange(AM_ViewManBase* owner, const float rect[4])
    : AM_ViewControl(owner, rect)
{
    nameAfterType();
    setCreator(&create);
    registerColourGraphicSlots(0, 2, kRangePorts, 0, nullptr, 0, nullptr, 0, nullptr, false);
}

AM_ViewControl* AM_TestRange::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_TestRange(owner, rect);
}

AM_TestLabel::AM_TestLabel(AM_ViewManBase* owner, const float rect[4])
    : AM_ViewControl(owner, rect)
{
    nameAfterType();
    setCreator(&create);
    registerColourGraphicSlots(0, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, false);
}

AM_ViewControl* AM_TestLabel::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_TestLabel(owner, rect);
}

AM_TestPane::AM_TestPane(AM_ViewManBase* owner, const float rect[4])
    : AM_ViewControl(owner, rect)
{
    isContainer = true;
    nameAfterType();
    setCreator(&create);
    registerColourGraphicSlots(0, 0, nullptr, 0, nullptr, 0, nullptr, 1, kPaneGraphics, false);
}

AM_ViewControl* AM_TestPane::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_TestPane(owner, rect);
}

AM_TestTimer::AM_TestTimer(AM_ViewManBase* owner, const float rect[4])
    : AM_ViewControl(owner, rect)
{
    nameAfterType();
    setCreator(&create);
    registerColourGraphicSlots(FLAG_DISPLAY_CHAIN, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, true);
}

AM_ViewControl* AM_TestTimer::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_TestTimer(owner, rect);
}

void AM_TestTimer::getPreferenceKeys(std::vector<const AM_ControlPreferenceKey*>& keys)
{
    // The keys are namespace constants, so these pointers outlive the control.
    keys.push_back(&kSpeed);
    keys.push_back(&kLook);
    keys.push_back(&kSpot);
}

void AM_TestTimer::preferenceChanged(const char* name, const char* value)
{
    changes.push_back(std::string(name) + "=" + value);
}

bool AM_TestTimer::wantsPreference(const char* name)
{
    // Exact, case-sensitive match: "Look" and "Spot" are declared above yet give false here.
    return std::strcmp(name, "Speed") == 0;
}
