/*
 * Shows a popup menu for choosing the skin, the editor size, text antialiasing and the gamma
 * setting, and carries out what was picked. mouseDown builds the menu afresh from the view
 * manager's current state, so the check marks match what is in use. Each entry's tag packs a
 * command code with a value, and handleMenuCommand takes the two apart again, so both methods must
 * agree on that packing. Size and skin choices are also passed on to the plug-in parameters that
 * the constructor connects.
 */
#include "AM_View/Controls/Buttons/AM_View_GSwitch.h"
#include "AM_View/GuiObject/AM_MenuTag.h"

#include "AM_View/AM_ControlFrame.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/Text/AM_TextControlSupport.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "ObjectLibrary/AM_FormattedText.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

const int32_t kFileTypes[] = {AM_ParamTypeText};
const int32_t kScaleTypes[] = {AM_ParamTypeInteger};
const PortDefinition kPorts[] = {{0, "File", 1, kFileTypes}, {1, "Scale", 1, kScaleTypes}};
const char kColourSlots[][32] = {"Background", "Border"};
const char kGraphicSlots[][32] = {"GSwitchBackground"};

constexpr int32_t kAttachCommand = 16;
// Subtracted from the one-based size entry to get the value for the scale port, so entry 4 gives 0
// and entry 1 gives -3.
constexpr int32_t kScaleIndexOf100 = 4;

// Puts the value in the upper 16 bits and the code in the lower 16: code 5 with value 2 gives 2 *
// 65536 + 5 = 131077. The code must fit in 16 bits, or it would spill into the value. Unsigned
// arithmetic avoids signed overflow for large values.
constexpr int32_t tagOf(int32_t code, int32_t value)
{
    return static_cast<int32_t>(static_cast<uint32_t>(value) * 65536u + static_cast<uint32_t>(code));
}

// "skins/blue/main.txt" gives "skins/blue". A path without a slash gives an empty string, so two
// such paths count as being in the same folder.
std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Drops the fraction, so 512.7 becomes 512. Converting a float that does not fit the integer type
// is undefined in C++, so infinite, NaN and very large sizes become 0 instead.
int32_t wholePixels(float size)
{
    return std::isfinite(size) && std::fabs(size) < 2.0e9f ? static_cast<int32_t>(size) : 0;
}

} // namespace

AM_View_GSwitch::AM_View_GSwitch(AM_ViewManBase* owner, const float rect[4])
    : AM_ViewControl(owner, rect)
{
    nameAfterType();
    setCreator(&create);
    registerColourGraphicSlots(0, 2, kPorts, 0, nullptr, 2, kColourSlots, 1, kGraphicSlots, false);
    // Either parameter may be missing, as may the bridge. The port then stays unconnected and the
    // menu still works.
    if (AM_View_Interface* bridge = getBridge()) {
        if (const ParamDef* file = bridge->findParameterIndex("PCore", "GFile")) {
            connectParameter(PORT_FILE, file);
        }
        if (const ParamDef* scale = bridge->findParameterIndex("PCore", "GScale")) {
            connectParameter(PORT_SCALE, scale);
        }
    }
}

AM_ViewControl* AM_View_GSwitch::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_View_GSwitch(owner, rect);
}

bool AM_View_GSwitch::mouseDown(const float point[2], int32_t)
{
    if (!viewMan) {
        return false;
    }
    AM_ViewManBase& vm = *viewMan;
    vm.openMenu(this, point, 0);

    const std::string inUse = vm.getEditedScriptPath();
    int32_t lastSkin = AM_MenuTable::REFUSED;
    // The list ends at the first index without a theme. That index goes into the tag, so
    // handleMenuCommand can fetch the same theme again.
    for (int32_t i = 0; const AM_ThemeRecord* theme = vm.getTheme(i); ++i) {
        // Themes of kind 1 and above are compared by exact file; the others count as current when
        // their folder matches that of the script in use.
        const bool current = theme->kind >= 1 ? theme->file == inUse : folderOf(theme->file) == folderOf(inUse);
        lastSkin = vm.addMenuItem(0, tagOf(SKIN_COMMAND, i), theme->name.c_str(), 0,
                                  AM_MenuTable::checkable(current) | AM_MenuTable::OWNED_TITLE, nullptr);
    }
    // Without an accepted skin entry there is nothing to make default, so both the entry and its
    // separators are left out.
    if (lastSkin > 0) {
        vm.addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
        if (vm.addMenuItem(0, tagOf(SKIN_COMMAND, MAKE_DEFAULT), "make default", 0, 0, nullptr) > 0) {
            vm.addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
        }
    }

    // Without a top control the sizes are shown as 0 x 0, but they can still be chosen.
    AM_ViewControl* top = vm.getFirstTopControl();
    const float width = top ? top->getBounds()[2] : 0.0f;
    const float height = top ? top->getBounds()[3] : 0.0f;
    const float scale = vm.getScale();
    for (int32_t i = 0; i < kUiSizeCount; ++i) {
        const float factor = kUiSizeFactors[i];
        char title[32];
        printFormatted(title, "%s - %d x %d", kUiSizeNames[i], wholePixels(width * factor),
                       wholePixels(height * factor));
        // The value is one-based, so a size tag with empty high bits is never valid. The exact
        // float comparison can match because a size choice passes a factor from this same table to
        // setScale.
        vm.addMenuItem(0, tagOf(SIZE_COMMAND, i + 1), title, 0,
                       AM_MenuTable::checkable(factor == scale) | AM_MenuTable::OWNED_TITLE, nullptr);
    }

    vm.addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
    const char* antialias = vm.getStringPreference("AllViews", "Text Antialiasing", 0, "YES", 1);
    vm.addMenuItem(0, ANTIALIAS_COMMAND, "Text Antialiasing", 0,
                   AM_MenuTable::checkable(antialias && std::strcmp(antialias, "YES") == 0), nullptr);
    const int32_t gammaMenu = vm.addSubMenu(0, "Gamma", 0, false);
    if (gammaMenu != AM_MenuTable::REFUSED) {
        const int32_t gamma = vm.getGammaIndex();
        // Ends at the first empty name, so the table may hold fewer names than its size.
        for (int32_t j = 0; j < kGammaCount && kGammaNames[j][0]; ++j) {
            vm.addMenuItem(gammaMenu, tagOf(GAMMA_COMMAND, j), kGammaNames[j], 0, AM_MenuTable::checkable(j == gamma),
                           nullptr);
        }
    }
    return vm.runMenu(0, 0) != 0;
}

// Empty on purpose of effect: the base's double-click handling does not run for this control.
void AM_View_GSwitch::doubleClick(const float*, int32_t) {}

bool AM_View_GSwitch::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index,
                                        const AM_MenuEntry& entry)
{
    if (index == 0) {
        return true;
    }
    const int32_t code = AM_MenuTag(entry.tag).code();
    const int32_t high = AM_MenuTag(entry.tag).highBits();
    if (menuTag == AM_MenuTable::EDITOR_MENU_TAG) {
        // These two tags are reported as handled without doing anything; the rest of the editor
        // menu belongs to the base.
        if (code == kAttachCommand || entry.tag == tagOf(SIZE_COMMAND, 1)) {
            return true;
        }
        return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
    }
    if (menuTag != 0 || !viewMan) {
        return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
    }
    switch (code) {
    case SIZE_COMMAND: {
        // Keeps the table access below within range, since high - 1 is used as the index.
        if (high < 1 || high > kUiSizeCount) {
            return false;
        }
        const float scaleIndex = static_cast<float>(high - kScaleIndexOf100);
        setPortValue(PORT_SCALE, &scaleIndex);
        viewMan->setScale(kUiSizeFactors[high - 1]);
        return true;
    }
    case SKIN_COMMAND:
        // Shares its command code with the theme entries, so it has to be tested before high is
        // used as a theme index.
        if (high == MAKE_DEFAULT) {
            viewMan->saveDefaultSkin();
            return true;
        }
        viewMan->requestTheme(high);
        // An index without a theme yields null, and then no name is sent to the file parameter.
        if (const AM_ThemeRecord* theme = viewMan->getTheme(high)) {
            const ParamDef* file = getPortParameter(PORT_FILE);
            // The bridge keeps at most the parameter's capacity of the name.
            if (AM_View_Interface* bridge = getBridge(); bridge && file) {
                bridge->sendParameterData(file, theme->name.c_str());
            }
        }
        return true;
    case ANTIALIAS_COMMAND: {
        const char* antialias = viewMan->getStringPreference("AllViews", "Text Antialiasing", 0, "YES", 1);
        // Read again at the time of the choice and then inverted: "YES" becomes "NO", and anything
        // else, a null result included, becomes "YES".
        const bool on = antialias && std::strcmp(antialias, "YES") == 0;
        viewMan->setPreference("AllViews", "Text Antialiasing", on ? "NO" : "YES", 0, 1, true);
        viewMan->redrawAll();
        return true;
    }
    case GAMMA_COMMAND:
        viewMan->setGammaIndex(high);
        return true;
    default:
        return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
    }
}

int32_t AM_View_GSwitch::buildEditMenu(const float point[2], bool show)
{
    return AM_TextControlSupport::buildEditMenu(viewMan, this, name, point, show, [&](AM_ViewManBase&) {
        AM_ViewControl::buildEditMenu(point, false);
    });
}

void AM_View_GSwitch::draw(AM_Context& context)
{
    const Rect area{bounds[0], bounds[1], bounds[2], bounds[3]};
    AM_ControlFrame::draw(*this, context, area, GRAPHIC_BACKGROUND, COLOUR_BACKGROUND, COLOUR_BORDER);
}
