// One S-shaped cable in every weight (rows) and transparency (columns),
// at GUI scale 1 and 2, against golden images drawn by this painter
// (AM_UPDATE_GOLDEN=1 rewrites them).

#include "AM_View/Controls/Wires/AM_View_Wires.h"

#include "AM_View/support/AM_ControlRig.h"
#include "graphics/AM_Colour.h"
#include "graphics/linux/AM_CairoTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(WireGolden, EveryWeightAndTransparencyAtScaleOneAndTwo)
{
    for (const int32_t scale : {1, 2}) {
        AM_Wires::resetForTests();
        AM_ControlRig rig;
        AM_Colour orange(&rig.viewMan, "cable", 0xFF8800FF);
        AM_OffscreenSurface surface(400 * scale, 320 * scale, 0xD0D8E0FF);
        surface.context.setScale(static_cast<float>(scale));
        const float all[4] = {0, 0, 400, 320};
        for (int32_t weight = 0; weight < 4; ++weight) {
            for (int32_t transparency = 0; transparency < 4; ++transparency) {
                AM_Wires::setWeight(weight);
                AM_Wires::setTransparency(transparency);
                const float x = 15.0f + 100.0f * static_cast<float>(transparency);
                const float y = 10.0f + 78.0f * static_cast<float>(weight);
                // Ends at different heights: the curve sags and turns like an S.
                Point points[AM_Wires::MAX_CABLE_POINTS];
                const int32_t n = AM_Wires::computeCablePoints({x, y + 8}, {x + 70, y + 40}, points);
                AM_Wires::drawCable(all, surface.context, points, n, &orange);
            }
        }
        AM_CairoTest::expectMatchesGoldenIn(surface.context.getOwnSurface(), "controls/y1",
                                            "wire-styles-scale" + std::to_string(scale));
    }
}

} // namespace
