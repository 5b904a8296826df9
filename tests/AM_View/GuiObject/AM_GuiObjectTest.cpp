/*
 * Checks GUI objects on their own and in small trees: the state a new object starts in, how names
 * are stored, how a search by name walks the tree, and how far one call spreads the offered and
 * not-written state. The tree tests build their nodes with named(), on the heap and without a view
 * manager, and link them with addChild and appendSibling. Each of these tests ends by deleting the
 * root.
 */
#include "AM_View/GuiObject/AM_GuiObject.h"
#include "AM_View/support/AM_FakeViewMan.h"

#include <gtest/gtest.h>

#include <string>

namespace {

AM_GuiObject* named(const char* name)
{
    auto* object = new AM_GuiObject(nullptr);
    object->setName(name);
    return object;
}

TEST(GuiObject, ConstructionAndNames)
{
    AM_GuiObject loose(nullptr);
    EXPECT_EQ(loose.getId(), 0);
    EXPECT_EQ(loose.getViewMan(), nullptr);
    EXPECT_EQ(loose.getFlags(), 0x100400u);
    EXPECT_STREQ(loose.getName(), "");
    EXPECT_TRUE(loose.isOffered());
    EXPECT_TRUE(loose.isWritable());
    EXPECT_EQ(loose.getPropertyNames(nullptr), 0);

    AM_FakeViewMan viewMan;
    viewMan.setNextInstance(5);
    AM_GuiObject first(&viewMan);
    AM_GuiObject second(&viewMan);
    // Ids come from the manager's counter: set to 5, it gives 5 and then 6, while an object
    // without a manager has 0.
    EXPECT_EQ(first.getId(), 5);
    EXPECT_EQ(second.getId(), 6);
    EXPECT_EQ(second.getViewMan(), &viewMan);

    loose.setName(std::string(40, 'x'));
    EXPECT_EQ(std::string(loose.getName()), std::string(31, 'x'));
    loose.setName("");
    EXPECT_STREQ(loose.getName(), "");
    loose.setName(static_cast<const char*>(nullptr));
    EXPECT_STREQ(loose.getName(), "");
}

// root
// +- a
// |  +- dup (inside a)
// +- dup (after a)
// next sibling of root: "tail", with child "dup"
TEST(GuiObject, FindChildByNameIsDepthFirst)
{
    AM_GuiObject* root = named("root");
    AM_GuiObject* a = named("a");
    AM_GuiObject* dupInside = named("dup");
    AM_GuiObject* dupAfter = named("dup");
    AM_GuiObject* tail = named("tail");
    AM_GuiObject* dupInTail = named("dup");
    root->addChild(a);
    a->addChild(dupInside);
    root->addChild(dupAfter);
    root->appendSibling(tail);
    tail->addChild(dupInTail);

    // The search tests the start node itself, then goes down into its children, then on to its
    // later siblings, so from root it meets the dup inside a before the one after it.
    EXPECT_EQ(AM_GuiObject::findChildByName(root, "dup"), dupInside);
    EXPECT_EQ(AM_GuiObject::findChildByName(dupAfter, "dup"), dupAfter);
    EXPECT_EQ(AM_GuiObject::findChildByName(root, "tail"), tail);
    EXPECT_EQ(AM_GuiObject::findChildByName(a, "tail"), nullptr) << "a's parent's siblings are not searched";
    EXPECT_EQ(AM_GuiObject::findChildByName(dupAfter, "a"), nullptr);
    EXPECT_EQ(AM_GuiObject::findChildByName(root, "missing"), nullptr);
    EXPECT_EQ(AM_GuiObject::findChildByName(nullptr, "dup"), nullptr);
    delete root;
}

TEST(GuiObject, OfferedAndNotWrittenBitsReachSubtreesAndSiblings)
{
    for (const bool withSiblings : {false, true}) {
        SCOPED_TRACE(withSiblings);
        AM_GuiObject* root = named("root");
        AM_GuiObject* child = named("child");
        AM_GuiObject* grandChild = named("grand");
        AM_GuiObject* childSibling = named("childSibling");
        AM_GuiObject* sibling = named("sibling");
        AM_GuiObject* siblingChild = named("siblingChild");
        root->addChild(child);
        child->addChild(grandChild);
        root->addChild(childSibling);
        root->appendSibling(sibling);
        sibling->addChild(siblingChild);

        root->setOfferedAndNotWritten(false, true, withSiblings);
        for (AM_GuiObject* inTree : {root, child, grandChild, childSibling}) {
            EXPECT_FALSE(inTree->isOffered()) << inTree->getName();
            EXPECT_FALSE(inTree->queryWritable()) << inTree->getName();
            // 0x400 is already set in a new object's 0x100400, so this checks that the call leaves
            // it in place.
            EXPECT_EQ(inTree->getFlags() & 0x400u, 0x400u);
        }
        for (AM_GuiObject* beside : {sibling, siblingChild}) {
            // Without siblings these two keep their starting value of true, so the expected value
            // is the opposite of the flag.
            EXPECT_EQ(beside->isOffered(), !withSiblings) << beside->getName();
            EXPECT_EQ(beside->isWritable(), !withSiblings) << beside->getName();
        }
        delete root;
    }
}

} // namespace
