#pragma once
// AM_View_Keyboard ("Keyboard", 720 x 108): the on-screen piano of 61 keys,
// notes 36 to 96. A click plays a note by writing the note number and then
// the velocity through its ports; the keys the engine reports as held are
// drawn with per-key graphics, polled from a 16-byte key map.
//
// Design notes:
// - Note protocol: a click on a key the engine shows as held sends that
//   note with velocity 0. Any other click first releases the keyboard's
//   own sounding note (old note, velocity 0), then sends the new note and
//   its velocity. A click on a held key also releases the keyboard's own
//   previous note first when that is another note, so none is left hanging.
// - Velocity: 127 at the top row of a key, down to 1 at the bottom of its
//   span (a black key's span is its own height).
// - Lower zone: a point on an octave's right edge plays that octave's last
//   white key (B); the upper corner right of the top C (where a C sharp
//   would start) plays the top C, so no note above the 61 keys is sent.
// - Polls (KeyMeter, VelMeter, KeyPressed) run on the timer while shown;
//   the key map is read whole through the bridge (AM_KeyboardTables).
// - Threads: the editor (host main) thread only.

#include "AM_View/AM_ViewControl.h"

#include <cstdint>

class AM_View_Keyboard : public AM_ViewControl {
public:
    static constexpr int32_t PORT_KEY_METER = 0;
    static constexpr int32_t PORT_VEL_METER = 1;
    static constexpr int32_t PORT_INTERNAL_KEY = 2;
    static constexpr int32_t PORT_INTERNAL_VEL = 3;
    static constexpr int32_t PORT_KEY_PRESSED = 4;
    static constexpr int32_t COLOUR_BACKGROUND = 0;
    static constexpr int32_t COLOUR_BORDER = 1;
    static constexpr int32_t GRAPHIC_BACKGROUND = 0;
    static constexpr int32_t GRAPHIC_VALUE = 1;
    static constexpr int32_t GRAPHIC_TOP_KEY = 3;
    /// Held image of semitone s: graphic GRAPHIC_KEY + s.
    static constexpr int32_t GRAPHIC_KEY = 4;
    static constexpr int32_t FIRST_NOTE = 36;

    struct NoteAt {
        int32_t note = 0;
        int32_t velocity = 0;
    };

    /// [main] "Keyboard <id>": five ports, three colours, sixteen graphics, timer ticks.
    AM_View_Keyboard(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] The registry entry "Keyboard".
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    const char* getTypeName() const override { return "Keyboard"; }
    /// [main] Ports 0 to 3 keep their value; then the base.
    void parameterValueChanged(int32_t port, const void* value) override;
    /// [main] Plays the note under the point; never takes the drag.
    bool mouseDown(const float point[2], int32_t modifiers) override;
    void doubleClick(const float point[2], int32_t modifiers) override;
    void mouseDrag(const float[2]) override {}
    void mouseUp(const float[2]) override {}
    void mouseWheel(float, int32_t) override {}
    /// [main] Polls the meters and the key map while shown.
    void onTimer() override;
    void boundsChanged() override;
    void draw(AM_Context& context) override;
    int32_t buildEditMenu(const float point[2], bool show) override;
    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;

    /// [main] The geometry from the bounds (called on every size change).
    void computeGeometry();
    /// [main] Note and velocity under a point relative to the top-left corner.
    NoteAt noteAt(float x, float y) const;

    float keyMeter = 60.0f;
    float velMeter = 64.0f;
    float internalKey = 0.0f;
    float internalVel = 0.0f;
    int32_t keyCount = 61;
    float whiteKeyWidth = 0.0f;
    float blackKeyWidth = 0.0f;
    float octaveWidth = 0.0f;
    float keyEdges[12] = {};
    int32_t whiteCount = 0;
    int32_t blackCount = 0;
    int32_t octaveCount = 0;
    float blackKeyHeight = 0.0f;
    uint8_t pressedKeys[16] = {};

private:
    void send(int32_t port, float value);
    void play(const float point[2]);
};
