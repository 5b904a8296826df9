// The graphic stack control over the fake view manager: the context menu
// with and without a stack (only the filters that create something), the
// layers it adds, the selection bar's union box and its drags, moves and
// resizes that keep the smallest side, the wheel over no bar, the ranges of
// blendMode and wheelTarget in menus and script lines, the node view link,
// and links to a stack or node view that were deleted (run under ASan).

#include "AM_View/Controls/Editors/AM_ViewGraphicControl.h"

#include "AM_View/Graphics/AM_View_StackFilters.h"
#include "AM_View/Graphics/AM_View_StackGraphic.h"
#include "AM_View/support/AM_FakeViewMan.h"
#include "AM_View/support/AM_LogCapture.h"
#include "AM_View/support/AM_TestControls.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_ShapeGraphic.h"
#include "graphics/linux/AM_CairoTestSupport.h"
#include "graphics/linux/AM_Cairo_Context.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// The node view as the graphic control sees it.
class FakeNodeView : public AM_ViewControl, public iView_StackTreeView {
public:
    // Called from this constructor's body, nameAfterType() sees FakeNodeView's own getTypeName(),
    // because virtual calls reach the class under construction. From the base constructor they
    // could not get this far down.
    FakeNodeView(AM_ViewManBase* viewMan, const float rect[4]) : AM_ViewControl(viewMan, rect) { nameAfterType(); }
    const char* getTypeName() const override { return "NodeView"; }
    void setRoot(AM_View_StackElement* root) override
    {
        // Null is stored like any other root: the deletion test expects shown to turn null again
        // once the stack it pointed into is gone.
        shown = root;
        ++rootCalls;
    }
    AM_View_StackElement* shown = nullptr;
    int32_t rootCalls = 0;
};

// A graphic that fills its rectangle with a colour times alpha.
struct FillGraphic : AM_Graphic {
    FillGraphic(AM_ViewManBase* viewMan, const char* graphicName, AM_Rgba32 fill)
        : AM_Graphic(viewMan, 0), rgba(fill)
    {
        setName(graphicName);
    }
    using AM_Graphic::draw;
    void draw(AM_Context& context, const Rect& rect, const AM_Colour*, const AM_Colour*, float, float,
              float alpha) override
    {
        // The packed colour has red in its top byte, so 0xe08020ff gives red 0xe0 = 224, or about
        // 0.88 after the division. The lowest byte is not used; the opacity comes from the alpha
        // argument alone.
        context.setColourRGBA(static_cast<float>(rgba >> 24) / 255.0f, static_cast<float>((rgba >> 16) & 0xff) / 255.0f,
                              static_cast<float>((rgba >> 8) & 0xff) / 255.0f, alpha);
        context.fillRect(rect);
    }
    AM_Rgba32 rgba;
};

// A layer that answers more rows than any table has room for.
class WideLayer : public AM_View_StackElement {
public:
    using AM_View_StackElement::AM_View_StackElement;
    // A null out asks for the count and gets 150. With a real table the answer is 0 and nothing is
    // written, so the oversized count cannot overrun the caller's buffer.
    int32_t getPropertyNames(PropertyEntry* out) override { return out ? 0 : 150; }
    void draw(AM_Context*, float, float) override {}

protected:
    const char* scriptKeyword() const override { return "Folder"; }
    const char* scriptValue() const override { return name; }
};

// The caller owns the context that is returned. When the surface cannot be made the result is null
// and the unique_ptr frees the half-ready context. The sides are cut to whole pixels, so a width
// of 0.5 asks for 0.
AM_Context* makeCairoContext(const float rect[4])
{
    auto context = std::make_unique<AM_Cairo_Context>();
    if (!context->createOwnSurface(static_cast<int32_t>(rect[2]), static_cast<int32_t>(rect[3]))) {
        return nullptr;
    }
    return context.release();
}

// control and nodeView are plain links into the control tree under "Top", which deleteControls()
// takes down. A test that deletes one itself has to take it out of the tree first, or it would be
// deleted twice.
struct Rig {
    AM_FakeViewMan viewMan;
    AM_ViewGraphicControl* control = nullptr;
    FakeNodeView* nodeView = nullptr;

    Rig()
    {
        viewMan.editorEnabled = true;
        viewMan.offscreenFactory = &makeCairoContext;
        const float whole[4] = {0, 0, 400, 300};
        AM_ViewControl* top = AM_TestPane::create(&viewMan, whole);
        top->setName("Top");
        viewMan.addTopControl(top, nullptr);
        const float rect[4] = {0, 0, 250, 160};
        control = new AM_ViewGraphicControl(&viewMan, rect);
        top->addChildControl(control, AM_ViewControl::ALL_LAYERS, false);
        // The node view starts at x 260, right of the control's 250 units, so the two do not
        // overlap and the presses below land on the control only.
        const float viewRect[4] = {260, 0, 100, 100};
        nodeView = new FakeNodeView(&viewMan, viewRect);
        nodeView->setName("Layers");
        top->addChildControl(nodeView, AM_ViewControl::ALL_LAYERS, false);
        control->setEditMode(false);
        nodeView->setEditMode(false);
    }
    // The destructor body runs before the members are destroyed, so the controls go while the view
    // manager they refer to still exists.
    ~Rig() { viewMan.deleteControls(); }

    // Opens the context menu (a right press in the middle) and chooses title.
    bool choose(const char* title)
    {
        // The menu is built anew for each choice, since its entries depend on the stack and layers
        // the control has at that moment.
        openMenu();
        const int32_t entry = viewMan.findMenuEntry(title);
        // Entries are numbered from 1. A title that is not in the menu gives a number that is not
        // positive, and the test in front keeps it away from chooseMenuEntry().
        return entry > 0 && viewMan.chooseMenuEntry(entry);
    }
    void openMenu()
    {
        // The middle of the 250 by 160 control lies between the selection bar at the top (pressed
        // at y 10 below) and the layer bar at the bottom (pressed at y 150).
        const float middle[2] = {125, 80};
        control->mouseDown(middle, 0x2);
    }
    std::vector<std::string> titles() const { return viewMan.shownTitles(0); }
    // Looks at the menu opened last and opens none itself, so openMenu() has to come first.
    bool offered(const char* title) const
    {
        const auto shown = titles();
        return std::find(shown.begin(), shown.end(), title) != shown.end();
    }
    AM_View_StackGraphic* addStack()
    {
        auto* stack = new AM_View_StackGraphic(&viewMan, 0);
        // The folder becomes the root layer. It has to be in place before the stack is used,
        // because addImage() adds its layers to getRootLayer() without a null check.
        stack->insertLayer(std::make_unique<AM_View_StackFolder>(&viewMan));
        viewMan.addGraphic(stack);
        return stack;
    }
    AM_Graphic* addDot(const char* graphicName, float width, float height)
    {
        AM_Graphic* dot = AM_createShape(1, &viewMan, 0);
        dot->setName(graphicName);
        dot->setWidth(width);
        dot->setHeight(height);
        viewMan.addGraphic(dot);
        return dot;
    }
    // An image layer of source at rect in the control's stack.
    AM_View_StackElement* addImage(AM_Graphic* source, const Rect& rect)
    {
        auto image = std::make_unique<AM_View_StackImage>(&viewMan);
        image->setSource(source);
        image->setRect(rect);
        // The plain pointer is taken before the move, which leaves image empty. It stays valid
        // because the folder now holds the layer.
        AM_View_StackElement* added = image.get();
        // The control needs a stack with a root layer by now: both pointers are followed
        // unchecked, so setStack() or "New Stack" comes before addImage().
        control->getStack()->getRootLayer()->addChild(std::move(image));
        return added;
    }
    void press(float x, float y, int32_t modifiers = 0)
    {
        const float point[2] = {x, y};
        control->mouseDown(point, modifiers);
    }
    void drag(float x, float y)
    {
        const float point[2] = {x, y};
        control->mouseDrag(point);
    }
    void command(int32_t code, int32_t item, void* data = nullptr, const char* title = "")
    {
        AM_MenuEntry entry;
        entry.title = title;
        // The command code sits in the low 16 bits and the item above it, so command(4, 1) sends 4
        // + 65536 = 65540. This is the same packing the menu entries carry in their tags.
        entry.tag = code + item * 65536;
        entry.data = data;
        const float point[2] = {10, 10};
        control->handleMenuCommand(point, 0, 1, entry);
    }
    std::string script(bool properties)
    {
        char* buffer = nullptr;
        size_t length = 0;
        std::FILE* file = open_memstream(&buffer, &length);
        properties ? control->writeLayoutProperties(file) : control->writeLayoutControl(file);
        // A memory stream guarantees its buffer and length only after a flush or close, so the
        // file is closed before the text is copied. The buffer comes from malloc and is released
        // with free().
        std::fclose(file);
        std::string text(buffer, length);
        std::free(buffer);
        return text;
    }
    void drawOnce()
    {
        AM_Cairo_Context context;
        // A fatal assertion in a helper leaves only the helper: if the surface fails, the failure
        // is recorded and the calling test carries on with its next line.
        ASSERT_TRUE(context.createOwnSurface(400, 300));
        control->draw(context);
    }
};

TEST(GraphicControl, WithoutAStackTheMenuOffersNewStackAndTheStacksOnly)
{
    Rig rig;
    // The plain graphic is there to be left out: the exact comparison of titles below fails if
    // "Dot" is offered while there is no stack to add it to.
    rig.addDot("Dot", 16, 16);
    AM_View_StackGraphic* first = rig.addStack();
    AM_View_StackGraphic* second = rig.addStack();
    rig.openMenu();
    EXPECT_EQ(rig.titles(), (std::vector<std::string>{"New Stack", first->getName(), second->getName()}));
    // The entry number counts from 1 and the table from 0, hence the subtraction.
    const AM_MenuEntry stackItem = rig.viewMan.menuTable()[static_cast<size_t>(rig.viewMan.findMenuEntry(first->getName()) - 1)];
    EXPECT_EQ(stackItem.tag, 5 + 502 * 65536);
    // Both stacks share one tag, so the data pointer is what tells the control which of them was
    // chosen.
    EXPECT_EQ(stackItem.data, first);

    // Chosen: the stack is edited, takes the control's size and shows in the
    // node view; the menu then marks it and offers the layer commands.
    rig.control->setClientNodeView(rig.nodeView);
    ASSERT_TRUE(rig.choose(second->getName()));
    EXPECT_EQ(rig.control->getStack(), second);
    // The new stack had no size set by the test; 250 by 160 is the control's own rectangle.
    EXPECT_EQ(second->getWidth(), 250.0f);
    EXPECT_EQ(second->getHeight(), 160.0f);
    EXPECT_EQ(rig.nodeView->shown, second->getRootLayer());
    rig.openMenu();
    for (const AM_MenuEntry& entry : rig.viewMan.menuTable()) {
        if (entry.tag == 5 + 502 * 65536) {
            // Comparing the flag with the condition checks both directions: the edited stack is
            // marked and the other one is not.
            EXPECT_EQ((entry.flags & AM_MenuTable::CHECKED) != 0, entry.data == second) << entry.title;
        }
    }
    for (const char* title : {"Add New...", "New Folder", "Add Graphic", "New Stack"}) {
        EXPECT_TRUE(rig.offered(title)) << title;
    }
}

TEST(GraphicControl, AddNewOffersOnlyBlurAndHsvAndTheLayersLandSelectedInTheStack)
{
    Rig rig;
    // Attached before the stack exists, so that making the stack has to hand its root layer to the
    // node view.
    rig.control->setClientNodeView(rig.nodeView);
    ASSERT_TRUE(rig.choose("New Stack"));
    AM_View_StackGraphic* stack = rig.control->getStack();
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(rig.viewMan.findGraphic(stack->getName()), stack);
    ASSERT_NE(stack->getRootLayer(), nullptr);
    EXPECT_TRUE(stack->getRootLayer()->isFolder());
    EXPECT_EQ(rig.nodeView->shown, stack->getRootLayer());

    rig.openMenu();
    const int32_t blurEntry = rig.viewMan.findMenuEntry("blur");
    ASSERT_GT(blurEntry, 0);
    const auto table = rig.viewMan.menuTable();
    // The parent bits of an entry name the submenu it belongs to. Taking them from "blur" finds
    // the filter menu without relying on its position.
    const uint32_t filterMenu = table[static_cast<size_t>(blurEntry - 1)].flags & AM_MenuTable::PARENT_MASK;
    std::vector<std::string> filters;
    for (const AM_MenuEntry& entry : table) {
        // Headers of deeper submenus carry parent bits too, so they are left out and only entries
        // that can be chosen are compared.
        if ((entry.flags & AM_MenuTable::PARENT_MASK) == filterMenu && !(entry.flags & AM_MenuTable::SUBMENU)) {
            filters.emplace_back(entry.title);
            EXPECT_EQ(entry.tag, 5 + 503 * 65536);
        }
    }
    EXPECT_EQ(filters, (std::vector<std::string>{"blur", "hsv"}));

    // blurEntry is still good here because no menu has been opened since it was looked up;
    // choose() would build a new one.
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(blurEntry));
    AM_View_StackElement* blurLayer = stack->getSelectedLayer();
    ASSERT_NE(blurLayer, nullptr);
    ASSERT_TRUE(blurLayer->isImage());
    auto* blur = dynamic_cast<AM_View_StackBlur*>(static_cast<AM_View_StackImage*>(blurLayer)->findSource());
    ASSERT_NE(blur, nullptr);
    EXPECT_EQ(blur->getBlur(), 0.0f);
    // The id in the name keeps two blur filters apart when graphics are looked up by name.
    EXPECT_EQ(std::string(blur->getName()), "Blur " + std::to_string(blur->getId()));

    ASSERT_TRUE(rig.choose("hsv"));
    auto* hsvLayer = dynamic_cast<AM_View_StackImage*>(stack->getSelectedLayer());
    ASSERT_NE(hsvLayer, nullptr);
    EXPECT_NE(dynamic_cast<AM_View_StackHSV*>(hsvLayer->findSource()), nullptr);
    // Adding the second filter moves the selection to its layer instead of extending it.
    EXPECT_FALSE(blurLayer->isSelected());

    ASSERT_TRUE(rig.choose("New Folder"));
    EXPECT_TRUE(stack->getSelectedLayer()->isFolder());
    // The root folder counts as a layer: root, blur, hsv and the new folder make 4.
    EXPECT_EQ(stack->getLayerCount(), 4);

    // A graphic of the view manager becomes an image layer; the stack itself
    // would draw itself and is refused.
    AM_Graphic* dot = rig.addDot("Dot", 16, 16);
    // The graphic travels in the entry's data pointer, the same way the menu passes a chosen
    // stack.
    rig.command(4, 1, dot);
    EXPECT_EQ(static_cast<AM_View_StackImage*>(stack->getSelectedLayer())->findSource(), dot);
    AM_LogCapture log;
    rig.command(4, 1, stack);
    // Still the four layers from before plus the one for the dot; the refused command adds nothing
    // and leaves a log message.
    EXPECT_EQ(stack->getLayerCount(), 5);
    EXPECT_NE(log.take().find("cannot hold an image layer of itself"), std::string::npos);
}

TEST(GraphicControl, TheSelectionBarShowsTheUnionBoxAndItsWidthDragResizesEveryLayer)
{
    Rig rig;
    rig.control->setStack(rig.addStack());
    AM_Graphic* dot = rig.addDot("Dot", 16, 16);
    AM_View_StackElement* a = rig.addImage(dot, {10, 10, 20, 30});
    AM_View_StackElement* b = rig.addImage(dot, {40, 5, 30, 10});
    a->setSelected(true);
    b->setSelected(true);
    rig.control->buildSelectionBar();
    // The union runs from x 10 to the larger right edge, max(30, 70) = 70, which gives width 60.
    // Downwards it runs from 5 to max(40, 15) = 40, which gives height 35.
    const Rect box = rig.control->getSelectionBox();
    EXPECT_EQ(box.x, 10.0f);
    EXPECT_EQ(box.y, 5.0f);
    EXPECT_EQ(box.width, 60.0f);
    EXPECT_EQ(box.height, 35.0f);
    std::vector<PropertyEntry> rows(AM_ViewGraphicControl::ROW_ROOM);
    EXPECT_EQ(rig.control->getLayerRows(rows.data()), 0); // two selected: the layer bar is empty

    // Cell 2 of five over 250 units is "w": an upward drag of 10 widens both.
    rig.press(125, 10);
    EXPECT_EQ(rig.control->getDragMode(), AM_ViewGraphicControl::SELECTION_ROW);
    rig.drag(125, 0);
    // Both layers gain the same 10 units, 20 to 30 and 30 to 40; the change is added to each width
    // and not scaled by it.
    EXPECT_EQ(a->getRect().width, 30.0f);
    EXPECT_EQ(b->getRect().width, 40.0f);
    EXPECT_EQ(a->getRect().x, 10.0f); // not centred

    // One selected: its rows, "Opacity" first, and a drag over that cell.
    b->setSelected(false);
    // The rows follow the current selection, so with b deselected the same call that gave 0 now
    // lists the properties of a.
    const int32_t count = rig.control->getLayerRows(rows.data());
    ASSERT_GT(count, 3);
    EXPECT_STREQ(rows[0].name, "Opacity");
    // The bar shares its width evenly among the rows, so the cell is worked out from the count and
    // the test still holds if the layer gets more properties.
    const float cell = 250.0f / static_cast<float>(count);
    rig.press(cell * 0.5f, 150);
    EXPECT_EQ(rig.control->getDragMode(), AM_ViewGraphicControl::LAYER_ROW);
    rig.drag(cell * 0.5f, 160); // down 10: opacity 100 - 10
    EXPECT_EQ(a->getOpacity(), 90.0f);
    // No new press comes in between: the drag stays on the cell it began on, though the pointer is
    // now far outside the control.
    rig.drag(cell * 0.5f, -1000); // clamped at 100
    EXPECT_EQ(a->getOpacity(), 100.0f);
}

TEST(GraphicControl, MovesAndResizesKeepTheSmallestSideAtTen)
{
    struct Case {
        const char* what;
        int32_t modifiers;
        float dx, dy;
        Rect expected;
    };
    // The layer starts at {50, 50, 20, 30}. With 0x4 the drag (10, -4) gives 20 + 10 by 30 + 4,
    // and half of each gain goes to the left and top: 45 and 48. With 0x5 both sides follow dy; a
    // drag down by 100 ends when the smaller side reaches 10, so both lose 10 and the result is 10
    // by 20.
    const Case cases[] = {
        {"move", 0, 5, 7, {55, 57, 20, 30}},
        {"resize grows around the centre", 0x4, 10, -4, {45, 48, 30, 34}},
        {"resize stops at 10", 0x4, -100, 100, {55, 60, 10, 10}},
        {"uniform resize stops at the smaller side", 0x5, 0, 100, {55, 55, 10, 20}},
        {"uniform resize grows both", 0x5, 0, -6, {47, 47, 26, 36}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new rig for each case, so that every drag starts from the same rectangle and not from
        // the result of the one before.
        Rig rig;
        rig.control->setStack(rig.addStack());
        AM_View_StackElement* layer = rig.addImage(rig.addDot("Dot", 16, 16), {50, 50, 20, 30});
        layer->setSelected(true);
        // The press at (100, 80) is outside the layer, which ends at x 70. What moves is decided
        // by the selection, not by what lies under the pointer.
        rig.press(100, 80, c.modifiers);
        rig.drag(100 + c.dx, 80 + c.dy);
        const Rect r = layer->getRect();
        EXPECT_FLOAT_EQ(r.x, c.expected.x);
        EXPECT_FLOAT_EQ(r.y, c.expected.y);
        EXPECT_FLOAT_EQ(r.width, c.expected.width);
        EXPECT_FLOAT_EQ(r.height, c.expected.height);
    }
}

TEST(GraphicControl, TheWheelOverNoBarStepsTheChosenViewSettingWithinItsRange)
{
    Rig rig;
    // Items 50 to 59 choose the wheel's view setting, so 57 stands for setting 7.
    rig.command(5, 57);
    ASSERT_EQ(rig.control->getWheelTarget(), 7);
    const float middle[2] = {125, 80};
    // mouseWheel() gets no position. The control goes by the last pointer move, so the pointer is
    // put on the middle, off both bars, before the wheel turns.
    rig.control->mouseMovedInside(middle, middle);
    // Twelve steps are more than the range of 0 to 8 holds, so the surplus has to be dropped at
    // the top.
    for (int i = 0; i < 12; ++i) {
        rig.control->mouseWheel(1.0f, 0);
    }
    EXPECT_EQ(rig.control->getViewSetting(7), 8.0f);
    rig.control->mouseWheel(-1.0f, 0);
    // One step back gives 7 at once, which shows that the steps beyond 8 were not saved up.
    EXPECT_EQ(rig.control->getViewSetting(7), 7.0f);
    for (int i = 0; i < 12; ++i) {
        rig.control->mouseWheel(-1.0f, 0);
    }
    EXPECT_EQ(rig.control->getViewSetting(7), 0.0f);

    // Over "value" of the selection bar the wheel changes the stack value.
    const float valueCell[2] = {225, 10};
    // x 225 is the middle of the fifth 50 unit cell (200 to 250). The pointer has to move there
    // first for the wheel to act on it.
    rig.control->mouseMovedInside(valueCell, valueCell);
    rig.control->mouseWheel(3.0f, 0);
    EXPECT_EQ(rig.control->getValue(), 3.0f);
}

TEST(GraphicControl, MenuCodesStopAtTheBlendModesAndViewSettingsThatExist)
{
    struct Case {
        int32_t item;
        int32_t blendMode;
        int32_t wheelTarget;
        int32_t setting10;
    };
    // The columns are item, blend mode, wheel target and setting 10; an item that fits no range
    // leaves the starting values 1, 0 and 2. So 112 gives mode 112 - 100 = 12, while 113 is one
    // too far and 100 would be mode 0, and both leave mode 1.
    const Case cases[] = {
        {112, 12, 0, 2}, {101, 1, 0, 2}, {113, 1, 0, 2}, {199, 1, 0, 2},
        {59, 1, 9, 2},   {60, 1, 0, 2},  {100, 1, 0, 2}, {203, 1, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        Rig rig;
        rig.command(5, c.item);
        EXPECT_EQ(rig.control->getBlendMode(), c.blendMode);
        EXPECT_EQ(rig.control->getWheelTarget(), c.wheelTarget);
        EXPECT_EQ(rig.control->getViewSetting10(), c.setting10);
    }
}

TEST(GraphicControl, BlendModeLinesAreWrittenByNameAndReadWithinTheTable)
{
    Rig rig;
    // A control nobody has changed is in mode 1, which is written under its name "normal" and not
    // as a number.
    EXPECT_NE(rig.script(false).find("name='blendMode' id='0' value='normal'"), std::string::npos);

    struct Case {
        const char* text;
        int32_t mode;
        bool logged;
    };
    // One control takes these in order. Numbers and names are both read, 0 to 12 being the valid
    // modes. The rejected texts come after "selected" has set mode 0 and are expected to leave 0
    // and a log message.
    const Case cases[] = {{"7", 7, false},  {"erase", 12, false}, {"selected", 0, false}, {"foo", 0, true},
                          {"99", 0, true},  {"-1", 0, true},      {"13", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A capture per case, so that a message from one text cannot count for the next.
        AM_LogCapture log;
        rig.control->readLayoutProperty("blendMode", 0, c.text);
        EXPECT_EQ(rig.control->getBlendMode(), c.mode);
        EXPECT_EQ(log.take().find("blendMode") != std::string::npos, c.logged);
    }
    rig.control->readLayoutProperty("blendMode", 0, "selected");
    // Mode 0 is written as no line at all, unlike the starting mode, which does get one.
    EXPECT_EQ(rig.script(false).find("blendMode"), std::string::npos);
}

TEST(GraphicControl, TheNodeViewIsWrittenReadAndAttachedThroughTheEditMenu)
{
    Rig rig;
    EXPECT_EQ(rig.script(true).find("clientNodeView"), std::string::npos);

    // This message goes to standard output and not to the log that AM_LogCapture reads. The
    // capture has to begin before the property is read and is ended by GetCapturedStdout().
    testing::internal::CaptureStdout();
    rig.control->readLayoutProperty("clientNodeView", 1, "Nowhere");
    EXPECT_NE(testing::internal::GetCapturedStdout().find("wants clientNodeView Nowhere, but it doesn't exist"),
              std::string::npos);
    EXPECT_EQ(rig.control->getClientNodeView(), nullptr);

    // The view is found by its name; "Layers" is what the Rig called its node view.
    rig.control->readLayoutProperty("clientNodeView", 1, "Layers");
    EXPECT_EQ(rig.control->getClientNodeView(), rig.nodeView);
    EXPECT_NE(rig.script(true).find("PROPERTY control='GraphicControl"), std::string::npos);
    EXPECT_NE(rig.script(true).find("name='clientNodeView' id='1' value='Layers'"), std::string::npos);

    // The edit menu lists the node views (code 16), marked when attached.
    rig.control->setClientNodeView(nullptr);
    const float point[2] = {10, 10};
    rig.control->buildEditMenu(point, true);
    const int32_t entry = rig.viewMan.findMenuEntry("Layers");
    ASSERT_GT(entry, 0);
    // Only the low half of the tag is the command code; the item above it is masked off.
    EXPECT_EQ(rig.viewMan.menuTable()[static_cast<size_t>(entry - 1)].tag & 0xffff, 16);
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(entry));
    EXPECT_EQ(rig.control->getClientNodeView(), rig.nodeView);
}

TEST(GraphicControl, TheImageLoadersNoteDoesNothingAndAGraphicChangeRedraws)
{
    Rig rig;
    rig.control->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
    // Read after setVisible(), so that a redraw caused by showing the control is not counted
    // against the messages.
    const int32_t before = rig.viewMan.invalidations;
    rig.control->handleMessage(nullptr, AM_ControlMessage::IMAGE_LOADED, 0, nullptr);
    EXPECT_EQ(rig.viewMan.invalidations, before);
    rig.control->handleMessage(nullptr, AM_ControlMessage::GRAPHIC_CHANGED, 0, nullptr);
    EXPECT_GT(rig.viewMan.invalidations, before);
}

TEST(GraphicControl, ALayerWithMoreRowsThanTheTableHoldsShowsNoneAndIsLoggedOnce)
{
    Rig rig;
    rig.control->setStack(rig.addStack());
    auto wide = std::make_unique<WideLayer>(&rig.viewMan);
    // Kept before the move, since wide is empty once the folder has taken the layer.
    AM_View_StackElement* layer = wide.get();
    rig.control->getStack()->getRootLayer()->addChild(std::move(wide));
    layer->setSelected(true);
    AM_LogCapture log;
    std::vector<PropertyEntry> rows(AM_ViewGraphicControl::ROW_ROOM);
    // WideLayer gives 150 only when asked with a null table, so the number in the log shows that
    // the control asks for the count before it has the rows written.
    EXPECT_EQ(rig.control->getLayerRows(rows.data()), 0);
    rig.drawOnce();
    const std::string text = log.take();
    EXPECT_NE(text.find("150 rows"), std::string::npos);
    // The first and the last match being the same means one message in all, though the drawing
    // asks for the rows again.
    EXPECT_EQ(text.find("150 rows"), text.rfind("150 rows"));
}

TEST(GraphicControl, SizesWithoutAnImageDrawOnlyTheBars)
{
    // One width of nothing, one below a whole pixel and one far too large; none of them may lead
    // to a request for an offscreen image.
    for (const float width : {0.0f, 0.5f, 10000.0f}) {
        SCOPED_TRACE(width);
        Rig rig;
        rig.control->setStack(rig.addStack());
        float* bounds = rig.control->getBounds();
        // getBounds() gives the control's own numbers, with the width at index 2 and the height at
        // 3. Writing them tells the control nothing, so boundsChanged() has to follow.
        bounds[2] = width;
        bounds[3] = 100;
        rig.control->boundsChanged();
        AM_LogCapture log;
        rig.drawOnce();
        // The second drawing is what would bring out a repeated message.
        rig.drawOnce();
        EXPECT_TRUE(rig.viewMan.offscreenRequests.empty());
        const std::string text = log.take();
        // If nothing was logged both searches give npos and are equal as well, so none or one
        // message passes and two do not.
        EXPECT_EQ(text.find("no size for its image"), text.rfind("no size for its image")); // once at most
    }
}

// Links to what the editor deletes: a shown stack (announced by its
// destruction or by 38), a node view deleted in the editor (disposed,
// message 38) or with its tree (no message), and the control itself while
// its layers still hold it. Drawing, the menus and
// layer changes afterwards must not reach freed memory (ASan).
TEST(GraphicControl, DeletedStacksNodeViewsAndControlsLeaveNoLinks)
{
    for (const bool disposed : {true, false}) {
        SCOPED_TRACE(disposed ? "disposed" : "with its tree");
        // Each round deletes the node view and the control, so each needs its own rig.
        Rig rig;
        // A graphic that goes may also say so with 38.
        AM_View_StackGraphic* announced = rig.addStack();
        rig.control->setStack(announced);
        // The stack still exists here; the message alone has to make the control drop its link.
        rig.control->handleMessage(announced, AM_ControlMessage::FORGET_CONTROL, 0, nullptr);
        EXPECT_EQ(rig.control->getStack(), nullptr);

        rig.control->setClientNodeView(rig.nodeView);
        ASSERT_TRUE(rig.choose("New Stack"));
        ASSERT_TRUE(rig.choose("blur"));
        AM_View_StackGraphic* stack = rig.control->getStack();

        rig.viewMan.removeGraphic(stack);
        EXPECT_EQ(rig.control->getStack(), nullptr);
        // The control also has to clear the node view, which would otherwise keep a root layer
        // that went with the stack.
        EXPECT_EQ(rig.nodeView->shown, nullptr);
        rig.drawOnce();
        ASSERT_TRUE(rig.choose("New Stack"));

        FakeNodeView* view = rig.nodeView;
        // Out of the tree before the delete, so that neither drawing nor the final
        // deleteControls() meets the dead view.
        view->removeFromTree();
        if (disposed) {
            // With the flag set the view announces its end by message 38. Without it the control
            // has to lose the link through the deletion itself.
            view->setDisposed(true, false);
        }
        delete view;
        rig.nodeView = nullptr;
        EXPECT_EQ(rig.control->getClientNodeView(), nullptr);
        rig.drawOnce();
        // Both commands change the layers, the moment at which a stale link to the node view would
        // be used.
        ASSERT_TRUE(rig.choose("New Folder"));
        ASSERT_TRUE(rig.choose("hsv"));
        const float point[2] = {10, 10};
        rig.control->buildEditMenu(point, true);
        EXPECT_EQ(rig.script(true).find("clientNodeView"), std::string::npos);

        // The control goes first: its stack's layers forget it.
        AM_View_StackGraphic* kept = rig.control->getStack();
        // The layer belongs to the stack, so it outlives the control and can be asked about its
        // listener afterwards.
        AM_View_StackElement* layer = kept->getSelectedLayer();
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->getChangeListener(), rig.control);
        rig.control->removeFromTree();
        delete rig.control;
        rig.control = nullptr;
        EXPECT_EQ(layer->getChangeListener(), nullptr);
        // A change to a layer is reported to its listener; with a stale pointer this call would
        // reach the deleted control.
        layer->moveBy(1, 1);
    }
}

TEST(GraphicControlGolden, TwoBarsOverATwoLayerStack)
{
    Rig rig;
    auto* background = new AM_Colour(&rig.viewMan, "back", 0x203040ff);
    rig.viewMan.addColour(background);
    rig.control->setColourSlot(background, 0);
    rig.control->setStack(rig.addStack());
    auto* orange = new FillGraphic(&rig.viewMan, "Orange", 0xe08020ff);
    rig.viewMan.addGraphic(orange);
    auto* teal = new FillGraphic(&rig.viewMan, "Teal", 0x40a0a0ff);
    rig.viewMan.addGraphic(teal);
    rig.addImage(orange, {30, 50, 60, 60});
    // The rectangles overlap from x 70 to 90 and y 50 to 110, so the blend mode of the upper layer
    // shows over orange there and over the background elsewhere.
    AM_View_StackElement* selected = rig.addImage(teal, {70, 45, 80, 70});
    selected->setBlendMode(3);
    selected->setSelected(true);

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 250, 160);
    {
        // The block ends the context before the surface is compared, so its drawing is finished by
        // then. The surface itself stays with the test, which destroys it after the comparison.
        AM_Cairo_Context context(surface);
        context.setColourRGBA32(0x000000ff);
        context.fillRect({0, 0, 250, 160});
        rig.control->draw(context);
    }
    AM_CairoTest::expectMatchesGoldenIn(surface, "controls/graphic_control", "two_layer_stack");
    cairo_surface_destroy(surface);
}

} // namespace
