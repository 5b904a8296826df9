#pragma once
// AM_View_PresetSelector ("PresetSelector", 400 x 400): the list of the
// presets of one module's current folder (ModulePresetList) as rows of text
// in one or more columns. A click loads a preset or, with Control and
// Shift, edits the list's selection; arrows step, the wheel and a scroll
// bar scroll; the selector follows the current preset when it changes
// elsewhere.
//
// Design notes:
// - Layouts: vertical (horizontalLayout 0) puts the entries into `columns`
//   runs of rowsPerColumn rows side by side, scrolled together by one row
//   offset (firstVisible); horizontal (1) fills columns of visibleRows rows
//   top to bottom and scrolls sideways by whole columns. "ScrollType" auto
//   chooses vertical for one column, horizontal for more.
// - Scroll bar: drawn only while the content is longer than what is shown;
//   drawing stores track, thumb and scrollStep (pixels per row or column),
//   which presses and drags read. scrollStep 0 means no bar is shown, and a
//   press in the track area does nothing then.
// - Lit entries: after every load (a click, the arrows, a menu, a host
//   program or state: each ends in message 70 for the list or, for the
//   instrument's list, the preset name message 63) the selector lights the
//   loaded preset and scrolls it into view; a change of the selection
//   (message 126, a Control or Shift click) lights the selection until the
//   next load. The arrow keys' own scrolling rule stands over the load's.
// - "Columns" is kept within 1 to 10 whatever a script says, so no layout
//   step divides by 0 and no index runs before the entries.
// - The list, the database and the preset saver are not owned; the list is
//   looked up through the bridge by moduleName and cached (the bridge owns
//   the lists for the editor's life).
// - Threads: the editor (host main) thread only.

#include "AM_View/Controls/Presets/AM_PresetLabelText.h"
#include "AM_View/Controls/Presets/AM_PresetViewDrags.h"
#include "AM_View/AM_ViewControl.h"
#include "AM_View/Controls/AM_Layout.h"
#include "graphics/AM_GraphicsTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ModulePresetList;
namespace AM_Menu {
class Menu;
}
class PresetListItem;
class PresetFileFolder;
class AM_View_PresetSaver;

class AM_View_PresetSelector : public AM_PresetTextView,
                               public AM_Layout::ResizeSetable,
                               public AM_DragDrop::Receiver,
                               public AM_PresetViewDrags::DragSource {
public:
    /// The request code of the rename prompt (message 67 carries its record).
    static constexpr int32_t RENAME_REQUEST = 1;
    /// The operations a drag of presets offers.
    static constexpr int32_t OFFERED_DRAG_ACTIONS = 55;

    /// Colour slots after the six of every preset text view: the favourites' and the junk's.
    enum ColourSlot : int32_t {
        COLOUR_FAV_TEXT = TEXT_VIEW_COLOURS,
        COLOUR_FAV_HILITE_TEXT,
        COLOUR_FAV_BACK,
        COLOUR_FAV_HILITE_BACK,
        COLOUR_JUNK_TEXT,
        COLOUR_JUNK_HILITE_TEXT,
        COLOUR_JUNK_BACK,
        COLOUR_JUNK_HILITE_BACK,
        COLOUR_COUNT
    };
    /// Graphic slots: the background, then the icon of mark m at m + 1
    /// ("JunkIcon" for 0, "FavIcon1".."FavIcon8").
    static constexpr int32_t GRAPHIC_BACKGROUND = 0;
    static constexpr int32_t GRAPHIC_COUNT = 10;
    static constexpr float ROW_HEIGHT = 16.0f;
    static constexpr float SCROLL_BAR_WIDTH = 11.0f;
    static constexpr int32_t MAX_COLUMNS = 10;
    /// The behaviour word the selector starts with.
    static constexpr int32_t INITIAL_BEHAVIOUR_FLAGS = 0x10000;
    /// Keys as the window hands them on (the mouse flags are AM_InputModifier's).
    static constexpr int32_t KEY_LEFT = 28;
    static constexpr int32_t KEY_RIGHT = 29;
    static constexpr int32_t KEY_UP = 30;
    static constexpr int32_t KEY_DOWN = 31;

    /// [main] "PresetSelector <id>": one text port "MPreset", 14 colour and
    /// 10 graphic slots; an empty background slot takes the skin's "black".
    AM_View_PresetSelector(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] The registry entry "PresetSelector".
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] An open prompt's answer would land in a record that goes: the
    /// view manager forgets it.
    ~AM_View_PresetSelector() override;

    const char* getTypeName() const override { return "PresetSelector"; }
    /// [main] "Columns", "ScrollType", then the four resize rows.
    int32_t getPropertyNames(PropertyEntry* out) override;
    /// [main] Port 0: the module named by the parameter gets its list (made
    /// by the bridge when missing), which the selector keeps; then the base binding.
    void connectParameter(int32_t port, const ParamDef* p) override;
    /// [main] 45, 63, 70, 71, 72, 74, 122, 126 here; the base after most.
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override;
    bool mouseDown(const float point[2], int32_t modifiers) override;
    void mouseDrag(const float point[2]) override;
    void mouseUp(const float point[2]) override;
    void doubleClick(const float point[2], int32_t modifiers) override;
    /// [main] One step up (+1) or down (-1).
    void mouseWheel(float step, int32_t modifiers) override;
    /// [main] Arrows 28 to 31; 1 when handled.
    int32_t keyDown(int32_t key, int32_t modifiers) override;
    void draw(AM_Context& context) override;
    /// [main] In the horizontal layout the selector reads "Scroll Horizontal".
    void getPreferenceKeys(std::vector<const AM_ControlPreferenceKey*>& keys) override;
    /// [main] The base lines, then labeltext, the four mLabelText* lines,
    /// Columns and ScrollType (always written).
    void writeLayoutProperties(std::FILE* file) override;
    void readLayoutProperty(const char* key, int32_t id, const char* value) override;

    /// [main] Draws one entry of the horizontal layout.
    virtual void drawCell(AM_Context& context, int32_t column, int32_t row, const PresetListItem& entry,
                          bool selected);
    /// [main] Brings the list's current preset (currentEntryIndex) into view; redraws.
    void scrollToCurrentPreset();
    /// [main] Brings entry `index` into view by the same rules; redraws.
    void scrollToEntry(int32_t index);

    // --- context menu and prompts (AM_View_PresetSelectorMenus.cpp) ---------------------
    /// [main] Builds the context menu for a press on entry `pressedIndex`
    /// (-1: empty space) and shows it; the view manager's answer.
    int32_t showOptionsMenu(const float point[2], int32_t modifiers, int32_t pressedIndex);
    /// [main] The rename prompt for the preset at `path` (its name cut to 62 bytes).
    void openRenamePrompt(const std::string& path, const std::string& presetName);
    /// The GUI editor's column entries: tag = columns << 16 | COLUMNS_COMMAND.
    static constexpr int32_t COLUMNS_COMMAND = 5;
    /// [main] The GUI editor's menu: the control's name, "1 Column" to "4 Cols"
    /// (the current count checked), then the base entries.
    int32_t buildEditMenu(const float point[2], bool show) override;
    /// [main] A column entry sets `columns` (layout rule "auto" applied), then the base.
    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;

    // --- drops and drags (AM_View_PresetSelectorDrags.cpp) -----------------------------
    void dragEntered(AM_DragDrop::DragRecord& drag) override;
    /// [main] The current file folder's answer for the drag, or "Not Allowed".
    AM_DragDrop::Feedback dragOver(AM_DragDrop::DragRecord& drag) override;
    void dragLeft(AM_DragDrop::DragRecord& drag) override;
    /// [main] The current file folder takes the drop; the dropped presets are brought into view.
    int32_t drop(AM_DragDrop::DragRecord& drag) override;
    void createDragItems(std::vector<AM_Clipboard::Item>& items) override;
    int32_t getOfferedDragActions() override { return OFFERED_DRAG_ACTIONS; }
    void dragCompleted(const std::vector<std::string>& paths, int32_t result) override;
    std::string getDragSourceType() override;
    AM_PresetViewDrags::DragItemAppearance getDragColours(const std::string& path, int32_t mode) override;
    /// [main] Writes the selection as "Presets.zip" (or the next free "Presets N.zip")
    /// into the existing folder `target`; the archive's path, none on a failure (logged).
    std::vector<std::string> getPromisedPaths(AM_Clipboard::Item& item, const std::string& target) override;
    /// [main] The modifiers of the press that would start a drag.
    void setDragFlags(int32_t modifiers) { dragFlags = modifiers; }
    /// [main] The prompts still open.
    size_t openPromptCount() const { return textRequests.size(); }
    /// [main] A load ended: the loaded preset is lit and brought into view.
    void followLoadedPreset();
    /// [main] The index of the list's current preset among the entries: by
    /// its path, else by its name when it came from outside the shown folder
    /// (a MIDI program's link "NN <name>"); -1 when none is shown. Drawn lit
    /// since the last load.
    int32_t currentEntryIndex() const;
    /// [main] The index of the entry under a point, or -1.
    int32_t entryIndexAt(const float point[2]) const;
    /// [main] Keeps `count` within 1 to 10 and re-derives the layout of "auto".
    void setColumns(int32_t count);
    /// [main] 0 vertical, 1 horizontal, 2 auto (other values keep the type);
    /// the layout follows.
    void setScrollType(int32_t type);
    /// [main] The list by moduleName through the bridge (null when none).
    ModulePresetList* lookUpList();

    /// [main] The preset saver that linked the selector last (null: none).
    AM_View_PresetSaver* getPresetSaver() const { return presetSaver; }
    /// [main] A saver's click: the selector shows the list named module
    /// (looked up through the bridge) and keeps the saver as its link.
    void linkModuleList(const std::string& module, AM_View_PresetSaver* saver)
    {
        moduleName = module;
        presetList = lookUpList();
        presetSaver = saver;
    }

    // [main] What an empty list says: "folder empty", or for a search
    // "No preset matches" with the words searched.
    std::string emptyListText() const;
    ModulePresetList* presetList = nullptr;
    int32_t visibleRows = 0;
    int32_t firstVisible = 0;

    // [main] The state the tests read back.
    const std::string& getLabelText() const { return label.text; }
    /// The rows' font size.
    float getRowFontSize() const { return label.size; }
    int32_t getScrollType() const { return scrollType; }
    int32_t getHorizontalLayout() const { return horizontalLayout; }
    int32_t getColumns() const { return columns; }
    int32_t getRowsPerColumn() const { return rowsPerColumn; }
    const std::string& getLastShownName() const { return lastShownName; }

private:
    struct OptionsTarget;
    OptionsTarget optionsTarget(ModulePresetList& list, int32_t pressedIndex);
    void addMarkActions(AM_Menu::Menu& menu, ModulePresetList* list, const OptionsTarget& target);
    void addSelectionActions(AM_Menu::Menu& menu, ModulePresetList* list);
    void addFileActions(AM_Menu::Menu& menu, ModulePresetList* list, const OptionsTarget& target);
    void addConvertAction(AM_Menu::Menu& menu, ModulePresetList* list, const OptionsTarget& target);
    bool listUsable() const;
    void answerPrompt(int32_t value, void* data);
    /// The current folder when it is a file folder whose directory exists.
    PresetFileFolder* realFolder();
    AM_PresetViewDrags::TextRequests textRequests;
    int32_t entryCount() const;
    bool isEntrySelected(const PresetListItem& entry) const;
    /// [main] The vertical run length and the horizontal rows (the layout
    /// rules of drawing, the keys and the messages).
    int32_t totalRows() const;
    int32_t horizontalRows() const;
    void layOut();
    void drawEntry(AM_Context& context, const Rect& cell, float clipWidth, const PresetListItem& entry,
                   bool selected);
    /// [main] The scroll bar's track, thumb and step for the current layout
    /// (all empty when every entry is shown); drawing and clicks share it.
    void layOutScrollBar();
    void drawScrollBar(AM_Context& context);
    bool pressScrollBar(const float point[2]);
    void broadcastSelection();
    void clickEntry(const PresetListItem& entry, int32_t index, int32_t modifiers);
    void updateLayoutFromColumns();
    void clampOffset();
    // True from a load's end until the selection changes (message 126, a
    // Control or Shift click); before the first load the selection is lit.
    bool lightsLoadedPreset = false;
    bool writingScript = false; // the property table leaves out the two rows written in their own form

    int32_t mouseMode = -1;
    float dragAnchor[2] = {0.0f, 0.0f};
    int32_t scrollType = 0;
    int32_t horizontalLayout = 0;
    int32_t columns = 1;
    int32_t rowsPerColumn = 0;
    std::string moduleName = "Presets";
    AM_View_PresetSaver* presetSaver = nullptr;
    const PresetListItem* pressedEntry = nullptr;
    int32_t ancestorValue = -1;
    float rowHeight = ROW_HEIGHT;
    int32_t dragFlags = 0;
    /// The preset name a plain click handed on last (NFD, within the list's
    /// name limit): what the linked preset saver shows.
    std::string lastShownName;
};
