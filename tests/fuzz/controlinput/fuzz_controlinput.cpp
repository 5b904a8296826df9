// Feeds arbitrary bytes as a sequence of requests to controls and the editor
// bridge, the way GUI scripts, the keyboard and the engine reach them: port,
// module, parameter, formatter and listener names; colour and graphic slot
// ids; key codes with modifiers; parameter indexes with any float (NaN and
// infinities too); meta-target and lock requests; text parameter values;
// module-name ranges and usage masks. Whatever the bytes, the information
// records and value texts stay terminated, the typed entry keeps at most ten
// characters, and nothing is read or written out of bounds.

#include "AM_View/support/AM_EditorRig.h"
#include "AM_View/support/AM_FakeGraphics.h"
#include "AM_View/support/AM_TestControls.h"
#include "graphics/AM_Colour.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Aborting rather than returning an error makes libFuzzer report the input as a crash and save it.
// Unlike assert, this still works when NDEBUG is defined.
void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

// Hands out the fuzz bytes front to back. Reading past the end yields zeros instead of failing, so
// a step that runs out halfway still completes with defined values. It points into the caller's
// buffer without copying, so that buffer must outlive it.
class Input {
public:
    Input(const std::uint8_t* bytes, std::size_t size) : data(bytes), left(size) {}
    bool empty() const { return left == 0; }
    std::uint8_t byte()
    {
        if (left == 0) {
            return 0;
        }
        --left;
        return *data++;
    }
    std::int32_t number()
    {
        // The first byte ends up highest: 01 02 03 04 gives 0x01020304. The sum is built unsigned
        // so that shifting into the top bit is well defined.
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            value = value << 8 | byte();
        }
        return static_cast<std::int32_t>(value);
    }
    // Small numbers most of the time, any 32-bit number now and then.
    std::int32_t index()
    {
        const std::uint8_t kind = byte();
        // Kinds 0 to 239 map to -2 to 45, so negative and slightly too large indexes turn up
        // often: kind 50 gives 0, kind 47 gives 45. Kinds from 0xF0 up take four more bytes for a
        // full 32-bit number. On exhausted input the result is -2.
        return kind < 0xF0 ? kind % 48 - 2 : number();
    }
    float real()
    {
        const std::int32_t bits = number();
        float value = 0.0f;
        // Copying the bits lets every float pattern through, NaN, infinities and denormals
        // included, without an aliasing violation.
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    std::string text()
    {
        std::string out;
        // One length byte, then up to 255 characters, cut short when the input ends. The
        // characters may include zero bytes, so callers passing c_str() hand over only the part
        // before the first one.
        for (std::uint8_t length = byte(); length > 0 && left > 0; --length) {
            out.push_back(static_cast<char>(byte()));
        }
        return out;
    }

private:
    const std::uint8_t* data;
    std::size_t left;
};

struct Rig : AM_EditorRig {
    Rig()
    {
        engine.addParameter("PCore", "LED", "LED Colour", 1, 0, 1, 0);
        engine.addParameter("PCore", "PAGE", "PAGE", 0, 0, 128, 0);
        engine.addParameter("PCore", "PagesOn", "Display PAGES", 0, 0, 1, 1);
        modU1 = engine.addParameter("PCore", "ModU1", "Mod usage1", 3, 1, 2, 1);
        engine.addParameter("PCore", "ModU2", "Mod usage2", 3, 1, 2, 1);
        engine.addParameter("PCore", "PFile", "PatchFileName", 1540, 0, 64, 0);
        engine.addParameter("PCore", "X_1", "X1", 2, -100, 100, 0);
        engine.addMetaSlots(1, 4);
        selector = engine.addParameter("PCore", "SelMod", "SelectModule", 0, 0, 40, 0, 0x10);
        engine.addParameter("iCom", "iMSG", "Message", 1540, 0, 512, 0);
        engine.addParameter("Osc1", "Tune", "Osc1 Tune", 1, -24, 24, 0, 0x4);
        engine.addParameter("Osc1", "Wave", "Osc1 Wave", 0, 0, 127, 0, 0x4);
        engine.addParameter("Osc1", "Level", "Osc1 Level", 3, 0, 1, 0);
        engine.addParameter("Osc1", "Levels", "Osc1 Levels", 260, 0, 16, 0);
        engine.addParameter("Osc2", "Tune", "Osc2 Tune", 1, -24, 24, 0, 0x2000);
        engine.addModule("Lfo1", "Lfo1");
        connect();
        viewMan.addColour(new AM_Colour(&viewMan, "defaultFrame", 0xFF00FFFF));
        viewMan.addGraphic(new AM_TestShape(&viewMan, 0, "defaultKnob"));
        viewMan.editorEnabled = true;
        const float whole[4] = {0.0f, 0.0f, 400.0f, 300.0f};
        root = AM_TestPane::create(&viewMan, whole);
        viewMan.addTopControl(root, nullptr);
        root->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
        // Taken by reference to the pointer, so each new knob is stored in the array itself.
        for (AM_TestKnob*& knob : knobs) {
            const float rect[4] = {10.0f, 10.0f, 30.0f, 30.0f};
            knob = static_cast<AM_TestKnob*>(AM_TestKnob::create(&viewMan, rect));
            root->addChildControl(knob, AM_ViewControl::ALL_LAYERS, true);
        }
        // Only the second knob has value names; the name lookup step searches this list whichever
        // knob that step picked.
        knobs[1]->valueNames = {{0, "LFO Triangle"}, {1, "LFO Random"}, {2, "Envelope1"}, {200, "Far"}};
        knobs[1]->setEditMode(false);
    }

    int32_t modU1 = -1;
    int32_t selector = -1;
    AM_ViewControl* root = nullptr;
    AM_TestKnob* knobs[3] = {};
};

// strnlen returns the full array size when it finds no terminator, so a strictly smaller result
// proves that the text ends inside its array.
void checkTexts(Rig& rig)
{
    for (const AM_ViewSlot& slot : rig.viewMan.slots) {
        check(strnlen(slot.name, sizeof slot.name) < sizeof slot.name);
        check(strnlen(slot.text, sizeof slot.text) < sizeof slot.text);
    }
    check(std::strlen(AM_ViewControl::getTypedEntry()) <= AM_ViewControl::TYPED_ENTRY_CAPACITY);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The typed entry is static and outlives the rig, so it is ended first; otherwise keys from
    // the previous input could affect this one and a crash might not reproduce from its own bytes.
    AM_ViewControl::endTypedEntry();
    Rig rig;
    Input in(data, size);
    int rangeChanges = 0; // each one formats up to 4096 value names
    // The cap of 256 steps bounds the time a long input can take.
    for (int step = 0; step < 256 && !in.empty(); ++step) {
        // Each step starts with two bytes, the knob and then the action: 04 0F picks knob 1 and
        // case 3.
        AM_TestKnob* knob = rig.knobs[in.byte() % 3];
        switch (in.byte() % 12) {
        case 0: {
            const std::string port = in.text();
            const std::string module = in.text();
            const std::string parameter = in.text();
            const std::string formatter = in.text();
            knob->connectPortByName(port.c_str(), module.c_str(), parameter.c_str(), formatter.c_str());
            break;
        }
        case 1: {
            const std::int32_t slot = in.index();
            knob->setColourSlot(rig.viewMan.findColour("defaultFrame"), slot);
            knob->setGraphicSlot(rig.viewMan.findGraphic("defaultKnob"), in.index());
            // A colour may only come back for a slot within the control's range; any other slot
            // must read as null.
            check(knob->getColour(slot) == nullptr || (slot >= 0 && slot < knob->getNumColourSlots()));
            break;
        }
        case 2:
            knob->keyDown(in.byte(), in.byte() & 0xF);
            break;
        case 3: {
            const float value = in.real();
            rig.bridge.parameterChanged(in.index(), &value, (in.byte() & 1) != 0);
            break;
        }
        case 4:
            rig.bridge.assignMetaTarget(in.index(), in.index(), in.index());
            break;
        case 5: {
            const float value = in.real();
            char out[64];
            // Filled with non-zero bytes so that a missing terminator shows up instead of being
            // hidden by a stray zero.
            std::memset(out, 'x', sizeof out);
            // Ranges from 0 to 64, the full buffer. With 0 there is no room even for a terminator,
            // so the check below skips it; with 1 the text must be empty.
            const std::size_t capacity = in.byte() % (sizeof out + 1);
            rig.bridge.formatParameterValue(in.index(), (in.byte() & 1) ? &value : nullptr, out, capacity);
            check(capacity == 0 || strnlen(out, capacity) < capacity);
            break;
        }
        case 6: {
            // From the fifth request on, the step ends without consuming its arguments, so the
            // following bytes are read as the next step.
            if (++rangeChanges > 4) {
                break;
            }
            ParamDef* record = rig.bridge.editableRecord(rig.selector);
            // Both limits are arbitrary floats, so the range may be reversed, huge or NaN when the
            // bridge builds names from it.
            record->minimum = in.real();
            record->maximum = in.real();
            rig.bridge.setModuleNameParameter(record);
            check(rig.bridge.getModuleNameCount() >= 0);
            for (int32_t k = 0; k < rig.bridge.getModuleNameCount(); ++k) {
                check(strnlen(rig.bridge.getModuleNames()[k].text, 32) < 32);
            }
            // Written straight into the engine's values, before the update call, so the usage mask
            // can be any float, even outside the parameter's declared 1 to 2.
            rig.engine.values[static_cast<std::size_t>(rig.modU1)] = in.real();
            rig.bridge.updateModuleUsage((in.byte() & 1) != 0);
            break;
        }
        case 7: {
            const std::string text = in.text();
            rig.bridge.sendParameterData(rig.bridge.getParameterRecord(in.index(), false), text.c_str());
            break;
        }
        case 8: {
            const std::string typed = in.text();
            const std::vector<AM_OptionItem>& names = rig.knobs[1]->valueNames;
            const AM_OptionItem* found = findValueNameEntry(names.data(), names.data() + names.size(), typed);
            // A hit must point at an element of the list; the one-past-the-end pointer counts as a
            // failure, so "not found" has to be null.
            check(!found || (found >= names.data() && found < names.data() + names.size()));
            break;
        }
        case 9: {
            AM_TestKnob* other = rig.knobs[in.byte() % 3];
            // Both knobs come from the same three, so a knob may be asked to listen to its own
            // port. A clear low bit passes null instead.
            knob->setListener(in.index(), in.byte() & 1 ? other->getPort(in.index()) : nullptr);
            const std::string name = in.text();
            check(knob->findListenerByName(name.c_str()) >= -1);
            break;
        }
        case 10: {
            const float value = in.real();
            knob->setPortValue(in.index(), &value);
            break;
        }
        default:
            rig.bridge.setParameterLocked(rig.bridge.getParameterRecord(in.index(), false), (in.byte() & 1) != 0);
            break;
        }
        // Runs after every step, so a broken text is caught at the request that caused it.
        checkTexts(rig);
    }
    // Listener slots let go of the knobs' ports before the knobs go.
    for (AM_TestKnob* knob : rig.knobs) {
        knob->setListener(0, nullptr);
    }
    return 0;
}
