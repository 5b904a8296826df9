// The generic EQ view: dragging band handles (frequency and gain, or Q with
// the context modifier), the output gain triangle, the double-click reset,
// the context menu (Copy, Paste, Clear, the EQ modes) and the Control-click
// re-send.

#include "AM_View/Controls/EQ/AM_GenericEQ_View.h"
#include "AM_View/GuiObject/AM_MenuTag.h"

#include "AM_View/AM_ControlUndo.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/AM_Menu.h"
#include "AudioModulesFrame/AM_ParamDef.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <thread>

namespace {

constexpr int32_t kSwitchCode = 5;

// The clipboard of every generic EQ view of the process: ports 0 to 24.
std::array<float, AM_View_GenericEQ_View::CLIPBOARD_SIZE> clipboard{};

} // namespace

void AM_View_GenericEQ_View::resetClipboardForTests()
{
    clipboard.fill(0.0f);
}

// Takes its centre from the band's values and its size from the handle, enlarged by 15 percent so
// it is easier to catch. At scale 1 a handle 20 wide gets a box of 23, 1.5 pixels more on either
// side. mouseDown and doubleClick share it.
AM_View_GenericEQ_View::HitBox AM_View_GenericEQ_View::bandHitBox(int32_t band) const
{
    const auto b = static_cast<size_t>(band);
    const float x0 = bounds[0] + margin * sx;
    const float w = handleSizes[b][0] * sx * 1.15f;
    const float h = handleSizes[b][1] * sy * 1.15f;
    return HitBox{x0 + 2.0f * freq[b] * sx - w / 2.0f,
                  bounds[1] + margin * sy + (bounds[3] - 2.0f * margin * sy) * 0.5f - h / 2.0f - 2.0f * gain[b] * sy,
                  w, h};
}

AM_View_GenericEQ_View::HitBox AM_View_GenericEQ_View::outputHitBox() const
{
    // The stored gain may reach 36 dB, but the box stops at the 24 dB place: at 30 dB it is still
    // 48 * sy above the middle.
    const float g = std::clamp(outputGain, -24.0f, 24.0f);
    // Entry 8 follows the band handles. Its size is used as it is, without the scale or the 15
    // percent, and the box ends at the right edge of the view.
    const float w = handleSizes[8][0];
    const float h = handleSizes[8][1];
    return HitBox{bounds[0] + bounds[2] - w, bounds[1] + (bounds[3] - 1.0f) * 0.5f - h / 2.0f - 2.0f * g * sy, w, h};
}

// Tries the Control re-send, then the bands in order, then the output handle, then the context
// menu. The first that applies ends the search; true means a drag may follow.
bool AM_View_GenericEQ_View::mouseDown(const float point[2], int32_t modifiers)
{
    if (modifiers & AM_InputModifier::CONTROL) {
        // The displayed values go to the engine again; the press's own
        // record (the control base) makes them one undo step.
        for (int32_t port = 0; port <= PORT_OUTPUT_GAIN; ++port) {
            const float v = storedValue(port);
            setPortValue(port, &v);
        }
        return false;
    }
    if (viewMan) {
        viewMan->invalidateRect(bounds);
    }
    qDrag = (modifiers & AM_InputModifier::CONTEXT) != 0;
    for (int32_t k = 0; k < bandCount; ++k) {
        const HitBox box = bandHitBox(k);
        if (box.contains(point)) {
            selected = k;
            // Distance from the handle's centre to the press. dragStep subtracts it, so a handle
            // caught 3 pixels off centre does not jump by 3 pixels at the first move.
            dragAnchor[0] = point[0] - (box.left + box.width / 2.0f);
            dragAnchor[1] = point[1] - (box.top + box.height / 2.0f);
            return true;
        }
    }
    if (outputHitBox().contains(point)) {
        // The number after the last band stands for the output gain. Its drag is relative, so no
        // anchor is stored.
        selected = bandCount;
        return true;
    }
    pressPoint[1] = point[1];
    selected = -1;
    if (modifiers & AM_InputModifier::CONTEXT) {
        showContextMenu(point);
        return false;
    }
    return true;
}

void AM_View_GenericEQ_View::dragStep(const float point[2])
{
    if (selected < 0) {
        return;
    }
    // The output gain and Q follow the vertical distance since the last step; otherwise the
    // pointer position itself sets frequency and gain.
    if (selected == bandCount || qDrag) {
        const float dy = point[1] - pressPoint[1];
        if (dy == 0.0f) {
            return;
        }
        pressPoint[1] = point[1];
        if (selected == bandCount) {
            // Half a dB per unscaled pixel. At sy = 2 a move of 10 pixels up adds 2.5 dB.
            const float v = std::clamp(outputGain - 0.5f * dy / sy, -36.0f, 36.0f);
            setPortValue(PORT_OUTPUT_GAIN, &v);
            return;
        }
        const int32_t port = PORT_Q + selected;
        const auto* current = static_cast<const float*>(getPortValuePointer(port));
        // One unit per screen pixel, without the vertical scale. If the port has no value to read,
        // the step starts from 0.
        const float v = std::clamp((current ? *current : 0.0f) - dy, 0.0f, 100.0f);
        setPortValue(port, &v);
        return;
    }
    const float x0 = bounds[0] + margin * sx;
    // At scale 1, a pointer 103 pixels right of the margin with an anchor of 3 gives 50.
    const float f = std::clamp((point[0] - x0 - dragAnchor[0]) * 0.5f / sx, 0.0f, 100.0f);
    setPortValue(PORT_FREQ + selected, &f);
    // With sy = 1 and no anchor, 49 pixels below the top margin give 24 - 48 * 0.5 = 0 dB. The
    // clamp holds the handle on the scale when the pointer leaves it.
    const float g =
        std::clamp(24.0f - ((point[1] - (bounds[1] + margin * sy) - dragAnchor[1] - 1.0f) * 0.5f) / sy, -24.0f, 24.0f);
    setPortValue(PORT_GAIN + selected, &g);
}

void AM_View_GenericEQ_View::mouseDrag(const float point[2])
{
    dragStep(point);
}

void AM_View_GenericEQ_View::mouseUp(const float point[2])
{
    // Has to run before selected is cleared, or the last position would be ignored.
    dragStep(point);
    selected = -1;
}

void AM_View_GenericEQ_View::mouseWheel(float, int32_t) {}

// Resets the gain of the first band under the pointer to its parameter's default; frequency and Q
// stay. Without a connected parameter no value changes, and a double click elsewhere does nothing.
void AM_View_GenericEQ_View::doubleClick(const float point[2], int32_t)
{
    for (int32_t k = 0; k < bandCount; ++k) {
        if (!bandHitBox(k).contains(point)) {
            continue;
        }
        if (const ParamDef* p = getPortParameter(PORT_GAIN + k)) {
            inParameterStep("Change Parameter", p, [&] {
                const float v = p->defaultValue;
                setPortValue(PORT_GAIN + k, &v);
            });
        }
        invalidate();
        selected = -1;
        return;
    }
}

void AM_View_GenericEQ_View::setPortsAsOneStep(const int32_t* portList, const float* newValues, int32_t count)
{
    AM_EqViews::setPortsAsOneStep(*this, viewMan, portList, newValues, count);
}

void AM_EqViews::assertClipboardThread()
{
#ifndef NDEBUG
    // Set by whichever thread calls first; later calls are compared with that one. With NDEBUG
    // defined the whole check disappears.
    static const std::thread::id owner = std::this_thread::get_id();
    assert(owner == std::this_thread::get_id() && "the EQ clipboards are main-thread only");
#endif
}

// Shared by the generic and the fixed views. Works in two passes: the undo records for all ports
// are made first, then the values are set, so no record is created after one of the values has
// changed.
void AM_EqViews::setPortsAsOneStep(AM_ViewControl& view, AM_ViewManBase* viewMan, const int32_t* portList,
                                   const float* values, int32_t count)
{
    bool recorded = false;
    for (int32_t i = 0; i < count; ++i) {
        const ParamDef* p = view.getPortParameter(portList[i]);
        if (p && viewMan) {
            viewMan->addUndoRecord(new AM_ViewControl_ParameterUndo(viewMan, "Change Parameter", p, &view));
            recorded = true;
        }
    }
    for (int32_t i = 0; i < count; ++i) {
        // Set for every port in the list, also for those that got no undo record.
        view.setPortValue(portList[i], &values[i]);
    }
    // recorded can be true only when viewMan exists, which also guards this call. An empty list or
    // one without connected ports closes no step.
    if (recorded) {
        viewMan->closeUndoStep();
    }
}

void AM_View_GenericEQ_View::showContextMenu(const float point[2])
{
    if (!viewMan) {
        return;
    }
    AM_Menu::Menu menu(viewMan);
    menu.addAction("Copy", [this] {
        AM_EqViews::assertClipboardThread();
        for (int32_t port = 0; port < CLIPBOARD_SIZE; ++port) {
            const auto* v = static_cast<const float*>(getPortValuePointer(port));
            clipboard[static_cast<size_t>(port)] = v ? *v : 0.0f;
        }
    });
    menu.addAction("Paste", [this] {
        AM_EqViews::assertClipboardThread();
        std::array<int32_t, CLIPBOARD_SIZE> portList{};
        for (int32_t port = 0; port < CLIPBOARD_SIZE; ++port) {
            portList[static_cast<size_t>(port)] = port;
        }
        // A copy, so the values written stay the same for the whole paste even if the shared
        // clipboard changes meanwhile.
        const std::array<float, CLIPBOARD_SIZE> values = clipboard;
        setPortsAsOneStep(portList.data(), values.data(), CLIPBOARD_SIZE);
    });
    menu.addSeparator();
    menu.addAction("Clear", [this] {
        std::array<int32_t, CLIPBOARD_SIZE> portList{};
        std::array<float, CLIPBOARD_SIZE> values{};
        int32_t count = 0;
        for (int32_t port = 0; port < CLIPBOARD_SIZE; ++port) {
            const ParamDef* p = getPortParameter(port);
            // Takes parameters with an odd type number, so integer ones, type 0, are left out. The
            // packed list may be shorter than the array; count tells how much is used.
            if (p && (p->type & 1)) {
                portList[static_cast<size_t>(count)] = port;
                values[static_cast<size_t>(count)] = p->defaultValue;
                ++count;
            }
        }
        setPortsAsOneStep(portList.data(), values.data(), count);
    });
    if (const ParamDef* p = getPortParameter(PORT_MODE)) {
        menu.addSeparator();
        // A range of 0 to 4 gives a span of 4 and thus five entries, since both ends are offered.
        // A fractional part is cut off.
        const double span = std::trunc(static_cast<double>(p->maximum) - static_cast<double>(p->minimum));
        AM_View_Interface* bridge = getBridge();
        // Keeps the list to whole-number modes and below 256 steps. A NaN span fails both
        // comparisons and adds nothing.
        if (p->type == AM_ParamTypeInteger && span > 0.0 && span < 256.0 && bridge) {
            for (int32_t u = 0; u <= static_cast<int32_t>(span); ++u) {
                const float v = p->minimum + static_cast<float>(u);
                char title[32] = {};
                bridge->formatParameterValue(p->index, &v, title, sizeof title);
                // v is captured by value, so each entry keeps its own mode when the loop moves on.
                menu.addAction(title, [this, v] {
                    const int32_t port = PORT_MODE;
                    setPortsAsOneStep(&port, &v, 1);
                });
            }
        }
    }
    viewMan->showMenuAt(point, 0, menu);
}

// Entry 0 and the editor entry with the switch code end here as handled; others go on to the font
// control.
bool AM_View_GenericEQ_View::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index,
                                               const AM_MenuEntry& entry)
{
    if (index == 0) {
        return true;
    }
    if (menuTag == AM_MenuTable::EDITOR_MENU_TAG && AM_MenuTag(entry.tag).code() == kSwitchCode) {
        return true;
    }
    return AM_FontControl::handleMenuCommand(point, menuTag, index, entry);
}
