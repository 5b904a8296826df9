/*
 * Runs AM_ParaMan, the parameter manager, against a small tree of fake modules and checks what
 * reaches three places: the modules' own value storage, the shared engine record and the owner's
 * call logs. ParaManRig builds that tree, its directory and the catalogue, and the ParaMan fixture
 * gives each test a fresh one. A set goes in through setParameter, setDataParameter, textCommand
 * or a binary state; smoothed values and meta offsets reach the module only when the process
 * routine runs, which rig.tick() does by hand. That is why many checks compare the manager's
 * answer with the module's value before and after a tick. The last tests run the routine under an
 * allocation guard and on a second thread.
 */
#include "AudioModulesFrame/AM_ParaMan.h"

#include "AM_EngineTestKit.h"
#include "AudioModulesFrame/AM_CustomParams.h"
#include "AudioModulesFrame/AM_ParameterChangeListener.h"
#include "AudioModulesFrame/AM_SharedTables.h"
#include "AudioModulesFrame/AM_StorageWrites.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace AM_EngineTest;

// The identity is a member, so the pointer handed out by getProductInfo stays valid as long as the
// owner does.
class ParaManOwner : public TestOwner {
public:
    using TestOwner::TestOwner;
    const PluginIdentity* getProductInfo() const override { return &identity; }
    PluginIdentity identity;  // one port of 2 channels: a stereo-only product
};

// A module with real, integer, choice, data, text and selector parameters,
// optional modulation outputs (with chosen kinds) and a switchable activity.
class TestModule : public FakeModule {
public:
    TestModule(AM_AudioOwner* owner, const char* name) : FakeModule(owner, name, 16, 0) {}

    // Data parameters need two steps. addParameter first makes the record with a placeholder real
    // type, then makeParamDef rewrites it with the wanted type. The capacity in bytes travels as
    // the maximum: "Table" with capacity 6 gets maximum 6 and a zeroed buffer of 6 bytes.
    void addData(const char* shortName, int32_t type, int capacity, uint32_t flags = 0)
    {
        addParameter(shortName, AM_ParamTypeReal, 0.0f, 0.0f, 0.0f, flags);
        ParamDef& def = defs.back();
        makeParamDef(def, shortName, shortName, type, "", 0.0f, static_cast<float>(capacity), 0.0f);
        // ORed in once more after makeParamDef has rewritten the record, and as an OR so that bits
        // set for the type stay.
        def.flags |= flags;
        // Keyed by the module's own parameter index, which for the record just added is the last
        // place in defs. getParameterValuePointer looks the buffer up by the same number.
        bytes[static_cast<int>(defs.size()) - 1].assign(static_cast<std::size_t>(capacity), 0);
    }
    // The output count is taken from the list, so describeModSource can index kinds with each
    // output number without a check. Call it before the tree is built and the catalogue collects
    // the sources.
    void setOutputs(std::vector<uint32_t> outputKinds)
    {
        kinds = std::move(outputKinds);
        setCounts(0, static_cast<int>(kinds.size()), 0);
    }
    // Data parameters live in bytes, the numeric ones in the base class. The vectors are sized
    // once and map nodes do not move, so a pointer handed out here stays good when further
    // parameters are added.
    void* getParameterValuePointer(int index) override
    {
        auto found = bytes.find(index);
        return found != bytes.end() ? found->second.data() : FakeModule::getParameterValuePointer(index);
    }
    // A caller that wants only the count passes a null names pointer. The name array is static
    // because the caller keeps reading it after the return. Parameters other than "Wave" answer 0
    // and clear the caller's pointer.
    int getParameterOptions(int index, const FixedString32** names) override
    {
        static const FixedString32 waves[4] = {makeFixedString32("Sine"), makeFixedString32("Saw"),
                                               makeFixedString32("Square"), makeFixedString32("Noise")};
        if (names != nullptr)
            *names = defs[static_cast<std::size_t>(index)].shortNameView() == "Wave" ? waves : nullptr;
        return defs[static_cast<std::size_t>(index)].shortNameView() == "Wave" ? 4 : 0;
    }
    void describeModSource(int index, AM_ModOutputInfo* info) override
    {
        // The base class fills the record first; the kind chosen by setOutputs must be written
        // after it or it would be lost.
        FakeModule::describeModSource(index, info);
        info->kind = kinds[static_cast<std::size_t>(index)];
    }
    // The value pointer refers to the module's storage format: int32_t for an integer parameter,
    // float otherwise. The cast must follow the record's kind, since the bits of an integer 2 read
    // as a float would be a tiny number. Both are logged as float so that the tests compare one
    // type.
    void parameterChanged(int index, const void* value) override
    {
        const bool whole = defs[static_cast<std::size_t>(index)].kind() == AM_ParamTypeInteger;
        changes.emplace_back(index, whole ? static_cast<float>(*static_cast<const int32_t*>(value))
                                          : *static_cast<const float*>(value));
    }
    // Logs the index and the size only; the bytes themselves are checked through the buffers in
    // bytes.
    void setParameterData(int index, const void*, int size) override { dataCalls.emplace_back(index, size); }
    // Clearing active switches the module off for all objects, while leaving it set keeps the base
    // class's answer.
    bool isActiveFor(int objectId) override { return active && FakeModule::isActiveFor(objectId); }

    // Reads the module's own storage, which holds the gliding and modulated value.
    // AM_ParaMan::getParameter gives the value asked for, so the two may differ on purpose.
    float real(int index) const { return realValues[static_cast<std::size_t>(index)]; }
    int32_t whole(int index) const { return intValues[static_cast<std::size_t>(index)]; }

    std::map<int, std::vector<uint8_t>> bytes;
    std::vector<uint32_t> kinds;
    std::vector<std::pair<int, float>> changes;
    std::vector<std::pair<int, int>> dataCalls;
    bool active = true;
};

// Own parameters of the synth module.
enum SynthParameter : int { kCut, kPhase, kWave, kSteps, kLevel, kBias, kTable, kName, kSrc, kSubSrc, kHidden, kInst };

// "PCore: Core" (S = 2, U = 3, W = 4) followed by an LFO with two outputs, a
// synth module and a two-voice container holding an envelope with one
// output, numbered, laid out and catalogued as the audio manager does.
struct ParaManRig {
    // These sizes fix the parameter count of the core module: 2 axes, 2 * 3 slots of 3 fields, 2
    // usage words, 4 matrix slots of 5 fields and 48 core parameters, 90 in all. Literal indexes
    // in the tests depend on them.
    static constexpr int kAxes = 2;
    static constexpr int kSlots = 3;
    static constexpr int kMatrix = 4;

    TestEngine engine;
    ParaManOwner owner{&engine.data};
    // The engine record holds a raw pointer into this vector, so it must not be resized after the
    // constructor has run.
    std::vector<AM_MatrixSlotRecord> matrix = std::vector<AM_MatrixSlotRecord>(kMatrix);
    AM_ParaMan* pcore = nullptr;
    TestModule* lfo = nullptr;
    TestModule* synth = nullptr;
    FakeModule* voices = nullptr;
    TestModule* env = nullptr;
    std::unique_ptr<BuiltTree> tree;

    ParaManRig()
    {
        // One for "none", two for the LFO's outputs and one for the envelope's. The number must
        // agree with the setOutputs calls below.
        owner.sourceCount = 4;
        // Becomes the default of the CtrlA parameter, so it has to be there before the catalogue
        // is built.
        owner.preferences.push_back({"Control A Default", 7});
        engine.data.matrixSlots = matrix.data();
        engine.data.matrixSlotCount = kMatrix;
        pcore = new AM_ParaMan(&owner, kAxes, kSlots, kMatrix);

        lfo = new TestModule(&owner, "LFO: LFO");
        // The first output joins the sub list; the second carries the 0x30000 bits that "Src" of
        // the synth also has. That match is what makes source 2 the default of "Src".
        lfo->setOutputs({0x1 | AM_ParamFlagChoicesAreSubList | AM_ParamFlagDefaultSubListSource, 0x2 | 0x30000});
        lfo->addParameter("Rate", AM_ParamTypeReal, 0, 10, 1, AM_ParamFlagPublic);

        synth = new TestModule(&owner, "Syn: Synth Voice");
        synth->addParameter("Cut", AM_ParamTypeReal, 0, 1, 0, 0x2 | 0x4 | 0x8);
        // An order above 999 overrides the order the module hands down, so "Cut" is sorted by 3000
        // and ends the public list, while "Wave" takes the synth's 5.
        synth->defs.back().order = 3000;
        // The default of 350 lies just below the top of the range, so that a move to 10 is shorter
        // across the 360 border than back through the middle.
        synth->addParameter("Phase", AM_ParamTypeReal, 0, 360, 350, 0x2 | 0x200);
        synth->addParameter("Wave", AM_ParamTypeInteger, 0, 3, 1, 0x4 | 0x80 | 0x4000);
        synth->addParameter("Steps", AM_ParamTypeInteger, -10, 10, 0);
        synth->addParameter("Level", AM_ParamTypeReal, 0, 1, 0, 0x8);
        synth->addParameter("Bias", AM_ParamTypeReal, -1, 1, 0, 0x8);
        synth->addData("Table", 260, 6);
        synth->addData("Name", 1540, 16);
        // The range of 0 to 0 is a placeholder. buildCatalogue sets the maximum and default once
        // the sources are known: 3 and 2 for "Src", 1 and 0 for "SubSrc".
        synth->addParameter("Src", AM_ParamTypeInteger, 0, 0, 0, AM_ParamFlagSourceSelector | 0x30000);
        synth->addParameter("SubSrc", AM_ParamTypeInteger, 0, 0, 0,
                            AM_ParamFlagSourceSelector | AM_ParamFlagChoicesAreSubList |
                                AM_ParamFlagDefaultSubListSource);
        // "Hidden" and "Inst" are both left out of a binary state, each through a different flag.
        synth->addParameter("Hidden", AM_ParamTypeInteger, 0, 5, 0, AM_ParamFlagNotSaved);
        synth->addParameter("Inst", AM_ParamTypeReal, 0, 1, 0, AM_ParamFlagInstanceSetting);
        synth->setInheritedValue(5);

        voices = new FakeModule(&owner, "Voc: Voices");
        // Makes the envelope a per-voice module, whose selector may name only sources that come
        // before its own output.
        voices->setVoices(2);
        env = new TestModule(&owner, "Env: Env 1");
        env->setOutputs({AM_ParamFlagDefaultMarkedSource | AM_ParamFlagChoicesAreSubList});
        env->addParameter("ESrc", AM_ParamTypeInteger, 0, 0, 0, AM_ParamFlagSourceSelector);
        voices->add(env);

        // The order of the siblings fixes the catalogue. The core takes 0 to 89, the LFO 90, the
        // synth 91 to 102 and the envelope 103; the voice container has no parameters of its own.
        pcore->appendSibling(lfo);
        pcore->appendSibling(synth);
        pcore->appendSibling(voices);
        // The order of these three steps matters: the directory is filled from the tree's host and
        // object count, and the catalogue is built last, when modules, numbers and directory are
        // in place.
        tree = std::make_unique<BuiltTree>(pcore, engine);
        owner.fillDirectory(tree->host, static_cast<int>(tree->objects.size()));
        pcore->buildCatalogue(&engine.data);
    }
    ~ParaManRig()
    {
        // The modules are destroyed while the tree they were built into still exists. Only the
        // first one is deleted here; lfo, synth and voices go with it as siblings and env as a
        // child, so none of these pointers may be deleted separately.
        delete pcore;  // and its following siblings
        tree.reset();
    }
    // A copy would delete the same modules twice and leave the engine record pointing at the other
    // rig's matrix.
    ParaManRig(const ParaManRig&) = delete;
    ParaManRig& operator=(const ParaManRig&) = delete;

    // Turns a module's own parameter number into a catalogue index: the synth starts at 91, so
    // kLevel (4) becomes 95.
    int at(const AM_AudioObject* module, int own) const { return module->getParameterBase() + own; }
    int core(int index) const { return pcore->coreIndex(index); }
    // One run of the process routine is one smoother tick. The range variables are set anew for
    // each run because the routine takes them by pointer.
    void tick(int count = 1)
    {
        CircuitChainEntry entry = entryFor(pcore);
        for (int i = 0; i < count; ++i) {
            int first = 0;
            int chunks = 4;
            entry.routine(&first, &chunks, &entry, &engine.data);
        }
    }
    // Goes from the catalogue index to the smoother through the store's index table. Ask only for
    // a parameter that has a smoother, such as Cut or Phase; the table entry is used without a
    // check.
    const ParameterSmoother& smootherOf(int index) const
    {
        ParameterStore* store = pcore->getStore();
        return store->smoothers[store->smootherIndex[index]];
    }
    // A MIDI command is a data write of two 32-bit words, the argument first and the command
    // second, 8 bytes together.
    bool writeCommand(int argument, int command)
    {
        const int32_t words[2] = {argument, command};
        return pcore->setDataParameter(core(AM_ParaMan::kMidiC), words, 8);
    }
};

struct ParaMan : testing::Test {
    ParaManRig rig;
    // Bound to the rig's core module, so rig must stay declared before it: members are initialised
    // in order of declaration.
    AM_ParaMan& pm = *rig.pcore;
};

// ---------------------------------------------------------------------------
// Records and catalogue

TEST(ParaManRecords, GroupsNamesAndScratchRecord)
{
    // No engine and no tree here: the records depend only on the sizes given to the constructor,
    // and getParameterInfo takes the module's own index.
    ParaManOwner owner;
    AM_ParaMan pcore(&owner, 2, 3, 4);
    EXPECT_STREQ(pcore.getName(), "PCore: Core");
    EXPECT_STREQ(pcore.getShortName(), "PCore");
    EXPECT_EQ(pcore.getParameterCount(), 90);
    EXPECT_NE(pcore.getFlags() & AM_AudioFlagCoreObject, 0u);

    struct Case {
        int own;
        const char* shortName;
        const char* longName;
        int type;
    };
    // The own index follows from the block layout. Slot 3 of axis 2 has its third field at 2 + 3 *
    // (1 * 3 + 2) + 2 = 19, "MR23". Matrix slot 4 has its via source at 22 + 5 * 3 + 3 = 40,
    // "MMVS4". The core parameters start at 42, so number 47 of them is 89.
    const Case cases[] = {
        {0, "X_1", "X1", 2},           {1, "Y_1", "Y1", 2},
        {2, "MT11", "XY1 TargetX1", 5}, {3, "ML11", "XY1 Right1", 1},
        {4, "MR11", "XY1 Left1", 1},    {11, "MT21", "XY1 TargetY1", 5},
        {12, "ML21", "XY1 Up1", 1},     {13, "MR21", "XY1 Down1", 1},
        {19, "MR23", "XY1 Down3", 1},   {20, "ModU1", "Mod usage1", 3},
        {21, "ModU2", "Mod usage2", 3}, {22, "MMT1", "Matrix1 Target", 5},
        {23, "MMS1", "Matrix1 Source", 0}, {26, "MMVD1", "Matrix1 Via", 1},
        {40, "MMVS4", "Matrix4 ViaSrc", 0}, {42, "SBase", "SwingBase", 0},
        {79, "MetaCat", "MetaCatebories", 1540}, {82, "0Instnc", "Do Not Save Instance", 0},
        {89, "MetaB", "MetaBank", 1540},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.own);
        const ParamDef* def = pcore.getParameterInfo(c.own);
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(def->shortNameView(), c.shortName);
        EXPECT_EQ(def->longNameView(), c.longName);
        EXPECT_EQ(def->type, c.type);
    }
    EXPECT_EQ(pcore.getParameterInfo(2)->index, 2);
    // The index equal to the count is the first one refused.
    EXPECT_EQ(pcore.getParameterInfo(90), nullptr);

    // Core records share one scratch record: it holds the last one asked for.
    const ParamDef* first = pcore.getParameterInfo(42);
    // The second request overwrites the record that first points at, so a caller who needs two
    // core records at a time has to copy one.
    const ParamDef* second = pcore.getParameterInfo(43);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->shortNameView(), "Swing");

    // The stereo-only product has no channel layout choice.
    EXPECT_EQ(pcore.getParameterInfo(42 + AM_ParaMan::kChLay)->maximum, 0.0f);
    EXPECT_EQ(pcore.getParameterInfo(42 + AM_ParaMan::kSurrO)->defaultValue, 0.0f);

    // Twelve matrix slots give numbers of two digits. The slot counts from 0 in the index and from
    // 1 in the name: slot 11 is "MMS12", and its linked name is the depth of the same slot.
    AM_ParaMan wide(&owner, 2, 1, 12);
    const ParamDef* source = wide.getParameterInfo(wide.matrixBase() + 5 * 11 + AM_ParaMan::kMatrixSource);
    EXPECT_EQ(source->shortNameView(), "MMS12");
    EXPECT_EQ(source->linkedNameView(), "MMD12");
}

TEST(ParaManRecords, CoreParametersInOrder)
{
    // The order is part of the saved format: entries of a binary state are found by catalogue
    // index, so moving a name here would send stored values to another parameter.
    static constexpr const char* kShortNames[AM_ParaMan::kCoreCount] = {
        "SBase",  "Swing",  "SLite",   "STrig",   "SelMod",  "PForm",  "PComp",   "PName",   "PProj", "PFold",
        "PFile",  "GFile",  "GScale",  "MetaA",   "MetaD",   "MetaH",  "ChLay",   "SurrO",   "Levels", "MidiLed",
        "ChanMet", "Rev",   "LED",     "PAGE",    "MidiL",   "MidiT",  "MidiC",   "PagesOn", "UI_op", "inVU",
        "inPeak", "outVU",  "outPeak", "MidiA",   "MidiP",   "updCplx", "CPU",    "MetaCat", "MetaF", "MetaCha",
        "0Instnc", "outDtd", "DFold",  "API",     "Arch",    "CtrlA",  "CtrlB",   "MetaB"};
    ParaManOwner owner;
    AM_ParaMan pcore(&owner, 0, 0, 0);
    // With no axes, slots or matrix, the 48 core parameters and the two usage words remain.
    ASSERT_EQ(pcore.getParameterCount(), 50);
    for (int c = 0; c < AM_ParaMan::kCoreCount; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(pcore.getParameterInfo(pcore.coreBase() + c)->shortNameView(), kShortNames[c]);
        EXPECT_EQ(pcore.getParameterInfo(pcore.coreBase() + c)->index, pcore.coreBase() + c);
    }
    const ParamDef* midiCommand = pcore.getParameterInfo(pcore.coreBase() + AM_ParaMan::kMidiC);
    EXPECT_EQ(midiCommand->type, 4);
    EXPECT_EQ(midiCommand->maximum, 8.0f);
    EXPECT_EQ(midiCommand->flags, 0x1001180u);
    EXPECT_EQ(pcore.getParameterInfo(pcore.coreBase() + AM_ParaMan::kRev)->defaultValue, 12001.0f);
}

TEST(ParaManRecords, MetaSlotsBeyondTheTouchedListAreCut)
{
    ParaManOwner owner;
    AM_ParaMan pcore(&owner, 8, 9, 0);  // 72 slots: more than the 64 touched targets of a tick
    // Eight axes stay, so nine slots per axis are cut to eight: 8 * 8 = 64 just fits.
    EXPECT_EQ(pcore.getSlotsPerAxis(), 8);
    // The number of axes has its own limit of eight, which applies even when the slots would fit.
    AM_ParaMan many(&owner, 9, 1, 0);
    EXPECT_EQ(many.getAxisCount(), 8);
}

TEST_F(ParaMan, CatalogueStampsSourcesAndPublicOrder)
{
    EXPECT_EQ(pm.getCatalogueCount(), 90 + 1 + 12 + 1);
    EXPECT_EQ(rig.owner.catalogueBuiltCalls, 1);
    // An assertion rather than an expectation, because the checks below look records up by index
    // and would mislead if a record did not sit at its own number.
    for (int k = 0; k < pm.getCatalogueCount(); ++k)
        ASSERT_EQ(pm.getCatalogueEntry(k)->index, k);
    EXPECT_EQ(rig.synth->getParameterBase(), 91);
    EXPECT_EQ(pm.getCatalogueEntry(rig.at(rig.synth, kLevel))->moduleId, rig.synth->getId());

    // Sources: "none", the LFO's two outputs, the envelope's one.
    ASSERT_EQ(pm.getSourceCount(), 4);
    EXPECT_STREQ(pm.getSources()[0].name, "none");
    EXPECT_STREQ(pm.getSources()[1].name, "LFO 0");
    EXPECT_STREQ(pm.getSources()[3].name, "Env 1");
    // The sub list holds the outputs flagged for it, the LFO's first and the envelope's. Its
    // places are not source ids: place 1 stands for source 3.
    ASSERT_EQ(pm.getSubListCount(), 2);
    EXPECT_EQ(rig.engine.data.subListMap[1], 3);
    EXPECT_EQ(rig.engine.data.bipolarSourceMask[0], 0x2u);  // source 1 is bit 1
    // Source 2 is the second output of the LFO, so it lies one place into that module's outputs
    // and is one place long.
    EXPECT_EQ(rig.engine.data.sourceOffsets[2], 1);
    EXPECT_EQ(rig.engine.data.sourceSizes[2], 1);

    const ParamDef* src = pm.getCatalogueEntry(rig.at(rig.synth, kSrc));
    EXPECT_EQ(src->maximum, 3.0f);
    EXPECT_EQ(src->defaultValue, 2.0f);  // the first source of kind 3
    const ParamDef* subSrc = pm.getCatalogueEntry(rig.at(rig.synth, kSubSrc));
    // A sub-list selector counts places in the sub list, two here, so its range ends at 1 although
    // the source behind it has id 3.
    EXPECT_EQ(subSrc->maximum, 1.0f);
    EXPECT_EQ(subSrc->defaultValue, 0.0f);
    // The per-voice envelope selects only sources before its own output (id 3).
    EXPECT_EQ(pm.getCatalogueEntry(rig.at(rig.env, 0))->maximum, 2.0f);
    EXPECT_EQ(pm.getCatalogueEntry(pm.matrixIndex(0, AM_ParaMan::kMatrixTarget))->maximum,
              static_cast<float>(pm.getCatalogueCount() - 1));

    // Equal orders keep catalogue order; the synth's order (5) wins over its
    // parameters' except the one above 999.
    std::vector<std::string> names;
    // The public list and the publicIndex of the records are inverses of each other, and both are
    // checked in one pass.
    const int32_t* list = pm.getPublicParameterList();
    for (int p = 0; p < pm.getPublicCount(); ++p) {
        names.emplace_back(pm.getCatalogueEntry(list[p])->shortNameView());
        EXPECT_EQ(pm.getCatalogueEntry(list[p])->publicIndex, p);
    }
    const std::vector<std::string> expected = {
        "X_1",  "Y_1",   "MMS1", "MMD1", "MMVS1", "MMVD1", "MMS2", "MMD2", "MMVS2", "MMVD2", "MMS3",
        "MMD3", "MMVS3", "MMVD3", "MMS4", "MMD4", "MMVS4", "MMVD4", "Rate", "Wave",  "Cut"};
    EXPECT_EQ(names, expected);
    // Parameters without the public flag carry -1, so 0 remains a valid public place.
    EXPECT_EQ(pm.getCatalogueEntry(rig.at(rig.synth, kSteps))->publicIndex, -1);
}

TEST_F(ParaMan, DefaultsLandInStorage)
{
    // Phase is a smoothed parameter and no tick has run yet, so building the catalogue must write
    // defaults straight into storage instead of starting glides.
    EXPECT_EQ(rig.synth->real(kPhase), 350.0f);
    EXPECT_EQ(rig.synth->whole(kWave), 1);
    EXPECT_EQ(rig.engine.data.swingDivision, 4);
    EXPECT_EQ(rig.engine.data.syncFlag, 1);
    // With no target chosen the amounts stand at plus and minus 50; they are limited to the
    // target's range once there is one.
    EXPECT_EQ(pm.getMetaSlot(0, 0)->upAmount, 50.0f);
    EXPECT_EQ(pm.getMetaSlot(1, 2)->downAmount, -50.0f);
    EXPECT_EQ(pm.getMetaSlot(0, 0)->target, -1);
    EXPECT_EQ(pm.getParameter(rig.core(AM_ParaMan::kRev), false), 12001.0f);
    EXPECT_EQ(pm.getParameter(rig.core(AM_ParaMan::kCtrlA), false), 7.0f);  // from the preference
    EXPECT_EQ(pm.getControllerA(), 7);
    // 119 is the last of 120 entries, where entry 0 is "None".
    EXPECT_EQ(pm.getCatalogueEntry(rig.core(AM_ParaMan::kCtrlB))->maximum, 119.0f);
    EXPECT_EQ(rig.engine.data.channelLayout, 0);  // 2 asked, the stereo product allows 0
}

TEST_F(ParaMan, IndexesFromOutsideAreChecked)
{
    const int count = pm.getCatalogueCount();
    // Just below the catalogue, just past its end and well past it. The getters answer zero or
    // null and the setter does nothing.
    for (int index : {-1, count, count + 100}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(pm.getParameter(index, false), 0.0f);
        EXPECT_EQ(pm.getParameterStorage(index), nullptr);
        EXPECT_EQ(pm.getCatalogueEntry(index), nullptr);
        EXPECT_EQ(pm.getCatalogueParameterOptions(index, nullptr), 0);
        pm.setParameter(index, true, 1.0f, 0.0f);
        // An index arriving as text takes another way in than setParameter and has to pass the
        // same check.
        pm.textCommand("lock Parameter", std::to_string(index).c_str());
    }
    // With the second argument true the index is a place in the public list, whose limit is the
    // public count and not the catalogue count.
    EXPECT_EQ(pm.getParameter(pm.getPublicCount(), true), 0.0f);
    EXPECT_EQ(pm.getParameter(-1, true), 0.0f);
    EXPECT_EQ(pm.getMetaSlot(2, 0), nullptr);
    EXPECT_EQ(pm.getMetaSlot(0, 3), nullptr);
    pm.assignMetaTarget(5, 0, rig.at(rig.synth, kLevel));  // ignored
}

// ---------------------------------------------------------------------------
// Values

TEST_F(ParaMan, ClampsAndRoundsInSinglePrecision)
{
    struct Case {
        int own;
        float value;
        float stored;
    };
    // Halves round upward and not away from zero: 2.5 becomes 3, but -2.5 becomes -2, as the floor
    // of the value plus 0.5 gives. Values outside the range stop at its ends.
    const Case cases[] = {
        {kSteps, 2.5f, 3.0f},  {kSteps, -2.5f, -2.0f}, {kSteps, 99.0f, 10.0f},
        {kSteps, -99.0f, -10.0f}, {kLevel, 1.5f, 1.0f}, {kLevel, -0.5f, 0.0f},
        {kLevel, 0.25f, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        pm.setParameter(rig.at(rig.synth, c.own), false, c.value, 0.0f);
        EXPECT_EQ(pm.getParameter(rig.at(rig.synth, c.own), false), c.stored);
        // Level has no smoother, so the module holds the value right after the set; Steps is held
        // as an integer.
        const float inModule = c.own == kSteps ? static_cast<float>(rig.synth->whole(kSteps)) : rig.synth->real(kLevel);
        EXPECT_EQ(inModule, c.stored);
    }
    // A NaN passes ordinary range comparisons unnoticed, so it has to be turned away. The 0.25 of
    // the last case must remain.
    pm.setParameter(rig.at(rig.synth, kLevel), false, std::nanf(""), 0.0f);
    EXPECT_EQ(rig.synth->real(kLevel), 0.25f);
}

TEST_F(ParaMan, SmoothsOverExactlyFiftyTicks)
{
    const int cut = rig.at(rig.synth, kCut);
    // With the second argument false a smoothed parameter glides; true would write it at once.
    pm.setParameter(cut, false, 1.0f, 0.0f);
    EXPECT_EQ(pm.getParameter(cut, false), 1.0f);  // the target at once
    EXPECT_EQ(rig.synth->real(kCut), 0.0f);        // the module's value follows the ticks
    rig.tick();
    // The way of 1.0 divided by 50 ticks gives 0.02 per tick, and 49 ticks are left after the
    // first.
    EXPECT_FLOAT_EQ(rig.smootherOf(cut).increment, 0.02f);
    EXPECT_EQ(rig.smootherOf(cut).ticksLeft, 49);
    EXPECT_FLOAT_EQ(rig.synth->real(kCut), 0.02f);

    rig.tick(10);
    // The set comes after 11 ticks, and 38 more make 49, so one must be left. If an equal target
    // restarted the run, there would be 12 left instead.
    pm.setParameter(cut, false, 1.0f, 0.0f);  // the same target: the run goes on
    rig.tick(38);
    EXPECT_EQ(rig.smootherOf(cut).ticksLeft, 1);
    EXPECT_LT(rig.synth->real(kCut), 1.0f);
    rig.tick();
    // Compared exactly: the last tick has to land on the target itself, not on the sum of fifty
    // rounded steps. A smoother at rest has ticksLeft -1.
    EXPECT_EQ(rig.synth->real(kCut), 1.0f);
    EXPECT_EQ(rig.smootherOf(cut).ticksLeft, -1);
    EXPECT_EQ(pm.getStore()->pendingCount, 0);
}

TEST_F(ParaMan, CyclicParameterTakesTheShorterWay)
{
    const int phase = rig.at(rig.synth, kPhase);
    // The direct way from 350 to 10 is -340. Going up through 360 it is +20, which over 50 ticks
    // makes 0.4 per tick.
    pm.setParameter(phase, false, 10.0f, 0.0f);
    rig.tick();
    EXPECT_FLOAT_EQ(rig.smootherOf(phase).increment, 0.4f);
    EXPECT_FLOAT_EQ(rig.synth->real(kPhase), 350.4f);
    // After 26 ticks the sum would be 350 + 26 * 0.4 = 360.4, which wraps to 0.4. The remaining 24
    // ticks add 9.6 and end on 10.
    rig.tick(25);  // past 360: wrapped into the range
    EXPECT_NEAR(rig.synth->real(kPhase), 0.4f, 1e-3f);
    rig.tick(24);
    EXPECT_EQ(rig.synth->real(kPhase), 10.0f);
}

TEST_F(ParaMan, ImmediateSetStopsARunningSmoother)
{
    const int cut = rig.at(rig.synth, kCut);
    pm.setParameter(cut, false, 1.0f, 0.0f);
    rig.tick(5);
    // Written at about 0.1 of the way to 1. The ticks that follow must neither carry on to the old
    // target nor leave the smoother in the pending count.
    pm.setParameter(cut, true, 0.5f, 0.0f);
    EXPECT_EQ(rig.synth->real(kCut), 0.5f);
    rig.tick(3);
    EXPECT_EQ(rig.synth->real(kCut), 0.5f);
    EXPECT_EQ(pm.getStore()->pendingCount, 0);
}

TEST_F(ParaMan, LandingSmoothersPutsEveryValueOnItsTargetAtOnce)
{
    // The processing reset's part: a glide under way, and a request the
    // ticks have not taken yet, both end on the value asked for.
    const int cut = rig.at(rig.synth, kCut);
    const int phase = rig.at(rig.synth, kPhase);
    // Cut is in the middle of its glide when Phase is requested, and no tick follows that request,
    // so landSmoothers meets both an active smoother and one whose target has not been taken up.
    pm.setParameter(cut, false, 1.0f, 0.0f);
    rig.tick(5);
    pm.setParameter(phase, false, 10.0f, 0.0f);
    pm.landSmoothers();
    EXPECT_EQ(rig.synth->real(kCut), 1.0f);
    EXPECT_EQ(rig.synth->real(kPhase), 10.0f);
    EXPECT_EQ(pm.getStore()->pendingCount, 0);
    // Further ticks show that nothing was left behind that could move the values again.
    rig.tick(3);
    EXPECT_EQ(rig.synth->real(kCut), 1.0f);
    EXPECT_EQ(rig.synth->real(kPhase), 10.0f);
    EXPECT_EQ(pm.getStore()->pendingCount, 0);
}

TEST_F(ParaMan, NotifiesModulesInTheirStorageFormat)
{
    // Cleared so that only the sets below are counted, not what building the catalogue may have
    // reported.
    rig.synth->changes.clear();
    pm.setParameter(rig.at(rig.synth, kWave), false, 2.4f, 0.0f);
    ASSERT_EQ(rig.synth->changes.size(), 1u);
    // 2.4 is rounded before the module hears of it, and the module reads the result as an integer
    // through its storage pointer.
    EXPECT_EQ(rig.synth->changes[0], std::make_pair(static_cast<int>(kWave), 2.0f));
    pm.setParameter(rig.at(rig.synth, kLevel), false, 0.5f, 0.0f);  // storage, no flag 0x80
    EXPECT_EQ(rig.synth->changes.size(), 1u);
}

TEST_F(ParaMan, DataAndTextParameters)
{
    const int table = rig.at(rig.synth, kTable);
    const int name = rig.at(rig.synth, kName);
    const uint8_t six[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_TRUE(pm.setDataParameter(table, six, 6));
    EXPECT_EQ(rig.synth->bytes[kTable], std::vector<uint8_t>(six, six + 6));
    const uint8_t seven[7] = {9, 9, 9, 9, 9, 9, 9};
    // A block that is too long is refused whole and not cut, so the six bytes written before stay.
    EXPECT_FALSE(pm.setDataParameter(table, seven, 7));  // longer than the capacity
    EXPECT_EQ(rig.synth->bytes[kTable][0], 1);

    // The source has only 7 bytes with its zero while the parameter holds 16, so the copy must end
    // at the zero and not read a full capacity.
    EXPECT_TRUE(pm.setDataParameter(name, "Bright", 0));  // length 0: up to the capacity, not past the text
    EXPECT_STREQ(reinterpret_cast<const char*>(rig.synth->bytes[kName].data()), "Bright");
    // Text that fills the capacity without a closing zero is refused, because later readers treat
    // the buffer as a C string.
    const std::string tooLong(16, 'x');                    // no zero within the 16 bytes
    EXPECT_FALSE(pm.setDataParameter(name, tooLong.data(), 16));
    EXPECT_STREQ(reinterpret_cast<const char*>(rig.synth->bytes[kName].data()), "Bright");
    EXPECT_FALSE(pm.setDataParameter(rig.at(rig.synth, kLevel), six, 4));  // not a data parameter

    // A numeric setter ignores data parameters and meters.
    pm.setParameter(table, true, 3.0f, 0.0f);
    pm.setParameter(rig.core(AM_ParaMan::kCPU), true, 3.0f, 0.0f);
    EXPECT_EQ(rig.synth->bytes[kTable][0], 1);
}

// Every write that changes a storage word raises the instance's count (the
// engine record points at it); a write that leaves every word as it was
// does not. A step's writes are counted once the step is done.
TEST_F(ParaMan, CountsTheStorageWritesThatChangeAWord)
{
    ASSERT_NE(rig.engine.data.storageWrites, nullptr);
    const int level = rig.at(rig.synth, kLevel);
    const int steps = rig.at(rig.synth, kSteps);
    const int cut = rig.at(rig.synth, kCut);
    const uint8_t six[6] = {1, 2, 3, 4, 5, 6};
    // counts tells whether the counter must differ after the step, not by how much, since one step
    // may write several words.
    struct Step {
        const char* what;
        std::function<void()> act;
        bool counts;
    };
    // The steps depend on their order, each starting from the values the one before left. The
    // repeated 0.5 and the 4.2 that rounds to the stored 4 leave storage alone, and a smoothed
    // request changes nothing until its first tick.
    const Step sequence[] = {
        {"a real", [&] { pm.setParameter(level, false, 0.5f, 0.0f); }, true},
        {"the same real", [&] { pm.setParameter(level, false, 0.5f, 0.0f); }, false},
        {"an integer", [&] { pm.setParameter(steps, false, 4.0f, 0.0f); }, true},
        {"a value rounding to the stored one", [&] { pm.setParameter(steps, false, 4.2f, 0.0f); }, false},
        {"a smoothed request", [&] { pm.setParameter(cut, false, 1.0f, 0.0f); }, false},
        {"its first tick", [&] { rig.tick(); }, true},
        {"its last tick", [&] { rig.tick(49); }, true},
        {"a tick at rest", [&] { rig.tick(); }, false},
        {"a data parameter", [&] { pm.setDataParameter(rig.at(rig.synth, kTable), six, 6); }, true},
        {"a meta offset",
         [&] {
             // Level stands at 0.5 and the up amount is limited to Level's range of 1. The axis at
             // 20 adds 20 / 100 * 1 = 0.2, which gives the 0.7 checked at the end.
             pm.setParameter(pm.metaIndex(0, 0, AM_ParaMan::kMetaTarget), true, static_cast<float>(level), 0.0f);
             pm.setParameter(pm.getStore()->axisIndex[0], true, 20.0f, 0.0f);
             rig.tick();
         },
         true},
        {"a tick with the axis standing", [&] { rig.tick(); }, false},
    };
    // Read once before the first step and taken over after each one, so every step is compared
    // with the state right before it.
    uint64_t before = AM_storageWritesNow(*rig.engine.data.storageWrites);
    for (const Step& step : sequence) {
        SCOPED_TRACE(step.what);
        step.act();
        const uint64_t now = AM_storageWritesNow(*rig.engine.data.storageWrites);
        EXPECT_EQ(now != before, step.counts);
        before = now;
    }
    EXPECT_FLOAT_EQ(rig.synth->real(kLevel), 0.7f);
}

// ---------------------------------------------------------------------------
// Binary state

TEST_F(ParaMan, BinaryStateRoundTripKeepsLockedParameters)
{
    const int level = rig.at(rig.synth, kLevel);
    const int steps = rig.at(rig.synth, kSteps);
    const int table = rig.at(rig.synth, kTable);
    const uint8_t six[6] = {1, 2, 3, 4, 5, 6};
    pm.setDataParameter(table, six, 6);
    pm.setParameter(level, true, 0.75f, 0.0f);
    pm.setParameter(steps, true, 4.0f, 0.0f);
    pm.setParameter(rig.at(rig.synth, kCut), true, 0.5f, 0.0f);
    pm.setPatchVersion(0x1234, false);
    // The lock is set through the text interface and kept as a flag in the catalogue record. It
    // holds off a loaded state, while a direct set such as the -3 below still goes through.
    pm.textCommand("lock Parameter", std::to_string(steps).c_str());
    EXPECT_NE(pm.getCatalogueEntry(steps)->flags & AM_ParamFlagLocked, 0u);

    int size = 0;
    const uint8_t* state = pm.getBinaryState(&size);
    ASSERT_GT(size, 8);
    EXPECT_LE(size, pm.getStateCapacity());
    // A copy of its own, since parameters are changed and the state is read back below.
    const std::vector<uint8_t> blob(state, state + size);
    // The version entry, then a zero header ends the state, within the size.
    EXPECT_EQ(blob[0] | blob[1] << 8, 4);
    // Each entry starts with two little-endian 16-bit numbers, the length and the catalogue index.
    // The version uses index 0xFFFF, far outside this catalogue, and comes first.
    EXPECT_EQ(blob[2] | blob[3] << 8, 0xFFFF);
    EXPECT_EQ(blob[size - 4] | blob[size - 3] << 8, 0);
    // Walk: the 6-byte table takes 4 + 8 bytes and the next entry follows its padding.
    int walked = 0;
    bool sawTable = false;
    for (int at = 0;;) {
        const int length = blob[static_cast<std::size_t>(at)] | blob[static_cast<std::size_t>(at + 1)] << 8;
        if (length == 0) {
            // The end header is four bytes long and counts towards the size, hence the 4 added
            // before the comparison with size.
            walked = at + 4;
            break;
        }
        const int index = blob[static_cast<std::size_t>(at + 2)] | blob[static_cast<std::size_t>(at + 3)] << 8;
        EXPECT_NE(index, rig.at(rig.synth, kHidden));  // not saved
        EXPECT_NE(index, rig.at(rig.synth, kInst));    // instance setting
        if (index == table) {
            sawTable = true;
            EXPECT_EQ(length, 6);
            EXPECT_EQ(blob[static_cast<std::size_t>(at + 10)], 0);  // padding
            EXPECT_EQ(blob[static_cast<std::size_t>(at + 11)], 0);
        }
        // Lengths are stored without padding and rounded up to four for the step: the table's 6
        // becomes 8, so its entry takes 12 bytes and its last two, at offsets 10 and 11, are zero.
        at += 4 + ((length + 3) & ~3);
    }
    EXPECT_TRUE(sawTable);
    EXPECT_EQ(walked, size);

    // Every value is moved away from the saved one first, so that a restore which did nothing
    // would show.
    const uint8_t other[6] = {7, 7, 7, 7, 7, 7};
    pm.setDataParameter(table, other, 6);
    pm.setParameter(level, true, 0.1f, 0.0f);
    pm.setParameter(steps, true, -3.0f, 0.0f);
    pm.setParameter(rig.at(rig.synth, kCut), true, 0.0f, 0.0f);
    pm.setPatchVersion(0, false);
    EXPECT_TRUE(pm.setBinaryState(blob.data(), static_cast<int>(blob.size())));
    EXPECT_EQ(rig.synth->real(kLevel), 0.75f);
    EXPECT_EQ(rig.synth->real(kCut), 0.5f);
    // The state holds 4 for Steps; the lock keeps the -3 set after saving.
    EXPECT_EQ(rig.synth->whole(kSteps), -3);  // locked
    EXPECT_EQ(rig.synth->bytes[kTable], std::vector<uint8_t>(six, six + 6));
    EXPECT_EQ(pm.getPatchVersion(), 0x1234);

    // Sets stay immediate until the next tick.
    pm.setParameter(rig.at(rig.synth, kCut), false, 0.25f, 0.0f);
    EXPECT_EQ(rig.synth->real(kCut), 0.25f);
    rig.tick();
    pm.setParameter(rig.at(rig.synth, kCut), false, 0.75f, 0.0f);
    EXPECT_EQ(rig.synth->real(kCut), 0.25f);
}

TEST_F(ParaMan, BadBinaryStatesAreRefusedWithoutOverRead)
{
    const int level = rig.at(rig.synth, kLevel);
    pm.setParameter(level, true, 0.75f, 0.0f);
    int size = 0;
    const uint8_t* state = pm.getBinaryState(&size);
    const std::vector<uint8_t> blob(state, state + size);
    pm.setParameter(level, true, 0.25f, 0.0f);

    // Two zero bytes end a state; any cut that reaches into them or an entry is refused.
    for (int cut : {3, 6, size / 2, size - 4, size - 1}) {
        SCOPED_TRACE(cut);
        // An exact-size copy: reading past its end is caught by AddressSanitizer.
        const std::vector<uint8_t> truncated(blob.begin(), blob.end() - cut);
        EXPECT_FALSE(pm.setBinaryState(truncated.data(), static_cast<int>(truncated.size())));
        // With a cut of 3 the entry for Level is still complete, yet its 0.75 must not arrive: the
        // whole state has to be checked before the first value is written.
        EXPECT_EQ(rig.synth->real(kLevel), 0.25f);
    }
    std::vector<uint8_t> oversized = blob;
    // The version entry takes bytes 0 to 7, so bytes 8 and 9 are the length of the first parameter
    // entry. It becomes 0x7fff, or 32767 bytes.
    oversized[8] = 0xff;  // the first parameter entry claims more bytes than follow
    oversized[9] = 0x7f;
    EXPECT_FALSE(pm.setBinaryState(oversized.data(), static_cast<int>(oversized.size())));

    // A data entry longer than its parameter, and a number of the wrong length,
    // are skipped; the rest of the state applies.
    const int table = rig.at(rig.synth, kTable);
    // Table is 97 and Level is 95 in this rig, so one byte holds each index and the high byte is
    // 0. The first entry brings 8 bytes for a capacity of 6, the second 2 bytes padded to 4 where
    // a number needs 4, and two zero bytes end the state.
    const std::vector<uint8_t> crafted = {
        8, 0, static_cast<uint8_t>(table), 0, 9, 9, 9, 9, 9, 9, 9, 9,
        2, 0, static_cast<uint8_t>(level), 0, 0, 0, 0, 0,
        0, 0};
    EXPECT_TRUE(pm.setBinaryState(crafted.data(), static_cast<int>(crafted.size())));
    EXPECT_EQ(rig.synth->bytes[kTable][0], 0);
    EXPECT_EQ(rig.synth->real(kLevel), 0.25f);
}

TEST_F(ParaMan, BinaryBlocksFollowThePendingMark)
{
    const int table = rig.at(rig.synth, kTable);
    const int name = rig.at(rig.synth, kName);
    const uint8_t six[6] = {1, 2, 3, 4, 5, 6};
    pm.setDataParameter(table, six, 6);
    pm.setDataParameter(name, "Ab", 0);
    // The pending mark selects which data parameters getBinaryData writes.
    pm.setCatalogueFlags(table, AM_ParamFlagPending);
    pm.setCatalogueFlags(name, AM_ParamFlagPending);

    std::vector<uint8_t> out(256, 0xee);
    const int written = pm.getBinaryData(out.data(), static_cast<int>(out.size()));
    // Each block has a 16-byte header followed by the parameter's full capacity: 6 bytes for the
    // table and 16 for the name, however short its text. There is no padding, so the second header
    // starts at 22 and its bytes at 38.
    ASSERT_EQ(written, 16 + 6 + 16 + 16);
    EXPECT_EQ(std::memcmp(out.data(), "cbMA", 4), 0);
    EXPECT_EQ(out[4], 6);
    EXPECT_EQ(out[16], 1);
    EXPECT_EQ(std::memcmp(out.data() + 22, "cbMA", 4), 0);
    EXPECT_EQ(out[26], 16);
    EXPECT_EQ(std::memcmp(out.data() + 38, "Ab", 3), 0);
    EXPECT_EQ(pm.getCatalogueEntry(table)->flags & AM_ParamFlagPending, 0u);
    // Writing a block clears its mark, so a second call finds nothing to write.
    EXPECT_EQ(pm.getBinaryData(out.data(), static_cast<int>(out.size())), 0);  // consumed

    // Marks left by a text without a binary section must not add blocks to
    // the next one: the writer clears them before it marks.
    pm.setCatalogueFlags(table, AM_ParamFlagPending);
    pm.clearPendingMarks();
    pm.setCatalogueFlags(name, AM_ParamFlagPending);
    EXPECT_EQ(pm.getBinaryData(out.data(), static_cast<int>(out.size())), 32);
    EXPECT_EQ(std::memcmp(out.data() + 16, "Ab", 3), 0);

    // No room: the block is left out, nothing is written past the capacity.
    pm.setCatalogueFlags(table, AM_ParamFlagPending);
    // The table needs 16 + 6 = 22 bytes, one more than offered. The block is dropped whole and the
    // size written is 0.
    EXPECT_EQ(pm.getBinaryData(out.data(), 21), 0);
}

// ---------------------------------------------------------------------------
// Choice lists

TEST_F(ParaMan, OptionNames)
{
    struct Case {
        int index;
        int count;
        int value;
        const char* name;
    };
    // count is the number of names and value the entry looked at. "Env 1" is value 3 of "Src" but
    // value 1 of "SubSrc", because the latter counts places in the sub list.
    const Case cases[] = {
        {rig.core(AM_ParaMan::kPForm), 3, 1, "z2o"},
        {rig.core(AM_ParaMan::kPComp), 2, 1, "active only"},
        {rig.core(AM_ParaMan::kChLay), 9, 8, "mono-surround"},
        {rig.core(AM_ParaMan::kSurrO), 3, 1, "no lfe"},
        {rig.core(AM_ParaMan::kSBase), 24, 4, "1/4"},
        {rig.core(AM_ParaMan::kMidiL), 8, 7, "fineSelected"},
        {rig.core(AM_ParaMan::kAPI), 1, 0, "CLAP"},
        {rig.core(AM_ParaMan::kArch), 1, 0, "Linux x64"},
        {rig.core(AM_ParaMan::kCtrlB), 120, 0, "None"},
        {rig.at(rig.synth, kWave), 4, 2, "Square"},
        {rig.at(rig.synth, kSrc), 4, 3, "Env 1"},
        {rig.at(rig.synth, kSubSrc), 2, 1, "Env 1"},
        {pm.matrixIndex(0, AM_ParaMan::kMatrixSource), 4, 1, "LFO 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FixedString32* names = nullptr;
        // An assertion, because the next line reads names[c.value] and must not do so when the
        // list is shorter or missing.
        ASSERT_EQ(pm.getCatalogueParameterOptions(c.index, &names), c.count);
        EXPECT_EQ(names[c.value].view(), c.name);
    }
    const FixedString32* names = nullptr;
    pm.getCatalogueParameterOptions(rig.core(AM_ParaMan::kCtrlB), &names);
    EXPECT_EQ(names[11].view(), midiControllerChoices()[11].view());
    EXPECT_EQ(pm.getCatalogueParameterOptions(rig.core(AM_ParaMan::kGScale), &names), 0);
    EXPECT_EQ(pm.getCatalogueParameterOptions(pm.metaIndex(0, 0, 0), &names), 0);
    // Parameters without choices must also clear the caller's pointer, which held the controller
    // list just before.
    EXPECT_EQ(names, nullptr);
}

TEST(ParaManOptions, SelectorWiderThanItsListGetsNoNames)
{
    TestEngine engine;
    ParaManOwner owner{&engine.data};
    owner.sourceCount = 3;
    auto* pcore = new AM_ParaMan(&owner, 0, 0, 0);
    auto* module = new TestModule(&owner, "Mod: Module");
    // A maximum equal to the source count would hand out one name past the list.
    module->addParameter("Wide", AM_ParamTypeInteger, 0, 3, 0, AM_ParamFlagSourceSelector);
    // The control case: values 0 to 2 need three names, exactly what the owner's count of 3
    // provides, while "Wide" with 0 to 3 would need a fourth.
    module->addParameter("Fits", AM_ParamTypeInteger, 0, 2, 0, AM_ParamFlagSourceSelector);
    pcore->appendSibling(module);
    {
        BuiltTree tree(pcore, engine);
        pcore->buildCatalogue(&engine.data);
        const FixedString32* names = nullptr;
        EXPECT_EQ(pcore->getCatalogueParameterOptions(module->getParameterBase(), &names), 0);
        EXPECT_EQ(pcore->getCatalogueParameterOptions(module->getParameterBase() + 1, &names), 3);
        // Deleted inside the block, while the tree still exists, in the same order as in the rig's
        // destructor.
        delete pcore;
    }
}

// ---------------------------------------------------------------------------
// XY meta slots and matrix targets

TEST_F(ParaMan, MetaOffsetsFollowTheAxes)
{
    const int level = rig.at(rig.synth, kLevel);  // range 0..1
    const int bias = rig.at(rig.synth, kBias);    // range -1..1
    // +100 with an up amount of 50: the amount is first limited to the range (1).
    pm.setParameter(pm.metaIndex(0, 0, AM_ParaMan::kMetaTarget), true, static_cast<float>(level), 0.0f);
    // Choosing a target also rescales the slot. The amount of 50 becomes 1, and the amount
    // parameter's own maximum follows, so later sets cannot exceed the target's range.
    EXPECT_EQ(pm.getMetaSlot(0, 0)->target, level);
    EXPECT_EQ(pm.getMetaSlot(0, 0)->upAmount, 1.0f);
    EXPECT_EQ(pm.getCatalogueEntry(pm.metaIndex(0, 0, AM_ParaMan::kMetaUp))->maximum, 1.0f);
    // The offset is the axis over 100 times the amount: 100 / 100 * 1 moves Level from 0 to 1, and
    // only when the tick applies it.
    pm.setParameter(pm.getStore()->axisIndex[0], true, 100.0f, 0.0f);
    rig.tick();
    EXPECT_EQ(rig.synth->real(kLevel), 1.0f);
    EXPECT_EQ(pm.getParameter(level, false), 0.0f);  // the stored value is never modulated

    // -40 with a down amount of -0.5: offset -0.2.
    pm.setParameter(pm.metaIndex(1, 0, AM_ParaMan::kMetaTarget), true, static_cast<float>(bias), 0.0f);
    // Negative axis values use the down amount, which is itself negative: 40 / 100 * -0.5 = -0.2.
    pm.setParameter(pm.metaIndex(1, 0, AM_ParaMan::kMetaDown), true, -0.5f, 0.0f);
    pm.setParameter(pm.getStore()->axisIndex[1], true, -40.0f, 0.0f);
    rig.tick();
    EXPECT_FLOAT_EQ(pm.getMetaSlot(1, 0)->offset, -0.2f);
    EXPECT_FLOAT_EQ(rig.synth->real(kBias), -0.2f);

    // Two slots of different axes on one target add up, then the sum is clamped.
    pm.setParameter(pm.metaIndex(0, 1, AM_ParaMan::kMetaTarget), true, static_cast<float>(bias), 0.0f);
    pm.setParameter(pm.metaIndex(0, 1, AM_ParaMan::kMetaUp), true, 0.5f, 0.0f);
    pm.setParameter(pm.getStore()->axisIndex[0], true, 60.0f, 0.0f);
    rig.tick();
    EXPECT_NEAR(rig.synth->real(kBias), 0.3f - 0.2f, 1e-6f);
    // The stored 0.95 plus the offset of 0.1 would be 1.05, and Bias stops at its maximum of 1.
    pm.setParameter(bias, true, 0.95f, 0.0f);
    rig.tick();
    EXPECT_FLOAT_EQ(rig.synth->real(kBias), 1.0f);

    // Moving slot (0, 0) from Level to Bias restores Level in the next tick.
    pm.setParameter(pm.metaIndex(0, 0, AM_ParaMan::kMetaTarget), true, static_cast<float>(bias), 0.0f);
    rig.tick();
    EXPECT_EQ(rig.synth->real(kLevel), 0.0f);
}

TEST_F(ParaMan, MetaTargetsMustBeRealParametersOutsideTheSlots)
{
    const int mt = pm.metaIndex(0, 0, AM_ParaMan::kMetaTarget);
    struct Case {
        const char* what;
        int target;
        int expected;
    };
    // A refused target is stored as -1 in both the parameter and the slot. Amounts and axes are
    // refused although they are real numbers, since a slot could then drive its own input. "none"
    // comes last, right after a valid target, so -1 has to replace one.
    const Case cases[] = {
        {"integer", rig.at(rig.synth, kSteps), -1},
        {"text", rig.at(rig.synth, kName), -1},
        {"own amount", pm.metaIndex(1, 2, AM_ParaMan::kMetaUp), -1},
        {"axis", pm.getStore()->axisIndex[0], -1},
        {"real", rig.at(rig.synth, kLevel), rig.at(rig.synth, kLevel)},
        {"matrix depth", pm.matrixIndex(0, AM_ParaMan::kMatrixDepth), pm.matrixIndex(0, AM_ParaMan::kMatrixDepth)},
        {"none", -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pm.setParameter(mt, true, static_cast<float>(c.target), 0.0f);
        EXPECT_EQ(pm.getParameter(mt, false), static_cast<float>(c.expected));
        EXPECT_EQ(pm.getMetaSlot(0, 0)->target, c.expected);
    }
}

TEST_F(ParaMan, MatrixTargetsAreValidated)
{
    // A matrix target must belong to a module that has a group in the directory. The synth gets
    // one here and the LFO does not, which the "no group" case relies on.
    rig.owner.directory[static_cast<std::size_t>(rig.synth->getId())].group = 0;
    const int mmt = pm.matrixIndex(1, AM_ParaMan::kMatrixTarget);
    struct Case {
        const char* what;
        int target;
        int expected;
    };
    const Case cases[] = {
        {"real", rig.at(rig.synth, kLevel), rig.at(rig.synth, kLevel)},
        {"integer", rig.at(rig.synth, kSteps), -1},
        {"no group", rig.at(rig.lfo, 0), -1},
        {"earlier own", pm.metaIndex(0, 0, AM_ParaMan::kMetaUp), -1},
        {"none", -1, -1},
    };
    int changes = rig.owner.matrixChanges;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pm.setParameter(mmt, true, static_cast<float>(c.target), 0.0f);
        EXPECT_EQ(pm.getParameter(mmt, false), static_cast<float>(c.expected));
        EXPECT_EQ(rig.matrix[1].targetParameter, c.expected);
        // The owner hears of each set exactly once, including those whose target is refused.
        EXPECT_EQ(rig.owner.matrixChanges, ++changes);
    }
    // The other matrix fields live in the slot record itself.
    pm.setParameter(pm.matrixIndex(1, AM_ParaMan::kMatrixSource), true, 2.0f, 0.0f);
    pm.setParameter(pm.matrixIndex(1, AM_ParaMan::kMatrixDepth), true, 40.0f, 0.0f);
    // Read from the rig's own vector, which shows that these fields are written into the record
    // the engine reads and not into a copy.
    EXPECT_EQ(rig.matrix[1].source, 2);
    EXPECT_EQ(rig.matrix[1].depth, 40.0f);
}

// ---------------------------------------------------------------------------
// Modulation-source usage

TEST_F(ParaMan, SourceUsageCountsAndBits)
{
    const int src = rig.at(rig.synth, kSrc);
    const int matrixSource = pm.matrixIndex(0, AM_ParaMan::kMatrixSource);
    // "Src" starts on its default, source 2, so it is first put on "none" to bring that count to
    // 0.
    pm.setParameter(src, true, 0.0f, 0.0f);
    ASSERT_EQ(pm.getSourceUsageCount(2), 0);
    pm.setParameter(src, true, 2.0f, 0.0f);
    EXPECT_EQ(pm.getSourceUsageCount(2), 1);
    // The count is per selector: two selectors on one source make 2, and releasing one leaves the
    // source in use.
    pm.setParameter(matrixSource, true, 2.0f, 0.0f);
    EXPECT_EQ(pm.getSourceUsageCount(2), 2);
    pm.setParameter(matrixSource, true, 0.0f, 0.0f);
    EXPECT_EQ(pm.getSourceUsageCount(2), 1);
    EXPECT_EQ(AM_usageWordFlags(rig.engine.data.sourceUsage[0]) & 0x2u, 0x2u);  // source 2 is bit 1

    // The bits of the two words; 255 survives every refresh; 47 has no bit.
    pm.trackSourceUsage(23, true);
    pm.trackSourceUsage(24, true);
    pm.trackSourceUsage(47, true);
    EXPECT_EQ(AM_usageWordFlags(rig.engine.data.sourceUsage[0]) & (1u << 22), 1u << 22);
    EXPECT_EQ(AM_usageWordFlags(rig.engine.data.sourceUsage[1]), 1u);
    EXPECT_EQ(pm.getSourceUsageCount(47), 1);
    pm.markSourceAlwaysUsed(30);
    pm.trackSourceUsage(30, false);
    // A refresh counts anew from the selectors, so the marks set by hand for source 24 go, while
    // the 255 of source 30 stays.
    pm.refreshSourceUsage(false);
    EXPECT_EQ(pm.getSourceUsageCount(30), 255);
    EXPECT_EQ(pm.getSourceUsageCount(24), 0);
    EXPECT_EQ(AM_usageWordFlags(rig.engine.data.sourceUsage[1]), 1u << 6);
    // The usage words are also readable as parameters, here the second one.
    EXPECT_EQ(pm.getParameter(pm.usageBase() + 1, false), rig.engine.data.sourceUsage[1]);  // ModU2

    // Selectors of an inactive module are not counted; with reset they return to their default.
    rig.synth->active = false;
    // Without reset only the count drops; the selector keeps its value.
    pm.refreshSourceUsage(false);
    EXPECT_EQ(pm.getSourceUsageCount(2), 0);
    EXPECT_EQ(rig.synth->whole(kSrc), 2);
    pm.setParameter(src, true, 3.0f, 0.0f);
    pm.refreshSourceUsage(true);
    EXPECT_EQ(rig.synth->whole(kSrc), 2);  // the default: the first source of kind 3
    EXPECT_EQ(pm.getSourceUsageCount(3), 0);
}

// ---------------------------------------------------------------------------
// MIDI learn commands, controllers, preset name

TEST_F(ParaMan, MidiLearnCommandsReachTheAudioManager)
{
    // All seven writes are accepted, but commands 2 and 5 lead to no call on the owner. Command 4
    // forgets everything and makes no use of its argument.
    const std::pair<int, int> commands[] = {{7, 0}, {7, 1}, {-1, 1}, {7, 2}, {9, 3}, {0, 4}, {7, 5}};
    for (const auto& [argument, command] : commands)
        EXPECT_TRUE(rig.writeCommand(argument, command));
    const std::vector<std::string> expected = {"forget 7", "start 7", "start -1", "add 9", "forget all"};
    EXPECT_EQ(rig.owner.midiLearnCalls, expected);

    rig.owner.notifications.clear();
    pm.setParameter(rig.core(AM_ParaMan::kCtrlB), true, 12.0f, 0.0f);
    EXPECT_EQ(pm.getControllerB(), 12);
    EXPECT_TRUE(pm.setDataParameter(rig.core(AM_ParaMan::kPFile), "kick.z2o", 0));
    // While a patch is being read the file name is still stored, but the owner is not told, so
    // only the first of the two names appears among the notifications.
    pm.setPatchReading(true);
    EXPECT_TRUE(pm.setDataParameter(rig.core(AM_ParaMan::kPFile), "snare.z2o", 0));
    pm.setPatchReading(false);
    const std::vector<std::pair<int, int>> notes = {{8, 0}, {2, 0}};
    EXPECT_EQ(rig.owner.notifications, notes);
    EXPECT_STREQ(pm.getPatchFileName(), "snare.z2o");
    pm.resetPatchFileName();
    EXPECT_STREQ(pm.getPatchFileName(), "initialize.z2o");
}

// ---------------------------------------------------------------------------
// Computed data, meters, messages

struct MeterListener : AM_ParameterChangeListener {
    void parameterValueChanged(int catalogueIndex, const float*, float value) override
    {
        reports.emplace_back(catalogueIndex, value);
    }
    std::vector<std::pair<int, float>> reports;
};

TEST_F(ParaMan, ComputedDataUpdateQueueAndMeters)
{
    // getParameterData takes the module's own index, unlike getParameter, which takes a catalogue
    // index.
    const int updateOwn = pm.coreBase() + AM_ParaMan::kUpdCplx;
    pm.requestComplexUpdate(7);
    // The same request made twice is kept once. Reading takes it off the queue, and an empty queue
    // reads as 0.
    pm.requestComplexUpdate(7);
    EXPECT_EQ(*static_cast<int32_t*>(pm.getParameterData(updateOwn)), 7);
    EXPECT_EQ(*static_cast<int32_t*>(pm.getParameterData(updateOwn)), 0);

    rig.owner.meters.channelLevels[0][0] = 1.0f;
    rig.owner.meters.channelLevels[1][0] = 0.0005f;
    rig.owner.meters.channelLevels[0][1] = -1.0f;
    rig.owner.meters.channelLevels[1][1] = 0.5f;
    const auto* levels = static_cast<const uint8_t*>(pm.getParameterData(pm.coreBase() + AM_ParaMan::kLevels));
    // Two channels share a byte, the first in the upper four bits. 1.0 gives 15 and 0.5 gives 8;
    // 0.0005 still shows as 1, and a negative level becomes 0.
    EXPECT_EQ(levels[0], 15 * 16 + 1);
    EXPECT_EQ(levels[1], 0 * 16 + 8);
    // Reading the levels also sets the owner's request counter, so this getter has a side effect.
    EXPECT_EQ(rig.owner.meters.levelRequestCounter, 2000);

    MeterListener listener;
    pm.setParameterChangeListener(&listener);
    rig.owner.meters.outputPeak = -3.0f;
    const int outPeak = rig.core(AM_ParaMan::kOutPeak);
    std::vector<float> peaks;
    for (int block = 0; block < 8; ++block) {
        listener.reports.clear();
        pm.pollWatchedParameters(512);
        for (const auto& [index, value] : listener.reports) {
            // Other watched parameters may report in the same poll, so only the output peak is
            // kept.
            if (index == outPeak)
                peaks.push_back(value);
        }
        // The peak drops by one per block, so a reported value tells its block: -3 - 3 = -6 in the
        // fourth and -3 - 7 = -10 in the eighth, which is one report per 4 * 512 = 2048 frames.
        rig.owner.meters.outputPeak -= 1.0f;
    }
    const std::vector<float> expectedPeaks = {-6.0f, -10.0f};  // every fourth block of 512 frames
    EXPECT_EQ(peaks, expectedPeaks);
    pm.setCpuLoad(42.0f);
    EXPECT_EQ(pm.getParameter(rig.core(AM_ParaMan::kCPU), false), 42.0f);
    // An interval of zero must be accepted, even with a block of a single frame.
    pm.setMeterPollInterval(0);
    pm.pollWatchedParameters(1);
    // The listener is local to this test while the manager lives on in the fixture, so it is taken
    // off before it goes out of scope.
    pm.setParameterChangeListener(nullptr);
}

TEST_F(ParaMan, ProjectMessageAndPatchVersion)
{
    struct Counter : FakeModule {
        using FakeModule::FakeModule;
        void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override
        {
            // Records only the two message types under test and passes each message on to the base
            // class.
            if (type == 65 || type == 98)
                seen.emplace_back(type, value);
            FakeModule::handleMessage(sender, type, value, data);
        }
        std::vector<std::pair<int, int>> seen;
    };
    Counter counter(nullptr, "Cnt: Counter");
    // Joins the rig's host directly, without being part of the tree, which is enough to receive
    // its messages.
    counter.setHost(&rig.tree->host);
    // The reset only marks (the audio thread may call it); the main thread
    // sends the message once, and only after a reset.
    pm.resetState();
    pm.deliverResetMessage();
    pm.setParameter(rig.core(AM_ParaMan::kPProj), true, 6.0f, 0.0f);
    pm.deliverResetMessage();
    EXPECT_TRUE(counter.seen.empty());
    // Two resets before a delivery give one message. The reset after it gives none, so delivering
    // once uses up the project value as well.
    pm.resetState();
    pm.resetState();
    pm.deliverResetMessage();
    pm.resetState();
    pm.deliverResetMessage();
    pm.setPatchVersion(3, false);
    // Repeating the same version sends nothing, so message 98 appears once.
    pm.setPatchVersion(3, false);
    const std::vector<std::pair<int, int>> expected = {{65, 0}, {98, 3}};
    EXPECT_EQ(counter.seen, expected);
    EXPECT_EQ(rig.engine.data.patchVersion, 3);
    // The host belongs to the rig and outlives this local module, so the module has to leave it
    // first.
    counter.setHost(nullptr);
}

// ---------------------------------------------------------------------------
// Searches and the custom public list

TEST_F(ParaMan, FindsModulesAndParametersByName)
{
    const int synthId = rig.synth->getId();
    const int envId = rig.env->getId();
    EXPECT_EQ(pm.findModuleIndex("Synth Voice"), synthId);
    EXPECT_EQ(pm.findModuleIndex("Synth_Voice"), synthId);    // underscore for the blank
    EXPECT_EQ(pm.findModuleIndex("Env1x"), envId);            // the directory name ends first
    EXPECT_EQ(pm.findModuleIndex("Nothing"), -1);
    // "Current" and "Selected" are keywords that stand for an index set by the caller and not for
    // a module name.
    pm.setCurrentModule(envId);
    EXPECT_EQ(pm.findModuleIndex("Current"), envId);
    EXPECT_EQ(pm.findModuleIndex("Selected"), envId);         // selected module 0: the current one
    pm.setSelectedModule(synthId);
    EXPECT_EQ(pm.findModuleIndex("Selected"), synthId);
    // An entry with an empty long name does not catch every text.
    rig.owner.directory[static_cast<std::size_t>(rig.lfo->getId())].longName[0] = '\0';
    EXPECT_EQ(pm.findModuleIndex("Nothing"), -1);

    EXPECT_EQ(pm.findParameterIndex(synthId, "Level"), rig.at(rig.synth, kLevel));
    EXPECT_EQ(pm.findParameterIndex(synthId, "Cut"), rig.at(rig.synth, kCut));  // wraps round
    EXPECT_EQ(pm.findParameterIndex(synthId, "Sub_Src"), rig.at(rig.synth, kSubSrc));  // loose pass
    // The envelope is a module, not a parameter of the synth. The search stays within the given
    // module and answers -1.
    EXPECT_EQ(pm.findParameterIndex(synthId, "Env"), -1);
    EXPECT_EQ(pm.findParameterIndex(999, "Cut"), -1);

    // What the script keyword commands ask, by module index and source number.
    EXPECT_EQ(pm.getModule(synthId), rig.synth);
    EXPECT_EQ(pm.getModule(999), nullptr);
    EXPECT_STREQ(pm.getModulatorName(3), "Env 1");
    // Source ids run from 0 to 3, so 4 is the first one without a name.
    EXPECT_EQ(pm.getModulatorName(4), nullptr);
}

TEST_F(ParaMan, CustomPublicListKeepsUncoveredPlaces)
{
    // Copied, because applying the table changes the list that the pointer refers to.
    const std::vector<int32_t> before(pm.getPublicParameterList(), pm.getPublicParameterList() + pm.getPublicCount());
    CustomParamTable table;
    table.allocate(2);
    table.publicToCatalogue[0] = rig.at(rig.synth, kLevel);
    table.publicToMapped[0] = 0;
    std::strcpy(table.entries[0].displayName, "A rather long display name for hosts");
    // A place whose index is not in the catalogue keeps its former parameter, as place 1 does in
    // the comparison at the end.
    table.publicToCatalogue[1] = 99999;  // outside the catalogue
    pm.applyCustomParameterList(table);
    const int32_t* list = pm.getPublicParameterList();
    EXPECT_EQ(list[0], rig.at(rig.synth, kLevel));
    EXPECT_EQ(pm.getCatalogueEntry(list[0])->publicIndex, 0);
    // The display name is cut to 22 characters, which here leaves the blank after "display" at the
    // end.
    EXPECT_EQ(pm.getCatalogueEntry(list[0])->longNameView(), "A rather long display ");
    // Reading by public place 0 must now lead to Level.
    EXPECT_EQ(pm.getParameter(0, true), pm.getParameter(rig.at(rig.synth, kLevel), false));
    for (int p = 1; p < pm.getPublicCount(); ++p)
        EXPECT_EQ(list[p], before[static_cast<std::size_t>(p)]);
}

TEST(ParaManText, ConvertsEightBitTextToUtf8InPlace)
{
    // The literal is split in two because b, c and d are hexadecimal digits and would otherwise be
    // read as part of the escape before them.
    char text[8] = "a\x8a" "bcd";  // Mac Roman: a, a-umlaut, b, c, d
    ASSERT_TRUE(AM_ParaMan::convertTextToUtf8InPlace(text, sizeof text, 1));
    EXPECT_STREQ(text, "a\xc3\xa4" "bcd");
    // The umlaut takes two bytes in UTF-8, so the full text needs 6 bytes and a zero. With room
    // for 6 the last letter is dropped to keep the zero.
    char cut[6] = "a\x8a" "bcd";
    ASSERT_TRUE(AM_ParaMan::convertTextToUtf8InPlace(cut, sizeof cut, 1));
    EXPECT_STREQ(cut, "a\xc3\xa4" "bc");  // the result with its zero fits in 6 bytes
    EXPECT_FALSE(AM_ParaMan::convertTextToUtf8InPlace(nullptr, 4, 1));
}

// ---------------------------------------------------------------------------
// Audio thread

TEST_F(ParaMan, ProcessRoutineDoesNotAllocate)
{
    pm.setParameter(pm.metaIndex(0, 0, AM_ParaMan::kMetaTarget), true,
                    static_cast<float>(rig.at(rig.synth, kLevel)), 0.0f);
    // Comes before the sets below, so their glides are still to be run when the guard starts
    // counting.
    pm.cancelSmoothing();
    pm.setParameter(rig.at(rig.synth, kCut), false, 1.0f, 0.0f);
    pm.setParameter(pm.getStore()->axisIndex[0], false, 50.0f, 0.0f);
    pm.setParameter(rig.at(rig.synth, kPhase), false, 20.0f, 0.0f);
    // Created after the set-up, so only the work of the process routine and the meter poll is
    // counted.
    AllocationGuard guard;
    // Sixty ticks cover a full glide of 50 and some at rest. Phase goes from 350 up through 360 to
    // 20, so the wrap is run as well.
    rig.tick(60);
    // 4096 frames exceed the 2048 after which the output peak reported in the meter test, so the
    // reporting path is taken.
    pm.pollWatchedParameters(4096);
    EXPECT_EQ(guard.allocations(), 0);
    EXPECT_EQ(rig.synth->real(kPhase), 20.0f);
}

// Main thread sets (smoothed, plain, integer, axis, meta slots) while the
// audio thread runs the process routine; run under ThreadSanitizer this shows
// the hand-over is race-free, and every last value arrives.
TEST_F(ParaMan, SettersAndProcessRoutineOnTwoThreads)
{
    const int cut = rig.at(rig.synth, kCut);
    const int phase = rig.at(rig.synth, kPhase);
    const int level = rig.at(rig.synth, kLevel);
    const int bias = rig.at(rig.synth, kBias);
    const int steps = rig.at(rig.synth, kSteps);
    const int wave = rig.at(rig.synth, kWave);
    const int axis = pm.getStore()->axisIndex[0];
    const int mt = pm.metaIndex(0, 0, AM_ParaMan::kMetaTarget);
    rig.synth->changes.clear();

    std::atomic<bool> done{false};
    std::atomic<int> ticks{0};
    std::thread audio([&] {
        CircuitChainEntry entry = entryFor(rig.pcore);
        int afterDone = 0;
        // Runs on for 60 ticks after the last set, more than the 50 a glide needs, so the final
        // values can land.
        while (afterDone < 60) {
            int first = 0;
            int chunks = 4;
            entry.routine(&first, &chunks, &entry, &rig.engine.data);
            ticks.fetch_add(1, std::memory_order_release);
            // The acquire pairs with the release store after the last set, so the 60 closing ticks
            // see everything the setter wrote before it.
            if (done.load(std::memory_order_acquire))
                ++afterDone;
        }
    });
    // Every ten sets the setter waits for another tick, so the two sides interleave.
    auto waitForTick = [&ticks] {
        // Waits for the count to change rather than to reach a value, so at least one run
        // completes in each wait.
        const int seen = ticks.load(std::memory_order_acquire);
        while (ticks.load(std::memory_order_acquire) == seen)
            std::this_thread::yield();
    };
    constexpr int kSets = 3000;
    for (int i = 0; i < kSets; ++i) {
        if (i % 10 == 0)
            waitForTick();
        const float fraction = static_cast<float>(i % 100) / 100.0f;
        // Every seventh set is immediate, which mixes the two kinds of write on the same smoother
        // while it may be running.
        pm.setParameter(cut, (i % 7) == 0, fraction, 0.0f);
        pm.setParameter(phase, false, fraction * 360.0f, 0.0f);
        pm.setParameter(level, false, fraction, 0.0f);
        pm.setParameter(steps, false, static_cast<float>(i % 11 - 5), 0.0f);
        pm.setParameter(wave, false, static_cast<float>(i % 4), 0.0f);
        pm.setParameter(axis, false, static_cast<float>(i % 201 - 100), 0.0f);
        // Moves the slot between Bias and Level every 50 sets, so the audio thread has to drop the
        // offset of one target and take up the other.
        if (i % 50 == 0)
            pm.setParameter(mt, false, static_cast<float>((i / 50) % 2 == 0 ? bias : level), 0.0f);
        // These calls are rarer than the sets and reach shared state by other ways: cancelling the
        // smoothers and changing a catalogue flag while the routine runs.
        if (i % 500 == 0) {
            pm.cancelSmoothing();
            pm.textCommand("lock Parameter", std::to_string(steps).c_str());
            pm.textCommand("unlock Parameter", std::to_string(steps).c_str());
        }
    }
    // The last move inside the loop, at i = 2950, put the slot on Level, so this one also makes
    // Level give up its offset.
    pm.setParameter(mt, false, static_cast<float>(bias), 0.0f);
    pm.setParameter(cut, false, 0.625f, 0.0f);
    pm.setParameter(axis, false, 40.0f, 0.0f);
    done.store(true, std::memory_order_release);
    // After the join there is only one thread left, and the plain reads below need no ordering of
    // their own.
    audio.join();

    // 3000 sets wait 300 times for at least one tick each, and 60 more follow at the end.
    EXPECT_GE(ticks.load(), kSets / 10 + 60);
    EXPECT_EQ(rig.synth->real(kCut), 0.625f);
    // The last pass has i = 2999, so the fraction is 0.99 and Phase is 356.4.
    EXPECT_FLOAT_EQ(rig.synth->real(kPhase), static_cast<float>((kSets - 1) % 100) * 3.6f);
    EXPECT_FLOAT_EQ(rig.synth->real(kLevel), static_cast<float>((kSets - 1) % 100) / 100.0f);  // no offset left
    // 2999 leaves 7 when divided by 11, so Steps ends on 2; divided by 4 it leaves 3, the last
    // Wave.
    EXPECT_EQ(rig.synth->whole(kSteps), (kSets - 1) % 11 - 5);
    EXPECT_EQ(rig.synth->whole(kWave), (kSets - 1) % 4);
    EXPECT_EQ(rig.synth->changes.size(), static_cast<std::size_t>(kSets));  // Wave notifies on every set
    EXPECT_EQ(pm.getStore()->pendingCount, 0);
    // Each smoother must be at rest, including those of parameters this test never set.
    for (int n = 0; n < pm.getStore()->smootherCount; ++n)
        EXPECT_EQ(pm.getStore()->smoothers[n].ticksLeft, -1);
    // Bias carries the meta offset of axis 0 at 40 (up amount 1 after limiting to Bias's range of 2: 0.4).
    EXPECT_FLOAT_EQ(rig.synth->real(kBias), 0.01f * 40.0f * pm.getMetaSlot(0, 0)->upAmount);
}

} // namespace
