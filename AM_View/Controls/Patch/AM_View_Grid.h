#pragma once
// AM_View_Grid ("Grid", 200 x 100): the instrument's module layout, up to 4
// columns by 16 rows of cells, each a module by its short name with an
// on/off state, the column it takes its input from and side-chain inputs.
// The whole layout is one engine parameter (the grid structure); the
// control mirrors it, edits it (toggle, drag and drop, routing, remove and
// place again) and sends the whole structure back through its port.
//
// Design notes:
// - Structure (little-endian, exactly STRUCTURE_BYTES): tag 0x47524944,
//   column count, row count, then 16 rows x 4 cells of 12 bytes (an 8-byte
//   zero-terminated name and 32 flag bits, AM_GridCell). A structure from
//   a preset or host state is refused whole (nothing changes, one logged
//   line) unless the tag, the size, 1 <= columns <= 4, 1 <= rows <= 16 and
//   every name ending within its 8 bytes hold.
// - On every accepted structure each named cell is reported active (bit 0
//   and inside the used part) or not to the engine bridge and, when one is
//   attached, to the rack.
// - Selection: message 78 (mask 0x800) pairs: value 0 with the old name
//   when a selection ends, value 1 with the new one.
// - The rack is reached only through the "Attach Rack" link (a control of
//   type "Rack" implementing AM_View_RackMembers).
// - Threads: the editor (host main) thread only.

#include "AM_View/Controls/Text/AM_FontControl.h"
#include "graphics/AM_GraphicsTypes.h"

#include <cstdint>

/// What the grid asks of the rack it is attached to.
class AM_View_RackMembers {
public:
    /// [main] Mode 1 shows, 0 hides, 2 brings into view the member named so.
    virtual void showMember(const char* name, int32_t mode) = 0;

protected:
    ~AM_View_RackMembers() = default;
};

/// One cell of the grid structure.
struct AM_GridCell {
    static constexpr uint32_t ACTIVE = 0x1;
    static constexpr uint32_t REMOVED = 0x2;
    static constexpr uint32_t INPUT_0 = 0x100;     ///< << column
    static constexpr uint32_t INPUT_MASK = 0xF00;
    static constexpr uint32_t SAME = 0x1000;
    static constexpr uint32_t HAS_SIDECHAIN = 0x2000;
    static constexpr uint32_t SIDECHAIN_0 = 0x4000; ///< << column
    static constexpr uint32_t SIDECHAIN_MASK = 0x3C000;
    static constexpr uint32_t FIXED = 0x80000;
    static constexpr uint32_t DROP_TRAILING_ONE = 0x100000;

    char name[8];
    uint32_t flags;

    bool empty() const { return name[0] == 0; }
};

struct AM_GridStructure {
    static constexpr uint32_t TAG = 0x47524944;
    static constexpr int32_t MAX_COLUMNS = 4;
    static constexpr int32_t MAX_ROWS = 16;

    uint32_t tag;
    int32_t columns;
    int32_t rows;
    AM_GridCell cells[MAX_ROWS][MAX_COLUMNS];
};
static_assert(sizeof(AM_GridStructure) == 780, "the grid structure is 780 bytes");

class AM_View_Grid : public AM_FontControl {
public:
    static constexpr int32_t STRUCTURE_BYTES = 780;
    static constexpr int32_t PARAMETER_TYPE = 1284;

    enum Colour : int32_t {
        BACKGROUND, BORDER, DOT, LINE, TEXT, MODULE_BACK, MODULE_BORDER, MODULE_SHADE,
        MODULE_SELECT, TEXT_SELECT, TEXT_OFF, MODULE_BACK_OFF
    };
    enum Graphic : int32_t { GRAPHIC_BACKGROUND, MODULE_BG, MODULE_BG_SELECT, MODULE_BG_OFF };

    /// [main] "Grid <id>": one port, twelve colours, four graphics, no timer.
    AM_View_Grid(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] The registry entry "Grid".
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    const char* getTypeName() const override { return "Grid"; }
    /// [main] A structure arriving on port 0 (see the design notes).
    void parameterValueChanged(int32_t port, const void* value) override;
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override;
    bool mouseDown(const float point[2], int32_t modifiers) override;
    void doubleClick(const float point[2], int32_t modifiers) override;
    void mouseDrag(const float point[2]) override;
    void mouseUp(const float point[2]) override;
    void mouseWheel(float, int32_t) override {}
    void onTimer() override {}
    void draw(AM_Context& context) override;
    int32_t buildEditMenu(const float point[2], bool show) override;
    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;
    void writeLayoutProperties(std::FILE* file) override;
    void readLayoutProperty(const char* key, int32_t id, const char* value) override;

    /// [main] Ends the selection of the old module and selects name (null or
    /// empty: none), with the two messages 78.
    virtual void selectModule(const char* moduleName);
    using AM_ViewControl::selectModule; // the engine's module selection stays reachable
    /// [main] The cell's name, centred (a trailing "1" dropped with bit 20).
    virtual void drawCellLabel(AM_Context& context, const Rect& rect, int32_t column, int32_t row);
    virtual void drawCell(AM_Context& context, const Rect& rect, int32_t column, int32_t row, bool floating);

    /// [any] Whether bytes are a structure the grid takes; why not, when not.
    static bool checkStructure(const void* bytes, int64_t size, const char** reason);

    const AM_GridStructure& getStructure() const { return structure; }
    const char* getSelectedModule() const { return selectedModule; }
    int32_t getColumnCount() const { return columnCount; }
    int32_t getRowCount() const { return rowCount; }
    AM_ViewControl* getClientRack() const { return clientRack; }
    AM_ViewControl* getClientPane() const { return clientPane; }
    /// [main] The attach links, as the edit menu's command 16 sets them.
    void attachControl(AM_ViewControl* control);

private:
    struct CellPos {
        int32_t column;
        int32_t row;
    };
    CellPos cellAt(const float point[2]) const;
    Rect cellRect(int32_t column, int32_t row) const;
    AM_GridCell& cell(int32_t column, int32_t row) { return structure.cells[row][column]; }
    AM_View_RackMembers* rack() const;
    void showInRack(const AM_GridCell& c, int32_t mode);
    void toggle(AM_GridCell& c);
    void sendStructure();
    void clearDrag();
    bool cellPosOf(const AM_GridCell* c, CellPos& out) const;
    void openAddMenu(const float point[2], CellPos pressed);
    void openCellMenu(const float point[2], CellPos pressed);
    void drawRouting(AM_Context& context);

    AM_ViewControl* clientRack = nullptr;
    AM_ViewControl* clientPane = nullptr;
    float dragPoint[2] = {};
    char selectedModule[8] = {};
    AM_GridStructure structure = {};
    int32_t columnCount = 4;
    int32_t rowCount = 16;
    int32_t dragSourceColumn = -1;
    int32_t dragSourceRow = -1;
    int32_t dropColumn = -1;
    int32_t dropRow = -1;
    float grabOffset[2] = {};
    bool dragging = false;
};
