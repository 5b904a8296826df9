#pragma once
// The GUI scripts the editor carries compiled in: the installation-problem
// pane, which stands in for a skin that cannot be read, and the three
// layouts of the modal message boxes. They are ordinary GUI-script text,
// read through the same reader as any skin; the box layouts have their box
// pane under "*placeholder*", which the box replaces by its blocker pane.
//
// Design notes:
// - One source: these texts are the only copy of the layouts; the message
//   boxes and the init-state box take them from here (MessageBoxStyle).
// - The texts name only the built-in colours ("grey40", "orange", "white",
//   "greyA0", "trans white") and the three "default..." colours the
//   installation pane defines itself.
// - Threads: constant data, read on the editor (host main) thread.

#include <cstdint>

namespace AM_BuiltinScripts {

/// The installation-problem pane "MsgPane" (600 x 400) with its labels
/// "Message3" (the product name), "Message" (the problem), "Message2" and
/// "Message4"; its parent "root" names no control, so it lands under the
/// first top control.
extern const char INSTALLATION_PANE[];

/// The box layouts: one button (confirm), two buttons (abort, confirm),
/// three buttons (abort, disagree, confirm).
extern const char ONE_BUTTON_BOX[];
extern const char TWO_BUTTON_BOX[];
extern const char THREE_BUTTON_BOX[];

} // namespace AM_BuiltinScripts

/// The style of a modal message box: which buttons it has besides confirm,
/// and the layout it reads.
struct MessageBoxStyle {
    bool hasAbortButton = false;
    bool hasDisagreeButton = false;
    const char* layout = nullptr;
};

/// The three styles, in this order: confirm only, abort and confirm, abort,
/// disagree and confirm.
inline constexpr int32_t AM_MESSAGE_BOX_STYLE_COUNT = 3;
extern const MessageBoxStyle AM_MESSAGE_BOX_STYLES[AM_MESSAGE_BOX_STYLE_COUNT];
inline const MessageBoxStyle& confirmOnlyStyle = AM_MESSAGE_BOX_STYLES[0];
inline const MessageBoxStyle& abortConfirmStyle = AM_MESSAGE_BOX_STYLES[1];
