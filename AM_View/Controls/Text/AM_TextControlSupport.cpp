/*
 * Holds the menu, key, drawing and script handling that text controls have in common, as free
 * functions without state of their own. The menu, key and script functions change the caller's
 * members through references and answer whether the input was theirs, so that the caller can pass
 * on what was not. An alignment travels in a menu tag as its value plus 3: addAlignmentEntries
 * adds the 3 and applyAlignmentCommand takes it off again.
 */
#include "AM_View/Controls/Text/AM_TextControlSupport.h"
#include "AM_View/GuiObject/AM_MenuTag.h"

#include "AM_View/AM_ViewControl.h"
#include "AM_View/GuiObject/AM_PropertyLines.h"
#include "AM_View/GuiObject/AM_ViewManBase.h"
#include "ObjectLibrary/AM_Logger.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <cstring>

namespace AM_TextControlSupport {

void addAlignmentEntries(AM_ViewManBase& viewMan, int32_t alignment)
{
    const char* titles[3] = {"align left", "align center", "align right"};
    for (int32_t i = 0; i < 3; ++i) {
        viewMan.addMenuItem(0, AM_MenuTag::make(OWN_COMMAND, i + 3), titles[i], 0,
                            AM_MenuTable::CHECKABLE | (alignment == i ? AM_MenuTable::CHECKED : 0u), nullptr);
    }
}

bool applyAlignmentCommand(int32_t menuTag, const AM_MenuEntry& entry, int32_t& alignment)
{
    if (menuTag != AM_MenuTable::EDITOR_MENU_TAG || AM_MenuTag(entry.tag).code() != OWN_COMMAND) {
        return false;
    }
    // Alignment 1 was stored as 4 and comes back as 4 - 3 = 1. Another value under the same code
    // leaves alignment alone but still counts as handled.
    const int32_t high = AM_MenuTag(entry.tag).value();
    if (high >= 3 && high <= 5) {
        alignment = high - 3;
    }
    return true;
}

bool applyFontSizeKey(int32_t key, float& fontSize)
{
    if (key == '-') {
        // The test comes before the step: 4 goes to 3, and 3 stays. Raising has no upper limit
        // here.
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
    // Row 0 is answered before menuTag is looked at, so it counts as handled whichever menu it
    // came from.
    if (index == 0) {
        return true;
    }
    if (applyAlignmentCommand(menuTag, entry, alignment)) {
        control.invalidate();
        return true;
    }
    return false;
}

void drawBackground(AM_Context& context, const Rect& area, AM_Graphic* background, const AM_Colour* fill)
{
    if (background) {
        background->draw(context, area, 1.0f);
    }
    if (fill) {
        // This leaves fill as the context's colour, so text drawn afterwards needs setTextColour
        // first.
        context.setColour(fill);
        context.fillRect(area);
    }
}

void setTextColour(AM_Context& context, const AM_Colour* ink)
{
    if (ink) {
        context.setColour(ink);
    } else {
        context.setColourRGBA32(0x000000FF);
    }
}

// A known key is claimed even when its value cannot be read; the fallback then replaces whatever
// the member held. The members in rows are references, so each result lands directly in the
// caller's fields.
bool readFontRow(const char* key, const char* value, const char* alignmentPrefix, const FontRows& rows,
                 const std::string& where, const char* kind, const char* name)
{
    auto whole = [&](int32_t& member, int32_t fallback) {
        if (!AM_PropertyLines::readWholeNumber(value, member)) {
            logMessage("%s%s '%s': '%s' is no whole number for '%s'; %d is used", where, kind, name, value, key,
                       fallback);
            member = fallback;
        }
    };
    auto number = [&](float& member, float fallback) {
        if (!AM_PropertyLines::readNumber(value, member)) {
            logMessage("%s%s '%s': '%s' is no number for '%s'; %.0f is used", where, kind, name, value, key,
                       fallback);
            member = fallback;
        }
    };
    const std::string prefix(alignmentPrefix);
    if (key == prefix + "TextAlignment") {
        whole(rows.alignment, 1);
    } else if (key == prefix + "TextVAlignment") {
        whole(rows.vAlignment, 1);
    } else if (std::strcmp(key, "displayTextSize") == 0) {
        number(rows.size, 9.0f);
    } else if (std::strcmp(key, "displayTextVOffset") == 0) {
        number(rows.vOffset, -2.0f);
    } else {
        return false;
    }
    return true;
}

} // namespace AM_TextControlSupport
