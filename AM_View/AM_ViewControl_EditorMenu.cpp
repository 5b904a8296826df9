// The control base: the skin editor's menu of a control and its commands,
// the parameter entries of the context menu (meta assignment, MIDI learn,
// lock, the wheel raster) and the stacking order.
//
// Commands are (value << 16) | code; the value is read back with a signed
// shift. The editor menu has the tag EDITOR_MENU_TAG, the context menu 0.

#include "AM_View/AM_ViewControl.h"
#include "AM_View/GuiObject/AM_MenuTag.h"

#include "AM_View/AM_ControlUndo.h"
#include "AM_View/AM_View_Interface.h"
#include "AudioModulesFrame/AM_AudioObject.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "ObjectLibrary/AM_FormattedText.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Graphic.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Builds the editor's popup menu and the parameter entries of the context menu, and carries out
// the entries picked from them. buildEditMenu adds one group after another through viewMan; a pick
// comes back through handleMenuCommand, which goes by the menu tag to runEditorCommand or
// runContextCommand. An entry holds its command in the tag and, where an object is needed, a
// pointer in its data, so the code that adds an entry and the switch case that reads it must agree
// on both. The lock and learn entries are built from parameter lists, in which null stands for an
// unbound port. The module chosen for the parameter menus outlives the single menu and is checked
// against the module count before it is used.
enum EditorCommand : int32_t {
    CREATE_CONTROL = 1,
    RENAME = 2,
    MODULE_CONTROLS = 3,
    GRAPHIC = 4,
    PARAMETER = 6,
    SELECT_MODULE = 7,
    SELECT_CHILDREN = 8,
    LOCKED = 11,
    STACKING = 12,
    LAYER = 13,
    CREATE_LAYER = 14,
    LAYER_MASK = 15,
    COLOUR = 18,
    LISTENER = 20,
    SIZE_TO_FIT = 21,
    REASSIGN_CHILDREN = 22,
};

// These codes fill the low 16 bits of a context entry's tag. ASSIGN_META splits the upper half
// once more: the port in the top 8 bits, the meta in the 8 bits below.
enum ContextCommand : int32_t {
    ASSIGN_META = 24,
    VALUE_ENTRY = 25,
    MIDI_LEARN = 26,
    MIDI_UNLEARN = 27,
    LOCK = 28,
    WHEEL_RASTER = 29,
};

// Upper limit for what buildParameterMenu and buildMidiLearnMenu put into menuParameters;
// parameters beyond it are left out. It must not exceed the length of that array.
constexpr int32_t kMenuParameterRoom = 20;
// The parameters menu lists every module when modules x ports stay within it.
constexpr int32_t kFullParameterMenu = 100;
// Bits 8 to 13 of a record's captionPlacement. If one of them is set, createChildAt adds a caption
// label and passes these bits on unshifted.
constexpr uint32_t kCaptionTypeBits = 0x3F00;

// The module of the parameter menus: process-wide, as the menus of every
// editor share it.
int32_t selectedModule = 0;

// "Layer 1" to "Layer 32": the layer-mask entries of a parent without names.
const char (&layerTitle(int32_t bit))[16]
{
    // Filled on the first call, with the empty first title as the sign that this is still to be
    // done. The table is static so that a returned title stays valid after the call. bit must be 0
    // to 31; it is not checked here.
    static char titles[32][16] = {};
    if (titles[0][0] == '\0') {
        for (int32_t i = 0; i < 32; ++i) {
            std::snprintf(titles[i], sizeof titles[i], "Layer %d", i + 1);
        }
    }
    return titles[bit];
}

// Example: command(3, LAYER_MASK) is 3 * 65536 + 15 = 196623. With value 0 the tag equals the bare
// code, which is why some entries pass the enumerator directly.
int32_t command(int32_t value, int32_t code)
{
    return AM_MenuTag::make(code, value);
}

// The tag 0 matches no case in either command switch.
void addSeparator(AM_ViewManBase* viewMan, int32_t parent)
{
    viewMan->addMenuItem(parent, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
}

// A module without a directory entry gets an empty title, never null. The bridge must exist; the
// loops over modules keep to this because the module count is 0 without one.
const char* moduleTitle(AM_View_Interface* bridge, int32_t module)
{
    const AM_ModuleDirectoryEntry* entry = bridge->getModuleEntry(module);
    return entry ? entry->longName : "";
}

// Decides whether MIDI learn is offered. Besides the excluded kinds and flags, a parameter with an
// empty range, such as minimum 1 and maximum 1, is refused because there is nothing to control.
bool isAssignable(const ParamDef& p)
{
    const int32_t kind = p.kind();
    return kind != AM_ParamTypeMeter && kind != AM_ParamTypeData && kind != AM_ParamTypeParamIndex &&
           !(p.flags & (AM_ParamFlagNotLearnable | AM_ParamFlagNotSavedNotLearnable | AM_ParamFlagNotSaved)) &&
           !(p.maximum == p.minimum);
}

// Not a subset of isAssignable, nor the reverse: the flag NotLearnable does not prevent locking,
// while InstanceSetting prevents locking but not learning. buildLockMenu therefore tests both
// separately.
bool isLockable(const ParamDef& p)
{
    return p.kind() != AM_ParamTypeMeter &&
           !(p.flags & (AM_ParamFlagInstanceSetting | AM_ParamFlagNotSavedNotLearnable | AM_ParamFlagNotSaved));
}

} // namespace

int32_t AM_ViewControl::getSelectedModule()
{
    return selectedModule;
}

// The number is stored unchecked; addSelectedModuleParameterMenus puts it back to 0 if it does not
// fit the current module count.
void AM_ViewControl::setSelectedModule(int32_t module)
{
    selectedModule = module;
}

// With show, a menu is opened, headed by the control's name, and the result of runMenu is
// returned. Without show, the entries are added but no menu is opened or run here, and the result
// is 1. A missing viewMan gives 0 or 1 accordingly.
int32_t AM_ViewControl::buildEditMenu(const float point[2], bool show)
{
    if (!viewMan) {
        return show ? 0 : 1;
    }
    if (show) {
        viewMan->openMenu(this, point, AM_MenuTable::EDITOR_MENU_TAG);
        viewMan->addMenuItem(0, 0, name, 0, 0, nullptr);
    }
    // Outside the editor the menu consists of the name alone, and picking it does nothing.
    if (!viewMan->isEditorEnabled()) {
        return show ? viewMan->runMenu(0, 0) : 1;
    }
    // Without a bridge the module count is 0: the control types can still be offered, the module
    // submenus stay empty and the parameters menu is skipped.
    AM_View_Interface* bridge = getBridge();
    const int32_t modules = bridge ? bridge->getNumModules() : 0;

    if (isContainer) {
        addCreateControlMenu(bridge, modules);
    }
    if (getNumPorts() > 0 && bridge) {
        addParametersMenu(bridge, modules);
    }
    addListenersMenu();
    addGraphicSlotsMenu();
    addColourSlotsMenu();
    addLayerMaskMenu();
    addLayersMenu();
    addSizeToFitMenu();
    addArrangeEntries();
    return show ? viewMan->runMenu(0, 0) : 1;
}

// A control type travels as a record pointer in the entry's data, a module as a number in the tag.
// A submenu number of 0 or less means that the submenu was not made; the loop conditions test this
// so that nothing is added to it.
void AM_ViewControl::addCreateControlMenu(AM_View_Interface* bridge, int32_t modules)
{
    const int32_t create = viewMan->addSubMenu(0, "create control", 0, false);
    if (create <= 0) {
        return;
    }
    for (int32_t i = 0; i < viewMan->getControlTypeCount(); ++i) {
        const ControlTypeRecord* record = viewMan->getControlTypeRecord(i);
        if (record) {
            viewMan->addMenuItem(create, CREATE_CONTROL, record->name, 0, 0, const_cast<ControlTypeRecord*>(record));
        }
    }
    addSeparator(viewMan, create);
    const int32_t moduleMenu = viewMan->addSubMenu(create, "module", 0, false);
    for (int32_t m = 0; moduleMenu > 0 && m < modules; ++m) {
        viewMan->addMenuItem(moduleMenu, command(m, MODULE_CONTROLS), moduleTitle(bridge, m), 0, 0, nullptr);
    }
    addSeparator(viewMan, create);
    const int32_t reassign = viewMan->addSubMenu(create, "reassign children", 0, false);
    for (int32_t m = 0; reassign > 0 && m < modules; ++m) {
        viewMan->addMenuItem(reassign, command(m, REASSIGN_CHILDREN), moduleTitle(bridge, m), 0, 0, nullptr);
    }
}

// Accepts a null record and answers false, so callers can pass the result of getParameterRecord
// unchecked. A port without a definition is offered nothing.
bool AM_ViewControl::offersParameter(int32_t port, const ParamDef* p) const
{
    const PortDefinition* definition = getPortDefinition(port);
    return p && definition && definition->accepts(p->type) && !(p->flags & AM_ParamFlagHidden);
}

// The tag holds the port and the data the parameter, as connectParameter needs both. The check
// mark compares pointers, so p must be the very record the port is bound to, not a copy.
void AM_ViewControl::addParameterEntry(int32_t menu, int32_t port, const ParamDef* p)
{
    const uint32_t checks = AM_MenuTable::checkable(getPortParameter(port) == p);
    viewMan->addMenuItem(menu, command(port, PARAMETER), p->longName, 0, checks, const_cast<ParamDef*>(p));
}

void AM_ViewControl::addParametersMenu(AM_View_Interface* bridge, int32_t modules)
{
    const int32_t parameters = viewMan->addSubMenu(0, "Parameters", 0, false);
    if (parameters <= 0) {
        return;
    }
    // Example: 10 modules and 10 ports give 100 and still get the full menu; 11 modules and 10
    // ports give 110 and get the menu of the selected module only. The full form makes one submenu
    // per module for each port, so its size grows with this product.
    if (modules * getNumPorts() <= kFullParameterMenu) {
        addAllModulesParameterMenus(bridge, modules, parameters);
    } else {
        addSelectedModuleParameterMenus(bridge, modules, parameters);
    }
}

void AM_ViewControl::addAllModulesParameterMenus(AM_View_Interface* bridge, int32_t modules, int32_t parameters)
{
    const int32_t count = bridge->getNumParameters();
    for (int32_t port = 0; port < getNumPorts(); ++port) {
        const PortDefinition* definition = getPortDefinition(port);
        const int32_t portMenu = viewMan->addSubMenu(parameters, definition ? definition->name : "", 0, false);
        if (portMenu <= 0) {
            break;
        }
        // The module submenus are made before any parameter is added, so one pass over the
        // parameters per port is enough to sort them by module. std::max keeps a negative count
        // from becoming a huge vector size.
        std::vector<int32_t> moduleMenus(static_cast<size_t>(std::max(modules, 0)), AM_MenuTable::REFUSED);
        for (int32_t m = 0; m < modules; ++m) {
            moduleMenus[static_cast<size_t>(m)] = viewMan->addSubMenu(portMenu, moduleTitle(bridge, m), 0, false);
        }
        for (int32_t i = 0; i < count; ++i) {
            const ParamDef* p = bridge->getParameterRecord(i, false);
            // moduleId is used as an index, so its range is tested before moduleMenus is read.
            // Parameters whose submenu was refused are dropped.
            if (offersParameter(port, p) && p->moduleId >= 0 && p->moduleId < modules &&
                moduleMenus[static_cast<size_t>(p->moduleId)] > 0) {
                addParameterEntry(moduleMenus[static_cast<size_t>(p->moduleId)], port, p);
            }
        }
    }
}

void AM_ViewControl::addSelectedModuleParameterMenus(AM_View_Interface* bridge, int32_t modules, int32_t parameters)
{
    const int32_t count = bridge->getNumParameters();
    // The number is shared between editors, so it may come from one with more modules than this
    // one has.
    if (selectedModule < 0 || selectedModule >= modules) {
        selectedModule = 0;
    }
    // This string ends with the function, while buildEditMenu runs the menu later. The entry is
    // therefore marked OWNED_TITLE, unlike those whose titles outlast the call.
    const std::string title = formatText("Module: %s", moduleTitle(bridge, selectedModule));
    viewMan->addMenuItem(parameters, 0, title.c_str(), 0, AM_MenuTable::OWNED_TITLE, nullptr);
    for (int32_t port = 0; port < getNumPorts(); ++port) {
        const PortDefinition* definition = getPortDefinition(port);
        const int32_t portMenu = viewMan->addSubMenu(parameters, definition ? definition->name : "", 0, false);
        for (int32_t i = 0; portMenu > 0 && i < count; ++i) {
            const ParamDef* p = bridge->getParameterRecord(i, false);
            if (offersParameter(port, p) && p->moduleId == selectedModule) {
                addParameterEntry(portMenu, port, p);
            }
        }
    }
    // A pick here only stores the module number; its parameters appear when the menu is next
    // built.
    const int32_t select = viewMan->addSubMenu(parameters, "Select Module", 0, false);
    for (int32_t m = 0; select > 0 && m < modules; ++m) {
        viewMan->addMenuItem(select, command(m, SELECT_MODULE), moduleTitle(bridge, m), 0,
                             AM_MenuTable::checkable(m == selectedModule), nullptr);
    }
}

void AM_ViewControl::addListenersMenu()
{
    if (getNumListeners() <= 0) {
        return;
    }
    const int32_t listenerMenu = viewMan->addSubMenu(0, "Listeners", 0, false);
    for (int32_t slot = 0; listenerMenu > 0 && slot < getNumListeners(); ++slot) {
        const PortDefinition* definition = getListenerDefinition(slot);
        int32_t slotMenu = viewMan->addSubMenu(listenerMenu, definition ? definition->name : "", 0, false);
        if (slotMenu > 0) {
            // The entries come from the controls that receive this message with the slot and the
            // submenu number. To reach setListener they must be tagged LISTENER with the slot as
            // value and carry a PortRecord as data.
            broadcast(FLAG_CONTROL, AM_ControlMessage::LISTENER_MENU, slot, &slotMenu);
        }
    }
}

void AM_ViewControl::addGraphicSlotsMenu()
{
    if (getNumGraphicSlots() <= 0) {
        return;
    }
    const int32_t graphicMenu = viewMan->addSubMenu(0, "Graphics", 0, false);
    for (int32_t slot = 0; graphicMenu > 0 && slot < getNumGraphicSlots(); ++slot) {
        const int32_t slotMenu = viewMan->addSubMenu(graphicMenu, getGraphicSlotName(slot), 0, false);
        if (slotMenu > 0) {
            // "none" carries null data, so setGraphicSlot receives a null graphic for this slot.
            // The graphics below use the same command and differ from it by their data.
            viewMan->addMenuItem(slotMenu, command(slot, GRAPHIC), "none", 0, 0, nullptr);
            viewMan->addGraphicsMenu(slotMenu, command(slot, GRAPHIC));
        }
    }
}

void AM_ViewControl::addColourSlotsMenu()
{
    if (getNumColourSlots() <= 0) {
        return;
    }
    const int32_t colourMenu = viewMan->addSubMenu(0, "Colours", 0, false);
    for (int32_t slot = 0; colourMenu > 0 && slot < getNumColourSlots(); ++slot) {
        const int32_t slotMenu = viewMan->addSubMenu(colourMenu, getColourSlotName(slot), 0, false);
        if (slotMenu <= 0) {
            break;
        }
        // The colours answer with message 51 and land in the slot's
        // menu, its "standard" (slot + 1) or its "default" (slot + 2).
        viewMan->addSubMenu(slotMenu, "standard", 0, false);
        // Both submenus must directly follow slotMenu, with no other submenu between them, because
        // their numbers are derived from it and not read from the results. If slotMenu is 7,
        // "standard" is 8 and "default" is 9.
        viewMan->addSubMenu(slotMenu, "default", 0, false);
        viewMan->addMenuItem(slotMenu, command(slot, COLOUR), "none", 0, 0, nullptr);
        // The first word names the submenu to fill, the third the slot. A picked entry must come
        // back as COLOUR with the slot as value and an AM_Colour as data, or null for "none".
        int32_t words[4] = {slotMenu, 0, slot, 0};
        broadcast(FLAG_COLOUR, AM_ControlMessage::ANSWER_REQUEST, AM_ControlMessage::COLOUR_ENTRIES, words);
    }
}

void AM_ViewControl::addLayerMaskMenu()
{
    const int32_t maskMenu = viewMan->addSubMenu(0, "LayerMask", 0, false);
    if (maskMenu <= 0) {
        return;
    }
    // The names are asked of the parent, since the mask refers to the parent's layers;
    // addLayersMenu below lists this control's own layers.
    auto* up = asControl(parent);
    for (int32_t bit = 0; bit < 32; ++bit) {
        const char* layerName = up ? up->getLayerName(bit) : nullptr;
        // Example: a layerMask of 5 checks the entries for bits 0 and 2.
        viewMan->addMenuItem(maskMenu, command(bit, LAYER_MASK), layerName ? layerName : layerTitle(bit), 0,
                             AM_MenuTable::checkable((layerMask >> bit) & 1u), nullptr);
    }
    addSeparator(viewMan, maskMenu);
    // 32 is one past the last bit number, so toggleLayerMaskEntry can tell this entry from the
    // single layers.
    viewMan->addMenuItem(maskMenu, command(32, LAYER_MASK), "all layers", 0, 0, nullptr);
}

void AM_ViewControl::addLayersMenu()
{
    if (getNumLayers() <= 0) {
        return;
    }
    addSeparator(viewMan, 0);
    const int32_t layers = viewMan->addSubMenu(0, "Layers", 0, false);
    if (layers <= 0) {
        return;
    }
    viewMan->addMenuItem(layers, CREATE_LAYER, "Create New", 0, 0, nullptr);
    addSeparator(viewMan, layers);
    for (int32_t layer = 0; layer < getNumLayers(); ++layer) {
        const char* layerName = getLayerName(layer);
        viewMan->addMenuItem(layers, command(layer, LAYER), layerName ? layerName : "", 0, 0, nullptr);
    }
}

void AM_ViewControl::addSizeToFitMenu()
{
    // The submenu is made at the first slot that has a graphic, so a control without graphics does
    // not get an empty one. The graphic itself goes into the data, and the slot number is not
    // needed.
    int32_t sizeMenu = 0;
    for (int32_t slot = 0; slot < getNumGraphicSlots(); ++slot) {
        AM_Graphic* graphic = getGraphic(slot);
        if (!graphic) {
            continue;
        }
        if (sizeMenu == 0) {
            sizeMenu = viewMan->addSubMenu(0, "size to fit", 0, false);
        }
        if (sizeMenu > 0) {
            viewMan->addMenuItem(sizeMenu, SIZE_TO_FIT, graphic->getName(), 0, 0, graphic);
        }
    }
}

void AM_ViewControl::addArrangeEntries()
{
    addSeparator(viewMan, 0);
    // Value 0 means front and value 1 means back; runEditorCommand tests for 1.
    viewMan->addMenuItem(0, STACKING, "bring to front", 0, 0, nullptr);
    viewMan->addMenuItem(0, command(1, STACKING), "send to back", 0, 0, nullptr);
    if (!(state & STATE_NO_LOCK_ENTRY)) {
        viewMan->addMenuItem(0, LOCKED, "locked", 0, AM_MenuTable::checkable(state & STATE_LOCKED), nullptr);
    }
    viewMan->addMenuItem(0, RENAME, "Rename Control", 0, 0, nullptr);
    if (firstChild) {
        viewMan->addMenuItem(0, SELECT_CHILDREN, "Select Children", 0, 0, nullptr);
    }
}

// Index 0 is the heading and counts as handled without doing anything, whatever the tag. A result
// of false does not always mean an unknown command: size to fit, value entries and the wheel
// raster return it after doing their work.
bool AM_ViewControl::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index,
                                       const AM_MenuEntry& entry)
{
    if (index == 0) {
        return true;
    }
    if (menuTag == AM_MenuTable::EDITOR_MENU_TAG) {
        return runEditorCommand(point, entry);
    }
    if (menuTag != 0) {
        return false;
    }
    return runContextCommand(entry);
}

// The data pointer is cast according to the code alone, without a check. A new entry must
// therefore carry exactly the type that its case expects.
bool AM_ViewControl::runEditorCommand(const float point[2], const AM_MenuEntry& entry)
{
    const int32_t code = AM_MenuTag(entry.tag).code();
    const int32_t arg = AM_MenuTag(entry.tag).value();
    switch (code) {
    case CREATE_CONTROL: createChildAt(static_cast<const ControlTypeRecord*>(entry.data), point); return true;
    case RENAME:
        std::printf("AM_EditMenuCmd_RenameControl, ok\n");
        beginRename();
        return true;
    case MODULE_CONTROLS:
        if (viewMan) {
            viewMan->createControlsForModule(this, arg);
        }
        return true;
    case GRAPHIC: setGraphicSlot(static_cast<AM_Graphic*>(entry.data), arg); return true;
    case PARAMETER: connectParameter(arg, static_cast<const ParamDef*>(entry.data)); return true;
    case SELECT_MODULE: selectedModule = arg; return true;
    case SELECT_CHILDREN:
        // Only direct children are visited, and those not shown are passed over. The test of
        // viewMan in the loop condition guards the call inside.
        for (AM_Tree* node = firstChild; node && viewMan; node = node->getNextSibling()) {
            if (AM_ViewControl* child = asControl(node); child && child->isShown(true)) {
                viewMan->selectControl(child, true);
            }
        }
        return true;
    case LOCKED: state ^= STATE_LOCKED; return true;
    case STACKING:
        moveInStackingOrder(arg == 1);
        invalidate();
        return true;
    case LAYER: setCurrentLayer(arg); return true;
    case CREATE_LAYER: createLayer(); return true;
    case LAYER_MASK: toggleLayerMaskEntry(arg); return true;
    case COLOUR:
        setColourSlot(static_cast<AM_Colour*>(entry.data), arg);
        fillInspector();
        return true;
    case LISTENER: setListener(arg, static_cast<PortRecord*>(entry.data)); return true;
    case SIZE_TO_FIT: sizeToFit(static_cast<AM_Graphic*>(entry.data)); return false;
    case REASSIGN_CHILDREN:
        if (AM_ViewControl* child = asControl(firstChild)) {
            child->reassignPort(arg, true);
        }
        return true;
    default: return false;
    }
}

void AM_ViewControl::createChildAt(const ControlTypeRecord* record, const float point[2])
{
    if (!record || !record->creator || !point) {
        return;
    }
    // The point is in the same coordinates as bounds, while the child's rectangle is relative to
    // this control. With bounds starting at 100, 50, a click at 150, 90 places the child at 50,
    // 40.
    const float rect[4] = {point[0] - bounds[0], point[1] - bounds[1], record->defaultWidth, record->defaultHeight};
    AM_ViewControl* made = record->creator(viewMan, rect);
    if (!made) {
        return;
    }
    addChildControl(made, ALL_LAYERS, true);
    made->setEditMode(true);
    made->setVisible(true, ALL_LAYERS, true);
    invalidate();
    // Done last, when the new control already has its parent and is visible.
    if (record->captionPlacement & kCaptionTypeBits) {
        made->addCaptionLabel(static_cast<int32_t>(record->captionPlacement & kCaptionTypeBits));
    }
}

// The order of the children is the stacking order: the first lies at the back, the last in front.
// insertIntoTree takes the sibling to follow, and null makes the control the first child. A
// control without a parent stays as it is.
void AM_ViewControl::moveInStackingOrder(bool toBack)
{
    AM_ViewControl* up = asControl(parent);
    if (!up) {
        return;
    }
    // The control must leave the tree before the last sibling is looked for; otherwise a control
    // already in front would be found as its own predecessor.
    removeFromTree();
    if (toBack) {
        insertIntoTree(up, nullptr);
        return;
    }
    AM_Tree* last = up->getFirstChild();
    while (last && last->getNextSibling()) {
        last = last->getNextSibling();
    }
    insertIntoTree(up, asControl(last));
}

// A toggle that would leave no layer is ignored, so the mask cannot become 0 here. With mask 5,
// entry 2 gives 1; with mask 4, entry 2 would give 0 and nothing changes. Values outside 0 to 32
// do nothing.
void AM_ViewControl::toggleLayerMaskEntry(int32_t arg)
{
    if (arg >= 0 && arg < 32) {
        const uint32_t toggled = layerMask ^ (1u << arg);
        if (toggled != 0) {
            setLayerMask(toggled);
        }
    } else if (arg == 32) {
        setLayerMask(ALL_LAYERS);
    }
}

void AM_ViewControl::sizeToFit(AM_Graphic* graphic)
{
    if (!graphic || !viewMan) {
        return;
    }
    const float width = graphic->getWidth();
    const float height = graphic->getHeight();
    // The record is created while the control still has its old bounds, so it must come before the
    // resize. closeUndoStep follows once the change is complete.
    viewMan->addUndoRecord(new AM_ViewControl_BoundsUndo(this, "size to fit", true));
    // The left and top edges stay; the right and bottom ones move by the difference. A graphic of
    // 120 x 40 in a control of 100 x 50 moves them by +20 and -10.
    resizeEdges(0, 0, width - bounds[2], height - bounds[3], true);
    viewMan->closeUndoStep();
}

bool AM_ViewControl::runContextCommand(const AM_MenuEntry& entry)
{
    const int32_t code = AM_MenuTag(entry.tag).code();
    const int32_t arg = AM_MenuTag(entry.tag).value();
    AM_View_Interface* bridge = getBridge();
    const auto* parameter = static_cast<const ParamDef*>(entry.data);
    switch (code) {
    case ASSIGN_META: {
        // This reverses the packing in buildAssignMenu. The tag 0x02050018 gives port 2; its value
        // is 0x0205, and masking with 0xFF leaves meta 5.
        const int32_t port = entry.tag >> 24;
        const int32_t meta = AM_MenuTag(entry.tag).value() & 0xFF;
        const ParamDef* p = getPortParameter(port);
        if (!p || !bridge) {
            return false;
        }
        bridge->assignMetaTarget(meta, p->index, -1);
        return true;
    }
    case VALUE_ENTRY:
        if (parameter && bridge) {
            // The new value sits in the tag itself, so it is a whole number from -32768 to 32767.
            const float value = static_cast<float>(arg);
            bridge->updateParameter(parameter->index, &value);
        }
        return false;
    case MIDI_LEARN:
        // The parameter is taken from the data; the number in the tag plays no part in learning or
        // unlearning.
        if (parameter && viewMan) {
            viewMan->startMidiLearn(parameter->index);
        }
        return true;
    case MIDI_UNLEARN:
        if (parameter && viewMan) {
            viewMan->midiUnlearn(parameter->index);
        }
        return true;
    case LOCK:
        // The check mark shows the state when the menu was built, and a pick reverses it: "Locked"
        // unlocks, "Lock" locks.
        lockPortParameters(bridge, !(entry.flags & AM_MenuTable::CHECKED));
        invalidate();
        return true;
    case WHEEL_RASTER:
        if (arg == 1 && viewMan) {
            toggleWheelRaster();
        }
        return false;
    default: return false;
    }
}

// Works on all ports of this control, whichever parameter list the menu was built from. Parameters
// that isLockable refuses are left alone.
void AM_ViewControl::lockPortParameters(AM_View_Interface* bridge, bool locked)
{
    for (const PortRecord& port : ports) {
        if (port.parameter && bridge && isLockable(*port.parameter)) {
            bridge->setParameterLocked(port.parameter, locked);
        }
    }
}

// A missing preference counts as off, so the first toggle stores "YES". The caller must have made
// sure that viewMan exists.
void AM_ViewControl::toggleWheelRaster()
{
    const char* stored = viewMan->findPreference("All", "MouseWheel Raster", 0);
    const bool on = stored && std::strcmp(stored, "YES") == 0;
    viewMan->setPreference("All", "MouseWheel Raster", on ? "NO" : "YES", 0, 1, true);
}

// Adds one "assign to" submenu for each port whose parameter is of the real kind and flagged as a
// modulation target. Nothing is added if there are no metas.
void AM_ViewControl::buildAssignMenu(int32_t menu)
{
    AM_View_Interface* bridge = getBridge();
    if (!bridge || !viewMan || bridge->resetMetaIterator() <= 0) {
        return;
    }
    const int32_t slots = bridge->getMetaTargetSlotCount();
    for (int32_t port = 0; port < getNumPorts(); ++port) {
        const ParamDef* p = getPortParameter(port);
        if (!p || p->kind() != AM_ParamTypeReal || !(p->flags & AM_ParamFlagModTarget)) {
            continue;
        }
        const int32_t assign = viewMan->addSubMenu(menu, "assign to", 0, false);
        if (assign <= 0) {
            return;
        }
        // The iterator starts anew for each port, because nextMetaParameterName advances with
        // every entry. Without the reset, a second port would not begin at the first name.
        const int32_t metas = bridge->resetMetaIterator();
        for (int32_t meta = 0; meta < metas; ++meta) {
            bool targeted = false;
            // One matching slot is enough to check the entry, so the search stops there.
            for (int32_t slot = 0; slot < slots && !targeted; ++slot) {
                targeted = bridge->getMetaTarget(meta, slot) == p->index;
            }
            // Port 2 and meta 5 give 0x02050018, where 0x18 is ASSIGN_META. The port must stay
            // within 0 to 127 to come back unchanged from the signed shift, and the meta within 0
            // to 255.
            const int32_t id = static_cast<int32_t>((static_cast<uint32_t>(port) << 24) |
                                                    (static_cast<uint32_t>(meta & 0xFF) << 16) | ASSIGN_META);
            viewMan->addMenuItem(assign, id, bridge->nextMetaParameterName(), 0,
                                 AM_MenuTable::checkable(targeted) | AM_MenuTable::OWNED_TITLE, nullptr);
        }
    }
}

// The index in menuParameters is the port number here: unbound ports remain as null entries, which
// buildLockMenu skips.
void AM_ViewControl::buildParameterMenu(int32_t menu)
{
    std::fill(std::begin(menuParameters), std::end(menuParameters), nullptr);
    const int32_t count = std::min(getNumPorts(), kMenuParameterRoom);
    for (int32_t port = 0; port < count; ++port) {
        menuParameters[port] = getPortParameter(port);
    }
    buildLockMenu(menu, viewMan, menuParameters, count);
}

// Unlike buildParameterMenu, this packs the learnable parameters without gaps, so an index is not
// a port number. The array is refilled even if no entry can be added, which leaves no pointers
// from an earlier menu in it.
void AM_ViewControl::buildMidiLearnMenu(int32_t menu)
{
    std::fill(std::begin(menuParameters), std::end(menuParameters), nullptr);
    std::vector<const ParamDef*> learnable;
    collectLearnableParameters(learnable);
    const int32_t count = std::min(static_cast<int32_t>(learnable.size()), kMenuParameterRoom);
    std::copy_n(learnable.begin(), count, menuParameters);
    if (!viewMan || count == 0) {
        return;
    }
    if (count == 1) {
        auto* p = const_cast<ParamDef*>(menuParameters[0]);
        viewMan->addMenuItem(menu, command(0, MIDI_LEARN), "MIDI Learn", 0, 0, p);
        viewMan->addMenuItem(menu, command(0, MIDI_UNLEARN), "MIDI Unlearn", 0, 0, p);
        return;
    }
    const int32_t learn = viewMan->addSubMenu(menu, "MIDI Learn", 0, false);
    const int32_t unlearn = viewMan->addSubMenu(menu, "MIDI Unlearn", 0, false);
    for (int32_t i = 0; i < count; ++i) {
        auto* p = const_cast<ParamDef*>(menuParameters[i]);
        if (learn > 0) {
            viewMan->addMenuItem(learn, command(i, MIDI_LEARN), p->longName, 0, 0, p);
        }
        if (unlearn > 0) {
            viewMan->addMenuItem(unlearn, command(i, MIDI_UNLEARN), p->longName, 0, 0, p);
        }
    }
}

// Covers this control, its following siblings and everything below them, a parent before its
// children. Called on a first child it therefore searches the whole level. out is appended to, not
// cleared, and a null typeName matches nothing.
void AM_ViewControl::collectControlsOfType(const char* typeName, std::vector<AM_ViewControl*>& out)
{
    for (AM_Tree* node = this; node; node = node->getNextSibling()) {
        AM_ViewControl* control = asControl(node);
        if (!control) {
            continue;
        }
        const char* own = control->getTypeName();
        if (own && typeName && std::strcmp(own, typeName) == 0) {
            out.push_back(control);
        }
        if (AM_ViewControl* child = asControl(control->getFirstChild())) {
            child->collectControlsOfType(typeName, out);
        }
    }
}

// Unbound ports are left out, so positions in the list may differ from port numbers. The list may
// end with this call because the entries keep the parameter pointers, not addresses within the
// list.
void AM_ViewControl::buildPortLockMenu(int32_t parent, int32_t portCount)
{
    std::vector<const ParamDef*> bound;
    for (int32_t port = 0; port < portCount; ++port) {
        if (const ParamDef* p = getPortParameter(port)) {
            bound.push_back(p);
        }
    }
    buildLockMenu(parent, viewMan, bound.data(), static_cast<int32_t>(bound.size()));
}

// The order given sets the order in the learn submenus. A port named twice counts twice, so {3, 3}
// leads to submenus with two equal entries.
void AM_ViewControl::buildPortLockMenu(int32_t parent, std::initializer_list<int32_t> ports)
{
    std::vector<const ParamDef*> bound;
    for (int32_t port : ports) {
        if (const ParamDef* p = getPortParameter(port)) {
            bound.push_back(p);
        }
    }
    buildLockMenu(parent, viewMan, bound.data(), static_cast<int32_t>(bound.size()));
}

// Here parent is a menu number and viewMan an argument; both hide the members of the same name. A
// first pass only counts, since the form of the menu depends on the whole list.
void AM_ViewControl::buildLockMenu(int32_t parent, AM_ViewManBase* viewMan, const ParamDef* const* params,
                                   int32_t count)
{
    if (!viewMan || !params) {
        return;
    }
    int32_t assignable = 0;
    int32_t last = -1;
    bool lockable = false;
    bool locked = false;
    for (int32_t i = 0; i < count; ++i) {
        const ParamDef* p = params[i];
        if (!p) {
            continue;
        }
        if (isAssignable(*p)) {
            ++assignable;
            // Needed only when exactly one parameter is assignable. For a meter, a learnable
            // parameter and a null entry, assignable is 1 and last is 1.
            last = i;
        }
        if (isLockable(*p)) {
            lockable = true;
            // A single locked parameter is enough to show "Locked", and picking the entry then
            // unlocks them all.
            locked = locked || (p->flags & AM_ParamFlagLocked) != 0;
        }
    }
    if (lockable) {
        viewMan->addMenuItem(parent, LOCK, locked ? "Locked" : "Lock", 0, AM_MenuTable::checkable(locked), nullptr);
    }
    // While the learn pane is up it does the learning, so the menu stops at
    // the lock. Only while it is up: the product reads it with the
    // preferences and keeps it in the tree, hidden, once they were opened.
    AM_ViewControl* top = viewMan->getFirstTopControl();
    auto* learnPane = top ? asControl(AM_GuiObject::findChildByName(top, "MidiLearnPane")) : nullptr;
    // Leaving here also omits the mouse wheel entry, so it appears only together with the learn
    // entries.
    if ((learnPane && learnPane->isShown(false)) || assignable == 0) {
        return;
    }
    if (assignable == 1) {
        auto* p = const_cast<ParamDef*>(params[last]);
        if (lockable) {
            addSeparator(viewMan, parent);
        }
        viewMan->addMenuItem(parent, command(last, MIDI_LEARN), "MIDI Learn", 0, 0, p);
        viewMan->addMenuItem(parent, command(last, MIDI_UNLEARN), "MIDI Unlearn", 0, 0, p);
        if (lockable) {
            addSeparator(viewMan, parent);
        }
    } else {
        if (lockable) {
            addSeparator(viewMan, parent);
        }
        const int32_t learn = viewMan->addSubMenu(parent, "MIDI Learn", 0, false);
        const int32_t unlearn = viewMan->addSubMenu(parent, "MIDI Unlearn", 0, false);
        for (int32_t i = 0; i < count; ++i) {
            const ParamDef* p = params[i];
            if (!p || !isAssignable(*p)) {
                continue;
            }
            if (learn > 0) {
                viewMan->addMenuItem(learn, command(i, MIDI_LEARN), p->longName, 0, 0, const_cast<ParamDef*>(p));
            }
            if (unlearn > 0) {
                viewMan->addMenuItem(unlearn, command(i, MIDI_UNLEARN), p->longName, 0, 0, const_cast<ParamDef*>(p));
            }
        }
        addSeparator(viewMan, parent);
    }
    // The same key that toggleWheelRaster writes; a missing preference shows as unchecked. The
    // entry needs value 1, as runContextCommand ignores the command with any other.
    const char* raster = viewMan->findPreference("All", "MouseWheel Raster", 0);
    const bool rastered = raster && std::strcmp(raster, "YES") == 0;
    viewMan->addMenuItem(parent, command(1, WHEEL_RASTER), "Mouse Wheel in Steps", 0,
                         AM_MenuTable::checkable(rastered), nullptr);
}
