#pragma once
// AM_View_AbstractTableControl: the base of the editor's table controls (the
// MIDI assignment table, the modulation table). Rows are drawn as cells
// under a header, one cell per column, with row numbers, an optional
// new-row line after the last row, a scroll bar, and a toolbar of buttons
// below. A subclass supplies the row count (getNumRows) and rereads its
// data on rowsChanged; each column reaches the rows through its
// interaction.
//
// Design notes:
// - Geometry (relative to the control): rowHeight = FontSize x
//   rowHeightFactor, rowPitch = rowHeight + gapYRow, the rows start
//   headerOffsetY below the top; trigger columns are square (one rowHeight).
// - Chains: tables continue one another through masterTable (previous) and
//   slaveTable (next). The head (no master) pages the chain: on page p it
//   shows rows from p x R (R its maxDisplayedRows) and each further table
//   continues where the one before ends (its chain offset). Only a table
//   with neither master nor slave scrolls (arrows, thumb, wheel); at most one
//   table of a chain has a current row.
// - Links are checked: a master must be a table, neither this one nor one
//   that would close a ring; a delete-all pane must be a pane. Links are
//   dropped when the other control announces its removal (message 38) or,
//   for tables, is destroyed; a delete-all pane is looked up in the tree
//   again before it is used.
// - Script keys come from skins: every key is held to its property range
//   (alignments 0..2, maxDisplayedRows 1..70), so no read can divide by zero
//   or index past a table.
// - Presses never run the view manager's idle: the row is the one under the
//   pointer in the data as it is at the press. A double click on a cell is
//   the first click's press and then the interaction's doubleClick, never a
//   second press. Toolbar presses get the current absolute row (-1 without
//   one) and their release.
// - Ownership: the table owns its columns and toolbar buttons (and so their
//   interactions), its slot-name arrays and (as provider) its page actions.
// - Threads: the editor (host main) thread only.

#include "AM_View/Controls/Text/AM_FontControl.h"
#include "AM_View/Controls/Table/AbstractTableColumn.h"
#include "AM_View/Controls/Table/TableToolbarButton.h"
#include "AM_View/Controls/Table/View_AbstractButtonActionProvider.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

class AM_Colour;
class AM_Context;

class AM_View_AbstractTableControl : public AM_FontControl, public View_AbstractButtonActionProvider {
public:
    /// The table's own colour slots (element slots follow).
    enum ColourSlot : int32_t {
        BACKGROUND = 0,
        BORDER,
        TEXT,
        BACKGROUND_INACTIVE,
        BORDER_INACTIVE,
        TEXT_INACTIVE,
        TEXT_HIGHLIGHT,
        SCROLLBAR_BG,
        SCROLLBAR_HANDLE,
        HEADER_TEXT_COLOUR,
        CURRENT_ROW_BG,
        CURRENT_ROW_TEXT,
        TOOLBAR_INACTIVE_BG,
        TABLE_COLOUR_COUNT
    };
    /// The table's own graphic slots (element slots follow).
    enum GraphicSlot : int32_t { SCROLL_UP = 0, SCROLL_DOWN, TABLE_GRAPHIC_COUNT };
    /// Row styles of drawRow.
    enum RowStyle : int32_t { ROW_NORMAL = 0, ROW_CURRENT = 1, ROW_NEW = 2 };

    /// Edit-menu codes: a master table, a delete-all pane (message 50's entries).
    static constexpr int32_t MENU_MASTER_TABLE = 5;
    static constexpr int32_t MENU_ATTACH_PANE = 16;
    /// Rows a table shows at most (and at least 1).
    static constexpr int32_t MAX_DISPLAYED_ROWS = 70;
    /// Rows getPropertyNames writes at most: the room its callers supply.
    static constexpr int32_t PROPERTY_ROOM = 100;
    /// The own rows of the property list (before the elements').
    static constexpr int32_t OWN_PROPERTY_COUNT = 14;

    /// [main] Builds the table over its columns (at least one) and toolbar
    /// buttons, merges their slots and properties and applies the property
    /// defaults. The subclass factory then calls createPageActions.
    AM_View_AbstractTableControl(AM_ViewManBase* viewMan, const float rect[4],
                                 std::vector<std::unique_ptr<AbstractTableColumn>> columns,
                                 std::vector<std::unique_ptr<TableToolbarButton>> toolbarButtons);
    /// [main] Deletes the columns and buttons, drops the chain links of the
    /// neighbours, then the provider part deletes the page actions.
    ~AM_View_AbstractTableControl() override;

    // --- The table's own operations --------------------------------------------

    /// [main] A pointer drag (mouseDrag): the thumb, or the pressed
    /// interactions; 1 when something moved.
    virtual int32_t tableDrag(const float point[2]);
    virtual const char* getTableName();
    virtual const char* getTableTypeName();
    /// [main] Adds "next Page" and "previous Page" (keys "<table name>:<text>").
    virtual void createPageActions();
    /// [main] The delete-all pane while it is still in the tree, else null.
    virtual AM_ViewControl* getDeleteAllPane();
    /// [main] The master learns its slave (setSlaveTable); subclasses may
    /// also hand their row data on.
    virtual void attachSlaveTable(AM_View_AbstractTableControl* table);
    /// [main] slaveTable = table; a table that would close a ring is refused.
    virtual void setSlaveTable(AM_View_AbstractTableControl* table);
    /// [main] Opens (or closes) the new-row line after the last row and
    /// scrolls or pages so that it shows.
    virtual void setNewRowShown(bool shown);
    /// [main] currentRow = displayed row (-1 none), with its absolute row;
    /// clearUp / clearDown clear the masters' / slaves' current rows.
    virtual void setCurrentRow(int32_t displayedRow, bool clearUp, bool clearDown);
    /// [main] Pages the chain (forwarded to the head), held to 0..last page.
    virtual void setPage(int32_t newPage);
    virtual int32_t getPage();
    virtual bool isNewRowShown();
    virtual void drawRows(AM_Context& context);
    /// [main] One row at y (relative to the control) in a style.
    virtual void drawRow(AM_Context& context, int32_t absRow, int32_t style, float y);
    /// [main] The subclass's number of data rows.
    virtual int32_t getNumRows() = 0;
    /// [main] displayedRow + chain offset + firstRow.
    virtual int32_t toAbsoluteRow(int32_t displayedRow);
    /// [main] min(maxDisplayedRows, rows + new-row line - chain offset), >= 0.
    virtual int32_t getNumDisplayedRows();
    /// [main] The subclass rereads its data.
    virtual void rowsChanged() = 0;
    /// [main] The slave's refreshDown, then invalidate and rowsChanged.
    virtual void refreshDown();
    /// [main] The master's refreshUp, then invalidate and rowsChanged.
    virtual void refreshUp();

    // --- Overrides -----------------------------------------------------------------

    /// [main] The 14 table rows, then every element's, at most PROPERTY_ROOM
    /// (the room its callers supply); a null out asks the whole count. The
    /// table reads, writes and clones the rows past the room itself.
    int32_t getPropertyNames(PropertyEntry* out) override;
    View_AbstractButtonActionProvider* getButtonActionProvider() override;
    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;
    int32_t buildEditMenu(const float point[2], bool show) override;
    /// [main] The font line, the base lines, then deleteAllPane and masterTable.
    void writeLayoutProperties(std::FILE* file) override;
    /// [main] The font and base keys, then the table's own; every key ends in
    /// the range checks, layoutColumns and invalidate.
    void readLayoutProperty(const char* key, int32_t id, const char* value) override;
    /// [main] The font part's copy, then the copy (its property values
    /// already taken) is laid out; links are not copied.
    void cloned(AM_ViewControl* newControl) override;
    /// [main] 38: links to the departing control are dropped; then the base.
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override;
    void doubleClick(const float point[2], int32_t modifiers) override;
    bool mouseDown(const float point[2], int32_t modifiers) override;
    void mouseDrag(const float point[2]) override;
    void mouseUp(const float point[2]) override;
    /// [main] A step of magnitude 1 or more scrolls one row; chained tables
    /// ignore the wheel.
    void mouseWheel(float step, int32_t modifiers) override;
    void draw(AM_Context& context) override;

    const char* getProviderName() override;
    const char* getProviderTypeName() override;

    // --- Cells (columns and buttons call them) ----------------------------------

    /// [main] A framed cell at (x, y) relative to the control, width wide and
    /// rowHeight high, filled when background is given, with text aligned
    /// (0 left, indented half a font size; 1 centre; 2 right).
    void drawCellText(AM_Context& context, const char* text, const AM_Colour* border, const AM_Colour* textColour,
                      const AM_Colour* background, float x, float y, float width, int32_t alignment);
    /// [main] The same with the text centred and no indent.
    void drawButtonCell(AM_Context& context, const char* text, const AM_Colour* border, const AM_Colour* textColour,
                        const AM_Colour* background, float x, float y, float width);

    // --- Layout, chain and state ------------------------------------------------

    /// [main] Places the columns and buttons and sizes the control.
    void layoutColumns();
    /// [main] The first table of the chain (this one when it has no master).
    AM_View_AbstractTableControl* getHeadTable();
    /// [main] Leaves one current row in the chain: the one nearest its head.
    void keepOneCurrentRow();
    /// [main] The rows before this table's first shown row in the chain.
    int32_t getChainOffset();
    /// [main] The last page of the chain (0 when everything fits).
    int32_t getLastPage();
    /// [main] Links this table after master: refused (with a "WOOOPS..." line
    /// naming wantedName) for this table itself or a master that would close
    /// a ring; the master then learns its slave. Null unlinks.
    bool setMasterTable(AM_View_AbstractTableControl* master, const char* wantedName);
    /// [main] The resolved colour of a table slot (valid after a draw).
    const AM_Colour* getResolvedColour(int32_t slot) const;
    /// [main] The thumb's absolute top, from the current row counts.
    float thumbPosition();

    AM_View_AbstractTableControl* getMasterTable() const { return masterTable; }
    AM_View_AbstractTableControl* getSlaveTable() const { return slaveTable; }
    int32_t getFirstRow() const { return firstRow; }
    void setFirstRow(int32_t row) { firstRow = row; }
    int32_t getCurrentRow() const { return currentRow; }
    int32_t getCurrentAbsRow() const { return currentAbsRow; }
    int32_t getMaxDisplayedRows() const { return maxDisplayedRows; }
    float getHeaderOffsetY() const { return headerOffsetY; }
    float getRowHeight() const { return rowHeight; }
    float getRowPitch() const { return rowPitch; }
    float getBodyHeight() const { return bodyHeight; }
    float getScrollbarX() const { return scrollbarX; }
    float getRowStep() const { return rowStep; }
    bool isDraggingScrollbar() const { return draggingScrollbar; }
    int32_t getNumColumns() const { return static_cast<int32_t>(columns.size()); }
    AbstractTableColumn* getColumn(int32_t i) const;
    int32_t getNumToolbarButtons() const { return static_cast<int32_t>(toolbarButtons.size()); }
    TableToolbarButton* getToolbarButton(int32_t i) const;

protected:
    /// [main] Every property row: the table's, then the elements' (a
    /// growing list: a table may have more than PROPERTY_ROOM).
    void collectPropertyRows(std::vector<PropertyEntry>& rows);
    /// [main] Holds every number row to its range (widened to its default).
    void clampProperties();
    /// [main] Resolves the colour table (slot colour or fallback); every
    /// draw does, so no resolved pointer outlives a skin change.
    void resolveColours();
    /// [main] The largest first row the drawing allows (lone table or chain member).
    int32_t maxFirstRow();
    /// [main] The track, thumb and rowStep values of the scroll bar.
    void computeThumb();
    /// [main] The column under xr (relative x), the last that contains it, or null.
    AbstractTableColumn* columnAt(float xr) const;
    /// [main] A press on the scroll bar at yb (relative to the rows' top).
    bool scrollBarPress(float yb);
    /// [main] Delivers the release of a pressed toolbar button.
    void releaseToolbarButton(int32_t flags);
    /// [main] Prints the "WOOOPS..." line of a refused link.
    void reportMissingLink(const char* key, const char* wantedName);

    std::vector<std::unique_ptr<AbstractTableColumn>> columns;
    std::vector<std::unique_ptr<TableToolbarButton>> toolbarButtons;
    /// Columns, then buttons (not owning).
    std::vector<AM_ViewControl_Element*> elements;

    // Layout values (their keys are the property names).
    float headerOffsetY = 10.0f;
    float headerFontSize = 10.0f;
    int32_t maxDisplayedRows = 15;
    float gapYRow = 10.0f;
    float gapXColumn = 10.0f;
    float rowHeightFactor = 1.2f;
    float offsetYToolbar = 20.0f;
    float offsetXRowIndex = 10.0f;
    float widthScrollbar = 10.0f;
    float offsetXScrollbar = 0.0f;

    // Computed geometry.
    float rowHeight = 0.0f;
    float rowPitch = 0.0f;
    float bodyHeight = 0.0f;
    float scrollbarX = 0.0f;
    float trackTop = 0.0f;
    float trackLength = 0.0f;
    float downBoxTop = 0.0f;
    float thumbTop = 0.0f;
    float thumbLength = 0.0f;
    float rowStep = 0.0f;

    // Paging and selection.
    int32_t firstRow = 0;
    int32_t page = 0;
    AM_View_AbstractTableControl* masterTable = nullptr;
    AM_View_AbstractTableControl* slaveTable = nullptr;
    int32_t currentRow = -1;
    int32_t currentAbsRow = -1;
    bool newRowShown = false;
    AM_ViewControl* deleteAllPane = nullptr;
    /// The pane's object number: a pane found at the same address later must
    /// also bear it.
    int32_t deleteAllPaneId = -1;
    bool deleteAllPaneShown = false;

    // Pointer input.
    float lastMouseX = 0.0f;
    float lastMouseY = 0.0f;
    bool draggingScrollbar = false;
    float grabOffset = 0.0f;
    /// The toolbar button whose press waits for its release (-1 none).
    int32_t pressedButton = -1;

    const AM_Colour* resolvedColours[TABLE_COLOUR_COUNT] = {};
    bool coloursResolved = false;

    std::unique_ptr<char[][32]> colourNames;
    std::unique_ptr<char[][32]> graphicNames;
};
