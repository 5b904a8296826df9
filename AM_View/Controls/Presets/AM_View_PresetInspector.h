#pragma once
// AM_View_PresetInspector ("PresetInspector", 200 x 100): what the preset
// browser knows of the current preset of the "Presets" list: its name and
// path, bank and author, description and usage, and its tags by group, as a
// vertically scrolling column of rows and collapsible sections that the
// inspector builds itself. A right click on a tag item or a tag section's
// header opens the tag menu: remove the tag, add or remove another tag of
// the group, or make a search of the preset's tags.
//
// Design notes:
// - Deferred work (AM_LayoutClient::onIdle, once per idle pass): messages,
//   port changes and tag edits only set rebuildPending, refreshPending and
//   changedTagId. One pass does one of: the rebuild (when a drawing context
//   is ready; the refresh then waits for a later pass), the write-back of
//   the edited tag group through its port (changedTagId), or the full
//   refresh. Message 74 rebuilds at once, and only with a ready context.
// - Child tree (owned by the tree, rebuilt whole; the inspector keeps plain
//   links that each rebuild replaces): one stack holding Name, Path, Bank
//   and Author labels, the Description and Usage sections (a header with a
//   wrapped label), then the Categories, Features and Character sections (a
//   header with a line flow of state buttons). The rows from Bank on are
//   shown and hidden together, the tag sections from Categories on.
// - Headers open and close their sections: enflateChanged walks every
//   header of the stack and shows or hides its content.
// - Tag edits go through the list's guarded operations only
//   (ModulePresetList::setTagOnPreset, removeTagFromPreset), so the
//   database, the file's meta block and the "PCore" texts change together
//   or not at all. tagChangeRunning keeps the refresh away while one runs.
// - Scrolling: an AM_ScrollBar record, whose guarded arithmetic the wheel,
//   the thumb and the drawing use; the stack is moved up by its position,
//   which is pulled back when the content shrinks.
// - Threads: the editor (host main) thread only.

#include "AM_View/Controls/Panes/AM_ScrolledStackView.h"
#include "AM_View/Controls/AM_ControlDelegates.h"
#include "AM_View/Controls/AM_Layout.h"
#include "AM_View/Controls/Geometry/AM_ScrollBar.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace AM_Layout {
class LineFlow;
}
namespace AM_Menu {
class Menu;
}
namespace AM_Presets {
struct MetaData;
}
namespace AM_Tags {
class Description;
struct TagGroup;
} // namespace AM_Tags
class AM_View_Header;
class AM_View_Label;
class ModulePresetList;

class AM_View_PresetInspector : public AM_ScrolledStackView,
                                public AM_TagViewProperties,
                                public AM_Layout::ResizeSetable,
                                public AM_View_MouseDelegate,
                                public AM_View_MenuDelegate,
                                public AM_EnflateListener,
                                public AM_LayoutClient {
public:
    /// The ports, in the order the skin binds them to the "PCore" meta texts.
    enum Port : int32_t {
        PORT_NAME = 0,
        PORT_PATH,
        PORT_AUTHOR,
        PORT_DESCRIPTION,
        PORT_USAGE,
        PORT_CATEGORY,
        PORT_FEATURES,
        PORT_CHARACTER,
        PORT_BANK,
        PORT_COUNT
    };
    enum ColourSlot : int32_t {
        COLOUR_BACKGROUND = 0,
        COLOUR_FRAME,
        COLOUR_HEADER_BACKGROUND,
        COLOUR_HEADER_TEXT,
        COLOUR_HEADER_FRAME,
        COLOUR_HEADER_LINE,
        COLOUR_TAG_BACKGROUND,
        COLOUR_TAG_FRAME,
        COLOUR_TAG_TEXT,
        COLOUR_NAME_BACKGROUND,
        COLOUR_NAME_TEXT,
        COLOUR_PATH_BACKGROUND,
        COLOUR_PATH_TEXT,
        COLOUR_AUTHOR_BACKGROUND,
        COLOUR_AUTHOR_TEXT,
        COLOUR_SCROLLBAR_BACKGROUND,
        COLOUR_SCROLLBAR_FRAME,
        COLOUR_SCROLLBAR_HANDLE,
        COLOUR_SLOT_COUNT
    };
    enum GraphicSlot : int32_t { GRAPHIC_BACKGROUND = 0, GRAPHIC_TRIANGLE_OPEN, GRAPHIC_TRIANGLE_CLOSED, GRAPHIC_SLOT_COUNT };

    /// [main] "PresetInspector <id>" without content; joins the view
    /// manager's layout clients.
    AM_View_PresetInspector(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] The registry entry "PresetInspector".
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] Leaves the layout clients; the tree deletes the children.
    ~AM_View_PresetInspector() override;

    const char* getTypeName() const override { return "PresetInspector"; }
    /// [main] The 15 layout rows, then the resize policy's four.
    int32_t getPropertyNames(PropertyEntry* out) override;
    /// [main] 45, 70, 74, 118 and 126 (see the design notes), then the base.
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override;
    /// [main] Any of the nine ports: a full refresh at the next idle pass.
    void parameterValueChanged(int32_t port, const void* value) override;

    // The inspector's own mouse input is its scroll bar's (the base's).
    using AM_ScrolledStackView::doubleClick;
    using AM_ScrolledStackView::mouseDown;
    using AM_ScrolledStackView::mouseDrag;
    using AM_ScrolledStackView::mouseUp;
    /// [main] The title entry, the framework's editor entries, a separator.
    int32_t buildEditMenu(const float point[2], bool show) override;

    // AM_View_MouseDelegate: a tag item takes no click (only its menu).
    void doubleClick(AM_ViewControl* control, const float point[2], int32_t modifiers) override;
    bool mouseDown(AM_ViewControl* control, const float point[2], int32_t modifiers) override;
    void mouseDrag(AM_ViewControl* control, const float point[2]) override;
    void mouseUp(AM_ViewControl* control, const float point[2]) override;
    /// [main] AM_View_MenuDelegate: a context click on a tag item or a tag
    /// section's header opens the tag menu (controlContextMenu).
    AM_ContextClickResult contextClick(AM_ViewControl* control, const float point[2], int32_t modifiers) override;
    /// [main] The tag menu of a tag item or a tag section's header; false for
    /// any other control (the Description and Usage headers have none).
    bool controlContextMenu(AM_ViewControl* control, const float point[2], int32_t modifiers) override;
    /// [main] A header opened or closed: every section's content shown or
    /// hidden as its header is, the stack laid out again.
    void enflateChanged(AM_View_Header* header) override;
    /// [main] The deferred work (see the design notes).
    void onIdle() override;

    // Content (AM_View_PresetInspector_Content.cpp).
    /// [main] Deletes and rebuilds every child; nothing (the old children
    /// kept) without a "Presets" list with a database.
    void createSubViews();
    /// [main] Fills the rows from the current preset (see the design notes).
    void refreshContent();
    /// [main] Shows or hides the tag sections after the setting and the Author row.
    void applyTagVisibility();

    // The tag menu (AM_View_PresetInspector_TagMenu.cpp).
    /// [main] Builds and shows the menu of a tag item (tagId) or section
    /// header (no tagId) of group groupId; none without a current database preset.
    void menuForTag(const float point[2], int32_t modifiers, const std::string& tagName,
                    std::optional<int64_t> tagId, int64_t groupId);
    /// [main] The menu's callbacks, on the current preset of "Presets".
    void removeTagFromCurrentPreset(int64_t tagId);
    void addTagToCurrentPreset(int64_t tagId);
    void handleCreateSearchFromTags();
    /// [main] Writes the text of the edited tag's group (its sub-groups'
    /// tags for a category) out through port 5, 6 or 7.
    void writeBackTagGroup(int64_t tagId);

    /// The content stack (the only child) or null before the first build.
    /// [main] The stack and the layout containers below it arrange again.
    /// [main] How many rebuilds ran (tests).
    int32_t rebuildCount() const { return rebuilds; }

    // Pending work for the idle pass.
    bool rebuildPending = false;
    bool tagChangeRunning = false;
    bool refreshPending = false;
    int64_t changedTagId = -1;
    bool lastVisible = false;
    bool tagsEditable = true;

    // Links into the content (null until built, replaced by every build).
    AM_View_Label* nameRow = nullptr;
    AM_View_Label* pathRow = nullptr;
    AM_View_Label* authorRow = nullptr;
    AM_View_Label* bankRow = nullptr;
    AM_View_Header* descriptionSection = nullptr;
    AM_View_Header* usageSection = nullptr;
    AM_View_Header* categoriesSection = nullptr;
    AM_View_Header* featuresSection = nullptr;
    AM_View_Header* characterSection = nullptr;


    // PROPERTY values beside AM_TagViewProperties (their defaults are the
    // initial values).
    float contentFontSize = 10.0f;

private:
    struct ShownGroups;
    void showMultipleSelection();
    void showMetaData(const ModulePresetList& list);
    AM_Presets::MetaData shownMetaData(const ModulePresetList& list, const AM_Tags::Description& tags,
                                       const ShownGroups& groups) const;
    void fillTagSections(const AM_Presets::MetaData& meta, const AM_Tags::Description& tags,
                         const ShownGroups& groups);
    ModulePresetList* presetList() const;
    const AM_Tags::Description* description() const;
    void deleteChildren(AM_ViewControl* holder);
    AM_View_Label* createRow(const char* name, const char* text, int32_t background, int32_t textColour);
    AM_Layout::Spacer* createSpacer();
    AM_View_Header* createSectionHeader(const std::string& title);
    AM_View_Header* createTextSection(const char* title);
    AM_View_Header* createTagGroupSection(const AM_Tags::TagGroup& group);
    void createButtonsInGroup(AM_View_Header* section, const std::vector<int64_t>& tagIds,
                              const AM_Tags::Description& tags, int32_t nameMode, int64_t groupId);
    void fillTextSection(AM_View_Header* section, const std::string& text);
    void addGroupItemsToMenu(AM_Menu::Menu& menu, const AM_Tags::Description& tags,
                             const std::optional<AM_Presets::MetaData>& stored, int64_t groupId, bool ready,
                             bool alternativeNames);
    std::string readCoreText(const char* name) const;
    void layoutContent();
    /// [main] Every shown section's content shown while it is open, hidden while closed.
    void syncSectionContents();

    /// [main] The stack takes the content's new x and width, then a layout.
    void contentAreaChanged(AM_Layout::Stack& stack) override;
    /// [main] The sections' children follow their moved headers.
    void contentPlaced() override;

    int32_t rebuilds = 0;
};
