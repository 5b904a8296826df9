#pragma once
// AM_View_TreeGraph ("TreeGraph", 24 x 24): the skin editor's control tree
// ("*i*TreeView" of the inspector). It lists the shown children of one
// control, one 40-high row each below a 24-high strip, with the node view's
// row layout (AM_View_NodeView.h): an eye that hides the control from the
// editor, the control's icon, a thumbnail of the control inside its parent,
// the name (under the bound parameter's name when a port is connected) and
// "> n" for the enter zone. A press selects the control for editing and
// fills the inspector (Shift adds or removes), a drag paints that state over
// the rows passed or moves the control before or after the row it is
// dropped on; a press on the strip goes up to the parent.
//
// Design notes:
// - Root: the view manager's (getTreeViewTarget), which a press in the
//   edited view sets to the pressed control's parent and which it drops
//   when that control goes; this view reads it at every use (the edit root
//   while there is none) and sets it when the user enters a control or goes
//   up. It keeps no root of its own.
// - The drag control is dropped when it announces that it goes (message
//   38), and a drop checks that it is still a sibling of the target.
// - Threads: the editor (host main) thread only.

#include "AM_View/AM_ViewControl.h"
#include "graphics/AM_GraphicsTypes.h"

#include <cstdint>

class AM_Context;

class AM_View_TreeGraph : public AM_ViewControl {
public:
    /// Object flag bits of a row drawn in dark green, and that colour.
    static constexpr uint32_t GREEN_ROW_FLAGS = 0x1C000;
    static constexpr uint32_t GREEN_TEXT = 0x004000FF;
    /// Font size of the name under a parameter name.
    static constexpr float SMALL_FONT_SIZE = 10.0f;

    /// [main] The construction sequence; the node view's colour slots.
    AM_View_TreeGraph(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] The registry's factory.
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    const char* getTypeName() const override;
    void draw(AM_Context& context) override;
    bool mouseDown(const float point[2], int32_t modifiers) override;
    void mouseDrag(const float point[2]) override;
    void mouseUp(const float point[2]) override;
    void mouseWheel(float step, int32_t modifiers) override;
    /// [main] 38 from the drag control drops it; then the base.
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override;

    /// [main] The control of the row at offset below the strip (depth is
    /// always 0), the scroll pulled back first; null past the rows or the
    /// children.
    virtual AM_ViewControl* findRowControl(int32_t& depth, float offset);

    /// [main] The control whose children are listed: the view manager's
    /// tree view target, else its edit root; null without either.
    AM_ViewControl* getListedRoot() const;

    // Read access for tests.
    int32_t getScroll() const { return scroll; }
    int32_t getMode() const { return mode; }
    AM_ViewControl* getDragControl() const { return dragControl; }

private:
    AM_ViewControl* rowControl(float pointerY);
    int32_t countListed(AM_ViewControl* parent) const;
    void drawThumbnail(AM_Context& context, AM_ViewControl& control, Rect& content);
    void drawTexts(AM_Context& context, AM_ViewControl& control, const Rect& content);
    void drop(AM_ViewControl* target);

    int32_t scroll = 0;
    AM_ViewControl* dragControl = nullptr;
    float dragY = 0.0f;
    int32_t mode = 0;
};
