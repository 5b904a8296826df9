#pragma once
// AM_View_EncoderRGB ("EncoderRGB", 64 x 64): the on-screen twin of an
// endless rotary encoder with a push button and a coloured light. The wheel
// turns it through 24 detents that wrap (port 0); a click presses its
// button (port 4); its face shows the colour of three polled meter values
// (ports 1 to 3) as a ring, or as a square pad in "Pad Mode".
//
// Design notes:
// - Button states: idle -> pressed by an ordinary click -> idle three
//   timer ticks later (1.0 at the press, 0.0 at the end of the pulse,
//   however long the mouse button is held: the press is not kept, so no
//   release follows). Idle -> latched by an alternate click (modifier 2) ->
//   the next press clears the latch and its release sends 0.0.
// - Undo: a run of wheel steps is one step (the base's wheel records);
//   the button's pulse is no edit, so port 4 stays out of the press and
//   wheel records and a click leaves no step.
// - A position arriving from the engine is stored as it comes (30 stays 30);
//   the wheel wraps what it turns into 0..23.
// - Colour ports are kind-3 meters, read on every tick through the
//   bridge's atomic meter read; unconnected ones keep black.
// - Threads: the editor (host main) thread only; the timer work allocates nothing.

#include "AM_View/AM_ViewControl.h"

#include <cstdint>

class AM_View_EncoderRGB : public AM_ViewControl {
public:
    static constexpr int32_t PORT_POSITION = 0;
    static constexpr int32_t PORT_RED = 1;
    static constexpr int32_t PORT_GREEN = 2;
    static constexpr int32_t PORT_BLUE = 3;
    static constexpr int32_t PORT_BUTTON = 4;
    static constexpr int32_t GRAPHIC_BACKGROUND = 0;
    /// Detent positions of one turn.
    static constexpr int32_t POSITIONS = 24;
    /// Timer ticks an ordinary click holds the button.
    static constexpr int32_t PULSE_TICKS = 3;

    /// [main] "EncoderRGB <id>": five ports, one graphic, in the timer chain.
    AM_View_EncoderRGB(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] The registry entry "EncoderRGB".
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    const char* getTypeName() const override { return "EncoderRGB"; }
    /// [main] "Pad Mode", then the base rows.
    int32_t getPropertyNames(PropertyEntry* out) override;
    /// [main] Port 0 stores the rounded position, ports 1 to 3 the colour;
    /// then the base.
    void parameterValueChanged(int32_t port, const void* value) override;
    /// [main] The button (see the design notes); true only for an alternate
    /// click and for the press that ends a latch.
    bool mouseDown(const float point[2], int32_t modifiers) override;
    void mouseDrag(const float point[2]) override;
    /// [main] Latched: nothing; otherwise the button is released (0.0).
    void mouseUp(const float point[2]) override;
    /// [main] Nothing: a double click neither presses nor releases.
    void doubleClick(const float point[2], int32_t modifiers) override;
    /// [main] Turns the position by the steps, wrapped into 0..23, and sends it.
    void mouseWheel(float step, int32_t modifiers) override;
    /// [main] The pulse's countdown, then the colour polling.
    void onTimer() override;
    void draw(AM_Context& context) override;
    /// [main] The button's port is not recorded for undo.
    bool recordsUndoOfPort(int32_t port) const override { return port != PORT_BUTTON; }

    int32_t getPosition() const { return position; }
    bool isPressed() const { return pressed; }
    bool isLatched() const { return latched; }
    float getRed() const { return red; }
    float getGreen() const { return green; }
    float getBlue() const { return blue; }

    bool padMode = false;

private:
    void sendButton(float value);

    int32_t position = 0;
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    int32_t releaseCountdown = 0;
    bool pressed = false;
    bool latched = false;
};
