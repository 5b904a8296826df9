#pragma once
// AM_View_DataGraph ("DataGraph", 128 x 128): shows data the engine writes
// while it runs: the oscilloscope's 512 level columns, a magnitude spectrum
// over a logarithmic frequency axis, up to four normalised traces (lines,
// min/max bands or brush strokes) or a scatter of points. The point lists
// are rendered into an off-screen buffer whose last picture is cleared,
// faded, smeared or shifted first by the process-wide graph mode ("eco",
// "fast", "glow", "fire", "wind"), so that the graph leaves trails.
//
// Design notes:
// - Sources: the first gather picks the oscilloscope, spectrum, traces or
//   points port, in that order, and the choice only moves forward.
// - Blocks: every block is the bridge's copy, never the engine's live one;
//   each count, offset and rate is checked against the copy's size and the
//   fixed arrays before it is read. A missing or short block skips the
//   render (the last picture stays) with one logged line per control.
// - Timer: a change of DoUpdate keeps rendering for "Redraws before
//   Standby" ticks (one in "eco") and closes with the countdown; without
//   DoUpdate the countdown renders every tick (every second in "eco").
// - Graph mode: one value for all data graphs of the process, stored as
//   the view preference "DataGraph"/"Graph Mode" and read before each
//   render. Its preference record is static, built once (its choice count
//   by the first graph asked) and never freed.
// - No position that is not finite reaches the context: divisions by a
//   zero width, count or span leave the trace empty.
// - Threads: the editor (host main) thread only; the graph mode asserts it
//   in debug builds.

#include "AM_View/Controls/Text/AM_FontControl.h"
#include "AM_View/GuiObject/AM_MenuTag.h"
#include "graphics/AM_GraphicsTypes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

struct PreferenceDefinition;
struct AM_ControlPreferenceKey;
class AM_Context;
class AM_Graphic;

/// The graph modes and the effects both data graph controls share.
namespace AM_DataGraphModes {
enum Mode : int32_t { ECO = 0, FAST = 1, GLOW = 2, FIRE = 3, WIND = 4, COUNT = 5 };
/// Menu command of mode i: ((50 + i) << 16) | 5.
constexpr int32_t commandOf(int32_t mode) { return AM_MenuTag::make(5, 50 + mode); }
/// [any] The mode of an exact name, -1 for none (null included).
int32_t modeOfName(const char* text);
/// [main] The graph-mode menu of owner at point: the first shown modes
/// (all with the graph's full source, else three), current ticked.
void showModeMenu(AM_ViewControl* owner, AM_ViewManBase& viewMan, const float point[2], int32_t shown,
                  int32_t current);
/// [main] The smear passes of glow, fire and wind (nothing for the others).
void smearForMode(AM_Context& buffer, int32_t mode);
/// [main] Multiplies the buffer by the alpha of mask (rebuilt into
/// maskBuffer from graphic when it is missing, made from another graphic or
/// of another size). Nothing without a graphic.
void applyAlphaMask(AM_ViewManBase* viewMan, AM_Context& buffer, AM_Graphic* graphic,
                    std::unique_ptr<AM_Context>& maskBuffer, AM_Graphic*& maskGraphic);
/// [main] A new buffer of rect's size times scale at that scale, cleared; null without one.
std::unique_ptr<AM_Context> makeBuffer(AM_ViewManBase* viewMan, const float bounds[4], float scale);
/// [main] Resizes an existing buffer to width x height units at scale.
void resizeBuffer(AM_Context* buffer, float width, float height, float scale);
/// [any] Whole pixels of units x scale, at least 1 and at most the surface limit.
int32_t pixelsOf(float units, float scale);
} // namespace AM_DataGraphModes

class AM_View_DataGraph : public AM_FontControl {
public:
    enum Port : int32_t {
        PORT_VALUE = 0,
        PORT_OSCILLOSCOPE = 1,
        PORT_DO_UPDATE = 2,
        PORT_SPECTRUM = 3,
        PORT_BLUR = 4,
        PORT_METER_ON = 5,
        PORT_POINTS = 6,
        PORT_METER_OFF = 7,
        PORT_SCOPE_SOURCE = 8, // to 11
        PORT_WHEEL = 12,
        PORT_COUNT = 13,
    };
    enum Colour : int32_t {
        COLOUR_BACKGROUND = 0,
        COLOUR_BORDER,
        COLOUR_VALUE,
        COLOUR_VALUE2,
        COLOUR_MARKS,
        COLOUR_GRID,
        COLOUR_VALUE3,
        COLOUR_VALUE4,
        COLOUR_COUNT,
    };
    enum Graphic : int32_t { GRAPHIC_BACKGROUND = 0, GRAPHIC_ALPHA_MASK = 1, GRAPHIC_COUNT = 2 };
    enum Source : int32_t { SOURCE_OSCILLOSCOPE = 0, SOURCE_SPECTRUM = 1, SOURCE_TRACES = 2, SOURCE_POINTS = 3 };
    enum DrawStyle : int32_t { STYLE_DOTS = 0, STYLE_LINES = 1, STYLE_FILLED = 2 };

    static constexpr int32_t MAX_TRACES = 4;
    static constexpr int32_t MAX_POINTS = 16384;
    static constexpr int32_t MAX_LABELS = 31;
    static constexpr int32_t MAX_COLUMNS = 1024;
    static constexpr int32_t SPECTRUM_BINS = 1024;
    static constexpr float SEPARATOR = -10000.0f;
    static constexpr int32_t OSCILLOSCOPE_BYTES = 512;
    static constexpr int32_t SPECTRUM_BYTES = 8200;
    static constexpr int32_t TRACES_HEADER_BYTES = 160;
    static constexpr uint32_t DOT_COLOUR = 0xFF64FF64u;

    /// [main] "DataGraph <id>", 13 ports, 8 colours, 2 graphics, the timer.
    AM_View_DataGraph(AM_ViewManBase* viewMan, const float rect[4]);
    ~AM_View_DataGraph() override;
    /// [main] The registry entry "DataGraph".
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    // --- The seven operations of the graph ------------------------------------
    /// [main] Writes index into a free (value 0) ScopeSource port, else the
    /// next one in rotation; nothing for a negative index.
    virtual void assignScopeSource(int32_t index);
    /// [main] Builds the point lists from the current source.
    virtual void gatherData();
    /// [main] Gathers and renders into the buffer when run is true.
    virtual void renderOffscreen(bool run);
    virtual void drawFilledTraces(AM_Context& buffer);
    virtual void drawTraceLines(AM_Context& buffer);
    virtual void drawScale(AM_Context& context);
    /// [main] The "Graph Mode" preference into the graph mode (unknown texts keep it).
    virtual void readGraphModePreference();

    // --- Overrides --------------------------------------------------------------
    const char* getTypeName() const override { return "DataGraph"; }
    int32_t getPropertyNames(PropertyEntry* out) override;
    void connectParameter(int32_t port, const ParamDef* p) override;
    /// [main] The value pointer word for every port (zero, never written).
    const void* getPortValuePointer(int32_t port) override;
    bool mouseDown(const float point[2], int32_t modifiers) override;
    void mouseDrag(const float point[2]) override;
    void mouseUp(const float point[2]) override;
    void mouseWheel(float step, int32_t modifiers) override;
    void onTimer() override;
    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;
    bool acceptsModuleSelection(int32_t kind, const char* moduleName, int32_t* index) override;
    void selectModule(int32_t kind, const char* moduleName, int32_t* index) override;
    void draw(AM_Context& context) override;
    void boundsChanged() override;
    /// [main] The timer's first step: a buffer of another scale than the
    /// editor's is resized to it and drawn whole at the next render.
    void followScale();
    void writeLayoutProperties(std::FILE* file) override;
    void getPreferenceKeys(std::vector<const AM_ControlPreferenceKey*>& keys) override;
    bool wantsPreference(const char* name) override;
    void preferenceChanged(const char* name, const char* value) override;

    // --- The shared graph mode ----------------------------------------------------
    static int32_t getGraphMode();
    static void setGraphMode(int32_t mode);
    /// Test hook: the mode back to "glow" (tests run in any order).
    static void resetGraphModeForTests();
    /// [main] The static record of the preference (choice count 0 until a
    /// graph was asked for its preferences).
    static const PreferenceDefinition& preferenceDefinition();
    /// [any] The "Graph Mode" preference of a graph class in preference group
    /// `group` (this graph's and the multi graph's): default "glow" among the
    /// graph styles, their count left to the first graph bound; and the key
    /// the class's controls read it under.
    static PreferenceDefinition graphModeDefinition(const char* group);
    static AM_ControlPreferenceKey graphModeKey(const char* group);

    // --- State for tests and the view manager ---------------------------------------
    int32_t getSourceKind() const { return sourceKind; }
    int32_t getDrawStyle() const { return drawStyle; }
    int32_t getTraceCount() const { return traceCount; }
    int32_t getTracePointCount(int32_t t) const { return tracePointCount[static_cast<size_t>(t)]; }
    int32_t getTraceStart(int32_t t) const { return traceStart[static_cast<size_t>(t)]; }
    float getTraceMarker(int32_t t) const { return traceMarker[static_cast<size_t>(t)]; }
    const char* getTraceName(int32_t t) const { return traceNames[static_cast<size_t>(t)].data(); }
    const Point* getPoints() const { return points.data(); }
    /// Points written by the last gather (separators included).
    int32_t getPointsUsed() const { return pointsUsed; }
    int32_t getLabelCount() const { return labelCount; }
    float getLabelFrequency(int32_t i) const { return labelFrequency[static_cast<size_t>(i)]; }
    int32_t getLabelPosition(int32_t i) const { return labelPosition[static_cast<size_t>(i)]; }
    float getMaxFrequency() const { return maxFrequency; }
    float getLevel(int32_t i) const { return levelTable[static_cast<size_t>(i)]; }
    const float* getSpectrumLevels() const { return spectrumLevels.data(); }
    AM_Context* getBuffer() const { return buffer.get(); }
    bool needsFullUpdate() const { return fullUpdate; }
    int32_t getRenderCount() const { return renderCount; }
    int32_t getProductTint() const { return productTint; }
    void setProductTint(int32_t tint) { productTint = tint; }
    void setPolygonLine(int32_t mode) { polygonLine = mode; }
    void setDrawStyle(int32_t style) { drawStyle = style; }
    int32_t getMeterOnIndex() const { return meterOnIndex; }
    int32_t getMeterOffIndex() const { return meterOffIndex; }
    static void resetBlockLogForTests();

    /// [any] The text of a frequency label ("%d" below 1000 Hz, "%d.%dk"
    /// below 20000 Hz); false, with an empty text, for no label.
    static bool frequencyLabel(float hz, char (&text)[32]);
    /// [any] The trail colour of a pixel in glow, fire or wind (tint 1:
    /// the listed products' green trails).
    static PixelBGRA trailColour(PixelBGRA pixel, int32_t mode, int32_t tint);
    /// [main] The graph-mode effect of one render on buffer (step 8).
    void applyGraphModeEffect(AM_Context& target);

private:
    void fillLevelTable();
    /// [main] The bridge's copy of a port's block and its size; null when
    /// missing or shorter than need (logged once).
    const uint8_t* blockOf(int32_t port, size_t need, size_t& size);
    void logShortBlock(const char* what, size_t size, size_t need);
    void gatherOscilloscope();
    void gatherSpectrum();
    using SpectrumPower = std::array<float, SPECTRUM_BINS>;
    /// Where a spectrum sweep stands: the bin (fractional) at the next column.
    struct SpectrumSweep {
        float bin = 0.0f;
        int32_t column = 0;
        int32_t nextLabel = 0;
    };
    void placeSpectrumLabels(float w);
    float readSpectrumPower(SpectrumPower& power);
    void interpolateSpectrumColumns(const SpectrumPower& power, SpectrumSweep& sweep, float g, int32_t columns,
                                    float binWidth);
    void peakSpectrumColumns(const SpectrumPower& power, SpectrumSweep& sweep, float g, int32_t columns,
                             float binWidth);
    void spectrumToPoints(int32_t columns);
    void gatherTraces();
    void gatherPoints();
    /// Appends a point when room is left (one kept for each later separator).
    bool addPoint(float x, float y, int32_t reserve);
    void buildLines(const uint8_t* values, int32_t n, float w, float h, int32_t reserve);
    void buildBand(const uint8_t* values, int32_t n, float w, float h, int32_t reserve);
    void buildStroke(const uint8_t* values, int32_t n, float w, float h, int32_t reserve);
    void drawMarker(AM_Context& target, int32_t t);
    void strokeRange(AM_Context& target, int32_t from, int32_t to, float width);
    void drawDots(AM_Context& target);
    bool currentTraceColour(AM_Context& target, int32_t t);
    float meterPosition(int32_t port);
    bool renderIsDue(bool meterChanged);

    float minDb = -24.0f;
    float rangeDb = 48.0f;
    float minFrequency = 50.0f;
    float maxFrequency = 21000.0f;
    int32_t labelCount = 1;
    std::array<float, 32> labelFrequency{};
    std::array<int32_t, 32> labelPosition{};
    uint32_t valueWord = 0;
    int32_t sourceKind = SOURCE_OSCILLOSCOPE;
    float hexagonClip = 0.0f;
    int32_t refreshCountdown = 0;
    float lastDoUpdate = 0.0f;
    int32_t redrawsBeforeStandby = 5;
    int32_t remainingRedraws = 0;
    int32_t renderPending = 0;
    std::array<float, 256> levelTable{};
    float lineWidthGraph = 1.0f;
    float lineWidthNormal = 1.0f;
    float lineWidthThick = 1.0f;
    float meterOnPosition = 0.0f;
    float meterOffPosition = 0.0f;
    std::array<float, MAX_COLUMNS> spectrumLevels{};
    int32_t productTint = 0;
    int32_t traceCount = 1;
    std::array<int32_t, MAX_TRACES> tracePointCount{};
    std::array<int32_t, MAX_TRACES> traceStart{};
    std::array<float, MAX_TRACES> traceMarker{};
    int32_t labelAlignment = 0;
    std::array<std::array<char, 32>, MAX_TRACES> traceNames{};
    std::vector<Point> points;
    int32_t pointsUsed = 0;
    int32_t drawStyle = STYLE_LINES;
    int32_t polygonLine = 0;
    float polyXoff = 0.0f;
    float polyYoff = 1.2f;
    float averageFactor = 7.0f;
    float xResolution = 0.1f;
    int32_t meterOffIndex = 0;
    int32_t meterOnIndex = 0;
    std::unique_ptr<AM_Context> buffer;
    std::unique_ptr<AM_Context> maskBuffer;
    AM_Graphic* maskGraphic = nullptr;
    int32_t scopeRotation = 0;
    std::vector<std::array<char, 32>> scopeValueNames;
    bool fullUpdate = true;
    bool blockLogged = false;
    int32_t renderCount = 0;
};
