// Drives the envelope editor with arbitrary bytes: the block sizes of the
// parameters its ports are bound to (560, 780, none, any float), the order
// of the bindings, arriving records of any bytes, playing positions, timer
// ticks, presses, drags and releases at any point with any modifiers,
// double-clicks, every menu command with any payload, entries chosen from
// the menus it opens, layers and offsets, mode-button graphics, changed
// bounds and drawing. Whatever the bytes, the current record keeps 0 .. 32
// segments with its loop inside them, and nothing is read or written out
// of bounds.

#include "fuzz/AM_FuzzInput.h"
#include "AM_View/support/AM_EditorRig.h"
#include "AM_View/support/AM_FakeGraphics.h"
#include "AM_View/support/AM_FixedAdvanceContext.h"

#include "AM_View/Controls/Editors/AM_View_MultiStage.h"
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

using Editor = AM_View_MultiStage;

// Uses up the first bytes of the input for the envelope sizes and the rectangle. It owns the
// editor and the shapes made later for its slots.
struct Rig : AM_EditorRig {
    explicit Rig(Input& in)
    {
        for (int32_t e = 0; e < 8; ++e) {
            // The list is built anew for each envelope, so in.real() uses its bytes even when
            // another entry is chosen. The next byte picks: 3 or 11 gives 780, while 5 and 6 give
            // 559 and 561, one off on either side of 560.
            const float sizes[] = {560, 560, 560, 780, 0, 559, 561, in.real()};
            const std::string module = "MSEG" + std::to_string(e + 1);
            envelopes[static_cast<size_t>(e)] =
                engine.addParameter(module.c_str(), "Env", "Envelope", Editor::ENVELOPE_TYPE, 0, sizes[in.byte() % 8]);
            phases[static_cast<size_t>(e)] =
                engine.addParameter(module.c_str(), "Phs", "Phase", AM_ParamTypeMeter, 0, 128, 0);
        }
        connect();
        const float rect[4] = {in.real() * 4, in.real() * 4, 170 + in.real() * 8, 128 + in.real() * 4};
        editor = static_cast<Editor*>(Editor::create(&viewMan, rect));
        editor->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
        editor->setEditMode(false);
        for (int slot = 0; slot < 14; ++slot) {
            editor->setColourSlot(&colour, slot);
        }
    }
    // The editor goes first because its graphic slots may still point to the shapes. Shapes that
    // were never made are null, and deleting null does nothing.
    ~Rig()
    {
        delete editor;
        for (AM_TestShape* s : shapes) {
            delete s;
        }
    }

    int32_t parameterOf(int32_t port) const
    {
        // Gives the parameter of the right kind for a port. Ports that belong to no envelope are
        // phase ports: port 5 gives phases[1] and port 13 gives phases[5]. This counts on
        // envelopeOfPort claiming ports 0 to 3, since a negative index cast to size_t would land
        // far outside the array.
        const int32_t e = Editor::envelopeOfPort(port);
        if (e >= 0) {
            return envelopes[static_cast<size_t>(e)];
        }
        return phases[static_cast<size_t>(port < 8 ? port - 4 : port - 8)];
    }

    std::array<int32_t, 8> envelopes{};
    std::array<int32_t, 8> phases{};
    std::array<AM_TestShape*, 4> shapes{};
    AM_Colour colour{&viewMan, "any", 0x80808080};
    Editor* editor = nullptr;
};

// 14 entries, matched by the pick % 14 in the menu command step.
const int32_t kCommands[] = {1, 2, 10, 11, 12, 20, 21, 22, 23, 24, 25, 30, 31, 32};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Input in(data, size);
    Rig rig(in);
    Editor* e = rig.editor;
    // The clipboard is shared by the class and outlives an editor, so without this the result of
    // an input could depend on the one before it.
    Editor::clearClipboard();
    // Records arrive with the size the bridge promises: at least the maximum.
    std::array<std::uint8_t, 4096> block{};
    for (int step = 0; step < 200 && !in.empty(); ++step) {
        const std::uint8_t op = in.byte();
        // Presses and context menus have two of the 15 numbers each; 13 and 14 both draw through
        // the default case.
        switch (op % 15) {
        case 0: {
            const int32_t port = in.byte() % Editor::PORT_COUNT;
            // An odd byte binds the port to its matching parameter, an even one passes null.
            e->connectParameter(port, in.byte() & 1 ? rig.bridge.getParameterRecord(rig.parameterOf(port), false)
                                                    : nullptr);
            break;
        }
        case 1: {
            for (size_t i = 0, n = in.byte() * 4u; i < n; ++i) {
                // Scatters up to 1020 bytes over the first 600. As 7 and 600 have no common
                // factor, 600 turns hit 600 different places before any is overwritten. With n = 8
                // the places are 8, 15, 22 and so on to 57; all others keep what earlier steps
                // wrote.
                block[(i * 7 + n) % 600] = in.byte();
            }
            // The target may be any of the eight envelopes, whether or not a port is bound to it
            // at that moment.
            rig.bridge.parameterChanged(rig.envelopes[in.byte() % 8], block.data(), false);
            break;
        }
        case 2: {
            const int32_t index = rig.phases[in.byte() % 8];
            // The position is only stored in the engine; no change notice is sent before the timer
            // tick.
            rig.engine.values[static_cast<size_t>(index)] = in.real();
            e->onTimer();
            break;
        }
        case 3:
        case 4: {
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
        case 5: {
            const float point[2] = {in.real() * 8, in.real() * 8};
            e->handleDoubleClick(point, 0);
            break;
        }
        case 6: {
            const uint8_t pick = in.byte();
            // Most picks choose a listed command: 20 % 14 is 6, which gives command 21. From 0xF0
            // on, the upper half of a word gives any 16-bit number.
            const uint32_t number = pick < 0xF0 ? static_cast<uint32_t>(kCommands[pick % 14]) : in.word() >> 16;
            const auto tag = static_cast<int32_t>(number << 16 | static_cast<uint32_t>(Editor::COMMAND_CODE));
            AM_MenuEntry entry{"x", 0, tag, nullptr, 0, nullptr};
            // Bit 32 is set or cleared on its own above 32 arbitrary bits. The one has to be 64
            // bits wide before the shift, as an int can't be shifted that far.
            entry.extra = (in.byte() & 1 ? uint64_t{1} << 32 : 0) | in.word();
            const float point[2] = {10, 10};
            e->handleMenuCommand(point, in.byte() & 1 ? 0 : AM_MenuTable::EDITOR_MENU_TAG, in.byte() % 3, entry);
            break;
        }
        case 7:
        case 8: {
            // A context press opens the point or background menu; an entry is chosen.
            const float point[2] = {in.real() * 8, in.real() * 8};
            // The context flag is always added; the mask 0xD lets the random modifiers through
            // except the bit of value 2.
            e->handlePress(point, AM_InputModifier::CONTEXT | (in.byte() & 0xD));
            if (rig.viewMan.isMenuOpen()) {
                const auto count = static_cast<int32_t>(rig.viewMan.menuTable().size());
                if (count > 0) {
                    // Entry 0 is never picked, but the count itself can be: with 5 entries the
                    // choice is 1 to 5, while the table ends at index 4. The test for an empty
                    // table prevents a division by zero.
                    rig.viewMan.chooseMenuEntry(1 + in.byte() % count);
                }
                rig.viewMan.closeMenu();
            }
            break;
        }
        case 9: {
            // Offsets go up to 39, past the 32 bits of the layer mask drawn for the next call.
            e->layerOffset = in.byte() % 40;
            e->setVisible(in.byte() & 1, in.word(), false);
            break;
        }
        case 10: {
            float* b = e->getBounds();
            b[in.byte() % 4] = in.real() * 16;
            break;
        }
        case 11: {
            // Mode-button graphics of any size, or none.
            const int32_t k = in.byte() % 4;
            // A reference to the array element, so a shape made on first use is kept for the
            // destructor. Later steps resize the same shape, even while a slot still holds it.
            AM_TestShape*& shape = rig.shapes[static_cast<size_t>(k)];
            if (!shape) {
                shape = new AM_TestShape(&rig.viewMan, 0, "drag");
            }
            shape->setWidth(in.real());
            shape->setHeight(in.real());
            // Four shapes share three slots: shapes 0 and 3 both go to ENV_DRAG0, so a slot can
            // change from one shape to another as well as to none.
            e->setGraphicSlot(in.byte() & 1 ? shape : nullptr, Editor::ENV_DRAG0 + (k % 3));
            break;
        }
        case 12: {
            char name[32] = "MSEG1";
            // Replaces the digit behind "MSEG", giving 0 to 9; the rig has modules 1 to 8, so 0
            // and 9 name none of them.
            name[4] = static_cast<char>('0' + in.byte() % 10);
            e->handleMessage(nullptr, AM_ControlMessage::MODULE_ENABLED, in.byte() & 1, name);
            break;
        }
        default: {
            AM_FixedAdvanceContext context;
            e->dotShape = in.byte() & 1;
            e->lineWidth = 1.0f + static_cast<float>(in.byte() % 4);
            e->draw(context);
            break;
        }
        }
        // Checked after each step and for all eight envelopes, so a broken record is caught at the
        // step that broke it, even if it isn't the current one.
        for (int32_t k = 0; k < 8; ++k) {
            const MultiStageEnvelope& r = e->getEnvelope(k);
            check(r.numSegments >= 0 && r.numSegments <= 32);
            // Start and end may be equal, and the end may equal the segment count: with 4 segments
            // a loop from 1 to 4 passes, one from 3 to 5 doesn't.
            check(r.loopStart >= 0 && r.loopStart <= r.loopEnd && r.loopEnd <= r.numSegments);
        }
        check(e->getCurrentEnvelope() >= 0 && e->getCurrentEnvelope() < 8);
    }
    return 0;
}
