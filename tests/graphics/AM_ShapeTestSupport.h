#pragma once
// A drawing context that records what shapes ask of it (calls, point
// counts, the source colour of each call) without drawing, for exact
// geometry tests; a fake view manager with the colours shapes look up.

#include "AM_View/support/AM_FakeViewMan.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_ShapeGraphic.h"

#include <string>
#include <vector>

namespace AM_ShapeTest {

struct Call {
    std::string what; // "fill", "stroke", "fillRect", "strokeRect", "ring", "line"
    std::vector<Point> points;
    AM_Colour::Rgba colour;
    float width = 0.0f;
    Rect rect{};
    float from = 0.0f; // ring: start and end degrees, inner and outer radius
    float to = 0.0f;
    float inner = 0.0f;
    float outer = 0.0f;
};

class RecordingContext : public AM_Context {
public:
    bool canDraw() override { return true; }
    void setColour(const AM_Colour* colour) override
    {
        AM_Context::setColour(colour);
        ++colourCalls;
        current = colour ? colour->getRGBAf() : AM_Colour::Rgba{};
        lastSetNull = colour == nullptr;
    }
    void setColourRGBA(float red, float green, float blue, float alpha) override
    {
        ++colourCalls;
        current = {red, green, blue, alpha};
        lastSetNull = false;
    }
    void setGradientColour(const AM_Colour* gradient, float position) override
    {
        current = AM_Colour::sampleGradient(gradient, position);
        positions.push_back(position);
    }
    void fillPolygon(const Point* points, int32_t count, PathShader*) override
    {
        calls.push_back({"fill", {points, points + count}, current});
    }
    void strokePolyline(const Point* points, int32_t count, bool, float width) override
    {
        Call call{"stroke", {points, points + count}, current};
        call.width = width;
        calls.push_back(call);
    }
    void fillRect(const Rect& rect) override
    {
        Call call{"fillRect", {}, current};
        call.rect = rect;
        calls.push_back(call);
    }
    void strokeRect(const Rect& rect, float width) override
    {
        Call call{"strokeRect", {}, current};
        call.rect = rect;
        call.width = width;
        calls.push_back(call);
    }
    void fillRingSegment(Point, float innerRadius, float outerRadius, float start, float end) override
    {
        Call call{"ring", {}, current};
        call.from = start;
        call.to = end;
        call.inner = innerRadius;
        call.outer = outerRadius;
        calls.push_back(call);
    }
    void drawLine(Point a, Point b, float width) override
    {
        Call call{"line", {a, b}, current};
        call.width = width;
        calls.push_back(call);
    }

    std::vector<Call> calls;
    std::vector<float> positions;
    AM_Colour::Rgba current{};
    int32_t colourCalls = 0;
    bool lastSetNull = false;
};

/// A colour of the fake view manager (owned by it).
inline AM_Colour* addColour(AM_FakeViewMan& viewMan, const char* name, AM_Rgba32 rgba)
{
    auto* colour = new AM_Colour(&viewMan, name, rgba);
    viewMan.addColour(colour);
    return colour;
}

/// A new shape of the kind, added to the fake view manager.
inline AM_Shape* addShape(AM_FakeViewMan& viewMan, int32_t kind)
{
    AM_Shape* shape = AM_createShape(kind, &viewMan, 0);
    viewMan.addGraphic(shape);
    return shape;
}

} // namespace AM_ShapeTest
