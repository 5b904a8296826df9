// The multi data graph: creation, its graph mode and preference, the
// timer, the block's records and axes, the mapping, the effects, the
// background and the drawing.

#include "AM_View/Controls/Graphs/AM_View_MultiDataGraph.h"
#include "AM_View/GuiObject/AM_MenuTag.h"

#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/Graphs/AM_View_DataGraph.h"
#include "AM_View/GuiObject/AM_ViewManBase.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "AudioModulesFrame/AM_Preferences.h"
#include "AudioModulesFrame/AM_SharedTables.h"
#include "ObjectLibrary/AM_FormattedText.h"
#include "ObjectLibrary/AM_Logger.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

using namespace AM_DataGraphModes;

namespace {

const int32_t kDataTypes[] = {AM_ParamTypeData};
const int32_t kTriggerTypes[] = {AM_ParamTypeMeter};
const int32_t kFloatTypes[] = {AM_ParamTypeReal};
// Entries stand in the order of the port numbers they carry, the numbers by which the timer, the
// block readers and the blur look their parameters up.
const PortDefinition kPorts[] = {{0, "RenderData", 1, kDataTypes},
                                 {1, "RenderConfig", 1, kDataTypes},
                                 {2, "DoUpdate", 1, kTriggerTypes},
                                 {3, "Blur", 1, kFloatTypes}};
const char kColourNames[][32] = {"Graph Colour 0", "Graph Colour 1", "Graph Colour 2", "Graph Colour 3",
                                 "Graph Colour 4", "Graph Colour 5", "Graph Colour 6", "Graph Colour 7",
                                 "Graph Colour 8", "Graph Colour 9", "Background",     "Border",
                                 "Marks",          "Grid",           "Blur"};
// Checks the number of names against the enum, not their order; a colour inserted in one place
// must be inserted at the same place in the other.
static_assert(std::size(kColourNames) == AM_View_MultiDataGraph::COLOUR_COUNT);
const char kGraphicNames[][32] = {"DataGraphBackground", "DataGraphAlphaMask"};

constexpr char kGroup[] = "MultiDataGraph";
constexpr char kKey[] = "Graph Mode";
constexpr int32_t kPreferenceId = 1;
constexpr double kLogFloor = 1e-13;

// Shared by all multi graphs of the process, and separate from the data graph's own mode. It holds
// until setGraphMode or a render that finds a known mode name in the preferences.
int32_t multiGraphMode = FAST;
// Process-wide as well: the first short block of any multi graph uses it up, and later ones stay
// silent until the test hook arms it again.
bool blockLogArmed = true;

// Built on the first call and handed out as a mutable reference, because getPreferenceKeys and
// render fill in its choice count later.
PreferenceDefinition& definitionRecord()
{
    static PreferenceDefinition record = AM_View_DataGraph::graphModeDefinition(kGroup);
    return record;
}

const AM_ControlPreferenceKey kGraphModeKey = AM_View_DataGraph::graphModeKey(kGroup);

template <typename T>
T readAt(const std::vector<uint8_t>& bytes, size_t offset)
{
    T v{};
    // The size test subtracts rather than adds, so a large offset cannot wrap past it. A value
    // that does not fit reads as zero, and the copy by bytes allows unaligned offsets.
    if (offset <= bytes.size() && sizeof v <= bytes.size() - offset) {
        std::memcpy(&v, bytes.data() + offset, sizeof v);
    }
    return v;
}

// The position of v on an axis of length length: linear, or logarithmic
// from lower (1e-13 when either bound is 0). NaN when there is none.
double axisPosition(double v, double lo, double hi, bool logarithmic, double length)
{
    if (!logarithmic) {
        const double span = hi - lo;
        // Linear example: 5 on an axis from 0 to 10 with length 124 lies at 62. The NaN of a zero
        // span makes mapGraphPoints drop the point.
        return span != 0.0 ? (v - lo) / span * length : std::nan("");
    }
    // The logarithm of 0 is not finite, so a zero bound starts the axis at 1e-13 instead.
    const double lower = lo == 0.0 || hi == 0.0 ? kLogFloor : lo;
    const double difference = std::log10(hi) - std::log10(lower);
    // Equal bounds give a very large factor instead of a division by zero; mapGraphPoints clamps
    // the far positions that result.
    const double k = difference != 0.0 ? 1.0 / difference : 1e13;
    // Example: 200 between 20 and 20000 lies one decade into three, at a third of the length. The
    // added floor keeps a value of 0 finite, while a clearly negative one gives NaN and is
    // dropped.
    return (std::log10(v + kLogFloor) - std::log10(lower)) * k * length;
}

} // namespace

int32_t AM_View_MultiDataGraph::getGraphMode()
{
    return multiGraphMode;
}

void AM_View_MultiDataGraph::setGraphMode(int32_t mode)
{
    // A mode out of range leaves the current one in place, so the mode can be used as an index
    // into the style names.
    if (mode >= 0 && mode < COUNT) {
        multiGraphMode = mode;
    }
}

void AM_View_MultiDataGraph::resetGraphModeForTests()
{
    multiGraphMode = FAST;
}

const PreferenceDefinition& AM_View_MultiDataGraph::preferenceDefinition()
{
    return definitionRecord();
}

void AM_View_MultiDataGraph::resetBlockLogForTests()
{
    blockLogArmed = true;
}

AM_View_MultiDataGraph::AM_View_MultiDataGraph(AM_ViewManBase* owner, const float rect[4])
    : AM_FontControl(owner, rect)
{
    printFormatted(name, "MultiDataGraph %d", id);
    setCreator(&create);
    registerColourGraphicSlots(0, PORT_COUNT, kPorts, 0, nullptr, COLOUR_COUNT, kColourNames, GRAPHIC_COUNT,
                               kGraphicNames, true);
    // Named with its class because a constructor runs this class's version in any case. No buffer
    // exists yet, so this call does not render.
    AM_View_MultiDataGraph::boundsChanged();
}

AM_View_MultiDataGraph::~AM_View_MultiDataGraph() = default;

AM_ViewControl* AM_View_MultiDataGraph::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_View_MultiDataGraph(owner, rect);
}

int32_t AM_View_MultiDataGraph::getPropertyNames(PropertyEntry* out)
{
    using K = PropertyEntry;
    // The rows go behind those of the base class, so out needs room for two more than the base
    // writes. They point at this object's fields and must not outlive it.
    int32_t n = AM_FontControl::getPropertyNames(out);
    out[n++] = makePropertyRow("Line Width Normal", K::FLOAT, &lineWidthNormal, 0.5f, 5, 1, 0.1f);
    out[n++] = makePropertyRow("Line Width Thick", K::FLOAT, &lineWidthThick, 0.5f, 5, 1, 0.1f);
    return n;
}

void AM_View_MultiDataGraph::getPreferenceKeys(std::vector<const AM_ControlPreferenceKey*>& keys)
{
    // A graph asked before its ports are bound leaves the choices to the
    // first one that is bound or renders.
    PreferenceDefinition& record = definitionRecord();
    if (record.choiceCount == 0 && getPortParameter(PORT_RENDER_DATA)) {
        record.choiceCount = 5;
    }
    // The key is a constant of the process, so the pointer stays valid after this control is gone.
    keys.push_back(&kGraphModeKey);
}

bool AM_View_MultiDataGraph::mouseDown(const float point[2], int32_t modifiers)
{
    // Without the context modifier or a view manager, a press just redraws. Both paths return
    // false, also after the menu was shown.
    if (!(modifiers & AM_InputModifier::CONTEXT) || !viewMan) {
        invalidate();
        return false;
    }
    // Unbound, the menu is limited to the first three modes: eco, fast and glow.
    AM_DataGraphModes::showModeMenu(this, *viewMan, point, getPortParameter(PORT_RENDER_DATA) ? COUNT : 3,
                                    multiGraphMode);
    return false;
}

// This and the next two handlers are empty on purpose of behaviour: they replace the inherited
// ones, so dragging, releasing and the wheel change nothing here.
void AM_View_MultiDataGraph::mouseDrag(const float*) {}

void AM_View_MultiDataGraph::mouseUp(const float*) {}

void AM_View_MultiDataGraph::mouseWheel(float, int32_t) {}

bool AM_View_MultiDataGraph::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index,
                                               const AM_MenuEntry& entry)
{
    // Index 0 counts as handled and changes nothing.
    if (index == 0) {
        return true;
    }
    // Mode entries carry code 5 in the low part and 50 + mode in the high bits, so "wind" arrives
    // as 54 and gives mode 4. Other codes go to the base class.
    if (menuTag == 0 && AM_MenuTag(entry.tag).code() == 5) {
        const int32_t high = AM_MenuTag(entry.tag).highBits();
        if (high >= 50 && high <= 59 && high - 50 < COUNT) {
            setGraphMode(high - 50);
            if (viewMan) {
                // Storing the mode matters as much as setting it: render reads the preference
                // again before each effect, and an old stored name would bring the former mode
                // back.
                viewMan->setPreference(kGroup, kKey, GraphStyleNames[static_cast<size_t>(high - 50)].c_str(),
                                       kPreferenceId, kPreferenceSavedView, true);
            }
        }
        // An entry with code 5 is consumed even when its high bits name no mode.
        return true;
    }
    return AM_FontControl::handleMenuCommand(point, menuTag, index, entry);
}

void AM_View_MultiDataGraph::onTimer()
{
    // Counts down even while the control is hidden. The old value is tested, so a period of 2
    // passes through 2, 1, 0 and -1 and comes due every fourth tick.
    const int32_t c = redrawCountdown--;
    if (c < 0) {
        redrawCountdown = redrawPeriod;
    }
    if (!isShown(true)) {
        return;
    }
    // A bound DoUpdate replaces the countdown altogether: a tick renders when the meter reads
    // other than 0, and a reading of 0 leaves just the periodic redraw below.
    if (const ParamDef* doUpdate = getPortParameter(PORT_DO_UPDATE)) {
        AM_View_Interface* bridge = getBridge();
        if (bridge && bridge->readMeterValue(doUpdate->index) != 0.0f) {
            render();
            invalidate();
            return;
        }
    } else {
        const int32_t d = renderCountdown--;
        if (d <= 0) {
            // The old value is tested here too: a reload of 2 in eco renders every third tick (2,
            // 1, 0), a reload of 1 every second tick.
            renderCountdown = multiGraphMode == ECO ? 2 : 1;
            render();
            invalidate();
            return;
        }
    }
    // Repaints on the slow period without gathering new data; the picture in the buffer is shown
    // again.
    if (c < 0) {
        invalidate();
    }
}

void AM_View_MultiDataGraph::logShortBlock(const char* what, size_t size, size_t need)
{
    // Two conditions guard the line: this control has not failed before, and no other multi graph
    // has used up the shared message. A missing block is reported with 0 bytes.
    if (!blockLogged && blockLogArmed) {
        logMessage("MultiDataGraph '%s': the %s block has %d bytes, %d needed; not drawn\n", name, what,
                   static_cast<int32_t>(size), static_cast<int32_t>(need));
        blockLogArmed = false;
    }
    blockLogged = true;
}

// Takes one snapshot of the block into renderData. The records, their points and the header's axes
// are all read from this copy, so the offsets checked by records() still hold when the points are
// mapped. On failure the former snapshot is kept.
bool AM_View_MultiDataGraph::readRenderData()
{
    const ParamDef* p = getPortParameter(PORT_RENDER_DATA);
    AM_View_Interface* bridge = getBridge();
    if (!p || !bridge) {
        return false;
    }
    const void* block = bridge->getParameterValuePointer(p->index);
    // The block carries no length of its own here; its size comes from the parameter's
    // description.
    const size_t size = block ? AM_View_Interface::blockBytesOf(*p) : 0;
    if (!block || size < HEADER_BYTES) {
        logShortBlock("RenderData", size, HEADER_BYTES);
        return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(block);
    renderData.assign(bytes, bytes + size);
    return true;
}

// Turns the snapshot into a list of records whose points are known to lie inside it.
// mapGraphPoints relies on that check and does none of its own.
std::vector<AM_View_MultiDataGraph::Record> AM_View_MultiDataGraph::records()
{
    std::vector<Record> out;
    if (renderData.size() < HEADER_BYTES) {
        return out;
    }
    const size_t size = renderData.size();
    const auto count = readAt<uint32_t>(renderData, 8);
    const auto first = readAt<int64_t>(renderData, 16);
    const auto distance = readAt<int64_t>(renderData, 24);
    // Signs are tested before the casts to unsigned, where a negative offset would become a huge
    // one.
    if (first < 0 || distance < 0 || static_cast<uint64_t>(first) >= size) {
        return out;
    }
    // At most as many records as could fit: a distance of 0 repeats one.
    const uint64_t fitting = distance > 0 ? (size - static_cast<uint64_t>(first)) / static_cast<uint64_t>(distance) + 1
                                          : static_cast<uint64_t>(count);
    // Example: 1000 bytes, first record at 100 and a distance of 40 allow 900 / 40 + 1 = 23
    // records, whatever the count says. The bound also keeps i times distance within the block, so
    // the sum below cannot overflow; 65536 limits the work when the distance is 0.
    const uint64_t listed = std::min<uint64_t>({count, fitting, 65536u});
    for (uint64_t i = 0; i < listed; ++i) {
        const uint64_t at = static_cast<uint64_t>(first) + i * static_cast<uint64_t>(distance);
        // The last candidate may begin inside the block and still run over its end, so each one is
        // tested whole.
        if (at > size || RECORD_BYTES > size - at) {
            continue;
        }
        const auto pointsOffset = readAt<int64_t>(renderData, at + 8);
        Record r;
        r.count = readAt<uint32_t>(renderData, at + 20);
        r.shown = readAt<uint8_t>(renderData, at + 24) != 0;
        r.colour = readAt<uint32_t>(renderData, at + 28);
        r.style = readAt<uint32_t>(renderData, at + 32);
        if (pointsOffset < 0 || static_cast<uint64_t>(pointsOffset) > size - at) {
            continue;
        }
        // The points' offset counts from the start of its record, not of the block: a record at
        // 200 with an offset of 400 has its points at 600.
        r.pointsOffset = static_cast<size_t>(at + static_cast<uint64_t>(pointsOffset));
        // A point is two floats, 8 bytes. The product is taken in 64 bits, since a count of
        // 536870912 times 8 would wrap to 0 in 32 bits and pass the test.
        if (static_cast<uint64_t>(r.count) * 8u > size - r.pointsOffset) {
            continue; // the points do not fit in the block: skipped
        }
        out.push_back(r);
    }
    return out;
}

// Picks the axes from the RenderConfig block, else from the header of the render data, else the
// defaults of Axes. A bound RenderConfig that is missing or too short leads to the defaults, not
// to the header.
AM_View_MultiDataGraph::Axes AM_View_MultiDataGraph::currentAxes()
{
    Axes axes;
    AM_View_Interface* bridge = getBridge();
    const ParamDef* config = getPortParameter(PORT_RENDER_CONFIG);
    const void* block = config && bridge ? bridge->getParameterValuePointer(config->index) : nullptr;
    const size_t size = block && config ? AM_View_Interface::blockBytesOf(*config) : 0;
    std::vector<uint8_t> copy;
    size_t base = 0;
    if (block && size >= 24) {
        const auto* bytes = static_cast<const uint8_t*>(block);
        // The six floats used take 24 bytes, so no more is copied.
        copy.assign(bytes, bytes + 24);
    } else if (!config && renderData.size() >= HEADER_BYTES && readAt<uint8_t>(renderData, 56) != 0) {
        // The header holds the same six floats from byte 32 to 55, and the byte at 56 says whether
        // they count.
        copy = renderData;
        base = 32;
    } else {
        return axes;
    }
    // The y range comes before the x range. The two logarithm flags are floats as well, and
    // anything other than 0 switches them on.
    axes.yMin = readAt<float>(copy, base + 0);
    axes.yMax = readAt<float>(copy, base + 4);
    axes.xMin = readAt<float>(copy, base + 8);
    axes.xMax = readAt<float>(copy, base + 12);
    axes.xLog = readAt<float>(copy, base + 16) != 0.0f;
    axes.yLog = readAt<float>(copy, base + 20) != 0.0f;
    return axes;
}

int32_t AM_View_MultiDataGraph::mapGraphPoints(const Record& record, std::vector<Point>& out)
{
    out.clear();
    const Axes axes = currentAxes();
    // Leaves a margin of 2 units on each side: in a control 128 wide, w is 124 and x runs from 2
    // to 126.
    const double w = static_cast<double>(bounds[2]) - 4.0;
    const double h = static_cast<double>(bounds[3]) - 4.0;
    const double bottom = std::trunc(h + 2.0);
    out.reserve(record.count);
    for (uint32_t i = 0; i < record.count; ++i) {
        const auto px = readAt<float>(renderData, record.pointsOffset + 8u * i);
        const auto py = readAt<float>(renderData, record.pointsOffset + 8u * i + 4u);
        const double x = axisPosition(px, axes.xMin, axes.xMax, axes.xLog, w) + 2.0;
        // Turned over because y grows downwards: at a height of 128 the bottom is 126, so yMin
        // lands at 126 and yMax at 126 - 124 = 2.
        const double y = bottom - axisPosition(py, axes.yMin, axes.yMax, axes.yLog, h);
        // Far outside the control a point is held where the clip still hides it.
        if (std::isfinite(x) && std::isfinite(y)) {
            out.push_back(Point{static_cast<float>(std::clamp(x, -1e6, 1e6)), static_cast<float>(std::clamp(y, -1e6, 1e6))});
        }
    }
    // The count is the record's, not that of the points kept. Points without a finite position are
    // left out, so a caller must draw by the size of out.
    return static_cast<int32_t>(record.count);
}

// Prepares the buffer according to the graph mode: eco and fast clear it, glow and fire recolour
// it in place, wind recolours and moves it, and these last three end with the shared smear pass.
void AM_View_MultiDataGraph::applyEffect(AM_Context& target)
{
    const int32_t mode = multiGraphMode;
    if (mode == ECO || mode == FAST) {
        target.clear();
        return;
    }
    // Without a blur colour all factors stay 0, which turns each recoloured pixel fully
    // transparent.
    float mR = 0.0f;
    float mG = 0.0f;
    float mB = 0.0f;
    float mA = 0.0f;
    if (AM_Colour* blur = getColour(COLOUR_BLUR)) {
        // The colour channels are doubled, so 0.5 keeps a channel as it is and more brightens it.
        // Alpha is not doubled and sets how fast the picture fades.
        mR = 2.0f * blur->getRed();
        mG = 2.0f * blur->getGreen();
        mB = 2.0f * blur->getBlue();
        mA = blur->getAlpha();
    }
    PixelBGRA* pixels = target.getPixels();
    const int32_t w = target.getBufferWidth();
    const int32_t h = target.getBufferHeight();
    const int32_t stride = target.getStride();
    if (pixels && w > 0 && h > 0) {
        AM_PixelAccess access(target);
        const auto recolour = [&](PixelBGRA p) {
            PixelBGRA out;
            const float a = std::clamp(std::trunc(static_cast<float>(p.alpha) * mA), 0.0f, 255.0f);
            out.alpha = static_cast<uint8_t>(a);
            // No channel may exceed the new alpha: at an alpha factor of 0.5, alpha 200 becomes
            // 100, and a red of 180 with factor 1 is cut to 100. Truncating lets a fade reach 0,
            // where rounding 0.9 would hold a pixel at 1.
            out.red = static_cast<uint8_t>(std::clamp(std::trunc(std::min(static_cast<float>(p.red) * mR, a)), 0.0f, 255.0f));
            out.green = static_cast<uint8_t>(std::clamp(std::trunc(std::min(static_cast<float>(p.green) * mG, a)), 0.0f, 255.0f));
            out.blue = static_cast<uint8_t>(std::clamp(std::trunc(std::min(static_cast<float>(p.blue) * mB, a)), 0.0f, 255.0f));
            return out;
        };
        const auto at = [&](int32_t x, int32_t y) -> PixelBGRA& {
            // The stride counts pixels, not bytes, because it indexes the pixel array directly.
            return pixels[static_cast<size_t>(y) * static_cast<size_t>(stride) + static_cast<size_t>(x)];
        };
        if (mode != WIND) {
            for (int32_t y = 0; y < h; ++y) {
                for (int32_t x = 0; x < w; ++x) {
                    at(x, y) = recolour(at(x, y));
                }
            }
        } else {
            // Drifts two pixels right and two down: rows are taken from the
            // bottom up so that each source is read before it is written.
            for (int32_t y = h - 3; y >= 0; --y) {
                for (int32_t x = w - 2; x >= 1; --x) {
                    // Pixel (5, 7) takes its value from (3, 5). Near the left and top edges there
                    // is no source, and the pixel becomes empty.
                    const bool inside = x - 2 >= 0 && y - 2 >= 0;
                    at(x, y) = inside ? recolour(at(x - 2, y - 2)) : PixelBGRA{};
                }
            }
            for (int32_t x = 0; x < w; ++x) {
                at(x, h - 1) = PixelBGRA{};
            }
            for (int32_t y = 0; y < h; ++y) {
                at(0, y) = PixelBGRA{};
            }
        }
    }
    smearForMode(target, mode);
}

// Renders one picture into the buffer, from the timer, the first draw or a change of bounds. It
// does not invalidate; the caller does that where it is needed.
void AM_View_MultiDataGraph::render()
{
    if (!getPortParameter(PORT_RENDER_DATA)) {
        return;
    }
    // Counts attempts: a render that finds no usable block is included, one without a bound port
    // is not.
    ++renderCount;
    if (PreferenceDefinition& record = definitionRecord(); record.choiceCount == 0) {
        record.choiceCount = 5; // bound to RenderData: every mode is offered
    }
    if (!readRenderData()) {
        return; // the last picture stays
    }
    const std::vector<Record> list = records();
    const bool anyShown = std::any_of(list.begin(), list.end(), [](const Record& r) { return r.shown; });
    const float scale = viewMan ? viewMan->getScale() : 1.0f;
    if (!buffer) {
        buffer = makeBuffer(viewMan, bounds, scale);
        if (!buffer) {
            return;
        }
    }
    // With nothing to show the picture is emptied at once, without an effect pass and without
    // reading the mode.
    if (!anyShown) {
        buffer->clear();
        return;
    }
    buffer->setClipRect(Rect{0.0f, 0.0f, bounds[2], bounds[3]});
    if (viewMan) {
        // Read before the effect so that a newly stored mode counts from this render on. An
        // unknown name gives -1 and keeps the current mode.
        const int32_t mode = modeOfName(viewMan->findPreference(kGroup, kKey, kPreferenceId));
        if (mode >= 0) {
            multiGraphMode = mode;
        }
    }
    applyEffect(*buffer);
    buffer->setOrigin(0.0f, 0.0f);
    drawGraphs(buffer.get());
    // Applied last, so the lines just drawn are masked too.
    applyAlphaMask(viewMan, *buffer, getGraphic(GRAPHIC_ALPHA_MASK), maskBuffer, maskGraphic);
}

bool AM_View_MultiDataGraph::drawGraphs(AM_Context* context)
{
    if (!context || !getPortParameter(PORT_RENDER_DATA) || renderData.size() < HEADER_BYTES) {
        return false;
    }
    const bool gated = readAt<uint8_t>(renderData, 60) != 0;
    const auto serial = readAt<uint32_t>(renderData, 64);
    if (!gated) {
        lastSerial = 0;
        drawn = false;
    } else {
        // The drawn flag tells "nothing drawn yet" from a serial of 0, so a first serial of 0 is
        // still drawn. An ungated block resets both.
        if (drawn && serial == lastSerial) {
            return true;
        }
        lastSerial = serial;
        drawn = true;
    }
    ++drawCount;
    context->clear();
    // One vector serves all records; mapGraphPoints empties it each time.
    std::vector<Point> mapped;
    const float h = bounds[3];
    for (const Record& record : records()) {
        if (!record.shown) {
            continue;
        }
        // Both tests are needed: a record may hold points of which none has a finite position.
        if (mapGraphPoints(record, mapped) <= 0 || mapped.empty() || record.colour >= 11) {
            continue;
        }
        AM_Colour* colour = getColour(static_cast<int32_t>(COLOUR_GRAPH0 + record.colour));
        if (!colour) {
            continue;
        }
        context->setColour(colour);
        const auto n = static_cast<int32_t>(mapped.size());
        switch (record.style) {
        case 0: context->strokePolyline(mapped.data(), n, false, lineWidthNormal); break;
        case 1: context->strokePolyline(mapped.data(), n, true, lineWidthNormal); break;
        case 2:
            // Filled first, so the outline lies on top of the area.
            context->fillPolygon(mapped.data(), n, nullptr);
            context->strokePolyline(mapped.data(), n, false, lineWidthNormal);
            break;
        case 3:
            for (const Point& p : mapped) {
                // A vertical line for each point, starting 2 units below the lower edge; the next
                // style hangs its lines from the upper edge instead.
                context->drawLine(Point{p.x, h + 2.0f}, p, lineWidthNormal);
            }
            break;
        case 4:
            for (const Point& p : mapped) {
                context->drawLine(Point{p.x, 0.0f}, p, lineWidthNormal);
            }
            break;
        default: break;
        }
    }
    return true;
}

// Draws nothing. The caller places it after the background and before the buffer is painted, so
// anything added here would lie beneath the traces.
void AM_View_MultiDataGraph::drawGraphOverlay(AM_Context&) {}

// Composes the fill and the blurred graphic in a buffer of its own and paints the result in one
// step. The graphic passes through a second buffer, so the blur does not touch the fill.
void AM_View_MultiDataGraph::drawBackground(AM_Context& context)
{
    const float scale = viewMan ? viewMan->getScale() : 1.0f;
    const float w = bounds[2];
    const float h = bounds[3];
    if (!backgroundBuffer) {
        backgroundBuffer = makeBuffer(viewMan, bounds, scale);
        if (!backgroundBuffer) {
            return;
        }
    }
    backgroundBuffer->setClipRect(Rect{0.0f, 0.0f, w, h});
    backgroundBuffer->clear();
    if (AM_Colour* background = getColour(COLOUR_BACKGROUND)) {
        backgroundBuffer->setColour(background);
        backgroundBuffer->fillRect(Rect{0.0f, 0.0f, w, h});
    }
    if (AM_Graphic* graphic = getGraphic(GRAPHIC_BACKGROUND)) {
        float radius = 0.0f;
        if (const ParamDef* blur = getPortParameter(PORT_BLUR)) {
            if (AM_View_Interface* bridge = getBridge()) {
                // A tenth of the parameter's value: 80 gives a radius of 8, and from 150 on the
                // limit of 15 below applies.
                radius = 0.1f * bridge->getParameterValue(blur->index, false);
            }
        }
        const float gw = graphic->getWidth();
        const float gh = graphic->getHeight();
        if (!blurBuffer) {
            // Sized after the graphic, not the control; boundsChanged keeps to the same rule when
            // it resizes.
            const float rect[4] = {0.0f, 0.0f, gw, gh};
            blurBuffer = makeBuffer(viewMan, rect, scale);
        }
        if (blurBuffer) {
            blurBuffer->setClipRect(Rect{0.0f, 0.0f, w, h});
            blurBuffer->clear();
            graphic->draw(*blurBuffer, Rect{0.0f, 0.0f, gw, gh}, 1.0f);
            // A radius that is zero, negative or not finite leaves the graphic sharp.
            if (radius > 0.0f && std::isfinite(radius)) {
                blurBuffer->gaussianBlur(std::min(radius, 15.0f));
            }
            blurBuffer->paintInto(*backgroundBuffer, Rect{0.0f, 0.0f, w, h}, 1);
        }
    }
    backgroundBuffer->paintInto(context, Rect{bounds[0], bounds[1], w, h}, 0);
}

void AM_View_MultiDataGraph::draw(AM_Context& context)
{
    const float x = bounds[0];
    const float y = bounds[1];
    const float w = bounds[2];
    const float h = bounds[3];
    context.setFont(font);
    context.setFontSize(fontSize);
    // The first draw can come before any timer tick. The buffer may still be null afterwards, for
    // example without a bound port, and the rest then draws straight into the context.
    if (!buffer) {
        render();
    }
    AM_Context* borderTarget = buffer ? buffer.get() : &context;
    const Rect borderRect = buffer ? Rect{0.5f, 0.5f, w - 1.0f, h - 1.0f} : Rect{x + 0.5f, y + 0.5f, w - 1.0f, h - 1.0f};
    AM_Colour* background = getColour(COLOUR_BACKGROUND);
    AM_Graphic* graphic = getGraphic(GRAPHIC_BACKGROUND);
    if (background || graphic) {
        if (buffer) {
            drawBackground(context);
        } else {
            if (background) {
                context.setColour(background);
                context.fillRect(Rect{x, y, w, h});
            }
            if (graphic) {
                graphic->draw(context, Rect{x, y, w, h}, 1.0f);
            }
        }
    }
    if (AM_Colour* border = getColour(COLOUR_BORDER)) {
        borderTarget->setColour(border);
        borderTarget->strokeRect(borderRect, 1.0f);
    }
    drawGraphOverlay(context);
    if (buffer) {
        // Painted last, because the buffer holds the traces and the border, which must lie over
        // the background.
        buffer->paintInto(context, Rect{x, y, w, h}, 0);
    }
}

void AM_View_MultiDataGraph::boundsChanged()
{
    const float scale = viewMan ? viewMan->getScale() : 1.0f;
    resizeBuffer(backgroundBuffer.get(), bounds[2], bounds[3], scale);
    if (AM_Graphic* graphic = getGraphic(GRAPHIC_BACKGROUND)) {
        resizeBuffer(blurBuffer.get(), graphic->getWidth(), graphic->getHeight(), scale);
    }
    if (buffer) {
        resizeBuffer(buffer.get(), bounds[2], bounds[3], scale);
        // Fills the resized buffer at once instead of waiting for the next due tick. A graph that
        // has no buffer yet is left to its first draw.
        render();
    }
    invalidate();
}
