#pragma once
// AM_ChoiceMenu: the value list a choice control (the stepped knob, the
// choice box of the skin) offers on a context click, whatever the length
// of its list, in the open menu's root:
// - a modulation-menu selector (flag bit 4, more than 11 values) whose
//   product has the option list "ModulationMenu": that list's items, in
//   its order, with its separators ("-"), "default" standing for the
//   parameter's default and an empty item ending it;
// - a key mask (a list of 0 to 4095 without names of its own: the twelve
//   pitch classes allowed, 0 meaning all): "all keys" and the twelve pitch
//   classes, each checked while allowed and choosing the mask with it
//   switched (the last allowed one cannot be switched off);
// - up to kFlatLimit names: each name one item;
// - longer lists: the names in sub-menus by module, the leading word of
//   each name ("Osc" of "Osc1 raw wave", "ADSR" of "ADSR2"), in the order
//   of their first name; a word of a single name stays in the root, and
//   names without one (numbers) come in sub-menus of twelve ("-24 to -13");
//   a root of more than kLevelLimit entries gathers its runs of lone names
//   and of words of two names (the first entry, "none" of a selector,
//   stays) into sub-menus of up to twelve names, "Current to White".
// Each item's tag is ((value - minimum) << 16) | code, so the owner's value
// command takes every item alike; names "#hidden" are left out.
//
// Design notes:
// - Titles: names and option-list texts are borrowed (the caller keeps
//   them for the menu's life); sub-menu and pitch-class titles are copied.
// - Threads: the editor (host main) thread only.

#include <cstdint>
#include <string>
#include <vector>

class AM_ViewManBase;
struct ParamDef;

namespace AM_ChoiceMenu {

/// A menu level holds at most this many entries, the owner's lock and
/// MIDI-learn ones included: 22 items of the dialog helper's menus (24
/// pixels each) and their separators stay within the editor's height at
/// its smallest size (600 units). Past it, the runs of names that stand
/// alone at the root (after the first) go into sub-menus "first to last".
inline constexpr int32_t kLevelLimit = 22;
/// Lists of at most this many names are offered flat (the level's room
/// less the owner's five entries).
inline constexpr int32_t kFlatLimit = 17;
/// The largest key mask: twelve pitch classes.
inline constexpr int32_t kKeyMaskMaximum = 4095;

/// What the list is for.
struct Choice {
    const ParamDef* parameter = nullptr;
    int32_t minimum = 0;
    int32_t maximum = 0;
    /// The value shown now (checked); ignored for a trigger.
    int32_t current = 0;
    /// Value names, entry i for minimum + i (may be shorter than the range).
    const std::vector<const char*>* names = nullptr;
    /// The product whose option lists apply ("Drumkrake").
    std::string productName;
    /// The low 16 bits of every item's tag.
    int32_t code = 0;
    /// No entry is checked (a trigger's list).
    bool trigger = false;
};

/// [main] Adds the choice's value items to the open menu; the item number
/// of the checked entry, or 0 when none is checked (or nothing was added).
int32_t addValueItems(AM_ViewManBase& viewMan, const Choice& choice);

/// [any] The word a name is grouped under: its leading characters up to
/// the first digit, space or '_'; empty for a name that starts with a digit
/// or a sign.
std::string moduleWordOf(const std::string& name);

/// [any] Whether the choice is a key mask: 0 to 4095 without names of its
/// own (what names it has are its numbers).
bool isKeyMask(const Choice& choice);

} // namespace AM_ChoiceMenu
