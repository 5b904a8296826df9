#pragma once
// AM_View_XY ("XY", 167 x 167): a pad on which one point is dragged in two
// dimensions; port 0 ("X Value") is the horizontal position, port 1 ("Y
// Value") the vertical one, both float parameters. A press without the
// context modifier puts the point under the pointer; a double-click sends
// both defaults. Meant for the parameter manager's pad sources "X_1" ...
// "Y_4", whose number the pad reads from port 0's short name ("X_%d").
//
// Design notes:
// - The usable area is inset by 3 pixels left and top and 4 right and
//   bottom; the drawing does not clamp, so an engine value outside the
//   range is drawn beyond the edge. A parameter whose minimum equals its
//   maximum is drawn at the centre and never sent by a drag.
// - The XY wizard fills the pad's meta slots (MT/ML/MR of "PCore") from a
//   fixed table of module parameters. Its menu entries and commands exist
//   only when the running product is the sibling product the tables were
//   written for (WIZARD_PRODUCT); this instrument never offers them.
// - A wizard run checks everything that can stop it (pad number, meta
//   parameters, the slots it clears) before it writes anything, so it
//   either completes or leaves every parameter as it was; what it writes is
//   one undo step. Its report lines go to standard output.
// - Threads: the editor (host main) thread only.

#include "AM_View/AM_ViewControl.h"

#include <cstdint>

class AM_View_XY : public AM_ViewControl {
public:
    enum Port : int32_t { PORT_X, PORT_Y };
    static constexpr int32_t PORT_COUNT = 2;
    enum Colour : int32_t { BACKGROUND, BORDER, VALUE };
    enum Graphic : int32_t { GRAPHIC_BACKGROUND, GRAPHIC_PUCK };
    /// The low 16 bits of the context menu's own command ids.
    static constexpr int32_t COMMAND_CODE = 5;
    /// The wizards' command numbers (high 16 bits): 1000 .. 1003.
    static constexpr int32_t WIZARD_FIRST = 1000;
    static constexpr int32_t WIZARD_COUNT = 4;
    /// Assignments per meta slot.
    static constexpr int32_t ASSIGNMENTS = 8;
    /// The product whose modules the wizard tables name.
    static constexpr const char* WIZARD_PRODUCT = "Fenko2";

    /// One assignment row of a wizard.
    struct WizardRow {
        int32_t axis;        // 0 horizontal, 1 vertical
        const char* module;  // "-" ends the list
        const char* parameter;
        float upperPercent;
        float lowerPercent;
    };
    struct Wizard {
        const char* label;
        const char* title;
        const WizardRow* rows;
    };
    /// [any] The wizard of command number (1000 .. 1003), null otherwise.
    static const Wizard* wizardOf(int32_t command);
    /// [any] The id of a command in the context menu.
    static constexpr int32_t commandId(int32_t number) { return number * 65536 + COMMAND_CODE; }

    /// [main] "XY <id>": range -100 .. 100 on both axes, the point at 0, no pad number.
    AM_View_XY(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] The registry entry "XY".
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    const char* getTypeName() const override { return "XY"; }
    /// [main] Copies the range and default of the axis; port 0 also reads
    /// the pad number; then the base.
    void connectParameter(int32_t port, const ParamDef* p) override;
    /// [main] Keeps the axis's value; then the base.
    void parameterValueChanged(int32_t port, const void* value) override;
    void doubleClick(const float point[2], int32_t modifiers) override;
    /// [main] The context modifier opens the menu (the ports' entries and,
    /// for the wizard's product, the wizards); otherwise the point jumps to
    /// the pointer and the press is kept.
    bool mouseDown(const float point[2], int32_t modifiers) override;
    void mouseDrag(const float point[2]) override;
    /// [main] The release point is applied once more.
    void mouseUp(const float point[2]) override;
    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;
    void draw(AM_Context& context) override;
    /// [main] As the base, and the child always takes this control's bounds.
    void addChildControl(AM_ViewControl* child, uint32_t layerMask, bool placeRelative) override;

    /// [main] The separator and the four wizard entries, for the wizard's product only.
    virtual void addWizardMenuItems();
    /// [main] Runs wizard command (1000 .. 1003); see the header.
    virtual void runWizard(int32_t command);

    float getXValue() const { return xValue; }
    float getYValue() const { return yValue; }
    int32_t getPadNumber() const { return padNumber; }

private:
    struct WizardPlan;
    bool isWizardProduct() const;
    bool planWizardRows(const Wizard& wizard, AM_View_Interface& bridge, WizardPlan& plan) const;
    bool planWizardClearing(AM_View_Interface& bridge, WizardPlan& plan) const;
    bool recordWizardUndo(const WizardPlan& plan);
    void applyWizard(const Wizard& wizard, AM_View_Interface& bridge, const WizardPlan& plan);

    float xMinimum = -100.0f;
    float xMaximum = 100.0f;
    float xDefault = 0.0f;
    float xValue = 0.0f;
    float yMinimum = -100.0f;
    float yMaximum = 100.0f;
    float yDefault = 0.0f;
    float yValue = 0.0f;
    int32_t padNumber = -1;
};
