#pragma once
// AM_View_ColourView ("ColourView", 100 x 100): the skin editor's colour and
// gradient editor. It shows the colour it edits as a swatch over a
// checkerboard; a plain press switches its editor sliders between red,
// green, blue and hue, saturation, value; any other press opens its menu
// (create a colour or a gradient, duplicate, rename, add a gradient
// element, pick any colour of the skin). It keeps others in step: the
// controls linked to its "Red", "Green", "Blue" and "Alpha" listener ports,
// the information display (record 1, "RGBA: %X"), the other colour views
// (message 107 with value -1) and the control that asked it to edit one of
// its colour slots (message 108 with that slot). In "MainEditor" mode it
// also lays out one row of five editor sliders ("*i*ColSlider_<row>_<c>",
// cloned from "*i*ColSlider_1_1") per gradient element in its parent pane.
//
// Design notes:
// - Lifetimes: the edited colour belongs to the skin's colour list (or its
//   gradient); its release (AM_ControlMessage::GRAPHIC_RELEASED), or that of a gradient
//   above it, leaves the view at "no colour". The linked owner is dropped
//   when it goes (message 38) and found again by name under the root before
//   every message 108, so 108 only reaches a live control. A colour chosen
//   from the menu is taken only while it is still in the colour list.
// - Rename: the text input edits a buffer of the view's own; message 67
//   applies it only when text was entered and the colour is still the
//   edited one, through the colour's setName (which refuses quotes and line
//   breaks).
// - Menu commands of kind 7 (the editor menu's "Select Module" entries) go
//   to the base handling only.
// - Threads: the editor (host main) thread only.

#include "AM_View/AM_ViewControl.h"

#include <cstdint>
#include <string>

class AM_Colour;
class AM_Context;

class AM_View_ColourView : public AM_ViewControl {
public:
    /// Menu command words: a kind in the low 16 bits, a sub-command above.
    static constexpr int32_t CMD_COLOUR = 18;
    static constexpr int32_t CMD_OWN = 5;
    static constexpr int32_t CMD_RENAME = CMD_OWN | 1 << 16;
    static constexpr int32_t CMD_NEW_GRADIENT = CMD_OWN | 2 << 16;
    static constexpr int32_t CMD_ADD_ELEMENT = CMD_OWN | 3 << 16;
    static constexpr int32_t CMD_DUPLICATE = CMD_OWN | 4 << 16;
    /// The editor menu's "MainEditor" switch.
    static constexpr int32_t CMD_MAIN_EDITOR = CMD_OWN | 1 << 16;
    /// Listener ports.
    enum Listener : int32_t { RED = 0, GREEN = 1, BLUE = 2, ALPHA = 3 };
    /// Main editor geometry: the parent is the view's width + 156 wide and
    /// rows x width + 48 high; sliders lie 18 apart; at most 16 rows.
    static constexpr float PARENT_EXTRA_WIDTH = 156.0f;
    static constexpr float PARENT_EXTRA_HEIGHT = 48.0f;
    static constexpr float SLIDER_SPACING = 18.0f;
    static constexpr int32_t SLIDER_COLUMNS = 5;
    static constexpr int32_t MAX_SLIDER_ROWS = 16;
    /// Layers of the slider rows shown and hidden.
    static constexpr uint32_t SHOWN_SLIDER_LAYER = 1;
    static constexpr uint32_t HIDDEN_SLIDER_LAYER = 4;
    /// Information record of the colour line.
    static constexpr int32_t INFO_RECORD = 1;
    /// Wheel steps skip at most this many hidden colours.
    static constexpr int32_t MAX_HIDDEN_SKIPS = 300;
    static constexpr int32_t RENAME_BYTES = 32;

    /// [main] The construction sequence: no ports, listener ports Red,
    /// Green, Blue and Alpha, colour and graphic slot "Background".
    AM_View_ColourView(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] Gives up an open rename request; frees no colour.
    ~AM_View_ColourView() override;
    /// [main] The registry's factory.
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    const char* getTypeName() const override;
    /// [main] 56, 57, 67, 107, AM_ControlMessage::GRAPHIC_RELEASED and 38 as the header says; the
    /// rest (and most of those after their own handling) as every control.
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override;
    /// [main] A linked slider set a channel of the edited colour.
    void listenedValueChanged(int32_t slot, const void* value) override;
    bool mouseDown(const float point[2], int32_t modifiers) override;
    void mouseDrag(const float point[2]) override;
    void mouseUp(const float point[2]) override;
    void onTimer() override;
    /// [main] +1 the next colour (wrapping to the first), -1 the previous
    /// (stopping at the first), 0 only the refresh a linked slider asks for.
    void mouseWheel(float step, int32_t modifiers) override;
    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;
    int32_t buildEditMenu(const float point[2], bool show) override;
    void draw(AM_Context& context) override;
    void writeLayoutControl(std::FILE* file) override;
    void readLayoutProperty(const char* key, int32_t id, const char* value) override;

    /// [main] The linked controls, the information line, the colour's users
    /// and, in main editor mode, the slider rows follow the edited colour.
    virtual void updateLinkedControls();
    /// [main] Hue, saturation and value from red, green and blue for the
    /// edited colour, its elements and the colours after it.
    virtual void updateColourHSV();

    // Read access for tests and the inspector.
    AM_Colour* getEditedColour() const { return editedColour; }
    AM_ViewControl* getLinkedOwner() const { return linkedOwner; }
    int32_t getOwnerIndex() const { return ownerIndex; }
    bool isHsvMode() const { return hsvMode; }
    bool isMainEditor() const { return mainEditor; }
    /// [main] Whether a control is linked to listener port Red.
    bool hasRedLink() const;

private:
    void edit(AM_Colour* colour);
    void showColourName();
    void announceSelection();
    void postInfoLine();
    void tellOwner(AM_Colour* colour);
    AM_ViewControl* liveOwner();
    bool isListed(const AM_Colour* colour) const;
    AM_Colour* firstColour() const;
    AM_Colour* step(AM_Colour* from, bool forward) const;
    AM_Colour* addElement(AM_Colour* gradient);
    void chooseColour(AM_Colour* chosen);
    bool runOwnCommand(int32_t command);
    void openColourMenu(const float point[2]);
    void layoutSliderRows();
    void forgetEditedColour();

    AM_Colour* editedColour = nullptr;
    AM_ViewControl* linkedOwner = nullptr;
    std::string linkedOwnerName;
    int32_t ownerIndex = 0;
    bool hsvMode = false;
    bool mainEditor = false;
    /// The rename in progress: the colour it was started for and the text.
    AM_Colour* renameColour = nullptr;
    bool renaming = false;
    char renameBuffer[RENAME_BYTES] = {};
};
