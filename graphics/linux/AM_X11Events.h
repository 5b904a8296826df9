#pragma once
// What the editor window delivers of the X events, and the pure translation
// of X buttons, modifier masks and key symbols into the editor's terms.
//
// Design notes:
// - Modifier flags are the editor's (AM_InputModifier): SHIFT, CONTEXT (Alt:
//   Mod1 or Mod5; also added to a right-button press), SUPER (Mod4) and
//   CONTROL. Lock, Mod2 and Mod3 are ignored.
// - Keys: the unshifted key symbol (column 0) is looked up in the key table;
//   keys outside it are not delivered. When Shift is held and column 0 is
//   not in the table, a shifted "+", "-", "." or digit (column 1) is taken,
//   so "+" typed with Shift on a main keyboard still arrives.
// - Double clicks are timed by the X timestamps of the presses (200 ms,
//   press to press), not by when the editor gets round to handling them.
// - Events sent by other clients are ignored, except client messages.
// - Pointer motion is delivered as motion (a drag) only after a left press
//   the receiver accepted, as hover before it, and at most once per run of
//   motion events (the last position), so hover feedback works without a
//   click and a busy pointer costs one call per drain.
// - Every receiver call runs on the host's GUI thread inside
//   AM_X11Window::readEvents. Positions are window pixels.

#include "AM_View/GuiObject/AM_ViewManBase.h"

#include <cstdint>

/// The receiver of the window's input (the Linux view manager, or a test's
/// recorder).
class AM_X11EventReceiver {
public:
    virtual ~AM_X11EventReceiver() = default;
    /// [main] A left press (flags from the modifiers) or a right press
    /// (flags | AM_InputModifier::CONTEXT). A left press returns whether the receiver takes it: only
    /// then does motion follow.
    virtual bool mousePress(float x, float y, int flags) = 0;
    /// [main] A second left press within 200 ms of the previous one.
    virtual void mouseDoubleClick(float x, float y, int flags) = 0;
    /// [main] The pointer moved after an accepted left press (the last
    /// position of a run of motion).
    virtual void mouseMotion(float x, float y) = 0;
    /// [main] The pointer moved before any accepted left press: hover only
    /// (the last position of a run of motion). Nothing by default.
    virtual void mouseHover(float x, float y) { (void)x, (void)y; }
    /// [main] Button `button` (1 to 5, or above) was released.
    virtual void mouseRelease(float x, float y, int button) = 0;
    /// [main] Wheel: step +1 up (button 4), -1 down (button 5).
    virtual void mouseWheel(float x, float y, int flags, float step) = 0;
    /// [main] A key of the key table was pressed.
    virtual void keyPress(int key, int flags) = 0;
    /// [main] The server asks for the rectangle to be drawn again.
    virtual void expose(int x, int y, int w, int h) = 0;
    /// [main] The window became fully obscured (false) or visible again.
    virtual void visibilityChanged(bool visible) = 0;
};

namespace AM_X11Input {

/// Key codes delivered for keys that are no printable character.
inline constexpr int kKeyBackspace = 8;
inline constexpr int kKeyTab = 9;
inline constexpr int kKeyReturn = 13;
inline constexpr int kKeyEscape = 0x1B;
inline constexpr int kKeyLeft = 0x1C;
inline constexpr int kKeyRight = 0x1D;
inline constexpr int kKeyUp = 0x1E;
inline constexpr int kKeyDown = 0x1F;

/// Longest interval between two left presses of a double click, ms.
inline constexpr std::uint32_t kDoubleClickMs = 200;

/// [any] The editor's flags of an X state mask.
int modifierFlags(std::uint16_t state);

/// [any] The key code for a key whose column-0 symbol is `unshifted` and
/// column-1 symbol `shifted` under state mask `state`; 0 for keys outside
/// the table.
int translateKey(std::uint32_t unshifted, std::uint32_t shifted, std::uint16_t state);

/// [any] Wheel step of a button: +1 for 4, -1 for 5, 0 for the others.
float wheelStep(int button);

/// [any] A left press at X time `pressTime` after one at `previousTime` is a
/// double click (the X clock wraps every 49.7 days; the difference is taken
/// modulo 2^32).
bool isDoubleClick(bool hadPrevious, std::uint32_t previousTime, std::uint32_t pressTime);

} // namespace AM_X11Input
