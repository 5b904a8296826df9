#include "AM_View/GuiObject/AM_ViewManBase.h"

#include <cmath>
#include <cstdio>
#include <cstring>

const char kGraphicCategoryNames[kGraphicCategoryCount + 1][32] = {
    "no path", "Shapes", "Controls", "Panes", "Animations", "Icons", "Stickers", "Other", "Stacks", "",
};

int32_t AM_ViewManBase::getGraphicCategoryCount()
{
    return kGraphicCategoryCount;
}

int32_t AM_ViewManBase::findGraphicCategory(const char* name)
{
    if (!name) {
        return 0;
    }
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
    const char* created = findPreference(group, name, id);
    return created ? created : (defaultValue ? defaultValue : "");
}

void AM_ViewManBase::handleComponentMessage(const char*, const char*) {}

AM_PresetListEditor* AM_ViewManBase::getPresetListEditor()
{
    return nullptr;
}

void AM_ViewManBase::requestTextInput(AM_ViewControl*, int32_t, char*, void*) {}

void AM_ViewManBase::requestTextInputOnce(AM_ViewControl* client, int32_t bufferSize, char* buffer, void* data)
{
    requestTextInput(client, bufferSize, buffer, data);
}

void AM_ViewManBase::finishTextInput(bool, const char*) {}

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
    return scale > 0.0f ? 1.0f / scale : 1.0f;
}

AM_Context* AM_ViewManBase::createOffscreenContext(const float*)
{
    return nullptr;
}
