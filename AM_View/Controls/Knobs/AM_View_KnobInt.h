#pragma once
// AM_View_KnobInt ("Rotary Switch", 28 x 28): the stepped knob. Port 0
// ("Knob Value") holds an integer value, mostly an entry of a list
// parameter, shown as a rotation of three graphics; a vertical drag moves it
// in whole steps, the wheel one step a notch, and a context click lists the
// entries, a long list in sub-menus (AM_ChoiceMenu). Port 1 ("Mod Target") names the parameter that modulation
// assignment reaches through it.
//
// Design notes:
// - stepSize below 1 becomes 1 (logged): the drag divides by it.
// - Value names: (maximum - minimum + 1) texts, capped; a rebinding
//   replaces them (the old ones are freed); a lookup outside them shows the
//   number.
// - Undo: one "Change Parameter" step per wheel run (the control's own
//   record), one per drag, one per double-click.
// - Threads: the editor (host main) thread only.

#include "AM_View/AM_ViewControl_Drag.h"
#include "AM_View/Controls/Knobs/AM_KnobGraphics.h"

#include <string>
#include <vector>

class AM_View_KnobInt : public AM_DraggedValueControl<AM_ViewControl>, public AM_KnobGraphics {
public:
    static constexpr int32_t PORT_VALUE = 0;
    static constexpr int32_t PORT_MOD_TARGET = 1;
    /// Most value names a list gets.
    static constexpr int32_t MAX_VALUE_NAMES = 4096;

    /// [main] "Rotary Switch <id>", ports "Knob Value" and "Mod Target", three graphics.
    AM_View_KnobInt(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] The registry entry "Rotary Switch".
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    const char* getTypeName() const override { return "Rotary Switch"; }
    int32_t getPropertyNames(PropertyEntry* out) override;
    /// [main] A list on port 0 gives the range, default and names; then the base.
    void connectParameter(int32_t port, const ParamDef* p) override;
    /// [main] Port 0: the value read back, rounded to a whole number.
    void parameterValueChanged(int32_t port, const void* value) override;

    bool mouseDown(const float point[2], int32_t modifiers) override;
    void mouseDrag(const float point[2]) override;
    void mouseWheel(float step, int32_t modifiers) override;
    void doubleClick(const float point[2], int32_t modifiers) override;
    bool mouseEntered(const float previous[2], const float point[2]) override;
    /// [main] Port 0: information record 0 gets the module, the parameter's
    /// name and the value's entry name (a parameter index through "generic",
    /// else the whole number) and is shown; other ports as the base.
    void postValueInfo(int32_t port, const void* engineValue) override;
    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;
    int32_t buildEditMenu(const float point[2], bool show) override;
    /// [main] Kind 1 without a module or index: port 1's parameter while it
    /// is bound (modulation reaches it through the switch); else the base.
    const ParamDef* findModuleTargetParameter(int32_t kind, const char* moduleName, int32_t* index) override;
    void draw(AM_Context& context) override;
    bool isRound() const override { return true; }
    void addChildControl(AM_ViewControl* child, uint32_t layerMask, bool placeRelative) override;
    void writeLayoutControl(std::FILE* file) override;
    void readLayoutProperty(const char* key, int32_t id, const char* value) override;

    /// [main] The entries of the list (not "#hidden") as AM_ChoiceMenu
    /// offers them (flat, the option list, a key mask, sub-menus by module);
    /// the item number of the checked entry, or 0.
    int32_t addValueMenuItems();
    /// [main] The frame value the foreground and pointer graphics get.
    float framePosition() const;
    /// [main] The name of list entry i (its number outside the names).
    std::string valueName(int32_t i) const;
    int32_t getValue() const { return value; }
    /// [main] stepSize held to at least 1 (logged).
    void setStepSize(int32_t pixels);

    int32_t constSteps = 1;
    int32_t stepSize = 40;
    float angleValue1 = 0.0f;
    float angleValueN = 100.0f;

private:
    void applyDrag();

    int32_t minimum = 0;
    int32_t maximum = 100;
    int32_t defaultValue = 50;
    int32_t value = 0;
    ValueNames valueNames;
    AM_DragState<int32_t> drag;
};
