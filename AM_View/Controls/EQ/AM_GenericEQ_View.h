#pragma once
// The shaped EQ displays: the band shapes they draw, the generic EQ view
// ("GenericEQ_View", up to eight bands in six configurations chosen by the
// names of an "EQ Mode" parameter's values) and the fixed four- and
// six-band views ("EQView", "EQ6_View") whose handles are skin graphics.
//
// Design notes:
// - Band shapes: no filter is evaluated. Each band is a stylised lift per
//   curve point (a bump, a shelf or a pass edge) from its frequency (0..100,
//   point i = two pixels), gain (one unit two pixels) and Q (0..100), added
//   to what the buffer already holds, so bands sum. Screen y grows
//   downward: a lift L lowers a point's y by L x sy. The generic view scales
//   the shapes with its size (the scaled variant, trunc(101 sx) points); the
//   fixed views use 101 points unscaled. Float evaluation in the order given
//   in AM_GenericEQ_View.cpp, so the table tests compare exact values.
// - Values: the views keep their own copies of the edited values (what
//   getPortValuePointer answers), stored raw from parameterValueChanged;
//   every edit goes through setPortValue, which stores them at once.
// - Undo: a press records every connected port (the control base), so a
//   drag, a Q drag and the Control-click re-send are one step each. Menu
//   commands arrive after the release and record their own step: one
//   "Change Parameter" record per parameter they set, then the step closes;
//   the double-click reset likewise.
// - Clipboards: one per class, process-wide (25, 13 and 19 values), shared
//   by every editor of the process; main thread only.
// - Threads: the editor (host main) thread only.

#include "AM_View/Controls/Text/AM_FontControl.h"
#include "graphics/AM_GraphicsTypes.h"

#include <array>
#include <cstdint>
#include <vector>

/// The band shapes of the shaped EQ views.
namespace AM_EqBandShapes {

/// Band codes of these views (not indexes of EqBandTypeNames).
enum Code : int32_t { PEAK = 0, BAND_PASS = 1, LOW_SHELF = 2, LOW_PASS = 3, HIGH_SHELF = 4, HIGH_PASS = 5 };

/// Which view's copy of the shapes: they differ in scaling and in how the
/// high pass maps its mirrored index.
struct Variant {
    enum Kind : int32_t { SCALED, SIX_BAND, FOUR_BAND };
    Kind kind = SCALED;
    /// The generic view's width / 221 and height / 117; 1 for the fixed views.
    float sx = 1.0f;
    float sy = 1.0f;
};

/// [any] One shape added to the n points of `points` (only y is touched):
/// centre xc (sx x frequency in the scaled variant), g twice the gain, q
/// the Q value. Nothing is written outside the n points.
void addPeak(Point* points, int32_t n, float xc, float g, float q, const Variant& variant);
void addLowShelf(Point* points, int32_t n, float xc, float g, float q, const Variant& variant);
void addHighShelf(Point* points, int32_t n, float xc, float g, float q, const Variant& variant);
void addLowPass(Point* points, int32_t n, float xc, float g, float q, const Variant& variant);
void addHighPass(Point* points, int32_t n, float xc, float g, float q, const Variant& variant);
void addBandPass(Point* points, int32_t n, float xc, float g, float q, const Variant& variant);
/// [any] The shape of code; any other code adds nothing.
void addBand(Point* points, int32_t n, int32_t code, float xc, float g, float q, const Variant& variant);

} // namespace AM_EqBandShapes

/// What the generic and the fixed EQ views share.
namespace AM_EqViews {

/// [main] count ports set as one undo step: one "Change Parameter" record
/// per connected port before the first value is set.
void setPortsAsOneStep(AM_ViewControl& view, AM_ViewManBase* viewMan, const int32_t* portList, const float* values,
                       int32_t count);
/// [main] The clipboards are shared without a lock: the editor's main
/// thread only (checked in debug builds).
void assertClipboardThread();
/// [main] The shape of band code through the view's own shape hook (its
/// add...Shape); any other code adds nothing.
template <typename View>
void addBandShape(View& view, Point* points, int32_t n, int32_t code, float xc, float g, float q)
{
    switch (code) {
    case AM_EqBandShapes::PEAK: view.addPeakShape(points, n, xc, g, q); break;
    case AM_EqBandShapes::BAND_PASS: view.addBandPassShape(points, n, xc, g, q); break;
    case AM_EqBandShapes::LOW_SHELF: view.addLowShelfShape(points, n, xc, g, q); break;
    case AM_EqBandShapes::LOW_PASS: view.addLowPassShape(points, n, xc, g, q); break;
    case AM_EqBandShapes::HIGH_SHELF: view.addHighShelfShape(points, n, xc, g, q); break;
    case AM_EqBandShapes::HIGH_PASS: view.addHighPassShape(points, n, xc, g, q); break;
    default: break;
    }
}

} // namespace AM_EqViews

/// A recognised configuration of the generic view: the mode value it
/// belongs to and its band codes.
struct AM_EqFilterConfiguration {
    int32_t value = 0;
    std::array<int32_t, 6> types{};
    int32_t count = 0;
};

class AM_View_GenericEQ_View : public AM_FontControl {
public:
    static constexpr int32_t MAX_BANDS = 8;
    static constexpr int32_t PORT_FREQ = 0;
    static constexpr int32_t PORT_GAIN = 8;
    static constexpr int32_t PORT_Q = 16;
    static constexpr int32_t PORT_OUTPUT_GAIN = 24;
    static constexpr int32_t PORT_METER_FREQ = 25;
    static constexpr int32_t PORT_METER_GAIN = 33;
    static constexpr int32_t PORT_METER_Q = 41;
    static constexpr int32_t PORT_METER_OUTPUT_GAIN = 49;
    static constexpr int32_t PORT_MODE = 50;
    static constexpr int32_t PORT_COUNT = 51;
    /// Values of the clipboard: ports 0 to 24.
    static constexpr int32_t CLIPBOARD_SIZE = 25;
    /// Entries of the mode-text table; a mode parameter with more values
    /// has its first ten recognised (logged once).
    static constexpr int32_t MODE_TEXT_ENTRIES = 10;
    static constexpr float BASE_WIDTH = 221.0f;
    static constexpr float BASE_HEIGHT = 117.0f;

    // Colour slots.
    static constexpr int32_t COLOUR_BACKGROUND = 0;
    static constexpr int32_t COLOUR_BORDER = 1;
    static constexpr int32_t COLOUR_VALUE = 2;
    static constexpr int32_t COLOUR_METER = 3;
    static constexpr int32_t COLOUR_HANDLE = 4; // + band
    static constexpr int32_t COLOUR_HANDLE_OUTLINE = 12;
    static constexpr int32_t COLOUR_HANDLE_TEXT = 13;
    static constexpr int32_t COLOUR_FILL = 14;    // + band
    static constexpr int32_t COLOUR_OUTLINE = 22; // + band
    static constexpr int32_t COLOUR_NEUTRAL_LINE = 30;
    static constexpr int32_t COLOUR_GAIN_HANDLE = 31;
    static constexpr int32_t COLOUR_COUNT = 32;

    /// [main] "EQ_Generic_View <id>", 51 ports, 32 colours, the "Background"
    /// graphic, no timer; the scale from the creation size.
    AM_View_GenericEQ_View(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] The registry entry "GenericEQ_View".
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    const char* getTypeName() const override { return "GenericEQ_View"; }
    /// [main] The font rows, then MeterLineWidth ... BandOutlineCompleteEQ.
    int32_t getPropertyNames(PropertyEntry* out) override;
    /// [main] The view's own copies of ports 0 to 24; null for the others.
    const void* getPortValuePointer(int32_t port) override;
    /// [main] The base first, then the raw value into the port's field;
    /// the mode port selects its configuration (once they are built).
    void parameterValueChanged(int32_t port, const void* value) override;
    /// [main] Hit test, drag start, context menu, Control-click re-send.
    bool mouseDown(const float point[2], int32_t modifiers) override;
    void mouseDrag(const float point[2]) override;
    void mouseUp(const float point[2]) override;
    /// [main] The gain of the band under the pointer back to its default (one undo step).
    void doubleClick(const float point[2], int32_t modifiers) override;
    /// [main] Nothing: the view takes no wheel steps.
    void mouseWheel(float step, int32_t modifiers) override;
    /// [main] Code 5 taken, then the font control's commands.
    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;
    void draw(AM_Context& context) override;
    /// [main] sx and sy follow the size.
    void boundsChanged() override;
    /// [main] The property rows through the base, and "MeterLineWidth" also
    /// at its table default (the view starts at 1.0).
    void writeLayoutProperties(std::FILE* file) override;

    /// [main] The band shape operations of this view (scaled variant).
    virtual void addPeakShape(Point* points, int32_t n, float xc, float g, float q);
    virtual void addLowShelfShape(Point* points, int32_t n, float xc, float g, float q);
    virtual void addHighShelfShape(Point* points, int32_t n, float xc, float g, float q);
    virtual void addLowPassShape(Point* points, int32_t n, float xc, float g, float q);
    virtual void addHighPassShape(Point* points, int32_t n, float xc, float g, float q);
    virtual void addBandPassShape(Point* points, int32_t n, float xc, float g, float q);
    virtual void addBandShape(Point* points, int32_t n, int32_t code, float xc, float g, float q);
    /// [main] Applies the configuration of mode value m (the fallback six
    /// bands when none has it); nothing before the configurations are
    /// built or when m is the current mode.
    virtual void selectConfiguration(int32_t m);

    // State the tests read.
    int32_t getBandCount() const { return bandCount; }
    int32_t getBandType(int32_t band) const { return bandType[static_cast<size_t>(band & 7)]; }
    int32_t getMode() const { return mode; }
    int32_t getSelected() const { return selected; }
    float getScaleX() const { return sx; }
    float getScaleY() const { return sy; }
    const std::vector<AM_EqFilterConfiguration>& getConfigurations() const { return configurations; }
    float getFreq(int32_t band) const { return freq[static_cast<size_t>(band & 7)]; }
    float getGain(int32_t band) const { return gain[static_cast<size_t>(band & 7)]; }
    float getQ(int32_t band) const { return q[static_cast<size_t>(band & 7)]; }
    float getOutputGain() const { return outputGain; }

    /// [main] Zeroes the process-wide clipboard (tests run in one process).
    static void resetClipboardForTests();
    /// [main] Lets the next long mode parameter be logged again (tests run in one process).
    static void resetModeLogForTests();

    // Properties.
    float meterLineWidth = 1.0f;
    float neutralLineWidth = 0.1f;
    float handleSizeProperty = 10.0f;
    float bandOutlineWidth = 0.1f;
    float handleInactiveAlpha = 0.5f;
    float bandOutlineAlpha = 0.5f;
    float handleHighlightAlpha = 0.1f;
    bool bandOutlineCompleteEQ = false;

private:
    struct HitBox {
        float left, top, width, height;
        bool contains(const float point[2]) const
        {
            return left <= point[0] && point[0] <= left + width && top <= point[1] && point[1] <= top + height;
        }
    };
    HitBox bandHitBox(int32_t band) const;
    HitBox outputHitBox() const;
    /// [main] One drag step (mouseDrag and mouseUp).
    void dragStep(const float point[2]);
    void showContextMenu(const float point[2]);
    /// [main] The configurations from the mode parameter's value texts.
    void buildConfigurations();
    void drawBand(AM_Context& context, int32_t band, float x0, int32_t baseline, float endX);
    void drawHandles(AM_Context& context, float x0);
    void drawOutputHandle(AM_Context& context);
    float storedValue(int32_t port) const;
    /// [main] Sets the ports to values as one undo step (menu commands).
    void setPortsAsOneStep(const int32_t* portList, const float* values, int32_t count);

    std::array<float, MAX_BANDS> freq{0.0f, 100.0f, 50.0f, 33.333332f, 25.0f, 20.0f, 16.666666f, 14.285714f};
    std::array<float, MAX_BANDS> gain{};
    std::array<float, MAX_BANDS> q{};
    std::array<int32_t, MAX_BANDS> bandType{2, 0, 0, 0, 0, 4, 0, 0};
    float outputGain = 0.0f;
    std::array<float, MAX_BANDS> meterFreq{0.0f, 100.0f, 50.0f, 33.333332f, 25.0f, 20.0f, 16.666666f, 14.285714f};
    std::array<float, MAX_BANDS> meterGain{};
    std::array<float, MAX_BANDS> meterQ{};
    int32_t bandCount = 6;
    float meterOutputGain = 0.0f;
    int32_t selected = -1;
    bool qDrag = false;
    float margin = 10.0f;
    /// Width and height of the eight band handles and (8) the output handle.
    std::array<std::array<float, 2>, 9> handleSizes{};
    std::vector<Point> sumPoints;
    int32_t pointCount = -1;
    std::vector<Point> bandPoints;
    int32_t mode = -1;
    float sx = 1.0f;
    float sy = 1.0f;
    bool configurationsBuilt = false;
    std::vector<AM_EqFilterConfiguration> configurations;
    float dragAnchor[2] = {};
};

/// The fixed four-band ("EQView") and six-band ("EQ6_View") views: one
/// class, told apart by their layout record.
class AM_View_FixedEQ : public AM_ViewControl {
public:
    struct Layout;

    // Colour slots.
    static constexpr int32_t COLOUR_BACKGROUND = 0;
    static constexpr int32_t COLOUR_BORDER = 1;
    static constexpr int32_t COLOUR_VALUE = 2;
    static constexpr int32_t COLOUR_METER = 3;
    static constexpr int32_t POINTS = 101;

    /// [main] The fields, name, ports, four colours, the graphics and the timer.
    AM_View_FixedEQ(AM_ViewManBase* viewMan, const float rect[4], const Layout& layout);

    const char* getTypeName() const override;
    /// [main] The view's own copies of the edited ports; null otherwise.
    const void* getPortValuePointer(int32_t port) override;
    /// [main] The raw value into the port's field (the mode port rounds it),
    /// then the base.
    void parameterValueChanged(int32_t port, const void* value) override;
    bool mouseDown(const float point[2], int32_t modifiers) override;
    void mouseDrag(const float point[2]) override;
    void mouseUp(const float point[2]) override;
    void mouseWheel(float step, int32_t modifiers) override;
    /// [main] Polls the connected meter ports (readMeterValue).
    void onTimer() override;
    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;
    void draw(AM_Context& context) override;

    /// [main] The shapes of this view (fixed variant, 101 points).
    virtual void addPeakShape(Point* points, int32_t n, float xc, float g, float q);
    virtual void addLowShelfShape(Point* points, int32_t n, float xc, float g, float q);
    virtual void addHighShelfShape(Point* points, int32_t n, float xc, float g, float q);
    virtual void addLowPassShape(Point* points, int32_t n, float xc, float g, float q);
    virtual void addHighPassShape(Point* points, int32_t n, float xc, float g, float q);
    virtual void addBandPassShape(Point* points, int32_t n, float xc, float g, float q);

    int32_t getBandCount() const;
    int32_t getMode() const { return mode; }
    int32_t getSelected() const { return selected; }
    float getFreq(int32_t band) const { return values[static_cast<size_t>(band)]; }
    float getGain(int32_t band) const;
    float getOutputGain() const;
    /// [main] The value curve of the last draw.
    const std::array<Point, POINTS>& getValuePoints() const { return valuePoints; }
    /// [main] The band codes the curves use in the current mode (-1: band not drawn).
    std::array<int32_t, 6> bandComposition() const;

    /// [main] Zeroes both process-wide clipboards (tests run in one process).
    static void resetClipboardsForTests();

protected:
    const Layout& layout;

private:
    int32_t gainPort(int32_t band) const;
    int32_t qPort(int32_t band) const;
    int32_t outputPort() const;
    int32_t meterPort(int32_t port) const;
    int32_t modePort() const;
    float handleOffset() const;
    void addCurve(Point* points, const float* source, float gainOffset);
    void dragStep(const float point[2]);
    void showContextMenu(const float point[2]);
    void setPortsAsOneStep(const int32_t* portList, const float* newValues, int32_t count);

    /// The edited values in port order (freq, gain, q, output), then the
    /// meter values in the same order.
    std::array<float, 19> values{};
    std::array<float, 19> meters{};
    int32_t selected = -1;
    bool qDrag = false;
    float margin = 10.0f;
    std::array<Point, POINTS> valuePoints{};
    int32_t mode = 0;
};

class AM_View_EQView : public AM_View_FixedEQ {
public:
    /// [main] "EQView <id>": four bands, 27 ports.
    AM_View_EQView(AM_ViewManBase* viewMan, const float rect[4]);
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);
};

class AM_View_EQ6_View : public AM_View_FixedEQ {
public:
    /// [main] "EQ6_View <id>": six bands, 39 ports.
    AM_View_EQ6_View(AM_ViewManBase* viewMan, const float rect[4]);
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);
};
