#pragma once
// AM_View_SplineEQ ("SplineEQ_View", 221 x 117): a four-band parametric
// EQ display over a logarithmic frequency axis (20 Hz .. 20 kHz) and a
// linear gain axis (-12 .. +12 dB). Each band (low shelf, two peaks, high
// shelf) is a second-order filter (bilinear transform with a tangent
// prewarp) evaluated on the unit circle at a fixed 48 kHz; its magnitude in
// dB at 202 columns is smoothed into one point per pixel column by a
// natural cubic spline. The summed curve is the bands in series.
//
// Design notes:
// - Ports: "Freq Band 1..8" (semitones above 55 Hz), "Gain Band 1..8"
//   (dB), "Q Band 1..8" (0..100), "Global Gain", "Snapshot Morph",
//   "Morph Gain 1", all float (kind 1). Only bands 1 to 4 exist: values of
//   bands 5 to 8 and of the morph ports are ignored.
// - States: idle; hovering (pointer over a handle); dragging (after a
//   press on a handle, until the release). While hovering or dragging,
//   engine values are held back so a handle never jumps under the
//   pointer: the latest value of each port is kept and applied when both
//   end, so the display is never left stale. The wheel takes a held-back
//   Q of its band first.
// - The handle positions and band curves are those of the last draw; the
//   hit tests use them, so a press before the first draw hits nothing.
// - Drawing changes only those caches; every draw recomputes everything.
// - Threads: the editor (host main) thread only.

#include "AM_View/Controls/Text/AM_FontControl.h"
#include "graphics/AM_GraphicsTypes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

/// [any] tan(x) for 0 <= x < pi/2 as a rational function (about six digits).
inline float fastTan(float x) noexcept
{
    return 0.7197523f * x * (x + 3.4828176f) * (x - 3.1587996f) * (x - 16.588167f) /
           ((x + 9.960001f) * (x + 1.5766185f) * (x - 1.5707970f) * (x - 5.3251066f));
}

class AM_View_SplineEQ : public AM_FontControl {
public:
    struct Band {
        /// 0 peak, 2 low shelf, 4 high shelf.
        int32_t type = 0;
        float frequencyHz = 0.0f;
        /// The Freq port's value: semitones above 55 Hz.
        float pitch = 0.0f;
        float gainDb = 0.0f;
        float q = 1.0f;
        /// 0..100, the value last sent on the Q port by the wheel.
        float qValue = 0.0f;
        int32_t id = 0;
    };

    static constexpr int32_t BAND_PORTS = 8;
    static constexpr int32_t BANDS = 4;
    static constexpr int32_t PORT_FREQ = 0;
    static constexpr int32_t PORT_GAIN = BAND_PORTS;
    static constexpr int32_t PORT_Q = 2 * BAND_PORTS;
    static constexpr int32_t PORT_GLOBAL_GAIN = 3 * BAND_PORTS;
    static constexpr int32_t PORT_COUNT = 3 * BAND_PORTS + 3;
    static constexpr float SAMPLE_RATE = 48000.0f;
    // Colour slots (of band position k: + k).
    static constexpr int32_t COLOUR_ZERO_LINE = 1;
    static constexpr int32_t COLOUR_MIXED = 2;
    static constexpr int32_t COLOUR_HANDLE = 3;
    static constexpr int32_t COLOUR_CURVE = 7;
    static constexpr int32_t COLOUR_FILL = 11;
    static constexpr int32_t COLOUR_HOVERED_HANDLE = 15;
    static constexpr int32_t COLOUR_HOVERED_CURVE = 19;
    static constexpr int32_t COLOUR_HOVERED_FILL = 23;
    static constexpr int32_t COLOUR_COUNT = 27;

    /// [main] "EQ_Spline_View <id>", 27 ports, 27 colours, one graphic, no
    /// timer; the plot from the bounds; the four bands.
    AM_View_SplineEQ(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] The registry entry "SplineEQ_View".
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    const char* getTypeName() const override { return "SplineEQ_View"; }
    /// [main] Null for every port: the values live in the engine.
    const void* getPortValuePointer(int32_t port) override;
    /// [main] The value mapping (held back while hovering or dragging).
    void parameterValueChanged(int32_t port, const void* value) override;
    bool mouseDown(const float point[2], int32_t modifiers) override;
    void mouseDrag(const float point[2]) override;
    void mouseUp(const float point[2]) override;
    /// [main] Every band under the pointer back to 0 dB, as one undo step.
    void doubleClick(const float point[2], int32_t modifiers) override;
    /// [main] Over a hovered handle: the band's Q by one step of its 0..100 value.
    void mouseWheel(float step, int32_t modifiers) override;
    bool mouseEntered(const float previous[2], const float point[2]) override;
    void mouseMovedInside(const float previous[2], const float point[2]) override;
    void mouseExited(const float previous[2], const float point[2]) override;
    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;
    void draw(AM_Context& context) override;
    void boundsChanged() override;

    /// [main] One band's response curve in plot coordinates into curve; its
    /// handle position (control coordinates) into handle and appended to the
    /// handle positions.
    virtual void computeBandCurve(std::vector<Point>& curve, Point& handle, Band band);
    /// [main] The bands in series, one point per plot column.
    std::vector<Point> computeMixedCurve(const std::vector<std::vector<Point>>& curves) const;

    // The value maps (plot coordinates).
    float xOfFrequency(float hz) const;
    float frequencyOfX(float x) const;
    float yOfGain(float db) const;
    float gainOfY(float y) const;
    /// [any] Q port value 0..100 to q and back.
    static float qOfValue(float value);
    static float valueOfQ(float q);
    /// [any] A frequency as the Freq port's semitones above 55 Hz.
    static float pitchOfFrequency(float hz);

    const std::vector<Band>& getBands() const { return bands; }
    const std::vector<Point>& getHandlePositions() const { return handlePositions; }
    const std::vector<std::vector<Point>>& getBandCurves() const { return bandCurves; }
    float getGlobalGainOffset() const { return globalGainOffset; }
    int32_t getHoverIndex() const { return hoverIndex; }
    bool isHovering() const { return hovering; }
    bool isDragging() const { return dragging; }
    Rect getPlot() const { return Rect{plotX, plotY, plotWidth, plotHeight}; }

private:
    int32_t hitHandle(const float point[2]) const;
    void applyValue(int32_t port, float v);
    /// [main] Applies the values held back while hovering or dragging.
    void applyHeldValues();
    void drawLabel(AM_Context& context, const Band& band, Point centre);

    std::vector<Band> bands;
    float globalGainOffset = 0.0f;
    std::vector<std::vector<Point>> bandCurves;
    std::vector<Point> handlePositions;
    int32_t dragIndex = 0;
    int32_t hoverIndex = -1;
    float plotHeight = 0.0f;
    float plotWidth = 0.0f;
    float plotX = 0.0f;
    float plotY = 0.0f;
    float margin = 8.0f;
    float minFrequency = 20.0f;
    float maxFrequency = 20000.0f;
    float minGain = -12.0f;
    float maxGain = 12.0f;
    float handleRadius = 8.0f;
    bool dragging = false;
    bool hovering = false;
    /// The latest engine value of each port held back during a gesture.
    std::array<std::optional<float>, PORT_COUNT> heldValues{};
};
