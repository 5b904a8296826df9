#pragma once
// AM_Layout::LineFlow: places its children left to right in lines of fixed
// height, starting a new line when the next item does not fit, like words
// in a paragraph; its height follows the number of lines. In pairs mode
// two consecutive children (a tick box and its label) form one unit that
// is never split across lines. Type "Layout-LineFlow".
//
// Design notes:
// - arrangeChildren ignores the margins; updatePositions shifts the whole
//   arrangement so that the first child sits at the margin corner.
// - Every line takes at least one item: an item (or a pair) wider than the
//   line gets a line of its own, so the pass always ends (tag chips sized
//   from preset data reach this).
// - Pairs: the first item's visibility decides for the pair, in measuring
//   as in placing (a hidden item is skipped with its partner); a last item
//   without a partner is never placed.
// - Sizes are never changed; invisible children are not moved by a pass.
// - Threads: the editor (host main) thread only.

#include "AM_View/Controls/AM_Layout.h"

namespace AM_Layout {

class LineFlow : public Base, public ResizeSetable {
public:
    enum FlowMode : int32_t { SINGLE = 0, PAIRS = 1 };

    LineFlow(AM_ViewManBase* viewMan, const float rect[4]);
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);
    const char* getTypeName() const override { return "Layout-LineFlow"; }

    /// [main] Flows all children into lines and sets the height (0 without
    /// a visible child or for a width below 1); returns the new height.
    float arrangeChildren() override;
    /// [main] Moves every child by the offset that brings the first child
    /// to (left + marginH, top + marginV); nested layouters follow.
    void updatePositions() override;
    int32_t getPropertyNames(PropertyEntry* out) override;
    void draw(AM_Context& context) override;

    /// [main] Places one line of single items from first with its top at
    /// lineTop; the first child of the next line, or null when done.
    virtual AM_ViewControl* flowLine(AM_ViewControl* first, float lineTop);
    /// [main] The same for pairs.
    virtual AM_ViewControl* flowPairLine(AM_ViewControl* first, float lineTop);

    AM_Colour* colour(int32_t index) const { return getColour(index); }
    AM_Graphic* graphic(int32_t index) const { return getGraphic(index); }

    float lineHeight = 16.0f;
    float marginH = 0.0f;
    float marginV = 0.0f;
    float itemSpacing = 0.0f;
    int32_t flowMode = SINGLE;
    /// 0 min, 1 center, 2 max: where a line starts.
    int32_t alignLine = 1;
    /// 0 min, 1 center, 2 max: an item's place in its line's height.
    int32_t alignItem = 1;

private:
    float lineStart(float used) const;
    float itemTop(const AM_ViewControl* item, float lineTop) const;
};

} // namespace AM_Layout
