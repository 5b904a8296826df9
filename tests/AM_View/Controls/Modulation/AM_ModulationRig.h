#pragma once
// The editor rig of the modulation tests: four fake matrix slots MM1 to MM4
// (Source and Via are source selectors 0..5, two destinations with their
// depths and shaping parameters, defaults other than 0 where a reset must
// show), a module "Osc" with destinations and two selectors with depths,
// and value names for the selectors: 0 "none", 1 "LFO1", 2 "LFO2", 3
// "Env1", 4 "Env2" (5 is not named). Knobs, sliders, rotary switches and
// assigners are registered; the top pane is the view manager's root view.

#include "AM_View/Controls/Modulation/AM_View_ModAssigner.h"
#include "AM_View/Controls/Knobs/AM_View_Knob.h"
#include "AM_View/Controls/Knobs/AM_View_KnobInt.h"
#include "AM_View/Controls/Knobs/AM_View_Slider.h"
#include "AM_View/GuiObject/AM_UndoObject.h"
#include "AM_View/support/AM_ControlRig.h"
#include "AudioModulesFrame/AM_ParamDef.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

struct AM_ModulationRig : AM_ControlRig {
    static constexpr const char* SOURCE_NAMES[5] = {"none", "LFO1", "LFO2", "Env1", "Env2"};

    AM_ModulationRig()
    {
        addType("Knob", &AM_View_Knob::create, 48, 48);
        addType("Slider", &AM_View_Slider::create, 24, 103);
        addType("Rotary Switch", &AM_View_KnobInt::create, 28, 28);
        addType("ModAssigner", &AM_View_ModAssigner::create, 64, 12);
        for (const char* slot : {"MM1", "MM2", "MM3", "MM4"}) {
            addSlot(slot);
        }
        engine.addModule("Osc", "Oscillator");
        engine.addParameter("Osc", "Cut", "Cutoff", AM_ParamTypeReal, 0, 100, 50, AM_ParamFlagsKnob);
        engine.addParameter("Osc", "Res", "Resonance", AM_ParamTypeReal, 0, 100, 0, AM_ParamFlagsKnob);
        selector("Osc", "ModSrc", "Modulation", "ModDpt");
        engine.addParameter("Osc", "ModDpt", "ModDepth", AM_ParamTypeReal, -100, 100, 0, AM_ParamFlagsKnob);
        selector("Osc", "PanSrc", "PanModulation", "");
        // A selector of sub-list choices: no source numbers.
        engine.addParameter("Osc", "VCA", "VCA", AM_ParamTypeInteger, 0, 5, 0,
                            AM_ParamFlagSourceSelector | AM_ParamFlagChoicesAreSubList);
        bridge.formatter = [this](int32_t index, const void* value, char* out, size_t capacity) {
            const ParamDef* p = bridge.getParameterRecord(index, false);
            const float v = value ? *static_cast<const float*>(value) : bridge.getParameterValue(index, false);
            const int32_t n = static_cast<int32_t>(v);
            if (p && (p->flags & AM_ParamFlagSourceSelector) && n >= 0 && n < 5) {
                std::snprintf(out, capacity, "%s", SOURCE_NAMES[n]);
            } else {
                std::snprintf(out, capacity, "%d", n);
            }
        };
    }

    /// A source selector 0..5 with its depth's name (may be empty).
    int32_t selector(const char* module, const char* shortName, const char* longName, const char* depth)
    {
        const int32_t index =
            engine.addParameter(module, shortName, longName, AM_ParamTypeInteger, 0, 5, 0, AM_ParamFlagSourceSelector);
        std::strncpy(engine.records[static_cast<size_t>(index)].linkedName, depth, ParamDef::linkedNameSize - 1);
        return index;
    }

    void addSlot(const char* slot)
    {
        engine.addModule(slot, slot);
        engine.addParameter(slot, "Source", "Source", AM_ParamTypeInteger, 0, 5, 0, AM_ParamFlagSourceSelector);
        engine.addParameter(slot, "Via", "Via", AM_ParamTypeInteger, 0, 5, 0, AM_ParamFlagSourceSelector);
        for (int32_t n = 1; n <= 2; ++n) {
            const std::string k = std::to_string(n);
            engine.addParameter(slot, ("Dest" + k).c_str(), ("Dest" + k).c_str(), AM_ParamTypeInteger, -1, 1000, 0);
            engine.addParameter(slot, ("Depth" + k).c_str(), ("Depth" + k).c_str(), AM_ParamTypeReal, -100, 100, 0);
            for (const char* base : {"Qntze", "Curve", "Rect", "SH", "Slew"}) {
                engine.addParameter(slot, (base + k).c_str(), (base + k).c_str(), AM_ParamTypeReal, 0, 10, 1);
            }
        }
    }

    /// The root view is the top pane: assigners find their targets there.
    void connectAll()
    {
        connect();
        viewMan.rootView = top;
    }

    int32_t index(const char* module, const char* name) { return find(module, name)->index; }
    float value(const char* module, const char* name) { return engine.values[static_cast<size_t>(index(module, name))]; }
    void set(const char* module, const char* name, float v) { engine.values[static_cast<size_t>(index(module, name))] = v; }

    /// The parameters written, as "<module>.<name>=<value>", in order.
    std::vector<std::string> writes() const
    {
        std::vector<std::string> out;
        for (const AM_FakeBridge::Call& call : bridge.callsOf("update")) {
            const ParamDef* p = const_cast<AM_FakeBridge&>(bridge).getParameterRecord(call.index, false);
            const AM_ModuleDirectoryEntry* m = p ? const_cast<AM_FakeBridge&>(bridge).getModuleEntry(p->moduleId) : nullptr;
            char text[96];
            std::snprintf(text, sizeof text, "%s.%s=%g", m ? m->shortName : "?", p ? p->shortName : "?",
                          static_cast<double>(call.value));
            out.emplace_back(text);
        }
        return out;
    }

    /// The records of undo step i (the step and its children).
    int32_t recordsOfStep(int32_t i) const
    {
        const AM_UndoObject* step = viewMan.undoHistory.getStep(i);
        int32_t n = step ? 1 : 0;
        for (AM_Tree* child = step ? step->getFirstChild() : nullptr; child; child = child->getNextSibling()) {
            ++n;
        }
        return n;
    }
    std::string stepName(int32_t i) const
    {
        const AM_UndoObject* step = viewMan.undoHistory.getStep(i);
        return step ? step->getName() : "";
    }

    template <typename Control>
    Control* bound(const char* type, const char* module, const char* name, const float* rect = nullptr)
    {
        Control* control = make<Control>(type, rect);
        control->connectParameter(0, find(module, name));
        return control;
    }

    AM_View_ModAssigner* assigner(const char* source, const float* rect = nullptr)
    {
        auto* a = make<AM_View_ModAssigner>("ModAssigner", rect);
        a->setModSource(source);
        return a;
    }
};
