#pragma once
// AM_View_ModulationTable ("ModulationTable", 430 x 12): for one watched
// modulation source, every source selector (a parameter with flag 0x10 that
// holds source numbers) currently set to it, with its companion depth (the
// selector's linked name in the same module): the module and parameter, the
// depth as a slider and as a number, and a delete button. The add row (shown
// by "Add") opens a menu of all selectors, by module, to assign the source
// to one more. The watched source comes from the edit menu's "Mod Source"
// or the GUI-script property "watchedModSource" (a source name).
//
// Design notes:
// - Source numbers and names: the widest selector (largest whole range,
//   the first on ties) sets the lowest and highest source value; the
//   source-name table holds the bridge's text of every value from the
//   lowest up to one below the highest, and the highest too when the bridge
//   names it (its text is not its number). Value v is entry v - lowest
//   everywhere (menu, writer, reader, assign menu); a value outside the
//   table shows as its number.
// - A selector is a candidate when it can take the watched source: the
//   source lies below its maximum (at its maximum only when the bridge names
//   that value) and its per-source mask lets it. The candidates are
//   collected once per change of the watched source.
// - Rows follow the engine: every 16th timer tick while shown the rows are
//   compared with the bridge's values; a selector set elsewhere appears or
//   goes, a depth changed elsewhere redraws.
// - Chains ("masterTable"): every table of a chain holds the whole row list,
//   taken from the first table's candidates; the base pages them.
// - Undo: each edit is one "Change Parameter" record in the view manager's
//   open step; an assignment and a deletion close it at once, a depth drag
//   at its release (the view manager closes a double click's reset).
// - Menus: the edit menu's "Mod Source" entries (code 5, id 1) lie in a
//   submenu of their own, the assign entries carry id 2; both are taken
//   before the base, whose "Master Table" entries use code 5 with id 0.
// - Threads: the editor (host main) thread only.

#include "AM_View/Controls/Table/AM_View_AbstractTableControl.h"
#include "ObjectLibrary/AM_FixedString.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

struct AM_ModuleDirectoryEntry;
struct ParamDef;

/// One selector of the table: the selector, its depth (null when the module
/// has none), its module and the depth value last seen.
struct ModulationTableRow {
    const ParamDef* selector = nullptr;
    const ParamDef* depth = nullptr;
    const AM_ModuleDirectoryEntry* module = nullptr;
    float lastDepth = std::numeric_limits<float>::quiet_NaN();
};

class AM_View_ModulationTable : public AM_View_AbstractTableControl {
public:
    /// Column ids.
    enum Column : int32_t { COLUMN_PARAMETER = 0, COLUMN_DEPTH = 1, COLUMN_DEPTH_NUMBER = 2, COLUMN_DELETE = 3 };
    /// Menu entries: kind 5, id in the high 16 bits.
    static constexpr int32_t OWN_KIND = 5;
    static constexpr int32_t ID_SOURCE = 1;
    static constexpr int32_t ID_ASSIGN = 2;
    /// Timer ticks from one comparison with the engine to the next.
    static constexpr int32_t REFRESH_TICKS = 16;
    /// Longest watchedModSource value kept (characters).
    static constexpr size_t WATCHED_LIMIT = 39;
    /// The sensitivity of the depth drags: 400 pixels cross the range.
    static constexpr float DEPTH_SENSITIVITY = 0.25f;

    /// [main] The registry's creator: the four columns and "Add", the source
    /// range and names; no watched source.
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);
    AM_View_ModulationTable(AM_ViewManBase* viewMan, const float rect[4],
                            std::vector<std::unique_ptr<AbstractTableColumn>> columns,
                            std::vector<std::unique_ptr<TableToolbarButton>> buttons);

    const char* getTypeName() const override { return "ModulationTable"; }
    int32_t getNumRows() override { return static_cast<int32_t>(rows.size()); }
    /// [main] refreshRows.
    void rowsChanged() override;
    /// [main] Every 16th tick while shown: refreshRows.
    void onTimer() override;
    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;
    int32_t buildEditMenu(const float point[2], bool show) override;
    /// [main] The base lines, then "watchedModSource" when the source is above 0.
    void writeLayoutProperties(std::FILE* file) override;
    /// [main] "watchedModSource" (a table without master), then the base reader.
    void readLayoutProperty(const char* key, int32_t id, const char* value) override;
    /// [main] A source's assigner that shows its assignments (it announces
    /// them with a cleared MOD_ASSIGNMENT first) makes a table without master
    /// watch that source, so the table follows the source the user picked;
    /// then the base.
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override;
    /// [main] The base link, then the following table watches the same source.
    void attachSlaveTable(AM_View_AbstractTableControl* table) override;

    /// [main] Every selector that can take the watched source (every one for
    /// -1) into list, or the table's candidates when list is null.
    void collectCandidates(std::vector<ModulationTableRow>* list);
    /// [main] Rows compared with the engine (see the design notes).
    void refreshRows();
    /// [main] Watches the source named so (cut to 39 characters); an unknown
    /// name leaves the watched source. True when it was found.
    bool watchSource(const char* sourceName);

    /// [main] The row of absRow, null for the add row and outside.
    ModulationTableRow* rowAt(int32_t absRow);
    /// [main] Whether absRow is the add row while it is shown.
    bool isAddRow(int32_t absRow);
    /// [main] The text of source value v (see the design notes).
    std::string sourceName(int32_t v) const;
    /// [main] The assign menu at point (add row only).
    void openAssignMenu(const float point[2]);
    /// [main] The row's selector to 0 with one record; pages back when the
    /// last page went.
    void deleteRow(int32_t absRow);
    /// [main] The row's depth: the bridge's copy.
    float depthValue(const ModulationTableRow& row) const;
    /// [main] Writes the row's depth (a number within the bridge's word).
    void writeDepth(const ModulationTableRow& row, float value);

    int32_t getWatchedSource() const { return watchedSource; }
    int32_t getLowestSource() const { return lowestSource; }
    int32_t getHighestSource() const { return highestSource; }
    const std::vector<FixedString32>& getSourceNames() const { return sourceNames; }
    const std::vector<ModulationTableRow>& getCandidates() const { return candidates; }
    const std::vector<ModulationTableRow>& getRows() const { return rows; }

private:
    /// [main] The range and the names, once a bridge is there.
    void buildSourceNames();
    /// [main] The first table of the chain.
    AM_View_ModulationTable* headModulationTable();
    /// [main] The bridge's selector value (whole number; 0 when it is none).
    int32_t selectorValue(const ParamDef* selector) const;
    /// [main] Whether the bridge names value v of the selector (its text is not its number).
    bool namesValue(const ParamDef* selector, int32_t v) const;

    int32_t watchedSource = -1;
    int32_t tickCounter = 0;
    std::vector<FixedString32> sourceNames;
    std::vector<ModulationTableRow> candidates;
    std::vector<ModulationTableRow> rows;
    int32_t lowestSource = 0;
    int32_t highestSource = 0;
    bool namesBuilt = false;
    /// The number of the edit menu's "Mod Source" submenu while it is open.
    int32_t sourceSubmenu = -1;
};
