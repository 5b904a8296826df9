#pragma once
// AM_View_PreferencesMenu ("PreferencesMenu", 430 x 12): the editor's list
// of user preferences. Every row is an entry of the product's preferences
// store (AM_ViewManBase::getPreferencesStore); the control decides which
// entries are shown, under which heading and label, and applies a value
// picked from a row's popup through the view manager (gamma, editor size,
// skin and the wire look also take effect at once).
//
// Design notes:
// - List model: script groups ("AddToGroup" member->heading), preference
//   and value labels, group and preference ignore lists, all read from the
//   GUI script and written back. The display groups are rebuilt from them
//   and the store each time the control is shown; the entries they point to
//   belong to the store. Equal labels keep store order (stable sort).
// - Layout values gapYRow, gapXColumn, headerHeight and the row height are
//   shared by every preferences menu of the process.
// - Values read from a script are held to their inspector ranges ("padding"
//   may be 0), so no geometry goes negative; the scroll bar never divides
//   by zero.
// - The scroll offset S is 0 or negative and is clamped at every draw; the
//   value cells, thumb and expand rectangles describe the last draw.
// - Threads: the editor (host main) thread only.

#include "AM_View/Controls/Text/AM_FontControl.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct PreferenceEntry;
struct Rect;
class AM_View_Label;

class AM_View_PreferencesMenu : public AM_FontControl {
public:
    /// One heading of the list.
    class PreferencesMenuGroup {
    public:
        virtual ~PreferencesMenuGroup() = default;
        std::string name;                     ///< at most 31 characters
        std::vector<std::string> members;     ///< store groups gathered here
        std::vector<PreferenceEntry*> entries; ///< not owned (the store's)
        bool expanded = true;
        float expandButton[4] = {};           ///< last drawn, editor units
    };
    struct PreferenceLabel {
        std::string name;
        std::string label;
    };
    struct ValueLabel {
        std::string name; ///< "All" matches every preference
        std::string value;
        std::string label;
    };
    struct ValueCell {
        float rect[4] = {}; ///< relative to the control's position
        PreferenceEntry* entry = nullptr;
    };

    static constexpr int32_t POPUP_COMMAND = 0x10005;
    static constexpr uint32_t WIRE_LOOK_MASK = 2048;
    static constexpr int32_t BUILTIN_HIDDEN_COUNT = 15;
    static const char* const BUILTIN_HIDDEN[BUILTIN_HIDDEN_COUNT];
    static constexpr const char* INFO_CONTROL = "PreferencesMenuInfo";

    AM_View_PreferencesMenu(AM_ViewManBase* viewMan, const float rect[4]);
    ~AM_View_PreferencesMenu() override;
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    const char* getTypeName() const override { return "PreferencesMenu"; }
    int32_t getPropertyNames(PropertyEntry* out) override;
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override;
    bool mouseDown(const float point[2], int32_t modifiers) override;
    void doubleClick(const float point[2], int32_t modifiers) override;
    void mouseDrag(const float point[2]) override;
    void mouseUp(const float point[2]) override;
    void mouseWheel(float step, int32_t modifiers) override;
    void onTimer() override {}
    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;
    void draw(AM_Context& context) override;
    void setVisible(bool visibleNow, uint32_t layers, bool withSiblings) override;
    void cloned(AM_ViewControl* newControl) override;
    void writeLayoutProperties(std::FILE* file) override;
    void readLayoutProperty(const char* key, int32_t id, const char* value) override;

    virtual void requestRedraw() { invalidate(); }
    virtual bool isGroupIgnored(const std::string& group) const;
    virtual bool isPreferenceIgnored(const std::string& name) const;
    virtual void setPreferenceDisplayName(const char* name, const char* label);
    virtual void setValueDisplayName(const char* name, const char* value, const char* label);

    /// [main] The popup of a value cell at point (relative to the control).
    int32_t openValuePopup(PreferenceEntry* entry, const float point[2]);
    /// [main] The list rebuilt from the script model and the store.
    void rebuild();
    /// [main] Width, list area and row height from the properties.
    void layout();
    /// [main] The text a value shows through the value labels.
    std::string valueLabelFor(const PreferenceEntry& entry, const char* value) const;
    /// [main] The label of an entry: its display name, else its name.
    static std::string entryLabel(const PreferenceEntry& entry);
    /// [main] T: the list's total height.
    float totalHeight() const;
    float listHeight() const { return bounds[3] - 2.0f; }
    /// [main] S clamped to [-excess, 0].
    void clampScroll();

    // Class-wide layout values.
    static float gapYRow;
    static float gapXColumn;
    static float headerHeight;
    static float rowHeight;

    // Properties (see the inspector table).
    float headerWidth = 200.0f;
    float headerFontSize = 10.0f;
    int32_t padding = 1;
    int32_t headerTextVOffset = 0;
    int32_t nameTextAlignment = 0;
    int32_t headerTextAlignment = 0;
    int32_t valueTextAlignment = 0;
    float rowHeightFactor = 1.2f;
    float propertyNameOffsetX = 10.0f;
    float valueWidth = 100.0f;
    float propertyNameWidth = 100.0f;
    float scrollbarOffsetX = 0.0f;
    float scrollbarWidth = 15.0f;
    float expandButtonSizeFactor = 1.0f;
    float scrollSpeed = 10.0f;
    bool showExpandButtons = false;
    float hlUnderscoreLength = 0.0f;
    float hlUnderscoreOffsetY = 0.0f;
    float hlUnderscoreWidth = 2.0f;
    float displayTextSize = 9.0f;

    // List model.
    std::vector<std::unique_ptr<PreferencesMenuGroup>> scriptGroups;
    std::vector<std::unique_ptr<PreferencesMenuGroup>> displayGroups;
    std::vector<std::string> groupIgnoreList;
    std::vector<std::string> preferenceIgnoreList;
    std::vector<PreferenceLabel> preferenceLabels;
    std::vector<ValueLabel> valueLabels;
    PreferenceEntry* selectedEntry = nullptr;
    uint8_t overlayMemory[3] = {};

    // Scrolling and the last draw.
    float scrollOffset = 0.0f;
    float viewHeight = 0.0f;
    float upHeight = 0.0f;
    float trackLength = 0.0f;
    float thumbLength = 0.0f;
    float thumbTop = 0.0f;
    float downTop = 0.0f;
    float grabOffset = 0.0f;
    bool dragging = false;
    std::vector<ValueCell> valueCells;

private:
    /// The colours of one draw, each from its slot or a named fallback.
    struct DrawColours {
        const AM_Colour* border = nullptr;
        const AM_Colour* valueText = nullptr;
        const AM_Colour* cellBackground = nullptr;
        const AM_Colour* headerText = nullptr;
        const AM_Colour* headerFill = nullptr;
        const AM_Colour* labelText = nullptr;
    };
    void readNumberProperty(const std::string& key, const char* text);
    bool readListProperty(const std::string& key, const char* text);
    DrawColours drawColours() const;
    void drawGroupHeader(AM_Context& context, PreferencesMenuGroup& group, float y, const DrawColours& palette);
    /// One preference's row: its label, and its value cell when it has one.
    void drawEntry(AM_Context& context, PreferenceEntry& entry, float y, const DrawColours& palette,
                   AM_View_Label* info);
    void drawValueCell(AM_Context& context, PreferenceEntry& entry, float y, const DrawColours& palette);
    void drawScrollBar(AM_Context& context, const AM_Colour* border);
    void drawScrollThumb(AM_Context& context, const Rect& track, const AM_Colour* border);
};
