/*
 * Turns a fixed description of pages, panels, rows, groups and cells into the text of the editor's
 * skin. generateSkin drives one Writer through the header, the frame around the pages, each page's
 * panels, and last the cable plugs and overlays. A panel is measured from its cells upwards, with
 * widths that depend on the engine's parameter records, then checked against its page and written
 * with the same measuring functions. A description that does not fit, overlaps or leaves a short
 * form unused throws, so no partial text is returned. The page order is shared state: tabs,
 * layers, panel masks and alsoOn all count from it.
 */
#include "tools/skin/AM_SkinLayout.h"
#include "tools/skin/AM_SkinKeyboard.h"
#include "tools/skin/AM_SkinPages.h"
#include "tools/skin/AM_SkinWriter.h"

#include "AudioModulesFrame/AM_AudioManager.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "product/Drumkrake_AudioMan.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>

namespace AM_SkinLayout {

namespace {

using M = Metrics;
using detail::Writer;
using detail::barButton;

// --- The description -------------------------------------------------------

// Steps and StepMeters are the sequencer's step boxes and playing steps;
// the rest of the special kinds are the page controls of AM_SkinPages.h.
enum class CellKind { Parameter, Pair, Steps, StepMeters, MapperSteps, ScopeGraph, MorphDial, Sources, Table, Keys };

// The kind decides which strings count: a Parameter uses first and perhaps module, a Pair uses
// first and second and takes both from the panel's module, and the other kinds leave all of them
// empty.
struct Cell {
    CellKind kind;
    std::string first;  // "Code" of the panel's module (Parameter, Pair's source)
    std::string second; // the Pair's depth
    std::string module = {}; // a Parameter of another module than the panel's
};

// An empty caption writes no label and takes no caption space, so the group's cells start at the
// top of the row, even beside a captioned group.
struct Group {
    std::string caption;
    std::vector<Cell> cells;
};

struct Row {
    std::vector<Group> groups;
};

// The position is relative to MainPane and set by hand. The height is not given here: writePanel
// adds it up from the rows, so another row or a taller cell can push a panel into the one below
// it.
struct Panel {
    std::string module; // engine module short name
    std::string title;  // the panel's title; empty: the module's from the title table
    float x;
    float y;
    float width; // 0: as wide as its widest row
    std::vector<Row> rows;
    std::string tag = {}; // the panel's name ("Panel <tag>") when not its module's
    // Page numbers count from 1 in the order of pages(). The overlap check compares a panel only
    // with those listed on the same page, so the space on the pages named here has to be kept free
    // in the description.
    std::vector<int> alsoOn = {}; // further pages that show the panel where it stands
};

struct Page {
    std::string tab;
    std::vector<Panel> panels;
};

Cell P(const char* code)
{
    return {CellKind::Parameter, code, ""};
}
// The order matters: writeCell puts the source at the left and the depth at its right, and
// sourceDepthPairs reports them in the same order.
Cell Pair(const char* source, const char* depth)
{
    return {CellKind::Pair, source, depth};
}
Cell Special(CellKind kind)
{
    return {kind, "", ""};
}
// A parameter of another module, in a panel that gathers several.
Cell Of(const char* module, const char* code)
{
    return {CellKind::Parameter, code, "", module};
}

// A module panel's title: the module's plain name, the one every list,
// the information display and the hosts show.
std::string titleOf(const std::string& module)
{
    // A null name stops the generation with the module's name in the message, so a panel cannot be
    // written with an empty title.
    const char* plain = Drumkrake_AudioMan::plainModuleName(module);
    if (!plain) {
        throw std::runtime_error("module " + module + " has no plain name");
    }
    return plain;
}

} // namespace

// Short forms of long names that do not fit a cell, by "Module:Code"
// ("*:Code" for every module): each is the name's last words, shown under a
// group caption that gives the rest ("Source" under "Depth Modulation" for
// "Depth Source"). Every other label is the long name itself, the name the
// hosts, the lists and the information display show.
const std::map<std::string, std::string>& detail::shortForms()
{
    // Every entry must be used by some control: generateSkin throws for a key that is missing from
    // usedForms once the pages are written. Remove an entry together with the last cell that shows
    // it.
    static const std::map<std::string, std::string> table = {
        {"*:Reset", "Reset"},
        {"*:FType", "Type"},
        {"*:FVal", "Amount"},
        {"*:FSrc", "Source"},
        {"*:FDpt", "Depth"},
        {"PhsIV:Qtz1S", "Source"},
        {"PhsIV:Qtz1", "Steps"},
        {"PhsIV:SHSrc1", "Source"},
        {"PhsIV:SHTrg1", "Trigger"},
        {"LFO1:DMS1", "Source"},
        {"LFO1:DMD1", "Amount"},
        {"LFO1:FMS1", "Source"},
        {"LFO1:FMD1", "Depth"},
        {"Seq1:SnMS", "Source"},
        {"Seq1:SnMD", "Depth"},
    };
    return table;
}

namespace {


// --- The pages, one function each ------------------------------------------

Page voicePage()
{
    // The four braces that open a panel's content are its list of rows, a row, that row's list of
    // groups, and a group. A second row therefore starts with three braces. A group is its caption
    // followed by its list of cells.
    return {"Voice",
            {
                {"VCC", "", 8, 8, 0,
                 {{{{"Voices", {P("Voices"), P("Mode"), P("Prior"), P("Drft"), P("ContEn")}},
                    {"Glide", {P("PortaM"), P("Porta"), P("Porta2"), P("PRange")}}}},
                  {{{"Pitch", {P("Trsp"), P("FTun"), P("PB"), P("PBD")}},
                    {"Tuning", {P("MTunS")}},
                    {"Wheels", {P("mMW"), P("mPW")}}}}}},
                {"PCore", "", 8, 214, 0,
                 {{{{"Swing", {P("SBase"), P("Swing"), P("STrig"), P("SLite")}},
                    {"Activity", {P("MidiLed"), P("ChanMet")}}}},
                  {{{"Levels", {P("inVU"), P("inPeak"), P("outVU"), P("outPeak")}}}}}},
                // The sources and where they go stand at the right of every page
                // that has room for them: the amplifiers' selectors, the
                // envelopes and the LFO are what a source is dragged onto or is.
                {"PCore", "Modulation Sources", 792, 130, 400,
                 {{{{"Drag a source onto a selector", {Special(CellKind::Sources)}}}}}, "Sources", {4, 5, 6}},
                {"PCore", "Modulation", 792, 316, 400, {{{{"Where the source goes", {Special(CellKind::Table)}}}}},
                 "Modulation", {4, 5, 6}},
                {"VCC", "Keyboard, and under its first octave the key scale: a click lets a pitch play, a right-click offers scales", 8, 424, 0, {{{{"", {Special(CellKind::Keys)}}}}}, "Keyboard"},
            }};
}

Page oscillatorsPage()
{
    // The two oscillator panels have a fixed width so that they fill the page side by side: 8 +
    // 586 = 594, a gap of 12, then 606 + 586 = 1192, which is the right limit that place allows on
    // a page 1200 wide.
    return {"Oscillators",
            {
                {"Osc1", "", 8, 8, 586,
                 {{{{"Pitch", {P("TMode"), P("Tune"), P("FineTy"), P("Fine")}},
                    {"Level", {P("Vol"), Pair("VMSc", "VMDpt")}}}},
                  {{{"Phase", {P("Phase"), P("Reset"), Pair("PMSrc", "PMDpt"), P("PMRes")}}}},
                  {{{"Frequency", {Pair("FMSrc", "FMDpt"), P("FMRes")}},
                    {"Fractal", {P("FType"), P("FVal"), Pair("FSrc", "FDpt")}}}},
                  {{{"Phase Distortion", {P("PDWv1"), P("PDWv2"), P("PDVal"), Pair("PDSrc", "PDDpt")}}}}}},
                {"Osc2", "", 606, 8, 586,
                 {{{{"Pitch", {P("TMode"), P("Tune"), P("FineTy"), P("Fine")}},
                    {"Level", {P("Vol"), Pair("VMSc", "VMDpt")}}}},
                  {{{"Phase", {P("Phase"), P("Reset"), Pair("PMSrc", "PMDpt"), P("PMRes")}}}},
                  {{{"Frequency", {Pair("FMSrc", "FMDpt"), P("FMRes")}},
                    {"Fractal", {P("FType"), P("FVal"), Pair("FSrc", "FDpt")}}}},
                  {{{"Phase Distortion", {P("PDWv1"), P("PDWv2"), P("PDVal"), Pair("PDSrc", "PDDpt")}}}}}},
                {"PhsIV", "Voice Modulation", 8, 408, 1184,
                 {{{{"Vibrato", {P("VtoD")}},
                    {"Quantiser", {Pair("Qtz1S", "Qtz1")}},
                    {"Control", {P("CVSrc1"), P("CVSrc2")}},
                    {"Inverter", {P("InvSrc1"), P("InvSrc2")}},
                    {"Rectifier", {P("RecSrc1"), P("RecSrc2")}},
                    {"Sample & Hold", {P("SHSrc1"), P("SHTrg1")}}}}}},
            }};
}

Page filterAndLagPage()
{
    // Widths of 0 let each panel shrink to its widest row. The third panel's x of 740 must
    // therefore stay clear of whatever width the first panel gets from its cells; place throws if
    // it does not.
    return {"Filter & Lag",
            {
                {"Filt1", "", 8, 8, 0,
                 {{{{"Input", {Pair("FMSrc", "FMDpt"), P("FBSrc")}},
                    {"Frequency", {P("Cutoff"), P("KeyFol"), Pair("FMSrc1", "FMDpt1"), Pair("FMSrc2", "FMDpt2")}}}},
                  {{{"Resonance", {P("Res"), Pair("ResSrc", "ResDpt")}}}}}},
                {"PhsIV", "Voice Filter", 8, 214, 0,
                 {{{{"Character", {P("FiltSat"), P("FiltHP"), P("FiltPr"), P("Qly"), P("FTTmp")}}}}}},
                {"Lag1", "", 740, 8, 0,
                 {{{{"Inputs", {P("Input"), P("Input2")}}}}, {{{"Times", {P("Attack"), P("Release")}}}}}},
            }};
}

Page ampsAndMixersPage()
{
    // PhsIV has a panel here and on the two pages before, each with its own title. The title makes
    // writePanel add the page number to the control name, so this one is "Panel PhsIV 4" and the
    // names do not collide.
    return {"Amps & Mixers",
            {
                {"VCA1", "", 8, 8, 0,
                 {{{{"Level", {P("Vol"), P("VCA"), P("ModSrc"), P("AttS")}}, {"Pan", {Pair("PanSrc", "PanDpt")}}}}}},
                {"VCA2", "", 606, 8, 0,
                 {{{{"Level", {P("Vol"), P("VCA"), P("ModSrc")}}, {"Pan", {Pair("PanSrc", "PanDpt")}}}}}},
                {"Multi1", "", 8, 130, 0,
                 {{{{"Inputs 1+2", {P("In1A"), P("In1B"), P("Gain12")}},
                    {"Ring", {P("InRM")}},
                    {"Inputs 3+4", {P("In2A"), P("In2B"), P("Gain34")}}}}}},
                {"Multi2", "", 8, 252, 0,
                 {{{{"Inputs 1+2", {P("In1A"), P("In1B"), P("Gain12")}},
                    {"Ring", {P("InRM")}},
                    {"Inputs 3+4", {P("In2A"), P("In2B"), P("Gain34")}}}}}},
                {"PhsIV", "Voice Output", 8, 374, 0,
                 {{{{"Outputs", {P("OutSrc1"), P("Out1B"), P("OutSrc2"), P("Out2B")}},
                    {"Maps", {P("Map1"), P("Map2"), P("Map3"), P("Map4")}}}}}},
            }};
}

Page envelopesPage()
{
    // Both panels carry the same cells, and their control names stay apart because each name
    // begins with the module. At 586 wide they end at 594, left of the modulation panels that
    // voicePage also shows on this page from x 792.
    return {"Envelopes",
            {
                {"ENV1", "", 8, 8, 586,
                 {{{{"Shape", {P("Atk"), P("Dec"), P("Sus"), P("FR"), P("Rel")}},
                    {"Trigger", {P("Trig"), P("Snappy")}}}},
                  {{{"Modulation", {P("Vel"), Pair("RMSrc", "RMod"), Pair("LMSrc", "LMod")}},
                    {"Feel", {P("Attr"), P("Lag")}}}}}},
                {"ENV2", "", 8, 218, 586,
                 {{{{"Shape", {P("Atk"), P("Dec"), P("Sus"), P("FR"), P("Rel")}},
                    {"Trigger", {P("Trig"), P("Snappy")}}}},
                  {{{"Modulation", {P("Vel"), Pair("RMSrc", "RMod"), Pair("LMSrc", "LMod")}},
                    {"Feel", {P("Attr"), P("Lag")}}}}}},
            }};
}

Page lfoAndMapperPage()
{
    // The mapper's steps are one special cell. Its size comes from the constants of the page
    // controls, and its content from writeMapperSteps, which is given only a position and a pane,
    // not the panel's module.
    return {"LFO & Mapper",
            {
                {"LFO1", "", 8, 8, 0,
                 {{{{"Timing", {P("Rate"), P("Sync"), P("Trig"), P("Dly"), P("Swing")}},
                    {"Shape", {P("Sym"), P("Phse"), P("Polar"), P("VMet")}}}},
                  {{{"Rate Modulation", {Pair("FMS1", "FMD1")}}, {"Depth Modulation", {Pair("DMS1", "DMD1")}}}}}},
                {"MMap1", "", 8, 218, 0,
                 {{{{"Mapping", {P("Mode"), P("MSrc"), P("Num"), P("Run")}}}},
                  {{{"Steps", {Special(CellKind::MapperSteps)}}}}}},
            }};
}

Page sequencerPage()
{
    // The fixed width has to hold the step boxes: 4 x 282 + 3 x 12 = 1164, which leaves 20 of the
    // 1184 for the padding of both sides. Wider boxes or gaps make writePanel throw.
    return {"Sequencer",
            {
                {"Seq1", "", 8, 8, 1184,
                 {{{{"Clock", {P("Time"), P("Div"), P("gate")}},
                    {"Lanes", {P("Mul1"), P("Mul2"), P("Mul3"), P("Mul4")}},
                    {"Morph", {Special(CellKind::MorphDial), Pair("SnMS", "SnMD")}},
                    {"Playing Steps", {{CellKind::StepMeters, "", ""}}}}},
                  {{{"Snapshots", {{CellKind::Steps, "", ""}}}}}}},
            }};
}

Page delayAndOutputPage()
{
    // The diagnostics panel mixes modules: Of reads MSGqd from iCom while its neighbours come from
    // PCore. Its tag gives the control the name "Panel Diagnostics" in place of one made from the
    // module and page number.
    return {"Delay & Output",
            {
                {"Delay1", "", 8, 8, 0,
                 {{{{"Time", {P("LDel"), P("CDel"), P("RDel")}},
                    {"Level", {P("SVol"), P("CVol"), P("Dry")}},
                    {"Tone", {P("FeedB"), P("HP"), P("LP"), P("Wow")}}}}}},
                {"main", "", 732, 8, 0, {{{{"Output", {P("CcOp"), P("#Delay1")}}}}}},
                // What the engine reports of itself, for a look when something
                // seems wrong: its load, its message queue and its state.
                {"PCore", "Diagnostics", 606, 130, 0,
                 {{{{"Engine", {P("CPU"), Of("iCom", "MSGqd"), P("outDtd")}}, {"Modulation", {P("ModU1"), P("ModU2")}}}}},
                 "Diagnostics"},
                {"Scope1", "", 8, 130, 0,
                 {{{{"Source", {P("Mode"), P("Inp"), P("Mod")}},
                    {"View", {P("frq"), P("scl"), P("cs1"), P("cs2"), P("pc")}}}},
                  {{{"Levels", {Special(CellKind::ScopeGraph)}}}}}},
            }};
}

// The pages, as the sound flows: the voice, its oscillators, the filter,
// amplifiers and mixers, envelopes, LFO and mapper, the sequencer, the delay
// and output. Panel positions are MainPane's.
const std::vector<Page>& pages()
{
    // A page's place in this list is its number, starting at 1. Moving a page changes its layer,
    // its tab and the numbers that alsoOn has to name, so the lists in voicePage must be updated
    // with it.
    static const std::vector<Page> table = {voicePage(),        oscillatorsPage(), filterAndLagPage(),
                                            ampsAndMixersPage(), envelopesPage(),   lfoAndMapperPage(),
                                            sequencerPage(),     delayAndOutputPage()};
    return table;
}

// The step editor: eight boxes of sixteen steps, four a row.
constexpr int kSnapshots = 8;
// Shared by the step boxes and the playing steps. The boxes are FaderBox16 controls with one
// "Value n" binding for each step, so this count and the control type belong together.
constexpr int kSteps = 16;
constexpr float kBoxWidth = 282.0f;
constexpr float kBoxHeight = 112.0f;
constexpr float kBoxGap = 12.0f;
constexpr float kBoxCaption = 16.0f;
// The playing steps: sixteen lights over sixteen step-value meters.
constexpr float kStepMeterWidth = 17.0f;

// An integer parameter from exactly 0 to 1 becomes an on-off button. Any other integer range is
// treated as a choice and gets a rotary switch.
bool isSwitch(const ParamDef& p)
{
    return p.kind() == AM_ParamTypeInteger && p.minimum == 0.0f && p.maximum == 1.0f;
}

// Zero must lie strictly inside the range: -1 to 1 is bipolar, while 0 to 1 and -100 to 0 are not
// and get the arc that starts at the minimum.
bool isBipolar(const ParamDef& p)
{
    return p.minimum < 0.0f && p.maximum > 0.0f;
}

// A choice whose longest value name is longer than a plain cell holds
// (about eight characters at the label size) gets a wide cell.
float parameterWidth(Writer& out, const std::string& module, const std::string& code)
{
    // Meters, knobs and switches leave early with the plain width, since only a choice shows its
    // value names inside the cell. For a choice, a longest name of 8 bytes still gets the plain
    // cell and one of 9 gets the wide one.
    const ParamDef& p = out.record(module, code);
    if (p.kind() != AM_ParamTypeInteger || isSwitch(p)) {
        return M::CELL_WIDTH;
    }
    const FixedString32* names = nullptr;
    const int32_t count = out.engine.getParameterValueNames(p.index, &names, false);
    size_t longest = 0;
    // The null check covers a parameter without a name list: longest then stays 0 and the plain
    // width is returned.
    for (int32_t i = 0; names && i < count; ++i) {
        longest = std::max(longest, std::strlen(names[i].c_str()));
    }
    return longest > 8 ? M::WIDE_CELL_WIDTH : M::CELL_WIDTH;
}

// Used both to measure a panel and to step from one cell to the next while writing it. A cell that
// draws wider than the width given here would run into its neighbour without any check noticing.
float cellWidth(Writer& out, const std::string& module, const Cell& cell)
{
    switch (cell.kind) {
    case CellKind::Pair:
        return parameterWidth(out, module, cell.first) + parameterWidth(out, module, cell.second);
    case CellKind::Steps:
        return 4.0f * kBoxWidth + 3.0f * kBoxGap;
    case CellKind::StepMeters:
        // 16 x 17 + 4 = 276: sixteen columns with a margin of 2 at each side, matching the offset
        // of 2 in writeStepMeters.
        return kSteps * kStepMeterWidth + 4.0f;
    case CellKind::MapperSteps:
        return detail::MAPPER_STEPS_WIDTH;
    case CellKind::ScopeGraph:
        return detail::SCOPE_WIDTH;
    case CellKind::MorphDial:
        return detail::DIAL_SIZE;
    case CellKind::Sources:
        return detail::SOURCE_WIDTH * detail::SOURCE_COLUMNS;
    case CellKind::Table:
        return detail::TABLE_WIDTH;
    case CellKind::Keys:
        return AM_SkinKeyboard::WIDTH;
    default:
        // A cell of another module must be measured with that module's parameter, the same choice
        // that writeCell makes when it writes the cell.
        return parameterWidth(out, cell.module.empty() ? module : cell.module, cell.first);
    }
}

// The height without the group caption, which rowHeight adds. Parameter, Pair and StepMeters share
// the plain cell height through the default case.
float cellHeight(Writer& out, const Cell& cell)
{
    switch (cell.kind) {
    case CellKind::Steps:
        // Two lines of boxes with their captions and one gap between them: 2 x (16 + 112) + 12 =
        // 268. writeSteps places its boxes with the same terms.
        return 2.0f * (kBoxCaption + kBoxHeight) + kBoxGap;
    case CellKind::MapperSteps:
        return detail::MAPPER_STEPS_HEIGHT;
    case CellKind::ScopeGraph:
        return detail::SCOPE_HEIGHT;
    case CellKind::MorphDial:
        return detail::DIAL_SIZE;
    case CellKind::Sources:
        return detail::sourcesHeight(out);
    case CellKind::Table:
        return detail::TABLE_HEIGHT;
    case CellKind::Keys:
        return detail::KEYBOARD_HEIGHT;
    default:
        return M::CELL_HEIGHT;
    }
}

float groupWidth(Writer& out, const std::string& module, const Group& group)
{
    float w = 0.0f;
    for (const Cell& cell : group.cells) {
        w += cellWidth(out, module, cell);
    }
    return w;
}

float rowWidth(Writer& out, const std::string& module, const Row& row)
{
    float w = 0.0f;
    for (const Group& group : row.groups) {
        // The gap is added only once something stands before it, so three groups have two gaps and
        // a single group has none.
        w += (w > 0.0f ? M::GROUP_GAP : 0.0f) + groupWidth(out, module, group);
    }
    return w;
}

float rowHeight(Writer& out, const Row& row)
{
    float h = 0.0f;
    bool captioned = false;
    for (const Group& group : row.groups) {
        captioned = captioned || !group.caption.empty();
        for (const Cell& cell : group.cells) {
            h = std::max(h, cellHeight(out, cell));
        }
    }
    // The caption's height counts once for the whole row, however many groups have one, and the
    // tallest cell of all the groups sets the rest.
    return (captioned ? M::GROUP_CAPTION : 0.0f) + h;
}

void writeHeader(Writer& out)
{
    out.line("// Drumkrake: the editor's skin, 1200 x 600, written by the skin generator");
    out.line("// (tools/skin) from its layout description; edit the description, not this file.");
    out.line("// Eight pages in \"MainPane\" in the order the sound flows, each of framed module");
    out.line("// panels whose controls are grouped by what they do; a source selector stands");
    out.line("// beside the depth it drives. A knob shows its value and unit under it.");
    out.line("// Vector shapes and colours only.");
    // This text must match the last line that generateSkin writes, because the header announces
    // here what a complete file ends with.
    out.line("// ends with: // end of the skin");
    out.blank();
    // Each entry is a name and its colour as red, green, blue and alpha in hex. The graphics and
    // controls refer to colours by these names, so a renamed entry has to be renamed wherever it
    // is passed.
    const char* colours[][2] = {
        {"skinBack", "1d2126ff"},   {"barBack", "2a3038ff"},   {"pageBack", "242931ff"},  {"groupBack", "2e353fff"},
        {"pairBack", "363e4aff"},   {"accent", "f0a23cff"},    {"accentDim", "8a5d22ff"}, {"textLight", "dde3eaff"},
        {"textDim", "a9b3bfff"},    {"textDark", "1d2126ff"},  {"knobFace", "3b4450ff"},  {"knobRing", "5a6675ff"},
        {"buttonOn", "f0a23cff"},   {"buttonOff", "3b4450ff"}, {"border", "4d5766ff"},    {"tabBack", "323a45ff"},
        {"tabHilite", "4a5562ff"},  {"tabLit", "8a5d22ff"},    {"displayBack", "14171bff"}, {"meterBack", "1a1e23ff"},
        {"stepLit", "ffc470ff"},    {"textInactive", "8a94a1ff"},
    };
    for (const auto& colour : colours) {
        out.line("COLOUR name='%s' rgba='%s'", colour[0], colour[1]);
    }
    out.blank();
    out.line("GRAPHIC name='UndoHighlight' type='rounded rect' path='1'");
    out.line("GR_PROPERTY graphic='UndoHighlight' name='colour' id='0' value='accentDim'");
    out.line("GRAPHIC name='RedoHighlight' type='rounded rect' path='1'");
    out.line("GR_PROPERTY graphic='RedoHighlight' name='colour' id='0' value='accentDim'");
    out.line("GRAPHIC name='Lock' type='rounded rect' path='1'");
    out.line("GR_PROPERTY graphic='Lock' name='colour' id='0' value='textDim'");
    // Dial rings: the track, the value from the minimum, and the value from
    // the centre for a bipolar range (empty at the centre).
    struct Dial {
        const char* name;
        float angles[4];
        const char* colours[4];
    };
    // Both value arcs reach the ends of the track, from -135 to 135. In the bipolar one the second
    // angle runs from -135 to 135 while the start stays at 0; halfway it is 0, which leaves the
    // arc empty at the centre of the range.
    const Dial dials[] = {
        {"DialTrack", {-135.0f, 270.0f, -135.0f, 270.0f}, {"knobRing", "knobRing", "knobRing", nullptr}},
        {"DialArc", {-135.0f, 1.0f, -135.0f, 270.0f}, {"accent", "accent", "accent", "textLight"}},
        {"DialArcBipolar", {0.0f, -135.0f, 0.0f, 135.0f}, {"accent", "accent", "accent", "textLight"}},
    };
    for (const Dial& dial : dials) {
        out.line("GRAPHIC name='%s' type='circ' path='2'", dial.name);
        for (int i = 0; i < 4; ++i) {
            out.line("GR_PROPERTY graphic='%s' name='angles' id='%d' value='%.2f'", dial.name, i,
                     static_cast<double>(dial.angles[i]));
        }
        for (int i = 0; i < 4; ++i) {
            // Even ids get 0.32 and odd ids 0.46. All three dials share these radii, so a value
            // arc lies exactly over the track drawn beneath it.
            out.line("GR_PROPERTY graphic='%s' name='radius' id='%d' value='%.2f'", dial.name, i, i % 2 ? 0.46 : 0.32);
        }
        for (int i = 0; i < 4; ++i) {
            // A null colour means that the property is left out of the skin; DialTrack does this
            // for its fourth slot.
            if (dial.colours[i]) {
                out.line("GR_PROPERTY graphic='%s' name='colour' id='%d' value='%s'", dial.name, i, dial.colours[i]);
            }
        }
    }
    // A step's value mark in the step boxes (its height a fifth of its width).
    out.line("GRAPHIC name='StepHandle' type='rounded rect' path='1'");
    out.line("GR_PROPERTY graphic='StepHandle' name='width' id='0' value='10'");
    out.line("GR_PROPERTY graphic='StepHandle' name='height' id='0' value='2'");
    out.line("GR_PROPERTY graphic='StepHandle' name='colour' id='0' value='accent'");
    out.line("GRAPHIC name='ChoiceBox' type='rounded rect' path='1'");
    out.line("GR_PROPERTY graphic='ChoiceBox' name='radius' id='0' value='0.25'");
    out.line("GR_PROPERTY graphic='ChoiceBox' name='colour' id='0' value='displayBack'");
    out.blank();
    detail::writePageGraphics(out);
}

void writeFrame(Writer& out)
{
    // Each pane is written before the controls that name it as their parent. The mask with all
    // bits set keeps the frame independent of the page; writePanel gives its panels only the bits
    // of their own pages.
    out.control("Pane", "Skin", 0, 0, M::WIDTH, M::HEIGHT, "root", 0xffffffffu);
    out.colours("Skin", {"skinBack", "none"});
    out.property("Skin", "layer", 0, "Layer 1");
    out.blank();
    out.control("Pane", "TopBar", 0, 0, M::WIDTH, 36, "Skin", 0xffffffffu);
    out.colours("TopBar", {"barBack", "none"});
    out.label("ProductLabel", 8, 6, 110, 24, "TopBar", "Drumkrake", "accent", 16, 0, false);
    out.control("InfoDisplay", "InfoDisplay", 126, 4, 240, 28, "TopBar", 0xffffffffu);
    out.colours("InfoDisplay", {"displayBack", "border", "textLight"});
    detail::topBarBrowserButton(out, 372, 6, "TopBar");
    detail::topBarTagsButton(out, 434, 6, "TopBar");
    detail::topBarPreferencesButton(out, 488, 6, "TopBar");
    barButton(out, "UndoButton", 560, 6, 60, "756E646F", "Undo", "TopBar");
    barButton(out, "RedoButton", 626, 6, 60, "7265646F", "Redo", "TopBar");
    // Positions inside this pane count from its own corner. The last button ends at 468 + 24 =
    // 492, the pane's width, and the pane ends at 700 + 492 = 1192.
    out.control("Pane", "PresetArea", 700, 2, 492, 32, "TopBar", 0xffffffffu);
    out.colours("PresetArea", {"none", "none"});
    barButton(out, "PresetPrevious", 0, 4, 24, "70767072", "<", "PresetArea");
    out.control("PresetSelector", "PresetSelector", 28, 0, 436, 32, "PresetArea", 0xffffffffu);
    out.colours("PresetSelector", {"displayBack", "textLight", "accentDim", "textLight", "border", "knobRing"});
    out.property("PresetSelector", "labeltext", 0, "Presets");
    out.property("PresetSelector", "Columns", 1, "4");
    out.property("PresetSelector", "ScrollType", 1, "horizontal");
    barButton(out, "PresetNext", 468, 4, 24, "6E657072", ">", "PresetArea");
    out.blank();

    const std::vector<std::string>& tabs = pageTitles();
    detail::writePageBar(out, tabs);

    out.control("Pane", "MainPane", 0, M::PAGE_TOP, M::WIDTH, M::PAGE_HEIGHT, "Skin", 0xffffffffu);
    out.colours("MainPane", {"pageBack", "none"});
    out.property("MainPane", "layer", 0, "Start");
    // Layer 0 is "Start", so page n has layer n: the first tab becomes "#page1" at id 1. The masks
    // built in writePanel use the same numbers as bit positions.
    for (size_t i = 0; i < tabs.size(); ++i) {
        out.property("MainPane", "layer", static_cast<int>(i + 1), "#page" + std::to_string(i + 1));
    }
    // Ties the shown layer to the PAGE parameter of PCore, so the current page is held by the
    // engine and not only by the pane.
    out.parameter("MainPane", "LayerMem", "PCore", "PAGE");
    detail::writePageSelectorPane(out);
}

std::string number(float v)
{
    return Writer::number(v);
}

// A knob's value with its unit, always under it, and one full sweep of the
// pointer for every knob of the layout's one size: a third of the editor's
// height (200 units at 600).
void writeKnobValue(Writer& out, const std::string& knob, const std::string& module, const std::string& code,
                    float x, float w)
{
    out.property(knob, "mouseTravelInPercentageOfUISize", 0, "33");
    const std::string value = knob + " Value";
    // The display is a child of the knob, so x counts from the knob's left edge. writeParameter
    // passes x - left, which is negative when the cell is wider than the knob and lets the value
    // span the whole cell.
    out.control("ValueDisplay", value, x, M::KNOB_SIZE + 1, w, 14, knob, 0xffffffffu);
    out.colours(value, {"none", "none", "textLight"});
    out.property(value, "displayTextSize", 0, "11");
    out.property(value, "Text Format", 0, "Parameter");
    out.parameter(value, "meter / parameter", module, code);
}

// One parameter's control at (x, y) of parent, its name label under it.
void writeParameter(Writer& out, const std::string& module, const std::string& code, float x, float y,
                    const std::string& parent)
{
    const ParamDef& p = out.record(module, code);
    const std::string name = module + " " + code;
    const float w = parameterWidth(out, module, code);
    // The order of the tests selects the control: a meter first, then a knob for real values, a
    // button for a switch, and a rotary switch for every kind that remains.
    const int kind = p.kind();
    if (kind == AM_ParamTypeMeter) {
        out.control("Meter", name, x + 6, y + 14, w - 12, 10, parent, 0xffffffffu);
        out.colours(name, {"meterBack", "border", "accent"});
        if (p.minimum > 0.0f) {
            // A state above zero (the modulation usage: 1 unused, 2 used) is
            // a lamp lit at its top value, not a bar from zero.
            out.property(name, "RunningLight", 0, "yes");
            out.property(name, "runningStep", 0, number(p.maximum));
            out.property(name, "runningRange", 0, "1");
        } else if (p.minimum <= -60.0f && p.maximum <= 12.0f) {
            // A level in dB (-100 to 6): a bar from the floor, not from 0 dB.
            out.property(name, "barFromMinimum", 0, "yes");
        }
        out.parameter(name, "Meter Value", module, code);
    } else if (kind == AM_ParamTypeReal || kind == AM_ParamTypeRealFixed) {
        // Centres the knob in its cell. left is kept because the value display, as the knob's
        // child, needs the cell's edge measured from it.
        const float left = x + (w - M::KNOB_SIZE) / 2.0f;
        out.control("Knob", name, left, y + 1, M::KNOB_SIZE, M::KNOB_SIZE, parent, 0xffffffffu);
        out.property(name, "graphics", 0, "DialTrack");
        out.property(name, "graphics", 1, isBipolar(p) ? "DialArcBipolar" : "DialArc");
        out.parameter(name, "Knob Value", module, code);
        writeKnobValue(out, name, module, code, x - left, w);
    } else if (isSwitch(p)) {
        out.control("Button On-Off", name, x + (w - 44) / 2.0f, y + 10, 44, 20, parent, 0xffffffffu);
        out.colours(name, {"buttonOff", "border", "textLight", "buttonOn", "textDark"});
        out.parameter(name, "Button Value", module, code);
    } else {
        // Only choices are reported to the writer as possible selectors. The position is relative
        // to parent, so for a cell inside a Pair it counts from the pair's own pane and not from
        // the panel.
        out.noteSelectorCell(name, parent, module, code, x, y, w);
        out.control("Rotary Switch", name, x + 2, y + 9, w - 4, 22, parent, 0xffffffffu);
        out.property(name, "graphics", 0, "ChoiceBox");
        out.parameter(name, "Knob Value", module, code);
        const std::string value = name + " Value";
        // This label lies inside the switch and covers most of it, so it has to let clicks through
        // or the switch could hardly be reached.
        out.control("Label", value, 2, 2, w - 8, 18, name, 0xffffffffu);
        out.colours(value, {"none", "accent"});
        out.property(value, "labeltext", 0, "...");
        out.property(value, "displayTextSize", 0, "11");
        out.property(value, "labelTextVAlignment", 0, "1");
        out.property(value, "clickThrough", 0, "yes");
    }
    // The name label is placed from the cell's bottom edge, so labels line up across a row whether
    // a meter, knob, button or choice stands above them.
    out.label(name + " Label", x, y + M::CELL_HEIGHT - M::LABEL_HEIGHT - 1, w, M::LABEL_HEIGHT, parent,
              out.labelOf(module, code), "textDim", M::LABEL_FONT, 1, false);
}

void writeSteps(Writer& out, const std::string& module, float x, float y, const std::string& parent)
{
    for (int s = 0; s < kSnapshots; ++s) {
        const float bx = x + static_cast<float>(s % 4) * (kBoxWidth + kBoxGap);
        const float by = y + static_cast<float>(s / 4) * (kBoxCaption + kBoxHeight + kBoxGap);
        const std::string box = module + " Snapshot " + std::to_string(s + 1);
        out.label(box + " Label", bx, by, kBoxWidth, 15, parent, "Snapshot " + std::to_string(s + 1), "textDim",
                  M::LABEL_FONT, 0, false);
        out.control("FaderBox16", box, bx, by + kBoxCaption, kBoxWidth, kBoxHeight, parent, 0xffffffffu);
        out.colours(box, {"displayBack", "border", "accentDim", "accent"});
        out.property(box, "graphics", 2, "StepHandle");
        for (int step = 1; step <= kSteps; ++step) {
            // Box and step both count from 1 in the parameter codes: the first step of the sixth
            // box is bound to V6_1.
            out.parameter(box, ("Value " + std::to_string(step)).c_str(), module,
                          "V" + std::to_string(s + 1) + "_" + std::to_string(step));
        }
    }
}

void writeStepMeters(Writer& out, const std::string& module, float x, float y, const std::string& parent)
{
    for (int step = 1; step <= kSteps; ++step) {
        // Step 1 starts at x + 2 and step 16 at x + 257. That last column ends at 274, so 2 of the
        // cell's 276 units remain at the right.
        const float sx = x + 2.0f + static_cast<float>(step - 1) * kStepMeterWidth;
        const std::string light = module + " SRL" + std::to_string(step);
        out.control("Meter", light, sx + 1, y + 2, kStepMeterWidth - 3, 8, parent, 0xffffffffu);
        out.colours(light, {"meterBack", "border", "stepLit"});
        out.parameter(light, "Meter Value", module, "SRL" + std::to_string(step));
        const std::string meter = module + " SVM" + std::to_string(step);
        out.control("Meter", meter, sx + 1, y + 13, kStepMeterWidth - 3, 38, parent, 0xffffffffu);
        out.colours(meter, {"meterBack", "border", "accent"});
        out.property(meter, "direction", 0, "vertical");
        out.parameter(meter, "Meter Value", module, "SVM" + std::to_string(step));
    }
    out.label(module + " Steps Label", x, y + M::CELL_HEIGHT - M::LABEL_HEIGHT - 1, cellWidth(out, module, {CellKind::StepMeters, "", ""}),
              M::LABEL_HEIGHT, parent, "Step lights and morphed values", "textDim", M::LABEL_FONT, 1, false);
}

// Keeps the panel (w by h at its place) on its page and off the panels
// placed before it, and adds it to them.
void place(const Panel& panel, float w, float h, const std::string& title, std::vector<std::array<float, 4>>& placed)
{
    // Keeps a margin of 8 at the right and bottom of the page. The extra 0.01 accepts float
    // rounding, so a panel that ends exactly on the limit, such as 606 + 586 = 1192, is not
    // refused.
    if (panel.x + w > M::WIDTH - 8.0f + 0.01f || panel.y + h > M::PAGE_HEIGHT - 8.0f + 0.01f) {
        throw std::runtime_error("panel '" + title + "' does not fit its page or its width");
    }
    for (const auto& other : placed) {
        // Two panels overlap only when they do so in both directions. The comparisons are strict,
        // so panels that merely share an edge are accepted.
        if (panel.x < other[0] + other[2] && other[0] < panel.x + w && panel.y < other[1] + other[3] &&
            other[1] < panel.y + h) {
            throw std::runtime_error("panel '" + title + "' overlaps another");
        }
    }
    placed.push_back({panel.x, panel.y, w, h});
}

// One cell of a module's panel at (cx, cy) in the pane parent.
void writeCell(Writer& out, const std::string& module, const Cell& cell, float cx, float cy, const std::string& name)
{
    switch (cell.kind) {
    case CellKind::Parameter:
        writeParameter(out, cell.module.empty() ? module : cell.module, cell.first, cx, cy, name);
        break;
    case CellKind::Pair: {
        // The source's code alone names the pair's pane, so a source may stand in only one Pair of
        // a module if the control names are to stay unique.
        const std::string pair = module + " " + cell.first + " Pair";
        const float sourceWidth = parameterWidth(out, module, cell.first);
        out.control("Pane", pair, cx, cy, cellWidth(out, module, cell), M::CELL_HEIGHT, name,
                    0xffffffffu);
        out.colours(pair, {"pairBack", "none"});
        out.property(pair, "Radius", 0, "4");
        // Both controls are children of the pair's pane, so their positions restart at 0. The
        // depth begins where the source's width ends, which is also how cellWidth adds them up.
        writeParameter(out, module, cell.first, 0, 0, pair);
        writeParameter(out, module, cell.second, sourceWidth, 0, pair);
        break;
    }
    case CellKind::Steps:
        writeSteps(out, module, cx, cy, name);
        break;
    case CellKind::StepMeters:
        writeStepMeters(out, module, cx, cy, name);
        break;
    case CellKind::MapperSteps:
        detail::writeMapperSteps(out, cx, cy, name);
        break;
    case CellKind::ScopeGraph:
        detail::writeScopeGraph(out, cx, cy, name);
        break;
    case CellKind::MorphDial:
        detail::writeMorphDial(out, cx, cy, name);
        // The dial takes the full height of its cell, so its label is laid over the bottom of the
        // dial's square instead of below it.
        out.label(name + " Morph Label", cx, cy + detail::DIAL_SIZE - M::LABEL_HEIGHT,
                  detail::DIAL_SIZE, M::LABEL_HEIGHT, name, out.labelOf(module, "SnMo"), "textDim",
                  M::LABEL_FONT, 1, false);
        break;
    case CellKind::Sources:
        detail::writeSources(out, cx, cy, name);
        break;
    case CellKind::Table:
        detail::writeModulationTable(out, cx, cy, name);
        break;
    case CellKind::Keys:
        detail::writeKeyboard(out, cx, cy, name);
        break;
    }
}

void writePanel(Writer& out, const Panel& panel, int pageNumber, std::vector<std::array<float, 4>>& placed)
{
    float contentWidth = 0.0f;
    float contentHeight = 0.0f;
    // The whole panel is measured before anything is written, because its frame needs the final
    // size and must come before the controls placed in it. The widest row sets the width, and the
    // heights add up.
    for (const Row& row : panel.rows) {
        contentWidth = std::max(contentWidth, rowWidth(out, panel.module, row));
        contentHeight += rowHeight(out, row);
    }
    const float w = panel.width > 0.0f ? panel.width : contentWidth + 2.0f * M::PANEL_PADDING;
    const float h = M::PANEL_TITLE + contentHeight + M::PANEL_PADDING;
    const std::string title = panel.title.empty() ? titleOf(panel.module) : panel.title;
    // Control names hold 31 bytes: the panel is its module's name (a module
    // on several pages numbered), its group captions numbered.
    const std::string name = "Panel " + (!panel.tag.empty() ? panel.tag
                                          : panel.module + (panel.title.empty() ? "" : " " + std::to_string(pageNumber)));
    // Only a fixed width can fail here, since a width of 0 was just set to the content plus its
    // padding. Without the test, cells could reach past the frame of a panel that itself fits its
    // page.
    if (contentWidth + 2.0f * M::PANEL_PADDING > w) {
        throw std::runtime_error("panel '" + title + "' does not fit its page or its width");
    }
    place(panel, w, h, title, placed);
    // One bit for each layer that shows the panel. Page 4 gives 16; page 1 gives 3, because bit 0
    // is the "Start" layer and has to show the first page too. The sources panel, on pages 1, 4, 5
    // and 6, gets 3 + 16 + 32 + 64 = 115.
    unsigned mask = (1u << pageNumber) | (pageNumber == 1 ? 1u : 0u);
    for (const int other : panel.alsoOn) {
        mask |= (1u << other) | (other == 1 ? 1u : 0u);
    }
    out.blank();
    out.control("Pane", name, panel.x, panel.y, w, h, "MainPane", mask);
    out.colours(name, {"groupBack", "border"});
    out.label(name + " Title", M::PANEL_PADDING, 3, w - 2.0f * M::PANEL_PADDING, 17, name, title, "accent",
              M::TITLE_FONT, 0, false);

    float y = M::PANEL_TITLE;
    // Runs on through all the rows and counts only captioned groups, so each caption label of the
    // panel gets its own name: the second row continues with G3 after a first row with G1 and G2.
    int groupNumber = 0;
    for (const Row& row : panel.rows) {
        float x = M::PANEL_PADDING;
        for (const Group& group : row.groups) {
            const float gw = groupWidth(out, panel.module, group);
            float cy = y;
            if (!group.caption.empty()) {
                out.label(name + " G" + std::to_string(++groupNumber), x, y, gw, M::GROUP_CAPTION - 1, name,
                          group.caption, "textLight", M::LABEL_FONT, 0, false);
                cy += M::GROUP_CAPTION;
            }
            float cx = x;
            for (const Cell& cell : group.cells) {
                writeCell(out, panel.module, cell, cx, cy, name);
                cx += cellWidth(out, panel.module, cell);
            }
            // The step to the next group repeats the sum that rowWidth made. The gap added after
            // the last group has no effect, since x starts again with each row.
            x += gw + M::GROUP_GAP;
        }
        // Rows advance by the same rowHeight that was summed for the panel's height, so the last
        // row ends one padding above the frame's bottom edge.
        y += rowHeight(out, row);
    }
}

} // namespace

const std::vector<std::string>& pageTitles()
{
    // Built once on the first call, in page order. The reference that is returned stays valid
    // until the program ends, so callers may keep it.
    static const std::vector<std::string> tabs = [] {
        std::vector<std::string> out;
        for (const Page& page : pages()) {
            out.push_back(page.tab);
        }
        return out;
    }();
    return tabs;
}

// Walks the description alone, so no engine is needed. Entries come in page order as "Module:Code"
// for the source and the depth; the first is "Osc1:VMSc" with "Osc1:VMDpt". Cells written with P
// are not reported, even when they choose a source.
std::vector<std::pair<std::string, std::string>> sourceDepthPairs()
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const Page& page : pages()) {
        for (const Panel& panel : page.panels) {
            for (const Row& row : panel.rows) {
                for (const Group& group : row.groups) {
                    for (const Cell& cell : group.cells) {
                        if (cell.kind == CellKind::Pair) {
                            out.emplace_back(panel.module + ":" + cell.first, panel.module + ":" + cell.second);
                        }
                    }
                }
            }
        }
    }
    return out;
}

// The engine must be able to answer for every parameter named in the description; the generator
// tool calls this only once the engine is ready. Errors arrive as exceptions, and the caller gets
// the text only when the whole skin has been built.
std::string generateSkin(AM_AudioMan& engine)
{
    Writer out(engine);
    writeHeader(out);
    writeFrame(out);
    int number = 1;
    for (const Page& page : pages()) {
        out.blank();
        out.line("// Page %d: %s", number, page.tab.c_str());
        // Set before the page's panels, so that whatever the writer notes about them carries the
        // right page number.
        out.page = number;
        // Starts empty for each page, because panels of different pages may stand at the same
        // coordinates.
        std::vector<std::array<float, 4>> placed;
        for (const Panel& panel : page.panels) {
            writePanel(out, panel, number, placed);
        }
        ++number;
    }
    // This has to wait until all pages are written, since an entry may be used first on the last
    // page. A misspelt or outdated key stops the generation here.
    for (const auto& [key, shown] : detail::shortForms()) {
        if (!out.usedForms.count(key)) {
            throw std::runtime_error("the short form of '" + key + "' (\"" + shown + "\") names no control");
        }
    }
    // Page numbers start at 1, so 0 marks the plugs and overlays that follow as part of none of
    // the pages.
    out.page = 0;
    detail::writeCablePlugs(out);
    detail::writeOverlays(out);
    // The closing line the header announces: a copy cut at a line break
    // lacks it, and the editor says so.
    out.line("// end of the skin");
    return out.text;
}

} // namespace AM_SkinLayout
