#pragma once
// AM_View_LayerSelector ("LayerSelector", 200 x 16): a strip of labelled
// cells that switches the layers (pages) of up to eight panes, or, without
// a pane, sets the integer parameter on its port to one of its values.
//
// Design notes:
// - Pane mode (slot 0 holds a pane): a cell per layer of pane 0 (one fewer
//   with skipSelected, which leaves the current layer out); a click or a
//   wheel step switches every attached pane and writes the layer index to
//   the port when it is connected. The layer last chosen can be stored as
//   the default view: a view preference of the control's name, key
//   "default", value the layer's name; restored on the first opening of
//   the editor (message 74), on later ones with alwaysSyncToPrefs.
// - A pane of pages whose first layer is a start layer (not named
//   "#page<n>") before its "#page" layers lists its pages only: the start
//   layer shows the first page, so its cell is the first page's.
// - Value mode (no pane): a cell per value of the connected parameter, at
//   most MAX_VALUE_CELLS; a parameter of a negative or wider range gives no
//   cells and one logged line. With minimum and default -1 the value -1
//   means "the stored default view" and the cells count from 0.
// - Slots: slot 0 is the pane whose layers are listed; a "clientpane" line
//   with id 1 to 7 while slot 0 is empty is ignored and logged. A second
//   attach of the same pane detaches it; a ninth changes nothing.
// - A control of 2 pixels or less along its axis takes no clicks. Texts are
//   cut at 31 characters.
// - Threads: the editor (host main) thread only.

#include "AM_View/AM_ViewControl.h"
#include "graphics/AM_GraphicsTypes.h"

#include <array>
#include <functional>
#include <cstdint>
#include <vector>

class AM_View_Pane;

class AM_View_LayerSelector : public AM_ViewControl {
public:
    static constexpr int32_t PANE_SLOTS = 8;
    static constexpr int32_t MAX_VALUE_CELLS = 128;
    static constexpr int32_t COLOUR_BACKGROUND = 0;
    static constexpr int32_t COLOUR_BORDER = 1;
    static constexpr int32_t COLOUR_TEXT = 2;
    static constexpr int32_t COLOUR_BACKGROUND_HILITE = 3;
    static constexpr int32_t COLOUR_TEXT_HILITE = 4;
    static constexpr int32_t GRAPHIC_BACKGROUND = 0;
    static constexpr int32_t GRAPHIC_FOREGROUND = 1;

    /// [main] "LayerSelector <id>": one port, five colours, two graphics,
    /// in the display chain, no timer.
    AM_View_LayerSelector(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] The registry entry "LayerSelector".
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    const char* getTypeName() const override { return "LayerSelector"; }
    int32_t getPropertyNames(PropertyEntry* out) override;
    /// [main] Takes range and default of an integer parameter and its value texts.
    void connectParameter(int32_t port, const ParamDef* p) override;
    /// [main] Follows the value with the attached panes (see the design notes).
    void parameterValueChanged(int32_t port, const void* value) override;
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override;
    bool mouseDown(const float point[2], int32_t modifiers) override;
    void doubleClick(const float point[2], int32_t modifiers) override;
    void mouseWheel(float step, int32_t modifiers) override;
    void draw(AM_Context& context) override;
    int32_t buildEditMenu(const float point[2], bool show) override;
    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;
    void writeLayoutProperties(std::FILE* file) override;
    void readLayoutProperty(const char* key, int32_t id, const char* value) override;

    /// [main] Selects the first layer of pane 0 named so and sends its
    /// index out; false without pane 0 or such a layer.
    virtual bool selectByName(const char* layerName);
    /// [main] Attaches, detaches or clears panes (see the design notes);
    /// index 1 to 7 puts the pane into that slot while slot 0 is taken.
    virtual void attachPane(AM_View_Pane* pane, int32_t index);
    /// [main] Whether clicks reach it while MIDI learn is active.
    virtual bool isThroughMidiLearn() const { return throughMidiLearn; }

    AM_View_Pane* getPane(int32_t slot) const { return slot >= 0 && slot < PANE_SLOTS ? clientPanes[slot] : nullptr; }
    /// The value cells' texts (empty outside value mode or for a refused range).
    const std::vector<std::array<char, 32>>& getValueNames() const { return valueNames; }
    using AM_ViewControl::getValueNames; // the parameter's own value names stay reachable
    /// [main] The number of cells a click divides the strip into now.
    int32_t cellCount();

    float minValue = 0.0f;
    float maxValue = 16.0f;
    float defaultValue = 0.0f;
    float currentValue = 0.0f;
    bool hasNoneValue = false;
    bool skipSelected = false;
    bool vertical = false;
    bool scrolling = false;
    bool throughMidiLearn = false;
    bool alwaysSyncToPrefs = false;

private:
    bool drivenByParameter();
    /// The first layer of pane 0 that gets a cell (see the design notes).
    int32_t firstListedLayer() const;
    void selectEverywhere(int32_t layer);
    void storeDefaultView();
    int32_t valueCount() const;
    void drawCells(AM_Context& context, Rect cell, int32_t count, int32_t current,
                   const std::function<const char*(int32_t)>& text);

    std::vector<std::array<char, 32>> valueNames;
    AM_View_Pane* clientPanes[PANE_SLOTS] = {};
    /// While the base writes or reads the script lines: the inspector rows
    /// are left out, as the control writes and reads its own lines.
    bool scriptPass = false;
};
