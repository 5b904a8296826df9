// The shared part of the file folders: what may be renamed, moved, removed
// or given a sub-folder, children made and sorted by name, the directory
// made on demand.

#include "PresetFolderTestKit.h"

#include "presets/PresetRootFolder.h"
#include "support/AM_TestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

namespace {

namespace fs = boost::filesystem;
using AM_FolderTest::addChild;
using AM_FolderTest::FileFolder;

// Takes the names in the order getChildren() returns them, so a comparison with a vector checks
// the sorting as well as the contents.
std::vector<std::string> childNames(PresetFolder& folder)
{
    std::vector<std::string> names;
    for (PresetFolder* child : folder.getChildren())
        names.push_back(child->getName());
    return names;
}

// A chain of six levels below the root over real directories, and a few
// neighbours named like "MIDI Programs".
class FileFolderCapabilities : public testing::Test {
protected:
    void SetUp() override
    {
        // The directories are real because a missing one changes what a folder allows, as the
        // "Gone" row of the test shows.
        base = AM_Test::makeTempDir("caps");
        PresetFolder* parent = &root;
        fs::path directory = base;
        // The index equals the level below the root: chain[1] is base/L1, chain[2] is base/L1/L2
        // and so on. chain[0] stays null.
        for (int level = 1; level <= 6; ++level) {
            directory /= "L" + std::to_string(level);
            fs::create_directories(directory);
            parent = chain[level] = addChild<FileFolder>(*parent, "L" + std::to_string(level), directory);
        }
        // All four hang below level 1 and so sit at level 2, where the depth sets no limit. What
        // sets them apart from chain[2] is the name or the missing directory.
        for (const char* name : {"MIDI Programs", "MIDI Programs 2", "midi programs", "Gone"}) {
            fs::create_directories(base / "L1" / name);
            named[name] = addChild<FileFolder>(*chain[1], name, base / "L1" / name);
        }
        // Removed after the folder object was added, so the tree still holds a folder whose
        // directory has vanished.
        fs::remove(base / "L1" / "Gone");
    }

    // Lends its address as a non-null owner. It is no ModulePresetList, so nothing may be read
    // through that pointer.
    int ownerStandIn = 0;
    PresetRootFolder root{reinterpret_cast<ModulePresetList*>(&ownerStandIn)};
    fs::path base;
    PresetFolder* chain[7] = {};
    std::map<std::string, PresetFolder*> named;
};

TEST_F(FileFolderCapabilities, FollowTheDirectoryTheLevelAndTheName)
{
    // Level 1 is fixed but takes sub-folders, while level 6 takes none, as a child would be at
    // level 7. The exact, case-sensitive name "MIDI Programs" blocks only the renaming.
    const struct {
        const char* label;
        PresetFolder* folder;
        bool rename, move, remove, create;
    } cases[] = {
        {"level 1", chain[1], false, false, false, true},
        {"level 2", chain[2], true, true, true, true},
        {"level 5", chain[5], true, true, true, true},
        {"level 6", chain[6], true, true, true, false},
        {"MIDI Programs", named["MIDI Programs"], false, true, true, true},
        {"MIDI Programs 2", named["MIDI Programs 2"], true, true, true, true},
        {"midi programs", named["midi programs"], true, true, true, true},
        {"deleted directory", named["Gone"], false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.folder->canRename(), c.rename);
        EXPECT_EQ(c.folder->canMove(), c.move);
        EXPECT_EQ(c.folder->canRemove(), c.remove);
        EXPECT_EQ(c.folder->canCreateChild(), c.create);
        // From here on the expected values are the same for each row, even for the deleted
        // directory.
        EXPECT_EQ(c.folder->getClipboardOperations(0), 54);
        EXPECT_STREQ(c.folder->getIconName(), "BrowserIcon-FileFolder");
        EXPECT_TRUE(c.folder->needsUpdate());
        EXPECT_TRUE(c.folder->canBeDisplayRoot());
    }
}

TEST(FileFolderChildren, AddedChildrenAreSortedAndTheirDirectoryMadeOnlyWhenAsked)
{
    const fs::path base = AM_Test::makeTempDir("children");
    int ownerStandIn = 0;
    PresetRootFolder root(reinterpret_cast<ModulePresetList*>(&ownerStandIn));
    auto* parent = addChild<FileFolder>(root, "Local", base);

    // Added out of order, so the sorted list below cannot come from insertion order alone.
    for (const char* name : {"b", "A", "c", "a"})
        ASSERT_NE(parent->addChildFolder(name), nullptr) << name;
    EXPECT_EQ(childNames(*parent), (std::vector<std::string>{"A", "a", "b", "c"}));
    // A refused name yields null and leaves no entry behind, hence still four children afterwards.
    EXPECT_EQ(parent->addChildFolder(".."), nullptr);
    EXPECT_EQ(parent->addChildFolder("x/y"), nullptr);
    EXPECT_EQ(parent->children.size(), 4u);

    // Index 2 is "b" in the sorted order A, a, b, c. Its path is built from folder names
    // (/Local/b), while its directory follows the parent's directory, which does not contain
    // "Local".
    auto* made = static_cast<PresetFileFolder*>(parent->children[2].get());
    EXPECT_EQ(made->getPath(), "/Local/b");
    EXPECT_EQ(made->getDirectory(), base / "b");
    EXPECT_FALSE(fs::exists(base / "b"));
    EXPECT_TRUE(made->ensureDirectory());
    EXPECT_TRUE(fs::is_directory(base / "b"));

    // A file in the way of the directory: false, nothing thrown.
    ASSERT_TRUE(AM_Test::writeFile((base / "file").string(), "x"));
    // "file" is a regular file, so no directory can be created beneath it.
    FileFolder blocked("Sub", base / "file" / "Sub");
    EXPECT_FALSE(blocked.ensureDirectory());
}

} // namespace
