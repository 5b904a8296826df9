#pragma once
// AM_RootView: the top control of the editable control tree. The view
// manager makes one whenever it builds or rebuilds the editor, as the first
// child of its main pane with the pane's size, and every control read from
// the GUI script hangs below it (the view manager's getRootView).
//
// Design notes:
// - It carries the in-plug-in GUI editor's settings: the grid (shown or not,
//   spacing 8 to 32), the transform tool (x and y offsets -100 to 100,
//   width and height 25 to 400 %) and the array clone count (2 to 16). They
//   are not stored: every new root view starts from the defaults. Message
//   74 binds the editor's value controls ("*i*GridMenu", ...) to them.
// - It has no skin type name: it is never made through the registry nor
//   written as a CONTROL line; its own lines (LISTENER lines of its six
//   listener slots, control 'root') are written in edit mode and outside it.
// - Its editor menu holds the editor's global commands (tag
//   EDITOR_MENU_TAG, code 5, the command number in the high 16 bits).
// - Threads: the editor (host main) thread only.

#include "AM_View/AM_ViewControl.h"
#include "ObjectLibrary/AM_FixedString.h"

class AM_RootView : public AM_ViewControl {
public:
    /// One entry of the grid-spacing menu.
    struct GridChoice {
        float value;
        char label[8];
    };
    static constexpr int32_t GRID_CHOICES = 25;
    static constexpr int32_t CLONE_MODES = 18;
    /// The root view's command code (low 16 bits of its menu entries).
    static constexpr int32_t ROOT_COMMAND = 5;

    /// [main] Name "root", bounds, state edit mode | locked | no handles |
    /// root view, the six listener slots Gamma, FontGamma, FontWeight,
    /// FontRenderer, FontFace (type 1) and GridSize (type 0).
    AM_RootView(AM_ViewManBase* viewMan, const float bounds[4]);
    /// [main] Made only by the view manager when it (re)builds the editor.
    static AM_RootView* create(AM_ViewManBase* viewMan, const float bounds[4]);

    /// [main] Null: the root view is no skin type.
    const char* getTypeName() const override { return nullptr; }
    /// [main] 40 outside edit mode writes its lines (the base writes them in
    /// edit mode), 64 toggles the grid and posts "Grid ON" / "Grid OFF", 74
    /// binds the editor's value controls; every message then goes to the base.
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override;
    /// [main] A watched value changed: the whole root view is redrawn.
    void listenedValueChanged(int32_t slot, const void* value) override;
    /// [main] A press on the root view itself broadcasts 77 (everyone
    /// drops what it edits) and is not taken.
    bool mouseDown(const float point[2], int32_t modifiers) override;
    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;
    /// [main] "root", the control base's entries, then the editor's
    /// commands: grid, spacing, switches, cloning mode, save / check out or
    /// back to edit, the tool panes, undo, redo, delete.
    int32_t buildEditMenu(const float point[2], bool show) override;
    /// [main] In edit mode: the editing area filled 0xE0E0E0FF and framed 0x0000FF60.
    void drawEditOverlay(AM_Context& context) override;
    /// [main] In edit mode with the grid shown: its lines, every fourth stronger.
    void drawOverlay(AM_Context& context) override;
    /// [main] The base pass with its own lights and primitives listed in
    /// context around it (AM_LightingScope); the siblings after it without.
    void drawInRect(AM_Context& context, const float dirty[4], bool drawMain, bool drawOverlays,
                    bool withSiblings) override;
    /// [main] With the grid shown: offset takes -remainder on each axis whose
    /// remainder toward zero is below 8 pixels; true when either snapped.
    virtual bool snapToGrid(const float point[2], float offset[2]);

    int32_t getGridSpacing() const { return gridSpacing; }
    bool isGridShown() const { return showGrid != 0; }
    int32_t getCloneCount() const { return cloneCount; }
    /// [main] The transform tool's x, y (pixels), width and height (percent).
    void getTransform(int32_t out[4]) const;
    /// [main] Sets them, each brought into its range (x, y -100 to 100; width
    /// and height 25 to 400); the "Transform" pane and tests set them.
    void setTransform(const int32_t values[4]);
    /// [main] The array tool's count, brought into 2 to 16.
    void setCloneCount(int32_t count);

    /// [any] The 25 spacing choices "8px" to "32px".
    static const GridChoice* getGridChoices();
    /// [any] The cloning-mode names (0 "empty instance", 1 to 16 "Param +k",
    /// 17 "next Module") and an empty entry after them; the view manager's
    /// "*i*CloneMode" control uses the same list.
    static const FixedString32* getCloneModeNames();

private:
    int32_t gridSpacing = 20;
    int32_t showGrid = 0;
    int32_t cloneCount = 8;
    int32_t transformX = 0;
    int32_t transformY = 0;
    int32_t transformWidth = 100;
    int32_t transformHeight = 100;
};
