/*
 * Turns a control's drawing calls into a list of Op records. The colour setters only store a
 * packed value in current, and later strokes, fills and texts copy it with the font size in force,
 * so a record shows the state at the moment of its call. A polygon brings its own colour and
 * leaves current alone. Tests filter the list with named() or texts(), and ops keeps growing until
 * a test clears it.
 */
#pragma once
// A drawing context that records the calls a table makes: rectangles
// stroked and filled, texts with their boxes and alignment, polygons (as
// the first point) and the colour of each, so that a test reads what was
// drawn where.

#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"

#include <cmath>
#include <string>
#include <vector>

class AM_TableRecorder : public AM_Context {
public:
    struct Op {
        std::string what;
        Rect rect;
        AM_Rgba32 colour = 0;
        std::string text;
        // Holds the alignment of a text, but the number of points for a polygon.
        int32_t align = 0;
        float fontSize = 0.0f;
    };

    static AM_Rgba32 packed(const AM_Colour* colour)
    {
        // A null colour is recorded as opaque black.
        if (!colour) {
            return 0x000000FFu;
        }
        // Rounding restores the original byte: 0x80 is stored as about 0.50196, and times 255 that
        // may fall just under 128, which truncation would turn into 127.
        const auto byte = [](float channel) { return static_cast<AM_Rgba32>(std::lround(channel * 255.0f)); };
        return (byte(colour->getRed()) << 24) | (byte(colour->getGreen()) << 16) | (byte(colour->getBlue()) << 8) |
               byte(colour->getAlpha());
    }

    bool canDraw() override { return true; }
    void setColour(const AM_Colour* colour) override { current = packed(colour); }
    void setColourRGBA32(AM_Rgba32 value) override { current = value; }
    void strokeRect(const Rect& rect, float width) override
    {
        // The width is truncated into the name, so 1.0 and 1.5 both give "stroke1".
        ops.push_back({"stroke" + std::to_string(static_cast<int>(width)), rect, current, {}, 0, getFontSize()});
    }
    void fillRect(const Rect& rect) override { ops.push_back({"fill", rect, current, {}, 0, getFontSize()}); }
    void fillPolygonWith(const Point* points, int32_t count, const AM_Colour* colour) override
    {
        Rect first{count > 0 ? points[0].x : 0.0f, count > 0 ? points[0].y : 0.0f, 0.0f, 0.0f};
        ops.push_back({"polygon", first, packed(colour), {}, count, getFontSize()});
    }
    void drawText(const char* text, const Rect& box, int32_t align, bool) override
    {
        ops.push_back({"text", box, current, text ? text : "", align, getFontSize()});
    }

    // Returns copies, so a result stays valid after ops is cleared.
    std::vector<Op> named(const std::string& what) const
    {
        std::vector<Op> out;
        for (const Op& op : ops) {
            if (op.what == what) {
                out.push_back(op);
            }
        }
        return out;
    }
    /// The texts drawn, in order.
    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (const Op& op : named("text")) {
            out.push_back(op.text);
        }
        return out;
    }

    AM_Rgba32 current = 0x000000FFu;
    std::vector<Op> ops;
};
