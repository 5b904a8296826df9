#pragma once
// AM_View_PresetBrowser ("PresetBrowser", 200 x 100): the coordinator of the
// editor's preset browser. It draws only a background; its work is to find
// the browser's controls that the GUI script places by name (layout stacks,
// buttons, labels, the search field, the database indicator, the preset
// views), wire them to itself and to the "Presets" list, and keep them in
// step with that list: the folder tree, the preset list and the preset
// information side by side in columns, the directory and search modes, the
// database's state and scan progress, the display root path, the preset a
// restore brings back, the view menu, and the search of the library.
//
// Design notes:
// - Partners are looked up by exact name from the browser itself (its
//   subtree, then its following siblings); the tag filter by the name
//   prefix "_TagFilterView". A missing or mistyped partner leaves its link
//   null, disables what needs it, and is named once in the log.
// - Columns: the folder tree always takes one unit; the selector takes
//   "columns" - 1, less one while preset information is shown, which takes
//   one. Shares are kept at 0 or more: a share of 0 hides its stack, so a
//   skin with too few columns hides the selector instead of giving it a
//   negative width.
// - Search: the browser holds one share of the current search item of the
//   database's history. An item adopted from a selected search folder is
//   never changed: the next refinement starts a new item with its words.
//   The history and the list announce their changes (114, 116) inside
//   startSearch; searchBusy keeps them from ending the new search. An empty
//   search (no words, no tags) ends the search and selects the folder it
//   started from again.
// - The list, the database, the history and the children are not owned.
// - Threads: the editor thread only; the database's scan progress is an
//   atomic float the scan thread writes and the timer reads.

#include "AM_View/AM_ViewControl.h"
#include "AM_View/Controls/AM_ControlDelegates.h"
#include "AM_View/Controls/Presets/AM_View_TagFilter.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace AM_Layout {
class Stack;
}
namespace AM_Presets {
struct SearchItem;
}
namespace AM_StateButton {
class Control;
}
class AM_View_Button;
class AM_View_Label;
class AM_View_PresetManager;
class AM_View_PresetSelector;
class AM_View_TextInput;
class ModulePresetList;
class PresetFolder;

class AM_View_PresetBrowser : public AM_ViewControl,
                              public AM_TagFilterDelegate,
                              public AM_TextInputDelegate,
                              public AM_View_MenuDelegate,
                              public AM_View_ProgressDelegate {
public:
    enum ColourSlot : int32_t {
        COLOUR_BACKGROUND = 0,
        COLOUR_BORDER,
        COLOUR_SCAN_OFF_BACKGROUND,
        COLOUR_SCAN_OFF_FRAME,
        COLOUR_SCAN_OFF_TEXT,
        COLOUR_SCAN_OFF_PROGRESS,
        COLOUR_SCAN_ON_BACKGROUND,
        COLOUR_SCAN_ON_FRAME,
        COLOUR_SCAN_ON_TEXT,
        COLOUR_SCAN_ON_PROGRESS,
        COLOUR_SLOT_COUNT
    };
    static constexpr int32_t GRAPHIC_BACKGROUND = 0;
    static constexpr int32_t GRAPHIC_SLOT_COUNT = 1;
    /// The behaviour word of a browser the view manager has not set up yet:
    /// the first draw wires the children.
    static constexpr int32_t NEWLY_CREATED = 0x10000;
    /// The action codes of the mode and restore buttons (the view manager
    /// broadcasts 123, 124 and 113 for them).
    static constexpr int32_t ACTION_DIRECTORY = 0x70625344; // 'pbSD'
    static constexpr int32_t ACTION_SEARCH = 0x70625353;    // 'pbSS'
    static constexpr int32_t ACTION_RESTORE = 0x72657350;   // 'resP'
    /// The height the layout snaps to.
    static constexpr float ROW_UNIT = 16.0f;
    /// The database indicator's two looks.
    static constexpr int32_t INDICATOR_READY = 0;
    static constexpr int32_t INDICATOR_BUSY = 1;

    /// [main] "PresetBrowser <id>": ten colour slots, one graphic slot, timer ticks.
    AM_View_PresetBrowser(AM_ViewManBase* viewMan, const float rect[4]);
    ~AM_View_PresetBrowser() override;
    /// [main] The registry entry "PresetBrowser".
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    const char* getTypeName() const override { return "PresetBrowser"; }
    /// [main] "columns", "spacing", "margin H", "margin V".
    int32_t getPropertyNames(PropertyEntry* out) override;
    /// [main] The browser's messages (see the design notes), then the base.
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override;
    /// [main] Presses on the display path label: a context press opens the
    /// display-root menu, another selects the display root folder.
    bool mouseDown(const float point[2], int32_t modifiers) override;
    void doubleClick(const float point[2], int32_t modifiers) override;
    void mouseDrag(const float point[2]) override { (void)point; }
    void mouseUp(const float point[2]) override { (void)point; }
    void mouseWheel(float step, int32_t modifiers) override
    {
        (void)step;
        (void)modifiers;
    }
    /// [main] Redraws the database indicator when its bar grows by a pixel.
    void onTimer() override;
    /// [main] Lays the columns out when asked, then the background.
    void draw(AM_Context& context) override;
    /// [main] The base; becoming visible takes a new restore snapshot,
    /// becoming hidden drops it.
    void setVisible(bool visibleNow, uint32_t layers, bool withSiblings) override;
    /// [main] The base entries and a separator.
    int32_t buildEditMenu(const float point[2], bool show) override;

    // The delegate interfaces.
    bool controlContextMenu(AM_ViewControl* control, const float position[2], int32_t modifiers) override;
    void tagFilterChanged(const std::vector<int64_t>& includedTags,
                          const std::vector<int64_t>& wholeSubGroups) override;
    void textInputFinished(AM_View_TextInput* input, const char* text, bool cancelled) override;
    float getProgress(AM_ViewControl* control) override;

    /// [main] The view menu ("Show Preset Info", "Show Tags In Preset
    /// Info"); 0 without a "Presets" list, else 1 + 256 x the popup's low byte.
    virtual int32_t showViewMenu(const float point[2], int32_t modifiers);
    /// [main] The search field's entry ended (see the design notes).
    virtual void textEntered(AM_View_TextInput* input, const std::string& text, bool cancelled);
    /// [main] 0 without a list; 1 without a usable database; else the
    /// database's scan progress.
    virtual float getScanProgress();

    /// [main] Looks the named children up again and wires them.
    void connectChildren();
    /// [main] The column request from "columns" and the list's settings.
    void updateColumns();
    /// [main] Places the stacks of the column request into the bounds.
    void layOutColumns();
    /// [main] The display-root menu's entries for a path, from its last
    /// element up to "/" (the walk ends at the root).
    static std::vector<std::pair<std::string, std::string>> displayRootEntries(const std::string& path);

    // The search (see the design notes).
    void startSearch(const std::string& text, const std::vector<int64_t>& tags, const std::vector<int64_t>& groups,
                     const std::optional<std::string>& scope);
    void endSearch();
    // Ends the search and selects the folder it started from (searchOrigin,
    // else the display root or the local folder).
    void returnFromSearch();
    void showSearchText();
    std::optional<std::string> searchScope();
    void enterSearchMode();
    void enterDirectoryMode();

    /// [main] The "Presets" list through the bridge, or null.
    ModulePresetList* presetList() const;

    int32_t columns = 1;
    float spacing = 0.0f;
    float marginH = 0.0f;
    float marginV = 0.0f;
    bool directoryMode = true;
    bool searchMode = false;
    bool layoutDirty = false;
    float lastProgressPixels = -1.0f;
    /// (span, stack) in column order; a span of 0 hides its stack.
    std::vector<std::pair<int32_t, AM_Layout::Stack*>> columnEntries;

    std::shared_ptr<AM_Presets::SearchItem> currentSearch;
    bool searchAdopted = false;
    int32_t searchBusy = 0;
    // Tree path of the last folder selected that is no search.
    std::string searchOrigin;

    // The children (null while missing).
    AM_Layout::Stack* managerStack = nullptr;
    AM_Layout::Stack* selectorStack = nullptr;
    AM_Layout::Stack* inspectorStack = nullptr;
    AM_Layout::Stack* managerFrameStack = nullptr;
    AM_Layout::Stack* tagFilterFrameStack = nullptr;
    AM_Layout::Stack* displayRootStack = nullptr;
    AM_View_Button* directoryButton = nullptr;
    AM_View_Button* searchButton = nullptr;
    AM_View_Button* viewMenuButtonPS = nullptr;
    AM_View_Button* viewMenuButtonPI = nullptr;
    AM_View_PresetManager* presetManager = nullptr;
    AM_View_TagFilter* tagFilter = nullptr;
    AM_View_PresetSelector* presetSelector = nullptr;
    AM_View_Button* showJunkButton = nullptr;
    AM_View_Button* showTagInspectorButton = nullptr;
    AM_View_Button* restoreButton = nullptr;
    AM_View_Label* restoreLabel = nullptr;
    AM_View_Label* displayPathLabel = nullptr;
    AM_View_TextInput* searchField = nullptr;
    AM_StateButton::Control* databaseIndicator = nullptr;

private:
    void updateViewMenuButtons();
    void updateTagInspectorButton();
    void updateJunkButton();
    void updateDisplayRoot();
    void updateRestoreLabel();
    void showDatabaseState(int32_t type, int32_t value);
    void handleSearchListsChanged(const char* shortName);
    void handleFolderSelected(const char* shortName);
    void showItemInTagFilter();
    void setButton(AM_View_Button* button, bool high);
    bool databaseUsable(const ModulePresetList& list) const;
    PresetFolder* displayRootFolder(ModulePresetList& list) const;
    /// A partner of that name and class, or null (a miss is logged once per name).
    template <typename Control>
    Control* findPartner(const char* name, bool byPrefix = false);

    std::set<std::string> reportedMissing;
    bool displayRootShown = false;
};
