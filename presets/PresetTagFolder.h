#pragma once
// The library by tag: one count-showing folder per tag of the tags
// database (PresetTagFolder) below plain grouping folders
// (PresetVirtualFolder "Tags" and one per tag group), the presets without
// tags (PresetUntaggedFolder "[no Tags]") and the presets whose names occur
// more than once (PresetDoubleNameFolder "Duplicate Names").
//
// Design note:
// - Untagged means no tag above 19999: tags 10000 to 19999 (the first tag
//   group after the marks) do not count, as the library always had it.
// - A tag folder shows only the child tag folders that have presets; when
//   it is counted it counts its stale children too, since a hidden child is
//   never drawn and so never counted by the preset list.
// - Drops onto a tag folder add the tag, or change the presets' tag within
//   its group (all tags of the group, of the whole parent group for a
//   sub-group, go first) when the change key is held and no dragged preset
//   has the tag; onto "[no Tags]" they remove every tag from 10000 up. The
//   already-tagged test asks the database in the states the counts use (2,
//   3 and 6).
// - "Duplicate Names" groups names exactly (Pad and pad differ), counts and
//   lists junk too, and limits both the grouping and the listed presets to
//   the display root, so the count in its name is the number of rows listed.
// - Main thread only.

#include "presets/PresetFolderWithCountInName.h"

#include <cstdint>
#include <string>

namespace AM_Tags {
struct Tag;
}

/// One tag of the tags database.
class PresetTagFolder : public PresetFolderWithCountInName {
public:
    /// [main] The folder of `tag`, named by its first alternative name when
    /// `alternativeName` is set and it has one, else by its name.
    PresetTagFolder(const AM_Tags::Tag& tag, bool alternativeName);

    /// [main] "Add Tag %1", "Change Tag To %1", or "Preset(s) has/have
    /// already Tag %1" when every dragged preset has it.
    DropAction getDropActions(const AM_Clipboard::DropContext& context) override;
    /// [main] Adds the tag (changing the group's tags first for operation 16).
    bool drop(const AM_Clipboard::DropContext& context) override;
    /// [main] "Remove Tag '<name>'".
    std::string getPresetActionLabel() override;
    /// [main] Takes the tag from the presets of `items`.
    void performPresetAction(const std::vector<const PresetListItem*>& items) override;
    /// [main] "BrowserIcon-TagsFolder".
    const char* getIconName() override;
    /// [main] Only the children that have presets (needsUpdate), in order.
    std::vector<PresetFolder*> getChildren() override;
    std::int32_t getPresetCount() override;
    std::vector<PresetListItem> getPresetList() override;
    /// [main] Counts this folder and its children whose counts are stale.
    void update() override;
    void refresh() override;
    void onDatabaseReady() override;
    void onTagsChanged(std::int32_t value) override;
    void onDisplayRootChanged() override;
    void onPresetListChanged() override;
    /// [main] The tag: a preset saved into the folder receives it.
    std::optional<std::int32_t> getTagID() override;

    const std::int64_t tagId;
};

/// "[no Tags]": presets without a tag above 19999.
class PresetUntaggedFolder : public PresetFolderWithCountInName {
public:
    /// [main] The folder "[no Tags]" (not draggable, collapsed).
    PresetUntaggedFolder();

    /// [main] "Remove All Tags" for dragged presets that carry tags from 10000 up.
    DropAction getDropActions(const AM_Clipboard::DropContext& context) override;
    /// [main] Removes every tag from 10000 up from the dropped presets.
    bool drop(const AM_Clipboard::DropContext& context) override;
    /// [main] "BrowserIcon-UntaggedFolder".
    const char* getIconName() override;
    std::int32_t getPresetCount() override;
    std::vector<PresetListItem> getPresetList() override;
    void refresh() override;
    void onDatabaseReady() override;
    void onTagsChanged(std::int32_t value) override;
    void onDisplayRootChanged() override;
    void onPresetListChanged() override;

    /// The condition of untagged presets.
    static const char* const kCondition;
};

/// "Duplicate Names": presets whose names occur more than once.
class PresetDoubleNameFolder : public PresetFolderWithCountInName {
public:
    /// [main] The folder "Duplicate Names" (not draggable, collapsed).
    PresetDoubleNameFolder();

    /// [main] "BrowserIcon-SearchFolder".
    const char* getIconName() override;
    std::int32_t getPresetCount() override;
    std::vector<PresetListItem> getPresetList() override;
    void refresh() override;
    void onDatabaseReady() override;
    void onDisplayRootChanged() override;
    void onPresetListChanged() override;
    void onAuxiliaryChange() override;
    /// [main] Stale only when names changed (type 4).
    void onMetaDataChanged(AM_PresetMetaDataType type) override;

    /// [any] The count (`list` false) or list statement for the display
    /// root `root` (empty: the whole library).
    static std::string buildQuery(const std::string& root, bool list);
};
