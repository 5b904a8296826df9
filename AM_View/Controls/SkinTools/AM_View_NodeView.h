#pragma once
// AM_View_NodeView ("NodeView", 240 x 240): the skin editor's layer list of
// a stack graphic. A graphic control that owns the stack hands it the
// stack's root layer (iView_StackTreeView::setRoot); the view lists the
// children of its current root, one 40-high row per layer below a 24-high
// header, the children of open folders indented under them (ten levels at
// most). A row has an eye (hide or show the layer), a disclosure triangle
// for folders with children (open or close), the name and, at the right
// edge, the enter zone ("> n": list that folder's children; the header's
// "up" goes back). A press selects (Shift adds or removes), a drag paints
// the pressed row's new state over the rows passed or moves the selected
// layer before, after or into the row it is dropped on; a double click on a
// folder renames it.
//
// Design notes:
// - Rows: the draw shows (h - 25) / 40 rows, the pointer counts (h - 24) /
//   40, so a pointer in the last partly drawn row still has a row. Every
//   lookup pulls the scroll back when fewer layers remain than rows.
// - Lifetimes: the layers belong to the stack. The view keeps the top of the
//   tree it was given and checks its root and its drag layer against that
//   tree (by address, never read) before every use, so a layer deleted
//   meanwhile is never reached; a new setRoot and the stack's release
//   (AM_ControlMessage::GRAPHIC_RELEASED from the stack) drop all three.
// - Rename: the text input edits a buffer of the view's own (31 bytes and
//   the end; a longer name starts cut on a character boundary). Message 67
//   applies it only when text was entered, outside edit mode, and the layer
//   is still in the tree; the layer's setName refuses quotes, tabs and line
//   breaks and keeps 31 bytes.
// - Threads: the editor (host main) thread only.

#include "AM_View/AM_ViewControl.h"
#include "AM_View/Controls/Editors/AM_ViewGraphicControl.h"
#include "AM_View/Graphics/AM_View_StackElement.h"
#include "graphics/AM_GraphicsTypes.h"

#include <cstdint>

class AM_Context;
class AM_Graphic;
class AM_Colour;

/// The row layout the node view and the tree graph share.
namespace AM_NodeRows {
inline constexpr int32_t ROW_HEIGHT = 40;
inline constexpr int32_t HEADER_HEIGHT = 24;
inline constexpr int32_t INDENT = 32;
/// The disclosure zone reaches this far past the indentation and the eye.
inline constexpr int32_t DISCLOSURE_EXTRA = 10;
inline constexpr float FONT_SIZE = 12.0f;
/// The band drawn under the pointer while a row moves.
inline constexpr AM_Rgba32 MOVE_BAND = 0xFFFFFF40u;
/// Colour slots, each the skin's "default" + name.
enum ColourSlot : int32_t { BACKGROUND = 0, BORDER = 1, TEXT = 2, CELL = 3, CELL_SELECTED = 4 };
extern const char kColourSlots[5][32];

/// Gesture of the current press.
enum Mode : int32_t { HIDE = 0, SHOW = 1, SELECT = 2, DESELECT = 3, MOVE = 4 };

/// [any] Rows the draw shows, and rows the pointer operations count, for a
/// view of that height.
int32_t drawnRows(float height);
int32_t pointerRows(float height);
/// [any] Row r's rectangle in a view of bounds (x, y, w, h).
Rect rowRect(const float bounds[4], int32_t row);
/// [main] Background, the row's cell and border lines, the eye; answers the
/// content rectangle with its left edge past the eye.
void drawRowFrame(AM_Context& context, AM_ViewControl& view, AM_ViewManBase* viewMan, const Rect& row,
                  bool selected, bool hidden, Rect& content);
/// [main] The graphic placed at content's left edge, vertically centred;
/// answers its width (0 without a graphic).
float drawIcon(AM_Context& context, AM_Graphic* graphic, const Rect& content);
/// [main] "> n" in the rest of the row when count is not 0.
void drawChildCount(AM_Context& context, int32_t count, const Rect& content);
/// [main] The band under the pointer and the insertion line at the row
/// boundary nearest to it.
void drawMoveMarks(AM_Context& context, const float bounds[4], float dragY);
/// [main] The text colour: slot TEXT, else the skin's "black" (may be null).
AM_Colour* textColour(const AM_ViewControl& view, AM_ViewManBase* viewMan);
} // namespace AM_NodeRows

class AM_View_NodeView : public AM_ViewControl, public iView_StackTreeView {
public:
    /// Nesting levels listed below the root.
    static constexpr int32_t MAX_DEPTH = 10;
    /// The rename buffer: 31 bytes and the end.
    static constexpr int32_t RENAME_BYTES = 32;

    /// [main] The construction sequence; colour slots BackGround, Border,
    /// Text, Cell back and Cell selected; no ports, no graphic slots.
    AM_View_NodeView(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] Gives up an open rename request.
    ~AM_View_NodeView() override;
    /// [main] The registry's factory.
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    const char* getTypeName() const override;
    void draw(AM_Context& context) override;
    bool mouseDown(const float point[2], int32_t modifiers) override;
    void mouseDrag(const float point[2]) override;
    void mouseUp(const float point[2]) override;
    void doubleClick(const float point[2], int32_t modifiers) override;
    /// [main] Scrolls by steps rows (positive: up), held to the list.
    void mouseWheel(float step, int32_t modifiers) override;
    /// [main] 67 ends a rename; AM_ControlMessage::GRAPHIC_RELEASED from the listed stack drops
    /// the tree; the rest as every control.
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override;

    /// [main] Whether dragged may be dropped at target: walking up from
    /// target, the root comes before dragged (target itself counts).
    virtual bool canDrop(AM_View_StackElement* target, AM_View_StackElement* dragged);
    /// [main] Lists root's children from the top (null: nothing); a move or
    /// rename in progress is dropped.
    void setRoot(AM_View_StackElement* root) override;

    /// One listed layer: the node at a running index and its depth.
    struct Found {
        AM_View_StackElement* node = nullptr;
        int32_t depth = 0;
    };
    /// [main] The layer with running index `index` below the current root
    /// (none past the end), and the count of listed layers.
    Found findVisibleNode(int32_t index, int32_t& total);

    // Read access for tests and the editor's panes.
    AM_View_StackElement* getRoot();
    int32_t getScroll() const { return scroll; }
    int32_t getMode() const { return mode; }
    bool isNested() const { return nested; }
    void setNested(bool on) { nested = on; }
    bool isRenamePending() const { return renamePending; }
    const char* getRenameBuffer() const { return renameBuffer; }

private:
    /// The layer of row (pointer rows), the scroll pulled back first.
    Found nodeAtRow(int32_t row, int32_t rows);
    /// The row under a pointer y, -1 above the list, past the rows none.
    int32_t pointerRow(float y) const;
    bool inTree(const AM_View_StackElement* node) const;
    void clampScroll(int32_t rows);
    void deselectListed();
    void drop(AM_View_StackElement* target);
    void forgetTree();

    int32_t scroll = 0;
    bool nested = true;
    AM_View_StackElement* treeTop = nullptr;
    AM_View_StackElement* root = nullptr;
    AM_View_StackElement* dragNode = nullptr;
    float dragY = 0.0f;
    int32_t mode = AM_NodeRows::HIDE;
    char renameBuffer[RENAME_BYTES] = {};
    bool renamePending = false;
};
