#pragma once
// AM_View_ControlLink ("ControlLink", 28 x 28): a transparent control laid
// over two others (knobs, rotary switches, sliders) that forwards the mouse
// to both, so one gesture moves two parameters. With switchProportionalCtrl
// (or Control at the press) the first control gets the drag mirrored about
// the press point and the opposite wheel direction. A press on a linked
// control's matrix spot goes to that control alone. Its context menu offers
// the lock and MIDI-learn entries of the linked parameters, and it stands
// in for them in MIDI learn.
//
// Design notes:
// - Links are not owned: a linked control that goes away (message 38)
//   leaves its slot. A control link is never a linked control (neither
//   itself nor another link; refused with a "WOOOPS..." line), and
//   forwarding never reaches a link, so no gesture recurses.
// - A gesture fixes skipFirst and skipSecond at its press; activeTicks
//   keeps the active graphic for three timer ticks after the last activity.
// - Threads: the editor (host main) thread only.

#include "AM_View/AM_ViewControl.h"

#include <cstdint>
#include <vector>

class AM_View_ControlLink : public AM_ViewControl {
public:
    static constexpr int32_t GRAPHIC_BACKGROUND = 0;
    static constexpr int32_t GRAPHIC_ACTIVE = 1;
    static constexpr int32_t ACTIVE_TICKS = 3;
    /// hitModulationSpots: the point is on the first (0x100) or second (1) control's spot.
    static constexpr uint32_t HIT_FIRST = 0x100;
    static constexpr uint32_t HIT_SECOND = 0x1;

    /// [main] "ControlLink <id>", port "dummyParam", two graphics, the timer.
    AM_View_ControlLink(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] The registry entry "ControlLink".
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    const char* getTypeName() const override { return "ControlLink"; }
    /// [main] 38 of a linked control drops the link; then the base.
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override;
    /// [main] The 3 inspector rows.
    int32_t getPropertyNames(PropertyEntry* out) override;
    /// [main] Values of the dummy port are ignored.
    void parameterValueChanged(int32_t port, const void* value) override;

    bool mouseDown(const float point[2], int32_t modifiers) override;
    void mouseDrag(const float point[2]) override;
    void mouseUp(const float point[2]) override;
    void mouseWheel(float steps, int32_t modifiers) override;
    void doubleClick(const float point[2], int32_t modifiers) override;
    /// [main] A wheel run opens and ends on the linked controls too.
    void beginWheelGesture() override;
    void endWheelGesture() override;
    bool addsWheelUndoRecords() const override { return false; }
    /// [main] Passed to each linked control; the pointer is kept for the wheel.
    bool mouseEntered(const float previous[2], const float point[2]) override;
    void mouseMovedInside(const float previous[2], const float point[2]) override;
    void mouseExited(const float previous[2], const float point[2]) override;
    /// [main] Counts activeTicks down; reaching 0 redraws.
    void onTimer() override;

    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;
    int32_t buildEditMenu(const float point[2], bool show) override;
    /// [main] The lock, MIDI-learn and wheel-raster entries of the linked
    /// parameters (knob and slider port 0), ordered by display name.
    void buildParameterMenu(int32_t menu) override;
    /// [main] Nothing while not learnable; else the linked controls'.
    void collectLearnableParameters(std::vector<const ParamDef*>& out) override;
    void draw(AM_Context& context) override;
    /// [main] The base hit test; the link itself passes through while hitTestTransparent (run mode).
    AM_ViewControl* findControlAt(const float point[2], bool flag, AM_ViewControl* best) override;
    void writeLayoutProperties(std::FILE* file) override;
    void readLayoutProperty(const char* key, int32_t id, const char* value) override;

    /// [main] The control under the link's centre, the link excluded.
    AM_ViewControl* findControlBelowLink();
    /// [main] HIT_FIRST, HIT_SECOND or 0 (see the constants).
    uint32_t hitModulationSpots(const float point[2]) const;
    /// [main] Links control into slot 1 or 2; false (logged "WOOOPS...")
    /// for a control link, which would forward without end.
    bool setLinkedControl(int32_t slot, AM_ViewControl* control);

    AM_ViewControl* getLinkedControl1() const { return linkedControl1; }
    AM_ViewControl* getLinkedControl2() const { return linkedControl2; }
    bool isPressed() const { return pressed; }
    int32_t getActiveTicks() const { return activeTicks; }
    bool isMirrored() const { return mirrorFirst; }

    bool isMidiLearnable = true;
    bool switchProportionalCtrl = false;
    bool forwardRightClick = false;

private:
    /// The port-0 parameters of the linked knobs and sliders, ordered by display name.
    std::vector<const ParamDef*> linkedParameters();
    static bool insideBounds(AM_ViewControl* control, const float point[2]);

    AM_ViewControl* linkedControl1 = nullptr;
    AM_ViewControl* linkedControl2 = nullptr;
    float pressPosition[2] = {};
    float lastDragPosition[2] = {};
    float hoverPosition[2] = {-1.0e9f, -1.0e9f};
    bool contextDrag = false;
    bool pressed = false;
    int32_t activeTicks = 0;
    int32_t linkMenu1 = 0;
    int32_t linkMenu2 = 0;
    bool mirrorFirst = false;
    bool hitTestTransparent = false;
    bool skipFirst = false;
    bool skipSecond = false;
};
