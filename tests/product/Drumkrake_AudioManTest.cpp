#include "product/Drumkrake_AudioMan.h"

#include "AudioModulesFrame/AM_EngineData.h"
#include "AudioModulesFrame/AM_MainLoopCircuit.h"
#include "AudioModulesFrame/AM_ModMapper.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "AudioModulesFrame/AM_PluginDescription.h"
#include "AudioModulesFrame/AM_SimpleVoiceMixer.h"
#include "AudioModulesFrame/AM_VoiceCircuit.h"
#include "ObjectLibrary/AM_TrackedAlloc.h"
#include "product/AM_Lfo.h"
#include "product/Vindrel_Filter.h"
#include "product/Vindrel_Lag.h"
#include "product/Vindrel_ModOsc.h"
#include "product/Vindrel_Multiple.h"
#include "product/Vindrel_Osc.h"
#include "product/Vindrel_Sequencer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kForeignId = AM_fourCharCode("TaXx");

std::unique_ptr<Drumkrake_AudioMan> makeInstance(std::uint32_t id = kDrumkrakePluginId)
{
    auto instance = std::make_unique<Drumkrake_AudioMan>(id);
    instance->setPluginFormat("CLAP");
    instance->setHostName("TestHost");
    instance->createCoreObjects();
    return instance;
}

std::vector<std::string> childIds(AM_AudioObject* parent)
{
    std::vector<std::string> ids;
    for (AM_AudioObject* child = parent->getFirstAudioChild(); child != nullptr; child = child->getNextAudioSibling())
        ids.emplace_back(child->getShortName());
    return ids;
}

template <typename Module>
Module* moduleOf(Drumkrake_AudioMan& instance, const char* id)
{
    return dynamic_cast<Module*>(AM_AudioObject::findByShortName(instance.getMainCircuit(), id));
}

TEST(DrumkrakeAudioMan, ProductIdentity)
{
    Drumkrake_AudioMan product(kDrumkrakePluginId);
    const PluginIdentity& identity = *product.getPluginIdentity();
    EXPECT_STREQ(identity.displayName, "Drumkrake 1.0.2");
    EXPECT_STREQ(identity.pluginName, "Drumkrake");
    EXPECT_STREQ(identity.componentName, "Drumkrake");
    EXPECT_STREQ(identity.makerName, "tarvo");
    EXPECT_EQ(identity.productVersion, 0x10002);
    EXPECT_STREQ(Drumkrake_AudioMan::versionText(), "1.0.2");

    Drumkrake_AudioMan foreign(kForeignId);
    EXPECT_STREQ(foreign.getPluginIdentity()->displayName, "AM_Plugin");
    EXPECT_STREQ(foreign.getPluginIdentity()->pluginName, "AM_Plugin");
    EXPECT_STREQ(foreign.getPluginIdentity()->componentName, "Drumkrake");
    EXPECT_FALSE(foreign.isProductInstance());
}

TEST(DrumkrakeAudioMan, ForeignIdHasNoSynthesizer)
{
    auto instance = makeInstance(kForeignId);
    ASSERT_EQ(instance->getInitState(), AM_AudioMan::kReady);
    EXPECT_EQ(childIds(instance->getMainCircuit()), std::vector<std::string>{"PCore"});
    EXPECT_EQ(instance->findModule("PhsIV"), nullptr);
}

TEST(DrumkrakeAudioMan, ModuleTreeInItsOrder)
{
    auto instance = makeInstance();
    ASSERT_EQ(instance->getInitState(), AM_AudioMan::kReady);
    AM_MainLoopCircuit* main = instance->getMainCircuit();
    EXPECT_EQ(childIds(main), (std::vector<std::string>{"PCore", "VCC", "Seq1", "Scope1", "Delay1"}));
    auto* voices = moduleOf<AM_VoiceCircuit>(*instance, "VCC");
    ASSERT_NE(voices, nullptr);
    EXPECT_EQ(childIds(voices), (std::vector<std::string>{"LFO1", "MMap1", "PhsIV", "VCA1", "VCA2"}));
    auto* osc = moduleOf<Vindrel_Osc>(*instance, "PhsIV");
    ASSERT_NE(osc, nullptr);
    EXPECT_EQ(childIds(osc), (std::vector<std::string>{"Osc1", "Osc2", "Multi1", "Multi2", "Filt1", "Lag1"}));

    // Every id once, with the module's stated parameter count.
    const std::pair<const char*, int> counts[] = {
        {"VCC", voices->getParameterCount()}, {"LFO1", 13}, {"MMap1", 5},   {"PhsIV", 37}, {"Osc1", 25},
        {"Osc2", 25},  {"Multi1", 8}, {"Multi2", 8}, {"Filt1", 14},  {"Lag1", 4},    {"VCA1", 9},
        {"VCA2", 9},   {"Seq1", 171}, {"Scope1", 10}, {"Delay1", 11}};
    for (const auto& [id, count] : counts) {
        SCOPED_TRACE(id);
        AM_AudioObject* module = AM_AudioObject::findByShortName(main, id);
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(module->getParameterCount(), count);
        int found = 0;
        for (int i = 0; i < instance->getEngineData()->moduleListCount; ++i) {
            AM_AudioObject* listed = instance->getEngineData()->moduleList[i];
            found += listed != nullptr && std::string(listed->getShortName()) == id ? 1 : 0;
        }
        EXPECT_EQ(found, 1);
    }
    EXPECT_EQ(voices->getParameterCount() - voices->getCircuitParameterCount(), 34);
    EXPECT_EQ(voices->getVoiceCount(), Drumkrake_AudioMan::kVoices);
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
    auto* mapper = moduleOf<AM_ModMapper>(*instance, "MMap1");
    ASSERT_NE(mapper->getFrontBank(), nullptr);
    EXPECT_EQ(osc->getTapMap(1), mapper->getFrontBank());
    EXPECT_EQ(osc->getTapMap(2), nullptr);
    EXPECT_EQ(osc->getParams()->tapMap1, mapper->getFrontBank());  // copied by the start-up reset
}

TEST(DrumkrakeAudioMan, MixersAndLfoSettings)
{
    auto instance = makeInstance();
    auto* vca1 = moduleOf<AM_SimpleVoiceMixer>(*instance, "VCA1");
    auto* vca2 = moduleOf<AM_SimpleVoiceMixer>(*instance, "VCA2");
    ASSERT_TRUE(vca1 && vca2);
    EXPECT_EQ(vca1->getMixerData()->mixMode, 1);
    EXPECT_EQ(vca2->getMixerData()->mixMode, 1);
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
    Vindrel_OscParams& p = *osc->getParams();
    struct Case {
        const char* module;
        const char* code;
        float value;
        const void* field;
        bool integer;
    };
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
    const int entry = voices->findEntryIndex(osc);
    ASSERT_GE(entry, 0);
    EXPECT_EQ(voices->getEntry(entry)->routine, &Vindrel_Osc::renderVoiceDirect);

    EngineData& engine = *instance->getEngineData();
    engine.sampleRate = 32000.0f;
    engine.inverseSampleRate = 1.0f / 32000.0f;
    engine.sampleRateDouble = 32000.0;
    engine.secondsPerSample = 1.0 / 32000.0;
    engine.sampleRateInt = 32000;
    instance->resetProcessing();
    voices->applyPendingChanges(&engine);
    EXPECT_EQ(voices->getEntry(entry)->routine, &Vindrel_Osc::renderVoiceTuned);
    EXPECT_EQ(osc->getParams()->tunedRate, 36000.0f);
}

// Fault injection: the n-th tracked allocation from arming on fails.
std::atomic<int> gAllocationsLeft{-1};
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
    for (int failAt = 0; !completed && failAt < 2000; ++failAt, ++builds) {
        SCOPED_TRACE(failAt);
        Drumkrake_AudioMan instance(kDrumkrakePluginId);
        gAllocationsLeft.store(failAt);
        setTrackedAllocFailureHook(&failCountedAllocation);
        instance.buildModules();
        setTrackedAllocFailureHook(nullptr);
        completed = gAllocationsLeft.load() >= 0;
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
                EXPECT_TRUE(object == nullptr || object == main) << object->getName();
            }
        }
    }
    EXPECT_TRUE(completed);
    // At least one block per module of the graph, each made to fail once.
    EXPECT_GT(builds, 15);
}

} // namespace
