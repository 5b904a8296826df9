/*
 * Drives one control that shows and edits whatever it is bound to: an integer, a property row, a
 * text buffer, a colour, graphic or parameter slot, a layer, or one component of a colour. The
 * bind calls choose a mode, and that mode then steers drawing, mouse input and the timer. Number
 * edits run through applyValue, which clamps, writes to the bound target and then tells the owner;
 * slots and ports are changed through a menu opened on the owner instead. onTimer works the other
 * way and picks up changes made elsewhere. Bound pointers are borrowed, so the target must outlive
 * the binding or be unbound first.
 */
#include "AM_View/Controls/Editors/AM_EditMenus.h"
#include "AM_View/GuiObject/AM_MenuTag.h"

#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/Text/AM_TextControlSupport.h"
#include "AudioModulesFrame/AM_AudioObject.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "ObjectLibrary/AM_FormattedText.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The order is the slot order: the enum below indexes these names, and draw looks its colours up
// by the same numbers.
const char kColourSlots[][32] = {"Background", "Border", "Text", "HiLite"};
enum : int32_t { BACKGROUND = 0, BORDER = 1, TEXT_COLOUR = 2 };

// Codes for the low half of a menu tag. 23 and 5 belong to menus this control opens on itself and
// are answered in handleMenuCommand; 18, 4, 6 and 7 go into menus opened on the owner.
constexpr int32_t kOptionCommand = 23;
constexpr int32_t kOwnCommand = 5;
// Code 5 with value 1, the same number as the "copy" entry's tag. Only the menu tag separates
// them: "iterate" counts in the editor menu, "copy" in a menu with tag 0.
constexpr int32_t kIterateTag = 0x10005;
constexpr int32_t kColourCommand = 18;
constexpr int32_t kGraphicCommand = 4;
constexpr int32_t kParameterCommand = 6;
constexpr int32_t kModuleCommand = 7;
constexpr char kMissing[] = " . ";

// The colour clipboard of "copy" and "paste": process-wide, editor thread only.
struct ColourClipboard {
    // Red, green, blue and alpha, without location or HSV; a paste has to derive the HSV values
    // again.
    float rgba[4] = {};
    bool full = false;
} clipboard;

// Takes the value first and the code second, the reverse of AM_MenuTag::make, so the two arguments
// are easily swapped in a new call.
int32_t command(int32_t value, int32_t code)
{
    return AM_MenuTag::make(code, value);
}

// Converts towards zero and saturates, because casting a float outside the int32_t range is
// undefined in C++. 2.9 gives 2, -2.9 gives -2, 1e12 gives INT32_MAX and NaN gives 0.
int32_t truncated(float value)
{
    // 2147483520 is the largest float below 2^31. The negated comparison also sends NaN into this
    // branch, which a plain >= would let through to the cast.
    if (!(std::fabs(value) < 2147483520.0f)) {
        return std::isnan(value) ? 0 : (value > 0 ? INT32_MAX : INT32_MIN);
    }
    return static_cast<int32_t>(value);
}

// Option i of a list ended by an empty entry or by the range; null past both.
const char* optionAt(const FixedString32* options, int32_t index)
{
    if (!options || index < 0) {
        return nullptr;
    }
    // Each entry before the wanted one is checked first, so the walk stops at the end mark and
    // never reads past it. With "Off", "On", "" index 1 gives "On", while 2 and 3 both give null.
    for (int32_t i = 0; i < index; ++i) {
        if (options[i].empty()) {
            return nullptr;
        }
    }
    return options[index].empty() ? nullptr : options[index].c_str();
}

// The standard six-sector conversion; a negative saturation counts as 0 and
// a hue of 360 or more as 0.
void hsvToRgb(float hue, float saturation, float brightness, float rgb[3])
{
    saturation = std::max(saturation, 0.0f);
    // Written as a negated test so that a NaN hue also becomes 0; the cast to a sector number
    // below then gets a value from 0 up to 6.
    if (!(hue >= 0.0f) || hue >= 360.0f) {
        hue = 0.0f;
    }
    const float sector = hue / 60.0f;
    // Hue 90 at full saturation and brightness gives sector 1.5, so whole is 1, fraction 0.5, p 0
    // and q 0.5; row 1 of the table then yields (0.5, 1, 0).
    const int32_t whole = std::clamp(static_cast<int32_t>(sector), 0, 5);
    const float fraction = sector - static_cast<float>(whole);
    const float p = brightness * (1.0f - saturation);
    const float q = brightness * (1.0f - saturation * fraction);
    const float t = brightness * (1.0f - saturation * (1.0f - fraction));
    const float table[6][3] = {{brightness, t, p}, {q, brightness, p}, {p, brightness, t},
                               {p, q, brightness}, {t, p, brightness}, {brightness, p, q}};
    std::copy(table[whole], table[whole] + 3, rgb);
}

void rgbToHsv(const float rgb[3], float hsv[3])
{
    const float largest = std::max({rgb[0], rgb[1], rgb[2]});
    const float smallest = std::min({rgb[0], rgb[1], rgb[2]});
    const float span = largest - smallest;
    float hue = 0.0f;
    // A grey has no span and keeps hue 0, which also avoids a division by zero.
    if (span > 0.0f) {
        if (largest == rgb[0]) {
            // With red largest the quotient lies between -1 and 1; adding 6 and taking the
            // remainder moves the negative half to the top of the circle. (1, 0, 0.5) gives -0.5,
            // then 5.5, then hue 330.
            hue = 60.0f * std::fmod((rgb[1] - rgb[2]) / span + 6.0f, 6.0f);
        } else if (largest == rgb[1]) {
            hue = 60.0f * ((rgb[2] - rgb[0]) / span + 2.0f);
        } else {
            hue = 60.0f * ((rgb[0] - rgb[1]) / span + 4.0f);
        }
    }
    hsv[0] = hue;
    // Black has no largest component to divide by, so its saturation is set to 0.
    hsv[1] = largest > 0.0f ? span / largest : 0.0f;
    hsv[2] = largest;
}

} // namespace

AM_View_EditMenus::AM_View_EditMenus(AM_ViewManBase* viewMan, const float rect[4])
    : AM_ViewControl(viewMan, rect)
{
    nameAfterType();
    setCreator(&create);
    registerColourGraphicSlots(0, 0, nullptr, 0, nullptr, 4, kColourSlots, 0, nullptr, true);
}

AM_ViewControl* AM_View_EditMenus::create(AM_ViewManBase* viewMan, const float rect[4])
{
    return new AM_View_EditMenus(viewMan, rect);
}

bool AM_View_EditMenus::isColourClipboardFull()
{
    return clipboard.full;
}

void AM_View_EditMenus::clearColourClipboard()
{
    clipboard = ColourClipboard{};
}

void AM_View_EditMenus::setBoundCaption(const char* label)
{
    // The text is kept in the member first, so the pointer handed to setCaption refers to this
    // control's storage and not to the caller's label. A null label becomes an empty caption.
    caption = label ? label : "";
    setCaption(caption.c_str());
}

// --- bindings -----------------------------------------------------------------

void AM_View_EditMenus::unbind()
{
    // VALUE with a null valuePtr and no owner is the unbound state: applyValue then has nothing to
    // write to and nobody to tell. The number, its range and the caption keep their last contents.
    mode = VALUE;
    owner = nullptr;
    boundObject = nullptr;
    text = nullptr;
    valuePtr = nullptr;
    colour = nullptr;
    options = nullptr;
    property = PropertyEntry{};
    textBuffer[0] = '\0';
    invalidate();
}

void AM_View_EditMenus::bindProperty(AM_ViewControl* target, const PropertyEntry* entry)
{
    if (!entry) {
        unbind();
        return;
    }
    // The row is copied, so the caller's entry may go after the call; the value, choices and name
    // pointers inside the copy are still borrowed.
    property = *entry;
    // Integers and texts are passed on to bindValue and bindText and end up in the VALUE and TEXT
    // modes. PROPERTY mode therefore serves the remaining kinds, of which the input and drawing
    // code handles BOOLEAN and FLOAT through property.value.
    switch (entry->kind) {
    case PropertyEntry::INTEGER:
        bindValue(target, entry->name, static_cast<int32_t*>(entry->value),
                  reinterpret_cast<const FixedString32*>(entry->choices), truncated(entry->min), truncated(entry->max));
        return;
    case PropertyEntry::TEXT:
        // The buffer's size, which the row carries; its maximum is a value
        // range and says nothing about the buffer.
        bindText(target, static_cast<char*>(entry->value), entry->capacity, entry->name);
        return;
    default:
        mode = PROPERTY;
        owner = target;
        valuePtr = nullptr;
        text = nullptr;
        setBoundCaption(entry->name);
        options = reinterpret_cast<const FixedString32*>(entry->choices);
        minimum = truncated(entry->min);
        maximum = truncated(entry->max);
        return;
    }
}

void AM_View_EditMenus::bindValue(AM_ViewControl* target, const char* label, int32_t* bound,
                                  const FixedString32* optionNames, int32_t low, int32_t high)
{
    mode = VALUE;
    owner = target;
    valuePtr = bound;
    text = nullptr;
    options = optionNames;
    minimum = low;
    maximum = high;
    // The number is taken as it stands, without clamping; the range is applied by the first
    // applyValue. A null pointer keeps the previous number, and a null label keeps the previous
    // caption.
    if (bound) {
        value = *bound;
    }
    if (label) {
        setBoundCaption(label);
    }
    invalidate();
}

void AM_View_EditMenus::bindSlot(int32_t slotMode, AM_ViewControl* target, int32_t slot, const char* caption,
                                 const void* object)
{
    // Mode, owner and slot must be set before updateText, which reads the slot again through the
    // owner. The object passed in is kept only as the identity that onTimer compares against.
    mode = slotMode;
    owner = target;
    slotIndex = slot;
    valuePtr = nullptr;
    options = nullptr;
    setBoundCaption(caption);
    boundObject = object;
    updateText();
    invalidate();
}

void AM_View_EditMenus::bindColourSlot(AM_ViewControl* target, int32_t slot)
{
    const char* slotName = target ? target->getColourSlotName(slot) : nullptr;
    // The caption tells the two failures apart: no target at all, or a target without a name for
    // this slot, which shows "n/a".
    bindSlot(COLOUR_SLOT, target, slot, !target ? "no colour object" : slotName ? slotName : "n/a",
             target ? target->getColour(slot) : nullptr);
}

void AM_View_EditMenus::bindGraphicSlot(AM_ViewControl* target, int32_t slot)
{
    const char* slotName = target ? target->getGraphicSlotName(slot) : nullptr;
    bindSlot(GRAPHIC_SLOT, target, slot, !target ? "no graphic object" : slotName ? slotName : "n/a",
             target ? target->getGraphic(slot) : nullptr);
}

void AM_View_EditMenus::bindPort(AM_ViewControl* target, int32_t port)
{
    const PortDefinition* definition = target ? target->getPortDefinition(port) : nullptr;
    bindSlot(PORT, target, port, !target ? "no parameters" : definition ? definition->name : "n/a",
             target ? target->getPortParameter(port) : nullptr);
}

void AM_View_EditMenus::bindLayer(AM_ViewControl* target, int32_t layer)
{
    mode = LAYER;
    owner = target;
    slotIndex = layer;
    // draw looks at options before it looks at the mode, so a list left over from an earlier
    // binding would be drawn in place of the layer's name.
    options = nullptr;
    invalidate();
}

void AM_View_EditMenus::bindText(AM_ViewControl* target, char* bound, int32_t capacity, const char* label)
{
    mode = TEXT;
    owner = target;
    text = bound;
    // The capacity bounds the reads of the buffer and is the length handed to the text input. A
    // negative one becomes 0, which shows an empty text and blocks typing.
    maxTextLength = std::max(capacity, 0);
    valuePtr = nullptr;
    options = nullptr;
    if (label) {
        setBoundCaption(label);
    }
    updateText();
    invalidate();
}

void AM_View_EditMenus::bindColourComponent(AM_ViewControl* target, AM_Colour* bound, int32_t kind)
{
    owner = target;
    colour = bound;
    boundObject = bound;
    options = nullptr;
    valuePtr = nullptr;
    minimum = 0;
    maximum = 255;
    // A kind outside the enum's range falls back to RED, so the table of strip colours below and
    // the array index in writeComponent stay in range.
    componentKind = kind >= RED && kind <= BRIGHTNESS ? kind : RED;
    // Relies on HUE, SATURATION and BRIGHTNESS being the last kinds of the enum, in that order;
    // drawStrip and writeComponent also subtract HUE to index an HSV triple.
    isHsv = componentKind >= HUE;
    static const char* const kStripColours[] = {"trans red",   "trans green", "trans blue", "trans black",
                                                "trans white", "green",       "orange",     "trans white"};
    if (colour) {
        if (isHsv) {
            // The HSV values are derived from the current RGB before readComponent asks for one of
            // them.
            colour->rgbToHsv();
        }
        if (componentKind == HUE) {
            maximum = 360;
            value = truncated(readComponent());
        } else {
            // Components run from 0 to 1 and are shown as 0 to 255, rounded by the added half: 0.5
            // becomes 127.5 + 0.5 and shows 128. Hue is kept in degrees and cut to a whole number
            // instead.
            value = truncated(static_cast<float>(maximum) * readComponent() + 0.5f);
        }
        if (viewMan && getNumColourSlots() > TEXT_COLOUR) {
            // Replaces this control's own text colour, which draw uses to fill the bar of the
            // alpha and location kinds.
            colours[TEXT_COLOUR] = viewMan->findColour(kStripColours[componentKind]);
        }
    }
    mode = COLOUR_COMPONENT;
    invalidate();
}

bool AM_View_EditMenus::componentBound() const
{
    return mode == COLOUR_COMPONENT && colour != nullptr;
}

float AM_View_EditMenus::readComponent() const
{
    if (!colour) {
        return 0.0f;
    }
    switch (componentKind) {
    case GREEN: return colour->getGreen();
    case BLUE: return colour->getBlue();
    case ALPHA: return colour->getAlpha();
    case LOCATION: return colour->getLocation();
    case HUE: return colour->getHue();
    case SATURATION: return colour->getSaturation();
    case BRIGHTNESS: return colour->getValue();
    default: return colour->getRed();
    }
}

// Needs a bound colour; applyValue checks for it before calling. The setters take whole sets, so
// the current components are read first and the untouched ones are handed back unchanged.
void AM_View_EditMenus::writeComponent(float amount)
{
    float rgba[4] = {colour->getRed(), colour->getGreen(), colour->getBlue(), colour->getAlpha()};
    float hsv[3] = {colour->getHue(), colour->getSaturation(), colour->getValue()};
    switch (componentKind) {
    case LOCATION: colour->setLocation(amount); return;
    case HUE:
    case SATURATION:
    case BRIGHTNESS:
        hsv[componentKind - HUE] = amount;
        // This writes the HSV side of the colour; applyValue follows it with hsvToRgb for these
        // kinds.
        colour->setHsv(hsv[0], hsv[1], hsv[2]);
        return;
    default:
        // Red, green, blue and alpha use the kind itself as the index, so these four must keep the
        // enum values 0 to 3.
        rgba[componentKind] = amount;
        colour->setRGBAf(rgba[0], rgba[1], rgba[2], rgba[3]);
        return;
    }
}

// --- text and values --------------------------------------------------------------

void AM_View_EditMenus::updateText()
{
    switch (mode) {
    case COLOUR_SLOT: {
        const AM_Colour* shown = owner ? owner->getColour(slotIndex) : nullptr;
        printFormatted(textBuffer, "%s", shown ? shown->getName() : kMissing);
        break;
    }
    case GRAPHIC_SLOT: {
        const AM_Graphic* shown = owner ? owner->getGraphic(slotIndex) : nullptr;
        printFormatted(textBuffer, "%s", shown ? shown->getName() : kMissing);
        break;
    }
    case PORT: {
        const ParamDef* p = owner ? owner->getPortParameter(slotIndex) : nullptr;
        AM_View_Interface* bridge = owner ? owner->getBridge() : nullptr;
        if (!p) {
            printFormatted(textBuffer, "%s", kMissing);
        } else if (const AM_ModuleDirectoryEntry* module = bridge ? bridge->getModuleEntry(p->moduleId) : nullptr) {
            // The short name is read up to 32 characters at most, so a name that fills its field
            // without a terminator is not overrun.
            printFormatted(textBuffer, "%s: %s", std::string_view(module->shortName, strnlen(module->shortName, 32)),
                           p->longNameView());
        }
        break;
    }
    case TEXT: {
        // strnlen stops at the capacity in case the bound buffer has no terminator. The result is
        // cut again to SHOWN_TEXT, and textBuffer needs one byte more than that for the terminator
        // written below.
        const size_t length = text && maxTextLength > 0 ? strnlen(text, static_cast<size_t>(maxTextLength)) : 0;
        const size_t shown = std::min(length, static_cast<size_t>(SHOWN_TEXT));
        if (text) {
            std::memcpy(textBuffer, text, shown);
        }
        textBuffer[shown] = '\0';
        break;
    }
    default: break;
    }
}

// Common end of the number, colour and property edits. The caller changes value, or the property
// itself, first; this clamps and stores it, then sends VALUE_CHANGED, so the owner already finds
// the new content when the message arrives.
void AM_View_EditMenus::applyValue()
{
    switch (mode) {
    case VALUE:
        // Nested min and max instead of std::clamp, which is undefined for a range whose low end
        // is above its high end. Here such a range simply yields the minimum.
        value = std::max(std::min(value, maximum), minimum);
        if (valuePtr && *valuePtr != value) {
            *valuePtr = value;
            invalidate();
        }
        if (owner) {
            owner->invalidate();
        }
        break;
    case COLOUR_COMPONENT:
        value = std::clamp(value, 0, std::max(maximum, 0));
        if (colour) {
            // Hue is stored in degrees, the other components from 0 to 1: a value of 51 is written
            // as 0.2, a hue of 51 as 51.
            const float scale = componentKind == HUE ? 1.0f : 1.0f / 255.0f;
            const float amount = static_cast<float>(value) * scale;
            if (readComponent() != amount) {
                writeComponent(amount);
                invalidate();
            }
            // The RGB values must follow an HSV edit, since drawStrip and the colour clipboard
            // read RGB. This runs even if the component already had the amount.
            if (isHsv) {
                colour->hsvToRgb();
            }
        }
        if (owner) {
            // The owner gets a wheel call with a step of 0 here, unlike the other modes, which
            // invalidate it directly.
            owner->mouseWheel(0, 0);
        }
        break;
    case PROPERTY:
        if (owner) {
            owner->invalidate();
        }
        break;
    default: break;
    }
    if (owner) {
        owner->handleMessage(this, AM_ControlMessage::VALUE_CHANGED, 0, nullptr);
    }
    invalidate();
}

// Adds the option names to the menu the caller has just opened. Each tag carries the offset from
// minimum, not the number itself: for a range of 2 to 4 the offsets are 0 to 2, and a current
// value of 3 puts the check mark on offset 1. Returns the checked entry's number, or 0 if there is
// none.
int32_t AM_View_EditMenus::buildOptionsMenu()
{
    if (!options || minimum > maximum || !viewMan) {
        return 0;
    }
    int32_t checked = 0;
    for (int32_t i = 0; i <= maximum - minimum; ++i) {
        const char* option = optionAt(options, i);
        // The list may be shorter than the range; its end mark ends the menu as well.
        if (!option) {
            break;
        }
        const bool current = i == value - minimum;
        const int32_t entry =
            viewMan->addMenuItem(0, command(i, kOptionCommand), option, 0,
                                 AM_MenuTable::CHECKABLE | (current ? AM_MenuTable::CHECKED : 0u), nullptr);
        if (current && entry > 0) {
            checked = entry;
        }
    }
    return checked;
}

// --- input ----------------------------------------------------------------------

void AM_View_EditMenus::openTargetMenu(const float point[2])
{
    AM_View_Interface* bridge = owner ? owner->getBridge() : nullptr;
    if (!owner || !viewMan) {
        return;
    }
    if (mode == COLOUR_SLOT) {
        if (slotIndex < 0 || slotIndex >= owner->getNumColourSlots()) {
            return;
        }
        viewMan->openMenu(owner, point, AM_MenuTable::EDITOR_MENU_TAG);
        // Each entry carries the slot number in its tag and the object to set as its data; "None"
        // has null data.
        viewMan->addMenuItem(0, command(slotIndex, kColourCommand), "None", 0, 0, nullptr);
        viewMan->addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
        viewMan->addSubMenu(0, "Standard", 0, false);
        viewMan->addSubMenu(0, "Default", 0, false);
        // The request for colour entries goes out between openMenu and runMenu, while the menu is
        // being filled. The array is local, so a receiver must not keep its address.
        int32_t words[4] = {0, AM_ControlMessage::COLOUR_ENTRIES, slotIndex, 0};
        owner->broadcast(FLAG_COLOUR, AM_ControlMessage::ANSWER_REQUEST, AM_ControlMessage::COLOUR_ENTRIES, words);
    } else if (mode == GRAPHIC_SLOT) {
        if (slotIndex < 0 || slotIndex >= owner->getNumGraphicSlots()) {
            return;
        }
        viewMan->openMenu(owner, point, AM_MenuTable::EDITOR_MENU_TAG);
        // With nothing copied the entry is still added, under the title "Paste Copied" and with
        // null data.
        AM_Graphic* copied = viewMan->getCopiedGraphic();
        const std::string title = copied ? formatText("Paste %s", copied->getName()) : std::string("Paste Copied");
        viewMan->addMenuItem(0, command(slotIndex, kGraphicCommand), title.c_str(), 0, AM_MenuTable::OWNED_TITLE,
                             copied);
        viewMan->addGraphicsMenu(0, command(slotIndex, kGraphicCommand));
    } else if (mode == PORT) {
        const PortDefinition* definition = owner->getPortDefinition(slotIndex);
        if (!definition || !bridge) {
            return;
        }
        viewMan->openMenu(owner, point, AM_MenuTable::EDITOR_MENU_TAG);
        const ParamDef* connected = owner->getPortParameter(slotIndex);
        // -1 matches no parameter index, so an unconnected port leaves the list without a check
        // mark.
        const int32_t current = connected ? connected->index : -1;
        const int32_t modules = bridge->getNumModules();
        int32_t module = getSelectedModule();
        // A selection that does not exist in this bridge falls back to module 0, whose parameters
        // are then listed.
        if (module < 0 || module >= modules) {
            module = 0;
        }
        const AM_ModuleDirectoryEntry* shown = bridge->getModuleEntry(module);
        const std::string title = formatText("Module: %s", shown ? shown->longName : "");
        const int32_t moduleMenu = viewMan->addSubMenu(0, title.c_str(), 0, true);
        // 0 stands for the top level in the addMenuItem calls, so without a valid submenu number
        // the loop is skipped; otherwise the modules would land among the parameters.
        for (int32_t m = 0; moduleMenu > 0 && m < modules; ++m) {
            const AM_ModuleDirectoryEntry* entry = bridge->getModuleEntry(m);
            viewMan->addMenuItem(moduleMenu, command(m, kModuleCommand), entry ? entry->longName : "", 0,
                                 AM_MenuTable::CHECKABLE | (m == module ? AM_MenuTable::CHECKED : 0u), nullptr);
        }
        for (int32_t i = 0; i < bridge->getNumParameters(); ++i) {
            const ParamDef* p = bridge->getParameterRecord(i, false);
            // Only parameters that can be connected are listed: visible, of the chosen module and
            // of a type the port accepts.
            if (!p || (p->flags & AM_ParamFlagHidden) || p->moduleId != module || !definition->accepts(p->type)) {
                continue;
            }
            // The target's command 6 connects the port named in the high
            // bits, so they carry the bound port, not the parameter's index.
            viewMan->addMenuItem(0, command(slotIndex, kParameterCommand), p->longName, 0,
                                 AM_MenuTable::CHECKABLE | (i == current ? AM_MenuTable::CHECKED : 0u),
                                 const_cast<ParamDef*>(p));
        }
    } else {
        return;
    }
    viewMan->runMenu(0, 0);
    // The choice may already have changed the slot or port.
    onTimer();
}

// True asks for the drag that follows and is returned only where mouseDrag has work to do, after
// the start point was stored. Every other case finishes within the click and returns false.
bool AM_View_EditMenus::mouseDown(const float point[2], int32_t modifiers)
{
    switch (mode) {
    case VALUE:
        // A range of 0 to 1 is a switch: a click flips it with 1 - value. This comes before the
        // options test, so a list over that range toggles without opening a menu.
        if (minimum == 0 && maximum == 1) {
            value = 1 - value;
            applyValue();
            return false;
        }
        if (options && viewMan) {
            viewMan->openMenu(this, point, 0);
            // The current option carries the check mark; runMenu's value is a
            // mode word, and an entry number there (4 to 7, 12...) would set
            // its alternates bit (0x4).
            buildOptionsMenu();
            viewMan->runMenu(0, 0);
            return false;
        }
        dragStart[0] = point[0];
        dragStart[1] = point[1];
        return true;
    case COLOUR_SLOT:
    case GRAPHIC_SLOT:
    case PORT: openTargetMenu(point); return false;
    case COLOUR_COMPONENT:
        if (modifiers & AM_InputModifier::CONTEXT) {
            if (viewMan) {
                viewMan->openMenu(this, point, 0);
                viewMan->addMenuItem(0, command(1, kOwnCommand), "copy", 0, 0, nullptr);
                // Paste is offered only after a copy; handleMenuCommand tests the flag again
                // before it uses the values.
                if (clipboard.full) {
                    viewMan->addMenuItem(0, command(2, kOwnCommand), "paste", 0, 0, nullptr);
                }
                viewMan->runMenu(0, 0);
            }
            return false;
        }
        dragStart[0] = point[0];
        dragStart[1] = point[1];
        return true;
    case LAYER:
        if (owner) {
            owner->setCurrentLayer(slotIndex);
        }
        invalidate();
        return false;
    case PROPERTY:
        // The bool is flipped in place, so applyValue has nothing to clamp or store here and only
        // redraws and informs the owner.
        if (property.kind == PropertyEntry::BOOLEAN && property.value) {
            bool* flag = static_cast<bool*>(property.value);
            *flag = !*flag;
            applyValue();
        }
        return false;
    default: return false;
    }
}

void AM_View_EditMenus::mouseDrag(const float point[2])
{
    if (mode == VALUE) {
        // 5 pixels up raise the value by one; the rest of the way is dropped.
        const int32_t steps = truncated((dragStart[1] - point[1]) / 5.0f);
        // The start point stays put until a full step is reached, so slow movements of less than 5
        // pixels add up instead of being lost.
        if (steps == 0) {
            return;
        }
        dragStart[0] = point[0];
        dragStart[1] = point[1];
        value += steps;
        applyValue();
    } else if (mode == COLOUR_COMPONENT) {
        // One pixel to the right raises the component by one; the vertical movement has no effect.
        // The sum is cut to a whole number, and applyValue keeps it in range.
        value = truncated(static_cast<float>(value) + (point[0] - dragStart[0]));
        dragStart[0] = point[0];
        dragStart[1] = point[1];
        applyValue();
    }
}

void AM_View_EditMenus::mouseUp(const float*) {}

void AM_View_EditMenus::mouseWheel(float step, int32_t)
{
    // The wheel moves integers by whole steps only, so a step of 0.4 changes nothing; the float
    // branch below uses the step uncut.
    const int32_t steps = truncated(step);
    if (mode == VALUE || mode == COLOUR_COMPONENT) {
        value += steps;
        applyValue();
    } else if (mode == PROPERTY && property.kind == PropertyEntry::FLOAT && property.value) {
        // The wheel step is scaled by the row's own step: 2 notches at 0.05 add 0.1. Taking the
        // larger of the two limits as the upper bound keeps std::clamp defined when the maximum
        // lies below the minimum.
        float* bound = static_cast<float*>(property.value);
        *bound = std::clamp(*bound + step * property.step, property.min, std::max(property.min, property.max));
        if (owner) {
            owner->unknownProperty(property.name);
        }
        applyValue();
    }
}

void AM_View_EditMenus::doubleClick(const float*, int32_t)
{
    if (mode == TEXT) {
        if (text && maxTextLength > 0 && viewMan) {
            // The result does not come back from this call; a TEXT_INPUT_FINISHED message reports
            // it, and handleMessage then refreshes the shown text.
            viewMan->requestTextInput(this, maxTextLength, text, nullptr);
        }
    } else if (mode == PROPERTY && property.kind == PropertyEntry::FLOAT && property.value) {
        *static_cast<float*>(property.value) = property.defaultValue;
        applyValue();
    }
}

void AM_View_EditMenus::handleMessage(AM_Object* sender, int32_t type, int32_t messageValue, void* data)
{
    // 67 outside edit mode: the bound text was typed. In edit mode the
    // base's rename of this control answers it.
    if (type == AM_ControlMessage::TEXT_INPUT_FINISHED && !(state & STATE_EDIT)) {
        updateText();
        invalidate();
        return;
    }
    AM_ViewControl::handleMessage(sender, type, messageValue, data);
}

// Polls the bound target, since code elsewhere can change it without telling this control. Each
// mode compares with what is on show and redraws only on a difference; a hidden control does no
// work.
void AM_View_EditMenus::onTimer()
{
    if (!isShown(true)) {
        return;
    }
    switch (mode) {
    case VALUE:
        if (valuePtr && *valuePtr != value) {
            value = *valuePtr;
            invalidate();
        }
        break;
    case COLOUR_SLOT:
    case GRAPHIC_SLOT:
    case PORT: {
        const void* current = nullptr;
        if (owner) {
            current = mode == COLOUR_SLOT ? static_cast<const void*>(owner->getColour(slotIndex))
                      : mode == GRAPHIC_SLOT ? static_cast<const void*>(owner->getGraphic(slotIndex))
                                             : static_cast<const void*>(owner->getPortParameter(slotIndex));
        }
        // Compares identity only: a slot that now holds another object, or none, gets a new text.
        // The pointer is not followed here, so an object that has gone does no harm as a
        // remembered address.
        if (current != boundObject) {
            boundObject = current;
            updateText();
            invalidate();
        }
        break;
    }
    case TEXT: {
        const size_t length = text && maxTextLength > 0 ? strnlen(text, static_cast<size_t>(maxTextLength)) : 0;
        const size_t shown = std::min(length, static_cast<size_t>(SHOWN_TEXT));
        // The lengths are compared first, so memcmp only runs over bytes present in both buffers.
        // Text beyond SHOWN_TEXT is never displayed and its changes cause no redraw.
        if (std::strlen(textBuffer) != shown || (text && std::memcmp(textBuffer, text, shown) != 0)) {
            updateText();
            invalidate();
        }
        break;
    }
    case COLOUR_COMPONENT:
        if (colour) {
            float current = readComponent();
            if (componentKind != HUE) {
                // Must stay the same rounding as in bindColourComponent. The added half also keeps
                // an edit stable: 128 is written as 128/255 and reads back as 128, where plain
                // truncation could give 127 and a needless redraw.
                current = current * static_cast<float>(maximum) + 0.5f;
            }
            if (truncated(current) != value) {
                value = truncated(current);
                invalidate();
            }
        }
        break;
    default: break;
    }
}

// --- menus --------------------------------------------------------------------

bool AM_View_EditMenus::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index,
                                          const AM_MenuEntry& entry)
{
    // Index 0 counts as handled and changes nothing.
    if (index == 0) {
        return true;
    }
    const int32_t code = AM_MenuTag(entry.tag).code();
    const int32_t arg = AM_MenuTag(entry.tag).value();
    if (menuTag == AM_MenuTable::EDITOR_MENU_TAG && entry.tag == kIterateTag) {
        iterate = !iterate;
        return true;
    }
    if (menuTag == 0 && code == kOptionCommand) {
        if (mode == VALUE) {
            // Entry i names minimum + i, as the menu and the text show it.
            value = minimum + arg;
            applyValue();
            if (owner) {
                // The owner refills its inspector after an option was chosen, which the click
                // toggle, drag and wheel do not request.
                owner->fillInspector();
            }
        }
        return true;
    }
    if (menuTag == 0 && code == kOwnCommand) {
        if (mode == GRAPHIC_SLOT && arg == 1 && owner && viewMan) {
            owner->setGraphicSlot(viewMan->getCopiedGraphic(), slotIndex);
            return true;
        }
        if (mode == COLOUR_COMPONENT && colour) {
            if (arg == 1) {
                clipboard.rgba[0] = colour->getRed();
                clipboard.rgba[1] = colour->getGreen();
                clipboard.rgba[2] = colour->getBlue();
                clipboard.rgba[3] = colour->getAlpha();
                clipboard.full = true;
            } else if (arg == 2 && clipboard.full) {
                colour->setRGBAf(clipboard.rgba[0], clipboard.rgba[1], clipboard.rgba[2], clipboard.rgba[3]);
                // The pasted values are RGB, so the HSV side is brought into line for the hue,
                // saturation and brightness kinds. This control's own number follows at the next
                // onTimer, which reads the component back.
                colour->rgbToHsv();
                if (owner) {
                    owner->invalidate();
                }
            }
            return true;
        }
    }
    return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
}

int32_t AM_View_EditMenus::buildEditMenu(const float point[2], bool show)
{
    return AM_TextControlSupport::buildEditMenu(viewMan, this, name, point, show, [&](AM_ViewManBase&) {
        // The base adds its entries with show set to false whatever the caller asked for; the
        // caller's show goes to AM_TextControlSupport, and the separator and "iterate" follow the
        // base's entries.
        AM_ViewControl::buildEditMenu(point, false);
        viewMan->addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
        viewMan->addMenuItem(0, kIterateTag, "iterate", 0,
                             AM_MenuTable::CHECKABLE | (iterate ? AM_MenuTable::CHECKED : 0u), nullptr);
    });
}

// --- script lines and clones ------------------------------------------------------

void AM_View_EditMenus::cloned(AM_ViewControl* newControl)
{
    // The twin gets the layout settings and the iterate flag, but this code hands over no binding:
    // it has to be bound to its own target. A control of another type is left as the base made it.
    AM_ViewControl::cloned(newControl);
    if (auto* twin = dynamic_cast<AM_View_EditMenus*>(newControl)) {
        twin->iterate = iterate;
        twin->alignX = alignX;
        twin->alignY = alignY;
        twin->fontSize = fontSize;
        twin->textOffsetY = textOffsetY;
    }
}

void AM_View_EditMenus::writeLayoutProperties(std::FILE* file)
{
    if (!file) {
        return;
    }
    AM_ViewControl::writeLayoutProperties(file);
    // The line is written only when the flag is set, so a script without it leaves the flag as it
    // was.
    if (iterate) {
        std::fprintf(file, "\nPROPERTY control='%s' name='iterate' id='1' value='yes'", scriptName(name).c_str());
    }
}

void AM_View_EditMenus::readLayoutProperty(const char* key, int32_t id, const char* propertyValue)
{
    AM_ViewControl::readLayoutProperty(key, id, propertyValue);
    // Any value sets the flag: the writer only ever writes 'yes'.
    if (key && std::strcmp(key, "iterate") == 0) {
        iterate = true;
    }
}

// --- drawing ----------------------------------------------------------------------

void AM_View_EditMenus::drawStrip(AM_Context& context, const Rect& strip)
{
    const float plain[3] = {colour->getRed(), colour->getGreen(), colour->getBlue()};
    float hsv[3] = {};
    rgbToHsv(plain, hsv);
    const int32_t columns = std::max(truncated(strip.width), 0);
    // One column shows the component at 0; no division by a width of zero.
    const float step = columns > 1 ? (componentKind == HUE ? 360.0f : 1.0f) / static_cast<float>(columns - 1) : 0.0f;
    const float alpha = colour->getAlpha();
    for (int32_t i = 0; i < columns; ++i) {
        const float amount = static_cast<float>(i) * step;
        float rgb[3] = {plain[0], plain[1], plain[2]};
        if (isHsv) {
            float varied[3] = {hsv[0], hsv[1], hsv[2]};
            varied[componentKind - HUE] = amount;
            hsvToRgb(varied[0], varied[1], varied[2], rgb);
        } else {
            rgb[componentKind] = amount;
        }
        context.setColourRGBA(rgb[0], rgb[1], rgb[2], alpha);
        context.fillRect({strip.x + static_cast<float>(i), strip.y, 1.0f, strip.height});
    }
    const float fraction = componentKind == HUE ? readComponent() / 360.0f : readComponent();
    // A black bar 3 units wide with a white line in its middle, visible on light and dark columns
    // alike. At fraction 0.5 of a strip starting at 0 and 100 wide, black covers 48 to 51 and
    // white 49 to 50.
    const float markerX = fraction * strip.width + strip.x - 2.0f;
    context.setColourRGBA32(0x000000FF);
    context.fillRect({markerX, strip.y, 3.0f, strip.height});
    context.setColourRGBA32(0xFFFFFFFF);
    context.fillRect({markerX + 1.0f, strip.y, 1.0f, strip.height});
}

void AM_View_EditMenus::draw(AM_Context& context)
{
    const Rect r{bounds[0], bounds[1], bounds[2], bounds[3]};
    context.setFontSize(fontSize);
    if (const AM_Colour* background = getColour(BACKGROUND)) {
        context.setColour(background);
        context.fillRect(r);
    }
    if (const AM_Colour* border = getColour(BORDER)) {
        context.setColour(border);
        // Moved in by half a unit so that the 1 unit wide line, centred on its path, stays inside
        // the bounds.
        context.strokeRect({r.x + 0.5f, r.y + 0.5f, r.width - 1.0f, r.height - 1.0f}, 1.0f);
    }
    const AM_Colour* textColour = getColour(TEXT_COLOUR);
    auto useTextColour = [&]() {
        if (textColour) {
            context.setColour(textColour);
        } else {
            context.setColourRGBA32(0x000000FF);
        }
    };
    // Set before the mode is examined, because both the texts and the bar for alpha and location
    // are painted with the current colour.
    useTextColour();
    const Rect box{r.x, r.y + textOffsetY, r.width, r.height};
    const bool centred = alignY == 1;
    // A list of names takes precedence over the mode. A number without a name, outside the list,
    // draws no text rather than the bare number.
    if (options) {
        if (const char* option = optionAt(options, value - minimum)) {
            context.drawText(option, box, alignX, centred);
        }
        return;
    }
    switch (mode) {
    case VALUE: context.drawText(formatText("%d", value).c_str(), box, alignX, centred); break;
    case COLOUR_SLOT:
    case GRAPHIC_SLOT:
    case PORT:
    case TEXT: context.drawText(textBuffer, box, alignX, centred); break;
    case LAYER:
        if (const char* layerName = owner ? owner->getLayerName(slotIndex) : nullptr) {
            // The owner's current layer is marked by a leading star; mouseDown makes this layer
            // the current one.
            const bool current = owner->getCurrentLayer() == slotIndex;
            context.drawText(formatText(current ? "* %s" : "%s", layerName).c_str(), box, 0, centred);
        }
        break;
    case PROPERTY:
        if (property.kind == PropertyEntry::BOOLEAN && property.value) {
            context.drawText(*static_cast<const bool*>(property.value) ? "YES" : "NO", box, alignX, centred);
        } else if (property.kind == PropertyEntry::FLOAT && property.value) {
            const float shown = *static_cast<const float*>(property.value);
            // Rows with a step finer than 0.01 get four decimals, as a single step would not show
            // with two.
            context.drawText(formatText(property.step < 0.01f ? "%.4f" : "%.2f", shown).c_str(), box, 0, centred);
        }
        break;
    case COLOUR_COMPONENT: {
        const Rect inner{r.x + 1.0f, r.y + 1.0f, r.width - 2.0f, r.height - 2.0f};
        if (componentKind == ALPHA || componentKind == LOCATION) {
            // Without a colour the bar falls back to the last number over the range, and to empty
            // when the maximum is 0, which avoids a division by zero.
            const float fraction = colour    ? readComponent()
                                   : maximum ? static_cast<float>(value) / static_cast<float>(maximum)
                                             : 0.0f;
            context.fillRect({inner.x, inner.y, inner.width * fraction, inner.height});
        } else if (componentBound()) {
            drawStrip(context, inner);
        }
        break;
    }
    default: break;
    }
}
