#pragma once
// AM_View_Display ("Display", 64 x 12): the text field of stepped values.
// What port 0 is bound to decides its role:
// - an integer list (type 0): shows the value's name; a press opens the
//   value menu or starts a vertical drag, the wheel steps, and in "iterate"
//   mode a click steps to the next value and a drag paints the value across
//   a row of equal displays;
// - a parameter target (type 5, the index of another parameter or -1):
//   shows "module: parameter", offers the assignment menu and lets the user
//   drag a beam onto another control to make that control's parameter the
//   target;
// - a meter on port 1 (type 3): the value graphic follows the meter, polled
//   on the timer through the bridge's atomic read.
// Port 2 ("target") is never drawn: it is the parameter another display's
// beam assigns when it is dropped here.
//
// Design notes:
// - Value texts: the value names the bridge gives (entry i is minimum + i,
//   at most the bridge's MAX_VALUE_NAMES), or a named option list (the
//   modulation sources, or the list a parameter names after its unit). A
//   value outside the names shows the number and checks no menu item.
// - Value mask: every menu, wheel step and assignment asks the bridge's one
//   test (AM_View_Interface::acceptsValue).
// - The beam's area and drop target are the view manager's (TargetBeam):
//   the view manager forgets a drop target that goes away, and the display
//   clears it when its drag ends.
// - Undo: one "Change Parameter" step per wheel run, added just before the
//   run's first change (a run that changes nothing leaves the history, and
//   its redo chain, alone).
// - Threads: the editor (host main) thread only.

#include "AM_View/Controls/Text/AM_FontControl.h"
#include "ObjectLibrary/AM_FixedString.h"

#include <optional>
#include <string>
#include <vector>

struct AM_OptionList;

class AM_View_Display : public AM_FontControl {
public:
    static constexpr int32_t PORT_VALUE = 0;
    static constexpr int32_t PORT_METER = 1;
    static constexpr int32_t PORT_TARGET = 2;
    static constexpr int32_t COLOUR_BACKGROUND = 0;
    static constexpr int32_t COLOUR_BORDER = 1;
    static constexpr int32_t COLOUR_TEXT = 2;
    static constexpr int32_t COLOUR_TEXT_INACTIVE = 3;
    static constexpr int32_t GRAPHIC_BACKGROUND = 0;
    static constexpr int32_t GRAPHIC_VALUE = 1;
    /// Menu codes: the value entries (23 + 65536 x offset), the display's
    /// own entries (5), attached panes (16).
    static constexpr int32_t VALUE_COMMAND = 23;
    static constexpr int32_t OWN_COMMAND = 5;
    static constexpr int32_t PANE_COMMAND = 16;
    /// findValueForAssignment's answer when no value fits.
    static constexpr float NO_VALUE = -10000.0f;
    /// Ranges below this list their values in the context menu.
    static constexpr float MENU_RANGE_LIMIT = 40.0f;
    /// Ranges above this start a drag on a plain press in auto mode.
    static constexpr float DRAG_RANGE_LIMIT = 49.0f;
    /// Most sub-parameter items of the assignment menu.
    static constexpr int32_t MAX_SUB_ITEMS = 100;
    enum DragMode : int32_t { DRAG_AUTO = 0, DRAG_FORCE = 1, DRAG_FORCE_MENU = 2 };

    /// [main] "Display <id>", ports "integer", "meter", "target", four
    /// colours and two graphics; wheel steps record their own undo step.
    AM_View_Display(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] Ends a beam drag in progress (overlay place, drop target).
    ~AM_View_Display() override;
    /// [main] The registry entry "Display".
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    const char* getTypeName() const override { return "Display"; }
    /// [main] 38: a client pane or drop target that goes is forgotten; then the base.
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override;
    /// [main] The font rows, then "Value Menu upside down", "Sort Menu
    /// alphabetically", "normedMouseTravel", "inactiveValue", "only On-Off
    /// Feedback", "Drag Mode".
    int32_t getPropertyNames(PropertyEntry* out) override;

    // --- Binding and values (AM_View_Display.cpp) -----------------------------

    /// [main] Port 0: range, default and the text source; port 1: the meter's
    /// range and the timer. Then the base binding.
    void connectParameter(int32_t port, const ParamDef* p) override;
    /// [main] The option list's items for the typed value entry (port 0).
    std::span<const AM_OptionItem> getValueNames(int32_t port) override;
    /// [main] Port 0 keeps the value; a client pane follows it (191).
    void parameterValueChanged(int32_t port, const void* value) override;
    /// [main] Information record 0: module, long name and the value's text.
    void postValueInfo(int32_t port, const void* engineValue) override;
    /// [main] Information for the hovered display; false for a parameter
    /// without information text.
    bool mouseEntered(const float previous[2], const float point[2]) override;
    /// [main] The meter, when shown: redrawn only when its value changed.
    void onTimer() override;

    // --- Input (AM_View_Display_Input.cpp) --------------------------------------

    bool mouseDown(const float point[2], int32_t modifiers) override;
    void mouseDrag(const float point[2]) override;
    void mouseUp(const float point[2]) override;
    void doubleClick(const float point[2], int32_t modifiers) override;
    void mouseWheel(float step, int32_t modifiers) override;
    void beginWheelGesture() override;
    void endWheelGesture() override;
    bool addsWheelUndoRecords() const override { return false; }
    /// [main] Kind 1 without a module or index: the "target" port's
    /// parameter when bound; else the base.
    const ParamDef* findModuleTargetParameter(int32_t kind, const char* moduleName, int32_t* index) override;
    /// [main] The base, or a value of the display's texts named moduleName.
    bool acceptsModuleSelection(int32_t kind, const char* moduleName, int32_t* index) override;
    /// [main] Sets the value that the name stands for; else the base.
    void selectModule(int32_t kind, const char* moduleName, int32_t* index) override;
    /// [main] Whether another display's beam may assign parameter here: a
    /// value of this display's texts is named "<module>:<short name>".
    bool acceptsSourceParameter(const ParamDef* parameter);
    /// [main] Sets that value; false (nothing set) when none fits.
    bool assignSourceParameter(const ParamDef* parameter);
    /// [main] The value a name (port 0) or a parameter (port 4) stands for
    /// among the display's texts, NO_VALUE when none.
    float findValueForAssignment(int32_t port, const char* assignedName, const ParamDef* parameter);

    // --- Menus (AM_View_Display_Menus.cpp) --------------------------------------

    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;
    int32_t buildEditMenu(const float point[2], bool show) override;
    /// [main] The value entries under the open table's root; answers the
    /// checked entry's tag, 0 when none is checked.
    virtual int32_t addValueItems();
    /// [main] Whether port 0's parameter has a sub-parameter group and its
    /// module's display name begins with "M" or "X".
    virtual bool hasGroupSubParameters();
    /// [main] The submenus of the following unshown integer parameters;
    /// answers how many items were added.
    virtual int32_t addSubParameterMenus();
    /// [main] The following integer parameters back to their defaults.
    virtual void resetSubParameters();
    /// [main] The assignment menu of a target display, shown.
    virtual int32_t openAssignMenu(const float point[2]);

    // --- Drawing and the beam (AM_View_Display.cpp, _Input.cpp) ---------------

    void draw(AM_Context& context) override;
    /// [main] The beam, the drop target's highlight and the cross hair.
    void drawAsOverlay(AM_Context& context, const float dirty[4]) override;
    /// [main] The beam's area (see TargetBeam), first: a new drag.
    virtual void updateBeamArea(bool first);
    virtual void drawBeam(AM_Context& context, const float from[2], const float to[2]);
    virtual void drawBeamCrosshair(AM_Context& context, const float point[2]);

    // --- GUI script (AM_View_Display.cpp) -------------------------------------

    void cloned(AM_ViewControl* newControl) override;
    void writeLayoutProperties(std::FILE* file) override;
    void readLayoutProperty(const char* key, int32_t id, const char* value) override;

    /// [main] The text shown for value v ("" when there is none).
    std::string textOf(float v) const;
    float getValue() const { return value; }
    float getMinimum() const { return minimum; }
    float getMaximum() const { return maximum; }
    AM_ViewControl* getClientPane() const { return clientPane; }
    const AM_OptionList* getOptionList() const { return optionList; }
    bool isTargetDragging() const { return targetDragging; }
    bool isValueDragging() const { return valueDragging; }

    bool iterate = false;
    bool invisibleDefault = false;
    bool valueMenuUpsideDown = false;
    bool sortMenu = false;
    bool onOffFeedback = false;
    int32_t dragMode = DRAG_AUTO;
    int32_t normedMouseTravel = 0;
    int32_t inactiveValue = 0;

private:
    // Steps of openAssignMenu.
    void addRecentAssignments(AM_View_Interface& bridge, int32_t current);
    void addUnassignEntry(AM_View_Interface& bridge, int32_t current);
    void addModuleAssignments(AM_View_Interface& bridge, int32_t current);
    bool isTarget() const;
    bool isInteger() const;
    bool usable() const;
    bool isTrigger() const;
    bool allowed(int32_t v) const;
    /// Entry of valueNames for v, or null outside them.
    const FixedString32* nameOf(float v) const;
    const AM_OptionItem* optionItemOf(int32_t v) const;
    void setValue(float v);
    void turnClientPane(int32_t page, bool announce);
    int32_t openValueMenu(const float point[2], bool withLockEntries);
    void stepIterate();
    void wheelTo(float v);
    void paintAcrossRow(const float point[2]);
    void beginTargetDrag(const float point[2]);
    void continueTargetDrag(const float point[2]);
    void endTargetDrag();
    bool isCandidate(AM_ViewControl* control);
    void invalidateBeam();

    bool valueDragging = false;
    bool targetDragging = false;
    float minimum = 0.0f;
    float maximum = 16.0f;
    float defaultValue = 0.0f;
    float value = 0.0f;
    std::vector<FixedString32> valueNames;
    const AM_OptionList* optionList = nullptr;
    float meterValue = 0.0f;
    float meterMinimum = 0.0f;
    float meterMaximum = 0.0f;
    AM_ViewControl* clientPane = nullptr;
    float mousePoint[2] = {};
    float beamOrigin[2] = {};
    uint8_t hiddenOverlays[3] = {};
    bool wheelRunRecorded = false;
};
