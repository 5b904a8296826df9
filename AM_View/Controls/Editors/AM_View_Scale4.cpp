/*
 * Edits two four-point curves, one over keys and one over velocity, by dragging dots on a plot.
 * Both curves live in one 16-byte block of four words, a word of positions and a word of levels
 * for each, and secondaryMode picks the pair that drawing, hit testing and dragging use. Mouse
 * input finds a dot, rewrites its bytes in the block and hands the block to the scale port.
 * Incoming parameter data is copied into the same block. Positions depend on plotArea, so every
 * path refreshes it from the bounds before locating points.
 */
#include "AM_View/Controls/Editors/AM_View_Scale4.h"
#include "AM_View/GuiObject/AM_MenuTag.h"

#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/AM_ChoiceLists.h"
#include "AM_View/Controls/Text/AM_TextControlSupport.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "ObjectLibrary/AM_FormattedText.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

const int32_t kScaleTypes[] = {0x304};
const int32_t kMeterTypes[] = {AM_ParamTypeMeter};
const PortDefinition kPorts[] = {{0, "Scale", 1, kScaleTypes}, {1, "Meter", 1, kMeterTypes}};
const char kColourSlots[][32] = {"Background", "Border", "Dot", "Line", "Text", "SelectDot", "Meter", "Fill"};
const char kGraphicSlots[][32] = {"Background"};
const char* const kNoteNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// The tag must yield kCode through AM_MenuTag::code(), otherwise handleMenuCommand passes the
// entry on to the base class.
constexpr int32_t kSecondaryTag = 65536 + 5;
constexpr int32_t kCode = 5;
// Row 0 holds the block indices for the key curve and row 1 those for the velocity curve, each as
// positions word, then levels word.
constexpr int32_t kKeyWords[2][2] = {{0, 1}, {2, 3}};

// trunc(v) held to lo .. hi (lo for no number).
int32_t truncHeld(double v, int32_t lo, int32_t hi)
{
    // A plot of zero width or height makes the caller's division give infinity or no number.
    // Converting such a value, or one beyond int32_t, to an integer is undefined, so it is caught
    // here and the rest is clamped before the cast.
    if (!std::isfinite(v)) {
        return v > 0 ? hi : lo;
    }
    return static_cast<int32_t>(std::clamp(std::trunc(v), static_cast<double>(lo), static_cast<double>(hi)));
}

uint32_t withByte(uint32_t word, int32_t i, int32_t value)
{
    // Point 0 sits in the top byte. For example, word 0x30405060 with i = 1 and value 70 shifts by
    // 16 and becomes 0x30465060. The index must be 0 to 3, and the 0x7F mask keeps the value from
    // spilling into a neighbouring byte.
    const int32_t shift = 24 - 8 * i;
    return (word & ~(0xFFu << shift)) | (static_cast<uint32_t>(value & 0x7F) << shift);
}

} // namespace

AM_View_Scale4::AM_View_Scale4(AM_ViewManBase* owner, const float rect[4])
    : AM_ViewControl(owner, rect)
{
    nameAfterType();
    setCreator(&create);
    // Both curves start with positions 48, 64, 80 and 96 at level 127, a flat line along the top
    // of the plot.
    const uint32_t keys = 48u << 24 | 64u << 16 | 80u << 8 | 96u;
    const uint32_t levels = 0x7F7F7F7Fu;
    block[0] = keys;
    block[1] = levels;
    block[2] = keys;
    block[3] = levels;
    // The counts 2, 8 and 1 are the lengths of the port, colour and graphic tables and must change
    // with them.
    registerColourGraphicSlots(0, 2, kPorts, 0, nullptr, 8, kColourSlots, 1, kGraphicSlots, false);
}

AM_ViewControl* AM_View_Scale4::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_View_Scale4(owner, rect);
}

int32_t AM_View_Scale4::getPropertyNames(PropertyEntry* out)
{
    using E = PropertyEntry;
    // Each row carries the address of the member it edits, so the rows depend on this control
    // staying alive. The caller must provide room for three entries.
    out[0] = makePropertyRow("line width", E::FLOAT, &lineWidth, 1, 10, 1, 0.1f);
    out[1] = makePropertyRow("dot size", E::FLOAT, &dotSize, 3, 10, 5, 0.1f);
    out[2] = makePropertyRow("dot shape", E::INTEGER, &dotShape, 0, 1, 0, 1, DotShapeNames);
    return 3;
}

void AM_View_Scale4::setBlock(const uint32_t words[4])
{
    // Reads all 16 bytes from words. The new curve is only repainted here, not sent to the port.
    std::memcpy(block, words, sizeof block);
    invalidate();
}

void AM_View_Scale4::parameterValueChanged(int32_t port, const void* value)
{
    // When value is the block itself there is nothing to copy, and memcpy must not be given
    // overlapping memory.
    if (port == PORT_SCALE && value && value != block) {
        const ParamDef* p = getPortParameter(PORT_SCALE);
        // A larger data parameter is cut: the block is 16 bytes.
        const float size = p ? p->maximum : 0.0f;
        // The parameter's maximum serves as its size in bytes: 8 replaces only the first two
        // words, 64 is cut to 16, and a missing parameter or non-finite size copies nothing.
        const auto bytes = static_cast<size_t>(std::clamp(std::isfinite(size) ? size : 0.0f, 0.0f,
                                                          static_cast<float>(BLOCK_BYTES)));
        std::memcpy(block, value, bytes);
    }
    AM_ViewControl::parameterValueChanged(port, value);
}

void AM_View_Scale4::sendPortValue(int32_t port, const void* value)
{
    const PortRecord* record = getPort(port);
    AM_View_Interface* bridge = getBridge();
    if (!record || !record->parameter || !bridge) {
        return;
    }
    const float size = record->parameter->maximum;
    // With a size of 64, bytes 0 to 15 come from the block and 16 to 63 from the engine.
    if (value == block && size > static_cast<float>(BLOCK_BYTES) && size <= static_cast<float>(MAX_DATA_BYTES)) {
        // A larger parameter gets its own size: the block over the engine's
        // current data, whose rest stays as it is.
        sendBuffer.assign(static_cast<size_t>(size), 0);
        if (const void* current = bridge->getParameterValuePointer(record->parameter->index)) {
            std::memcpy(sendBuffer.data(), current, sendBuffer.size());
        }
        // The block goes in last, or the engine's old first 16 bytes would overwrite the edit.
        std::memcpy(sendBuffer.data(), block, sizeof block);
        bridge->updateParameter(record->parameter->index, sendBuffer.data());
    } else if (size <= static_cast<float>(BLOCK_BYTES) || value != block) {
        // Reached when the parameter is no larger than the block, or when value is some other
        // pointer, which is passed on untouched. A block whose parameter exceeds MAX_DATA_BYTES is
        // not sent.
        bridge->updateParameter(record->parameter->index, value);
    }
    postPointInfo();
}

void AM_View_Scale4::updatePlotArea()
{
    // Leaves a margin of 5 on all four sides, so width and height shrink by 10.
    plotArea = Rect{bounds[0] + 5.0f, bounds[1] + 5.0f, bounds[2] - 10.0f, bounds[3] - 10.0f};
}

Point AM_View_Scale4::velocityPointPosition(uint32_t keys, uint32_t levels, int32_t i) const
{
    const auto k = static_cast<float>(pointByte(keys, i));
    const auto v = static_cast<float>(pointByte(levels, i));
    // Level 127 is at the top and 0 at the bottom, because y grows downwards.
    return Point{plotArea.x + k / 127.0f * plotArea.width, plotArea.y + (1.0f - v / 127.0f) * plotArea.height};
}

Point AM_View_Scale4::keyPointPosition(uint32_t keys, uint32_t levels, int32_t i) const
{
    // The axis covers keys 20 to 110. A key outside it is drawn at the edge while its stored byte
    // stays unchanged; key 65 lands at 45 / 90, the middle.
    const auto k = static_cast<float>(std::clamp(pointByte(keys, i), 20, 110));
    const auto v = static_cast<float>(pointByte(levels, i));
    return Point{plotArea.x + (k - 20.0f) / 90.0f * plotArea.width, plotArea.y + (1.0f - v / 127.0f) * plotArea.height};
}

Point AM_View_Scale4::shownPoint(int32_t i) const
{
    const int32_t* words = kKeyWords[secondaryMode ? 1 : 0];
    return secondaryMode ? velocityPointPosition(block[words[0]], block[words[1]], i)
                         : keyPointPosition(block[words[0]], block[words[1]], i);
}

int32_t AM_View_Scale4::nearestPoint(const float point[2]) const
{
    int32_t best = -1;
    // Distances are squared, which avoids a square root. On a tie the lower index wins because the
    // comparison is strict.
    float bestDistance = 1000.0f;
    for (int32_t i = 0; i < 4; ++i) {
        const Point p = shownPoint(i);
        const float dx = point[0] - p.x;
        const float dy = point[1] - p.y;
        const float d = dx * dx + dy * dy;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best >= 0 && bestDistance <= HIT_DISTANCE_SQUARED ? best : -1;
}

void AM_View_Scale4::formatPoint(bool velocity, int32_t key, int32_t level, char* out, size_t capacity)
{
    if (velocity) {
        std::snprintf(out, capacity, "Vel%d -> %d", key, level);
    } else {
        // Key 60 gives note 0 and octave 60 / 12 - 3 = 2, so level 100 reads "C2 -> 100". Adding
        // 12 before the second remainder keeps the table index valid for a negative key.
        std::snprintf(out, capacity, "%s%d -> %d", kNoteNames[((key % 12) + 12) % 12], key / 12 - 3, level);
    }
}

void AM_View_Scale4::postPointInfo()
{
    const ParamDef* p = getPortParameter(PORT_SCALE);
    AM_ViewSlot* info = viewMan ? viewMan->getViewSlot(0) : nullptr;
    AM_View_Interface* bridge = getBridge();
    if (!p || !info || !bridge) {
        return;
    }
    info->module = bridge->getModuleEntry(p->moduleId);
    const bool velocity = secondaryMode != 0;
    std::snprintf(info->name, sizeof info->name, "%s", velocity ? "Velocity Scale" : "Key Scale");
    // Prints infoKey and infoLevel, so callers fill these before the text is posted.
    formatPoint(velocity, static_cast<int32_t>(infoKey), static_cast<int32_t>(infoLevel), info->text,
                sizeof info->text);
    viewMan->setViewSlotValue(0, 1, nullptr);
}

bool AM_View_Scale4::mouseDown(const float point[2], int32_t)
{
    updatePlotArea();
    pressPosition[0] = point[0];
    pressPosition[1] = point[1];
    // Clearing the selection first means that a press which misses leaves later drag steps without
    // effect.
    selectedPoint = -1;
    const int32_t hit = nearestPoint(point);
    if (hit < 0) {
        return false;
    }
    selectedPoint = hit;
    const Point at = shownPoint(hit);
    // The drag starts from the dot's centre, not the pointer, so grabbing a dot off centre does
    // not make it jump.
    pointPosition[0] = at.x;
    pointPosition[1] = at.y;
    const int32_t* words = kKeyWords[secondaryMode ? 1 : 0];
    infoKey = static_cast<float>(pointByte(block[words[0]], hit));
    infoLevel = static_cast<float>(pointByte(block[words[1]], hit));
    setPortValue(PORT_SCALE, block);
    return true;
}

void AM_View_Scale4::dragStep(const float point[2])
{
    if (selectedPoint < 0 || selectedPoint > 3) {
        return;
    }
    updatePlotArea();
    // Taken before pressPosition is overwritten, as its sign decides the direction of reordering
    // below.
    const float moved = point[0] - pressPosition[0];
    // Movement accumulates here without limits. A pointer that overshoots the plot must come back
    // the same distance before the dot moves again.
    pointPosition[0] += point[0] - pressPosition[0];
    pointPosition[1] += point[1] - pressPosition[1];
    pressPosition[0] = point[0];
    pressPosition[1] = point[1];
    const double fx = (static_cast<double>(pointPosition[0]) - plotArea.x) / plotArea.width;
    const double fy = (static_cast<double>(pointPosition[1]) - plotArea.y) / plotArea.height;
    int32_t k = 0;
    if (secondaryMode) {
        k = truncHeld(fx * 127.0, 0, 127);
    } else {
        // Dragging yields keys 21 to 109: fx = 0.5 gives 21 + 44 = 65.
        k = 21 + truncHeld(fx * 88.0, 0, 88);
    }
    // Turns the downward y into a level: fy = 0.25 gives 127 - 31 = 96.
    const int32_t v = std::clamp(127 - truncHeld(fy * 127.0, -1, 128), 0, 127);
    const int32_t* words = kKeyWords[secondaryMode ? 1 : 0];
    uint32_t keys = withByte(block[words[0]], selectedPoint, k);
    uint32_t levels = withByte(block[words[1]], selectedPoint, v);
    // Exchanges key and level together and lets the selection follow, so the dragged dot stays
    // under the pointer in its new slot.
    auto swapWith = [&](int32_t other) {
        const int32_t otherKey = pointByte(keys, other);
        const int32_t otherLevel = pointByte(levels, other);
        keys = withByte(withByte(keys, other, pointByte(keys, selectedPoint)), selectedPoint, otherKey);
        levels = withByte(withByte(levels, other, pointByte(levels, selectedPoint)), selectedPoint, otherLevel);
        selectedPoint = other;
    };
    if (moved > 0.0f) {
        // Keeps positions ascending as the dot passes its neighbours. With 48, 64, 80, 96 and
        // point 0 dragged to 70, it swaps with 64, giving 64, 70, 80, 96 with point 1 selected,
        // and stops at 80. Equal positions do not swap.
        while (selectedPoint < 3 && pointByte(keys, selectedPoint + 1) < k) {
            swapWith(selectedPoint + 1);
        }
    } else if (moved < 0.0f) {
        while (selectedPoint > 0 && pointByte(keys, selectedPoint - 1) > k) {
            swapWith(selectedPoint - 1);
        }
    }
    block[words[0]] = keys;
    block[words[1]] = levels;
    infoLevel = static_cast<float>(pointByte(levels, selectedPoint));
    infoKey = static_cast<float>(pointByte(keys, selectedPoint));
    setPortValue(PORT_SCALE, block);
}

void AM_View_Scale4::mouseDrag(const float point[2])
{
    dragStep(point);
}

void AM_View_Scale4::mouseUp(const float point[2])
{
    // One last step picks up any movement since the previous drag event.
    dragStep(point);
}

void AM_View_Scale4::mouseWheel(float, int32_t) {}

void AM_View_Scale4::hoverStep(const float point[2])
{
    updatePlotArea();
    const int32_t hit = nearestPoint(point);
    // Repaints and posts text only when the dot under the pointer changes, not on every mouse
    // move.
    if (hit == hoverPoint) {
        return;
    }
    // Leaving a dot clears its highlight but keeps the last posted text.
    if (hit >= 0) {
        const int32_t* words = kKeyWords[secondaryMode ? 1 : 0];
        infoKey = static_cast<float>(pointByte(block[words[0]], hit));
        infoLevel = static_cast<float>(pointByte(block[words[1]], hit));
        postPointInfo();
    }
    invalidate();
    hoverPoint = hit;
}

bool AM_View_Scale4::mouseEntered(const float*, const float point[2])
{
    hoverStep(point);
    return true;
}

void AM_View_Scale4::mouseMovedInside(const float*, const float point[2])
{
    hoverStep(point);
}

void AM_View_Scale4::mouseExited(const float*, const float*)
{
    if (hoverPoint != -1) {
        hoverPoint = -1;
        invalidate();
    }
}

void AM_View_Scale4::draw(AM_Context& context)
{
    updatePlotArea();
    const Rect whole{bounds[0], bounds[1], bounds[2], bounds[3]};
    if (AM_Colour* c = getColour(BACKGROUND)) {
        context.setColour(c);
        context.fillRect(whole);
    }
    if (AM_Colour* c = getColour(BORDER)) {
        context.setColour(c);
        context.strokeRect(Rect{whole.x + 0.5f, whole.y + 0.5f, whole.width - 1.0f, whole.height - 1.0f}, 0.8f);
    }
    if (AM_Graphic* g = getGraphic(0)) {
        g->draw(context, whole, 1.0f);
    }
    Point p[4];
    for (int32_t i = 0; i < 4; ++i) {
        p[i] = shownPoint(i);
    }
    const float left = plotArea.x;
    const float right = plotArea.x + plotArea.width;
    const float bottom = plotArea.y + plotArea.height;
    if (AM_Colour* c = getColour(FILL)) {
        // The curve is held flat from the left edge to the first point and from the last point to
        // the right edge, then closed along the bottom.
        const Point outline[8] = {{left, p[0].y}, p[0], p[1], p[2], p[3], {right, p[3].y}, {right, bottom}, {left, bottom}};
        context.fillPolygonWith(outline, 8, c);
    }
    if (AM_Colour* c = getColour(LINE)) {
        context.setColour(c);
        context.drawLine(Point{left, p[0].y}, p[0], lineWidth);
        for (int32_t i = 0; i < 3; ++i) {
            context.drawLine(p[i], p[i + 1], lineWidth);
        }
        context.drawLine(p[3], Point{right, p[3].y}, lineWidth);
    }
    if (AM_Colour* c = getColour(DOT)) {
        context.setColour(c);
        float visible[4] = {};
        getVisibleBounds(visible);
        const float s = dotSize;
        for (int32_t i = 0; i < 4; ++i) {
            const float x0 = p[i].x - s / 2;
            const float y0 = p[i].y - s / 2;
            // Skips dots lying wholly outside the visible area, given as x, y, width and height.
            if (x0 + s < visible[0] || x0 > visible[0] + visible[2] || y0 + s < visible[1] ||
                y0 > visible[1] + visible[3]) {
                continue;
            }
            const bool hovered = i == hoverPoint;
            if (dotShape == 1) {
                context.fillCircle(p[i], s / 2 + (hovered ? 1.25f : 0.0f));
            } else {
                // A hovered square grows by a quarter of its size on each side, so size 5 becomes
                // 7.5.
                const float grow = hovered ? s / 4 : 0.0f;
                context.fillRect(Rect{x0 - grow, y0 - grow, s + 2 * grow, s + 2 * grow});
            }
        }
    }
}

int32_t AM_View_Scale4::buildEditMenu(const float point[2], bool show)
{
    return AM_TextControlSupport::buildEditMenu(viewMan, this, name, point, show, [&](AM_ViewManBase&) {
        // Base entries come first, with show false, and the separator and toggle are appended
        // after them.
        AM_ViewControl::buildEditMenu(point, false);
        viewMan->addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
        const uint32_t flags = AM_MenuTable::CHECKABLE | (secondaryMode == 1 ? AM_MenuTable::CHECKED : 0u);
        viewMan->addMenuItem(0, kSecondaryTag, "secondary", 0, flags, nullptr);
    });
}

bool AM_View_Scale4::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry)
{
    // Index 0 counts as handled and changes nothing.
    if (index == 0) {
        return true;
    }
    if (menuTag == AM_MenuTable::EDITOR_MENU_TAG && AM_MenuTag(entry.tag).code() == kCode) {
        if (entry.tag == kSecondaryTag) {
            secondaryMode = secondaryMode ? 0 : 1;
            invalidate();
        }
        return true;
    }
    return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
}

void AM_View_Scale4::writeLayoutControl(std::FILE* file)
{
    AM_ViewControl::writeLayoutControl(file);
    // Written only when the velocity curve is shown, so a layout without the property means the
    // key curve.
    if (file && secondaryMode != 0) {
        std::fprintf(file, "\nPROPERTY control='%s' name='scaleVal' id='0' value='YES'", name);
    }
}

void AM_View_Scale4::readLayoutProperty(const char* key, int32_t id, const char* value)
{
    AM_ViewControl::readLayoutProperty(key, id, value);
    // Only "YES" has an effect; other values leave the mode as it was.
    if (key && value && std::strcmp(key, "scaleVal") == 0 && std::strcmp(value, "YES") == 0) {
        secondaryMode = 1;
    }
}
