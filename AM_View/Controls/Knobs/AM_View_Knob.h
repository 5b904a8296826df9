#pragma once
// AM_View_Knob ("Knob", 48 x 48): the rotary control. Port 0 ("Knob Value")
// edits a continuous parameter by vertical drag (plain, fine, in custom
// units, snapping), by pointing at an angle (radialExtent), by the wheel and
// by double-click reset; port 1 ("Menu") may carry a list parameter whose
// entries the knob offers as a popup (the entry "none" makes it inactive).
// It draws three stacked graphics and the modulation depth as a ring.
//
// Design notes:
// - Values: the knob's value is on the control side of the parameter's
//   curve; every write goes through applyCurve (hundredths rounding) and no
//   NaN or infinite value ever reaches the bridge (dropped, logged).
// - Steps: a quantize step (or modulo period) of 0 or below is off. Every
//   walk in whole steps (drag, modulo reset, stepped drawing) is closed-form
//   arithmetic, so a tiny step costs nothing.
// - Undo: one step per press (the framework's record), one "Change
//   Parameter" step per wheel run (the knob's own; the framework's wheel
//   record is not added), "Reset Parameter" for double-click resets and
//   "Change Mod Depth" for depth edits.
// - The radial-grab flag of an angle drag is the view manager's
//   (AM_ViewManBase::knobRadialGrab), so two editors never share it.
// - Menu names: (int)(maximum - minimum) + 1 texts, capped; a lookup
//   outside them shows the entry's number.
// - Threads: the editor (host main) thread only.

#include "AM_View/AM_ViewControl_Drag.h"
#include "AM_View/Controls/Knobs/AM_KnobGraphics.h"
#include "AM_View/Controls/Knobs/AM_View_ModClient.h"
#include "graphics/AM_GraphicsTypes.h"

#include <string>
#include <vector>

class AM_View_Knob : public AM_DraggedValueControl<AM_View_ModClient>, public AM_KnobGraphics {
public:
    static constexpr int32_t PORT_VALUE = 0;
    static constexpr int32_t PORT_MENU = 1;
    /// Most menu names a list parameter gets (a longer list shows numbers).
    static constexpr int32_t MAX_MENU_NAMES = 4096;
    /// Most points of the modulation ring.
    static constexpr int32_t MAX_RING_POINTS = 4096;

    /// [main] "Knob <id>", ports "Knob Value" and "Menu", three graphics.
    AM_View_Knob(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] The registry entry "Knob".
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    const char* getTypeName() const override { return "Knob"; }
    /// [main] The 16 inspector rows.
    int32_t getPropertyNames(PropertyEntry* out) override;
    /// [main] Port 1 takes the list's names, port 0 the range, default and
    /// drag sensitivity; then the base.
    void connectParameter(int32_t port, const ParamDef* p) override;
    /// [main] Port 1: the entry and the active state; port 0: the value read
    /// back from the engine through the inverse curve.
    void parameterValueChanged(int32_t port, const void* value) override;
    /// [main] A value that is no finite number is dropped with a log line.
    void setPortValue(int32_t port, const void* value) override;

    bool mouseDown(const float point[2], int32_t modifiers) override;
    void mouseDrag(const float point[2]) override;
    void mouseUp(const float point[2]) override;
    void mouseWheel(float step, int32_t modifiers) override;
    void doubleClick(const float point[2], int32_t modifiers) override;
    /// [main] The parameter information on entering; the pointer is followed for the wheel's spot test.
    bool mouseEntered(const float previous[2], const float point[2]) override;

    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;
    int32_t buildEditMenu(const float point[2], bool show) override;
    void draw(AM_Context& context) override;
    bool isRound() const override { return true; }
    /// [main] False while inactive, else the base.
    bool acceptsTypedValue() override;
    AM_ViewControl* findControlAt(const float point[2], bool flag, AM_ViewControl* best) override;
    /// [main] The base, then the caption shows the current entry when the knob has names.
    void addChildControl(AM_ViewControl* child, uint32_t layerMask, bool placeRelative) override;
    void writeLayoutControl(std::FILE* file) override;
    void readLayoutProperty(const char* key, int32_t id, const char* value) override;
    void collectLearnableParameters(std::vector<const ParamDef*>& out) override;

    void drawModDepth(AM_Context& context, float depth, const AM_Colour* beam, const AM_Colour* highlight) override;
    /// [main] None yet: the modulation matrix comes with the modulation views.
    std::unique_ptr<AM_Menu::Menu> MC_createMenu(const ParamDef* parameter) override;

    /// [main] The ring (depth in percent of the range) with colour A, then B at half width.
    void drawModulationRing(AM_Context& context, float depth, const AM_Colour* colourA, const AM_Colour* colourB);
    /// [main] At every press: the "Source" above 0 of a matrix slot module
    /// ("MM" and digits) is announced with message 29.
    void announceModulationSource();
    /// [main] The value for a pointer position by its angle (the value itself in the dead zone).
    float valueFromAngle(const float point[2]) const;
    /// [any] The knob angle of an offset from the centre: 0 at 30 degrees
    /// left of straight down, 150 at the top, 300 at 30 degrees right; 310
    /// to 350 is the dead zone.
    static float angleOf(int32_t dx, int32_t dy);

    /// [main] The frame value 0..1 that draw gives the graphics.
    float framePosition() const;
    /// [main] The ring's points for depth (what drawModulationRing strokes).
    std::vector<Point> ringPoints(float depth) const;
    /// [main] The text of list entry i (its number when outside the names).
    std::string menuName(int32_t i) const;

    float getValue() const { return value; }
    float getSensitivity() const { return dragSensitivity; }
    bool isActive() const { return active; }
    /// [main] The quantize step when it is above 0, else 0 (logged once where it was set).
    float effectiveStep() const { return quantizeStep > 0.0f ? quantizeStep : 0.0f; }
    bool usesModulo() const { return useModulo && quantizeStep > 0.0f; }
    /// [main] Sets the quantize step (modulo: the period); a step of 0 or
    /// below is off, logged.
    void setQuantize(float step, bool modulo);

    float customScale = 0.0f;
    float customSnap = 0.0f;
    float radialExtent = 0.0f;
    int32_t normedMouseTravel = 0;
    float pointerSize = 10.0f;
    float pointerRadius = 50.0f;
    bool touchSelect = true;
    bool pointerNeedsRotation = true;
    bool backgroundNeedsValue = false;
    float matrixRingRadius = 95.0f;
    float matrixRingWidth = 4.0f;

private:
    /// [main] The radial-grab flag of this editor.
    bool& radialGrab();
    bool openEntryMenu(const float point[2]);
    /// [main] What a double-click resets to: the default (with modulo its
    /// image nearest the value, within the range) through the curve.
    float resetTarget();
    void setValuePort(float v);

    float minimum = 0.0f;
    float maximum = 100.0f;
    float defaultValue = 50.0f;
    float value = 50.0f;
    float menuMinimum = 0.0f;
    float menuMaximum = 16.0f;
    float menuDefault = 0.0f;
    float menuValue = 0.0f;
    ValueNames menuNames;
    AM_DragState<float> drag;
    float dragSensitivity = 1.0f;
    float quantizeStep = 0.0f;
    uint8_t snapHoldCount = 0;
    bool useModulo = false;
    bool fineDrag = false;
    bool active = true;
    bool localRadialGrab = false;
};
