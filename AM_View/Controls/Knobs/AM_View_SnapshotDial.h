#pragma once
// AM_View_SnapshotDial ("SnapshotDial", 129 x 129): a ring of N positions
// ("snapshots") around an endlessly turning centre. The engine holds one
// copy of a group of parameters per snapshot at a constant stride; the dial
// keeps up to 64 entries, each the parameter of snapshot 0 (base) and of
// snapshot 1 (offset), so snapshot n of entry i is b + (o - b) x n.
// Selecting a snapshot on the ring re-binds every control that shows one of
// these parameters (message 68), unless the script says "rebindControls"
// 'no' (a skin that shows all snapshots side by side); the ring's context menu copies, pastes and
// interpolates whole snapshots. The centre drives port 0 ("SnapshotDial
// Value", 0 .. N); port 1 ("Snapshot Meter") is polled on the timer.
//
// Design notes:
// - Positions: N is port 0's maximum; an N below 1 (or no number) counts as
//   8 before any position is computed, so no click divides by zero.
// - Indices: only valid parameter indices leave the dial. A selection
//   broadcasts an entry only when its target for the snapshot is a
//   parameter (an unset offset, -1, answers snapshot 0 alone); Copy, Paste
//   and Interpolate skip targets that are no parameter or of a type above 3.
// - Tables: 64 entries. "Add SnapShotParam" on a full table adds nothing
//   and logs; script ids outside 0..63, values without a colon and parts
//   over 15 (module) or 23 (parameter) characters are skipped, logged.
// - Undo: each Copy, Paste and Interpolate command is one step (a record
//   per written parameter); a wheel run is one "Change Parameter" step; a
//   double-click on the ring is one step, in the centre none.
// - Threads: the editor (host main) thread only.

#include "AM_View/AM_ViewControl.h"

#include <cstdint>

class AM_View_SnapshotDial : public AM_ViewControl {
public:
    static constexpr int32_t PORT_VALUE = 0;
    static constexpr int32_t PORT_METER = 1;
    static constexpr int32_t MAX_ENTRIES = 64;
    /// Dial units of one full turn (one unit per pixel of drag).
    static constexpr float TURN_UNITS = 336.0f;
    /// Most ring positions drawn and addressed.
    static constexpr int32_t MAX_POSITIONS = 4096;
    // Menu commands (tag = command x 65536 + 5).
    static constexpr int32_t CMD_AUTOSELECT = 1;
    static constexpr int32_t CMD_ADD = 1;
    static constexpr int32_t CMD_REMOVE = 2;
    static constexpr int32_t CMD_ALIAS = 3;
    static constexpr int32_t CMD_INTERPOLATE_FROM_SELECTION = 20;
    static constexpr int32_t CMD_INTERPOLATE_TO_SELECTION = 21;
    static constexpr int32_t CMD_COPY = 30;
    static constexpr int32_t CMD_PASTE = 31;

    /// [main] "SnapshotDial <id>", two ports, three colours, seven graphics, in the timer chain.
    AM_View_SnapshotDial(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] The registry entry "SnapshotDial".
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    const char* getTypeName() const override { return "SnapshotDial"; }
    /// [main] Port 0 takes N from its parameter's maximum; then the base.
    void connectParameter(int32_t port, const ParamDef* p) override;
    /// [main] Port 0: the dial position; every other port: the meter value.
    const void* getPortValuePointer(int32_t port) override;
    void parameterValueChanged(int32_t port, const void* value) override;
    bool mouseDown(const float point[2], int32_t modifiers) override;
    void mouseDrag(const float point[2]) override;
    void mouseUp(const float point[2]) override;
    void doubleClick(const float point[2], int32_t modifiers) override;
    /// [main] One ring position per notch (Shift: one unit), one undo step per wheel run.
    void mouseWheel(float step, int32_t modifiers) override;
    void beginWheelGesture() override;
    bool addsWheelUndoRecords() const override { return false; }
    /// [main] Polls port 1 (a change above 0.01 redraws).
    void onTimer() override;
    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;
    int32_t buildEditMenu(const float point[2], bool show) override;
    void draw(AM_Context& context) override;
    bool isRound() const override { return true; }
    void writeLayoutControl(std::FILE* file) override;
    void readLayoutProperty(const char* key, int32_t id, const char* value) override;

    /// [main] The parameter index of entry in snapshot: b + (o - b) x
    /// snapshot; 0 ("none") when the base is 0 or below; -1 when the result
    /// does not fit an index.
    int32_t getSnapshotParameter(int32_t entry, int32_t snapshot) const;
    /// [main] Selects ring position k and broadcasts the entries' offsets;
    /// false when k was selected already.
    bool selectSnapshot(int32_t k);
    /// [main] Turns the centre by step units (and, with autoSelect, selects
    /// the nearest snapshot), then writes the position to port 0.
    void turn(float step);
    /// [main] The ring position under a point, and whether it lies on the ring.
    int32_t ringPositionAt(const float point[2]) const;
    bool isOnRing(const float point[2]) const;
    /// [main] N as positions are computed: 8 for an N below 1.
    float effectiveCount() const;
    /// [main] The positions strictly between start and end, clockwise, take
    /// each entry's values linearly from start's towards end's (nothing for
    /// neighbours); one "Change Parameter" record per written parameter.
    void interpolate(int32_t start, int32_t end);
    /// [main] Keeps each entry's value in snapshot (the source of Paste).
    void copySnapshot(int32_t snapshot);
    /// [main] Writes the kept values into snapshot, one record each.
    void pasteSnapshot(int32_t snapshot);

    int32_t getSelectedSnapshot() const { return selectedSnapshot; }
    int32_t getEntryCount() const { return entryCount; }
    int32_t getBaseParameter(int32_t i) const { return i >= 0 && i < MAX_ENTRIES ? baseParameters[i] : -1; }
    int32_t getOffsetParameter(int32_t i) const { return i >= 0 && i < MAX_ENTRIES ? offsetParameters[i] : -1; }
    bool hasCopy() const { return hasStoredValues; }
    float getPosition() const { return position; }
    float getPositionCount() const { return positionCount; }

    int32_t autoSelect = 1;
    /// Whether a selection re-binds the controls of the entries' parameters
    /// (message 68); "rebindControls" 'no' in the script: a skin that shows
    /// every snapshot at once keeps each control on its own.
    bool rebindControls = true;
    /// [main] Without re-binding: marks the step box of the selected
    /// snapshot as current and clears the others' marks (the boxes whose
    /// first step is an entry's parameter in some snapshot).
    void markCurrentBoxes();

private:
    /// [main] The editor menu's entry commands (add, remove, alias); false
    /// when nothing changed (a full list, a stale entry).
    bool editEntries(int32_t command, const AM_MenuEntry& entry);
    bool addEntry(const ParamDef& chosen);
    bool removeEntry(const int32_t* base);
    /// [main] Whether index names a parameter Copy, Paste or Interpolate may use.
    const ParamDef* usableParameter(int32_t index) const;
    /// [main] The value of the entry's parameter in snapshot n, false when it has none.
    bool snapshotValue(int32_t entry, int32_t snapshot, float& out) const;
    /// [main] A "Change Parameter" record, then the value to the engine.
    void writeWithUndo(const ParamDef* p, float value);
    int32_t ringCount() const;
    bool readEntryName(const char* value, int32_t& index) const;

    int32_t selectedSnapshot = 0;
    int32_t interpolationTarget = 0;
    float positionCount = 8.0f;
    float position = 0.0f;
    float meterValue = 0.0f;
    int32_t entryCount = 0;
    int32_t baseParameters[MAX_ENTRIES];
    int32_t offsetParameters[MAX_ENTRIES];
    int32_t menuSnapshot = 0;
    float storedValues[MAX_ENTRIES] = {};
    bool hasStoredValues = false;
    float dragLastY = 0.0f;
    bool centreDrag = false;
    bool wheelRunRecorded = false;
    bool currentMarked = false;
};
