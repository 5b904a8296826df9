/*
 * Checks a module that holds an interface number and an interface list, first under a plain root
 * and then as a child of a parameter manager. The first test reads the parameter descriptions
 * while no data exist; BuiltTree then supplies the data, and the value pointers must lead into it.
 * The second reaches the same data through catalogue indices and compares snapshots of the binary
 * state around each change. In both, the objects are linked together before BuiltTree is made, and
 * the catalogue is built after that.
 */
#include "AudioModulesFrame/AM_StandAloneParams.h"

#include "AM_EngineTestKit.h"
#include "AudioModulesFrame/AM_ParaMan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace AM_EngineTest;

TEST(StandAloneParams, OffersTheInterfaceNumberAndList)
{
    TestEngine engine;
    TestOwner owner{&engine.data};
    auto root = std::make_unique<FakeModule>(&owner, "Root: Root");
    // Three voices give the initData check below three blocks to look at, so clearing just the
    // first would not pass.
    root->setVoices(3);
    root->addFlags(AM_AudioFlagContainer);
    auto* params = new AM_StandAloneParams(&owner);
    ASSERT_TRUE(root->add(params));
    EXPECT_STREQ(params->getName(), "StdAlne: StandAloneParams");
    EXPECT_STREQ(params->getShortName(), "StdAlne");
    EXPECT_EQ(params->getDataSize(), 2052);
    EXPECT_EQ(params->getVoiceDataSize(), 4);
    EXPECT_EQ(params->getChannelCount(), 2);
    EXPECT_EQ(params->getModOutputCount(), 0);
    EXPECT_EQ(params->getModBufferCount(), 0);
    EXPECT_NE(params->getFlags() & 0x10u, 0u);
    EXPECT_EQ(params->getParameterValuePointer(0), nullptr);  // no data yet

    struct Row {
        const char* shortName;
        const char* longName;
        int32_t type;
        float maximum;
        float defaultValue;
    };
    const Row rows[] = {{"IF", "Audio Interface", 0, 100, 0}, {"IFList", "Interface List", 0x604, 2048, 1}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const ParamDef* def = params->getParameterInfo(i);
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(def->shortNameView(), rows[i].shortName);
        EXPECT_EQ(def->longNameView(), rows[i].longName);
        EXPECT_EQ(def->type, rows[i].type);
        EXPECT_EQ(def->maximum, rows[i].maximum);
        EXPECT_EQ(def->defaultValue, rows[i].defaultValue);
        EXPECT_EQ(def->flags, 0x180u);
    }
    // Index 2 is one past the last parameter and must give null, not a read beyond the table.
    EXPECT_EQ(params->getParameterInfo(2), nullptr);
    const FixedString32* names = nullptr;
    EXPECT_EQ(params->getParameterOptions(0, &names), 0);

    // initData zeroes the int of every voice block, whatever was there.
    BuiltTree built(root.get(), engine);
    auto* voices = static_cast<uint8_t*>(params->getVoiceData());
    // Filling with 0x5a first means that a zero found later can only come from the initData call.
    // Blocks are stepped by the replication stride, not by the 4 bytes each one uses.
    for (int v = 0; v < 3; ++v)
        std::memset(voices + v * params->getReplicationStride(), 0x5a, 4);
    params->initData(&engine.data);
    for (int v = 0; v < 3; ++v) {
        int32_t value = -1;
        std::memcpy(&value, voices + v * params->getReplicationStride(), 4);
        EXPECT_EQ(value, 0) << v;
    }

    StandAloneData* data = params->getStandAloneData();
    EXPECT_EQ(params->getParameterValuePointer(0), &data->interfaceNumber);
    EXPECT_EQ(params->getParameterValuePointer(1), data->interfaceList);
    EXPECT_EQ(params->getParameterValuePointer(2), nullptr);
    // The number is reached through its value pointer only; the data call answers for the list
    // alone.
    EXPECT_EQ(params->getParameterData(0), nullptr);

    const char* list = static_cast<const char*>(params->getParameterData(1));
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list, "comma separated,list");
    // A second call must give the same address and leave the text as it was, so reading the list
    // has no side effect on it.
    EXPECT_EQ(params->getParameterData(1), list);
    EXPECT_STREQ(list, "comma separated,list");

    int standAloneData = 7;
    EXPECT_EQ(params->getAudioManData(), nullptr);
    // Only the address is compared, so a local int serves as the target.
    params->setAudioManData(&standAloneData);
    EXPECT_EQ(params->getAudioManData(), &standAloneData);
}

// As the audio manager places it: a child of the parameter manager, so its
// two parameters join the catalogue; neither enters the binary state.
TEST(StandAloneParams, JoinsTheCatalogueUnsaved)
{
    TestEngine engine;
    TestOwner owner{&engine.data};
    auto* pcore = new AM_ParaMan(&owner, 1, 1, 1);
    auto* params = new AM_StandAloneParams(&owner);
    ASSERT_TRUE(pcore->add(params));
    auto* module = new FakeModule(&owner, "Mod: Module", 16, 16);
    module->addParameter("Gain", AM_ParamTypeReal, 0.0f, 1.0f, 0.5f);
    pcore->appendSibling(module);
    // Held by pointer, not as a local, so that it can be released by hand after the modules at the
    // end.
    auto tree = std::make_unique<BuiltTree>(pcore, engine, nullptr, nullptr, 1);
    {
        owner.fillDirectory(tree->host, static_cast<int>(tree->objects.size()));
        pcore->buildCatalogue(&engine.data);

        // The constants count within the module; adding its base gives the catalogue-wide index.
        // The bases are read after buildCatalogue.
        const int interfaceIndex = params->getParameterBase() + AM_StandAloneParams::kParamInterface;
        const int listIndex = params->getParameterBase() + AM_StandAloneParams::kParamInterfaceList;
        ASSERT_NE(pcore->getCatalogueEntry(listIndex), nullptr);
        EXPECT_EQ(pcore->getCatalogueEntry(interfaceIndex)->shortNameView(), "IF");
        EXPECT_EQ(pcore->getCatalogueEntry(listIndex)->shortNameView(), "IFList");
        EXPECT_EQ(pcore->getCatalogueEntry(listIndex)->moduleId, params->getId());

        const char names[] = "Built-in Audio,USB Interface";
        ASSERT_TRUE(pcore->setDataParameter(listIndex, names, 0));
        EXPECT_STREQ(params->getStandAloneData()->interfaceList, names);
        // The catalogue must point at the module's own array, not at a copy, or text set through
        // the manager would never reach the module.
        EXPECT_EQ(pcore->getDataAddress(listIndex), params->getStandAloneData()->interfaceList);

        int size = 0;
        const uint8_t* state = pcore->getBinaryState(&size);
        // Copied because a later getBinaryState may hand back the same buffer, and comparing that
        // with itself would prove nothing.
        const std::vector<uint8_t> before(state, state + size);
        pcore->setParameter(interfaceIndex, true, 3.0f, 0.0f);
        EXPECT_EQ(params->getStandAloneData()->interfaceNumber, 3);
        state = pcore->getBinaryState(&size);
        EXPECT_EQ(std::vector<uint8_t>(state, state + size), before);

        // Gain moves from its default 0.5 to 0.25. Without this counter-check, the equality above
        // would also hold for a state that never changes.
        pcore->setParameter(module->getParameterBase(), true, 0.25f, 0.0f);  // a saved one does change it
        state = pcore->getBinaryState(&size);
        EXPECT_NE(std::vector<uint8_t>(state, state + size), before);
    }
    delete pcore;  // its child and its following sibling with it, before their data
    tree.reset();
}

} // namespace
