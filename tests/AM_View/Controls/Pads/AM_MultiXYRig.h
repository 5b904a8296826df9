#pragma once
// The fixture of the multi-handle XY pad tests: the control rig with
// "MultiXY" registered, an engine module "Pad" with a parameter for each of
// the pad's 15 ports (X and Y 0..100 by default, "FocusedXY" 0..3, the
// States 0..1, a "ContextMenu" block and a 4-byte "Command" block), binding
// helpers, crafted menu blocks (MenuBlock) and the held menu model written
// as one line of text.

#include "AM_View/support/AM_ControlRig.h"
#include "AM_View/support/AM_FakeGraphics.h"
#include "AM_View/support/AM_RecordingContext.h"

#include "AM_View/Controls/AM_Menu.h"
#include "AM_View/Controls/Pads/AM_View_MultiXY.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "graphics/AM_Colour.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

/// A crafted "ContextMenu" block: 32-byte entries, little-endian words.
struct MenuBlock {
    std::vector<uint8_t> bytes;

    /// An entry of that whole word; text is copied up to 28 bytes (a text
    /// of 28 bytes or more leaves no terminating zero).
    MenuBlock& entry(uint32_t word, std::string_view text)
    {
        uint8_t record[AM_MultiXYMenu::ENTRY_BYTES] = {};
        for (int32_t b = 0; b < 4; ++b) {
            record[b] = static_cast<uint8_t>(word >> (8 * b));
        }
        std::memcpy(record + 4, text.data(), std::min<size_t>(text.size(), 28));
        bytes.insert(bytes.end(), record, record + sizeof record);
        return *this;
    }
    /// A command entry: number, close count and argument.
    MenuBlock& action(std::string_view text, uint32_t number, uint32_t closes = 0, uint32_t argument = 0)
    {
        return entry(number | closes << AM_MultiXYMenu::CLOSE_SHIFT | argument << 16, text);
    }
    MenuBlock& sub(std::string_view text, uint32_t closes = 0)
    {
        return entry(AM_MultiXYMenu::OPENS_SUBMENU | closes << AM_MultiXYMenu::CLOSE_SHIFT, text);
    }
    MenuBlock& separator(uint32_t closes = 0)
    {
        return entry(AM_MultiXYMenu::SEPARATOR | closes << AM_MultiXYMenu::CLOSE_SHIFT, "ignored");
    }
    MenuBlock& end() { return entry(AM_MultiXYMenu::END_OF_LIST, "end"); }
};

/// The menu model as text: actions by title ("*" ticked, "#" tickable),
/// "-" separators, submenus as "Title[...]", entries joined by ",".
inline std::string menuText(const AM_Menu::Menu& menu)
{
    std::string out;
    for (const auto& item : menu.items) {
        if (!out.empty()) {
            out += ',';
        }
        if (const auto* action = dynamic_cast<const AM_Menu::Action*>(item.get())) {
            if (action->flags & AM_MenuTable::CHECKABLE) {
                out += (action->flags & AM_MenuTable::CHECKED) ? "*" : "#";
            }
            out += action->title;
        } else if (const auto* sub = dynamic_cast<const AM_Menu::Menu*>(item.get())) {
            out += sub->title + "[" + menuText(*sub) + "]";
        } else {
            out += "-";
        }
    }
    return out;
}

/// The ranges of the X and Y parameters of every handle.
struct AM_MultiXYRanges {
    float xMin = 0;
    float xMax = 100;
    float yMin = 0;
    float yMax = 100;
};

struct AM_MultiXYRig : AM_ControlRig {
    static constexpr int32_t N = AM_View_MultiXY::HANDLE_COUNT;

    int32_t focus = -1;
    std::array<int32_t, N> state{};
    std::array<int32_t, N> x{};
    std::array<int32_t, N> y{};
    int32_t menu = -1;
    int32_t command = -1;
    bool pressKept = false;

    /// Declares the parameters (menuBytes and commandBytes the blocks'
    /// sizes) and connects; X and Y start at 50 (their default) unless given.
    explicit AM_MultiXYRig(size_t menuBytes = 32 * 16, size_t commandBytes = 4, AM_MultiXYRanges r = AM_MultiXYRanges())
    {
        addType("MultiXY", &AM_View_MultiXY::create, 128, 128, CAPTION_LEFT);
        focus = param("F", AM_ParamTypeInteger, 0, 3, 0);
        for (int32_t i = 0; i < N; ++i) {
            const std::string n = std::to_string(i + 1);
            state[i] = param(("S" + n).c_str(), AM_ParamTypeInteger, 0, 1, 1);
            x[i] = param(("X" + n).c_str(), AM_ParamTypeReal, r.xMin, r.xMax, (r.xMin + r.xMax) / 2);
            y[i] = param(("Y" + n).c_str(), AM_ParamTypeReal, r.yMin, r.yMax, (r.yMin + r.yMax) / 2);
        }
        menu = param("CM", AM_ParamTypeData, 0, static_cast<float>(menuBytes));
        command = param("Cmd", AM_ParamTypeData, 0, static_cast<float>(commandBytes));
        connect();
    }

    int32_t param(const char* shortName, int32_t type, float minimum, float maximum, float defaultValue = 0)
    {
        return engine.addParameter("Pad", shortName, shortName, type, minimum, maximum, defaultValue,
                                   AM_ParamFlagPublic);
    }

    /// A pad at rect (128 x 128 at the origin when null), in run mode.
    AM_View_MultiXY* pad(const float* rect = nullptr) { return make<AM_View_MultiXY>("MultiXY", rect); }

    void bind(AM_ViewControl* control, int32_t port, int32_t index)
    {
        control->connectParameter(port, bridge.getParameterRecord(index, false));
    }
    /// Binds the X and Y ports of the handles (and, with withState, their
    /// State ports); withFocus binds "FocusedXY".
    void bindHandles(AM_View_MultiXY* p, std::initializer_list<int32_t> handles, bool withState = false,
                     bool withFocus = false)
    {
        for (const int32_t i : handles) {
            bind(p, AM_View_MultiXY::xPort(i), x[i]);
            bind(p, AM_View_MultiXY::yPort(i), y[i]);
            if (withState) {
                bind(p, AM_View_MultiXY::statePort(i), state[i]);
            }
        }
        if (withFocus) {
            bind(p, AM_View_MultiXY::PORT_FOCUSED, focus);
        }
    }
    void bindMenu(AM_View_MultiXY* p)
    {
        bind(p, AM_View_MultiXY::PORT_CONTEXT_MENU, menu);
        bind(p, AM_View_MultiXY::PORT_COMMAND, command);
    }

    float& value(int32_t index) { return engine.values[static_cast<size_t>(index)]; }
    void setXY(int32_t handle, float vx, float vy)
    {
        value(x[handle]) = vx;
        value(y[handle]) = vy;
    }
    void setBytes(int32_t index, const std::vector<uint8_t>& bytes)
    {
        engine.texts[static_cast<size_t>(index)].assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }

    /// The absolute centre of a handle.
    static Point centre(AM_View_MultiXY* p, int32_t handle)
    {
        const Point c = p->getHandlePosition(handle);
        return Point{p->getBounds()[0] + c.x, p->getBounds()[1] + c.y};
    }

    /// A context click at point (mouseDown's answer in pressKept); the menu
    /// the view manager holds as text.
    std::string contextMenu(AM_View_MultiXY* p, Point at = {1, 1})
    {
        const float point[2] = {at.x, at.y};
        pressKept = p->mouseDown(point, AM_InputModifier::CONTEXT);
        AM_Menu::Menu* held = viewMan.heldMenu();
        return held ? menuText(*held) : std::string("<no menu>");
    }
    /// Chooses the shown entry of that title.
    bool choose(const char* title)
    {
        const int32_t index = viewMan.findMenuEntry(title);
        return index > 0 && viewMan.chooseMenuEntry(index);
    }

    /// The engine updates of one parameter, in order.
    std::vector<AM_FakeBridge::Call> updatesOf(int32_t index) const
    {
        std::vector<AM_FakeBridge::Call> out;
        for (const AM_FakeBridge::Call& c : bridge.callsOf("update")) {
            if (c.index == index) {
                out.push_back(c);
            }
        }
        return out;
    }

    AM_Colour* colour(AM_ViewControl* control, int32_t slot, uint32_t rgba)
    {
        auto* made = new AM_Colour(&viewMan, "c", rgba);
        viewMan.addColour(made);
        control->setColourSlot(made, slot);
        return made;
    }
};
