#pragma once
// AM_View_InfoDisplay ("InfoDisplay", 200 x 24): the editor's status line.
// By priority it shows the progress of a running sound-set install or
// unpack, the feedback text of a drag, for a while the information a
// control posted into a view slot, and otherwise the current preset's name
// (or the product line when no preset is loaded) with a faint marker while
// the patch runs in an older compatibility mode. A press opens its menu
// (the folder's presets, "init", MIDI-learn settings, channel layout,
// compatibility mode); it takes dropped preset files and offers the two
// init-state button actions.
//
// Design notes:
// - Ticks: infoCountdown (100 after an accepted message 60, 0 shows the
//   name), presetChangeHold (10 after a preset change; information of
//   slots other than 1 is refused meanwhile), modePollCountdown (50
//   between polls of the port-0 value).
// - Progress: the display holds a shared reference to the archive job's
//   progress object and copies its text out through the object's own
//   accessor (under the object's lock) at every tick; it never keeps a
//   pointer into the object. A finished job stays shown for 6 s.
// - Tables: modeNames, learnModeNames and learnTypeNames hold one text per
//   whole value from the parameter's minimum to its maximum (at most
//   MAX_VALUE_NAMES); a value outside a table shows no text, an inverted
//   range builds none.
// - Drops: only one regular preset file that the type scan classes as a
//   patch (3) or another preset format (4) is taken, from a drag of this
//   list's own source; "Load & Copy to <folder>" copies through the
//   folder's drop, which asks before a taken name is reused.
// - Port 0 ("integer") is bound only by the GUI script: the product record
//   names no compatibility module.
// - Threads: the editor (host main) thread only; the progress object is
//   written by an archive worker and only read here.

#include "AM_View/Controls/Text/AM_FontControl.h"
#include "AM_View/Controls/Table/View_AbstractButtonActionProvider.h"
#include "graphics/AM_GraphicsTypes.h"
#include "presets/AM_Clipboard.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace AM_FileArchive {
class Progress;
}

class AM_View_InfoDisplay : public AM_FontControl,
                            public View_AbstractButtonActionProvider,
                            public AM_DragDrop::Receiver {
public:
    static constexpr int32_t PORT_MODE = 0;
    static constexpr int32_t PORT_LEARN_MODE = 1;
    static constexpr int32_t PORT_LEARN_TYPE = 2;
    static constexpr int32_t PORT_PAGES = 3;
    static constexpr int32_t COLOUR_BACKGROUND = 0;
    static constexpr int32_t COLOUR_BORDER = 1;
    static constexpr int32_t COLOUR_TEXT = 2;
    static constexpr int32_t GRAPHIC_BACKGROUND = 0;
    static constexpr int32_t INFO_TICKS = 100;
    static constexpr int32_t PRESET_CHANGE_HOLD_TICKS = 10;
    static constexpr int32_t MODE_POLL_TICKS = 50;
    static constexpr int64_t PROGRESS_HOLD_NANOS = 6'000'000'000;
    /// Menu commands (low word): the display's own (argument in the high
    /// word), a compatibility mode, a parameter set to the argument.
    static constexpr int32_t OWN_COMMAND = 5;
    static constexpr int32_t MODE_COMMAND = 23;
    static constexpr int32_t VALUE_COMMAND = 25;
    static constexpr int32_t ARG_PRESET = 2;
    static constexpr int32_t ARG_CHANNEL_INFO = 100;
    static constexpr int32_t ARG_CHANNEL_LAYOUT = 200;
    static constexpr int32_t ARG_SURROUND = 300;
    static constexpr int32_t ARG_INIT = 400;
    static constexpr size_t TEXT_BYTES = 32;
    static constexpr int32_t MAX_VALUE_NAMES = 4096;
    /// Value texts of at most this many characters are drawn large.
    static constexpr size_t BIG_VALUE_CHARACTERS = 13;

    /// [main] "InfoDisplay <id>": four integer ports, three colour slots,
    /// one graphic slot, the display chain and timer ticks.
    AM_View_InfoDisplay(AM_ViewManBase* viewMan, const float rect[4]);
    ~AM_View_InfoDisplay() override;
    /// [main] The registry entry "InfoDisplay": the display, its two
    /// actions and the product line.
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    const char* getTypeName() const override { return "InfoDisplay"; }
    /// [main] The font's four rows, "bigFontScale", "topOffset", "bottomOffset", "bigOffset".
    int32_t getPropertyNames(PropertyEntry* out) override;
    /// [main] Port 0 builds modeNames (with " mode", the last " mode
    /// (native)"), ports 1 and 2 the learn tables; then the base binding.
    void connectParameter(int32_t port, const ParamDef* p) override;
    View_AbstractButtonActionProvider* getButtonActionProvider() override { return this; }
    /// [main] Messages 60 to 63 here (60 and 63 passed on along the display
    /// chain); 70 and every other type also to the base.
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override;
    /// [main] Opens the display's menu (nothing in edit mode); bit 2 of
    /// modifiers makes it the context menu.
    bool mouseDown(const float point[2], int32_t modifiers) override;
    void mouseDrag(const float point[2]) override { (void)point; }
    void mouseUp(const float point[2]) override { (void)point; }
    void mouseWheel(float step, int32_t modifiers) override
    {
        (void)step;
        (void)modifiers;
    }
    /// [main] The pointer came in: shown information ends at once.
    bool mouseEntered(const float previous[2], const float point[2]) override;
    void onTimer() override;
    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;
    /// [main] Title row, the font entries, "parameter info", "edit info", "channel info".
    int32_t buildEditMenu(const float point[2], bool show) override;
    void draw(AM_Context& context) override;
    /// [main] The base behaviour, then the automatic bindings of ports 1 to 3.
    void setVisible(bool visibleNow, uint32_t layers, bool withSiblings) override;
    /// [main] With channelInfo a shown display in run mode also claims 12 units below itself.
    AM_ViewControl* findControlAt(const float point[2], bool flag, AM_ViewControl* best) override;
    /// [main] The font's and base lines, then "infodisplaytype" (always) and "channel".
    void writeLayoutProperties(std::FILE* file) override;
    /// [main] "font", the base keys, "infodisplaytype" (hexadecimal), "channel".
    void readLayoutProperty(const char* key, int32_t id, const char* value) override;

    // Action provider part.
    const char* getProviderName() override { return name; }
    const char* getProviderTypeName() override { return getTypeName(); }

    // Drop receiver part.
    void dragEntered(AM_DragDrop::DragRecord& drag) override { (void)drag; }
    AM_DragDrop::Feedback dragOver(AM_DragDrop::DragRecord& drag) override { return validateDrop(drag); }
    void dragLeft(AM_DragDrop::DragRecord& drag) override { (void)drag; }
    std::int32_t drop(AM_DragDrop::DragRecord& drag) override { return performDrop(drag); }

    /// [main] The two init-state actions, in order (the creator calls it once).
    virtual void createActions();
    /// [main] Reads the port-0 value into modeValue when port 0 is bound
    /// and the display shown; true when it changed.
    virtual bool pollModeValue();
    virtual const char* getActionOwnerName() { return getProviderName(); }
    virtual const char* getActionOwnerTypeName() { return getProviderTypeName(); }
    /// [main] The first text of the product record, at most 31 bytes.
    virtual void copyProductLine();
    /// [main] What a drop here would do: "Load Preset" (action 1), "Load &
    /// Copy to %1" with the folder as detail (4), else "Not Allowed" (0).
    virtual AM_DragDrop::Feedback validateDrop(const AM_DragDrop::DragRecord& drag);
    /// [main] Loads the dropped preset (after copying it for action 4); 1
    /// when handled, 0 when not.
    virtual std::int32_t performDrop(AM_DragDrop::DragRecord& drag);
    /// [main] The init patch at once (the init-state routine).
    void initPluginState();

    /// The texts as drawn: the compatibility marker of the current mode
    /// (empty when none is drawn) and the value-name tables.
    std::string compatibilityMarker() const;
    const char* getModeName(int32_t value) const;
    const std::vector<std::string>& getModeNames() const { return modeNames; }
    const std::vector<std::string>& getLearnModeNames() const { return learnModeNames; }
    const std::vector<std::string>& getLearnTypeNames() const { return learnTypeNames; }
    const std::string& getPresetName() const { return presetName; }
    const std::string& getDropFeedback() const { return dropFeedback; }
    const std::string& getProgressText() const { return progressText; }
    bool hasProgress() const { return progress != nullptr; }
    const std::vector<std::string>& getPresetPaths() const { return presetPaths; }
    const char* getProductLine() const { return productLine; }
    float getNameFontSize() const { return nameFontSize; }
    int32_t getNameVAlign() const { return nameVAlign; }

    char productLine[TEXT_BYTES] = {};
    int32_t infoCountdown = 10;
    int32_t presetChangeHold = 10;
    uint32_t infoSlotMask = 0xFFFF;
    int32_t currentInfoSlot = 1;
    bool channelInfo = false;
    int32_t modeMaximum = 0;
    int32_t modeValue = 0;
    int32_t modePollCountdown = 0;
    float bigFontScale = 2.4f;
    float topOffset = 0.05f;
    float bottomOffset = 0.5f;
    float bigOffset = -0.1f;
    /// The monotonic clock of the progress hold (tests replace it).
    std::function<int64_t()> monotonicNanos;

private:
    /// [main] The preset name's size and alignment for the rectangle, when it changed.
    void fitPresetName(AM_Context& context, float width);
    void drawProgress(AM_Context& context, const Rect& area, const float ink[4]);
    /// [main] Steps of draw: the view slot on show, the idle preset line.
    void drawSlotInfo(AM_Context& context, const Rect& upper, const Rect& lower, const Rect& large);
    void drawPresetLine(AM_Context& context, const float ink[4], const Rect& textArea, const Rect& upper,
                        const Rect& large);
    /// [main] Steps of mouseDown's menu: the MIDI learn submenu (false when
    /// it could not be added) and the channel entries.
    bool addMidiLearnEntries(AM_View_Interface* bridge, const ParamDef* learnMode, const ParamDef* learnType);
    void addChannelEntries(AM_View_Interface* bridge);
    void passOn(AM_Object* sender, int32_t type, int32_t value, void* data);
    void bindAutomatically();
    std::vector<std::string> valueTexts(const ParamDef* p, const char* suffix, const char* lastSuffix);
    /// [main] The dropped item to take (kind 3 first, else 4) and its one
    /// usable path; null when there is none.
    const AM_Clipboard::Item* droppedItem(const AM_DragDrop::DragRecord& drag, std::string* path);

    std::string presetName;
    bool nameNeedsFit = false;
    float nameFontSize = 0.0f;
    int32_t nameVAlign = 0;
    int32_t modeMinimum = 0;
    std::vector<std::string> modeNames;
    std::vector<std::string> learnModeNames;
    std::vector<std::string> learnTypeNames;
    std::string dropFeedback;
    std::shared_ptr<AM_FileArchive::Progress> progress;
    bool progressDoneSeen = false;
    int64_t progressDoneTime = 0;
    std::string progressText;
    float progressPercent = 0.0f;
    int32_t progressCount = 0;
    int32_t progressStep = 0;
    std::vector<std::string> presetPaths;
};
