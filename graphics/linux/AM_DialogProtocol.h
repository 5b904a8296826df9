#pragma once
// The wire format between the editor and its helper program "dialog": the
// command lines the editor writes and the answers the helper prints on its
// standard output. Both sides use these functions, so they cannot drift.
//
// Command lines (argument 0 is "dialog" or the helper's path; the helper
// never relies on it):
//   menu         "menu", then the menu description (below)
//   text input   "text-input"
//   save preset  "save-preset", name, author, second meta text, third meta text
//   file exists  "message", title, text, button... (answer: the button text)
//   message box  "msgv2", title, kind word ("info", "Question", "Warning",
//                "Error" or empty), text, button...
//   one message  "msgv2", the message, "", "OK"
//   file select  "file-select", title, start folder, pattern, filter name
//
// Menu description, one argument per item:
//   "/"                      a separator
//   "+" title ... "-"        a sub-menu and its items
//   "*" title, index         a checked entry
//   "#" title, index         a checkable entry, not checked
//   "@" title, index, path   an entry with an icon (a PNG file)
//   title, index             a plain entry; a plain title that is "/" or
//                            "-", or starts with "+", "*", "#", "@" or "\",
//                            is written with a leading "\" the helper drops
// The index is the entry's position in the editor's menu table, in decimal.
// Extension: an entry the menu marks unavailable has "~" before its index
// ("~5"): the helper shows it greyed and never answers it. A title after a
// marker ("*", "#", "@", "+") is taken as it is. Control characters in
// titles are written as spaces.
//
// Answers: a menu index 0 to 8191 (nothing: no choice); a text (nothing:
// cancelled); the four save-preset fields, each ended by a zero byte; the
// chosen button's text; the chosen path.

#include "AM_View/GuiObject/AM_ViewManBase.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace AM_DialogProtocol {

// A row's flags are the view manager's menu-entry flags (AM_MenuTable), and
// the popup mode's bit AM_MenuTable::SHOW_ALTERNATES shows the alternates
// instead of their entries.

/// Largest menu index an answer may name.
inline constexpr int kMaxMenuIndex = AM_MenuTable::MAX_ENTRIES - 1;

/// One row of the editor's menu table as the description needs it. Row 0 is
/// the root ("MainMenu"); the low 16 bits of `flags` are the number of the
/// menu the row belongs to (0 the top level).
struct MenuRow {
    std::string title;
    std::uint32_t flags = 0;
    /// The icon's PNG file when the row has an image icon, else empty.
    std::string iconPath;
    /// A sub-menu row's own number; 0: counted 1, 2... in table order.
    int subMenuNumber = 0;
};

/// [any] A title with control characters as spaces.
std::string cleanTitle(std::string_view title);
/// [any] The argument of a plain entry's title (cleaned and escaped).
std::string plainTitleArgument(std::string_view title);
/// [any] What the helper shows for a plain title argument (one leading "\"
/// dropped).
std::string unescapePlainTitle(std::string_view argument);

/// [any] The menu command line after argument 0: "menu", then the top
/// level's description in popup `mode`.
std::vector<std::string> menuArguments(const std::vector<MenuRow>& table, int mode);

/// [any] The kind word of a message box kind (1 to 4; others empty).
const char* kindWord(int kind);

/// [any] The other command lines, argument 0 included.
std::vector<std::string> textInputArguments();
/// The save-preset form takes the longest name in bytes as a fifth word
/// when there is one (`nameBytes` > 0).
std::vector<std::string> savePresetArguments(const std::string& helperPath, const std::string& name,
                                             const std::string& author, const std::string& secondMeta,
                                             const std::string& thirdMeta, std::size_t nameBytes = 0);
/// [any] `text` cut to at most `bytes` bytes, never inside a UTF-8 sequence
/// (`bytes` 0: no limit).
std::string cutToBytes(const std::string& text, std::size_t bytes);
std::vector<std::string> fileExistsArguments(const std::string& helperPath);
std::vector<std::string> messageBoxArguments(const std::string& title, const std::string& text,
                                             const std::vector<std::string>& buttons, int kind);
std::vector<std::string> singleMessageArguments(const std::string& message);
std::vector<std::string> fileSelectArguments(const std::string& title, const std::string& folder,
                                             const std::string& pattern, const std::string& filterName);

/// [any] The menu index of an answer (strtol with base 10 on at most 255
/// bytes, low 16 bits signed); nullopt when nothing was said or the index is
/// outside 0..8191. Text that is no number gives 0, the root row.
std::optional<int> parseMenuAnswer(std::string_view answer);

/// [any] A text answer for a buffer of `bufferSize` bytes: at most 1023
/// bytes read, one trailing line end dropped, cut to bufferSize - 1 bytes
/// without splitting a UTF-8 sequence. nullopt (cancelled) when nothing
/// was written; a line end alone (OK on an empty entry) is an empty text.
std::optional<std::string> parseTextAnswer(std::string_view answer, int bufferSize);

/// The save-preset form's fields.
struct SavePresetFields {
    std::string name;
    std::string author;
    std::string secondMeta;
    std::string thirdMeta;
};
/// [any] The four zero-ended fields (missing ones empty), cut to 63, 127, 511
/// and 511 bytes, the author without leading and trailing spaces; nullopt
/// when nothing was said.
std::optional<SavePresetFields> parseSavePresetAnswer(std::string_view answer);
/// [any] The four fields as the helper prints them.
std::string formatSavePresetAnswer(const SavePresetFields& fields);

/// [any] A preset name the editor may use as a file name: no "/", no
/// leading ".", no control character. (The empty name means "save nothing"
/// and is handled by the caller.)
bool presetNameAllowed(std::string_view name);

/// Choices of the file-exists prompt.
enum FileExistsChoice : int { kFileExistsCancel = 0, kFileExistsBackup = 1, kFileExistsOverwrite = 2 };
/// [any] The prompt's answer compared whole: "Overwrite" 2, "Backup" 1, else 0.
int parseFileExistsAnswer(std::string_view answer);

/// [any] A file-select answer: the text up to 4096 bytes and its first zero
/// byte; nullopt (cancelled) when empty.
std::optional<std::string> parseFileSelectAnswer(std::string_view answer);

/// One item of a parsed menu description (the helper's side).
struct MenuItem {
    enum Kind { Plain, Checked, Checkable, Separator, SubMenu } kind = Plain;
    std::string title;
    int index = -1;
    bool unavailable = false;
    std::string iconPath;
    std::vector<MenuItem> children;
};
/// [any] Parses a menu description (the arguments after "menu"); false with
/// `error` set when it is malformed (an index that is no number 0..8191, a
/// missing index, an unclosed sub-menu or a stray "-").
bool parseMenuDescription(const std::vector<std::string>& arguments, std::vector<MenuItem>& items,
                          std::string& error);

} // namespace AM_DialogProtocol
