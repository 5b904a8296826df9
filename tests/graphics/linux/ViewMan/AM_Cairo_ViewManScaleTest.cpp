// The Linux view manager at a scale: a pane that keeps its children in an
// off-screen image draws as the same pane drawn live.

#include "graphics/linux/ViewMan/AM_Cairo_ViewMan.h"

#include "AM_View/support/AM_HeadlessViewMan.h"
#include "AM_View/Controls/Panes/AM_View_Pane.h"
#include "AM_View/support/AM_LogCapture.h"
#include "graphics/linux/AM_CairoTestSupport.h"
#include "graphics/linux/AM_Cairo_Context.h"
#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// A pane at (40, 20), its image cached or not, with a red child inside it
// off the whole-unit grid (its edges show a stretched image) and a label
// whose text runs past its clip, and a blue pane beside it that draws
// straight onto the window.
std::string skin(bool cached)
{
    return std::string("COLOUR name='back' rgba='202830ff'\n"
                       "COLOUR name='paneBack' rgba='40a040ff'\n"
                       "COLOUR name='red' rgba='e04040ff'\n"
                       "COLOUR name='blue' rgba='4060e0ff'\n"
                       "CONTROL type='Pane' name='Skin' bounds='0 0 200 100' parent='root' layerMask='ffffffff'\n"
                       "PROPERTY control='Skin' name='colours' id='0' value='back'\n"
                       "PROPERTY control='Skin' name='colours' id='1' value='none'\n"
                       "CONTROL type='Pane' name='Cached' bounds='40 20 100 60' parent='Skin' layerMask='ffffffff'\n"
                       "PROPERTY control='Cached' name='useOffscreen' id='0' value='") +
           (cached ? "YES" : "NO") +
           "'\n"
           "PROPERTY control='Cached' name='colours' id='0' value='paneBack'\n"
           "PROPERTY control='Cached' name='colours' id='1' value='none'\n"
           "CONTROL type='Pane' name='Inner' bounds='10.5 10.5 29 19' parent='Cached' layerMask='ffffffff'\n"
           "PROPERTY control='Inner' name='colours' id='0' value='red'\n"
           "PROPERTY control='Inner' name='colours' id='1' value='none'\n"
           "CONTROL type='Label' name='Long' bounds='45 35 20 10' parent='Cached' layerMask='ffffffff'\n"
           "PROPERTY control='Long' name='labeltext' id='0' value='WWWWWWWWWWWW'\n"
           "CONTROL type='Pane' name='Live' bounds='150 20 40 40' parent='Skin' layerMask='ffffffff'\n"
           "PROPERTY control='Live' name='colours' id='0' value='blue'\n"
           "PROPERTY control='Live' name='colours' id='1' value='none'\n";
}

// The Linux view manager over a 200 x 100 skin, without a window: its
// context draws into an image of its own. The scale is set before the
// editor opens (a skin opened at "GScale") or after its first draw.
struct ScaledEditor {
    ScaledEditor(bool cached, float scale, bool scaleBeforeOpen)
    {
        engine.addParameter("PCore", "UI_op", "UI Operations", AM_ParamTypeInteger, 0, 1000000, 4);
        engine.addParameter("PCore", "GScale", "GUI Scale", AM_ParamTypeInteger, -3, 10, 0);
        const std::string resources = AM_Test::makeTempDir("resources");
        EXPECT_TRUE(AM_Test::writeFile(resources + "/Drumkrake.txt", skin(cached)));
        vm = std::make_unique<AM_Cairo_ViewMan>(&bridge, 0, nullptr, nullptr);
        vm->setProductInfo(AM_HeadlessViewMan::testProductIdentity());
        vm->setResourcePath(AM_ViewResource::FOLDER, resources);
        AM_LogCapture log;
        vm->getCairoContext().createOwnSurface(200, 100);
        if (scaleBeforeOpen) {
            vm->getCairoContext().setScale(scale);
            vm->setScale(scale);
        }
        float rect[4] = {0, 0, 200, 100};
        vm->openGUI(rect);
        vm->setRescaleCountdown(0);
        vm->setScale(scaleBeforeOpen ? scale : 1.0f);
        vm->redrawAll();
        if (!scaleBeforeOpen) {
            vm->setScale(scale);
            vm->redrawAll();
        }
        EXPECT_EQ(log.take(), "");
    }
    ~ScaledEditor()
    {
        vm->closeGUI();
        vm.reset();
    }
    AM_Cairo_Context& context() { return vm->getCairoContext(); }

    AM_FakeEngine engine;
    AM_HeadlessBridge bridge{engine};
    std::unique_ptr<AM_Cairo_ViewMan> vm;
};

// Pixels of two draws of the same size whose colour differs visibly.
int differingPixels(AM_Cairo_Context& a, AM_Cairo_Context& b, int width, int height)
{
    int off = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto p = AM_CairoTest::pixelOf(a, x, y);
            const auto q = AM_CairoTest::pixelOf(b, x, y);
            off += std::abs(p.red - q.red) > 8 || std::abs(p.green - q.green) > 8 || std::abs(p.blue - q.blue) > 8;
        }
    }
    return off;
}

// Guards the cached pane at a scale: its image was made at one unit per
// pixel, so at 2 its children were drawn at twice the size into it (cut
// off and misplaced), or, made before the scale changed, stretched blurred.
// A child's clip once landed at its editor position in the image, which
// starts at the pane's: the label's text showed past its end.
TEST(CairoViewManScale, ACachedPaneDrawsAsTheSamePaneDrawnLiveAtEveryScale)
{
    struct Case {
        float scale;
        bool scaleBeforeOpen;
    };
    for (const Case c : {Case{1.0f, false}, Case{2.0f, true}, Case{2.0f, false}, Case{1.5f, true}}) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << (c.scaleBeforeOpen ? " before" : " after"));
        ScaledEditor cached(true, c.scale, c.scaleBeforeOpen);
        ScaledEditor live(false, c.scale, c.scaleBeforeOpen);
        const int width = cairo_image_surface_get_width(cached.context().getOwnSurface());
        const int height = cairo_image_surface_get_height(cached.context().getOwnSurface());
        ASSERT_EQ(width, static_cast<int>(200 * c.scale));
        ASSERT_EQ(height, static_cast<int>(100 * c.scale));
        EXPECT_EQ(differingPixels(cached.context(), live.context(), width, height), 0);
        // The middle of the cached pane's child is the child's red.
        const auto inner = AM_CairoTest::pixelOf(cached.context(), static_cast<int>(65 * c.scale),
                                                 static_cast<int>(40 * c.scale));
        EXPECT_GT(inner.red, 200);
        EXPECT_LT(inner.green, 100);
    }
}

} // namespace
