#pragma once
// AM_View_MidiAssignMenu: the MIDI assignment table (skin type
// "MidiAssignMenu"). One row per assignment of the editor's MIDI map, in the
// map's order, with the cells Parameter, Channel, Controller, Mode, Type and
// Delete; after the last row, while shown, the new-assignment row (its
// record is newAssignment, the template of the next addition). The toolbar
// has "Add" (shows the new row) and "Delete All" (shows the delete-all pane).
//
// Design notes:
// - The table never writes the assignment file. A change is made in the
//   editor's map for the display and sent to the audio side ("Preferences":
//   ADD_MIDI_ASSIGN, SINGLE_MIDI_ASSIGN_CHANGED, SINGLE_MIDI_ASSIGN_DELETED),
//   which saves the file and announces its generation
//   ("MIDI_ASSIGN_MAP_CHANGED" to "MidiAssignMenu"); the table then has the
//   view manager reload the map. While shown, it also compares the
//   generation every 25 timer ticks, so MIDI learn and other editors reach it.
// - The map is the view manager's (obtainMidiAssignMap) and is never held:
//   every access asks again.
// - Stale rows: a press remembers the map's epoch (a count of the table's
//   own reloads and deletes) and the generation the view manager loaded. A
//   menu answer or a drag end whose press is older than a reload or a delete
//   is dropped with a redraw, so it never rewrites another assignment.
// - Values from the file or MIDI learn may lie outside the name lists: the
//   cells show them as numbers (channel 0 as "Any"), never reading past a
//   list; a parameter the catalogue lacks shows "none".
// - Orders: assignable parameters by long name (bytes), then by index;
//   module names with moduleNameLess (a strict order: numbered names by
//   number, "Env 2" before "Env 10").
// - Threads: the editor (host main) thread only.

#include "AM_View/Controls/Table/AM_View_AbstractTableControl.h"
#include "AudioModulesFrame/AM_MIDIAssign.h"

#include <cstdint>
#include <string>
#include <vector>

struct ParamDef;
struct AM_ModuleDirectoryEntry;
class AM_IParameterProvider;

class AM_View_MidiAssignMenu : public AM_View_AbstractTableControl {
public:
    /// Column numbers (the high 16 bits of the menu entry codes).
    enum Column : int32_t {
        COLUMN_PARAMETER = 0,
        COLUMN_CHANNEL = 1,
        COLUMN_CONTROLLER = 2,
        COLUMN_MODE = 3,
        COLUMN_TYPE = 4,
        COLUMN_DELETE = 5
    };
    /// Menu entry kinds (low 16 bits of the codes).
    static constexpr int32_t KIND_VALUE = 5;
    static constexpr int32_t KIND_PARAMETER = 6;
    /// The modes that follow the last clicked control.
    static constexpr uint8_t MODE_NORMAL = 1;
    static constexpr uint8_t MODE_SELECTED = 6;
    static constexpr uint8_t MODE_FINE_SELECTED = 7;
    static constexpr uint8_t TYPE_14BIT = 3;
    /// Timer ticks between two generation checks.
    static constexpr int32_t GENERATION_TICKS = 25;

    /// [main] The registry's creator: the six columns, the two buttons, the
    /// assignable parameters and module names of the view interface.
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    /// [main] Whether module name a goes before b: equal lengths by bytes;
    /// otherwise the shorter goes first when the longer begins with it less
    /// its last character; otherwise by bytes.
    static bool moduleNameLess(const std::string& a, const std::string& b);
    /// [main] Whether the parameter offered by the menus: not a meter, data
    /// or parameter-index type, none of the flags 0x100, 0x400, 0x1000000,
    /// and unequal bounds (NaN counts as unequal).
    static bool isAssignable(const ParamDef& record);

    const char* getTypeName() const override { return "MidiAssignMenu"; }
    int32_t getNumRows() override;
    void rowsChanged() override {}
    /// [main] A template in mode selected or fineSelected returns to normal first.
    void setNewRowShown(bool shown) override;
    /// [main] "MIDI_ASSIGN_MAP_CHANGED" with a generation not yet taken up
    /// reloads the map and redraws; everything else is ignored.
    void textMessage(const char* message, const char* argument) override;
    void onTimer() override;
    bool mouseDown(const float point[2], int32_t modifiers) override;
    void mouseDrag(const float point[2]) override;
    void mouseUp(const float point[2]) override;
    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;
    /// [main] Showing the table hides the open overlay panes; hiding it shows
    /// the ones it hid again.
    void setVisible(bool visibleNow, uint32_t layers, bool withSiblings) override;

    // --- What the cells and interactions use ----------------------------------

    /// [main] The editor's map (made empty when missing); null without a store.
    AM_MIDIAssign* getMap();
    /// [main] The view interface as parameter provider, or null.
    AM_IParameterProvider* getProvider();
    /// [main] The record of data row i: newAssignment at the map's count,
    /// the map's record below it, null elsewhere.
    MidiAssignment* recordAt(int32_t dataRow);
    /// [main] Whether data row i is the new-assignment row.
    bool isNewRow(int32_t dataRow);
    /// [main] A menu cell opens on data row i: remembers the row and the
    /// press's epoch for the answer; the row's record (null: no menu).
    MidiAssignment* beginRowMenu(int32_t dataRow);
    /// [main] Whether the map is still the one of the last press.
    bool pressStillValid() const;
    /// [main] Sends assignment i ("%d->" and its line); false when nothing
    /// was sent.
    bool notifyRowChanged(int32_t dataRow);
    /// [main] Sends the deletion of assignment i and removes it from the
    /// editor's map at once (the later ones move up); false when nothing
    /// was sent.
    bool deleteRow(int32_t dataRow);
    /// [main] The view manager reloads the map from the file; the epoch moves.
    void reloadMap();
    /// [main] The text of the parameter cell of data row i.
    std::string parameterText(int32_t dataRow);
    /// [main] The module's long name (bounded), empty for null.
    static std::string moduleLongName(const AM_ModuleDirectoryEntry* module);

    MidiAssignment newAssignment{};
    int32_t typeRange[2] = {0, 3};
    int32_t modeRange[2] = {1, 3};
    int32_t parameterCount = 0;
    int32_t tickCount = 0;
    int64_t lastGeneration = -1;
    /// Not owned: records of the view interface, sorted.
    std::vector<const ParamDef*> assignableParameters;
    /// The long names of assignableParameters (menu titles).
    std::vector<std::string> parameterTitles;
    /// Long names of the modules owning assignable parameters, sorted, each
    /// with the number of the first such module.
    std::vector<std::string> moduleNames;
    std::vector<int32_t> moduleIds;
    std::vector<std::string> singleModule;
    uint8_t overlayMemory[3] = {};
    bool pendingChange = false;

    /// The map's epoch: raised by every reload and delete of this table.
    int64_t mapEpoch = 0;

private:
    AM_View_MidiAssignMenu(AM_ViewManBase* viewMan, const float rect[4],
                           std::vector<std::unique_ptr<AbstractTableColumn>> columns,
                           std::vector<std::unique_ptr<TableToolbarButton>> buttons);
    void collectParameters();
    void addNewAssignment();
    void chooseParameter(int32_t row, MidiAssignment& record, const ParamDef* chosen);
    void chooseValue(int32_t column, int32_t row, MidiAssignment& record, const char* text);
    /// The view manager's loaded generation, -1 without a view manager.
    int64_t loadedCounter() const;

    struct Stamp {
        int64_t epoch = -1;
        int64_t loaded = -1;
    };
    Stamp currentStamp() const { return {mapEpoch, loadedCounter()}; }
    bool stampValid(const Stamp& stamp) const;

    Stamp pressStamp;
    Stamp menuStamp;
    int32_t menuRow = -1;
    int32_t dragRow = -1;
    MidiAssignment dragBefore{};
};
