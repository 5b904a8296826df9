#pragma once
// The three stacked graphics of the knob and the rotary switch: a background,
// a foreground and a pointer, the foreground and the pointer each drawn in a
// blend mode of its own (the inspector rows "foreGroundBlend" and
// "pointerBlend", which both controls list first). Both controls declare
// these slots in this order.

#include "AM_View/Controls/Filters/AM_ImageFilterTarget.h"
#include "AM_View/GuiObject/AM_GuiObject.h"
#include "AudioModulesFrame/AM_SharedTables.h"
#include "graphics/AM_Context.h"

#include <algorithm>
#include <cstdint>

struct AM_KnobGraphics {
    static constexpr int32_t GRAPHIC_BACKGROUND = 0;
    static constexpr int32_t GRAPHIC_FOREGROUND = 1;
    static constexpr int32_t GRAPHIC_POINTER = 2;
    static constexpr int32_t GRAPHIC_COUNT = 3;
    /// The slot names, by the numbers above.
    static constexpr char SLOT_NAMES[GRAPHIC_COUNT][32] = {"KnobBackground", "KnobForeGround", "KnobForePointer"};

    /// [main] The two blend rows of the inspector into out; their count.
    int32_t blendPropertyRows(PropertyEntry* out)
    {
        const auto blends = AM_ImageFilterTarget::blendModeChoices();
        out[0] = makePropertyRow("foreGroundBlend", PropertyEntry::INTEGER, &foreGroundBlend, 0, 12, 0, 1, blends);
        out[1] = makePropertyRow("pointerBlend", PropertyEntry::INTEGER, &pointerBlend, 0, 12, 0, 0.01f, blends);
        return 2;
    }

    /// The blend modes of the foreground and the pointer (0: the context's own).
    int32_t foreGroundBlend = 0;
    int32_t pointerBlend = 0;

    /// [main] draw() with the context in blend mode `mode` (held to the known
    /// modes) and the context's mode restored after; mode 0 draws in the
    /// context's mode as it stands.
    template <typename Draw>
    static void withBlendMode(AM_Context& context, int32_t mode, Draw&& draw)
    {
        const int32_t blend = std::clamp(mode, 0, static_cast<int32_t>(BlendModeNames.size()) - 1);
        if (blend == 0) {
            draw();
            return;
        }
        const int32_t kept = context.getBlendMode();
        context.setBlendMode(blend);
        draw();
        context.setBlendMode(kept);
    }
};
