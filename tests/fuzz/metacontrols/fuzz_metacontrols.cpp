// Drives the XY pad, the meta XY pad and the meta range editor with
// arbitrary bytes: the ranges of the parameters they are bound to (empty
// ones included), engine values of any float, targets of any index,
// presses, drags and releases at any point with any modifiers, wheel
// steps, double-clicks in and out of edit mode, typed assignment numbers,
// menu commands of any number, timer ticks, hover moves, PROPERTY lines of
// any value, changed bounds and drawing. Whatever the bytes, no value sent
// to the engine is NaN while the ranges are finite, and nothing is read or
// written out of bounds.

#include "AM_View/support/AM_EditorRig.h"
#include "AM_View/support/AM_FakeGraphics.h"
#include "AM_View/support/AM_FixedAdvanceContext.h"

#include "AM_View/Controls/Pads/AM_View_MetaRange.h"
#include "AM_View/Controls/Pads/AM_View_MetaXY.h"
#include "AM_View/Controls/Pads/AM_View_XY.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "graphics/AM_Colour.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Calls abort() instead of using assert, so a broken rule also stops builds that define NDEBUG.
void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

// A read cursor over bytes it doesn't own. Past the end byte() returns 0, so a step that starts on
// the last byte still finishes, with zeros for its remaining arguments.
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
    std::uint32_t word()
    {
        // The first byte ends up highest: 12 34 56 78 gives 0x12345678, and if only 12 34 are left
        // the result is 0x12340000.
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            value = value << 8 | byte();
        }
        return value;
    }
    // Any float now and then (NaN and infinities too), mostly a small one.
    float real()
    {
        const std::uint8_t kind = byte();
        // 32 of the 256 kinds, about one in eight, take four raw bytes as the float's bits. The
        // others go on to small(), where the same kind byte picks the scale.
        if (kind >= 0xE0) {
            const std::uint32_t bits = word();
            float value = 0.0f;
            std::memcpy(&value, &bits, sizeof value);
            return value;
        }
        return small(kind);
    }
    // A finite float: a range end.
    float finite() { return small(byte()); }

private:
    // A signed byte times 1 to 8, so always a whole number from -1024 to 1016. Kind 0x0B has the
    // factor 11 % 8 + 1 = 4, and a following 0xFE is -2, which gives -8.
    float small(std::uint8_t kind) { return static_cast<float>(static_cast<std::int8_t>(byte())) * (kind % 8 + 1); }

    const std::uint8_t* data;
    std::size_t left;
};

constexpr int32_t kParameters = 8;

// The constructor takes the first bytes of the input for parameter ranges, flags and the
// rectangle; what remains drives the steps. Changing the number or order of reads here gives
// stored inputs another meaning.
struct Rig : AM_EditorRig {
    explicit Rig(Input& in)
    {
        engine.addParameter("PCore", "X_1", "X1", AM_ParamTypeRealFixed, -100, 100, 0);
        engine.addParameter("PCore", "Y_1", "Y1", AM_ParamTypeRealFixed, -100, 100, 0);
        engine.addMetaSlots(1, 2);
        engine.addMetaSlots(2, 1);
        for (int32_t i = 0; i < kParameters; ++i) {
            const float low = in.finite();
            // An odd byte makes the range empty; otherwise the distance is added as a positive
            // number, so high is never below low. With low -8 and a distance of -24 the range is
            // -8 to 16. Both ends stay finite, which the NaN check at the end depends on.
            const float high = in.byte() & 1 ? low : low + std::fabs(in.finite());
            const std::string name = "P" + std::to_string(i);
            params[i] = engine.addParameter("Mod", name.c_str(), name.c_str(),
                                            i % 2 ? AM_ParamTypeReal : AM_ParamTypeRealFixed, low, high, low,
                                            in.byte() & 1 ? AM_ParamFlagPublic : 0u);
        }
        shape = new AM_TestShape(&viewMan, 0, "shape");
        shape->setWidth(20);
        shape->setHeight(10);
        viewMan.addGraphic(shape);
        connect();
        // Braced initialisers are evaluated left to right, so the four reads take their bytes in a
        // fixed order. The rectangle may have a negative, infinite or NaN side.
        const float rect[4] = {in.real(), in.real(), 100 + in.real(), 40 + in.real()};
        // The order matters: the driver casts controls[1] to AM_View_MetaXY.
        controls[0] = AM_View_XY::create(&viewMan, rect);
        controls[1] = AM_View_MetaXY::create(&viewMan, rect);
        controls[2] = AM_View_MetaRange::create(&viewMan, rect);
        for (AM_ViewControl* control : controls) {
            control->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
            control->setEditMode(false);
            for (int32_t slot = 0; slot < control->getNumColourSlots(); ++slot) {
                control->setColourSlot(&colour, slot);
            }
            for (int32_t slot = 0; slot < control->getNumGraphicSlots(); ++slot) {
                control->setGraphicSlot(shape, slot);
            }
        }
    }
    // The body runs before the members and the base are destroyed, so the controls go while the
    // colour and the base rig still exist. The shape isn't deleted here because the view manager
    // owns it.
    ~Rig()
    {
        for (AM_ViewControl* control : controls) {
            delete control;
        }
    }
    const ParamDef* anyParameter(Input& in)
    {
        // The extra value of the modulo stands for no parameter. With 12 parameters, byte 12 gives
        // null and byte 13 gives parameter 0 again.
        const int32_t pick = in.byte() % (bridge.getNumParameters() + 1);
        return pick < bridge.getNumParameters() ? bridge.getParameterRecord(pick, false) : nullptr;
    }

    int32_t params[kParameters] = {};
    AM_Colour colour{&viewMan, "any", 0x80808080};
    AM_TestShape* shape = nullptr; // the view manager's
    AM_ViewControl* controls[3] = {};
};

// The driver picks a key with byte % 8, so that modulus has to follow the length of this list.
const char* const kKeys[] = {"displayMode",         "displayLineWidth",    "displayPaddingHigh", "displayPaddingSides",
                             "controlSensitivityX", "controlSensitivityY", "sensitivityX",       "colours"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Input in(data, size);
    Rig rig(in);
    auto* pad = static_cast<AM_View_MetaXY*>(rig.controls[1]);
    // The limit of 200 steps bounds the time one input can take, however long it is.
    for (int step = 0; step < 200 && !in.empty(); ++step) {
        AM_ViewControl* c = rig.controls[in.byte() % 3];
        const std::uint8_t op = in.byte();
        // Presses have two of the 14 numbers, and so does drawing, which gets 12 and 13 through
        // the default case.
        switch (op % 14) {
        case 0: {
            // Reaches one past the last port on purpose: with 3 ports the values are 0 to 3. The
            // added 1 also keeps the divisor from being zero.
            const int32_t port = in.byte() % (c->getNumPorts() + 1);
            c->connectParameter(port, rig.anyParameter(in));
            break;
        }
        case 1: {
            const int32_t index = in.byte() % rig.bridge.getNumParameters();
            const ParamDef* p = rig.bridge.getParameterRecord(index, false);
            // For a parameter that holds an index, an odd byte gives a whole number from -1 to the
            // parameter count. With 10 parameters that is -1 to 10, one step outside the valid 0
            // to 9 at each end. Otherwise any float is used.
            const float value = p && p->kind() == AM_ParamTypeParamIndex && (in.byte() & 1)
                                    ? static_cast<float>(in.byte() % (rig.bridge.getNumParameters() + 2)) - 1.0f
                                    : in.real();
            // The value is stored before the notice goes out, so the pointer passed on and the
            // engine's own table agree.
            rig.engine.values[static_cast<size_t>(index)] = value;
            rig.bridge.parameterChanged(index, &rig.engine.values[static_cast<size_t>(index)], false);
            break;
        }
        case 2:
        case 3: {
            const float point[2] = {in.real(), in.real()};
            // Drags and the release follow only a press the control accepted, with at most five
            // drags between them.
            if (c->handlePress(point, in.byte() & 0xF)) {
                for (int moves = in.byte() % 6; moves > 0; --moves) {
                    const float to[2] = {in.real(), in.real()};
                    c->handleDrag(to);
                }
                const float at[2] = {in.real(), in.real()};
                c->handleRelease(at);
            }
            // Keeps a menu opened by the press from staying open into the next step.
            rig.viewMan.closeMenu();
            break;
        }
        // The remainder keeps the sign of the byte, so the wheel moves by -2 to 2: -128 % 3 is -2.
        case 4: c->mouseWheel(static_cast<float>(static_cast<std::int8_t>(in.byte()) % 3), in.byte() & 0xF); break;
        case 5: {
            const float point[2] = {in.real(), in.real()};
            c->setEditMode(in.byte() & 1);
            c->handleDoubleClick(point, 0);
            if (rig.viewMan.textInputClient) {
                // The optional "x" puts a character that isn't a digit behind the number, as in
                // "17x".
                const std::string typed = std::to_string(in.byte()) + (in.byte() & 1 ? "x" : "");
                rig.viewMan.finishTextInput(in.byte() & 1, typed.c_str());
            }
            // The other steps expect the control out of edit mode, as the rig's constructor left
            // it.
            c->setEditMode(false);
            break;
        }
        case 6: {
            const float point[2] = {in.real(), in.real()};
            if (in.byte() & 1) {
                c->mouseEntered(point, point);
            } else {
                c->mouseMovedInside(point, point);
            }
            break;
        }
        case 7: {
            const uint32_t number = in.byte() < 0xF0 ? in.byte() % 1100u : in.word() >> 16;
            const int32_t code = in.byte() & 1 ? 5 : 16;
            // The number sits in the upper 16 bits and the code in the lower ones: number 3 with
            // code 16 gives 0x30010. Numbers from 0x8000 make the tag negative.
            const auto tag = static_cast<int32_t>(number << 16 | static_cast<uint32_t>(code));
            const AM_MenuEntry entry{"x", 0, tag, nullptr, 0, nullptr};
            const float point[2] = {10, 10};
            c->handleMenuCommand(point, in.byte() & 1 ? 0 : AM_MenuTable::EDITOR_MENU_TAG, 1 + in.byte(), entry);
            rig.viewMan.closeMenu();
            break;
        }
        case 8: {
            // std::to_string also yields texts such as "nan" and "inf" for floats of that kind;
            // the other branch gives "0" to "6".
            const std::string value = in.byte() & 1 ? std::to_string(in.real()) : std::to_string(in.byte() % 7);
            pad->readLayoutProperty(kKeys[in.byte() % 8], 0, value.c_str());
            break;
        }
        case 9: c->onTimer(); break;
        case 10: {
            float* b = c->getBounds();
            // Written straight into the control's rectangle with no further call, so later presses
            // and drawing meet sides that may be reversed, infinite or NaN.
            b[in.byte() % 4] = in.real();
            break;
        }
        case 11: {
            const float point[2] = {10, 10};
            c->setEditMode(true);
            c->buildEditMenu(point, true);
            rig.viewMan.closeMenu();
            c->setEditMode(false);
            break;
        }
        default: {
            AM_FixedAdvanceContext context;
            c->draw(context);
            break;
        }
        }
    }
    // Looks through the recorded "update" calls once, after all steps. Calls without a parameter
    // record are skipped, and data parameters are exempt from the NaN test.
    for (const AM_FakeBridge::Call& call : rig.bridge.callsOf("update")) {
        const ParamDef* p = rig.bridge.getParameterRecord(call.index, false);
        check(!p || p->kind() == AM_ParamTypeData || !std::isnan(call.value));
    }
    return 0;
}
