// The range slider and the unordered spline editor inside the shipping view
// manager (headless): made from their registry rows by the GUI-script
// reader with the slider's 'client' line linking them, a press routed by
// the view manager reaching the editor although it answers takesPointerAt
// with false, and a wheel step zooming at the view manager's pointer with
// the slider following.

#include "AM_View/Controls/Splines/AM_UnorderedSplineEditor.h"
#include "AM_View/Controls/Splines/AM_View_RangeSlider.h"

#include "AM_View/support/AM_HeadlessViewMan.h"

#include <gtest/gtest.h>

namespace {

constexpr char kSkin[] = "CONTROL type='Pane' name='Main' bounds='0 0 400 300'\n"
                         "CONTROL type='UnoSplineWave' name='Curve' bounds='20 20 276 84'\n"
                         "CONTROL type='RangeSlider' name='Zoom' bounds='20 120 112 24'\n"
                         "PROPERTY control='Zoom' name='Vertical' id='0' value='NO'\n"
                         "PROPERTY control='Zoom' name='client' id='0' value='Curve'\n";

struct Editor {
    AM_HeadlessEditor editor;
    AM_HeadlessViewMan* viewMan = nullptr;
    AM_UnorderedSplineEditor* curve = nullptr;
    AM_View_RangeSlider* slider = nullptr;

    Editor()
    {
        editor.writeScript(kSkin);
        viewMan = &editor.open(400, 300);
        AM_ViewControl* first = viewMan->getFirstTopControl();
        curve = dynamic_cast<AM_UnorderedSplineEditor*>(AM_GuiObject::findChildByName(first, "Curve"));
        slider = dynamic_cast<AM_View_RangeSlider*>(AM_GuiObject::findChildByName(first, "Zoom"));
    }
};

TEST(RangeSplineViewMan, TheScriptLinksTheSliderAndPressesReachTheEditor)
{
    Editor e;
    ASSERT_NE(e.curve, nullptr);
    ASSERT_NE(e.slider, nullptr);
    EXPECT_EQ(e.curve->getSlider(), e.slider) << "the 'client' line links them";
    EXPECT_EQ(e.slider->getRangeMaximum(), 1.0f);

    // A cut-curve press on the second segment, routed by the view manager.
    e.curve->setSegmentMode(AM_UnorderedSplineEditor::MODE_CUT);
    const SplineXY on = AM_Spline::evaluate(e.curve->getSegmentBezier(1, 2, true), 0.5f);
    const float at[2] = {on.x, on.y};
    EXPECT_FALSE(e.curve->takesPointerAt(at, 0));
    e.viewMan->mouseDown(at, 0);
    e.viewMan->mouseUp(at);
    EXPECT_EQ(e.curve->getPoints().count, 4) << "the press split the segment";

    // A wheel step at the editor's far left zooms there; the slider follows.
    const float left[2] = {22, 60};
    e.viewMan->mouseMoved(left);
    e.viewMan->mouseWheel(left, 0, 1.0f);
    EXPECT_EQ(e.curve->getZoomStart(), 0.0f);
    EXPECT_EQ(e.curve->getZoomEnd(), 0.75f);
    EXPECT_EQ(e.slider->getHighValue(), 0.75f);
}

} // namespace
