/*
 * Drives AM_AudioMan from construction to tear-down through a small stub product whose modules
 * record what reaches them. makeProduct sets the identification texts, then createCoreObjects
 * builds the graph and applies the product's adjustments; the tests then act through parameters,
 * messages, options or the engine data and read the result back from the recorders. Slots,
 * preference lists and the MIDI assignment map are shared process-wide, and their files lie in a
 * temporary home, so state passes from one test to the next unless a test writes its own file or
 * counts from a value read beforehand. Where tear-down order matters, tearDown follows the
 * adapters' sequence.
 */
#include "AudioModulesFrame/AM_AudioManager.h"

#include "AudioModulesFrame/AM_AudioPreferences.h"
#include "AudioModulesFrame/AM_EngineData.h"
#include "AudioModulesFrame/AM_InterComSlot.h"
#include "AudioModulesFrame/AM_MIDIAssign.h"
#include "AudioModulesFrame/AM_MainLoopCircuit.h"
#include "AudioModulesFrame/AM_ParaMan.h"
#include "AudioModulesFrame/AM_PreferencesAudio.h"
#include "AudioModulesFrame/AM_StandAloneParams.h"
#include "AudioModulesFrame/AM_StopWatch.h"
#include "AudioModulesFrame/AM_VoiceCircuit.h"
#include "ObjectLibrary/AM_Logger.h"

#include "AM_EngineTestKit.h"
#include "support/AM_TestSupport.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace AM_EngineTest;

namespace {

// A module that records the messages it is sent.
class Recorder : public FakeModule {
public:
    using FakeModule::FakeModule;
    // Keeps three message types as "type:value" text and hands every message on to the base class,
    // so recording changes no behaviour. Only type 197 has its data read as a C string; for the
    // other two the pointer is not looked at. Type 110 with value 1 gives "110:1", and type 197
    // with value 0 and "state text" gives "197:0:state text".
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override
    {
        if (type == 90 || type == 110 || type == 197)
            messages.push_back(std::to_string(type) + ":" + std::to_string(value) +
                               (type == 197 && data != nullptr ? std::string(":") + static_cast<const char*>(data) : ""));
        FakeModule::handleMessage(sender, type, value, data);
    }
    std::vector<std::string> messages;
};

// A module whose integer parameter has a name per value.
class NamedChoices : public Recorder {
public:
    using Recorder::Recorder;
    // Only parameter 0, "Mode", has names. Its range of -2 to 2 holds five integers, so name i
    // stands for value i - 2: "a" is -2, "c" is 0, "e" is 2. The returned count, the array size
    // and the range have to change together. For other parameters the count is 0 and the output
    // pointer is left untouched.
    int getParameterOptions(int index, const FixedString32** names) override
    {
        if (index != 0)
            return 0;
        *names = choices;
        return 5;
    }
    // Handed out by pointer, not copied, so the names are valid just as long as the module is.
    FixedString32 choices[5] = {makeFixedString32("a"), makeFixedString32("b"), makeFixedString32("c"),
                                makeFixedString32("d"), makeFixedString32("e")};
};

// The stub of the product hook: the identity of 'TaDk' and a small graph of
// a voice circuit with one per-voice module, a module with named choices, a
// meter and a modulation source.
class StubProduct : public AM_AudioMan {
public:
    // The null host makes the instance create its own; 10 channel buffers and 0 matrix slots are
    // the figures EngineDataFollowsItsLayout expects back from the engine data. The id and the
    // names are in place before createCoreObjects, because the preference file of the product is
    // found by them.
    StubProduct() : AM_AudioMan(nullptr, 10, 0)
    {
        setPluginId(static_cast<int32_t>(kDrumkrakePluginId));
        PluginIdentity* names = getPluginIdentity();
        std::strcpy(names->displayName, "Drumkrake 1.0.2");
        std::strcpy(names->componentName, "Drumkrake");
        std::strcpy(names->pluginName, "Drumkrake");
        names->productVersion = 65538;
    }

    // The order of the addParameter calls is part of the fixture: "Mode" has to be parameter 0
    // because NamedChoices names that index, and "Gain" parameter 1 because
    // ValuesInBothIndexSpaces looks it up by that number. Insert new parameters at the end.
    void buildModules() override
    {
        voices = new AM_VoiceCircuit(this);
        voices->setupVoices();
        // The text before the colon is the short name that lookups use ("Sel", "Lfo"), while
        // getModuleName returns the whole text.
        auto* tone = new FakeModule(this, "Tone: Voice Tone", 48, 16);
        tone->setCounts(2, 0, 0);
        voices->add(tone);
        createMainLoopCircuit(voices);
        choices = new NamedChoices(this, "Sel: Selector", 0, 32);
        choices->addParameter("Mode", AM_ParamTypeInteger, -2.0f, 2.0f, 0.0f, AM_ParamFlagPublic);
        choices->addParameter("Gain", AM_ParamTypeReal, 0.0f, 10.0f, 1.0f, AM_ParamFlagPublic);
        choices->addParameter("Level", AM_ParamTypeMeter, 0.0f, 1.0f, 0.0f);
        // A range of zero width: mapping a normalized value onto it must give 3 whatever the
        // input.
        choices->addParameter("Fixed", AM_ParamTypeReal, 3.0f, 3.0f, 3.0f, AM_ParamFlagPublic);
        choices->addParameter("Step", AM_ParamTypeParamIndex, 0.0f, 10.0f, 0.0f);
        createMainLoopCircuit(choices);
        // Added after the module has joined the main loop on purpose: the catalogue must still
        // list it, since ValuesInBothIndexSpaces looks "Count" up by name.
        choices->addParameter("Count", AM_ParamTypeInteger, 0.0f, 10.0f, 0.0f, AM_ParamFlagPublic);
        modulator = new ModSource(this, "Lfo: Modulator", 2, 0.0f);
        modulator->setAlwaysActive(true);
        createMainLoopCircuit(modulator);
    }
    // Changes the catalogue that buildModules set up, and is expected to run once per
    // createCoreObjects. Tests see its results, not the values above: "Gain" runs to 20 with
    // default 2, "Step" is public with order 7, and "Fixed" has no public number. The last call
    // names a module that does not exist and has to pass without effect.
    void adjustParameters() override
    {
        ++adjustCalls;
        setParameterRange("Sel", "Gain", 0.0f, 20.0f, 2.0f);
        makeAutomatable("Sel", "Step", 7);
        setParameterNotAutomatable("Sel", "Fixed");
        setParameterNotLearnable("Nope", "Gain");
    }

    // These accessors open state the base class keeps from the public. Arming stores 99, a value
    // the setters are not expected to leave behind, so a later reading of 0 proves that the call
    // under test restarted the countdown.
    int refreshCountdownValue() const { return refreshCountdown.load(); }
    void armRefreshCountdown() { refreshCountdown.store(99); }
    int fadeStateValue() const { return getFadeState(); }
    float fadeGainValue() const { return getFadeGain(); }

    // Null until createCoreObjects has run buildModules, so tests may follow these pointers only
    // after that.
    AM_VoiceCircuit* voices = nullptr;
    NamedChoices* choices = nullptr;
    ModSource* modulator = nullptr;
    int adjustCalls = 0;
};

// A parameter manager that only records the sets the audio manager hands it.
class SpyParaMan : public AM_ParaMan {
public:
    // Overrides setParameter without calling the base, so a set that arrives here is recorded but
    // not stored.
    explicit SpyParaMan(AM_AudioOwner* owner) : AM_ParaMan(owner, 0, 0, 0) {}
    void setParameter(int index, bool immediate, float value, float argument) override
    {
        calls.push_back({index, value});
        (void)immediate;
        (void)argument;
    }
    std::vector<std::pair<int, float>> calls;
};

// The host callback is a plain function with a context pointer, so the static member casts the
// context back to the recorder that was registered with it.
struct Callback {
    static void record(int32_t code, int32_t value, void* context)
    {
        static_cast<Callback*>(context)->calls.push_back({code, value});
    }
    std::vector<std::pair<int32_t, int32_t>> calls;
};

// Format and host name come before createCoreObjects because they are used while the graph is
// built: the parameter manager takes its API name from the format, and the host name decides
// whether modulation sources are marked as permanently used.
std::unique_ptr<StubProduct> makeProduct(const char* format = "CLAP", const char* hostName = "Test Host")
{
    auto product = std::make_unique<StubProduct>();
    product->setPluginFormat(format);
    product->setHostName(hostName);
    product->createCoreObjects();
    return product;
}

// Deletes an instance in the adapters' order.
template <class Instance>
void tearDown(std::unique_ptr<Instance>& instance)
{
    // The count is read while this instance still belongs to its slot: 1 means it is the last of
    // its id, and the shared assignment map is written then. beginShutdown comes before the delete
    // because it waits for a block in progress; deleting first could pull the engine data away
    // from a thread that is still rendering.
    if (instance->getInstanceCount() == 1)
        instance->midiAssignMapChanged();
    instance->beginShutdown();
    instance.reset();
}

// Empties the ring, so a call before the action under test discards start-up messages, and a
// second call sees only newer ones. The inter-com mutex stays locked over the whole loop and each
// text is copied before it is released, because popMessage returns a pointer rather than a string.
// A null pointer ends the loop.
std::vector<std::string> drainMessages(AM_AudioMan& instance)
{
    std::vector<std::string> texts;
    std::lock_guard<std::mutex> lock(AM_InterComObject::mutex());
    while (const char* text = instance.getInterCom()->popMessage())
        texts.emplace_back(text);
    return texts;
}

// Sends a text command the way the editor does: through "iCom"'s "iMSG".
void sendCommand(AM_AudioMan& instance, const std::string& message, const std::string& argument)
{
    // The command goes out as \@AudioMan\#message\+argument; the doubled backslashes are only C++
    // escapes. The size passed includes the terminating zero.
    const std::string text = "\\@AudioMan\\#" + message + "\\+" + argument;
    instance.getInterCom()->setParameterData(0, text.c_str(), static_cast<int>(text.size()) + 1);
}

// Only builds the path. Code that needs the folder has to create it first.
std::string supportFolder(const char* component)
{
    return AM_Test::tempHome() + "/.tarvo/" + component + "/Support";
}

// The preferences of the product in the temporary home, all four values given.
void writeProductPreferences(const char* smoothing, const char* baseLatency)
{
    // Gives all four keys, so no value from an earlier test survives in the shared list. The
    // folder is made first, since the file cannot be written without it. A failed ASSERT_TRUE
    // marks the test as failed but returns only from this helper, and the calling test runs on.
    boost::filesystem::create_directories(supportFolder("Drumkrake"));
    const std::string prefix = "V_PROPERTY name='Preference' id='0' value='AudioPrefs:";
    ASSERT_TRUE(AM_Test::writeFile(supportFolder("Drumkrake") + "/com.tarvo.Drumkrake.Preferences.txt",
                                   "V_PROPERTY name='Author' id='0' value=''\n" + prefix + "SmoothMidiCtrls:" +
                                       smoothing + "'\n" + prefix + "BaseLatencyBuffer16:" + baseLatency + "'\n" +
                                       prefix + "Control A Default:CC 2 Breath'\n" + prefix +
                                       "Control B Default:CC 11 Expression'\n"));
}

} // namespace

// ---------------------------------------------------------------------------
// Life cycle

TEST(AudioMan, HostRegistration)
{
    // With a null host the instance creates its own host, "AudioHost", and registers itself there
    // with mask 1. Given a host, it joins that one with mask 0 and owns none. Engine data and
    // parameter manager stay null until createCoreObjects.
    AM_AudioMan own(nullptr, 2, 0);
    ASSERT_NE(own.getOwnHost(), nullptr);
    EXPECT_STREQ(own.getOwnHost()->getName(), "AudioHost");
    ASSERT_EQ(own.getOwnHost()->getCount(), 1);
    EXPECT_EQ(own.getOwnHost()->getEntry(0).mask, 1u);
    EXPECT_STREQ(own.getName(), "AudioMan");
    EXPECT_STREQ(own.getHostName(), "unknown");
    EXPECT_STREQ(own.getPluginFormat(), "unknown");
    EXPECT_EQ(own.getEngineData(), nullptr);
    EXPECT_EQ(own.getParaMan(), nullptr);

    // Declared before the guest, so that it is destroyed after it: the guest is registered in this
    // host and has to leave it while it still exists.
    AM_ObjectHost viewHost(256, "ObjectHost");
    AM_AudioMan guest(&viewHost, 2, 0);
    EXPECT_EQ(guest.getOwnHost(), nullptr);
    ASSERT_EQ(viewHost.getCount(), 1);
    EXPECT_EQ(viewHost.getEntry(0).mask, 0u);
}

// Each owner's order from construction to tear-down (the view manager keeps a
// bare instance in its own host).
TEST(AudioMan, OwnersCallingOrder)
{
    // One row per owner: hostFirst tells whether the host name is set before or after the format,
    // and a renderMode of -1 means that this owner does not set one. Both orders of the texts must
    // give a ready instance with the right API name.
    struct Owner {
        const char* name;
        const char* format;
        const char* hostName;
        bool hostFirst;
        int renderMode;
    };
    const Owner owners[] = {
        {"CLAP", "CLAP", "Test Host", false, 0},
        {"VST3", "VST3", "Test Host", true, -1},
        {"VST2", "VST2", "Test Host", true, -1},
        {"preset discovery", "PresetDiscovery", "", false, 1},
    };
    for (const Owner& owner : owners) {
        SCOPED_TRACE(owner.name);
        auto product = std::make_unique<StubProduct>();
        if (owner.hostFirst)
            product->setHostName(owner.hostName);
        product->setPluginFormat(owner.format);
        if (!owner.hostFirst)
            product->setHostName(owner.hostName);
        product->createCoreObjects();
        ASSERT_EQ(product->getInitState(), AM_AudioMan::kReady);
        if (owner.renderMode >= 0)
            product->setRenderMode(owner.renderMode);
        Callback callback;
        product->setHostCallback(&Callback::record, &callback);
        EngineData* engine = product->getEngineData();
        // The rate is stored in several forms that code reads independently, so all five fields
        // are set together and must agree. They are set before resetProcessing, which is the state
        // in which a block is then entered.
        engine->sampleRate = 48000.0f;
        engine->inverseSampleRate = 1.0f / 48000.0f;
        engine->sampleRateDouble = 48000.0;
        engine->secondsPerSample = 1.0 / 48000.0;
        engine->sampleRateInt = 48000;
        product->resetProcessing();
        ASSERT_TRUE(product->enterBlock());
        product->leaveBlock();
        EXPECT_STREQ(product->getParaMan()->getApiName(), owner.format);
        tearDown(product);
    }

    // The host is declared first and outlives the view instance. Deleting the instance has to take
    // it out of the host again, hence the final count of 0.
    AM_ObjectHost viewHost(256, "ObjectHost");
    auto view = std::make_unique<AM_AudioMan>(&viewHost, 2, 0);
    view->createCoreObjects();
    EXPECT_GE(view->getParameterIndex("PCore", "UI_op"), 0);
    EXPECT_GE(view->getParameterIndex("PCore", "updCplx"), 0);
    view.reset();
    EXPECT_EQ(viewHost.getCount(), 0);
}

// Compares tracked live allocations before and after an inner scope. The product there is
// destroyed without createCoreObjects and without beginShutdown, so the destructor alone must cope
// with engine data and modules that were never made.
TEST(AudioMan, DeletingWithoutCoreObjectsFreesWhatTheConstructorMade)
{
    const TrackedAllocStats before = trackedAllocStats();
    {
        StubProduct product;
        EXPECT_EQ(product.getInstanceCount(), 1);
    }
    EXPECT_EQ(trackedAllocStats().liveBlocks, before.liveBlocks);
}

// An instance without a plug-in id still gets a main circuit, a parameter manager and the
// inter-com module, which hangs below the parameter manager. It has no shared preferences, and no
// "StdAlne" module because no stand-alone data was set.
TEST(AudioMan, BareInstanceCoreObjects)
{
    AM_ObjectHost viewHost(256, "ObjectHost");
    AM_AudioMan bare(&viewHost, 2, 0);
    bare.createCoreObjects();
    ASSERT_NE(bare.getMainCircuit(), nullptr);
    EXPECT_STREQ(bare.getMainCircuit()->getName(), "main: Main Output");
    EXPECT_EQ(bare.findModule("PCore"), bare.getParaMan());
    EXPECT_EQ(bare.findModule("iCom"), bare.getInterCom());
    EXPECT_EQ(bare.getInterCom()->getAudioParent(), bare.getParaMan());
    EXPECT_EQ(bare.findModule("StdAlne"), nullptr);
    EXPECT_EQ(bare.getNumModules(), 3);
    EXPECT_FALSE(bare.getPluginIdentity()->isInstrument);
    EXPECT_EQ(bare.getSharedPreferences(), nullptr);
    EXPECT_EQ(bare.getEngineData()->channelBufferCount, 2);
    EXPECT_EQ(bare.getEngineData()->matrixSlotCount, 0);
    EXPECT_NE(bare.getStopWatch(), nullptr);
    EXPECT_EQ(bare.getStopWatch()->getHost(), nullptr);
    EXPECT_NE(bare.getParaMan()->getKeyWords(), nullptr);
    EXPECT_EQ(bare.getParaMan()->getAxisCount(), 0);
    EXPECT_EQ(bare.getParaMan()->getMatrixSlotCount(), 0);

    AM_AudioMan meta(nullptr, 2, 0);
    // The layout is set before createCoreObjects, which builds the parameter manager that reports
    // it.
    meta.setMetaControlLayout(2, 3);
    meta.createCoreObjects();
    EXPECT_EQ(meta.getParaMan()->getAxisCount(), 2);
    EXPECT_EQ(meta.getParaMan()->getSlotsPerAxis(), 3);
}

// Recomputes the size of the engine data block from its own counts and compares it with the
// reported size. The three cases differ in channel buffers, voice circuits and matrix slots, so a
// term left out of the layout shows up in at least one of them.
TEST(AudioMan, EngineDataFollowsItsLayout)
{
    // The product's preference list is shared process-wide by the instances of
    // one product: without a file of its own the start-up would keep whatever
    // an earlier test of the process chose.
    writeProductPreferences("LIGHT", "YES");
    struct Case {
        const char* name;
        bool product;
        int matrixSlots;
    };
    for (const Case& c : {Case{"bare", false, 0}, Case{"product", true, 0}, Case{"matrix", false, 3}}) {
        SCOPED_TRACE(c.name);
        // Both branches are spelled as a pointer to the base class, because the conditional
        // operator needs one common type.
        std::unique_ptr<AM_AudioMan> instance = c.product ? std::unique_ptr<AM_AudioMan>(new StubProduct())
                                                          : std::make_unique<AM_AudioMan>(nullptr, 2, c.matrixSlots);
        instance->createCoreObjects();
        EngineData* engine = instance->getEngineData();
        ASSERT_NE(engine, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(engine) % 16, 0u);
        const int64_t slots = engine->signalSlotCount;
        const int64_t ports = instance->getPluginIdentity()->channelsPerPort;
        const int64_t buffers = engine->channelBufferCount;
        const int64_t circuits = engine->voiceCircuitCount;
        const int64_t global = AM_AudioObject::layoutGlobalData(instance->getMainCircuit());
        const int64_t voice = AM_AudioObject::layoutVoiceData(instance->getMainCircuit());
        // The fixed formula, plus 4 bytes per signal slot for the current values;
        // a matrix slot takes its slot and assignment records.
        const int64_t matrix = engine->matrixSlotCount;
        // Slot and assignment record together are rounded up to a multiple of 16 bytes. A sum of
        // 52 would give (52 + 15) / 16 = 4 in integer division, so 64 bytes, while a sum of 48
        // stays 48.
        const int64_t matrixBytes = (sizeof(AM_MatrixSlotRecord) + sizeof(AM_MatrixAssignment) + 15) / 16 * 16;
        // Every area that is added to the engine data needs its term here. For the product, 10
        // channel buffers take 256 * 10 = 2560 bytes and its 2 voice circuits 12 * 2 = 24. The
        // case with 3 matrix slots and 1 circuit adds 8 * 3 * 1 = 24 on top of the slot records.
        const int64_t expected = 1344 + 68 * slots + 4 * slots + 2816 * ports + 256 * buffers +
                                 matrixBytes * matrix + 12 * circuits + 8 * matrix * circuits + global + voice + 256;
        EXPECT_EQ(instance->getEngineDataSize(), expected);
        EXPECT_EQ(buffers, c.product ? 10 : 2);
        EXPECT_EQ(circuits, c.product ? 2 : 1);
        // The scratch buffers follow the channel buffers directly at 64 samples each, so with 10
        // buffers they begin 640 elements after the first. There is one per channel of a port.
        EXPECT_EQ(engine->scratchBuffers, engine->channelBuffers + buffers * 64);
        EXPECT_EQ(engine->scratchBufferCount, ports);
        EXPECT_NE(engine->controlBusValues, nullptr);
        // 2 from the layout; a product then applies its preference "LIGHT" (1) at start-up.
        EXPECT_EQ(engine->midiControlSmoothing, c.product ? 1 : 2);
        EXPECT_EQ(engine->tempo, 120.0);
        EXPECT_EQ(engine->barLength, 4.0f);
        EXPECT_EQ(engine->productVersion, c.product ? 65538 : 0);
        EXPECT_EQ(engine->moduleListCount, instance->getNumModules());
        EXPECT_EQ(engine->midiChainHead, instance->getNextMidiMember());
        EXPECT_NE(engine->midiChainHead, nullptr);
        EXPECT_GE(engine->cpuLevel, 1);
        EXPECT_EQ(engine->outputChannels[0], nullptr);
        EXPECT_EQ(engine->circuitIds[0], instance->getMainCircuit()->getId());
        EXPECT_EQ(matrix, c.matrixSlots);
        EXPECT_EQ(instance->getParaMan()->getMatrixSlotCount(), c.matrixSlots);
        EXPECT_EQ(instance->getParameterIndex("PCore", "MMT1") >= 0, c.matrixSlots > 0);
        if (c.matrixSlots > 0) {
            // An unused matrix slot has target -1. Checking the last slot shows that the
            // initialisation covers all of them.
            EXPECT_EQ(engine->matrixSlots[c.matrixSlots - 1].targetParameter, -1);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(engine->matrixAssignments) % alignof(AM_MatrixAssignment), 0u);
        }
        // Every area lies inside the block.
        const auto* end = static_cast<const uint8_t*>(static_cast<const void*>(engine)) + instance->getEngineDataSize() - 16;
        // The end is taken 16 bytes short of the reported size, which makes the check stricter
        // than the block itself.
        EXPECT_LE(reinterpret_cast<const uint8_t*>(engine->controlBusValues + slots), end);
    }
}

TEST(AudioMan, ProductCoreObjects)
{
    auto product = makeProduct();
    const PluginIdentity* identity = product->getPluginIdentity();
    EXPECT_TRUE(identity->isInstrument);
    EXPECT_TRUE(identity->hasInstrumentPreferences);
    EXPECT_EQ(identity->inputPortCount, 0);
    EXPECT_EQ(identity->outputPortCount, 1);
    EXPECT_EQ(identity->channelsPerPort, 2);
    EXPECT_EQ(product->adjustCalls, 1);
    // Name, id and pointer must lead to the same module. An unknown name gives -1 from the index
    // lookup and null from the module lookup.
    EXPECT_EQ(product->findModule("Sel"), product->choices);
    EXPECT_EQ(product->findModuleByIndex(product->choices->getId()), product->choices);
    EXPECT_STREQ(product->getModuleName(product->choices->getId()), "Sel: Selector");
    EXPECT_EQ(product->findModuleIndex("VCC"), product->voices->getId());
    EXPECT_EQ(product->findModuleEntry("Lfo")->id, product->findModule("Lfo")->getId());
    EXPECT_EQ(product->findModuleIndex("Nope"), -1);
    EXPECT_EQ(product->findModule("Nope"), nullptr);
    EXPECT_EQ(product->getModulationSourceCount(), product->getEngineData()->modSourceCount);
    EXPECT_STREQ(product->getParaMan()->getPatchFileName(), "initialize.z2o");
    EXPECT_EQ(product->getStopWatch()->getName(), std::string("watch: watch"));
}

// Before createCoreObjects notifyHost is held back, but message 191 already reaches the host as
// code 8. That is why the first comparison holds exactly one call although two things were tried.
// Once the core objects exist, the same notifyHost call gets through.
TEST(AudioMan, RenderModeAndNotifications)
{
    auto product = std::make_unique<StubProduct>();
    Callback callback;
    product->setHostCallback(&Callback::record, &callback);
    product->notifyHost(1, 5);
    product->handleMessage(nullptr, 191, 0, nullptr);
    EXPECT_EQ(callback.calls, (std::vector<std::pair<int32_t, int32_t>>{{8, 0}}));
    product->createCoreObjects();
    product->notifyHost(1, 5);
    EXPECT_EQ(callback.calls.back(), (std::pair<int32_t, int32_t>{1, 5}));

    // -1 means that no mode has been set yet. Modules are told by message 110 only when the mode
    // changes, so setting 0 twice and then 1 leaves two messages, not three.
    EXPECT_EQ(product->getRenderMode(), -1);
    product->setRenderMode(0);
    product->setRenderMode(0);
    product->setRenderMode(1);
    EXPECT_EQ(product->choices->messages, (std::vector<std::string>{"110:0", "110:1"}));
}

// Option 1 adds a base of 16 samples to the module latency. Setting values that leave the sum
// alone raises no change flag; a latency of 10 gives 10 + 16 = 26 and raises it. notify then tells
// the host (code 3, value 26) and clears the flag.
TEST(AudioMan, LatencyFollowsTheBaseLatencyOption)
{
    auto product = makeProduct();
    Callback callback;
    product->setHostCallback(&Callback::record, &callback);
    EXPECT_EQ(product->getPluginIdentity()->reportedLatency, 16);
    product->setOption(1, 1);
    EXPECT_FALSE(product->hasLatencyChanged());
    product->setLatency(0);
    EXPECT_EQ(product->getPluginIdentity()->reportedLatency, 16);
    EXPECT_FALSE(product->hasLatencyChanged());
    product->setLatency(10);
    EXPECT_TRUE(product->hasLatencyChanged());
    product->notify();
    EXPECT_FALSE(product->hasLatencyChanged());
    EXPECT_EQ(callback.calls.back(), (std::pair<int32_t, int32_t>{3, 26}));
}

// Tear-down waits for a block in progress; a block that starts afterwards renders nothing.
TEST(AudioMan, ShutdownWaitsForTheBlockInProgress)
{
    auto product = makeProduct();
    ASSERT_TRUE(product->enterBlock());
    std::atomic<bool> returned{false};
    std::thread closer([&] {
        product->beginShutdown();
        returned = true;
    });
    // Waits until the other thread has announced the shutdown. From here on it can only be waiting
    // for the block, so the check that it has not returned does not depend on timing.
    while (!product->isShuttingDown())
        std::this_thread::yield();
    EXPECT_FALSE(returned.load());
    product->leaveBlock();
    closer.join();
    EXPECT_TRUE(returned.load());
    // A refused enterBlock must leave no block marked as in progress, so no leaveBlock belongs to
    // it.
    EXPECT_FALSE(product->enterBlock());
    EXPECT_FALSE(product->isBlockInProgress());
}

// ---------------------------------------------------------------------------
// Identity and shared slots

TEST(AudioMan, ProductTableAndVariants)
{
    // The id is the four characters 'T' 'a' 'D' 'k' with the first in the highest byte: 0x54,
    // 0x61, 0x44, 0x6B.
    EXPECT_EQ(kDrumkrakePluginId, 0x5461446Bu);
    const PluginVariant* row = AM_AudioMan::findPluginVariant(static_cast<int32_t>(kDrumkrakePluginId));
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->name, "Drumkrake");
    EXPECT_STREQ(row->vendor, "tarvo");
    EXPECT_EQ(row->manufacturerCode, AM_fourCharCode("TAfX"));
    EXPECT_EQ(row->inputPortCount, 0);
    EXPECT_EQ(row->channelsPerPort, 2);
    EXPECT_EQ(row->outputPortCount, 1);
    EXPECT_EQ(row->editorWidth, 1200);
    EXPECT_EQ(row->editorHeight, 600);
    EXPECT_EQ(AM_AudioMan::findPluginVariant(static_cast<int32_t>(AM_fourCharCode("Nope"))), nullptr);
    EXPECT_EQ(AM_AudioMan::findPluginVariant(0), nullptr);
    EXPECT_EQ(AM_findPluginVariantByName("Drumkrake"), row);

    // An id without a table row falls back to one input port, one output port and two channels per
    // port, unlike the product row, which has no input.
    AM_AudioMan unknown(nullptr, 2, 0);
    unknown.setPluginId(static_cast<int32_t>(AM_fourCharCode("Unkn")));
    EXPECT_EQ(unknown.getPluginIdentity()->inputPortCount, 1);
    EXPECT_EQ(unknown.getPluginIdentity()->outputPortCount, 1);
    EXPECT_EQ(unknown.getPluginIdentity()->channelsPerPort, 2);
}

TEST(AudioMan, InstancesOfOneIdShareTheirSlot)
{
    auto first = makeProduct();
    InterComSlot* slot = first->getInterComSlot();
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot, AM_InterComSlots::find(static_cast<int32_t>(kDrumkrakePluginId)));
    auto second = makeProduct();
    EXPECT_EQ(second->getInterComSlot(), slot);
    EXPECT_EQ(first->getInstanceCount(), 2);
    EXPECT_EQ(second->getInstanceCount(), 2);
    AM_PreferencesAudio* shared = first->getSharedPreferences();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(second->getSharedPreferences(), shared);

    // Tearing down the second instance leaves the slot in use, and only the last one empties it.
    // The slot then keeps its key with a use count of 0 and drops the bank names, while the
    // preferences object lives on. The raw pointers taken above therefore stay usable, and a later
    // instance of the id gets the same slot and the same list.
    slot->bankNames.push_back("Bank A");
    tearDown(second);
    tearDown(first);
    EXPECT_EQ(slot->useCount.load(), 0);
    EXPECT_EQ(slot->key.load(), static_cast<int32_t>(kDrumkrakePluginId));
    EXPECT_TRUE(slot->bankNames.empty());

    auto third = makeProduct();
    EXPECT_EQ(third->getInterComSlot(), slot);
    EXPECT_EQ(third->getInstanceCount(), 1);
    EXPECT_EQ(third->getSharedPreferences(), shared);
}

// The slots and the preference objects are process-wide: the overflow runs in a child process.
TEST(AudioManDeathTest, MoreThan32IdsGetNoSlot)
{
    // A slot keeps its key after its last user has gone, so ids claimed here would stay taken for
    // the rest of the process. The "threadsafe" style runs the test binary afresh for the child,
    // which then starts without the slots of earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::vector<std::unique_ptr<AM_AudioMan>> instances;
            for (int i = 0; i < 40; ++i) {
                instances.push_back(std::make_unique<AM_AudioMan>(nullptr, 2, 0));
                instances.back()->setPluginId(1000 + i);
            }
            bool ok = true;
            for (int i = 0; i < 40; ++i) {
                // With 40 ids for 32 slots at least 8 instances go without. Each instance's own
                // answer has to match the table lookup. The last one must still build its core
                // objects and ignore preference calls.
                const bool hasSlot = instances[static_cast<std::size_t>(i)]->getInterComSlot() != nullptr;
                if (hasSlot != (AM_InterComSlots::find(1000 + i) != nullptr))
                    ok = false;
            }
            AM_AudioMan* last = instances.back().get();
            ok = ok && last->getInterComSlot() == nullptr && last->getInstanceCount() == 0;
            last->createCoreObjects();
            ok = ok && last->getSharedPreferences() == nullptr && last->findAudioPreference("SmoothMidiCtrls") == nullptr;
            last->setAudioPreference("SmoothMidiCtrls", "OFF");
            instances.clear();
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// ---------------------------------------------------------------------------
// Messages and host quirks

TEST(AudioMan, HostQuirks)
{
    // Host names are compared as a whole and with their case: "Cubase" and "cuba" do not count as
    // "Cuba", and "Bitwig Studio 5.1" does not count as "Bitwig Studio". All other names get mask
    // 1 and permanent sources.
    struct Case {
        const char* hostName;
        int32_t mask;
        bool permanentSources;
    };
    const Case cases[] = {
        {"Cuba", 24, true},          {"Nuen", 24, true},           {"Cubase", 1, true},
        {"cuba", 1, true},           {"Bitwig Studio", 1, false},  {"Bitwig Studio 5.1", 1, true},
        {"Test Host", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hostName);
        AM_AudioMan instance(nullptr, 2, 0);
        instance.setHostName(c.hostName);
        EXPECT_STREQ(instance.getHostName(), c.hostName);
        EXPECT_EQ(instance.getNotificationMask(), c.mask);
        EXPECT_EQ(instance.marksPermanentSources(), c.permanentSources);
    }
}

// Texts longer than the 128-byte fields keep their first 127 characters.
TEST(AudioMan, IdentificationTextsAreBounded)
{
    AM_AudioMan instance(nullptr, 2, 0);
    const std::string longText(200, 'h');
    instance.setHostName(longText.c_str());
    instance.setPluginFormat(longText.c_str());
    EXPECT_EQ(std::string(instance.getHostName()), longText.substr(0, 127));
    EXPECT_EQ(std::string(instance.getPluginFormat()), longText.substr(0, 127));

    // A format text with "AU" in it reaches the parameter manager as "AU".
    AM_AudioMan audioUnit(nullptr, 2, 0);
    audioUnit.setPluginFormat("xAUx");
    audioUnit.createCoreObjects();
    EXPECT_STREQ(audioUnit.getParaMan()->getApiName(), "AU");
}

// Id 0 stands for a never-claimed slot and gets none.
TEST(AudioMan, PluginIdZeroGetsNoSlot)
{
    AM_AudioMan instance(nullptr, 2, 0);
    instance.setPluginId(0);
    EXPECT_EQ(instance.getInterComSlot(), nullptr);
    // An unclaimed slot has key 0, so a plain search for 0 would return a free slot as if somebody
    // owned it. The lookup has to refuse the id itself.
    EXPECT_EQ(AM_InterComSlots::find(0), nullptr);
}

// Under "Bitwig Studio" no modulation source is marked as permanently used.
TEST(AudioMan, PermanentSourcesFollowTheHost)
{
    auto marked = makeProduct("CLAP", "Test Host");
    auto unmarked = makeProduct("CLAP", "Bitwig Studio");
    // Both products build the same graph, so the output id read from one is valid for the other as
    // well.
    const int source = marked->modulator->getFirstModOutputId();
    ASSERT_GE(source, 1);
    EXPECT_GT(marked->getParaMan()->getSourceUsageCount(source), 0);
    EXPECT_EQ(unmarked->getParaMan()->getSourceUsageCount(source), 0);
}

// Sends editor commands and compares the replies in the message ring. The cases share one product
// and depend on their order, because each request reports what the sets before it left behind.
TEST(AudioMan, TextCommands)
{
    writeProductPreferences("LIGHT", "YES");
    auto product = makeProduct();
    drainMessages(*product);

    struct Case {
        const char* message;
        const char* argument;
        std::vector<std::string> replies;
    };
    // A name of 96 characters and a value of 136 characters are both too long and must be dropped
    // whole, not cut. The strings are named locals because the table below keeps only pointers to
    // their text.
    const std::string longName = std::string(96, 'n') + ":YES";
    const std::string longValue = "BaseLatencyBuffer16:" + std::string(136, 'v');
    // After NO is stored, four malformed sets follow: an empty name, a missing colon, a long name
    // and a long value. The next request must still report NO. A request for "BaseLatency" gets no
    // reply, since a key has to match completely and not just at its start.
    const Case cases[] = {
        {"COM_SET_AUDIO_PREF", "BaseLatencyBuffer16:NO", {}},
        {"COM_REQUEST_AUDIO_PREF", "BaseLatencyBuffer16",
         {"\\@ViewMan\\#COM_AUDIO_PREF_STATE_REPORT\\+BaseLatencyBuffer16:NO"}},
        {"COM_REQUEST_AUDIO_PREF", "BaseLatency", {}},
        {"COM_SET_AUDIO_PREF", ":YES", {}},
        {"COM_SET_AUDIO_PREF", "BaseLatencyBuffer16", {}},
        {"COM_SET_AUDIO_PREF", longName.c_str(), {}},
        {"COM_SET_AUDIO_PREF", longValue.c_str(), {}},
        {"COM_REQUEST_AUDIO_PREF", "BaseLatencyBuffer16",
         {"\\@ViewMan\\#COM_AUDIO_PREF_STATE_REPORT\\+BaseLatencyBuffer16:NO"}},
        {"COM_SET_AUDIO_PREF", "BaseLatencyBuffer16:YES", {}},
        {"COM_REQUEST_AUDIO_PREF", "BaseLatencyBuffer16",
         {"\\@ViewMan\\#COM_AUDIO_PREF_STATE_REPORT\\+BaseLatencyBuffer16:YES"}},
        {"NO_SUCH_COMMAND", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.message) + " " + c.argument);
        sendCommand(*product, c.message, c.argument);
        EXPECT_EQ(drainMessages(*product), c.replies);
    }
    // The last accepted set was YES, and it has to arrive in the option table as well as in the
    // preference text.
    EXPECT_EQ(product->getOption(1), 1);

    // These two commands are passed on to the modules as messages 90 and 197, the second with its
    // argument as data.
    sendCommand(*product, "PRESET_CHANGED_VIA_GUI", "");
    sendCommand(*product, "SET_PLUGIN_INIT_STATE", "state text");
    EXPECT_EQ(product->choices->messages, (std::vector<std::string>{"90:0", "197:0:state text"}));
}

// The check looks at the Data folder below the product's root. It is removed first because it may
// be left from an earlier run, and Support exists in both rounds, so Data alone decides whether
// the warning appears.
TEST(AudioMan, ViewInitializedChecksTheInstallation)
{
    auto product = makeProduct();
    drainMessages(*product);
    const std::string root = AM_Test::tempHome() + "/.tarvo/Drumkrake";
    boost::filesystem::remove_all(root + "/Data");
    boost::filesystem::create_directories(root + "/Support");
    sendCommand(*product, "COM_VIEW_INITIALIZED", "");
    EXPECT_EQ(drainMessages(*product),
              std::vector<std::string>{
                  "\\@ViewMan\\#COM_WARNING_DIALOG\\+Plugin data could not be found. Did the Installation go wrong?"});
    boost::filesystem::create_directories(root + "/Data");
    sendCommand(*product, "COM_VIEW_INITIALIZED", "");
    EXPECT_TRUE(drainMessages(*product).empty());
}

// Message 82 does nothing while syncFlag is 0. With the flag set it takes the song position as the
// new anchor (7.5) and starts the accumulated increment from 0 again.
TEST(AudioMan, TransportSyncMessage)
{
    auto product = makeProduct();
    EngineData* engine = product->getEngineData();
    engine->songPosition = 7.5;
    engine->accumulatedIncrement = 3.0;
    engine->syncFlag = 0;
    product->handleMessage(nullptr, 82, 0, nullptr);
    EXPECT_EQ(engine->syncAnchor, 0.0);
    engine->syncFlag = 1;
    product->handleMessage(nullptr, 82, 0, nullptr);
    EXPECT_EQ(engine->syncAnchor, 7.5);
    EXPECT_EQ(engine->accumulatedIncrement, 0.0);
}

// ---------------------------------------------------------------------------
// Audio preferences

TEST(AudioMan, PreferencesComeFromTheFileAndDriveOptions)
{
    // Written before the product is made, because the file is read during its creation.
    writeProductPreferences("SMOOTH", "NO");
    auto product = makeProduct();
    ASSERT_NE(product->findAudioPreference("SmoothMidiCtrls"), nullptr);
    EXPECT_EQ(product->findAudioPreference("SmoothMidiCtrls")->getName(), "SMOOTH");
    EXPECT_EQ(product->findAudioPreference("BaseLatencyBuffer16")->getName(), "NO");
    // The value of a controller preference is the number in its text: "CC 2 Breath" gives 2 and
    // "CC 11 Expression" gives 11.
    EXPECT_EQ(product->findAudioPreference("Control A Default")->getValue(), 2);
    EXPECT_EQ(product->findAudioPreference("Control B Default")->getValue(), 11);
    EXPECT_EQ(product->findAudioPreference("RT Latency Compensation"), nullptr);
    EXPECT_EQ(product->getOption(1), 0);
    int32_t controlB = 0;
    EXPECT_TRUE(product->findPreferenceValue("Control B Default", controlB));
    EXPECT_EQ(controlB, 11);

    // The values read drive the options once they are applied by name.
    product->setAudioPreference("SmoothMidiCtrls", product->findAudioPreference("SmoothMidiCtrls")->getName().c_str());
    EXPECT_EQ(product->getOption(4), 2);
    EXPECT_EQ(product->getEngineData()->midiControlSmoothing, 2);
    product->setAudioPreference("SmoothMidiCtrls", "OFF");
    EXPECT_EQ(product->getOption(4), 0);
    EXPECT_EQ(product->getEngineData()->midiControlSmoothing, 0);
    // Preference values are matched with their case, so "smooth" is no known value. Neither this
    // call nor the one with an unknown name may touch option 4, which stays at the 0 that OFF gave
    // it.
    product->setAudioPreference("SmoothMidiCtrls", "smooth");
    product->setAudioPreference("NoSuchPreference", "OFF");
    EXPECT_EQ(product->getOption(4), 0);

    // NO reports the module latency alone, 10, and YES adds the base again: 10 + 16 = 26.
    product->setLatency(10);
    product->setAudioPreference("BaseLatencyBuffer16", "NO");
    EXPECT_EQ(product->getPluginIdentity()->reportedLatency, 10);
    EXPECT_TRUE(product->hasLatencyChanged());
    product->setAudioPreference("BaseLatencyBuffer16", "YES");
    EXPECT_EQ(product->getPluginIdentity()->reportedLatency, 26);

    // A second instance shares the values; its creation reads the file again.
    writeProductPreferences("LIGHT", "NO");
    // Creating another instance rereads the file into the one shared list, so the first instance
    // sees LIGHT without doing anything. A set through the second shows up in the first in the
    // same way.
    auto second = makeProduct();
    EXPECT_EQ(product->findAudioPreference("SmoothMidiCtrls")->getName(), "LIGHT");
    second->setAudioPreference("BaseLatencyBuffer16", "YES");
    EXPECT_EQ(product->findAudioPreference("BaseLatencyBuffer16")->getName(), "YES");
}

// A plug-in whose id has no table row gets a list of three values, the last being "RT Latency
// Compensation", which the product's own list does not have. The plug-in name is filled in by
// hand, since no row supplies it.
TEST(AudioMan, PreferenceListOfAPluginWithoutProductRow)
{
    AM_AudioMan other(nullptr, 2, 0);
    other.setPluginId(static_cast<int32_t>(AM_fourCharCode("Othr")));
    std::strcpy(other.getPluginIdentity()->pluginName, "OtherPlugin");
    other.createCoreObjects();
    AM_PreferencesAudio* shared = other.getSharedPreferences();
    ASSERT_NE(shared, nullptr);
    ASSERT_EQ(shared->getValues().size(), 3);
    EXPECT_EQ(shared->getValues().at(2)->getKey(), "RT Latency Compensation");
    EXPECT_STREQ(shared->getName(), "Preferences");
}

// ---------------------------------------------------------------------------
// Parameter services

TEST(AudioMan, CatalogueAdjustments)
{
    std::vector<std::string> lines;
    // The observer is a lambda without captures, so it cannot reach the local vector. A static
    // pointer, set on each run, leads it there.
    static std::vector<std::string>* sink = nullptr;
    sink = &lines;
    // Installed before the product is made, so that the log of the start-up is caught too:
    // adjustParameters must not cause a makeAutomatable warning.
    AM_LoggerTesting::setWriteObserver([](const char* text, std::size_t length) { sink->emplace_back(text, length); });
    auto product = makeProduct();
    const ParamDef* gain = product->findParameter("Sel", "Gain");
    ASSERT_NE(gain, nullptr);
    EXPECT_EQ(gain->maximum, 20.0f);
    EXPECT_EQ(product->getParameterValue(gain->index, false), 2.0f);
    const ParamDef* step = product->findParameter("Sel", "Step");
    EXPECT_NE(step->flags & AM_ParamFlagPublic, 0u);
    EXPECT_EQ(step->order, 7);
    const ParamDef* fixed = product->findParameter("Sel", "Fixed");
    EXPECT_EQ(fixed->flags & (AM_ParamFlagPublic | AM_ParamFlagModTarget), 0u);
    EXPECT_NE(fixed->flags & (1u << 8), 0u);
    EXPECT_EQ(fixed->publicIndex, -1);
    for (const std::string& line : lines)
        EXPECT_EQ(line.find("makeAutomatable"), std::string::npos) << line;

    lines.clear();
    // The first call changes the order of "Step" from 7 to 0 and logs the DANGER text. The second
    // finds 0 already there and logs the milder WARNING.
    product->makeAutomatable("Sel", "Step", 0);
    product->makeAutomatable("Sel", "Step", 0);
    AM_LoggerTesting::setWriteObserver(nullptr);
    // The logger may deliver one line in several pieces, so the search runs over the joined text.
    std::string all;
    for (const std::string& line : lines)
        all += line;
    EXPECT_NE(all.find("DANGER: makeAutomatable implicitly sets the revision of parameter Step of module Sel to 0 but "
                       "it was 7 before!!!."),
              std::string::npos);
    EXPECT_NE(all.find("WARNING: makeAutomatable implicitly sets the revision of parameter Step of module Sel to 0 "
                       "but it was 0 anyways."),
              std::string::npos);
}

// A parameter has a catalogue index, which covers all parameters, and a mapped index, which covers
// only those a host sees. The boolean argument of the calls tells which of the two is meant. Both
// must reach the same record and the same value.
TEST(AudioMan, ValuesInBothIndexSpaces)
{
    auto product = makeProduct();
    const int mode = product->getParameterIndex("Sel", "Mode");
    const int gain = product->getParameterIndex("Sel", "Gain");
    ASSERT_GE(mode, 0);
    ASSERT_GE(gain, 0);
    EXPECT_EQ(product->findParameterIndex(product->choices->getId(), 1), gain);
    EXPECT_EQ(product->findParameterByName("Gain")->index, gain);
    EXPECT_EQ(product->findParameterInModule(product->choices->getId(), "Mode")->index, mode);
    const int mappedMode = product->getMappedIndex(mode);
    ASSERT_GE(mappedMode, 0);
    EXPECT_EQ(product->getCatalogueIndex(mappedMode), mode);
    EXPECT_EQ(product->getParameterRecord(mappedMode, true), product->getParameterRecord(mode, false));
    EXPECT_EQ(product->getCatalogueIndex(product->getParameterCount(true)), -1);
    EXPECT_LT(product->getParameterCount(true), product->getParameterCount(false));
    EXPECT_EQ(product->getNumParameters(), product->getParameterCount(false));

    struct Case {
        float set;
        float stored;
    };
    const int count = product->getParameterIndex("Sel", "Count");
    const int mappedCount = product->getMappedIndex(count);
    // Integer parameters are rounded and kept in their range of 0 to 10: 2.5 becomes 3, 2.4999
    // becomes 2, -0.5 ends at 0 and 12 at 10. The countdown is armed anew for every case, so each
    // 0 is the work of that one set.
    for (const Case& c : {Case{2.5f, 3.0f}, Case{2.4999f, 2.0f}, Case{-0.5f, 0.0f}, Case{12.0f, 10.0f}}) {
        SCOPED_TRACE(c.set);
        product->armRefreshCountdown();
        product->setParameterValue(mappedCount, true, c.set);
        EXPECT_EQ(product->getParameterValue(count, false), c.stored);
        EXPECT_EQ(product->getParameterValue(mappedCount, true), c.stored);
        EXPECT_EQ(product->refreshCountdownValue(), 0);
    }
    product->setParameterValue(mode, false, 2.5f);
    EXPECT_EQ(product->getParameterValue(mode, false), 2.0f);
    // The module itself must receive the limited integer too, not only the parameter store.
    EXPECT_EQ(product->choices->intValues[0], 2);

    // Values outside either index space are ignored and read as 0.
    product->setParameterValue(-1, false, 1.0f);
    product->setParameterValue(product->getParameterCount(true), true, 1.0f);
    EXPECT_EQ(product->getParameterValue(product->getParameterCount(false), false), 0.0f);
    EXPECT_EQ(product->getParameterRecord(-1, false), nullptr);

    // A meter is an output of its module, so a set from outside is ignored and it still reads 0.
    const int meter = product->getParameterIndex("Sel", "Level");
    product->setParameterValue(meter, false, 0.75f);
    EXPECT_EQ(product->getParameterValue(meter, false), 0.0f);

    // Uses the range from adjustParameters: 0.25 * 20 = 5. With the original maximum of 10 it
    // would be 2.5.
    product->setParameterNormalized(gain, false, 0.25f);
    EXPECT_FLOAT_EQ(product->getParameterValue(gain, false), 5.0f);
    const int fixed = product->getParameterIndex("Sel", "Fixed");
    product->setParameterNormalized(fixed, false, 0.9f);
    EXPECT_EQ(product->getParameterValue(fixed, false), 3.0f);
}

TEST(AudioMan, EqualValuesDoNotReachTheParameterManager)
{
    auto product = makeProduct();
    SpyParaMan spy(product.get());
    // Sets now go to the spy, while reading still gives the stored value. A set equal to that
    // value must be dropped by the audio manager before it reaches the interface.
    product->setParameterInterface(&spy);
    const int gain = product->getParameterIndex("Sel", "Gain");
    product->setParameterValue(gain, false, product->getParameterValue(gain, false));
    EXPECT_TRUE(spy.calls.empty());
    product->setParameterValue(gain, false, 4.0f);
    EXPECT_EQ(spy.calls, (std::vector<std::pair<int, float>>{{gain, 4.0f}}));
    // The spy is declared after the product and so destroyed before it. The real manager is put
    // back first, or the product would be left with a dangling pointer.
    product->setParameterInterface(product->getParaMan());
}

TEST(AudioMan, NamedValues)
{
    auto product = makeProduct();
    const int mode = product->getParameterIndex("Sel", "Mode");
    struct Case {
        float value;
        const char* name;
    };
    // The name index is the value minus the minimum: 0 - (-2) = 2 is "c". The way back from name
    // to value must agree.
    for (const Case& c : {Case{-2.0f, "a"}, Case{0.0f, "c"}, Case{2.0f, "e"}}) {
        product->setParameterValue(mode, false, c.value);
        EXPECT_STREQ(product->getParameterValueName(mode, false), c.name);
        EXPECT_EQ(product->findParameterValueByName(mode, c.name, false), c.value);
    }
    // An unknown name yields 0, which is also the value of "c", so the result alone does not tell
    // a caller whether the name exists.
    EXPECT_EQ(product->findParameterValueByName(mode, "z", false), 0.0f);
    const FixedString32* names = nullptr;
    EXPECT_EQ(product->getParameterValueNames(product->getMappedIndex(mode), &names, true), 5);
    EXPECT_STREQ(product->getParameterValueName(product->getParameterIndex("Sel", "Gain"), false), "n/a");
    EXPECT_STREQ(product->getParameterValueName(-5, false), "n/a");
}

TEST(AudioMan, DataParameters)
{
    auto product = makeProduct();
    const int folder = product->getParameterIndex("PCore", "PFold");
    ASSERT_GE(folder, 0);
    product->armRefreshCountdown();
    // The length passed is 0 and the whole path still comes back, so this text is taken up to its
    // terminating zero.
    EXPECT_TRUE(product->setParameterData(folder, "/presets/drums", 0));
    EXPECT_EQ(product->refreshCountdownValue(), 0);
    EXPECT_STREQ(static_cast<const char*>(product->getParameterData(folder)), "/presets/drums");
    EXPECT_EQ(product->getParameterData(product->getParameterIndex("Sel", "Gain")), nullptr);
    EXPECT_FALSE(product->setParameterData(-1, "x", 0));
}

// Option indexes outside the 12 entries are refused and read as 0.
TEST(AudioMan, OptionTable)
{
    auto product = makeProduct();
    // setOption returns the index it wrote, or -1 when it refused the index.
    EXPECT_EQ(product->setOption(11, 5), 11);
    EXPECT_EQ(product->getOption(11), 5);
    EXPECT_EQ(product->setOption(12, 1), -1);
    EXPECT_EQ(product->setOption(-1, 1), -1);
    EXPECT_EQ(product->getOption(12), 0);
    EXPECT_EQ(product->getOption(-1), 0);

    ::testing::internal::CaptureStdout();
    // Setting option 2 also prints the table of public parameters to standard output, one line per
    // mapped parameter. Each line begins with the mapped number, not the catalogue index, and ends
    // with the full module name in a comment.
    EXPECT_EQ(product->setOption(2, 1), 2);
    const std::string report = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(product->getOption(2), 1);
    int lines = 0;
    for (char c : report)
        lines += c == '\n';
    EXPECT_EQ(lines, product->getParameterCount(true));
    const int gain = product->getMappedIndex(product->getParameterIndex("Sel", "Gain"));
    EXPECT_NE(report.find(std::to_string(gain) + ": Sel:Gain:\"Gain\"\t\t//Sel: Selector->Gain\n"), std::string::npos);
}

TEST(AudioMan, NamedObjects)
{
    AM_AudioMan instance(nullptr, 2, 0);
    class Named : public AM_Object {
    public:
        explicit Named(std::string text) : name(std::move(text)) {}
        const char* getName() const override { return name.c_str(); }
        std::string name;
    };
    // Fills the registry to its limit. The test does not delete the accepted objects, but the
    // refused one remains its own and is deleted here.
    for (int i = 0; i < AM_AudioMan::kNamedObjects; ++i)
        EXPECT_TRUE(instance.registerNamedObject(new Named("object" + std::to_string(i))));
    auto* extra = new Named("extra");
    EXPECT_FALSE(instance.registerNamedObject(extra));
    delete extra;
    EXPECT_STREQ(instance.findNamedObject("object15")->getName(), "object15");
    EXPECT_EQ(instance.findNamedObject("extra"), nullptr);
}

// A reset asked for between blocks always runs in full, also after a block
// whose end ran a reset (a reactivation must not be skipped).
TEST(AudioMan, ResetProcessingOncePerBlock)
{
    auto product = makeProduct();
    EngineData* engine = product->getEngineData();
    // The 1 is a marker: a reset that runs in full clears it, and a skipped one leaves it in
    // place.
    engine->perChannelArea[5] = 1.0f;
    product->resetProcessing();
    EXPECT_TRUE(product->wasProcessingReset());
    EXPECT_EQ(product->getResetCounter(), 1);
    EXPECT_EQ(engine->perChannelArea[5], 0.0f);

    ASSERT_TRUE(product->enterBlock());
    product->resetProcessing();
    // The counter reads 1 again and not 2, so it starts afresh for the block. The second reset in
    // the same block is only counted, and the marker set before it survives.
    EXPECT_EQ(product->getResetCounter(), 1);
    engine->perChannelArea[5] = 1.0f;
    product->resetProcessing();
    EXPECT_EQ(product->getResetCounter(), 2);
    EXPECT_EQ(engine->perChannelArea[5], 1.0f);
    product->leaveBlock();

    product->resetProcessing();
    EXPECT_EQ(product->getResetCounter(), 1);
    EXPECT_EQ(engine->perChannelArea[5], 0.0f);
}

TEST(AudioMan, TransportStepWithSwing)
{
    auto product = makeProduct();
    EngineData* engine = product->getEngineData();
    engine->secondsPerSample = 1.0 / 48000.0;
    engine->tempo = 120.0;
    engine->songPosition = 1.0;
    // 480 samples at 48000 Hz last 0.01 s. At 120 beats per minute, or 2 quarters per second, that
    // is a step of 0.02 quarters, so the position goes from 1.0 to 1.02. The pair holds the new
    // position first and the step second.
    const auto plain = product->advanceTransport(480);
    EXPECT_DOUBLE_EQ(plain.second, 0.02);
    EXPECT_DOUBLE_EQ(plain.first, 1.02);
    EXPECT_EQ(engine->gridPhase, 0.5);
    EXPECT_EQ(engine->swingGate, 1.0f);
    EXPECT_EQ(engine->effectiveTempo, 120.0);
    EXPECT_EQ(engine->barCrossed, 0);

    // Division 4 gives a grid of 0.5 steps per quarter: position 1.0 is phase 0.5.
    engine->swingAmount = 50.0f;
    engine->swingDivision = 4;
    engine->songPosition = 1.0;
    product->advanceTransport(0);
    EXPECT_DOUBLE_EQ(engine->gridPhase, 0.5);
    EXPECT_DOUBLE_EQ(engine->swungPhase, 0.375);
    EXPECT_EQ(engine->swingGate, 0.0f);

    // An anchor ahead of the position goes back by whole grid steps (2 quarters each).
    engine->syncFlag = 1;
    // The anchor of 9.0 lies ahead of position 1.5 and goes back in steps of 2 over 7, 5 and 3 to
    // 1.0, the first value not beyond the position. Whole steps keep it on the same grid.
    engine->syncAnchor = 9.0;
    engine->songPosition = 1.5;
    product->advanceTransport(0);
    EXPECT_DOUBLE_EQ(engine->syncAnchor, 1.0);
    EXPECT_DOUBLE_EQ(engine->lastGridStep, 1.5);
    engine->syncFlag = 0;

    // The bar begins at 0 and is 1 quarter long, so the position, set to 1.5 above, lies past its
    // end and the crossing has to be reported.
    engine->hostPlaying = 1;
    engine->barStart = 0.0f;
    engine->barLength = 1.0f;
    engine->swingAmount = 0.0f;
    product->advanceTransport(480);
    EXPECT_EQ(engine->barCrossed, 1);
}

TEST(AudioMan, PatchTextAndSnapshots)
{
    auto product = makeProduct();
    const AM_PatchTextBuffer text = product->getPatch(false, nullptr);
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.view().find("#cm=Sel\n"), std::string_view::npos);

    // Starts at -1 so that the 0 written for a missing snapshot can be told from an untouched
    // variable.
    int32_t length = -1;
    EXPECT_EQ(product->takeStateSnapshot(&length), nullptr);
    EXPECT_EQ(length, 0);
    const int32_t stored = product->storeStateSnapshot("snapshot");
    ASSERT_GT(stored, 0);
    const char* snapshot = product->takeStateSnapshot(&length);
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(length, stored);
    EXPECT_EQ(std::strlen(snapshot), static_cast<std::size_t>(stored));
    // Taking a snapshot does not use it up: a second call returns the same pointer. The text still
    // belongs to the instance, and the caller must not free it.
    EXPECT_EQ(product->takeStateSnapshot(&length), snapshot);
}

// A text read back restores the values; with nothing rendered yet there is
// no fade: the next block plays at full gain.
TEST(AudioMan, PatchTextReadBack)
{
    auto product = makeProduct();
    const int gain = product->getParameterIndex("Sel", "Gain");
    product->setParameterValue(gain, false, 7.0f);
    const AM_PatchTextBuffer text = product->getPatch(false, nullptr);
    // Moves the value away from 7, so that a 7 read afterwards can only come from the text.
    product->setParameterValue(gain, false, 1.0f);
    ASSERT_TRUE(product->loadPatchFromMemory(text.data(), static_cast<int32_t>(text.length()), AM_PatchReadPreset));
    EXPECT_EQ(product->getParameterValue(gain, false), 7.0f);
    EXPECT_EQ(product->fadeStateValue(), 4);
    EXPECT_EQ(product->fadeGainValue(), 1.0f);

    // A null text is refused even with a length given, and so is a valid text when the instance
    // has no core objects to load it into.
    EXPECT_FALSE(product->loadPatchFromMemory(nullptr, 4, AM_PatchReadPreset));
    AM_AudioMan unbuilt(nullptr, 2, 0);
    EXPECT_FALSE(unbuilt.loadPatchFromMemory(text.data(), static_cast<int32_t>(text.length()), AM_PatchReadPreset));
}

TEST(AudioMan, StandAloneParametersOnlyWithStandAloneData)
{
    int data = 7;
    AM_AudioMan instance(nullptr, 2, 0);
    // Set before createCoreObjects, because the "StdAlne" module is only made when the data is
    // already there.
    instance.setStandAloneData(&data);
    instance.createCoreObjects();
    auto* standAlone = dynamic_cast<AM_StandAloneParams*>(instance.findModule("StdAlne"));
    ASSERT_NE(standAlone, nullptr);
    EXPECT_EQ(standAlone->getAudioManData(), &data);
    EXPECT_EQ(standAlone->getAudioParent(), instance.getParaMan());
}

// The analysis plans are made on first use only.
TEST(AudioMan, AnalysisPlansOnFirstUse)
{
    auto product = makeProduct();
    EXPECT_FALSE(product->hasAnalysisPlans());
    // Indexed by plan number. Size 2048 occurs twice, at 3 and 7, and these must be two separate
    // plans, as checked below. The index just past the last plan gives null.
    const int sizes[] = {256, 512, 1024, 2048, 4096, 8192, 16384, 2048};
    for (int plan = 0; plan < AM_AudioMan::kAnalysisPlanCount; ++plan) {
        ASSERT_NE(product->getAnalysisPlan(plan), nullptr);
        EXPECT_EQ(product->getAnalysisPlan(plan)->getSize(), sizes[plan]);
    }
    EXPECT_TRUE(product->hasAnalysisPlans());
    EXPECT_NE(product->getAnalysisPlan(AM_AudioMan::kPlan2048), product->getAnalysisPlan(AM_AudioMan::kPlanSecond2048));
    EXPECT_EQ(product->getAnalysisPlan(AM_AudioMan::kAnalysisPlanCount), nullptr);

    // The impulse has a flat spectrum.
    const float* impulse = product->getFFTImpulse();
    EXPECT_EQ(impulse[0], 1.0f);
    EXPECT_EQ(impulse[2047], 0.0f);
    // A real transform of 2048 samples has 2048 / 2 + 1 = 1025 bins. A single 1 at sample 0 gives
    // 1 + 0i in each bin when the transform is unscaled.
    std::vector<AM_FFT::Complex> bins(1025);
    ASSERT_TRUE(product->getAnalysisPlan(AM_AudioMan::kPlanSecond2048)->forward(impulse, bins.data()));
    EXPECT_FLOAT_EQ(bins[0].real, 1.0f);
    EXPECT_FLOAT_EQ(bins[512].real, 1.0f);
    EXPECT_NEAR(bins[300].imag, 0.0f, 1e-6f);
    EXPECT_NE(product->getFFTScratch(), nullptr);
}

// ---------------------------------------------------------------------------
// MIDI learn and the shared assignment map

TEST(AudioMan, LearnListAndAssignmentMap)
{
    // The assignment file checked further down is written into this folder, so it has to exist
    // before the first change of the map.
    boost::filesystem::create_directories(supportFolder("Drumkrake"));
    auto product = makeProduct();
    product->startMidiLearn(5);
    product->addMidiLearnParameter(-3);
    for (int i = 0; i < 10; ++i)
        product->addMidiLearnParameter(10 + i);
    // More parameters are offered than the list can hold. The surplus is dropped and the count
    // stops at the capacity.
    EXPECT_EQ(product->getLearnCount(), AM_AudioMan::kLearnCapacity);
    product->cancelMidiLearn();
    EXPECT_EQ(product->getLearnCount(), 0);

    drainMessages(*product);
    // The generation counter is shared by the whole process, so the test compares with the value
    // found here and not with a fixed number.
    const uint32_t before = AM_MIDIAssign::getGeneration();
    const int gain = product->getParameterIndex("Sel", "Gain");
    std::string text = "\\@Preferences\\#ADD_MIDI_ASSIGN\\+1:7=Sel:Gain, ";
    text += "fine, 0, Encoder64, No";
    product->getInterCom()->dispatch(text.c_str());
    AM_MIDIAssign& map = product->getSharedPreferences()->getMidiAssignMap();
    ASSERT_EQ(map.getCount(), 1);
    EXPECT_EQ(map.assignmentAt(0).parameter, gain);
    EXPECT_EQ(AM_MIDIAssign::getGeneration(), before + 1);
    const std::string count = std::to_string(before + 1);
    // One change sends the new generation to three receivers in this order, so that each can see
    // that its view of the map is out of date.
    EXPECT_EQ(drainMessages(*product),
              (std::vector<std::string>{"\\@Preferences\\#MIDI_ASSIGN_MAP_CHANGED\\+" + count,
                                        "\\@MidiLearnPane\\#MIDI_ASSIGN_MAP_CHANGED\\+" + count,
                                        "\\@MidiAssignMenu\\#MIDI_ASSIGN_MAP_CHANGED\\+" + count}));
    EXPECT_TRUE(boost::filesystem::exists(supportFolder("Drumkrake") + "/com.tarvo.Drumkrake.midiassign.txt"));

    // Entries count from 0, so number 1 is outside a map with one entry. Nothing is deleted and
    // nobody is notified.
    product->getInterCom()->dispatch("\\@Preferences\\#SINGLE_MIDI_ASSIGN_DELETED\\+1");
    EXPECT_EQ(map.getCount(), 1);
    EXPECT_TRUE(drainMessages(*product).empty());
    product->unlearnParameter(gain);
    EXPECT_EQ(map.getCount(), 0);
    EXPECT_EQ(drainMessages(*product).size(), 3u);

    // An instance without a product identity never writes the file.
    AM_AudioMan bare(nullptr, 2, 0);
    bare.createCoreObjects();
    const uint32_t generation = AM_MIDIAssign::getGeneration();
    bare.midiAssignMapChanged();
    EXPECT_EQ(AM_MIDIAssign::getGeneration(), generation);
    EXPECT_TRUE(drainMessages(bare).empty());
}

// ---------------------------------------------------------------------------
// Threads

// Hosts create and destroy instances on different threads at once; the shared
// tables stay consistent (run under ThreadSanitizer).
TEST(AudioMan, InstancesFromTwoThreads)
{
    // The first two threads use the same product id and compete for one slot and one preference
    // list, while the third works with another id beside them. The results of the two lookups are
    // not used; they are there to read shared data while other threads write it.
    auto worker = [](int rounds, bool product) {
        for (int i = 0; i < rounds; ++i) {
            std::unique_ptr<AM_AudioMan> instance;
            if (product) {
                instance = std::make_unique<StubProduct>();
                instance->setPluginFormat("VST3");
            } else {
                instance = std::make_unique<AM_AudioMan>(nullptr, 2, 0);
                instance->setPluginId(static_cast<int32_t>(AM_fourCharCode("Thrd")));
            }
            instance->createCoreObjects();
            instance->setAudioPreference("SmoothMidiCtrls", i % 2 == 0 ? "OFF" : "SMOOTH");
            instance->findAudioPreference("BaseLatencyBuffer16");
            instance->getInstanceCount();
            tearDown(instance);
        }
    };
    std::thread first(worker, 20, true);
    std::thread second(worker, 20, true);
    std::thread third(worker, 20, false);
    first.join();
    second.join();
    third.join();
    // Both slots are still found after their last user has gone. A use count of 0 shows that each
    // claim was matched by one release, whatever order the threads ran in.
    EXPECT_EQ(AM_InterComSlots::find(static_cast<int32_t>(kDrumkrakePluginId))->useCount.load(), 0);
    EXPECT_EQ(AM_InterComSlots::find(static_cast<int32_t>(AM_fourCharCode("Thrd")))->useCount.load(), 0);
}
