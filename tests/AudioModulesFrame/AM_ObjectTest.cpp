#include "AudioModulesFrame/ObjectTree/AM_Object.h"

#include "ObjectLibrary/AM_TrackedAlloc.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Received
{
    AM_Object* sender;
    std::int32_t type;
    std::int32_t value;
    void* data;
};

// Records the messages it receives, then lets the root class react.
class Recorder : public AM_Object
{
public:
    explicit Recorder(std::uint32_t kind = 0) { flags = kind; }
    void handleMessage(AM_Object* sender, std::int32_t type, std::int32_t value, void* data) override
    {
        received.push_back({sender, type, value, data});
        AM_Object::handleMessage(sender, type, value, data);
    }
    std::vector<Received> received;
};

// A named tree node that counts its destructions.
class Node : public AM_Tree
{
public:
    explicit Node(std::string nodeName, int* destroyed = nullptr) : name(std::move(nodeName)), counter(destroyed) {}
    ~Node() override
    {
        if (counter)
            ++*counter;
    }
    const char* getName() const override { return name.c_str(); }

private:
    std::string name;
    int* counter;
};

TEST(ObjectHost, GrowsWhenFullAndKeepsEntries)
{
    AM_ObjectHost host;
    EXPECT_STREQ(host.getName(), "ObjectHost");
    EXPECT_EQ(host.getCapacity(), 256);
    std::vector<std::unique_ptr<Recorder>> objects;
    testing::internal::CaptureStdout();
    for (std::uint32_t i = 0; i < 255; ++i) {
        objects.push_back(std::make_unique<Recorder>(i * 3 + 1));
        objects.back()->setHost(&host);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(host.getCapacity(), 256);

    testing::internal::CaptureStdout();
    objects.push_back(std::make_unique<Recorder>(7u));
    objects.back()->setHost(&host);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Number of Objects exceeded 256. Please increase initial size in AM_Host!\n");
    EXPECT_EQ(host.getCapacity(), 356);
    ASSERT_EQ(host.getCount(), 256);
    for (std::int32_t i = 0; i < 256; ++i) {
        EXPECT_EQ(host.getEntry(i).object, objects[static_cast<std::size_t>(i)].get());
        EXPECT_EQ(host.getEntry(i).mask, objects[static_cast<std::size_t>(i)]->getFlags());
    }
}

TEST(ObjectHost, GrowthStepsAndBeyondTheUsualSizes)
{
    struct Case
    {
        std::int32_t initial;
        std::int32_t grown;
    };
    const Case cases[] = {{1, 11},         {99, 109},       {100, 200},       {999, 1099},
                          {1000, 2000},    {9999, 10999},   {10000, 20000},   {99999, 109999},
                          {100000, 200000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.initial);
        // Plain storage (no tracked blocks) and the host destroyed first, so
        // that 100000 objects leave without 100000 table searches.
        std::vector<AM_Object> objects(static_cast<std::size_t>(c.initial));
        AM_ObjectHost host(c.initial);
        testing::internal::CaptureStdout();
        for (AM_Object& object : objects)
            object.setHost(&host);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(host.getCount(), c.initial);
        EXPECT_EQ(host.getCapacity(), c.grown);
    }
}

TEST(ObjectHost, UnregisterMovesTheLastEntry)
{
    AM_ObjectHost host;
    Recorder first, second, third(0x2);
    first.setHost(&host);
    second.setHost(&host);
    third.setHost(&host);
    host.unregisterObject(&first);
    EXPECT_EQ(first.getHost(), nullptr);
    ASSERT_EQ(host.getCount(), 2);
    EXPECT_EQ(host.getEntry(0).object, &third);
    EXPECT_EQ(host.getEntry(0).mask, 0x2u);
    EXPECT_EQ(host.getEntry(1).object, &second);

    // Moving to another host leaves the first one.
    AM_ObjectHost other(16, "AudioHost");
    second.setHost(&other);
    EXPECT_EQ(host.getCount(), 1);
    EXPECT_EQ(other.getCount(), 1);
    EXPECT_EQ(second.getHost(), &other);
}

TEST(ObjectHost, BroadcastByMask)
{
    AM_ObjectHost host;
    Recorder sender(0x2), audio(0x2), gui(0x400), both(0x402);
    for (Recorder* r : {&sender, &audio, &gui, &both})
        r->setHost(&host);
    int payload = 0;

    sender.broadcast(0, 16, 5, &payload);
    EXPECT_TRUE(sender.received.empty());
    for (Recorder* r : {&audio, &gui, &both}) {
        ASSERT_EQ(r->received.size(), 1u);
        EXPECT_EQ(r->received[0].sender, &sender);
        EXPECT_EQ(r->received[0].type, 16);
        EXPECT_EQ(r->received[0].value, 5);
        EXPECT_EQ(r->received[0].data, &payload);
    }

    audio.broadcast(0x2, 17, 0, nullptr);
    EXPECT_EQ(sender.received.size(), 1u);
    EXPECT_EQ(audio.received.size(), 2u) << "a masked broadcast may reach its sender";
    EXPECT_EQ(gui.received.size(), 1u);
    EXPECT_EQ(both.received.size(), 2u);

    Recorder loose;
    loose.broadcast(0, 1, 1, nullptr); // no host: nothing happens
}

TEST(ObjectHost, EchoAndDestruction)
{
    auto host = std::make_unique<AM_ObjectHost>();
    Recorder asker, answerer;
    asker.setHost(host.get());
    answerer.setHost(host.get());
    int data = 0;
    answerer.handleMessage(&asker, 33, 7, &data);
    ASSERT_EQ(asker.received.size(), 1u);
    EXPECT_EQ(asker.received[0].sender, &answerer);
    EXPECT_EQ(asker.received[0].type, 7);
    EXPECT_EQ(asker.received[0].value, 33);
    EXPECT_EQ(asker.received[0].data, &data);

    AM_ObjectHost* raw = host.get();
    host.reset();
    for (Recorder* r : {&asker, &answerer}) {
        EXPECT_EQ(r->getHost(), nullptr);
        ASSERT_FALSE(r->received.empty());
        EXPECT_EQ(r->received.back().type, 0);
        EXPECT_EQ(r->received.back().sender, nullptr);
        EXPECT_EQ(r->received.back().data, raw);
    }
}

TEST(Tree, LinksHostsAndNames)
{
    AM_ObjectHost host;
    int destroyed = 0;
    auto* root = new Node("Root", &destroyed);
    auto* a = new Node("A", &destroyed);
    auto* b = new Node("B", &destroyed);
    auto* b1 = new Node("X", &destroyed);
    auto* c = new Node("X", &destroyed);
    auto* sibling = new Node("Sibling", &destroyed);
    root->setHost(&host);
    root->addChild(a);
    root->addChild(b);
    b->addChild(b1);
    root->addChild(c);
    root->appendSibling(sibling);

    EXPECT_EQ(root->getNumChildren(), 3);
    EXPECT_EQ(b->getParent(), root);
    EXPECT_EQ(c->getPrevSibling(), b);
    EXPECT_EQ(a->getPrevSibling(), nullptr);
    EXPECT_EQ(sibling->getParent(), nullptr);
    for (AM_Tree* node : {static_cast<AM_Tree*>(root), static_cast<AM_Tree*>(a), static_cast<AM_Tree*>(b1),
                          static_cast<AM_Tree*>(c), static_cast<AM_Tree*>(sibling)})
        EXPECT_EQ(node->getHost(), &host);
    EXPECT_EQ(host.getCount(), 6);

    EXPECT_EQ(root->findByName("X"), b1) << "depth-first pre-order";
    EXPECT_EQ(root->findByName("Sibling"), sibling);
    EXPECT_EQ(a->findByName("X"), b1) << "the following siblings' subtrees are searched too";
    EXPECT_EQ(b->findByName("Sibling"), nullptr) << "the parent's siblings are not";
    EXPECT_EQ(b1->findByName("Root"), nullptr);
    EXPECT_EQ(sibling->findByName("Other"), nullptr);

    delete root; // the root takes its subtree and its following siblings
    EXPECT_EQ(destroyed, 6);
    EXPECT_EQ(host.getCount(), 0);
}

TEST(Tree, FindByNamePrefix)
{
    Node root("Root");
    auto* eq = new Node("Eq");
    auto* env = new Node("Env1: Envelope 1");
    root.addChild(eq);
    root.addChild(env);
    EXPECT_EQ(root.findByNamePrefix("Env", 0), env);
    EXPECT_EQ(root.findByNamePrefix("Env", 1), eq);
    EXPECT_EQ(root.findByNamePrefix("Env", 2), env);
    EXPECT_EQ(root.findByNamePrefix("Envelope", 0), nullptr);
    EXPECT_EQ(root.findByNamePrefix("Ro", 0), &root);
}

TEST(Tree, SetHostMovesSubtreeAndFollowingSiblings)
{
    AM_ObjectHost first, second;
    Node root("Root");
    auto* before = new Node("Before");
    auto* moved = new Node("Moved");
    auto* child = new Node("Child");
    auto* after = new Node("After");
    root.addChild(before);
    root.addChild(moved);
    root.addChild(after);
    moved->addChild(child);
    root.setHost(&first);
    EXPECT_EQ(first.getCount(), 5);

    moved->setHost(&second);
    EXPECT_EQ(root.getHost(), &first);
    EXPECT_EQ(before->getHost(), &first);
    for (AM_Tree* node : {static_cast<AM_Tree*>(moved), static_cast<AM_Tree*>(child), static_cast<AM_Tree*>(after)})
        EXPECT_EQ(node->getHost(), &second);
    EXPECT_EQ(first.getCount(), 2);
    EXPECT_EQ(second.getCount(), 3);

    moved->setHost(&second);
    EXPECT_EQ(second.getCount(), 3) << "the same host again changes nothing";
}

// Deleting a linked node used to leave its parent and previous sibling
// pointing at freed memory; now it takes only itself and its subtree.
TEST(Tree, DeletingALinkedNodeUnlinksItFirst)
{
    AM_ObjectHost host;
    int destroyed = 0;
    Node parent("Parent");
    auto* first = new Node("First", &destroyed);
    auto* middle = new Node("Middle", &destroyed);
    auto* grandChild = new Node("Grand", &destroyed);
    auto* last = new Node("Last", &destroyed);
    parent.setHost(&host);
    parent.addChild(first);
    parent.addChild(middle);
    parent.addChild(last);
    middle->addChild(grandChild);

    delete middle;
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(parent.getNumChildren(), 2);
    EXPECT_EQ(first->getNextSibling(), last);
    EXPECT_EQ(last->getPrevSibling(), first);
    EXPECT_EQ(parent.findByName("Grand"), nullptr);
    EXPECT_EQ(host.getCount(), 3);

    delete first;
    EXPECT_EQ(parent.getFirstChild(), last);
    EXPECT_EQ(last->getPrevSibling(), nullptr);

    last->unlink();
    EXPECT_EQ(parent.getFirstChild(), nullptr);
    EXPECT_EQ(last->getParent(), nullptr);
    EXPECT_EQ(last->getHost(), &host) << "unlinking keeps the host";
    delete last;
    EXPECT_EQ(destroyed, 4);
}

TEST(Object, NamesAndTrackedMemory)
{
    const TrackedAllocStats before = trackedAllocStats();
    auto* object = new AM_Object;
    auto* tree = new AM_Tree;
    EXPECT_STREQ(object->getName(), "Object");
    EXPECT_STREQ(tree->getName(), "Tree Object");
    EXPECT_EQ(trackedAllocStats().liveBlocks, before.liveBlocks + 2);
    delete object;
    delete tree;
    EXPECT_EQ(trackedAllocStats().liveBlocks, before.liveBlocks);
}

TEST(String, AppendAndPerStringNames)
{
    AM_String a;
    EXPECT_EQ(a.getText(), nullptr);
    EXPECT_STREQ(a.getName(), "AM_String:");
    EXPECT_TRUE(a.append("Hello"));
    EXPECT_TRUE(a.append(", world"));
    EXPECT_STREQ(a.getText(), "Hello, world");
    EXPECT_EQ(a.getLength(), 12u);

    AM_String b("0123456789012345678901234567890123456789");
    // Two names used together no longer clobber each other.
    const std::string both = std::string(a.getName()) + "|" + b.getName();
    EXPECT_EQ(both, "AM_String:Hello, world|AM_String:01234567890123456789012345678901");
    EXPECT_STREQ(a.getName(), "AM_String:Hello, world");

    // Reading names from other threads while nobody changes the texts.
    std::thread reader([&] { EXPECT_STREQ(b.getName(), "AM_String:01234567890123456789012345678901"); });
    EXPECT_STREQ(a.getName(), "AM_String:Hello, world");
    reader.join();
}

TEST(String, FailedAppendKeepsTheText)
{
    AM_String text("kept");
    setTrackedAllocFailureHook([](std::uint64_t) { return true; });
    const bool appended = text.append(" lost?");
    setTrackedAllocFailureHook(nullptr);
    EXPECT_FALSE(appended);
    EXPECT_STREQ(text.getText(), "kept");
    EXPECT_STREQ(text.getName(), "AM_String:kept");
    EXPECT_FALSE(text.append(nullptr));
}

} // namespace
