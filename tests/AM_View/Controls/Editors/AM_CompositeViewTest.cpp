// The composite view over the fake view manager: stepping through the
// graphic chain, fitting a graphic into its bounds, the adjustment inputs
// and the sliders bound to them, the context menu's rows and commands, and
// graphics that go while shown or copied.

#include "AM_View/Controls/Editors/AM_CompositeView.h"

#include "AM_View/Controls/Knobs/AM_View_Slider.h"
#include "AM_View/support/AM_ControlRig.h"
#include "AM_View/support/AM_FakeGraphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

struct CompositeRig : AM_ControlRig {
    AM_CompositeView* view = nullptr;

    CompositeRig()
    {
        AM_CompositeView::clearClipboard();
        addType("CompositeView", &AM_CompositeView::create, 128, 128);
        addType("Slider", &AM_View_Slider::create, 24, 103);
        view = make<AM_CompositeView>("CompositeView");
    }

    AM_TestShape* addShape(const char* name, float width = 256, float height = 256)
    {
        auto* shape = new AM_TestShape(&viewMan, 0, name);
        shape->setWidth(width);
        shape->setHeight(height);
        viewMan.addGraphic(shape);
        return shape;
    }

    /// A slider whose value port the view's input listens to.
    AM_View_Slider* bindSlider(int32_t input)
    {
        auto* slider = make<AM_View_Slider>("Slider");
        view->setListener(input, slider->getPort(AM_View_Slider::PORT_VALUE));
        return slider;
    }

    void input(int32_t slot, float value) { view->listenedValueChanged(slot, &value); }

    /// The context menu (a press with the right button), then the entry of
    /// that title chosen; false when there is none.
    bool choose(const char* title)
    {
        const float at[2] = {5, 5};
        view->mouseDown(at, 0x2);
        const int32_t index = viewMan.findMenuEntry(title);
        return index > 0 && viewMan.chooseMenuEntry(index);
    }

    const char* shownName() const { return view->getShownGraphic() ? view->getShownGraphic()->getName() : "none"; }
};

} // namespace

TEST(AM_CompositeView, StepsThroughTheGraphicsAndWrapsAround)
{
    CompositeRig rig;
    rig.addShape("A");
    rig.addShape("B");
    rig.addShape("C");
    const float at[2] = {5, 5};

    rig.view->showPrevious(); // nothing shown: back shows the last
    EXPECT_STREQ(rig.shownName(), "C");
    rig.view->showNext(); // past the last: the first
    EXPECT_STREQ(rig.shownName(), "A");
    rig.view->showPrevious(); // before the first: the last
    EXPECT_STREQ(rig.shownName(), "C");

    rig.view->show(nullptr);
    rig.view->showNext(); // nothing shown: forward shows the first
    EXPECT_STREQ(rig.shownName(), "A");

    rig.input(AM_CompositeView::INPUT_NEXT_GRAPHIC, 1);
    EXPECT_STREQ(rig.shownName(), "B");
    rig.input(AM_CompositeView::INPUT_PREV_GRAPHIC, 0); // a value of 0 does nothing
    EXPECT_STREQ(rig.shownName(), "B");
    rig.input(AM_CompositeView::INPUT_PREV_GRAPHIC, 1);
    EXPECT_STREQ(rig.shownName(), "A");

    EXPECT_EQ(rig.view->keyDown(AM_CompositeView::KEY_RIGHT, 0), 1);
    EXPECT_STREQ(rig.shownName(), "B");
    EXPECT_EQ(rig.view->keyDown(AM_CompositeView::KEY_LEFT, 0), 1);
    EXPECT_STREQ(rig.shownName(), "A");
    EXPECT_EQ(rig.view->keyDown('a', 0), 0);
    EXPECT_STREQ(rig.shownName(), "A");

    EXPECT_FALSE(rig.view->mouseDown(at, 0)); // a plain press steps forward
    EXPECT_STREQ(rig.shownName(), "B");
    rig.view->doubleClick(at, 0);
    EXPECT_STREQ(rig.shownName(), "C");
}

TEST(AM_CompositeView, AnEmptyGraphicListShowsNothing)
{
    CompositeRig rig;
    rig.input(AM_CompositeView::INPUT_BACKGROUND, 0.5f);
    rig.view->showNext();
    EXPECT_EQ(rig.view->getShownGraphic(), nullptr);
    rig.view->showPrevious();
    EXPECT_EQ(rig.view->getShownGraphic(), nullptr);
    rig.view->draw(rig.fixed);
    ASSERT_EQ(rig.fixed.fills.size(), 1u); // the background only
    EXPECT_EQ(rig.fixed.fills[0].rgba, 0x808080FFu);
}

TEST(AM_CompositeView, FitsTheGraphicShrunkCentredAndNeverEnlarged)
{
    struct Case {
        const char* name;
        float width;
        float height;
        Rect drawn;
    };
    const Case cases[] = {
        {"wide, shrunk to the width", 400, 100, {0, 48, 128, 32}},
        {"small, centred as it is", 50, 20, {39, 54, 50, 20}},
        {"tall, shrunk to the height", 64, 256, {48, 0, 32, 128}},
        {"both too large", 1000, 500, {0, 32, 128, 64}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CompositeRig rig;
        AM_TestShape* shape = rig.addShape("G", c.width, c.height);
        rig.input(AM_CompositeView::INPUT_VALUE, 0.25f);
        rig.input(AM_CompositeView::INPUT_BACKGROUND, 1.0f);
        rig.view->show(shape);
        rig.view->draw(rig.fixed);
        ASSERT_EQ(shape->draws.size(), 1u);
        const Rect& drawn = shape->draws[0].rect;
        EXPECT_FLOAT_EQ(drawn.x, c.drawn.x);
        EXPECT_FLOAT_EQ(drawn.y, c.drawn.y);
        EXPECT_FLOAT_EQ(drawn.width, c.drawn.width);
        EXPECT_FLOAT_EQ(drawn.height, c.drawn.height);
        EXPECT_FLOAT_EQ(shape->draws[0].value, 0.25f);
        ASSERT_FALSE(rig.fixed.fills.empty());
        EXPECT_EQ(rig.fixed.fills[0].rgba, 0xFFFFFFFFu);
    }

    // A graphic without a usable size is not drawn; the background still is.
    const float bounds[4] = {0, 0, 128, 128};
    float out[4];
    for (const float bad : {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN(), INFINITY}) {
        EXPECT_FALSE(AM_CompositeView::drawRectFor(bad, 10, bounds, out));
        EXPECT_FALSE(AM_CompositeView::drawRectFor(10, bad, bounds, out));
    }
}

TEST(AM_CompositeView, AdjustmentInputsWriteTheShownGraphic)
{
    CompositeRig rig;
    AM_TestShape* shape = rig.addShape("G");
    rig.input(AM_CompositeView::INPUT_HUE, 30); // nothing shown: nothing written
    rig.view->show(shape);
    rig.input(AM_CompositeView::INPUT_HUE, 30);
    rig.input(AM_CompositeView::INPUT_BRIGHTNESS, -20);
    EXPECT_FLOAT_EQ(shape->getAdjustment(AM_Graphic::HUE), 30);
    EXPECT_FLOAT_EQ(shape->getAdjustment(AM_Graphic::VALUE), -20);
    EXPECT_EQ(shape->adjustmentCalls, 2);
    rig.input(AM_CompositeView::INPUT_HUE, std::numeric_limits<float>::quiet_NaN());
    rig.view->listenedValueChanged(AM_CompositeView::INPUT_HUE, nullptr);
    EXPECT_FLOAT_EQ(shape->getAdjustment(AM_Graphic::HUE), 30);
}

TEST(AM_CompositeView, SlidersGetTheRowRangeAndTheInheritedValueWithoutEditingTheGraphic)
{
    CompositeRig rig;
    AM_TestShape* parent = rig.addShape("Parent");
    auto* child = new AM_TestShape(&rig.viewMan, 0, "Child");
    parent->addChild(child);
    parent->setAdjustment(AM_Graphic::HUE, 30);
    child->setAdjustment(AM_Graphic::HUE, 10);
    AM_View_Slider* hue = rig.bindSlider(AM_CompositeView::INPUT_HUE);
    AM_View_Slider* exposure = rig.bindSlider(AM_CompositeView::INPUT_EXPOSURE);

    rig.view->show(child);
    EXPECT_FLOAT_EQ(hue->minimum, 0);
    EXPECT_FLOAT_EQ(hue->maximum, 360);
    EXPECT_FLOAT_EQ(hue->step, 1);
    EXPECT_FLOAT_EQ(hue->defaultValue, 0);
    EXPECT_FLOAT_EQ(hue->getValue(), 40);
    EXPECT_FLOAT_EQ(exposure->minimum, -12);
    EXPECT_FLOAT_EQ(exposure->maximum, 12);
    EXPECT_FLOAT_EQ(exposure->step, 0.01f);
    // The slider's echo of the value it was handed is not an edit: the
    // child keeps its own hue (it would become 40, shown as 70).
    EXPECT_FLOAT_EQ(child->getAdjustment(AM_Graphic::HUE), 10);
    EXPECT_EQ(child->adjustmentCalls, 0);

    // A second view on the same slider is not edited by the first one's sync.
    auto* second = rig.make<AM_CompositeView>("CompositeView");
    AM_TestShape* other = rig.addShape("Other");
    second->setListener(AM_CompositeView::INPUT_HUE, hue->getPort(AM_View_Slider::PORT_VALUE));
    second->show(other);
    rig.view->show(child);
    EXPECT_FLOAT_EQ(other->getAdjustment(AM_Graphic::HUE), 0);

    // A value the slider reports afterwards is an edit (of both).
    const float moved = 55;
    hue->parameterValueChanged(AM_View_Slider::PORT_VALUE, &moved);
    EXPECT_FLOAT_EQ(child->getAdjustment(AM_Graphic::HUE), 55);
    EXPECT_FLOAT_EQ(other->getAdjustment(AM_Graphic::HUE), 55);

    rig.view->show(nullptr); // nothing shown: the rows' defaults
    EXPECT_FLOAT_EQ(hue->getValue(), 0);
}

TEST(AM_CompositeView, MenuRowsCarryTheirTagsAndUnavailableFlags)
{
    CompositeRig rig;
    AM_TestShape* shape = rig.addShape("G");
    rig.addShape("H");
    const float at[2] = {5, 5};

    // Nothing shown: only the graphics.
    rig.view->mouseDown(at, 0x2);
    EXPECT_EQ(rig.viewMan.findMenuEntry("Copy Graphic"), -1);
    EXPECT_GT(rig.viewMan.findMenuEntry("H"), 0);

    rig.view->show(shape);
    rig.view->mouseDown(at, 0x2);
    const std::vector<AM_MenuEntry> entries = rig.viewMan.menuTable();
    struct Row {
        const char* title;
        int32_t tag;
        uint32_t flags;
    };
    const Row rows[] = {
        {"Copy Graphic", 0x40005, 0},
        {"Edit Copied", 0x50005, 0},
        {"Copy Adjustments", 0x10005, AM_MenuTable::UNAVAILABLE},
        {"Paste Adjustments", 0x20005, AM_MenuTable::UNAVAILABLE},
        {"Reset Adjustments", 0x30005, AM_MenuTable::UNAVAILABLE},
    };
    ASSERT_GE(entries.size(), 6u);
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].title);
        EXPECT_STREQ(entries[i].title, rows[i].title);
        EXPECT_EQ(entries[i].tag, rows[i].tag);
        EXPECT_EQ(entries[i].flags & AM_MenuTable::UNAVAILABLE, rows[i].flags);
    }
    EXPECT_TRUE(entries[5].flags & AM_MenuTable::SEPARATOR);
    const int32_t other = rig.viewMan.findMenuEntry("H");
    ASSERT_GT(other, 0);
    EXPECT_EQ(rig.viewMan.menuTable()[static_cast<size_t>(other - 1)].tag, AM_CompositeView::CMD_SHOW_GRAPHIC);
    EXPECT_TRUE(rig.viewMan.chooseMenuEntry(other));
    EXPECT_STREQ(rig.shownName(), "H");

    // With an adjustment and a copy, all three are available.
    shape->setAdjustment(AM_Graphic::GAMMA, 0.5f);
    rig.view->show(shape);
    ASSERT_TRUE(rig.choose("Copy Adjustments"));
    rig.view->mouseDown(at, 0x2);
    for (const AM_MenuEntry& entry : rig.viewMan.menuTable()) {
        if ((entry.tag & 0xFFFF) == AM_CompositeView::CMD_ADJUSTMENTS) {
            EXPECT_EQ(entry.flags & AM_MenuTable::UNAVAILABLE, 0u) << entry.title;
        }
    }
}

TEST(AM_CompositeView, CopyPasteAndResetAdjustments)
{
    CompositeRig rig;
    AM_TestShape* parent = rig.addShape("Parent");
    auto* child = new AM_TestShape(&rig.viewMan, 0, "Child");
    parent->addChild(child);
    parent->setAdjustment(AM_Graphic::EXPOSURE, 2);
    child->setAdjustment(AM_Graphic::EXPOSURE, 1);
    AM_TestShape* other = rig.addShape("Other");
    AM_View_Slider* exposure = rig.bindSlider(AM_CompositeView::INPUT_EXPOSURE);

    // Paste does nothing before a copy: the entry is unavailable and the
    // table does not route it.
    rig.view->show(other);
    EXPECT_FALSE(rig.choose("Paste Adjustments"));
    EXPECT_FALSE(other->hasAdjustments());

    // The copy takes the inherited values, the paste sets them as own values.
    rig.view->show(child);
    ASSERT_TRUE(rig.choose("Copy Adjustments"));
    EXPECT_TRUE(AM_CompositeView::getClipboard().filled);
    EXPECT_FLOAT_EQ(AM_CompositeView::getClipboard().values[AM_Graphic::EXPOSURE], 3);
    rig.view->show(other);
    ASSERT_TRUE(rig.choose("Paste Adjustments"));
    EXPECT_FLOAT_EQ(other->getAdjustment(AM_Graphic::EXPOSURE), 3);
    EXPECT_EQ(other->adjustmentCalls, 1);
    EXPECT_FLOAT_EQ(exposure->getValue(), 3);

    // Reset needs no copy and clears the own values only.
    AM_CompositeView::clearClipboard();
    rig.view->show(child);
    ASSERT_TRUE(rig.choose("Reset Adjustments"));
    EXPECT_FLOAT_EQ(child->getAdjustment(AM_Graphic::EXPOSURE), 0);
    EXPECT_FLOAT_EQ(parent->getAdjustment(AM_Graphic::EXPOSURE), 2);
    EXPECT_FLOAT_EQ(exposure->getValue(), 2);

    // The editor's own menus: code 5 is taken and does nothing.
    AM_MenuEntry entry;
    entry.tag = 0x30005;
    const float at[2] = {5, 5};
    parent->setAdjustment(AM_Graphic::EXPOSURE, 4);
    EXPECT_TRUE(rig.view->handleMenuCommand(at, AM_MenuTable::EDITOR_MENU_TAG, 1, entry));
    EXPECT_FLOAT_EQ(parent->getAdjustment(AM_Graphic::EXPOSURE), 4);
}

TEST(AM_CompositeView, CopyGraphicAndEditCopiedAcrossViews)
{
    CompositeRig rig;
    AM_TestShape* shape = rig.addShape("G");
    rig.addShape("H");
    auto* second = rig.make<AM_CompositeView>("CompositeView");

    EXPECT_FALSE(rig.choose("Edit Copied")); // nothing shown: no such row
    rig.view->show(shape);
    ASSERT_TRUE(rig.choose("Copy Graphic"));
    EXPECT_EQ(rig.viewMan.getCopiedGraphic(), shape);

    second->showPrevious();
    EXPECT_STRNE(second->getShownGraphic()->getName(), "G");
    const float at[2] = {5, 5};
    second->mouseDown(at, 0x2);
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(rig.viewMan.findMenuEntry("Edit Copied")));
    EXPECT_EQ(second->getShownGraphic(), shape);
}

TEST(AM_CompositeView, GraphicsThatGoAreDroppedFromTheViewAndTheCopy)
{
    CompositeRig rig;
    AM_TestShape* parent = rig.addShape("Parent");
    auto* child = new AM_TestShape(&rig.viewMan, 0, "Child");
    parent->addChild(child);
    AM_TestShape* kept = rig.addShape("Kept");
    auto* second = rig.make<AM_CompositeView>("CompositeView");
    rig.view->setEditMode(true);
    second->setEditMode(true);

    rig.view->show(parent);
    ASSERT_TRUE(rig.choose("Copy Graphic"));
    second->show(child); // a graphic below the one that goes
    rig.viewMan.removeGraphic(parent);

    EXPECT_EQ(rig.view->getShownGraphic(), nullptr);
    EXPECT_EQ(second->getShownGraphic(), nullptr);
    EXPECT_EQ(rig.viewMan.getCopiedGraphic(), nullptr);
    // Drawing, stepping and every command still run on what is left.
    rig.view->draw(rig.fixed);
    second->draw(rig.fixed);
    second->showNext();
    EXPECT_EQ(second->getShownGraphic(), kept);
    rig.view->showNext();
    EXPECT_EQ(rig.view->getShownGraphic(), kept);
    // The table routes only the entries available now; the others reach
    // the view directly, which must not trip over what went either.
    const float at[2] = {5, 5};
    for (const char* title : {"Edit Copied", "Copy Adjustments", "Paste Adjustments", "Reset Adjustments"}) {
        rig.view->mouseDown(at, 0x2);
        const int32_t index = rig.viewMan.findMenuEntry(title);
        ASSERT_GT(index, 0) << title;
        const AM_MenuEntry entry = rig.viewMan.menuTable()[static_cast<size_t>(index - 1)];
        if (entry.flags & AM_MenuTable::UNAVAILABLE) {
            EXPECT_FALSE(rig.viewMan.chooseMenuEntry(index)) << title;
            rig.view->handleMenuCommand(at, 0, index, entry);
        } else {
            EXPECT_TRUE(rig.viewMan.chooseMenuEntry(index)) << title;
        }
        rig.view->draw(rig.fixed);
    }
    EXPECT_EQ(rig.view->getShownGraphic(), kept);

    // The image loader's broadcast is not for the view.
    int32_t loaded = 0;
    rig.view->handleMessage(nullptr, AM_ControlMessage::IMAGE_LOADED, 0, &loaded);
    EXPECT_EQ(loaded, 0);
    EXPECT_EQ(rig.view->getShownGraphic(), kept);
}
