// The GUI-script reader's rows for a stack's blur and HSV layers: a saved
// stack that holds them reads back with its layers and their amounts (the
// reader had no row for them, so the layers were refused and lost), and the
// graphic stack control made from its registry row takes its blendMode.

#include "AM_View/Controls/Editors/AM_ViewGraphicControl.h"
#include "AM_View/Graphics/AM_View_StackFilters.h"
#include "AM_View/Graphics/AM_View_StackGraphic.h"
#include "AM_View/ViewMan/AM_GuiScriptReaderTestTarget.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(GuiScriptReaderFilters, AStackKeepsItsBlurAndHsvLayers)
{
    AM_ScriptTestEditor editor;
    editor.read("GRAPHIC name='Soft' path='0' type='blur'\n"
                "GR_PROPERTY graphic='Soft' name='Blur' id='0' value='35.00'\n"
                "GRAPHIC name='Tint' path='0' type='hsv'\n"
                "GR_PROPERTY graphic='Tint' name='Hue' id='0' value='0.40'\n"
                "GR_PROPERTY graphic='Tint' name='Layer Hue' id='0' value='-45.00'\n"
                "GR_PROPERTY graphic='Tint' name='Layer Value' id='0' value='12.00'\n"
                "GRAPHIC name='Glow' path='8' type='stack'\n"
                "GR_PROPERTY graphic='Glow' name='Folder' id='1' value='Root'\n"
                "GR_PROPERTY graphic='Glow' name='Image' id='2' value='Tint'\n"
                "GR_PROPERTY graphic='Glow' name='Parent' id='2' value='Root'\n"
                "GR_PROPERTY graphic='Glow' name='Image' id='3' value='Soft'\n"
                "GR_PROPERTY graphic='Glow' name='Parent' id='3' value='Root'\n");
    EXPECT_TRUE(editor.problems.empty()) << editor.problems.front();
    auto* blur = dynamic_cast<AM_View_StackBlur*>(editor.findGraphic("Soft"));
    auto* hsv = dynamic_cast<AM_View_StackHSV*>(editor.findGraphic("Tint"));
    auto* stack = dynamic_cast<AM_View_StackGraphic*>(editor.findGraphic("Glow"));
    ASSERT_NE(blur, nullptr);
    ASSERT_NE(hsv, nullptr);
    ASSERT_NE(stack, nullptr);
    EXPECT_FLOAT_EQ(blur->getBlur(), 35.0f);
    EXPECT_FLOAT_EQ(hsv->getLayerHue(), -45.0f);
    EXPECT_FLOAT_EQ(hsv->getLayerValue(), 12.0f);
    EXPECT_FLOAT_EQ(hsv->getAdjustment(AM_Graphic::HUE), 0.4f);
    EXPECT_EQ(stack->getLayerCount(), 3);
}

TEST(GuiScriptReaderFilters, TheGraphicControlIsMadeFromItsRowAndReadsItsBlendMode)
{
    AM_ScriptTestEditor editor;
    editor.read("CONTROL type='GraphicControl' name='Bench' bounds='0 0 128 128'\n"
                "PROPERTY control='Bench' name='blendMode' id='0' value='multiply'\n");
    auto* control = dynamic_cast<AM_ViewGraphicControl*>(editor.find("Bench"));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->getBlendMode(), 2);
}

} // namespace
