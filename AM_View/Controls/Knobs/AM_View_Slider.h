#pragma once
// AM_View_Slider ("Slider", 24 x 103): the linear fader, vertical or
// horizontal. Port 0 ("Slider Value") edits a continuous parameter or a list
// (through which a click can also step, by the "Iterative Mode" preference);
// port 1 ("Feedback") shows a polled engine value; port 2 ("Snapping")
// carries a data block of named snap points that a Control drag snaps to
// and the context menu offers. Its position can page up to eight linked
// panes (ClientPaneLink).
//
// Design notes:
// - One drag mode per press: modulation-depth drag, iterating click,
//   integer jump, fine drag, relative drag or absolute drag (see mouseDown).
// - Values: the slider and the engine share one value space. Arriving
//   values are stored as they come and the slider writes its own values
//   unscaled, also for a parameter with a curve; a value that is no finite
//   number never reaches the bridge.
// - Every division has a divisor of 1 where its range or travel is 0, and
//   dragScale is closed-form over the 2, 2.5, 5, 10... series, so no travel
//   or range ever makes it loop.
// - Snap table: at most SNAP_CAPACITY records are read, whatever count the
//   block claims, names only within their 20-byte field, positions that are
//   no finite number dropped; a block too small for the count has none.
// - Links: the linked panes are not owned; a pane that goes away (message
//   38) leaves its slot. The slider listens to the preference "Iterative
//   Mode" from its first notification and stops when it goes.
// - Undo: one step per press (the framework's), one "Change Parameter" step
//   per wheel run and per double-click reset.
// - Threads: the editor (host main) thread only; the feedback value is read
//   with the bridge's atomic meter accessor.

#include "AM_View/AM_ViewControl_Drag.h"
#include "AM_View/Controls/Knobs/AM_ClientPaneLink.h"
#include "AM_View/Controls/Knobs/AM_View_ModClient.h"
#include "graphics/AM_GraphicsTypes.h"

#include <cstdint>
#include <vector>

class AM_View_Slider : public AM_DraggedValueControl<AM_View_ModClient> {
public:
    static constexpr int32_t PORT_VALUE = 0;
    static constexpr int32_t PORT_FEEDBACK = 1;
    static constexpr int32_t PORT_SNAPPING = 2;
    static constexpr int32_t COLOUR_BACKGROUND = 0;
    static constexpr int32_t COLOUR_BORDER = 1;
    static constexpr int32_t COLOUR_VALUE = 2;
    static constexpr int32_t GRAPHIC_BACKGROUND = 0;
    static constexpr int32_t GRAPHIC_VALUE = 1;
    static constexpr int32_t GRAPHIC_HANDLE = 2;
    /// Snap records a block holds, and the byte of its 64-bit record count.
    static constexpr int32_t SNAP_CAPACITY = 16;
    static constexpr int32_t SNAP_RECORD_BYTES = 24;
    static constexpr int32_t SNAP_NAME_BYTES = 20;
    static constexpr int32_t SNAP_COUNT_OFFSET = 384;
    /// Most value names a list parameter gets (a longer list shows numbers).
    static constexpr int32_t MAX_VALUE_NAMES = 4096;
    /// Iterative modes of the preference "Iterative Mode".
    enum IterativeMode : int32_t { ITERATE_OFF = 0, ITERATE_BUTTONS = 1, ITERATE_ALL = 2 };

    /// One snap point: a position 0 (minimum) to 1 (maximum) and its name.
    struct SnapPoint {
        float position = 0.0f;
        char name[SNAP_NAME_BYTES] = {};
    };

    /// [main] "Slider <id>", three ports, colours and graphics; vertical.
    AM_View_Slider(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] Stops listening to "Iterative Mode".
    ~AM_View_Slider() override;
    /// [main] The registry entry "Slider".
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    const char* getTypeName() const override { return "Slider"; }
    /// [main] 38 of a linked pane unlinks it; then the base (190, the
    /// modulation base).
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override;
    /// [main] The 11 inspector rows.
    int32_t getPropertyNames(PropertyEntry* out) override;
    /// [main] Port 1 switches the timer on; port 0 takes the range, the
    /// default and, for a list, its value names; then the base.
    void connectParameter(int32_t port, const ParamDef* p) override;
    /// [main] The slider's value, for every port.
    const void* getPortValuePointer(int32_t port) override;
    /// [main] Port 0: the value as it arrives; then the base.
    void parameterValueChanged(int32_t port, const void* value) override;
    /// [main] Held to the range, the linked panes paged, written unscaled
    /// (whole numbers for lists and indexes), then shown; a value that is
    /// no finite number is dropped with a log line.
    void setPortValue(int32_t port, const void* value) override;

    bool mouseDown(const float point[2], int32_t modifiers) override;
    void mouseDrag(const float point[2]) override;
    void mouseUp(const float point[2]) override;
    void mouseWheel(float steps, int32_t modifiers) override;
    void doubleClick(const float point[2], int32_t modifiers) override;
    /// [main] The parameter information (false for flag 0x100); the pointer
    /// is followed for the wheel's spot test.
    bool mouseEntered(const float previous[2], const float point[2]) override;
    /// [main] Polls the feedback value; redraws only on a change.
    void onTimer() override;

    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;
    int32_t buildEditMenu(const float point[2], bool show) override;
    void draw(AM_Context& context) override;
    void cloned(AM_ViewControl* newControl) override;
    /// [main] The base lines, then "direction" and "order".
    void writeLayoutControl(std::FILE* file) override;
    /// [main] The base lines, then one "clientpane" line per linked pane.
    void writeLayoutProperties(std::FILE* file) override;
    /// [main] "direction", "order" and "clientpane" (ids 0 to 7), then the
    /// base; insets outside 0..16 are held to it with a logged line.
    void readLayoutProperty(const char* key, int32_t id, const char* value) override;

    /// [main] Declares "Iterative Mode" (group "All") so the slider is told of it.
    void getPreferenceKeys(std::vector<const AM_ControlPreferenceKey*>& keys) override;
    /// [main] "Off" 0, "Only Buttons" 1, "All" 2, anything else 0.
    void preferenceChanged(const char* name, const char* value) override;
    bool wantsPreference(const char* name) override;
    bool isPreferenceHandled(const char* name) override { return wantsPreference(name); }

    void drawModDepth(AM_Context& context, float depth, const AM_Colour* beam, const AM_Colour* highlight) override;
    /// [main] None yet: the modulation matrix comes with the modulation views.
    std::unique_ptr<AM_Menu::Menu> MC_createMenu(const ParamDef* parameter) override;

    /// [main] The modulation line from the handle's centre (always vertical),
    /// depth in percent of the travel (half with bipolar), A at width 3 then B at 1.5.
    void drawModulationBar(AM_Context& context, float depth, bool bipolar, const AM_Colour* colourA,
                           const AM_Colour* colourB);
    /// [main] The value under a pointer position along the travel axis.
    float valueAtPosition(const float point[2]) const;
    /// [main] (value - minimum) / range (range 0 counts 1), reversed upside-down.
    float normalizedValue() const;
    /// [main] Value units per pixel of a relative drag (see the design notes):
    /// 1 for a usable travel of 0 or less, 0 for a range of 0 or less.
    float dragScale() const;
    /// [any] dragScale for a usable travel and a range, in closed form.
    static float dragScaleFor(float usable, float range);
    /// [main] The handle rectangle for the current value (the travel area
    /// without a handle graphic).
    void updateHandleRect();
    /// [main] Whether point lies on the handle graphic, edges included.
    bool isOnHandle(const float point[2]);
    /// [main] v moved to the nearest snap point or end (Control press on a
    /// horizontal slider with port 2 bound); unchanged otherwise.
    float snapValue(float v) const;
    /// [main] The snap table read from a block of size bytes (see the design notes).
    void readSnapTable(const void* block, size_t size);

    /// [main] Whether a click steps the list (iterative mode and names).
    bool isIterating() const;
    float getValue() const { return value; }
    float getFeedbackValue() const { return feedbackValue; }
    bool isVertical() const { return vertical; }
    bool isUpsideDown() const { return upsideDown; }
    bool isRelativeDrag() const { return relativeDrag; }
    bool isIntegerJump() const { return integerJump; }
    bool isFineDrag() const { return fineDrag; }
    int32_t getIterativeMode() const { return iterativeMode; }
    const Rect& getHandleRect() const { return handleRect; }
    const std::vector<SnapPoint>& getSnapPoints() const { return snapPoints; }
    const ClientPaneLink& getPaneLink() const { return paneLink; }
    ClientPaneLink& paneLinkForEdit() { return paneLink; }
    void setVertical(bool on) { vertical = on; }
    void setUpsideDown(bool on) { upsideDown = on; }

    // The range the composite view writes for sliders on its adjustment
    // inputs (minimum and maximum together); step is kept for it and read
    // by nothing here (0: none).
    float minimum = 0.0f;
    float maximum = 1.0f;
    float defaultValue = 0.0f;
    float step = 0.0f;

    float leftInset = 0.0f;
    float topInset = 0.0f;
    float rightInset = 0.0f;
    float bottomInset = 0.0f;
    bool feedbackIsValue = false;
    bool wantRTZ = false;
    bool enableRelative = true;

private:
    float range() const { return maximum - minimum; }
    /// Start and length of the travel along the axis.
    float travelStart() const;
    float travelLength() const;
    /// The handle's extent along the axis with a handle graphic, else 0.
    float handleExtent() const;
    float axisOf(const float point[2]) const { return vertical ? point[1] : point[0]; }
    void setValuePort(float v);
    /// The information record of a list value: the formatter's text, else its name.
    void postNamedInfo(float v);
    void holdInsets();
    void refreshSnapTable();

    float value = 0.0f;
    float feedbackValue = 0.0f;
    AM_DragState<float> drag;
    bool vertical = true;
    bool upsideDown = false;
    bool fineDrag = false;
    bool relativeDrag = false;
    bool hasNames = false;
    bool integerJump = false;
    bool controlSnapping = false;
    int32_t iterativeMode = ITERATE_OFF;
    float handleLength = 0.0f;
    Rect handleRect{};
    ValueNames valueNames;
    ClientPaneLink paneLink;
    std::vector<SnapPoint> snapPoints;
};
