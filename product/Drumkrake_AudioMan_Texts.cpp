// The product's display texts of its catalogue: the unit a value is shown
// with, and a plain name where a module's table names a parameter by an
// internal code ("FreqModDepth1", "TapTheMap1", "V1_13"). Only the catalogue
// copies change: the short names, which patches, scripts and host ids keep,
// stay as they are. The data parameters keep their names: the cables' view
// finds "WireSequence" and "WireColorMap" by them.
//
// Beside them, the one plain name a person reads for each module ("Envelope
// 2" for ENV2) and for each modulation source ("Envelope 2" for "Env2" and
// "ADSR2"): the editor's pages, lists, information display and modulation
// table, and the hosts' module paths show these; the codes and the stored
// source names, which patches and scripts name, stay as they are.

#include "product/Drumkrake_AudioMan.h"

#include "AudioModulesFrame/AM_AudioObject.h"
#include "AudioModulesFrame/AM_ParaMan.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "ObjectLibrary/AM_FormattedText.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>

namespace {

// A code and the plain name shown for it.
struct PlainName {
    std::string_view code;
    const char* plain;
};

// The modules, in the order of the editor's pages.
constexpr PlainName kModuleNames[] = {
    {"VCC", "Voice"},          {"PCore", "Core"},          {"iCom", "Intercom"},    {"Osc1", "Oscillator 1"},
    {"Osc2", "Oscillator 2"},  {"PhsIV", "Voice Routing"}, {"Filt1", "Filter"},     {"Lag1", "Lag"},
    {"VCA1", "Amplifier 1"},   {"VCA2", "Amplifier 2"},    {"Multi1", "Mixer 1"},   {"Multi2", "Mixer 2"},
    {"ENV1", "Envelope 1"},    {"ENV2", "Envelope 2"},     {"LFO1", "LFO"},         {"MMap1", "Mod Mapper"},
    {"Seq1", "Sequencer"},     {"Delay1", "Delay"},        {"main", "Output"},      {"Scope1", "Scope"},
};

// Value names under their stored names, the sources first: the modulation
// sources of the source boxes and selectors ("Env2", "ModWhl"), the voice's
// source bus ("ADSR2", "Osc1 raw wave") and the envelopes' trigger sources
// ("ModSeq1").
// One source, one name: "Env2" and "ADSR2" are both "Envelope 2", the
// bus's sequencer lanes the sequencer's "Lane 1" to "Lane 4". Each fits a
// choice box's caption.
constexpr PlainName kValueNames[] = {
    // Modulation sources
    {"ModWhl", "Mod Wheel"},
    {"PitchW", "Pitch Wheel"},
    {"CtrlA", "Control A"},
    {"CtrlB", "Control B"},
    {"KeyFollow", "Key Follow"},
    {"KeyFollow2", "Key Follow 2"},
    {"StackVoice", "Stack Voice"},
    {"Env1", "Envelope 1"},
    {"Env2", "Envelope 2"},
    {"LFO1 Tri", "LFO Triangle"},
    {"LFO1 Sqr", "LFO Square"},
    {"LFO1 Rnd", "LFO Random"},
    {"LFO1 Sine", "LFO Sine"},
    {"MMap1", "Mod Mapper"},
    {"CV1", "CV 1"},
    {"CV2", "CV 2"},
    // The voice's source bus
    {"Pink", "Pink Noise"},
    {"White", "White Noise"},
    {"Osc1 raw wave", "Raw Wave 1"},
    {"Osc2 raw wave", "Raw Wave 2"},
    {"Osc1", "Oscillator 1"},
    {"Osc2", "Oscillator 2"},
    {"Lowpass1", "Lowpass 1"},
    {"Highpass1", "Highpass 1"},
    {"Lowpass2", "Lowpass 2"},
    {"Highpass2", "Highpass 2"},
    {"Multiple1", "Mixer 1"},
    {"Multiple2", "Mixer 2"},
    {"Inverter1", "Inverter 1"},
    {"Inverter2", "Inverter 2"},
    {"Rectifier1", "Rectifier 1"},
    {"Rectifier2", "Rectifier 2"},
    {"Lag1A", "Lag A"},
    {"Lag1B", "Lag B"},
    {"Seq4", "Lane 1"},
    {"Seq8", "Lane 2"},
    {"Seq12", "Lane 3"},
    {"Seq16", "Lane 4"},
    {"ADSR1", "Envelope 1"},
    {"ADSR2", "Envelope 2"},
    {"ModWheel", "Mod Wheel"},
    {"PitchWheel", "Pitch Wheel"},
    {"Key1", "Key 1"},
    {"Key2", "Key 2"},
    {"XPress", "Expression"},
    {"BP1", "Bandpass 1"},
    {"BP2", "Bandpass 2"},
    {"LP6_1", "LP 1 6 dB"},
    {"LP6_2", "LP 2 6 dB"},
    {"LP12_1", "LP 1 12 dB"},
    {"LP12_2", "LP 2 12 dB"},
    {"LP18_1", "LP 1 18 dB"},
    {"LP18_2", "LP 2 18 dB"},
    {"Quantiser1", "Quantiser"},
    {"S&H1", "Sample & Hold"},
    {"Map1", "Map 1"},
    {"Map2", "Map 2"},
    {"Ramp1", "Ramp 1"},
    {"Ramp2", "Ramp 2"},
    {"StackIndex", "Stack Index"},
    // The envelopes' trigger sources
    {"LFO1", "LFO"},
    {"ModSeq1", "Sequence 1"},
    {"ModSeq2", "Sequence 2"},
    // Other value names glued of words
    {"HalfSaw", "Half Saw"},
    {"fineSelected", "Fine Selected"},
};

const char* plainNameIn(std::span<const PlainName> table, std::string_view code) noexcept
{
    const auto found =
        std::find_if(table.begin(), table.end(), [code](const PlainName& row) { return row.code == code; });
    return found != table.end() ? found->plain : nullptr;
}

// A text row: module, parameter, plain name (null: kept) and unit (null: kept).
struct TextRow {
    const char* module;
    const char* parameter;
    const char* name;
    const char* unit;
};

// Units: "%" for the shares of a range the Parts give from 0 to 100 (or
// -100 to 100), "st" semitones, "ct" cents, "dB" levels, "16ths" the delay's
// tap times in sixteenth notes. A value whose meaning a choice changes (an
// oscillator's tune, the filter's cutoff scale) keeps no unit.
constexpr TextRow kTexts[] = {
    // The voice
    {"VCC", "PortaM", "Glide Mode", nullptr},
    {"VCC", "Porta", nullptr, "%"},
    {"VCC", "Porta2", "Glide 2", "%"},
    {"VCC", "PRange", "Glide Range", "%"},
    {"VCC", "PB", "Bend Up", "st"},
    {"VCC", "PBD", "Bend Down", "st"},
    {"VCC", "MTunS", "Tuning", nullptr},
    {"VCC", "MTunN", "Tuning Name", nullptr},
    {"VCC", "MTunT", "Tuning Table", nullptr},
    {"VCC", "Trsp", nullptr, "st"},
    {"VCC", "FTun", "Fine Tune", "ct"},
    {"VCC", "Prior", "Priority", nullptr},
    {"VCC", "MuCore", "Multi Core", nullptr},
    {"VCC", "ContEn", "Cont. Env", nullptr},
    {"VCC", "RNote", "Keyboard Note", nullptr},
    {"VCC", "RVel", "Keyboard Velocity", nullptr},
    {"VCC", "KeyP", "Held Keys", nullptr},
    {"VCC", "rMW", "Mod Wheel Value", "%"},
    {"VCC", "mMW", "Mod Wheel", "%"},
    {"VCC", "rPW", "Pitch Wheel Value", "%"},
    {"VCC", "mPW", "Pitch Wheel", "%"},
    {"VCC", "QtzKeys", "Key Scale", nullptr},
    {"VCC", "Diaton1", "Diatonic 1", "st"},
    {"VCC", "Diaton2", "Diatonic 2", "st"},
    // The core
    {"PCore", "MidiLed", "MIDI In", nullptr},
    {"PCore", "ChanMet", "Channel", nullptr},
    {"PCore", "inVU", "In Level", "dB"},
    {"PCore", "inPeak", "In Peak", "dB"},
    {"PCore", "outVU", "Out Level", "dB"},
    {"PCore", "outPeak", "Out Peak", "dB"},
    {"PCore", "CPU", nullptr, "%"},
    {"PCore", "outDtd", "Outdated", nullptr},
    {"PCore", "ModU1", "Mod Use 1", nullptr},
    {"PCore", "ModU2", "Mod Use 2", nullptr},
    {"PCore", "SBase", "Swing Base", nullptr},
    {"PCore", "Swing", nullptr, "%"},
    {"PCore", "STrig", "Swing Trig", nullptr},
    {"PCore", "SLite", "Swing Light", nullptr},
    {"PCore", "PAGE", "Page", nullptr},
    {"PCore", "GFile", "Skin File", nullptr},
    {"PCore", "PForm", "Patch Format", nullptr},
    {"PCore", "PagesOn", "Show Pages", nullptr},
    {"PCore", "UI_op", "Editor Opens", nullptr},
    {"PCore", "MetaCat", "Meta Categories", nullptr},
    {"PCore", "MetaF", "Meta Features", nullptr},
    {"PCore", "MetaCha", "Meta Character", nullptr},
    {"PCore", "MetaB", "Meta Bank", nullptr},
    {"iCom", "MSGqd", "Messages", nullptr},
    // The oscillators
    {"Osc1", "TMode", "Tune Mode", nullptr},
    {"Osc2", "TMode", "Tune Mode", nullptr},
    {"Osc1", "FineTy", "Fine Mode", nullptr},
    {"Osc2", "FineTy", "Fine Mode", nullptr},
    {"Osc1", "Fine", "Fine Tune", nullptr},
    {"Osc2", "Fine", "Fine Tune", nullptr},
    {"Osc1", "Phase", nullptr, "%"},
    {"Osc2", "Phase", nullptr, "%"},
    {"Osc1", "Reset", "Phase Reset", nullptr},
    {"Osc2", "Reset", "Phase Reset", nullptr},
    {"Osc1", "PMSrc", "PM Source", nullptr},
    {"Osc2", "PMSrc", "PM Source", nullptr},
    {"Osc1", "PMDpt", "PM Depth", "%"},
    {"Osc2", "PMDpt", "PM Depth", "%"},
    {"Osc1", "PMRes", "PM Range", nullptr},
    {"Osc2", "PMRes", "PM Range", nullptr},
    {"Osc1", "FMSrc", "FM Source", nullptr},
    {"Osc2", "FMSrc", "FM Source", nullptr},
    {"Osc1", "FMDpt", "FM Depth", nullptr},
    {"Osc2", "FMDpt", "FM Depth", nullptr},
    {"Osc1", "FMRes", "FM Range", nullptr},
    {"Osc2", "FMRes", "FM Range", nullptr},
    {"Osc1", "Vol", "Level", "%"},
    {"Osc2", "Vol", "Level", "%"},
    {"Osc1", "VMSc", "Level Source", nullptr},
    {"Osc2", "VMSc", "Level Source", nullptr},
    {"Osc1", "VMDpt", "Level Depth", "%"},
    {"Osc2", "VMDpt", "Level Depth", "%"},
    {"Osc1", "PDWv1", "PD Wave 1", nullptr},
    {"Osc2", "PDWv1", "PD Wave 1", nullptr},
    {"Osc1", "PDWv2", "PD Wave 2", nullptr},
    {"Osc2", "PDWv2", "PD Wave 2", nullptr},
    {"Osc1", "PDVal", "PD Amount", "%"},
    {"Osc2", "PDVal", "PD Amount", "%"},
    {"Osc1", "PDSrc", "PD Source", nullptr},
    {"Osc2", "PDSrc", "PD Source", nullptr},
    {"Osc1", "PDDpt", "PD Depth", "%"},
    {"Osc2", "PDDpt", "PD Depth", "%"},
    {"Osc1", "FType", "Fractal Type", nullptr},
    {"Osc2", "FType", "Fractal Type", nullptr},
    {"Osc1", "FVal", "Fractal Amount", nullptr},
    {"Osc2", "FVal", "Fractal Amount", nullptr},
    {"Osc1", "FSrc", "Fractal Source", nullptr},
    {"Osc2", "FSrc", "Fractal Source", nullptr},
    {"Osc1", "FDpt", "Fractal Depth", nullptr},
    {"Osc2", "FDpt", "Fractal Depth", nullptr},
    // The voice routing
    {"PhsIV", "KeySrc", "Key Source", nullptr},
    {"PhsIV", "VtoS", "Vibrato Source", nullptr},
    {"PhsIV", "VtoD", nullptr, "%"},
    {"PhsIV", "VSrc", "Velocity Source", nullptr},
    {"PhsIV", "Qtz1", "Quantiser Steps", nullptr},
    {"PhsIV", "Qtz1S", "Quantiser Source", nullptr},
    {"PhsIV", "OutSrc1", "Out 1", nullptr},
    {"PhsIV", "OutSrc2", "Out 2", nullptr},
    {"PhsIV", "Out1B", "Out 1 B", nullptr},
    {"PhsIV", "Out2B", "Out 2 B", nullptr},
    {"PhsIV", "CVSrc1", "CV 1", nullptr},
    {"PhsIV", "CVSrc2", "CV 2", nullptr},
    {"PhsIV", "FiltLk", "Filter Link", nullptr},
    {"PhsIV", "FiltSat", "Saturation", nullptr},
    {"PhsIV", "InvSrc1", "Invert 1", nullptr},
    {"PhsIV", "InvSrc2", "Invert 2", nullptr},
    {"PhsIV", "RecSrc1", "Rectify 1", nullptr},
    {"PhsIV", "RecSrc2", "Rectify 2", nullptr},
    {"PhsIV", "FiltHP", "Highpass", nullptr},
    {"PhsIV", "FiltPr", "Pre-Shape", nullptr},
    {"PhsIV", "FTTmp", "Tune Temp", "%"},
    {"PhsIV", "SHSrc1", "S&H Source", nullptr},
    {"PhsIV", "SHTrg1", "S&H Trigger", nullptr},
    {"PhsIV", "Map1", "Map 1", nullptr},
    {"PhsIV", "Map2", "Map 2", nullptr},
    {"PhsIV", "Map3", "Map 3", nullptr},
    {"PhsIV", "Map4", "Map 4", nullptr},
    {"PhsIV", "MM1Src", "Mapper Source", nullptr},
    {"PhsIV", "MM2Src", "Mapper 2 Source", nullptr},
    {"PhsIV", "Rp1Src", "Ramp 1 Source", nullptr},
    {"PhsIV", "Rp2Src", "Ramp 2 Source", nullptr},
    {"PhsIV", "RandSrc", "Random Source", nullptr},
    {"PhsIV", "AltSrc", "Alternate Source", nullptr},
    {"PhsIV", "StkSrc", "Stack Source", nullptr},
    // The filter and the lag
    {"Filt1", "FBSrc", "Input B", nullptr},
    {"Filt1", "FMDpt", "Input Gain", nullptr},
    {"Filt1", "FMSrc1", "FM Source 1", nullptr},
    {"Filt1", "FMDpt1", "FM Depth 1", nullptr},
    {"Filt1", "FMSrc2", "FM Source 2", nullptr},
    {"Filt1", "FMDpt2", "FM Depth 2", nullptr},
    {"Filt1", "KeyFol", "Key Follow", "%"},
    {"Filt1", "Res", nullptr, "%"},
    {"Filt1", "ResSrc", "Res Source", nullptr},
    {"Filt1", "ResDpt", "Res Depth", "%"},
    {"Filt1", "DCBlk", "DC Block", nullptr},
    {"Lag1", "Input2", "Input 2", nullptr},
    // The amplifiers and mixers
    {"VCA1", "Vol", "Level", "%"},
    {"VCA2", "Vol", "Level", "%"},
    {"VCA1", "Pan", nullptr, "%"},
    {"VCA2", "Pan", nullptr, "%"},
    {"VCA1", "ModSrc", "Mod Source", nullptr},
    {"VCA2", "ModSrc", "Mod Source", nullptr},
    {"VCA1", "ModDpt", "Mod Depth", "%"},
    {"VCA2", "ModDpt", "Mod Depth", "%"},
    {"VCA1", "PanSrc", "Pan Source", nullptr},
    {"VCA2", "PanSrc", "Pan Source", nullptr},
    {"VCA1", "PanDpt", nullptr, "%"}, // its name, "Pan/Mod", the adjustments give
    {"VCA2", "PanDpt", nullptr, "%"},
    {"VCA1", "AttS", "Smooth", nullptr},
    {"VCA2", "AttS", "Smooth", nullptr},
    {"Multi1", "In1A", "Input 1", nullptr},
    {"Multi2", "In1A", "Input 1", nullptr},
    {"Multi1", "In1B", "Input 2", nullptr},
    {"Multi2", "In1B", "Input 2", nullptr},
    {"Multi1", "InRM", "Ring Mod", nullptr},
    {"Multi2", "InRM", "Ring Mod", nullptr},
    {"Multi1", "In2A", "Input 3", nullptr},
    {"Multi2", "In2A", "Input 3", nullptr},
    {"Multi1", "In2B", "Input 4", nullptr},
    {"Multi2", "In2B", "Input 4", nullptr},
    {"Multi1", "Gain12", "Gain 1+2", "%"},
    {"Multi2", "Gain12", "Gain 1+2", "%"},
    {"Multi1", "Gain34", "Gain 3+4", "%"},
    {"Multi2", "Gain34", "Gain 3+4", "%"},
    // The envelopes (rows for both below)
    // The LFO
    {"LFO1", "Sym", "Symmetry", "%"},
    {"LFO1", "Phse", "Phase", "%"},
    {"LFO1", "Swing", nullptr, "%"},
    {"LFO1", "Dly", "Delay", "%"},
    {"LFO1", "VMet", "LFO Output", nullptr},
    {"LFO1", "DMS1", "Depth Source", nullptr},
    {"LFO1", "DMD1", "Depth Amount", "%"},
    {"LFO1", "FMS1", "Rate Source", nullptr},
    {"LFO1", "FMD1", "Rate Depth", nullptr},
    // The mapper
    {"MMap1", "MSrc", "Source", nullptr},
    {"MMap1", "Num", "Steps Used", nullptr},
    // The sequencer
    {"Seq1", "gate", "Gate/Trig", nullptr},
    {"Seq1", "Mul1", "Lane 1", nullptr},
    {"Seq1", "Mul2", "Lane 2", nullptr},
    {"Seq1", "Mul3", "Lane 3", nullptr},
    {"Seq1", "Mul4", "Lane 4", nullptr},
    {"Seq1", "SnMo", "Morph", nullptr},
    {"Seq1", "SnMS", "Morph Source", nullptr},
    {"Seq1", "SnMD", "Morph Depth", nullptr},
    {"Seq1", "SnpM", "Snapshot Playing", nullptr},
    // The delay and the output
    {"Delay1", "LDel", "Left", "16ths"},
    {"Delay1", "CDel", "Centre", "16ths"},
    {"Delay1", "RDel", "Right", "16ths"},
    {"Delay1", "SVol", "Side Level", "%"},
    {"Delay1", "CVol", "Centre Level", "%"},
    {"Delay1", "FeedB", nullptr, "%"},
    {"Delay1", "HP", "Low Cut", "%"},
    {"Delay1", "LP", "High Cut", "%"},
    {"Delay1", "Dry", nullptr, "%"},
    {"Delay1", "Wow", nullptr, "%"},
    {"Delay1", "Difus", nullptr, "%"},
    {"main", "CcOp", nullptr, "%"},
    {"main", "#Delay1", "Delay On", nullptr},
    // The scope
    {"Scope1", "frq", "Frequency", nullptr},
    {"Scope1", "Inp", "Input", nullptr},
    {"Scope1", "Mod", "Mod Source", nullptr},
    {"Scope1", "Plot", "Levels", nullptr},
    {"Scope1", "cs1", "Crossing 1", "%"},
    {"Scope1", "cs2", "Crossing 2", "%"},
    {"Scope1", "pc", "Crossings", nullptr},
};

// Both envelopes' rows.
constexpr TextRow kEnvelopeTexts[] = {
    {nullptr, "Atk", "Attack", "%"},
    {nullptr, "Dec", "Decay", "%"},
    {nullptr, "Sus", "Sustain", "%"},
    {nullptr, "FR", "Fall-Rise", "%"},
    {nullptr, "Rel", "Release", "%"},
    {nullptr, "Vel", "Velocity", "%"},
    {nullptr, "VSrc", "Velocity Source", nullptr},
    {nullptr, "RMod", "Rate Depth", "%"},
    {nullptr, "RMSrc", "Rate Source", nullptr},
    {nullptr, "LMod", "Level Depth", "%"},
    {nullptr, "LMSrc", "Level Source", nullptr},
    {nullptr, "CRate", "Constant Rate", nullptr},
    {nullptr, "Snappy", "Snappy", nullptr},
    {nullptr, "FRRng", "Fall-Rise Range", "%"},
    {nullptr, "Attr", "Attract", "%"},
    {nullptr, "Lag", "Lag", "%"},
};

} // namespace

void Drumkrake_AudioMan::applyDisplayTexts()
{
    AM_ParaMan* manager = getParaMan();
    if (manager == nullptr)
        return;
    auto apply = [&](const char* module, const TextRow& row) {
        const ParamDef* found = findParameter(module, row.parameter);
        ParamDef* record = found != nullptr ? manager->editCatalogueEntry(found->index) : nullptr;
        if (record == nullptr)
            return;
        if (row.name != nullptr)
            AM_copyBounded(record->longName, sizeof record->longName, row.name);
        if (row.unit != nullptr)
            AM_copyBounded(record->unit, ParamDef::unitLimit, row.unit);
    };
    for (const TextRow& row : kTexts)
        apply(row.module, row);
    for (const char* envelope : {"ENV1", "ENV2"}) {
        for (const TextRow& row : kEnvelopeTexts)
            apply(envelope, row);
    }
    // The sequencer's steps: "Snapshot 1 Step 13" for "V1_13", "%" their
    // unit; the playing step's light and morphed value by their step.
    for (int step = 1; step <= 16; ++step) {
        const std::string number = std::to_string(step);
        apply("Seq1", TextRow{nullptr, ("SRL" + number).c_str(), ("Step Light " + number).c_str(), nullptr});
        apply("Seq1", TextRow{nullptr, ("SVM" + number).c_str(), ("Step Value " + number).c_str(), nullptr});
    }
    for (int snapshot = 1; snapshot <= 8; ++snapshot) {
        for (int step = 1; step <= 16; ++step) {
            const std::string code = "V" + std::to_string(snapshot) + "_" + std::to_string(step);
            const std::string name = "Snapshot " + std::to_string(snapshot) + " Step " + std::to_string(step);
            apply("Seq1", TextRow{nullptr, code.c_str(), name.c_str(), "%"});
        }
    }
}

const char* Drumkrake_AudioMan::plainModuleName(std::string_view code) noexcept
{
    return plainNameIn(kModuleNames, code);
}

const char* Drumkrake_AudioMan::plainValueName(std::string_view stored) noexcept
{
    return plainNameIn(kValueNames, stored);
}

const char* Drumkrake_AudioMan::getModuleName(std::int32_t module)
{
    const AM_ModuleDirectoryEntry* entry = isProductInstance() ? getModuleEntry(module) : nullptr;
    const char* plain =
        entry != nullptr ? plainModuleName(std::string_view(entry->shortName, strnlen(entry->shortName, sizeof entry->shortName)))
                         : nullptr;
    return plain != nullptr ? plain : AM_AudioMan::getModuleName(module);
}
