// The display's menus: the value menu, the assignment menu of a target
// display with its sub-parameter submenus, the skin editor's entries and
// the commands that come back from them.

#include "AM_View/Controls/Text/AM_View_Display.h"
#include "AM_View/GuiObject/AM_MenuTag.h"

#include "AM_View/AM_OptionListRegistry.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/Text/AM_TextControlSupport.h"
#include "AudioModulesFrame/AM_AudioObject.h"
#include "AudioModulesFrame/AM_ParamDef.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Two bits, either of which is enough to mark a parameter that may have sub-parameters.
constexpr uint32_t kSubParameterGroup = 0x30000;
// This flag and the next share the module's group field with the group number, which is its low
// byte. A field of 0x102 is a listed module in group 2.
constexpr uint32_t kModuleListed = 0x100;
constexpr uint32_t kModuleNotOffered = 0x80000000u;
// The learn and unlearn numbers are handled for menu tag 0, the two toggles below only for the
// skin editor's menu.
constexpr int32_t kMidiLearn = 200;
constexpr int32_t kMidiUnlearn = 201;
constexpr int32_t kToggleIterate = 1;
constexpr int32_t kToggleInvisibleDefault = 2;
constexpr int32_t kFollowingParameters = 7;
constexpr uint32_t kMaskControls = 0x800;

int32_t roundedOf(float v)
{
    return std::isfinite(v) ? static_cast<int32_t>(std::clamp(std::floor(v + 0.5f), -2.0e9f, 2.0e9f)) : 0;
}

// Puts the offset into the upper 16 bits of the tag: 2 gives 131095 and -1 gives 0xFFFF0017.
// handleMenuCommand reads it back as a signed 16-bit number, so only offsets from -32768 to 32767
// survive the round trip. The 64-bit parameter keeps the multiplication from overflowing.
int32_t valueTag(int64_t offset)
{
    return static_cast<int32_t>(static_cast<uint32_t>(offset * 65536 + 23));
}

// Gives an empty string for a null module. The read stops at the field size, so a name without a
// closing zero does not run on into the next field.
std::string moduleName(const AM_ModuleDirectoryEntry* module, bool displayName)
{
    if (!module) {
        return {};
    }
    const char* text = displayName ? module->longName : module->shortName;
    const size_t size = displayName ? sizeof module->longName : sizeof module->shortName;
    return std::string(text, strnlen(text, size));
}

// The submenu title of a sub-parameter: the text after the last "#<digit> "
// marker of its long name when text follows it, else the long name.
std::string subParameterTitle(const ParamDef& p)
{
    const std::string longName(p.longNameView());
    size_t after = std::string::npos;
    for (size_t i = 0; i + 2 < longName.size(); ++i) {
        // The last marker wins, so "A #1 B #2 C" gives "C". A marker at the very end has no text
        // after it and is ignored. Adding to i instead of subtracting from the size keeps names
        // shorter than three characters from wrapping around.
        if (longName[i] == '#' && longName[i + 1] <= '9' && longName[i + 2] == ' ' && i + 3 < longName.size()) {
            after = i + 3;
        }
    }
    return after == std::string::npos ? longName : longName.substr(after);
}

} // namespace

// --- value items --------------------------------------------------------------------------

int32_t AM_View_Display::addValueItems()
{
    // Fills the open menu and returns the tag of the checked item, or 0 when none is checked.
    const ParamDef* p = getPortParameter(PORT_VALUE);
    if (!viewMan || !p) {
        return 0;
    }
    // A parameter that resends its choice gets no check mark, and handleMenuCommand passes on even
    // a value that equals the current one.
    const bool trigger = (p->flags & AM_ParamFlagResendChoice) != 0;
    const int32_t current = roundedOf(value);
    const int32_t low = roundedOf(minimum);
    int32_t checkedTag = 0;
    auto add = [&](int32_t v, const char* title, uint32_t extraFlags) {
        if (!allowed(v)) {
            return;
        }
        const bool on = !trigger && v == current;
        // The tag holds the distance from the minimum, and handleMenuCommand adds the minimum
        // again. With a minimum of 10, the value 13 travels as 3.
        const int32_t tag = valueTag(int64_t{v} - low);
        viewMan->addMenuItem(0, tag, title, 0, AM_MenuTable::checkable(on) | extraFlags, nullptr);
        if (on) {
            checkedTag = tag;
        }
    };
    if (!valueNames.empty()) {
        const int32_t count = static_cast<int32_t>(valueNames.size());
        for (int32_t k = 0; k < count; ++k) {
            // Turning the menu upside down changes only the order. i remains the name's real
            // position, so each title keeps its value.
            const int32_t i = valueMenuUpsideDown ? count - 1 - k : k;
            // The table borrows the title: the name's storage lives with the binding.
            const FixedString32& entry = valueNames[static_cast<size_t>(i)];
            // A hidden name still takes up its number: "A", "#hidden", "C" from a minimum of 0
            // offer the values 0 and 2.
            if (entry.view() != "#hidden") {
                add(low + i, entry.c_str(), 0);
            }
        }
    } else if (optionList) {
        // The special texts are tested before the range, because the number stored with a hidden
        // item or a separator plays no part. An item with the value -1 and no text ends the list.
        for (const AM_OptionItem& item : optionList->items) {
            if (item.text == "#hidden") {
                continue;
            }
            if (item.text == "-") {
                viewMan->addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
                continue;
            }
            if (item.value == -1 && item.text.empty()) {
                break;
            }
            // The item called "default" stands for the parameter's default, whatever value the
            // list stores with it.
            const int32_t v = item.text == "default" ? roundedOf(p->defaultValue) : item.value;
            // A list may hold values beyond this display's range; those get no entry.
            if (static_cast<float>(v) < minimum || static_cast<float>(v) > maximum) {
                continue;
            }
            add(v, item.text.c_str(), 0);
        }
    }
    return checkedTag;
}

int32_t AM_View_Display::openValueMenu(const float point[2], bool withLockEntries)
{
    // The menu has to be open before any item is added, as the calls below fill menu 0.
    viewMan->openMenu(this, point, 0);
    // A context click on a range of MENU_RANGE_LIMIT or more shows the lock entries alone. Iterate
    // displays list their values regardless of the range, since a plain press on them steps and
    // opens no menu.
    if (!withLockEntries || iterate || maximum - minimum < MENU_RANGE_LIMIT) {
        addValueItems();
        if (withLockEntries) {
            viewMan->addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
        }
    }
    if (withLockEntries) {
        const ParamDef* p = getPortParameter(PORT_VALUE);
        buildLockMenu(0, viewMan, &p, 1);
    }
    return viewMan->runMenu(0, 0);
}

// --- sub-parameters of group modules ---------------------------------------------------------

bool AM_View_Display::hasGroupSubParameters()
{
    const ParamDef* p = getPortParameter(PORT_VALUE);
    AM_View_Interface* bridge = getBridge();
    // Besides one of the two flag bits, the module's long name has to begin with 'M' or 'X'.
    if (!p || !bridge || !(p->flags & kSubParameterGroup)) {
        return false;
    }
    const std::string display = moduleName(bridge->getModuleEntry(p->moduleId), true);
    return !display.empty() && (display[0] == 'M' || display[0] == 'X');
}

// Visits the integer parameters among the seven records after own, so from index 10 it looks at 11
// to 17. Other kinds are passed over, but a missing record, a parameter index or a parameter of
// another module ends the walk. The menus and the reset share it and so agree on which parameters
// belong to the group.
template <typename Visit>
static void forFollowingIntegers(AM_View_Interface& bridge, const ParamDef& own, Visit&& visit)
{
    const int32_t count = bridge.getNumParameters();
    for (int32_t i = own.index + 1; i <= own.index + kFollowingParameters && i < count; ++i) {
        const ParamDef* sub = bridge.getParameterRecord(i, false);
        if (!sub || sub->kind() == AM_ParamTypeParamIndex || sub->moduleId != own.moduleId) {
            return;
        }
        if (sub->kind() == AM_ParamTypeInteger) {
            visit(*sub);
        }
    }
}

int32_t AM_View_Display::addSubParameterMenus()
{
    const ParamDef* own = getPortParameter(PORT_VALUE);
    AM_View_Interface* bridge = getBridge();
    if (!own || !bridge || !viewMan) {
        return 0;
    }
    // Counts items over all submenus together, so one long parameter can use up the room of those
    // after it.
    int32_t added = 0;
    forFollowingIntegers(*bridge, *own, [&](const ParamDef& sub) {
        // Returning from the visitor skips this parameter only; the walk goes on to the next.
        if (added >= MAX_SUB_ITEMS || bridge->hasPorts(sub.index)) {
            return;
        }
        const std::string title = subParameterTitle(sub);
        const int32_t menu = viewMan->addSubMenu(0, title.c_str(), 0, true);
        if (menu == AM_MenuTable::REFUSED) {
            return;
        }
        const float* now = static_cast<const float*>(bridge->getParameterValuePointer(sub.index));
        // Without a value pointer the check mark goes to the parameter's default.
        const int32_t current = now ? roundedOf(*now) : roundedOf(sub.defaultValue);
        const int32_t low = roundedOf(sub.minimum);
        const int32_t high = roundedOf(sub.maximum);
        for (int32_t v = low; v <= high && added < MAX_SUB_ITEMS; ++v) {
            char text[32] = {};
            const float f = static_cast<float>(v);
            bridge->formatParameterValue(sub.index, &f, text, sizeof text);
            // text is a local buffer that ends with this pass of the loop, so the entry is flagged
            // as owning its title. The attached ParamDef tells handleMenuCommand that the choice
            // belongs to the sub-parameter and not to this display.
            viewMan->addMenuItem(menu, valueTag(int64_t{v} - low), text, 0,
                                 AM_MenuTable::checkable(v == current) | AM_MenuTable::OWNED_TITLE,
                                 const_cast<ParamDef*>(&sub));
            ++added;
        }
    });
    return added;
}

void AM_View_Display::resetSubParameters()
{
    const ParamDef* own = getPortParameter(PORT_VALUE);
    AM_View_Interface* bridge = getBridge();
    if (!own || !bridge) {
        return;
    }
    // Runs when the target is unassigned from the menu. It also covers sub-parameters that got no
    // submenu because they have ports.
    forFollowingIntegers(*bridge, *own, [&](const ParamDef& sub) {
        const float v = sub.defaultValue;
        bridge->updateParameter(sub.index, &v);
    });
}

// --- the assignment menu --------------------------------------------------------------------------

int32_t AM_View_Display::openAssignMenu(const float point[2])
{
    const ParamDef* own = getPortParameter(PORT_VALUE);
    AM_View_Interface* bridge = getBridge();
    if (!viewMan || !own || !bridge) {
        return 0;
    }
    viewMan->openMenu(this, point, 0);
    // The second call adds the submenus as it is evaluated, so it must stay behind the group test.
    // The separator follows only if at least one item was added.
    if (hasGroupSubParameters() && addSubParameterMenus() > 0) {
        viewMan->addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
    }
    const int32_t current = roundedOf(value);
    addRecentAssignments(*bridge, current);
    addUnassignEntry(*bridge, current);
    addModuleAssignments(*bridge, current);
    viewMan->addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
    buildLockMenu(0, viewMan, &own, 1);
    return viewMan->runMenu(0, 0);
}

// "Assign Recent": the last ten parameters the user touched that can be assigned.
void AM_View_Display::addRecentAssignments(AM_View_Interface& bridge, int32_t current)
{
    const int32_t parameterCount = bridge.getNumParameters();
    int32_t recent = -1;
    for (int32_t n = 1; n <= 10; ++n) {
        const int32_t index = viewMan->getRecentParameter(n);
        // The index is checked against the engine's count before the record is fetched, and an
        // entry that does not qualify is skipped without ending the search.
        const ParamDef* p = index >= 0 && index < parameterCount ? bridge.getParameterRecord(index, false) : nullptr;
        if (!p || p->kind() != AM_ParamTypeReal || !(p->flags & AM_ParamFlagModTarget)) {
            continue;
        }
        // The submenu is created with the first entry that qualifies, so it does not appear empty.
        // If the menu refuses it, the loop stops and does not ask again.
        if (recent < 0) {
            recent = viewMan->addSubMenu(0, "Assign Recent", 0, false);
            if (recent == AM_MenuTable::REFUSED) {
                break;
            }
        }
        const std::string title =
            moduleName(bridge.getModuleEntry(p->moduleId), true) + ": " + std::string(p->longNameView());
        // On a target display the tag carries the parameter's index itself, not a distance from
        // the minimum.
        viewMan->addMenuItem(recent, valueTag(index), title.c_str(), 0,
                             AM_MenuTable::checkable(index == current) | AM_MenuTable::OWNED_TITLE, nullptr);
    }
}

// "not assigned" (checked) or "unassign" with the current target's name.
void AM_View_Display::addUnassignEntry(AM_View_Interface& bridge, int32_t current)
{
    // A value of -1 means that no target is set. Both forms of this entry carry -1, so choosing
    // either leads to the unassigned state.
    if (current == -1) {
        viewMan->addMenuItem(0, valueTag(-1), "not assigned", 0, AM_MenuTable::checkable(true), nullptr);
        return;
    }
    // A value that matches no parameter of the engine still gets a plain "unassign", so it can be
    // cleared from the menu.
    const ParamDef* target =
        current >= 0 && current < bridge.getNumParameters() ? bridge.getParameterRecord(current, false) : nullptr;
    const std::string title = target ? "unassign " + moduleName(bridge.getModuleEntry(target->moduleId), true) + ": " +
                                           std::string(target->longNameView())
                                     : std::string("unassign");
    viewMan->addMenuItem(0, valueTag(-1), title.c_str(), 0, AM_MenuTable::checkable(false) | AM_MenuTable::OWNED_TITLE,
                         nullptr);
}

// One submenu per listed module with its assignable parameters, in menu
// groups 0 to J, J counted up over the modules in order. The bridge finds
// modules by number; their order is the order of their parameters (a module
// without parameters offers nothing to assign).
void AM_View_Display::addModuleAssignments(AM_View_Interface& bridge, int32_t current)
{
    const int32_t parameterCount = bridge.getNumParameters();
    std::vector<const AM_ModuleDirectoryEntry*> modules;
    int32_t lastGroup = -1;
    for (int32_t i = 0; i < parameterCount; ++i) {
        const ParamDef* p = bridge.getParameterRecord(i, false);
        const AM_ModuleDirectoryEntry* module = p ? bridge.getModuleEntry(p->moduleId) : nullptr;
        // A module is taken once, at its first parameter, which fixes the order of the submenus.
        if (!module || std::find(modules.begin(), modules.end(), module) != modules.end()) {
            continue;
        }
        modules.push_back(module);
        // The count rises by one and does not jump to the module's number, so it stays below the
        // number of modules found.
        if (module->group > lastGroup) {
            ++lastGroup;
        }
    }
    // Collects the module's real-valued parameters that are flagged as modulation targets and are
    // not hidden.
    auto offered = [&](const AM_ModuleDirectoryEntry& module) {
        std::vector<const ParamDef*> list;
        for (int32_t i = 0; i < parameterCount; ++i) {
            const ParamDef* p = bridge.getParameterRecord(i, false);
            if (p && p->moduleId == module.id && p->kind() == AM_ParamTypeReal && (p->flags & AM_ParamFlagModTarget) &&
                !(p->flags & AM_ParamFlagHidden)) {
                list.push_back(p);
            }
        }
        return list;
    };
    for (int32_t group = 0; group <= lastGroup; ++group) {
        bool first = true;
        for (const AM_ModuleDirectoryEntry* module : modules) {
            const uint32_t moduleFlags = static_cast<uint32_t>(module->group);
            // The flag decides whether the module is listed at all, and the low byte decides in
            // which pass of the outer loop.
            if (!(moduleFlags & kModuleListed) || static_cast<int32_t>(moduleFlags & 0xFF) != group) {
                continue;
            }
            const bool notOffered = (moduleFlags & kModuleNotOffered) != 0;
            const std::vector<const ParamDef*> parameters = notOffered ? std::vector<const ParamDef*>{} : offered(*module);
            // Every module the bridge knows is flagged in use; one without a
            // target to offer is left out (one whose parameters are not
            // offered keeps its empty submenu).
            if (parameters.empty() && !notOffered) {
                continue;
            }
            // The separator waits for the first module that is shown, so a group with nothing to
            // offer does not leave two separators in a row.
            if (first) {
                viewMan->addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
                first = false;
            }
            const std::string title = moduleName(module, true);
            const int32_t menu = viewMan->addSubMenu(0, title.c_str(), 0, true);
            if (menu == AM_MenuTable::REFUSED) {
                continue;
            }
            for (const ParamDef* p : parameters) {
                const std::string longName(p->longNameView());
                viewMan->addMenuItem(menu, valueTag(p->index), longName.c_str(), 0,
                                     AM_MenuTable::checkable(p->index == current) | AM_MenuTable::OWNED_TITLE, nullptr);
            }
        }
    }
}

// --- commands ---------------------------------------------------------------------------------

bool AM_View_Display::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index,
                                        const AM_MenuEntry& entry)
{
    // Index 0 counts as handled and changes nothing.
    if (index == 0) {
        return true;
    }
    const int32_t code = AM_MenuTag(entry.tag).code();
    // The cast to 16 bits brings back the sign: upper bits of 0xFFFF become -1, which the unassign
    // entry relies on.
    const int32_t argument = static_cast<int16_t>(AM_MenuTag(entry.tag).highBits());
    const ParamDef* own = getPortParameter(PORT_VALUE);
    // The editor menu is told apart by its tag, because OWN_COMMAND occurs in both menus with
    // different arguments.
    if (menuTag == AM_MenuTable::EDITOR_MENU_TAG) {
        if (code == OWN_COMMAND && (argument == kToggleIterate || argument == kToggleInvisibleDefault)) {
            bool& toggled = argument == kToggleIterate ? iterate : invisibleDefault;
            toggled = !toggled;
            invalidate();
            return true;
        }
        if (code == PANE_COMMAND) {
            clientPane = static_cast<AM_ViewControl*>(entry.data);
            invalidate();
            return true;
        }
        if (code == FONT_COMMAND) {
            // The font control's handler takes the font and the size commands.
            const bool handled = AM_FontControl::handleMenuCommand(point, menuTag, index, entry);
            invalidate();
            return handled;
        }
        // The remaining editor commands go straight to AM_ViewControl, past the font control's
        // handler.
        return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
    }
    if (menuTag == 0 && code == VALUE_COMMAND) {
        AM_View_Interface* bridge = getBridge();
        const auto* sub = static_cast<const ParamDef*>(entry.data);
        // An attached ParamDef other than the display's own marks a sub-parameter entry. Its value
        // goes to the engine directly, and this display's value stays as it was.
        if (sub && sub != own) {
            if (bridge && sub->kind() != AM_ParamTypeData) {
                // Undoes the offset from addSubParameterMenus: with a minimum of 1, an argument of
                // 3 sets 4.
                const float v = static_cast<float>(argument) + sub->minimum;
                bridge->updateParameter(sub->index, &v);
            }
            invalidate();
            return true;
        }
        if (!own) {
            return true;
        }
        float v = 0.0f;
        // A target display takes the argument as a parameter index, so 40 sets 40 even with a
        // minimum of -1. Any other display adds its minimum. A negative argument unassigns, and
        // the sub-parameters go back to their defaults before the value changes.
        if (isTarget()) {
            if (argument < 0) {
                resetSubParameters();
                v = -1.0f;
            } else {
                v = static_cast<float>(argument);
            }
        } else {
            v = static_cast<float>(argument) + minimum;
        }
        v = std::floor(v + 0.5f);
        // A trigger passes on its value even when it is unchanged, since choosing the same entry
        // again has to have an effect.
        if (v != value || isTrigger()) {
            setValue(v);
        }
        // The pane is turned by the argument, not by the value, and also when the value was
        // already set. Unassigning leaves it alone.
        if (clientPane && argument >= 0) {
            turnClientPane(argument, false);
        }
        return true;
    }
    // Other arguments, or a display without a value parameter, fall through to the base class.
    if (menuTag == 0 && code == OWN_COMMAND && own && viewMan) {
        if (argument == kMidiLearn) {
            viewMan->startMidiLearn(own->index);
            return true;
        }
        if (argument == kMidiUnlearn) {
            viewMan->midiUnlearn(own->index);
            return true;
        }
    }
    return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
}

int32_t AM_View_Display::buildEditMenu(const float point[2], bool show)
{
    return AM_TextControlSupport::buildEditMenu(viewMan, this, name, point, show, [&](AM_ViewManBase& menus) {
        // The font control's entries come first. It is called with show as false because the
        // caller's show goes to the enclosing call.
        AM_FontControl::buildEditMenu(point, false);
        menus.addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
        const int32_t panes = menus.addSubMenu(0, "Attach Pane", 0, false);
        if (panes != AM_MenuTable::REFUSED) {
            // The submenu is not filled here. Its number and the pane attached now are broadcast
            // to the controls, and a choice comes back as PANE_COMMAND with the pane in the
            // entry's data.
            broadcast(kMaskControls, AM_ControlMessage::ATTACHABLE_PANES, panes, clientPane);
        }
        menus.addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
        // The toggle's number sits in the upper 16 bits and the command below it, the same split
        // that handleMenuCommand undoes.
        menus.addMenuItem(0, kToggleIterate * 65536 + OWN_COMMAND, "iterate", 0, AM_MenuTable::checkable(iterate),
                          nullptr);
        menus.addMenuItem(0, kToggleInvisibleDefault * 65536 + OWN_COMMAND, "invisible Default", 0,
                          AM_MenuTable::checkable(invisibleDefault), nullptr);
    });
}
