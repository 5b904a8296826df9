/*
 * Runs an on/off button of the plug-in editor: a press writes onValue or offValue to the bound
 * parameter and may then run an editor command, perform bound actions or open a menu. Values come
 * back through parameterValueChanged or the master's message into currentValue, which draw
 * compares with onValue to pick the look. A client pane feeds its visibility into the same
 * currentValue, so the pane, the timer and the parameter share that one field. connectParameter
 * has to bind port 0 before the info display has value texts to show. Layout lines and edit-menu
 * commands set the same links to pane, master, command and actions.
 */
#include "AM_View/Controls/Buttons/AM_View_Button.h"
#include "AM_View/GuiObject/AM_MenuTag.h"

#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/AM_ControlDelegates.h"
#include "AM_View/Controls/Text/AM_FormatterMenu.h"
#include "AM_View/Controls/AM_MenuHolder.h"
#include "AM_View/Controls/Text/AM_TextControlSupport.h"
#include "AM_View/Controls/Text/AM_TextLayout.h"
#include "AM_View/Controls/Table/View_AbstractButtonActionProvider.h"
#include "AM_View/Controls/Table/View_ButtonAction.h"
#include "AudioModulesFrame/AM_CustomParams.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "AudioModulesFrame/AM_ValueToString.h"
#include "ObjectLibrary/AM_Logger.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "platform/AM_DesktopOpener.h"
#include "platform/AM_SpecialFolders.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

const int32_t kListTypes[] = {AM_ParamTypeInteger};
const int32_t kMenuTypes[] = {0x804};
const PortDefinition kPorts[] = {
    {0, "Button Value", 1, kListTypes},
    {1, "Mirror Value", 1, kListTypes},
    {2, "Context Menu", 1, kMenuTypes},
};
// The position in this table is the slot index: getColour is asked with the COLOUR_ constants, so
// "BackgroundHilite" has to stay at index 3. The graphic names below follow the GRAPHIC_ constants
// in the same way.
const char kColourSlots[][32] = {"Background", "Border", "Text", "BackgroundHilite", "TextHilite"};
const char kGraphicSlots[][32] = {"ButtonBackground", "ButtonForeGround", "ButtonONGraphic", "ButtonOFFGraphic"};

// Low word of the tags for this button's own menu items; the high word picks the command. Push
// Only is thus 100 x 65536 + 5 = 6553605.
constexpr int32_t kOwnCommand = 5;
// Low word shared by two kinds of choice: high word 0 is a pane, 1 and above a formatter.
// handleMenuCommand tells them apart by that alone.
constexpr int32_t kPaneCommand = 16;
constexpr int32_t kPushOnlyHigh = 100;
constexpr int32_t kActionHigh = 2;
constexpr int32_t kCommandHigh = 1;
/// "Value To String" items: tag 1 x 65536 + 16.
constexpr int32_t kFormatterHigh = 1;
// Cap for the control name and for the action title of a buttonAction line, applied to each part
// separately.
constexpr size_t kBindingPartBytes = 30;
/// Value texts are built for at most this many whole values: a parameter
/// of a huge range is a skin mistake, not a list to allocate.
constexpr int32_t kMaxValueTexts = 4096;

// Null stands both for "no such name" and for an object that is not a view control, since the cast
// of either gives null. Callers need just the one test.
AM_ViewControl* findControlNamed(AM_ViewManBase* viewMan, const char* wanted)
{
    if (!viewMan || !wanted) {
        return nullptr;
    }
    return dynamic_cast<AM_ViewControl*>(AM_GuiObject::findChildByName(viewMan->getFirstTopControl(), wanted));
}

/// A value as message 46 carries it: truncated, NaN as 0, held inside the
/// int range (a cast of a float outside it is undefined).
int32_t wholeValue(float v)
{
    // Has to come before the clamp: comparisons with NaN are false, so the clamp would let it
    // through to the cast.
    if (std::isnan(v)) {
        return 0;
    }
    // 2147483520 is the largest float below 2^31; the next one is 2147483648, which no longer fits
    // an int32_t. Fractions are cut toward zero: 2.9 gives 2 and -2.9 gives -2.
    return static_cast<int32_t>(std::clamp(v, -2147483520.0f, 2147483520.0f));
}

// c must not be 0: strchr also finds the terminating zero and would report a match. Spaces,
// quotes, backslashes and bytes above 127 are refused.
bool isAddressCharacter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::strchr("-._~:/?#[]@!$&()*+,;=%", c) != nullptr;
}

} // namespace

AM_View_Button::AM_View_Button(AM_ViewManBase* owner, const float rect[4])
    : AM_ViewControl(owner, rect)
{
    nameAfterType();
    setCreator(&create);
    // The counts 3, 5 and 4 are the lengths of the port, colour and graphic tables above and are
    // written by hand, so a new row needs its count changed here too.
    registerColourGraphicSlots(0, 3, kPorts, 0, nullptr, 5, kColourSlots, 4, kGraphicSlots, false);
}

AM_View_Button::~AM_View_Button()
{
    // The flag is dropped before the chain is updated, so the update sees a button that no longer
    // asks for ticks.
    if ((flags & FLAG_WANTS_TIMER) && viewMan) {
        flags &= ~FLAG_WANTS_TIMER;
        viewMan->updateTimerChain();
    }
}

AM_ViewControl* AM_View_Button::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_View_Button(owner, rect);
}

// out needs room for two rows. The rows point straight at the members, so they are usable as long
// as the button exists.
int32_t AM_View_Button::getPropertyNames(PropertyEntry* out)
{
    // A slave's press writes its onValue into the master's parameter, so the master's range is the
    // one that bounds it. With a master running from 0 to 7, a slave may be given 5 even if its
    // own range is 0 to 1.
    const AM_View_Button* range = master ? master : this;
    out[0] = makePropertyRow("isMaster", PropertyEntry::BOOLEAN, &isMaster, 0, 1, 0, 1);
    out[1] = makePropertyRow("onValue", PropertyEntry::FLOAT, &onValue, range->offValue, range->rangeMaximum, 1, 1);
    return 2;
}

bool AM_View_Button::isWebAddress(const char* text)
{
    if (!text) {
        return false;
    }
    size_t start = 0;
    if (std::strncmp(text, "https://", 8) == 0) {
        start = 8;
    } else if (std::strncmp(text, "http://", 7) == 0) {
        start = 7;
    } else {
        return false;
    }
    if (text[start] == '\0') {
        return false;
    }
    for (size_t i = start; text[i]; ++i) {
        if (!isAddressCharacter(static_cast<unsigned char>(text[i]))) {
            return false;
        }
    }
    return true;
}

// i counts from the parameter's minimum: with a minimum of 2, i = 1 gives the text of value 3. The
// pointer belongs to the table and is lost when connectParameter rebuilds it.
const char* AM_View_Button::getValueText(int32_t i) const
{
    if (!hasValueTexts || i < 0 || static_cast<size_t>(i) >= valueTexts.size()) {
        return nullptr;
    }
    return valueTexts[static_cast<size_t>(i)].c_str();
}

void AM_View_Button::connectParameter(int32_t port, const ParamDef* p)
{
    // The mirror port copies the formatter that port 0 has at this moment, so port 0 needs its
    // formatter before port 1 is connected.
    if (p && port == PORT_MIRROR) {
        const PortRecord* source = getPort(PORT_VALUE);
        PortRecord* mirror = getPort(PORT_MIRROR);
        if (source && mirror && source->formatter) {
            mirror->formatter = source->formatter;
        }
    }
    // A parameter of a type the port does not accept leaves the range and the value texts as they
    // were.
    if (p && port == PORT_VALUE && getPortDefinition(PORT_VALUE)->accepts(p->type)) {
        offValue = p->minimum;
        rangeMaximum = p->maximum;
        const PortRecord* record = getPort(PORT_VALUE);
        // A formatter named "generic" counts as none. With a specific one no table is built here,
        // and postInfoText stays silent as long as no table exists.
        const bool ownFormatter =
            record && record->formatter && std::strcmp(record->formatter->getName(), "generic") != 0;
        if (!ownFormatter) {
            valueTexts.clear();
            // Set even when the range below yields no entries: postInfoText then still shows the
            // module and name, with an empty value text.
            hasValueTexts = true;
            const float span = p->maximum - p->minimum;
            // An inverted or non-finite range has no whole values to name.
            if (std::isfinite(span) && span >= 0.0f) {
                // n is the last index, not the count. A range from 1 to 4 has span 3 and gets four
                // texts; a span of 4096 or more stops at n = 4095, which makes 4096 texts. Testing
                // the float first keeps a huge span out of the cast.
                const int32_t n = span >= static_cast<float>(kMaxValueTexts) ? kMaxValueTexts - 1
                                                                                : static_cast<int32_t>(span);
                AM_View_Interface* bridge = getBridge();
                for (int32_t i = 0; i <= n; ++i) {
                    char text[VALUE_TEXT_BYTES] = {};
                    const float v = p->minimum + static_cast<float>(i);
                    // Without a bridge the texts are empty but still added, so index i keeps
                    // standing for minimum + i.
                    if (bridge) {
                        bridge->formatParameterValue(p->index, &v, text, sizeof text);
                    }
                    text[sizeof text - 1] = '\0';
                    valueTexts.emplace_back(text);
                }
            }
        }
    }
    AM_ViewControl::connectParameter(port, p);
}

void AM_View_Button::parameterValueChanged(int32_t port, const void* value)
{
    // Other ports are dropped before the base class sees them; their values do not touch the
    // button's state.
    if (port != PORT_VALUE) {
        return;
    }
    // A null value keeps currentValue, yet the redraw, the broadcast and the pane update below
    // still take place.
    if (value) {
        currentValue = *static_cast<const float*>(value);
    }
    AM_ViewControl::parameterValueChanged(port, value);
    invalidate();
    // Slaves receive the truncated value, so 2.7 arrives as 2. The exact float reaches them in
    // draw, which reads the master's currentValue directly.
    if (isMaster) {
        broadcast(0, AM_ControlMessage::MASTER_VALUE, wholeValue(currentValue), nullptr);
    }
    syncClientPane();
}

void AM_View_Button::handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data)
{
    AM_ViewControl::handleMessage(sender, type, value, data);
    // Preference changes move the pane only for a button with a bound port 0; an unbound one
    // leaves its pane alone.
    if (type == AM_ControlMessage::PREFERENCES && getPortParameter(PORT_VALUE)) {
        syncClientPane();
    } else if (type == AM_ControlMessage::MASTER_VALUE && master && sender == static_cast<AM_Object*>(master)) {
        currentValue = static_cast<float>(value);
        invalidate();
    } else if (type == AM_ControlMessage::FORGET_CONTROL && sender) {
        // The pane or master is going away: keep no pointer to it.
        if (clientPane && sender == static_cast<AM_Object*>(clientPane)) {
            // paneWatch is cleared along with the pointer. Left set, the next onTimer would find
            // no shown pane and reset currentValue to 0.
            clientPane = nullptr;
            paneWatch = false;
            invalidate();
        }
        // Tested separately from the pane, not as an alternative, because one control can be both
        // pane and master and then both pointers have to go.
        if (master && sender == static_cast<AM_Object*>(master)) {
            master = nullptr;
            invalidate();
        }
    }
}

void AM_View_Button::setMaster(AM_View_Button* newMaster)
{
    // A button that was its own master would take the slave branch of mouseDown, which writes
    // onValue on each press, and so could not be switched off by pressing.
    master = newMaster == this ? nullptr : newMaster;
    invalidate();
}

void AM_View_Button::configure(int32_t code, const char* text, bool pushOnlyFlag)
{
    const char* shown = text ? text : "";
    // Both labels get the same text, so the wording does not change with the state. A null becomes
    // an empty label, and longer text is cut to 127 bytes plus the terminator. With ACTION_LINK
    // this text is also the address to open.
    std::snprintf(onText, sizeof onText, "%s", shown);
    std::snprintf(offText, sizeof offText, "%s", shown);
    pushOnly = pushOnlyFlag ? 1 : 0;
    actionCode = code;
}

void AM_View_Button::setClientPane(AM_ViewControl* pane)
{
    clientPane = pane == this ? nullptr : pane;
    if (clientPane) {
        clientPane->invalidate();
        setNeedsTimer(true);
        // The watch is armed even if the pane is hidden: the first tick then sets currentValue to
        // 0 and disarms it, which brings the button in line with the pane.
        paneWatch = true;
    }
    invalidate();
}

void AM_View_Button::syncClientPane()
{
    if (!clientPane) {
        return;
    }
    clientPane->invalidate();
    // The test is against 0 itself, not against offValue. Any other value, negative ones included,
    // shows the pane.
    if (currentValue == 0.0f) {
        clientPane->setVisible(false, ALL_LAYERS, false);
        // Sent after setVisible, and it carries what isShown reports then rather than the state
        // that was asked for.
        clientPane->broadcast(FLAG_CONTROL, AM_ControlMessage::PANE_SHOWN, clientPane->isShown(false) ? 1 : 0, nullptr);
        return;
    }
    clientPane->setVisible(true, ALL_LAYERS, false);
    clientPane->broadcast(FLAG_CONTROL, AM_ControlMessage::PANE_SHOWN, clientPane->isShown(false) ? 1 : 0, nullptr);
    if (clientPane->getOverlayLevel() != 0 && viewMan) {
        viewMan->addOverlayPane(clientPane, false, 0);
        viewMan->addOverlayPane(clientPane, true, 0);
    }
}

void AM_View_Button::postInfoText()
{
    const PortRecord* record = getPort(PORT_VALUE);
    const ParamDef* p = record ? record->parameter : nullptr;
    // The test of p has to stay first: without a record p is null, so record->formatter is read
    // only when a record exists.
    if (!p || !viewMan || (record->formatter && !hasValueTexts)) {
        return;
    }
    AM_ViewSlot* slot = viewMan->getViewSlot(0);
    if (!slot) {
        return;
    }
    AM_View_Interface* bridge = getBridge();
    slot->module = bridge ? bridge->getModuleEntry(p->moduleId) : nullptr;
    std::snprintf(slot->name, sizeof slot->name, "%.31s", p->longName);
    // Emptied first, so that a value without a text leaves a blank instead of what the slot held
    // before.
    slot->text[0] = '\0';
    if (hasValueTexts && std::isfinite(currentValue - p->minimum)) {
        const float offset = currentValue - p->minimum;
        // Only a whole offset inside the table names a value.
        if (offset >= 0.0f && offset < static_cast<float>(valueTexts.size())) {
            // The offset is the table index: with a minimum of 2, a currentValue of 5 gives offset
            // 3 and so the fourth text.
            std::snprintf(slot->text, sizeof slot->text, "%s", valueTexts[static_cast<size_t>(offset)].c_str());
        }
    }
    // Comes last, when module, name and text in the slot belong to the same parameter.
    viewMan->setViewSlotValue(0, 1, nullptr);
}

// The mirror port is written before port 0 and skipped when nothing is bound to it. The releases
// in mouseUp and onTimer write port 0 directly and do not go through here.
void AM_View_Button::setValueFromPress(float v, bool alsoMirror)
{
    if (alsoMirror && getPortParameter(PORT_MIRROR)) {
        setPortValue(PORT_MIRROR, &v);
    }
    setPortValue(PORT_VALUE, &v);
    postInfoText();
}

// Runs a press in stages, and an early one can end it: delegate, context menu, slave, toggle,
// special action codes, command, bound actions, engine menu. The result is true at the end of a
// push-only press, or when the context menu's run returned non-zero.
bool AM_View_Button::mouseDown(const float point[2], int32_t modifiers)
{
    if (pressDelegate && pressDelegate->controlContextMenu(this, point, modifiers)) {
        return false;
    }
    // Without a bound port 0 there is nothing to build a menu for, and a context press goes on as
    // an ordinary one.
    if ((modifiers & AM_InputModifier::CONTEXT) && getPortParameter(PORT_VALUE) && viewMan) {
        viewMan->openMenu(this, point, 0);
        buildParameterMenu(0);
        return viewMan->runMenu(0, 0) != 0;
    }
    if (isMaster) {
        broadcast(0, AM_ControlMessage::MASTER_VALUE, wholeValue(onValue), nullptr);
    }
    // A slave has no toggle of its own. With slaves whose onValue is 0, 1 and 2, pressing the
    // third sets the master to 2, and the other two then draw as off. The message goes out through
    // the master because handleMessage accepts it from that sender alone. The return skips the
    // slave's own pane, command and actions.
    if (master) {
        master->broadcast(0, AM_ControlMessage::MASTER_VALUE, wholeValue(onValue), nullptr);
        float chosen = onValue;
        master->setPortValue(PORT_VALUE, &chosen);
        master->postInfoText();
        invalidate();
        return false;
    }
    const bool same = currentValue == onValue && !std::isnan(currentValue) && !std::isnan(onValue);
    // A press switches off only from exactly onValue. With 0 and 1 as off and on, 1 goes to 0,
    // while 0 or 0.5 goes to 1.
    setValueFromPress(same ? offValue : onValue, true);
    if (clientPane) {
        currentValue = clientPane->isShown(true) ? 1.0f : 0.0f;
    }
    syncClientPane();
    // This code and ACTION_WEB end the press here, so bound actions, the engine menu and the push
    // countdown do not follow.
    if (actionCode == ACTION_LINK) {
        if (isWebAddress(onText)) {
            if (viewMan) {
                viewMan->executeCommand(actionCode, onText);
            }
        } else {
            logMessage("button '%s': '%s' is no web address; nothing is opened", name, onText);
        }
        return false;
    }
    if (actionCode == ACTION_WEB) {
        openLinksMenu(point);
        return false;
    }
    if (actionCode != 0 && viewMan) {
        viewMan->executeCommand(actionCode, nullptr);
    }
    performActions();
    if (!pushOnly) {
        // A pane set by a layout line or from the edit menu did not start the timer. Starting it
        // here lets onTimer notice when the pane is closed by other means.
        if (clientPane) {
            setNeedsTimer(true);
        }
        popUpEngineMenu(point, modifiers);
        return false;
    }
    // The countdown guarantees a minimum time in the on state. While held it falls from 3 to 0 and
    // waits there; a release before that flips its sign, and onTimer counts up to 0 and switches
    // off. Released after one tick it goes 3, 2, -2, -1, 0: three ticks in all.
    pushCountdown = PUSH_TICKS;
    setNeedsTimer(true);
    return true;
}

void AM_View_Button::popUpEngineMenu(const float point[2], int32_t modifiers)
{
    const ParamDef* menuParameter = getPortParameter(PORT_MENU);
    AM_View_Interface* bridge = getBridge();
    if ((state & STATE_EDIT) || !menuParameter || !bridge || !viewMan ||
        !(menuParameter->type & AM_View_Interface::MENU_TYPE_BITS)) {
        return;
    }
    // Taken under the bridge's lock: the holder is left empty and its flag
    // clear, so the engine's menu is shown once.
    AM_Menu::Menu menu(viewMan);
    if (AM_takePendingMenu(*bridge, menuParameter->index, menu)) {
        // Opened only after a pending menu was taken, so a press with none waiting shows nothing.
        viewMan->openMenu(this, point, 0);
        viewMan->popupMenu(menu, modifiers);
    }
}

void AM_View_Button::mouseUp(const float point[2])
{
    (void)point;
    if (!pushOnly) {
        return;
    }
    // The minimum time has passed, so the button goes off at once. Otherwise the negative
    // countdown leaves the switching to onTimer.
    if (pushCountdown <= 0) {
        float off = offValue;
        setPortValue(PORT_VALUE, &off);
        postInfoText();
    } else {
        pushCountdown = -pushCountdown;
    }
}

void AM_View_Button::doubleClick(const float point[2], int32_t modifiers)
{
    mouseDown(point, modifiers);
    // The release follows in the same call, so a countdown just set to 3 becomes -3 and the button
    // goes off three ticks later.
    if (pushOnly) {
        mouseUp(point);
    }
}

bool AM_View_Button::mouseEntered(const float previous[2], const float point[2])
{
    (void)previous;
    (void)point;
    const ParamDef* p = getPortParameter(PORT_VALUE);
    // Parameters carrying this flag get no info text on hover. An unbound button passes the test,
    // but postInfoText then returns without writing.
    if (p && (p->flags & AM_ParamFlagNotSaved)) {
        return false;
    }
    postInfoText();
    return true;
}

void AM_View_Button::onTimer()
{
    // A positive count stops at 0 and changes nothing by itself: the button is still held, and
    // mouseUp does the switching. A negative count means it was already released, and reaching 0
    // writes offValue.
    if (pushCountdown > 0) {
        --pushCountdown;
    } else if (pushCountdown < 0 && ++pushCountdown == 0) {
        float off = offValue;
        setPortValue(PORT_VALUE, &off);
        postInfoText();
    }
    // Catches a pane that was hidden by something other than this button. Only the displayed state
    // is reset, no parameter is written, and the watch ends until draw finds the pane shown or
    // setClientPane arms it again.
    if (paneWatch && !(clientPane && clientPane->isShown(true))) {
        currentValue = 0.0f;
        invalidate();
        paneWatch = false;
    }
}

void AM_View_Button::draw(AM_Context& context)
{
    // With a pane its visibility replaces the value as 1 or 0, so the default onValue of 1 lights
    // the button while the pane is shown.
    if (clientPane) {
        const bool shown = clientPane->isShown(true);
        currentValue = shown ? 1.0f : 0.0f;
        paneWatch = paneWatch || shown;
    }
    // Placed after the pane so that the master wins when both are set. isOn has to be asked after
    // these two steps, as both change what it compares.
    if (master) {
        currentValue = master->currentValue;
    }
    const bool on = isOn();
    const Rect area{bounds[0], bounds[1], bounds[2], bounds[3]};
    if (AM_Graphic* g = getGraphic(GRAPHIC_BACKGROUND)) {
        g->draw(context, area, 1.0f);
    }
    if (AM_Graphic* g = getGraphic(GRAPHIC_FOREGROUND)) {
        g->draw(context, area, on ? 1.0f : 0.0f);
    }
    if (AM_Graphic* g = getGraphic(on ? GRAPHIC_ON : GRAPHIC_OFF)) {
        g->draw(context, area, 1.0f);
    }
    // The fill is painted after the graphics and so lies over them. A button that is on but has no
    // hilite colour falls back to the plain background.
    AM_Colour* fill = on && getColour(COLOUR_BACKGROUND_HILITE) ? getColour(COLOUR_BACKGROUND_HILITE)
                                                                 : getColour(COLOUR_BACKGROUND);
    if (fill) {
        context.setColour(fill);
        context.fillRect(area);
    }
    if (AM_Colour* border = getColour(COLOUR_BORDER)) {
        context.setColour(border);
        // A line of width 1 is centred on its path, so the inset of half a unit keeps it inside
        // the bounds: 26 x 12 is stroked as 25 x 11 starting at 0.5.
        context.strokeRect(Rect{area.x + 0.5f, area.y + 0.5f, area.width - 1.0f, area.height - 1.0f}, 1.0f);
    }
    // Without a text colour no label is drawn, even if a text hilite is set.
    if (AM_Colour* ink = getColour(COLOUR_TEXT)) {
        AM_Colour* hilite = getColour(COLOUR_TEXT_HILITE);
        context.setColour(on && hilite ? hilite : ink);
        context.setFontSize(textSize);
        const Rect textArea{area.x, area.y + textYOffset, area.width, area.height};
        AM_TextLayout::drawTextLine(context, on ? onText : offText, textArea, textAlignment, textVCentre);
    }
}

void AM_View_Button::writeLayoutProperties(std::FILE* file)
{
    // The base class writes its lines first. Below, settings at their default, such as no command
    // or no push-only, produce no line.
    AM_ViewControl::writeLayoutProperties(file);
    if (!file) {
        return;
    }
    if (clientPane) {
        std::fprintf(file, "\nPROPERTY control='%s' name='clientpane' id='1' value='%s'", name,
                     clientPane->getName());
    }
    if (master) {
        std::fprintf(file, "\nPROPERTY control='%s' name='master' id='1' value='%s'", name, master->getName());
    }
    if (actionCode != 0) {
        // Written as unsigned hex because readLayoutProperty scans it with %X; a negative code
        // thus comes back unchanged: -1 is written as FFFFFFFF.
        std::fprintf(file, "\nPROPERTY control='%s' name='ActionID' id='1' value='%X'", name,
                     static_cast<uint32_t>(actionCode));
    }
    if (pushOnly) {
        std::fprintf(file, "\nPROPERTY control='%s' name='PushOnly' id='1' value='Yes'", name);
    }
    for (View_ButtonAction* action : getBoundActions()) {
        View_AbstractButtonActionProvider* provider = action->getProvider();
        const char* owner = provider ? provider->getProviderName() : nullptr;
        const std::string& title = action->getText();
        // A name holding the separator could not be read back as one binding.
        if (!owner || std::strstr(owner, "->") || title.find("->") != std::string::npos) {
            continue;
        }
        std::fprintf(file, "\nPROPERTY control='%s' name='buttonAction' id='0' value='%s->%s'", name, owner,
                     title.c_str());
    }
}

void AM_View_Button::attachFromScript(const char* value)
{
    const char* arrow = std::strstr(value, "->");
    if (std::strlen(value) < 2 || !arrow) {
        return;
    }
    // value must not be null, which readLayoutProperty has checked. "Osc->Toggle" splits at the
    // first arrow, offset 3, into "Osc" and "Toggle"; a part longer than 30 bytes keeps its first
    // 30.
    const std::string owner(value, std::min(static_cast<size_t>(arrow - value), kBindingPartBytes));
    const std::string title(arrow + 2, strnlen(arrow + 2, kBindingPartBytes));
    bindActions(viewMan, (owner + "->" + title).c_str());
}

void AM_View_Button::readLayoutProperty(const char* key, int32_t id, const char* value)
{
    AM_ViewControl::readLayoutProperty(key, id, value);
    if (!key || !value) {
        return;
    }
    if (std::strcmp(key, "clientpane") == 0) {
        // The name is looked up at once and not tried again later, so the pane has to exist before
        // this line is read. The same holds for a master.
        AM_ViewControl* pane = findControlNamed(viewMan, value);
        if (!pane || pane == this) {
            logMessage("WOOOPS... %s wants clientpane %s, but it doesn't exist...\n", name, value);
            clientPane = nullptr;
        } else {
            clientPane = pane;
        }
    } else if (std::strcmp(key, "buttonAction") == 0) {
        attachFromScript(value);
    } else if (std::strcmp(key, "master") == 0) {
        // The named control must itself be a button of this class; another kind gives null here
        // and is reported like a missing one.
        auto* found = dynamic_cast<AM_View_Button*>(findControlNamed(viewMan, value));
        if (!found || found == this) {
            logMessage("WOOOPS... %s wants master %s, but it doesn't exist...\n", name, value);
            master = nullptr;
        } else {
            master = found;
        }
    } else if (std::strcmp(key, "ActionID") == 0) {
        unsigned int code = 0;
        // Text that does not start with a hex number gives 0, which mouseDown treats as no
        // command.
        actionCode = std::sscanf(value, "%X", &code) == 1 ? static_cast<int32_t>(code) : 0;
    } else if (std::strcmp(key, "PushOnly") == 0) {
        pushOnly = std::strcmp(value, "Yes") == 0 ? 1 : 0;
    }
}

AM_ViewControl* AM_View_Button::clone(float dx, float dy, bool withSiblings, AM_ViewControl* newParent)
{
    AM_ViewControl* made = AM_ViewControl::clone(dx, dy, withSiblings, newParent);
    // Keeps the group at one master: the copy gives up the role and follows this button. Copies of
    // other buttons are left as the base class made them.
    if (auto* copy = dynamic_cast<AM_View_Button*>(made); copy && isMaster) {
        copy->isMaster = false;
        copy->master = this;
    }
    return made;
}

int32_t AM_View_Button::buildEditMenu(const float point[2], bool show)
{
    return AM_TextControlSupport::buildEditMenu(viewMan, this, name, point, show, [&](AM_ViewManBase&) {
        // Passed false so that the base class only adds its rows; showing the finished menu is
        // left to the support call around this builder.
        AM_ViewControl::buildEditMenu(point, false);
        auto separator = [this] { viewMan->addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr); };
        separator();
        viewMan->addMenuItem(0, AM_MenuTag::make(kOwnCommand, kPushOnlyHigh), "Push Only", 0,
                             AM_MenuTable::CHECKABLE | (pushOnly ? AM_MenuTable::CHECKED : 0u), nullptr);
        separator();
        const int32_t panes = viewMan->addSubMenu(0, "Attach Pane", 0, false);
        if (panes != AM_MenuTable::REFUSED) {
            broadcast(FLAG_CONTROL, AM_ControlMessage::OFFER_PANE, panes, clientPane);
        }
        separator();
        // The editor's command rows; each item's data is its row, whose first
        // field is the command code.
        viewMan->appendCommandMenuItems(0, AM_MenuTag::make(kOwnCommand, kCommandHigh), actionCode);
        separator();
        const int32_t actionsMenu = viewMan->addSubMenu(0, "Button Actions", 0, false);
        if (actionsMenu != AM_MenuTable::REFUSED) {
            std::vector<View_ButtonAction*> offered;
            for (View_ButtonAction* action : listAvailableActions(viewMan)) {
                View_AbstractButtonActionProvider* provider = action->getProvider();
                // Actions offered by this button itself are left out, recognised by the provider's
                // name, so it cannot be bound to itself from this menu.
                if (!provider || std::strcmp(provider->getProviderName(), name) == 0) {
                    continue;
                }
                bool seen = false;
                for (View_ButtonAction* earlier : offered) {
                    // Two actions with the same title count as one if their providers share a
                    // name. For an action that uses the type name, sharing a type is enough, so
                    // two controls of one type give a single row.
                    const bool sameOwner =
                        std::strcmp(earlier->getProvider()->getProviderName(), provider->getProviderName()) == 0 ||
                        (action->usesTypeName() && std::strcmp(earlier->getProvider()->getProviderTypeName(),
                                                               provider->getProviderTypeName()) == 0);
                    seen = seen || (earlier->getText() == action->getText() && sameOwner);
                }
                if (seen) {
                    continue;
                }
                offered.push_back(action);
                const uint32_t mark = isBound(action) ? AM_MenuTable::CHECKABLE | AM_MenuTable::CHECKED : 0u;
                // The action pointer travels as the item's data; handleMenuCommand casts it back
                // to bind or unbind that action.
                viewMan->addMenuItem(actionsMenu, AM_MenuTag::make(kOwnCommand, kActionHigh), action->getKey().c_str(), 0,
                                     mark | AM_MenuTable::OWNED_TITLE, action);
            }
        }
        separator();
        AM_addFormatterMenu(*this, PORT_VALUE, 0, AM_MenuTag::make(kPaneCommand, kFormatterHigh));
    });
}

bool AM_View_Button::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index,
                                       const AM_MenuEntry& entry)
{
    const int32_t low = AM_MenuTag(entry.tag).code();
    const int32_t high = AM_MenuTag(entry.tag).highBits();
    // Links-menu items and Push Only share the low word 5, so the menu kind has to be tested too.
    // A high word that is no link command falls through to the code below.
    if (menuTag == 0 && low == kOwnCommand && handleLinkCommand(high, entry)) {
        return true;
    }
    if (menuTag == AM_MenuTable::EDITOR_MENU_TAG) {
        if (low == kPaneCommand && high == 0) {
            // A null in entry.data detaches the pane, and choosing the button itself does the
            // same.
            AM_ViewControl* pane = static_cast<AM_ViewControl*>(entry.data);
            clientPane = pane == this ? nullptr : pane;
            invalidate();
            return true;
        }
        if (low == kPaneCommand && high >= kFormatterHigh) {
            // Without a chosen formatter port 0 keeps the one it has.
            if (AM_ValueToStringObject* formatter = viewMan ? AM_chosenFormatter(*viewMan, entry) : nullptr) {
                getPort(PORT_VALUE)->formatter = formatter;
            }
            invalidate();
            return true;
        }
        if (low == kOwnCommand && high == kPushOnlyHigh) {
            // Flips between 0 and 1, which relies on pushOnly holding no other value.
            pushOnly = 1 - pushOnly;
        } else if (low == kOwnCommand && high == kActionHigh && entry.data) {
            auto* action = static_cast<View_ButtonAction*>(entry.data);
            if (isBound(action)) {
                // A single action is removed by rebuilding the list: the copy is taken first
                // because unbindAll drops the bindings, then the others are bound again in their
                // former order.
                std::vector<View_ButtonAction*> keep = getBoundActions();
                unbindAll();
                for (View_ButtonAction* other : keep) {
                    if (other != action) {
                        bindAction(other);
                    }
                }
            } else {
                bindAction(action);
            }
        } else if (low == kOwnCommand && high == kCommandHigh && entry.data) {
            actionCode = *static_cast<const int32_t*>(entry.data);
        }
    }
    // Push-only, action and command choices also reach the base class, unlike pane and formatter
    // choices, which returned above.
    return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
}

// --- links menu ---------------------------------------------------------------------------------

std::optional<std::string> AM_View_Button::userFolder()
{
    const PluginIdentity* product = viewMan ? viewMan->getProductRecord() : nullptr;
    std::optional<boost::filesystem::path> folder;
    // The plug-in's user folder, looked up, not made.
    if (!getSpecialFolderPathForPlugin(folder, kFolderUserRoot, 0, product, kFolderMustExist) || !folder) {
        return std::nullopt;
    }
    boost::system::error_code error;
    // A plain file at that path does not count as the folder. The error code form reports a failed
    // lookup here instead of throwing.
    if (!boost::filesystem::is_directory(*folder, error) || error) {
        return std::nullopt;
    }
    return folder->string();
}

std::optional<std::string> AM_View_Button::findUserGuide()
{
    const std::optional<std::string> folder = userFolder();
    if (!folder) {
        return std::nullopt;
    }
    const PluginIdentity* product = viewMan ? viewMan->getProductRecord() : nullptr;
    const std::string productName = product ? product->pluginName : "";
    boost::system::error_code error;
    const boost::filesystem::path exact = boost::filesystem::path(*folder) / (productName + " user guide.pdf");
    // Without a product name the exact path would be just " user guide.pdf", so that case goes
    // straight to the search.
    if (!productName.empty() && boost::filesystem::is_regular_file(exact, error) && !error) {
        return exact.string();
    }
    // Otherwise one file named "... user guide.pdf": a name that merely
    // contains the words (a backup, "old user guide.pdf.txt") is no guide.
    static const std::string suffix = " user guide.pdf";
    std::optional<std::string> found;
    int32_t matches = 0;
    boost::filesystem::directory_iterator it(*folder, error);
    for (; !error && it != boost::filesystem::directory_iterator(); it.increment(error)) {
        const std::string fileName = it->path().filename().string();
        // Kept apart from error, which the loop condition tests: one entry that cannot be examined
        // is passed over and the search goes on.
        boost::system::error_code kindError;
        // The suffix has 15 characters, so "Synth user guide.pdf" with 20 is compared from
        // position 5. A file named just the suffix is too short to count.
        if (fileName.size() > suffix.size() && fileName.compare(fileName.size() - suffix.size(), suffix.size(), suffix) == 0 &&
            boost::filesystem::is_regular_file(it->path(), kindError) && !kindError) {
            found = it->path().string();
            ++matches;
        }
    }
    // With several guides none is chosen, because directory order is unspecified and the pick
    // would be arbitrary.
    return matches == 1 ? found : std::nullopt;
}

int32_t AM_View_Button::openLinksMenu(const float point[2])
{
    if (!viewMan) {
        return 0;
    }
    viewMan->openMenu(this, point, 0);
    auto item = [this](int32_t high, const char* title, uint32_t flags, void* data) {
        viewMan->addMenuItem(0, AM_MenuTag::make(kOwnCommand, high), title, 0, flags, data);
    };
    item(LINK_HOME, "Visit the maker's web site", 0, nullptr);
    if (findUserGuide()) {
        // This item and "Docs Folder" use the same command. The data tells them apart: the button
        // itself for the guide, null for the folder.
        item(LINK_DOCS, "User Guide", 0, this);
    }
    item(LINK_DOCS, "Docs Folder", 0, nullptr);
    item(LINK_FORUM, "Support Forum", 0, nullptr);
    item(LINK_NEWS, "News", 0, nullptr);
    item(LINK_COMMUNITY, "Community", 0, nullptr);
    item(LINK_VIDEOS, "Videos", 0, nullptr);
    viewMan->addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
    item(LINK_INSTALL_SOUNDSET, "Install Soundset...", viewMan->canInstallSoundset() ? 0u : AM_MenuTable::UNAVAILABLE,
         nullptr);
    return viewMan->runMenu(0, 0);
}

bool AM_View_Button::handleLinkCommand(int32_t high, const AM_MenuEntry& entry)
{
    const PluginIdentity* product = viewMan ? viewMan->getProductRecord() : nullptr;
    switch (high) {
    case LINK_HOME:
        // Only a control name that is a whole web address is opened; any
        // other name leaves the command to open the maker's site.
        viewMan->executeCommand(actionCode, isWebAddress(name) ? name : nullptr);
        return true;
    case LINK_FORUM:
    case LINK_NEWS:
    case LINK_COMMUNITY:
    case LINK_VIDEOS: {
        // Without a product record there are no pages to open, but the command still counts as
        // handled.
        if (!product) {
            return true;
        }
        // The order has to follow the codes 617 to 620, as the code is turned into an index:
        // LINK_VIDEOS gives 620 - 617 = 3, the video page.
        const char* pages[] = {product->forumPage, product->newsPage, product->communityPage, product->videoPage};
        viewMan->executeCommand(actionCode, pages[high - LINK_FORUM]);
        return true;
    }
    case LINK_DOCS:
        if (entry.data == this) {
            // The guide is looked up again, since it may have gone while the menu was open. In
            // that case nothing happens; the log line is for an opener that did not start.
            if (const std::optional<std::string> guide = findUserGuide(); guide && !openExternally(*guide)) {
                logMessage("button '%s': the desktop opener %s did not start for the user guide", name,
                           desktopOpenerPath().c_str());
            }
        } else if (const std::optional<std::string> folder = userFolder()) {
            bool shown = false;
            // A filesystem error while showing the folder is caught here, so it ends as a log line
            // and does not leave the menu handler.
            try {
                shown = revealInFileManager(boost::filesystem::path(*folder));
            } catch (const boost::filesystem::filesystem_error&) {
                shown = false;
            }
            if (!shown) {
                logMessage("button '%s': the docs folder could not be shown", name);
            }
        }
        return true;
    case LINK_INSTALL_SOUNDSET:
        // Checked again: the menu may have been built before a job started.
        if (viewMan->canInstallSoundset()) {
            viewMan->installSoundsetWithDialog();
        }
        return true;
    default:
        // Tells handleMenuCommand that this was no link command, so it goes on with its other
        // cases.
        return false;
    }
}
