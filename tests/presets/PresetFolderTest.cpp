// The folder base: tree walks, look-ups, paths and levels, and the base
// answers that every folder kind inherits.

#include "PresetFolderTestKit.h"

#include "presets/PresetFolderWithCountInName.h"
#include "presets/PresetRootFolder.h"
#include "presets/PresetVirtualFolder.h"

#include <gtest/gtest.h>

namespace {

using AM_FolderTest::addChild;
using AM_FolderTest::CountFolder;
using AM_FolderTest::FileFolder;
using AM_FolderTest::ListFolder;

// /
// ├── A (expanded)
// │   ├── A1
// │   └── A2 (collapsed)
// │       ├── A2a
// │       └── A2b
// ├── Local (file folder)
// │   └── Kits (file folder)
// │       └── A1 (file folder)
// └── B
class PresetFolderTree : public testing::Test {
protected:
    void SetUp() override
    {
        a = addChild<ListFolder>(root, "A");
        a->setExpanded(true);
        a1 = addChild<ListFolder>(*a, "A1");
        a2 = addChild<ListFolder>(*a, "A2");
        a2a = addChild<ListFolder>(*a2, "A2a");
        a2b = addChild<ListFolder>(*a2, "A2b");
        local = addChild<FileFolder>(root, "Local", "/lib/Presets");
        kits = addChild<FileFolder>(*local, "Kits", "/lib/Presets/Kits");
        deepA1 = addChild<FileFolder>(*kits, "A1", "/lib/Presets/Kits/A1");
        b = addChild<ListFolder>(root, "B");
    }

    int ownerStandIn = 0;
    ModulePresetList* owner = reinterpret_cast<ModulePresetList*>(&ownerStandIn); // never dereferenced
    PresetRootFolder root{owner};
    PresetFolder *a, *a1, *a2, *a2a, *a2b, *local, *kits, *deepA1, *b;
};

TEST_F(PresetFolderTree, AttachingBelowARootSetsPathsAndLevels)
{
    EXPECT_EQ(root.getPath(), "/");
    EXPECT_EQ(root.level, 0);
    EXPECT_EQ(a2b->getPath(), "/A/A2/A2b");
    EXPECT_EQ(a2b->level, 3);
    EXPECT_EQ(deepA1->getPath(), "/Local/Kits/A1");
    EXPECT_EQ(a2b->getModulePresetList(), owner);
    EXPECT_EQ(a2b->ancestorAtLevel(1), a);
    EXPECT_EQ(a2b->ancestorAtLevel(3), a2b);
    EXPECT_EQ(a2b->ancestorAtLevel(0), &root);

    // Without a root nothing is refreshed; the path is then the bare chain of names.
    ListFolder loose("Loose");
    ListFolder* inner = addChild<ListFolder>(loose, "Inner");
    EXPECT_EQ(inner->getPath(), "");
    EXPECT_EQ(inner->computePath(), "Loose/Inner");
    EXPECT_EQ(inner->getModulePresetList(), nullptr);
}

TEST_F(PresetFolderTree, VisibilityDependsOnAncestorsBelowTheRoot)
{
    root.setExpanded(false);
    EXPECT_TRUE(a->isVisible());
    EXPECT_TRUE(a1->isVisible());
    EXPECT_FALSE(a2a->isVisible()); // A2 is collapsed
    a2->setExpanded(true);
    EXPECT_TRUE(a2a->isVisible());
    a->setExpanded(false);
    EXPECT_FALSE(a2a->isVisible());
    EXPECT_TRUE(a->isVisible());
}

TEST_F(PresetFolderTree, NextAndPreviousInDisplayOrder)
{
    struct Case {
        PresetFolder* from;
        bool intoCollapsed;
        PresetFolder* next;
        PresetFolder* previous;
    };
    const Case cases[] = {
        {a, false, a1, nullptr},      // the first child of the root has nothing above it
        {a1, false, a2, a},           // the first child of a top-level folder: that folder
        {a2, false, local, a1},       // collapsed: its children are skipped
        {a2, true, a2a, a1},
        {a2b, false, local, a2a},     // last child: the next sibling of the nearest ancestor
        {local, false, b, a2},        // above: A's last child, not into collapsed A2
        {local, true, kits, a2b},     // into collapsed folders: the deepest last descendant
        {b, false, nullptr, local},   // the last folder of the tree; Local is collapsed
        {b, true, nullptr, deepA1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from->getPath() + (c.intoCollapsed ? " into collapsed" : ""));
        EXPECT_EQ(c.from->nextInTree(c.intoCollapsed), c.next);
        EXPECT_EQ(c.from->previousInTree(c.intoCollapsed), c.previous);
    }
    local->setExpanded(true);
    kits->setExpanded(true);
    EXPECT_EQ(b->previousInTree(false), deepA1);
}

TEST_F(PresetFolderTree, CountRows)
{
    EXPECT_EQ(a2->countRows(false), 2);
    EXPECT_EQ(a->countRows(false), 2); // A2 collapsed
    EXPECT_EQ(a->countRows(true), 4);
    a2->setExpanded(true);
    EXPECT_EQ(a->countRows(false), 4);
    EXPECT_EQ(root.countRows(true), 9);
    EXPECT_EQ(b->countRows(true), 0);
}

TEST_F(PresetFolderTree, LookUpsTestEachLevelBeforeDescending)
{
    EXPECT_EQ(root.findByName("A1", false), a1);
    EXPECT_EQ(root.findByName("A1", true), deepA1); // A/A1 is no file folder
    EXPECT_EQ(root.findByName("A", true), nullptr);
    EXPECT_EQ(root.findByName("Kits", true), kits);
    // Local's direct children are all tested before Kits is entered.
    FileFolder* shallow = addChild<FileFolder>(*local, "A1", "/other");
    EXPECT_EQ(root.findByName("A1", true), shallow);
    EXPECT_EQ(a->findByName("A", false), nullptr);   // the start folder is never tested

    EXPECT_EQ(root.findByPath("/Local/Kits/A1", true), deepA1);
    EXPECT_EQ(root.findByPath("/Local//Kits/A1", true), deepA1); // element by element
    EXPECT_EQ(root.findByPath("/A/A2", true), nullptr);
    EXPECT_EQ(root.findByPath("/A/A2", false), a2);

    EXPECT_EQ(root.findByDirectory("/lib/Presets/Kits"), kits);
    EXPECT_EQ(root.findByDirectory("/lib/Presets/Kits/"), nullptr);
    EXPECT_EQ(root.findByDirectory("/elsewhere"), nullptr);
}

TEST_F(PresetFolderTree, NotifySubtreeRunsInPreOrder)
{
    std::vector<std::string> notified;
    for (PresetFolder* folder : {a, a1, a2, a2a, a2b, b})
        static_cast<ListFolder*>(folder)->notified = &notified;
    root.notifySubtree();
    EXPECT_EQ(notified, (std::vector<std::string>{"A", "A1", "A2", "A2a", "A2b", "B"}));
}

TEST(PresetFolderBase, AnswersOfTheBase)
{
    ListFolder one("One");
    ListFolder two("Two");
    EXPECT_EQ(&one.getMenuEntries(), &two.getMenuEntries());
    EXPECT_TRUE(one.getMenuEntries().empty());
    EXPECT_EQ(one.getRemoveActionName(), "Move to Trash");
    EXPECT_FALSE(one.needsUpdate());
    EXPECT_EQ(one.getClipboardOperations(1), 52);
    const DropAction drop = one.getDropActions({});
    EXPECT_EQ(drop.action, 0);
    EXPECT_EQ(drop.label, "Not Allowed");
    EXPECT_FALSE(one.canRename() || one.canMove() || one.canRemove() || one.canCopy() || one.canCreateChild());
    EXPECT_FALSE(one.canBeDisplayRoot());
    EXPECT_EQ(one.getIconName(), nullptr);
    EXPECT_FALSE(one.getTagID().has_value());
    EXPECT_TRUE(one.canDrag(0));
    one.draggable = false;
    EXPECT_FALSE(one.canDrag(0));
    EXPECT_TRUE(one.updatePending);
    one.update();
    EXPECT_FALSE(one.updatePending);
    EXPECT_EQ(&one.getClipboardName(), &one.getName());
    EXPECT_EQ(&one.getBaseName(), &one.getName());
    one.setPath(one.getPath()); // assigning its own path changes nothing
    EXPECT_EQ(one.getPath(), "");

    PresetRootFolder root(nullptr);
    EXPECT_TRUE(root.canBeDisplayRoot());
    EXPECT_TRUE(root.expanded);
}

TEST(PresetFolderBase, NeedsUpdateAsksChildrenUntilOneAnswers)
{
    struct Asked : ListFolder {
        Asked(std::string folderName, bool answer, int& count) : ListFolder(std::move(folderName)), answer_(answer), count_(count) {}
        bool needsUpdate() override { return ++count_, answer_; }
        bool answer_;
        int& count_;
    };
    int asked = 0;
    ListFolder parent("P");
    addChild<Asked>(parent, "x", false, asked);
    addChild<Asked>(parent, "y", true, asked);
    addChild<Asked>(parent, "z", true, asked);
    EXPECT_TRUE(parent.needsUpdate());
    EXPECT_EQ(asked, 2);
}

TEST(PresetFolderBase, PresetPathsComeFromTheList)
{
    ListFolder folder("F", {"/p/Pads/Soft.z2o", "/p/Pads/Soft.fxp"});
    EXPECT_EQ(folder.getPresetPaths(), (std::vector<std::string>{"/p/Pads/Soft.z2o", "/p/Pads/Soft.fxp"}));
    EXPECT_TRUE(folder.hasPresets());
    EXPECT_FALSE(ListFolder("Empty").hasPresets());
    EXPECT_EQ(folder.getPresetList()[1].owner, &folder);
}

// X (with X1) and Y below the root: parents before descendants, the
// children of a folder from the last to the first.
TEST(PresetFolderWalk, ForEachFolderVisitsEveryFolderOnce)
{
    int ownerStandIn = 0;
    PresetRootFolder root(reinterpret_cast<ModulePresetList*>(&ownerStandIn));
    ListFolder* x = addChild<ListFolder>(root, "X");
    addChild<ListFolder>(*x, "X1");
    addChild<ListFolder>(root, "Y");
    std::vector<std::string> visited;
    forEachFolder(&root, [&visited](PresetFolder* folder) { visited.push_back(folder->getName()); });
    EXPECT_EQ(visited, (std::vector<std::string>{"/", "Y", "X", "X1"}));

    // The children of a folder are taken after the call: it may rebuild them.
    visited.clear();
    forEachFolder(x, [&visited](PresetFolder* folder) {
        visited.push_back(folder->getName());
        if (folder->getName() == "X") {
            folder->children.clear();
            addChild<ListFolder>(*folder, "X2");
        }
    });
    EXPECT_EQ(visited, (std::vector<std::string>{"X", "X2"}));
}

TEST(PresetFolderWalk, RemoveChildKeepsTheOthersInOrder)
{
    ListFolder parent("P");
    ListFolder* first = addChild<ListFolder>(parent, "First");
    ListFolder* middle = addChild<ListFolder>(parent, "Middle");
    addChild<ListFolder>(*middle, "Inner"); // deleted with it (ASan sees a leak or a double free)
    ListFolder* last = addChild<ListFolder>(parent, "Last");
    ListFolder stranger("Stranger");

    EXPECT_FALSE(parent.removeChild(&stranger));
    EXPECT_TRUE(parent.removeChild(middle));
    EXPECT_EQ(parent.getChildren(), (std::vector<PresetFolder*>{first, last}));
    EXPECT_FALSE(parent.removeChild(middle)); // not a child any more
}

TEST(PresetFolderHelpers, NamesEqualWithoutCaseAreOrderedByTheirBytes)
{
    ListFolder parent("P");
    for (const char* name : {"b", "a", "A", "c", "B"})
        addChild<ListFolder>(parent, name);
    parent.sortChildrenByName();
    std::vector<std::string> names;
    for (PresetFolder* child : parent.getChildren())
        names.push_back(child->getName());
    EXPECT_EQ(names, (std::vector<std::string>{"A", "a", "B", "b", "c"}));
}

TEST(PresetFolderCount, NameShowsTheCountOnceCounted)
{
    CountFolder bank("Bank", 0);
    EXPECT_EQ(bank.getDisplayName(), "Bank (*)");
    EXPECT_FALSE(bank.needsUpdate());
    bank.update();
    EXPECT_FALSE(bank.updatePending);
    EXPECT_EQ(bank.getDisplayName(), "Bank (0)");

    bank.count = 12;
    EXPECT_EQ(bank.getDisplayName(), "Bank (0)"); // cached until the next update
    bank.updatePending = true;
    bank.update();
    EXPECT_EQ(bank.getDisplayName(), "Bank (12)");
    EXPECT_TRUE(bank.needsUpdate());

    // Without presets of its own a folder still needs an update for a child that does.
    CountFolder empty("Empty", 0);
    empty.update();
    addChild<CountFolder>(empty, "Child", 3)->update();
    EXPECT_TRUE(empty.needsUpdate());
}

TEST(PresetFolderCount, VirtualFoldersShowOnlyTheirOwnIcon)
{
    PresetVirtualFolder folder("Tag");
    EXPECT_EQ(folder.getIconName(), nullptr);
    folder.iconName = "BrowserIcon-TagsFolder";
    EXPECT_STREQ(folder.getIconName(), "BrowserIcon-TagsFolder");
}

TEST(PresetFolderHelpers, PresetFileExtensions)
{
    const struct {
        const char* path;
        bool preset;
    } cases[] = {{"/a/b.z2o", true},     {"b.aupreset", true}, {"b.fxp", true},   {"b.vstpreset", true},
                 {"b.nksf", true},       {"b.nksfx", true},    {"b.tfx", true},   {"b.Z2O", false},
                 {"b.tun", false},       {"z2o", false},       {"b.z2o.bak", false}, {".z2o", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(hasPresetFileExtension(c.path), c.preset);
    }
    boost::filesystem::path base("/p");
    EXPECT_EQ(appendPath(base, "Kits/x", 4).string(), "/p/Kits");
    EXPECT_EQ(base.string(), "/p/Kits");
}

} // namespace
