#pragma once
// AM_View_TagFilter ("TagFilter", 200 x 100): the tag panel of the preset
// browser. It shows the tag vocabulary of the "Presets" list's database as
// a vertically scrolling stack of collapsible sections of tag buttons (the
// categories, "Features", "Character", "Favourites") and keeps the tag
// selection of a search: the included tags and the sub-categories chosen as
// a whole. Every change a click makes is reported to its delegate (the
// preset browser), which may also put a remembered selection back.
//
// Design notes:
// - Deferred work: three pending flags (all set at creation). Clicks and
//   messages only set them; the idle pass (AM_LayoutClient::onIdle) does
//   the work, one branch per pass: the refresh (button states, the open
//   sub-category's row, the selected row) when updatePending, otherwise the
//   whole rebuild when rebuildPending and the view manager has a drawing
//   context. Message 74 rebuilds at once when a context exists.
// - Child tree (rebuilt whole, owned by the tree; the filter keeps plain
//   links that the rebuild replaces): one content stack, headers with a
//   flow or an inner stack each, state buttons in the flows. Nothing of a
//   tree survives a rebuild but the selection members.
// - Buttons carry their meaning in user data ("Type", "TagID", "SubGroup",
//   "PairTagID"); values are read with a checked cast, so a button with a
//   missing or foreign value is skipped with one logged line and never
//   throws out of an event handler. A pair's partner is found by its id
//   among the section's buttons, not by its place in the flow.
// - Scrolling: an AM_ScrollBar record, whose guarded arithmetic the wheel
//   and the drawing use; the content stack is moved up by the position.
// - Threads: the editor (host main) thread only; the delegate is called
//   synchronously from the press handler.

#include "AM_View/Controls/Panes/AM_ScrolledStackView.h"
#include "AM_View/Controls/AM_ControlDelegates.h"
#include "AM_View/Controls/AM_Layout.h"
#include "AM_View/Controls/Geometry/AM_ScrollBar.h"

#include <cstdint>
#include <string>
#include <vector>

namespace AM_Layout {
class LineFlow;
}
namespace AM_StateButton {
class Control;
}
namespace AM_Tags {
class Description;
struct TagGroup;
} // namespace AM_Tags
class AM_View_Header;

/// Told when the tag filter's clicks changed its selection.
class AM_TagFilterDelegate {
public:
    /// [main] The filter's own lists (ascending ids), read-only, after a
    /// click changed them. Selections put back from outside are not told.
    virtual void tagFilterChanged(const std::vector<int64_t>& includedTags,
                                  const std::vector<int64_t>& wholeSubGroups) = 0;

protected:
    ~AM_TagFilterDelegate() = default;
};

class AM_View_TagFilter : public AM_ScrolledStackView,
                          public AM_TagViewProperties,
                          public AM_Layout::ResizeSetable,
                          public AM_View_MouseDelegate,
                          public AM_View_MenuDelegate,
                          public AM_EnflateListener,
                          public AM_LayoutClient {
public:
    /// What a button of the filter is (user data "Type").
    enum ItemType : int32_t { Tag = 0, SubGroup = 1, SubGroupTag = 2, SelectedTag = 3, DeleteTag = 4 };


    enum ColourSlot : int32_t {
        COLOUR_BACKGROUND = 0,
        COLOUR_FRAME,
        COLOUR_HEADER_BACKGROUND,
        COLOUR_HEADER_TEXT,
        COLOUR_HEADER_FRAME,
        COLOUR_HEADER_LINE,
        COLOUR_TAG_SEPARATOR_LINE,
        COLOUR_TAG_BACKGROUND_OFF,
        COLOUR_TAG_FRAME_OFF,
        COLOUR_TAG_TEXT_OFF,
        COLOUR_TAG_BACKGROUND_ON,
        COLOUR_TAG_FRAME_ON,
        COLOUR_TAG_TEXT_ON,
        COLOUR_TAG_BACKGROUND_DELETE,
        COLOUR_TAG_FRAME_DELETE,
        COLOUR_TAG_TEXT_DELETE,
        COLOUR_SCROLLBAR_BACKGROUND,
        COLOUR_SCROLLBAR_FRAME,
        COLOUR_SCROLLBAR_HANDLE,
        COLOUR_TAG_BACKGROUND_OFF_ALT,
        COLOUR_CATEGORY_BACKGROUND_OFF_VS,
        COLOUR_CATEGORY_FRAME_VS,
        COLOUR_CATEGORY_TEXT_ON,
        COLOUR_CATEGORY_BACKGROUND_ON_VS,
        COLOUR_SLOT_COUNT
    };
    enum GraphicSlot : int32_t {
        GRAPHIC_BACKGROUND = 0,
        GRAPHIC_TAG_BACKGROUND_OFF,
        GRAPHIC_TAG_BACKGROUND_ON,
        GRAPHIC_TAG_DELETE,
        GRAPHIC_TRIANGLE_OPEN,
        GRAPHIC_TRIANGLE_CLOSED,
        GRAPHIC_SLOT_COUNT
    };

    /// [main] "TagFilter <id>" with no content, all pending flags set; adds
    /// itself to the view manager's layout clients.
    AM_View_TagFilter(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] The registry entry "TagFilter".
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] Leaves the layout clients; the tree deletes the children.
    ~AM_View_TagFilter() override;

    const char* getTypeName() const override { return "TagFilter"; }
    /// [main] The 14 layout rows, then the resize policy's four.
    int32_t getPropertyNames(PropertyEntry* out) override;
    /// [main] 45, 74 and 196 (see the header), then the base.
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override;

    // The filter's own mouse input is its scroll bar's (the base's); the
    // buttons' presses arrive through the delegate below.
    using AM_ScrolledStackView::doubleClick;
    using AM_ScrolledStackView::mouseDown;
    using AM_ScrolledStackView::mouseDrag;
    using AM_ScrolledStackView::mouseUp;
    /// [main] The base; becoming visible refreshes the rows and the sections.
    void setVisible(bool visibleNow, uint32_t layers, bool withSiblings) override;

    /// [main] The title entry, the framework's editor entries, a separator.
    int32_t buildEditMenu(const float point[2], bool show) override;
    /// [main] Tag 0, codes 1 and 5: the included tags are emptied (the
    /// delegate is not told); editor code 16 only redraws; the rest: base.
    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;

    // AM_View_MouseDelegate: the filter's buttons hand their presses here.
    void doubleClick(AM_ViewControl* control, const float point[2], int32_t modifiers) override;
    /// [main] The selection rules of a click on one of the filter's buttons; false.
    bool mouseDown(AM_ViewControl* control, const float point[2], int32_t modifiers) override;
    void mouseDrag(AM_ViewControl* control, const float point[2]) override;
    void mouseUp(AM_ViewControl* control, const float point[2]) override;

    /// [main] A header was opened or closed: contents shown or hidden, the
    /// stack laid out again, the rows' visibility followed.
    void enflateChanged(AM_View_Header* header) override;
    /// [main] The deferred work (see the header).
    void onIdle() override;

    /// [main] Sets every button's state from the selection and refills the
    /// selected row; the browser calls it after putting a selection back.
    void updateButtons();
    /// [main] Builds the whole content from the tag description; false (and
    /// the old content kept) without a "Presets" list or database.
    bool rebuild();

    /// [main] How many redraws the filter itself asked for (tests, benchmarks).
    int32_t redrawCount() const { return redrawRequests; }

    void setDelegate(AM_TagFilterDelegate* newDelegate) { delegate = newDelegate; }
    AM_TagFilterDelegate* getDelegate() const { return delegate; }

    /// The content stack (the only child) or null before the first build.
    /// [main] The stack and the layout containers below it arrange again.

    // The selection; the browser may replace both lists (ascending ids),
    // clear subGroupOpen or send AM_ControlMessage::OPEN_SUBGROUP, then call updateButtons.
    std::vector<int64_t> includedTags;
    std::vector<int64_t> wholeSubGroups;
    int64_t openSubGroup = 0;
    bool subGroupOpen = false;

    // Pending work for the idle pass.
    bool updatePending = true;
    bool rebuildPending = true;
    bool subGroupTagsPending = true;

    // Links into the content (null until built, replaced by every build).
    AM_Layout::LineFlow* subGroupFlow = nullptr;
    AM_Layout::LineFlow* subGroupTagFlow = nullptr;
    AM_Layout::LineFlow* selectedTagFlow = nullptr;
    AM_Layout::LineFlow* categoryFlow = nullptr;
    AM_Layout::LineFlow* featuresFlow = nullptr;
    AM_Layout::LineFlow* characterFlow = nullptr;
    AM_Layout::LineFlow* favouritesFlow = nullptr;

    int32_t separatorAlign = 1;

    // PROPERTY values: AM_TagViewProperties ("tag font size" defaults to 2,
    // not its initial 9, so a new control writes the line).

    /// [any] The header title of a group name: ASCII a to z in capitals,
    /// every other byte as it is.
    static std::string headerTitle(const std::string& text);

private:
    // Content (AM_View_TagFilter_Content.cpp).
    const AM_Tags::Description* description() const;
    void deleteChildren(AM_ViewControl* parent);
    AM_View_Header* createHeader(const std::string& text);
    AM_Layout::LineFlow* createFlow(int32_t mode, const std::string& flowName);
    AM_Layout::Spacer* createSeparator();
    AM_Layout::Stack* createInnerStack();
    void addCategorySection(AM_Layout::Stack& stack, const AM_Tags::Description& tags,
                            const AM_Tags::TagGroup& categories);
    AM_StateButton::Control* newButton(ItemType type);
    AM_StateButton::Control* createTagButton(int64_t tagId, const std::string& text, ItemType type);
    void styleTagButton(AM_StateButton::Control* button, int32_t style);
    AM_View_Header* addGroupSection(const AM_Tags::Description& tags, const AM_Tags::TagGroup& group,
                                    int32_t nameMode);
    void refillSubGroupTagRow();
    void rebuildSelectedTagRow();
    void updateRowVisibility();
    std::vector<int64_t> selectedCategoryTags() const;
    /// The separator before a row (its previous sibling), or null.
    static AM_ViewControl* separatorBefore(AM_ViewControl* row);

    // Selection (AM_View_TagFilter_Selection.cpp).
    void clickTag(AM_StateButton::Control* button, int64_t id);
    void clickSubGroup(int64_t id, int32_t modifiers);
    void clickSubGroupTag(int64_t id);
    void clickDeleteTag(int64_t id);
    void updateSubGroupButtons();
    void updateSubGroupTagButtons();
    void setTagStates(AM_ViewControl* flow);
    bool hasIncludedTagIn(const AM_Tags::TagGroup& group) const;
    void wholeIfOpenWithoutTags(int64_t id);
    void tellDelegate();

    AM_TagFilterDelegate* delegate = nullptr;
};
