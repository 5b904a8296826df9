// The folder tree a preset list owns: its root answers the list, the list
// notifies every folder, updates the shown ones, and lends its name-length
// limit to the folder copies.

#include "presets/ModulePresetList.h"

#include "AM_PresetListTestKit.h"
#include "PresetFolderTestKit.h"
#include "support/AM_TestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

namespace {

namespace fs = boost::filesystem;
using AM_FolderTest::addChild;
using AM_FolderTest::ListFolder;

class PresetListFolders : public testing::Test {
protected:
    void SetUp() override
    {
        instrument = AM_PresetListTest::makeInstrument();
        editor = std::make_unique<AM_PresetListTest::TestEditor>(*instrument);
    }
    void TearDown() override
    {
        list.reset();
        editor.reset();
        AM_PresetListTest::tearDown(instrument);
    }
    ModulePresetList& makeList(std::int64_t limit)
    {
        list = std::make_unique<ModulePresetList>(*editor, "Presets", "Presets", kPresetListAllFormats, limit, nullptr);
        return *list;
    }

    std::unique_ptr<AM_PresetListTest::TestInstrument> instrument;
    std::unique_ptr<AM_PresetListTest::TestEditor> editor;
    std::unique_ptr<ModulePresetList> list;
};

TEST_F(PresetListFolders, EveryFolderFindsItsListAndHearsIt)
{
    ModulePresetList& presets = makeList(0);
    presets.rootFolder->children.clear(); // a tree of the test's own in place of the list's "Local"
    ListFolder* local = addChild<ListFolder>(*presets.rootFolder, "Local");
    ListFolder* kits = addChild<ListFolder>(*local, "Kits");
    ListFolder* user = addChild<ListFolder>(*presets.rootFolder, "User");
    EXPECT_EQ(kits->getModulePresetList(), &presets);
    EXPECT_EQ(kits->getPath(), "/Local/Kits");

    std::vector<std::string> order;
    presets.notifyFolders([&order](PresetFolder& folder) { order.push_back(folder.getName()); });
    EXPECT_EQ(order, (std::vector<std::string>{"/", "Local", "Kits", "User"}));

    local->shownInView = true;
    kits->shownInView = true;
    kits->update(); // up to date already
    user->shownInView = false;
    presets.refreshDisplayedItems();
    EXPECT_FALSE(local->updatePending);
    EXPECT_TRUE(user->updatePending); // not drawn: still stale
}

// A copied preset whose name is taken gets a free name within the list's
// maximum preset-name length, recorded against its source.
TEST_F(PresetListFolders, CopiesUseTheListsNameLimit)
{
    const fs::path dir = AM_Test::makeTempDir("listcopy");
    fs::create_directories(dir / "library");
    fs::create_directories(dir / "target" / "Tag");
    const fs::path source = dir / "library" / "LongName.z2o";
    ASSERT_TRUE(AM_Test::writeFile(source.string(), "new"));
    ASSERT_TRUE(AM_Test::writeFile((dir / "target" / "Tag" / "LongName.z2o").string(), "old"));

    ModulePresetList& presets = makeList(8); // seven bytes and the terminator
    ListFolder* tag = addChild<ListFolder>(*presets.rootFolder, "Tag", std::vector<std::string>{source.string()});
    AM_Clipboard::Item item;
    tag->copyContentsTo(item, (dir / "target" / "Tag").string());

    ASSERT_EQ(item.userData.size(), 1u);
    const fs::path copy = item.userData.begin()->first;
    EXPECT_EQ(boost::any_cast<std::string>(item.userData.begin()->second), source.string());
    EXPECT_EQ(copy.parent_path(), dir / "target" / "Tag");
    EXPECT_EQ(copy.extension(), ".z2o");
    EXPECT_LT(copy.stem().string().size(), 8u) << copy;
    EXPECT_EQ(AM_Test::readFile(copy.string()), "new");
    EXPECT_EQ(AM_Test::readFile((dir / "target" / "Tag" / "LongName.z2o").string()), "old");
}

} // namespace
