#pragma once
// The three stacked graphics of the knob and the rotary switch: a background,
// a foreground and a pointer, the foreground and the pointer each drawn in a
// blend mode of its own (the inspector rows "foreGroundBlend" and
// "pointerBlend"). Both controls declare these slots in this order.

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
