/*
 * Exercises the message ring and the dispatcher of AM_InterComObject. A post builds one marked-up
 * string, a drain pops the strings in order under a mutex that belongs to the class and not to one
 * ring, and dispatch parses a string and hands it to its targets. The Ring fixture joins the
 * object under test with two Listener modules and a Receiver. Named targets are looked up through
 * the Receiver, group messages arrive as broadcasts, and both end up in Listener::seen.
 */
#include "AudioModulesFrame/AM_InterComObject.h"

#include "AM_EngineTestKit.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

using namespace AM_EngineTest;

namespace {

// An object that records the text commands and message-8 broadcasts it gets.
class Listener : public FakeModule {
public:
    using FakeModule::FakeModule;
    // The short name goes first so that a test can tell which object was reached; for an object
    // created as "PCore: Core" it is "PCore".
    void textCommand(const char* command, const char* argument) override
    {
        seen.push_back(std::string(getShortName()) + " " + command + " " + argument);
    }
    std::vector<std::string> seen;
};

// Resolves targets among the listeners and records "Preferences" messages.
class Receiver : public AM_InterComOwner {
public:
    // Matches the short name, not the full name given at construction. Null is the answer for an
    // unknown target, which the dispatch test provokes with "Nobody".
    AM_AudioObject* findMessageTarget(const char* name) override
    {
        for (Listener* listener : listeners)
            if (std::string(listener->getShortName()) == name)
                return listener;
        return nullptr;
    }
    void applyPreferencesMessage(const char* message, const char* argument) override
    {
        preferences.push_back(std::string(message) + " " + argument);
    }
    std::vector<Listener*> listeners;
    std::vector<std::string> preferences;
};

// Empties the ring under one DrainLock held for the whole loop. Each text is copied into a string
// before the next pop, and a null answer ends the loop.
std::vector<std::string> drain(AM_InterComObject& ring)
{
    AM_InterComObject::DrainLock lock;
    std::vector<std::string> texts;
    while (const char* text = ring.popMessage())
        texts.emplace_back(text);
    return texts;
}

// Members are built in the order declared, so owner and receiver exist before the object under
// test takes their addresses. The destructor body deletes that object while owner, receiver and
// host are still alive.
struct Ring {
    TestOwner owner;
    Receiver receiver;
    AM_ObjectHost host{256, "AudioHost"};
    AM_InterComObject* ring = new AM_InterComObject(&owner, &receiver);
    Listener* core = new Listener(&owner, "PCore: Core");
    Listener* other = new Listener(&owner, "GC1: Other");

    Ring()
    {
        ring->add(core);
        ring->add(other);
        ring->setHost(&host);
        receiver.listeners = {core, other};
    }
    ~Ring() { delete ring; }
};

} // namespace

TEST(InterComObject, ParametersAndMaxima)
{
    Ring rig;
    const ParamDef* message = rig.ring->getParameterInfo(0);
    const ParamDef* transmit = rig.ring->getParameterInfo(1);
    const ParamDef* queued = rig.ring->getParameterInfo(2);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->shortNameView(), "iMSG");
    EXPECT_EQ(message->type, 1540);
    // 511 is the 512-byte slot less its terminating zero, the same limit LongPostIsCutToItsSlot
    // checks on a post.
    EXPECT_EQ(message->maximum, 511.0f);
    EXPECT_EQ(transmit->shortNameView(), "iMSGt");
    EXPECT_EQ(queued->maximum, 64.0f);
    EXPECT_EQ(rig.ring->getParameterInfo(3), nullptr);
    // The pending count has plain value storage, while the message text has none and is passed
    // through setParameterData instead.
    EXPECT_NE(rig.ring->getParameterValuePointer(2), nullptr);
    EXPECT_EQ(rig.ring->getParameterValuePointer(0), nullptr);
    EXPECT_EQ(rig.ring->getFlags() & AM_InterComObject::kClassBits, AM_InterComObject::kClassBits);
}

// The ring keeps the newest 63 texts, so the first one delivered is posts - 63 + 1: 64 posts start
// at 2, 100 posts at 38. A post into a full ring pushes out the oldest text, and the pending count
// stays at 63.
TEST(InterComObject, FullRingDropsTheOldest)
{
    struct Case {
        int posts;
        int firstDelivered;
    };
    for (const Case& c : {Case{63, 1}, Case{64, 2}, Case{100, 38}}) {
        SCOPED_TRACE(c.posts);
        // Each case needs its own ring, since the expected numbers assume it starts empty.
        Ring rig;
        for (int i = 1; i <= c.posts; ++i)
            rig.ring->postMessage("ViewMan", "M", std::to_string(i).c_str());
        EXPECT_EQ(rig.ring->getPendingCount(), 63.0f);
        const std::vector<std::string> texts = drain(*rig.ring);
        ASSERT_EQ(texts.size(), 63u);
        EXPECT_EQ(texts.front(), "\\@ViewMan\\#M\\+" + std::to_string(c.firstDelivered));
        EXPECT_EQ(texts.back(), "\\@ViewMan\\#M\\+" + std::to_string(c.posts));
        EXPECT_EQ(rig.ring->getPendingCount(), 0.0f);
    }
}

TEST(InterComObject, ReadingTheTransmitParameterPops)
{
    Ring rig;
    EXPECT_EQ(rig.ring->getParameterData(1), nullptr);
    rig.ring->postMessage("ViewMan", "COM_WARNING_DIALOG", "text");
    // Reading this parameter changes the ring: the first read takes out the only text, so the
    // second gets null. The mutex is held across both reads.
    std::lock_guard<std::mutex> lock(AM_InterComObject::mutex());
    EXPECT_STREQ(static_cast<const char*>(rig.ring->getParameterData(1)), "\\@ViewMan\\#COM_WARNING_DIALOG\\+text");
    EXPECT_EQ(rig.ring->getParameterData(1), nullptr);
}

// A post whose text does not fit its 512-byte slot is cut, never overrun.
TEST(InterComObject, LongPostIsCutToItsSlot)
{
    Ring rig;
    const std::string argument(2000, 'x');
    rig.ring->postMessage("ViewMan", "M", argument.c_str());
    const std::vector<std::string> texts = drain(*rig.ring);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].size(), static_cast<std::size_t>(AM_InterComObject::kSlotSize - 1));
}

TEST(InterComObject, AudioThreadPostSkipsWhileTheDrainHoldsTheMutex)
{
    Ring rig;
    {
        // The mutex is locked directly, not through DrainLock, whose holder may post as the next
        // test shows. The refused call must leave nothing behind, which is why the count after the
        // second call is 1 and not 2.
        std::lock_guard<std::mutex> lock(AM_InterComObject::mutex());
        EXPECT_FALSE(rig.ring->tryPostMessage("ViewMan", "COM_LATENCY_EMERGENCY", "reset"));
    }
    EXPECT_TRUE(rig.ring->tryPostMessage("ViewMan", "COM_LATENCY_EMERGENCY", "reset"));
    EXPECT_EQ(rig.ring->getPendingCount(), 1.0f);
}

// A handler of a drained message that posts again must not wait for the
// mutex its own drain holds.
TEST(InterComObject, PostInsideTheDrainGoesIntoTheRing)
{
    Ring rig;
    rig.ring->postMessage("ViewMan", "first", "");
    {
        AM_InterComObject::DrainLock drain;
        // This pop empties the ring, so the text popped next can only be the one posted within the
        // same drain.
        ASSERT_NE(rig.ring->popMessage(), nullptr);
        EXPECT_TRUE(rig.ring->postMessage("Preferences", "MIDI_ASSIGN_MAP_CHANGED", "3"));
        EXPECT_STREQ(rig.ring->popMessage(), "\\@Preferences\\#MIDI_ASSIGN_MAP_CHANGED\\+3");
    }
    // With the lock released a post must work the ordinary way again. Both earlier texts were
    // popped, so this one alone is pending.
    EXPECT_TRUE(rig.ring->postMessage("ViewMan", "after", ""));
    EXPECT_EQ(rig.ring->getPendingCount(), 1.0f);
}

TEST(InterComObject, ParsesTargetsMessageAndArgument)
{
    struct Case {
        const char* text;
        std::vector<std::string> targets;
        const char* message;
        const char* argument;
    };
    // Commas separate names only in the target part; in the argument they are kept, as is a lone
    // backslash. Text ahead of the first marker is joined to the front of the argument ("before"
    // and "after" give "beforeafter"), repeated target markers add up, and a missing argument
    // marker gives an empty argument.
    const Case cases[] = {
        {"\\@PCore,GC1\\#lock Parameter\\+12", {"PCore", "GC1"}, "lock Parameter", "12"},
        {"before\\#M\\+after", {}, "M", "beforeafter"},
        {"\\@A\\#M\\+x,y\\z", {"A"}, "M", "x,y\\z"},
        {"\\@A\\@B\\#M", {"A", "B"}, "M", ""},
        // A doubled backslash before a marker is the literal text an editor
        // escaped (a clipboard reply); elsewhere a doubled one stays doubled.
        {"\\@A\\#M\\+a\\\\@B\\\\#c\\\\+d\\\\e", {"A"}, "M", "a\\@B\\#c\\+d\\\\e"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        AM_InterComObject::Parsed parsed;
        AM_InterComObject::parse(c.text, AM_InterComObject::kSlotSize, parsed);
        ASSERT_EQ(parsed.targetCount, static_cast<int>(c.targets.size()));
        for (std::size_t t = 0; t < c.targets.size(); ++t)
            EXPECT_EQ(parsed.targets[t], c.targets[t]);
        EXPECT_STREQ(parsed.message, c.message);
        EXPECT_EQ(parsed.argument, c.argument);
    }
}

TEST(InterComObject, DispatchReachesNamedTargetsInOrderAndGroupsByBroadcast)
{
    Ring rig;
    const char text[] = "\\@GC1,PCore,Nobody\\#lock Parameter\\+3";
    // Writing parameter 0 dispatches at once, without passing through the ring. The size includes
    // the terminating zero, and the unknown name in the list does not stop the two known ones from
    // being served.
    rig.ring->setParameterData(0, text, sizeof text);
    EXPECT_EQ(rig.core->seen, std::vector<std::string>{"PCore lock Parameter 3"});
    EXPECT_EQ(rig.other->seen, std::vector<std::string>{"GC1 lock Parameter 3"});
    EXPECT_EQ(rig.ring->getCurrentMessage(), nullptr);

    // "AudioObject" is the group of mask bit 1: every audio object hears it
    // through message 8, nothing is looked up by name.
    rig.core->seen.clear();
    rig.other->seen.clear();
    rig.ring->dispatch("\\@AudioObject\\#PRESET_CHANGED_VIA_GUI\\+");
    EXPECT_EQ(rig.core->seen, std::vector<std::string>{"PCore PRESET_CHANGED_VIA_GUI "});
    EXPECT_EQ(rig.other->seen, std::vector<std::string>{"GC1 PRESET_CHANGED_VIA_GUI "});

    // "Preferences" is no listener: the message goes to the receiver's applyPreferencesMessage.
    rig.ring->dispatch("\\@Preferences\\#ADD_MIDI_ASSIGN\\+line");
    EXPECT_EQ(rig.receiver.preferences, std::vector<std::string>{"ADD_MIDI_ASSIGN line"});

    rig.core->seen.clear();
    // Without the leading target marker "PCore" is just text in front of the message marker, so
    // the parsed target list is empty and nobody is called.
    rig.ring->dispatch("PCore\\#M\\+no target");
    EXPECT_TRUE(rig.core->seen.empty());
}

// Group names are case-sensitive. A mask of 0 means the name is no group; "PCore" is such a name,
// and dispatch reaches it by lookup.
TEST(InterComObject, ClassGroupBits)
{
    EXPECT_EQ(AM_InterComObject::classGroupMask("AudioMan"), 0x1u);
    EXPECT_EQ(AM_InterComObject::classGroupMask("ViewMan"), 0x100u);
    EXPECT_EQ(AM_InterComObject::classGroupMask("ViewControl"), 0x400u);
    EXPECT_EQ(AM_InterComObject::classGroupMask("viewman"), 0u);
    EXPECT_EQ(AM_InterComObject::classGroupMask("PCore"), 0u);
}
