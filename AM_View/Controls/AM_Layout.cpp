/*
 * Arranges child controls in a row or column and draws spacers between them. Structural changes
 * only set needsLayout; the pass itself runs at the next drawInRect of a shown container, before
 * anything is drawn. A pass lays out nested layouters first, then shares the main-axis room among
 * weighted children, then places every visible child in sibling order and marks nested containers
 * for another pass, since their bounds may have changed. Numbers are filtered on the way, so that
 * a NaN or infinity in a field does not spread into the children's bounds.
 */
#include "AM_View/Controls/AM_Layout.h"
#include "AM_View/GuiObject/AM_MenuTag.h"

#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <cmath>
#include <cstring>

namespace AM_Layout {

// The position in the list is the stored value: Stack and Spacer compare against 0, 1 and 2 in
// this order. The empty name ends the list.
const char kAlignNames[4][32] = {"min", "center", "max", ""};

namespace {

const char kOrientationNames[3][32] = {"vertical", "horizontal", ""};
const char kColourSlots[2][32] = {"Background", "Border"};
const char kGraphicSlots[1][32] = {"Background"};
const char kSpacerColourSlots[2][32] = {"Background", "Line"};

// NaN and both infinities become 0. It wraps intermediate results as well as inputs, because
// finite operands can still overflow.
float finiteOr0(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}

// Halves away from zero, as the alignments round.
float roundHalfAway(float value)
{
    return std::round(value);
}


// The child's resize policy, or null for a child that has none (fixed).
const ResizePolicy* policyOf(AM_ViewControl* child)
{
    return dynamic_cast<const ResizePolicy*>(child);
}

} // namespace

// Zero, negative and non-finite weights all count as 0, so such a child takes no share and cannot
// reduce the sum of the others.
float usableWeight(float weight)
{
    return std::isfinite(weight) && weight > 0.0f ? weight : 0.0f;
}

// Writes four rows, so out needs room for them; callers advance their count by the result. The
// rows are given the addresses of the fields, so this object has to outlive them.
int32_t ResizeSetable::appendResizeRows(PropertyEntry* out)
{
    out[0] = makePropertyRow("Resize Type H", PropertyEntry::INTEGER, &resizeTypeH, 0, 1, 0, 1);
    out[1] = makePropertyRow("Resize Type V", PropertyEntry::INTEGER, &resizeTypeV, 0, 1, 0, 1);
    out[2] = makePropertyRow("Weight H", PropertyEntry::FLOAT, &weightH, 1, 1000, 100, 1);
    out[3] = makePropertyRow("Weight V", PropertyEntry::FLOAT, &weightV, 1, 1000, 100, 1);
    return 4;
}

// --- Base ------------------------------------------------------------------------------

Base::Base(AM_ViewManBase* viewMan, const float rect[4])
    : AM_ViewControl(viewMan, rect)
{
    isContainer = true;
}

bool Base::doLayout(AM_Context* context, const float* dirty)
{
    // Children go first: a nested stack with sizeToContent settles its size here, and
    // arrangeChildren then reads that size as a fixed one.
    for (AM_ViewControl* child : childControls()) {
        if (auto* layouter = dynamic_cast<ILayouter*>(child)) {
            layouter->doLayout(context, dirty);
        }
    }
    arrangeChildren();
    // Cleared only after arranging, which leaves this container clean while its nested ones stay
    // marked by position.
    needsLayout = 0;
    return true;
}

std::vector<AM_ViewControl*> Base::childControls()
{
    std::vector<AM_ViewControl*> children;
    for (AM_Tree* node = firstChild; node; node = node->getNextSibling()) {
        if (auto* child = dynamic_cast<AM_ViewControl*>(node)) {
            children.push_back(child);
        }
    }
    return children;
}

std::vector<AM_ViewControl*> Base::visibleChildren()
{
    std::vector<AM_ViewControl*> children = childControls();
    std::erase_if(children, [](AM_ViewControl* child) { return !child->isShown(true); });
    return children;
}

// Goes down through directly nested containers only; one that sits below some other kind of
// control is not reached from here.
void Base::setNeedsLayout()
{
    needsLayout = 1;
    for (AM_Tree* node = firstChild; node; node = node->getNextSibling()) {
        if (auto* nested = dynamic_cast<Base*>(node)) {
            nested->setNeedsLayout();
        }
    }
}

void Base::addChild(AM_Tree* node)
{
    AM_ViewControl::addChild(node);
    // Marked after the base call, so that the walk over the children can also reach a container
    // that has just been added.
    setNeedsLayout();
}

void Base::drawInRect(AM_Context& context, const float dirty[4], bool drawMain, bool drawOverlays, bool withSiblings)
{
    // Any state bit forces a pass at every drawing, whether marked or not. A hidden container
    // skips the pass and keeps its mark until it is shown.
    if (isShown(true) && (needsLayout || state != 0)) {
        doLayout(&context, dirty);
    }
    AM_ViewControl::drawInRect(context, dirty, drawMain, drawOverlays, withSiblings);
}

// An inactive container counts as hidden whatever the base class answers, so drawInRect runs no
// pass for it.
bool Base::isShown(bool checkEditHidden) const
{
    return active != 0 && AM_ViewControl::isShown(checkEditHidden);
}

AM_ViewControl* Base::findControlAt(const float point[2], bool flag, AM_ViewControl* best)
{
    AM_ViewControl* found = AM_ViewControl::findControlAt(point, flag, best);
    // Outside edit mode the container itself is not a hit, though a child found by the base class
    // still is. The answer is then null, not the best passed in.
    if (found == this && !(state & STATE_EDIT)) {
        return nullptr;
    }
    return found;
}

void Base::recordUndo(const char* text, int32_t kind, bool withChildren, bool withSiblings)
{
    if (kind == 0 || kind == 1 || kind == 4) {
        // Only sets the mark, so it may come before the base call: the arranging waits for the
        // next drawInRect.
        setNeedsLayout();
    }
    AM_ViewControl::recordUndo(text, kind, withChildren, withSiblings);
}

bool Base::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry)
{
    if (menuTag == AM_MenuTable::EDITOR_MENU_TAG && AM_MenuTag(entry.tag).code() == 1) {
        setNeedsLayout();
    }
    return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
}

void Base::placeChild(AM_ViewControl* child, float x, float y)
{
    const float targetX = finiteOr0(x);
    const float targetY = finiteOr0(y);
    float* at = child->getBounds();
    // Far-out numbers of a script can overflow a difference: the move is
    // then left out and the child is only put into place.
    const float dx = finiteOr0(targetX - finiteOr0(at[0]));
    const float dy = finiteOr0(targetY - finiteOr0(at[1]));
    if (dx != 0.0f || dy != 0.0f) {
        child->moveBy(dx, dy, false, false);
    }
    // Written exactly, because adding a rounded difference can miss the target: from 100000000 to
    // 0.1 the difference rounds to -100000000, and the move alone would end at 0.
    at = child->getBounds();
    at[0] = targetX;
    at[1] = targetY;
}

void Base::drawBackground(AM_Context& context)
{
    const Rect area{bounds[0], bounds[1], bounds[2], bounds[3]};
    if (AM_Graphic* background = getGraphic(0)) {
        background->draw(context, area, nullptr, nullptr, 0.0f, 0.0f, 1.0f);
    }
    // Painted over the graphic, so an opaque fill covers it; the border comes last and stays
    // visible.
    if (AM_Colour* fill = getColour(0)) {
        context.setColour(fill);
        context.fillRect(area);
    }
    if (AM_Colour* border = getColour(1)) {
        context.setColour(border);
        context.strokeRect(area, 2.0f);
    }
}

// --- Stack -------------------------------------------------------------------------------

Stack::Stack(AM_ViewManBase* viewMan, const float rect[4])
    : Base(viewMan, rect)
{
    nameAfterType();
    setCreator(&Stack::create);
    registerColourGraphicSlots(0, 0, nullptr, 0, nullptr, 2, kColourSlots, 1, kGraphicSlots, false);
}

AM_ViewControl* Stack::create(AM_ViewManBase* viewMan, const float rect[4])
{
    return new Stack(viewMan, rect);
}

// Writes five rows of its own and the four resize rows, so out needs room for nine.
int32_t Stack::getPropertyNames(PropertyEntry* out)
{
    int32_t count = 0;
    out[count++] = makePropertyRow("orientation", PropertyEntry::INTEGER, &orientation, 0, 1, 0, 1, kOrientationNames);
    out[count++] = makePropertyRow("align (non orientation)", PropertyEntry::INTEGER, &align, 0, 2, 0, 1, kAlignNames);
    out[count++] = makePropertyRow("spacing", PropertyEntry::FLOAT, &spacing, 0, 99, 0, 1);
    out[count++] = makePropertyRow("margin H", PropertyEntry::FLOAT, &marginH, 0, 99, 0, 1);
    out[count++] = makePropertyRow("margin V", PropertyEntry::FLOAT, &marginV, 0, 99, 0, 1);
    count += appendResizeRows(out + count);
    return count;
}

// The pass is written for the main axis m (x in a horizontal stack, y in
// a vertical one) and the cross axis c.
float Stack::arrangeChildren()
{
    const std::vector<AM_ViewControl*> children = visibleChildren();
    if (children.empty()) {
        return bounds[orientation == HORIZONTAL ? 0 : 1];
    }
    const bool horizontal = orientation == HORIZONTAL;
    const int32_t m = horizontal ? 2 : 3;
    const float margin = finiteOr0(horizontal ? marginH : marginV);
    const float gap = finiteOr0(spacing);
    const float count = static_cast<float>(children.size());
    // Room for the children once both margins and the gaps between them are taken off: size 200,
    // margin 10, spacing 5 and three children leave 200 - (20 + 10) = 170.
    const float available = finiteOr0(finiteOr0(bounds[m]) - finiteOr0(2.0f * margin + (count - 1.0f) * gap));

    std::vector<AM_ViewControl*> weighted;
    float weightSum = 0.0f;
    float fixedSum = 0.0f;
    float largestWeight = -1.0f;
    AM_ViewControl* largest = nullptr;
    for (AM_ViewControl* child : children) {
        const ResizePolicy* policy = policyOf(child);
        const int32_t type = policy ? (horizontal ? policy->getResizeTypeH() : policy->getResizeTypeV()) : 0;
        if (type == 1) {
            const float weight = usableWeight(horizontal ? policy->getWeightH() : policy->getWeightV());
            weighted.push_back(child);
            weightSum += weight;
            // With equal weights the last child wins. Starting from -1 lets a weight of 0 qualify
            // too.
            if (weight >= largestWeight) {
                largestWeight = weight;
                largest = child;
            }
        } else {
            fixedSum += finiteOr0(child->getBounds()[m]);
        }
    }
    if (!weighted.empty()) {
        float free = finiteOr0(available - finiteOr0(fixedSum));
        // A weight sum of 0 (all weights 0) would divide by zero: every
        // weighted child then gets nothing.
        const bool shares = weightSum > 0.0f && std::isfinite(weightSum);
        // Fixed before the loop, so the shares do not depend on free shrinking below. With 100
        // free and three weights of 100, unit is 33.33 and each child gets 33.
        const float unit = shares ? free / (weightSum / 100.0f) : 0.0f;
        for (AM_ViewControl* child : weighted) {
            const ResizePolicy* policy = policyOf(child);
            const float weight = usableWeight(horizontal ? policy->getWeightH() : policy->getWeightV());
            const float size = shares ? finiteOr0(std::floor(weight / 100.0f * unit)) : 0.0f;
            child->getBounds()[m] = size;
            free = finiteOr0(free - size);
        }
        if (shares && largest) {
            float* largestBounds = largest->getBounds();
            // The largest child takes what rounding down left over, so the row fills the room: 33,
            // 33 and 33 of 100 become 33, 33 and 34.
            largestBounds[m] = finiteOr0(largestBounds[m] + roundHalfAway(free));
        }
        // Told in a loop of its own, after the leftover is handed out, so each child sees its
        // final main size.
        for (AM_ViewControl* child : weighted) {
            child->boundsChanged();
        }
    }
    const float far = position(children);
    if (sizeToContent) {
        // far already includes the closing margin, so the difference from the start is the whole
        // size: start 10 and far 130 give 120.
        bounds[m] = finiteOr0(far - bounds[horizontal ? 0 : 1]);
        boundsChanged();
    }
    return far;
}

// Places the children with the main sizes they have now: weights are not shared out again, but
// stretching across the stack still happens.
void Stack::updatePositions()
{
    position(visibleChildren());
}

float Stack::position(const std::vector<AM_ViewControl*>& children)
{
    const bool horizontal = orientation == HORIZONTAL;
    const int32_t mainPos = horizontal ? 0 : 1;
    const int32_t crossPos = horizontal ? 1 : 0;
    // Bounds are x, y, width, height, so a size sits two places after its position.
    const int32_t mainSize = mainPos + 2;
    const int32_t crossSize = crossPos + 2;
    const float margin = finiteOr0(horizontal ? marginH : marginV);
    const float crossMargin = finiteOr0(horizontal ? marginV : marginH);
    const float gap = finiteOr0(spacing);
    float cursor = finiteOr0(finiteOr0(bounds[mainPos]) + margin);
    if (children.empty()) {
        return finiteOr0(bounds[mainPos]);
    }
    const float bandTop = finiteOr0(finiteOr0(bounds[crossPos]) + crossMargin);
    const float bandSize = finiteOr0(finiteOr0(bounds[crossSize]) - 2.0f * crossMargin);
    float farEdge = cursor;
    for (AM_ViewControl* child : children) {
        const ResizePolicy* policy = policyOf(child);
        const int32_t crossType = policy ? (horizontal ? policy->getResizeTypeV() : policy->getResizeTypeH()) : 0;
        float* at = child->getBounds();
        float crossAt = bandTop;
        // A child that resizes across the stack fills the band between the cross margins, and
        // align has no effect on it.
        if (crossType == 1) {
            at[crossSize] = bandSize;
            child->boundsChanged();
        } else if (align == 2) {
            crossAt = bandTop + bandSize - finiteOr0(at[crossSize]);
        } else if (align == 1) {
            // A band of 50 and a child of 21 leave 14.5 on each side, rounded to an offset of 15.
            crossAt = bandTop + roundHalfAway((bandSize - finiteOr0(at[crossSize])) * 0.5f);
        }
        float point[2];
        point[mainPos] = cursor;
        point[crossPos] = crossAt;
        placeChild(child, point[0], point[1]);
        if (auto* nested = dynamic_cast<Base*>(child)) {
            // Its place or size may have changed, so its own children need arranging again at its
            // next drawing.
            nested->setNeedsLayout();
        }
        // The gap goes into cursor only, so none follows the last child. Start 0, margin 10,
        // spacing 5 and sizes 30 and 40 give far edges 40 and 85, and the result is 95.
        farEdge = finiteOr0(cursor + finiteOr0(child->getBounds()[mainSize]));
        cursor = finiteOr0(farEdge + gap);
    }
    return finiteOr0(farEdge + margin);
}

void Stack::draw(AM_Context& context)
{
    drawBackground(context);
}

// --- Spacer -------------------------------------------------------------------------------

Spacer::Spacer(AM_ViewManBase* viewMan, const float rect[4])
    : AM_ViewControl(viewMan, rect)
{
    nameAfterType();
    setCreator(&Spacer::create);
    registerColourGraphicSlots(0, 0, nullptr, 0, nullptr, 2, kSpacerColourSlots, 0, nullptr, false);
    // Only the line takes its default colour: a new spacer draws its line alone.
    if (!colours.empty()) {
        colours[0] = nullptr;
    }
}

AM_ViewControl* Spacer::create(AM_ViewManBase* viewMan, const float rect[4])
{
    return new Spacer(viewMan, rect);
}

int32_t Spacer::getPropertyNames(PropertyEntry* out)
{
    int32_t count = 0;
    out[count++] = makePropertyRow("Line Size", PropertyEntry::FLOAT, &lineSize, 0, 999, 1, 1);
    out[count++] = makePropertyRow("Line Align", PropertyEntry::INTEGER, &lineAlign, 0, 2, 1, 1, kAlignNames);
    count += appendResizeRows(out + count);
    return count;
}

void Spacer::draw(AM_Context& context)
{
    const float x = bounds[0];
    const float y = bounds[1];
    const float width = bounds[2];
    const float height = bounds[3];
    if (AM_Colour* fill = getColour(0)) {
        context.setColour(fill);
        context.fillRect(Rect{x, y, width, height});
    }
    AM_Colour* line = getColour(1);
    if (!line) {
        return;
    }
    context.setColour(line);
    // The line runs along the longer side; a square spacer gets a vertical one.
    const bool horizontal = width > height;
    const float across = horizontal ? height : width;
    // Half the line size keeps the line inside the edge it is aligned to: across 20 with line size
    // 4, the offsets are 2 for min, 10 for center and 18 for max.
    const float offset = lineAlign == 0   ? lineSize * 0.5f
                         : lineAlign == 2 ? across - lineSize * 0.5f
                                          : across * 0.5f;
    if (horizontal) {
        context.drawLine(Point{x, y + offset}, Point{x + width, y + offset}, lineSize);
    } else {
        context.drawLine(Point{x + offset, y}, Point{x + offset, y + height}, lineSize);
    }
}

AM_ViewControl* Spacer::findControlAt(const float point[2], bool flag, AM_ViewControl* best)
{
    AM_ViewControl* found = AM_ViewControl::findControlAt(point, flag, best);
    // Same rule as in the containers: a spacer can be hit only in edit mode.
    if (found == this && !(state & STATE_EDIT)) {
        return nullptr;
    }
    return found;
}

} // namespace AM_Layout
