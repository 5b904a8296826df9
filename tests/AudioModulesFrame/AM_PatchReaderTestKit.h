/*
 * Lets a test feed a patch text to a small set of fake modules and look at every effect of the
 * read. ReaderRig::read passes the text to pcore->readPatch; afterwards value, locked and meta
 * show the state, while options, applied and calls show what the owner, the modules and a
 * converter were asked to do. Converters take part once a test enters them in owner.converters.
 * Parameters are addressed by a module and its own index, which at turns into the index that pcore
 * uses. setFixtureState fills the rig with values that differ from the defaults.
 */
#pragma once
// Test fixture of the patch reader tests and its fuzz target: an owner with a
// product identity, converters, options and feature tags; modules with
// parameters of every kind the reader sets; and an instance of them with
// PCore, a modulator module, an oscillator, two envelopes and a module that
// may start nested reads.

#include "AM_EngineTestKit.h"
#include "AudioModulesFrame/AM_CustomParams.h"
#include "AudioModulesFrame/AM_ParaMan.h"
#include "AudioModulesFrame/PatchConverter.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace AM_PatchReaderTest {

using namespace AM_EngineTest;

class ReaderOwner : public TestOwner {
public:
    using TestOwner::TestOwner;
    const PluginIdentity* getProductInfo() const override { return &identity; }
    PatchConverter* findPatchConverter(const char* name) override
    {
        // The map holds bare pointers and deletes none of them: the test owns its converters and
        // must keep them alive while the owner can hand them out. An unknown name gives null.
        auto found = converters.find(name);
        return found != converters.end() ? found->second : nullptr;
    }
    int setOption(int index, int value) override
    {
        // Repeated calls are kept too, in call order, so a test can check both the number and the
        // sequence of option changes.
        options.emplace_back(index, value);
        return index;
    }
    std::string generateFeatureTags() override
    {
        ++tagRequests;
        return featureTags;
    }

    PluginIdentity identity;
    std::map<std::string, PatchConverter*> converters;
    std::vector<std::pair<int, int>> options;
    std::string featureTags;
    int tagRequests = 0;
};

// A module with named parameters of every kind the reader sets, choice
// lists, data parameters with bytes, named modulation outputs, and a record of
// the patch-applied messages (89) it receives.
class ReaderModule : public FakeModule {
public:
    ReaderModule(AM_AudioOwner* owner, const char* name) : FakeModule(owner, name, 16, 0) {}

    int add(const char* shortName, int32_t type, float minimum, float maximum, float defaultValue, uint32_t flags = 0)
    {
        // The base is told just integer or real. makeParamDef then fills the same definition again
        // with the true type, so kinds such as AM_ParamTypeData show in defs alone. The flags are
        // added with |= afterwards, so those that makeParamDef set stay.
        addParameter(shortName, type == AM_ParamTypeInteger ? type : AM_ParamTypeReal, minimum, maximum, defaultValue);
        ParamDef& def = defs.back();
        makeParamDef(def, shortName, shortName, type, "", minimum, maximum, defaultValue);
        def.flags |= flags;
        return static_cast<int>(defs.size()) - 1;
    }
    int addData(const char* shortName, int32_t type, int capacity, uint32_t flags = 0)
    {
        // The capacity in bytes serves as the parameter's maximum and as the size of the zeroed
        // buffer that getParameterValuePointer hands out, so the two agree from the start.
        const int index = add(shortName, type, 0.0f, static_cast<float>(capacity), 0.0f, flags);
        bytes[index].assign(static_cast<std::size_t>(capacity), 0);
        return index;
    }
    void setOutputs(std::vector<std::pair<std::string, uint32_t>> outputList)
    {
        outputs = std::move(outputList);
        setCounts(0, static_cast<int>(outputs.size()), 0);
    }
    void* getParameterValuePointer(int index) override
    {
        auto found = bytes.find(index);
        if (found != bytes.end())
            return found->second.data();
        // add told the base that this parameter is a real one, so its integer storage has to be
        // chosen here, by the kind in defs.
        if (defs[static_cast<std::size_t>(index)].kind() == AM_ParamTypeParamIndex)
            return &intValues[static_cast<std::size_t>(index)];
        return FakeModule::getParameterValuePointer(index);
    }
    // A null names asks for the count alone. A parameter without a list gives 0 and leaves *names
    // untouched.
    int getParameterOptions(int index, const FixedString32** names) override
    {
        auto found = choices.find(index);
        if (found == choices.end())
            return 0;
        if (names != nullptr)
            *names = found->second.data();
        return static_cast<int>(found->second.size());
    }
    void describeModSource(int index, AM_ModOutputInfo* info) override
    {
        FakeModule::describeModSource(index, info);
        const auto& output = outputs[static_cast<std::size_t>(index)];
        // The name from setOutputs replaces the one the base wrote, and the clearing leaves zeros
        // behind it. Nothing is cut here, so a name must be shorter than info->name to keep its
        // terminator.
        std::memset(info->name, 0, sizeof info->name);
        std::memcpy(info->name, output.first.data(), output.first.size());
        info->kind = output.second;
    }
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override
    {
        // The data of this message is read as a pointer to an int32_t; a null pointer is recorded
        // as mode -1.
        if (type == 89)
            applied.emplace_back(value, data != nullptr ? *static_cast<int32_t*>(data) : -1);
        FakeModule::handleMessage(sender, type, value, data);
    }
    void parameterChanged(int index, const void* value) override
    {
        // onChange is empty until a test sets it. It runs inside the change itself, so a read
        // started from it is nested in the read that made the change.
        if (onChange)
            onChange(index, value);
    }

    std::map<int, std::vector<uint8_t>> bytes;
    std::map<int, std::vector<FixedString32>> choices;
    std::vector<std::pair<std::string, uint32_t>> outputs;
    std::vector<std::pair<int, int>> applied;  // message 89: value, mode
    std::function<void(int, const void*)> onChange;
};

// Own parameters of the oscillator.
enum OscParameter : int {
    // The values are positions in defs, so their order must match the add and addData calls for
    // osc in ReaderRig. A parameter inserted there but not here would shift the meaning of every
    // name after it.
    kWave, kTune, kSteps, kTable, kRaw, kSrc, kSub, kExt, kLockd, kInst, kHide, kTgt, kLabel, kAlt
};

// "PCore: Core" (one XY pad with one slot per axis, one matrix slot), a
// module with five named modulation outputs (two on the sub-list), an
// oscillator with a parameter of every kind, and two envelopes.
struct ReaderRig {
    // engine must stay declared before owner, whose initializer takes the address of engine.data.
    // Members are destroyed in reverse order, so engine also outlives owner.
    TestEngine engine;
    ReaderOwner owner{&engine.data};
    std::vector<AM_MatrixSlotRecord> matrix = std::vector<AM_MatrixSlotRecord>(1);
    AM_ParaMan* pcore = nullptr;
    ReaderModule* mods = nullptr;
    ReaderModule* osc = nullptr;
    ReaderModule* env1 = nullptr;
    ReaderModule* env2 = nullptr;
    ReaderModule* nest = nullptr;
    std::unique_ptr<BuiltTree> tree;

    ReaderRig()
    {
        AM_copyBounded(owner.identity.pluginName, static_cast<int>(sizeof owner.identity.pluginName), "Drumkrake");
        owner.sourceCount = 6;
        // The engine gets a bare pointer into the vector, so matrix must not grow once this is
        // set.
        engine.data.matrixSlots = matrix.data();
        engine.data.matrixSlotCount = 1;
        pcore = new AM_ParaMan(&owner, 2, 1, 1);

        mods = new ReaderModule(&owner, "Mods: Modulators");
        mods->setOutputs({{"LFO1", AM_ParamFlagChoicesAreSubList},
                          {"ATouch", 0},
                          {"Env 1", AM_ParamFlagChoicesAreSubList},
                          {"Control A", 0},
                          {"Voice", 0}});

        osc = new ReaderModule(&owner, "Osc1: Osc 1");
        osc->add("Wave", AM_ParamTypeInteger, 0, 3, 1, AM_ParamFlagChoiceNamesInPatch);
        // One name for each value of Wave's range 0 to 3; the value 2 of the fixture state is
        // "Square".
        osc->choices[kWave] = {makeFixedString32("Sine"), makeFixedString32("Saw"), makeFixedString32("Square"),
                               makeFixedString32("Noise")};
        osc->add("Tune", AM_ParamTypeReal, -24, 24, 0);
        osc->add("Steps", AM_ParamTypeInteger, -10, 10, 0);
        osc->addData("Table", AM_ParamTypeData, 8);
        osc->addData("Raw", AM_ParamTypeData, 8, AM_ParamFlagEditorOnly3);
        osc->add("Src", AM_ParamTypeInteger, 0, 0, 0, AM_ParamFlagSourceSelector);
        // In its flags Sub differs from Src only by the sub-list flag, which LFO1 and Env 1 carry
        // among the outputs of mods.
        osc->add("Sub", AM_ParamTypeInteger, 0, 0, 0, AM_ParamFlagSourceSelector | AM_ParamFlagChoicesAreSubList);
        osc->add("Ext", AM_ParamTypeInteger, 0, 10, 0, AM_ParamFlagSourceSelector);
        osc->add("Lockd", AM_ParamTypeReal, 0, 1, 0);
        osc->add("Inst", AM_ParamTypeReal, 0, 1, 0, AM_ParamFlagInstanceSetting);
        osc->add("Hide", AM_ParamTypeInteger, 0, 5, 0, AM_ParamFlagNotSaved);
        osc->add("Tgt", AM_ParamTypeParamIndex, -1, 0, -1);
        osc->addData("Label", 1540, 16);
        osc->add("Alt", AM_ParamTypeInteger, 0, 5, 0);
        // The short name buffer holds two names, each ended by a zero: "Alt" and then the
        // alternative "Old". The copy takes 9 bytes, the 8 written out and the literal's own final
        // zero, and alternativeNames counts the names after the first.
        std::memcpy(osc->defs.back().shortName, "Alt\0Old\0", 9);
        osc->defs.back().alternativeNames = 1;

        env1 = new ReaderModule(&owner, "Env1: Env 1");
        env1->add("Att", AM_ParamTypeReal, 0, 10, 1);
        env1->add("Dec", AM_ParamTypeReal, 0, 10, 2);
        // Env2 repeats the short names and ranges of Env1, so "Att" alone does not tell which
        // envelope is meant.
        env2 = new ReaderModule(&owner, "Env2: Env 2");
        env2->add("Att", AM_ParamTypeReal, 0, 10, 1);
        env2->add("Dec", AM_ParamTypeReal, 0, 10, 2);
        nest = new ReaderModule(&owner, "Nest: Nest");
        nest->add("N", AM_ParamTypeInteger, 0, 100, 0, AM_ParamFlagNotifyChange);

        pcore->appendSibling(mods);
        pcore->appendSibling(osc);
        pcore->appendSibling(env1);
        pcore->appendSibling(env2);
        pcore->appendSibling(nest);
        // The tree is built once all modules are attached to pcore, because the directory takes
        // its host list and object count from the tree. The catalogue comes last.
        tree = std::make_unique<BuiltTree>(pcore, engine);
        owner.fillDirectory(tree->host, static_cast<int>(tree->objects.size()));
        pcore->buildCatalogue(&engine.data);
    }
    ~ReaderRig()
    {
        // This one delete frees all the modules; deleting osc or another sibling as well would
        // free it twice.
        delete pcore;  // and its following siblings
        tree.reset();
    }
    // A copy would share the raw module pointers and delete them a second time.
    ReaderRig(const ReaderRig&) = delete;
    ReaderRig& operator=(const ReaderRig&) = delete;

    // Indexes run on over all modules: the module's base plus its own index, so kTune of osc is
    // osc's base + 1.
    int at(const AM_AudioObject* module, int own) const { return module->getParameterBase() + own; }
    float value(const AM_AudioObject* module, int own) { return pcore->getParameter(at(module, own), false); }
    void set(const AM_AudioObject* module, int own, float v) { pcore->setParameterValue(at(module, own), true, v, 44100.0f); }
    AM_PatchReadResult read(const std::string& text, int mode = AM_PatchReadPreset)
    {
        return pcore->readPatch(text.data(), static_cast<int>(text.size()), mode);
    }
    std::string meta(AM_ParaMan::MetaText which) const { return pcore->getMetaText(which); }
    bool locked(const AM_AudioObject* module, int own) const
    {
        // Reads the flags in the catalogue, where setFixtureState sets its locks, not those in the
        // module's own defs.
        return (pcore->getCatalogueEntry(at(module, own))->flags & AM_ParamFlagLocked) != 0;
    }
    // Stores a meta text, cut to its buffer (grow it first with ensureMetaCapacity).
    void setMeta(AM_ParaMan::MetaText which, const std::string& text)
    {
        char* buffer = pcore->getMetaText(which);
        const auto capacity = static_cast<std::size_t>(pcore->getMetaCapacity(which));
        // Clearing first removes the tail of a longer old text. At most capacity - 1 bytes are
        // copied, so the last byte stays zero. The capacity must be at least 1, since 0 - 1 would
        // wrap to a huge size.
        std::memset(buffer, 0, capacity);
        std::memcpy(buffer, text.data(), std::min(text.size(), capacity - 1));
    }
    // A state with every kind of value, meta texts with every escape, locks,
    // assignments and a binary block.
    void setFixtureState()
    {
        set(osc, kWave, 2);
        set(osc, kTune, 3.25f);
        set(osc, kSteps, -7);
        set(osc, kSrc, 4);
        set(osc, kSub, 1);
        set(osc, kExt, 8);
        set(osc, kLockd, 0.75f);
        set(osc, kInst, 0.5f);
        set(osc, kTgt, static_cast<float>(at(env1, 1)));
        set(osc, kAlt, 3);
        set(env1, 0, 7.5f);
        set(env1, 1, 0.25f);
        set(env2, 0, 2.5f);
        // A target is stored as its index over all modules, converted to float. The XY slot points
        // to osc's Tune, the matrix slot below to Env1's Att, and kTgt above got Env1's Dec, so
        // three different targets are in use.
        pcore->setParameterValue(pcore->metaIndex(0, 0, AM_ParaMan::kMetaTarget), true,
                                 static_cast<float>(at(osc, kTune)), 44100.0f);
        pcore->setParameterValue(pcore->metaIndex(0, 0, AM_ParaMan::kMetaUp), true, 12.0f, 44100.0f);
        pcore->setParameterValue(pcore->metaIndex(0, 0, AM_ParaMan::kMetaDown), true, -8.0f, 44100.0f);
        pcore->setParameterValue(pcore->getParameterBase(), true, 30.0f, 44100.0f);  // X_1
        pcore->setParameterValue(pcore->matrixIndex(0, AM_ParaMan::kMatrixSource), true, 3.0f, 44100.0f);
        pcore->setParameterValue(pcore->matrixIndex(0, AM_ParaMan::kMatrixTarget), true,
                                 static_cast<float>(at(env1, 0)), 44100.0f);
        pcore->setParameterValue(pcore->matrixIndex(0, AM_ParaMan::kMatrixDepth), true, 40.0f, 44100.0f);
        pcore->setParameterValue(pcore->coreIndex(AM_ParaMan::kGScale), true, 2.0f, 44100.0f);
        pcore->setParameterValue(pcore->coreIndex(AM_ParaMan::kCtrlA), true, 5.0f, 44100.0f);
        pcore->setParameterValue(pcore->coreIndex(AM_ParaMan::kSBase), true, 7.0f, 44100.0f);
        // Eight bytes each, the capacity that the constructor gave to addData for both parameters.
        osc->bytes[kTable] = {1, 2, 3, 4, 5, 6, 7, 8};
        osc->bytes[kRaw] = {9, 8, 7, 6, 5, 4, 3, 2};
        setMeta(AM_ParaMan::kBank, "Kit 'A' \\ 1");
        // The literal is split because "b" and "e" are hex digits and would be read as part of the
        // escape before them.
        setMeta(AM_ParaMan::kAuthor, "Ann \xc3\x9c" "ber");
        // Marks in here would change the reading if they were taken as structure: one closes the
        // comment, Features:'x' looks like another key, $$$$ ends the lines, the next opens a
        // script block, and #AM= looks like a product line.
        setMeta(AM_ParaMan::kDescription, "two\nlines\r\nand */ Features:'x' $$$$ <? #AM=Foo \"q\"");
        setMeta(AM_ParaMan::kUsage, "tab\there\rold");
        setMeta(AM_ParaMan::kCategories, "Drums: Kick, It's");
        setMeta(AM_ParaMan::kFeatures, "Warm\\Cold, \\n");
        setMeta(AM_ParaMan::kCharacter, "Dark 'n' bright\\");
        // The two locks fall on different cases: Lockd is an ordinary value, while Tune is also
        // the target of the XY slot.
        pcore->setCatalogueFlags(at(osc, kLockd), AM_ParamFlagLocked);
        pcore->setCatalogueFlags(at(osc, kTune), AM_ParamFlagLocked);
    }
};

// A converter that records its calls and translates the keys of its table.
class RecordingConverter : public PatchConverter {
public:
    uint32_t enterModule(const char* name) override
    {
        calls.push_back(std::string("enter ") + name);
        // With translate cleared the result lacks kTranslateKeys, which lets a test compare a read
        // with and without key translation.
        return translate ? kTranslateKeys : 0;
    }
    const char* translateKey(const char* key) override
    {
        calls.push_back(std::string("key ") + key);
        auto found = keys.find(key);
        // Null for a key outside the table, otherwise a pointer into the map's own string, valid
        // until that entry changes or goes. With the default table "T" becomes "Tune".
        return found != keys.end() ? found->second.c_str() : nullptr;
    }
    void finish() override { calls.emplace_back("finish"); }
    bool accepts() override
    {
        calls.emplace_back("accepts");
        // The answer is the test's switch resetUnmentioned, true unless the test clears it.
        return resetUnmentioned;
    }
    void begin() override { calls.emplace_back("begin"); }
    void setVersion(int32_t version) override { calls.push_back("version " + std::to_string(version)); }

    std::vector<std::string> calls;
    std::map<std::string, std::string> keys{{"T", "Tune"}};
    bool translate = true;
    bool resetUnmentioned = true;
};

} // namespace AM_PatchReaderTest
