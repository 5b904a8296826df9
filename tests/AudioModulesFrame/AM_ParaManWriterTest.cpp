#include "AudioModulesFrame/AM_ParaMan.h"

#include "AM_EngineTestKit.h"
#include "AudioModulesFrame/AM_BinarySection.h"
#include "AudioModulesFrame/AM_CustomParams.h"
#include "AudioModulesFrame/AM_PatchText.h"
#include "support/AM_TestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace AM_EngineTest;

class WriterOwner : public TestOwner {
public:
    using TestOwner::TestOwner;
    const PluginIdentity* getProductInfo() const override { return &identity; }
    int getOption(int index) override { return index == 3 ? printBinaryState : 0; }
    PluginIdentity identity;
    int printBinaryState = 0;
};

// A module with named parameters, choice lists, data parameters with or
// without bytes, and a switchable activity.
class PatchModule : public FakeModule {
public:
    PatchModule(AM_AudioOwner* owner, const char* name) : FakeModule(owner, name, 16, 0) {}

    int addNamed(const char* shortName, const char* longName, int32_t type, float minimum, float maximum,
            float defaultValue, uint32_t flags = 0)
    {
        addParameter(shortName, type == AM_ParamTypeInteger ? type : AM_ParamTypeReal, minimum, maximum, defaultValue);
        ParamDef& def = defs.back();
        makeParamDef(def, shortName, longName, type, "", minimum, maximum, defaultValue);
        def.flags |= flags;
        return static_cast<int>(defs.size()) - 1;
    }
    // A data parameter; without bytes it has no value address and no data.
    int addData(const char* shortName, const char* longName, int capacity, std::vector<uint8_t> content,
                uint32_t flags = 0)
    {
        const int index =
            addNamed(shortName, longName, AM_ParamTypeData, 0.0f, static_cast<float>(capacity), 0.0f, flags);
        if (!content.empty()) {
            content.resize(static_cast<std::size_t>(capacity), 0);
            bytes[index] = std::move(content);
        } else {
            noData.insert(index);
        }
        return index;
    }
    void* getParameterValuePointer(int index) override
    {
        if (noData.count(index) != 0)
            return nullptr;
        auto found = bytes.find(index);
        return found != bytes.end() ? found->second.data() : FakeModule::getParameterValuePointer(index);
    }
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
        info->kind = outputKind;
    }
    bool isActiveFor(int objectId) override { return active && FakeModule::isActiveFor(objectId); }
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override
    {
        if (type == 88)
            writingMessages.push_back(value);
        FakeModule::handleMessage(sender, type, value, data);
    }

    std::map<int, std::vector<uint8_t>> bytes;
    std::set<int> noData;
    std::map<int, std::vector<FixedString32>> choices;
    uint32_t outputKind = 0xa0000;
    bool active = true;
    std::vector<int32_t> writingMessages;
};

// "PCore: Core" (one XY pad with one slot per axis, one matrix slot), an
// oscillator with a choice name, a lock, a data parameter with and one without
// data, a locked text, a meter and a locked kind without value line; a filter with the meta target and a second
// block; a container holding an envelope with a third block.
struct WriterRig {
    TestEngine engine;
    WriterOwner owner{&engine.data};
    std::vector<AM_MatrixSlotRecord> matrix = std::vector<AM_MatrixSlotRecord>(1);
    AM_ParaMan* pcore = nullptr;
    PatchModule* osc = nullptr;
    PatchModule* flt = nullptr;
    PatchModule* voices = nullptr;
    PatchModule* env = nullptr;
    std::unique_ptr<BuiltTree> tree;

    explicit WriterRig(std::vector<uint8_t> table = {1, 2, 3, 4, 1, 2, 3, 4})
    {
        AM_copyBounded(owner.identity.pluginName, static_cast<int>(sizeof owner.identity.pluginName), "Drumkrake");
        owner.sourceCount = 2;
        engine.data.matrixSlots = matrix.data();
        engine.data.matrixSlotCount = 1;
        pcore = new AM_ParaMan(&owner, 2, 1, 1);

        osc = new PatchModule(&owner, "Osc1: Osc 1");
        osc->setCounts(0, 1, 0);
        osc->outputKind = 0x1 | AM_ParamFlagChoicesAreSubList;
        const int wave =
            osc->addNamed("Wave", "Waveform", AM_ParamTypeInteger, 0, 3, 1, AM_ParamFlagChoiceNamesInPatch);
        osc->choices[wave] = {makeFixedString32("Sine"), makeFixedString32("Saw"), makeFixedString32("Square"),
                              makeFixedString32("Noise")};
        osc->addNamed("Tune", "Tuning", AM_ParamTypeReal, -24, 24, 0);
        osc->addData("Table", "Wave Table", static_cast<int>(table.size()), table);
        osc->addData("Gap", "Gap Data", 4, {});
        // Two names for a range of four: value 2 has no name.
        const int mode =
            osc->addNamed("Mode", "Filter Mode", AM_ParamTypeInteger, 0, 3, 0, AM_ParamFlagChoiceNamesInPatch);
        osc->choices[mode] = {makeFixedString32("Low"), makeFixedString32("Band")};
        osc->addData("Name", "Patch Name", 16, {'x'});
        osc->defs.back().type = 1540;
        osc->addNamed("Level", "Level Meter", AM_ParamTypeMeter, 0, 1, 0);
        osc->addNamed("Look", "Look Kind", 6, 0, 1, 0);  // a type without value line

        flt = new PatchModule(&owner, "Flt: Filter");
        flt->addNamed("Cut", "Cutoff", AM_ParamTypeReal, 0, 1, 0.5f);
        flt->addData("Curve", "Curve Data", 4, {1, 2, 3, 4});
        flt->addNamed("Hide", "Hidden", AM_ParamTypeInteger, 0, 5, 0, AM_ParamFlagNotSaved);

        voices = new PatchModule(&owner, "Voc: Voices");
        voices->addFlags(AM_AudioFlagContainer);
        env = new PatchModule(&owner, "Env1: Env 1");
        env->addNamed("Att", "Attack", AM_ParamTypeReal, 0, 10, 1);
        env->addData("Shape", "Shape Data", 4, {5, 5, 5, 5});
        voices->add(env);

        pcore->appendSibling(osc);
        pcore->appendSibling(flt);
        pcore->appendSibling(voices);
        tree = std::make_unique<BuiltTree>(pcore, engine);
        owner.fillDirectory(tree->host, static_cast<int>(tree->objects.size()));
        pcore->buildCatalogue(&engine.data);

        // The state of the golden texts.
        pcore->setPatchVersion(0x1A2B, false);
        set(osc, "Tune", 7.5f);
        set(osc, "Mode", 2);
        set(flt, "Cut", 0.25f);
        pcore->setCatalogueFlags(at(osc, "Tune"), AM_ParamFlagLocked);
        pcore->setCatalogueFlags(at(osc, "Name"), AM_ParamFlagLocked);
        pcore->setCatalogueFlags(at(osc, "Look"), AM_ParamFlagLocked);
        pcore->setParameterValue(pcore->metaIndex(0, 0, AM_ParaMan::kMetaTarget), true,
                                 static_cast<float>(at(flt, "Cut")), AM_ParaMan::kOwnArgument);
        pcore->setParameterValue(pcore->metaIndex(0, 0, AM_ParaMan::kMetaUp), true, 0.5f, AM_ParaMan::kOwnArgument);
        pcore->setParameterValue(pcore->metaIndex(0, 0, AM_ParaMan::kMetaDown), true, -0.5f,
                                 AM_ParaMan::kOwnArgument);
        setMeta(AM_ParaMan::kBank, "Factory");
        setMeta(AM_ParaMan::kAuthor, "Ann");
        setMeta(AM_ParaMan::kCategories, "Drums|Kick's");
    }
    ~WriterRig()
    {
        delete pcore; // and its following siblings
        tree.reset();
    }
    WriterRig(const WriterRig&) = delete;
    WriterRig& operator=(const WriterRig&) = delete;

    int at(PatchModule* module, const char* shortName) const
    {
        for (std::size_t i = 0; i < module->defs.size(); ++i)
            if (module->defs[i].shortNameView() == shortName)
                return module->getParameterBase() + static_cast<int>(i);
        return -1;
    }
    void set(PatchModule* module, const char* shortName, float value)
    {
        pcore->setParameterValue(at(module, shortName), true, value, AM_ParaMan::kOwnArgument);
    }
    void setCore(int core, float value)
    {
        pcore->setParameterValue(pcore->coreIndex(core), true, value, AM_ParaMan::kOwnArgument);
    }
    void setMeta(AM_ParaMan::MetaText which, const char* text)
    {
        AM_copyBounded(pcore->getMetaText(which), pcore->getMetaCapacity(which), text);
    }
    // The patch format as stored: the parameter's range stops at 0, a stored
    // negative value (older states) still means "no binary section".
    void storePatchFormat(int32_t format)
    {
        *static_cast<int32_t*>(pcore->getParameterStorage(pcore->coreIndex(AM_ParaMan::kPForm))) = format;
    }
};

std::string golden(const std::string& name)
{
    const std::string path = AM_Test::dataPath("AudioModulesFrame/" + name);
    return AM_Test::readFile(path);
}

// Compares with a golden file; AM_UPDATE_GOLDEN=1 rewrites it for review.
void expectGolden(const std::string& text, const std::string& name)
{
    if (const char* update = std::getenv("AM_UPDATE_GOLDEN"); update != nullptr && std::strcmp(update, "1") == 0)
        AM_Test::writeFile(AM_Test::dataPath("AudioModulesFrame/" + name), text);
    EXPECT_EQ(text, golden(name)) << "golden " << name;
}

std::vector<uint8_t> block(std::vector<uint8_t> payload)
{
    std::vector<uint8_t> bytes = {0x63, 0x62, 0x4D, 0x41};
    const auto size = static_cast<uint32_t>(payload.size());
    for (int b = 0; b < 4; ++b)
        bytes.push_back(static_cast<uint8_t>(size >> (8 * b)));
    bytes.insert(bytes.end(), 8, 0); // minimum 0.0 and default 0.0, bit for bit
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

// The blocks of the "PCore" texts a state carries (each type 1540, a data
// kind), as they stand, in catalogue order.
std::vector<uint8_t> coreTextBlocks(AM_ParaMan& pm)
{
    std::vector<uint8_t> all;
    for (const int core : {AM_ParaMan::kPFold, AM_ParaMan::kPFile, AM_ParaMan::kGFile, AM_ParaMan::kMidiA,
                           AM_ParaMan::kMidiP, AM_ParaMan::kDFold}) {
        const int index = pm.coreIndex(core);
        const auto capacity = static_cast<std::size_t>(pm.getCatalogueEntry(index)->maximum);
        const auto* text = static_cast<const uint8_t*>(pm.getDataAddress(index));
        const std::vector<uint8_t> part = block(std::vector<uint8_t>(text, text + capacity));
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// The bytes of the text's binary section, decoded.
std::vector<uint8_t> sectionBytes(const AM_PatchTextBuffer& text)
{
    const std::string_view view = text.view();
    const std::size_t marker = view.find("$$$$");
    if (marker == std::string_view::npos)
        return {};
    const std::size_t count = std::strtoul(text.data() + marker + 4, nullptr, 10);
    std::vector<uint8_t> out(count);
    const auto result = AM_BinarySection::decode(text.data() + marker + 4, view.size() - marker - 4, count,
                                                 out.data(), out.size());
    return result.valid ? out : std::vector<uint8_t>{};
}

struct ParaManWriter : testing::Test {
    WriterRig rig;
    AM_ParaMan& pm = *rig.pcore;
};

TEST_F(ParaManWriter, WritesTheGoldenTextInEachPatchFormat)
{
    struct Case {
        int format;
        const char* header;
        const char* golden;
        bool section;
    };
    const Case cases[] = {
        {0, nullptr, "full_pform1.z2o", true},
        {1, nullptr, "full_pform1.z2o", true},
        {2, nullptr, "full_pform2.z2o", true},
        {-1, "// host state", "full_negative.z2o", false},
    };
    // The core's texts, the table, the locked text (a data kind too), the
    // curve and the shape. The core's texts as the writer left them: the
    // first author (MidiA) takes the author at the first write.
    const auto expectedBlocks = [this] {
        std::vector<uint8_t> all = coreTextBlocks(pm);
        std::vector<uint8_t> name(16, 0);
        name[0] = 'x';
        for (auto part : {block({1, 2, 3, 4, 1, 2, 3, 4}), block(name), block({1, 2, 3, 4}), block({5, 5, 5, 5})})
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        if (c.format < 0)
            rig.storePatchFormat(c.format);
        else
            rig.setCore(AM_ParaMan::kPForm, static_cast<float>(c.format));
        testing::internal::CaptureStdout();
        const AM_PatchTextBuffer text = pm.writeBinarySection(true, c.header);
        testing::internal::GetCapturedStdout();
        expectGolden(std::string(text.view()), c.golden);
        ASSERT_EQ(std::strlen(text.data()), text.length());
        if (c.section) {
            // The text, its zero and one more zero byte.
            EXPECT_EQ(text.size(), text.length() + 2);
            EXPECT_EQ(sectionBytes(text), expectedBlocks());
        } else {
            // Without a section: the unrounded end plus the block bytes
            // counted twice, all zero after the text.
            EXPECT_EQ(text.size(), text.length() + 1 + 2 * expectedBlocks().size());
            for (uint64_t i = text.length(); i < text.size(); ++i)
                ASSERT_EQ(text.data()[i], '\0');
        }
    }
}

TEST_F(ParaManWriter, ModulePresetHoldsOnlyTheSelectedContainer)
{
    // The envelope sits inside the selected container: its section is headed
    // by its name without the digit, and its block is block 0.
    rig.setCore(AM_ParaMan::kSelMod, static_cast<float>(rig.voices->getId()));
    testing::internal::CaptureStdout();
    const AM_PatchTextBuffer text = pm.writeBinarySection(true, nullptr);
    const std::string printed = testing::internal::GetCapturedStdout();
    expectGolden(std::string(text.view()), "module_selected.z2o");
    EXPECT_EQ(printed, "ParaMan selectedModule: " + std::to_string(rig.voices->getId()) + "\n");
    EXPECT_EQ(sectionBytes(text), block({5, 5, 5, 5}));
}

TEST_F(ParaManWriter, BlockIndexesFollowTheBlocksWritten)
{
    // Inactive modules left out (active only) and a data parameter without
    // data: every number still names its own block, and the byte count is
    // exactly the blocks written.
    rig.setCore(AM_ParaMan::kPComp, 1);
    rig.flt->active = false;
    const AM_PatchTextBuffer text = pm.writeBinarySection(true, nullptr);
    const std::string_view view = text.view();
    EXPECT_EQ(view.find("#cm=Flt"), std::string_view::npos);
    EXPECT_EQ(view.find("Gap="), std::string_view::npos);
    // Blocks 0 to 5 are the core's texts.
    EXPECT_NE(view.find("\nTable=6\n"), std::string_view::npos);
    EXPECT_NE(view.find("\nName=7\n"), std::string_view::npos);
    EXPECT_NE(view.find("\nShape=8\n"), std::string_view::npos);
    std::vector<uint8_t> expected = coreTextBlocks(pm);
    std::vector<uint8_t> name(16, 0);
    name[0] = 'x';
    for (auto part : {block({1, 2, 3, 4, 1, 2, 3, 4}), block(name), block({5, 5, 5, 5})})
        expected.insert(expected.end(), part.begin(), part.end());
    EXPECT_NE(view.find("$$$$" + std::to_string(expected.size()) + "\n"), std::string_view::npos);
    EXPECT_EQ(sectionBytes(text), expected);
}

TEST_F(ParaManWriter, RepeatedCallsGiveTheSameTextAndConsumeTheirMarks)
{
    const AM_PatchTextBuffer first = pm.writeBinarySection(true, nullptr);
    const AM_PatchTextBuffer second = pm.writeBinarySection(true, nullptr);
    EXPECT_EQ(first.view(), second.view());
    EXPECT_EQ(first.size(), second.size());
    for (int k = 0; k < pm.getCatalogueCount(); ++k)
        EXPECT_EQ(pm.getCatalogueEntry(k)->flags & AM_ParamFlagPending, 0u) << k;

    // Also when no section was written.
    rig.storePatchFormat(-1);
    pm.writeBinarySection(true, nullptr);
    for (int k = 0; k < pm.getCatalogueCount(); ++k)
        EXPECT_EQ(pm.getCatalogueEntry(k)->flags & AM_ParamFlagPending, 0u) << k;
    EXPECT_EQ(rig.osc->writingMessages, (std::vector<int32_t>{0, 1, 0, 1, 0, 1}));
}

TEST_F(ParaManWriter, ProjectValueAndInstanceSettings)
{
    rig.setCore(AM_ParaMan::kPProj, 5);
    const AM_PatchTextBuffer kept = pm.writeBinarySection(true, nullptr);
    const AM_PatchTextBuffer cleared = pm.writeBinarySection(false, nullptr);
    EXPECT_NE(kept.view().find("\nPProj=5\n"), std::string_view::npos);
    EXPECT_NE(cleared.view().find("\nPProj=0\n"), std::string_view::npos);
    EXPECT_EQ(pm.getPatchProject(), 5);

    rig.setCore(AM_ParaMan::kNoInstance, 1);
    const AM_PatchTextBuffer without = pm.writeBinarySection(true, nullptr);
    for (const char* key : {"\nPProj=", "\nGScale=", "\nChLay=", "\nCtrlA=", "\nCtrlB="})
        EXPECT_EQ(without.view().find(key), std::string_view::npos) << key;
}

TEST_F(ParaManWriter, ReportsPiecesAndRecordsTheFirstAuthor)
{
    std::string collected;
    pm.createSetting([](AM_ParaMan*, const char* piece, void* user) { static_cast<std::string*>(user)->append(piece); },
                     &collected);
    EXPECT_EQ(collected.rfind("/*@Meta\n\n", 0), 0u);
    EXPECT_STREQ(pm.getFirstAuthor(), "Ann");
    EXPECT_STREQ(pm.getFirstPatchName(), "");

    // Another author saves: the name the patch had is kept.
    rig.setMeta(AM_ParaMan::kAuthor, "Bo");
    pm.createSetting([](AM_ParaMan*, const char*, void*) {}, nullptr);
    EXPECT_STREQ(pm.getFirstAuthor(), "Ann");
    EXPECT_STREQ(pm.getFirstPatchName(), "initialize.z2o");

    testing::internal::CaptureStdout();
    pm.createSetting(nullptr, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "AM_ParaMan::createSetting: inParamReportProc is NULL!\n");
}

TEST_F(ParaManWriter, PrintBinaryStateOptionDumpsTheTextAsCArray)
{
    std::optional<boost::filesystem::path> folder;
    ASSERT_TRUE(getSpecialFolderPathForPlugin(folder, 8, 1, &rig.owner.identity, 2));
    rig.owner.identity.productVersion = 0x10203;
    const std::string path = (*folder / "Drumkrake.10203.state.h").string();

    pm.writeBinarySection(true, nullptr);
    EXPECT_FALSE(boost::filesystem::exists(path));

    rig.owner.printBinaryState = 1;
    const AM_PatchTextBuffer text = pm.writeBinarySection(true, nullptr);
    const std::string dump = AM_Test::readFile(path);
    const std::string start =
        "int initStateSize = " + std::to_string(text.size()) + ";\n\nchar init_state[] = {\n\n47,42,64,";
    EXPECT_EQ(dump.rfind(start, 0), 0u) << dump.substr(0, 80);
    // "/*@" are the first bytes, the two zeros the last; one signed number
    // per byte, a line break before bytes 0, 32, 64 ...
    const std::size_t open = dump.find("{\n") + 2;
    const std::size_t close = dump.rfind("\n};\n\n");
    ASSERT_EQ(close + 5, dump.size());
    const std::string array = dump.substr(open, close - open);
    EXPECT_EQ(static_cast<uint64_t>(std::count(array.begin(), array.end(), ',')), text.size());
    EXPECT_EQ(static_cast<uint64_t>(std::count(array.begin(), array.end(), '\n')), (text.size() + 31) / 32);
    std::string numbers = array;
    std::erase(numbers, '\n');
    EXPECT_EQ(numbers.substr(numbers.size() - 4), "0,0,");
}

TEST(ParaManWriterSizing, LargeIncompressibleBlockFitsItsBuffer)
{
    // Noise in a 20000-byte block encodes to about two letters per byte: the
    // buffer is sized from that worst case, not from a margin (ASan checks
    // every write).
    std::vector<uint8_t> noise(20000);
    uint32_t seed = 12345;
    for (uint8_t& b : noise) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
    }
    WriterRig rig(noise);
    const AM_PatchTextBuffer text = rig.pcore->writeBinarySection(true, nullptr);
    const std::vector<uint8_t> bytes = sectionBytes(text);
    // The core's texts, the table, the locked text, the curve, the shape.
    const std::size_t core = coreTextBlocks(*rig.pcore).size();
    ASSERT_EQ(bytes.size(), core + 16 + noise.size() + 32 + 20 + 20);
    EXPECT_TRUE(std::equal(noise.begin(), noise.end(), bytes.begin() + static_cast<std::ptrdiff_t>(core) + 16));
    EXPECT_GT(text.length(), 19 * noise.size() / 10);
    EXPECT_EQ(text.size(), text.length() + 2);
}

TEST_F(ParaManWriter, ConcurrentStateRequestsGetTheirOwnText)
{
    // Hosts may ask for the state from several threads at once.
    const std::string expected(pm.writeBinarySection(true, nullptr).view());
    std::vector<std::string> results(4);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < results.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                const AM_PatchTextBuffer text = pm.writeBinarySection(true, nullptr);
                if (text.view() != expected)
                    return;
            }
            results[t] = expected;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (const std::string& result : results)
        EXPECT_EQ(result, expected);
}

} // namespace
