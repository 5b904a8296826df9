/*
 * Turns drags, wheel steps, angle presses and menu choices into one float value, and draws it as
 * stacked graphics with modulation arcs on top. connectParameter() sets the range and the drag
 * sensitivity that the input methods rely on, and parameterValueChanged() takes over what the
 * engine holds. mouseDown() has to come before mouseDrag(), since it fixes the press position, the
 * start value and the fine or radial mode. A second port carries an optional choice list, whose
 * entry "none" makes the knob inactive: presses then open the list, and the drawing shows the
 * default.
 */
#include "AM_View/Controls/Knobs/AM_View_Knob.h"
#include "AM_View/GuiObject/AM_MenuTag.h"

#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/Text/AM_FormatterMenu.h"
#include "AM_View/Controls/AM_Menu.h"
#include "AM_View/Controls/Modulation/AM_ModMatrixSlots.h"
#include "AM_View/Controls/Filters/AM_ImageFilterTarget.h"
#include "AM_View/Controls/Text/AM_TextControlSupport.h"
#include "AM_View/Controls/Text/AM_View_Label.h"
#include "AudioModulesFrame/AM_AudioObject.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "ObjectLibrary/AM_Logger.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string_view>

namespace {

const int32_t kValueTypes[] = {AM_ParamTypeReal, AM_ParamTypeRealFixed};
const int32_t kMenuTypes[] = {AM_ParamTypeInteger};
const PortDefinition kPorts[] = {{0, "Knob Value", 2, kValueTypes}, {1, "Menu", 1, kMenuTypes}};

constexpr int32_t kListEntryCode = 5;
/// The skin editor's "Value To String" items (tag 16, high word 0).
constexpr int32_t kFormatterCode = 16;
constexpr uint32_t kNotLearnable = AM_ParamFlagNotLearnable | AM_ParamFlagNotSavedNotLearnable;
constexpr int32_t kKeyControlOff = 202;
constexpr int32_t kKeyControlOn = 203;

// Integer offsets as the angle and hit tests take them; far points stay far.
int32_t wholeOffset(float v)
{
    // A float outside the range of int32_t must not be cast, so the clamp comes first. Differences
    // of two such offsets stay within 2 million, and their squares (4e12) need the int64_t the
    // callers use.
    return static_cast<int32_t>(std::clamp(v, -1.0e6f, 1.0e6f));
}

// v rounded to hundredths, halves away from zero.
float hundredths(float v)
{
    // Rounding works on the magnitude and the sign is put back afterwards, so both directions
    // behave alike: 0.125 becomes 0.13 and -0.125 becomes -0.13.
    return std::copysign(std::round(std::fabs(v) * 100.0f) * 0.01f, v);
}

// Whole steps k >= 0 with k * step <= distance (0 for a negative distance).
float stepsWithin(float distance, float step)
{
    // A step of 0 must not be passed here or to stepsToReach(), since both divide by it. For a
    // distance of 7 and a step of 3 this gives 2, while stepsToReach() gives 3.
    return distance >= step ? std::floor(distance / step) : 0.0f;
}

// Whole steps k >= 0 with distance <= k * step (0 for a negative distance).
float stepsToReach(float distance, float step)
{
    return distance > 0.0f ? std::ceil(distance / step) : 0.0f;
}

} // namespace

AM_View_Knob::AM_View_Knob(AM_ViewManBase* owner, const float rect[4])
    : AM_DraggedValueControl<AM_View_ModClient>(owner, rect, "knob")
{
    nameAfterType();
    setCreator(&create);
    registerColourGraphicSlots(0, 2, kPorts, 0, nullptr, 0, nullptr, GRAPHIC_COUNT, SLOT_NAMES, false);
}

AM_ViewControl* AM_View_Knob::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_View_Knob(owner, rect);
}

bool& AM_View_Knob::radialGrab()
{
    // With a view manager the flag is shared by its knobs, so mouseDown() resets it before
    // deciding anew. The reference lets callers assign through the call.
    return viewMan ? viewMan->knobRadialGrab : localRadialGrab;
}

int32_t AM_View_Knob::getPropertyNames(PropertyEntry* out)
{
    using E = PropertyEntry;
    // Each helper returns the number of rows it wrote and the next group starts at that index, so
    // out needs room for all the groups together.
    int32_t n = matrixSpotRows(out);
    n += blendPropertyRows(out + n);
    out[n++] = makePropertyRow("pointerNeedsRotation", E::BOOLEAN, &pointerNeedsRotation, 0, 1, 1, 1);
    // The table says yes while a new knob starts with no, so an unchanged
    // knob writes "NO" (skins rely on the line being there).
    out[n++] = makePropertyRow("backgroundNeedsValue", E::BOOLEAN, &backgroundNeedsValue, 0, 1, 1, 1);
    out[n++] = makePropertyRow("customScale", E::FLOAT, &customScale, 0, 10, 0, 0.01f);
    out[n++] = makePropertyRow("customSnap", E::FLOAT, &customSnap, 0, 10, 0, 0.01f);
    out[n++] = makePropertyRow("radialExtent", E::FLOAT, &radialExtent, -0.5f, 3, 0, 0.01f);
    out[n++] = makePropertyRow("quantize step", E::FLOAT, &quantizeStep, 0, 20, 0, 0.1f);
    out[n++] = makePropertyRow("use modulo", E::BOOLEAN, &useModulo, 0, 1, 0, 1);
    out[n++] = makePropertyRow("normedMouseTravel", E::INTEGER, &normedMouseTravel, 0, 100, 0, 1);
    out[n++] = makePropertyRow("MatrixRingRadius", E::FLOAT, &matrixRingRadius, 1, 99, 95, 1);
    out[n++] = makePropertyRow("MatrixRingWidth", E::FLOAT, &matrixRingWidth, 1, 99, 4, 0.2f);
    return n;
}

void AM_View_Knob::connectParameter(int32_t port, const ParamDef* p)
{
    // Range and names are taken only from a parameter whose type the port accepts. A null
    // parameter skips both branches and leaves the previous range in place, while the base still
    // hears of it.
    if (p && port == PORT_MENU && getPortDefinition(port)->accepts(p->type)) {
        menuMinimum = p->minimum;
        menuMaximum = p->maximum;
        menuDefault = p->defaultValue;
        const float span = menuMaximum - menuMinimum;
        // A span of 0 to 7 gives 8 names and a span of 2.5 gives 3. The minimum is applied before
        // the cast, so a huge range ends at MAX_MENU_NAMES; a reversed, infinite or NaN span gives
        // none.
        const int32_t count = std::isfinite(span) && span >= 0.0f
                                  ? static_cast<int32_t>(std::min(span, static_cast<float>(MAX_MENU_NAMES - 1))) + 1
                                  : 0;
        menuNames = formatValueNames(p, menuMinimum, static_cast<size_t>(count));
    } else if (p && port == PORT_VALUE && getPortDefinition(port)->accepts(p->type)) {
        minimum = p->minimum;
        maximum = p->maximum;
        defaultValue = p->defaultValue;
        const float r = maximum - minimum;
        // The tests run from the largest range down and then from the smallest up, leaving 1.0 for
        // 75 to 130. The plain drag halves the factor: a range of 127 moves by 50 in 100 pixels,
        // and a range of 1 is crossed in 50 pixels.
        dragSensitivity = r > 4000 ? 40.0f
                          : r > 1000 ? 10.0f
                          : r > 190  ? 4.0f
                          : r > 130  ? 2.0f
                          : r < 8    ? 0.04f
                          : r < 16   ? 0.2f
                          : r < 75   ? 0.4f
                                     : 1.0f;
    }
    AM_View_ModClient::connectParameter(port, p);
}

std::string AM_View_Knob::menuName(int32_t i) const
{
    return nameOrNumber(menuNames, i);
}

void AM_View_Knob::parameterValueChanged(int32_t port, const void* arriving)
{
    if (port == PORT_MENU) {
        // A null arrival keeps the stored entry, but the active state and the caption are still
        // worked out again from it.
        menuValue = arriving ? *static_cast<const float*>(arriving) : menuValue;
        AM_View_ModClient::parameterValueChanged(port, arriving);
        if (menuNames.empty() || !std::isfinite(menuValue - menuMinimum)) {
            return;
        }
        // The clamp keeps the cast defined. Values one or more below the minimum all become index
        // -1.
        const std::string entry = menuName(static_cast<int32_t>(std::clamp(menuValue - menuMinimum, -1.0f, 1.0e6f)));
        // The text of the entry, not its number, decides whether the knob is active. This flag
        // then steers mouseDown(), mouseWheel(), acceptsTypedValue() and framePosition().
        active = entry != "none";
        if (auto* caption = dynamic_cast<AM_ViewControl*>(getFirstChild())) {
            caption->setCaption(active ? entry.c_str() : "...");
            caption->invalidate();
        }
        return;
    }
    AM_View_ModClient::parameterValueChanged(port, arriving);
    if (port != PORT_VALUE || !getPortParameter(PORT_VALUE)) {
        return;
    }
    // The value is read from the port rather than from the argument. Direction 1 of applyCurve()
    // turns an engine value into the knob's own scale, and direction 0, used when sending, goes
    // the other way. A result that is not finite leaves the shown value alone.
    if (const void* engine = getPortValuePointer(PORT_VALUE)) {
        const float now = applyCurve(PORT_VALUE, *static_cast<const float*>(engine), 1);
        if (std::isfinite(now)) {
            value = now;
        }
    }
}

void AM_View_Knob::setPortValue(int32_t port, const void* v)
{
    if (!takesPortValue(v)) {
        return;
    }
    if (port == PORT_VALUE && !getPortParameter(PORT_VALUE)) {
        // Unbound: only the knob's own value path.
        value = *static_cast<const float*>(v);
    }
    AM_View_ModClient::setPortValue(port, v);
}

void AM_View_Knob::setValuePort(float v)
{
    setPortValue(PORT_VALUE, &v);
}

void AM_View_Knob::setQuantize(float step, bool modulo)
{
    // The negated comparison is also true for NaN, so negative steps and NaN are both logged here.
    if (!(step > 0.0f) && step != 0.0f) {
        logMessage("knob '%s': a %s of %.9f is off", name, modulo ? "modulo period" : "quantize step",
                   static_cast<double>(step));
    } else if (step == 0.0f && modulo) {
        logMessage("knob '%s': a modulo period of 0 is off", name);
    }
    // Whatever was passed, the stored step is finite and not negative, with 0 meaning off.
    // useModulo decides whether the same number acts as a grid or as a period.
    quantizeStep = std::isfinite(step) && step > 0.0f ? step : 0.0f;
    useModulo = modulo;
}

float AM_View_Knob::angleOf(int32_t dx, int32_t dy)
{
    // The angle starts at the lower left and grows clockwise over a dial of 300 degrees: left is
    // 60, straight up 150, right 240. Straight down comes out as -30 and wraps to 330, inside the
    // gap under the dial.
    float a = static_cast<float>(std::atan2(static_cast<double>(dx), static_cast<double>(dy)) * (-180.0 / std::numbers::pi)) -
              30.0f;
    if (a < 0.0f) {
        a += 360.0f;
    }
    if (a > 360.0f) {
        a -= 360.0f;
    }
    // Points slightly beyond either end of the dial count as that end: above 350 becomes 0, and
    // 300 to 310 becomes 300. What lies between stays above 300, which callers read as the gap.
    if (a > 350.0f) {
        a = 0.0f;
    }
    if (a > 300.0f && a < 310.0f) {
        a = 300.0f;
    }
    return a;
}

float AM_View_Knob::valueFromAngle(const float point[2]) const
{
    const int32_t dx = wholeOffset(point[0]) - wholeOffset(bounds[0] + bounds[2] / 2);
    const int32_t dy = wholeOffset(point[1]) - wholeOffset(bounds[1] + bounds[3] / 2);
    const float a = angleOf(dx, dy);
    // In the gap the value is kept, so a radial drag across the bottom does not jump from one end
    // of the range to the other.
    if (a > 300.0f) {
        return value;
    }
    const float r = maximum - minimum;
    // The grid gets coarser as the range grows. For 0 to 10 an angle of 100 gives 3.33, which is
    // cut to 3.25 on the quarter grid.
    const float u = r < 25.0f ? 0.25f : r < 50.0f ? 0.5f : 1.0f;
    return std::trunc((a / 300.0f * r + minimum) / u) * u;
}

void AM_View_Knob::announceModulationSource()
{
    const ParamDef* p = getPortParameter(PORT_VALUE);
    AM_View_Interface* bridge = getBridge();
    if (!p || !bridge || !viewMan) {
        return;
    }
    const AM_ModuleDirectoryEntry* module = bridge->getModuleEntry(p->moduleId);
    // Only a value that belongs to a modulation matrix slot goes on; the slot's "Source" parameter
    // then tells which source to announce.
    if (!module || !isModMatrixSlotName(std::string_view(module->shortName, strnlen(module->shortName, sizeof module->shortName)))) {
        return;
    }
    const ParamDef* source = bridge->findParameterIndex(module->shortName, "Source");
    if (!source) {
        return;
    }
    const float v = bridge->getParameterValue(source->index, false);
    // A source below 1 truncates to 0 and is not broadcast. The limit of 1.0e9 keeps the cast
    // within int32_t.
    if (std::isfinite(v) && std::trunc(v) > 0.0f) {
        viewMan->broadcast(0, AM_ControlMessage::MOD_ASSIGNMENT, static_cast<int32_t>(std::min(v, 1.0e9f)), nullptr);
    }
}

bool AM_View_Knob::openEntryMenu(const float point[2])
{
    // viewMan is used without a test here, so the caller has to check it first, as mouseDown()
    // does.
    viewMan->openMenu(this, point, 0);
    const ParamDef* list = getPortParameter(PORT_MENU);
    if (!menuNames.empty() && list) {
        // Only the names that were made: a fractional range has one less
        // than its whole-number ends suggest.
        const int32_t walk = static_cast<int32_t>(menuNames.size());
        for (int32_t i = 0; i < walk; ++i) {
            uint32_t flags = AM_MenuTable::CHECKABLE;
            // The comparison is exact, so a menu value between two entries marks neither of them.
            if (menuMinimum + static_cast<float>(i) == menuValue) {
                flags |= AM_MenuTable::CHECKED;
            }
            // The entry's index goes into the high 16 bits and the code into the low ones: entry 3
            // gets 196613. handleMenuCommand() splits the tag the same way.
            viewMan->addMenuItem(0, i * 65536 + kListEntryCode, menuNames[static_cast<size_t>(i)].data(), 0, flags,
                                 nullptr);
        }
        viewMan->addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
    }
    buildPortLockMenu(0, {PORT_VALUE, PORT_MENU});
    buildAssignMenu(0);
    // The current entry carries the check mark; an entry index as runMenu's
    // value would set its alternates bit (0x4) for entries 4 to 7, 12...
    return viewMan->runMenu(0, 0) != 0;
}

bool AM_View_Knob::mouseDown(const float point[2], int32_t modifiers)
{
    // A press that starts a modulation depth drag ends here, before any state of the value drag is
    // touched.
    if (beginModDepthDrag(point, modifiers)) {
        return true;
    }
    // The start value is taken below, after an angle press has moved the value.
    drag.pressAt(point);
    const ParamDef* list = getPortParameter(PORT_MENU);
    radialGrab() = false;
    const bool context = (modifiers & AM_InputModifier::CONTEXT) != 0;
    if (context && !list) {
        if (!getPortParameter(PORT_VALUE) || !viewMan) {
            return false;
        }
        viewMan->openMenu(this, point, 0);
        const ParamDef* value0 = getPortParameter(PORT_VALUE);
        buildLockMenu(0, viewMan, &value0, 1);
        buildAssignMenu(0);
        std::unique_ptr<AM_Menu::Menu> modulation = MC_createMenu(value0);
        if (modulation && !modulation->items.empty()) {
            // The lock and assign entries are already in the open menu, so the modulation items
            // get a separator in front. The unique_ptr keeps the menu alive until popupMenu() has
            // returned.
            modulation->items.insert(modulation->items.begin(), std::make_unique<AM_Menu::Separator>());
            return viewMan->popupMenu(*modulation, modifiers) != 0;
        }
        return viewMan->runMenu(0, 0) != 0;
    }
    // An inactive knob has no value to drag, so even an ordinary press offers the list, from which
    // an entry can make it active again.
    if ((context && list) || !active) {
        return viewMan ? openEntryMenu(point) : false;
    }
    if (list && touchSelect && viewMan && !menuNames.empty() && std::isfinite(menuValue - menuMinimum)) {
        // The name of the chosen entry is also the name of the pane to show.
        const std::string entry = menuName(static_cast<int32_t>(std::clamp(menuValue - menuMinimum, -1.0f, 1.0e6f)));
        viewMan->showPane(entry.c_str());
    }
    announceModulationSource();
    // The reset returns before the radial and fine choices, so this press sets no new start value
    // for a drag.
    if (modifiers & AM_InputModifier::SUPER) {
        setValuePort(applyCurve(PORT_VALUE, defaultValue, 1));
        return false;
    }
    bool skipFineChoice = false;
    if (radialExtent != 0.0f) {
        const float r = bounds[2] / 2;
        const int64_t dx = wholeOffset(point[0]) - wholeOffset(bounds[0] + bounds[2] / 2);
        const int64_t dy = wholeOffset(point[1]) - wholeOffset(bounds[1] + bounds[3] / 2);
        // Inside the circle of half the width a press starts the ordinary vertical drag. Outside
        // it, the dial's arc sets the value by angle and the gap below starts a fine drag. On a
        // knob 64 wide, an offset of (30, 20) gives 1300 against 1024 and an angle of about 274,
        // so the value jumps there.
        if (dx * dx + dy * dy > static_cast<int64_t>(r * r)) {
            const float a = angleOf(static_cast<int32_t>(dx), static_cast<int32_t>(dy));
            if (a <= 300.0f) {
                setValuePort(valueFromAngle(point));
                radialGrab() = true;
            } else {
                fineDrag = true;
                skipFineChoice = true;
            }
        }
    }
    if (!skipFineChoice) {
        // After an angle press with shift both modes are set, and mouseDrag() then follows the
        // fine one. A customScale of exactly 0.01 makes each such press a fine drag. The gap press
        // skips this line, which would otherwise undo its choice.
        fineDrag = (modifiers & AM_InputModifier::SHIFT) != 0 || customScale == 0.01f;
    }
    drag.startValue = value;
    const float engine = applyCurve(PORT_VALUE, value, 0);
    if (getPortParameter(PORT_VALUE) && std::isfinite(engine)) {
        sendPortValue(PORT_VALUE, &engine);
    }
    return true;
}

void AM_View_Knob::mouseDrag(const float point[2])
{
    if (continueModDepthDrag(point)) {
        return;
    }
    // Under modulo quantizeStep is a period and not a grid, so the drag runs without steps.
    const float step = usesModulo() ? 0.0f : effectiveStep();
    drag.follow(point);
    // Screen y grows downwards, so moving up gives a positive distance and raises the value.
    const float d = drag.pressPosition[1] - point[1];
    const float range = maximum - minimum;
    float v = 0.0f;
    if (radialGrab() && !fineDrag) {
        v = valueFromAngle(point);
        if (step != 0.0f) {
            // The value moves by the number of grid cells crossed and keeps its own offset from
            // the grid. With a step of 5, going from 12 to 23 crosses two cells and gives 22.
            v = (std::floor(v / step) - std::floor(value / step)) * step + value;
        }
        if (v != value) {
            setValuePort(v);
        }
        return;
    }
    if (fineDrag) {
        // Ranges up to 1000 have a sensitivity of at most 4 and move by 0.01 per pixel. Larger
        // ones move by a whole unit, as hundredths would hardly show.
        v = drag.startValue + (dragSensitivity <= 9.0f ? d * 0.01f : d);
    } else {
        float delta = 0.0f;
        if (customScale != 0.0f) {
            const float u = range < 11 ? 0.1f : range < 25 ? 0.2f : range < 50 ? 0.5f : 1.0f;
            // The movement is cut to a unit that suits the range. With a range of 20, a
            // customScale of 0.05 and 13 pixels, 0.65 becomes 0.6.
            delta = std::trunc(d * customScale / u) * u;
        } else if (normedMouseTravel == 0) {
            delta = d * 0.5f * dragSensitivity;
        } else {
            // Without a top control there is no editor height: then the
            // drag counts pixels as the plain drag does.
            AM_ViewControl* first = viewMan ? viewMan->getFirstTopControl() : nullptr;
            const float height = first ? first->getBounds()[3] : 0.0f;
            const float travel = static_cast<float>(normedMouseTravel) / 100.0f * height;
            // The setting is the share of the editor's height that covers the whole range. At 50
            // percent of 600 units, 30 pixels on a range of 10 move the value by 1.
            delta = travel > 0.0f ? d / travel * range : d * 0.5f * dragSensitivity;
        }
        v = drag.startValue + delta;
        if (customSnap != 0.0f && snapHoldCount > 0) {
            const float q = value / customSnap;
            if (q == std::trunc(q)) {
                // While the value rests on a multiple of customSnap, up to three drag calls are
                // swallowed, which makes the multiple feel like a detent.
                --snapHoldCount;
                return;
            }
        }
    }
    bool clamped = false;
    // Coarse steps of 6 or more are not clamped here, because they are brought back into the range
    // by whole steps further down. Clamping them would put the value off its grid.
    if (step < 6.0f || fineDrag) {
        const float held = std::clamp(v, minimum, maximum);
        clamped = held != v;
        v = held;
    }
    if (v != value && std::isfinite(v)) {
        float r = hundredths(v);
        if (step != 0.0f && !fineDrag) {
            if (clamped) {
                // A drag beyond the range takes the end itself, even when no whole step leads
                // there.
                value = r;
            } else {
                // The value moves in whole steps toward r, at most one step short.
                value -= stepsWithin(value - r, step) * step;
                // Only one of the two moves has an effect, as the first leaves nothing for the
                // second. With a step of 5, a value of 12 goes to 22 for a target of 23, and to 7
                // for a target of 3.
                value += stepsWithin(r - value, step) * step;
                if (step >= 6.0f) {
                    // An overshoot is taken back in whole steps, so the value keeps its grid. In 0
                    // to 20 with a step of 8, a target of 30 moves 16 to 24, and one step back
                    // gives 16 again.
                    value += stepsToReach(minimum - value, step) * step;
                    value -= stepsToReach(value - maximum, step) * step;
                }
            }
            r = value;
        }
        setValuePort(r);
    }
    if (customSnap != 0.0f) {
        const float q = value / customSnap;
        // The hold is armed anew whenever a drag leaves the value on a multiple, and the next
        // ordinary drag calls use it up.
        if (q == std::trunc(q)) {
            snapHoldCount = 3;
        }
    }
}

void AM_View_Knob::mouseUp(const float*)
{
    // The radial and fine flags are left as they are, since the next press that starts a value
    // drag sets them itself.
    modDepthDrag = false;
}

bool AM_View_Knob::mouseEntered(const float*, const float point[2])
{
    hoverPosition[0] = point[0];
    hoverPosition[1] = point[1];
    const ParamDef* p = getPortParameter(PORT_VALUE);
    // Parameters flagged as not saved show no value on hover, but the hover position is still
    // recorded.
    if (p && !(p->flags & AM_ParamFlagNotSaved)) {
        const float engine = applyCurve(PORT_VALUE, value, 0);
        postValueInfo(PORT_VALUE, &engine);
    }
    return true;
}

void AM_View_Knob::mouseWheel(float steps, int32_t modifiers)
{
    if (wheelOnMatrixSpot(steps, modifiers)) {
        return;
    }
    if (!active) {
        return;
    }
    recordWheelStep(getPortParameter(PORT_VALUE));
    if (pressActive) {
        // During a press the wheel moves the press point instead of the value and replays the last
        // drag. Five steps shift it by one unit, which acts like dragging one pixel up.
        drag.pressPosition[1] += steps * 0.2f;
        const float last[2] = {drag.lastPosition[0], drag.lastPosition[1]};
        mouseDrag(last);
        return;
    }
    float v = 0.0f;
    if (modifiers & AM_InputModifier::SHIFT) {
        v = std::clamp(value + (steps > 0 ? 0.01f : -0.01f), minimum, maximum);
        if (v == value) {
            return;
        }
    } else if (effectiveStep() == 0.0f || usesModulo()) {
        // Without a grid the wheel acts as a press in the centre and a drag of two pixels per
        // step. The centre cannot fall into the radial zone, and customScale is set to 0 meanwhile
        // so that it neither scales the move nor turns it into a fine drag. It has to be put back
        // before returning.
        const float keptScale = customScale;
        customScale = 0.0f;
        const float centre[2] = {std::trunc(bounds[0] + bounds[2] / 2), std::trunc(bounds[1] + bounds[3] / 2)};
        mouseDown(centre, 0);
        const float moved[2] = {centre[0], centre[1] - steps * 2.0f};
        mouseDrag(moved);
        customScale = keptScale;
        return;
    } else {
        v = value + (steps >= 1 ? quantizeStep : -quantizeStep);
        // A step that would leave the range is dropped and not shortened: with a step of 5, a
        // value of 18 in 0 to 20 stays at 18.
        if (v < minimum || v > maximum) {
            return;
        }
    }
    setValuePort(v);
}

void AM_View_Knob::doubleClick(const float point[2], int32_t)
{
    // The depth spot is asked first, so a double click on it resets the modulation depth and
    // leaves the value alone.
    if (resetModDepthAt(point)) {
        return;
    }
    inParameterStep("Reset Parameter", getPortParameter(PORT_VALUE), [&] { setValuePort(resetTarget()); });
}

float AM_View_Knob::resetTarget()
{
    float target = defaultValue;
    if (usesModulo()) {
        // The default's image under the period nearest the value, then
        // brought into the range (the loops' result in closed form).
        const float period = quantizeStep;
        const float half = period / 2;
        // For a default of 0, a period of 12 and a value of 29, the lower bound is 23. Two periods
        // are added below and the target becomes 24, five away from the value, so the reset takes
        // the short way.
        if (target >= value + half) {
            target -= (std::floor((target - value - half) / period) + 1.0f) * period;
        }
        if (target <= value - half) {
            target += (std::floor((value - half - target) / period) + 1.0f) * period;
        }
        target += stepsToReach(minimum - target, period) * period;
        target -= stepsToReach(target - maximum, period) * period;
    }
    return applyCurve(PORT_VALUE, target, 1);
}

AM_ViewControl* AM_View_Knob::findControlAt(const float point[2], bool flag, AM_ViewControl* best)
{
    AM_ViewControl* candidate = AM_View_ModClient::findControlAt(point, flag, best);
    if ((state & STATE_EDIT) || !isShown(true) || radialExtent == 0.0f) {
        return candidate;
    }
    // A radialExtent of 0.5 on a knob 64 wide reaches 48 from the centre. A negative extent makes
    // the area smaller than the face: -0.5 leaves 16.
    const float reach = bounds[2] / 2 * (1.0f + radialExtent);
    const int64_t dx = wholeOffset(point[0]) - wholeOffset(bounds[0] + bounds[2] / 2);
    const int64_t dy = wholeOffset(point[1]) - wholeOffset(bounds[1] + bounds[3] / 2);
    const bool inside = dx * dx + dy * dy < static_cast<int64_t>(reach * reach);
    // The circle replaces the rectangle here, so a corner of the bounds beyond the reach does not
    // hit the knob.
    if (candidate == this) {
        return inside ? this : nullptr;
    }
    // Inside the reach the knob goes before another control found there; outside it the base's
    // answer stands.
    return inside ? this : candidate;
}

bool AM_View_Knob::acceptsTypedValue()
{
    return active && AM_View_ModClient::acceptsTypedValue();
}

void AM_View_Knob::addChildControl(AM_ViewControl* child, uint32_t mask, bool placeRelative)
{
    AM_View_ModClient::addChildControl(child, mask, placeRelative);
    auto* label = dynamic_cast<AM_View_Label*>(child);
    if (!label || menuNames.empty()) {
        return;
    }
    // A label added after the menu value has arrived would miss the caption set in
    // parameterValueChanged(), so it gets the current entry at once.
    label->setTextFixed(true);
    const std::string entry = std::isfinite(menuValue - menuMinimum)
                                  ? menuName(static_cast<int32_t>(std::clamp(menuValue - menuMinimum, -1.0f, 1.0e6f)))
                                  : std::string("...");
    label->setText(active ? entry.c_str() : "...");
}

void AM_View_Knob::collectLearnableParameters(std::vector<const ParamDef*>& out)
{
    const ParamDef* p = getPortParameter(PORT_VALUE);
    if (!p) {
        return;
    }
    const int32_t kind = p->kind();
    if (kind == AM_ParamTypeMeter || kind == AM_ParamTypeData || kind == AM_ParamTypeParamIndex) {
        return;
    }
    // A parameter whose ends are equal has nothing a controller could move, so it is left out
    // along with the flagged ones.
    if ((p->flags & kNotLearnable) || (p->flags & AM_ParamFlagNotSaved) || p->minimum == p->maximum) {
        return;
    }
    out.push_back(p);
}

float AM_View_Knob::framePosition() const
{
    const bool modulo = usesModulo();
    const float step = modulo ? 0.0f : effectiveStep();
    const float r = maximum - minimum;
    // Scaling by range over period makes one period fill the whole travel. With a minimum of 0, a
    // period of 12 and a value of 30, the position is 2.5 and wraps to 0.5 further down.
    const float v = modulo ? r * value / quantizeStep : value;
    const float rs = r != 0.0f ? r : 1.0f;
    float p = (v - minimum) / rs;
    float reference = rs;
    if (step != 0.0f) {
        if (minimum <= 0.0f) {
            // The thresholds minimum + k step (k >= 1) below v, each worth
            // one of (int)(rs / step) - 1 parts (one part when that is 0 or less).
            const float passedSteps = std::max(0.0f, std::ceil((v - minimum) / step) - 1.0f);
            const float parts = std::max(1.0f, std::trunc(std::min(rs / step, 1.0e9f)) - 1.0f);
            // For 0 to 20 with a step of 5 there are three parts: 5 gives 0, 10 gives one third
            // and 20 gives 1. The first and the last step thus show the first and the last frame.
            p = passedSteps / parts;
        } else {
            // With a minimum above zero the position stays linear. Only reference changes, and it
            // is used for the inactive position alone.
            const float a = std::trunc((maximum + rs) / step + 0.5f) * step - std::trunc(rs);
            const float b = std::trunc((minimum + rs) / step + 0.5f) * step - std::trunc(rs);
            const float hi = a > maximum ? a - step : a;
            const float lo = b < minimum ? b + step : b;
            reference = hi - lo;
        }
    }
    if (modulo && !ports.empty() && ports[PORT_VALUE].parameter && std::isfinite(p)) {
        p = p - std::ceil(p) + 1.0f; // into (0, 1]
    }
    float f = 0.0f;
    if (active) {
        f = p;
        // The ends are set exactly, whatever wrapping or step rounding made of them. The minimum
        // is tested last, so it wins when both ends are equal.
        if (value == maximum) {
            f = 1.0f;
        }
        if (value == minimum) {
            f = 0.0f;
        }
    } else {
        f = (defaultValue - minimum) / (reference != 0.0f ? reference : 1.0f);
    }
    return std::isfinite(f) ? std::clamp(f, 0.0f, 1.0f) : 0.0f;
}

void AM_View_Knob::draw(AM_Context& context)
{
    const float f = framePosition();
    const Rect area{bounds[0], bounds[1], bounds[2], bounds[3]};
    if (AM_Graphic* background = getGraphic(GRAPHIC_BACKGROUND)) {
        background->draw(context, area, backgroundNeedsValue ? f : 1.0f);
    }
    if (AM_Graphic* foreground = getGraphic(GRAPHIC_FOREGROUND)) {
        withBlendMode(context, foreGroundBlend, [&] { foreground->draw(context, area, f); });
    }
    if (AM_Graphic* pointer = getGraphic(GRAPHIC_POINTER)) {
        withBlendMode(context, pointerBlend, [&] {
            if (pointerNeedsRotation) {
                // The travel covers 300 degrees with 0 pointing straight up: a position of 0 gives
                // -150 degrees and 1 gives 150.
                const float angle = (f - 0.5f) * 300.0f / 360.0f * 2.0f * std::numbers::pi_v<float>;
                const float size = pointerSize * bounds[2] * 0.01f;
                // pointerSize is a percentage of the width, but pointerRadius one of half the
                // width. On a knob 64 wide, a size of 10 gives 6.4 and a radius of 50 gives 16.
                const float radius = pointerRadius * bounds[2] * 0.005f;
                const float cx = bounds[0] + bounds[2] / 2 + std::sin(angle) * radius;
                const float cy = bounds[1] + bounds[3] / 2 - std::cos(angle) * radius;
                pointer->draw(context, Rect{cx - size / 2, cy - size / 2, size, size}, 1.0f);
            } else {
                pointer->draw(context, area, f);
            }
        });
    }
    drawModBeam(context);
}

std::vector<Point> AM_View_Knob::ringPoints(float depth) const
{
    std::vector<Point> points;
    const float r = maximum - minimum;
    if (r == 0.0f || !std::isfinite(depth)) {
        return points;
    }
    // On a range symmetric around zero the depth counts half, so that 100 leads from the centre to
    // the end: from 0.5 to 1. On 0 to 1, a depth of 50 leads from 0.25 to 0.75.
    const float k = minimum == -maximum ? 0.5f : 1.0f;
    const float s = (value - minimum) / r;
    const float e = std::clamp(depth * 0.01f * k + s, 0.0f, 1.0f);
    const float span = e - s;
    // The span is also zero when the depth points past the end the value already stands on, and no
    // arc is drawn then.
    if (span == 0.0f || !std::isfinite(span)) {
        return points;
    }
    const float radius = matrixRingRadius * bounds[2] * 0.005f;
    // As many points as the arc is long in thirds of a unit, capped: a wide
    // knob draws its whole arc.
    const float wanted = std::fabs(span) * 3.0f * radius;
    const int32_t n = static_cast<int32_t>(std::min(wanted, static_cast<float>(MAX_RING_POINTS)));
    // Fewer than two points make no line, and the loop below divides by n - 1.
    if (n < 2) {
        return points;
    }
    points.reserve(static_cast<size_t>(n));
    const float cx = bounds[0] + bounds[2] / 2;
    const float cy = bounds[1] + bounds[3] / 2;
    for (int32_t i = 0; i < n; ++i) {
        const float t = s + span * static_cast<float>(i) / static_cast<float>(n - 1);
        // The sweep is the same as the pointer's in draw(), so the arc starts at the angle the
        // linear value points to.
        const float angle = (t - 0.5f) * 2.0f * std::numbers::pi_v<float> * 300.0f / 360.0f;
        points.push_back(Point{cx + std::sin(angle) * radius, cy - std::cos(angle) * radius});
    }
    return points;
}

void AM_View_Knob::drawModulationRing(AM_Context& context, float depth, const AM_Colour* colourA,
                                      const AM_Colour* colourB)
{
    const std::vector<Point> points = ringPoints(depth);
    if (points.empty()) {
        return;
    }
    const float width = bounds[2] * matrixRingWidth * 0.01f;
    const int32_t n = static_cast<int32_t>(points.size());
    // The colour becomes the source for both strokes: the cairo context's
    // strokePolylineWith draws nothing on a window surface and keeps cairo's
    // previous source on its own one.
    auto stroke = [&](const AM_Colour* colour, uint32_t fallback, float w) {
        if (colour) {
            context.setColour(colour);
            context.strokePolyline(points.data(), n, false, w);
        } else {
            context.setColourRGBA32(fallback);
            context.strokePolyline(points.data(), n, false, w);
        }
    };
    stroke(colourA, 0xFF8800FF, width);
    // The narrow stroke comes second and lies on the wide one. Its fallback depends on colourA:
    // without one the wide stroke already uses 0xFF8800FF, so this one takes the other colour to
    // stay visible.
    stroke(colourB, colourA ? 0xFF8800FF : 0xFFFFFFFF, width / 2);
}

void AM_View_Knob::drawModDepth(AM_Context& context, float depth, const AM_Colour* beam, const AM_Colour* highlight)
{
    drawModulationRing(context, depth, beam, highlight);
}

std::unique_ptr<AM_Menu::Menu> AM_View_Knob::MC_createMenu(const ParamDef* parameter)
{
    return removeModulationMenu(parameter);
}

bool AM_View_Knob::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry)
{
    // Index 0 counts as handled, and the entry is not looked at.
    if (index == 0) {
        return true;
    }
    const int32_t code = AM_MenuTag(entry.tag).code();
    const int32_t high = AM_MenuTag(entry.tag).highBits();
    if (menuTag == 0 && code == kListEntryCode) {
        // High words 202 and 203 are the key-control switch, so list
        // entries 202 and 203 of a longer list cannot be chosen.
        if (high == kKeyControlOff || high == kKeyControlOn) {
            if (viewMan) {
                viewMan->setPreference("AllViews", "KeyControl", high == kKeyControlOn ? "YES" : "NO", 0,
                                       kPreferenceSavedView, true);
            }
            invalidate();
            return true;
        }
        // The high word is an index and not a value: with a minimum of 1, entry 3 sends 4.
        const float v = menuMinimum + static_cast<float>(high);
        setPortValue(PORT_MENU, &v);
        return true;
    }
    // The whole tag is compared, so only items with a high word of 0 match. When no formatter
    // results, the command goes on to the base.
    if (menuTag == AM_MenuTable::EDITOR_MENU_TAG && entry.tag == kFormatterCode && viewMan) {
        if (AM_ValueToStringObject* formatter = AM_chosenFormatter(*viewMan, entry)) {
            if (PortRecord* record = getPort(PORT_VALUE)) {
                record->formatter = formatter;
            }
            invalidate();
            return true;
        }
    }
    if (menuTag == AM_MenuTable::EDITOR_MENU_TAG && code == kListEntryCode) {
        switch (high) {
        case 1:
            touchSelect = !touchSelect;
            break;
        case 2:
            // The knob's current value becomes the setting, so the user dials a number first and
            // then picks what it is for. The limits are those of the property row.
            customScale = std::clamp(value, 0.0f, 10.0f);
            break;
        case 3:
            customSnap = std::clamp(value, 0.0f, 10.0f);
            break;
        case 4:
            setQuantize(value, false);
            break;
        case 5:
            setQuantize(value, true);
            break;
        case 6:
            pointerRadius = value;
            break;
        case 7:
            pointerSize = value;
            break;
        default:
            return AM_View_ModClient::handleMenuCommand(point, menuTag, index, entry);
        }
        invalidate();
        return true;
    }
    return AM_View_ModClient::handleMenuCommand(point, menuTag, index, entry);
}

int32_t AM_View_Knob::buildEditMenu(const float point[2], bool show)
{
    return AM_TextControlSupport::buildEditMenu(viewMan, this, name, point, show, [&](AM_ViewManBase&) {
        // The base only adds its items here, as false keeps it from showing the menu before the
        // knob's own items follow.
        AM_View_ModClient::buildEditMenu(point, false);
        viewMan->addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
        const char* titles[] = {"touchSelect",         "Value To CustomScale", "Value To CustomSnap",
                                "Value To Quantise",   "Value To Modulo",      "Value To PointerRadius",
                                "Value To PointerSize"};
        // The numbers 1 to 7 become the high words that the switch in handleMenuCommand() takes,
        // so titles and cases must keep the same order.
        for (int32_t n = 1; n <= 7; ++n) {
            const uint32_t flags = n == 1 ? (AM_MenuTable::CHECKABLE | (touchSelect ? AM_MenuTable::CHECKED : 0)) : 0;
            viewMan->addMenuItem(0, n * 65536 + kListEntryCode, titles[n - 1], 0, flags, nullptr);
        }
        viewMan->addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
        AM_addFormatterMenu(*this, PORT_VALUE, 0, kFormatterCode);
    });
}

void AM_View_Knob::writeLayoutControl(std::FILE* file)
{
    AM_View_ModClient::writeLayoutControl(file);
    if (!file) {
        return;
    }
    // Settings are written only when they differ from their defaults. touchSelect starts as yes,
    // so a line with NO is the only one it needs, and readLayoutProperty() accepts just that text.
    if (!touchSelect) {
        std::fprintf(file, "\nPROPERTY control='%s' name='touchSelect' id='0' value='NO'", name);
    }
    if (pointerSize != 10.0f) {
        std::fprintf(file, "\nPROPERTY control='%s' name='pointerSize' id='0' value='%.2f'", name,
                     static_cast<double>(pointerSize));
    }
    if (pointerRadius != 50.0f) {
        std::fprintf(file, "\nPROPERTY control='%s' name='pointerRadius' id='0' value='%.2f'", name,
                     static_cast<double>(pointerRadius));
    }
    if (normedMouseTravel != 0) {
        std::fprintf(file, "\nPROPERTY control='%s' name='mouseTravelInPercentageOfUISize' id='0' value='%d'", name,
                     normedMouseTravel);
    }
}

void AM_View_Knob::readLayoutProperty(const char* key, int32_t id, const char* text)
{
    AM_View_ModClient::readLayoutProperty(key, id, text);
    if (!key || !text) {
        return;
    }
    auto number = [&]() { return propertyNumber(text); };
    if (std::strcmp(key, "touchSelect") == 0) {
        if (std::strcmp(text, "NO") == 0) {
            touchSelect = false;
        }
    } else if (std::strcmp(key, "quantize") == 0) {
        setQuantize(number(), false);
    } else if (std::strcmp(key, "modulo") == 0) {
        const float period = number();
        if (period != 0.0f) {
            setQuantize(period, true);
        } else {
            setQuantize(period, useModulo);
        }
    } else if (std::strcmp(key, "pointerSize") == 0) {
        pointerSize = number();
    } else if (std::strcmp(key, "pointerRadius") == 0) {
        pointerRadius = number();
    } else if (std::strcmp(key, "mouseTravelInPercentageOfUISize") == 0) {
        // The layout uses this longer key, while the inspector row has the member's name.
        // writeLayoutControl() must keep writing the same key, or saved skins lose the setting.
        normedMouseTravel = propertyWholeNumber(text);
    }
    holdPropertyRow(key, "knob");
}
