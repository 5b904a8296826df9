/*
 * Presents several integer parameters as one column of on/off rows by placing their bits end to
 * end in port order. Each parameter's maximum, read as a mask, decides how many rows its port
 * takes; painting packs the values with the same row counts, and a press walks the ports in the
 * same order to find the one it hit. Rows and bits are worked out afresh on every draw and press,
 * so nothing has to be kept in step when a parameter changes.
 */
#include "AM_View/Controls/Buttons/AM_View_Radio.h"

#include "AM_View/Controls/Text/AM_TextControlSupport.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "ObjectLibrary/AM_Logger.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

const int32_t kTypes[] = {AM_ParamTypeInteger};
const PortDefinition kPorts[AM_View_Radio::PORT_COUNT] = {
    {0, "Radio 1", 1, kTypes}, {1, "Radio 2", 1, kTypes}, {2, "Radio 3", 1, kTypes}, {3, "Radio 4", 1, kTypes},
    {4, "Radio 5", 1, kTypes}, {5, "Radio 6", 1, kTypes}, {6, "Radio 7", 1, kTypes}, {7, "Radio 8", 1, kTypes}};
const char kColourSlots[][32] = {"Background", "Border", "Text", "BackgroundHilite", "TextHilite"};
const char kGraphicSlots[][32] = {"RadioBackground", "RadioForeGround"};

// A float truncated to a whole number within the 64-bit range (0 for NaN).
int64_t truncatedOf(float v)
{
    // The limits lie inside the int64_t range (about 9.22e18), because casting a larger float is
    // undefined. Infinity gives 0 as well, not a limit.
    return std::isfinite(v) ? static_cast<int64_t>(std::clamp(static_cast<double>(v), -9.0e18, 9.0e18)) : 0;
}

} // namespace

AM_View_Radio::AM_View_Radio(AM_ViewManBase* owner, const float rect[4])
    : AM_ViewControl(owner, rect)
{
    nameAfterType();
    setCreator(&create);
    registerColourGraphicSlots(0, PORT_COUNT, kPorts, 0, nullptr, 5, kColourSlots, 2, kGraphicSlots, false);
}

AM_ViewControl* AM_View_Radio::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_View_Radio(owner, rect);
}

int32_t AM_View_Radio::countSetBits(int64_t mask)
{
    // Counting the sign-extended bits of -1 would give 64; here -1 gives 1 and -2 gives 0.
    return mask < 0 ? static_cast<int32_t>(mask & 1) : std::popcount(static_cast<uint64_t>(mask));
}

uint32_t AM_View_Radio::maskOf(int32_t port)
{
    const ParamDef* p = getPortParameter(port);
    // A port without a parameter yields an empty mask, so it adds no row and no shift.
    if (!p) {
        return 0;
    }
    // A maximum of 7 gives the mask 0b111 and thus three rows.
    const int64_t maximum = truncatedOf(p->maximum);
    return maximum < 0 ? 1u : static_cast<uint32_t>(maximum & 0xFFFFFFFF);
}

void AM_View_Radio::logTooManyRows(int64_t rows)
{
    // Both draw and mouseDown get here through countRows, so without this flag the line would be
    // logged on each repaint.
    if (!tooManyLogged) {
        tooManyLogged = true;
        logMessage("radio group '%s': %d rows; only the first %d are shown", name,
                   static_cast<int32_t>(std::min<int64_t>(rows, 1 << 30)), MAX_ROWS);
    }
}

int32_t AM_View_Radio::countRows()
{
    int64_t rows = 0;
    for (int32_t port = 0; port < PORT_COUNT; ++port) {
        rows += std::popcount(maskOf(port));
    }
    if (rows > MAX_ROWS) {
        logTooManyRows(rows);
    }
    // The cap also protects draw, which shifts a 64-bit one by this count.
    rowCount = static_cast<int32_t>(std::min<int64_t>(rows, MAX_ROWS));
    return rowCount;
}

uint64_t AM_View_Radio::packedValue()
{
    uint64_t packed = 0;
    int32_t shift = 0;
    // Each value is shifted by the rows of the ports before it. With masks 3 and 7 and values 2
    // and 5 the result is 2 + (5 << 2) = 22, so rows 1, 2 and 4 are on. The shift is at most 30
    // here, which keeps a 32-bit value within 64 bits.
    for (int32_t port = 0; port < PORT_COUNT && shift < MAX_ROWS; ++port) {
        if (!getPortParameter(port)) {
            continue;
        }
        const int64_t v = truncatedOf(getPortDisplayValue(port));
        if (v != 0) {
            packed += static_cast<uint64_t>(v & 0xFFFFFFFF) << shift;
        }
        shift += std::popcount(maskOf(port));
    }
    // The last port may reach past row 30; its surplus bits are cut off here.
    return packed & ((uint64_t{1} << MAX_ROWS) - 1);
}

bool AM_View_Radio::mouseDown(const float point[2], int32_t modifiers)
{
    const int32_t rows = countRows();
    if (rows < 1 || bounds[3] <= 0.0f) {
        return false;
    }
    // With 4 rows in a height of 90 a hit row is 20 high: a press 85 below the top gives offset
    // 4.25 and is refused.
    const float rowHeight = bounds[3] / (static_cast<float>(rows) + 0.5f);
    const float offset = (point[1] - bounds[1]) / rowHeight;
    // Written as a negated comparison so that a NaN offset is refused too, before it reaches the
    // integer cast.
    if (!(offset >= 0.0f) || offset >= static_cast<float>(rows)) {
        return false;
    }
    int32_t u = static_cast<int32_t>(offset);
    int32_t hitPort = -1;
    // Turns the overall row into a row within one port. With 2 rows on port 0 and 3 on port 1, row
    // 3 becomes u = 1 on port 1.
    for (int32_t port = 0; port < PORT_COUNT; ++port) {
        if (!getPortParameter(port)) {
            continue;
        }
        const int32_t k = std::popcount(maskOf(port));
        if (u < k) {
            hitPort = port;
            break;
        }
        u -= k;
    }
    if (hitPort < 0) {
        return false;
    }
    // This test follows the hit test, so a context click that misses the rows opens no menu.
    if (modifiers & AM_InputModifier::CONTEXT) {
        if (!viewMan) {
            return false;
        }
        viewMan->openMenu(this, point, 0);
        const ParamDef* parameters[PORT_COUNT] = {};
        for (int32_t port = 0; port < PORT_COUNT; ++port) {
            // Ports without a parameter leave a null at their place, so the array index remains
            // the port number.
            parameters[port] = getPortParameter(port);
        }
        buildLockMenu(0, viewMan, parameters, PORT_COUNT);
        return viewMan->runMenu(0, 0) != 0;
    }
    // The toggle starts from the value behind getPortValuePointer, while painting uses
    // getPortDisplayValue. Without a pointer the old value counts as 0, and the click sets just
    // the one bit.
    const void* engine = getPortValuePointer(hitPort);
    const int64_t current = engine ? truncatedOf(*static_cast<const float*>(engine)) : 0;
    // The u-th set bit of the mask, from bit 0.
    uint32_t mask = maskOf(hitPort);
    for (int32_t i = 0; i < u; ++i) {
        mask &= mask - 1;
    }
    // Each pass above cleared the lowest set bit, so the lowest one left is the wanted bit. Mask
    // 0b1101 with u = 1 becomes 0b1100 and gives bit 4; a current value of 5 then toggles to 1.
    const int64_t bit = static_cast<int64_t>(mask & (~mask + 1));
    const float toggled = static_cast<float>(bit ^ current);
    setPortValue(hitPort, &toggled);
    return false;
}

void AM_View_Radio::doubleClick(const float point[2], int32_t modifiers)
{
    mouseDown(point, modifiers);
}

bool AM_View_Radio::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry)
{
    // Index 0 is reported as handled without reaching the base class.
    if (index == 0) {
        return true;
    }
    return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
}

int32_t AM_View_Radio::buildEditMenu(const float point[2], bool show)
{
    return AM_TextControlSupport::buildEditMenu(viewMan, this, name, point, show, [&](AM_ViewManBase&) {
        AM_ViewControl::buildEditMenu(point, false);
    });
}

void AM_View_Radio::draw(AM_Context& context)
{
    const Rect area{bounds[0], bounds[1], bounds[2], bounds[3]};
    if (AM_Graphic* background = getGraphic(GRAPHIC_BACKGROUND)) {
        background->draw(context, area, 1.0f);
    }
    const int32_t rows = countRows();
    const uint64_t packed = packedValue();
    if (AM_Graphic* foreground = getGraphic(GRAPHIC_FOREGROUND)) {
        // Three rows with packed bits 5 give the position 5 / 7, about 0.71. The division runs in
        // double because a float cannot hold every 31-bit number exactly; without rows the
        // position is 0 instead of a division by zero.
        const double full = rows > 0 ? static_cast<double>((uint64_t{1} << rows) - 1) : 0.0;
        foreground->draw(context, area, full > 0.0 ? static_cast<float>(static_cast<double>(packed) / full) : 0.0f);
    }
    AM_Colour* fill = getColour(COLOUR_BACKGROUND);
    AM_Colour* hilite = getColour(COLOUR_BACKGROUND_HILITE);
    const float rowHeight = rows > 0 ? area.height / static_cast<float>(rows) : area.height;
    // Without a highlight colour the rows would all look alike, so one fill covers the whole area.
    if (!hilite || rows < 1) {
        if (fill) {
            context.setColour(fill);
            context.fillRect(area);
        }
    } else {
        for (int32_t r = 0; r < rows; ++r) {
            AM_Colour* colour = (packed >> r) & 1 ? hilite : fill;
            // With a highlight but no background colour, just the rows that are on get painted.
            if (colour) {
                context.setColour(colour);
                context.fillRect(Rect{area.x, area.y + static_cast<float>(r) * rowHeight, area.width, rowHeight});
            }
        }
    }
    if (AM_Colour* border = getColour(COLOUR_BORDER)) {
        context.setColour(border);
        context.strokeRect(Rect{area.x + 0.5f, area.y + 0.5f, area.width - 1.0f, area.height - 1.0f}, 1.0f);
        for (int32_t i = 1; i < rows; ++i) {
            const float y = area.y + 0.5f + static_cast<float>(i) * (area.height - 1.0f) / static_cast<float>(rows - 1);
            context.drawLine(Point{area.x + 1.0f, y}, Point{area.x + area.width - 1.0f, y}, 1.0f);
        }
    }
    AM_Colour* text = getColour(COLOUR_TEXT);
    if (!text || rows < 1) {
        return;
    }
    context.setFontSize(textSize);
    AM_Colour* textHilite = getColour(COLOUR_TEXT_HILITE);
    Rect box{area.x, area.y + textYOffset, area.width, rowHeight};
    for (int32_t r = 0; r < rows; ++r) {
        // Set again for each row, since the row before may have left the highlight colour in the
        // context. Rows that are on keep this colour when no highlight is set.
        context.setColour(text);
        const bool on = ((packed >> r) & 1) != 0;
        if (on && textHilite) {
            context.setColour(textHilite);
        }
        context.drawText(on ? "On" : "Off", box, textAlignment, textVCentre != 0);
        box.y += rowHeight;
    }
}
