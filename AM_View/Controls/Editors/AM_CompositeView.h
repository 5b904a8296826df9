#pragma once
// AM_CompositeView ("CompositeView", 128 x 128): a skin-editor tool that
// shows one graphic of the editor's graphic list, shrunk to fit its bounds
// (aspect kept, never enlarged, centred) on a grey background, pages through
// the list and edits the shown graphic's six colour adjustments (exposure,
// offset, gamma, hue, saturation, value).
//
// Design notes:
// - Inputs: ten listener slots. "Prev Graphic" and "Next Graphic" step (any
//   value but 0), "Background" and "Value" set the grey level and the value
//   handed to the graphic's drawing, the six adjustment inputs write the
//   shown graphic's own adjustments. Showing a graphic hands each connected
//   control the graphic's inherited value (a slider first gets the row's
//   range, default and step); the values handed out are not taken back as
//   edits, by this view or any other composite view listening to the same
//   controls, so showing a graphic never changes a graphic.
// - Stepping: the next or previous sibling of the shown graphic; past
//   either end, or with nothing shown, the first or the last graphic of the
//   view manager's chain. An empty chain shows nothing.
// - Context menu (right button or Alt): copy the graphic (the view
//   manager's copied graphic), show the copied one, copy, paste and reset
//   adjustments, then the editor's graphics to pick one to show. Entries
//   that cannot act carry the unavailable flag, which the view manager's
//   menu routing refuses.
// - Links: the shown graphic and the view manager's copied graphic are not
//   owned; a graphic that announces that it goes (message 38) is dropped
//   from both. The image loader's message 127 is not for this control.
// - The adjustment clipboard (six values and whether it holds any) is
//   process-wide, shared by the composite views of every editor; it is
//   touched on the host's main thread only (checked in debug builds).
// - Threads: the editor (host main) thread only.

#include "AM_View/AM_ViewControl.h"

#include <cstdint>

class AM_Graphic;

class AM_CompositeView : public AM_ViewControl {
public:
    /// Listener slots, in table order.
    enum Input : int32_t {
        INPUT_PREV_GRAPHIC = 0,
        INPUT_NEXT_GRAPHIC,
        INPUT_BACKGROUND,
        INPUT_VALUE,
        INPUT_EXPOSURE,
        INPUT_OFFSET,
        INPUT_GAMMA,
        INPUT_HUE,
        INPUT_SATURATION,
        INPUT_BRIGHTNESS,
        INPUT_COUNT
    };
    /// One adjustment input: the graphic's adjustment it writes and the
    /// range handed to a slider connected to it.
    struct AdjustmentRow {
        int32_t input;
        int32_t adjustment;
        float minimum;
        float maximum;
        float defaultValue;
        float step;
    };
    static constexpr int32_t ADJUSTMENT_COUNT = 6;
    static const AdjustmentRow ADJUSTMENT_ROWS[ADJUSTMENT_COUNT];

    /// The process-wide adjustment clipboard.
    struct AdjustmentClipboard {
        float values[ADJUSTMENT_COUNT] = {};
        bool filled = false;
    };

    /// Menu commands (code in the low 16 bits of an entry's tag, value in
    /// the high 16): code 4 shows the entry's graphic, code 5 the values below.
    static constexpr int32_t CMD_SHOW_GRAPHIC = 4;
    static constexpr int32_t CMD_ADJUSTMENTS = 5;
    enum AdjustmentCommand : int32_t {
        COPY_ADJUSTMENTS = 1,
        PASTE_ADJUSTMENTS = 2,
        RESET_ADJUSTMENTS = 3,
        COPY_GRAPHIC = 4,
        EDIT_COPIED = 5
    };
    /// The arrow keys that step back and forward.
    static constexpr int32_t KEY_LEFT = 28;
    static constexpr int32_t KEY_RIGHT = 29;

    /// [main] "CompositeView <id>": ten listener slots, colour slots
    /// "CompositeViewBackground", "Text", "Highlight", graphic slots
    /// "Alpha", "Shape", the timer flag; nothing shown, value and
    /// background 0.
    AM_CompositeView(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] The registry entry "CompositeView".
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    const char* getTypeName() const override { return "CompositeView"; }
    /// [main] 38 from the shown graphic drops it; 127 is ignored; then the base.
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override;
    /// [main] The inputs as in the design notes; a value that is missing or
    /// no finite number is ignored.
    void listenedValueChanged(int32_t input, const void* value) override;
    /// [main] With modifier 2 (right button or Alt) the context menu, whose
    /// answer is the result; otherwise the next graphic, and false.
    bool mouseDown(const float point[2], int32_t modifiers) override;
    void mouseDrag(const float point[2]) override;
    void mouseUp(const float point[2]) override;
    /// [main] The next graphic.
    void doubleClick(const float point[2], int32_t modifiers) override;
    /// [main] Left (28) and Right (29) step and answer 1; other keys 0.
    int32_t keyDown(int32_t key, int32_t modifiers) override;
    void onTimer() override;
    /// [main] The context menu's commands (tag 0); code 5 of the editor's
    /// menus is taken without effect; the rest goes to the base.
    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;
    /// [main] The grey background over the bounds, then the shown graphic
    /// fitted into them (drawRectFor).
    void draw(AM_Context& context) override;

    /// [main] Shows g (null: nothing): the connected controls take its
    /// values, the caption its name, and the control is redrawn.
    void show(AM_Graphic* g);
    /// [main] Steps forward or back through the graphic list, wrapping.
    void showNext();
    void showPrevious();
    /// [main] Hands every connected adjustment control its row's range (a
    /// slider) and the shown graphic's inherited value (the row's default
    /// with nothing shown).
    void syncAdjustmentControls();

    /// [any] Where a graphic of width x height is drawn in bounds: shrunk
    /// with its aspect kept to fit, never enlarged, centred, on whole units.
    /// False (nothing to draw) for a size that is not positive and finite.
    static bool drawRectFor(float width, float height, const float bounds[4], float out[4]);

    AM_Graphic* getShownGraphic() const { return graphic; }
    float getValue() const { return value; }
    float getBackground() const { return background; }

    /// [main] The process-wide clipboard, and the call that empties it.
    static const AdjustmentClipboard& getClipboard();
    static void clearClipboard();

private:
    AM_Graphic* graphic = nullptr;
    float value = 0.0f;
    float background = 0.0f;

    void openContextMenu(const float point[2]);
    void adjustmentsEdited();
};
