#pragma once
// AM_View_PresetManager ("PresetManager", 400 x 400): the folder tree of the
// preset browser. It shows the folders of one module's preset library
// (ModulePresetList::collectDisplayedItems) as indented rows with a
// triangle, an optional icon and the display name. A click on a name
// selects the folder (the preset selector then lists it), a click on the
// triangle opens or closes it, a double click can make it the display root;
// the wheel and a scroll bar scroll the rows.
//
// Design notes:
// - Rows are asked of the list whenever they are needed and never kept:
//   any list operation may rebuild the tree, so no folder pointer outlives
//   the event that found it (dragSource and menuFolder are dropped on
//   message 120 and compared by address only).
// - Scroll bar: drawn only while there are more rows than fit; drawing
//   stores track, thumb and scrollStep (pixels per row), and presses in the
//   bar do nothing until a bar with a step was drawn.
// - Database: while the list has a database that is not usable (2, 3, 6)
//   nothing is drawn and waitingForDatabase is set; the first timer tick
//   that finds it usable broadcasts 72, 71 and 70 so every view of the
//   module refreshes. A failed background refresh shows "Refresh failed"
//   once: the database's flag is taken with exchange(false).
// - Errors: nothing thrown by the list, the folders or the file system
//   leaves a handler; it is logged and the view stays as it was.
// - Threads: the editor (host main) thread only; the database's flags are
//   atomics written by its scan thread.

#include "AM_View/Controls/Presets/AM_PresetLabelText.h"
#include "AM_View/Controls/Presets/AM_PresetViewDrags.h"
#include "presets/PresetFolderClipboard.h"
#include "AM_View/AM_ViewControl.h"
#include "AM_View/Controls/AM_Layout.h"
#include "graphics/AM_GraphicsTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ModulePresetList;
class PresetFolder;

class AM_View_PresetManager : public AM_PresetTextView,
                              public AM_Layout::ResizeSetable,
                              public AM_DragDrop::Receiver,
                              public AM_PresetViewDrags::DragSource,
                              public PresetFolderDragSource {
public:
    /// The context menu's entries: tag = command << 16 | MENU_FAMILY.
    static constexpr int32_t MENU_FAMILY = 5;
    enum Command : int32_t {
        CMD_REFRESH = 1,
        CMD_CREATE = 2,
        CMD_OPEN = 3,
        CMD_REMOVE = 4,
        CMD_RENAME = 5,
        CMD_FOLDER_ACTION = 6,
        CMD_FOLDER_ICONS = 8,
        CMD_SHOW = 9,
        CMD_CONSOLIDATE = 10,
        CMD_EXPANSION_LEVEL = 50, // 50 to 55: the names of the expansion levels
    };
    /// The prompts' request codes (message 67 carries the prompt's record).
    static constexpr int32_t CREATE_REQUEST = 2;
    static constexpr int32_t RENAME_REQUEST = 5;
    static constexpr int32_t NAME_AFTER_DROP_REQUEST = 1000;
    /// Pixels at the top and bottom edge where a hovering drag scrolls.
    static constexpr float AUTO_SCROLL_ZONE = 5.28f;
    /// The operations a folder drag offers when there is no dragged folder.
    static constexpr int32_t NO_SOURCE_DRAG_ACTIONS = 4;
    /// The names of the expansion levels, in menu order ("none" to "all levels").
    static const std::vector<std::string>& expansionLevelNames();

    /// Colour slots: the six of every preset text view.
    static constexpr int32_t COLOUR_COUNT = TEXT_VIEW_COLOURS;
    static constexpr int32_t GRAPHIC_BACKGROUND = 0;
    static constexpr float ROW_HEIGHT = 16.0f;
    static constexpr float SCROLL_COLUMN = 16.0f;
    static constexpr size_t LABEL_CHARACTERS = 62;
    /// Seconds between two automatic scroll steps of a drag near an edge.
    static constexpr int64_t AUTO_SCROLL_NANOS = 100'000'000;

    /// One row: level (1 for the display root's children) and folder; -1 and null for none.
    struct Row {
        int32_t level = -1;
        PresetFolder* folder = nullptr;
    };

    /// [main] "PresetManager <id>": one text port "MPreset", six colour
    /// slots and one graphic slot, timer ticks; an empty "Text" slot takes
    /// the skin's "black".
    AM_View_PresetManager(AM_ViewManBase* viewMan, const float rect[4]);
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] An open prompt's record goes with the view: the view manager forgets it.
    ~AM_View_PresetManager() override;

    const char* getTypeName() const override { return "PresetManager"; }
    /// [main] "row intend per level", "text distance to icon", the four resize rows.
    int32_t getPropertyNames(PropertyEntry* out) override;
    void connectParameter(int32_t port, const ParamDef* p) override;
    /// [main] 72, 73, 74, 111, 112, 116, 117, 120 (see the class note).
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override;
    bool mouseDown(const float point[2], int32_t modifiers) override;
    void mouseDrag(const float point[2]) override;
    void mouseUp(const float point[2]) override;
    void doubleClick(const float point[2], int32_t modifiers) override;
    void mouseWheel(float step, int32_t modifiers) override;
    void onTimer() override;
    void draw(AM_Context& context) override;
    /// [main] The base show or hide; a change of visibility looks the list up
    /// ("Presets" without a module name) or reads its folders again.
    void setVisible(bool visibleNow, uint32_t layers, bool withSiblings) override;

    /// [main] The row under a point (the x coordinate is not tested).
    virtual Row rowAt(const float point[2]);
    virtual PresetFolder* folderAt(const float point[2]);
    /// [main] At most 62 characters; redraws.
    virtual void setLabelText(const char* text);
    virtual const char* getLabelText() const { return label.text.c_str(); }
    virtual void setLabelTextSize(float size);
    virtual void setLabelTextAlignment(int32_t alignment);
    virtual void setLabelTextVAlignment(int32_t alignment);
    virtual void setLabelTextVOffset(float offset);

    /// [main] Shows the rows of that module's list (looked up through the
    /// bridge; none when it has no list) and redraws.
    void setModuleName(const std::string& module);
    /// [main] Brings the current folder's row into view (no redraw).
    void scrollToCurrentFolder();
    /// [main] The selected folder of the list, or null when there is none or
    /// it is a file folder whose directory is gone.
    PresetFolder* currentFolder();
    /// [main] The rows as drawn now.
    std::vector<Row> rows();

    // --- context menu, folder commands, prompts (AM_View_PresetManagerMenus.cpp) --------
    /// [main] Builds and shows the context menu for `folder` (null: empty
    /// space); mouse flag Super shows the alternate entries.
    int32_t showContextMenu(const float point[2], int32_t modifiers, PresetFolder* folder);
    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;
    /// [main] The prompts still open.
    size_t openPromptCount() const { return textRequests.size(); }

    // --- drops and drags (AM_View_PresetManagerDrags.cpp) -------------------------------
    void dragEntered(AM_DragDrop::DragRecord& drag) override;
    /// [main] Scrolls near the edges, else the answer of the folder under the pointer.
    AM_DragDrop::Feedback dragOver(AM_DragDrop::DragRecord& drag) override;
    void dragLeft(AM_DragDrop::DragRecord& drag) override;
    /// [main] The folder under the pointer takes the drop; one that wants a name opens the prompt.
    int32_t drop(AM_DragDrop::DragRecord& drag) override;
    void createDragItems(std::vector<AM_Clipboard::Item>& items) override;
    int32_t getOfferedDragActions() override;
    void dragCompleted(const std::vector<std::string>& paths, int32_t result) override;
    std::string getDragSourceType() override;
    AM_PresetViewDrags::DragItemAppearance getDragColours(const std::string& path, int32_t mode) override;
    std::vector<std::string> getPromisedPaths(AM_Clipboard::Item& item, const std::string& target) override;
    ModulePresetList* getPresetListModel() const override { return presetList; }
    PresetFolder* getDraggedFolder() const override { return dragSource; }
    /// [main] The folder a press would drag (tests; the press sets it).
    void setDragSource(PresetFolder* folder, int32_t mode)
    {
        dragSource = folder;
        dragMode = mode;
    }
    PresetFolder* getDropTarget() const { return dropTarget; }
    int32_t getAutoScroll() const { return autoScroll; }
    PresetFolder* getMenuFolder() const { return menuFolder; }

    // What the tests and the list's owner set directly.
    // The list's displayedCountsVersion at the last drawing.
    uint64_t drawnCountsVersion = 0;
    int32_t rowCount = 0;
    int32_t firstVisible = 0;
    bool doubleClickSetsDisplayRoot = false;
    bool waitingForDatabase = false;
    /// The wall clock of the automatic scroll (tests replace it).
    std::function<int64_t()> wallNanos;

    // [main] The state the tests read back.
    ModulePresetList* getPresetList() const { return presetList; }
    int32_t getVisibleRows() const { return visibleRows; }
    int32_t getMouseMode() const { return mouseMode; }
    float getRowIndent() const { return rowIndent; }
    float getTextDistance() const { return textDistance; }

private:
    void lookUpList();
    void runCommand(int32_t command, const AM_MenuEntry& entry);
    void openPrompt(int32_t code, const std::string& target, const std::string& text, const std::string& action);
    void answerPrompt(int32_t value, void* data);
    void revealFolder();
    AM_PresetViewDrags::TextRequests textRequests;
    std::string menuFolderPath; // the tree path of menuFolder while the menu is open
    void recomputeVisibleRows();
    void drawScrollBar(AM_Context& context);
    // Steps of draw.
    void drawBackground(AM_Context& context);
    void useInk(AM_Context& context, AM_Colour* ink);
    void drawFolderRow(AM_Context& context, const Row& row, const Rect& r, const PresetFolder* current);
    void broadcastFromRoot(int32_t type, int32_t value, void* data);
    void showDisplayRootParent();
    void pressName(PresetFolder* folder, const float point[2], int32_t modifiers, bool& handled);
    void readFoldersAgain();

    ModulePresetList* presetList = nullptr;
    int32_t visibleRows = 0;
    int32_t mouseMode = 0;
    float dragAnchor[2] = {0.0f, 0.0f};
    std::string moduleName;
    std::vector<std::string> promisedPaths;
    PresetFolder* dropTarget = nullptr;
    PresetFolder* dragSource = nullptr;
    PresetFolder* menuFolder = nullptr;
    bool mouseDragging = false;
    float rowIndent = 16.0f;
    float textDistance = 12.0f;
    int64_t lastStepTime = 0;
    int32_t autoScroll = 0;
    int32_t dragMode = 0;
};
