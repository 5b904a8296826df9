// Tag, untagged and duplicate-name folders over a scanned library: the tag
// tree, the drop answers of tag folders as a table, changing a tag within
// its group, removing all tags, the duplicate names under a display root,
// and the meta blocks of the files the drops change.

#include "presets/PresetTagFolder.h"

#include "PresetLibraryTestKit.h"

#include <gtest/gtest.h>

namespace {

using AM_LibraryTest::dropOf;
using AM_LibraryTest::pathsItem;
using AM_LibraryDrop::kPresetItem;

// Categories are written as "Group:Tag" with commas between them, character as a bare tag name. An
// empty string leaves the preset without tags of that kind.
AM_PresetMeta tagged(const std::string& categories, const std::string& character = {})
{
    AM_PresetMeta meta;
    meta.author = "Me";
    meta.categories = categories;
    meta.character = character;
    return meta;
}

// The counts in the tests come from this table: Kick and Snare share the tag Kick, Snare alone has
// Analog, and five presets have no tags in their files. Two are named "Pad" and one "pad", to show
// that duplicate names are compared with case.
const std::map<std::string, AM_PresetMeta> kLibrary{
    {"Drums/Kick.z2o", tagged("Drums:Kick", "Bright")},
    {"Drums/Snare.z2o", tagged("Drums:Kick,Bass:Analog", "Dark")},
    {"Drums/Tom.z2o", tagged("")},
    {"Drums/Old.z2o", tagged("")},
    {"Pads/Pad.z2o", tagged("")},
    {"Keys/Pad.z2o", tagged("")},
    {"Other/pad.z2o", tagged("")},
};

// The tests reach folders by their tree path, drop presets on them, and then compare both sides of
// the result: the tags in the database through tagsOf() and tagNames(), and the meta block in the
// file through fileMeta() and bodyKept().
class TagFolders : public AM_LibraryTest::LibraryFolders {
protected:
    void SetUp() override
    {
        LibraryFolders::SetUp();
        makeLibrary(kLibrary);
        // Old carries only a tag of the first group after the marks (10000 to 19999).
        const std::optional<std::int64_t> old = impl().getPresetIDForPath(presetPath("Drums/Old.z2o"));
        ASSERT_TRUE(old);
        // Added after the scan, as Old has no tags in its file. The other tests rely on this one
        // tag below 20000.
        ASSERT_EQ(impl().addTag(*old, id("Retro")), AM_Presets::AddTagResult::added);
    }
    // Tag ids are looked up by name, so no test depends on the number a tag was given.
    std::int64_t id(const char* tagName) { return AM_PresetTest::tagId(impl().connection, tagName); }
    std::vector<std::string> drums(std::initializer_list<const char*> names)
    {
        std::vector<std::string> paths;
        for (const char* presetName : names)
            paths.push_back(presetPath(std::string("Drums/") + presetName + ".z2o"));
        return paths;
    }
    // The tag names of a preset in the database, in id order.
    std::string tagNames(const char* presetName)
    {
        std::string text;
        // tagsOf() gives the ids as text, so they are turned back into numbers to find the names.
        // The blank goes in only before the second and later names, as in "Acoustic Dark".
        for (const std::string& tag : tagsOf(std::string("Drums/") + presetName + ".z2o"))
            text += (text.empty() ? "" : " ") +
                    impl().tags.tagName(std::stoll(tag), AM_Tags::Description::NameMode::plain);
        return text;
    }
};

TEST_F(TagFolders, TheTagTreeShowsTheTagsWithPresets)
{
    EXPECT_EQ(childNames(*folderAt("/Tags")),
              (std::vector<std::string>{"Style", "Categories", "Character", "Features", "[no Tags]"}));
    // Bass is here only through Snare's "Bass:Analog"; a group without presets below it is not
    // shown.
    EXPECT_EQ(childNames(*folderAt("/Tags/Categories")), (std::vector<std::string>{"Bass", "Drums"}));
    auto* bass = folderAt<PresetTagFolder>("/Tags/Categories/Bass");
    ASSERT_NE(bass, nullptr);
    EXPECT_EQ(bass->tagId, id("Bass"));
    EXPECT_EQ(bass->getTagID(), std::optional<std::int32_t>(static_cast<std::int32_t>(id("Bass"))));
    EXPECT_STREQ(bass->getIconName(), "BrowserIcon-TagsFolder");
    EXPECT_TRUE(childNames(*bass).empty()); // nothing counted yet

    bass->update(); // counts its children too
    EXPECT_EQ(childNames(*bass), std::vector<std::string>{"Analog"});
    auto* kick = folderAt<PresetTagFolder>("/Tags/Categories/Drums/Kick");
    kick->update();
    // Both Kick and Snare carry "Drums:Kick", hence 2.
    EXPECT_EQ(kick->getDisplayName(), "Kick (2)");
    EXPECT_EQ(listed(*kick), (std::vector<std::string>{"/Local/Drums/Kick", "/Local/Drums/Snare"}));

    // Once Analog has no preset left, Bass shows no children.
    EXPECT_TRUE(folderAt("/Tags/[no Tags]")->drop(dropOf({pathsItem(kPresetItem, drums({"Snare"}))})));
    // The drop took all of Snare's tags, and Snare was the only preset with Analog. The count is
    // renewed by update(), so Bass must be updated before its children are read.
    bass->update();
    EXPECT_TRUE(childNames(*bass).empty());
}

TEST_F(TagFolders, BuildingTheBranchesAgainKeepsTheirExpansion)
{
    folderAt("/Tags")->setExpanded(true);
    folderAt("/Tags/Categories")->setExpanded(true);
    // Building the branches a second time must replace them; if it added another set, this number
    // would grow.
    const std::size_t rootChildren = list->rootFolder->children.size();
    list->buildLibraryFolders();
    EXPECT_EQ(list->rootFolder->children.size(), rootChildren);
    EXPECT_TRUE(folderAt("/Tags")->expanded);
    EXPECT_TRUE(folderAt("/Tags/Categories")->expanded);
    // Was never opened and stays closed, so the state is restored per folder and not set for the
    // whole tree.
    EXPECT_FALSE(folderAt("/Tags/Character")->expanded);
}

TEST_F(TagFolders, DropAnswersOfATagFolder)
{
    PresetFolder* kick = folderAt("/Tags/Categories/Drums/Kick");
    // Operation 16 changes the tag and 32 adds it, so allowed 48 offers both, and keys 2 then
    // picks the change. The count covers only presets that lack the tag: Kick with Tom gives 1.
    // That mixed pair can only be added to, so with 16 alone it is refused, while Tom by itself
    // may be changed.
    const struct {
        std::vector<const char*> presets;
        std::int32_t allowed;
        std::int32_t keys;
        std::int32_t count;
        const char* label;
        std::int32_t operation;
    } cases[] = {
        {{"Kick", "Snare"}, 48, 0, 0, "Presets have already Tag %1", 0},
        {{"Kick"}, 48, 2, 0, "Preset has already Tag %1", 0},
        {{"Kick", "Tom"}, 48, 2, 1, "Add Tag %1", 32}, // no change while some have the tag
        {{"Kick", "Tom"}, 16, 0, 1, "Not Allowed", 0},
        {{"Tom"}, 48, 2, 1, "Change Tag To %1", 16},
        {{"Tom"}, 48, 0, 1, "Add Tag %1", 32},
        {{"Tom"}, 16, 0, 1, "Change Tag To %1", 16},
        {{"Tom"}, 32, 2, 1, "Add Tag %1", 32},
        {{"Tom"}, 1, 0, 1, "Not Allowed", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.presets.front()) + " " + std::to_string(c.presets.size()) + " " +
                     std::to_string(c.allowed) + " " + std::to_string(c.keys));
        std::vector<std::string> paths;
        for (const char* presetName : c.presets)
            paths.push_back(presetPath(std::string("Drums/") + presetName + ".z2o"));
        // A new context for each row, because getDropActions() also stores the chosen operation in
        // it, and that is checked below next to the returned answer.
        const AM_Clipboard::DropContext context = dropOf({pathsItem(kPresetItem, paths)}, c.allowed, c.keys);
        const DropAction answer = kick->getDropActions(context);
        EXPECT_EQ(answer.action, c.count);
        EXPECT_EQ(answer.label, c.label);
        // The argument fills the %1 of the label, and the refusal has none. The std::string makes
        // this a comparison of text, not of pointers.
        EXPECT_EQ(answer.labelArgument, std::string(c.label) == "Not Allowed" ? "" : "Kick");
        EXPECT_EQ(answer.extra, c.operation);
        EXPECT_EQ(context.operation, c.operation);
    }
    // The already-tagged test asks the database in the states the counts use.
    impl().state.store(3);
    EXPECT_EQ(kick->getDropActions(dropOf({pathsItem(kPresetItem, drums({"Kick", "Snare"}))})).label,
              "Presets have already Tag %1");
}

// Changing a tag takes the presets' other tags of its group first, of the
// whole parent group for a sub-group; adding keeps them.
TEST_F(TagFolders, ChangingATagClearsItsGroupFirst)
{
    // Both operations are offered, so the keys decide: 2 changes the tag, 0 adds it.
    const auto dropWith = [&](const char* treePath, const std::vector<std::string>& paths, std::int32_t keys) {
        PresetFolder* target = folderAt(treePath);
        const AM_Clipboard::DropContext context = dropOf({pathsItem(kPresetItem, paths)}, 48, keys);
        // Called for its effect on the context: it stores the operation there, and drop() is then
        // given the same context. The answer itself is not needed.
        target->getDropActions(context);
        return target->drop(context);
    };
    EXPECT_TRUE(dropWith("/Tags/Categories/Bass/Acoustic", drums({"Snare"}), 2));
    // Snare had Kick, Analog and Dark. Acoustic lies in Bass, but the change clears all of
    // Categories, so Kick from Drums goes as well; Dark belongs to Character and stays.
    EXPECT_EQ(tagNames("Snare"), "Acoustic Dark");
    EXPECT_EQ(fileMeta("Drums/Snare.z2o").categories, "Bass:Acoustic");
    EXPECT_EQ(fileMeta("Drums/Snare.z2o").character, "Dark");
    // Writing the tags must alter the meta block alone and leave the rest of the preset file as it
    // was.
    EXPECT_TRUE(bodyKept("Drums/Snare.z2o"));

    EXPECT_TRUE(dropWith("/Tags/Character/Bright", drums({"Snare"}), 2));
    EXPECT_EQ(tagNames("Snare"), "Acoustic Bright");
    EXPECT_TRUE(dropWith("/Tags/Features/Arp", drums({"Snare"}), 0));
    // Added without keys, so nothing is cleared first and Arp joins the two tags already there.
    EXPECT_EQ(tagNames("Snare"), "Acoustic Bright Arp");
    const AM_PresetMeta meta = fileMeta("Drums/Snare.z2o");
    EXPECT_EQ(meta.categories, "Bass:Acoustic");
    EXPECT_EQ(meta.character, "Bright");
    EXPECT_EQ(meta.features, "Arp");
    EXPECT_EQ(meta.author, "Me");

    // A preset that has the tag already changes nothing.
    EXPECT_FALSE(dropWith("/Tags/Features/Arp", drums({"Snare"}), 0));
}

TEST_F(TagFolders, NoTagsListsAndClearsTagsFrom10000Up)
{
    const std::optional<std::int64_t> kickId = impl().getPresetIDForPath(presetPath("Drums/Kick.z2o"));
    // Gives Kick a mark with an id below 10000, which removing all tags must leave in place.
    ASSERT_TRUE(impl().setPresetTagInRange(*kickId, 2));
    PresetFolder* none = folderAt("/Tags/[no Tags]");
    EXPECT_STREQ(none->getIconName(), "BrowserIcon-UntaggedFolder");
    none->update();
    // Tom, Old and the three pads. Old counts as untagged although it has Retro, because only tags
    // from 20000 up take a preset out of this folder.
    EXPECT_EQ(none->getDisplayName(), "[no Tags] (5)");
    const std::vector<std::string> shown = listed(*none);
    EXPECT_NE(std::find(shown.begin(), shown.end(), "/Local/Drums/Old"), shown.end());

    // The count is the number of presets that have something to remove. Of Kick, Tom and Old only
    // Tom has no tag from 10000 up, which gives 2; for Tom alone nothing is left to do and the
    // drop is refused.
    const struct {
        std::vector<std::string> presets;
        std::int32_t count;
        const char* label;
    } cases[] = {
        {drums({"Old"}), 1, "Remove All Tags"}, // its tags below 20000 still go
        {drums({"Tom"}), 0, "Not Allowed"},
        {drums({"Kick", "Tom", "Old"}), 2, "Remove All Tags"},
    };
    for (const auto& c : cases) {
        const DropAction answer = none->getDropActions(dropOf({pathsItem(kPresetItem, c.presets)}, 32));
        EXPECT_EQ(answer.action, c.count);
        EXPECT_EQ(answer.label, c.label);
        EXPECT_EQ(answer.extra, 0); // operation 16 not allowed: the label stays
    }

    EXPECT_TRUE(none->drop(dropOf({pathsItem(kPresetItem, drums({"Kick", "Old"}))})));
    EXPECT_EQ(tagsOf("Drums/Kick.z2o"), std::vector<std::string>{"2"}); // the mark stays
    EXPECT_TRUE(tagsOf("Drums/Old.z2o").empty());
    // The tags have to leave the file too, not just the database.
    EXPECT_EQ(fileMeta("Drums/Kick.z2o").categories, "");
    EXPECT_EQ(fileMeta("Drums/Kick.z2o").character, "");
    EXPECT_TRUE(bodyKept("Drums/Kick.z2o"));
}

TEST_F(TagFolders, RemoveTagFromSelectedPresets)
{
    auto* kick = folderAt<PresetTagFolder>("/Tags/Categories/Drums/Kick");
    EXPECT_EQ(kick->getPresetActionLabel(), "Remove Tag 'Kick'");
    // A copy, so the pointer passed to the action below stays valid even if the folder renews its
    // own list meanwhile.
    const std::vector<PresetListItem> items = kick->getPresetList();
    ASSERT_EQ(items.size(), 2u);
    // Index 1 is Snare, as Kick is listed first; the size check before it makes the index valid.
    kick->performPresetAction({&items[1]});
    // Only the folder's own tag is removed. Unlike a change of tag, this leaves Analog, another
    // tag of the same group, alone.
    EXPECT_EQ(tagNames("Snare"), "Analog Dark");
    EXPECT_EQ(fileMeta("Drums/Snare.z2o").categories, "Bass:Analog");
    EXPECT_EQ(tagNames("Kick"), "Kick Bright");
}

// Names are grouped exactly; the count and the list both keep to the display root.
TEST_F(TagFolders, DuplicateNamesUnderTheDisplayRoot)
{
    PresetFolder* doubles = folderAt("/Duplicate Names");
    // "pad" differs in case and is left out, so 2 and not 3. Under Pads there is one Pad, and its
    // namesake in Keys lies outside the root, so nothing counts as a duplicate.
    const struct {
        const char* root;
        std::int32_t count;
        std::vector<std::string> presets;
    } cases[] = {
        {"", 2, {"/Local/Keys/Pad", "/Local/Pads/Pad"}},
        {"/Local", 2, {"/Local/Keys/Pad", "/Local/Pads/Pad"}},
        {"/Local/Pads", 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.root);
        list->displayRootPath = c.root;
        EXPECT_EQ(doubles->getPresetCount(), c.count);
        std::vector<std::string> shown = listed(*doubles);
        // Sorted because the order in which the folder lists its presets is not part of this
        // check.
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, c.presets);
    }
    // Brings the folder up to date first, so that a pending update seen afterwards can only come
    // from the notices that follow.
    doubles->update();
    doubles->onTagsChanged(0);
    EXPECT_FALSE(doubles->updatePending); // tags do not change names
    doubles->onMetaDataChanged(kPresetMetaName);
    EXPECT_TRUE(doubles->updatePending);
}

} // namespace
