#pragma once
// The fixture of the multi-point editor's tests: the value-views rig with
// "MultiPoint" registered (and the order strip, "MultiOrder"), a fake
// module "Wave1" with the point set (0x204, 8196 bytes) and the samples
// (0x404, 8192 bytes) holding the initial wave set, a "Select" whose
// minimum is 2 (values 2 .. 18) and a "Mode" (0 .. 4), and a 170 x 110
// editor at (0, 0): an edit area of 160 x 100 at (5, 5), so that a point
// (x, y) is hit at (5 + 160 x, 5 + 50 (y + 1)).

#include "AM_View/Controls/AM_ValueViewsRig.h"

#include "AM_View/Controls/Editors/AM_View_Multipoint.h"
#include "AudioModulesFrame/AM_ParamDef.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

struct AM_MultipointRig : AM_ValueViewsRig {
    using Editor = AM_View_Multipoint;
    static constexpr float SELECT_MINIMUM = 2.0f;

    struct Setup {
        float curveBytes = 8196;
        float waveBytes = 8192;
        bool bind = true;
    };

    int32_t curveIndex = -1;
    int32_t waveIndex = -1;
    int32_t selectIndex = -1;
    int32_t modeIndex = -1;
    Editor* editor = nullptr;

    AM_MultipointRig() : AM_MultipointRig(Setup{}) {}
    explicit AM_MultipointRig(const Setup& setup)
    {
        addType("MultiPoint", &Editor::create, 200, 100, CAPTION_BELOW);
        Editor::clearWaveSetClipboard();
        curveIndex = engine.addParameter("Wave1", "Crv", "Curve", Editor::CURVE_TYPE, 0, setup.curveBytes);
        waveIndex = engine.addParameter("Wave1", "Tbl", "Wavetables", Editor::WAVE_TYPE, 0, setup.waveBytes);
        selectIndex = engine.addParameter("Wave1", "Sel", "Select", AM_ParamTypeReal, SELECT_MINIMUM,
                                          SELECT_MINIMUM + 16, SELECT_MINIMUM);
        modeIndex = engine.addParameter("Wave1", "Mode", "Mode", AM_ParamTypeInteger, 0, 4, 0);
        const MultipointCurveBlock initial = Editor::initialCurve();
        std::string curveBytes(static_cast<size_t>(std::max(setup.curveBytes, 0.0f)), '\0');
        std::memcpy(curveBytes.data(), &initial, std::min(curveBytes.size(), sizeof initial));
        engine.texts[static_cast<size_t>(curveIndex)] = curveBytes;
        engine.texts[static_cast<size_t>(waveIndex)] = std::string(static_cast<size_t>(std::max(setup.waveBytes, 0.0f)), '\0');
        connect();
        const float rect[4] = {0, 0, 170, 110};
        editor = make<Editor>("MultiPoint", rect);
        editor->setName("Waves");
        if (setup.bind) {
            bindAll();
        }
    }

    void bindAll()
    {
        const std::pair<int32_t, const char*> ports[] = {{Editor::PORT_CURVE, "Crv"},
                                                         {Editor::PORT_WAVES, "Tbl"},
                                                         {Editor::PORT_SELECT, "Sel"},
                                                         {Editor::PORT_MODE, "Mode"}};
        for (const auto& [port, shortName] : ports) {
            editor->connectParameter(port, find("Wave1", shortName));
        }
    }

    /// The engine's value of a number parameter, as the bridge reports it.
    void setValue(int32_t index, float value)
    {
        engine.values[static_cast<size_t>(index)] = value;
        bridge.parameterChanged(index, &engine.values[static_cast<size_t>(index)], false);
    }
    /// "Select" at the given value above its minimum.
    void select(float aboveMinimum) { setValue(selectIndex, SELECT_MINIMUM + aboveMinimum); }
    void mode(float value) { setValue(modeIndex, value); }

    /// A block arriving from the engine.
    template <typename Block>
    void push(int32_t index, const Block& block)
    {
        std::string& bytes = engine.texts[static_cast<size_t>(index)];
        std::memcpy(bytes.data(), &block, std::min(bytes.size(), sizeof block));
        bridge.parameterChanged(index, bytes.data(), false);
    }
    void pushCurve(const MultipointCurveBlock& block) { push(curveIndex, block); }
    void pushWaves(const MultipointWaveBlock& block) { push(waveIndex, block); }

    MultipointCurveBlock engineCurve() const
    {
        MultipointCurveBlock block{};
        const std::string& bytes = engine.texts[static_cast<size_t>(curveIndex)];
        std::memcpy(&block, bytes.data(), std::min(bytes.size(), sizeof block));
        return block;
    }
    MultipointWaveBlock engineWaves() const
    {
        MultipointWaveBlock block{};
        const std::string& bytes = engine.texts[static_cast<size_t>(waveIndex)];
        std::memcpy(&block, bytes.data(), std::min(bytes.size(), sizeof block));
        return block;
    }
    /// The updates of one parameter the bridge was given.
    std::vector<AM_FakeBridge::Call> writesOf(int32_t index) const
    {
        std::vector<AM_FakeBridge::Call> writes;
        for (const AM_FakeBridge::Call& call : bridge.callsOf("update")) {
            if (call.index == index) {
                writes.push_back(call);
            }
        }
        return writes;
    }
    size_t curveWrites() const { return writesOf(curveIndex).size(); }
    size_t waveWrites() const { return writesOf(waveIndex).size(); }

    /// The pointer position of level y at position x (hit-test mapping).
    static std::array<float, 2> at(float x, float y) { return {5.0f + 160.0f * x, 5.0f + 50.0f * (y + 1.0f)}; }
    /// The pointer position of point p of the current wave.
    std::array<float, 2> atPoint(int32_t p) const
    {
        const MultipointCurveBlock& c = editor->getCurve();
        return at(c.x[editor->getCurrentWave()][p], c.y[editor->getCurrentWave()][p]);
    }

    bool press(std::array<float, 2> p, int32_t modifiers = 0) { return editor->handlePress(p.data(), modifiers); }
    void drag(std::array<float, 2> p) { editor->handleDrag(p.data()); }
    void release(std::array<float, 2> p) { editor->handleRelease(p.data()); }
    /// Press, a drag step to each point, release at the last.
    void gesture(std::initializer_list<std::array<float, 2>> points, int32_t modifiers = 0)
    {
        auto it = points.begin();
        ASSERT_TRUE(press(*it, modifiers));
        std::array<float, 2> last = *it;
        for (++it; it != points.end(); ++it) {
            drag(*it);
            last = *it;
        }
        release(last);
    }

    /// Opens the context menu with a right-button press at p.
    bool openMenu(std::array<float, 2> p = at(0.3f, 0.9f))
    {
        press(p, AM_InputModifier::CONTEXT);
        return viewMan.isMenuOpen();
    }
    /// The open menu's titles in order.
    std::vector<std::string> menuItems() const
    {
        std::vector<std::string> items;
        for (const AM_MenuEntry& entry : viewMan.menuTable()) {
            items.push_back(entry.title ? entry.title : "");
        }
        return items;
    }
    /// Opens the menu at p and chooses the entry of command `number`.
    bool command(int32_t number, std::array<float, 2> p = at(0.3f, 0.9f))
    {
        if (!openMenu(p)) {
            return false;
        }
        const std::vector<AM_MenuEntry> table = viewMan.menuTable();
        for (size_t i = 0; i < table.size(); ++i) {
            if (table[i].tag == Editor::commandId(number)) {
                return viewMan.chooseMenuEntry(static_cast<int32_t>(i) + 1);
            }
        }
        viewMan.closeMenu();
        return false;
    }
};

/// Whether two blocks agree byte for byte.
template <typename Block>
bool sameBytes(const Block& a, const Block& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}
