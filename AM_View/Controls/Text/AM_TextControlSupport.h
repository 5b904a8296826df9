#pragma once
// The editor-side behaviour the label, the text input and the header share:
// the "align left / center / right" entries of their skin-editor menus and
// the '+' and '-' keys that change the font size in edit mode.

#include "AM_View/GuiObject/AM_ViewManBase.h"

#include <cstdint>
#include <string>

class AM_Colour;
class AM_Context;
class AM_Graphic;
class AM_ViewControl;
struct AM_MenuEntry;
struct Rect;

namespace AM_TextControlSupport {

/// The command code (low 16 bits of the tag) of a text control's own entries.
inline constexpr int32_t OWN_COMMAND = 5;

/// [main] Adds the check items "align left" (0x30005), "align center"
/// (0x40005) and "align right" (0x50005) to the open table, the current
/// alignment ticked.
void addAlignmentEntries(AM_ViewManBase& viewMan, int32_t alignment);

/// [main] Whether entry is one of the control's own entries (code 5 of the
/// editor menu); for high words 3, 4 and 5 alignment becomes 0, 1 or 2.
bool applyAlignmentCommand(int32_t menuTag, const AM_MenuEntry& entry, int32_t& alignment);

/// [main] The edit-mode font keys: '-' lowers fontSize by 1 while it is
/// above 3, '+' raises it by 1; true (handled) for both, even when the size
/// stays, false for every other key.
bool applyFontSizeKey(int32_t key, float& fontSize);

/// [main] The frame of a control's buildEditMenu (text and value controls
/// alike): with show, opens the editor menu at point for control with its
/// name as the title row, lets addEntries add the rest (the base class's
/// entries among them) and runs the menu; without show only addEntries runs
/// (a subclass extends the table) and the answer is 1. No view manager: 0
/// with show, 1 without, nothing added.
template <typename AddEntries>
int32_t buildEditMenu(AM_ViewManBase* viewMan, AM_ViewControl* control, const char* name, const float point[2],
                      bool show, AddEntries&& addEntries)
{
    if (!viewMan) {
        return show ? 0 : 1;
    }
    if (show) {
        viewMan->openMenu(control, point, AM_MenuTable::EDITOR_MENU_TAG);
        viewMan->addMenuItem(0, 0, name, 0, 0, nullptr);
    }
    addEntries(*viewMan);
    return show ? viewMan->runMenu(0, 0) : 1;
}

/// [main] The menu commands the header and the text input handle alike: the
/// title row (index 0) does nothing, an alignment entry sets alignment and
/// invalidates control; true for both, false for what the base should take.
bool handleAlignmentMenu(AM_ViewControl& control, int32_t menuTag, int32_t index, const AM_MenuEntry& entry,
                         int32_t& alignment);

/// [main] The slot a control draws in its state: the disabled one while the
/// control is disabled and that slot is set, the normal one otherwise.
template <typename Slot>
Slot* slotForState(bool enabled, Slot* normal, Slot* disabled)
{
    return enabled || !disabled ? normal : disabled;
}

/// [main] The back of a text control over area: background drawn (when
/// set), then fill filled over it (when set).
void drawBackground(AM_Context& context, const Rect& area, AM_Graphic* background, const AM_Colour* fill);

/// [main] Makes ink the drawing colour for the text; opaque black when the
/// slot is empty.
void setTextColour(AM_Context& context, const AM_Colour* ink);

/// The font members a text control's script rows set.
struct FontRows {
    int32_t& alignment;
    int32_t& vAlignment;
    float& size;
    float& vOffset;
};

/// [main] Reads the font row key of a GUI script into rows when it is one:
/// "<alignmentPrefix>TextAlignment" and "<alignmentPrefix>TextVAlignment"
/// (whole numbers, 1 where the value is none), "displayTextSize" (9) and
/// "displayTextVOffset" (-2). A value that is no number is logged as
/// "<where><kind> '<name>': '<value>' is no (whole) number for '<key>'"
/// with the fallback used. False (nothing read) for any other key.
bool readFontRow(const char* key, const char* value, const char* alignmentPrefix, const FontRows& rows,
                 const std::string& where, const char* kind, const char* name);

} // namespace AM_TextControlSupport
