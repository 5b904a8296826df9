// The pane's two menus: the context menu of a right click (skins, editor
// sizes, text antialiasing, gamma) and the skin editor's pane menu, with
// their commands.

#include "AM_View/Controls/Panes/AM_View_Pane.h"
#include "graphics/AM_BlendModes.h"
#include "AM_View/GuiObject/AM_MenuTag.h"

#include "AM_View/AM_View_Interface.h"
#include "AudioModulesFrame/AM_AudioObject.h"
#include "ObjectLibrary/AM_FormattedText.h"
#include "ObjectLibrary/AM_Logger.h"
#include "graphics/AM_Context.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

namespace Menu = AM_MenuTable;

// The codes travel in the low part of a menu tag and the values in the high bits, packed by tagOf
// and taken apart again in handleMenuCommand. The pane code serves both menus, so its value has
// meaning only together with the menu's own tag: value 4 is the fourth editor size in the context
// menu and "rename" in the editor menu.
constexpr int32_t kPaneCommand = 5;
constexpr int32_t kModuleCommand = 22;
constexpr int32_t kSkinCommand = 23;
constexpr int32_t kAntialiasCommand = 30;
constexpr int32_t kGammaCommand = 31;
// Shares the value range with the theme indices under the skin code, so a theme index must never
// reach 999.
constexpr int32_t kMakeDefaultSkin = 999;
constexpr int32_t kPreferencesPane = 15;
// Lifts the blend modes clear of the editor commands 1 to 16; mode 3 travels as value 103.
constexpr int32_t kBlendModeBase = 100;

// "enumerate children" numbers every control below the pane: process-wide.
int32_t enumerateCounter = 0;

int32_t tagOf(int32_t code, int32_t value)
{
    return AM_MenuTag::make(code, value);
}

// Truncated toward zero; sizes outside the int range (or NaN) read 0.
int32_t wholePixels(float size)
{
    // The test comes before the cast because converting a float that int32_t cannot hold is
    // undefined. The limit lies a little below the int32_t maximum of 2147483647; 812.7 gives 812.
    return std::isfinite(size) && std::fabs(size) < 2.0e9f ? static_cast<int32_t>(size) : 0;
}

void addSeparator(AM_ViewManBase& viewMan, int32_t parent)
{
    viewMan.addMenuItem(parent, 0, "-", 0, Menu::SEPARATOR, nullptr);
}

uint32_t checkFlags(bool checked)
{
    // An unticked entry still carries CHECKABLE, so both states of a toggle are marked as one.
    return Menu::CHECKABLE | (checked ? Menu::CHECKED : 0u);
}

std::string lastPathElement(const std::string& path)
{
    // Only '/' separates. A path without one comes back whole, and one ending in '/' gives an
    // empty string.
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}


// Names the node, then recurses into its following siblings, and only then into its own children.
// For A (with child a1) and B (with child b1) the numbers run A 0, B 1, b1 2, a1 3. The recursion
// deepens with each sibling as well as with each level.
void enumerateNode(AM_Tree* node, const char* prefix)
{
    auto* control = asControl(node);
    if (!control) {
        return;
    }
    const char* type = control->getTypeName();
    // A type name of fewer than two characters is padded with '_', so the two-letter part keeps
    // its width.
    const char first = type && type[0] ? type[0] : '_';
    const char second = type && type[0] && type[1] ? type[1] : '_';
    char text[64] = {};
    // Prefix "Main", type "Pane" and counter 7 give "MainPa7".
    std::snprintf(text, sizeof text, "%s%c%c%d", prefix, first, second, enumerateCounter);
    // Names are cut to 31 bytes. A longer one is rebuilt with letters and number in front, so the
    // cut takes the tail of the prefix and not the number that tells the controls apart.
    if (std::strlen(text) >= 32) {
        std::snprintf(text, sizeof text, "%c%c%d%s", first, second, enumerateCounter, prefix);
    }
    text[31] = '\0';
    control->setName(text);
    ++enumerateCounter;
    enumerateNode(node->getNextSibling(), prefix);
    enumerateNode(node->getFirstChild(), prefix);
}

void integerizeNode(AM_Tree* node)
{
    auto* control = asControl(node);
    if (!control) {
        return;
    }
    // This points at the control's own bounds, so the two stores further down change its size
    // directly; only the position goes through moveTo.
    float* b = control->getBounds();
    const float corner[2] = {std::trunc(b[0]), std::trunc(b[1])};
    control->moveTo(corner, false);
    const float height = std::trunc(b[3]);
    float width = std::trunc(b[2]);
    // Nearly square becomes square.
    if ((height - width) * (height - width) < 2.0f) {
        // Both sides are whole numbers here, so the test passes only for a difference of 0 or 1,
        // and the height decides: 21 x 20 becomes 20 x 20, while 22 x 20 stays.
        width = height;
    }
    b[2] = width;
    b[3] = height;
    integerizeNode(node->getNextSibling());
    integerizeNode(node->getFirstChild());
}

} // namespace

bool AM_View_Pane::isSafeFileName(const char* text)
{
    // Refusing a leading dot rules out "." and ".." as well as hidden names; with both separators
    // refused below, the text can only be a single path element. Dots further in, as in "a.b",
    // pass.
    if (!text || !text[0] || text[0] == '.') {
        return false;
    }
    return std::strchr(text, '/') == nullptr && std::strchr(text, '\\') == nullptr;
}

void AM_View_Pane::enumerateChildren()
{
    // Restarting at 0 makes a second run over an unchanged tree give the same names. The pane
    // itself keeps its name, as the walk begins at its first child.
    enumerateCounter = 0;
    char prefix[LAYER_NAME_BYTES];
    std::memcpy(prefix, name, sizeof prefix);
    enumerateNode(firstChild, prefix);
}

void AM_View_Pane::integerizeChildren()
{
    integerizeNode(firstChild);
}

// --- the context menu ------------------------------------------------------------------

int32_t AM_View_Pane::showContextMenu(const float point[2], int32_t modifiers)
{
    (void)modifiers;
    if (!viewMan) {
        return 0;
    }
    AM_ViewManBase& vm = *viewMan;
    // The menu is opened before the first entry is added, and its tag 0 is what later sends the
    // choice to runViewMenuCommand.
    vm.openMenu(this, point, 0);
    AM_ViewControl* root = vm.getFirstTopControl();
    // With a control of this name in the tree, "make default", antialiasing and gamma are left
    // out; skins and sizes stay.
    const bool learnPane = root && AM_GuiObject::findChildByName(root, "MidiLearnPane");

    bool skins = false;
    // Index 1 must exist, so a single theme gives no skin list.
    if (vm.getTheme(1)) {
        const std::string inUse = vm.getEditedScriptPath();
        for (int32_t d = 0; const AM_ThemeRecord* theme = vm.getTheme(d); ++d) {
            // Kinds 1 and up are compared by full path, the others by file name alone: for those,
            // "a/x.txt" and "b/x.txt" count as the same skin.
            const bool current =
                theme->kind >= 1 ? theme->file == inUse : lastPathElement(theme->file) == lastPathElement(inUse);
            vm.addMenuItem(0, tagOf(kSkinCommand, d), theme->name.c_str(), 0,
                           checkFlags(current) | Menu::OWNED_TITLE, nullptr);
            skins = true;
        }
    }
    if (skins && !learnPane) {
        addSeparator(vm, 0);
        vm.addMenuItem(0, tagOf(kSkinCommand, kMakeDefaultSkin), "make default", 0, 0, nullptr);
    }
    if (skins) {
        addSeparator(vm, 0);
    }

    float width = 0.0f;
    float height = 0.0f;
    if (root) {
        // Without a top control both sides stay 0 and the titles read "0 x 0".
        width = root->getBounds()[2];
        height = root->getBounds()[3];
    }
    const float scale = vm.getScale();
    for (int32_t k = 0; k < kUiSizeCount; ++k) {
        const float factor = kUiSizeFactors[k];
        char title[64];
        printFormatted(title, "%s - %d x %d", kUiSizeNames[k], wholePixels(width * factor),
                       wholePixels(factor * height));
        // Values start at 1, which chooseUiSize undoes when it indexes the factor table. The tick
        // needs an exact match, so a scale that is not one of the table's factors ticks no entry.
        // The title is a local buffer, gone before runMenu is called.
        vm.addMenuItem(0, tagOf(kPaneCommand, k + 1), title, 0, checkFlags(scale == factor) | Menu::OWNED_TITLE,
                       nullptr);
    }

    if (!learnPane) {
        addSeparator(vm, 0);
        // Read with the same arguments as in runViewMenuCommand, so the tick and the toggle start
        // from the same value.
        const char* antialias = vm.getStringPreference("AllViews", "Text Antialiasing", 0, "YES", 1);
        vm.addMenuItem(0, kAntialiasCommand, "Text Antialiasing", 0,
                       checkFlags(antialias && std::strcmp(antialias, "YES") == 0), nullptr);
        const int32_t gammaMenu = vm.addSubMenu(0, "Gamma", 0, false);
        // A refused submenu has no usable id to hang entries on, so its entries are skipped and
        // the rest of the menu still runs.
        if (gammaMenu != Menu::REFUSED) {
            const int32_t gamma = vm.getGammaIndex();
            for (int32_t j = 0; j < kGammaCount; ++j) {
                vm.addMenuItem(gammaMenu, tagOf(kGammaCommand, j), kGammaNames[j], 0, checkFlags(j == gamma),
                               nullptr);
            }
        }
    }
    return vm.runMenu(0, 0);
}

// --- the skin editor's pane menu ---------------------------------------------------------

int32_t AM_View_Pane::buildEditMenu(const float point[2], bool show)
{
    if (!viewMan) {
        return 0;
    }
    AM_ViewManBase& vm = *viewMan;
    // With show false the entries go into a menu the caller has already opened, and the caller
    // runs it; this method then answers 1.
    if (show) {
        vm.openMenu(this, point, Menu::EDITOR_MENU_TAG);
        vm.addMenuItem(0, 0, name, 0, 0, nullptr);
    }
    // Passes false because opening and running the menu is done here.
    AM_ViewControl::buildEditMenu(point, false);
    if (vm.getSelection()) {
        addSeparator(vm, 0);
        const int32_t selectionMenu = vm.addSubMenu(0, "Selection", 0, false);
        if (selectionMenu != Menu::REFUSED) {
            vm.addMenuItem(selectionMenu, tagOf(kPaneCommand, 2), "embed to Layer", 0, 0, nullptr);
        }
    }
    addSeparator(vm, 0);
    const std::string renameTitle = "rename " + std::string(layerNames[currentLayer]);
    vm.addMenuItem(0, tagOf(kPaneCommand, 4), renameTitle.c_str(), 0, Menu::OWNED_TITLE, nullptr);
    addSeparator(vm, 0);
    // The values here and in the tools table below are the case labels of runPaneEditCommand;
    // change them together.
    const struct {
        const char* title;
        int32_t value;
        bool set;
    } toggles[] = {{"movable", 1, movable},
                   {"hideOnInit", 3, hideOnInit},
                   {"RackMember", 5, rackMember},
                   {"collapsible", 6, collapsible},
                   {"keepOffscreenCached", 10, keepOffscreenCached},
                   {"filtersOnBackground", 12, filtersOnBackground}};
    for (const auto& toggle : toggles) {
        vm.addMenuItem(0, tagOf(kPaneCommand, toggle.value), toggle.title, 0, checkFlags(toggle.set), nullptr);
    }
    const int32_t blendMenu = vm.addSubMenu(0, "Blendmode", 0, false);
    if (blendMenu != Menu::REFUSED) {
        for (int32_t i = 0; i < AM_NUM_BLEND_MODES; ++i) {
            vm.addMenuItem(blendMenu, tagOf(kPaneCommand, kBlendModeBase + i), blendModeName(i), 0,
                           checkFlags(i == blendMode), nullptr);
        }
    }
    addSeparator(vm, 0);
    const struct {
        const char* title;
        int32_t value;
    } tools[] = {{"save to file", 7},  {"edit script", 8}, {"enumerate children", 9}, {"integerize children", 11},
                 {"resize", 13},       {"un-cache", 14},   {"inject file", 16}};
    for (const auto& tool : tools) {
        vm.addMenuItem(0, tagOf(kPaneCommand, tool.value), tool.title, 0, 0, nullptr);
    }
    if (show) {
        return vm.runMenu(0, 0);
    }
    return 1;
}

// --- commands ------------------------------------------------------------------------------

bool AM_View_Pane::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry)
{
    // Index 0 returns before the entry's tag is read, so it runs no command.
    if (index == 0) {
        return true;
    }
    const int32_t code = AM_MenuTag(entry.tag).code();
    const int32_t value = AM_MenuTag(entry.tag).highBits();

    if (menuTag == 0) {
        return runViewMenuCommand(point, menuTag, index, entry);
    }
    if (menuTag == Menu::EDITOR_MENU_TAG && code == kPaneCommand) {
        runPaneEditCommand(value);
        return true;
    }
    // There is no return here: after the pane has taken the module's name, the base class still
    // receives the same command.
    if (menuTag == Menu::EDITOR_MENU_TAG && code == kModuleCommand && rackMember) {
        nameAfterModule(value);
    }
    return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
}

bool AM_View_Pane::runViewMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry)
{
    const int32_t code = AM_MenuTag(entry.tag).code();
    const int32_t value = AM_MenuTag(entry.tag).highBits();
    switch (code) {
    case kPaneCommand:
        // Sizes are tested first, so the size count must stay below 15 or the preferences value
        // would be taken for a size.
        if (value >= 1 && value <= kUiSizeCount) {
            chooseUiSize(value);
            return true;
        }
        if (value == kPreferencesPane && viewMan) {
            viewMan->showPreferencesPane();
        }
        return false;
    case kSkinCommand:
        if (viewMan) {
            chooseSkin(value);
        }
        return true;
    case kAntialiasCommand:
        if (viewMan) {
            const char* stored = viewMan->getStringPreference("AllViews", "Text Antialiasing", 0, "YES", 1);
            // Anything but "YES", null included, counts as off, so the next choice stores "YES".
            const bool on = stored && std::strcmp(stored, "YES") == 0;
            viewMan->setPreference("AllViews", "Text Antialiasing", on ? "NO" : "YES", 0, 1, true);
            viewMan->redrawAll();
        }
        return true;
    case kGammaCommand:
        if (viewMan) {
            viewMan->setGammaIndex(value);
        }
        return true;
    default: return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
    }
}

void AM_View_Pane::chooseUiSize(int32_t value)
{
    if (AM_View_Interface* bridge = getBridge()) {
        if (const ParamDef* scaleParameter = bridge->findParameterIndex("PCore", "GScale")) {
            // The parameter is centred on the fourth size: value 4 stores 0, value 1 stores -3.
            const float stored = static_cast<float>(value - 4);
            bridge->updateParameter(scaleParameter->index, &stored);
        }
    }
    if (viewMan) {
        // Runs without a bridge or parameter too. The caller has already held value to
        // 1..kUiSizeCount, which keeps this index inside the table.
        viewMan->setScale(kUiSizeFactors[value - 1]);
    }
}

void AM_View_Pane::chooseSkin(int32_t value)
{
    // Tested before value is used as a theme index. The caller guarantees that viewMan is not
    // null.
    if (value == kMakeDefaultSkin) {
        viewMan->saveDefaultSkin();
        return;
    }
    viewMan->requestTheme(value);
    AM_View_Interface* bridge = getBridge();
    if (const AM_ThemeRecord* theme = viewMan->getTheme(value); theme && bridge) {
        if (const ParamDef* fileParameter = bridge->findParameterIndex("PCore", "GFile")) {
            bridge->sendParameterData(fileParameter, theme->name.c_str());
        }
    }
}

void AM_View_Pane::runPaneEditCommand(int32_t value)
{
    switch (value) {
    case 1: movable = !movable; break;
    case 2:
        if (viewMan && viewMan->getSelection()) {
            // The layer goes out as a mask, not an index: current layer 2 sends 4.
            viewMan->getSelection()->sendToSelection(this, AM_ControlMessage::EMBED, static_cast<int32_t>(layerBit(currentLayer)),
                                                     nullptr);
        }
        break;
    case 3: hideOnInit = !hideOnInit; break;
    case 4:
        if (viewMan) {
            viewMan->requestTextInput(this, LAYER_NAME_BYTES, layerNames[currentLayer], layerNames[currentLayer]);
        }
        break;
    case 5: rackMember = !rackMember; break;
    case 6: collapsible = !collapsible; break;
    case 7:
        // The name becomes a file name beside the GUI script: it must not
        // lead out of the skin folder.
        if (!isSafeFileName(name)) {
            logMessage("Pane %s: not saved, its name is no file name (no '/', '\\\\' or leading '.')", name);
        } else if (viewMan) {
            viewMan->writeControlTemplate(this);
        }
        break;
    case 8: break; // editing a script in an outside editor has no Linux form
    case 9: enumerateChildren(); break;
    case 10: keepOffscreenCached = !keepOffscreenCached; break;
    case 11: integerizeChildren(); break;
    case 12: filtersOnBackground = !filtersOnBackground; break;
    // Fits the off-screen image to the current bounds; without off-screen drawing it returns at
    // once.
    case 13: boundsChanged(); break;
    // The image itself is kept; the next draw through it clears it and paints it again.
    case 14: cacheValid = false; break;
    case 16:
        if (viewMan) {
            viewMan->loadInjectScript(1, name);
        }
        break;
    default:
        // The commands above take the low values, so this range starts at 101 for mode 1; value
        // 100 leaves the mode as it is.
        if (value >= kBlendModeBase + 1 && value < kBlendModeBase + AM_NUM_BLEND_MODES) {
            blendMode = value - kBlendModeBase;
            invalidate();
        }
        break;
    }
}

void AM_View_Pane::nameAfterModule(int32_t value)
{
    AM_View_Interface* bridge = getBridge();
    if (!bridge) {
        return;
    }
    if (const AM_ModuleDirectoryEntry* module = bridge->getModuleEntry(value)) {
        // shortName is a fixed-size field that need not end in a zero; the extra zeroed byte ends
        // the string even when the field is full.
        char moduleName[sizeof module->shortName + 1] = {};
        std::memcpy(moduleName, module->shortName, sizeof module->shortName);
        // Layer 0 takes the name, whichever layer is current.
        setLayerName(0, moduleName);
        if (auto* up = asControl(parent)) {
            // The parent gets a pointer to the local buffer, which is valid only during this call.
            up->handleMessage(this, AM_ControlMessage::MODULE_NAMED, 0, moduleName);
        }
    }
}
