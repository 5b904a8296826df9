#pragma once
// Layout containers: controls that arrange their children instead of
// drawing content of their own. The stack (a weighted row or column) and
// the spacer live here; the line flow in AM_LayoutLineFlow.h.
//
// Design notes:
// - Lazy passes: needsLayout is set at construction, by setNeedsLayout
//   (explicitly, on adding a child, on undo records of kinds 0, 1 and 4, on
//   the editor's create-control command, and by a parent stack for the
//   containers it positions) and cleared at the end of doLayout. drawInRect
//   runs doLayout first while it is set or while the state word is not 0
//   (the skin editor is active), so a pass runs at every draw in edit mode.
// - doLayout lays the children that are ILayouters out first, then
//   arrangeChildren places them; containers never reorder children and only
//   change positions and the sizes their rules name.
// - Bad numbers (from GUI scripts and from controls built in code): a weight
//   below 0 or not finite counts as 0, a weight sum of 0 gives every
//   weighted child size 0, a size or margin that is not finite counts as 0.
//   No input gives NaN or infinite geometry, and every pass ends.
// - Hit testing: outside the editor a container lets clicks on its empty
//   areas through to the controls below; inactive containers (active 0)
//   are not shown, not hit and take no space in their parent.
// - Threads: the editor (host main) thread only; no locks.

#include "AM_View/AM_ViewControl.h"

#include <cstdint>
#include <vector>

class AM_Context;

namespace AM_Layout {

/// How a parent lays a control out.
class ILayouter {
public:
    /// [main] Lays the control and its subtree out now; true.
    virtual bool doLayout(AM_Context* context, const float* dirty) = 0;
    /// [main] Moves the children to follow the control's position, without sizing them again.
    virtual void updatePositions() = 0;

protected:
    ~ILayouter() = default;
};

/// The resize type and weight a container reads of each child.
class ResizePolicy {
public:
    /// 0: fixed size; 1: the size follows the container.
    virtual int32_t getResizeTypeH() const = 0;
    virtual int32_t getResizeTypeV() const = 0;
    /// Portion of the free size among weighted siblings.
    virtual float getWeightH() const = 0;
    virtual float getWeightV() const = 0;
    virtual void setResizeTypeH(int32_t type) = 0;
    virtual void setResizeTypeV(int32_t type) = 0;
    virtual void setWeightH(float weight) = 0;
    virtual void setWeightV(float weight) = 0;

protected:
    ~ResizePolicy() = default;
};

/// The resize policy as four members, with their inspector rows.
class ResizeSetable : public ResizePolicy {
public:
    int32_t getResizeTypeH() const override { return resizeTypeH; }
    int32_t getResizeTypeV() const override { return resizeTypeV; }
    float getWeightH() const override { return weightH; }
    float getWeightV() const override { return weightV; }
    void setResizeTypeH(int32_t type) override { resizeTypeH = type; }
    void setResizeTypeV(int32_t type) override { resizeTypeV = type; }
    void setWeightH(float weight) override { weightH = weight; }
    void setWeightV(float weight) override { weightV = weight; }

    /// [main] Writes the four rows "Resize Type H", "Resize Type V" (plain
    /// integers 0..1), "Weight H", "Weight V" (1..1000, default 100) at out;
    /// returns 4. Classes that mix the policy in append them to their own.
    int32_t appendResizeRows(PropertyEntry* out);

protected:
    ~ResizeSetable() = default;

    int32_t resizeTypeH = 0;
    int32_t resizeTypeV = 0;
    float weightH = 100.0f;
    float weightV = 100.0f;
};

/// [any] A weight as the containers count it: below 0 or not finite is 0.
float usableWeight(float weight);

/// The container base.
class Base : public AM_ViewControl, public ILayouter {
public:
    /// [main] A container (isContainerControl) that needs a pass.
    Base(AM_ViewManBase* viewMan, const float rect[4]);

    /// [main] The ILayouter children first, then arrangeChildren, then
    /// needsLayout cleared; true.
    bool doLayout(AM_Context* context, const float* dirty) override;
    /// [main] The container's own pass; returns its far edge (stack) or
    /// its new height (line flow).
    virtual float arrangeChildren() = 0;
    /// [main] The direct child controls in order.
    virtual std::vector<AM_ViewControl*> childControls();
    void updatePositions() override = 0;

    /// [main] Asks for a pass here and in the directly nested containers.
    void setNeedsLayout();
    bool getNeedsLayout() const { return needsLayout != 0; }
    /// [main] 0 hides the container from drawing, hit testing and its parent's layout.
    void setActive(bool on) { active = on ? 1 : 0; }
    bool isActive() const { return active != 0; }
    /// [main] Stacks only: after a full pass the main-axis size fits the content.
    void setSizeToContent(bool on) { sizeToContent = on ? 1 : 0; }

    /// [main] A new child also asks for a pass.
    void addChild(AM_Tree* node) override;
    /// [main] A pass first when one is due or the editor is active.
    void drawInRect(AM_Context& context, const float dirty[4], bool drawMain, bool drawOverlays,
                    bool withSiblings) override;
    /// [main] False while inactive, else the base's answer.
    bool isShown(bool checkEditHidden) const override;
    /// [main] The base hit test, but the container itself is no hit outside the editor.
    AM_ViewControl* findControlAt(const float point[2], bool flag, AM_ViewControl* best) override;
    /// [main] Resize, move and delete records ask for a pass first.
    void recordUndo(const char* text, int32_t kind, bool withChildren, bool withSiblings) override;
    /// [main] The editor's create-control command asks for a pass first.
    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;

protected:
    /// [main] The visible child controls (isShown(true)) in order.
    std::vector<AM_ViewControl*> visibleChildren();
    /// [main] Moves child (with its subtree) so its top left is (x, y).
    static void placeChild(AM_ViewControl* child, float x, float y);
    /// [main] The colour-and-graphic drawing of stacks and line flows.
    void drawBackground(AM_Context& context);

    uint8_t active = 1;
    uint8_t needsLayout = 1;
    uint8_t sizeToContent = 0;
};

/// A single row (horizontal) or column (vertical) with weighted sizes,
/// margins, spacing and cross-axis alignment. Type "Layout-Stack".
class Stack : public Base, public ResizeSetable {
public:
    enum Orientation : int32_t { VERTICAL = 0, HORIZONTAL = 1 };

    Stack(AM_ViewManBase* viewMan, const float rect[4]);
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);
    const char* getTypeName() const override { return "Layout-Stack"; }

    /// [main] The stack pass: sizes the weighted children along the main
    /// axis, then positions (updatePositions). Returns the far edge of the
    /// last visible child plus the margin (unchanged bounds: the near edge).
    float arrangeChildren() override;
    /// [main] The positioning step alone.
    void updatePositions() override;
    int32_t getPropertyNames(PropertyEntry* out) override;
    void draw(AM_Context& context) override;

    AM_Colour* colour(int32_t index) const { return getColour(index); }
    AM_Graphic* graphic(int32_t index) const { return getGraphic(index); }

    int32_t orientation = VERTICAL;
    float marginH = 0.0f;
    float marginV = 0.0f;
    float spacing = 0.0f;
    /// Cross axis: 0 min, 1 center, 2 max.
    int32_t align = 1;

private:
    float position(const std::vector<AM_ViewControl*>& children);
};

/// An empty control that takes space and may draw a line along its longer
/// side. Type "Layout-Spacer"; not a container.
class Spacer : public AM_ViewControl, public ResizeSetable {
public:
    Spacer(AM_ViewManBase* viewMan, const float rect[4]);
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);
    const char* getTypeName() const override { return "Layout-Spacer"; }

    int32_t getPropertyNames(PropertyEntry* out) override;
    void draw(AM_Context& context) override;
    /// [main] Like a container: no hit outside the editor.
    AM_ViewControl* findControlAt(const float point[2], bool flag, AM_ViewControl* best) override;

    float lineSize = 1.0f;
    /// 0 min, 1 center, 2 max.
    int32_t lineAlign = 1;
};

/// The three alignment names ("min", "center", "max"), ended by an empty name.
extern const char kAlignNames[4][32];

} // namespace AM_Layout
