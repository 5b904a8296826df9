#pragma once
// AM_View_Label ("Label", 64 x 12): the editor's text label. It shows one
// line of text, a word-wrapped block ("multiLine", set by the preset views)
// or the preset's information text built from the "PCore" meta texts; it can
// show and edit a text parameter (port 0 "Text"), pop up the menu a menu
// parameter carries (port 1 "Menu"), and pass presses on to its parent. It
// is also every control's automatic name label (addCaptionLabel).
//
// Design notes:
// - Buffers: `text` (256 bytes) holds the own, scripted and inline-edited
//   texts and bound texts of up to 32 bytes; `longText` (tracked memory,
//   grown, never shrunk) holds longer bound texts and the information text
//   (4096 bytes). Every copy into them is bounded by the destination and
//   by editLength - 1, and terminated; a bound parameter of more than
//   64 KB is refused.
// - Caches: displayText (the shortened line), lines (the wrapped block) and
//   the wrapped lines of longText are computed at the next drawing after any
//   change of the text (or, for longText, of the width, font or scale).
// - Text dialog: the label hands the view manager a buffer of its own and
//   tracks its request; before that buffer goes (destruction, a larger
//   binding, the information text) the request is forgotten, so no answer
//   lands in freed memory. A cancelled dialog (message 67, value 1) writes
//   nothing; a delivered text is written once, as one undo step.
// - Menu parameter: the pending menu is taken over through the bridge's
//   lock (AM_takePendingMenu) and shown once.
// - Presses: a press that no pending menu takes goes to the parent; its
//   answer decides whether drags and the release follow (parentClickThrough).
//   Without a parent, the press answers the current parentClickThrough and
//   the height animation moves the label alone.
// - Threads: the editor (host main) thread only.

#include "AM_View/Controls/Text/AM_FontControl.h"
#include "AM_View/Controls/AM_Layout.h"

#include <cstdint>
#include <string>
#include <vector>

class AM_View_Label : public AM_FontControl, public AM_Layout::ResizeSetable {
public:
    /// Bytes of `text`; at most TEXT_BYTES - 1 characters are kept.
    static constexpr int32_t TEXT_BYTES = 256;
    /// setText and "labeltext" keep at most this many characters.
    static constexpr int32_t SET_TEXT_LIMIT = 254;
    /// Bound texts up to this size live in `text`.
    static constexpr int32_t SHORT_TEXT_BYTES = 32;
    /// Bytes of the information text's buffer; its text has at most 4094 characters.
    static constexpr int32_t INFO_TEXT_BYTES = 4096;
    static constexpr int32_t INFO_TEXT_LIMIT = 4094;
    /// The largest bound text parameter a label accepts.
    static constexpr int32_t MAX_BOUND_TEXT_BYTES = 64 * 1024;
    /// Height change of one animation tick.
    static constexpr float ANIMATION_STEP = 16.0f;
    // Ports, slots and menu tags.
    static constexpr int32_t PORT_TEXT = 0;
    static constexpr int32_t PORT_MENU = 1;
    static constexpr int32_t COLOUR_BACKGROUND = 0;
    static constexpr int32_t COLOUR_TEXT = 1;
    static constexpr int32_t GRAPHIC_BACKGROUND = 0;

    /// [main] "Label <id>" showing its own name, resize policy fixed, weights
    /// 100; text colour "defaultText" or else "black".
    AM_View_Label(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] Forgets its open text request and frees longText.
    ~AM_View_Label() override;
    /// [main] The registry entry "Label".
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    const char* getTypeName() const override { return "Label"; }
    /// [main] 70 rebuilds the information text (metaDisplay), then the base;
    /// 67 ends the label's text dialog and is not passed on.
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override;
    /// [main] The eleven rows: the font's four, "clickThrough", "text
    /// truncation", "user edit", the resize policy's four.
    int32_t getPropertyNames(PropertyEntry* out) override;
    /// [main] Port 0: editLength follows the text parameter's size (longText
    /// grown above 32 bytes; more than 64 KB is refused with a logged line).
    void connectParameter(int32_t port, const ParamDef* p) override;
    /// [main] Port 0 only: the base, then the engine text copied in (bounded,
    /// terminated) and the caches cleared. Other ports are ignored.
    void parameterValueChanged(int32_t port, const void* value) override;
    /// [main] Opens the text dialog: in edit mode on the inline text (32
    /// bytes); otherwise on the bound text when userEdit is set.
    void doubleClick(const float point[2], int32_t modifiers) override;
    /// [main] A pending parameter menu (with "Edit Label..." for an editable
    /// bound label), else the parent's press.
    bool mouseDown(const float point[2], int32_t modifiers) override;
    void mouseDrag(const float point[2]) override;
    void mouseUp(const float point[2]) override;
    /// [main] Edit mode only: '-' and '+' change the font size (handled, 1).
    int32_t keyDown(int32_t key, int32_t modifiers) override;
    /// [main] The information label's height steps towards targetHeight.
    void onTimer() override;
    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;
    int32_t buildEditMenu(const float point[2], bool show) override;
    void draw(AM_Context& context) override;
    /// [main] The base hit test, passed through outside edit mode with clickThrough.
    AM_ViewControl* findControlAt(const float point[2], bool flag, AM_ViewControl* best) override;
    /// [main] The copy gets this label's text, and parentLabel when it went to another parent.
    void cloned(AM_ViewControl* newControl) override;
    /// [main] The font and base lines, then "labeltext" (unbound only) and the switches.
    void writeLayoutProperties(std::FILE* file) override;
    void readLayoutProperty(const char* key, int32_t id, const char* value) override;
    /// [main] The label's own text (a name label's caption).
    const char* getCaption() override;
    void takeCaptionText(const char* newText) override { setText(newText); }
    void setParentLabel(bool on) override { parentLabel = on; }

    bool getParentLabel() const { return parentLabel; }
    void setTextFixed(bool on) { textFixed = on; }
    /// [main] Clears the caches, keeps at most 254 characters, redraws.
    void setText(const char* newText);
    const char* getText() const { return text; }
    /// [main] The information text from the "PCore" meta texts into longText.
    void updateMetaDisplay();

    /// [main] The wrapped lines (empty until drawn in multi-line mode).
    const std::vector<std::string>& getLines() const { return lines; }
    const std::string& getDisplayText() const { return displayText; }
    const char* getLongText() const { return longText; }
    int32_t getEditLength() const { return editLength; }
    float getTargetHeight() const { return targetHeight; }
    bool isParentClickThrough() const { return parentClickThrough; }
    bool isMetaDisplay() const { return metaDisplay; }
    bool isTextRequestOpen() const { return textRequestOpen; }

    // Set directly by the creators of information texts (with the font).
    bool multiLine = false;
    float lineHeight = 0.0f;
    bool userEdit = true;
    bool clickThrough = false;
    bool fitTextToRect = false;
    bool hasShadow = false;
    int32_t textTruncation = 0;
    bool metaDisplay = false;

    /// [any] The information text's unescaping: \" \' \\ \t, and \n or \r a
    /// carriage return (a \n right after \r, or \r right after \n, adds
    /// nothing); any other backslash stays.
    static std::string unescapeMetaText(std::string_view escaped);

private:
    void clearCaches();
    /// The wrapped lines of longText are laid out again at the next drawing.
    void clearLongLines() { longLinesKey = LongLinesKey{}; }
    void ensureLongText(int32_t bytes);
    void openTextDialog(int32_t bufferSize, char* buffer);
    void beginBoundEdit();
    void writeDeliveredText();
    AM_ViewControl* parentControl() const;

    char text[TEXT_BYTES] = {};
    std::string displayText;
    std::vector<std::string> lines;
    // The wrapped lines of longText and what they were laid out for, so a
    // redraw of the information text measures only the lines it shows.
    struct LongLinesKey {
        float width = -1.0f;
        float fontSize = -1.0f;
        float scale = -1.0f;
        const void* font = nullptr;
        bool operator==(const LongLinesKey&) const = default;
    };
    std::vector<std::string> longLines;
    LongLinesKey longLinesKey;
    bool parentLabel = false;
    bool textFixed = false;
    bool parentClickThrough = false;
    int32_t editLength = 0;
    char* longText = nullptr;
    int32_t longTextBytes = 0;
    float targetHeight = 0.0f;
    bool textRequestOpen = false;
};
