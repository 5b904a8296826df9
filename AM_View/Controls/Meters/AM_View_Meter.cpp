/*
 * Shows an engine value as a bar, a frame graphic, a handle or one lamp of a running light, and
 * packed level records as markers or cells. Control starts in onTimer, which polls the bridge,
 * compares the result with the cached meterValue and levelBytes, and asks for a redraw when the
 * difference matters. draw then paints from those cached fields without going back to the engine.
 * The value's range comes from connectParameter, so a parameter has to be connected before
 * positions mean anything. The menu and layout methods switch the same flags that polling and
 * drawing branch on.
 */
#include "AM_View/Controls/Meters/AM_View_Meter.h"
#include "AM_View/GuiObject/AM_MenuTag.h"

#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/Text/AM_TextControlSupport.h"
#include "AM_View/GuiObject/AM_PropertyLines.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const int32_t kValueTypes[] = {AM_ParamTypeMeter};
const int32_t kRecordTypes[] = {AM_ParamTypeRawData};
const PortDefinition kPorts[] = {
    {0, "Meter Value", 1, kValueTypes}, {1, "MultiMeter", 1, kRecordTypes}, {2, "SurroundVU", 1, kRecordTypes}};
// Order matters: drawMultiMarkers reaches the eight value colours as COLOUR_VALUE + i, so "Value"
// to "Value8" must stay consecutive.
const char kColourSlots[][32] = {"Background", "Border", "Value",  "Value2", "Value3",
                                 "Value4",     "Value5", "Value6", "Value7", "Value8"};
const char kGraphicSlots[][32] = {"MeterBackground", "MeterValue", "MeterHandle"};

// Low part of the menu tags of the four switches; the high part carries the switch number, so
// number 3 has the tag 3 * 65536 + 5 = 196613.
constexpr int32_t kSwitchCode = 5;
// Parameters a module update leaves alone: hidden, not learnable, not sent.
constexpr uint32_t kNotResent = 0x10000500;

// Same order as the on[] array in buildEditMenu and the cases 1 to 4 in handleMenuCommand; a
// change in one place needs the same change in the others.
const char* const kSwitchTitles[] = {"vertical", "ModuleUpdate", "Dimming", "RunningLight"};

// The frame a graphic of frames frames shows for value.
int32_t frameOf(int32_t frames, float value)
{
    // Adding 0.5 before the truncating cast rounds to the nearest frame: 5 frames at 0.6 give 4 *
    // 0.6 + 0.5 = 2.9, frame 2.
    const float f = static_cast<float>(frames - 1) * value + 0.5f;
    // Casting a float that int32_t cannot hold is undefined, hence the clamp first; NaN and
    // infinity become frame 0.
    return std::isfinite(f) ? static_cast<int32_t>(std::clamp(f, -1.0e6f, 1.0e6f)) : 0;
}

} // namespace

AM_View_Meter::AM_View_Meter(AM_ViewManBase* owner, const float rect[4])
    : AM_ViewControl(owner, rect)
{
    nameAfterType();
    setCreator(&create);
    std::memset(levelBytes, 0, sizeof levelBytes);
    // The counts 3, 10 and 3 are the lengths of kPorts, kColourSlots and kGraphicSlots and must
    // follow them.
    registerColourGraphicSlots(0, 3, kPorts, 0, nullptr, 10, kColourSlots, 3, kGraphicSlots, true);
}

AM_ViewControl* AM_View_Meter::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_View_Meter(owner, rect);
}

// Takes the range from a parameter the value port accepts. A null p leaves the old range in place,
// and the record ports never touch it.
void AM_View_Meter::connectParameter(int32_t port, const ParamDef* p)
{
    if (p && port == PORT_VALUE && getPortDefinition(port)->accepts(p->type)) {
        minValue = p->minimum;
        maxValue = p->maximum;
    }
    AM_ViewControl::connectParameter(port, p);
    // The first drawing shows what the engine holds, not a value of 0 (a
    // level meter would draw 0 dB before its first tick).
    if (AM_View_Interface* bridge = getBridge(); bridge && p && port == PORT_VALUE && p->kind() == AM_ParamTypeMeter) {
        meterValue = bridge->readMeterValue(p->index);
    }
}

// Every port number gets the same float, the record ports included; their bytes are kept in
// levelBytes instead.
const void* AM_View_Meter::getPortValuePointer(int32_t)
{
    return &meterValue;
}

void AM_View_Meter::parameterValueChanged(int32_t port, const void* value)
{
    // The record ports carry three words, not a float.
    if (port == PORT_VALUE && value) {
        std::memcpy(&meterValue, value, sizeof meterValue);
    }
    AM_ViewControl::parameterValueChanged(port, value);
}

bool AM_View_Meter::mouseDown(const float*, int32_t)
{
    return false;
}

// Divisor for all position arithmetic, therefore never 0: equal limits, such as 3 and 3, or a
// non-finite difference give 1.
float AM_View_Meter::range() const
{
    const float r = maxValue - minValue;
    return r != 0.0f && std::isfinite(r) ? r : 1.0f;
}

// Half-open window from runningStep up to, but excluding, runningStep + runningRange. With step 2
// and range 1, 2.0 is inside and 3.0 belongs to the next lamp, so neighbours never light together.
// A range of 0 or less contains nothing, which also keeps the division in drawValue away from 0.
bool AM_View_Meter::insideWindow(float v) const
{
    const float d = v - runningStep;
    return d >= 0.0f && d < runningRange;
}

// Reads a three-word record and caches its leading bytes. False means the record could not be
// read, and onTimer then gives up the tick; a skipped tick counts as success. Both record ports
// share one countdown and one byte buffer.
bool AM_View_Meter::pollRecord(int32_t port, bool withFullScale)
{
    const int32_t c = pollCountdown;
    pollCountdown = c - 1;
    // A countdown of 3 skips three ticks and reads on the fourth.
    if (c >= 1) {
        return true;
    }
    const ParamDef* p = getPortParameter(port);
    AM_View_Interface* bridge = getBridge();
    uint32_t words[3] = {};
    if (!p || !bridge || !bridge->readLevelRecord(p->index, words)) {
        return false;
    }
    // The third word is the divisor for the marker positions, so a change moves the markers even
    // when the level bytes are the same.
    if (withFullScale && words[2] != fullScale) {
        fullScale = words[2];
        pollCountdown = 0;
        invalidate();
    }
    // An unchanged record starts the idle pause; a changed one is read again at the next tick, so
    // a moving meter stays fluent.
    if (std::memcmp(words, levelBytes, sizeof levelBytes) == 0) {
        pollCountdown = IDLE_SKIP_TICKS;
    } else {
        std::memcpy(levelBytes, words, sizeof levelBytes);
        pollCountdown = 0;
        invalidate();
    }
    return true;
}

// Sends the module's parameters to the engine again with the values they already hold. Relies on a
// module's parameters being adjacent in the list.
void AM_View_Meter::resendModule(const ParamDef* p)
{
    AM_View_Interface* bridge = getBridge();
    if (!bridge) {
        return;
    }
    const int32_t count = bridge->getNumParameters();
    // Steps back to the module's first parameter: index 42 with indexInModule 2 starts at 40. The
    // loop ends at the first record of another module.
    for (int32_t i = std::max(0, p->index - p->indexInModule); i < count; ++i) {
        const ParamDef* record = bridge->getParameterRecord(i, false);
        if (!record || record->moduleId != p->moduleId) {
            break;
        }
        if (record->kind() == AM_ParamTypeMeter || (record->flags & kNotResent)) {
            continue;
        }
        if (const void* value = bridge->getParameterValuePointer(i)) {
            bridge->updateParameter(i, value);
        }
    }
}

// Runs in a fixed order: record ports, running light, module update, plain redraw test. A failed
// record read ends the tick before the value port is polled, and a hidden meter does no polling at
// all.
void AM_View_Meter::onTimer()
{
    if (!isShown(true)) {
        return;
    }
    if (getPortParameter(PORT_MULTI) && !pollRecord(PORT_MULTI, true)) {
        return;
    }
    if (getPortParameter(PORT_SURROUND) && !pollRecord(PORT_SURROUND, false)) {
        return;
    }
    const ParamDef* p = getPortParameter(PORT_VALUE);
    AM_View_Interface* bridge = getBridge();
    if (!p || !bridge) {
        return;
    }
    float v = bridge->readMeterValue(p->index);
    // A lamp repaints when the value enters or leaves its window, and with dimming also on
    // movements inside it. The old meterValue is needed for wasIn, so it is replaced last.
    if (runningLight && v != meterValue) {
        const bool wasIn = insideWindow(meterValue);
        if (insideWindow(v)) {
            if (dimming || !wasIn) {
                parameterValueChanged(PORT_VALUE, &v);
            }
        } else if (wasIn) {
            parameterValueChanged(PORT_VALUE, &v);
        }
        meterValue = v;
        return;
    }
    if (moduleUpdate) {
        if (v == meterValue) {
            return;
        }
        // Stored before the resend, so an unchanged reading at the next tick returns above and
        // sends nothing.
        meterValue = v;
        resendModule(p);
    }
    if (AM_Graphic* frames = getGraphic(GRAPHIC_VALUE); frames && frames->getNumChildren() > 0) {
        const int32_t n = frames->getNumChildren();
        // Equal frame numbers would paint the same picture. On return meterValue keeps its old
        // value, so slow drift is measured from there and not from the previous tick.
        if (frameOf(n, meterValue) == frameOf(n, v)) {
            return;
        }
    } else if (!(std::fabs(v - meterValue) > 0.01f)) {
        // Also a comparison with the last stored value: 0.500, 0.506, 0.512 redraws at the third,
        // 0.012 away. The negated form makes a NaN reading return too.
        return;
    }
    meterValue = v;
    invalidate();
}

void AM_View_Meter::draw(AM_Context& context)
{
    // The limited value is written back to the field, so later ticks compare with it. This
    // nesting, unlike std::clamp, is defined for reversed limits and then yields minValue.
    meterValue = std::max(std::min(meterValue, maxValue), minValue);
    const float x = bounds[0];
    const float y = bounds[1];
    const float w = bounds[2];
    const float h = bounds[3];
    const Rect whole{x, y, w, h};
    if (AM_Graphic* background = getGraphic(GRAPHIC_BACKGROUND)) {
        background->draw(context, whole, 1.0f);
    }
    if (AM_Colour* background = getColour(COLOUR_BACKGROUND)) {
        context.setColour(background);
        context.fillRect(whole);
    }
    if (AM_Colour* border = getColour(COLOUR_BORDER)) {
        context.setColour(border);
        // Inset by half the line width: for w = 100 the rectangle runs from 0.5 to 99.5, so a line
        // centred on it stays within the bounds.
        context.strokeRect(Rect{x + 0.5f, y + 0.5f, w - 1.0f, h - 1.0f}, 1.0f);
    }
    // False from drawValue ends the drawing, markers and cells included.
    if (getPortParameter(PORT_VALUE) && !drawValue(context)) {
        return;
    }
    if (getPortParameter(PORT_MULTI)) {
        drawMultiMarkers(context);
    }
    AM_Graphic* cells = getGraphic(GRAPHIC_VALUE);
    if (getPortParameter(PORT_SURROUND) && cells) {
        drawSurroundCells(context, *cells);
    }
}

bool AM_View_Meter::drawValue(AM_Context& context)
{
    const float x = bounds[0];
    const float y = bounds[1];
    const float w = bounds[2];
    const float h = bounds[3];
    const Rect whole{x, y, w, h};
    const float r = range();
    // Relative position in the range: limits -60 and 6 with value -27 give 33 / 66 = 0.5.
    const float pos = std::min((meterValue - minValue) / r, 1.0f);
    float level = pos;
    AM_Graphic* frames = getGraphic(GRAPHIC_VALUE);
    // With a graphic the lamp is either its full or its zero state; bar, handle and dimming are
    // not used.
    if (frames && runningLight) {
        frames->draw(context, whole, insideWindow(meterValue) ? 1.0f : 0.0f);
        return false;
    }
    if (frames) {
        frames->draw(context, whole, pos);
    }
    if (runningLight) {
        if (!insideWindow(meterValue)) {
            return false;
        }
        // Brightest at the window's start and fading towards its end: step 2, range 1 and value
        // 2.25 give 0.75.
        level = dimming ? 1.0f - (meterValue - runningStep) / runningRange : 1.0f;
    }
    const Rect inner{x + 1.0f, y + 1.0f, w - 2.0f, h - 2.0f};
    if (AM_Colour* value = getColour(COLOUR_VALUE)) {
        drawValueBar(context, *value, inner, r, level);
    }
    if (AM_Graphic* handle = getGraphic(GRAPHIC_HANDLE)) {
        const float gw = handle->getWidth();
        const float gh = handle->getHeight();
        // Both sizes serve as divisors below, so an empty graphic is not drawn.
        if (gw > 0.0f && gh > 0.0f) {
            if (vertical) {
                // Fills the control's width and keeps the graphic's proportions; the travel is the
                // height left over. A 40 x 20 graphic in a 20 x 110 control is 10 high, and level
                // 0.25 puts it 75 below the top.
                const float hh = w * gh / gw;
                handle->draw(context, Rect{x, y + (1.0f - level) * (h - hh), w, hh}, level);
            } else {
                const float hw = h * gw / gh;
                handle->draw(context, Rect{x + level * (w - hw), y, hw, h}, level);
            }
        }
    }
    return true;
}

void AM_View_Meter::drawValueBar(AM_Context& context, AM_Colour& value, const Rect& inner, float r, float level)
{
    // The lamp fills the whole inner area; level scales its alpha and not its size.
    if (runningLight) {
        context.setColourRGBA(value.getRed(), value.getGreen(), value.getBlue(), value.getAlpha() * level);
        context.fillRect(inner);
        return;
    }
    context.setColour(&value);
    if (fromMinimum) {
        // A level in dB: the bar grows from the range's floor, not from 0 dB.
        const float t = std::clamp((meterValue - minValue) / r, 0.0f, 1.0f);
        context.fillRect(vertical ? Rect{inner.x, inner.y + inner.height * (1.0f - t), inner.width, inner.height * t}
                                  : Rect{inner.x, inner.y, inner.width * t, inner.height});
        return;
    }
    if (!vertical) {
        // x0 is where the value 0 lies, and the bar grows from there to either side. Limits -1 and
        // 1 on a width of 100 put it at 50; value -0.5 fills 25 to 50.
        const float x0 = inner.x - minValue * inner.width / r;
        const float b = std::fabs(meterValue / r) * inner.width;
        context.fillRect(meterValue >= 0.0f ? Rect{x0, inner.y, b, inner.height} : Rect{x0 - b, inner.y, b, inner.height});
    } else {
        // The same zero point measured up from the bottom edge, since y grows downwards; positive
        // values extend above it.
        const float y0 = inner.y + inner.height + minValue * inner.height / r;
        const float b = std::fabs(meterValue / r) * inner.height;
        context.fillRect(meterValue > 0.0f ? Rect{inner.x, y0 - b, inner.width, b} : Rect{inner.x, y0, inner.width, b});
    }
}

void AM_View_Meter::drawMultiMarkers(AM_Context& context)
{
    const float x = bounds[0];
    const float y = bounds[1];
    const float w = bounds[2];
    const float h = bounds[3];
    // A full scale of 0, as before a record has supplied one, would divide by zero, so a fixed
    // divisor steps in.
    const float scale = fullScale != 0 ? 1.0f / static_cast<float>(fullScale) : 1.0f / 254.0f;
    for (int32_t i = 0; i < 8; ++i) {
        const uint8_t b = levelBytes[i];
        if (b == NO_LEVEL) {
            continue;
        }
        // An empty colour slot leaves the context's current colour in use for this marker.
        if (AM_Colour* colour = getColour(COLOUR_VALUE + i)) {
            context.setColour(colour);
        }
        const float f = static_cast<float>(b) * scale;
        // The travel is one unit short of the size, so the 1-unit marker stays inside at both
        // ends: h = 101 and f = 0.25 give y + 75.
        context.fillRect(vertical ? Rect{x, y + (1.0f - f) * (h - 1.0f), w, 1.0f}
                                  : Rect{x + (w - 1.0f) * f, y, 1.0f, h});
    }
}

void AM_View_Meter::drawSurroundCells(AM_Context& context, AM_Graphic& cells)
{
    const float x = bounds[0];
    const float y = bounds[1];
    const float w = bounds[2];
    const float h = bounds[3];
    // Whole widths round up to the next eighth, heights down to the half: w = 100 gives columns of
    // 13, h = 25 rows of 12.
    const auto cw = static_cast<float>(static_cast<int32_t>((w + 7.0f) * 0.125f));
    const auto ch = static_cast<float>(static_cast<int32_t>(h * 0.5f));
    for (int32_t i = 0; i < 8; ++i) {
        const uint8_t b = levelBytes[i];
        const float left = x + static_cast<float>(i) * cw;
        // Each byte holds two 4-bit levels, the high one for the upper row: 0xA5 draws 10 / 15
        // above and 5 / 15 below.
        cells.draw(context, Rect{left, y, cw, ch}, static_cast<float>(b >> 4) / 15.0f);
        cells.draw(context, Rect{left, y + ch, cw, ch}, static_cast<float>(b & 15) / 15.0f);
    }
}

int32_t AM_View_Meter::buildEditMenu(const float point[2], bool show)
{
    return AM_TextControlSupport::buildEditMenu(viewMan, this, name, point, show, [&](AM_ViewManBase&) {
        // The base class adds its entries with show off, because the helper around this callback
        // receives the real show flag.
        AM_ViewControl::buildEditMenu(point, false);
        viewMan->addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
        const bool on[] = {vertical, moduleUpdate, dimming, runningLight};
        for (int32_t n = 1; n <= 4; ++n) {
            const uint32_t flags = AM_MenuTable::CHECKABLE | (on[n - 1] ? AM_MenuTable::CHECKED : 0u);
            viewMan->addMenuItem(0, n * 65536 + kSwitchCode, kSwitchTitles[n - 1], 0, flags, nullptr);
        }
    });
}

bool AM_View_Meter::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry)
{
    if (index == 0) {
        return true;
    }
    // Both the menu and the tag's low part must match; other commands go to the base class. An
    // unknown switch number is consumed without a redraw.
    if (menuTag == AM_MenuTable::EDITOR_MENU_TAG && AM_MenuTag(entry.tag).code() == kSwitchCode) {
        switch (AM_MenuTag(entry.tag).highBits()) {
        case 1:
            vertical = !vertical;
            break;
        case 2:
            moduleUpdate = !moduleUpdate;
            break;
        case 3:
            dimming = !dimming;
            break;
        case 4:
            runningLight = !runningLight;
            break;
        default:
            return true;
        }
        invalidate();
        return true;
    }
    return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
}

void AM_View_Meter::cloned(AM_ViewControl* newControl)
{
    AM_ViewControl::cloned(newControl);
    auto* lamp = dynamic_cast<AM_View_Meter*>(newControl);
    if (!lamp) {
        return;
    }
    lamp->vertical = vertical;
    lamp->dimming = dimming;
    if (runningLight) {
        if (const ParamDef* p = getPortParameter(PORT_VALUE)) {
            lamp->connectParameter(PORT_VALUE, p);
        }
        lamp->runningLight = true;
        // A copied lamp takes the window right after its source, so repeated cloning builds a
        // chain: step 2 with range 1 yields 3, and a clone of that yields 4.
        lamp->runningStep = runningStep + runningRange;
        lamp->runningRange = runningRange;
    }
}

// Apart from the direction, switches are written just when they are on. Step and range keep two
// decimals, so 1.234 is read back as 1.23.
void AM_View_Meter::writeLayoutControl(std::FILE* file)
{
    AM_ViewControl::writeLayoutControl(file);
    if (!file) {
        return;
    }
    std::fprintf(file, "\nPROPERTY control='%s' name='direction' id='0' value='%s'", name,
                 vertical ? "vertical" : "horizontal");
    if (moduleUpdate) {
        std::fprintf(file, "\nPROPERTY control='%s' name='ModuleUpdate' id='0' value='Yes'", name);
    }
    if (fromMinimum) {
        std::fprintf(file, "\nPROPERTY control='%s' name='barFromMinimum' id='0' value='yes'", name);
    }
    if (dimming) {
        std::fprintf(file, "\nPROPERTY control='%s' name='Dimming' id='0' value='Yes'", name);
    }
    if (runningLight) {
        std::fprintf(file, "\nPROPERTY control='%s' name='RunningLight' id='0' value='Yes'", name);
        std::fprintf(file, "\nPROPERTY control='%s' name='runningStep' id='0' value='%.2f'", name,
                     static_cast<double>(runningStep));
        std::fprintf(file, "\nPROPERTY control='%s' name='runningRange' id='0' value='%.2f'", name,
                     static_cast<double>(runningRange));
    }
}

// Keys are case-sensitive. For ModuleUpdate, Dimming and RunningLight the presence of the line
// switches them on, whatever its value, which fits a writer that omits them when off. A number
// that cannot be parsed leaves its field alone.
void AM_View_Meter::readLayoutProperty(const char* key, int32_t id, const char* value)
{
    if (key && value) {
        float number = 0.0f;
        if (std::strcmp(key, "direction") == 0) {
            vertical = std::strcmp(value, "vertical") == 0;
        } else if (std::strcmp(key, "ModuleUpdate") == 0) {
            moduleUpdate = true;
        } else if (std::strcmp(key, "Dimming") == 0) {
            dimming = true;
        } else if (std::strcmp(key, "RunningLight") == 0) {
            runningLight = true;
        } else if (std::strcmp(key, "barFromMinimum") == 0) {
            fromMinimum = std::strcmp(value, "no") != 0;
        } else if (std::strcmp(key, "runningStep") == 0 && AM_PropertyLines::readNumber(value, number)) {
            runningStep = number;
        } else if (std::strcmp(key, "runningRange") == 0 && AM_PropertyLines::readNumber(value, number)) {
            runningRange = number;
        }
    }
    // The base class sees every property, including those handled above.
    AM_ViewControl::readLayoutProperty(key, id, value);
}
