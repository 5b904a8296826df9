#pragma once
// The fixture of the range slider and unordered spline editor tests: the
// control rig with "RangeSlider", "UnoSplineWave", "Palette" and a test
// follower registered, the top pane as the root view (so 'client' lines
// find their controls), owned colours, and a follower that records what the
// slider tells it.

#include "AM_View/support/AM_ControlRig.h"

#include "AM_View/Controls/Splines/AM_UnorderedSplineEditor.h"
#include "AM_View/Controls/Splines/AM_View_Palette.h"
#include "AM_View/Controls/Splines/AM_View_RangeSlider.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "graphics/AM_Colour.h"

#include <string>
#include <utility>
#include <vector>

/// A follower of a range slider with a range of 0 .. maximum and a least
/// width, recording each rangeChanged.
class AM_TestRangeFollower : public AM_ViewControl, public iRangeSliderClient {
public:
    AM_TestRangeFollower(AM_ViewManBase* owner, const float rect[4]) : AM_ViewControl(owner, rect)
    {
        nameAfterType();
        setCreator(&create);
        registerColourGraphicSlots(0, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, false);
    }
    static AM_ViewControl* create(AM_ViewManBase* owner, const float rect[4])
    {
        return new AM_TestRangeFollower(owner, rect);
    }
    const char* getTypeName() const override { return "TestFollower"; }
    float getRangeMinimum() override { return 0.0f; }
    float getRangeMaximum() override { return maximum; }
    float getMinimumRangeWidth() override { return minimumWidth; }
    void rangeChanged(float low, float high) override { changes.emplace_back(low, high); }

    float maximum = 100.0f;
    float minimumWidth = 0.0f;
    std::vector<std::pair<float, float>> changes;
};

struct AM_RangeSplineRig : AM_ControlRig {
    AM_RangeSplineRig()
    {
        addType("RangeSlider", &AM_View_RangeSlider::create, 24, 103, CAPTION_BELOW);
        addType("UnoSplineWave", &AM_UnorderedSplineEditor::create, 256, 64, CAPTION_LEFT);
        addType("Palette", &AM_View_Palette::create, 24, 103, CAPTION_BELOW);
        addType("TestFollower", &AM_TestRangeFollower::create, 20, 20);
        viewMan.rootView = top;
    }

    /// A horizontal slider 112 x 24 at (0, 0): with handles 6 wide the track
    /// is 100 pixels, so over 0 .. 100 value v lies at x = 6 + v, the low
    /// handle's centre at low + 3 and the high handle's at high + 9.
    AM_View_RangeSlider* horizontalSlider(const char* name = "Zoom")
    {
        const float rect[4] = {0, 0, 112, 24};
        auto* s = make<AM_View_RangeSlider>("RangeSlider", rect);
        s->vertical = false;
        s->setName(name);
        return s;
    }
    AM_TestRangeFollower* follower(const char* name, float maximum = 100.0f, float minimumWidth = 0.0f)
    {
        auto* f = make<AM_TestRangeFollower>("TestFollower");
        f->setName(name);
        f->maximum = maximum;
        f->minimumWidth = minimumWidth;
        return f;
    }
    /// An editor of 276 x 84 at (0, 0): its plot is 256 x 64 at (10, 10), so
    /// data (x, y) lies at (10 + 256 x, 74 - 64 y) over the whole window.
    AM_UnorderedSplineEditor* editor(const char* name = "Curve")
    {
        const float rect[4] = {0, 0, 276, 84};
        auto* e = make<AM_UnorderedSplineEditor>("UnoSplineWave", rect);
        e->setName(name);
        return e;
    }

    /// A colour the view manager owns.
    AM_Colour* colour(const char* name, uint32_t rgba)
    {
        auto* made = new AM_Colour(&viewMan, name, rgba);
        viewMan.addColour(made);
        return made;
    }

    /// Parameters of module "Zm" (before connect): "Lo", "Hi" 0 .. 100,
    /// "Zoom" 0 .. 20, "Scrl" 0 .. 1.
    void addZoomParameters()
    {
        engine.addParameter("Zm", "Lo", "Zoom Low", AM_ParamTypeReal, 0, 100, 0);
        engine.addParameter("Zm", "Hi", "Zoom High", AM_ParamTypeReal, 0, 100, 100);
        engine.addParameter("Zm", "Zoom", "Zoom Factor", AM_ParamTypeReal, 0, 20, 0);
        engine.addParameter("Zm", "Scrl", "Zoom Scroll", AM_ParamTypeReal, 0, 1, 0);
        connect();
    }
    /// The engine's value of a "Zm" parameter.
    float engineValue(const char* shortName)
    {
        const ParamDef* p = find("Zm", shortName);
        const auto* v = p ? static_cast<const float*>(bridge.getParameterValuePointer(p->index)) : nullptr;
        return v ? *v : -1.0f;
    }
};
