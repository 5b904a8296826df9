/*
 * Supplies the fallback behaviour of the view manager interface: fixed name tables, typed access
 * to preferences, and bodies that do nothing or give a neutral answer. The typed preference
 * getters and the gamma pair keep no state here; they go through the virtual findPreference and
 * setPreference, so the derived class's store decides what they see. Asking a typed getter for a
 * missing entry writes the default, so a read can save the file and notify listeners. Several
 * other bodies also rest on overridable calls, so overriding getScale or isTextInputPending
 * changes their dependants too.
 */
#include "AM_View/GuiObject/AM_ViewManBase.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// A row's position is its folder index, so inserting or reordering rows changes what existing
// indexes mean. The empty last row lies beyond kGraphicCategoryCount, so loops bounded by the
// count do not reach it.
const char kGraphicCategoryNames[kGraphicCategoryCount + 1][32] = {
    "no path", "Shapes", "Controls", "Panes", "Animations", "Icons", "Stickers", "Other", "Stacks", "",
};

// These words are also the stored form of the preference: after renaming one, a file holding the
// old word reads as neutral.
const char kGammaNames[kGammaCount + 1][32] = {"brighter", "bright", "neutral", "dark", "darker", ""};

const char kUiSizeNames[kUiSizeCount + 1][32] = {
    "70%", "80%", "90%", "100%", "110%", "120%", "130%", "140%", "150%", "160%", "170%", "180%", "190%", "200%", "",
};

// Runs parallel to kUiSizeNames: entry 3 is "100%" there and 1.0f here. This table has no end
// marker, so walk it by kUiSizeCount.
const float kUiSizeFactors[kUiSizeCount] = {0.7f, 0.8f, 0.9f, 1.0f, 1.1f, 1.2f, 1.3f,
                                            1.4f, 1.5f, 1.6f, 1.7f, 1.8f, 1.9f, 2.0f};

int32_t AM_ViewManBase::getGraphicCategoryCount()
{
    return kGraphicCategoryCount;
}

int32_t AM_ViewManBase::findGraphicCategory(const char* name)
{
    if (!name) {
        return 0;
    }
    // The match is case-sensitive. A result of 0 can mean "no path" itself or an unknown name;
    // callers cannot tell them apart.
    for (int32_t index = 0; index < kGraphicCategoryCount; ++index) {
        if (std::strcmp(kGraphicCategoryNames[index], name) == 0) {
            return index;
        }
    }
    return 0;
}

const char* AM_ViewManBase::getGraphicCategoryName(int32_t index)
{
    // Indexes come from GRAPHIC lines' path attribute: negative ones too.
    if (index < 0 || index >= kGraphicCategoryCount) {
        return kGraphicCategoryNames[0];
    }
    return kGraphicCategoryNames[index];
}

int32_t AM_ViewManBase::getIntPreference(const char* group, const char* name, int32_t id, int32_t defaultValue,
                                         int32_t kind)
{
    if (const char* stored = findPreference(group, name, id)) {
        int32_t value = 0;
        // An existing entry wins even when unreadable: "px" gives 0, not defaultValue, while
        // "12px" gives 12 because trailing text is ignored.
        return std::sscanf(stored, "%d", &value) == 1 ? value : 0;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%d", defaultValue);
    setPreference(group, name, text, id, kind, true);
    return defaultValue;
}

float AM_ViewManBase::getFloatPreference(const char* group, const char* name, int32_t id, float defaultValue,
                                         int32_t kind)
{
    if (const char* stored = findPreference(group, name, id)) {
        // The preference files are outside text: "nan" and "inf" read as
        // numbers with "%f" but are none.
        float value = 0.0f;
        return std::sscanf(stored, "%f", &value) == 1 && std::isfinite(value) ? value : 0.0f;
    }
    char text[64];
    // "%f" keeps six decimals, so a default of 0.0000001 is returned by this call but stored as
    // "0.000000", which later calls read as 0.
    std::snprintf(text, sizeof text, "%f", static_cast<double>(defaultValue));
    setPreference(group, name, text, id, kind, true);
    return defaultValue;
}

const char* AM_ViewManBase::getStringPreference(const char* group, const char* name, int32_t id,
                                                const char* defaultValue, int32_t kind)
{
    if (const char* stored = findPreference(group, name, id)) {
        return stored;
    }
    setPreference(group, name, defaultValue ? defaultValue : "", id, kind, true);
    // Reading the entry back returns the store's own text instead of the caller's pointer, which
    // may be short-lived. The default is returned only if the store did not keep the entry.
    const char* created = findPreference(group, name, id);
    return created ? created : (defaultValue ? defaultValue : "");
}

void AM_ViewManBase::handleComponentMessage(const char*, const char*) {}

AM_PresetListEditor* AM_ViewManBase::getPresetListEditor()
{
    return presetListEditor;
}

void AM_ViewManBase::requestTextInput(AM_ViewControl*, int32_t, char*, void*) {}

void AM_ViewManBase::requestTextInputOnce(AM_ViewControl* client, int32_t bufferSize, char* buffer, void* data)
{
    if (!isTextInputPending()) {
        requestTextInput(client, bufferSize, buffer, data);
    }
}

void AM_ViewManBase::finishTextInput(bool, const char*) {}

bool AM_ViewManBase::isTextInputPending()
{
    return false;
}

void AM_ViewManBase::forgetTextInput(AM_ViewControl*) {}

void AM_ViewManBase::addOverlayPane(AM_ViewControl*, bool, int32_t) {}

bool AM_ViewManBase::removeOverlayPane(AM_ViewControl*)
{
    return false;
}

void AM_ViewManBase::changeModalDepth(bool) {}

void AM_ViewManBase::setFocusControl(AM_ViewControl*) {}

AM_ViewControl* AM_ViewManBase::getFocusControl()
{
    return nullptr;
}

void AM_ViewManBase::setScale(float) {}

float AM_ViewManBase::getScale()
{
    return 1.0f;
}

float AM_ViewManBase::getInverseScale()
{
    const float scale = getScale();
    // The comparison is also false for NaN, so a zero, negative or NaN scale gives 1 instead of an
    // unusable factor; a scale of 2 gives 0.5.
    return scale > 0.0f ? 1.0f / scale : 1.0f;
}

AM_Context* AM_ViewManBase::createOffscreenContext(const float*)
{
    return nullptr;
}

int32_t AM_ViewManBase::getGammaIndex()
{
    // Uses findPreference directly, so asking for the gamma does not create a missing entry.
    const char* stored = findPreference("AllViews", "Graphics Gamma", 0);
    if (!stored) {
        return kNeutralGamma;
    }
    for (int32_t index = 0; index < kGammaCount; ++index) {
        if (std::strcmp(stored, kGammaNames[index]) == 0) {
            return index;
        }
    }
    // The whole text must be the number: "3x" is no index.
    char* end = nullptr;
    const long number = std::strtol(stored, &end, 10);
    // The range is tested on the long before narrowing, so a huge number cannot wrap into a valid
    // index. "3" gives 3, while "7" and "Dark" fall through to neutral.
    if (end != stored && *end == '\0' && number >= 0 && number < kGammaCount) {
        return static_cast<int32_t>(number);
    }
    return kNeutralGamma;
}

void AM_ViewManBase::setGammaIndex(int32_t index)
{
    if (index < 0 || index >= kGammaCount) {
        index = kNeutralGamma;
    }
    const char* stored = findPreference("AllViews", "Graphics Gamma", 0);
    // An unchanged name skips the save and the listeners. A stored "3" differs from "dark", so
    // setting index 3 still rewrites it as the name.
    if (stored && std::strcmp(stored, kGammaNames[index]) == 0) {
        return;
    }
    setPreference("AllViews", "Graphics Gamma", kGammaNames[index], 0, 1, true);
}

int32_t AM_ViewManBase::getCloneMode()
{
    return 0;
}

void AM_ViewManBase::setCloneMode(int32_t) {}

bool AM_ViewManBase::getCloneKeepsParameters()
{
    return false;
}

bool AM_ViewManBase::isEditing()
{
    return false;
}

void AM_ViewManBase::setEditing(bool) {}

void AM_ViewManBase::setLiveScale(bool) {}

bool AM_ViewManBase::getFirstClick()
{
    return true;
}

void AM_ViewManBase::setFirstClick(bool) {}

void AM_ViewManBase::writeGuiScript() {}

void AM_ViewManBase::selectControl(AM_ViewControl*, bool) {}

void AM_ViewManBase::createControlsForModule(AM_ViewControl*, int32_t) {}

int32_t AM_ViewManBase::getControlTypeCount()
{
    // Agrees with the null record below: a loop bounded by this count asks for no row.
    return 0;
}

const ControlTypeRecord* AM_ViewManBase::getControlTypeRecord(int32_t)
{
    return nullptr;
}

const AM_ThemeRecord* AM_ViewManBase::getTheme(int32_t)
{
    return nullptr;
}

void AM_ViewManBase::addGraphicsMenu(int32_t, int32_t) {}

void AM_ViewManBase::guiObjectRenamed(const AM_GuiObject*) {}

void AM_ViewManBase::startMidiLearn(int32_t) {}

void AM_ViewManBase::midiUnlearn(int32_t) {}

AM_ViewControl* AM_ViewManBase::getRootView()
{
    return nullptr;
}

void AM_ViewManBase::requestTheme(int32_t) {}

void AM_ViewManBase::saveDefaultSkin() {}

std::string AM_ViewManBase::getEditedScriptPath()
{
    return {};
}

int32_t AM_ViewManBase::writeControlTemplate(AM_ViewControl*)
{
    return 0;
}

void AM_ViewManBase::loadInjectScript(int32_t, const char*) {}

void AM_ViewManBase::showPreferencesPane() {}

void AM_ViewManBase::redrawAll()
{
    invalidateRect(nullptr);
}

AM_ViewControl* AM_ViewManBase::getPressedControl()
{
    return nullptr;
}
