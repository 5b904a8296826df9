#pragma once
// AM_View_MultiXY ("MultiXY", 128 x 128): a square pad with four draggable
// handles, each setting a pair of engine parameters (X to the right, Y
// upward). One handle is the focused one; the engine sees and sets it
// through "FocusedXY", and the wheel moves it. With "Allow Disable" a handle
// is switched off by a State value of 0. A context click opens a menu of
// "Enable XY<n>" entries followed by the menu the engine describes in its
// "ContextMenu" block; a chosen engine entry sends its 4-byte command word
// back through the "Command" block.
//
// Design notes:
// - Ports (15): 0 "FocusedXY" (type 0), 1..4 "XY <n> State" (type 0),
//   5 + 2i "XY <n> X" and 6 + 2i "XY <n> Y" (type 1 only), 13 "ContextMenu"
//   (type 4, read only), 14 "Command" (type 4, written only when its block
//   is exactly 4 bytes).
// - Handle state is computed on demand, never stored: absent (X or Y port
//   unbound or without a value: not drawn, hit or offered), disabled,
//   normal or focused. A handle whose State is 0 on a pad that does not
//   allow disabling counts as focused.
// - Draw order: by key (2 for the handle "FocusedXY" names, else its state)
//   ascending, equal keys by index descending; the hit test walks it from
//   the end, so the focused handle wins, then the lower index.
// - Geometry: handle centres reach the bounds inset by g = "Border Offset"
//   + "Handle Radius". Both rows are held to their limits when read from
//   the GUI script and, as far as they can, so that w - 2g and h - 2g stay
//   at least 1 pixel; every mapping also divides by at least 1 pixel, so a
//   control resized afterwards never divides by zero.
// - Undo: the base press handler records the handle ports of a press as one
//   step; the two blocks stay out of it (recordsUndoOfPort). Wheel steps
//   and menu entries record nothing of their own.
// - Drag: the handle keeps the offset at which it was grabbed and lands on
//   whole parameter units; with Shift at the press one pixel is 0.01 and
//   values land on hundredths. The base press handler records the undo step.
// - Menu block: S / 32 whole entries of the bridge's copy of exactly the
//   parameter's maximum bytes (AM_MultiXYMenu below). Entry texts are data:
//   the dialog protocol escapes them as plain titles.
// - Threads: the editor (host main) thread only.

#include "AM_View/AM_ViewControl.h"
#include "graphics/AM_GraphicsTypes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace AM_Menu {
class Menu;
}

/// The engine's menu description block: entries of 32 bytes, a
/// little-endian command word and a text of at most 27 characters.
namespace AM_MultiXYMenu {
inline constexpr size_t ENTRY_BYTES = 32;
inline constexpr size_t TEXT_OFFSET = 4;
/// Characters of an entry text kept, whether or not a zero ends it.
inline constexpr size_t TEXT_CHARACTERS = 27;
/// After the entry, close this many open submenus: (word >> 8) & 7.
inline constexpr uint32_t CLOSE_SHIFT = 8;
inline constexpr uint32_t CLOSE_MASK = 0x7;
/// The entry opens a submenu titled with its text.
inline constexpr uint32_t OPENS_SUBMENU = 0x800;
/// The entry is a separator; its text is not used.
inline constexpr uint32_t SEPARATOR = 0x2000;
/// End of the list: this entry and all after it are ignored.
inline constexpr uint32_t END_OF_LIST = 0x8000;

/// Makes the callback of an action entry from its whole command word and text.
using CommandFactory = std::function<std::function<void()>(uint32_t word, const std::string& text)>;

/// [main] Walks the bytes / 32 whole entries of block into top: separators,
/// submenus (current menu pushed), actions whose callback command makes;
/// after each entry its close count, stopping at top. Entries already in
/// top (itemsBefore) count towards the view manager's menu limits
/// (AM_MenuTable::MAX_ENTRIES items, MAX_SUBMENUS submenus): the walk stops
/// at the first entry the table would refuse, with the table's warning
/// line. Answers the number of entries added. A null block adds nothing.
int32_t appendBlock(AM_Menu::Menu& top, const uint8_t* block, size_t bytes, int32_t itemsBefore,
                    const CommandFactory& command);
} // namespace AM_MultiXYMenu

class AM_View_MultiXY : public AM_ViewControl {
public:
    static constexpr int32_t HANDLE_COUNT = 4;
    static constexpr int32_t PORT_FOCUSED = 0;
    static constexpr int32_t PORT_CONTEXT_MENU = 3 * HANDLE_COUNT + 1;
    static constexpr int32_t PORT_COMMAND = 3 * HANDLE_COUNT + 2;
    static constexpr int32_t PORT_COUNT = 3 * HANDLE_COUNT + 3;
    static constexpr int32_t GRAPHIC_BACKGROUND = 0;
    static constexpr int32_t GRAPHIC_BACKGROUND_FOCUSED = 1;
    static constexpr int32_t GRAPHIC_FIRST_HANDLE = 2;
    static constexpr int32_t GRAPHIC_COUNT = GRAPHIC_FIRST_HANDLE + HANDLE_COUNT;
    /// The "Command" block's size in bytes: one command word.
    static constexpr int32_t COMMAND_BYTES = 4;
    /// A handle without a colour is drawn in this (RGBA).
    static constexpr uint32_t DEFAULT_HANDLE_RGBA = 0xFE7F9CFF;
    /// Parameter units per pixel of a fine (Shift) drag.
    static constexpr float FINE_UNITS_PER_PIXEL = 0.01f;
    /// Values of a fine drag land on 1 / FINE_QUANTUM units.
    static constexpr float FINE_QUANTUM = 100.0f;

    /// The values of getHandleState.
    enum HandleState : int32_t { DISABLED = 0, NORMAL = 1, FOCUSED = 2, ABSENT = 3 };

    /// [main] "MultiXY <id>": 15 ports, 4 colours, 6 graphics, in the timer chain.
    AM_View_MultiXY(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] The registry entry "MultiXY".
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    const char* getTypeName() const override { return "MultiXY"; }
    /// [main] "Handle Radius", "Border Offset", "Allow Disable", then the base rows.
    int32_t getPropertyNames(PropertyEntry* out) override;
    /// [main] The base reader, then the radius and offset held to their rows
    /// and to the bounds (logged).
    void readLayoutProperty(const char* key, int32_t id, const char* value) override;
    /// [main] Context click: the menu (see the header); otherwise a press on
    /// an enabled handle starts its drag. A miss with one handle present
    /// focuses it. True except for the context menu.
    bool mouseDown(const float point[2], int32_t modifiers) override;
    void mouseDrag(const float point[2]) override;
    /// [main] The drag's last step at the release point; the drag ends.
    void mouseUp(const float point[2]) override;
    /// [main] A hit enabled handle is focused and set to its parameters' defaults.
    void doubleClick(const float point[2], int32_t modifiers) override;
    /// [main] Moves the focus to the next normal handle up (step > 0) or
    /// down, wrapping; nothing when there is none.
    void mouseWheel(float step, int32_t modifiers) override;
    /// [main] Nothing: the pad is in the timer chain and its tick is empty.
    void onTimer() override;
    void draw(AM_Context& context) override;
    /// [main] The menu block is the engine's and a command word is no edit:
    /// neither is recorded by the press, so an undo never writes them back.
    bool recordsUndoOfPort(int32_t port) const override
    {
        return port != PORT_CONTEXT_MENU && port != PORT_COMMAND;
    }

    /// [main] A wheel step moves the focus only: it records no undo step.
    bool addsWheelUndoRecords() const override { return false; }

    // --- Own operations --------------------------------------------------

    static constexpr int32_t statePort(int32_t handle) { return 1 + handle; }
    static constexpr int32_t xPort(int32_t handle) { return HANDLE_COUNT + 1 + 2 * handle; }
    static constexpr int32_t yPort(int32_t handle) { return HANDLE_COUNT + 2 + 2 * handle; }

    /// [main] The state of a handle (HandleState); ABSENT outside 0..3.
    int32_t getHandleState(int32_t handle);
    /// [main] The present handles bottom to top; answers their count.
    int32_t getDrawOrder(std::array<int32_t, HANDLE_COUNT>& order);
    /// [main] The handle's centre relative to the control's top-left corner (not clamped).
    Point getHandlePosition(int32_t handle);
    /// [main] The topmost handle whose centre lies closer than the radius to
    /// point (window coordinates), or -1.
    int32_t handleAt(const float point[2]);
    /// [main] Clamps to each parameter's range, rounds to whole units (to
    /// hundredths during a fine drag), sends X then Y and shows "X/Y<n>".
    void setHandleValues(int32_t handle, float x, float y);
    /// [main] Sends word on "Command" when it is bound to a 4-byte block;
    /// nothing otherwise. text is the entry's, for the reader of the log.
    void callCommand(uint32_t word, const std::string& text);
    /// [main] An "Enable XY<n>" entry: State 0 when the handle was enabled, else 1.
    void toggleHandleEnabled(int32_t handle, bool wasEnabled);
    /// [main] The focused handle: "FocusedXY" rounded when it holds a value
    /// (and kept), else the last one set.
    int32_t currentFocus();

    int32_t getFocusedHandle() const { return focusedHandle; }
    bool isDragging() const { return dragging; }

    float handleRadius = 10.0f;
    float borderOffset = 0.0f;
    bool allowDisable = false;

private:
    /// The inset of the handle centres and the span they move over, at least 1 pixel.
    struct Frame {
        float inset;
        float spanX;
        float spanY;
    };
    Frame frame() const;
    bool portValue(int32_t port, float& out);
    void focus(int32_t handle);
    /// The one present handle, or -1 when there are none or several.
    int32_t soleHandle();
    void focusSoleHandle();
    bool openContextMenu(const float point[2]);
    void dragTo(const float point[2]);
    void fitInsetToBounds();

    bool fineDrag = false;
    bool dragging = false;
    int32_t dragHandle = 0;
    int32_t focusedHandle = 0;
    Point pressHandlePosition;
    Point dragStart;
    float pressX = 0.0f;
    float pressY = 0.0f;
};
