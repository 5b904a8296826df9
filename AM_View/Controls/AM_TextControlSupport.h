#pragma once
// The editor-side behaviour the label, the text input and the header share:
// the "align left / center / right" entries of their skin-editor menus and
// the '+' and '-' keys that change the font size in edit mode.

#include <cstdint>

class AM_ViewManBase;
struct AM_MenuEntry;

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

} // namespace AM_TextControlSupport
