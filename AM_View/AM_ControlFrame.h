#pragma once
// The frame most controls draw under their content, from three of their
// slots (AM_ViewControl_Slots.cpp).

#include <cstdint>

class AM_Context;
class AM_ViewControl;
struct Rect;

namespace AM_ControlFrame {

/// [main] Over whole: control's graphic in slot graphic drawn, its colour
/// in slot fill filled and its colour in slot border stroked one pixel wide
/// inside whole, each when the slot is set.
void draw(const AM_ViewControl& control, AM_Context& context, const Rect& whole, int32_t graphic, int32_t fill,
          int32_t border);

} // namespace AM_ControlFrame
