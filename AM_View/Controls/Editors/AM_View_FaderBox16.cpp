#include "AM_View/Controls/Editors/AM_View_FaderBox16.h"
#include "AM_View/GuiObject/AM_MenuTag.h"

#include "AM_View/AM_View_Interface.h"
#include "AM_View/AM_ControlUndo.h"
#include "AM_View/Controls/Text/AM_TextControlSupport.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "ObjectLibrary/AM_Logger.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

const int32_t kHiliteTypes[] = {AM_ParamTypeMeter, AM_ParamTypeInteger};
const int32_t kFaderTypes[] = {AM_ParamTypeReal, AM_ParamTypeRealFixed};

// "Hilite Step", then "Value 1" to "Value 16".
struct FaderPorts {
    PortDefinition ports[AM_View_FaderBox::FADER_COUNT + 1];
    FaderPorts()
    {
        ports[0] = PortDefinition{0, "Hilite Step", 2, kHiliteTypes};
        for (int32_t i = 1; i <= AM_View_FaderBox::FADER_COUNT; ++i) {
            ports[i].index = i;
            std::snprintf(ports[i].name, sizeof ports[i].name, "Value %d", i);
            ports[i].numTypes = 2;
            ports[i].types = kFaderTypes;
        }
    }
};
const FaderPorts kPorts;
const char kColourSlots[][32] = {"Background", "Border", "Value", "Hilite"};
const char kGraphicSlots[][32] = {"SliderBackground", "SliderValue", "SliderHandle"};

constexpr int32_t kOwnCode = 5;

float divisorOf(float d)
{
    return d != 0.0f && std::isfinite(d) ? d : 1.0f;
}

} // namespace

AM_View_FaderBox::AM_View_FaderBox(AM_ViewManBase* owner, const float rect[4])
    : AM_ViewControl(owner, rect)
{
    std::fill(std::begin(faderMaximums), std::end(faderMaximums), 1.0f);
    nameAfterType();
    setCreator(&create);
    registerColourGraphicSlots(0, FADER_COUNT + 1, kPorts.ports, 0, nullptr, 4, kColourSlots, 3, kGraphicSlots, true);
}

AM_ViewControl* AM_View_FaderBox::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_View_FaderBox(owner, rect);
}

void AM_View_FaderBox::connectParameter(int32_t port, const ParamDef* p)
{
    const PortDefinition* definition = getPortDefinition(port);
    if (p && port >= 1 && port <= FADER_COUNT && definition && definition->accepts(p->type)) {
        faderMinimums[port - 1] = p->minimum;
        faderMaximums[port - 1] = p->maximum;
    }
    AM_ViewControl::connectParameter(port, p);
}

const void* AM_View_FaderBox::getPortValuePointer(int32_t port)
{
    if (port >= 1 && port <= FADER_COUNT) {
        return &faderValues[port - 1];
    }
    return port == PORT_HILITE ? &hiliteValue : nullptr;
}

void AM_View_FaderBox::parameterValueChanged(int32_t port, const void* value)
{
    if (port >= 1 && port <= FADER_COUNT && value) {
        const float v = *static_cast<const float*>(value);
        if (std::isfinite(v)) {
            faderValues[port - 1] = v;
        }
    }
    AM_ViewControl::parameterValueChanged(port, value);
}

void AM_View_FaderBox::setPortValue(int32_t port, const void* value)
{
    if (!value || !std::isfinite(*static_cast<const float*>(value))) {
        logMessage("fader box '%s': a value that is no finite number is not written", name);
        return;
    }
    AM_ViewControl::setPortValue(port, value);
}

Rect AM_View_FaderBox::cellOf(int32_t i) const
{
    const float n = static_cast<float>(FADER_COUNT);
    if (vertical) {
        const float cw = (bounds[2] - 2.0f) / n;
        return Rect{bounds[0] + 1.5f + static_cast<float>(i) * cw, bounds[1] + 1.0f, cw - 1.0f, bounds[3] - 2.0f};
    }
    const float rh = (bounds[3] - 2.0f) / n;
    return Rect{bounds[0] + 1.0f, bounds[1] + 1.5f + static_cast<float>(i) * rh, bounds[2] - 2.0f, rh - 1.0f};
}

int32_t AM_View_FaderBox::faderAt(const float point[2]) const
{
    const float along = vertical ? point[0] : point[1];
    const float origin = (vertical ? bounds[0] : bounds[1]) + 1.5f;
    const float step = ((vertical ? bounds[2] : bounds[3]) - 2.0f) / static_cast<float>(FADER_COUNT);
    if (!(step > 1.0f) || !std::isfinite(along)) {
        return -1;
    }
    const float slot = std::floor((along - origin) / step);
    if (!(slot >= 0.0f) || slot >= static_cast<float>(FADER_COUNT)) {
        return -1;
    }
    const int32_t i = static_cast<int32_t>(slot);
    const float edge = origin + static_cast<float>(i) * step;
    // The cell's last pixel is the gap to the next fader.
    return along >= edge && along < edge + step - 1.0f ? i : -1;
}

void AM_View_FaderBox::dragStep(const float point[2])
{
    const int32_t i = faderAt(point);
    if (i < 0) {
        return;
    }
    float t = vertical ? 1.0f - (point[1] - (bounds[1] + 1.0f)) / divisorOf(bounds[3] - 2.0f)
                       : (point[0] - (bounds[0] + 1.0f)) / divisorOf(bounds[2] - 2.0f);
    t = std::isfinite(t) ? std::clamp(t, 0.0f, 1.0f) : 0.0f;
    const float v = faderMinimums[i] + (faderMaximums[i] - faderMinimums[i]) * t;
    pendingValue = v;
    if (v != faderValues[i]) {
        setPortValue(i + 1, &v);
    }
}

bool AM_View_FaderBox::mouseDown(const float point[2], int32_t modifiers)
{
    if (modifiers & AM_InputModifier::CONTEXT) {
        return openStepsMenu(point);
    }
    dragStep(point);
    return true;
}

namespace {

// The steps a box copied (one process-wide clipboard of the step boxes, on
// the editor's thread only): a paste into another box takes them whole.
struct StepClipboard {
    float values[AM_View_FaderBox::FADER_COUNT] = {};
    bool full = false;
};

StepClipboard& stepClipboard()
{
    static StepClipboard clipboard;
    return clipboard;
}

constexpr int32_t kCopySteps = 2;
constexpr int32_t kPasteSteps = 3;

} // namespace

bool AM_View_FaderBox::openStepsMenu(const float point[2])
{
    if (!viewMan || !getPortParameter(1)) {
        return false;
    }
    viewMan->openMenu(this, point, 0);
    viewMan->addMenuItem(0, AM_MenuTag::make(kOwnCode, kCopySteps), "Copy Steps", 0, 0, nullptr);
    if (stepClipboard().full) {
        viewMan->addMenuItem(0, AM_MenuTag::make(kOwnCode, kPasteSteps), "Paste Steps", 0, 0, nullptr);
    }
    viewMan->runMenu(0, 0);
    return false;
}

void AM_View_FaderBox::copySteps() const
{
    StepClipboard& clipboard = stepClipboard();
    std::copy(std::begin(faderValues), std::end(faderValues), std::begin(clipboard.values));
    clipboard.full = true;
}

void AM_View_FaderBox::pasteSteps()
{
    const StepClipboard& clipboard = stepClipboard();
    AM_View_Interface* bridge = getBridge();
    if (!clipboard.full || !bridge) {
        return;
    }
    // One undo step for the sixteen values.
    for (int32_t i = 0; i < FADER_COUNT; ++i) {
        const ParamDef* p = getPortParameter(i + 1);
        if (!p) {
            continue;
        }
        const float v = std::clamp(clipboard.values[i], faderMinimums[i], faderMaximums[i]);
        if (viewMan) {
            viewMan->addUndoRecord(new AM_ViewControl_ParameterUndo(viewMan, "Paste Steps", p, this));
        }
        bridge->updateParameter(p->index, &v);
    }
    if (viewMan) {
        viewMan->closeUndoStep();
    }
    invalidate();
}

void AM_View_FaderBox::setCurrent(bool on)
{
    if (current != on) {
        current = on;
        invalidate();
    }
}

void AM_View_FaderBox::mouseDrag(const float point[2])
{
    dragStep(point);
}

void AM_View_FaderBox::mouseUp(const float point[2])
{
    dragStep(point);
}

void AM_View_FaderBox::onTimer()
{
    const ParamDef* p = getPortParameter(PORT_HILITE);
    AM_View_Interface* bridge = getBridge();
    if (!p || !bridge) {
        return;
    }
    const float now = p->kind() == AM_ParamTypeMeter ? bridge->readMeterValue(p->index)
                                                     : bridge->getParameterValue(p->index, false);
    if (!std::isfinite(now)) {
        return;
    }
    hiliteValue = now;
    const int32_t whole = static_cast<int32_t>(std::clamp(std::trunc(now), -2.0e9f, 2.0e9f));
    const int32_t s = whole % FADER_COUNT;
    if (s != highlightedStep) {
        highlightedStep = s;
        AM_ViewControl::parameterValueChanged(PORT_HILITE, &now);
    }
}

bool AM_View_FaderBox::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index,
                                         const AM_MenuEntry& entry)
{
    if (menuTag == 0 && AM_MenuTag(entry.tag).code() == kOwnCode) {
        if (AM_MenuTag(entry.tag).value() == kCopySteps) {
            copySteps();
        } else if (AM_MenuTag(entry.tag).value() == kPasteSteps) {
            pasteSteps();
        }
        return true;
    }
    if (menuTag == AM_MenuTable::EDITOR_MENU_TAG && AM_MenuTag(entry.tag).code() == kOwnCode) {
        if (AM_MenuTag(entry.tag).value() == 1) {
            vertical = !vertical;
            invalidate();
        }
        return true;
    }
    return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
}

int32_t AM_View_FaderBox::buildEditMenu(const float point[2], bool show)
{
    return AM_TextControlSupport::buildEditMenu(viewMan, this, name, point, show, [&](AM_ViewManBase&) {
        AM_ViewControl::buildEditMenu(point, false);
        viewMan->addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
        viewMan->addMenuItem(0, 65536 + kOwnCode, "vertical", 0,
                             AM_MenuTable::CHECKABLE | (vertical ? AM_MenuTable::CHECKED : 0u), nullptr);
    });
}

void AM_View_FaderBox::draw(AM_Context& context)
{
    const Rect area{bounds[0], bounds[1], bounds[2], bounds[3]};
    if (AM_Graphic* background = getGraphic(GRAPHIC_BACKGROUND)) {
        background->draw(context, area, 1.0f);
    }
    if (AM_Colour* fill = getColour(COLOUR_BACKGROUND)) {
        context.setColour(fill);
        context.fillRect(area);
    }
    // The current snapshot's box (the one the snapshot dial selects) is
    // framed in the highlight colour.
    if (AM_Colour* border = current && getColour(COLOUR_HILITE) ? getColour(COLOUR_HILITE) : getColour(COLOUR_BORDER)) {
        context.setColour(border);
        context.strokeRect(Rect{bounds[0] + 0.5f, bounds[1] + 0.5f, bounds[2] - 1.0f, bounds[3] - 1.0f},
                           current ? 2.0f : 1.0f);
    }
    AM_Graphic* valueGraphic = getGraphic(GRAPHIC_VALUE);
    AM_Graphic* handle = getGraphic(GRAPHIC_HANDLE);
    AM_Colour* barColour = getColour(COLOUR_VALUE);
    AM_Colour* hilite = getColour(COLOUR_HILITE);
    for (int32_t i = 0; i < FADER_COUNT; ++i) {
        const Rect c = cellOf(i);
        const float r = divisorOf(faderMaximums[i] - faderMinimums[i]);
        const float v = faderValues[i];
        float f = (v - faderMinimums[i]) / r;
        f = std::isfinite(f) ? f : 0.0f;
        if (valueGraphic) {
            valueGraphic->draw(context, c, f);
        }
        if (barColour) {
            const Rect b{c.x + 1.0f, c.y + 1.0f, c.width - 2.0f, c.height - 2.0f};
            const bool lit = i == highlightedStep && hilite;
            Rect bar{};
            if (vertical) {
                const float zero = b.y + b.height + faderMinimums[i] * b.height / r;
                float height = std::fabs(v / r) * b.height;
                float top = v > 0.0f ? zero - height : zero;
                if (i == highlightedStep && height < 1.0f) {
                    top -= (1.0f - height) / 2;
                    height = 1.0f;
                }
                bar = Rect{b.x, top, b.width, height};
            } else {
                const float zero = b.x - faderMinimums[i] * b.width / r;
                const float width = std::fabs(v / r) * b.width;
                bar = Rect{v < 0.0f ? zero - width : zero, b.y, width, b.height};
            }
            // Held to the bar area: a range that does not hold zero puts the
            // bar's foot outside the cell.
            const float left = std::max(bar.x, b.x);
            const float top = std::max(bar.y, b.y);
            const float right = std::min(bar.x + bar.width, b.x + b.width);
            const float bottom = std::min(bar.y + bar.height, b.y + b.height);
            if (right > left && bottom > top && std::isfinite(right - left) && std::isfinite(bottom - top)) {
                context.setColour(lit ? hilite : barColour);
                context.fillRect(Rect{left, top, right - left, bottom - top});
            }
        }
        if (handle) {
            const float gw = handle->getWidth();
            const float gh = handle->getHeight();
            if (gw > 0.0f && gh > 0.0f) {
                if (vertical) {
                    const float height = c.width * gh / gw;
                    handle->draw(context, Rect{c.x, c.y + (1.0f - f) * (c.height - height), c.width, height}, f);
                } else {
                    const float width = c.height * gw / gh;
                    handle->draw(context, Rect{c.x + (c.width - width) * f, c.y, width, c.height}, f);
                }
            }
        }
    }
}

void AM_View_FaderBox::writeLayoutControl(std::FILE* file)
{
    AM_ViewControl::writeLayoutControl(file);
    if (file) {
        std::fprintf(file, "\nPROPERTY control='%s' name='direction' id='0' value='%s'", scriptName(name).c_str(),
                     vertical ? "vertical" : "horizontal");
    }
}

void AM_View_FaderBox::readLayoutProperty(const char* key, int32_t id, const char* value)
{
    if (key && std::strcmp(key, "direction") == 0) {
        vertical = value && std::strcmp(value, "vertical") == 0;
    }
    AM_ViewControl::readLayoutProperty(key, id, value);
}
