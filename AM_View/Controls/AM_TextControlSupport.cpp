/*
 * Turns an alignment into menu entries and the chosen entry back into an alignment. Alignments 0
 * to 2 travel as high words 3 to 5, so addAlignmentEntries and applyAlignmentCommand must keep the
 * same offset of 3. handleAlignmentMenu adds the redraw, and the other functions handle font size
 * keys and drawing colours.
 */
#include "AM_View/Controls/AM_TextControlSupport.h"

#include "AM_View/AM_ViewControl.h"
#include "AM_View/GuiObject/AM_ViewManBase.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

namespace AM_TextControlSupport {

void addAlignmentEntries(AM_ViewManBase& viewMan, int32_t alignment)
{
    const char* titles[3] = {"align left", "align center", "align right"};
    for (int32_t i = 0; i < 3; ++i) {
        viewMan.addMenuItem(0, ((i + 3) << 16) | OWN_COMMAND, titles[i], 0,
                            AM_MenuTable::CHECKABLE | (alignment == i ? AM_MenuTable::CHECKED : 0u), nullptr);
    }
}

bool applyAlignmentCommand(int32_t menuTag, const AM_MenuEntry& entry, int32_t& alignment)
{
    if (menuTag != AM_MenuTable::EDITOR_MENU_TAG || (entry.tag & 0xFFFF) != OWN_COMMAND) {
        return false;
    }
    const int32_t high = entry.tag >> 16;
    if (high >= 3 && high <= 5) {
        alignment = high - 3;
    }
    // Other high words are also claimed, but leave alignment unchanged.
    return true;
}

bool applyFontSizeKey(int32_t key, float& fontSize)
{
    if (key == '-') {
        // A size of 3.5 still drops to 2.5; from 3 downwards it stays.
        if (fontSize > 3.0f) {
            fontSize -= 1.0f;
        }
        return true;
    }
    if (key == '+') {
        fontSize += 1.0f;
        return true;
    }
    return false;
}

bool handleAlignmentMenu(AM_ViewControl& control, int32_t menuTag, int32_t index, const AM_MenuEntry& entry,
                         int32_t& alignment)
{
    if (index == 0) {
        return true;
    }
    if (applyAlignmentCommand(menuTag, entry, alignment)) {
        control.invalidate();
        return true;
    }
    // Lets the caller pass the entry on.
    return false;
}

void drawBackground(AM_Context& context, const Rect& area, AM_Graphic* background, const AM_Colour* fill)
{
    if (background) {
        background->draw(context, area, 1.0f);
    }
    // Drawn second, so an opaque fill hides the graphic.
    if (fill) {
        context.setColour(fill);
        context.fillRect(area);
    }
}

void setTextColour(AM_Context& context, const AM_Colour* ink)
{
    if (ink) {
        context.setColour(ink);
    } else {
        // Opaque black when no colour is given.
        context.setColourRGBA32(0x000000FF);
    }
}

} // namespace AM_TextControlSupport
