#pragma once
// AM_View_PresetTagger ("PresetTagger", 64 x 12): a grid of text cells, one
// per tag of one tag group ("Categories", "Features" or "Character", chosen
// by the "PCore" text parameter on its port), with which the user sets and
// clears the tags of the current preset of the "Presets" list. A cell is
// highlighted while the preset carries its tag.
//
// Design notes:
// - Layouts: flat (the group's own tags, or the head tags of its
//   sub-groups, or with groups not displayed all tags of all sub-groups),
//   pairs (a group of mode 1: two columns, a tag clears its partner) and
//   hierarchical (sub-groups with two or more tags while the model displays
//   groups: the sub-groups in the first column, the open sub-group's
//   sub-tags in the second, an arrow strip between them). A sub-group
//   carries either its head tag or one or more of its sub-tags.
// - One click acts on one cell: the first one whose rectangle holds the
//   point, edges included. Cell rectangles are floored to 1/20.
// - Writes: for a current preset with a database id, every change goes
//   through the list's guarded operations (ModulePresetList::setTagOnPreset
//   and removeTagFromPreset), which write the database row, the file's meta
//   block and the "PCore" texts together; the cells then show what the
//   database holds. When the database is not ready or the preset is not a
//   ".z2o" file nothing is written and the cells keep their state. Without a
//   database id a click changes the cells only.
// - The group is kept by name and looked up in the list's tag model when
//   used, so a tag model loaded anew never leaves a dangling group.
// - Threads: the editor (host main) thread only.

#include "AM_View/Controls/Text/AM_FontControl.h"
#include "graphics/AM_GraphicsTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace AM_Tags {
class Description;
struct TagGroup;
} // namespace AM_Tags
class ModulePresetList;

class AM_View_PresetTagger : public AM_FontControl {
public:

    enum ColourSlot : int32_t {
        COLOUR_BACKGROUND = 0,
        COLOUR_BORDER,
        COLOUR_TEXT,
        COLOUR_BACK_SELECT,
        COLOUR_TEXT_SELECT,
        COLOUR_SLOT_COUNT
    };

    /// One cell: where it lies, the tag it stands for (-1 none) and its label.
    struct Cell {
        Rect rect;
        int64_t tagId = -1;
        std::string label;
    };

    /// [main] "PresetTagger <id>" showing "Categories" when the list has a
    /// tag model; 10 rows, arrow strip 20, no sub-group open.
    AM_View_PresetTagger(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] The registry entry "PresetTagger".
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    const char* getTypeName() const override { return "PresetTagger"; }
    /// [main] The font control's four rows, "ArrowWidth" and "Rows".
    int32_t getPropertyNames(PropertyEntry* out) override;
    /// [main] "MetaCat", "MetaF" and "MetaCha" (a short or alternative name)
    /// choose "Categories", "Features" and "Character"; then the base.
    void connectParameter(int32_t port, const ParamDef* p) override;
    /// [main] The base; port 0 then reads the preset's tags of the group
    /// from the comma-separated text.
    void parameterValueChanged(int32_t port, const void* value) override;
    /// [main] A click on one cell (see the design notes); 0.
    bool mouseDown(const float point[2], int32_t modifiers) override;
    void doubleClick(const float point[2], int32_t modifiers) override;
    void draw(AM_Context& context) override;
    /// [main] The base; a hierarchical tagger broadcasts AM_ControlMessage::TAGGER_SHOWN.
    void setVisible(bool visibleNow, uint32_t layers, bool withSiblings) override;

    /// [main] Shows the group of that exact name (none for an empty or
    /// unknown name); nothing without a "Presets" list with a database.
    virtual void setTagGroup(const std::string& groupName);

    /// [main] The cells of the first column (all cells when not
    /// hierarchical) and of the open sub-group's column, in index order.
    std::vector<Cell> mainCells() const;
    std::vector<Cell> subGroupCells() const;
    /// [any] floor(value x 20) / 20.
    static float floorToTwentieth(float value);

    float arrowWidth = 20.0f;
    std::vector<int64_t> presetTags;
    std::vector<int64_t> flatTags;
    std::string groupName; // the group shown; empty: none
    bool hierarchical = false;
    int32_t rows = 10;
    int32_t openSubGroup = -1;

private:
    ModulePresetList* presetList() const;
    const AM_Tags::Description* description() const;
    const AM_Tags::TagGroup* shownGroup() const;
    std::vector<const AM_Tags::TagGroup*> subGroups() const;
    int32_t cellCount() const;
    Rect cellRect(int32_t column, int32_t row, int32_t columns, float availableWidth) const;
    bool carriesTag(int64_t tagId) const;
    void dropTag(int64_t tagId);
    // The database side of a click; each false when nothing may be written.
    bool removeFromPreset(int64_t tagId);
    bool addToPreset(int64_t tagId);
    void readTagsFromDatabase();
    static int32_t cellAt(const std::vector<Cell>& cells, const float point[2]);
    std::vector<int64_t> carriedSubTags(const AM_Tags::TagGroup& subGroup) const;
    bool dropSubTags(const AM_Tags::TagGroup& subGroup, bool writes);
    void toggleMainTag(const AM_Tags::TagGroup& group, const AM_Tags::TagGroup* open, int64_t v, bool writes);
    void toggleSubTag(const AM_Tags::TagGroup& open, int64_t t, bool writes);
    /// [main] The group asked for before the list's database had its tag
    /// model (the skin is read before the database opens and loads it) is
    /// shown once the model holds it.
    void showPendingGroup();

    std::string pendingGroup; // asked for while the tag model did not hold it
    int32_t count = 0; // own tags, or sub-groups for a group without own tags
};
