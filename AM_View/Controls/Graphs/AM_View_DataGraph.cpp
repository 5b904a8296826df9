// The data graph: creation, ports, the shared graph mode and its
// preference, the timer, the menus, scope sources, the sources' point lists
// and the rendering into the off-screen buffer.

#include "AM_View/Controls/Graphs/AM_View_DataGraph.h"
#include "AM_View/GuiObject/AM_MenuTag.h"

#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/Geometry/AM_PolygonClip.h"
#include "AM_View/GuiObject/AM_PropertyLines.h"
#include "AM_View/GuiObject/AM_ViewManBase.h"
#include "AudioModulesFrame/AM_AudioObject.h"
#include "AudioModulesFrame/AM_CustomParams.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "AudioModulesFrame/AM_Preferences.h"
#include "AudioModulesFrame/AM_SharedTables.h"
#include "ObjectLibrary/AM_FormattedText.h"
#include "ObjectLibrary/AM_Logger.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "graphics/AM_PolylineGeometry.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <string_view>
#include <thread>

namespace {

const int32_t kDataTypes[] = {AM_ParamTypeRawData};
const int32_t kTriggerTypes[] = {AM_ParamTypeMeter};
const int32_t kBlockTypes[] = {AM_ParamTypeData};
const int32_t kFloatTypes[] = {AM_ParamTypeReal};
const int32_t kPointsTypes[] = {0x704};
const int32_t kScopeSourceTypes[] = {AM_ParamTypeInteger};

// A row's first number equals its position in the array. blockOf looks a row up by port number to
// name the port in its log message, so rows can't be reordered. The four scope sources are
// addressed as PORT_SCOPE_SOURCE + 0 to + 3 throughout and have to stay next to each other.
const PortDefinition kPorts[] = {
    {0, "DataGraph Value", 1, kDataTypes},   {1, "Oscilloscope", 1, kDataTypes},
    {2, "DoUpdate", 1, kTriggerTypes},       {3, "Plain Spectrum", 1, kBlockTypes},
    {4, "Blur", 1, kFloatTypes},             {5, "Meter Value (On)", 1, kTriggerTypes},
    {6, "Points", 1, kPointsTypes},          {7, "Meter Value (Off)", 1, kTriggerTypes},
    {8, "ScopeSource1", 1, kScopeSourceTypes}, {9, "ScopeSource2", 1, kScopeSourceTypes},
    {10, "ScopeSource3", 1, kScopeSourceTypes}, {11, "ScopeSource4", 1, kScopeSourceTypes},
    {12, "Wheel", 1, kFloatTypes}};
static_assert(std::size(kPorts) == AM_View_DataGraph::PORT_COUNT);
const char kColourNames[][32] = {"Background", "Border", "Value", "Value2", "Marks", "Grid", "Value3", "Value4"};
static_assert(std::size(kColourNames) == AM_View_DataGraph::COLOUR_COUNT);
const char kGraphicNames[][32] = {"DataGraphBackground", "DataGraphAlphaMask"};

// Indexed by trace number in currentTraceColour. A table is needed because Marks and Grid sit
// between Value2 and Value3 in the colour list, so the colour can't be had by adding the trace
// number to COLOUR_VALUE.
constexpr int32_t kTraceColours[AM_View_DataGraph::MAX_TRACES] = {
    AM_View_DataGraph::COLOUR_VALUE, AM_View_DataGraph::COLOUR_VALUE2, AM_View_DataGraph::COLOUR_VALUE3,
    AM_View_DataGraph::COLOUR_VALUE4};

constexpr char kGroup[] = "DataGraph";
constexpr char kKey[] = "Graph Mode";
constexpr int32_t kPreferenceId = 1;

// The products whose trails turn green (tint 1).
constexpr std::string_view kTintProducts[] = {"Vindrel", "Drumkrake", "Vindrelka"};

// One mode for all data graphs in the process: a choice made in one graph changes how the others
// render from their next pass on. It holds GLOW until a stored preference or a menu choice
// replaces it.
int32_t graphMode = AM_DataGraphModes::GLOW;

// Called by setGraphMode alone; reading the mode is not checked. In a build with NDEBUG the body
// is empty.
void assertMainThread()
{
#ifndef NDEBUG
    // The mode is process-wide without a lock: the editor thread only (the
    // thread that set it first).
    static const std::thread::id owner = std::this_thread::get_id();
    assert(owner == std::this_thread::get_id());
#endif
}

// The one preference record all graphs share, built at first use. It is handed out by reference
// and changes later: choiceCount starts at 0 and is filled in by whichever of getPreferenceKeys
// and renderOffscreen first has an answer.
PreferenceDefinition& definitionRecord()
{
    static PreferenceDefinition record = AM_View_DataGraph::graphModeDefinition(kGroup);
    return record;
}

// Has static lifetime because getPreferenceKeys hands out its address rather than a copy.
const AM_ControlPreferenceKey kGraphModeKey = AM_View_DataGraph::graphModeKey(kGroup);

// Copies the four bytes instead of casting the pointer, so the offset needs no alignment. There is
// no bounds check here: the caller has to know that offset + 4 lies within the block.
float floatAt(const uint8_t* bytes, size_t offset)
{
    float v = 0.0f;
    std::memcpy(&v, bytes + offset, sizeof v);
    return v;
}

// Same rules as floatAt, for a 32-bit integer in the machine's byte order.
int32_t intAt(const uint8_t* bytes, size_t offset)
{
    int32_t v = 0;
    std::memcpy(&v, bytes + offset, sizeof v);
    return v;
}

bool finite(float a, float b)
{
    return std::isfinite(a) && std::isfinite(b);
}

// trunc toward zero of a float held to the int range (NaN gives 0).
int32_t wholeOf(float v)
{
    // NaN has to be caught before the clamp, which would pass it through to the cast, where the
    // result is undefined.
    if (std::isnan(v)) {
        return 0;
    }
    // Both limits lie inside the int32_t range, so the cast is defined for infinities too.
    // Truncation takes -0.7 to 0, which is why callers that need the bin or column below a value
    // apply std::floor first.
    return static_cast<int32_t>(std::clamp(v, -2.0e9f, 2.0e9f));
}

// Turns a power into a level: the root gives the magnitude m, and a halving of m lowers the level
// by about 6. Negative power counts as 0, and everything below the smallest magnitude ends at the
// floor of -120.
float levelOfPower(float power)
{
    const float m = std::sqrt(std::max(power, 0.0f));
    // Written as a negated comparison so that NaN takes this branch as well and gives the floor.
    if (!(m >= 1e-5f)) {
        return -120.0f;
    }
    return 6.0377364f * fastLog2(m);
}

} // namespace

// --- Shared graph modes and effects ---------------------------------------------------

namespace AM_DataGraphModes {

// Exact, case-sensitive match against the style names, stopping at the first empty one. Null and
// unknown names give -1, which readGraphModePreference takes as "keep the present mode".
int32_t modeOfName(const char* text)
{
    if (!text) {
        return -1;
    }
    for (int32_t i = 0; i < COUNT && !GraphStyleNames[static_cast<size_t>(i)].empty(); ++i) {
        if (GraphStyleNames[static_cast<size_t>(i)].view() == text) {
            return i;
        }
    }
    return -1;
}

// Builds and runs the menu in a fixed order: open, add the items, run. Only the first shown modes
// are offered; when the current mode is not among them, no item is checked and the current item
// passed on stays 0.
void showModeMenu(AM_ViewControl* owner, AM_ViewManBase& viewMan, const float point[2], int32_t shown,
                  int32_t current)
{
    viewMan.openMenu(owner, point, 0);
    int32_t currentItem = 0;
    for (int32_t i = 0; i < shown && !GraphStyleNames[static_cast<size_t>(i)].empty(); ++i) {
        const int32_t item = viewMan.addMenuItem(0, commandOf(i), GraphStyleNames[static_cast<size_t>(i)].c_str(), 0,
                                                 AM_MenuTable::checkable(i == current), nullptr);
        currentItem = i == current ? item : currentItem;
    }
    viewMan.runMenu(currentItem, 0);
}

// Spreads the aged picture by amounts that depend on the mode. Modes without a case leave the
// buffer as it is; applyGraphModeEffect has already cleared the buffer and returned for ECO and
// FAST.
void smearForMode(AM_Context& buffer, int32_t mode)
{
    switch (mode) {
    case GLOW: buffer.smearGraded(0.2f, 0.2f, 0.8f, 0.8f, 0.2f, 0.2f, 0.1f, 0.1f); break;
    case FIRE: buffer.smearGraded(0.1f, 0.1f, 0.2f, 0.2f, 0.2f, 0.2f, 0.8f, 0.8f); break;
    case WIND: buffer.smearGraded(0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f); break;
    default: break;
    }
}

// Units to whole pixels, cut down and held to 1 .. AM_MAX_SURFACE_SIDE: 100.5 units at a scale of
// 1.5 are 150.75 and give 150. The negated test also sends NaN, zero and negative sizes to 1, so a
// surface has at least one pixel a side.
int32_t pixelsOf(float units, float scale)
{
    const float v = units * scale;
    if (!(v >= 1.0f)) {
        return 1;
    }
    return static_cast<int32_t>(std::min(v, static_cast<float>(AM_MAX_SURFACE_SIDE)));
}

// Returns a cleared buffer that the caller owns, or null without a view manager or when no context
// could be made. renderOffscreen keeps the null and so tries again at its next pass.
std::unique_ptr<AM_Context> makeBuffer(AM_ViewManBase* viewMan, const float bounds[4], float scale)
{
    if (!viewMan) {
        return nullptr;
    }
    // The view manager makes an image of the editor's pixels for a rectangle
    // in units; it is then held to exactly the pixels of the scale asked for.
    // (Passed pixels, the image came out scaled twice: at 150 % the picture
    // filled two thirds of its frame, at 200 % half.)
    const float rect[4] = {bounds[0], bounds[1], bounds[2], bounds[3]};
    std::unique_ptr<AM_Context> made(viewMan->createOffscreenContext(rect));
    if (made) {
        // The size is set before clearing, so the clear covers the buffer at its final size.
        resizeBuffer(made.get(), bounds[2], bounds[3], scale);
        made->clear();
    }
    return made;
}

// Sets the pixel size and the scale together, as drawing into the buffer is done in units and
// followScale compares the buffer's scale with the editor's. A null buffer is accepted, since
// boundsChanged runs before the first render has made one. The contents are not cleared here.
void resizeBuffer(AM_Context* buffer, float width, float height, float scale)
{
    if (buffer) {
        buffer->setSize(pixelsOf(width, scale), pixelsOf(height, scale));
        buffer->setScale(scale);
    }
}

// Lays the mask graphic over the finished picture, stretched to the buffer's size in pixels.
// Without a graphic or a view manager, or when no mask buffer can be made, the picture stays
// unmasked.
void applyAlphaMask(AM_ViewManBase* viewMan, AM_Context& buffer, AM_Graphic* graphic,
                    std::unique_ptr<AM_Context>& maskBuffer, AM_Graphic*& maskGraphic)
{
    if (!graphic || !viewMan) {
        return;
    }
    const int32_t w = buffer.getWidth();
    const int32_t h = buffer.getHeight();
    if (!maskBuffer || maskGraphic != graphic || maskBuffer->getWidth() != w || maskBuffer->getHeight() != h) {
        maskBuffer.reset();
        const float rect[4] = {0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)};
        maskBuffer.reset(viewMan->createOffscreenContext(rect));
        if (!maskBuffer) {
            return;
        }
        maskBuffer->clear();
        graphic->draw(*maskBuffer, Rect{0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)}, 1.0f);
        maskGraphic = graphic;
    }
    buffer.applyMask(*maskBuffer, false, 1.0f);
}

} // namespace AM_DataGraphModes

using namespace AM_DataGraphModes;

int32_t AM_View_DataGraph::getGraphMode()
{
    return graphMode;
}

// Ignores a mode outside 0 .. COUNT - 1. It neither stores the preference nor asks for a redraw; a
// caller that wants the choice to last has to store it, as handleMenuCommand does.
void AM_View_DataGraph::setGraphMode(int32_t mode)
{
    assertMainThread();
    if (mode >= 0 && mode < COUNT) {
        graphMode = mode;
    }
}

// Writes the variable directly, so it neither runs the thread check nor makes the calling thread
// the owner.
void AM_View_DataGraph::resetGraphModeForTests()
{
    graphMode = GLOW;
}

// Returns the live shared record, not a snapshot: its choiceCount may still be 0 and change after
// the call.
const PreferenceDefinition& AM_View_DataGraph::preferenceDefinition()
{
    return definitionRecord();
}

PreferenceDefinition AM_View_DataGraph::graphModeDefinition(const char* group)
{
    PreferenceDefinition d;
    d.group = makeFixedString32(group);
    d.name = makeFixedString32(kKey);
    // The same default text is written by graphModeKey; the two have to change together, and with
    // the starting value of graphMode.
    d.defaultValue = makeFixedString32("glow");
    d.id = kPreferenceId;
    d.kind = kPreferenceSavedView;
    d.flag = 1;
    d.choices = GraphStyleNames.data();
    // 0 means not decided yet. getPreferenceKeys and renderOffscreen set the count only while it
    // is 0, so the first answer stands for the rest of the process.
    d.choiceCount = 0;
    return d;
}

// The group's text goes into key.owner, while key.group takes the preference number. The text has
// to be terminated and fit key.owner with its terminator.
AM_ControlPreferenceKey AM_View_DataGraph::graphModeKey(const char* group)
{
    AM_ControlPreferenceKey key;
    std::strcpy(key.owner, group);
    std::strcpy(key.name, kKey);
    std::strcpy(key.defaultValue, "glow");
    key.group = kPreferenceId;
    key.scope = AM_ControlPreferenceKey::GLOBAL;
    return key;
}

namespace {
// Shared by all graphs: the first short block in the process is logged and the ones after it are
// not, until a test arms the log again.
bool blockLogArmed = true;
} // namespace

void AM_View_DataGraph::resetBlockLogForTests()
{
    blockLogArmed = true;
}

// --- Creation --------------------------------------------------------------------

AM_View_DataGraph::AM_View_DataGraph(AM_ViewManBase* owner, const float rect[4])
    : AM_FontControl(owner, rect), points(MAX_POINTS)
{
    printFormatted(name, "DataGraph %d", id);
    setCreator(&create);
    registerColourGraphicSlots(0, PORT_COUNT, kPorts, 0, nullptr, COLOUR_COUNT, kColourNames, GRAPHIC_COUNT,
                               kGraphicNames, true);
    if (const PluginIdentity* product = owner ? owner->getProductRecord() : nullptr) {
        // strnlen stops at the end of the field, so a product name that fills it without a
        // terminator is read correctly.
        const std::string_view productName(product->pluginName, strnlen(product->pluginName, sizeof product->pluginName));
        for (std::string_view listed : kTintProducts) {
            // The old value is kept on a mismatch, so a match is not undone by the names that
            // follow it in the list.
            productTint = productName == listed ? 1 : productTint;
        }
    }
    // Fills the level table for the first size. There is no buffer yet, so the resizing inside
    // does nothing. The class is named outright because a virtual call in a constructor would not
    // reach a derived class.
    AM_View_DataGraph::boundsChanged();
}

AM_View_DataGraph::~AM_View_DataGraph() = default;

AM_ViewControl* AM_View_DataGraph::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_View_DataGraph(owner, rect);
}

// Appends this class's 13 rows after those of the base class and returns the total; out has to
// have room for both. The rows hold pointers to the members, so an edit through a row changes the
// graph itself. The numbers in a row are lowest, highest and default value, then the step.
int32_t AM_View_DataGraph::getPropertyNames(PropertyEntry* out)
{
    using K = PropertyEntry;
    int32_t n = AM_FontControl::getPropertyNames(out);
    out[n++] = makePropertyRow("min dB", K::FLOAT, &minDb, -100, 10, -24, 1);
    out[n++] = makePropertyRow("range dB", K::FLOAT, &rangeDb, 6, 120, 48, 1);
    out[n++] = makePropertyRow("Line Width Graph", K::FLOAT, &lineWidthGraph, 0.5f, 5, 1, 0.1f);
    out[n++] = makePropertyRow("Line Width Normal", K::FLOAT, &lineWidthNormal, 0.5f, 5, 1, 0.1f);
    out[n++] = makePropertyRow("Line Width Thick", K::FLOAT, &lineWidthThick, 0.5f, 5, 1, 0.1f);
    out[n++] = makePropertyRow("Redraws before Standby", K::INTEGER, &redrawsBeforeStandby, 1, 100, 5, 0.1f);
    out[n++] = makePropertyRow("PolygonLine", K::INTEGER, &polygonLine, 0, 3, 0, 1);
    out[n++] = makePropertyRow("Poly Xoff", K::FLOAT, &polyXoff, -10, 10, 0, 0.05f);
    out[n++] = makePropertyRow("Poly Yoff", K::FLOAT, &polyYoff, 0.5f, 10, 1, 0.05f);
    out[n++] = makePropertyRow("AverageFactor", K::FLOAT, &averageFactor, 1, 20, 7, 0.1f);
    out[n++] = makePropertyRow("xResolution", K::FLOAT, &xResolution, 0.1f, 1, 0.1f, 0.1f);
    out[n++] = makePropertyRow("Label Position", K::INTEGER, &labelAlignment, 0, 2, 0, 1);
    out[n++] = makePropertyRow("hexagonClip", K::FLOAT, &hexagonClip, 0, 50, 0, 0.1f);
    return n;
}

void AM_View_DataGraph::writeLayoutProperties(std::FILE* file)
{
    AM_FontControl::writeLayoutProperties(file);
    // "Poly Yoff" starts at 1.2, not at its table default 1: set to 1 it is
    // written too, so that it reads back as it was.
    std::array<PropertyEntry, 24> rows{};
    // The rows are collected a second time just to find the one for Poly Yoff. The array above has
    // to hold the base class's rows plus the 13 added by getPropertyNames, so it has to grow along
    // with either set.
    const int32_t count = getPropertyNames(rows.data());
    for (int32_t i = 0; i < count; ++i) {
        if (std::string_view(rows[static_cast<size_t>(i)].name) == "Poly Yoff") {
            const float start = 1.2f;
            AM_PropertyLines::writeRowsAtTableDefault(file, "PROPERTY", "control", scriptName(name).c_str(), 0,
                                                      &rows[static_cast<size_t>(i)], &start, 1);
        }
    }
}

void AM_View_DataGraph::connectParameter(int32_t port, const ParamDef* p)
{
    // A spectrum parameter of another size is not passed to the base class, as readSpectrumPower
    // reads at fixed offsets that fit only this layout. Emptying trace 0 keeps an old curve from
    // counting as present. A null p goes on to the base class as usual.
    if (port == PORT_SPECTRUM && p && p->maximum != static_cast<float>(SPECTRUM_BYTES)) {
        tracePointCount[0] = 0;
        return;
    }
    // The value names come from the first scope source that delivers any; later sources find the
    // list filled and leave it alone.
    if (port >= PORT_SCOPE_SOURCE && port < PORT_SCOPE_SOURCE + 4 && p && scopeValueNames.empty()) {
        if (AM_View_Interface* bridge = getBridge()) {
            for (const FixedString32& text : bridge->buildValueNames(p)) {
                std::array<char, 32> entry{};
                // The entry starts zeroed and 31 of its 32 bytes are copied, so the text is
                // terminated even when the source fills its field.
                std::memcpy(entry.data(), text.text, 31);
                scopeValueNames.push_back(entry);
            }
        }
    }
    AM_FontControl::connectParameter(port, p);
}

const void* AM_View_DataGraph::getPortValuePointer(int32_t)
{
    return &valueWord;
}

// A new height makes the old level table wrong, and a new size makes the buffer's pixels wrong, so
// both are redone here. fullUpdate then makes the next timer tick render even when no new data has
// arrived.
void AM_View_DataGraph::boundsChanged()
{
    fullUpdate = true;
    fillLevelTable();
    resizeBuffer(buffer.get(), bounds[2], bounds[3], viewMan ? viewMan->getScale() : 1.0f);
    invalidate();
}

// Maps a sample byte to a y position so that gatherOscilloscope needs one lookup a sample: byte 0
// lies at the bottom edge, byte 255 at the top. With a height of 510 the step is 2 and byte 10
// lies at y 490.
void AM_View_DataGraph::fillLevelTable()
{
    const float h = bounds[3];
    float y = h;
    levelTable[0] = y;
    for (size_t i = 1; i < levelTable.size(); ++i) {
        y -= h / 255.0f;
        levelTable[i] = y;
    }
}

// --- Preferences and the menu -------------------------------------------------------

void AM_View_DataGraph::getPreferenceKeys(std::vector<const AM_ControlPreferenceKey*>& keys)
{
    // A graph asked before its ports are bound leaves the choices to the
    // first one that is bound to a scope or renders.
    PreferenceDefinition& record = definitionRecord();
    // The scope port decides, as two of the modes are offered only with a scope. renderOffscreen
    // is where the count can settle on 3 instead.
    if (record.choiceCount == 0 && getPortParameter(PORT_OSCILLOSCOPE)) {
        record.choiceCount = 5;
    }
    keys.push_back(&kGraphModeKey);
}

bool AM_View_DataGraph::wantsPreference(const char* preferenceName)
{
    return preferenceName && std::strcmp(preferenceName, kKey) == 0;
}

// The new value in the second argument is not used; the preference is read afresh, so that one
// path decides what counts as a valid name.
void AM_View_DataGraph::preferenceChanged(const char* preferenceName, const char*)
{
    if (wantsPreference(preferenceName)) {
        readGraphModePreference();
    }
}

// A missing or unknown name leaves the mode alone. As renderOffscreen calls this on each pass, a
// valid stored name wins over a mode that was set without being stored.
void AM_View_DataGraph::readGraphModePreference()
{
    if (!viewMan) {
        return;
    }
    const int32_t mode = modeOfName(viewMan->findPreference(kGroup, kKey, kPreferenceId));
    if (mode >= 0) {
        setGraphMode(mode);
    }
}

bool AM_View_DataGraph::mouseDown(const float point[2], int32_t modifiers)
{
    // Any press without the context modifier just asks for a repaint. Both ways out return false.
    if (!(modifiers & AM_InputModifier::CONTEXT) || !viewMan) {
        invalidate();
        return false;
    }
    // Without a scope only the first three modes are offered, in step with the choice count of 3
    // that renderOffscreen sets for such a graph.
    showModeMenu(this, *viewMan, point, getPortParameter(PORT_OSCILLOSCOPE) ? COUNT : 3, graphMode);
    return false;
}

void AM_View_DataGraph::mouseDrag(const float*) {}

void AM_View_DataGraph::mouseUp(const float*) {}

// Entry 0 is taken as handled without doing anything. In menu 0, a tag with code 5 belongs to the
// mode menu and its high bits carry 50 plus the mode: 52 selects mode 2. Such a tag is reported as
// handled even when its high bits name no mode; everything else goes to the base class.
bool AM_View_DataGraph::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index,
                                          const AM_MenuEntry& entry)
{
    if (index == 0) {
        return true;
    }
    if (menuTag == 0 && AM_MenuTag(entry.tag).code() == 5) {
        const int32_t high = AM_MenuTag(entry.tag).highBits();
        if (high >= 50 && high <= 59) {
            const int32_t mode = high - 50;
            if (mode < COUNT) {
                setGraphMode(mode);
                if (viewMan) {
                    // The choice has to be stored as well as set, because renderOffscreen reads
                    // the preference before it draws and would put the old mode back.
                    viewMan->setPreference(kGroup, kKey, GraphStyleNames[static_cast<size_t>(mode)].c_str(),
                                           kPreferenceId, kPreferenceSavedView, true);
                }
            }
        }
        return true;
    }
    return AM_FontControl::handleMenuCommand(point, menuTag, index, entry);
}

void AM_View_DataGraph::mouseWheel(float step, int32_t)
{
    const ParamDef* p = getPortParameter(PORT_WHEEL);
    AM_View_Interface* bridge = getBridge();
    if (!p || !bridge) {
        return;
    }
    const float now = bridge->getParameterValue(p->index, false);
    // One wheel event moves the value by a whole unit whatever the size of step: at 3, a step of
    // 0.25 gives 4. A step of 0 counts as down.
    float next = now + (step > 0.0f ? 1.0f : -1.0f);
    // std::clamp needs its lower limit first, so the ends are sorted for parameters whose minimum
    // is above their maximum.
    next = std::clamp(next, std::min(p->minimum, p->maximum), std::max(p->minimum, p->maximum));
    setPortValue(PORT_WHEEL, &next);
}

// --- Scope sources -----------------------------------------------------------------

void AM_View_DataGraph::assignScopeSource(int32_t index)
{
    // A negative index stands for "no module found", as selectModule passes it, and changes
    // nothing.
    if (index < 0) {
        return;
    }
    AM_View_Interface* bridge = getBridge();
    const auto value = static_cast<float>(index);
    for (int32_t port = PORT_SCOPE_SOURCE; port < PORT_SCOPE_SOURCE + 4; ++port) {
        const ParamDef* p = getPortParameter(port);
        // A source whose value is 0 counts as free, and the first free one is taken. Filling a
        // free source also restarts the rotation at the first source.
        if (p && bridge && bridge->getParameterValue(p->index, false) == 0.0f) {
            setPortValue(port, &value);
            scopeRotation = 0;
            return;
        }
    }
    // No source is free, so they are replaced in turn. Unbound ports are passed over, and four
    // tries visit each source once: with sources 1, 2 and 4 bound, replacements go to 1, 2, 4 and
    // then 1 again.
    for (int32_t tries = 0; tries < 4; ++tries) {
        const int32_t r = scopeRotation;
        scopeRotation = (scopeRotation + 1) % 4;
        if (getPortParameter(PORT_SCOPE_SOURCE + r)) {
            setPortValue(PORT_SCOPE_SOURCE + r, &value);
            return;
        }
    }
}

bool AM_View_DataGraph::acceptsModuleSelection(int32_t kind, const char* moduleName, int32_t* index)
{
    // Kind 0 is handled here: it is accepted as soon as one scope source is bound, since
    // assignScopeSource then has somewhere to put the module.
    if (kind == 0) {
        for (int32_t port = PORT_SCOPE_SOURCE; port < PORT_SCOPE_SOURCE + 4; ++port) {
            if (getPortParameter(port)) {
                return true;
            }
        }
        return false;
    }
    return AM_FontControl::acceptsModuleSelection(kind, moduleName, index);
}

void AM_View_DataGraph::selectModule(int32_t kind, const char* moduleName, int32_t* index)
{
    if (kind == 0) {
        AM_View_Interface* bridge = getBridge();
        int32_t module = -1;
        // A valid index wins over the name. Without one the directory is searched for the short
        // name, and if that fails too, module stays -1 and assignScopeSource does nothing. The
        // base class is told in either case.
        if (bridge && index && *index >= 0 && *index < bridge->getNumModules()) {
            module = *index;
        } else if (bridge && moduleName) {
            for (int32_t m = 0; m < bridge->getNumModules(); ++m) {
                const AM_ModuleDirectoryEntry* entry = bridge->getModuleEntry(m);
                // The comparison is limited to the size of the field, so a short name that fills
                // it without a terminator still compares correctly.
                if (entry && std::strncmp(entry->shortName, moduleName, sizeof entry->shortName) == 0) {
                    module = m;
                    break;
                }
            }
        }
        assignScopeSource(module);
    }
    AM_FontControl::selectModule(kind, moduleName, index);
}

// --- Timer ---------------------------------------------------------------------------

float AM_View_DataGraph::meterPosition(int32_t port)
{
    const ParamDef* p = getPortParameter(port);
    AM_View_Interface* bridge = getBridge();
    // Equal ends would divide by zero below, so they give 0, as do a missing parameter or bridge.
    if (!p || !bridge || p->minimum == p->maximum) {
        return 0.0f;
    }
    const float v = bridge->readMeterValue(p->index);
    // Also works for a parameter that runs downwards: from 10 to 0, a reading of 2.5 gives 0.75.
    const float t = (v - p->minimum) / (p->maximum - p->minimum);
    return std::isfinite(t) ? std::clamp(t, 0.0f, 1.0f) : 0.0f;
}

void AM_View_DataGraph::followScale()
{
    // The picture is kept in device pixels: a new editor size draws it anew
    // at that size, so it fills its frame instead of a corner of it.
    const float scale = viewMan ? viewMan->getScale() : 1.0f;
    // Nothing to do until the first render has made a buffer, as makeBuffer uses the scale of that
    // moment.
    if (buffer && buffer->getScale() != scale) {
        resizeBuffer(buffer.get(), bounds[2], bounds[3], scale);
        buffer->clear();
        fullUpdate = true;
        invalidate();
    }
}

// Drives all rendering. A hidden graph does nothing. Without a DoUpdate port the picture is
// rendered at a steady rate; with one, rendering runs while data arrives and stops a few ticks
// after. Meter movement alone causes a repaint, not a render.
void AM_View_DataGraph::onTimer()
{
    if (!isShown(true)) {
        return;
    }
    followScale();
    bool meterChanged = false;
    for (const int32_t port : {PORT_METER_ON, PORT_METER_OFF}) {
        if (getPortParameter(port)) {
            float& stored = port == PORT_METER_ON ? meterOnPosition : meterOffPosition;
            const float v = meterPosition(port);
            // Compared with the last value that was taken over, not with the last reading, so a
            // slow drift is noticed once it adds up to more than the threshold.
            if (std::fabs(v - stored) > 1e-5f) {
                stored = v;
                meterChanged = true;
            }
        }
    }
    const bool eco = graphMode == ECO;
    const ParamDef* doUpdate = getPortParameter(PORT_DO_UPDATE);
    AM_View_Interface* bridge = getBridge();
    if (!doUpdate || !bridge) {
        // Counts ticks between renders. In eco mode the counter is set to 2: the next tick sees 2
        // and skips, the one after sees 1 and renders, so every second tick does the work. In the
        // other modes it is set to 1 and each tick renders. fullUpdate overrides the count.
        const int32_t c = refreshCountdown--;
        if (c < 2 || fullUpdate) {
            refreshCountdown = eco ? 2 : 1;
            renderOffscreen(true);
            invalidate();
        } else if (meterChanged) {
            invalidate();
        }
        return;
    }
    const float v = bridge->readMeterValue(doUpdate->index);
    // DoUpdate is the engine's "new data" flag, which the engine sets again
    // with each new column and a read of the data clears: a set flag renders
    // as a change does. (Seen only as a change, a flag set again between two
    // ticks looked unchanged, the rendering stopped and nothing read the
    // data again: the scope froze after its first hit.)
    if (v != lastDoUpdate || v != 0.0f || fullUpdate) {
        // Keeps the graph rendering after the last change so that the trails can fade before it
        // comes to rest. With a value of 5 that is five ticks, the one with the change included.
        // In eco mode nothing fades, so one is enough.
        remainingRedraws = eco ? 1 : redrawsBeforeStandby;
    }
    lastDoUpdate = v;
    // Set while a rendered picture has not been shown yet. In eco mode the tick that renders may
    // be the one that skips the repaint; this flag carries the countdown into the next tick, even
    // with no redraws left, so the picture still reaches the screen.
    bool countdown = renderPending != 0;
    if (remainingRedraws != 0) {
        renderOffscreen(true);
        renderPending = 1;
        --remainingRedraws;
        countdown = true;
    }
    if (countdown) {
        const int32_t c = refreshCountdown--;
        // The counter has run out: render with the newest data, clear the pending flag and
        // repaint. The early return is there because this repaint covers a meter change too.
        if (c <= 1) {
            refreshCountdown = eco ? 2 : 1;
            renderOffscreen(true);
            renderPending = 0;
            invalidate();
            return;
        }
    }
    if (meterChanged) {
        invalidate();
    }
}

// --- Blocks and sources ----------------------------------------------------------------

void AM_View_DataGraph::logShortBlock(const char* what, size_t size, size_t need)
{
    // Two latches: blockLogged is kept for each graph, blockLogArmed for the process. The first is
    // set even when no message went out, so arming the log again brings no message from a graph
    // that has already met a short block.
    if (!blockLogged && blockLogArmed) {
        logMessage("DataGraph '%s': the %s block has %d bytes, %d needed; not drawn\n", name, what,
                   static_cast<int32_t>(size), static_cast<int32_t>(need));
        blockLogArmed = false;
    }
    blockLogged = true;
}

// Returns a pointer to the port's block, or null when the port is unbound or the block is missing
// or shorter than need. On success size is the full length, which may exceed need and bounds what
// the caller may read. No copy is made here.
const uint8_t* AM_View_DataGraph::blockOf(int32_t port, size_t need, size_t& size)
{
    size = 0;
    const ParamDef* p = getPortParameter(port);
    AM_View_Interface* bridge = getBridge();
    if (!p || !bridge) {
        return nullptr;
    }
    const void* block = bridge->getParameterValuePointer(p->index);
    size = block ? AM_View_Interface::blockBytesOf(*p) : 0;
    if (!block || size < need) {
        logShortBlock(kPorts[port].name, size, need);
        return nullptr;
    }
    return static_cast<const uint8_t*>(block);
}

bool AM_View_DataGraph::addPoint(float x, float y, int32_t reserve)
{
    // Accepts the point only if reserve slots stay free behind it: with a reserve of 2 the last
    // point accepted goes to position MAX_POINTS - 3. gatherTraces depends on this for its
    // separators.
    if (pointsUsed + reserve >= MAX_POINTS) {
        return false;
    }
    points[static_cast<size_t>(pointsUsed++)] = Point{x, y};
    return true;
}

// Fills the point list from the first bound source, tried in the order scope, spectrum, traces,
// points. sourceKind only moves forward here and is remembered, so the next call starts at the
// source found. A source that can't deliver leaves the trace counts at the 0 set by
// renderOffscreen.
void AM_View_DataGraph::gatherData()
{
    pointsUsed = 0;
    if (sourceKind == SOURCE_OSCILLOSCOPE) {
        if (getPortParameter(PORT_OSCILLOSCOPE)) {
            gatherOscilloscope();
            return;
        }
        sourceKind = SOURCE_SPECTRUM;
    }
    if (sourceKind == SOURCE_SPECTRUM) {
        if (getPortParameter(PORT_SPECTRUM)) {
            gatherSpectrum();
            return;
        }
        sourceKind = SOURCE_TRACES;
    }
    if (sourceKind == SOURCE_TRACES) {
        if (getPortParameter(PORT_VALUE)) {
            gatherTraces();
            return;
        }
        sourceKind = SOURCE_POINTS;
    }
    if (getPortParameter(PORT_POINTS)) {
        gatherPoints();
    }
}

void AM_View_DataGraph::gatherOscilloscope()
{
    size_t size = 0;
    const uint8_t* b = blockOf(PORT_OSCILLOSCOPE, OSCILLOSCOPE_BYTES, size);
    if (!b) {
        return;
    }
    // Spreads the samples over the width less 2 units at either side. A width of 515 gives a step
    // of 1, and after 511 steps x is 513, two units short of the right edge.
    const float step = (bounds[2] - 4.0f) / 511.0f;
    float x = 2.0f;
    for (int32_t i = 0; i < OSCILLOSCOPE_BYTES; ++i) {
        if (i > 0) {
            x += step;
        }
        // Writes past addPoint's check, so OSCILLOSCOPE_BYTES must not exceed MAX_POINTS. The
        // level table supplies y, so it has to match the present height.
        points[static_cast<size_t>(i)] = Point{x, levelTable[b[i]]};
    }
    pointsUsed = OSCILLOSCOPE_BYTES;
    traceStart[0] = 0;
    tracePointCount[0] = OSCILLOSCOPE_BYTES;
    drawStyle = STYLE_LINES;
}

// Draws the spectrum over a logarithmic frequency axis, one level for each column. The steps
// depend on each other: label positions first, then the bin powers, then the two sweeps over the
// columns, then the points. Any early return leaves trace 0 empty, and nothing is drawn.
void AM_View_DataGraph::gatherSpectrum()
{
    const float w = bounds[2];
    // The label and level arrays bound the columns and labels a wide control gets.
    const int32_t columns = std::clamp(wholeOf(w), 0, MAX_COLUMNS);
    placeSpectrumLabels(w);

    SpectrumPower power{};
    // Has to run before s and e are worked out, because it may lower maxFrequency to half the
    // sample rate.
    const float binWidth = readSpectrumPower(power);
    const float s = minFrequency / binWidth;
    const float e = maxFrequency / binWidth;
    // Turns away ranges the sweep can't handle. Zero for s is excluded as e / s would have no
    // value, and e below s would make the axis run backwards.
    if (!finite(s, e) || s < 0.0f || s > 500.0f || e < s || !(s > 0.0f) || columns < 1) {
        return;
    }
    // The factor from one column to the next, chosen so that w columns lead from s to e. With s 1,
    // e 1024 and w 10 it is 2: the columns start at bins 1, 2, 4 and so on.
    const float g = std::pow(e / s, 1.0f / w);
    if (!std::isfinite(g)) {
        return;
    }
    // Bin b0 runs from s up by g a column: interpolated while a column is
    // narrower than a bin, the loudest bin of each column after.
    SpectrumSweep sweep{s, 0, 0};
    // The first sweep leaves the bin, the column and the next label in sweep, and the second goes
    // on from there, so the order can't be changed and no column is filled twice.
    interpolateSpectrumColumns(power, sweep, g, columns, binWidth);
    peakSpectrumColumns(power, sweep, g, columns, binWidth);
    spectrumToPoints(columns);
}

// labelCount labels a 23 units apart at most, each at the middle of its share.
void AM_View_DataGraph::placeSpectrumLabels(float w)
{
    // A width of 230 gives 10 labels with a spacing of 23, placed at columns 12, 35 and so on. The
    // positions ascend, which the sweeps need, as they look for one label at a time.
    labelCount = std::clamp(wholeOf(w / 23.0f), 0, MAX_LABELS);
    if (labelCount > 0) {
        const float spacing = w / static_cast<float>(labelCount);
        for (int32_t i = 0; i < labelCount; ++i) {
            labelPosition[static_cast<size_t>(i)] =
                wholeOf(std::floor((static_cast<float>(i) + 0.5f) * spacing + 0.5f));
        }
    }
    // An end mark behind the last label. With labelCount at MAX_LABELS it goes to position
    // MAX_LABELS, so the array needs one entry more than there are labels.
    labelPosition[static_cast<size_t>(labelCount)] = 100000;
}

// The bins' power from the spectrum port (a flat 0.5 when the block is
// missing or its rate is out of range); returns the width of a bin in Hz.
float AM_View_DataGraph::readSpectrumPower(SpectrumPower& power)
{
    const ParamDef* p = getPortParameter(PORT_SPECTRUM);
    AM_View_Interface* bridge = getBridge();
    // The block is fetched here and not through blockOf, so a missing or short spectrum is not
    // logged and leads to the flat curve instead of an empty graph.
    const void* live = p && bridge ? bridge->getParameterValuePointer(p->index) : nullptr;
    const size_t size = live && p ? AM_View_Interface::blockBytesOf(*p) : 0;
    const auto* b = size >= static_cast<size_t>(SPECTRUM_BYTES) ? static_cast<const uint8_t*>(live) : nullptr;
    if (b) {
        // Layout as read here: the length as an integer at byte 0, the rate as a float at byte 4,
        // the real parts from byte 8 and the imaginary parts from byte 4104, four bytes apiece.
        const float r = floatAt(b, 4);
        const int32_t length = intAt(b, 0);
        // A spectrum holds nothing above half its sample rate, so the upper end of the axis is
        // brought down to that.
        if (r >= 10000.0f && r <= 300000.0f && maxFrequency > r / 2.0f) {
            maxFrequency = r / 2.0f;
        }
        // A length of 0 or less would spoil the bin width returned below. At a rate of 48000 and a
        // length of 2048 a bin is 23.4375 Hz wide.
        if (r > 10000.0f && r < 300000.0f && length > 0) {
            const float re0 = floatAt(b, 12) / 2048.0f;
            power[0] = re0 * re0;
            for (int32_t k = 1; k < SPECTRUM_BINS; ++k) {
                const float re = floatAt(b, static_cast<size_t>(8 + 4 * k)) / 2048.0f;
                const float im = floatAt(b, static_cast<size_t>(4104 + 4 * k)) / 2048.0f;
                power[static_cast<size_t>(k)] = re * re + im * im;
            }
            return r / static_cast<float>(length);
        }
    }
    // The stand-by curve: equal power in each bin draws a level line, and the bin width of about
    // 21.5 Hz keeps the axis and its labels usable.
    power.fill(0.5f);
    return 44100.0f / 2048.0f;
}

namespace {

// Holds the index to the valid bins, so code that looks at neighbours beyond either end gets the
// edge bin again.
float binPower(const std::array<float, AM_View_DataGraph::SPECTRUM_BINS>& power, int32_t i)
{
    return power[static_cast<size_t>(std::clamp(i, 0, AM_View_DataGraph::SPECTRUM_BINS - 1))];
}

} // namespace

// The columns narrower than a bin: a cubic through the levels of the four
// bins around b0, until a column spans a whole bin.
void AM_View_DataGraph::interpolateSpectrumColumns(const SpectrumPower& power, SpectrumSweep& sweep, float g,
                                                   int32_t columns, float binWidth)
{
    const auto level = [&](int32_t i) { return levelOfPower(binPower(power, i)); };
    float& b0 = sweep.bin;
    int32_t& c = sweep.column;
    int32_t i = wholeOf(std::floor(b0));
    float y1 = level(i);
    float y2 = level(i + 1);
    // Below bin 1 there is no left neighbour, so the first level is repeated and the curve starts
    // with half the slope towards the next bin.
    float y0 = b0 >= 1.0f ? level(i - 1) : y1;
    float m1 = 0.0f;
    float a = 0.0f;
    float q = 0.0f;
    float c0 = 0.0f;
    int32_t previous = std::numeric_limits<int32_t>::min();
    for (; c < columns; ++c) {
        i = wholeOf(std::floor(b0));
        const float t = b0 - static_cast<float>(i);
        if (i != previous) {
            // Held so that the furthest bin asked for is 1023.
            const float y3 = level(std::min(i, 1021) + 2);
            // The slope at a bin is half the difference of its neighbours, and a, q, m1 and c0 are
            // the cubic that meets y1 at t 0 and y2 at t 1. For levels -40, -30, -20, -10 and t
            // 0.5, a and q are 0 and m1 is 10, which gives -25.
            m1 = (y2 - y0) / 2.0f;
            a = 2.0f * (y1 - y2) + m1 + (y3 - y1) / 2.0f;
            q = 3.0f * (y1 - y2) + 2.0f * m1 + (y3 - y1) / 2.0f;
            c0 = y1;
            // Moves the window of levels on by one bin. This is right only while the bin rises by
            // at most one from column to column, which holds because the loop ends as soon as a
            // step reaches a whole bin.
            y0 = y1;
            y1 = y2;
            y2 = y3;
            previous = i;
        }
        spectrumLevels[static_cast<size_t>(c)] = ((t * a - q) * t + m1) * t + c0;
        // The columns go up by one and the label positions ascend, so testing the next label for
        // equality finds each one in this stretch.
        if (sweep.nextLabel < labelCount && c == labelPosition[static_cast<size_t>(sweep.nextLabel)]) {
            labelFrequency[static_cast<size_t>(sweep.nextLabel)] = binWidth * b0;
            ++sweep.nextLabel;
        }
        const float old = b0;
        b0 *= g;
        // This column has been written and b0 already points to the next, so the column has to be
        // moved on too before peakSpectrumColumns takes over.
        if (b0 - old >= 1.0f) {
            ++c;
            return;
        }
    }
}

// The remaining columns: the loudest bin each one spans.
void AM_View_DataGraph::peakSpectrumColumns(const SpectrumPower& power, SpectrumSweep& sweep, float g,
                                            int32_t columns, float binWidth)
{
    float& b0 = sweep.bin;
    for (int32_t& c = sweep.column; c < columns; ++c) {
        // Starts with the bin at the column's left end and goes up to, but not including, the one
        // at its right end. From 10.4 with g at 1.2 the right end is 12.48, so bins 10 and 11
        // count. The first bin counts even when both ends fall into it, so no column is left
        // without a value.
        const int32_t i0 = std::clamp(wholeOf(std::floor(b0)), 0, SPECTRUM_BINS - 1);
        b0 *= g;
        const int32_t i1 = std::clamp(wholeOf(std::floor(b0)), 0, SPECTRUM_BINS);
        float best = binPower(power, i0);
        for (int32_t j = i0 + 1; j < i1; ++j) {
            best = std::max(best, binPower(power, j));
        }
        // The maximum is taken over powers and turned into a level once, which saves a root and a
        // logarithm for each bin.
        spectrumLevels[static_cast<size_t>(c)] = levelOfPower(best);
        if (sweep.nextLabel < labelCount && labelPosition[static_cast<size_t>(sweep.nextLabel)] <= c) {
            labelFrequency[static_cast<size_t>(sweep.nextLabel)] = binWidth * b0;
            ++sweep.nextLabel;
        }
    }
}

// The column levels as one line trace, a point a column after a first at x 0.
void AM_View_DataGraph::spectrumToPoints(int32_t columns)
{
    const float h = bounds[3];
    // Units for each dB, with 9 units of the height set aside. For height 105, range 48 and
    // minimum -24 the scale is 2 and top is 39: level 0 lies at y 39 and level -24 at 87.
    const float scale = (h - 9.0f) / rangeDb;
    const float top = (minDb + rangeDb) * scale - 9.0f;
    const auto y = [&](int32_t column) { return top - spectrumLevels[static_cast<size_t>(column)] * scale; };
    // A range of 0 gives no finite scale. Returning before the counts are set leaves the trace
    // empty; y is not called before this test.
    if (!std::isfinite(scale)) {
        return;
    }
    // The list gets columns + 1 points without passing addPoint, so MAX_COLUMNS has to stay below
    // MAX_POINTS.
    points[0] = Point{0.0f, y(0)};
    for (int32_t k = 1; k <= columns; ++k) {
        points[static_cast<size_t>(k)] = Point{static_cast<float>(k - 1), y(k - 1)};
    }
    pointsUsed = columns + 1;
    traceStart[0] = 0;
    tracePointCount[0] = columns + 1;
    drawStyle = STYLE_LINES;
}

// Reads up to four traces from one block and appends their points one after the other, with a
// separator behind each. traceStart and tracePointCount mark where a trace lies and are what the
// drawing works from; polygonLine decides the shape built.
void AM_View_DataGraph::gatherTraces()
{
    size_t size = 0;
    const uint8_t* b = blockOf(PORT_VALUE, TRACES_HEADER_BYTES, size);
    if (!b) {
        fullUpdate = true;
        return;
    }
    // One unit less than the size, together with the offset of 0.5, puts the outermost points half
    // a unit inside the edges.
    const float w = bounds[2] - 1.0f;
    const float h = bounds[3] - 1.0f;
    const float o = 0.5f;
    fullUpdate = false;
    // At most four traces; values that lie beyond the copy are not read.
    const int32_t count = std::clamp(intAt(b, 0), 0, MAX_TRACES);
    // Values for each trace. The traces lie one behind the other after the header, so trace t
    // starts at value t * n.
    const int32_t n = std::max(intAt(b, 4), 0);
    traceCount = count;
    const size_t available = (size - TRACES_HEADER_BYTES) / 4;
    for (int32_t t = 0; t < count; ++t) {
        const int32_t reserve = count - t; // this trace's separator and the later ones'
        traceStart[static_cast<size_t>(t)] = pointsUsed;
        tracePointCount[static_cast<size_t>(t)] = 0;
        // A marker is a height from 0 to 1, turned into y in the same way as the values. Negative
        // or non-finite markers become -1, which drawMarker takes as "none".
        const float marker = floatAt(b, static_cast<size_t>(144 + 4 * t));
        traceMarker[static_cast<size_t>(t)] = marker < 0.0f || !std::isfinite(marker) ? -1.0f : (1.0f - marker) * h + o;
        std::memcpy(traceNames[static_cast<size_t>(t)].data(), b + 16 + 32 * t, 31);
        traceNames[static_cast<size_t>(t)][31] = '\0';
        // Multiplied as size_t, since the product of two int32_t values from the block could
        // overflow.
        const size_t first = static_cast<size_t>(t) * static_cast<size_t>(n);
        // With 1000 values available and n at 400, traces 0 and 1 get 400 values, trace 2 gets 200
        // and trace 3 none.
        const int32_t values =
            first >= available ? 0 : static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(n), available - first));
        const uint8_t* v = b + TRACES_HEADER_BYTES + first * 4;
        // A trace that starts with the separator value is empty: it gets no points but keeps its
        // place, so the later traces keep their numbers and colours.
        if (values > 0 && floatAt(v, 0) != SEPARATOR) {
            switch (polygonLine) {
            case 0: buildLines(v, values, w, h, reserve); break;
            case 1: buildBand(v, values, w, h, reserve); break;
            default: buildStroke(v, values, w, h, reserve); break;
            }
        }
        // Counted before the separator is added, so that strokes and fills leave it out. The
        // reserve handed to the builders keeps a slot for it.
        tracePointCount[static_cast<size_t>(t)] = pointsUsed - traceStart[static_cast<size_t>(t)];
        addPoint(SEPARATOR, SEPARATOR, 0);
    }
}

void AM_View_DataGraph::buildLines(const uint8_t* v, int32_t n, float w, float h, int32_t reserve)
{
    const float o = 0.5f;
    drawStyle = STYLE_LINES;
    // Meter positions as value indices, used by drawTraceLines to divide the curve: position 0.5
    // over 200 values gives 100.
    meterOnIndex = wholeOf(std::clamp(meterOnPosition, 0.0f, 1.0f) * static_cast<float>(n));
    meterOffIndex = wholeOf(std::clamp(meterOffPosition, 0.0f, 1.0f) * static_cast<float>(n));
    for (int32_t i = 0; i < n; ++i) {
        // The first value lies at 0.5 and the last at 0.5 + w; a single value stays at the left,
        // which avoids dividing by zero. In y, value 1 is at the top and 0 at the bottom.
        const float x = n > 1 ? o + static_cast<float>(i) * w / static_cast<float>(n - 1) : o;
        const float y = (1.0f - floatAt(v, static_cast<size_t>(4 * i))) * h + o;
        // A value that is not finite is left out and its neighbours are joined, so a trace may
        // have fewer points than values.
        if (!finite(x, y)) {
            continue;
        }
        if (!addPoint(x, y, reserve)) {
            break;
        }
    }
}

void AM_View_DataGraph::buildBand(const uint8_t* v, int32_t n, float w, float h, int32_t reserve)
{
    const float o = 0.5f;
    drawStyle = STYLE_FILLED;
    // The column width is at least w / 2000, so even the finest resolution makes about 2000
    // columns at most.
    const float xr = std::max(w / 2000.0f, xResolution);
    if (!(xr > 0.0f) || !(w > 0.0f)) {
        return;
    }
    const int32_t columns = wholeOf(w / xr);
    // The number of values a column looks at, averageFactor times its own share. With w 400, xr 1,
    // n 4000 and a factor of 7 there are 400 columns and a window of 70 values.
    const int32_t window = wholeOf(static_cast<float>(n) * xr / w * averageFactor);
    if (columns <= 0) {
        return;
    }
    // The distance between window starts, less than a column's share so that the last window still
    // ends within the data: in that example (4000 - 70) / 400, or 9.825 values.
    const float d = static_cast<float>(n - window) / static_cast<float>(columns);
    if (pointsUsed + 2 * columns + reserve > MAX_POINTS) {
        return; // the band does not fit beside the other traces: none of it
    }
    const auto value = [&](int32_t i) { return floatAt(v, static_cast<size_t>(4 * std::clamp(i, 0, n - 1))); };
    const int32_t start = pointsUsed;
    float prevTop = value(0);
    float prevBottom = prevTop;
    for (int32_t j = 0; j < columns; ++j) {
        const float x = o + static_cast<float>(j) * xr;
        const int32_t from = std::clamp(wholeOf(std::floor(static_cast<float>(j) * d)), 0, n - 1);
        const int32_t last = window >= 2 ? std::min(from + window - 1, n - 1) : from;
        float top = value(from);
        float bottom = top;
        for (int32_t i = from + 1; i <= last; ++i) {
            top = std::max(top, value(i));
            bottom = std::min(bottom, value(i));
        }
        // The band also covers the extremes of the column before, so that the polygon stays closed
        // where the curve jumps between columns.
        const float shownTop = std::max(top, prevTop);
        const float shownBottom = std::min(bottom, prevBottom);
        prevTop = top;
        prevBottom = bottom;
        const float upperY = (1.0f - shownTop) * h + o - polyYoff;
        const float lowerY = (1.0f - shownBottom) * h + o + polyYoff;
        // The upper edge is written forwards from the start and the lower one backwards from the
        // end, so the points run once round the outline, as fillPolygon needs. polyXoff moves the
        // edges apart sideways, polyYoff up and down.
        points[static_cast<size_t>(start + j)] = Point{x - polyXoff, std::isfinite(upperY) ? upperY : 0.0f};
        points[static_cast<size_t>(start + 2 * columns - 1 - j)] =
            Point{x + polyXoff, std::isfinite(lowerY) ? lowerY : 0.0f};
    }
    pointsUsed = start + 2 * columns;
}

void AM_View_DataGraph::buildStroke(const uint8_t* v, int32_t n, float w, float h, int32_t reserve)
{
    const float o = 0.5f;
    drawStyle = STYLE_FILLED;
    // The values come as pairs of lowest and highest, 8 bytes a pair. Fewer than two pairs give no
    // width to divide.
    const int32_t pairs = n / 2;
    if (pairs < 2 || !(w > 0.0f) || !(h > 0.0f)) {
        return;
    }
    // Columns for each unit, at most 3; u is then the width of a column. With 600 pairs over a
    // width of 100 the ratio is 3, u is a third of a unit and about two pairs fall into a column.
    const float ratio = std::min(static_cast<float>(pairs) / w, 3.0f);
    const float u = 1.0f / ratio;
    const float step = w / static_cast<float>(pairs - 1);
    const float brush = lineWidthNormal;
    const bool five = polygonLine == 3;
    const int32_t remembered = five ? 5 : 4;
    // The profile of a brush drawn along the curve: thin at its ends, widest in the middle. The
    // first entries belong to the remembered columns, oldest first, and the entry at position
    // remembered to the column being finished, so for the shape of four the sixth entry is a
    // filler.
    const std::array<float, 6> offsets = five ? std::array<float, 6>{0.3f, 0.75f * brush, brush, 0.75f * brush, 0.3f, 0.3f}
                                              : std::array<float, 6>{0.5f * brush, brush, brush, 0.5f * brush, 0.5f * brush, 0};
    std::array<float, 5> minima{};
    std::array<float, 5> maxima{};
    // The start values lie on the far side, so in the min and max below an empty slot gives way to
    // any ordinary value.
    minima.fill(100.0f);
    maxima.fill(-100.0f);
    float currentMin = 100.0f;
    float currentMax = -100.0f;
    float accumulator = 0.0f;
    float x = o;
    const int32_t limit = wholeOf(std::floor(std::floor(w) * ratio));
    // Both edges go to the point array: the upper edge forward, the lower
    // one into a buffer of the same length, reversed afterwards.
    const int32_t room = (MAX_POINTS - pointsUsed - reserve) / 2;
    const int32_t maxColumns = std::clamp(limit, 0, std::max(room, 0));
    std::vector<Point> lower;
    lower.reserve(static_cast<size_t>(maxColumns));
    const int32_t start = pointsUsed;
    int32_t emitted = 0;
    const float current = offsets[static_cast<size_t>(remembered)];
    for (int32_t k = 0; k < pairs && emitted < maxColumns; ++k) {
        accumulator += step;
        const float lo = floatAt(v, static_cast<size_t>(8 * k));
        const float hi = floatAt(v, static_cast<size_t>(8 * k + 4));
        // The pair still falls into the present column, so it just widens that column's range.
        if (accumulator < u) {
            currentMin = std::min(currentMin, lo);
            currentMax = std::max(currentMax, hi);
            continue;
        }
        // The column being finished holds the pairs gathered before this one; the present pair
        // opens the next column further down. The offsets are in units and the values are
        // fractions of the height, hence the division by h.
        float top = currentMax + current / h;
        float bottom = currentMin - current / h;
        for (int32_t r = 0; r < remembered; ++r) {
            top = std::max(top, maxima[static_cast<size_t>(r)] + offsets[static_cast<size_t>(r)] / h);
            bottom = std::min(bottom, minima[static_cast<size_t>(r)] - offsets[static_cast<size_t>(r)] / h);
        }
        const float upperY = (1.0f - top) * h + o;
        const float lowerY = (1.0f - bottom) * h + o;
        points[static_cast<size_t>(start + emitted)] = Point{x, std::isfinite(upperY) ? upperY : 0.0f};
        lower.push_back(Point{x, std::isfinite(lowerY) ? lowerY : 0.0f});
        ++emitted;
        // Drops the oldest remembered column and moves the others down, so the newest goes to the
        // last slot.
        for (int32_t r = 0; r + 1 < remembered; ++r) {
            minima[static_cast<size_t>(r)] = minima[static_cast<size_t>(r + 1)];
            maxima[static_cast<size_t>(r)] = maxima[static_cast<size_t>(r + 1)];
        }
        minima[static_cast<size_t>(remembered - 1)] = currentMin;
        maxima[static_cast<size_t>(remembered - 1)] = currentMax;
        currentMin = lo;
        currentMax = hi;
        // Subtracts a column instead of starting at zero, so the remainder carries over and
        // rounding doesn't add up along the curve.
        accumulator -= u;
        x += u;
    }
    // Appends the lower edge from right to left, which closes the outline in one turn together
    // with the upper edge.
    for (int32_t j = 0; j < emitted; ++j) {
        points[static_cast<size_t>(start + emitted + j)] = lower[static_cast<size_t>(emitted - 1 - j)];
    }
    pointsUsed = start + 2 * emitted;
}

void AM_View_DataGraph::gatherPoints()
{
    const ParamDef* p = getPortParameter(PORT_POINTS);
    size_t size = 0;
    const uint8_t* b = blockOf(PORT_POINTS, 8, size);
    if (!b || !p) {
        return;
    }
    const float w = bounds[2];
    const float h = bounds[3];
    // Two floats make a point, so the number follows from the parameter's maximum and is held to
    // what the block contains.
    const size_t pairs = std::min<size_t>(static_cast<size_t>(std::max(p->maximum, 0.0f) / 2.0f), size / 8);
    traceStart[0] = 0;
    for (size_t i = 0; i < pairs; ++i) {
        const float x = floatAt(b, 8 * i);
        const float y = floatAt(b, 8 * i + 4);
        // Accepts coordinates strictly between -100 and 100; NaN fails the comparisons and is left
        // out as well.
        if (x > -100.0f && x < 100.0f && y > -100.0f && y < 100.0f) {
            // Puts 0 at the middle of the control and 100 at its edge: for a width of 200, x 50
            // goes to 150. A positive y lies below the middle.
            if (!addPoint(x * w / 200.0f + w / 2.0f, y * h / 200.0f + h / 2.0f, 0)) {
                break;
            }
        }
    }
    tracePointCount[0] = pointsUsed;
    drawStyle = STYLE_DOTS;
}

// --- Rendering ----------------------------------------------------------------------

void AM_View_DataGraph::renderOffscreen(bool run)
{
    if (!run) {
        return;
    }
    ++renderCount;
    if (PreferenceDefinition& record = definitionRecord(); record.choiceCount == 0) {
        record.choiceCount = getPortParameter(PORT_OSCILLOSCOPE) ? 5 : 3;
    }
    // Cleared before gathering, since a source that returns early doesn't touch them, and counts
    // of 0 are the sign below that there is nothing to draw.
    tracePointCount.fill(0);
    traceStart.fill(0);
    gatherData();
    // No data: the buffer keeps its last picture, and fullUpdate makes the next timer tick try
    // again.
    if (std::all_of(tracePointCount.begin(), tracePointCount.end(), [](int32_t c) { return c <= 0; })) {
        fullUpdate = true;
        return;
    }
    fullUpdate = false;
    if (!buffer) {
        buffer = makeBuffer(viewMan, bounds, viewMan ? viewMan->getScale() : 1.0f);
        if (!buffer) {
            return;
        }
    }
    buffer->setClipRect(Rect{0.0f, 0.0f, bounds[2], bounds[3]});
    readGraphModePreference();
    // Ages the old picture before the new curve is drawn over it. The mask comes last so that it
    // covers both.
    applyGraphModeEffect(*buffer);
    buffer->setOrigin(0.0f, 0.0f);
    // Sets the colour for styles that don't choose one. drawTraceLines relies on it when the lower
    // meter index is 0 and strokes the first stretch without setting a colour.
    if (AM_Colour* value = getColour(COLOUR_VALUE)) {
        buffer->setColour(value);
    }
    switch (drawStyle) {
    case STYLE_LINES: drawTraceLines(*buffer); break;
    case STYLE_FILLED: drawFilledTraces(*buffer); break;
    default: drawDots(*buffer); break;
    }
    applyAlphaMask(viewMan, *buffer, getGraphic(GRAPHIC_ALPHA_MASK), maskBuffer, maskGraphic);
}

// One step of a trail's fading. The factors are below 256 and the shift cuts off the rest, so a
// pixel does reach 0: an alpha of 1 becomes 0 at once. In GLOW full alpha gives alpha and red 224
// and blue 28, while green falls faster on its own, which turns the trail from yellow to red.
PixelBGRA AM_View_DataGraph::trailColour(PixelBGRA p, int32_t mode, int32_t tint)
{
    const uint32_t a = p.alpha;
    const uint32_t r = p.red;
    const uint32_t g = p.green;
    PixelBGRA out;
    uint32_t k = 0;
    // Red, green and blue all come from alpha here, whatever colour the pixel had, with red and
    // blue at half of green: alpha 255 with k 220 gives 219 for green and 109 for the other two.
    if (tint == 1) {
        k = mode == FIRE ? 240u : 220u;
        out.alpha = static_cast<uint8_t>(a * k >> 8);
        out.red = static_cast<uint8_t>(a * k >> 9);
        out.green = static_cast<uint8_t>(a * k >> 8);
        out.blue = static_cast<uint8_t>(a * k >> 9);
        return out;
    }
    switch (mode) {
    case GLOW:
        out.alpha = static_cast<uint8_t>(a * 225u >> 8);
        out.red = static_cast<uint8_t>(a * 225u >> 8);
        out.green = static_cast<uint8_t>(g * 160u >> 8);
        out.blue = static_cast<uint8_t>(a * 225u >> 11);
        break;
    case FIRE:
        out.alpha = static_cast<uint8_t>(a * 230u >> 8);
        out.red = static_cast<uint8_t>(a * 230u >> 8);
        out.green = static_cast<uint8_t>(g * 180u >> 8);
        out.blue = static_cast<uint8_t>(a * 230u >> 11);
        break;
    default:
        out.alpha = static_cast<uint8_t>(a * 230u >> 8);
        out.red = static_cast<uint8_t>(r * 230u >> 8);
        out.green = static_cast<uint8_t>(g * 200u >> 8);
        out.blue = 0;
        break;
    }
    return out;
}

void AM_View_DataGraph::applyGraphModeEffect(AM_Context& target)
{
    const int32_t mode = graphMode;
    // These modes keep no trail: each render starts from an empty buffer.
    if (mode == ECO || mode == FAST) {
        target.clear();
        return;
    }
    // Without a scope the trail is a plain fade and an even smear, the same for all the other
    // modes.
    if (!getPortParameter(PORT_OSCILLOSCOPE)) {
        target.fade(0.75f);
        target.smear(0.5f, 0.5f, 0.5f, 0.5f);
        return;
    }
    PixelBGRA* pixels = target.getPixels();
    const int32_t w = target.getBufferWidth();
    const int32_t h = target.getBufferHeight();
    const int32_t stride = target.getStride();
    if (!pixels || w <= 0 || h <= 0) {
        return;
    }
    {
        // The inner scope ends the pixel access before smearForMode works on the same buffer.
        AM_PixelAccess access(target);
        const int32_t tint = productTint;
        const auto recolour = [mode, tint](PixelBGRA p) { return trailColour(p, mode, tint); };
        // The stride multiplies an index of PixelBGRA, so it counts pixels, not bytes.
        const auto at = [&](int32_t x, int32_t y) -> PixelBGRA& {
            return pixels[static_cast<size_t>(y) * static_cast<size_t>(stride) + static_cast<size_t>(x)];
        };
        if (mode != WIND) {
            for (int32_t y = 0; y < h; ++y) {
                for (int32_t x = 0; x < w; ++x) {
                    at(x, y) = recolour(at(x, y));
                }
            }
        } else {
            // Moves the picture two pixels right and two up while fading it, in place. The columns
            // are done from right to left because a pixel is read from two columns further left;
            // the other way round it would read pixels already moved.
            for (int32_t x = w - 2; x >= 2; --x) {
                for (int32_t y = 0; y <= h - 3; ++y) {
                    at(x, y) = recolour(at(x - 2, y + 2));
                }
            }
            // Column 1 exists only in a buffer at least two pixels wide.
            if (w >= 2) {
                for (int32_t y = 0; y <= h - 3; ++y) {
                    at(1, y) = PixelBGRA{};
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

// Returns false when the colour is not set up; the target then keeps the colour it had. The trace
// number has to be within 0 .. MAX_TRACES - 1.
bool AM_View_DataGraph::currentTraceColour(AM_Context& target, int32_t t)
{
    if (AM_Colour* colour = getColour(kTraceColours[t])) {
        target.setColour(colour);
        return true;
    }
    return false;
}

void AM_View_DataGraph::drawMarker(AM_Context& target, int32_t t)
{
    const float m = traceMarker[static_cast<size_t>(t)];
    if (m >= 0.0f) {
        const Point line[2] = {{0.0f, m}, {bounds[2], m}};
        target.strokePolyline(line, 2, false, 0.5f);
    }
}

void AM_View_DataGraph::strokeRange(AM_Context& target, int32_t from, int32_t to, float width)
{
    // Points from .. to of trace 1 (inclusive), when there are two or more.
    const int32_t count = to - from + 1;
    // Positions count from the trace's start. Empty, reversed and single-point ranges draw
    // nothing, so drawTraceLines can pass on - 1 without testing it.
    if (from >= 0 && count >= 2 && traceStart[0] + to < pointsUsed) {
        target.strokePolyline(points.data() + traceStart[0] + from, count, false, width);
    }
}

void AM_View_DataGraph::drawTraceLines(AM_Context& target)
{
    AM_Colour* value2 = getColour(COLOUR_VALUE2);
    // Plain drawing when there is no second colour or no meter. The last trace comes first, so
    // that trace 0 ends up on top.
    if (!value2 || !getPortParameter(PORT_METER_ON)) {
        // Taken as failed until a trace has been drawn; if none has two points, the flag stays set
        // and the next timer tick renders again.
        fullUpdate = true;
        for (int32_t t = MAX_TRACES - 1; t >= 0; --t) {
            currentTraceColour(target, t);
            const int32_t count = tracePointCount[static_cast<size_t>(t)];
            const int32_t start = traceStart[static_cast<size_t>(t)];
            if (count >= 2 && start >= 0 && start + count <= pointsUsed) {
                fullUpdate = false;
                drawMarker(target, t);
                target.strokePolyline(points.data() + start, count, false, lineWidthGraph);
            }
        }
        return;
    }
    const int32_t c = tracePointCount[0];
    int32_t off = std::max(meterOffIndex, 0);
    int32_t on = std::max(meterOnIndex, 0);
    // Puts the indices in order and inside the trace, so that 0 <= off <= on <= c - 1 for a trace
    // with points.
    off = std::min(off, on);
    on = std::min(on, c - 1);
    meterOffIndex = off;
    meterOnIndex = on;
    // No active stretch: both indices go to 0, and the last branch draws the whole curve in the
    // second colour at graph width.
    if (off >= on) {
        off = 0;
        on = 0;
        meterOffIndex = 0;
        meterOnIndex = 0;
    } else if (off == 0) {
        strokeRange(target, 0, on - 1, lineWidthGraph);
    } else {
        target.setColour(value2);
        // With 200 points, off 50 and on 120, points 0 to 50 are thin in the second colour, 50 to
        // 119 in the main colour and 119 to 199 thin again. Neighbouring stretches share a point,
        // so the curve has no gaps.
        strokeRange(target, 0, off, 1.0f);
        if (AM_Colour* value = getColour(COLOUR_VALUE)) {
            target.setColour(value);
        }
        strokeRange(target, off, on - 1, lineWidthGraph);
    }
    if (on < c - 2) {
        target.setColour(value2);
        if (on > 0) {
            strokeRange(target, on - 1, c - 1, 1.0f);
        } else {
            strokeRange(target, 0, c - 1, lineWidthGraph);
        }
    }
}

void AM_View_DataGraph::drawFilledTraces(AM_Context& target)
{
    fullUpdate = true;
    for (int32_t t = MAX_TRACES - 1; t >= 0; --t) {
        currentTraceColour(target, t);
        const int32_t count = tracePointCount[static_cast<size_t>(t)];
        const int32_t start = traceStart[static_cast<size_t>(t)];
        if (count >= 2 && start >= 0 && start + count <= pointsUsed) {
            fullUpdate = false;
            drawMarker(target, t);
            // Thins the outline in place, so only the first kept points are valid for the fill.
            // tracePointCount keeps the old number, which drawScale merely tests for two or more.
            const int32_t kept = simplifyPolyline(points.data() + start, count, 0.3f, 0.005f);
            if (kept >= 2) {
                target.fillPolygon(points.data() + start, kept, nullptr);
            }
        }
    }
}

void AM_View_DataGraph::drawDots(AM_Context& target)
{
    PixelBGRA* pixels = target.getPixels();
    const int32_t w = target.getBufferWidth();
    const int32_t h = target.getBufferHeight();
    const int32_t stride = target.getStride();
    if (!pixels) {
        return;
    }
    // Placed at the scaled positions, like the other styles.
    const float scale = target.getScale();
    AM_PixelAccess access(target);
    const int32_t count = tracePointCount[0];
    for (int32_t i = 0; i < count && traceStart[0] + i < pointsUsed; ++i) {
        const Point p = points[static_cast<size_t>(traceStart[0] + i)];
        const float fx = p.x * scale;
        const float fy = p.y * scale;
        // Negated so that NaN is skipped too. Together with the loop's limit it keeps each write
        // within the pixel buffer.
        if (!(fx >= 0.0f && fy >= 0.0f && fx < static_cast<float>(w) && fy < static_cast<float>(h))) {
            continue;
        }
        const auto x = static_cast<int32_t>(fx);
        const auto y = static_cast<int32_t>(fy);
        PixelBGRA& out = pixels[static_cast<size_t>(y) * static_cast<size_t>(stride) + static_cast<size_t>(x)];
        // Written straight into the pixels, one pixel a point at any scale and in a fixed colour,
        // not in the colour set by renderOffscreen.
        out = PixelBGRA{0x64, 0xFF, 0x64, 0xFF};
    }
}

// Paints from back to front: background, graphic, scale, then the buffer, so the curve lies over
// the grid and labels. Nothing is rendered here; without a buffer the graph shows its frame and
// scale only.
void AM_View_DataGraph::draw(AM_Context& context)
{
    const float x = bounds[0];
    const float y = bounds[1];
    const float w = bounds[2];
    const float h = bounds[3];
    context.setFont(font);
    context.setFontSize(fontSize);
    if (AM_Colour* background = getColour(COLOUR_BACKGROUND)) {
        context.setColour(background);
        context.fillRect(Rect{x, y, w, h});
    }
    if (AM_Graphic* graphic = getGraphic(GRAPHIC_BACKGROUND)) {
        graphic->draw(context, Rect{x, y, w, h}, 1.0f);
    }
    if (AM_Colour* border = getColour(COLOUR_BORDER)) {
        // With a buffer the border goes into it, in coordinates that start at 0; without one it
        // goes directly to the context at the control's position. The half unit puts the line on
        // the middle of the edge pixels.
        if (buffer) {
            buffer->setColour(border);
            buffer->strokeRect(Rect{0.5f, 0.5f, w - 1.0f, h - 1.0f}, 1.0f);
        } else {
            context.setColour(border);
            context.strokeRect(Rect{x + 0.5f, y + 0.5f, w - 1.0f, h - 1.0f}, 1.0f);
        }
    }
    drawScale(context);
    if (buffer) {
        buffer->paintInto(context, Rect{x, y, w, h}, 0);
    }
    // Shows the clipping outline as an aid in the edit state.
    if ((getState() & STATE_EDIT) && hexagonClip > 0.0f) {
        std::vector<Point> outline;
        if (clipPolygonPoints(outline, Rect{x, y, w, h}, hexagonClip) > 0) {
            context.setColourRGBA(0xCC / 255.0f, 0x00 / 255.0f, 0xCC / 255.0f, 0xAA / 255.0f);
            context.strokePolyline(outline.data(), static_cast<int32_t>(outline.size()), true, 2.0f);
        }
    }
}

// Writes whole hertz below 1000 and thousands with one decimal up to 20000, both cut off, not
// rounded: 1550 gives 1 and 5500 / 1000 = 5, so "1.5k". For 0, 20000 and more, or NaN it returns
// false with an empty text.
bool AM_View_DataGraph::frequencyLabel(float f, char (&text)[32])
{
    text[0] = '\0';
    if (f > 0.0f && f < 1000.0f) {
        printFormatted(text, "%d", wholeOf(f));
        return true;
    }
    if (f >= 1000.0f && f < 20000.0f) {
        const int32_t thousands = wholeOf(f / 1000.0f);
        printFormatted(text, "%d.%dk", thousands,
                       wholeOf(10.0f * f - 10000.0f * static_cast<float>(thousands)) / 1000);
        return true;
    }
    return false;
}

void AM_View_DataGraph::drawScale(AM_Context& context)
{
    const float x = bounds[0];
    const float y = bounds[1];
    const float w = bounds[2];
    const float h = bounds[3];
    const float s = fontSize;
    const int32_t half = wholeOf(s / 2.0f);
    AM_Colour* marks = getColour(COLOUR_MARKS);
    AM_Colour* grid = getColour(COLOUR_GRID);
    if (marks && getPortParameter(PORT_SPECTRUM)) {
        context.setFontSize(s);
        // The top of the label row at the lower edge; the vertical grid lines end here so that
        // they don't cross the text.
        const float t = y + h - static_cast<float>(half) - s;
        for (int32_t i = 0; i < labelCount && i < MAX_LABELS; ++i) {
            context.setColour(marks);
            const float f = labelFrequency[static_cast<size_t>(i)];
            char text[32] = {};
            if (!frequencyLabel(f, text)) {
                continue;
            }
            const float centre = x + static_cast<float>(labelPosition[static_cast<size_t>(i)]);
            const float width = context.measureText(text);
            context.drawText(text, Rect{centre - width / 2.0f, t + 2.0f, width, s}, 0, false);
            if (grid) {
                context.setColour(grid);
                // Rounded to a whole unit plus a half, so a line one unit wide covers one column
                // instead of blurring over two.
                const float xg = std::floor(centre + 0.5f) + 0.5f;
                if (t > y) {
                    context.drawLine(Point{xg, y}, Point{xg, t}, 1.0f);
                }
            }
        }
        char levels[9][32] = {};
        float widest = 1.0f;
        // Nine levels from half the range downwards in steps of an eighth: a range of 48 gives
        // +24, +18 and so on down to -24. All nine are measured, so that the texts share one width
        // at the right edge, but eight rows are drawn.
        float v = rangeDb / 2.0f;
        for (size_t k = 0; k < 9; ++k) {
            if (k > 0) {
                v -= rangeDb / 8.0f;
            }
            if (v > 0.0f) {
                printFormatted(levels[k], "+%d", wholeOf(v));
            } else {
                printFormatted(levels[k], "%d", wholeOf(v));
            }
            widest = std::max(widest, context.measureText(levels[k]));
        }
        const int32_t rowStep = wholeOf((h - static_cast<float>(half)) / 9.0f);
        float lastBottom = 0.0f;
        for (int32_t k = 0; k < 8; ++k) {
            const float rowTop = static_cast<float>(wholeOf(y) + k * rowStep);
            if (grid) {
                context.setColour(grid);
            }
            const float ly = rowTop + static_cast<float>(wholeOf(0.75f * s));
            context.drawLine(Point{x + 2.0f, ly}, Point{x + w - 2.0f, ly}, 1.0f);
            context.setColour(marks);
            // A level is written only when its row starts below the last text written, so in a low
            // control some texts drop out while the lines stay.
            if (rowTop > lastBottom) {
                context.drawText(levels[k],
                                 Rect{static_cast<float>(wholeOf(x + w)) - widest - 2.0f, rowTop, widest, s}, 2, false);
                lastBottom = rowTop + s;
            }
        }
    }
    if (getPortParameter(PORT_VALUE)) {
        for (int32_t t = MAX_TRACES - 1; t >= 0; --t) {
            // Uses the counts of the last render, so a trace without a curve or without a name
            // gets no label.
            if (tracePointCount[static_cast<size_t>(t)] < 2 || traceNames[static_cast<size_t>(t)][0] == '\0') {
                continue;
            }
            currentTraceColour(context, t);
            context.setFontSize(s);
            context.drawText(traceNames[static_cast<size_t>(t)].data(),
                             Rect{x + 20.0f, y + traceMarker[static_cast<size_t>(t)] - 16.0f, w - 40.0f, 12.0f},
                             labelAlignment, false);
        }
    }
}
