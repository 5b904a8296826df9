#pragma once
// A drawing context that records what a control draws, for the tests that
// check placement: texts with their rectangle and alignment, fills and
// strokes with the colour then current (AM_FixedAdvanceContext), and here
// also the clip pushes, clip rectangles, pops, polygons and lines, each in
// one ordered log. Graphic draws are recorded by the test graphics
// themselves (AM_TestShape).

#include "AM_View/support/AM_FixedAdvanceContext.h"

#include <cstdint>
#include <string>
#include <vector>

class AM_RecordingContext : public AM_FixedAdvanceContext {
public:
    struct PolygonCall {
        std::vector<Point> points;
        uint32_t rgba = 0;
    };
    struct CircleCall {
        Point centre;
        float radius = 0.0f;
        /// The line width; 0 for a filled disc.
        float width = 0.0f;
        uint32_t rgba = 0;
    };

    AM_RecordingContext() : AM_FixedAdvanceContext(6.0f) {}

    void pushClip() override
    {
        AM_FixedAdvanceContext::pushClip();
        log.push_back("push");
    }
    void popClip() override
    {
        AM_FixedAdvanceContext::popClip();
        log.push_back("pop");
    }
    void intersectClipRect(const Rect& rect) override
    {
        AM_FixedAdvanceContext::intersectClipRect(rect);
        clips.push_back(rect);
        log.push_back("clip");
    }
    void drawTextInRect(const char* text, const Rect& box, int32_t align, bool centreVertically) override
    {
        AM_FixedAdvanceContext::drawTextInRect(text, box, align, centreVertically);
        textClips.push_back(getClipRect());
        log.push_back(std::string("text ") + (text ? text : ""));
    }
    void fillRect(const Rect& rect) override
    {
        AM_FixedAdvanceContext::fillRect(rect);
        log.push_back("fill");
    }
    void strokeRect(const Rect& rect, float width) override
    {
        AM_FixedAdvanceContext::strokeRect(rect, width);
        strokeWidths.push_back(width);
        log.push_back("stroke");
    }
    void fillPolygon(const Point* points, int32_t count, PathShader* shader) override
    {
        (void)shader;
        polygons.push_back(PolygonCall{std::vector<Point>(points, points + (count > 0 ? count : 0)), current});
        log.push_back("polygon");
    }
    void strokeCircle(Point centre, float radius, float width) override
    {
        circles.push_back(CircleCall{centre, radius, width, current});
        log.push_back("circle");
    }
    void fillCircle(Point centre, float radius) override
    {
        circles.push_back(CircleCall{centre, radius, 0.0f, current});
        log.push_back("disc");
    }
    void setFontSize(float size) override
    {
        AM_FixedAdvanceContext::setFontSize(size);
        fontSizes.push_back(size);
    }
    void clearRecords()
    {
        texts.clear();
        fills.clear();
        clips.clear();
        textClips.clear();
        polygons.clear();
        circles.clear();
        strokeWidths.clear();
        fontSizes.clear();
        log.clear();
    }

    std::vector<Rect> clips;     // every intersectClipRect
    std::vector<Rect> textClips; // the clip in force at each text
    std::vector<PolygonCall> polygons;
    std::vector<CircleCall> circles;
    std::vector<float> strokeWidths;
    std::vector<float> fontSizes;
    std::vector<std::string> log;
};
