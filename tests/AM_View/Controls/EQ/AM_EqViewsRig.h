#pragma once
// The fixture of the EQ view tests: the control rig with the four EQ types
// registered under their registry names and size, an engine module "EQ"
// whose parameters a test declares before connect(), the value texts of
// the mode parameters through the fake bridge's formatter, owned colours
// and recording shapes, the process-wide clipboards cleared, and a context
// that records strokes, lines and the blend mode besides what
// AM_RecordingContext keeps.

#include "AM_View/support/AM_ControlRig.h"
#include "AM_View/support/AM_FakeGraphics.h"
#include "AM_View/support/AM_RecordingContext.h"

#include "AM_View/Controls/EQ/AM_GenericEQ_View.h"
#include "AM_View/Controls/EQ/AM_SplineEQ_View.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "graphics/AM_Colour.h"

#include <map>
#include <string>
#include <vector>

struct AM_EqViewsRig : AM_ControlRig {
    /// Value texts of a mode parameter, by parameter index.
    std::map<int32_t, std::vector<std::string>> modeTexts;

    AM_EqViewsRig()
    {
        addType("GenericEQ_View", &AM_View_GenericEQ_View::create, 221, 117, CAPTION_BELOW);
        addType("EQView", &AM_View_EQView::create, 221, 117, CAPTION_BELOW);
        addType("EQ6_View", &AM_View_EQ6_View::create, 221, 117, CAPTION_BELOW);
        addType("SplineEQ_View", &AM_View_SplineEQ::create, 221, 117, CAPTION_BELOW);
        AM_View_GenericEQ_View::resetClipboardForTests();
        AM_View_FixedEQ::resetClipboardsForTests();
        bridge.formatter = [this](int32_t index, const void* value, char* out, size_t capacity) {
            const auto texts = modeTexts.find(index);
            const ParamDef* p = bridge.getParameterRecord(index, false);
            if (texts != modeTexts.end() && value && p) {
                const auto entry = static_cast<size_t>(*static_cast<const float*>(value) - p->minimum + 0.5f);
                std::snprintf(out, capacity, "%s", entry < texts->second.size() ? texts->second[entry].c_str() : "");
                return;
            }
            bridge.AM_View_Interface::formatParameterValue(index, value, out, capacity);
        };
    }

    /// A float parameter of module "EQ".
    int32_t real(const char* shortName, float minimum, float maximum, float defaultValue = 0.0f)
    {
        return engine.addParameter("EQ", shortName, shortName, AM_ParamTypeReal, minimum, maximum, defaultValue,
                                   AM_ParamFlagPublic);
    }
    /// A meter of module "EQ".
    int32_t meter(const char* shortName, float minimum, float maximum)
    {
        return engine.addParameter("EQ", shortName, shortName, AM_ParamTypeMeter, minimum, maximum, 0.0f);
    }
    /// A mode parameter 0..texts - 1 with those value texts.
    int32_t mode(const char* shortName, std::vector<std::string> texts, float defaultValue = 0.0f)
    {
        const int32_t index = engine.addParameter("EQ", shortName, shortName, AM_ParamTypeInteger, 0,
                                                  static_cast<float>(texts.size()) - 1, defaultValue,
                                                  AM_ParamFlagPublic);
        modeTexts[index] = std::move(texts);
        return index;
    }
    const ParamDef* record(int32_t index) { return bridge.getParameterRecord(index, false); }
    float engineValue(int32_t index) const { return engine.values[static_cast<size_t>(index)]; }

    /// A colour the view manager owns.
    AM_Colour* colour(const char* name, uint32_t rgba)
    {
        auto* made = new AM_Colour(&viewMan, name, rgba);
        viewMan.addColour(made);
        return made;
    }
    /// A recording shape of w x h, owned by the view manager.
    AM_TestShape* shape(const char* name, float w, float h)
    {
        auto* made = new AM_TestShape(&viewMan, 0, name);
        made->setWidth(w);
        made->setHeight(h);
        viewMan.addGraphic(made);
        return made;
    }

    /// A press, drags to each point and the release at the last one, as the
    /// view manager delivers them.
    static void gesture(AM_ViewControl* control, Point from, std::initializer_list<Point> to, int32_t modifiers = 0)
    {
        const float press[2] = {from.x, from.y};
        if (!control->handlePress(press, modifiers)) {
            return;
        }
        Point last = from;
        for (const Point& p : to) {
            const float at[2] = {p.x, p.y};
            control->handleDrag(at);
            last = p;
        }
        const float release[2] = {last.x, last.y};
        control->handleRelease(release);
    }
    /// A press that the control does not take further (a menu, a Control-click).
    static bool click(AM_ViewControl* control, Point at, int32_t modifiers)
    {
        const float point[2] = {at.x, at.y};
        const bool taken = control->handlePress(point, modifiers);
        if (taken) {
            control->handleRelease(point);
        }
        return taken;
    }
    bool choose(const char* title)
    {
        const int32_t entry = viewMan.findMenuEntry(title);
        return entry >= 0 && viewMan.chooseMenuEntry(entry);
    }
};

/// Records strokes, lines and blend modes, each with the colour current at
/// the call (and its float alpha), and counts discs and rings.
class AM_EqRecordingContext : public AM_RecordingContext {
public:
    struct Stroke {
        std::vector<Point> points;
        float width;
        uint32_t rgba;
        float alpha;
    };
    struct Line {
        Point a, b;
        float width;
        uint32_t rgba;
    };

    void setColourRGBA(float red, float green, float blue, float alphaValue) override
    {
        AM_RecordingContext::setColourRGBA(red, green, blue, alphaValue);
        alpha = alphaValue;
    }
    void setColour(const AM_Colour* colour) override
    {
        AM_RecordingContext::setColour(colour);
        alpha = colour ? colour->getAlpha() : 1.0f;
    }
    void setBlendMode(int32_t mode) override
    {
        AM_RecordingContext::setBlendMode(mode);
        blendModes.push_back(mode);
    }
    void strokePolyline(const Point* points, int32_t count, bool, float width) override
    {
        strokes.push_back(Stroke{std::vector<Point>(points, points + count), width, current, alpha});
    }
    void strokePolylineRuns(const std::vector<Point>& points, float width, bool) override
    {
        strokes.push_back(Stroke{points, width, current, alpha});
    }
    void fillPolygonRuns(const std::vector<Point>& points) override
    {
        polygons.push_back(PolygonCall{points, current});
    }
    void drawLine(Point a, Point b, float width) override { lines.push_back(Line{a, b, width, current}); }
    // Discs and rings are counted only, so that they add no polygons.
    void fillCircle(Point, float) override { ++discs; }
    void strokeCircle(Point, float, float) override { ++rings; }

    std::vector<const Stroke*> strokesIn(uint32_t rgb) const
    {
        std::vector<const Stroke*> out;
        for (const Stroke& s : strokes) {
            if ((s.rgba >> 8) == (rgb >> 8)) {
                out.push_back(&s);
            }
        }
        return out;
    }
    std::vector<const PolygonCall*> polygonsIn(uint32_t rgb) const
    {
        std::vector<const PolygonCall*> out;
        for (const PolygonCall& p : polygons) {
            if ((p.rgba >> 8) == (rgb >> 8)) {
                out.push_back(&p);
            }
        }
        return out;
    }
    std::vector<Line> linesIn(uint32_t rgb) const
    {
        std::vector<Line> out;
        for (const Line& l : lines) {
            if ((l.rgba >> 8) == (rgb >> 8)) {
                out.push_back(l);
            }
        }
        return out;
    }

    float alpha = 1.0f;
    std::vector<Stroke> strokes;
    std::vector<Line> lines;
    std::vector<int32_t> blendModes;
    int32_t discs = 0;
    int32_t rings = 0;
};
