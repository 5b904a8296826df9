#pragma once
// AM_View_MultiDataGraph ("MultiDataGraph", 128 x 128): any number of
// graphs described by one engine block ("RenderData"), each a list of
// (x, y) points with its own colour and style (polyline, closed outline,
// filled area, stems from the bottom or the top), over shared linear or
// logarithmic axes (from "RenderConfig", the block's own axes, or 0..1).
// Renders into an off-screen buffer under its own process-wide graph mode
// (the data graph's names, smears and preference scheme, group
// "MultiDataGraph"), over a background that the Blur port can blur.
//
// Design notes:
// - Blocks: the bridge's copies. The record count, records offset, record
//   distance and each record's points offset and count are checked against
//   the copy's size; a record that does not fit is skipped. A missing or
//   short block skips the render (the last picture stays), logged once.
// - Axes: equal linear bounds, a logarithmic position of a value <= -1e-13
//   and anything else not finite give no position: such a point is left
//   out, so nothing that is not finite reaches the context.
// - Serial gate: with the block's gate set the graphs are drawn once per
//   new serial, and only the effect runs between serials.
// - Threads: the editor (host main) thread only.

#include "AM_View/Controls/Text/AM_FontControl.h"
#include "graphics/AM_GraphicsTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

struct PreferenceDefinition;
struct AM_ControlPreferenceKey;
class AM_Context;
class AM_Graphic;

class AM_View_MultiDataGraph : public AM_FontControl {
public:
    enum Port : int32_t { PORT_RENDER_DATA = 0, PORT_RENDER_CONFIG = 1, PORT_DO_UPDATE = 2, PORT_BLUR = 3, PORT_COUNT = 4 };
    enum Colour : int32_t {
        COLOUR_GRAPH0 = 0, // to 10 ("Graph Colour 0" .. 9, then "Background")
        COLOUR_BACKGROUND = 10,
        COLOUR_BORDER = 11,
        COLOUR_MARKS = 12,
        COLOUR_GRID = 13,
        COLOUR_BLUR = 14,
        COLOUR_COUNT = 15,
    };
    enum Graphic : int32_t { GRAPHIC_BACKGROUND = 0, GRAPHIC_ALPHA_MASK = 1, GRAPHIC_COUNT = 2 };
    static constexpr size_t HEADER_BYTES = 68;
    static constexpr size_t RECORD_BYTES = 36;

    /// The axes of the mapping.
    struct Axes {
        float yMin = 0.0f;
        float yMax = 1.0f;
        float xMin = 0.0f;
        float xMax = 1.0f;
        bool xLog = false;
        bool yLog = false;
    };
    /// One graph record as read from the block (bounds checked).
    struct Record {
        size_t pointsOffset = 0; ///< from the start of the block
        uint32_t count = 0;
        bool shown = false;
        uint32_t colour = 0;
        uint32_t style = 0;
    };

    AM_View_MultiDataGraph(AM_ViewManBase* viewMan, const float rect[4]);
    ~AM_View_MultiDataGraph() override;
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    /// [main] The record's points in control coordinates into out (points
    /// without a finite position left out); the record's point count.
    virtual int32_t mapGraphPoints(const Record& record, std::vector<Point>& out);
    virtual void render();
    virtual void drawBackground(AM_Context& context);
    /// A hook of the draw, after the border: nothing here.
    virtual void drawGraphOverlay(AM_Context& context);
    virtual bool drawGraphs(AM_Context* context);

    const char* getTypeName() const override { return "MultiDataGraph"; }
    int32_t getPropertyNames(PropertyEntry* out) override;
    bool mouseDown(const float point[2], int32_t modifiers) override;
    void mouseDrag(const float point[2]) override;
    void mouseUp(const float point[2]) override;
    void mouseWheel(float step, int32_t modifiers) override;
    void onTimer() override;
    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;
    void draw(AM_Context& context) override;
    void boundsChanged() override;
    void getPreferenceKeys(std::vector<const AM_ControlPreferenceKey*>& keys) override;

    static int32_t getGraphMode();
    static void setGraphMode(int32_t mode);
    /// Test hook: the mode back to "fast".
    static void resetGraphModeForTests();
    static const PreferenceDefinition& preferenceDefinition();
    static void resetBlockLogForTests();

    /// [main] The axes the mapping uses now.
    Axes currentAxes();
    /// [main] The records of the current render data (those that fit).
    std::vector<Record> records();
    AM_Context* getBuffer() const { return buffer.get(); }
    int32_t getRenderCount() const { return renderCount; }
    int32_t getDrawCount() const { return drawCount; }

private:
    /// [main] Reads the RenderData copy into renderData; false without one.
    bool readRenderData();
    void applyEffect(AM_Context& target);
    void logShortBlock(const char* what, size_t size, size_t need);

    int32_t redrawCountdown = 0;
    int32_t redrawPeriod = 1;
    int32_t renderCountdown = 0;
    float lineWidthNormal = 1.0f;
    float lineWidthThick = 1.0f;
    std::unique_ptr<AM_Context> buffer;
    std::unique_ptr<AM_Context> maskBuffer;
    AM_Graphic* maskGraphic = nullptr;
    std::unique_ptr<AM_Context> backgroundBuffer;
    std::unique_ptr<AM_Context> blurBuffer;
    /// The copy of the RenderData block the last render read.
    std::vector<uint8_t> renderData;
    uint32_t lastSerial = 0;
    bool drawn = false;
    bool blockLogged = false;
    int32_t renderCount = 0;
    int32_t drawCount = 0;
};
