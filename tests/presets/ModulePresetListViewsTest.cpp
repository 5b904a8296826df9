// What the folder tree and the preset views ask of a preset list: the rows
// of the folder tree below the display root, the expansion-level
// preference and the database's announced state turned into messages.

#include "presets/ModulePresetList.h"

#include "presets/PresetFSFolder.h"

#include "AudioModulesFrame/AM_Preferences.h"

#include "AM_PresetListTestKit.h"
#include "PresetFolderTestKit.h"
#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using AM_FolderTest::addChild;
using AM_FolderTest::ListFolder;

/// The preset lists' editor double that also keeps each broadcast's value
/// and text pointer.
class ValueEditor : public AM_PresetListTest::TestEditor {
public:
    using TestEditor::TestEditor;
    void broadcast(std::int32_t type, std::int32_t value, void* data) override
    {
        // The base double still receives each broadcast, so whatever it does with them goes on
        // beside this record.
        TestEditor::broadcast(type, value, data);
        // Data is read as a C string just for types 114 to 122 without 117, and only when it is
        // not null; for other types it may point to something that is no text. Type 121 with value
        // 0 and "Presets" is kept as "121:0:Presets", a type outside the range as type and value
        // alone.
        const bool text = type >= 114 && type <= 122 && type != 117 && data != nullptr;
        sent.push_back(std::to_string(type) + ":" + std::to_string(value) + (text ? std::string(":") + static_cast<const char*>(data) : ""));
    }
    std::vector<std::string> sent;
};

class PresetListViews : public testing::Test {
protected:
    void SetUp() override
    {
        instrument = AM_PresetListTest::makeInstrument();
        editor = std::make_unique<ValueEditor>(*instrument);
        // The last argument is where a database would go. It is null here, so the tests feed the
        // database's states in by hand through handleDatabaseReady.
        list = std::make_unique<ModulePresetList>(*editor, "Presets", "Presets", kPresetListAllFormats, 0, nullptr);
        // A tree of our own in place of the library's:
        //   A (A1 (A1a), A2), Junk (J1), Local (a file folder), Fav (F1 (F1a))
        PresetFolder& root = *list->rootFolder;
        // This destroys the folders the list came with. The pointers below are taken afterwards
        // and stay valid as long as the tree that owns them.
        root.children.clear();
        a = addChild<ListFolder>(root, "A");
        a1 = addChild<ListFolder>(*a, "A1");
        a1a = addChild<ListFolder>(*a1, "A1a");
        a2 = addChild<ListFolder>(*a, "A2");
        junk = addChild<ListFolder>(root, "Junk");
        addChild<ListFolder>(*junk, "J1");
        // The row tests need a file folder without sub-folders here: Local stays a single row even
        // when all rows are asked for.
        local = static_cast<PresetFolder*>(
            root.appendChild(std::make_unique<PresetFSFolder>("Local", AM_Test::tempHome() + "/nowhere")));
        fav = addChild<ListFolder>(root, "Fav");
        f1 = addChild<ListFolder>(*fav, "F1");
        addChild<ListFolder>(*f1, "F1a");
    }
    void TearDown() override
    {
        // The editor was built on the instrument and the list on the editor, so they go in reverse
        // order.
        list.reset();
        editor.reset();
        AM_PresetListTest::tearDown(instrument);
    }
    // Flattens the displayed rows to level and name, so that a whole tree compares in one step.
    std::vector<std::pair<std::int32_t, std::string>> rows(bool all = false)
    {
        std::vector<std::pair<std::int32_t, std::string>> out;
        for (const auto& row : list->collectDisplayedItems(all))
            out.emplace_back(row.level, row.folder->getName());
        return out;
    }

    std::unique_ptr<AM_PresetListTest::TestInstrument> instrument;
    std::unique_ptr<ValueEditor> editor;
    std::unique_ptr<ModulePresetList> list;
    // Borrowed pointers into the tree owned by list. They dangle once the list is reset or the
    // root's children are cleared.
    PresetFolder* a = nullptr;
    PresetFolder* a1 = nullptr;
    PresetFolder* a1a = nullptr;
    PresetFolder* a2 = nullptr;
    PresetFolder* junk = nullptr;
    PresetFolder* local = nullptr;
    PresetFolder* fav = nullptr;
    PresetFolder* f1 = nullptr;
};

using Rows = std::vector<std::pair<std::int32_t, std::string>>;

TEST_F(PresetListViews, RowsFollowTheDisplayRootTheExpandedFoldersAndTheJunkSetting)
{
    // Level 0 closes the folders below the root, so only those opened by hand afterwards count. A
    // is opened next, A1 stays closed and A1a gets no row.
    list->applyExpansionLevel(0);
    a->expanded = true;
    list->displayRootPath = "/";
    EXPECT_EQ(rows(), (Rows{{1, "A"}, {2, "A1"}, {2, "A2"}, {1, "Local"}, {1, "Fav"}})) << "Junk hidden";
    // Asking for all rows ignores the expansion flags, so A1a, F1 and F1a appear although A1 and
    // Fav are closed. It does not override the junk setting: Junk and J1 stay out.
    EXPECT_EQ(rows(true), (Rows{{1, "A"},     {2, "A1"},  {3, "A1a"}, {2, "A2"}, {1, "Local"},
                                {1, "Fav"},   {2, "F1"},  {3, "F1a"}}));
    list->settings.showJunk.value = true;
    EXPECT_EQ(rows(), (Rows{{1, "A"}, {2, "A1"}, {2, "A2"}, {1, "Junk"}, {1, "Local"}, {1, "Fav"}}));

    // A sub-folder as the display root: its rows from level 1, then the other
    // top-level folders (not file folders, not on the root's path) with their own depth.
    list->settings.showJunk.value = false;
    fav->expanded = true;
    list->displayRootPath = "/A/A1";
    // A1 gets no row of its own; its child A1a starts at level 1. A lies on the path to A1, Local
    // is a file folder and Junk is hidden, which leaves Fav. F1 shows because Fav was opened, F1a
    // does not because F1 is closed.
    EXPECT_EQ(rows(), (Rows{{1, "A1a"}, {1, "Fav"}, {2, "F1"}}));
    EXPECT_TRUE(a1->expanded) << "a collapsed display root is opened";

    list->displayRootPath.clear();
    EXPECT_TRUE(rows().empty());
    // A path that names no folder gives no rows at all. There is no fallback to the whole tree,
    // and the other top-level folders are not added either.
    list->displayRootPath = "/Gone";
    EXPECT_TRUE(rows().empty());
}

TEST_F(PresetListViews, TheExpansionLevelTextGivesTheLevelAndTheTreeOpensToIt)
{
    // Digits are accepted beside the words. 7 and a number too long for 64 bits both become 999,
    // the value for all levels, and -1 marks text that is no level, such as "2x" or a number with
    // a sign.
    const std::pair<const char*, std::int32_t> cases[] = {
        {"none", 0},      {"top level only", 1}, {"one down", 2}, {"two down", 3}, {"three down", 4},
        {"all levels", 999}, {"2", 2},          {"7", 999},      {"0", 0},        {"x", -1},
        {"2x", -1},       {"-3", -1},            {"99999999999999999999", 999},    {"", -1},
    };
    for (const auto& [text, level] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ModulePresetList::parseExpansionLevel(text), level);
    }

    EXPECT_EQ(list->readExpansionLevel(), 1) << "no value";
    editor->setPreference("PresetManager", "Folder Expansion Level", "2");
    // A folder is open when its depth is at most the level. With 2 that holds for the root (0), A
    // (1) and A1 (2), but not for A1a (3).
    list->applyExpansionLevel(list->readExpansionLevel());
    EXPECT_TRUE(list->rootFolder->expanded);
    EXPECT_TRUE(a->expanded);
    EXPECT_TRUE(a1->expanded);
    EXPECT_FALSE(a1a->expanded) << "depth 3";
    editor->setPreference("PresetManager", "Folder Expansion Level", "7");
    list->applyExpansionLevel(list->readExpansionLevel());
    EXPECT_TRUE(a1a->expanded);
    // The level for unreadable text closes the folders below the root but leaves the root itself
    // open.
    list->applyExpansionLevel(-1);
    EXPECT_FALSE(a->expanded);
    EXPECT_TRUE(list->rootFolder->expanded);
}

TEST_F(PresetListViews, TheAnnouncedStatesBecomeTheViewsMessages)
{
    // Drops whatever was sent while the list was built, so the comparison covers just the four
    // calls.
    editor->sent.clear();
    // States 2, 3 and 4 give message 121 with values 0, 1 and 2, and state 5 gives 122. They are
    // sent although the last argument asks for no report, and they leave the list busy, which the
    // next step relies on.
    for (const std::int32_t state : {2, 3, 4, 5})
        list->handleDatabaseReady(nullptr, state, false);
    EXPECT_EQ(editor->sent, (std::vector<std::string>{"121:0:Presets", "121:1:Presets", "121:2:Presets",
                                                      "122:0:Presets"}));
    EXPECT_TRUE(list->databaseBusy);

    editor->sent.clear();
    editor->setPreference("PresetManager", "Folder Expansion Level", "all levels");
    // State 6 ends the busy spell. Other messages may come first, so only the last one is compared
    // in full.
    list->handleDatabaseReady(nullptr, 6, false);
    EXPECT_FALSE(list->databaseBusy);
    ASSERT_FALSE(editor->sent.empty());
    EXPECT_EQ(editor->sent.back(), "120:0:Presets");
    // Searching backwards from position 0 can match only at the start, so a result of 0 would mean
    // a message of type 121.
    for (const std::string& message : editor->sent)
        EXPECT_NE(message.rfind("121", 0), 0u) << message;

    // Ready again without a busy spell: 120 only when asked to report.
    editor->sent.clear();
    list->handleDatabaseReady(nullptr, 6, false);
    EXPECT_TRUE(editor->sent.empty());
    list->handleDatabaseReady(nullptr, 6, true);
    EXPECT_EQ(editor->sent, std::vector<std::string>{"120:0:Presets"});
    // States 0 and 7 send nothing even when a report is asked for, so the one message from before
    // stays the only one.
    list->handleDatabaseReady(nullptr, 0, true);
    list->handleDatabaseReady(nullptr, 7, true);
    EXPECT_EQ(editor->sent.size(), 1u);
}

TEST(PresetListViewPreferences, TheDefinitionsNameTheKeysTheViewsRead)
{
    // Each definition becomes one line of group, name, default, id and choices, so a change in any
    // of them, or in their order, shows as a differing line.
    std::vector<std::string> rows;
    for (const PreferenceDefinition& definition : ModulePresetList::viewPreferenceDefinitions()) {
        std::string row = std::string(definition.group.view()) + ":" + std::string(definition.name.view()) + "=" +
                          std::string(definition.defaultValue.view()) + " id " + std::to_string(definition.id) + " [";
        for (std::int32_t i = 0; i < definition.choiceCount; ++i)
            row += std::string(i ? "," : "") + std::string(definition.choices[i].view());
        rows.push_back(row + "]");
    }
    // The choices of the expansion level must be words that parseExpansionLevel knows; another
    // word would be read as -1 once chosen.
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "PresetManager:Folder Expansion Level=top level only id 1 [none,top level only,one down,two "
                        "down,three down,all levels]",
                        "PresetBrowser:ShowJunk=NO id 0 [NO,YES]",
                        "PresetBrowser:ShowEmptyFolders=NO id 0 [NO,YES]",
                        "PresetBrowser:ShowTagInspector=NO id 0 [NO,YES]",
                        "PresetBrowser:ShowPresetInspector=YES id 0 [NO,YES]",
                        "PresetBrowser:Always Save Into User Folder=YES id 0 [NO,YES]",
                        "PresetBrowser:Generational Save=NO id 0 [NO,YES]",
                        "PresetBrowser:Duplicate Names Folder=NO id 0 [NO,YES]",
                        "PresetBrowser:Scan On Startup=YES id 0 [NO,YES]",
                        "PresetBrowser:Profile Preset Scan=NO id 0 [NO,YES]",
                        "PresetBrowser:Slow Preset Scan=NO id 0 [NO,YES]",
                        "PresetBrowser:Show Folder Icons=YES id 0 [NO,YES]",
                        "PresetBrowser:Consolidate Library=NO id 0 [NO,YES]",
                    }));
    // The default level reads as the list's own default (1).
    EXPECT_EQ(ModulePresetList::parseExpansionLevel("top level only"), 1);
}

} // namespace
