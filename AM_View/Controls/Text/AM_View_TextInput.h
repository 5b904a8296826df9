#pragma once
// AM_View_TextInput ("TextInput", 64 x 12): a one-line text field. It shows
// its text, or a placeholder while the text is empty; a press opens the view
// manager's text dialog on the field's own buffer (unless a dialog is open),
// and when the dialog closes the owner hears of it through its
// AM_TextInputDelegate. It binds no parameter.
//
// Design notes:
// - Buffers: the text (256 bytes) and the placeholder (64 bytes) are fixed
//   arrays the field owns for its whole life, so the dialog and the
//   inspector always write into memory of the size they were given; the
//   field forgets its open dialog when it goes.
// - Text colour: the first set slot of the six-state table (enabled or not,
//   text or placeholder), else opaque black.
// - Threads: the editor (host main) thread only.

#include "AM_View/Controls/Text/AM_FontControl.h"
#include "AM_View/Controls/AM_Layout.h"

#include <cstdint>
#include <string>

class AM_TextInputDelegate;

class AM_View_TextInput : public AM_FontControl, public AM_Layout::ResizeSetable {
public:
    static constexpr int32_t TEXT_BYTES = 256;
    static constexpr int32_t PLACEHOLDER_BYTES = 64;
    enum ColourSlot : int32_t {
        COLOUR_BACKGROUND = 0,
        COLOUR_BACKGROUND_DISABLED,
        COLOUR_TEXT,
        COLOUR_TEXT_DISABLED,
        COLOUR_TEXT_NOT_SET,
        COLOUR_TEXT_NOT_SET_DISABLED,
        COLOUR_CURSOR,
    };
    enum GraphicSlot : int32_t { GRAPHIC_BACKGROUND = 0, GRAPHIC_BACKGROUND_DISABLED };

    /// [main] "TextInput <id>", empty text and placeholder, truncation "left".
    AM_View_TextInput(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] Forgets its open dialog.
    ~AM_View_TextInput() override;
    /// [main] The registry entry "TextInput".
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    const char* getTypeName() const override { return "TextInput"; }
    /// [main] 67: the dialog closed; the delegate is told once (cancelled =
    /// value not 0), the shortened text dropped. Other messages: the base.
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override;
    /// [main] The font's four rows, "text truncation", "empty string
    /// replace" (the placeholder, 64 bytes), the resize policy's four.
    int32_t getPropertyNames(PropertyEntry* out) override;
    /// [main] Opens the dialog on the text unless one is open; never tracked (false).
    bool mouseDown(const float point[2], int32_t modifiers) override;
    /// [main] Edit mode only: '-' and '+' change the font size.
    int32_t keyDown(int32_t key, int32_t modifiers) override;
    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;
    int32_t buildEditMenu(const float point[2], bool show) override;
    void draw(AM_Context& context) override;
    void writeLayoutProperties(std::FILE* file) override;
    /// [main] The base keys (the placeholder row among them), "labeltext"
    /// (the initial text), the "labelText..." and "displayText..." font keys,
    /// "fitTextToRect".
    void readLayoutProperty(const char* key, int32_t id, const char* value) override;
    /// [main] A row changed ("empty string replace": the placeholder is cut
    /// at its first zero and redrawn); other names are ignored.
    void propertyChanged(const char* rowName);

    void setText(const char* newText);
    const char* getText() const { return text; }
    void clearText();
    void setPlaceholder(const char* newPlaceholder);
    const char* getPlaceholder() const { return placeholder; }
    void clearPlaceholder();
    void setDelegate(AM_TextInputDelegate* owner) { delegate = owner; }

    /// [main] The text-colour slot order of the six-state table for the
    /// current state (enabled, text, placeholder), ended by -1.
    void textColourOrder(int32_t out[5]) const;
    const std::string& getDisplayText() const { return displayText; }
    const std::string& getDisplayPlaceholder() const { return displayPlaceholder; }

    bool fitTextToRect = false;
    int32_t textTruncation = 1;

private:
    char text[TEXT_BYTES] = {};
    std::string displayText;
    char placeholder[PLACEHOLDER_BYTES] = {};
    std::string displayPlaceholder;
    AM_TextInputDelegate* delegate = nullptr;
    bool dialogOpen = false;
};
