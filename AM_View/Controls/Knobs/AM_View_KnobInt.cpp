/*
 * Turns mouse, wheel, menu and layout input into a whole-number value between minimum and maximum,
 * and shows it as a frame position. Binding an integer parameter to port 0 fills the range, the
 * default and the entry names. The gestures here don't write value themselves: they hand a float
 * to setPortValue, and parameterValueChanged reads the result back, rounds it and stores it.
 * framePosition, the caption label, the value menu and the next drag all start from that stored
 * number.
 */
#include "AM_View/Controls/Knobs/AM_View_KnobInt.h"
#include "AM_View/GuiObject/AM_MenuTag.h"

#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/Knobs/AM_ChoiceMenu.h"
#include "AM_View/Controls/Filters/AM_ImageFilterTarget.h"
#include "AM_View/Controls/Text/AM_TextControlSupport.h"
#include "AM_View/Controls/Text/AM_View_Label.h"
#include "AudioModulesFrame/AM_CustomParams.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "AudioModulesFrame/AM_ValueToString.h"
#include "ObjectLibrary/AM_Logger.h"
#include "ObjectLibrary/AM_PreferencesText.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

const int32_t kValueTypes[] = {AM_ParamTypeInteger, AM_ParamTypeRealFixed};
const int32_t kTargetTypes[] = {AM_ParamTypeReal, AM_ParamTypeInteger};
// Each count of 2 is the length of the type array named beside it, so an added type needs a new
// count as well.
const PortDefinition kPorts[] = {{0, "Knob Value", 2, kValueTypes}, {1, "Mod Target", 2, kTargetTypes}};

// addValueMenuItems puts this code on the value entries and handleMenuCommand recognises them by
// it, so both must use the same constant.
constexpr int32_t kValueEntryCode = 23;
constexpr int32_t kOwnCode = 5;
constexpr int32_t kMidiLearn = 200;
constexpr int32_t kMidiUnlearn = 201;

// A float as a whole number within the 32-bit range (0 for NaN).
int32_t wholeOf(float v)
{
    // The clamp comes before the cast because converting a float beyond int32_t is undefined. The
    // fraction is cut towards zero (2.7 gives 2, -2.7 gives -2), so callers that want rounding do
    // it first. An infinity gives 0 too.
    return std::isfinite(v) ? static_cast<int32_t>(std::clamp(v, -2.0e9f, 2.0e9f)) : 0;
}

} // namespace

AM_View_KnobInt::AM_View_KnobInt(AM_ViewManBase* owner, const float rect[4])
    : AM_DraggedValueControl<AM_ViewControl>(owner, rect, "rotary switch")
{
    nameAfterType();
    setCreator(&create);
    registerColourGraphicSlots(0, 2, kPorts, 0, nullptr, 0, nullptr, GRAPHIC_COUNT, SLOT_NAMES, false);
}

AM_ViewControl* AM_View_KnobInt::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_View_KnobInt(owner, rect);
}

int32_t AM_View_KnobInt::getPropertyNames(PropertyEntry* out)
{
    using E = PropertyEntry;
    // The blend rows come first and n is then the next free place, so out needs room for them and
    // for the four rows below.
    int32_t n = blendPropertyRows(out);
    out[n++] = makePropertyRow("constSteps", E::INTEGER, &constSteps, 0, 1, 1, 1);
    // The row's default (20) is not the start value (40), so the line is written.
    out[n++] = makePropertyRow("stepSize", E::INTEGER, &stepSize, 1, 400, 20, 1);
    out[n++] = makePropertyRow("angleValue1", E::FLOAT, &angleValue1, 0, 100, 0, 0.5f);
    out[n++] = makePropertyRow("angleValueN", E::FLOAT, &angleValueN, 0, 100, 100, 0.5f);
    return n;
}

void AM_View_KnobInt::connectParameter(int32_t port, const ParamDef* p)
{
    // A null parameter, another port or another kind of parameter leaves the last range, default
    // and names in place; the base is called in every case.
    if (p && port == PORT_VALUE && p->kind() == AM_ParamTypeInteger) {
        minimum = wholeOf(p->minimum);
        maximum = wholeOf(p->maximum);
        defaultValue = wholeOf(p->defaultValue);
        // The old names go with the assignment.
        const int64_t count = std::clamp<int64_t>(int64_t{maximum} - minimum + 1, 0, MAX_VALUE_NAMES);
        // The count includes both ends: a range of 0 to 3 gives 4 names. It is worked out in 64
        // bits because the ends may be 4.0e9 apart, and a maximum below the minimum gives none.
        valueNames = formatValueNames(p, static_cast<float>(minimum), static_cast<size_t>(count));
    }
    AM_ViewControl::connectParameter(port, p);
}

std::string AM_View_KnobInt::valueName(int32_t i) const
{
    // The index counts from 0 at minimum, so callers pass value - minimum and not the value
    // itself.
    return nameOrNumber(valueNames, i);
}

void AM_View_KnobInt::parameterValueChanged(int32_t port, const void* arriving)
{
    AM_ViewControl::parameterValueChanged(port, arriving);
    if (port != PORT_VALUE || !getPortParameter(PORT_VALUE)) {
        return;
    }
    // The value is read from the port and not from the arriving pointer. Curve mode 1 leads from
    // the engine's value to the knob's, and adding 0.5 before floor rounds halves upwards: 2.5
    // gives 3, -2.5 gives -2. Without a pointer the old value stays.
    if (const void* engine = getPortValuePointer(PORT_VALUE)) {
        value = wholeOf(std::floor(applyCurve(PORT_VALUE, *static_cast<const float*>(engine), 1) + 0.5f));
    }
    // The caption is rewritten only when the first child is a label.
    if (auto* caption = dynamic_cast<AM_View_Label*>(getFirstChild())) {
        caption->setText(valueNames.empty() ? "..." : valueName(value - minimum).c_str());
    }
}

bool AM_View_KnobInt::mouseDown(const float point[2], int32_t modifiers)
{
    if (modifiers & AM_InputModifier::CONTEXT) {
        if (!viewMan) {
            return false;
        }
        // openMenu comes first and runMenu last; the value entries and the lock entries have to be
        // added between the two.
        viewMan->openMenu(this, point, 0);
        // Every list is offered, a long one in sub-menus (AM_ChoiceMenu).
        if (getPortParameter(PORT_VALUE)) {
            addValueMenuItems();
            viewMan->addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
        }
        const ParamDef* p = getPortParameter(PORT_VALUE);
        // The lock menu takes an array of parameters; here it is the one local pointer, with a
        // count of 0 when nothing is bound.
        buildLockMenu(0, viewMan, &p, p ? 1 : 0);
        // The current entry is shown by its check mark: runMenu's value is a
        // mode word, and an entry index there (4 to 7, 12...) would switch
        // the menu to its alternates.
        return viewMan->runMenu(0, 0) != 0;
    }
    // Stores the point and the value that applyDrag measures from, so it has to run before any
    // drag movement.
    drag.press(point, value);
    if (modifiers & AM_InputModifier::SUPER) {
        // defaultValue is held as the parameter gives it, so it goes through curve mode 1 before
        // setPortValue, which takes the knob's side of the curve.
        const float v = applyCurve(PORT_VALUE, static_cast<float>(defaultValue), 1);
        setPortValue(PORT_VALUE, &v);
        return false;
    }
    // The value is sent once as it stands (the engine side is the base's).
    const float v = static_cast<float>(value);
    setPortValue(PORT_VALUE, &v);
    return true;
}

void AM_View_KnobInt::applyDrag()
{
    // The target is worked out from the press each time, not from the last move, so rounding does
    // not add up. With constSteps 1 and stepSize 40, a rise of 100 pixels from 3 sends 5.5. With
    // constSteps 0, stepSize covers the whole range: over a span of 10, 40 pixels make 4 per step,
    // and a rise of 12 adds 3.
    const int64_t span = int64_t{maximum} - minimum;
    // setStepSize keeps the field at 1 or more, but the property row points straight at the field,
    // so the divisor is held here too.
    const float pixels = static_cast<float>(std::max(stepSize, 1));
    const float perStep = constSteps == 1 ? pixels : pixels / static_cast<float>(span > 0 ? span : 1);
    // Screen y grows downwards, so press minus current is positive when the pointer moves up.
    const float risen = drag.pressPosition[1] - drag.lastPosition[1];
    const float v = std::clamp(static_cast<float>(drag.startValue) + risen / perStep, static_cast<float>(minimum),
                               static_cast<float>(maximum));
    setPortValue(PORT_VALUE, &v);
}

void AM_View_KnobInt::mouseDrag(const float point[2])
{
    // applyDrag reads the last position from drag, so the new point must be stored first.
    drag.follow(point);
    applyDrag();
}

void AM_View_KnobInt::mouseWheel(float steps, int32_t)
{
    recordWheelStep(getPortParameter(PORT_VALUE));
    // Only the direction counts: 3 steps in one event move the value by one, just as 1 does.
    const int32_t step = steps >= 1 ? 1 : -1;
    // While a press is active the step moves the start of the drag. If only the value changed, the
    // next mouseDrag would work from the old start and take the wheel step back.
    if (pressActive) {
        drag.startValue = std::clamp(drag.startValue + step, minimum, maximum);
        applyDrag();
        return;
    }
    const float v = static_cast<float>(std::clamp(value + step, minimum, maximum));
    setPortValue(PORT_VALUE, &v);
}

void AM_View_KnobInt::doubleClick(const float*, int32_t)
{
    inParameterStep("Change Parameter", getPortParameter(PORT_VALUE), [&] {
        const float v = applyCurve(PORT_VALUE, static_cast<float>(defaultValue), 1);
        setPortValue(PORT_VALUE, &v);
    });
}

void AM_View_KnobInt::postValueInfo(int32_t port, const void* engineValue)
{
    const ParamDef* p = getPortParameter(PORT_VALUE);
    if (port != PORT_VALUE || !p) {
        AM_ViewControl::postValueInfo(port, engineValue);
        return;
    }
    if (!engineValue || !viewMan || viewMan->isInterfaceRefreshRequested()) {
        return;
    }
    AM_ViewSlot* info = viewMan->getViewSlot(0);
    if (!info) {
        return;
    }
    // The switch's own text: the entry's name, a parameter index through
    // the shared "generic" formatter, else the whole number.
    const float shown = std::floor(applyCurve(PORT_VALUE, *static_cast<const float*>(engineValue), 1) + 0.5f);
    char text[valueTextCapacity] = {};
    // The entry is the distance from the parameter's minimum: with a minimum of 1, a shown 3 is
    // entry 2, the third name. It stays a double until the range test has passed, so a NaN or a
    // huge value falls through to the other branches instead of being cast.
    const double entry = std::floor(static_cast<double>(shown) - static_cast<double>(p->minimum) + 0.5);
    AM_ValueToStringObject* generic = findFormatter("generic");
    if (!valueNames.empty() && entry >= 0.0 && entry < static_cast<double>(valueNames.size())) {
        std::snprintf(text, sizeof text, "%s", valueNames[static_cast<size_t>(entry)].data());
    } else if (p->kind() == AM_ParamTypeParamIndex && generic) {
        generic->valueToString(viewMan->getFormatterOwner(), p, &shown, text);
    } else {
        std::snprintf(text, sizeof text, "%.0f", static_cast<double>(shown));
    }
    AM_View_Interface* bridge = getBridge();
    info->module = bridge ? bridge->getModuleEntry(p->moduleId) : nullptr;
    copyUtf8Cut(info->name, p->longNameView());
    copyUtf8Cut(info->text, std::string_view(text, strnlen(text, sizeof text)));
    // Comes last, when module, name and text of the record are filled in.
    viewMan->setViewSlotValue(0, 1, nullptr);
}

bool AM_View_KnobInt::mouseEntered(const float*, const float*)
{
    const ParamDef* p = getPortParameter(PORT_VALUE);
    if (!p) {
        return true;
    }
    if (p->flags & AM_ParamFlagNotSaved) {
        return false;
    }
    // postValueInfo expects an engine value and applies curve mode 1 itself, so the stored value
    // is first taken back through mode 0.
    const float engine = applyCurve(PORT_VALUE, static_cast<float>(value), 0);
    postValueInfo(PORT_VALUE, &engine);
    return true;
}

int32_t AM_View_KnobInt::addValueMenuItems()
{
    const ParamDef* p = getPortParameter(PORT_VALUE);
    if (!viewMan || !p) {
        return 0;
    }
    // The table borrows the titles: the names' own storage, which lives as
    // long as the binding.
    std::vector<const char*> names;
    names.reserve(valueNames.size());
    for (const auto& entry : valueNames) {
        names.push_back(entry.data());
    }
    AM_ChoiceMenu::Choice choice;
    choice.parameter = p;
    choice.minimum = minimum;
    choice.maximum = maximum;
    choice.current = value;
    choice.names = &names;
    const PluginIdentity* product = viewMan->getProductRecord();
    choice.productName = product ? product->pluginName : "";
    choice.code = kValueEntryCode;
    // With this flag, choosing the current entry sends it again; handleMenuCommand tests the same
    // flag.
    choice.trigger = (p->flags & AM_ParamFlagResendChoice) != 0;
    return AM_ChoiceMenu::addValueItems(*viewMan, choice);
}

bool AM_View_KnobInt::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry)
{
    if (index == 0) {
        return true;
    }
    const int32_t code = AM_MenuTag(entry.tag).code();
    const int32_t high = AM_MenuTag(entry.tag).highBits();
    const ParamDef* p = getPortParameter(PORT_VALUE);
    if (menuTag == 0 && code == kValueEntryCode) {
        // For an integer parameter the high bits hold the offset from the minimum: with a minimum
        // of 10, a 2 there means 12. For other kinds they are the value itself.
        float v = static_cast<float>(high);
        if (p && p->kind() == AM_ParamTypeInteger) {
            v += p->minimum;
        }
        v = std::floor(v + 0.5f);
        // Choosing the entry that is already set sends nothing, unless the parameter asks for
        // choices to be resent.
        if (v != static_cast<float>(value) || (p && (p->flags & AM_ParamFlagResendChoice))) {
            setPortValue(PORT_VALUE, &v);
        }
        return true;
    }
    // The MIDI entries are acted on here and then still passed to the base below.
    if (menuTag == 0 && code == kOwnCode && p && viewMan) {
        if (high == kMidiUnlearn) {
            viewMan->midiUnlearn(p->index);
        } else if (high == kMidiLearn) {
            viewMan->startMidiLearn(p->index);
        }
    }
    return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
}

int32_t AM_View_KnobInt::buildEditMenu(const float point[2], bool show)
{
    // The base adds its entries with show set to false; the caller's show goes to the shared
    // helper alone.
    return AM_TextControlSupport::buildEditMenu(viewMan, this, name, point, show, [&](AM_ViewManBase&) {
        AM_ViewControl::buildEditMenu(point, false);
    });
}

const ParamDef* AM_View_KnobInt::findModuleTargetParameter(int32_t kind, const char* moduleName, int32_t* index)
{
    if (kind == 1 && !moduleName && !index) {
        if (const ParamDef* target = getPortParameter(PORT_MOD_TARGET)) {
            return target;
        }
    }
    return AM_ViewControl::findModuleTargetParameter(kind, moduleName, index);
}

float AM_View_KnobInt::framePosition() const
{
    // With a range of 0 to 4, value 3 and angles 10 and 90, n is 0.75 and the frame 0.1 + 0.75 *
    // 0.8 = 0.7. An empty range divides by 1 instead of 0, and a result that is not finite becomes
    // 0.
    const int64_t span = int64_t{maximum} - minimum;
    const float r = span != 0 ? static_cast<float>(span) : 1.0f;
    const float n = static_cast<float>(int64_t{value} - minimum) / r;
    const float f = angleValue1 / 100.0f + n * (angleValueN - angleValue1) / 100.0f;
    return std::isfinite(f) ? f : 0.0f;
}

void AM_View_KnobInt::draw(AM_Context& context)
{
    const float f = framePosition();
    const Rect area{bounds[0], bounds[1], bounds[2], bounds[3]};
    // Drawn first, so the other two lie over it, and with a fixed frame of 1, as only the
    // foreground and the pointer follow the value.
    if (AM_Graphic* background = getGraphic(GRAPHIC_BACKGROUND)) {
        background->draw(context, area, 1.0f);
    }
    if (AM_Graphic* foreground = getGraphic(GRAPHIC_FOREGROUND)) {
        withBlendMode(context, foreGroundBlend, [&] { foreground->draw(context, area, f); });
    }
    if (AM_Graphic* pointer = getGraphic(GRAPHIC_POINTER)) {
        withBlendMode(context, pointerBlend, [&] { pointer->draw(context, area, f); });
    }
}

void AM_View_KnobInt::addChildControl(AM_ViewControl* child, uint32_t mask, bool placeRelative)
{
    AM_ViewControl::addChildControl(child, mask, placeRelative);
    if (auto* label = dynamic_cast<AM_View_Label*>(child)) {
        // The label gets its text at once, since parameterValueChanged would write it only when
        // the next value arrives.
        label->setTextFixed(true);
        label->setText(valueNames.empty() ? "..." : valueName(value - minimum).c_str());
    }
}

void AM_View_KnobInt::writeLayoutControl(std::FILE* file)
{
    AM_ViewControl::writeLayoutControl(file);
    if (!file) {
        return;
    }
    // The names written here are the keys readLayoutProperty compares with, so both must change
    // together. The angles keep two decimals: 33.333 comes back as 33.33.
    std::fprintf(file, "\nPROPERTY control='%s' name='constSteps' id='0' value='%d'", name, constSteps);
    std::fprintf(file, "\nPROPERTY control='%s' name='stepSize' id='0' value='%d'", name, stepSize);
    std::fprintf(file, "\nPROPERTY control='%s' name='angleValue1' id='0' value='%.2f'", name,
                 static_cast<double>(angleValue1));
    std::fprintf(file, "\nPROPERTY control='%s' name='angleValueN' id='0' value='%.2f'", name,
                 static_cast<double>(angleValueN));
}

void AM_View_KnobInt::setStepSize(int32_t pixels)
{
    if (pixels < 1) {
        logMessage("rotary switch '%s': a stepSize of %d is taken as 1", name, pixels);
        pixels = 1;
    }
    stepSize = pixels;
}

void AM_View_KnobInt::readLayoutProperty(const char* key, int32_t id, const char* text)
{
    AM_ViewControl::readLayoutProperty(key, id, text);
    if (!key || !text) {
        return;
    }
    if (std::strcmp(key, "constSteps") == 0) {
        constSteps = propertyWholeNumber(text);
    } else if (std::strcmp(key, "stepSize") == 0) {
        // Goes through the setter, so a layout with 0 ends up with 1.
        setStepSize(propertyWholeNumber(text));
    } else if (std::strcmp(key, "angleValue1") == 0) {
        angleValue1 = propertyNumber(text);
    } else if (std::strcmp(key, "angleValueN") == 0) {
        angleValueN = propertyNumber(text);
    }
    // Runs after the assignments, and for keys that matched none of them too.
    holdPropertyRow(key, "rotary switch");
}
