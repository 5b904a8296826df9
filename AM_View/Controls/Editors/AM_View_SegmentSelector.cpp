/*
 * Draws and edits a four by eight grid of switches whose state lives in cells.
 * parameterValueChanged unpacks an incoming mask into a row, and mouseDrag packs an edited row
 * back into a mask for setPortValue. The timer polls the meters into playingStep, then moves
 * brightness, which drawCell reads while a soft fade is set. Hits and hover go through cellRect
 * and painting through drawnRect, so both must follow the same layout rule. listenedValueChanged
 * sets selectedRow and allRows, which decide the row that hitTestCell and mouseHover report.
 */
#include "AM_View/Controls/Editors/AM_View_SegmentSelector.h"

#include "AM_View/AM_View_Interface.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const int32_t kMaskTypes[] = {AM_ParamTypeInteger};
const int32_t kMeterTypes[] = {AM_ParamTypeMeter};
// The port number doubles as an index: parameterValueChanged uses ports 0 to 3 directly as a row
// of cells, and onTimer adds a row to PORT_METER. Order and count must agree with the PORT
// constants and with the counts passed in the constructor.
const PortDefinition kPorts[] = {
    {0, "Select A", 1, kMaskTypes},  {1, "Select B", 1, kMaskTypes},  {2, "Select C", 1, kMaskTypes},
    {3, "Select D", 1, kMaskTypes},  {4, "Meter A", 1, kMeterTypes},  {5, "Meter B", 1, kMeterTypes},
    {6, "Meter C", 1, kMeterTypes},  {7, "Meter D", 1, kMeterTypes},
};
const PortDefinition kListeners[] = {
    {0, "Row 1", 1, kMaskTypes}, {1, "Row 2", 1, kMaskTypes}, {2, "Row 3", 1, kMaskTypes}, {3, "Row 4", 1, kMaskTypes}};
const char kColourSlots[][32] = {"Background", "Border", "SelectFrame", "Row1", "Row2", "Row3", "Row4"};
const char kGraphicSlots[][32] = {"Background", "Row1", "Row2", "Row3", "Row4"};
const char kLayoutNames[][32] = {"rows", "2x2", ""};
const char kHandleShapeNames[][32] = {"square", "circle", ""};

constexpr float kTableHandleSize = 80.0f;
constexpr float kStartHandleSize = 100.0f;

// The whole number a polled step stands for; -1 (none) for what no step is.
int32_t stepOf(float value)
{
    // Half rounds up: 7.49 gives step 7, while 7.5 gives 8 and so -1. NaN fails both comparisons
    // and ends as -1 too.
    const double rounded = std::floor(static_cast<double>(value) + 0.5);
    return rounded >= 0.0 && rounded < 8.0 ? static_cast<int32_t>(rounded) : -1;
}

// All four edges count as inside, so a point on the line between two neighbours lies in both
// cells, and the order of the caller's loop decides which one it gets.
bool contains(const Rect& r, const float point[2])
{
    return r.x <= point[0] && point[0] <= r.x + r.width && r.y <= point[1] && point[1] <= r.y + r.height;
}

bool sameRect(const Rect& a, const Rect& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

} // namespace

AM_View_SegmentSelector::AM_View_SegmentSelector(AM_ViewManBase* owner, const float rect[4])
    : AM_ViewControl(owner, rect)
{
    nameAfterType();
    setCreator(&create);
    registerColourGraphicSlots(0, 8, kPorts, 4, kListeners, 7, kColourSlots, 5, kGraphicSlots, true);
}

AM_ViewControl* AM_View_SegmentSelector::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_View_SegmentSelector(owner, rect);
}

// The handle size comes in as two pointers because the callers differ: the inspector passes the
// live fields, the layout writer passes copies. The rows are addressed by position in
// writeLayoutProperties, so a row added or moved here also changes the array sizes and the indices
// 2 and 3 there.
int32_t AM_View_SegmentSelector::fillRows(PropertyEntry* out, float* widthField, float* heightField)
{
    using K = PropertyEntry;
    int32_t n = 0;
    out[n++] = makePropertyRow("layout", K::INTEGER, &layout, 0, 1, 1, 1, kLayoutNames);
    out[n++] = makePropertyRow("handle shape", K::INTEGER, &handleShape, 0, 1, 0, 1, kHandleShapeNames);
    out[n++] = makePropertyRow("handle width", K::FLOAT, widthField, 10, 100, kTableHandleSize, 1);
    out[n++] = makePropertyRow("handle height", K::FLOAT, heightField, 10, 100, kTableHandleSize, 1);
    out[n++] = makePropertyRow("handle x off", K::FLOAT, &handleXOffset, -50, 50, 0, 1);
    out[n++] = makePropertyRow("handle y off", K::FLOAT, &handleYOffset, -50, 50, 0, 1);
    out[n++] = makePropertyRow("pinch X", K::FLOAT, &pinchX, -50, 50, 0, 1);
    out[n++] = makePropertyRow("pinch Y", K::FLOAT, &pinchY, -50, 50, 0, 1);
    out[n++] = makePropertyRow("mouse over inset", K::FLOAT, &mouseOverInset, -2, 2, 0.5f, 0.1f);
    out[n++] = makePropertyRow("value high", K::FLOAT, &valueHigh, 0, 1, 0.7f, 0.01f);
    out[n++] = makePropertyRow("value low", K::FLOAT, &valueLow, 0, 1, 0.1f, 0.01f);
    out[n++] = makePropertyRow("soft fade", K::FLOAT, &softFade, 0, 0.3f, 0.1f, 0.01f);
    return n;
}

int32_t AM_View_SegmentSelector::getPropertyNames(PropertyEntry* out)
{
    const int32_t n = fillRows(out, &handleWidth, &handleHeight);
    return n + AM_ViewControl::getPropertyNames(out + n);
}

void AM_View_SegmentSelector::writeLayoutProperties(std::FILE* file)
{
    AM_ViewControl::writeLayoutProperties(file);
    PropertyEntry rows[12];
    // Local copies, so that nothing done through these two rows can reach the live handle size.
    float width = handleWidth;
    float height = handleHeight;
    const int32_t count = fillRows(rows, &width, &height);
    float starts[12];
    // Just the handle width and height rows get a start value of their own; the other ten hold
    // NaN.
    std::fill(starts, starts + count, NAN);
    starts[2] = kStartHandleSize;
    starts[3] = kStartHandleSize;
    AM_PropertyLines::writeRowsAtTableDefault(file, "PROPERTY", "control", scriptName(name).c_str(), 0, rows, starts,
                                              count);
}

int32_t AM_View_SegmentSelector::maskOf(float value)
{
    const double rounded = std::floor(static_cast<double>(value) + 0.5);
    // The range covers signed and unsigned 32-bit numbers, so -1 passes and gives 255, all eight
    // cells on. The test is written negated so that NaN, which fails any comparison, is turned
    // away before the cast.
    if (!(rounded >= -2147483648.0 && rounded <= 4294967295.0)) {
        return 0;
    }
    // 64 bits hold both ends of the range, which a cast straight to int32_t would not. Example:
    // 300 & 0xFF is 44, binary 101100, so cells 2, 3 and 5 are on.
    return static_cast<int32_t>(static_cast<int64_t>(rounded) & 0xFF);
}

void AM_View_SegmentSelector::parameterValueChanged(int32_t port, const void* value)
{
    // Meter values stop here and do not reach the base class; onTimer fetches them instead.
    if (port >= PORT_METER && port < PORT_METER + ROWS) {
        return;
    }
    if (port >= PORT_SELECT && port < PORT_SELECT + ROWS && value) {
        float v = 0.0f;
        std::memcpy(&v, value, sizeof v);
        const int32_t mask = maskOf(v);
        bool changed = false;
        for (int32_t k = 0; k < COLUMNS; ++k) {
            const int32_t on = (mask >> k) & 1;
            // The change is gathered over the whole row, so a mask equal to what the cells already
            // show causes no redraw.
            changed |= cells[port][k] != on;
            cells[port][k] = on;
        }
        if (changed) {
            invalidate();
        }
    }
    AM_ViewControl::parameterValueChanged(port, value);
}

void AM_View_SegmentSelector::listenedValueChanged(int32_t slot, const void* value)
{
    if (updatingListeners || slot < 0 || slot >= ROWS || !value) {
        return;
    }
    float v = 0.0f;
    std::memcpy(&v, value, sizeof v);
    // A 0 means a linked control was switched off. From "all", switching off Row 3 selects slot 2
    // alone; switching it off again matches selectedRow and returns to "all".
    if (v == 0.0f) {
        if (selectedRow != slot) {
            selectedRow = slot;
            allRows = false;
        } else {
            selectedRow = -1;
            allRows = true;
        }
    } else if (selectedRow != slot) {
        allRows = false;
        selectedRow = slot;
    }
    // Raised before any control is written. Without it, the 0 handed to an unselected control
    // could come back as a call for that slot and select the row just switched off.
    updatingListeners = true;
    for (int32_t j = 0; j < ROWS && j < getNumListeners(); ++j) {
        PortRecord* linked = listeners[static_cast<size_t>(j)];
        if (!linked || !linked->owner) {
            continue;
        }
        const float shown = j == selectedRow || allRows ? 1.0f : 0.0f;
        linked->owner->parameterValueChanged(linked->owner->portNumberOf(linked), &shown);
    }
    updatingListeners = false;
}

Rect AM_View_SegmentSelector::cellRect(int32_t a, int32_t b) const
{
    const float bx = bounds[0];
    const float by = bounds[1];
    const float w = bounds[2];
    const float h = bounds[3];
    if (layout == LAYOUT_ROWS) {
        return Rect{bx + static_cast<float>(a) * w / 8.0f, by + static_cast<float>(b) * h / 4.0f, w / 8.0f, h / 4.0f};
    }
    // Two bands of sixteen half-width cells: rows 0 and 1 alternate in the upper band, rows 2 and
    // 3 in the lower. At 256 x 64, column 3 of row 1 starts at (2 * 3 + 1) * 16 = 112 in the upper
    // band, and the same column of row 3 lies 32 below it.
    return Rect{bx + static_cast<float>(2 * a + b % 2) * w / 16.0f, by + static_cast<float>(b / 2) * h / 2.0f,
                w / 16.0f, h / 2.0f};
}

std::optional<AM_View_SegmentSelector::Cell> AM_View_SegmentSelector::hitTestCell(const float point[2]) const
{
    for (int32_t b = 0; b < ROWS; ++b) {
        for (int32_t a = 0; a < COLUMNS; ++a) {
            if (contains(cellRect(a, b), point)) {
                // With one row chosen the pointer supplies just the column: over column 5 of row 0
                // with row 2 selected, the result is column 5, row 2. The range test keeps
                // selectedRow, which is -1 after a return to "all", from becoming an index into
                // cells.
                if (!allRows) {
                    if (selectedRow < 0 || selectedRow >= ROWS) {
                        return std::nullopt;
                    }
                    return Cell{a, selectedRow};
                }
                return Cell{a, b};
            }
        }
    }
    return std::nullopt;
}

void AM_View_SegmentSelector::mouseHover(const float previous[2], const float point[2])
{
    hoverRow = -1;
    hoverColumn = -1;
    Rect before;
    Rect after;
    const bool oneRow = !allRows && selectedRow >= 0 && selectedRow < ROWS;
    for (int32_t i = 0; i < ROWS; ++i) {
        for (int32_t j = 0; j < COLUMNS; ++j) {
            const Rect cell = cellRect(j, i);
            if (contains(cell, previous)) {
                before = cell;
            }
            if (contains(cell, point)) {
                hoverRow = oneRow ? selectedRow : i;
                hoverColumn = j;
                after = oneRow ? cellRect(j, selectedRow) : cell;
            }
        }
    }
    // Stored after the search, because mouseDrag passes lastPointer itself as previous. An earlier
    // store would make both points equal and lose the redraw when a drag moves to another cell.
    lastPointer[0] = point[0];
    lastPointer[1] = point[1];
    if (!sameRect(before, after)) {
        invalidate();
    }
}

bool AM_View_SegmentSelector::mouseDown(const float point[2], int32_t)
{
    if (const std::optional<Cell> hit = hitTestCell(point)) {
        // Decided once, before mouseDrag changes the pressed cell; read later, it would flip with
        // every cell the stroke meets.
        paintValue = cells[hit->row][hit->column] == 0;
        mouseDrag(point);
    }
    return true;
}

void AM_View_SegmentSelector::mouseDrag(const float point[2])
{
    // A drag event brings one point, so the place kept from the last hover update serves as the
    // previous one.
    mouseHover(lastPointer, point);
    const std::optional<Cell> hit = hitTestCell(point);
    if (!hit) {
        return;
    }
    const int32_t b = hit->row;
    const int32_t value = paintValue ? 1 : 0;
    // Pointer moves within a cell already painted end here, so a mask goes out once per change and
    // not once per move.
    if (cells[b][hit->column] == value) {
        return;
    }
    cells[b][hit->column] = value;
    // Built after the cell is stored, so the mask includes the new state. Cells 0 and 2 on give 1
    // + 4 = 5, and a float holds any mask up to 255 exactly.
    int32_t mask = 0;
    for (int32_t k = 0; k < COLUMNS; ++k) {
        if (cells[b][k] > 0) {
            mask |= 1 << k;
        }
    }
    const float sent = static_cast<float>(mask);
    setPortValue(PORT_SELECT + b, &sent);
    invalidate();
}

void AM_View_SegmentSelector::mouseUp(const float point[2])
{
    // Paints the cell under the release point, which may have had no drag event; if it already has
    // the value, nothing is sent.
    mouseDrag(point);
}

void AM_View_SegmentSelector::mouseWheel(float, int32_t) {}

bool AM_View_SegmentSelector::mouseEntered(const float previous[2], const float point[2])
{
    mouseHover(previous, point);
    return true;
}

void AM_View_SegmentSelector::mouseMovedInside(const float previous[2], const float point[2])
{
    mouseHover(previous, point);
}

void AM_View_SegmentSelector::mouseExited(const float previous[2], const float point[2])
{
    // A point outside all cells leaves hoverRow and hoverColumn at -1, which removes the frame.
    mouseHover(previous, point);
}

void AM_View_SegmentSelector::onTimer()
{
    bool changed = false;
    // The meters are read before the fade so that a new playing step lights up in the same tick.
    // Without a bridge, or for a row with no meter parameter, the last step stays.
    if (AM_View_Interface* bridge = getBridge()) {
        for (int32_t r = 0; r < ROWS; ++r) {
            const ParamDef* p = getPortParameter(PORT_METER + r);
            if (!p) {
                continue;
            }
            const int32_t s = stepOf(bridge->readMeterValue(p->index));
            if (s != playingStep[r]) {
                playingStep[r] = s;
                changed = true;
            }
        }
    }
    if (softFade != 0.0f) {
        for (int32_t i = 0; i < ROWS; ++i) {
            for (int32_t k = 0; k < COLUMNS; ++k) {
                // The playing step takes precedence over the cell's on or off state.
                const float target = k == playingStep[i] ? 1.0f : cells[i][k] != 0 ? valueHigh : valueLow;
                float b = brightness[i][k];
                const float was = b;
                // The fall may overshoot, and the second test lifts it back. With softFade 0.25
                // and target 0.1 a cell goes 1.0, 0.75, 0.5, 0.25, then 0.0 raised to 0.1. Once it
                // equals the target neither test holds, so a settled grid asks for no redraw.
                if (target < b) {
                    b -= softFade;
                }
                if (target > b) {
                    b = target;
                }
                if (b != was) {
                    brightness[i][k] = b;
                    changed = true;
                }
            }
        }
    }
    if (changed) {
        invalidate();
    }
}

float AM_View_SegmentSelector::directBrightness(int32_t a, int32_t b) const
{
    if (a == playingStep[b]) {
        return 1.0f;
    }
    return cells[b][a] != 0 ? valueHigh : valueLow;
}

Rect AM_View_SegmentSelector::drawnRect(int32_t a, int32_t b) const
{
    const double bx = bounds[0];
    const double by = bounds[1];
    const double w = bounds[2];
    const double h = bounds[3];
    // pinchY is a percentage of the height, half of it taken at each end: at height 64 a pinchY of
    // 10 leaves a grid of 57.6 that starts 3.2 lower.
    const double grid = h - 0.01 * pinchY * h;
    const double top = by + 0.005 * pinchY * h;
    double W = 0.0;
    double H = 0.0;
    double X = 0.0;
    double Y = 0.0;
    double t = pinchX;
    if (layout == LAYOUT_ROWS) {
        W = w / 8.0;
        H = grid / 4.0;
        X = bx + a * W;
        Y = top + b * H;
    } else {
        W = w / 16.0;
        H = grid / 2.0;
        X = bx + (2 * a + b % 2) * W;
        Y = top + (b / 2) * H;
        // The sign alternates so that two interleaved cells close up. With handle width 100,
        // pinchX 20 and W 16, the even row's cell spans 1.6 to 14.4 and its odd neighbour, whose
        // cell starts at 16, spans 14.4 to 27.2: they touch, and the gap falls after the pair.
        t = b % 2 == 0 ? pinchX : -pinchX;
    }
    // Handle size and offsets are percentages of the cell, hence the 0.01; the space left beside
    // the handle is halved to centre it before the offset is added.
    const double x = X + W * (((100.0 - handleWidth + t) / 2.0 + handleXOffset) * 0.01);
    const double y = Y + H * (((100.0 - handleHeight) / 2.0 + handleYOffset) * 0.01);
    const double width = (handleWidth - pinchX) * 0.01 * W;
    const double height = handleHeight * 0.01 * H;
    return Rect{static_cast<float>(x), static_cast<float>(y), static_cast<float>(width), static_cast<float>(height)};
}

void AM_View_SegmentSelector::draw(AM_Context& context)
{
    const Rect whole{bounds[0], bounds[1], bounds[2], bounds[3]};
    if (AM_Colour* back = getColour(COLOUR_BACKGROUND)) {
        context.setColour(back);
        context.fillRect(whole);
    }
    if (AM_Colour* border = getColour(COLOUR_BORDER)) {
        context.setColour(border);
        context.strokeRect(Rect{whole.x + 0.5f, whole.y + 0.5f, whole.width - 1.0f, whole.height - 1.0f}, 1.0f);
    }
    // Drawn after fill and border, so an opaque graphic covers both.
    if (AM_Graphic* background = getGraphic(GRAPHIC_BACKGROUND)) {
        background->draw(context, whole, 1.0f);
    }
    for (int32_t b = 0; b < ROWS; ++b) {
        for (int32_t a = 0; a < COLUMNS; ++a) {
            drawCell(context, a, b);
        }
    }
}

void AM_View_SegmentSelector::drawCell(AM_Context& context, int32_t a, int32_t b)
{
    const Rect r = drawnRect(a, b);
    const float d = softFade > 0.0f ? brightness[b][a] : directBrightness(a, b);
    // A row graphic replaces everything below, the hover frame included.
    if (AM_Graphic* graphic = getGraphic(GRAPHIC_ROW + b)) {
        graphic->draw(context, r, d);
        return;
    }
    AM_Colour* rowColour = getColour(COLOUR_ROW + b);
    AM_Colour::Rgba paint{1.0f, 1.0f, 1.0f, d};
    const bool gradient = rowColour && rowColour->isGradient();
    if (gradient) {
        // Brightness picks a place along the gradient, counted backwards: full brightness reads
        // position 0 and brightness 0 reads position 1. A plain colour uses brightness as a factor
        // on its alpha instead.
        scratch.getColourAt(rowColour, 1.0f - d);
        paint = scratch.getRGBAf();
    } else if (rowColour) {
        paint = rowColour->getRGBAf();
        paint.alpha *= d;
    }
    // A plain colour at brightness 0 is invisible, so the cell and its frame are skipped. A
    // gradient still has a colour at that end and is drawn.
    if (d == 0.0f && !gradient) {
        return;
    }
    const Point centre{r.x + r.width / 2.0f, r.y + r.height / 2.0f};
    const float radius = std::min(r.width, r.height) / 2.0f;
    context.setColourRGBA(paint.red, paint.green, paint.blue, paint.alpha);
    if (handleShape == 0) {
        context.fillRect(r);
    } else {
        context.fillCircle(centre, radius);
    }
    if (a != hoverColumn || b != hoverRow) {
        return;
    }
    // With neither a frame colour nor a row colour, the paint set for the cell above stays in use
    // for the frame.
    if (AM_Colour* frame = getColour(COLOUR_SELECT_FRAME)) {
        context.setColour(frame);
    } else if (rowColour) {
        context.setColour(rowColour);
    }
    if (handleShape == 0) {
        context.strokeRect(Rect{r.x - 0.5f, r.y - 0.5f, r.width + 1.0f, r.height + 1.0f}, 1.0f);
    } else {
        context.strokeCircle(centre, radius, 1.0f);
    }
}
