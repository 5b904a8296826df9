/*
 * Shows the value of one bound parameter as text or as a frame of a graphic. Binding stores the
 * range and turns the timer on; a tick compares the engine's value with the kept one and asks for
 * a redraw when they differ. The graphic is placed from the kept value, while the text path reads
 * the engine again in shownText, so the two can come from slightly different moments. The parent's
 * hover or pressed state is a second cause of redraws and can blank the text.
 */
#include "AM_View/Controls/Text/AM_View_ValueDisplay.h"

#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/Text/AM_TextControlSupport.h"
#include "AM_View/Controls/Text/AM_TextLayout.h"
#include "AM_View/GuiObject/AM_ViewManBase.h"
#include "AudioModulesFrame/AM_ValueToString.h"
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

// The 2 in the port row below is the length of this array, so adding a type means raising it too.
const int32_t kTypes[] = {AM_ParamTypeMeter, AM_ParamTypeReal};
const PortDefinition kPorts[] = {{0, "meter / parameter", 2, kTypes}};
const char kColourSlots[][32] = {"Background", "Border", "Text"};
const char kGraphicSlots[][32] = {"DisplayBackground", "DisplayValue"};
// The order follows TextFormat (0 None, 1 Seconds, 2 Parameter), because the property row edits
// textFormat as a number from 0 to FORMAT_PARAMETER.
const char kFormatNames[][32] = {"None", "Seconds", "Parameter", ""};

} // namespace

AM_View_ValueDisplay::AM_View_ValueDisplay(AM_ViewManBase* owner, const float rect[4])
    : AM_FontControl(owner, rect)
{
    nameAfterType();
    setCreator(&create);
    // The counts 3 and 2 match the two name tables, and their order matches the COLOUR_ and
    // GRAPHIC_ indexes that draw passes to getColour and getGraphic.
    registerColourGraphicSlots(0, 1, kPorts, 0, nullptr, 3, kColourSlots, 2, kGraphicSlots, false);
}

AM_ViewControl* AM_View_ValueDisplay::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_View_ValueDisplay(owner, rect);
}

int32_t AM_View_ValueDisplay::getPropertyNames(PropertyEntry* out)
{
    // The base fills its rows first and returns their number, so out needs room for two more.
    int32_t n = AM_FontControl::getPropertyNames(out);
    out[n++] = makePropertyRow("Decimal Places", PropertyEntry::INTEGER, &decimalPlaces, 0, MAX_DECIMAL_PLACES, 0, 1);
    out[n++] = makePropertyRow("Text Format", PropertyEntry::INTEGER, &textFormat, 0, FORMAT_PARAMETER, 0, 1,
                               kFormatNames);
    return n;
}

void AM_View_ValueDisplay::connectParameter(int32_t port, const ParamDef* p)
{
    // A null p or a refused type leaves the range, the value and the timer request as they were;
    // the base hears of the call either way.
    if (port == 0 && p && getPortDefinition(0)->accepts(p->type)) {
        minimum = p->minimum;
        maximum = p->maximum;
        defaultValue = p->defaultValue;
        value = defaultValue;
        setNeedsTimer(true);
    }
    AM_FontControl::connectParameter(port, p);
}

float AM_View_ValueDisplay::readEngineValue()
{
    const ParamDef* p = getPortParameter(0);
    AM_View_Interface* bridge = getBridge();
    if (!p || !bridge) {
        return 0.0f;
    }
    // The 0 returned above for a missing parameter or bridge looks the same as a real value of 0,
    // so callers that care test the parameter themselves.
    return p->kind() == AM_ParamTypeMeter ? bridge->readMeterValue(p->index) : bridge->getParameterValue(p->index, false);
}

void AM_View_ValueDisplay::onTimer()
{
    if (!getPortParameter(0) || !isShown(false)) {
        return;
    }
    // Tested apart from the value, since the text must appear or vanish even while the value
    // stands still.
    if (showWhileEngaged && parentEngaged() != engagedShown) {
        engagedShown = !engagedShown;
        invalidate();
    }
    const float now = readEngineValue();
    // A NaN never equals itself: it is kept once and not redrawn again.
    if (now != value && !(std::isnan(now) && std::isnan(value))) {
        value = now;
        invalidate();
    }
}

std::string AM_View_ValueDisplay::formatValue(float v, int32_t places, int32_t format)
{
    // With at most 10 decimals the longest text fits: the most negative float times 1000 has 42
    // integer digits, and sign, point, decimals, "ms" and terminator bring it to 57 of the 64
    // bytes.
    const int32_t digits = std::clamp(places, 0, MAX_DECIMAL_PLACES);
    char out[64];
    if (format == FORMAT_SECONDS) {
        // The unit is chosen before rounding, so 0.9996 with 0 places reads "1000ms". Negative
        // times also come here: -2 reads "-2000ms".
        if (v < 1.0f) {
            std::snprintf(out, sizeof out, "%.*fms", digits, static_cast<double>(v) * 1000.0);
        } else {
            std::snprintf(out, sizeof out, "%.*fs", digits, static_cast<double>(v));
        }
    } else {
        std::snprintf(out, sizeof out, "%.*f", digits, static_cast<double>(v));
    }
    return out;
}

void AM_View_ValueDisplay::draw(AM_Context& context)
{
    context.setFont(font);
    context.setFontSize(fontSize);
    const Rect area{bounds[0], bounds[1], bounds[2], bounds[3]};
    AM_TextControlSupport::drawBackground(context, area, getGraphic(GRAPHIC_BACKGROUND), getColour(COLOUR_BACKGROUND));
    if (AM_Colour* border = getColour(COLOUR_BORDER)) {
        context.setColour(border);
        // A stroke of width 1 reaches half a unit to both sides of its path, so the inset of 0.5
        // keeps it inside the bounds.
        context.strokeRect(Rect{area.x + 0.5f, area.y + 0.5f, area.width - 1.0f, area.height - 1.0f}, 1.0f);
    }
    // With this graphic set no text is drawn, and the frame shows whether or not the parent is
    // engaged.
    if (AM_Graphic* frames = getGraphic(GRAPHIC_VALUE)) {
        const float range = maximum - minimum;
        float position = (value - minimum) / (range != 0.0f ? range : 1.0f);
        // For a range of -60 to 0 a value of -15 gives 45 / 60 = 0.75. The finite test comes first
        // because clamp would let a NaN through; an infinite value also lands on 0.
        position = std::isfinite(position) ? std::clamp(position, 0.0f, 1.0f) : 0.0f;
        frames->draw(context, area, position);
        return;
    }
    AM_TextControlSupport::setTextColour(context, getColour(COLOUR_TEXT));
    if (!getPortParameter(0)) {
        return;
    }
    const std::string shown = shownText();
    AM_TextLayout::drawTextLine(context, shown.c_str(), area, fontAlignment, fontVAlignment);
}

void AM_View_ValueDisplay::readLayoutProperty(const char* key, int32_t id, const char* value)
{
    if (!key || !value) {
        return;
    }
    if (std::strcmp(key, "Text Format") == 0) {
        textFormat = std::strcmp(value, "Seconds") == 0     ? FORMAT_SECONDS
                     : std::strcmp(value, "Parameter") == 0 ? FORMAT_PARAMETER
                                                            : FORMAT_NONE;
        return;
    }
    if (std::strcmp(key, "showWhileEngaged") == 0) {
        showWhileEngaged = std::strcmp(value, "yes") == 0;
        return;
    }
    // Keys not taken above go to the base and then to the font-row reader, which receives this
    // control's font fields together with the word "display".
    AM_FontControl::readLayoutProperty(key, id, value);
    const std::string where = AM_PropertyLines::positionPrefix(getScriptPosition());
    AM_TextControlSupport::readFontRow(key, value, "display", {fontAlignment, fontVAlignment, fontSize, fontVOffset},
                                       where, "value display", name);
}

void AM_View_ValueDisplay::writeLayoutProperties(std::FILE* file)
{
    AM_FontControl::writeLayoutProperties(file);
    // Off is the default, so a layout without this line reads back the same.
    if (file && showWhileEngaged) {
        std::fprintf(file, "\nPROPERTY control='%s' name='showWhileEngaged' id='0' value='yes'", name);
    }
}

bool AM_View_ValueDisplay::parentEngaged()
{
    auto* owner = dynamic_cast<AM_ViewControl*>(getParent());
    // The pressed control counts too, so a press held on the parent keeps the text even when the
    // hover is elsewhere.
    return owner && viewMan && (viewMan->getHoverControl() == owner || viewMan->getPressedControl() == owner);
}

std::string AM_View_ValueDisplay::shownText()
{
    const ParamDef* p = getPortParameter(0);
    if (!p || (showWhileEngaged && !parentEngaged())) {
        return {};
    }
    const float now = readEngineValue();
    const PortRecord* record = getPort(0);
    if (textFormat == FORMAT_PARAMETER && record && record->formatter && viewMan) {
        // The generic formatter stands for the parameter's own text: its
        // number with its unit, as the hosts show it.
        static const AM_UnitValueToStringObject withUnit("unit");
        // A port whose formatter is named "generic" gets the unit formatter instead; other
        // formatters are used as they are.
        const AM_ValueToStringObject* formatter =
            std::strcmp(record->formatter->getName(), "generic") == 0 ? &withUnit : record->formatter;
        char text[valueTextCapacity] = {};
        formatter->valueToString(viewMan->getFormatterOwner(), p, &now, text);
        return text;
    }
    return formatValue(now, decimalPlaces, textFormat == FORMAT_SECONDS ? FORMAT_SECONDS : FORMAT_NONE);
}
