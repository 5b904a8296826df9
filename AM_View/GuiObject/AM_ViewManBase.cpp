#include "AM_View/GuiObject/AM_ViewManBase.h"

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

void AM_ViewManBase::handleComponentMessage(const char*, const char*) {}

AM_PresetListEditor* AM_ViewManBase::getPresetListEditor()
{
    return nullptr;
}
