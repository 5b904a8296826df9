// The composite view inside the real view manager (headless, skin editor
// on): made from its registry row by the GUI-script reader with a slider
// bound to its "Hue" input, its menu routed by the editor's own table
// (entries that cannot act are refused), and the editor's copied graphic
// dropped when that graphic announces that it goes.

#include "AM_View/Controls/Editors/AM_CompositeView.h"

#include "AM_View/Controls/Knobs/AM_View_Slider.h"
#include "AM_View/support/AM_FakeGraphics.h"
#include "AM_View/support/AM_HeadlessViewMan.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr char kSkin[] = "CONTROL type='Pane' name='Main' bounds='0 0 400 300'\n"
                         "CONTROL type='CompositeView' name='Viewer' bounds='10 10 128 128' parent='Main'\n"
                         "CONTROL type='Slider' name='HueSlider' bounds='150 10 24 103' parent='Main'\n"
                         "LISTENER control='Viewer' port='Hue' listento='HueSlider' extport='Slider Value'\n";

struct CompositeEditor {
    AM_HeadlessEditor editor;
    AM_HeadlessViewMan* viewMan = nullptr;
    AM_CompositeView* viewer = nullptr;
    AM_View_Slider* hue = nullptr;

    CompositeEditor()
    {
        AM_CompositeView::clearClipboard();
        editor.writeScript(kSkin);
        editor.skinEditor = true;
        viewMan = &editor.open(400, 300);
        viewer = find<AM_CompositeView>("Viewer");
        hue = find<AM_View_Slider>("HueSlider");
    }
    template <typename Control>
    Control* find(const char* name)
    {
        return dynamic_cast<Control*>(AM_GuiObject::findChildByName(viewMan->getFirstTopControl(), name));
    }
    AM_TestShape* addShape(const char* name)
    {
        auto* shape = new AM_TestShape(viewMan, 0, name);
        viewMan->addGraphic(shape);
        return shape;
    }
    /// The view's context menu, then the entry of that title chosen through
    /// the view manager's routing; its answer (false also when no entry has
    /// that title).
    bool choose(const char* title)
    {
        const float at[2] = {20, 20};
        viewer->mouseDown(at, 0x2);
        const std::vector<AM_MenuEntry> entries = viewMan->getMenuEntries();
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].title && std::strcmp(entries[i].title, title) == 0) {
                return viewMan->chooseMenuEntry(static_cast<int32_t>(i) + 1);
            }
        }
        return false;
    }
};

} // namespace

TEST(CompositeViewEditor, TheScriptsSliderTakesTheHueRowAndTheGraphicsHue)
{
    CompositeEditor rig;
    ASSERT_NE(rig.viewer, nullptr);
    ASSERT_NE(rig.hue, nullptr);
    AM_TestShape* shape = rig.addShape("Tinted");
    shape->setAdjustment(AM_Graphic::HUE, 120);

    rig.viewer->show(shape);
    EXPECT_FLOAT_EQ(rig.hue->minimum, 0);
    EXPECT_FLOAT_EQ(rig.hue->maximum, 360);
    EXPECT_FLOAT_EQ(rig.hue->step, 1);
    EXPECT_FLOAT_EQ(rig.hue->getValue(), 120);
    EXPECT_FLOAT_EQ(shape->getAdjustment(AM_Graphic::HUE), 120);
}

TEST(CompositeViewEditor, UnavailableEntriesDoNotRun)
{
    CompositeEditor rig;
    AM_TestShape* plain = rig.addShape("Plain");
    rig.viewer->show(plain);

    // No adjustments: copying is unavailable and the table refuses it.
    EXPECT_FALSE(rig.choose("Copy Adjustments"));
    EXPECT_FALSE(AM_CompositeView::getClipboard().filled);
    EXPECT_FALSE(rig.choose("Paste Adjustments"));

    plain->setAdjustment(AM_Graphic::OFFSET, 5);
    EXPECT_TRUE(rig.choose("Copy Adjustments"));
    EXPECT_TRUE(AM_CompositeView::getClipboard().filled);
    EXPECT_TRUE(rig.choose("Reset Adjustments"));
    EXPECT_FALSE(plain->hasAdjustments());
    EXPECT_FALSE(rig.choose("Reset Adjustments")); // nothing left to reset
}

TEST(CompositeViewEditor, ACopiedGraphicThatGoesIsForgotten)
{
    CompositeEditor rig;
    AM_TestShape* shape = rig.addShape("Going");
    rig.viewer->show(shape);
    ASSERT_TRUE(rig.choose("Copy Graphic"));
    ASSERT_EQ(rig.viewMan->getCopiedGraphic(), shape);

    shape->broadcast(0, AM_ControlMessage::FORGET_CONTROL, 0, nullptr);
    EXPECT_EQ(rig.viewMan->getCopiedGraphic(), nullptr);
    EXPECT_EQ(rig.viewer->getShownGraphic(), nullptr);
    AM_TestShape* other = rig.addShape("Other");
    rig.viewer->show(other);
    EXPECT_TRUE(rig.choose("Edit Copied")); // no copy: the view stays
    EXPECT_EQ(rig.viewer->getShownGraphic(), other);
}
