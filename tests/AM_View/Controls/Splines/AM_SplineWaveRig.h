#pragma once
// The fixture of the spline wave editor tests: the control rig with
// "SplineWave" registered and an editor of 276 x 104 at the origin, whose
// plot is 256 x 64 at (10, 10): over the default wave of width 4, data
// (x, y) lies at (10 + 64 x, 74 - 64 y) in window coordinates.

#include "AM_View/support/AM_ControlRig.h"
#include "AM_View/support/AM_RecordingContext.h"

#include "AM_View/Controls/Splines/AM_SplineWaveEditor.h"
#include "graphics/AM_Colour.h"

#include <cstring>
#include <string>
#include <vector>

/// Records the polylines too, with the colour then current.
class AM_SplineWaveContext : public AM_RecordingContext {
public:
    struct Polyline {
        std::vector<Point> points;
        uint32_t rgba;
        float width;
    };
    void strokePolyline(const Point* points, int32_t count, bool, float width) override
    {
        polylines.push_back(Polyline{std::vector<Point>(points, points + count), current, width});
        log.push_back("polyline");
    }
    std::vector<Polyline> polylines;
};

struct AM_SplineWaveRig : AM_ControlRig {
    AM_SplineWaveEditor* e = nullptr;

    explicit AM_SplineWaveRig(float width = 276.0f, float height = 104.0f)
    {
        addType("SplineWave", &AM_SplineWaveEditor::create, 256, 64, CAPTION_LEFT);
        const float rect[4] = {0, 0, width, height};
        e = make<AM_SplineWaveEditor>("SplineWave", rect);
    }

    /// Screen position of data (x, y) in the default 276 x 104 editor.
    static SplineXY screen(float x, float y) { return {10.0f + 64.0f * x, 74.0f - 64.0f * y}; }

    bool press(SplineXY at, int32_t modifiers = 0)
    {
        const float p[2] = {at.x, at.y};
        return e->mouseDown(p, modifiers);
    }
    void drag(SplineXY at)
    {
        const float p[2] = {at.x, at.y};
        e->mouseDrag(p);
    }
    /// A press at from, a drag to to and the release there.
    void pressDrag(SplineXY from, SplineXY to, int32_t modifiers = 0)
    {
        press(from, modifiers);
        drag(to);
        const float p[2] = {to.x, to.y};
        e->mouseUp(p);
    }

    SplineWaveSegment& seg(int32_t i) { return e->getSegments().records[i]; }
    int32_t count() { return e->segmentCount(); }

    /// The points of the first wave: P0 of segment 0, then each P3.
    std::vector<SplineXY> points()
    {
        std::vector<SplineXY> out;
        const int32_t n = count();
        if (n > 0) {
            out.push_back(seg(0).p0);
        }
        for (int32_t i = 0; i < n; ++i) {
            out.push_back(seg(i).p3);
        }
        return out;
    }
    std::vector<float> pointXs()
    {
        std::vector<float> out;
        for (const SplineXY& p : points()) {
            out.push_back(p.x);
        }
        return out;
    }
    /// Per point whether it is selected by the mark the editor reads for
    /// drawing: the start mark, and the end mark for the last point.
    std::vector<int32_t> selection()
    {
        std::vector<int32_t> out;
        const int32_t n = count();
        for (int32_t i = 0; i < n; ++i) {
            out.push_back(seg(i).selection & SplineWaveSegment::START_SELECTED ? 1 : 0);
        }
        if (n > 0) {
            out.push_back(seg(n - 1).selection & SplineWaveSegment::END_SELECTED ? 1 : 0);
        }
        return out;
    }

    /// A colour the view manager owns.
    AM_Colour* colour(const char* name, uint32_t rgba)
    {
        auto* made = new AM_Colour(&viewMan, name, rgba);
        viewMan.addColour(made);
        return made;
    }
};
