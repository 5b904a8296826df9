#pragma once
// AM_View_KeyboardV2 ("KeyboardV2", 720 x 108): the second on-screen
// keyboard. It plays through the same ports and note protocol as
// AM_View_Keyboard but takes its geometry from its key graphics, glides
// across keys, releases notes on mouse-up (controlMode 1), fades held keys
// by their velocity and carries twelve quantize buttons under the first
// octave, set one by one or from a menu of fifteen scales ("QuantizeBits").
//
// Design notes:
// - Geometry comes from graphics 0 (the keyboard image) and 3 ("key_wp"):
//   computed on every size change, after every property line and at the
//   first drawing of a control not yet built from the GUI script. Without
//   either, or with one of size 0 (a failed load), the keyboard is not
//   loaded: it draws its background only, takes no input and logs one line.
// - Keys: 12 x (white keys of the image div 7) + 1, at most MAX_KEYS (the
//   top note stays inside the 128-note tables); every note is kept inside
//   the keys.
// - Velocity: 0 at the top of a key, 127 at its bottom (the opposite of
//   AM_View_Keyboard). Port values that name no note (outside 0..127, NaN)
//   leave the velocity table alone.
// - A press on a key the engine shows as held sends it with velocity 0; the
//   keyboard's own sounding note, when it is another, is released first.
// - The quantize buttons are laid out with the geometry (squares at the
//   bottom of the first octave's key images).
// - Threads: the editor (host main) thread only.

#include "AM_View/AM_ViewControl.h"
#include "graphics/AM_GraphicsTypes.h"

#include <cstdint>

class AM_View_KeyboardV2 : public AM_ViewControl {
public:
    static constexpr int32_t PORT_KEY_METER = 0;
    static constexpr int32_t PORT_VEL_METER = 1;
    static constexpr int32_t PORT_INTERNAL_KEY = 2;
    static constexpr int32_t PORT_INTERNAL_VEL = 3;
    static constexpr int32_t PORT_KEY_PRESSED = 4;
    static constexpr int32_t PORT_QUANTIZE = 5;
    static constexpr int32_t COLOUR_QUANTIZE = 3;
    static constexpr int32_t GRAPHIC_BACKGROUND = 0;
    static constexpr int32_t GRAPHIC_TOP_KEY = 3;
    static constexpr int32_t GRAPHIC_KEY = 4;
    static constexpr int32_t GRAPHIC_BLACK_WIDTH = 5;
    static constexpr int32_t FIRST_NOTE = 36;
    /// Seven octaves and a top C: the top note, 120, stays inside the tables.
    static constexpr int32_t MAX_KEYS = 85;
    static constexpr int32_t SCALE_COUNT = 15;
    static constexpr int32_t CLEAR_ARGUMENT = 100;

    struct Scale {
        char name[32];
        char pattern[32];
    };
    static const Scale SCALES[SCALE_COUNT];

    struct NoteAt {
        int32_t note = 0;
        int32_t velocity = 0;
    };

    /// [main] "KeyboardV2 <id>": six ports, four colours, sixteen graphics, timer ticks.
    AM_View_KeyboardV2(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] The registry entry "KeyboardV2".
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    const char* getTypeName() const override { return "KeyboardV2"; }
    int32_t getPropertyNames(PropertyEntry* out) override;
    void connectParameter(int32_t port, const ParamDef* p) override;
    void parameterValueChanged(int32_t port, const void* value) override;
    bool mouseDown(const float point[2], int32_t modifiers) override;
    void doubleClick(const float point[2], int32_t modifiers) override;
    void mouseDrag(const float point[2]) override;
    void mouseUp(const float point[2]) override;
    void mouseWheel(float, int32_t) override {}
    void onTimer() override;
    void boundsChanged() override;
    void draw(AM_Context& context) override;
    void drawLockMarker(AM_Context& context, const float rect[4]) override;
    int32_t buildEditMenu(const float point[2], bool show) override;
    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;
    void writeLayoutProperties(std::FILE* file) override;
    void readLayoutProperty(const char* key, int32_t id, const char* value) override;

    /// [main] The geometry from the graphics and the bounds; false (not
    /// loaded) without usable graphics 0 and 3.
    bool computeGeometry();
    bool isLoaded() const { return loaded; }
    /// [main] Note and velocity under a point relative to the top-left corner.
    NoteAt noteAt(float x, float y) const;
    /// [any] The pitch classes of scale `index` from root, as a 12-bit mask.
    static int32_t scaleMask(int32_t index, int32_t root);
    /// Quantize button s (0..11) in editor coordinates.
    Rect quantizeButton(int32_t s) const;

    float keyMeter = 60.0f;
    float velMeter = 64.0f;
    float internalKey = 0.0f;
    float internalVel = 0.0f;
    float relHeightSeparation = 0.0f;
    /// Skin property "quantizeRow": the height of a strip under the keys that
    /// holds the twelve quantize buttons side by side (C to B across the first
    /// octave), so none of them lies over a key; 0 (the default) lays each
    /// button at the foot of its key.
    float quantizeRowHeight = 0.0f;
    /// [any] The keys' height: the control's less the quantize strip.
    float keysHeight() const;
    float whiteKeyWidth = 0.0f;
    float blackKeyWidth = 0.0f;
    float keyLeft[12] = {};
    float blackKeyHeight = 0.0f;
    uint8_t pressedKeys[16] = {};
    float graphicScale = 1.0f;
    int32_t backgroundWhiteKeys = 0;
    int32_t keyCount = 61;
    float octaveWidth = 0.0f;
    float blackKeyCentre[5] = {0.13f, 0.3f, 0.55f, 0.71f, 0.87f};
    int32_t controlMode = 1;
    float velocities[128] = {};
    float velocityEffectOnAlpha = 0.0f;
    bool quantizeConnected = false;
    int32_t quantizeMask = 0xFF5;
    int32_t clickedButton = -1;

private:
    void send(int32_t port, float value);
    void reportNotLoaded();
    bool play(const float point[2]);
    void glide(const float point[2]);
    void storeVelocity(float note, float value);
    float opacityOf(int32_t note) const;

    /// Relative to the control's top-left corner.
    Rect buttons[12] = {};
    bool loaded = false;
    bool reportedMissing = false;
    /// While the base writes or reads the script lines: the inspector rows
    /// are left out, as the control writes and reads its own lines.
    bool scriptPass = false;
};
