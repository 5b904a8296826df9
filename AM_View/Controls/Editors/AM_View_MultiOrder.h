#pragma once
// AM_View_MultiOrder ("MultiOrder", 200 x 16): the order strip of a
// multi-wave editor ("MultiPoint", sixteen waves). It shows the waves as a
// row of sixteen cells with a thumbnail each; a press selects a wave, a
// plain drag sweeps the selection, a Super-drag reorders, a Control-drag
// marks a range that is morphed on release, Super + Control copies the
// selected wave onto a cell, and a context click offers "Morph",
// "Duplicate" and "Exchange". Cells slide to their places with an eased
// animation and a highlight sweeps from the old selection to the new one.
//
// Design notes:
// - The editor is reached only through AM_MultiWaveEditor, which the
//   multi-wave editor implements; the strip attaches with setClient (from
//   its "clientmultipoint" script line or "Attach MultiPoint"), detaching
//   from the previous one first.
// - Links: the strip's link to its editor never dangles. An editor that
//   goes (its AM_MultiWaveEditor part is destroyed, or a deleted control
//   announces itself with message 38) is dropped; a strip that goes
//   detaches from its editor.
// - Indices: cell numbers from outside (message 45, selectSlot,
//   markThumbnailDirty) are used only when they are 0 .. 15.
// - "Exchange" of two cells that are not neighbours refreshes only the two
//   named cells' thumbnails (the editor's move shifts the ones between).
// - Timer, one tick: easing (0.4 of the distance, then steps of 0.005),
//   one highlight sweep step when due, one new thumbnail.
// - Threads: the editor (host main) thread only.

#include "AM_View/AM_ViewControl.h"
#include "graphics/AM_GraphicsTypes.h"

#include <cstdint>

class AM_View_MultiOrder;

/// The multi-wave editor's side of the order strip, in the editor's names.
/// The editor ("MultiPoint") implements it; the strip calls nothing else.
class AM_MultiWaveEditor {
public:
    /// [main] Stores the strip (null detaches); a new strip is told the
    /// current wave at once (AM_View_MultiOrder::selectSlot).
    virtual void setClient(AM_View_MultiOrder* strip) = 0;
    /// [main] count values summing up wave (the largest magnitude of each
    /// share of its 256 points); valid until the next call. May be null.
    virtual const float* getWaveSummary(int32_t wave, int32_t count) = 0;
    /// [main] Makes the wave current.
    virtual void selectWave(int32_t wave) = 0;
    /// [main] Takes wave `from` out and puts it at `to`; the waves between
    /// move one place towards `from`'s old place.
    virtual void moveWave(int32_t from, int32_t to) = 0;
    /// [main] Copies wave `from` over wave `to`.
    virtual void copyWave(int32_t from, int32_t to) = 0;
    /// [main] Replaces the waves strictly between a and b by linear
    /// interpolation between those two.
    virtual void morphWaves(int32_t a, int32_t b) = 0;

protected:
    AM_MultiWaveEditor() = default;
    AM_MultiWaveEditor(const AM_MultiWaveEditor&) = delete;
    AM_MultiWaveEditor& operator=(const AM_MultiWaveEditor&) = delete;
    /// [main] An attached strip lets go of the editor.
    virtual ~AM_MultiWaveEditor();

private:
    friend class AM_View_MultiOrder;
    AM_View_MultiOrder* orderStrip = nullptr;
};

class AM_View_MultiOrder : public AM_ViewControl {
public:
    static constexpr int32_t CELLS = 16;
    static constexpr int32_t THUMBNAIL_POINTS = 20;
    enum DragMode : int32_t { PLAIN = 0, REORDER = 1, RANGE = 2 };
    // Context-menu commands (tag = command x 65536 + 5).
    static constexpr int32_t CMD_MORPH = 1;
    static constexpr int32_t CMD_DUPLICATE = 2;
    static constexpr int32_t CMD_EXCHANGE = 3;

    /// [main] "MultiOrder <id>", four ports, seven colours, one graphic, in
    /// the timer chain; the cells stacked at 8/17 of the width.
    AM_View_MultiOrder(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] Detaches from the editor.
    ~AM_View_MultiOrder() override;
    /// [main] The registry entry "MultiOrder".
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    const char* getTypeName() const override { return "MultiOrder"; }
    /// [main] 45 from the attached editor selects its cell (0 .. 15); 38
    /// from it drops the link; then the base.
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override;
    /// [main] Nothing: the strip shows the editor's waves, not the values.
    void parameterValueChanged(int32_t port, const void* value) override;
    bool mouseDown(const float point[2], int32_t modifiers) override;
    void mouseDrag(const float point[2]) override;
    void mouseUp(const float point[2]) override;
    void mouseWheel(float step, int32_t modifiers) override;
    void onTimer() override;
    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;
    int32_t buildEditMenu(const float point[2], bool show) override;
    void draw(AM_Context& context) override;
    /// [main] The cells fan out again from 8/17 each time the strip is shown.
    void setVisible(bool visibleNow, uint32_t layers, bool withSiblings) override;
    void boundsChanged() override;
    void writeLayoutProperties(std::FILE* file) override;
    void readLayoutProperty(const char* key, int32_t id, const char* value) override;

    /// [main] Cell i's rectangle from its animated place.
    void layoutCell(int32_t i);
    /// [main] Marks cell i for a new thumbnail (0 .. 15; once).
    void markThumbnailDirty(int32_t i);
    /// [main] The editor's current wave: selection and highlight anchor (0 .. 15).
    void selectSlot(int32_t i);
    /// [main] Detaches from the current editor and attaches control (null:
    /// none); every cell is marked for a new thumbnail.
    void attachEditor(AM_ViewControl* control);

    AM_MultiWaveEditor* getClient() const { return client; }
    AM_ViewControl* getClientControl() const { return clientControl; }
    int32_t getSelectedSlot() const { return selectedSlot; }
    int32_t getAnchorSlot() const { return anchorSlot; }
    int32_t getDropSlot() const { return dropSlot; }
    int32_t getDragMode() const { return dragMode; }
    int32_t getSweepCountdown() const { return sweepCountdown; }
    int32_t getDirtyCount() const { return dirtyCount; }
    float getCurrentPosition(int32_t i) const { return currentPositions[i & 15]; }
    float getTargetPosition(int32_t i) const { return targetPositions[i & 15]; }
    const Rect& getCellRect(int32_t i) const { return cellRects[i & 15]; }
    const float* getThumbnail(int32_t i) const { return thumbnails[i & 15]; }

private:
    void restart();
    void detach();
    /// [main] The editor part of this strip's editor is being destroyed.
    void editorGone(AM_MultiWaveEditor* editor);
    int32_t cellAt(const float point[2]) const;
    int32_t cellAcross(float x) const;
    void markBetween(int32_t a, int32_t b);
    void dragStep(const float point[2]);

    friend class AM_MultiWaveEditor;

    float currentPositions[CELLS] = {};
    float targetPositions[CELLS] = {};
    Rect cellRects[CELLS] = {};
    int32_t thumbnailDirty[CELLS] = {};
    int32_t dirtyCount = 0;
    float pressPosition[2] = {};
    int32_t contextSlot = -1;
    int32_t selectedSlot = 0;
    int32_t anchorSlot = 0;
    int32_t dropSlot = 0;
    int32_t dragMode = PLAIN;
    int32_t sweepCountdown = 0;
    AM_MultiWaveEditor* client = nullptr;
    AM_ViewControl* clientControl = nullptr;
    float thumbnails[CELLS][THUMBNAIL_POINTS] = {};
    int32_t attachMenu = -1;
};
