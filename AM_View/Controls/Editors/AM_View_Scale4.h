#pragma once
// AM_View_Scale4 ("Scale4", 132 x 68): a four-point key scale and velocity
// scale in one 16-byte data parameter (port 0, "Scale"), one of them shown
// and edited at a time ("scaleVal" picks the velocity scale). The points
// are dragged with the mouse and stay sorted by key; the curve between them
// is drawn as lines over an optional filled area.
//
// Design notes:
// - The block: four words (key-scale keys, key-scale levels, velocity keys,
//   velocity levels), each holding four 7-bit bytes, point 0 in the highest
//   byte. Arriving data is copied over it for at most 16 bytes, whatever the
//   data parameter's size; a larger parameter is written whole, the block
//   over its current data, so the engine never reads past the block.
// - Keys: a key-scale drag writes 21 .. 109 only; drawing holds keys to 20 ..
//   110. Equal keys never swap while dragged over each other.
// - Undo: a drag is one step (the framework's record of the press).
// - Port 1 ("Meter") may be bound; nothing reads it.
// - Threads: the editor (host main) thread only.

#include "AM_View/AM_ViewControl.h"
#include "graphics/AM_GraphicsTypes.h"

#include <cstdint>
#include <vector>

class AM_View_Scale4 : public AM_ViewControl {
public:
    static constexpr int32_t PORT_SCALE = 0;
    static constexpr int32_t PORT_METER = 1;
    /// Bytes of the scale block.
    static constexpr int32_t BLOCK_BYTES = 16;
    /// Largest data parameter the block is sent into (larger ones are not written).
    static constexpr int32_t MAX_DATA_BYTES = 1 << 16;
    /// Squared pointer distance within which a point is hit (7 pixels).
    static constexpr float HIT_DISTANCE_SQUARED = 49.0f;
    enum Colour : int32_t { BACKGROUND, BORDER, DOT, LINE, TEXT, SELECT_DOT, METER, FILL };

    /// [main] "Scale4 <id>" with keys 48, 64, 80, 96 at level 127 in both scales.
    AM_View_Scale4(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] The registry entry "Scale4".
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    const char* getTypeName() const override { return "Scale4"; }
    /// [main] "line width", "dot size" and "dot shape".
    int32_t getPropertyNames(PropertyEntry* out) override;
    /// [main] Port 0 copies arriving data over the block (at most 16 bytes;
    /// not the block itself); then the base.
    void parameterValueChanged(int32_t port, const void* value) override;
    /// [main] updateParameter (a parameter larger than the block gets the
    /// block over its current data), then the selected point's information text.
    void sendPortValue(int32_t port, const void* value) override;
    bool mouseDown(const float point[2], int32_t modifiers) override;
    void mouseDrag(const float point[2]) override;
    void mouseUp(const float point[2]) override;
    void mouseWheel(float step, int32_t modifiers) override;
    bool mouseEntered(const float previous[2], const float point[2]) override;
    void mouseMovedInside(const float previous[2], const float point[2]) override;
    void mouseExited(const float previous[2], const float point[2]) override;
    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;
    int32_t buildEditMenu(const float point[2], bool show) override;
    void draw(AM_Context& context) override;
    void writeLayoutControl(std::FILE* file) override;
    void readLayoutProperty(const char* key, int32_t id, const char* value) override;

    /// [main] Screen places of point i in the plot area.
    Point velocityPointPosition(uint32_t keys, uint32_t levels, int32_t i) const;
    Point keyPointPosition(uint32_t keys, uint32_t levels, int32_t i) const;
    /// [any] Byte i (0 .. 3, point 0 highest) of a word, seven bits.
    static int32_t pointByte(uint32_t word, int32_t i) { return static_cast<int32_t>((word >> (24 - 8 * i)) & 0x7F); }

    /// [main] The nearest point of the shown scale within 7 pixels, or -1.
    int32_t nearestPoint(const float point[2]) const;
    /// [main] The info line of a point ("C2 -> 100", "Vel64 -> 127").
    static void formatPoint(bool velocity, int32_t key, int32_t level, char* out, size_t capacity);

    const uint32_t* getBlock() const { return block; }
    void setBlock(const uint32_t words[4]);
    int32_t getSelectedPoint() const { return selectedPoint; }
    int32_t getHoverPoint() const { return hoverPoint; }

    int32_t secondaryMode = 0;
    float lineWidth = 1.0f;
    float dotSize = 5.0f;
    int32_t dotShape = 0;

private:
    Point shownPoint(int32_t i) const;
    void dragStep(const float point[2]);
    void postPointInfo();
    void hoverStep(const float point[2]);
    void updatePlotArea();

    uint32_t block[4] = {};
    Rect plotArea{};
    float pressPosition[2] = {};
    int32_t selectedPoint = -1;
    float infoLevel = 0.0f;
    float infoKey = 0.0f;
    float pointPosition[2] = {};
    int32_t hoverPoint = -1;
    std::vector<uint8_t> sendBuffer;
};
