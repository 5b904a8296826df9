// Drives the multi-point editor with arbitrary bytes: the maxima of its two
// block parameters (so that some connections are refused), the order of
// the bindings, point sets and sample sets of any bytes, Select and Mode
// values of any float, drawing, wave summaries of any count, the strip's
// edits with any wave numbers, presses, drags and releases at any point
// with any modifiers, menu commands of any number and changed bounds.
// Whatever the bytes, the point set keeps its invariants (4 .. 32 points,
// point 0 at x = 0, positions ascending within 0 .. 1, levels and tensions
// within -1 .. +1), every sample stays within -1 .. +1, the current wave
// within 0 .. 15, and nothing is read or written out of bounds.

#include "fuzz/AM_FuzzInput.h"
#include "AM_View/support/AM_EditorRig.h"
#include "AM_View/support/AM_FixedAdvanceContext.h"

#include "AM_View/Controls/Editors/AM_View_MultiOrder.h"
#include "AM_View/Controls/Editors/AM_View_Multipoint.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "graphics/AM_Colour.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

using AM_Fuzz::Input;

using Editor = AM_View_Multipoint;

struct Rig : AM_EditorRig {
    explicit Rig(Input& in)
    {
        const float curveSizes[] = {8196, 8196, 8192, 0, in.real()};
        const float waveSizes[] = {8192, 8192, 8196, 4, in.real()};
        curve = engine.addParameter("Wave1", "Crv", "Curve", Editor::CURVE_TYPE, 0, curveSizes[in.byte() % 5]);
        waves = engine.addParameter("Wave1", "Tbl", "Wavetables", Editor::WAVE_TYPE, 0, waveSizes[in.byte() % 5]);
        select = engine.addParameter("Wave1", "Sel", "Select", AM_ParamTypeReal, in.real(), in.real());
        mode = engine.addParameter("Wave1", "Mode", "Mode", AM_ParamTypeInteger, 0, 4, 0);
        connect();
        const float rect[4] = {in.real() * 4, in.real() * 4, 170 + in.real() * 8, 110 + in.real() * 4};
        editor = static_cast<Editor*>(Editor::create(&viewMan, rect));
        editor->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
        editor->setEditMode(false);
        const float stripRect[4] = {0, 120, 200, 16};
        strip = static_cast<AM_View_MultiOrder*>(AM_View_MultiOrder::create(&viewMan, stripRect));
        strip->attachEditor(editor);
        for (int slot = 0; slot < 8; ++slot) {
            editor->setColourSlot(&colour, slot);
        }
    }
    ~Rig()
    {
        // Either side may go first.
        if (order) {
            delete strip;
            delete editor;
        } else {
            delete editor;
            delete strip;
        }
    }

    int32_t parameterOf(int32_t port) const
    {
        const int32_t indexes[] = {curve, waves, select, mode};
        return indexes[port];
    }

    int32_t curve = -1, waves = -1, select = -1, mode = -1;
    bool order = false;
    AM_Colour colour{&viewMan, "any", 0x80808080};
    Editor* editor = nullptr;
    AM_View_MultiOrder* strip = nullptr;
};

void checkInvariants(const Editor& e)
{
    const MultipointCurveBlock& c = e.getCurve();
    check(c.pointCount >= Editor::MIN_POINTS && c.pointCount <= Editor::MAX_POINTS);
    for (int32_t w = 0; w < Editor::WAVES; ++w) {
        check(c.x[w][0] == 0.0f);
        for (int32_t p = 0; p < Editor::MAX_POINTS; ++p) {
            check(c.x[w][p] >= 0.0f && c.x[w][p] <= 1.0f);
            check(c.y[w][p] >= -1.0f && c.y[w][p] <= 1.0f);
            check(c.inTension[w][p] >= -1.0f && c.inTension[w][p] <= 1.0f);
            check(c.outTension[w][p] >= -1.0f && c.outTension[w][p] <= 1.0f);
            check(p == 0 || p >= c.pointCount || c.x[w][p - 1] <= c.x[w][p]);
        }
        for (float s : e.getWaves().samples[w]) {
            check(s >= -1.0f && s <= 1.0f);
        }
    }
    check(e.getCurrentWave() >= 0 && e.getCurrentWave() < Editor::WAVES);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Input in(data, size);
    Rig rig(in);
    rig.order = in.byte() & 1;
    Editor* e = rig.editor;
    // Blocks arrive with the size the bridge promises: at least the maximum.
    alignas(4) std::array<std::uint8_t, 8200> block{};
    for (int step = 0; step < 200 && !in.empty(); ++step) {
        const std::uint8_t op = in.byte();
        switch (op % 14) {
        case 0: {
            const int32_t port = in.byte() % 4;
            e->connectParameter(port, in.byte() & 1 ? rig.bridge.getParameterRecord(rig.parameterOf(port), false)
                                                    : nullptr);
            break;
        }
        case 1: {
            const int32_t index = rig.parameterOf(2 + in.byte() % 2);
            const float value = in.real();
            rig.engine.values[static_cast<size_t>(index)] = value;
            rig.bridge.parameterChanged(index, &rig.engine.values[static_cast<size_t>(index)], false);
            break;
        }
        case 2: {
            // Bytes anywhere in the block, now and then the point count itself.
            for (size_t i = 0, n = in.byte() * 4u; i < n; ++i) {
                block[(i * 131 + n * 7) % block.size()] = in.byte();
            }
            if (in.byte() & 1) {
                const std::uint32_t count = in.word();
                std::memcpy(block.data() + 8192, &count, sizeof count);
            }
            rig.bridge.parameterChanged(in.byte() & 1 ? rig.curve : rig.waves, block.data(), false);
            break;
        }
        case 3: {
            AM_FixedAdvanceContext context;
            e->dotShape = in.byte() & 1;
            e->draw(context);
            rig.strip->draw(context);
            break;
        }
        case 4:
        case 5: {
            const float point[2] = {in.real() * 8, in.real() * 8};
            if (e->handlePress(point, in.byte() & 0xF)) {
                for (int moves = in.byte() % 6; moves > 0; --moves) {
                    const float to[2] = {in.real() * 8, in.real() * 8};
                    e->handleDrag(to);
                }
                const float at[2] = {in.real() * 8, in.real() * 8};
                e->handleRelease(at);
            }
            rig.viewMan.closeMenu();
            break;
        }
        case 6: {
            const auto wave = static_cast<int32_t>(static_cast<std::int8_t>(in.byte()));
            const float* summary = e->getWaveSummary(wave, static_cast<int32_t>(in.word() % 2000) - 500);
            check(summary != nullptr && std::isfinite(summary[0]));
            break;
        }
        case 7: {
            const auto a = static_cast<int32_t>(static_cast<std::int8_t>(in.byte())) % 20;
            const auto b = static_cast<int32_t>(static_cast<std::int8_t>(in.byte())) % 20;
            switch (in.byte() % 4) {
            case 0: e->moveWave(a, b); break;
            case 1: e->copyWave(a, b); break;
            case 2: e->morphWaves(a, b); break;
            default: e->selectWave(a); break;
            }
            break;
        }
        case 8:
        case 9: {
            // A menu command of any number, as if chosen from the menu.
            const uint32_t number = in.byte() < 0xF0 ? in.byte() % 0x40u : in.word() >> 16;
            const auto tag = static_cast<int32_t>(number << 16 | static_cast<uint32_t>(Editor::COMMAND_CODE));
            const AM_MenuEntry entry{"x", 0, tag, nullptr, 0, nullptr};
            const float point[2] = {10, 10};
            e->handleMenuCommand(point, in.byte() & 1 ? 0 : AM_MenuTable::EDITOR_MENU_TAG, 1 + in.byte(), entry);
            break;
        }
        case 10: {
            // The context menu at a point, then one of its entries.
            const float point[2] = {in.real() * 8, in.real() * 8};
            e->handlePress(point, AM_InputModifier::CONTEXT);
            if (rig.viewMan.isMenuOpen()) {
                rig.viewMan.chooseMenuEntry(1 + in.byte() % 24);
            }
            rig.viewMan.closeMenu();
            break;
        }
        case 11: {
            float* b = e->getBounds();
            b[in.byte() % 4] = in.real() * 16;
            break;
        }
        case 12: {
            for (int ticks = in.byte() % 20; ticks > 0; --ticks) {
                rig.strip->onTimer();
            }
            break;
        }
        default: {
            rig.viewMan.undoHistory.undo();
            if (in.byte() & 1) {
                rig.viewMan.undoHistory.redo();
            }
            break;
        }
        }
        checkInvariants(*e);
    }
    return 0;
}
