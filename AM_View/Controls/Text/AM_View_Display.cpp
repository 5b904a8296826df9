/*
 * Ties a display's ports to parameters and turns the stored value into text, a graphic position or
 * a page of a client pane. connectParameter must run first: it sets the range and picks one text
 * source, an option list or the bridge's value names, which textOf and postValueInfo then consult.
 * Later values arrive through parameterValueChanged, which stores them and turns the pane; the
 * meter is instead polled by onTimer, which asks for a redraw on a change. draw works from this
 * stored state alone and never asks the bridge for the value. The layout methods save and restore
 * the options and find the client pane again by its name.
 */
#include "AM_View/Controls/Text/AM_View_Display.h"

#include "AM_View/AM_OptionListRegistry.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/Text/AM_TextControlSupport.h"
#include "AM_View/Controls/Text/AM_TextLayout.h"
#include "AudioModulesFrame/AM_CustomParams.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "AudioModulesFrame/AM_ValueToString.h"
#include "ObjectLibrary/AM_PreferencesText.h"
#include "ObjectLibrary/AM_Logger.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

const int32_t kValueTypes[] = {AM_ParamTypeInteger, AM_ParamTypeParamIndex};
const int32_t kMeterTypes[] = {AM_ParamTypeMeter};
const int32_t kTargetTypes[] = {AM_ParamTypeReal};
// The third field is the length of the type array beside it, so adding a type means raising the
// count as well. The ids match PORT_VALUE, PORT_METER and PORT_TARGET.
const PortDefinition kPorts[] = {
    {0, "integer", 2, kValueTypes}, {1, "meter", 1, kMeterTypes}, {2, "target", 1, kTargetTypes}};
// The order must follow the COLOUR_ constants, since draw fetches colours by index; the graphic
// names below follow the GRAPHIC_ constants in the same way.
const char kColourSlots[][32] = {"Background", "Border", "Text", "TextInactive"};
const char kGraphicSlots[][32] = {"DisplayBackground", "DisplayValue"};
// Indexed by DragMode, so 0, 1 and 2 show as "auto", "force drag" and "force menu".
const char kDragModeNames[][32] = {"auto", "force drag", "force menu", ""};

constexpr uint32_t kSourceSelector = 0x10;
constexpr uint32_t kNoInfoText = 0x100;
constexpr uint32_t kTrigger = 0x80000000u;

// A float rounded to a whole number within the 32-bit range (0 for NaN).
int32_t roundedOf(float v)
{
    // Halves round upwards: 2.5 gives 3 and -2.5 gives -2. Infinities give 0 like NaN. The clamp
    // comes before the cast because converting a float outside the int32_t range is undefined.
    return std::isfinite(v) ? static_cast<int32_t>(std::clamp(std::floor(v + 0.5f), -2.0e9f, 2.0e9f)) : 0;
}

// The option-list name a list parameter carries after its unit text (the
// unit field holds "unit\0list\0"); empty when there is none.
std::string optionListNameOf(const ParamDef& p)
{
    const size_t unitLength = strnlen(p.unit, ParamDef::unitSize);
    // A unit text that fills the field, or leaves room for its terminator only, has no second
    // string behind it; reading on would leave the array.
    if (unitLength + 1 >= ParamDef::unitSize) {
        return {};
    }
    // With "dB\0Waves\0" unitLength is 2, so the list name starts at offset 3 and may use the
    // remaining unitSize - 3 bytes. The bounded length also copes with a name that has no
    // terminator.
    const char* list = p.unit + unitLength + 1;
    return std::string(list, strnlen(list, ParamDef::unitSize - unitLength - 1));
}

} // namespace

AM_View_Display::AM_View_Display(AM_ViewManBase* owner, const float rect[4])
    : AM_FontControl(owner, rect)
{
    nameAfterType();
    setCreator(&create);
    // The 3, 4 and 2 are the lengths of kPorts, kColourSlots and kGraphicSlots and must change
    // with them.
    registerColourGraphicSlots(0, 3, kPorts, 0, nullptr, 4, kColourSlots, 2, kGraphicSlots, false);
}

AM_View_Display::~AM_View_Display()
{
    // A drag cut short: the overlay place and the drop target go with the
    // display. The hidden overlays stay hidden: the tree they are searched
    // in may be going too.
    if (targetDragging && viewMan) {
        viewMan->removeOverlayPane(this);
        viewMan->targetBeam.dropTarget = nullptr;
    }
}

AM_ViewControl* AM_View_Display::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_View_Display(owner, rect);
}

void AM_View_Display::handleMessage(AM_Object* sender, int32_t type, int32_t messageValue, void* data)
{
    if (type == AM_ControlMessage::FORGET_CONTROL && sender) {
        // The sender is inside its destructor: compared as an object only.
        if (clientPane && static_cast<AM_Object*>(clientPane) == sender) {
            clientPane = nullptr;
        }
        // The beam is the view manager's, not this display's, so the drop target is checked
        // whether or not this display is the one dragging.
        if (viewMan && viewMan->targetBeam.dropTarget &&
            static_cast<AM_Object*>(viewMan->targetBeam.dropTarget) == sender) {
            viewMan->targetBeam.dropTarget = nullptr;
        }
    }
    AM_FontControl::handleMessage(sender, type, messageValue, data);
}

// The base's rows come first and the return value is the total, so the caller's array needs room
// for six rows more than the base writes. The rows point straight at this display's fields and
// must not be used after it is gone.
int32_t AM_View_Display::getPropertyNames(PropertyEntry* out)
{
    using E = PropertyEntry;
    int32_t n = AM_FontControl::getPropertyNames(out);
    out[n++] = makePropertyRow("Value Menu upside down", E::BOOLEAN, &valueMenuUpsideDown, 0, 1, 0, 1);
    out[n++] = makePropertyRow("Sort Menu alphabetically", E::BOOLEAN, &sortMenu, 0, 1, 0, 1);
    out[n++] = makePropertyRow("normedMouseTravel", E::INTEGER, &normedMouseTravel, 0, 100, 0, 1);
    out[n++] = makePropertyRow("inactiveValue", E::INTEGER, &inactiveValue, -100, 100, 0, 1);
    out[n++] = makePropertyRow("only On-Off Feedback", E::BOOLEAN, &onOffFeedback, 0, 1, 0, 1);
    out[n++] = makePropertyRow("Drag Mode", E::INTEGER, &dragMode, 0, 2, 0, 1, kDragModeNames);
    return n;
}

// --- parameter kinds ---------------------------------------------------------------

bool AM_View_Display::isTarget() const
{
    const PortRecord* record = ports.empty() ? nullptr : &ports[PORT_VALUE];
    return record && record->parameter && record->parameter->kind() == AM_ParamTypeParamIndex;
}

bool AM_View_Display::isInteger() const
{
    const PortRecord* record = ports.empty() ? nullptr : &ports[PORT_VALUE];
    return record && record->parameter && record->parameter->kind() == AM_ParamTypeInteger;
}

// False for an unbound port and for a range of a single value, where there is nothing to choose.
bool AM_View_Display::usable() const
{
    const PortRecord* record = ports.empty() ? nullptr : &ports[PORT_VALUE];
    return record && record->parameter && record->parameter->minimum != record->parameter->maximum;
}

bool AM_View_Display::isTrigger() const
{
    const PortRecord* record = ports.empty() ? nullptr : &ports[PORT_VALUE];
    return record && record->parameter && (record->parameter->flags & kTrigger) != 0;
}

// An unbound port has no mask to ask, so it lets every value through.
bool AM_View_Display::allowed(int32_t v) const
{
    const PortRecord* record = ports.empty() ? nullptr : &ports[PORT_VALUE];
    return !record || !record->parameter || AM_View_Interface::acceptsValue(*record->parameter, v);
}

// The entry is the rounded distance from the minimum: with minimum -2 and v 0.6 it is floor(3.1) =
// 3. The range is tested while the number is still a double, because casting a negative, NaN or
// huge value to size_t is undefined. The returned pointer leads into valueNames and dies when
// connectParameter refills it.
const FixedString32* AM_View_Display::nameOf(float v) const
{
    const double entry = std::floor(static_cast<double>(v) - static_cast<double>(minimum) + 0.5);
    if (!std::isfinite(entry) || entry < 0.0 || entry >= static_cast<double>(valueNames.size())) {
        return nullptr;
    }
    return &valueNames[static_cast<size_t>(entry)];
}

const AM_OptionItem* AM_View_Display::optionItemOf(int32_t v) const
{
    if (!optionList) {
        return nullptr;
    }
    for (const AM_OptionItem& item : optionList->items) {
        // An item of value -1 with no text or just "-" does not count as a value, so -1 is found
        // only if an item gives it a real text. When several items share a value, the first one
        // wins.
        if (item.value == v && !(item.value == -1 && (item.text.empty() || item.text == "-"))) {
            return &item;
        }
    }
    return nullptr;
}

// --- binding and values ----------------------------------------------------------------

void AM_View_Display::connectParameter(int32_t port, const ParamDef* p)
{
    const PortDefinition* definition = getPortDefinition(port);
    // A null parameter or a type the port does not accept leaves range, names and list as they
    // were; the base is still told below.
    const bool accepted = p && definition && definition->accepts(p->type);
    if (port == PORT_METER && accepted) {
        meterMinimum = p->minimum;
        meterMaximum = p->maximum;
        meterValue = 0.0f;
        setNeedsTimer(true);
    } else if (port == PORT_VALUE && accepted) {
        // Both text sources are dropped before the kind is looked at. A parameter target therefore
        // ends up with neither, which is what lets textOf reach its target branch.
        valueNames.clear();
        optionList = nullptr;
        if (p->kind() == AM_ParamTypeInteger) {
            minimum = p->minimum;
            maximum = p->maximum;
            defaultValue = p->defaultValue;
            const PluginIdentity* product = viewMan ? viewMan->getProductRecord() : nullptr;
            const std::string productName = product ? product->pluginName : "";
            const std::string listName = optionListNameOf(*p);
            // The flag counts only with a maximum above 10, and then wins over a list named by the
            // parameter itself. With a maximum of 10 the named list, if there is one, is used.
            if (maximum > 10.0f && (p->flags & kSourceSelector)) {
                optionList = OptionListRegistry::findOptionList("ModulationMenu", productName);
            } else if (!listName.empty()) {
                optionList = OptionListRegistry::findOptionList(listName, productName);
                if (!optionList) {
                    logMessage("display '%s': option list '%s' of %s is missing; the value names are used", name,
                               listName.c_str(), std::string(p->shortNameView()).c_str());
                }
            }
            // Tested again rather than chained to the lookups, so that a list that was not found
            // falls through to the value names. A list that was found also overrides any drag mode
            // set earlier.
            if (optionList) {
                dragMode = DRAG_FORCE_MENU;
            } else if (AM_View_Interface* bridge = getBridge()) {
                valueNames = bridge->buildValueNames(p);
                // The bridge ends the table with an empty entry.
                if (!valueNames.empty() && valueNames.back().empty()) {
                    // Without this, nameOf would answer the empty entry for the value one past the
                    // last name, and textOf would show nothing instead of the number.
                    valueNames.pop_back();
                }
            }
        }
    }
    // Comes last, so that a call back from the base would already find the new range and texts.
    AM_FontControl::connectParameter(port, p);
}

// The span refers to the list's own items and copies nothing, so it is valid only as long as the
// list is left unchanged.
std::span<const AM_OptionItem> AM_View_Display::getValueNames(int32_t port)
{
    if (port == PORT_VALUE && optionList) {
        return {optionList->items.data(), optionList->items.size()};
    }
    return AM_FontControl::getValueNames(port);
}

void AM_View_Display::parameterValueChanged(int32_t port, const void* arriving)
{
    AM_FontControl::parameterValueChanged(port, arriving);
    // A null value or an unbound port keeps the last stored value.
    if (port != PORT_VALUE || !arriving || !getPortParameter(PORT_VALUE)) {
        return;
    }
    value = *static_cast<const float*>(arriving);
    if (clientPane) {
        // Pages count from the minimum: with minimum 1 a value of 3 turns to page 2. The bounds
        // make the cast below well defined; turnClientPane then checks the page against the layers
        // the pane really has.
        const double page = std::floor(static_cast<double>(value) - static_cast<double>(minimum) + 0.5);
        if (std::isfinite(page) && page >= 0.0 && page < 32.0) {
            turnClientPane(static_cast<int32_t>(page), true);
        }
    }
}

// Asking for the page already showing returns early, so repeated values neither set the layer
// again nor broadcast.
void AM_View_Display::turnClientPane(int32_t page, bool announce)
{
    if (!clientPane || page < 0 || page >= clientPane->getNumLayers() || page == clientPane->getCurrentLayer()) {
        return;
    }
    clientPane->setCurrentLayer(page);
    if (announce) {
        broadcast(0, AM_ControlMessage::CONTROLLERS_CHANGED, page, clientPane);
    }
}

// The value field is not written here; parameterValueChanged stores it when the value arrives.
void AM_View_Display::setValue(float v)
{
    setPortValue(PORT_VALUE, &v);
}

std::string AM_View_Display::textOf(float v) const
{
    if (!valueNames.empty()) {
        if (const FixedString32* entry = nameOf(v)) {
            return std::string(entry->view());
        }
        // A value outside the names (a preset or the host set it): the number.
        char number[16];
        // roundedOf stays within two thousand million either way, so the longest text is 11
        // characters and fits with its terminator.
        std::snprintf(number, sizeof number, "%d", roundedOf(v));
        return number;
    }
    if (optionList) {
        // Unlike the value names, an option list has no fallback to the number: a value without an
        // item gives an empty text.
        const AM_OptionItem* item = optionItemOf(roundedOf(v));
        return item ? item->text : std::string();
    }
    if (isTarget()) {
        const int32_t target = roundedOf(v);
        if (target == -1) {
            return "none";
        }
        AM_View_Interface* bridge = getBridge();
        // The value is used as a parameter index, so it is held against the bridge's count before
        // the lookup; an index outside it shows nothing.
        if (!bridge || target < 0 || target >= bridge->getNumParameters()) {
            return {};
        }
        const ParamDef* targetRecord = bridge->getParameterRecord(target, false);
        const AM_ModuleDirectoryEntry* module = targetRecord ? bridge->getModuleEntry(targetRecord->moduleId) : nullptr;
        if (!targetRecord || !module) {
            return {};
        }
        // The length is bounded by the array, so a module name that fills it without a terminator
        // is still read correctly.
        return std::string(module->longName, strnlen(module->longName, sizeof module->longName)) + ": " +
               std::string(targetRecord->longNameView());
    }
    return {};
}

// A null engineValue means the stored value. Text is looked for in the names, then the option
// list, then the "generic" formatter for a parameter target. If none of these applies the rounded
// number is shown: with three names from 0, a value of 7 gives "7".
void AM_View_Display::postValueInfo(int32_t port, const void* engineValue)
{
    const ParamDef* p = getPortParameter(PORT_VALUE);
    if (port != PORT_VALUE || !p) {
        AM_FontControl::postValueInfo(port, engineValue);
        return;
    }
    if (!viewMan || viewMan->isInterfaceRefreshRequested()) {
        return;
    }
    AM_ViewSlot* info = viewMan->getViewSlot(0);
    if (!info) {
        return;
    }
    const float shown = engineValue ? *static_cast<const float*>(engineValue) : value;
    std::string text;
    bool hasText = true;
    if (const FixedString32* entry = nameOf(shown)) {
        text = std::string(entry->view());
    } else if (optionList) {
        const AM_OptionItem* item = optionItemOf(roundedOf(shown));
        hasText = item != nullptr;
        text = item ? item->text : std::string();
    } else if (AM_ValueToStringObject* generic = p->kind() == AM_ParamTypeParamIndex ? findFormatter("generic")
                                                                                     : nullptr) {
        char out[valueTextCapacity] = {};
        const float rounded = static_cast<float>(roundedOf(shown));
        generic->valueToString(viewMan->getFormatterOwner(), p, &rounded, out);
        text = out;
    } else {
        text = std::to_string(roundedOf(shown));
    }
    AM_View_Interface* bridge = getBridge();
    info->module = bridge ? bridge->getModuleEntry(p->moduleId) : nullptr;
    copyUtf8Cut(info->name, p->longNameView());
    // An option-list value without an item shows no value text.
    copyUtf8Cut(info->text, hasText ? text : std::string());
    // Called once module, name and text are in place, so that the slot is complete by then.
    viewMan->setViewSlotValue(0, 1, nullptr);
}

// Nothing is posted in two cases with different answers: an unbound display returns true, a
// parameter flagged as having no information text returns false.
bool AM_View_Display::mouseEntered(const float*, const float*)
{
    const ParamDef* p = getPortParameter(PORT_VALUE);
    if (!p) {
        return true;
    }
    if (p->flags & kNoInfoText) {
        return false;
    }
    postValueInfo(PORT_VALUE, &value);
    return true;
}

void AM_View_Display::onTimer()
{
    const ParamDef* meter = getPortParameter(PORT_METER);
    AM_View_Interface* bridge = getBridge();
    // A hidden display skips the read and keeps its old reading; the first tick after it is shown
    // again catches up.
    if (!meter || !bridge || !isShown(false)) {
        return;
    }
    const float now = bridge->readMeterValue(meter->index);
    // A NaN never equals itself: it is kept once and not redrawn again.
    if (now != meterValue && !(std::isnan(now) && std::isnan(meterValue))) {
        meterValue = now;
        invalidate();
    }
}

// --- drawing -----------------------------------------------------------------------------

void AM_View_Display::draw(AM_Context& context)
{
    // Both sides are rounded, so a value of 2.4 counts as being at a default of 2.
    const bool atDefault = roundedOf(value) == roundedOf(defaultValue);
    // Leaves before the background and border too, so the display vanishes entirely at its
    // default.
    if (invisibleDefault && atDefault) {
        return;
    }
    context.setFont(font);
    context.setFontSize(fontSize);
    const Rect area{bounds[0], bounds[1], bounds[2], bounds[3]};
    if (AM_Graphic* background = getGraphic(GRAPHIC_BACKGROUND)) {
        background->draw(context, area, 1.0f);
    }
    if (AM_Colour* fill = getColour(COLOUR_BACKGROUND)) {
        context.setColour(fill);
        context.fillRect(area);
    }
    if (AM_Colour* border = getColour(COLOUR_BORDER)) {
        context.setColour(border);
        // A stroke lies half on each side of its path. Moving the path in by half a unit and
        // shortening each side by 1 keeps the line inside the area: 64 x 12 is stroked as 63 x 11
        // from 0.5.
        context.strokeRect(Rect{area.x + 0.5f, area.y + 0.5f, area.width - 1.0f, area.height - 1.0f}, 1.0f);
    }
    // A value graphic replaces the text. On-off feedback takes precedence over the meter, and the
    // meter over the value.
    if (AM_Graphic* frames = getGraphic(GRAPHIC_VALUE)) {
        float position = 0.0f;
        if (onOffFeedback) {
            position = atDefault ? 0.0f : 1.0f;
        } else if (getPortParameter(PORT_METER)) {
            const float range = meterMaximum - meterMinimum;
            position = (meterValue - meterMinimum) / (range != 0.0f ? range : 1.0f);
        } else {
            const float range = maximum - minimum;
            // The position is the value's share of the range: 1 in a range of 0 to 4 gives 0.25.
            // An empty range divides by 1 instead of 0.
            position = (value - minimum) / (range != 0.0f ? range : 1.0f);
        }
        // Values outside the range stop at the ends. NaN needs its own test, because a clamp would
        // let it through.
        frames->draw(context, area, std::isfinite(position) ? std::clamp(position, 0.0f, 1.0f) : 0.0f);
        return;
    }
    if (onOffFeedback) {
        return;
    }
    AM_Colour* ink = getColour(COLOUR_TEXT);
    // Compared without rounding, so a value of 0.4 is not taken for an inactive value of 0.
    if (AM_Colour* inactive = getColour(COLOUR_TEXT_INACTIVE); inactive && value == static_cast<float>(inactiveValue)) {
        ink = inactive;
    }
    AM_TextControlSupport::setTextColour(context, ink);
    const std::string text = textOf(value);
    if (!text.empty()) {
        // The offset moves only the text; background and border keep the full area.
        const Rect textArea{area.x, area.y + fontVOffset, area.width, area.height};
        AM_TextLayout::drawTextLine(context, text.c_str(), textArea, fontAlignment, fontVAlignment);
    }
}

// --- GUI script ------------------------------------------------------------------------------

void AM_View_Display::cloned(AM_ViewControl* newControl)
{
    AM_FontControl::cloned(newControl);
    // The parameter may be any control, so the cast decides whether there are display options to
    // copy; another class gets the base's share only.
    if (auto* copy = dynamic_cast<AM_View_Display*>(newControl)) {
        copy->iterate = iterate;
        copy->dragMode = dragMode;
        copy->invisibleDefault = invisibleDefault;
        copy->valueMenuUpsideDown = valueMenuUpsideDown;
        copy->sortMenu = sortMenu;
        copy->onOffFeedback = onOffFeedback;
    }
}

void AM_View_Display::writeLayoutProperties(std::FILE* file)
{
    // The font control writes the "font" line before the base's lines; the
    // base writes normedMouseTravel with its row when it is not 0.
    AM_FontControl::writeLayoutProperties(file);
    if (!file) {
        return;
    }
    const std::string control = scriptName(name);
    // Saved by name, since a pointer means nothing in a script; readLayoutProperty looks the name
    // up again.
    if (clientPane) {
        std::fprintf(file, "\nPROPERTY control='%s' name='clientpane' id='1' value='%s'", control.c_str(),
                     scriptName(clientPane->getName()).c_str());
    }
    // Written only when set. The reader switches the option on at the mere sight of the key and
    // ignores the value, so a line saying 'no' would turn it on.
    if (iterate) {
        std::fprintf(file, "\nPROPERTY control='%s' name='iterate' id='1' value='yes'", control.c_str());
    }
    if (invisibleDefault) {
        std::fprintf(file, "\nPROPERTY control='%s' name='invisibleDefault' id='1' value='yes'", control.c_str());
    }
}

void AM_View_Display::readLayoutProperty(const char* key, int32_t id, const char* text)
{
    AM_FontControl::readLayoutProperty(key, id, text);
    if (!key) {
        return;
    }
    const std::string where = AM_PropertyLines::positionPrefix(getScriptPosition());
    // These three keys work without a text and so must be tested before the null check further
    // down; the keys after it read the text.
    if (std::strcmp(key, "iterate") == 0) {
        iterate = true;
    } else if (std::strcmp(key, "forceDrag") == 0) {
        dragMode = DRAG_FORCE;
    } else if (std::strcmp(key, "invisibleDefault") == 0) {
        invisibleDefault = true;
    } else if (!text) {
        return;
    } else if (std::strcmp(key, "clientpane") == 0) {
        // The search starts at the first top control, so the pane must already exist in that tree
        // when this row is read.
        AM_ViewControl* top = viewMan ? viewMan->getFirstTopControl() : nullptr;
        auto* pane = top ? dynamic_cast<AM_ViewControl*>(AM_GuiObject::findChildByName(top, text)) : nullptr;
        // A display cannot be its own client pane. On a failed lookup any pane set before is kept.
        if (!pane || pane == this) {
            logMessage("WOOOPS... %s wants clientpane %s, but it doesn't exist...\n", name, text);
            return;
        }
        clientPane = pane;
        // Brings the pane into line with the current value at once, without a broadcast. If
        // nothing is bound yet, the first value to arrive does it through parameterValueChanged.
        if (getPortParameter(PORT_VALUE)) {
            const double page = std::floor(static_cast<double>(value) - static_cast<double>(minimum) + 0.5);
            if (std::isfinite(page) && page >= 0.0 && page < 32.0) {
                turnClientPane(static_cast<int32_t>(page), false);
            }
        }
    } else if (std::strcmp(key, "normedMouseTravel") == 0) {
        int32_t travel = 0;
        // Anything unreadable or out of range is logged and replaced by 0, not clamped: "101"
        // gives 0, not 100.
        if (!AM_PropertyLines::readWholeNumber(text, travel) || travel < 0 || travel > 100) {
            logMessage("%sdisplay '%s': '%s' is no whole number from 0 to 100 for 'normedMouseTravel'; 0 is used",
                       where.c_str(), name, text);
            travel = 0;
        }
        normedMouseTravel = travel;
    } else {
        AM_TextControlSupport::readFontRow(key, text, "display",
                                           {fontAlignment, fontVAlignment, fontSize, fontVOffset}, where, "display",
                                           name);
    }
}
