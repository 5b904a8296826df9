/*
 * Builds small trees of fake modules and checks naming, memory layout, numbering, shared data,
 * event chains, attached views, activity and latency. Most tests attach children with add, send
 * numbered messages through handleMessage and read the outcome back through getters. A message
 * carries its data behind one untyped pointer; for numbering this is a counter that the module
 * reads as its first number and leaves at the next free one. Tests about parameter values or
 * sources in use also need a TestEngine and a TestOwner, whose engine data decides which modules
 * count as active.
 */
#include "AudioModulesFrame/AM_AudioObject.h"

#include "AM_EngineTestKit.h"
#include "AudioModulesFrame/AM_FramePeers.h"
#include "ObjectLibrary/AM_Logger.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace {

using namespace AM_EngineTest;

// A container that lays its children out for several voices.
class FakeContainer : public FakeModule {
public:
    // The flag and the voice count work together: the layout test expects the children's data once
    // per voice but the container's own bytes only once, so 8 voices over a stride of 80 take 640
    // bytes beside the container's 16.
    FakeContainer(const char* name, int voices, int voiceBytes) : FakeModule(nullptr, name, voiceBytes, 0)
    {
        addFlags(AM_AudioFlagContainer);
        setVoices(voices);
    }
};

TEST(AudioObject, NamesAndShortNames)
{
    struct Case {
        const char* name;
        const char* fullName;
        const char* shortName;
        const char* directoryLongName;
    };
    // The expected texts pin three length limits: 31 characters for the full name, 7 for the short
    // name and 23 for the directory's long name. In "LongShortName: y" the colon sits at index 13
    // of 16, inside the last three characters, so the name is not split and the short name is
    // simply its first 7 characters.
    const Case cases[] = {
        {"Env1: Envelope 1", "Env1: Envelope 1", "Env1", "Envelope 1"},
        {"abc", "abc", "abc", "abc"},
        {":hidden", ":hidden", "", "hidden"},
        {"Ab  : x", "Ab  : x", "Ab", "Ab  : x"}, // ':' not before the last three characters
        {nullptr, "untitled", "untitle", "untitled"},
        {"LongShortName: y", "LongShortName: y", "LongSho", "LongShortName: y"},
        {"Abcd: An extremely long long part of the name", "Abcd: An extremely long long pa", "Abcd",
         "An extremely long long "},
    };
    std::vector<AM_ModuleDirectoryEntry> directory(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fullName);
        FakeModule object(nullptr, c.name);
        EXPECT_STREQ(object.getName(), c.fullName);
        EXPECT_STREQ(object.getShortName(), c.shortName);
        // Filling the entry with nonzero bytes proves that message 10 writes the string
        // terminators and the group of -1 itself, instead of finding them in cleared memory.
        std::memset(directory.data(), 0x7f, sizeof(AM_ModuleDirectoryEntry));
        object.handleMessage(nullptr, 10, 0, directory.data());
        EXPECT_STREQ(directory[0].shortName, c.shortName);
        EXPECT_STREQ(directory[0].longName, c.directoryLongName);
        EXPECT_EQ(directory[0].group, -1);
    }
}

// A global because the observer is a plain function without a context argument, so it has nowhere
// else to put the text.
std::string gLogged;
void collectLog(const char* text, std::size_t length)
{
    gLogged.append(text, length);
}

TEST(AudioObject, ConflictingShortNameIsLoggedOnceAndAdded)
{
    // The text outlives a test run, so a repeated run in the same process would otherwise find the
    // message twice.
    gLogged.clear();
    AM_LoggerTesting::setWriteObserver(&collectLog);
    auto root = std::make_unique<FakeModule>(nullptr, "root: Root");
    auto* first = new FakeModule(nullptr, "Osc1: Oscillator");
    auto* group = new FakeModule(nullptr, "Grp: Group");
    auto* second = new FakeModule(nullptr, "Osc1: Second oscillator");
    EXPECT_TRUE(root->add(first));
    EXPECT_TRUE(root->add(group));
    EXPECT_TRUE(group->add(second)); // conflict found from the root, two levels up
    // The observer is removed before the checks, so gLogged holds only what the three add calls
    // logged.
    AM_LoggerTesting::setWriteObserver(nullptr);

    // The text stops before the closing quote, so the check leaves open how the log line ends.
    const std::string message =
        "AM_AudioObject::add: new item \"Osc1: Second oscillator\" is conflicting with module \"Osc1: Oscillator";
    EXPECT_NE(gLogged.find(message), std::string::npos) << gLogged;
    // The first and the last occurrence are at the same position only if the message was logged
    // exactly once.
    EXPECT_EQ(gLogged.find(message), gLogged.rfind(message));
    // The conflict is only reported: the second module still hangs under its group.
    EXPECT_EQ(second->getAudioParent(), group);
    EXPECT_EQ(root->getNumChildren(), 2);
}

TEST(AudioObject, GroupIsInheritedBySubtreeOnAdd)
{
    auto root = std::make_unique<FakeModule>(nullptr, "root");
    // The group is set before anything is attached, and the grandchild is already under the child
    // when the child joins the root. One add therefore has to pass the 5 down through the whole
    // subtree, not just to the module it is given.
    root->setGroup(5, false, false);
    auto* child = new FakeModule(nullptr, "child");
    auto* grandChild = new FakeModule(nullptr, "grand");
    child->add(grandChild);
    root->add(child);
    EXPECT_EQ(child->getGroup(), 5);
    EXPECT_EQ(grandChild->getGroup(), 5);
}

TEST(AudioObject, LayoutOfVoicesAndChannelCopies)
{
    // A container of 8 voices with children of 20 and 40 bytes per voice:
    // blocks of 32 and 48 bytes, a stride of 80, 640 bytes for the voices.
    auto root = std::make_unique<FakeModule>(nullptr, "root", 0, 0);
    auto* container = new FakeContainer("box", 8, 16);
    auto* small = new FakeModule(nullptr, "small", 20, 0);
    auto* large = new FakeModule(nullptr, "large", 40, 0);
    auto* stereo = new FakeModule(nullptr, "stereo", 24, 0);
    stereo->setChannelCopies(3);
    root->add(container);
    container->add(small);
    container->add(large);
    root->add(stereo);

    // Called on a first child, the layout covers that child and its siblings and returns their
    // common stride: 20 rounds up to 32, 40 to 48, together 80.
    EXPECT_EQ(AM_AudioObject::layoutVoiceData(container->getFirstAudioChild()), 80);
    // Laying out from the root covers the container again along with its sibling: 16 + 640 + 96 =
    // 752 bytes, which is also the size of the block handed to assignData.
    const int total = AM_AudioObject::layoutVoiceData(root.get());
    // container: own 16 + 640; stereo: three copies of 32 bytes.
    EXPECT_EQ(total, 16 + 640 + 3 * 32);

    std::vector<uint8_t> voiceBlock(static_cast<std::size_t>(total), 0);
    std::vector<uint8_t> globalBlock(16, 0);
    // Only voice 0 gets a pattern, in bytes 16 to 47, and it must be there before assignData runs.
    // The other voices are still zero, so finding the pattern in voice 7 later shows that
    // assignData copied it.
    for (int i = 0; i < 32; ++i)
        voiceBlock[static_cast<std::size_t>(16 + i)] = static_cast<uint8_t>(i + 1); // small's voice 0
    uint8_t* voiceCursor = voiceBlock.data();
    uint8_t* globalCursor = globalBlock.data();
    // Both cursors are taken by reference and move forward as modules claim their room, so
    // afterwards voiceCursor shows how much of the block was handed out.
    root->assignData(voiceCursor, globalCursor, nullptr);

    EXPECT_EQ(voiceCursor, voiceBlock.data() + total); // every copy got room inside the block
    auto* smallData = static_cast<uint8_t*>(small->getChannelData(0));
    auto* largeData = static_cast<uint8_t*>(large->getChannelData(0));
    EXPECT_EQ(smallData, voiceBlock.data() + 16);
    EXPECT_EQ(largeData, smallData + 32);
    // The second child's voices lie one full stride apart, not one block of 48 apart: its voice 3
    // starts 32 + 240 = 272 bytes after the first child's voice 0.
    EXPECT_EQ(largeData + 3 * small->getReplicationStride() - smallData, 32 + 3 * 80); // voice 3 of the second child
    EXPECT_EQ(small->getReplicationStride(), 80);
    EXPECT_EQ(small->getReplicationCount(), 8);
    EXPECT_EQ(std::memcmp(smallData + 7 * 80, smallData, 32), 0); // voice 0 copied to voice 7
    EXPECT_EQ(small->getChannelData(0), small->getVoiceData());
    auto* stereoData = static_cast<uint8_t*>(stereo->getChannelData(0));
    EXPECT_EQ(stereoData, voiceBlock.data() + 16 + 640);
    // Channel copies are packed by the module's own rounded size of 32, so copy 2 starts at 656 +
    // 64 = 720 and ends at 752, exactly the end of the block.
    EXPECT_EQ(static_cast<uint8_t*>(stereo->getChannelData(2)), stereoData + 64);
    // Initialisation runs once per module, even though this one has eight copies of its data.
    EXPECT_EQ(small->initCalls, 1);
    EXPECT_EQ(root->initCalls, 1);
}

TEST(AudioObject, TreeParameterIndexWalk)
{
    auto parent = std::make_unique<FakeModule>(nullptr, "P: Parent");
    auto* first = new FakeModule(nullptr, "A: First");
    auto* second = new FakeModule(nullptr, "B: Second");
    for (const char* name : {"p0", "p1", "p2"})
        parent->addParameter(name, AM_ParamTypeReal, 0, 1, 0);
    for (const char* name : {"a0", "a1"})
        first->addParameter(name, AM_ParamTypeReal, 0, 1, 0);
    for (const char* name : {"b0", "b1", "b2", "b3"})
        second->addParameter(name, AM_ParamTypeInteger, 0, 1, 0);
    parent->add(first);
    parent->add(second);
    int32_t counter = 0;
    // One counter goes through the modules in tree order, since the flat index runs over the
    // parent's own parameters first and then over each child's: the parent starts at 0, the first
    // child at 3 and the second at 5.
    for (AM_AudioObject* object : {static_cast<AM_AudioObject*>(parent.get()), static_cast<AM_AudioObject*>(first),
                                   static_cast<AM_AudioObject*>(second)})
        object->handleMessage(nullptr, 14, 0, &counter);

    EXPECT_EQ(parent->getNumParameters(true), 9);
    EXPECT_EQ(parent->getNumParameters(false), 3);
    const char* expected[] = {"p0", "p1", "p2", "a0", "a1", "b0", "b1", "b2", "b3"};
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        const ParamDef* def = parent->findParameterInfo(i);
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(def->shortNameView(), expected[i]);
    }
    // Flat index 4 is 3 + 1, the first child's second parameter, and index 6 is 5 + 1, the second
    // child's. Both lookups must return the module's own pointers, not copies.
    EXPECT_EQ(parent->findParameterInfo(4), first->getParameterInfo(1));
    EXPECT_EQ(parent->findParameterValuePointer(6), second->getParameterValuePointer(1));
    EXPECT_EQ(parent->findParameterInfo(9), nullptr);
    EXPECT_EQ(parent->findParameterInfo(-1), nullptr);

    ParamDef copy{};
    // The copy tells the caller where the parameter lives: 7 - 5 = 2 is its index inside the
    // second module. An index past the end, such as 9, is refused with false.
    EXPECT_TRUE(parent->copyParameterInfo(7, &copy));
    EXPECT_EQ(copy.moduleId, second->getId());
    EXPECT_EQ(copy.indexInModule, 2);
    EXPECT_FALSE(parent->copyParameterInfo(9, &copy));
}

TEST(AudioObject, NumberingMessages)
{
    FakeModule object(nullptr, "M: Mod");
    object.setCounts(1, 8, 3);

    // Message 11 takes 1 as the first id and adds the 8 outputs, leaving 9 for the next module. Id
    // n uses mask bit n - 1, so ids 1 to 8 give 0xff.
    int32_t outputs = 1;
    object.handleMessage(nullptr, 11, 0, &outputs);
    EXPECT_EQ(object.getFirstModOutputId(), 1);
    EXPECT_EQ(outputs, 9);
    EXPECT_EQ(object.getModOutputMask(), 0xffull);

    // Ids from 24 on use the second word's bits (id + 8).
    FakeModule high(nullptr, "H: High");
    high.setCounts(1, 2, 0);
    // The two outputs straddle the border between the words: id 23 takes bit 22, the last one used
    // in the first word, and id 24 takes bit 24 + 8 = 32, the first of the second.
    int32_t highIds = 23;
    high.handleMessage(nullptr, 11, 0, &highIds);
    EXPECT_EQ(high.getModOutputMask(), (1ull << 22) | (1ull << 32));

    int32_t buffers = 4;
    object.handleMessage(nullptr, 12, 0, &buffers);
    EXPECT_EQ(object.getFirstModBuffer(), 4);
    EXPECT_EQ(buffers, 7);

    // The table is indexed by output id, so ids 1 to 8 need nine entries and entry 0 is not
    // checked. The names count from 0 within the module, hence id 8 is "Mod 7".
    std::vector<AM_ModOutputInfo> infos(9);
    object.handleMessage(nullptr, 13, 0, infos.data());
    EXPECT_STREQ(infos[1].name, "Mod 0");
    EXPECT_STREQ(infos[8].name, "Mod 7");
    EXPECT_EQ(infos[8].kind, 0xa0000u);
    EXPECT_EQ(infos[8].valid, 1);

    // A plain object is no container: message 26 leaves it without an index.
    int32_t containers = 0;
    object.handleMessage(nullptr, 26, 0, &containers);
    EXPECT_EQ(object.getContainerIndex(), -1);
    EXPECT_EQ(containers, 0);
}

TEST(AudioObject, TextMessagesAreBounded)
{
    FakeModule object(nullptr, "T: Text");
    const std::string longText(300, 'x');
    // The cast only fits the text to the untyped message pointer. Writing to a string literal, as
    // in the next message, is undefined behaviour, so a handler may only read the text. Of the 300
    // characters 127 are kept.
    object.handleMessage(nullptr, 17, 0, const_cast<char*>(longText.c_str()));
    object.handleMessage(nullptr, 48, 0, const_cast<char*>("label"));
    ASSERT_NE(object.getCommandText(), nullptr);
    EXPECT_EQ(std::string(object.getCommandText()), std::string(127, 'x'));
    EXPECT_STREQ(object.getLabelText(), "label");

    int32_t table[32];
    for (int i = 0; i < 32; ++i)
        table[i] = i * 3;
    // Message 18 passes no length, so the sender must supply all 32 values; checking the last one,
    // 31 * 3 = 93, shows that the whole table arrived.
    object.handleMessage(nullptr, 18, 0, table);
    EXPECT_EQ(object.getMessageTable()[31], 93);
}

// Stands in for an object that sends commands: it can be passed as a message's sender and can also
// be asked for the command text.
class CommandSender : public AM_Object, public AM_InterComTextSource {
public:
    const char* getCurrentMessage() const override { return "SET"; }
    const char* getCurrentArgument() const override { return "42"; }
};

class CommandReceiver : public FakeModule {
public:
    using FakeModule::FakeModule;
    void textCommand(const char* command, const char* argument) override { received = std::string(command) + argument; }
    std::string received;
};

TEST(AudioObject, TextCommandAsksTheSender)
{
    CommandSender sender;
    CommandReceiver receiver(nullptr, "R: Receiver");
    // The data pointer is null, so the receiver can get "SET" and "42" only by asking the sender
    // through its text source interface.
    receiver.handleMessage(&sender, 8, 0, nullptr);
    EXPECT_EQ(receiver.received, "SET42");
}

TEST(AudioObject, RandomizeRealsMoveByAmountAndIntegersResetOneInThree)
{
    // The engine is declared before the owner and the owner before the module, so they are
    // destroyed in reverse and each one outlives what was built on it.
    TestEngine engine;
    TestOwner owner(&engine.data);
    auto module = std::make_unique<FakeModule>(&owner, "R: Rand");
    module->addParameter("real", AM_ParamTypeReal, 0.0f, 100.0f, 50.0f);
    module->addParameter("int", AM_ParamTypeInteger, 0.0f, 10.0f, 3.0f);
    module->addParameter("skip", AM_ParamTypeReal, 0.0f, 100.0f, 50.0f, AM_ParamFlagNotSaved);
    module->addParameter("skip2", AM_ParamTypeInteger, 0.0f, 10.0f, 3.0f, AM_ParamFlagNotSavedNotLearnable);
    owner.buildCatalogue(module.get());
    const int realIndex = owner.indexOf(module.get(), "real");
    const int intIndex = owner.indexOf(module.get(), "int");

    // Amount 0: reals stay, integers fall back to their default with chance 1/3.
    constexpr int kRounds = 30000;
    int defaults = 0;
    for (int i = 0; i < kRounds; ++i) {
        // The value is put back to 7 in every round. Without this the first fall to the default 3
        // would stay, and nearly all later rounds would be counted as resets.
        owner.setParameterValue(intIndex, false, 7.0f);
        module->randomize(0.0f);
        ASSERT_EQ(owner.getParameterValue(realIndex, false), 50.0f);
        const float value = owner.getParameterValue(intIndex, false);
        ASSERT_TRUE(value == 7.0f || value == 3.0f);
        defaults += value == 3.0f ? 1 : 0;
    }
    // With 30000 rounds the standard deviation of the share is about 0.0027, so a margin of 0.015
    // is more than five times that and a chance failure is very unlikely.
    EXPECT_NEAR(static_cast<double>(defaults) / kRounds, 1.0 / 3.0, 0.015);

    // Amount 100: reals land anywhere in range, integers become whole numbers
    // in range (uniform draws: mean near the middle).
    double realSum = 0.0;
    double intSum = 0.0;
    for (int i = 0; i < kRounds; ++i) {
        module->randomize(100.0f);
        const float real = owner.getParameterValue(realIndex, false);
        const float whole = owner.getParameterValue(intIndex, false);
        ASSERT_GE(real, 0.0f);
        // The upper end is exclusive for reals but inclusive for integers, where 10 itself may be
        // drawn.
        ASSERT_LT(real, 100.0f);
        ASSERT_EQ(whole, std::trunc(whole));
        ASSERT_GE(whole, 0.0f);
        ASSERT_LE(whole, 10.0f);
        realSum += real;
        intSum += whole;
    }
    EXPECT_NEAR(realSum / kRounds, 50.0, 1.0);
    // Two thirds land uniformly on 0..10, one third on the default 3.
    EXPECT_NEAR(intSum / kRounds, 2.0 / 3.0 * 5.0 + 1.0 / 3.0 * 3.0, 0.3);
    // After 60000 calls the parameters with either of the not-saved flags still hold their
    // defaults: randomize leaves them out.
    EXPECT_EQ(owner.getParameterValue(owner.indexOf(module.get(), "skip"), false), 50.0f);
    EXPECT_EQ(owner.getParameterValue(owner.indexOf(module.get(), "skip2"), false), 3.0f);
}

TEST(AudioObject, SharedDataIsReferenceCounted)
{
    // These modules stay outside any tree and are deleted by hand, because the order of deletion
    // is what the test is about.
    auto* owner = new FakeModule(nullptr, "O: Owner");
    auto* user = new FakeModule(nullptr, "U: User");
    auto* other = new FakeModule(nullptr, "X: Other");
    auto* data = static_cast<uint8_t*>(owner->allocateSharedData(64));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data[63], 0);
    EXPECT_EQ(owner->allocateSharedData(32), data); // large enough: kept
    user->shareData(owner->getSharedData());
    user->shareData(owner->getSharedData()); // already held: no second count
    other->allocateSharedData(8);
    other->shareData(owner->getSharedData()); // holds its own: keeps it
    // The two holders are the owner and the user. The repeated share added nothing, and the module
    // with its own block was not counted.
    EXPECT_EQ(owner->getSharedData()->referenceCount, 2);
    EXPECT_NE(other->getSharedData(), owner->getSharedData());
    // Deleting the owner takes the count from 2 to 1, so the block has to survive until the user
    // goes as well.
    delete owner;
    data[0] = 1; // still alive for the user (ASan guards this)
    EXPECT_EQ(user->getSharedData()->referenceCount, 1);
    delete user;
    delete other;
}

TEST(AudioObject, EventChainsLinkFlaggedObjectsInTreeOrder)
{
    auto root = std::make_unique<FakeModule>(nullptr, "root");
    auto* a = new FakeModule(nullptr, "a");
    auto* b = new FakeModule(nullptr, "b");
    auto* c = new FakeModule(nullptr, "c");
    root->add(a);
    a->add(b);
    root->add(c);
    a->addFlags(AM_AudioFlagMidiChain);
    b->addFlags(AM_AudioFlagMidiChain | AM_AudioFlagGateChain);
    c->addFlags(AM_AudioFlagMidiChain);

    FakeModule head(nullptr, "head");
    // Linking starts at the given head, appends each flagged module in tree order and returns the
    // last one. The root has no flag and is skipped, which is why it sees no event below.
    EXPECT_EQ(root->linkMidiChain(&head), c);
    EXPECT_EQ(head.getNextMidiMember(), a);
    EXPECT_EQ(a->getNextMidiMember(), b);
    EXPECT_EQ(b->getNextMidiMember(), c);
    EXPECT_EQ(c->getNextMidiMember(), nullptr);
    // With no head given, the only module with the gate flag is both the start and the end of its
    // chain.
    EXPECT_EQ(root->linkGateChain(nullptr), b);

    // The event is put in at the head only; the members receive it by following the links, once
    // each.
    head.putMidiEvent(3, 1, 12, 0.0f, 64.0f);
    for (FakeModule* member : {a, b, c}) {
        ASSERT_EQ(member->midiSeen.size(), 1u);
        EXPECT_EQ(member->midiSeen[0], "3:1:12:0:64");
    }
    EXPECT_TRUE(root->midiSeen.empty());
    int voice = 2;
    int kind = 1;
    float velocity = 0.5f;
    b->putGateEvent(&voice, &kind, &velocity, nullptr, nullptr);
    EXPECT_EQ(b->gatesSeen, std::vector<int>{21});
}

TEST(AudioObject, ActivityFollowsTheSourcesInUse)
{
    TestEngine engine;
    TestOwner owner(&engine.data);
    FakeModule source(&owner, "S: Source");
    source.setCounts(0, 2, 2);
    int32_t ids = 3;
    source.handleMessage(nullptr, 11, 0, &ids); // ids 3 and 4: bits 2, 3
    EXPECT_TRUE(source.isActive());             // no 0x20 flag
    source.addFlags(AM_AudioFlagMaskActivity);
    // The usage bits sit in the 23 mantissa bits of a float whose other bits are those of 1.0. Bit
    // 0 stands for source 1, which this module with its bits 2 and 3 does not own, so it is
    // inactive.
    engine.data.sourceUsage[0] = std::bit_cast<float>(0x3f800000u | 0x1u); // source 1 in use
    EXPECT_FALSE(source.isActive());
    engine.data.sourceUsage[0] = std::bit_cast<float>(0x3f800000u | 0x8u); // source 4 in use
    EXPECT_TRUE(source.isActive());
    // A plain 1.0 has no usage bit set, so only the always-active setting can make the next check
    // true.
    engine.data.sourceUsage[0] = 1.0f;
    source.setAlwaysActive(true);
    EXPECT_TRUE(source.isActive());
}

TEST(AudioObject, AttachedViewsByKey)
{
    FakeModule object(nullptr, "V: View");
    RecordingView first;
    RecordingView second;
    EXPECT_EQ(object.setAttachedView(&first, 7), nullptr);
    EXPECT_EQ(object.getAttachedView(), &first);
    // Under an unchanged key the new view joins behind the earlier ones, and the call returns the
    // view that was last until then.
    EXPECT_EQ(object.setAttachedView(&second, 7), &first); // same key: previous last view
    EXPECT_EQ(object.getAttachedView(), &first);
    EXPECT_EQ(object.getLastView(), &second);
    // A different key starts a new chain: nothing is returned as predecessor, and the view becomes
    // the first one.
    EXPECT_EQ(object.setAttachedView(&second, 8), nullptr);
    EXPECT_EQ(object.getAttachedView(), &second);
}

// Ignoring the last character of a text as long as the short name lets a module match its numbered
// siblings: "Env2" has 4 characters like "Env1", so only "Env" is compared and it matches. "Env12"
// is longer than the short name and fails.
TEST(AudioObject, MatchesShortName)
{
    FakeModule object(nullptr, "Env1: Envelope");
    struct Case {
        const char* text;
        bool matches;
    };
    // n is the text's length, one less when as long as the short name.
    const Case cases[] = {{"", true}, {"E", true}, {"Env", true}, {"Env1", true}, {"Env2", true},
                          {"Env12", false}, {"Osc", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(object.matchesShortName(c.text), c.matches);
    }
}

// A module with a latency of its own.
class DelayingModule : public FakeModule {
public:
    DelayingModule(AM_AudioOwner* owner, const char* name, int samples) : FakeModule(owner, name)
    {
        setLatency(samples);
    }
};

// The audio links are tag tests, not dynamic_casts: a plain tree node among
// the children is no audio object, so the links leading to it are null and
// the latency sum stops there, as it did; the sum counts an object's
// latency only while it is active, and asks activity again on every call.
TEST(AudioObject, AudioLinksAndLatencyOverMixedTrees)
{
    TestEngine engine;
    TestOwner owner(&engine.data);
    FakeContainer root("Root", 1, 0);
    // The latencies 3, 5, 7 and 11 are chosen so that no other selection of them adds up to 8 or
    // to 5; a sum therefore tells exactly which modules were counted.
    auto* gated = new DelayingModule(&owner, "G: Gated", 3);
    auto* steady = new DelayingModule(&owner, "S: Steady", 5);
    auto* plain = new AM_Tree;
    auto* behindPlain = new DelayingModule(&owner, "B: Behind", 7);
    auto* underPlain = new DelayingModule(&owner, "U: Under", 11);
    root.add(gated);
    root.add(steady);
    // The plain node is no audio object, so it goes in through the base class's addChild, which
    // works on tree nodes.
    root.AM_Tree::addChild(plain);
    root.add(behindPlain);
    plain->addChild(underPlain);

    EXPECT_EQ(gated->getAudioParent(), &root);
    EXPECT_EQ(root.getFirstAudioChild(), gated);
    EXPECT_EQ(gated->getNextAudioSibling(), steady);
    EXPECT_EQ(steady->getNextSibling(), plain);
    EXPECT_EQ(steady->getNextAudioSibling(), nullptr);
    // The upward link still works here because the parent is an audio object; only the walk from
    // sibling to sibling cannot get past the plain node.
    EXPECT_EQ(behindPlain->getAudioParent(), &root);
    EXPECT_EQ(underPlain->getAudioParent(), nullptr);
    EXPECT_EQ(AM_AudioObject::fromTree(plain), nullptr);
    EXPECT_EQ(AM_AudioObject::fromTree(nullptr), nullptr);

    gated->setCounts(0, 1, 1);
    int32_t ids = 1;
    gated->handleMessage(nullptr, 11, 0, &ids); // output id 1: mask bit 0
    gated->addFlags(AM_AudioFlagMaskActivity);
    engine.data.sourceUsage[0] = std::bit_cast<float>(0x3f800000u | 0x1u);
    EXPECT_EQ(root.getLatency(), 3 + 5);
    // Now only source 2 is in use, which is not the gated module's, so its 3 drops out. Nothing
    // but the engine's data changed since the last call, so a remembered sum would still give 8.
    engine.data.sourceUsage[0] = std::bit_cast<float>(0x3f800000u | 0x2u);
    EXPECT_EQ(root.getLatency(), 5);
}

} // namespace
