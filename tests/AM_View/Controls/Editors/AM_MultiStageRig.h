#pragma once
// The fixture of the envelope editor's tests: the value-views rig with
// "MultiStage" registered, eight modules "MSEG1" .. "MSEG8" of the fake
// engine, each with an envelope block "Env" (1284, 560 bytes) and a
// read-only playing position "Phs", and a 170 x 128 editor at (0, 0): a
// plot of 160 x 100 at (5, 12), so that at the starting 16-unit view a unit
// is 10 pixels wide, time t lies at x = 5 + 10 t and level v at y = 112 - 100 v.

#include "AM_View/Controls/AM_ValueViewsRig.h"

#include "AM_View/Controls/Editors/AM_View_MultiStage.h"
#include "AudioModulesFrame/AM_ParamDef.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

struct AM_MultiStageRig : AM_ValueViewsRig {
    using Editor = AM_View_MultiStage;

    std::array<int32_t, 8> envelopes{};
    std::array<int32_t, 8> phases{};
    AM_View_MultiStage* editor = nullptr;

    /// Binds the envelopes listed (0 .. 7) and their positions; none: all eight unbound.
    explicit AM_MultiStageRig(std::initializer_list<int32_t> bound = {0})
    {
        addType("MultiStage", &AM_View_MultiStage::create, 200, 100, CAPTION_BELOW);
        AM_View_MultiStage::clearClipboard();
        for (int32_t e = 0; e < 8; ++e) {
            const std::string module = "MSEG" + std::to_string(e + 1);
            const auto k = static_cast<size_t>(e);
            envelopes[k] = engine.addParameter(module.c_str(), "Env", ("Envelope " + std::to_string(e + 1)).c_str(),
                                               AM_View_MultiStage::ENVELOPE_TYPE, 0, 560);
            setEngineRecord(e, AM_View_MultiStage::defaultEnvelope());
            phases[k] = engine.addParameter(module.c_str(), "Phs", "Phase", AM_ParamTypeMeter, 0, 128, 0);
        }
        engine.addParameter("Wide", "Env", "Wide Block", AM_View_MultiStage::ENVELOPE_TYPE, 0, 780);
        engine.texts.back() = std::string(780, '\x7f');
        connect();
        const float rect[4] = {0, 0, 170, 128};
        editor = make<AM_View_MultiStage>("MultiStage", rect);
        for (int32_t e : bound) {
            bind(e);
        }
    }

    void bind(int32_t e)
    {
        const std::string module = "MSEG" + std::to_string(e + 1);
        editor->connectParameter(Editor::envelopePort(e), find(module.c_str(), "Env"));
        editor->connectParameter(Editor::phasePort(e), find(module.c_str(), "Phs"));
    }

    /// The engine's bytes of envelope e, as a record.
    MultiStageEnvelope engineRecord(int32_t e) const
    {
        MultiStageEnvelope record{};
        const std::string& bytes = engine.texts[static_cast<size_t>(envelopes[static_cast<size_t>(e)])];
        std::memcpy(&record, bytes.data(), std::min(bytes.size(), sizeof record));
        return record;
    }
    std::string engineBytes(int32_t e) const { return engine.texts[static_cast<size_t>(envelopes[static_cast<size_t>(e)])]; }
    void setEngineRecord(int32_t e, const MultiStageEnvelope& record)
    {
        engine.texts[static_cast<size_t>(envelopes[static_cast<size_t>(e)])] = bytesOf(record);
    }
    /// The engine sends envelope e (a record of any bytes).
    void arrive(int32_t e, const MultiStageEnvelope& record)
    {
        setEngineRecord(e, record);
        const int32_t index = envelopes[static_cast<size_t>(e)];
        bridge.parameterChanged(index, engine.texts[static_cast<size_t>(index)].data(), false);
    }
    static std::string bytesOf(const MultiStageEnvelope& record)
    {
        return std::string(reinterpret_cast<const char*>(&record), sizeof record);
    }
    /// The blocks the bridge was given for envelope e, each whole.
    std::vector<std::string> sent(int32_t e) const
    {
        std::vector<std::string> out;
        for (const AM_FakeBridge::Call& call : bridge.callsOf("update")) {
            if (call.index == envelopes[static_cast<size_t>(e)]) {
                out.push_back(call.text);
            }
        }
        return out;
    }
    void setPhase(int32_t e, float value)
    {
        engine.values[static_cast<size_t>(phases[static_cast<size_t>(e)])] = value;
    }

    /// The pixel position of time t and level v at the starting view.
    static std::array<float, 2> at(float t, float v) { return {5.0f + 10.0f * t, 112.0f - 100.0f * v}; }

    bool press(std::array<float, 2> p, int32_t modifiers = 0) { return editor->handlePress(p.data(), modifiers); }
    void dragTo(std::array<float, 2> p) { editor->handleDrag(p.data()); }
    void release(std::array<float, 2> p) { editor->handleRelease(p.data()); }
    /// A whole gesture: press, a drag to each further point, release at the last.
    void gesture(std::initializer_list<std::array<float, 2>> points, int32_t modifiers = 0)
    {
        auto it = points.begin();
        ASSERT_TRUE(press(*it, modifiers));
        std::array<float, 2> last = *it;
        for (++it; it != points.end(); ++it) {
            dragTo(*it);
            last = *it;
        }
        release(last);
    }

    /// Opens the background menu with a context press at p.
    bool openMenu(std::array<float, 2> p = {160, 30}, int32_t modifiers = AM_InputModifier::CONTEXT)
    {
        viewMan.menuRuns.clear();
        editor->handlePress(p.data(), modifiers);
        return !viewMan.menuRuns.empty() && viewMan.isMenuOpen();
    }
    /// The titles of the open menu, " (x)" after a checked one.
    std::vector<std::string> menuItems() const
    {
        std::vector<std::string> items;
        for (const AM_MenuEntry& entry : viewMan.menuTable()) {
            std::string title = entry.title ? entry.title : "";
            if (entry.flags & AM_MenuTable::CHECKED) {
                title += " (x)";
            }
            items.push_back(title);
        }
        return items;
    }
    /// Chooses the open menu's entry of that title.
    bool choose(const std::string& title)
    {
        const std::vector<AM_MenuEntry> table = viewMan.menuTable();
        for (size_t i = 0; i < table.size(); ++i) {
            if (table[i].title && title == table[i].title) {
                return viewMan.chooseMenuEntry(static_cast<int32_t>(i) + 1);
            }
        }
        ADD_FAILURE() << "no entry " << title;
        return false;
    }
    /// Opens the background menu and chooses an entry.
    bool command(const std::string& title) { return openMenu() && choose(title); }
};

/// A record of n segments, point i at time times[i] (or i) and level levels[i] (or 0).
inline MultiStageEnvelope AM_envelopeOf(std::vector<float> times, std::vector<float> levels = {},
                                        int32_t loopStart = 0, int32_t loopEnd = 0)
{
    MultiStageEnvelope record = AM_View_MultiStage::defaultEnvelope();
    record.numSegments = static_cast<int32_t>(times.size()) - 1;
    record.loopStart = loopStart;
    record.loopEnd = loopEnd;
    for (size_t i = 0; i < times.size(); ++i) {
        record.points[i].time = times[i];
        record.points[i].level = i < levels.size() ? levels[i] : 0.0f;
        record.points[i].curveS = 0.0f;
        record.points[i].curveBend = 0.0f;
    }
    return record;
}
