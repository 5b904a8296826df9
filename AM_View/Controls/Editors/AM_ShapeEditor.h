#pragma once
// The skin designer's shape workbench ("ShapeEditView", 300 x 100): the
// selected shape three times (value 0, a preview value and size, value 1),
// its property rows in a strip below (a vertical drag over a row changes
// that property, upwards increases it), and a context menu that creates a
// shape of each kind, selects any shape of the view manager and assigns the
// view manager's colours to the shape's colour slots. Sixteen colour-row
// controls named "*i*Col_Co1".."*i*Col_Co16" elsewhere in the layout are told
// (message 107) what the selected shape's slots hold.
//
// Design notes:
// - The control owns no shape: shapes it creates go to the view manager's
//   graphics at once. currentShape is a link; a shape that goes away
//   announces it (AM_ControlMessage::GRAPHIC_RELEASED) and the link is dropped, so a
//   skin switch leaves no pointer to a freed shape.
// - Ports: 0 "Value" (the middle preview's value), 1 "Preview Width",
//   2 "Preview Height" (0..1: 20 % to 100 % of the square, and the shape's
//   width and height); not stored with the layout, nor is the selection.
// - Drawing goes through the control's own off-screen image (the view
//   manager's, in device pixels, made again when the target's scale
//   changes), which is then painted onto the target; with "prefer native
//   drawing" it goes straight into the target. Without an image (a view
//   manager that makes none, a size outside 1..8192) it draws straight too.
// - Threads: the editor (host main) thread only.

#include "AM_View/AM_ViewControl.h"
#include "graphics/AM_GraphicsTypes.h"

#include <cstdint>

class AM_Shape;

class AM_ShapeEditor : public AM_ViewControl {
public:
    /// Menu commands (low 16 bits; the high 16 carry a kind or a slot).
    static constexpr int32_t CMD_CREATE = 5;
    static constexpr int32_t CMD_SELECT_SHAPE = 17;
    static constexpr int32_t CMD_COLOUR_SLOT = 18;
    static constexpr int32_t PREFER_NATIVE = 100;
    static constexpr float ROW_STRIP_HEIGHT = 16.0f;
    static constexpr int32_t COLOUR_ROWS = 16;

    AM_ShapeEditor(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] Destroys the off-screen image, then the base.
    ~AM_ShapeEditor() override;

    /// [main] The control registry's factory ("ShapeEditView", 300 x 100).
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    const char* getTypeName() const override { return "ShapeEditView"; }

    /// [main] 54 (the current shape changed: redraw), 57, 58 (menu
    /// answers), 108 (set a slot), AM_ControlMessage::GRAPHIC_RELEASED of the current shape (drop
    /// it); then the base.
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override;

    /// [main] Port 0 the preview value; ports 1 and 2 the preview size and,
    /// with a shape, its width or height (S x 0.2 + value x S x 0.8, rounded).
    void parameterValueChanged(int32_t port, const void* value) override;

    /// [main] Lays out the three squares and the row strip; refits the
    /// off-screen image to the bounds, or asks the view manager for one.
    void boundsChanged() override;

    /// [main] Backgrounds, the three previews and the rows, or "no shape
    /// selected": into the off-screen image, cleared, then painted onto
    /// context; with "prefer native drawing" straight into context.
    void draw(AM_Context& context) override;

    /// [main] The control's own image, null while it has none.
    AM_Context* getOffscreenContext() override { return offscreen; }

    /// [main] The commands of the context menu; the rest to the base.
    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;

    /// [main] A press at point (editor units): in the row strip with a shape
    /// it selects the row; elsewhere it opens the context menu.
    /// Takes every press.
    bool mouseDown(const float point[2], int32_t modifiers) override;
    /// [main] While a row is selected, the vertical move adjusts it.
    void mouseDrag(const float point[2]) override;
    void mouseUp(const float point[2]) override;

    /// [main] Message 107 to each of the sixteen colour rows found under the
    /// view manager's first top control.
    void refreshColourRows();

    AM_Shape* getCurrentShape() const { return currentShape; }
    int32_t getSelectedRow() const { return selectedRow; }
    int32_t getNumRows() const { return numRows; }
    bool getPreferNativeDrawing() const { return preferNativeDrawing; }
    const Rect& getMinPreviewBox() const { return minPreviewBox; }
    const Rect& getCustomPreviewBox() const { return customPreviewBox; }
    const Rect& getMaxPreviewBox() const { return maxPreviewBox; }
    const Rect& getRowStrip() const { return rowStrip; }

private:
    void selectShape(AM_Shape* shape);
    void openContextMenu(const float point[2]);
    void redraw();
    void drawContent(AM_Context& context);
    // [main] A new image from the view manager for the bounds, meant for a
    // target at targetScale; none when the size does not fit.
    void makeOffscreen(float targetScale);
    // [main] The image's size and origin after the bounds at its scale.
    void fitOffscreen();

    AM_Shape* currentShape = nullptr;
    Rect minPreviewBox{};
    Rect customPreviewBox{};
    Rect maxPreviewBox{};
    Rect rowStrip{};
    float previewValue = 0.0f;
    float previewWidth = 0.0f;
    float previewHeight = 0.0f;
    int32_t numRows = 0;
    int32_t selectedRow = 0;
    float lastX = 0.0f;
    float lastY = 0.0f;
    bool preferNativeDrawing = false;
    AM_Context* offscreen = nullptr;
    /// The target's scale the image was made for.
    float imageScaleWanted = 1.0f;
    /// Submenu numbers of the colour slots while a context menu is built.
    int32_t colourMenus[COLOUR_ROWS] = {};
    int32_t colourMenuCount = 0;
};
