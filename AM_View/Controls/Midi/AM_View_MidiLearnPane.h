#pragma once
// AM_View_MidiLearnPane ("MidiLearnPane", 200 x 200): the overlay the editor
// shows over the whole instrument while MIDI controllers are assigned. It
// covers the editor with its "Background" colour, leaves layer selectors
// marked "throughMidiLearn" see-through, draws every learnable control's
// MIDI marker and turns clicks into learn requests: a click arms learning
// for the control's parameters, a double-click unlearns them. Presses on
// racks and see-through layer selectors go through to them.
//
// Design notes:
// - Covered controls: the visible controls below the pane (overlay level
//   at most 29) whose own centre hits them, collected when the pane is
//   shown and while a refresh countdown runs. They and the drag target are
//   not owned: the pane watches control destruction (the view manager's
//   ControlWatcher notice) and message 74 (skin switch, script reload, rack
//   change), drops both lists and collects again, so no pointer to a freed
//   control is ever used.
// - The drag target gets the forwarded press, drags and release, then is
//   forgotten.
// - The cached layer (Background with smeared holes) is rebuilt only when
//   its inputs change: the pane's size, clickThroughAlpha, or the set and
//   rectangles of the see-through selectors. A refresh collects, it does
//   not repaint the layer.
// - The generation poll runs every 25th tick; the first tick count comes
//   from a process-wide random source that tests seed.
// - Threads: the editor (host main) thread only; the assignment file
//   generation is an atomic of the assignment map.

#include "AM_View/Controls/Panes/AM_View_Pane.h"
#include "AM_View/GuiObject/AM_ViewManBase.h"
#include "graphics/AM_Colour.h"

#include <cstdint>
#include <memory>
#include <vector>

class AM_Context;

/// The pane's hit-test side as other controls see it.
class AM_View_IMidiLearnPane {
public:
    virtual void setHitTransparent(bool on) = 0;
    virtual bool isHitTransparent() const = 0;
    virtual AM_ViewControl* findControlAt(const float point[2], bool flag, AM_ViewControl* best) = 0;
    virtual int32_t getLayer() const = 0;

protected:
    ~AM_View_IMidiLearnPane() = default;
};

class AM_View_MidiLearnPane : public AM_View_Pane,
                              public AM_View_IMidiLearnPane,
                              private AM_ViewManBase::ControlWatcher {
public:
    static constexpr int32_t LAYER = 30;
    static constexpr int32_t POLL_TICKS = 25;
    static constexpr int32_t REFRESH_TICKS = 30;
    static constexpr int32_t SAVED_REFRESH_TICKS = 5;
    static constexpr const char* MAP_CHANGED = "MIDI_ASSIGN_MAP_CHANGED";

    AM_View_MidiLearnPane(AM_ViewManBase* viewMan, const float rect[4]);
    ~AM_View_MidiLearnPane() override;
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    /// [main] Seeds the source of every later pane's first tick count (0 to 49).
    static void seedTickSource(uint32_t seed);

    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override;
    void textMessage(const char* message, const char* argument) override;
    int32_t getPropertyNames(PropertyEntry* out) override;
    const char* getTypeName() const override { return "MidiLearnPane"; }
    void doubleClick(const float point[2], int32_t modifiers) override;
    bool mouseDown(const float point[2], int32_t modifiers) override;
    void mouseDrag(const float point[2]) override;
    void mouseUp(const float point[2]) override;
    void mouseWheel(float step, int32_t modifiers) override;
    void onTimer() override;
    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;
    void draw(AM_Context& context) override;
    void setVisible(bool visibleNow, uint32_t layers, bool withSiblings) override;
    AM_ViewControl* findControlAt(const float point[2], bool flag, AM_ViewControl* best) override;

    void setHitTransparent(bool on) override { hitTransparent = on; }
    bool isHitTransparent() const override { return hitTransparent; }
    int32_t getLayer() const override { return getOverlayLevel(); }

    /// [main] The control under point without the pane itself.
    AM_ViewControl* findControlBelow(const float point[2]) override;
    /// [main] Empties the covered list and collects the visible controls
    /// below the pane again.
    void collectCoveredControls();

    /// [any] Whether a control takes part in MIDI learn (it has learnable
    /// port parameters).
    static bool isLearnable(AM_ViewControl* control);
    /// [any] A "LayerSelector" whose "throughMidiLearn" switch is on.
    static bool isSeeThroughSelector(AM_ViewControl* control);

    // Read by tests and the benchmark.
    const std::vector<AM_ViewControl*>& getCoveredControls() const { return coveredControls; }
    AM_ViewControl* getDragTarget() const { return dragTarget; }
    int32_t getTickCounter() const { return tickCounter; }
    int32_t getRefreshCountdown() const { return refreshCountdown; }
    int32_t getLastGeneration() const { return lastGeneration; }
    int32_t getLayerRebuilds() const { return layerRebuilds; }
    AM_Context* getCachedLayer() const { return layer.get(); }

    float clickThroughAlpha = 0.5f;

private:
    void controlGoing(AM_ViewControl* control) override;
    /// Drops the covered list and the drag target (the tree changed); they
    /// are collected again at the next tick or draw while shown.
    void forgetControls();
    void rebuildLayer(const AM_Colour* background);
    /// The rectangles of the see-through selectors, relative to the pane.
    std::vector<float> seeThroughRects() const;

    std::vector<AM_ViewControl*> coveredControls;
    int32_t lastGeneration = -1;
    int32_t tickCounter = 0;
    int32_t refreshCountdown = 0;
    bool hitTransparent = false;
    bool recollect = false;
    // The load's pass over the parent's layers hides the overlay; once it has
    // run, the overlay is opened and closed only by direct calls (userOpen),
    // and later passes (a page switch) leave an open overlay open.
    bool layersPassed = false;
    bool userOpen = false;
    AM_ViewControl* dragTarget = nullptr;
    AM_Colour plainColour;
    std::unique_ptr<AM_Context> mask;
    std::unique_ptr<AM_Context> layer;
    bool cacheDirty = true;
    int32_t cachedArea = 0;
    float cachedAlpha = 0.0f;
    float cachedScale = 0.0f;
    std::vector<float> cachedHoles;
    int32_t layerRebuilds = 0;
    uint8_t overlayMemory[3] = {};
};
