/*
 * Flows child controls into lines of fixed height, like words in a paragraph, and sets the
 * container's height to fit. arrangeChildren is the driver: it calls flowLine or flowPairLine once
 * per line, and the child that call returns is where the next line begins, until it returns null.
 * Both flow methods walk the siblings twice, first to measure the line and then to place it,
 * because lineStart needs the used width before the first item can be placed. Margins enter only
 * in updatePositions, which moves the finished arrangement as a whole.
 */
#include "AM_View/Controls/AM_LayoutLineFlow.h"

#include <cmath>
#include <cstring>

namespace AM_Layout {

namespace {

// The index is the flowMode value: "none" is SINGLE and "pairs" is PAIRS, so the order must follow
// the enum.
const char kFlowModeNames[3][32] = {"none", "pairs", ""};
const char kColourSlots[2][32] = {"Background", "Border"};
const char kGraphicSlots[1][32] = {"Background"};

// Wrapped around sums as well as inputs, because adding two large finite floats can still give
// infinity.
float finiteOr0(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}

float widthOf(const AM_ViewControl* child)
{
    return finiteOr0(const_cast<AM_ViewControl*>(child)->getBounds()[2]);
}

// Steps over sibling nodes that are not controls, so the flow walks the controls alone.
AM_ViewControl* nextControl(const AM_ViewControl* child)
{
    for (AM_Tree* node = child->getNextSibling(); node; node = node->getNextSibling()) {
        if (auto* next = dynamic_cast<AM_ViewControl*>(node)) {
            return next;
        }
    }
    return nullptr;
}

PropertyEntry row(const char* name, int32_t kind, void* value, float min, float max, float defaultValue,
                  const char (*choices)[32] = nullptr)
{
    return makePropertyRow(name, kind, value, min, max, defaultValue, 1.0f, choices);
}

} // namespace

LineFlow::LineFlow(AM_ViewManBase* viewMan, const float rect[4])
    : Base(viewMan, rect)
{
    nameAfterType();
    setCreator(&LineFlow::create);
    // The counts 2 and 1 have to match the lengths of the two name arrays.
    registerColourGraphicSlots(0, 0, nullptr, 0, nullptr, 2, kColourSlots, 1, kGraphicSlots, false);
}

AM_ViewControl* LineFlow::create(AM_ViewManBase* viewMan, const float rect[4])
{
    return new LineFlow(viewMan, rect);
}

int32_t LineFlow::getPropertyNames(PropertyEntry* out)
{
    int32_t count = 0;
    out[count++] = row("line height", PropertyEntry::FLOAT, &lineHeight, 0, 999, 16);
    out[count++] = row("align line", PropertyEntry::INTEGER, &alignLine, 0, 2, 0, kAlignNames);
    out[count++] = row("align item (V)", PropertyEntry::INTEGER, &alignItem, 0, 2, 0, kAlignNames);
    out[count++] = row("item spacing", PropertyEntry::FLOAT, &itemSpacing, 0, 99, 0);
    out[count++] = row("margin H", PropertyEntry::FLOAT, &marginH, 0, 99, 0);
    out[count++] = row("margin V", PropertyEntry::FLOAT, &marginV, 0, 99, 0);
    out[count++] = row("line flow mode", PropertyEntry::INTEGER, &flowMode, 0, 1, 0, kFlowModeNames);
    // The shared rows follow the seven above, so out needs room for eleven entries.
    count += appendResizeRows(out + count);
    return count;
}

// With width 100, spacing 5, line height 16 and three visible items 40 wide, the first line takes
// two (40 + 5 + 40 = 85), since a third would make 130. The third item gets a second line, and the
// height becomes 32.
float LineFlow::arrangeChildren()
{
    const std::vector<AM_ViewControl*> children = childControls();
    bool anyVisible = false;
    for (const AM_ViewControl* child : children) {
        anyVisible = anyVisible || child->isShown(true);
    }
    // NaN fails every comparison: only a width of at least 1 flows.
    if (!anyVisible || !(bounds[2] >= 1.0f)) {
        // The children stay where they are; only the container collapses.
        bounds[3] = 0.0f;
        boundsChanged();
        return 0.0f;
    }
    const float top = finiteOr0(bounds[1]);
    const float height = finiteOr0(lineHeight);
    float lineTop = top;
    // front() is valid here because a visible child was found above. That child may be hidden
    // itself; the flow methods skip it.
    for (AM_ViewControl* first = children.front(); first;) {
        first = flowMode == PAIRS ? flowPairLine(first, lineTop) : flowLine(first, lineTop);
        lineTop = finiteOr0(lineTop + height);
    }
    bounds[3] = finiteOr0(lineTop - top);
    boundsChanged();
    return bounds[3];
}

// Width 100 with 85 used starts at left for min, left + 8 for center (7.5 rounded) and left + 15
// for max. A line wider than the container gives a negative offset for center and max, so it
// starts left of the container. Values other than 1 and 2 act as min.
float LineFlow::lineStart(float used) const
{
    const float left = finiteOr0(bounds[0]);
    const float width = finiteOr0(bounds[2]);
    if (alignLine == 2) {
        return left + width - used;
    }
    if (alignLine == 1) {
        return left + std::round((width - used) * 0.5f);
    }
    return left;
}

// An item 10 high in a line of 16 sits 0, 3 or 6 below the line's top for min, center and max. One
// 20 high is centred 2 above it.
float LineFlow::itemTop(const AM_ViewControl* item, float lineTop) const
{
    const float itemHeight = finiteOr0(const_cast<AM_ViewControl*>(item)->getBounds()[3]);
    const float height = finiteOr0(lineHeight);
    if (alignItem == 2) {
        return lineTop + height - itemHeight;
    }
    if (alignItem == 1) {
        return lineTop + std::round((height - itemHeight) * 0.5f);
    }
    return lineTop;
}

AM_ViewControl* LineFlow::flowLine(AM_ViewControl* first, float lineTop)
{
    const float width = finiteOr0(bounds[2]);
    const float gap = finiteOr0(itemSpacing);
    float used = 0.0f;
    int32_t items = 0;
    AM_ViewControl* next = nullptr;
    for (AM_ViewControl* child = first; child; child = nextControl(child)) {
        if (!child->isShown(true)) {
            continue;
        }
        // The first item brings no gap. An exact fit stays on the line, because only a candidate
        // above width breaks it.
        const float candidate = finiteOr0(used == 0.0f ? widthOf(child) : used + gap + widthOf(child));
        // An item wider than the line still takes one of its own.
        if (candidate > width && items > 0) {
            next = child;
            break;
        }
        used = candidate;
        ++items;
    }
    float x = lineStart(used);
    // Repeats the measuring walk with the same visibility test and stops at next; a different rule
    // here would place items the measured width does not cover.
    for (AM_ViewControl* child = first; child && child != next; child = nextControl(child)) {
        if (!child->isShown(true)) {
            continue;
        }
        placeChild(child, x, itemTop(child, lineTop));
        x += widthOf(child) + gap;
    }
    return next;
}

// With width 150, spacing 5 and pairs of 20 + 50, two pairs take 70 + 5 + 70 = 145 and the third
// starts a new line. The spacing separates pairs, not the two halves of one.
AM_ViewControl* LineFlow::flowPairLine(AM_ViewControl* first, float lineTop)
{
    const float width = finiteOr0(bounds[2]);
    const float gap = finiteOr0(itemSpacing);
    float used = 0.0f;
    int32_t pairs = 0;
    AM_ViewControl* next = nullptr;
    for (AM_ViewControl* item = first; item;) {
        AM_ViewControl* partner = nextControl(item);
        if (!partner) {
            break;
        }
        if (item->isShown(true)) {
            const float pair = finiteOr0(widthOf(item) + widthOf(partner));
            const float candidate = finiteOr0(used == 0.0f ? pair : used + gap + pair);
            // A pair wider than the line still takes one of its own.
            if (candidate > width && pairs > 0) {
                next = item;
                break;
            }
            used = candidate;
            ++pairs;
        }
        // Advancing by two controls, also past a hidden pair, keeps later items matched with their
        // own partners.
        item = nextControl(partner);
    }
    float x = lineStart(used);
    // Has to step in twos like the loop above: next is the first half of a pair, and only this
    // stride is sure to land on it.
    for (AM_ViewControl* item = first; item && item != next;) {
        AM_ViewControl* partner = nextControl(item);
        if (!partner) {
            break;
        }
        if (item->isShown(true)) {
            placeChild(item, x, itemTop(item, lineTop));
            x += widthOf(item);
            placeChild(partner, x, itemTop(partner, lineTop));
            x += widthOf(partner) + gap;
        }
        item = nextControl(partner);
    }
    return next;
}

void LineFlow::updatePositions()
{
    const std::vector<AM_ViewControl*> children = childControls();
    if (children.empty()) {
        return;
    }
    const float* at = children.front()->getBounds();
    // The offset is fixed before the loop, since at points into the bounds of the first child,
    // which the loop moves. With left 10, margin 4 and that child at 20, dx is -6; a repeated call
    // then finds 0 and moves nothing.
    const float dx = finiteOr0(finiteOr0(bounds[0]) + finiteOr0(marginH) - finiteOr0(at[0]));
    const float dy = finiteOr0(finiteOr0(bounds[1]) + finiteOr0(marginV) - finiteOr0(at[1]));
    for (AM_ViewControl* child : children) {
        if (dx != 0.0f || dy != 0.0f) {
            child->moveBy(dx, dy, false, false);
            // A child far out (one the pass did not place) can overflow.
            float* moved = child->getBounds();
            moved[0] = finiteOr0(moved[0]);
            moved[1] = finiteOr0(moved[1]);
        }
        // Runs for a zero offset too, so nested containers still get to bring their own children
        // into place.
        if (auto* layouter = dynamic_cast<ILayouter*>(child)) {
            layouter->updatePositions();
        }
    }
}

void LineFlow::draw(AM_Context& context)
{
    drawBackground(context);
}

} // namespace AM_Layout
