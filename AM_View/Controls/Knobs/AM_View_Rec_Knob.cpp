/*
 * Turns a pointer gesture into either a plain edit of the knob's value or a recording written step
 * by step. mouseDown picks the mode: Control arms a recording, a plain press starts an edit of
 * port 0. The first timer tick of a shown knob moves ARMED to RECORDING; until then a drag only
 * stores recordedValue. From there both onTimer and mouseDrag end in sendRecordedValue, which
 * skips a repeated pair of step and value, and mouseUp returns to IDLE. Beside this, port 1
 * supplies a list of value names, which a child control shows as its caption.
 */
#include "AM_View/Controls/Knobs/AM_View_Rec_Knob.h"
#include "AM_View/GuiObject/AM_MenuTag.h"

#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/Text/AM_TextControlSupport.h"
#include "AM_View/Controls/Text/AM_View_Label.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "ObjectLibrary/AM_Logger.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

const int32_t kValueTypes[] = {AM_ParamTypeReal, AM_ParamTypeRealFixed};
const int32_t kMenuTypes[] = {AM_ParamTypeInteger};
const int32_t kStepTypes[] = {AM_ParamTypeMeter};
const PortDefinition kPorts[] = {{0, "Value", 2, kValueTypes},
                                 {1, "Menu", 1, kMenuTypes},
                                 {2, "RecParam", 2, kValueTypes},
                                 {3, "RecStep", 1, kStepTypes}};
const char kGraphicSlots[][32] = {"Rec_KnobBackground", "Rec_KnobForeGround"};

constexpr int32_t kOwnCode = 5;
constexpr int32_t kOffsetTag = 65541; // high word 1, low word 5

} // namespace

AM_View_Rec_Knob::AM_View_Rec_Knob(AM_ViewManBase* owner, const float rect[4])
    : AM_ViewControl(owner, rect)
{
    nameAfterType();
    setCreator(&create);
    registerColourGraphicSlots(0, 4, kPorts, 0, nullptr, 0, nullptr, 2, kGraphicSlots, true);
}

AM_ViewControl* AM_View_Rec_Knob::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_View_Rec_Knob(owner, rect);
}

void AM_View_Rec_Knob::connectParameter(int32_t port, const ParamDef* p)
{
    if (p && port == PORT_MENU && getPortDefinition(port)->accepts(p->type)) {
        // The names are formatted once here and later looked up by their distance from
        // menuMinimum, not by the value itself.
        valueNames.clear();
        menuMinimum = p->minimum;
        menuMaximum = p->maximum;
        menuDefault = p->defaultValue;
        const float span = menuMaximum - menuMinimum;
        // Both ends count, so a range of 0 to 16 gives 17 names. The span is capped at 4095 before
        // the cast, which keeps the cast in range and the list at 4096 entries; a negative or
        // non-finite span gives no names.
        const int32_t count = std::isfinite(span) && span >= 0.0f
                                  ? static_cast<int32_t>(std::min(span, static_cast<float>(MAX_VALUE_NAMES - 1))) + 1
                                  : 0;
        valueNames.resize(static_cast<size_t>(count));
        AM_View_Interface* bridge = getBridge();
        for (int32_t i = 0; i < count; ++i) {
            const float v = menuMinimum + static_cast<float>(i);
            // Zeroed first, so that without a bridge the name is an empty string.
            valueNames[static_cast<size_t>(i)].fill(0);
            if (bridge) {
                bridge->formatParameterValue(p->index, &v, valueNames[static_cast<size_t>(i)].data(), 32);
            }
        }
    } else if (p && port == PORT_VALUE && getPortDefinition(port)->accepts(p->type)) {
        minimum = p->minimum;
        maximum = p->maximum;
        defaultValue = p->defaultValue;
        const float r = maximum - minimum;
        // The wide ranges are tested before the flag. Below them a parameter without
        // AM_ParamFlagEditorOnly gets 1, and only one with the flag gets the finer steps: a range
        // of 10 gives 0.2 with it and 1 without it.
        dragSensitivity = r > 190                        ? 4.0f
                          : r > 130                      ? 2.0f
                          : !(p->flags & AM_ParamFlagEditorOnly) ? 1.0f
                          : r < 8                        ? 0.04f
                          : r < 16                       ? 0.2f
                          : r < 75                       ? 0.4f
                                                         : 1.0f;
    }
    AM_ViewControl::connectParameter(port, p);
}

std::string AM_View_Rec_Knob::valueName(int32_t i) const
{
    if (i >= 0 && i < static_cast<int32_t>(valueNames.size())) {
        return valueNames[static_cast<size_t>(i)].data();
    }
    return std::to_string(i);
}

void AM_View_Rec_Knob::parameterValueChanged(int32_t port, const void* arriving)
{
    // Only the value and menu ports are read as a float; for the two recording ports the data is
    // left to the base.
    const float v = arriving && port <= PORT_MENU ? *static_cast<const float*>(arriving) : 0.0f;
    // A non-finite value is not stored, so the drag start and the frame position keep working from
    // the last finite one.
    if (port == PORT_VALUE && arriving && std::isfinite(v)) {
        value = v;
    }
    AM_ViewControl::parameterValueChanged(port, arriving);
    if (port != PORT_MENU || !arriving) {
        return;
    }
    menuValue = v;
    if (valueNames.empty() || !std::isfinite(menuValue - menuMinimum)) {
        return;
    }
    // The clamp keeps the cast to an integer defined. Both limits lie outside the names, as the
    // list ends at 4096 entries, so a value far out of range shows as a number.
    const std::string entry = valueName(static_cast<int32_t>(std::clamp(menuValue - menuMinimum, -1.0f, 1.0e6f)));
    // The entry named "none" marks the knob inactive, and its caption becomes three dots.
    active = entry != "none";
    if (auto* caption = dynamic_cast<AM_ViewControl*>(getFirstChild())) {
        caption->setCaption(active ? entry.c_str() : "...");
        caption->invalidate();
    }
}

// The drag, the double-click, the reset press and the menu choice write through this check.
// sendRecordedValue writes to the bridge directly, so mouseDrag tests the recorded value for
// itself.
void AM_View_Rec_Knob::setPortValue(int32_t port, const void* v)
{
    if (!v || !std::isfinite(*static_cast<const float*>(v))) {
        logMessage("recording knob '%s': a value that is no finite number is not written", name);
        return;
    }
    AM_ViewControl::setPortValue(port, v);
}

void AM_View_Rec_Knob::doubleClick(const float*, int32_t)
{
    setPortValue(PORT_VALUE, &defaultValue);
}

bool AM_View_Rec_Knob::mouseDown(const float point[2], int32_t modifiers)
{
    // Stays false on the paths that return false, so their release does not run a last drag.
    pressTaken = false;
    pressPosition[0] = point[0];
    pressPosition[1] = point[1];
    if ((modifiers & AM_InputModifier::CONTEXT) && !getPortParameter(PORT_MENU)) {
        return false;
    }
    if (modifiers & AM_InputModifier::CONTROL) {
        recordingState = ARMED;
        // Together with step -1 this is a start mark that should match no real pair, so the first
        // tick is not taken for a repeat.
        lastSentValue = 1000.0f;
        // A recording starts from 0 and not from the knob's value. A tick that comes before the
        // first movement therefore records 0.
        dragStartValue = 0.0f;
        recordedValue = 0.0f;
        lastSentStep = -1;
        // Shift has no effect on a recording; its drag uses the normal sensitivity.
        fineDrag = 0;
        targetRefusalLogged = false;
        invalidate();
        pressTaken = true;
        return true;
    }
    if (modifiers & AM_InputModifier::SUPER) {
        setPortValue(PORT_VALUE, &defaultValue);
        return false;
    }
    fineDrag = modifiers & AM_InputModifier::SHIFT;
    dragStartValue = value;
    if (getPortParameter(PORT_VALUE)) {
        sendPortValue(PORT_VALUE, &value);
    }
    pressTaken = true;
    return true;
}

void AM_View_Rec_Knob::mouseDrag(const float point[2])
{
    // Measured from the press, so upward movement is positive and rounding does not add up over
    // many steps. With sensitivity 1, 40 pixels up add 20; a fine drag adds 0.4 and leaves the
    // sensitivity out.
    const float d = pressPosition[1] - point[1];
    const float delta = fineDrag ? d * 0.01f : d * 0.5f * dragSensitivity;
    if (recordingState != IDLE) {
        if (const ParamDef* target = getPortParameter(PORT_REC_PARAM)) {
            // The limits are those of the RecParam parameter, while the sensitivity still comes
            // from the range of port 0.
            const float v = std::clamp(dragStartValue + delta, target->minimum, target->maximum);
            if (std::isfinite(v)) {
                recordedValue = v;
                sendRecordedValue();
            }
        }
        // Returns even without a target, so a recording gesture leaves the knob's own value alone.
        return;
    }
    const float v = std::clamp(dragStartValue + delta, minimum, maximum);
    if (v != value) {
        setPortValue(PORT_VALUE, &v);
    }
}

void AM_View_Rec_Knob::mouseUp(const float point[2])
{
    // Only the release of a press this knob took is a last drag.
    if (pressTaken) {
        mouseDrag(point);
    }
    pressTaken = false;
    // Reset only after the last drag. If it came first, the release of a recording would be taken
    // as a plain edit and write port 0.
    recordingState = IDLE;
}

void AM_View_Rec_Knob::onTimer()
{
    if (!isShown(true) || recordingState == IDLE) {
        return;
    }
    // Set before the step is read, because sendRecordedValue writes in this state only.
    recordingState = RECORDING;
    if (const ParamDef* stepParameter = getPortParameter(PORT_REC_STEP)) {
        AM_View_Interface* bridge = getBridge();
        const void* now = bridge ? bridge->getParameterValuePointer(stepParameter->index) : nullptr;
        if (now) {
            // One step ahead of the engine, wrapped to the minimum: in a range of 0 to 15, a
            // current step of 15 gives 0. Without a step parameter or a value pointer, step keeps
            // its former number.
            float x = *static_cast<const float*>(now) + 1.0f;
            if (x > stepParameter->maximum) {
                x = stepParameter->minimum;
            }
            if (std::isfinite(x)) {
                step = static_cast<int32_t>(std::clamp(x, -1.0e6f, 1.0e6f));
            }
        }
    }
    sendRecordedValue();
}

void AM_View_Rec_Knob::sendRecordedValue()
{
    const ParamDef* first = getPortParameter(PORT_REC_PARAM);
    AM_View_Interface* bridge = getBridge();
    if (!first || !bridge || recordingState != RECORDING) {
        return;
    }
    if (step == lastSentStep && recordedValue == lastSentValue) {
        return;
    }
    // Noted before the target is checked, so a refused target is not tried again until the step or
    // the value changes.
    lastSentStep = step;
    lastSentValue = recordedValue;
    // The sum is made in 64 bits, so a large step cannot overflow before the range test. RecParam
    // index 40, step 3 and offset 2 give 46; with offset 0 every step lands on the RecParam
    // parameter itself.
    const int64_t target = int64_t{first->index} + int64_t{step} * recParamOffset;
    const ParamDef* record =
        target >= 0 && target <= INT32_MAX ? bridge->getParameterRecord(static_cast<int32_t>(target), false) : nullptr;
    // Enough steps can lead past the end of the module's parameters into those of another module,
    // and this test keeps such a write out.
    if (!record || record->moduleId != first->moduleId) {
        if (!targetRefusalLogged) {
            logMessage("recording knob '%s': step %d would write parameter %d, which is not of the module of '%s'; "
                       "nothing is recorded there",
                       name, step, static_cast<int32_t>(std::clamp<int64_t>(target, INT32_MIN, INT32_MAX)),
                       first->shortName);
            targetRefusalLogged = true;
        }
        return;
    }
    bridge->updateParameter(record->index, &recordedValue);
    invalidate();
}

// During a recording the foreground follows the recorded value within the target's range,
// otherwise the knob's value within its own. A value of 25 in 0 to 100 gives 0.25, and a result
// that is not finite gives 0.
float AM_View_Rec_Knob::framePosition() const
{
    float f = 0.0f;
    const ParamDef* target = ports.size() > PORT_REC_PARAM ? ports[PORT_REC_PARAM].parameter : nullptr;
    if (recordingState != IDLE && target) {
        const float r = target->maximum - target->minimum;
        f = (recordedValue - target->minimum) / (r != 0.0f ? r : 1.0f);
    } else {
        const float r = maximum - minimum;
        f = (value - minimum) / (r != 0.0f ? r : 1.0f);
    }
    return std::isfinite(f) ? f : 0.0f;
}

void AM_View_Rec_Knob::draw(AM_Context& context)
{
    const Rect area{bounds[0], bounds[1], bounds[2], bounds[3]};
    if (AM_Graphic* background = getGraphic(GRAPHIC_BACKGROUND)) {
        background->draw(context, area, 1.0f);
    }
    if (AM_Graphic* foreground = getGraphic(GRAPHIC_FOREGROUND)) {
        foreground->draw(context, area, framePosition());
    }
}

// Gives a label added after the names were built its present text at once, without waiting for the
// next change of port 1. With no names yet the label is left as it is.
void AM_View_Rec_Knob::addChildControl(AM_ViewControl* child, uint32_t mask, bool placeRelative)
{
    AM_ViewControl::addChildControl(child, mask, placeRelative);
    auto* label = dynamic_cast<AM_View_Label*>(child);
    if (!label || valueNames.empty()) {
        return;
    }
    label->setTextFixed(true);
    const std::string entry = std::isfinite(menuValue - menuMinimum)
                                  ? valueName(static_cast<int32_t>(std::clamp(menuValue - menuMinimum, -1.0f, 1.0e6f)))
                                  : std::string("...");
    label->setText(active ? entry.c_str() : "...");
}

bool AM_View_Rec_Knob::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index,
                                         const AM_MenuEntry& entry)
{
    // Entry 0 counts as handled but changes nothing.
    if (index == 0) {
        return true;
    }
    if (menuTag == 0) {
        const int32_t high = AM_MenuTag(entry.tag).highBits();
        if (AM_MenuTag(entry.tag).code() == kOwnCode && high != 200) {
            // The upper part of the tag is the distance from the minimum: with a minimum of 1, an
            // entry carrying 3 writes 4.
            const float v = menuMinimum + static_cast<float>(high);
            setPortValue(PORT_MENU, &v);
        }
        return true;
    }
    if (menuTag == AM_MenuTable::EDITOR_MENU_TAG && entry.tag == kOffsetTag) {
        // Limited while still 64 bits wide, so a large number cannot be cut to a wrong small one
        // by the cast.
        recParamOffset = static_cast<int32_t>(std::min<uint64_t>(entry.extra, MAX_REC_PARAM_OFFSET));
        return true;
    }
    return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
}

int32_t AM_View_Rec_Knob::buildEditMenu(const float point[2], bool show)
{
    return AM_TextControlSupport::buildEditMenu(viewMan, this, name, point, show, [&](AM_ViewManBase& menu) {
        // The base adds its entries with show off, so the menu is not shown before the offset
        // entries are in it.
        AM_ViewControl::buildEditMenu(point, false);
        menu.addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
        const int32_t sub = menu.addSubMenu(0, "Rec Param Offset", 0, false);
        if (sub > 0) {
            // The table's length is tied to MAX_REC_PARAM_OFFSET. Raising the limit without adding
            // titles would leave null pointers at its end.
            static const char* const kTitles[MAX_REC_PARAM_OFFSET] = {
                "Param +1", "Param +2",  "Param +3",  "Param +4",  "Param +5",  "Param +6",  "Param +7",  "Param +8",
                "Param +9", "Param +10", "Param +11", "Param +12", "Param +13", "Param +14", "Param +15", "Param +16"};
            // Starts at 1, so offset 0 has no entry and no item is ticked while it is in use.
            for (int32_t v = 1; v <= MAX_REC_PARAM_OFFSET; ++v) {
                menu.addMenuItem(sub, kOffsetTag, kTitles[v - 1], static_cast<uint64_t>(v),
                                 v == recParamOffset ? AM_MenuTable::checkable(true) : 0, nullptr);
            }
        }
    });
}

void AM_View_Rec_Knob::writeLayoutControl(std::FILE* file)
{
    AM_ViewControl::writeLayoutControl(file);
    if (file) {
        // The property name must stay the same as the key that readLayoutProperty compares, or a
        // saved offset is not read back.
        std::fprintf(file, "\nPROPERTY control='%s' name='recParamOffset' id='0' value='%d'", name, recParamOffset);
    }
}

void AM_View_Rec_Knob::readLayoutProperty(const char* key, int32_t id, const char* text)
{
    if (key && text && std::strcmp(key, "recParamOffset") == 0) {
        int32_t w = 0;
        // Text that does not parse counts as 0, which is in range and so gives no log line. A
        // parsed 20 is logged and becomes 16.
        w = AM_PropertyLines::readWholeNumber(text, w) ? w : 0;
        const int32_t held = std::clamp(w, 0, MAX_REC_PARAM_OFFSET);
        if (held != w) {
            logMessage("recording knob '%s': recParamOffset %d is outside 0..16; %d is used", name, w, held);
        }
        recParamOffset = held;
    }
    AM_ViewControl::readLayoutProperty(key, id, text);
}
