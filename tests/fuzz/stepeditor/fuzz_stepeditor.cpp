// Drives the step editor with arbitrary bytes: the parameters it is bound
// to (block sizes, step-count maxima and values, styles, meter ranges, any
// float), the order of the bindings, arriving blocks of any content, meter
// and wave readings, timer ticks, presses, drags and releases at any point
// with any modifiers, hover moves, menu commands of any number, changed
// bounds and drawing. Whatever the bytes, every shown value stays in
// -1 .. +1, the step count in 1 .. 128, and nothing is read or written out
// of bounds.

#include "fuzz/AM_FuzzInput.h"
#include "AM_View/support/AM_EditorRig.h"
#include "AM_View/support/AM_FixedAdvanceContext.h"

#include "AM_View/Controls/Editors/AM_View_StepEditor.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "graphics/AM_Colour.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

using AM_Fuzz::Input;

using Editor = AM_View_StepEditor;

struct Rig : AM_EditorRig {
    explicit Rig(Input& in)
    {
        const float blockSizes[] = {512, 256, 64, 4, 1024, 6, 0, in.real()};
        steps = engine.addParameter("MMap1", "Stps", "Steps", 2308, 0, blockSizes[in.byte() % 8]);
        meter = engine.addParameter("MMap1", "Run", "Running", AM_ParamTypeMeter, in.real(), in.real());
        num = engine.addParameter("MMap1", "Num", "Number", AM_ParamTypeInteger, 0, in.real(), in.real());
        mode = engine.addParameter("MMap1", "SMod", "Mode", AM_ParamTypeInteger, 0, 4, 0);
        waveMode = engine.addParameter("MMap1", "WMod", "Wave Mode", AM_ParamTypeMeter, 0, 1, 1);
        waveValue = engine.addParameter("MMap1", "WVal", "Wave Value", AM_ParamTypeMeter, in.real(), in.real());
        connect();
        const float rect[4] = {in.real() * 4, in.real() * 4, 170 + in.real() * 8, 110 + in.real() * 4};
        editor = static_cast<Editor*>(Editor::create(&viewMan, rect));
        editor->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
        editor->setEditMode(false);
        for (int slot = 0; slot < 8; ++slot) {
            editor->setColourSlot(&colour, slot);
        }
    }
    ~Rig() { delete editor; }

    int32_t parameterOf(int32_t port) const
    {
        const int32_t indexes[] = {steps, meter, num, mode, waveMode, waveValue};
        return indexes[port];
    }

    int32_t steps = -1, meter = -1, num = -1, mode = -1, waveMode = -1, waveValue = -1;
    AM_Colour colour{&viewMan, "any", 0x80808080};
    Editor* editor = nullptr;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Input in(data, size);
    Rig rig(in);
    Editor* e = rig.editor;
    // Blocks arrive with the size the bridge promises: at least the maximum.
    std::array<std::uint8_t, 4096> block{};
    for (int step = 0; step < 200 && !in.empty(); ++step) {
        const std::uint8_t op = in.byte();
        switch (op % 14) {
        case 0: {
            const int32_t port = in.byte() % 6;
            e->connectParameter(port, in.byte() & 1 ? rig.bridge.getParameterRecord(rig.parameterOf(port), false)
                                                    : nullptr);
            break;
        }
        case 1: {
            // A number for any port but the block (whose values are blocks, case 2).
            const int32_t index = rig.parameterOf(1 + in.byte() % 5);
            const float value = in.real();
            rig.engine.values[static_cast<size_t>(index)] = value;
            rig.bridge.parameterChanged(index, &rig.engine.values[static_cast<size_t>(index)], false);
            break;
        }
        case 2: {
            for (size_t i = 0, n = in.byte() * 4u; i < n; ++i) {
                block[(i * 7 + n) % block.size()] = in.byte();
            }
            rig.bridge.parameterChanged(rig.steps, block.data(), false);
            break;
        }
        case 3: e->onTimer(); break;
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
            break;
        }
        case 6: {
            const float point[2] = {in.real() * 8, in.real() * 8};
            if (in.byte() & 1) {
                e->mouseEntered(point, point);
            } else {
                e->mouseMovedInside(point, point);
            }
            break;
        }
        case 7: {
            const float point[2] = {0, 0};
            e->mouseExited(point, point);
            break;
        }
        case 8:
        case 9: {
            const uint32_t number = in.byte() < 0xF0 ? in.byte() % 120u : in.word() >> 16;
            const auto tag = static_cast<int32_t>(number << 16 | static_cast<uint32_t>(Editor::COMMAND_CODE));
            const AM_MenuEntry entry{"x", 0, tag, nullptr, 0, nullptr};
            const float point[2] = {10, 10};
            e->handleMenuCommand(point, in.byte() & 1 ? 0 : AM_MenuTable::EDITOR_MENU_TAG, 1 + in.byte(), entry);
            break;
        }
        case 10: {
            const float point[2] = {20, 20};
            e->handlePress(point, AM_InputModifier::CONTEXT);
            rig.viewMan.closeMenu();
            break;
        }
        case 11: {
            float* b = e->getBounds();
            b[in.byte() % 4] = in.real() * 16;
            break;
        }
        default: {
            AM_FixedAdvanceContext context;
            e->dotShape = in.byte() & 1;
            e->draw(context);
            break;
        }
        }
        check(e->getNumSteps() >= 1 && e->getNumSteps() <= Editor::MAX_STEPS);
        for (float v : e->getSteps()) {
            check(v >= -1.0f && v <= 1.0f);
        }
    }
    return 0;
}
