// Stack, spacer and line flow: the passes over small fixtures of spacer
// children (each carries a resize policy), laziness, hit testing, and the
// inputs that once divided by zero or never ended.

#include "AM_View/Controls/AM_Layout.h"
#include "AM_View/Controls/AM_LayoutLineFlow.h"
#include "AM_View/support/AM_FakeViewMan.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using AM_Layout::LineFlow;
using AM_Layout::Spacer;
using AM_Layout::Stack;

// Records what a control paints instead of painting it: fills are only counted, lines are kept in
// call order with their end points. The line thickness passed to drawLine is dropped, so a test
// can check where a line runs but not how thick it is.
class CountingContext : public AM_Context {
public:
    bool canDraw() override { return true; }
    void fillRect(const Rect&) override { ++fills; }
    void drawLine(Point a, Point b, float) override { lines.push_back({a, b}); }
    int fills = 0;
    std::vector<std::pair<Point, Point>> lines;
};

// A spacer child: fixed when resizeType is 0, else weighted.
Spacer* addItem(AM_ViewControl& parent, AM_FakeViewMan& viewMan, float width, float height, int32_t resizeType = 0,
                float weight = 100.0f)
{
    // Rectangles here are x, y, width, height, which is why the tests read positions from
    // getBounds() indices 0 and 1 and sizes from 2 and 3.
    const float rect[4] = {0.0f, 0.0f, width, height};
    auto* item = new Spacer(&viewMan, rect);
    // Both axes get the same policy and weight, so one helper serves vertical and horizontal
    // stacks alike; a test can switch the orientation without touching its items.
    item->setResizeTypeH(resizeType);
    item->setResizeTypeV(resizeType);
    item->setWeightH(weight);
    item->setWeightV(weight);
    parent.addChildControl(item, AM_ViewControl::ALL_LAYERS, false);
    return item;
}

// Builds a Stack or LineFlow as a visible top control of the given view manager. Children are
// added afterwards, and no pass runs here: a test either calls arrangeChildren or doLayout itself
// or triggers a pass by drawing.
template <typename Container>
Container* makeContainer(AM_FakeViewMan& viewMan, float x, float y, float width, float height)
{
    const float rect[4] = {x, y, width, height};
    auto* container = new Container(&viewMan, rect);
    viewMan.addTopControl(container, nullptr);
    container->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
    return container;
}

// Checks position and size together, so a NaN or infinity that reaches just one of the four
// numbers is still caught.
bool allFinite(AM_ViewControl& control)
{
    const float* b = control.getBounds();
    return std::isfinite(b[0]) && std::isfinite(b[1]) && std::isfinite(b[2]) && std::isfinite(b[3]);
}

TEST(LayoutStack, VerticalWeightsMarginsAndSpacing)
{
    AM_FakeViewMan viewMan;
    auto* stack = makeContainer<Stack>(viewMan, 0, 0, 50, 100);
    stack->marginV = 5;
    stack->spacing = 2;
    Spacer* fixed = addItem(*stack, viewMan, 10, 20);
    Spacer* big = addItem(*stack, viewMan, 10, 0, 1, 100);
    Spacer* half = addItem(*stack, viewMan, 10, 0, 1, 50);
    // The result is the far edge of the content along the stack. Free size: 100 - 2 * 5 margin - 2
    // * 2 spacing - 20 fixed = 66, shared 100:50 as 44 and 22. The last child ends at 73 + 22 =
    // 95, and the margin brings that to 100.
    EXPECT_FLOAT_EQ(stack->arrangeChildren(), 100.0f);
    EXPECT_FLOAT_EQ(fixed->getBounds()[1], 5.0f);
    // Each child starts after the previous one plus the spacing: 5 + 20 + 2 = 27, then 27 + 44 + 2
    // = 73.
    EXPECT_FLOAT_EQ(big->getBounds()[1], 27.0f);
    EXPECT_FLOAT_EQ(half->getBounds()[1], 73.0f);
    EXPECT_FLOAT_EQ(fixed->getBounds()[3], 20.0f);
    EXPECT_FLOAT_EQ(big->getBounds()[3], 44.0f);
    EXPECT_FLOAT_EQ(half->getBounds()[3], 22.0f);
    // Centred across: (50 - 10) / 2.
    EXPECT_FLOAT_EQ(fixed->getBounds()[0], 20.0f);
}

// Fault: a weight of 0 (below the inspector's minimum, but readable from a
// script) divided by zero; weights below 0 or not finite now count as 0.
TEST(LayoutStack, WeightsShareTheFreeSizeAndBadWeightsCountZero)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::vector<float> weights;
        std::vector<float> widths;
    };
    // Widths come out whole and still fill the stack: three equal weights on 100 give 33 + 33 +
    // 34, not three times 33.33. With no usable weight at all the items shrink to 0 and the free
    // size stays empty.
    const Case cases[] = {
        {"equal thirds", {100, 100, 100}, {33, 33, 34}},
        {"zero", {0, 100}, {0, 100}},
        {"negative", {-1, 100}, {0, 100}},
        {"NaN", {nan, 100}, {0, 100}},
        {"infinite", {inf, 100}, {0, 100}},
        {"all zero", {0, 0}, {0, 0}},
        {"all NaN", {nan, nan}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AM_FakeViewMan viewMan;
        auto* stack = makeContainer<Stack>(viewMan, 0, 0, 100, 20);
        stack->orientation = Stack::HORIZONTAL;
        std::vector<Spacer*> items;
        for (float weight : c.weights) {
            // The starting width 7 matches none of the expected widths, so an item that the pass
            // leaves alone fails the check.
            items.push_back(addItem(*stack, viewMan, 7, 5, 1, weight));
        }
        const float far = stack->arrangeChildren();
        EXPECT_TRUE(std::isfinite(far));
        for (size_t i = 0; i < items.size(); ++i) {
            EXPECT_TRUE(allFinite(*items[i]));
            EXPECT_FLOAT_EQ(items[i]->getBounds()[2], c.widths[i]) << i;
        }
    }
}

TEST(LayoutStack, SkipsHiddenAndInactiveChildrenAndSizesToContent)
{
    AM_FakeViewMan viewMan;
    auto* stack = makeContainer<Stack>(viewMan, 10, 0, 200, 30);
    stack->orientation = Stack::HORIZONTAL;
    // The stack starts at x 10, and bounds are not relative to the parent: the first child lands
    // at 10 + 3 = 13, the next at 13 + 20 + 4 = 37.
    stack->marginH = 3;
    stack->spacing = 4;
    stack->align = 0;
    Spacer* a = addItem(*stack, viewMan, 20, 10);
    Spacer* hidden = addItem(*stack, viewMan, 50, 10);
    hidden->setVisible(false, AM_ViewControl::ALL_LAYERS, false);
    const float innerRect[4] = {0, 0, 40, 10};
    // The inactive child is 40 wide and sits between the two counted ones, so counting it, or
    // adding a spacing for it, would shift the last child away from 37.
    auto* inactive = new Stack(&viewMan, innerRect);
    stack->addChildControl(inactive, AM_ViewControl::ALL_LAYERS, false);
    inactive->setActive(false);
    Spacer* b = addItem(*stack, viewMan, 30, 10);
    stack->setSizeToContent(true);

    // The far edge includes the stack's own x of 10, while the content width checked below does
    // not: 70 against 60.
    EXPECT_FLOAT_EQ(stack->arrangeChildren(), 10 + 3 + 20 + 4 + 30 + 3);
    EXPECT_FLOAT_EQ(a->getBounds()[0], 13.0f);
    EXPECT_FLOAT_EQ(b->getBounds()[0], 37.0f);
    // A skipped child is not moved either; it keeps the x 0 it was created with, although the
    // stack begins at 10.
    EXPECT_FLOAT_EQ(hidden->getBounds()[0], 0.0f);
    EXPECT_FLOAT_EQ(stack->getBounds()[2], 2 * 3 + 20 + 30 + 4);

    // No visible child: nothing changes, the size included.
    a->setVisible(false, AM_ViewControl::ALL_LAYERS, false);
    b->setVisible(false, AM_ViewControl::ALL_LAYERS, false);
    stack->arrangeChildren();
    // The width stays at the 60 of the last pass; it neither shrinks to the two margins (6) nor
    // returns to the original 200.
    EXPECT_FLOAT_EQ(stack->getBounds()[2], 60.0f);
}

TEST(LayoutStack, LaysOutLazilyAndAtEveryEditModeDraw)
{
    AM_FakeViewMan viewMan;
    CountingContext context;
    auto* stack = makeContainer<Stack>(viewMan, 0, 0, 100, 100);
    Spacer* item = addItem(*stack, viewMan, 10, 10);
    const float dirty[4] = {0, 0, 100, 100};
    EXPECT_TRUE(stack->getNeedsLayout());

    // Edit mode has to be off first, because in edit mode a draw lays out even when no pass is
    // due, and the child moved by hand below would not stay.
    stack->setEditMode(false);
    stack->drawInRect(context, dirty, true, false, false);
    EXPECT_FALSE(stack->getNeedsLayout());
    EXPECT_FLOAT_EQ(item->getBounds()[1], 0.0f);
    // Moved by hand, the child stays while no pass is due...
    item->moveBy(0, 50, false, false);
    stack->drawInRect(context, dirty, true, false, false);
    EXPECT_FLOAT_EQ(item->getBounds()[1], 50.0f);
    // ...and returns with the next pass: a new child asks for one.
    addItem(*stack, viewMan, 10, 10);
    EXPECT_TRUE(stack->getNeedsLayout());
    stack->drawInRect(context, dirty, true, false, false);
    EXPECT_FLOAT_EQ(item->getBounds()[1], 0.0f);

    // In edit mode every draw lays out.
    stack->setEditMode(true);
    item->moveBy(0, 50, false, false);
    stack->drawInRect(context, dirty, true, false, false);
    EXPECT_FLOAT_EQ(item->getBounds()[1], 0.0f);

    // Undo records of resizes, moves and deletes, and the editor's
    // create-control command, ask for a pass; other kinds do not.
    struct Case {
        int32_t kind;
        bool asks;
    };
    for (const Case c : {Case{0, true}, Case{1, true}, Case{4, true}, Case{2, false}}) {
        // A pass clears the request left by the previous case, so the flag read afterwards comes
        // from this undo record alone.
        stack->doLayout(nullptr, nullptr);
        stack->recordUndo("edit", c.kind, false, false);
        EXPECT_EQ(stack->getNeedsLayout(), c.asks) << c.kind;
    }
    // Cleared again, so that only the menu command can account for the request checked at the end.
    stack->doLayout(nullptr, nullptr);
    AM_MenuEntry create;
    create.tag = 1;
    const float point[2] = {0, 0};
    stack->handleMenuCommand(point, AM_MenuTable::EDITOR_MENU_TAG, 3, create);
    EXPECT_TRUE(stack->getNeedsLayout());
}

TEST(LayoutStack, NestedContainersAreLaidOutFirstAndAskedAgain)
{
    AM_FakeViewMan viewMan;
    auto* outer = makeContainer<Stack>(viewMan, 0, 0, 100, 100);
    const float innerRect[4] = {0, 0, 40, 40};
    auto* inner = new Stack(&viewMan, innerRect);
    inner->orientation = Stack::HORIZONTAL;
    outer->addChildControl(inner, AM_ViewControl::ALL_LAYERS, false);
    Spacer* item = addItem(*inner, viewMan, 10, 10);
    // Running the inner pass first clears its own request. That makes the later check meaningful:
    // the inner stack is due again because of the outer pass, not because it was never laid out.
    inner->doLayout(nullptr, nullptr);
    outer->doLayout(nullptr, nullptr);
    EXPECT_FALSE(outer->getNeedsLayout());
    // The outer pass moved the inner stack (centred: x 30) and its child with it.
    EXPECT_FLOAT_EQ(inner->getBounds()[0], 30.0f);
    EXPECT_FLOAT_EQ(item->getBounds()[0], 30.0f);
    EXPECT_TRUE(inner->getNeedsLayout());
    outer->setNeedsLayout();
    EXPECT_TRUE(inner->getNeedsLayout());
}

TEST(LayoutStack, ClicksPassThroughEmptyAreasOutsideTheEditor)
{
    AM_FakeViewMan viewMan;
    // The same rectangle as the stack added after it, so both test points lie inside both top
    // controls and only the pass-through rules decide which one is found.
    const float belowRect[4] = {0, 0, 100, 100};
    auto* below = new Spacer(&viewMan, belowRect);
    viewMan.addTopControl(below, nullptr);
    below->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
    auto* stack = makeContainer<Stack>(viewMan, 0, 0, 100, 100);
    Spacer* item = addItem(*stack, viewMan, 10, 10);
    stack->doLayout(nullptr, nullptr); // item at x 45 (centred), y 0
    // The item covers x 45 to 55 and y 0 to 10, so (50, 5) hits it while (50, 80) hits only the
    // stack's empty area.
    const float onItem[2] = {50, 5};
    const float empty[2] = {50, 80};

    EXPECT_EQ(below->findControlAt(empty, false, nullptr), stack); // editor active
    // Only the control that is asked leaves edit mode; the stack keeps its own on, and the result
    // is still null.
    below->setEditMode(false);
    EXPECT_EQ(below->findControlAt(empty, false, nullptr), nullptr); // the spacer below passes it too
    // With its edit mode back on, the lower spacer accepts the click, so finding it shows that the
    // stack and its item let the click through.
    below->setEditMode(true);
    stack->setEditMode(false);
    item->setEditMode(false);
    EXPECT_EQ(below->findControlAt(empty, false, nullptr), below);
    EXPECT_EQ(below->findControlAt(onItem, false, nullptr), below); // a spacer item is empty space too
    stack->setActive(false);
    EXPECT_EQ(below->findControlAt(onItem, false, nullptr), below);
}

TEST(LayoutSpacer, LineAlongTheLongerSide)
{
    struct Case {
        float width, height;
        int32_t align;
        Point from, to;
    };
    // The line is 2 thick and lies half of that inside the edge: on a short side of 10, align 0
    // gives 1, align 1 gives 5 and align 2 gives 10 - 1 = 9. When the height is the longer side,
    // the same offsets apply to x.
    const Case cases[] = {
        {100, 10, 1, {0, 5}, {100, 5}},  {10, 100, 1, {5, 0}, {5, 100}}, {100, 10, 0, {0, 1}, {100, 1}},
        {100, 10, 2, {0, 9}, {100, 9}},  {10, 100, 2, {9, 0}, {9, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        AM_FakeViewMan viewMan;
        // Registered under this name before the spacer exists; the spacer then reports it as
        // colour 1. Colour 0 stays null, and accordingly the draw makes no fill.
        auto* line = new AM_Colour(&viewMan, "defaultLine");
        viewMan.addColour(line);
        const float rect[4] = {0, 0, c.width, c.height};
        Spacer spacer(&viewMan, rect);
        spacer.lineSize = 2;
        spacer.lineAlign = c.align;
        EXPECT_EQ(spacer.getColour(0), nullptr);
        EXPECT_EQ(spacer.getColour(1), line);
        CountingContext context;
        spacer.draw(context);
        EXPECT_EQ(context.fills, 0);
        ASSERT_EQ(context.lines.size(), 1u);
        EXPECT_FLOAT_EQ(context.lines[0].first.x, c.from.x);
        EXPECT_FLOAT_EQ(context.lines[0].first.y, c.from.y);
        EXPECT_FLOAT_EQ(context.lines[0].second.x, c.to.x);
        EXPECT_FLOAT_EQ(context.lines[0].second.y, c.to.y);
    }
}

TEST(LayoutScript, PropertyTablesAndNames)
{
    AM_FakeViewMan viewMan;
    // The three controls share one running number, so the names depend on the order of
    // construction below: 4, 5, 6.
    viewMan.setNextInstance(4);
    const float rect[4] = {0, 0, 100, 100};
    Stack stack(&viewMan, rect);
    Spacer spacer(&viewMan, rect);
    LineFlow flow(&viewMan, rect);
    EXPECT_STREQ(stack.getName(), "Layout-Stack 4");
    EXPECT_STREQ(spacer.getName(), "Layout-Spacer 5");
    EXPECT_STREQ(flow.getName(), "Layout-LineFlow 6");
    PropertyEntry rows[100];
    // Each call writes its table from the start of the same array and returns the row count, so
    // rows must be checked before the next control's call overwrites them.
    EXPECT_EQ(stack.getPropertyNames(rows), 9);
    EXPECT_STREQ(rows[1].name, "align (non orientation)");
    EXPECT_STREQ(rows[5].name, "Resize Type H");
    EXPECT_EQ(rows[5].choices, nullptr);
    EXPECT_EQ(spacer.getPropertyNames(rows), 6);
    EXPECT_EQ(flow.getPropertyNames(rows), 11);
    EXPECT_STREQ(rows[6].name, "line flow mode");

    // "Resize Type H" is a plain integer: '1', not a choice name.
    stack.readLayoutProperty("Resize Type H", 0, "1");
    stack.readLayoutProperty("orientation", 0, "horizontal");
    stack.readLayoutProperty("Weight H", 0, "250");
    EXPECT_EQ(stack.getResizeTypeH(), 1);
    EXPECT_EQ(stack.orientation, Stack::HORIZONTAL);
    EXPECT_FLOAT_EQ(stack.getWeightH(), 250.0f);
    char* text = nullptr;
    size_t size = 0;
    // The stream grows a malloc'd buffer; text and size are only valid after a flush or fclose,
    // and the caller has to free the buffer. Hence the order: close, copy into a string, free.
    std::FILE* file = open_memstream(&text, &size);
    stack.writeLayoutProperties(file);
    std::fclose(file);
    const std::string written(text, size);
    std::free(text);
    EXPECT_NE(written.find("name='Resize Type H' id='0' value='1'"), std::string::npos) << written;
    EXPECT_NE(written.find("name='orientation' id='0' value='horizontal'"), std::string::npos) << written;
    // The alignment was never set here, so this also pins the default: centred.
    EXPECT_NE(written.find("name='align (non orientation)' id='0' value='center'"), std::string::npos) << written;
}

// --- line flow ---------------------------------------------------------------------

struct FlowFixture {
    AM_FakeViewMan viewMan;
    LineFlow* flow = nullptr;
    std::vector<Spacer*> items;

    // Starts with line and item alignment at 0, so that positions show plain flow from the left
    // and top; tests that need another alignment, spacing, mode or margin set it before they
    // arrange. The items have a fixed size.
    FlowFixture(float width, std::vector<float> widths, float itemHeight = 10.0f)
    {
        flow = makeContainer<LineFlow>(viewMan, 0, 0, width, 100);
        flow->alignLine = 0;
        flow->alignItem = 0;
        for (float w : widths) {
            items.push_back(addItem(*flow, viewMan, w, itemHeight));
        }
    }
    float x(size_t i) const { return items[i]->getBounds()[0]; }
    float y(size_t i) const { return items[i]->getBounds()[1]; }
};

TEST(LayoutLineFlow, WrapsIntoLinesAndAligns)
{
    FlowFixture f(100, {30, 30, 30, 30});
    f.flow->itemSpacing = 4;
    EXPECT_FLOAT_EQ(f.flow->arrangeChildren(), 32.0f);
    EXPECT_FLOAT_EQ(f.flow->getBounds()[3], 32.0f);
    const float xs[] = {0, 34, 68, 0};
    const float ys[] = {0, 0, 0, 16};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(f.x(i), xs[i]) << i;
        EXPECT_FLOAT_EQ(f.y(i), ys[i]) << i;
    }
    f.flow->alignLine = 1;
    f.flow->arrangeChildren();
    // Each line is aligned by its own leftover: the first has 2 and moves by 1, the second holds
    // one item, has 70 and moves by 35. With align 2 the whole leftover goes in front: 2 and 70.
    EXPECT_FLOAT_EQ(f.x(0), 1.0f);
    EXPECT_FLOAT_EQ(f.x(3), 35.0f);
    f.flow->alignLine = 2;
    f.flow->arrangeChildren();
    EXPECT_FLOAT_EQ(f.x(0), 2.0f);
    EXPECT_FLOAT_EQ(f.x(3), 70.0f);

    // The slack is 16 - 10 = 6, so centring gives 3 and the far side 6. Ending with 0 shows that a
    // pass places items afresh and does not add to the previous offset.
    for (const auto& [align, offset] : {std::pair{1, 3.0f}, std::pair{2, 6.0f}, std::pair{0, 0.0f}}) {
        f.flow->alignItem = align;
        f.flow->arrangeChildren();
        EXPECT_FLOAT_EQ(f.y(0), offset) << align;
        EXPECT_FLOAT_EQ(f.y(3), 16.0f + offset) << align;
    }
}

TEST(LayoutLineFlow, PairsStayTogether)
{
    FlowFixture f(200, {20, 30, 20, 30, 40});
    f.flow->flowMode = LineFlow::PAIRS;
    // Moved off the origin first, so that an item left alone can be told from one placed at 0.
    f.items[4]->moveBy(7, 7, false, false);
    EXPECT_FLOAT_EQ(f.flow->arrangeChildren(), 16.0f);
    EXPECT_FLOAT_EQ(f.x(1), 20.0f);
    EXPECT_FLOAT_EQ(f.x(2), 50.0f);
    EXPECT_FLOAT_EQ(f.x(3), 70.0f);
    EXPECT_FLOAT_EQ(f.x(4), 7.0f); // no partner: never moved
    EXPECT_FLOAT_EQ(f.y(4), 7.0f);

    FlowFixture narrow(100, {20, 30, 20, 30});
    narrow.flow->flowMode = LineFlow::PAIRS;
    narrow.flow->itemSpacing = 5;
    // Two pairs need 50 + 5 + 50 = 105 and no longer fit into 100, so the second pair wraps as a
    // whole. The spacing applies between pairs only: the partner follows directly at x 20, not 25.
    EXPECT_FLOAT_EQ(narrow.flow->arrangeChildren(), 32.0f);
    EXPECT_FLOAT_EQ(narrow.x(2), 0.0f);
    EXPECT_FLOAT_EQ(narrow.y(2), 16.0f);
    EXPECT_FLOAT_EQ(narrow.x(3), 20.0f);
}

TEST(LayoutLineFlow, MarginsShiftTheArrangement)
{
    FlowFixture f(100, {30, 30, 30, 30});
    f.flow->marginH = 4;
    f.flow->marginV = 2;
    // The positions checked are those after both calls, in this order. Three items and both
    // margins take 90 + 8 = 98, so three still fit on a line; the second line starts at 2 + 16 =
    // 18.
    f.flow->arrangeChildren();
    f.flow->updatePositions();
    const float xs[] = {4, 34, 64, 4};
    const float ys[] = {2, 2, 2, 18};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(f.x(i), xs[i]) << i;
        EXPECT_FLOAT_EQ(f.y(i), ys[i]) << i;
    }
}

// Fault: an item (or a pair) wider than the line never fitted any line,
// so the pass never ended on the GUI thread; it now takes a line of its own.
TEST(LayoutLineFlow, DegenerateInputsEndWithFiniteGeometry)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        float width;
        std::vector<float> widths;
        int32_t mode;
        float height;
    };
    // The expected height counts lines of 16: a wide item between two small ones makes three
    // lines, 48, and a pair of 120 on a width of 100 makes one line before the pair of 40. A flow
    // width of 0, below 1 or NaN makes no line, so the height is 0.
    const Case cases[] = {
        {"wider item", 100, {150}, LineFlow::SINGLE, 16},
        {"wider item between", 100, {30, 150, 30}, LineFlow::SINGLE, 48},
        {"wider pair", 100, {60, 60, 20, 20}, LineFlow::PAIRS, 32},
        {"zero width", 0, {10, 10}, LineFlow::SINGLE, 0},
        {"width below 1", 0.5f, {10}, LineFlow::SINGLE, 0},
        {"NaN width", nan, {10}, LineFlow::SINGLE, 0},
        {"no children", 100, {}, LineFlow::SINGLE, 0},
        {"NaN item", 100, {nan, 30}, LineFlow::SINGLE, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlowFixture f(c.width, c.widths);
        f.flow->flowMode = c.mode;
        EXPECT_FLOAT_EQ(f.flow->arrangeChildren(), c.height);
        for (Spacer* item : f.items) {
            // Only the position is checked, not the size as well, because in the last case the NaN
            // width is the item's own input.
            EXPECT_TRUE(std::isfinite(item->getBounds()[0]) && std::isfinite(item->getBounds()[1]));
        }
    }

    // Hidden items count like no items at all: no line is opened and the height is 0.
    FlowFixture hidden(100, {30, 30});
    for (Spacer* item : hidden.items) {
        item->setVisible(false, AM_ViewControl::ALL_LAYERS, false);
    }
    EXPECT_FLOAT_EQ(hidden.flow->arrangeChildren(), 0.0f);
}

} // namespace
