#include "tools/skin/AM_SkinPages.h"

#include "tools/skin/AM_SkinKeyboard.h"

#include "AudioModulesFrame/AM_ParamDef.h"
#include "product/Drumkrake_AudioMan.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstring>
#include <map>
#include <stdexcept>

namespace AM_SkinLayout::detail {

namespace {

constexpr float kSelectorWidth = 1148.0f;
constexpr float kBarHeight = 22.0f;

// A circle graphic with its angles, radii and colours (degrees, 0 up,
// clockwise; radii of the box's side; min at value 0, max at value 1).
void circle(Writer& out, const char* name, const float angles[4], const float radii[4], const char* colour)
{
    out.line("GRAPHIC name='%s' type='circ' path='2'", name);
    for (int i = 0; i < 4; ++i) {
        out.line("GR_PROPERTY graphic='%s' name='angles' id='%d' value='%.2f'", name, i, static_cast<double>(angles[i]));
    }
    for (int i = 0; i < 4; ++i) {
        out.line("GR_PROPERTY graphic='%s' name='radius' id='%d' value='%.2f'", name, i, static_cast<double>(radii[i]));
    }
    for (int i = 0; i < 3; ++i) {
        out.line("GR_PROPERTY graphic='%s' name='colour' id='%d' value='%s'", name, i, colour);
    }
}

bool plainText(const std::string& text)
{
    return text.find_first_of("'\"\t\r\n") == std::string::npos && !text.empty() && text.size() <= 31;
}

} // namespace

void writePageBar(Writer& out, const std::vector<std::string>& titles)
{
    out.control("Pane", "PageBar", 0, 36, 1200, 26, "Skin", 0xffffffffu);
    out.colours("PageBar", {"barBack", "none"});
    // The cells' own texts would be the layers' names ("#page1"): the
    // titles lie over the cells instead, and clicks go through them.
    out.control("LayerSelector", "PageSelector", 2, 2, kSelectorWidth, kBarHeight, "PageBar", 0xffffffffu);
    out.colours("PageSelector", {"tabBack", "border", "none", "tabLit", "none"});
    const float cell = (kSelectorWidth - 3.0f) / static_cast<float>(titles.size());
    for (size_t i = 0; i < titles.size(); ++i) {
        out.label("PageTitle" + std::to_string(i + 1), 3.5f + cell * static_cast<float>(i), 5, cell, 16, "PageBar",
                  titles[i], "textLight", 12, 1, true);
    }
    // The size and gamma menu; it binds itself to the core's "GFile" and
    // "GScale", so the choices stay with the instance.
    out.control("GSwitch", "SizeSwitch", kSelectorWidth + 6.0f, 2, 1200.0f - kSelectorWidth - 8.0f, kBarHeight,
                "PageBar", 0xffffffffu);
    out.colours("SizeSwitch", {"buttonOff", "border"});
    out.label("SizeSwitchLabel", 2, 3, 1200.0f - kSelectorWidth - 12.0f, 16, "SizeSwitch", "Size", "textLight", 11, 1,
              true);
    out.blank();
}

void writePageSelectorPane(Writer& out)
{
    out.property("PageSelector", "clientpane", 0, "MainPane");
    // Pages switch while MIDI learn is on, so a control of any page can be learnt.
    out.property("PageSelector", "throughMidiLearn", 0, "yes");
}

std::vector<std::pair<int, std::string>> modulationSources(Writer& out)
{
    AM_AudioMan& engine = out.engine;
    const ParamDef* widest = nullptr;
    for (int32_t i = 0; i < engine.getNumParameters(); ++i) {
        const ParamDef* p = engine.getParameterRecord(i, false);
        if (!p || !(p->flags & AM_ParamFlagSourceSelector) || (p->flags & AM_ParamFlagChoicesAreSubList)) {
            continue;
        }
        if (!widest || p->maximum - p->minimum > widest->maximum - widest->minimum) {
            widest = p;
        }
    }
    std::vector<std::pair<int, std::string>> sources;
    if (!widest) {
        throw std::runtime_error("the engine has no source selector: no modulation sources to place");
    }
    const FixedString32* names = nullptr;
    const int32_t count = engine.getParameterValueNames(widest->index, &names, false);
    const int32_t last = std::min(count - 1, static_cast<int32_t>(std::lround(widest->maximum)));
    for (int32_t v = 1; names && v <= last; ++v) {
        const std::string name = names[v].c_str();
        // A value the engine does not name (its number) is no source.
        if (plainText(name) && name != std::to_string(v)) {
            sources.emplace_back(v, name);
        }
    }
    return sources;
}

float sourcesHeight(Writer& out)
{
    const size_t count = modulationSources(out).size();
    return SOURCE_HEIGHT * static_cast<float>((count + SOURCE_COLUMNS - 1) / SOURCE_COLUMNS);
}

// The plain name a source's assigner shows; the assigner keeps the engine's
// name ("Env2") to find the source by.
std::string sourceDisplayName(const std::string& engineName)
{
    const char* plain = Drumkrake_AudioMan::plainValueName(engineName);
    return plain ? plain : engineName;
}

void writeSources(Writer& out, float x, float y, const std::string& parent)
{
    const std::vector<std::pair<int, std::string>> sources = modulationSources(out);
    for (size_t i = 0; i < sources.size(); ++i) {
        const float sx = x + SOURCE_WIDTH * static_cast<float>(i % SOURCE_COLUMNS);
        const float sy = y + SOURCE_HEIGHT * static_cast<float>(i / SOURCE_COLUMNS);
        const std::string name = "Source " + std::to_string(sources[i].first);
        out.control("ModAssigner", name, sx + 2, sy + 2, SOURCE_WIDTH - 6 - PLUG_SIZE, SOURCE_HEIGHT - 4, parent,
                    0xffffffffu);
        out.colours(name, {"pairBack", "textLight", "textDark", "accent", "stepLit"});
        out.property(name, "graphics", 2, "SourceShown");
        out.property(name, "ModSource", 0, sources[i].second);
        out.property(name, "Display Text", 0, sourceDisplayName(sources[i].second));
        out.property(name, "FontSize", 0, "10");
        out.property(name, "FontVOffset", 0, "0");
        writeSourcePlug(out, sources[i].second, sx + SOURCE_WIDTH - 2 - PLUG_SIZE, sy + (SOURCE_HEIGHT - PLUG_SIZE) / 2,
                        parent);
    }
}

void writeSourcePlug(Writer& out, const std::string& source, float x, float y, const std::string& parent)
{
    // The output plug of a source is found by its name: "Wire@<source>".
    const std::string name = "Wire@" + source;
    out.control("Wire Out", name, x, y, PLUG_SIZE, PLUG_SIZE, parent, 0xffffffffu);
    out.colours(name, {"knobRing", "displayBack", "accent"});
}

void writeCablePlugs(Writer& out)
{
    // A cable is the selector's value: the input plug in the selector's cell,
    // under its box, sets the same parameter. Only where the output plugs
    // are shown can a cable be drawn.
    for (const Writer::SelectorCell& cell : out.selectorCells) {
        if (std::find(std::begin(SOURCE_PAGES), std::end(SOURCE_PAGES), cell.page) == std::end(SOURCE_PAGES)) {
            continue;
        }
        const std::string name = cell.control + " Plug";
        out.control("Wire In", name, cell.x + (cell.width - PLUG_SIZE) / 2.0f, cell.y + 35.0f, PLUG_SIZE, PLUG_SIZE,
                    cell.parent, 0xffffffffu);
        out.colours(name, {"knobRing", "displayBack", "border", "accent"});
        out.parameter(name, "Wire Param", cell.module, cell.code);
    }
}

void writeModulationTable(Writer& out, float x, float y, const std::string& parent)
{
    const std::vector<std::pair<int, std::string>> sources = modulationSources(out);
    out.control("ModulationTable", "ModulationTable", x, y, TABLE_WIDTH, TABLE_HEIGHT, parent, 0xffffffffu);
    out.colours("ModulationTable", {"displayBack", "border", "textLight", "groupBack", "border", "textInactive",
                                    "accent", "meterBack", "knobRing", "textDim", "accentDim", "textLight",
                                    "groupBack"});
    // The table sizes itself from its rows and columns: 8 rows of 12 and
    // the add row fill TABLE_HEIGHT, the columns TABLE_WIDTH.
    const char* const layout[][2] = {
        {"FontSize", "10"},        {"headerFontSize", "10"}, {"maxDisplayedRows", "8"}, {"gapYRow", "3"},
        {"gapXColumn", "6"},       {"rowHeightFactor", "1.2"}, {"headerOffsetY", "16"},  {"offsetYToolbar", "6"},
        {"offsetXRowIndex", "4"},  {"widthScrollbar", "8"},  {"offsetXScrollbar", "0"},  {"widthParameter", "150"},
        {"widthMod Depth", "80"},  {"widthMod Depth 2", "40"},
    };
    for (const auto& [key, value] : layout) {
        out.property("ModulationTable", key, 0, value);
    }
    out.property("ModulationTable", "watchedModSource", 0, sources.front().second);
}

void writeKeyboardGraphics(Writer& out)
{
    for (const std::string& image : AM_SkinKeyboard::imageNames()) {
        out.line("GRAPHIC name='%s' type='png' path='0'", image.c_str());
    }
}

void writeKeyboard(Writer& out, float x, float y, const std::string& parent)
{
    const std::string name = "Keyboard";
    out.control("KeyboardV2", name, x, y, AM_SkinKeyboard::WIDTH, KEYBOARD_HEIGHT, parent, 0xffffffffu);
    // The key scale's twelve buttons in a strip of their own under the keys,
    // so every key of the first octave plays (the panel's title says so).
    out.property(name, "quantizeRow", 0, Writer::number(KEY_SCALE_ROW));
    out.colours(name, {"none", "border", "accent", "accent"});
    out.property(name, "graphics", 0, AM_SkinKeyboard::BACKGROUND);
    out.property(name, "graphics", 3, AM_SkinKeyboard::TOP_KEY);
    for (size_t s = 0; s < AM_SkinKeyboard::HELD_KEYS.size(); ++s) {
        out.property(name, "graphics", static_cast<int>(4 + s), AM_SkinKeyboard::HELD_KEYS[s]);
    }
    out.record("VCC", "RNote");
    out.parameter(name, "InternalKey", "VCC", "RNote");
    out.record("VCC", "RVel");
    out.parameter(name, "InternalVel", "VCC", "RVel");
    out.record("VCC", "KeyP");
    out.parameter(name, "KeyPressed", "VCC", "KeyP");
    out.record("VCC", "QtzKeys");
    out.parameter(name, "QuantizeBits", "VCC", "QtzKeys");
}

void writeMapperSteps(Writer& out, float x, float y, const std::string& parent)
{
    const std::string name = "MMap1 Stps";
    out.control("GenericStep", name, x, y, MAPPER_STEPS_WIDTH, MAPPER_STEPS_HEIGHT, parent, 0xffffffffu);
    out.colours(name, {"displayBack", "border", "accent", "accent", "textLight", "stepLit", "accentDim", "accentDim"});
    out.record("MMap1", "Stps");
    out.parameter(name, "Steps", "MMap1", "Stps");
    out.parameter(name, "Meter", "MMap1", "Run");
    out.parameter(name, "NumSteps", "MMap1", "Num");
}

void writeScopeGraph(Writer& out, float x, float y, const std::string& parent)
{
    const std::string name = "Scope1 Plot";
    out.control("DataGraph", name, x, y, SCOPE_WIDTH, SCOPE_HEIGHT, parent, 0xffffffffu);
    out.colours(name, {"displayBack", "border", "accent", "stepLit", "textDim", "meterBack", "accentDim", "textLight"});
    out.record("Scope1", "Plot");
    out.parameter(name, "Oscilloscope", "Scope1", "Plot");
    out.parameter(name, "DoUpdate", "Scope1", "upd");
}

void writeMorphDial(Writer& out, float x, float y, const std::string& parent)
{
    const std::string name = "Seq1 SnMo";
    // The dial over its label, both inside the cell.
    const float size = DIAL_SIZE - 16.0f;
    out.control("SnapshotDial", name, x + (DIAL_SIZE - size) / 2.0f, y, size, size, parent, 0xffffffffu);
    out.colours(name, {"none", "none", "accent"});
    out.property(name, "graphics", 0, "SnapFace");
    out.property(name, "graphics", 2, "SnapMark");
    out.property(name, "graphics", 3, "SnapPointer");
    out.property(name, "graphics", 5, "SnapSelected");
    out.property(name, "graphics", 6, "SnapMeter");
    out.parameter(name, "SnapshotDial Value", "Seq1", "SnMo");
    out.parameter(name, "Snapshot Meter", "Seq1", "SnpM");
    writeSnapshotEntries(out, name);
}

void writeSnapshotEntries(Writer& out, const std::string& dial)
{
    // One entry per step: snapshot 1's value as the base, snapshot 2's as
    // the offset (the steps of the eight snapshots lie at one stride), so the
    // ring's Copy, Paste and Interpolate act on whole snapshots. The step
    // boxes show all eight at once: a selection re-binds none of them.
    for (int step = 1; step <= SNAPSHOT_STEPS; ++step) {
        const std::string first = "V1_" + std::to_string(step);
        const std::string second = "V2_" + std::to_string(step);
        out.record("Seq1", first);
        out.record("Seq1", second);
        out.property(dial, "s_parameter", step - 1, "Seq1:" + first);
        out.property(dial, "s_offset", step - 1, "Seq1:" + second);
    }
    out.property(dial, "rebindControls", 0, "no");
}

void writePageGraphics(Writer& out)
{
    out.line("COLOUR name='ModMatrixBeamOver' rgba='ffc470ff'");
    // The patch cables' six colours.
    const char* const cables[] = {"f0a23cff", "6fc3dfff", "9ad36aff", "e36f6fff", "b48be8ff", "e8d36bff"};
    for (int i = 0; i < 6; ++i) {
        out.line("COLOUR name='WireC%d' rgba='%s'", i + 1, cables[i]);
    }
    out.line("GRAPHIC name='SourceShown' type='rounded rect' path='1'");
    out.line("GR_PROPERTY graphic='SourceShown' name='colour' id='0' value='accent'");
    // The snapshot dial: a face, a mark per snapshot, the selected one lit,
    // the morph position as a pointer and the playing position as a ring.
    const float face[4] = {0, 360, 0, 360};
    const float faceRadii[4] = {0.0f, 0.34f, 0.0f, 0.34f};
    circle(out, "SnapFace", face, faceRadii, "knobFace");
    const float mark[4] = {-4, 8, 356, 8};
    const float markRadii[4] = {0.40f, 0.47f, 0.40f, 0.47f};
    circle(out, "SnapMark", mark, markRadii, "knobRing");
    // Selected k of 8: value k / 7, so 7 x 45 degrees at the top of the range.
    const float selected[4] = {-7, 14, 308, 14};
    const float selectedRadii[4] = {0.38f, 0.49f, 0.38f, 0.49f};
    circle(out, "SnapSelected", selected, selectedRadii, "accent");
    const float pointer[4] = {-5, 10, 355, 10};
    const float pointerRadii[4] = {0.06f, 0.32f, 0.06f, 0.32f};
    circle(out, "SnapPointer", pointer, pointerRadii, "accent");
    const float meter[4] = {0, 0.5f, 0, 360};
    const float meterRadii[4] = {0.35f, 0.38f, 0.35f, 0.38f};
    circle(out, "SnapMeter", meter, meterRadii, "stepLit");
    writeKeyboardGraphics(out);
    out.blank();
}

} // namespace AM_SkinLayout::detail
