#pragma once
// AM_View_EditMenus (skin type "EditMenus"): the small value control the skin
// editor builds its tool panes and inspector rows from. Editor code binds an
// instance at run time to one value of another object; the control shows it
// as text, a bar or a colour strip and edits it by press, vertical drag,
// wheel, double-click or a popup menu.
//
// Design notes:
// - Modes (a binding replaces the previous one entirely; bound objects are
//   not owned and must outlive the binding):
//     0 an integer with a range and optional option names (bindValue)
//     1 / 2 / 3 a colour slot / graphic slot / port of a control
//     4 a text buffer (bindText)   6 one component of a colour
//     7 one layer of a container   8 a row of a property table
//   A new control is in mode 0 with nothing bound; mode 5 is never set.
// - Text (mode 4): the text input's buffer size is the bound buffer's
//   capacity (a text row's PropertyEntry capacity), never a row's maximum,
//   so typed text never passes the buffer.
// - Missing targets, slots or ports show "no colour object", "no graphic
//   object", "no parameters" or "n/a" as caption and " . " as text; presses
//   then do nothing. Values are clamped, never rejected.
// - The colour clipboard ("copy" / "paste" of mode 6) is process-wide and
//   used on the editor thread only.
// - Threads: the editor (host main) thread only.

#include "AM_View/AM_ViewControl.h"
#include "ObjectLibrary/AM_FixedString.h"
#include "graphics/AM_GraphicsTypes.h"

#include <string>

class AM_Colour;

class AM_View_EditMenus : public AM_ViewControl, public iView_InspectorRow {
public:
    enum Mode : int32_t {
        VALUE = 0,
        COLOUR_SLOT = 1,
        GRAPHIC_SLOT = 2,
        PORT = 3,
        TEXT = 4,
        COLOUR_COMPONENT = 6,
        LAYER = 7,
        PROPERTY = 8,
    };
    /// Colour components of bindColourComponent.
    enum Component : int32_t {
        RED = 0,
        GREEN = 1,
        BLUE = 2,
        ALPHA = 3,
        LOCATION = 4,
        HUE = 5,
        SATURATION = 6,
        BRIGHTNESS = 7,
    };
    static constexpr int32_t TEXT_BUFFER_BYTES = 64;
    /// Characters of a bound text that are shown.
    static constexpr int32_t SHOWN_TEXT = 62;

    /// [main] The construction sequence; colour slots Background, Border,
    /// Text and HiLite from the "default..." colours; timer ticks on.
    AM_View_EditMenus(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] The registry's factory.
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    const char* getTypeName() const override { return "EditMenus"; }
    /// [main] 67 (the text input is done): outside edit mode the text is
    /// shown again; not passed on. Every other code goes to the base.
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override;
    void doubleClick(const float point[2], int32_t modifiers) override;
    bool mouseDown(const float point[2], int32_t modifiers) override;
    void mouseDrag(const float point[2]) override;
    void mouseUp(const float point[2]) override;
    void mouseWheel(float step, int32_t modifiers) override;
    /// [main] Picks up a change of the bound value made elsewhere.
    void onTimer() override;
    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;
    /// [main] The control base's entries and "iterate".
    int32_t buildEditMenu(const float point[2], bool show) override;
    void draw(AM_Context& context) override;
    /// [main] Copies iterate, alignment, font size and text offset.
    void cloned(AM_ViewControl* newControl) override;
    /// [main] The base's lines and "iterate" (id 1, 'yes') when set.
    void writeLayoutProperties(std::FILE* file) override;
    /// [main] The base's reading; "iterate" sets the flag whatever its value.
    void readLayoutProperty(const char* key, int32_t id, const char* value) override;

    // --- Bindings (each redraws, but bindProperty of kinds 0 and 3) --------

    /// [main] A copy of the row: kind 1 as bindValue, kind 2 as bindText over
    /// the row's capacity, kinds 0 and 3 mode 8.
    void bindProperty(AM_ViewControl* owner, const PropertyEntry* entry) override;
    /// [main] Mode 0 over *value (min and max its range, options entry i
    /// naming minimum + i; a non-null label becomes the caption).
    virtual void bindValue(AM_ViewControl* owner, const char* label, int32_t* value, const FixedString32* options,
                           int32_t minimum, int32_t maximum);
    void bindColourSlot(AM_ViewControl* target, int32_t slot) override;
    /// [main] Mode 6 over one component of colour (Component).
    virtual void bindColourComponent(AM_ViewControl* owner, AM_Colour* colour, int32_t kind);
    void bindGraphicSlot(AM_ViewControl* target, int32_t slot) override;
    void bindPort(AM_ViewControl* target, int32_t port) override;
    /// [main] Mode 7: one layer of a container.
    virtual void bindLayer(AM_ViewControl* target, int32_t layer);
    /// [main] Mode 4 over text, a buffer of capacity bytes (the terminator
    /// included; 0 or less: no text input); a non-null label becomes the caption.
    void bindText(AM_ViewControl* owner, char* text, int32_t capacity, const char* label) override;
    /// [main] Mode 0 with nothing bound.
    void unbind() override;

    /// [main] textBuffer from the binding (modes 1 to 4).
    virtual void updateText();
    /// [main] Writes the edited value back (clamped), tells the owner (109)
    /// and redraws.
    virtual void applyValue();
    /// [main] The option entries (id (i << 16) | 23) into the open menu; the
    /// number of the checked one, 0 without.
    virtual int32_t buildOptionsMenu();

    // Read access for tests and the tool panes.
    int32_t getMode() const { return mode; }
    int32_t getValue() const { return value; }
    const char* getText() const { return textBuffer; }
    const std::string& getBoundCaption() const { return caption; }
    bool getIterate() const { return iterate; }
    int32_t getTextCapacity() const { return maxTextLength; }
    const PropertyEntry& getBoundProperty() const { return property; }
    /// [main] The process-wide colour clipboard: whether it holds a colour.
    static bool isColourClipboardFull();
    /// [main] Empties it (tests).
    static void clearColourClipboard();

private:
    /// [main] Binds a colour slot, graphic slot or port of target: the
    /// caption shown and the object now in it.
    void bindSlot(int32_t slotMode, AM_ViewControl* target, int32_t slot, const char* caption, const void* object);
    void setBoundCaption(const char* text);
    float readComponent() const;
    void writeComponent(float amount);
    bool componentBound() const;
    void openTargetMenu(const float point[2]);
    void drawStrip(AM_Context& context, const Rect& strip);

    bool iterate = false;
    int32_t mode = VALUE;
    AM_ViewControl* owner = nullptr;
    const void* boundObject = nullptr;
    char* text = nullptr;
    int32_t maxTextLength = TEXT_BUFFER_BYTES;
    int32_t slotIndex = 0;
    int32_t* valuePtr = nullptr;
    AM_Colour* colour = nullptr;
    int32_t alignX = 1;
    int32_t alignY = 1;
    float fontSize = 9.0f;
    float textOffsetY = -2.0f;
    int32_t minimum = 0;
    int32_t maximum = 16;
    int32_t value = 0;
    char textBuffer[TEXT_BUFFER_BYTES] = {};
    const FixedString32* options = nullptr;
    float dragStart[2] = {};
    PropertyEntry property{};
    bool isHsv = false;
    int32_t componentKind = RED;
    std::string caption;
};
