/*
 * Builds whole Drumkrake instances and checks them from the outside: identity, module graph,
 * parameter catalogue, control rows, start-up patch, sound and behaviour when allocations fail. A
 * test gets its instance from makeInstance or a Player, reaches modules by short id through
 * moduleOf, changes values through setParameter or straight in a module's record, and reads the
 * effect in the catalogue, the records or the rendered samples. Two subclasses override virtual
 * calls to hide one record or to record patch loads; they are constructed first and call
 * createCoreObjects afterwards, so the overrides are in force. The log observer and the allocation
 * hook are global, so each test that sets one removes it before it checks its results.
 */
#include "product/Drumkrake_AudioMan.h"

#include "Drumkrake_PatchEdits.h"
#include "Drumkrake_TestPlayer.h"

#include "AudioModulesFrame/AM_EngineData.h"
#include "AudioModulesFrame/AM_MainLoopCircuit.h"
#include "AudioModulesFrame/AM_MidiEvent.h"
#include "AudioModulesFrame/AM_ModMapper.h"
#include "AudioModulesFrame/AM_ParaMan.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "AudioModulesFrame/AM_PluginDescription.h"
#include "AudioModulesFrame/AM_SimpleVoiceMixer.h"
#include "AudioModulesFrame/AM_StorageWrites.h"
#include "AudioModulesFrame/AM_VoiceCircuit.h"
#include "ObjectLibrary/AM_Logger.h"
#include "ObjectLibrary/AM_TrackedAlloc.h"
#include "product/AM_Lfo.h"
#include "product/Lumo_Delay.h"
#include "product/Vindrel_ADSR.h"
#include "product/Vindrel_Filter.h"
#include "product/Vindrel_Lag.h"
#include "product/Vindrel_ModOsc.h"
#include "product/Vindrel_Multiple.h"
#include "product/Vindrel_Osc.h"
#include "product/Vindrel_Sequencer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace DrumkrakeTest;

// Stands for an id other than kDrumkrakePluginId: an instance made with it gets neither the
// synthesizer graph nor the embedded patch, which several tests below use as the contrast to the
// product.
constexpr std::uint32_t kForeignId = AM_fourCharCode("TaXx");

// Follows the sibling chain from the first child, so the result has the order of the tree and
// comparing it with a list checks order as well as membership. Grandchildren are not included; a
// parent without children gives an empty vector.
std::vector<std::string> childIds(AM_AudioObject* parent)
{
    std::vector<std::string> ids;
    for (AM_AudioObject* child = parent->getFirstAudioChild(); child != nullptr; child = child->getNextAudioSibling())
        ids.emplace_back(child->getShortName());
    return ids;
}

// The result is null when the module has another type as well as when the look-up gives null,
// since dynamic_cast passes a null pointer on. Tests that use a pointer several times assert it
// first.
template <typename Module>
Module* moduleOf(Drumkrake_AudioMan& instance, const char* id)
{
    return dynamic_cast<Module*>(AM_AudioObject::findByShortName(instance.getMainCircuit(), id));
}

// Returns void because the ASSERT macros need a function without a result. A failed ASSERT here
// leaves this helper only: the calling test goes on with the parameter unchanged.
void setParameter(Drumkrake_AudioMan& instance, const char* module, const char* code, float value)
{
    const int index = instance.getParameterIndex(module, code);
    ASSERT_GE(index, 0) << module << " " << code;
    instance.setParameterValue(index, false, value);
}

// numeric_limits<float>::min() is the smallest positive normal value, about 1.18e-38, not the most
// negative float. Zero is not subnormal, and a NaN gives false because its comparison fails, so
// callers test isfinite separately.
bool isSubnormal(float x)
{
    return x != 0.0f && std::fabs(x) < std::numeric_limits<float>::min();
}

// Largest magnitude in the half-open range from..to, with the end cut to the signal's length. An
// empty range gives 0, so a test that expects sound fails on a recording that is too short. A NaN
// sample does not raise the result, as std::max keeps its first argument then.
float peak(const std::vector<float>& signal, std::size_t from, std::size_t to)
{
    float result = 0.0f;
    for (std::size_t i = from; i < std::min(to, signal.size()); ++i)
        result = std::max(result, std::fabs(signal[i]));
    return result;
}

TEST(DrumkrakeAudioMan, ProductIdentity)
{
    // The identity is there after construction alone; createCoreObjects is not needed for it.
    Drumkrake_AudioMan product(kDrumkrakePluginId);
    const PluginIdentity& identity = *product.getPluginIdentity();
    EXPECT_STREQ(identity.displayName, "Drumkrake 1.0.2");
    EXPECT_STREQ(identity.pluginName, "Drumkrake");
    EXPECT_STREQ(identity.componentName, "Drumkrake");
    EXPECT_STREQ(identity.makerName, "tarvo");
    // Read byte by byte the number is 01 00 02, the same three figures as in the version text, so
    // a new version has to change this value, versionText and the display name together.
    EXPECT_EQ(identity.productVersion, 0x10002);
    EXPECT_STREQ(Drumkrake_AudioMan::versionText(), "1.0.2");

    // The identity belongs to the instance, not to the class: under a foreign id the display and
    // plugin names fall back to the frame's general name, while the component name stays the
    // product's.
    Drumkrake_AudioMan foreign(kForeignId);
    EXPECT_STREQ(foreign.getPluginIdentity()->displayName, "AM_Plugin");
    EXPECT_STREQ(foreign.getPluginIdentity()->pluginName, "AM_Plugin");
    EXPECT_STREQ(foreign.getPluginIdentity()->componentName, "Drumkrake");
    EXPECT_FALSE(foreign.isProductInstance());
}

// A foreign id is not an error: the instance still becomes ready, but its main circuit has the
// parameter core as its only child and looking up a synthesizer module gives null.
TEST(DrumkrakeAudioMan, ForeignIdHasNoSynthesizer)
{
    auto instance = makeInstance(kForeignId);
    ASSERT_EQ(instance->getInitState(), AM_AudioMan::kReady);
    EXPECT_EQ(childIds(instance->getMainCircuit()), std::vector<std::string>{"PCore"});
    EXPECT_EQ(instance->findModule("PhsIV"), nullptr);
}

TEST(DrumkrakeAudioMan, ModuleTreeInItsOrder)
{
    // The order matters beyond looks: module indices, catalogue records and control bus rows are
    // all numbered along the graph, and the tests below rely on fixed numbers such as module 3 for
    // the first graph module.
    auto instance = makeInstance();
    ASSERT_EQ(instance->getInitState(), AM_AudioMan::kReady);
    AM_MainLoopCircuit* main = instance->getMainCircuit();
    EXPECT_EQ(childIds(main), (std::vector<std::string>{"PCore", "VCC", "Seq1", "Scope1", "Delay1"}));
    auto* voices = moduleOf<AM_VoiceCircuit>(*instance, "VCC");
    ASSERT_NE(voices, nullptr);
    EXPECT_EQ(childIds(voices),
              (std::vector<std::string>{"ENV1", "ENV2", "LFO1", "MMap1", "PhsIV", "VCA1", "VCA2"}));
    auto* osc = moduleOf<Vindrel_Osc>(*instance, "PhsIV");
    ASSERT_NE(osc, nullptr);
    EXPECT_EQ(childIds(osc), (std::vector<std::string>{"Osc1", "Osc2", "Multi1", "Multi2", "Filt1", "Lag1"}));

    // The 17 modules in creation order behind the core objects: id, label,
    // parent and the parameter count each states; each listed once.
    struct Row {
        const char* id;
        const char* label;
        const char* parent;
        int parameters;
    };
    // The VCC row takes its count from the module itself, so that row says nothing about the
    // number; the difference of 34 checked after the loop does. The other rows state theirs as
    // literals.
    const Row rows[] = {
        {"VCC", "VoiceCircuit", "main", voices->getParameterCount()},
        {"ENV1", "Env1", "VCC", 18},        {"ENV2", "Env2", "VCC", 18},
        {"LFO1", "LFO1", "VCC", 13},        {"MMap1", "MMap1", "VCC", 5},
        {"PhsIV", "Drumkrake", "VCC", 37},  {"Osc1", "Oscillator1", "PhsIV", 25},
        {"Osc2", "Oscillator2", "PhsIV", 25}, {"Multi1", "Multiple1", "PhsIV", 8},
        {"Multi2", "Multiple2", "PhsIV", 8}, {"Filt1", "Filter1", "PhsIV", 14},
        {"Lag1", "Lag1", "PhsIV", 4},       {"VCA1", "VoiceMix1", "VCC", 9},
        {"VCA2", "VoiceMix2", "VCC", 9},    {"Seq1", "Sequencer1", "main", 171},
        {"Scope1", "Scope1", "main", 10},   {"Delay1", "Delay", "main", 11},
    };
    // Graph modules follow the core ones in the directory, so row r is entry 3 + r: VCC is entry 3
    // and Delay1, row 16, is entry 19 of 20.
    constexpr int kCoreModules = 3;  // main, PCore, iCom
    ASSERT_EQ(instance->getNumModules(), kCoreModules + 17);
    for (std::size_t r = 0; r < std::size(rows); ++r) {
        const Row& row = rows[r];
        SCOPED_TRACE(row.id);
        const AM_ModuleDirectoryEntry* entry = instance->getModuleEntry(kCoreModules + static_cast<int>(r));
        ASSERT_NE(entry, nullptr);
        EXPECT_STREQ(entry->shortName, row.id);
        EXPECT_STREQ(entry->longName, row.label);
        AM_AudioObject* module = AM_AudioObject::findByShortName(main, row.id);
        ASSERT_NE(module, nullptr);
        ASSERT_NE(module->getAudioParent(), nullptr);
        EXPECT_STREQ(module->getAudioParent()->getShortName(), row.parent);
        EXPECT_EQ(module->getParameterCount(), row.parameters);
        // The engine's module list may have null entries, which are passed over. Counting the
        // matches instead of stopping at the first one catches a module that was entered twice.
        int found = 0;
        for (int i = 0; i < instance->getEngineData()->moduleListCount; ++i) {
            AM_AudioObject* listed = instance->getEngineData()->moduleList[i];
            found += listed != nullptr && std::string(listed->getShortName()) == row.id ? 1 : 0;
        }
        EXPECT_EQ(found, 1);
    }
    // What remains after the circuit's own parameters are taken off is the part the voice circuit
    // adds, 34 here.
    EXPECT_EQ(voices->getParameterCount() - voices->getCircuitParameterCount(), 34);
    EXPECT_EQ(voices->getVoiceCount(), Drumkrake_AudioMan::kVoices);
}

TEST(DrumkrakeAudioMan, EnvelopesTakeTheProductTriggerSources)
{
    auto instance = makeInstance();
    auto* osc = moduleOf<Vindrel_Osc>(*instance, "PhsIV");
    auto* lfo = moduleOf<AM_Lfo>(*instance, "LFO1");
    ASSERT_TRUE(osc && lfo);
    // The position in this array is the value of the "Trig" parameter: 0 is the gate, 3 the first
    // sequencer lane. The names offered by the catalogue and the choices below are both checked
    // against it.
    const char* const names[] = {"Gate", "Loop", "LFO1", "ModSeq1", "ModSeq2"};
    for (const char* id : {"ENV1", "ENV2"}) {
        SCOPED_TRACE(id);
        auto* envelope = moduleOf<Vindrel_ADSR>(*instance, id);
        ASSERT_NE(envelope, nullptr);
        EXPECT_TRUE(envelope->requiresGate());
        EXPECT_NE(envelope->getFlags() & AM_AudioFlagAlwaysActive, 0u);
        EXPECT_EQ(envelope->getTriggerCount(), Drumkrake_AudioMan::kTriggerSources);
        AM_ModOutputInfo info{};
        envelope->describeModSource(0, &info);
        // The fourth character of the id is its digit, so "ENV1" has to report "Env1" and "ENV2"
        // has to report "Env2".
        EXPECT_STREQ(info.name, id[3] == '1' ? "Env1" : "Env2");
        EXPECT_EQ(info.kind, 0x590000u);

        // The catalogue offers the five names, and each selects its source in this graph.
        const int trigger = instance->getParameterIndex(id, "Trig");
        ASSERT_GE(trigger, 0);
        EXPECT_EQ(instance->findParameter(id, "Trig")->maximum, 4.0f);
        const FixedString32* offered = nullptr;
        // Five names go with a maximum of 4, since the values count from 0.
        ASSERT_EQ(instance->getParameterValueNames(trigger, &offered, false), 5);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(offered[i].view(), names[i]);
        struct Choice {
            int value;
            int32_t mode;
            AM_AudioObject* source;
            int32_t mask;
        };
        // The order is deliberate in its effect: the loop and gate modes come after the two
        // pattern modes, so their expected null source shows that the link to the oscillator is
        // dropped again and not merely that it was never set. The mask is compared in pattern mode
        // only, where it is 1 for the first lane and 2 for the second; the masks in the other rows
        // are not looked at.
        const Choice choices[] = {{2, Vindrel_ADSR::kModuleMode, lfo, 0},
                                  {3, Vindrel_ADSR::kPatternMode, osc, 1},
                                  {4, Vindrel_ADSR::kPatternMode, osc, 2},
                                  {1, Vindrel_ADSR::kLoopMode, nullptr, 2},
                                  {0, Vindrel_ADSR::kGateMode, nullptr, 2}};
        for (const Choice& choice : choices) {
            SCOPED_TRACE(names[choice.value]);
            instance->setParameterValue(trigger, false, static_cast<float>(choice.value));
            EXPECT_EQ(envelope->getMode(), choice.mode);
            EXPECT_EQ(envelope->getLinkedSource(), choice.source);
            if (choice.mode == Vindrel_ADSR::kPatternMode) {
                EXPECT_EQ(envelope->getPatternMask(), choice.mask);
            }
        }
    }
}

// Each pair of module and position must lead to a record that names the same pair, so no two of
// them can share a record. Together with the equal total at the end this leaves no room for a
// record that belongs to no module parameter.
TEST(DrumkrakeAudioMan, CatalogueHoldsEveryParameterOfEveryModuleOnce)
{
    auto instance = makeInstance();
    int total = 0;
    for (int module = 0; module < instance->getNumModules(); ++module) {
        AM_AudioObject* object = instance->findModuleByIndex(module);
        ASSERT_NE(object, nullptr) << module;
        SCOPED_TRACE(object->getShortName());
        // Modules 0 to 2 are the core ones; the comparison of data pointers below leaves them out.
        const bool product = module >= 3;  // the graph's modules keep their values themselves
        for (int k = 0; k < object->getParameterCount(); ++k) {
            SCOPED_TRACE(k);
            const int index = instance->findParameterIndex(module, k);
            ASSERT_GE(index, 0);
            const ParamDef* record = instance->getParameterRecord(index, false);
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(record->moduleId, module);
            EXPECT_EQ(record->indexInModule, k);
            // A data parameter's bytes are the module's own.
            void* own = object->getParameterValuePointer(k);
            if (product && own != nullptr && record->kind() == AM_ParamTypeData) {
                // Compares addresses, not contents: the catalogue must hand out the module's own
                // storage, or a change made through one side would not be seen by the other.
                EXPECT_EQ(instance->getParameterData(index), own);
            }
        }
        total += object->getParameterCount();
    }
    EXPECT_EQ(instance->getNumParameters(), total);
}

TEST(DrumkrakeAudioMan, ControlBusRowsAreTheOnesTheRenderRoutineReads)
{
    // The voice render routine reads fixed rows: the main circuit's four
    // controllers at 1..4, the voice circuit's outputs from 5 with the gate
    // first, ENV1 and ENV2 at 13 and 14, LFO1's four outputs at 15..18.
    auto instance = makeInstance();
    // A row is the module's first control buffer plus the output's position in the module. For
    // example VCC starts at 5, so its output 7, "StackVoice", is row 12, and ENV1 follows directly
    // at 13.
    struct Row {
        int row;
        const char* module;
        int output;
        const char* name;
    };
    const Row rows[] = {
        {1, "main", 0, "ModWhl"},  {2, "main", 1, "PitchW"},  {3, "main", 2, "CtrlA"},
        {4, "main", 3, "CtrlB"},   {5, "VCC", 0, "Gate"},     {6, "VCC", 1, "Velocity"},
        {12, "VCC", 7, "StackVoice"}, {13, "ENV1", 0, "Env1"}, {14, "ENV2", 0, "Env2"},
        {15, "LFO1", 0, "LFO1 Tri"}, {16, "LFO1", 1, "LFO1 Sqr"}, {17, "LFO1", 2, "LFO1 Rnd"},
        {18, "LFO1", 3, "LFO1 Sine"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.row);
        AM_AudioObject* module = AM_AudioObject::findByShortName(instance->getMainCircuit(), row.module);
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(module->getFirstModBuffer() + row.output, row.row);
        // The sum alone could also be right for an output the module does not have, with its row
        // belonging to the next module, so the position is held against the module's own count.
        EXPECT_LT(row.output, module->getModBufferCount());
        AM_ModOutputInfo info{};
        module->describeModSource(row.output, &info);
        EXPECT_STREQ(info.name, row.name);
    }
    // The rows the oscillator module's initData writes for the routine, and
    // the envelopes' and the LFO's own output rows, agree with the numbering.
    const Vindrel_OscParams& p = *moduleOf<Vindrel_Osc>(*instance, "PhsIV")->getParams();
    // An output added to a module early in the graph shifts the rows of all that follow. These
    // checks then fail beside the table above, which shows that both the numbers in the parameter
    // block and the expectations need the same shift.
    EXPECT_EQ(p.modWheelRow, 1);
    EXPECT_EQ(p.pitchWheelRow, 2);
    EXPECT_EQ(p.breathRow, 3);
    EXPECT_EQ(p.xpressRow, 4);
    EXPECT_EQ(p.gateRow, 5);
    EXPECT_EQ(p.envelopeRow, 13);
    EXPECT_EQ(p.outputRow, moduleOf<Vindrel_Osc>(*instance, "PhsIV")->getFirstModBuffer());
    EXPECT_EQ(moduleOf<Vindrel_ADSR>(*instance, "ENV1")->ownGlobalRecord()->outputRow, 13);
    EXPECT_EQ(moduleOf<Vindrel_ADSR>(*instance, "ENV2")->ownGlobalRecord()->outputRow, 14);
    EXPECT_EQ(moduleOf<AM_Lfo>(*instance, "LFO1")->ownGlobalRecord()->outputRow, 15);
}

TEST(DrumkrakeAudioMan, ClientsKnowTheirOscillator)
{
    auto instance = makeInstance();
    auto* osc = moduleOf<Vindrel_Osc>(*instance, "PhsIV");
    ASSERT_NE(osc, nullptr);
    auto* osc1 = moduleOf<Vindrel_ModOsc>(*instance, "Osc1");
    auto* osc2 = moduleOf<Vindrel_ModOsc>(*instance, "Osc2");
    auto* multi1 = moduleOf<Vindrel_Multiple>(*instance, "Multi1");
    auto* multi2 = moduleOf<Vindrel_Multiple>(*instance, "Multi2");
    auto* filt1 = moduleOf<Vindrel_Filter>(*instance, "Filt1");
    auto* lag1 = moduleOf<Vindrel_Lag>(*instance, "Lag1");
    auto* seq1 = moduleOf<Vindrel_Sequencer>(*instance, "Seq1");
    ASSERT_TRUE(osc1 && osc2 && multi1 && multi2 && filt1 && lag1 && seq1);
    // One struct serves for both sides of a comparison: the first of each pair holds what the
    // module reports, the second what it should report. Instances count from 0 while the labels
    // count from 1, so instance 1 goes with "OSC 2".
    struct Case {
        Vindrel_Osc* owner;
        int instance;
        const char* label;
    };
    const std::pair<Case, Case> cases[] = {
        {{osc1->getOscillator(), osc1->getOscillatorIndex(), osc1->getLabel()}, {osc, 0, "OSC 1"}},
        {{osc2->getOscillator(), osc2->getOscillatorIndex(), osc2->getLabel()}, {osc, 1, "OSC 2"}},
        {{multi1->getOscillator(), multi1->getInstance(), multi1->getLabel()}, {osc, 0, "Multiple 1"}},
        {{multi2->getOscillator(), multi2->getInstance(), multi2->getLabel()}, {osc, 1, "Multiple 2"}},
        {{filt1->getOscillator(), filt1->getInstance(), filt1->getLabel()}, {osc, 0, "Filter 1"}},
        {{lag1->getOscillator(), lag1->getInstance(), lag1->getLabel()}, {osc, 0, "Lag 1"}},
        {{seq1->getOscillator(), seq1->getInstance(), seq1->getLabel()}, {osc, 0, "Sequencer 1"}},
    };
    for (const auto& [actual, expected] : cases) {
        SCOPED_TRACE(expected.label);
        EXPECT_EQ(actual.owner, expected.owner);
        EXPECT_EQ(actual.instance, expected.instance);
        EXPECT_STREQ(actual.label, expected.label);
    }
    // Only tap map 1 has a mapper behind it in this graph, so map 2 must be null. The entry in the
    // parameter block is dereferenced once more to reach the bank, hence the assertion that it is
    // set before its target is compared.
    auto* mapper = moduleOf<AM_ModMapper>(*instance, "MMap1");
    ASSERT_NE(mapper->getFrontBank(), nullptr);
    EXPECT_EQ(osc->getTapMap(1), mapper->getFrontBank());
    EXPECT_EQ(osc->getTapMap(2), nullptr);
    ASSERT_NE(osc->getParams()->tapMap1, nullptr);  // copied by the start-up reset
    EXPECT_EQ(*osc->getParams()->tapMap1, mapper->getFrontBank());
}

TEST(DrumkrakeAudioMan, MixersAndLfoSettings)
{
    auto instance = makeInstance();
    auto* vca1 = moduleOf<AM_SimpleVoiceMixer>(*instance, "VCA1");
    auto* vca2 = moduleOf<AM_SimpleVoiceMixer>(*instance, "VCA2");
    ASSERT_TRUE(vca1 && vca2);
    EXPECT_EQ(vca1->getMixerData()->mixMode, 1);
    EXPECT_EQ(vca2->getMixerData()->mixMode, 1);
    // VCA1 leads and VCA2 follows: the second mixer refers to the first one's global data, so the
    // two must come from the same instance and VCA1 has to exist for as long as VCA2 uses it.
    EXPECT_TRUE(vca1->isMaster());
    EXPECT_FALSE(vca2->isMaster());
    EXPECT_EQ(vca2->getMasterGlobalData(), vca1->getGlobalData());
    EXPECT_EQ(vca2->getMixerData()->linkOffset, 1);
    auto* lfo = moduleOf<AM_Lfo>(*instance, "LFO1");
    ASSERT_NE(lfo, nullptr);
    EXPECT_EQ(lfo->ownGlobalRecord()->fadeCurve, 1);
    EXPECT_FLOAT_EQ(lfo->ownGlobalRecord()->fadeTimeScale, 2.5f);
    EXPECT_NE(lfo->getFlags() & AM_AudioFlagAlwaysActive, 0u);
    EXPECT_NE(moduleOf<AM_ModMapper>(*instance, "MMap1")->getFlags() & AM_AudioFlagAlwaysActive, 0u);
}

TEST(DrumkrakeAudioMan, InstancesBuildTheirOwnGraphs)
{
    // Both instances are alive at the same time, so equal addresses could only mean shared objects
    // and not memory that was used again.
    auto first = makeInstance();
    auto second = makeInstance();
    auto* osc1 = moduleOf<Vindrel_Osc>(*first, "PhsIV");
    auto* osc2 = moduleOf<Vindrel_Osc>(*second, "PhsIV");
    ASSERT_TRUE(osc1 && osc2);
    EXPECT_NE(osc1, osc2);
    EXPECT_NE(osc1->getParams(), osc2->getParams());
    EXPECT_EQ(Drumkrake_AudioMan::triggerSourceNames()[0].view(), "Gate");
    EXPECT_EQ(Drumkrake_AudioMan::triggerSourceNames()[4].view(), "ModSeq2");
}

TEST(DrumkrakeAudioMan, CatalogueReachesTheParameterBlock)
{
    auto instance = makeInstance();
    auto* osc = moduleOf<Vindrel_Osc>(*instance, "PhsIV");
    ASSERT_NE(osc, nullptr);
    // The table below takes addresses inside this block before any value is set, so the test also
    // depends on the block staying where it is while parameters are written.
    Vindrel_OscParams& p = *osc->getParams();
    // The field's type is erased to fit integers and floats into one table; the flag says how to
    // read it back. A wrong flag would compare the bits of one type as the other.
    struct Case {
        const char* module;
        const char* code;
        float value;
        const void* field;
        bool integer;
    };
    // Names count from 1 and arrays from 0: "Osc2" writes volume[1], "Input2" writes
    // lagInputs[0][1], and "V8_16" is the last step of the eighth snapshot, snapshots[7][15].
    const Case cases[] = {
        {"Osc2", "Vol", 70.0f, &p.volume[1], false},      {"Osc1", "PMSrc", 9.0f, &p.pmSource[0], true},
        {"Multi2", "Gain12", 40.0f, &p.gain12[1], false}, {"Filt1", "Cutoff", 96.0f, &p.cutoff[0], false},
        {"Lag1", "Input2", 12.0f, &p.lagInputs[0][1], true}, {"Seq1", "SnMS", 31.0f, &p.snapshotModSource, true},
        {"Seq1", "V8_16", -40.0f, &osc->getSequencerStore().snapshots[7][15], false},
        {"PhsIV", "OutSrc2", 16.0f, &p.outSource2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.module) + " " + c.code);
        const int index = instance->getParameterIndex(c.module, c.code);
        ASSERT_GE(index, 0);
        instance->setParameterValue(index, false, c.value);
        if (c.integer)
            EXPECT_EQ(*static_cast<const int32_t*>(c.field), static_cast<int32_t>(c.value));
        else
            EXPECT_FLOAT_EQ(*static_cast<const float*>(c.field), c.value);
    }
    // Run-time maxima of the source selectors.
    for (const auto& [module, code] : {std::pair{"Lag1", "Input"}, {"Filt1", "FMSrc"}, {"Multi1", "In2B"},
                                       {"Osc2", "FSrc"}, {"Seq1", "SnMS"}, {"PhsIV", "Qtz1S"}}) {
        SCOPED_TRACE(std::string(module) + " " + code);
        const ParamDef* def = instance->findParameter(module, code);
        ASSERT_NE(def, nullptr);
        // The selectors' values run from 0 to 74, which is why 75 names are expected below. The
        // limit depends on the sources of the finished graph, so adding or removing a source
        // changes both numbers.
        EXPECT_EQ(def->maximum, 74.0f);
        const int index = instance->getParameterIndex(module, code);
        const FixedString32* names = nullptr;
        EXPECT_EQ(instance->getParameterValueNames(index, &names, false), 75);
    }
}

TEST(DrumkrakeAudioMan, TunedRoutineOnceTheHostGivesARate)
{
    // The circuits fetch the routine while the rate is still 0; the adapter's
    // activation at 32 kHz must bring the tuned routine in.
    auto instance = makeInstance();
    auto* voices = moduleOf<AM_VoiceCircuit>(*instance, "VCC");
    auto* osc = moduleOf<Vindrel_Osc>(*instance, "PhsIV");
    ASSERT_TRUE(voices && osc);
    // The routine is stored in the voice circuit's entry for the module, so the test has to look
    // there and not at the module to see which one would be called.
    const int entry = voices->findEntryIndex(osc);
    ASSERT_GE(entry, 0);
    EXPECT_EQ(voices->getEntry(entry)->routine, &Vindrel_Osc::renderVoiceDirect);

    activate(*instance, 32000.0f);
    // The entry is read only after this call, which brings pending changes into the circuit. The
    // untuned routine was confirmed just before, so the comparison that follows shows an actual
    // switch.
    voices->applyPendingChanges(instance->getEngineData());
    EXPECT_EQ(voices->getEntry(entry)->routine, &Vindrel_Osc::renderVoiceTuned);
    // The tuned rate need not be the host's: 32000 gives 36000 here, whereas the next test gets
    // exactly 44100 and 96000 for those rates.
    EXPECT_EQ(osc->getParams()->tunedRate, 36000.0f);
}

TEST(DrumkrakeAudioMan, InstancesAtTwoRatesKeepTheirOwnTuning)
{
    // Two instances render in turn at 44.1 and 96 kHz; each keeps the spline
    // of its own rate, the one an instance at that rate builds alone.
    Player low(44100.0f);
    Player high(96000.0f);
    low.note(60.0f, 100.0f);
    high.note(67.0f, 100.0f);
    // Blocks of the two instances alternate, so a tuning table kept in shared storage would be
    // overwritten by the other rate before the checks.
    for (int b = 0; b < 20; ++b) {
        low.render(EngineData::kSamplesPerBuffer);
        high.render(EngineData::kSamplesPerBuffer);
    }
    const auto tuning = [](Player& player) { return moduleOf<Vindrel_Osc>(*player.instance, "PhsIV")->getParams(); };
    EXPECT_EQ(tuning(low)->tunedRate, 44100.0f);
    EXPECT_EQ(tuning(high)->tunedRate, 96000.0f);
    for (Player* played : {&low, &high}) {
        // The reference is a fresh instance at the same rate that was never mixed with another one
        // during rendering. The comparison is bit for bit, so even a rounding difference would
        // count.
        Player alone(played->engine().sampleRate);
        SCOPED_TRACE(alone.engine().sampleRate);
        EXPECT_EQ(std::memcmp(tuning(*played)->filterTuning, tuning(alone)->filterTuning,
                              sizeof(Vindrel_OscParams::filterTuning)),
                  0);
    }
    // Shows that the table really depends on the rate; if both were equal, the comparisons above
    // would pass with shared tuning too.
    EXPECT_NE(std::memcmp(tuning(low)->filterTuning, tuning(high)->filterTuning, sizeof(Vindrel_OscParams::filterTuning)),
              0);
}

TEST(DrumkrakeAudioMan, NoteSoundsThroughTheBlockRoutineAndEndsAfterItsRelease)
{
    PlainFloatingPoint plain;
    Player player;
    // Turns times into sample counts: kRate / 10 is 4800 samples or 100 ms. In the products
    // further down the multiplication comes first, as 40 / 1000 alone would be 0 in integers.
    constexpr int kRate = 48000;
    player.render(kRate / 10);
    // An idle instance is silent: the voice circuit's display voice renders
    // the oscillator for its control outputs only.
    EXPECT_EQ(peak(player.left, 0, player.left.size()), 0.0f);
    EXPECT_EQ(peak(player.right, 0, player.right.size()), 0.0f);

    player.note(60.0f, 100.0f);
    player.render(kRate / 2);
    // The voice's number is kept from the time it plays, because after the release the voice has
    // to be found again to see that it is free.
    const int voice = player.playingVoice();
    ASSERT_GE(voice, 0);
    EXPECT_EQ(player.soundingVoices(), 1);
    const std::size_t held = player.left.size();
    // Looks at the last quarter second of the held note only, 12000 samples, so the attack alone
    // cannot satisfy the check: the sound has to last.
    EXPECT_GT(peak(player.left, held - kRate / 4, held), 0.01f);
    EXPECT_GT(peak(player.right, held - kRate / 4, held), 0.01f);

    // The default patch's ENV1 release (15) from full level takes about 70 ms;
    // the mixers then end the voice.
    player.note(60.0f, 0.0f);
    // Brackets the end of the release from both sides. After 1920 samples, 40 ms, the voice must
    // still sound; after 2880 more, 100 ms in all, it must be gone. With a release of about 70 ms
    // neither check sits close to the limit.
    player.render(kRate * 40 / 1000);
    EXPECT_EQ(player.soundingVoices(), 1);
    player.render(kRate * 60 / 1000);
    EXPECT_EQ(player.soundingVoices(), 0);
    EXPECT_EQ(player.voices->getVoice(voice)->state, VoiceState::Free);

    // The delay's tail dies away without subnormal states.
    player.render(3 * kRate);
    // The scan covers the whole recording of both channels, so the note itself has to be finite
    // and free of subnormals as well as the tail.
    for (const std::vector<float>* channel : {&player.left, &player.right}) {
        int bad = 0;
        for (float x : *channel)
            bad += !std::isfinite(x) || isSubnormal(x) ? 1 : 0;
        EXPECT_EQ(bad, 0);
    }
}

TEST(DrumkrakeAudioMan, PatternGatesTakeTheVelocityOfTheStepThatOpensThem)
{
    // ENV1 follows the first sequencer lane ("ModSeq1"); every gate-on asks
    // the oscillator module for the lane's step value as its velocity.
    Player player;
    Drumkrake_AudioMan& instance = *player.instance;
    // Value 3 selects "ModSeq1", the first lane; the assertion on the linked source below makes
    // sure the choice took effect before any velocity is judged.
    setParameter(instance, "ENV1", "Trig", 3.0f);
    setParameter(instance, "Seq1", "Div", 16.0f);
    auto* osc = moduleOf<Vindrel_Osc>(instance, "PhsIV");
    auto* envelope = moduleOf<Vindrel_ADSR>(instance, "ENV1");
    ASSERT_EQ(envelope->getLinkedSource(), osc);
    const float steps[Vindrel_SequencerStore::kSteps] = {50, 0, 80, 0, -20, 30, 30, 0};
    // All snapshots get the same steps, so the result does not depend on which of them is playing.
    // Steps the list above leaves out are zero by the rules of initialization.
    for (auto& snapshot : osc->getSequencerStore().snapshots)
        std::copy(std::begin(steps), std::end(steps), snapshot);

    // The note's own velocity is full, unlike any step value, so an envelope that took it instead
    // of the step's would be noticed.
    player.note(60.0f, 127.0f);
    player.render(EngineData::kSamplesPerBuffer);
    const int voice = player.playingVoice();
    ASSERT_GE(voice, 0);
    std::vector<float> velocities;
    int32_t trigger = 0;
    // Runs until the first lane has passed its first eight steps. The limit of 400 blocks ends the
    // loop if the sequencer does not advance; the count of velocities then reports the failure.
    for (int b = 0; b < 400 && osc->getVoiceState(voice)->lastStep[0] < 8; ++b) {
        player.render(EngineData::kSamplesPerBuffer);
        const Vindrel_ADSRVoiceRecord& record = *envelope->voiceRecord(voice);
        // Takes the velocity when the trigger goes from zero to nonzero between two looks. The
        // remembered trigger starts at 0, so a gate already opened by the block rendered before
        // the loop is still counted as the first one.
        if (record.trigger != 0 && trigger == 0)
            velocities.push_back(record.triggerVelocity);
        trigger = record.trigger;
    }
    // Gates open at steps 0, 2 and 5 (6 continues the gate of 5).
    const std::size_t opening[] = {0, 2, 5};
    // With the steps above the three velocities are 0.5, 0.8 and 0.3. The negative step 4 opens no
    // gate, and step 6 adds no entry because the trigger stays up from step 5.
    ASSERT_EQ(velocities.size(), std::size(opening));
    for (std::size_t i = 0; i < std::size(opening); ++i)
        EXPECT_FLOAT_EQ(velocities[i], 0.01f * steps[opening[i]]) << i;
}

// The module's own definition behind a catalogue record.
const ParamDef* definitionOf(Drumkrake_AudioMan& instance, const ParamDef& record)
{
    // Goes back to the module through the record's own indices. The definition found there is
    // without the catalogue's adjustments, which makes it the baseline to compare an adjusted
    // record with.
    AM_AudioObject* module = instance.findModuleByIndex(record.moduleId);
    return module != nullptr ? module->getParameterInfo(record.indexInModule) : nullptr;
}

TEST(DrumkrakeAudioMan, CatalogueFlagAdjustments)
{
    // Each record's flags are its module's definition with the operation's
    // bits cleared and set; a misspelt name would be skipped silently, so
    // every named record must exist.
    constexpr uint32_t kAutomatable = 1u << 2;
    constexpr uint32_t kLearnable = 1u << 3;
    // An operation is applied as clear first, then set, so a bit named in both would end up set.
    // The last member asks for an additional look at the record's revision, which is held in its
    // order field.
    struct Operation {
        uint32_t clears;
        uint32_t sets;
        bool revisionZero;
    };
    constexpr Operation kNotAutomatable{kAutomatable | kLearnable, (1u << 8) | (1u << 24), false};
    constexpr Operation kNotAutomatableKept{kAutomatable | kLearnable, 1u << 24, false};  // saved still
    constexpr Operation kNotLearnable{kLearnable, 1u << 24, false};
    constexpr Operation kHidden{kAutomatable | kLearnable, (1u << 24) | (1u << 28), false};
    constexpr Operation kAutomatableRevision0{0, kAutomatable, true};  // the module's revision, 0, is kept
    struct Row {
        const char* module;
        std::vector<const char*> names;
        Operation operation;
    };
    const Row rows[] = {
        {"VCC", {"Voicing", "Vc1", "Vc2", "Vc3", "Vc4", "Vc5", "Vc6", "Vc7", "Vc8"}, kNotAutomatable},
        {"VCC", {"ContEn", "MTunS"}, kNotLearnable},
        {"VCC", {"QtzKeys"}, kHidden},
        {"VCA1", {"Pan"}, kNotAutomatable},
        {"VCA2", {"Pan", "AttS"}, kNotAutomatable},
        {"VCA1", {"ModDpt"}, kNotAutomatableKept},
        {"VCA2", {"ModDpt"}, kNotAutomatableKept},
        {"VCA1", {"ModSrc"}, kNotLearnable},
        {"VCA2", {"ModSrc"}, kNotLearnable},
        {"ENV1", {"CRate", "FRRng"}, kNotAutomatable},
        {"ENV1", {"Attr", "Lag"}, kNotLearnable},
        {"ENV2", {"CRate", "FRRng"}, kNotAutomatable},
        {"ENV2", {"Attr", "Lag"}, kNotLearnable},
        {"Filt1", {"DCBlk"}, kNotAutomatable},
        {"Delay1", {"Difus"}, kNotAutomatable},
        {"PhsIV", {"FiltLk"}, kNotAutomatable},
        {"PhsIV", {"FiltHP", "FiltPr", "FiltSat", "InvSrc2", "RecSrc2", "FTTmp"}, kNotLearnable},
        {"Multi1", {"In1A", "In1B", "InRM", "In2A", "In2B"}, kAutomatableRevision0},
        {"Multi2", {"In1A", "In1B", "InRM", "In2A", "In2B"}, kAutomatableRevision0},
        {"PCore", {"SBase", "Swing"}, kNotLearnable},
        {"Scope1", {"cs1", "cs2", "frq", "Inp", "Mod", "Mode", "pc", "scl"}, kNotLearnable},
        {"LFO1", {"Swing"}, kHidden},
    };
    // The catalogue is built without a line of log: making the mixer inputs
    // automatable once logged ten "makeAutomatable implicitly sets the
    // revision ... but it was 0 anyways" warnings for every instance.
    static std::vector<std::string>* logged = nullptr;
    // The observer captures nothing and reaches this vector through the static pointer. The vector
    // is local, so the observer has to be removed before the test ends; that happens as soon as
    // the instance is built.
    std::vector<std::string> lines;
    logged = &lines;
    AM_LoggerTesting::setWriteObserver([](const char* text, std::size_t length) { logged->emplace_back(text, length); });
    auto instance = makeInstance();
    AM_LoggerTesting::setWriteObserver(nullptr);
    for (const std::string& line : lines)
        EXPECT_EQ(line.find("makeAutomatable"), std::string::npos) << line;
    int named = 0;
    for (const Row& row : rows) {
        for (const char* name : row.names) {
            SCOPED_TRACE(std::string(row.module) + " " + name);
            ++named;
            const ParamDef* record = instance->findParameter(row.module, name);
            ASSERT_NE(record, nullptr);
            const ParamDef* own = definitionOf(*instance, *record);
            ASSERT_NE(own, nullptr);
            // Comparing the whole word also catches a bit changed by mistake. If a module's flags
            // were 0xC, both automatable and learnable, the first operation would have to give
            // 0x1000100: bits 2 and 3 gone, bits 8 and 24 added.
            EXPECT_EQ(record->flags, (own->flags & ~row.operation.clears) | row.operation.sets);
            if (row.operation.revisionZero) {
                EXPECT_EQ(record->order, 0);
            }
        }
    }
    // The number of names in the table. It guards the table itself: a name lost or added while
    // editing is noticed even if each remaining one passes, so it changes together with the rows.
    EXPECT_EQ(named, 57);
    // Records no row names keep their module's flags.
    for (const auto& [module, name] : {std::pair{"VCC", "Voices"}, {"ENV1", "Atk"}, {"VCA1", "AttS"}}) {
        SCOPED_TRACE(std::string(module) + " " + name);
        const ParamDef* record = instance->findParameter(module, name);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->flags, definitionOf(*instance, *record)->flags);
    }
}

TEST(DrumkrakeAudioMan, CatalogueRangesDefaultsAndLongName)
{
    auto instance = makeInstance();
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value; the message
    // names the module and parameter that were not found.
    const auto record = [&](const char* module, const char* name) {
        const ParamDef* found = instance->findParameter(module, name);
        EXPECT_NE(found, nullptr) << module << " " << name;
        return found;
    };
    EXPECT_EQ(record("VCC", "Voices")->defaultValue, 4.0f);
    EXPECT_EQ(record("VCC", "MuCore")->maximum, 0.0f);

    // Fixed to their source: minimum, maximum and default are its index.
    for (const auto& [selector, source] : {std::pair{"StkSrc", "StackVoice"}, {"AltSrc", "Alternate"},
                                           {"RandSrc", "Random"}, {"MM1Src", "MMap1"}}) {
        SCOPED_TRACE(selector);
        // The position is looked up and not written as a number, so the test stays valid when
        // sources are added before this one. With equal minimum and maximum the selector has a
        // single possible value.
        const int index = instance->getModSourceIndex(source);
        ASSERT_GT(index, 0);
        const ParamDef* def = record("PhsIV", selector);
        EXPECT_EQ(def->minimum, static_cast<float>(index));
        EXPECT_EQ(def->maximum, static_cast<float>(index));
        EXPECT_EQ(def->defaultValue, static_cast<float>(index));
    }
    for (const char* mixer : {"VCA1", "VCA2"}) {
        EXPECT_EQ(record(mixer, "PanDpt")->longNameView(), "Pan/Mod") << mixer;
    }

    // No source behind "CV2", the last one of this graph.
    const int cv2 = instance->getModSourceIndex("CV2");
    // The limit is the index of the last source itself, so "CV2" can still be chosen while
    // anything beyond it cannot.
    ASSERT_GT(cv2, 0);
    for (const auto& [module, name] : {std::pair{"LFO1", "DMS1"}, {"LFO1", "FMS1"}, {"MMap1", "MSrc"},
                                       {"ENV1", "RMSrc"}, {"ENV2", "RMSrc"}, {"ENV1", "LMSrc"}, {"ENV2", "LMSrc"}}) {
        EXPECT_EQ(record(module, name)->maximum, static_cast<float>(cv2)) << module << " " << name;
    }
    EXPECT_EQ(record("LFO1", "DMD1")->defaultValue, 0.0f);

    // Only the catalogue's copy changes.
    EXPECT_EQ(definitionOf(*instance, *record("VCA1", "PanDpt"))->longNameView(), "PanModDepth");
}

// An instance whose catalogue look-up misses PhsIV "AltSrc".
class MissingSelectorInstance : public Drumkrake_AudioMan {
public:
    MissingSelectorInstance() : Drumkrake_AudioMan(kDrumkrakePluginId) {}
    // Hides one record and passes all other look-ups on. The adjustments meet the gap because they
    // look records up through this virtual function; the test's own calls go through it too.
    const ParamDef* findParameter(const char* module, const char* name) override
    {
        if (std::strcmp(module, "PhsIV") == 0 && std::strcmp(name, "AltSrc") == 0)
            return nullptr;
        return Drumkrake_AudioMan::findParameter(module, name);
    }
};

TEST(DrumkrakeAudioMan, SecondStageEndsAtTheFirstMissingRecord)
{
    MissingSelectorInstance instance;
    instance.setPluginFormat("CLAP");
    instance.createCoreObjects();
    // The steps before the missing record hold, none after it.
    EXPECT_EQ(instance.findParameter("VCC", "Voices")->defaultValue, 4.0f);
    // "StkSrc" is handled directly before the hidden "AltSrc" and "RandSrc" directly after it, so
    // these two show exactly where the second stage stops.
    EXPECT_EQ(instance.findParameter("PhsIV", "StkSrc")->maximum,
              static_cast<float>(instance.getModSourceIndex("StackVoice")));
    const ParamDef* random = instance.findParameter("PhsIV", "RandSrc");
    // An untouched selector still has its module's range, which starts at 0, and not the single
    // value it would be fixed to.
    EXPECT_EQ(random->minimum, 0.0f);
    EXPECT_NE(random->maximum, static_cast<float>(instance.getModSourceIndex("Random")));
    EXPECT_EQ(instance.findParameter("VCA1", "PanDpt")->longNameView(), "PanModDepth");
    EXPECT_NE(instance.findParameter("LFO1", "DMS1")->maximum, static_cast<float>(instance.getModSourceIndex("CV2")));
    // The first stage is complete.
    EXPECT_EQ(instance.findParameter("LFO1", "Swing")->flags & (1u << 28), 1u << 28);
}

TEST(DrumkrakeAudioMan, NewInstanceStartsWithTheDefaultPatch)
{
    // Values of the embedded patch that differ from the modules' own
    // defaults; the catalogue declares them as its defaults (a host's reset
    // gives the starting sound), except the scope's, which no host sees.
    struct Row {
        const char* module;
        const char* name;
        float value;
    };
    const Row rows[] = {
        {"VCC", "Voices", 4.0f},  {"ENV1", "Rel", 15.0f},   {"ENV2", "Sus", 50.0f}, {"LFO1", "Sync", -2.0f},
        {"LFO1", "Rate", 2.5f},   {"Osc1", "PDVal", 100.0f}, {"Scope1", "frq", -4.0f}, {"Delay1", "LDel", 3.0f},
        {"Delay1", "CVol", 10.0f}, {"Delay1", "FeedB", 35.0f}, {"Delay1", "HP", 25.0f}, {"Delay1", "LP", 75.0f},
    };
    auto instance = makeInstance();
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.module) + " " + row.name);
        const int index = instance->getParameterIndex(row.module, row.name);
        ASSERT_GE(index, 0);
        // Both sides are booleans: the default must equal the patch value for each row except the
        // scope's, where it must differ. The value itself has to match in all rows, as checked
        // next.
        EXPECT_EQ(instance->getParameterRecord(index, false)->defaultValue == row.value,
                  std::string_view(row.module) != "Scope1");
        EXPECT_EQ(instance->getParameterValue(index, false), row.value);
    }
    // The patch's own binary section keeps the labels the modules made.
    EXPECT_STREQ(moduleOf<Vindrel_ADSR>(*instance, "ENV1")->getLabel(), "ADSR 1");
    EXPECT_STREQ(moduleOf<Vindrel_ADSR>(*instance, "ENV2")->getLabel(), "ADSR 2");
    EXPECT_STREQ(moduleOf<Vindrel_Filter>(*instance, "Filt1")->getLabel(), "Filter 1");

    // The text is read whole and cleanly: its binary section decodes and
    // every block its lines name exists.
    const std::string_view text = Drumkrake_AudioMan::defaultPatchText();
    // The terminator lies just behind the view, so the text can also be used as a C string. The
    // strlen check after it adds that no zero byte occurs earlier, which would cut the text short
    // for such a reader.
    EXPECT_EQ(text.data()[text.size()], '\0');
    EXPECT_EQ(std::strlen(text.data()), text.size());
    EXPECT_TRUE(text.starts_with("#AM=Vindrel\n#Vers=10006\n"));
    const std::string copy(text);
    const AM_PatchReadResult read = instance->getParaMan()->readPatch(copy.data(), static_cast<int>(copy.size()), 0);
    EXPECT_EQ(read.problems, 0u);
    EXPECT_TRUE(read.binarySection);
}

// Records the patch loads of the start-up.
class LoadRecordingInstance : public Drumkrake_AudioMan {
public:
    explicit LoadRecordingInstance(std::uint32_t id) : Drumkrake_AudioMan(id) {}
    // Notes the arguments before it hands them on, so a load that fails is recorded too. The text
    // pointer is stored as it came, without a copy, which lets the test compare it with the
    // address of the embedded text.
    bool loadPatchFromMemory(const char* text, std::int32_t length, std::int32_t mode) override
    {
        loads.push_back({text, length, mode});
        return Drumkrake_AudioMan::loadPatchFromMemory(text, length, mode);
    }
    struct Load {
        const char* text;
        std::int32_t length;
        std::int32_t mode;
    };
    std::vector<Load> loads;
};

TEST(DrumkrakeAudioMan, StartUpLoadsTheEmbeddedTextWithItsOwnLength)
{
    // The copy takes the text's own length (no byte past the embedded array;
    // the sanitizer build checks the read) as a preset (mode 0).
    LoadRecordingInstance product(kDrumkrakePluginId);
    product.setPluginFormat("CLAP");
    product.createCoreObjects();
    ASSERT_EQ(product.loads.size(), 1u);
    // Compares the pointers, not the characters: the load must be given the embedded array itself.
    EXPECT_EQ(product.loads[0].text, Drumkrake_AudioMan::defaultPatchText().data());
    EXPECT_EQ(product.loads[0].length, static_cast<std::int32_t>(Drumkrake_AudioMan::defaultPatchText().size()));
    EXPECT_EQ(product.loads[0].mode, 0);

    // Under another id: no patch, and the catalogue keeps its definitions.
    LoadRecordingInstance foreign(kForeignId);
    foreign.setPluginFormat("CLAP");
    foreign.createCoreObjects();
    EXPECT_TRUE(foreign.loads.empty());
    // In the product this record loses its learnable flag, so unchanged flags here show that the
    // adjustments were skipped and not merely without effect.
    const ParamDef* record = foreign.findParameter("PCore", "SBase");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->flags, definitionOf(foreign, *record)->flags);
}

// Fault injection: the n-th tracked allocation from arming on fails.
std::atomic<int> gAllocationsLeft{-1};
// fetch_sub returns the count before the subtraction, so just the call that finds 0 fails. Armed
// with 3, calls see 3, 2, 1 and 0: the fourth allocation fails, and later ones see negative
// numbers and succeed.
bool failCountedAllocation(std::uint64_t)
{
    return gAllocationsLeft.fetch_sub(1) == 0;
}

TEST(DrumkrakeAudioMan, FailedBuildLeavesNoHalfBuiltGraph)
{
    // Every allocation of the build fails once in turn: the instance then has
    // no module of the graph, and nothing leaks (the sanitizer build checks).
    bool completed = false;
    int builds = 0;
    // Each turn moves the failure one allocation further, until a build needs no more than failAt
    // allocations and completes. The upper limit keeps a build that does not complete from looping
    // for ever.
    for (int failAt = 0; !completed && failAt < 2000; ++failAt, ++builds) {
        SCOPED_TRACE(failAt);
        Drumkrake_AudioMan instance(kDrumkrakePluginId);
        gAllocationsLeft.store(failAt);
        setTrackedAllocFailureHook(&failCountedAllocation);
        // Called directly, without createCoreObjects, which is why the expected list below has no
        // "PCore".
        instance.buildModules();
        // Removed before anything is inspected, so that the checks' own work cannot meet the
        // failure or disturb the count.
        setTrackedAllocFailureHook(nullptr);
        // A count that is still 0 or more means that no allocation was made to fail. If the build
        // makes N allocations, failAt = N leaves exactly 0 and counts as complete, while N - 1
        // fails the last one and leaves -1.
        completed = gAllocationsLeft.load() >= 0;
        // May be null when one of the first allocations failed, so the list of children is read
        // only if the circuit exists.
        AM_MainLoopCircuit* main = instance.getMainCircuit();
        const std::vector<std::string> ids = main != nullptr ? childIds(main) : std::vector<std::string>{};
        if (completed) {
            EXPECT_EQ(ids, (std::vector<std::string>{"VCC", "Seq1", "Scope1", "Delay1"}));
        } else {
            EXPECT_TRUE(ids.empty());
            // No module of the graph stays registered with the instance's host.
            AM_ObjectHost* host = instance.getOwnHost();
            for (int i = 0; host != nullptr && i < host->getCount(); ++i) {
                auto* object = dynamic_cast<AM_AudioObject*>(host->getEntry(i).object);
                // The main circuit may remain registered after a failure, but no other audio
                // object may: an entry for a destroyed module would leave the host with a dangling
                // pointer.
                EXPECT_TRUE(object == nullptr || object == main) << object->getName();
            }
        }
    }
    EXPECT_TRUE(completed);
    // At least one block per module of the graph, each made to fail once.
    EXPECT_GT(builds, 15);
}


// A Num written while blocks render (a learned controller writes it on the
// audio thread) is built on the main thread: the block asks the audio
// manager's timer tick for it, and the next block takes the new tables.
TEST(DrumkrakeAudioMan, MapperTablesOfANumChangedWhileRenderingAreBuiltAtTheTimerTick)
{
    Player player;
    auto* mapper = moduleOf<AM_ModMapper>(*player.instance, "MMap1");
    ASSERT_NE(mapper, nullptr);
    player.note(60.0f, 100.0f);
    // Brings the mapper to rest first: blocks ask for the initial tables, the timer tick builds
    // them, and one more block takes them over. Only then do the two counters read below make a
    // usable starting point.
    player.render(EngineData::kSamplesPerBuffer * 4, false);
    player.instance->onTimer();
    player.render(EngineData::kSamplesPerBuffer, false);
    ASSERT_EQ(mapper->getFrontStepCount(), 128);
    const int prepared = mapper->getPreparedBuildCount();
    const int deferred = mapper->getDeferredUpdateCount();

    // Written straight into the mapper's data, past the instance's setter, so the change has to be
    // counted by hand on the next line for the rendering side to look for it.
    mapper->getMapperData()->num = 0;  // n = 2, with no change notification
    AM_countStorageWrite(player.engine().storageWrites);
    // Two blocks see the same change but only one deferred update may be counted, so a pending
    // request is not repeated for each block. Until the tick the old tables with 128 steps stay in
    // use, and the audio side must not build any itself.
    player.render(EngineData::kSamplesPerBuffer * 2, false);
    EXPECT_EQ(mapper->getFrontStepCount(), 128);
    EXPECT_EQ(mapper->getDeferredUpdateCount(), deferred + 1);
    EXPECT_EQ(mapper->getPreparedBuildCount(), prepared);
    EXPECT_EQ(mapper->getAudioBuildCount(), 0);

    // The tick builds the tables but does not put them in use; the following block does, and from
    // then on the oscillator's tap map must point at the new front bank.
    player.instance->onTimer();
    EXPECT_EQ(mapper->getPreparedBuildCount(), prepared + 1);
    player.render(EngineData::kSamplesPerBuffer, false);
    EXPECT_EQ(mapper->getFrontStepCount(), 2);
    EXPECT_EQ(moduleOf<Vindrel_Osc>(*player.instance, "PhsIV")->getTapMap(1), mapper->getFrontBank());
}

// The oscillator compares its copy of its parameter block only when the
// instance's count of storage writes moved: after a write through each
// writer of the block it plays, bit for bit, what an oscillator comparing at
// every call plays (the instance without a count), and the write is heard.
TEST(DrumkrakeAudioMan, TheOscillatorFollowsEveryWriterOfItsBlock)
{
    // The writers are plain function pointers, so the lambdas below cannot capture and get what
    // they need from the Player they are given.
    struct Case {
        const char* what;
        void (*write)(Player&);
    };
    const Case cases[] = {
        {"a smoothed host set", [](Player& p) { setParameter(*p.instance, "Osc1", "Tune", 7.0f); }},
        {"a selector set", [](Player& p) { setParameter(*p.instance, "PhsIV", "OutSrc1", 9.0f); }},
        {"a preset load",
         [](Player& p) {
             EXPECT_TRUE(loadPreset(p, editedPatchText("", {{"Osc1", "Tune", "12.00"}, {"PhsIV", "OutSrc1", "9"}})));
         }},
        {"a rate change: the module's own tuning", [](Player& p) { activate(*p.instance, 44100.0f); }},
        {"a direct write that counts itself",
         [](Player& p) {
             // Bypasses the setter, so without the count on the next line the oscillator would
             // have no sign that its copy of the block is out of date.
             moduleOf<Vindrel_Osc>(*p.instance, "PhsIV")->getParams()->outSource1 = 9;
             AM_countStorageWrite(p.engine().storageWrites);
         }},
    };
    // Plays the same sequence for each combination of the two flags. The count is taken away
    // before the first block, so that instance compares its block from the start, and the write
    // falls into a held note, where an outdated copy would be audible.
    const auto play = [](const Case& c, bool counted, bool written) {
        Player player;
        if (!counted)
            player.engine().storageWrites = nullptr;
        player.render(2048, false);
        player.note(60.0f, 100.0f);
        player.render(2400, false);
        if (written)
            c.write(player);
        player.render(4800);
        return player.left;
    };
    // Compares the bytes, so 0.0 and -0.0 count as different. The lengths are compared first
    // because memcmp must not read past the shorter recording.
    const auto sameBits = [](const std::vector<float>& a, const std::vector<float>& b) {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<float> counted = play(c, true, true);
        EXPECT_TRUE(sameBits(counted, play(c, false, true)));
        // The run without the write is the control: were it equal, the agreement above would prove
        // nothing, since both instances could have missed the write.
        EXPECT_FALSE(sameBits(counted, play(c, true, false)));
    }
}

} // namespace
