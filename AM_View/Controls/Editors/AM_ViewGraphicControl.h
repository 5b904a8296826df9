#pragma once
// The skin designer's stack workbench ("GraphicControl", 128 x 128): shows a
// stack graphic (AM_View/Graphics/AM_View_StackGraphic.h) drawn at the
// control's size, with a property bar of the selected layers' box at the
// top and one of the single selected layer's rows at the bottom (each 40
// high, one cell per row). The context menu makes stacks, folders, image
// layers and blur or HSV layers; a press moves the selected layers (Super:
// resizes them around their centres, Super+Shift: uniformly), a vertical
// drag or a wheel step over a bar cell changes that row. An attached node
// view shows the edited stack's layer tree.
//
// Design notes:
// - Links, none owned: the stack belongs to the view manager's graphics, the
//   node view to the control tree. A stack announces its destruction
//   (AM_ControlMessage::GRAPHIC_RELEASED, or 38 from the stack as a graphic that goes)
//   and the link is dropped; a node view that is
//   deleted in the editor broadcasts 38, and one that goes with a rebuilt
//   tree is caught because the link is checked against the tree (by the
//   name it had) before every use. So drawing and menus never reach a
//   freed stack or view.
// - The layers of the edited stack tell the control of their changes
//   (AM_View_StackListener); the control takes that back from every layer
//   when it switches stacks or goes.
// - Rows are built for each use from the layer (never kept across events),
//   in a table of the room every property table promises (100); a layer
//   that answers more rows than that shows none (logged once).
// - Ranges: blendMode 0 to 12 (a script value outside reads 0, logged), the
//   wheel's view setting 0 to 9; the menu codes that set them stop there.
// - Off-screen: one context of the control's size (editor units), made on
//   first drawing and owned; none past MAX_OFFSCREEN_SIDE (logged once).
// - Threads: the editor (host main) thread only.

#include "AM_View/AM_ViewControl.h"
#include "AM_View/Graphics/AM_View_StackElement.h"
#include "graphics/AM_GraphicsTypes.h"

#include <array>
#include <cstdint>
#include <string>

class AM_Context;
class AM_Graphic;
class AM_View_StackGraphic;

/// What the graphic control asks of the node view that shows its stack's
/// layer tree ("NodeView"): the view implements it beside AM_ViewControl.
class iView_StackTreeView {
public:
    /// [main] Shows the tree below root (null: nothing) and redraws.
    virtual void setRoot(AM_View_StackElement* root) = 0;

protected:
    ~iView_StackTreeView() = default;
};

class AM_ViewGraphicControl : public AM_ViewControl, public AM_View_StackListener {
public:
    // Context-menu commands (code 5 with the index in the high 16 bits; code
    // 4 is a graphic chosen for the graphic slot of its index).
    static constexpr int32_t CMD_GRAPHIC = 4;
    static constexpr int32_t CMD_STACK = 5;
    static constexpr int32_t NEW_STACK = 500;
    static constexpr int32_t NEW_FOLDER = 501;
    static constexpr int32_t CHOOSE_STACK = 502;
    static constexpr int32_t ADD_FILTER = 503;
    static constexpr int32_t FIRST_BLEND_COMMAND = 100; // + mode 1..12
    static constexpr int32_t FIRST_WHEEL_COMMAND = 50;  // + setting 0..9
    static constexpr int32_t FIRST_SETTING10_COMMAND = 200;
    /// The edit menu's "Attach NodeView" items.
    static constexpr int32_t CMD_ATTACH = 16;
    static constexpr int32_t VIEW_SETTING_COUNT = 10;
    static constexpr int32_t SELECTION_ENTRIES = 5;
    static constexpr int32_t ROW_ROOM = 100;
    static constexpr float BAR_HEIGHT = 40.0f;
    static constexpr float MIN_LAYER_SIDE = 10.0f;
    static constexpr int32_t MAX_OFFSCREEN_SIDE = 8192;
    /// The highest blend mode ("erase").
    static constexpr int32_t LAST_BLEND_MODE = 12;

    /// The drag in progress (chosen by the press).
    enum DragMode : int32_t { LAYER_ROW = 0, MOVE = 1, RESIZE = 2, UNIFORM_RESIZE = 3, SELECTION_ROW = 4 };

    AM_ViewGraphicControl(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] Deletes the off-screen context; the layers forget the control.
    ~AM_ViewGraphicControl() override;

    /// [main] The control registry's factory ("GraphicControl", 128 x 128).
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    const char* getTypeName() const override { return "GraphicControl"; }

    /// [main] 127 does nothing; 54 redraws, then the base; the stack's
    /// release (or its 38) and the node view's 38 drop the links; the rest
    /// to the base.
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override;

    /// [main] A layer changed: redraw (AM_View_StackListener).
    void stackElementChanged(AM_View_StackElement& element) override;

    /// [main] The off-screen context follows the size; the stack takes it.
    void boundsChanged() override;

    /// [main] Background, stack and the two bars (see the header).
    void draw(AM_Context& context) override;

    /// [main] Press with modifier 0x2: the context menu (its answer);
    /// otherwise a bar cell or a move or resize of the selected layers.
    bool mouseDown(const float point[2], int32_t modifiers) override;
    void mouseDrag(const float point[2]) override;
    /// [main] Nothing.
    void mouseUp(const float point[2]) override;
    /// [main] Over a bar cell its row, elsewhere the view setting wheelTarget.
    void mouseWheel(float step, int32_t modifiers) override;
    /// [main] The pointer's place, for the wheel.
    bool mouseEntered(const float previous[2], const float point[2]) override;
    void mouseMovedInside(const float previous[2], const float point[2]) override;

    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;
    /// [main] The title row, the base entries and "Attach NodeView".
    int32_t buildEditMenu(const float point[2], bool show) override;

    /// [main] The base lines, then blendMode (by name) unless it is 0.
    void writeLayoutControl(std::FILE* file) override;
    /// [main] The base lines, then the attached node view's name.
    void writeLayoutProperties(std::FILE* file) override;
    /// [main] The base keys, then "blendMode" and "clientNodeView".
    void readLayoutProperty(const char* key, int32_t id, const char* value) override;

    // --- Bars ------------------------------------------------------------------

    /// [main] The selection bar's five rows over the union box of the
    /// selected image layers (all 0 when none) and the stack value.
    virtual void buildSelectionBar();
    virtual void drawSelectionBar(AM_Context& context);
    virtual void drawLayerBar(AM_Context& context);
    /// [main] = invalidate.
    virtual void stackChanged();

    // --- State (tests and the skin editor) -------------------------------------

    AM_View_StackGraphic* getStack() const { return stack; }
    /// [main] Shows and edits stack from now on (null: none): it takes the
    /// control's size, the node view shows its root.
    void setStack(AM_View_StackGraphic* newStack);
    /// [main] The attached node view, when it is still in the tree.
    AM_ViewControl* getClientNodeView();
    void setClientNodeView(AM_ViewControl* view);
    int32_t getBlendMode() const { return blendMode; }
    int32_t getWheelTarget() const { return wheelTarget; }
    int32_t getViewSetting10() const { return viewSetting10; }
    float getViewSetting(int32_t index) const;
    float getValue() const { return value; }
    const Rect& getSelectionBox() const { return selectionBox; }
    int32_t getDragMode() const { return dragMode; }
    /// [main] The single selected layer's rows (copied into out, room
    /// ROW_ROOM); 0 unless exactly one layer is selected.
    int32_t getLayerRows(PropertyEntry* out);

private:
    struct Range {
        float initial;
        float min;
        float max;
        float step;
    };
    static const Range VIEW_SETTING_RANGES[VIEW_SETTING_COUNT];

    Rect ownRect() const { return Rect{bounds[0], bounds[1], bounds[2], bounds[3]}; }
    void makeOffscreen();
    void openContextMenu(const float point[2]);
    void addStackItems(AM_Graphic* first, int32_t parent);
    void addLayer(std::unique_ptr<AM_View_StackElement> layer);
    void wrapGraphic(AM_Graphic* graphic);
    void addFilter(const char* kind);
    void newStack();
    void newFolder();
    void showRootInNodeView();
    /// Each layer of the current stack without a listener takes this control
    /// (adopt) or each layer listening to it forgets it (release).
    void adoptLayers();
    void releaseLayers();
    /// The cell under point of a bar at barY with count entries, or -1.
    int32_t barCell(const float point[2], float barY, int32_t count) const;
    void changeRow(PropertyEntry& row, float amount, bool fromDrag, float dy);
    void moveSelected(float dx, float dy);
    void resizeSelected(float dw, float dh, bool centred, bool uniform);
    void drawBar(AM_Context& context, const PropertyEntry* rows, int32_t count, float barY);
    int32_t readBlendMode(const char* text) const;

    AM_View_StackGraphic* stack = nullptr;
    AM_ViewControl* clientNodeView = nullptr;
    // The node view's name when it was attached: the tree is searched for it.
    std::string clientNodeViewName;
    AM_Context* offscreen = nullptr;
    bool offscreenRefused = false;
    bool rowsRefusedLogged = false;
    int32_t blendMode = 1;
    int32_t wheelTarget = 0;
    int32_t viewSetting10 = 2;
    std::array<float, VIEW_SETTING_COUNT> viewSettings{};
    float lastX = 0.0f;
    float lastY = 0.0f;
    float pointer[2] = {};
    int32_t dragMode = MOVE;
    int32_t selectionBarIndex = -1;
    int32_t layerBarIndex = -1;
    int32_t attachMenu = -1;
    float value = 0.0f;
    Rect selectionBox{};
    std::array<PropertyEntry, SELECTION_ENTRIES> selectionRows{};
};
