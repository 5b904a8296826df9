#pragma once
// The fixture of the meter, dial, scale and order-strip tests: the control
// rig with the five types registered under their registry names and sizes,
// owned colours and recording shapes (frames as children), and a context
// that records lines, polygons and circles besides the rectangles.

#include "AM_View/support/AM_ControlRig.h"
#include "AM_View/support/AM_FakeGraphics.h"

#include "AM_View/Controls/Meters/AM_View_Meter.h"
#include "AM_View/Controls/Editors/AM_View_MultiOrder.h"
#include "AM_View/Controls/Knobs/AM_View_RadiusDial.h"
#include "AM_View/Controls/Editors/AM_View_Scale4.h"
#include "AM_View/Controls/Knobs/AM_View_SnapshotDial.h"
#include "graphics/AM_Colour.h"

#include <vector>

struct AM_ValueViewsRig : AM_ControlRig {
    AM_ValueViewsRig()
    {
        addType("Meter", &AM_View_Meter::create, 103, 16, CAPTION_BELOW);
        addType("SnapshotDial", &AM_View_SnapshotDial::create, 129, 129, CAPTION_BELOW);
        addType("RadiusDial", &AM_View_RadiusDial::create, 64, 64, CAPTION_BELOW);
        addType("Scale4", &AM_View_Scale4::create, 132, 68, CAPTION_BELOW);
        addType("MultiOrder", &AM_View_MultiOrder::create, 200, 16, CAPTION_BELOW);
    }

    /// A colour the view manager owns.
    AM_Colour* colour(const char* name, uint32_t rgba)
    {
        auto* made = new AM_Colour(&viewMan, name, rgba);
        viewMan.addColour(made);
        return made;
    }

    /// A recording shape of w x h with `frames` frames (children), owned by the view manager.
    AM_TestShape* shape(const char* name, float w = 10, float h = 10, int32_t frames = 0)
    {
        auto* made = new AM_TestShape(&viewMan, 0, name);
        made->setWidth(w);
        made->setHeight(h);
        for (int32_t i = 0; i < frames; ++i) {
            made->addChild(new AM_TestShape(&viewMan, 0));
        }
        viewMan.addGraphic(made);
        return made;
    }
};

/// Records lines, polygons and circles too, with the colour current at the
/// call (a polygon's own colour for fillPolygonWith).
class AM_ShapeRecordingContext : public AM_FixedAdvanceContext {
public:
    struct Line {
        Point a;
        Point b;
        float width;
        uint32_t rgba;
    };
    struct Circle {
        Point centre;
        float radius;
        uint32_t rgba;
    };
    void drawLine(Point a, Point b, float width) override { lines.push_back({a, b, width, current}); }
    void fillCircle(Point centre, float radius) override { circles.push_back({centre, radius, current}); }
    void fillPolygonWith(const Point* points, int32_t count, const AM_Colour* colour) override
    {
        polygons.emplace_back(points, points + count);
        polygonColours.push_back(colour ? colour->getPackedRGBA() : 0);
    }
    /// A fill in the current colour (the step editor's polygons).
    void fillPolygon(const Point* points, int32_t count, PathShader*) override
    {
        polygons.emplace_back(points, points + (count > 0 ? count : 0));
        polygonColours.push_back(current);
    }

    std::vector<Line> lines;
    std::vector<Circle> circles;
    std::vector<std::vector<Point>> polygons;
    std::vector<uint32_t> polygonColours;
};
