#pragma once
// AM_View_Button ("Button On-Off", 26 x 12): the editor's on/off button. A
// press toggles the port-0 parameter between offValue and onValue; a
// push-only button is on while held and for at least three timer ticks. A
// press may also run an editor command ("ActionID"), perform other
// controls' button actions ("buttonAction"), show or hide a client pane
// ("clientpane") and drive a master/slave group ("master", "isMaster").
//
// Design notes:
// - On means currentValue == onValue exactly.
// - Groups: a master broadcasts message 46 with its value (truncated); a
//   slave's press sets the master's parameter to the slave's onValue, and
//   every slave shows the master's currentValue when drawn.
// - The pane and the master are not owned: message 38 (a control going
//   away) clears either reference, so neither dangles.
// - valueTexts holds one text per whole value from the port-0 minimum to
//   its maximum; an index outside it shows no text, and an empty or
//   inverted range allocates nothing.
// - _lnk opens onText only when it is an http:// or https:// address; any
//   other text is logged and nothing starts.
// - Port 2 ("Context Menu"): a press outside the skin editor takes a
//   pending menu of the engine's menu holder over (AM_takePendingMenu) and
//   shows it once.
// - Skin editor: the editor's command rows set actionCode; "Value To
//   String" sets port 0's formatter (AM_FormatterMenu).
// - The timer, once started by a push or a pane, is never stopped again:
//   the button stays in the timer chain.
// - Threads: the editor (host main) thread only.

#include "AM_View/AM_ViewControl.h"
#include "AM_View/Controls/Table/View_ButtonActionClient.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class AM_View_MenuDelegate;

class AM_View_Button : public AM_ViewControl, public View_ButtonActionClient {
public:
    static constexpr int32_t PORT_VALUE = 0;
    static constexpr int32_t PORT_MIRROR = 1;
    static constexpr int32_t PORT_MENU = 2;
    static constexpr int32_t COLOUR_BACKGROUND = 0;
    static constexpr int32_t COLOUR_BORDER = 1;
    static constexpr int32_t COLOUR_TEXT = 2;
    static constexpr int32_t COLOUR_BACKGROUND_HILITE = 3;
    static constexpr int32_t COLOUR_TEXT_HILITE = 4;
    static constexpr int32_t GRAPHIC_BACKGROUND = 0;
    static constexpr int32_t GRAPHIC_FOREGROUND = 1;
    static constexpr int32_t GRAPHIC_ON = 2;
    static constexpr int32_t GRAPHIC_OFF = 3;
    /// Action codes of their own: open onText as a web address; the links menu.
    static constexpr int32_t ACTION_LINK = 0x5F6C6E6B; // '_lnk'
    static constexpr int32_t ACTION_WEB = 0x5F776562;  // '_web'
    static constexpr int32_t PUSH_TICKS = 3;
    static constexpr size_t TEXT_BYTES = 128;
    static constexpr size_t VALUE_TEXT_BYTES = 32;
    /// Links-menu commands (high word; low word 5).
    static constexpr int32_t LINK_HOME = 616;
    static constexpr int32_t LINK_FORUM = 617;
    static constexpr int32_t LINK_NEWS = 618;
    static constexpr int32_t LINK_COMMUNITY = 619;
    static constexpr int32_t LINK_VIDEOS = 620;
    static constexpr int32_t LINK_DOCS = 621;
    static constexpr int32_t LINK_INSTALL_SOUNDSET = 623;

    /// [main] "Button On-Off <id>": three ports, five colour and four graphic slots.
    AM_View_Button(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] Leaves the timer chain when in it.
    ~AM_View_Button() override;
    /// [main] The registry entry "Button On-Off".
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    const char* getTypeName() const override { return "Button On-Off"; }
    /// [main] "isMaster" and "onValue" (bounded by the master's range when a slave).
    int32_t getPropertyNames(PropertyEntry* out) override;
    /// [main] Port 0 takes the range and rebuilds the value texts; port 1
    /// takes port 0's formatter; then the base binding.
    void connectParameter(int32_t port, const ParamDef* p) override;
    /// [main] Port 0 only: currentValue, a master tells its slaves, the pane follows.
    void parameterValueChanged(int32_t port, const void* value) override;
    /// [main] Message 46 from the master, message 38 (a pane or master going away), 74.
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override;
    bool mouseDown(const float point[2], int32_t modifiers) override;
    void mouseDrag(const float point[2]) override { (void)point; }
    void mouseUp(const float point[2]) override;
    /// [main] A second press; a push-only button is also released.
    void doubleClick(const float point[2], int32_t modifiers) override;
    bool mouseEntered(const float previous[2], const float point[2]) override;
    void onTimer() override;
    void draw(AM_Context& context) override;
    /// [main] Base lines, then clientpane, master, ActionID, PushOnly and buttonAction lines.
    void writeLayoutProperties(std::FILE* file) override;
    /// [main] Base keys, then clientpane, buttonAction, master, ActionID, PushOnly.
    void readLayoutProperty(const char* key, int32_t id, const char* value) override;
    /// [main] A cloned master makes a slave of this button.
    AM_ViewControl* clone(float dx, float dy, bool withSiblings, AM_ViewControl* newParent) override;
    int32_t buildEditMenu(const float point[2], bool show) override;
    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;

    /// [main] The preset browser's setup: text as on- and off-text, push-only, action code.
    void configure(int32_t code, const char* text, bool pushOnlyFlag);
    const char* getButtonName() const { return name; }
    /// [main] Stores the pane (null clears); with one the timer watches it.
    void setClientPane(AM_ViewControl* pane);
    /// [main] Shows the pane when currentValue is not 0, else hides it.
    void syncClientPane();
    /// [main] The parameter's module, name and value text into info slot 0.
    void postInfoText();
    /// [main] Asked first at every press (the preset browser's views); not owned.
    void setPressDelegate(AM_View_MenuDelegate* delegate) { pressDelegate = delegate; }
    /// [main] The master of this slave (null: none).
    void setMaster(AM_View_Button* newMaster);
    AM_View_Button* getMaster() const { return master; }
    AM_ViewControl* getClientPane() const { return clientPane; }

    /// [main] The user guide in the plug-in's user folder: "<product> user
    /// guide.pdf" when it is a regular file, else the one regular file whose
    /// name ends in " user guide.pdf"; none for none or several.
    std::optional<std::string> findUserGuide();
    /// [main] The links menu at point (the '_web' action): the maker's pages,
    /// the user guide, the docs folder and the sound-set install.
    int32_t openLinksMenu(const float point[2]);

    /// [any] Whether text is an http:// or https:// address followed only by address characters.
    static bool isWebAddress(const char* text);

    bool isOn() const { return currentValue == onValue; }
    float getCurrentValue() const { return currentValue; }
    /// The value text of whole value i above the minimum; null outside the table.
    const char* getValueText(int32_t i) const;
    int32_t getValueTextCount() const { return static_cast<int32_t>(valueTexts.size()); }
    int32_t getPushCountdown() const { return pushCountdown; }

    float offValue = 0.0f;
    float rangeMaximum = 1.0f;
    float currentValue = 0.0f;
    float onValue = 1.0f;
    char offText[TEXT_BYTES] = "Off";
    char onText[TEXT_BYTES] = "On";
    int32_t textAlignment = 1;
    int32_t textVCentre = 1;
    float textSize = 9.0f;
    float textYOffset = -2.0f;
    int32_t pushOnly = 0;
    int32_t actionCode = 0;
    bool isMaster = false;

private:
    /// [main] Sets port 0 to v (through port 1 first when given) and posts the info text.
    void setValueFromPress(float v, bool alsoMirror);
    /// [main] A pending menu of the engine's menu holder behind port 2, taken
    /// over and shown at point; nothing in edit mode or without one.
    void popUpEngineMenu(const float point[2], int32_t modifiers);
    /// [main] The links-menu commands (kind 0, low word 5); false for others.
    bool handleLinkCommand(int32_t high, const AM_MenuEntry& entry);
    /// [main] The plug-in's user folder when it exists.
    std::optional<std::string> userFolder();
    /// [main] The attached-action line's parts, capped at 30 characters each.
    void attachFromScript(const char* value);

    AM_ViewControl* clientPane = nullptr;
    AM_View_Button* master = nullptr;
    int32_t pushCountdown = 0;
    bool paneWatch = false;
    std::vector<std::string> valueTexts;
    bool hasValueTexts = false;
    AM_View_MenuDelegate* pressDelegate = nullptr;
};
