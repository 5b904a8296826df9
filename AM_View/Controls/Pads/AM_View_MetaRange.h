#pragma once
// AM_View_MetaRange ("MetaRange", 167 x 167): edits one assignment of a
// meta modulation slot of the parameter manager: the target (port 2
// "Param", MT m k, a parameter index or -1) and the target's offsets when
// the slot's source stands at its upper end (port 0 "Upper", ML m k) and at
// its lower end (port 1 "Lower", MR m k). A horizontal strip: a scale
// graphic that scrolls so that the target's present value sits on the
// centre line, a triangle handle at the top for the upper offset and one at
// the bottom for the lower offset, and a line from the centre for how far
// the source moves the target now.
//
// Design notes:
// - The offsets' limits follow the target (minus to plus its range) in this
//   control only; the parameter records are the bridge's copies and are
//   never written here (the bridge's assignMetaTarget alone rewrites
//   them). The engine holds values to its own ranges; the control shows
//   what comes back.
// - A handle drag goes through the ports (the press's undo records). A
//   scale drag writes the target itself: the press adds a "Change
//   Parameter" record of the target to its undo step and opens the
//   target's host gesture, so it undoes and reaches the host like any edit.
// - Presses: the nearer handle within 10 pixels (ties: the lower one), else
//   the scale where its graphic lies, else nothing. Shift: one hundredth
//   per pixel.
// - Double-click steps through three offset presets (class-wide step); in
//   the GUI editor it asks for a two-digit assignment number (11 .. 88) and
//   rebinds the three ports to ML, MR and MT of that assignment. Only a
//   text that is wholly such a number counts; a cancelled input changes
//   nothing.
// - Geometry that follows a graphic's size (the scale box) is taken when it
//   is used, so it follows the image loader. Ranges of zero are never
//   divided by: such a value is drawn at the middle and not dragged.
// - Threads: the editor (host main) thread only; editText and presetStep
//   are shared by every meta range editor.

#include "AM_View/AM_ViewControl.h"

#include "graphics/AM_GraphicsTypes.h"

#include <cstdint>

class AM_View_MetaRange : public AM_ViewControl {
public:
    enum Port : int32_t { PORT_UPPER, PORT_LOWER, PORT_PARAM };
    static constexpr int32_t PORT_COUNT = 3;
    enum Colour : int32_t { BACKGROUND, BORDER, VALUE, META_LINE };
    enum Graphic : int32_t {
        GRAPHIC_BACKGROUND,
        GRAPHIC_UPPER,
        GRAPHIC_LOWER,
        GRAPHIC_UNIPOLAR,
        GRAPHIC_BIPOLAR,
    };
    /// What a point lies on (grabbedPart, hoverPart).
    enum Part : int32_t { PART_NONE = -1, PART_UPPER = 0, PART_LOWER = 1, PART_SCALE = 2 };
    /// Squared distance within which a handle's anchor is hit (10 pixels).
    static constexpr float HANDLE_HIT_SQUARED = 100.0f;
    /// Bytes of the class-wide answer buffer of the assignment number.
    static constexpr int32_t EDIT_TEXT_BYTES = 32;

    /// [main] "MetaRange <id>": offsets -100 .. 100 at 0, no target or source.
    AM_View_MetaRange(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] Forgets a text input it asked for.
    ~AM_View_MetaRange() override;
    /// [main] The registry entry "MetaRange".
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    const char* getTypeName() const override { return "MetaRange"; }
    /// [main] The answer of the assignment number (message 67); then the base.
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override;
    /// [main] Port 0 copies the upper offset's range and finds the slot's
    /// source from its name; port 1 the lower one's; then the base.
    void connectParameter(int32_t port, const ParamDef* p) override;
    /// [main] Port 2 sets the target and the offsets' limits; ports 0 and 1
    /// the offsets; then the base.
    void parameterValueChanged(int32_t port, const void* value) override;
    void doubleClick(const float point[2], int32_t modifiers) override;
    bool mouseDown(const float point[2], int32_t modifiers) override;
    void mouseDrag(const float point[2]) override;
    void mouseUp(const float point[2]) override;
    bool mouseEntered(const float previous[2], const float point[2]) override;
    void mouseMovedInside(const float previous[2], const float point[2]) override;
    void mouseExited(const float previous[2], const float point[2]) override;
    void onTimer() override;
    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;
    void draw(AM_Context& context) override;
    /// [main] As the base, and the child always takes this control's bounds.
    void addChildControl(AM_ViewControl* child, uint32_t layerMask, bool placeRelative) override;

    /// [main] The part under point (Part).
    int32_t partAt(const float point[2]);
    /// [main] The scale graphic of the target's polarity, or null.
    AM_Graphic* scaleGraphic() const;
    /// [main] The scale's box for the present target value (graphic size).
    Rect scaleBox() const;
    /// [main] The x of the upper and of the lower handle's anchor.
    float upperHandleX() const;
    float lowerHandleX() const;

    float getUpperValue() const { return upperValue; }
    float getLowerValue() const { return lowerValue; }
    float getUpperMinimum() const { return upperMinimum; }
    float getUpperMaximum() const { return upperMaximum; }
    float getLowerMinimum() const { return lowerMinimum; }
    float getLowerMaximum() const { return lowerMaximum; }
    float getTargetValue() const { return targetValue; }
    float getSourceValue() const { return sourceValue; }
    const ParamDef* getTarget() const { return targetDescriptor; }
    const ParamDef* getSource() const { return sourceDescriptor; }
    bool isBipolar() const { return bipolar != 0; }
    int32_t getGrabbedPart() const { return grabbedPart; }
    int32_t getHoverPart() const { return hoverPart; }
    static int32_t getPresetStep();
    static void setPresetStep(int32_t step);

private:
    void writeTarget(float v);
    float readValue(const ParamDef* p) const;
    void applyAssignmentNumber();

    float upperMinimum = -100.0f;
    float upperMaximum = 100.0f;
    float upperDefault = 0.0f;
    float upperValue = 0.0f;
    float lowerMinimum = -100.0f;
    float lowerMaximum = 100.0f;
    float lowerDefault = 0.0f;
    float lowerValue = 0.0f;
    int32_t grabbedPart = PART_NONE;
    const ParamDef* sourceDescriptor = nullptr;
    float sourceValue = 0.0f;
    const ParamDef* targetDescriptor = nullptr;
    float targetValue = 0.0f;
    float targetPressValue = 0.0f;
    int32_t bipolar = 0;
    bool fineDrag = false;
    float dragStartValue = 0.0f;
    float dragMinimum = 0.0f;
    float dragMaximum = 0.0f;
    float pressAt[2] = {};
    int32_t hoverPart = PART_NONE;
    /// A text input for the assignment number is open for this control.
    bool awaitingNumber = false;
};
